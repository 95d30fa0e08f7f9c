// The view core: geometry, scrolling, caret placement, selections and the
// cursor and selection commands.

#include "view/viewcore.h"

#include "engine/enginecsv.h"
#include "engine/engineio.h"
#include "engine/marks.h"
#include "engine/unitaccess.h"
#include "settings/cmdids_cursor.h"
#include "settings/cmdids_select.h"
#include "settings/typevalues.h"

#include <algorithm>

// Turns mouse, key and command input into cursor moves, selections and scroll positions over the
// layout lines of one line manager, and asks a host to repaint. Positions inside the view are
// layout positions, with lines from 1 and offsets from 0; they become logical positions where they
// must outlive a rewrap or go to the engine as marks. The scroll positions count the lines and
// columns hidden before the page, so the top line is the vertical position plus 1. The selection
// kind decides which state counts: the two end cursors and the anchor for a stream, or the anchor
// and corner cells for a box. Repainting goes by that kind too, so the old selection has to be
// invalidated before the kind changes.
IViewCoreHost CViewCore::s_nullHost;

// A null engine leaves the line manager and the three cursors null, which is why the methods below
// test for them before use. The cursors need the line manager and so are made after it.
CViewCore::CViewCore(bool textView, IViewCoreHost *h, CEditEngine *engine) : host(h), isTextView(textView)
{
    if (engine) {
        lineMgr = std::make_unique<CViewLineMgr>(engine);
        makeCursors();
    }
}

// The members still exist while this body runs, so the engine can be reached through the line
// manager here.
CViewCore::~CViewCore()
{
    // Stop a delayed read of the engine that is still running, without a
    // box: a destructor runs while its windows are being taken apart.
    if (CEditEngine *e = getEngine(); e && engineIO(*e).isDelayedReadRunning())
        engineIO(*e).abortDelayedReadQuietly();
}

// Each cursor gets the raw pointer to the current line manager, so the three have to be made anew
// whenever that object is replaced.
void CViewCore::makeCursors()
{
    cursor = std::make_unique<CViewCursor>(lineMgr.get());
    selStart = std::make_unique<CViewCursor>(lineMgr.get());
    selEnd = std::make_unique<CViewCursor>(lineMgr.get());
}

// Takes ownership of mgr and destroys the old line manager. A null mgr is allowed and leaves the
// view without cursors.
void CViewCore::attachLineMgr(CViewLineMgr *mgr)
{
    // The cursors go first, as they were made with a pointer to the line manager that is destroyed
    // below.
    cursor.reset();
    selStart.reset();
    selEnd.reset();
    lineMgr.reset(mgr);
    if (lineMgr)
        makeCursors();
    selectionKind = SelectionNone;
}

// Callers never have to test for a missing host: with none set, the shared s_nullHost takes the
// calls.
IViewCoreHost &CViewCore::hostRef() const
{
    return host ? *host : s_nullHost;
}

CEditEngine *CViewCore::getEngine() const
{
    return lineMgr ? lineMgr->getEngine() : nullptr;
}

CEngineState *CViewCore::engineState() const
{
    return engineCsv();
}

const CEngineLines *CViewCore::engineLines() const
{
    return engineCsv();
}

const CEngineText *CViewCore::engineText() const
{
    return engineCsv();
}

CEngineEdit *CViewCore::engineEdit() const
{
    return engineCsv();
}

// The one place where the engine interface is fetched. The state, lines, text and edit accessors
// above hand out this same pointer as narrower types, and all of them give null without a line
// manager.
CEngineCsv *CViewCore::engineCsv() const
{
    return lineMgr ? lineMgr->engineCsv() : nullptr;
}

CTypeSettings *CViewCore::getTypeSettings() const
{
    return lineMgr ? lineMgr->getTypeSettings() : nullptr;
}
// A view that has no cursor counts as an output pane without the host being asked.
bool CViewCore::isOutputPane() const
{
    return !cursor || hostRef().isOutputPane();
}

// ---------------------------------------------------------------------------
// Geometry

int CViewCore::numbersShown() const
{
    return (isTextView && opts.showLineNumbers) ? 1 : 0;
}

int CViewCore::lineNumberDigits() const
{
    // The numbers are right-aligned in at least six places, more when the
    // text has more lines (the line after a final line end has a number too).
    qint64 largest = 1;
    if (lineMgr) {
        // The sum is done in 64 bits, so adding 1 to the largest int can't overflow. The layout
        // and the engine may count differently, as wrapping makes several layout lines of one
        // logical line; the larger count wins.
        largest = qint64(lineMgr->lineCount()) + 1;
        if (const CEngineLines *e = lineMgr->engineLines())
            largest = std::max(largest, qint64(e->lineCount()) + 1);
    }
    int digits = 1;
    // Each division by ten that leaves something adds a place: 1234567 is divided six times and
    // gives 7, while 999 gives 3 and is raised to the minimum of 6.
    for (qint64 n = largest; n >= 10; n /= 10)
        ++digits;
    return std::max(6, digits);
}

// The left edge of column 1. With six digits and characters 8 pixels wide this is (6 + 2) * 8 =
// 64, and without numbers 3 * 8 = 24. It has to agree with columnToX, which adds one character
// less because its columns count from 1.
int CViewCore::textLeftX() const
{
    return (numbersShown() ? lineNumberDigits() + 2 : 3) * opts.charWidth;
}

// Columns count from 1. A width above zero replaces the character width of the options.
int CViewCore::columnToX(int column, int width) const
{
    const int w = width > 0 ? width : opts.charWidth;
    int d = column - hScroll.pos();
    // Columns scrolled off to the left all land on the first visible column, so the result never
    // lies inside the number margin. With position 10, columns 3 and 11 both give d = 1.
    if (d < 1)
        d = 1;
    return w * (d + (numbersShown() ? lineNumberDigits() + 1 : 2));
}

int CViewCore::lineToY(int line) const
{
    const int r = (isTextView && opts.ruler) ? 1 : 0;
    return (line + r - vScroll.pos() - 1) * opts.lineHeight;
}

// The inverse of lineToY for points inside the page. The result is at least 1 but may lie after
// the last line, so hitTest limits it again.
int CViewCore::lineAtY(int y) const
{
    const int r = (isTextView && opts.ruler) ? 1 : 0;
    return std::max(1, y / opts.lineHeight + vScroll.pos() + 1 - r);
}

// The row within the page, counted from 0 below the ruler; points on the ruler give row 0.
int CViewCore::rowAtY(int y) const
{
    const int r = (isTextView && opts.ruler) ? 1 : 0;
    return std::max(0, y / opts.lineHeight - r);
}

int CViewCore::columnAtX(int x) const
{
    // The nearest character boundary: measured from the column-0 edge one
    // character left of the text, rounded at half a character.
    const int w = opts.charWidth > 0 ? opts.charWidth : 8;
    const int d = x - (textLeftX() - w);
    int column = (d + w / 2) / w;
    // Integer division rounds towards zero, so points just left of the column-0 edge would still
    // give 0. The extra step makes them negative and keeps column 0 for the half character before
    // the text. With 8-pixel characters and text at 24, x = 19 gives 0, x = 20 gives 1, x = 28
    // gives 2 and x = 15 gives -1.
    if (d < 0)
        --column;
    return column;
}
// Unlike columnAtX this doesn't round: it gives the cell that holds x, counted from 0 at the
// text's left edge. A box is made of cells, so isInBoxSelection uses this one.
int CViewCore::columnAtX0(int x) const
{
    return (x - textLeftX()) / opts.charWidth;
}

