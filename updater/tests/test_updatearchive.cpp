// The updater against crafted archives: every refused archive leaves the
// program folder exactly as it was, a good one changes only its own files.

#include "updater/tests/archivetestutil.h"
#include "updater/updatearchive.h"
#include "updater/updaterprogram.h"
#include "updater/updaterui.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

using namespace archivetest;

namespace {

// Plays the user: messages and questions are logged in one list in the order shown, so tests can
// look at the last entry or the one before it.
class CScriptedUi : public IUpdaterUi {
public:
    // Used up from the front. Tests assign the whole queue before a run, which also discards
    // answers left from an earlier run in the same test.
    std::deque<EAnswer> answers;
    QStringList shown;
    void message(const QString &text) override { shown << text; }
    EAnswer ask(const QString &text) override
    {
        shown << text;
        // An unscripted question gets Cancel, so an unexpected one ends the run instead of
        // blocking it.
        if (answers.empty())
            return Cancel;
        const EAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
};

// Stands in for processes and time: polls are answered from a counter, sleeping returns at once,
// and program starts are only recorded.
class CFakeSystem : public IUpdaterSystem {
public:
    int runningPolls = 0;  // processRunning answers true this many times
    QStringList started;
    // The decrement happens on every poll, also on the one answered false. With 5 the first five
    // polls say true, the sixth says false and leaves -1, so a negative counter proves that the
    // updater polled until the process was gone.
    bool processRunning(qint64) override { return runningPolls-- > 0; }
    void sleepMs(int) override {}
    bool startProgram(const QString &path) override
    {
        started << path;
        return true;
    }
};

// The literal is split after \x7f because 'E' is a hex digit and would otherwise be read as part
// of the escape. With the 64 zero bytes the file is 71 bytes long: enough to be recognised by its
// first bytes, though not a runnable program.
const QByteArray kElf = QByteArray("\x7f"
                                   "ELF\x02\x01\x01",
                                   7)
                        + QByteArray(64, '\0');

// Gives each test a new temporary tree with a small installed program in "prog" and a sibling
// "outside" that no archive may reach. The tree is removed together with m_tmp.
class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        m_prog = m_tmp.path() + QStringLiteral("/prog");
        m_outside = m_tmp.path() + QStringLiteral("/outside");
        // mkpath creates the missing parents too, so this makes the program folder itself.
        ASSERT_TRUE(QDir().mkpath(m_prog + QStringLiteral("/lib")));
        ASSERT_TRUE(QDir().mkpath(m_outside));
        // The modes differ on purpose of the comparison: 0755 and 0600 must survive a replacement,
        // while a newly created plain file is expected to get 0644.
        ASSERT_TRUE(writeFile(m_prog + QStringLiteral("/zuno"), "old editor", 0755));
        ASSERT_TRUE(writeFile(m_prog + QStringLiteral("/readme.txt"), "old readme", 0600));
        ASSERT_TRUE(writeFile(m_prog + QStringLiteral("/lib/a.so"), "old lib", 0644));
        ASSERT_TRUE(writeFile(m_outside + QStringLiteral("/x"), "outside", 0644));
    }
    // The archive lies inside the program folder, so a snapshot sees it unless it is skipped.
    QString archivePath() const { return m_prog + QStringLiteral("/zn402003.za.gz"); }
    // The compressed file and the unpacked one beside it. Tests skip both in the snapshot before a
    // run but not in the one after, so equality also proves that the updater removed them.
    QStringList archiveNames() const { return {QStringLiteral("zn402003.za.gz"), QStringLiteral("zn402003.za")}; }

    // Writes the archive and runs the updater on it with its digest.
    int run(const QByteArray &plain, QStringList extra = {}, bool gzip = true)
    {
        // Without gzip the bytes are written raw under the same .gz name, for content that only
        // claims to be compressed. EXPECT is used because ASSERT needs a function returning void.
        if (gzip)
            EXPECT_TRUE(writeGzip(archivePath(), plain));
        else
            EXPECT_TRUE(writeFile(archivePath(), plain));
        QStringList args{archivePath()};
        // The digest is taken from the file just written, unless the test passes its own to have
        // it refused.
        if (!extra.contains(QStringLiteral("--sha256")))
            args << QStringLiteral("--sha256") << fileSha256(archivePath());
        args << extra;
        return runUpdater(args, m_ui, m_system);
    }

