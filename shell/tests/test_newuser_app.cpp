// What a new user meets in the running editor: the status bar's message
// after a save and when another document comes to the front, the main
// window's caption, a click into another window right after a message box,
// the hint for a binary file and the bars' Japanese titles.
#include "engine/tests/eventually.h"
#include "edit/viengine.h"
#include "engine/editengine.h"
#include "engine/fileload.h"
#include "settings/globalsettings.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "frame/ui/zstatusbar.h"
#include "shell/ui/znapp.h"
#include "textwin/cmdlinehost.h"
#include "document/zndoc.h"
#include "view/ui/znview.h"
#include "view/viewlinemgr.h"
#include "settings/globalsettings.h"

#include "apptestutil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QScreen>
#include <QTest>

namespace {

CZnApp *app()
{
    return testAppAlone("shell_test_newuser_app", 900, 600);
}

class NewUserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        globalSettingsInstance()->bools[GB::outputViewOrBar] = false;
        globalSettingsInstance()->bools[GB::vi] = 0;
    }
    void TearDown() override
    {
        if (CViEngine *vi = app()->viEngine())
            vi->reset();
        for (CZnDoc *d : mgr().documents())
            d->setModifiedFlag(false);
        mgr().closeAll(false);
        globalSettingsInstance()->bools[GB::vi] = 0;
        QApplication::processEvents();
    }
    CDocManager &mgr() { return *CDocManager::instance(); }
    CMainFrame *frame() { return app()->mainFrame(); }
    CZnDoc *open(const QString &name, const QByteArray &text = "x\n")
    {
        CZnDoc *d = mgr().openPath(writeTestAppFile(name, text));
        EXPECT_TRUE(d);
        QApplication::processEvents();
        return d;
    }
    CZnView *viewOf(CZnDoc *d) { return mgr().framesOf(d).front()->activeView()->textView(); }
    QMdiSubWindow *subOf(CZnDoc *d) { return qobject_cast<QMdiSubWindow *>(mgr().framesOf(d).front()->parentWidget()); }
    QString status() { return frame()->zStatusBar()->paneText(ZnPane::Message); }
    // The event loop comes round, as it does between two things a user does.
    static void idle() { QTest::qWait(5); }
};

