/*
 * Records edits as items that can take themselves back and replay themselves, and keeps them in
 * one list that serves undo, redo, grouping and save tracking. Items below doneCount are applied
 * to the text; those from it upward are undone and wait for redo. Undo walks down from doneCount
 * and redo walks up, so an item meets the text as it left it. Items do their work through the
 * engine and refresh the positions and texts the opposite direction needs. donePreSave, set when a
 * save point is marked, decides which change marks come back.
 */
#include "engine/undo.h"

#include "engine/failwhole.h"

#include "engine/editengine.h"

#include <algorithm>
#include <chrono>

namespace {

// Ends early at the first line without a record, so the result can be shorter than the range. It
// has to be read before an edit changes the number of lines.
CLineBits unsavedMarksOfLines(const CEditEngine &engine, int first, int last)
{
    CLineBits v;
    for (int l = first; l <= last; ++l) {
        const SLineRecord *r = engine.lineRecord(l);
        if (!r)
            break;
        v.push_back(r->changedSinceSave());
    }
    return v;
}

void restoreBit24(CEditEngine &engine, int first, const CLineBits &v)
{
    engine.lineTable().restoreChangedSinceSave(first, v);
}

// Before undoing a text edit made before the last save: keeps the "changed
// since save" marks of lines first..last for the redo and returns their
// "changed since load" marks. Returns nothing otherwise.
CLineBits marksBeforeUndo(CEditEngine &engine, bool donePreSave, int first, int last, CLineBits &preSaveSinceSave)
{
    CLineBits sinceLoad;
    if (donePreSave) {
        preSaveSinceSave.clear();
        // Clamped because last can lie beyond the present end: a delete passes the last line of
        // its range as it was before the lines went.
        engine.lineTable().saveChangeMarks(first, std::min(last, engine.lineCount()), sinceLoad, preSaveSinceSave);
    }
    return sinceLoad;
}

// After undoing a text edit: the marks recorded with the edit come back, or,
// when a save came between, only the "changed since load" marks kept before.
void restoreMarksAfterUndo(CEditEngine &engine, bool donePreSave, int first, const CLineBits &savedSinceLoad,
                           const CLineBits &savedSinceSave, const CLineBits &preSaveSinceLoad)
{
    // A save makes the recorded "changed since save" marks out of date, as they compare with the
    // text saved before it.
    if (!donePreSave)
        engine.lineTable().restoreChangeMarks(first, savedSinceLoad, savedSinceSave);
    else
        engine.lineTable().restoreChangedSinceLoad(first, preSaveSinceLoad);
}

}  // namespace

// ---- line order ----

CUndoItemLineorder::CUndoItemLineorder(int f, int e, std::vector<int> p, CLineBits sinceLoad, CLineBits sinceSave)
    : CUndoItem(EUndoKind::LineOrder, 0), first(f), end(e), permutation(std::move(p)),
      savedSinceLoad(std::move(sinceLoad)), savedSinceSave(std::move(sinceSave))
{
}

void CUndoItemLineorder::undo(CEditEngine &engine, STextPos &cursor, STextPos &from, STextPos &to)
{
    engine.permuteLines(first, end, permutation, true);
    if (marksFollow)
        engine.moveMarksForOrder(first, end, permutation, true);
    // The marks are stored by line position, so they can go back only once the lines stand in
    // their old order.
    engine.lineTable().restoreChangeMarks(first, savedSinceLoad, savedSinceSave);
    cursor = STextPos(first, 0);
    from = STextPos(first, 0);
    to = STextPos(end + 1, 0);
}

// The one stored permutation serves both ways; the last argument, true in undo and false here,
// picks the direction.
void CUndoItemLineorder::redo(CEditEngine &engine, STextPos &cursor, STextPos &from, STextPos &to)
{
    engine.permuteLines(first, end, permutation, false);
    if (marksFollow)
        engine.moveMarksForOrder(first, end, permutation, false);
    cursor = STextPos(first, 0);
    from = STextPos(first, 0);
    to = STextPos(end + 1, 0);
}

void CUndoItemLineorder::undoRange(STextPos &from, STextPos &to) const
{
    from = STextPos(first, 0);
    to = STextPos(end, 0);
}

void CUndoItemLineorder::redoRange(STextPos &from, STextPos &to) const
{
    from = STextPos(first, 0);
    to = STextPos(end, 0);
}

// ---- insert ----

CUndoItemInsertText::CUndoItemInsertText(const STextPos &f, const STextPos &t, bool sinceLoad, bool sinceSave,
                                         int mergeKind)
    : CUndoItem(EUndoKind::Insert, quint16(UndoFlags::InsertItem
                                           | (mergeKind == 1   ? UndoFlags::MergeLine
                                              : mergeKind == 2 ? UndoFlags::MergeRun
                                                               : 0))),
      from(f), fromAfter(f), to(t), savedSinceLoad(sinceLoad), savedSinceSave(sinceSave)
{
}

// Takes the inserted characters out of the document into text, so the item holds them only while
// it is undone. Before that, the range fromAfter..to is the whole record of the insert.
void CUndoItemInsertText::undo(CEditEngine &engine, STextPos &cursor, STextPos &f, STextPos &t)
{
    // Read before the deletion, which can join the inserted lines into one.
    if (donePreSave)
        preSaveSinceSave = unsavedMarksOfLines(engine, fromAfter.line, to.line);
    text.clear();
    STextPos back = from;
    if (engine.deleteAndUpdate(fromAfter, to, &text, &back))
        engine.adjustMarks(fromAfter, to, &removedMarks, true, false, &back);
    // Of the inserted lines just the one at from is left, so a single pair of marks is enough.
    if (!donePreSave)
        engine.lineTable().setChangeMarks(from.line, savedSinceLoad, savedSinceSave);
    cursor = from;
    f = from;
    t = from;
}

