// Drag and drop of the text window: stream selections dragged out as text,
// box selections as the program's box record, and drops of text, boxes,
// files and tabs. A move inside one document (one view, or two panes of it)
// is carried out by the target alone; the source then deletes nothing.

#include "view/ui/znview.h"

#include "engine/dragformats.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>

#include <algorithm>

namespace {

// The one drag that runs at a time: its source view, the dragged stream
// range (logical), the box's source corner, and the record read from a
// dragged box at drag enter.
struct SDragRecord {
    // QPointer turns null if the source view is destroyed during the drag; the targets then treat
    // the drag as coming from elsewhere.
    QPointer<CZnView> source;
    // Half open: textFrom belongs to the dragged text, textTo does not, so a drop exactly at the
    // end is allowed.
    STextPos textFrom, textTo;
    bool targetMoved = false;  // a target of the same document did the move
    // Kept in the source pane's own lines and columns, so that OnDrop in another pane can blank
    // the right cells.
    int sourceBoxLine = 0, sourceBoxColumn = 0;
    SBoxDragHeader box;
};

// One static record shared by the views, which is how a target learns about a drag that another
// view started.
SDragRecord &drag()
{
    static SDragRecord r;
    return r;
}

bool hasBox(const QMimeData *data)
{
    return data && data->hasFormat(QString::fromLatin1(kMimeBoxText));
}

// Plain text (Qt's hasText also answers for a list of files).
bool hasPlainText(const QMimeData *data)
{
    // A box takes precedence: data that carries the box format is not treated as plain text, even
    // if it offers text as well.
    return data && data->hasFormat(QStringLiteral("text/plain")) && !hasBox(data);
}

bool hasTab(const QMimeData *data)
{
    return data && data->hasFormat(QString::fromLatin1(kMimeMdiTab));
}

Qt::DropAction copyOrMove(Qt::KeyboardModifiers modifiers)
{
    // Ctrl means copy, anything else move; & binds tighter than ?:, so no parentheses are needed.
    return modifiers & Qt::ControlModifier ? Qt::CopyAction : Qt::MoveAction;
}

}  // namespace

namespace {
// Holds the replacement for QDrag. While it is empty, runDrag performs a real drag.
CZnView::DragRunner &dragRunner()
{
    static CZnView::DragRunner runner;
    return runner;
}
}  // namespace

void CZnView::setDragRunner(DragRunner runner)
{
    dragRunner() = std::move(runner);
}

// ---------------------------------------------------------------------------
// Dragging out

static Qt::DropAction runDrag(CZnView *view, QMimeData *data, Qt::DropActions actions)
{
    // With a runner set, its return value stands as the drag's result and no QDrag is made. The
    // runner also receives the raw data pointer, which is not deleted here.
    if (const auto &exec = dragRunner())
        return exec(view, data, actions);
    auto *d = new QDrag(view);
    // QDrag takes ownership of the data. exec returns only when the drag has ended, so OnDrop of a
    // target view in this program runs inside this call, before the caller looks at the result.
    d->setMimeData(data);
    return d->exec(actions, Qt::MoveAction);
}

// Fills the shared record, runs the drag and afterwards deletes the source text if a move was
// reported that no target of the same document has done. Returns false when there is no selected
// text to drag.
bool CZnView::startTextDrag()
{
    QString text;
    if (!core->getSelectedText(text) || !lineMgr())
        return false;
    const SLayoutPos from = core->getSelStart(), to = core->getSelEnd();
    SDragRecord &r = drag();
    // Starts from a fresh record, since targetMoved or a box corner left from the previous drag
    // would mislead this one.
    r = SDragRecord();
    r.source = this;
    // Kept as logical positions, because another pane of the document may wrap or fold its lines
    // differently.
    r.textFrom = lineMgr()->toLogical(from);
    r.textTo = lineMgr()->toLogical(to);
    auto *data = new QMimeData;
    data->setText(text);
    paintState.dropInProgress = true;
    // A document that cannot be edited offers copying only, so the target is not offered a move
    // out of it.
    const bool editable = m_editOps && m_editOps->isEditable();
    const Qt::DropAction result = runDrag(this, data, editable ? Qt::CopyAction | Qt::MoveAction : Qt::CopyAction);
    // OnDrop sets targetMoved while exec is still running. Without this test the range would be
    // deleted a second time, at positions that no longer hold the dragged text.
    if (result == Qt::MoveAction && !r.targetMoved && m_editOps) {
        m_editOps->beginUndoGroup();
        m_editOps->deleteRange(from, to);
        m_editOps->endUndoGroup();
    }
    // A source left in place would make a later drag from outside look like one from this
    // document.
    r.source = nullptr;
    paintState.dropInProgress = false;
    viewport()->update();
    return m_droppedHere || result != Qt::IgnoreAction;
}

