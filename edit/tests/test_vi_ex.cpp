// The ex command line: address ranges, the command word, the refusals, the
// commands that work on lines here, and what goes to the application.

#include "vitable.h"

#include "settings/globalsettings.h"

// Types ex command lines into a vi engine held by a test harness and checks what comes out: text,
// caret, registers, status message, or the commands handed to the host. Table rows give the text
// before, the keys and the text after, with '|' as the caret. Rows that only move the cursor end
// in x or D, so the deletion shows which line was reached. Tests that look inside the engine drive
// one CViHarness step by step, and its registers, history and mode carry over, so the order of
// their steps matters.
TEST(ViEx, AddressesMoveTheCursor)
{
    runViCases({
        {"|a\nb\n  cd\ne", ":3<CR>x", "a\nb\n  |d\ne"},
        {"|a\nb\nc", ":%<CR>x", "a\nb\n|"},
        {"|a\nb\nc", ":$<CR>x", "a\nb\n|"},
        {"a\n|b\nc", ":+<CR>x", "a\nb\n|"},
        {"a\n|b\nc", ":-<CR>x", "|\nb\nc"},
        {"|a\nb\nc\nd", ":++<CR>x", "a\nb\n|\nd"},
        {"|a\nb\nc", ":0x2<CR>x", "a\n|\nc"},
        {"|a\nb\nc", ":0x<CR>x", "|\nb\nc"},
        {"|a\nb\nx\nc", ":/x/<CR>D", "a\nb\n|\nc"},
        // An empty command line does nothing.
        {"a\n|b", ":<CR>x", "a\n|"},
    });
}

TEST(ViEx, RangesOfLineCommands)
{
    runViCases({
        {"|1\n2\n3\n4\n5", ":2,3d<CR>", "1\n|4\n5"},
        {"|1\n2\n3\n4\n5", ":4,2d<CR>", "1\n|5"},
        {"|1\n2\n3\n4\n5\n6\n7\n8", ":5;+2d<CR>", "1\n2\n3\n4\n|8"},
        {"|1\n2\n3\n4\n5", ":1,2,3d<CR>", "1\n|4\n5"},
        {"1\n|2\n3\n4\n5", ":,4d<CR>", "1\n|5"},
        {"|1\n2\n3", ":%d<CR>", "|"},
        {"|1\n2\n3\n", ":1,$+1d<CR>", "|"},
        {"|a\nb", ":de<CR>", "|b"},
        {"|a\nb", ":delete<CR>", "|b"},
        {"|a\nb\nc", ":1,2><CR>", "\t|a\n\tb\nc"},
        {"|a\nb\nc", ":1,3j<CR>", "a b| c"},
        {"|a\n  b", ":j<CR>", "a| b"},
        {"|a\nb", ":vicmd x<CR>", "|\nb"},
    });
}

TEST(ViEx, YankAndDeleteFillRegisters)
{
    CViHarness h("|1\n2\n3");
    h.keys(viKeys(":2y a<CR>"));
    // Index 10 is register a, which the command's argument names; the text keeps its line end
    // because whole lines were yanked.
    EXPECT_EQ(h.vi().registerAt(10).text, QStringLiteral("2\n"));
    EXPECT_EQ(h.vi().registerAt(10).kind, 1);
    h.keys(viKeys(":1d<CR>"));
    EXPECT_EQ(h.vi().registerAt(1).text, QStringLiteral("1\n"));
    EXPECT_EQ(h.text(), QStringLiteral("2\n3"));
    h.keys(viKeys("\"ap"));
    EXPECT_EQ(h.text(), QStringLiteral("2\n2\n3"));
}

