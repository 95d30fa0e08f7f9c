// The main frame's side of the settings commands: the application's stores,
// the open documents, and what changed settings reach in the windows.

#include "frame/cmdregistry.h"
#include "edit/vientry.h"
#include "outline/ui/outlinebar.h"
#include "settings/globalsettings.h"
#include "settings/ui/colorsheetdlg.h"
#include "settings/ui/settingshost.h"
#include "settings/ui/settingswiring.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/znapp.h"
#include "views/ui/outputbar.h"
#include "view/ui/colorref.h"

#include <QTimer>

#include <set>

// Bridges the settings commands to the running program: calls go on to the frame, the application
// or the document manager, and nothing is cached here. The frame owns this object through
// m_settingsHost, and both pointers are borrowed. Methods that return references, such as keyMaps
// and userMenu, cannot report a missing application, so m_app must be set before they are called.
class CMainFrameSettingsHost final : public ISettingsHost {
public:
    CMainFrameSettingsHost(CMainFrame *frame, CZnApp *app) : m_frame(frame), m_app(app) {}

    QWidget *settingsWindow() override { return m_frame; }
    CGlobalSettings *globalSettings() override
    {
        // The application's settings win; the shared instance serves when there is no application
        // or it has none to give.
        return m_app && m_app->getGlobalSettings() ? m_app->getGlobalSettings() : globalSettingsInstance();
    }
    CTypeSettingsMgr *typeSettingsMgr() override { return m_app ? m_app->getTypeSettingsMgr() : nullptr; }
    CKeyMapSet &keyMaps() override { return m_app->keyMaps(); }

    std::vector<CTypeSettings *> openDocumentTypes() override
    {
        // The vector keeps the order of first appearance and the set filters repeats: documents of
        // types A, B, A give A, B. Documents without type settings are left out.
        std::vector<CTypeSettings *> out;
        std::set<CTypeSettings *> seen;
        if (CDocManager *m = CDocManager::instance()) {
            for (CZnDoc *d : m->documents()) {
                CTypeSettings *ts = d->typeSettings();
                if (ts && seen.insert(ts).second)
                    out.push_back(ts);
            }
        }
        return out;
    }
    std::optional<SSettingsDocument> activeDocument() override
    {
        CDocManager *m = CDocManager::instance();
        CZnDoc *doc = m ? m->activeDocument() : nullptr;
        if (!doc)
            return std::nullopt;
        return SSettingsDocument{doc->typeSettings(), doc->pathName()};
    }
    bool isTypeNameInUse(const QString &name) override { return m_app && m_app->isTypeNameInUse(name); }

    void settingsDialogStarts() override
    {
        // The timer stays stopped until settingsDialogEnded calls restartAutoSaveTimer, so the two
        // calls must come in pairs, also when the dialog is cancelled.
        if (m_frame->m_autoSaveTimer)
            m_frame->m_autoSaveTimer->stop();
    }
    void settingsDialogEnded() override
    {
        m_frame->restartAutoSaveTimer();
        m_frame->setStatusText(QString());
    }
    void saveFramePlacement() override
    {
        m_frame->saveWindowPlacement(QStringLiteral("SavedWindowPosSize"));
        m_frame->saveOutlineBarSize();
    }

    void applyOutlineBarColors() override
    {
        if (COutlineBar *bar = getOutlineBar())
            bar->applyColorSettings();
    }
    void reloadOutputBar(bool colorsOnly, bool hide) override
    {
        if (COutputBar *bar = m_app ? m_app->outputBar() : nullptr) {
            if (colorsOnly)
                bar->reloadColors();
            else
                bar->reloadSettings();
        }
        // Hiding does not depend on the reload above: a bar that is about to be hidden has still
        // been told to reload.
        if (hide && m_frame->m_outputBar)
            m_frame->m_outputBar->hide();
    }
    void reapplySettingsToDocuments() override
    {
        if (m_app) {
            m_app->reapplySettingsToDocuments(nullptr, false);
            // The cast gives the null pointer a type, which selects the form that takes a view.
            m_app->reapplySettingsToDocuments(static_cast<CZnView *>(nullptr));
        }
    }
    void reassignTypeSettings() override { m_app->reassignTypeSettings(); }
    void refreshAllFrameTitles() override
    {
        if (m_app)
            m_app->refreshAllFrameTitles();
    }
    void resetViEngine() override
    {
        if (CViEngine *vi = m_app ? m_app->viEngine() : nullptr)
            viReset(*vi);
    }
    void reloadCharEquivalents() override
    {
        if (CViEngine *vi = m_app ? m_app->viEngine() : nullptr)
            viLoadCharEquivalents(*vi);
    }
    void setTabBarVisible(bool visible) override { m_frame->setTabBarVisible(visible); }
    void updateModePanes() override { m_frame->updateModePanes(); }

    void rebuildKeyTables() override
    {
        // Rebuilding comes first, so that the table chosen for the current mode is a new one.
        m_app->rebuildAccelerators();
        m_frame->selectAccelTableForMode();
    }
    void rebuildMainMenu() override { m_frame->rebuildMainMenu(); }
    void applyUserMenu(const CUserMenu &menu) override { m_app->applyUserMenu(menu); }
    const CUserMenu &userMenu() override { return m_app->userMenu(); }
    void showHelpTopic(const QString &topic) override { m_frame->showHelpTopic(topic, false); }

private:
    CMainFrame *m_frame;
    CZnApp *m_app;
};

void CMainFrame::installSettingsCommands()
{
    // The host is made first because the commands object is constructed on a reference to it.
    m_settingsHost = std::make_unique<CMainFrameSettingsHost>(this, m_app);
    m_settings = std::make_unique<CSettingsCommands>(*m_settingsHost);
}

void CMainFrame::openGlobalSettingsDialog(int page)
{
    // When this hook is set, it replaces the dialog entirely.
    if (globalSettingsDialog)
        globalSettingsDialog(page);
    else
        m_settings->openGlobalSettingsDialog(page);
}

void CMainFrame::openTypeSettingsDialog(CTypeSettings *ts, CZnDoc *doc, int page)
{
    // Without a document the engine editor is null and the flag false, so the type is edited on
    // its own.
    m_settings->openTypeSettingsDialog(ts, doc ? doc->engineEdit() : nullptr, doc != nullptr, page);
}

namespace {

void bindSettingsCommands(CCommandMap &m, CMainFrame *f)
{
    registerSettingsCommands(m, f->settingsCommands(), f);
    setColorRefConverter(colorFromRef);
}

// Constructing this object while the program initialises its statics hands the binder to the
// command registry; nothing else here refers to it.
const CCommandRegistration kSettingsCommands(ECmdScope::MainFrame, 10, "settings", &bindSettingsCommands);

}  // namespace
