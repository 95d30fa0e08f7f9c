#pragma once
// Work that the start of the program leaves until the main window has been
// painted once (the window's first picture reaches the display sooner).
//
// The pieces run after that paint, in the order they were queued, one at a
// time in a turn of the event loop that has nothing else to do: keys that
// came before, the paints they asked for and the paints those ask for go
// first (a loop that stays busy has the next piece half a second later all
// the same). A piece must be right to run at any moment after it was
// queued (it only prefers to run later): a window that is not painted soon
// (started hidden in the tray, or behind a question of the start) releases
// the pieces after a while, and while no window was ever held for (tests,
// headless use) a piece is queued for the event loop's next turn.

#include <QObject>

#include <functional>

class QWidget;

// Holds the pieces until `window` has been painted once, or `fallbackMs`
// have gone by in the event loop, whichever comes first.
void holdUntilFirstPaint(QWidget *window, int fallbackMs = 1000);

// Queues a piece; it is dropped when `context` is gone before its turn.
void afterFirstPaint(QObject *context, std::function<void()> piece);

// Whether the held window has been painted or the wait gave up (true
// while no window is held for).
bool firstPaintReleased();
