// The caret model: character, line, word and paragraph motions over the
// layout lines of a view.

#include "view/viewcursor.h"

#include "engine/asciichar.h"
#include "engine/cell_iterator.h"
#include "engine/charclass.h"
#include "engine/enginetext.h"
#include "engine/lineend.h"
#include "engine/unitaccess.h"
#include "settings/vimode.h"
#include "view/viewlinemgr.h"

#include <algorithm>

namespace {
inline const char16_t *cu(const QChar *p)
{
    return reinterpret_cast<const char16_t *>(p);
}
}  // namespace

bool isAsciiAlnum(char16_t c)
{
    return c < 256 && (isAsciiAlpha(c) || isAsciiDigit(c));
}

// ---------------------------------------------------------------------------
// Line access

bool CViewCursor::readLine(int n, SLineView &lv) const
{
    // While a motion is under way the last line read is kept and answered again without asking
    // lineMgr, because the run and step helpers read the same line many times over. This holds
    // only as long as neither the text nor the layout changes during the motion.
    if (m_motion.inMotion && n == m_motion.keptLine && n > 0) {
        lv = m_motion.kept;
        return true;
    }
    lv = SLineView();
    if (!lineMgr || n < 1)
        return false;
    const QChar *text = nullptr;
    int len = 0, indent = 0;
    if (lineMgr->getLineAndIndent(n, text, len, indent)) {
        lv.text = text;
        lv.length = len;
        // "ab" with a newline gives length 3, contentLength 2 and hasNewline set. A wrapped
        // segment, or a last line without a newline, has both lengths equal and hasNewline clear;
        // the motions below tell the two kinds of line end apart by this.
        lv.contentLength = int(lineContentEnd(cu(text), len) - cu(text));
        lv.hasNewline = lv.contentLength < len;
        lv.indent = indent;
        lv.exists = true;
        if (m_motion.inMotion) {
            m_motion.keptLine = n;
            m_motion.kept = lv;
        }
        return true;
    }
    // The empty line after a final newline.
    if (n == lineMgr->lineCount() + 1 && lineMgr->endsWithNewline()) {
        // A static unit gives this line a non-null text pointer while its length stays 0. It is
        // not put into the kept slot, so a motion that comes here leaves the kept line as it was.
        static const QChar empty[1] = {QChar(0)};
        lv.text = empty;
        lv.exists = true;
        return true;
    }
    return false;
}

int CViewCursor::lastLineNo() const
{
    return lineMgr ? lineMgr->lastLine() : 1;
}
int CViewCursor::lastTextLineNo() const
{
    return lineMgr ? lineMgr->lastTextLine() : 1;
}

bool CViewCursor::isImageLine(int n) const
{
    return lineMgr && lineMgr->isNonTextLine(n) && (lineMgr->lineFlags(n) & LayoutFlags::ImageLine);
}

bool CViewCursor::logicalLayout() const
{
    return lineMgr && lineMgr->layoutKind() != LayoutNone;
}

int CViewCursor::columnOf(int n, int off, bool countQuotes) const
{
    if (!lineMgr)
        return off + 1;
    // In insert mode a caret on the separator after a cell stands right
    // after the cell's text, where typing extends the cell.
    SCsvLineInfo info;
    if (lineMgr->params().csvViewMode && currentViMode() == EViMode::Insert && lineMgr->csvInfoOf(n, info)) {
        int afterText = 0;
        lineMgr->offsetToColumn(n, off, countQuotes, &afterText);
        return afterText;
    }
    return lineMgr->offsetToColumn(n, off, countQuotes);
}

int CViewCursor::columnOf(int n, const SLineView &lv, int off, bool countQuotes) const
{
    // Cells of separated values keep to the whole reckoning.
    if (!lineMgr || lineMgr->params().csvViewMode)
        return columnOf(n, off, countQuotes);
    // Also covers a view that readLine() reset because the line does not exist, whose text pointer
    // must not be used for arithmetic.
    if (lv.length == 0)
        return 1;
    return lineMgr->textOffsetToColumn(
        n, lv.text, lv.text + lv.length, std::clamp(off, 0, lv.length), countQuotes, lv.indent);
}

// ---------------------------------------------------------------------------
// Position and access

void CViewCursor::moveTo(int l, int o)
{
    line = l;
    offset = o;
    updateColumn(false);
}

void CViewCursor::moveToPos(const SLayoutPos &p)
{
    moveTo(p.line, p.offset);
}

void CViewCursor::moveToPos(const SLayoutPos &p, bool flag)
{
    line = p.line;
    offset = p.offset;
    updateColumn(flag);
}

void CViewCursor::moveToPosInLine(const SLayoutPos &p, bool flag)
{
    line = p.line;
    SLineView lv;
    // Unlike moveToPos(), which takes the offset as given, this clamps it to the content, so the
    // caret cannot land behind the line end; a line that cannot be read gives offset 0.
    offset = readLine(line, lv) ? std::clamp(p.offset, 0, lv.contentLength) : 0;
    // Never inside a surrogate pair.
    if (offset > 0 && offset < lv.length && isLowSurrogateUnit(lv.text[offset].unicode())
        && isHighSurrogateUnit(lv.text[offset - 1].unicode()))
        --offset;
    column = columnOf(line, lv, offset, flag);
    resetWantedColumns();
}

// Recomputes the column from line and offset and makes it the new wanted column, so callers set
// those two first. It must not follow a vertical move that should remember its column;
// applyWantedColumn() serves there.
void CViewCursor::updateColumn(bool flag)
{
    if (line == 0 || !lineMgr)
        return;
    // Never inside a surrogate pair.
    SLineView lv;
    if (readLine(line, lv) && offset > 0 && offset < lv.length && isLowSurrogateUnit(lv.text[offset].unicode())
        && isHighSurrogateUnit(lv.text[offset - 1].unicode()))
        --offset;
    column = columnOf(line, lv, offset, flag);
    resetWantedColumns();
}

