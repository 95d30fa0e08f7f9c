#pragma once
// On an X display the toolkit hands a window's pixels to the display
// through an image both share. Before it paints where the last image it
// handed over lay, it waits for the display to have read that image: a
// round trip to the display at nearly every key, on the way from the key to
// the screen.
//
// CDisplayWait takes that wait at the end of the window's update instead,
// once the update has handed its pixels over: the display is copying them
// in then, and nothing else of the key is left to do before they show. The
// toolkit then holds nothing of that window's as still being read, and the
// next key's paint starts at once.
//
// The wait is asked through the window's backing store: a paint of one
// pixel of what the update drew, begun and ended without drawing. That
// pixel was drawn into the backing store and handed to the display by the
// update, so the toolkit holds it as being read (which makes it wait), and
// its own copy of it is right: nothing has scrolled the window's pixels on
// the display since (a pixel moved there and not drawn again would be sent
// from the toolkit's copy as it was before the move). Only paints made
// while the window updates are counted: a widget drawn into a picture of
// its own hands nothing to the display.

#include <QPoint>

class QEvent;
class QObject;
class QWidget;

class CDisplayWait {
public:
    // Watches the application's events from now on when the program draws
    // on an X display; elsewhere it does nothing.
    static void install();
    // The waits asked of the display so far (none off X).
    static int waitsAsked();

    // Placed on the stack around the dispatch of each event
    // (CZnApp::notify): notes the windows that update and the paints made
    // while they do, and asks the wait as a window's update ends.
    class Scope {
    public:
        Scope(QObject *receiver, QEvent *event);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        QWidget *m_window = nullptr;
        // The update this one runs inside, if any.
        QWidget *m_outer = nullptr;
        bool m_outerPainted = false;
        QPoint m_outerPixel;
    };

private:
    void notePaint(QWidget *widget, QEvent *event);
    void waitForDisplay(QWidget *window, const QPoint &pixel);

    QWidget *m_updating = nullptr;
    bool m_painted = false;
    QPoint m_pixel;
    int m_waitsAsked = 0;
};
