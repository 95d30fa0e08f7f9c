#pragma once
// The table blocks of a text in the cell view mode: CEngineCsv holds the
// block table over the reading and change sides of CEngineEdit, keeps it
// current after raw edits and answers the queries of the views (the block
// of a line, cell spans, separator columns). CEditEngine derives from it;
// code that reads or edits a text and its blocks takes a CEngineCsv. The
// cell commands are the free functions at the end.

#include "engine/csvblock.h"
#include "engine/engineedit.h"

#include <QChar>
#include <QString>
#include <vector>

struct STextPos;

class CEngineCsv : public CEngineEdit {
public:
    CEngineCsv(const CEngineCsv &) = delete;
    CEngineCsv &operator=(const CEngineCsv &) = delete;

    // Empties the blocks and walks every line: a line of at least two cells
    // is a cell line (bit 25), one whose first cell's text begins with the
    // header text a header row (bit 26) that starts a block; other cell lines
    // extend the current block or open the first one. Widths are raw widths,
    // or the widths of the unquoted texts with displayWidths. separator 0:
    // the type's; header null: the type's "CSVHeaderStartChar".
    void rebuildCsvBlocks(char16_t separator = 0, bool displayWidths = false, const QString *header = nullptr);
    int getCsvBlockCount() const { return int(m_csvBlocks.size()); }
    const SCsvBlock *csvBlock(int index) const
    {
        return index >= 0 && index < int(m_csvBlocks.size()) ? &m_csvBlocks[size_t(index)] : nullptr;
    }
    // Index of the last block whose first line is at or before the line; 0
    // before the first block and without blocks (callers check the range).
    int findCsvBlockIndex(int line) const;
    // The block at findCsvBlockIndex(line) (null without blocks).
    const SCsvBlock *&csvBlockOfLine(const SCsvBlock *&out, int line) const;
    // The block that holds the line (between its first and last line); null when none.
    const SCsvBlock *csvBlockHolding(int line) const;
    // Whether the line holds at least two cells; isHeader when its first
    // cell's text begins with the header text (never when that is empty).
    bool isCsvLine(int line, bool &isHeader) const;
    // In the cell view mode: whether the display column is a separator
    // column of the block that holds the line.
    bool isCsvColumnBoundary(int line, int column) const;
    // The display columns (in offset, 1-based) where the cell at pos starts
    // and ends under its block's widths; false for a line of fewer than two cells.
    bool getCsvCellSpan(const STextPos &pos, STextPos &start, STextPos &end) const;
    // Raises the widths of the line's block to the raw widths of its cells.
    void widenCsvColumns(int line, char16_t separator = 0);
    // Measures the block of the line again; false for a block longer than
    // "CSVAutoReductionRecLimit" lines (left alone) or no block.
    bool recomputeCsvBlock(int line);
    // The type's cell separator, header text and cell view mode.
    char16_t csvSeparator() const;
    QString csvHeaderText() const;
    bool csvMode() const;
    const std::vector<SCsvBlock> &csvBlocks() const { return m_csvBlocks; }
    // The blocks describe the text (false after a change they did not follow).
    bool csvBlocksValid() const { return m_csvBlocksValid; }
    // Drops the blocks: they no longer describe the text.
    void dropCsvBlocks()
    {
        m_csvBlocks.clear();
        m_csvBlocksValid = false;
    }

protected:
    CEngineCsv() = default;
    ~CEngineCsv() = default;

    // Lines first … oldLast became first … newLast: line bits, blocks and
    // widths follow (in the cell view mode).
    void updateCsvAfterEdit(int first, int oldLast, int newLast, bool deletion);

    std::vector<SCsvBlock> m_csvBlocks;
    bool m_csvBlocksValid = false;

private:
    // Keeps the widths while it moves the cells and sets them after.
    friend bool moveCsvColumn(CEngineCsv &engine, int firstLine, int lastLine, int column, bool right, int count);

    // Parses a line: cell count (up to 2) and whether its first cell's text
    // begins with the header text; sets or clears bits 25 and 26.
    bool classifyCsvLine(int line, char16_t separator, const QString &header);
    void measureCsvBlock(SCsvBlock &block, char16_t separator, bool displayWidths) const;
    int csvLastCellLine(int from, int downTo) const;

    bool m_csvWidthsFrozen = false;
};

// The cell commands over [from, to] (a lone position: the cell there),
// each with undo; with group one undo group for all. Quoting doubles the
// quote inside; unquoting undoubles and leaves quoted a cell that would
// read differently bare. None changes a cell's text.
bool quoteCells(CEngineCsv &engine, const STextPos &from, const STextPos &to, QChar quote, bool group);
bool unquoteCells(CEngineCsv &engine, const STextPos &from, const STextPos &to, bool group);
// Appends the underline mark (a backslash) to each cell that lacks it (inside quotes).
bool setCellUnderlines(CEngineCsv &engine, const STextPos &from, const STextPos &to, bool group);
// Removes the underline mark of each cell.
bool eraseCellUnderlines(CEngineCsv &engine, const STextPos &from, const STextPos &to, bool group);
// Moves count columns starting at the 1-based column one place right or
// left in every line of the block that is exactly firstLine … lastLine,
// in one undo group; widths follow. False when nothing could move.
bool moveCsvColumn(CEngineCsv &engine, int firstLine, int lastLine, int column, bool right, int count);
