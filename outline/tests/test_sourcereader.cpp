// The source reader: tokens, comment lines, preprocessor branches (with and
// without the engine's evaluated states), push back, peeking and seeking.

#include "engine/editengine.h"
#include "outline/sourcereader.h"
#include "settings/colorstate.h"
#include "settings/ppeval.h"
#include "settings/tests/test_displaytoken_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Every token as "kind:text", joined by blanks.
QString tokensOf(CSourceReader *r)
{
    QStringList out;
    // TokenEnd is zero and ends the loop, so a text that is empty or all blanks gives an empty
    // string.
    while (int kind = r->nextToken())
        out << QStringLiteral("%1:%2").arg(kind).arg(r->tokenText());
    return out.join(u' ');
}

// Runs the string form of the reader, with no engine behind it, over the text. close() takes the
// caller's pointer and must leave it null, which every row of the token table checks on the way.
QString tokensOfText(const QString &text, bool cMode)
{
    CSourceReader *r = nullptr;
    CSourceReader::openOnText(r, text, cMode);
    const QString out = tokensOf(r);
    CSourceReader::close(r);
    EXPECT_EQ(r, nullptr);
    return out;
}

// With no type settings the reader gets no evaluated branch states and has to pick the branches by
// itself, which is what PreprocessorBranches relies on.
std::unique_ptr<CEditEngine> engineOf(const QString &text, CTypeSettings *ts = nullptr)
{
    return std::make_unique<CEditEngine>(text.constData(), int(text.size()), ts);
}

// The words read from an engine over the text, joined by blanks.
QString wordsOf(CEditEngine &engine)
{
    CSourceReader *r = nullptr;
    CSourceReader::openOnEngine(r, &engine, true);
    QStringList out;
    while (int kind = r->nextToken()) {
        // Symbols, numbers and strings are dropped, so the result names just the words that
        // survived comments, directives and skipped branches.
        if (kind == CSourceReader::TokenWord)
            out << r->tokenText();
    }
    CSourceReader::close(r);
    return out.join(u' ');
}