TEST(ViEx, RefusalsAndMessages)
{
    struct Row {
        const char *keys;
        const char *message;
    };
    // The text below has two lines and an empty one after the last line end, so $+2 is one too
    // far. A pattern without its closing '/' is malformed, while /zz/ is well formed and just
    // finds nothing.
    const Row rows[] = {
        {":9<CR>", "行番号指定に誤りがあります。"},
        {":$+2<CR>", "行番号指定に誤りがあります。"},
        {":'a<CR>", "行番号指定に誤りがあります。"},
        {":dx<CR>", "不正なコマンドです。（: Ctrl+L でコマンド一覧表示）"},
        {":/q<CR>", "パターン指定が不正です。"},
        {":/zz/<CR>", "検索パターンがマッチしませんでした。"},
    };
    for (const Row &r : rows) {
        // A new harness for each row keeps one row's message from passing the next row's check.
        CViHarness h("|a\nb\n");
        h.keys(viKeys(r.keys));
        EXPECT_EQ(h.status.toStdString(), std::string(r.message)) << r.keys;
        EXPECT_EQ(h.text(), QStringLiteral("a\nb\n")) << r.keys;
    }
    // $+1 is the empty line after a final line end.
    CViHarness e("|a\nb\n");
    e.keys(viKeys(":$+1<CR>"));
    EXPECT_TRUE(e.status.isEmpty());
    // An editing command on a read-only view.
    CViHarness ro("|a\nb");
    ro.editableOverride = false;
    ro.keys(viKeys(":d<CR>"));
    EXPECT_EQ(ro.status, QStringLiteral("編集禁止です。"));
    EXPECT_EQ(ro.text(), QStringLiteral("a\nb"));
}

TEST(ViEx, ApplicationCommandsAndHistory)
{
    CViHarness h("|a\nb");
    h.keys(viKeys(":w<CR>:q!<CR>:cd x<CR>"));
    EXPECT_EQ(h.exCommands, QStringList({QStringLiteral("w"), QStringLiteral("q!"), QStringLiteral("cd x")}));
    // The host gets each command's id, parsed once by the engine.
    EXPECT_EQ(h.exCommandIds,
              (std::vector<EExCommand>{EExCommand::Write, EExCommand::Quit, EExCommand::ChangeDirectory}));
    // Entry 0 of the history is the newest command.
    EXPECT_EQ(h.vi().exHistory.getAt(0), QStringLiteral("cd x"));
    EXPECT_EQ(h.vi().lastExCommand, QStringLiteral("cd x"));
    // '&' runs the last ex command again.
    h.keys(viKeys("&"));
    EXPECT_EQ(h.exCommands.size(), 4);
    // A command that takes no range ignores a typed one.
    h.keys(viKeys(":2cd x<CR>"));
    // The count stays at 4: with a range in front, the command does not reach the host at all.
    EXPECT_EQ(h.exCommands.size(), 4);
}

