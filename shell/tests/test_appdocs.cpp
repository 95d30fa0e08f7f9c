// The application's document layer: file types through the application's
// one type-settings manager, the document commands reached through the main
// frame, and requests of other processes over the local sockets.
#include "engine/profile.h"
#include "settings/globalsettings.h"
#include "settings/menu.h"
#include "settings/ui/menu_builder.h"
#include "settings/typesettingsmgr.h"
#include "shell/recentlist.h"
#include "shell/ui/handoverlink.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/znapp.h"
#include "shell/ui/zstatusbar.h"

#include "apptestutil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

namespace {

CZnApp *app()
{
    static bool first = true;
    CZnApp *a = testApp("shell_test_appdocs", 800, 500);
    if (first) {
        first = false;
        CDocManager::instance()->findHolder = [](const QString &) { return QString(); };
    }
    return a;
}

QString writeFile(const QString &name, const QByteArray &bytes)
{
    const QString p = testAppDir()->filePath(name);
    QFile f(p);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return p;
}

class AppDocsTest : public ::testing::Test {
protected:
    void SetUp() override { app(); }
    void TearDown() override { CDocManager::instance()->closeAll(false); }
    CDocManager &mgr() { return *CDocManager::instance(); }
};

TEST_F(AppDocsTest, DocumentsTakeTheirTypeFromTheApplicationsManager)
{
    CTypeSettingsMgr *types = app()->getTypeSettingsMgr();
    ASSERT_TRUE(types);
    // One set of global settings, owned by the manager.
    EXPECT_EQ(app()->getGlobalSettings(), types->globalSettings());
    EXPECT_EQ(globalSettingsInstance(), types->globalSettings());

    CZnDoc *cpp = mgr().openPath(writeFile("m.cpp", "int main() {}\n"));
    ASSERT_TRUE(cpp);
    EXPECT_EQ(cpp->typeName().toUpper(), "CPP");
    EXPECT_EQ(cpp->typeSettings(), types->typeSettings("CPP"));
    CZnDoc *plain = mgr().openPath(writeFile("noext", "x\n"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->typeSettings(), types->typeSettings("Default"));

    // "type=" chooses by name.
    docEnv().requestedTypeName = "JAVA";
    CZnDoc *named = mgr().openPath(writeFile("n.txt", "x\n"));
    docEnv().requestedTypeName.clear();
    ASSERT_TRUE(named);
    EXPECT_EQ(named->typeSettings(), types->typeSettings("JAVA"));
    EXPECT_TRUE(named->typeChosenByName());
}

TEST_F(AppDocsTest, CurrentFileJoinsTheInsertFiles)
{
    const QString p = writeFile("ins.txt", "x\n");
    CZnDoc *doc = mgr().openPath(p);
    ASSERT_TRUE(doc);
    CMainFrame *frame = app()->mainFrame();
    EXPECT_TRUE(frame->dispatcher().update(33366).enabled);
    ASSERT_TRUE(frame->dispatcher().dispatch(33366));
    EXPECT_EQ(favoriteInsertFileList().getAt(0), p);
    EXPECT_EQ(getProfileString("FavorateInsFiles", "file1"), p);
    // Untitled documents have nothing to add.
    ASSERT_TRUE(mgr().newDocument());
    EXPECT_FALSE(frame->dispatcher().update(33366).enabled);
}

// The edit-protection pane follows the active document's write protection,
// also when the file's permission changes while it is open.
TEST_F(AppDocsTest, EditProtectionPane)
{
    const QString ro = writeFile("ro.txt", "x\n");
    QFile::setPermissions(ro, QFileDevice::ReadOwner);
    const QString rw = writeFile("rw.txt", "x\n");
    CZStatusBar *bar = app()->mainFrame()->zStatusBar();
    CZnDoc *protectedDoc = mgr().openPath(ro);
    ASSERT_TRUE(protectedDoc);
    EXPECT_EQ(bar->paneText(ZnPane::EditProtect), QStringLiteral("編禁"));
    CZnDoc *writable = mgr().openPath(rw);
    ASSERT_TRUE(writable);
    EXPECT_EQ(bar->paneText(ZnPane::EditProtect), QString());
    // The view's focus check reads the attribute again.
    QFile::setPermissions(rw, QFileDevice::ReadOwner);
    writable->refreshReadOnly();
    EXPECT_EQ(bar->paneText(ZnPane::EditProtect), QStringLiteral("編禁"));
    QFile::setPermissions(rw, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    writable->refreshReadOnly();
    EXPECT_EQ(bar->paneText(ZnPane::EditProtect), QString());
    QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The menu bar shows the text view's menu while a document is open and the
// main frame's own again once the last document is closed; the split
// commands are reachable from it.
TEST_F(AppDocsTest, MenuBarFollowsTheActiveFrame)
{
    CMainFrame *frame = app()->mainFrame();
    EXPECT_EQ(frame->menuPopup(), int(MenuMainFrame));
    auto hasCommand = [frame](int id) {
        const QList<QAction *> actions = frame->menuBar()->findChildren<QAction *>();
        for (QAction *a : actions)
            if (menuActionCommand(a) == id)
                return true;
        return false;
    };
    CZnDoc *doc = mgr().openPath(writeFile("menu.txt", "x\n"));
    ASSERT_TRUE(doc);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->menuPopup(), int(MenuTextView));
    EXPECT_TRUE(hasCommand(33075));
    EXPECT_TRUE(hasCommand(33260));
    mgr().closeAll(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->menuPopup(), int(MenuMainFrame));
}

// A request from another process reaches this one's server and is
// answered: "o=" finds an open file by its canonical path.
TEST_F(AppDocsTest, HeldFileQueryOverTheSocket)
{
    CHandoverServer server;
    server.receiver = [this](EHandoverKind kind, const QByteArray &payload) -> qint64 {
        return kind == EHandoverKind::Tokens ? mgr().receiveHandover(parseHandoverTokens(payload)) : -5;
    };
    ASSERT_TRUE(server.listenOwn());
    EXPECT_TRUE(otherProcessServers(0).contains(server.ownServerName()));
    EXPECT_FALSE(otherProcessServers(QCoreApplication::applicationPid()).contains(server.ownServerName()));

    const QString p = writeFile("held.txt", "x\n");
    ASSERT_TRUE(mgr().openPath(p));
    auto ask = [&](const QString &token) {
        std::atomic<qint64> answer{-2};
        std::thread t([&] { answer = sendHandoverTokens(server.ownServerName(), {token}, 5000); });
        while (answer == -2)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        t.join();
        return qint64(answer);
    };
    EXPECT_EQ(ask("o=" + p), 1);
    EXPECT_EQ(ask("o=" + QDir(testAppDir()->path()).filePath("sub/../held.txt")), 1);
    EXPECT_EQ(ask("o=" + testAppDir()->filePath("other.txt")), 0);
    // The socket of a process that is gone is dropped from the list.
    const QString stale = QDir(handoverServerFolder()).filePath(processServerFileName(0x7ffffff0));
    {
        QFile f(stale);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_FALSE(otherProcessServers(0).join('|').contains(processServerFileName(0x7ffffff0)));
    EXPECT_FALSE(QFile::exists(stale));
    // Nobody listens: no answer.
    EXPECT_EQ(sendHandoverTokens(testAppDir()->filePath("no-such-server"), {"o=/x"}, 300), -1);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    return rc;
}