    QTemporaryDir m_tmp;
    QString m_prog, m_outside;
    CScriptedUi m_ui;
    CFakeSystem m_system;
};

TEST_F(UpdaterTest, GoodArchiveChangesOnlyItsFiles)
{
    // Taken before run() writes the archive, and the one after skips nothing, so a leftover .za or
    // .za.gz would break the equality.
    const auto before = snapshot(m_prog);
    // Yes answers the restart question, the only one expected here.
    m_ui.answers = {IUpdaterUi::Yes};
    const QByteArray plain = plainArchive({
        {"zuno", "new editor"},
        {"readme.txt", "new readme"},
        {"lib\\b.so", kElf},
        {"share\\doc\\notes.txt", "two new levels"},
        {"plugin", kElf},
    });
    ASSERT_EQ(run(plain), 0) << m_ui.shown.join(u'|').toStdString();
    const auto after = snapshot(m_prog);

    std::map<QString, QString> expected = before;
    expected.erase(QStringLiteral("zn402003.za.gz"));
    // Builds a line in the format of snapshot(), such as "755 f " followed by the SHA-256 in hex.
    const auto file = [](const char *mode, const QByteArray &bytes) {
        return QString::fromLatin1(mode) + QStringLiteral(" f ")
               + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    };
    expected[QStringLiteral("zuno")] = file("755", "new editor");        // mode kept
    expected[QStringLiteral("readme.txt")] = file("600", "new readme");  // mode kept
    expected[QStringLiteral("lib/b.so")] = file("755", kElf);            // ELF: executable
    expected[QStringLiteral("plugin")] = file("755", kElf);
    expected[QStringLiteral("share")] = QStringLiteral("755 d");
    expected[QStringLiteral("share/doc")] = QStringLiteral("755 d");
    expected[QStringLiteral("share/doc/notes.txt")] = file("644", "two new levels");
    // Whole maps are compared, so this also catches a changed lib/a.so and any temporary or backup
    // file left behind.
    EXPECT_EQ(after, expected);
    EXPECT_EQ(m_system.started, QStringList{m_prog + QStringLiteral("/zuno")});
    // Without --chosen-build the release check found the build: the latest.
    EXPECT_EQ(m_ui.shown.last(), QStringLiteral("Zuno を最新の版に更新しました。\r\n再起動しますか？"));
}

TEST_F(UpdaterTest, EmptyArchiveSucceedsAndNoRestartOnNo)
{
    // An archive of zero records is valid: nothing is installed, yet the run ends with the success
    // message and the restart question.
    const auto before = snapshot(m_prog, archiveNames());
    m_ui.answers = {IUpdaterUi::No};
    EXPECT_EQ(run(QByteArray(), {QStringLiteral("--chosen-build")}), 0);
    EXPECT_EQ(snapshot(m_prog), before);
    EXPECT_TRUE(m_system.started.isEmpty());
    EXPECT_EQ(m_ui.shown.last(), QStringLiteral("Zuno を指定の版に更新しました。\r\n再起動しますか？"));
}

// One archive that must be refused: the plain bytes, further arguments for the updater, whether to
// compress, and a UTF-8 piece of the expected last message.
struct SRefusedCase {
    const char *what;
    QByteArray plain;
    QStringList extra;
    bool gzip = true;
    const char *message;  // a part of the message shown
};

