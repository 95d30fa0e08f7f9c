#pragma once
// On an X display the toolkit hands a window's pixels to the display
// through an image both share. Before it paints where the last image it
// handed over lay, it waits for the display to have read that image: a
// round trip to the display at nearly every key, on the way from the key to
// the screen.
//
// CDisplayWait takes that wait while the program has nothing else to do.
// After a window's paint the event loop, about to sleep, asks the display
// once to answer; the toolkit then holds nothing of that window's as still
// being read, and the next key's paint starts at once. A key that comes
// before the loop sleeps finds things as they were: the toolkit waits as it
// would have.
//
// The wait is asked through the window's backing store: a paint of one
// pixel of what the window's last paint drew, begun and ended without
// drawing. That pixel was drawn into the backing store and handed to the
// display by that paint, so the toolkit holds it as being read (which makes
// it wait) and its own copy of it is right (so nothing wrong is shown).
// Only paints made while the window updates are counted: a widget drawn
// into a picture of its own hands nothing to the display.

#include <QPointer>
#include <QPoint>
#include <QWidget>

#include <vector>

class QEvent;
class QObject;

class CDisplayWait {
public:
    // Watches the application's events from now on when the program draws
    // on an X display; elsewhere it does nothing.
    static void install();

    // Placed on the stack around the dispatch of each event
    // (CZnApp::notify): notes the windows that update and the paints made
    // while they do.
    class Scope {
    public:
        Scope(QObject *receiver, QEvent *event);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        QWidget *m_window = nullptr;
        QWidget *m_outer = nullptr;
    };

private:
    struct SPending {
        QPointer<QWidget> window;
        QPoint pixel;
    };

    void notePaint(QWidget *widget, QEvent *event);
    void waitForDisplay();

    QWidget *m_updating = nullptr;
    std::vector<SPending> m_pending;
};
