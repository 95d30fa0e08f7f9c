/*
 * Checks the engine's small text helpers on UTF-16 units and bytes: prefix tests, searches, line
 * ends, field and token scanners, escapes, hex, character classes, display widths and a
 * string-to-int map. Many helpers work on a first pointer and an end pointer one past the range,
 * and the tests compare the pointer they return with an offset into the same literal. The scanners
 * take their position by reference and move it on, so successive calls within a test depend on
 * each other and cannot be reordered. Small wrappers run a scanner until it returns false and
 * gather its fields in a vector. The block-wise class scans are held against plain unit-by-unit
 * loops, whose classification is itself checked against getCharClass.
 */
#include "engine/asciichar.h"
#include "engine/charclass.h"
#include "engine/charwidth.h"
#include "engine/fieldscan.h"
#include "engine/hexdigit.h"
#include "engine/lineend.h"
#include "engine/numformat.h"
#include "engine/stringintmap.h"
#include "engine/strutil.h"
#include "engine/textescape.h"
#include "engine/unitaccess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

QString Q(const char16_t *s)
{
    return qstr(s);
}

TEST(StrUtil, PrefixTestsCompareWholePrefixOrNUnits)
{
    // With n 0 the whole prefix has to match; otherwise n units are compared, so "ab" matches the
    // longer "abc" for n 2. U+3061 has the low byte of 'a' (0x61) and must not match it, which
    // would happen if units were narrowed to bytes.
    struct C {
        const char16_t *text, *prefix;
        int n;
        bool exact, noCase;
    } cases[] = {
        {u"abc", u"ab", 0, true, true},
        {u"a", u"ab", 0, false, false},
        {u"aBx", u"ab", 0, false, true},
        {u"ab", u"abc", 2, true, true},
        {u"", u"", 0, true, true},
        {u"x", u"", 0, true, true},
        {u"\u3061", u"a", 0, false, false},
        {u"A\u3061", u"a\u3061", 0, false, true},
    };
    for (const C &c : cases) {
        EXPECT_EQ(startsWith(c.text, c.prefix, c.n), c.exact) << Q(c.text).toStdString();
        EXPECT_EQ(startsWithNoCase(c.text, c.prefix, c.n), c.noCase) << Q(c.text).toStdString();
    }
}

TEST(StrUtil, RangePrefixNeverReadsPastTheRange)
{
    const char16_t *t = u"abcdef";
    EXPECT_FALSE(rangeStartsWith(t, t + 2, u"abc"));  // memory after the range would match
    EXPECT_TRUE(rangeStartsWith(t, t + 3, u"abc"));
    // An empty range matches no prefix, not even the empty one, while a range of one unit does
    // match the empty prefix. The entry lookup on an empty range further down gives -1 although
    // its list holds an empty entry.
    EXPECT_FALSE(rangeStartsWith(t, t, u""));  // empty range
    EXPECT_TRUE(rangeStartsWith(t, t + 1, u""));
    EXPECT_TRUE(rangeStartsWithNoCase(u"ABC", u"ABC" + 3, u"abc"));
    const char bytes[] = "<?XML version";
    // Five bytes hold exactly "<?XML"; with four the last letter lies outside the range and the
    // test must fail.
    EXPECT_TRUE(rangeStartsWithNoCaseBytes(bytes, bytes + 5, "<?xml"));
    EXPECT_FALSE(rangeStartsWithNoCaseBytes(bytes, bytes + 4, "<?xml"));
}

