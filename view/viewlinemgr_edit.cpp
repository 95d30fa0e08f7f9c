// Layout lines: edits with the repair of the touched layout lines, folds and
// the spacer lines of a comparison.

#include "settings/colorstate.h"
#include "view/layoutpos.h"
#include "view/viewglobals.h"
#include "view/viewlinemgr.h"

#include "engine/cell_iterator.h"

#include "engine/asciichar.h"
#include "engine/enginecsv.h"
#include "engine/engineio.h"
#include "engine/linerange.h"
#include "settings/typevalues.h"

#include <algorithm>

namespace {

// The global "editAtDiff": 0 "clear", 1 "reDiff", 2 "incDiff".
bool compareAgainOnEdit()
{
    return editAtDiffCompares();
}

}  // namespace

// ---------------------------------------------------------------------------
// Relayout after a change of the text

void CViewLineMgr::followColumnIndexes(const STextChange &c)
{
    // One range within one line: the units [from, to) are new there; the
    // line's change of length tells how many went.
    int offset = -1, insertedUnits = 0, length = 0;
    // Stays null, with offset at -1, unless the change lies within a single line; followEdit then
    // gets only the line counts to go by.
    const QChar *text = nullptr;
    if (c.linesRemoved == 1 && c.linesInserted == 1 && c.from.line == c.firstLine && c.to.line == c.firstLine
        && c.firstLine <= engineLineCount()) {
        text = m_text->getLineText(c.firstLine, length);
        offset = c.from.offset;
        insertedUnits = c.to.offset - c.from.offset;
    }
    if (offset < 0 && c.from.line == c.firstLine && c.linesInserted >= 1 && c.firstLine <= engineLineCount()) {
        // A change of several lines from within its first: the line keeps
        // what stands before the change, or a split line's rest the index.
        m_text->getLineText(c.firstLine, length);
        // Filled only when one line was split into several and the change ends in the last of
        // them. In other cases last stays null and the index has just the kept part of the first
        // line to work with.
        const QChar *last = nullptr;
        int lastLength = 0;
        if (c.linesRemoved == 1 && c.linesInserted >= 2 && c.to.line == c.firstLine + c.linesInserted - 1)
            last = m_text->getLineText(c.to.line, lastLength);
        for (CColumnIndex *index : {&m_columns, &m_paintColumns})
            index->followLinesFrom(m_text->changeSerial(),
                                   c.firstLine,
                                   c.linesRemoved,
                                   c.linesInserted,
                                   c.from.offset,
                                   length,
                                   last,
                                   lastLength,
                                   c.to.offset);
        return;
    }
    for (CColumnIndex *index : {&m_columns, &m_paintColumns}) {
        // The change does not say how many units went, so the count comes from the line length the
        // index still holds. With 10 units before, 12 now and 5 inserted, 5 + 10 - 12 = 3 were
        // removed. Each index is asked for itself; one with a negative length leaves the removed
        // count equal to the inserted one.
        int removed = insertedUnits;
        if (offset >= 0 && index->lineLength() >= 0)
            removed += index->lineLength() - length;
        index->followEdit(m_text->changeSerial(),
                          c.firstLine,
                          c.linesRemoved,
                          c.linesInserted,
                          offset,
                          removed,
                          insertedUnits,
                          text,
                          length);
    }
}

// Brings the view in line with a change the engine has already made: first the column indexes,
// then the layout table. Edits made through this class hold an SOwnEdit meanwhile, and its hint
// says where the touched rows begin; other changes have to look the row up.
void CViewLineMgr::onTextChange(const STextChange &c)
{
    if (!engine)
        return;
    followColumnIndexes(c);
    const bool own = m_ownEdits > 0;
    const int first = std::max(1, c.firstLine);
    int removed = c.linesRemoved, inserted = c.linesInserted;
    if (removed == 0 || inserted == 0) {
        // Whole lines inserted or removed: the line after them is taken
        // along, so that both ranges hold a line.
        ++removed;
        ++inserted;
    }
    // Logical lines [first, first + oldLines] became [first, first + newLines].
    int newLines = inserted - 1, oldLines = removed - 1;
    // Only edits, undo and redo that did not come from this class are told. The handler is called
    // with 0 before the layout repair and with 1 after it, so on the first call the table still
    // has its old rows.
    const bool tell = !own && foreignEditHandler
                      && (c.reason == ETextChangeReason::Edit || c.reason == ETextChangeReason::Undo
                          || c.reason == ETextChangeReason::Redo);
    if (tell)
        foreignEditHandler(0, first, newLines, oldLines);
    if (layoutMode) {
        // The table has the old numbering, which is right up to the first
        // changed line (a hidden one: the first line after its fold).
        int start = findLayoutIndexOfLogicalLine(first, 0, lines.size()) + 1;
        // The hint counts only for a change that begins at the line it was made for; any other
        // change during the same edit uses the row found above.
        if (own && m_ownHint.firstLogical == first) {
            // An edit on a spacer run lays the run out anew; a fold at the
            // end of a shifted range stays closed over the lines it hides.
            if (m_ownHint.startLayout > 0)
                start = m_ownHint.startLayout;
            const int last = m_ownHint.visibleLast;
            if (last >= first && newLines == oldLines && first + newLines > last)
                newLines = oldLines = last - first;
        }
        relayoutRange(first, start, newLines, oldLines);
        // Comparing again comes after the relayout, so that the handler finds a table that matches
        // the text. In a batch edit it is left out.
        if (own && partner && reDiff && reDiffHandler && !batchEdit && compareAgainOnEdit())
            reDiffHandler(*this);
    }
    if (tell)
        foreignEditHandler(1, first, newLines, oldLines);
}

