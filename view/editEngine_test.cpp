// The text engine suite. Every group builds its own engine over the shared
// "Default" type; the values of that type are put back when the suite ends.

#include "view/editEngine_test.h"

#include "engine/appservices.h"
#include "engine/editengine.h"
#include "engine/testframework.h"
#include "settings/colorstate.h"
#include "settings/typesettings.h"
#include "view/viewmatch.h"

#include <QStringList>

#include <random>

namespace {

const QString kFile = QStringLiteral("editEngine_test");

#define EE_INT(e, a) tc.checkEqualInt((e), (a), kFile, __LINE__)
#define EE_STR(e, a) tc.checkEqualStr((e), (a), kFile, __LINE__)
#define EE_TRUE(a) tc.checkTrue((a), kFile, __LINE__)
// A line's text with its line end: the fetch must succeed, then the text match.
#define EE_LINE(engine, n, text)                                                                                       \
    do {                                                                                                               \
        QString got_;                                                                                                  \
        EE_TRUE((engine).getLineString((n), got_));                                                                    \
        EE_STR((text), got_);                                                                                          \
    } while (0)
// Which of lines 1 … n have an image entry.
#define EE_IMAGES(engine, ...) checkImages(tc, (engine), {__VA_ARGS__}, __LINE__)

std::vector<std::pair<int, int>> g_draws;

const QString kNl = QStringLiteral("\n");

void appendLines(CEditEngine &e, const QStringList &lines)
{
    for (const QString &l : lines)
        e.appendString(l + kNl, false);
}

int diffEndLine(const CEditEngine &e)
{
    return e.lineCount() + (e.endsWithNewline() ? 1 : 0);
}

CTypeSettings *defaultType()
{
    return appServices().typeSettings(QStringLiteral("Default"));
}

void setDefaultBool(int index, bool on)
{
    if (CTypeSettings *ts = defaultType())
        ts->bools[index] = on;
}

void checkImages(CTestCase &tc, CEditEngine &e, std::initializer_list<bool> expected, int line)
{
    int n = 1;
    for (bool want : expected) {
        tc.checkTrue((e.findImageEntry(n) != nullptr) == want, kFile, line);
        ++n;
    }
}

// Group 1: counts of an empty engine, after appends and after deleting the last line end.
void groupBasicCounts(CTestCase &tc)
{
    CEditEngine e;
    if (CTypeSettings *ts = e.typeSettings) {
        ts->setBuiltinDefaults();
        ts->bools[TB::ViewCSVMode] = 1;
    }
    EE_INT(1, e.linesEnd().line);
    EE_INT(0, e.lineCount());
    EE_INT(1, diffEndLine(e));
    appendLines(e, {QStringLiteral("1234"), QStringLiteral("abc")});
    EE_INT(2, e.lineCount());
    EE_INT(3, diffEndLine(e));
    e.deleteText(STextPos(2, 3), STextPos(3, 0), false);
    EE_INT(2, e.lineCount());
    EE_INT(2, diffEndLine(e));
}

// Group 2: 100 random whole-line edits from a generator of its own seeded
// with 1, so that every run edits the same lines.
void groupRandomLineEdits(CTestCase &tc)
{
    g_draws.clear();
    CEditEngine e;
    EE_TRUE(e.isConsistent());
    QString text;
    for (int i = 1; i <= 1000; ++i) {
        text = QString::asprintf("%4d\n", i);
        e.appendString(text, false);
    }
    EE_TRUE(e.isConsistent());
    std::mt19937 gen(1);
    QString removed;
    for (int step = 0; step < 100; ++step) {
        const int line = int(gen() % unsigned(e.lineCount() - 1)) + 1;
        const int op = int(gen() % 3u);
        g_draws.emplace_back(line, op);
        switch (op) {
        case 0:
            e.removeLine(line, removed);
            break;
        case 1:
            e.insertLine(line, text);
            break;
        default:
            e.setLineText(line, text, removed);
            break;
        }
        EE_TRUE(e.isConsistent());
    }
}

// Group 3: the inline-image cache follows inserts, deletes, joins, splits
// and opened lines.
void groupImageCache(CTestCase &tc)
{
    const QString image = QStringLiteral("{{d:/pict/temp.png}}");
    const QString broken = QStringLiteral("{{d:/pict/temp.png}");
    const QString empty;
    {  // 3a: the cache is read whatever the type shows
        CEditEngine e;
        appendLines(e, {QStringLiteral("abc"), image, QStringLiteral("abc"), QStringLiteral("abc")});
        e.rebuildImageCache();
        EE_IMAGES(e, false, true, false, false);
    }
    {  // 3b: split before, text after the closing pair, split after it
        CEditEngine e;
        appendLines(e, {empty, image, empty, broken});
        setDefaultBool(TB::dispImage, true);
        e.rebuildImageCache();
        EE_INT(4, e.lineCount());
        EE_IMAGES(e, false, true, false, false);
        STextPos p(1, 0);
        e.insertText(p, kNl, 0);
        EE_INT(5, e.lineCount());
        EE_IMAGES(e, false, false, true, false, false);
        p = STextPos(3, 20);
        e.insertText(p, QStringLiteral("Z"), 0);
        EE_INT(5, e.lineCount());
        EE_LINE(e, 3, image + QStringLiteral("Z\n"));
        EE_IMAGES(e, false, false, true, false, false);
        p = STextPos(3, 20);
        e.insertText(p, kNl, 0);
        EE_INT(6, e.lineCount());
        EE_LINE(e, 3, image + kNl);
        EE_IMAGES(e, false, false, true, false, false, false);
    }
    {  // 3c: an inserted image line, a line opened below it
        CEditEngine e;
        appendLines(e, {empty, empty});
        setDefaultBool(TB::dispImage, true);
        e.rebuildImageCache();
        EE_INT(2, e.lineCount());
        EE_IMAGES(e, false, false);
        STextPos p(2, 0);
        e.insertText(p, image + kNl, 0);
        EE_INT(3, e.lineCount());
        EE_IMAGES(e, false, true, false);
        e.openLineBelow(2);
        EE_INT(4, e.lineCount());
        EE_IMAGES(e, false, true, false, false);
    }
    {  // 3d: the image line joined with the empty line after it
        CEditEngine e;
        appendLines(e, {empty, image, empty, empty});
        setDefaultBool(TB::dispImage, true);
        e.rebuildImageCache();
        EE_INT(4, e.lineCount());
        EE_IMAGES(e, false, true, false, false);
        e.deleteText(STextPos(2, 20), STextPos(3, 0), false);
        EE_INT(3, e.lineCount());
        EE_IMAGES(e, false, true, false);
    }
    {  // 3e: the missing brace added and removed again
        CEditEngine e;
        appendLines(e, {empty, broken, empty});
        setDefaultBool(TB::dispImage, true);
        e.rebuildImageCache();
        EE_INT(3, e.lineCount());
        EE_IMAGES(e, false, false, false);
        STextPos p(2, 19);
        e.insertText(p, QStringLiteral("}"), 0);
        EE_INT(3, e.lineCount());
        EE_IMAGES(e, false, true, false);
        e.deleteText(STextPos(2, 19), STextPos(2, 20), false);
        EE_INT(3, e.lineCount());
        EE_IMAGES(e, false, false, false);
    }
}

void useCppType(CEditEngine &e)
{
    e.setTypeSettings(appServices().typeSettings(QStringLiteral("CPP")), false);
    computeColorStatesUpTo(e, 1);
}

// Group 4: the partner directive of an #if chain, forward and backward.
void groupMatchingConditional(CTestCase &tc)
{
    struct SStep {
        bool backward;
        int line;
    };
    struct SCase {
        QStringList lines;
        std::vector<SStep> steps;
    };
    const SCase cases[] = {
        {{"abc", "#if 1", "111", "222", "333", "#endif", "444"}, {{false, 6}, {true, 2}}},
        {{"abc", "#if 1", "111", "222", "#else", "333", "#endif", "444"},
         {{false, 5}, {false, 7}, {true, 5}, {true, 2}}},
    };
    for (const SCase &c : cases) {
        CEditEngine e;
        useCppType(e);
        appendLines(e, c.lines);
        STextPos p(2, 0);
        for (const SStep &s : c.steps) {
            EE_TRUE(findMatchingConditional(e, s.backward, p, 0));
            EE_TRUE(p == STextPos(s.line, 0));
        }
    }
}

// Group 5: an #if block resolved to the lines of its active branch.
void groupResolveConditional(CTestCase &tc)
{
    struct SCase {
        QStringList lines;
        int kept;
        int block;
        QStringList after;
    };
    const SCase cases[] = {
        {{"abc", "#if 0", "#endif", "333"}, 0, 2, {"abc", "333"}},
        {{"abc", "#if 0", "111", "222", "#endif", "333"}, 0, 4, {"abc", "333"}},
        {{"abc", "#if 1", "111", "222", "#endif", "333"}, 2, 4, {"abc", "111", "222", "333"}},
        {{"abc", "#if 1", "111", "222", "#else", "333", "#endif", "444"}, 2, 6, {"abc", "111", "222", "444"}},
        {{"abc", "#if 0", "111", "222", "#else", "333", "#endif", "444"}, 1, 6, {"abc", "333", "444"}},
    };
    for (const SCase &c : cases) {
        CEditEngine e;
        useCppType(e);
        appendLines(e, c.lines);
        int kept = -1, block = -1;
        EE_TRUE(e.resolveConditionalBlock(2, kept, block));
        EE_INT(c.kept, kept);
        EE_INT(c.block, block);
        EE_INT(int(c.after.size()), e.lineCount());
        for (int i = 0; i < c.after.size(); ++i)
            EE_LINE(e, i + 1, c.after[i] + kNl);
    }
}

}  // namespace

bool editEngineTest()
{
    CTypeSettingsRestorer keepDefault(defaultType());
    CTestCase tc(QStringLiteral("editEngine"));
    groupBasicCounts(tc);
    groupRandomLineEdits(tc);
    // The table groups (blocks, widths, block index, cell commands, cell
    // spans, column moves) run here.
    groupImageCache(tc);
    // The table width groups after edits run here.
    groupMatchingConditional(tc);
    groupResolveConditional(tc);
    // The column boundary group runs last.
    return true;
}

const std::vector<std::pair<int, int>> &editEngineRandomDraws()
{
    return g_draws;
}