// The counterpart of startTextDrag for a box selection: the record holds the box's top left
// corner, and the data holds its size and the cell where it was gripped.
bool CZnView::startBoxDrag()
{
    if (!lineMgr())
        return false;
    core->dragMode = 4;
    m_boxDragSource = true;
    // Anchor and corner can lie in any order, so they are sorted first. Both edges belong to the
    // box: columns 5 to 8 give a width of 8 - 5 + 1 = 4.
    const int top = std::min(core->boxAnchorLine, core->boxCornerLine);
    const int bottom = std::max(core->boxAnchorLine, core->boxCornerLine);
    const int left = std::min(core->boxAnchorColumn, core->boxCornerColumn);
    const int right = std::max(core->boxAnchorColumn, core->boxCornerColumn);
    SDragRecord &r = drag();
    r = SDragRecord();
    r.source = this;
    r.sourceBoxLine = m_sourceBoxLine = top;
    r.sourceBoxColumn = m_sourceBoxColumn = left;
    // The pressed cell is sent relative to the corner so that the box keeps its place under the
    // pointer. With left 5 and a press in column 7 the offset is 2, which the target subtracts
    // again.
    int pressLine = 0, pressColumn = 0;
    boxPosAtPoint(pressLine, pressColumn, m_pressPoint);
    const SBoxDragHeader header{right - left + 1, bottom - top + 1, pressColumn - left, pressLine - top};
    QString text;
    core->getSelectionText(text);
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(kMimeBoxText), encodeBoxDrag(header, text));
    paintState.dropInProgress = true;
    const bool editable = m_editOps && m_editOps->isEditable();
    const Qt::DropAction result = runDrag(this, data, editable ? Qt::CopyAction | Qt::MoveAction : Qt::CopyAction);
    // A moved box leaves blanks of its size; the lines keep their length.
    if (result == Qt::MoveAction && !r.targetMoved && m_editOps) {
        m_editOps->beginUndoGroup();
        m_editOps->blankBoxRegion(top, left, bottom, right);
        m_editOps->endUndoGroup();
    }
    r.source = nullptr;
    paintState.dropInProgress = false;
    paintState.dropRect = QRect();
    m_boxDragSource = false;
    core->dragMode = 0;
    viewport()->update();
    return m_droppedHere || result != Qt::IgnoreAction;
}

// ---------------------------------------------------------------------------
// Drop target

void CZnView::moveCaretToPoint(const QPoint &point)
{
    SLayoutPos pos;
    bool left = false, edge = false, beyond = false;
    // Of hitTest's results just the position matters here; the three flags are filled because the
    // call needs them.
    hitTest(point, pos, left, edge, beyond);
    core->setCursorPos(pos);
    viewport()->update();
}

// True if the position lies in the text being dragged. Engines are compared, not views, so it also
// works from a second pane. For a range from offset 2 to 6 in one line, offset 5 is inside and
// offset 6 is not.
bool CZnView::insideDraggedText(const SLayoutPos &pos) const
{
    const SDragRecord &r = drag();
    CZnView *src = r.source.data();
    if (!src || src->getEditEngine() != m_engine || !lineMgr())
        return false;
    const STextPos p = lineMgr()->toLogical(pos);
    return r.textFrom <= p && p < r.textTo;
}

