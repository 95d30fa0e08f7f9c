// Operators with motions, counts on both sides, the doubled forms, the
// single-key deletes and changes, J with each joinSpace value, r and ~.

#include "vitable.h"

#include "settings/globalsettings.h"

TEST(ViOperators, DeleteWithMotionsAndCounts)
{
    runViCases({
        {"|one two three four five", "dw", "|two three four five"},
        {"|one two three four five", "3dw", "|four five"},
        {"|one two three four five", "d3w", "|four five"},
        {"|a b c d e f g h", "2d3w", "|g h"},
        {"one |two\nnext", "dw", "one| \nnext"},
        // cw on the last word of a line keeps the line end.
        {"one |two\nnext", "cwX<Esc>", "one |X\nnext"},
        {"|one  two", "cwX<Esc>", "|X  two"},
        {"|one two three", "2cwX<Esc>", "|X three"},
        {"one |two", "de", "one| "},
        {"|one.two", "dW", "|"},
        {"one |two", "db", "|two"},
        {"ab|cdef", "d$", "a|b"},
        {"ab|cdef", "d0", "|cdef"},
        {"  ab|cdef", "d^", "  |cdef"},
        {"|a-b-c", "df-", "|b-c"},
        {"|a-b-c", "dt-", "|-b-c"},
        {"|a-b-c", "d2f-", "|c"},
        {"a-b-|c", "dF-", "a-b|c"},
        {"a-b-|c", "dT-", "a-b-|c"},
        {"|(a (b) c) d", "d%", "| d"},
        {"(a (b) c|) d", "d%", "| d"},
        {"a\n|b\nc\nd", "dj", "a\n|d"},
        {"a\nb\n|c\nd", "dk", "a\n|d"},
        {"|a\nb\nc", "dG", "|"},
        // d} is line-wise: the last lines take the line end before them.
        {"a\nb\n\n|c\nd", "d}", "a\nb\n|"},
        // d followed by a key that is no motion cancels quietly.
        {"|abc", "dxl", "a|bc"},
        // The camel-case motion after an operator.
        {"|fooBarBaz", "du", "|BarBaz"},
        {"|fooBarBaz", "d2u", "|Baz"},
    });
}

TEST(ViOperators, DoubledFormsAndLineCommands)
{
    runViCases({
        {"a\n|b\nc", "dd", "a\n|c"},
        {"a\n|b\nc\nd", "2dd", "a\n|d"},
        {"a\nb\n|c", "dd", "a\n|b"},
        {"a\n|b\nc", "5dd", "|a"},
        // The empty line after the final line end goes with that line end.
        {"a\n|", "dd", "|a"},
        {"  a\nb\n|", "dd", "  a\n|b"},
        {"|  abc\nx", "cchi<Esc>", "  h|i\nx"},
        {"a\n|  b\nc", "Sz<Esc>", "a\n  |z\nc"},
        {"|a\nb", ">>", "\t|a\nb"},
        {"|a\nb", "2>>", "\t|a\n\tb"},
        {"\t\t|a", "<<", "\t|a"},
        {"|a\nb\nc", ">j", "\t|a\n\tb\nc"},
        {"ab|cdef", "D", "a|b"},
        {"ab|cdef", "Cxy<Esc>", "abx|y"},
        {"|abc", "x", "|bc"},
        {"|abc", "2x", "|c"},
        {"ab|c", "x", "a|b"},
        {"a|bc\nd", "9x", "|a\nd"},
        {"abc|d", "X", "ab|d"},
        {"abc|d", "9X", "|d"},
        {"|abc", "X", "|abc"},
        {"|abc", "sX<Esc>", "|Xbc"},
        {"|abcd", "2sX<Esc>", "|Xcd"},
        {"|abc", "~", "A|bc"},
        {"|abC", "3~", "AB|c"},
        {"a|bc", "rx", "a|xc"},
        {"a|bcd", "3rx", "axx|x"},
        {"a|b c", "r<CR>", "a\n |c"},
    });
}

TEST(ViOperators, ChangeLinesAtTheEndOfTheText)
{
    // Lines that end the text keep its missing or present final line end.
    runViCases({
        {"|", "cc<Esc>", "|"},
        {"a\n|", "ccx<Esc>", "a\n|x"},
        {"a\n|b", "ccx<Esc>", "a\n|x"},
        {"a\n|b\n", "2ccx<Esc>", "a\n|x\n"},
        {"|a\nb\nc", "2ccx<Esc>", "|x\nc"},
    });
    // cc and S only delete: the register keeps what was yanked before.
    for (const char *keys : {"ccx<Esc>", "Sx<Esc>"}) {
        CViHarness h("k\n|ab");
        h.keys(viKeys("kyyj"));
        h.keys(viKeys(keys));
        EXPECT_EQ(h.vi().unnamedRegister().text, QStringLiteral("k\n")) << keys;
    }
}