// wantedColumn counts within the layout line, wantedLogicalColumn along the whole logical line.
// With a wrap width of 80, column 5 in the segment with index 2 gives 5 + 80 * 2 = 165, which
// applyWantedColumn() later splits back into segment 2 and column 5.
void CViewCursor::resetWantedColumns()
{
    wantedColumn = column;
    wantedLogicalColumn = column;
    if (lineMgr && logicalLayout() && lineMgr->isLayoutMode() && lineMgr->getWrapWidth() > 0)
        wantedLogicalColumn = column + lineMgr->getWrapWidth() * lineMgr->segmentIndexOf(line);
}

void CViewCursor::setColumn(int col)
{
    if (!lineMgr)
        return;
    int c = col;
    offset = lineMgr->columnToOffset(line, c);
    column = c;
    resetWantedColumns();
}

void CViewCursor::moveToColumn(int l, int col, bool keepColumn)
{
    line = l;
    setColumn(col);
    // Puts the asked column back in place of the one setColumn() settled on, so the caret can
    // stand in a column that the line's text does not reach; the wanted columns then follow the
    // asked one.
    if (keepColumn) {
        column = col;
        resetWantedColumns();
    }
}

const QChar *CViewCursor::charAtCursor(int &length) const
{
    length = 0;
    SLineView lv;
    if (!readLine(line, lv) || offset < 0 || offset >= lv.length)
        return nullptr;
    // A newline counts as a character under the caret, except on the last layout line, where there
    // is nothing after it to move to.
    if (offset >= lv.contentLength && (!lv.hasNewline || line >= lastLineNo()))
        return nullptr;
    length = charUnitsAt(lv.text, offset, lv.length);
    return lv.text + offset;
}

char16_t CViewCursor::getChar() const
{
    int len = 0;
    const QChar *p = charAtCursor(len);
    return p ? p->unicode() : 0;
}

// Gives one code unit, so after a surrogate pair it is the low half. At offset 0 the result is 0,
// as the line above is not consulted; loops that test it therefore end at the start of the layout
// line.
char16_t CViewCursor::prevChar() const
{
    SLineView lv;
    if (offset <= 0 || !readLine(line, lv) || offset > lv.length || lv.length == 0)
        return 0;
    return lv.text[offset - 1].unicode();
}

bool CViewCursor::skipMemberOperatorBack()
{
    SLineView lv;
    if (!readLine(line, lv) || offset > lv.length)
        return false;
    // Takes back at most one operator, and only within the layout line. In "p->x" with the caret
    // at offset 3, units 1 and 2 match and the caret goes to offset 1, right after the p.
    if (offset >= 2 && lv.text[offset - 2] == QChar(u'-') && lv.text[offset - 1] == QChar(u'>')) {
        offset -= 2;
        updateColumn(false);
        return true;
    }
    if (offset >= 1 && lv.text[offset - 1] == QChar(u'.')) {
        offset -= 1;
        updateColumn(false);
        return true;
    }
    return false;
}

bool CViewCursor::isAtFirstNonBlank() const
{
    SLineView lv;
    if (!readLine(line, lv))
        return true;
    int n = 0;
    while (n < lv.contentLength && isSpaceOrTab(lv.text[n].unicode()))
        ++n;
    // On a line of blanks only, n is the content length, so the answer is true just at the line's
    // end.
    return offset == n;
}

bool CViewCursor::cursorLineText(const QChar *&text, const QChar *&end) const
{
    SLineView lv;
    if (!readLine(line, lv)) {
        text = end = nullptr;
        return false;
    }
    text = lv.text;
    end = lv.text + lv.length;
    return true;
}

bool CViewCursor::cursorLineContent(const QChar *&text, const QChar *&end) const
{
    if (!cursorLineText(text, end))
        return false;
    end = text + lengthWithoutLineEnd(text, int(end - text));
    return true;
}

// The word motions steer by this class. Besides the classes of real characters it reports a line
// end for a newline and the end class for the end of the text, which is what stops their loops. A
// newline on the last layout line also counts as the end.
int CViewCursor::charClassAtCursor() const
{
    SLineView lv;
    if (!readLine(line, lv))
        return kCharClassEnd;
    if (lv.length == 0 && !lv.hasNewline && line >= lastLineNo())
        return kCharClassEnd;
    if (offset >= lv.contentLength) {
        if (!lv.hasNewline) {
            // End of a wrapped segment: the same place as the next segment's start.
            if (line < lastLineNo() && lineMgr->isLayoutMode() && !lineMgr->isSegmentEnd(line)) {
                SLineView next;
                if (readLine(line + 1, next) && next.length > 0)
                    return getCharClass(next.text[0].unicode());
            }
            return kCharClassEnd;
        }
        if (line >= lastLineNo())
            return kCharClassEnd;
        return kCharClassLineEnd;
    }
    return getCharClass(lv.text[offset].unicode());
}

QString CViewCursor::wordAtCursor() const
{
    // The motion runs on a copy, so the caret stays put. As moveToWordEnd() passes blanks first, a
    // caret on a blank yields those blanks together with the word after them.
    CViewCursor c = *this;
    if (!c.moveToWordEnd() || c.pos() == pos())
        return QString();
    QString out;
    if (lineMgr)
        lineMgr->getText(pos(), c.pos(), out, nullptr, true, false);
    return out;
}

QString CViewCursor::wordBeforeCursor()
{
    // Moves this caret itself to the start of the word, and it stays there after the call.
    wordBackward(1, false);
    return wordAtCursor();
}

// ---------------------------------------------------------------------------
// Horizontal

