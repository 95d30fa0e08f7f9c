// The settings dialogs the main frame opens and what their results change in
// the running editor: the global and type settings dialogs, the output
// settings, the display-font size, and settings export and import.

#include "settings/ui/settingswiring.h"

#include "engine/effectgate.h"
#include "engine/engineedit.h"
#include "engine/plantedkeys.h"
#include "frame/commandtarget.h"
#include "settings/cmdids_output.h"
#include "settings/cmdids_settings.h"
#include "settings/colorsheet.h"
#include "settings/globalsettings.h"
#include "settings/globalsettings_store.h"
#include "settings/keyassignjudge.h"
#include "settings/keymap.h"
#include "settings/menu.h"
#include "settings/typesettings.h"
#include "settings/typesettingsmgr.h"
#include "settings/ui/colorsheetdlg.h"
#include "settings/ui/keycustomizedlg.h"
#include "settings/ui/menucustomizedlg.h"
#include "settings/ui/propertylist.h"
#include "settings/ui/settingsdlg.h"
#include "settings/ui/settingshost.h"
#include "settings/ui/typemgrdlg.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>

#include <algorithm>

namespace {

// Key and menu assignments decide what the user's later keys and menu picks
// run: a change made while a script's request runs (the script opened the
// dialog or named the file) is a privileged setting.
bool assignmentsMayChange(const char *what)
{
    // The commands ask this before they write a binding or a menu, so a refusal leaves the key
    // maps and the user menu as they were.
    return effectAllowed(EEffect::Setting, QLatin1String(what));
}

}  // namespace

namespace {

// The remembered page of each dialog (the global one and the type one).
int g_globalPage = 0;
// Written only after OK, so a cancelled dialog does not move the remembered page; both pages start
// at 0 in each run of the program.
int g_typePage = 0;

// Fonts, tab stops, ruled-line columns and help files of a type follow its values.
void rereadDependentData(CTypeSettings *ts, int dpi)
{
    if (!ts)
        return;
    // The resolution comes first, so that the font made next is built for it.
    ts->setDpi(dpi);
    ts->createFont();
    ts->parseTabPositions();
    ts->parseVertKeisenCols();
    ts->loadHelpFiles();
}

}  // namespace

// ---------------------------------------------------------------- global settings

void CSettingsCommands::openGlobalSettingsDialog(int page)
{
    CGlobalSettings *g = m_host.globalSettings();
    if (!g)
        return;
    // There is no return between this call and settingsDialogEnded, so the pair stays balanced
    // after Cancel too. The check for missing settings has to stay above it.
    m_host.settingsDialogStarts();
    CSettingsDlg dlg(m_host.settingsWindow());
    dlg.global = g;
    dlg.section = page;
    // Page 0 asks for no particular page and brings back the remembered one. With g_globalPage at
    // 4, page 0 selects record 4, while page 16 passes section 16 and record -1, so the remembered
    // page does not compete with it.
    dlg.recordToSelect = page ? -1 : g_globalPage;
    dlg.saveFramePlacement = [this] { m_host.saveFramePlacement(); };
    if (dlg.exec() == QDialog::Accepted) {
        g_globalPage = dlg.lastRecord();
        applyGlobalSettingsResult();
    }
    m_host.settingsDialogEnded();
}

// Runs after OK only and relies on the caller's check that the global settings exist. The values
// are parsed and stored first; then the bars, documents, titles and tab bar are told to take them.
void CSettingsCommands::applyGlobalSettingsResult()
{
    CGlobalSettings *g = m_host.globalSettings();
    g->parseWikiLinkTag();
    g->saveToRegistry();
    m_host.applyOutlineBarColors();
    // The second argument is hide: with outputViewOrBar at 0 it becomes true and the bar goes
    // away. The first is false because more than the colours may have changed.
    m_host.reloadOutputBar(false, !g->bools[GB::outputViewOrBar]);
    m_host.reapplySettingsToDocuments();
    m_host.refreshAllFrameTitles();
    m_host.reloadCharEquivalents();
    m_host.setTabBarVisible(g->bools[GB::MDITabs]);
    applyTopmost();
}

void CSettingsCommands::applyTopmost()
{
    CGlobalSettings *g = m_host.globalSettings();
    QWidget *w = m_host.settingsWindow();
    // Missing global settings count as "not on top".
    const bool on = g && g->bools[GB::wndTopMoset];
    // Returns when the flag already has the wanted state, because changing a window flag makes Qt
    // hide the window; without this test each OK would hide and show the main frame.
    if (!w || bool(w->windowFlags() & Qt::WindowStaysOnTopHint) == on)
        return;
    // Read before the flag changes, since setWindowFlag hides the window and isVisible would then
    // be false. A frame that was hidden before stays hidden.
    const bool visible = w->isVisible();
    w->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible)
        w->show();
}