TEST(ViOperators, YankDoesNotChangeText)
{
    CViHarness h("one |two three");
    h.keys(viKeys("yw"));
    EXPECT_EQ(h.vi().unnamedRegister().text, QStringLiteral("two "));
    EXPECT_EQ(h.vi().unnamedRegister().kind, 0);
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("one |two three"));
    h.keys(viKeys("yb"));
    EXPECT_EQ(h.vi().unnamedRegister().text, QStringLiteral("one "));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("|one two three"));
    EXPECT_EQ(h.vi().message, QStringLiteral("4 文字ヤンクしました。"));
}

TEST(ViOperators, JoinFollowsJoinSpace)
{
    struct Row {
        const char *value;
        std::vector<SViCase> cases;
    };
    const std::vector<Row> rows = {
        {"NONE", {{"|ab\n   cd", "J", "ab|cd"}, {"|ab\n\ncd", "3J", "ab|cd"}, {"|ab\n", "J", "a|b"}}},
        {"hanHan",
         {{"|ab\n   cd", "J", "ab| cd"}, {"|\n  cd", "J", "|cd"}, {"|ab\n", "J", "a|b"}, {"|ab\n   ", "J", "a|b"}}},
        {"hanZen", {{"|ab\n   cd", "J", "ab| cd"}, {"|\n  cd", "J", "| cd"}, {"|ab\n", "J", "ab| "}}},
        {"allways", {{"|ab\n   cd", "J", "ab| cd"}, {"|a\nb\nc", "3J", "a b| c"}, {"|\n", "J", "| "}}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.value);
        runViCases(r.cases, [&](CViHarness &h) {
            h.settings().setEnumByValueName(GE::joinSpace, QString::fromLatin1(r.value));
        });
    }
}

TEST(ViOperators, LastLineJoinDoesNothingWithoutNextLine)
{
    runViCases({{"a\n|b", "J", "a\n|b"}});
}

TEST(ViOperators, JoinOpensTheFoldItsLineHeads)
{
    runViCases({{"|{\na\n}\nx", "z%J", "{| a\n}\nx"}});
}

TEST(ViOperators, NumberCommands)
{
    runViCases({
        {"x = |7;", "5#+", "x = 1|2;"},
        {"|x = 7;", "#+", "|y = 7;"},  // a letter under the caret moves
        {"x = 1|0;", "3#-", "x = |7;"},
        {"x = |2;", "5#-", "x = -|3;"},
        {"x = -|3;", "##", "x = -|4;"},
        {"x = |7;", "#+.", "x = |9;"},
        {"a tr|ue b", "#!", "a fals|e b"},
        {"a |FALSE b", "#!", "a TRU|E b"},
        {"| no number", "#+", "| no number"},
    });
    CViHarness h("|x");
    h.keys(viKeys("33067#c"));
    ASSERT_EQ(h.commands.size(), 1);
    EXPECT_EQ(h.commands[0], 33067);
}

TEST(ViOperators, FieldCopyFromTheLineAbove)
{
    runViCases({
        {"abc,def,ghi\n    |", "=,", "abc,def,ghi\n    de|f"},
        {"abc,def\nx|", "=,", "abc,def\nxb|c"},
        {"ab\nxyz|", "=,", "ab\nxyz|"},
        {"abc,def\nx|", "=<Esc>", "abc,def\nx|"},
    });
}

TEST(ViOperators, ReplaceCharacters)
{
    // The replacement is the character n times; with overWriteCharByChar on
    // (the default) it takes n characters, never past the line end.
    runViCases({
        {"a|bc", "9rx", "axxxxxxxx|x"},
        {"a|bcd", "2r<CR>", "a\n\n|d"},
        {"a|bc", "r<Esc>", "a|bc"},
        {"a|bc", "r\x01", "a|bc"},
        {"|あい", "rx", "|xい"},
        {"a|bcd", "vlrx", "a|xxd"},
    });
    // Off: as many characters as the replacement's width covers, none when
    // the first is wider.
    runViCases(
        {
            {"|あい", "rx", "|xあい"},
            {"|あい", "2rx", "x|xい"},
            {"|abc", "rあ", "|あc"},
            {"|aあ", "rあ", "|ああ"},
        },
        [](CViHarness &h) { h.settings().bools[GB::overWriteCharByChar] = 0; });
}

TEST(ViOperators, PutOverASelectionKeepsTheSelectedText)
{
    for (const char *keys : {"vlp", "vlP"}) {
        CViHarness h("a|bcd");
        h.vi().setRegister(0, QStringLiteral("XY"), 0);
        h.keys(viKeys(keys));
        EXPECT_EQ(h.textWithCaret(), QStringLiteral("aX|Yd")) << keys;
        EXPECT_EQ(h.vi().unnamedRegister().text, QStringLiteral("bc")) << keys;
    }
    // Edge cases of the put: counts repeat a character-wise text; 3dd on the
    // last two lines takes both into register 1.
    runViCases({{"x|y", "2p", "xyabcab|c"}}, [](CViHarness &h) { h.vi().setRegister(0, QStringLiteral("abc"), 0); });
    CViHarness h("a\n|b\nc");
    h.keys(viKeys("3dd"));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("|a"));
    EXPECT_EQ(h.vi().registerAt(1).text, QStringLiteral("b\nc"));
}
