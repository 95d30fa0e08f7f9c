#pragma once
// The application's side of the text windows (textwin/ui/textwinhost.h)
// and of the text views (their application host), answered by the running
// application, its main frame and its documents.

class CMainFrame;
class CZnApp;
class IViBridgeFrame;

// The text views' application host (status bar, command history, word-edit
// tip) and the text windows' side of the application; with an application
// and its frame also the start-up ex command and the frame's caret blink.
void installViewAppHost(CZnApp *app = nullptr, CMainFrame *frame = nullptr);

// The main frame's side of the secondary views' vi engine (status bar,
// command line, key table and mode panes, commands).
IViBridgeFrame &mainFrameViSide();

// Shows the outline bar and gives it the focus (vi's 'q').
void focusOutlineBar();
