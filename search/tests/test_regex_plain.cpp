// Plain-text patterns: the skip-table scan, the folding matcher, word lists,
// word groups, escaping and replacement templates.

#include "engine/editengine.h"
#include "engine/testframework.h"
#include "search/charset.h"
#include "search/replacetemplate.h"
#include "search/searchpattern.h"
#include "regex_test_util.h"

#include <gtest/gtest.h>

namespace {

TEST(PlainSearch, SkipTableScan)
{
    // Each row gives pattern, flags, text, start offset, and the begin and end of the expected
    // match, with -1 for none. "aab" in "aaaab" must be found at 2, which a skip that is too long
    // would jump over. With 0x20000 the match must start a word, with 0x40000 it must end one, and
    // 0x60000 asks for both, so only the free-standing "hoge" at 18 counts.
    runCases({
        {u"abc", 0, u"xxabcxabc", 0, 2, 5},
        {u"abc", 0, u"xxabcxabc", 3, 6, 9},
        {u"abc", 0, u"xxABC", 0, -1, -1},
        {u"abc", 0, u"ab", 0, -1, -1},
        {u"a", 0, u"bbba", 0, 3, 4},
        {u"日本", 0, u"本日本語", 0, 1, 3},
        {u"語a", 0, u"\u8a00a語a", 0, 2, 4},  // the same low byte, another unit
        {u"aab", 0, u"aaaab", 0, 2, 5},
        {u"hoge", 0x60000, u"hogebcc ahoge ccc hoge hogehoge", 0, 18, 22},
        {u"hoge", 0x20000, u"ahoge hoge", 0, 6, 10},
        {u"hoge", 0x40000, u"hogea hoge\r\n", 0, 6, 10},
        {u"日本", 0x60000, u"日本語 日本", 0, 4, 6},
    });
}

TEST(PlainSearch, FoldingMatcher)
{
    runCases({
        {u"abc", 0x2, u"xABC", 0, 1, 4},
        {u"abc", 0x2, u"ＡＢＣ", 0, 0, 3},
        {u"ABC", 0x2, u"ａｂｃ", 0, 0, 3},
        {u"abc", 0x6, u"ａｂｃ", 0, 0, 3},
        {u"abc", 0x4, u"ａｂｃ", 0, 0, 3},
        {u"abc", 0x4, u"ＡＢＣ", 0, -1, -1},
        {u"\t", 0x4, u"　 \t", 0, 2, 3},
        {u" ", 0x4, u"a　", 0, 1, 2},
        {u"ｱ", 0x4, u"-アドレス-ｱﾄﾞﾚｽ", 0, 1, 2},
        {u"ア", 0x4, u"-アドレス-ｱﾄﾞﾚｽ", 0, 1, 2},
        {u"ド", 0x4, u"-ｱﾄﾞﾚｽ-アドレス", 0, 2, 4},
        {u"ｱﾄﾞﾚｽ", 0x4, u"-アドレス-ｱﾄﾞﾚｽ", 0, 1, 5},
        {u"アドレス", 0x4, u"-ｱﾄﾞﾚｽ-アドレス", 0, 1, 6},
        {u"ｱﾌﾟﾚｽ", 0x4, u"-ｱﾌﾟﾚｽ-アプレス-ｱﾌﾟﾚｽ", 0, 1, 6},
        {u"ｱﾌﾟﾚｽ", 0x4, u"-ｱﾌﾟﾚｽ-アプレス-ｱﾌﾟﾚｽ", 6, 7, 11},
        {u"ｶ", 0x4, u"ｶﾞｶ", 0, 2, 3},
        {u"hoge", 0x60002, u"HOGEbcc aHoge ccc hoGe", 0, 18, 22},
        // left-out characters
        {u"ab-c", 0x1000, u"abc", 0, 0, 3},
        {u"a b", 0x2000, u"ab", 0, 0, 2},
        {u"デ\u30FCタ", 0x800, u"データ デタ", 0, 4, 6},
    });
    CSearchPattern p;
    // Both blanks are dropped under 0x2000, and what remains is refused with the same message as
    // an empty pattern.
    EXPECT_FALSE(p.setPattern(QStringLiteral(" 　"), 0x2000));  // nothing left
    EXPECT_EQ(p.errorText, QStringLiteral("検索文字列が空です。"));
}

TEST(PlainSearch, WordList)
{
    CSearchPattern p;
    EXPECT_FALSE(p.setWordList(std::vector<QString>{}));
    ASSERT_TRUE(p.setWordList(QStringList{QStringLiteral("zeta"), QStringLiteral("beta"), QStringLiteral("alpha")}));
    EXPECT_EQ(p.wordCount, 3);
    // The earliest start in the text comes before list order: "alpha" is last in the list but
    // begins at 3, ahead of the others.
    EXPECT_EQ(findIn(p, QStringLiteral("xx alpha beta zeta")), (SFound{3, 8}));
    EXPECT_EQ(findIn(p, QStringLiteral("ZETA beta")), (SFound{0, 4}));  // the first word folds
    EXPECT_EQ(findIn(p, QStringLiteral("BETA beta")), (SFound{5, 9}));  // the others are exact
    // earlier word wins among equal starts; a longer word that starts earlier wins
    ASSERT_TRUE(p.setWordList(QStringList{QStringLiteral("ab"), QStringLiteral("abc"), QStringLiteral("xabc")}));
    EXPECT_EQ(findIn(p, QStringLiteral("--abc")), (SFound{2, 4}));
    EXPECT_EQ(findIn(p, QStringLiteral("xabc")), (SFound{0, 4}));
}

TEST(PlainSearch, WordGroups)
{
    CSearchPattern p;
    ASSERT_TRUE(
        p.setWordGroups({{QStringLiteral("abc"), QStringLiteral("xy")}, {QStringLiteral("1"), QStringLiteral("22")}}));
    // Each inner list becomes one alternation and the groups follow one another, so a match takes
    // one word from each: "abc" and "22" cover 2 to 7.
    EXPECT_EQ(p.pattern, QStringLiteral("(abc|xy)(1|22)"));
    EXPECT_EQ(findIn(p, QStringLiteral("ccabc22xyyy")), (SFound{2, 7}));
    // Characters such as "(" and "]" in the words must be taken literally, or the joined pattern
    // would no longer have balanced groups.
    ASSERT_TRUE(
        p.setWordGroups({{QStringLiteral("a(c"), QStringLiteral("xy")}, {QStringLiteral("1"), QStringLiteral("]2")}}));
    EXPECT_EQ(findIn(p, QStringLiteral("cca(c]2xyyy")), (SFound{2, 7}));
    // An empty group is left out instead of giving "()"; with no groups at all the call fails.
    ASSERT_TRUE(p.setWordGroups({{}, {QStringLiteral("q")}}));
    EXPECT_EQ(p.pattern, QStringLiteral("(q)"));
    EXPECT_FALSE(p.setWordGroups({}));
}

TEST(PlainSearch, EscapeRegexMeta)
{
    EXPECT_EQ(CSearchPattern::escapeRegexMeta(QStringLiteral("a.b[c]*+?{}|/^$\\()z")),
              QStringLiteral("a\\.b\\[c\\]\\*\\+\\?\\{\\}\\|\\/\\^\\$\\\\\\(\\)z"));
    // A NUL cannot be escaped by putting a backslash before it, since the lexer takes that pair as
    // the end of the pattern; "\0" is read back as the unit 0.
    EXPECT_EQ(CSearchPattern::escapeRegexMeta(QString(QChar(0))), QStringLiteral("\\0"));
    // an escaped text matches itself
    const QString nasty = QStringLiteral("(a|b)*[x]{2}^$.\\");
    CSearchPattern p;
    ASSERT_TRUE(p.setPattern(CSearchPattern::escapeRegexMeta(nasty), 0x1));
    EXPECT_EQ(findIn(p, QStringLiteral("--") + nasty), (SFound{2, 2 + int(nasty.size())}));
}

// Fixed title and path give \F and \P a known output without a real document.
class CFakeDoc : public ITemplateDocument {
public:
    QString templateDocumentTitle() const override { return QStringLiteral("memo.txt"); }
    QString templateDocumentPath() const override { return QStringLiteral("/home/u/memo.txt"); }
};

TEST(PlainSearch, ReplaceTemplates)
{
    CSearchPattern p;
    ASSERT_TRUE(p.setPattern(QStringLiteral("(a)(b)(c)"), 0x10001));
    // The search has to run first, because \1 to \3 are filled from the last match of p, while m
    // supplies only the whole match for "&".
    ASSERT_EQ(findIn(p, QStringLiteral("xabc")), (SFound{1, 4}));
    const QString m = QStringLiteral("abc");
    CFakeDoc doc;
    struct STpl {
        const char16_t *templ;
        const char16_t *out;
    } cases[] = {
        {u"[&]", u"[abc]"},
        {u"\\&", u"&"},
        {u"\\3\\2\\1", u"cba"},
        {u"\\9", u""},
        {u"\\u&", u"Abc"},
        {u"\\U&", u"ABC"},
        {u"\\u", u"u"},
        {u"\\ux", u"ux"},
        {u"\\x41", u"A"},
        {u"\\x4", u"4"},
        {u"\\t\\r\\f\\b", u"\t\r\f\b"},
        {u"\\n", u"\r\n"},
        {u"\\F:\\P", u"memo.txt:/home/u/memo.txt"},
        {u"\\q\\\\", u"q\\"},
        {u"end\\", u"end\\"},
    };
    for (const STpl &c : cases) {
        QString out;
        expandReplaceTemplate(p, out, QString::fromUtf16(c.templ), m, &doc, QStringLiteral("\r\n"));
        EXPECT_EQ(out, QString::fromUtf16(c.out)) << QString::fromUtf16(c.templ).toStdString();
    }
    QString out;
    // Without a document \F expands to nothing. Here \l lowers only the first letter, giving
    // "aBC", and \L the whole match, giving "abc".
    expandReplaceTemplate(p, out, QStringLiteral("\\l&\\L&\\F"), QStringLiteral("ABC"), nullptr, QStringLiteral("\n"));
    EXPECT_EQ(out, QStringLiteral("aBCabc"));
    // The cast selects the overload that takes an engine; with a null one the line end is "\n".
    // Reusing out also shows that the old content is replaced, not appended to.
    expandReplaceTemplate(p, out, QStringLiteral("\\n"), m, nullptr, static_cast<const CEditEngine *>(nullptr));
    EXPECT_EQ(out, QStringLiteral("\n"));
}

TEST(PlainSearch, CopyRecompiles)
{
    CSearchPattern a;
    ASSERT_TRUE(a.setPattern(QStringLiteral("b+"), 0x1));
    // A copy has to be able to search by itself, whether it is constructed from another pattern or
    // assigned over an empty one.
    CSearchPattern b(a);
    EXPECT_EQ(findIn(b, QStringLiteral("abbc")), (SFound{1, 3}));
    CSearchPattern c;
    c = a;
    EXPECT_EQ(c.flags, 0x1u);
    EXPECT_EQ(findIn(c, QStringLiteral("bb")), (SFound{0, 2}));
}

TEST(Charset, PagesAndRanges)
{
    CCharset s;
    EXPECT_TRUE(s.isEmpty());
    s.addRange(u'c', u'a');  // nothing
    EXPECT_TRUE(s.isEmpty());
    s.addRange(0x41, 0x43);
    s.addChar(0x7A);
    s.addRange(0x00F0, 0x0305);  // across pages
    s.addChar(0x3042);
    for (char16_t u : {0x41, 0x42, 0x43, 0x7A, 0xF0, 0xFF, 0x100, 0x200, 0x2FF, 0x300, 0x305, 0x3042})
        EXPECT_TRUE(s.contains(u)) << int(u);
    // These units lie just outside the added ranges and characters, to catch a bound that is off
    // by one.
    for (char16_t u : {0x40, 0x44, 0x79, 0xEF, 0x306, 0x3041, 0x3043, 0xFFFF})
        EXPECT_FALSE(s.contains(u)) << int(u);
    // A page is the high byte of the unit: 0x00F0 to 0x0305 touches pages 0 to 3, and 0x3042 lies
    // on page 0x30.
    EXPECT_EQ(s.pagesInUse(), (std::vector<uint8_t>{0x00, 0x01, 0x02, 0x03, 0x30}));
}

}  // namespace

