/*
 * Draws and erases ruled lines one two-column cell at a time, by measuring a layout line into
 * display columns and replacing the units that cover a cell. A pen step reads the connection bits
 * of the neighbouring cells, derives the new text of the cell it leaves and the cell it enters,
 * writes them and moves the cursor; the box frame is a walk of such steps. Inserted rows and
 * columns are built from the bits of the existing lines instead. Columns count from 1 and offsets
 * from 0, and an edit can make offsets stale, so lines are measured again for the next one.
 */
#include "edit/ruledpen.h"

#include "edit/editops.h"
#include "edit/ruledline.h"
#include "edit/vihost.h"
#include "engine/unitaccess.h"
#include "view/layoutparams.h"
#include "view/layoutpos.h"
#include "view/viewcore.h"

#include <vector>

namespace {

// The content of a layout line with the display column at which each unit
// starts (the low half of a surrogate pair shares its pair's column and has
// width 0); starts[content] is the column after the text.
struct SLineColumns {
    QString text;
    int content = 0;
    std::vector<int> starts;
    std::vector<int> widths;
};

// Fails just for a line number outside the document; an empty line succeeds with content 0 and a
// single start of 1. A narrow letter, a ruled character and another narrow letter give the starts
// 1, 2, 4 and 5, the last being the end column.
bool lineColumns(const CViewLineMgr &m, int line, SLineColumns &out)
{
    const QChar *text = nullptr, *contentEnd = nullptr;
    int len = 0;
    if (line < 1 || line > m.endPos().line)
        return false;
    if (!m.getLineTrimmed(line, text, len, contentEnd) || !text || !contentEnd)
        text = contentEnd = nullptr;  // an empty last line
    out.content = text ? int(contentEnd - text) : 0;
    out.text = QString(text, out.content);
    // The extra entry keeps starts[content] valid even for an empty text, and the zeros remain as
    // the widths of low surrogates.
    out.starts.assign(size_t(out.content) + 1, 1);
    out.widths.assign(size_t(out.content) + 1, 0);
    const SLayoutParams &p = m.params();
    int col = 1;
    for (int i = 0; i < out.content;) {
        const int units = charUnitsAt(out.text.constData(), i, out.content);
        // The width call takes the running column, so the line has to be measured from left to
        // right.
        const int w = unitWidthAt(p, out.text.constData(), i, out.content, col);
        out.starts[size_t(i)] = col;
        out.widths[size_t(i)] = w;
        if (units == 2)
            out.starts[size_t(i) + 1] = col;
        i += units;
        col += w;
    }
    out.starts[size_t(out.content)] = col;
    return true;
}

// A negative count gives an empty string, so callers can pass a column difference unchecked.
QString spaces(int n)
{
    return QString(std::max(0, n), QLatin1Char(' '));
}

}  // namespace

CRuledLineOps::CRuledLineOps(IViHost *host, CViewCore *core, int weight)
    : m_host(host), m_core(core), m_weight(weight == 2 ? 2 : 1)
{
}

int CRuledLineOps::columnOf(const SLayoutPos &pos) const
{
    SLineColumns lc;
    if (!lineColumns(*m_core->getLineMgr(), pos.line, lc))
        return 1;
    const int off = std::clamp(pos.offset, 0, lc.content);
    return lc.starts[size_t(off)];
}

// A column inside a wide character yields the character after it: with starts 1, 2 and 4, column 3
// gives offset 2. A column past the text gives the text's length.
int CRuledLineOps::offsetAtColumn(int line, int column) const
{
    SLineColumns lc;
    if (!lineColumns(*m_core->getLineMgr(), line, lc))
        return 0;
    for (int i = 0; i < lc.content; ++i)
        if (lc.starts[size_t(i)] >= column)
            return i;
    return lc.content;
}

