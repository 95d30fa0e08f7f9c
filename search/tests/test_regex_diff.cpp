// Differential test: generated patterns and subjects run through this engine
// and through RE2 in leftmost-longest mode must give the same overall match
// positions, for the first match from several start positions and for the
// last match of a line before a limit.
//
// The patterns use the syntax both engines share: literals, bracket sets,
// ".", groups with alternatives, (?:...), * + ? {m} {m,} {m,n}, and "^" at
// the very start and "$" at the very end. Deliberate differences of the
// dialect are kept out of the generator or skipped, case by case:
//  - top-level alternation needs parentheses here ("a|b" is error 5), so the
//    generator always puts alternatives in a group;
//  - nested counted repeats such as (a{2}){1,3} do not compile here (error 7);
//    those patterns are counted and skipped;
//  - "{,n}" is a repeat here and a literal in RE2, so it is never generated;
//  - "^" and "$" are anchors only at the edges here, so they are generated
//    only there; subjects hold no line breaks, so line and text edges agree;
//  - a repeat operator right after another is a lazy form in RE2 and an
//    optional or repeated repeat here, so the generator never writes one;
//  - with ignore case a bracket range gains the other case only when both its
//    ends are capitals or both small letters ([A-b] does not), where RE2
//    folds every member; the ignore-case test skips such ranges;
//  - the last match in a line of a pattern ending in "$" is its first match
//    here (the line-end scan reports one match per line, leftmost-longest),
//    where repeating the search would find later starts.

#include "search/searchpattern.h"
#include "regex_test_util.h"

#include <gtest/gtest.h>

#ifdef ZN_HAVE_RE2
#include <re2/re2.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

class CGen {
public:
    explicit CGen(uint32_t seed) : m_rng(seed) {}
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }

    std::string atom(int depth)
    {
        const int r = pick(100);
        if (r < 35)
            return std::string(1, "abc"[pick(3)]);
        if (r < 45)
            return std::string(1, "abc"[pick(3)]) + std::string(1, "abc"[pick(3)]);
        if (r < 55) {
            static const char *sets[] = {"[ab]", "[^a]", "[a-b]", "[bc]", "[^bc]", "[c]", "[a-c]"};
            return sets[pick(7)];
        }
        if (r < 60)
            return ".";
        if (depth <= 0)
            return std::string(1, "abc"[pick(3)]);
        if (r < 85) {
            std::string g = pick(4) == 0 ? "(?:" : "(";
            const int alts = 1 + pick(3);
            for (int i = 0; i < alts; ++i) {
                if (i)
                    g += "|";
                if (pick(8) != 0)
                    g += seq(depth - 1);
            }
            return g + ")";
        }
        return seq(depth - 1);
    }

    std::string repeated(int depth)
    {
        std::string a = atom(depth);
        // after another repeat, "?" "*" "+" would be lazy or possessive forms in RE2
        if (strchr("*+?}", a.back()))
            return a;
        const int r = pick(100);
        if (r < 12)
            return a + "*";
        if (r < 20)
            return a + "+";
        if (r < 28)
            return a + "?";
        if (r < 32)
            return a + "{" + std::to_string(pick(3)) + "}";
        if (r < 35)
            return a + "{" + std::to_string(pick(3)) + ",}";
        if (r < 40) {
            const int m = pick(3);
            return a + "{" + std::to_string(m) + "," + std::to_string(m + pick(3)) + "}";
        }
        return a;
    }

    std::string seq(int depth)
    {
        std::string s;
        const int n = 1 + pick(3);
        for (int i = 0; i < n; ++i)
            s += repeated(depth);
        return s;
    }

    std::string pattern()
    {
        std::string p = seq(3);
        if (pick(8) == 0)
            p = "^" + p;
        if (pick(8) == 0)
            p += "$";
        return p;
    }

    std::string subject()
    {
        const int n = pick(13);
        std::string s;
        for (int i = 0; i < n; ++i)
            s += "abcab"[pick(5)];
        return s;
    }

private:
    std::mt19937 m_rng;
};

SFound re2Find(const RE2 &re, const std::string &s, int from)
{
    re2::StringPiece m;
    if (!re.Match(s, size_t(from), s.size(), RE2::UNANCHORED, &m, 1))
        return {};
    const int b = int(m.data() - s.data());
    return {b, b + int(m.size())};
}

// The last match that starts before limit, found as findLastInLine does:
// search again one unit after each match start.
SFound re2Last(const RE2 &re, const std::string &s, int limit)
{
    SFound kept;
    int from = 0;
    while (from <= int(s.size())) {
        const SFound f = re2Find(re, s, from);
        if (f.begin < 0 || f.begin >= limit)
            break;
        kept = f;
        from = f.begin + 1;
    }
    return kept;
}

