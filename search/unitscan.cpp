/*
 * Turns small sets of UTF-16 units into 16-bit comparisons and runs them over text to find a unit,
 * a pair of units at fixed offsets or a literal word, or to count one unit. A bitmap becomes
 * closed ranges, unitTestOf makes tests of them, and the tests are broadcast into vector lanes.
 * The forward set scans go from wide to narrow: AVX2 rounds where the processor has them, SSE2
 * rounds, steps of eight units, then a plain loop for the tail, which is the whole scan in a build
 * without SSE2. Each stage goes on from the position where the one before stopped.
 */
#include "search/unitscan.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__x86_64__) || defined(__i386__)
#define ZN_UNITSCAN_AVX2 1
#include <immintrin.h>
#endif
#endif

namespace zn_search {

// Unit u is bit u % 64 of word u / 64, so 1024 words cover all 65536 units; a shorter bitmap gives
// false with count 0. start is -1 outside a range and otherwise the first unit of the open one,
// which may run over many words.
bool unitRangesFromBitmap(const std::vector<uint64_t> &bitmap, SUnitRanges &out)
{
    out.count = 0;
    if (bitmap.size() < 1024)
        return false;
    // From one change of state to the next: a word that holds none is passed
    // in one step.
    CUnitRangeCollector ranges;
    int start = -1;
    const uint64_t *words = bitmap.data();
    for (int w = 0; w < 1024; ++w) {
        // The skip needs start < 0, because inside a range an empty word holds the change that
        // closes it. Testing at multiples of eight keeps words[w + 7] within the 1024.
        if (start < 0 && (w & 7) == 0) {
            // Eight empty words outside a range at a time.
            uint64_t any = 0;
            for (int k = 0; k < 8; ++k)
                any |= words[w + k];
            if (!any) {
                // Seven, since the loop's own ++w adds the eighth.
                w += 7;
                continue;
            }
        }
        const uint64_t word = words[w];
        int b = 0;
        while (b < 64) {
            // The set bits mark the next change: ones while outside a range, zeros while inside.
            // For A to Z, bits 1 to 26 of word 1, the first pass finds bit 1 and opens at 65; the
            // second looks at the inverted word, finds bit 27 and adds 65 to 90.
            const uint64_t changes = (start < 0 ? word : ~word) >> b;
            if (!changes)
                break;
            b += __builtin_ctzll(changes);
            if (start < 0) {
                start = w * 64 + b;
            } else {
                // A range that fills the word before up to its last bit closes here with b = 0, so
                // its end is w * 64 - 1.
                ranges.add(start, w * 64 + b - 1);
                start = -1;
            }
        }
    }
    // No change follows the last unit, so a range that reaches it is still open here.
    if (start >= 0)
        ranges.add(start, 0xFFFF);
    return ranges.finish(out);
}

// Each range takes one test, except that two single units which differ just in bit 0x20 share one,
// so count can be lower than r.count. Empty ranges give count 0, which the scans read as "not
// prepared".
SUnitTest unitTestOf(const SUnitRanges &r)
{
    SUnitTest t;
    bool used[SUnitRanges::kMax] = {};
    for (int i = 0; i < r.count; ++i) {
        if (used[i])
            continue;
        used[i] = true;
        const int k = t.count++;
        if (r.lo[i] != r.hi[i]) {
            t.lo[k] = r.lo[i];
            t.span[k] = char16_t(r.hi[i] - r.lo[i]);
            t.ranged = true;
            continue;
        }
        int twin = -1;
        // For K (0x4B) and k (0x6B) the XOR is 0x20, and the test becomes (x | 0x20) == 0x6B,
        // which no third unit passes. Wider ranges are left out of the pairing, as the shared test
        // compares with a single value.
        for (int j = i + 1; j < r.count && twin < 0; ++j)
            if (!used[j] && r.lo[j] == r.hi[j] && (r.lo[j] ^ r.lo[i]) == 0x20)
                twin = j;
        if (twin >= 0) {
            used[twin] = true;
            t.bit[k] = 0x20;
            t.lo[k] = char16_t(r.lo[i] | 0x20);
        } else {
            t.lo[k] = r.lo[i];
        }
    }
    // the unused tests repeat the first, so that kernels may run a fixed number
    for (int k = t.count; k < SUnitRanges::kMax && t.count > 0; ++k) {
        t.bit[k] = t.bit[0];
        t.lo[k] = t.lo[0];
        t.span[k] = t.span[0];
    }
    return t;
}

#if defined(__SSE2__)
namespace {

// Lanes (two mask bits each) whose unit passes one of the tests.
struct SRangeTest {
    explicit SRangeTest(const SUnitTest &t) : count(t.count)
    {
        for (int i = 0; i < count; ++i) {
            bit[i] = _mm_set1_epi16(short(t.bit[i]));
            lo[i] = _mm_set1_epi16(short(t.lo[i]));
            span[i] = _mm_set1_epi16(short(t.span[i]));
        }
    }
    explicit SRangeTest(const SUnitRanges &r) : SRangeTest(unitTestOf(r)) {}
    int count;
    __m128i bit[SUnitRanges::kMax], lo[SUnitRanges::kMax], span[SUnitRanges::kMax];
    // Reads eight units from p, aligned or not, so all eight must lie in the text. Unit k sets
    // bits 2k and 2k + 1 of the result, hence the callers' shift by one.
    int mask(const char16_t *p) const
    {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i zero = _mm_setzero_si128();
        __m128i any = zero;
        for (int i = 0; i < count; ++i) {
            // The first subtraction wraps, the second stops at zero, so d is zero just when y - lo
            // <= span. For 0 to 9 (lo 0x30, span 9) the unit 0x35 gives 5 and then 0, a hit; 0x2F
            // wraps to 0xFFFF and leaves 0xFFF6, a miss.
            const __m128i d = _mm_subs_epu16(_mm_sub_epi16(_mm_or_si128(x, bit[i]), lo[i]), span[i]);
            any = _mm_or_si128(any, _mm_cmpeq_epi16(d, zero));
        }
        return _mm_movemask_epi8(any);
    }
};

// The forward scans with the number of tests (N, the larger of the sets'
// counts) and their form (R: some range) fixed at compile time: 16 units a
// round with SSE2, 32 with AVX2. Pair: a candidate needs both sets at their
// offsets; otherwise only the first set at offset 0. Each returns the first
// candidate below e, or the position where fewer units than a round are left.
struct SRoundSets {
    // Holds pointers, so the tests must outlive the scan. b may be null on the way into runRounds,
    // which replaces it; the rounds themselves read both sets.
    const SUnitTest *a;
    const SUnitTest *b;
    int offA, offB;
};

// Without R the span is ignored and a plain comparison does, which is right only when every span
// of the set is zero. N must be at least 1, as the first test starts the result.
template <int N, bool R> inline __m128i hits128(__m128i x, const __m128i *bit, const __m128i *lo, const __m128i *span)
{
    __m128i any = _mm_setzero_si128();
#pragma GCC unroll 4
    for (int i = 0; i < N; ++i) {
        const __m128i y = _mm_or_si128(x, bit[i]);
        const __m128i h = R ? _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(y, lo[i]), span[i]), _mm_setzero_si128())
                            : _mm_cmpeq_epi16(y, lo[i]);
        any = i == 0 ? h : _mm_or_si128(any, h);
    }
    return any;
}