// The character must start exactly at the column; a ruled character starting at column 2 gives 0
// when asked for at 3. Lines outside the document also give 0, so callers may ask for the line
// above the first or below the last.
int CRuledLineOps::cellBitsAt(int line, int column) const
{
    SLineColumns lc;
    if (!lineColumns(*m_core->getLineMgr(), line, lc))
        return 0;
    for (int i = 0; i < lc.content; ++i)
        if (lc.starts[size_t(i)] == column)
            return ruledCharBits(lc.text[i].unicode());
    return 0;
}

// The character in the cursor cell itself is not read, only what surrounds it.
SRuledNeighbours CRuledLineOps::ruledNeighbourBits() const
{
    SRuledNeighbours nb;
    const SLayoutPos pos = m_core->getCursorPos();
    SLineColumns lc;
    if (!lineColumns(*m_core->getLineMgr(), pos.line, lc))
        return nb;
    const int c = columnOf(pos);
    nb.up = cellBitsAt(pos.line - 1, c);
    nb.down = cellBitsAt(pos.line + 1, c);
    // The cells two columns to the left and right (the units next to the
    // cursor's when the cursor stands on a ruled character; over blanks the
    // cell, not the next blank).
    nb.left = c > 2 ? cellBitsAt(pos.line, c - 2) : 0;
    nb.right = cellBitsAt(pos.line, c + 2);
    // Each neighbour's facing side is moved to the opposite side of the cursor cell. A thin
    // vertical line above (0x44) gives 0x40 and a thin horizontal one on the left (0x11) gives
    // 0x10, so implied is 0x50, a corner open to the top and left.
    nb.implied = (((nb.up >> 2) & 3) << 6) | (((nb.down >> 6) & 3) << 2) | ((nb.left & 3) << 4) | ((nb.right >> 4) & 3);
    return nb;
}

// Callers must take the cell's offset from the result, since padding or a prefix can put it
// further right than the first unit replaced.
int CRuledLineOps::putCellAt(int line, const QString &t, int c)
{
    CViewLineMgr *m = m_core->getLineMgr();
    SLineColumns lc;
    if (!lineColumns(*m, line, lc))
        return 0;
    CEditOps ops(m_host, m_core);
    const int endColumn = lc.starts[size_t(lc.content)];
    // With "ab" the end column is 3, so a cell at column 5 gets two spaces before it and starts at
    // offset 4. A blank cell writes nothing, which avoids trailing spaces, and the result is then
    // the end of the text rather than column c.
    if (c >= endColumn) {
        // Beyond the text: spaces up to the column, then the cell unless blank.
        if (t.trimmed().isEmpty())
            return lc.content;
        const QString pad = spaces(c - endColumn);
        ops.replaceText(SLayoutPos(line, lc.content), SLayoutPos(line, lc.content), pad + t);
        return lc.content + int(pad.size());
    }
    // The character covering column c (the first unit of a pair).
    int i = 0;
    // This runs on to the low half of a pair, because both halves share a start; the next loop
    // steps back so that the pair is not split.
    while (i + 1 < lc.content && lc.starts[size_t(i) + 1] <= c)
        ++i;
    while (i > 0 && lc.starts[size_t(i) - 1] == lc.starts[size_t(i)])
        --i;
    // Fills the columns between the start of the covering character and c. For a wide character at
    // columns 3 and 4 with c = 4, one space takes the place of column 3.
    const QString prefix = spaces(c - lc.starts[size_t(i)]);
    // Up to column c + 2; a character (not a tab) that reaches beyond it is
    // taken as well and made up for with spaces so later columns stay.
    int j = i;
    QString suffix;
    // A wide character at columns 5 and 6 with c = 4 reaches 7, one past the cell's end at 6, so
    // one space follows the cell. A tab reaching beyond the cell stays behind it and absorbs the
    // change, as it still ends at the same tab stop.
    while (j < lc.content && lc.starts[size_t(j)] < c + 2) {
        const int reach = lc.starts[size_t(j)] + lc.widths[size_t(j)];
        if (reach > c + 2) {
            if (lc.text[j] == u'\t')
                break;
            suffix = spaces(reach - (c + 2));
        }
        ++j;
        while (j < lc.content && lc.starts[size_t(j)] == lc.starts[size_t(j) - 1])
            ++j;  // the low half of a pair goes with it
    }
    ops.replaceText(SLayoutPos(line, i), SLayoutPos(line, j), prefix + t + suffix);
    return i + int(prefix.size());
}

