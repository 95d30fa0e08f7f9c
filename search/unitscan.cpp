#include "search/unitscan.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zn_search {

bool unitRangesFromBitmap(const std::vector<uint64_t> &bitmap, SUnitRanges &out)
{
    out.count = 0;
    if (bitmap.size() < 1024)
        return false;
    int start = -1;
    for (int w = 0; w <= 1024; ++w) {
        const uint64_t word = w < 1024 ? bitmap[size_t(w)] : 0;
        // whole words in the current state pass without a look at their bits
        if ((start < 0 && word == 0) || (start >= 0 && word == ~uint64_t(0)))
            continue;
        for (int b = 0; b < 64; ++b) {
            const bool in = (word >> b) & 1;
            const int u = w * 64 + b;
            if (in && start < 0) {
                start = u;
            } else if (!in && start >= 0) {
                if (out.count == SUnitRanges::kMax) {
                    out.count = 0;
                    return false;
                }
                out.lo[out.count] = char16_t(start);
                out.hi[out.count] = char16_t(u - 1);
                ++out.count;
                start = -1;
            }
            if (w == 1024)
                break;
        }
    }
    return out.count > 0;
}

#if defined(__SSE2__)
namespace {

// Lanes (two mask bits each) whose unit lies in one of the ranges. Single
// units compare directly, two that differ only in bit 0x20 (the cases of a
// letter, also full-width) in one compare; wider ranges by a saturated
// difference.
struct SRangeTest {
    enum Kind { Equal, Bit20, Range };
    Kind kind[SUnitRanges::kMax];
    __m128i a[SUnitRanges::kMax];
    __m128i b[SUnitRanges::kMax];
    int count = 0;
    explicit SRangeTest(const SUnitRanges &r)
    {
        bool used[SUnitRanges::kMax] = {};
        for (int i = 0; i < r.count; ++i) {
            if (used[i])
                continue;
            used[i] = true;
            if (r.lo[i] != r.hi[i]) {
                kind[count] = Range;
                a[count] = _mm_set1_epi16(short(r.lo[i]));
                b[count] = _mm_set1_epi16(short(char16_t(r.hi[i] - r.lo[i])));
                ++count;
                continue;
            }
            int twin = -1;
            for (int j = i + 1; j < r.count && twin < 0; ++j)
                if (!used[j] && r.lo[j] == r.hi[j] && (r.lo[j] ^ r.lo[i]) == 0x20)
                    twin = j;
            if (twin >= 0) {
                used[twin] = true;
                kind[count] = Bit20;
                a[count] = _mm_set1_epi16(0x20);
                b[count] = _mm_set1_epi16(short(char16_t(r.lo[i] | 0x20)));
            } else {
                kind[count] = Equal;
                b[count] = _mm_set1_epi16(short(r.lo[i]));
            }
            ++count;
        }
        uniform();
    }
    // Every test in one form: ((x | bit) - lo) <= span, unsigned.
    void uniform()
    {
        for (int i = 0; i < count; ++i) {
            if (kind[i] == Equal) {
                bit[i] = _mm_setzero_si128();
                lo[i] = b[i];
                span[i] = _mm_setzero_si128();
            } else if (kind[i] == Bit20) {
                bit[i] = a[i];
                lo[i] = b[i];
                span[i] = _mm_setzero_si128();
            } else {
                bit[i] = _mm_setzero_si128();
                lo[i] = a[i];
                span[i] = b[i];
            }
        }
    }
    __m128i bit[SUnitRanges::kMax], lo[SUnitRanges::kMax], span[SUnitRanges::kMax];
    int mask(const char16_t *p) const
    {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i zero = _mm_setzero_si128();
        __m128i any = zero;
        for (int i = 0; i < count; ++i) {
            const __m128i d = _mm_subs_epu16(_mm_sub_epi16(_mm_or_si128(x, bit[i]), lo[i]), span[i]);
            any = _mm_or_si128(any, _mm_cmpeq_epi16(d, zero));
        }
        return _mm_movemask_epi8(any);
    }
};

} // namespace
#endif

const char16_t *findUnitInRanges(const char16_t *p, const char16_t *e, const SUnitRanges &r)
{
#if defined(__SSE2__)
    const SRangeTest t(r);
    while (e - p >= 8) {
        if (const int m = t.mask(p))
            return p + (__builtin_ctz(unsigned(m)) >> 1);
        p += 8;
    }
#endif
    while (p < e && !r.contains(*p))
        ++p;
    return p;
}

const char16_t *findLastUnitInRanges(const char16_t *s, const char16_t *e, const SUnitRanges &r)
{
#if defined(__SSE2__)
    const SRangeTest t(r);
    while (e - s >= 8) {
        if (const int m = t.mask(e - 8))
            return e - 8 + ((31 - __builtin_clz(unsigned(m))) >> 1);
        e -= 8;
    }
#endif
    while (e > s) {
        --e;
        if (r.contains(*e))
            return e;
    }
    return nullptr;
}

namespace {

bool pairHolds(const char16_t *q, const SUnitPair &pair)
{
    return pair.a.contains(q[pair.offA]) && pair.b.contains(q[pair.offB]);
}

// Candidates q must keep both offsets before end.
const char16_t *lastCandidate(const char16_t *e, const char16_t *end, const SUnitPair &pair)
{
    const int reach = std::max(pair.offA, pair.offB) + 1;
    return end - e >= reach ? e : end - reach + 1;
}

} // namespace

