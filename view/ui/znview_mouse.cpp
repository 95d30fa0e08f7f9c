// The text window's mouse: points to positions, clicks, drags and double
// clicks that place the caret and build stream, line-wise and box
// selections, scrolling while dragging, the margin's comparison arrows and
// fold buttons, links and tag jumps, the context menu, and the line jump
// dialog.

#include "view/viewglobals.h"
#include "view/ui/znview.h"
#include "settings/linkmatch.h"

#include "engine/enginecsv.h"
#include "settings/cmdids_cursor.h"
#include "settings/cmdids_search.h"
#include "settings/typevalues.h"
#include "view/ui/jumpdlg.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMouseEvent>

#include <algorithm>
#include <utility>

// ---------------------------------------------------------------------------
// Points and positions

int CZnView::lineAtY(int y) const
{
    return core->lineAtY(y);
}

int CZnView::columnAtX(int x) const
{
    return core->columnAtX(x);
}

bool CZnView::hitTest(const QPoint &point, SLayoutPos &pos, bool &leftOfText, bool &atMarginEdge,
                      bool &pastLineEnd) const
{
    leftOfText = atMarginEdge = pastLineEnd = false;
    pos = SLayoutPos(1, 0);
    if (lineMgr())
        core->hitTest(point.x(), point.y(), pos, leftOfText, atMarginEdge, pastLineEnd);
    return true;
}

// Turns pixels into a layout line and a column without looking at the line's text, so the column
// may lie past its end. With topLine 10, a line height of 16, the ruler on and y = 40, the line is
// 10 + 1 + 2 - 1 = 12. The result says that the point is below the last line, even when the line
// was pulled back to it.
bool CZnView::boxPosAtPoint(int &line, int &column, const QPoint &point, bool allowBeyond) const
{
    // At least 1, because both sizes are divisors below.
    const int lh = std::max(1, core->options().lineHeight);
    const int cw = std::max(1, core->options().charWidth);
    const int ruler = core->options().ruler ? 1 : 0;
    int n = core->topLine() + 1 + point.y() / lh - ruler;
    bool below = false;
    if (n < 1) {
        n = 1;
    } else {
        const int last = lineMgr() ? lineMgr()->lastLine() : 1;
        below = n > last;
        if (below && !allowBeyond)
            n = last;
    }
    line = n;
    column = (point.x() - textLeftX()) / cw + core->leftColumn() + 1;
    return below;
}

// Places the given cursor on the character under the point and leaves it untouched when the point
// is too far left or there is no text.
bool CZnView::setCursorAtPoint(CViewCursor &cursor, const QPoint &point)
{
    const int cw = std::max(1, core->options().charWidth);
    // Division truncates toward zero, so a point less than one character width left of the text
    // still counts as column 1. With a width of 8, -5 gives column 1 and -8 gives column 0, which
    // is refused.
    const int c = (point.x() - textLeftX()) / cw + 1;
    if (c < 1 || !lineMgr())
        return false;
    int line = 0, column = 0;
    boxPosAtPoint(line, column, point);
    line = std::clamp(line, 1, std::max(1, lineMgr()->lastLine()));
    column = c + core->leftColumn();
    cursor.moveToPos(SLayoutPos(line, offsetAtColumn(line, column)));
    return true;
}

int CZnView::offsetAtColumn(int layoutLine, int &column) const
{
    return lineMgr() ? lineMgr()->columnToOffset(layoutLine, column) : 0;
}

// The selection is half open: a point on its end position is outside. A point past a line's end is
// outside too, even if the selection runs on to the next line, so a press there is a plain click
// and not the start of a drag.
bool CZnView::isInStreamSelection(const QPoint &point) const
{
    if (core->selectionKind != SelectionStream || !lineMgr())
        return false;
    SLayoutPos pos;
    bool left = false, edge = false, beyond = false;
    hitTest(point, pos, left, edge, beyond);
    return !left && !beyond && core->getSelStart() <= pos && pos < core->getSelEnd();
}

bool CZnView::isInBoxSelection(const QPoint &point) const
{
    return lineMgr() && core->isInBoxSelection(point.x(), point.y());
}