// The modeless save and ":w" tell the same: how many lines were saved. The
// message belongs to its document: it goes when another one comes to the
// front, while a message the switch itself brings (a file opened) stays.
TEST_F(NewUserTest, SavedMessageForEitherSaveAndClearedOnSwitching)
{
    const struct {
        const char *how;
        bool vi;
    } cases[] = {{"Ctrl+S", false}, {":w", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        globalSettingsInstance()->bools[GB::vi] = c.vi ? 1 : 0;
        CZnDoc *other = open("sw-other.txt");
        CZnDoc *d = open("sw-saved.txt", "one\ntwo\nthree\n");
        viewOf(d)->setFocus();
        QTest::keyClick(viewOf(d), Qt::Key_A);
        if (c.vi)
            QTest::keyClick(viewOf(d), Qt::Key_Escape);
        ASSERT_TRUE(d->isModified());
        if (c.vi) {
            QTest::keyClicks(viewOf(d), QStringLiteral(":w"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        } else {
            QTest::keyClick(viewOf(d), Qt::Key_S, Qt::ControlModifier);
        }
        idle();
        EXPECT_TRUE(waitForBackgroundSave(d));
        // The save's report may have come in the wait's last turn: the event
        // loop comes round once more before the user's next step.
        idle();
        EXPECT_FALSE(d->isModified());
        EXPECT_EQ(status(), QStringLiteral("3 行保存しました。"));
        mgr().activate(other);
        idle();
        EXPECT_EQ(status(), QString());
        // A binary file opened: its hint stays with it as it comes to the front.
        open("sw-binary.bin",
             QByteArray("\x7f"
                        "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0",
                        20));
        idle();
        EXPECT_EQ(status(), binaryLookingMessage());
        mgr().closeAll(false);
        idle();
    }
}

// With "captionFNameFirst" the main window's caption names the active
// document first; without it the program's name alone.
TEST_F(NewUserTest, CaptionNamesTheActiveDocument)
{
    CZnDoc *a = open("cap-a.txt");
    CZnDoc *b = open("cap-b.txt");
    ASSERT_TRUE(frame()->mdiArea()->activeSubWindow()->isMaximized());
    EXPECT_EQ(frame()->windowTitle(), QStringLiteral("Zuno 4.02.001 Dev - [cap-b.txt]"));
    globalSettingsInstance()->bools[GB::captionFNameFirst] = 1;
    frame()->refreshFrameTitle();
    EXPECT_TRUE(frame()->windowTitle().startsWith(QStringLiteral("cap-b.txt - ")))
        << frame()->windowTitle().toStdString();
    mgr().activate(a);
    idle();
    EXPECT_TRUE(frame()->windowTitle().startsWith(QStringLiteral("cap-a.txt - ")))
        << frame()->windowTitle().toStdString();
    globalSettingsInstance()->bools[GB::captionFNameFirst] = 0;
    frame()->refreshFrameTitle();
    (void)b;
    // Modified, it carries the mark, once: the caption is the active frame's own.
    STextPos p(1, 0);
    a->engine()->insertText(p, QStringLiteral("x"));
    // (The title follows the mark once the window has painted.)
    (void)QTest::qWaitFor([&] { return frame()->windowTitle().contains(QStringLiteral("cap-a.txt *")); }, 2000);
    idle();
    const QString title = frame()->windowTitle();
    EXPECT_TRUE(title.contains(QStringLiteral("cap-a.txt *"))) << title.toStdString();
    EXPECT_EQ(title.count(QStringLiteral("cap-a.txt")), 1) << title.toStdString();
}

// A click into another window's text while the main window has not yet
// got its activation back from a message box: the window clicked into
// becomes the active one and takes the keys that follow.
TEST_F(NewUserTest, ClickRightAfterAMessageBoxActivatesTheWindowClicked)
{
    CZnDoc *a = open("click-a.txt", "aaa\n");
    CZnDoc *b = open("click-b.txt", "bbb\n");
    frame()->mdiArea()->tileSubWindows();
    mgr().activate(a);
    idle();
    ASSERT_EQ(frame()->mdiArea()->activeSubWindow(), subOf(a));
    // The box takes the activation; it closes and the click comes before
    // the main window is active again.
    QDialog box(frame());
    box.show();
    QApplication::setActiveWindow(&box);
    idle();
    box.hide();
    CZnView *vb = viewOf(b);
    QTest::mouseClick(vb->viewport(), Qt::LeftButton, {}, QPoint(20, 8));
    QApplication::setActiveWindow(frame());
    idle();
    EXPECT_EQ(frame()->mdiArea()->activeSubWindow(), subOf(b));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);
    EXPECT_TRUE(b->engine()->lineString(1).contains(u'x'));
    EXPECT_EQ(a->engine()->lineString(1), QStringLiteral("aaa\n"));
}

// G in vi pressed while the rest of a large file is still being read: once
// it is read the caret stands at the end of the whole text.
TEST_F(NewUserTest, EndOfTextAskedDuringTheBackgroundRead)
{
    constexpr int kLines = 10 * 1024 * 1024 / 100;
    QByteArray all;
    all.reserve(qsizetype(kLines) * 100);
    for (int i = 0; i < kLines; ++i)
        all += QByteArray(99, 'x') + '\n';
    ASSERT_EQ(globalSettingsInstance()->ints[GI::delayedReadSize], 5);
    // Keys in vi command mode (null: Ctrl+End modeless) and the line the
    // caret ends on: G and :$ the last line, Ctrl+End the end of the text
    // after the last line end.
    const struct {
        bool vi;
        const char *keys;
        int line;
    } cases[] = {{true, "G", kLines}, {true, ":$\r", kLines}, {false, nullptr, kLines + 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.vi ? c.keys : "Ctrl+End");
        globalSettingsInstance()->bools[GB::vi] = c.vi ? 1 : 0;
        CZnDoc *doc = mgr().openPath(writeTestAppFile(QStringLiteral("big-end.txt"), all));
        ASSERT_TRUE(doc);
        CEditEngine *e = doc->engine();
        CZnView *v = viewOf(doc);
        v->setFocus();
        if (!e->isDelayedReadRunning())
            GTEST_SKIP() << "the file was read at once";
        if (c.vi) {
            app()->commandLineHost()->setMode(CViEngine::ModeCommand);
            QTest::keyClicks(v, QString::fromLatin1(c.keys));
        } else {
            QTest::keyClick(v, Qt::Key_End, Qt::ControlModifier);
        }
        EXPECT_TRUE(e->isDelayedReadRunning());
        ZN_EXPECT_EVENTUALLY(!e->isDelayedReadRunning(), 30000);
        EXPECT_EQ(e->lineCount(), kLines);
        QApplication::processEvents();
        EXPECT_EQ(v->lineMgr()->toLogical(v->viewCore().getCursorPos()).line, c.line);
        mgr().closeDocument(doc, false);
        QApplication::processEvents();
    }
}

// The bars are titled in Japanese.
TEST_F(NewUserTest, BarsHaveJapaneseTitles)
{
    const QList<QDockWidget *> bars = frame()->findChildren<QDockWidget *>();
    ASSERT_FALSE(bars.isEmpty());
    for (QDockWidget *bar : bars) {
        const QString title = bar->windowTitle();
        EXPECT_TRUE(std::any_of(title.begin(), title.end(), [](QChar ch) { return ch.unicode() >= 0x3000; }))
            << title.toStdString();
    }
}

}  // namespace

// A box raised anywhere with a 10,000-character path stays smaller than the
// screen with its button in reach: the path keeps its start and its file's
// name, "…" between.
TEST_F(NewUserTest, AMessageBoxWithAHugePathFitsTheScreen)
{
    const QString path = QStringLiteral("/tmp/") + QString(10000, u'd') + QStringLiteral("/missing.txt");
    QMessageBox box(QMessageBox::Warning,
                    QStringLiteral("Zuno"),
                    path + QStringLiteral(" が見つかりません。"),
                    QMessageBox::Ok | QMessageBox::Cancel,
                    frame());
    box.show();
    idle();
    QString shown = box.text();
    shown.remove(QChar(0x200B));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("/tmp/ddd"))) << shown.left(40).toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("dd/missing.txt が見つかりません。"))) << shown.right(40).toStdString();
    EXPECT_LT(shown.size(), 300);
    const QRect screen = box.screen()->availableGeometry();
    EXPECT_LE(box.height(), screen.height() / 2);
    EXPECT_LE(box.width(), screen.width());
    box.close();
}
