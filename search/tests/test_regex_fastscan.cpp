// The scans made for particular pattern shapes (the plain run with its pair
// prefilter, the automaton of a group of plain alternatives) against the
// general automaton scan of the same pattern, compiled with those scans off.
// Random word sets and texts mix ASCII in both cases, full-width letters,
// kana, half-width kana with voicing marks, kanji, spaces and line breaks;
// every start position is searched forward, and the last match of each line
// before every limit backward.

#include "search/searchpattern.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

const char16_t kUnits[] = u"abcdeABCDEhlmHLMａｂＡＢかきカキｶｷﾞ日本 _1\n\r";
constexpr int kUnitCount = int(sizeof(kUnits) / sizeof(char16_t)) - 1;

class CFastScanGen {
public:
    explicit CFastScanGen(uint32_t seed) : m_rng(seed) {}
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }

    // Units of words leave out the line breaks (a pattern may not hold them).
    QString word(int maxLen)
    {
        QString w;
        const int n = 1 + pick(maxLen);
        for (int i = 0; i < n; ++i)
            w += QChar(kUnits[pick(kUnitCount - 2)]);
        return w;
    }

    // A word as a pattern piece: escaped, now and then with a bracket set or
    // a dot in place of one unit.
    QString piece(const QString &w)
    {
        QString out;
        for (QChar c : w) {
            const int r = pick(20);
            if (r == 0)
                out += QStringLiteral("[a-cA]");
            else if (r == 1)
                out += QLatin1Char('.');
            else
                out += CSearchPattern::escapeRegexMeta(QString(c));
        }
        return out;
    }

    std::u16string text(int n)
    {
        std::u16string t;
        for (int i = 0; i < n; ++i)
            t += kUnits[pick(kUnitCount)];
        return t;
    }

    uint32_t flags()
    {
        static const uint32_t choices[] = {0x1, 0x3, 0x1 | 0x20000, 0x3 | 0x40000, 0x1 | 0x60000, 0x5, 0x7};
        return choices[pick(7)];
    }

private:
    std::mt19937 m_rng;
};

struct SHit {
    long begin = -1, end = -1;
    bool operator==(const SHit &o) const { return begin == o.begin && end == o.end; }
};

std::ostream &operator<<(std::ostream &os, const SHit &h)
{
    return os << "[" << h.begin << "," << h.end << ")";
}

// Compares both scans of the pattern over the text; false when it did not compile.
bool compareScans(const QString &pattern, uint32_t flags, const std::u16string &text, bool *usedDfa = nullptr)
{
    CSearchPattern fast, general;
    general.program.fastScans = false;
    const bool ok = fast.setPattern(pattern, flags);
    EXPECT_EQ(ok, general.setPattern(pattern, flags)) << pattern.toStdString();
    if (!ok)
        return false;
    if (usedDfa)
        *usedDfa = fast.program.usesSegmentDfa();
    EXPECT_FALSE(general.program.usesSegmentDfa());
    const char16_t *b = text.data(), *e = b + text.size();
    auto hit = [&](CSearchPattern &p, bool found) {
        return found ? SHit{long(p.matchBegin - b), long(p.matchEnd - b)} : SHit{};
    };
    const std::string where = pattern.toStdString() + " flags " + std::to_string(flags);
    for (const char16_t *from = b; from <= e; ++from) {
        const SHit f = hit(fast, fast.find(b, e, from));
        const SHit g = hit(general, general.find(b, e, from));
        EXPECT_EQ(f, g) << where << " from " << (from - b);
        if (!(f == g))
            return true;
    }
    for (size_t first = 0; first <= text.size();) {
        size_t last = text.find(u'\n', first);
        if (last == std::u16string::npos)
            last = text.size();
        const char16_t *lf = b + first, *ll = b + last;
        // The oracle of both: the forward search from each start of the
        // line, which finds a match there or further on.
        std::vector<SHit> startsHere;
        for (const char16_t *at = lf; at < ll; ++at) {
            const SHit h = hit(general, general.find(lf, ll, at));
            startsHere.push_back(h.begin == at - b ? h : SHit{});
        }
        SHit oracle;
        for (const char16_t *limit = lf + 1; limit <= ll; ++limit) {
            if (startsHere[size_t(limit - lf - 1)].begin >= 0)
                oracle = startsHere[size_t(limit - lf - 1)];
            const SHit f = hit(fast, fast.findLastInLine(lf, ll, limit));
            const SHit g = hit(general, general.findLastInLine(lf, ll, limit));
            EXPECT_EQ(f, g) << where << " line " << first << " limit " << (limit - b);
            // (Under width folding a voiced half-width kana is one step back
            // but two starts forward.)
            const bool told = !(flags & 0x4);
            if (told) {
                EXPECT_EQ(g.begin, oracle.begin) << where << " line " << first << " limit " << (limit - b);
            }
            if (!(f == g) || (told && g.begin != oracle.begin))
                return true;
        }
        first = last + 1;
    }
    return true;
}