// Scrolls by one line or one column at most per call, vertical before horizontal, so a drag into a
// corner scrolls sideways only once the vertical movement has stopped. False means that nothing
// needed scrolling; callers repaint on true.
bool CZnView::autoScrollForDrag(const QPoint &point)
{
    if (!lineMgr() || !core->cursor)
        return false;
    int line = 0, column = 0;
    const bool below = boxPosAtPoint(line, column, point);
    const int v = core->topLine();
    if (v > 0 && line < v + 1) {
        setTopLine(v - 1);
        return true;
    }
    if (v < core->vScroll.maxPos() && (below || line > v + core->visibleLines + 1)) {
        setTopLine(v + 1);
        return true;
    }
    const int h = core->leftColumn();
    // The two leftmost visible columns already scroll left: with 10 columns scrolled away, columns
    // 11 and 12 do so.
    if (h > 0 && column <= h + 2) {
        setLeftColumn(h - 1);
        return true;
    }
    if (column <= h + core->visibleColumns)
        return false;
    // A box may reach past the text, so its scrolling to the right does not depend on the length
    // of a line.
    if (core->selectionKind == SelectionBox) {
        setLeftColumn(h + 1);
        return true;
    }
    const QChar *text = nullptr, *contentEnd = nullptr;
    int len = 0;
    if (!lineMgr()->getLineTrimmed(core->cursor->line, text, len, contentEnd))
        return true;
    const int content = int(contentEnd - text);
    // Other selections scroll right only while the caret has text after it in its line or stands
    // beyond the visible page, so the window does not run off into empty space.
    if (core->cursor->offset < content || core->cursor->column > h + core->hScroll.page())
        setLeftColumn(h + 1);
    return true;
}

// True for a row without text that belongs to no logical line, and for a row whose logical line
// has either of the two low bits set in its difference mark.
bool CZnView::isDiffLine(int layoutLine) const
{
    CViewLineMgr *m = lineMgr();
    const QChar *text = nullptr;
    int len = 0;
    if (!m || !m->getLine(layoutLine, text, len))
        return false;
    const int logical = m->logicalLineOf(layoutLine);
    if (len == 0 && logical <= 0)
        return true;  // a comparison spacer
    const CEngineText *e = getEngineText();
    return logical > 0 && e && (e->getLineDiffMark(logical) & 3) != 0;
}

bool CZnView::diffRunIndex(int layoutLine, int &index) const
{
    if (!isDiffLine(layoutLine))
        return false;
    index = 1;
    for (int n = layoutLine - 1; n > 0 && isDiffLine(n); --n)
        ++index;
    return true;
}

// ---------------------------------------------------------------------------
// Press

quint32 CZnView::tickCount()
{
    // The clock starts at the first call, so ticks count milliseconds from then on. Cut to 32 bits
    // they wrap to 0 after about 49 days: compare them by unsigned difference, not by size.
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return quint32(clock.elapsed());
}

void CZnView::noteCursorMove()
{
    lastMoveTick = tickCount();
    Q_EMIT cursorMoved();
}

void CZnView::OnLButtonDown(Qt::KeyboardModifiers modifiers, const QPoint &point)
{
    closeHintWindows();
    // Decided before the press hook, which may activate this view's window.
    const bool onlyActivate = clickOnlyActivates();
    if (IZnViewPointerHost *host = pointerHost())
        host->pressed(this);
    // State left by an earlier press or drag must not leak into this one, so it is cleared even
    // when the click only activates the window.
    m_pendingDrag = 0;
    m_droppedHere = false;
    m_boxDragSource = false;
    if (!isActiveWindow())
        activateWindow();
    setFocus(Qt::MouseFocusReason);
    if (onlyActivate || !lineMgr() || !core->cursor)
        return;
    // Only a Shift press may go on extending a box made of table cells. Any other press ends that
    // mode, and boxPress turns it on again if it hits a cell.
    if (!(modifiers & Qt::ShiftModifier))
        m_csvCellBox = false;
    // A press inside a selection may become a drag of it: that starts once
    // the pointer moves away; a release before that is a plain click.
    if (isInStreamSelection(point) || isInBoxSelection(point)) {
        m_pendingDrag = core->selectionKind == SelectionBox ? 2 : 1;
        m_pressPoint = point;
        // Point and modifiers are kept so that plainPress can be replayed exactly as pressed if no
        // drag comes of it.
        m_pressModifiers = modifiers;
        return;
    }
    plainPress(modifiers, point);
}

