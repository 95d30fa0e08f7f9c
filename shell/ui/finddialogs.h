#pragma once
// The text view's find and replace commands: the find and replace dialogs
// with their presets from the settings and the view, what their buttons do
// to the view, the application's program-wide pattern and the histories,
// and the settings they store when they close; find-next; the view's grep
// command.

class CZnView;
class CReplaceDlg;

// "検索..." and "置換..." of a text view (modal).
void runFindDialog(CZnView *view);
void runReplaceDialog(CZnView *view);
// "前方再検索" / "後方再検索": the program-wide search text again with the
// flags the settings give; false when there is none or nothing is found.
bool findNextFromView(CZnView *view, bool forward);
// The view's "grep...": the grep dialog preset with the selected text (in
// one layout line) or else the word at the caret.
void grepFromView(CZnView *view);

// The replace dialog's "全置換" against its target view (the dialog's members
// as read from the controls); returns the number of replacements. The
// setting "wrapScan2" is as before afterwards, whatever happened.
int replaceAllFromDialog(CReplaceDlg &dlg, CZnView *&target);