TEST(RegexFastScan, AlternativesAgreeWithTheGeneralScan)
{
    CFastScanGen gen(2024);
    int dfaCases = 0, dfaWidthCases = 0;
    for (int round = 0; round < 400; ++round) {
        QStringList alts;
        const int words = 1 + gen.pick(round % 4 == 0 ? 25 : 6);
        for (int i = 0; i < words; ++i)
            alts << gen.piece(gen.word(1 + gen.pick(6)));
        if (gen.pick(15) == 0)
            alts << QString();  // an empty alternative
        const QString pattern = (gen.pick(4) ? QStringLiteral("(") : QStringLiteral("(?:")) + alts.join(u'|') + u')';
        bool dfa = false;
        const uint32_t flags = gen.flags();
        if (compareScans(pattern, flags, gen.text(40 + gen.pick(160)), &dfa)) {
            dfaCases += dfa;
            dfaWidthCases += dfa && (flags & 0x4);
        }
        if (HasFailure())
            return;
    }
    // the automaton was really exercised, also under width folding
    EXPECT_GT(dfaCases, 150);
    EXPECT_GT(dfaWidthCases, 10);
}

// A regular expression of plain characters is found as plain text: the
// same matches as the automaton's, overlapping occurrences and pairs of
// units included; word conditions and folding keep the automaton.
TEST(RegexFastScan, PlainTextAgreesWithTheGeneralScan)
{
    CFastScanGen gen(99);
    for (int round = 0; round < 300; ++round) {
        QString pattern = gen.word(1 + gen.pick(4));
        if (gen.pick(5) == 0)
            pattern += QStringLiteral("𠮷,-<~&");
        const uint32_t flags = round % 3 == 0 ? gen.flags() : (gen.pick(2) ? 0x1 : 0x10001);
        std::u16string text = gen.text(40 + gen.pick(160));
        // Occurrences for certain, one of them overlapping another.
        const std::u16string w(reinterpret_cast<const char16_t *>(pattern.utf16()), size_t(pattern.size()));
        text.insert(size_t(gen.pick(int(text.size()))), w + w.substr(0, 1) + w);
        EXPECT_TRUE(compareScans(pattern, flags, text)) << pattern.toStdString();
        if (HasFailure())
            return;
    }
}

// A word list as nested groups, as a trie renders it: a head, then a group
// of tails that may hold groups again.
QString nestedGroup(CFastScanGen &gen, int depth)
{
    QStringList alts;
    const int n = 1 + gen.pick(depth == 0 ? 8 : 4);
    for (int i = 0; i < n; ++i) {
        QString a = gen.piece(gen.word(1 + gen.pick(3)));
        if (depth < 2 && gen.pick(3) == 0)
            a += nestedGroup(gen, depth + 1);
        alts << a;
    }
    if (depth > 0 && gen.pick(12) == 0)
        alts << QString();  // a word that ends before the group
    return (gen.pick(3) ? QStringLiteral("(") : QStringLiteral("(?:")) + alts.join(u'|') + u')';
}

