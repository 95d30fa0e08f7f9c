// Visual mode (v, V, a second v, gv, the commands on a selection), key maps
// (waiting, replay, counts, the visual override) and marks (local and
// global, a global mark reopening a closed file through the application).

#include "vitable.h"

#include "engine/editengine.h"
#include "engine/marks.h"
#include "settings/globalsettings.h"

TEST(ViVisual, CharacterAndLineWise)
{
    runViCases({
        {"a|bcd", "vld", "a|d"},
        {"|ab cd ef", "vvd", "| cd ef"},
        {"|a\nb\nc", "Vjd", "|c"},
        {"a|b\ncd\nef", "vjVd", "|ef"},
        {"a|bcd", "vl<Esc>gvd", "a|d"},
        {"|a\nb\nc", "Vj<Esc>gvd", "|c"},
        {"a|bcd", "vlrx", "a|xxd"},
        {"ab|cd", "vhod", "a|d"},
        {"|a\nb", "Vj>", "\t|a\n\tb"},
    });
}

TEST(ViVisual, LineCountMessageAndModes)
{
    CViHarness h("|a\nb\nc");
    h.keys(viKeys("Vj"));
    EXPECT_EQ(h.vi().visualMode, 2);
    EXPECT_EQ(h.vi().message, QStringLiteral("2 行選択しました。"));
    h.keys(viKeys("<Esc>v"));
    EXPECT_EQ(h.vi().visualMode, 1);
    h.keys(viKeys("lV"));
    EXPECT_EQ(h.vi().visualMode, 2);
    EXPECT_EQ(h.vi().message, QStringLiteral("1 行選択しました。"));
}

TEST(ViMaps, WaitingReplayAndCounts)
{
    auto maps = [](CViHarness &h) {
        h.vi().addMapping(QStringLiteral("jj"), QString(QChar(0x1B)));
        h.vi().addMapping(QStringLiteral("Q"), QStringLiteral("dd"));
        h.vi().addMapping(QStringLiteral("dx"), QStringLiteral("x"));
    };
    runViCases(
        {
            {"|a\nb\nc", "jk", "|a\nb\nc"},
            {"|a\nb\nc\nd", "2Q", "|c\nd"},
            {"|ab", "0x", "|b"},
            // A selection: a lone d deletes it at once although dx is mapped.
            {"a|bcd", "vld", "a|d"},
        },
        maps);
    // A mapping's keys stay out of the command history.
    CViHarness h("|a\nb\nc");
    maps(h);
    h.keys(viKeys("Q"));
    EXPECT_FALSE(h.vi().viCommandHistory.getAt(0) == QStringLiteral("dd"));
}

// Commands taking turns: each keeps its own entry in the command history
// while the '.' record is written again for the next command.
TEST(ViLayer, CommandsTakingTurnsKeepTheirHistoryEntries)
{
    CViHarness h("|ab cd\nef gh\nij kl\nmn op\n");
    h.keys(viKeys("dwjPdwjPxjdw"));
    EXPECT_EQ(h.vi().viCommandHistory.entries(), QStringList({"dw", "x", "P"}));
    EXPECT_EQ(h.vi().dotRecord.text(), QStringLiteral("dw"));
    h.keys(viKeys("j."));
    EXPECT_EQ(h.vi().viCommandHistory.entries(), QStringList({"dw", "x", "P"}));
}

TEST(ViMarks, GlobalMarkReopensAClosedFile)
{
    CViHarness closed("x\ny\n|z");
    closed.engine().setFilePath(QStringLiteral("/tmp/marked.txt"));
    closed.keys(viKeys("mA"));
    forgetDocumentMarks(&closed.engine());
    CViHarness reopened("q\nr\n  s\nt");
    CViHarness here("|1\n2");
    QStringList opened;
    here.openDocument = [&](const QString &path) -> IViHost * {
        opened << path;
        return &reopened;
    };
    here.keys(viKeys("'A"));
    EXPECT_EQ(opened, QStringList{QStringLiteral("/tmp/marked.txt")});
    EXPECT_EQ(reopened.textWithCaret(), QStringLiteral("q\nr\n|  s\nt"));
    EXPECT_EQ(here.textWithCaret(), QStringLiteral("|1\n2"));
    EXPECT_EQ(getGlobalMark(0)->engine, &reopened.engine());
    // Nothing opens: the jump fails and nothing moves.
    here.openDocument = nullptr;
    closed.keys(viKeys("mB"));
    forgetDocumentMarks(&closed.engine());
    here.keys(viKeys("'B"));
    EXPECT_EQ(here.textWithCaret(), QStringLiteral("|1\n2"));
}

