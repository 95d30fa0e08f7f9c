// Motions: characters, lines, words (with Japanese classes), line ends,
// G/H/L/M, paragraphs, brackets, f/F/t/T with ';' and ','.

#include "vitable.h"

#include "engine/codec.h"
#include "settings/globalsettings.h"

#include <QFile>
#include <QTemporaryDir>

TEST(ViMotions, CharacterAndLineMotions)
{
    runViCases({
        {"ab|cd", "h", "a|bcd"},
        {"ab|cd", "2h", "|abcd"},
        {"ab|cd", "9h", "|abcd"},
        {"|abcd", "l", "a|bcd"},
        {"|abcd", "3l", "abc|d"},
        {"ab|cd", "9l", "abc|d"},
        {"ab|cd", " ", "abc|d"},
        {"x\n|ab", "h", "x\n|ab"},
        {"ab|c\ndef", "j", "abc\nde|f"},
        {"abc\nd|ef", "k", "a|bc\ndef"},
        {"a|bcdef\nx\nabcdef", "4lj", "abcdef\n|x\nabcdef"},
        {"a|bcdef\nx\nabcdef", "4ljj", "abcdef\nx\nabcde|f"},
        {"ab|c\n  def", "+", "abc\n  |def"},
        {"ab|c\n  def", "<CR>", "abc\n  |def"},
        {"  abc\nd|ef", "-", "  |abc\ndef"},
        {"  ab|c", "0", "|  abc"},
        {"  ab|c", "^", "  |abc"},
        {"|  abc", "$", "  ab|c"},
        {"|abcdef", "4|", "abc|def"},
        {"|abc", "9|", "ab|c"},
    });
}

TEST(ViMotions, WordMotions)
{
    runViCases({
        {"|foo bar baz", "w", "foo |bar baz"},
        {"|foo bar baz", "2w", "foo bar |baz"},
        {"|foo.bar", "w", "foo|.bar"},
        {"|foo.bar", "W", "foo.ba|r"},
        {"|foo.bar baz", "W", "foo.bar |baz"},
        {"foo|\nbar", "w", "foo\n|bar"},
        {"foo bar |baz", "b", "foo |bar baz"},
        {"foo bar |baz", "2b", "|foo bar baz"},
        {"foo.bar |baz", "B", "|foo.bar baz"},
        {"|foo bar", "e", "fo|o bar"},
        {"|foo bar", "2e", "foo ba|r"},
        {"|a.b c", "E", "a.|b c"},
        // Japanese classes: hiragana, katakana and kanji are separate words.
        {"|ひらがなカタカナ漢字", "w", "ひらがな|カタカナ漢字"},
        {"|ひらがなカタカナ漢字", "2w", "ひらがなカタカナ|漢字"},
        {"ひらがなカタカナ|漢字", "b", "ひらがな|カタカナ漢字"},
    });
}

TEST(ViMotions, LineJumps)
{
    runViCases({
        {"a\n  b\nc\nd|", "gg", "|a\n  b\nc\nd"},
        {"|a\n  b\nc\nd", "G", "a\n  b\nc\n|d"},
        {"|a\n  b\nc\nd", "2G", "a\n  |b\nc\nd"},
        {"|a\n  b\nc\nd", "99G", "a\n  b\nc\n|d"},
        {"a\nb\n|c", "H", "|a\nb\nc"},
        {"a\nb\n|c", "2H", "a\n|b\nc"},
        {"|a\nb\nc", "L", "a\nb\n|c"},
        {"|a\nb\nc", "2L", "a\n|b\nc"},
        {"|a\nb\nc", "M", "a\n|b\nc"},
        {"|a\nb\n\nc\nd\n\ne", "}", "a\nb\n|\nc\nd\n\ne"},
        {"|a\nb\n\nc\nd\n\ne", "2}", "a\nb\n\nc\nd\n|\ne"},
        {"a\nb\n\nc\n|d", "{", "a\nb\n|\nc\nd"},
        {"|f(a[1], b)", "%", "f(a[1], b|)"},
        {"f(a[1], b|)", "%", "f|(a[1], b)"},
        {"|{\n  x\n}", "%", "{\n  x\n|}"},
    });
}

