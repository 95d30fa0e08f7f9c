#include "view/columnindex.h"

#include <algorithm>
#include <thread>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

inline int uniformTabStop(int c, int tw)
{
    return c + tw - ((c - 1) % tw);
}

// Whether every printable ASCII unit is one column wide in the width table,
// so that runs of them can be counted instead of looked up.
bool printableAsciiNarrow()
{
    static const bool narrow = [] {
        for (char16_t u = 0x20; u < 0x7F; ++u)
            if (unitWidth(u) != 1)
                return false;
        return true;
    }();
    return narrow;
}

// The length of the run of printable ASCII units other than braces at the
// start of [p, p + n).
int printableAsciiRun(const char16_t *p, int n)
{
    int i = 0;
#ifdef __SSE2__
    const __m128i low = _mm_set1_epi16(0x20 - 1), high = _mm_set1_epi16(0x7F);
    const __m128i open = _mm_set1_epi16(u'{'), close = _mm_set1_epi16(u'}');
    for (; n - i >= 8; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        // Signed: units from 0x8000 on compare below 0x20.
        const __m128i inside = _mm_and_si128(_mm_cmpgt_epi16(v, low), _mm_cmplt_epi16(v, high));
        const __m128i brace = _mm_or_si128(_mm_cmpeq_epi16(v, open), _mm_cmpeq_epi16(v, close));
        if (_mm_movemask_epi8(_mm_andnot_si128(brace, inside)) != 0xFFFF)
            break;
    }
#endif
    while (i < n && p[i] >= 0x20 && p[i] < 0x7F && p[i] != u'{' && p[i] != u'}')
        ++i;
    return i;
}

inline quint8 markOf(char16_t u)
{
    if (u == u'{' || u == u'}')
        return CColumnIndex::MarkBrace;
    return u >= 0x2190 && u <= 0x254B ? CColumnIndex::MarkRuled : 0;
}

}  // namespace

int CColumnIndex::nextMarked(const QChar *text, int length, int from, quint8 mark, bool (*is)(char16_t), int tabWidth,
                             const SColumnKey &key, const SLayoutParams &p)
{
    const char16_t *u = reinterpret_cast<const char16_t *>(text);
    auto scan = [&](int i, int end) {
        const int start = i;
        while (i < end && !is(u[i]))
            ++i;
        m_searched += std::max(0, i - start) + (i < end ? 1 : 0);
        return i;
    };
    if (!text || length < kDirect || key.line <= 0 || key.lineLength < length)
        return scan(std::max(0, from), length);
    from = std::max(0, from);
    const auto same = [&](const SMarked &a) {
        return a.key.line == key.line && a.key.from == key.from && a.key.lineLength == key.lineLength
               && a.key.serial == key.serial && a.is == is && a.length == length;
    };
    for (const SMarked &a : m_marked)
        if (same(a) && a.from <= from && from <= a.found)
            return a.found;
    prepare(p, key);
    extend(text, length, length, tabWidth > 0 ? tabWidth : 1);
    int found = -1;
    int off = 0;
    for (const SBlock &b : m_blocks) {
        const int end = off + b.units;
        if (end > from && (b.marks & mark)) {
            const int i = scan(std::max(from, off), end);
            if (i < end) {
                found = i;
                break;
            }
        }
        off = end;
    }
    if (found < 0)
        found = scan(std::max(from, off), length);
    // A search on past the first answer (from a unit found that the caller
    // passes over) keeps it: the next key asks again from where it asked.
    const bool on = same(m_marked[0]) && from > m_marked[0].found;
    m_marked[on ? 1 : 0] = SMarked{key, is, from, found, length};
    if (!on)
        m_marked[1].key = SColumnKey();
    return found;
}

void CColumnIndex::clear()
{
    dropBlocks();
    m_answer.key = SColumnKey();
    for (SMarked &a : m_marked)
        a.key = SColumnKey();
}

void CColumnIndex::dropBlocks()
{
    m_line = 0;
    m_from = 0;
    m_serial = 0;
    m_blocks.clear();
    m_units = 0;
}