// e limits the candidates, not the loads: a round reads up to p + 15 plus the larger offset. The
// caller must therefore choose e so that each candidate below it has its offsets inside the text.
template <int N, bool R, bool Pair>
const char16_t *rounds128(const char16_t *p, const char16_t *e, const SRoundSets &sets, bool &hit)
{
    __m128i ab[N], al[N], as[N], bb[N], bl[N], bs[N];
#pragma GCC unroll 4
    for (int i = 0; i < N; ++i) {
        ab[i] = _mm_set1_epi16(short(sets.a->bit[i]));
        al[i] = _mm_set1_epi16(short(sets.a->lo[i]));
        as[i] = _mm_set1_epi16(short(sets.a->span[i]));
        bb[i] = _mm_set1_epi16(short(sets.b->bit[i]));
        bl[i] = _mm_set1_epi16(short(sets.b->lo[i]));
        bs[i] = _mm_set1_epi16(short(sets.b->span[i]));
    }
    const int offA = sets.offA, offB = sets.offB;
    auto load = [](const char16_t *q) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(q)); };
    // Lane k of both loads belongs to candidate q + k, whatever the offsets, so the AND keeps the
    // candidates that satisfy both sets.
    auto half = [&](const char16_t *q) {
        const __m128i m = hits128<N, R>(load(q + offA), ab, al, as);
        return Pair ? _mm_and_si128(m, hits128<N, R>(load(q + offB), bb, bl, bs)) : m;
    };
    while (e - p >= 16) {
        // Two mask bits a unit make 32 bits for 16 units. A mask of 0x30 has its lowest bit at 4,
        // so the hit is p + 2.
        const unsigned m = unsigned(_mm_movemask_epi8(half(p))) | (unsigned(_mm_movemask_epi8(half(p + 8))) << 16);
        if (m) {
            hit = true;
            return p + (__builtin_ctz(m) >> 1);
        }
        p += 16;
    }
    hit = false;
    return p;
}

