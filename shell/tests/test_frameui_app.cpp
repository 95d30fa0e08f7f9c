// The main window as a user meets it: the command line's edit over the
// status bar's first pane (shown while the line is open, a click in it
// moves the line's caret), the caption by its settings, the automatic save
// skipping its turn while a save runs, and the first click after a dialog.

#include "apptestutil.h"
#include "heldwrites.h"
#include "edit/viengine.h"
#include "engine/editengine.h"
#include "engine/fileload.h"
#include "engine/tests/eventually.h"
#include "frame/ui/zstatusbar.h"
#include "settings/cmdids_help.h"
#include "settings/cmdids_window.h"
#include "settings/globalsettings.h"
#include "textwin/cmdlinehost.h"
#include "view/viewlinemgr.h"

#include <QDialog>
#include <QMdiSubWindow>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {

CZnApp *app()
{
    return testAppAlone("shell_test_frameui_app", 900, 600);
}

class FrameUi : public CAppDocTest {
protected:
    void open(const QByteArray &bytes, bool vi = false)
    {
        app();
        openDoc(QStringLiteral("f%1.txt").arg(++serial), bytes, vi);
    }
    CMainFrame *frame() { return app()->mainFrame(); }
    CZStatusBar *bar() { return frame()->zStatusBar(); }
    CViEngine *vi() { return app()->viEngine(); }
    // The x in the edit where a click puts its caret before display index i.
    int editXBefore(int i)
    {
        CSBEdit *e = bar()->edit();
        for (int x = 0; x < e->width(); ++x)
            if (e->cursorPositionAt(QPoint(x, e->height() / 2)) == i)
                return x + 1;
        return -1;
    }
    void TearDown() override
    {
        if (app()->viMode() == EViMode::CommandLine)
            app()->commandLineHost()->processKey(u'\x1b', 1);
        CAppDocTest::TearDown();
    }
};

}  // namespace