int CColumnIndex::summarisedUnits() const
{
    return m_units;
}

bool CColumnIndex::matches(const SLayoutParams &p, const SColumnKey &key) const
{
    return key.line == m_line && key.from == m_from && key.lineLength == m_length && key.serial == m_serial
           && p.tabWidth == m_tabWidth && p.tabStops == m_tabStops;
}

void CColumnIndex::prepare(const SLayoutParams &p, const SColumnKey &key)
{
    if (matches(p, key))
        return;
    dropBlocks();
    m_line = key.line;
    m_from = key.from;
    m_length = key.lineLength;
    m_serial = key.serial;
    m_tabWidth = p.tabWidth;
    m_tabStops = p.tabStops;
}

CColumnIndex::SBlock CColumnIndex::summarise(const QChar *block, int units, int tabWidth) const
{
    SBlock b;
    b.units = units;
    const char16_t *p = reinterpret_cast<const char16_t *>(block);
    const bool fast = printableAsciiNarrow();
    int i = 0;
    while (i < units) {
        if (fast) {
            const int run = printableAsciiRun(p + i, units - i);
            b.widthBeforeTab += run;
            i += run;
            if (i == units)
                break;
        }
        const char16_t u = p[i];
        if (u == u'\t')
            break;
        b.marks |= markOf(u);
        b.widthBeforeTab += unitWidth(u);
        ++i;
    }
    if (i == units)
        return b;
    b.firstTab = i;
    b.lastTab = i;
    // From column 1 (a uniform tab stop) after the first tab.
    int col = 1;
    for (++i; i < units; ++i) {
        const char16_t u = p[i];
        b.marks |= markOf(u);
        if (u == u'\t')
            b.lastTab = i;
        col = u == u'\t' ? uniformTabStop(col, tabWidth) : col + unitWidth(u);
    }
    b.endAfterTab = col;
    return b;
}

void CColumnIndex::extend(const QChar *text, int length, int count, int tabWidth)
{
    count = std::min(count, length);
    const int whole = (count - m_units) / kBlock;
    if (whole <= 0)
        return;
    const size_t first = m_blocks.size();
    const int base = m_units;
    m_blocks.resize(first + size_t(whole));
    const auto work = [&](int a, int b) {
        for (int k = a; k < b; ++k)
            m_blocks[first + size_t(k)] = summarise(text + base + qsizetype(k) * kBlock, kBlock, tabWidth);
    };
    // A long stretch (the first look at a line of many megabytes) is shared
    // among a few threads; each writes its own blocks.
    constexpr int kBlocksPerThread = 1024;
    // Read once: the library reads it from sysfs at every call.
    static const int cores = int(std::thread::hardware_concurrency());
    const int threads = std::clamp(std::min(cores, 4), 1, std::max(1, whole / kBlocksPerThread));
    std::vector<std::thread> pool;
    const int step = (whole + threads - 1) / threads;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work, t * step, std::min(whole, (t + 1) * step));
    work(0, std::min(whole, step));
    for (std::thread &t : pool)
        t.join();
    m_units += whole * kBlock;
    m_read += qint64(whole) * kBlock;
}

int CColumnIndex::columnAfterBlock(const SLayoutParams &p, const QChar *block, const SBlock &b, int col,
                                   int lastStop) const
{
    if (b.firstTab < 0)
        return col + b.widthBeforeTab;
    const int tw = p.tabWidth > 0 ? p.tabWidth : 1;
    const int t = p.nextTabStop(col + b.widthBeforeTab);
    if (t > lastStop && (t - 1) % tw == 0)
        return t + b.endAfterTab - 1;
    // A tab ending on an explicit stop: the block as it stands.
    return columnAfterText(p, block, b.units, col - 1);
}

int CColumnIndex::walk(const SLayoutParams &p, const QChar *text, int count, int startColumn)
{
    m_walked += count;
    return columnAfterText(p, text, count, startColumn);
}

