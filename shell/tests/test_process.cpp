// The editor as a process: it starts, a second start is handed to it and
// ends, "-mi" starts beside it, and the session's end closes it cleanly.
#include "settings/cmdids_file.h"
#include "settings/cmdids_help.h"
#include "handover/handover.h"
#include "automation/ui/automation.h"
#include "handover/ui/handoverlink.h"

#include "privatebus.h"
#include "privatedisplay.h"
#include "workbound.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <functional>
#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>
#include <string>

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
        ASSERT_TRUE(writeSettings("vi=0\n"));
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
    // A process that ends before (a fault at its start) fails at once; the
    // failure carries what it wrote to its standard error.
    ::testing::AssertionResult waitForServer(QProcess &p)
    {
        const QDir run(m_dir.filePath("run"));
        for (int i = 0; i < 200; ++i) {
            if (p.state() == QProcess::NotRunning || p.waitForFinished(0))
                return ::testing::AssertionFailure()
                       << "the editor ended before its server listened ("
                       << (p.exitStatus() == QProcess::CrashExit ? std::string("a crash")
                                                                 : "exit code " + std::to_string(p.exitCode()))
                       << "): " << p.readAllStandardError().toStdString();
            const QStringList socks = run.entryList(QStringList{"Zuno402001-*"}, QDir::System);
            for (const QString &s : socks) {
                if (s.endsWith(".lock"))
                    continue;
                QLocalSocket sock;
                sock.connectToServer(run.filePath(s));
                if (sock.waitForConnected(200))
                    return ::testing::AssertionSuccess();
            }
            QThread::msleep(50);
        }
        return ::testing::AssertionFailure() << "no server answered: " << p.readAllStandardError().toStdString();
    }

    // Ends the process as the session's end does (SIGTERM). Returns the time
    // it took to end of itself, or -1 when it did not and was killed.
    static qint64 signalSessionEnd(QProcess &p)
    {
        ::kill(pid_t(p.processId()), SIGTERM);
        QElapsedTimer t;
        t.start();
        if (p.waitForFinished(10000 * kWorkBoundScale))
            return t.elapsed();
        p.kill();
        p.waitForFinished(5000);
        return -1;
    }
    // The bound on that time: the session's end leaves little more than 2 s
    // (wider where a sanitizer slows the program down).
    static constexpr qint64 kSessionEndBound = 2000 * kWorkBoundScale;

    // A client on the bus at `address`, once the editor's service is there.
    static QDBusConnection appClient(const QString &address, const QString &name)
    {
        QDBusConnection client = QDBusConnection::connectToBus(address, name);
        for (int i = 0; i < 200 && client.isConnected()
                        && !client.interface()->isServiceRegistered(CZunoApp::serviceName());
             ++i)
            QThread::msleep(50);
        return client;
    }
    // A call of a method of the editor's automation object.
    static QDBusMessage appMessage(const QString &method, const QVariantList &args)
    {
        QDBusMessage m = QDBusMessage::createMethodCall(
            CZunoApp::serviceName(), CZunoApp::objectPath(), QStringLiteral("org.kelto.Zuno.Application"), method);
        m.setArguments(args);
        return m;
    }

    // A next start: it runs until told() holds (it has taken the list of
    // what the last signal kept) or 5 s pass, then ends by the signal.
    ::testing::AssertionResult nextStartTells(const std::function<bool()> &told)
    {
        QProcess next;
        start(next, {"-notray"});
        if (::testing::AssertionResult up = waitForServer(next); !up)
            return up;
        bool seen = told();
        for (int i = 0; i < 100 && !seen; ++i) {
            QThread::msleep(50);
            seen = told();
        }
        const qint64 took = signalSessionEnd(next);
        if (!seen)
            return ::testing::AssertionFailure() << "the next start did not take the list";
        if (took < 0 || next.exitCode() != 0)
            return ::testing::AssertionFailure() << "the next start did not end cleanly";
        return ::testing::AssertionSuccess();
    }

    // The profile's settings, as the lines of its [Settings] section.
    bool writeSettings(const QByteArray &lines)
    {
        QFile conf(m_dir.filePath("cfg/Kelto/zuno4.conf"));
        return conf.open(QIODevice::WriteOnly | QIODevice::Truncate)
               && conf.write("[Settings]\n" + lines) == qint64(lines.size()) + 11;
    }

    // The editor gets a bus of its own; false where there is no dbus-daemon.
    bool startOwnBus(SPrivateBus &bus)
    {
        if (!bus.start())
            return false;
        m_env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address);
        return true;
    }

    // Types text into the running editor's document whose title holds
    // title, over its bus; false when it did not answer.
    static ::testing::AssertionResult appendOverBus(const SPrivateBus &bus, const QString &title, const QString &text)
    {
        QDBusConnection client = appClient(bus.address, QStringLiteral("rescue-test"));
        const auto drop = qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("rescue-test")); });
        if (!client.isConnected())
            return ::testing::AssertionFailure() << "no bus";
        auto call = [&](const QString &method, const QVariantList &args) {
            return client.call(appMessage(method, args), QDBus::Block, 10000);
        };
        QString shown;
        for (int i = 0; i < 100 && !shown.contains(title); ++i) {
            const QDBusMessage reply = call(QStringLiteral("getTitle"), {});
            shown = reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toString() : QString();
            if (!shown.contains(title))
                QThread::msleep(50);
        }
        if (!shown.contains(title))
            return ::testing::AssertionFailure() << "the title is " << shown.toStdString();
        if (call(QStringLiteral("appendText"), {text}).type() != QDBusMessage::ReplyMessage)
            return ::testing::AssertionFailure() << "appendText did not answer";
        return ::testing::AssertionSuccess();
    }

    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
};