TEST(ViMotions, CharacterFinds)
{
    runViCases({
        {"|a-b-c-d", "f-", "a|-b-c-d"},
        {"|a-b-c-d", "3f-", "a-b-c|-d"},
        {"|a-b-c-d", "9f-", "|a-b-c-d"},
        {"|a-b-c-d", "t-", "|a-b-c-d"},
        {"|a-b-c-d", "2t-", "a-|b-c-d"},
        {"a-b-c-|d", "F-", "a-b-c|-d"},
        {"a-b-c-|d", "T-", "a-b-c-|d"},
        {"a-b-c-|d", "2T-", "a-b-|c-d"},
        {"|a-b-c-d", "f-;", "a-b|-c-d"},
        {"|a-b-c-d", "f-;;,", "a-b|-c-d"},
        {"a-b-c-|d", "F-,", "a-b-c|-d"},
        {"a-b-c-|d", "F-;,", "a-b-c|-d"},
        // Japanese characters as arguments are ignored.
        {"|aあb", "fあ", "|aあb"},
    });
}

TEST(ViMotions, FullWidthEquivalentsFollowTheSetting)
{
    // Off: only the ASCII character matches.
    runViCases({{"|a（b(c", "f(", "a（b|(c"}}, [](CViHarness &h) { h.settings().bools[GB::fFtTMatchZenkaku] = 0; });
    // On: the full-width forms and the listed brackets match too.
    runViCases({{"|a（b(c", "f(", "a|（b(c"}, {"|a〈b", "f(", "a|〈b"}, {"|a《b", "f(", "a|《b"}},
               [](CViHarness &h) { h.settings().bools[GB::fFtTMatchZenkaku] = 1; });
    // A count counts the hits of every equivalent together, in either
    // direction, with a short list of equivalents and with a long one.
    const std::vector<SViCase> counted = {
        {"|a(b（c(d〈e(f", "3f(", "a(b（c|(d〈e(f"},
        {"|a(b（c(d〈e(f", "4t(", "a(b（c(|d〈e(f"},
        {"a(b（c(d〈e(|f", "3F(", "a(b（c|(d〈e(f"},
        {"a(b（c(d〈e(|f", "2T(", "a(b（c(d〈|e(f"},
        {"|a(b（c(d〈e(f", "6f(", "|a(b（c(d〈e(f"},
        {"|x1y2z3w4v5", "4fx", "x1y2z3w|4v5"},
        {"x1y2z3w4v|5", "3Fx", "x1y|2z3w4v5"},
    };
    runViCases(counted, [](CViHarness &h) {
        h.settings().bools[GB::fFtTMatchZenkaku] = 1;
        h.vi().charEquivalents['x' - 0x20] = QStringLiteral("123456");
    });
}

TEST(ViMotions, LastFindIsRemembered)
{
    CViHarness h("|a-b-c");
    h.keys(viKeys("F-"));
    EXPECT_EQ(h.vi().lastFindCommand, u'F');  // stored even when nothing matched
    h.keys(viKeys("f-"));
    EXPECT_EQ(h.vi().lastFindCommand, u'f');
    EXPECT_EQ(h.vi().lastFindChar, u'-');
    h.keys(viKeys("$F-,"));
    EXPECT_EQ(h.vi().lastFindCommand, u'F');  // ',' keeps the stored command
}

