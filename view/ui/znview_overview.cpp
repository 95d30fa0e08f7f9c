// The view's overview image: the picture of the whole document that the
// frame's overview column shows.

#include "view/ui/znview.h"

#include "engine/asciichar.h"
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

namespace {

constexpr int kOverviewMaxRows = 32000;

// The wait cursor for as long as the picture is drawn.
struct SWaitCursor {
    SWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~SWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

}  // namespace

void CZnView::buildOverviewBitmap()
{
    if (!m_overviewDirty)
        return;
    m_overviewDirty = false;
    const STypeValues *ts = typeValuesOf(getTypeSettings());
    if (ts && !ts->bools[TB::outlineImage]) {
        m_overviewBitmap = QImage();
        return;
    }
    CViewLineMgr *m = lineMgr();
    CEditEngine *e = getEditEngine();
    const CEngineLines *lines = getEngineLines();
    const int n = m ? m->lineCount() : 0;
    if (n <= 0 || !e)
        return;
    const bool scaled = n > kOverviewMaxRows;
    const int rows = scaled ? kOverviewMaxRows : n;
    const int step = scaled ? n / kOverviewMaxRows : 1;
    const int width = m_frameHost ? m_frameHost->overviewColumnWidth() - 12 : 0;
    if (width < 1)
        return;
    SWaitCursor wait;
    auto colour = [ts](int index, QRgb fallback) {
        return ts ? colorFromRef(uint32_t(ts->ints[index])).rgb() : fallback;
    };
    if (m_overviewBitmap.width() != width || m_overviewBitmap.height() != rows)
        m_overviewBitmap = QImage(width, rows, QImage::Format_RGB32);
    m_overviewBitmap.fill(colour(TI::olimgBgColor, qRgb(255, 255, 255)));
    const QRgb textColour = colour(TI::olimgTextColor, qRgb(128, 128, 128));
    const QRgb headingColour = colour(TI::olimgHeadingColor, qRgb(0, 0, 255));
    const QRgb markColour = colour(TI::olimgMarkColor, qRgb(255, 0, 0));
    const QRgb matchColour = colour(TI::olimgMhltColor, qRgb(0, 0, 255));
    // The matches of the search the view highlights (the program-wide
    // pattern), over the strokes, whether the band shows or not.
    CSearchPattern *matches = m_matchPattern;
    if (!matches || !ts || !ts->bools[TB::olimgHighlightMatch] || !matches->hasPattern()
        || matches->patternText().isEmpty())
        matches = nullptr;
    for (int line = 1; line <= n; line += step) {
        // In 64 bits: (line - 1) * 32000 passes an int past 67,109 lines.
        const int row =
            scaled ? int(std::min<int64_t>((int64_t(line - 1) * kOverviewMaxRows * 2 + n) / (2 * int64_t(n)), rows - 1))
                   : line - 1;
        const QChar *text = nullptr;
        int end = 0;
        if (!m->getLineContent(line, text, end) || !text)
            continue;
        // Columns never fall further along a line: past the unit whose
        // column lies beyond the bitmap's width the rest of a long line is
        // not measured (only where units without width keep it short).
        const int reach = 4 * (width + 1) + 1;
        auto pixelOf = [&](int offset) {
            if (offset > reach) {
                const int x = (m->offsetToColumn(line, reach) - 1) / 4;
                if (x >= width)
                    return width;
            }
            return (m->offsetToColumn(line, offset) - 1) / 4;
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
        QRgb c = textColour;
        if (m->isSegmentStart(line)) {
            const int logical = m->logicalLineOf(line);
            const int level = ts ? getLineHeadingLevel(*e, logical, true) : 0;
            if (level != 0 && level != LineFlags::HeadingLevelNone)
                c = headingColour;
            else if (!lines->markCharAtLine(logical, true).isNull())
                c = markColour;
        }
        QRgb *pixels = reinterpret_cast<QRgb *>(m_overviewBitmap.scanLine(row));
        for (int x = std::max(0, x0); x <= x1 && x < width; ++x)
            pixels[x] = c;
        if (!matches)
            continue;
        const char16_t *begin = u16(text);
        const char16_t *last = begin + end;
        for (const char16_t *from = begin; from <= last && matches->find(begin, last, from);) {
            const char16_t *mb = matches->matchBegin;
            const char16_t *me = matches->matchEnd;
            if (!mb || mb < from || mb >= last || me <= mb)
                break;
            const int m0 = (m->offsetToColumn(line, int(mb - begin)) - 1) / 4;
            const int m1 = std::min(width, (m->offsetToColumn(line, int(me - begin)) - 1) / 4);
            for (int x = std::max(0, m0); x <= m1 && x < width; ++x)
                pixels[x] = matchColour;
            from = mb + 1;
        }
    }
}