TEST(RegexFastScan, NestedAlternativesAgreeWithTheGeneralScan)
{
    CFastScanGen gen(4711);
    int dfaCases = 0;
    for (int round = 0; round < 300; ++round) {
        QString pattern = nestedGroup(gen, 0);
        if (gen.pick(6) == 0)
            pattern = gen.piece(gen.word(2)) + pattern;  // a head before the group
        bool dfa = false;
        if (compareScans(pattern, gen.flags(), gen.text(40 + gen.pick(160)), &dfa))
            dfaCases += dfa;
        if (HasFailure())
            return;
    }
    EXPECT_GT(dfaCases, 100);
}

TEST(RegexFastScan, WordListOfTheRomajiSearch)
{
    // The shape of a reading's candidates: a class of single characters,
    // words, and words sharing a head with their tails in a nested group.
    const QString pattern = QStringLiteral(
        "(橇|kanji|カンジ|かんじ|漢[字書人]|冠([辞者状]|静脈)|閑([寂所人]|事業|日月)|観(者|自在)|桿状体)");
    CSearchPattern p;
    ASSERT_TRUE(p.setPattern(pattern, 0x1));
    EXPECT_TRUE(p.program.usesSegmentDfa());
    bool dfa = false;
    const std::u16string text = u"漢字と冠者、冠静脈 閑事業と閑日 観自在 KANJI かんじ 冠 観 閑日月";
    compareScans(pattern, 0x1, text, &dfa);
    EXPECT_TRUE(dfa);
    compareScans(pattern, 0x3, text, &dfa);
    // Leftmost, then the longest word there; the groups are those of the
    // nested pattern.
    ASSERT_TRUE(p.find(text.data(), text.data() + text.size(), text.data() + 3));
    EXPECT_EQ(p.matchBegin - text.data(), 3);
    EXPECT_EQ(p.matchEnd - text.data(), 5);
    // Patterns that are not finite keep the general scan.
    for (const char *other : {"(ab|c(d|e)+)", "(ab|c(d|e)?)", "(ab|^c(d|e))", "(ab|c(d|e))$"}) {
        CSearchPattern q;
        ASSERT_TRUE(q.setPattern(QString::fromLatin1(other), 0x1)) << other;
        EXPECT_FALSE(q.program.usesSegmentDfa()) << other;
    }
}

TEST(RegexFastScan, LiteralsAndRunsAgreeWithTheGeneralScan)
{
    CFastScanGen gen(77);
    for (int round = 0; round < 300; ++round) {
        // a word from the text's alphabet, now and then with a repeated set
        QString pattern = gen.piece(gen.word(8));
        if (gen.pick(4) == 0)
            pattern += QStringLiteral("[a-e]+");
        const std::u16string text = gen.text(60 + gen.pick(200));
        compareScans(pattern, gen.flags(), text);
        // the same word as plain text, exact or folding
        static const uint32_t plain[] = {0x0, 0x2, 0x4, 0x6};
        const QString w = gen.word(6);
        compareScans(w, plain[gen.pick(4)], text);
        if (HasFailure())
            return;
    }
}

TEST(RegexFastScan, AlternativesOfTheBenchmark)
{
    const QString pattern = QStringLiteral("(the|of|and|was|that|his|with|had|for|you|not|upon|said|could|window)");
    CSearchPattern p;
    ASSERT_TRUE(p.setPattern(pattern, 0x1));
    EXPECT_TRUE(p.program.usesSegmentDfa());
    // leftmost first, then the longest alternative there
    const std::u16string text = u"xx thwas andthe windows THE Of";
    bool dfa = false;
    compareScans(pattern, 0x1, text, &dfa);
    compareScans(pattern, 0x3, text, &dfa);
    compareScans(QStringLiteral("(a|ab|abc|b|bcd)"), 0x1, u"zabcd abcd bcdab", &dfa);
    EXPECT_TRUE(dfa);
    // width folding: words that never meet a half-width kana keep the
    // automaton; a kana that a half-width one with its mark can spell does not
    const std::u16string kana = u"ｶﾞthe ガ ｶ ﾞTHE ｔｈｅ ｶﾞｶﾞ";
    compareScans(QStringLiteral("(the|of)"), 0x5, kana, &dfa);
    EXPECT_TRUE(dfa);
    compareScans(QStringLiteral("(the|ガ)"), 0x5, kana, &dfa);
    EXPECT_FALSE(dfa);
    compareScans(QStringLiteral("(the|ｶ)"), 0x7, kana, &dfa);
    EXPECT_FALSE(dfa);
}

