// Parser and tokenizer: error codes and messages, the prepared text and the
// tokens of the dialect.

#include "search/regexlexer.h"
#include "search/searchpattern.h"
#include "regex_test_util.h"

#include <gtest/gtest.h>

namespace {

// A code of 0 doubles as the expected success: setPattern must return true exactly for those rows,
// and for the others errorCode must equal the number given here.
struct SErrorCase {
    const char16_t *pattern;
    uint32_t flags;
    int code;  // 0: compiles
};

TEST(RegexParse, ErrorCodes)
{
    // Near pairs mark the borders of the grammar. "(a{2,3}){2,4}" is refused with 7, yet
    // "(a{2}){3}" and "(a+){2,3}" compile, so a repeat inside a counted group is not an error in
    // itself. Adding 0x80000 moves grouping to the escaped parentheses: "\(a" then lacks its
    // close, while "(a" compiles.
    const SErrorCase cases[] = {
        {u"a|b", 0x1, 5},
        {u"(a|b)", 0x1, 0},
        {u"a)", 0x1, 5},
        {u"(a", 0x1, 6},
        {u"a{2", 0x1, 8},
        {u"a{b}", 0x1, 8},
        {u"(a{2,3}){2,4}", 0x1, 7},
        {u"(a{2}){3}", 0x1, 0},
        {u"(a+){2,3}", 0x1, 0},
        {u"*a", 0x1, 7},
        {u"\\<*", 0x1, 7},
        {u"(?<=x)a", 0x1, 0},
        {u"a(?=x)", 0x1, 0},
        {u"a(?<=x)b", 0x1, 1},
        {u"(?<=x)(?<=y)a", 0x1, 9},
        {u"^(?<=x)a", 0x1, 9},
        {u"(?<=x)a", 0x20001, 9},
        {u"a(?=x)b", 0x1, 11},
        {u"a(?=x)(?=y)", 0x1, 10},
        {u"a(?=x)$", 0x1, 10},
        {u"(a(?=x))", 0x1, 6},
        {u"[a-]", 0x1, 4},
        {u"[abc", 0x1, 4},
        {u"]", 0x1, 3},
        {u"a}", 0x1, 1},
        {u"[]", 0x1, 0},
        {u"[^]", 0x1, 0},
        {u"\\(a", 0x80001, 6},
        {u"(a", 0x80001, 0},
        {u"x\\", 0x1, 0},
    };
    for (const SErrorCase &c : cases) {
        // A new object for each row keeps the error state of one row out of the next.
        CSearchPattern p;
        const QString pat = QString::fromUtf16(c.pattern);
        const bool ok = p.setPattern(pat, c.flags);
        EXPECT_EQ(ok, c.code == 0) << pat.toStdString();
        EXPECT_EQ(p.errorCode, c.code) << pat.toStdString();
        EXPECT_EQ(p.hasPattern(), ok) << pat.toStdString();
    }
}

TEST(RegexParse, ErrorMessages)
{
    // The rows "]" and "}" fail with an empty message, so an empty errorText must not be read as
    // success; the return value decides.
    struct SMsg {
        const char16_t *pattern;
        uint32_t flags;
        const char16_t *message;
    } cases[] = {
        {u"[a-", 0x1, u"'[' に対応する ']' がありません。"},
        {u"a|b", 0x1, u"'(' が無いのに '|' または ')' が指定されました。"},
        {u"(a", 0x1, u"'(' に対応する ')' がありません。"},
        {u"\\(a", 0x80001, u"\\( に対応する \\) がありません。"},
        {u"*", 0x1, u"'*','+','?',{min,max} の直前には正規表現が必要です。"},
        {u"(a{2,3}){2,4}", 0x1, u"{min,max} を入れ子にすることはできません。"},
        {u"a{2", 0x1, u"'{' に対応する '}' がありません。"},
        {u"(?<=x)(?<=y)a", 0x1, u"接頭辞が複数指定されました"},
        {u"a(?=x)(?=y)", 0x1, u"接尾辞が複数指定されました"},
        {u"a(?=x)b", 0x1, u"正規表現が接尾辞で終わっていません"},
        {u"]", 0x1, u""},
        {u"}", 0x1, u""},
    };
    for (const SMsg &c : cases) {
        CSearchPattern p;
        EXPECT_FALSE(p.setPattern(QString::fromUtf16(c.pattern), c.flags));
        EXPECT_EQ(p.errorText, QString::fromUtf16(c.message));
    }
    // An empty pattern is refused with a message while errorCode stays 0, so the code alone cannot
    // tell success from failure either.
    CSearchPattern empty;
    EXPECT_FALSE(empty.setPattern(QString(), 0x1));
    EXPECT_EQ(empty.errorText, QStringLiteral("検索文字列が空です。"));
    EXPECT_EQ(empty.errorCode, 0);
    EXPECT_FALSE(empty.setPattern(QString(), 0));
    EXPECT_EQ(empty.errorText, QStringLiteral("検索文字列が空です。"));
}

TEST(RegexParse, FailedCompileLeavesNoRoutine)
{
    // One object is reused on purpose: the first compile leaves a routine that would find "abc",
    // and the failed one has to take it away.
    CSearchPattern p;
    ASSERT_TRUE(p.setPattern(QStringLiteral("abc"), 0x1));
    EXPECT_FALSE(p.setPattern(QStringLiteral("(abc"), 0x1));
    const QString text = QStringLiteral("abc");
    EXPECT_EQ(findIn(p, text), SFound{});
    // The text is exactly what the earlier pattern matches, so a true result here would mean that
    // the old routine is still being run.
    EXPECT_FALSE(p.matchesAt(u16p(text), u16p(text) + 3, u16p(text)));
    EXPECT_FALSE(p.findLastInLine(u16p(text), u16p(text) + 3, u16p(text) + 3));
    // a lone "$" with the word-start flag fails without a message
    EXPECT_FALSE(p.setPattern(QStringLiteral("$"), 0x20001));
    // The failure before this one was an unclosed parenthesis, which sets a message; an empty text
    // shows that each compile clears the old one.
    EXPECT_TRUE(p.errorText.isEmpty());
}

TEST(RegexParse, AnchorsAreSeenAndRemoved)
{
    CSearchPattern p;
    ASSERT_TRUE(p.setPattern(QStringLiteral("^abc$"), 0x1));
    EXPECT_TRUE(p.anchoredAtLineStart());
    EXPECT_TRUE(p.anchoredAtLineEnd());
    // Both anchors are cut from the five characters of "^abc$", which leaves 3 to compile.
    EXPECT_EQ(p.program.patternLength, 3);
    // One backslash before the dollar makes it a literal.
    ASSERT_TRUE(p.setPattern(QStringLiteral("abc\\$"), 0x1));
    EXPECT_FALSE(p.anchoredAtLineEnd());
    // Two backslashes form a literal backslash, so the dollar after them is an anchor again.
    ASSERT_TRUE(p.setPattern(QStringLiteral("abc\\\\$"), 0x1));
    EXPECT_TRUE(p.anchoredAtLineEnd());
    ASSERT_TRUE(p.setPattern(QStringLiteral("^$"), 0x1));
    EXPECT_TRUE(p.program.lineEndOnly);
    // a plain pattern has no anchors
    ASSERT_TRUE(p.setPattern(QStringLiteral("^abc$"), 0));
    EXPECT_FALSE(p.anchoredAtLineStart());
}

TEST(RegexLexer, Tokens)
{
    // The kinds are raw token numbers, and each list closes with 0, the End token. In the last row
    // "^" and "$" come out as 1, the same as ordinary literals: the lexer has no anchor tokens, so
    // anchors have to be dealt with outside it.
    struct STok {
        const char16_t *text;
        uint32_t flags;
        std::vector<int> kinds;
    } cases[] = {
        {u".[]*+?(){}|", 0, {2, 5, 6, 7, 8, 9, 10, 11, 14, 15, 12, 0}},
        {u"(?:(?<=(?<!(?=(?!", 0, {13, 25, 26, 27, 28, 0}},
        {u"\\a\\c\\d\\D\\s\\S\\w\\W\\<\\>", 0, {17, 18, 19, 20, 21, 22, 23, 24, 29, 30, 0}},
        {u"\\n", 0x100000, {16, 0}},
        {u"\\n", 0, {1, 0}},
        {u"\\(\\)()", 0x80000, {10, 11, 1, 1, 0}},
        {u"\\(\\)", 0, {1, 1, 0}},
        {u"^$\\|", 0, {1, 1, 1, 0}},
    };
    for (const STok &c : cases) {
        const QString t = QString::fromUtf16(c.text);
        CRegexLexer lex(u16p(t), u16p(t) + t.size(), c.flags);
        // The constructor has already read the first token, so it is taken with token() before
        // nextToken() is called.
        std::vector<int> got{lex.token()};
        // The limit of 40 turns a lexer that never reaches End into a failed comparison instead of
        // an endless loop.
        while (lex.token() != CRegexLexer::End && got.size() < 40)
            got.push_back(lex.nextToken());
        EXPECT_EQ(got, c.kinds) << t.toStdString();
    }
}

TEST(RegexLexer, LiteralEscapes)
{
    // Hex digits are read up to the first character that is not one: "\x4g" gives 4, and "\x" with
    // no digits gives 0. A lone backslash at the end of the text stands for itself.
    struct SLit {
        const char16_t *text;
        char16_t value;
    } cases[] = {
        {u"\\0", 0},
        {u"\\b", 8},
        {u"\\t", 9},
        {u"\\r", 13},
        {u"\\n", 10},
        {u"\\\\", u'\\'},
        {u"\\x41", 0x41},
        {u"\\X3042", 0x3042},
        {u"\\x4g", 4},
        {u"\\x", 0},
        {u"\\.", u'.'},
        {u"\\", u'\\'},
    };
    for (const SLit &c : cases) {
        const QString t = QString::fromUtf16(c.text);
        CRegexLexer lex(u16p(t), u16p(t) + t.size(), 0);
        EXPECT_EQ(lex.token(), CRegexLexer::Literal) << t.toStdString();
        EXPECT_EQ(int(lex.value()), int(c.value)) << t.toStdString();
    }
    // a backslash before a NUL unit ends the pattern
    const char16_t nul[] = {u'\\', 0};
    // The length is passed explicitly so that the NUL lies inside the range; this differs from the
    // lone backslash above, which is a literal.
    CRegexLexer lex(nul, nul + 2, 0);
    EXPECT_EQ(lex.token(), CRegexLexer::End);
}

TEST(RegexLexer, HalfWidthKanaWithMarks)
{
    // Nine units give six tokens under flag 0x4, because ｶﾞ, ﾊﾟ and ｳﾞ each join into one
    // full-width character. Kana without a joining mark keep their half-width code.
    const QString t = QStringLiteral("ｱｶﾞﾊﾟｳﾞﾏﾞ");
    CRegexLexer lex(u16p(t), u16p(t) + t.size(), 0x4);
    EXPECT_EQ(int(lex.currentChar()), 0xFF71);
    lex.nextToken();
    EXPECT_EQ(int(lex.currentChar()), 0x30AC);
    lex.nextToken();
    EXPECT_EQ(int(lex.currentChar()), 0x30D1);
    lex.nextToken();
    EXPECT_EQ(int(lex.currentChar()), 0x30F4);  // ｳﾞ is ヴ
    lex.nextToken();
    EXPECT_EQ(int(lex.currentChar()), 0xFF8F);  // ﾏ takes no mark
    lex.nextToken();
    EXPECT_EQ(int(lex.currentChar()), 0xFF9E);
    // without the flag every unit is its own literal
    CRegexLexer plain(u16p(t), u16p(t) + t.size(), 0);
    plain.nextToken();
    // The second token is the bare ｶ; its mark is left to be a token of its own.
    EXPECT_EQ(int(plain.currentChar()), 0xFF76);
}

}  // namespace
