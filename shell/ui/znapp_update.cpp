// The release check, the update to a named build and the web pages of the
// online services, on the application object.
#include "shell/ui/znapp.h"

#include "engine/profile.h"
#include "online/autoupdate.h"
#include "online/ui/updatedialogs.h"
#include "online/updaterlaunch.h"
#include "online/webexchange.h"
#include "settings/cmdids.h"
#include "settings/globalsettings.h"
#include "shell/appstartup.h"
#include "frame/framemessages.h"
#include "shell/ui/mainframe.h"

#include <QDate>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

namespace {

const QString kTitle = QStringLiteral("Zuno");

// The size bound of update archives, in MiB ("Settings", "updateArchiveLimitMB").
qint64 updateArchiveLimitMiB()
{
    // A missing setting gives 512, and so does a zero or negative one, so the result is always
    // positive.
    const int mib = getProfileInt(QStringLiteral("Settings"), QStringLiteral("updateArchiveLimitMB"), 512);
    return mib > 0 ? mib : 512;
}

// Answers the questions and requests of the update functions with dialogs and application calls.
// Each update command builds its own instance on the stack, together with the service address it
// should use.
class CAppUpdateHost : public IUpdateHost {
public:
    CAppUpdateHost(CZnApp *app, const QUrl &base) : m_app(app), m_base(base) {}

    void showMessage(const QString &text) override { QMessageBox::information(m_app->mainFrame(), kTitle, text); }

    bool askAutoUpdate(const QString &displayVersion) override
    {
        CGlobalSettings *gs = m_app->getGlobalSettings();
        CAutoUpdateDlg dlg(m_app->mainFrame());
        dlg.version = displayVersion;
        // The check box shows only on or off: a frequency of 7 appears as checked.
        dlg.autoCheck = gs && gs->ints[GI::checkReleaseFreq] != 0;
        dlg.autoCheckChanged = [gs](bool checked) {
            if (!gs)
                return;
            // Written and saved at the moment of the click, so the choice holds even if the dialog
            // is then cancelled. Switching off and on again replaces a frequency of 7 with 1.
            gs->ints[GI::checkReleaseFreq] = checked ? 1 : 0;
            gs->saveToRegistry();
        };
        dlg.openDownloadPage = [this] {
            m_app->openUrl(m_base.toString() + QStringLiteral("/SPR/Zuno4_download.php"));
        };
        return dlg.exec() == QDialog::Accepted;
    }

    // text is the proposed build on entry and the chosen one on success; after a cancel it is
    // unchanged.
    bool askBuild(QString &text) override
    {
        CUPGradeDlg dlg(m_app->mainFrame());
        dlg.build = text;
        if (dlg.exec() != QDialog::Accepted)
            return false;
        text = dlg.build;
        return true;
    }

    bool launchUpdater(const QString &archivePath, const QString &sha256, bool chosenBuild) override
    {
        // This limit is passed in MiB, unlike maxArchiveBytes in updateEnvironment. The :: picks
        // the free function rather than this method.
        return ::launchUpdater(m_app->programDir(), archivePath, sha256, updateArchiveLimitMiB(), chosenBuild);
    }

    void exitForUpdate() override
    {
        CMainFrame *frame = m_app->mainFrame();
        if (!frame)
            return;
        // Queued, so the exit starts from the event loop after the running update code has
        // returned; run directly, it would close the application while the host and the exchange
        // are still in use on the stack. With frame as the context, the call is dropped if the
        // frame is destroyed first.
        QMetaObject::invokeMethod(
            frame, [frame] { frame->runCommand(ID_TRAY_EXIT); }, Qt::QueuedConnection);
    }

private:
    CZnApp *m_app;
    QUrl m_base;
};

}  // namespace