// ---------------------------------------------------------------- type settings

void CSettingsCommands::openTypeSettingsDialog(CTypeSettings *ts, CEngineEdit *engine, bool hasDocument, int page)
{
    CGlobalSettings *g = m_host.globalSettings();
    if (!ts || !g)
        return;
    m_host.settingsDialogStarts();
    // A document can own its settings instead of sharing those of its type. The dialog then edits
    // the engine's settings, and ts is not what it shows.
    const bool ownSettings = engine && engine->typeSettingsOwned();
    CSettingsDlg dlg(m_host.settingsWindow());
    dlg.global = g;
    dlg.type = ownSettings ? engine->typeSettings() : ts;
    dlg.section = page;
    dlg.recordToSelect = page ? -1 : g_typePage;
    dlg.docHasOwnSettings = ownSettings;
    dlg.hasDocument = hasDocument;
    dlg.saveFramePlacement = [this] { m_host.saveFramePlacement(); };
    if (dlg.exec() == QDialog::Accepted) {
        g_typePage = dlg.lastRecord();
        g->parseWikiLinkTag();
        g->saveToRegistry();
        // Collects the settings whose derived data must be read again below. Each scope branch
        // adds what it changed; the list can stay empty when the dialog hands out no document
        // copy.
        std::vector<CTypeSettings *> affected;
        const int scope = dlg.scope();
        // Document scope needs an engine to hold the settings. Without one, as when the type
        // manager opens the dialog, this test fails and the last branch saves ts instead.
        if (scope == ScopeDocument && engine) {
            if (!ownSettings) {
                std::unique_ptr<CTypeSettings> copy = dlg.takeDocumentCopy();
                if (copy) {
                    // The pointer is noted before release(), after which copy.get() would be null.
                    // Ownership passes to the engine, and the true marks the settings as its own,
                    // so nothing here may delete them.
                    affected.push_back(copy.get());
                    engine->setTypeSettings(copy.release(), true);
                }
            } else {
                // The dialog was already working on the document's own settings, so there is no
                // copy to hand over and nothing is saved under a type's name.
                affected.push_back(engine->typeSettings());
            }
        } else if (scope == ScopeOpenTypes || scope == ScopeAllTypes) {
            // With all types asked for but no manager, this stays empty and ts alone is saved
            // below.
            std::vector<CTypeSettings *> targets;
            if (scope == ScopeOpenTypes) {
                targets = m_host.openDocumentTypes();
            } else if (CTypeSettingsMgr *mgr = m_host.typeSettingsMgr()) {
                QStringList names;
                mgr->collectTypeNames(names);
                for (const QString &n : names)
                    targets.push_back(mgr->typeSettings(n));
            }
            for (CTypeSettings *t : targets) {
                // Settings owned by a document carry the name currentDocTypeName. They are left
                // out, because saving them would store one document's values as if they were a
                // type.
                if (!t || t->name == currentDocTypeName)
                    continue;
                // The dialog object is still alive after exec, and its list writes the values into
                // one target after the other.
                dlg.list()->applyValues(nullptr, t, true);
                t->save();
                affected.push_back(t);
            }
            // The type the dialog was opened for need not be among the targets, for example when
            // no open document uses it. With targets A and B, ts = C gives A, B, C, while ts = A
            // stays at A, B, so it is neither saved nor read again twice.
            if (std::find(affected.begin(), affected.end(), ts) == affected.end()) {
                ts->save();
                affected.push_back(ts);
            }
        } else {
            ts->save();
            affected.push_back(ts);
        }
        QWidget *window = m_host.settingsWindow();
        // Without a window the value is 0 and max raises it to 72, so fonts never get a resolution
        // of zero; a usual 96 stays 96.
        const int dpi = std::max(72, window ? window->logicalDpiY() : 0);
        // Fonts, tab stops and columns are rebuilt before reapplySettingsToDocuments below, so
        // that the documents do not pick up data derived from the old values.
        for (CTypeSettings *t : affected)
            rereadDependentData(t, dpi);
        m_host.applyOutlineBarColors();
        m_host.reloadOutputBar(true, !g->bools[GB::outputViewOrBar]);
        g->parseSeqNumLists();
        applyTopmost();
        // The vi engine is reset only while vi is switched off; with vi on, an OK in this dialog
        // leaves its state alone.
        if (!g->bools[GB::vi])
            m_host.resetViEngine();
        m_host.reapplySettingsToDocuments();
        m_host.refreshAllFrameTitles();
        m_host.reloadCharEquivalents();
        m_host.setTabBarVisible(g->bools[GB::MDITabs]);
        m_host.updateModePanes();
    }
    m_host.settingsDialogEnded();
}