// Puts the new records in front of the old ones, then erases the old ones, renumbers what follows
// and mends the fold flags at both edges. newLines and oldLines are each one less than the number
// of lines, so 0 stands for a single line. startLayout counts from 1, the table index from 0.
void CViewLineMgr::relayoutRange(int firstLogical, int startLayout, int newLines, int oldLines)
{
    const int count = engineLineCount();
    int idx = std::max(0, startLayout - 1);
    if (idx > lines.size())
        idx = lines.size();
    // Image rows right at the start are stepped over, so they stay above the new records and
    // escape the erasing below.
    while (idx < lines.size() && lines.logicalAt(idx) == 0 && (lines.flagsAt(idx) & LayoutFlags::ImageLine))
        ++idx;

    int lastRelaid = 0;
    // A line's records may end with rows that have no logical line. The fold flag has to go on a
    // text row, so the index of the last one is kept apart from idx.
    int lastTextIdx = -1;
    const int firstIdx = idx;
    if (newLines >= 0) {
        std::vector<SLayoutLine> recs;
        for (int l = std::max(1, firstLogical); l <= firstLogical + newLines && l <= count; ++l) {
            recs.clear();
            layoutLogicalLine(l, recs, true);
            for (const SLayoutLine &r : recs) {
                lines.insert(idx, r);
                if (r.logicalLine > 0)
                    lastTextIdx = idx;
                ++idx;
            }
            lastRelaid = l;
        }
    }

    // Erase the old records of the range (old numbering), spacers and image
    // rows among them, up to the first line after the old range.
    const int oldEnd = firstLogical + oldLines + 1;
    bool found = false;
    while (idx < lines.size()) {
        const int v = lines.logicalAt(idx);
        if (v >= oldEnd) {
            found = true;
            break;
        }
        lines.erase(idx, 1);
    }
    if (found)
        lines.shiftLogical(idx, newLines - oldLines);

    // A fold below the edit keeps its head.
    if (lastRelaid > 0 && lastTextIdx >= 0) {
        // Preset to one past the end of the text, so that hidden lines at the very end are also
        // seen as a gap.
        int next = count + 1;
        for (int j = idx; j < lines.size(); ++j)
            if (lines.logicalAt(j) > 0) {
                next = lines.logicalAt(j);
                break;
            }
        // Lines missing between the last relaid line and the next one in the table are hidden
        // ones. The fresh record has to be given the head flag again, or unfoldAt would refuse to
        // bring them back.
        if (next > lastRelaid + 1)
            lines.setFlags(lastTextIdx, quint16(lines.flagsAt(lastTextIdx) | LayoutFlags::FoldHead));
    }
    // A head in front of the relaid range whose hidden lines were laid out
    // again (an undo inside a fold) or deleted hides nothing any more.
    int before = firstIdx - 1;
    while (before >= 0 && lines.logicalAt(before) == 0)
        --before;
    if (before >= 0 && (lines.flagsAt(before) & LayoutFlags::FoldHead)) {
        int next = count + 1;
        for (int j = before + 1; j < lines.size(); ++j)
            if (lines.logicalAt(j) > 0) {
                next = lines.logicalAt(j);
                break;
            }
        // The next text row follows without a gap, so the head has nothing left to hide and its
        // flag must go.
        if (next <= lines.logicalAt(before) + 1)
            lines.setFlags(before, quint16(lines.flagsAt(before) & ~LayoutFlags::FoldHead));
    }
}

// ---------------------------------------------------------------------------
// Edits

