#pragma once
// Qt menus from the menu definition: each command item becomes an action
// whose data is its command id; the caller connects the actions.

#include <QString>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class CMenuItemList;

// Makes (or reuses) the action of a command item.
using MenuActionFactory = std::function<QAction *(int id, const QString &label)>;

void appendMenuItems(QMenu *menu, const CMenuItemList &items, const MenuActionFactory &factory);
void appendMenuItems(QMenuBar *bar, const CMenuItemList &items, const MenuActionFactory &factory);
// The command id an action stands for; 0 for others.
int commandIdOf(const QAction *action);
