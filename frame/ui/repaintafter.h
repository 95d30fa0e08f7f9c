#pragma once
// Widgets beside the text (scroll bars, the overview pane, the status bar's
// indicators) that a key changes paint a turn after the window's next
// paint: the rows the key changed reach the screen first, not behind the
// style's drawing of a bar or a pane.

class QWidget;

// Repaints w whole once the window has painted what is pending now (its
// updates are held until then; a widget already held is left as it is).
// w keeps one timer among its children for it, made at the first call.
void repaintAfterWindowPaint(QWidget *w);