bool CViewCursor::moveRight(int count, bool stopAtLineEnd, bool boxMode, bool *crossed)
{
    if (crossed)
        *crossed = false;
    if (!lineMgr)
        return false;
    SLineView lv;
    // In box mode a missing line is no failure, since the caret may stand where there is no text;
    // nothing is changed then.
    if (!readLine(line, lv))
        return boxMode;
    const SLayoutParams &p = lineMgr->params();
    for (int i = 0; i < count; ++i) {
        bool cross = false;
        // The column is carried along by adding widths, which saves measuring the line from its
        // start at each step. A tab depends on where it begins and goes to the next stop instead,
        // and a surrogate pair moves as one character of two units.
        if (offset < lv.contentLength) {
            const int units = charUnitsAt(lv.text, offset, lv.length);
            const char16_t u = lv.text[offset].unicode();
            SCsvLineInfo info;
            if (p.csvViewMode && lineMgr->csvInfoOf(line, info))
                column = columnOf(line, offset + units);  // cells stand in aligned columns
            else if (u == u'\t')
                column = p.nextTabStop(column);
            else
                column += units == 2 ? unitWidth(u) + unitWidth(lv.text[offset + 1].unicode()) : unitWidth(u);
            offset += units;
            resetWantedColumns();
            // The end of a wrapped segment and the start of the next are the same place in the
            // text. The step over the segment's last character therefore goes straight on to
            // offset 0 of the next line and costs no extra count.
            if (offset >= lv.length && !lv.hasNewline && line < lastLineNo())
                cross = true;  // end of a wrapped segment: go on to the next one
        } else if (boxMode) {
            // Past the content only the column grows while the offset stays at the content's end,
            // so a box can reach beyond short lines.
            ++column;
            resetWantedColumns();
        } else {
            cross = true;
        }
        if (!cross)
            continue;
        // Only a real newline stops the caret; a wrapped segment's edge is still crossed.
        if (stopAtLineEnd && lv.hasNewline)
            break;
        if (line >= lastLineNo())
            break;
        // Image lines hold no caret position and are passed over, but never beyond the last text
        // line.
        int n = line + 1;
        while (n < lastTextLineNo() && isImageLine(n))
            ++n;
        line = n;
        offset = 0;
        if (!readLine(line, lv))
            lv = SLineView();
        SCsvLineInfo info;
        column = (p.csvViewMode && lineMgr->csvInfoOf(line, info)) ? columnOf(line, 0) : lv.indent + 1;
        wantedColumn = column;
        resetWantedColumns();
        if (crossed)
            *crossed = true;
    }
    // True even when the caret was already at the end and did not move; a caller that needs to
    // know has to compare positions or use crossed.
    return true;
}

bool CViewCursor::stepLeft(int count, bool stopAtLineStart, bool boxMode)
{
    // At the start of the text there is nothing to the left, unless box mode has carried the
    // column beyond 1 with the offset still 0.
    if (!lineMgr || (line <= 1 && offset <= 0 && !(boxMode && column > 1)))
        return false;
    SLineView lv;
    if (!readLine(line, lv) && !boxMode)
        return false;
    const SLayoutPos start = pos();
    const int startColumn = column;
    for (int i = 0; i < count; ++i) {
        if (boxMode) {
            // In box mode a column to the right of the text shrinks on its own, one per step, with
            // the offset untouched. Only when it is back at the text's end does the caret move
            // through characters again.
            const int endColumn = lv.exists ? columnOf(line, lv.contentLength) : 1;
            if (column > endColumn) {
                column = std::max(1, column - 1);
                continue;
            }
        }
        if (offset <= 0) {
            // Only the first segment of a logical line stops the caret; from the start of a
            // continued segment the step goes on into the one above.
            if (stopAtLineStart && lineMgr->isSegmentStart(line))
                break;
            if (line <= 1)
                break;
            int n = line - 1;
            while (n > 1 && isImageLine(n))
                --n;
            line = n;
            if (!readLine(line, lv)) {
                offset = 0;
                column = 1;
                break;
            }
            offset = lv.contentLength;
            column = columnOf(line, lv, offset);
            // Taking back the count makes the next pass step over the segment's last character.
            // One step from the start of a second segment thus lands before the last character of
            // the first, the mirror of what moveRight() does.
            if (!lv.hasNewline && offset > 0)
                --i;  // a wrapped segment's end is no resting place: the step goes on
            continue;
        }
        const int units = charUnitsBefore(lv.text, offset);
        offset -= units;
        const char16_t u = lv.text[offset].unicode();
        SCsvLineInfo info;
        // The width of a tab depends on the column where it starts, and cells stand in aligned
        // columns, so neither can be undone by subtracting a fixed width.
        if (u == u'\t' || (lineMgr->params().csvViewMode && lineMgr->csvInfoOf(line, info)))
            column = columnOf(line, offset);
        else
            column -= units == 2 ? unitWidth(u) + unitWidth(lv.text[offset + 1].unicode()) : unitWidth(u);
    }
    // The column is compared as well because a box-mode step beyond the text changes nothing else.
    return pos() != start || column != startColumn;
}

bool CViewCursor::moveLeft(int count, bool stopAtLineStart, bool boxMode)
{
    const bool moved = stepLeft(count, stopAtLineStart, boxMode);
    // stepLeft() leaves the wanted columns alone; they are brought in line here, once for the
    // whole count.
    if (moved)
        resetWantedColumns();
    return moved;
}

// Goes to the first non-blank, and in the non-logical form from there to offset 0, so repeated
// calls alternate. In "  ab" a caret at 3 goes to 2, then to 0, then to 2 again. The logical form
// aims at the first segment and returns false when already in place.
bool CViewCursor::moveToLineHead(bool logical)
{
    if (!lineMgr)
        return false;
    int target = line;
    if (logical) {
        const int f = lineMgr->firstSegmentOf(line);
        if (f > 0)
            target = f;
    }
    SLineView lv;
    if (!readLine(target, lv))
        return false;
    int n = 0;
    while (n < lv.contentLength && isSpaceOrTab(lv.text[n].unicode()))
        ++n;
    if (target == line && offset == n) {
        if (logical || n == 0)
            return false;
        offset = 0;
        column = lv.indent + 1;
        resetWantedColumns();
        return true;
    }
    line = target;
    offset = n;
    column = columnOf(line, lv, offset);
    resetWantedColumns();
    return true;
}

// Computes the place where moveToLineEnd() would put the caret, without moving it; a line that
// cannot be read gives offset 0.
SLayoutPos CViewCursor::lineEndPos(bool logical) const
{
    if (!lineMgr)
        return pos();
    int l = line;
    if (logical) {
        const int last = lineMgr->lastSegmentOf(line);
        if (last > 0)
            l = last;
    }
    SLineView lv;
    return SLayoutPos(l, readLine(l, lv) ? lv.contentLength : 0);
}

