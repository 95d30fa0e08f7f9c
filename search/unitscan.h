#pragma once
// Fast scans of UTF-16 text for the units a search needs: a small set of
// unit ranges (the units a match can begin or end with, a required unit) and
// a literal word found through its two rarest units. Each scan gives the same
// answer as the plain loop over the units; SSE2 only makes it quicker.

#include <cstdint>
#include <string>
#include <vector>

namespace zn_search {

// Up to four closed ranges of units; count 0 means "not representable"
// (more ranges, or an empty set) and scans must not be used.
struct SUnitRanges {
    static constexpr int kMax = 4;
    int count = 0;
    char16_t lo[kMax] = {};
    char16_t hi[kMax] = {};
    bool contains(char16_t u) const
    {
        for (int i = 0; i < count; ++i)
            if (char16_t(u - lo[i]) <= char16_t(hi[i] - lo[i]))
                return true;
        return false;
    }
};

// The ranges of a 65536-bit set; false (count 0) when it needs more than four
// ranges or is empty.
bool unitRangesFromBitmap(const std::vector<uint64_t> &bitmap, SUnitRanges &out);

// Gathers ranges from blocks of units given in ascending order (each block
// after the last one ended); blocks that touch become one range. finish()
// gives what unitRangesFromBitmap gives for the same units.
class CUnitRangeCollector {
public:
    void add(int lo, int hi)
    {
        if (m_start >= 0 && lo == m_end + 1) {
            m_end = hi;
            return;
        }
        flush();
        m_start = lo;
        m_end = hi;
    }
    bool finish(SUnitRanges &out)
    {
        flush();
        if (m_failed) {
            out.count = 0;
            return false;
        }
        out = m_ranges;
        return out.count > 0;
    }

private:
    void flush()
    {
        if (m_start < 0)
            return;
        if (m_ranges.count == SUnitRanges::kMax) {
            m_failed = true;
        } else {
            m_ranges.lo[m_ranges.count] = char16_t(m_start);
            m_ranges.hi[m_ranges.count] = char16_t(m_end);
            ++m_ranges.count;
        }
        m_start = -1;
    }
    SUnitRanges m_ranges;
    int m_start = -1;
    int m_end = -1;
    bool m_failed = false;
};

// A unit set prepared for the SIMD scans: count tests of the form
// ((x | bit[i]) - lo[i]) <= span[i] (unsigned, 16 bits); a unit is in the set
// when one of them holds. Two units that differ only in bit 0x20 (the cases
// of a letter) take one test. ranged: some span is not zero. count 0: the
// ranges were not representable.
struct SUnitTest {
    int count = 0;
    bool ranged = false;
    char16_t bit[SUnitRanges::kMax] = {};
    char16_t lo[SUnitRanges::kMax] = {};
    char16_t span[SUnitRanges::kMax] = {};
};
SUnitTest unitTestOf(const SUnitRanges &r);

// First position in [p, e) whose unit is in the ranges, or e. prepared: the
// ranges' tests made once by unitTestOf (null: made for this call).
const char16_t *findUnitInRanges(const char16_t *p, const char16_t *e, const SUnitRanges &r,
                                 const SUnitTest *prepared = nullptr);
// Last position in [s, e) whose unit is in the ranges, or null.
const char16_t *findLastUnitInRanges(const char16_t *s, const char16_t *e, const SUnitRanges &r,
                                     const SUnitTest *prepared = nullptr);

// Two unit sets at fixed offsets from a candidate position (the same set
// and offset twice when there is only one). prepare() sets up the tests once
// for many scans; a scan of an unprepared pair prepares a copy for itself.
struct SUnitPair {
    SUnitRanges a, b;
    int offA = 0, offB = 0;
    SUnitTest ta, tb;
    void prepare()
    {
        ta = unitTestOf(a);
        tb = unitTestOf(b);
    }
};

// First q in [p, e) with q[offA] in a and q[offB] in b, both before end; or null.
const char16_t *findUnitPair(const char16_t *p, const char16_t *e, const char16_t *end, const SUnitPair &pair);
// Last such q in [s, e); or null.
const char16_t *findLastUnitPair(const char16_t *s, const char16_t *e, const char16_t *end, const SUnitPair &pair);

// How many units of [p, e) equal u.
long countUnit(const char16_t *p, const char16_t *e, char16_t u);

// How common a unit is in ordinary text (higher: more common); used to pick
// the units a scan looks for.
int unitCommonness(char16_t u);

// A literal word and the offsets of its two rarest units (equal for a word of
// one unit), chosen once for many scans.
struct SLiteralScan {
    std::u16string word;
    int rare1 = 0;
    int rare2 = 0;
    void set(const char16_t *w, int n);
    // First occurrence of the word starting in [from, e - n], or null.
    const char16_t *find(const char16_t *from, const char16_t *e) const;
};

}  // namespace zn_search
