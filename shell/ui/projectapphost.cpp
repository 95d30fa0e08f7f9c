// The application as the open projects see it: its type settings, output,
// documents and main frame.
#include "shell/ui/projectapphost.h"
#include "outline/ui/tagjumper.h"

#include "settings/menu.h"
#include "settings/typesettingsmgr.h"
#include "shell/ui/framestatus.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/znapp.h"

namespace {

class CAppProjectHost final : public IProjectAppHost {
public:
    CTypeSettings *typeSettingsForExt(const QString &ext) override
    {
        CZnApp *app = znApp();
        CTypeSettingsMgr *types = app ? app->getTypeSettingsMgr() : nullptr;
        return types ? types->typeSettingsForExt(ext) : nullptr;
    }
    void appendOutput(const QString &text) override
    {
        if (CZnApp *app = znApp())
            app->appendOutput(text, true, false);
    }
    void closeMemberDocuments(const CProjectDoc *project) override
    {
        if (CZnApp *app = znApp())
            app->closeDocumentsUnder(project);
    }
    bool closingEverything() const override
    {
        CZnApp *app = znApp();
        return app && (app->closingFlag || app->closingAllDocuments);
    }
    void reapplySettings() override
    {
        if (CZnApp *app = znApp())
            app->reapplySettingsToDocuments(nullptr, true);
    }
    void openGrep(const QString &symbol) override
    {
        if (CZnApp *app = znApp(); app && app->openGrepDialog)
            app->openGrepDialog(symbol);
    }
    void jumpToTag(const QString &symbol) override
    {
        if (CZnApp *app = znApp())
            app->tagJumps().jumpToTag(symbol, QString(), nullptr, nullptr, false);
    }
    void showProjectMenu() override
    {
        if (CMainFrame *mf = getMainFrame())
            mf->showMenuPopup(MenuProjectView);
    }
    QWidget *dialogOwner() const override { return getMainFrame(); }
};

}  // namespace

std::unique_ptr<IProjectAppHost> makeProjectAppHost()
{
    return std::make_unique<CAppProjectHost>();
}
