// The release check and the update download against the fake web host,
// and the hand-over to the real updater program.

#include "online/autoupdate.h"
#include "online/releasecheck.h"
#include "tools/znfakehost/fakewebhost.h"
#include "online/updaterlaunch.h"
#include "online/webexchange.h"
#include "updater/tests/archivetestutil.h"
#include "updater/updatearchive.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace archivetest;

namespace {

// One row follows a build text through the whole chain: its candidate, the value compared, the
// text shown and whether the candidate is accepted. Value and display are checked for rejected
// candidates too, which pins down how those functions treat odd input.
struct SBuildCase {
    const char *buildText;
    const char *candidate;
    int32_t value;
    const char *display;
    bool valid;
};

// In the row with a leading space, the space is at index 0 and cuts nothing, so buildValue() stops
// at once with 0 and the display takes " ", "40", "20" and then "0". In the eleven-digit row the
// leading 123 is shifted out, leaving 0x456789AB, while the display still uses the first six
// characters. A trailing letter, as in 40200a, counts in the value but not in the display.
TEST(ReleaseCheck, CandidatesValuesAndDisplay)
{
    // clang-format off
    const SBuildCase cases[] = {
        {"4.02.003",        "402003",    0x402003, "4.02.003", true},
        {"4.02.010 beta",   "402010",    0x402010, "4.02.010", true},
        {"4.02.00a",        "40200a",    0x40200a, "4.02.00",  true},
        {" 4.02.003",       " 402003",   0,        " .40.200", false},  // a first space does not cut
        {"4.02.003/../x",   "402003//x", 0x402003, "4.02.003", false},
        {"1.23.456789AB",   "123456789AB", int32_t(0x456789AB), "1.23.456", false},  // last eight digits count
        {"F.FF.FFFFF",      "FFFFFFFF",  -1,       "F.FF.FF",  true},   // compared signed
        {"",                "",          0,        "..",       false},
    };
    // clang-format on
    for (const SBuildCase &c : cases) {
        SCOPED_TRACE(c.buildText);
        const QString cand = candidateBuild(QString::fromLatin1(c.buildText));
        EXPECT_EQ(cand, QString::fromLatin1(c.candidate));
        EXPECT_EQ(buildValue(cand), c.value);
        EXPECT_EQ(displayVersion(cand), QString::fromLatin1(c.display));
        EXPECT_EQ(isValidCandidate(cand), c.valid);
    }
    EXPECT_EQ(updateArchiveName(QStringLiteral("402003")), QStringLiteral("zn402003.za.gz"));
    EXPECT_EQ(versionBuildDigits(QStringLiteral("4.02.001 Dev")), QStringLiteral("402001"));
    EXPECT_EQ(buildValue(QStringLiteral("402001")), 0x402001);
    EXPECT_EQ(releaseQueryPath(QStringLiteral("402001"), 3, true),
              QStringLiteral("/zuno/release.txt?build=402001&c=3&a=1"));
}

// The body mixes CRLF and LF endings, an unknown line at each end, trailing blanks, a repeated
// build line and an uppercase digest, so one parse covers each of these rules.
TEST(ReleaseCheck, ReplyParsing)
{
    const QByteArray body = "junk\r\nbuild = 4.02.001\r\ndate = 2026/01/02  \r\nbuild = 4.02.003 \n"
                            "sha256 = "
                            + QByteArray(64, 'A') + "\nother";
    const SReleaseInfo info = parseReleaseReply(replyLines(body));
    EXPECT_EQ(info.build, QStringLiteral("4.02.003"));  // the later line wins
    EXPECT_EQ(info.date, QStringLiteral("2026/01/02"));
    EXPECT_EQ(info.sha256, QString(64, u'a'));
    EXPECT_TRUE(parseReleaseReply(replyLines("sha256 = 12ab\n")).sha256.isEmpty());
    EXPECT_EQ(replyLines("a\r\nb\nc"), (QStringList{"a", "b", "c"}));
    // The second byte of this CP932 character is also the ASCII letter "e". Splitting on bytes
    // before decoding still works, because LF can't be the second byte of a CP932 character.
    EXPECT_EQ(replyLines("\x83\x65\n"), QStringList{QStringLiteral("テ")});
    EXPECT_EQ(parseDigestFile(QByteArray(64, 'b') + "  zn1.za.gz\n"), QString(64, u'b'));
    EXPECT_TRUE(parseDigestFile("<html>").isEmpty());
}

// Being usable as a base and being trusted for downloads are separate answers. Plain http is
// accepted as a base but not trusted, except for the loopback address, which is what lets the fake
// host serve archives in these tests. A lone trailing slash is dropped; credentials, a path, a
// query or a missing scheme reject the text.
TEST(WebExchange, BaseUrls)
{
    // clang-format off
    const struct { const char *text; bool ok; const char *base; bool trusted; } cases[] = {
        {"https://example.org",        true,  "https://example.org",       true},
        {"https://example.org:8443/",  true,  "https://example.org:8443",  true},
        {"http://example.org",         true,  "http://example.org",        false},
        {"http://127.0.0.1:8080",      true,  "http://127.0.0.1:8080",     true},
        {"",                           false, "",                          false},
        {"ftp://example.org",          false, "",                          false},
        {"https://user:pw@example.org", false, "",                         false},
        {"https://example.org/zuno",   false, "",                          false},
        {"https://example.org/?a=1",   false, "",                          false},
        {"example.org",                false, "",                          false},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QUrl base;
        QString error;
        EXPECT_EQ(parseWebServiceBase(QString::fromLatin1(c.text), base, &error), c.ok);
        if (c.ok) {
            EXPECT_EQ(base.toString(), QString::fromLatin1(c.base));
            EXPECT_EQ(isTrustedDownloadBase(base), c.trusted);
        } else {
            EXPECT_FALSE(error.isEmpty());
        }
    }
}

// Stands in for the editor's side of an update: each call is recorded, and the answers come from
// fields a test sets beforehand. Assigning a fresh object resets both the records and the answers,
// which tests with several cases do between them.
class CRecordingHost : public IUpdateHost {
public:
    QStringList messages;
    QStringList offered;
    bool consent = true;
    QString buildAnswer;  // empty: keep the pre-filled text
    QString prefilled;
    bool askedBuild = false;
    QString launchedArchive, launchedDigest;
    bool launchedChosen = false;
    bool launchResult = true;
    // When set, this replaces launchResult, so that a test can start a real process instead of
    // returning a fixed answer.
    std::function<bool(const QString &, const QString &)> launcher;
    int exits = 0;

