#pragma once
// The undo history of a text engine. Every change made through the engine's
// change API records one item; undo and redo replay the engine's raw
// primitives backwards or forwards and restore change marks and marks.

#include "engine/marks.h"
#include "engine/linebits.h"
#include "engine/linemgr.h"
#include "engine/textpos.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <vector>

class CEditEngine;

namespace UndoFlags {
constexpr quint16 UndoToSaved = 0x0001;    // undoing returns to the saved text
constexpr quint16 RedoToSaved = 0x0002;    // redoing returns to the saved text
constexpr quint16 KeepCursorEnd = 0x0008;  // delete: cursor at the end after undo
constexpr quint16 Unindent = 0x0010;       // shift: the change was an unindent
constexpr quint16 MergeLine = 0x0020;      // insert of merge kind 1
constexpr quint16 MergeRun = 0x0040;       // insert of merge kind 2
constexpr quint16 DeleteItem = 0x0080;
constexpr quint16 BlockItem = 0x0200;
constexpr quint16 NewestAtSave = 0x0400;  // no later typing merges into it
constexpr quint16 ReplaceItem = 0x1000;
constexpr quint16 InsertItem = 0x8000;
}  // namespace UndoFlags

enum class EUndoKind : quint8 { LineOrder = 0, Insert = 1, Delete = 2, Replace = 3, Shift = 4, Block = 5 };

class CUndoItem {
public:
    CUndoItem(EUndoKind k, quint16 f) : kind(quint8(k)), flags(f) {}
    virtual ~CUndoItem() = default;
    CUndoItem(const CUndoItem &) = delete;
    CUndoItem &operator=(const CUndoItem &) = delete;

    virtual void undo(CEditEngine &engine, STextPos &cursor, STextPos &from, STextPos &to) = 0;
    virtual void redo(CEditEngine &engine, STextPos &cursor, STextPos &from, STextPos &to) = 0;
    virtual void undoRange(STextPos &from, STextPos &to) const = 0;
    virtual void redoRange(STextPos &from, STextPos &to) const = 0;
    // The item is dropped while undone (a new change drops the redo tail):
    // what only its redo needed, the engine may let go of too.
    virtual void dropUndone(CEditEngine &) {}

    quint8 kind;
    quint8 donePreSave = 0;
    quint8 groupEdge = 0;
    quint16 flags;
    // The operation it was recorded in (COperationScope, engine/failwhole.h).
    quint64 operation = 0;
};

// Reordering of lines [first, end) by a permutation of 1-based line numbers.
class CUndoItemLineorder : public CUndoItem {
public:
    CUndoItemLineorder(int first, int end, std::vector<int> permutation, CLineBits sinceLoad, CLineBits sinceSave);
    void undo(CEditEngine &engine, STextPos &cursor, STextPos &from, STextPos &to) override;
    void redo(CEditEngine &engine, STextPos &cursor, STextPos &from, STextPos &to) override;
    void undoRange(STextPos &from, STextPos &to) const override;
    void redoRange(STextPos &from, STextPos &to) const override;

    int first;
    int end;
    std::vector<int> permutation;
    CLineBits savedSinceLoad;
    CLineBits savedSinceSave;
    // The marks go with their lines (a move of lines; a sort leaves them).
    bool marksFollow = false;
};

class CUndoItemInsertText : public CUndoItem {
public:
    CUndoItemInsertText(const STextPos &from, const STextPos &to, bool sinceLoad, bool sinceSave, int mergeKind);
    void undo(CEditEngine &engine, STextPos &cursor, STextPos &from, STextPos &to) override;
    void redo(CEditEngine &engine, STextPos &cursor, STextPos &from, STextPos &to) override;
    void undoRange(STextPos &from, STextPos &to) const override;
    void redoRange(STextPos &from, STextPos &to) const override;

    STextPos from;       // where the text went in, in the lines before it
    STextPos fromAfter;  // the start of the text in the lines after it
    STextPos to;
    bool savedSinceLoad;
    bool savedSinceSave;
    QString text;                // filled only while undone
    SavedMarkList removedMarks;  // marks removed by the undo
    CLineBits preSaveSinceSave;  // bit 24 of the lines its undo changed (done before a save)
};

