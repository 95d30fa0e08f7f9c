// The release check, the update to a named build and the web pages of the
// online services.
#include "online/ui/onlineservices.h"

#include "engine/profile.h"
#include "online/autoupdate.h"
#include "online/onlineglobals.h"
#include "online/programinfo.h"
#include "online/ui/updatedialogs.h"
#include "online/updaterlaunch.h"
#include "online/webexchange.h"
#include "settings/cmdids_window.h"
#include "engine/ui/desktopopen.h"

#include <QDate>
#include <QMessageBox>
#include <QUrl>

namespace {

const QString kTitle = QStringLiteral("Zuno");

// The size bound of update archives, in MiB ("Settings", "updateArchiveLimitMB").
qint64 updateArchiveLimitMiB()
{
    // A stored zero or negative value falls back to 512, so callers get a positive bound: 0 and -5
    // both give 512, while 100 stays 100.
    const int mib = getProfileInt(QStringLiteral("Settings"), QStringLiteral("updateArchiveLimitMB"), 512);
    return mib > 0 ? mib : 512;
}

// Answers the update code's questions with this application's dialogs and settings. It keeps plain
// pointers and references to the services and the application, so it must not outlive them; the
// commands below build one on the stack for a single call.
class CAppUpdateHost : public IUpdateHost {
public:
    CAppUpdateHost(COnlineServices *services, IOnlineHost &app, const QUrl &base)
        : m_services(services), m_app(app), m_base(base)
    {
    }

    void showMessage(const QString &text) override { QMessageBox::information(m_app.onlineWindow(), kTitle, text); }

    bool askAutoUpdate(const QString &displayVersion) override
    {
        CGlobalValues *gs = m_app.onlineSettings();
        CAutoUpdateDlg dlg(m_app.onlineWindow());
        dlg.version = displayVersion;
        int frequency = 0;
        // The box starts checked if a frequency could be read and isn't 0. The call stands left of
        // && because it fills frequency before the comparison reads it.
        dlg.autoCheck = releaseCheckFrequencyOf(gs, frequency) && frequency != 0;
        // Runs at the click on the box, so the new choice is stored even when the user then
        // cancels the update.
        dlg.autoCheckChanged = [gs](bool checked) { setReleaseCheckOf(gs, checked); };
        dlg.openDownloadPage = [this] {
            m_services->openUrl(m_base.toString() + QStringLiteral("/SPR/Zuno4_download.php"));
        };
        return dlg.exec() == QDialog::Accepted;
    }

    bool askBuild(QString &text) override
    {
        CUPGradeDlg dlg(m_app.onlineWindow());
        dlg.build = text;
        if (dlg.exec() != QDialog::Accepted)
            return false;
        // The caller's text changes on OK alone; after Cancel it still holds what it passed in.
        text = dlg.build;
        return true;
    }

    bool launchUpdater(const QString &archivePath, const QString &sha256, bool chosenBuild) override
    {
        // The leading :: picks the free function, which the member of the same name hides here.
        return ::launchUpdater(m_app.onlineProgramDir(), archivePath, sha256, updateArchiveLimitMiB(), chosenBuild);
    }

    // Posted, not run directly: the dialogs and stack objects of the running update must unwind
    // before the program exits.
    void exitForUpdate() override { m_app.postFrameCommand(ID_TRAY_EXIT); }

private:
    COnlineServices *m_services;
    IOnlineHost &m_app;
    QUrl m_base;
};

}  // namespace

COnlineServices::COnlineServices(IOnlineHost &host, QObject *parent) : QObject(parent), m_host(host) {}