TEST(ViMotions, HAtLineStartFoldsAndOpensBlocks)
{
    CViHarness h("|f() {\n  a;\n}\nx");
    h.keys(viKeys("h"));
    CViewLineMgr &m = h.view().mgr();
    ASSERT_TRUE(m.isFoldedAt(1));
    EXPECT_EQ(m.lineCount(), 2);  // the block shows as one line
    h.keys(viKeys("j"));
    EXPECT_EQ(h.view().logicalCaret().line, 4);
    h.keys(viKeys("kh"));
    EXPECT_FALSE(m.isFoldedAt(1));
    EXPECT_EQ(h.text(), QStringLiteral("f() {\n  a;\n}\nx"));
    // Off: h stays put.
    h.settings().bools[GB::collapseTolH] = 0;
    h.keys(viKeys("h"));
    EXPECT_FALSE(m.isFoldedAt(1));
    // Under an operator h is the motion.
    h.settings().bools[GB::collapseTolH] = 1;
    h.setText("a|b\n{\n}");
    h.keys(viKeys("dh"));
    EXPECT_EQ(h.text(), QStringLiteral("b\n{\n}"));
}

// Folds show through j: it steps over the hidden lines of a fold.
TEST(ViMotions, ZFoldCommands)
{
    runViCases({
        {"|{\na\n}\nx", "z%j", "{\na\n}\n|x"},
        {"{\na\n|}\nx", "z%j", "{\na\n}\n|x"},
        {"|f() {\n a;\n}\nx", "zcj", "f() {\n a;\n}\n|x"},
        {"x\n|f() {\n a;\n}", "zck", "|x\nf() {\n a;\n}"},
        {"|f() {\n a;\n}\ng {\n}\nx", "zSjj", "f() {\n a;\n}\ng {\n}\n|x"},
        {"|#if {\n a\n}\nx", "zSj", "#if {\n| a\n}\nx"},
        {"| f {\n a\n}\nx", "zSj", " f {\n| a\n}\nx"},
    });
    const auto dots = [](CViHarness &h) {
        h.headingRule = [&h](int line) {
            const QString t = h.text().split(QChar(u'\n')).value(line - 1);
            int n = 0;
            while (n < t.size() && t[n] == QChar(u'.'))
                ++n;
            return n;
        };
    };
    runViCases(
        {
            {"|.a\nb\n.c\nd", "z1j", ".a\nb\n|.c\nd"},
            {"|.a\n..b\nc\n.d", "z1j", ".a\n..b\nc\n|.d"},
            {"|.a\n..b\nc\n.d", "z2j", ".a\n|..b\nc\n.d"},
            {"|.a\n..b\nc\n.d", "z2jj", ".a\n..b\nc\n|.d"},
            {"|.a\nb\n.c\nd", "z1zEj", ".a\n|b\n.c\nd"},
        },
        dots);
}

// '%' is the view's pair search: strings and comments are passed over, tags
// and #if-chain lines have partners, and a chain line makes d% line-wise.
TEST(ViMotions, PercentFindsBracketsTagsAndConditionals)
{
    runViCases({
        {"|f(\")\", x)", "%", "f(\")\", x|)"},
        {"|<div><p>x</p></div>", "%", "<div><p>x</p>|</div>"},
        {"|#if A\nx\n#else\ny\n#endif", "%", "#if A\nx\n|#else\ny\n#endif"},
        {"|f(a)x", "d%", "|x"},
        {"f(a|)x", "d%", "f|x"},
        {"|f(a", "d%", "|f(a"},
        {"a\n|#if A\nx\n#endif\nb", "d%", "a\n|b"},
    });
}

TEST(ViMotions, GgGoesToTheFirstColumnAndGToTheFirstNonBlank)
{
    runViCases({
        {"  a\nb|", "gg", "|  a\nb"},
        {"|a\n  b", "G", "a\n  |b"},
        {"|a\nb\n", "L", "a\n|b\n"},
        // A line-wise range ends at the end of the text: the line end
        // before it stays.
        {"a\n|b\nc", "dG", "|a"},
    });
}