bool CViewCursor::moveToLineEnd(bool logical)
{
    if (!lineMgr)
        return true;
    if (logical) {
        const int l = lineMgr->lastSegmentOf(line);
        if (l > 0)
            line = l;
    }
    SLineView lv;
    if (readLine(line, lv)) {
        offset = lv.contentLength;
        column = columnOf(line, lv, offset);
    } else {
        offset = 0;
        column = 1;
    }
    // Setting the marker rather than the real column makes later up and down moves stick to the
    // end of each line, however long it is. Calling resetWantedColumns() here would lose that.
    wantedColumn = kWantLineEnd;
    wantedLogicalColumn = kWantLineEnd;
    return true;
}

bool CViewCursor::moveToLogicalLineStart()
{
    if (!lineMgr)
        return false;
    const int f = lineMgr->firstSegmentOf(line);
    if (f > 0)
        line = f;
    offset = 0;
    column = 1;
    wantedColumn = 1;
    wantedLogicalColumn = 1;
    return true;
}

bool CViewCursor::moveToFirstNonBlank(bool logical)
{
    if (!lineMgr)
        return false;
    // A caret left below the last layout line, for instance after text was removed, is first
    // brought back onto a text line.
    if (line > lastLineNo()) {
        line = lastTextLineNo();
        offset = 0;
    }
    const CEngineText *engine = lineMgr->engineText();
    // The blanks are counted in the engine's logical line because they may fill whole segments.
    // With 6 leading blanks wrapped at 4, the first non-blank lies in the second segment, which a
    // look at one layout line would miss. The found offset is then mapped back to the layout.
    if (logical && logicalLayout() && lineMgr->isLayoutMode() && engine) {
        const STextPos lp = lineMgr->toLogical(SLayoutPos(line, 0));
        int len = 0;
        const QChar *t = engine->getLineText(lp.line, len);
        if (!t) {
            offset = 0;
            column = 1;
            resetWantedColumns();
            return true;
        }
        const int cl = int(lineContentEnd(cu(t), len) - cu(t));
        int n = 0;
        while (n < cl && isSpaceOrTab(t[n].unicode()))
            ++n;
        const SLayoutPos target = lineMgr->toLayout(STextPos(lp.line, n));
        line = target.line;
        offset = target.offset;
        updateColumn(false);
        return true;
    }
    SLineView lv;
    if (!readLine(line, lv)) {
        offset = 0;
        column = 1;
        resetWantedColumns();
        return true;
    }
    int n = 0;
    while (n < lv.contentLength && isSpaceOrTab(lv.text[n].unicode()))
        ++n;
    // (After blanks, never inside a surrogate pair: updateColumn() without
    // reading the line again.)
    offset = n;
    column = columnOf(line, lv, offset, false);
    resetWantedColumns();
    return true;
}

// Moves a caret standing at or behind the content's end onto the last character, by a whole
// surrogate pair if need be. The wanted columns keep their values, so a later up or down move
// still aims at the column sought before.
bool CViewCursor::clampToLastChar()
{
    SLineView lv;
    if (offset <= 0 || !readLine(line, lv) || offset < lv.contentLength)
        return false;
    const int w = wantedColumn, wl = wantedLogicalColumn;
    offset = std::min(offset, lv.contentLength);
    if (offset > 0) {
        offset -= charUnitsBefore(lv.text, offset);
        column = columnOf(line, lv, offset);
    }
    wantedColumn = w;
    wantedLogicalColumn = wl;
    return true;
}

// ---------------------------------------------------------------------------
// Vertical

bool CViewCursor::moveUpRaw(int count, bool viStyle)
{
    if (!lineMgr)
        return false;
    if (!viStyle || !logicalLayout() || !lineMgr->isLayoutMode()) {
        int n = std::max(1, line - count);
        while (n > 1 && isImageLine(n))
            --n;
        line = std::min(n, lastTextLineNo());
        return true;
    }
    // By logical lines: from the first segment of each logical line to the
    // first segment of the text line above; hidden and spacer lines are not counted.
    int n = line;
    // The empty line after a final newline lies beyond lineCount() and belongs to no logical line,
    // so it is not looked up.
    if (n <= lineMgr->lineCount())
        n = lineMgr->firstSegmentOf(n);
    for (int i = 0; i < count && n > 1; ++i) {
        int m = n - 1;
        while (m > 1 && lineMgr->isNonTextLine(m))
            --m;
        if (lineMgr->isNonTextLine(m))
            break;
        n = lineMgr->firstSegmentOf(m);
    }
    line = std::max(1, n);
    return true;
}

bool CViewCursor::moveDownRaw(int count, bool viStyle)
{
    if (!lineMgr)
        return false;
    const int lastText = lastTextLineNo();
    if (!viStyle || !logicalLayout() || !lineMgr->isLayoutMode()) {
        // Like moveUpRaw(), this changes only the line. Counting goes by layout lines here, so
        // each wrapped segment is one step.
        int n = line + count;
        while (n < lastText && isImageLine(n))
            ++n;
        line = std::max(1, std::min(n, lastText));
        return true;
    }
    int n = line;
    const int size = lineMgr->lineCount();
    for (int i = 0; i < count; ++i) {
        if (n > size)
            break;
        // The line after a logical line's last segment begins the next one; lines without text in
        // between use up no count. As the loop may leave m at size + 1, the empty line after a
        // final newline can be reached, provided lastTextLineNo() includes it.
        int m = lineMgr->lastSegmentOf(n) + 1;
        while (m <= size && lineMgr->isNonTextLine(m))
            ++m;
        if (m > lastText)
            break;
        n = m;
    }
    line = std::min(n, lastText);
    return true;
}

