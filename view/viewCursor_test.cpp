// Built-in self-test of the view cursor: steps at line ends, the empty line
// after the last line feed, the wanted column of vertical moves, the
// command-mode flag, and vertical moves over a fold with and without layout
// mode. The cell (CSV) groups join when the engine keeps table blocks.

#include "engine/appservices.h"
#include "engine/editengine.h"
#include "engine/testframework.h"
#include "settings/typesettings.h"
#include "view/viewcursor.h"
#include "view/viewlinemgr.h"

#include <QStringList>

namespace {

#define VC_INT(e, a) tc.checkEqualInt((e), (a), QStringLiteral("viewCursor_test"), __LINE__)
#define VC_STR(e, a) tc.checkEqualStr((e), (a), QStringLiteral("viewCursor_test"), __LINE__)
#define VC_POS(c, l, o, col)                                                                                           \
    do {                                                                                                               \
        VC_INT(l, (c).line);                                                                                           \
        VC_INT(o, (c).offset);                                                                                         \
        VC_INT(col, (c).column);                                                                                       \
    } while (0)

void appendLines(CEditEngine &e, const QStringList &lines)
{
    for (const QString &l : lines)
        e.appendString(l + QLatin1Char('\n'), false);
}

const QStringList kPlain = {QStringLiteral("0123456789"), QStringLiteral("xyz"), QStringLiteral("0123456789")};
const QStringList kBraces = {
    QStringLiteral("main()"), QStringLiteral("{"), QStringLiteral("\thoge;"), QStringLiteral("}")};

void groupPlain(CTestCase &tc)
{
    CEditEngine e;
    appendLines(e, kPlain);
    CViewLineMgr m(&e);
    CViewCursor c(&m);
    VC_POS(c, 1, 0, 1);
    c.moveRight(7, false, false);
    VC_POS(c, 1, 7, 8);
    c.lineDown(1, false, false);
    VC_POS(c, 2, 3, 4);
    c.lineDown(1, false, false);
    VC_POS(c, 3, 7, 8);
    c.lineDown(1, false, false);
    VC_POS(c, 4, 0, 1);
    c.moveToDocEnd(false);
    VC_POS(c, 4, 0, 1);
    c.moveLeft(1, false, false);
    VC_POS(c, 3, 10, 11);
}

void groupCommandMode(CTestCase &tc)
{
    CEditEngine e;
    appendLines(e, kPlain);
    CViewLineMgr m(&e);
    CViewCursor c(&m);
    VC_POS(c, 1, 0, 1);
    c.moveRight(7, true, false);
    VC_POS(c, 1, 7, 8);
    c.lineDown(1, true, false);
    VC_POS(c, 2, 2, 3);
    c.lineDown(1, true, false);
    VC_POS(c, 3, 7, 8);
}

void groupFold(CTestCase &tc, bool layout)
{
    CEditEngine e;
    CTypeSettings *ts = e.typeSettings;
    if (ts)
        ts->setStringByIndex(TS::CSVHeaderStartChar, QStringLiteral("#"));
    appendLines(e, kBraces);
    CViewLineMgr m(&e);
    if (layout) {
        m.rebuild(true, 100, false, false);
        if (ts) {
            ts->setEnum(TE::layout, LayoutLength);
        } else {
            SLayoutParams p = m.params();
            p.layoutKind = LayoutLength;
            m.setLayoutParams(p);
        }
    }
    VC_INT(4, m.lineCount());
    VC_STR(QStringLiteral("{\n"), m.getLineString(2));
    VC_STR(QStringLiteral("}\n"), m.getLineString(4));
    m.foldLines(2, 3);
    VC_STR(QStringLiteral("{\n"), m.getLineString(2));
    VC_STR(QStringLiteral("}\n"), m.getLineString(3));
    VC_INT(3, m.lineCount());
    CViewCursor c(&m);
    c.lineDown(2, false, false);
    VC_INT(3, c.line);
    c.lineUp(1, false, false);
    VC_INT(2, c.line);
    c.lineDown(1, false, false);
    VC_INT(3, c.line);
    c.lineUp(1, true, false);
    VC_INT(2, c.line);
    c.lineDown(1, true, false);
    VC_INT(3, c.line);
}

bool viewCursorTest()
{
    // The groups change the shared "Default" type; it is given back at the end.
    CTypeSettingsRestorer keepDefault(appServices().typeSettings(QStringLiteral("Default")));
    CTestCase tc(QStringLiteral("CViewCursor"));
    groupPlain(tc);
    groupCommandMode(tc);
    groupFold(tc, false);
    groupFold(tc, true);
    return true;
}

}  // namespace

ZN_UNIT_SUITE(ViewCursor, "CViewCursor", viewCursorTest);
