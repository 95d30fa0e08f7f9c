// The editor as a process that runs out of memory: an edit, a paste and a
// load that cannot get their memory under a bound on the address space
// (RLIMIT_AS, set on the running process) each fail with a message, the
// process goes on, and the texts stay as they were.
#include "settings/cmdids_select.h"
#include "automation/ui/automation.h"

#include "privatebus.h"
#include "workbound.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << s.toStdString();
}

namespace {

// A text of about 30 MB: 354,836 lines of 88 bytes and more.
QByteArray largeText(int lines)
{
    QByteArray b;
    b.reserve(qsizetype(lines) * 90);
    for (int i = 0; i < lines; ++i)
        b += "line " + QByteArray::number(i) + ": the quick brown fox jumps over the lazy dog \xE6\x97\xA5\xE6\x9C\xAC "
             + QByteArray::number(i * 7919) + "\n";
    return b;
}

class OutOfMemoryProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (kWorkBoundScale > 1)
            GTEST_SKIP() << "a sanitizer's shadow memory needs the address space the bound takes";
        ASSERT_TRUE(m_dir.isValid());
        if (!m_bus.start())
            GTEST_SKIP() << "no dbus-daemon";
        QDir(m_dir.path()).mkpath("cfg/Kelto");
        QDir(m_dir.path()).mkpath("run");
        QFile::setPermissions(m_dir.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile conf(m_dir.filePath("cfg/Kelto/zuno4.conf"));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write("[Settings]\nvi=1\n");
        conf.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", m_dir.filePath("cfg"));
        env.insert("XDG_RUNTIME_DIR", m_dir.filePath("run"));
        env.insert("HOME", m_dir.path());
        env.insert("DBUS_SESSION_BUS_ADDRESS", m_bus.address);
        m_editor.setProcessEnvironment(env);
        m_editor.setWorkingDirectory(m_dir.path());
    }
    void TearDown() override
    {
        if (m_editor.state() != QProcess::NotRunning) {
            m_editor.kill();
            m_editor.waitForFinished(5000);
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("oom-test"));
    }

