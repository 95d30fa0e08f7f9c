// The text window's private messages: addressed by the view's number, so
// that a script thread can ask a view that may be closed meanwhile; carried
// out on the user-interface thread while the sender waits.

#include "view/ui/znview.h"

#include "engine/engineedit.h"
#include "engine/lockedstring.h"
#include "engine/uithreadcall.h"
#include "settings/cmdids_cursor.h"
#include "settings/typesettings.h"
#include "view/viewcursor.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <unordered_map>

namespace {

// The live views by number. Only the user-interface thread reads or
// changes it: a sender on another thread looks its view up there.
std::unordered_map<int, CZnView *> &viewRegistry()
{
    // The map holds plain pointers and owns no view, so an entry must be erased before its view is
    // destroyed.
    static std::unordered_map<int, CZnView *> views;
    return views;
}

// Counting starts at 1 and only goes up, so a closed view's number is not handed to the next view
// and a late message cannot reach the wrong one.
std::atomic<int> s_nextViewId{1};

// Without an application object the answer is true, which makes sendViewMessage deliver directly
// instead of queueing on an application that does not exist.
bool onUiThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

}  // namespace

void CZnView::registerView()
{
    m_viewId = s_nextViewId.fetch_add(1);
    viewRegistry()[m_viewId] = this;
}

// From here on viewById gives null for this number: messages still waiting in the queue then do
// nothing, and sends return 0.
void CZnView::unregisterView()
{
    viewRegistry().erase(m_viewId);
}

CLockedString &CZnView::scriptKeyQueue()
{
    static CLockedString queue;
    return queue;
}

CZnView *CZnView::viewById(int viewId)
{
    const auto &views = viewRegistry();
    const auto it = views.find(viewId);
    return it == views.end() ? nullptr : it->second;
}

// A result of 0 is ambiguous: the view may be gone, or its handler may have returned 0.
qint64 CZnView::sendViewMessage(int viewId, EViewMsg message, const SViewParams &params)
{
    qint64 result = 0;
    // The lookup sits inside the closure so that it runs on the user-interface thread, at the
    // moment of delivery. Capturing params and result by reference relies on the sender waiting
    // until the closure has run.
    const auto deliver = [viewId, message, &params, &result] {
        if (CZnView *v = viewById(viewId))
            result = v->handleViewMessage(message, params);
    };
    if (onUiThread())
        deliver();
    else
        callAndWait(QCoreApplication::instance(), deliver);
    return result;
}

void CZnView::postViewMessage(int viewId, EViewMsg message, const SViewParams &params)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    // Here params is captured by value, because the caller may have returned before delivery.
    // Output pointers inside it are still only pointers, so their targets would have to outlive
    // the call. The handler's result is dropped.
    postTo(app, [viewId, message, params] {
        if (CZnView *v = viewById(viewId))
            v->handleViewMessage(message, params);
    });
}