// The built-in suite runs clean.
bool regexpTest();
TEST(RegexpSuite, RunsClean)
{
    // testTotals is shared with whatever ran earlier, so the counts are compared as differences.
    const int failedBefore = testTotals.failed;
    const int testedBefore = testTotals.tested;
    EXPECT_TRUE(regexpTest());
    EXPECT_EQ(testTotals.failed, failedBefore);
    // Without a lower bound, a suite that ran no cases would pass as clean.
    EXPECT_GT(testTotals.tested, testedBefore + 80);
}

#include "search/nfa.h"

namespace {

using zn_search::SCharItem;

// Items of every kind: characters of several pages, the classes, a set and
// its negation.
std::vector<SCharItem> itemsOfEveryKind(uint32_t flags)
{
    // The folded form is computed with the same flags that are later given to buildMaskTable; the
    // two must agree for the masks to be comparable.
    auto item = [](uint8_t kind, char16_t ch, uint32_t flags, const CCharset *set = nullptr) {
        SCharItem it;
        it.kind = kind;
        it.ch = ch;
        it.folded = foldChar(ch, flags);
        it.charset = set;
        return it;
    };
    // The items point at the set, as they point into a pattern's tree.
    static const CCharset set = [] {
        CCharset s;
        s.addRange(u'a', u'f');
        s.addRange(0x3041, 0x3096);
        s.addChar(0xFF76);
        // Full-width digits: with width folding the ASCII digits meet them
        // through their wide forms.
        s.addRange(0xFF10, 0xFF19);
        return s;
    }();
    std::vector<SCharItem> items;
    for (char16_t c : {u'a', u'Z', u'"', u' ', u'\uFF21', u'\u30AC', u'\uFF76', u'\u4E00', u'\t'})
        items.push_back(item(SCharItem::Char, c, flags));
    for (uint8_t k = 3; k <= 14; ++k)
        if (k != 4 && k != 5)
            items.push_back(item(k, 0, flags));
    // The items keep this address after the function returns, which is valid because the set is
    // static.
    items.push_back(item(SCharItem::Set, 0, flags, &set));
    items.push_back(item(SCharItem::NegSet, 0, flags, &set));
    // Runs of equal items, as the copies of a repeated operand give: one
    // across a word of the rows, one of a class.
    for (int k = 0; k < 70; ++k)
        items.push_back(item(SCharItem::NegSet, 0, flags, &set));
    // Nine characters, ten classes and two sets come first, so the run of 70 takes indexes 21 to
    // 90 and crosses from bit 63 to bit 64. These three take 91 to 93.
    for (int k = 0; k < 3; ++k)
        items.push_back(item(SCharItem::Word, 0, flags));
    return items;
}

// Masks built page by page give the same bits as testing every item against
// all 65536 units.
TEST(MaskTable, SameAsTestingEveryUnit)
{
    for (uint32_t flags : {0x0u, 0x2u, 0x4u, 0x6u}) {
        const std::vector<SCharItem> items = itemsOfEveryKind(flags);
        const auto table = buildMaskTable(items, flags);
        // Counting stops the scan after the unit that brings it to five, so a broken table does
        // not report thousands of failures.
        int wrong = 0;
        for (int u = 0; u < 0x10000 && wrong < 5; ++u) {
            const char16_t c = char16_t(u);
            const char16_t f = foldChar(c, flags);
            // With flag 4 a unit may also match through its wide form: "5" is not in the set
            // itself, but its full-width form is. An item is therefore wanted if either form
            // matches.
            const char16_t wide = (flags & 4) ? (c < 0x80 ? zn_search::widthFold(c) : zn_search::halfKanaToFull(c)) : c;
            const uint64_t *row = table->row(c);
            for (size_t i = 0; i < items.size(); ++i) {
                const bool want =
                    zn_search::itemMatches(items[i], c, f) || (wide != c && zn_search::itemMatches(items[i], wide, f));
                // Item i sits in bit i % 64 of word i / 64; item 70 is bit 6 of word 1.
                const bool got = (row[i / 64] >> (i % 64)) & 1;
                if (want != got) {
                    ++wrong;
                    ADD_FAILURE() << "unit " << u << " item " << i << " flags " << flags;
                }
            }
        }
        // Correct bits alone would not show wasted memory, so the number of pages is bounded as
        // well.
        EXPECT_LT(table->allocatedPages(), 12);
    }
}

// The units of an item read straight from the pages (as ranges, or the first
// few of them) are those of the item's bitmap.
TEST(MaskTable, UnitsOfAnItemAsFromItsBitmap)
{
    for (uint32_t flags : {0x0u, 0x2u, 0x4u, 0x6u}) {
        const std::vector<SCharItem> items = itemsOfEveryKind(flags);
        const auto table = buildMaskTable(items, flags);
        for (int i = 0; i < int(items.size()); ++i) {
            SCOPED_TRACE(testing::Message() << "item " << i << " flags " << flags);
            // 1024 words of 64 bits hold one bit for each of the 65536 units.
            std::vector<uint64_t> bits(1024, 0);
            table->addUnitsWithBit(i, bits);
            zn_search::SUnitRanges want, got;
            const bool wantOk = zn_search::unitRangesFromBitmap(bits, want);
            // Reading ranges may fail, and then both ways must fail alike. The assertions stop the
            // test before the loop could compare ranges of unequal number.
            ASSERT_EQ(table->rangesWithBit(i, got), wantOk);
            ASSERT_EQ(got.count, want.count);
            for (int r = 0; r < got.count; ++r) {
                EXPECT_EQ(got.lo[r], want.lo[r]);
                EXPECT_EQ(got.hi[r], want.hi[r]);
            }
            std::vector<char16_t> units;
            for (int u = 0; u < 0x10000; ++u)
                if ((bits[size_t(u) >> 6] >> (u & 63)) & 1)
                    units.push_back(char16_t(u));
            // The sizes make both outcomes reachable. When the item has more than max units the
            // call returns max + 1 to say so, for example 5 for max 4, though only four are
            // stored.
            for (int max : {1, 4, 300}) {
                std::vector<char16_t> first(size_t(max), 0);
                const int n = table->unitsWithBit(i, first.data(), max);
                EXPECT_EQ(n, std::min(int(units.size()), max + 1));
                // The bound is min(n, max) because n can be one more than the buffer holds. Units
                // must come in ascending order, as the bitmap walk lists them.
                for (int k = 0; k < std::min(n, max); ++k)
                    EXPECT_EQ(first[size_t(k)], units[size_t(k)]);
            }
        }
    }
}

}  // namespace