#ifdef ZN_UNITSCAN_AVX2
// Compiled for AVX2 whatever the rest of the file is built for, as are the other functions with
// this attribute, so they may run only after haveAvx2() has returned true.
__attribute__((target("avx2"))) inline __m256i load256(const char16_t *q)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(q));
}

template <int N, bool R>
__attribute__((target("avx2"))) inline __m256i hits256(__m256i x, const __m256i *bit, const __m256i *lo,
                                                       const __m256i *span)
{
    __m256i any = _mm256_setzero_si256();
#pragma GCC unroll 4
    for (int i = 0; i < N; ++i) {
        const __m256i y = _mm256_or_si256(x, bit[i]);
        const __m256i h =
            R ? _mm256_cmpeq_epi16(_mm256_subs_epu16(_mm256_sub_epi16(y, lo[i]), span[i]), _mm256_setzero_si256())
              : _mm256_cmpeq_epi16(y, lo[i]);
        any = i == 0 ? h : _mm256_or_si256(any, h);
    }
    return any;
}

template <int N, bool R, bool Pair>
__attribute__((target("avx2"))) inline __m256i half256(const char16_t *q, int offA, int offB, const __m256i *ab,
                                                       const __m256i *al, const __m256i *as, const __m256i *bb,
                                                       const __m256i *bl, const __m256i *bs)
{
    const __m256i m = hits256<N, R>(load256(q + offA), ab, al, as);
    return Pair ? _mm256_and_si256(m, hits256<N, R>(load256(q + offB), bb, bl, bs)) : m;
}

template <int N, bool R, bool Pair>
__attribute__((target("avx2"))) const char16_t *rounds256(const char16_t *p, const char16_t *e, const SRoundSets &sets,
                                                          bool &hit)
{
    __m256i ab[N], al[N], as[N], bb[N], bl[N], bs[N];
#pragma GCC unroll 4
    for (int i = 0; i < N; ++i) {
        ab[i] = _mm256_set1_epi16(short(sets.a->bit[i]));
        al[i] = _mm256_set1_epi16(short(sets.a->lo[i]));
        as[i] = _mm256_set1_epi16(short(sets.a->span[i]));
        bb[i] = _mm256_set1_epi16(short(sets.b->bit[i]));
        bl[i] = _mm256_set1_epi16(short(sets.b->lo[i]));
        bs[i] = _mm256_set1_epi16(short(sets.b->span[i]));
    }
    const int offA = sets.offA, offB = sets.offB;
    while (e - p >= 32) {
        const __m256i m0 = half256<N, R, Pair>(p, offA, offB, ab, al, as, bb, bl, bs);
        const __m256i m1 = half256<N, R, Pair>(p + 16, offA, offB, ab, al, as, bb, bl, bs);
        if (!_mm256_testz_si256(_mm256_or_si256(m0, m1), _mm256_or_si256(m0, m1))) {
            // The cast to uint32_t comes first because movemask returns an int: a hit in the last
            // lane of m0 sets its sign bit, which would otherwise spread over the half that
            // belongs to m1.
            const uint64_t m =
                uint64_t(uint32_t(_mm256_movemask_epi8(m0))) | (uint64_t(uint32_t(_mm256_movemask_epi8(m1))) << 32);
            hit = true;
            return p + (__builtin_ctzll(m) >> 1);
        }
        p += 32;
    }
    hit = false;
    return p;
}

