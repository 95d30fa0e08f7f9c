#pragma once
// SCsvBlock: one table block of a text in the cell view mode, as the engine
// keeps them (CEngineCsv::rebuildCsvBlocks) and the views read them. A plain
// value: lines first … last and the widest cell of each column.

#include <QtGlobal>

#include <vector>

// One table block of a text in the cell view mode: the lines from a header
// row (or the first cell line) to the last cell line before the next header
// row, with the widest cell of each column in display columns.
struct SCsvBlock {
    static constexpr quint16 HeaderFlag = 0x0001;  // begins with a header row
    static constexpr quint16 StaleFlag = 0x0100;   // widths to be measured again
    quint16 flags = StaleFlag;
    int first = 0;
    int last = 0;
    std::vector<int> widths;
    bool isHeader() const { return (flags & HeaderFlag) != 0; }
    bool contains(int line) const { return line >= first && line <= last; }
};