void CSettingsCommands::showTypeSettingsForOutput()
{
    CTypeSettingsMgr *mgr = m_host.typeSettingsMgr();
    if (!mgr)
        return;
    // No engine and no document are passed, so the result goes to types and not to a document. A
    // missing "Output" type is null, on which the dialog call returns at once.
    openTypeSettingsDialog(mgr->typeSettings(QStringLiteral("Output")), nullptr, false, 19);
    // Runs after Cancel as well. The dialog's own update reloads only the colours and may hide the
    // bar; this one reloads everything and does not hide it.
    m_host.reloadOutputBar(false, false);
}

void CSettingsCommands::showOutputColors()
{
    CTypeSettingsMgr *mgr = m_host.typeSettingsMgr();
    if (!mgr)
        return;
    // A missing type is null here and the sheet does not open; the bar is reloaded in either case.
    openTypeFlagsSheet(mgr->typeSettings(QStringLiteral("Output")));
    m_host.reloadOutputBar(false, false);
}

// ---------------------------------------------------------------- export and import

void CSettingsCommands::exportSettings()
{
    CTypeSettingsMgr *mgr = m_host.typeSettingsMgr();
    if (!mgr)
        return;
    CSettingsSaveDlg dlg(m_host.settingsWindow(), 3);
    dlg.setWindowTitle(QStringLiteral("設定保存"));
    dlg.setNameFilter(QStringLiteral("設定ファイル(*.stg)"));
    dlg.setDefaultSuffix(QStringLiteral("stg"));
    dlg.setDirectory(CSettingsStore::instance().programDir());
    dlg.selectFile(QStringLiteral("zuno.stg"));
    // The list is tested for being empty before first(), which must not be called on an empty
    // list.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty() || dlg.selectedFiles().first().isEmpty())
        return;
    const QString path = dlg.selectedFiles().first();
    const std::optional<SSettingsDocument> doc = m_host.activeDocument();
    CTypeSettings *current = doc ? doc->type : nullptr;
    int which = dlg.typeChoice();
    // Choice 1 stands for the active document's type. With no document open, or one without a
    // type, it falls back to 0, so exportStg is not asked for a type that is null.
    if (which == 1 && !current)
        which = 0;
    // Writes the file first; the key sections and the menu are then added to it. A failure ends
    // the command here, before either is written.
    if (!mgr->exportStg(path, dlg.saveGlobal(), which, current, dlg.saveTypeMap())) {
        QMessageBox::warning(
            m_host.settingsWindow(), QStringLiteral("Zuno"), QStringLiteral("%1 に書き込めません。").arg(path));
        return;
    }
    if (dlg.saveKeys())
        m_host.keyMaps().writeKeySettingsSections(path);
    if (dlg.saveMenus()) {
        // Exports the stored menu, or the default one when none is stored, read afresh instead of
        // taken from the menu in use.
        CUserMenu menu;
        menu.loadOrDefault();
        menu.appendToFile(path);
    }
}

void CSettingsCommands::importSettings()
{
    CTypeSettingsMgr *mgr = m_host.typeSettingsMgr();
    if (!mgr)
        return;
    const QString path =
        QFileDialog::getOpenFileName(m_host.settingsWindow(),
                                     QStringLiteral("設定読み込み"),
                                     CSettingsStore::instance().programDir() + QStringLiteral("/zuno.stg"),
                                     QStringLiteral("設定ファイル(*.stg)"));
    // An empty path means that the file dialog was cancelled.
    if (path.isEmpty())
        return;
    importSettingsFrom(path);
}

