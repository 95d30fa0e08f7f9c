#pragma once
// The text view's display and fold commands (cell view mode and separator,
// wrapping, line numbers, overview column, presentation mode, font,
// horizontal range, folds and section moves) in the command map of the
// view's pane.

class CZnView;

// Every open text view takes its type settings again (hint: the view that
// made the change and has already laid itself out; null: none).
void reapplySettingsToViews(CZnView *hint);
