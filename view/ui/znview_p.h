#pragma once
// Private parts of the text window shared by its source files.

#include "view/layoutparams.h"

#include <QChar>
#include <utility>
#include <vector>

// Sparse column checkpoints of one very long segment, so that finding the
// first visible unit scans at most one step of units instead of the whole
// line. Rebuilt when the text, the segment or the tab settings change.
struct SZnLongLineIndex {
    static constexpr int kStep = 32768;
    const QChar *text = nullptr;
    int length = 0;
    int indent = 0;
    int tabWidth = 0;
    quint64 generation = 0;
    // (unit offset, 1-based start column of that unit), every kStep units.
    std::vector<std::pair<int, int>> marks;

    bool matches(const QChar *t, int len, int ind, int tw, quint64 gen) const
    {
        return t == text && len == length && ind == indent && tw == tabWidth && gen == generation;
    }
    void build(const SLayoutParams &p, const QChar *t, int len, int ind, quint64 gen)
    {
        text = t;
        length = len;
        indent = ind;
        tabWidth = p.tabWidth;
        generation = gen;
        marks.clear();
        int off = 0;
        int col = ind + 1;
        marks.emplace_back(off, col);
        while (off < len) {
            int end = std::min(len, off + kStep);
            if (end < len && end > 0 && isHighSurrogateUnit(t[end - 1].unicode()))
                ++end;
            col = columnAfterText(p, t + off, end - off, col - 1);
            off = end;
            if (off < len)
                marks.emplace_back(off, col);
        }
    }
    // The offset of the first unit that ends after `column` (as
    // indexAtColumnText counts) and the column where it starts.
    int find(const SLayoutParams &p, int column, int &startColumn) const
    {
        std::size_t k = 0;
        std::size_t lo = 0, hi = marks.size();
        while (lo < hi) {  // last mark whose column is <= column
            const std::size_t mid = (lo + hi) / 2;
            if (marks[mid].second <= column) {
                k = mid;
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        const int off = marks.empty() ? 0 : marks[k].first;
        const int col0 = marks.empty() ? indent + 1 : marks[k].second;
        int c = column;
        const int i = indexAtColumnText(p, text + off, text + length, c, col0 - 1);
        startColumn = c;
        return off + i;
    }
};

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