// Puts the characters kept by undo back at from and refreshes fromAfter and to from what the
// engine reports, because the next undo deletes exactly that range. With an empty text both stay
// as they were and the reported range is the point from.
void CUndoItemInsertText::redo(CEditEngine &engine, STextPos &cursor, STextPos &f, STextPos &t)
{
    STextPos end = from;
    STextPos start = from;
    if (!text.isEmpty() && engine.insertAndUpdate(end, text, false, &start)) {
        engine.adjustMarks(from, end, &removedMarks, false);
        fromAfter = start;
        to = end;
    }
    text.clear();
    text.squeeze();
    if (donePreSave)
        restoreBit24(engine, from.line, preSaveSinceSave);
    cursor = end;
    f = from;
    t = end;
}

// Where the next undo will work, in positions of the text with the edit in place. redoRange
// answers for the text without it, where an insert is a single point.
void CUndoItemInsertText::undoRange(STextPos &f, STextPos &t) const
{
    f = fromAfter;
    t = to;
}

void CUndoItemInsertText::redoRange(STextPos &f, STextPos &t) const
{
    f = from;
    t = from;
}

// ---- delete ----

CUndoItemDeleteText::CUndoItemDeleteText(const STextPos &f, const STextPos &t, QString removed, CLineBits sinceLoad,
                                         CLineBits sinceSave, bool keepCursor)
    : CUndoItem(EUndoKind::Delete, quint16(UndoFlags::DeleteItem | (keepCursor ? UndoFlags::KeepCursorEnd : 0))),
      from(f), to(t), fromAfter(f), text(std::move(removed)), savedSinceLoad(std::move(sinceLoad)),
      savedSinceSave(std::move(sinceSave))
{
}

void CUndoItemDeleteText::undo(CEditEngine &engine, STextPos &cursor, STextPos &f, STextPos &t)
{
    // Taken before the insertion, which can move the lines the marks belong to.
    const CLineBits preSave23 = marksBeforeUndo(engine, donePreSave, from.line, to.line, preSaveSinceSave);
    STextPos end = fromAfter;
    if (!text.isEmpty() && engine.insertAndUpdate(end, text, false))
        engine.adjustMarks(fromAfter, end, &removedMarks, false);
    restoreMarksAfterUndo(engine, donePreSave, from.line, savedSinceLoad, savedSinceSave, preSave23);
    // With KeepCursorEnd the cursor lands behind the restored text, else before it: for text
    // brought back at (2, 4) to (2, 9) that is offset 9 or 4.
    cursor = (flags & UndoFlags::KeepCursorEnd) ? end : from;
    f = from;
    t = end;
}

// Deletes from..to again and takes the characters from the document anew. fromAfter is where the
// next undo inserts, so it changes only when the deletion succeeded.
void CUndoItemDeleteText::redo(CEditEngine &engine, STextPos &cursor, STextPos &f, STextPos &t)
{
    QString again;
    STextPos after = from;
    if (engine.deleteAndUpdate(from, to, &again, &after)) {
        text = again;
        fromAfter = after;
        engine.adjustMarks(from, to, &removedMarks, true, false, &after);
    }
    if (donePreSave)
        restoreBit24(engine, from.line, preSaveSinceSave);
    cursor = fromAfter;
    f = fromAfter;
    t = fromAfter;
}

// Once deleted, the text has no extent, so undo works at one point; from..to is a range only in
// the text before the delete.
void CUndoItemDeleteText::undoRange(STextPos &f, STextPos &t) const
{
    f = fromAfter;
    t = fromAfter;
}

void CUndoItemDeleteText::redoRange(STextPos &f, STextPos &t) const
{
    f = from;
    t = to;
}

// ---- replace ----

CUndoItemReplaceText::CUndoItemReplaceText(const STextPos &f, const STextPos &t, const STextPos &ne, QString removed,
                                           CLineBits sinceLoad, CLineBits sinceSave, SavedMarkList marks)
    : CUndoItem(EUndoKind::Replace, UndoFlags::ReplaceItem), from(f), to(t), fromAfter(f), newEnd(ne),
      removedText(std::move(removed)), savedSinceLoad(std::move(sinceLoad)), savedSinceSave(std::move(sinceSave)),
      removedMarks(std::move(marks))
{
}

// Swaps the new text for the old in one engine call, which hands the displaced characters back in
// newText. to follows the end actually reached, since redo replaces from..to.
void CUndoItemReplaceText::undo(CEditEngine &engine, STextPos &cursor, STextPos &f, STextPos &t)
{
    const CLineBits preSave23 = marksBeforeUndo(engine, donePreSave, from.line, newEnd.line, preSaveSinceSave);
    STextPos reached = from;
    newText.clear();
    if (engine.replaceRawWithWidths(fromAfter, newEnd, removedText, reached, &newText, &removedMarks))
        to = reached;
    restoreMarksAfterUndo(engine, donePreSave, from.line, savedSinceLoad, savedSinceSave, preSave23);
    cursor = from;
    f = from;
    t = to;
}

// The mirror of undo: the old characters go to removedText and the new ones to the document.
// newEnd and fromAfter must follow the result, as they bound the range the next undo replaces.
void CUndoItemReplaceText::redo(CEditEngine &engine, STextPos &cursor, STextPos &f, STextPos &t)
{
    STextPos reached = from;
    STextPos start = from;
    QString again;
    if (engine.replaceRawWithWidths(from, to, newText, reached, &again, &removedMarks, &start)) {
        newEnd = reached;
        fromAfter = start;
        removedText = again;
    }
    // Needed only while the item is undone: the next undo reads the new text from the document
    // again, including typing that addItem joined on by moving newEnd.
    newText.clear();
    newText.squeeze();
    if (donePreSave)
        restoreBit24(engine, from.line, preSaveSinceSave);
    cursor = from;
    f = from;
    t = newEnd;
}

