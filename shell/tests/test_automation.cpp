// The automation object over a private message bus: a client on its own
// connection calls the offscreen editor's methods as another program would.
#include "engine/editengine.h"
#include "search/programpattern.h"
#include "settings/globalsettings.h"
#include "automation/ui/automation.h"
#include "automation/ui/automationhost.h"
#include "shell/ui/automationhost.h"
#include "textwin/ui/childframe.h"
#include "textwin/ui/viewvihost.h"
#include "edit/viengine.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/znapp.h"
#include "document/zndoc.h"
#include "view/ui/znview.h"
#include "view/viewcore.h"
#include "view/viewlinemgr.h"

#include "apptestutil.h"
#include "privatebus.h"

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDialog>
#include <QFile>
#include <QMdiArea>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <QStandardPaths>

namespace {

class Automation : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        bus = new SPrivateBus;
        if (!bus->start())
            return;
        testApp("shell_test_automation", 800, 600);
        // Closing the last document leaves none.
        qobject_cast<CZnApp *>(qApp)->getGlobalSettings()->bools[GB::newdocAllclosed] = false;
        QDBusConnection server = QDBusConnection::connectToBus(bus->address, QStringLiteral("zuno-server"));
        QDBusConnection client = QDBusConnection::connectToBus(bus->address, QStringLiteral("zuno-client"));
        started = server.isConnected() && client.isConnected()
                  && startAutomationServer(makeAutomationHost(qobject_cast<CZnApp *>(qApp)), qApp, true, server);
    }
    static void TearDownTestSuite()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("zuno-server"));
        QDBusConnection::disconnectFromBus(QStringLiteral("zuno-client"));
        delete bus;
        bus = nullptr;
    }
    void SetUp() override
    {
        if (!started)
            GTEST_SKIP() << "no dbus-daemon";
    }
    // Calls a method and waits for its answer while the editor's loop runs.
    QDBusMessage call(const QString &method, const QVariantList &args = {})
    {
        // No QDBusInterface: its introspection would wait for the editor's
        // loop, which runs only while the answer is awaited below.
        QDBusMessage m = QDBusMessage::createMethodCall(
            CZunoApp::serviceName(), CZunoApp::objectPath(), QStringLiteral("org.kelto.Zuno.Application"), method);
        m.setArguments(args);
        QDBusPendingCall pending = QDBusConnection(QStringLiteral("zuno-client")).asyncCall(m);
        QDBusPendingCallWatcher watcher(pending);
        EXPECT_TRUE(QTest::qWaitFor([&] { return watcher.isFinished(); }, 5000)) << method.toStdString();
        return watcher.reply();
    }
    QVariant value(const QString &method, const QVariantList &args = {})
    {
        const QDBusMessage m = call(method, args);
        EXPECT_EQ(m.type(), QDBusMessage::ReplyMessage)
            << method.toStdString() << " " << m.errorMessage().toStdString();
        return m.arguments().value(0);
    }
    static SPrivateBus *bus;
    static bool started;
};
SPrivateBus *Automation::bus = nullptr;
bool Automation::started = false;

CZnView *activeView()
{
    CMainFrame *f = qobject_cast<CZnApp *>(qApp)->mainFrame();
    f->activateWindow();
    QApplication::processEvents();
    auto *frame = qobject_cast<CChildFrame *>(qobject_cast<CZnApp *>(qApp)->getActiveView());
    return frame && frame->activeView() ? frame->activeView()->textView() : nullptr;
}