// A look-behind with a long or unbounded body is answered from one forward
// run per search; the backward run from every position gives the same
// matches, positive and negative, anchored and across line breaks.
TEST(RegexFastScan, LongLookBehindsAgreeWithTheBackwardRun)
{
    CFastScanGen gen(5150);
    static const char *const bodies[] = {".*", "[^a]*", "[a-c]+", "(ab|c)*", "(?:カ|ｶﾞ)+", ".{40,}", " .*"};
    for (int round = 0; round < 300; ++round) {
        QString body = gen.piece(gen.word(2)) + QString::fromUtf8(bodies[gen.pick(7)]);
        if (gen.pick(3) == 0)
            body += gen.piece(gen.word(2));
        if (gen.pick(6) == 0)
            body.prepend(u'^');
        const QString pattern = (gen.pick(3) ? QStringLiteral("(?<=") : QStringLiteral("(?<!")) + body + u')'
                                + gen.piece(gen.word(1 + gen.pick(2)));
        static const uint32_t flags[] = {0x1, 0x3, 0x5, 0x10001};
        const uint32_t f = flags[gen.pick(4)];
        const std::u16string text = gen.text(60 + gen.pick(200));
        EXPECT_TRUE(compareScans(pattern, f, text)) << pattern.toStdString();
        // matching at a given place asks the condition directly
        CSearchPattern fast, general;
        general.program.fastScans = false;
        ASSERT_TRUE(fast.setPattern(pattern, f) && general.setPattern(pattern, f));
        const char16_t *b = text.data(), *e = b + text.size();
        for (const char16_t *at = b; at <= e; ++at)
            ASSERT_EQ(fast.matchesAt(b, e, at), general.matchesAt(b, e, at))
                << pattern.toStdString() << " at " << (at - b);
        if (HasFailure())
            return;
    }
}

// The forward run keeps a search linear in the line's length: backward from
// every candidate it took minutes on a line of 100,000 units.
TEST(RegexFastScan, UnboundedLookBehindOnALongLineIsLinear)
{
    std::u16string line;
    std::mt19937 rng(3);
    for (int i = 0; i < 100000; ++i)
        line += u"ab c"[rng() % 4];
    line[99000] = u'x';
    CSearchPattern p;
    ASSERT_TRUE(p.setPattern(QStringLiteral("(?<=x.*)a"), 0x1));
    const char16_t *b = line.data(), *e = b + line.size();
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(p.find(b, e, b));
    EXPECT_EQ(p.matchBegin - b, long(line.find(u'a', 99000)));
    ASSERT_TRUE(p.findLastInLine(b, e, e));
    EXPECT_EQ(p.matchBegin - b, long(line.rfind(u'a')));
    CSearchPattern none;
    ASSERT_TRUE(none.setPattern(QStringLiteral("(?<=y.*)a"), 0x1));
    EXPECT_FALSE(none.find(b, e, b));
    EXPECT_FALSE(none.findLastInLine(b, e, e));
    // generous for a loaded machine; the quadratic search took minutes
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 2.0);
}