    void showMessage(const QString &text) override { messages << text; }
    bool askAutoUpdate(const QString &v) override
    {
        offered << v;
        return consent;
    }
    bool askBuild(QString &text) override
    {
        askedBuild = true;
        // The suggestion is saved before buildAnswer may overwrite it, so a test can check both
        // what was offered and what was used.
        prefilled = text;
        if (!buildAnswer.isEmpty())
            text = buildAnswer;
        return true;
    }
    bool launchUpdater(const QString &archive, const QString &digest, bool chosen) override
    {
        launchedArchive = archive;
        launchedDigest = digest;
        launchedChosen = chosen;
        return launcher ? launcher(archive, digest) : launchResult;
    }
    void exitForUpdate() override { ++exits; }
};

// toHex() gives lowercase, the same form the reply and digest parsers produce, so the texts
// compare directly.
QString sha256Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

class AutoUpdateTest : public ::testing::Test {
protected:
    // Only one application object may exist in a process, hence the check. argc and argv are
    // static because QCoreApplication keeps referring to them for as long as it lives.
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char arg0[] = "test_autoupdate";
            static char *argv[] = {arg0, nullptr};
            static QCoreApplication app(argc, argv);
        }
    }
    // The version text and frequency set here determine the request "build=402001&c=1" that
    // release() prepares a route for; changing either one means changing the routes as well. The
    // short timeout keeps the stalled download from holding up the run.
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        env.programDir = m_tmp.path();
        env.versionText = QStringLiteral("4.02.001 Dev");
        env.checkReleaseFreq = 1;
        QUrl base;
        ASSERT_TRUE(parseWebServiceBase(host.base(), base));
        web = std::make_unique<CWebExchange>(base);
        web->timeoutMs = 2000;
        // The bytes begin with the gzip signature but are no valid gzip stream. That is enough
        // where the archive is only downloaded and compared; the end-to-end test replaces it with
        // a real one. The explicit length 2 fixes how many bytes of the literal are taken.
        archive = QByteArray("\x1f\x8b", 2) + QByteArray(5000, 'q');
    }
    // Without a digest the sha256 line is left out altogether, which is how a test gets a reply
    // lacking one. The default path is that of a manual check; an automatic one asks with "&a=1"
    // added and needs its own path.
    void release(const QByteArray &build, const QByteArray &sha = QByteArray(), const char *path = nullptr)
    {
        QByteArray body = "build = " + build + "\r\ndate = 2026/12/01\r\n";
        if (!sha.isEmpty())
            body += "sha256 = " + sha + "\r\n";
        host.routes[QString::fromLatin1(path ? path : "/zuno/release.txt?build=402001&c=1")] = {200, body};
    }
    QString archivePath(const char *name = "zn402003.za.gz") const { return m_tmp.path() + u'/' + QLatin1String(name); }

    QTemporaryDir m_tmp;
    // Declared before web, so the host is destroyed after the exchange that talks to it.
    CFakeWebHost host;
    std::unique_ptr<CWebExchange> web;
    SUpdateEnvironment env;
    CRecordingHost ui;
    QByteArray archive;
};