qint64 CZnView::handleViewMessage(EViewMsg message, const SViewParams &params)
{
    const qint64 wParam = params.w, lParam = params.l;
    CViewLineMgr *m = lineMgr();
    auto passOn = [&]() -> qint64 { return m_frameHost ? m_frameHost->viewMessage(message, params) : 0; };
    // The cases below use the line manager and the cursor without further checks; a view lacking
    // either hands every message to its host, or answers 0 without one.
    if (!m || !core->cursor)
        return passOn();
    // wParam is a repeat count with a minimum of one: 3 runs the command three times, 0 or a
    // negative number once.
    auto cursorKeys = [&](int commandId) -> qint64 {
        for (qint64 i = 0, n = std::max<qint64>(1, wParam); i < n; ++i)
            runCommand(commandId);
        return 0;
    };
    auto lineOk = [&](qint64 line) { return line >= 1 && line <= m->lastLine(); };
    switch (message) {
    case EViewMsg::InsertText:
        if (m_frameHost)
            return passOn();
        // A null string is refused, but an empty one that is not null still reaches insertText.
        if (m_editOps && !params.text.isNull() && m_editOps->isEditable()) {
            m_editOps->insertText(params.text);
            redraw();
        }
        return 0;
    case EViewMsg::CancelSelection:
        core->cancelSelection();
        redraw();
        return 0;
    case EViewMsg::SelectAll:
        core->selectAll();
        redraw();
        return 0;
    case EViewMsg::CursorDown:
        return cursorKeys(ID_CURSOR_DOWN);
    case EViewMsg::CursorLeft:
        return cursorKeys(ID_CURSOR_LEFT);
    case EViewMsg::CursorRight:
        return cursorKeys(ID_CURSOR_RIGHT);
    case EViewMsg::CursorUp:
        return cursorKeys(ID_CURSOR_UP);
    case EViewMsg::LayoutToLogical: {
        const CEngineText *e = m->engineText();
        const int beyond = (e ? e->lineCount() : 0) + 1;
        if (wParam < 1)
            return 0;
        if (wParam > m->lineCount())
            return beyond;
        return m->isLayoutMode() ? std::max(0, m->logicalLineOf(int(wParam))) : wParam;
    }
    case EViewMsg::LogicalToLayout: {
        const CEngineText *e = m->engineText();
        if (!e || wParam < 1 || wParam > e->lineCount())
            return 0;
        if (!m->isLayoutMode())
            return wParam;
        const int n = m->layoutLineOf(int(wParam));
        // Mapping the layout line back must return the line asked for; otherwise the logical line
        // has no layout line of its own and the answer is 0.
        return n >= 1 && n <= m->lineCount() && m->logicalLineOf(n) == wParam ? n : 0;
    }
    case EViewMsg::LineCount:
        return m->lineCount();
    case EViewMsg::CursorLine:
        return core->getCursorPos().line;
    case EViewMsg::CursorOffset:
        return core->getCursorPos().offset;
    case EViewMsg::LineText: {
        QString *out = params.outText;
        const QChar *text = nullptr;
        int content = 0;
        // On failure the caller's string stays untouched. A line without text still counts as
        // success and yields an empty string.
        if (out && lineOk(wParam) && m->getLineContent(int(wParam), text, content)) {
            *out = text ? QString(text, content) : QString();
            return 1;
        }
        return 0;
    }
    case EViewMsg::OffsetToColumn:
        return lineOk(wParam) ? m->offsetToColumn(int(wParam), int(lParam)) : 0;
    case EViewMsg::ColumnToOffset: {
        if (!lineOk(wParam))
            return 0;
        int column = int(lParam);
        return m->columnToOffset(int(wParam), column);
    }
    case EViewMsg::IsSelected:
        return core->selectionKind == SelectionStream ? 1 : 0;
    case EViewMsg::SelectedRange: {
        // The array needs room for four numbers. The result tells their order: 2 means first line,
        // last line, first column, last column; 1 means start line, start offset, end line, end
        // offset.
        int *out = params.outRange;
        if (!out)
            return 0;
        if (core->selectionKind == SelectionBox) {
            core->normalizeBoxSelection(core->boxPainted);
            out[0] = core->boxFirstLine;
            out[1] = core->boxLastLine;
            out[2] = core->boxFirstColumn;
            out[3] = core->boxLastColumn;
            return 2;
        }
        const SLayoutPos s = core->getSelStart(), e = core->getSelEnd();
        out[0] = s.line;
        out[1] = s.offset;
        out[2] = e.line;
        out[3] = e.offset;
        return 1;
    }
    case EViewMsg::IsLayouted:
        return m->isLayoutMode() ? 1 : 0;
    case EViewMsg::IsBoxSelected:
        return core->selectionKind == SelectionBox ? 1 : 0;
    case EViewMsg::TypeSettings: {
        // A copy made here: the sender's thread never reads the live settings.
        std::unique_ptr<CTypeSettings> *out = params.outSettings;
        const CTypeSettings *ts = m->getEngine() ? m->engineEdit()->typeSettings() : nullptr;
        if (!out || !ts)
            return 0;
        // The caller's pointer takes ownership of the clone, and whatever it held before is
        // deleted.
        out->reset(CTypeSettings::cloneAs(*ts, ts->name));
        return *out ? 1 : 0;
    }
    case EViewMsg::BeginUndo:
        // EndUndo makes the same choice between the edit operations and the line manager, so
        // m_editOps must not change while a group is open.
        if (m_editOps)
            m_editOps->beginUndoGroup();
        else
            m->beginUndoGroup();
        return 0;
    case EViewMsg::EndUndo:
        if (m_editOps)
            m_editOps->endUndoGroup();
        else
            m->endUndoGroup();
        return 0;
    case EViewMsg::SetCursor: {
        const int line = int(std::clamp<qint64>(wParam, 1, std::max(1, m->lastLine())));
        const QChar *text = nullptr;
        int content = 0;
        if (!m->getLineContent(line, text, content) || !text)
            content = 0;
        // The offset may equal the content length, just behind the last character: in a line of 5
        // units, 9 becomes 5.
        const int offset = int(std::clamp<qint64>(lParam, 0, content));
        // The old cell must be invalidated before the move; afterwards getCursorPos gives the new
        // position, which the second call covers.
        core->invalidateCell(core->getCursorPos());
        core->cursor->moveToPos(SLayoutPos(line, offset));
        core->cursor->updateColumn();
        core->invalidateCell(core->getCursorPos());
        Q_EMIT cursorMoved();
        viewport()->update();
        return 0;
    }
    case EViewMsg::SelectedText: {
        QString *out = params.outText;
        if (!out)
            return 0;
        return getSelectedText(*out) ? 1 : 0;
    }
    case EViewMsg::Command:
        // Only the low 16 bits name the command: 0x1F005 runs 0xF005.
        return runCommand(int(wParam & 0xFFFF)) ? 1 : 0;
    default:
        return passOn();
    }
}

bool CZnView::getSelectedText(QString &out) const
{
    // Clearing first means that a caller without a selection gets an empty string, not its old
    // contents.
    out.clear();
    if (core->selectionKind == SelectionNone)
        return false;
    return core->getSelectionText(out);
}