SUpdateEnvironment COnlineServices::updateEnvironment() const
{
    SUpdateEnvironment env;
    const QString programDir = m_host.onlineProgramDir();
    // Drops one trailing slash, so "C:/App/" becomes "C:/App"; a folder without it passes
    // unchanged.
    env.programDir = programDir.endsWith(u'/') ? programDir.chopped(1) : programDir;
    env.versionText = QString::fromUtf16(ZnApp::kVersionStamp);
    releaseCheckFrequencyOf(m_host.onlineSettings(), env.checkReleaseFreq);
    // The limit is a qint64, so the product is computed in 64 bits: 512 gives 536870912 bytes, and
    // 4096 would no longer fit in 32 bits.
    env.maxArchiveBytes = updateArchiveLimitMiB() * 1024 * 1024;
    return env;
}

void COnlineServices::checkForNewBuild(bool automatic)
{
    QUrl base;
    parseWebServiceBase(webServiceHostSetting(), base);  // an unusable base is unreachable
    CWebExchange web(base);
    // The exchange and the host live on this stack frame, so they are valid only until the call
    // below returns.
    CAppUpdateHost host(this, m_host, base);
    ::checkForNewBuild(web, host, updateEnvironment(), automatic);
}

void COnlineServices::startReleaseCheck(bool automatic)
{
    checkForNewBuild(automatic);
}

void COnlineServices::onInformationCheckSucceeded()
{
    // Without a main window the flag stays set, so a later call can still post the check.
    if (!releaseCheckPending || !mainFrame())
        return;
    // Cleared before posting, so one pending request posts one check even if this is called again.
    releaseCheckPending = false;
    m_host.postReleaseCheck();
}

void COnlineServices::OnCheckNewBuild()
{
    // The date is written after the check has returned, whatever its outcome.
    startReleaseCheck(false);
    const QDate d = QDate::currentDate();
    writeProfileString(QStringLiteral("misc"),
                       QStringLiteral("execDate"),
                       QString::asprintf("%04d-%02d-%02d", d.year(), d.month(), d.day()));
}

void COnlineServices::upgradeToBuild()
{
    QUrl base;
    parseWebServiceBase(webServiceHostSetting(), base);
    CWebExchange web(base);
    CAppUpdateHost host(this, m_host, base);
    ::upgradeToBuild(web, host, updateEnvironment());
}

void COnlineServices::autoUpdate(const QString &candidate)
{
    QUrl base;
    parseWebServiceBase(webServiceHostSetting(), base);
    CWebExchange web(base);
    CAppUpdateHost host(this, m_host, base);
    ::autoUpdate(web, host, updateEnvironment(), candidate, QString(), true);
}

void COnlineServices::openUrl(const QString &url)
{
    // The two routes have different limits: the editor takes up to 256 characters, of any scheme,
    // while the browser route has no length limit but insists on http or https.
    if (webInsideEditorOf(m_host.onlineSettings())) {
        if (url.size() > 256) {
            QMessageBox::information(mainFrame(), kTitle, QStringLiteral("URL が長すぎます。"));
            return;
        }
        m_host.openWebDocument(url);
        return;
    }
    const QUrl u(url);
    // The || chain stops at the first failure, so the desktop is asked to open nothing but valid
    // http or https addresses. A file address gets the same message as a browser that failed to
    // start.
    const QString scheme = u.scheme().toLower();
    if (!u.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || openWithDesktop(u) == EDesktopOpen::Failed)
        QMessageBox::information(mainFrame(), kTitle, QStringLiteral("ブラウザの起動に失敗してしまいました。"));
}

void COnlineServices::openServicePage(const QString &path)
{
    QUrl base;
    QString error;
    // Unlike the update commands, a page can't be opened on an unusable base, so the parser's
    // error is shown and nothing is opened.
    if (!parseWebServiceBase(webServiceHostSetting(), base, &error)) {
        QMessageBox::information(mainFrame(), kTitle, error);
        return;
    }
    // Plain concatenation: the paths passed in bring their own leading slash.
    openUrl(base.toString() + path);
}

void COnlineServices::OnOpenReportPage()
{
    openServicePage(QStringLiteral("/SPR/SPR.phtml?project=Zuno401"));
}

void COnlineServices::OnOpenLibraryPage()
{
    openServicePage(QStringLiteral("/zuno/library/"));
}