    void write(const QString &name, const QByteArray &bytes)
    {
        QFile f(m_dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    QDBusMessage call(const QString &method, const QVariantList &args = {}, int timeout = 60000)
    {
        QDBusConnection client = QDBusConnection::connectToBus(m_bus.address, QStringLiteral("oom-test"));
        QDBusMessage m = QDBusMessage::createMethodCall(
            CZunoApp::serviceName(), CZunoApp::objectPath(), QStringLiteral("org.kelto.Zuno.Application"), method);
        m.setArguments(args);
        return client.call(m, QDBus::Block, timeout);
    }
    int lineCount() { return call(QStringLiteral("getLineCount")).arguments().value(0).toInt(); }
    // The line's text without its line end.
    QString lineText(int line)
    {
        QString t = call(QStringLiteral("getLineText"), {line}).arguments().value(0).toString();
        while (t.endsWith(QLatin1Char('\n')) || t.endsWith(QLatin1Char('\r')))
            t.chop(1);
        return t;
    }
    void keys(const QString &k) { call(QStringLiteral("vicmd"), {k}); }
    // Waits until the active text has `lines` lines (a background read ends).
    bool waitForLines(int lines)
    {
        for (int i = 0; i < 600; ++i) {
            if (lineCount() == lines)
                return true;
            QThread::msleep(100);
        }
        return false;
    }
    bool alive() { return m_editor.state() == QProcess::Running && !m_editor.waitForFinished(0); }
    // What the editor wrote on its standard error so far.
    QString errors()
    {
        m_stderr += QString::fromLocal8Bit(m_editor.readAllStandardError());
        return m_stderr;
    }
    // The address space of the editor may grow by `headroom` bytes from now on.
    bool bound(qint64 headroom)
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(m_editor.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        qint64 size = 0;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmSize:"))
                size = line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
        // The soft bound only, so that a later one may lie higher.
        rlimit limit{};
        if (size <= 0 || ::prlimit(pid_t(m_editor.processId()), RLIMIT_AS, nullptr, &limit) != 0)
            return false;
        limit.rlim_cur = rlim_t(size + headroom);
        return ::prlimit(pid_t(m_editor.processId()), RLIMIT_AS, &limit, nullptr) == 0;
    }

    QTemporaryDir m_dir;
    SPrivateBus m_bus;
    QProcess m_editor;
    QString m_stderr;
};

TEST_F(OutOfMemoryProcess, EditPasteAndLoadFailWholeAndTheEditorGoesOn)
{
    constexpr int kLines = 340000;
    const QByteArray big = largeText(kLines);
    write("big.txt", big);
    write("big2.txt", big + big);
    write("small.txt", "keep this\n");
    m_editor.start(QStringLiteral(ZUNO_EXE), {"-notray", m_dir.filePath("small.txt")});
    ASSERT_TRUE(m_editor.waitForStarted(10000));
    QDBusConnection client = QDBusConnection::connectToBus(m_bus.address, QStringLiteral("oom-test"));
    for (int i = 0; i < 200 && !client.interface()->isServiceRegistered(CZunoApp::serviceName()); ++i)
        QThread::msleep(50);
    ASSERT_TRUE(waitForLines(1)) << errors().toStdString();
    // Another document with an unsaved change, then the large text.
    keys(QStringLiteral("Ichanged, \x1b"));
    ASSERT_EQ(lineText(1), QStringLiteral("changed, keep this"));
    keys(QStringLiteral(":e big.txt\r"));
    ASSERT_TRUE(waitForLines(kLines)) << errors().toStdString();
    const QString first = lineText(1), last = lineText(kLines);
    // Each time 10 MB more than the editor has: less than each of the three
    // needs.
    ASSERT_TRUE(bound(qint64(10) << 20));
    // A load of another large file.
    keys(QStringLiteral(":e big2.txt\r"));
    for (int i = 0; i < 100 && !errors().contains(QStringLiteral("ファイルロードできませんでした")); ++i)
        QThread::msleep(100);
    ASSERT_TRUE(alive()) << errors().toStdString();
    EXPECT_TRUE(errors().contains(QStringLiteral("メモリ不足ためにファイルロードできませんでした。")))
        << errors().toStdString();

    // The large text copied whole to the clipboard, with memory to do it.
    ASSERT_TRUE(bound(qint64(1) << 30));
    keys(QStringLiteral(":e big.txt\r"));
    ASSERT_TRUE(waitForLines(kLines));
    ASSERT_EQ(lineText(1), first);

    keys(QStringLiteral("ggVG"));
    const QDBusMessage copied = call(QStringLiteral("doCommand"), {QVariant::fromValue(ushort(ID_EDIT_COPY))});
    ASSERT_EQ(copied.type(), QDBusMessage::ReplyMessage) << copied.errorMessage().toStdString();
    keys(QStringLiteral("\x1bgg"));
    ASSERT_TRUE(bound(qint64(10) << 20));
    // An edit of every line.
    keys(QStringLiteral(":%s/o/oooooooooooo/g\r"));
    ASSERT_TRUE(alive()) << errors().toStdString();
    EXPECT_TRUE(errors().contains(QStringLiteral("メモリ不足です。"))) << errors().toStdString();
    EXPECT_EQ(lineCount(), kLines);
    EXPECT_EQ(lineText(1), first);
    EXPECT_EQ(lineText(kLines), last);

    ASSERT_TRUE(bound(qint64(10) << 20));
    // A paste of the whole text.
    call(QStringLiteral("doCommand"), {QVariant::fromValue(ushort(ID_EDIT_PASTE))});
    ASSERT_TRUE(alive()) << errors().toStdString();
    EXPECT_TRUE(errors().contains(QStringLiteral("メモリが不足しているため、操作を完了できませんでした。")))
        << errors().toStdString();
    EXPECT_EQ(lineCount(), kLines);
    EXPECT_EQ(lineText(1), first);

    // The other documents are as they were, and the editor still edits.
    keys(QStringLiteral(":e small.txt\r"));
    EXPECT_EQ(lineText(1), QStringLiteral("changed, keep this"));
    keys(QStringLiteral("Aand more\x1b"));
    EXPECT_EQ(lineText(1), QStringLiteral("changed, keep thisand more"));
    keys(QStringLiteral(":e big.txt\r"));
    EXPECT_EQ(lineCount(), kLines);
    EXPECT_EQ(lineText(kLines), last);
    EXPECT_TRUE(alive());
}

}  // namespace
