#include "edit/ruledline.h"

#include "view/layoutpos.h"
#include "view/viewlinemgr.h"

#include <algorithm>
#include <iterator>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

struct SRuledBits {
    char16_t ch;
    quint8 bits;
};

// The characters that carry connections, in code-point order.
constexpr SRuledBits kRuledTable[] = {
    {0x2500, 0x11}, {0x2501, 0x22}, {0x2502, 0x44}, {0x2503, 0x88}, {0x250C, 0x05}, {0x250F, 0x0A}, {0x2510, 0x14},
    {0x2513, 0x28}, {0x2514, 0x41}, {0x2517, 0x82}, {0x2518, 0x50}, {0x251B, 0xA0}, {0x251C, 0x45}, {0x251D, 0x46},
    {0x2520, 0x89}, {0x2523, 0x8A}, {0x2524, 0x54}, {0x2525, 0x64}, {0x2528, 0x98}, {0x252B, 0xA8}, {0x252C, 0x15},
    {0x252F, 0x26}, {0x2530, 0x19}, {0x2533, 0x2A}, {0x2534, 0x51}, {0x2537, 0x62}, {0x2538, 0x91}, {0x253B, 0xA2},
    {0x253C, 0x55}, {0x253F, 0x66}, {0x2542, 0x99}, {0x254B, 0xAA},
};

// The text of a layout line without its line end.
bool lineContent(const CViewLineMgr &m, int line, const QChar *&text, int &content)
{
    const QChar *contentEnd = nullptr;
    int len = 0;
    if (line < 1 || line > m.lineCount() || !m.getLineTrimmed(line, text, len, contentEnd) || !text)
        return false;
    content = int(contentEnd - text);
    return true;
}

}  // namespace

namespace {

// The bit position of a side mask's pair.
int sideShift(int sideMask)
{
    switch (sideMask) {
    case RuledSideRight:
        return 0;
    case RuledSideDown:
        return 2;
    case RuledSideLeft:
        return 4;
    default:
        return 6;
    }
}

int weightAt(int bits, int shift)
{
    return (bits >> shift) & 3;
}

int withWeight(int bits, int shift, int weight)
{
    return (bits & ~(3 << shift)) | ((weight & 3) << shift);
}

}  // namespace

QString ruledBitsToString(int bits)
{
    if (bits == 0)
        return QStringLiteral("  ");
    for (const SRuledBits &r : kRuledTable)
        if (r.bits == bits)
            return QString(QChar(r.ch));
    return QStringLiteral("??");
}

QString mergeRuledCell(int bits, int sideMask, int weight, bool arrow)
{
    const int s = sideShift(sideMask);
    const int o = (s + 4) % 8;                     // the opposite side
    const int r1 = (s + 2) % 8, r2 = (s + 6) % 8;  // the sides at right angles
    const int a = weightAt(bits, r1), b = weightAt(bits, r2), ow = weightAt(bits, o);
    if (a == 0 && b == 0) {
        if (ow == 0 && arrow) {
            // The head points the way the pen moves: away from the side it came from.
            static constexpr char16_t kHeads[4] = {0x2190, 0x2191, 0x2192, 0x2193};
            return QString(QChar(kHeads[s / 2]));
        }
        return ruledBitsToString(withWeight(withWeight(0, s, weight), o, weight));
    }
    int n = withWeight(bits, s, weight);
    if (weight != 0) {
        if (ow != 0) {
            n = withWeight(n, o, weight);
            if (a != 0 && b != 0 && a != b)
                n = withWeight(withWeight(n, r1, weight), r2, weight);
        } else if (a != b) {
            if (a != 0)
                n = withWeight(n, r1, weight);
            if (b != 0)
                n = withWeight(n, r2, weight);
        }
    } else if (a != 0 && b != 0) {
        if (a != b)
            n = withWeight(n, r1, b);
    } else {
        const int side = a != 0 ? r1 : r2, other = a != 0 ? r2 : r1;
        if (ow != 0)
            n = withWeight(n, side, ow);
        else
            n = withWeight(n, other, weightAt(bits, side));
    }
    return ruledBitsToString(n);
}

char16_t lastRuledCharBefore(const QChar *text, int index)
{
    for (int i = index - 1; text && i >= 0; --i)
        if (isRuledChar(text[i].unicode()))
            return text[i].unicode();
    return 0;
}

bool previousRuledPos(const CViewLineMgr &m, const SLayoutPos &from, SLayoutPos &found)
{
    const QChar *text = nullptr;
    int content = 0;
    if (!lineContent(m, from.line, text, content))
        return false;
    for (int i = std::min(from.offset, content) - 1; i >= 0; --i) {
        if (isRuledChar(text[i].unicode())) {
            found = SLayoutPos(from.line, i);
            return true;
        }
    }
    return false;
}

