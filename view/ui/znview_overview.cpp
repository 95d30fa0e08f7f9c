// The view's overview image: the picture of the whole document that the
// frame's overview column shows.

#include "view/ui/znview.h"

#include "engine/asciichar.h"
#include "engine/editengine.h"
#include "engine/enginelines.h"
#include "engine/linemgr.h"
#include "engine/unitaccess.h"
#include "search/searchpattern.h"
#include "settings/colorstate.h"
#include "settings/typevalues.h"
#include "view/ui/colorref.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace {

constexpr int kOverviewMaxRows = 32000;

// The wait cursor for as long as the picture is drawn.
struct SWaitCursor {
    SWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~SWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

enum { OverviewBg, OverviewText, OverviewHeading, OverviewMark, OverviewMatch };

// Draws layout lines into the picture: which lines are drawn and on which
// row, and each line's strokes. A row is the background with the strokes
// of its lines in line order, whether the whole picture is drawn or some
// of its rows again.
struct SOverviewPainter {
    CViewLineMgr &m;
    CEditEngine &e;
    const CEngineLines &lines;
    const STypeValues *ts;
    CSearchPattern *matches;  // null: no match strokes
    const QRgb *colours;
    QImage &image;
    int n, width, rows, step;

    // In 64 bits: (line - 1) * 32000 passes an int past 67,109 lines.
    int rowOf(int line) const
    {
        if (n <= kOverviewMaxRows)
            return line - 1;
        return int(std::min<int64_t>((int64_t(line - 1) * kOverviewMaxRows * 2 + n) / (2 * int64_t(n)), rows - 1));
    }

    void strokeLine(int line) const;
    void drawRange(int first, int last) const;
};

void SOverviewPainter::strokeLine(int line) const
{
    const QChar *text = nullptr;
    int end = 0;
    if (!m.getLineContent(line, text, end) || !text)
        return;
    // Columns never fall further along a line: past the unit whose
    // column lies beyond the bitmap's width the rest of a long line is
    // not measured (only where units without width keep it short).
    const int reach = 4 * (width + 1) + 1;
    auto pixelOf = [&](int offset) {
        if (offset > reach) {
            const int x = (m.offsetToColumn(line, reach) - 1) / 4;
            if (x >= width)
                return width;
        }
        return (m.offsetToColumn(line, offset) - 1) / 4;
    };
    int first = 0;
    while (first < end && first <= reach && isSpaceOrTab(text[first]))
        ++first;
    int x0 = first > reach ? pixelOf(first) : -1;
    if (x0 < width) {  // the blanks may go on: measure where they end
        while (first < end && isSpaceOrTab(text[first]))
            ++first;
        x0 = pixelOf(first);
    }
    const int x1 = std::min(width, pixelOf(end));
    QRgb c = colours[OverviewText];
    if (m.isSegmentStart(line)) {
        const int logical = m.logicalLineOf(line);
        const int level = ts ? getLineHeadingLevel(e, logical, true) : 0;
        if (level != 0 && level != LineFlags::HeadingLevelNone)
            c = colours[OverviewHeading];
        else if (!lines.markCharAtLine(logical, true).isNull())
            c = colours[OverviewMark];
    }
    QRgb *pixels = reinterpret_cast<QRgb *>(image.scanLine(rowOf(line)));
    for (int x = std::max(0, x0); x <= x1 && x < width; ++x)
        pixels[x] = c;
    if (!matches)
        return;
    const char16_t *begin = u16(text);
    const char16_t *last = begin + end;
    for (const char16_t *from = begin; from <= last && matches->find(begin, last, from);) {
        const char16_t *mb = matches->matchBegin;
        const char16_t *me = matches->matchEnd;
        if (!mb || mb < from || mb >= last || me <= mb)
            break;
        const int m0 = (m.offsetToColumn(line, int(mb - begin)) - 1) / 4;
        const int m1 = std::min(width, (m.offsetToColumn(line, int(me - begin)) - 1) / 4);
        for (int x = std::max(0, m0); x <= m1 && x < width; ++x)
            pixels[x] = colours[OverviewMatch];
        from = mb + 1;
    }
}

// The rows of layout lines first … last drawn again: every row that one of
// those lines is drawn into is cleared and gets all the lines drawn into it
// (with more lines than rows, the neighbours that share it too).
void SOverviewPainter::drawRange(int first, int last) const
{
    first = std::max(first, 1);
    last = std::min(last, n);
    // The lines drawn are 1, 1 + step, …: the first and the last of them
    // in the range.
    int from = 1 + (first - 1 + step - 1) / step * step;
    int to = 1 + (last - 1) / step * step;
    if (from > to)
        return;  // none of the lines is drawn
    const int top = rowOf(from);
    const int bottom = rowOf(to);
    while (from - step >= 1 && rowOf(from - step) == top)
        from -= step;
    while (to + step <= n && rowOf(to + step) == bottom)
        to += step;
    for (int row = top; row <= bottom; ++row) {
        QRgb *pixels = reinterpret_cast<QRgb *>(image.scanLine(row));
        std::fill(pixels, pixels + image.width(), colours[OverviewBg]);
    }
    for (int line = from; line <= to; line += step)
        strokeLine(line);
}

}  // namespace