// Carries out a click: at once for a press outside a selection, or later from OnLButtonUp or
// OnMouseMove when a press inside one did not end in a drop. The margin and the box mode have
// their own handlers; the rest sets the caret and a stream selection.
void CZnView::plainPress(Qt::KeyboardModifiers modifiers, const QPoint &point)
{
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    // The caret position before the click becomes the fixed end when Shift extends the selection,
    // so it has to be read before the caret moves.
    const SLayoutPos before = core->getCursorPos();
    invalidateCursor(true);
    invalidateLineNumberArea();
    SLayoutPos pos;
    bool left = false, edge = false, beyond = false;
    hitTest(point, pos, left, edge, beyond);
    if (left) {
        marginPress(shift, point, pos, edge);
        return;
    }
    if (ctrl || boxSelectionMode()) {
        boxPress(shift, point);
        return;
    }
    if (core->selectionKind == SelectionStream && beyond && !shift) {
        core->cancelSelection();
        core->setCursorPos(pos);
    } else if (pos != before) {
        core->setCursorPos(pos);
    }
    caretMovedByUser();
    invalidateRuler();
    if (shift) {
        if (core->getCursorPos() != before)
            core->updateSelection(before, 0, false);
    } else if (core->selectionKind != SelectionNone) {
        // The selected area is marked for repainting while the selection still exists; the kind is
        // cleared only after that.
        core->invalidateSelection();
        core->selectionKind = SelectionNone;
    }
    core->cursorShown = true;
    // Lets OnMouseMove extend the selection from here until endMouseDrag.
    core->dragMode = 1;
    syncLinkedCarets();
    resetCursorBlink();
    noteCursorMove();
    viewport()->update();
}

// Tries the uses of a margin press in order: a comparison arrow, a fold button, extending a
// selection with Shift, and finally selecting the whole line. The first that applies ends the
// press.
void CZnView::marginPress(bool shift, const QPoint &point, const SLayoutPos &pos, bool atEdge)
{
    CViewLineMgr *m = lineMgr();
    const int n = pos.line;
    // The comparison arrows on the first two rows of a run.
    int row = 0;
    // OnMouseMove uses the same test for its status text, so change both together or the text will
    // describe an arrow that does not respond.
    if (point.x() <= m_charWidth && m_comparing && diffRunIndex(n, row) && row <= 2) {
        // The command is given only its id, so the caret is first put on the pressed line. An
        // existing stream selection is left as it is.
        if (core->selectionKind != SelectionStream) {
            core->cancelSelection();
            core->setCursorPos(SLayoutPos(n, 0));
        }
        runCommand(row == 1 ? ID_COMPARE_MERGE_FROM_OTHER : ID_COMPARE_MERGE_TO_OTHER);
        return;
    }
    // The fold button on the left half of the margin's last cell.
    // Heading and #if lines fold their region when the margin shows buttons.
    if (!m_comparing && !linkedView && atEdge && m->isSegmentStart(n)) {
        const bool closed = m->isFoldedAt(n);
        int end = 0;
        // The range can also end above n, as for a line whose only bracket is a closing one. Such
        // a line has nothing below it to fold, hence the test for end > n.
        const bool region = !closed && getFoldRangeEnd(n, end) && end > n;
        const STypeValues *ts = typeValuesOf(getTypeSettings());
        const bool heading = !closed && !region && ts && ts->bools[TB::drawClExButton] && isFoldStart(n);
        if (closed || region || heading) {
            setHoverFold(0, 0);
            core->cancelSelection();
            // unfoldAtCursor and foldRegions are given no line, so the caret must be on n before
            // they are called.
            core->setCursorPos(SLayoutPos(n, 0));
            if (closed)
                unfoldAtCursor();
            else if (region)
                foldLines(n, end);
            else
                foldRegions(0, false);
            core->updateScrollBars();
            noteCursorMove();
            viewport()->update();
            return;
        }
    }
    // Shift extends a stream selection by whole lines. Without such a selection the press does
    // nothing.
    if (shift) {
        if (core->selectionKind == SelectionStream) {
            core->extendLineSelection(pos, 2, false);
            syncLinkedCarets();
            viewport()->update();
        }
        return;
    }
    // The whole line; nothing on the empty line after a final line end.
    const int last = m->lastLine();
    if (n >= last && m->endsWithNewline())
        return;
    core->invalidateSelection();
    core->lineAnchor = n;
    core->firstSelectedLine = core->lastSelectedLine = n;
    core->anchor = SLayoutPos(n, 0);
    core->wordAnchorEnd = SLayoutPos(n, 0);
    // The caret goes to the start of the next line, so the selection takes in the line end as
    // well. The last line has no next one and is selected up to its own end.
    if (n < last) {
        core->cursor->moveToPos(SLayoutPos(n + 1, 0));
    } else {
        core->cursor->moveToPos(SLayoutPos(n, 0));
        core->cursor->moveToLineEnd(false);
    }
    // The end is read back from the cursor, so this must follow the move above.
    core->setSelEnd(core->getCursorPos());
    core->setSelStart(SLayoutPos(n, 0));
    core->selectionKind = SelectionStream;
    core->saveSelectionMarks();
    core->cursorShown = true;
    // Makes the following mouse moves extend the selection by whole lines.
    core->dragMode = 2;
    syncLinkedCarets();
    noteCursorMove();
    resetCursorBlink();
    viewport()->update();
}