TEST_F(AutoUpdateTest, ConsentDownloadsVerifiesAndHandsOver)
{
    release("4.02.003", sha256Of(archive).toLatin1());
    host.routes[QStringLiteral("/dist4/zn402003.za.gz")] = {200, archive};
    checkForNewBuild(*web, ui, env, false);
    EXPECT_EQ(ui.offered, QStringList{QStringLiteral("4.02.003")});
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(u'|').toStdString();
    EXPECT_EQ(ui.launchedArchive, archivePath());
    EXPECT_EQ(ui.launchedDigest, sha256Of(archive));
    EXPECT_FALSE(ui.launchedChosen);  // the release check's build: the latest
    EXPECT_EQ(ui.exits, 1);
    EXPECT_EQ(readFile(archivePath()), archive);
    // The exact list fixes the order: the reachability test, the release reply, then the archive.
    // It also shows that no .sha256 file is fetched when the reply already carries the digest.
    EXPECT_EQ(host.requestLines,
              (QStringList{"GET / HTTP/1.1",
                           "GET /zuno/release.txt?build=402001&c=1 HTTP/1.1",
                           "GET /dist4/zn402003.za.gz HTTP/1.1"}));
}

// Runs the check up to the offer. Builds compare as hexadecimal numbers: 0x401999 is below the
// running 0x402001 and only earns the message, while 0x40200a is above it and is offered. A reply
// without its date line, or no reply at all, leads to neither an offer nor a message, even in a
// manual check.
TEST_F(AutoUpdateTest, CheckOutcomes)
{
    struct SCase {
        const char *what;
        QByteArray replyBuild;  // empty: no reply route
        bool automatic;
        bool dateLine;
        int offered;
        const char *message;  // nullptr: none
    };
    // clang-format off
    const SCase cases[] = {
        {"same build, manual", "4.02.001", false, true, 0,
         "ご使用のものより新しいビルドはリリースされていませんでした。\r\n\r\n最新ビルド：4.02.001 (402001) 2026/12/01"},
        {"same build, automatic", "4.02.001", true, true, 0, nullptr},
        {"older build", "4.01.999", false, true, 0, "最新ビルド：4.01.999 (401999) 2026/12/01"},
        {"build line only", "4.02.003", false, false, 0, nullptr},
        {"no reply (404)", "", false, true, 0, nullptr},
        {"newer, refused", "4.02.003", false, true, 1, nullptr},
        {"letter build", "4.02.00a", true, true, 1, nullptr},
    };
    // clang-format on
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.what);
        host.routes.clear();
        // Clearing the routes also removed the root page, and the check asks for that first;
        // without it no row would get as far as the release reply.
        host.routes[QStringLiteral("/")] = {200, "<!doctype html>\n"};
        const char *path =
            c.automatic ? "/zuno/release.txt?build=402001&c=1&a=1" : "/zuno/release.txt?build=402001&c=1";
        if (!c.replyBuild.isEmpty()) {
            QByteArray body = "build = " + c.replyBuild + "\n";
            if (c.dateLine)
                body += "date = 2026/12/01\n";
            host.routes[QString::fromLatin1(path)] = {200, body};
        }
        ui = CRecordingHost();
        // Refusing the offer ends each row before any download, so the archive needs no route and
        // nothing may be launched.
        ui.consent = false;
        checkForNewBuild(*web, ui, env, c.automatic);
        EXPECT_EQ(ui.offered.size(), c.offered);
        if (c.message) {
            // A fatal assertion, because the next line indexes the list and must not run when it
            // is empty.
            ASSERT_EQ(ui.messages.size(), 1);
            // A substring test, since the row for the older build gives only the tail of the
            // message.
            EXPECT_TRUE(ui.messages[0].contains(QString::fromUtf8(c.message))) << ui.messages[0].toStdString();
        } else {
            EXPECT_TRUE(ui.messages.isEmpty());
        }
        EXPECT_TRUE(ui.launchedArchive.isEmpty());
    }
}