// The hint of an edit at a layout line over a logical line: the first
// segment of the layout line (the line itself for a spacer).
CViewLineMgr::SOwnEditHint CViewLineMgr::hintAt(int logicalLine, int layoutLine) const
{
    SOwnEditHint hint;
    hint.firstLogical = logicalLine;
    hint.startLayout = firstSegmentOf(layoutLine);
    // Without a first segment the edit starts behind the last row, where relayoutRange appends the
    // new records.
    if (hint.startLayout < 1)
        hint.startLayout = lines.size() + 1;
    return hint;
}

// The engine moves the position it is handed, and insertThrough turns the result back into a
// layout position for the caller.
bool CViewLineMgr::insertText(SLayoutPos &pos, const QString &text, int kind, bool unmarked)
{
    return insertThrough(pos, [&](STextPos &at) { return m_text->insertText(at, text, kind, unmarked); });
}

bool CViewLineMgr::insertDocument(SLayoutPos &pos, const CEditEngine &other)
{
    return insertThrough(pos, [&](STextPos &at) { return ::insertFromEngine(*engine, at, other); });
}

// An insertion at a layout position: the engine inserts at the logical
// position (a position on a spacer or image row moves to the text it stands
// for), then the touched layout lines are made again.
bool CViewLineMgr::insertThrough(SLayoutPos &pos, const std::function<bool(STextPos &)> &insert)
{
    if (!engine)
        return false;
    // Without layout mode there are no rows to repair, so no hint is given. Here pos is written
    // back even when the insertion fails; in layout mode a failure leaves it as it was.
    if (!layoutMode) {
        SOwnEdit own(*this);
        STextPos at = toLogical(pos);
        const bool done = insert(at);
        pos = toLayout(at);
        return done;
    }
    SLayoutPos p = pos;
    if (p.line < 1)
        p = SLayoutPos(1, 0);
    // From a row without text the position climbs to the top row of its run, but not past an image
    // row. With spacers on rows 4 to 6, a position on row 6 goes to row 4. The hint then starts
    // there, and relayoutRange erases the whole run instead of leaving its upper part behind.
    if (isNonTextLine(p.line)) {
        p.offset = 0;
        while (p.line > 1 && isNonTextLine(p.line - 1) && !(lines.flagsAt(p.line - 2) & LayoutFlags::ImageLine))
            --p.line;
    }
    const SLayoutPos te = textEndPos();
    if (p > te)
        p = te;
    STextPos lp = toLogical(p);
    {
        SOwnEdit own(*this, hintAt(lp.line, p.line));
        if (!insert(lp))
            return false;
    }
    // Converted only after the insertion, because the text position has to be looked up in the
    // repaired table.
    pos = toLayout(lp);
    return true;
}

// Deletes between two layout positions and sets from to where the engine left the position. In
// layout mode, ends in the wrong order are refused, not swapped, and from is unchanged on every
// failure.
bool CViewLineMgr::deleteText(SLayoutPos &from, const SLayoutPos &to, bool keepCursor)
{
    if (!engine)
        return false;
    if (!layoutMode) {
        SOwnEdit own(*this);
        STextPos f = toLogical(from);
        const bool done = m_text->deleteText(f, toLogical(to), keepCursor);
        from = toLayout(f);
        return done;
    }
    const SLayoutPos lf = clampToText(from);
    const SLayoutPos lt = clampToText(to);
    if (!(lf < lt))
        return false;
    STextPos f = toLogical(lf);
    const STextPos t = toLogical(lt);
    // Different layout positions can stand for the same text position, so the order is tested once
    // more after the conversion; an empty range returns false without reaching the engine.
    if (!(f < t))
        return false;
    {
        SOwnEdit own(*this, hintAt(f.line, lf.line));
        if (!m_text->deleteText(f, t, keepCursor))
            return false;
    }
    from = toLayout(f);
    return true;
}

bool CViewLineMgr::replaceText(const SLayoutPos &from, const SLayoutPos &to, SLayoutPos &newEnd, const QString &text,
                               QString *removed, int kind)
{
    if (!engine)
        return false;
    if (!layoutMode) {
        SOwnEdit own(*this);
        STextPos ne = toLogical(newEnd);
        const bool done = m_text->replaceText(toLogical(from), toLogical(to), text, ne, removed, kind);
        newEnd = toLayout(ne);
        return done;
    }
    SLayoutPos lf = from.line < 1 ? SLayoutPos(1, 0) : clampToText(from);
    SLayoutPos lt = clampToText(to);
    // Ends in the wrong order are swapped here, and equal ends are allowed: the replacement is
    // then a plain insertion.
    if (lt < lf)
        std::swap(lf, lt);
    const STextPos f = toLogical(lf);
    const STextPos t = toLogical(lt);
    STextPos ne;
    {
        SOwnEdit own(*this, hintAt(f.line, lf.line));
        if (!m_text->replaceText(f, t, text, ne, removed, kind))
            return false;
    }
    newEnd = toLayout(ne);
    return true;
}

