#pragma once
// The built-in context menu of text views, used when the menu definition has
// no popup for it.

class QMenu;

// Fills the menu with the built-in rows; each action's data is its command
// id.
void fillBuiltinViewContextMenu(QMenu *menu);
