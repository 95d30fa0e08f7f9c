#pragma once
// What the settings commands (settingswiring.h) need of the editor around
// them: the window their dialogs belong to, the stores they edit, the open
// documents' types, and what follows a change of the settings in the
// running editor. The application implements it once for its main frame.

#include <QString>

#include <optional>
#include <vector>

class CGlobalSettings;
class CKeyMapSet;
class CTypeSettings;
class CTypeSettingsMgr;
class CUserMenu;
class QWidget;

// The active document as the settings commands see it.
struct SSettingsDocument {
    CTypeSettings *type = nullptr;
    QString path;  // empty for a new document
};

class ISettingsHost {
public:
    virtual ~ISettingsHost() = default;

    // The main frame: the parent of the dialogs, its font metrics and its
    // stay-on-top flag.
    virtual QWidget *settingsWindow() = 0;
    virtual CGlobalSettings *globalSettings() = 0;
    virtual CTypeSettingsMgr *typeSettingsMgr() = 0;
    virtual CKeyMapSet &keyMaps() = 0;

    // Each type the open documents use, once; the active document (none
    // without one).
    virtual std::vector<CTypeSettings *> openDocumentTypes() = 0;
    virtual std::optional<SSettingsDocument> activeDocument() = 0;
    // Whether an open document uses the type of that name.
    virtual bool isTypeNameInUse(const QString &name) = 0;

    // A settings dialog starts (the auto-save waits) and ends (the auto-save
    // starts again, the status bar is cleared); the frame's placement is
    // saved before the dialog changes the store under it.
    virtual void settingsDialogStarts() = 0;
    virtual void settingsDialogEnded() = 0;
    virtual void saveFramePlacement() = 0;

    // What changed settings reach: the bars, the documents and their
    // frames, the vi engine, the tab bar and the mode panes.
    virtual void applyOutlineBarColors() = 0;
    virtual void reloadOutputBar(bool colorsOnly, bool hide) = 0;
    virtual void reapplySettingsToDocuments() = 0;
    virtual void reassignTypeSettings() = 0;
    virtual void refreshAllFrameTitles() = 0;
    virtual void resetViEngine() = 0;
    virtual void reloadCharEquivalents() = 0;
    virtual void setTabBarVisible(bool visible) = 0;
    virtual void updateModePanes() = 0;

    // Keys and menus: the key tables built again from the key maps, the
    // main menu built again, a user menu applied (its items take their
    // provenance), the user menu in use (what the store keeps).
    virtual void rebuildKeyTables() = 0;
    virtual void rebuildMainMenu() = 0;
    virtual void applyUserMenu(const CUserMenu &menu) = 0;
    virtual const CUserMenu &userMenu() = 0;

    virtual void showHelpTopic(const QString &topic) = 0;
};
