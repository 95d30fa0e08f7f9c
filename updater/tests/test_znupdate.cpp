// The znupdate program as the editor starts it, answering on standard input.

#include "updater/tests/archivetestutil.h"
#include "updater/updatearchive.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace archivetest;

namespace {

struct SRun {
    int exitCode = -1;
    QString out;
};

// Without either display variable, updaterHasDisplay in the child returns false, so it builds the
// terminal interface and takes its answers from input instead of opening a message box.
SRun runZnupdate(const QStringList &args, const QByteArray &input)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ZNUPDATE_EXE), args);
    EXPECT_TRUE(p.waitForStarted(10000));
    p.write(input);
    // Closing the channel gives the child an end of input, so a question beyond the supplied
    // answers does not wait for more text.
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput())};
}

TEST(Znupdate, InstallsAndStartsTheEditorOnYes)
{
    QTemporaryDir tmp;
    const QString prog = tmp.path();
    // The script finds its own folder through $0, so started.txt lands beside the installed
    // program whatever the working directory is.
    const QByteArray stub = "#!/bin/sh\necho started > \"$(dirname \"$0\")/started.txt\"\n";
    ASSERT_TRUE(writeFile(prog + QStringLiteral("/zuno"), "old", 0755));
    const QString gz = prog + QStringLiteral("/zn402003.za.gz");
    ASSERT_TRUE(writeGzip(gz, plainArchive({{"zuno", stub}, {"doc\\new.txt", "hello"}})));

    // A wrong digest changes nothing.
    const auto before = snapshot(prog, {QStringLiteral("zn402003.za.gz")});
    // Sixty-four letters "a" have the form of a SHA-256 text, so the run gets past isSha256Text
    // and fails at the comparison with the real digest.
    SRun r = runZnupdate({gz, QStringLiteral("--sha256"), QString(64, u'a')}, "y\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains(QStringLiteral("チェックサムが一致しません"))) << r.out.toStdString();
    EXPECT_EQ(snapshot(prog), before);

    ASSERT_TRUE(writeGzip(gz, plainArchive({{"zuno", stub}, {"doc\\new.txt", "hello"}})));
    // The process number lies above the largest one Linux hands out, so there is nothing to wait
    // for. The single "y" answers the restart question.
    r = runZnupdate(
        {gz, QStringLiteral("--sha256"), fileSha256(gz), QStringLiteral("--wait-pid"), QStringLiteral("999999999")},
        "y\n");
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(
        r.out.contains(QStringLiteral("Zuno の自動更新を行います。\nZuno がシステムトレイに常駐している場合は")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("Zuno を最新の版に更新しました。\n再起動しますか？ [y/n/c]"))) << r.out.toStdString();
    EXPECT_EQ(readFile(prog + QStringLiteral("/zuno")), stub);
    EXPECT_EQ(readFile(prog + QStringLiteral("/doc/new.txt")), "hello");
    EXPECT_FALSE(QFile::exists(gz));
    EXPECT_FALSE(QFile::exists(prog + QStringLiteral("/zn402003.za")));
    // The started program runs on its own: the shell makes the file before it writes the line.
    for (int i = 0; i < 100 && readFile(prog + QStringLiteral("/started.txt")) != "started\n"; ++i)
        QThread::msleep(50);
    EXPECT_EQ(readFile(prog + QStringLiteral("/started.txt")), "started\n");
}

TEST(Znupdate, NoArgumentPrintsUsage)
{
    const SRun r = runZnupdate({}, "");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains(QStringLiteral("Usage: znupdate <znXXX.za.gz ファイル名>")));
}

}  // namespace
