#include "engine/charclass.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Classes of the ASCII units.
constexpr std::array<uint8_t, 128> makeAsciiClasses()
{
    std::array<uint8_t, 128> t{};
    for (int c = 0; c < 128; ++c) {
        if (c == 0x09 || c == 0x20)
            t[c] = kCharClassBlank;
        else if (c < 0x20)
            t[c] = kCharClassControl;
        else if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')
            t[c] = kCharClassWord;
        else
            t[c] = kCharClassPunct;  // printable punctuation and DEL
    }
    return t;
}
constexpr std::array<uint8_t, 128> kAsciiClasses = makeAsciiClasses();

// One word step from index (the class there decides the run).
int stepWord(const char16_t *line, int len, int i)
{
    const int c = getCharClass(line[i]);
    if (c == kCharClassControl) {
        ++i;
    } else if (c == kCharClassKanji) {
        while (i < len && getCharClass(line[i]) == kCharClassKanji)
            ++i;
        while (i < len && getCharClass(line[i]) == kCharClassIteration)
            ++i;
    } else {
        while (i < len && getCharClass(line[i]) == c)
            ++i;
    }
    while (i < len && getCharClass(line[i]) == kCharClassBlank)
        ++i;
    return i;
}

}  // namespace

int getCharClass(char16_t u)
{
    if (u < 0x80)
        return kAsciiClasses[u];
    if (u >= 0x3300 && u <= 0xABFF)
        return kCharClassKanji;
    if (u >= 0x3041 && u <= 0x3094)
        return kCharClassHiragana;
    if ((u >= 0x30A1 && u <= 0x30FA) || u == 0x30FC)
        return kCharClassKatakana;
    if ((u >= 0xFF10 && u <= 0xFF19) || (u >= 0xFF21 && u <= 0xFF3A) || (u >= 0xFF41 && u <= 0xFF5A) || u == 0xFF3F)
        return kCharClassFullAlnum;
    if (u == 0x309D || u == 0x30FD || u == 0x30FE)
        return kCharClassIteration;
    return kCharClassOther;
}

bool nextWordIndex(const char16_t *line, const char16_t *end, int &index)
{
    if (!line || index < 0 || line + index >= end)
        return false;
    index = stepWord(line, int(end - line), index);
    return true;
}

bool prevWordIndex(const char16_t *line, const char16_t *end, int &index)
{
    if (index <= 0 || !line)
        return false;
    const int len = end > line ? int(end - line) : 0;
    int start = 0;
    while (start < len) {
        const int next = stepWord(line, len, start);
        if (next >= index)
            break;
        start = next;
    }
    index = start;
    return true;
}

// ---- runs of a class set ----

CCharClassSet::CCharClassSet(unsigned classes, int except) : m_classes(classes)
{
    for (int u = 0; u < 128; ++u)
        m_ascii[u] = u != except && ((classes >> kAsciiClasses[size_t(u)]) & 1u) != 0;
    for (int u = 0; u < 128; ++u) {
        if (!m_ascii[u] || (u > 0 && m_ascii[u - 1]))
            continue;
        if (m_rangeCount == kMaxRanges) {
            m_rangeCount = -1;
            break;
        }
        int high = u;
        while (high + 1 < 128 && m_ascii[high + 1])
            ++high;
        m_low[m_rangeCount] = char16_t(u);
        m_high[m_rangeCount] = char16_t(high);
        ++m_rangeCount;
    }
}

const CCharClassSet &CCharClassSet::cached(unsigned classes, int except)
{
    struct SEntry {
        unsigned classes;
        int except;
        std::unique_ptr<CCharClassSet> set;
    };
    thread_local std::vector<SEntry> sets;
    for (const SEntry &e : sets)
        if (e.classes == classes && e.except == except)
            return *e.set;
    sets.push_back({classes, except, std::make_unique<CCharClassSet>(classes, except)});
    return *sets.back().set;
}

