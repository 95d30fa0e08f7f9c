// The handle's calls, each passed on to the view or its core, and the
// casts between a text view and its widget.

#include "view/ui/textviewhandle.h"
#include "view/ui/textviewwidget.h"

#include "view/ui/znview.h"

CZnView *asTextView(QObject *object)
{
    return qobject_cast<CZnView *>(object);
}

QWidget *textViewWidget(CZnView *view)
{
    return view;
}

IViewDocument *textViewDocument(CZnView *view)
{
    return view->document();
}

// A null object and an object of another class both fail the cast, so the handle then tests false
// and no separate null check is needed.
CTextViewHandle CTextViewHandle::of(QObject *object)
{
    return CTextViewHandle(qobject_cast<CZnView *>(object));
}

QWidget *CTextViewHandle::widget() const
{
    // Converting to the base class needs the full CZnView type, which the header only
    // forward-declares. A null view converts to a null widget without being read, so this call
    // needs no test.
    return m_view;
}

QWidget *CTextViewHandle::viewport() const
{
    return m_view->viewport();
}

IViewDocument *CTextViewHandle::document() const
{
    return m_view->document();
}

CEditEngine *CTextViewHandle::engine() const
{
    return m_view->getEditEngine();
}

const CEngineLines *CTextViewHandle::engineLines() const
{
    return m_view->getEngineLines();
}

const CEngineText *CTextViewHandle::engineText() const
{
    return m_view->getEngineText();
}

CEngineEdit *CTextViewHandle::engineEdit() const
{
    return m_view->getEngineEdit();
}

CViewLineMgr *CTextViewHandle::lineMgr() const
{
    return m_view->lineMgr();
}

CViewCore *CTextViewHandle::core() const
{
    // viewCore() gives a reference, so the result needs no null test of its own, unlike lineMgr()
    // and cursor().
    return &m_view->viewCore();
}

bool CTextViewHandle::isEditable() const
{
    // Asks the view alone. The line shift commands in viewremaincmds.cpp also require the engine
    // text to be editable.
    return m_view->isEditable();
}

bool CTextViewHandle::isOutputPane() const
{
    return m_view->isOutputPane();
}

bool CTextViewHandle::isComparing() const
{
    return m_view->isComparing();
}

CSearchPattern *CTextViewHandle::shownMatchPattern() const
{
    return m_view->shownMatchPattern();
}

void CTextViewHandle::applyTypeSettings() const
{
    m_view->applyTypeSettings();
}

SLayoutPos CTextViewHandle::toLayout(const STextPos &pos) const
{
    // The line manager is used without a test here and in toLogical(), so a caller that may run
    // before there is one has to check lineMgr() first.
    return m_view->lineMgr()->toLayout(pos);
}

STextPos CTextViewHandle::toLogical(const SLayoutPos &pos) const
{
    return m_view->lineMgr()->toLogical(pos);
}

SLayoutPos CTextViewHandle::cursorPos() const
{
    // Returned by value: the position is a copy that does not follow later caret moves.
    return m_view->viewCore().getCursorPos();
}

void CTextViewHandle::moveCursorTo(const SLayoutPos &pos) const
{
    m_view->moveCursorTo(pos);
}

CViewCursor *CTextViewHandle::cursor() const
{
    // The core keeps ownership through its smart pointer; the caller gets a plain pointer that it
    // must not delete.
    return m_view->viewCore().cursor.get();
}

void CTextViewHandle::setCursorPos(const SLayoutPos &pos) const
{
    // Goes straight to the core and bypasses CZnView::moveCursorTo(); call moveCursorTo() where
    // its treatment of the selection and the view is wanted.
    m_view->viewCore().setCursorPos(pos);
}

bool CTextViewHandle::insertAtCursor(const QString &text) const
{
    // No isEditable() test and no undo group at this level; insertAsOneEdit() adds both.
    return m_view->viewCore().insertAtCursor(text);
}

void CTextViewHandle::insertAsOneEdit(const QString &text) const
{
    // Tolerates a null handle: the line manager is then null too, and the test below returns
    // before isEditable() would use the view.
    CViewLineMgr *m = m_view ? m_view->lineMgr() : nullptr;
    if (!m || text.isEmpty() || !isEditable())
        return;
    // The group opens only after all the tests, and nothing returns between here and
    // endUndoGroup(), so the two calls stay paired. The result of the insertion is not looked at:
    // the group is closed and the view redrawn even if it reports false.
    m->beginUndoGroup();
    insertAtCursor(text);
    m->endUndoGroup();
    redraw();
}

