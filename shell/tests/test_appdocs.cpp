// The application's document layer: file types through the application's
// one type-settings manager, the document commands reached through the main
// frame, and requests of other processes over the local sockets.
#include "engine/editengine.h"
#include "engine/profile.h"
#include "engine/textpos.h"
#include "settings/cmdids_drop.h"
#include "settings/cmdids_recent.h"
#include "settings/cmdids_window.h"
#include "settings/globalsettings.h"
#include "settings/menu.h"
#include "settings/ui/menu_builder.h"
#include "settings/typesettingsmgr.h"
#include "shell/commandline.h"
#include "handover/handover.h"
#include "shell/openrequest.h"
#include "document/recentlist.h"
#include "document/zndoc.h"
#include "document/docui.h"
#include "document/docenv.h"
#include "handover/ui/handoverlink.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/znapp.h"
#include "frame/ui/zstatusbar.h"

#include "apptestutil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <thread>

namespace {

CZnApp *app()
{
    return testAppAlone("shell_test_appdocs", 800, 500);
}

QString writeFile(const QString &name, const QByteArray &bytes)
{
    return writeTestAppFile(name, bytes);
}

class AppDocsTest : public ::testing::Test {
protected:
    void SetUp() override { app(); }
    void TearDown() override { CDocManager::instance()->closeAll(false); }
    CDocManager &mgr() { return *CDocManager::instance(); }
};

// An open document is found under every spelling of its file (a link, a
// "." step), and no longer under them once it was saved under another
// name; a document of a file that does not exist yet is found under
// another spelling of its path.
TEST_F(AppDocsTest, OpenDocumentsAreFoundUnderEverySpellingOfTheirFile)
{
    const QString path = writeFile("spelled.txt", "x\n");
    const QString link = testAppDir()->filePath(QStringLiteral("spelled-link.txt"));
    ASSERT_TRUE(QFile::link(path, link));
    const QString dotted = QFileInfo(path).absolutePath() + QStringLiteral("/./spelled.txt");
    CZnDoc *doc = mgr().openPath(path);
    ASSERT_NE(doc, nullptr);
    for (const QString &spelling : {path, link, dotted})
        EXPECT_EQ(mgr().findOpenDocument(spelling), doc) << spelling.toStdString();
    EXPECT_EQ(mgr().findOpenDocument(link, doc), nullptr);

    const QString renamed = writeFile("spelled-renamed.txt", "x\n");
    doc->setPathName(renamed, false);
    for (const QString &spelling : {path, link, dotted})
        EXPECT_EQ(mgr().findOpenDocument(spelling), nullptr) << spelling.toStdString();
    EXPECT_EQ(mgr().findOpenDocument(renamed), doc);

    const QString missing = testAppDir()->filePath(QStringLiteral("not-yet.txt"));
    doc->setPathName(missing, false);
    EXPECT_EQ(mgr().findOpenDocument(QFileInfo(missing).absolutePath() + QStringLiteral("/./not-yet.txt")), doc);
    doc->setModifiedFlag(false);
}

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
    EXPECT_TRUE(frame->dispatcher().update(ID_INSERT_FILE_ADD_CURRENT).enabled);
    ASSERT_TRUE(frame->dispatcher().dispatch(ID_INSERT_FILE_ADD_CURRENT));
    EXPECT_EQ(favoriteInsertFileList().getAt(0), p);
    EXPECT_EQ(getProfileString("FavorateInsFiles", "file1"), p);
    // Untitled documents have nothing to add.
    ASSERT_TRUE(mgr().newDocument());
    EXPECT_FALSE(frame->dispatcher().update(ID_INSERT_FILE_ADD_CURRENT).enabled);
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

// A click on the edit-protection pane protects the active document's text
// and a second click releases it; the focus check keeps the user's choice.
TEST_F(AppDocsTest, EditProtectionPaneClick)
{
    const QString rw = writeFile("click.txt", "x\n");
    CZStatusBar *bar = app()->mainFrame()->zStatusBar();
    CZnDoc *doc = mgr().openPath(rw);
    ASSERT_TRUE(doc);
    ASSERT_EQ(bar->paneText(ZnPane::EditProtect), QString());
    QTest::mouseClick(bar->paneLabel(ZnPane::EditProtect), Qt::LeftButton);
    EXPECT_TRUE(doc->engine()->readOnly());
    EXPECT_EQ(bar->paneText(ZnPane::EditProtect), QStringLiteral("編禁"));
    doc->refreshReadOnly();
    EXPECT_TRUE(doc->engine()->readOnly());
    QTest::mouseClick(bar->paneLabel(ZnPane::EditProtect), Qt::LeftButton);
    EXPECT_FALSE(doc->engine()->readOnly());
    EXPECT_EQ(bar->paneText(ZnPane::EditProtect), QString());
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
    EXPECT_TRUE(hasCommand(ID_SPLIT_ROWS));
    EXPECT_TRUE(hasCommand(ID_SPLIT_COLUMNS));
    // Without a new document after the last one closed.
    CGlobalSettings *gs = globalSettingsInstance();
    const bool keep = gs->bools[GB::newdocAllclosed];
    gs->bools[GB::newdocAllclosed] = false;
    mgr().closeAll(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->menuPopup(), int(MenuMainFrame));
    gs->bools[GB::newdocAllclosed] = keep;
}

// The open core itself puts the caret where the file was left (not only
// the framework's open), and nothing opens while the application is busy.
TEST_F(AppDocsTest, OpenCoreRestoresTheRememberedPositionAndWaitsWhileBusy)
{
    QByteArray text;
    for (int i = 1; i <= 40; ++i)
        text += "line " + QByteArray::number(i) + "\n";
    const QString p = writeFile("remembered.txt", text);
    mgr().saveMruFileLines(p, STextPos(25, 2));
    CZnDoc *doc = mgr().openPath(p);
    ASSERT_TRUE(doc);
    STextPos caret;
    ASSERT_TRUE(mgr().caretOf(doc, caret));
    EXPECT_EQ(caret, STextPos(25, 2));
    EXPECT_FALSE(mgr().restoreRememberedPosition);
    mgr().closeAll(false);

    app()->printPreviewShown = true;
    EXPECT_EQ(mgr().openDocumentFile(p), nullptr);
    EXPECT_TRUE(mgr().documents().empty());
    app()->printPreviewShown = false;
    EXPECT_TRUE(mgr().openDocumentFile(p));
}

// "-p file": the file opens and its view prints it on the default printer
// without a dialog; without a default printer the status bar says so.
TEST_F(AppDocsTest, StartUpPrintOpensTheFileAndAsksItsViewToPrint)
{
    QStringList status;
    CDocManagerTestEnv mgrEnv(mgr());
    mgrEnv.onStatusText = [&](const QString &t) { status << t; };
    CZCommandLineInfo info;
    info.shellCommand = EShellCommand::FilePrint;
    info.files = {"print-me.txt"};
    writeFile("print-me.txt", "x\n");
    SCommandLineEnv env;
    env.currentDir = testAppDir()->path();
    EXPECT_TRUE(mgr().openCommandLineFiles(info, env));
    ASSERT_TRUE(mgr().findOpenDocument(testAppDir()->filePath("print-me.txt")));
    QCoreApplication::processEvents();
    mgrEnv.onStatusText = nullptr;
    if (QPrinterInfo::defaultPrinter().isNull()) {
        EXPECT_TRUE(status.contains(QStringLiteral("既定のプリンタがありません。"))) << status.join('|').toStdString();
    }
    EXPECT_FALSE(status.contains(QStringLiteral("印刷はまだできません。")));
}

// "r=" of a request pushes a record for the jump back into the sender; a
// tags jump that does not happen drops the newest record again; the stack
// keeps the newest 32.
TEST_F(AppDocsTest, JumpBackRecordsOfRequestsAndFailedTagJumps)
{
    class CQuietUi : public IDocUi {
    public:
        EDocAnswer ask(const QString &) override { return EDocAnswer::Cancel; }
        void message(const QString &t) override { messages << t; }
        SSaveDialogResult saveDialog(const SSaveDialogRequest &) override { return {}; }
        QStringList messages;
    } ui;
    IDocUi *previous = &docUi();
    setDocUi(&ui);
    CZnApp *a = app();
    a->jumpBackStack.clear();
    const QString p = writeFile("tags-target.c", "int a;\nint b;\n");
    mgr().receiveHandover(parseHandoverTokens(encodeHandoverTokens({"f=" + p, "r=00001234000000ab 10 3", "r=bad"})));
    ASSERT_EQ(a->jumpBackStack.size(), 1u);
    EXPECT_EQ(a->jumpBackStack.back().process, 0x1234u);
    EXPECT_EQ(a->jumpBackStack.back().view, 0xabu);
    EXPECT_EQ(a->jumpBackStack.back().line, 10);
    EXPECT_EQ(a->jumpBackStack.back().column, 3);

    a->pushJumpBack({});
    EXPECT_FALSE(mgr().openAndSearchPattern(p, "?int b?"));
    EXPECT_EQ(ui.messages.value(0), QStringLiteral("tags ファイルの ex command 指定が不正です。"));
    EXPECT_EQ(a->jumpBackStack.size(), 1u);
    a->pushJumpBack({});
    EXPECT_TRUE(mgr().openAndSearchPattern(p, "2"));
    EXPECT_EQ(a->jumpBackStack.size(), 2u);

    for (int i = 0; i < 40; ++i) {
        CZnApp::SJumpBackEntry e;
        e.line = i;
        a->pushJumpBack(e);
    }
    EXPECT_EQ(a->jumpBackStack.size(), CZnApp::kMaxJumpBack);
    EXPECT_EQ(a->jumpBackStack.front().line, 8);
    a->jumpBackStack.clear();
    setDocUi(previous);
}

// The association command registers the extension of the first file of the
// last drop and reports it.
TEST_F(AppDocsTest, AssociationCommandUsesTheFirstDroppedFile)
{
    QTemporaryDir places;
    ASSERT_TRUE(places.isValid());
    QStringList messages;
    CDocManagerTestEnv mgrEnv(mgr());
    mgrEnv.onMessage = [&](const QString &t) { messages << t; };
    mgrEnv.onAssociationPlaces = [&] {
        SAssociationPlaces pl;
        pl.programPath = "/opt/zuno/zuno";
        pl.dataHome = places.filePath("data");
        pl.configHome = places.filePath("config");
        return pl;
    };
    CMainFrame *frame = app()->mainFrame();
    frame->lastDroppedFiles.clear();
    frame->dispatcher().dispatch(ID_ASSOCIATE_FILE);
    EXPECT_TRUE(messages.isEmpty());  // nothing was dropped
    frame->lastDroppedFiles = QStringList{"/somewhere/run.BAT", "/somewhere/x.txt"};
    frame->dispatcher().dispatch(ID_ASSOCIATE_FILE);
    mgrEnv.onMessage = nullptr;
    mgrEnv.onAssociationPlaces = nullptr;
    EXPECT_EQ(messages, QStringList{QStringLiteral("verb = 'edit' で関連付けを行いました。")});
    EXPECT_TRUE(QFile::exists(places.filePath("data/applications/zuno-bat-edit.desktop")));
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

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    return rc;
}

namespace {

// A symbolic link that cannot be followed (a loop) is no missing file: the
// open says why it cannot be resolved, offers no new file, and the links
// stay as they are.
TEST_F(AppDocsTest, LinkLoopIsNamedNotOfferedAsANewFile)
{
    const QString loop = testAppDir()->filePath(QStringLiteral("loop-a"));
    const QString other = testAppDir()->filePath(QStringLiteral("loop-b"));
    ASSERT_TRUE(QFile::link(other, loop));
    ASSERT_TRUE(QFile::link(loop, other));
    QStringList shown;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        shown << box->text();
        box->reject();
    });
    answer.start(10);
    EXPECT_EQ(mgr().openPath(loop), nullptr);
    answer.stop();
    ASSERT_EQ(shown.size(), 1) << shown.join(u'|').toStdString();
    // The box may break a long path after its slashes.
    EXPECT_EQ(QString(shown[0]).remove(QChar(0x200B)), brokenLinkMessage(loop, ELOOP));
    for (CZnDoc *d : mgr().documents())
        EXPECT_NE(d->filePath(), loop);
    EXPECT_TRUE(QFileInfo(loop).isSymLink());
    EXPECT_TRUE(QFileInfo(other).isSymLink());
}

}  // namespace
