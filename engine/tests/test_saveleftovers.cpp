// A save killed at any moment (SIGKILL, on the real file system) leaves the
// file whole, its old text or its new one; what the dead process left beside
// it is gone after the next save of the file or the next start, and the file
// is never left with a second, hidden name.

#include "test_loadsave_support.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace loadsave_test;

namespace {

// About 8 MB of text, each line telling which text it belongs to.
QString bigText(char mark)
{
    QString line = QString(100, QLatin1Char(mark)) + QLatin1Char('\n');
    QString text;
    text.reserve(line.size() * 80000);
    for (int i = 0; i < 80000; ++i)
        text += line;
    return text;
}

nlink_t linksOf(const QString &p)
{
    struct stat st {};
    return ::stat(QFile::encodeName(p).constData(), &st) == 0 ? st.st_nlink : 0;
}

class SaveLeftovers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        journal = dir.filePath(QStringLiteral("journal"));
        setSaveJournalFolder(journal);
        // Saves keep generation backups after the write: the old file is
        // kept aside under a second name meanwhile.
        services.globalStrings[QStringLiteral("diffLogExt")] = QStringLiteral("difflog");
        services.diffLogPath = dir.filePath(QStringLiteral("f.txt.difflog"));
    }
    void TearDown() override { setSaveJournalFolder(QString()); }

    // Everything in the folder a save made (the journal aside).
    QStringList leftovers() const
    {
        QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        names.removeIf([](const QString &n) { return !n.contains(QLatin1String(".zn-")); });
        return names;
    }
    QStringList tempLeftovers(pid_t pid) const
    {
        return QDir(QDir::tempPath())
            .entryList({QStringLiteral("zuno-*-%1-*").arg(qint64(pid))}, QDir::Files | QDir::Hidden);
    }

    // A child process saving `text` over `target` once and then waiting to
    // be killed; returns its id once its save has begun.
    // The generation backup after each save takes `backupMs` (the old file
    // stays aside meanwhile).
    pid_t startSaving(const QString &target, const QString &text, int pipeFds[2], qint64 backupMs)
    {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(pipeFds[0]);
            setGenerationBackupTask([backupMs](const SGenerationBackupJob &, const std::atomic<bool> &) {
                ::usleep(useconds_t(backupMs * 1000));
            });
            CEditEngine e(text.constData(), int(text.size()));
            e.setCharCode(CharCodeUtf8);
            e.setHasBom(false);
            e.setBackupAllowed(true);
            const char started = 's';
            (void)!::write(pipeFds[1], &started, 1);
            e.saveWholeFile(target, false);
            for (;;)
                ::pause();
        }
        char started = 0;
        (void)!::read(pipeFds[0], &started, 1);
        return pid;
    }

    QTemporaryDir dir;
    QString journal;
    CFakeServices services;
    SServicesGuard guard{&services};
};

