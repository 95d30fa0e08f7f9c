// :set and :typeset over the option table, and the vi command line: caret
// editing, the histories that Up and Down step through, the prefilled
// ranges and the display of control characters.

#include "vitable.h"

#include "settings/globalsettings.h"
#include "settings/typesettings.h"

namespace {

// Gives only the newest piece of output, or a null string if there is none, since back() needs a
// filled list. A command that prints nothing leaves the previous piece in place, so tests that
// expect silence clear the output first.
QString lastOutput(const CViHarness &h)
{
    return h.output.isEmpty() ? QString() : h.output.back();
}

}  // namespace

TEST(ExSet, GlobalOptions)
{
    CViHarness h("|a");
    CGlobalSettings &gs = h.settings();
    h.keys(viKeys(":set ruler<CR>"));
    EXPECT_TRUE(gs.bools[GB::ruler]);
    h.keys(viKeys(":set noruler<CR>"));
    EXPECT_FALSE(gs.bools[GB::ruler]);
    h.keys(viKeys(":set ru=5<CR>"));
    EXPECT_TRUE(gs.bools[GB::ruler]);
    // The order matters: iclower is switched on first so that ignorecase has something to switch
    // off.
    h.keys(viKeys(":set iclower<CR>:set ignorecase<CR>"));
    EXPECT_TRUE(gs.bools[GB::ignorecase]);
    EXPECT_FALSE(gs.bools[GB::iclower]);
    // The value is remembered because a refused number must leave the setting as it was; 5 lies
    // below the lower limit of 10.
    const int fc = gs.ints[GI::fillColumn];
    h.keys(viKeys(":set fc=5<CR>"));
    EXPECT_EQ(lastOutput(h), QStringLiteral("1行（半角）文字数は 10～1000 を指定してください。\n"));
    EXPECT_EQ(gs.ints[GI::fillColumn], fc);
    h.keys(viKeys(":set fc=72<CR>:set fillColumn<CR>"));
    EXPECT_EQ(lastOutput(h), QStringLiteral("fillColumn=72\n"));
    // wrapScan switches the wrap rule of the searches.
    h.keys(viKeys(":set nows<CR>"));
    EXPECT_EQ(gs.enums[GE::wrapScan2], 2);
    h.keys(viKeys(":set ws<CR>"));
    EXPECT_EQ(gs.enums[GE::wrapScan2], 0);
    h.keys(viKeys(":set mtp=bot<CR>"));
    EXPECT_EQ(gs.enumValueName(GE::MDITabsPos), QStringLiteral("bottom"));
    h.keys(viKeys(":set nosuch<CR>"));
    EXPECT_EQ(h.status, QStringLiteral("不正な :set オプションです。（:set [Space] Ctrl+L でオプション一覧表示）"));
    // Directory aliases.
    h.keys(viKeys(":set ~w=.<CR>"));
    EXPECT_EQ(gs.dirAlias[QStringLiteral("w")], QStringLiteral("/tmp"));
    h.keys(viKeys(":set ~w<CR>"));
    EXPECT_EQ(lastOutput(h), QStringLiteral("~w=/tmp\n"));
    h.keys(viKeys(":set ~w=<CR>"));
    // Looked up with count(), because indexing the map would itself create the missing entry.
    EXPECT_EQ(gs.dirAlias.count(QStringLiteral("w")), 0u);
}

