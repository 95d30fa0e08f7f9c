// Table blocks of the cell view mode.

#include "view/viewcsv.h"

#include "engine/cell_iterator.h"
#include "engine/enginecsv.h"
#include "view/layoutparams.h"

#include <algorithm>

// Always leaves at least one cell: a line on which the iterator finds nothing yields the single
// empty range 0 to 0.
void splitCells(const QChar *text, int length, char16_t separator, std::vector<std::pair<int, int>> &cells)
{
    cells.clear();
    const_cell_iterator it(text, text + length, separator);
    if (it.isEnd())
        cells.emplace_back(0, 0);
    for (; !it.isEnd(); ++it)
        cells.emplace_back(it.offsetInLine(), it.offsetInLine() + it.contentLength());
}

void CViewCsvBlocks::rebuild(CEngineCsv &engine, char16_t separator, const QString &headerText)
{
    // Compared before the members below are overwritten; afterwards the test would always hold and
    // a new separator would keep the old blocks.
    const bool same = m_engine == &engine && m_separator == separator && m_header == headerText;
    // Only the pointer is kept, so the engine must outlive every later query made here.
    m_engine = &engine;
    m_separator = separator;
    m_header = headerText;
    if (!same || !engine.csvBlocksValid())
        engine.rebuildCsvBlocks(separator, false, &headerText);
}

const std::vector<SViewCsvBlock> &CViewCsvBlocks::blocks() const
{
    // Gives the returned reference something to refer to before the first rebuild().
    static const std::vector<SViewCsvBlock> none;
    return m_engine ? m_engine->csvBlocks() : none;
}

quint32 CViewCsvBlocks::lineBits(int line) const
{
    const SLineRecord *r = m_engine ? m_engine->lineRecord(line) : nullptr;
    // No engine or no record reads as no flags, hence neither a cell line nor a header.
    return r ? r->flags : 0;
}

const SViewCsvBlock *CViewCsvBlocks::blockOf(int line) const
{
    return m_engine ? m_engine->csvBlockHolding(line) : nullptr;
}

bool CViewCsvBlocks::lineInfo(int line, SCsvLineInfo &info) const
{
    if (!isCellLine(line))
        return false;
    const SViewCsvBlock *b = blockOf(line);
    if (!b)
        return false;
    info.widths = b->widths;
    info.header = isHeaderLine(line);
    return true;
}