void CViewCore::calcVisibleColumns()
{
    const int w = opts.charWidth > 0 ? opts.charWidth : 8;
    // The scroll bar and the margins don't count as text. A width of 820 with a bar of 20 and
    // 8-pixel characters gives 100 columns, less 6 + 4 for six-digit numbers, so 90. Very narrow
    // windows still get 4, which keeps the wrap width usable.
    const int cols =
        (clientWidth - hostRef().verticalScrollBarWidth()) / w - (opts.showLineNumbers ? lineNumberDigits() + 4 : 4);
    visibleColumns = std::max(4, cols);
}

// Counts whole lines only, so a line cut off at the bottom is left out. The ruler's row is still
// included here; the callers take it off afterwards.
void CViewCore::calcVisibleLines()
{
    visibleLines = opts.lineHeight > 0 ? clientHeight / opts.lineHeight : 0;
}

int CViewCore::maxTopLine() const
{
    const int dlc = lineMgr ? lineMgr->displayLineCount() : 1;
    if (opts.scrollBeyondEOF)
        return dlc;
    return std::max(0, dlc + 1 - visibleLines);
}

// Finds the text position under a point. It fails only without a line manager: points outside the
// text go to the nearest line and offset, and the three flags tell the caller how the point
// missed.
bool CViewCore::hitTest(int x, int y, SLayoutPos &pos, bool &leftOfText, bool &atEdge, bool &beyondEnd) const
{
    if (!lineMgr)
        return false;
    int line = lineAtY(y);
    // Division towards zero makes points just above the window fall on the top line. One line less
    // gives the line above the page: with line height 16 and position 10, y = -5 first gives 11
    // and then 10.
    if (line > 1 && y < 0)
        --line;
    else if (line > lineMgr->lastLine())
        line = lineMgr->lastLine();
    int column = columnAtX(x);
    beyondEnd = false;
    // Left of the first character the offset is 0 whatever the horizontal scroll position is.
    // atEdge tells the half character next to the text from the margin further left.
    if (column < 1) {
        pos = SLayoutPos(line, 0);
        leftOfText = true;
        atEdge = column == 0;
        return true;
    }
    leftOfText = false;
    atEdge = false;
    const STypeValues *ts = typeValuesOf(getTypeSettings());
    if (isTextView && ts && ts->bools[TB::ViewCSVMode])
        --column;
    const QChar *text = nullptr, *contentEnd = nullptr;
    int len = 0;
    int offset = 0;
    if (lineMgr->getLineTrimmed(line, text, len, contentEnd)) {
        const int content = int(contentEnd - text);
        const int wanted = column + hScroll.pos();
        int reached = wanted;
        // reached goes in as the wanted column and is compared afterwards. The point is past the
        // text only if the offset is at the content's end and the column reached is still short of
        // the wanted one.
        offset = lineMgr->textColumnToOffset(line, text, text + content, reached, lineMgr->lineIndent(line));
        beyondEnd = offset == content && reached < wanted;
    }
    pos = SLayoutPos(line, offset);
    return true;
}

// Anchor and corner can lie in any order, so each pair is sorted for the test. Both borders belong
// to the box.
bool CViewCore::isInBoxSelection(int x, int y) const
{
    if (selectionKind != SelectionBox || x < textLeftX())
        return false;
    const int row = vScroll.pos() + 1 + rowAtY(y);
    const int column = hScroll.pos() + 1 + columnAtX0(x);
    return row >= std::min(boxAnchorLine, boxCornerLine) && row <= std::max(boxAnchorLine, boxCornerLine)
           && column >= std::min(boxAnchorColumn, boxCornerColumn)
           && column <= std::max(boxAnchorColumn, boxCornerColumn);
}

// ---------------------------------------------------------------------------
// Scrolling

void CViewCore::createScrollBars()
{
    // New scroll positions replace the old ones, so their ranges have to be set again right after.
    vScroll = CScrollPos(hostRef().scrollBarSink(true));
    hScroll = CScrollPos(hostRef().scrollBarSink(false));
    updateScrollBars();
}

int CViewCore::verticalScrollCount() const
{
    const int dlc = lineMgr ? lineMgr->displayLineCount() : 1;
    // Scrolling beyond the end adds a page less one line, so that the last line can stand at the
    // top. For 100 lines and a page of 20 the count is 119.
    return dlc + (opts.scrollBeyondEOF ? visibleLines - 1 : 0);
}

void CViewCore::followLineCount()
{
    // An edit or a layout change may have changed the line count since the
    // range was last set; positions are clamped to the current one.
    const int count = verticalScrollCount();
    if (count != vScroll.count() || visibleLines != vScroll.page())
        vScroll.setRange(count, visibleLines);
}

bool CViewCore::onVScroll(int code, int thumb)
{
    followLineCount();
    // Read after followLineCount, so a position that was only clamped to a new range doesn't count
    // as a scroll. The result is true only when the scroll itself moved the page.
    const int before = vScroll.pos();
    if (!vScroll.onScroll(code, thumb) || vScroll.pos() == before)
        return false;
    hostRef().invalidateAll();
    if (isTextView)
        hostRef().invalidateOverview();
    hostRef().scrollBarsChanged();
    return true;
}

bool CViewCore::onHScroll(int code, int thumb)
{
    const int before = hScroll.pos();
    if (!hScroll.onScroll(code, thumb) || hScroll.pos() == before)
        return false;
    hostRef().invalidateAll();
    hostRef().scrollBarsChanged();
    return true;
}

// n is the number of lines above the page, so line n + 1 comes to the top. Callers may pass a
// value outside the range, as scrollLines does with oldTop - 5 near the text's start, and read
// vScroll.pos() afterwards for the position they got.
void CViewCore::setTopLine(int n)
{
    followLineCount();
    vScroll.setPos(n);
    hostRef().invalidateAll();
    if (isTextView)
        hostRef().invalidateOverview();
    hostRef().scrollBarsChanged();
}

void CViewCore::setLeftColumn(int n)
{
    hScroll.setPos(n);
    hostRef().invalidateAll();
    hostRef().scrollBarsChanged();
}

// Sets both directions before repainting, so that one request to the host covers them.
void CViewCore::scrollTo(int top, int left)
{
    followLineCount();
    vScroll.setPos(top);
    hScroll.setPos(left);
    hostRef().invalidateAll();
    if (isTextView)
        hostRef().invalidateOverview();
    hostRef().scrollBarsChanged();
}

void CViewCore::updateScrollBars()
{
    vScroll.setRange(verticalScrollCount(), visibleLines);
    const int longest = hostRef().longestLineLength();
    // A negative length from the host means that the longest line isn't known, and the range is
    // then taken from the line length limit. A known length gets 16 columns to spare: 50 with 90
    // visible columns gives a range of 106.
    if (longest >= 0)
        hScroll.setRange(std::max(longest, visibleColumns) + 16, visibleColumns);
    else
        hScroll.setRange(opts.maxLineLength * 1024, visibleColumns);
    hostRef().scrollBarsChanged();
}