bool haveAvx2()
{
    // The processor is asked on the first call and the answer kept for the later ones.
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
#endif

template <int N, bool R, bool Pair>
const char16_t *rounds(const char16_t *p, const char16_t *e, const SRoundSets &sets, bool &hit)
{
#ifdef ZN_UNITSCAN_AVX2
    // The wide rounds leave fewer than 32 candidates, so at most one SSE2 round follows them, and
    // fewer than 16 candidates are left for the caller.
    if (haveAvx2()) {
        p = rounds256<N, R, Pair>(p, e, sets, hit);
        if (hit)
            return p;
    }
#endif
    return rounds128<N, R, Pair>(p, e, sets, hit);
}

// The rounds of one set (b null) or of a pair.
const char16_t *runRounds(const char16_t *p, const char16_t *e, const SRoundSets &sets, bool &hit)
{
    using Rounds = const char16_t *(*)(const char16_t *, const char16_t *, const SRoundSets &, bool &);
    // Indexed by pair, by whether some span is not zero, and by the number of tests less one; the
    // order of the entries must match the template arguments.
    static const Rounds table[2][2][4] = {
        {{rounds<1, false, false>, rounds<2, false, false>, rounds<3, false, false>, rounds<4, false, false>},
         {rounds<1, true, false>, rounds<2, true, false>, rounds<3, true, false>, rounds<4, true, false>}},
        {{rounds<1, false, true>, rounds<2, false, true>, rounds<3, false, true>, rounds<4, false, true>},
         {rounds<1, true, true>, rounds<2, true, true>, rounds<3, true, true>, rounds<4, true, true>}}};
    const bool pair = sets.b != nullptr;
    // With one set, b points to the first set again, so the rounds can load its tests without a
    // null check; Pair false then keeps them out of the result.
    const SRoundSets use{sets.a, pair ? sets.b : sets.a, sets.offA, pair ? sets.offB : sets.offA};
    // With counts of 1 and 3, both sets run three tests. The smaller one repeats its first test,
    // which unitTestOf stored in the unused places, and that doesn't change its OR.
    const int n = std::max(use.a->count, use.b->count);
    // Keeps k - 1 inside the table's four columns.
    const int k = n < 1 ? 1 : n > 4 ? 4 : n;
    return table[pair][use.a->ranged || use.b->ranged][k - 1](p, e, use, hit);
}

#ifdef ZN_UNITSCAN_AVX2
// Thirty-two candidate starts a step: both rare units compared in two
// 256-bit halves. Returns the first whole occurrence starting before last -
// 31 (as many steps as fit), or null with *p left where the steps stopped.
__attribute__((target("avx2"))) const char16_t *literalSteps256(const char16_t *&p, const char16_t *last,
                                                                const char16_t *w, int n, int rare1, int rare2)
{
    const __m256i v1 = _mm256_set1_epi16(short(w[rare1]));
    const __m256i v2 = _mm256_set1_epi16(short(w[rare2]));
    // The starts p to p + 31 are all at most last, and the furthest load ends at last plus a rare
    // offset, which is still inside the text because both offsets are below n.
    while (last - p >= 31) {
        const __m256i lo =
            _mm256_and_si256(_mm256_cmpeq_epi16(load256(p + rare1), v1), _mm256_cmpeq_epi16(load256(p + rare2), v2));
        const __m256i hi = _mm256_and_si256(_mm256_cmpeq_epi16(load256(p + 16 + rare1), v1),
                                            _mm256_cmpeq_epi16(load256(p + 16 + rare2), v2));
        const __m256i any = _mm256_or_si256(lo, hi);
        if (!_mm256_testz_si256(any, any)) {
            // bit 2k of the mask: the unit pair at lane k agrees
            uint64_t m =
                (uint64_t(uint32_t(_mm256_movemask_epi8(lo))) | (uint64_t(uint32_t(_mm256_movemask_epi8(hi))) << 32))
                & 0x5555555555555555ull;
            while (m) {
                const char16_t *q = p + (__builtin_ctzll(m) >> 1);
                if (std::memcmp(q, w, sizeof(char16_t) * size_t(n)) == 0)
                    return q;
                // One bit a lane is left in the mask, so this drops exactly the candidate that
                // failed and goes on to the next higher one.
                m &= m - 1;
            }
        }
        p += 32;
    }
    return nullptr;
}
#endif

}  // namespace
#endif

