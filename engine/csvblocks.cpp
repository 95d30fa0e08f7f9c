// The table blocks of the cell view mode, their upkeep after raw edits and
// the cell commands.

#include "engine/appservices.h"
#include "engine/cell_iterator.h"
#include "engine/enginecsv.h"

#include <QStringList>

#include <algorithm>
#include <climits>

namespace {

// The pair of row flags that classifyCsvLine clears together before it sets them again. The block
// upkeep below reads these flags from the line records instead of parsing the text a second time.
constexpr quint32 kCsvBits = LineFlags::CsvRow | LineFlags::CsvHeader;

bool isQuote(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

// The limit is compared with last - first, so the default of 100 still lets a block of 101 lines
// be measured in full.
int csvLimit(const CTypeSettings *ts)
{
    return appServices().typeInt(ts, QStringLiteral("CSVAutoReductionRecLimit"), 100);
}

// The parsed cells of a line with their offsets (content without separators).
struct SCellSpan {
    int start = 0;   // offset of the cell in the line
    int length = 0;  // units without the separator
    bool last = false;
};

// Offsets count from the start of the line and stay usable only until that line is edited, so
// moveCsvColumn takes them anew for each line.
std::vector<SCellSpan> cellSpans(const QChar *t, int len, char16_t sep)
{
    std::vector<SCellSpan> v;
    for (const_cell_iterator it(t, t + len, sep); !it.isEnd(); ++it)
        v.push_back({it.offsetInLine(), it.contentLength(), it.isLast()});
    return v;
}

}  // namespace

// A setting of 0 means no separator was chosen; the comma then stands in, so the parsers here get
// a usable character.
char16_t CEngineCsv::csvSeparator() const
{
    const char16_t c = appServices().cellSeparator(m_typeSettings);
    return c ? c : u',';
}

QString CEngineCsv::csvHeaderText() const
{
    return appServices().typeString(m_typeSettings, QStringLiteral("CSVHeaderStartChar"), QString());
}

bool CEngineCsv::csvMode() const
{
    return m_typeSettings && appServices().typeBool(m_typeSettings, QStringLiteral("ViewCSVMode"));
}

// A line counts as a row when it has at least two cells, which shows as a first cell that is not
// also the last. Both flags are cleared before that test, so a line that lost its separator also
// loses its old marks. A header must be a row too: its first cell starts with the header text, and
// an empty header text turns headers off.
bool CEngineCsv::classifyCsvLine(int line, char16_t separator, const QString &header)
{
    SLineRecord *r = lineRecord(line);
    if (!r)
        return false;
    int len = 0;
    const QChar *t = getLineText(line, len);
    const_cell_iterator it(t, t + len, separator, !header.isEmpty());
    const bool cells = !it.isEnd() && !it.isLast();
    r->flags &= ~kCsvBits;
    if (!cells)
        return false;
    r->flags |= LineFlags::CsvRow;
    if (!header.isEmpty() && it.text().startsWith(header))
        r->flags |= LineFlags::CsvHeader;
    return true;
}

// Relies on the CsvRow flags being current, since lines without the flag are skipped unparsed.
// Widths start from nothing, so columns can shrink here, unlike in widenCsvColumns. Rows with cell
// widths 1, 3 and 4, 1 give 4, 3.
void CEngineCsv::measureCsvBlock(SCsvBlock &b, char16_t separator, bool displayWidths) const
{
    b.widths.clear();
    int lastCell = b.first;
    for (int line = b.first; line <= b.last && line <= lineCount(); ++line) {
        const SLineRecord *r = lineRecord(line);
        if (!r || !(r->flags & LineFlags::CsvRow))
            continue;
        lastCell = line;
        int len = 0;
        const QChar *t = getLineText(line, len);
        for (const_cell_iterator it(t, t + len, separator); !it.isEnd(); ++it) {
            const size_t j = size_t(it.index());
            if (b.widths.size() <= j)
                b.widths.resize(j + 1, 0);
            b.widths[j] = std::max(b.widths[j], displayWidths ? it.textWidth() : it.rawWidth());
        }
    }
    // Trailing lines that are no rows drop out of the block. With no row at all the block ends on
    // its first line.
    b.last = lastCell;
    b.flags &= ~SCsvBlock::StaleFlag;
}

// Separator 0 and a null header mean the type settings decide; a pointer to an empty header means
// no line is a header. This pass also sets the row flags of every line, and leaves the blocks
// sorted by first line without overlap, which findCsvBlockIndex needs for its binary search.
void CEngineCsv::rebuildCsvBlocks(char16_t separator, bool displayWidths, const QString *header)
{
    m_csvBlocks.clear();
    const char16_t sep = separator ? separator : csvSeparator();
    const QString head = header ? *header : csvHeaderText();
    const int n = lineCount();
    for (int line = 1; line <= n; ++line) {
        if (!classifyCsvLine(line, sep, head))
            continue;
        const bool isHeader = lineRecord(line)->flags & LineFlags::CsvHeader;
        // Only the first block can lack a header row, because later blocks open on a header alone.
        // updateCsvAfterEdit keeps the same rule.
        if (isHeader || m_csvBlocks.empty()) {
            SCsvBlock b;
            b.flags = quint16(SCsvBlock::StaleFlag | (isHeader ? SCsvBlock::HeaderFlag : 0));
            b.first = b.last = line;
            m_csvBlocks.push_back(std::move(b));
        }
        SCsvBlock &b = m_csvBlocks.back();
        // Lines that are no rows but lie between two rows of a block become part of it, as last
        // jumps over them.
        b.last = line;
        int len = 0;
        const QChar *t = getLineText(line, len);
        for (const_cell_iterator it(t, t + len, sep); !it.isEnd(); ++it) {
            const size_t j = size_t(it.index());
            if (b.widths.size() <= j)
                b.widths.resize(j + 1, 0);
            b.widths[j] = std::max(b.widths[j], displayWidths ? it.textWidth() : it.rawWidth());
        }
    }
    m_csvBlocksValid = true;
}

int CEngineCsv::findCsvBlockIndex(int line) const
{
    auto it = std::upper_bound(
        m_csvBlocks.begin(), m_csvBlocks.end(), line, [](int l, const SCsvBlock &b) { return l < b.first; });
    return it == m_csvBlocks.begin() ? 0 : int(it - m_csvBlocks.begin()) - 1;
}

// Does not check that the block contains the line: a line after a block's end still yields that
// block, and one before the first block yields the first. csvBlockHolding is the strict form.
const SCsvBlock *&CEngineCsv::csvBlockOfLine(const SCsvBlock *&out, int line) const
{
    out = csvBlock(findCsvBlockIndex(line));
    return out;
}

const SCsvBlock *CEngineCsv::csvBlockHolding(int line) const
{
    const SCsvBlock *b = csvBlock(findCsvBlockIndex(line));
    return b && b->contains(line) ? b : nullptr;
}

// Applies the same tests as classifyCsvLine, but to the current text and without touching the
// stored flags, so it does not depend on the blocks being valid.
bool CEngineCsv::isCsvLine(int line, bool &isHeader) const
{
    isHeader = false;
    int len = 0;
    const QChar *t = getLineText(line, len);
    if (!t)
        return false;
    const QString head = csvHeaderText();
    const_cell_iterator it(t, t + len, csvSeparator(), !head.isEmpty());
    if (it.isEnd() || it.isLast())
        return false;
    isHeader = !head.isEmpty() && it.text().startsWith(head);
    return true;
}

bool CEngineCsv::isCsvColumnBoundary(int line, int column) const
{
    if (!csvMode())
        return false;
    const SCsvBlock *b = csvBlockHolding(line);
    if (!b)
        return false;
    int sum = 0;
    for (size_t k = 0; k < b->widths.size(); ++k) {
        // Each column takes its width plus one place for the separator. Widths 4 and 3 give
        // boundaries at 5 and 9. The sums only grow, so the search can stop once it has passed the
        // column.
        sum += b->widths[k] + 1;
        if (sum == column)
            return true;
        if (sum > column)
            break;
    }
    return false;
}

// pos.offset is an offset in the text, while start and end come back with display columns, counted
// from 1, in their place.
bool CEngineCsv::getCsvCellSpan(const STextPos &pos, STextPos &start, STextPos &end) const
{
    int len = 0;
    const QChar *t = getLineText(pos.line, len);
    const char16_t sep = csvSeparator();
    const_cell_iterator first(t, t + len, sep);
    if (!t || first.isEnd() || first.isLast())
        return false;
    // Stands in when the line lies in no block; it is static so that the reference below stays
    // valid. The cell's own raw width is then used for the span.
    static const std::vector<int> none;
    const SCsvBlock *b = csvBlockHolding(pos.line);
    const std::vector<int> &widths = b ? b->widths : none;
    const_cell_iterator it;
    int column = 1;
    findCellAtOffsetWithColumn(it, t, t + len, sep, pos.offset, widths, column);
    if (it.isEnd())
        return false;
    const size_t j = size_t(it.index());
    const int width = j < widths.size() ? widths[j] : it.rawWidth();
    start = STextPos(pos.line, column);
    // The end is inclusive and covers the separator, except after the last cell. From column 1 a
    // cell of width 4 ends at 5, or at 4 when it is the last of its line.
    end = STextPos(pos.line, column - 1 + width + (it.isLast() ? 0 : 1));
    return true;
}

// Raises the block's widths to fit one line and lowers none, so the cost does not grow with the
// block's length. The line must already lie inside a block.
void CEngineCsv::widenCsvColumns(int line, char16_t separator)
{
    auto idx = findCsvBlockIndex(line);
    if (idx >= int(m_csvBlocks.size()) || !m_csvBlocks[size_t(idx)].contains(line))
        return;
    SCsvBlock &b = m_csvBlocks[size_t(idx)];
    int len = 0;
    const QChar *t = getLineText(line, len);
    const_cell_iterator it(t, t + len, separator ? separator : csvSeparator());
    if (it.isEnd() || it.isLast())
        return;
    for (; !it.isEnd(); ++it) {
        const size_t j = size_t(it.index());
        if (b.widths.size() <= j)
            b.widths.resize(j + 1, 0);
        b.widths[j] = std::max(b.widths[j], it.rawWidth());
    }
}

// False means that no block holds the line or that the block is too long to measure; moveCsvColumn
// then adjusts the widths itself.
bool CEngineCsv::recomputeCsvBlock(int line)
{
    const int idx = findCsvBlockIndex(line);
    if (idx >= int(m_csvBlocks.size()) || !m_csvBlocks[size_t(idx)].contains(line))
        return false;
    SCsvBlock &b = m_csvBlocks[size_t(idx)];
    if (b.last - b.first > csvLimit(m_typeSettings))
        return false;
    measureCsvBlock(b, csvSeparator(), false);
    return true;
}

// The last cell line of from … downTo (walking up), downTo - 1 when none.
int CEngineCsv::csvLastCellLine(int from, int downTo) const
{
    for (int line = std::min(from, lineCount()); line >= downTo; --line) {
        const SLineRecord *r = lineRecord(line);
        if (r && (r->flags & LineFlags::CsvRow))
            return line;
    }
    return downTo - 1;
}

// Must run after the text has changed, because it parses the lines a to newLast as they now stand.
// oldLast is the last changed line in the old numbering, newLast in the new. Lines after newLast
// are judged by the flags in their records and are not parsed again.
void CEngineCsv::updateCsvAfterEdit(int a, int oldLast, int newLast, bool deletion)
{
    if (!m_csvBlocksValid)
        return;
    if (!csvMode()) {
        // Edits are not followed while the mode is off, so the list is marked invalid and has to
        // be rebuilt before its next use.
        m_csvBlocksValid = false;
        return;
    }
    const int delta = newLast - oldLast;
    const char16_t sep = csvSeparator();
    const QString head = csvHeaderText();
    const int limit = csvLimit(m_typeSettings);

    // Blocks that start before the change keep their start; those that
    // started inside it go (their widths are kept for the blocks that take
    // their lines); later ones move with their lines.
    int cur = -1;
    bool removedAny = false;
    std::vector<int> inherited;
    std::vector<SCsvBlock> kept;
    kept.reserve(m_csvBlocks.size());
    for (SCsvBlock &b : m_csvBlocks) {
        if (b.first < a) {
            if (b.last > oldLast)
                b.last += delta;
            else if (b.last >= a)
                b.last = newLast;
            kept.push_back(std::move(b));
            // The blocks are sorted, so this ends up as the nearest block starting before the
            // change, the one that changed rows can extend. It stays -1 when there is none.
            cur = int(kept.size()) - 1;
        } else if (b.first <= oldLast) {
            removedAny = true;
            if (inherited.empty())
                inherited = b.widths;
        } else {
            b.first += delta;
            b.last += delta;
            kept.push_back(std::move(b));
        }
    }
    m_csvBlocks.swap(kept);

    // The changed lines in order: a header row starts a block (splitting the
    // current one), a plain cell line extends the current block or opens the
    // first one.
    std::vector<int> touched;  // indexes of blocks made or extended here
    if (cur >= 0)
        touched.push_back(cur);
    for (int line = a; line <= newLast && line <= lineCount(); ++line) {
        if (!classifyCsvLine(line, sep, head))
            continue;
        const bool isHeader = lineRecord(line)->flags & LineFlags::CsvHeader;
        if (isHeader) {
            SCsvBlock nb;
            nb.flags = SCsvBlock::StaleFlag | SCsvBlock::HeaderFlag;
            nb.first = nb.last = line;
            if (cur >= 0) {
                SCsvBlock &c = m_csvBlocks[size_t(cur)];
                // Provisional widths. They matter for a block over the limit, which is not
                // measured in full below but only raised from these values.
                nb.widths = inherited.empty() ? c.widths : inherited;
                // The new block takes over the tail of the one it splits, which must be read
                // before c.last is cut back to the last row above the header.
                if (c.last > line)
                    nb.last = c.last;
                c.last = csvLastCellLine(line - 1, c.first);
            } else {
                nb.widths = inherited;
            }
            // Inserting can move the other blocks in memory, so the touched ones are remembered by
            // index and looked up again afterwards.
            m_csvBlocks.insert(m_csvBlocks.begin() + (cur + 1), std::move(nb));
            ++cur;
            for (int &t : touched)
                if (t >= cur)
                    ++t;
            touched.push_back(cur);
        } else if (cur >= 0) {
            SCsvBlock &c = m_csvBlocks[size_t(cur)];
            c.last = std::max(c.last, line);
        } else {
            SCsvBlock nb;
            nb.first = nb.last = line;
            nb.widths = inherited;
            m_csvBlocks.insert(m_csvBlocks.begin(), std::move(nb));
            cur = 0;
            for (int &t : touched)
                ++t;
            touched.push_back(cur);
        }
    }

    // Lines after the change that belonged to a block that went.
    const int next = cur + 1;
    if (cur < 0 && removedAny) {
        const int bound = next < int(m_csvBlocks.size()) ? m_csvBlocks[size_t(next)].first - 1 : lineCount();
        for (int line = newLast + 1; line <= bound; ++line) {
            const SLineRecord *r = lineRecord(line);
            if (r && (r->flags & LineFlags::CsvRow)) {
                SCsvBlock nb;
                nb.first = nb.last = line;
                nb.widths = inherited;
                m_csvBlocks.insert(m_csvBlocks.begin(), std::move(nb));
                cur = 0;
                touched.push_back(0);
                break;
            }
        }
    }
    if (cur >= 0) {
        const size_t n = size_t(cur) + 1;
        if (n < m_csvBlocks.size() && !m_csvBlocks[n].isHeader()) {
            m_csvBlocks[size_t(cur)].last = m_csvBlocks[n].last;
            m_csvBlocks.erase(m_csvBlocks.begin() + std::ptrdiff_t(n));
        }
        SCsvBlock &c = m_csvBlocks[size_t(cur)];
        // After a merge, n names the block that followed the erased one. Searching back from just
        // before it also gathers the rows left over from removed blocks.
        const int bound = n < m_csvBlocks.size() ? m_csvBlocks[n].first - 1 : lineCount();
        c.last = std::max(c.first, csvLastCellLine(bound, c.first));
    }

    // Widths: blocks within the limit are measured again, longer ones raised
    // by the changed lines.
    if (m_csvWidthsFrozen)
        return;
    // Sorting puts equal indexes side by side, as unique needs, so no block is measured twice.
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    for (int i : touched) {
        if (i < 0 || i >= int(m_csvBlocks.size()))
            continue;
        SCsvBlock &b = m_csvBlocks[size_t(i)];
        if (b.last - b.first <= limit) {
            measureCsvBlock(b, sep, false);
            continue;
        }
        const int from = std::max(a, b.first);
        // After a deletion just line a is looked at. Columns of a long block do not narrow here,
        // even if their widest cell has gone.
        const int to = std::min(deletion ? a : newLast, b.last);
        for (int line = from; line <= to; ++line)
            widenCsvColumns(line, sep);
    }
}

// ---------------------------------------------------------------------------
// Cell commands

namespace {

enum ECellEdit { CellQuote, CellUnquote, CellSetUnderline, CellEraseUnderline };

// One replacement in a line: [start, start + length) becomes text.
struct SCellEdit {
    // Units from the start of the line. Length 0 makes the edit an insertion, and an empty text
    // with a length makes it a deletion.
    int start;
    int length;
    QString text;
};

// The cell's content as it reads bare: the raw content inside the quotes
// with doubled quotes undoubled.
QString undoubled(const QChar *content, int length, QChar quote)
{
    QString out;
    out.reserve(length);
    // Quotes are taken in pairs from the left: two in a row become one, and three become two.
    for (int i = 0; i < length; ++i) {
        out.append(content[i]);
        if (content[i] == quote && i + 1 < length && content[i + 1] == quote)
            ++i;
    }
    return out;
}

// Collects the edits of a line before applying them, since the iterator reads the text that the
// edits change. Lines are walked from the bottom up. Returns whether an edit was issued. With
// group false the caller is left to group the edits for undo.
bool editCells(CEngineCsv &engine, const STextPos &from, const STextPos &to, bool group, int kind, QChar quote)
{
    if (!engine.isEditable())
        return false;
    const char16_t sep = engine.csvSeparator();
    const bool lone = from == to;
    const int lastLine = std::min(to.line, engine.lineCount());
    bool any = false;
    bool grouped = false;
    for (int line = lastLine; line >= std::max(1, from.line); --line) {
        int len = 0;
        const QChar *t = engine.getLineText(line, len);
        const_cell_iterator it(t, t + len, sep, true);
        if (it.isEnd() || it.isLast())
            continue;
        const int lo = line == from.line ? from.offset : 0;
        const int hi = line == to.line ? to.offset : INT_MAX;
        std::vector<SCellEdit> edits;
        for (; !it.isEnd(); ++it) {
            const int s = it.offsetInLine();
            const int e = s + it.cellLength();
            // A caret takes the cell it stands in, and the last cell also takes the end of the
            // line. A range takes the cells it overlaps. With cells at 0 to 3 and 3 to 5, range 1
            // to 3 takes just the first, a caret at 3 the second, and a caret at 5 the second too.
            const bool touched = lone ? (s <= lo && (lo < e || it.isLast())) : (e > lo && s < hi);
            if (!touched)
                continue;
            const QChar *c = t + s;
            const int n = it.contentLength();
            switch (kind) {
            case CellQuote:
                // A cell that starts with either kind of quote is left as it is, closed or not. An
                // empty cell does get a pair of quotes.
                if (n > 0 && isQuote(c[0]))
                    break;
                {
                    QString body(c, n);
                    // Quotes of the chosen kind inside the cell are doubled, so that a"b becomes
                    // "a""b"; the other kind stays single.
                    body.replace(quote, QString(2, quote));
                    edits.push_back({s, n, quote + body + quote});
                }
                break;
            case CellUnquote: {
                if (!it.isQuoted() || !it.isClosed() || n < 2)
                    break;
                // The quote to undouble is the one the cell itself starts with, which is why
                // unquoteCells passes no quote character.
                const QString bare = undoubled(c + 1, n - 2, c[0]);
                // Bare, the cell must read the same: no separator inside and
                // no quote at its start.
                if (bare.contains(QChar(sep)) || (!bare.isEmpty() && isQuote(bare[0])))
                    break;
                edits.push_back({s, n, bare});
                break;
            }
            case CellSetUnderline:
                if (it.underlined())
                    break;
                if (it.isQuoted() && it.isClosed())
                    edits.push_back({s + n - 1, 0, QStringLiteral("\\")});
                else
                    edits.push_back({s + n, 0, QStringLiteral("\\")});
                break;
            case CellEraseUnderline:
                if (!it.underlined())
                    break;
                // Mirrors the insertion: the mark is the unit before the closing quote, or the
                // last unit of a bare cell.
                edits.push_back({s + n - (it.isQuoted() && it.isClosed() ? 2 : 1), 1, QString()});
                break;
            }
        }
        // Applied from right to left, so an edit does not shift the offsets of those still to come
        // in the line.
        for (auto e = edits.rbegin(); e != edits.rend(); ++e) {
            // The group is opened at the first real edit, so a command that changes nothing opens
            // none.
            if (group && !grouped) {
                engine.beginUndoGroup();
                grouped = true;
            }
            STextPos a(line, e->start), b(line, e->start + e->length), newEnd;
            if (e->length == 0) {
                engine.insertText(a, e->text);
            } else if (e->text.isEmpty()) {
                engine.deleteText(a, b);
            } else {
                engine.replaceText(a, b, e->text, newEnd);
            }
            any = true;
        }
    }
    if (grouped)
        engine.endUndoGroup();
    return any;
}

}  // namespace

bool quoteCells(CEngineCsv &engine, const STextPos &from, const STextPos &to, QChar quote, bool group)
{
    return editCells(engine, from, to, group, CellQuote, quote);
}

bool unquoteCells(CEngineCsv &engine, const STextPos &from, const STextPos &to, bool group)
{
    return editCells(engine, from, to, group, CellUnquote, QChar());
}

bool setCellUnderlines(CEngineCsv &engine, const STextPos &from, const STextPos &to, bool group)
{
    return editCells(engine, from, to, group, CellSetUnderline, QChar());
}

bool eraseCellUnderlines(CEngineCsv &engine, const STextPos &from, const STextPos &to, bool group)
{
    return editCells(engine, from, to, group, CellEraseUnderline, QChar());
}

// Moves count columns, starting at the 1-based column, one place right or left by carrying the
// neighbouring cell across them. With column 2 and count 2, a,b,c,d,e becomes a,d,b,c,e to the
// right and b,c,a,d,e to the left. The first and last line must match one block exactly. A move
// left needs column 2 or more, as there is nothing before column 1.
bool moveCsvColumn(CEngineCsv &engine, int firstLine, int lastLine, int column, bool right, int count)
{
    if (!engine.csvMode() || !engine.isEditable() || count < 1 || column < 1 || (!right && column < 2))
        return false;
    if (!engine.m_csvBlocksValid)
        engine.rebuildCsvBlocks();
    const int idx = engine.findCsvBlockIndex(firstLine);
    const SCsvBlock *b = engine.csvBlock(idx);
    if (!b || b->first != firstLine || b->last != lastLine)
        return false;
    const char16_t sep = engine.csvSeparator();
    // Cells (0-based) lo … hi take part; right: hi moves before lo, left: lo moves after hi.
    const int lo = right ? column - 1 : column - 2;
    const int hi = right ? column - 1 + count : column - 2 + count;
    bool any = false;
    engine.beginUndoGroup();
    // Otherwise each replaced row would set off a new measurement of the block in
    // updateCsvAfterEdit. It must be reset before the widths are brought up to date below.
    engine.m_csvWidthsFrozen = true;
    for (int line = firstLine; line <= lastLine; ++line) {
        int len = 0;
        const QChar *t = engine.getLineText(line, len);
        const std::vector<SCellSpan> cells = cellSpans(t, len, sep);
        // Rows too short to have every cell of the move stay unchanged; the others are still
        // moved.
        if (int(cells.size()) <= hi || cells.size() < 2)
            continue;
        QStringList parts;
        for (int j = lo; j <= hi; ++j)
            parts << QString(t + cells[size_t(j)].start, cells[size_t(j)].length);
        if (right)
            parts.move(parts.size() - 1, 0);
        else
            parts.move(0, parts.size() - 1);
        const int start = cells[size_t(lo)].start;
        const int end = cells[size_t(hi)].start + cells[size_t(hi)].length;
        STextPos newEnd;
        // The parts carry no separators, so joining them puts one between each pair, even when the
        // last cell of the line moves forward: b,c becomes c,b and the text around it stays as it
        // was.
        engine.replaceText(STextPos(line, start), STextPos(line, end), parts.join(QChar(sep)), newEnd);
        any = true;
    }
    engine.m_csvWidthsFrozen = false;
    engine.endUndoGroup();
    if (!any)
        return false;
    // Looked up again because the edits may have rebuilt the list, which makes the earlier block
    // pointer unusable.
    const int after = engine.findCsvBlockIndex(firstLine);
    if (after < int(engine.m_csvBlocks.size()) && !engine.recomputeCsvBlock(engine.m_csvBlocks[size_t(after)].last)) {
        // A block too long to measure gets its widths turned the same way as its cells. With lo 0
        // and hi 2, widths 3, 5, 2 become 2, 3, 5 to the right and 5, 2, 3 to the left.
        std::vector<int> &w = engine.m_csvBlocks[size_t(after)].widths;
        if (int(w.size()) > hi) {
            if (right)
                std::rotate(w.begin() + lo, w.begin() + hi, w.begin() + hi + 1);
            else
                std::rotate(w.begin() + lo, w.begin() + lo + 1, w.begin() + hi + 1);
        }
    }
    return true;
}
