#pragma once
// The text view's edit commands (clipboard, deletions, line commands,
// insertions) in the command map of the view's pane.

class CCommandMap;
class CMainFrame;
class QPoint;
class CViewViHost;

// The jump-to-mark dialog for a text view (or none): the chosen document
// mark, program-wide mark or position-history entry is jumped to (its
// line's start with lineStart).
void jumpToMarkDialog(bool lineStart, CViewViHost *host);
// The yank-buffer dialog over the view's vi registers.
void runYankBufferDialog(CViewViHost *host);
// The file-drop menu at a screen point: its commands work on the main
// frame's kept files of the last drop.
void showFileDropMenu(CMainFrame *frame, const QPoint &global);
