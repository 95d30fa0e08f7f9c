// Qt menus from the menu definition.
#include "shell/ui/menubuilder.h"

#include "settings/menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

// One template serves QMenu and QMenuBar, which both have addSeparator, addMenu and addAction.
// Submenus recurse with a QMenu as target, so a bar is just the outermost level.
template <class Target>
void appendItems(Target *target, const CMenuItemList &items, const MenuActionFactory &factory)
{
    for (const auto &item : items) {
        if (item->isSeparator()) {
            target->addSeparator();
        } else if (item->isPopup()) {
            QMenu *sub = target->addMenu(menuItemLabel(*item));
            if (item->children())
                appendItems(sub, *item->children(), factory);
        } else if (item->isCommand()) {
            // The low 16 bits are the command id: 0x18385 gives 0x8385, which is 33669. A factory
            // that returns null leaves the item out.
            if (QAction *a = factory(int(item->cmdId & 0xFFFF), menuItemLabel(*item)))
                target->addAction(a);
        }
        // A menu-bar break has no counterpart here.
    }
}

} // namespace

void appendMenuItems(QMenu *menu, const CMenuItemList &items, const MenuActionFactory &factory)
{
    appendItems(menu, items, factory);
}

void appendMenuItems(QMenuBar *bar, const CMenuItemList &items, const MenuActionFactory &factory)
{
    appendItems(bar, items, factory);
}

int commandIdOf(const QAction *action)
{
    if (!action)
        return 0;
    // Data that is missing or not a number fails the conversion and gives 0.
    bool ok = false;
    const int id = action->data().toInt(&ok);
    return ok ? id : 0;
}