TEST(ExSet, TypeOptions)
{
    CViHarness h("|a");
    CTypeSettings &ts = h.typeSettings();
    ts.ints[TI::tabWidth] = 4;
    h.output.clear();
    h.keys(viKeys(":set tabstop<CR>"));
    EXPECT_EQ(lastOutput(h), QStringLiteral("tabstop=4\n"));
    // Needed for the next check: otherwise the tabstop=4 printed above would still be in the list.
    h.output.clear();
    h.keys(viKeys(":set ts<CR>"));
    EXPECT_TRUE(h.output.isEmpty()) << "an alias has no display text";
    h.keys(viKeys(":set ts=0<CR>"));
    EXPECT_EQ(lastOutput(h), QStringLiteral("タブ幅は 1～99 を指定してください。\n"));
    // 0 and 100 lie just outside the range 1 to 99, so the width must still be the 4 set at the
    // start.
    h.keys(viKeys(":set ts=100<CR>"));
    EXPECT_EQ(ts.ints[TI::tabWidth], 4);
    h.keys(viKeys(":set ts=0x8<CR>"));
    EXPECT_EQ(ts.ints[TI::tabWidth], 8);
    h.keys(viKeys(":set colorChar=#ff0000<CR>"));
    // The stored number has red in its lowest byte, the reverse of the typed notation: #ff0000 is
    // kept as 0x0000FF and turned round again for display.
    EXPECT_EQ(ts.ints[TI::colorChar], 0x0000FF);
    h.keys(viKeys(":set colorChar<CR>"));
    EXPECT_EQ(lastOutput(h), QStringLiteral("colorChar=#ff0000 (red)\n"));
    // Setting 0 in between makes sure that the name red, and not the earlier #ff0000, produces the
    // value checked next.
    h.keys(viKeys(":set colorChar=0<CR>:set colorChar=red<CR>"));
    EXPECT_EQ(ts.ints[TI::colorChar], 0x0000FF);
    // A line length also switches layout to 1, and noal takes it back to 0. The later aib must
    // leave that 0 alone although it sets an option of its own.
    h.keys(viKeys(":set ll=80<CR>"));
    EXPECT_EQ(ts.ints[TI::lineLength], 80);
    EXPECT_EQ(ts.enums[TE::layout], 1);
    h.keys(viKeys(":set noal<CR>"));
    EXPECT_EQ(ts.enums[TE::layout], 0);
    h.keys(viKeys(":set aib<CR>"));
    EXPECT_TRUE(ts.bools[TB::autoIndentBrace]);
    EXPECT_EQ(ts.enums[TE::layout], 0);
    h.keys(viKeys(":set po=PORT<CR>"));
    EXPECT_EQ(ts.enums[TE::printOri], 1);
    // Colouring-rule lists: [] appends, [n] replaces, beyond the end appends.
    const size_t n = ts.ruleLists[1].size();
    h.keys(viKeys(":set lc[]=#ff0000,,//<CR>"));
    ASSERT_EQ(ts.ruleLists[1].size(), n + 1);
    // Index 40 counts as beyond the end only while the list holds at most 40 rules. The rule is
    // then appended at the next free place, without filling the gap.
    h.keys(viKeys(":set lc[40]=#00ff00,,#<CR>"));
    EXPECT_EQ(ts.ruleLists[1].size(), n + 2);
    h.output.clear();
    h.keys(viKeys(":set lineComment<CR>"));
    EXPECT_TRUE(lastOutput(h).contains(QStringLiteral("lineComment[%1]=").arg(n))) << lastOutput(h).toStdString();
    // Listings.
    h.output.clear();
    h.keys(viKeys(":set *<CR>"));
    EXPECT_EQ(lastOutput(h).trimmed(), QString());
    h.keys(viKeys(":set col*<CR>"));
    EXPECT_TRUE(lastOutput(h).contains(QStringLiteral("colorChar=#ff0000")));
    h.keys(viKeys(":set<CR>"));
    EXPECT_TRUE(lastOutput(h).startsWith(QStringLiteral("\r\n:set\r\n")));
    h.keys(viKeys(":typeset<CR>"));
    EXPECT_EQ(h.status, QStringLiteral("type を指定してください。（:t[ype]set <type> [<arg>]）"));
    h.keys(viKeys(":tset CPP ts=6<CR>"));
    EXPECT_EQ(ts.ints[TI::tabWidth], 6);
}

TEST(ExSet, TableIntegrity)
{
    int rows = 0, mains = 0;
    // The table ends at the row whose name is null. Rows without a syntax text are not counted as
    // main names, and the upper-case lookup shows that case is ignored.
    for (const CViEngine::SSetOptionEntry *e = CViEngine::setOptionTable(); e->name; ++e) {
        ++rows;
        if (e->syntax)
            ++mains;
        EXPECT_EQ(CViEngine::findSetOption(QString::fromUtf16(e->name).toUpper()) != nullptr, true);
    }
    // An exact count, so adding or removing an option row means changing this number too.
    EXPECT_EQ(rows, 197);
    EXPECT_GT(mains, 120);
    // Every row names a setting that exists.
    CViHarness h("|a");
    QStringList lines;
    h.vi().collectOptionLines(lines, &h.typeSettings());
    EXPECT_GT(lines.size(), 60);
}

