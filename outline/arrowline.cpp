/*
 * Computes the base point and the two corners of an arrow head from a line's end points, in
 * doubles until the final rounding.
 */
#include "outline/arrowline.h"

#include <cmath>

SArrowHead arrowHeadOf(QPointF from, QPointF tip, const SArrowRecord &arrow)
{
    SArrowHead h;
    const QPointF d = tip - from;
    const double length = std::hypot(d.x(), d.y());
    if (length < 1.0)
        return h;
    const double tanAngle = std::tan(arrow.angle);
    // A right or wider angle leaves a head of no length.
    const double back = tanAngle > 0 ? arrow.width / (tanAngle * length) : 0.0;
    const QPointF base = tip - back * d;
    // normal is as long as the line, so dividing by length here cancels that: width 5 puts each
    // corner 2.5 pixels from the base.
    const double side = arrow.width / (2.0 * length);
    const QPointF normal(-d.y(), d.x());
    h.drawn = true;
    h.base = QPoint(int(std::lround(base.x())), int(std::lround(base.y())));
    const QPointF c1 = base + side * normal, c2 = base - side * normal;
    h.corner1 = QPoint(int(std::lround(c1.x())), int(std::lround(c1.y())));
    h.corner2 = QPoint(int(std::lround(c2.x())), int(std::lround(c2.y())));
    return h;
}
