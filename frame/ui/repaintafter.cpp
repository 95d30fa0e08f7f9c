#include "frame/ui/repaintafter.h"

#include <QHash>
#include <QTimer>
#include <QWidget>

namespace {

// The timer each widget keeps for this (a child of the widget; its entry
// goes with it). Never destroyed: a widget may end after the statics.
QHash<const QWidget *, QTimer *> &heldTimers()
{
    static auto *timers = new QHash<const QWidget *, QTimer *>;
    return *timers;
}

}  // namespace

void repaintAfterWindowPaint(QWidget *w)
{
    if (!w || !w->isVisible() || !w->updatesEnabled())
        return;
    // A timer runs after the posted events, the window's update request
    // among them (one of no time would be a posted call, which may come
    // first); enabling updates again repaints the widget. The widget keeps
    // its timer: what a key changes beside the text (the line and column,
    // a scroll bar) makes no timer object at every key.
    QTimer *timer = heldTimers().value(w);
    if (!timer) {
        timer = new QTimer(w);
        heldTimers().insert(w, timer);
        QObject::connect(timer, &QObject::destroyed, [w] { heldTimers().remove(w); });
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(1);
        QObject::connect(timer, &QTimer::timeout, w, [w] { w->setUpdatesEnabled(true); });
    }
    w->setUpdatesEnabled(false);
    timer->start();
}
