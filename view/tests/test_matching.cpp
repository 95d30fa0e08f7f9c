// Matching: the partner of a bracket (nested, across lines, in strings and
// comments, none), of an #if-chain line and of a tag, through the cursor of a
// headless view, and the word motions that step over parentheses.

#include "view/viewharness.h"
#include "view/viewmatch.h"

#include "engine/editengine.h"
#include "settings/colorstate.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

QGuiApplication *guiApp()
{
    // Qt keeps references to argc and argv for the life of the application object, so they are
    // static rather than locals of the first call.
    static int argc = 1;
    static char arg0[] = "test_matching";
    static char *argv[] = {arg0, nullptr};
    // A process may have one application object, so the first call creates it and later calls
    // return the same one. It is never deleted.
    static QGuiApplication *app = new QGuiApplication(argc, argv);
    return app;
}

// Each test gets fresh settings with the C++ defaults, so a flag set in one test does not reach
// the next.
class MatchingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        guiApp();
        ts = std::make_unique<CTypeSettings>(QStringLiteral("CPP"), &globals);
        ts->setBuiltinDefaults();
        // Set after the defaults, which could otherwise replace them. With these flags a bracket
        // in single quotes counts as text, and a backslash keeps a quote from ending its string.
        ts->bools[TB::snglQuoteStr] = 1;
        ts->bools[TB::stringEscBackslash] = 1;
    }
    // The harness's text with the type's comment rules.
    void load(CViewHarness &h)
    {
        // The settings go in first because the colour states are computed from their comment
        // rules. Call this once for each harness before matching; a later setText does not need it
        // again.
        h.engine().setTypeSettings(ts.get(), false);
        resetColorStates(h.engine());
    }

    // Declared before ts, which is given its address: members are destroyed in reverse order, so
    // the globals outlive the type settings.
    CGlobalSettings globals;
    std::unique_ptr<CTypeSettings> ts;
};

struct SPairCase {
    const char *name;
    const char *before;  // '|' marks the caret
    const char *after;   // the caret after '%' (the same text when it fails)
    bool found;
};

