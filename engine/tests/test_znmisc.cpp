/*
 * Runs the engine's own znmisc suite under GoogleTest and checks the regular expressions that
 * STrie renders for short word lists. The suite's output gathers in a global string, which becomes
 * the message when the run fails.
 */
#include "engine/strie.h"
#include "engine/testframework.h"
#include "engine/znmisc_test.h"

#include <gtest/gtest.h>

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

QString g_captured;
void capture(const QString &t)
{
    g_captured += t;
}

TEST(BuiltinSuites, ZnMiscSuitePasses)
{
    g_captured.clear();
    setTestOutput(capture);
    // The totals are global, so they start from zero here and the counts below belong to this run
    // alone.
    testTotals = STestTotals{};
    znmiscTest();
    setTestOutput(nullptr);
    EXPECT_EQ(testTotals.failed, 0) << g_captured.toStdString();
    EXPECT_GE(testTotals.tested, 109);  // romaji cases join from the search library
}

QString nodeText(std::initializer_list<const char *> words)
{
    STrie t;
    for (const char *w : words)
        t.insert(S(w));
    return t.nodeRegexText();
}

TEST(STrie, RenderingsOfSmallWordLists)
{
    EXPECT_EQ(nodeText({}), QString());
    EXPECT_EQ(nodeText({"abc", "abc"}), S("abc"));  // a repeated word changes nothing
    EXPECT_EQ(nodeText({"ab", "ac", "ad"}), S("a[bcd]"));
    EXPECT_EQ(nodeText({"ab", "ab", "abc"}), S("ab"));  // the shorter word finds the longer
    EXPECT_EQ(nodeText({"x", "y", "zz"}), S("([xy]|zz)"));
    EXPECT_EQ(nodeText({"\U0001F600a", "\U0001F600b"}), S("\U0001F600[ab]"));  // a pair is one character
    EXPECT_EQ(nodeText({"a\U0001F600", "a\U0001F601"}), S("a[\U0001F600\U0001F601]"));
    STrie t;
    for (const char *w : {"ab", "ab", "a"})
        t.insert(S(w));
    // The shorter word comes last here, and the rest of the longer one stays as an optional tail.
    EXPECT_EQ(t.regexText(), S("ab?"));
    EXPECT_EQ(commonPrefixLength(S("新年会"), S("新年度")), 2);
    // Both characters begin with the surrogate D83D, yet the result is 0: half a pair does not
    // count.
    EXPECT_EQ(commonPrefixLength(S("\U0001F600"), S("\U0001F601")), 0);
}

}  // namespace