// Works out where the box would land, shows its outline there and gives the action for the drag.
// The landing corner stays in m_dropBoxLine and m_dropBoxColumn.
Qt::DropAction CZnView::boxDragAnswer(const QMimeData *data, Qt::KeyboardModifiers modifiers, const QPoint &point)
{
    SDragRecord &r = drag();
    QString text;
    // The header goes into the shared record, while OnDrop decodes the data again into its own
    // header.
    if (!decodeBoxDrag(data->data(QString::fromLatin1(kMimeBoxText)), r.box, text))
        return Qt::IgnoreAction;
    int line = 0, column = 0;
    boxPosAtPoint(line, column, point, true);
    // Goes from the pointer's cell back to the box's corner: a pointer in column 12 with a grip
    // offset of 2 gives column 10.
    m_dropBoxLine = line - r.box.lineOffset;
    m_dropBoxColumn = column - r.box.columnOffset;
    // The outline of the box where it would land.
    const int x = columnToX(m_dropBoxColumn), y = lineToY(m_dropBoxLine);
    // A width or height below 1 is raised to one cell, so the outline stays visible.
    paintState.dropRect = QRect(x, y, std::max(1, r.box.width) * m_charWidth, std::max(1, r.box.height) * m_lineHeight);
    paintState.dropInProgress = true;
    m_boxOutlineDrawn = true;
    viewport()->update();
    if (m_dropBoxLine < 1 || m_dropBoxColumn < 1)
        return Qt::IgnoreAction;
    // Dropping the box exactly where it came from would change nothing, so it is refused for copy
    // and move alike.
    if (r.source == this && m_dropBoxLine == m_sourceBoxLine && m_dropBoxColumn == m_sourceBoxColumn)
        return Qt::IgnoreAction;
    return copyOrMove(modifiers);
}

// Answers the first contact of a drag. The kinds are tried in a fixed order, text, box, files,
// tab, and the first that fits decides, so a list of files that also carries text/plain is handled
// as text.
Qt::DropAction CZnView::OnDragEnter(const QMimeData *data, Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons,
                                    const QPoint &point)
{
    if (!data || !lineMgr() || !core->cursor)
        return Qt::IgnoreAction;
    const bool editable = m_editOps && m_editOps->isEditable();
    // The host hears about files before the kinds are sorted out, so it is told even if the text
    // branch then takes or refuses the data.
    if (data->hasUrls()) {
        if (IZnViewPointerHost *host = pointerHost())
            host->filesEntering(buttons & Qt::RightButton);
    }
    if (hasPlainText(data)) {
        if (!editable)
            return Qt::IgnoreAction;
        paintState.dropInProgress = true;
        core->cursorShown = true;
        // When the drag began in this view, the selection is the dragged text itself and must
        // stay; a drag from elsewhere clears it.
        if (drag().source != this)
            core->cancelSelection();
        moveCaretToPoint(point);
        return copyOrMove(modifiers);
    }
    if (hasBox(data)) {
        if (!editable)
            return Qt::IgnoreAction;
        if (drag().source != this)
            core->cancelSelection();
        return boxDragAnswer(data, modifiers, point);
    }
    // No test for an editable document here, since files are handed to the host and not inserted
    // as text.
    if (data->hasUrls()) {
        paintState.dropInProgress = true;
        core->cursorShown = true;
        moveCaretToPoint(point);
        return Qt::CopyAction;
    }
    if (hasTab(data))
        return Qt::MoveAction;
    return Qt::IgnoreAction;
}

// Runs for each move of the pointer and uses the same order of kinds as OnDragEnter, adding
// automatic scrolling and the refusal of drops into the dragged text.
Qt::DropAction CZnView::OnDragOver(const QMimeData *data, Qt::KeyboardModifiers modifiers, const QPoint &point)
{
    if (!data || !lineMgr() || !core->cursor)
        return Qt::IgnoreAction;
    const bool editable = m_editOps && m_editOps->isEditable();
    if (hasPlainText(data)) {
        if (!editable)
            return Qt::IgnoreAction;
        SLayoutPos pos;
        bool left = false, edge = false, beyond = false;
        hitTest(point, pos, left, edge, beyond);
        // Scrolling comes before the test for the dragged text, so the view can scroll on while
        // the pointer is over that text.
        if (autoScrollForDrag(point))
            viewport()->update();
        // Not into the dragged text itself (also from another pane of the document).
        if (insideDraggedText(pos))
            return Qt::IgnoreAction;
        if (drag().source != this)
            core->cancelSelection();
        // Called before and after the move, so that both the old and the new caret place get
        // repainted.
        invalidateCursor(true);
        core->setCursorPos(pos);
        paintState.dropInProgress = true;
        invalidateCursor(true);
        viewport()->update();
        return copyOrMove(modifiers);
    }
    if (hasBox(data)) {
        if (!editable)
            return Qt::IgnoreAction;
        // While the view scrolls no landing place is worked out, so this event is refused and a
        // later one gives the answer.
        if (autoScrollForDrag(point)) {
            viewport()->update();
            return Qt::IgnoreAction;
        }
        return boxDragAnswer(data, modifiers, point);
    }
    if (data->hasUrls()) {
        moveCaretToPoint(point);
        return Qt::CopyAction;
    }
    if (hasTab(data)) {
        // The host decides about a tab; without a host a move is answered.
        IZnViewPointerHost *host = pointerHost();
        return host ? host->tabDragOver(this, data, point) : Qt::MoveAction;
    }
    return Qt::IgnoreAction;
}

