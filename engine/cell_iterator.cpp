/*
 * Cuts one line into cells and measures each in display columns. The constructor and operator++
 * place m_cell, then parse derives the other per-cell fields from it, so those hold for the
 * current cell only. The free functions that look up a cell walk a fresh iterator from the line's
 * start, adding up widths or offsets. The iterator keeps bare pointers, so the line's text must
 * outlive it. cell_ud_iterator goes down the lines instead and cuts each line anew.
 */
#include "engine/cell_iterator.h"

#include "engine/charwidth.h"
#include "engine/enginecsv.h"
#include "engine/lineend.h"

#include <algorithm>

namespace {

bool isQuote(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

// Width of a unit at a 0-based column counted from the cell's start.
int unitWidth(QChar c, int column)
{
    // The result is 1 to 4, depending on what came before: a tab at column 3 takes 1, at column 4
    // it takes 4.
    return c == QLatin1Char('\t') ? 4 - column % 4 : getCharWidth(c);
}

}  // namespace

const_cell_iterator::const_cell_iterator(const QChar *first, const QChar *last, char16_t separator, bool keepText)
    : m_first(first), m_last(last), m_separator(separator), m_keepText(keepText)
{
    if (!m_first || !m_last || m_last < m_first)
        m_first = m_last = nullptr;
    // Trimmed before the emptiness test, so a line that holds only its line end gives the end
    // iterator too.
    m_last = m_first + lengthWithoutLineEnd(m_first, int(m_last - m_first));
    if (m_first == m_last) {
        clearCell();
        return;
    }
    m_cell = m_first;
    parse();
}

// The line's range and m_index stay, so operator-- can still walk back from the end. A null m_next
// makes isLast() true for the end iterator as well.
void const_cell_iterator::clearCell()
{
    m_cell = m_next = nullptr;
    m_length = m_rawWidth = m_textWidth = m_contentEnd = 0;
    m_quote = 0;
    m_closed = m_underlined = false;
    m_rawText.clear();
    m_text.clear();
    m_table.clear();
}

void const_cell_iterator::initEnd()
{
    clearCell();
}

// Finds the cell's bounds first, then measures the raw and the text form in two separate passes.
// m_cell may equal m_last: that is the empty cell after a trailing separator, and all loops then
// do nothing.
void const_cell_iterator::parse()
{
    const QChar *p = m_cell;
    const QChar *contentFirst = p;
    const QChar *contentLast = nullptr;  // end of the content inside the quotes
    m_quote = 0;
    m_closed = false;
    if (p < m_last && isQuote(*p)) {
        m_quote = p->unicode();
        ++p;
        contentFirst = p;
        while (p < m_last) {
            if (*p == QChar(m_quote)) {
                // This test must come before the closing test: in 'a'',b' the pair is skipped, so
                // the comma after it stays content.
                if (p + 1 < m_last && p[1] == QChar(m_quote)) {
                    p += 2;
                    continue;
                }
                if (p + 1 == m_last || p[1] == QChar(m_separator)) {
                    contentLast = p;
                    m_closed = true;
                    ++p;
                    break;
                }
            }
            ++p;
        }
        if (!m_closed)
            contentLast = p;
    } else {
        while (p < m_last && *p != QChar(m_separator))
            ++p;
        contentLast = p;
    }
    const QChar *cellEnd = p;  // after the content and a closing quote
    m_contentEnd = int(cellEnd - m_cell);
    // A separator as the line's last unit leaves m_next equal to m_last, not null, so one more
    // empty cell follows.
    if (p < m_last && *p == QChar(m_separator)) {
        m_next = p + 1;
        m_length = int(p + 1 - m_cell);
    } else {
        m_next = nullptr;
        m_length = int(cellEnd - m_cell);
    }
    // The length test keeps contentLast[-1] from reading the opening quote or a unit before the
    // cell when the content is empty.
    m_underlined = contentLast > contentFirst && contentLast[-1] == QLatin1Char('\\');

    // Raw width and text.
    m_rawWidth = 0;
    if (m_keepText)
        m_rawText.clear();
    // Tabs are measured with the opening quote counted, so the raw width is not simply the text
    // width plus 2: for 'x TAB yz' without the blanks the tab takes 2 here and 3 below, giving 7
    // and 6.
    for (const QChar *q = m_cell; q < cellEnd; ++q) {
        const int w = unitWidth(*q, m_rawWidth);
        if (m_keepText) {
            if (*q == QLatin1Char('\t'))
                m_rawText.append(QString(w, QLatin1Char(' ')));
            else
                m_rawText.append(*q);
        }
        m_rawWidth += w;
    }

    // Text width (the underline mark counted) and, when kept, the text
    // without the mark and the character table.
    m_textWidth = 0;
    if (m_keepText) {
        m_text.clear();
        m_table.clear();
    }
    // The mark is known by its address, so other backslashes in the content stay in the text.
    const QChar *markAt = m_underlined ? contentLast - 1 : nullptr;
    for (const QChar *q = contentFirst; q < contentLast; ++q) {
        QChar c = *q;
        const QChar *unitStart = q;
        if (m_quote && c == QChar(m_quote) && q + 1 < contentLast && q[1] == QChar(m_quote))
            ++q;  // a doubled quote reads as one
        const int w = unitWidth(c, m_textWidth);
        m_textWidth += w;
        // The width is added before this skip, which is why the mark counts in m_textWidth but is
        // absent from m_text.
        if (!m_keepText || unitStart == markAt)
            continue;
        // Table entries have 16 bits, so offsets beyond 65535 are all stored as 65535.
        const quint16 offset = quint16(std::min<qptrdiff>(unitStart - m_cell, 0xFFFF));
        if (c == QLatin1Char('\t')) {
            // Each space of a widened tab repeats the tab's offset, keeping m_table in step with
            // m_text.
            for (int i = 0; i < w; ++i) {
                m_text.append(QLatin1Char(' '));
                m_table.push_back(offset);
            }
        } else {
            m_text.append(c);
            m_table.push_back(offset);
        }
    }
    if (m_keepText) {
        m_table.push_back(quint16(std::min(m_contentEnd, 0xFFFF)));
        if (m_next)
            m_table.push_back(quint16(std::min(m_length, 0xFFFF)));
    }
}

const_cell_iterator &const_cell_iterator::operator++()
{
    if (!m_cell)
        return *this;
    if (!m_next) {
        clearCell();
        return *this;
    }
    m_cell = m_next;
    ++m_index;
    parse();
    return *this;
}

// Cells are cut only forwards, because a quote's role depends on where its cell begins. Each step
// back therefore costs a walk from the line's start.
const_cell_iterator &const_cell_iterator::operator--()
{
    if (m_first == m_last)
        return *this;
    // The end iterator gives -1, meaning the last cell; m_index alone cannot tell, as it keeps the
    // last cell's index at the end.
    const int target = m_cell ? std::max(0, m_index - 1) : -1;
    const_cell_iterator it(m_first, m_last, m_separator, m_keepText);
    if (target < 0) {
        while (!it.isLast())
            ++it;
    } else {
        while (it.m_index < target && !it.isLast())
            ++it;
    }
    *this = it;
    return *this;
}

int const_cell_iterator::columnOfOffset(int count, bool countQuotes) const
{
    if (!m_cell)
        return 0;
    count = std::clamp(count, 0, contentLength());
    int width = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = m_cell[i];
        // Skips the opening quote and, if the cell is closed, the closing one: for 'xy' a count of
        // 3 gives 3 with quotes and 2 without.
        if (!countQuotes && m_quote && (i == 0 || (m_closed && i == m_contentEnd - 1)))
            continue;
        width += unitWidth(c, width);
    }
    return width;
}