TEST(ViVisual, CommandsOnASelection)
{
    runViCases({
        // p and P replace the selection; the replaced text is in the register after p.
        {"|x ab cd", "ylwvlp", "x |x cd"},
        {"|x ab cd", "ylwvlpwvlp", "x x a|b"},
        {"|x ab cd", "ylwvlP", "x |x cd"},
        {"a|bcd", "vlrx", "a|xxd"},
        {"a|b\ncd\n", "vYjp", "ab\ncd\n|ab\n"},
        {"a\n|b\nc\nd", "Vjokd", "|d"},
        {"a|bcd", "vl<Esc>x", "ab|d"},
        {"|ab cd ef gh", "v3vd", "| gh"},
        {"a|bcd", "vd", "a|cd"},
        // From line-wise visual mode, v keeps the lines covered.
        {"a\n|bc\nd", "Vkvd", "|d"},
        // The count typed before '<' or '>' shifts that many times.
        {"|a\nb", "Vj2>", "\t\t|a\n\t\tb"},
        {"\t\t|a\nb", "V2<", "|a\nb"},
        // gv does nothing while a selection exists.
        {"ab|cd", "vh<Esc>lvgvd", "ab|d"},
        // In visual mode / extends the selection.
        {"|abc abc", "vl/c<CR>d", "| abc"},
    });
}

TEST(ViVisual, SelectedTextOnTheSearchLineAndTheRangeOnTheColonLine)
{
    struct SRow {
        bool selstrAsFindstr;
        const char *keys;
        const char *after;
    };
    const SRow rows[] = {
        // With the setting the selected text becomes the pattern.
        {true, "vl/<CR>", "ab x |ab"},
        {true, "wwvl?<CR>", "|ab x ab"},
        // Without it, '/' in visual mode extends the selection.
        {false, "vl/x<CR>d", "| ab"},
    };
    for (const SRow &r : rows) {
        CViHarness h("|ab x ab");
        h.settings().bools[GB::selstrAsFindstr] = r.selstrAsFindstr;
        h.keys(viKeys(r.keys));
        EXPECT_EQ(h.textWithCaret(), QString::fromUtf8(r.after)) << r.keys;
    }
    CViHarness h("|a\nb\nc");
    h.settings().bools[GB::lgrAutoInput] = 1;
    h.keys(viKeys("Vj:"));
    EXPECT_EQ(h.vi().commandLine, QStringLiteral(":'<,'>"));
    h.keys(viKeys("<Esc><Esc>V:"));
    EXPECT_EQ(h.vi().commandLine, QStringLiteral(":"));
}

TEST(ViVisual, ResetAfterEditAndReselectingABox)
{
    for (bool reset : {true, false}) {
        CViHarness h("a|bcd");
        h.settings().bools[GB::resetBoxVModeAfterEdit] = reset;
        h.keys(viKeys("vlrx"));
        EXPECT_EQ(h.vi().visualMode, reset ? 0 : 1) << reset;
    }
    // gv brings back the view's previous box selection in box mode.
    CViHarness h("abcd\nefgh\nijkl");
    CViewCore &c = h.core();
    c.boxAnchorLine = 1;
    c.boxAnchorColumn = 2;
    c.boxCornerLine = 2;
    c.boxCornerColumn = 3;
    c.selectionKind = SelectionBox;
    c.cancelSelection();
    ASSERT_EQ(c.reselectKind, 3);
    h.keys(viKeys("gv"));
    EXPECT_EQ(c.selectionKind, SelectionBox);
    EXPECT_TRUE(h.box);
    EXPECT_EQ(h.vi().visualMode, 0);
    EXPECT_EQ(c.getCursorPos(), SLayoutPos(2, 2));
    QString text;
    c.getSelectionText(text);
    EXPECT_EQ(text, QStringLiteral("bc\r\nfg\r\n"));
}

TEST(ViSearchRomaji, WordsOfTheQuery)
{
    CViHarness h("|x \xEF\xBD\x8B\xEF\xBD\x81 ka ka");
    h.keys(viKeys("g/ka<CR>"));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("x |\uFF4B\uFF41 ka ka"));
    h.keys(viKeys("n"));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("x \uFF4B\uFF41 |ka ka"));
    h.keys(viKeys("N"));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("x |\uFF4B\uFF41 ka ka"));
    // The incremental search follows the romaji line too.
    h.settings().bools[GB::incSearch] = 1;
    h.keys(viKeys("0g/k"));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("x |\uFF4B\uFF41 ka ka"));
    h.keys(viKeys("a"));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("x |\uFF4B\uFF41 ka ka"));
    h.keys(viKeys("<Esc>"));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("|x \uFF4B\uFF41 ka ka"));
    h.keys(viKeys("w"));
    // A plain search line ends the romaji search.
    h.keys(viKeys("/ka<CR>n"));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("x \uFF4B\uFF41 ka |ka"));
    // A dictionary's expression is searched as a regular expression.
    CViEngine::romajiDictionary = [](const QString &, const QString &q) {
        return q == QLatin1String("ka") ? QStringLiteral("[kK]a") : QString();
    };
    h.settings().strings[GS::romajiSearchDic] = QStringLiteral("dic");
    h.setText(QStringLiteral("|x Ka"));
    h.keys(viKeys("g/ka<CR>"));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("x |Ka"));
    CViEngine::romajiDictionary = nullptr;
}

