// The start page and the web services' dialogs of the application.

#include "online/infocheck.h"
#include "online/webexchange.h"
#include "settings/cmdids.h"
#include "shell/ui/bbsdlg.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/startpage.h"
#include "shell/ui/tipsdlg.h"
#include "shell/ui/votedlg.h"
#include "shell/ui/znapp.h"

#include <QMdiSubWindow>

// The check object is made on first use and then kept, so its finished signal is connected once
// and each finish runs the handler once.
CInfoCheck *CZnApp::infoCheck()
{
    if (!m_infoCheck) {
        m_infoCheck = new CInfoCheck(this);
        connect(m_infoCheck, &CInfoCheck::finished, this, [this](bool ok) {
            if (!ok)
                return;  // no page, no message; the next command tries again
            // This resumes the command that OnStartPage gave up when it had to start the check
            // first.
            OnStartPage();
            onInformationCheckSucceeded();
        });
    }
    return m_infoCheck;
}

void CZnApp::startInfoCheck()
{
    CInfoCheck *check = infoCheck();
    // A check already under way is left to finish, so repeated commands do not start a second one.
    if (check->state() != CInfoCheck::EState::Idle)
        return;
    QUrl base;
    parseWebServiceBase(webServiceHostSetting(), base);
    check->start(base);
}

void CZnApp::OnStartPage()
{
    if (startPageView) {
        if (CMainFrame *f = mainFrame())
            f->activateChildFrame(startPageView);
        startPageView->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The page waits for a successful check: this call only starts one and returns, and the
    // finished handler in infoCheck() calls here again.
    if (!infoCheck()->succeeded()) {
        startInfoCheck();
        return;
    }
    if (CDocManager *mgr = CDocManager::instance())
        startPageView = mgr->openStartPage();
}

void CZnApp::OnBulletinBoard()
{
    // The board is modeless and kept to one window, so a second command brings the open one
    // forward.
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
    dlg->show();
    dlg->loadMessages();
}

void CZnApp::OnOnePointTips()
{
    // Unlike the board, this dialog is modal and lives on the stack: exec() returns when it is
    // closed, so loadTips() has to be called before it.
    CTipsDlg dlg(mainFrame());
    dlg.loadTips();
    dlg.exec();
}

void CZnApp::OnVote()
{
    CVoteDlg dlg(mainFrame());
    dlg.refresh();
    dlg.exec();
}

void CZnApp::installWebServiceCommands()
{
    CCommandMap &m = commandMap();
    m.on(ID_START_PAGE, [this] { OnStartPage(); });
    m.on(ID_BULLETIN_BOARD, [this] { OnBulletinBoard(); });
    m.on(ID_ONE_POINT_TIPS, [this] { OnOnePointTips(); });
    m.on(ID_VOTE, [this] { OnVote(); });
}
