#pragma once
// An update region in few rectangles. Each rectangle of a window's update
// goes to the display as a request and a copy of its own: a caret's cells,
// its underline and the ruler's mark are three to five of them for one key.
// Rectangles lying close together are joined into the one that holds them,
// the nearest first, as long as the pixels added to the region in all stay
// within `budget`; the result always holds all of `region`.

#include <QRegion>

QRegion inFewRects(const QRegion &region, qint64 budget);

// The pixels the region holds.
qint64 pixelsOf(const QRegion &region);
