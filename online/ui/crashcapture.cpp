// Crash capture in the running editor: the crash files, the dialog and the
// report.

#include "online/ui/crashcapture.h"

#include "edit/cmdhistory.h"
#include "engine/profile.h"
#include "online/onlineglobals.h"
#include "online/ui/crashdlg.h"
#include "online/webexchange.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <stdexcept>

// Worked out anew on each call from the host's current settings, so handleCrash and checkCrashLog
// follow a changed home folder.
QString CCrashCapture::crashFolderPath() const
{
    const QString home = crashHomeDirOf(m_host.crashSettings());
    return crashFolder(home, m_host.crashDataDir());
}

// Runs in a fixed order: crash file, log line, dialog with optional report, counter reset, end of
// the event loop. If either file cannot be written, the user gets a message naming it, and the
// dialog, report and reset are skipped.
void CCrashCapture::handleCrash(SCrashDetails details)
{
    // A failure while the first is handled changes nothing of its record.
    if (m_handlingCrash || crashHandled)
        return;
    // Both flags go up before any work, so a failure raised by the steps below returns at the
    // check above. m_handlingCrash drops again at the end, while crashHandled stays set and keeps
    // later failures out too.
    m_handlingCrash = true;
    crashHandled = true;
    const QDir folder(crashFolderPath());
    details.crashFile = QDir::toNativeSeparators(folder.filePath(crashFileName()));
    details.logFile = QDir::toNativeSeparators(folder.filePath(crashLogName()));

    const std::vector<SCrashDocument> docs = m_host.crashDocuments();
    const QString failedOpen = QStringLiteral("%1 のオープンに失敗しました。");
    bool filesWritten = writeCrashFile(details.crashFile, docs);
    if (!filesWritten) {
        m_host.crashMessage(failedOpen.arg(details.crashFile));
    } else if (!appendCrashLogLine(details.logFile, QDateTime::currentDateTime())) {
        m_host.crashMessage(failedOpen.arg(details.logFile));
        filesWritten = false;
    }
    if (filesWritten) {
        std::vector<uint32_t> recent;
        // Asks for 20 codes and turns their order round before they are formatted for the report.
        m_host.crashCommandHistory().copyRecent(recent, 20);
        std::reverse(recent.begin(), recent.end());
        details.commandHistory = formatCommandHistory(recent);
        runCrashDialog(details, nullptr);
        // Must follow runCrashDialog, since sendCrashReport reads this count for the form. The
        // host returns a reference, so the assignment changes its own counter; the profile entry
        // is zeroed to match.
        m_host.executedCommandCount() = 0;
        writeProfileInt(QStringLiteral("Settings"), QStringLiteral("nExecCmd"), 0);
    }
    // Reached after failed writes as well, so the loop is told to end whether or not the dialog
    // was shown.
    m_handlingCrash = false;
    // The event loop ends; the documents go without questions.
    if (crashEndsEventLoop)
        QCoreApplication::exit(kCrashExitCode);
}

int CCrashCapture::sendCrashReport(const SCrashDialogValues &values)
{
    SCrashReportForm form;
    form.sendNameMail = values.sendNameMail;
    form.userName = values.userName;
    form.userMail = values.userMail;
    form.osVersion = values.details.osVersion;
    form.executedCommands = m_host.executedCommandCount();
    form.exceptionCode = values.details.exceptionCode;
    form.address = values.details.address;
    form.commandHistory = values.details.commandHistory;
    form.description = values.description;
    form.callHistory = values.details.callHistory;

    // Stays 0 when the base address does not parse or is refused; nothing is sent then, and the
    // failure text shows stat = 0.
    int status = 0;
    QUrl base;
    // The report carries the user's name and mail: never over plain http to
    // another machine.
    if (parseWebServiceBase(webServiceHostSetting(), base) && isTrustedDownloadBase(base)) {
        CWebExchange web(base);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        status = web.postForm(crashReportPath(), buildCrashReportForm(form)).status;
        QApplication::restoreOverrideCursor();
    }
    // Redirect codes count as success: 200 and 302 bring the plain thanks, 0 and 404 the text that
    // says the report failed.
    if (status > 0 && status < 400)
        m_host.crashMessage(QStringLiteral("ご協力ありがとうございました。\r\n(stat = %1)").arg(status));
    else
        m_host.crashMessage(
            QStringLiteral("ご協力ありがとうございました。\r\nが、なんらかの要因でクラッシュ報告に失敗しました。\r\n"
                           "(stat = %1)")
                .arg(status));
    return status;
}

void CCrashCapture::checkCrashLog()
{
    const QDir folder(crashFolderPath());
    const QString recordPath = folder.filePath(crashRecordName());
    SCrashRecord record;
    const bool found = readCrashRecord(recordPath, record);
    // Removed before the dialog opens and even when it could not be read, so a bad record or a
    // crash in the dialog does not bring the same record back at every start.
    QFile::remove(recordPath);
    if (!found)
        return;
    SCrashDetails details = crashDetailsFromRecord(record);
    details.logFile = QDir::toNativeSeparators(folder.filePath(crashLogName()));
    runCrashDialog(details, m_host.crashWindow());
}

// Shared by a crash just caught and a record from an earlier run. The OS version is therefore that
// of the present run in both cases. The host edits values in place; on a refusal nothing is stored
// or sent, and on consent only the checkbox state is written back, not the name or mail.
void CCrashCapture::runCrashDialog(const SCrashDetails &details, QWidget *parent)
{
    SCrashDialogValues values;
    values.details = details;
    values.details.osVersion = osVersionText();
    autoSaveMinutesOf(m_host.crashSettings(), values.autoSaveMinutes);
    values.sendNameMail = getProfileInt(QStringLiteral("Settings"), QStringLiteral("sendNameMail"), 1) != 0;
    values.userName = getProfileString(QStringLiteral("Settings"), QStringLiteral("userName"));
    values.userMail = getProfileString(QStringLiteral("Settings"), QStringLiteral("userMail"));
    if (m_host.crashDialog(values, parent)) {
        writeProfileInt(QStringLiteral("Settings"), QStringLiteral("sendNameMail"), values.sendNameMail ? 1 : 0);
        sendCrashReport(values);
    }
}

void CCrashCapture::crashByCommand()
{
    // Recorded before the throw, so that the marker is already in the history when handleCrash
    // copies it.
    m_host.crashCommandHistory().record(0x10000000);
    // Handled like any failure of a command: through the event guard.
    struct SForcedCrash : QObject {
        bool event(QEvent *e) override
        {
            if (e->type() == QEvent::User)
                throw std::runtime_error("crash command");
            return QObject::event(e);
        }
    };
    auto *target = new SForcedCrash;
    // Posting sends the event through the application's notify(), where a guard can catch the
    // exception; a direct call of event() would bypass it. sendPostedEvents delivers it before
    // returning, so the target can be deleted right after.
    QCoreApplication::postEvent(target, new QEvent(QEvent::User));
    QCoreApplication::sendPostedEvents(target, QEvent::User);
    delete target;
}