TEST_F(ProcessTest, SecondStartIsDetectedAndTheFirstExitsCleanly)
{
    QProcess first;
    start(first, {"-notray", "-bogusOption"});
    ASSERT_TRUE(waitForServer(first));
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
    ASSERT_TRUE(waitForServer(first));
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

// The documents open at an exit come back at the next start also when only
// a binary window was open: the list is written as the window closes
// without a text document too, and the start's empty document does not
// stay beside the binary window it reopens (the next window is the same).
TEST_F(ProcessTest, AnExitWithOnlyABinaryWindowReopensItAlone)
{
    SPrivateBus bus;
    if (!startOwnBus(bus))
        GTEST_SKIP() << "no dbus-daemon";
    ASSERT_TRUE(writeSettings("vi=0\nopenOpenedDocs=1\n"));
    const QString zip = m_dir.filePath("only.zip");
    {
        QFile f(zip);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("PK\x03\x04\x00\xff\x10", 7));
    }
    QDBusConnection client = QDBusConnection::connectToBus(bus.address, QStringLiteral("reopen-test"));
    ASSERT_TRUE(client.isConnected());
    const auto waitForService = [&] {
        for (int i = 0; i < 200 && !client.interface()->isServiceRegistered(CZunoApp::serviceName()); ++i)
            QThread::msleep(50);
    };
    const auto call = [&](const QString &method, const QVariantList &args) {
        QDBusMessage m = QDBusMessage::createMethodCall(
            CZunoApp::serviceName(), CZunoApp::objectPath(), QStringLiteral("org.kelto.Zuno.Application"), method);
        m.setArguments(args);
        return client.call(m, QDBus::Block, 10000);
    };
    QProcess first;
    start(first, {"-notray", zip});
    ASSERT_TRUE(waitForServer(first));
    waitForService();
    EXPECT_EQ(call(QStringLiteral("getTitle"), {}).arguments().value(0).toString(), QStringLiteral("only.zip"));
    const QDBusMessage exit = call(QStringLiteral("doCommand"), {QVariant::fromValue(ushort(57665))});  // "Zunoの終了"
    ASSERT_TRUE(first.waitForFinished(20000)) << exit.errorMessage().toStdString() << " "
                                               << first.readAllStandardError().toStdString();
    EXPECT_EQ(first.exitCode(), 0);
    {
        QSettings conf(m_dir.filePath("cfg/Kelto/zuno4.conf"), QSettings::IniFormat);
        EXPECT_EQ(conf.value("openedDocuments/count").toInt(), 1);
        EXPECT_EQ(conf.value("openedDocuments/file1").toString(), zip);
        EXPECT_EQ(conf.value("openedDocuments/binary1").toString(), QStringLiteral("1"));
    }
    QProcess second;
    start(second, {"-notray"});
    ASSERT_TRUE(waitForServer(second));
    for (int i = 0; i < 100 && !client.interface()->isServiceRegistered(CZunoApp::serviceName()); ++i)
        QThread::msleep(50);
    waitForService();
    QThread::msleep(500);
    EXPECT_EQ(call(QStringLiteral("getTitle"), {}).arguments().value(0).toString(), QStringLiteral("only.zip"));
    call(QStringLiteral("doCommand"), {QVariant::fromValue(ushort(33253))});  // "次のウィンドウ"
    EXPECT_EQ(call(QStringLiteral("getTitle"), {}).arguments().value(0).toString(), QStringLiteral("only.zip"));
    EXPECT_GE(signalSessionEnd(second), 0);
    QDBusConnection::disconnectFromBus(QStringLiteral("reopen-test"));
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
    ASSERT_TRUE(waitForServer(first));
    QDBusConnection client = QDBusConnection::connectToBus(bus.address, QStringLiteral("process-test"));
    ASSERT_TRUE(client.isConnected());
    for (int i = 0; i < 200 && !client.interface()->isServiceRegistered(CZunoApp::serviceName()); ++i)
        QThread::msleep(50);
    QDBusMessage call = QDBusMessage::createMethodCall(CZunoApp::serviceName(),
                                                       CZunoApp::objectPath(),
                                                       QStringLiteral("org.kelto.Zuno.Application"),
                                                       QStringLiteral("doCommand"));
    call << ushort(ID_APP_ABOUT);
    // The call is answered as the dialog shows; the dialog stays open.
    const QDBusPendingCall pending = client.asyncCall(call, 30000);
    QThread::msleep(1500);
    ::kill(pid_t(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    QDBusConnection::disconnectFromBus(QStringLiteral("process-test"));
}

// A text file of about `bytes` bytes, written in large blocks of short lines.
void writeLargeText(const QString &path, qint64 bytes)
{
    QByteArray block;
    for (int i = 0; block.size() < (4 << 20); ++i)
        block += "line " + QByteArray::number(i) + " of a large text that is still being read\n";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (qint64 written = 0; written < bytes; written += block.size())
        ASSERT_EQ(f.write(block), block.size());
}

// The session's end while a large file is still read in the background, at
// any moment of the load: the read stops quietly (no box, no fault in the
// windows being taken apart) and the process ends of itself within 2 s.
TEST_F(ProcessTest, SessionEndDuringALargeLoadEndsQuickly)
{
    // On a real display, where the boxes and window teardown are real, with
    // a bus of its own: without a session bus, the bus library would try to
    // start one through the display (and the sanitizers' leak check finds
    // the buffers of that failed start at exit).
    SPrivateBus bus;
    if (bus.start())
        m_env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address);
    SPrivateDisplay x;
    if (x.start()) {
        m_env.insert("QT_QPA_PLATFORM", "xcb");
        m_env.insert("DISPLAY", x.display);
    }
    const QString big = m_dir.filePath("big.txt");
    writeLargeText(big, qint64(1) << 30);
    for (int delay : {100, 200, 500, 1000, 2000}) {
        SCOPED_TRACE(delay);
        QProcess p;
        start(p, {"-notray", big});
        ASSERT_TRUE(waitForServer(p));
        QThread::msleep(delay);
        const qint64 took = signalSessionEnd(p);
        ASSERT_GE(took, 0);
        EXPECT_LT(took, kSessionEndBound);
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
    }
}

// The session's end with unsaved text asks nothing (no one is there to
// answer): the text goes whole, in the document's own code, to a file named
// after it in the profile folder, the process ends within 2 s, and the next
// start says where the text is.
TEST_F(ProcessTest, SessionEndKeepsUnsavedTextAndTellsTheNextStart)
{
    SPrivateBus bus;
    if (!bus.start())
        GTEST_SKIP() << "no dbus-daemon";
    m_env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address);
    SPrivateDisplay x;
    if (x.start()) {
        m_env.insert("QT_QPA_PLATFORM", "xcb");
        m_env.insert("DISPLAY", x.display);
    }
    // EUC-JP, which the file's own bytes tell.
    const QByteArray eucFirst = QByteArray::fromHex("c6fccbdcb8ec0a");  // 日本語
    QFile target(m_dir.filePath("target.txt"));
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write(eucFirst);
    target.close();
    QProcess first;
    start(first, {"-notray", m_dir.filePath("target.txt")});
    ASSERT_TRUE(waitForServer(first));
    ASSERT_TRUE(appendOverBus(bus, "target.txt", QStringLiteral("変更")));

    const qint64 took = signalSessionEnd(first);
    ASSERT_GE(took, 0);
    EXPECT_LT(took, kSessionEndBound);
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    // The file is as it was; the text is beside the settings.
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), eucFirst);
    target.close();
    const QDir kept(m_dir.filePath("cfg/Kelto/unsaved"));
    const QStringList names = kept.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    ASSERT_EQ(names.size(), 1) << names.join(' ').toStdString();
    EXPECT_TRUE(QRegularExpression("^target-\\d{8}-\\d{6}\\.txt$").match(names[0]).hasMatch())
        << names[0].toStdString();
    QFile rescued(kept.filePath(names[0]));
    ASSERT_TRUE(rescued.open(QIODevice::ReadOnly));
    const QByteArray bytes = rescued.readAll();
    EXPECT_EQ(bytes, QByteArray::fromHex("cad1b9b9") + eucFirst) << bytes.toHex().toStdString();  // 変更日本語
    {
        QSettings conf(m_dir.filePath("cfg/Kelto/zuno4.conf"), QSettings::IniFormat);
        EXPECT_EQ(conf.value("Rescued/files").toString(), kept.filePath(names[0]));
    }

    // The next start tells it once (headless: in the status bar) and drops
    // the list.
    EXPECT_TRUE(nextStartTells([&] {
        QSettings conf(m_dir.filePath("cfg/Kelto/zuno4.conf"), QSettings::IniFormat);
        return !conf.contains("Rescued/files");
    }));
}

