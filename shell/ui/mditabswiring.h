#pragma once
// The tab bar's place in the application: what closing, comparing, saving
// and opening in another instance mean for its frames, its context-menu
// commands, next and previous tab, and the request by which another
// instance that took a dragged tab asks this one to close it; the window
// list over the recently activated views.

class CMainFrame;
class CZnApp;

void installMdiTabs(CZnApp *app, CMainFrame *frame);

// Command 33669 of the main frame: the window list over the recently
// activated text views; the chosen one is activated.
void installWindowListCommand(CZnApp *app, CMainFrame *frame);
