#pragma once
// The application's side of the text view's commands: the edit modes, the
// search pattern and the rest the commands ask of the application (edit/ui/textviewhost.h),
// answered by the running application and its main window.

#include "edit/ui/textviewhost.h"

class CMainFrame;
class IFindApp;
class CZnView;
class IViewCompletionApp;
class QPoint;

// Null while there is no application.
IEditModes *appEditModes();
ITextViewApp *textViewApp();
ISearchPatterns *appSearchPatterns();
// The find and replace dialogs' side (never null).
IFindApp *appFindApp();
// The text views' mouse and drops in the application and its main window.
void installViewPointerApp(CMainFrame *frame);
// The completion's side of the application (never null).
IViewCompletionApp *completionApp();

// The word-edit tip's question for a view: whether a word next to its
// caret was edited before (its document records word edits).
bool offerWordTip(CZnView &view);

// Turns the application's ruled-line mode on or off: the key tables of the
// mode and the mode pane follow; turning it on ends the BOX mode when the
// global "exclusiveBoxKeisen" is on.
void setAppRuledLineMode(bool on);
// Turns the box-selection mode on or off; turning it on ends the ruled-line
// mode when the two are exclusive.
void setAppBoxSelectMode(bool on);

// The file-drop menu at a screen point: its commands work on the main
// frame's kept files of the last drop.
void showFileDropMenu(CMainFrame *frame, const QPoint &global);