void CUndoItemReplaceText::undoRange(STextPos &f, STextPos &t) const
{
    f = fromAfter;
    t = newEnd;
}

void CUndoItemReplaceText::redoRange(STextPos &f, STextPos &t) const
{
    f = from;
    t = to;
}

// ---- rewrites of many lines ----

namespace {

// Unsigned LEB128: seven bits a byte, the low ones first.
void putCount(std::vector<quint8> &out, quint32 v)
{
    // 300 is written as 0xAC 0x02: the low seven bits, 0x2C, with the top bit set to say that more
    // follows, then 300 >> 7 = 2. The cast to quint8 cuts off the higher bits of v.
    while (v >= 0x80) {
        out.push_back(quint8(v | 0x80));
        v >>= 7;
    }
    out.push_back(quint8(v));
}

// Reads one count and leaves p at the byte after it: 0xAC 0x02 gives 44 + (2 << 7) = 300. The loop
// knows no end of the data, so p has to stand at the start of a complete count.
quint32 takeCount(const quint8 *&p)
{
    quint32 v = 0;
    for (int shift = 0;; shift += 7) {
        const quint8 b = *p++;
        v |= quint32(b & 0x7F) << shift;
        if (!(b & 0x80))
            return v;
    }
}

// A signed difference as a count: 0, -1, 1, -2, … become 0, 1, 2, 3, …
quint32 zigzag(qint32 v)
{
    // v >> 31 is 0 for v >= 0 and all ones for a negative v, so the bits of the doubled value are
    // flipped only then: -3 becomes 0xFFFFFFFA ^ 0xFFFFFFFF = 5. Differences from -64 to 63 thus
    // fit one byte.
    return (quint32(v) << 1) ^ quint32(v >> 31);
}

qint32 unzigzag(quint32 v)
{
    // The low bit holds the sign: 5 gives 2 ^ -1 = -3, and 4 gives 2 ^ 0 = 2.
    return qint32(v >> 1) ^ -qint32(v & 1);
}

}  // namespace

CUndoItemRewriteLines::CUndoItemRewriteLines(QString b)
    : CUndoItem(EUndoKind::Replace, UndoFlags::ReplaceItem), buffer(std::move(b))
{
}

// Adds one line's entry, coded relative to the one before, so entries can be read back only from
// the front. Lines should come in ascending order: m_first and m_last serve as the ends of the
// whole range, and a step back would wrap to a five-byte count.
void CUndoItemRewriteLines::append(int line, int from, int to, int newTo, int begin, int length, bool sinceLoad,
                                   bool sinceSave)
{
    // Per entry: the distance from the line before, from, to - from,
    // newTo - from, where the new text starts after the one before ends,
    // and its length. Most entries take six or seven bytes.
    putCount(m_coded, quint32(line - m_last.line));
    putCount(m_coded, quint32(from));
    putCount(m_coded, quint32(to - from));
    putCount(m_coded, quint32(newTo - from));
    // The new text may start before or after the last end: with that at 40, a begin of 43 is
    // stored as zigzag(3) = 6 and a begin of 38 as zigzag(-2) = 3.
    putCount(m_coded, zigzag(begin - m_textEnd));
    putCount(m_coded, quint32(length));
    m_textEnd = begin + length;
    m_last = SSpan{line, from, to, newTo};
    if (m_count++ == 0)
        m_first = m_last;
    savedSinceLoad.push_back(sinceLoad);
    savedSinceSave.push_back(sinceSave);
}

// Decodes the entries in order and hands each to exchange, which trades e.other for the line's
// present text. Forwards, e.other goes in as a view of buffer and comes out as the old text to
// keep in m_before; backwards, it goes in from m_before.
void CUndoItemRewriteLines::exchangeAll(bool backwards, quint64 headingRules,
                                        const std::function<void(SEntry &)> &exchange)
{
    if (!backwards) {
        m_before.clear();
        m_before.reserve(size_t(m_count));
    }
    // What is known holds (the heading levels for the rules they were found
    // under); each entry's byte then takes what held for the text its line
    // gives up.
    const bool headingsHold = !m_known.empty() && m_headingRules == headingRules;
    // On the first pass the added bytes are zero, so no directive counts as known and directiveIn
    // becomes -1.
    m_known.resize(size_t(m_count));
    m_headingRules = headingRules;
    const quint8 *p = m_coded.data();
    int line = 0, text = 0;
    for (int i = 0; i < m_count; ++i) {
        SEntry e;
        e.index = i;
        line += int(takeCount(p));
        e.line = line;
        e.from = int(takeCount(p));
        e.to = e.from + int(takeCount(p));
        e.newTo = e.from + int(takeCount(p));
        text += unzigzag(takeCount(p));
        const int length = int(takeCount(p));
        // A reference, because the old byte is read here and replaced after the exchange.
        quint8 &kept = m_known[size_t(i)];
        e.headingIn = headingsHold ? (kept & kHeadingBits) : LineFlags::HeadingLevelUnknown;
        e.directiveIn = (kept & kDirectiveKnown) ? int((kept & kDirective) != 0) : -1;
        if (backwards) {
            // The line gets its old text back; the new one it gives is the
            // one in the buffer (an undo brings back the very same
            // characters), so it is let go.
            e.other = std::move(m_before[size_t(i)]);
            exchange(e);
        } else {
            e.other.setBorrowed(buffer.constData() + text, length);
            exchange(e);
            m_before.push_back(std::move(e.other));
        }
        kept = quint8((e.headingOut & kHeadingBits) | (e.directiveOut >= 0 ? kDirectiveKnown : 0)
                      | (e.directiveOut > 0 ? kDirective : 0));
        // Moves past this piece, since the next start is stored relative to its end.
        text += length;
    }
    // Swapping with an empty vector also frees the storage, which clear would keep.
    if (backwards)
        std::vector<SLineText>().swap(m_before);
}

