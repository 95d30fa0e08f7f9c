// The ':map' table as the key path uses it, and the mark commands.

#include "vitable.h"

#include "engine/editengine.h"
#include "engine/marks.h"

// Checks the key map first directly on an engine, then through typed keys in a harness, and
// finally the marks that a document and the global table hold. Map keys stay prefix-free: "ab" is
// refused beside "a", and "q" beside "qq", while adding "a" again replaces its text. Looking up
// "q" therefore finds nothing but reports a partial match, which typed keys rely on to wait.
TEST(ViKeyMaps, TableRules)
{
    CViEngine vi;
    vi.exHistory.setSection(QString());  // keep the profile untouched
    EXPECT_TRUE(vi.addMapping(QStringLiteral("a"), QStringLiteral("x")));
    EXPECT_FALSE(vi.addMapping(QStringLiteral("ab"), QStringLiteral("y")));
    EXPECT_TRUE(vi.addMapping(QStringLiteral("a"), QStringLiteral("z")));
    EXPECT_EQ(vi.keyMap.maps[QStringLiteral("a")].rhs, QStringLiteral("z"));
    EXPECT_TRUE(vi.addMapping(QStringLiteral("qq"), QStringLiteral("dd")));
    EXPECT_FALSE(vi.addMapping(QStringLiteral("q"), QStringLiteral("y")));
    SKeyMapEntry *e = nullptr;
    bool partial = false;
    EXPECT_FALSE(vi.lookupMapping(QStringLiteral("q"), e, partial));
    EXPECT_TRUE(partial);
    EXPECT_TRUE(vi.lookupMapping(QStringLiteral("qq"), e, partial));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->rhs, QStringLiteral("dd"));
    QString list;
    vi.listMappings(list);
    EXPECT_EQ(list, QStringLiteral("a        z\r\nqq       dd\r\n"));
    EXPECT_TRUE(vi.removeMapping(QStringLiteral("a")));
    EXPECT_FALSE(vi.removeMapping(QStringLiteral("a")));
}

TEST(ViKeyMaps, TypedKeysWaitFireOrRunAsCommands)
{
    auto maps = [](CViHarness &h) {
        h.vi().addMapping(QStringLiteral("jj"), QStringLiteral("x"));
        h.vi().addMapping(QStringLiteral("Q"), QStringLiteral("dd"));
        h.vi().addMapping(QStringLiteral("W"), QStringLiteral("Wx"));  // holds its own key
    };
    // Keys that stop matching run as plain commands: "jl" moves down, then right. A count carries
    // into the replay, so "2Q" deletes two lines. W's own key inside its text runs as the motion,
    // not as the map again.
    runViCases(
        {
            {"|abc\ndef", "jj", "|bc\ndef"},
            {"|abc\ndef", "jk", "|abc\ndef"},
            {"|abc\ndef\nghi", "jl", "abc\nd|ef\nghi"},
            {"a\n|b\nc\nd", "2Q", "a\n|d"},
            {"|a b", "W", "a| "},
            {"ab|c", "0x", "|bc"},
        },
        maps);
    // A lone j is held and shown in the status until the second j completes the map and x deletes
    // the "a".
    CViHarness h("|abc");
    maps(h);
    h.keys(viKeys("j"));
    EXPECT_EQ(h.status, QStringLiteral("j"));
    EXPECT_EQ(h.vi().keyMap.pendingMapKeys, QStringLiteral("j"));
    h.keys(viKeys("j"));
    EXPECT_EQ(h.text(), QStringLiteral("bc"));
}

TEST(ViMarks, SetAndJump)
{
    // 'a lands on the first non-blank and makes d line-wise; `a restores the exact column.
    runViCases({
        {"ab\n  c|d\nef", "majj'a", "ab\n  |cd\nef"},
        {"ab\n  c|d\nef", "majj`a", "ab\n  c|d\nef"},
        {"ab\n|cd\nef\ngh", "majjd'a", "|ab"},
        {"|ab\ncd\nef", "Gx``", "|ab\ncd\nf"},
        {"|ab\ncd\nef", "G''", "|ab\ncd\nef"},
    });
    CViHarness h("|ab");
    h.keys(viKeys("m1"));
    EXPECT_EQ(h.status, QStringLiteral("マーク文字が不正です。a-zA-Z を指定してください。"));
    h.keys(viKeys("mb"));
    EXPECT_EQ(h.engine().marks()[1], STextPos(1, 0));
    h.keys(viKeys("m "));
    EXPECT_EQ(h.engine().marks()[1].line, 0);
    // Global marks of this document.
    h.setText("ab\n|cd");
    h.keys(viKeys("mQgg'Q"));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("ab\n|cd"));
    // The global table outlives this harness, so slot 16 is overwritten with an entry that has no
    // engine.
    setGlobalMark('Q' - 'A', STextPos(0, 0), QString(), nullptr);
}

TEST(ViMarks, ClosingADocumentForgetsItsEngine)
{
    CViHarness h("ab\n|cd");
    h.engine().setFilePath(QStringLiteral("/tmp/marks-test.txt"));
    h.keys(QStringLiteral("mA"));
    const SMarkEntry *e = getGlobalMarkTable().entry(0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->engine, &h.engine());
    EXPECT_EQ(e->pos.line, 2);
    // Only the engine pointer is dropped; path and position stay, so the mark can still find its
    // file.
    forgetDocumentMarks(&h.engine());
    EXPECT_EQ(e->engine, nullptr);
    EXPECT_EQ(markPath(*e), QStringLiteral("/tmp/marks-test.txt"));
    EXPECT_EQ(e->pos.line, 2);
    getGlobalMarkTable().clearAll();
}