TEST_F(MatchingTest, PairJumpTable)
{
    // In f(")", ')') both quoted brackets are passed over and the caret lands on the last one,
    // whereas in h(" ) the quote has no partner and the bracket behind it counts. Some literals
    // are split after a hex escape because a following letter such as "a" or "c" would be read as
    // a further hex digit.
    const SPairCase cases[] = {
        {"opening forward", "|(a)", "(a|)", true},
        {"closing backward", "(a|)", "|(a)", true},
        {"nested", "|(a (b) [c {d}])", "(a (b) [c {d}]|)", true},
        {"inner bracket", "(a |(b) c)", "(a (b|) c)", true},
        {"from a letter before the group", "|f(x[1])", "f(x[1]|)", true},
        {"after the last bracket", "f(x)| y", "f(x)| y", false},
        {"across lines", "int f() |{\n  if (a) {\n  }\n}\n", "int f() {\n  if (a) {\n  }\n|}\n", true},
        {"backward across lines", "{\n  {\n  }\n|}", "|{\n  {\n  }\n}", true},
        {"no partner", "|(a (b)", "|(a (b)", false},
        {"string skipped", "|f(\")\", ')')", "f(\")\", ')'|)", true},
        {"escaped quote in string", "|g(\"\\\")\")", "g(\"\\\")\"|)", true},
        {"lone quote is no string", "|h(\" )", "h(\" |)", true},
        {"inside one string", "x = \"|(a)\" )", "x = \"(a|)\" )", true},
        {"string to code has no partner", "\"|(\" )", "\"|(\" )", false},
        {"line comment skipped", "|(a // )\n)", "(a // )\n|)", true},
        {"block comment skipped", "|(a /* ) */ b)", "(a /* ) */ b|)", true},
        {"block comment across lines", "|(a /*\n ) ( \n*/ b)", "(a /*\n ) ( \n*/ b|)", true},
        {"backward over a comment line", "(\n/* ) */\n|)", "|(\n/* ) */\n)", true},
        {"inside a comment, partner outside", "/* |( */ )", "/* |( */ )", false},
        {"full-width pair across lines",
         "|\xEF\xBC\x88"
         "a\n/* \xEF\xBC\x89 */\n\xEF\xBC\x89",
         "\xEF\xBC\x88"
         "a\n/* \xEF\xBC\x89 */\n|\xEF\xBC\x89",
         true},
        {"corner brackets",
         "\xE3\x80\x8C|\xE3\x80\x8C\xE3\x80\x8D\xE3\x80\x8D",
         "\xE3\x80\x8C\xE3\x80\x8C|\xE3\x80\x8D\xE3\x80\x8D",
         true},
        {"begin has no partner", "|begin (x)", "|begin (x)", false},
        // The nearest bracket of any kind from the caret on.
        {"the nearest of several kinds",
         "|ab\xE3\x80\x8C"
         "c(d)\xE3\x80\x8D",
         "ab\xE3\x80\x8C"
         "c(d)|\xE3\x80\x8D",
         true},
        {"the nearest before another kind",
         "|ab(c\xE3\x80\x8C"
         "d\xE3\x80\x8D)",
         "ab(c\xE3\x80\x8C"
         "d\xE3\x80\x8D|)",
         true},
        {"after wide characters", "|\xE3\x81\x82\xE3\x81\x84{x}", "\xE3\x81\x82\xE3\x81\x84{x|}", true},
        {"none from the caret on", "(a) |b c", "(a) |b c", false},
        {"#if forward", "|#if A\nx\n#else\ny\n#endif\n", "#if A\nx\n|#else\ny\n#endif\n", true},
        {"#endif backward over a nested block",
         "#ifdef A\n#if B\n#endif\n|  #endif\n",
         "|#ifdef A\n#if B\n#endif\n  #endif\n",
         true},
        {"#if without partner", "|#if A\nx\n", "|#if A\nx\n", false},
        {"start tag to end tag", "|<div><p>x</p></div>", "<div><p>x</p>|</div>", true},
        {"end tag to start tag", "<div><p>x</p|></div>", "<div><p>x</p|></div>", false},
        {"end tag from its '<'", "<div><p>x|</p></div>", "<div>|<p>x</p></div>", true},
        {"tags in a comment are passed over", "<b>/* </b>\n <i> */x|</b>", "|<b>/* </b>\n <i> */x</b>", true},
        {"backward in a comment open since an earlier line", "/* (\n ( ) x |) */", "/* |(\n ( ) x ) */", true},
        {"backward in a comment that began on the line", "( /* x |) */", "( /* x |) */", false},
        {"backward in a comment stops at its start", "(\n/* x |) */", "(\n/* x |) */", false},
    };
    for (const SPairCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own harness, so neither a remembered direction nor a cached pair
        // carries over from the case before.
        CViewHarness h(QString::fromUtf8(c.before));
        load(h);
        bool directive = false;
        EXPECT_EQ(h.cursor().jumpToPair(0, false, &directive), c.found);
        // Checked for failures too: a jump that finds nothing must leave the caret where it was.
        EXPECT_EQ(h.textWithCaret(), QString::fromUtf8(c.after));
    }
}

TEST_F(MatchingTest, OnlyAtCursorLooksAtTheUnitUnderTheCaret)
{
    CViewHarness h(QStringLiteral("|f(x)"));
    load(h);
    // With the second argument true the search does not move on along the line: the caret is on
    // "f", and the bracket right after it is not considered.
    EXPECT_FALSE(h.cursor().jumpToPair(0, true));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("|f(x)"));
    h.setText(QStringLiteral("f|(x)"));
    EXPECT_TRUE(h.cursor().jumpToPair(0, true));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("f(x|)"));
}