TEST(StrUtil, Searches)
{
    const char16_t *t = u"abcabc";
    const char16_t *e = t + 6;
    EXPECT_EQ(findString(t, e, u"ca"), t + 2);
    // An empty search text is found at the start of the range, whereas findNoCase below gives null
    // for an empty text in an empty string.
    EXPECT_EQ(findString(t, e, u""), t);
    EXPECT_EQ(findString(t + 1, t + 5, u"abc"), nullptr);  // would end beyond last
    EXPECT_EQ(findString(t + 1, e, u"abc"), t + 3);
    const char16_t *h = u"xxAbC";
    EXPECT_EQ(findNoCase(h, u"abc"), h + 2);
    EXPECT_EQ(findNoCase(u"", u""), nullptr);
    EXPECT_EQ(findNoCase(h, u"abcd"), nullptr);
    EXPECT_EQ(findChar(t, e, u'c'), t + 2);
    // The backward search starts from the end, so it gives the second 'a' of "abcabc", at 3, not
    // the one at 0.
    EXPECT_EQ(findCharBackward(t, e, u'a'), t + 3);
    EXPECT_EQ(findCharBackward(t, e, u'z'), nullptr);
    EXPECT_EQ(findFirstOf(t, u"xc"), t + 2);
    EXPECT_EQ(findFirstOfInRange(t, t + 2, u"c"), nullptr);
    const char bytes[] = "\xEF\xBB\xBFhello";
    // The three bytes of the mark and "hello" make 8 bytes, with "llo" in bytes 5 to 7. An end of
    // 7 cuts off its last byte, so the next search finds nothing.
    EXPECT_EQ(findBytes(bytes, bytes + 8, "llo"), bytes + 5);
    EXPECT_EQ(findBytes(bytes, bytes + 7, "llo"), nullptr);
    // The order of the set does not matter, the place in the text does: 'h' at 3 comes before 'o'
    // at 7 although 'o' is listed first.
    EXPECT_EQ(findFirstOfBytes(bytes, bytes + 8, "oh"), bytes + 3);
}

TEST(StrUtil, SuffixAndPrefixEntries)
{
    EXPECT_TRUE(endsWith(QStringLiteral("abc"), QStringLiteral("bc")));
    EXPECT_FALSE(endsWith(QStringLiteral("bc"), QStringLiteral("bc")));  // equal is not a suffix
    const std::vector<QString> entries = {QStringLiteral("#if"), QStringLiteral("#"), QString()};
    // The result is the index of the first entry that is a prefix, so the order of the list
    // decides: "#if" at 0 wins over "#", which matches as well. In "#IFDEF" the case-sensitive
    // lookup has to pass over "#if" and gives 1.
    EXPECT_EQ(findPrefixEntry(u"#ifdef", entries), 0);
    EXPECT_EQ(findPrefixEntry(u"x", entries), 2);  // the empty entry matches
    const char16_t *r = u"#IFDEF";
    EXPECT_EQ(findPrefixEntryInRange(r, r + 6, entries), 1);
    EXPECT_EQ(findPrefixEntryInRange(r, r, entries), -1);
    EXPECT_EQ(findPrefixEntryNoCase(r, r + 6, entries), 0);
    EXPECT_EQ(findPrefixEntryNoCase(u"x", u"x" + 1, entries), -1);  // empty entries skipped
}

TEST(StrUtil, LineEnds)
{
    struct C {
        const char16_t *line;
        // The content ends before one line end: a CR LF pair or a single CR or LF. "\n\r" is no
        // pair, so just its CR is dropped and 1 unit remains; "a\r\r\n" loses its last two units
        // and keeps 2.
        int contentEnd;
        // Here the whole tail of CR and LF units is dropped, however they are mixed: "a\r\r\n"
        // keeps 1 unit and "\n\r" none.
        int withoutEnd;
    } cases[] = {
        {u"abc\r\n", 3, 3},
        {u"abc\n\n", 4, 3},
        {u"abc\r", 3, 3},
        {u"abc", 3, 3},
        {u"\n\r", 1, 0},
        {u"", 0, 0},
        {u"a\r\r\n", 2, 1},
    };
    for (const C &c : cases) {
        const int len = wideLength(c.line);
        EXPECT_EQ(lineContentEnd(c.line, len) - c.line, c.contentEnd) << Q(c.line).toStdString();
        EXPECT_EQ(lineContentEndInRange(c.line, c.line + len) - c.line, c.contentEnd);
        EXPECT_EQ(lengthWithoutLineEnd(c.line, len), c.withoutEnd);
        EXPECT_EQ(withoutLineEnd(Q(c.line)), Q(c.line).left(c.withoutEnd));
    }
    EXPECT_EQ(countUnits(u"ab" + 2, u"ab"), 0);
    EXPECT_TRUE(isSpaceOrTab(u'\t'));
    // The ideographic space does not count as a blank here, so a string that holds one is not
    // blank either, while the empty string is.
    EXPECT_FALSE(isSpaceOrTab(u'\u3000'));
    EXPECT_TRUE(isBlankString(u""));
    EXPECT_TRUE(isBlankString(u" \t "));
    EXPECT_FALSE(isBlankString(u" \u3000"));
}

