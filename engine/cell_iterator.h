#pragma once
// The cells of one line of a table text (CSV, TSV, DSV): const_cell_iterator
// walks them, parsing quotes and measuring display columns, and the free
// functions map display columns and unit offsets of a laid-out line to
// cells. cell_ud_iterator walks the cell of one column down the lines of a
// table block of an engine.
//
// Cell syntax (one line, its newline excluded): a cell that begins with a
// double or a single quote is quoted and runs to the same quote followed by
// the separator or the line's end; a doubled quote inside stands for one
// quote; any other quote is kept and the cell goes on; an unterminated
// quoted cell runs to the line's end. Any other cell runs to the next
// separator. A line ending in a separator has an empty last cell; an empty
// line has no cell. A tab advances to the next multiple of 4 counted from
// the start of the cell; other units take their display width. A cell whose
// content (inside its quotes) ends in a backslash is underlined: the
// backslash is the mark, not part of the cell's text.

#include <QString>
#include <QtGlobal>

#include <vector>

class CEngineCsv;

class const_cell_iterator {
public:
    // The end iterator of no line.
    const_cell_iterator() = default;
    // On the first cell of [first, last) (a trailing newline is ignored);
    // an empty line gives the end iterator. With keepText the raw text,
    // the text and the character table are built for each cell.
    const_cell_iterator(const QChar *first, const QChar *last, char16_t separator, bool keepText = false);
    // Becomes the end iterator of its line.
    void initEnd();

    const_cell_iterator &operator++();
    // The previous cell, walking again from the line's start; the first
    // cell stays; from the end, the last cell.
    const_cell_iterator &operator--();
    friend bool operator==(const const_cell_iterator &a, const const_cell_iterator &b) { return a.m_cell == b.m_cell; }
    friend bool operator!=(const const_cell_iterator &a, const const_cell_iterator &b) { return !(a == b); }

    bool isEnd() const { return m_cell == nullptr; }
    // Whether the current cell is the line's last (no separator follows).
    bool isLast() const { return m_next == nullptr; }
    // The current cell's start; null for the end iterator.
    const QChar *position() const { return m_cell; }
    // The start of the next cell; null after the last one.
    const QChar *nextStart() const { return m_next; }
    const QChar *lineStart() const { return m_first; }
    const QChar *lineEnd() const { return m_last; }
    // Offset of the cell's start in its line.
    int offsetInLine() const { return m_cell ? int(m_cell - m_first) : 0; }
    // Units of the cell including the separator that follows it.
    int cellLength() const { return m_length; }
    int rawLength() const { return m_length; }
    // Units of the cell without its separator.
    int contentLength() const { return m_length - (m_next ? 1 : 0); }
    int index() const { return m_index; }
    int rawWidth() const { return m_rawWidth; }
    // Display width of the text (quotes removed, doubled quotes as one; an
    // underline mark still counted).
    int textWidth() const { return m_textWidth; }
    int width() const { return m_textWidth; }
    bool underlined() const { return m_underlined; }
    bool isQuoted() const { return m_quote != 0; }
    char16_t quoteChar() const { return m_quote; }
    bool isClosed() const { return m_closed; }
    char16_t separator() const { return m_separator; }
    // The cell as written, tabs widened to spaces (with keepText).
    const QString &rawText() const { return m_rawText; }
    // The cell's text: quotes removed, doubled quotes as one, tabs widened,
    // the underline mark removed (with keepText).
    const QString &text() const { return m_text; }
    // For each unit of the text its raw offset in the cell, then the offset
    // after the cell's content (after a closing quote), then, when a
    // separator follows, the offset after it (with keepText).
    const std::vector<quint16> &charTable() const { return m_table; }
    // Offsets in the cell of the content inside the quotes.
    int contentBegin() const { return m_quote ? 1 : 0; }
    int contentEnd() const { return m_contentEnd; }

    // Display width of the first count units of the cell (clamped to the
    // cell without its separator); quote characters count only with
    // countQuotes.
    int columnOfOffset(int count, bool countQuotes = true) const;
    // Offset of the unit that covers the 1-based column; the column becomes
    // that unit's first column. A column past the cell gives the cell's raw
    // end and the column just after it.
    int snapOffsetAtColumn(int &column, bool countQuotes = true) const;
    int offsetAtColumn(int column, bool countQuotes = true) const { return snapOffsetAtColumn(column, countQuotes); }