TEST_F(AutoUpdateTest, UnreachableHost)
{
    // The host answers with status 200, but its page lacks the doctype, and that alone has to make
    // it count as unreachable. The same failure stays silent in an automatic check and gives a
    // message in a manual one.
    host.routes[QStringLiteral("/")] = {200, "<html>no doctype</html>"};
    checkForNewBuild(*web, ui, env, true);
    EXPECT_TRUE(ui.messages.isEmpty());
    checkForNewBuild(*web, ui, env, false);
    EXPECT_EQ(ui.messages, QStringList{QString::fromUtf16(kMsgServerUnreachable)});
    // One request for each of the two checks, so neither went on to ask for the release reply.
    EXPECT_EQ(host.requestLines.size(), 2);  // the reachability tests only

    // No base set at all.
    CWebExchange none{QUrl()};
    ui.messages.clear();
    checkForNewBuild(none, ui, env, false);
    EXPECT_EQ(ui.messages, QStringList{QString::fromUtf16(kMsgServerUnreachable)});
}

// Each row spoils one thing about the download while the build name and base stay valid. Whatever
// the cause, there must be one message, no archive left in the program folder, no launch and no
// exit.
TEST_F(AutoUpdateTest, RefusedDownloadsLeaveNothing)
{
    struct SCase {
        const char *what;
        SFakeRoute route;
        QString digest;
        const char16_t *message;
    };
    const QString good = sha256Of(archive);
    const std::vector<SCase> cases = {
        {"wrong digest", {200, archive}, QString(64, u'0'), kMsgDigestMismatch},
        {"error page", {200, "<br />\n<b>Fatal error</b>"}, good, kMsgDownloadFailed},
        {"status 404", {404, archive}, good, kMsgDownloadFailed},
        {"short body", {200, archive, false, archive.size() + 100}, good, kMsgDownloadFailed},
        {"empty body", {200, ""}, good, kMsgDownloadFailed},
        {"stalled", {200, "", true}, good, kMsgDownloadFailed},
        {"too large", {200, archive + archive}, good, kMsgDownloadFailed},
    };
    // The limit lies between the good archive and the doubled one: 5002 bytes fit into 5012, 10004
    // don't. Only the last row can therefore fail on size.
    env.maxArchiveBytes = archive.size() + 10;
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Assigning to the same key replaces the previous row's route, so no row sees an earlier
        // answer.
        host.routes[QStringLiteral("/dist4/zn402003.za.gz")] = c.route;
        ui = CRecordingHost();
        autoUpdate(*web, ui, env, QStringLiteral("402003"), c.digest);
        EXPECT_EQ(ui.messages, QStringList{QString::fromUtf16(c.message)});
        EXPECT_FALSE(QFile::exists(archivePath()));
        EXPECT_TRUE(ui.launchedArchive.isEmpty());
        EXPECT_EQ(ui.exits, 0);
    }
}

// Covers the refusals that need no archive request: a missing digest, an unusable build name, an
// untrusted base and a folder that can't take the file.
TEST_F(AutoUpdateTest, RefusedBeforeDownloading)
{
    // No digest in the release reply.
    release("4.02.003");
    checkForNewBuild(*web, ui, env, false);
    EXPECT_EQ(ui.messages, QStringList{QString::fromUtf16(kMsgNoDigest)});
    // A build that is not hexadecimal digits, and a base without TLS.
    ui = CRecordingHost();
    // The digest is empty here as well, yet the expected message is about the build, so the name
    // has to be checked before the digest.
    autoUpdate(*web, ui, env, QStringLiteral("402001 Dev"), QString());
    autoUpdate(*web, ui, env, QStringLiteral("../../x"), QString());
    CWebExchange plain(QUrl(QStringLiteral("http://example.invalid")));
    // Build and digest are both good, which leaves the http base as the only reason to refuse.
    autoUpdate(plain, ui, env, QStringLiteral("402003"), sha256Of(archive));
    // The recorder is not reset between the three calls, so their messages gather in call order.
    EXPECT_EQ(ui.messages,
              (QStringList{QString::fromUtf16(kMsgBadBuild).arg(QStringLiteral("402001 Dev")),
                           QString::fromUtf16(kMsgBadBuild).arg(QStringLiteral("../../x")),
                           QString::fromUtf16(kMsgUntrustedBase)}));
    for (const QString &line : std::as_const(host.requestLines))
        EXPECT_FALSE(line.contains(QStringLiteral("/dist4/"))) << line.toStdString();
    // A program folder that cannot be written.
    ui = CRecordingHost();
    // A missing folder fails for every user; one with its write permission removed would still
    // accept files from root.
    env.programDir = m_tmp.path() + QStringLiteral("/missing");
    host.routes[QStringLiteral("/dist4/zn402003.za.gz")] = {200, archive};
    autoUpdate(*web, ui, env, QStringLiteral("402003"), sha256Of(archive));
    EXPECT_EQ(ui.messages, QStringList{QString::fromUtf16(kMsgFolderNotWritable).arg(env.programDir)});
}

