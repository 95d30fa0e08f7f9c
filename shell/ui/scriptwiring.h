#pragma once
// The script runs wired into the application: the hosts they reach the
// application, the main window and the documents through, the script pane
// and console, the start-up and document scripts, and the script commands.

class CMainFrame;
class CZnApp;

void installScriptLayer(CZnApp *app, CMainFrame *frame);
