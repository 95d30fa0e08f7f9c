// Table blocks of the cell view mode.

#include "view/viewcsv.h"

#include "engine/editengine.h"
#include "view/layoutparams.h"

#include <algorithm>

void splitCells(const QChar *text, int length, char16_t separator, std::vector<std::pair<int, int>> &cells)
{
    cells.clear();
    int start = 0;
    bool quoted = false;
    for (int i = 0; i < length; ++i) {
        const char16_t u = text[i].unicode();
        if (u == u'"')
            quoted = !quoted;
        else if (u == separator && !quoted) {
            cells.emplace_back(start, i);
            start = i + 1;
        }
    }
    cells.emplace_back(start, length);
}

void CViewCsvBlocks::rebuild(const CEditEngine &engine, char16_t separator, const QString &headerText)
{
    m_blocks.clear();
    const int lines = engine.lineCount();
    m_kinds.assign(size_t(std::max(0, lines) + 1), 0);
    std::vector<std::pair<int, int>> cells;
    for (int line = 1; line <= lines; ++line) {
        int len = 0;
        const QChar *t = engine.getLineText(line, len);
        if (!t)
            continue;
        while (len > 0 && (t[len - 1] == QLatin1Char('\n') || t[len - 1] == QLatin1Char('\r')))
            --len;
        splitCells(t, len, separator, cells);
        if (cells.size() < 2)
            continue;
        const bool header = !headerText.isEmpty() && QStringView(t, len).startsWith(headerText);
        m_kinds[size_t(line)] = header ? 2 : 1;
        if (header || m_blocks.empty()) {
            SViewCsvBlock b;
            b.header = header;
            b.first = line;
            m_blocks.push_back(b);
        }
        SViewCsvBlock &b = m_blocks.back();
        b.last = line;
        if (b.widths.size() < cells.size())
            b.widths.resize(cells.size(), 0);
        for (size_t j = 0; j < cells.size(); ++j) {
            int w = 0;
            for (int i = cells[j].first; i < cells[j].second; ++i)
                w += unitWidth(t[i].unicode());
            b.widths[j] = std::max(b.widths[j], w);
        }
    }
}

const SViewCsvBlock *CViewCsvBlocks::blockOf(int line) const
{
    auto it = std::upper_bound(
        m_blocks.begin(), m_blocks.end(), line, [](int l, const SViewCsvBlock &b) { return l < b.first; });
    if (it == m_blocks.begin())
        return nullptr;
    --it;
    return line <= it->last ? &*it : nullptr;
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
