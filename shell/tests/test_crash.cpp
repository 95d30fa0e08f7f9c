// Crash capture: the crash files, the report form, the fatal-signal record,
// and the running editor's event guard with its dialog and report.
#include "shell/applayers.h"
#include "edit/cmdhistory.h"
#include "engine/editengine.h"
#include "engine/profile.h"
#include "tools/znfakehost/fakewebhost.h"
#include "settings/globalsettings.h"
#include "online/crashreport.h"
#include "online/ui/crashcapture.h"
#include "online/ui/crashdlg.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/znapp.h"
#include "document/zndoc.h"

#include "apptestutil.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <csignal>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A file that cannot be opened yields the text "<missing>", so a comparison fails with a readable
// value and a missing file is never mistaken for an empty one.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Low byte first, no byte order mark: β (U+03B2) becomes b2 03. It works on code units, so a
// surrogate pair goes out as two units in order.
QByteArray utf16le(const QString &s)
{
    QByteArray out;
    for (const QChar c : s) {
        out += char(c.unicode() & 0xff);
        out += char(c.unicode() >> 8);
    }
    return out;
}

QString fromUtf16le(const QByteArray &b)
{
    QString s;
    // The uchar casts matter where char is signed: b2 would otherwise widen to a negative number
    // and set the bits of the high byte as well. The bound i + 1 drops an odd last byte instead of
    // reading past the end.
    for (qsizetype i = 0; i + 1 < b.size(); i += 2)
        s += QChar(char16_t(uchar(b[i]) | (uchar(b[i + 1]) << 8)));
    return s;
}

