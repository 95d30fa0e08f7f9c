#pragma once
// What the application does for the mouse and for drops in text views:
// closing popups on a press, the box mode, the context menu (the user
// menu's popups, else the built-in one), links, and files dropped on a view.

class CMainFrame;
class CZnApp;
class QWidget;

void installViewMouseHooks(CZnApp *app, CMainFrame *frame);
