// Keys of the vi command table that reach other commands of the view: the
// argument shift, the #if resolution, the number keys, the g prefix, the
// cell motion, indent-level folds, the outline key and visual shifts.

#include "vitable.h"

#include "engine/appservices_fake.h"

#include "settings/globalsettings.h"
#include "settings/typesettings.h"
#include "view/layoutparams.h"
#include "view/viewcore.h"

TEST(ViCommands, ArgumentShift)
{
    runViCases({
        // Right on x: f(a, b) first and x second, the caret on x.
        {"|x, f(a, b), y", ">,", "f(a, b), |x, y"},
        // Left on y: y second and f(a, b) last.
        {"x, f(a, b), |y", "<,", "x, |y, f(a, b)"},
        // Left on b swaps a and b inside the parentheses.
        {"x, f(a, |b), y", "<,", "x, f(|b, a), y"},
        // A count repeats the shift while it works.
        {"|a, b, c, d", "2>,", "b, c, |a, d"},
        {"|a, b, c", "9>,", "b, c, |a"},
        {"call(|one, \"t,wo\", three);", ">,", "call(\"t,wo\", |one, three);"},
    });
    // Shifts that cannot move change nothing and leave no undo step.
    for (const char *c : {"x, f(|a, b), y:<,", "x, f(a, |b), y:>,", "|only:>,", "f(|\"open, x:>,"}) {
        const QString spec = QString::fromUtf8(c);
        const QString before = spec.section(QChar(u':'), 0, 0), keys = spec.section(QChar(u':'), 1);
        CViHarness h(before);
        h.keys(keys);
        EXPECT_EQ(h.textWithCaret(), before) << c;
        EXPECT_EQ(h.undoAll(), 0) << c;
    }
    // '.' repeats the shift.
    runViCases({{"|a, b, c", ">,.", "b, c, |a"}});
}

TEST(ViCommands, CellShiftAndCellMotionInCsvMode)
{
    auto csv = [](CViHarness &h) {
        CTypeSettings &ts = h.typeSettings();
        ts.bools[TB::ViewCSVMode] = 1;
        SLayoutParams p;
        p.csvViewMode = true;
        h.view().setParams(p);
    };
    runViCases(
        {
            {"|a,b,c", ">,", "b,|a,c"},
            {"a,b,|c", "<,", "a,|c,b"},
            // Tab moves by cells.
            {"|a,bb,c", "\tx", "a,|b,c"},
            {"|a,bb,c", "2\tx", "a,bb|,"},
        },
        csv);
}

TEST(ViCommands, CellShiftOfABoxInCsvMode)
{
    // The engine reads the cell view mode through the application services.
    CFakeAppServices fake;
    fake.typeBools[QStringLiteral("ViewCSVMode")] = true;
    CAppServicesScope scope(&fake);
    auto csvBox = [](CViHarness &h) {
        h.typeSettings().bools[TB::ViewCSVMode] = 1;
        SLayoutParams p;
        p.csvViewMode = true;
        h.view().setParams(p);
        h.box = true;
        h.view().startBox();
    };
    runViCases(
        {
            // A box over part of a block swaps the cells of every line in it.
            {"h,i\n|a,b\nc,d", "j>,", "h,i\nb,|a\nd,c"},
            // A box over the whole block moves the column of the block and
            // selects it at its new place.
            {"|h,i\na,b\nc,d", "jj>,", "i,|h\nb,a\nd,c"},
        },
        csvBox);
}

TEST(ViCommands, NumberKeysAndIfBlocks)
{
    runViCases({
        {"x = |7;", "5#+", "x = 1|2;"},
        {"x = |7;", "##", "x = |8;"},
        {"x = |7;", "3#-", "x = |4;"},
        {"x = |-2;", "5#+", "x = -|7;"},  // the sign stays outside the number
        {"a = |true;", "#!", "a = fals|e;"},
        {"a = |FALSE;", "#!", "a = TRU|E;"},
        {"x = |9223372036854775807;", "#+", "x = 922337203685477580|8;"},  // no wrap round
        // #d on an #if line removes the directives and the inactive branch.
        {"|#if 1\na\n#else\nb\n#endif\nc", "#d", "|a\nc"},
        {"|#if 0\na\n#else\nb\n#endif\nc", "#d", "|b\nc"},
    });
    CViHarness h("a\n|b");
    h.keys(viKeys("#d"));
    EXPECT_EQ(h.text(), QStringLiteral("a\nb"));
    ASSERT_EQ(h.messageBoxes.size(), 1);
    EXPECT_EQ(h.messageBoxes[0], QStringLiteral("本コマンドは #if 行で実行してください。"));
    // #c runs the command whose id is the count.
    h.keys(viKeys("33067#c"));
    ASSERT_EQ(h.commands.size(), 1);
    EXPECT_EQ(h.commands[0], 33067);
}

namespace {
struct SOutlineHost : CViHarness {
    using CViHarness::CViHarness;
    int outlineShown = 0;
    void showOutlineBar() override { ++outlineShown; }
};
}  // namespace

TEST(ViCommands, QShowsTheOutlineBar)
{
    SOutlineHost h("|abc");
    h.keys(QStringLiteral("q"));
    EXPECT_EQ(h.outlineShown, 1);
    EXPECT_EQ(h.text(), QStringLiteral("abc"));
    EXPECT_TRUE(h.vi().pendingKeys.isEmpty());
}

