#pragma once
// The decisions behind the main frame's and the application's window
// commands, made without windows: stepping through the recently active
// views, placing two child frames side by side or one above the other, the
// vertical maximisation, the header/source counterpart of a path, the text a
// paste puts into the command line, the next step of the output key and the
// menu ids that stand for list entries.
// The frame (shell/ui/mainframe_cmds.cpp) carries each result out.

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

// The recently active views, newest first (count entries, the active view
// at activeIndex, -1 when it is not in the list): the index the newer (or
// older) command activates, -1 for none. The newer command goes one entry
// towards the head, the older one towards the tail; neither wraps. An
// active view outside the list makes the newer command take the last entry
// and the older one the first.
int recentViewStep(int count, int activeIndex, bool newer);

// Two child frames arranged in an MDI client of the given size; border is
// the width and height a frame's border adds. Vertical: A above B, each
// the full width less the border, A half the height; otherwise A left of B,
// A half the width. B takes what A leaves, less the border.
struct STwoFrameRects {
    QRect a, b;
};
STwoFrameRects arrangeTwoRects(QSize client, QSize border, bool vertical);

// The window stretched over the available height of its screen, keeping its
// left edge and width (both rectangles include the window's frame).
QRect verticallyMaximized(const QRect &window, const QRect &available);

// The files the header/source switch tries, in order, for a document path:
// "x.h" (any case) gives x.cpp, x.c, x.cxx; "x.cpp" and "x.cxx" give x.h;
// "x.c" gives x.h; any other ending none.
QStringList headerSourceCandidates(const QString &path);

// What a paste puts into the command line: the clipboard text up to its
// first line break when at least one character precedes it, else the whole
// text. The result is inserted as literal characters, never as keys.
QString commandLinePasteText(const QString &clipboard);

// The output key (Shift+Esc): show the output bar, activate an output
// frame, make a new output view, or nothing.
enum class EOutputCycle { ShowBar, Activate, CreateView, Nothing };
struct SOutputCycleStep {
    EOutputCycle action = EOutputCycle::Nothing;
    int index = -1;  // the output frame to activate
};
// toBar: the output goes to the bar. frameCount output frames are open;
// activeIndex is the active view's frame among them (-1: the active view is
// no output view); lastIndex the frame of the last output view used (-1:
// none). In an output view the key steps to the next output frame (wrapping)
// and does nothing with fewer than two; elsewhere it goes to the last output
// view used, else the first, and makes one when none is open.
SOutputCycleStep cycleOutputStep(bool toBar, int frameCount, int activeIndex, int lastIndex);

// Menu ids whose items stand for entries of the recent and favourite lists.
bool isDynamicMenuId(int id);
