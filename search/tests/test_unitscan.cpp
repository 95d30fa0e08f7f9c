// The SIMD scans against plain loops over the same random texts: every
// start offset, sets of one to four ranges, literals of one to nine units.

#include "search/unitscan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>

using namespace zn_search;

namespace {

// Draws n units from a small alphabet, so that ranges, pairs and literals match often enough to
// exercise both outcomes.
std::u16string randomText(std::mt19937 &rng, int n)
{
    // The array size counts the terminating zero, which the - 1 below keeps out of the texts.
    // 0xFFFF is there as the highest unit value.
    static const char16_t alphabet[] = u"abcab xyz09\n日本ｱAａＡBCbc\xFFFF";
    std::u16string t;
    for (int i = 0; i < n; ++i)
        t += alphabet[rng() % (sizeof(alphabet) / sizeof(char16_t) - 1)];
    return t;
}

// Returns one to four ranges, either case forms of one letter or freely chosen ones. The free ones
// are neither sorted nor kept apart, so the scans must accept ranges in any order and with
// overlaps.
SUnitRanges randomRanges(std::mt19937 &rng)
{
    // Fifteen units are written out and the terminating zero makes sixteen, so the % 16 below can
    // also pick unit 0.
    static const char16_t units[] = u"abcxyz09 日ｱAａＡ\xFFFF";
    SUnitRanges r;
    if (rng() % 4 == 0) {
        // a letter in both cases (the upper one first, as from a bitmap),
        // now and then with its full-width forms
        const char16_t upper = char16_t(u'A' + rng() % 3);
        // For upper = 0x41 (A) the forms are 0x41, 0x61 (a), 0xFF21 and 0xFF41, the last two being
        // the full-width pair. A count of 2 takes just the first two.
        const char16_t forms[] = {upper, char16_t(upper + 32), char16_t(upper + 0xFEE0), char16_t(upper + 0xFF00)};
        r.count = rng() % 2 ? 2 : 4;
        for (int i = 0; i < r.count; ++i)
            r.lo[i] = r.hi[i] = forms[i];
        return r;
    }
    r.count = 1 + int(rng() % 4);
    for (int i = 0; i < r.count; ++i) {
        r.lo[i] = units[rng() % 16];
        r.hi[i] = char16_t(r.lo[i] + rng() % 3);
        // The sum wraps when it passes the last unit: 0xFFFF + 2 becomes 1. The range then shrinks
        // to the single unit lo, which keeps lo <= hi.
        if (r.hi[i] < r.lo[i])
            r.hi[i] = r.lo[i];
    }
    return r;
}

TEST(UnitScan, RangesFromBitmap)
{
    // 1024 words of 64 bits hold one bit for each of the 65536 units.
    std::vector<uint64_t> bits(1024, 0);
    // The upper bits of the unit choose the word and the low six the bit: '_' is 95, so word 1,
    // bit 31.
    auto set = [&](int u) { bits[size_t(u) >> 6] |= uint64_t(1) << (u & 63); };
    for (int u = '0'; u <= '9'; ++u)
        set(u);
    set('_');
    // This run ends at the very last bit, so no clear bit follows to close the range.
    for (int u = 0xFF00; u <= 0xFFFF; ++u)
        set(u);
    SUnitRanges r;
    ASSERT_TRUE(unitRangesFromBitmap(bits, r));
    ASSERT_EQ(r.count, 3);
    EXPECT_EQ(r.lo[0], u'0');
    EXPECT_EQ(r.hi[0], u'9');
    EXPECT_EQ(r.lo[1], u'_');
    EXPECT_EQ(r.hi[1], u'_');
    EXPECT_EQ(r.lo[2], 0xFF00);
    EXPECT_EQ(r.hi[2], 0xFFFF);
    // These letters do not touch each other or '_' (0x5F, as 0x60 stays clear), so each adds a
    // range of its own to the three above.
    for (int u : {'a', 'c', 'e', 'g'})
        set(u);
    EXPECT_FALSE(unitRangesFromBitmap(bits, r));  // seven ranges
    EXPECT_FALSE(unitRangesFromBitmap(std::vector<uint64_t>(1024, 0), r));
}

// Random bitmaps of few and many ranges against a bit-by-bit reading: runs
// across word ends, whole words, both ends of the unit space.
TEST(UnitScan, RangesFromBitmapAgreeWithEachBit)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 400; ++round) {
        std::vector<uint64_t> bits(1024, 0);
        const int runs = int(rng() % 7);
        for (int k = 0; k < runs; ++k) {
            // Every fifth round puts its first run at unit 0, which a random start would hardly
            // ever hit.
            const int lo = round % 5 == 0 && k == 0 ? 0 : int(rng() % 65536);
            // Odd rounds make runs of one to three units, even rounds runs of up to 300, enough to
            // fill whole 64-bit words.
            const int len = int(rng() % (round % 2 ? 3 : 300));
            for (int u = lo; u <= std::min(0xFFFF, lo + len); ++u)
                bits[size_t(u) >> 6] |= uint64_t(1) << (u & 63);
        }
        // Fills units 0xFFC0 to 0xFFFF, so the last word is completely set.
        if (round % 7 == 0)
            bits[1023] = ~uint64_t(0);
        // The expected ranges come from reading one bit at a time; a unit right after the last
        // range extends it, so runs that touch or overlap count as one.
        std::vector<std::pair<int, int>> want;
        for (int u = 0; u < 0x10000; ++u) {
            if (!((bits[size_t(u) >> 6] >> (u & 63)) & 1))
                continue;
            if (!want.empty() && want.back().second == u - 1)
                want.back().second = u;
            else
                want.emplace_back(u, u);
        }
        SUnitRanges r;
        const bool ok = unitRangesFromBitmap(bits, r);
        SCOPED_TRACE(round);
        // No range at all and more than kMax ranges are both refused, and a refusal must leave the
        // count at zero.
        if (want.empty() || want.size() > size_t(SUnitRanges::kMax)) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(r.count, 0);
            continue;
        }
        ASSERT_TRUE(ok);
        ASSERT_EQ(r.count, int(want.size()));
        for (int i = 0; i < r.count; ++i) {
            EXPECT_EQ(r.lo[i], want[size_t(i)].first);
            EXPECT_EQ(r.hi[i], want[size_t(i)].second);
        }
    }
}