TEST_F(MatchingTest, ConditionalChainWalksInTheRememberedDirection)
{
    CViewHarness h(QStringLiteral("|#if A\na\n#elif B\nb\n#else\nc\n#endif\n"));
    load(h);
    bool directive = false;
    ASSERT_TRUE(h.cursor().jumpToPair(0, false, &directive));
    // Tells the caller that the jump went between directive lines and not between brackets.
    EXPECT_TRUE(directive);
    EXPECT_EQ(h.logicalCaret().line, 3);
    ASSERT_TRUE(h.cursor().jumpToPair(0, false));  // #elif: forward, as #if said
    EXPECT_EQ(h.logicalCaret().line, 5);
    ASSERT_TRUE(h.cursor().jumpToPair(0, false));
    EXPECT_EQ(h.logicalCaret().line, 7);
    ASSERT_TRUE(h.cursor().jumpToPair(0, false));  // #endif: backward from now on
    EXPECT_EQ(h.logicalCaret().line, 5);
    ASSERT_TRUE(h.cursor().jumpToPair(0, false));
    EXPECT_EQ(h.logicalCaret().line, 3);
    ASSERT_TRUE(h.cursor().jumpToPair(0, false));
    EXPECT_EQ(h.logicalCaret().line, 1);
}

TEST_F(MatchingTest, InactiveBranchesAreSkippedAndLimitsHold)
{
    ts->bools[TB::ifCmntoutColor] = 1;
    CViewHarness h(QStringLiteral("|f(\n#if 0\n)\n#endif\n)\n"));
    load(h);
    ASSERT_TRUE(h.cursor().jumpToPair(0, false));
    EXPECT_EQ(h.logicalCaret(), STextPos(5, 0));

    CEditEngine &e = h.engine();
    // The position goes in on the bracket itself and comes back on its partner; a failed search
    // leaves it unchanged.
    STextPos p(1, 1);
    EXPECT_FALSE(findMatchingBracket(e, p, u'(', u')', false, 2));  // beyond the line limit
    EXPECT_EQ(p, STextPos(1, 1));
    EXPECT_TRUE(findMatchingBracket(e, p, u'(', u')', false, 4));
}

TEST_F(MatchingTest, FarPairsAreAnsweredFromTheCacheUntilTheTextChanges)
{
    QString text = QStringLiteral("|(\n");
    for (int i = 0; i < 600; ++i)
        text += QStringLiteral("x\n");
    text += QStringLiteral(")\n");
    CViewHarness h(text);
    load(h);
    CEditEngine &e = h.engine();
    STextPos p(1, 0);
    // A limit of 0 does not stop the search, which here runs over 601 lines.
    ASSERT_TRUE(findMatchingBracket(e, p, u'(', u')', false, 0));
    EXPECT_EQ(p, STextPos(602, 0));
    EXPECT_EQ(e.bracketPairs().size(), 1u);
    STextPos q(602, 0);
    ASSERT_TRUE(findMatchingBracket(e, q, u'(', u')', true, 0));
    EXPECT_EQ(q, STextPos(1, 0));
    EXPECT_EQ(e.bracketPairs().size(), 1u);  // the same record, from its other end
    // A near pair is not remembered; a change of the text forgets them all.
    STextPos near(1, 0);
    STextPos at(2, 0);
    ASSERT_TRUE(e.insertText(at, QStringLiteral(")")));
    EXPECT_TRUE(e.bracketPairs().empty());
    ASSERT_TRUE(findMatchingBracket(e, near, u'(', u')', false, 0));
    EXPECT_EQ(near, STextPos(2, 0));
    EXPECT_TRUE(e.bracketPairs().empty());
}

TEST_F(MatchingTest, BracketInAClosedFoldIsReportedAsNotReached)
{
    CViewHarness h(QStringLiteral("|{\na\nb\n}\nc\n"));
    load(h);
    // Folds belong to the layout table, so the view is put into layout mode first.
    h.wrap(40);
    ASSERT_TRUE(h.mgr().foldLines(1, 4));
    // '%' stays; the bracket motion itself stands where the partner shows.
    EXPECT_FALSE(h.cursor().jumpToPair(0, false));
    EXPECT_EQ(h.cursor().line, 1);
    EXPECT_FALSE(h.cursor().jumpToMatchingBracket(u'{', u'}', false, 0));
    EXPECT_EQ(h.cursor().line, 2);  // the first line after the fold
}

