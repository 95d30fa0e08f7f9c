/*
 * Turns lists of user menu items into Qt actions, submenus and separators. The overloads for QMenu
 * and QMenuBar end in the same template, appendItemsTo, which walks one list; for a popup it calls
 * makeSubmenu, which calls appendMenuItems for the children, so nested popups are followed by
 * recursion. The hooks pass down through these calls and supply key texts, registration and
 * dispatch. CUserMenu::appendPopupItems takes them from one shared static set, so menus built that
 * way before setDefaultMenuBuildHooks runs show no keys and do nothing when picked.
 */
#include "settings/ui/menu_builder.h"

#include "engine/plantedkeys.h"
#include "settings/keymap.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

// The menu items keep commands for a later pick (engine/plantedkeys.h).
CPlantedStore g_menuItemStore("menu assignments");

QAction *makeCommandAction(const CMenuItem &item, QObject *parent, bool noKeys, const SMenuBuildHooks &hooks)
{
    const quint16 cmd = quint16(item.cmdId);
    auto *action = new QAction(menuEntryText(item, noKeys, hooks), parent);
    action->setData(int(cmd));
    if (hooks.dispatch) {
        // The lambda captures copies of the function, the id and the provenance, because the
        // action outlives this call and must not refer back to hooks or item.
        auto dispatch = hooks.dispatch;
        // The pick runs as whoever placed the item.
        const EffectJudgeRef provenance = item.provenance;
        QObject::connect(action, &QAction::triggered, action, [dispatch, cmd, provenance] {
            const CReplayScope asPlaced(g_menuItemStore, provenance);
            dispatch(cmd);
        });
    }
    if (hooks.actionCreated)
        hooks.actionCreated(action, cmd);
    return action;
}

QMenu *makeSubmenu(const CMenuItem &item, QWidget *parent, const SMenuBuildHooks &hooks)
{
    auto *sub = new QMenu(menuEntryText(item, true, hooks), parent);
    if (item.children())
        appendMenuItems(*item.children(), sub, false, hooks);
    return sub;
}

// Null stands for a missing popup, a popup without a list and an empty list alike, so a caller may
// dereference children() of the result unchecked.
const CMenuItem *popupWithChildren(const CUserMenu &menu, int index)
{
    const CMenuItem *popup = menu.topLevelPopup(index);
    if (!popup || !popup->children() || popup->children()->isEmpty())
        return nullptr;
    return popup;
}

// Menus and menu bars take the same items: Target is QMenu or QMenuBar.
template <typename Target>
void appendItemsTo(const CMenuItemList &items, Target *target, bool noKeys, const SMenuBuildHooks &hooks)
{
    for (const auto &p : items) {
        const CMenuItem &item = *p;
        switch (item.kind) {
        case MenuItemCommand:
            target->addAction(makeCommandAction(item, target, noKeys, hooks));
            break;
        case MenuItemPopup:
            target->addMenu(makeSubmenu(item, target, hooks));
            break;
        case MenuItemSeparator:
        case MenuItemBarBreak:  // Qt menus have no columns: a break shows as a separator
            target->addSeparator();
            break;
        default:
            break;
        }
    }
}

template <typename Target>
bool appendPopupTo(const CUserMenu &menu, int index, Target *target, bool noKeys, const SMenuBuildHooks &hooks)
{
    const CMenuItem *popup = popupWithChildren(menu, index);
    if (!popup || !target)
        return false;
    appendItemsTo(*popup->children(), target, noKeys, hooks);
    return true;
}

SMenuBuildHooks &defaultHooks()
{
    static SMenuBuildHooks hooks;
    return hooks;
}

}  // namespace

void setDefaultMenuBuildHooks(SMenuBuildHooks hooks)
{
    defaultHooks() = std::move(hooks);
}
bool CUserMenu::appendPopupItems(int index, QMenu *menu, bool noKeys) const
{
    // The leading :: is needed: inside the class, the plain name finds this member and hides the
    // free functions.
    return ::appendPopupItems(*this, index, menu, noKeys, defaultHooks());
}

std::function<QString(quint16)> keyTextsFromMap(const SKeyMap &map)
{
    // The map is captured by reference, so it must outlive the returned function, and later
    // changes to it show in the texts.
    return [&map](quint16 cmd) {
        QString text;
        map.keyTextOfCommand(cmd, text);
        return text;
    };
}

QString menuEntryText(const CMenuItem &item, bool noKeys, const SMenuBuildHooks &hooks)
{
    QString label = menuItemLabel(item);
    // An item labelled Open with the key text Ctrl+O gives "Open", a tab and "Ctrl+O"; Qt draws
    // what follows the tab in the shortcut column.
    if (item.isCommand() && !item.ownText && !noKeys && hooks.keyTextForCommand) {
        const QString key = hooks.keyTextForCommand(quint16(item.cmdId));
        if (!key.isEmpty())
            label += u'\t' + key;
    }
    return label;
}

void appendMenuItems(const CMenuItemList &items, QMenu *target, bool noKeys, const SMenuBuildHooks &hooks)
{
    appendItemsTo(items, target, noKeys, hooks);
}

void appendMenuItems(const CMenuItemList &items, QMenuBar *target, bool noKeys, const SMenuBuildHooks &hooks)
{
    appendItemsTo(items, target, noKeys, hooks);
}

bool appendPopupItems(const CUserMenu &menu, int index, QMenu *target, bool noKeys, const SMenuBuildHooks &hooks)
{
    return appendPopupTo(menu, index, target, noKeys, hooks);
}

bool appendPopupItems(const CUserMenu &menu, int index, QMenuBar *target, bool noKeys, const SMenuBuildHooks &hooks)
{
    return appendPopupTo(menu, index, target, noKeys, hooks);
}

quint16 menuActionCommand(const QAction *action)
{
    // An action without data holds an invalid QVariant, whose toInt() is 0, so it reads the same
    // as a null action.
    return action ? quint16(action->data().toInt()) : 0;
}
