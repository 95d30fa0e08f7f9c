// The editor as a process: it starts, a second start is handed to it and
// ends, "-mi" starts beside it, and the session's end closes it cleanly.
#include "settings/cmdids_help.h"
#include "handover/handover.h"
#include "automation/ui/automation.h"
#include "handover/ui/handoverlink.h"

#include "privatebus.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

namespace {

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath("cfg/Kelto");
        QDir(m_dir.path()).mkpath("run");
        QFile::setPermissions(m_dir.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Answered once already: no first-start question.
        QFile conf(m_dir.filePath("cfg/Kelto/zuno4.conf"));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write("[Settings]\nvi=0\n");
        conf.close();
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert("QT_QPA_PLATFORM", "offscreen");
        m_env.insert("XDG_CONFIG_HOME", m_dir.filePath("cfg"));
        m_env.insert("XDG_RUNTIME_DIR", m_dir.filePath("run"));
        m_env.insert("HOME", m_dir.path());
    }

    void start(QProcess &p, const QStringList &args)
    {
        p.setProcessEnvironment(m_env);
        p.setWorkingDirectory(m_dir.path());
        p.start(QStringLiteral(ZUNO_EXE), args);
        ASSERT_TRUE(p.waitForStarted(10000));
    }

    // The running instance's server answers once start-up has taken the lock.
    bool waitForServer()
    {
        const QDir run(m_dir.filePath("run"));
        for (int i = 0; i < 200; ++i) {
            const QStringList socks = run.entryList(QStringList{"Zuno402001-*"}, QDir::System);
            for (const QString &s : socks) {
                if (s.endsWith(".lock"))
                    continue;
                QLocalSocket sock;
                sock.connectToServer(run.filePath(s));
                if (sock.waitForConnected(200))
                    return true;
            }
            QThread::msleep(50);
        }
        return false;
    }

    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
};

TEST_F(ProcessTest, SecondStartIsDetectedAndTheFirstExitsCleanly)
{
    QProcess first;
    start(first, {"-notray", "-bogusOption"});
    ASSERT_TRUE(waitForServer()) << first.readAllStandardError().toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);

    // A second start hands over and ends at once.
    QProcess second;
    start(second, {"-notray", "x.txt"});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    // "-mi" starts beside it.
    QProcess third;
    start(third, {"-mi", "-notray"});
    EXPECT_FALSE(third.waitForFinished(1500));
    third.kill();
    third.waitForFinished(5000);

    // The end of the session closes the frame; its placement is written.
    ::kill(pid_t(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    QSettings conf(m_dir.filePath("cfg/Kelto/zuno4.conf"), QSettings::IniFormat);
    EXPECT_EQ(conf.value("LastWindowPosSize").toByteArray().size(), 44);
    EXPECT_EQ(conf.value("Settings/version").toString(), "4.02.001 Dev");
    EXPECT_GE(conf.value("misc/execCount").toInt(), 1);
}

// A second start with a file hands it to the running process, which then
// answers the held-file query for it on its own server; a start without
// files has it make a new document.
TEST_F(ProcessTest, SecondStartHandsItsFileToTheRunningProcess)
{
    QFile file(m_dir.filePath("handed.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("handed over\n");
    file.close();
    QProcess first;
    start(first, {"-notray"});
    ASSERT_TRUE(waitForServer()) << first.readAllStandardError().toStdString();
    const QString own = m_dir.filePath("run/") + processServerFileName(first.processId());
    auto held = [&](const QString &path) { return sendHandoverTokens(own, {"o=" + path}, 3000); };
    // The process's own server starts once its frame exists.
    qint64 first0 = -1;
    for (int i = 0; i < 200 && first0 < 0; ++i) {
        first0 = held(m_dir.filePath("handed.txt"));
        if (first0 < 0)
            QThread::msleep(50);
    }
    EXPECT_EQ(first0, 0);

    QProcess second;
    start(second, {"-notray", "handed.txt"});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 0);
    qint64 answer = 0;
    for (int i = 0; i < 100 && answer != 1; ++i) {
        answer = held(m_dir.filePath("handed.txt"));
        QThread::msleep(50);
    }
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(held(m_dir.filePath("./handed.txt")), 1);

    // A start without files gives the running process a new empty document.
    QProcess third;
    start(third, {"-notray"});
    ASSERT_TRUE(third.waitForFinished(20000));
    EXPECT_EQ(third.exitCode(), 0);
    answer = 0;
    for (int i = 0; i < 100 && answer != 1; ++i) {
        answer = held("Zuno2");
        QThread::msleep(50);
    }
    EXPECT_EQ(answer, 1);

    ::kill(pid_t(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitCode(), 0);
}

// The session's end while a modal dialog runs from an ex command: the dialog
// is closed and the key handling that opened it ends before the frame and
// its views go; the process ends cleanly, not by a fault.
TEST_F(ProcessTest, SessionEndWhileAModalDialogRunsExitsCleanly)
{
    SPrivateBus bus;
    if (!bus.start())
        GTEST_SKIP() << "no dbus-daemon";
    m_env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address);
    QProcess first;
    start(first, {"-notray"});
    ASSERT_TRUE(waitForServer()) << first.readAllStandardError().toStdString();
    QDBusConnection client = QDBusConnection::connectToBus(bus.address, QStringLiteral("process-test"));
    ASSERT_TRUE(client.isConnected());
    for (int i = 0; i < 200 && !client.interface()->isServiceRegistered(CZunoApp::serviceName()); ++i)
        QThread::msleep(50);
    QDBusMessage call = QDBusMessage::createMethodCall(CZunoApp::serviceName(),
                                                       CZunoApp::objectPath(),
                                                       QStringLiteral("org.kelto.Zuno.Application"),
                                                       QStringLiteral("doCommand"));
    call << ushort(ID_APP_ABOUT);
    // The call returns only when the dialog is closed; it is left waiting.
    const QDBusPendingCall pending = client.asyncCall(call, 30000);
    QThread::msleep(1500);
    ::kill(pid_t(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    QDBusConnection::disconnectFromBus(QStringLiteral("process-test"));
}

}  // namespace