void CUndoItemRewriteLines::dropUndone(CEditEngine &engine)
{
    // No line borrows from the buffer while the item is undone.
    engine.dropBorrowedBuffer(buffer);
}

void CUndoItemRewriteLines::undo(CEditEngine &engine, STextPos &cursor, STextPos &f, STextPos &t)
{
    // As for a replace: a save since the edit leaves the "changed since
    // save" marks as they are now (kept for the redo), else the marks
    // recorded with the edit come back. Each line's marks are read and set
    // as it is exchanged.
    if (donePreSave) {
        preSaveSinceSave.clear();
        // The marks are listed by entry, not by line, since the rewritten lines need not be
        // neighbours.
        engine.exchangeRewrites(*this, true, [&](const SEntry &e, SLineRecord &r, quint32 before) {
            // Entries the exchange skips (none, for a text as the edit left
            // it) keep their place in the list unmarked.
            while (preSaveSinceSave.size() < size_t(e.index))
                preSaveSinceSave.push_back(false);
            preSaveSinceSave.push_back(before & LineFlags::ChangedSinceSave);
            r.setFlag(LineFlags::ChangedSinceLoad, before & LineFlags::ChangedSinceLoad);
        });
        while (preSaveSinceSave.size() < size_t(m_count))
            preSaveSinceSave.push_back(false);
    } else {
        engine.exchangeRewrites(*this, true, [&](const SEntry &e, SLineRecord &r, quint32) {
            r.setFlag(LineFlags::ChangedSinceLoad, savedSinceLoad[size_t(e.index)]);
            r.setFlag(LineFlags::ChangedSinceSave, savedSinceSave[size_t(e.index)]);
        });
    }
    // Without entries m_first and m_last describe nothing, so the positions stay as the caller
    // passed them.
    if (m_count == 0)
        return;
    cursor = STextPos(m_first.line, m_first.from);
    f = cursor;
    // The range lies in the restored text and so ends at to, while redo ends at newTo: an entry
    // that turned columns 4 to 7 into 4 to 10 ends at 7 here and at 10 there.
    t = STextPos(m_last.line, m_last.to);
}

void CUndoItemRewriteLines::redo(CEditEngine &engine, STextPos &cursor, STextPos &f, STextPos &t)
{
    if (donePreSave)
        engine.exchangeRewrites(*this, false, [&](const SEntry &e, SLineRecord &r, quint32) {
            if (size_t(e.index) < preSaveSinceSave.size())
                r.setFlag(LineFlags::ChangedSinceSave, preSaveSinceSave[size_t(e.index)]);
        });
    else
        engine.exchangeRewrites(*this, false);
    if (m_count == 0)
        return;
    cursor = STextPos(m_last.line, m_last.from);
    f = STextPos(m_first.line, m_first.from);
    t = STextPos(m_last.line, m_last.newTo);
}

void CUndoItemRewriteLines::undoRange(STextPos &f, STextPos &t) const
{
    if (m_count == 0)
        return;
    f = STextPos(m_first.line, m_first.from);
    t = STextPos(m_last.line, m_last.newTo);
}

void CUndoItemRewriteLines::redoRange(STextPos &f, STextPos &t) const
{
    if (m_count == 0)
        return;
    f = STextPos(m_first.line, m_first.from);
    t = STextPos(m_last.line, m_last.to);
}

// ---- whole lines taken out ----

CUndoItemRemoveLines::CUndoItemRemoveLines(std::vector<int> l, std::vector<SLineText> r, SavedMarkList marks)
    : CUndoItem(EUndoKind::Delete, UndoFlags::DeleteItem), lines(std::move(l)), records(std::move(r)),
      removedMarks(std::move(marks))
{
}

void CUndoItemRemoveLines::undo(CEditEngine &engine, STextPos &cursor, STextPos &f, STextPos &t)
{
    if (lines.empty())
        return;
    // The lines come back with the change marks they had; after a save
    // they differ from the saved text.
    for (SLineText &r : records) {
        const quint32 marks = r.flags & LineFlags::ChangeMarks;
        // Everything but the change marks falls back to the default, so nothing else noted about
        // the line before its removal is carried over.
        r.flags = LineFlags::Default | marks | (donePreSave ? LineFlags::ChangedSinceSave : 0);
    }
    engine.putLinesBack(lines, records, removedMarks);
    cursor = STextPos(lines.front(), 0);
    f = cursor;
    // lines has to be ascending for front and back to bound the range: putting back 3, 5 and 9
    // reports (3, 0) to (10, 0).
    t = STextPos(lines.back() + 1, 0);
}

void CUndoItemRemoveLines::redo(CEditEngine &engine, STextPos &cursor, STextPos &f, STextPos &t)
{
    if (lines.empty())
        return;
    // Emptied first, so that both lists describe this removal alone when the next undo puts the
    // lines back.
    records.clear();
    removedMarks.clear();
    engine.takeLines(lines, records, removedMarks);
    cursor = STextPos(lastLineAfter(), 0);
    f = STextPos(lines.front(), 0);
    t = cursor;
}

void CUndoItemRemoveLines::undoRange(STextPos &f, STextPos &t) const
{
    if (lines.empty())
        return;
    f = STextPos(lines.front(), 0);
    t = STextPos(lastLineAfter(), 0);
}

