#include "view/columnindex.h"

#include <algorithm>

namespace {

inline int uniformTabStop(int c, int tw)
{
    return c + tw - ((c - 1) % tw);
}

}  // namespace

void CColumnIndex::clear()
{
    m_text = nullptr;
    m_serial = 0;
    m_blocks.clear();
}

bool CColumnIndex::matches(const SLayoutParams &p, const QChar *text, quint64 serial) const
{
    return text == m_text && serial == m_serial && p.tabWidth == m_tabWidth && p.tabStops == m_tabStops;
}

CColumnIndex::SBlock CColumnIndex::summarise(const QChar *block, int units, int tabWidth) const
{
    SBlock b;
    int i = 0;
    for (; i < units; ++i) {
        const char16_t u = block[i].unicode();
        if (u == u'\t')
            break;
        b.widthBeforeTab += unitWidth(u);
    }
    if (i == units)
        return b;
    b.firstTab = i;
    // From column 1 (a uniform tab stop) after the first tab.
    int col = 1;
    for (++i; i < units; ++i) {
        const char16_t u = block[i].unicode();
        col = u == u'\t' ? uniformTabStop(col, tabWidth) : col + unitWidth(u);
    }
    b.endAfterTab = col;
    return b;
}

int CColumnIndex::columnAfter(const SLayoutParams &p, const QChar *text, int length, int count, int startColumn,
                              quint64 serial)
{
    if (!text || count < kDirect || count > length)
        return columnAfterText(p, text, count, startColumn);
    if (!matches(p, text, serial)) {
        m_text = text;
        m_serial = serial;
        m_tabWidth = p.tabWidth;
        m_tabStops = p.tabStops;
        m_blocks.clear();
    }
    const int tw = p.tabWidth > 0 ? p.tabWidth : 1;
    const int lastStop = p.tabStops.empty() ? 0 : *std::max_element(p.tabStops.begin(), p.tabStops.end());
    const int whole = count / kBlock;
    for (int k = int(m_blocks.size()); k < whole; ++k)
        m_blocks.push_back(summarise(text + qsizetype(k) * kBlock, kBlock, tw));
    int col = startColumn + 1;
    for (int k = 0; k < whole; ++k) {
        const SBlock &b = m_blocks[size_t(k)];
        if (b.firstTab < 0) {
            col += b.widthBeforeTab;
            continue;
        }
        const int t = p.nextTabStop(col + b.widthBeforeTab);
        if (t > lastStop && (t - 1) % tw == 0)
            col = t + b.endAfterTab - 1;
        else  // a tab ending on an explicit stop: the block as it stands
            col = columnAfterText(p, text + qsizetype(k) * kBlock, kBlock, col - 1);
    }
    const int rest = count - whole * kBlock;
    return columnAfterText(p, text + qsizetype(whole) * kBlock, rest, col - 1);
}
