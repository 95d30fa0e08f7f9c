// The settings dialogs the main frame opens and what their results change in
// the running editor: the global and type settings dialogs, the output
// settings, the display-font size, and settings export and import.

#include "shell/ui/settingswiring.h"
#include "frame/cmdregistry.h"

#include "edit/viengine.h"
#include "engine/editengine.h"
#include "engine/pathutil.h"
#include "outline/ui/outlinebar.h"
#include "settings/cmdids.h"
#include "settings/globalsettings.h"
#include "settings/globalsettings_store.h"
#include "settings/menu.h"
#include "settings/typesettings.h"
#include "settings/typesettingsmgr.h"
#include "settings/colorsheet.h"
#include "settings/ui/colorsheetdlg.h"
#include "settings/ui/keycustomizedlg.h"
#include "settings/ui/menucustomizedlg.h"
#include "settings/ui/propertylist.h"
#include "settings/ui/settingsdlg.h"
#include "settings/ui/typemgrdlg.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "views/ui/outputbar.h"
#include "shell/ui/znapp.h"
#include "doc/zndoc.h"
#include "view/ui/znview.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

#include <set>

namespace {

// The remembered page of each dialog (the global one and the type one).
int g_globalPage = 0;
// Both pages last for the run of the program and change only when a dialog is accepted. They are
// used only when a dialog is opened with page 0.
int g_typePage = 0;

CGlobalSettings *globals()
{
    CZnApp *app = znApp();
    return app && app->getGlobalSettings() ? app->getGlobalSettings() : globalSettingsInstance();
}

void reloadOutputBar(CZnApp *app, bool colorsOnly)
{
    if (COutputBar *bar = app ? app->outputBar() : nullptr) {
        if (colorsOnly)
            bar->reloadColors();
        else
            bar->reloadSettings();
    }
}

// Fonts, tab stops, ruled-line columns and help files of a type follow its values.
void rereadDependentData(CTypeSettings *ts, int dpi)
{
    if (!ts)
        return;
    // The DPI goes in before createFont, so that a font sized from it sees the new value.
    ts->setDpi(dpi);
    ts->createFont();
    ts->parseTabPositions();
    ts->parseVertKeisenCols();
    ts->loadHelpFiles();
}

std::vector<CTypeSettings *> openDocumentTypes()
{
    // Types are listed once, in order of first appearance: three documents of which two share a
    // type give two entries. Callers write values into the entries, which a repeated entry would
    // do twice.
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

CZnDoc *activeDocument()
{
    CDocManager *m = CDocManager::instance();
    return m ? m->activeDocument() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- global settings

void CMainFrame::openGlobalSettingsDialog(int page)
{
    if (globalSettingsDialog) {
        // The hook takes over the whole job: the timer is not stopped and no result is applied
        // here.
        globalSettingsDialog(page);
        return;
    }
    CGlobalSettings *g = globals();
    if (!g)
        return;
    // The timer is stopped only after the early returns above, since the restart that pairs with
    // it stands at the end of the method.
    if (m_autoSaveTimer)
        m_autoSaveTimer->stop();
    CSettingsDlg dlg(this);
    dlg.global = g;
    dlg.section = page;
    // A given page is opened as a section, with -1 passed as the record. With page 0 the
    // remembered record is used: after accepting on record 7, the next call with 0 selects 7,
    // while a call with 3 passes section 3 and -1.
    dlg.recordToSelect = page ? -1 : g_globalPage;
    dlg.saveFramePlacement = [this] {
        saveWindowPlacement(QStringLiteral("SavedWindowPosSize"));
        saveOutlineBarSize();
    };
    if (dlg.exec() == QDialog::Accepted) {
        g_globalPage = dlg.lastRecord();
        applyGlobalSettingsResult();
    }
    restartAutoSaveTimer();
    setStatusText(QString());
}

// Stores the global settings and pushes them out to the bars, documents, titles and vi engine. It
// uses globals() untested, so it may be called only when settings exist, as
// openGlobalSettingsDialog has checked.
void CMainFrame::applyGlobalSettingsResult()
{
    CGlobalSettings *g = globals();
    g->parseWikiLinkTag();
    g->saveToRegistry();
    if (COutlineBar *bar = getOutlineBar())
        bar->applyColorSettings();
    // The bar is only hidden here; switching the flag on does not show it.
    if (!g->bools[GB::outputViewOrBar] && m_outputBar)
        m_outputBar->hide();
    reloadOutputBar(m_app, false);
    if (m_app) {
        m_app->reapplySettingsToDocuments(nullptr, false);
        m_app->reapplySettingsToDocuments(static_cast<CZnView *>(nullptr));
        m_app->refreshAllFrameTitles();
        if (CViEngine *vi = m_app->viEngine())
            vi->loadCharEquivalents();
    }
    setTabBarVisible(g->bools[GB::MDITabs]);
    applyTopmost();
}

void CMainFrame::applyTopmost()
{
    const bool on = globals() && globals()->bools[GB::wndTopMoset];
    // Leaving early matters because changing a window flag makes Qt hide the window; without this
    // test, applying unchanged settings would hide and show the frame again.
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == on)
        return;
    // Read before the flag changes, since setWindowFlag hides the window. A frame that was hidden
    // stays hidden.
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible)
        show();
}

// ---------------------------------------------------------------- type settings

void CMainFrame::openTypeSettingsDialog(CTypeSettings *ts, CZnDoc *doc, int page)
{
    CGlobalSettings *g = globals();
    if (!ts || !g)
        return;
    if (m_autoSaveTimer)
        m_autoSaveTimer->stop();
    CEditEngine *engine = doc ? doc->engine() : nullptr;
    // When the engine owns its type settings, the dialog edits that private object instead of the
    // ts passed in.
    const bool ownSettings = engine && engine->typeSettingsOwned;
    CSettingsDlg dlg(this);
    dlg.global = g;
    dlg.type = ownSettings ? engine->typeSettings : ts;
    dlg.section = page;
    dlg.recordToSelect = page ? -1 : g_typePage;
    dlg.docHasOwnSettings = ownSettings;
    dlg.hasDocument = doc != nullptr;
    dlg.saveFramePlacement = [this] {
        saveWindowPlacement(QStringLiteral("SavedWindowPosSize"));
        saveOutlineBarSize();
    };
    if (dlg.exec() == QDialog::Accepted) {
        g_typePage = dlg.lastRecord();
        g->parseWikiLinkTag();
        g->saveToRegistry();
        std::vector<CTypeSettings *> affected;
        const int scope = dlg.scope();
        if (scope == ScopeDocument && engine) {
            if (!ownSettings) {
                // The document gets its first private settings: the dialog's copy moves to the
                // engine, which takes over its ownership. Neither this case nor the one below
                // calls save(), as the values belong to the document alone.
                std::unique_ptr<CTypeSettings> copy = dlg.takeDocumentCopy();
                if (copy) {
                    // The pointer is recorded before release() empties the unique_ptr; afterwards
                    // copy.get() would be null.
                    affected.push_back(copy.get());
                    engine->setTypeSettings(copy.release(), true);
                }
            } else {
                affected.push_back(engine->typeSettings);
            }
        } else if (scope == ScopeOpenTypes || scope == ScopeAllTypes) {
            std::vector<CTypeSettings *> targets;
            if (scope == ScopeOpenTypes) {
                targets = openDocumentTypes();
            } else if (CTypeSettingsMgr *mgr = m_app ? m_app->getTypeSettingsMgr() : nullptr) {
                QStringList names;
                mgr->collectTypeNames(names);
                for (const QString &n : names)
                    targets.push_back(mgr->typeSettings(n));
            }
            for (CTypeSettings *t : targets) {
                // The name currentDocTypeName marks settings private to a document, which this
                // loop neither changes nor saves.
                if (!t || t->name == currentDocTypeName)
                    continue;
                dlg.list()->applyValues(nullptr, t, true);
                t->save();
                affected.push_back(t);
            }
            // The edited type may not be among the targets, for instance when no open document
            // uses it. With targets A and B and ts as C, the list ends as A, B, C.
            if (std::find(affected.begin(), affected.end(), ts) == affected.end()) {
                ts->save();
                affected.push_back(ts);
            }
        } else {
            // Reached for the remaining scopes, and also for ScopeDocument when there is no
            // document engine to hold private settings.
            ts->save();
            affected.push_back(ts);
        }
        // The floor of 72 covers a display that reports too little: 96 stays 96, and 0 becomes 72.
        const int dpi = std::max(72, logicalDpiY());
        for (CTypeSettings *t : affected)
            rereadDependentData(t, dpi);
        if (COutlineBar *bar = getOutlineBar())
            bar->applyColorSettings();
        reloadOutputBar(m_app, true);
        if (!g->bools[GB::outputViewOrBar] && m_outputBar)
            m_outputBar->hide();
        g->parseSeqNumLists();
        applyTopmost();
        if (m_app) {
            if (!g->bools[GB::vi]) {
                if (CViEngine *vi = m_app->viEngine())
                    vi->reset();
            }
            m_app->reapplySettingsToDocuments(nullptr, false);
            m_app->reapplySettingsToDocuments(static_cast<CZnView *>(nullptr));
            m_app->refreshAllFrameTitles();
            if (CViEngine *vi = m_app->viEngine())
                vi->loadCharEquivalents();
        }
        setTabBarVisible(g->bools[GB::MDITabs]);
        updateModePanes();
    }
    restartAutoSaveTimer();
    setStatusText(QString());
}

void CMainFrame::showTypeSettingsForOutput()
{
    CTypeSettingsMgr *mgr = m_app ? m_app->getTypeSettingsMgr() : nullptr;
    if (!mgr)
        return;
    // No document is passed, so no private settings can result, and an accepted ScopeDocument
    // would save the type itself. A page other than 0 bypasses the remembered record, yet
    // accepting still overwrites it.
    openTypeSettingsDialog(mgr->typeSettings(QStringLiteral("Output")), nullptr, 19);
    reloadOutputBar(m_app, false);
}

// ---------------------------------------------------------------- export and import

void CMainFrame::exportSettings()
{
    CTypeSettingsMgr *mgr = m_app ? m_app->getTypeSettingsMgr() : nullptr;
    if (!mgr)
        return;
    CSettingsSaveDlg dlg(this, 3);
    dlg.setWindowTitle(QStringLiteral("設定保存"));
    dlg.setNameFilter(QStringLiteral("設定ファイル(*.stg)"));
    dlg.setDefaultSuffix(QStringLiteral("stg"));
    dlg.setDirectory(CSettingsStore::instance().programDir());
    dlg.selectFile(QStringLiteral("zuno.stg"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty() || dlg.selectedFiles().first().isEmpty())
        return;
    const QString path = dlg.selectedFiles().first();
    CZnDoc *doc = activeDocument();
    CTypeSettings *current = doc ? doc->typeSettings() : nullptr;
    int which = dlg.typeChoice();
    // Choice 1 relies on the active document's type; without one it becomes 0, so that exportStg
    // is not asked to use a missing type.
    if (which == 1 && !current)
        which = 0;
    // This must come first: the key and menu sections are added to the same path afterwards, and a
    // failure here stops before either is written.
    if (!mgr->exportStg(path, dlg.saveGlobal(), which, current, dlg.saveTypeMap())) {
        QMessageBox::warning(this, QStringLiteral("Zuno"), QStringLiteral("%1 に書き込めません。").arg(path));
        return;
    }
    if (dlg.saveKeys())
        m_app->keyMaps().writeKeySettingsSections(path);
    if (dlg.saveMenus()) {
        CUserMenu menu;
        menu.loadOrDefault();
        menu.appendToFile(path);
    }
}

void CMainFrame::importSettings()
{
    CTypeSettingsMgr *mgr = m_app ? m_app->getTypeSettingsMgr() : nullptr;
    if (!mgr)
        return;
    const QString path =
        QFileDialog::getOpenFileName(this,
                                     QStringLiteral("設定読み込み"),
                                     CSettingsStore::instance().programDir() + QStringLiteral("/zuno.stg"),
                                     QStringLiteral("設定ファイル(*.stg)"));
    if (path.isEmpty())
        return;
    importSettingsFrom(path);
}

bool CMainFrame::importSettingsFrom(const QString &path)
{
    // The manager is reached through m_app, so once it is known to be non-null, m_app can be used
    // below without a test.
    CTypeSettingsMgr *mgr = m_app ? m_app->getTypeSettingsMgr() : nullptr;
    if (!mgr || !mgr->importStg(path))
        return false;
    m_app->keyMaps().readKeySettingsSections(path);
    // Imported bindings take effect at once.
    m_app->keyMaps().saveKeyMapsToRegistry();
    // The accelerators are rebuilt from the key maps just read, and the table for the current mode
    // is chosen from the result, so these two steps keep this order.
    m_app->rebuildAccelerators();
    selectAccelTableForMode();
    CUserMenu menu;
    // A file without a menu list, or with an empty one, leaves the current menu as it is.
    if (menu.readFromFile(path) && menu.hasList() && !menu.items()->isEmpty()) {
        menu.saveToRegistry();
        m_app->applyUserMenu(menu);
    }
    if (COutlineBar *bar = getOutlineBar())
        bar->applyColorSettings();
    reloadOutputBar(m_app, true);
    mgr->refreshAllFonts();
    m_app->reapplySettingsToDocuments(nullptr, false);
    m_app->reapplySettingsToDocuments(static_cast<CZnView *>(nullptr));
    globals()->saveToRegistry();
    mgr->saveToRegistry();
    if (CViEngine *vi = m_app->viEngine())
        vi->loadCharEquivalents();
    return true;
}

// ---------------------------------------------------------------- keys

void CMainFrame::customizeKeys()
{
    if (!m_app)
        return;
    CKeyCustomizeDlg dlg(this);
    // The dialog works on a copy, so cancelling needs no undo. refreshKeys follows because the
    // maps are filled after the dialog was constructed.
    copyKeyMaps(dlg.maps(), m_app->keyMaps());
    dlg.refreshKeys();
    if (dlg.exec() != QDialog::Accepted)
        return;
    copyKeyMaps(m_app->keyMaps(), dlg.maps());
    m_app->rebuildAccelerators();
    selectAccelTableForMode();
    m_app->keyMaps().saveKeyMapsToRegistry();
    rebuildMainMenu();
}

// ---------------------------------------------------------------- menus

void CMainFrame::customizeMenus()
{
    CGlobalSettings *g = globals();
    if (!m_app || !g)
        return;
    CUserMenu menu;
    menu.loadOrDefault();
    CMenuCustomizeDlg dlg(menu, g->bools[GB::menuHanKana] != 0, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    g->bools[GB::menuHanKana] = dlg.hanKana() ? 1 : 0;
    g->saveToRegistry();
    m_app->applyUserMenu(menu);
    // A reset removes the stored value, so that loadOrDefault finds none next time; a change
    // stores the menu; otherwise storage is left alone.
    if (dlg.changeState() == CMenuCustomizeModel::Reset)
        CUserMenu::deleteMenuRegistryValue();
    else if (dlg.changeState() == CMenuCustomizeModel::Changed)
        menu.saveToRegistry();
}

// ---------------------------------------------------------------- colours

void CMainFrame::openTypeFlagsSheet(CTypeSettings *ts)
{
    if (!ts)
        return;
    // Handed to the sheet so that it can refresh the documents while open, and called once more at
    // the end.
    const auto reapply = [this] {
        if (m_app) {
            m_app->reapplySettingsToDocuments(nullptr, false);
            m_app->reapplySettingsToDocuments(static_cast<CZnView *>(nullptr));
        }
    };
    CColorPropertySheet sheet(*ts, this);
    sheet.reapply = reapply;
    sheet.showHelp = [this](const QString &topic) { showHelpTopic(topic, false); };
    if (sheet.exec() == QDialog::Accepted) {
        const SColorSheetResult result = sheet.result();
        std::vector<CTypeSettings *> targets;
        if (result.scope == ColorScopeOpenTypes) {
            targets = openDocumentTypes();
        } else if (result.scope == ColorScopeAllTypes) {
            if (CTypeSettingsMgr *mgr = m_app ? m_app->getTypeSettingsMgr() : nullptr) {
                QStringList names;
                mgr->collectTypeNames(names);
                for (const QString &n : std::as_const(names))
                    targets.push_back(mgr->typeSettings(n));
            }
        }
        applyColorSheetResult(*ts, result, targets, true);
        // A type of its own document is never saved under the type's name.
        if (ts->name != currentDocTypeName)
            ts->save();
        if (COutlineBar *bar = getOutlineBar())
            bar->applyColorSettings();
    }
    // Runs after cancel too, so that the documents end up showing the values the type finally
    // holds.
    reapply();
}

// ---------------------------------------------------------------- file types

void CMainFrame::manageFileTypes()
{
    CTypeSettingsMgr *mgr = m_app ? m_app->getTypeSettingsMgr() : nullptr;
    if (!mgr)
        return;
    CTypePropMgrDlg dlg(*mgr, this);
    dlg.typeInUse = [this](const QString &name) { return m_app->isTypeNameInUse(name); };
    // The type is saved when the nested dialog returns, accepted or not. The name must be one the
    // manager knows, as ts is used without a test.
    dlg.openTypeSettings = [this, mgr](const QString &name) {
        CTypeSettings *ts = mgr->typeSettings(name);
        openTypeSettingsDialog(ts, nullptr, 0);
        ts->save();
    };
    dlg.settingsChanged = [this] {
        m_app->reapplySettingsToDocuments(nullptr, false);
        m_app->reapplySettingsToDocuments(static_cast<CZnView *>(nullptr));
    };
    dlg.exec();
    // The result of exec() is ignored: the dialog is given the manager itself, so changes made
    // there are stored however it closes.
    globals()->saveToRegistry();
    mgr->saveToRegistry();
    m_app->reassignTypeSettings();
}

void CMainFrame::mapExtensionToType()
{
    CTypeSettingsMgr *mgr = m_app ? m_app->getTypeSettingsMgr() : nullptr;
    CZnDoc *doc = activeDocument();
    if (!mgr || !doc)
        return;
    // Only the part after the last dot counts: notes.tar.gz gives gz, and a name without a dot
    // gives an empty string.
    const QString ext = QFileInfo(doc->pathName()).suffix();
    CTypeMapDlg dlg(*mgr, ext, this);
    if (dlg.exec() != QDialog::Accepted || dlg.typeName().isEmpty())
        return;
    // The extension is read back from the dialog, not taken from ext, so a value edited there is
    // the one that gets mapped.
    mgr->mapExtensions(dlg.extension(), dlg.typeName());
    mgr->saveToRegistry();
    m_app->reassignTypeSettings();
}

// ---------------------------------------------------------------- commands

bool askPrivilegedValues(QWidget *parent, const QString &typeName, const QStringList &entries)
{
    QString text = QStringLiteral("次の設定はプログラムやスクリプトを実行します。\n");
    text += typeName.isEmpty() ? QStringLiteral("[グローバル設定]\n") : QStringLiteral("[タイプ %1]\n").arg(typeName);
    for (const QString &e : entries)
        text += e + u'\n';
    text += QStringLiteral("\nこれらの値を適用しますか？");
    // No is the default button, and an answer other than Yes, including closing the box, refuses
    // the values.
    return QMessageBox::question(
               parent, QStringLiteral("Zuno"), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

// The settings dialog, output settings, export and import commands; installs
// the confirmation of privileged values.
static void bindSettingsCommands(CCommandMap &m, CMainFrame *f)
{
    m.on(ID_SETTINGS_DIALOG, [f] { f->openGlobalSettingsDialog(0); });
    m.on(ID_OUTPUT_SETTINGS, [f] { f->showTypeSettingsForOutput(); });
    m.on(ID_OUTPUT_COLOR_SETTINGS, [f] {
        CZnApp *app = znApp();
        CTypeSettingsMgr *mgr = app ? app->getTypeSettingsMgr() : nullptr;
        if (!mgr)
            return;
        f->openTypeFlagsSheet(mgr->typeSettings(QStringLiteral("Output")));
        // The full reload follows even a cancelled sheet.
        reloadOutputBar(app, false);
    });
    m.on(ID_CUSTOMIZE_KEYS, [f] { f->customizeKeys(); });
    m.on(ID_CUSTOMIZE_MENUS, [f] { f->customizeMenus(); });
    m.on(ID_TYPE_SETTINGS_MANAGER, [f] { f->manageFileTypes(); });
    m.on(ID_EXTENSION_TYPE_SETTINGS, [f] { f->mapExtensionToType(); });
    m.on(ID_SETTINGS_SAVE, [f] { f->exportSettings(); });
    m.on(ID_SETTINGS_LOAD, [f] { f->importSettings(); });
    setColorRefConverter(colorFromRef);
    // The hook keeps f as the parent for its message box, so the frame must be alive whenever the
    // hook is called.
    setPrivilegedConfirm(
        [f](const QString &typeName, const QStringList &entries) { return askPrivilegedValues(f, typeName, entries); });
}

const CCommandRegistration kSettingsCommands(ECmdScope::MainFrame, 10, "settings", &bindSettingsCommands);
