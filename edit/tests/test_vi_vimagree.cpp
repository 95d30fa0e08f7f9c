// Cases where vi commands must end as vim ends them: changes to a word's
// end, repeats of inserts that typed nothing, line-wise ranges at the end of
// the text, changes over empty ranges, dgg and friends, and where the caret
// rests after a line-wise delete. The expected texts were made with vim.

#include "vitable.h"

#include "settings/typesettings.h"

#include <QFile>
#include <QTemporaryDir>

#include <chrono>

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

TEST(ViVimAgree, CountedRepeatOfAnInsert)
{
    runViCases({
        {"|ab", "2Axy<Esc>3.", "abxyxyxyxyx|y"},
        {"|ab", "ax<Esc>5.", "axxxxx|xb"},
        {"|ab", "3ia-b<Esc>2.", "a-ba-ba-a-ba-|bbab"},
        {"ab\n|cd", "oxy<Esc>3.", "ab\ncd\nxy\nxy\nxy\nx|y"},
        {"ab\n|cd", "Oxy<Esc>2.", "ab\nxy\nx|y\nxy\ncd"},
        {"ab\n|cd", "2oa<Esc>3.", "ab\ncd\na\na\na\na\n|a"},
        {"ab\n|cd", "ox<CR>y<Esc>2.", "ab\ncd\nx\ny\nx\ny\nx\n|y"},
    });
    // With line ends and the automatic indent (vim with 'autoindent').
    {
        CViHarness h("|  ab");
        h.typeSettings().bools[TB::autoIndent] = 1;
        h.keys(viKeys("Ax<CR>y<Esc>3."));
        EXPECT_EQ(h.textWithCaret(), QStringLiteral("  abx\n  yx\n  yx\n  yx\n  |y"));
        h.keys(viKeys("u"));
        h.keys(viKeys("A,<CR>z<Esc>1000."));
        EXPECT_EQ(h.text(),
                  QStringLiteral("  abx\n  y,") + QStringLiteral("\n  z,").repeated(1000) + QStringLiteral("\n  z"));
    }
    // Keys with a typing rule (here none applies): as typed, and the later
    // repeats at once also at the end of a long line, which the rule of
    // every colon typed read before (seconds for a count of thousands).
    runViCases({
        {"|ab", "a:x<Esc>3.", "a:x:x:x:|xb"},
        {"|ab", "a#{}<Esc>2.", "a#{}#{}#{|}b"},
    });
    {
        CViHarness h(QString(999999, QChar(u'b')) + QStringLiteral("|b"));
        h.keys(viKeys("a:x<Esc>"));
        const auto t0 = std::chrono::steady_clock::now();
        h.keys(viKeys("20000."));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        EXPECT_EQ(h.text(), QString(1000000, QChar(u'b')) + QStringLiteral(":x").repeated(20001));
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        EXPECT_LT(seconds, 30.0);
#else
        EXPECT_LT(seconds, 2.0);
#endif
    }
    // A count larger than the line: the repeats after the first are one
    // insertion, the text as key by key.
    CViHarness h("|ab");
    h.keys(viKeys("Axy<Esc>4000."));
    EXPECT_EQ(h.text(), QStringLiteral("ab") + QStringLiteral("xy").repeated(4001));
    EXPECT_EQ(h.core().getCursorPos().offset, 2 + 2 * 4001 - 1);
}

// A dot repeat of an overwrite with a count: the first repeat as typed, the
// others at once (rows from vim 9), within the line and past its end.
TEST(ViVimAgree, CountedRepeatOfAnOverwrite)
{
    runViCases({
        {"|123456789", "Rab<Esc>3.", "aababa|b89"},
        {"|12345", "Rab<Esc>3.", "aababa|b"},
        {"|123456789", "2Rab<Esc>2.", "abaaba|b89"},
        {"|12345", "2Rab<Esc>2.", "abaaba|b"},
        {"|123456789", "Rabc<Esc>4.", "ababcabcabcab|c"},
    });
    CViHarness h("|12345");
    h.keys(viKeys("Rab<Esc>4000."));
    EXPECT_EQ(h.text(), QStringLiteral("a") + QStringLiteral("ab").repeated(4000));
    EXPECT_EQ(h.core().getCursorPos().offset, 8000);
}

