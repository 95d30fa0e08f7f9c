// Painting of the text window: the text rows with their colour tokens,
// selection, control characters, newline glyphs and the end-of-file mark,
// then the margin, the ruler, the caret and the current-line underline.

#include "engine/charwidth.h"
#include "engine/unitaccess.h"
#include "view/viewglobals.h"
#include "view/ui/znview.h"
#include "view/ui/znview_p.h"

#include "engine/cell_iterator.h"
#include "engine/enginediff.h"
#include "engine/enginetext.h"
#include "settings/colorstate.h"
#include "settings/displaytoken.h"
#include "settings/typerules.h"
#include "search/searchpattern.h"
#include "view/viewcsv.h"
#include "view/viewcursor.h"
#include "view/textkey.h"
#include "engine/lineend.h"
#include "view/viewmatch.h"
#include "view/ui/colorref.h"
#include "view/ui/fewrects.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstring>

QColor colorFromRef(uint32_t ref)
{
    if ((ref >> 24) == 1) {
        // The stock palette's twenty static entries.
        static const QRgb palette[20] = {
            qRgb(0, 0, 0),       qRgb(128, 0, 0),     qRgb(0, 128, 0),     qRgb(128, 128, 0),   qRgb(0, 0, 128),
            qRgb(128, 0, 128),   qRgb(0, 128, 128),   qRgb(192, 192, 192), qRgb(192, 220, 192), qRgb(166, 202, 240),
            qRgb(255, 251, 240), qRgb(160, 160, 164), qRgb(128, 128, 128), qRgb(255, 0, 0),     qRgb(0, 255, 0),
            qRgb(255, 255, 0),   qRgb(0, 0, 255),     qRgb(255, 0, 255),   qRgb(0, 255, 255),   qRgb(255, 255, 255),
        };
        const uint32_t n = ref & 0xFFFF;
        return QColor(palette[n < 20 ? n : 0]);
    }
    return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
}

namespace {

// Tokens of a row are read from the start of its segment while the first
// visible unit lies this close to it; further in, they are read from the
// first visible unit with the line's inner state started afresh.
constexpr int kTokenizeFromStartLimit = 4096;
// Wrapped parts above a row are tokenized for its state up to this many units.
constexpr int kContinuationStateLimit = 16384;

// Where the box of a bracket at `offset` ends: after the character, or for
// a directive ('#') after its keyword.
int bracketBoxEnd(const QChar *text, int len, int offset)
{
    if (text[offset] != QLatin1Char('#'))
        return offset + charUnitsAt(text, offset, len);
    int k = offset + 1;
    while (k < len && (text[k] == QLatin1Char(' ') || text[k] == QLatin1Char('\t')))
        ++k;
    while (k < len && text[k].unicode() < 128 && text[k].isLetter())
        ++k;
    return k;
}

enum : int { ArrowReturn = 0, ArrowLeft = 1, ArrowDown = 2 };

void drawArrowGlyph(QPainter &p, int rowY, int x, int w, int h, const QColor &colour, int kind)
{
    p.setPen(QPen(colour, 1));
    const int f = w / 3 + 1;
    // The strokes of one arrow in one call: it is drawn at the end of
    // nearly every row.
    switch (kind) {
    case ArrowReturn: {
        const int vx = x + w - 2;
        const int tipY = rowY + h - h / 3;
        const QLine lines[] = {{vx, rowY + h / 3, vx, tipY},
                               {vx, tipY, x, tipY},
                               {x, tipY, x + f, tipY - f},
                               {x, tipY, x + f, tipY + f}};
        p.drawLines(lines, 4);
        break;
    }
    case ArrowLeft: {
        const int yy = rowY + h / 2;
        const QLine lines[] = {{x + w, yy, x, yy}, {x, yy, x + f, yy - f}, {x, yy, x + f, yy + f}};
        p.drawLines(lines, 3);
        break;
    }
    default: {
        const int xx = x + w / 2;
        const int bottom = rowY + h - 3;
        const QLine lines[] = {{xx, rowY + 3, xx, bottom}, {xx, bottom, xx - f, bottom - f}, {xx, bottom, xx + f, bottom - f}};
        p.drawLines(lines, 3);
        break;
    }
    }
}

}  // namespace

// A character cell of a glyph run: its left edge, its width in cells and
// the character.
struct SRunCell {
    int x = 0;
    int cells = 1;
    char32_t code = 0;
};

// The painting pass of one paint; lives on the stack of paintView.
class CZnViewPainter {
public:
    // A painter not begun serves where nothing is drawn (rowBands).
    CZnViewPainter(CZnView &view, QPainter &painter, QSize size)
        : v(view), p(painter), core(*view.core), mgr(*view.lineMgr()), settings(view.paintSettings()),
          ts(*typeRulesOf(&settings)), g(viewPaintGlobals(view.globals()))
    {
        W = size.width();
        H = size.height();
        cw = v.m_charWidth;
        lh = v.m_lineHeight;
        fh = v.m_fontHeight;
        left = core.leftColumn();
        numbers = core.options().showLineNumbers;
        digits = core.lineNumberDigits();
        textTop = core.options().ruler ? lh : 0;
        cursorLine = core.cursor ? core.cursor->line : 0;
        cursorCol = core.cursor ? core.cursor->column : 1;
        imeWidth = core.imeCompositionWidth;
    }

    QColor colour(int index) const { return colorFromRef(uint32_t(ts.ints[index])); }
    // Unclamped x of a display column of the row; columns at and after the
    // caret on its line move right by the composition's width.
    int xOfColumn(int c, bool onCursorLine) const
    {
        if (onCursorLine && imeWidth > 0 && c >= cursorCol)
            c += imeWidth;
        return cw * (c - left + (numbers ? digits + 1 : 2));
    }

    void paint();
    void drawTextLines();
    void drawRow(int n, int y);
    // Where the clip leaves each row of text (by row from the first): the x
    // ranges of the clip's parts; an empty list where the clip holds the
    // whole row or there is no clip.
    std::vector<std::vector<std::pair<int, int>>> clipSpans;
    const std::vector<std::pair<int, int>> *rowSpans = nullptr;
    // Whether a character over [x0, x1) can touch the clip (a cell either
    // side for glyphs that reach past their cells).
    bool inClip(int x0, int x1) const
    {
        if (!rowSpans || rowSpans->empty())
            return true;
        for (const auto &[a, b] : *rowSpans)
            if (x0 - cw < b && x1 + cw > a)
                return true;
        return false;
    }
    void drawEofMark(int col, int y, bool onCursorLine);
    bool matchHighlightOn() const;
    // Bands behind the matches that start in row n's units [start, rangeEnd)
    // (start at display column startCol), continued on the rows below when
    // a match runs into the following parts of the line.
    void drawSearchHighlights(int n, int y, bool segmentStart, bool onCursorLine, const char16_t *ls,
                              const char16_t *seg, const char16_t *start, int startCol, const char16_t *rangeEnd);
    void drawFindCharHighlights(int y, const char16_t *start, int startCol, const char16_t *rangeEnd);
    // A band of the match highlight; gathered into `gathering` instead
    // where that is set, else drawn and noted in drawnBands by row.
    void fillBand(const QRect &r, const QColor &band);
    QRegion *gathering = nullptr;
    std::vector<QRegion> drawnBands;
    // What drawRow would draw of the bands on row n (see CZnView::rowBands).
    bool gatherRowBands(int n, QRegion &bands);
    void drawScriptBreakArrow();
    void drawDropRect();
    void drawMargin();
    void drawRuler();
    // The ruler's band without the caret's mark.
    void drawRulerScale();
    void drawCursor();
    void drawCursorLineUnderline();
    void drawVerticalGuides();
    void drawPreedit();
    void invertBoxSelection();
    void drawBracketBoxes(int n, int y);
    // The part of a stream selection on row n, as offsets in the segment
    // ([INT_MAX, 0) when it has none).
    void streamSelectionOnRow(int n, int &selA, int &selB) const { v.selectionOffsets(n, selA, selB); }
    void drawCsvRow(int n, int y, const SCsvLineInfo &info);
    // Draws units [b, e) of a line from display column c (text shifted
    // half a cell right, as in the table look): runs of printable units in
    // the text colour (their part in [selA, selB) in the selection colours),
    // a control unit as its letter in inverse video. The column after them.
    // With rawOffsets the units are a cell's shown text and the selection
    // is tested on rawOffsets[i] (the unit's offset in the line).
    int drawTextWithControlChars(const QChar *t, int b, int e, int c, int y, bool onCursorLine, int selA, int selB,
                                 bool twice, const std::vector<int> *rawOffsets = nullptr);
    // Text at pen position x on the baseline in the painter's pen: one
    // character from the glyphs the view keeps for it (from its tile when it
    // is one glyph and its cells, at most `cells` from x, can have one),
    // more through the text engine.
    void drawChar(int x, int baseline, QStringView text, int cells = 0);
    // Text through the text engine, for what the kept glyphs do not cover.
    void drawPlainText(int x, int baseline, const QString &text)
    {
        p.drawText(x, baseline, text);
        stats.unitsShaped += text.size();
    }
    // Glyphs of one face in one pen, gathered while their cells come one
    // after another, drawn as one run (twice, a pixel apart, when bold).
    void addGlyph(const CZnView::SShapedChar &shaped, int x, int cells, char32_t code, const QColor &pen, bool bold);
    void drawGlyphs();
    QRawFont runFont;
    QColor runPen;
    bool runBold = false;
    int runBaseline = 0;
    QList<quint32> runGlyphs;
    QList<QPointF> runPositions;
    // The cells of the run's glyphs: left edge, width in cells, character.
    std::vector<SRunCell> runCells;
    // The view's cell tiles while this paint can copy characters from them
    // (see celltiles.h), and whether the row being drawn lies whole in the
    // clip; its text band starts at rowTextTop.
    CCellTiles *tiles = nullptr;
    bool rowTiles = false;
    int rowTextTop = 0;
    // Draws a run of kept glyphs of one face (each glyph on its cell, pen
    // position origin + positions[i]): the characters that can be copied
    // from their tiles, the rest through Qt in the order the run has them.
    void drawKeptGlyphs(const QRawFont &font, ECellSource source, QPointF origin, const QList<quint32> &glyphs,
                        const QList<QPointF> &positions, const std::vector<SRunCell> &cells, const QColor &pen,
                        bool bold);
    QList<quint32> qtGlyphs;
    QList<QPointF> qtPositions;
    // Draws a run of narrow characters one cell each from x, its glyphs
    // those narrowGlyphIndexes left in narrowGlyphs, through drawKeptGlyphs.
    void drawKeptNarrowRun(QStringView run, int x, int baseline, const QColor &pen, bool bold);
    std::vector<SRunCell> narrowCells;
    QList<quint32> narrowGlyphs;
    QList<QPointF> narrowPositions;
    // Whether the band lies whole inside the paint's rows (or the paint has
    // none: all of it is painted), as a copy from the tiles needs.
    bool wholeInPaint(const QRect &band) const { return !rows || (*rows & band) == QRegion(band); }
    void drawFoldBox(int y, bool closed);
    void drawBlockRangeLine(int a, int b, const QColor &colour);
    void drawCursorBlockRange();

    CZnView &v;
    QPainter &p;
    CViewCore &core;
    CViewLineMgr &mgr;
    const CTypeSettings &settings;
    const CTypeRules &ts;
    const SViewPaintGlobals g;
    SViewPaintStats stats;
    int W = 0, H = 0, cw = 8, lh = 16, fh = 14;
    int left = 0;
    bool numbers = false;
    int digits = 6;
    int textTop = 0;
    int cursorLine = 0, cursorCol = 1, imeWidth = 0;
    int lastPrepared = -1;
    // The region the paint is clipped to (null: everything): text rows
    // outside it are not drawn, unless they belong to a logical line that
    // has a row inside (a row draws the parts of its matches that run on
    // into the rows below).
    const QRegion *rows = nullptr;
    // The caret is left to the screen (drawn over the kept image).
    bool caretApart = false;
    // A page painted ahead of its turn (see SPageAhead): its rows alone.
    bool pageAhead = false;
    std::unique_ptr<CDisplayTokenizer> tk;
};

void CZnView::paintView(QPainter &p, const QRegion &rows, bool caretApart)
{
    paintViewIn(p, rows.isEmpty() ? nullptr : &rows, caretApart);
}

void CZnView::paintViewIn(QPainter &p, const QRegion *rowsIn, bool caretApart)
{
    static const QRegion kEverything;
    const QRegion &rows = rowsIn ? *rowsIn : kEverything;
    const QSize size(p.device()->width(), p.device()->height());
    const STypeValues &ts = *typeValuesOf(&paintSettings());
    // The background under the rows painted (the clip's parts one by one:
    // a rectangle over the whole view would be clipped span by span).
    const QColor background = colorFromRef(uint32_t(ts.ints[TI::colorBG]));
    if (!rowsIn) {
        p.fillRect(QRect(QPoint(0, 0), size), background);
    } else {
        for (const QRect &r : rows)
            p.fillRect(r, background);
    }
    m_stats = SViewPaintStats();
    const int rangeA = m_blockRangeA, rangeB = m_blockRangeB;
    m_blockRangeA = m_blockRangeB = 0;
    struct SRangeCheck {
        CZnView &v;
        int a, b;
        bool partial;
        ~SRangeCheck()
        {
            if (v.m_blockRangeA == a && v.m_blockRangeB == b)
                return;
            Q_EMIT v.overviewMarkChanged();
            // The line runs over rows this paint left as they were.
            if (partial)
                v.viewport()->update();
        }
    } rangeCheck{*this, rangeA, rangeB, rowsIn != nullptr};
    // The start-up ex command runs at the first paint of a text view, which
    // then paints again.
    if (s_appHost && s_appHost->runPendingExCommand(*this)) {
        viewport()->update();
        return;
    }
    if (!lineMgr() || !core->cursor)
        return;
    core->onSize(size.width(), size.height());
    if (core->getEndPos() < core->getCursorPos())
        core->setCursorPos(core->getEndPos());
    m_painting = true;
    if (bracketHighlightStale()) {
        updateBracketHighlight();
        // The boxes may have moved to rows outside the clip.
        if (rowsIn)
            viewport()->update();
    }
    const qint64 indexedBefore = lineMgr()->paintIndexUnitsRead();
    const qint64 shapedBefore = m_unitsShaped;
    CZnViewPainter painter(*this, p, size);
    painter.rows = rowsIn;
    painter.caretApart = caretApart;
    painter.paint();
    m_stats = painter.stats;
    // Long lines' column summaries read by the rows and by the margin's fold search.
    m_stats.unitsIndexed = lineMgr()->paintIndexUnitsRead() - indexedBefore;
    m_stats.unitsShaped += m_unitsShaped - shapedBefore;
    m_painting = false;
}