// Only the sign of amount counts: above zero the page moves 5 lines towards the start, otherwise 5
// towards the end. The cursor then follows as the cursorScroll option says.
void CViewCore::scrollLines(int amount)
{
    if (!cursor || !lineMgr)
        return;
    const int oldTop = vScroll.pos();
    const int oldLine = cursor->line;
    setTopLine(amount > 0 ? oldTop - 5 : oldTop + 5);
    // Read back because near either end of the text the page may have moved by less than 5 lines;
    // the cursor rules below need the real position.
    const int top = vScroll.pos();
    switch (opts.cursorScroll) {
    case 1:  // stay
        // The cursor stays on its line while the page still shows it. Otherwise it goes to the
        // start of the nearest line on the page, the last one or the first.
        if (cursor->line > top) {
            if (cursor->line > top + visibleLines - 1)
                setCursorPos(SLayoutPos(std::max(1, top + visibleLines - 1), 0));
        } else {
            setCursorPos(SLayoutPos(top + 1, 0));
        }
        break;
    case 2:  // relative
        setCursorPos(SLayoutPos(std::min(top + oldLine - oldTop, lineMgr->displayLineCount()), 0));
        break;
    default:
        break;
    }
}

void CViewCore::ensureCursorVisible(bool minimal)
{
    if (!cursor || !lineMgr)
        return;
    followLineCount();
    // Vertically: a cursor just outside the page scrolls by one line, one
    // further away is put 8 lines from the top (unless minimal).
    const int L = cursor->line;
    const int P = vScroll.pos();
    const int H = std::max(1, visibleLines);
    int top = P;
    if (L <= P)
        top = (minimal || L == P) ? L - 1 : L - 8;
    else if (L > P + H)
        top = (minimal || L == P + H + 1) ? L - H : L - 8;
    // Horizontally: 8 columns of context on the side the cursor left (the
    // text composed by the input method counts as part of the line).
    const int C = cursor->column + imeCompositionWidth;
    const int Q = hScroll.pos();
    const int W = visibleColumns;
    const int G = std::max(1, hScroll.page() > 0 ? hScroll.page() : W);
    int left = Q;
    bool changed = false;
    if (C <= Q) {
        // Leaves 8 columns before the cursor: column 100 with position 120 gives 91, so the page
        // begins at column 92.
        left = C - 9;
        changed = true;
    } else if (W > 0 && C > W + Q + 1) {
        // Leaves 8 columns after the cursor: with 90 visible columns and position 0, column 92
        // gives 10 and the page shows 11 to 100. The column right after the page, 91, doesn't
        // scroll yet.
        left = C - G + 8;
    }
    // A cursor beyond the horizontal range (a line longer than the longest
    // one known when the range was set) still has to show: the range grows.
    left = std::max(0, left);
    if (left > hScroll.maxPos())
        hScroll.setRange(left + hScroll.page(), hScroll.page());
    top = std::clamp(top, 0, vScroll.maxPos());
    if (changed || top != P || left != Q) {
        vScroll.setPos(top);
        hScroll.setPos(left);
        hostRef().invalidateAll();
        if (isTextView)
            hostRef().invalidateOverview();
        hostRef().scrollBarsChanged();
    }
}

// Stored as a logical position, which a rewrap of the same text doesn't change. lineMgr must not
// be null; both paging methods test it before they call.
void CViewCore::rememberContextPos(const SLayoutPos &layoutPos)
{
    prevContextPos = lineMgr->toLogical(layoutPos);
}

// Scrolls by a page or half a page and takes the cursor along. The result is true when either the
// cursor or the page moved.
bool CViewCore::pageDown(bool fullPage, bool extend)
{
    if (!cursor || !lineMgr)
        return false;
    const SLayoutPos before = cursor->pos();
    const int beforeColumn = cursor->column;
    rememberContextPos(before);
    const bool visual = hostRef().viVisualMode() != 0;
    if (!extend && !visual && selectionKind != SelectionNone)
        cancelSelection(1);
    const int T = vScroll.pos();
    const int H = std::max(1, visibleLines);
    // The cursor's row on the page, counted from 1. It is taken after cancelSelection, which may
    // have moved the cursor.
    const int R = cursor->line - T;
    const int last = lineMgr->displayLineCount();
    if (T + 1 >= last)
        return false;
    if (fullPage)
        onVScroll(ScrollPageDown, 0);
    else
        setTopLine(T + H / 2);
    const int newTop = vScroll.pos();
    // The page was already as far down as it goes, so the cursor goes to the end of the text
    // instead.
    if (newTop == T) {
        cursor->moveToDocEnd(false);
    } else if (opts.cursorViCompatiblePaging) {
        if (cursor->line <= newTop)
            cursor->moveTo(newTop + 1, 0);
    } else {
        const int wanted = cursor->wantedColumn, wantedLogical = cursor->wantedLogicalColumn;
        cursor->moveTo(std::min(newTop + R, last), 0);
        cursor->wantedColumn = wanted;
        cursor->wantedLogicalColumn = wantedLogical;
        cursor->applyWantedColumn(false, false);
    }
    // before is where the cursor stood before the move; it becomes the anchor if no selection
    // exists yet.
    if (extend || visual)
        updateSelection(before, beforeColumn, false);
    hostRef().invalidateAll();
    return cursor->pos() != before || newTop != T;
}

bool CViewCore::pageUp(bool fullPage, bool extend)
{
    if (!cursor || !lineMgr)
        return false;
    const SLayoutPos before = cursor->pos();
    const int beforeColumn = cursor->column;
    rememberContextPos(before);
    const bool visual = hostRef().viVisualMode() != 0;
    if (!extend && !visual && selectionKind != SelectionNone)
        cancelSelection(2);
    const int T = vScroll.pos();
    const int H = std::max(1, visibleLines);
    const int R = cursor->line - T;
    const int wanted = cursor->wantedColumn, wantedLogical = cursor->wantedLogicalColumn;
    if (T == 0) {
        if (cursor->line == 1)
            return false;
        cursor->moveTo(1, 0);
    } else {
        if (fullPage)
            onVScroll(ScrollPageUp, 0);
        else
            setTopLine(T - H / 2);
        const int newTop = vScroll.pos();
        if (opts.cursorViCompatiblePaging) {
            // With this option the cursor stays on its line as long as that line is within the new
            // page, and is pulled up only when it would fall below.
            if (cursor->line > newTop + H - 1)
                cursor->moveTo(std::max(1, newTop + H - 1), 0);
        } else {
            cursor->moveTo(std::max(1, newTop + R), 0);
        }
    }
    cursor->wantedColumn = wanted;
    cursor->wantedLogicalColumn = wantedLogical;
    cursor->applyWantedColumn(false, false);
    if (extend || visual)
        updateSelection(before, beforeColumn, false);
    hostRef().invalidateAll();
    return cursor->pos() != before;
}

// ---------------------------------------------------------------------------
// Size and settings

void CViewCore::onSize(int width, int height, bool force)
{
    // An empty window keeps the old layout, so the text isn't wrapped to a width of nothing. An
    // unchanged size is skipped too unless forced.
    if (width == 0 || height == 0)
        return;
    if (!force && width == clientWidth && height == clientHeight)
        return;
    clientWidth = width;
    clientHeight = height;
    relayout(force);
}

