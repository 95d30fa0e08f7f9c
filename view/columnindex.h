// Display columns of long lines without measuring every unit each time.
//
// columnAfterText() walks a line from its start; on a line of millions of
// units every $, l or x would walk it again, and every paint of a line
// scrolled far to the right would walk it to the first visible unit.
// CColumnIndex keeps, for one long line, a summary of each block of units
// (kBlock units when made, fewer or more after edits) that does not depend
// on the column the block starts at:
//   - the width before the block's first tab (the whole width without one),
//   - the column after the block when its first tab ends on a tab stop
//     t with (t - 1) % tabWidth == 0, counted from column 1.
// A later column of the same text is the block summaries up to the offset
// plus a walk of at most one block. The results equal columnAfterText() and
// indexAtColumnText() exactly: where a tab ends on one of the settings'
// explicit tab stops the block is walked instead of summarised.
//
// The summaries are built lazily, only as far as an answer needs them. The
// index belongs to one logical line (and the offset within it that the asked
// text starts at) as of one edit serial: an edit of that line alone
// (followEdit) resummarises only the block it falls in, an edit of other
// lines keeps it (moved with its line), an edit of several lines that
// starts in it keeps the blocks before the edit (followLinesFrom) or, for a
// split near its start, goes with the rest of the line, anything else drops
// it.
//
// Apart from the blocks, the index remembers its last answer of a line of
// any length: the column after `count` units of the text a key names. The
// next question about the same text that asks as far or farther walks on
// from there, so typing at the end of a line of thousands of units reads
// only what was typed. An edit of that line at or after the answered
// units keeps it (the units before are the same), an edit of other lines
// keeps it (moved with its line), anything else drops it.
//
// A unit typed into a block in front of its tabs, or after its last tab,
// and not a tab itself, is added to the block's summary: only the typed
// units are read. A search for marked units remembers its last answer in
// the same way: the first such unit at or after an offset (and one more,
// of a search on past that unit). Units put in
// between the two are read (and, when none of them is one, the answer
// moves with the text after them); a removal that takes none of the units
// from the offset to the answer keeps it too.

#pragma once

#include "view/layoutparams.h"

#include <QChar>

#include <vector>

// What text an index is asked about: logical line `line` (0: none) from unit
// `from` on, the line being lineLength units long as of edit serial `serial`.
struct SColumnKey {
    int line = 0;
    int from = 0;
    int lineLength = 0;
    quint64 serial = 0;
};

class CColumnIndex {
public:
    static constexpr int kBlock = 4096;
    // Below this many units the plain walk answers directly.
    static constexpr int kDirect = 4 * kBlock;
    // Below this many units a walk is cheaper than the key of the text: a
    // question about fewer units need not name its text.
    static constexpr int kRemembered = 256;

    // The column after `count` units of text (text has `length` units and is
    // what `key` says) that start at column startColumn + 1:
    // columnAfterText(p, text, count, startColumn). Without a key (line 0)
    // the text is walked.
    int columnAfter(const SLayoutParams &p, const QChar *text, int length, int count, int startColumn,
                    const SColumnKey &key);
    // The offset of the first unit of text that ends after `column`, as
    // indexAtColumnText(p, text, text + length, column, startColumn) counts;
    // column becomes the column where that unit starts.
    int indexAtColumn(const SLayoutParams &p, const QChar *text, int length, int &column, int startColumn,
                      const SColumnKey &key);

    // The text changed to edit serial `serial`: logical lines [first, first
    // + removed) became [first, first + inserted). When that is one line, the
    // index's own, units [offset, offset + removedUnits) of it became
    // insertedUnits others, and its text now starts at `text` (lineLength
    // units in all).
    void followEdit(quint64 serial, int first, int removed, int inserted, int offset, int removedUnits,
                    int insertedUnits, const QChar *text, int lineLength);
    // The text changed to edit serial `serial` over several lines, starting
    // at unit `offset` of logical line `first`: lines [first, first +
    // removed) became [first, first + inserted). When that first line is the
    // index's, it keeps its units before the change (a line split or joined
    // there), and so the blocks that end before them; it is now lineLength
    // units long. Other lines as followEdit.
    //
    // A long line split nearer its start than its end, with nothing taken:
    // given the text of the last line now (lastText, lastLength units), whose
    // first tailStart units are new and the rest the index's line from
    // `offset` on, the index goes with that rest to the last line. The
    // blocks that start in it go along and only the units in front of them
    // are summarised, so that each Enter typed near the start of a long line
    // reads a block or so and not the rest of the line.
    void followLinesFrom(quint64 serial, int first, int removed, int inserted, int offset, int lineLength,
                         const QChar *lastText = nullptr, int lastLength = 0, int tailStart = -1);