void CZnView::invalidateOverviewLines(int first, int last)
{
    if (first > last)
        std::swap(first, last);
    if (m_overviewDirty && !m_overviewWhole) {
        m_overviewFirst = std::min(m_overviewFirst, first);
        m_overviewLast = std::max(m_overviewLast, last);
        return;
    }
    if (m_overviewDirty)
        return;  // the whole picture waits already
    m_overviewDirty = true;
    m_overviewFirst = first;
    m_overviewLast = last;
}

void CZnView::buildOverviewBitmap()
{
    const CEngineLines *lines = getEngineLines();
    std::vector<int> marks = lines ? lines->letterMarkLines() : std::vector<int>();
    // The lines that gained or lost their mark since the picture was drawn.
    std::vector<int> marksMoved;
    std::set_symmetric_difference(marks.begin(), marks.end(), m_overviewMarks.begin(), m_overviewMarks.end(),
                                  std::back_inserter(marksMoved));
    const bool told = m_overviewDirty;
    if (!told && (marksMoved.empty() || m_overviewBitmap.isNull()))
        return;
    m_overviewDirty = false;
    const bool whole = m_overviewWhole;
    m_overviewWhole = true;  // until a whole picture is drawn below
    const STypeValues *ts = typeValuesOf(getTypeSettings());
    if (ts && !ts->bools[TB::outlineImage]) {
        m_overviewBitmap = QImage();
        return;
    }
    CViewLineMgr *m = lineMgr();
    CEditEngine *e = getEditEngine();
    const int n = m ? m->lineCount() : 0;
    if (n <= 0 || !e)
        return;
    const bool scaled = n > kOverviewMaxRows;
    const int rows = scaled ? kOverviewMaxRows : n;
    const int step = scaled ? n / kOverviewMaxRows : 1;
    const int width = m_frameHost ? m_frameHost->overviewColumnWidth() - 12 : 0;
    if (width < 1)
        return;
    auto colour = [ts](int index, QRgb fallback) {
        return ts ? colorFromRef(uint32_t(ts->ints[index])).rgb() : fallback;
    };
    SOverviewBasis basis;
    basis.settings = ts;
    basis.lines = m;
    basis.layoutLines = n;
    basis.width = width;
    basis.aligned = m->partner || m->secondPartner;
    basis.colours[OverviewBg] = colour(TI::olimgBgColor, qRgb(255, 255, 255));
    basis.colours[OverviewText] = colour(TI::olimgTextColor, qRgb(128, 128, 128));
    basis.colours[OverviewHeading] = colour(TI::olimgHeadingColor, qRgb(0, 0, 255));
    basis.colours[OverviewMark] = colour(TI::olimgMarkColor, qRgb(255, 0, 0));
    basis.colours[OverviewMatch] = colour(TI::olimgMhltColor, qRgb(0, 0, 255));
    // The matches of the search the view highlights (the program-wide
    // pattern), over the strokes, whether the band shows or not.
    CSearchPattern *matches = m_matchPattern;
    if (!matches || !ts || !ts->bools[TB::olimgHighlightMatch] || !matches->hasPattern()
        || matches->patternText().isEmpty())
        matches = nullptr;
    basis.matches = matches;
    if (matches) {
        basis.pattern = matches->patternText();
        basis.patternFlags = matches->flagsWord();
    }
    const bool sameImage = m_overviewBitmap.width() == width && m_overviewBitmap.height() == rows;
    if (!sameImage)
        m_overviewBitmap = QImage(width, rows, QImage::Format_RGB32);
    const SOverviewPainter painter{*m, *e, *lines, ts, matches, basis.colours, m_overviewBitmap, n, width, rows, step};
    // An edit that kept the lines (and with them every line's row) draws
    // the rows of its lines again; the layout lines of its logical lines
    // are as many as before when the layout's count is. In the cell view a
    // cell made wider moves the columns of its whole table: drawn whole.
    if (!whole && sameImage && !basis.aligned && !csvModeOn() && basis == m_overviewBasis) {
        const int engineLines = e->lineCount();
        if (told) {
            const int first = std::clamp(m_overviewFirst, 1, std::max(1, engineLines));
            const int last = std::clamp(m_overviewLast, first, std::max(1, engineLines));
            const int lastLayout = m->layoutLineOf(last);
            painter.drawRange(m->layoutLineOf(first), std::max(lastLayout, m->lastSegmentOf(lastLayout)));
        }
        // A mark colours the first part of its line.
        for (int line : marksMoved)
            if (line <= engineLines)
                painter.drawRange(m->layoutLineOf(line), m->layoutLineOf(line));
        m_overviewMarks = std::move(marks);
        m_overviewWhole = false;
        return;
    }
    // Only a whole picture takes long enough to show the wait cursor for
    // (setting it is a round of window requests: dearer than a row).
    SWaitCursor wait;
    m_overviewBitmap.fill(basis.colours[OverviewBg]);
    for (int line = 1; line <= n; line += step)
        painter.strokeLine(line);
    m_overviewBasis = std::move(basis);
    m_overviewMarks = std::move(marks);
    m_overviewWhole = false;
}