TEST_F(Automation, TextCursorAndCountsOfTheActiveView)
{
    CZnDoc *doc =
        CDocManager::instance()->openPath(writeTestAppFile(QStringLiteral("auto.txt"), "alpha\r\nbeta\r\ngamma\r\n"));
    ASSERT_TRUE(doc);
    QTest::qWait(50);
    CZnView *v = activeView();
    ASSERT_TRUE(v);
    v->viewCore().cursor->moveTo(2, 3);
    EXPECT_EQ(value(QStringLiteral("getLineText"), {2}).toString(), QStringLiteral("beta\r\n"));
    EXPECT_EQ(value(QStringLiteral("getCursorLine")).toInt(), 2);
    EXPECT_EQ(value(QStringLiteral("getCursorOffset")).toInt(), 3);
    EXPECT_EQ(value(QStringLiteral("getLineCount")).toInt(), v->lineMgr()->lineCount());
    EXPECT_TRUE(value(QStringLiteral("getTitle")).toString().startsWith(QStringLiteral("auto.txt")));
    // Out-of-range lines and settings indexes: neutral answers.
    for (int bad : {0, -5, 9999})
        EXPECT_EQ(value(QStringLiteral("getLineText"), {bad}).toString(), QString()) << bad;
    EXPECT_EQ(value(QStringLiteral("getDiffFlag"), {9999}).toInt(), 0);
    EXPECT_FALSE(value(QStringLiteral("isSIfCmntOut"), {-1}).toBool());
    EXPECT_FALSE(value(QStringLiteral("getGlobStgBoolval"), {-1}).toBool());
    EXPECT_FALSE(value(QStringLiteral("getGlobStgBoolval"), {1 << 20}).toBool());
    call(QStringLiteral("setGlobStgBoolval"), {1 << 20, true});
    // A line of an unchanged document is "=".
    EXPECT_EQ(value(QStringLiteral("getDiffFlag"), {1}).toInt(), int('='));

    // Keys edit the text; appendText inserts at the caret as it stands.
    v->viewCore().cursor->moveTo(1, 0);
    call(QStringLiteral("appendText"), {QStringLiteral("[x]")});
    EXPECT_EQ(doc->engine()->lineString(1), QStringLiteral("[x]alpha\r\n"));
    v->setReadOnly(true);
    ASSERT_FALSE(v->isEditable());
    call(QStringLiteral("appendText"), {QStringLiteral("no")});
    EXPECT_EQ(doc->engine()->lineString(1), QStringLiteral("[x]alpha\r\n"));
    v->setReadOnly(false);

    // Unknown commands are refused.
    EXPECT_FALSE(value(QStringLiteral("doCommand"), {QVariant::fromValue(ushort(1))}).toBool());
    EXPECT_FALSE(value(QStringLiteral("doCommand"), {QVariant::fromValue(ushort(65535))}).toBool());

    // A global setting by its index round-trips.
    CGlobalSettings *gs = qobject_cast<CZnApp *>(qApp)->getGlobalSettings();
    const bool before = gs->bools[0] != 0;
    call(QStringLiteral("setGlobStgBoolval"), {0, !before});
    EXPECT_EQ(value(QStringLiteral("getGlobStgBoolval"), {0}).toBool(), !before);
    gs->bools[0] = before;

    CDocManager::instance()->closeDocument(doc, false);
}

// Keys of another program reach the active document also when no view of
// the window has had the keyboard focus (a window the desktop never
// activated, or one started in the tray).
TEST_F(Automation, KeysReachTheActiveViewWithoutFocus)
{
    CZnDoc *doc = CDocManager::instance()->openPath(
        writeTestAppFile(QStringLiteral("keys.txt"), "alpha\r\nbeta\r\ngamma\r\ndelta\r\n"));
    ASSERT_TRUE(doc);
    QTest::qWait(50);
    CZnView *v = activeView();
    ASSERT_TRUE(v);
    auto *frame = qobject_cast<CChildFrame *>(qobject_cast<CZnApp *>(qApp)->getActiveView());
    ASSERT_TRUE(frame && frame->activeView() && frame->activeView()->viHost());
    CZnApp *app = qobject_cast<CZnApp *>(qApp);
    CViEngine *vi = app->viEngine();
    CGlobalSettings *gs = app->getGlobalSettings();
    const int keepVi = gs->bools[GB::vi];
    gs->bools[GB::vi] = 1;
    for (const char *method : {"vicmd", "sendKeys"}) {
        app->commandLineHost()->setMode(CViEngine::ModeCommand);
        vi->forgetView(frame->activeView()->viHost());
        ASSERT_EQ(vi->targetView(), nullptr);
        v->viewCore().cursor->moveTo(1, 0);
        call(QString::fromLatin1(method), {QStringLiteral("jj")});
        EXPECT_EQ(value(QStringLiteral("getCursorLine")).toInt(), 3) << method;
    }
    EXPECT_EQ(doc->engine()->lineString(1), QStringLiteral("alpha\r\n"));
    gs->bools[GB::vi] = keepVi;
    CDocManager::instance()->closeDocument(doc, false);
}

