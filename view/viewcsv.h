#pragma once
// The table blocks of a text in the cell view mode, as the engine keeps
// them (CEngineCsv::rebuildCsvBlocks and its upkeep after every edit): the
// view asks for a rebuild only when the engine's blocks no longer describe
// the text or the separator or header text changed, and answers the layout
// lines' cell hook from them.

#include "engine/csvblock.h"
#include "engine/linemgr.h"
#include "view/viewlinemgr.h"

#include <QString>
#include <vector>

class CEngineCsv;

using SViewCsvBlock = SCsvBlock;

class CViewCsvBlocks {
public:
    // Makes the engine's blocks current for the separator and header text.
    void rebuild(CEngineCsv &engine, char16_t separator, const QString &headerText);
    // Whether the logical line holds cells, with its block's widths and
    // whether it is a header row.
    bool lineInfo(int line, SCsvLineInfo &info) const;
    // The block a logical line lies in (between its first and last line);
    // null when none.
    const SViewCsvBlock *blockOf(int line) const;
    const std::vector<SViewCsvBlock> &blocks() const;
    bool isCellLine(int line) const { return lineBits(line) & LineFlags::CsvRow; }
    bool isHeaderLine(int line) const { return lineBits(line) & LineFlags::CsvHeader; }

    // Kept for callers that track their own change stamp.
    quint64 stamp = ~quint64(0);

private:
    quint32 lineBits(int line) const;
    const CEngineCsv *m_engine = nullptr;
    char16_t m_separator = 0;
    QString m_header;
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