// Under keisenProtect dw and cw keep the blanks in front of a ruled line
// out of the range (the core delete then keeps the ruled line's column).
TEST(ViMotions, WordDeleteStopsBeforeTheBlanksOfARuledLine)
{
    struct Row {
        int protect;
        const char *before, *keys, *reg;
    };
    for (const Row &r : {Row{0, "|ab   │x", "dw", "ab   "},
                         Row{1, "|ab   │x", "dw", "ab"},
                         Row{1, "|ab   │x", "cwZ<Esc>", "ab"},
                         Row{1, "|ab   x", "dw", "ab   "},
                         Row{1, "a|b   │x", "dw", "b"},
                         Row{1, "|ab   │x\ny", "2dw", "ab   │"},
                         // The ruled line further on a long line, a box
                         // character without connections, none at all.
                         Row{1, "|ab   xxxxxxxxxxxxxxxxxxxxxxxx│x", "dw", "ab"},
                         Row{1, "|ab   xxxxxxxxxxxxxxxxxxxxxxxx┄x", "dw", "ab   "},
                         Row{1, "|ab   xxxxxxxxxxxxxxxxxxxxxxxxxx", "dw", "ab   "}}) {
        CViHarness h(QString::fromUtf8(r.before));
        h.settings().bools[GB::keisenProtect] = r.protect;
        h.keys(viKeys(r.keys));
        EXPECT_EQ(h.vi().unnamedRegister().text, QString::fromUtf8(r.reg)) << r.before << " " << r.keys;
        // The ruled line keeps its column.
        if (r.protect && h.text().contains(QChar(0x2502))) {
            EXPECT_EQ(h.text().indexOf(QChar(0x2502)), QString::fromUtf8(r.before).indexOf(QChar(0x2502)) - 1)
                << r.keys;
        }
    }
}

TEST(ViMotions, ZScrollsAndZtIsNoCommand)
{
    QString text;
    for (int i = 1; i <= 80; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    CViHarness h;
    h.setText(text);
    const int visible = h.core().visibleLines;
    ASSERT_GT(visible, 4);
    h.keys(viKeys("40G"));
    h.keys(viKeys("z<CR>"));
    EXPECT_EQ(h.core().topLine(), 39);
    h.keys(viKeys("z."));
    EXPECT_EQ(h.core().topLine(), 40 - visible / 2 - 1);
    h.keys(viKeys("z-"));
    EXPECT_EQ(h.core().topLine(), 40 - visible);
    const int top = h.core().topLine();
    h.keys(viKeys("zt"));
    EXPECT_EQ(h.core().topLine(), top);
    EXPECT_EQ(h.view().logicalCaret(), STextPos(40, 0));
    EXPECT_TRUE(h.vi().pendingKeys.isEmpty());
    // Near the start the window does not scroll above the first line.
    h.keys(viKeys("ggz-"));
    EXPECT_EQ(h.core().topLine(), 0);
}

TEST(ViMotions, ZeOpensTheSelectedFolds)
{
    CViHarness h("|{\na\n}\n{\nb\n}\nx");
    h.keys(viKeys("z%jz%"));
    CViewLineMgr &m = h.view().mgr();
    ASSERT_EQ(m.lineCount(), 3);
    h.keys(viKeys("ggVjze"));
    EXPECT_EQ(m.lineCount(), 7);
    EXPECT_EQ(h.vi().visualMode, 0);
    // Without a selection: the fold of the cursor line, or of the line above.
    h.keys(viKeys("ggz%jze"));
    EXPECT_EQ(m.lineCount(), 7);
}

// The equivalents file: "c = chars" lines replace the entry of c; other
// lines are ignored. It may be in any of the codes the detector knows.
TEST(ViMotions, EquivalentsFileReplacesEntries)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("ftmatch.txt"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QString body = QString::fromUtf8("a = ＡあＢ\r\n  = _\r\nb =\r\nxx\r\n( = 【\r\n");
        f.write(encodeText(body, CharCodeSjis).bytes);
    }
    CViHarness h;
    h.settings().bools[GB::fFtTMatchZenkaku] = 1;
    h.settings().setStringByIndex(GS::fFtTMatchTable, path);
    h.vi().loadCharEquivalents();
    EXPECT_EQ(h.vi().charEquivalents['a' - 0x20], QString::fromUtf8("ＡあＢ"));
    EXPECT_EQ(h.vi().charEquivalents[' ' - 0x20], QStringLiteral("_"));
    EXPECT_EQ(h.vi().charEquivalents['b' - 0x20], QString::fromUtf8("ｂ"));  // short line ignored
    EXPECT_EQ(h.vi().charEquivalents['(' - 0x20], QString::fromUtf8("【"));
    for (const SViCase &c : std::vector<SViCase>{
             {"|xyあz", "fa", "xy|あz"},
             {"|xy_z", "f ", "xy|_z"},
             {"|x（y【", "f(", "x（y|【"},
         })
        checkViCase(h, c);
}

