#pragma once
// The main frame for the parts that need only its window, its status line,
// its mode panes, its MDI area and its command routing, not the frame's
// class. A null frame does nothing and answers null or false.

class CMainFrame;
class QMdiArea;
class QString;
class QWidget;

// The single frame (null before it is made).
CMainFrame *getMainFrame();

// The frame as a window (a dialog's parent).
QWidget *frameWindow(CMainFrame *frame);
void setFrameStatusText(CMainFrame *frame, const QString &text);
void updateFrameModePanes(CMainFrame *frame);
// Routes a command as a menu item does.
bool runFrameCommand(CMainFrame *frame, int id);
QMdiArea *frameMdiArea(CMainFrame *frame);