TEST_F(UpdaterTest, RefusedArchivesChangeNothing)
{
    // A link inside the program folder that leads out of it: names below it look harmless as text
    // and can be refused only by resolving the link.
    ASSERT_TRUE(QFile::link(m_outside, m_prog + QStringLiteral("/linked")));
    // Placed before the bad record in most cases, so a refusal must also leave these valid records
    // uninstalled, including the new folders they need.
    const QByteArray good = plainArchive({{"zuno", "new editor"}, {"new\\deep\\file", "x"}});
    // 3 MiB of one letter compress to very little, but exceed the limit of 1 MiB passed with
    // --max-mib.
    const QByteArray bomb = plainArchive({{"big", QByteArray(3 * 1024 * 1024, 'z')}});
    QByteArray pastEnd = plainArchive({{"zuno", "new editor"}, {"readme.txt", "0123456789"}});
    // The last record still states 10 bytes while only 9 follow.
    pastEnd.chop(1);
    QByteArray hugeSize = plainArchive({{"zuno", "x"}});
    // Sizes are stored low byte first, so index 3 is the highest byte: the stated size 1 becomes
    // 0xff000001.
    hugeSize[3] = char(0xff);  // N near 4 GiB in a tiny file
    // clang-format off
    const std::vector<SRefusedCase> cases = {
        {"parent", good + plainArchive({{"..\\evil", "x"}}), {}, true, "指していません"},
        {"absolute", good + plainArchive({{"/abs", "x"}}), {}, true, "指していません"},
        {"absolute backslash", good + plainArchive({{"\\abs", "x"}}), {}, true, "指していません"},
        {"drive", good + plainArchive({{"C:x", "x"}}), {}, true, "指していません"},
        {"inner parent", good + plainArchive({{"a\\..\\b", "x"}}), {}, true, "指していません"},
        {"dot", good + plainArchive({{"a\\.\\b", "x"}}), {}, true, "指していません"},
        {"empty component", good + plainArchive({{"a\\\\b", "x"}}), {}, true, "指していません"},
        {"trailing separator", good + plainArchive({{"a\\", "x"}}), {}, true, "指していません"},
        {"empty name", good + plainArchive({{"", "x"}}), {}, true, "指していません"},
        {"bad CP932", good + plainArchive({{"\x81", "x"}}), {}, true, "指していません"},
        {"link outside", good + plainArchive({{"linked\\x", "x"}}), {}, true, "指していません"},
        {"link outside, new level", good + plainArchive({{"linked\\sub\\x", "x"}}), {}, true, "指していません"},
        {"past the end", pastEnd, {}, true, "壊れ"},
        {"size past the end", hugeSize, {}, true, "壊れ"},
        {"name without end", good + QByteArray("\x01\0\0\0abc", 7), {}, true, "壊れ"},
        {"duplicate", good + plainArchive({{"zuno", "again"}}), {}, true, "重複"},
        {"temporary name", good + plainArchive({{"zuno.new", "x"}}), {}, true, "重複"},
        {"directory target", plainArchive({{"lib", "x"}}), {}, true, "オープン"},
        {"not gzip", "<br />\n<b>Warning</b>: not found", {}, false, "gzip"},
        {"bomb", bomb, {"--max-mib", "1"}, true, "上限"},
        {"wrong digest", good, {"--sha256", QString(64, u'0')}, true, "一致しません"},
        {"no digest", good, {"--sha256", "abc"}, true, "指定されていません"},
    };
    // clang-format on
    const auto before = snapshot(m_prog, archiveNames());
    // All cases share one folder and one snapshot, which works because each must leave the folder
    // as it found it. No answers are scripted, so any question along the way gets Cancel.
    for (const SRefusedCase &c : cases) {
        SCOPED_TRACE(c.what);
        m_ui.shown.clear();
        EXPECT_EQ(run(c.plain, c.extra, c.gzip), 1);
        EXPECT_EQ(snapshot(m_prog), before);  // both archive files removed too
        // last() must not be called on an empty list, so this has to stop the test.
        ASSERT_FALSE(m_ui.shown.isEmpty());
        EXPECT_TRUE(m_ui.shown.last().contains(QString::fromUtf8(c.message))) << m_ui.shown.last().toStdString();
    }
    EXPECT_TRUE(m_system.started.isEmpty());
}

