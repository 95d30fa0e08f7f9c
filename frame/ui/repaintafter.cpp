#include "frame/ui/repaintafter.h"

#include <QTimer>
#include <QWidget>

namespace {

// The name of the timer a widget keeps for this among its children.
constexpr char kTimerName[] = "repaintAfterWindowPaint";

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
    auto *timer = w->findChild<QTimer *>(QLatin1String(kTimerName), Qt::FindDirectChildrenOnly);
    if (!timer) {
        timer = new QTimer(w);
        timer->setObjectName(QLatin1String(kTimerName));
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(1);
        QObject::connect(timer, &QTimer::timeout, w, [w] { w->setUpdatesEnabled(true); });
    }
    w->setUpdatesEnabled(false);
    timer->start();
}