// A small file system of its own over a folder (root only), left full.
struct STinyDisk {
    QString folder;
    bool mounted = false;
    bool mount(const QString &at)
    {
        folder = at;
        QProcess m;
        m.start("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", at});
        mounted = ::geteuid() == 0 && m.waitForFinished(10000) && m.exitCode() == 0;
        return mounted;
    }
    // Fills it to the last block.
    void fill() const
    {
        QFile f(QDir(folder).filePath("fill"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray block(4096, 'x');
        while (f.write(block) == block.size()) {
        }
    }
    ~STinyDisk()
    {
        if (mounted)
            QProcess::execute("umount", {folder});
    }
};

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The session's end where the profile cannot be written (its folder
// replaced by a file, or its disk full) asks nothing and ends within 2 s:
// the settings it could not write and where the text went are on its
// standard error; the text is whole beside its file (0600), and the list
// the next start tells is in the runtime folder, which that start empties.
TEST_F(ProcessTest, SessionEndWithAnUnwritableProfileAsksNothingAndKeepsTheTextBesideTheFile)
{
    SPrivateBus bus;
    if (!startOwnBus(bus))
        GTEST_SKIP() << "no dbus-daemon";
    SPrivateDisplay x;
    if (x.start()) {
        m_env.insert("QT_QPA_PLATFORM", "xcb");
        m_env.insert("DISPLAY", x.display);
    }
    for (const bool fullDisk : {false, true}) {
        SCOPED_TRACE(fullDisk ? "a full disk" : "the profile folder is a file");
        const QString profile = m_dir.filePath("cfg/Kelto");
        STinyDisk disk;
        if (fullDisk) {
            const QByteArray conf = [&] {
                QFile c(profile + "/zuno4.conf");
                return c.open(QIODevice::ReadOnly) ? c.readAll() : QByteArray();
            }();
            if (!disk.mount(profile)) {
                std::printf("no tmpfs here (not root): the full disk is left out\n");
                continue;
            }
            ASSERT_TRUE(writeFile(profile + "/zuno4.conf", conf));
        }
        const QString doc = m_dir.filePath(fullDisk ? "full.txt" : "file.txt");
        ASSERT_TRUE(writeFile(doc, "first line\n"));
        QProcess first;
        start(first, {"-notray", doc});
        ASSERT_TRUE(waitForServer(first));
        ASSERT_TRUE(appendOverBus(bus, QFileInfo(doc).fileName(), QStringLiteral("changed ")));
        if (fullDisk) {
            disk.fill();
        } else {
            ASSERT_TRUE(QDir(m_dir.path()).rename("cfg/Kelto", "cfg/Kelto.away"));
            ASSERT_TRUE(writeFile(profile, "not a folder\n"));
        }

        const qint64 took = signalSessionEnd(first);
        ASSERT_GE(took, 0) << "it hung";
        EXPECT_LT(took, kSessionEndBound);
        EXPECT_EQ(first.exitCode(), 0);
        const QString err = QString::fromUtf8(first.readAllStandardError());
        EXPECT_TRUE(err.contains("zuno: 設定を保存できませんでした。 " + profile + "/zuno4.conf: ")) << err.toStdString();
        const QStringList copies =
            QDir(m_dir.path()).entryList({QFileInfo(doc).fileName() + ".unsaved-*"}, QDir::Files);
        ASSERT_EQ(copies.size(), 1) << copies.join(' ').toStdString();
        const QString copy = m_dir.filePath(copies[0]);
        EXPECT_TRUE(QRegularExpression("\\.unsaved-\\d{8}-\\d{6}$").match(copy).hasMatch()) << copy.toStdString();
        EXPECT_TRUE(err.contains("zuno: 保存されていなかった変更を " + copy + " に書き出しました。")) << err.toStdString();
        QFile kept(copy);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), "changed first line\n");
        EXPECT_EQ(modeOf(copy), 0600u);
        // Nothing was left half written in the profile folder.
        EXPECT_TRUE(QDir(profile + "/unsaved").isEmpty());
        const QString record = m_dir.filePath("run/zuno4-unsaved/rescued.list");
        QFile list(record);
        ASSERT_TRUE(list.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(list.readAll()), "kept\t" + copy + "\n");
        list.close();

        // The next start, once the disk has room again, takes the list.
        if (fullDisk) {
            QFile::remove(profile + "/fill");
        } else {
            QFile::remove(profile);
            ASSERT_TRUE(QDir(m_dir.path()).rename("cfg/Kelto.away", "cfg/Kelto"));
        }
        EXPECT_TRUE(nextStartTells([&] { return !QFile::exists(record); }));
    }
}