TEST_F(MatchingTest, WordMotionsOverParentheses)
{
    CViewHarness h(QStringLiteral("if (a) |{"));
    load(h);
    // From the brace the motion steps back over the blank and the whole group to its opening
    // bracket.
    ASSERT_TRUE(h.cursor().skipCallBack());
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("if |(a) {"));
    h.setText(QStringLiteral("x = f(a, b)|;"));
    // Starting right behind the closing bracket, the group is crossed as one unit; the words
    // inside it are no stops.
    ASSERT_TRUE(h.cursor().wordBackwardOverParens());
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("x = f|(a, b);"));
    h.setText(QStringLiteral("|call(a) next"));
    ASSERT_TRUE(h.cursor().wordForwardStopAtParen());
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("call|(a) next"));
}

// The opening bracket that a closing one typed at the caret would close
// (auto-indent's question before the bracket is in the text).
TEST_F(MatchingTest, OpeningBracketBeforeAPosition)
{
    const struct {
        const char *text;  // '|' marks the position
        int line, offset;  // 0: none
    } cases[] = {
        {"{\n  a /* { */ \"{\" '{' // {\n|", 1, 0},
        {"{\n  {\n  }\n  |", 1, 0},
        {"f() {\n  if (a) {\n  |", 2, 9},
        {"{ }\n|", 0, 0},
        {"{\n  x = \"{ |\"", 2, 7},  // inside a string: the string's own
        {"{ \"x |", 1, 0},           // a lone quote opens no string
        {"|", 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        CViewHarness h(QString::fromUtf8(c.text));
        load(h);
        STextPos p = h.logicalCaret();
        const bool found = findOpeningBracketBefore(h.engine(), p, u'{', u'}', 0);
        EXPECT_EQ(found, c.line > 0);
        // The position is compared only after a success; the test makes no demand on it when
        // nothing is found.
        if (found) {
            EXPECT_EQ(p, STextPos(c.line, c.offset));
        }
    }
}

TEST(MatchingHelpers, DirectiveLines)
{
    // Blanks may stand before the "#" and between it and the word, but other text before it makes
    // the line an ordinary one.
    const struct {
        const char *text;
        int kind;
    } cases[] = {
        {"#if X", DirectiveIf},
        {"  # ifdef X", DirectiveIf},
        {"\t#ifndef X", DirectiveIf},
        {"#else", DirectiveElse},
        {"#elif Y", DirectiveElif},
        {"#endif // X", DirectiveEndif},
        {"#include <a>", DirectiveNone},
        {"x #if", DirectiveNone},
        {"", DirectiveNone},
    };
    for (const auto &c : cases) {
        const QString t = QString::fromLatin1(c.text);
        // The text is passed as a half-open range, so the empty string gives two equal pointers
        // and has to yield DirectiveNone without a read.
        EXPECT_EQ(directiveKindOf(t.constData(), t.constData() + t.size()), c.kind) << c.text;
    }
    QString id;
    const QString s = QStringLiteral("Div_1 x");
    EXPECT_TRUE(readIdentifier(s.constData(), s.constData() + s.size(), id));
    // The name is returned in lower case and ends at the first character that cannot belong to it,
    // here the blank.
    EXPECT_EQ(id, QStringLiteral("div_1"));
    const QString n = QStringLiteral("1a");
    // A name cannot start with a digit. The failure also empties id, which still held "div_1" from
    // the call before.
    EXPECT_FALSE(readIdentifier(n.constData(), n.constData() + n.size(), id));
    EXPECT_TRUE(id.isEmpty());
}

}  // namespace