TEST_F(Automation, WithoutATextViewTheNeutralValues)
{
    for (CZnDoc *d : CDocManager::instance()->documents())
        CDocManager::instance()->closeDocument(d, false);
    QTest::qWait(20);
    ASSERT_EQ(activeView(), nullptr);
    EXPECT_EQ(value(QStringLiteral("getCursorLine")).toInt(), -1);
    EXPECT_EQ(value(QStringLiteral("getCursorOffset")).toInt(), -1);
    EXPECT_EQ(value(QStringLiteral("getCursorColumn")).toInt(), -1);
    EXPECT_EQ(value(QStringLiteral("getLineCount")).toInt(), -1);
    EXPECT_EQ(value(QStringLiteral("getLineText"), {1}).toString(), QString());
    EXPECT_EQ(value(QStringLiteral("getSelectedText")).toString(), QString());
    EXPECT_EQ(value(QStringLiteral("getDiffFlag"), {1}).toInt(), 0);
    call(QStringLiteral("appendText"), {QStringLiteral("nowhere")});
}

TEST_F(Automation, WrappedContinuationAndSearchString)
{
    QByteArray longLine(300, 'w');
    CZnDoc *doc =
        CDocManager::instance()->openPath(writeTestAppFile(QStringLiteral("wrap.txt"), longLine + "\nshort\n"));
    ASSERT_TRUE(doc);
    QTest::qWait(50);
    CZnView *v = activeView();
    ASSERT_TRUE(v);
    v->lineMgr()->rebuild(true, 80);
    ASSERT_GE(v->lineMgr()->lineCount(), 4);
    EXPECT_EQ(value(QStringLiteral("getDiffFlag"), {1}).toInt(), int('='));
    EXPECT_EQ(value(QStringLiteral("getDiffFlag"), {2}).toInt(), int('-'));
    CDocManager::instance()->closeDocument(doc, false);
}

TEST_F(Automation, SearchStringWithItsFlags)
{
    programSearchPattern().setPattern(QStringLiteral("ab+c"), 0);
    const QDBusMessage m = call(QStringLiteral("getSearchString"));
    ASSERT_EQ(m.arguments().size(), 2);
    EXPECT_EQ(m.arguments()[0].toString(), QStringLiteral("ab+c"));
    EXPECT_EQ(m.arguments()[1].toInt(), int(programSearchPattern().flagsWord()));
}