bool CViewLineMgr::openLineBelow(int n)
{
    if (!engine)
        return false;
    const QString nl = m_text->newlineString();
    if (!layoutMode) {
        SOwnEdit own(*this);
        return ::openLineBelow(*engine, n);
    }
    // With the fold closed, row n + 1 would be the line after the hidden ones, and the new line
    // would land behind the whole fold. Opened, row n + 1 is the line directly under n.
    if (lineFlags(n) & LayoutFlags::FoldHead)
        unfoldAt(n);
    // A newline at the start of the next row pushes that row down and leaves an empty line under
    // n. Below the last line there is no such row, so the newline goes to the end of the text.
    SLayoutPos p = n >= lastLine() ? endPos() : SLayoutPos(n + 1, 0);
    if (n < lastLine() && n + 1 > lines.size())
        p = endPos();
    return insertText(p, nl);
}

bool CViewLineMgr::openLineAbove(int n)
{
    if (!engine)
        return false;
    if (n > lastLine() || n < 1)
        return false;
    const QString nl = m_text->newlineString();
    if (!layoutMode) {
        SOwnEdit own(*this);
        STextPos p(n, 0);
        return ::openLineAbove(*engine, &p);
    }
    // The newline at offset 0 pushes line n down, so the empty line takes its place.
    SLayoutPos p(n, 0);
    return insertText(p, nl);
}

bool CViewLineMgr::undo(SLayoutPos &cursor, const std::function<void()> &pause)
{
    return applyUndoStep(cursor, false, pause);
}

bool CViewLineMgr::redo(SLayoutPos &cursor, const std::function<void()> &pause)
{
    return applyUndoStep(cursor, true, pause);
}

bool CViewLineMgr::applyUndoStep(SLayoutPos &cursor, bool redoStep, const std::function<void()> &pause)
{
    if (!engine)
        return false;
    // One undo step may change lines far from the cursor, so no hint is given and onTextChange
    // looks up the row of each change itself.
    SOwnEdit own(*this);
    STextPos c = toLogical(cursor);
    STextPos from, to;
    if (!(redoStep ? m_text->redo(c, from, to, pause) : m_text->undo(c, from, to, pause)))
        return false;
    cursor = toLayout(c);
    return true;
}

bool CViewLineMgr::appendText(const QString &text)
{
    if (!engine)
        return false;
    // Nothing to append counts as success and causes no change of the text.
    if (text.isEmpty())
        return true;
    SOwnEdit own(*this);
    return m_text->appendText(text.constData(), int(text.size()));
}

bool CViewLineMgr::saveRange(int first, int end, const QString &path, bool markSaved)
{
    if (!engine)
        return false;
    int f = first, e = end;
    if (layoutMode) {
        f = nearestLogicalLine(std::max(1, first), 1);
        // end is exclusive. An end behind the last row means the end of the text, so lines hidden
        // under a fold on that row are saved too. Otherwise the next text line bounds the range,
        // and hidden lines before it are included because the engine counts logical lines.
        e = end > lines.size() ? engineLineCount() + 1 : nearestLogicalLine(end, 1);
    }
    return engineIO(*engine).saveFile(f, e, path, markSaved);
}

// ---------------------------------------------------------------------------
// Cells of separated values

namespace {
// Cell boundaries of a line's text (newline excluded): the start of each
// cell; separators inside double quotes do not count.
std::vector<int> cellStarts(const QChar *text, int content, char16_t sep)
{
    return cellStartOffsets(text, content, sep);
}
}  // namespace

// Keeps the cell starts of one line and reads on only as far as needed: until a start lies beyond
// past, or to the end of the line if past is negative. The result may be incomplete or reach
// further than asked. It refers to the stored list, so the next call can change it.
const std::vector<int> &CViewLineMgr::cellStartsOf(int logicalLine, int past) const
{
    SCellStarts &k = m_cellStarts;
    const char16_t sep = params().cellSeparator;
    const quint64 serial = editSerial();
    // A different line, edit serial, separator or text makes the stored starts worthless; the list
    // begins again with the first cell at offset 0.
    if (k.starts.empty() || k.line != logicalLine || k.serial != serial || k.separator != sep || k.text != m_text) {
        k.starts.assign(1, 0);
        k.complete = false;
        k.line = logicalLine;
        k.serial = serial;
        k.separator = sep;
        k.text = m_text;
    }
    if (k.complete || (past >= 0 && k.starts.back() > past))
        return k.starts;
    // On from the last cell known: a cell is read alike from its own start.
    const QStringView content = engine ? m_text->lineContent(logicalLine) : QStringView();
    const QChar *const first = content.data(), *const last = first + content.size();
    for (const QChar *cell = first + k.starts.back(); first && (cell = nextCellStart(cell, last, sep));) {
        k.starts.push_back(int(cell - first));
        // Stops without setting complete, so a later call can go on from here. With cells at 0, 5,
        // 9 and 14 and past at 6, the list ends as 0, 5, 9.
        if (past >= 0 && k.starts.back() > past)
            return k.starts;
    }
    k.complete = true;
    return k.starts;
}

