#pragma once
// The view's text conversion command: one conversion kind applied to the
// stream selection, or to the whole document when there is none, line by
// line from the last to the first, as one undo step with one redraw.

class IViHost;
class CViewCore;

// Applies a kind (0-35, see textconv.h) to the view's selection. An encoding
// kind whose target code cannot hold a character of the range changes
// nothing and says so in a message box. False when nothing changed.
bool convertSelection(IViHost *host, CViewCore *core, unsigned kind);
