/*
 * Stands in for the editor window so that completion code can run against real engine edits while
 * the test inspects the results. A test sets the type and global settings and any canned answers
 * in the public fields, calls setText to build the engine, runs the code, then compares markedText
 * and the recorded fields. The engine pointer is null until setText has run, so nothing that
 * touches the text may come before it. Edits go straight to the engine and move the stored caret,
 * while keys, messages and popup calls are only noted in fields.
 */
#pragma once
// A text view for completion tests: an engine built from a text with '|' at
// the caret, the edits applied to it directly, and the popup recorded.

#include "engine/editengine.h"
#include "outline/completion.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"

#include <memory>

class CFakeCompletionView : public ICompletionView {
public:
    explicit CFakeCompletionView(const QString &typeName = QStringLiteral("Default")) : ts(typeName, &globalSettings) {}

    // Replaces the engine, so pointers taken from engine() earlier are dead afterwards. Recorded
    // fields such as shown, selected and the counters keep their values, and a test that reuses
    // the view resets them itself.
    void setText(const QString &marked)
    {
        const qsizetype bar = marked.indexOf(u'|');
        QString text = marked;
        if (bar >= 0)
            text.remove(bar, 1);
        eng = std::make_unique<CEditEngine>(text.constData(), int(text.size()), &ts);
        m_caret = bar >= 0 ? positionOf(text, int(bar)) : STextPos(1, 0);
    }
    // The text with '|' at the caret.
    QString markedText() const
    {
        QString out;
        for (int l = 1; l <= eng->lineCount(); ++l) {
            QString s = eng->lineString(l);
            if (l == m_caret.line)
                s.insert(m_caret.offset, u'|');
            out += s;
        }
        // After a final line break the caret can stand one line past the last line the engine
        // counts, where the loop never meets it.
        if (m_caret.line > eng->lineCount())
            out += u'|';
        return out;
    }
    static STextPos positionOf(const QString &text, int index)
    {
        const QString before = text.left(index);
        const int line = int(before.count(u'\n')) + 1;
        const qsizetype nl = before.lastIndexOf(u'\n');
        return STextPos(line, int(index - (nl + 1)));
    }

    CEditEngine *engine() override { return eng.get(); }
    const CTypeSettings *typeSettings() override { return &ts; }
    const CGlobalSettings *globals() override { return &globalSettings; }
    QString documentPath() override { return path; }
    STextPos caret() override { return m_caret; }
    void setCaret(const STextPos &pos) override { m_caret = pos; }
    void replaceRange(const STextPos &from, const STextPos &to, const QString &text) override
    {
        eng->deleteRaw(from, to);
        STextPos p = from;
        eng->insertRaw(p, text);
        m_caret = p;
    }
    void insertString(const QString &text, bool caretAfter) override
    {
        STextPos p = m_caret;
        eng->insertRaw(p, text);
        if (caretAfter)
            m_caret = p;
    }
    int viMode() override { return mode; }
    void processKey(char16_t ch) override
    {
        keys += QChar(ch);
        // Control characters such as Escape are recorded in keys but leave the text alone.
        if (ch >= 0x20 && ch != 0x7f)
            insertString(QString(QChar(ch)), true);
    }
    void appendInsertedText(const QString &text) override { inserted += text; }
    void completeCommandLine() override { ++commandLineCompletions; }
    bool popupVisible() override { return shown; }
    void popupSelectPrevious() override { selected = selected > 0 ? selected - 1 : int(popup.size()) - 1; }
    // Wraps to the first row after the last; from -1, no selection, it also lands on row 0.
    void popupSelectNext() override { selected = selected + 1 < popup.size() ? selected + 1 : 0; }
    void showPopup(const STextPos &at, const QStringList &candidates, int index) override
    {
        popupAt = at;
        popup = candidates;
        selected = index;
        shown = true;
        ++shows;
    }
    // The candidates and the selection survive closing, so they can still be read afterwards.
    void closePopup() override { shown = false; }
    QString popupSelectedText() override
    {
        return selected >= 0 && selected < popup.size() ? popup[selected] : QString();
    }
    int popupSelectedIndex() override { return selected; }
    void triggerInputHelp(char16_t ch, const STextPos &pos) override
    {
        helpChar = ch;
        helpPos = pos;
    }
    bool evaluateExpression(const QString &expression, QString &result) override
    {
        lastExpression = expression;
        // Filled on failure too, because the caller then finds the error text in it.
        result = calcResult;
        return calcOk;
    }
    void showMessage(const QString &text) override { message = text; }
    bool findUnclosedTag(const STextPos &, QString &name) override
    {
        name = unclosedTag;
        return !name.isEmpty();
    }

    bool streamSelection(STextPos &from, STextPos &to) override
    {
        from = selFrom;
        to = selTo;
        return hasSelection;
    }
    void sendViKeys(const QString &k) override { sentKeys += k; }
    void endUndoGroup() override { ++undoGroupsClosed; }

    bool hasSelection = false;
    STextPos selFrom, selTo;
    QString sentKeys;
    int undoGroupsClosed = 0;
    CGlobalSettings globalSettings;
    // Must stay declared after globalSettings, whose address its constructor takes, and before
    // eng, which is built with a pointer to it and has to be destroyed first.
    CTypeSettings ts;
    std::unique_ptr<CEditEngine> eng;
    STextPos m_caret;
    QString path;
    int mode = 0;
    QString keys;
    QString inserted;
    int commandLineCompletions = 0;
    bool shown = false;
    int shows = 0;
    STextPos popupAt;
    QStringList popup;
    int selected = -1;
    char16_t helpChar = 0;
    STextPos helpPos;
    QString calcResult;
    bool calcOk = true;
    QString lastExpression;
    QString message;
    QString unclosedTag;
};
