// Built-in self-test of the layout-line manager: the table as a container,
// wrapping at a fixed width, layout and logical line numbers and positions,
// box text and folding. The cell (CSV) groups join when the engine keeps
// table blocks.

#include "engine/appservices.h"
#include "engine/editengine.h"
#include "settings/typesettings.h"
#include "engine/testframework.h"
#include "view/viewlinemgr.h"

#include <QStringList>

namespace {

#define VT_INT(e, a) tc.checkEqualInt((e), (a), QStringLiteral("viewLineMgr_test"), __LINE__)
#define VT_STR(e, a) tc.checkEqualStr((e), (a), QStringLiteral("viewLineMgr_test"), __LINE__)
#define VT_TRUE(a) tc.checkTrue((a), QStringLiteral("viewLineMgr_test"), __LINE__)

void appendLines(CEditEngine &e, const QStringList &lines)
{
    for (const QString &l : lines)
        e.appendString(l + QLatin1Char('\n'), false);
}

void groupContainer(CTestCase &tc)
{
    CEditEngine e;
    CViewLineMgr m(&e);
    m.rebuild(true, 10, false, false);
    VT_INT(0, m.lineCount());
    VT_TRUE(m.begin() == m.table().end());
    SLayoutLine r;
    r.logicalLine = 10;
    auto it = m.insertRecordAt(m.begin(), r);
    VT_INT(1, m.lineCount());
    VT_TRUE(!(it == m.begin()));
    VT_TRUE(it == m.table().end());
    r.logicalLine = 20;
    it = m.insertRecordAt(it, r);
    VT_INT(2, m.lineCount());
    VT_TRUE(it == m.table().end());
    it = m.begin();
    VT_INT(10, (*it).logicalLine);
    ++it;
    VT_INT(20, (*it).logicalLine);
    r.logicalLine = 5;
    it = m.insertRecordAt(m.begin(), r);
    VT_TRUE(it == m.begin() + 1);
    VT_INT(3, m.lineCount());
    it = m.begin();
    VT_INT(5, (*it).logicalLine);
    ++it;
    VT_INT(10, (*it).logicalLine);
    ++it;
    VT_INT(20, (*it).logicalLine);
    it = m.eraseRecordAt(m.begin() + 1);
    VT_INT(20, (*it).logicalLine);
    VT_INT(2, m.lineCount());
    VT_INT(5, (*m.begin()).logicalLine);
}

void groupThousandLines(CTestCase &tc)
{
    CEditEngine e;
    for (int i = 0; i < 1000; ++i)
        e.appendString(QStringLiteral("123456789012\n"), false);
    CViewLineMgr m(&e);
    m.rebuild(true, 100, false, false);
    VT_INT(1000, m.lineCount());
    for (int n : {1, 500, 998, 999, 1000})
        VT_INT(n, m.logicalLineOf(n));
    for (int n : {1, 500, 600, 700, 800, 900, 997, 998, 999, 1000})
        VT_INT(n, m.layoutLineOf(n));
}

void groupWrapInsert(CTestCase &tc, const QString &first, const QStringList &expectBefore,
                     const QStringList &expectAfter, const QStringList &rest)
{
    CEditEngine e;
    appendLines(e, QStringList{first} + rest);
    CViewLineMgr m(&e);
    m.rebuild(true, 10, false, false);
    VT_INT(4, m.lineCount());
    for (int i = 0; i < expectBefore.size(); ++i)
        VT_STR(expectBefore[i], m.getLineString(i + 1));
    SLayoutPos p(1, 0);
    m.insertText(p, QStringLiteral("x"), 0, false);
    VT_INT(4, m.lineCount());
    for (int i = 0; i < expectAfter.size(); ++i)
        VT_STR(expectAfter[i], m.getLineString(i + 1));
}

void groupWalk(CTestCase &tc)
{
    CEditEngine e;
    appendLines(e, {QStringLiteral("#abbcc"), QStringLiteral("123"), QStringLiteral("xxyyzz")});
    CViewLineMgr m(&e);
    m.rebuild(true, 100, false, false);
    VT_INT(3, m.lineCount());
    auto it = m.begin();
    for (int l = 1; l <= 3; ++l) {
        VT_TRUE(!(it == m.table().end()));
        VT_INT(l, (*it).logicalLine);
        ++it;
    }
    VT_TRUE(it == m.table().end());
}

void groupFlags(CTestCase &tc)
{
    CEditEngine e;
    appendLines(e, {QStringLiteral("#abbcc"), QStringLiteral("123"), QStringLiteral("xxyyzz")});
    CViewLineMgr m(&e);
    m.rebuild(true, -1, false, false);
    m.table()[0].flags = 18;
    VT_INT(18, m.table()[0].flags);
    auto it = m.begin();
    VT_INT(18, (*it).flags);
    VT_TRUE(&*it == &m.table()[0]);
    (*it).flags = 1234;
    VT_INT(1234, (*it).flags);
    it = m.iteratorAt(2);
    (*it).flags = 5678;
    VT_INT(5678, (*it).flags);
}

void groupBoxText(CTestCase &tc)
{
    CEditEngine e;
    appendLines(e, {QStringLiteral("1234567890123"), QStringLiteral("xyz"), QStringLiteral("abcdefg")});
    CViewLineMgr m(&e);
    QString out;
    m.getBoxText(out, 1, 3, 2, 10);
    VT_STR(QStringLiteral("234567890\r\nyz\r\nbcdefg\r\n"), out);
}

void groupFold(CTestCase &tc)
{
    CEditEngine e;
    appendLines(e,
                {QStringLiteral("1234567890123"),
                 QStringLiteral("xyz1"),
                 QStringLiteral("xyz2"),
                 QStringLiteral("xyz3"),
                 QStringLiteral("abcdefg")});
    CViewLineMgr m(&e);
    VT_INT(5, m.lineCount());
    m.foldLines(2, 4);
    VT_INT(3, m.lineCount());
    VT_STR(QStringLiteral("1234567890123\n"), m.getLineString(1));
    VT_STR(QStringLiteral("xyz1\n"), m.getLineString(2));
    VT_STR(QStringLiteral("abcdefg\n"), m.getLineString(3));
    VT_TRUE(((*m.iteratorAt(2)).flags & LayoutFlags::FoldHead) != 0);
}

void groupPositions(CTestCase &tc)
{
    CEditEngine e;
    appendLines(e,
                {QStringLiteral("123456789012345"),
                 QStringLiteral("xyz1"),
                 QStringLiteral("xyz2"),
                 QStringLiteral("xyz3"),
                 QStringLiteral("abcdefg")});
    CViewLineMgr m(&e);
    VT_INT(5, m.lineCount());
    struct SRow {
        bool rebuildFirst;
        SLayoutPos layout;
        STextPos logical;
        SLayoutPos back;
    };
    const SRow rows[] = {
        {false, {5, 0}, {5, 0}, {5, 0}},
        {false, {6, 0}, {6, 0}, {6, 0}},
        {true, {2, 0}, {1, 10}, {2, 0}},
        {false, {6, 0}, {5, 0}, {6, 0}},
        {false, {7, 0}, {6, 0}, {7, 0}},
    };
    for (const SRow &r : rows) {
        if (r.rebuildFirst)
            m.rebuild(true, 10, false, false);
        const STextPos p = m.toLogical(r.layout);
        VT_TRUE(p == r.logical);
        VT_TRUE(m.toLayout(p) == r.back);
    }
}

// A document comparison run and freed with both engines; no checks.
void groupCompare()
{
    CEditEngine first, second;
    appendLines(first,
                {QStringLiteral("12345"), QStringLiteral("abc"), QStringLiteral("ddddd"), QStringLiteral("xyz")});
    appendLines(second, {QStringLiteral("12345"), QStringLiteral("xyz3")});
    bool tooMany = false;
    first.compareWith(0, second, tooMany);
}

bool viewLineMgrTest()
{
    // The groups may change the shared "Default" type; it is given back at the end.
    CTypeSettingsRestorer keepDefault(appServices().typeSettings(QStringLiteral("Default")));
    CTestCase tc(QStringLiteral("CViewLineMgr"));
    groupContainer(tc);
    groupThousandLines(tc);
    groupWrapInsert(
        tc,
        QStringLiteral("aaaaaaaaaaaa"),
        {QStringLiteral("aaaaaaaaaa"), QStringLiteral("aa\n"), QStringLiteral("1234567890"), QStringLiteral("12345\n")},
        {QStringLiteral("xaaaaaaaaa"),
         QStringLiteral("aaa\n"),
         QStringLiteral("1234567890"),
         QStringLiteral("12345\n")},
        {QStringLiteral("123456789012345")});
    groupWalk(tc);
    groupFlags(tc);
    groupWrapInsert(tc,
                    QStringLiteral("1234567890123"),
                    {QStringLiteral("1234567890"), QStringLiteral("123\n")},
                    {QStringLiteral("x123456789"), QStringLiteral("0123\n")},
                    {QStringLiteral("123"), QStringLiteral("xxyyzz")});
    groupBoxText(tc);
    groupFold(tc);
    groupPositions(tc);
    groupCompare();
    return true;
}

}  // namespace

ZN_UNIT_SUITE(ViewLineMgr, "CViewLineMgr", viewLineMgrTest);
