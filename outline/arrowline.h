#pragma once
// Arrow lines: a line from a start point to a tip with an arrow head at the
// tip. The head is `width` pixels wide at its base and width / tan(angle)
// long, so `angle` is the half angle at the tip in radians. Its base point
// and both corners are rounded to whole pixels. Lines shorter than one
// pixel get no head and are not drawn at all.

#include <QPoint>
#include <QPointF>

struct SArrowRecord {
    int width = 5;
    double angle = 0.3;
    bool filled = true;
};

struct SArrowHead {
    bool drawn = false;  // false: the line is shorter than one pixel
    QPoint base;         // where the head's base crosses the line
    QPoint corner1;      // base + (width / 2) along the line's left normal
    QPoint corner2;
};

SArrowHead arrowHeadOf(QPointF from, QPointF tip, const SArrowRecord &arrow);