// The session's end where no copy fits anywhere (a limit on the size of any
// file the process writes): the text is named as lost on the standard
// error, and the list, which does fit, tells the next start so.
TEST_F(ProcessTest, SessionEndWhereNoCopyFitsNamesTheTextAsLost)
{
    SPrivateBus bus;
    if (!startOwnBus(bus))
        GTEST_SKIP() << "no dbus-daemon";
    const QString doc = m_dir.filePath("large.txt");
    ASSERT_TRUE(writeFile(doc, QByteArray(8000, 'a') + "\n"));
    QProcess first;
    // A write past the limit fails (EFBIG) instead of ending the process.
    first.setChildProcessModifier([] { ::signal(SIGXFSZ, SIG_IGN); });
    start(first, {"-notray", doc});
    ASSERT_TRUE(waitForServer(first));
    ASSERT_TRUE(appendOverBus(bus, "large.txt", QStringLiteral("b")));
    const rlimit small{400, 400};
    ASSERT_EQ(::prlimit(pid_t(first.processId()), RLIMIT_FSIZE, &small, nullptr), 0);

    const qint64 took = signalSessionEnd(first);
    ASSERT_GE(took, 0) << "it hung";
    EXPECT_LT(took, kSessionEndBound);
    EXPECT_EQ(first.exitCode(), 0);
    const QString err = QString::fromUtf8(first.readAllStandardError());
    EXPECT_TRUE(err.contains("zuno: " + doc + " の保存されていなかった変更を書き出せませんでした。")) << err.toStdString();
    // Nothing half written is left anywhere.
    EXPECT_TRUE(QDir(m_dir.filePath("cfg/Kelto/unsaved")).entryList({"large*"}, QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(m_dir.path()).entryList({"large.txt.unsaved-*"}, QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(m_dir.filePath("run/zuno4-unsaved")).entryList({"large*"}, QDir::Files).isEmpty());
    {
        QSettings conf(m_dir.filePath("cfg/Kelto/zuno4.conf"), QSettings::IniFormat);
        const QString record = m_dir.filePath("cfg/Kelto/unsaved/rescued.list");
        QFile list(record);
        const QString listed = list.open(QIODevice::ReadOnly) ? QString::fromUtf8(list.readAll()) : QString();
        EXPECT_TRUE(conf.value("Rescued/lost").toString() == doc || listed == "lost\t" + doc + "\n")
            << conf.value("Rescued/lost").toString().toStdString() << " / " << listed.toStdString();
    }

    // The next start hears of it and drops the list.
    EXPECT_TRUE(nextStartTells([&] {
        QSettings conf(m_dir.filePath("cfg/Kelto/zuno4.conf"), QSettings::IniFormat);
        return !conf.contains("Rescued/lost") && !QFile::exists(m_dir.filePath("cfg/Kelto/unsaved/rescued.list"));
    }));
}

// Another program cuts a file short, or writes it anew, at a random moment
// of its load, read at once and in the background: the editor lives, the
// damaged document never writes over the file, and another document's
// unsaved text is saved whole.
TEST_F(ProcessTest, FileChangedWhileItLoadsHarmsNothingElse)
{
    SPrivateBus bus;
    if (!startOwnBus(bus))
        GTEST_SKIP() << "no dbus-daemon";
    // vi commands, for ":e"; files of 20 MB and more are read in the background.
    ASSERT_TRUE(writeSettings("vi=1\ndelayedReadSize=20\n"));
    const QByteArray otherBytes = "日本語\n";
    QFile other(m_dir.filePath("other.txt"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write(otherBytes);
    other.close();
    QProcess p;
    start(p, {"-notray", other.fileName()});
    ASSERT_TRUE(waitForServer(p));
    QDBusConnection client = appClient(bus.address, QStringLiteral("truncate-test"));
    ASSERT_TRUE(client.isConnected());
    auto call = [&](const QString &method, const QVariantList &args) {
        return client.call(appMessage(method, args), QDBus::Block, 20000);
    };
    // The state as it is now, not as the last event left it.
    auto running = [&] { return p.state() == QProcess::Running && !p.waitForFinished(0); };
    QDBusMessage title;
    for (int i = 0; i < 100; ++i) {
        title = call(QStringLiteral("getTitle"), {});
        if (title.arguments().value(0).toString().contains("other.txt"))
            break;
        QThread::msleep(50);
    }
    ASSERT_TRUE(title.arguments().value(0).toString().contains("other.txt"));
    ASSERT_EQ(call(QStringLiteral("appendText"), {QStringLiteral("変更")}).type(), QDBusMessage::ReplyMessage);

    QByteArray block;
    for (int i = 0; block.size() < (1 << 20); ++i)
        block += "line " + QByteArray::number(i) + " of a text that another program cuts short\n";
    const quint32 seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    QRandomGenerator random(seed);
    enum { CutToNothing, CutToAThird, WrittenAnew };
    for (int round = 0; round < 12; ++round) {
        // 16 MB read at once, 40 MB in the background; the change comes
        // within the first 25 ms, when most of the load is still to come.
        const bool background = round % 2 == 1;
        const int how = (round / 2) % 3;
        const int delayMs = int(random.bounded(26));
        SCOPED_TRACE(testing::Message() << "round " << round << ", " << (background ? "background" : "at once")
                                        << ", change " << how << " after " << delayMs << " ms");
        const QString path = m_dir.filePath(QStringLiteral("big%1.txt").arg(round));
        QByteArray whole;
        while (whole.size() < (background ? 40 : 16) << 20)
            whole += block;
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(whole), whole.size());
        }
        const QDBusPendingCall open =
            client.asyncCall(appMessage(QStringLiteral("vicmd"), {QStringLiteral(":e %1\r").arg(path)}), 20000);
        QThread::msleep(delayMs);
        QByteArray left;
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.resize(how == CutToAThird ? whole.size() / 3 : 0));
            if (how == WrittenAnew) {
                ASSERT_EQ(f.write(whole), whole.size());
            }
            left = how == CutToNothing ? QByteArray() : how == CutToAThird ? whole.left(whole.size() / 3) : whole;
        }
        QDBusPendingCall(open).waitForFinished();
        ASSERT_TRUE(running()) << "the editor ended: " << p.readAllStandardError().toStdString();
        // Once the read has ended, a write of the document leaves the file
        // as the other program left it: refused where the text is damaged,
        // the whole text where it was read before the change.
        for (int i = 0; i < 100 && call(QStringLiteral("getTitle"), {}).arguments().value(0).toString().isEmpty(); ++i)
            QThread::msleep(20);
        QThread::msleep(background ? 300 : 50);
        call(QStringLiteral("vicmd"), {QStringLiteral(":w\r")});
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll() == left) << "the file was written by the editor";
    }
    ASSERT_TRUE(running()) << "the editor ended: " << p.readAllStandardError().toStdString();
    // The other document's text goes to its file whole.
    const QDBusMessage saved = call(QStringLiteral("doCommand"), {QVariant::fromValue(ushort(ID_FILE_SAVE_ALL))});
    EXPECT_EQ(saved.type(), QDBusMessage::ReplyMessage) << saved.errorMessage().toStdString();
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("変更") + otherBytes);
    other.close();
    QDBusConnection::disconnectFromBus(QStringLiteral("truncate-test"));
    const qint64 took = signalSessionEnd(p);
    ASSERT_GE(took, 0);
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
}

}  // namespace