int CColumnIndex::columnAfter(const SLayoutParams &p, const QChar *text, int length, int count, int startColumn,
                              const SColumnKey &key)
{
    if (!text || count > length || key.line <= 0)
        return walk(p, text, count, startColumn);
    // On from the last answer when it is about the same text and no farther.
    SAnswer &a = m_answer;
    const bool fromAnswer = a.key.line > 0 && a.key.line == key.line && a.key.from == key.from
                            && a.key.lineLength == key.lineLength && a.key.serial == key.serial
                            && a.startColumn == startColumn && a.count <= count && a.tabWidth == p.tabWidth
                            && a.tabStops == p.tabStops;
    int col = 0;
    // Walked on unless the summaries answer with less: a walk of a block at most.
    if (fromAnswer && (count < kDirect || count - a.count < kBlock)) {
        col = walk(p, text + a.count, count - a.count, a.column - 1);
    } else if (count < kDirect) {
        col = walk(p, text, count, startColumn);
    } else {
        prepare(p, key);
        const int tw = p.tabWidth > 0 ? p.tabWidth : 1;
        extend(text, length, count, tw);
        const int lastStop = p.tabStops.empty() ? 0 : *std::max_element(p.tabStops.begin(), p.tabStops.end());
        col = startColumn + 1;
        int off = 0;
        for (const SBlock &b : m_blocks) {
            if (off + b.units > count)
                break;
            col = columnAfterBlock(p, text + off, b, col, lastStop);
            off += b.units;
        }
        col = walk(p, text + off, count - off, col - 1);
    }
    a.key = key;
    a.startColumn = startColumn;
    a.count = count;
    a.column = col;
    a.tabWidth = p.tabWidth;
    if (a.tabStops != p.tabStops)
        a.tabStops = p.tabStops;
    return col;
}

int CColumnIndex::indexAtColumn(const SLayoutParams &p, const QChar *text, int length, int &column, int startColumn,
                                const SColumnKey &key)
{
    if (!text || length < kDirect || key.line <= 0)
        return indexAtColumnText(p, text, text ? text + length : text, column, startColumn);
    prepare(p, key);
    const int tw = p.tabWidth > 0 ? p.tabWidth : 1;
    const int lastStop = p.tabStops.empty() ? 0 : *std::max_element(p.tabStops.begin(), p.tabStops.end());
    int col = startColumn + 1;
    int off = 0;
    for (size_t k = 0;; ++k) {
        if (k == m_blocks.size()) {
            if (length - m_units < kBlock)
                break;
            extend(text, length, m_units + kBlock, tw);
        }
        const SBlock &b = m_blocks[k];
        if (off + b.units > length)
            break;
        const int next = columnAfterBlock(p, text + off, b, col, lastStop);
        if (next > column)
            break;
        col = next;
        off += b.units;
    }
    // Never from the middle of a surrogate pair.
    if (off > 0 && off < length && isLowSurrogateUnit(text[off].unicode())
        && isHighSurrogateUnit(text[off - 1].unicode())) {
        --off;
        col -= unitWidth(text[off].unicode());
    }
    int c = column;
    const int i = indexAtColumnText(p, text + off, text + length, c, col - 1);
    column = c;
    return off + i;
}

void CColumnIndex::followAnswer(quint64 serial, int first, int removed, int inserted, int keepUpTo, int lineLength)
{
    SColumnKey &k = m_answer.key;
    if (k.line <= 0)
        return;
    if (first > k.line) {
        k.serial = serial;
    } else if (first + removed <= k.line) {
        k.line += inserted - removed;
        k.serial = serial;
    } else if (first == k.line && keepUpTo >= 0 && k.from + m_answer.count <= keepUpTo) {
        k.lineLength = lineLength;
        k.serial = serial;
    } else {
        k = SColumnKey();
    }
}

