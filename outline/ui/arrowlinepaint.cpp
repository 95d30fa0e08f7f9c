/*
 * Paints a line with an arrow head from points that arrowHeadOf computes, and moves the caller's
 * position to the tip.
 */
#include "outline/ui/arrowlinepaint.h"

#include <QPainter>
#include <QPolygon>

void drawArrowLineTo(QPainter &p, QPointF &current, double x, double y, const SArrowRecord &arrow)
{
    const QPointF tip(x, y);
    // Depends on the old position, so current may change only at the end.
    const SArrowHead h = arrowHeadOf(current, tip, arrow);
    if (!h.drawn)
        return;
    if (arrow.filled) {
        p.drawLine(current, tip);
        const QPolygonF head{QPolygonF() << tip << QPointF(h.corner1) << QPointF(h.corner2)};
        p.drawPolygon(head);
    } else {
        const QPointF points[] = {
            current, QPointF(h.base), QPointF(h.corner1), tip, QPointF(h.corner2), QPointF(h.base)};
        p.drawPolyline(points, int(std::size(points)));
    }
    current = tip;
}