void CRuledLineOps::putRuledCell(const QString &text, int column)
{
    const int line = m_core->getCursorPos().line;
    const int off = putCellAt(line, text, column);
    m_core->setCursorPos(SLayoutPos(line, off));
}

// The refusals come before the first edit, so a false result means that the text is unchanged,
// though the selection may already be cancelled.
bool CRuledLineOps::step(EDir dir, bool erase)
{
    CViewLineMgr *m = m_core->getLineMgr();
    CEditOps ops(m_host, m_core);
    if (!m || !ops.isEditable())
        return false;
    m_core->cancelSelection();
    const SLayoutPos pos = m_core->getCursorPos();
    const int last = m->endPos().line;  // an empty line after a final newline counts
    const int c = columnOf(pos);
    // 1. Refused steps.
    if ((dir == DirUp && erase && pos.line <= 1) || (dir == DirDown && erase && pos.line >= last))
        return false;
    if (dir == DirLeft && c <= 1)
        return false;
    // In a wrapped layout the entered cell must fit: with a wrap width of 80, column 76 is the
    // last from which a right step is allowed.
    if (dir == DirRight && m->layoutKind() != LayoutNone && m->getWrapWidth() < c + 4)
        return false;
    // 2. The new texts of both cells.
    const int w = erase ? 0 : m_weight;
    // The bits are read before either cell is written, because the first write would change what
    // the second sees.
    const SRuledNeighbours nb = ruledNeighbourBits();
    // Both arrays are indexed by EDir and must keep its order; kBack holds the side of the entered
    // cell that faces back to the cursor.
    static constexpr int kSide[4] = {RuledSideUp, RuledSideDown, RuledSideLeft, RuledSideRight};
    static constexpr int kBack[4] = {RuledSideDown, RuledSideUp, RuledSideRight, RuledSideLeft};
    const int nextBits = dir == DirUp ? nb.up : dir == DirDown ? nb.down : dir == DirLeft ? nb.left : nb.right;
    // The cell being left is rebuilt from what its neighbours offer, while the entered cell keeps
    // its own lines. Only the entered cell may get the pen head.
    const QString cur = mergeRuledCell(nb.implied, kSide[dir], w, false);
    const QString next = mergeRuledCell(nextBits, kBack[dir], w, !erase);
    SLineColumns lc;
    lineColumns(*m, pos.line, lc);
    // Erasing at the end of the text skips the cursor cell, as lines offered by the neighbours
    // could otherwise append a new cell there.
    const bool writeCur = !(erase && pos.offset >= lc.content);

    CEditOps::CUndoStep undo(ops);
    SLayoutPos to;
    switch (dir) {
    case DirLeft:
        if (writeCur)
            putCellAt(pos.line, cur, c);
        to = SLayoutPos(pos.line, putCellAt(pos.line, next, c - 2));
        break;
    case DirRight:
        putCellAt(pos.line, next, c + 2);
        if (writeCur)
            putCellAt(pos.line, cur, c);
        // Writing the cursor cell may have shortened the line, so the entered cell is looked up by
        // column. In four blanks with c = 1 it is first written at offset 2, and moves to 1 when
        // two blanks become one character.
        to = SLayoutPos(pos.line, offsetAtColumn(pos.line, c + 2));
        break;
    case DirUp:
        if (writeCur)
            putCellAt(pos.line, cur, c);
        if (pos.line == 1) {
            // The c - 1 spaces are one column each, so the new cell starts at column c and at
            // offset c - 1.
            ops.replaceText(SLayoutPos(1, 0), SLayoutPos(1, 0), spaces(c - 1) + next + ops.newline());
            to = SLayoutPos(1, c - 1);
        } else {
            to = SLayoutPos(pos.line - 1, putCellAt(pos.line - 1, next, c));
        }
        break;
    case DirDown:
        if (writeCur)
            putCellAt(pos.line, cur, c);
        if (pos.line >= last) {
            // The end is read after the cursor cell was written, since that write may have changed
            // the length of the last line.
            const SLayoutPos end = m->endPos();
            ops.replaceText(end, end, ops.newline() + spaces(c - 1) + next);
            to = SLayoutPos(pos.line + 1, c - 1);
        } else {
            to = SLayoutPos(pos.line + 1, putCellAt(pos.line + 1, next, c));
        }
        break;
    }
    m_core->setCursorPos(to);
    m_host->redraw();
    return true;
}