// h at the start of a line folds the region that starts there: a block
// (its partner found past strings), a tag block, an #if branch, a heading's
// section. j then steps over the fold.
TEST(ViMotions, HFoldsTheRegionStartingAtTheLine)
{
    runViCases({
        {"|f() { s = \"}\";\n a;\n}\nx", "hj", "f() { s = \"}\";\n a;\n}\n|x"},
        {"|<div>\n <p>a</p>\n</div>\nx", "hj", "<div>\n <p>a</p>\n</div>\n|x"},
        {"|#if A\nx\ny\n#else\nz\n#endif", "hj", "#if A\nx\ny\n|#else\nz\n#endif"},
        {"|#if A\n#endif\nx", "hj", "#if A\n|#endif\nx"},
        {"|plain\nx", "hj", "plain\n|x"},
        {"|{ a }\nx", "hj", "{ a }\n|x"},
    });
    const auto dots = [](CViHarness &h) {
        h.headingRule = [&h](int line) {
            CViewLineMgr &m = h.view().mgr();
            const int doc = m.isLayoutMode() ? m.logicalLineOf(line) : line;
            const QString t = h.text().split(QChar(u'\n')).value(doc - 1);
            int n = 0;
            while (n < t.size() && t[n] == QChar(u'.'))
                ++n;
            return n;
        };
    };
    runViCases(
        {
            {"|.a\n..b\nc\n.d\ne", "hj", ".a\n..b\nc\n|.d\ne"},
            {".a\n|..b\nc\n.d\ne", "hj", ".a\n..b\nc\n|.d\ne"},
            // Opening the fold above keeps the caret on its line.
            {"|.a\nb\n.c", "hjhk", ".a\n|b\n.c"},
        },
        dots);
}

// zf is an operator: the lines its motion spans fold under the first one;
// a key that is no motion ends it.
TEST(ViMotions, ZfFoldsTheLinesOfAMotion)
{
    runViCases({
        {"|a\nb\nc\nd", "zfjj", "a\nb\n|c\nd"},
        {"|a\nb\nc\nd", "zf2jj", "a\nb\nc\n|d"},
        {"a\nb\n|c\nd", "zfkkj", "a\nb\nc\n|d"},
        {"|a\nb\nc", "zfxj", "a\n|b\nc"},
    });
}

// zc and zS find their blocks with the pair search: braces in strings do
// not count.
TEST(ViMotions, ZcAndZsSkipBracesInStrings)
{
    runViCases({
        {"f() {\n s = \"}\";\n |a;\n}\nx", "zcj", "f() {\n s = \"}\";\n a;\n}\n|x"},
        {"|f() { s = \"}\";\n a;\n}\ng {\n}\nx", "zSjj", "f() { s = \"}\";\n a;\n}\ng {\n}\n|x"},
        {"g() {\n if (a) {\n  |b;\n }\n}\nx", "zcj", "g() {\n if (a) {\n  b;\n }\n|}\nx"},
    });
}