mode_t modeOf(const QString &path)
{
    // Zeroed first, so that a path stat cannot read gives mode 0, which matches none of the
    // expected 0600 values.
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

// The form's fields in order as (name, decoded value).
QList<QPair<QString, QString>> fields(const QByteArray &form)
{
    QList<QPair<QString, QString>> out;
    // The split comes before the decoding, so an escaped %26 or %3D inside a value cannot be taken
    // for a separator. fromPercentEncoding leaves '+' as it is, so a form that wrote spaces as '+'
    // would not compare equal.
    for (const QByteArray &part : form.split('&')) {
        const qsizetype eq = part.indexOf('=');
        out.append(
            {QString::fromLatin1(part.left(eq)), QString::fromUtf8(QByteArray::fromPercentEncoding(part.mid(eq + 1)))});
    }
    return out;
}

TEST(CrashFiles, FolderChoice)
{
    QTemporaryDir home, data;
    // A home folder that exists wins over the data folder, and the trailing slash is taken off the
    // result. The next check expects the same trimming for the data folder.
    EXPECT_EQ(crashFolder(home.path() + QStringLiteral("/"), data.path()), home.path());
    EXPECT_EQ(crashFolder(QString(), data.path() + QStringLiteral("/")), data.path());
    // Without a home folder: the user's data folder, made when missing (the
    // fatal-signal handler cannot make it).
    const QString fresh = data.filePath(QStringLiteral("share/Kelto/zuno4"));
    // A home path that is set but does not exist counts as no home. Both missing levels of the
    // data path, share/Kelto and zuno4, have to be created.
    EXPECT_EQ(crashFolder(home.filePath(QStringLiteral("missing")), fresh), fresh);
    EXPECT_TRUE(QFileInfo(fresh).isDir());
    // One that cannot be made (its parent is a file, for root too): home.
    QFile plain(data.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_EQ(crashFolder(QString(), data.filePath(QStringLiteral("plain/zuno4"))), QDir::homePath());
}

TEST(CrashFiles, DocumentsWithTheirLineEndsAndTheLog)
{
    QTemporaryDir dir;
    CEditEngine named, untitled;
    STextPos at(1, 0);
    ASSERT_TRUE(named.insertText(at, QStringLiteral("alpha\r\nβeta\n")));
    // Set again so that the second text does not depend on what the first insert left in the
    // variable.
    at = STextPos(1, 0);
    ASSERT_TRUE(untitled.insertText(at, QStringLiteral("one\rtwo")));
    std::vector<SCrashDocument> docs(2);
    docs[0].name = QStringLiteral("/tmp/a.txt");
    docs[0].text = &named;
    docs[1].name = QStringLiteral("無題1");
    docs[1].text = &untitled;
    SCrashDocument project;
    project.name = QStringLiteral("/p/x.zpj");
    project.project = true;
    project.projectLines = {QStringLiteral("[files]"), QStringLiteral("a.cpp")};
    docs.push_back(project);
    docs.push_back(SCrashDocument{QStringLiteral("binary"), nullptr, {}, false});  // writes nothing
    const QString out = dir.filePath(crashFileName());
    ASSERT_TRUE(writeCrashFile(out, docs));
    // Each document is a "■ name" line ended by CRLF, then its lines with one space in front and
    // their own line ends. "two" has no line end and none is added, so the next ■ follows it
    // directly. Project lines get CRLF. The entry with neither text nor project leaves not even
    // its name.
    EXPECT_EQ(readAll(out),
              utf16le(QStringLiteral("■ /tmp/a.txt\r\n alpha\r\n βeta\n■ 無題1\r\n one\r two■ /p/x.zpj\r\n [files]\r\n"
                                     " a.cpp\r\n")));
    // The file holds the user's unsaved text, so no other user may read it.
    EXPECT_EQ(modeOf(out), 0600u);

    const QString log = dir.filePath(crashLogName());
    const QDateTime t(QDate(2026, 3, 4), QTime(5, 6, 7));
    ASSERT_TRUE(appendCrashLogLine(log, t));
    // The second call has to add to the file, not replace it; the expected text below holds both
    // lines, one second apart.
    ASSERT_TRUE(appendCrashLogLine(log, t.addSecs(1)));
    EXPECT_EQ(fromUtf16le(readAll(log)),
              QStringLiteral("2026/03/04 05:06:07 4.02.001 Dev\r\n2026/03/04 05:06:08 4.02.001 Dev\r\n"));
    EXPECT_EQ(modeOf(log), 0600u);
    // The writer does not make folders: a missing one is reported as false. That is why the folder
    // choice has to make its folder beforehand.
    EXPECT_FALSE(writeCrashFile(dir.filePath(QStringLiteral("no/such/folder/x")), docs));
}

TEST(CrashFiles, ReportFormOrderAndEncoding)
{
    SCrashReportForm f;
    f.userName = QStringLiteral("山田 太郎");
    f.userMail = QStringLiteral("a+b@example.org");
    f.osVersion = QStringLiteral("6.1.0 Debian GNU/Linux 12 (bookworm)");
    f.executedCommands = 42;
    f.exceptionCode = QStringLiteral("std::runtime_error");
    // Holds the characters that would break a form if left bare: '%', '&', '=' and spaces. It has
    // to come back as a single value.
    f.address = QStringLiteral("100% & a=b");
    f.commandHistory = QStringLiteral("0061 2000803e ");
    f.description = QStringLiteral("保存したら落ちた&");
    f.callHistory = QStringLiteral("/4011a0/4012b0");
    const QByteArray body = buildCrashReportForm(f);
    // Nothing but unreserved characters and escapes between the separators.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^([A-Za-z]+=[A-Za-z0-9%._~-]*)(&[A-Za-z]+=[A-Za-z0-9%._~-]*)*$"))
                    .match(QString::fromLatin1(body))
                    .hasMatch())
        << body.constData();
    // A list, not a map, so the comparison checks the order of the fields too. "act" and "build"
    // are filled in by the form builder; the struct has been given no value for them here.
    const QList<QPair<QString, QString>> expected = {
        {"act", "post"},
        {"build", "4.02.001 Dev"},
        {"userName", f.userName},
        {"userMail", f.userMail},
        {"os", f.osVersion},
        {"nc", "42"},
        {"ecode", f.exceptionCode},
        {"adr", f.address},
        {"command", f.commandHistory},
        {"detail", f.description},
        {"funcCallHist", f.callHistory},
    };
    EXPECT_EQ(fields(body), expected);

    // Without name and mail, and without a description, those fields go.
    f.sendNameMail = false;
    f.description.clear();
    QStringList names;
    for (const auto &p : fields(buildCrashReportForm(f)))
        names << p.first;
    // Three of the eleven fields are gone: userName, userMail and detail. They are left out
    // altogether, not sent empty, and the rest keep their order.
    EXPECT_EQ(names, QStringList({"act", "build", "os", "nc", "ecode", "adr", "command", "funcCallHist"}));
}

TEST(CrashFiles, CommandHistoryAndAddressFormats)
{
    // Lower-case hex padded to at least four digits, with a space after each code, the last one
    // included: 0x3 gives "0003 ", while 0x2000803e keeps its eight digits.
    EXPECT_EQ(formatCommandHistory({0x61, 0x2000803e, 0x3}), QStringLiteral("0061 2000803e 0003 "));
    SCrashRegisters r;
    r.address = 0x401000;
    r.a = 1;
    r.sp = 0x7ffc0000;
    // The address comes first, then the registers in a fixed order, each as 16 hex digits.
    // Registers that were not set print as zeros.
    EXPECT_EQ(formatCrashAddress(r),
              QStringLiteral("0000000000401000(a:0000000000000001/b:0000000000000000/c:0000000000000000/"
                             "d:0000000000000000/si:0000000000000000/di:0000000000000000/bp:0000000000000000/"
                             "sp:000000007ffc0000)"));
    // Only the start is fixed, three dotted numbers and a space, since the rest depends on the
    // machine.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+ ")).match(osVersionText()).hasMatch());
}

// A child process takes SIGSEGV: it dies of it, leaving the record and the
// log line behind; the record reads back.
TEST(CrashSignal, RecordAndLogLineSurviveTheSignal)
{
    QTemporaryDir dir;
    // The signal has to kill a process, so a child takes it and the parent examines what is left
    // in the shared folder.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must not run on into the test runner. It dies of the signal or leaves by _exit,
    // and neither runs destructors, so its copy of dir does not delete the folder the parent still
    // needs.
    if (child == 0) {
        static CCmdHistory history;
        // More codes than the record keeps: of 1 to 25 the last twenty are expected below, 6 to
        // 25, written 0006 to 0019 in hex.
        for (uint32_t code = 1; code <= 25; ++code)
            history.record(code);
        installFatalSignalHandlers(dir.path());
        setCrashCommandHistory(&history);
        // Raised rather than caused: the sanitizer build halts on a null
        // write before the signal comes.
        ::raise(SIGSEGV);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A normal exit fails here. The handler may write its files, but the process must still end by
    // the signal itself, so that its parent sees the true cause.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);

    const QString recordPath = dir.filePath(crashRecordName());
    EXPECT_EQ(modeOf(recordPath), 0600u);
    SCrashRecord record;
    ASSERT_TRUE(readCrashRecord(recordPath, record));
    EXPECT_EQ(record.signal, SIGSEGV);
    // The register values differ from run to run, so the test asks only that they were captured.
    EXPECT_NE(record.registers.address, 0u);
    EXPECT_NE(record.registers.sp, 0u);
    EXPECT_FALSE(record.returnAddresses.empty());
    const SCrashDetails d = crashDetailsFromRecord(record);
    // SIGSEGV is 11 on Linux, written as eight hex digits: 0000000b.
    EXPECT_EQ(d.exceptionCode, QStringLiteral("0000000b"));
    EXPECT_TRUE(d.callHistory.startsWith(u'/'));
    EXPECT_EQ(d.commandHistory,
              QStringLiteral("0006 0007 0008 0009 000a 000b 000c 000d 000e 000f 0010 0011 0012 0013 "
                             "0014 0015 0016 0017 0018 0019 "));

    const QString log = fromUtf16le(readAll(dir.filePath(crashLogName())));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d 4\\.02\\.001 Dev\\r\\n$"))
                    .match(log)
                    .hasMatch())
        << log.toStdString();
    // The local date of the line is today's (or yesterday's just past midnight).
    const QDate logged = QDate::fromString(log.left(10), QStringLiteral("yyyy/MM/dd"));
    EXPECT_LE(std::abs(logged.daysTo(QDate::currentDate())), 1);

    SCrashRecord none;
    // A missing file and one without record lines both give false, so the caller can tell "no
    // crash" from a record.
    EXPECT_FALSE(readCrashRecord(dir.filePath(QStringLiteral("missing")), none));
    const QString junk = dir.filePath(QStringLiteral("junk"));
    QFile j(junk);
    ASSERT_TRUE(j.open(QIODevice::WriteOnly));
    j.write("not a record\n");
    j.close();
    EXPECT_FALSE(readCrashRecord(junk, none));
}

// ---- the running editor ----

class CThrower : public QObject {
public:
    bool event(QEvent *e) override
    {
        // The exception leaves through Qt's event delivery, the path a failing command handler
        // would take. Other event types go to QObject, so the object behaves normally otherwise.
        if (e->type() == QEvent::User)
            throw std::runtime_error("test command failed");
        return QObject::event(e);
    }
};

// Runs each test on the application object with its crash files in a temporary home folder and its
// dialogs answered by the test. SetUp puts the crash state back to "nothing has failed yet", and
// TearDown detaches what belongs to the fixture, so one test's failure does not carry over into
// the next.
class CrashApp : public ::testing::Test {
protected:
    // The crash dialog as the test answers it (unset: the real one), and its
    // messages kept.
    struct SDialogs final : IAppDialogs {
        CrashApp &t;
        explicit SDialogs(CrashApp &test) : t(test) {}
        std::function<bool(SCrashDialogValues &)> onCrashDialog;
        // A test that expects no dialog should still set a counting answer; left unset, the call
        // goes to the real dialog.
        bool crashDialog(SCrashDialogValues &values, QWidget *parent) override
        {
            return onCrashDialog ? onCrashDialog(values) : IAppDialogs::crashDialog(values, parent);
        }
        void crashMessage(const QString &text) override { t.messages << text; }
    };
    SDialogs dialogBoxes{*this};
    void SetUp() override
    {
        a = testApp("shell_test_crash", 800, 600);
        home = std::make_unique<QTemporaryDir>();
        // Sends the crash files to the temporary folder instead of a real home folder.
        a->getGlobalSettings()->strings[GS::homeDir] = home->path();
        // While this flag is set the guard ignores further failures, so a value left over from an
        // earlier test would keep the dialog from appearing.
        a->crash().crashHandled = false;
        a->crash().crashEndsEventLoop = false;
        a->exceptionGuard = true;
        a->setDialogs(&dialogBoxes);
        // The count is kept in the profile and in the application. A handled crash sends it as
        // "nc" and sets both to 0, so both start from the same non-zero number.
        writeProfileInt(QStringLiteral("Settings"), QStringLiteral("nExecCmd"), 9);
        a->executedCommands = 9;
    }
    void TearDown() override
    {
        // The dialogs object is a member of the fixture and dies with it, so the application must
        // let go of the pointer first.
        a->setDialogs(nullptr);
        dialogBoxes.onCrashDialog = nullptr;
        a->crash().crashHandled = false;
        // The temporary folder is deleted with the fixture, so the setting must not go on naming
        // it.
        a->getGlobalSettings()->strings[GS::homeDir].clear();
        writeProfileString(QStringLiteral("Settings"), QStringLiteral("webServiceHost"), QString());
    }
    // Posts the event and delivers it at once, for this receiver alone, because the receiver lives
    // on the stack. With the guard on, the exception is caught inside the delivery and this method
    // returns normally, so the caller can look at the results.
    void throwFromAnEventHandler()
    {
        CThrower t;
        QCoreApplication::postEvent(&t, new QEvent(QEvent::User));
        QCoreApplication::sendPostedEvents(&t, QEvent::User);
    }
    CZnApp *a = nullptr;
    std::unique_ptr<QTemporaryDir> home;
    QStringList messages;
};

TEST_F(CrashApp, ExceptionWritesDocumentsAndCancelSendsNothing)
{
    CFakeWebHost host;
    // The host is set up although nothing should be sent: an unwanted report would arrive here and
    // show in requestLines.
    writeProfileString(QStringLiteral("Settings"), QStringLiteral("webServiceHost"), host.base());
    const QString path = writeTestAppFile(QStringLiteral("crash.txt"), "first\r\nsecond\r\n");
    CZnDoc *doc = CDocManager::instance()->openPath(path);
    ASSERT_TRUE(doc);
    // These two codes must end the reported history. Codes recorded earlier may stand before them,
    // hence the endsWith below.
    a->cmdHistory.record(0x61);
    a->cmdHistory.record(0x62);

    SCrashDialogValues seen;
    int dialogs = 0;
    dialogBoxes.onCrashDialog = [&](SCrashDialogValues &v) {
        ++dialogs;
        seen = v;
        return false;  // ｷｬﾝｾﾙ
    };
    throwFromAnEventHandler();
    ASSERT_EQ(dialogs, 1);
    EXPECT_TRUE(a->crash().crashHandled);
    EXPECT_TRUE(seen.details.exceptionCode.contains(QStringLiteral("runtime_error")));
    // For a caught exception the address field carries the what() text; after a fatal signal it
    // carries the address and registers.
    EXPECT_EQ(seen.details.address, QStringLiteral("test command failed"));
    EXPECT_TRUE(seen.details.commandHistory.endsWith(QStringLiteral("0061 0062 ")));
    EXPECT_EQ(seen.details.crashFile, QDir(home->path()).filePath(crashFileName()));
    const QString written = fromUtf16le(readAll(seen.details.crashFile));
    // Looks for this document's part instead of comparing the whole file, since other open
    // documents would be written too.
    EXPECT_TRUE(written.contains(QStringLiteral("■ ") + path + QStringLiteral("\r\n first\r\n second\r\n")))
        << written.toStdString();
    EXPECT_TRUE(fromUtf16le(readAll(seen.details.logFile)).endsWith(QStringLiteral(" 4.02.001 Dev\r\n")));
    EXPECT_TRUE(host.requestLines.isEmpty());
    EXPECT_TRUE(messages.isEmpty());
    // The default of -1 tells a stored 0 from a key that is not there.
    EXPECT_EQ(getProfileInt(QStringLiteral("Settings"), QStringLiteral("nExecCmd"), -1), 0);
    EXPECT_EQ(a->executedCommands, 0);

    // A second failure while the first ended the loop changes nothing.
    dialogBoxes.onCrashDialog = [&](SCrashDialogValues &) { return ++dialogs > 0; };
    // crashHandled is still set, so the guard neither asks nor reports again. The new answer would
    // have raised the count to 2.
    throwFromAnEventHandler();
    EXPECT_EQ(dialogs, 1);
    a->crash().crashHandled = false;
    // Closed so that its text does not turn up in the crash files of later tests.
    CDocManager::instance()->closeDocument(doc, false);
}

TEST_F(CrashApp, SendPostsTheFormInOrder)
{
    CFakeWebHost host;
    // Without this route the fake host answers 404, which the failed-report test relies on.
    host.routes[crashReportPath()] = {200, "ok"};
    writeProfileString(QStringLiteral("Settings"), QStringLiteral("webServiceHost"), host.base());
    // The name and mail in the report come from the profile; the dialog answer below changes the
    // description and nothing else.
    writeProfileString(QStringLiteral("Settings"), QStringLiteral("userName"), QStringLiteral("山田"));
    writeProfileString(QStringLiteral("Settings"), QStringLiteral("userMail"), QStringLiteral("y@example.org"));
    dialogBoxes.onCrashDialog = [&](SCrashDialogValues &v) {
        v.description = QStringLiteral("開いて & 保存");
        return true;  // 送信
    };
    throwFromAnEventHandler();
    ASSERT_EQ(host.requestLines.size(), 1);
    EXPECT_EQ(host.requestLines[0], QStringLiteral("POST /zuno/zunoCrash.php HTTP/1.1"));
    EXPECT_TRUE(host.requestHeaders[0].toLower().contains("content-type: application/x-www-form-urlencoded"));
    EXPECT_TRUE(host.requestHeaders[0].contains("User-Agent: zuno"));
    const auto f = fields(host.requestBodies[0]);
    QStringList names;
    for (const auto &p : f)
        names << p.first;
    EXPECT_EQ(
        names,
        QStringList(
            {"act", "build", "userName", "userMail", "os", "nc", "ecode", "adr", "command", "detail", "funcCallHist"}));
    // The indexes follow the name list just checked: 2 is userName, 5 nc, 7 adr and 9 detail.
    EXPECT_EQ(f[2].second, QStringLiteral("山田"));
    // The count from SetUp is sent as it was at the crash, before it is set to 0.
    EXPECT_EQ(f[5].second, QStringLiteral("9"));
    EXPECT_EQ(f[7].second, QStringLiteral("test command failed"));
    EXPECT_EQ(f[9].second, QStringLiteral("開いて & 保存"));
    EXPECT_EQ(messages, QStringList({QStringLiteral("ご協力ありがとうございました。\r\n(stat = 200)")}));
    // The choice about name and mail is stored for the next time, here as 1 because the answer
    // left it on.
    EXPECT_EQ(getProfileInt(QStringLiteral("Settings"), QStringLiteral("sendNameMail"), -1), 1);
    EXPECT_EQ(getProfileInt(QStringLiteral("Settings"), QStringLiteral("nExecCmd"), -1), 0);
}

TEST_F(CrashApp, FailedReportAndUnwritableFolder)
{
    CFakeWebHost host;  // no route: 404
    writeProfileString(QStringLiteral("Settings"), QStringLiteral("webServiceHost"), host.base());
    dialogBoxes.onCrashDialog = [](SCrashDialogValues &v) {
        v.sendNameMail = false;
        return true;
    };
    throwFromAnEventHandler();
    EXPECT_EQ(
        messages,
        QStringList({QStringLiteral(
            "ご協力ありがとうございました。\r\nが、なんらかの要因でクラッシュ報告に失敗しました。\r\n(stat = 404)")}));
    ASSERT_EQ(host.requestBodies.size(), 1);
    // Turning the option off in the dialog takes effect for this very report, and the 0 is stored
    // as well.
    EXPECT_FALSE(host.requestBodies[0].contains("userName="));
    EXPECT_EQ(getProfileInt(QStringLiteral("Settings"), QStringLiteral("sendNameMail"), -1), 0);

    // A crash file that cannot be created: the message, no dialog.
    messages.clear();
    // Without this the guard would ignore the second exception, and no message would come.
    a->crash().crashHandled = false;
    // The first exception left a crash file here, and mkdir cannot use a name that is taken.
    QFile::remove(QDir(home->path()).filePath(crashFileName()));
    // A folder blocks the file even when the tests run as root, for whom permission bits would
    // not.
    ASSERT_TRUE(QDir(home->path()).mkdir(crashFileName()));  // a folder in its place
    int dialogs = 0;
    dialogBoxes.onCrashDialog = [&](SCrashDialogValues &) { return ++dialogs < 0; };
    throwFromAnEventHandler();
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(
        messages,
        QStringList({QDir(home->path()).filePath(crashFileName()) + QStringLiteral(" のオープンに失敗しました。")}));
}

// Without a home folder the crash files go to the user's own data folder,
// never beside the program, which every user of an installed program shares.
TEST_F(CrashApp, WithoutAHomeFolderTheFilesGoToTheUsersDataFolder)
{
    QTemporaryDir xdg;
    const QByteArray before = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(xdg.path()));
    // If the variable was not set, it comes back empty, which the XDG rules treat the same way.
    // The guard restores it even when an ASSERT leaves the test early.
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", before); });
    a->getGlobalSettings()->strings[GS::homeDir].clear();
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Stops the test before it can write into the real user's data folder.
    ASSERT_TRUE(data.startsWith(xdg.path()));
    EXPECT_EQ(a->crash().crashFolderPath(), data);
    // A file left by an earlier run would make the last check fail for the wrong reason.
    QFile::remove(QDir(QCoreApplication::applicationDirPath()).filePath(crashFileName()));
    dialogBoxes.onCrashDialog = [](SCrashDialogValues &) { return false; };
    throwFromAnEventHandler();
    EXPECT_TRUE(QFileInfo::exists(QDir(data).filePath(crashFileName())));
    EXPECT_FALSE(QFileInfo::exists(QDir(QCoreApplication::applicationDirPath()).filePath(crashFileName())));
}