// Finds the table cell under the point and fails in the margin, outside a cell or when the CSV
// mode is off. The outputs are set only on success.
bool CZnView::csvCellAt(const QPoint &point, int &line, int &firstColumn, int &lastColumn)
{
    if (!csvModeOn() || !m_engine || !csvBlocks())
        return false;
    SLayoutPos pos;
    bool left = false, edge = false, beyond = false;
    hitTest(point, pos, left, edge, beyond);
    if (left)
        return false;
    STextPos start, end;
    if (!getEngineCsv()->getCsvCellSpan(lineMgr()->toLogical(pos), start, end))
        return false;
    line = pos.line;
    firstColumn = start.offset;
    // An empty cell would otherwise end before it starts: with start and end both at 5, the last
    // column stays 5 instead of becoming 4.
    lastColumn = std::max(start.offset, end.offset - 1);
    return true;
}

// Starts a box or, with Shift, moves the corner opposite its anchor. Over a table the corners snap
// to the edges of cells.
void CZnView::boxPress(bool shift, const QPoint &point)
{
    int line = 0, column = 0, first = 0, last = 0;
    if (shift) {
        if (m_csvCellBox && csvCellAt(point, line, first, last)) {
            // Takes the cell edge farther from the anchor so that the whole cell is covered. With
            // the anchor at 10, a cell from 3 to 7 gives 3 and a cell from 12 to 15 gives 15.
            column = first < core->boxAnchorColumn ? first : last;
        } else {
            boxPosAtPoint(line, column, point);
            if (core->selectionKind != SelectionBox) {
                // With no box yet, the caret becomes the anchor corner, so Shift spans the box
                // from the caret to the point.
                core->boxAnchorLine = core->cursor->line;
                core->boxAnchorColumn = core->cursor->column;
                core->selectionKind = SelectionBox;
            } else if (line == core->boxCornerLine && column == core->boxCornerColumn) {
                return;
            }
        }
    } else if (csvCellAt(point, line, first, last)) {
        core->boxAnchorLine = line;
        core->boxAnchorColumn = first;
        column = last;
        m_csvFarLine = line;
        m_csvFarColumn = last;
        m_csvCellBox = true;
    } else {
        boxPosAtPoint(line, column, point);
        core->boxAnchorLine = line;
        core->boxAnchorColumn = column;
    }
    // Comes before the corners change, so that the area of the old box is repainted too.
    core->invalidateSelection();
    core->selectionKind = SelectionBox;
    core->boxCornerLine = line;
    core->boxCornerColumn = column;
    core->cursor->moveToColumn(line, column, true);
    core->cursorShown = true;
    core->dragMode = 1;
    resetCursorBlink();
    noteCursorMove();
    viewport()->update();
}