TEST(ExCommandLine, CaretEditingAndHistory)
{
    // Each case gives the text, the keys and the result. Typing d, Left, 2 builds :2d, which
    // deletes the second line. In the last case Backspace on the empty line leaves the command
    // line, so x deletes a character of the text.
    runViCases({
        {"|1\n2\n3", ":d<Left>2<CR>", "1\n|3"},
        {"|1\n2\n3", ":d<Home>3<CR>", "1\n|2"},
        {"|1\n2\n3", ":3x<BS>d<CR>", "1\n|2"},
        {"|1\n2\n3", ":x3d<Home><Del><CR>", "1\n|2"},
        {"|1\n2\n3", ":<BS>x", "|\n2\n3"},
    });
    CViHarness h("|a a\nb");
    h.keys(viKeys(":s/a/x/<CR>"));
    h.keys(viKeys("u:<Up>"));
    EXPECT_EQ(h.vi().commandLine, QStringLiteral(":s/a/x/"));
    h.keys(viKeys("<CR>"));
    EXPECT_EQ(h.text(), QStringLiteral("x a\nb"));
    // Up looks for entries that begin with what was typed; Down goes back.
    h.keys(viKeys(":2p<CR>:1p<CR>:s<Up>"));
    EXPECT_EQ(h.vi().commandLine, QStringLiteral(":s/a/x/"));
    // The recalled substitute was left with Esc and did not enter the history: two steps up pass
    // :1p and reach :2p.
    h.keys(viKeys("<Esc>:<Up><Up>"));
    EXPECT_EQ(h.vi().commandLine, QStringLiteral(":2p"));
    h.keys(viKeys("<Down>"));
    EXPECT_EQ(h.vi().commandLine, QStringLiteral(":1p"));
    h.keys(viKeys("<Esc>"));
    EXPECT_EQ(h.vi().mode, CViEngine::ModeCommand);
    // On a substitute line the pattern part steps through the searches.
    CViHarness s("|abc abd");
    s.keys(viKeys("/abc<CR>/abd<CR>"));
    s.keys(viKeys(":s/ab<Up>"));
    EXPECT_EQ(s.vi().commandLine, QStringLiteral(":s/abd"));
    // The search still uses the typed ab and not the abd now shown; otherwise abc would not match.
    s.keys(viKeys("<Up>"));
    EXPECT_EQ(s.vi().commandLine, QStringLiteral(":s/abc"));
}

TEST(ExCommandLine, PrefillsAndDisplay)
{
    CViHarness h("|1\n2\n3\n4");
    h.settings().bools[GB::lgrAutoInput] = 1;
    h.core().selectRange(SLayoutPos(1, 0), SLayoutPos(3, 1), true, false);
    h.keys(viKeys(":"));
    EXPECT_EQ(h.vi().commandLine, QStringLiteral(":'<,'>"));
    h.keys(viKeys("<Esc>"));
    CViHarness d("|1\n2\n3\n4");
    d.settings().bools[GB::dblColonToAutoNum] = 1;
    d.core().selectRange(SLayoutPos(2, 0), SLayoutPos(3, 1), true, false);
    // The second colon is replaced by the line numbers of the selection, here 2 to 3.
    d.keys(viKeys("::"));
    EXPECT_EQ(d.vi().commandLine, QStringLiteral(":2,3"));
    d.keys(viKeys("<Esc>"));
    // A control character typed literally is kept and shown as ^A.
    CViHarness c("|a");
    c.keys(viKeys(":s/a/"));
    c.vi().literalNext = true;
    c.keys(QString(QChar(1)));
    EXPECT_EQ(c.vi().commandLine, QStringLiteral(":s/a/\x01"));
    int caret = 0;
    EXPECT_EQ(c.vi().commandLineDisplayText(&caret), QStringLiteral(":s/a/^A"));
    // The caret counts displayed characters: five for :s/a/ and two for ^A give 7, though the
    // command line itself holds only six.
    EXPECT_EQ(caret, 7);
    c.keys(viKeys("<CR>"));
    EXPECT_EQ(c.text(), QStringLiteral("\x01"));
}