TEST(ViEx, CommandWordsAndAliases)
{
    CViHarness h("|a");
    CViEngine &vi = h.vi();
    // Returns the full name of the command that the text starts with, or an empty string when no
    // row matches. The lookup moves p and e, so they are local copies here.
    auto find = [&](const QString &text, bool *bangOut = nullptr) -> QString {
        const QChar *p = text.constData(), *e = p + text.size();
        bool bang = false;
        QString name;
        const CViEngine::SExCommandEntry *row = vi.findExCommand(p, e, bang, name, true);
        if (bangOut)
            *bangOut = bang;
        return row ? QString::fromUtf16(row->name) : QString();
    };
    EXPECT_EQ(find("d"), QStringLiteral("delete"));
    EXPECT_EQ(find("e"), QStringLiteral("edit"));
    EXPECT_EQ(find("s"), QStringLiteral("substitute"));
    EXPECT_EQ(find("w"), QStringLiteral("write"));
    EXPECT_EQ(find("q"), QStringLiteral("quit"));
    EXPECT_EQ(find("co"), QStringLiteral("copy"));
    EXPECT_EQ(find("&"), QString());
    bool bang = false;
    EXPECT_EQ(find("edit! x", &bang), QStringLiteral("edit"));
    EXPECT_TRUE(bang);
    EXPECT_EQ(find("zzz"), QString());
    // A plain alias names a command; a template fills in its arguments.
    vi.exAliases[QStringLiteral("ll")] = QStringLiteral("delete");
    EXPECT_EQ(find("ll"), QStringLiteral("delete"));
    vi.exAliases[QStringLiteral("ee")] = QStringLiteral("edit $1");
    const QString text = QStringLiteral("ee a.txt b.txt");
    const QChar *p = text.constData(), *e = p + text.size();
    QString name;
    const CViEngine::SExCommandEntry *row = vi.findExCommand(p, e, bang, name, true);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(QString::fromUtf16(row->name), QStringLiteral("edit"));
    // The template replaces the typed arguments: $1 takes a.txt, b.txt is dropped, and p and e now
    // enclose the expanded text instead of the rest of the typed line.
    EXPECT_EQ(QString(p, int(e - p)), QStringLiteral("a.txt"));
    // The table has every row, ending in a null name; each row runs in the
    // engine or carries the id the host switches on, and only the known bits.
    int rows = 0;
    for (const CViEngine::SExCommandEntry *r = CViEngine::exCommandTable(); r->name; ++r) {
        ++rows;
        EXPECT_TRUE(r->handler || r->id != EExCommand::None) << QString::fromUtf16(r->name).toStdString();
        EXPECT_EQ(r->flags & ~quint32(ExRangeMask | ExFileArgument | ExEdits), 0u);
        // The range bits hold one value, not separate flags, so they are compared as a number with
        // the highest kind.
        EXPECT_LE(r->flags & ExRangeMask, quint32(ExRangeWholeBuffer));
    }
    // The ending row is not counted. Adding or removing a command means changing this number.
    EXPECT_EQ(rows, 132);
}

TEST(ViEx, RangePrefix)
{
    CViHarness h("|a\nb\nc");
    // The result is the length of the range with the blanks after it, so it is the index where the
    // command word starts: 4 for "1,2 d". No range gives 0, and an address outside the three lines
    // gives -1.
    EXPECT_EQ(h.vi().parseRangePrefix(QStringLiteral("1,2 d")), 4);
    EXPECT_EQ(h.vi().parseRangePrefix(QStringLiteral("% s")), 2);
    EXPECT_EQ(h.vi().parseRangePrefix(QStringLiteral("set")), 0);
    EXPECT_EQ(h.vi().parseRangePrefix(QStringLiteral("9d")), -1);
}

TEST(ViEx, MultiLevelRedoRecallsViCommands)
{
    CViHarness h("|one two three four");
    h.keys(viKeys("dwx"));
    // The first recall opens the command line with the newest command, x; a second one while it is
    // open steps back to dw.
    h.vi().recallViCommand();
    EXPECT_EQ(h.vi().mode, CViEngine::ModeCommandLine);
    EXPECT_EQ(h.vi().commandLine, QStringLiteral(":vicmd x"));
    h.vi().recallViCommand();
    EXPECT_EQ(h.vi().commandLine, QStringLiteral(":vicmd dw"));
    h.keys(viKeys("<CR>"));
    // dw and x had left "wo three four", so running the recalled dw removes "wo ".
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("|three four"));
    EXPECT_EQ(h.vi().mode, CViEngine::ModeCommand);
    // Keys typed first select the commands that begin with them.
    h.keys(viKeys("d"));
    h.vi().recallViCommand();
    EXPECT_EQ(h.vi().commandLine, QStringLiteral(":vicmd dw"));
}

TEST(ViEx, RangesNameDocumentLinesInAWrappedView)
{
    CViHarness h("|short\na long line that wraps over several rows\nlast");
    // At width 10 the long line fills several rows, so rows 2 and 3 both lie inside it; counting
    // rows instead of document lines would miss "last" in the second case.
    h.view().wrap(10);
    h.keys(viKeys(":2d<CR>"));
    EXPECT_EQ(h.text(), QStringLiteral("short\nlast"));
    h.setText(QStringLiteral("|short\na long line that wraps over several rows\nlast"));
    h.view().wrap(10);
    h.keys(viKeys(":3<CR>x"));
    EXPECT_EQ(h.text(), QStringLiteral("short\na long line that wraps over several rows\nast"));
}