TEST_F(AutoUpdateTest, UpgradeToNamedBuildTakesItsDigestFile)
{
    host.routes[QStringLiteral("/dist4/zn402001.za.gz")] = {200, archive};
    host.routes[QStringLiteral("/dist4/zn402001.za.gz.sha256")] = {200,
                                                                   sha256Of(archive).toLatin1() + "  zn402001.za.gz\n"};
    upgradeToBuild(*web, ui, env);
    // The suggested text is the running version's first word. Accepting it unchanged asks for the
    // build already in use, and that is allowed: unlike the release check, this route doesn't
    // require a newer one.
    EXPECT_EQ(ui.prefilled, QStringLiteral("4.02.001"));
    EXPECT_EQ(ui.launchedArchive, archivePath("zn402001.za.gz"));
    // This flag separates a build the user named from the latest one found by the release check,
    // where the first test expects false.
    EXPECT_TRUE(ui.launchedChosen);
    EXPECT_EQ(ui.exits, 1);

    // Without a digest file nothing is downloaded.
    ui = CRecordingHost();
    ui.buildAnswer = QStringLiteral("4.02.005");
    // Cleared so that the list below holds only the second attempt. Its single entry shows that
    // the digest file is asked for before the archive, and that the archive isn't requested
    // without it.
    host.requestLines.clear();
    upgradeToBuild(*web, ui, env);
    EXPECT_EQ(ui.messages, QStringList{QString::fromUtf16(kMsgNoDigest)});
    EXPECT_EQ(host.requestLines, QStringList{QStringLiteral("GET /dist4/zn402005.za.gz.sha256 HTTP/1.1")});
}

// Download and verification succeed and only the start fails. The editor must then keep running,
// because exiting is right only once an updater has taken over, and the verified archive stays on
// disk.
TEST_F(AutoUpdateTest, UpdaterNotStartedKeepsTheArchive)
{
    release("4.02.003", sha256Of(archive).toLatin1());
    host.routes[QStringLiteral("/dist4/zn402003.za.gz")] = {200, archive};
    ui.launchResult = false;
    checkForNewBuild(*web, ui, env, false);
    EXPECT_EQ(ui.messages, QStringList{QString::fromUtf16(kMsgUpdaterNotStarted)});
    EXPECT_EQ(ui.exits, 0);
    EXPECT_TRUE(QFile::exists(archivePath()));
}