// prepared must come from the same r: the vector stages use the tests, while the tail loop asks r
// itself. With an empty r nothing matches and the result is e.
const char16_t *findUnitInRanges(const char16_t *p, const char16_t *e, const SUnitRanges &r, const SUnitTest *prepared)
{
#if defined(__SSE2__)
    if (r.count) {
        // Declared outside the expression because t refers to it when there are no prepared tests.
        SUnitTest local;
        const SUnitTest &t = prepared && prepared->count ? *prepared : (local = unitTestOf(r));
        if (e - p >= 64) {
            bool hit = false;
            p = runRounds(p, e, SRoundSets{&t, nullptr, 0, 0}, hit);
            if (hit)
                return p;
        }
        // short ranges and the rest: eight units a step
        const SRangeTest rt(t);
        // After the rounds p is already near the end; a scan shorter than 64 units starts here.
        while (e - p >= 8) {
            if (const int m = rt.mask(p))
                return p + (__builtin_ctz(unsigned(m)) >> 1);
            p += 8;
        }
    }
#endif
    while (p < e && !r.contains(*p))
        ++p;
    return p;
}

const char16_t *findLastUnitInRanges(const char16_t *s, const char16_t *e, const SUnitRanges &r,
                                     const SUnitTest *prepared)
{
#if defined(__SSE2__)
    const SRangeTest t(prepared && prepared->count ? *prepared : unitTestOf(r));
    while (e - s >= 8) {
        // The highest set bit gives the last hit. A mask of 0x0C0C has hits in lanes 1 and 5; its
        // top bit is 11, and 11 >> 1 picks lane 5.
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
    // With offsets 0 and 3 reach is 4. If e lies closer to end than that, it becomes end - 3, so
    // the last candidate is end - 4 and its further unit is end - 1.
    const int reach = std::max(pair.offA, pair.offB) + 1;
    return end - e >= reach ? e : end - reach + 1;
}

}  // namespace