std::vector<QString> fields(const char16_t *text, char16_t sep)
{
    std::vector<QString> out;
    splitFields(out, text, text + wideLength(text), sep);
    return out;
}

TEST(StrUtil, FieldScanners)
{
    // Leading spaces of a field are skipped and trailing ones kept. Two separators in a row give
    // an empty field, but a separator at the very end opens no further one, so five commas' worth
    // of text is not needed to see it: "c," ends with "c".
    EXPECT_EQ(fields(u" a ,b,,c,", u','),
              (std::vector<QString>{QStringLiteral("a "), QStringLiteral("b"), QString(), QStringLiteral("c")}));
    // Just the space is skipped before a field; a leading tab belongs to it.
    EXPECT_EQ(fields(u"\ta,b", u','), (std::vector<QString>{QStringLiteral("\ta"), QStringLiteral("b")}));
    // A line end finishes the scan, so "c" on the second line is not reached.
    EXPECT_EQ(fields(u"a,b\r\nc", u','), (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b")}));

    const char16_t *p = u"x";
    // The field output may be null, for a caller that just wants to step on. An empty range holds
    // no field and gives false.
    EXPECT_TRUE(nextField(p, p + 1, nullptr, u','));
    EXPECT_FALSE(nextField(p, p, nullptr, u','));

    // The last argument ignores case. Items are compared whole, which is why "cp" is not found
    // although "cpp" starts with it.
    EXPECT_TRUE(containsCommaItem(QStringLiteral("CPP"), QStringLiteral("c,cpp,h"), true));
    EXPECT_FALSE(containsCommaItem(QStringLiteral("CPP"), QStringLiteral("c,cpp,h"), false));
    EXPECT_FALSE(containsCommaItem(QStringLiteral("cp"), QStringLiteral("c,cpp,h"), true));
}

std::vector<QString> escapedFields(const char16_t *text, bool stopAtLineEnd, bool skipSpaces)
{
    std::vector<QString> out;
    const char16_t *p = text;
    const char16_t *end = text + wideLength(text);
    QString f;
    // The call moves p past the field and its separator and returns false once no field is left;
    // that result is what ends the loop, not a comparison of p with end.
    while (parseEscapedField(p, end, f, stopAtLineEnd, skipSpaces))
        out.push_back(f);
    return out;
}

TEST(StrUtil, EscapedFields)
{
    EXPECT_EQ(escapedFields(u"a\\,b,c", true, false),
              (std::vector<QString>{QStringLiteral("a,b"), QStringLiteral("c")}));
    EXPECT_EQ(escapedFields(u" a, b", true, true), (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(escapedFields(u" a, b", true, false), (std::vector<QString>{QStringLiteral(" a"), QStringLiteral(" b")}));
    // A backslash before a line end or at the end is kept.
    EXPECT_EQ(escapedFields(u"a\\\nb", true, false), (std::vector<QString>{QStringLiteral("a\\")}));
    EXPECT_EQ(escapedFields(u"ab\\", true, false), (std::vector<QString>{QStringLiteral("ab\\")}));
    EXPECT_EQ(escapedFields(u"a\\\\b", true, false), (std::vector<QString>{QStringLiteral("a\\b")}));
    // Without stopAtLineEnd the line end is part of the field.
    EXPECT_EQ(escapedFields(u"a\nb,c", false, false),
              (std::vector<QString>{QStringLiteral("a\nb"), QStringLiteral("c")}));
    // Two separators give two fields, "a" and an empty one; nothing is reported after the last
    // separator.
    EXPECT_EQ(escapedFields(u"a,,", true, false), (std::vector<QString>{QStringLiteral("a"), QString()}));
}

TEST(StrUtil, TokenScanners)
{
    const char16_t *t = u"  foo\tbar  \r\n";
    const char16_t *end = t + wideLength(t);
    const char16_t *p = t;
    // Each call skips blanks, takes the word and leaves p behind it. When just blanks and the line
    // end remain, the result is an empty string.
    EXPECT_EQ(takeWord(p, end), QStringLiteral("foo"));
    EXPECT_EQ(takeWord(p, end), QStringLiteral("bar"));
    EXPECT_EQ(takeWord(p, end), QString());

    p = u" set ts=4\n";
    QString w;
    ASSERT_TRUE(getNextWord(p, w));
    EXPECT_EQ(w, QStringLiteral("set"));
    ASSERT_TRUE(getNextWord(p, w));
    EXPECT_EQ(w, QStringLiteral("ts=4"));
    // What is left is the line end, which is not skipped to look for a word; the result is false,
    // as for a text of spaces.
    EXPECT_FALSE(getNextWord(p, w));
    p = u"   ";
    EXPECT_FALSE(getNextWord(p, w));

    const char16_t *s = u" ab_1+=x";
    const char16_t *se = s + wideLength(s);
    std::vector<QString> tokens;
    QString tok;
    // A run of word units forms one token, while punctuation comes unit by unit: "+=" gives "+"
    // and "=".
    while (getNextToken(s, se, tok))
        tokens.push_back(tok);
    EXPECT_EQ(
        tokens,
        (std::vector<QString>{QStringLiteral("ab_1"), QStringLiteral("+"), QStringLiteral("="), QStringLiteral("x")}));
    const char16_t *q = u"\u3042b c";
    ASSERT_TRUE(getNextTokenInText(q, tok));
    // The hiragana letter and the 'b' behind it are of different classes, so the token ends
    // between them without a blank.
    EXPECT_EQ(tok, QStringLiteral("\u3042"));

    const char16_t *d = u"123x";
    int v = -1;
    // Parsing stops at the first unit that is no digit and leaves d on it, here the 'x'. The
    // second call therefore finds no digit and returns 0 without passing the 'x'.
    EXPECT_EQ(parseDecimal(d, v), 123);
    EXPECT_EQ(*d, u'x');
    EXPECT_EQ(parseDecimal(d, v), 0);

    const char16_t *lines = u"a\r\nb\nc";
    // Lines are cut at the LF alone, so the CR of a CR LF pair stays at the end of the line. The
    // last line needs no line end, and a call at the terminator gives an empty string.
    EXPECT_EQ(nextLine(lines), QStringLiteral("a\r"));
    EXPECT_EQ(nextLine(lines), QStringLiteral("b"));
    EXPECT_EQ(nextLine(lines), QStringLiteral("c"));
    EXPECT_EQ(*lines, 0);
    EXPECT_EQ(nextLine(lines), QString());
}

TEST(StrUtil, QuotesAndBackslashes)
{
    const char16_t *t = u"\"ab\"";
    EXPECT_TRUE(isDoubleQuoted(t, t + 4));
    EXPECT_FALSE(isDoubleQuoted(t, t + 3));
    EXPECT_FALSE(isSingleQuoted(t, t + 4));
    EXPECT_TRUE(isSingleQuoted(u"'x'", u"'x'" + 3));
    const char16_t *b = u"a\\\\\\b";
    // Backslashes pair up from the left: the one at 1 escapes the one at 2, so the one at 3 is
    // unescaped again. Index 4 holds the 'b', which is no backslash at all.
    EXPECT_TRUE(isUnescapedBackslash(b, 1));
    EXPECT_FALSE(isUnescapedBackslash(b, 2));
    EXPECT_TRUE(isUnescapedBackslash(b, 3));
    EXPECT_FALSE(isUnescapedBackslash(b, 4));
}

TEST(StrUtil, EscapeRoundTrip)
{
    QString s = QStringLiteral("\tx\\");
    escapeControlChars(s);
    // The tab becomes \x09 and the backslash is doubled. The 'x' after the 09 stays a plain
    // letter, because an escape takes at most two digits.
    EXPECT_EQ(s, QStringLiteral("\\x09x\\\\"));
    unescapeString(s);
    EXPECT_EQ(s, QStringLiteral("\tx\\"));

    // An unknown escape such as \q loses its backslash. After \x a unit that is no hex digit
    // counts as 0 but is still consumed, so \xg1 gives 0x01; a missing second digit counts as 0
    // too, so \x4 gives 0x40, the '@'. A lone backslash at the end stays.
    struct C {
        const char16_t *in, *out;
    } cases[] = {
        {u"\\t\\n\\r", u"\t\n\r"},
        {u"\\x41\\q", u"Aq"},
        {u"\\xg1", u"\x01"},
        {u"\\x4", u"@"},
        {u"end\\", u"end\\"},
    };
    for (const C &c : cases) {
        QString v = Q(c.in);
        unescapeString(v);
        EXPECT_EQ(v, Q(c.out)) << Q(c.in).toStdString();
    }
    QString bareX = QStringLiteral("\\x");  // both digits missing count 0
    unescapeString(bareX);
    EXPECT_EQ(bareX, QString(QChar(0)));

    QString all;
    // Every ASCII unit takes part, NUL included, so both functions have to go by the length of the
    // string and not stop at a terminator.
    for (char16_t c = 0; c < 0x80; ++c)
        all += QChar(c);
    QString round = all;
    escapeControlChars(round);
    unescapeString(round);
    EXPECT_EQ(round, all);
}

TEST(StrUtil, SmallTransformations)
{
    QString u = QStringLiteral("a b+c&d%");
    urlEncodeSpecial(u);
    // Space, '+' and '&' are replaced, the last two with lower-case hex digits; the percent sign
    // is left as it stands.
    EXPECT_EQ(u, QStringLiteral("a%20b%2bc%26d%"));

    QString t = QStringLiteral("file *");
    stripModifiedMark(t);
    EXPECT_EQ(t, QStringLiteral("file"));
    QString shortMark = QStringLiteral(" *");
    stripModifiedMark(shortMark);
    // A text that consists of the mark alone is left unchanged, so stripping does not yield an
    // empty name.
    EXPECT_EQ(shortMark, QStringLiteral(" *"));

    QString plain = QStringLiteral("abc");
    EXPECT_FALSE(toCaretNotation(plain));
    EXPECT_EQ(plain, QStringLiteral("abc"));
    QString withNul = QString(QChar(0)) + QStringLiteral("a\x01");
    // The result tells whether anything was replaced. A control unit turns into '^' and the unit
    // 0x40 above it: 0x00 gives "^@" and 0x01 gives "^A". The leading NUL must not end the scan.
    EXPECT_TRUE(toCaretNotation(withNul));
    EXPECT_EQ(withNul, QStringLiteral("^@a^A"));

    struct C {
        quint64 v;
        const char *s;
    } cases[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {4294967295u, "4,294,967,295"}};
    for (const C &c : cases)
        EXPECT_EQ(formatThousands(c.v), QString::fromLatin1(c.s));
}

TEST(StrUtil, Hex)
{
    EXPECT_TRUE(isHexDigit(u'F'));
    EXPECT_FALSE(isHexDigit(u'g'));
    EXPECT_EQ(hexDigitValue(u'b'), 11);
    EXPECT_EQ(hexDigitValue(u'z'), 0);
    // Just the low four bits count: 0x1c gives the digit for 0xc.
    EXPECT_EQ(hexDigitChar(0x1c), u'c');
    // Digits are taken in either case up to the first other unit, so the 9 behind the 'z' is not
    // read: 1, a, F make 0x1af. With no digit at the start the value is 0.
    EXPECT_EQ(parseHex(u"1aFz9"), 0x1afu);
    EXPECT_EQ(parseHex(u"z"), 0u);
    const char16_t *r = u"ffff";
    EXPECT_EQ(parseHexRange(r, r + 2), 0xffu);
}

TEST(CharClass, ClassesOfTelltaleUnits)
{
    // Neighbouring units pin the edges of the ranges: 0x3094 is still class 8 and 0x3095 already
    // 12, 0xABFF is 11 and 0xAC00 is 12. Moving a range by one unit breaks a row.
    struct C {
        char16_t u;
        int cls;
    } cases[] = {
        {u'a', 3},    {u'_', 3},    {u'9', 3},    {u'$', 5},    {0x7F, 5},    {u'\t', 2},   {u' ', 2},
        {0x00, 6},    {u'\n', 6},   {0x3000, 12}, {0x3093, 8},  {0x3094, 8},  {0x3095, 12}, {0x30FC, 9},
        {0x30FB, 12}, {0x30FD, 13}, {0x309D, 13}, {0x309E, 12}, {0x3005, 12}, {0xFF3F, 10}, {0xFF10, 10},
        {0x4E00, 11}, {0x3300, 11}, {0xABFF, 11}, {0xAC00, 12},
    };
    for (const C &c : cases)
        EXPECT_EQ(getCharClass(c.u), c.cls) << std::hex << int(c.u);
}

TEST(CharClass, WordScans)
{
    // Two kanji, an iteration mark, a space and "abc".
    const char16_t *line = u"\u6F22\u5B57\u309D abc";
    const char16_t *end = line + wideLength(line);
    int i = 0;
    ASSERT_TRUE(nextWordIndex(line, end, i));
    // The iteration mark at 2 joins the two kanji into one word and the space at 3 is skipped, so
    // the next word starts at 4. From there the index moves to 7, the end of the text, which still
    // counts as a step; a call at the end fails.
    EXPECT_EQ(i, 4);
    ASSERT_TRUE(nextWordIndex(line, end, i));
    EXPECT_EQ(i, 7);
    EXPECT_FALSE(nextWordIndex(line, end, i));
    i = 4;
    ASSERT_TRUE(prevWordIndex(line, end, i));
    EXPECT_EQ(i, 0);
    i = 6;  // inside "abc"
    ASSERT_TRUE(prevWordIndex(line, end, i));
    EXPECT_EQ(i, 4);
    i = 0;
    EXPECT_FALSE(prevWordIndex(line, end, i));

    const char16_t *mixed = u"a\x01\x01+=\u3042\u30A2";
    const char16_t *me = mixed + wideLength(mixed);
    std::vector<int> starts;
    // The loop needs no step of its own, since the call itself moves j on. "+=" at 3 and 4 is one
    // word, hiragana and katakana are separate ones, and the final 7 is the end of the text.
    for (int j = 0; nextWordIndex(mixed, me, j);)
        starts.push_back(j);
    EXPECT_EQ(starts, (std::vector<int>{1, 2, 3, 5, 6, 7}));  // each control unit is a word
}

// The runs of a class set end where the first unit outside the set is,
// unit by unit as getCharClass classifies it, whatever the unit's place in
// the blocks the scans test at once: each set of classes (and with '<' left
// out) over texts of runs with one odd unit at every place.
TEST(CharClass, ClassSetRunsEndAtTheFirstUnitOutside)
{
    // Bit n of a set stands for class n, the value getCharClass returns.
    const unsigned sets[] = {
        1u << kCharClassWord,
        1u << kCharClassBlank,
        1u << kCharClassPunct,
        1u << kCharClassKanji,
        (1u << kCharClassBlank) | (1u << kCharClassLineEnd),
        ~((1u << kCharClassEnd) | (1u << kCharClassLineEnd) | (1u << kCharClassBlank)),  // a WORD
        (1u << kCharClassWord) | (1u << kCharClassPunct) | (1u << kCharClassHiragana),
        (1u << kCharClassControl) | (1u << kCharClassPunct),  // more ASCII ranges than the block tests take
    };
    // Fillers (in the set or not) and odd units: ASCII edges, units that
    // narrow to the same byte as an ASCII one, and units above 0x7FFF.
    const char16_t units[] = {u'a', u'Z', u'_', u'0',  u'9',  u' ',   u'\t',  u'<',   u'!',   u'~',
                              u'/', u':', u'@', u'[',  u'`',  u'{',   0x7F,   0x00,   u'\n',  0x08,
                              0x80, 0xE1, 0xFF, 0x100, 0x161, 0x3042, 0x4E00, 0x8061, 0xFF21, 0xFFFF};
    // The reference results come from loops that ask for one unit at a time, so they have no block
    // edges to get wrong.
    auto oracleForward = [](const CCharClassSet &set, const std::u16string &t, int i) {
        while (i < int(t.size()) && set.has(t[size_t(i)]))
            ++i;
        return i;
    };
    auto oracleBackward = [](const CCharClassSet &set, const std::u16string &t, int i) {
        while (i > 0 && set.has(t[size_t(i - 1)]))
            --i;
        return i;
    };
    for (unsigned classes : sets) {
        // The value -1 equals no unit and so leaves nothing out; '<' is taken out of the set
        // whatever its class.
        for (int except : {-1, int(u'<')}) {
            const CCharClassSet set(classes, except);
            for (char16_t u : units)
                EXPECT_EQ(set.has(u), u != except && ((classes >> getCharClass(u)) & 1u)) << std::hex << classes;
            for (char16_t filler : units) {
                // A filler outside the set would end each run at once and test nothing.
                if (!set.has(filler))
                    continue;
                for (char16_t odd : units) {
                    // The places lie at and beside multiples of 8, 16, 32 and 64, where blocks of
                    // such sizes would meet, and at both ends of the 100 units.
                    for (int place : {0, 1, 7, 8, 15, 16, 31, 32, 33, 63, 64, 65, 95, 99}) {
                        std::u16string t(100, filler);
                        t[size_t(place)] = odd;
                        const int len = int(t.size());
                        for (int from : {0, 1, 5, 17, 40}) {
                            // With word letters, a '<' at 33 and a start at 5 the run ends at 33;
                            // from 40 the odd unit is already behind and the run reaches 100.
                            EXPECT_EQ(set.skipForward(t.data(), from, len), oracleForward(set, t, from))
                                << std::hex << classes << " filler " << int(filler) << " odd " << int(odd) << std::dec
                                << " at " << place << " from " << from;
                            // Backwards the result is the start of the run, one past the odd unit:
                            // from 95 with a '<' at 33 among letters it is 34.
                            EXPECT_EQ(set.skipBackward(t.data(), len - from), oracleBackward(set, t, len - from))
                                << std::hex << classes << " filler " << int(filler) << " odd " << int(odd) << std::dec
                                << " at " << place << " back from " << len - from;
                        }
                        // A run that stops at the end it is given.
                        EXPECT_EQ(set.skipForward(t.data(), 0, place),
                                  oracleForward(set, t.substr(0, size_t(place)), 0));
                    }
                }
            }
        }
    }
}

TEST(CharClass, DisplayWidths)
{
    EXPECT_EQ(getCharWidth(u'a'), 1);
    EXPECT_EQ(getCharWidth(0xA6), 1);
    EXPECT_EQ(getCharWidth(0x3042), 2);
    EXPECT_EQ(getCharWidth(0x4E00), 2);
    EXPECT_EQ(getCharWidth(0xFF71), 1);  // half-width katakana
    EXPECT_EQ(getCharWidth(0xFF21), 2);
    EXPECT_EQ(getCharWidth(0x0391), 2);
    EXPECT_EQ(getCharWidth(0x0430), 2);
    EXPECT_EQ(getCharWidth(0x0B94), 3);
    EXPECT_EQ(getCharWidth(0x19B6), 3);
    int threes = 0;
    // The counter is an int because a char16_t would wrap to 0 after 0xFFFF and the loop would not
    // end. The total guards the whole table: a unit that wrongly gets or loses width 3 changes the
    // count.
    for (int u = 0; u < 0x10000; ++u)
        threes += getCharWidth(char16_t(u)) == 3;
    EXPECT_EQ(threes, 11);
    EXPECT_EQ(getTextWidth(u"a\u3042b"), 4);
    const char16_t *r = u"\u3042\u3044";
    EXPECT_EQ(getRangeWidth(r, r + 1), 2);
}

TEST(MapStringToInt, LookupIterateAndCopy)
{
    CMapStringToInt a;
    a[QStringLiteral("x")] = 1;
    a.SetAt(QStringLiteral("y"), 2);
    int v = 0;
    EXPECT_TRUE(a.Lookup(QStringLiteral("y"), v));
    EXPECT_EQ(v, 2);
    EXPECT_FALSE(a.Lookup(QStringLiteral("z"), v));

    CMapStringToInt b;
    b[QStringLiteral("y")] = 20;
    b[QStringLiteral("w")] = 5;
    // Copying merges: "y" takes the new value 20, "w" is added and "x" stays, which makes three
    // entries.
    a.copyFrom(b);
    EXPECT_EQ(a.GetCount(), 3);
    EXPECT_TRUE(a.Lookup(QStringLiteral("y"), v));
    EXPECT_EQ(v, 20);
    EXPECT_TRUE(a.Lookup(QStringLiteral("x"), v));  // not in b, stays

    EXPECT_TRUE(a.RemoveKey(QStringLiteral("x")));
    QStringList seen;
    QString key;
    // GetNextAssoc fills key and value and moves pos on; pos tests false once the last entry has
    // been handed out.
    for (auto pos = a.GetStartPosition(); pos;) {
        a.GetNextAssoc(pos, key, v);
        seen << key + QString::number(v);
    }
    // The walk follows the order in which the keys were first added to a: "y" keeps its place
    // before "w" although its value was replaced later.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("y20"), QStringLiteral("w5")}));
}

}  // namespace

namespace {

TEST(StrUtil, QCharFormsAgreeWithUnitForms)
{
    const QString line = QStringLiteral(" ab,c\r\n");
    const QChar *b = line.constData();
    const QChar *e = b + line.size();
    EXPECT_EQ(lineContentEnd(b, int(line.size())), b + 5);
    EXPECT_EQ(lengthWithoutLineEnd(b, int(line.size())), 5);
    EXPECT_EQ(findChar(b, e, QLatin1Char(',')), b + 3);
    EXPECT_EQ(findString(b, e, u"c\r"), b + 4);
    const QChar *p = b;
    QString f;
    ASSERT_TRUE(nextField(p, e, f, u','));
    EXPECT_EQ(f, QStringLiteral("ab"));
    // The position ends up behind the comma, ready for the next field, and the leading space is
    // not part of the field.
    EXPECT_EQ(p, b + 4);
    EXPECT_EQ(getCharClass(QChar(0x3042)), 8);
    // All seven units count one column each, the CR and LF included.
    EXPECT_EQ(getRangeWidth(b, e), 7);
    EXPECT_TRUE(isSpaceOrTab(QChar(u'\t')));
}

}  // namespace
