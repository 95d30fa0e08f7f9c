#pragma once
// Private parts of the text window shared by its source files.

#include "view/layoutparams.h"

#include <QChar>
#include <utility>
#include <vector>

class QPainter;
class CViewLineMgr;

// Draws the pictures of the image lines that show on the rows of a paint:
// layout lines first … last, row of line n at top + (n - first) × lineHeight,
// the picture's left edge at x. A picture is drawn from the first image row
// below its line, also when that row lies above the first painted row.
void paintInlineImages(QPainter &p, CViewLineMgr &mgr, int first, int last, int top, int lineHeight, int x);
// Makes the manager count the rows of a picture in the window's line height
// (its font's), which may differ from the type's own measure. While the type
// shows images the engine's image lines are read again (edits made while it
// did not were not followed).
void countImageRowsInViewLines(CViewLineMgr &mgr, int lineHeight, bool showsImages);