class CUndoItemDeleteText : public CUndoItem {
public:
    CUndoItemDeleteText(const STextPos &from, const STextPos &to, QString removed, CLineBits sinceLoad,
                        CLineBits sinceSave, bool keepCursor);
    void undo(CEditEngine &engine, STextPos &cursor, STextPos &from, STextPos &to) override;
    void redo(CEditEngine &engine, STextPos &cursor, STextPos &from, STextPos &to) override;
    void undoRange(STextPos &from, STextPos &to) const override;
    void redoRange(STextPos &from, STextPos &to) const override;

    STextPos from;
    STextPos to;
    STextPos fromAfter;  // where from lies in the lines after the deletion
    QString text;
    CLineBits savedSinceLoad;
    CLineBits savedSinceSave;
    SavedMarkList removedMarks;
    CLineBits preSaveSinceSave;
};

class CUndoItemReplaceText : public CUndoItem {
public:
    CUndoItemReplaceText(const STextPos &from, const STextPos &to, const STextPos &newEnd, QString removed,
                         CLineBits sinceLoad, CLineBits sinceSave, SavedMarkList marks);
    void undo(CEditEngine &engine, STextPos &cursor, STextPos &from, STextPos &to) override;
    void redo(CEditEngine &engine, STextPos &cursor, STextPos &from, STextPos &to) override;
    void undoRange(STextPos &from, STextPos &to) const override;
    void redoRange(STextPos &from, STextPos &to) const override;

    STextPos from;
    STextPos to;         // end of the replaced (old) text
    STextPos fromAfter;  // start of the new text in the lines after the change
    STextPos newEnd;     // end of the new text
    QString removedText;
    QString newText;  // filled only while undone
    CLineBits savedSinceLoad;
    CLineBits savedSinceSave;
    SavedMarkList removedMarks;
    CLineBits preSaveSinceSave;
};

// Rewrites inside many lines made as one edit (a substitution over a
// range): in each entry's line the units from `from` to `to` of the text
// before became the units from `from` to `newTo` of the text after. No
// rewrite took or put in a line end, so every line stays where it is.
// Entries are in line order; undo and redo exchange the texts of the lines
// with the item's and copy no characters.
//
// Held compactly, as a load holds its text: the new texts lie one after
// another in `buffer`, one block for the whole edit (the engine keeps it
// among the buffers its lines borrow from), and each entry is a few bytes
// of `coded` (its line, its stretch and where its new text lies in the
// buffer). While the item is done it also holds the texts the lines had
// before (`before`, which borrow from where the lines did); while undone
// it holds no text, the new ones being in the buffer. Dropped while
// undone, the item takes the buffer with it; dropped while done, the
// engine keeps it for its lines. A byte an entry keeps what a line knew of
// the text it gave up (its heading level, whether it is a conditional
// directive): the step that gives the text back reads none of it.
class CUndoItemRewriteLines : public CUndoItem {
public:
    // Where an entry's line changes: units [from, to) become [from, newTo).
    struct SSpan {
        int line = 0;
        int from = 0;
        int to = 0;
        int newTo = 0;
    };
    // An entry as exchanged: `other` is the text the line gets, and after
    // the exchange the one it had. What depends on a line's text alone comes
    // with it: headingIn is the heading level the line takes with it
    // (unknown: found again when asked), directiveIn whether it is a
    // conditional directive (-1: not known, the text is read); the exchange
    // sets the two Out fields to what held for the text the line gave up.
    struct SEntry : SSpan {
        SLineText other;
        int index = 0;  // its place among the entries
        int headingIn = LineFlags::HeadingLevelUnknown;
        int headingOut = LineFlags::HeadingLevelUnknown;
        int directiveIn = -1;
        int directiveOut = -1;
    };
    // Told of each entry's line as it is exchanged: its record after the
    // exchange and the record's flags before it.
    using LineHook = std::function<void(const SEntry &, SLineRecord &, quint32 flagsBefore)>;
    explicit CUndoItemRewriteLines(QString buffer);
    // Adds an entry (lines ascending) whose new text is the `length` units
    // at `begin` in the buffer; sinceLoad and sinceSave: the line's change
    // marks before the edit.
    void append(int line, int from, int to, int newTo, int begin, int length, bool sinceLoad, bool sinceSave);
    int count() const { return m_count; }
    // Exchanges each entry's text with its line's through `exchange` (the
    // engine's raw side), in line order: forwards the lines get the new
    // texts (the edit, or its redo), backwards the old ones (its undo).
    // A line gets back the heading level its text had when it last left the
    // line, where the heading rules are still those of then: headingRules
    // is the serial of the rules in force (CEngineText::headingRulesSerial),
    // told again with each exchange.
    void exchangeAll(bool backwards, quint64 headingRules, const std::function<void(SEntry &)> &exchange);