TEST_F(UpdaterTest, UppercaseExtensionIsRefusedAndKept)
{
    // run() cannot be used here, as it writes to the lower-case name. Unlike the refusals above,
    // this one must leave the archive where it is.
    const QString path = m_prog + QStringLiteral("/zn402003.za.GZ");
    ASSERT_TRUE(writeGzip(path, plainArchive({{"zuno", "x"}})));
    EXPECT_EQ(runUpdater({path, QStringLiteral("--sha256"), fileSha256(path)}, m_ui, m_system), 1);
    EXPECT_EQ(m_ui.shown.last(), QStringLiteral("アーカイブファイル拡張子は gz でなくてはいけません。"));
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(UpdaterTest, NoArgumentShowsUsage)
{
    EXPECT_EQ(runUpdater({}, m_ui, m_system), 1);
    // The whole list is compared: the usage line is the only thing shown.
    EXPECT_EQ(m_ui.shown, QStringList{QStringLiteral("Usage: znupdate <znXXX.za.gz ファイル名>")});
}

TEST_F(UpdaterTest, WaitsForTheEditorToExit)
{
    // Five polls find the editor running and the sixth does not; the No below then answers the
    // restart question, so the new file is in place without a restart.
    m_system.runningPolls = 5;
    m_ui.answers = {IUpdaterUi::No};
    EXPECT_EQ(run(plainArchive({{"zuno", "new"}}), {"--wait-pid", "4242"}), 0);
    EXPECT_EQ(readFile(m_prog + QStringLiteral("/zuno")), "new");
    EXPECT_LT(m_system.runningPolls, 0);

    // An editor that does not exit: declining to wait on changes nothing.
    const auto before = snapshot(m_prog, archiveNames());
    // So many polls never run out, and the updater has to ask whether to go on waiting. Here No
    // means giving up: the result is 1 and both archive files are gone.
    m_system.runningPolls = 1 << 30;
    m_ui.answers = {IUpdaterUi::No};
    EXPECT_EQ(run(plainArchive({{"zuno", "newer"}}), {"--wait-pid", "4242"}), 1);
    EXPECT_EQ(snapshot(m_prog), before);
}

TEST_F(UpdaterTest, FailureAtTheThirdRenameRollsBack)
{
    // Three existing files and one in two new folders, so undoing covers both restoring old files
    // and removing new files and folders.
    const QByteArray plain = plainArchive({
        {"zuno", "new editor"},
        {"readme.txt", "new readme"},
        {"lib\\a.so", "new lib"},
        {"fresh\\dir\\f", "new file"},
    });
    const QString plainPath = m_prog + QStringLiteral("/zn402003.za");
    // The installer is driven directly on an unpacked archive, without the digest and gzip steps
    // of runUpdater.
    ASSERT_TRUE(writeFile(plainPath, plain));
    // Fails each of the first seven renames in turn, so the rollback starts from a different
    // half-done state every round.
    for (int failAt = 1; failAt <= 7; ++failAt) {
        SCOPED_TRACE(failAt);
        // Nothing is skipped: the plain archive must survive a failed install too, and the next
        // round reads it again.
        const auto before = snapshot(m_prog);
        CScriptedUi ui;
        CUpdateInstaller installer(plainPath, ui);
        int calls = 0;
        // Acts like a failing rename(), with -1 and errno set; the other calls really rename, so
        // there is something to undo.
        installer.renameFunction = [&](const char *from, const char *to) {
            if (++calls == failAt) {
                errno = EIO;
                return -1;
            }
            return ::rename(from, to);
        };
        QString error;
        EXPECT_FALSE(installer.install(error));
        // Equal only if the installer stops at the first failure and does its undoing without this
        // function, which would raise the count.
        EXPECT_EQ(calls, failAt);
        EXPECT_TRUE(error.contains(QStringLiteral("置き換えられませんでした"))) << error.toStdString();
        EXPECT_EQ(snapshot(m_prog), before);
    }
}

TEST_F(UpdaterTest, UnwritableTargetAsksToRetry)
{
    // A file already holding the name used for the temporary copy of zuno; it must be neither
    // overwritten nor deleted.
    ASSERT_TRUE(writeFile(m_prog + QStringLiteral("/zuno.new"), "stale"));
    const auto before = snapshot(m_prog, archiveNames());
    // The stale temporary file is refused before anything is written.
    EXPECT_EQ(run(plainArchive({{"zuno", "x"}})), 1);
    EXPECT_EQ(snapshot(m_prog), before);

    // Root ignores the permission bits, so the locked folder below would not stop it.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    // Out of the way, so that the next run gets as far as the locked folder.
    ASSERT_TRUE(QFile::remove(m_prog + QStringLiteral("/zuno.new")));
    // Without write permission no file can be created or renamed in lib. The permission comes back
    // at the end, so the temporary tree can be removed.
    ASSERT_EQ(::chmod(QFile::encodeName(m_prog + QStringLiteral("/lib")).constData(), 0555), 0);
    // Taken after the chmod, so the 555 of lib is part of the comparison.
    const auto locked = snapshot(m_prog, archiveNames());
    // Yes tries once more and fails again; No then gives up. The writable zuno must stay old as
    // well.
    m_ui.answers = {IUpdaterUi::Yes, IUpdaterUi::No};
    EXPECT_EQ(run(plainArchive({{"zuno", "x"}, {"lib\\a.so", "y"}})), 1);
    EXPECT_EQ(snapshot(m_prog), locked);
    // The final message comes last, so the retry question is the entry before it.
    EXPECT_TRUE(m_ui.shown.at(m_ui.shown.size() - 2).contains(QStringLiteral("リトライしますか？")));
    ::chmod(QFile::encodeName(m_prog + QStringLiteral("/lib")).constData(), 0755);
}

TEST(UpdateArchive, PlainArchiveEqualsGzipOutput)
{
    QTemporaryDir tmp;
    std::vector<SRecord> records;
    QByteArray noise;
    // A fixed start value makes the bytes the same on every run. The product wraps at 32 bits and
    // the result is one of the letters 'a' to 'g': the first x is 3554416254, its upper half 54236
    // divides by 7, giving 'a'.
    quint32 x = 12345;
    for (int i = 0; i < 300000; ++i) {
        x = x * 1103515245 + 12345;
        noise.append(char((x >> 16) % 7 + 'a'));
    }
    records.push_back({"zuno", noise});
    records.push_back({"lib\\x.so", kElf});
    const QString gz = tmp.path() + QStringLiteral("/zn1.za.gz");
    // Two gzip members back to back, as concatenated files are.
    ASSERT_TRUE(writeGzip(gz, plainArchive(records)));
    QByteArray twice = readFile(gz);
    twice += twice;
    ASSERT_TRUE(writeFile(gz, twice));

    QString plainPath, error;
    SDecompressOptions options;
    // Computed after the file was doubled, since the digest covers the compressed file as it is on
    // disk.
    options.sha256 = fileSha256(gz);
    ASSERT_TRUE(decompressArchive(gz, plainPath, error, options)) << error.toStdString();
    EXPECT_EQ(plainPath, tmp.path() + QStringLiteral("/zn1.za"));

    // The system's gzip serves as the reference, so the test needs it on the path.
    QProcess gzip;
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), gz});
    ASSERT_TRUE(gzip.waitForFinished(30000));
    const QByteArray oracle = gzip.readAllStandardOutput();
    // Both members must be unpacked, hence twice the size. The check also catches a gzip that
    // printed nothing, which would make the comparison below worthless.
    ASSERT_EQ(oracle.size(), 2 * plainArchive(records).size());
    EXPECT_TRUE(readFile(plainPath) == oracle);

    // A damaged stream is a read error.
    QByteArray damaged = readFile(gz);
    // A quarter of the doubled file is the middle of the first member. XOR with a nonzero value is
    // sure to change the byte.
    damaged[damaged.size() / 4] = char(damaged[damaged.size() / 4] ^ 0x55);
    ASSERT_TRUE(writeFile(gz, damaged));
    // The digest is renewed for the damaged file, so the failure comes from unpacking and not from
    // a mismatch.
    options.sha256 = fileSha256(gz);
    EXPECT_FALSE(decompressArchive(gz, plainPath, error, options));
    EXPECT_EQ(error, QStringLiteral("アーカイブの展開中にエラーが発生しました。"));
}