// A count of E beyond the last WORD stops at the text's end (vim 9).
TEST(ViVimAgree, CountedBigWordEndStopsAtTheEnd)
{
    runViCases({
        {"|ab cd\nef", "3E", "ab cd\ne|f"},
        {"|ab cd\nef", "1000000E", "ab cd\ne|f"},
        {"|ab cd\nef", "d1000000E", "|"},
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
        // A count goes on over the words of the next lines.
        {"a\n|\nfoo bar baz", "2dw", "a\n|bar baz"},
        {"a\n|\nfoo bar baz", "d2w", "a\n|bar baz"},
        // The caret rests on the last blank of an all-blank line.
        {"a\n|\n  \nx", "dw", "a\n | \nx"},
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

TEST(ViVimAgree, WordMotionsUnderAnOperatorStopAtTheLineEnd)
{
    runViCases({
        {"|ab  \n\tcd", "dW", "|\n\tcd"},
        {"|ab  \n\tcd", "yWP", "ab | ab  \n\tcd"},
        {"|a.b \ncd", "dW", "|\ncd"},
        // From an empty line the motion ends at the next line's start: the
        // empty line is yanked as a line.
        {"|\n ab", "\"byw\"bP", "|\n\n ab"},
        {"|\n ab", "ywP", "|\n\n ab"},
    });
}

TEST(ViVimAgree, CountedOpenAboveRepeatsTheLine)
{
    runViCases({
        {"|ab\ncd", "3Oxy<Esc>", "xy\nxy\nx|y\nab\ncd"},
        {"ab\n|cd", "2Oz<Esc>", "ab\nz\n|z\ncd"},
        {"|ab\ncd", "3oxy<Esc>", "ab\nxy\nxy\nx|y\ncd"},
        // Lines in the typed text, and the dot command repeating the whole.
        {"|ab\ncd", "3oa<CR>b<Esc>", "ab\na\nb\na\nb\na\n|b\ncd"},
        {"|ab\ncd", "2Oa<CR>b<Esc>", "a\nb\na\n|b\nab\ncd"},
        {"|ab\ncd", "3oxy<Esc>j.", "ab\nxy\nxy\nxy\ncd\nxy\nxy\nx|y"},
    });
}

TEST(ViVimAgree, ReplaceKeepsTheMarksOnTheReplacedCharacters)
{
    runViCases({
        {"x|yz", "mbrZ$`bx", "x|z"},
        {"a\nx|yz", "mbrZgg'bx", "a\n|Zz"},
        {"|wxyz", "lmb0l3rQ0`bx", "w|QQ"},
    });
}

TEST(ViVimAgree, ShiftsAddOrRemoveOneIndentStep)
{
    runViCases({
        {"|\t  a", "<<", "  |a"},
        {"|  a", ">>", "\t  |a"},
        {"| a\nb", "Vj>", "\t |a\n\tb"},
        {"| a\nb", ":%><CR>", "\t |a\n\tb"},
        {"|  a", ":><CR>", "\t  |a"},
        {"|\t  a", ":<<CR>", "  |a"},
    });
}

TEST(ViVimAgree, AddressOffsetsAfterPatternsAndMarks)
{
    runViCases({
        {"|a\nfoo\nb\nc", ":/foo/+1d<CR>", "a\nfoo\n|c"},
        {"|a\nfoo\nb\nc", ":/foo/+d<CR>", "a\nfoo\n|c"},
        {"|a\nfoo\nb\nc", ":?c?-1d<CR>", "a\nfoo\n|c"},
        {"|a\nfoo\nb\nc", "jmagg:'a+1d<CR>", "a\nfoo\n|c"},
        {"|a\nfoo\nb\nc", ":1,/foo/+1d<CR>", "|c"},
        {"|a\nfoo\nb\nc\nd", ":/foo/+1-1+2d<CR>", "a\nfoo\nb\n|d"},
    });
}

TEST(ViVimAgree, MoveAndSortAddNoFinalLineEnd)
{
    runViCases({
        {"|a\nb\nc", ":%m0<CR>", "|a\nb\nc"},
        {"|a\nb\nc", ":sort<CR>", "|a\nb\nc"},
        {"|c\nb\na", ":sort<CR>", "|a\nb\nc"},
        {"|c\na\nb\n", ":sort<CR>", "|a\nb\nc\n"},
        {"|a\nb\nc", ":1m$<CR>", "b\nc\n|a"},
    });
}

// A copy or move to the end of a text without a final line end: the
// copied lines go after a line break; an empty line among them stays a line
// that $ counts, so that the next copy lands after it.
TEST(ViVimAgree, CopiedEmptyLinesAtTheEndStayLines)
{
    runViCases({
        {"|a\nb", ":2t$<CR>", "a\nb\n|b"},
        {"|a\n\nb", ":t$<CR>", "a\n\nb\n|a"},
        {"|a\n\nb", ":2t0<CR>", "|\na\n\nb"},
        {"|a\n\nb", ":2t1<CR>", "a\n|\n\nb"},
        {"|a\n\nb", ":3t2<CR>", "a\n\n|b\nb"},
        {"|a\n\nb\n", ":2t$<CR>", "a\n\nb\n|\n"},
        {"|a\nb\n", ":2t$<CR>", "a\nb\n|b\n"},
        {"|a\n\nb\n\nc", ":g/^$/m$<CR>", "a\nb\nc\n\n|"},
        {"|a\n\nb\n\nc", ":g/^/m$<CR>", "a\n\nb\n\n|c"},
        {"|a\n\nb\n\nc", ":2;+1t$<CR>", "a\n\nb\n\nc\n\n|b"},
        {"|a\n\nb\n\nc", ":2;+1m$<CR>", "a\n\nc\n\n|b"},
    });
    // Where the copy leaves an empty last line, vim keeps it as a last line
    // without a line end; this text has no such line, so the copied empty
    // line keeps its line end. The texts are vim's, plus that line end.
    const SViCase emptyLast[] = {
        {"|\nb", ":1t$<CR>", "\nb\n|"},
        {"|\nb", ":1t$<CR>:2t$<CR>", "\nb\n\n|b"},
        {"|\nb", ":t$<CR>:t$<CR>", "\nb\n\n|"},
        {"|a\n\nb", ":2t$<CR>", "a\n\nb\n|"},
        {"|a\n\nb", ":2t$<CR>:1t$<CR>", "a\n\nb\n\n|a"},
        {"|a\n\nb", ":2m$<CR>", "a\nb\n|"},
        {"|a\n\nb", ":2m$<CR>:1t$<CR>", "a\nb\n\n|a"},
        {"|\na\nb", ":1m$<CR>", "a\nb\n|"},
        {"|\na\nb", ":1m$<CR>:1t$<CR>", "a\nb\n\n|a"},
        {"|a\n\n\nb", ":2,3t$<CR>", "a\n\n\nb\n\n|"},
        {"|a\n\n\nb", ":2,3m$<CR>", "a\nb\n\n|"},
        {"|a\n\nb\n\nc", ":3;+1m$<CR>", "a\n\nc\nb\n|"},
        {"|a\n\nb\n\nc", ":1,3v/x/t$<CR>", "a\n\nb\n\nc\na\n\n|b"},
        {"|a\n\nb\n\nc", ":%v/x/t$<CR>", "a\n\nb\n\nc\na\n\nb\n\n|c"},
        {"|a\n\nb\n\nc", ":g/^$/t$<CR>", "a\n\nb\n\nc\n\n|"},
        {"|\n\nb", ":1,2v/x/t$<CR>", "\n\nb\n\n|"},
        {"|a\nb\n\nc", ":3t$<CR>:2t$<CR>", "a\nb\n\nc\n\n|b"},
    };
    // In a text of CR LF lines the line break put in is CR LF too.
    const SViCase crlf[] = {
        {"|a\r\n\r\nb", ":1t$<CR>", "a\r\n\r\nb\r\n|a"},
        {"|a\r\n\r\nb", ":2t$<CR>", "a\r\n\r\nb\r\n|\r\n"},
        {"|a\r\n\r\nb", ":2m$<CR>", "a\r\nb\r\n|\r\n"},
        {"|a\r\n\r\nb", ":3t0<CR>", "|b\r\na\r\n\r\nb"},
    };
    for (const SViCase &c : crlf) {
        CViHarness h(QString::fromUtf8(c.before));
        h.engine().setNewlineCode(NewlineCrLf);
        h.keys(viKeys(c.keys));
        EXPECT_EQ(h.textWithCaret().toStdString(), std::string(c.after)) << c.keys;
        h.undoAll();
        EXPECT_EQ(h.text(), withoutBar(c.before)) << c.keys;
    }
    for (const SViCase &c : emptyLast) {
        const std::string after = std::string(c.after) + "\n";
        runViCases({{c.before, c.keys, after.c_str()}});
    }
}

TEST(ViVimAgree, ReadIsOneUndoStepWithTheLineEndItAdds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("read.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("xy\n");
    f.close();
    const std::string read = ":r " + path.toStdString() + "<CR>";
    // The integrity check undoes the read in one step: the line end added
    // before it goes too.
    runViCases({
        {"ab\n|cd", read.c_str(), "ab\ncd\nxy\n|"},
        {"|ab\ncd", read.c_str(), "ab\nxy\n|cd"},
    });
}

TEST(ViVimAgree, AnEditEndsTheVisualSelection)
{
    runViCases({
        {"|abc\ndef", "vlJix<Esc>", "abc|x def"},
        {"|abc\ndef", "Vj~ix<Esc>", "|xABC\nDEF"},
        {"|abc\ndef", "vl~x", "|Bc\ndef"},
        {"|abc\ndef", "vl~ix<Esc>", "|xABc\ndef"},
    });
}

// V on the empty line after a final line end, or on an empty text, selects
// nothing; an operator typed then still acts at once (on that line) and
// ends visual mode, so the keys after it are commands of their own: k only
// moves, i inserts, Z is no text (vim 9, the text's lines without a final
// line end).
TEST(ViVimAgree, AVisualOperatorOverNothingSelectedEndsVisualMode)
{
    runViCases({
        {"ab\ncd\n|", "Vdk", "|ab\ncd"},
        {"|abc", "ddV>ix<Esc>", "|x"},
        {"|", "VrZ", "|"},
        {"|", "VrZix<Esc>", "|x"},
        {"ab\n|", "VcX<Esc>", "ab\n|X"},
        {"ab\n|", "V>ix<Esc>", "ab\n|x"},
        {"ab\n|", "V~ix<Esc>", "ab\n|x"},
        {"ab\n|", "Voix<Esc>", "ab\n|x"},
        // Lines up to the empty last line take it along.
        {"ab\n|ab\n", "Vjdix<Esc>", "|xab"},
        {"ab\ncd\n|", "Vkd", "|ab"},
        {"ab\n|", "vdk", "|ab\n"},
        // p and P put in the place of the line V covers; yy yanks it as an
        // empty line.
        {"|xy\n", "yyjVp", "xy\n|xy"},
        {"|ab", "yyddVP", "|ab"},
        {"ab\n|", "yykp", "ab\n|\n"},
    });
    for (const char *keys : {"Vd", "V>", "VrZ", "Vy", "V~", "vd", "vy"}) {
        CViHarness h("ab\ncd\n|");
        h.keys(viKeys(keys));
        EXPECT_EQ(h.vi().visualMode, 0) << keys;
        EXPECT_EQ(h.vi().pendingOperator, 0) << keys;
        EXPECT_EQ(h.core().selectionKind, SelectionNone) << keys;
    }
    // Refused by a read-only text: visual mode ends all the same.
    CViHarness h("ab\ncd\n|");
    h.editableOverride = false;
    h.keys(viKeys("Vd"));
    EXPECT_EQ(h.vi().visualMode, 0);
    h.keys(viKeys("k"));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("ab\n|cd\n"));
}

// An operator over a box acts on the box at once: the key after it is a
// command of its own (box mode: the view's, turned on here as F5 does).
TEST(ViVimAgree, AnOperatorOverABoxNeverWaitsForAMotion)
{
    const SViCase cases[] = {
        {"|abc\ndef\nghi", "jldix<Esc>", "|xc\nf\nghi"},
        {"|abc\ndef\nghi", "jlyjx", "abc\n|ef\nghi"},
        // (c types on the box's first line only; vim types on every line.)
        {"|abc\ndef\nghi", "jlcX<Esc>jx", "Xc\n|\nghi"},
    };
    for (const SViCase &c : cases) {
        CViHarness h;
        h.setText(QString::fromUtf8(c.before));
        h.setBoxMode(true);
        h.keys(viKeys(c.keys));
        EXPECT_EQ(h.textWithCaret().toStdString(), std::string(c.after)) << c.keys;
        EXPECT_FALSE(h.box) << c.keys;
        EXPECT_EQ(h.vi().pendingOperator, 0) << c.keys;
        h.undoAll();
        EXPECT_EQ(h.text(), withoutBar(c.before)) << c.keys;
    }
}

// Every edit key typed right after v ends visual mode as vim does, so the
// next motion does not extend a selection that the next x or insert would
// replace; then the same with a motion between v and the edit.
TEST(ViVimAgree, AnEditRightAfterVEndsTheSelection)
{
    runViCases({
        {"|abc def ghi", "v~wx", "Abc |ef ghi"},
        {"|abc def ghi", "v~ix<Esc>", "|xAbc def ghi"},
        {"|abc def ghi", "v~Ix<Esc>", "|xAbc def ghi"},
        {"|abc def ghi", "vJwx", "abc |ef ghi"},
        {"|abc def ghi", "vJix<Esc>", "|xabc def ghi"},
        {"|abc def\nghi", "vJwx", "abc def |hi"},
        {"|abc def\nghi", "vJix<Esc>", "abc def|x ghi"},
        {"|abc def ghi", "vdwx", "bc |ef ghi"},
        {"|abc def ghi", "vxwx", "bc |ef ghi"},
        {"|abc def ghi", "vxix<Esc>", "|xbc def ghi"},
        {"|abc def ghi", "vcX<Esc>wx", "Xbc |ef ghi"},
        {"|abc def ghi", "vsX<Esc>wx", "Xbc |ef ghi"},
        {"|abc def ghi", "vrXwx", "Xbc |ef ghi"},
        {"|abc def ghi", "vrXix<Esc>", "|xXbc def ghi"},
        {"|abc def ghi", "vywx", "abc |ef ghi"},
        {"|abc def ghi", "vyix<Esc>", "|xabc def ghi"},
        {"|abc def ghi", "ylwvpwx", "abc aef |hi"},
        {"|abc def ghi", "ylwvPwx", "abc aef |hi"},
        {"|abc def ghi", "ylwvpix<Esc>", "abc |xaef ghi"},
        {"|abc def ghi", "\"aylwv\"apwx", "abc aef |hi"},
        {"|\tabc def", "v>wx", "\t\tabc |ef"},
        {"|\t\tabc def", "v<wx", "\tabc |ef"},
        {"|abc def ghi", "vuwx", "abc |ef ghi"},
        {"|ABC DEF GHI", "vUwx", "ABC |EF GHI"},
        {"|abc def\nghi", "vYwx", "abc |ef\nghi"},
        {"|abc def\nghi", "vCX<Esc>wx", "X\n|hi"},
        {"|abc def\nghi", "vSX<Esc>wx", "X\n|hi"},
        {"|abc def ghi", "vIX<Esc>wx", "Xabc |ef ghi"},
        {"|abc def ghi", "v3~wx", "Abc |ef ghi"},
    });
    runViCases({
        {"|abc def ghi", "vl~wx", "ABc |ef ghi"},
        {"|abc def ghi", "vlJwx", "abc |ef ghi"},
        {"|abc def\nghi", "vlJwx", "abc def |hi"},
        {"|abc def ghi", "vldwx", "c |ef ghi"},
        {"|abc def ghi", "vlxwx", "c |ef ghi"},
        {"|abc def ghi", "vlcX<Esc>wx", "Xc |ef ghi"},
        {"|abc def ghi", "vlrXwx", "XXc |ef ghi"},
        {"|abc def ghi", "vlywx", "abc |ef ghi"},
        {"|abc def ghi", "ylwvlpwx", "abc af |hi"},
        {"|abc def ghi", "ylwvlPwx", "abc af |hi"},
        {"|\tabc def", "vl>wx", "\t\tabc |ef"},
        {"|abc def ghi", "vlIX<Esc>wx", "Xabc |ef ghi"},
        {"ab|c def ghi", "vhIX<Esc>wx", "Xabc |ef ghi"},
    });
}

TEST(ViVimAgree, TheSelectionRunsFromTheAnchorToTheCursor)
{
    runViCases({
        {"hello|oo x", "vhed", "hello| x"},
        {"hello|oo x", "vheld", "hello|x"},
        {"hello|oo x", "vheohd", "hell| x"},
        {"hello|oo x", "vheoy$P", "hellooo o|ox"},
    });
}

TEST(ViVimAgree, LinesPutOverSelectedLines)
{
    runViCases({
        {"|ab\ncd\nef\ngh", "yyjVp", "ab\n|ab\nef\ngh"},
        {"|ab\ncd\nef\ngh", "yyjVP", "ab\n|ab\nef\ngh"},
        {"|ab\ncd\nef\ngh", "yyGVp", "ab\ncd\nef\n|ab"},
        {"|ab\ncd\nef\ngh", "yyGVP", "ab\ncd\nef\n|ab"},
        {"|ab\ncd\nef\ngh\n", "yyjjjVp", "ab\ncd\nef\n|ab\n"},
        {"|ab", "yyVp", "|ab"},
        {"|ab\n", "yyVp", "|ab\n"},
    });
}

TEST(ViVimAgree, NoWordAfterTheCaretOnItsLine)
{
    // The line end is no word: the searches do nothing.
    runViCases({
        {"ab|  \ncd", "*", "ab|  \ncd"},
        {"ab|  \ncd", "g*", "ab|  \ncd"},
        {"ab|  \ncd", "g=", "ab|  \ncd"},
    });
}

TEST(ViVimAgree, ChangeWhoseMotionStaysStillInserts)
{
    runViCases({
        {"a\n|\nb", "clX<Esc>", "a\n|X\nb"},
        {"a\n|", "cWX<Esc>", "a\n|X"},
        {"a\n|", "ceX<Esc>", "a\n|X"},
        {"a\n|", "cEX<Esc>", "a\n|X"},
        {"|ab", "c/ab<CR>X<Esc>", "|Xab"},
        {"x |ab", "c/ab<CR>X<Esc>", "x |Xab"},
    });
}

TEST(ViVimAgree, SearchForTheLineEnd)
{
    // A match of the line end rests on the line's last character, and n goes
    // on to the next line's end.
    runViCases({
        {"|abc\ndef\nghi\n", "/\\n<CR>", "ab|c\ndef\nghi\n"},
        {"|abc\ndef\nghi\n", "/\\n<CR>n", "abc\nde|f\nghi\n"},
        {"|abc\ndef\nghi\n", "/\\n<CR>nn", "abc\ndef\ngh|i\n"},
    });
}

// A count repeats an insert that ends lines: the repeats go in as one run of
// lines and out again in one undo step. The text and the caret after the
// insert and after u are vim's (vim -u NONE -N -es, "nofixeol"); the redo
// (U here) gives the text back with the caret where the insert left it (vim's
// Ctrl-R rests at the start of the change, as it does after any redo).
TEST(ViVimAgree, CountedInsertOfManyLinesWithItsUndoAndRedo)
{
    // A text with a caret: head, then unit repeated n times, then tail.
    struct SRepeated {
        const char *head, *unit;
        int n;
        const char *tail;
        QString text() const
        {
            return QString::fromUtf8(head) + QString::fromUtf8(unit).repeated(n) + QString::fromUtf8(tail);
        }
    };
    const struct {
        const char *before, *keys;
        SRepeated inserted;
    } rows[] = {
        {"a|b\ncd", "40Ax<CR>y<Esc>", {"abx\n", "yx\n", 39, "|y\ncd"}},
        {"ab\nc|d\nef", "35ix<CR><Esc>", {"ab\nc", "x\n", 35, "|d\nef"}},
        {"a|b\ncd", "40ax<CR><CR>y<Esc>", {"abx\n\n", "yx\n\n", 39, "|y\ncd"}},
        {"ab\nc|d", "40Ax<CR><Esc>", {"ab\ncd", "x\n", 40, "|"}},
        {"|ab\ncd", "3000ix<CR><Esc>", {"", "x\n", 3000, "|ab\ncd"}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << r.before << " " << r.keys);
        CViHarness h(QString::fromUtf8(r.before));
        h.keys(viKeys(r.keys));
        EXPECT_EQ(h.textWithCaret(), r.inserted.text());
        h.keys(QStringLiteral("u"));
        EXPECT_EQ(h.textWithCaret(), QString::fromUtf8(r.before));
        h.keys(QStringLiteral("U"));
        EXPECT_EQ(h.textWithCaret(), r.inserted.text());
        EXPECT_EQ(h.vi().mode, CViEngine::ModeCommand);
    }
}
