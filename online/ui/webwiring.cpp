// The start page and the web services' dialogs of the application.

#include "frame/commandtarget.h"
#include "online/infocheck.h"
#include "online/ui/bbsdlg.h"
#include "online/ui/onlineservices.h"
#include "online/ui/tipsdlg.h"
#include "online/ui/votedlg.h"
#include "online/webexchange.h"
#include "settings/cmdids_help.h"
#include "settings/cmdids_window.h"

// Creates the check on first use, as a child of this object, and connects it just once, so
// repeated commands do not add handlers.
CInfoCheck *COnlineServices::infoCheck()
{
    if (!m_infoCheck) {
        m_infoCheck = new CInfoCheck(this);
        connect(m_infoCheck, &CInfoCheck::finished, this, [this](bool ok) {
            if (!ok)
                return;  // no page, no message; the next command tries again
            // Runs the command again. This relies on succeeded() being true by the time
            // finished(true) is emitted; otherwise OnStartPage() would ask for another check
            // instead of opening the page.
            OnStartPage();
            onInformationCheckSucceeded();
        });
    }
    return m_infoCheck;
}

void COnlineServices::startInfoCheck()
{
    CInfoCheck *check = infoCheck();
    // A check that is still running serves later commands as well.
    if (check->state() != CInfoCheck::EState::Idle)
        return;
    QUrl base;
    parseWebServiceBase(webServiceHostSetting(), base);
    check->start(base);
}

// A start page that can be activated needs no check. Otherwise the page opens only after a
// successful check, either directly or later from the finished handler in infoCheck().
void COnlineServices::OnStartPage()
{
    if (m_host.activateStartPage())
        return;
    if (!infoCheck()->succeeded()) {
        startInfoCheck();
        return;
    }
    m_host.openStartPage();
}

void COnlineServices::OnBulletinBoard()
{
    if (boardDialog) {
        boardDialog->show();
        boardDialog->raise();
        boardDialog->activateWindow();
        return;
    }
    auto *dlg = new CBBS1Dlg(mainFrame());
    // Closed in any way, the dialog goes and the application forgets it.
    connect(dlg, &QDialog::finished, dlg, &QObject::deleteLater);
    boardDialog = dlg;
    // Shown before loading, so the window is already visible while the request runs.
    dlg->show();
    dlg->loadMessages();
}

void COnlineServices::OnOnePointTips()
{
    CTipsDlg dlg(mainFrame());
    dlg.loadTips();
    dlg.exec();
}

void COnlineServices::OnVote()
{
    CVoteDlg dlg(mainFrame());
    // Loaded before exec(), so the dialog opens with its rows; a message about a failed request
    // therefore comes first.
    dlg.refresh();
    dlg.exec();
}

void bindOnlineCommands(CCommandMap &m, COnlineServices &services)
{
    // The handlers keep this pointer, so services must outlive the command map's use of them.
    COnlineServices *s = &services;
    m.on(ID_START_PAGE, [s] { s->OnStartPage(); });
    m.on(ID_BULLETIN_BOARD, [s] { s->OnBulletinBoard(); });
    m.on(ID_ONE_POINT_TIPS, [s] { s->OnOnePointTips(); });
    m.on(ID_VOTE, [s] { s->OnVote(); });
    m.on(ID_CHECK_NEW_BUILD, [s] { s->OnCheckNewBuild(); });
    m.on(ID_AUTO_UPDATE_BUILD, [s] { s->upgradeToBuild(); });
    m.on(ID_REPORT_PROBLEM_PAGE, [s] { s->OnOpenReportPage(); });
    m.on(ID_OPEN_PERCA_PAGE, [s] { s->OnOpenLibraryPage(); });
}