void CZnView::OnDragLeave()
{
    if (m_boxOutlineDrawn) {
        m_boxOutlineDrawn = false;
        paintState.dropRect = QRect();
    }
    // The source view keeps its flag when the pointer leaves, because its drag is still running;
    // startTextDrag or startBoxDrag clears it at the end.
    if (drag().source != this)
        paintState.dropInProgress = false;
    viewport()->update();
}

// Carries out the drop and returns whether anything was taken. For a move within one document this
// target both removes the source and inserts the text, then tells the caller through sourceDeletes
// that the source has nothing left to delete.
bool CZnView::OnDrop(const QMimeData *data, Qt::DropAction action, const QPoint &point, bool *sourceDeletes)
{
    // Set before the first exit, so the caller gets a defined value from a failed drop too.
    if (sourceDeletes)
        *sourceDeletes = action == Qt::MoveAction;
    // The returns below go through this, so that no exit leaves the outline or the drop state on
    // screen.
    const auto finish = [this](bool dropped) {
        paintState.dropInProgress = false;
        paintState.dropRect = QRect();
        m_boxOutlineDrawn = false;
        viewport()->update();
        return dropped;
    };
    if (!data || !lineMgr() || !core->cursor)
        return finish(false);
    IViewEditOps *ops = m_editOps;
    SDragRecord &r = drag();
    CZnView *src = r.source.data();
    const bool sameDocument = src && src->getEditEngine() == m_engine;
    if (hasPlainText(data)) {
        if (!ops || !ops->isEditable())
            return finish(false);
        SLayoutPos pos;
        bool left = false, edge = false, beyond = false;
        hitTest(point, pos, left, edge, beyond);
        if (insideDraggedText(pos))
            return finish(false);
        QString text = data->text();
        // The text ends at the first NUL character: of "ab", NUL, "cd" just "ab" is inserted.
        if (const qsizetype nul = text.indexOf(QChar(0)); nul >= 0)
            text.truncate(nul);
        core->cancelSelection();
        ops->beginUndoGroup();
        // Made logical before anything is deleted, since deleting changes the layout lines. The
        // correction below also needs logical lines and offsets.
        STextPos drop = lineMgr()->toLogical(pos);
        if (action == Qt::MoveAction && sameDocument) {
            // The move is done here: the range goes first, the drop point
            // follows what went before it.
            r.targetMoved = true;
            if (sourceDeletes)
                *sourceDeletes = false;
            const STextPos s = r.textFrom, e = r.textTo;
            ops->deleteRange(lineMgr()->toLayout(s), lineMgr()->toLayout(e));
            if (!(drop < e)) {
                if (drop.line > e.line) {
                    drop.line -= e.line - s.line;
                } else {
                    drop.line = s.line;
                    drop.offset += s.offset - e.offset;
                }
            }
        }
        const SLayoutPos start = lineMgr()->toLayout(drop);
        core->setCursorPos(start);
        ops->insertText(text);
        ops->endUndoGroup();
        // insertText leaves the caret behind the new text, so start and caret enclose what was
        // dropped.
        core->selectRange(start, core->getCursorPos(), true, false);
        core->saveSelectionMarks();
        m_droppedHere = true;
        noteCursorMove();
        return finish(true);
    }
    if (hasBox(data)) {
        if (!ops || !ops->isEditable())
            return finish(false);
        SBoxDragHeader header;
        QString text;
        // A box without at least one column and one row is refused, because the corner arithmetic
        // below counts on both.
        if (!decodeBoxDrag(data->data(QString::fromLatin1(kMimeBoxText)), header, text) || header.width < 1
            || header.height < 1)
            return finish(false);
        int line = 0, column = 0;
        boxPosAtPoint(line, column, point, true);
        const int originLine = line - header.lineOffset, originColumn = column - header.columnOffset;
        if (originLine < 1 || originColumn < 1)
            return finish(false);
        if (src == this && originLine == m_sourceBoxLine && originColumn == m_sourceBoxColumn)
            return finish(false);
        QStringList pieces;
        qsizetype from = 0;
        // Cuts the text into rows and leaves the line feed on its row: "ab\ncd" gives "ab\n" and
        // "cd". A final line feed adds no empty row, and empty text gives no rows, which ends the
        // drop.
        for (qsizetype i = 0; i < text.size(); ++i)
            if (text[i] == u'\n') {
                pieces << text.mid(from, i + 1 - from);
                from = i + 1;
            }
        if (from < text.size())
            pieces << text.mid(from);
        if (pieces.isEmpty())
            return finish(false);
        ops->beginUndoGroup();
        // The source is blanked before the paste; the other way round, overlapping boxes would
        // lose part of what was just pasted. If the source has no edit operations, the move is
        // left to it.
        if (action == Qt::MoveAction && sameDocument && src->editOps()) {
            // Blanked in the source pane's own columns; the lines keep their length.
            r.targetMoved = true;
            if (sourceDeletes)
                *sourceDeletes = false;
            src->editOps()->blankBoxRegion(r.sourceBoxLine,
                                           r.sourceBoxColumn,
                                           r.sourceBoxLine + header.height - 1,
                                           r.sourceBoxColumn + header.width - 1);
        }
        core->selectionKind = SelectionNone;
        // The first argument is the line just below the last row: origin 10 with three rows passes
        // 13.
        ops->pasteBoxLines(originLine + int(pieces.size()), originColumn, pieces);
        ops->endUndoGroup();
        // Selects the landed box, with its size taken from the header and not from the rows. The
        // kind is set last, when the corners are complete.
        core->boxAnchorLine = originLine;
        core->boxAnchorColumn = originColumn;
        core->boxCornerLine = originLine + header.height - 1;
        core->boxCornerColumn = originColumn + header.width - 1;
        core->selectionKind = SelectionBox;
        core->saveSelectionMarks();
        m_droppedHere = true;
        return finish(true);
    }
    if (data->hasUrls()) {
        IZnViewPointerHost *host = pointerHost();
        return finish(host && host->dropFiles(this, data));
    }
    if (hasTab(data)) {
        IZnViewPointerHost *host = pointerHost();
        return finish(host && host->dropTab(this, data, point));
    }
    return finish(false);
}