void CColumnIndex::followMarked(SMarked &a, quint64 serial, int first, int removed, int inserted, int offset,
                                int insertedUnits, const QChar *text, int lineLength)
{
    SColumnKey &k = a.key;
    if (k.line <= 0)
        return;
    if (first > k.line) {
        k.serial = serial;
        return;
    }
    if (first + removed <= k.line) {
        k.line += inserted - removed;
        k.serial = serial;
        return;
    }
    // Within the searched text: units [at, at + gone) of it became
    // [at, at + put) ones.
    const int at = offset - k.from;
    const int put = insertedUnits;
    const int gone = put + k.lineLength - lineLength;
    if (first != k.line || removed != 1 || inserted != 1 || !text || k.from < 0 || at < 0 || put < 0 || gone < 0
        || at + gone > a.length) {
        k = SColumnKey();
        return;
    }
    if (at + gone <= a.from) {
        a.from += put - gone;
        a.found += put - gone;
    } else if (at > a.found && a.found < a.length) {
        // after the answer: it stands
    } else if (at >= a.from && at + gone <= a.found) {
        // None of the units taken was one; the first of those put in that is wins.
        const QChar *p = text + k.from + at;
        int i = 0;
        while (i < put && !a.is(p[i].unicode()))
            ++i;
        m_searched += i < put ? i + 1 : put;
        a.found = i < put ? at + i : a.found + put - gone;
    } else {
        k = SColumnKey();
        return;
    }
    a.length += put - gone;
    k.lineLength = lineLength;
    k.serial = serial;
}

void CColumnIndex::followEdit(quint64 serial, int first, int removed, int inserted, int offset, int removedUnits,
                              int insertedUnits, const QChar *text, int lineLength)
{
    // Units before an edit within one line are as they were.
    followAnswer(serial, first, removed, inserted, removed == 1 && inserted == 1 && text ? offset : -1, lineLength);
    for (SMarked &a : m_marked)
        followMarked(a, serial, first, removed, inserted, offset, insertedUnits, text, lineLength);
    followBlocks(serial, first, removed, inserted, offset, removedUnits, insertedUnits, text, lineLength);
}

bool CColumnIndex::addToBlock(SBlock &b, int start, int offset, int insertedUnits, const QChar *text) const
{
    // In front of the block's first tab the width before it grows; after
    // its last, the column after the block. Elsewhere the tabs after the
    // units put in may end elsewhere: the block is summarised again, as is
    // one grown past twice its size.
    const int at = offset - start;
    const bool beforeTab = b.firstTab < 0 || at <= b.firstTab;
    if ((!beforeTab && at <= b.lastTab) || b.units + insertedUnits > 2 * kBlock)
        return false;
    const char16_t *p = reinterpret_cast<const char16_t *>(text + offset);
    int width = 0;
    quint8 marks = 0;
    for (int i = 0; i < insertedUnits; ++i) {
        if (p[i] == u'\t')
            return false;
        marks |= markOf(p[i]);
        width += unitWidth(p[i]);
    }
    m_read += insertedUnits;
    b.units += insertedUnits;
    b.marks |= marks;
    if (!beforeTab) {
        b.endAfterTab += width;
        return true;
    }
    b.widthBeforeTab += width;
    if (b.firstTab >= 0) {
        b.firstTab += insertedUnits;
        b.lastTab += insertedUnits;
    }
    return true;
}