TEST_F(CrashApp, CrashCommandGoesThroughTheGuardWithItsMarker)
{
    SCrashDialogValues seen;
    dialogBoxes.onCrashDialog = [&](SCrashDialogValues &v) {
        seen = v;
        return false;
    };
    // Returns normally: the failure it raises is caught by the guard, so the test can go on to
    // look at crashHandled.
    a->crash().crashByCommand();
    EXPECT_TRUE(a->crash().crashHandled);
    EXPECT_EQ(seen.details.address, QStringLiteral("crash command"));
    // The marker code is recorded before the failure and so comes last in the history, which lets
    // a reader tell a deliberate crash from a real one.
    EXPECT_TRUE(seen.details.commandHistory.endsWith(QStringLiteral("10000000 ")))
        << seen.details.commandHistory.toStdString();
}

TEST_F(CrashApp, WithoutTheGuardTheExceptionIsNotCaught)
{
    a->exceptionGuard = false;
    int dialogs = 0;
    dialogBoxes.onCrashDialog = [&](SCrashDialogValues &) { return ++dialogs < 0; };
    CThrower t;
    QEvent e(QEvent::User);
    // Sent directly, not posted, so the exception travels straight to this caller. sendEvent does
    // not take ownership, so the event can live on the stack.
    EXPECT_THROW(QCoreApplication::sendEvent(&t, &e), std::runtime_error);
    EXPECT_EQ(dialogs, 0);
    EXPECT_FALSE(a->crash().crashHandled);
}