// Puts the caret on the current line as near as it can to the wanted column. It reads the wanted
// columns but never changes them, so passing a short line on the way down does not lose the
// column: the next longer line gets it back.
void CViewCursor::applyWantedColumn(bool viStyle, bool boxMode)
{
    if (!lineMgr)
        return;
    const bool byLogical = viStyle && logicalLayout() && lineMgr->isLayoutMode();
    int sought = wantedColumn;
    SLineView lv;
    if (!boxMode && byLogical && lineMgr->getWrapWidth() > 0 && line <= lineMgr->lineCount()) {
        const int width = lineMgr->getWrapWidth();
        const int first = lineMgr->firstSegmentOf(line);
        const int last = lineMgr->lastSegmentOf(line);
        if (wantedLogicalColumn == kWantLineEnd) {
            line = last;
            sought = kWantLineEnd;
        } else {
            // The reverse of resetWantedColumns(): with width 80 and a wanted logical column of
            // 165, k is 164 / 80 = 2 and the column sought is 165 - 160 = 5. If the logical line
            // has only two segments, the caret goes to the end of its last one.
            const int k = std::max(0, (wantedLogicalColumn - 1) / width);
            if (first + k > last) {
                line = last;
                sought = kWantLineEnd;
            } else {
                line = first + k;
                sought = wantedLogicalColumn - width * k;
            }
        }
    }
    // The empty line after a final newline is handled here too. The offset can only be 0, but in
    // box mode the column keeps to the wanted one so that the box holds its edge.
    if (!readLine(line, lv) || line > lineMgr->lineCount()) {
        offset = 0;
        if (!boxMode)
            column = 1;
        else
            column = wantedColumn == kWantLineEnd ? 1 : wantedColumn;
        return;
    }
    int c = sought;
    // The text handed over ends at the content's end, so the search cannot place the caret behind
    // the newline.
    offset = lineMgr->textColumnToOffset(line, lv.text, lv.text + lv.contentLength, c, lv.indent);
    column = c;
    if (!boxMode) {
        const bool pastLast = offset >= lv.contentLength && lv.contentLength > 0;
        if (pastLast && (viStyle || !lv.hasNewline)) {
            // Onto the last character: vi never rests past it, and the end of
            // a wrapped segment is the start of the next one.
            offset = lv.contentLength - charUnitsBefore(lv.text, lv.contentLength);
            column = columnOf(line, lv, offset);
        }
    } else {
        // With the line end wanted, a box takes in each line up to its last character; otherwise
        // the column is the asked one even where the text is shorter, and offset and column then
        // no longer match.
        if (wantedColumn == kWantLineEnd)
            clampToLastChar();
        else
            column = wantedColumn;
    }
}

// Runs in two steps: moveUpRaw() picks the line, then applyWantedColumn() finds the offset in it.
// The reverse order would measure the old line.
bool CViewCursor::lineUp(int count, bool viStyle, bool boxMode)
{
    if (line <= 1)
        return false;
    moveUpRaw(count, viStyle);
    applyWantedColumn(viStyle, boxMode);
    return true;
}

bool CViewCursor::lineDown(int count, bool viStyle, bool boxMode)
{
    if (line >= lastTextLineNo())
        return false;
    moveDownRaw(count, viStyle);
    applyWantedColumn(viStyle, boxMode);
    return true;
}

bool CViewCursor::moveUpToFirstNonBlank(int count)
{
    if (line <= 1 && offset <= 0)
        return false;
    if (line > 1)
        moveUpRaw(count, true);
    // With lgcNumber set in layout mode the blanks are counted over the whole logical line,
    // otherwise over the layout line alone.
    return moveToFirstNonBlank(lineMgr && lineMgr->isLayoutMode() && lineMgr->params().lgcNumber);
}

bool CViewCursor::moveDownToFirstNonBlank(int count)
{
    if (!lineMgr || pos() == lineMgr->endPos())
        return false;
    if (line < lastTextLineNo())
        moveDownRaw(count, true);
    return moveToFirstNonBlank(lineMgr->isLayoutMode() && lineMgr->params().lgcNumber);
}

bool CViewCursor::moveToDocStart()
{
    if (line == 1 && offset == 0)
        return false;
    line = 1;
    offset = 0;
    updateColumn(false);
    return true;
}

bool CViewCursor::moveToDocEnd(bool lastLineStart)
{
    if (!lineMgr)
        return false;
    if (lastLineStart) {
        line = lastLineNo();
        offset = 0;
    } else {
        line = lastTextLineNo();
        SLineView lv;
        // The line after a final newline has no content, so its offset is 0 whatever readLine()
        // says about it.
        offset = (readLine(line, lv) && line <= lineMgr->lineCount()) ? lv.contentLength : 0;
    }
    updateColumn(false);
    return true;
}

// Takes the line number unchecked; the searches below pass a number from 1 to the last text line.
bool CViewCursor::gotoLineStart(int n)
{
    line = n;
    offset = 0;
    updateColumn(false);
    return true;
}

bool CViewCursor::isEmptyLine(int n) const
{
    SLineView lv;
    return readLine(n, lv) && lv.contentLength == 0;
}

bool CViewCursor::nextParagraph(int count)
{
    const int last = lastTextLineNo();
    if (line >= last)
        return false;
    int found = 0;
    bool prevEmpty = isEmptyLine(line);
    int n = line;
    while (n < last) {
        ++n;
        const bool empty = isEmptyLine(n);
        if (empty && !prevEmpty && ++found >= count)
            break;
        prevEmpty = empty;
    }
    return gotoLineStart(n);
}

bool CViewCursor::prevParagraph(int count)
{
    if (line <= 1)
        return false;
    int found = 0;
    bool belowEmpty = isEmptyLine(line);
    int n = line;
    while (n > 1) {
        --n;
        const bool empty = isEmptyLine(n);
        if (empty && !belowEmpty && ++found >= count)
            break;
        belowEmpty = empty;
    }
    return gotoLineStart(n);
}

// The brace must be the very first unit, so an indented one does not count.
bool CViewCursor::isBraceLine(int n) const
{
    SLineView lv;
    return readLine(n, lv) && lv.contentLength > 0 && lv.text[0] == QChar(u'{');
}

// Accepts optional blanks, a letter, further letters or digits, and then a colon directly after
// them. "  next1:" passes, "case 1:" fails at the space, and "std::x" is refused by the last test
// because a second colon follows.
bool CViewCursor::isLabelLine(int n) const
{
    SLineView lv;
    if (!readLine(n, lv))
        return false;
    int i = 0;
    while (i < lv.contentLength && isSpaceOrTab(lv.text[i].unicode()))
        ++i;
    if (i >= lv.contentLength || !isAsciiAlpha(lv.text[i].unicode()))
        return false;
    while (i < lv.contentLength && isAsciiAlnum(lv.text[i].unicode()))
        ++i;
    if (i >= lv.contentLength || lv.text[i] != QChar(u':'))
        return false;
    return !(i + 1 < lv.contentLength && lv.text[i + 1] == QChar(u':'));
}