TEST(ViMarks, HistoryPreviousContextAndOldMarkDocument)
{
    runViCases({
        // '' and `` return to the position before the jump.
        {"a\n b|c\nd", "G``", "a\n b|c\nd"},
        {"a\n b|c\nd", "G''", "a\n |bc\nd"},
        {"a\n b|c\nd", "/d<CR>d``", "a\n b|d"},
    });
    CViHarness h("a\nb\n  c\n|d");
    pushPositionHistory(STextPos(3, 0), QString(), &h.engine());
    h.keys(viKeys("'1"));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("a\nb\n  |c\nd"));
    // Closing the document removes its history entries.
    forgetDocumentMarks(&h.engine());
    EXPECT_EQ(getPositionHistoryEntry(0)->pos.line, 0);
    // A global mark set again leaves its old document, which repaints.
    CViHarness other("|x");
    other.engine().setFilePath(QStringLiteral("/tmp/old-mark.txt"));
    other.keys(viKeys("mC"));
    h.engine().setFilePath(QStringLiteral("/tmp/new-mark.txt"));
    h.keys(viKeys("mC"));
    EXPECT_EQ(h.redrawnDocuments, QStringList{QStringLiteral("/tmp/old-mark.txt")});
    EXPECT_EQ(getGlobalMark(2)->engine, &h.engine());
    getGlobalMarkTable().clearAll();
    CPositionHistory::instance().clearAll();
}

TEST(ViMaps, ListingMarksLineEnds)
{
    CViHarness h;
    h.vi().addMapping(QStringLiteral("Q"), QStringLiteral("ix\rdd"));
    QString out;
    h.vi().listMappings(out);
    EXPECT_EQ(out, QStringLiteral("Q        ix\rdd\r\n"));
    h.settings().bools[GB::outputViewOrBar] = 1;
    out.clear();
    h.vi().listMappings(out);
    EXPECT_EQ(out, QStringLiteral("Q        ix\u00FF00ff0000\\r\u00FEdd\r\n"));
}

TEST(ViVisual, WrappedViewsCountDocumentLines)
{
    struct SRow {
        const char *keys;
        const char *after;
    };
    const SRow rows[] = {
        {"Vd", "|xy\nz"},
        {"2Vd", "|z"},
        {"Vjd", "|z"},
        {"jVd", "abcdefghij\n|z"},
    };
    for (const SRow &r : rows) {
        CViHarness h("|abcdefghij\nxy\nz");
        h.view().wrap(4);
        h.keys(viKeys(r.keys));
        EXPECT_EQ(h.textWithCaret(), QString::fromUtf8(r.after)) << r.keys;
    }
    // '' returns to the document position before the jump, on the layout
    // line that shows it.
    CViHarness h("abcdefghij\nxy\nz");
    h.view().wrap(4);
    h.keys(viKeys("fgGx``x"));
    EXPECT_EQ(h.text(), QStringLiteral("abcdefhij\nxy\n"));
}

TEST(ViSearch, SelectionSearchesAroundTheText)
{
    runViCases({
        {"|ab xab=", "vlg<", "ab| xab="},
        {"|ab xab=", "vlg=", "ab |xab="},
    });
}

TEST(ViSearch, NextCentresTheMatchWhenAsked)
{
    QString text = QStringLiteral("|");
    for (int i = 1; i <= 100; ++i)
        text += i == 50 || i == 80 ? QStringLiteral("x\n") : QStringLiteral("line\n");
    for (bool centre : {true, false}) {
        CViHarness h(text);
        h.settings().bools[GB::matchYoCenter] = centre;
        h.core().visibleLines = 10;
        h.keys(viKeys("/x<CR>n"));
        EXPECT_EQ(h.core().getCursorPos(), SLayoutPos(80, 0));
        if (centre)
            EXPECT_EQ(h.core().topLine(), 80 - 5 - 1);
        else
            EXPECT_NE(h.core().topLine(), 80 - 5 - 1);
    }
}