    // Kinds of units a block records that it holds, so that a search for
    // them reads only the blocks that do.
    enum EMark : quint8 { MarkBrace = 1, MarkRuled = 2 };
    // The first unit at or after `from` for which is(unit) holds, or length;
    // is() must hold only for units of the given mark (a brace: '{', '}';
    // ruled: U+2190 … U+254B).
    int nextMarked(const QChar *text, int length, int from, quint8 mark, bool (*is)(char16_t), int tabWidth,
                   const SColumnKey &key, const SLayoutParams &p);

    void clear();
    // The length of the index's line, -1 without one.
    int lineLength() const { return m_line ? m_length : -1; }
    // Units the summaries cover now, and units read to summarise since the
    // index was made (for tests and paint statistics).
    int summarisedUnits() const;
    qint64 unitsRead() const { return m_read; }
    // Units walked to answer columnAfter() since the index was made.
    qint64 unitsWalked() const { return m_walked; }
    // Units nextMarked() read to answer since the index was made.
    qint64 unitsSearched() const { return m_searched; }

private:
    struct SBlock {
        int units = 0;
        int widthBeforeTab = 0;  // the whole block's width when it has no tab
        int endAfterTab = 0;     // the column after the block, the first tab ending at column 1; 0: no tab
        int firstTab = -1;       // offset of the first tab in the block
        int lastTab = -1;        // offset of the last tab in the block
        quint8 marks = 0;        // EMark bits of the units it holds
    };
    // The last answer of columnAfter(): the column after `count` units of
    // the text `key` names, from startColumn (line 0: none).
    struct SAnswer {
        SColumnKey key;
        int startColumn = 0;
        int count = 0;
        int column = 0;
        int tabWidth = 0;
        std::vector<int> tabStops;
    };
    // The last answer of nextMarked() for the text `key` names: the first
    // unit at or after `from` for which is() holds is `found` (the text's
    // length: none).
    struct SMarked {
        SColumnKey key;
        bool (*is)(char16_t) = nullptr;
        int from = 0;
        int found = 0;
        int length = 0;  // units of the searched text
    };
    // As followAnswer, for an answer of nextMarked(): within one line,
    // units [offset, offset + insertedUnits) of text are new.
    void followMarked(SMarked &a, quint64 serial, int first, int removed, int inserted, int offset, int insertedUnits,
                      const QChar *text, int lineLength);
    // Adds insertedUnits units at offset of the block that starts at unit
    // start (text: the line as it is now) to its summary when that needs
    // only them; false when it must be summarised again.
    bool addToBlock(SBlock &b, int start, int offset, int insertedUnits, const QChar *text) const;
    // Lines [first, first + removed) became [first, first + inserted) as of
    // edit serial `serial`. When first is the answer's line, the answer is
    // kept if the units it covers end at or before unit keepUpTo of that
    // line (-1: none is kept), which is lineLength units long now.
    void followAnswer(quint64 serial, int first, int removed, int inserted, int keepUpTo, int lineLength);
    int walk(const SLayoutParams &p, const QChar *text, int count, int startColumn);
    bool matches(const SLayoutParams &p, const SColumnKey &key) const;
    void dropBlocks();
    // followLinesFrom's move to the rest of a split line, now line `line`.
    void followTail(quint64 serial, int line, int offset, const QChar *text, int length, int tailStart);
    void followBlocks(quint64 serial, int first, int removed, int inserted, int offset, int removedUnits,
                      int insertedUnits, const QChar *text, int lineLength);
    void prepare(const SLayoutParams &p, const SColumnKey &key);
    SBlock summarise(const QChar *block, int units, int tabWidth) const;
    // Summaries up to at least `count` units of text (length units).
    void extend(const QChar *text, int length, int count, int tabWidth);
    // The column after block k that starts at column col (1-based).
    int columnAfterBlock(const SLayoutParams &p, const QChar *block, const SBlock &b, int col, int lastStop) const;

    int m_line = 0;
    int m_from = 0;
    int m_length = 0;
    quint64 m_serial = 0;
    int m_tabWidth = 0;
    std::vector<int> m_tabStops;
    std::vector<SBlock> m_blocks;
    int m_units = 0;  // units the blocks cover
    mutable qint64 m_read = 0;
    qint64 m_walked = 0;
    qint64 m_searched = 0;
    SAnswer m_answer;
    // The answer from where a search starts (the caret), and the one of a
    // search on past it (over a unit found that the caller passes over).
    SMarked m_marked[2];
};
