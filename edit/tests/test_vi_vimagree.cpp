// Cases where vi commands must end as vim ends them: changes to a word's
// end, repeats of inserts that typed nothing, line-wise ranges at the end of
// the text, changes over empty ranges, dgg and friends, and where the caret
// rests after a line-wise delete. The expected texts were made with vim.

#include "vitable.h"

TEST(ViVimAgree, ChangeWordStopsAtTheWordEnd)
{
    runViCases({
        {"|ab cd", "cWX<Esc>", "|X cd"},
        {"|a.b  cd", "cWX<Esc>", "|X  cd"},
        {"|ab cd ef", "2cWX<Esc>", "|X ef"},
        {"x |ab\ncd", "cWX<Esc>", "x |X\ncd"},
        {"|ab cd", "cwX<Esc>", "|X cd"},
    });
}

TEST(ViVimAgree, RepeatedInsertsThatTypedNothing)
{
    runViCases({
        // An open-line with no typed text still opens a line when repeated.
        {"|ab\ncd", "o<Esc>.", "ab\n\n|\ncd"},
        {"|ab\ncd", "O<Esc>.", "|\n\nab\ncd"},
        // After any repeated insert the caret steps left as after Esc.
        {"|abc", "A<Esc>.x", "a|b"},
        {"|abc", "AX<Esc>.x", "abc|X"},
        {"a|bc", "i<Esc>.x", "|bc"},
        {"|abc", "a<Esc>.", "|abc"},
    });
}

TEST(ViVimAgree, FirstNonBlankOnABlankLine)
{
    runViCases({
        {"|ab\n  ", "ddx", "| "},
        {"|  ", "^x", "| "},
        {"x\n|\t\t", "dd", "|x"},
    });
}

TEST(ViVimAgree, LineWiseRangeEndingAtTheLastLine)
{
    // The line end before the range goes with it, as with 2dd.
    runViCases({
        {"a\n|b\nc", "dj", "|a"},
        {"a\nb\n|c", "dk", "|a"},
        {"a\n|b\nc", "dG", "|a"},
        {"a\n|b\nc", "cjX<Esc>", "a\n|X"},
        {"a\n|b\nc", "cGX<Esc>", "a\n|X"},
        {"a\n|b\nc\n", "dj", "|a\n"},
        {"a\n|b\nc", "2dd", "|a"},
    });
}

TEST(ViVimAgree, PutBelowTheEmptiedText)
{
    runViCases({
        {"|x", "ddp", "\n|x"},
        {"|x\n", "ddp", "\n|x\n"},
        {"|x", "ddP", "|x\n"},
    });
}

TEST(ViVimAgree, ChangeOverAnEmptyRangeStillInserts)
{
    runViCases({
        {"a\n|\nb", "cwX<Esc>", "a\n|X\nb"},
        {"|ab", "c0X<Esc>", "|Xab"},
        {"|ab", "chX<Esc>", "|Xab"},
        {"a\n|", "cwX<Esc>", "a\n|X"},
    });
    // Keys typed after the change are text, never commands.
    CViHarness h("a\n|\nb");
    h.keys(viKeys("cwdd"));
    EXPECT_EQ(h.vi().mode, CViEngine::ModeInsert);
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("a\ndd|\nb"));
}

TEST(ViVimAgree, OperatorsToTheFirstLine)
{
    runViCases({
        {"a\nb\n|c", "dgg", "|"},
        {"a\n|b\nc", "dgg", "|c"},
        {"a\nb\n|c", "yggP", "|a\nb\nc\na\nb\nc"},
        {"a\nb\n|c", "cggX<Esc>", "|X"},
        {"a\nb\n|c\nd", "dggx", "|"},
    });
}

TEST(ViVimAgree, DeleteWordFromAnEmptyLine)
{
    runViCases({
        {"a\n|\n  x", "dw", "a\n  |x"},
        {"a\n|\nx", "dw", "a\n|x"},
        {"a\n|\n\nx", "dw", "a\n|\nx"},
    });
}

TEST(ViVimAgree, CaretAfterALineWiseDeleteAtTheEnd)
{
    runViCases({
        {"a\nb\n|c\n", "dddd", "|a\n"},
        {"1\n2\n3\n|4\n", "ddk.", "1\n|3\n"},
        {"a\n  b\n|c\n", "dd", "a\n  |b\n"},
        {"a\n|b\nc\n", "2dd", "|a\n"},
    });
}