int const_cell_iterator::snapOffsetAtColumn(int &column, bool countQuotes) const
{
    if (!m_cell) {
        column = 1;
        return 0;
    }
    const int n = contentLength();
    int col = 1;
    for (int i = 0; i < n; ++i) {
        if (!countQuotes && m_quote && (i == 0 || (m_closed && i == m_contentEnd - 1)))
            continue;
        const int w = unitWidth(m_cell[i], col - 1);
        // A unit without width is passed over, as it covers no column. In x TAB yz, with a bare
        // tab, columns 2 to 4 give offset 1 and become 2.
        if (w > 0 && column < col + w) {
            column = col;
            return i;
        }
        col += w;
    }
    column = col;
    return n;
}

void findCellAtColumn(const_cell_iterator &out, const QChar *first, const QChar *last, char16_t separator, int column,
                      const std::vector<int> &widths, int &columnInCell, bool keepText)
{
    const_cell_iterator it(first, last, separator, keepText);
    if (it.isEnd()) {
        out = it;
        columnInCell = 1;
        return;
    }
    int consumed = 0;
    for (;;) {
        const size_t j = size_t(it.index());
        // Cells beyond the given widths use their own raw width. With widths 3, 3 and the line
        // abc,12,x column 6 passes a span of 4 and lands in the second cell at column 2.
        const int span = (j < widths.size() ? widths[j] : it.rawWidth()) + (it.isLast() ? 0 : 1);
        if (column <= consumed + span) {
            out = it;
            columnInCell = column - consumed;
            return;
        }
        consumed += span;
        ++it;
        if (it.isEnd()) {
            out = it;
            columnInCell = column - consumed;
            return;
        }
    }
}

