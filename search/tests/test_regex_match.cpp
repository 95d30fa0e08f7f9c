// Matching: forward searches, anchors, repeats, look-arounds, word tests,
// captures and the last match in a line.

#include "search/searchpattern.h"
#include "regex_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <string>

namespace {

// Each row holds the pattern, its flags, the text, the offset where the search starts, and the
// expected begin and end of the match; -1, -1 means that no match may be found. The same "ab?c"
// row given twice shows the offset at work: from 0 it finds "ac" at 0 to 2, from 1 it finds "abc"
// at 3 to 6.
TEST(RegexMatch, RepeatsAndGroups)
{
    // An earlier start wins over a longer match, and length only decides between matches with the
    // same start. So "(b|abc)" takes 0 to 3 in "abc", though "b" is listed first. An exact count
    // can push the start on: "(ab){2}c" in "abababc" fails at 0, where a third "ab" stands in
    // place of the c, and matches at 2 to 7.
    runCases({
        {u"ab*", 0x1, u"abbbc", 0, 0, 4},
        {u"ab*", 0x1, u"xabab", 0, 1, 3},
        {u"(ab)*c", 0x1, u"ababc", 0, 0, 5},
        {u"(ab)+", 0x1, u"xababa", 0, 1, 5},
        {u"ab?c", 0x1, u"ac abc abbc", 0, 0, 2},
        {u"ab?c", 0x1, u"ac abc abbc", 1, 3, 6},
        {u"ab{0}", 0x1, u"xab", 0, 1, 2},
        {u"a{3}", 0x1, u"aaaa", 0, 0, 3},
        {u"a{3}", 0x1, u"aa", 0, -1, -1},
        {u"a{,2}b", 0x1, u"aaab", 0, 1, 4},
        {u"a{2,}", 0x1, u"aaaaa", 0, 0, 5},
        {u"a{2,}", 0x1, u"a", 0, -1, -1},
        {u"a{2,3}", 0x1, u"aaaa", 0, 0, 3},
        {u"a{2,3}", 0x1, u"a", 0, -1, -1},
        {u"(ab){2,3}c", 0x1, u"abababc", 0, 0, 7},
        {u"(ab){2}c", 0x1, u"abababc", 0, 2, 7},
        {u"(a|ab)(c|bcd)", 0x1, u"abcd", 0, 0, 4},
        {u"(ab|a)*b", 0x1, u"aab", 0, 0, 3},
        {u"(a*)*b", 0x1, u"aaab", 0, 0, 4},
        {u"(a|b)*c", 0x1, u"xabbac", 0, 1, 6},
        {u"(?:ab|cd)+", 0x1, u"xxabcdab", 0, 2, 8},
        {u"a.c", 0x1, u"a\nc abc", 0, 4, 7},
        {u"[^a]", 0x1, u"a\nb", 0, 2, 3},
        {u"[]", 0x1, u"abc", 0, -1, -1},
        {u"[^]", 0x1, u"\r\nx", 0, 2, 3},
        // leftmost, then longest
        {u"(abcd|c)", 0x1, u"abcd", 0, 0, 4},
        {u"(b|abc)", 0x1, u"abc", 0, 0, 3},
        {u"(x+y|a)", 0x1, u"xxxxa", 0, 4, 5},
        {u"(a.*z|b)", 0x1, u"aaaab", 0, 4, 5},
    });
}

TEST(RegexMatch, EmptyAlternativeIsAnEmptyMatch)
{
    // The empty alternative makes the group optional but not repeatable, so "xy" and "xay" match
    // while "xaay" must fail. The order of the alternatives makes no difference: "(|a)" still
    // takes the a.
    runCases({
        {u"x(a|)y", 0x1, u"xy", 0, 0, 2},
        {u"x(a|)y", 0x1, u"xay", 0, 0, 3},
        {u"x(|a)y", 0x1, u"-xay", 0, 1, 4},
        {u"x()y", 0x1, u"xy", 0, 0, 2},
        {u"x(a|)y", 0x1, u"xaay", 0, -1, -1},
    });
    // The pattern object is searched twice on purpose. The first search leaves "a" in the group,
    // and the second matches through the empty alternative, so the group must then read as empty
    // and not keep the text of the search before.
    CSearchPattern p;
    ASSERT_TRUE(p.setPattern(QStringLiteral("x(a|)y"), 0x10001));
    EXPECT_EQ(findIn(p, QStringLiteral("xay")), (SFound{0, 3}));
    EXPECT_EQ(p.groupText(0), QStringLiteral("a"));
    EXPECT_EQ(findIn(p, QStringLiteral("xy")), (SFound{0, 2}));
    EXPECT_EQ(p.groupText(0), QString());
}

TEST(RegexMatch, AnchorsAndLineEnds)
{
    // A caret or dollar is an anchor only where a line can start or end in the pattern; in "x^y"
    // it is an ordinary character. Line ends may be one or two units: "abc\\n" covers 0 to 5 in
    // "abc\r\n", but "$" matches in front of the \r. With 0x100001 a lone \r is a line break too.
    // The start offset is not itself a line start, which is why "^abc" searched from 1 in "abcabc"
    // finds nothing.
    runCases({
        {u"a$", 0x1, u"ab a", 0, 3, 4},
        {u"a\\$", 0x1, u"a a$", 0, 2, 4},
        {u"x^y", 0x1, u"x^y", 0, 0, 3},
        {u"(a|^b)", 0x1, u"cc\r\nbb", 0, 4, 5},
        {u"(a|^b)", 0x1, u"cbc", 0, -1, -1},
        {u"(x|^b)", 0x1, u"zz\nbb", 1, 3, 4},  // a later line start, searched from mid-line
        {u"(x|b$)", 0x1, u"bb\r\nc", 0, 1, 2},
        {u"$", 0x1, u"ab\ncd", 0, 2, 2},
        {u"$", 0x1, u"ab\ncd", 3, 5, 5},
        {u"^$", 0x1, u"ab\n\ncd", 0, 3, 3},
        {u"^$", 0x1, u"", 0, 0, 0},
        {u"^$", 0x1, u"ab\ncd", 0, -1, -1},
        {u"^", 0x1, u"abc", 0, 0, 0},
        {u"^abc", 0x1, u"xabc", 0, -1, -1},
        {u"^abc", 0x1, u"x\nabc", 0, 2, 5},
        {u"^abc", 0x1, u"abcabc", 1, -1, -1},
        {u"^abc$", 0x1, u"abc\nx", 0, 0, 3},
        {u"^abc$", 0x1, u"abcd\nabc\nx", 0, 5, 8},
        {u"abc\\n", 0x1, u"abc\r\n", 0, 0, 5},
        {u"abc\\n", 0x1, u"abc\n", 0, 0, 4},
        {u"abc\\\\n", 0x1, u"abc\r\n", 0, -1, -1},
        {u"abc\\\\n", 0x1, u"abc\\n", 0, 0, 5},
        {u"a\\nb", 0x100001, u"a\rb", 0, 0, 3},
        {u"(.)$", 0x10001, u"", 0, -1, -1},
        {u"^ *$", 0x1, u"", 0, 0, 0},
        {u"^ *$", 0x1, u" ", 0, 0, 1},
        {u"^ *$", 0x1, u"aaa", 0, -1, -1},
        {u"^ *$", 0x1, u" aaa", 0, -1, -1},
        {u"^ *$", 0x1, u"aaa ", 0, -1, -1},
        {u"^ *$", 0x1, u"\r\n", 0, 0, 0},
        {u"^ *$", 0x1, u" \r\n", 0, 0, 1},
        {u" *$", 0x1, u"aaa", 0, 3, 3},
        {u" *$", 0x1, u"aaa ", 0, 3, 4},
        {u" *$", 0x1, u" \r\n", 0, 0, 1},
    });
}

TEST(RegexMatch, WordsAndLookArounds)
{
    // The word start flag compares a position with the unit before it. In "xy-c" from offset 1,
    // the y is inside a word and is refused, while the hyphen after it is accepted, giving 2 to 4.
    // Look-arounds take no units themselves: "aa(?=b)" in "aaab" ends at 3, before the b, and
    // "(?<=ab)" alone gives an empty match at the very end of the text.
    runCases({
        {u"\\<c", 0x1, u"abcc ccc", 0, 5, 6},
        {u"c\\>", 0x1, u"abcc ccc", 0, 3, 4},
        {u"\\<ab\\>", 0x1, u"cab ab_ ab", 0, 8, 10},
        {u"hoge", 0x60000, u"hogebcc ahoge ccc hoge hogehoge", 0, 18, 22},
        {u"hoge", 0x60001, u"hogebcc ahoge ccc hoge hogehoge", 0, 18, 22},
        {u"b+", 0x20001, u"abb bb", 0, 4, 6},
        {u".*c", 0x20001, u"xy-c", 1, 2, 4},
        {u"(?<=x)a", 0x1, u"aa xa", 0, 4, 5},
        {u"(?<!x)a", 0x1, u"xa a", 0, 3, 4},
        {u"a(?=b)", 0x1, u"ac ab", 0, 3, 4},
        {u"a(?!b)", 0x1, u"ab ac", 0, 3, 4},
        {u"aa(?=b)", 0x1, u"aaab", 0, 1, 3},
        {u"(?<=^x)a", 0x1, u"xa xa", 0, 1, 2},
        {u"(?<=ab)", 0x1, u"xxab", 0, 4, 4},
        {u"[a-z]+(?=\\d)", 0x1, u"ab cd1", 0, 3, 5},
    });
}

TEST(RegexMatch, ClassesAndSets)
{
    // Negated classes do not take line breaks: "\\D" in "1\n2x" passes over the \n and matches the
    // x at 3, and "\\W+" stops before it. Full-width digits count for "\\d". With 0x80001 the
    // roles of the parentheses swap, so "(a)" is three plain characters and "\\(a\\)" is a group.
    runCases({
        {u"[a-z]", 0x3, u"123ABC", 0, 3, 4},
        {u"[A-Z]", 0x3, u"123abc", 0, 3, 4},
        {u"[a-z]", 0x1, u"ABCd", 0, 3, 4},
        {u"[\\d_]", 0x1, u"ab_1", 0, 2, 3},
        {u"[\\Dx]", 0x1, u"x1a", 0, 2, 3},
        {u"[.*(]+", 0x1, u"ab(*.)", 0, 2, 5},
        {u"[\\]\\-]", 0x1, u"ab-]", 0, 2, 3},
        {u"[\\x41-\\x43]+", 0x1, u"xxABCD", 0, 2, 5},
        {u"[あ-お]+", 0x1, u"カあいう", 0, 1, 4},
        {u"\\d+", 0x1, u"ab１２34", 0, 4, 6},
        {u"\\w+", 0x1, u"-a_1-", 0, 1, 4},
        {u"\\W+", 0x1, u"ab-あ\nc", 0, 2, 4},
        {u"\\a\\c", 0x1, u"1_9z", 0, 2, 4},
        {u"\\s\\S", 0x1, u"a\tb", 0, 1, 3},
        {u"\\D", 0x1, u"1\n2x", 0, 3, 4},
        {u"a\\x41", 0x1, u"aaA", 0, 1, 3},
        {u"(a", 0x80001, u"x(a", 0, 1, 3},
        {u"a[\\n]b", 0x100001, u"a\rb", 0, 0, 3},
        {u"a[\\n]b", 0x1, u"a\rb a\nb", 0, 4, 7},
        {u"abc\\n", 0x100001, u"abc\rx", 0, 0, 4},
        {u"x\\(a|b\\)*y", 0x80001, u"xabay", 0, 0, 5},
        {u"x\\(a\\|b\\)y", 0x80001, u"xa|by", 0, 0, 5},
        {u"[|]", 0x1, u"a|b", 0, 1, 2},
        {u"a{1}{2}", 0x1, u"aaa", 0, 0, 2},
        {u"\\(a\\)", 0x80001, u"(a)", 0, 1, 2},
        {u"(a)", 0x80001, u"x(a)", 0, 1, 4},
    });
}

// Classes below 256 come from the program's own tables, not the C locale.
TEST(RegexMatch, AsciiClassesIgnoreLocale)
{
    // A Latin letter with an accent is outside the word class here, so it matches "\\W" and also
    // leaves a word start behind it: "\\<x" matches at 1 in "éx".
    runCases({
        {u"\\w", 0x1, u"é", 0, -1, -1},
        {u"\\a", 0x1, u"\u00C0\u00B2", 0, -1, -1},
        {u"\\d", 0x1, u"\u00B2\u00B3", 0, -1, -1},
        {u"\\W", 0x1, u"é", 0, 0, 1},
        {u"\\<x", 0x1, u"éx", 0, 1, 2},
    });
}

TEST(RegexMatch, CaseAndWidthFolding)
{
    // A match may differ in length from its pattern under width folding. One "ド" matches the two
    // units of a half-width kana and its mark, at 2 to 4, and the five half-width units of the
    // longer pattern match four full-width ones, at 7 to 11. Folding width alone keeps case apart,
    // so "abc" with 0x5 refuses the full-width capitals that 0x3 accepts.
    runCases({
        {u"abc", 0x3, u"xABC", 0, 1, 4},
        {u"abc", 0x3, u"ＡＢＣ", 0, 0, 3},
        {u"abc", 0x7, u"ＡＢＣ", 0, 0, 3},
        {u"abc", 0x5, u"ａｂｃ", 0, 0, 3},
        {u"abc", 0x5, u"ＡＢＣ", 0, -1, -1},
        {u"ア", 0x5, u"-ｱ", 0, 1, 2},
        {u"ド", 0x5, u"-ｱﾄﾞﾚｽ", 0, 2, 4},
        {u"ｱﾌﾟﾚｽ", 0x5, u"-ｱﾌﾟﾚｽ-アプレス-ｱﾌﾟﾚｽ", 6, 7, 11},
        {u"[0-9]+", 0x5, u"x42", 0, 1, 3},
        {u"\\d", 0x5, u"x4", 0, 1, 2},
    });
}

TEST(RegexMatch, Captures)
{
    // The groups are listed in the order of their opening parentheses, so "((a)b)c" gives "ab" and
    // then "a". A repeated group holds the text of all its turns together, not just the last:
    // "(ab)*c" on "ababc" gives "abab". A group inside a look-ahead stays empty, as the last row
    // shows.
    struct SCap {
        const char16_t *pattern;
        const char16_t *text;
        std::vector<const char16_t *> groups;
    } cases[] = {
        {u"(ab)*c", u"ababc", {u"abab"}},
        {u"(a+)(b+)", u"xaabbb", {u"aa", u"bbb"}},
        {u"(\\d+)-(\\d+)", u"tel 12-345", {u"12", u"345"}},
        {u"((a)b)c", u"abc", {u"ab", u"a"}},
        {u"(x(a))", u"xa", {u"xa", u"a"}},
        {u"(a*)(a*)", u"aaa", {u"aaa", u""}},
        {u"(a|b)*(c)", u"abac", {u"aba", u"c"}},
        {u"(a)|b", u"", {}},
        {u"([a-z]+)@([a-z]+)\\.com$", u"mail bob@site.com", {u"bob", u"site"}},
        {u"^(\\w+) *= *(\\w+)", u"key = value", {u"key", u"value"}},
        {u"(x)(?=(y))", u"xy", {u"x", u"", u""}},
    };
    for (const SCap &c : cases) {
        CSearchPattern p;
        const QString pat = QString::fromUtf16(c.pattern);
        if (!p.setPattern(pat, 0x10001))
            continue;  // "(a)|b" does not compile at top level
        const QString text = QString::fromUtf16(c.text);
        // A default SFound stands for no match, so this makes sure there is a match before its
        // groups are read.
        ASSERT_NE(findIn(p, text), SFound{}) << pat.toStdString();
        for (size_t i = 0; i < c.groups.size(); ++i)
            EXPECT_EQ(p.groupText(int(i)), QString::fromUtf16(c.groups[i])) << pat.toStdString() << " group " << i + 1;
        // An index past the groups listed must give an empty string, so a caller may ask for a
        // group the pattern does not have.
        EXPECT_EQ(p.groupText(int(c.groups.size()) + 1), QString());
    }
    // without the keep-groups flag nothing is kept
    CSearchPattern p;
    ASSERT_TRUE(p.setPattern(QStringLiteral("(a+)"), 0x1));
    ASSERT_NE(findIn(p, QStringLiteral("aa")), SFound{});
    // The search itself succeeds; only the group text is missing, and asking for it gives an empty
    // string.
    EXPECT_EQ(p.groupText(0), QString());
}

TEST(RegexMatch, MatchesAt)
{
    // One object is given pattern after pattern, so each setPattern must replace the one before
    // completely, also when going from a regular expression to plain text (flags 0).
    CSearchPattern p;
    const QString t = QStringLiteral("abc abc");
    const char16_t *b = u16p(t), *e = b + t.size();
    ASSERT_TRUE(p.setPattern(QStringLiteral("abc$"), 0x1));
    // At 0 the letters fit, but the "$" does not hold before the space; at 4 the same pattern
    // reaches the end of the text.
    EXPECT_FALSE(p.matchesAt(b, e, b));
    EXPECT_TRUE(p.matchesAt(b, e, b + 4));
    EXPECT_EQ(p.matchEnd, e);
    ASSERT_TRUE(p.setPattern(QStringLiteral("b+"), 0x1));
    // No search ahead is made: the b one unit further on does not count when the place asked about
    // is 0.
    EXPECT_FALSE(p.matchesAt(b, e, b));
    EXPECT_TRUE(p.matchesAt(b, e, b + 1));
    EXPECT_EQ(p.matchEnd, b + 2);
    ASSERT_TRUE(p.setPattern(QStringLiteral("^abc"), 0x1));
    EXPECT_TRUE(p.matchesAtLineStart(b, e));
    // The range still begins at b, so offset 4 is in the middle of a line and "^" must fail there,
    // even though "abc" follows.
    EXPECT_FALSE(p.matchesAt(b, e, b + 4));
    ASSERT_TRUE(p.setPattern(QStringLiteral("abc"), 0));
    EXPECT_TRUE(p.matchesAt(b, e, b + 4));
    EXPECT_FALSE(p.matchesAt(b, e, b + 5));
    ASSERT_TRUE(p.setPattern(QStringLiteral("ABC"), 0));
    EXPECT_FALSE(p.matchesAt(b, e, b));  // exact, no folding
}

TEST(RegexMatch, FindLastInLine)
{
    // The limit bounds where a match may start, not where it ends. "aa" in "aaaa" with limit 3
    // gives 2 to 4, one unit past the limit, while "abc" with limit 5 must skip the match starting
    // at 5 and go back to 0.
    struct SLast {
        const char16_t *pattern;
        uint32_t flags;
        const char16_t *text;
        int limit;
        int begin, end;
    } cases[] = {
        {u"abc", 0x1, u"abcdeabcde", 10, 5, 8},
        {u"abc", 0x1, u"abcdeabcde", 5, 0, 3},
        {u"abc", 0x1, u"abcdeabcde", 0, -1, -1},
        {u"abc", 0, u"abcdeabcde", 10, 5, 8},
        {u"a*", 0x1, u"baab", 4, 3, 3},
        {u"a*", 0x1, u"baab", 3, 2, 3},
        {u"^", 0x1, u"abc", 0, 0, 0},
        {u"$", 0x1, u"abc\r\n", 5, 3, 3},
        {u"^$", 0x1, u"\r\n", 2, 0, 0},
        {u"b$", 0x1, u"abab", 4, 3, 4},
        {u"^a", 0x1, u"aaa", 3, 0, 1},
        {u"hoge", 0x60000, u"hoge hogehoge hoge", 18, 14, 18},
        {u"hoge", 0x60000, u"hoge hogehoge hoge", 14, 0, 4},
        {u"hoge", 0x60000, u"hoge hogehoge hoge", 0, -1, -1},
        {u"aa", 0, u"aaaa", 4, 2, 4},
        {u"aa", 0, u"aaaa", 3, 2, 4},
        {u"ab", 0x2, u"AB ab Ab", 8, 6, 8},
    };
    for (const SLast &c : cases) {
        CSearchPattern p;
        ASSERT_TRUE(p.setPattern(QString::fromUtf16(c.pattern), c.flags));
        const QString t = QString::fromUtf16(c.text);
        const char16_t *b = u16p(t);
        const bool ok = p.findLastInLine(b, b + t.size(), b + c.limit);
        SFound got = ok ? SFound{int(p.matchBegin - b), int(p.matchEnd - b)} : SFound{};
        EXPECT_EQ(got, (c.begin < 0 ? SFound{} : SFound{c.begin, c.end}))
            << QString::fromUtf16(c.pattern).toStdString() << " limit " << c.limit;
    }
    // the minimum start
    CSearchPattern p;
    ASSERT_TRUE(p.setPattern(QStringLiteral("ab"), 0x1));
    const QString t = QStringLiteral("ab ab ab");
    const char16_t *b = u16p(t);
    // The matches start at 0, 3 and 6. Limit 5 leaves out 6 and the minimum of 1 leaves out 0, so
    // 3 remains.
    EXPECT_TRUE(p.findLastInLine(b, b + 8, b + 5, b + 1));
    EXPECT_EQ(p.matchBegin, b + 3);
    // With limit 3 the start at 3 is out as well, and the one at 0 is below the minimum, so
    // nothing is left.
    EXPECT_FALSE(p.findLastInLine(b, b + 8, b + 3, b + 1));
}

TEST(RegexMatch, LineCounter)
{
    CSearchPattern p;
    ASSERT_TRUE(p.setPattern(QStringLiteral("fo+"), 0x1));
    // The counter goes up by one for each counted character a search passes, beginning from the
    // value set by setLineCounter. Two line breaks stand before "foo", so 1 becomes 3.
    p.setCountedChar('\n');
    p.setLineCounter(1);
    const QString t = QStringLiteral("a\nb\nfoo\nx\nfo");
    const char16_t *b = u16p(t), *e = b + t.size();
    ASSERT_TRUE(p.find(b, e, b));
    EXPECT_EQ(p.lineCounter(), 3);
    // grep steps past the reported line itself
    p.setLineCounter(p.lineCounter() + 1);
    // The search starts behind the line break at 7, so that break has to be added by hand above.
    // The one at 9 is counted by the search: 4 becomes 5.
    ASSERT_TRUE(p.find(b + 8, e, b + 8));
    EXPECT_EQ(p.lineCounter(), 5);
    // An empty range holds nothing to count, so a failed search here leaves the counter at 5.
    EXPECT_FALSE(p.find(e, e, e));
    EXPECT_EQ(p.lineCounter(), 5);
    // a failed search counts to the end of its range
    CSearchPattern q;
    ASSERT_TRUE(q.setPattern(QStringLiteral("zzz"), 0));
    q.setCountedChar('\n');
    q.setLineCounter(1);
    EXPECT_FALSE(q.find(b, e, b));
    EXPECT_EQ(q.lineCounter(), 5);
}

TEST(RegexMatch, CompileAllocatesFewMaskPages)
{
    CSearchPattern p;
    ASSERT_TRUE(p.setPattern(QStringLiteral("abcdefgh[0-9]+xyz"), 0x1));
    // The same object is compiled a second time before the pages are counted. The count is read
    // through compiledProgram() because the program of a plain text like this one may not be built
    // until it is needed.
    ASSERT_TRUE(p.setPattern(QStringLiteral("abcdef"), 0x1));
    // the shared default page, the ASCII page and the full-width page
    EXPECT_LE(p.compiledProgram().maskPagesAllocated(), 3);
    ASSERT_TRUE(p.setPattern(QStringLiteral("日本語"), 0x1));
    // The three kanji, U+65E5, U+672C and U+8A9E, have different high bytes, so none shares a page
    // with another.
    EXPECT_LE(p.compiledProgram().maskPagesAllocated(), 6);  // default, ASCII, full-width, three kanji pages
}

}  // namespace