int ruledCharBits(char16_t u)
{
    if (!isRuledChar(u))
        return 0;
    const auto it = std::lower_bound(
        std::begin(kRuledTable), std::end(kRuledTable), u, [](const SRuledBits &r, char16_t c) { return r.ch < c; });
    return it != std::end(kRuledTable) && it->ch == u ? it->bits : 0;
}

bool ruledCellHasSide(const CViewLineMgr &m, int line, int column, int sideMask)
{
    const QChar *text = nullptr;
    int content = 0;
    if (!lineContent(m, line, text, content))
        return false;
    int col = column;
    const int off = m.columnToOffset(line, col);
    if (col != column || off < 0 || off >= content)
        return false;
    return (ruledCharBits(text[off].unicode()) & sideMask) != 0;
}

namespace {

// The first unit at or after i in lo..hi, or end; eight units a step where
// the CPU has it.
int nextUnitIn(const QChar *text, int i, int end, char16_t lo, char16_t hi)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(text);
#ifdef __SSE2__
    const __m128i below = _mm_set1_epi16(short(lo - 1)), last = _mm_set1_epi16(short(hi));
    const __m128i zero = _mm_setzero_si128();
    for (; end - i >= 8; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        // In range: above lo - 1 and not above hi (unsigned, saturating).
        const __m128i inside = _mm_andnot_si128(_mm_cmpeq_epi16(_mm_subs_epu16(v, below), zero),
                                                _mm_cmpeq_epi16(_mm_subs_epu16(v, last), zero));
        if (_mm_movemask_epi8(inside) != 0)
            break;
    }
#endif
    while (i < end && !(p[i] >= lo && p[i] <= hi))
        ++i;
    return i;
}

// A unit of U+2190..U+254B, where the arrows and the ruled characters lie.
bool isRuledCandidate(char16_t u)
{
    return u >= 0x2190 && u <= 0x254B;
}

// The first unit at or after i in U+2190..U+254B (the arrows and the ruled
// characters lie there), or end.
int nextRuledCandidate(const QChar *text, int i, int end)
{
    return nextUnitIn(text, i, end, 0x2190, 0x254B);
}

}  // namespace

bool containsRuledChar(const QChar *from, const QChar *end)
{
    const int n = from && end > from ? int(end - from) : 0;
    for (int i = nextUnitIn(from, 0, n, 0x2500, 0x254B); i < n; i = nextUnitIn(from, i + 1, n, 0x2500, 0x254B))
        if (ruledCharBits(from[i].unicode()) != 0)
            return true;
    return false;
}

bool nextRuledPos(const CViewLineMgr &m, const SLayoutPos &from, SLayoutPos &stop)
{
    const QChar *text = nullptr;
    int content = 0;
    if (!lineContent(m, from.line, text, content))
        return false;
    // Past its first stretch a line is searched through the blocks of its
    // column summaries that hold such units (kept across edits); a long one
    // from the start, so that the search's last answer serves the next key.
    auto next = [&](int at) {
        if (content >= CColumnIndex::kDirect)
            return m.nextMarkedUnit(from.line, text, content, at, CColumnIndex::MarkRuled, isRuledCandidate);
        const int near = std::min(content, at + 4096);
        const int found = nextRuledCandidate(text, at, near);
        if (found < near || near == content)
            return found;
        return m.nextMarkedUnit(from.line, text, content, near, CColumnIndex::MarkRuled, isRuledCandidate);
    };
    for (int i = next(std::max(0, from.offset)); i < content; i = next(i + 1)) {
        const char16_t u = text[i].unicode();
        bool found = isRuledChar(u);
        if (!found && u == 0x2190)  // a left arrow before a ruled character
            found = i + 1 < content && isRuledChar(text[i + 1].unicode());
        if (!found && (u == 0x2191 || u == 0x2193)) {
            const int column = m.offsetToColumn(from.line, i);
            found = u == 0x2191 ? ruledCellHasSide(m, from.line + 1, column, RuledSideUp)
                                : ruledCellHasSide(m, from.line - 1, column, RuledSideDown);
        }
        if (found) {
            stop = SLayoutPos(from.line, i);
            return true;
        }
    }
    return false;
}

bool isAllRuled(const CViewLineMgr &m, const SLayoutPos &from, const SLayoutPos &to)
{
    const QChar *text = nullptr;
    int content = 0;
    if (from.line != to.line || !lineContent(m, from.line, text, content))
        return false;
    const int end = std::min(to.offset, content);
    if (from.offset >= end)
        return false;
    for (int i = from.offset; i < end; ++i)
        if (!isRuledChar(text[i].unicode()))
            return false;
    return true;
}