bool CTextViewHandle::hasStreamSelection() const
{
    // Any other selection kind, such as a box, gives false here just as no selection does.
    return m_view->viewCore().selectionKind == SelectionStream;
}

bool CTextViewHandle::selectionRange(STextPos &from, STextPos &to) const
{
    return m_view->selectionRange(from, to);
}

void CTextViewHandle::jumpToPos(int line, bool layoutPos, int offset) const
{
    m_view->viewCore().jumpToPos(line, layoutPos, offset);
}

void CTextViewHandle::cancelSelection(int rule) const
{
    m_view->viewCore().cancelSelection(rule);
}

bool CTextViewHandle::getSelectedText(QString &out) const
{
    return m_view->getSelectedText(out);
}

bool CTextViewHandle::getStreamSelectedText(QString &out) const
{
    // Asks the core's getSelectedText(), not the view's function of the same name that the
    // handle's getSelectedText() uses; swapping them would change what a box selection yields.
    return m_view->viewCore().getSelectedText(out);
}

void CTextViewHandle::ensureCursorVisible(bool minimal) const
{
    m_view->ensureCursorVisible(minimal);
}

void CTextViewHandle::updateScrollBars() const
{
    m_view->viewCore().updateScrollBars();
}

void CTextViewHandle::redraw() const
{
    m_view->redraw();
}

void CTextViewHandle::invalidateCursor(bool cursorOnly) const
{
    m_view->invalidateCursor(cursorOnly);
}

void CTextViewHandle::syncLinkedCarets() const
{
    m_view->syncLinkedCarets();
}

const QFont &CTextViewHandle::viewFont() const
{
    return m_view->viewFont();
}

QPoint CTextViewHandle::popupPosition(const SLayoutPos &pos, const QSize &size) const
{
    return m_view->popupPosition(pos, size);
}

void CTextViewHandle::closeHintWindows() const
{
    m_view->closeHintWindows();
}

int CTextViewHandle::getLinkAtPos(const SLayoutPos &pos, QString &text, QString &tag) const
{
    return m_view->getLinkAtPos(pos, text, tag);
}

void CTextViewHandle::emitCursorMoved() const
{
    // Only raises the signal. The caret has to be at its new place already, because directly
    // connected slots run before this returns.
    Q_EMIT m_view->cursorMoved();
}

bool CTextViewHandle::outlineHasFocus() const
{
    return m_view->paintState.outlineHasFocus;
}

void CTextViewHandle::setOutlineHasFocus(bool on) const
{
    // Only sets the flag that the painter reads; nothing is repainted here, so the caller has to
    // ask for that to make the change visible.
    m_view->paintState.outlineHasFocus = on;
}

void CTextViewHandle::onBlinkTimer(bool shown) const
{
    m_view->onBlinkTimer(shown);
}

bool CTextViewHandle::runCommand(int commandId) const
{
    return m_view->runCommand(commandId);
}

bool CTextViewHandle::processChar(char16_t ch, int count) const
{
    return m_view->processChar(ch, count);
}

bool CTextViewHandle::findText(const QString &text, uint32_t flags, int direction) const
{
    return m_view->findText(text, flags, direction);
}

IViewEditOps *CTextViewHandle::editOps() const
{
    return m_view->editOps();
}

void CTextViewHandle::setRuledLineMode(bool on) const
{
    m_view->setRuledLineMode(on);
}

void CTextViewHandle::setGrepRunning(bool on)
{
    // Like the pointer host and match highlight calls below, this reaches a static function of
    // CZnView: it needs no handle and is not tied to one view.
    CZnView::setGrepRunning(on);
}

void CTextViewHandle::setPointerHost(IZnViewPointerHost *host)
{
    CZnView::setPointerHost(host);
}

IZnViewPointerHost *CTextViewHandle::pointerHost()
{
    return CZnView::pointerHost();
}

void CTextViewHandle::setMatchHighlightOn(bool on)
{
    CZnView::setMatchHighlightOn(on);
}