void CZnView::paintPageAhead(SPageAhead &page, int top)
{
    const QSize size = viewport()->size();
    if (page.image.size() != size || page.image.format() != QImage::Format_RGB32)
        page.image = QImage(size, QImage::Format_RGB32);
    // The rows' keys are noted as a paint of the kept image notes them, in
    // a record of the page's own; the view shows the rows from top while
    // they are painted (its bars are not told) and comes back after.
    SPaintedRows shown;
    std::swap(shown, m_paintedRows);
    const CScrollPos at = core->vScroll;
    core->vScroll.setBar(nullptr);
    core->vScroll.setPos(top);
    {
        QPainter p(&page.image);
        p.fillRect(page.image.rect(), colorFromRef(uint32_t(typeValuesOf(&paintSettings())->ints[TI::colorBG])));
        m_painting = m_keepingRows = true;
        CZnViewPainter painter(*this, p, size);
        painter.caretApart = painter.pageAhead = true;
        painter.paint();
        m_painting = m_keepingRows = false;
    }
    core->vScroll = at;
    std::swap(shown, m_paintedRows);
    page.frame = shown.valid && shown.top == top ? shown.frame : 0;
    page.top = top;
    page.rows = std::move(shown.rows);
    page.looks = std::move(shown.looks);
    page.bands = std::move(shown.bands);
}

uint64_t CZnView::rowMatchKey(int n)
{
    // What drawSearchHighlights finds on the row, found the same way: from
    // the segment's start up to its visible range and the line's end, one
    // unit past each match's start.
    CViewLineMgr *mgr = lineMgr();
    CSearchPattern *pat = shownMatchPattern();
    if (!pat || !mgr || grepRunning())
        return 0;
    const STypeValues &ts = *typeValuesOf(&paintSettings());
    const QChar *text = nullptr, *lineStart = nullptr, *lineEnd = nullptr, *contentEnd = nullptr;
    int length = 0, flags = 0, indent = 0;
    if (!mgr->getLineDetails(n, text, length, lineStart, lineEnd, contentEnd, flags, indent) || !text)
        return 0;
    if (flags & LayoutFlags::ImageLine)
        return 0;
    const int contentLen = int(contentEnd - text);
    // Rows drawn another way, or from a later unit of a long line, are not
    // vouched for.
    if ((ts.bools[TB::ViewCSVMode] && csvBlocks()) || contentLen > kTokenizeFromStartLimit)
        return ~++m_matchKeySerial;
    if (pat->anchoredAtLineStart() && !mgr->isSegmentStart(n))
        return 1;
    const char16_t *ls = u16(lineStart);
    const char16_t *seg = u16(text);
    const char16_t *le = u16(contentEnd);
    const int W = viewport()->width();
    const int maxUnits = core->visibleColumns + W / std::max(1, m_charWidth) + 20;
    const char16_t *rangeEnd = seg + std::min<qint64>(qint64(le - seg), qint64(maxUnits));
    const char16_t *end = rangeEnd;
    if (mgr->isLayoutMode()) {
        const int logical = mgr->logicalLineOf(n);
        const QStringView lineText =
            logical > 0 && mgr->getEngine() ? mgr->engineText()->lineContent(logical) : QStringView();
        if (!lineText.isNull())
            end = lineText.utf16() + lineText.size();
    }
    const QChar *segText = nullptr;
    int segContent = 0;
    mgr->getLineContent(n, segText, segContent);
    const char16_t *segContentEnd = u16(segText) + segContent;
    if (end < segContentEnd)
        end = segContentEnd;
    if (end - rangeEnd > 4096)
        return ~++m_matchKeySerial;
    uint64_t key = 0x9E3779B97F4A7C15ull;
    auto mix = [&key](uint64_t x) { key = (key ^ x) * 0x100000001B3ull; };
    mix(uint64_t(seg - ls));
    for (const char16_t *from = seg; from <= end && pat->find(ls, end, from); from = pat->matchBegin + 1) {
        const char16_t *mb = pat->matchBegin;
        if (!mb || mb < from || mb > rangeEnd || mb > segContentEnd)
            break;
        mix(uint64_t(mb - ls));
        mix(uint64_t(pat->matchEnd - ls) << 1 | 1);
    }
    return key;
}

namespace {

// FNV-style mixing of the parts of a paint key.
struct SKeyMix {
    uint64_t key = 0x9E3779B97F4A7C15ull;
    void operator()(uint64_t x) { key = (key ^ x) * 0x100000001B3ull; }
    template <typename T> void bytes(const T *p, size_t n) { (*this)(qHashBits(p, n * sizeof(T), 0)); }
};

}  // namespace

bool CZnView::narrowGlyphIndexes(QStringView run, QList<quint32> &glyphs)
{
    glyphs.resize(run.size());
    if (!m_rawFont.isValid())
        return false;
    if (m_narrowGlyphs.empty())
        m_narrowGlyphs.assign(0x800, kGlyphNotLooked);
    for (qsizetype i = 0; i < run.size(); ++i) {
        const char16_t c = run[i].unicode();
        auto above = [&]() -> quint32 & {
            auto it = m_narrowGlyphsAbove.find(c);
            return it != m_narrowGlyphsAbove.end() ? *it : *m_narrowGlyphsAbove.insert(c, kGlyphNotLooked);
        };
        // (Held only while this unit is looked at: a later insertion may move it.)
        quint32 &g = c < 0x800 ? m_narrowGlyphs[c] : above();
        if (g == kGlyphNotLooked) {
            // A unit alone, as a run of narrow units is looked up: one glyph
            // each, from the font's character map.
            const QList<quint32> one = QChar::isSurrogate(c) ? QList<quint32>()
                                                              : m_rawFont.glyphIndexesForString(QString(QChar(c)));
            g = one.size() == 1 ? one.front() : 0;
        }
        if (g == 0)
            return false;
        glyphs[i] = g;
    }
    return true;
}

const QGlyphRun *CZnView::narrowRunGlyphs(const QString &run)
{
    if (auto it = m_narrowRuns.constFind(run); it != m_narrowRuns.constEnd())
        return &it.value();
    if (!m_rawFont.isValid())
        return nullptr;
    const QList<quint32> glyphs = m_rawFont.glyphIndexesForString(run);
    if (glyphs.size() != run.size() || std::find(glyphs.begin(), glyphs.end(), 0u) != glyphs.end())
        return nullptr;
    // A run is a few words of a row: the rows of a few screens fit.
    if (m_narrowRuns.size() >= 8192)
        m_narrowRuns.clear();
    m_unitsShaped += run.size();
    QList<QPointF> positions;
    positions.reserve(glyphs.size());
    for (qsizetype i = 0; i < glyphs.size(); ++i)
        positions.append(QPointF(qreal(i * m_charWidth), 0));
    QGlyphRun g;
    g.setRawFont(m_rawFont);
    g.setGlyphIndexes(glyphs);
    g.setPositions(positions);
    return &m_narrowRuns.insert(run, g).value();
}

const CZnView::SShapedChar &CZnView::shapedChar(char32_t c, const QFont &font, QPaintDevice *device)
{
    const int dpi = device ? device->logicalDpiY() : 0;
    if (dpi != m_shapedDpi) {
        m_shapedChars.clear();
        m_shapedDpi = dpi;
    }
    if (auto it = m_shapedChars.constFind(c); it != m_shapedChars.constEnd())
        return it.value();
    // The characters of a few screens of text fit; a text of more is rare.
    if (m_shapedChars.size() >= 16384)
        m_shapedChars.clear();
    const QString text = QString::fromUcs4(&c, 1);
    m_unitsShaped += text.size();
    QTextLayout layout(text, font, device);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    SShapedChar shaped;
    if (line.isValid()) {
        const QPointF toBaseline(0, -(line.y() + line.ascent()));
        for (QGlyphRun run : line.glyphRuns()) {
            QList<QPointF> positions = run.positions();
            for (QPointF &at : positions)
                at += toBaseline;
            run.setPositions(positions);
            shaped.runs.push_back(run);
        }
    }
    if (shaped.runs.size() == 1 && shaped.runs.front().glyphIndexes().size() == 1) {
        shaped.single = true;
        shaped.glyph = shaped.runs.front().glyphIndexes().front();
        shaped.offset = shaped.runs.front().positions().front();
        shaped.font = shaped.runs.front().rawFont();
    }
    return m_shapedChars.insert(c, std::move(shaped)).value();
}

uint64_t CZnView::framePaintKey()
{
    CViewLineMgr *mgr = lineMgr();
    if (!mgr || !core->cursor)
        return 0;
    const CTypeSettings &settings = paintSettings();
    const STypeValues &ts = *typeValuesOf(&settings);
    if (m_comparing || (ts.bools[TB::ViewCSVMode] && csvBlocks()) || (mgr->isLayoutMode() && ts.bools[TB::dispImage])
        || core->selectionKind == SelectionBox || !m_preedit.isEmpty() || core->imeCompositionWidth != 0
        || m_pageTurnAngle > 0)
        return 0;
    SKeyMix mix;
    mix(m_paintEpoch);
    mix(quintptr(mgr));
    mix(quintptr(&settings));
    const QSize size = viewport()->size();
    mix(uint64_t(size.width()) << 32 | uint32_t(size.height()));
    mix(uint64_t(uint32_t(core->leftColumn())));
    mix(uint64_t(uint32_t(core->visibleColumns)) << 32 | uint32_t(core->visibleLines));
    mix(uint64_t(m_charWidth) << 48 | uint64_t(m_lineHeight) << 32 | uint64_t(m_fontHeight) << 16
        | uint64_t(m_fontAscent));
    mix(uint64_t(core->options().showLineNumbers) << 40 | uint64_t(core->options().ruler) << 32
        | uint32_t(core->lineNumberDigits()));
    mix(uint64_t(mgr->isLayoutMode()));
    mix.bytes(ts.bools, TB::COUNT);
    mix.bytes(ts.ints, TI::COUNT);
    mix.bytes(ts.enums, TE::COUNT);
    mix.bytes(ts.vertKeisenCols.data(), ts.vertKeisenCols.size());
    mix.bytes(ts.tabStops.data(), ts.tabStops.size());
    const SViewPaintGlobals g = viewPaintGlobals(globals());
    mix(uint64_t(g.lineCursor) << 8 | uint64_t(g.distinguishRetSym) << 4 | uint64_t(g.highlightMatchParen) << 2
        | uint64_t(g.softwareScroll));
    mix(uint64_t(uint32_t(g.dispMarkChar)));
    mix(uint64_t(isActiveView()) << 8 | uint64_t(m_presentation) << 4 | uint64_t(grepRunning()) << 2);
    const auto &st = paintState;
    mix(uint64_t(uint32_t(st.scriptBreakLine)) << 32 | uint64_t(st.wordPrediction) << 6
        | uint64_t(st.dropInProgress) << 5 | uint64_t(st.consoleWaiting) << 4 | uint64_t(st.completionOpen) << 3
        | uint64_t(st.outlineHasFocus) << 2 | uint64_t(bool(st.findCharMatches)));
    mix(uint64_t(uint32_t(st.dropRect.x())) << 32 | uint32_t(st.dropRect.y()));
    mix(uint64_t(uint32_t(st.dropRect.width())) << 32 | uint32_t(st.dropRect.height()));
    mix(uint64_t(uint32_t(m_hoverFoldHead)) << 32 | uint32_t(m_hoverFoldEnd));
    mix(uint64_t(uint32_t(mgr->lastLine())) << 32 | uint32_t(mgr->lastTextLine()));
    return mix.key ? mix.key : 1;
}

uint64_t CZnView::rowPaintKey(int n, uint64_t *look)
{
    const uint64_t rest = rowLookKey(n);
    if (look)
        *look = rest;
    SKeyMix mix;
    mix(rowMatchKey(n));
    mix(rest);
    return mix.key;
}

bool CZnView::rowBands(int n, QRegion &bands)
{
    QPainter idle;
    CZnViewPainter painter(*this, idle, viewport()->size());
    return painter.gatherRowBands(n, bands);
}