bool CViewCursor::nextBraceLine(int count)
{
    const int last = lastTextLineNo();
    if (line >= last)
        return false;
    int n = line, found = 0;
    while (n < last) {
        ++n;
        if (isBraceLine(n) && ++found >= count)
            break;
    }
    return gotoLineStart(n);
}

bool CViewCursor::prevBraceLine(int count)
{
    if (line <= 1)
        return false;
    int n = line, found = 0;
    while (n > 1) {
        --n;
        if (isBraceLine(n) && ++found >= count)
            break;
    }
    return gotoLineStart(n);
}

bool CViewCursor::nextLabelLine(int count)
{
    const int last = lastTextLineNo();
    if (line >= last)
        return false;
    int n = line, found = 0;
    while (n < last) {
        ++n;
        if (isLabelLine(n) && ++found >= count)
            break;
    }
    return gotoLineStart(n);
}

bool CViewCursor::prevLabelLine(int count)
{
    if (line <= 1)
        return false;
    int n = line, found = 0;
    while (n > 1) {
        --n;
        if (isLabelLine(n) && ++found >= count)
            break;
    }
    return gotoLineStart(n);
}

// ---------------------------------------------------------------------------
// Words

namespace {
// Lets a set of classes travel as one unsigned value; the class number must be below the width of
// unsigned for the shift to be defined.
constexpr unsigned classBit(int cls)
{
    return 1u << cls;
}
// The classes of a WORD (W, B, E): all but the end, line ends and blanks.
constexpr unsigned kBigWordClasses =
    ~(classBit(kCharClassEnd) | classBit(kCharClassLineEnd) | classBit(kCharClassBlank));
constexpr unsigned kBlanksAndLineEnds = classBit(kCharClassBlank) | classBit(kCharClassLineEnd);
}  // namespace

// Moves the caret past all following units whose class is in the set, a whole segment at a time.
// Where the content ends, charClassAtCursor() decides whether the run goes on, so a word continues
// over a wrapped edge, and a newline is passed only if its class is in the set.
void CViewCursor::runRightOver(unsigned classes, bool stopAtTag)
{
    if (!lineMgr)
        return;
    const SLayoutPos start = pos();
    const CCharClassSet &set = CCharClassSet::cached(classes);
    // With stopAtTag a '<' ends the run once it has begun.
    const CCharClassSet &untilTag = stopAtTag ? CCharClassSet::cached(classes, u'<') : set;
    bool columnKnown = true;
    for (;;) {
        SLineView lv;
        if (!readLine(line, lv))
            break;
        const char16_t *t = cu(lv.text);
        const int end = lv.contentLength;
        int i = offset;
        // With stopAtTag the first unit is tested against the full set and the rest against the
        // set without '<'. A run that begins on '<' therefore takes that one and stops before the
        // next, instead of standing still.
        if (!stopAtTag)
            i = set.skipForward(t, i, end);
        else if (i < end && set.has(t[i]))
            i = untilTag.skipForward(t, i + 1, end);
        if (i != offset) {
            offset = i;
            columnKnown = false;
        }
        if (i < end)
            break;
        // The content's end: a line end, the end of the text, or the end of
        // a wrapped segment (the class of the next segment's first unit).
        if (!((classes >> charClassAtCursor()) & 1u) || !stepRightOnce())
            break;
        columnKnown = true;  // the step placed the column
        if (stopAtTag && getChar() == u'<')
            break;
    }
    // The column is not measured during the run. Inside a motion it is only marked stale, which
    // saves measuring after each of several runs; outside one it is settled at once, so callers
    // never see an old value.
    if (!columnKnown && pos() != start) {
        m_columnStale = true;
        if (!m_motion.inMotion)
            settleColumn();
    }
}

// Moves the caret back to the first unit of the run that ends before it. The caller has already
// stepped onto a character of the run, so the unit under the caret is not tested.
void CViewCursor::runLeftOver(unsigned classes, bool stopAtTag)
{
    if (!lineMgr)
        return;
    const SLayoutPos start = pos();
    const CCharClassSet &set = CCharClassSet::cached(classes);
    const CCharClassSet &untilTag = stopAtTag ? CCharClassSet::cached(classes, u'<') : set;
    for (;;) {
        SLineView lv;
        if (!readLine(line, lv))
            break;
        const char16_t *t = cu(lv.text);
        int i = std::min(offset, lv.length);
        auto tagHere = [&](int k) { return stopAtTag && k < lv.length && t[k] == u'<'; };
        if (!stopAtTag) {
            // A caret already on '<' stands at the start of its run and stays. Otherwise, in "(</"
            // with the caret on the slash, the scan halts after '<', which is then taken in as
            // well, and the caret rests at offset 1, leaving the parenthesis out.
            i = set.skipBackward(t, i);
        } else if (!tagHere(i)) {
            // The run takes a '<' before it and stops there.
            i = untilTag.skipBackward(t, i);
            if (i > 0 && t[i - 1] == u'<' && set.has(u'<'))
                --i;
        }
        offset = i;
        if (i > 0 || tagHere(0) || line <= 1 || lineMgr->isSegmentStart(line))
            break;
        // A wrapped segment's start: the run goes on at the end of the
        // segment before when its last unit belongs to it.
        SLineView prev;
        if (!readLine(line - 1, prev) || prev.hasNewline || prev.contentLength == 0
            || !set.has(prev.text[prev.contentLength - 1].unicode()))
            break;
        // The caret goes onto the last unit of the segment above, which was just found to belong
        // to the run, and the next pass scans on from there.
        --line;
        offset = prev.contentLength - 1;
    }
    if (pos() != start) {
        m_columnStale = true;
        if (!m_motion.inMotion)
            settleColumn();
    }
}

void CViewCursor::runRight(int cls)
{
    // Splitting at '<' is asked for only in these three classes, so that markup starts a word of
    // its own; runs of other classes are not affected.
    const bool html = lineMgr && lineMgr->params().htmlTag;
    runRightOver(classBit(cls), html && (cls == kCharClassBlank || cls == kCharClassWord || cls == kCharClassPunct));
}

