// Builds Qt menus from the user menu definition: labels with their
// mnemonics, the key of each command behind a tab, one QAction per command
// carrying its command id. Knows nothing of the main window: the caller
// says how key texts are found and what an action does.
#pragma once

#include "settings/menu.h"

#include <QString>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
struct SKeyMap;

struct SMenuBuildHooks {
    // Display form of the command's key in the current key mode; empty when
    // it has none. Unset: no keys are shown.
    std::function<QString(quint16 cmd)> keyTextForCommand;
    // Called for every command action created (to register it for updates).
    std::function<void(QAction *action, quint16 cmd)> actionCreated;
    // Called with the command id when a command action is triggered, under
    // the provenance of the item (CMenuItem::provenance): a dispatch that
    // runs the command later keeps heldEffectJudge() for it.
    std::function<void(quint16 cmd)> dispatch;
};

// Hooks used by CUserMenu::appendPopupItems; the application installs them
// once (key texts of the current key mode, its command dispatcher).
void setDefaultMenuBuildHooks(SMenuBuildHooks hooks);

// Key texts from one key map (its first binding of each command).
std::function<QString(quint16)> keyTextsFromMap(const SKeyMap &map);

// The text of a command or popup item as a menu shows it: the label with
// "&" doubled and the mnemonic applied, and for a command without own text
// (unless noKeys) a tab and the key text.
QString menuEntryText(const CMenuItem &item, bool noKeys, const SMenuBuildHooks &hooks);

// Appends the items of top-level popup `index`; false when there is no
// list, the index is out of range or that item is not a popup with
// children. Submenus always show keys.
bool appendPopupItems(const CUserMenu &menu, int index, QMenu *target, bool noKeys, const SMenuBuildHooks &hooks);
bool appendPopupItems(const CUserMenu &menu, int index, QMenuBar *target, bool noKeys, const SMenuBuildHooks &hooks);
void appendMenuItems(const CMenuItemList &items, QMenu *target, bool noKeys, const SMenuBuildHooks &hooks);
void appendMenuItems(const CMenuItemList &items, QMenuBar *target, bool noKeys, const SMenuBuildHooks &hooks);

// The command id an action built here carries; 0 for others.
quint16 menuActionCommand(const QAction *action);