TEST(UpdateArchive, RecordNames)
{
    // clang-format off
    const struct { QByteArray raw; const char *name; } cases[] = {
        {"zuno", "zuno"},
        {"lib\\x.so", "lib/x.so"},
        {"a/b\\c", "a/b/c"},
        {"\x83\x65\x83\x58\x83\x67.txt", "テスト.txt"},  // CP932
        {"..", nullptr}, {".", nullptr}, {"a\\..", nullptr}, {"/x", nullptr}, {"c:\\x", nullptr},
        {"x:", nullptr}, {"a//b", nullptr}, {"", nullptr}, {"..\\..\\etc\\passwd", nullptr},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.raw.toStdString());
        QString name, error;
        // A null name marks a record that must be refused. Accepted names come back with '/' for
        // either separator and decoded from CP932.
        EXPECT_EQ(normalizeRecordName(c.raw, name, error), c.name != nullptr);
        if (c.name) {
            EXPECT_EQ(name, QString::fromUtf8(c.name));
        }
    }
}

TEST(UpdaterArguments, Parse)
{
    SUpdaterArguments a;
    EXPECT_FALSE(parseUpdaterArguments({}, a));
    ASSERT_TRUE(parseUpdaterArguments({"/p/zn1.za.gz", "--sha256", "ab", "--wait-pid", "77", "--max-mib", "2"}, a));
    EXPECT_EQ(a.archivePath, QStringLiteral("/p/zn1.za.gz"));
    EXPECT_EQ(a.sha256, QStringLiteral("ab"));
    EXPECT_EQ(a.waitPid, 77);
    // The option counts MiB: 2 becomes 2097152 bytes.
    EXPECT_EQ(a.maxPlainBytes, 2 * 1024 * 1024);
    EXPECT_FALSE(a.chosenBuild);
    SUpdaterArguments b;
    // Unusable numbers do not fail the parse: a negative pid becomes 0 and an unreadable limit
    // falls back to the default.
    ASSERT_TRUE(parseUpdaterArguments({"x.gz", "--wait-pid", "-3", "--max-mib", "junk"}, b));
    EXPECT_EQ(b.waitPid, 0);
    EXPECT_EQ(b.maxPlainBytes, kDefaultPlainArchiveLimit);
    // The flag takes no value, last or between the others.
    for (const QStringList &args : {QStringList{"x.gz", "--sha256", "ab", "--chosen-build"},
                                    QStringList{"x.gz", "--chosen-build", "--sha256", "ab"}}) {
        SUpdaterArguments c;
        ASSERT_TRUE(parseUpdaterArguments(args, c));
        EXPECT_TRUE(c.chosenBuild);
        // Shows that the flag did not swallow the argument after it.
        EXPECT_EQ(c.sha256, QStringLiteral("ab"));
    }
}

TEST(UpdaterUi, TerminalAnswers)
{
    // The line may still carry its newline, and case does not matter.
    EXPECT_EQ(CTerminalUpdaterUi::parseAnswer(QStringLiteral("y\n")), IUpdaterUi::Yes);
    EXPECT_EQ(CTerminalUpdaterUi::parseAnswer(QStringLiteral("YES")), IUpdaterUi::Yes);
    EXPECT_EQ(CTerminalUpdaterUi::parseAnswer(QStringLiteral("はい")), IUpdaterUi::Yes);
    EXPECT_EQ(CTerminalUpdaterUi::parseAnswer(QStringLiteral("n")), IUpdaterUi::No);
    // Empty or unknown input is Cancel, never taken as a Yes or a No.
    EXPECT_EQ(CTerminalUpdaterUi::parseAnswer(QStringLiteral("")), IUpdaterUi::Cancel);
    EXPECT_EQ(CTerminalUpdaterUi::parseAnswer(QStringLiteral("maybe")), IUpdaterUi::Cancel);
}

}  // namespace
