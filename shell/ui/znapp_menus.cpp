// The user menu every menu is built from, and the framework's help request.
#include "shell/ui/znapp.h"

#include "engine/plantedkeys.h"
#include "settings/menu.h"
#include "settings/ui/menucustomizedlg.h"
#include "shell/framestatus.h"
#include "shell/ui/mainframe.h"

const CUserMenu &CZnApp::userMenu()
{
    if (!m_userMenu) {
        m_userMenu = std::make_unique<CUserMenu>();
        m_userMenu->loadOrDefault();
    }
    return *m_userMenu;
}

void CZnApp::applyUserMenu(const CUserMenu &menu)
{
    if (!menu.items() || menu.items()->isEmpty())
        return;
    auto next = std::make_unique<CUserMenu>(menu);
    // The items a script's request placed run its way when picked.
    const CUserMenu &before = userMenu();
    adoptMenuProvenance(*next->items(), before.items(), plantedJudge());
    m_userMenu = std::move(next);
    // The bar shows the popup of the active document's kind (the frame's own
    // while none is open); the context menus read the new menu when they open.
    if (CMainFrame *f = getMainFrame())
        f->rebuildMainMenu();
}

void CZnApp::OnWinHelp()
{
    if (CMainFrame *f = getMainFrame())
        f->showHelpTopic(QString(), false);
}

void CZnApp::OnEmphasisStringSettings()
{
    CEmpMenuStrDlg dlg(emphasisString, empMenuStrHist.entries(), activeWindow());
    if (dlg.exec() != QDialog::Accepted)
        return;
    emphasisString = dlg.text();
    if (!emphasisString.isEmpty()) {
        empMenuStrHist.add(emphasisString);
        empMenuStrHist.saveLater();
    }
}