namespace {

// Large counted repeats: every thread of a run counts for itself.
TEST(RegexMatch, LargeCountedRepeats)
{
    // The strings hold 86 and 171 pairs, 172 and 342 units; the third adds an x and a y around the
    // longer one, 344 units.
    std::u16string ab86, ab171, xab171y = u"x";
    for (int i = 0; i < 86; ++i)
        ab86 += u"ab";
    for (int i = 0; i < 171; ++i)
        ab171 += u"ab";
    xab171y += ab171 + u"y";
    // Each turn of "(ab?)" needs its own a, so 86 pairs cannot satisfy 171 turns although they
    // have 172 units. The lower bound counts turns and not units: "abcx" is two turns of "(a|bc)",
    // enough for {2,2000} and too few for {3,2000}. The strings made inside the rows live only
    // until this call ends, so the table must stay inside the call and not move to a variable.
    runCases({
        {u"(ab?){171}", 0x1, ab86.c_str(), 0, -1, -1},
        {u"(ab?){171}", 0x1, ab171.c_str(), 0, 0, 342},
        {u"x(ab?){171}y", 0x1, xab171y.c_str(), 0, 0, 344},
        {u"(ab?){85}", 0x1, ab86.c_str(), 0, 0, 170},
        {u"(ab){2,3000}c", 0x1, u"xabababc", 0, 1, 8},
        {u"(ab){2,3000}c", 0x1, u"abc", 0, -1, -1},
        {u"(ab){3,3000}", 0x1, u"ababxababab", 0, 5, 11},
        {u"x[a-c]{1,1000}y", 0x1, u"xy xaby", 0, 3, 7},
        {u"(a|bc){2,2000}x", 0x1, u"abcx", 0, 0, 4},
        {u"(a|bc){3,2000}x", 0x1, u"abcx", 0, -1, -1},
        {u"(a|bc){2,2000}", 0x1, u"abcbca", 0, 0, 6},
        {u"(a|bc){2,2000}", 0x1, u"xa", 0, -1, -1},
        {u"a{200}", 0x1, std::u16string(199, u'a').c_str(), 0, -1, -1},
        {u"a{200}", 0x1, std::u16string(201, u'a').c_str(), 0, 0, 200},
        {u"a{1000}", 0x1, (u"b" + std::u16string(1001, u'a')).c_str(), 0, 1, 1001},
    });
    // Past the copy budget the pattern is refused, never run with a wrong count.
    CSearchPattern p;
    EXPECT_FALSE(p.setPattern(QStringLiteral("(abc|def){1,100000}"), 0x1));
    EXPECT_EQ(p.errorCode, 12);
    EXPECT_FALSE(p.errorText.isEmpty());
    EXPECT_FALSE(p.hasPattern());
    // The count is the largest 32-bit signed integer. It must be refused like the smaller one,
    // without the copies being made or a size overflowing.
    EXPECT_FALSE(p.setPattern(QStringLiteral("a{2147483647}"), 0x1));
}

// The masks of a run give each copy of a set a row per unit it matches on
// each page: copies of a set with members on every page are refused as too
// large (the message of a repeat past its copy budget) before their masks
// are made; large runs of ordinary sets and characters, and a repeated group
// (its copies share one small run's masks), still compile and match.
TEST(RegexMatch, MaskTableBudget)
{
    // The set runs from U+0021 to U+FFFD, so it has members on nearly every page.
    const QString allPages = QStringLiteral("[!-") + QChar(0xFFFD) + u']';
    const QString a = QStringLiteral("a");
    struct SBudgetCase {
        const char *label;
        QString pattern;
        uint32_t flags;
        QString text;  // empty: the pattern is refused
        SFound found;
    };
    // The budget covers a whole run, so splitting 60000 copies into two halves joined by a
    // character does not help. In the vi row the parentheses are plain characters and {30000}
    // repeats just the closing one, which puts the set once into a run of 30003 items. With 0x1
    // the same kind of text is a group, and its 1000 turns compile.
    const SBudgetCase cases[] = {
        {"a set on every page, 60000 copies", allPages + QStringLiteral("{60000}"), 0x1, {}, {}},
        {"the same ignoring case", allPages + QStringLiteral("{60000}"), 0x3, {}, {}},
        {"two runs joined by a character",
         allPages + QStringLiteral("{30000}a") + allPages + QStringLiteral("{30000}"),
         0x1,
         {},
         {}},
        {"one copy in a run of 30000 characters (vi groups)",
         QStringLiteral("(") + allPages + QStringLiteral("a){30000}"),
         0x80001,
         {},
         {}},
        {"kanji, 60000 copies", QStringLiteral("[一-龥]{60000}"), 0x1, {}, {}},
        {"a set on every page, 1000 copies",
         allPages + QStringLiteral("{1000}x"),
         0x1,
         QStringLiteral("-") + QString(1000, QChar(u'あ')) + u'x',
         {1, 1002}},
        {"a repeated group with that set",
         QStringLiteral("(") + allPages + QStringLiteral("a){1000}"),
         0x1,
         QStringLiteral("あa").repeated(1000),
         {0, 2000}},
        {"kanji, 2000 copies", QStringLiteral("[一-龥]{2000}"), 0x1, QStringLiteral("漢").repeated(2001), {0, 2000}},
        {"any unit, 60000 copies", QStringLiteral(".{60000}"), 0x1, a.repeated(60000), {0, 60000}},
        {"a range of letters, 60000 copies",
         QStringLiteral("[a-z]{60000}"),
         0x3,
         QStringLiteral("A").repeated(60001),
         {0, 60000}},
        {"a long text with a set in it",
         a.repeated(20000) + QStringLiteral("[0-9]b"),
         0x1,
         a.repeated(20001) + QStringLiteral("7b"),
         {1, 20003}},
    };
    for (const SBudgetCase &c : cases) {
        SCOPED_TRACE(c.label);
        CSearchPattern p;
        const bool compiled = p.setPattern(c.pattern, c.flags);
        // An empty text marks a row to be refused, so one comparison covers both outcomes. A row
        // expected to match but refused is reported here and then not searched.
        EXPECT_EQ(compiled, !c.text.isEmpty()) << p.errorText.toStdString();
        if (c.text.isEmpty()) {
            EXPECT_EQ(p.errorCode, 12);
            EXPECT_EQ(p.errorText, QStringLiteral("{min,max} の繰り返し回数が大きすぎます。"));
            EXPECT_FALSE(p.hasPattern());
        } else if (compiled) {
            EXPECT_EQ(findIn(p, c.text), c.found);
        }
    }
}

TEST(RegexMatch, DeepNestingFailsCleanly)
{
    CSearchPattern p;
    // The limit on nesting lies somewhere between 300 and 600 groups. Going past it must come back
    // as an ordinary failure of setPattern.
    const QString deep = QString(600, QLatin1Char('(')) + QLatin1Char('a') + QString(600, QLatin1Char(')'));
    EXPECT_FALSE(p.setPattern(deep, 0x1));
    const QString ok = QString(300, QLatin1Char('(')) + QLatin1Char('a') + QString(300, QLatin1Char(')'));
    ASSERT_TRUE(p.setPattern(ok, 0x10001));
    EXPECT_EQ(findIn(p, QStringLiteral("ba")), (SFound{1, 2}));
    // Index 8 is the ninth group. All 300 enclose the same single letter, so it reads "a" like the
    // others.
    EXPECT_EQ(p.groupText(8), QStringLiteral("a"));
}

}  // namespace

