// The application as the open projects see it: its type settings, output,
// documents and main frame.
#include "shell/ui/projectapphost.h"
#include "outline/ui/tagjumper.h"

#include "settings/menu.h"
#include "settings/typesettingsmgr.h"
#include "shell/appdocuments.h"
#include "shell/appparts.h"
#include "shell/appstate.h"
#include "shell/framestatus.h"
#include "shell/ui/mainframe.h"
#include "views/ui/outputpanes.h"

namespace {

// Holds no state: each call asks for the manager, the documents or the frame at that moment. The
// host can therefore be made before those parts exist, and calls that come too early give null,
// false or no effect.
class CAppProjectHost final : public IProjectAppHost {
public:
    CTypeSettings *typeSettingsForExt(const QString &ext) override
    {
        CTypeSettingsMgr *types = appTypeSettingsMgr();
        return types ? types->typeSettingsForExt(ext) : nullptr;
    }
    void appendOutput(const QString &text) override
    {
        if (COutputPanes *panes = appOutputPanes())
            panes->appendOutput(text, true, false);
    }
    void closeMemberDocuments(const CProjectDoc *project) override
    {
        if (IAppDocuments *docs = appDocuments())
            docs->closeDocumentsUnder(project);
    }
    bool closingEverything() const override
    {
        // Either flag is enough: the application is shutting down, or all documents are being
        // closed while it keeps running. Without an application state the answer is false.
        CAppState *app = appState();
        return app && (app->closingFlag || app->closingAllDocuments);
    }
    void reapplySettings() override
    {
        if (IAppDocuments *docs = appDocuments())
            docs->reapplySettingsToDocuments(nullptr, true);
    }
    void openGrep(const QString &symbol) override
    {
        // The dialog is reached through a hook in the application state, which may be unset. It is
        // tested first, and the request is dropped if there is none.
        if (CAppState *app = appState(); app && app->openGrepDialog)
            app->openGrepDialog(symbol);
    }
    void jumpToTag(const QString &symbol) override
    {
        // Only the symbol is known here, so the text and the two pointers that could narrow the
        // jump are left empty.
        if (CTagJumper *tags = appTagJumper())
            tags->jumpToTag(symbol, QString(), nullptr, nullptr, false);
    }
    void showProjectMenu() override
    {
        if (CMainFrame *mf = getMainFrame())
            mf->showMenuPopup(MenuProjectView);
    }
    QWidget *dialogOwner() const override { return frameWindow(getMainFrame()); }
};

}  // namespace

std::unique_ptr<IProjectAppHost> makeProjectAppHost()
{
    return std::make_unique<CAppProjectHost>();
}