// ---------------------------------------------------------------------------
// Drag, hover and release

void CZnView::OnMouseMove(Qt::KeyboardModifiers modifiers, const QPoint &point)
{
    (void)modifiers;
    lastMoveTick = tickCount();
    if (!lineMgr() || !core->cursor)
        return;
    if (m_pendingDrag != 0) {
        // The press inside a selection becomes a drag once the pointer moves away.
        if ((point - m_pressPoint).manhattanLength() < QApplication::startDragDistance())
            return;
        // Cleared before the drag starts, so that a mouse event handled during the drag cannot
        // start a second one.
        const int kind = std::exchange(m_pendingDrag, 0);
        const bool over = kind == 2 ? startBoxDrag() : startTextDrag();
        // Nothing dropped: the press was a plain click after all; the drag
        // took the release.
        if (!over)
            plainPress(m_pressModifiers, m_pressPoint);
        // plainPress turns the drag mode on although the button is already up. Without this call,
        // later moves would go on selecting.
        core->endMouseDrag();
        return;
    }
    // 0 means no drag, 1 extends by characters or as a box, 2 by whole lines from the margin and 3
    // by words after a double click. onDragTick treats 4 as scrolling only.
    const int mode = core->dragMode;
    if (mode == 0) {
        // Hover: not over the ruler row.
        if (point.y() < (core->options().ruler ? m_lineHeight : 0))
            return;
        SLayoutPos pos;
        bool left = false, edge = false, beyond = false;
        hitTest(point, pos, left, edge, beyond);
        if (left) {
            int row = 0;
            QString text;
            if (point.x() <= m_charWidth && m_comparing && diffRunIndex(pos.line, row) && row <= 2)
                text = row == 1 ? QStringLiteral("≫ 現文書を相手文書に合わせる")
                                : QStringLiteral("≪ 相手文書を現文書に合わせる");
            // The status is sent only when it changes, not on every move. Beside the arrows the
            // text is empty, which replaces the hint shown before.
            if (text != m_marginStatus) {
                m_marginStatus = text;
                showStatus(text);
            }
        }
        CViewLineMgr *m = lineMgr();
        int end = 0;
        // Heading and #if lines show their heading region, other lines the
        // block that starts there.
        const auto regionEnd = [&](int n) {
            if (isFoldStart(n))
                end = getFoldRegionEnd(n);
            else if (!getFoldRangeEnd(n, end))
                end = 0;
            return end > n;
        };
        if (!m_comparing && !linkedView && edge && m->isSegmentStart(pos.line) && !m->isFoldedAt(pos.line)
            && regionEnd(pos.line))
            setHoverFold(pos.line, end);
        else if (m_hoverFoldHead != 0)
            setHoverFold(0, 0);
        Q_EMIT pointerRested();
        return;
    }
    if (mode == 2) {
        SLayoutPos pos;
        bool left = false, edge = false, beyond = false;
        hitTest(point, pos, left, edge, beyond);
        core->extendLineSelection(pos, 2, false);
        syncLinkedCarets();
        noteCursorMove();
        viewport()->update();
        return;
    }
    const SLayoutPos before = core->getCursorPos();
    // Set by a double click: the first move after it does not scroll, so that a double click near
    // the window's edge does not shift the text under the pointer.
    if (m_skipAutoScroll)
        m_skipAutoScroll = false;
    else if (autoScrollForDrag(point))
        viewport()->update();
    if (core->selectionKind == SelectionBox) {
        int line = 0, column = 0, first = 0, last = 0;
        if (m_csvCellBox && csvCellAt(point, line, first, last)) {
            column = last >= core->boxAnchorColumn ? last : first;
        } else {
            boxPosAtPoint(line, column, point);
        }
        // Compares the box's own corner and not the caret, because the corner comes from the point
        // and may lie where the line has no text.
        if (line != core->boxCornerLine || column != core->boxCornerColumn) {
            core->invalidateSelection();
            core->cursorShown = true;
            core->boxCornerLine = line;
            core->boxCornerColumn = column;
            core->cursor->moveToColumn(line, column, true);
            noteCursorMove();
            viewport()->update();
        } else {
            Q_EMIT pointerRested();
        }
        return;
    }
    SLayoutPos pos;
    bool left = false, edge = false, beyond = false;
    hitTest(point, pos, left, edge, beyond);
    core->cursor->moveToPos(pos);
    // In word mode the moving end snaps away from the anchor, to the word's end after it and to
    // the word's start before it, so that words are taken whole in both directions.
    if (mode == 3) {
        if (core->getCursorPos() >= core->anchor)
            core->cursor->moveToWordEnd();
        else
            core->cursor->moveToWordStart();
    }
    // Tested after the snapping, so moves within the same word change nothing and count as a
    // resting pointer.
    if (core->getCursorPos() == before) {
        Q_EMIT pointerRested();
        return;
    }
    noteCursorMove();
    core->cursorShown = true;
    core->updateSelection(before, 0, false);
    syncLinkedCarets();
    viewport()->update();
}