bool CRuledLineOps::ruledUp(bool erase, bool undoGroup)
{
    (void)undoGroup;  // a step is always one undo step
    return step(DirUp, erase);
}

bool CRuledLineOps::ruledDown(bool erase, bool undoGroup)
{
    (void)undoGroup;
    return step(DirDown, erase);
}

bool CRuledLineOps::ruledLeft(bool erase)
{
    return step(DirLeft, erase);
}

bool CRuledLineOps::ruledRight(bool erase)
{
    return step(DirRight, erase);
}

// The pen walks right, down, left and up, and ends with a step that closes the starting corner.
bool CRuledLineOps::drawBoxRuled()
{
    CViewLineMgr *m = m_core->getLineMgr();
    CEditOps ops(m_host, m_core);
    if (!m || !ops.isEditable() || m_core->selectionKind != SelectionBox)
        return false;
    int top = 0, bottom = 0, left = 0, right = 0;
    // The rectangle has to be read before the selection it describes is cancelled.
    ops.getBoxRect(top, bottom, left, right);
    m_core->cancelSelection();
    if (m->layoutKind() != LayoutNone) {
        left = std::min(left, m->getWrapWidth());
        right = std::min(right, m->getWrapWidth());
    }
    // Encloses the undo steps that the single pen steps open.
    CEditOps::CUndoStep undo(ops);
    SLineColumns lc;
    lineColumns(*m, top, lc);
    // The cursor is an offset and cannot stand beyond the text, so a short top line is first
    // filled up to the left column.
    const int endColumn = lc.starts[size_t(lc.content)];
    if (endColumn < left)
        ops.replaceText(SLayoutPos(top, lc.content), SLayoutPos(top, lc.content), spaces(left - endColumn));
    m_core->setCursorPos(SLayoutPos(top, offsetAtColumn(top, left)));
    const auto column = [this] { return columnOf(m_core->getCursorPos()); };
    const auto line = [this] { return m_core->getCursorPos().line; };
    // Two cells side by side need four columns. From column 1 to 6 the pen stops at 5; from 1 to 5
    // it stops at 3, leaving an odd last column unused. A refused step also ends a loop, which
    // would otherwise not finish.
    if (right - left + 1 >= 4) {
        while (column() < right - 2 && ruledRight(false)) {
        }
        if (top == bottom) {
            // Stepping back rewrites the last cell as the one being left, so it loses its pen
            // head.
            ruledLeft(false);
        } else {
            while (line() < bottom && ruledDown(false)) {
            }
            while (column() > left && ruledLeft(false)) {
            }
            while (line() > top && ruledUp(false)) {
            }
            // The cells below and to the right now both offer a line, so leaving the starting cell
            // rebuilds it as a corner.
            ruledRight(false);
        }
    } else {
        // A box several lines high but too narrow for two cells gets a single vertical line, and
        // the step back up redraws its lower end.
        while (line() < bottom && ruledDown(false)) {
        }
        ruledUp(false);
    }
    m_host->redraw();
    return true;
}

