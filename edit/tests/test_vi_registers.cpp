// Registers (named, appending, numbered ring, digits as names), puts with
// and without a final newline, the clipboard with commonCbYb, and the '.'
// repeat.

#include "vitable.h"

#include "settings/globalsettings.h"

// A lower-case name replaces its register and an upper-case one appends to it; registerAt() takes
// an index, where the letters start at 10 for a.
TEST(ViRegisters, NamedAppendingAndNumbered)
{
    CViHarness h("|one\ntwo\nthree\n");
    h.keys(viKeys("\"ayy"));
    EXPECT_EQ(h.vi().registerAt(10).text, QStringLiteral("one\n"));
    EXPECT_EQ(h.vi().registerAt(10).kind, 1);
    // The caret is now on "two", so appending leaves "one\ntwo\n", and the text stays line-wise.
    // The lower-case yank after it drops both lines and keeps only "two\n".
    h.keys(viKeys("j\"Ayy"));
    EXPECT_EQ(h.vi().registerAt(10).text, QStringLiteral("one\ntwo\n"));
    EXPECT_EQ(h.vi().registerAt(10).kind, 1);
    h.keys(viKeys("\"ayy"));
    EXPECT_EQ(h.vi().registerAt(10).text, QStringLiteral("two\n"));
    // Digits are ordinary names.
    h.keys(viKeys("\"5yy"));
    EXPECT_EQ(h.vi().registerAt(5).text, QStringLiteral("two\n"));
    // Every yank so far named a register, and such a yank leaves the unnamed one untouched.
    EXPECT_TRUE(h.vi().unnamedRegister().text.isEmpty());
    // The 5 was taken as a name and not as a count: two lines were left to yank, but the message
    // tells of one.
    EXPECT_EQ(h.vi().message, QStringLiteral("1 行ヤンクしました。"));
    h.keys(viKeys("gg2yy"));
    EXPECT_EQ(h.vi().message, QStringLiteral("2 行ヤンクしました。"));
}

// The message gives the lines really taken, not the count typed: 5yy on two lines says 2. The
// empty line after a final line end is not counted, so 9yy on "ab\ncd\n" says 2 as well.
TEST(ViRegisters, LineYankTellsTheLinesItTook)
{
    const struct {
        const char *before, *keys;
        int lines;
    } cases[] = {
        {"|ab", "yy", 1},
        {"|ab\ncd", "5yy", 2},
        {"ab\n|cd", "yy", 1},
        {"|ab\ncd\n", "2yy", 2},
        {"|ab\ncd\n", "9yy", 2},
        {"|ab\ncd", "yj", 2},
        {"|ab", "Vy", 1},
        {"|ab\ncd", "VjY", 2},
    };
    for (const auto &c : cases) {
        CViHarness h(QString::fromUtf8(c.before));
        h.keys(viKeys(c.keys));
        EXPECT_EQ(h.vi().message, QStringLiteral("%1 行ヤンクしました。").arg(c.lines)) << c.before << " " << c.keys;
    }
}

TEST(ViRegisters, DeletedLinesShiftTheNumberedRing)
{
    CViHarness h("|a\nb\nc\nd\n");
    // setRegister() takes the character of the key, while registerAt() takes an index, so u'0' is
    // read back at index 0. A plain 0 as the name, as in the put tests, means the unnamed
    // register.
    h.vi().setRegister(u'0', QStringLiteral("zero"), 0);
    h.keys(viKeys("dd"));
    EXPECT_EQ(h.vi().registerAt(1).text, QStringLiteral("a\n"));
    h.keys(viKeys("dd"));
    EXPECT_EQ(h.vi().registerAt(1).text, QStringLiteral("b\n"));
    EXPECT_EQ(h.vi().registerAt(2).text, QStringLiteral("a\n"));
    EXPECT_EQ(h.vi().registerAt(0).text, QStringLiteral("zero"));  // never written by the ring
    // A named register bypasses the ring.
    h.keys(viKeys("\"qdd"));
    EXPECT_EQ(h.vi().registerAt(1).text, QStringLiteral("b\n"));
    // Letters follow the ten digits, so q is at 10 + 16 = 26.
    EXPECT_EQ(h.vi().registerAt(10 + ('q' - 'a')).text, QStringLiteral("c\n"));
    // The ring drops register 9.
    for (int i = 0; i < 12; ++i)
        h.vi().pushNumberedRegister(QString::number(i), 0, {});
    // After pushing "0" to "11", register n holds 12 - n: 11 in the first, 3 in the ninth. The
    // older entries, "a\n" and "b\n" among them, have fallen off the end.
    EXPECT_EQ(h.vi().registerAt(1).text, QStringLiteral("11"));
    EXPECT_EQ(h.vi().registerAt(9).text, QStringLiteral("3"));
    // The keys name the same registers after the ring went round.
    h.keys(viKeys("\"9p\"1p"));
    // "9p puts 3 after the d and leaves the caret on it; "1p then puts 11 after that 3, which
    // gives d311 with the caret on the last character put.
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("d31|1\n"));
}