#include <random>

namespace {

// Random pattern texts (any mix of the dialect's meta characters) either
// fail to compile with a code or search sanely: no crash, matches inside the
// range, empty or forward.
TEST(RegexMatch, RandomPatternsAreSafe)
{
    // The seed is fixed and the values come straight from the generator with a remainder, so each
    // run tries the same patterns and a failure can be repeated.
    std::mt19937 rng(99);
    const char16_t pool[] = u"ab()[]{}*+?|^$\\.-,0123:<>=!dDwWsSnx\u3042\uFF71\uFF9E";
    // The array also holds the closing null of the string, which must not be drawn as a pattern
    // unit.
    const int poolSize = int(sizeof(pool) / sizeof(char16_t)) - 1;
    const uint32_t flagSet[] = {0x1, 0x3, 0x5, 0x80001, 0x100001, 0x10001, 0x60001, 0x2, 0x4, 0x60000, 0};
    const char16_t subjPool[] = u"ab01 _\r\n(x)\u3042\uFF71\uFF9E";
    const int subjSize = int(sizeof(subjPool) / sizeof(char16_t)) - 1;
    int compiled = 0;
    for (int i = 0; i < 4000; ++i) {
        QString pat;
        const int len = 1 + int(rng() % 12);
        for (int k = 0; k < len; ++k)
            pat += QChar(pool[rng() % poolSize]);
        const uint32_t flags = flagSet[rng() % (sizeof(flagSet) / sizeof(flagSet[0]))];
        CSearchPattern p;
        if (!p.setPattern(pat, flags)) {
            // Bit 0x1 marks a regular expression. Without it the text is taken as it is, has no
            // syntax to get wrong, and may be refused only when empty.
            EXPECT_TRUE((flags & 1) || pat.isEmpty()) << pat.toStdString();
            EXPECT_GE(p.errorCode, 0);
            EXPECT_LE(p.errorCode, 11);
            continue;
        }
        ++compiled;
        QString subj;
        const int sl = int(rng() % 16);
        for (int k = 0; k < sl; ++k)
            subj += QChar(subjPool[rng() % subjSize]);
        const char16_t *b = u16p(subj), *e = b + subj.size();
        const int from = int(rng() % (subj.size() + 1));
        if (p.find(b, e, b + from)) {
            EXPECT_TRUE(p.matchBegin >= b + from && p.matchBegin <= p.matchEnd && p.matchEnd <= e) << pat.toStdString();
        } else {
            // A failed search must clear matchBegin, so a caller cannot take the position of an
            // earlier match for a new one.
            EXPECT_EQ(p.matchBegin, nullptr);
        }
        if (p.findLastInLine(b, e, e)) {
            EXPECT_TRUE(p.matchBegin >= b && p.matchBegin <= p.matchEnd && p.matchEnd <= e) << pat.toStdString();
        }
        const int at = int(rng() % (subj.size() + 1));
        if (p.matchesAt(b, e, b + at) && (flags & 1)) {
            EXPECT_TRUE(p.matchBegin == b + at && p.matchEnd <= e) << pat.toStdString();
        }
        // Groups are asked for whether or not the flags keep them and whether or not the pattern
        // has that many; each answer must fit within the subject.
        for (int g = 0; g < 9; ++g)
            EXPECT_LE(p.groupText(g).size(), subj.size());
    }
    // Guards against the test passing with hardly any pattern searched: more than a quarter of the
    // 4000 have to compile.
    EXPECT_GT(compiled, 1000);
}

}  // namespace