void CZnView::OnLButtonUp(const QPoint &point)
{
    (void)point;
    if (m_pendingDrag != 0) {
        // Pressed inside a selection and released without dragging: a plain click.
        m_pendingDrag = 0;
        // The click counts where the button went down, not where it was released.
        plainPress(m_pressModifiers, m_pressPoint);
    }
    // Must follow plainPress, which turns the drag mode on.
    core->endMouseDrag();
    paintState.dropInProgress = false;
}

void CZnView::onDragTick(const QPoint &pointer)
{
    if (!lineMgr() || core->dragMode == 0)
        return;
    // This mode scrolls the window but leaves caret and selection alone.
    if (core->dragMode == 4) {
        if (autoScrollForDrag(pointer))
            viewport()->update();
        return;
    }
    // The ruler row counts as outside the text, like the area above the window.
    const int top = core->options().ruler ? m_lineHeight : 0;
    const bool outside = pointer.y() < top || pointer.y() >= viewport()->height();
    // Repeats the move with an unchanged pointer, so the selection goes on growing while the mouse
    // is held still outside the text or at its edge.
    if (outside || (core->selectionKind != SelectionNone && autoScrollForDrag(pointer)))
        OnMouseMove(QApplication::keyboardModifiers(), pointer);
}

// ---------------------------------------------------------------------------
// Double click, links and tags

void CZnView::OnLButtonDblClk(Qt::KeyboardModifiers modifiers, const QPoint &point)
{
    invalidateCursor(true);
    if (!lineMgr() || !core->cursor)
        return;
    IZnViewPointerHost *host = pointerHost();
    SLayoutPos pos;
    bool left = false, edge = false, beyond = false;
    hitTest(point, pos, left, edge, beyond);
    // Links come before every other meaning of a double click, but not in the margin or on the
    // ruler. Kind 1 is a jump to a file or tag handled here; kinds 2 and 3 go to the host.
    if (point.y() >= (core->options().ruler ? m_lineHeight : 0) && host && !left) {
        QString text, tag;
        const int kind = host->linkAt(this, pos, text, tag);
        if (kind == 1) {
            openTagTarget(text, tag);
            host->pushJumpBack(this);
            return;
        }
        if (kind == 2 || kind == 3) {
            host->openLink(this, kind, text);
            return;
        }
    }
    const bool alt = modifiers & Qt::AltModifier, ctrl = modifiers & Qt::ControlModifier;
    // Alt alone hands the double click to the frame, as does any double click in an output
    // document. Ctrl with Alt does not count as Alt.
    if ((alt && !ctrl) || (host && host->isOutputDocument(this))) {
        if (m_frameHost)
            m_frameHost->doubleClickAction();
        return;
    }
    if (m_csvCellBox && m_engine) {
        // The whole column of the table block under the cursor.
        const int logical = lineMgr()->toLogical(core->getCursorPos()).line;
        if (const SCsvBlock *b = getEngineCsv()->csvBlockHolding(logical)) {
            const int first = std::max(1, lineMgr()->layoutLineOf(b->first));
            const int last = std::max(1, lineMgr()->layoutLineOf(b->last));
            const int leftColumn = std::min(core->boxAnchorColumn, core->boxCornerColumn);
            const int rightColumn = std::max(core->boxAnchorColumn, core->boxCornerColumn);
            core->cursor->moveToColumn(first, leftColumn, true);
            core->boxAnchorLine = first;
            core->boxAnchorColumn = leftColumn;
            core->boxCornerLine = m_csvFarLine = last;
            core->boxCornerColumn = m_csvFarColumn = rightColumn;
            core->selectionKind = SelectionBox;
            viewport()->update();
        }
        return;
    }
    if (!setCursorAtPoint(*core->cursor, point))
        return;
    core->selectWords(1, true);
    // A drag that follows without releasing the button extends the selection word by word.
    core->dragMode = 3;
    m_skipAutoScroll = true;
    resetCursorBlink();
    if (ctrl)
        runCommand(ID_TAGS_JUMP_DEFINITION);
    noteCursorMove();
    viewport()->update();
}