TEST_F(CrashApp, RecordOfAFatalSignalIsOfferedOnce)
{
    const QString record = QDir(home->path()).filePath(crashRecordName());
    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One key=value per line. The signal is decimal, while registers and addresses are hex without
    // a prefix: signal=11 becomes 0000000b. The repeated "ret" lines form the call history in file
    // order, /4011a0/4012b0.
    f.write("signal=11\na=1\nsp=7ffc0000\naddress=401000\nret=4011a0\nret=4012b0\n");
    f.close();
    SCrashDialogValues seen;
    int dialogs = 0;
    dialogBoxes.onCrashDialog = [&](SCrashDialogValues &v) {
        ++dialogs;
        seen = v;
        return false;
    };
    a->crash().checkCrashLog();
    ASSERT_EQ(dialogs, 1);
    EXPECT_EQ(seen.details.exceptionCode, QStringLiteral("0000000b"));
    EXPECT_TRUE(seen.details.address.startsWith(QStringLiteral("0000000000401000(a:0000000000000001/")));
    EXPECT_EQ(seen.details.callHistory, QStringLiteral("/4011a0/4012b0"));
    // The record is removed even though the dialog was cancelled; otherwise the same crash would
    // be offered again at the next check, which the second call rules out.
    EXPECT_FALSE(QFile::exists(record));
    a->crash().checkCrashLog();
    EXPECT_EQ(dialogs, 1);

    // The signal saved no text: the dialog says so and shows no crash file.
    EXPECT_TRUE(seen.details.crashFile.isEmpty());
    CCrashDlg dlg(seen);
    // With an empty path the field is left out altogether, not shown blank.
    EXPECT_FALSE(dlg.findChild<QLineEdit *>(QStringLiteral("crashFile")));
    auto *saved = dlg.findChild<QLabel *>(QStringLiteral("savedText"));
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->text().startsWith(QStringLiteral("編集中のファイルは保存できませんでした。")))
        << saved->text().toStdString();
}