namespace {

// Searching a block of several lines the way grep does: each search starts
// at the next line start, which is also the begin of the range.
TEST(RegexMatch, BlockSearchLikeGrep)
{
    struct SBlock {
        const char16_t *pattern;
        uint32_t flags;
        std::vector<int> starts;  // match starts over the whole block
        std::vector<int> lines;   // line numbers from the counter
    } cases[] = {
        {u"^foo", 0x1, {4, 14}, {2, 5}},
        {u"o+$", 0x1, {5, 15}, {2, 5}},
        {u"^$", 0x1, {9}, {3}},
        {u"(x|^f)o", 0x1, {4, 14}, {2, 5}},
        {u"foo", 0, {4, 14}, {2, 5}},
        {u"FOO", 0x2, {4, 14}, {2, 5}},
        {u"\\<foo\\>", 0x1, {4, 14}, {2, 5}},
    };
    const QString text = QStringLiteral("abc\nfoo\r\n\nbar\nfoo");
    const char16_t *b = u16p(text), *e = b + text.size();
    for (const SBlock &c : cases) {
        CSearchPattern p;
        ASSERT_TRUE(p.setPattern(QString::fromUtf16(c.pattern), c.flags));
        p.setCountedChar('\n');
        p.setLineCounter(1);
        std::vector<int> starts, lines;
        const char16_t *from = b;
        // The range begins at from, which makes "^" hold there. The comparison lets from equal e,
        // so an empty last line is searched too.
        while (from <= e && p.find(from, e, from)) {
            starts.push_back(int(p.matchBegin - b));
            lines.push_back(p.lineCounter());
            // on to the next line start, counting the reported line
            const char16_t *q = p.matchEnd;
            // A match may end before the end of its line, or before a \r, so the rest of the line
            // is skipped up to the \n. For "^foo" the match ends at 7, the \n is at 8 and the next
            // search starts at 9.
            while (q < e && *q != '\n')
                ++q;
            if (q >= e)
                break;
            from = q + 1;
            p.setLineCounter(p.lineCounter() + 1);
        }
        EXPECT_EQ(starts, c.starts) << QString::fromUtf16(c.pattern).toStdString();
        EXPECT_EQ(lines, c.lines) << QString::fromUtf16(c.pattern).toStdString();
    }
}

TEST(RegexMatch, LineEndScanKeepsGroups)
{
    CSearchPattern p;
    ASSERT_TRUE(p.setPattern(QStringLiteral("(\\w+) (\\w+)$"), 0x10001));
    const QString text = QStringLiteral("ab cd ef\ngh ij");
    // "ab cd" fits the two words but is not at the line's end, so the match starts at 3. The
    // groups must come from that match and not from the attempt at 0.
    EXPECT_EQ(findIn(p, text), (SFound{3, 8}));
    EXPECT_EQ(p.groupText(0), QStringLiteral("cd"));
    EXPECT_EQ(p.groupText(1), QStringLiteral("ef"));
    EXPECT_EQ(findIn(p, text, 9), (SFound{9, 14}));
    EXPECT_EQ(p.groupText(0), QStringLiteral("gh"));
    EXPECT_EQ(p.groupText(1), QStringLiteral("ij"));
}

}  // namespace