TEST(SourceReader, Tokens)
{
    // The number before the first colon of an expected token is its kind: 1 a word, 2 a token that
    // starts with a digit, 3 a quoted string, 4 a symbol. "::" is one token, so "a::b" expects
    // "4:::", which is kind 4, the separator and then "::". An unclosed string runs to the end of
    // the text.
    struct Case {
        const char *text;
        bool cMode;
        const char *tokens;
    } cases[] = {
        {"int /* c */ f()", true, "1:int 1:f 4:( 4:)"},
        {"a::b", true, "1:a 4::: 1:b"},
        {"a:b", true, "1:a 4:: 1:b"},
        {"12ab x_1", true, "2:12ab 1:x_1"},
        {R"(s = "a\"b" + 'c';)", true, R"(1:s 4:= 3:"a\"b" 4:+ 3:'c' 4:;)"},
        {R"(s = "open)", true, R"(1:s 4:= 3:"open)"},
        {"x // rest ( )", true, "1:x"},
        {"日本 x", true, "4:日 4:本 1:x"},
        // Outside C mode: no comments or strings, and the blanks after a
        // token belong to it.
        {"a  b\t/* c */ \"d\"", false, "1:a   1:b\t 4:/ 4:*  1:c  4:* 4:/  4:\" 1:d 4:\""},
        {"", true, ""},
        {"   ", true, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tokensOfText(QString::fromUtf8(c.text), c.cMode), QString::fromUtf8(c.tokens)) << c.text;
}

TEST(SourceReader, TokenPlaceAndCommentLine)
{
    auto e = engineOf(QStringLiteral("\n"                   // 1
                                     "  int /* c */ f()\n"  // 2
                                     "}\n"                  // 3
                                     "// one\n"             // 4
                                     "// two\n"             // 5
                                     "\n"                   // 6
                                     "g(); // tail\n"       // 7
                                     "h\n"));               // 8
    CSourceReader *r = nullptr;
    CSourceReader::openOnEngine(r, e.get(), true);
    ASSERT_EQ(r->nextToken(), CSourceReader::TokenWord);
    EXPECT_EQ(r->tokenLine(), 2);
    EXPECT_EQ(r->tokenColumn(), 2);
    // The rest of the line after a token is looked at before nextToken() returns, so the comment
    // is known here although "f" has not been asked for.
    EXPECT_EQ(r->commentLine(), 2);  // the block comment right after the word
    ASSERT_EQ(r->nextToken(), CSourceReader::TokenWord);
    EXPECT_EQ(r->tokenText(), "f");
    EXPECT_EQ(r->previousTokenText(), "int");
    EXPECT_EQ(r->tokenColumn(), 14);
    // Steps over "(" and ")".
    r->nextToken();
    r->nextToken();
    ASSERT_EQ(r->nextToken(), CSourceReader::TokenSymbol);  // "}" forgets the comment
    // The "//" lines that follow are not seen yet: looking ahead from "}" stops at the end of its
    // line.
    EXPECT_EQ(r->commentLine(), 0);
    ASSERT_EQ(r->nextToken(), CSourceReader::TokenWord);  // a run of "//" lines: its first line
    EXPECT_EQ(r->tokenText(), "g");
    EXPECT_EQ(r->commentLine(), 4);
    // Cleared by hand, so that a value other than 0 at "h" could come only from the "// tail"
    // comment.
    r->setCommentLine(0);
    r->nextToken();
    r->nextToken();
    r->nextToken();
    ASSERT_EQ(r->nextToken(), CSourceReader::TokenWord);  // a "//" after code records nothing
    EXPECT_EQ(r->tokenText(), "h");
    EXPECT_EQ(r->commentLine(), 0);
    EXPECT_EQ(r->nextToken(), CSourceReader::TokenEnd);
    EXPECT_EQ(r->nextToken(), CSourceReader::TokenEnd);
    CSourceReader::close(r);
}

TEST(SourceReader, BlockCommentsAcrossLines)
{
    auto e = engineOf(QStringLiteral("a /* one\n"
                                     "two */ b /*\n"
                                     "#define X 1 */\n"  // a directive line ends the open comment
                                     "c\n"));
    EXPECT_EQ(wordsOf(*e), "a b c");
}

TEST(SourceReader, PreprocessorBranches)
{
    // Conditions are not evaluated here: the first branch is read, even after "#if 0", and the
    // later ones are skipped. Nesting has to be counted while skipping. In the fourth row the
    // "#endif" of C closes only the inner level, so "f" stays hidden along with "e", and reading
    // resumes at "g". A directive continued by backslashes takes its following lines with it, and
    // a missing "#endif" does no harm to the words before the end.
    struct Case {
        const char *text;
        const char *words;
    } cases[] = {
        {"a\n#if 0\nb\n#else\nc\n#endif\nd\n", "a b d"},
        {"#ifdef X\nb\n#elif Y\nc\n#else\nd\n#endif\ne\n", "b e"},
        {"#ifndef X\nb\n#elif Y\nc\n#elif Z\nd\n#endif\ne\n", "b e"},
        {"#if A\n#if B\nb\n#else\nc\n#endif\nd\n#else\n#if C\ne\n#endif\nf\n#endif\ng\n", "b d g"},
        {"  #  if 1\nb\n  # else\nc\n#endif\n", "b"},
        {"#define M(x) \\\n  hidden(x) \\\n  more\nafter\n", "after"},
        {"#endif\na\n#else\nb\n", "a b"},  // stray directives change nothing
        {"#if 1\na\n", "a"},
    };
    for (const Case &c : cases) {
        auto e = engineOf(QString::fromUtf8(c.text));
        EXPECT_EQ(wordsOf(*e), QString::fromUtf8(c.words)) << c.text;
    }
}

TEST(SourceReader, EvaluatedBranchesOfTheEngine)
{
    // Both settings are switched on so that the engine evaluates the conditions. The first row
    // shows the difference: its "#if 0" gives "c d" here, where the unevaluated reading would give
    // "b d".
    auto ts = tokentest::makeType("CPP");
    ts->bools[TB::ifCmntoutColor] = 1;
    ts->bools[TB::evalIfdef] = 1;
    CSimpleDefineMap defines;
    defines.define("ON", 1);
    // The false makes OFF count as not defined, so "#ifdef OFF" fails. In the third row
    // "defined(ON)" then takes the branch, and "#elif 1" is skipped though true, because one
    // branch has been taken already.
    defines.define("OFF", 0, false);
    struct Case {
        const char *text;
        const char *words;
    } cases[] = {
        {"#if 0\nb\n#else\nc\n#endif\nd\n", "c d"},
        {"#if 0\nb\n#elif 1\nc\n#else\nd\n#endif\n", "c"},
        {"#ifdef OFF\nb\n#elif defined(ON)\nc\n#elif 1\nd\n#endif\ne\n", "c e"},
        {"#if 1\nb\n#else\nc\n#endif\n", "b"},
        {"#if 0\n#if 1\nb\n#endif\nc\n#endif\nd\n", "d"},
    };
    for (const Case &c : cases) {
        auto e = engineOf(QString::fromUtf8(c.text), ts.get());
        // The defines have to be set before wordsOf() opens its reader, since the words depend on
        // the branch states.
        setIfdefDefines(*e, &defines);
        EXPECT_EQ(wordsOf(*e), QString::fromUtf8(c.words)) << c.text;
    }
}

TEST(SourceReader, PushBackPeekAndSeek)
{
    auto e = engineOf(QStringLiteral("f (x)\n"
                                     "#if 0\n"
                                     "\n"
                                     "  { y }\n"));
    CSourceReader *r = nullptr;
    CSourceReader::openOnEngine(r, e.get(), true);
    EXPECT_EQ(r->nextToken(), CSourceReader::TokenWord);
    // The blank after "f" is skipped: peekChar() gives the next character that matters, not the
    // next one in the text.
    EXPECT_EQ(r->peekChar(), '(');
    // The token pushed back is what both peekChar() and nextToken() see next.
    r->pushBack();
    EXPECT_EQ(r->peekChar(), 'f');
    EXPECT_EQ(r->nextToken(), CSourceReader::TokenWord);
    EXPECT_EQ(r->tokenText(), "f");
    r->nextToken();
    r->nextToken();
    r->nextToken();
    EXPECT_EQ(r->tokenText(), ")");
    EXPECT_EQ(r->peekChar(), '{');  // across the directive and the empty line
    EXPECT_EQ(r->nextToken(), CSourceReader::TokenSymbol);
    EXPECT_EQ(r->tokenLine(), 4);
    // Gives seekLine() a comment line to clear.
    r->setCommentLine(3);
    r->seekLine(1);
    // Seeking stops just before the wanted line, so the current line is one less until the next
    // token is read.
    EXPECT_EQ(r->currentLine(), 0);
    EXPECT_EQ(r->commentLine(), 0);
    EXPECT_EQ(r->previousTokenText(), ")");  // token texts stay
    EXPECT_EQ(r->nextToken(), CSourceReader::TokenWord);
    EXPECT_EQ(r->tokenText(), "f");
    while (r->nextToken()) {
    }
    EXPECT_EQ(r->peekChar(), 0);
    // Reaching the end is not final: a seek makes the reader deliver tokens again.
    r->seekLine(4);  // also after the end
    EXPECT_EQ(r->nextToken(), CSourceReader::TokenSymbol);
    EXPECT_EQ(r->tokenText(), "{");
    CSourceReader::close(r);
    // The string form is one line.
    CSourceReader::openOnText(r, QStringLiteral("a b"), true);
    r->nextToken();
    r->seekLine(1);
    EXPECT_EQ(r->nextToken(), CSourceReader::TokenWord);
    EXPECT_EQ(r->tokenText(), "a");
    CSourceReader::close(r);
}

}  // namespace
