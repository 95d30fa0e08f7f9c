#pragma once
// A headless text view for tests and tools: an engine, a view core over it
// and a host that records what the core asks of its window. Text is written
// and read back with '|' marking the caret, in logical terms, so that tests
// read like "ab|c" whatever the layout.

#include "engine/editengine.h"
#include "view/viewcore.h"

#include <QString>
#include <functional>
#include <memory>

class CViewHarness : public IViewCoreHost {
public:
    // The text may hold one '|' for the caret (it is not part of the text).
    explicit CViewHarness(const QString &textWithCaret = QString(), const SLayoutParams &params = SLayoutParams());
    ~CViewHarness() override;
    CViewHarness(const CViewHarness &) = delete;
    CViewHarness &operator=(const CViewHarness &) = delete;

    CEditEngine &engine() { return *m_engine; }
    CViewCore &core() { return *m_core; }
    CViewLineMgr &mgr() { return *m_core->lineMgr; }
    CViewCursor &cursor() { return *m_core->cursor; }

    // Replaces the text (no undo) and puts the caret at the '|'.
    void setText(const QString &textWithCaret);
    QString text() const;
    // The text with '|' at the caret's logical position.
    QString textWithCaret() const;
    // The caret as a logical position.
    STextPos logicalCaret() const;
    void setLogicalCaret(const STextPos &pos);

    // Layout: wrap at a width (0: the view's visible columns), or no wrapping.
    void wrap(int width);
    void unwrap();
    void setParams(const SLayoutParams &params);
    // A window size in pixels (the core recomputes visible lines and columns).
    void resize(int width, int height);

    // Cursor keys with modifier bits (ViewKeyBits), repeated count times.
    bool key(int vk, int bits = 0, int count = 1);
    // Typing: inserts at the caret, replacing a selection.
    bool type(const QString &text);
    bool backspace();
    bool del();
    bool undo();
    bool redo();

    // Selections.
    void startBox() { m_boxMode = true; }
    void endBox() { m_boxMode = false; }
    QString selectedText() const;

    // What the core asked of its window.
    QString statusText;
    int repaintCount = 0;

    // IViewCoreHost
    void invalidateRect(int, int, int, int) override { ++repaintCount; }
    void invalidateAll() override { ++repaintCount; }
    bool boxSelectionMode() const override { return m_boxMode; }
    void caretMovedByUser() override
    {
        if (onCaretMovedByUser)
            onCaretMovedByUser();
    }
    // Called when a cursor key moved the caret (the vi harness ends the
    // insert record there).
    std::function<void()> onCaretMovedByUser;
    void setStatusText(const QString &text) override { statusText = text; }

private:
    std::unique_ptr<CEditEngine> m_engine;
    std::unique_ptr<CViewCore> m_core;
    bool m_boxMode = false;
};