int CZnView::getLinkAtPos(const SLayoutPos &pos, QString &text, QString &tag) const
{
    const CEngineText *e = getEngineText();
    if (!lineMgr() || !e)
        return 0;
    const STextPos at = lineMgr()->toLogical(pos);
    if (at.line < 1 || at.line > e->lineCount())
        return 0;
    // The search runs on the whole logical line, so a link that is wrapped over several layout
    // lines is still found complete.
    QString line = e->lineContent(at.line).toString();
    return findLinkAt(line, at.offset, text, tag);
}

bool CZnView::OnTagJump()
{
    IZnViewPointerHost *host = pointerHost();
    if (host && lineMgr() && core->cursor) {
        QString text, tag;
        const int kind = host->linkAt(this, core->getCursorPos(), text, tag);
        if (kind == 1) {
            openTagTarget(text, tag);
            host->pushJumpBack(this);
            return true;
        }
        if (kind == 3) {
            host->openLink(this, 3, text);
            return true;
        }
    }
    // A URL too: F9 never opens the browser.
    return m_frameHost && m_frameHost->doubleClickAction();
}

// Jumps to the first matching layout line from the top. In a heading or a line that starts a fold
// the tag may stand anywhere; any other line must begin with the tag and a colon. For the tag
// "abc", "abc: x" matches and "abcd: x" does not.
bool CZnView::findTagLine(const QString &tag)
{
    CViewLineMgr *m = lineMgr();
    if (!m || tag.isEmpty())
        return false;
    const int count = m->lineCount();
    for (int n = 1; n <= count; ++n) {
        const QString text = m->getLineString(n);
        const bool head = getHeadingLevel(n) != 0 || isFoldStart(n);
        const bool match =
            head ? text.contains(tag) : text.startsWith(tag) && text.size() > tag.size() && text[tag.size()] == u':';
        if (match) {
            core->jumpToPos(n, true, 0);
            noteCursorMove();
            return true;
        }
    }
    return false;
}

// An empty file name means a tag in this document. Otherwise the result tells whether the document
// was opened: a tag that is not found in it does not make the jump fail.
bool CZnView::openTagTarget(const QString &file, const QString &tag)
{
    if (file.isEmpty())
        return !tag.isEmpty() && findTagLine(tag);
    IZnViewPointerHost *host = pointerHost();
    QString name = file;
    // A name without a dot that is not a folder gets the set extension, or txt if none is set:
    // "notes" becomes "notes.txt". The setting works with or without its leading dot.
    if (!QFileInfo(name).isDir() && !QFileInfo(name).fileName().contains(u'.')) {
        QString ext = wikiLinkExtSetting(globals());
        if (ext.isEmpty())
            ext = QStringLiteral("txt");
        name += ext.startsWith(u'.') ? ext : u'.' + ext;
    }
    const QString own = m_document ? m_document->filePath() : QString();
    // Relative names start from this document's folder, or from the current directory while the
    // document has no path. From /a/b, "../c.txt" leads to /a/c.txt.
    const QString base = own.isEmpty() ? QDir::currentPath() : QFileInfo(own).absolutePath();
    const QString full = QFileInfo(name).isDir() && QDir::isAbsolutePath(name)
                             ? name
                             : QDir::cleanPath(QDir(base).absoluteFilePath(name));
    CZnView *target = host ? host->openDocument(this, full) : nullptr;
    if (target && !tag.isEmpty())
        target->findTagLine(tag);
    return target != nullptr;
}