// ':' opens the line and lays the edit over pane 0 showing it with its
// caret; a click inside moves the line's caret (the keys typed next go in
// there), a click at the very start puts it after the ':'; Enter or Esc end
// the line and take the edit out of sight, the keys staying with the view.
TEST_F(FrameUi, CommandLineEditOverPaneZeroTakesClicks)
{
    open("alpha\nbeta\n", true);
    app()->commandLineHost()->setMode(EViMode::Command);
    ASSERT_FALSE(bar()->editShown());
    QTest::keyClicks(view, QStringLiteral(":set abc"));
    QApplication::processEvents();
    ASSERT_EQ(app()->viMode(), EViMode::CommandLine);
    CSBEdit *edit = bar()->edit();
    EXPECT_TRUE(bar()->editShown());
    EXPECT_TRUE(edit->isVisible());
    const QRect pane0 = bar()->messagePane()->geometry();
    EXPECT_TRUE(pane0.intersects(edit->geometry())) << edit->geometry().y();
    EXPECT_EQ(edit->geometry().left(), 2);
    EXPECT_EQ(edit->text(), QStringLiteral(":set abc"));
    EXPECT_EQ(edit->cursorPosition(), 8);
    EXPECT_TRUE(view->hasFocus() || !QApplication::focusWidget());

    // A click between "set " and "abc".
    const int x = editXBefore(5);
    ASSERT_GT(x, 0);
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(x, edit->height() / 2));
    EXPECT_EQ(vi()->commandLineCursor, 5);
    EXPECT_FALSE(edit->hasFocus());
    QTest::keyClicks(view, QStringLiteral("no"));
    QApplication::processEvents();
    EXPECT_EQ(vi()->commandLine, QStringLiteral(":set noabc"));
    EXPECT_EQ(edit->text(), QStringLiteral(":set noabc"));
    EXPECT_EQ(edit->cursorPosition(), 7);

    // At the very start: after the ':'.
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(1, edit->height() / 2));
    EXPECT_EQ(vi()->commandLineCursor, 1);

    QTest::keyClick(view, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_NE(app()->viMode(), EViMode::CommandLine);
    EXPECT_FALSE(bar()->editShown());
    EXPECT_LT(edit->geometry().bottom(), 0);

    // A search line too; Enter ends it.
    QTest::keyClicks(view, QStringLiteral("/bet"));
    QApplication::processEvents();
    EXPECT_TRUE(bar()->editShown());
    EXPECT_EQ(edit->text(), QStringLiteral("/bet"));
    QTest::keyClick(view, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(bar()->editShown());
    EXPECT_EQ(view->viewCore().getCursorPos(), SLayoutPos(2, 0));
}

// The window came back while the line was open: the edit took the keys.
// When the line ends the view has them again.
TEST_F(FrameUi, CommandLineEndedFromItsEditGivesTheKeysBackToTheView)
{
    open("alpha\n", true);
    app()->commandLineHost()->setMode(EViMode::Command);
    QTest::keyClicks(view, QStringLiteral(":"));
    bar()->focusEdit();
    QApplication::processEvents();
    if (!bar()->edit()->hasFocus())
        GTEST_SKIP() << "the platform gives no focus";
    QTest::keyClick(bar()->edit(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(bar()->editShown());
    EXPECT_TRUE(view->hasFocus());
}

// The caption puts the document's title (with ":n" for a second window)
// first only with "captionFNameFirst", whether the child window is
// maximised or not; a maximised child's own caption follows in brackets, as
// desktop MDI frames show it; a change of the setting shows at once, from
// ":set" as from a script.
TEST_F(FrameUi, CaptionFollowsItsSettings)
{
    app();
    CGlobalSettings *gs = globalSettingsInstance();
    gs->bools[GB::captionFNameFirst] = 0;
    gs->bools[GB::captionDate] = 0;
    open("x\n", true);
    const QString title = doc->getTitleWithoutModifiedMark();
    const QString program = QStringLiteral("Zuno 4.02.001 Dev");
    QMdiSubWindow *sub = frame()->mdiArea()->activeSubWindow();
    ASSERT_TRUE(sub);
    for (bool maximised : {true, false}) {
        SCOPED_TRACE(maximised ? "maximised" : "normal");
        if (maximised)
            sub->showMaximized();
        else
            sub->showNormal();
        QApplication::processEvents();
        const QString child = maximised ? QStringLiteral(" - [") + title + u']' : QString();
        EXPECT_EQ(frame()->windowTitle(), program + child);
        app()->commandLineHost()->setMode(EViMode::Command);
        QTest::keyClicks(view, QStringLiteral(":set captionFNameFirst\r"));
        QApplication::processEvents();
        EXPECT_EQ(gs->bools[GB::captionFNameFirst], 1);
        EXPECT_EQ(frame()->windowTitle(), title + QStringLiteral(" - ") + program + child);
        QTest::keyClicks(view, QStringLiteral(":set nocaptionFNameFirst\r"));
        QApplication::processEvents();
        EXPECT_EQ(frame()->windowTitle(), program + child);
    }
    sub->showNormal();
    // A second window on the document; the setting changed by a script.
    run(ID_WINDOW_NEW);
    EXPECT_EQ(frame()->windowTitle(), program);
    SFrameMessage m{EFrameMsg::SetBoolSetting};
    m.text = QStringLiteral("captionFNameFirst");
    m.lParam = 1;
    frame()->sendMessage(m);
    EXPECT_EQ(frame()->windowTitle(), title + QStringLiteral(":2 - ") + program);
    m.lParam = 0;
    frame()->sendMessage(m);
    EXPECT_EQ(frame()->windowTitle(), program);
}

// The minute tick of the automatic save neither counts down nor saves while
// a save writes in the background (":w") or while a save waits for its
// writing; with no save running it counts down as before.
TEST_F(FrameUi, AutomaticSaveSkipsItsTurnWhileASaveRuns)
{
    app();
    CGlobalSettings *gs = globalSettingsInstance();
    gs->ints[GI::autoSaveInterval] = 2;
    frame()->restartAutoSaveTimer();
    open("one\n");
    CZnDoc *saved = doc;
    const auto edit = [this](const char *text) {
        QTest::keyClicks(view, QString::fromLatin1(text));
        QApplication::processEvents();
    };
    edit("x");
    ASSERT_TRUE(saved->isModified());
    ASSERT_EQ(frame()->autoSaveCountdown(), 2);

    // In the background.
    {
        SHeldWrites held;
        ASSERT_EQ(saved->startFileSave(nullptr), CZnDoc::EStart::Started);
        ZN_EXPECT_EVENTUALLY(held.gate->isReached(), 10000);
        ASSERT_TRUE(saved->backgroundSaveRunning());
        ASSERT_TRUE(frame()->anyDocumentModified());
        EXPECT_EQ(savesInProgress(), 1);
        frame()->onAutoSaveTick();
        frame()->onAutoSaveTick();
        EXPECT_EQ(frame()->autoSaveCountdown(), 2);
        held.gate->release();
        ZN_EXPECT_EVENTUALLY(!saved->backgroundSaveRunning(), 10000);
    }
    EXPECT_EQ(savesInProgress(), 0);
    EXPECT_FALSE(saved->isModified());

    // A save that waits: the tick comes while it writes (a question asked
    // meanwhile lets timers run; here the wait's own pump brings it).
    edit("y");
    int countdownDuringSave = -1;
    int runningDuringSave = -1;
    {
        SHeldWrites held;
        setSaveWaitPump([&, gate = held.gate] {
            if (countdownDuringSave >= 0 || !gate->isReached())
                return;
            runningDuringSave = frame()->anyDocumentModified() ? savesInProgress() : -2;
            frame()->onAutoSaveTick();
            countdownDuringSave = frame()->autoSaveCountdown();
            gate->release();
        });
        EXPECT_TRUE(saved->onSaveDocument(saved->pathName()));
        setSaveWaitPump(nullptr);
    }
    EXPECT_EQ(runningDuringSave, 1);
    EXPECT_EQ(countdownDuringSave, 2);

    // No save running: the tick counts down.
    edit("z");
    frame()->onAutoSaveTick();
    EXPECT_EQ(frame()->autoSaveCountdown(), 1);
    gs->ints[GI::autoSaveInterval] = 0;
    frame()->restartAutoSaveTimer();
}

// The first click after a dialog closed places the caret where it was
// clicked (the main window may not be active again yet).
TEST_F(FrameUi, FirstClickAfterADialogPlacesTheCaret)
{
    open("aaaa\nbbbb\ncccc\n");
    view->setFocus();
    QApplication::processEvents();
    const QPoint at(view->columnToX(3) + 1, view->lineToY(3) + view->lineHeight() / 2);
    // Where the click goes in the active window.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    const SLayoutPos clicked = view->viewCore().getCursorPos();
    ASSERT_EQ(clicked.line, 3);
    ASSERT_GT(clicked.offset, 0);
    view->moveCursorTo(SLayoutPos(1, 0));
    bool shown = false;
    QTimer::singleShot(0, [&] {
        if (QWidget *d = QApplication::activeModalWidget()) {
            shown = true;
            static_cast<QDialog *>(d)->accept();
        }
    });
    run(ID_APP_ABOUT);
    ASSERT_TRUE(shown);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
    EXPECT_EQ(view->viewCore().getCursorPos(), clicked);
    EXPECT_EQ(view->window()->focusWidget(), view);
}
