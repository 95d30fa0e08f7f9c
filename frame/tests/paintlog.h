#pragma once
// The paint events a widget receives, counted, and the region they covered
// together; installed as the widget's event filter.

#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>

struct SPaintLog : QObject {
    int count = 0;
    QRegion painted;
    void reset()
    {
        count = 0;
        painted = QRegion();
    }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) {
            ++count;
            painted += static_cast<QPaintEvent *>(e)->region();
        }
        return false;
    }
};