uint64_t CZnView::rowLookKey(int n)
{
    CViewLineMgr *mgr = lineMgr();
    SKeyMix mix;
    mix(uint64_t(uint32_t(n)));
    const int cursorLine = core->cursor ? core->cursor->line : 0;
    // The caret's row: the current-line fill and underline, the f/t marks,
    // and the fold range the margin marks while the caret stands at the
    // line's start. The caret itself is drawn over the rows (see
    // caretCellsRect).
    if (n == cursorLine) {
        // (The underline is drawn over the rows with the caret.)
        int end = 0;
        const bool range = getFoldRangeEnd(n, end);
        const bool fill = viewPaintGlobals(globals()).lineCursor == 2 && isActiveView();
        const auto &st = paintState;
        const char32_t findChar = !st.findCharMatches ? 0 : st.findCharNow ? st.findCharNow() : char32_t(~0u);
        const bool marks = findChar != 0 && typeValuesOf(&paintSettings())->bools[TB::matchCharBG];
        const bool prediction = st.wordPrediction;
        if (range || fill || marks || prediction) {
            mix(0x10 | uint64_t(range) | uint64_t(core->cursor->offset == 0) << 1 | uint64_t(fill) << 2
                | uint64_t(marks) << 3 | uint64_t(prediction) << 4);
            mix(uint64_t(uint32_t(range ? end : 0)) << 32 | uint32_t(marks ? findChar : 0));
        }
    }
    if (!mgr || n > mgr->lastLine())
        return mix.key;
    const QChar *text = nullptr, *lineStart = nullptr;
    int length = 0, flags = 0, indent = 0;
    if (!mgr->getLineSpan(n, text, length, lineStart, flags, indent) || !text)
        return mix.key;
    if ((flags & LayoutFlags::ImageLine) || text + length - lineStart > kContinuationStateLimit)
        return ~++m_matchKeySerial;
    mix(uint64_t(uint32_t(flags)) << 32 | uint32_t(indent));
    mix(uint64_t(uint32_t(text - lineStart)) << 32 | uint32_t(length));
    const int logical = mgr->logicalLineOf(n);
    const SRowText &rowTextNow = rowText(n, logical, text, length, lineStart);
    mix(uint64_t(uint32_t(rowTextNow.content)));
    mix(rowTextNow.key);
    mix(uint64_t(uint32_t(logical)) << 1 | uint64_t(mgr->isSegmentStart(n)));
    CEditEngine *engine = mgr->getEngine();
    const CEngineText *reading = mgr->engineText();
    if (engine && logical > 0) {
        // The colouring state the line starts in.
        if (reading->typeSettings() == &paintSettings()) {
            computeColorStatesUpTo(*engine, logical);
            mix(uint64_t(uint32_t(reading->getLineColorState(logical))) << 32
                | uint32_t(reading->getLineColorSubState(logical)));
            const SIfdefState ifdef = getIfdefStateFull(*engine, logical);
            mix(ifdef.word);
            mix.bytes(ifdef.outer.data(), ifdef.outer.size());
        }
        // The marks but those of the selection's ends are the same either
        // way: the table is read twice only when the line holds one of those.
        const QChar shown = reading->markCharAtLine(logical, false);
        const QChar letter =
            shown == u'<' || shown == u'>' ? reading->markCharAtLine(logical, true) : shown;
        mix(uint64_t(letter.unicode()) << 16 | shown.unicode());
    }
    const int owner = logical > 0 ? logical : mgr->nearestLogicalLine(n, -1);
    if (reading && owner > 0 && owner <= reading->lineCount())
        if (const SLineRecord *r = reading->lineRecord(owner))
            mix(uint64_t(r->changedSinceSave()) << 1 | uint64_t(r->changedSinceLoad()));
    int selA = INT_MAX, selB = 0;
    selectionOffsets(n, selA, selB);
    mix(uint64_t(uint32_t(selA)) << 32 | uint32_t(selB));
    // (isFoldStart with what the row's text tells kept.)
    const bool foldStart = typeValuesOf(&paintSettings())->bools[TB::drawClExButton] && mgr->isSegmentStart(n)
                           && (getHeadingLevel(n) != 0 || rowTextNow.directive);
    mix(uint64_t(mgr->isFoldedAt(n)) << 1 | uint64_t(foldStart));
    for (const SLayoutPos &box : m_bracketBox)
        if (box.line == n && n > 0)
            mix(uint64_t(uint32_t(box.offset)) << 32 | uint32_t(core->cursor ? core->cursor->offset : 0));
    return mix.key;
}

const CZnView::SRowText &CZnView::rowText(int n, int logical, const QChar *text, int length, const QChar *lineStart)
{
    const CEditEngine *engine = lineMgr()->getEngine();
    const quint64 serial = engine ? engine->lineChangeSerial() : 0;
    SRowText &kept = m_rowTexts[size_t(uint32_t(n)) % m_rowTexts.size()];
    if (serial != 0 && kept.serial != 0 && kept.lineStart == lineStart && kept.text == text
        && kept.length == length) {
        // The same characters: what they held then they hold now when no
        // line changed, or when the line read then is this row's line and
        // kept its text (it lies where it lay).
        int now = kept.logical;
        if (kept.serial == serial || (logical > 0 && engine->lineKeptSince(kept.serial, now) && now == logical)) {
            kept.serial = serial;
            kept.logical = logical;
            return kept;
        }
    }
    kept.serial = serial;
    kept.logical = logical;
    kept.lineStart = lineStart;
    kept.text = text;
    kept.length = length;
    kept.content = int(lineContentEnd(text, length) - text);
    // The row's text with the parts of its line above it (their tokens
    // carry on into it).
    kept.key = textKey(u16(lineStart), size_t(text + length - lineStart));
    kept.directive = opensDirectiveBlock(text, length);
    return kept;
}

void CZnView::scrollPaintedRows()
{
    SPaintedRows &painted = m_paintedRows;
    const int delta = core->topLine() - painted.top;
    const int lh = m_lineHeight;
    const int textTop = core->options().ruler ? lh : 0;
    const QSize size = viewport()->size();
    const int shown = (size.height() - textTop) / std::max(1, lh);
    // Rows are moved only while more of them stay than come in: a move
    // makes the display copy the window's pixels and the next paint wait
    // for it, which costs more than painting the few rows a page turn
    // (Ctrl+F, Ctrl+B) keeps.
    if (!painted.valid || delta == 0 || std::abs(delta) * 2 > shown || m_paintImage.size() != size
        || painted.frame != framePaintKey())
        return;
    // The rows that stay move by whole rows; those that come in get keys
    // never given, so that the comparison paints them.
    const int dy = -delta * lh;
    const QRect area(0, textTop, size.width(), size.height() - textTop);
    {
        // The rows that stay move within the kept image, their scan lines
        // at once (the area spans the image's width: they lie one after
        // another); the rows they leave are painted anew.
        const qsizetype bpl = m_paintImage.bytesPerLine();
        const int kept = area.height() - std::abs(dy);
        uchar *bits = m_paintImage.bits();
        const int from = dy < 0 ? textTop - dy : textTop, to = dy < 0 ? textTop : textTop + dy;
        std::memmove(bits + qsizetype(to) * bpl, bits + qsizetype(from) * bpl, size_t(kept) * size_t(bpl));
    }
    viewport()->scroll(0, dy, area);
    // The caret and its underline drawn over the rows moved with them.
    m_screenCaret = m_screenCaret.translated(0, dy) & area;
    m_screenUnderline = m_screenUnderline.translated(0, dy) & area;
    SPaintedRows moved;
    moved.resize(painted.rows.size());
    for (size_t r = 0; r < moved.rows.size(); ++r) {
        const qint64 from = qint64(r) + delta;
        if (from >= 0 && from < qint64(painted.rows.size())) {
            moved.rows[r] = painted.rows[size_t(from)];
            moved.looks[r] = painted.looks[size_t(from)];
            moved.bands[r] = painted.bands[size_t(from)].translated(0, dy);
        } else {
            moved.rows[r] = moved.looks[r] = ~++m_matchKeySerial;
        }
    }
    // The row cut by the bottom edge before is whole only now.
    if (delta > 0 && (size.height() - textTop) % lh != 0) {
        const size_t cut = size_t((size.height() - textTop) / lh) - size_t(delta);
        if (cut < moved.rows.size())
            moved.rows[cut] = moved.looks[cut] = ~++m_matchKeySerial;
    }
    painted.rows = std::move(moved.rows);
    painted.looks = std::move(moved.looks);
    painted.bands = std::move(moved.bands);
    painted.bandsOnly = std::move(moved.bandsOnly);
    painted.top = core->topLine();
}

void CZnView::updateChangedMatchRows(bool showCaret)
{
    CViewLineMgr *mgr = lineMgr();
    if (!mgr || !core->cursor) {
        viewport()->update();
        return;
    }
    if (showCaret) {
        const int top = core->topLine(), left = core->leftColumn();
        core->ensureCursorVisible(false);
        if (isActiveView())
            syncLinkedCarets();
        if (core->topLine() != top || core->leftColumn() != left) {
            viewport()->update();
            return;
        }
    }
    askRowsCompared();
}

void CZnView::updateChangedRows()
{
    m_caretRowsPending = true;
    askRowsCompared();
}

