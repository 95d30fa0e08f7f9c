// Built-in check of document comparison: the runs of equal lines kept by the
// engine and the spacer lines that make the runs face each other in two
// views. The unit-test command does not run it; a GoogleTest does.

#include "view/difftest.h"

#include "engine/editengine.h"
#include "engine/testframework.h"
#include "view/viewlinemgr.h"

#include <QStringList>

namespace {

// Each case appends lines to two engines, compares the first with the second and checks the linked
// list of equal runs that the first engine then holds. The same list, copied to a vector, is given
// to the alignment of two layout managers, whose line texts are read back with spacers as empty
// strings. The comparison must come before the alignment, which takes its runs from the engine.
#define DT_INT(e, a) tc.checkEqualInt((e), (a), QStringLiteral("diff_test.cpp"), __LINE__)
#define DT_STR(e, a) tc.checkEqualStr((e), (a), QStringLiteral("diff_test.cpp"), __LINE__)
#define DT_TRUE(a) tc.checkTrue((a), QStringLiteral("diff_test.cpp"), __LINE__)

void appendLines(CEditEngine &e, const QStringList &lines)
{
    for (const QString &l : lines)
        e.appendString(l + QLatin1Char('\n'), false);
}

std::vector<SViewMatchRun> runsOf(const SDiffMatch *m)
{
    std::vector<SViewMatchRun> v;
    for (; m; m = m->next)
        v.push_back(SViewMatchRun{m->line1, m->line2, m->count});
    return v;
}

// Layout lines 1..n as text ("" for a spacer line).
QStringList layoutTexts(const CViewLineMgr &m)
{
    QStringList out;
    for (int n = 1; n <= m.lineCount(); ++n)
        out << m.getLineString(n);
    return out;
}

// The runs are read from a alone, so a must be the engine that compareWith() was called on, and ma
// its layout: line1 of a run then counts in a and line2 in b.
void align(CViewLineMgr &ma, CViewLineMgr &mb, const CEditEngine &a, const CEditEngine &b)
{
    linkAndAlignLayoutLines(
        0, &ma, 1, a.lineCount() + 1, &mb, 1, b.lineCount() + 1, runsOf(a.diffMatchList()), true, false);
}

void firstCase(CTestCase &tc)
{
    CEditEngine a, b;
    appendLines(a, {"12345", "12345", "abc", "ddddd", "xyz"});
    appendLines(b, {"12345", "12345", "xyz"});
    bool tooMany = true;
    a.compareWith(0, b, tooMany);
    DT_TRUE(!tooMany);
    const SDiffMatch *m = a.diffMatchList();
    if (DT_TRUE(m != nullptr)) {
        DT_INT(1, m->line1);
        DT_INT(2, m->count);
        m = m->next;
        if (DT_TRUE(m != nullptr)) {
            DT_INT(5, m->line1);
            DT_INT(1, m->count);
            DT_TRUE(m->next == nullptr);
        }
    }
    CViewLineMgr ma(&a), mb(&b);
    align(ma, mb, a, b);
    // The single & evaluates both checks, so a wrong count in either view is reported; the element
    // checks below need exactly five lines in both lists.
    const bool five = DT_INT(5, ma.lineCount()) & DT_INT(5, mb.lineCount());
    if (!five)
        return;
    const QStringList ea = {"12345\n", "12345\n", "abc\n", "ddddd\n", "xyz\n"};
    const QStringList eb = {"12345\n", "12345\n", "", "", "xyz\n"};
    const QStringList la = layoutTexts(ma), lb = layoutTexts(mb);
    for (int i = 0; i < 5; ++i)
        DT_STR(ea[i], la[i]);
    for (int i = 0; i < 5; ++i)
        DT_STR(eb[i], lb[i]);
}

bool secondCase(CTestCase &tc)
{
    CEditEngine s, r;
    appendLines(s, {"12345", "12345", "abc", "ddddd", "xyz", "ZZZZ", "bbb", "ZZZZZZZZ"});
    appendLines(r, {"12345", "12345", "xyz", "----", "ZZZZ", "aaaa", "ZZZZZZZZ"});
    bool tooMany = true;
    s.compareWith(0, r, tooMany);
    DT_TRUE(!tooMany);
    const int starts[] = {1, 5, 6, 8};
    const SDiffMatch *m = s.diffMatchList();
    for (int i = 0; i < 4; ++i, m = m->next) {
        if (!DT_TRUE(m != nullptr))
            return false;
        DT_INT(starts[i], m->line1);
        DT_INT(1 + (i == 0), m->count);
    }
    DT_TRUE(m == nullptr);
    CViewLineMgr ms(&s), mr(&r);
    align(ms, mr, s, r);
    const bool nine = DT_INT(9, ms.lineCount()) & DT_INT(9, mr.lineCount());
    if (nine) {
        const QStringList es = {"12345\n", "12345\n", "abc\n", "ddddd\n", "xyz\n", "", "ZZZZ\n", "bbb\n", "ZZZZZZZZ\n"};
        const QStringList ls = layoutTexts(ms);
        for (int i = 0; i < 9; ++i)
            DT_STR(es[i], ls[i]);
    }
    return true;
}

}  // namespace

bool diffTest()
{
    CTestCase tc(QStringLiteral("diff"));
    firstCase(tc);
    secondCase(tc);
    return true;
}