// Measures the page again and rewraps the text if forced or if its wrap width follows the window
// and no longer fits. In the other cases only the page size and the scroll bars change.
void CViewCore::relayout(bool force)
{
    if (!lineMgr)
        return;
    calcVisibleColumns();
    calcVisibleLines();
    if (isTextView && opts.ruler && visibleLines > 0)
        --visibleLines;
    const int kind = lineMgr->layoutKind();
    const int width = lineMgr->getWrapWidth();
    if (force || (kind == LayoutFitWidth && width > 0 && width != visibleColumns)) {
        hostRef().showWaitCursor(true);
        // Rewrapping gives the layout lines new numbers. The cursor and both selection ends are
        // therefore held as logical positions, taken before the rebuild and turned back into
        // layout positions after it.
        const STextPos c = lineMgr->toLogical(cursor ? cursor->pos() : SLayoutPos(1, 0));
        const STextPos s = lineMgr->toLogical(getSelStart());
        const STextPos e = lineMgr->toLogical(getSelEnd());
        // A box is stored as layout lines and columns, which mean other text after the rebuild, so
        // it is given up.
        if (selectionKind == SelectionBox)
            cancelSelection();
        if (hostRef().isInComparison())
            lineMgr->rebuild(true, -2, false, false);
        else if (kind == LayoutFitWidth)
            lineMgr->rebuild(true, visibleColumns, false, false);
        else if (kind == LayoutLength)
            lineMgr->rebuild(true, lineMgr->params().lineLength, false, force);
        else
            lineMgr->rebuild(false, -1, false, force);
        if (cursor)
            cursor->moveToPos(lineMgr->toLayout(c));
        if (selStart)
            selStart->moveToPos(lineMgr->toLayout(s));
        if (selEnd)
            selEnd->moveToPos(lineMgr->toLayout(e));
        hostRef().showWaitCursor(false);
    }
    updateScrollBars();
}

// Rebuilds the layout from the current settings. The caller must have visibleColumns up to date
// for wrapping at the window width, and must carry its positions over itself, as onSettingsChanged
// does.
void CViewCore::applyLayoutSetting()
{
    if (!lineMgr)
        return;
    lineMgr->refreshParams();
    // In layout mode a wrap width of -1 is passed on as it is, before the kind of layout is looked
    // at.
    if (lineMgr->getWrapWidth() == -1 && lineMgr->isLayoutMode()) {
        lineMgr->rebuild(true, -1, false, true);
        return;
    }
    switch (lineMgr->layoutKind()) {
    case LayoutLength:
        lineMgr->rebuild(true, lineMgr->params().lineLength, false, true);
        break;
    case LayoutFitWidth:
        lineMgr->rebuild(true, std::max(4, visibleColumns), false, true);
        break;
    default:
        lineMgr->rebuild(false, 0, false, true);
        break;
    }
}

void CViewCore::onSettingsChanged()
{
    if (!lineMgr)
        return;
    cancelSelection();
    const int oldVisible = visibleLines;
    calcVisibleColumns();
    calcVisibleLines();
    if (opts.ruler && visibleLines > 0)
        --visibleLines;
    // The logical position is taken while the old layout still stands; after applyLayoutSetting
    // the same layout position could be other text.
    const STextPos c = lineMgr->toLogical(getCursorPos());
    applyLayoutSetting();
    setCursorPos(lineMgr->toLayout(c));
    updateScrollBars();
    if (visibleLines != oldVisible)
        ensureCursorVisible();
}

// ---------------------------------------------------------------------------
// Cursor and text

SLayoutPos CViewCore::clampPos(const SLayoutPos &pos) const
{
    if (!lineMgr)
        return SLayoutPos(1, 0);
    const int dlc = lineMgr->displayLineCount();
    // (The last line is read only for a position on or after it.)
    if (pos.line >= dlc) {
        const SLayoutPos endOfDisplay(dlc, std::max(0, lineMgr->lineLength(dlc)));
        if (pos >= endOfDisplay)
            return endOfDisplay;
    }
    SLayoutPos p = pos;
    if (p.line < 1)
        p = SLayoutPos(1, 0);
    const QChar *text = nullptr;
    const QChar *contentEnd = nullptr;
    int len = 0;
    if (lineMgr->getLineTrimmed(p.line, text, len, contentEnd))
        p.offset = std::clamp(p.offset, 0, int(contentEnd - text));
    else
        p.offset = 0;
    return p;
}

void CViewCore::setCursorPos(const SLayoutPos &pos)
{
    if (!cursor)
        return;
    // Inside the text (the usual case) the clamp and the column read the
    // line once.
    if (lineMgr && cursor->lineMgr == lineMgr.get() && pos.line >= 1 && pos.line < lineMgr->displayLineCount()) {
        cursor->moveToPosInLine(pos, false);
        return;
    }
    cursor->moveToPos(clampPos(pos), false);
}

// Returns the position as it was given, not where the cursor object ended up.
SLayoutPos CViewCore::setSelStart(const SLayoutPos &pos)
{
    if (selStart)
        selStart->moveToPos(pos);
    return pos;
}

SLayoutPos CViewCore::setSelEnd(const SLayoutPos &pos)
{
    if (selEnd)
        selEnd->moveToPos(pos);
    return pos;
}

bool CViewCore::deleteCharAtCursor()
{
    if (!cursor || !lineMgr)
        return false;
    // A copy steps right to find where the character ends, so what counts as one character is
    // decided by moveRight alone. If the copy can't move, the cursor is at the end of the text and
    // nothing is deleted.
    CViewCursor copy = *cursor;
    copy.moveRight(1, false, false);
    if (copy.pos() == cursor->pos())
        return false;
    SLayoutPos from = cursor->pos();
    if (!lineMgr->deleteText(from, copy.pos()))
        return false;
    cursor->moveToPos(from);
    return true;
}

// Steps back and then deletes forwards. At the start of the text the step fails and nothing is
// deleted.
bool CViewCore::deleteCharBeforeCursor()
{
    if (!cursor || !cursor->moveLeft(1, false, false))
        return false;
    return deleteCharAtCursor();
}

// Leaves the cursor where the deleted text began. A stream selection is dropped before its text is
// deleted, so it is gone even when the deletion fails or the range is empty.
bool CViewCore::deleteSelection()
{
    if (!lineMgr || !cursor)
        return false;
    if (selectionKind == SelectionStream) {
        SLayoutPos from = getSelStart();
        const SLayoutPos to = getSelEnd();
        selectionKind = SelectionNone;
        lineWise = false;
        if (!(from < to))
            return false;
        if (!lineMgr->deleteText(from, to))
            return false;
        cursor->moveToPos(from);
        return true;
    }
    if (selectionKind == SelectionBox) {
        // Sorts the corners into the first and last fields that the loop uses, so it has to come
        // before them.
        normalizeBoxSelection(boxPainted);
        selectionKind = SelectionNone;
        // The undo group turns the deletions of all lines into one undo step. A line that can't be
        // read is skipped inside the loop, so the group is still closed.
        lineMgr->beginUndoGroup();
        SLayoutPos first(boxFirstLine, 0);
        // From the last line to the first, so that a deletion can't renumber the lines still to be
        // done.
        for (int n = boxLastLine; n >= boxFirstLine; --n) {
            const QChar *text = nullptr, *contentEnd = nullptr;
            int len = 0;
            if (!lineMgr->getLineTrimmed(n, text, len, contentEnd))
                continue;
            const int content = int(contentEnd - text);
            int col = boxFirstColumn;
            const int s = std::min(lineMgr->textColumnToOffset(n, text, text + content, col, 0), content);
            // col is set again before each call because textColumnToOffset can change it.
            col = boxLastColumn;
            int e = lineMgr->textColumnToOffset(n, text, text + content, col, 0);
            // The last column belongs to the box, so the character that begins there is taken
            // whole, with all its text units. A box over columns 3 to 5 takes three one-column
            // characters. On a line that ends before the box both offsets equal content, and
            // nothing is deleted.
            if (e < content)
                e += charUnitsAt(text, e, content);
            e = std::min(e, content);
            SLayoutPos from(n, s);
            if (s < e)
                lineMgr->deleteText(from, SLayoutPos(n, e));
            if (n == boxFirstLine)
                first = from;
        }
        lineMgr->endUndoGroup();
        cursor->moveToPos(first);
        return true;
    }
    return false;
}