TEST(ViCommands, GPrefixSearches)
{
    runViCases({
        // g* searches the word under the cursor backward, as a whole word.
        {"foo x foobar foo |foo", "g*x", "foo x foobar |oo foo"},
        // g} forward, stopping at a line that begins with '}'.
        {"|ab\nx ab\n}\nab", "g}x", "ab\nx |b\n}\nab"},
        {"|ab\n}\nab", "g}x", "ab\n|\nab"},
        // g< goes to the character after the next occurrence of the word
        // before the cursor; g= to the one before the next occurrence.
        {"ab| c ab;", "g<x", "ab c a|b"},
        {"|ab c-ab", "g=x", "ab c|ab"},
        // gg goes to the first line.
        {"a\nb\n|c", "ggx", "|\nb\nc"},
    });
}

TEST(ViCommands, GvSelectsThePreviousSelectionAgain)
{
    runViCases({
        {"|abcdef", "vl<Esc>$gvd", "|cdef"},
        {"|a\nb\nc", "Vj<Esc>Ggvd", "|c"},
        // o goes to the other end of the selection.
        {"a|bcdef", "vllohd", "|ef"},
    });
}

TEST(ViCommands, SearchLines)
{
    CViHarness h("|one two one");
    h.keys(viKeys("g/two<CR>"));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("one |two one"));
    h.keys(viKeys("/zzz<CR>"));
    EXPECT_EQ(h.status, QStringLiteral("検索文字列を発見できませんでした（zzz）。"));
    CViHarness e("|x");
    e.keys(viKeys("/<CR>"));
    EXPECT_EQ(e.status, QStringLiteral("検索文字列が空です。"));
}

TEST(ViCommands, IndentLevelFolds)
{
    runViCases({
        // zi1 keeps the column-0 lines: j steps over the folded block.
        {"|a\n\tb\n\t\tc\nd", "zi1j", "a\n\tb\n\t\tc\n|d"},
        // zi2 also keeps lines indented one step.
        {"|a\n\tb\n\t\tc\n\td", "zi2jj", "a\n\tb\n\t\tc\n|\td"},
        // zi0 opens the fold at the cursor again.
        {"|a\n\tb\nc", "zi1zi0j", "a\n|\tb\nc"},
    });
}

TEST(ViCommands, FoldsKeepTheCaretOnAShownLine)
{
    // Started on the closing bracket, z% leaves the caret on the fold's head
    // line, which shows: x deletes there.
    runViCases({{"{\na\n|}\nx", "z%x", "|\na\n}\nx"}});
    CViHarness h("{\na\n|}\nx");
    h.keys(QStringLiteral("z%"));
    EXPECT_EQ(h.core().getCursorPos().line, 1);
    // A fold by headings hides the caret's line: the caret goes to the head.
    CViHarness g(".a\nb\n|c\n.d");
    g.typeSettings().outlineHeadings.emplace_back(1, 1, QStringLiteral("."), QString());
    g.keys(QStringLiteral("z1"));
    EXPECT_EQ(g.core().getCursorPos().line, 1);
    g.keys(QStringLiteral("j"));
    EXPECT_EQ(g.textWithCaret(), QStringLiteral(".a\nb\nc\n|.d"));
}

TEST(ViCommands, HeadingLevelsComeFromTheTypeSettings)
{
    CViHarness h("|# a\ntext\n## b\nmore\n# c");
    CTypeSettings &ts = h.typeSettings();
    ts.outlineHeadings.emplace_back(1, 1, QStringLiteral("# "), QString());
    ts.outlineHeadings.emplace_back(2, 1, QStringLiteral("## "), QString());
    EXPECT_EQ(h.headingLevel(1), 1);
    EXPECT_EQ(h.headingLevel(2), 0);
    EXPECT_EQ(h.headingLevel(3), 2);
    h.keys(QStringLiteral("z1j"));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("# a\ntext\n## b\nmore\n|# c"));
    h.keys(QStringLiteral("ggz2jjj"));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("# a\ntext\n## b\nmore\n|# c"));
}

TEST(ViCommands, VisualShiftByTheCountBeforeTheOperator)
{
    runViCases({
        {"|a\nb\nc", "Vj2>", "\t\t|a\n\t\tb\nc"},
        {"|a\nb\nc", "Vj>", "\t|a\n\tb\nc"},
    });
}

TEST(ViCommands, SharedClipboardYanksEndVisualMode)
{
    CViHarness h("|abc def");
    h.settings().bools[GB::commonCbYb] = 1;
    h.keys(viKeys("vey"));
    EXPECT_EQ(h.clipboard, QStringLiteral("abc"));
    EXPECT_EQ(h.clipboardFormat, ClipboardPlain);
    EXPECT_EQ(h.vi().visualMode, 0);
    h.keys(viKeys("yy"));
    EXPECT_EQ(h.clipboard, QStringLiteral("abc def"));
    EXPECT_EQ(h.clipboardFormat, ClipboardLineText);
}

TEST(ViCommands, BoxPutsPastTheEndAddLines)
{
    CViHarness h("ab\n|cd");
    h.vi().setRegister(u'a', QStringLiteral("X\nY\n"), 2);
    h.keys(viKeys("\"ap"));
    EXPECT_EQ(h.text(), QStringLiteral("ab\ncXd\n Y"));
    EXPECT_EQ(h.undoAll(), 1);
    EXPECT_EQ(h.text(), QStringLiteral("ab\ncd"));
    h.setText(QStringLiteral("ab\n|cd"));
    h.keys(viKeys("\"aP"));
    EXPECT_EQ(h.text(), QStringLiteral("ab\nXcd\nY"));
}