namespace {
#ifdef __SSE2__
// The ranges as bounds for signed byte comparisons: a unit is in a range
// when it is above low - 1 and not above high. Units are narrowed to bytes
// with unsigned saturation, so a unit above 0xFF reads as 0xFF and every
// unit of 0x80 and above is negative: in none of the (ASCII) ranges.
template <int N> struct SRangeBounds {
    __m128i above[N], top[N];
    SRangeBounds(const char16_t *low, const char16_t *high)
    {
        for (int r = 0; r < N; ++r) {
            above[r] = _mm_set1_epi8(char(low[r] - 1));
            top[r] = _mm_set1_epi8(char(high[r]));
        }
    }
    __m128i in(__m128i bytes) const
    {
        __m128i m = _mm_andnot_si128(_mm_cmpgt_epi8(bytes, top[0]), _mm_cmpgt_epi8(bytes, above[0]));
        for (int r = 1; r < N; ++r)
            m = _mm_or_si128(m, _mm_andnot_si128(_mm_cmpgt_epi8(bytes, top[r]), _mm_cmpgt_epi8(bytes, above[r])));
        return m;
    }
    // Whether all 32 units at p are in one of the ranges.
    bool allIn(const char16_t *p) const
    {
        const auto *v = reinterpret_cast<const __m128i *>(p);
        const __m128i a = _mm_packus_epi16(_mm_loadu_si128(v), _mm_loadu_si128(v + 1));
        const __m128i b = _mm_packus_epi16(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3));
        return _mm_movemask_epi8(_mm_and_si128(in(a), in(b))) == 0xFFFF;
    }
};

// Whole blocks of 32 units in the ranges from i on (forward) or before i
// (backward); the index where a block with some other unit starts or ends.
template <int N> int rangeBlocksForward(const char16_t *low, const char16_t *high, const char16_t *text, int i, int end)
{
    const SRangeBounds<N> bounds(low, high);
    while (end - i >= 32 && bounds.allIn(text + i))
        i += 32;
    return i;
}
template <int N> int rangeBlocksBackward(const char16_t *low, const char16_t *high, const char16_t *text, int i)
{
    const SRangeBounds<N> bounds(low, high);
    while (i >= 32 && bounds.allIn(text + i - 32))
        i -= 32;
    return i;
}
template <int... N>
int blocksForward(std::integer_sequence<int, N...>, int count, const char16_t *low, const char16_t *high,
                  const char16_t *text, int i, int end)
{
    ((count == N + 1 ? (i = rangeBlocksForward<N + 1>(low, high, text, i, end), true) : false) || ...);
    return i;
}
template <int... N>
int blocksBackward(std::integer_sequence<int, N...>, int count, const char16_t *low, const char16_t *high,
                   const char16_t *text, int i)
{
    ((count == N + 1 ? (i = rangeBlocksBackward<N + 1>(low, high, text, i), true) : false) || ...);
    return i;
}
#endif
}  // namespace

int CCharClassSet::skipForward(const char16_t *text, int i, int end) const
{
#ifdef __SSE2__
    if (m_rangeCount > 0) {
        for (;;) {
            i = blocksForward(std::make_integer_sequence<int, kMaxRanges>(), m_rangeCount, m_low, m_high, text, i, end);
            // A block with a unit outside the ranges: unit by unit (a unit
            // above ASCII may still be in the set).
            const int stop = std::min(end, i + 32);
            while (i < stop && has(text[i]))
                ++i;
            if (i < stop || i >= end)
                return i;
        }
    }
#endif
    while (i < end && has(text[i]))
        ++i;
    return i;
}

int CCharClassSet::skipBackward(const char16_t *text, int i) const
{
#ifdef __SSE2__
    if (m_rangeCount > 0) {
        for (;;) {
            i = blocksBackward(std::make_integer_sequence<int, kMaxRanges>(), m_rangeCount, m_low, m_high, text, i);
            const int stop = std::max(0, i - 32);
            while (i > stop && has(text[i - 1]))
                --i;
            if (i > stop || i <= 0)
                return i;
        }
    }
#endif
    while (i > 0 && has(text[i - 1]))
        --i;
    return i;
}