// The count is cut to the two lines left. The line end before them goes too, so "a" ends the text,
// yet the register holds "b\nc" without it.
TEST(ViRegisters, LastTwoLinesDeletedByCountGoToRegisterOne)
{
    CViHarness h("a\n|b\nc");
    h.keys(viKeys("3dd"));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("|a"));
    EXPECT_EQ(h.vi().registerAt(1).text, QStringLiteral("b\nc"));
}

TEST(ViRegisters, CharacterwiseYankBetweenLineStartsIsLinewise)
{
    CViHarness h("|ab\ncd\n\nef");
    // Lines count from 1 and columns from 0, and the end is exclusive. Both ends are in column 0,
    // so whole lines are covered and the kind becomes 1 although line-wise was not asked for.
    h.vi().yankRange(SLayoutPos(1, 0), SLayoutPos(3, 0), false, false);
    EXPECT_EQ(h.vi().unnamedRegister().kind, 1);
    EXPECT_EQ(h.vi().unnamedRegister().text, QStringLiteral("ab\ncd\n"));
    EXPECT_EQ(h.vi().message, QStringLiteral("2 行ヤンクしました。"));
    // Starting one column later no longer covers whole lines, so the text stays character-wise
    // even though it ends at a line start.
    h.vi().yankRange(SLayoutPos(1, 1), SLayoutPos(3, 0), false, false);
    EXPECT_EQ(h.vi().unnamedRegister().kind, 0);
    // '}' is a line-wise motion: the empty line is taken too.
    h.keys(viKeys("y}"));
    EXPECT_EQ(h.vi().unnamedRegister().kind, 1);
    EXPECT_EQ(h.vi().unnamedRegister().text, QStringLiteral("ab\ncd\n\n"));
}

TEST(ViPut, CharacterwiseAndLinewise)
{
    auto abc = [](CViHarness &h) { h.vi().setRegister(0, QStringLiteral("abc"), 0); };
    // The caret ends on the last character put, also after a count.
    runViCases(
        {
            {"x|y", "p", "xyab|c"},
            {"x|y", "2p", "xyabcab|c"},
            {"x|y", "P", "xab|cy"},
            {"|", "p", "ab|c"},
        },
        abc);
    // The caret stays at the start of the first put line.
    auto line = [](CViHarness &h) { h.vi().setRegister(0, QStringLiteral("  L\n"), 1); };
    // Line-wise text never splits the line of the caret: p goes below it and P above it, whatever
    // the column. With a count the caret is on the first copy.
    runViCases(
        {
            {"a|b\nc", "p", "ab\n|  L\nc"},
            {"a|b\nc", "P", "|  L\nab\nc"},
            {"a|b\nc", "2p", "ab\n|  L\n  L\nc"},
            // After a last line without a line end, one is added first.
            {"ab\n|c", "p", "ab\nc\n|  L\n"},
            {"ab\n|c\n", "p", "ab\nc\n|  L\n"},
        },
        line);
    // Line-wise text without a final line end (yanked from the last line).
    auto bare = [](CViHarness &h) { h.vi().setRegister(0, QStringLiteral("L"), 1); };
    // Between lines the missing line end is supplied. After the last line it goes in front of the
    // text instead, so the result still ends without one.
    runViCases(
        {
            {"a|b\nc", "p", "ab\n|L\nc"},
            {"a|b\nc", "P", "|L\nab\nc"},
            {"ab\n|c", "p", "ab\nc\n|L"},
        },
        bare);
}

