#pragma once
// The text view's display and fold commands (cell view mode and separator,
// wrapping, line numbers, overview column, presentation mode, font,
// horizontal range, folds and section moves) in the command map of the
// view's pane.

class CCommandMap;
class CViewViHost;
class CZnView;

// Ctrl+F3 and its kin: the selected text (in one line), else the word
// around the caret, searched with plain flags; a word not found stays
// selected. selectionOnly: nothing without a selection.
void searchWordAtCaret(CViewViHost *host, bool forward, bool selectionOnly);
// Every open text view takes its type settings again (hint: the view that
// made the change and has already laid itself out; null: none).
void reapplySettingsToViews(CZnView *hint);