void CZnView::askRowsCompared()
{
    if (m_rowsPending)
        return;
    // The window's next update request compares the rows (see eventFilter;
    // a view scrolled or resized since its last paint is drawn whole then);
    // one is posted so that there is one even when nothing else changed.
    QWidget *w = window();
    m_rowsPending = true;
    m_rowsWindow = w;
    w->installEventFilter(this);
    QCoreApplication::postEvent(w, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

void CZnView::compareRows(bool mayScroll)
{
    if (!m_rowsPending)
        return;
    // The comparison and a scroll go by the kept image.
    takeKeptFromScreen();
    const bool caretRows = m_caretRowsPending;
    m_rowsPending = m_caretRowsPending = false;
    if (m_rowsWindow)
        m_rowsWindow->removeEventFilter(this);
    m_rowsWindow = nullptr;
    CViewLineMgr *mgr = lineMgr();
    if (!mgr || !core->cursor) {
        viewport()->update();
        return;
    }
    const QSize size = viewport()->size();
    core->onSize(size.width(), size.height());
    if (bracketHighlightStale())
        updateBracketHighlight();
    if (mayScroll)
        scrollPaintedRows();
    SPaintedRows &painted = m_paintedRows;
    if (!painted.valid || painted.frame != framePaintKey() || painted.top != core->topLine()) {
        if (!turnToPageAhead())
            viewport()->update();
        return;
    }
    const int lh = m_lineHeight;
    const int textTop = core->options().ruler ? lh : 0;
    const int first = core->topLine() + 1;
    // The logical lines with a changed row; rows outside any logical line
    // stand alone.
    std::vector<int> changedLogical;
    QRegion region;
    int y = textTop;
    for (int n = first; y < size.height(); ++n, y += lh) {
        const size_t r = size_t(n - first);
        if (r < painted.rows.size()) {
            uint64_t look = 0;
            const uint64_t key = rowPaintKey(n, &look);
            if (key == painted.rows[r])
                continue;
            // Only the bands changed: the parts of the row where they did
            // are painted (the rest of the row shows what it would).
            QRegion bands;
            if (look == painted.looks[r] && rowBands(n, bands)) {
                const QRegion changed = bands.xored(painted.bands[r]);
                if (changed.isEmpty()) {
                    painted.rows[r] = key;
                } else {
                    painted.bandsOnly[r] = 1;
                    region += changed;
                }
                continue;
            }
        }
        const int logical = n <= mgr->lastLine() ? mgr->logicalLineOf(n) : 0;
        if (logical > 0)
            changedLogical.push_back(logical);
        else
            region += QRect(0, y, size.width(), lh);
    }
    y = textTop;
    for (int n = first; n <= mgr->lastLine() && y < size.height() && !changedLogical.empty(); ++n, y += lh) {
        const int logical = mgr->logicalLineOf(n);
        if (logical > 0 && std::find(changedLogical.begin(), changedLogical.end(), logical) != changedLogical.end())
            region += QRect(0, y, size.width(), lh);
    }
    // The ruler changes where it marks the caret's column: the cell it
    // marked and the one it marks now. With the caret's cells and
    // underlines they lie close together: sent as one or two rectangles.
    QRegion caret = overlayChange();
    if (caretRows && textTop > 0) {
        const QRect mark = rulerMarkRect();
        if (mark != painted.rulerMark)
            caret += QRegion(mark) + painted.rulerMark;
    }
    region += inFewRects(caret, qint64(2) * lh * size.width());
    if (!region.isEmpty())
        viewport()->update(region);
}

QRect CZnView::caretCellsRect() const
{
    const auto &st = paintState;
    if (!core->cursor || !isActiveView() || st.outlineHasFocus || !(m_caretShown || st.completionOpen))
        return QRect();
    const int top = core->topLine(), line = core->cursor->line;
    if (line <= top || line > top + std::max(1, core->visibleLines) + 1)
        return QRect();
    const int col = core->selectionKind == SelectionBox ? core->cursor->wantedColumn : core->cursor->column;
    if (col <= core->leftColumn())
        return QRect();
    // A table row's text stands half a cell to the right; the composition
    // shown before the caret moves it right.
    const int shift = csvModeOn() ? m_charWidth / 2 : 0;
    const int cells = 2 + (m_preedit.isEmpty() ? 0 : std::max(0, core->imeCompositionWidth));
    const QRect cellsRect(columnToX(col) + shift - 1, lineToY(line), cells * m_charWidth + 2, m_lineHeight + 1);
    return cellsRect & viewport()->rect();
}

QRegion CZnView::overlayChange() const
{
    QRegion change;
    if (const QRect caret = caretCellsRect(); caret != m_screenCaret || caretLookKey() != m_screenCaretLook)
        change += QRegion(caret) + m_screenCaret;
    if (const QRect line = caretUnderlineRect(); line != m_screenUnderline)
        change += QRegion(line) + m_screenUnderline;
    return change;
}

uint64_t CZnView::caretLookKey() const
{
    const auto &st = paintState;
    const int shape = st.consoleWaiting || st.dropInProgress ? CaretIbeam : caretShape();
    return uint64_t(uint32_t(shape)) << 1 | uint64_t(!m_preedit.isEmpty());
}

void CZnView::drawCaretOver(QPainter &p)
{
    // In the order a whole paint draws them: the caret, the underline of its
    // line, the fold range line the margin showed (drawn again over the
    // underline where they cross) and a drop's rectangle.
    CZnViewPainter painter(*this, p, viewport()->size());
    painter.drawCursor();
    painter.drawCursorLineUnderline();
    if (m_blockRangeA > 0 && m_blockRangeB > 0 && !m_presentation) {
        const int a = m_blockRangeA, b = m_blockRangeB;
        painter.drawBlockRangeLine(a, b, painter.colour(TI::colorLineNum));
    }
    painter.drawDropRect();
}

QRegion CZnView::staleRegion(const QRegion &dirty)
{
    SPaintedRows &painted = m_paintedRows;
    CViewLineMgr *mgr = lineMgr();
    if (!mgr || !core->cursor || !painted.valid || m_paintImage.size() != viewport()->size()
        || painted.top != core->topLine() || bracketHighlightStale() || painted.frame != framePaintKey())
        return dirty;
    const int lh = std::max(1, m_lineHeight);
    const int textTop = core->options().ruler ? lh : 0;
    const int w = viewport()->width();
    QRegion stale;
    if (textTop > 0 && rulerMarkRect() != painted.rulerMark)
        stale += dirty & QRect(0, 0, w, textTop);
    const QRect bounds = dirty.boundingRect();
    const int first = core->topLine() + 1;
    const int r0 = std::max(0, (bounds.top() - textTop) / lh), r1 = std::max(0, (bounds.bottom() - textTop) / lh);
    for (int r = r0; r <= r1; ++r) {
        const QRect row(0, textTop + r * lh, w, lh);
        if (!dirty.intersects(row))
            continue;
        if (size_t(r) >= painted.rows.size() || rowPaintKey(first + r) != painted.rows[size_t(r)])
            stale += dirty & row;
    }
    return stale;
}

void CZnViewPainter::paint()
{
    p.setFont(v.m_font);
    // Every row copied from a page painted ahead: what is drawn over the
    // rows is left, and what the paint notes of the caret.
    if (rows && rows->isEmpty()) {
        if (!v.m_presentation)
            drawCursorBlockRange();
        return;
    }
    if (ts.bools[TB::viewVertKeisen])
        drawVerticalGuides();
    {
        QPaintDevice *device = p.device();
        const SCellFace face{device && device->devType() == QInternal::Image ? static_cast<QImage *>(device)->format()
                                                                             : QImage::Format_Invalid,
                             cw,
                             fh,
                             v.m_fontAscent,
                             device ? device->logicalDpiY() : 0,
                             p.renderHints(),
                             v.m_rawFont};
        if (v.m_cellTiles.begin(p, face, rows ? *rows : QRegion()))
            tiles = &v.m_cellTiles;
    }
    drawTextLines();
    if (!v.m_presentation)
        drawMargin();
    if (tiles) {
        tiles->end();
        tiles = nullptr;
        rowTiles = false;
    }
    if (pageAhead) {
        // Of a page painted ahead only the rows are copied.
        drawScriptBreakArrow();
        return;
    }
    if (!v.m_presentation) {
        // A paint of a few rows below the ruler leaves it as it stands.
        if (core.options().ruler && (!rows || rows->intersects(QRect(-1, -1, W + 2, lh + 1))))
            drawRuler();
        drawScriptBreakArrow();
        drawPreedit();
        if (!caretApart) {
            drawCursor();
            drawCursorLineUnderline();
        }
        drawCursorBlockRange();
    }
    if (!caretApart)
        drawDropRect();
}

void CZnViewPainter::drawScriptBreakArrow()
{
    const int logical = v.paintState.scriptBreakLine;
    if (logical <= 0 || !mgr.getEngine() || logical > mgr.engineText()->lineCount())
        return;
    const SLayoutPos at = mgr.toLayout(STextPos(logical, 0));
    const int top = core.topLine();
    if (at.line <= top)
        return;
    const int rowTop = core.lineToY(at.line);
    if (rowTop >= H)
        return;
    const int c = v.textLeftX();
    const int e = rowTop + lh / 2;
    int g8 = lh / 8;
    if (g8 < 3)
        g8 = 2;
    const QPoint pts[7] = {
        {c + g8 - 2 * cw, e - g8},
        {c - 2 * g8 - 2, e - g8},
        {c - 2 * g8 - 2, e - 2 * g8},
        {c - 2, e},
        {c - 2 * g8 - 2, e + 2 * g8},
        {c - 2 * g8 - 2, e + g8},
        {c + g8 - 2 * cw, e + g8},
    };
    p.save();
    p.setBrush(colorFromRef(0x00F0F0));
    p.setPen(QPen(Qt::black, 1));
    p.drawPolygon(pts, 7);
    p.restore();
}

void CZnViewPainter::drawDropRect()
{
    const QRect r = v.paintState.dropRect;
    if (!v.paintState.dropInProgress || r.isEmpty())
        return;
    // A drag rectangle: edges three pixels wide, inverted.
    p.save();
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.fillRect(QRect(r.left(), r.top(), r.width(), 3), Qt::white);
    p.fillRect(QRect(r.left(), r.bottom() - 2, r.width(), 3), Qt::white);
    p.fillRect(QRect(r.left(), r.top() + 3, 3, std::max(0, r.height() - 6)), Qt::white);
    p.fillRect(QRect(r.right() - 2, r.top() + 3, 3, std::max(0, r.height() - 6)), Qt::white);
    p.restore();
}

void CZnViewPainter::drawTextLines()
{
    tk = std::make_unique<CDisplayTokenizer>(ts);
    CEditEngine *engine = mgr.getEngine();
    const int first = core.topLine() + 1;
    const int lastLine = mgr.lastLine();
    int y = textTop;
    const bool csvMode = ts.bools[TB::ViewCSVMode] && v.csvBlocks();
    // The logical lines with a row inside the clip (ascending).
    std::vector<int> clippedLogical;
    const bool clipped = rows != nullptr;
    auto outside = [&](int ry) { return !rows->intersects(QRect(0, ry, W, lh)); };
    if (clipped) {
        // A row the clip holds only in part draws only the characters that
        // can reach into it.
        const size_t shown = size_t(std::max(0, (H - textTop + lh - 1) / std::max(1, lh)));
        clipSpans.assign(shown, {});
        std::vector<char> whole(shown, 0);
        for (const QRect &r : *rows) {
            if (r.bottom() < textTop)
                continue;
            const int r0 = std::max(0, (r.top() - textTop) / std::max(1, lh));
            const int r1 = std::min(int(shown) - 1, (r.bottom() - textTop) / std::max(1, lh));
            for (int k = r0; k <= r1; ++k) {
                if (r.left() <= 0 && r.right() >= W - 1)
                    whole[size_t(k)] = 1;
                clipSpans[size_t(k)].emplace_back(r.left(), r.right() + 1);
            }
        }
        for (size_t k = 0; k < shown; ++k)
            if (whole[k])
                clipSpans[k].clear();
        for (int n = first, ry = textTop; n <= lastLine && ry < H; ++n, ry += lh) {
            if (outside(ry))
                continue;
            if (const int logical = mgr.logicalLineOf(n);
                logical > 0 && (clippedLogical.empty() || clippedLogical.back() != logical))
                clippedLogical.push_back(logical);
        }
    }
    // The keys of the rows painted whole into the view's kept image; a row
    // painted in part gets a key never given, so that it is painted whole
    // at the next comparison.
    auto &painted = v.m_paintedRows;
    const bool keeping = v.m_keepingRows;
    if (keeping) {
        const uint64_t frame = v.framePaintKey();
        if (!clipped) {
            painted.valid = frame != 0;
            painted.frame = frame;
            painted.top = core.topLine();
            painted.rows.clear();
            painted.looks.clear();
            painted.bands.clear();
            painted.bandsOnly.clear();
        } else if (painted.frame != frame || painted.top != core.topLine()) {
            painted.valid = false;
        }
    }
    // A row of which only the bands changed is whole with the parts the
    // comparison asked for.
    std::vector<size_t> kept;
    auto keepKey = [&](int n, int ry) {
        if (!keeping || !painted.valid)
            return;
        const size_t r = size_t(n - first);
        if (painted.rows.size() <= r)
            painted.resize(r + 1);
        const QRect row(0, ry, W, lh);
        // A row outside the clip (drawn for its line's rows inside) shows
        // what it showed.
        if (clipped && !painted.bandsOnly[r] && !rows->intersects(row))
            return;
        if (!clipped || painted.bandsOnly[r] || (*rows & row) == QRegion(row)) {
            painted.rows[r] = v.rowPaintKey(n, &painted.looks[r]);
            kept.push_back(r);
        } else {
            painted.rows[r] = painted.looks[r] = ~++v.m_matchKeySerial;
        }
        painted.bandsOnly[r] = 0;
    };
    for (int n = first; n <= lastLine && y < H; ++n, y += lh) {
        if (clipped && outside(y)) {
            const int logical = mgr.logicalLineOf(n);
            if (logical <= 0 || !std::binary_search(clippedLogical.begin(), clippedLogical.end(), logical))
                continue;
        }
        keepKey(n, y);
        const size_t r = size_t(n - first);
        rowSpans = r < clipSpans.size() ? &clipSpans[r] : nullptr;
        SCsvLineInfo info;
        if (csvMode && mgr.isSegmentStart(n) && mgr.csvInfoOf(n, info))
            drawCsvRow(n, y, info);
        else
            drawRow(n, y);
        ++stats.rows;
    }
    // The rows below the text show the background.
    for (int n = std::max(first, lastLine + 1), ry = textTop + (n - first) * lh; ry < H; ++n, ry += lh)
        if (!clipped || !outside(ry))
            keepKey(n, ry);
    // The bands the kept rows show now.
    for (size_t r : kept)
        painted.bands[r] = r < drawnBands.size() ? drawnBands[r] : QRegion();
    (void)engine;
    if (mgr.isLayoutMode() && ts.bools[TB::dispImage])
        paintInlineImages(p,
                          mgr,
                          first,
                          std::min(lastLine, first + (H - textTop) / std::max(1, lh)),
                          textTop,
                          lh,
                          xOfColumn(1, false));
    if (core.selectionKind == SelectionBox)
        invertBoxSelection();
}

void CZnViewPainter::drawRow(int n, int y)
{
    CEditEngine *engine = mgr.getEngine();
    const CEngineText *reading = mgr.engineText();
    const bool onCursorLine = n == cursorLine;
    const QChar *text = nullptr, *lineStart = nullptr, *lineEnd = nullptr, *contentEnd = nullptr;
    int length = 0, flags = 0, indent = 0;
    if (!mgr.getLineDetails(n, text, length, lineStart, lineEnd, contentEnd, flags, indent) || !text) {
        static const QChar empty[1] = {QChar(0)};
        text = lineStart = lineEnd = contentEnd = empty;
        length = 0;
    }
    if (flags & LayoutFlags::ImageLine)
        return;
    const int logical = mgr.logicalLineOf(n);
    const bool segmentStart = mgr.isSegmentStart(n);

    // Whole-row backgrounds: a marked line, then the current line.
    if (logical > 0 && segmentStart && engine && reading->markCharAtLine(logical, true).isLetter())
        p.fillRect(0, y, W, lh, colour(TI::colorMarkedLine));
    if (onCursorLine && v.isActiveView() && g.lineCursor == 2)
        p.fillRect(0, y, W, lh, colour(TI::colorLineCursor));
    if (v.m_comparing && engine) {
        if (logical <= 0 && length == 0) {
            p.fillRect(0, y, W, lh, colour(TI::colorDiffDel));  // spacer
        } else if (logical > 0 && segmentStart) {
            const int mark = reading->getLineDiffMark(logical);
            if (mark & 1)
                p.fillRect(0, y, W, lh, colour(TI::colorDiffMod));
            else if (mark & 2)
                p.fillRect(0, y, W, lh, colour(TI::colorDiffIns));
        }
    }
    if (v.m_comparing && engine && logical > 0) {
        // The units of a changed line that differ from the other side; a
        // point where only the other side has text is a 2-pixel bar.
        if (const auto *ranges = lookupDiffCharRanges(engineDiff(*engine).diffCharRanges(), logical)) {
            const int segFirst = int(text - lineStart), segEnd = segFirst + length;
            const QColor c = colour(TI::colorDiffChar);
            for (const SDiffCharRange &r : *ranges) {
                if (r.end < segFirst || r.begin > segEnd
                    || (r.begin == segEnd && segEnd != segFirst && r.end > r.begin))
                    continue;
                const int b = std::max(r.begin, segFirst) - segFirst, e = std::min(r.end, segEnd) - segFirst;
                const int xb = core.columnToX(mgr.offsetToColumn(n, b));
                const int xe = core.columnToX(mgr.offsetToColumn(n, e));
                p.fillRect(xb, y, r.begin == r.end ? 2 : std::max(2, xe - xb), lh, c);
            }
        }
    }
    if (flags & LayoutFlags::FoldHead) {
        p.setPen(QPen(colour(TI::colorCollapseLine), 1, Qt::DotLine));
        p.drawLine(0, y + lh - 1, W, y + lh - 1);
    }
    drawBracketBoxes(n, y);

    int selA = INT_MAX, selB = 0;
    streamSelectionOnRow(n, selA, selB);
    const QColor selBg = colour(TI::colorBGSel);
    const QColor selFg = colour(TI::colorCharSel);
    const int textY = y + (lh - fh) / 2;
    const int baseline = textY + v.m_fontAscent;
    runBaseline = baseline;
    rowTextTop = textY;
    rowTiles = tiles && wholeInPaint(QRect(0, y, W, lh));

    // The tokenizer's state at the start of this logical line.
    if (logical > 0 && logical != lastPrepared) {
        if (engine && reading->typeSettings() == &settings)
            prepareTokenizerForLine(*engine, *tk, logical);
        else
            tk->beginLine();
        lastPrepared = logical;
    }
    const char16_t *ls = u16(lineStart);
    const char16_t *le = u16(contentEnd);
    const char16_t *seg = u16(text);
    const int contentLen = int(contentEnd - text);
    int segBase = 0;  // logical column before the segment
    if (segmentStart) {
        tk->beginLine();
    } else {
        // Read the wrapped parts above for the state (drawing nothing).
        tk->beginLine();
        if (seg - ls <= kContinuationStateLimit) {
            const char16_t *q = ls;
            while (q < seg) {
                const char16_t *b = q;
                tk->nextDisplayToken(ls, q, seg, le);
                stats.unitsTokenized += q - b;
                if (q == b)
                    break;
            }
            segBase = tk->column - 1 + tk->columnBase;
        } else {
            segBase = int(seg - ls);
        }
    }

    // Where the tokens start: the segment's start, or for a long segment
    // scrolled far to the left its first visible unit.
    const SLayoutParams &params = mgr.params();
    const char16_t *start = seg;
    int startCol = indent + 1;  // display column of `start`
    if (left > indent && contentLen > kTokenizeFromStartLimit) {
        int col = left;
        start = seg + mgr.paintIndexAtColumn(n, text, contentLen, col, indent);
        startCol = col;
    }
    tk->beginPart(segBase + (startCol - 1 - indent));
    const int colShift = startCol - 1;

    // Enough units to fill the row from the left edge of the view: those
    // scrolled out to the left of it count too when the tokens start before.
    const int scrolledPast = std::max(0, left - colShift);
    const int maxUnits = core.visibleColumns + W / std::max(1, cw) + 20 + scrolledPast;
    const char16_t *rangeEnd = start + std::min<qint64>(qint64(le - start), qint64(maxUnits));
    const bool reachesEnd = rangeEnd == le;

    // The match highlight behind the visible part of the row, then the f/t
    // character highlight on the caret's row.
    if (!CZnView::grepRunning())
        drawSearchHighlights(n, y, segmentStart, onCursorLine, ls, seg, start, startCol, rangeEnd);
    if (onCursorLine && !CZnView::grepRunning())
        drawFindCharHighlights(y, start, startCol, rangeEnd);

    // Draws units [b, e) of source text at display column c in a colour;
    // returns the column after them.
    auto drawSource =
        [&](const char16_t *b, const char16_t *e, int c, const QColor &fg, const QColor &fgSel, bool bold) {
            QString run;
            int runX = 0;
            bool runSel = false;
            auto flush = [&]() {
                if (run.isEmpty())
                    return;
                const QColor &pen = runSel ? fgSel : fg;
                p.setPen(pen);
                if (rowTiles && v.narrowGlyphIndexes(run, narrowGlyphs)) {
                    drawKeptNarrowRun(run, runX, baseline, pen, bold);
                    run.clear();
                    return;
                }
                if (const QGlyphRun *glyphs = v.narrowRunGlyphs(run)) {
                    p.drawGlyphRun(QPointF(runX, baseline), *glyphs);
                    if (bold)
                        p.drawGlyphRun(QPointF(runX + 1, baseline), *glyphs);
                    stats.glyphCells += run.size();
                } else {
                    drawPlainText(runX, baseline, run);
                    if (bold)
                        drawPlainText(runX + 1, baseline, run);
                }
                ++stats.glyphRuns;
                run.clear();
            };
            const QChar *qb = reinterpret_cast<const QChar *>(b);
            const int len = int(e - b);
            for (int i = 0; i < len;) {
                const int units = charUnitsAt(qb, i, len);
                const int w = std::max(0, unitWidthAt(params, qb, i, len, c));
                const int off = int(b + i - seg);
                const bool sel = off >= selA && off < selB;
                if (c + w <= left + 1 && w > 0) {  // left of the view
                    c += w;
                    i += units;
                    continue;
                }
                const int x = xOfColumn(c, onCursorLine);
                if (x >= W)
                    break;
                if (!inClip(x, x + w * cw)) {
                    c += w;
                    i += units;
                    continue;
                }
                if (sel && w > 0) {
                    drawGlyphs();
                    p.fillRect(x, y, w * cw, lh, selBg);
                }
                const bool narrow = units == 1 && w == 1;
                if (!narrow || sel != runSel || (!run.isEmpty() && x != runX + int(run.size()) * cw))
                    flush();
                if (narrow)
                    drawGlyphs();
                if (narrow) {
                    if (run.isEmpty()) {
                        runX = x;
                        runSel = sel;
                    }
                    run.append(qb[i]);
                } else if (w > 0) {
                    const char32_t code = units == 2 ? QChar::surrogateToUcs4(qb[i], qb[i + 1]) : qb[i].unicode();
                    const CZnView::SShapedChar &shaped = v.shapedChar(code, p.font(), p.device());
                    const QColor &pen = sel ? fgSel : fg;
                    if (shaped.single) {
                        addGlyph(shaped, x, w, code, pen, bold);
                    } else {
                        drawGlyphs();
                        p.setPen(pen);
                        for (const QGlyphRun &glyphs : shaped.runs) {
                            p.drawGlyphRun(QPointF(x, baseline), glyphs);
                            if (bold)
                                p.drawGlyphRun(QPointF(x + 1, baseline), glyphs);
                        }
                        ++stats.glyphRuns;
                        ++stats.glyphCells;
                    }
                }
                stats.unitsDrawn += units;
                c += w;
                i += units;
            }
            flush();
            drawGlyphs();
            return c;
        };

    const char16_t *pos = start;
    while (pos < rangeEnd) {
        const char16_t *before = pos;
        const int c0 = tk->column + colShift;
        const SDisplayToken &t = tk->nextDisplayToken(ls, pos, rangeEnd, le);
        stats.unitsTokenized += pos - before;
        if (pos <= before)
            break;
        const int c1 = tk->column + colShift;
        if (c1 <= left + 1 && c1 > c0)
            continue;
        const int x0 = xOfColumn(c0, onCursorLine);
        if (x0 >= W)
            break;
        const QColor fg = colorFromRef(t.colour);
        const int off0 = int(before - seg);
        const bool sel0 = off0 >= selA && off0 < selB;
        if (t.box) {
            p.setPen(QPen(fg, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRect(xOfColumn(c0 + 1, onCursorLine), y + lh / 4, 4 * cw, lh - lh / 4 - lh / 8);
            continue;
        }
        const bool fromSource = t.text >= ls && t.text < u16(lineEnd);
        if (fromSource && !t.invert) {
            drawSource(t.text, t.text + t.length, c0, fg, selFg, t.bold != 0);
            continue;
        }
        // A mark (tab, ideographic space, a control unit's letter) standing
        // for the units [before, pos) over columns c0 .. c1.
        if (c1 <= left + 1 && c1 > c0)  // entirely left of the view
            continue;
        if (sel0)
            p.fillRect(x0, y, (c1 - c0) * cw, lh, selBg);
        const QStringView mark(t.text, t.length);
        if (t.invert) {
            p.fillRect(x0, y, cw * std::max(1, c1 - c0), lh, fg);
            p.setPen(colour(TI::colorBG));
        } else {
            p.setPen(sel0 ? selFg : fg);
        }
        drawChar(x0, baseline, mark, c1 - c0);
        if (t.bold)
            drawChar(x0 + 1, baseline, mark);
        stats.unitsDrawn += t.length;
    }

    // The end of the segment, when it can be seen.
    if (!reachesEnd)
        return;
    const int endCol = tk->column + colShift;
    const bool hasNewline = contentEnd < text + length;
    const bool lastText = n >= mgr.lastTextLine();
    if (hasNewline) {
        const int x = xOfColumn(endCol, onCursorLine);
        if (endCol > left && x < W) {
            const int off = contentLen;
            if (off >= selA && off < selB)
                p.fillRect(x, y, cw, lh, selBg);
            if (ts.bools[TB::viewRet]) {
                int kind = ArrowReturn;
                const int nl = int(text + length - contentEnd);
                if (g.distinguishRetSym && nl == 1)
                    kind = contentEnd->unicode() == u'\n' ? ArrowDown : ArrowLeft;
                drawArrowGlyph(p, textY, x, cw, fh, colour(TI::colorNewline), kind);
            }
        }
    } else if (lastText) {
        drawEofMark(endCol, textY, onCursorLine);
    } else if (contentLen > 0 && endCol > left) {
        const int x = xOfColumn(endCol, onCursorLine);
        if (x < W) {
            p.setPen(colour(TI::colorLayoutNewline));
            p.drawText(x, baseline, QStringLiteral("<"));
        }
    }
}

bool CZnViewPainter::matchHighlightOn() const
{
    return v.shownMatchPattern() != nullptr;
}

CSearchPattern *CZnView::shownMatchPattern() const
{
    if (!m_matchPattern || !m_matchPattern->hasPattern() || grepRunning() || !matchHighlightOn())
        return nullptr;
    return (m_markAll || highlightMatchSetting(globals())) ? m_matchPattern : nullptr;
}

void CZnViewPainter::drawSearchHighlights(int n, int y, bool segmentStart, bool onCursorLine, const char16_t *ls,
                                          const char16_t *seg, const char16_t *start, int startCol,
                                          const char16_t *rangeEnd)
{
    if (!matchHighlightOn())
        return;
    CSearchPattern &pat = *v.m_matchPattern;
    // A pattern anchored at the line start can only match on a row that starts its line.
    if (pat.anchoredAtLineStart() && !segmentStart)
        return;
    const SLayoutParams &params = mgr.params();
    const QColor band = colour(TI::colorMatched);
    const int bandY = y + (lh - fh) / 2;
    // The rest of the logical line after this part, so that a match may run
    // on into the next parts; on a very long line only a stretch past the
    // visible units is read.
    const char16_t *lineEnd = rangeEnd;
    if (mgr.isLayoutMode()) {
        const int logical = mgr.logicalLineOf(n);
        const QStringView lineText =
            logical > 0 && mgr.getEngine() ? mgr.engineText()->lineContent(logical) : QStringView();
        if (!lineText.isNull())
            lineEnd = lineText.utf16() + lineText.size();
    }
    const QChar *segText = nullptr;
    int segContent = 0;
    mgr.getLineContent(n, segText, segContent);
    const char16_t *segContentEnd = u16(segText) + segContent;
    if (lineEnd < segContentEnd)
        lineEnd = segContentEnd;
    const char16_t *searchEnd = lineEnd;
    if (searchEnd - rangeEnd > 4096)
        searchEnd = rangeEnd + 4096;
    // The end of a cut stretch is not the line's end for "$".
    const bool cut = searchEnd < lineEnd;
    const char16_t *from = start;
    const char16_t *colPos = start;
    int colAt = startCol;
    auto columnOf = [&](const char16_t *q) {
        if (q > colPos) {
            colAt = columnAfterText(params, reinterpret_cast<const QChar *>(colPos), int(q - colPos), colAt - 1);
            colPos = q;
        }
        return colAt;
    };
    const int lastVisibleColumn = left + core.visibleColumns + 10;
    while (from <= searchEnd && pat.find(ls, searchEnd, from)) {
        const char16_t *mb = pat.matchBegin;
        const char16_t *me = pat.matchEnd;
        if (!mb || mb < from || mb > rangeEnd || mb > segContentEnd)
            break;
        if (cut && me == searchEnd && pat.anchoredAtLineEnd())
            break;
        const int c0 = columnOf(mb);
        const int x0 = xOfColumn(c0, onCursorLine);
        if (x0 >= W || c0 > lastVisibleColumn)
            break;
        if (me <= mb) {
            fillBand(QRect(x0, bandY, 2, fh), band);
            if (pat.anchoredAtLineEnd())
                break;
        } else {
            const char16_t *rowEnd = std::min(me, segContentEnd);
            const int c1 = columnAfterText(params, reinterpret_cast<const QChar *>(mb), int(rowEnd - mb), c0 - 1);
            fillBand(QRect(x0, bandY, xOfColumn(c1, onCursorLine) - x0, fh), band);
            // The rest of the match on the following parts of the line.
            const int logical = mgr.logicalLineOf(n);
            for (int k = n + 1, ky = y + lh; me > rowEnd && ky < H && mgr.logicalLineOf(k) == logical && logical > 0;
                 ++k, ky += lh) {
                const QChar *t = nullptr;
                int len = 0;
                if (!mgr.getLine(k, t, len) || !t)
                    break;
                const char16_t *kb = u16(t);
                rowEnd = std::min(me, kb + len);
                if (rowEnd <= kb)
                    break;
                const int indent = mgr.lineIndent(k);
                const int kc1 = columnAfterText(params, t, int(rowEnd - kb), indent);
                const bool kCursor = k == cursorLine;
                const int kx0 = std::max(v.textLeftX(), xOfColumn(indent + 1, kCursor));
                const int kx1 = xOfColumn(kc1, kCursor);
                if (kx1 > kx0)
                    fillBand(QRect(kx0, ky + (lh - fh) / 2, kx1 - kx0, fh), band);
            }
        }
        from = mb + 1;
    }
}

void CZnViewPainter::addGlyph(const CZnView::SShapedChar &shaped, int x, int cells, char32_t code, const QColor &pen,
                              bool bold)
{
    if (!runGlyphs.isEmpty() && (shaped.font != runFont || pen != runPen || bold != runBold))
        drawGlyphs();
    if (runGlyphs.isEmpty()) {
        runFont = shaped.font;
        runPen = pen;
        runBold = bold;
    }
    runGlyphs.append(shaped.glyph);
    runPositions.append(QPointF(x, 0) + shaped.offset);
    runCells.push_back(SRunCell{x, cells, code});
}

void CZnViewPainter::drawGlyphs()
{
    if (runGlyphs.isEmpty())
        return;
    if (rowTiles) {
        drawKeptGlyphs(
            runFont, ECellSource::Shaped, QPointF(0, runBaseline), runGlyphs, runPositions, runCells, runPen, runBold);
    } else {
        // The run shares the lists until it goes: cleared after it, they
        // keep their room for the next run.
        QGlyphRun glyphs;
        glyphs.setRawFont(runFont);
        glyphs.setGlyphIndexes(runGlyphs);
        glyphs.setPositions(runPositions);
        p.setPen(runPen);
        p.drawGlyphRun(QPointF(0, runBaseline), glyphs);
        if (runBold)
            p.drawGlyphRun(QPointF(1, runBaseline), glyphs);
        ++stats.glyphRuns;
        stats.glyphCells += runGlyphs.size();
    }
    runGlyphs.clear();
    runPositions.clear();
    runCells.clear();
}

void CZnViewPainter::drawKeptGlyphs(const QRawFont &font, ECellSource source, QPointF origin,
                                    const QList<quint32> &glyphs, const QList<QPointF> &positions,
                                    const std::vector<SRunCell> &cells, const QColor &pen, bool bold)
{
    const qsizetype n = std::min<qsizetype>(glyphs.size(), qsizetype(cells.size()));
    const int baseline = int(origin.y());
    auto glyphAt = [&](qsizetype i) {
        return SCellGlyph{&font, glyphs[i], origin + positions[i] - QPointF(cells[size_t(i)].x, baseline)};
    };
    // The glyphs left to Qt, drawn as one run (twice, a pixel apart, when bold).
    auto drawQt = [&]() {
        if (qtGlyphs.isEmpty())
            return;
        {
            QGlyphRun part;
            part.setRawFont(font);
            part.setGlyphIndexes(qtGlyphs);
            part.setPositions(qtPositions);
            p.setPen(pen);
            p.drawGlyphRun(origin, part);
            if (bold)
                p.drawGlyphRun(origin + QPointF(1, 0), part);
        }
        ++stats.glyphRuns;
        stats.glyphCells += qtGlyphs.size();
        qtGlyphs.clear();
        qtPositions.clear();
    };
    if (bold) {
        // Both passes of a bold run go over all of it: a glyph that inks a
        // neighbour's cells would blend in another order. Such a run is
        // left to Qt whole.
        for (qsizetype i = 0; i < n; ++i) {
            const SRunCell &c = cells[size_t(i)];
            if (!tiles->fits(c.code, source, c.cells, true, glyphAt(i))) {
                qtGlyphs = glyphs;
                qtPositions = positions;
                drawQt();
                return;
            }
        }
    }
    // Cells side by side that show one colour are found so at once, until
    // something is drawn over them.
    quint32 background = 0;
    bool spanOneColour = false;
    if (n > 1) {
        bool sideBySide = true;
        for (qsizetype i = 1; i < n && sideBySide; ++i)
            sideBySide = cells[size_t(i)].x == cells[size_t(i - 1)].x + cells[size_t(i - 1)].cells * cw;
        const int x0 = cells.front().x, x1 = cells.back().x + cells.back().cells * cw;
        spanOneColour = sideBySide && tiles->oneColour(x0, rowTextTop, x1 - x0, background);
    }
    // Glyphs left to Qt that may ink cells after theirs are drawn before
    // those cells are looked at.
    bool pendingSpills = false;
    for (qsizetype i = 0; i < n; ++i) {
        const SRunCell &c = cells[size_t(i)];
        const SCellGlyph glyph = glyphAt(i);
        if (pendingSpills) {
            drawQt();
            pendingSpills = false;
            spanOneColour = false;
        }
        if (tiles->draw(c.x, rowTextTop, c.code, source, c.cells, pen, bold, glyph,
                        spanOneColour ? &background : nullptr)) {
            ++stats.tileCells;
            continue;
        }
        qtGlyphs.append(glyphs[i]);
        qtPositions.append(positions[i]);
        pendingSpills = !bold && !tiles->fits(c.code, source, c.cells, false, glyph);
    }
    drawQt();
}

void CZnViewPainter::drawKeptNarrowRun(QStringView run, int x, int baseline, const QColor &pen, bool bold)
{
    const qsizetype n = run.size();
    narrowCells.resize(size_t(n));
    for (qsizetype k = 0; k < n; ++k)
        narrowCells[size_t(k)] = SRunCell{x + int(k) * cw, 1, run[k].unicode()};
    // Each glyph on its cell, as narrowRunGlyphs lays a run out.
    narrowPositions.resize(std::min(narrowPositions.size(), n));
    while (narrowPositions.size() < n)
        narrowPositions.append(QPointF(qreal(narrowPositions.size() * v.m_charWidth), 0));
    drawKeptGlyphs(v.m_rawFont, ECellSource::NarrowRun, QPointF(x, baseline), narrowGlyphs, narrowPositions,
                   narrowCells, pen, bold);
}

void CZnViewPainter::drawChar(int x, int baseline, QStringView text, int cells)
{
    const int len = int(text.size());
    if (len == 0 || charUnitsAt(text.utf16(), 0, len) != len) {
        drawPlainText(x, baseline, text.toString());
        return;
    }
    const char32_t code = len == 2 ? QChar::surrogateToUcs4(text[0], text[1]) : text[0].unicode();
    const CZnView::SShapedChar &shaped = v.shapedChar(code, p.font(), p.device());
    if (rowTiles && cells > 0 && shaped.single && baseline == runBaseline) {
        if (tiles->draw(x,
                        rowTextTop,
                        code,
                        ECellSource::Shaped,
                        std::min(cells, 2),
                        p.pen().color(),
                        false,
                        SCellGlyph{&shaped.font, shaped.glyph, shaped.offset})) {
            ++stats.tileCells;
            return;
        }
    }
    for (const QGlyphRun &glyphs : shaped.runs)
        p.drawGlyphRun(QPointF(x, baseline), glyphs);
    ++stats.glyphRuns;
    if (shaped.single)
        ++stats.glyphCells;
}

void CZnViewPainter::fillBand(const QRect &r, const QColor &band)
{
    if (gathering) {
        *gathering += r;
        return;
    }
    p.fillRect(r, band);
    const int row = (r.y() - textTop) / std::max(1, lh);
    if (row < 0 || r.isEmpty())
        return;
    if (drawnBands.size() <= size_t(row))
        drawnBands.resize(size_t(row) + 1);
    drawnBands[size_t(row)] += r;
}

bool CZnViewPainter::gatherRowBands(int n, QRegion &bands)
{
    if (n > mgr.lastLine() || (ts.bools[TB::ViewCSVMode] && v.csvBlocks()))
        return false;
    bands = QRegion();
    if (CZnView::grepRunning())
        return true;
    // The bands of the rows of its line from the first shown, as drawRow
    // reads each: its segment from the start, the units that fill the view.
    const int first = core.topLine() + 1;
    const int logical = mgr.logicalLineOf(n);
    int k = n;
    while (logical > 0 && k > first && mgr.logicalLineOf(k - 1) == logical)
        --k;
    QRegion all;
    gathering = &all;
    for (; k <= n; ++k) {
        const QChar *text = nullptr, *lineStart = nullptr, *lineEnd = nullptr, *contentEnd = nullptr;
        int length = 0, flags = 0, indent = 0;
        if (!mgr.getLineDetails(k, text, length, lineStart, lineEnd, contentEnd, flags, indent) || !text
            || (flags & LayoutFlags::ImageLine) || contentEnd - text > kTokenizeFromStartLimit)
            break;
        const char16_t *seg = u16(text);
        const int scrolledPast = std::max(0, left - indent);
        const int maxUnits = core.visibleColumns + W / std::max(1, cw) + 20 + scrolledPast;
        const char16_t *rangeEnd = seg + std::min<qint64>(qint64(contentEnd - text), qint64(maxUnits));
        drawSearchHighlights(k,
                             textTop + (k - first) * lh,
                             mgr.isSegmentStart(k),
                             k == cursorLine,
                             u16(lineStart),
                             seg,
                             seg,
                             indent + 1,
                             rangeEnd);
    }
    gathering = nullptr;
    if (k <= n)
        return false;
    bands = all & QRect(0, textTop + (n - first) * lh, W, lh);
    return true;
}

void CZnViewPainter::drawFindCharHighlights(int y, const char16_t *start, int startCol, const char16_t *rangeEnd)
{
    if (!ts.bools[TB::matchCharBG] || !v.paintState.findCharMatches)
        return;
    const SLayoutParams &params = mgr.params();
    const QColor fill = colour(TI::colorMatchChar);
    const QChar *b = reinterpret_cast<const QChar *>(start);
    const int len = int(rangeEnd - start);
    int c = startCol;
    for (int i = 0; i < len;) {
        const int units = charUnitsAt(b, i, len);
        const int w = std::max(0, unitWidthAt(params, b, i, len, c));
        if (w > 0 && c + w > left + 1 && v.paintState.findCharMatches(b + i)) {
            const int x = xOfColumn(c, true);
            if (x >= W)
                break;
            p.fillRect(x, y, w * cw, lh, fill);
        }
        c += w;
        i += units;
    }
}

void CZnViewPainter::drawEofMark(int col, int textY, bool onCursorLine)
{
    if (v.m_presentation || left >= col + 5)
        return;
    static const QString eof = QStringLiteral("[EOF]");
    p.setPen(colour(TI::colorEOF));
    const int baseline = textY + v.m_fontAscent;
    for (int i = 0; i < eof.size(); ++i) {
        const int c = col + i;
        if (c <= left)
            continue;
        const int x = xOfColumn(c, onCursorLine);
        if (x >= W)
            break;
        p.drawText(x, baseline, QString(eof[i]));
    }
}

void CZnViewPainter::invertBoxSelection()
{
    const int l0 = std::min(core.boxAnchorLine, core.boxCornerLine);
    const int l1 = std::max(core.boxAnchorLine, core.boxCornerLine);
    const int c0 = std::min(core.boxAnchorColumn, core.boxCornerColumn);
    const int c1 = std::max(core.boxAnchorColumn, core.boxCornerColumn);
    const int x0 = std::max(v.textLeftX(), xOfColumn(c0, false));
    const int x1 = xOfColumn(c1 + 1, false);
    const int y0 = core.lineToY(l0);
    const int y1 = core.lineToY(l1) + lh;
    if (x1 <= x0 || y1 <= y0)
        return;
    p.save();
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.fillRect(QRect(x0, std::max(y0, textTop), x1 - x0, y1 - std::max(y0, textTop)), Qt::white);
    p.restore();
}

void CZnViewPainter::drawMargin()
{
    const int tl = v.textLeftX();
    p.fillRect(0, 0, tl, H, colour(TI::colorLineNumBg));
    const CEngineText *engine = mgr.engineText();
    const int lastText = mgr.lastTextLine();
    const int marks = g.dispMarkChar;
    const QColor numColour = colour(TI::colorLineNum);
    int y = textTop;
    int runRow = 0;  // rows of the current run of comparison marks so far
    for (int n = core.topLine() + 1; n <= lastText && y < H; ++n, y += lh) {
        // A row outside the paint's rows is left as it stands, unless it
        // carries state to the rows below it (a run of comparison marks) or
        // draws the hovered fold's range line, which crosses other rows.
        if (rows && !v.m_comparing && n != v.m_hoverFoldHead && !rows->intersects(QRect(0, y, tl, lh)))
            continue;
        const int logical = mgr.logicalLineOf(n);
        const bool segStart = mgr.isSegmentStart(n);
        const int baseline = y + (lh - fh) / 2 + v.m_fontAscent;
        // Lines changed since the last save, or else since the load.
        const int owner = logical > 0 ? logical : mgr.nearestLogicalLine(n, -1);
        if (engine && owner > 0 && owner <= engine->lineCount()) {
            if (const SLineRecord *r = engine->lineRecord(owner)) {
                if (r->changedSinceSave())
                    p.fillRect(0, y, tl, lh, colour(TI::colorModifiedSave));
                else if (r->changedSinceLoad())
                    p.fillRect(0, y, tl, lh, colour(TI::colorModifiedLoad));
            }
        }
        p.setPen(numColour);
        if (numbers && (!mgr.isLayoutMode() || segStart || n > mgr.lineCount())) {
            const int shown = mgr.isLayoutMode() && logical > 0 ? logical : n;
            const QString number = QStringLiteral("%1").arg(shown, digits);
            if (tiles && wholeInPaint(QRect(0, y, tl, lh)) && v.narrowGlyphIndexes(number, narrowGlyphs)) {
                // The digits are copied from their tiles like the text's.
                rowTextTop = y + (lh - fh) / 2;
                const qint64 textCells = stats.tileCells;
                drawKeptNarrowRun(number, 0, baseline, numColour, false);
                stats.marginTileCells += stats.tileCells - textCells;
                stats.tileCells = textCells;
            } else if (const QGlyphRun *glyphs = v.narrowRunGlyphs(number)) {
                p.drawGlyphRun(QPointF(0, baseline), *glyphs);
            } else {
                drawPlainText(0, baseline, number);
            }
        }
        // The word-prediction mark: "!" at the left edge, drawn twice.
        const bool prediction = v.paintState.wordPrediction && n == cursorLine;
        if (prediction) {
            p.drawText(1, baseline, QStringLiteral("!"));
            p.drawText(2, baseline, QStringLiteral("!"));
        }
        if (v.m_comparing && engine) {
            // Comparison marks in the cell just left of the text.
            QString mark;
            if (logical <= 0 && mgr.lineLength(n) == 0)
                mark = QStringLiteral("-");
            else if (logical > 0 && (segStart || !mgr.isLayoutMode())) {
                const int d = engine->getLineDiffMark(logical);
                mark = (d & 1) ? QStringLiteral("!") : (d & 2) ? QStringLiteral("+") : QString();
            }
            if (!mark.isEmpty())
                p.drawText(v.marginColumnX(0), baseline, mark);
            // A run of marked rows: ">" on its first row, "<" on its second.
            if (prediction || mark.isEmpty()) {
                runRow = 0;
            } else if (++runRow <= 2) {
                const QString arrow = runRow == 1 ? QStringLiteral(">") : QStringLiteral("<");
                p.drawText(1, baseline, arrow);
                p.drawText(3, baseline, arrow);
            }
        }
        if (marks != 0 && segStart && logical > 0 && engine) {
            const QChar m = engine->markCharAtLine(logical, marks == 1);
            if (!m.isNull() && m.unicode() > 32)
                p.drawText(0, baseline, QString(m));
        }
        // Fold boxes: '+' on a closed fold; with "drawClExButton" '-' on a
        // line a fold can start at: the fold under the mouse, a heading or
        // #if-chain line, the caret's line when a block starts or ends
        // there, a header row of a table.
        if (!v.m_comparing && segStart && logical > 0) {
            if (mgr.isFoldedAt(n)) {
                drawFoldBox(y, true);
            } else if (ts.bools[TB::drawClExButton]) {
                int end = 0;
                SCsvLineInfo info;
                const bool hover = v.m_hoverFoldHead > 0 && n == v.m_hoverFoldHead;
                if (hover || v.isFoldStart(n) || (n == cursorLine && v.getFoldRangeEnd(n, end))
                    || (ts.bools[TB::ViewCSVMode] && mgr.csvInfoOf(n, info) && info.header))
                    drawFoldBox(y, false);
                if (hover && v.m_hoverFoldEnd > 0)
                    drawBlockRangeLine(v.m_hoverFoldHead, v.m_hoverFoldEnd, numColour);
            }
        }
    }
}

void CZnViewPainter::drawFoldBox(int y, bool closed)
{
    // A small raised square just left of the text: '-' open, '+' closed.
    const int d = (fh / 2) & ~1;
    const int m = cw | 1;
    const int bx = v.textLeftX() - m;  // the right edge one pixel left of the text
    const int by = y + (lh - d - 1) / 2;
    p.setPen(Qt::white);
    p.drawLine(bx, by, bx + m - 1, by);
    p.drawLine(bx, by, bx, by + d);
    p.setPen(QColor(160, 160, 160));
    p.drawLine(bx + m - 1, by, bx + m - 1, by + d);
    p.drawLine(bx, by + d, bx + m - 1, by + d);
    p.setPen(Qt::black);
    p.drawLine(bx + 2, by + d / 2, bx + m - 3, by + d / 2);
    if (closed)
        p.drawLine(bx + m / 2, by + 2, bx + m / 2, by + d - 2);
}

void CZnViewPainter::drawBlockRangeLine(int a, int b, const QColor &colour)
{
    if (a > b)
        std::swap(a, b);
    if (b - a <= 1)
        return;
    v.m_blockRangeA = a;
    v.m_blockRangeB = b;
    const int top = core.topLine();
    const int from = std::max(a + 1, top + 1);
    const int y0 = core.lineToY(from);
    const int y1 = std::min(H, core.lineToY(b));
    if (y1 <= y0)
        return;
    const int x = v.textLeftX() - ((cw & ~1) / 2) - 1;
    p.setPen(QPen(colour, 1));
    p.drawLine(x, std::max(y0, textTop), x, y1);
}

void CZnViewPainter::drawCursorBlockRange()
{
    if (!v.isActiveView() || core.selectionKind != SelectionNone || !core.cursor || v.paintState.dropInProgress)
        return;
    // The overview pane pictures the rows shown of the text as it stands;
    // a paint that finds them as the last one did leaves the pane alone
    // (a blink or a caret move within the screen changes nothing there).
    SKeyMix pane;
    pane(uint64_t(uint32_t(core.topLine())) << 32 | uint32_t(core.visibleLines));
    pane(uint64_t(uint32_t(mgr.lineCount())) << 1 | uint64_t(v.m_overviewDirty));
    pane(v.m_textGeneration);
    if (pane.key != v.m_overviewPaneKey) {
        v.m_overviewPaneKey = pane.key;
        v.invalidateOverview();
    }
    const int n = cursorLine;
    int other = 0;
    if (mgr.isFoldedAt(n))
        return;  // a closed fold shows no range
    const QChar *text = nullptr;
    int len = 0;
    if (v.m_bracketBox[0].line > 0 && std::abs(v.m_bracketBox[0].line - n) > 1) {
        other = v.m_bracketBox[0].line;
    } else if (mgr.isSegmentStart(n) && mgr.getLine(n, text, len) && text && len > 0
               && directiveKindOf(text, text + len) == DirectiveEndif) {
        // An #endif line: the line of its #if-chain partner.
        CViewCursor c(&mgr);
        c.moveTo(n, 0);
        if (c.jumpToPair(0, true) && c.line != n)
            other = c.line;
    } else if (core.cursor->offset == 0) {
        int end = 0;
        if (v.getFoldRangeEnd(n, end))
            other = end;
    }
    if (other <= 0)
        return;
    auto logicalOf = [&](int line) { return mgr.isLayoutMode() ? mgr.nearestLogicalLine(line, -1) : line; };
    if (std::abs(other - n) > 1 && std::abs(logicalOf(other) - logicalOf(n)) > 1)
        drawBlockRangeLine(n, other, colour(TI::colorLineNum));
}

void CZnViewPainter::drawBracketBoxes(int n, int y)
{
    if (!v.isActiveView() || CZnView::grepRunning() || !g.highlightMatchParen)
        return;
    for (const SLayoutPos &box : v.m_bracketBox) {
        if (box.line != n)
            continue;
        const QChar *text = nullptr;
        int len = 0;
        if (!mgr.getLine(n, text, len) || !text || box.offset >= len)
            continue;
        // A directive's box runs to the end of its keyword.
        const int endOffset = bracketBoxEnd(text, len, box.offset);
        const int c0 = mgr.offsetToColumn(n, box.offset);
        const int c1 = std::max(c0 + 1, mgr.offsetToColumn(n, endOffset));
        QColor fill = colour(TI::colorCorrespond);
        if (ts.bools[TB::emUnBalanceBrase]) {
            const char16_t under = core.cursor->getChar();
            if ((under == u'{' || under == u'}')
                && v.braceIndentColumn(box) != v.braceIndentColumn(core.getCursorPos()))
                fill = colour(TI::colorUnBalanceBrase);
        }
        const int x0 = xOfColumn(c0, n == cursorLine);
        const int x1 = xOfColumn(c1, n == cursorLine);
        if (x1 <= v.textLeftX() || x0 >= W)
            continue;
        p.fillRect(QRect(std::max(x0, v.textLeftX()), y, x1 - std::max(x0, v.textLeftX()), lh), fill);
    }
}

void CZnViewPainter::drawRuler()
{
    // The scale (all but the caret's mark) is kept as an image while what
    // it is drawn with stays the same: a page turn or a caret's move copies
    // it from there instead of drawing its characters again.
    const uint64_t scaleKey = v.framePaintKey();
    QPaintDevice *device = p.device();
    const QImage::Format format =
        device && device->devType() == QInternal::Image ? static_cast<QImage *>(device)->format() : QImage::Format_Invalid;
    if (scaleKey && (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied)) {
        QImage &scale = v.m_rulerScale;
        if (v.m_rulerScaleKey != scaleKey || scale.size() != QSize(W, lh) || scale.format() != format) {
            scale = QImage(W, lh, format);
            QPainter q(&scale);
            q.setFont(p.font());
            q.setRenderHints(p.renderHints());
            CZnViewPainter whole(v, q, QSize(W, H));
            whole.drawRulerScale();
            v.m_rulerScaleKey = scaleKey;
        }
        p.drawImage(QPoint(0, 0), scale);
        ++stats.rulerCopies;
    } else {
        drawRulerScale();
    }
    // The caret's column, inverted.
    const QRect mark = v.rulerMarkRect();
    if (!mark.isEmpty()) {
        p.save();
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(mark, Qt::white);
        p.restore();
    }
    if (v.m_keepingRows && (!rows || QRegion(mark).subtracted(*rows).isEmpty()))
        v.m_paintedRows.rulerMark = mark;
}

void CZnViewPainter::drawRulerScale()
{
    p.fillRect(QRect(-1, -1, W + 2, lh + 1), colour(TI::colorRuler));
    const int tl = v.textLeftX();
    const int baseline = (lh - fh) / 2 + v.m_fontAscent;
    const int shift = ts.bools[TB::ViewCSVMode] ? cw / 2 : 0;
    // The scale's columns; a paint of a few cells of the ruler (the caret's
    // mark moving) draws those and one either side, whose ink may reach in.
    int firstCol = left, lastCol = W / std::max(1, cw) + left;
    if (rows) {
        const QRect reach = (*rows & QRect(0, 0, W, lh)).boundingRect();
        firstCol = std::max(firstCol, left + (reach.left() - tl - shift) / std::max(1, cw) - 1);
        lastCol = reach.isEmpty() ? firstCol - 1
                                  : std::min(lastCol, left + (reach.right() - tl - shift) / std::max(1, cw) + 1);
    }
    QString text;
    text.reserve(std::max(0, lastCol - firstCol + 1));
    for (int j = firstCol; j <= lastCol; ++j) {
        const int m = j % 10;
        text.append(m == 4 ? QChar(u'+') : m == 9 ? QChar(u'0' + ((j + 1) / 10) % 10) : QChar(u'-'));
    }
    // The scale is the same few characters from one paint to the next: its
    // glyphs are kept, not shaped again at each caret move.
    const QGlyphRun *glyphs = v.narrowRunGlyphs(text);
    const auto draw = [&](int x, int y) {
        if (text.isEmpty())
            return;
        if (glyphs)
            p.drawGlyphRun(QPointF(x, y), *glyphs);
        else
            p.drawText(x, y, text);
    };
    const int textX = tl + shift + (firstCol - left) * cw;
    p.setPen(Qt::white);
    draw(textX + 1, baseline + 1);
    p.setPen(Qt::black);
    draw(textX, baseline);
    p.setPen(Qt::white);
    p.drawLine(tl - 4, 0, tl - 4, lh - 1);
    p.setPen(Qt::black);
    p.drawLine(tl - 5, 0, tl - 5, lh - 1);
}

bool CZnView::moveRulerMarkInKept()
{
    SPaintedRows &painted = m_paintedRows;
    const QRect mark = rulerMarkRect();
    if (!core->options().ruler || !painted.valid || mark == painted.rulerMark)
        return false;
    // The band is the kept scale with the mark inverted: the old mark's
    // cells take the scale again, the new ones the scale inverted, as the
    // ruler's paint leaves them.
    const QImage &scale = m_rulerScale;
    const int w = m_paintImage.width(), lh = m_lineHeight;
    if (m_rulerScaleKey == 0 || m_rulerScaleKey != painted.frame || m_rulerScaleKey != framePaintKey()
        || scale.size() != QSize(w, lh) || m_paintImage.format() != QImage::Format_RGB32
        || (scale.format() != QImage::Format_RGB32 && scale.format() != QImage::Format_ARGB32_Premultiplied)
        || m_paintImage.height() < lh)
        return false;
    const QRect band(0, 0, w, lh);
    for (const QRect &r : {painted.rulerMark & band, mark & band})
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::memcpy(m_paintImage.scanLine(y) + qsizetype(r.x()) * 4, scale.constScanLine(y) + qsizetype(r.x()) * 4,
                        size_t(r.width()) * 4);
    const QRect inverted = mark & band;
    for (int y = inverted.top(); y <= inverted.bottom(); ++y) {
        auto *px = reinterpret_cast<quint32 *>(m_paintImage.scanLine(y)) + inverted.x();
        for (int x = 0; x < inverted.width(); ++x)
            px[x] ^= 0x00FFFFFFu;
    }
    painted.rulerMark = mark;
    return true;
}

QRect CZnView::rulerMarkRect() const
{
    if (!core->cursor || !core->options().ruler)
        return QRect();
    const int cw = std::max(1, m_charWidth);
    const int left = core->leftColumn(), col = core->cursor->column;
    if (col <= left || col > viewport()->width() / cw + left)
        return QRect();
    const int shift = typeValuesOf(&paintSettings())->bools[TB::ViewCSVMode] ? cw / 2 : 0;
    return QRect(core->columnToX(col) + shift, 0, cw, m_lineHeight - 1);
}

void CZnViewPainter::drawCursor()
{
    const auto &st = v.paintState;
    if (!v.isActiveView() || st.outlineHasFocus || !(v.m_caretShown || st.completionOpen) || !core.cursor)
        return;
    const int top = core.topLine();
    if (cursorLine <= top || cursorLine > top + std::max(1, core.visibleLines) + 1)
        return;
    int col = core.selectionKind == SelectionBox ? core.cursor->wantedColumn : cursorCol;
    if (col <= left)
        return;
    col += v.m_preedit.isEmpty() ? 0 : imeWidth;
    int x = xOfColumn(col, false);
    // A table row's text stands half a cell to the right.
    SCsvLineInfo info;
    if (ts.bools[TB::ViewCSVMode] && mgr.isSegmentStart(cursorLine) && mgr.csvInfoOf(cursorLine, info))
        x += cw / 2;
    const int y = core.lineToY(cursorLine) + (lh - fh) / 2;
    if (x >= W || y >= H)
        return;
    const bool imeOpen = !v.m_preedit.isEmpty();
    const QColor c = imeOpen ? colour(TI::colorCursorIME) : colour(TI::colorCursor);
    int len = 0;
    const QChar *under = core.cursor->charAtCursor(len);
    const char16_t u = under && len > 0 ? under->unicode() : 0;
    const bool wide = u >= 0x20 && getCharWidth(u) > 1;
    int w = cw * (wide ? 2 : 1);
    const int shape = st.consoleWaiting || st.dropInProgress ? CaretIbeam : v.caretShape();
    switch (shape) {
    case CaretUnderline:
        p.fillRect(x, y + fh - 2, w, 2, c);
        break;
    case CaretHalfChar:
        p.fillRect(x, y + fh - fh / 2, w, fh / 2, c);
        break;
    case CaretFullChar:
        p.fillRect(x, y, cw, fh, c);
        break;
    default:
        p.fillRect(x, y, 2, fh, c);
        break;
    }
    if ((shape == CaretHalfChar || shape == CaretFullChar) && u > 0x20 && !imeOpen) {
        p.setPen(colour(TI::colorCursorChar));
        drawChar(x, y + v.m_fontAscent, QStringView(under, charUnitsAt(under, 0, len)));
    }
}

QRect CZnView::caretUnderlineRect() const
{
    // The perspective copy draws its own underline.
    const SViewPaintGlobals g = viewPaintGlobals(globals());
    if (core->selectionKind == SelectionBox || g.lineCursor != 1 || !core->cursor || g.softwareScroll)
        return QRect();
    const int line = core->cursor->line;
    if (line <= core->topLine())
        return QRect();
    const int y = core->lineToY(line) + (m_lineHeight - m_fontHeight) / 2 + m_fontHeight;
    const int textTop = core->options().ruler ? m_lineHeight : 0;
    if (y >= viewport()->height() || y < textTop)
        return QRect();
    return QRect(0, y, viewport()->width(), 1);
}

void CZnViewPainter::drawCursorLineUnderline()
{
    const QRect line = v.caretUnderlineRect();
    if (line.isEmpty())
        return;
    const int y = line.y();
    // A solid line is a strip a pixel high (the painter strokes a line the
    // slow way).
    if (v.isActiveView()) {
        p.fillRect(QRect(0, y, W, 1), colour(TI::colorLineCursor));
        return;
    }
    p.setPen(QPen(colour(TI::colorLineCursor), 1, Qt::DotLine));
    p.drawLine(0, y, W, y);
}

void CZnViewPainter::drawVerticalGuides()
{
    p.setPen(QPen(colour(TI::colorViewVertKeisen), 1));
    for (int c : ts.vertKeisenCols) {
        const int x = v.marginColumnX(c + 1) - 1;
        p.drawLine(x, textTop, x, H);
    }
}

void CZnViewPainter::drawPreedit()
{
    if (v.m_preedit.isEmpty() || !core.cursor || cursorLine <= core.topLine())
        return;
    const int x = xOfColumn(cursorCol, false);
    const int y = core.lineToY(cursorLine);
    const int cols = columnAfterText(mgr.params(), v.m_preedit.constData(), int(v.m_preedit.size()), 0) - 1;
    p.fillRect(x, y, cols * cw, lh, colour(TI::colorBG));
    const QColor fg = colour(TI::colorChar);
    const int baseline = y + (lh - fh) / 2 + v.m_fontAscent;
    int c = 0;
    p.setPen(fg);
    const QString &s = v.m_preedit;
    for (int i = 0; i < s.size();) {
        const int units = charUnitsAt(s.constData(), int(i), int(s.size()));
        const int w = std::max(1, getCharWidth(s[i].unicode()));
        p.drawText(x + c * cw, baseline, s.mid(i, units));
        c += w;
        i += units;
    }
    p.drawLine(x, y + (lh - fh) / 2 + fh - 1, x + c * cw, y + (lh - fh) / 2 + fh - 1);
}

int CZnViewPainter::drawTextWithControlChars(const QChar *t, int b, int e, int c, int y, bool onCursorLine, int selA,
                                             int selB, bool twice, const std::vector<int> *rawOffsets)
{
    const SLayoutParams &params = mgr.params();
    const int half = cw / 2;
    const int baseline = y + (lh - fh) / 2 + v.m_fontAscent;
    const QColor fg = colour(TI::colorChar);
    const QColor selFg = colour(TI::colorCharSel);
    const QColor selBg = colour(TI::colorBGSel);
    for (int i = b; i < e;) {
        const int units = charUnitsAt(t, i, e);
        const char16_t u = t[i].unicode();
        const int w = u < 32 && u != 9 ? 1 : std::max(0, unitWidthAt(params, t, i, e, c));
        const int x = xOfColumn(c, onCursorLine) + half;
        if (x >= W)
            break;
        if (c > left && w > 0) {
            const int at = rawOffsets ? (*rawOffsets)[size_t(i)] : i;
            const bool sel = at >= selA && at < selB;
            if (sel)
                p.fillRect(x, y, w * cw, lh, selBg);
            if (u < 32 && u != 9) {
                p.fillRect(x, y + (lh - fh) / 2, cw, fh, fg);
                p.setPen(colour(TI::colorBG));
                p.drawText(x, baseline, QString(QChar(u + 64)));
            } else if (u != 9) {
                p.setPen(sel ? selFg : fg);
                const QString one(t + i, units);
                p.drawText(x, baseline, one);
                if (twice)
                    p.drawText(x, baseline, one);
            }
            ++stats.glyphRuns;
            stats.unitsDrawn += units;
        }
        c += w;
        i += units;
    }
    return c;
}

void CZnViewPainter::drawCsvRow(int n, int y, const SCsvLineInfo &info)
{
    const CViewCsvBlocks *csv = v.csvBlocks();
    const QChar *text = nullptr, *lineStart = nullptr, *lineEnd = nullptr, *contentEnd = nullptr;
    int length = 0, flags = 0, indent = 0;
    if (!csv || !mgr.getLineDetails(n, text, length, lineStart, lineEnd, contentEnd, flags, indent) || !text) {
        drawRow(n, y);
        return;
    }
    const int logical = mgr.logicalLineOf(n);
    const SViewCsvBlock *block = csv->blockOf(logical);
    const bool onCursorLine = n == cursorLine;
    const int content = int(contentEnd - text);
    const int half = cw / 2;

    // The table: the columns' widths plus one cell per separator.
    int tableCols = 0;
    for (int w : info.widths)
        tableCols += w + 1;
    const int x0 = xOfColumn(1, false);
    const int tableW = tableCols * cw;
    if (onCursorLine && v.isActiveView() && g.lineCursor == 2)
        p.fillRect(0, y, W, lh, colour(TI::colorLineCursor));
    else if (info.header)
        p.fillRect(x0, y, tableW + cw, lh - 1, colour(TI::colorCSVHeaderBG));
    else if (block && (logical - block->first) % 2 == 1)
        p.fillRect(x0, y, tableW + cw, lh - 1, colour(TI::colorCSVBilineBG));
    if (logical > 0 && mgr.getEngine() && mgr.engineText()->markCharAtLine(logical, true).isLetter())
        p.fillRect(0, y, W, lh, colour(TI::colorMarkedLine));
    drawBracketBoxes(n, y);

    int selA = INT_MAX, selB = 0;
    streamSelectionOnRow(n, selA, selB);
    // The caret's line and the rows of a box selection show the raw cells.
    bool raw = onCursorLine;
    if (core.selectionKind == SelectionBox)
        raw = raw
              || (n >= std::min(core.boxAnchorLine, core.boxCornerLine)
                  && n <= std::max(core.boxAnchorLine, core.boxCornerLine));

    // Matches of the search, at the columns the cells show them in.
    if (matchHighlightOn()) {
        CSearchPattern &pat = *v.m_matchPattern;
        const QColor band = colour(TI::colorMatched);
        const char16_t *seg = u16(text);
        const char16_t *le = u16(contentEnd);
        const char16_t *from = seg;
        auto xAt = [&](const char16_t *q) {
            int col = 1;
            mgr.textOffsetToColumn(n, text, contentEnd, int(q - seg), raw, 0, &col);
            return xOfColumn(col, onCursorLine) + half;
        };
        while (from <= le && pat.find(seg, le, from)) {
            const char16_t *mb = pat.matchBegin;
            const char16_t *me = pat.matchEnd;
            if (!mb || mb < from)
                break;
            const int x0 = xAt(mb);
            if (x0 >= W)
                break;
            if (me <= mb) {
                p.fillRect(x0, y + (lh - fh) / 2, 2, fh, band);
                if (pat.anchoredAtLineEnd())
                    break;
            } else {
                const int x1 = xAt(me);
                if (x1 > x0)
                    p.fillRect(x0, y + (lh - fh) / 2, x1 - x0, fh, band);
            }
            from = mb + 1;
        }
    }

    // The cells from the engine's parser. Off the caret's row a cell shows
    // its text: quotes removed, doubled quotes as one, no underline mark.
    const bool bold = info.header && ts.bools[TB::CSVHeaderBold];
    const QPen rightPen(colour(TI::colorCellBorderRight), 1);
    const QPen bottomPen(colour(TI::colorCellBorderBottom), 1);
    int edgeCol = 1;  // the cell's left edge
    int endCol = 1;
    std::vector<int> rawOffsets;
    for (const_cell_iterator it(text, contentEnd, mgr.params().cellSeparator, !raw); !it.isEnd(); ++it) {
        const std::size_t j = std::size_t(it.index());
        const int cellStart = it.offsetInLine();
        int col = edgeCol;
        if (raw) {
            mgr.textOffsetToColumn(n, text, contentEnd, cellStart, true, 0, &col);
            endCol = drawTextWithControlChars(
                text, cellStart, cellStart + it.contentLength(), col, y, onCursorLine, selA, selB, bold);
        } else {
            // The column where the cell's shown text begins (aligned).
            mgr.textOffsetToColumn(n, text, contentEnd, cellStart, false, 0, &col);
            const QString &shown = it.text();
            const std::vector<quint16> &table = it.charTable();
            rawOffsets.assign(size_t(shown.size()), cellStart);
            for (qsizetype k = 0; k < shown.size() && size_t(k) < table.size(); ++k)
                rawOffsets[size_t(k)] = cellStart + table[size_t(k)];
            endCol = drawTextWithControlChars(
                shown.constData(), 0, int(shown.size()), col, y, onCursorLine, selA, selB, bold, &rawOffsets);
        }
        const int w = j < info.widths.size() ? info.widths[j] : (endCol - col);
        // A cell whose text ends in the mark goes on in the next row: no
        // border under it.
        if (ts.bools[TB::drawCellBorderBottom] && !it.underlined()) {
            p.setPen(bottomPen);
            p.drawLine(xOfColumn(edgeCol, false), y + lh - 1, xOfColumn(edgeCol + w + 1, false), y + lh - 1);
        }
        edgeCol += w + 1;
        if (ts.bools[TB::drawCellBorderRight] && j < info.widths.size()) {
            p.setPen(rightPen);
            const int x = xOfColumn(edgeCol, false);
            p.drawLine(x, y, x, y + lh - 1);
        }
    }
    if (ts.bools[TB::drawCSVTableBorderTop] && block && (info.header || logical == block->first)) {
        p.setPen(QPen(colour(TI::colorCSVTableBorderTop), 1));
        p.drawLine(x0, y, x0 + tableW, y);
    }
    if (ts.bools[TB::drawCSVTableBorderLeft]) {
        p.setPen(QPen(colour(TI::colorCSVTableBorderLeft), 1));
        p.drawLine(x0, y, x0, y + lh - 1);
    }

    // The end of the line, after its last cell.
    const bool hasNewline = contentEnd < text + length;
    const int textY = y + (lh - fh) / 2;
    if (hasNewline) {
        const int x = xOfColumn(endCol, onCursorLine) + half;
        if (endCol > left && x < W) {
            if (content >= selA && content < selB)
                p.fillRect(x, y, cw, lh, colour(TI::colorBGSel));
            if (ts.bools[TB::viewRet]) {
                int kind = ArrowReturn;
                const int nl = int(text + length - contentEnd);
                if (g.distinguishRetSym && nl == 1)
                    kind = contentEnd->unicode() == u'\n' ? ArrowDown : ArrowLeft;
                drawArrowGlyph(p, textY, x, cw, fh, colour(TI::colorNewline), kind);
            }
        }
    } else if (n >= mgr.lastTextLine()) {
        drawEofMark(endCol, textY, onCursorLine);
    }
}

// ---------------------------------------------------------------------------
// The page turn

void CZnView::blitPageTurn(QPainter &p, const QImage &image, int degrees)
{
    const int W = image.width(), H = image.height();
    p.fillRect(QRect(0, 0, W, H), QColor(171, 171, 171));  // the application workspace
    if (H <= 0 || W <= 0)
        return;
    const double angle = degrees * M_PI / 180.0;
    const double c = std::cos(angle), s = std::sin(angle);
    const int top = int(std::floor(H * c));
    const double h3 = 3.0 * H;
    for (int r = 0; r < H - top; ++r) {
        const double denominator = h3 * s - r * c;
        if (denominator <= 0)
            break;
        const int src = int(std::floor(h3 * r / denominator));
        if (src >= H)
            break;
        const int d = int(std::floor(W * h3 / (h3 + c * src)));
        p.drawImage(QRect((W - d) / 2, r + top, d, 1), image, QRect(0, src, W, 1));
    }
}

// ---------------------------------------------------------------------------
// The perspective copy

void CZnView::blitPerspective(QPainter &p, const QImage &image)
{
    const int W = image.width(), H = image.height();
    p.fillRect(QRect(0, 0, W, H), QColor(171, 171, 171));  // the application workspace
    if (H <= 1 || W <= 0)
        return;
    const qint64 h64 = H;
    for (int y = H / 2; y < H; ++y) {
        if (y <= 0)
            continue;
        const int src = int((2 * h64 * y - h64 * h64) / y);
        if (src < 0 || src >= H)
            continue;
        const int d = int(qint64(y) * W / H);
        p.drawImage(QRect((W - d) / 2, y, d, 1), image, QRect(0, src, W, 1));
    }
    // The caret line's underline, projected like the row it belongs to.
    if (!core->cursor || lineCursorSetting(globals()) != 1)
        return;
    const int line = core->cursor->line;
    if (line <= core->topLine())
        return;
    const int hRow = core->lineToY(line) + m_fontHeight;
    if (hRow >= H || 2 * H - hRow <= 0)
        return;
    const int yy = int(h64 * h64 / (2 * h64 - hRow));
    if (yy < 0 || yy >= H)
        return;
    const int d = int(qint64(yy) * W / H);
    p.setPen(QPen(colorFromRef(uint32_t(typeValuesOf(&paintSettings())->ints[TI::colorLineCursor])), 1));
    p.drawLine((W - d) / 2, yy, (W - d) / 2 + d, yy);
}

// ---------------------------------------------------------------------------
// Repainting only what a caret move or an edit touched

void CZnView::invalidateCursor(bool cursorOnly)
{
    if (!core->cursor)
        return;
    const int w = viewport()->width();
    switch (core->selectionKind) {
    case SelectionStream: {
        const SLayoutPos a = core->getSelStart(), b = core->getSelEnd();
        const int y0 = std::max(0, lineToY(a.line));
        const int y1 = lineToY(b.line) + m_lineHeight;
        if (y1 > y0)
            viewport()->update(0, y0, w, y1 - y0 + 1);
        break;
    }
    case SelectionBox: {
        const int l0 = std::min(core->boxAnchorLine, core->boxCornerLine);
        const int l1 = std::max(core->boxAnchorLine, core->boxCornerLine);
        const int c0 = std::min(core->boxAnchorColumn, core->boxCornerColumn);
        const int c1 = std::max(core->boxAnchorColumn, core->boxCornerColumn);
        const int shift = csvModeOn() ? m_charWidth / 2 : 0;
        const int x0 = columnToX(c0) + shift, x1 = columnToX(c1 + 1) + shift;
        const int y0 = lineToY(l0), y1 = lineToY(l1) + m_lineHeight;
        viewport()->update(x0, y0, x1 - x0, y1 - y0);
        break;
    }
    default: {
        // Two cells: the caret may stand on a wide character; the
        // composition text moves what follows.
        const int x = columnToX(core->cursor->column);
        const int cells = 2 + std::max(0, core->imeCompositionWidth);
        viewport()->update(x - 1, lineToY(core->cursor->line), cells * m_charWidth + 2, m_lineHeight + 1);
        break;
    }
    }
    if (cursorOnly)
        return;
    invalidateCursorLine();
    updateBracketHighlight();
    invalidateRuler();
}

void CZnView::invalidateCursorLine()
{
    if (core->cursor)
        viewport()->update(0, lineToY(core->cursor->line), viewport()->width(), m_lineHeight + 1);
}

void CZnView::invalidateLineNumberArea()
{
    viewport()->update(0, 0, textLeftX(), viewport()->height());
}

void CZnView::invalidateRuler()
{
    if (core->options().ruler)
        viewport()->update(0, 0, viewport()->width(), m_lineHeight);
}

void CZnView::invalidateBracketBox(const SLayoutPos &box)
{
    CViewLineMgr *m = lineMgr();
    if (!m || box.line <= 0)
        return;
    const QChar *text = nullptr;
    int len = 0;
    if (!m->getLine(box.line, text, len) || !text || box.offset >= len)
        return;
    const int endOffset = bracketBoxEnd(text, len, box.offset);
    const int c0 = m->offsetToColumn(box.line, box.offset);
    const int c1 = std::max(c0 + 1, m->offsetToColumn(box.line, endOffset));
    const int shift = csvModeOn() ? m_charWidth / 2 : 0;
    const int x0 = columnToX(c0) + shift;
    // Columns after the caret may stand shifted by the composition text.
    const int x1 = columnToX(c1 + std::max(0, core->imeCompositionWidth)) + shift;
    viewport()->update(x0, lineToY(box.line), x1 - x0, m_lineHeight);
}

void CZnView::resetCursorBlink()
{
    if (s_appHost)
        s_appHost->caretBlinkReset();
    m_caretShown = true;
    core->cursorShown = true;
    invalidateCursor(true);
}

// ---------------------------------------------------------------------------
// The stream selection on one layout line

void CZnView::selectionOffsets(int n, int &first, int &last) const
{
    first = INT_MAX;
    last = 0;
    if (core->selectionKind != SelectionStream)
        return;
    const SLayoutPos s = core->getSelStart(), e = core->getSelEnd();
    if (s < e && n >= s.line && n <= e.line) {
        first = n == s.line ? s.offset : 0;
        last = n == e.line ? e.offset : INT_MAX;
    }
}

void CZnView::selectionColumns(int n, int &first, int &last) const
{
    selectionOffsets(n, first, last);
    if (first == INT_MAX) {
        last = 1;
        return;
    }
    CViewLineMgr *m = lineMgr();
    first = first == 0 || !m ? 1 : m->offsetToColumn(n, first);
    if (last != INT_MAX && m)
        last = m->offsetToColumn(n, last);
}