bool CViewCore::insertAtCursor(const QString &text)
{
    if (!lineMgr || !cursor)
        return false;
    if (selectionKind != SelectionNone)
        deleteSelection();
    // Read after the selection is deleted, so that the text goes in where the selection was. The
    // cursor then goes to p as insertText leaves it.
    SLayoutPos p = cursor->pos();
    if (!lineMgr->insertText(p, text))
        return false;
    cursor->moveToPos(p);
    return true;
}

bool CViewCore::undo(const std::function<void()> &pause)
{
    if (!lineMgr || !cursor)
        return false;
    // c goes in as the current cursor and is used afterwards as the place to put it. A failed undo
    // leaves the cursor and the selection alone; after a successful one the selection is dropped,
    // as its positions may no longer fit the text. redo keeps the same rules.
    SLayoutPos c = cursor->pos();
    if (!lineMgr->undo(c, pause))
        return false;
    selectionKind = SelectionNone;
    setCursorPos(c);
    return true;
}

bool CViewCore::redo(const std::function<void()> &pause)
{
    if (!lineMgr || !cursor)
        return false;
    SLayoutPos c = cursor->pos();
    if (!lineMgr->redo(c, pause))
        return false;
    selectionKind = SelectionNone;
    setCursorPos(c);
    return true;
}

// Only for stream selections: with none, or with a box, out is empty and the result is false.
bool CViewCore::getSelectedText(QString &out) const
{
    out.clear();
    if (selectionKind != SelectionStream || !lineMgr)
        return false;
    return lineMgr->getText(getSelStart(), getSelEnd(), out, nullptr, false, false);
}

bool CViewCore::getSelectionText(QString &out) const
{
    out.clear();
    if (!lineMgr)
        return false;
    if (selectionKind == SelectionBox) {
        // The corners are sorted into local values here because a const method can't call
        // normalizeBoxSelection.
        const int fl = std::min(boxAnchorLine, boxCornerLine), ll = std::max(boxAnchorLine, boxCornerLine);
        const int fc = std::min(boxAnchorColumn, boxCornerColumn), lc = std::max(boxAnchorColumn, boxCornerColumn);
        return lineMgr->getBoxText(out, fl, ll, fc, lc);
    }
    return getSelectedText(out);
}

bool CViewCore::getSelectionTextForClipboard(QString &out) const
{
    if (!getSelectionText(out))
        return false;
    // A box's text holds no line end but the CR LF after each of its lines.
    if (selectionKind == SelectionBox)
        out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return true;
}

bool CViewCore::getSelectedLines(int &first, int &last) const
{
    if (selectionKind != SelectionStream)
        return false;
    const SLayoutPos s = getSelStart(), e = getSelEnd();
    first = s.line;
    // An end at the very start of a line doesn't select that line: from (3, 2) to (6, 0) the lines
    // are 3 to 5. A selection within one line always gives that line.
    last = e.offset == 0 && e.line > s.line ? e.line - 1 : e.line;
    return true;
}

// ---------------------------------------------------------------------------
// Selection

void CViewCore::updateSelection(const SLayoutPos &anchorPos, int anchorColumn, bool viInclusive)
{
    // Begins a selection at anchorPos or extends the one that exists to the cursor, which has
    // already been moved. The anchor arguments count only at the beginning; later calls use the
    // stored anchor.
    if (!cursor)
        return;
    const SLayoutPos cur = cursor->pos();
    if (selectionKind == SelectionNone) {
        if (hostRef().boxSelectionMode()) {
            boxAnchorLine = anchorPos.line;
            boxAnchorColumn = anchorColumn;
            boxCornerLine = cursor->line;
            boxCornerColumn = cursor->column;
            selectionKind = SelectionBox;
        } else {
            anchor = anchorPos;
            selStart->moveToPos(std::min(anchorPos, cur));
            selEnd->moveToPos(std::max(anchorPos, cur));
            // With viInclusive the character under the later end belongs to the selection, so the
            // end goes one character further.
            if (viInclusive)
                selEnd->moveRight(1, false, false);
            returnPos = SLayoutPos(0, 0);
            selectionKind = SelectionStream;
        }
        invalidateSelection();
        return;
    }
    if (selectionKind == SelectionBox) {
        boxCornerLine = cursor->line;
        boxCornerColumn = cursor->column;
        invalidateSelection();
        return;
    }
    // When dragging by words, the word from anchor to wordAnchorEnd stays selected. The selection
    // grows to the cursor on whichever side of that word it is, and is just the word while the
    // cursor is inside it.
    if (dragMode == 3) {
        if (cur < anchor) {
            selStart->moveToPos(cur);
            selEnd->moveToPos(wordAnchorEnd);
        } else if (cur > wordAnchorEnd) {
            selStart->moveToPos(anchor);
            selEnd->moveToPos(cur);
        } else {
            selStart->moveToPos(anchor);
            selEnd->moveToPos(wordAnchorEnd);
        }
    } else if (anchor == selStart->pos()) {
        // The cursor crossed the anchor, so the anchor becomes the end: a selection from 10 to 15
        // with the cursor now at 4 becomes 4 to 10.
        if (cur < selStart->pos()) {
            *selEnd = *selStart;
            selStart->moveToPos(cur);
        } else {
            selEnd->moveToPos(cur);
        }
        if (viInclusive)
            selEnd->moveRight(1, false, false);
    } else {
        const SLayoutPos end = selEnd->pos();
        // An inclusive selection always holds the anchor's character: the
        // cursor reaching the end (the character after the anchor) makes
        // it two characters long.
        if (cur == end && !viInclusive) {
            selectionKind = SelectionNone;
        } else if (cur < end) {
            // The anchor is at the end here, so only the start follows the cursor. Beyond the end
            // the roles change over, and the old end becomes the start.
            selStart->moveToPos(cur);
        } else {
            *selStart = *selEnd;
            selEnd->moveToPos(cur);
            if (viInclusive) {
                // The old end was one past the anchor's character, so the start steps back to take
                // that character in again.
                selStart->moveLeft(1, false, false);
                selEnd->moveRight(1, false, false);
            }
        }
    }
    invalidateSelection();
}

void CViewCore::saveSelectionMarks()
{
    CEngineCsv *e = engineCsv();
    if (!e || !lineMgr)
        return;
    const SLayoutPos ls = getSelStart(), lt = getSelEnd();
    const bool endAtLineStart = lt.offset == 0 && lt.line > ls.line;
    const STextPos s = lineMgr->toLogical(ls);
    STextPos t = lineMgr->toLogical(lt);
    if (endAtLineStart && t.line > 1) {
        t.line -= 1;
        t.offset = e->lineLength(t.line);
    }
    e->setLocalMark(MarkSelectionStart, s);
    e->setLocalMark(MarkSelectionEnd, t);
}