bool CViewLineMgr::splitCell(const SLayoutPos &pos, char16_t separator)
{
    if (!engine)
        return false;
    // A separator of 0 stands for the one set in the view's parameters.
    const char16_t sep = separator ? separator : m_params.cellSeparator;
    const STextPos lp = toLogical(pos);
    int len = 0, content = 0;
    const QChar *text = m_text->getLineText(lp.line, len, content);
    if (!text || len == 0)
        return false;
    const std::vector<int> starts = cellStarts(text, content, sep);
    int cell = 0;
    while (cell + 1 < int(starts.size()) && starts[size_t(cell + 1)] <= lp.offset)
        ++cell;
    const int cellStart = starts[size_t(cell)];
    // The separator in front of the next cell is left out. In "a,bb,c" the starts are 0, 2 and 5;
    // offset 3 falls into cell 1, which runs from 2 up to but not including 4.
    const int cellEnd = cell + 1 < int(starts.size()) ? starts[size_t(cell + 1)] - 1 : content;
    QString insert = QString(QChar(sep));
    // A cell that opens with a single quote gets its quote closed before the separator and a new
    // one opened after it, so 'ab' split in the middle becomes 'a','b'.
    if (cellEnd > cellStart && text[cellStart] == QChar(u'\''))
        insert = QStringLiteral("'") + QChar(sep) + QStringLiteral("'");
    SLayoutPos at = pos;
    return insertText(at, insert);
}

void CViewLineMgr::splitCellsInColumn(int first, int last, int column, char16_t separator)
{
    beginUndoGroup();
    // Runs from the bottom up: if a line wraps into more rows after the split, only rows already
    // done move. Lines that splitCell refuses are left as they are, and the group joins the splits
    // for undo.
    for (int n = last; n >= first && n >= 1; --n) {
        // Each line from the same column (the conversion moves it).
        int col = column;
        const int offset = columnToOffset(n, col);
        splitCell(SLayoutPos(n, offset), separator);
    }
    endUndoGroup();
}

bool CViewLineMgr::swapCell(SLayoutPos &pos, bool towardsNext)
{
    if (!engine || !m_params.csvViewMode)
        return false;
    const char16_t sep = m_params.cellSeparator;
    const STextPos lp = toLogical(pos);
    int len = 0, content = 0;
    const QChar *text = m_text->getLineText(lp.line, len, content);
    if (!text)
        return false;
    const std::vector<int> starts = cellStarts(text, content, sep);
    const int cells = int(starts.size());
    int cell = 0;
    while (cell + 1 < cells && starts[size_t(cell + 1)] <= lp.offset)
        ++cell;
    // a is the left cell of the pair in both directions: the cell itself when moving towards the
    // next one, otherwise the cell before it. The first cell has no partner to the left and the
    // last none to the right, and both cases return false.
    const int a = towardsNext ? cell : cell - 1;
    if (a < 0 || a + 1 >= cells)
        return false;
    auto cellEnd = [&](int c) { return c + 1 < cells ? starts[size_t(c + 1)] - 1 : content; };
    const int aStart = starts[size_t(a)], aEnd = cellEnd(a);
    const int bStart = starts[size_t(a + 1)], bEnd = cellEnd(a + 1);
    // Both texts are copied before the replacement, which changes the line they are read from.
    const QString first(text + aStart, aEnd - aStart);
    const QString second(text + bStart, bEnd - bStart);
    SLayoutPos newEnd;
    if (!replaceText(toLayout(STextPos(lp.line, aStart)),
                     toLayout(STextPos(lp.line, bEnd)),
                     newEnd,
                     second + QChar(sep) + first))
        return false;
    // The position follows the moved cell. Swapping "a" in "a,bb,c" with the next cell gives
    // "bb,a,c", and the position becomes 0 + 2 + 1 = 3; towards the previous cell it is simply
    // aStart.
    pos = toLayout(STextPos(lp.line, aStart + (towardsNext ? int(second.size()) + 1 : 0)));
    return true;
}

// ---------------------------------------------------------------------------
// Folds

