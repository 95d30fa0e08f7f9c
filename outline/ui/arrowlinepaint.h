#pragma once
// Draws an arrow line on a painter from `current` to (x, y) with the pen and
// brush set on it. A filled head is the line to the tip and the triangle of
// the tip and both corners filled with the brush; an open head is drawn as
// lines: start to base, base to one corner, to the tip, to the other
// corner, back to the base. `current` becomes the tip when anything was
// drawn (the line then ends there), as a pen position would.

#include "outline/arrowline.h"

class QPainter;

void drawArrowLineTo(QPainter &p, QPointF &current, double x, double y, const SArrowRecord &arrow);
