#pragma once
// P, p, y, x of the outline bar on a heading's lines of a text view: the
// lines [startLine, endLine) yanked or deleted, or the current register's
// text (or the clipboard) put in at the start or the end of the range
// (after the last line it follows it). The vi engine does the yank and the
// puts for the view's host; its message stays in vi->message.

class CViEngine;
class CZnView;
class IViHost;

// op is one of COutlineBar::EHeadingOp; nothing without a view with lines.
void runHeadingRangeOp(CZnView *view, IViHost *host, CViEngine *vi, int op, int startLine, int endLine);
