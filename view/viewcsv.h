#pragma once
// The table blocks of a text in the cell view mode: runs of lines that hold
// cells (at least two, divided by the separator outside double quotes),
// each block starting at a header row (a line whose first cell begins with
// the header text) or at its first cell line, with the widest cell of every
// column. The view measures them itself and answers the layout lines' cell
// hook from them; they are measured again whenever the text has changed.

#include "view/viewlinemgr.h"

#include <QString>
#include <vector>

class CEditEngine;

struct SViewCsvBlock {
    bool header = false;  // the block begins with a header row
    int first = 0;        // first and last logical line holding cells
    int last = 0;
    std::vector<int> widths;  // display width of each column (quotes counted)
};

class CViewCsvBlocks {
public:
    // Measures the blocks of the whole text.
    void rebuild(const CEditEngine &engine, char16_t separator, const QString &headerText);
    // Whether the logical line holds cells, with its block's widths and
    // whether it is a header row.
    bool lineInfo(int line, SCsvLineInfo &info) const;
    // The block a logical line lies in (between its first and last line);
    // null when none.
    const SViewCsvBlock *blockOf(int line) const;
    const std::vector<SViewCsvBlock> &blocks() const { return m_blocks; }
    bool isCellLine(int line) const { return line >= 1 && line < int(m_kinds.size()) && m_kinds[size_t(line)] != 0; }
    bool isHeaderLine(int line) const { return line >= 1 && line < int(m_kinds.size()) && m_kinds[size_t(line)] == 2; }

    // What the blocks were measured for (the caller's change stamp).
    quint64 stamp = ~quint64(0);

private:
    std::vector<SViewCsvBlock> m_blocks;
    std::vector<quint8> m_kinds;  // per logical line: 0 no cells, 1 cells, 2 header row
};

// The cell ranges of a line's text (newline excluded): start and end offset
// of each cell, the separator not included.
void splitCells(const QChar *text, int length, char16_t separator, std::vector<std::pair<int, int>> &cells);

// A cell shown right-aligned in the table look: not empty and, after an
// optional leading '+' or '-', only ASCII digits, '.' and ',' with at least
// one digit.
inline bool isNumericCell(QStringView cell)
{
    return isNumericCellText(cell.data(), cell.data() + cell.size());
}
