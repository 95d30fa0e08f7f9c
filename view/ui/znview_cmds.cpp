// Caret placement, marks and the file type of the text window's document,
// as the view's commands and the layers above use them.

#include "view/ui/znview.h"

#include "engine/engineedit.h"
#include "engine/marks.h"
#include "view/viewcursor.h"

// Places the caret, stores local marks and changes the document's type on behalf of commands.
// Caret moves use layout positions held by the shared core, while marks go to the engine as
// logical positions. Each method returns early when what it depends on is absent, and otherwise
// ends by asking for a redraw.
void CZnView::moveCursorTo(const SLayoutPos &posIn, int wantedColumn, int wantedLogicalColumn, bool resetWanted,
                           bool updateWindow, bool minimal)
{
    CViewLineMgr *m = lineMgr();
    if (!m || !core->cursor)
        return;
    SLayoutPos pos = posIn.line <= 0 ? SLayoutPos(1, 0) : posIn;
    if (m->endPos() < pos)
        pos = m->endPos();
    // The old cell is invalidated before the position changes, because getCursorPos gives the new
    // place afterwards.
    core->invalidateCell(core->getCursorPos());
    if (m_viVisual == 0)
        core->cancelSelection();
    core->setCursorPos(pos);
    if (resetWanted) {
        core->cursor->resetWantedColumns();
    } else {
        core->cursor->wantedColumn = wantedColumn;
        core->cursor->wantedLogicalColumn = wantedLogicalColumn;
    }
    ensureCursorVisible(minimal);
    core->cursorShown = true;
    core->invalidateCell(core->getCursorPos());
    syncLinkedCarets();
    Q_EMIT cursorMoved();
    redraw();
    if (updateWindow)
        viewport()->repaint();
}

void CZnView::setMark(int index)
{
    CViewLineMgr *m = lineMgr();
    if (!m || !m_engine || index < 0 || index >= LocalMarkCount)
        return;
    // A logical position does not depend on wrapping or folds, so laying the lines out again
    // leaves the mark's stored place valid.
    getEngineEdit()->setLocalMark(size_t(index), m->toLogical(core->getCursorPos()));
    invalidateOverviewImage();
    redraw();
}

bool CZnView::setDocumentType(const QString &typeName)
{
    if (typeName.isEmpty() || !m_document || !m_document->setDocumentType(typeName))
        return false;
    applyTypeSettings();
    redraw();
    return true;
}