void CViewCore::selectAll()
{
    if (!lineMgr || !cursor || lineMgr->lineCount() == 0)
        return;
    invalidateSelection();
    // The cursor goes to the start of the text, and its old place is kept here so that
    // cancelSelection can bring it back.
    returnPos = cursor->pos();
    cursor->moveToPos(SLayoutPos(1, 0));
    selStart->moveToPos(SLayoutPos(1, 0));
    selEnd->moveToPos(getEndPos());
    const int last = lineMgr->lastLine();
    // The anchor is put on the last line that holds text: if the text ends with a line end, the
    // empty line after it is passed over.
    anchor = SLayoutPos(std::max(1, lineMgr->endsWithNewline() ? last - 1 : last), 0);
    lineWise = false;
    selectionKind = SelectionStream;
    saveSelectionMarks();
    invalidateSelection();
}

// ---------------------------------------------------------------------------
// Mouse

bool CViewCore::onLButtonDown(int x, int y, bool shift, bool doubleClick)
{
    // A double click selects a word, a click with shift extends from the anchor, and a plain click
    // sets the cursor and a new anchor. Each way also sets dragMode, which tells onMouseMove how
    // to go on: 3 by words, 1 by characters, 0 not at all.
    SLayoutPos pos;
    bool left = false, edge = false, beyond = false;
    if (!lineMgr || !cursor || !hitTest(x, y, pos, left, edge, beyond))
        return false;
    if (doubleClick) {
        invalidateSelection();
        selectionKind = SelectionNone;
        cursor->moveToPos(pos);
        selectWords(1, true);
        // Dragging by words needs the word borders that selectWords stored. If there was no word,
        // the drag goes by characters from the clicked position.
        dragMode = selectionKind == SelectionStream ? 3 : 1;
        if (dragMode == 1)
            anchor = pos;
        return true;
    }
    if (shift) {
        // A stream selection keeps its anchor, so repeated clicks with shift turn about the same
        // point. Otherwise the selection starts from where the cursor was.
        const SLayoutPos from = selectionKind == SelectionStream ? anchor : cursor->pos();
        invalidateSelection();
        selectionKind = SelectionNone;
        cursor->moveToPos(pos);
        if (from != pos)
            updateSelection(from, 0, false);
        anchor = from;
        dragMode = 1;
        return true;
    }
    if (selectionKind != SelectionNone) {
        invalidateSelection();
        selectionKind = SelectionNone;
    }
    // Done before and after the move, so that both the old and the new cursor line are repainted.
    invalidateCursorLine();
    cursor->moveToPos(pos);
    anchor = pos;
    dragMode = 1;
    invalidateCursorLine();
    return true;
}

bool CViewCore::onMouseMove(int x, int y)
{
    SLayoutPos pos;
    bool left = false, edge = false, beyond = false;
    if (dragMode == 0 || !lineMgr || !cursor || !hitTest(x, y, pos, left, edge, beyond))
        return false;
    // Most mouse moves stay within one character; they end here without any repainting.
    if (pos == cursor->pos())
        return false;
    cursor->moveToPos(pos);
    if (selectionKind == SelectionNone) {
        if (pos == anchor)
            return true;
        const SLayoutPos a = anchor;
        updateSelection(a, 0, false);
        anchor = a;
    } else if (dragMode == 3) {
        updateSelection(anchor, 0, false);
    } else {
        // The first call repaints the old extent and the second the new one, so text that is no
        // longer selected is drawn again when the selection shrinks.
        invalidateSelection();
        selStart->moveToPos(std::min(anchor, pos));
        selEnd->moveToPos(std::max(anchor, pos));
        if (anchor == pos)
            selectionKind = SelectionNone;
        invalidateSelection();
    }
    return true;
}

void CViewCore::selectWords(int n, bool cursorAtEnd)
{
    if (!cursor)
        return;
    invalidateSelection();
    CViewCursor start = *cursor;
    start.moveToWordStart();
    // The end is searched from the start of the first word: n - 1 words forward and then to that
    // word's end. For n = 1 this is the word at the cursor itself.
    CViewCursor end = start;
    if (n > 1)
        end.wordForward(n - 1, true, true, true);
    end.moveToWordEnd();
    if (start.pos() != end.pos()) {
        *selStart = start;
        *selEnd = end;
        anchor = start.pos();
        wordAnchorEnd = end.pos();
        selectionKind = SelectionStream;
        returnPos = SLayoutPos(0, 0);
    } else {
        selectionKind = SelectionNone;
    }
    *cursor = cursorAtEnd ? end : start;
    saveSelectionMarks();
    invalidateSelection();
}

// Selects from from to to, which must be in text order, as the ends are stored unsorted. An empty
// range removes the selection and leaves the cursor where it is.
void CViewCore::selectRange(const SLayoutPos &from, const SLayoutPos &to, bool anchorAtStart, bool lineWiseSel)
{
    if (!lineMgr || !cursor)
        return;
    SLayoutPos end = to;
    const QChar *text = nullptr;
    int len = 0;
    // An end behind the line's line end means the same place as the start of the next line and is
    // stored in that form. The limit to the end of the text follows, as there may be no next line.
    if (lineMgr->getLine(end.line, text, len) && len > 0 && end.offset >= len
        && (text[len - 1] == QChar(u'\n') || text[len - 1] == QChar(u'\r')))
        end = SLayoutPos(end.line + 1, 0);
    const SLayoutPos ep = getEndPos();
    if (end > ep)
        end = ep;
    invalidateCell(cursor->pos());
    if (from == end) {
        selectionKind = SelectionNone;
        return;
    }
    selStart->moveToPos(from);
    selEnd->moveToPos(end);
    anchor = anchorAtStart ? from : end;
    // For whole lines the cursor stays where it is and the range is also kept as line numbers.
    // With ends (3, 0) and (6, 0) the selected lines are 3 to 5.
    if (lineWiseSel) {
        lineAnchor = anchor.line;
        firstSelectedLine = from.line;
        lastSelectedLine = end.offset == 0 && end.line > from.line ? end.line - 1 : end.line;
        lineWise = true;
    } else {
        cursor->moveToPos(end);
        lineWise = false;
    }
    selectionKind = SelectionStream;
    ensureCursorVisible();
    invalidateSelection();
}

// The end is the start of the line after last. If there is no such line, selectRange takes the end
// of the text.
void CViewCore::selectLines(int first, int last, bool anchorAtStart)
{
    selectRange(SLayoutPos(first, 0), SLayoutPos(last + 1, 0), anchorAtStart, true);
}

// The selected text stays the same; only the cursor and the anchor change places, so that the next
// extension moves the other end. By lines, the cursor lands at the start of the anchor's line.
void CViewCore::swapSelectionEnds(bool lineWiseSel)
{
    if (selectionKind != SelectionStream || !cursor)
        return;
    if (lineWiseSel) {
        const int oldAnchor = lineAnchor;
        lineAnchor = cursor->line;
        cursor->moveToPos(SLayoutPos(oldAnchor, 0));
    } else {
        const SLayoutPos oldAnchor = anchor;
        anchor = cursor->pos();
        cursor->moveToPos(oldAnchor);
    }
    ensureCursorVisible();
    hostRef().invalidateAll();
}