bool CSettingsCommands::importSettingsFrom(const QString &path)
{
    CTypeSettingsMgr *mgr = m_host.typeSettingsMgr();
    // The order matters: importStg changes settings, so it stands last and runs only after the
    // file and the assignments have been allowed. A false result from this function means that no
    // key or menu was touched.
    if (!mgr || !effectAllowed(EEffect::File, path) || !assignmentsMayChange("key and menu assignments")
        || !mgr->importStg(path))
        return false;
    // The bindings are copied before the file's sections are laid over them; the comparison below
    // needs both states to tell which ones the import changed.
    CKeyMapSet before;
    copyKeyMaps(before, m_host.keyMaps());
    m_host.keyMaps().readKeySettingsSections(path);
    // The sections overlay the bindings: those they leave keep their provenance.
    noteKeyAssignmentChange(before, m_host.keyMaps(), plantedJudge());
    // Imported bindings take effect at once.
    m_host.keyMaps().saveKeyMapsToRegistry();
    m_host.rebuildKeyTables();
    CUserMenu menu;
    // A file without a menu list, or with an empty one, leaves the user's present menu alone, so
    // importing colours only does not wipe it.
    if (menu.readFromFile(path) && menu.hasList() && !menu.items()->isEmpty()) {
        // The menu applied carries the provenance of its items into the store.
        m_host.applyUserMenu(menu);
        m_host.userMenu().saveToRegistry();
    }
    m_host.applyOutlineBarColors();
    m_host.reloadOutputBar(true, false);
    // Fonts are refreshed before the documents reapply their settings, so that they do not go on
    // with the fonts of the replaced values.
    mgr->refreshAllFonts();
    m_host.reapplySettingsToDocuments();
    m_host.globalSettings()->saveToRegistry();
    mgr->saveToRegistry();
    m_host.reloadCharEquivalents();
    return true;
}

// ---------------------------------------------------------------- keys

void CSettingsCommands::customizeKeys()
{
    CKeyCustomizeDlg dlg(m_host.settingsWindow());
    // The dialog edits its own copy. Cancel, or a refusal after OK, drops that copy and the
    // editor's maps stay untouched.
    copyKeyMaps(dlg.maps(), m_host.keyMaps());
    dlg.refreshKeys();
    if (dlg.exec() != QDialog::Accepted || !assignmentsMayChange("key assignments"))
        return;
    // Must run before the copy on the next line: it compares the old maps with the new ones, and
    // after the copy both would be equal and no change would be seen.
    noteKeyAssignmentChange(m_host.keyMaps(), dlg.maps(), plantedJudge());
    copyKeyMaps(m_host.keyMaps(), dlg.maps());
    m_host.rebuildKeyTables();
    m_host.keyMaps().saveKeyMapsToRegistry();
    m_host.rebuildMainMenu();
}

// ---------------------------------------------------------------- menus

void CSettingsCommands::customizeMenus()
{
    CGlobalSettings *g = m_host.globalSettings();
    if (!g)
        return;
    // A local menu for the dialog to edit; it reaches the editor only through applyUserMenu, so
    // Cancel or a refusal loses it.
    CUserMenu menu;
    menu.loadOrDefault();
    CMenuCustomizeDlg dlg(menu, g->bools[GB::menuHanKana] != 0, m_host.settingsWindow());
    if (dlg.exec() != QDialog::Accepted || !assignmentsMayChange("menu assignments"))
        return;
    g->bools[GB::menuHanKana] = dlg.hanKana() ? 1 : 0;
    g->saveToRegistry();
    m_host.applyUserMenu(menu);
    // After a reset the stored value is deleted, so the next loadOrDefault finds the default menu
    // instead of a saved copy of it. A changed menu is saved from the host, whose items have taken
    // their provenance, not from the local one. In any other state the store is left alone.
    if (dlg.changeState() == CMenuCustomizeModel::Reset)
        CUserMenu::deleteMenuRegistryValue();
    else if (dlg.changeState() == CMenuCustomizeModel::Changed)
        m_host.userMenu().saveToRegistry();
}

// ---------------------------------------------------------------- colours