    void undo(CEditEngine &engine, STextPos &cursor, STextPos &from, STextPos &to) override;
    void redo(CEditEngine &engine, STextPos &cursor, STextPos &from, STextPos &to) override;
    void undoRange(STextPos &from, STextPos &to) const override;
    void redoRange(STextPos &from, STextPos &to) const override;
    void dropUndone(CEditEngine &engine) override;

    QString buffer;
    CLineBits savedSinceLoad;
    CLineBits savedSinceSave;
    CLineBits preSaveSinceSave;

private:
    std::vector<quint8> m_coded;
    std::vector<SLineText> m_before;
    // What the item knows of the texts it holds (the old ones while it is
    // done, the new ones while undone), a byte an entry, as their lines had
    // it when they left: the heading level (found under the rules of
    // m_headingRules) and whether the text is a conditional directive.
    // Empty before the first exchange.
    static constexpr quint8 kHeadingBits = 0x1F, kDirective = 0x20, kDirectiveKnown = 0x40;
    std::vector<quint8> m_known;
    quint64 m_headingRules = 0;
    int m_count = 0;
    SSpan m_first, m_last;
    int m_textEnd = 0;  // the end of the newest entry's new text in the buffer
};

// Whole lines taken out as one edit (the deletions of :g), each with its
// line end and none the last line. `lines` are their numbers in the text
// before, ascending; `records` hold them while the item is done.
class CUndoItemRemoveLines : public CUndoItem {
public:
    CUndoItemRemoveLines(std::vector<int> lines, std::vector<SLineText> records, SavedMarkList marks);
    void undo(CEditEngine &engine, STextPos &cursor, STextPos &from, STextPos &to) override;
    void redo(CEditEngine &engine, STextPos &cursor, STextPos &from, STextPos &to) override;
    void undoRange(STextPos &from, STextPos &to) const override;
    void redoRange(STextPos &from, STextPos &to) const override;

    std::vector<int> lines;
    std::vector<SLineText> records;
    SavedMarkList removedMarks;

private:
    // Where the last line was taken out, in the text after.
    int lastLineAfter() const { return lines.back() - int(lines.size()) + 1; }
};

// Indent or unindent of lines first … last. Each line's prefix is the text
// the shift put in front of the line (indent) or took from its front
// (unindent); an empty one means the line was left alone. The prefixes are
// held in one block, one after another, with their lengths coded a byte or
// so each: a shift of a whole file keeps no string per line.
class CUndoItemShift : public CUndoItem {
public:
    // The prefixes are added afterwards, a line at a time.
    CUndoItemShift(int first, int last, bool unindent, CLineBits sinceLoad, CLineBits sinceSave);
    CUndoItemShift(int first, int last, bool unindent, const std::vector<QString> &prefixes, CLineBits sinceLoad,
                   CLineBits sinceSave);
    // The prefix of the next line (from `first` on).
    void addPrefix(QStringView prefix);
    // After the last prefix: the room kept for more goes.
    void squeeze();
    void undo(CEditEngine &engine, STextPos &cursor, STextPos &from, STextPos &to) override;
    void redo(CEditEngine &engine, STextPos &cursor, STextPos &from, STextPos &to) override;
    void undoRange(STextPos &from, STextPos &to) const override;
    void redoRange(STextPos &from, STextPos &to) const override;

