// Crash capture in the running editor: the event guard, the crash files,
// the dialog and the report.

#include "engine/profile.h"
#include "online/webexchange.h"
#include "settings/globalsettings.h"
#include "shell/crashreport.h"
#include "shell/ui/crashdlg.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/znapp.h"
#include "doc/zndoc.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTimer>

#include <cxxabi.h>
#include <execinfo.h>
#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <typeinfo>

namespace {

QString demangled(const char *name)
{
    if (!name)
        return QStringLiteral("unknown exception");
    int status = 0;
    char *text = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    const QString out = QString::fromLatin1(status == 0 && text ? text : name);
    std::free(text);
    return out;
}

// The return addresses of the guard's own call chain as "/%x", at most 20.
QString callHistoryHere()
{
    void *frames[22];
    const int n = ::backtrace(frames, 22);
    QString out;
    for (int i = 1; i < n && i <= 20; ++i)
        out += QString::asprintf("/%llx", static_cast<unsigned long long>(reinterpret_cast<quintptr>(frames[i])));
    return out;
}

}  // namespace

bool CZnApp::notify(QObject *receiver, QEvent *e)
{
    if (!exceptionGuard)
        return QApplication::notify(receiver, e);
    try {
        return QApplication::notify(receiver, e);
    } catch (const std::exception &ex) {
        SCrashDetails d;
        d.exceptionCode = demangled(typeid(ex).name());
        d.address = QString::fromLocal8Bit(ex.what());
        d.callHistory = callHistoryHere();
        handleCrash(d);
    } catch (...) {
        const std::type_info *type = abi::__cxa_current_exception_type();
        SCrashDetails d;
        d.exceptionCode = demangled(type ? type->name() : nullptr);
        d.callHistory = callHistoryHere();
        handleCrash(d);
    }
    return false;
}

QString CZnApp::crashFolderPath() const
{
    const CGlobalSettings *gs = getGlobalSettings();
    const QString home = gs ? gs->strings[GS::homeDir] : QString();
    return crashFolder(home, m_programDir);
}

bool IAppDialogs::crashDialog(SCrashDialogValues &values, QWidget *parent)
{
    CCrashDlg dlg(values, parent);
    const bool send = dlg.exec() == QDialog::Accepted;
    values = dlg.values();
    return send;
}

void IAppDialogs::crashMessage(const QString &text)
{
    QMessageBox::warning(nullptr, QStringLiteral("Zuno"), text);
}

void CZnApp::crashMessage(const QString &text)
{
    dialogs().crashMessage(text);
}

void CZnApp::handleCrash(SCrashDetails details)
{
    // A failure while the first is handled changes nothing of its record.
    if (m_handlingCrash || crashHandled)
        return;
    m_handlingCrash = true;
    crashHandled = true;
    const QDir folder(crashFolderPath());
    details.crashFile = QDir::toNativeSeparators(folder.filePath(crashFileName()));
    details.logFile = QDir::toNativeSeparators(folder.filePath(crashLogName()));

    std::vector<SCrashDocument> docs;
    if (CDocManager *mgr = CDocManager::instance()) {
        for (CZnDoc *doc : mgr->documents()) {
            SCrashDocument d;
            d.name = doc->pathName().isEmpty() ? doc->title() : doc->pathName();
            d.text = doc->engine();
            docs.push_back(d);
        }
    }
    const QString failedOpen = QStringLiteral("%1 のオープンに失敗しました。");
    bool filesWritten = writeCrashFile(details.crashFile, docs);
    if (!filesWritten) {
        crashMessage(failedOpen.arg(details.crashFile));
    } else if (!appendCrashLogLine(details.logFile, QDateTime::currentDateTime())) {
        crashMessage(failedOpen.arg(details.logFile));
        filesWritten = false;
    }
    if (filesWritten) {
        std::vector<uint32_t> recent;
        cmdHistory.copyRecent(recent, 20);
        std::reverse(recent.begin(), recent.end());
        details.commandHistory = formatCommandHistory(recent);
        runCrashDialog(details, nullptr);
        executedCommands = 0;
        writeProfileInt(QStringLiteral("Settings"), QStringLiteral("nExecCmd"), 0);
    }
    m_handlingCrash = false;
    // The event loop ends; the documents go without questions.
    if (crashEndsEventLoop)
        QCoreApplication::exit(kCrashExitCode);
}

int CZnApp::sendCrashReport(const SCrashDialogValues &values)
{
    SCrashReportForm form;
    form.sendNameMail = values.sendNameMail;
    form.userName = values.userName;
    form.userMail = values.userMail;
    form.osVersion = values.details.osVersion;
    form.executedCommands = executedCommands;
    form.exceptionCode = values.details.exceptionCode;
    form.address = values.details.address;
    form.commandHistory = values.details.commandHistory;
    form.description = values.description;
    form.callHistory = values.details.callHistory;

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
    if (status > 0 && status < 400)
        crashMessage(QStringLiteral("ご協力ありがとうございました。\r\n(stat = %1)").arg(status));
    else
        crashMessage(
            QStringLiteral("ご協力ありがとうございました。\r\nが、なんらかの要因でクラッシュ報告に失敗しました。\r\n"
                           "(stat = %1)")
                .arg(status));
    return status;
}

void CZnApp::checkCrashLog()
{
    const QDir folder(crashFolderPath());
    const QString recordPath = folder.filePath(crashRecordName());
    SCrashRecord record;
    const bool found = readCrashRecord(recordPath, record);
    QFile::remove(recordPath);
    if (!found)
        return;
    SCrashDetails details = crashDetailsFromRecord(record);
    details.logFile = QDir::toNativeSeparators(folder.filePath(crashLogName()));
    runCrashDialog(details, m_frame);
}

void CZnApp::runCrashDialog(const SCrashDetails &details, QWidget *parent)
{
    SCrashDialogValues values;
    values.details = details;
    values.details.osVersion = osVersionText();
    if (const CGlobalSettings *gs = getGlobalSettings())
        values.autoSaveMinutes = std::max(0, gs->ints[GI::autoSaveInterval]);
    values.sendNameMail = getProfileInt(QStringLiteral("Settings"), QStringLiteral("sendNameMail"), 1) != 0;
    values.userName = getProfileString(QStringLiteral("Settings"), QStringLiteral("userName"));
    values.userMail = getProfileString(QStringLiteral("Settings"), QStringLiteral("userMail"));
    if (dialogs().crashDialog(values, parent)) {
        writeProfileInt(QStringLiteral("Settings"), QStringLiteral("sendNameMail"), values.sendNameMail ? 1 : 0);
        sendCrashReport(values);
    }
}

void CZnApp::crashByCommand()
{
    cmdHistory.record(0x10000000);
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
    QCoreApplication::postEvent(target, new QEvent(QEvent::User));
    QCoreApplication::sendPostedEvents(target, QEvent::User);
    delete target;
}