// The seed is fixed; ZN_REGEX_DIFF_SEED picks another for exploring.
uint32_t seedOr(uint32_t fixed)
{
    const char *env = std::getenv("ZN_REGEX_DIFF_SEED");
    return env ? uint32_t(std::strtoul(env, nullptr, 10)) : fixed;
}

TEST(RegexDiff, AgreesWithRe2LongestMatch)
{
    CGen gen(seedOr(20240611));
    RE2::Options opt;
    opt.set_longest_match(true);
    opt.set_log_errors(false);
    opt.set_dot_nl(false);
    int compared = 0, skippedNested = 0, mismatches = 0;
    for (int i = 0; i < 3000 && mismatches < 20; ++i) {
        const std::string pat = gen.pattern();
        RE2 re(pat, opt);
        if (!re.ok())
            continue;
        CSearchPattern ours;
        const QString qpat = QString::fromStdString(pat);
        if (!ours.setPattern(qpat, 0x1)) {
            // the only pattern errors expected here are nested counted repeats
            EXPECT_EQ(ours.errorCode, 7) << pat;
            ++skippedNested;
            continue;
        }
        for (int k = 0; k < 4; ++k) {
            const std::string subj = gen.subject();
            const QString qs = QString::fromStdString(subj);
            const int from = k == 0 ? 0 : gen.pick(int(subj.size()) + 1);
            const SFound want = re2Find(re, subj, from);
            const SFound got = findIn(ours, qs, from);
            ++compared;
            if (!(got == want)) {
                ++mismatches;
                ADD_FAILURE() << "pattern «" << pat << "» subject «" << subj << "» from " << from << ": ours " << got
                              << ", RE2 " << want;
            }
            const int limit = gen.pick(int(subj.size()) + 1);
            SFound wantLast = re2Last(re, subj, limit);
            if (pat.back() == '$' && wantLast.begin >= 0) {
                const SFound first = re2Find(re, subj, 0);
                wantLast = first.begin < limit ? first : SFound{};
            }
            const char16_t *b = u16p(qs);
            SFound gotLast;
            if (ours.findLastInLine(b, b + qs.size(), b + limit))
                gotLast = {int(ours.matchBegin - b), int(ours.matchEnd - b)};
            ++compared;
            if (!(gotLast == wantLast)) {
                ++mismatches;
                ADD_FAILURE() << "last: pattern «" << pat << "» subject «" << subj << "» limit " << limit << ": ours "
                              << gotLast << ", RE2 " << wantLast;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(compared, 15000);
    EXPECT_LT(skippedNested, 600);
}

// Ignore case against RE2's case-insensitive mode on ASCII text.
TEST(RegexDiff, IgnoreCaseAgrees)
{
    CGen gen(seedOr(77));
    RE2::Options opt;
    opt.set_longest_match(true);
    opt.set_case_sensitive(false);
    opt.set_log_errors(false);
    int mismatches = 0;
    for (int i = 0; i < 800 && mismatches < 10; ++i) {
        std::string pat = gen.pattern();
        for (char &c : pat)
            if (c >= 'a' && c <= 'c' && gen.pick(2))
                c = char(c - 32);
        // A range whose ends differ in case (such as [A-b]) gains the other
        // case only when both ends are capitals or both small letters, as
        // the dialect says; RE2 folds every member. Such patterns are skipped.
        bool mixedRange = false;
        for (size_t k = 1; k + 1 < pat.size(); ++k)
            if (pat[k] == '-' && pat[k - 1] != '['
                && (std::isupper((unsigned char)pat[k - 1]) != 0) != (std::isupper((unsigned char)pat[k + 1]) != 0))
                mixedRange = true;
        if (mixedRange)
            continue;
        RE2 re(pat, opt);
        CSearchPattern ours;
        if (!re.ok() || !ours.setPattern(QString::fromStdString(pat), 0x3))
            continue;
        std::string subj = gen.subject();
        for (char &c : subj)
            if (gen.pick(2))
                c = char(c - 32);
        const SFound want = re2Find(re, subj, 0);
        const SFound got = findIn(ours, QString::fromStdString(subj), 0);
        if (!(got == want)) {
            ++mismatches;
            ADD_FAILURE() << "pattern «" << pat << "» subject «" << subj << "»: ours " << got << ", RE2 " << want;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// The automaton's forward and backward operations agree with each other and
// with RE2 on which spans [q, r) of a subject match the whole pattern.
TEST(RegexDiff, ForwardAndBackwardSpansAgree)
{
    CGen gen(seedOr(4242));
    RE2::Options opt;
    opt.set_longest_match(true);
    opt.set_log_errors(false);
    int mismatches = 0, patterns = 0;
    for (int i = 0; i < 600 && mismatches < 10; ++i) {
        std::string pat = gen.seq(2);
        RE2 re("(?:" + pat + ")", opt);
        CSearchPattern ours;
        if (!re.ok() || !ours.setPattern(QString::fromStdString(pat), 0x1) || !ours.compiledProgram().mainCheck)
            continue;
        ++patterns;
        CNFA &a = *ours.program.mainCheck;
        const std::string subj = gen.subject().substr(0, 8);
        const QString qs = QString::fromStdString(subj);
        const char16_t *b = u16p(qs);
        const int n = int(qs.size());
        for (int q = 0; q <= n; ++q) {
            // forward from q: every r where the automaton accepts
            std::vector<bool> fwd(n + 1, false);
            a.resetForward(b, b + q);
            fwd[q] = a.propagateForward(true, b + q, b + n);
            for (int r = q; r < n && (r == q || a.hasActive()); ++r) {
                a.stepForward(b[r]);
                fwd[r + 1] = a.propagateForward(false, b + r + 1, b + n);
            }
            for (int r = q; r <= n; ++r) {
                const bool want = RE2::FullMatch(re2::StringPiece(subj.data() + q, size_t(r - q)), re);
                // backward from r: does the automaton accept at q?
                a.resetBackward(b + r, b + n);
                bool back = a.propagateBackward(true, b, b + r) && q == r;
                for (int k = r; k > q; --k) {
                    a.stepBackward(b[k - 1]);
                    const bool acc = a.propagateBackward(false, b, b + k - 1);
                    if (k - 1 == q)
                        back = acc;
                }
                if (fwd[r] != want || back != want) {
                    ++mismatches;
                    ADD_FAILURE() << "pattern «" << pat << "» span «" << subj.substr(q, r - q) << "» of «" << subj
                                  << "»: forward " << fwd[r] << ", backward " << back << ", RE2 " << want;
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(patterns, 300);
}

// Counted repeats up to {300} over generated operands (nested groups,
// optional parts, classes) against RE2, on subjects long enough to reach the
// counts: a repeated stretch of a few units with an occasional change.
TEST(RegexDiff, LargeCountedRepeatsAgree)
{
    CGen gen(seedOr(31337));
    RE2::Options opt;
    opt.set_longest_match(true);
    opt.set_log_errors(false);
    opt.set_max_mem(64 << 20);
    int mismatches = 0, compared = 0, patterns = 0;
    for (int i = 0; i < 260 && mismatches < 10; ++i) {
        std::string operand = gen.atom(2);
        if (operand.size() == 1 || operand.front() != '(')
            operand = "(" + operand + ")";
        const int shape = gen.pick(4);
        const int m = gen.pick(shape == 0 ? 300 : 40) + (shape == 0 ? 1 : 0);
        const int n = m + gen.pick(300 - std::min(m, 299));
        std::string count = shape == 0   ? "{" + std::to_string(m) + "}"
                            : shape == 1 ? "{" + std::to_string(m) + ",}"
                                         : "{" + std::to_string(m) + "," + std::to_string(n) + "}";
        const std::string pat = (gen.pick(2) ? std::string(1, "abc"[gen.pick(3)]) : std::string()) + operand + count
                                + (gen.pick(2) ? std::string(1, "abc"[gen.pick(3)]) : std::string());
        RE2 re(pat, opt);
        CSearchPattern ours;
        if (!re.ok())
            continue;
        if (!ours.setPattern(QString::fromStdString(pat), 0x1)) {
            // nested counted repeats are the dialect's own refusal
            EXPECT_EQ(ours.errorCode, 7) << pat;
            continue;
        }
        ++patterns;
        for (int k = 0; k < 2; ++k) {
            const std::string unit = gen.subject().substr(0, 1 + gen.pick(4)) + "ab";
            std::string subj;
            const int reps = 1 + gen.pick(2 * std::max(1, m) / int(unit.size()) + 40);
            for (int r = 0; r < reps; ++r)
                subj += gen.pick(30) == 0 ? gen.subject() : unit;
            const int from = k == 0 ? 0 : gen.pick(int(subj.size()) + 1);
            const SFound want = re2Find(re, subj, from);
            const SFound got = findIn(ours, QString::fromStdString(subj), from);
            ++compared;
            if (!(got == want)) {
                ++mismatches;
                ADD_FAILURE() << "pattern «" << pat << "» subject «" << subj << "» from " << from << ": ours " << got
                              << ", RE2 " << want;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(patterns, 150);
    EXPECT_GT(compared, 300);
}

}  // namespace

#else

TEST(RegexDiff, Re2Missing)
{
    GTEST_SKIP() << "RE2 was not found at configure time";
}

#endif