void CUndoItemRemoveLines::redoRange(STextPos &f, STextPos &t) const
{
    if (lines.empty())
        return;
    f = STextPos(lines.front(), 0);
    t = STextPos(lastLineAfter() + 1, 0);
}

// ---- shift ----

CUndoItemShift::CUndoItemShift(int f, int l, bool unindent, CLineBits sinceLoad, CLineBits sinceSave)
    : CUndoItem(EUndoKind::Shift, unindent ? UndoFlags::Unindent : 0), first(f), last(l),
      savedSinceLoad(std::move(sinceLoad)), savedSinceSave(std::move(sinceSave))
{
    // A byte a line is the common length.
    m_lengths.reserve(size_t(std::max(0, l - f + 1)));
}

CUndoItemShift::CUndoItemShift(int f, int l, bool unindent, const std::vector<QString> &prefixes, CLineBits sinceLoad,
                               CLineBits sinceSave)
    : CUndoItemShift(f, l, unindent, std::move(sinceLoad), std::move(sinceSave))
{
    for (const QString &p : prefixes)
        addPrefix(p);
    squeeze();
}

// Gives back spare capacity once the last prefix is in; a later addPrefix would have to allocate
// again.
void CUndoItemShift::squeeze()
{
    m_prefixes.squeeze();
    m_lengths.shrink_to_fit();
}

// Adds the prefix of the next line. An empty one must be added too, because apply pairs prefixes
// with lines by position: tab, nothing, tab is kept as the lengths 1, 0, 1 and a string of two
// tabs.
void CUndoItemShift::addPrefix(QStringView prefix)
{
    putCount(m_lengths, quint32(prefix.size()));
    m_prefixes += prefix;
}

// Walks the lines and their lengths together and inserts or deletes each line's prefix, as indent
// says. It stops at whichever ends first, the lengths or the line range.
void CUndoItemShift::apply(CEditEngine &engine, bool indent)
{
    const quint8 *at = m_lengths.data();
    const quint8 *const end = at + m_lengths.size();
    qsizetype offset = 0;
    // Most lines have the same prefix: one string serves them all.
    QString p;
    for (int line = first; at < end && line <= last; ++line) {
        const int length = int(takeCount(at));
        const QStringView prefix(m_prefixes.constData() + offset, length);
        // Moved on before any of the skips below, so that a line passed over does not shift the
        // prefixes of the lines after it.
        offset += length;
        if (length == 0)
            continue;
        if (p != prefix)
            p = prefix.toString();
        if (indent) {
            STextPos pos(line, 0);
            const STextPos start = pos;
            if (engine.insertAndUpdate(pos, p, false))
                engine.adjustMarks(start, pos, nullptr, false);
        } else {
            int len = 0;
            const QChar *t = engine.getLineText(line, len);
            // The length is tested before the view is built, so that the view never reaches past
            // the end of a short line.
            if (!t || len < p.size() || QStringView(t, p.size()) != p)
                continue;  // the line no longer starts with what the shift put there
            const STextPos from(line, 0), to(line, int(p.size()));
            if (engine.deleteAndUpdate(from, to, nullptr))
                engine.adjustMarks(from, to, nullptr, true);
        }
    }
}

void CUndoItemShift::undo(CEditEngine &engine, STextPos &cursor, STextPos &from, STextPos &to)
{
    if (donePreSave)
        preSaveSinceSave = unsavedMarksOfLines(engine, first, last);
    // Undoing an unindent means indenting again, so the flag itself gives the direction; redo
    // passes its opposite.
    apply(engine, (flags & UndoFlags::Unindent) != 0);
    // Comes after the edits, so that the recorded marks win over whatever those set.
    if (!donePreSave)
        engine.lineTable().restoreChangeMarks(first, savedSinceLoad, savedSinceSave);
    cursor = STextPos(first, 0);
    from = STextPos(first, 0);
    to = STextPos(last, 0);
}

void CUndoItemShift::redo(CEditEngine &engine, STextPos &cursor, STextPos &from, STextPos &to)
{
    apply(engine, (flags & UndoFlags::Unindent) == 0);
    if (donePreSave)
        restoreBit24(engine, first, preSaveSinceSave);
    cursor = STextPos(first, 0);
    from = STextPos(first, 0);
    to = STextPos(last, 0);
}

void CUndoItemShift::undoRange(STextPos &from, STextPos &to) const
{
    from = STextPos(first, 0);
    to = STextPos(last, 0);
}

void CUndoItemShift::redoRange(STextPos &from, STextPos &to) const
{
    from = STextPos(first, 0);
    to = STextPos(last, 0);
}

// ---- block ----

CUndoItemBlock::CUndoItemBlock() : CUndoItem(EUndoKind::Block, UndoFlags::BlockItem) {}

namespace {
// Grows from..to to cover f..t as well. The first range is taken over as it is, so the start
// values do not count; (2, 0)-(3, 0) and (5, 0)-(6, 4) give (2, 0)-(6, 4), the lines between
// included.
void unite(bool &first, STextPos &from, STextPos &to, const STextPos &f, const STextPos &t)
{
    if (first) {
        from = f;
        to = t;
        first = false;
    } else {
        from = std::min(from, f);
        to = std::max(to, t);
    }
}
}  // namespace

// Runs last to first, since the positions of a later item assume the earlier ones are in place.
// The first item thus decides the cursor; an empty block leaves the cursor alone and reports (1,
// 0) to (1, 0).
void CUndoItemBlock::undo(CEditEngine &engine, STextPos &cursor, STextPos &from, STextPos &to)
{
    bool first = true;
    from = to = STextPos(1, 0);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        STextPos f, t;
        (*it)->undo(engine, cursor, f, t);
        unite(first, from, to, f, t);
    }
}