TEST(UnitScan, AgreesWithPlainLoops)
{
    std::mt19937 rng(99);
    for (int round = 0; round < 300; ++round) {
        // long enough now and then for the unrolled rounds of 32 units
        const std::u16string t = randomText(rng, int(rng() % (round % 3 == 0 ? 200 : 70)));
        const char16_t *b = t.data(), *e = b + t.size();
        const SUnitRanges r = randomRanges(rng);
        SUnitPair pair;
        pair.a = randomRanges(rng);
        pair.b = randomRanges(rng);
        // A pair matches at q when a holds q[offA] and b holds q[offB]; the offsets may be equal
        // or in either order.
        pair.offA = int(rng() % 4);
        pair.offB = int(rng() % 4);
        if (round % 2)
            pair.prepare();  // scans of an unprepared pair prepare their own copy
        SLiteralScan lit;
        const int n = 1 + int(rng() % 9);
        // The literal is cut from the text itself, so it does occur. Near the end it may come out
        // shorter than n, and an empty text gives an empty word, replaced below.
        const size_t at = t.empty() ? 0 : rng() % t.size();
        std::u16string word = t.substr(at, size_t(n));
        if (word.empty() || rng() % 4 == 0)
            word = u"ab";
        lit.set(word.data(), int(word.size()));
        // p also takes the value e, so empty stretches are scanned too.
        for (const char16_t *p = b; p <= e; ++p) {
            // The forward range scan answers e when nothing matches, while the backward scan and
            // the pair scans answer null.
            const char16_t *want = p;
            while (want < e && !r.contains(*want))
                ++want;
            const SUnitTest prepared = unitTestOf(r);
            // Even rounds pass null for the prepared test; the result must not depend on it.
            const SUnitTest *use = round % 2 ? &prepared : nullptr;
            ASSERT_EQ(findUnitInRanges(p, e, r, use), want);
            const char16_t *wantLast = nullptr;
            for (const char16_t *q = b; q < p; ++q)
                if (r.contains(*q))
                    wantLast = q;
            ASSERT_EQ(findLastUnitInRanges(b, p, r, use), wantLast);

            // Both tested units must lie before e: with offsets 1 and 3, a match at q needs q + 3
            // < e.
            auto holds = [&](const char16_t *q) {
                return q + std::max(pair.offA, pair.offB) < e && pair.a.contains(q[pair.offA])
                       && pair.b.contains(q[pair.offB]);
            };
            const char16_t *wantPair = nullptr;
            for (const char16_t *q = p; q < e && !wantPair; ++q)
                if (holds(q))
                    wantPair = q;
            ASSERT_EQ(findUnitPair(p, e, e, pair), wantPair);
            const char16_t *wantLastPair = nullptr;
            for (const char16_t *q = b; q < p; ++q)
                if (holds(q))
                    wantLastPair = q;
            // Matches must start before p, but their units may lie at or beyond it, which is why e
            // is passed as well.
            ASSERT_EQ(findLastUnitPair(b, p, e, pair), wantLastPair);

            ASSERT_EQ(countUnit(p, e, r.lo[0]), std::count(p, e, r.lo[0]));
            const size_t k = t.find(word, size_t(p - b));
            ASSERT_EQ(lit.find(p, e), k == std::u16string::npos ? nullptr : b + k);
        }
    }
}

}  // namespace
