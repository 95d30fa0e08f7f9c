#include "frame/ui/repaintafter.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

void repaintAfterWindowPaint(QWidget *w)
{
    if (!w || !w->isVisible() || !w->updatesEnabled())
        return;
    // A timer runs after the posted events, the window's update request
    // among them (one of no time would be a posted call, which may come
    // first); enabling updates again repaints the widget.
    w->setUpdatesEnabled(false);
    QTimer::singleShot(1, Qt::PreciseTimer, w, [bar = QPointer<QWidget>(w)] {
        if (bar)
            bar->setUpdatesEnabled(true);
    });
}