    // The units of the current cell by index: begin 0, end the cell's raw length.
    class const_char_iterator {
    public:
        const_char_iterator() = default;
        const_char_iterator(const const_cell_iterator *cell, int index) : m_cell(cell), m_index(index) {}
        int index() const { return m_index; }
        const_char_iterator &operator++()
        {
            ++m_index;
            return *this;
        }
        const_char_iterator &operator--()
        {
            if (m_index > 0)
                --m_index;
            return *this;
        }
        QChar operator*() const { return m_cell->position()[m_index]; }
        friend bool operator==(const const_char_iterator &a, const const_char_iterator &b)
        {
            return a.m_index == b.m_index;
        }
        friend bool operator!=(const const_char_iterator &a, const const_char_iterator &b) { return !(a == b); }

    private:
        const const_cell_iterator *m_cell = nullptr;
        int m_index = 0;
    };
    const_char_iterator charsBegin() const { return const_char_iterator(this, 0); }
    const_char_iterator charsEnd() const { return const_char_iterator(this, m_length); }

private:
    void parse();
    void clearCell();

    const QChar *m_first = nullptr;
    const QChar *m_last = nullptr;
    const QChar *m_cell = nullptr;
    const QChar *m_next = nullptr;
    int m_length = 0;
    int m_index = 0;
    int m_rawWidth = 0;
    int m_textWidth = 0;
    int m_contentEnd = 0;
    char16_t m_separator = u',';
    char16_t m_quote = 0;
    bool m_closed = false;
    bool m_underlined = false;
    bool m_keepText = false;
    QString m_rawText;
    QString m_text;
    std::vector<quint16> m_table;
};

// The cell that covers a 1-based display column when the cells are laid out
// with the given widths (each cell its width, plus one column for the
// separator that follows it); columnInCell is the column within that cell.
// Past the last cell: the end iterator and the column past it; an empty line:
// the end iterator and 1.
void findCellAtColumn(const_cell_iterator &out, const QChar *first, const QChar *last, char16_t separator, int column,
                      const std::vector<int> &widths, int &columnInCell, bool keepText = false);
// The cell that holds a unit offset (a separator belongs to the cell before
// it) and the 1-based column where that cell starts under the widths; an
// offset at or after the line's end gives the last cell.
void findCellAtOffsetWithColumn(const_cell_iterator &out, const QChar *first, const QChar *last, char16_t separator,
                                int offset, const std::vector<int> &widths, int &column, bool keepText = false);
// The cell that holds a unit offset; at or after the line's end the end iterator.
void findCellAtOffset(const_cell_iterator &out, const QChar *first, const QChar *last, char16_t separator, int offset,
                      bool keepText = false);

// Start offsets of the cells of [text, text + content) under the cell
// syntax above ({0} for an empty line).
std::vector<int> cellStartOffsets(const QChar *text, int content, char16_t separator);
// Where the cell after the one that starts at `cell` starts, as
// const_cell_iterator finds it in a line's content ending at `last`, without
// reading widths; null when that cell is the last.
const QChar *nextCellStart(const QChar *cell, const QChar *last, char16_t separator);

// Down one column of a table block: the raw text of the column-th cell
// (1-based) of each line. The end iterator has line 0 and column 0.
class cell_ud_iterator {
public:
    cell_ud_iterator() = default;
    cell_ud_iterator(const CEngineCsv *engine, int line, int column, char16_t separator);
    ~cell_ud_iterator() = default;
    cell_ud_iterator &operator++();
    // Reads the cell of the current line; the end when the line leaves the block.
    void fetchCell();
    bool isEnd() const { return m_line == 0 && m_column == 0; }
    int line() const { return m_line; }
    int column() const { return m_column; }
    const QString &text() const { return m_text; }
    friend bool operator==(const cell_ud_iterator &a, const cell_ud_iterator &b)
    {
        return a.m_line == b.m_line && a.m_column == b.m_column;
    }
    friend bool operator!=(const cell_ud_iterator &a, const cell_ud_iterator &b) { return !(a == b); }

private:
    const CEngineCsv *m_engine = nullptr;
    int m_blockIndex = -1;
    int m_line = 0;
    int m_column = 0;
    char16_t m_separator = u',';
    QString m_text;
};
