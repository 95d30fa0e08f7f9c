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
    EXPECT_EQ(h.vi().message, QStringLiteral("2 line(s) selected."));
    h.keys(viKeys("<Esc>v"));
    EXPECT_EQ(h.vi().visualMode, 1);
    h.keys(viKeys("lV"));
    EXPECT_EQ(h.vi().visualMode, 2);
    EXPECT_EQ(h.vi().message, QStringLiteral("1 line(s) selected."));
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

TEST(ViMarks, GlobalMarkReopensAClosedFile)
{
    CViHarness closed("x\ny\n|z");
    closed.engine().filePath = QStringLiteral("/tmp/marked.txt");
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