void CColumnIndex::followBlocks(quint64 serial, int first, int removed, int inserted, int offset, int removedUnits,
                                int insertedUnits, const QChar *text, int lineLength)
{
    if (m_line == 0)
        return;
    if (first > m_line) {
        m_serial = serial;
        return;
    }
    if (first + removed <= m_line) {
        m_line += inserted - removed;
        m_serial = serial;
        return;
    }
    if (first != m_line || removed != 1 || inserted != 1 || m_from != 0 || offset < 0 || removedUnits < 0
        || insertedUnits < 0 || !text) {
        dropBlocks();
        return;
    }
    m_serial = serial;
    m_length = lineLength;
    if (offset >= m_units)
        return;  // after the summarised blocks: nothing to mend
    // The blocks [k, j] that hold the removed units (or the insertion point).
    size_t k = 0;
    int start = 0;
    while (k + 1 < m_blocks.size() && start + m_blocks[k].units <= offset) {
        start += m_blocks[k].units;
        ++k;
    }
    size_t j = k;
    int end = start + m_blocks[k].units;
    while (end < offset + removedUnits && j + 1 < m_blocks.size()) {
        ++j;
        end += m_blocks[j].units;
    }
    if (end < offset + removedUnits) {
        // The removal reaches past the summaries: they stop before block k.
        m_blocks.resize(k);
        m_units = start;
        return;
    }
    const int units = end - start - removedUnits + insertedUnits;
    if (units < 0 || start + units > lineLength) {
        dropBlocks();
        return;
    }
    if (removedUnits == 0 && k == j && addToBlock(m_blocks[k], start, offset, insertedUnits, text)) {
        m_units += insertedUnits;
        return;
    }
    // The mended stretch is summarised again in blocks of at most kBlock units.
    std::vector<SBlock> mended;
    for (int done = 0; done < units;) {
        const int n = std::min(kBlock, units - done);
        mended.push_back(summarise(text + start + done, n, m_tabWidth > 0 ? m_tabWidth : 1));
        m_read += n;
        done += n;
    }
    if (mended.size() == j - k + 1) {
        std::copy(mended.begin(), mended.end(), m_blocks.begin() + qsizetype(k));
    } else {
        m_blocks.erase(m_blocks.begin() + qsizetype(k), m_blocks.begin() + qsizetype(j) + 1);
        m_blocks.insert(m_blocks.begin() + qsizetype(k), mended.begin(), mended.end());
    }
    m_units += insertedUnits - removedUnits;
}

void CColumnIndex::followTail(quint64 serial, int line, int offset, const QChar *text, int length, int tailStart)
{
    // The first block that starts at or after the split, and where.
    size_t k = 0;
    int start = 0;
    while (k < m_blocks.size() && start < offset) {
        start += m_blocks[k].units;
        ++k;
    }
    std::vector<SBlock> blocks;
    int units = 0;
    if (k < m_blocks.size()) {
        // In front of it now: the new units and those of the old line
        // between the split and that block.
        const int front = tailStart + (start - offset);
        for (int done = 0; done < front;) {
            const int n = std::min(kBlock, front - done);
            blocks.push_back(summarise(text + done, n, m_tabWidth > 0 ? m_tabWidth : 1));
            m_read += n;
            done += n;
        }
        blocks.insert(blocks.end(), m_blocks.begin() + qsizetype(k), m_blocks.end());
        units = front + (m_units - start);
    }
    m_blocks.swap(blocks);
    m_units = units;
    m_line = line;
    m_length = length;
    m_serial = serial;
}

void CColumnIndex::followLinesFrom(quint64 serial, int first, int removed, int inserted, int offset, int lineLength,
                                   const QChar *lastText, int lastLength, int tailStart)
{
    // The searched units may have taken in a line end: the search's answer
    // follows the line only as other lines' edits move it.
    for (SMarked &a : m_marked)
        followMarked(a, serial, first, removed, inserted, -1, 0, nullptr, lineLength);
    // As the blocks: the unit in front of the change may have joined a line
    // end put after it.
    followAnswer(serial,
                 first,
                 removed,
                 inserted,
                 offset >= 1 && inserted >= 1 && lineLength >= offset ? offset - 1 : -1,
                 lineLength);
    if (m_line == 0 || first != m_line) {
        followBlocks(serial, first, removed, inserted, -1, -1, -1, nullptr, lineLength);
        return;
    }
    if (m_from != 0 || offset < 0 || inserted < 1 || lineLength < offset) {
        dropBlocks();
        return;
    }
    const int tail = m_length - offset;
    if (removed == 1 && inserted >= 2 && lastText && tailStart >= 0 && tail >= kDirect && tail > offset
        && lastLength - tailStart == tail) {
        followTail(serial, first + inserted - 1, offset, lastText, lastLength, tailStart);
        return;
    }
    // Only blocks that end before the unit in front of the change: a line
    // end put after a CR there may have joined it.
    size_t k = 0;
    int end = 0;
    while (k < m_blocks.size() && end + m_blocks[k].units < offset) {
        end += m_blocks[k].units;
        ++k;
    }
    m_blocks.resize(k);
    m_units = end;
    m_length = lineLength;
    m_serial = serial;
}
