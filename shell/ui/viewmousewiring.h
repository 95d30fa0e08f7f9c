#pragma once
// What the application does for the mouse and for drops in text views:
// closing popups on a press, the box mode, the context menu (the user
// menu's popups, else the built-in one), links, and files dropped on a view.

class CMainFrame;
class CZnApp;
class QMenu;
class QWidget;

void installViewMouseHooks(CZnApp *app, CMainFrame *frame);
// The built-in context menu of text views (used when the menu definition
// has no popup for it); the chosen command id, 0 for none.
void fillBuiltinViewContextMenu(QMenu *menu);
