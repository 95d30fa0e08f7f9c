#pragma once
// The text view's edit commands (clipboard, deletions, line commands,
// insertions) in the command map of the view's pane.

class ITextViewHost;

// The jump-to-mark dialog for a text view (or none): the chosen document
// mark, program-wide mark or position-history entry is jumped to (its
// line's start with lineStart).
void jumpToMarkDialog(bool lineStart, ITextViewHost *host);
// The yank-buffer dialog over the view's vi registers.
void runYankBufferDialog(ITextViewHost *host);
