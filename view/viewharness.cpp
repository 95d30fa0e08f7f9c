/*
 * Runs an edit engine and a view core together behind one object, with the caret written as '|'
 * inside the text. Setting a text loads the engine directly and then places the caret, while keys,
 * typing, deletions and undo go through the core. The caret goes in and out as a logical position
 * and is converted to a layout position at the core, so it keeps its place in the text when the
 * wrapping changes.
 */
#include "view/viewharness.h"

CViewHarness::CViewHarness(const QString &textWithCaret, const SLayoutParams &params)
    : m_engine(std::make_unique<CEditEngine>())
{
    // The core is handed a raw pointer to the engine, so the engine is made first, and the
    // destructor releases the core before it.
    m_core = std::make_unique<CViewCore>(true, this, m_engine.get());
    m_core->lineMgr->setLayoutParams(params);
    setText(textWithCaret);
}

CViewHarness::~CViewHarness()
{
    m_core.reset();
    m_engine.reset();
}

void CViewHarness::setText(const QString &textWithCaret)
{
    QString t = textWithCaret;
    // Only the first bar is the caret mark; later ones stay in the text as ordinary characters.
    const int bar = int(t.indexOf(QChar(u'|')));
    if (bar >= 0)
        t.remove(bar, 1);
    m_core->cancelSelection();
    m_engine->clearText();
    if (CUndoMgr *undo = m_engine->undoManager())
        undo->discardFrom(0);  // a new text has no history
    if (!t.isEmpty()) {
        STextPos p(1, 0);
        m_engine->insertAndUpdate(p, t, false);
    }
    CViewLineMgr &m = mgr();
    if (m.isLayoutMode())
        m.rebuild(true, m.getWrapWidth(), true, true);
    STextPos caret(1, 0);
    if (bar > 0) {
        const QString before = t.left(bar);
        caret.line = int(before.count(QChar(u'\n'))) + 1;
        caret.offset = int(bar - (before.lastIndexOf(QChar(u'\n')) + 1));
    }
    setLogicalCaret(caret);
}

QString CViewHarness::text() const
{
    return m_engine->text();
}

STextPos CViewHarness::logicalCaret() const
{
    return m_core->lineMgr->toLogical(m_core->getCursorPos());
}

void CViewHarness::setLogicalCaret(const STextPos &pos)
{
    m_core->setCursorPos(mgr().toLayout(pos));
}

QString CViewHarness::textWithCaret() const
{
    QString t = text();
    const STextPos c = logicalCaret();
    int index = 0;
    for (int l = 1; l < c.line && l <= m_engine->lineCount(); ++l)
        index += m_engine->lineLength(l);
    // A caret on the line after the last counted one ends the sum there, and the cap keeps the bar
    // inside the text.
    index = std::min<int>(index + c.offset, int(t.size()));
    t.insert(index, QChar(u'|'));
    return t;
}

void CViewHarness::wrap(int width)
{
    // Taken before the layout changes, since a layout position of the old wrapping may mean
    // another place in the new one.
    const STextPos c = logicalCaret();
    SLayoutParams p = mgr().params();
    // A width of 0 or less selects LayoutFitWidth and leaves lineLength as it was.
    p.layoutKind = width > 0 ? LayoutLength : LayoutFitWidth;
    if (width > 0)
        p.lineLength = width;
    mgr().setLayoutParams(p);
    m_core->applyLayoutSetting();
    setLogicalCaret(c);
}

void CViewHarness::unwrap()
{
    const STextPos c = logicalCaret();
    SLayoutParams p = mgr().params();
    p.layoutKind = LayoutNone;
    mgr().setLayoutParams(p);
    m_core->applyLayoutSetting();
    setLogicalCaret(c);
}

void CViewHarness::setParams(const SLayoutParams &params)
{
    const STextPos c = logicalCaret();
    mgr().setLayoutParams(params);
    m_core->applyLayoutSetting();
    setLogicalCaret(c);
}

void CViewHarness::resize(int width, int height)
{
    m_core->onSize(width, height, false);
}

bool CViewHarness::key(int vk, int bits, int count)
{
    return m_core->doCursorKey(vk, bits, count);
}

bool CViewHarness::type(const QString &text)
{
    return m_core->insertAtCursor(text);
}

bool CViewHarness::backspace()
{
    // A selection of any kind is deleted alone; the character before it stays.
    if (m_core->selectionKind != SelectionNone)
        return m_core->deleteSelection();
    return m_core->deleteCharBeforeCursor();
}

bool CViewHarness::del()
{
    if (m_core->selectionKind != SelectionNone)
        return m_core->deleteSelection();
    return m_core->deleteCharAtCursor();
}

bool CViewHarness::undo()
{
    return m_core->undo();
}
bool CViewHarness::redo()
{
    return m_core->redo();
}

QString CViewHarness::selectedText() const
{
    QString out;
    m_core->getSelectionText(out);
    return out;
}