TEST_F(SaveLeftovers, KilledSavesLeaveNothingOnceTheNextSaveOrStartHasRun)
{
    const QString target = dir.filePath(QStringLiteral("f.txt"));
    const QString otherName = dir.filePath(QStringLiteral("other-name-of-f.txt"));
    const QString oldText = bigText('o');
    const QString newText = bigText('n');
    const QByteArray oldBytes = oldText.toUtf8();
    const QByteArray newBytes = newText.toUtf8();

    // How long one save takes here: the kills are spread over it.
    qint64 saveMs = 0;
    {
        ASSERT_TRUE(writeBytes(target, oldBytes));
        CEditEngine e(newText.constData(), int(newText.size()));
        e.setCharCode(CharCodeUtf8);
        QElapsedTimer t;
        t.start();
        ASSERT_TRUE(e.saveWholeFile(target, false));
        saveMs = std::max<qint64>(t.elapsed(), 20);
    }

    struct SRun {
        bool inPlace;  // the file has a second name of the user's: written in place
        bool byStart;  // cleaned by a start, else by the next save
    };
    const SRun kinds[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    constexpr int kRunsPerKind = 4;
    int leftBehind = 0;
    for (const SRun &kind : kinds) {
        for (int run = 0; run < kRunsPerKind; ++run) {
            const std::string label = std::string(kind.inPlace ? "in place" : "by rename")
                                      + (kind.byStart ? ", start" : ", next save") + " #" + std::to_string(run);
            QFile::remove(otherName);
            ASSERT_TRUE(writeBytes(target, oldBytes));
            if (kind.inPlace) {
                ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(otherName).constData()), 0);
            }
            const nlink_t links = kind.inPlace ? 2 : 1;

            int fds[2];
            ASSERT_EQ(::pipe(fds), 0);
            const pid_t child = startSaving(target, newText, fds, saveMs);
            ASSERT_GT(child, 0);
            // Spread over the save and the backup after it.
            ::usleep(useconds_t(2 * saveMs * 1000 * (run + 1) / kRunsPerKind));
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            ::close(fds[0]);
            ::close(fds[1]);
            leftBehind += int(leftovers().size() + tempLeftovers(child).size());

            if (kind.byStart) {
                removeSaveLeftovers();
                const QByteArray bytes = readBytes(target);
                EXPECT_TRUE(bytes == oldBytes || bytes == newBytes) << label << ": " << bytes.size() << " bytes";
            } else {
                const QString next = QStringLiteral("next\n");
                CEditEngine e(next.constData(), int(next.size()));
                e.setCharCode(CharCodeUtf8);
                e.setHasBom(false);
                ASSERT_TRUE(e.saveWholeFile(target, false)) << label << e.lastSaveError().toStdString();
                EXPECT_EQ(readBytes(target), QByteArray("next\n")) << label;
            }
            EXPECT_EQ(leftovers(), QStringList()) << label;
            EXPECT_EQ(tempLeftovers(child), QStringList()) << label;
            EXPECT_EQ(linksOf(target), links) << label;
            // A start also empties the journal.
            if (kind.byStart) {
                EXPECT_EQ(QDir(journal).entryList(QDir::Files), QStringList()) << label;
            }
        }
    }
    // The kills did land inside saves.
    EXPECT_GT(leftBehind, 0);
}

// A save in progress of this process, or of another one that still runs,
// is not a leftover.
TEST_F(SaveLeftovers, FilesOfRunningSavesStay)
{
    const QString target = dir.filePath(QStringLiteral("f.txt"));
    ASSERT_TRUE(writeBytes(target, "old\n"));
    std::unique_ptr<ISaveFileWriter> writer = makeSaveFileWriter();
    ASSERT_TRUE(writer->open(target));
    ASSERT_TRUE(writer->write("new\n", 4));
    // Of a running process (this test's parent stands in for one).
    const QString foreign = dir.filePath(QStringLiteral(".f.txt.zn-new-%1-abcdef").arg(qint64(::getppid())));
    ASSERT_TRUE(writeBytes(foreign, "x"));
    const QStringList before = leftovers();
    ASSERT_EQ(before.size(), 2);

    EXPECT_EQ(removeSaveLeftovers(), 0);
    std::unique_ptr<ISaveFileWriter> second = makeSaveFileWriter();
    ASSERT_TRUE(second->open(target));
    second->cancel();
    EXPECT_EQ(leftovers(), before);

    ASSERT_TRUE(writer->commit());
    EXPECT_EQ(readBytes(target), QByteArray("new\n"));
    EXPECT_EQ(leftovers(), QStringList{foreign.section(u'/', -1)});
    QFile::remove(foreign);
}

}  // namespace

// The journal folder lives only while a save is listed in it: a finished
// save and a start that finds nothing left take it away.
TEST_F(SaveLeftovers, TheJournalFolderGoesWithItsLastEntry)
{
    const QString target = dir.filePath(QStringLiteral("g.txt"));
    const QString text = QStringLiteral("saved\n");
    CEditEngine e(text.constData(), int(text.size()));
    ASSERT_TRUE(e.saveWholeFile(target, false));
    waitForGenerationBackups(false);
    EXPECT_EQ(readBytes(target), QByteArray("saved\n"));
    EXPECT_FALSE(QFileInfo::exists(journal));
    ASSERT_TRUE(QDir().mkpath(journal));
    EXPECT_EQ(removeSaveLeftovers(), 0);
    EXPECT_FALSE(QFileInfo::exists(journal));
}
