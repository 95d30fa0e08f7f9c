#pragma once
// The change side of an engine as editing code uses it: insertion, deletion
// and replacement with undo, undo and redo steps and undo groups, over the
// reading side of CEngineText. CEditEngine derives from it and does the work;
// code that reads a text and changes it only through these takes a
// CEngineEdit.

#include "engine/enginetext.h"
#include "engine/textchange.h"

#include <QString>
#include <functional>
#include <vector>

class CTypeSettings;
class CUndoMgr;

class CEngineEdit : public CEngineText {
public:
    CEngineEdit(const CEngineEdit &) = delete;
    CEngineEdit &operator=(const CEngineEdit &) = delete;

    // ---- the change API (undo, marks, single-line signal, modified) ----
    // kind: 0 no typing merge, 1 merge within a line, 2 merge across lines.
    bool insertText(STextPos &pos, const QString &text, int kind = 0, bool unmarked = false);
    bool deleteText(const STextPos &from, const STextPos &to, bool keepCursor = false);
    // kind as for insertText: a replace made by typing over a selection
    // takes the typing that follows into its undo step.
    bool replaceText(const STextPos &from, const STextPos &to, const QString &text, STextPos &newEnd,
                     QString *removed = nullptr, int kind = 0);

    // ---- undo ----
    bool canUndo() const;
    bool canRedo() const;
    // One undo (redo) step. A step of several records may pause between two
    // of them when it has worked for a while (pause: lets the window paint;
    // it must not change the text): the records done so far are first told
    // to the listeners as a change of their own, so that what runs in the
    // pause sees a text its listeners have caught up with. Should the text
    // change in a pause all the same, the step ends there.
    bool undo(STextPos &cursor, STextPos &from, STextPos &to, const std::function<void()> &pause = {});
    bool redo(STextPos &cursor, STextPos &from, STextPos &to, const std::function<void()> &pause = {});
    void beginUndoGroup();
    void endUndoGroup();
    // Takes back what operation `op` recorded (COperationScope::rollBack,
    // engine/failwhole.h), told to the listeners as an undo; false when it
    // recorded nothing here.
    bool rollBackOperation(quint64 op);
    bool getUndoRange(STextPos &from, STextPos &to) const;
    bool getRedoRange(STextPos &from, STextPos &to) const;
    CUndoMgr *undoManager();
    // The text counts as saved as it stands: not modified, and undo or redo
    // that comes back here finds it unmodified again.
    void markUnmodified();

    // ---- building a text: appends without undo ----
    // The text as one more line (or the rest of a last line without a line
    // end); unmarked: the line is not marked as changed.
    bool appendString(const QString &text, bool unmarked = false);
    bool appendLineText(const QString &text) { return appendString(text, false); }
    // The text cut after each LF, each piece appended as by appendString().
    bool appendMultiline(const QString &text, bool unmarked = false);
    // Appends length units at the end of the text, cut into lines after each
    // LF, as one edit of the change event; an empty run changes nothing.
    bool appendText(const QChar *text, int length);

    // ---- whole-text changes ----
    bool clearText();
    // The type settings the text is read under (not owned unless `owned`).
    void setTypeSettings(CTypeSettings *ts, bool owned);

    // ---- changes of many places as one edit ----
    // replaceText() as one of many replacements of one operation (a replace
    // over a range): the same undo item, marks and modified flag, but no
    // single-line signal; the operation's change event tells them all.
    bool replaceTextInBatch(const STextPos &from, const STextPos &to, const QString &text, STextPos &newEnd);
    // Rewrites inside many lines as one edit with one undo item; the text
    // is as after a replaceText() of each rewrite in turn, as are marks,
    // change marks and the modified flag. The change event tells the batch
    // once; the single-line signal is told only for a batch of one line.
    // The rewrites are in ascending line order, one per line, each inside
    // the line's content with a text of no line end, and none leaves a line
    // empty; a rewrite that neither removes nor inserts anything is passed
    // over. The new lines borrow from one buffer the engine keeps. False,
    // with nothing changed, when a rewrite breaks these rules.
    bool rewriteLines(const std::vector<SLineRewrite> &rewrites, const QString &texts);
    // The same with the new lines built by the caller, which saves a copy:
    // a rewrite's textBegin and textLength give the whole new line in
    // `lines` (with the old line's end), which must hold the old line's
    // units before `from` and from `to` on unchanged around a stretch of no
    // line end. The new lines borrow from `lines`, which the engine takes
    // when it changes anything.
    bool rewriteWholeLines(const std::vector<SLineRewrite> &rewrites, QString &lines);
    // Makes room at once for the texts of `lines` rewrites to come in
    // slices, so that the table of texts does not grow by copying in the
    // middle of them.
    void reserveRewrites(size_t lines);
    // Removes whole lines, each with its line end, as one edit with one undo
    // item; text, marks, change marks and the modified flag are as after a
    // deleteText() of each line (from its start to the start of the next) in
    // turn. The lines are in ascending order and none is the last line.
    // False, with nothing changed, for other lines, and where the per-line
    // deletions would do more than take lines out: a line end that a
    // removal would join to the one before it (CR, then LF), or table
    // blocks or inline images to follow.
    bool removeLines(const std::vector<int> &lines);

    // ---- the change event ----
    // A change is being gathered (a CChangeScope is open): its listeners have
    // not heard of it yet.
    bool changeOpen() const;
    // A change recorded and not yet told to the listeners (a step that
    // pauses between its records has told what it did so far, though its
    // scope is still open).
    bool changeUntold() const;
    // The changed text of the operation in progress, when the operation
    // knows it better than by whole lines.
    void noteChangedRange(const STextPos &from, const STextPos &to);

    // Gathers the line changes made while it lives into one change event
    // with the given reason (an enclosing scope's reason wins). The
    // outermost scope tells the engine's change-starting signal as it opens
    // (the change API, undo and redo, loads and the line-range operations
    // all change the text inside one).
    class CChangeScope {
    public:
        CChangeScope(CEngineEdit &engine, ETextChangeReason reason);
        ~CChangeScope();
        CChangeScope(const CChangeScope &) = delete;
        CChangeScope &operator=(const CChangeScope &) = delete;

    private:
        CEngineEdit &m_engine;
    };
    // Keeps the single-line signal quiet while it lives: the edits made
    // meanwhile are one batch (the lines of a :g run), and the change events
    // that tell them say so (STextChange::batch). With a CChangeScope around
    // it the listeners hear the whole batch once.
    class CBatchScope {
    public:
        explicit CBatchScope(CEngineEdit &engine);
        ~CBatchScope();
        CBatchScope(const CBatchScope &) = delete;
        CBatchScope &operator=(const CBatchScope &) = delete;

    private:
        CEngineEdit &m_engine;
    };

protected:
    CEngineEdit() = default;
    ~CEngineEdit() = default;
};