// What the dialog says was saved follows what was written: the crash file
// of a caught failure, or nothing but the log after a fatal signal (with
// what the files still hold).
TEST_F(CrashApp, DialogSaysWhatWasSaved)
{
    // The first case has a crash file, so the 5 minutes play no part in its text. The other two
    // have none: with 5 the text names the automatic save, and with 0, meaning no automatic save,
    // it speaks of the last save alone.
    struct Case {
        const char *crashFile;
        int autoSaveMinutes;
        const char *text;
    } cases[] = {
        {"/h/zunocrsh.out", 5, "編集中のファイル＆ログを以下に保存しました。"},
        {"",
         5,
         "編集中のファイルは保存できませんでした。各ファイルには最後の自動保存（5 分ごと）または最後の保存の内容が"
         "残っています。\nログを以下に保存しました。"},
        {"",
         0,
         "編集中のファイルは保存できませんでした。各ファイルには最後に保存した内容が残っています。\n"
         "ログを以下に保存しました。"},
    };
    for (const Case &c : cases) {
        SCrashDialogValues v;
        v.details.crashFile = QString::fromUtf8(c.crashFile);
        v.details.logFile = QStringLiteral("/h/zunocrsh.log");
        v.autoSaveMinutes = c.autoSaveMinutes;
        CCrashDlg dlg(v);
        auto *saved = dlg.findChild<QLabel *>(QStringLiteral("savedText"));
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->text(), QString::fromUtf8(c.text));
        // The field is there exactly when a path was given, so text and field cannot contradict
        // each other.
        EXPECT_EQ(dlg.findChild<QLineEdit *>(QStringLiteral("crashFile")) != nullptr, !v.details.crashFile.isEmpty());
    }
}

