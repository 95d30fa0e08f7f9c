// One command, every route, in a text window: the key, the menu (its state
// and its dispatch), ":cmd", a keyboard macro's replay and a script's
// doCommand all reach the window's one handler. Also the line jump dialog
// and F9 on a link.
#include "edit/cmdhistory.h"
#include "edit/viengine.h"
#include "settings/cmdids_cursor.h"
#include "settings/cmdids_file.h"
#include "settings/cmdids_select.h"
#include "settings/globalsettings.h"
#include "view/ui/jumpdlg.h"
#include "view/viewcore.h"
#include "view/viewlinemgr.h"

#include "apptestutil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace {

CZnApp *app()
{
    return testApp("shell_test_textroutes_app", 900, 600);
}

enum class ERoute { Key, Menu, ExCmd, Macro, Script };

const struct {
    const char *name;
    ERoute route;
} kRoutes[] = {
    {"key", ERoute::Key},
    {"menu", ERoute::Menu},
    {":cmd", ERoute::ExCmd},
    {"keyboard macro", ERoute::Macro},
    {"doCommand", ERoute::Script},
};

class TextRoutes : public CAppDocTest {
protected:
    void SetUp() override { app(); }
    CMainFrame *frame() { return app()->mainFrame(); }
    bool enabled(int id) { return frame()->dispatcher().update(id).enabled; }
    // Runs the id as the route does.
    void runBy(ERoute route, int id, Qt::Key key, Qt::KeyboardModifiers mods)
    {
        switch (route) {
        case ERoute::Key:
            QTest::keyClick(view, key, mods);
            break;
        case ERoute::Menu:
            // An item is enabled from the chain's state, then dispatched.
            EXPECT_TRUE(enabled(id));
            frame()->runCommand(id);
            break;
        case ERoute::ExCmd:
            app()->viEngine()->executeExCommand(QStringLiteral("cmd %1").arg(id));
            break;
        case ERoute::Macro:
            replayCode(CCmdHistory::commandCode(id), app()->macroHost());
            break;
        case ERoute::Script:
            // doCommand runs the id through the script's view.
            view->runCommand(id);
            break;
        }
        QApplication::processEvents();
    }
    void caretTo(STextPos at)
    {
        view->viewCore().cancelSelection();
        const SLayoutPos p = view->lineMgr()->toLayout(at);
        view->viewCore().cursor->moveTo(p.line, p.offset);
    }
    STextPos caret() { return view->lineMgr()->toLogical(view->viewCore().getCursorPos()); }
    QString selected()
    {
        QString s;
        view->viewCore().getSelectionText(s);
        return s;
    }
};

// The cursor and selection commands from every route, modeless.
TEST_F(TextRoutes, CursorAndSelectionCommandsTakeOnePath)
{
    const struct {
        int id;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        STextPos from, to;  // to.line 0: not checked
        const char *selected;
    } cases[] = {
        {ID_CURSOR_DOWN, Qt::Key_Down, {}, {1, 1}, {2, 1}, ""},
        {ID_CURSOR_UP, Qt::Key_Up, {}, {2, 1}, {1, 1}, ""},
        {ID_CURSOR_RIGHT, Qt::Key_Right, {}, {1, 1}, {1, 2}, ""},
        {ID_CURSOR_LEFT, Qt::Key_Left, {}, {1, 1}, {1, 0}, ""},
        {ID_LINE_START, Qt::Key_Home, {}, {2, 2}, {2, 0}, ""},
        {ID_LINE_END, Qt::Key_End, {}, {2, 0}, {2, 3}, ""},
        {ID_DOCUMENT_START, Qt::Key_Home, Qt::ControlModifier, {3, 2}, {1, 0}, ""},
        {ID_DOCUMENT_END, Qt::Key_End, Qt::ControlModifier, {1, 0}, {4, 0}, ""},
        {ID_SELECT_RIGHT, Qt::Key_Right, Qt::ShiftModifier, {1, 0}, {1, 1}, "a"},
        {ID_SELECT_LEFT, Qt::Key_Left, Qt::ShiftModifier, {1, 2}, {1, 1}, "a"},
        {ID_SELECT_DOWN, Qt::Key_Down, Qt::ShiftModifier, {1, 1}, {2, 1}, "aa\nb"},
        {ID_SELECT_UP, Qt::Key_Up, Qt::ShiftModifier, {2, 1}, {1, 1}, "aa\nb"},
        {ID_SELECT_LINE_START, Qt::Key_Home, Qt::ShiftModifier, {2, 2}, {2, 0}, "bb"},
        {ID_SELECT_LINE_END, Qt::Key_End, Qt::ShiftModifier, {2, 1}, {2, 3}, "bb"},
        {ID_SELECT_DOCUMENT_START, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier, {2, 1}, {1, 0}, "aaa\nb"},
        {ID_SELECT_DOCUMENT_END, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier, {3, 1}, {4, 0}, "cc\n"},
        {ID_SELECT_ALL, Qt::Key_A, Qt::ControlModifier, {2, 1}, {0, 0}, "aaa\nbbb\nccc\n"},
    };
    openDoc(QStringLiteral("routes.txt"), "aaa\nbbb\nccc\n");
    for (const auto &route : kRoutes)
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << route.name << " " << c.id);
            caretTo(c.from);
            runBy(route.route, c.id, c.key, c.mods);
            if (c.to.line) {
                EXPECT_EQ(caret(), c.to);
            }
            EXPECT_EQ(selected(), QString::fromUtf8(c.selected));
        }
}

// 指定行番号・アドレスへジャンプ: enabled in the 検索 menu and the dialog
// opens from the menu, the key and ":cmd".
TEST_F(TextRoutes, LineJumpDialogOpensFromEveryRoute)
{
    openDoc(QStringLiteral("jump.txt"), "1\n2\n3\n");
    for (const auto &route : kRoutes) {
        SCOPED_TRACE(route.name);
        QString seen;
        QTimer::singleShot(0, [&] {
            if (auto *d = qobject_cast<CJumpDlg *>(QApplication::activeModalWidget())) {
                seen = d->windowTitle();
                d->reject();
            }
        });
        runBy(route.route, ID_GOTO_LINE, Qt::Key_G, Qt::ControlModifier);
        EXPECT_FALSE(seen.isEmpty());
    }
}

// F9 on a [[wiki]] link opens the linked file; elsewhere it is the tag jump
// from the line ("file(line)").
TEST_F(TextRoutes, F9OpensTheLinkUnderTheCaretFirst)
{
    const QString other = writeTestAppFile(QStringLiteral("linked.txt"), "linked\n");
    const struct {
        QString text;
        STextPos at;
        const char *opened;  // file name of the active document after F9
    } cases[] = {
        {QStringLiteral("see [[linked]] here\n"), {1, 7}, "linked.txt"},
        {other + QStringLiteral("(1): the tag jump\n"), {1, 2}, "linked.txt"},
        {QStringLiteral("see [[linked]] here\n"), {1, 17}, "f9.txt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        CDocManager::instance()->closeAll(false);
        openDoc(QStringLiteral("f9.txt"), c.text.toUtf8());
        caretTo(c.at);
        QTest::keyClick(view, Qt::Key_F9);
        QApplication::processEvents();
        CZnDoc *active = CDocManager::instance()->activeDocument();
        ASSERT_TRUE(active);
        EXPECT_EQ(QFileInfo(active->filePath()).fileName(), QString::fromUtf8(c.opened));
        TearDown();
    }
}

}  // namespace