// Runs first to last, the order in which the edits were made, so here the last item decides the
// cursor.
void CUndoItemBlock::redo(CEditEngine &engine, STextPos &cursor, STextPos &from, STextPos &to)
{
    bool first = true;
    from = to = STextPos(1, 0);
    for (auto &item : items) {
        STextPos f, t;
        item->redo(engine, cursor, f, t);
        unite(first, from, to, f, t);
    }
}

void CUndoItemBlock::dropUndone(CEditEngine &engine)
{
    for (auto &item : items)
        item->dropUndone(engine);
}

void CUndoItemBlock::undoRange(STextPos &from, STextPos &to) const
{
    bool first = true;
    from = to = STextPos(1, 0);
    for (const auto &item : items) {
        STextPos f, t;
        item->undoRange(f, t);
        unite(first, from, to, f, t);
    }
}

void CUndoItemBlock::redoRange(STextPos &from, STextPos &to) const
{
    bool first = true;
    from = to = STextPos(1, 0);
    for (const auto &item : items) {
        STextPos f, t;
        item->redoRange(f, t);
        unite(first, from, to, f, t);
    }
}

// ---- manager ----

CUndoMgr::CUndoMgr(CEditEngine *e) : engine(e) {}

CUndoMgr::~CUndoMgr()
{
    // The engine is going: its buffers go with it.
    items.clear();
}

// Null for an index outside the list. The list keeps ownership, so the pointer holds only until
// the item is discarded or folded away.
const CUndoItem *CUndoMgr::itemAt(int index) const
{
    if (index < 0 || index >= int(items.size()))
        return nullptr;
    return items[size_t(index)].get();
}

// Records an edit that has already been made. It takes ownership of raw even when the item is
// merged into the newest one and destroyed here, so the caller must not use the pointer
// afterwards.
void CUndoMgr::addItem(CUndoItem *raw, bool wasModified)
{
    std::unique_ptr<CUndoItem> item(raw);
    if (!item)
        return;
    // A recorded change leaves the text modified; only undo and redo that
    // come back to the save point, and the save itself, clear that.
    engine->modified = true;
    if (!wasModified)
        item->flags |= UndoFlags::UndoToSaved;
    // Undone items do not fit a text that has changed since, so they go. This also makes the
    // newest done item the last in the list, and it can set groupStartPending, so it has to come
    // before the test of that flag.
    discardFrom(doneCount);
    // The edge is set on the first item, not in beginGroup, so a group that receives nothing
    // leaves no trace.
    if (groupOpen && groupStartPending) {
        item->groupEdge = 1;
        groupStartPending = false;
    }

    if (doneCount > 0 && (item->flags & UndoFlags::InsertItem)
        && (item->flags & (UndoFlags::MergeLine | UndoFlags::MergeRun))) {
        CUndoItem *newest = items[size_t(doneCount - 1)].get();
        auto *ni = dynamic_cast<CUndoItemInsertText *>(newest);
        auto *ii = static_cast<CUndoItemInsertText *>(item.get());
        // A group's first item never merges into an item before the group,
        // and typing after a closed group does not join the group's last item.
        const bool groupBoundary = item->groupEdge || (newest->groupEdge && !groupOpen);
        // Typing at (3, 4)-(3, 5) and then (3, 5)-(3, 6) leaves one item for (3, 4)-(3, 6). With
        // MergeLine, an insert at offset 0 begins a new item. The item that was newest at a save
        // must not grow, or undo could no longer stop at the saved text.
        if (ni && (newest->flags & UndoFlags::InsertItem) && !(newest->flags & UndoFlags::NewestAtSave)
            && !groupBoundary && ni->to == ii->from && (!(item->flags & UndoFlags::MergeLine) || ni->to.offset != 0)) {
            // Moving the end is enough, as undo reads the inserted characters from the document.
            ni->to = ii->to;
            return;
        }
        // Typing after a typed-over selection joins the replace.
        auto *nr = dynamic_cast<CUndoItemReplaceText *>(newest);
        if (nr && (newest->flags & (UndoFlags::MergeLine | UndoFlags::MergeRun))
            && !(newest->flags & UndoFlags::NewestAtSave) && !groupBoundary && nr->newEnd == ii->from
            && (!(item->flags & UndoFlags::MergeLine) || nr->newEnd.offset != 0)) {
            nr->newEnd = ii->to;
            return;
        }
    }
    // Lets rollBackOperation tell which items belong to an operation.
    item->operation = COperationScope::current();
    try {
        items.push_back(std::move(item));
    } catch (...) {
        // The change is made but cannot be recorded: it is taken back, so
        // that the text and its history stay whole.
        if (item) {
            // A push_back that cannot get memory leaves item unmoved, so it can still be undone
            // here.
            STextPos cursor, from, to;
            item->undo(*engine, cursor, from, to);
            engine->modified = wasModified;
        }
        throw;
    }
    doneCount = int(items.size());
}

// Groups do not nest: a call while one is open changes nothing.
void CUndoMgr::beginGroup()
{
    if (groupOpen)
        return;
    groupOpen = true;
    groupOperation = COperationScope::current();
    groupStartPending = true;
}