// A call that meets a modal dialog answers at once, the dialog dismissed,
// with an error naming it (doCommand answers first and keeps the dialog: see
// below); a text too long for one reply is an error too.
TEST_F(Automation, CallsNeverWaitForADialogAndRepliesAreBounded)
{
    CZnDoc *doc = CDocManager::instance()->openPath(writeTestAppFile(QStringLiteral("bounded.txt"), "short\n"));
    ASSERT_TRUE(doc);
    QTest::qWait(50);
    ASSERT_TRUE(activeView());
    // Were a dialog left waiting, this closes it so that the test fails
    // rather than hangs.
    QTimer rescue;
    QObject::connect(&rescue, &QTimer::timeout, [] {
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    });
    rescue.start(8000);
    const struct {
        const char *method;
        QVariantList args;
    } cases[] = {
        {"setDefaultTypeSettings", {QStringLiteral("no such type")}},
        {"vicmd", {QStringLiteral(":e /no/such/folder/x.txt\r")}},
    };
    for (const auto &c : cases) {
        QElapsedTimer clock;
        clock.start();
        const QDBusMessage m = call(QString::fromLatin1(c.method), c.args);
        EXPECT_LT(clock.elapsed(), 3000) << c.method;
        EXPECT_NE(m.type(), QDBusMessage::InvalidMessage) << c.method;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.method;
        if (m.type() == QDBusMessage::ErrorMessage) {
            EXPECT_EQ(m.errorName(), QStringLiteral("org.kelto.Zuno.Error.Dialog")) << c.method;
        }
    }
    const qsizetype keep = CZunoApp::maxReplyChars;
    CZunoApp::maxReplyChars = 4;
    const QDBusMessage tooLong = call(QStringLiteral("getLineText"), {1});
    EXPECT_EQ(tooLong.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(tooLong.errorName(), QStringLiteral("org.kelto.Zuno.Error.ReplyTooLarge"));
    CZunoApp::maxReplyChars = 6;
    EXPECT_EQ(value(QStringLiteral("getLineText"), {1}).toString(), QStringLiteral("short\n"));
    CZunoApp::maxReplyChars = keep;
    // The bus still answers.
    EXPECT_EQ(value(QStringLiteral("getLineCount")).toInt(), activeView()->lineMgr()->lineCount());
    doc->setModifiedFlag(false);
    CDocManager::instance()->closeDocument(doc, false);
}

// doCommand opens what the command's menu item opens, in the window that
// is active: a modal dialog answers the call first (true) and then stays
// for the person, the bus answering meanwhile. Each dialog is closed here
// once the answer has come; the tips board shows the unreachable server's
// box first, then its list.
TEST_F(Automation, ACommandOpensWhatItsMenuOpensAndAnswersFirst)
{
    CDocManager *mgr = CDocManager::instance();
    CZnDoc *doc = mgr->openPath(writeTestAppFile(QStringLiteral("menu.txt"), "text\n"));
    ASSERT_TRUE(doc);
    const QString prj = testAppDir()->filePath(QStringLiteral("menu.prj"));
    QFile::remove(prj);
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZN_SOURCE_DIR "/views/tests/golden/project/step1.prj"), prj));
    const struct {
        ushort id;
        bool inProject;  // asked with the project's window active
        const char *dialog;
    } cases[] = {
        {33083, false, "CCmdExecDlg"},
        {57664, false, "CAboutDlg"},
        {33220, false, "CTipsDlg"},
        {33030, true, "CPrjPropDlg"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        if (c.inProject)
            ASSERT_TRUE(mgr->openProject(prj));
        else
            ASSERT_TRUE(activeView());
        QApplication::processEvents();
        QDBusMessage m = QDBusMessage::createMethodCall(
            CZunoApp::serviceName(), CZunoApp::objectPath(), QStringLiteral("org.kelto.Zuno.Application"),
            QStringLiteral("doCommand"));
        m.setArguments({QVariant::fromValue(c.id)});
        QDBusPendingCall pending = QDBusConnection(QStringLiteral("zuno-client")).asyncCall(m);
        QDBusPendingCallWatcher watcher(pending);
        // Each modal dialog as it shows: its class, and whether the answer
        // had come by then; then it is closed. The bus answers meanwhile.
        QStringList shown;
        bool answeredFirst = true, busAnswers = true;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || dialog->property("seen").toBool())
                return;
            dialog->setProperty("seen", true);
            shown << QString::fromLatin1(dialog->metaObject()->className());
            answeredFirst = answeredFirst && watcher.isFinished();
            if (shown.size() == 1)
                busAnswers = value(QStringLiteral("getLineCount")).isValid();
            QTimer::singleShot(0, dialog, &QDialog::reject);
        });
        poll.start(20);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return watcher.isFinished() && !QApplication::activeModalWidget() && shown.contains(c.dialog); },
            8000))
            << shown.join(u' ').toStdString();
        poll.stop();
        const QDBusMessage reply = watcher.reply();
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        EXPECT_TRUE(reply.arguments().value(0).toBool());
        EXPECT_TRUE(answeredFirst);
        EXPECT_TRUE(busAnswers);
        EXPECT_TRUE(shown.contains(c.dialog)) << shown.join(u' ').toStdString();
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    }
    doc->setModifiedFlag(false);
    mgr->closeDocument(doc, false);
    qobject_cast<CZnApp *>(qApp)->mainFrame()->mdiArea()->closeAllSubWindows();
    QApplication::processEvents();
}

}  // namespace