TEST(ViPut, YankThenPut)
{
    // In the ddp row the register holds "a\n" and "b" has no line end: one is added before the
    // put, and the text then ends with the register's own.
    runViCases({
        {"|one\ntwo", "yyp", "one\n|one\ntwo"},
        {"one\n|two", "yyp", "one\ntwo\n|two"},
        {"one\n|two\n", "yyP", "one\n|two\ntwo\n"},
        {"|one two", "ywP", "one| one two"},
        {"|one two", "dwP", "one| two"},
        {"|a\nb", "ddp", "b\n|a\n"},
    });
}

TEST(ViPut, LastLineYankPutAddsLineEndInOneUndoStep)
{
    CViHarness h("a\n|b");
    h.keys(viKeys("yyp"));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("a\nb\n|b"));
    // A single u must take back both the added line end and the put line.
    h.keys(viKeys("u"));
    EXPECT_EQ(h.text(), QStringLiteral("a\nb"));
}

TEST(ViPut, ClipboardWithCommonCbYb)
{
    CViHarness h("|one\ntwo");
    h.settings().bools[GB::commonCbYb] = 1;
    h.keys(viKeys("yy"));
    EXPECT_EQ(h.clipboard, QStringLiteral("one\n"));
    // The format travels with the text and marks it as whole lines, which is why the p below puts
    // it under "two" and not inside it.
    EXPECT_EQ(h.clipboardFormat, int(ClipboardLineText));
    h.keys(viKeys("jp"));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("one\ntwo\n|one\n"));
    // Another program's text pastes character-wise.
    h.clipboard = QStringLiteral("XY");
    h.clipboardFormat = ClipboardPlain;
    h.keys(viKeys("ggP"));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("X|Yone\ntwo\none\n"));
    // A named register ignores the clipboard.
    h.vi().setRegister(u'b', QStringLiteral("R"), 0);
    h.keys(viKeys("\"bP"));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("X|RYone\ntwo\none\n"));
}

TEST(ViDot, RepeatsWithCounts)
{
    // A count given to the dot replaces the recorded one and is kept: 3x5.. asks for 3 + 5 + 5
    // characters and empties the twelve, where falling back to 3 would leave one. Without a new
    // count the old one is used again, so 2d3w. deletes six words twice.
    runViCases({
        {"|abcdefghij", "3x.", "|ghij"},
        {"|abcdefghij", "3x5.", "|ij"},
        {"|abcdefghijkl", "3x5..", "|"},
        {"|a b c d e f g", "dw.", "|c d e f g"},
        {"|a b c d e f g", "2dw.", "|e f g"},
        {"|a b c d e f g h i j k l m", "2d3w.", "|m"},
        {"|", "3iab<Esc>.", "ababaababa|bb"},
        {"|x", "ay<Esc>.", "xy|y"},
        {"|a\nb", "ox<Esc>j.", "a\nx\nb\n|x"},
        {"|one two", "cwX<Esc>w.", "X |X"},
        {"|abc", "rx.", "|xbc"},
        {"|abc", "rxl.", "x|xc"},
        {"|a\nb\nc", "J.", "a b| c"},
        {"|a\nb\nc\nd", "dd.", "|c\nd"},
        {"|abc", "~.", "AB|c"},
        {"|abcdef", "Rxy<Esc>l.", "xyx|yef"},
        {"|a\nb", ">>j.", "\ta\n\t|b"},
    });
}

TEST(ViDot, RegisterOfTheRecordIsReplayed)
{
    CViHarness h("|a\nb\nc\n");
    // The dot deletes into register a again. The name is lower-case, so "b\n" replaces "a\n"
    // there.
    h.keys(viKeys("\"add."));
    EXPECT_EQ(h.vi().registerAt(10).text, QStringLiteral("b\n"));
    EXPECT_EQ(h.text(), QStringLiteral("c\n"));
}