bool CViewLineMgr::foldLines(int head, int last)
{
    if (!engine)
        return false;
    const int ll = lastLine();
    if (last >= ll)
        last = ll - 1;
    if (head >= last || head < 1)
        return false;
    // A fold exists only as a gap in the layout table, so there has to be a table first.
    if (!layoutMode)
        rebuild(true, -1, false, true);
    const int n = lines.size();
    if (head > n)
        return false;
    if (last > n)
        last = n;
    // The flag belongs on the last row of a wrapped head line, where unfoldAt looks for it. As the
    // index counts from 0, logicalAt(head) is the row after head.
    while (head < n && lines.logicalAt(head) == lines.logicalAt(head - 1) && lines.logicalAt(head) > 0)
        ++head;
    // Hide whole logical lines only.
    if (last >= 1 && last <= n && lines.logicalAt(last - 1) > 0) {
        while (last < n && lines.logicalAt(last) == lines.logicalAt(last - 1))
            ++last;
    }
    if (last <= head)
        return false;
    lines.setFlags(head - 1, quint16(lines.flagsAt(head - 1) | LayoutFlags::FoldHead));
    // With head 3 and last 7, the four rows 4 to 7 go, from index 3 on. The text itself is
    // untouched. Flags of folds inside the range are lost with their rows, so unfolding later
    // shows all the lines at once.
    lines.erase(head, last - head);
    return true;
}

bool CViewLineMgr::unfoldAt(int n)
{
    if (!layoutMode || n < 1 || n > lines.size())
        return false;
    // Any row of a wrapped line will do as n, since the flag is looked up on the line's last row.
    const int last = lastSegmentOf(n);
    if (last < 1 || !(lines.flagsAt(last - 1) & LayoutFlags::FoldHead))
        return false;
    lines.setFlags(last - 1, quint16(lines.flagsAt(last - 1) & ~LayoutFlags::FoldHead));
    return insertHiddenLines(lines.logicalAt(last - 1), firstSegmentOf(n));
}

// Fills the gap between logicalLine and the next text line in the table with freshly laid out
// rows. The gap alone tells which lines were hidden; the fold flag is the caller's concern.
bool CViewLineMgr::insertHiddenLines(int logicalLine, int layoutLine)
{
    if (!layoutMode || layoutLine < 1 || !engine)
        return false;
    int idx = layoutLine - 1;
    while (idx < lines.size() && lines.logicalAt(idx) == logicalLine)
        ++idx;
    // Spacers and image rows below the head stay directly under it, and the hidden lines come
    // after them.
    while (idx < lines.size() && lines.logicalAt(idx) == 0)
        ++idx;
    const int endLine = idx < lines.size() ? lines.logicalAt(idx) : engineLineCount() + 1;
    std::vector<SLayoutLine> recs;
    for (int l = logicalLine + 1; l < endLine; ++l) {
        recs.clear();
        layoutLogicalLine(l, recs, true);
        for (const SLayoutLine &r : recs)
            lines.insert(idx++, r);
    }
    return true;
}

void CViewLineMgr::unfoldRange(int first, int end)
{
    if (!layoutMode)
        return;
    end = std::min(end, lines.size() + 1);
    // Unfolding inserts rows below the head, so going upwards keeps the row numbers still to be
    // visited valid.
    for (int n = end - 1; n >= first && n >= 1; --n)
        if (n <= lines.size() && (lines.flagsAt(n - 1) & LayoutFlags::FoldHead))
            unfoldAt(n);
}

void CViewLineMgr::saveFoldState(std::vector<int> &out, int first, int end) const
{
    out.clear();
    if (!layoutMode)
        return;
    int plain = 0;
    end = std::min(end, lines.size() + 1);
    for (int n = std::max(1, first); n < end; ++n) {
        const int i = n - 1;
        if (lines.flagsAt(i) & LayoutFlags::FoldHead) {
            if (plain > 0)
                out.push_back(plain);
            plain = 0;
            int next = diffEndLine();
            for (int j = i + 1; j < lines.size(); ++j)
                if (lines.logicalAt(j) > 0) {
                    next = lines.logicalAt(j);
                    break;
                }
            out.push_back(lines.logicalAt(i) - next);
        } else {
            ++plain;
        }
    }
    if (plain > 0)
        out.push_back(plain);
}