// Passes one run of equal class per count, then blanks. Given "foo", two blanks, a newline and
// "bar", a plain move reaches "bar"; with noOperator false the last word's move stops at the line
// end. The words before the last always skip both blanks and line ends, so a count can span lines.
bool CViewCursor::wordForward(int count, bool crossLines, bool skipTrailingBlanks, bool noOperator)
{
    const CMotionScope motion(*this);
    const bool dollar = lineMgr && lineMgr->params().dollarPrefixWord;
    for (int i = 0; i < count; ++i) {
        const bool lastWord = i == count - 1;
        const int c = charClassAtCursor();
        if (c == kCharClassEnd)
            break;
        if (c == kCharClassLineEnd || c == kCharClassControl) {
            // A line end or control character is one step by itself; no run of them is formed.
            stepRightOnce();
        } else if (c == kCharClassKanji) {
            runRight(kCharClassKanji);
            // Iteration marks have a class of their own, yet belong to the kanji before them, so
            // they are taken in as part of the word.
            runRight(kCharClassIteration);
        } else if (c == kCharClassBlank || c == kCharClassWord || c == kCharClassPunct) {
            const SLayoutPos start = pos();
            const bool startsDollar = getChar() == u'$';
            runRight(c);
            // The '$' characters are classed as punctuation, so their run ends where the name
            // begins. It is joined with the name only if nothing but '$' is in it; other
            // punctuation leaves the name a word of its own.
            if (dollar && startsDollar && c == kCharClassPunct && charClassAtCursor() == kCharClassWord) {
                // A run of '$' only, followed by a name: one word.
                bool allDollar = true;
                QString run;
                if (lineMgr && lineMgr->getText(start, pos(), run, nullptr, true, false))
                    for (QChar ch : run)
                        if (ch != QChar(u'$'))
                            allDollar = false;
                if (allDollar)
                    runRight(kCharClassWord);
            }
        } else {
            runRight(c);
        }
        if (!lastWord || skipTrailingBlanks)
            runRight(kCharClassBlank);
        if (!lastWord || (crossLines && noOperator))
            runRightOver(kBlanksAndLineEnds);
    }
    return true;
}

bool CViewCursor::bigWordForward(int count, bool, bool noOperator)
{
    const CMotionScope motion(*this);
    for (int i = 0; i < count; ++i) {
        const int c = charClassAtCursor();
        if (c == kCharClassEnd)
            break;
        if ((kBigWordClasses >> c) & 1u) {
            runRightOver(kBigWordClasses);
            const int ended = charClassAtCursor();
            if (noOperator || i < count - 1) {
                runRightOver(kBlanksAndLineEnds);
            } else if (ended == kCharClassBlank) {
                // Under an operator the last WORD's blanks go, not the
                // line end after them (as with w).
                runRightOver(classBit(kCharClassBlank));
            }
        } else {
            // Starting on a blank or line end there is no WORD to pass; the blanks and line ends
            // up to the next one make up the whole step, with or without an operator.
            stepRightOnce();
            runRightOver(kBlanksAndLineEnds);
        }
    }
    return true;
}

// Steps left before looking at anything, so a caret at a word's start goes on to the previous
// word. In "foo bar" from offset 4 it steps to the blank at 3, on to 2, and the run then ends at
// 0. With lineEndsAreBlanks false a line end is a stop of its own.
bool CViewCursor::wordBackward(int count, bool lineEndsAreBlanks)
{
    const CMotionScope motion(*this);
    const bool html = lineMgr && lineMgr->params().htmlTag;
    const bool dollar = lineMgr && lineMgr->params().dollarPrefixWord;
    auto isSkip = [&](int k) { return k == kCharClassBlank || (lineEndsAreBlanks && k == kCharClassLineEnd); };
    for (int i = 0; i < count; ++i) {
        if (isAtDocStart())
            break;
        stepLeftOnce();
        while (!isAtDocStart() && isSkip(charClassAtCursor()))
            stepLeftOnce();
        const int c = charClassAtCursor();
        // Only blanks were left up to the start of the text, so the caret rests there and further
        // counts have nothing to do.
        if (c == kCharClassEnd || isSkip(c))
            break;
        if (c == kCharClassLineEnd || c == kCharClassControl)
            continue;
        runLeftOver(classBit(c), html && (c == kCharClassBlank || c == kCharClassWord || c == kCharClassPunct));
        if (c == kCharClassWord && dollar) {
            // The counterpart of the '$' rule in wordForward(): the prefix belongs to the name.
            // prevChar() gives 0 at offset 0, so the loop stays within the layout line.
            while (prevChar() == u'$')
                stepLeftOnce();
        }
    }
    resetWantedColumns();
    return true;
}

bool CViewCursor::bigWordBackward(int count)
{
    const CMotionScope motion(*this);
    for (int i = 0; i < count; ++i) {
        if (isAtDocStart())
            break;
        stepLeftOnce();
        // Blanks and line ends are both passed here, so unlike wordBackward() there is no stop at
        // an empty line.
        while (!isAtDocStart() && !((kBigWordClasses >> charClassAtCursor()) & 1u))
            stepLeftOnce();
        if ((kBigWordClasses >> charClassAtCursor()) & 1u)
            runLeftOver(kBigWordClasses);
    }
    resetWantedColumns();
    return true;
}

// Leaves the caret just behind the word's last character, after passing any blanks before the
// word; wordEnd() steps back from there. At a line end it moves over that alone. False means that
// nothing was left to pass.
bool CViewCursor::moveToWordEnd()
{
    const CMotionScope motion(*this);
    const SLayoutPos start = pos();
    runRight(kCharClassBlank);
    const int c = charClassAtCursor();
    if (c == kCharClassEnd) {
    } else if (c == kCharClassLineEnd || c == kCharClassControl) {
        stepRightOnce();
    } else if (c == kCharClassKanji) {
        runRight(kCharClassKanji);
        runRight(kCharClassIteration);
    } else if (c == kCharClassWord || c == kCharClassPunct) {
        const bool dollar = lineMgr && lineMgr->params().dollarPrefixWord;
        const SLayoutPos runStart = pos();
        runRight(c);
        if (dollar && c == kCharClassPunct && charClassAtCursor() == kCharClassWord) {
            QString run;
            // If the text of the run cannot be fetched, allDollar is false and the name is not
            // joined.
            bool allDollar = lineMgr && lineMgr->getText(runStart, pos(), run, nullptr, true, false);
            for (QChar ch : run)
                if (ch != QChar(u'$'))
                    allDollar = false;
            if (allDollar)
                runRight(kCharClassWord);
        }
    } else {
        runRight(c);
    }
    return pos() != start;
}