void CSettingsCommands::openTypeFlagsSheet(CTypeSettings *ts)
{
    if (!ts)
        return;
    // One function serves the live preview and the final update, so both reach the documents in
    // the same way.
    const auto reapply = [this] { m_host.reapplySettingsToDocuments(); };
    CColorPropertySheet sheet(*ts, m_host.settingsWindow());
    sheet.reapply = reapply;
    sheet.showHelp = [this](const QString &topic) { m_host.showHelpTopic(topic); };
    if (sheet.exec() == QDialog::Accepted) {
        const SColorSheetResult result = sheet.result();
        // Stays empty for a scope other than open types or all types; the result then goes to ts
        // alone.
        std::vector<CTypeSettings *> targets;
        if (result.scope == ColorScopeOpenTypes) {
            targets = m_host.openDocumentTypes();
        } else if (result.scope == ColorScopeAllTypes) {
            if (CTypeSettingsMgr *mgr = m_host.typeSettingsMgr()) {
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
        m_host.applyOutlineBarColors();
    }
    // Runs after OK and Cancel alike, so the documents leave the preview with the values ts holds
    // once the sheet is closed.
    reapply();
}

// ---------------------------------------------------------------- file types

void CSettingsCommands::manageFileTypes()
{
    CTypeSettingsMgr *mgr = m_host.typeSettingsMgr();
    if (!mgr)
        return;
    CTypePropMgrDlg dlg(*mgr, m_host.settingsWindow());
    dlg.typeInUse = [this](const QString &name) { return m_host.isTypeNameInUse(name); };
    // Page 0 makes the settings dialog open at the remembered type page. It runs inside the
    // manager's own modal loop, with no document attached.
    dlg.openTypeSettings = [this, mgr](const QString &name) {
        CTypeSettings *ts = mgr->typeSettings(name);
        openTypeSettingsDialog(ts, nullptr, false, 0);
        ts->save();
    };
    dlg.settingsChanged = [this] { m_host.reapplySettingsToDocuments(); };
    // The result is ignored because the manager's buttons act at once; closing it in any way
    // leaves changes that must be saved and given to the documents.
    dlg.exec();
    m_host.globalSettings()->saveToRegistry();
    mgr->saveToRegistry();
    m_host.reassignTypeSettings();
}

void CSettingsCommands::mapExtensionToType()
{
    CTypeSettingsMgr *mgr = m_host.typeSettingsMgr();
    const std::optional<SSettingsDocument> doc = m_host.activeDocument();
    if (!mgr || !doc)
        return;
    // Takes the part after the last dot: "a.tar.gz" gives "gz". A new document has an empty path
    // and so an empty extension, which the dialog replaces with ".".
    const QString ext = QFileInfo(doc->path).suffix();
    CTypeMapDlg dlg(*mgr, ext, m_host.settingsWindow());
    // typeName() is trimmed, so a name of blanks counts as empty and maps nothing.
    if (dlg.exec() != QDialog::Accepted || dlg.typeName().isEmpty())
        return;
    mgr->mapExtensions(dlg.extension(), dlg.typeName());
    mgr->saveToRegistry();
    m_host.reassignTypeSettings();
}

// ---------------------------------------------------------------- commands

bool askPrivilegedValues(QWidget *parent, const QString &typeName, const QStringList &entries)
{
    QString text = QStringLiteral("次の設定はプログラムやスクリプトを実行します。\n");
    // An empty type name stands for the global settings, which get a heading of their own.
    text += typeName.isEmpty() ? QStringLiteral("[グローバル設定]\n") : QStringLiteral("[タイプ %1]\n").arg(typeName);
    for (const QString &e : entries)
        text += e + u'\n';
    text += QStringLiteral("\nこれらの値を適用しますか？");
    // Only Yes takes the values; closing the box counts as No. The box is opened directly, so a
    // handler set for settingsQuestion does not answer it.
    return QMessageBox::question(
               parent, QStringLiteral("Zuno"), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

// The commands keep plain pointers to commands and window, and so does the installed confirmation.
// Both objects must therefore outlive the command map and any later question about privileged
// values.
void registerSettingsCommands(CCommandMap &m, CSettingsCommands &commands, QWidget *window)
{
    CSettingsCommands *c = &commands;
    m.on(ID_SETTINGS_DIALOG, [c] { c->openGlobalSettingsDialog(0); });
    m.on(ID_OUTPUT_SETTINGS, [c] { c->showTypeSettingsForOutput(); });
    m.on(ID_OUTPUT_COLOR_SETTINGS, [c] { c->showOutputColors(); });
    m.on(ID_CUSTOMIZE_KEYS, [c] { c->customizeKeys(); });
    m.on(ID_CUSTOMIZE_MENUS, [c] { c->customizeMenus(); });
    m.on(ID_TYPE_SETTINGS_MANAGER, [c] { c->manageFileTypes(); });
    m.on(ID_EXTENSION_TYPE_SETTINGS, [c] { c->mapExtensionToType(); });
    m.on(ID_SETTINGS_SAVE, [c] { c->exportSettings(); });
    m.on(ID_SETTINGS_LOAD, [c] { c->importSettings(); });
    setPrivilegedConfirm([window](const QString &typeName, const QStringList &entries) {
        return askPrivilegedValues(window, typeName, entries);
    });
}