// Sorts the box into first and last without touching anchor and corner, which still tell from
// which side it is being extended. The result goes stale once the corner moves.
void CViewCore::normalizeBoxSelection(bool painted)
{
    boxPainted = painted;
    boxFirstLine = std::min(boxAnchorLine, boxCornerLine);
    boxLastLine = std::max(boxAnchorLine, boxCornerLine);
    boxFirstColumn = std::min(boxAnchorColumn, boxCornerColumn);
    boxLastColumn = std::max(boxAnchorColumn, boxCornerColumn);
}

void CViewCore::extendLineSelection(const SLayoutPos &pos, int cursorMode, bool logical)
{
    if (!lineMgr || !cursor)
        return;
    const int a = logical ? std::max(1, lineMgr->firstSegmentOf(lineAnchor)) : lineAnchor;
    const int f = firstSelectedLine, l = lastSelectedLine;
    const int d = pos.line;
    // The selection already reaches this line from the anchor, so neither the marks nor the status
    // text need setting again.
    if (a == f ? d == l : d == f)
        return;
    const int lastLine = lineMgr->lastLine();
    SLayoutPos q = d >= lastLine ? getEndPos() : SLayoutPos(d, 0);
    // Gives the position where a selection that includes line n ends: the start of the next line,
    // or the end of the text if none follows. With afterLastSegment all the wrapped parts of n's
    // logical line are included.
    auto lineAfter = [&](int n, bool afterLastSegment) {
        int m = afterLastSegment ? lineMgr->lastSegmentOf(n) : n;
        if (m < 1)
            m = n;
        if (m + 1 > lastLine || (m >= lineMgr->lineCount() && !lineMgr->endsWithNewline()))
            return getEndPos();
        return SLayoutPos(m + 1, 0);
    };
    if (lineAnchor == f) {
        if (d < lineAnchor) {
            selStart->moveToPos(q);
            selEnd->moveToPos(lineAfter(lineAnchor, logical));
            firstSelectedLine = d;
            lastSelectedLine = lineAnchor;
        } else {
            selEnd->moveToPos(lineAfter(d, false));
            lastSelectedLine = d;
        }
    } else {
        if (d < lineAnchor) {
            selStart->moveToPos(q);
            firstSelectedLine = d;
        } else {
            selStart->moveToPos(SLayoutPos(a, 0));
            selEnd->moveToPos(lineAfter(d, false));
            firstSelectedLine = a;
            lastSelectedLine = d;
        }
    }
    if (CEngineCsv *e = engineCsv()) {
        STextPos s = lineMgr->toLogical(SLayoutPos(firstSelectedLine, 0));
        STextPos t = lineMgr->toLogical(SLayoutPos(lastSelectedLine, 0));
        // The marks cover whole logical lines, even when the selected layout lines are only parts
        // of them.
        s.offset = 0;
        t.offset = e->lineLength(t.line);
        e->setLocalMark(MarkSelectionStart, s);
        e->setLocalMark(MarkSelectionEnd, t);
    }
    if (cursorMode == 1)
        cursor->moveToPos(pos);
    else if (cursorMode == 2)
        cursor->moveToPos(q);
    ensureCursorVisible();
    invalidateSelection();
    const SLayoutPos s = getSelStart(), t = getSelEnd();
    int count = t.line - s.line;
    if (!lineMgr->endsWithNewline() && t == getEndPos())
        ++count;
    hostRef().setStatusText(QStringLiteral("%1 行選択しました。").arg(count));
}

void CViewCore::cancelSelection(int rule)
{
    if (selectionKind != SelectionNone) {
        // Remembers the kind as 3 for a box, 2 for whole lines and 1 for other streams, together
        // with the cursor as it was before this method moves it.
        reselectKind = selectionKind == SelectionBox ? 3 : (lineWise ? 2 : 1);
        reselectCursor = getCursorPos();
        invalidateSelection();
    }
    if (selectionKind == SelectionStream && cursor) {
        // Where the cursor ends: where it is (0), at the selection's end
        // (1) or at its start (2); a position to return to comes first.
        if (returnPos.line > 0)
            cursor->moveToPos(clampPos(returnPos));
        else if (rule == 1)
            cursor->moveToPos(getSelEnd());
        else if (rule == 2)
            cursor->moveToPos(getSelStart());
    }
    returnPos = SLayoutPos(0, 0);
    // Cleared only after the block above has used them. The last invalidation, with no selection
    // left, repaints the cell where the cursor ended.
    lineWise = false;
    selectionKind = SelectionNone;
    invalidateSelection();
}

void CViewCore::jumpToPos(int line, bool layoutPos, int offset)
{
    if (!lineMgr || !cursor)
        return;
    SLayoutPos p(line, offset);
    if (!layoutPos && lineMgr->isLayoutMode()) {
        const CEngineLines *e = engineLines();
        const int logicalLines = e ? e->lineCount() + (e->endsWithNewline() ? 1 : 0) : 0;
        if (line < 1 || line > logicalLines)
            return;
        p = lineMgr->toLayout(STextPos(line, offset));
    }
    // Lines out of range end here, before the selection is cancelled or the cursor moves.
    if (p.line < 1 || p.line > lineMgr->displayLineCount())
        return;
    invalidateCell(cursor->pos());
    cancelSelection();
    if (p > getEndPos())
        p = getEndPos();
    setCursorPos(p);
    ensureCursorVisible();
    cursorShown = true;
    hostRef().invalidateAll();
}

// ---------------------------------------------------------------------------
// Repainting

void CViewCore::invalidateCell(const SLayoutPos &pos)
{
    // Two character widths are repainted, so that a double-width character is covered as well.
    if (!cursor || !lineMgr)
        return;
    const int col = lineMgr->offsetToColumn(pos.line, pos.offset);
    hostRef().invalidateRect(columnToX(col), lineToY(pos.line), 2 * opts.charWidth, opts.lineHeight);
}

void CViewCore::invalidateCursorLine()
{
    if (!cursor)
        return;
    hostRef().invalidateRect(0, lineToY(cursor->line), clientWidth, opts.lineHeight);
}

// Repaints by the current selectionKind, so code that changes the kind or the ends calls it before
// the change for the old area and again afterwards for the new one.
void CViewCore::invalidateSelection()
{
    if (!cursor)
        return;
    switch (selectionKind) {
    case SelectionNone:
        hostRef().invalidateRect(columnToX(cursor->column), lineToY(cursor->line), 2 * opts.charWidth, opts.lineHeight);
        break;
    case SelectionStream: {
        // A stream is repainted as full rows from its first to its last line, even where it covers
        // only part of them.
        const int y0 = lineToY(getSelStart().line);
        const int y1 = lineToY(getSelEnd().line) + opts.lineHeight;
        hostRef().invalidateRect(textLeftX(), y0, clientWidth - textLeftX(), y1 - y0);
        break;
    }
    default: {
        const int fl = std::min(boxAnchorLine, boxCornerLine), ll = std::max(boxAnchorLine, boxCornerLine);
        const int fc = std::min(boxAnchorColumn, boxCornerColumn), lc = std::max(boxAnchorColumn, boxCornerColumn);
        // The last line and column belong to the box, so the right and lower borders are those of
        // the cell after them.
        hostRef().invalidateRect(
            columnToX(fc), lineToY(fl), columnToX(lc + 1) - columnToX(fc), lineToY(ll + 1) - lineToY(fl));
        break;
    }
    }
    invalidateCursorLine();
}