SUpdateEnvironment CZnApp::updateEnvironment() const
{
    SUpdateEnvironment env;
    // Just one trailing slash is removed: "/opt/zuno/" becomes "/opt/zuno".
    env.programDir = m_programDir.endsWith(u'/') ? m_programDir.chopped(1) : m_programDir;
    env.versionText = QString::fromUtf16(ZnApp::kVersionStamp);
    if (CGlobalSettings *gs = getGlobalSettings())
        env.checkReleaseFreq = gs->ints[GI::checkReleaseFreq];
    // The product is computed in 64 bits because the function returns qint64. 512 gives 536870912
    // bytes, and a setting of 4096 does not overflow either.
    env.maxArchiveBytes = updateArchiveLimitMiB() * 1024 * 1024;
    return env;
}

void CZnApp::checkForNewBuild(bool automatic)
{
    QUrl base;
    parseWebServiceBase(webServiceHostSetting(), base);  // an unusable base is unreachable
    CWebExchange web(base);
    // host and web are locals, so the check has to be finished with both when it returns.
    CAppUpdateHost host(this, base);
    ::checkForNewBuild(web, host, updateEnvironment(), automatic);
}

void CZnApp::startReleaseCheck(bool automatic)
{
    checkForNewBuild(automatic);
}

// Posts the release check once. The flag is cleared before posting, so a second call does nothing;
// without a main frame it stays set and a later call can still post.
void CZnApp::onInformationCheckSucceeded()
{
    if (!releaseCheckPending || !m_frame)
        return;
    releaseCheckPending = false;
    m_frame->postMessage({EFrameMsg::ReleaseCheck});
}

void CZnApp::OnCheckNewBuild()
{
    startReleaseCheck(false);
    const QDate d = QDate::currentDate();
    // Written after the check whatever its outcome, since startReleaseCheck returns no result.
    writeProfileString(QStringLiteral("misc"),
                       QStringLiteral("execDate"),
                       QString::asprintf("%04d-%02d-%02d", d.year(), d.month(), d.day()));
}

void CZnApp::upgradeToBuild()
{
    QUrl base;
    // The result is not tested here; a failed parse leaves the exchange to work with whatever base
    // holds.
    parseWebServiceBase(webServiceHostSetting(), base);
    CWebExchange web(base);
    CAppUpdateHost host(this, base);
    ::upgradeToBuild(web, host, updateEnvironment());
}

void CZnApp::autoUpdate(const QString &candidate)
{
    QUrl base;
    parseWebServiceBase(webServiceHostSetting(), base);
    CWebExchange web(base);
    CAppUpdateHost host(this, base);
    ::autoUpdate(web, host, updateEnvironment(), candidate, QString(), true);
}

// Shows the address in Zuno or in the desktop's browser, depending on openWebByZuno. Problems are
// reported to the user, not to the caller.
void CZnApp::openUrl(const QString &url)
{
    CGlobalSettings *gs = getGlobalSettings();
    if (gs && gs->bools[GB::openWebByZuno]) {
        // The limit applies only when Zuno itself opens the address: 256 characters pass, 257 are
        // refused.
        if (url.size() > 256) {
            QMessageBox::information(mainFrame(), kTitle, QStringLiteral("URL が長すぎます。"));
            return;
        }
        documentLayer().openDocumentFile(url);
        return;
    }
    const QUrl u(url);
    const QString scheme = u.scheme().toLower();
    // Evaluated from left to right, so openUrl runs only for a valid http or https address.
    if (!u.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || !QDesktopServices::openUrl(u))
        QMessageBox::information(mainFrame(), kTitle, QStringLiteral("ブラウザの起動に失敗してしまいました。"));
}

// path is appended to the base as it stands, so it must begin with a slash.
void CZnApp::openServicePage(const QString &path)
{
    QUrl base;
    QString error;
    // Unlike the update commands, this one stops at an unusable base and shows the reason given by
    // the parser.
    if (!parseWebServiceBase(webServiceHostSetting(), base, &error)) {
        QMessageBox::information(mainFrame(), kTitle, error);
        return;
    }
    openUrl(base.toString() + path);
}

void CZnApp::OnOpenReportPage()
{
    openServicePage(QStringLiteral("/SPR/SPR.phtml?project=Zuno401"));
}

void CZnApp::OnOpenLibraryPage()
{
    openServicePage(QStringLiteral("/zuno/library/"));
}