// Undoes the newest items whose operation number is op or higher and drops them, so they cannot be
// redone. Returns false when there were none.
bool CUndoMgr::rollBackOperation(quint64 op, STextPos &cursor, STextPos &from, STextPos &to)
{
    rolledBackToSaved = false;
    // No operation number is below 0, so the loop would otherwise undo the whole history.
    if (op == 0)
        return false;
    // A group begun by this operation or a later one closes without endGroup: its items are about
    // to go, so no last edge is wanted.
    if (groupOpen && groupOperation >= op) {
        groupHold = 0;
        groupOpen = false;
        groupStartPending = false;
    }
    bool none = true;
    int done = doneCount;
    while (done > 0 && items[size_t(done - 1)]->operation >= op) {
        CUndoItem *item = items[size_t(done - 1)].get();
        STextPos f, t;
        item->undo(*engine, cursor, f, t);
        --done;
        // Follows the text item by item, so that the count is still right if a later undo throws.
        doneCount = done;
        unite(none, from, to, f, t);
        // Overwritten on each pass: the oldest item undone tells whether the text is back at the
        // save.
        rolledBackToSaved = (item->flags & UndoFlags::UndoToSaved) != 0;
    }
    if (none)
        return false;
    // The items undone are dropped; a group open before the operation whose
    // first item went starts again with the next one.
    discardFrom(done);
    // The ranges come from different states of the text, so their union can reach past the present
    // end. from is clamped after to, so that it never lies behind it.
    to = std::min(to, engine->endPosition());
    from = std::min(from, to);
    return true;
}

// Closes the group by flipping the edge of its last item. Three items end up with the edges 1, 0,
// 1, and undo or redo runs from one edge to the other; a group of one gets 1 ^ 1 = 0 and counts as
// a single item. A positive groupHold keeps the group open.
void CUndoMgr::endGroup()
{
    if (!groupOpen || groupHold > 0)
        return;
    const bool received = !groupStartPending;
    groupOpen = false;
    groupStartPending = false;
    if (received && doneCount > 0)
        items[size_t(doneCount - 1)]->groupEdge ^= 1;
}

namespace {

// Widens a step's range by one more item's range; lineGrowth is the change
// of the line count while that item was replayed.
void widenRange(STextPos &from, STextPos &to, const STextPos &f, const STextPos &t, int lineGrowth)
{
    if (lineGrowth != 0) {
        STextPos moved = to;
        moved.line += lineGrowth;
        if (!(moved < t) && moved.line >= 1)
            to = moved;
    }
    from = std::min(from, f);
    to = std::max(to, t);
}

}  // namespace

// Returns false when the step has to stop: the engine says so, or the counts show that the history
// changed during the pause and the caller's loop has lost its place. Otherwise the clock restarts,
// so that the pause does not count as work.
bool CUndoMgr::pauseBetweenItems(const std::function<void()> &pause, std::chrono::steady_clock::time_point &worked)
{
    const size_t itemsBefore = items.size();
    const int doneBefore = doneCount;
    if (!engine->pauseInStep(pause) || items.size() != itemsBefore || doneCount != doneBefore)
        return false;
    worked = std::chrono::steady_clock::now();
    return true;
}

// Undoes one step: the newest item alone, or the items down to the next edge when it carries one.
// The result is false when the last item undone leads back to the saved text. With nothing to undo
// it is true, and from and to are only clamped.
bool CUndoMgr::undo(STextPos &cursor, STextPos &from, STextPos &to, const std::function<void()> &pause)
{
    // Lifted first, because endGroup leaves a held group open and its last item would then get no
    // closing edge.
    groupHold = 0;
    endGroup();
    bool firstItem = true;
    quint16 lastFlags = 0;
    auto worked = std::chrono::steady_clock::now();
    while (doneCount > 0) {
        // Pauses fall between items, when the text and doneCount agree. Breaking off here leaves
        // the older items of the group done.
        if (!firstItem && pause && std::chrono::steady_clock::now() - worked >= stepSlice
            && !pauseBetweenItems(pause, worked))
            break;
        CUndoItem *item = items[size_t(doneCount - 1)].get();
        --doneCount;
        const int before = engine->lineCount();
        STextPos f, t;
        item->undo(*engine, cursor, f, t);
        const int growth = engine->lineCount() - before;
        lastFlags = item->flags;
        if (firstItem) {
            from = f;
            to = t;
            firstItem = false;
            if (!item->groupEdge)
                break;
            continue;
        }
        widenRange(from, to, f, t, growth);
        if (item->groupEdge)
            break;
    }
    to = std::min(to, engine->endPosition());
    from = std::min(from, to);
    return !(lastFlags & UndoFlags::UndoToSaved);
}

// The mirror of undo, going up from doneCount. Here RedoToSaved decides the result, the flag of
// the item whose redo brings the saved text back.
bool CUndoMgr::redo(STextPos &cursor, STextPos &from, STextPos &to, const std::function<void()> &pause)
{
    groupHold = 0;
    endGroup();
    bool firstItem = true;
    quint16 lastFlags = 0;
    auto worked = std::chrono::steady_clock::now();
    while (doneCount < int(items.size())) {
        if (!firstItem && pause && std::chrono::steady_clock::now() - worked >= stepSlice
            && !pauseBetweenItems(pause, worked))
            break;
        CUndoItem *item = items[size_t(doneCount)].get();
        ++doneCount;
        const int before = engine->lineCount();
        STextPos f, t;
        item->redo(*engine, cursor, f, t);
        const int growth = engine->lineCount() - before;
        lastFlags = item->flags;
        if (firstItem) {
            from = f;
            to = t;
            firstItem = false;
            if (!item->groupEdge)
                break;
            continue;
        }
        widenRange(from, to, f, t, growth);
        if (item->groupEdge)
            break;
    }
    to = std::min(to, engine->endPosition());
    from = std::min(from, to);
    return !(lastFlags & UndoFlags::RedoToSaved);
}