bool CRuledLineOps::insertRuledRow(bool after)
{
    CViewLineMgr *m = m_core->getLineMgr();
    CEditOps ops(m_host, m_core);
    if (!m || !ops.isEditable())
        return false;
    if (m_core->selectionKind == SelectionBox)
        return insertRuledColumn(after);
    const SLayoutPos pos = m_core->getCursorPos();
    const int cursorColumn = columnOf(pos);
    SLineColumns lc;
    if (!lineColumns(*m, pos.line, lc))
        return false;
    // The new line: tabs stay, lines crossing the row continue, all else blank.
    const int side = after ? 2 : 6;
    QString row;
    // The offset just after the last vertical line placed left of the cursor column; the cursor
    // goes there, or to the line start when there is none.
    int lastRuledEnd = 0;
    for (int i = 0; i < lc.content; ++i) {
        const QChar ch = lc.text[i];
        if (lc.widths[size_t(i)] == 0)
            continue;
        // What precedes the tab keeps its width in the new row, so the copied tab reaches the same
        // stop.
        if (ch == u'\t') {
            row += ch;
            continue;
        }
        // A row after looks at the down side and a row before at the up side. A thin top left
        // corner (0x05) thus continues as a vertical line below and as two spaces above.
        const int weight = (ruledCharBits(ch.unicode()) >> side) & 3;
        if (weight) {
            row += QChar(weight == 2 ? 0x2503 : 0x2502);
            if (lc.starts[size_t(i)] < cursorColumn)
                lastRuledEnd = int(row.size());
        } else {
            row += spaces(lc.widths[size_t(i)]);
        }
    }
    CEditOps::CUndoStep undo(ops);
    int newLine = pos.line;
    if (!after) {
        ops.replaceText(SLayoutPos(pos.line, 0), SLayoutPos(pos.line, 0), row + ops.newline());
    } else if (pos.line < m->endPos().line) {
        newLine = pos.line + 1;
        ops.replaceText(SLayoutPos(newLine, 0), SLayoutPos(newLine, 0), row + ops.newline());
    } else {
        // No line follows to insert in front of, so the newline goes before the row.
        newLine = pos.line + 1;
        const SLayoutPos end = m->endPos();
        ops.replaceText(end, end, ops.newline() + row);
    }
    m_core->setCursorPos(SLayoutPos(newLine, lastRuledEnd));
    m_host->redraw();
    return true;
}

// Reached only through insertRuledRow, which has already checked that the text is editable and a
// box is selected.
bool CRuledLineOps::insertRuledColumn(bool after)
{
    CViewLineMgr *m = m_core->getLineMgr();
    CEditOps ops(m_host, m_core);
    int top = 0, bottom = 0, left = 0, right = 0;
    ops.getBoxRect(top, bottom, left, right);
    const int sideShift = after ? 0 : 4;
    {
        // Plain insertions: the ruled-line protection of typed text does not apply.
        CEditOps::CUndoStep undo(ops);
        // The box may extend below the text, so the loop also stops at the last line.
        for (int n = top; n <= bottom && n <= m->endPos().line; ++n) {
            // Only the cell at the box's left edge counts: its right side for a column after, its
            // left side for one before. A thin junction open to the top, right and bottom (0x45)
            // gives a line after it and two spaces before it.
            const int weight = (cellBitsAt(n, left) >> sideShift) & 3;
            const QString cell = weight == 2 ? QStringLiteral("━") : weight == 1 ? QStringLiteral("─") : spaces(2);
            ops.insertAtColumn(n, after ? left + 2 : left, cell, true);
        }
    }
    // The box grows by the new column.
    if (m_core->boxAnchorColumn >= m_core->boxCornerColumn)
        m_core->boxAnchorColumn += 2;
    else
        m_core->boxCornerColumn += 2;
    m_core->selectionKind = SelectionBox;
    m_host->redraw();
    return true;
}