void findCellAtOffsetWithColumn(const_cell_iterator &out, const QChar *first, const QChar *last, char16_t separator,
                                int offset, const std::vector<int> &widths, int &column, bool keepText)
{
    const_cell_iterator it(first, last, separator, keepText);
    int consumed = 0;
    while (!it.isEnd()) {
        // Stopping at the last cell keeps the iterator off the end for offsets past the line. An
        // empty line skips the loop and gives the end iterator with column 1.
        if (offset < it.offsetInLine() + it.cellLength() || it.isLast())
            break;
        const size_t j = size_t(it.index());
        consumed += (j < widths.size() ? widths[j] : it.rawWidth()) + 1;
        ++it;
    }
    out = it;
    column = consumed + 1;
}

void findCellAtOffset(const_cell_iterator &out, const QChar *first, const QChar *last, char16_t separator, int offset,
                      bool keepText)
{
    const_cell_iterator it(first, last, separator, keepText);
    // Checked before the walk, which would otherwise stop on the last cell for an offset past the
    // line.
    if (it.isEnd() || offset >= int(it.lineEnd() - it.lineStart()) || offset < 0) {
        it.initEnd();
        out = it;
        return;
    }
    while (!it.isEnd() && !it.isLast() && offset >= it.offsetInLine() + it.cellLength())
        ++it;
    out = it;
}

// Must keep the same rules in the same order as parse, doubled quote before closing quote, or the
// two would disagree on where cells begin.
const QChar *nextCellStart(const QChar *cell, const QChar *last, char16_t separator)
{
    // The boundary part of const_cell_iterator::parse, by searches.
    const QChar *p = cell;
    if (p < last && isQuote(*p)) {
        const QChar quote = *p++;
        for (;;) {
            const qsizetype k = QStringView(p, last).indexOf(quote);
            if (k < 0)
                return nullptr;  // never closed: the cell runs to the end
            p += k;
            if (p + 1 < last && p[1] == quote) {
                p += 2;
                continue;
            }
            if (p + 1 == last || p[1] == QChar(separator)) {
                ++p;
                break;
            }
            ++p;
        }
    } else {
        const qsizetype k = QStringView(p, last).indexOf(QChar(separator));
        p = k < 0 ? last : p + k;
    }
    return p < last && *p == QChar(separator) ? p + 1 : nullptr;
}

std::vector<int> cellStartOffsets(const QChar *text, int content, char16_t separator)
{
    std::vector<int> starts;
    // The line a,xy, gives 0, 2 and 5, the last being the empty cell after the final separator.
    for (const_cell_iterator it(text, text + content, separator); !it.isEnd(); ++it)
        starts.push_back(it.offsetInLine());
    if (starts.empty())
        starts.push_back(0);
    return starts;
}

// ---------------------------------------------------------------------------

cell_ud_iterator::cell_ud_iterator(const CEngineCsv *engine, int line, int column, char16_t separator)
    : m_engine(engine), m_line(line), m_column(column), m_separator(separator)
{
    // Looked up once from the starting line and kept, so the walk ends at this block's last line.
    m_blockIndex = engine && engine->getCsvBlockCount() > 0 ? engine->findCsvBlockIndex(line) : -1;
    fetchCell();
}

cell_ud_iterator &cell_ud_iterator::operator++()
{
    if (isEnd())
        return *this;
    ++m_line;
    fetchCell();
    return *this;
}

void cell_ud_iterator::fetchCell()
{
    m_text.clear();
    const SCsvBlock *b = m_engine && m_blockIndex >= 0 ? m_engine->csvBlock(m_blockIndex) : nullptr;
    // Zeroing both line and column is what isEnd() and the comparisons recognise as the end.
    if (!b || m_line < 1 || m_line > m_engine->lineCount() || m_line < b->first || m_line > b->last) {
        m_line = 0;
        m_column = 0;
        return;
    }
    int len = 0;
    const QChar *t = m_engine->getLineText(m_line, len);
    const_cell_iterator it(t, t + len, m_separator, true);
    // A line with fewer than two cells gives an empty text, even for column 1, but the walk goes
    // on.
    if (it.isEnd() || it.isLast())
        return;
    // A row too short for the column runs to the end here and leaves the text empty.
    while (!it.isEnd() && it.index() < m_column - 1)
        ++it;
    if (!it.isEnd())
        m_text = it.rawText();
}