const char16_t *findUnitPair(const char16_t *p, const char16_t *e, const char16_t *end, const SUnitPair &pair)
{
    if (end - p <= std::max(pair.offA, pair.offB))
        return nullptr;
    e = lastCandidate(e, end, pair);
#if defined(__SSE2__)
    const SRangeTest ta(pair.a), tb(pair.b);
    if (ta.count == 1 && tb.count == 1 && ta.kind[0] == SRangeTest::Equal && tb.kind[0] == SRangeTest::Equal) {
        // two single units: the common case of a literal, unrolled by hand
        const __m128i va = ta.b[0], vb = tb.b[0];
        while (e - p >= 16) {
            const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + pair.offA));
            const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + pair.offB));
            const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 8 + pair.offA));
            const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 8 + pair.offB));
            const int m0 = _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(a0, va), _mm_cmpeq_epi16(b0, vb)));
            const int m1 = _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(a1, va), _mm_cmpeq_epi16(b1, vb)));
            if (m0 | m1)
                return p + (__builtin_ctz(unsigned(m0 | (m1 << 16))) >> 1);
            p += 16;
        }
    }
    while (e - p >= 8) {
        if (const int m = ta.mask(p + pair.offA) & tb.mask(p + pair.offB))
            return p + (__builtin_ctz(unsigned(m)) >> 1);
        p += 8;
    }
#endif
    for (; p < e; ++p)
        if (pairHolds(p, pair))
            return p;
    return nullptr;
}

const char16_t *findLastUnitPair(const char16_t *s, const char16_t *e, const char16_t *end, const SUnitPair &pair)
{
    if (end - s <= std::max(pair.offA, pair.offB))
        return nullptr;
    e = lastCandidate(e, end, pair);
#if defined(__SSE2__)
    const SRangeTest ta(pair.a), tb(pair.b);
    while (e - s >= 8) {
        if (const int m = ta.mask(e - 8 + pair.offA) & tb.mask(e - 8 + pair.offB))
            return e - 8 + ((31 - __builtin_clz(unsigned(m))) >> 1);
        e -= 8;
    }
#endif
    while (e > s) {
        --e;
        if (pairHolds(e, pair))
            return e;
    }
    return nullptr;
}

long countUnit(const char16_t *p, const char16_t *e, char16_t u)
{
    long n = 0;
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi16(short(u));
    while (e - p >= 8) {
        // at most 32767 rounds per lane before the sums are taken
        __m128i acc = _mm_setzero_si128();
        const long rounds = std::min<long>((e - p) / 8, 32767);
        for (long r = 0; r < rounds; ++r, p += 8)
            acc = _mm_sub_epi16(acc, _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), v));
        alignas(16) uint16_t lanes[8];
        _mm_store_si128(reinterpret_cast<__m128i *>(lanes), acc);
        for (uint16_t l : lanes)
            n += l;
    }
#endif
    for (; p < e; ++p)
        n += *p == u;
    return n;
}

int unitCommonness(char16_t u)
{
    // English letter frequencies, most common first; then other ASCII
    static const char order[] = " etaoinshrdlcumwfgypbvkjxqz";
    if (u < 0x80) {
        const char c = char(u >= 'A' && u <= 'Z' ? u + 32 : u);
        if (const char *hit = std::strchr(order, c); hit && c)
            return (u >= 'A' && u <= 'Z' ? 60 : 100) - int(hit - order);
        if (u >= '0' && u <= '9')
            return 50;
        if (u == '\n' || u == '\r' || u == '\t')
            return 45;
        return 30; // punctuation
    }
    if (u >= 0x3040 && u <= 0x30FF)
        return 55; // kana
    return 20;
}

void SLiteralScan::set(const char16_t *w, int n)
{
    word.assign(w, w + n);
    rare1 = rare2 = 0;
    if (n <= 0)
        return;
    for (int i = 1; i < n; ++i)
        if (unitCommonness(w[i]) < unitCommonness(w[rare1]))
            rare1 = i;
    rare2 = rare1;
    for (int i = 0; i < n; ++i)
        if (w[i] != w[rare1] && (rare2 == rare1 || unitCommonness(w[i]) < unitCommonness(w[rare2])))
            rare2 = i;
}

const char16_t *SLiteralScan::find(const char16_t *from, const char16_t *e) const
{
    const int n = int(word.size());
    if (n <= 0 || e - from < n)
        return nullptr;
    const char16_t *w = word.data();
    const char16_t *last = e - n; // the last possible start
    const char16_t *p = from;
    auto matches = [&](const char16_t *q) { return std::memcmp(q, w, sizeof(char16_t) * size_t(n)) == 0; };
#if defined(__SSE2__)
    const __m128i v1 = _mm_set1_epi16(short(w[rare1]));
    const __m128i v2 = _mm_set1_epi16(short(w[rare2]));
    while (last - p >= 7) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + rare1));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + rare2));
        int m = _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(a, v1), _mm_cmpeq_epi16(b, v2)));
        while (m) {
            const int lane = __builtin_ctz(unsigned(m)) >> 1;
            if (matches(p + lane))
                return p + lane;
            m &= ~(3 << (lane * 2));
        }
        p += 8;
    }
#endif
    for (; p <= last; ++p)
        if (p[rare1] == w[rare1] && p[rare2] == w[rare2] && matches(p))
            return p;
    return nullptr;
}

} // namespace zn_search