namespace {

// Long lines where many candidate ends fail their end condition.
TEST(RegexMatch, LongLinesWithFailingCandidates)
{
    // In the cases without a match, each of the 20000 positions is a possible start, and each run
    // from it offers many possible ends that the condition then refuses.
    const QString as(20000, QLatin1Char('a'));
    EXPECT_EQ(findPattern(QStringLiteral("a+(?=x)"), 0x1, as), SFound{});
    EXPECT_EQ(findPattern(QStringLiteral("a+(?=x)"), 0x1, as + QLatin1Char('x')), (SFound{0, 20000}));
    // A b follows the letters, so the word goes on and no shorter run of a ends at a word end
    // either. With a space there instead, the whole run matches.
    EXPECT_EQ(findPattern(QStringLiteral("a+"), 0x40001, as + QStringLiteral("b c")), SFound{});
    EXPECT_EQ(findPattern(QStringLiteral("a+"), 0x40001, as + QStringLiteral(" c")), (SFound{0, 20000}));
    EXPECT_EQ(findPattern(QStringLiteral("(a.*z|b)"), 0x1, as + QLatin1Char('b')), (SFound{20000, 20001}));
}

// Look-aheads of unbounded bodies over lines of thousands of units, every
// match of a search from each position and the last match of each line,
// against the plain reading: a(?=.*x) holds where an x follows later in the
// same line, a(?!.*x) where none does, a(?=.*x$) where the line ends in x,
// and a(?=(.|\n)*y) where a y follows, across line ends too. Each used to
// cost a forward scan from every candidate.
TEST(RegexMatch, UnboundedLookAheadsOverLongLines)
{
    std::mt19937 rng(11);
    QString text;
    for (int line = 0; line < 6; ++line) {
        const int len = 500 + int(rng() % 3000);
        for (int i = 0; i < len; ++i)
            text += QChar(u"aab cxy"[rng() % (line % 2 ? 5 : 7)]);
        if (line == 2)
            text += QLatin1Char('x');
        text += QLatin1Char('\n');
    }
    const int n = int(text.size());
    auto lineEnd = [&](int i) {
        while (i < n && text[i] != QLatin1Char('\n'))
            ++i;
        return i;
    };
    // Whether the look-ahead holds at i when the text ends at limit.
    using Rule = std::function<bool(int, int)>;
    // The text from i up to the line's end or the limit, whichever comes first: what a "." in the
    // look-ahead can pass over.
    auto rest = [&](int i, int limit) { return text.mid(i, std::min(lineEnd(i), limit) - i); };
    const std::vector<std::pair<QString, Rule>> cases = {
        {QStringLiteral("a(?=.*x)"), [&](int i, int limit) { return rest(i, limit).contains(QLatin1Char('x')); }},
        {QStringLiteral("a(?!.*x)"), [&](int i, int limit) { return !rest(i, limit).contains(QLatin1Char('x')); }},
        {QStringLiteral("a(?=.*x$)"), [&](int i, int limit) { return rest(i, limit).endsWith(QLatin1Char('x')); }},
        {QStringLiteral("a(?=(.|\\n)*y)"),
         [&](int i, int limit) {
             const int y = int(text.indexOf(QLatin1Char('y'), i));
             // Here the look-ahead may cross line breaks, so only the limit bounds it. A backward
             // search within one line must not see a y on a later line.
             return y >= 0 && y < limit;
         }},
    };
    const char16_t *b = u16p(text), *e = b + n;
    for (const auto &[pattern, holds] : cases) {
        CSearchPattern p;
        ASSERT_TRUE(p.setPattern(pattern, 0x1)) << pattern.toStdString();
        std::vector<int> want, got;
        // The expected list is built by asking the rule at each a, with no use of the pattern
        // code. The rule gets i + 1 because the look-ahead begins behind the a.
        for (int i = 0; i < n; ++i)
            if (text[i] == QLatin1Char('a') && holds(i + 1, n))
                want.push_back(i);
        // The next search starts one unit after the last match's start, not at its end, so no
        // start is skipped.
        for (const char16_t *from = b; from < e && p.find(b, e, from); from = p.matchBegin + 1)
            got.push_back(int(p.matchBegin - b));
        EXPECT_EQ(got, want) << pattern.toStdString();
        // The last match of each line, searched backward within the line.
        std::vector<int> last, gotLast;
        for (int start = 0; start < n;) {
            const int end = lineEnd(start);
            int l = -1;
            for (int i = start; i < end; ++i)
                if (text[i] == QLatin1Char('a') && holds(i + 1, end))
                    l = i;
            last.push_back(l);
            // The end of the line is passed as the end of the range, so the rule above gets the
            // same end as its limit. A line without a match counts as -1 on both sides.
            gotLast.push_back(p.findLastInLine(b + start, b + end, b + end) ? int(p.matchBegin - b) : -1);
            start = end + 1;
        }
        EXPECT_EQ(gotLast, last) << pattern.toStdString();
    }
    // The answers kept from one search serve the next over the same memory
    // only while its text is the same: the x far after the a goes, in place,
    // and then comes back.
    CSearchPattern p;
    ASSERT_TRUE(p.setPattern(QStringLiteral("a(?=.*x)"), 0x1));
    // The first a is at 0 with its x at 301, the line break is at 302, and the second a is at 303
    // with a c at the end, 604.
    std::u16string line = u"a" + std::u16string(300, u'b') + u"x\n" + u"a" + std::u16string(300, u'b') + u"c";
    const char16_t *lb = line.data(), *le = lb + line.size();
    ASSERT_TRUE(p.find(lb, le, lb));
    EXPECT_EQ(p.matchBegin, lb);
    // The change leaves the addresses and the length as they were, so only the content tells the
    // two searches apart. An answer kept from before would still report the a at 0.
    line[301] = u'c';
    EXPECT_FALSE(p.find(lb, le, lb));
    line.back() = u'x';
    ASSERT_TRUE(p.find(lb, le, lb));
    EXPECT_EQ(p.matchBegin - lb, 303);
}

// Repeats of a repeat of one character match as the one repeat they make
// together, and cost as much: each used to step a node of its own at every
// unit (half a second for a search over a line of three million units).
TEST(RegexMatch, NestedRepeatsOfOneCharacter)
{
    runCases({
        {u"xa**b", 0x1, u"xb xaab", 0, 0, 2},
        {u"xa+*b", 0x1, u"xb xaab", 0, 0, 2},
        {u"xa?+b", 0x1, u"xb xaab", 0, 0, 2},
        {u"xa+?b", 0x1, u"xb xaab", 0, 0, 2},
        {u"xa++b", 0x1, u"xb xaab", 0, 3, 7},
        {u"xa??b", 0x1, u"xaab xab", 0, 5, 8},
        {u"xa?*+?b", 0x1, u"xaaab", 0, 0, 5},
        {u"x(ab)*+c", 0x1, u"xababc", 0, 0, 6},
    });
    const std::u16string line = std::u16string(3000000, u'1') + u"x";
    CSearchPattern p;
    // Thirty stars and a plus follow the 1. The line has no 2, so neither search can stop early at
    // a match.
    ASSERT_TRUE(p.setPattern(QStringLiteral("1") + QString(30, QLatin1Char('*')) + QStringLiteral("+2"), 0x1));
    const char16_t *b = line.data(), *e = b + line.size();
    // The clock starts after the compile, so the bounds below cover just the forward and the
    // backward search together.
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(p.find(b, e, b));
    EXPECT_FALSE(p.findLastInLine(b, e, e));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    EXPECT_LT(seconds, 20.0);
#else
    EXPECT_LT(seconds, 1.0);
#endif
}

}  // namespace
