// The text view in the running application: a file opened through the
// document layer shows in a text view whose typed keys reach the vi engine,
// and the save command writes what was typed.
#include "edit/viengine.h"
#include "engine/profile.h"
#include "settings/globalsettings.h"
#include "shell/ui/childframe.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/viewvihost.h"
#include "shell/ui/znapp.h"
#include "shell/ui/zstatusbar.h"
#include "view/ui/znview.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QInputMethodEvent>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QTest>

namespace {

QTemporaryDir *g_dir = nullptr;

CZnApp *app()
{
    static CZnApp *a = nullptr;
    if (!a) {
        static int argc = 1;
        static char arg0[] = "shell_test_wiring";
        static char *argv[] = {arg0, nullptr};
        g_dir = new QTemporaryDir;
        CProfileStore::instance().useFiles(g_dir->filePath("profile.ini"), g_dir->filePath("registry.ini"));
        a = new CZnApp(argc, argv);
        EXPECT_TRUE(a->initHeadless(true));
        installDocumentLayer(a, a->mainFrame());
        a->mainFrame()->resize(900, 600);
        a->mainFrame()->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(a->mainFrame()));
    }
    return a;
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

class WiringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        globalSettingsInstance()->bools[GB::vi] = 1;
        path = g_dir->filePath(QStringLiteral("t%1.txt").arg(++serial));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("first\nsecond\nthird 三行目\n");
        f.close();
        doc = CDocManager::instance()->openPath(path);
        ASSERT_NE(doc, nullptr);
        const std::vector<CChildFrame *> frames = CDocManager::instance()->framesOf(doc);
        ASSERT_FALSE(frames.empty());
        pane = frames.front()->activeView();
        ASSERT_NE(pane, nullptr);
        view = pane->textView();
        ASSERT_NE(view, nullptr);
        view->setFocus();
        QApplication::processEvents();
        // Start every case in insert mode at the top of the text.
        app()->commandLineHost()->setMode(CViEngine::ModeInsert);
    }
    void TearDown() override
    {
        if (doc)
            doc->setModifiedFlag(false);
        app()->mainFrame()->mdiArea()->closeAllSubWindows();
        QApplication::processEvents();
    }
    void save() { ASSERT_TRUE(app()->mainFrame()->dispatcher().dispatch(57603)); }

    static inline int serial = 0;
    QString path;
    CZnDoc *doc = nullptr;
    CViewPane *pane = nullptr;
    CZnView *view = nullptr;
};

TEST_F(WiringTest, FileShowsInATextViewBoundToTheDocument)
{
    EXPECT_EQ(view->getEditEngine(), doc->engine());
    ASSERT_NE(pane->viHost(), nullptr);
    EXPECT_EQ(app()->viEngine()->targetView(), pane->viHost());
    EXPECT_TRUE(view->hasFocus());
    int line = 0, column = 0;
    view->cursorLineColumn(line, column);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(column, 1);
}

TEST_F(WiringTest, TypedTextAndInputMethodTextAreSaved)
{
    QTest::keyClicks(view, QStringLiteral("ab"));
    QInputMethodEvent ime;
    ime.setCommitString(QStringLiteral("日本語"));
    QApplication::sendEvent(view, &ime);
    QTest::keyClicks(view, QStringLiteral("c"));
    EXPECT_TRUE(doc->isModified());
    save();
    EXPECT_EQ(readBytes(path), QByteArray("ab日本語cfirst\nsecond\nthird 三行目\n"));
    EXPECT_FALSE(doc->isModified());
}

TEST_F(WiringTest, EscapeEntersCommandModeAndDdDeletesTheLine)
{
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClicks(view, QStringLiteral("x"));
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_EQ(app()->viMode(), CViEngine::ModeCommand);
    EXPECT_EQ(view->viMode(), ViewMode::Command);
    EXPECT_EQ(app()->mainFrame()->keyModeIndex(), ZnKeyMode::Vicmd);
    EXPECT_EQ(app()->mainFrame()->zStatusBar()->paneText(ZnPane::Mode), QStringLiteral(" vi "));
    QTest::keyClicks(view, QStringLiteral("dd"));
    // In command mode an input-method commit is keys, not text: "i" enters
    // insert mode again.
    QInputMethodEvent ime;
    ime.setCommitString(QStringLiteral("i"));
    QApplication::sendEvent(view, &ime);
    EXPECT_EQ(app()->viMode(), CViEngine::ModeInsert);
    EXPECT_EQ(app()->mainFrame()->zStatusBar()->paneText(ZnPane::Mode), QStringLiteral("挿入"));
    QInputMethodEvent kana;
    kana.setCommitString(QStringLiteral("かな"));
    QApplication::sendEvent(view, &kana);
    save();
    EXPECT_EQ(readBytes(path), QByteArray("first\nかなthird 三行目\n"));
}

TEST_F(WiringTest, CtrlSThroughTheKeyTableSaves)
{
    QTest::keyClicks(view, QStringLiteral("z"));
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(readBytes(path), QByteArray("zfirst\nsecond\nthird 三行目\n"));
}

} // namespace