// Finds the range of the next undo without changing anything, by the same walk from edge to edge.
// With nothing to undo, from and to keep the caller's values.
bool CUndoMgr::undoRange(STextPos &from, STextPos &to) const
{
    bool firstItem = true;
    for (int i = doneCount - 1; i >= 0; --i) {
        const CUndoItem *item = items[size_t(i)].get();
        STextPos f, t;
        item->undoRange(f, t);
        unite(firstItem, from, to, f, t);
        if (i == doneCount - 1) {
            if (!item->groupEdge)
                break;
            continue;
        }
        if (item->groupEdge)
            break;
    }
    return true;
}

bool CUndoMgr::redoRange(STextPos &from, STextPos &to) const
{
    bool firstItem = true;
    for (int i = doneCount; i < int(items.size()); ++i) {
        const CUndoItem *item = items[size_t(i)].get();
        STextPos f, t;
        item->redoRange(f, t);
        unite(firstItem, from, to, f, t);
        if (i == doneCount) {
            if (!item->groupEdge)
                break;
            continue;
        }
        if (item->groupEdge)
            break;
    }
    return true;
}

void CUndoMgr::discardFrom(int index)
{
    if (index < 0)
        index = 0;
    if (index >= int(items.size()))
        return;
    // Dropping done items makes a place taken by holdPlace stale; markSavePointAt compares this
    // count to notice.
    if (index < doneCount)
        ++droppedHistory;
    // Comes before the erase, while the items still exist. Done items are left out, since
    // dropUndone relies on the item being undone.
    for (int i = std::max(index, doneCount); i < int(items.size()); ++i)
        items[size_t(i)]->dropUndone(*engine);
    items.erase(items.begin() + index, items.end());
    // Items below the index that were undone stay undone.
    doneCount = std::min(doneCount, index);
    if (groupOpen && !groupStartPending) {
        // When the group's first item went, the next item starts the group again.
        bool hasStart = false;
        // Counts by parity: a closed group adds two edges or none, the open group's first item
        // adds one. Edges 1, 0, 1, 1 come out odd, so the start is still there.
        for (const auto &item : items)
            if (item->groupEdge)
                hasStart = !hasStart;
        if (!hasStart)
            groupStartPending = true;
    }
}

void CUndoMgr::markSavePoint()
{
    markSavePointAt(holdPlace());
}

// Notes the present place in the history, so that it can be marked as saved later, even after more
// edits. The flag is set at once to keep addItem from extending the newest item in the meantime.
CUndoMgr::SPlace CUndoMgr::holdPlace()
{
    SPlace place;
    place.done = doneCount;
    place.droppedHistory = droppedHistory;
    if (doneCount > 0) {
        CUndoItem *newest = items[size_t(doneCount - 1)].get();
        newest->flags |= UndoFlags::NewestAtSave;
        place.newest = newest;
    }
    return place;
}

// Splits the history at the saved place and returns whether that place still exists. With five
// items and a place after three, items 0 to 2 get donePreSave, item 2 gets RedoToSaved and item 3
// gets UndoToSaved.
bool CUndoMgr::markSavePointAt(const SPlace &place)
{
    // The newest step of the place keeps its flag while it lives (a step
    // made later at its address has none): a step still at its index with
    // the flag is the same one.
    bool kept = place.droppedHistory == droppedHistory && place.done <= int(items.size());
    if (kept && place.done > 0) {
        const CUndoItem *at = items[size_t(place.done - 1)].get();
        kept = at == place.newest && (at->flags & UndoFlags::NewestAtSave);
    }
    // A saved text no step reaches any more: no undo or redo comes back to it.
    const int done = kept ? place.done : -1;
    // With done at -1 no index matches, so the items just lose the marks of the earlier save.
    for (int i = 0; i < int(items.size()); ++i) {
        CUndoItem *item = items[size_t(i)].get();
        item->donePreSave = i < done ? 1 : 0;
        item->flags &= quint16(~(UndoFlags::UndoToSaved | UndoFlags::RedoToSaved));
        if (i == done - 1)
            item->flags |= UndoFlags::RedoToSaved | UndoFlags::NewestAtSave;
        if (i == done)
            item->flags |= UndoFlags::UndoToSaved;
    }
    return kept;
}

// Removes a delete that only took back text of the insert right before it. Both have to be the
// newest items with nothing left to redo; otherwise the history stays as it is.
void CUndoMgr::foldDeleteIntoInsert()
{
    if (doneCount < 2 || doneCount != int(items.size()))
        return;
    auto *d = dynamic_cast<CUndoItemDeleteText *>(items[size_t(doneCount - 1)].get());
    auto *ins = dynamic_cast<CUndoItemInsertText *>(items[size_t(doneCount - 2)].get());
    // The newest step at a save stays as it was: undo comes back to the
    // saved text through it.
    if (!d || !ins || (ins->flags & UndoFlags::NewestAtSave))
        return;
    // Read before any pop_back, which destroys the items d and ins point to.
    const bool dStartsGroup = d->groupEdge && groupOpen;
    // The delete took exactly what the insert had put in, so neither leaves anything to undo.
    if (d->from == ins->fromAfter && d->to == ins->to) {
        const bool iStartsGroup = ins->groupEdge && groupOpen;
        items.pop_back();
        items.pop_back();
        doneCount -= 2;
        // When the group's first item goes, the next one recorded has to carry the edge in its
        // place.
        if (dStartsGroup || iStartsGroup)
            groupStartPending = true;
    } else if (d->to == ins->to && ins->fromAfter < d->from) {
        // Only the tail went: an insert of (3, 0)-(3, 5) followed by a delete of (3, 3)-(3, 5)
        // becomes an insert of (3, 0)-(3, 3).
        ins->to = d->from;
        items.pop_back();
        --doneCount;
        if (dStartsGroup)
            groupStartPending = true;
    }
}