// ---------------------------------------------------------------------------
// Cursor keys and commands

void CViewCore::scrollUpLines(int n, bool keepCursor)
{
    setTopLine(vScroll.pos() - std::max(0, n));
    if (keepCursor || !cursor)
        return;
    // The cursor is moved only if the page has left it below, and then to the start of the last
    // visible line.
    const int lastVisible = vScroll.pos() + std::max(1, visibleLines);
    if (cursor->line > lastVisible)
        setCursorPos(SLayoutPos(lastVisible, 0));
}

void CViewCore::scrollDownLines(int n, bool keepCursor)
{
    if (!lineMgr)
        return;
    const int lastLine = lineMgr->displayLineCount();
    // At most the last line may come to the top, and setTopLine may limit the position further. A
    // negative n counts as 0, so this never scrolls the other way.
    setTopLine(std::min(vScroll.pos() + std::max(0, n), std::max(0, lastLine - 1)));
    if (keepCursor || !cursor)
        return;
    if (cursor->line < vScroll.pos() + 1)
        setCursorPos(SLayoutPos(vScroll.pos() + 1, 0));
}

// Carries out one cursor key: cancels or extends the selection, moves, scrolls the cursor into
// view and repaints. The result tells whether the key had an effect.
bool CViewCore::moveCursorByKey(int vk, bool extend, bool ctrl, bool logical, int count)
{
    if (!cursor || !lineMgr)
        return false;
    count = std::max(1, count);
    if (vk == ViewKey::Left && ctrl && !extend && hostRef().foldByCtrlLeft())
        return true;
    // A selection ends at its start for keys towards the text's start.
    const int rule = (vk == ViewKey::Left || vk == ViewKey::Up || vk == ViewKey::Home) ? 2 : 1;
    const SLayoutPos before = cursor->pos();
    const int beforeColumn = cursor->column;
    invalidateSelection();
    const int visual = hostRef().viVisualMode();
    if (selectionKind != SelectionNone && !extend && visual == 0) {
        cancelSelection(rule);
        // With a selection, Left and Right only end it at its start or end without a further step.
        // The other keys go on from the place cancelSelection chose.
        if (vk == ViewKey::Left || vk == ViewKey::Right) {
            ensureCursorVisible();
            return cursor->pos() != before;
        }
    }
    hostRef().caretMovedByUser();
    const bool box = hostRef().boxSelectionMode() && extend;
    bool moved = true;
    if (ctrl && (vk == ViewKey::Up || vk == ViewKey::Down || vk == 'Y' || vk == 'E')) {
        // One-line scrolls; the cursor stays inside the page.
        if (vk == ViewKey::Up || vk == 'Y')
            scrollUpLines(count, false);
        else
            scrollDownLines(count, false);
        return true;
    }
    switch (vk) {
    case ViewKey::Right:
        moved = ctrl ? cursor->wordForward(count, true, true, true) : cursor->moveRight(count, false, box);
        if (ctrl)
            cursor->resetWantedColumns();
        break;
    case ViewKey::Left:
        moved = ctrl ? cursor->wordBackward(count, true) : cursor->moveLeft(count, false, box);
        break;
    case ViewKey::Up:
        moved = cursor->lineUp(count, false, box);
        break;
    case ViewKey::Down:
        moved = cursor->lineDown(count, false, box);
        break;
    case ViewKey::Home:
        if (ctrl)
            moved = cursor->moveToDocStart();
        else if (logical)
            moved = cursor->moveToLogicalLineStart();
        else
            moved = cursor->moveToLineHead(false);
        break;
    case ViewKey::End:
        if (ctrl)
            moved = cursor->moveToDocEnd(false);
        else
            moved = cursor->moveToLineEnd(logical);
        break;
    case ViewKey::Prior:
        // Paging does its own scrolling, selection and repainting, so both page keys leave before
        // the common steps below.
        return pageUp(true, extend);
    case ViewKey::Next:
        return pageDown(true, extend);
    default:
        return false;
    }
    ensureCursorVisible();
    // The column is compared as well as the position, because a box is built from the cursor's
    // line and column. before is used as the anchor only if the selection begins here.
    if ((cursor->pos() != before || cursor->column != beforeColumn) && (extend || visual == 1))
        updateSelection(before, beforeColumn, false);
    if (selectionKind != SelectionNone)
        saveSelectionMarks();
    invalidateSelection();
    return moved;
}

bool CViewCore::doCursorKey(int vk, int bits, int count)
{
    return moveCursorByKey(vk, bits & ViewKeyBits::Shift, bits & ViewKeyBits::Ctrl, bits & ViewKeyBits::Logical, count);
}

bool CViewCore::cursorKeyCommand(int commandId)
{
    struct SKeyCommand {
        int id;
        int vk;
        int bits;
    };
    // The bits are the ones doCursorKey tests through ViewKeyBits: 4 stands with the select
    // commands, 8 with the document and ctrl commands, 12 is both together, and 32 goes with the
    // logical line commands.
    static const SKeyCommand table[] = {
        {ID_CURSOR_RIGHT, ViewKey::Right, 0},
        {ID_CURSOR_LEFT, ViewKey::Left, 0},
        {ID_CURSOR_UP, ViewKey::Up, 0},
        {ID_CURSOR_DOWN, ViewKey::Down, 0},
        {ID_LINE_START, ViewKey::Home, 0},
        {ID_LINE_END, ViewKey::End, 0},
        {ID_DOCUMENT_START, ViewKey::Home, 8},
        {ID_DOCUMENT_END, ViewKey::End, 8},
        {ID_CTRL_RIGHT, ViewKey::Right, 8},
        {ID_CTRL_LEFT, ViewKey::Left, 8},
        {ID_CTRL_UP, ViewKey::Up, 8},
        {ID_CTRL_DOWN, ViewKey::Down, 8},
        {ID_SELECT_LINE_START, ViewKey::Home, 4},
        {ID_SELECT_LINE_END, ViewKey::End, 4},
        {ID_SELECT_RIGHT, ViewKey::Right, 4},
        {ID_SELECT_LEFT, ViewKey::Left, 4},
        {ID_SELECT_DOWN, ViewKey::Down, 4},
        {ID_SELECT_UP, ViewKey::Up, 4},
        {ID_SELECT_DOCUMENT_END, ViewKey::End, 12},
        {ID_SELECT_DOCUMENT_START, ViewKey::Home, 12},
        {ID_CTRL_SHIFT_LEFT, ViewKey::Left, 12},
        {ID_CTRL_SHIFT_RIGHT, ViewKey::Right, 12},
        {ID_LOGICAL_LINE_START, ViewKey::Home, 32},
        {ID_LOGICAL_LINE_END, ViewKey::End, 32},
    };
    if (commandId == ID_SELECT_ALL) {
        selectAll();
        return true;
    }
    for (const SKeyCommand &k : table)
        if (k.id == commandId) {
            // The result of the move is dropped: true means that the command belongs to this
            // table, even if the cursor couldn't move.
            doCursorKey(k.vk, k.bits);
            return true;
        }
    return false;
}