// The whole path: the check offers the build, the download is verified, the
// updater is started beside the editor by its absolute path with its
// arguments, and the real updater (answering on standard input) installs
// the archive and starts the new editor.
TEST_F(AutoUpdateTest, EndToEndWithTheUpdater)
{
    // The temporary folder plays the program folder and holds both the old editor and the script
    // posing as the updater. The test has two halves: the first records how the editor starts the
    // updater, the second gives those recorded arguments to the real one.
    const QString prog = m_tmp.path();
    ASSERT_TRUE(writeFile(prog + QStringLiteral("/zuno"), "old editor", 0755));
    // A stand-in updater that records how it was started.
    ASSERT_TRUE(
        writeFile(prog + QStringLiteral("/znupdate"),
                  "#!/bin/sh\npwd > \"$(dirname \"$0\")/args.txt\"\necho \"$0\" >> \"$(dirname \"$0\")/args.txt\"\n"
                  "for a in \"$@\"; do echo \"$a\" >> \"$(dirname \"$0\")/args.txt\"; done\n",
                  0755));
    // The new editor is a script that leaves a file beside itself, which proves both that it was
    // installed and that it was started.
    const QByteArray stub = "#!/bin/sh\necho started > \"$(dirname \"$0\")/started.txt\"\n";
    QTemporaryDir work;
    ASSERT_TRUE(
        writeGzip(work.path() + QStringLiteral("/a.gz"), plainArchive({{"zuno", stub}, {"doc\\readme.txt", "new"}})));
    // Replaces the fixture's dummy bytes before the digest is taken, since the real updater has to
    // unpack this one.
    archive = readFile(work.path() + QStringLiteral("/a.gz"));
    const QString digest = sha256Of(archive);
    release("4.02.003", digest.toLatin1());
    host.routes[QStringLiteral("/dist4/zn402003.za.gz")] = {200, archive};

    // The real launch function runs in place of the recorder's fixed answer; 16 is the size limit
    // expected again after "--max-mib".
    ui.launcher = [&](const QString &path, const QString &sha) { return launchUpdater(prog, path, sha, 16); };
    checkForNewBuild(*web, ui, env, false);
    ASSERT_EQ(ui.offered, QStringList{QStringLiteral("4.02.003")});
    EXPECT_EQ(ui.exits, 1);
    const QString argsFile = prog + QStringLiteral("/args.txt");
    // The script runs on its own, so the test polls for up to five seconds. Nine lines are due:
    // the working directory, the script's own path and seven arguments.
    for (int i = 0; i < 100 && readFile(argsFile).count('\n') < 9; ++i)
        QThread::msleep(50);
    const QStringList recorded = QString::fromUtf8(readFile(argsFile)).split(u'\n', Qt::SkipEmptyParts);
    // The first entry comes from pwd, so the updater must be started with the program folder as
    // its working directory; the second shows that it was called by its absolute path.
    const QStringList expected{prog,
                               prog + QStringLiteral("/znupdate"),
                               archivePath(),
                               QStringLiteral("--sha256"),
                               digest,
                               QStringLiteral("--wait-pid"),
                               QString::number(QCoreApplication::applicationPid()),
                               QStringLiteral("--max-mib"),
                               QStringLiteral("16")};
    ASSERT_EQ(recorded, expected);

    // The real updater, as started, with "y" to the restart question.
    QProcess updater;
    // Both display variables are removed so that the updater can't open a window and the question
    // is answered through standard input.
    QProcessEnvironment penv = QProcessEnvironment::systemEnvironment();
    penv.remove(QStringLiteral("DISPLAY"));
    penv.remove(QStringLiteral("WAYLAND_DISPLAY"));
    updater.setProcessEnvironment(penv);
    // Skipping two entries drops the working directory and the script path. What remains is the
    // archive, "--sha256", the digest, "--wait-pid" and the process id, so index 4 is the id to
    // replace.
    QStringList args = recorded.mid(2);
    args[4] = QStringLiteral("999999999");  // this test process does not exit
    // This runs the program named by the build's ZNUPDATE_EXE, not the recording script in the
    // program folder.
    updater.start(QStringLiteral(ZNUPDATE_EXE), args);
    ASSERT_TRUE(updater.waitForStarted(10000));
    updater.write("y\n");
    // Closing the channel makes any further read see the end of input instead of waiting.
    updater.closeWriteChannel();
    ASSERT_TRUE(updater.waitForFinished(30000));
    EXPECT_EQ(updater.exitCode(), 0) << updater.readAllStandardOutput().toStdString();
    EXPECT_EQ(readFile(prog + QStringLiteral("/zuno")), stub);
    // The archive names this entry with a backslash; it has to arrive as a file in a doc
    // subfolder.
    EXPECT_EQ(readFile(prog + QStringLiteral("/doc/readme.txt")), "new");
    // After a successful installation the updater removes the archive, in contrast to a failed
    // start, which leaves it in place.
    EXPECT_FALSE(QFile::exists(archivePath()));
    // The stub's shell makes the file before it writes the line: wait for the line.
    for (int i = 0; i < 100 && readFile(prog + QStringLiteral("/started.txt")) != "started\n"; ++i)
        QThread::msleep(50);
    EXPECT_EQ(readFile(prog + QStringLiteral("/started.txt")), "started\n");
}

// The first call fails on its relative program folder. The second passes an absolute folder that
// exists, so what is missing there is the updater itself.
TEST(UpdaterLaunch, RefusesWhatIsNotBesideTheEditor)
{
    QTemporaryDir tmp;
    EXPECT_FALSE(launchUpdater(QStringLiteral("relative/dir"), QStringLiteral("/x.gz"), QString(64, u'a'), 1));
    EXPECT_FALSE(launchUpdater(tmp.path(), tmp.path() + QStringLiteral("/x.gz"), QString(64, u'a'), 1));  // no znupdate
}

}  // namespace