// Folds the rows from a head line down to a and returns how many rows lie between them, 0 if
// nothing was found to fold, or -1 if the call counted towards opening the last fold.
int CViewLineMgr::foldToHeadAbove(int a, int b)
{
    if (a == b) {
        if (foldAnchorHead != 0 && foldAnchorHead == b) {
            // After a fold from head 10 to row 14 the count is 4, so the fourth call with both
            // rows at 10 opens it again.
            if (--foldAnchorCount <= 0) {
                unfoldAt(a);
                foldAnchorHead = 0;
                foldAnchorCount = 0;
            }
            return -1;
        }
        return 0;
    }
    const STypeValues *ts = typeValuesOf(getTypeSettings());
    if (!engine || !ts)
        return 0;
    const int la = logicalLineOf(a);
    const int lb = logicalLineOf(b);
    if (la < 1 || lb < 1)
        return 0;
    auto foldUnder = [this, a](int headLine) {
        foldAnchorHead = layoutLineOf(headLine);
        if (foldAnchorHead < 1)
            return 0;
        foldLines(foldAnchorHead, a);
        foldAnchorCount = a - foldAnchorHead;
        return foldAnchorCount;
    };
    // Inside a table block that starts above A the head is the block's first line.
    if (m_text->getCsvBlockCount() > 0) {
        const SCsvBlock *block = nullptr;
        m_text->csvBlockOfLine(block, lb);
        if (block && block->last >= lb && block->first < la)
            return foldUnder(block->first);
    }
    if (ts->name.compare(QStringLiteral("CPP"), Qt::CaseInsensitive) != 0)
        return 0;
    auto firstChar = [this](int line) -> QChar {
        int len = 0;
        const QChar *t = m_text->getLineText(line, len);
        return (t && len > 0) ? t[0] : QChar(0);
    };
    int brace = 0;
    // Looks upwards from B for a line with an opening brace in its first column; indented braces
    // are passed over.
    for (int l = lb; l >= 1; --l) {
        if (firstChar(l) == QChar(u'{')) {
            brace = l;
            break;
        }
    }
    if (brace == 0 || brace > la)
        return 0;
    int headLine = 0;
    // The head is the nearest line above the brace that starts with an ASCII letter in its first
    // column. Indented lines in between, such as the rest of a parameter list, are skipped and end
    // up inside the fold.
    for (int l = brace - 1; l >= 1; --l) {
        const char16_t c = firstChar(l).unicode();
        if (isAsciiAlpha(c)) {
            headLine = l;
            break;
        }
    }
    if (headLine == 0)
        return 0;
    return foldUnder(headLine);
}

// ---------------------------------------------------------------------------
// Comparison spacers

void CViewLineMgr::clearSpacersAndMarks(int firstLogical, int endLogical)
{
    if (!layoutMode || !engine)
        return;
    int idx = layoutLineOf(firstLogical);
    if (idx < 1)
        return;
    idx -= 1;
    // The spacers directly above the first line belong to the range and are taken along; an image
    // row ends the climb.
    while (idx > 0 && lines.logicalAt(idx - 1) == 0 && !(lines.flagsAt(idx - 1) & LayoutFlags::ImageLine))
        --idx;
    while (idx < lines.size()) {
        const int v = lines.logicalAt(idx);
        if (v == 0) {
            if (lines.flagsAt(idx) & LayoutFlags::ImageLine) {
                ++idx;
                continue;
            }
            lines.erase(idx, 1);
            continue;
        }
        // Tested only on text rows, so spacers right in front of endLogical are still removed.
        if (v >= endLogical)
            break;
        m_text->setLineDiffMark(v, 0);
        ++idx;
    }
}

void CViewLineMgr::clearDiffMarks(int first, int end)
{
    if (!engine)
        return;
    // Without a layout, first and end are already logical lines.
    if (!layoutMode) {
        for (int l = std::max(1, first); l < end && l <= engineLineCount(); ++l)
            m_text->setLineDiffMark(l, 0);
        return;
    }
    end = std::min(end, lines.size() + 1);
    int e = end;
    // Only rows without a logical line at the end of the range are erased; those between text rows
    // stay. Row e - 1 has the index e - 2.
    while (e - 1 >= first && e - 1 >= 1 && lines.logicalAt(e - 2) == 0) {
        lines.erase(e - 2, 1);
        --e;
    }
    for (int n = std::max(1, first); n < e; ++n) {
        const int v = lines.logicalAt(n - 1);
        if (v > 0)
            m_text->setLineDiffMark(v, 0);
    }
}