// ---------------------------------------------------------------------------
// Qt's drag events

void CZnView::dragEnterEvent(QDragEnterEvent *event)
{
    const Qt::DropAction a =
        OnDragEnter(event->mimeData(), event->modifiers(), event->buttons(), event->position().toPoint());
    const QMimeData *d = event->mimeData();
    const bool known = d && (hasPlainText(d) || d->hasUrls() || hasBox(d) || hasTab(d));
    // A view that cannot be edited turns the drag away at once, whereas an editable one accepts
    // the event even with IgnoreAction.
    if (!known || (a == Qt::IgnoreAction && !(m_editOps && m_editOps->isEditable()))) {
        event->ignore();
        return;
    }
    // Known data keeps the drag coming even where it cannot land right now.
    event->setDropAction(a);
    event->accept();
}

// Ignoring a move event refuses just this spot; Qt goes on sending moves, so the next position can
// be accepted.
void CZnView::dragMoveEvent(QDragMoveEvent *event)
{
    const Qt::DropAction a = OnDragOver(event->mimeData(), event->modifiers(), event->position().toPoint());
    if (a == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(a);
    event->accept();
}

void CZnView::dragLeaveEvent(QDragLeaveEvent *event)
{
    OnDragLeave();
    event->accept();
}

// Runs OnDrop and reports the action back to the source. After a move between two panes the source
// sees a copy and so skips its own deletion.
void CZnView::dropEvent(QDropEvent *event)
{
    const Qt::DropAction a = event->dropAction();
    bool sourceDeletes = true;
    if (!OnDrop(event->mimeData(), a, event->position().toPoint(), &sourceDeletes)) {
        event->ignore();
        return;
    }
    // A move this view carried out itself is reported as a copy, so that a
    // source elsewhere deletes nothing either.
    event->setDropAction(a == Qt::MoveAction && !sourceDeletes ? Qt::CopyAction : a);
    event->accept();
}