// Gives the full logical line for any of its layout rows. It fails for rows that belong to no
// logical line and then leaves text unchanged.
bool CZnView::tagJumpLineText(const CZnView *view, int layoutLine, QString &text)
{
    CViewLineMgr *m = view ? view->lineMgr() : nullptr;
    const CEngineText *e = view ? view->getEngineText() : nullptr;
    if (!m || !e || layoutLine < 1 || layoutLine > m->lastLine())
        return false;
    const int logical = m->logicalLineOf(layoutLine);
    if (logical < 1 || logical > e->lineCount())
        return false;
    int len = 0;
    const QChar *t = e->getLineText(logical, len);
    // Makes a copy, so the string stays valid when the engine's text changes later.
    text = QString(t, len);
    return true;
}

// ---------------------------------------------------------------------------
// Context menu and the line jump dialog

void CZnView::OnContextMenu(const QPoint &globalPosIn)
{
    QPoint globalPos = globalPosIn;
    // This point is the mark that contextMenuEvent passes for a menu opened by the keyboard. The
    // menu then opens near the window's top left corner and the caret stays where it is.
    if (globalPos == QPoint(-1, -1)) {
        globalPos = viewport()->mapToGlobal(QPoint(5, 5));
    } else if (lineMgr() && core->cursor && core->selectionKind == SelectionNone) {
        // A stream or box selection stays, with the cursor on its end, for
        // the selection's menu.
        SLayoutPos pos;
        bool left = false, edge = false, beyond = false;
        hitTest(viewport()->mapFromGlobal(globalPos), pos, left, edge, beyond);
        core->cancelSelection();
        core->setCursorPos(pos);
        syncLinkedCarets();
        noteCursorMove();
        viewport()->update();
    }
    if (IZnViewPointerHost *host = pointerHost())
        host->contextMenu(this, globalPos, core->selectionKind != SelectionNone);
    viewport()->update();
}

void CZnView::runJumpDialog()
{
    if (!lineMgr() || !core->cursor)
        return;
    CJumpDlg dlg(this);
    const SLayoutPos c = core->getCursorPos();
    // In layout mode the dialog starts with the logical line number, which stays the same when the
    // wrapping changes; otherwise it starts with the caret's line as it is.
    if (core->isLayoutMode()) {
        dlg.line = lineMgr()->toLogical(c).line;
        dlg.mode = 1;
    } else {
        dlg.line = c.line;
        dlg.mode = 0;
    }
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The second argument is true for a layout line, as in findTagLine, and false for a logical
    // one.
    core->jumpToPos(dlg.line, dlg.mode == 0, 0);
    noteCursorMove();
    viewport()->update();
}

// ---------------------------------------------------------------------------
// Qt's mouse events

void CZnView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        OnLButtonDown(event->modifiers(), event->position().toPoint());
        return;
    }
    // Other buttons only take the focus; caret and selection stay.
    setFocus(Qt::MouseFocusReason);
}

void CZnView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonDblClk(event->modifiers(), event->position().toPoint());
}

void CZnView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    if (event->buttons() == Qt::NoButton)
        viewport()->setCursor(mouseShapeAt(p));
    // Moves without a button are hovering and moves with the left button are dragging. Moves with
    // only other buttons held are dropped, so they cannot change the selection.
    if (event->buttons() == Qt::NoButton || (event->buttons() & Qt::LeftButton))
        OnMouseMove(event->modifiers(), p);
}

void CZnView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonUp(event->position().toPoint());
}

void CZnView::contextMenuEvent(QContextMenuEvent *event)
{
    // A menu opened by key has no useful pointer position, so (-1, -1) is passed to keep
    // OnContextMenu from moving the caret.
    OnContextMenu(event->reason() == QContextMenuEvent::Keyboard ? QPoint(-1, -1) : event->globalPos());
}