// Makes the two managers partners and pads both tables with spacers so that matched lines stand on
// the same row. The ends are exclusive, and the runs must be in ascending order, as each step goes
// on from the end of the run before.
void linkAndAlignLayoutLines(int linkKind, CViewLineMgr *p, int pFirst, int pEnd, CViewLineMgr *q, int qFirst, int qEnd,
                             const std::vector<SViewMatchRun> &runs, bool fullRebuild, bool clearOnly)
{
    if (!p || !q)
        return;
    if (linkKind == 0) {
        p->partner = q;
        q->partner = p;
    } else {
        p->secondPartner = q;
        q->secondPartner = p;
    }
    // The link is made even when only the old spacers and marks are to be cleared.
    if (clearOnly) {
        p->clearSpacersAndMarks(pFirst, pEnd);
        q->clearSpacersAndMarks(qFirst, qEnd);
        return;
    }
    for (auto [m, first, end] : {std::tuple{p, pFirst, pEnd}, std::tuple{q, qFirst, qEnd}}) {
        if (!fullRebuild && m->layoutMode && m->wrapWidth == -2)
            m->clearSpacersAndMarks(first, end);
        else
            m->rebuild(true, -2, true, true);
    }
    int pf = pFirst, qf = qFirst;
    int pAdded = 0, qAdded = 0;
    const SLayoutLine spacer(0, 0, 0, 0, 0);
    auto insertSpacers = [&](CViewLineMgr *m, int beforeLogical, int added, int count) {
        const int index = std::min(beforeLogical - 1 + added, m->lines.size());
        for (int k = 0; k < count; ++k)
            m->lines.insert(std::max(0, index), spacer);
    };
    auto step = [&](int pn, int qn) {
        const int pu = pn - pf, qu = qn - qf;
        if (pu > 0 && qu > 0) {
            if (pu < qu) {
                insertSpacers(p, pn, pAdded, qu - pu);
                pAdded += qu - pu;
            } else if (qu < pu) {
                insertSpacers(q, qn, qAdded, pu - qu);
                qAdded += pu - qu;
            }
        } else if (pu > 0) {
            insertSpacers(q, qf, qAdded, pu);
            qAdded += pu;
        } else if (qu > 0) {
            insertSpacers(p, pf, pAdded, qu);
            pAdded += qu;
        }
    };
    for (const SViewMatchRun &r : runs) {
        step(r.line1, r.line2);
        pf = r.line1 + r.count;
        qf = r.line2 + r.count;
    }
    // The lines after the last run are handled as one more unmatched block.
    step(pEnd, qEnd);
}

void CViewLineMgr::alignWith(int linkKind, CViewLineMgr *other, const std::vector<SViewMatchRun> &runs)
{
    if (!other || !engine || !other->engine)
        return;
    linkAndAlignLayoutLines(
        linkKind, this, 1, engineLineCount() + 1, other, 1, other->engineLineCount() + 1, runs, true, false);
}

// Aligns two tables as they stand, counting rows instead of logical lines, so wrapped lines are
// given their full height. Spacers already present are not cleared and count as rows of their
// block.
void alignLayoutLinesByDiff(CViewLineMgr *p, CViewLineMgr *q, const std::vector<SViewMatchRun> &runs)
{
    if (!p || !q || !p->layoutMode || !q->layoutMode)
        return;
    int pf = 1, qf = 1;
    const SLayoutLine spacer(0, 0, 0, 0, 0);
    // Layout lines of the unmatched block [first, next) of logical lines.
    auto blockOf = [](CViewLineMgr *m, int first, int next, int &startLayout) {
        startLayout = m->layoutLineOf(first);
        if (first >= next || startLayout < 1)
            return 0;
        int n = startLayout;
        // n counts from 1, so as an index it points to the row after it. From startLayout 4 with
        // two more rows in the block, n ends at 6 and the block has 6 - 4 + 1 = 3 rows.
        while (n < m->lines.size() && (m->lines.logicalAt(n) == 0 || m->lines.logicalAt(n) < next))
            ++n;
        return n - startLayout + 1;
    };
    auto step = [&](int pn, int qn) {
        int ps = 0, qs = 0;
        const int pl = blockOf(p, pf, pn, ps);
        const int ql = blockOf(q, qf, qn, qs);
        if (pl > 0 && ql > 0) {
            CViewLineMgr *m = pl < ql ? p : q;
            // The index just behind the shorter block: a start at row 4 with 3 rows gives 6, which
            // is row 7.
            const int at = (pl < ql ? ps + pl : qs + ql) - 1;
            for (int k = 0; k < std::abs(pl - ql); ++k)
                m->lines.insert(std::min(at, m->lines.size()), spacer);
        } else if (pl > 0) {
            // q has no rows of its own here, so the spacers go in front of its next matched line.
            // The row is looked up afresh in each step, which takes in the spacers inserted
            // before.
            const int at = std::min(std::max(0, q->layoutLineOf(qn) - 1), q->lines.size());
            for (int k = 0; k < pl; ++k)
                q->lines.insert(at, spacer);
        } else if (ql > 0) {
            const int at = std::min(std::max(0, p->layoutLineOf(pn) - 1), p->lines.size());
            for (int k = 0; k < ql; ++k)
                p->lines.insert(at, spacer);
        }
    };
    for (const SViewMatchRun &r : runs) {
        step(r.line1, r.line2);
        pf = r.line1 + r.count;
        qf = r.line2 + r.count;
    }
    step(p->engineLineCount() + 1, q->engineLineCount() + 1);
}