bool CViewCursor::wordEnd(int count)
{
    const CMotionScope motion(*this);
    if (charClassAtCursor() == kCharClassEnd)
        return false;
    // Stepping off the current character first lets a caret on a word's last character reach the
    // next word. In "ab cd" from offset 1 the caret goes to 2, over the blank to 3, to the word's
    // end at 5, and the final step back puts it on the d at 4.
    stepRightOnce();
    for (int i = 0; i < count; ++i) {
        runRightOver(kBlanksAndLineEnds);
        if (charClassAtCursor() == kCharClassEnd)
            break;
        moveToWordEnd();
    }
    stepLeftOnce();
    resetWantedColumns();
    return true;
}

bool CViewCursor::bigWordEnd(int count)
{
    const CMotionScope motion(*this);
    if (charClassAtCursor() == kCharClassEnd)
        return false;
    stepRightOnce();
    for (int i = 0; i < count; ++i) {
        runRightOver(kBlanksAndLineEnds);
        if (charClassAtCursor() == kCharClassEnd)
            break;
        // Works as in wordEnd(), but the run takes in words, punctuation and all else up to a
        // blank or line end.
        runRightOver(kBigWordClasses);
    }
    stepLeftOnce();
    resetWantedColumns();
    return true;
}

bool CViewCursor::moveToWordStart()
{
    if (isAtDocStart())
        return false;
    CViewCursor copy = *this;
    copy.wordBackward(1, false);
    if (copy.isAtDocEnd()) {
        *this = copy;
        return true;
    }
    CViewCursor probe = copy;
    // Tells whether the caret already is at a word's start: going one word back and one forward
    // then leads to the same place. In "foo bar" offset 4 gives 0 and 4 again, so nothing moves;
    // offset 5 gives 4 and then the end, so the caret goes to 4.
    probe.wordForward(1, true, true, true);
    if (probe.pos() == pos())
        return false;
    *this = copy;
    return true;
}

// Passes blanks to the left, then goes to the start of the word there, within the layout line
// only. In "foo.bar " the caret goes from offset 8 to 4. On punctuation or a line end it stops
// after the first such character.
bool CViewCursor::wordStartBack()
{
    if (isAtDocStart())
        return false;
    stepLeftOnce();
    while (!isAtDocStart() && charClassAtCursor() == kCharClassBlank)
        stepLeftOnce();
    if (charClassAtCursor() == kCharClassWord) {
        while (offset > 0 && getCharClass(prevChar()) == kCharClassWord)
            stepLeftOnce();
    }
    resetWantedColumns();
    return true;
}

// ---------------------------------------------------------------------------
// Cells

STextPos CViewCursor::logicalPos() const
{
    if (lineMgr)
        return lineMgr->toLogical(pos());
    // Without a layout the caret's own line and offset are taken as the logical position.
    return STextPos(line, offset);
}

void CViewCursor::moveToLogical(const STextPos &p)
{
    moveToPos(lineMgr ? lineMgr->toLayout(p) : SLayoutPos(p.line, p.offset));
}

bool CViewCursor::nextCell(int count)
{
    const CEngineText *e = lineMgr ? lineMgr->engineText() : nullptr;
    if (!e)
        return false;
    bool moved = false;
    for (int i = 0; i < count; ++i) {
        if (isAtDocEnd())
            break;
        const STextPos lp = logicalPos();
        // The first cell that starts after the caret.
        const std::vector<int> &starts = lineMgr->cellStartsOf(lp.line, lp.offset);
        // The search needs the starts in rising order. With starts 0, 4 and 9 a caret at 4 goes to
        // 9, while one at 9 finds none and moves on to the next line, or to the end of the text
        // from the last line.
        const auto it = std::upper_bound(starts.begin(), starts.end(), lp.offset);
        if (it != starts.end())
            moveToLogical(STextPos(lp.line, *it));
        else if (lp.line < e->lineCount()) {
            // The next line's first cell: the first column of its box.
            moveToLogical(STextPos(lp.line + 1, 0));
            // Set after moveToLogical(), which computes a column of its own; the wanted columns
            // are taken from this value after the loop.
            column = 1;
        } else
            moveToDocEnd(false);
        moved = true;
    }
    resetWantedColumns();
    return moved;
}

bool CViewCursor::prevCell(int count)
{
    if (!lineMgr || !lineMgr->getEngine())
        return false;
    bool moved = false;
    for (int i = 0; i < count; ++i) {
        const STextPos lp = logicalPos();
        if (lp.offset == 0) {
            if (lp.line <= 1)
                break;
            // From a line's start the caret goes to the start of the last cell above. back()
            // relies on the list of starts holding at least one entry.
            moveToLogical(STextPos(lp.line - 1, lineMgr->cellStartsOf(lp.line - 1).back()));
            moved = true;
            continue;
        }
        const std::vector<int> &starts = lineMgr->cellStartsOf(lp.line, lp.offset);
        // Start of the cell holding the cursor, or of the one before it.
        auto cellStart = [&](int offset) { return *(std::upper_bound(starts.begin(), starts.end(), offset) - 1); };
        // With starts 0, 4 and 9 a caret at 6 goes to 4, the start of its own cell. A caret
        // already at 4 looks up offset 3 instead and goes to 0. Offset 0 was handled above, so the
        // lookup one unit back stays in range, as long as the first start is 0.
        int start = cellStart(lp.offset);
        if (start == lp.offset)
            start = cellStart(lp.offset - 1);
        moveToLogical(STextPos(lp.line, start));
        moved = true;
    }
    resetWantedColumns();
    return moved;
}