TEST_F(CrashApp, DialogShowsTheDetailsAndReturnsTheUsersFields)
{
    SCrashDialogValues v;
    v.details.crashFile = QStringLiteral("/h/zunocrsh.out");
    v.details.exceptionCode = QStringLiteral("0000000b");
    v.userName = QStringLiteral("山田");
    CCrashDlg dlg(v);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("クラッシュ ダイアログ"));
    auto *code = dlg.findChild<QLineEdit *>(QStringLiteral("exceptionCode"));
    ASSERT_TRUE(code);
    EXPECT_EQ(code->text(), v.details.exceptionCode);
    // The details are shown so the user can see what would be sent, but they cannot be edited.
    EXPECT_TRUE(code->isReadOnly());
    dlg.findChild<QPlainTextEdit *>(QStringLiteral("description"))->setPlainText(QStringLiteral("説明"));
    for (QCheckBox *c : dlg.findChildren<QCheckBox *>())
        c->setChecked(false);
    // Typed text and the cleared check box must come back from the widgets. The name was not
    // touched and must return as it went in, even though sending it is now off.
    const SCrashDialogValues out = dlg.values();
    EXPECT_EQ(out.description, QStringLiteral("説明"));
    EXPECT_FALSE(out.sendNameMail);
    EXPECT_EQ(out.userName, QStringLiteral("山田"));
}

}  // namespace