// A long word with its word conditions ("\\<" and "\\>" in the pattern, or
// the word flags), as the search for the word under the caret makes it: the
// same matches as the automaton's, at word starts only.
TEST(RegexFastScan, LongWordsAgreeWithTheGeneralScan)
{
    CFastScanGen gen(77);
    for (int round = 0; round < 60; ++round) {
        QString word;
        // Long words, and short ones (which only the backward search takes
        // item by item).
        const int n = round % 2 ? 65 + gen.pick(60) : 1 + gen.pick(64);
        for (int i = 0; i < n; ++i)
            word += QChar(u"ab_1かカ"[gen.pick(gen.pick(8) == 0 ? 6 : 2)]);
        if (gen.pick(4) == 0)
            word[gen.pick(n)] = QChar(u'-');  // a unit of no word inside
        // The word whole, cut short, grown on either side, among blanks,
        // punctuation and line breaks.
        const QString pieces[] = {word,
                                  word.left(n - 1),
                                  QStringLiteral("a") + word,
                                  word + QStringLiteral("b"),
                                  QStringLiteral(" "),
                                  QStringLiteral(".\n"),
                                  QStringLiteral("日本")};
        std::u16string text;
        for (int k = 0; k < 12; ++k)
            text += pieces[gen.pick(7)].toStdU16String();
        const QString escaped = CSearchPattern::escapeRegexMeta(word);
        const struct {
            QString pattern;
            uint32_t flags;
        } rows[] = {
            {QStringLiteral("\\<") + escaped + QStringLiteral("\\>"), 0x1},
            {QStringLiteral("\\<") + escaped, 0x1},
            {QStringLiteral("\\<") + escaped + QStringLiteral("\\>"), 0x3},
            {escaped, 0x1 | 0x20000},
            {escaped, 0x1 | 0x60000},
        };
        for (const auto &r : rows)
            compareScans(r.pattern, r.flags, text);
        if (HasFailure())
            return;
    }
    // A word boundary repeated inside the run over text of the same period:
    // past the budget of work the automaton goes on.
    const QString periodic = QStringLiteral("ab-").repeated(40).chopped(1);
    std::u16string text;
    for (int k = 0; k < 400; ++k)
        text += k % 97 == 5 ? u"ab." : u"ab-";
    compareScans(QStringLiteral("\\<") + CSearchPattern::escapeRegexMeta(periodic) + QStringLiteral("\\>"), 0x1, text);
}

long minorFaults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// A word of a million units is found by reading its line about once each
// way: item by item from each word start, where the automaton stepped a
// million items at each unit (more than a minute).
TEST(RegexFastScan, AWordOfAMillionUnitsIsFoundAtOnce)
{
    const int n = 1000000;
    const std::u16string line = std::u16string(size_t(n), u'2') + u" x " + std::u16string(size_t(n) + 1, u'2');
    const QString pattern = QStringLiteral("\\<") + QString(n, QChar(u'2')) + QStringLiteral("\\>");
    const auto t0 = std::chrono::steady_clock::now();
    const long faultsBefore = minorFaults();
    CSearchPattern p;
    ASSERT_TRUE(p.setPattern(pattern, 0x1));
    // The compile makes only the memory it uses: the items and the rows of
    // the units in the word (about 35 MB the first time in a process). Its
    // tables are pages of 32 MB each, which it used to clear and fill whole
    // (about 190 MB, most of a second on first touch).
    const double madeMB = double(minorFaults() - faultsBefore) * double(sysconf(_SC_PAGESIZE)) / 1e6;
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    EXPECT_LT(madeMB, 80.0);
#endif
    const char16_t *b = line.data(), *e = b + line.size();
    ASSERT_TRUE(p.find(b, e, b));
    EXPECT_EQ(p.matchBegin - b, 0);
    EXPECT_EQ(p.matchEnd - b, n);
    EXPECT_FALSE(p.find(b, e, b + 1));  // the longer word does not match
    ASSERT_TRUE(p.findLastInLine(b, e, e));
    EXPECT_EQ(p.matchBegin - b, 0);
    // The pattern's compile included (0.2-0.3 s); generous for a loaded
    // machine, and for a sanitizer's build, which runs the compile many times
    // slower. It took minutes before.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr double kBound = 60.0;
#else
    constexpr double kBound = 6.0;
#endif
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), kBound);
}

}  // namespace