    int first;
    int last;
    CLineBits savedSinceLoad;
    CLineBits savedSinceSave;
    CLineBits preSaveSinceSave;

private:
    void apply(CEditEngine &engine, bool indent);
    QString m_prefixes;
    std::vector<quint8> m_lengths;
};

class CUndoItemBlock : public CUndoItem {
public:
    CUndoItemBlock();
    void undo(CEditEngine &engine, STextPos &cursor, STextPos &from, STextPos &to) override;
    void redo(CEditEngine &engine, STextPos &cursor, STextPos &from, STextPos &to) override;
    void undoRange(STextPos &from, STextPos &to) const override;
    void redoRange(STextPos &from, STextPos &to) const override;
    void dropUndone(CEditEngine &engine) override;

    std::vector<std::unique_ptr<CUndoItem>> items;
};

class CUndoMgr {
public:
    using ItemList = std::vector<std::unique_ptr<CUndoItem>>;

    explicit CUndoMgr(CEditEngine *engine);
    ~CUndoMgr();
    CUndoMgr(const CUndoMgr &) = delete;
    CUndoMgr &operator=(const CUndoMgr &) = delete;

    void addItem(CUndoItem *item, bool wasModified);
    void addItem(std::unique_ptr<CUndoItem> item, bool wasModified) { addItem(item.release(), wasModified); }
    void beginGroup();
    void endGroup();
    bool canUndo() const { return doneCount > 0; }
    bool canRedo() const { return doneCount < int(items.size()); }
    // One step; the result is true when the text is modified afterwards.
    // pause: see CEditEngine::undo. A step pauses after stepSlice of work.
    std::chrono::nanoseconds stepSlice = std::chrono::milliseconds(40);
    bool undo(STextPos &cursor, STextPos &from, STextPos &to, const std::function<void()> &pause = {});
    bool redo(STextPos &cursor, STextPos &from, STextPos &to, const std::function<void()> &pause = {});
    bool undoRange(STextPos &from, STextPos &to) const;
    bool redoRange(STextPos &from, STextPos &to) const;
    void discardFrom(int index);
    // Undoes the done items recorded in operation `op` or in one opened
    // inside it, newest first, and drops them; an undo group opened in them
    // closes. from and to receive the range they covered; false when there
    // was none. The engine's modified flag is the caller's to set
    // (rolledBackToSaved).
    bool rollBackOperation(quint64 op, STextPos &cursor, STextPos &from, STextPos &to);
    // Whether the last rollBackOperation() came back to the saved text.
    bool rolledBackToSaved = false;
    void markSavePoint();
    // The done steps now, for a save whose result comes after later changes
    // (a save in the background): the newest done step takes no later
    // typing into it, as the newest at a save does.
    struct SPlace {
        int done = 0;
        const CUndoItem *newest = nullptr;
        int droppedHistory = 0;
    };
    SPlace holdPlace();
    // Marks `place` as the saved text: true when its steps are still the
    // first of the list (undo and redo reach it); false when a change since
    // dropped one of them, and then no step leads back to the saved text.
    bool markSavePointAt(const SPlace &place);
    void foldDeleteIntoInsert();

    int itemCount() const { return int(items.size()); }
    const CUndoItem *itemAt(int index) const;
    bool isGroupOpen() const { return groupOpen; }
    // While held, an open group stays open through the endGroup calls of the
    // operations run inside it (a command that runs other commands makes one
    // undo step of them all); undo and redo still close it.
    void holdGroup() { ++groupHold; }
    void releaseGroup() { groupHold = std::max(0, groupHold - 1); }

    // Runs the pause between two items of a step and starts its next slice;
    // false when the step must stop there: the engine refused the pause, or
    // the text changed in it.
    bool pauseBetweenItems(const std::function<void()> &pause, std::chrono::steady_clock::time_point &worked);

    // Items [0, doneCount) are done, the newest done one at doneCount-1;
    // the rest is the redo tail.
    int doneCount = 0;
    bool groupOpen = false;
    quint64 groupOperation = 0;  // the operation the open group began in
    bool groupStartPending = false;
    int groupHold = 0;
    int droppedHistory = 0;  // times done steps were dropped
    ItemList items;
    CEditEngine *engine;
};