const char16_t *findUnitPair(const char16_t *p, const char16_t *e, const char16_t *end, const SUnitPair &pair)
{
    // Not even p has room for both offsets. Leaving here also keeps lastCandidate from giving an e
    // before p.
    if (end - p <= std::max(pair.offA, pair.offB))
        return nullptr;
    e = lastCandidate(e, end, pair);
#if defined(__SSE2__)
    if (pair.a.count && pair.b.count) {
        if (!pair.ta.count || !pair.tb.count) {
            // Both range sets are non-empty here, so prepare() fills both tests and the call goes
            // one level deep. Limiting e a second time gives the same e.
            SUnitPair local = pair;
            local.prepare();
            return findUnitPair(p, e, end, local);
        }
        if (e - p >= 64) {
            bool hit = false;
            p = runRounds(p, e, SRoundSets{&pair.ta, &pair.tb, pair.offA, pair.offB}, hit);
            if (hit)
                return p;
        }
        // short ranges and the rest: eight units a step
        const SRangeTest ta(pair.ta), tb(pair.tb);
        while (e - p >= 8) {
            // Each mask is taken at its own offset, so equal bits stand for the same candidate.
            if (const int m = ta.mask(p + pair.offA) & tb.mask(p + pair.offB))
                return p + (__builtin_ctz(unsigned(m)) >> 1);
            p += 8;
        }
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
    // Unlike the forward scan, this makes missing tests in place. A set without ranges yields no
    // tests, a mask of 0 throughout, and so null.
    const SRangeTest ta(pair.ta.count ? pair.ta : unitTestOf(pair.a)), tb(pair.tb.count ? pair.tb : unitTestOf(pair.b));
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
        // A lane grows by at most one a round, so this limit keeps it from wrapping; one block
        // covers up to 262136 units.
        const long rounds = std::min<long>((e - p) / 8, 32767);
        // An equal lane compares to 0xFFFF, which is -1, so subtracting it adds one to that lane's
        // count.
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

// The result is a rank for comparing units, not a frequency: space gives 100, e 99 and z 74, E 59
// and Z 34. Units from 0x80 up that aren't kana rank lowest, with 20.
int unitCommonness(char16_t u)
{
    // English letter frequencies, most common first; then other ASCII
    static const char order[] = " etaoinshrdlcumwfgypbvkjxqz";
    if (u < 0x80) {
        const char c = char(u >= 'A' && u <= 'Z' ? u + 32 : u);
        // strchr also finds the terminating zero, so the check of c sends unit 0 on to the later
        // cases.
        if (const char *hit = std::strchr(order, c); hit && c)
            return (u >= 'A' && u <= 'Z' ? 60 : 100) - int(hit - order);
        if (u >= '0' && u <= '9')
            return 50;
        if (u == '\n' || u == '\r' || u == '\t')
            return 45;
        return 30;  // punctuation
    }
    if (u >= 0x3040 && u <= 0x30FF)
        return 55;  // kana
    return 20;
}

// Equal ranks keep the earlier offset. In "the" the ranks are 98, 92 and 99, so rare1 is 1 (h) and
// rare2 is 0 (t).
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
    // The second unit must differ from the first, since a repeat would filter less. If the word is
    // one unit repeated, rare2 stays equal to rare1.
    for (int i = 0; i < n; ++i)
        if (w[i] != w[rare1] && (rare2 == rare1 || unitCommonness(w[i]) < unitCommonness(w[rare2])))
            rare2 = i;
}

// An empty word or a text shorter than the word gives null. The two rare units pick the
// candidates, and the comparison of the whole word decides.
const char16_t *SLiteralScan::find(const char16_t *from, const char16_t *e) const
{
    const int n = int(word.size());
    if (n <= 0 || e - from < n)
        return nullptr;
    const char16_t *w = word.data();
    const char16_t *last = e - n;  // the last possible start
    const char16_t *p = from;
    auto matches = [&](const char16_t *q) { return std::memcmp(q, w, sizeof(char16_t) * size_t(n)) == 0; };
#ifdef ZN_UNITSCAN_AVX2
    // If this finds nothing, p has moved past the starts already tried, and the SSE2 loop takes up
    // the rest.
    if (last - p >= 64 && haveAvx2()) {
        if (const char16_t *q = literalSteps256(p, last, w, n, rare1, rare2))
            return q;
    }
#endif
#if defined(__SSE2__)
    const __m128i v1 = _mm_set1_epi16(short(w[rare1]));
    const __m128i v2 = _mm_set1_epi16(short(w[rare2]));
    // Eight starts, p to p + 7, must all be possible; the loads then end before e, as both offsets
    // are below n.
    while (last - p >= 7) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + rare1));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + rare2));
        int m = _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(a, v1), _mm_cmpeq_epi16(b, v2)));
        while (m) {
            const int lane = __builtin_ctz(unsigned(m)) >> 1;
            if (matches(p + lane))
                return p + lane;
            // Clears both bits of the failed lane; clearing one would bring the same candidate
            // back.
            m &= ~(3 << (lane * 2));
        }
        p += 8;
    }
#endif
    // last is itself a possible start, hence <= here.
    for (; p <= last; ++p)
        if (p[rare1] == w[rare1] && p[rare2] == w[rare2] && matches(p))
            return p;
    return nullptr;
}

}  // namespace zn_search
