// The vi searches on the regular-expression engine: / ? n N with the
// option suffixes, the wrap rule (with the question answered by a script),
// the word and selection searches, the incremental search while the line is
// typed, d/pattern repeated by '.', and whole-character steps over surrogate
// pairs. Rows that vim reads alike were checked with vim.

#include "vitable.h"

#include "search/programpattern.h"
#include "settings/globalsettings.h"
#include "view/viewcursor.h"

namespace {

// Scripted answers to the wrap question; counts the questions.
struct SWrapScript {
    int asked = 0;
    bool answer = false;
    SWrapScript()
    {
        setSearchWrapQuestion([this] {
            ++asked;
            return answer;
        });
    }
    ~SWrapScript() { setSearchWrapQuestion(nullptr); }
};

}  // namespace

TEST(ViSearch, SlashQuestionNAndN)
{
    runViCases({
        {"|abc abc", "/b<CR>", "a|bc abc"},
        {"a|bc abc", "/b<CR>n", "a|bc abc"},
        {"abc |abc", "/a<CR>", "|abc abc"},
        {"abc ab|c", "?a<CR>", "abc |abc"},
        {"abc ab|c", "?a<CR>N", "|abc abc"},
        {"x |abc abc", "/a.c<CR>", "x abc |abc"},
        {"|ab\ncd\nab", "/^ab<CR>", "ab\ncd\n|ab"},
        {"ab\n|cd\nab", "?^ab<CR>", "|ab\ncd\nab"},
        {"|xa\nya\nza", "/a$<CR>n", "xa\ny|a\nza"},
        {"|a1 b22 c333", "/[0-9][0-9]*<CR>n", "a1 b|22 c333"},
        {"|foo food foo", "/\\<foo\\><CR>", "foo food |foo"},
        {"|ab\nab", "2/b<CR>", "ab\na|b"},
    });
}

TEST(ViSearch, OptionSuffixes)
{
    runViCases(
        {
            {"|x abc ABC", "/ABC/i<CR>", "x |abc ABC"},
            {"|x ABC abc", "/abc/l<CR>", "x |ABC abc"},
            {"|x abc ABC", "/ABC/s<CR>", "x abc |ABC"},
            {"|abc a.c", "/a.c/R<CR>", "abc |a.c"},
            {"|foo food foo", "/foo/w<CR>n", "|foo food foo"},
            // A backward line never takes options.
            {"abc/i |x", "?abc/i<CR>", "|abc/i x"},
            // Only the highlight: the caret stays.
            {"|x abc", "/abc/h<CR>", "|x abc"},
        },
        [](CViHarness &h) { h.settings().bools[GB::viSearchOpt] = 1; });
}

TEST(ViSearch, EmptyPatternsAndFailures)
{
    CViHarness h("|abc");
    h.keys(viKeys("/<CR>"));
    EXPECT_EQ(h.vi().message, QStringLiteral("検索文字列が空です。"));
    h.keys(viKeys("/zz<CR>"));
    EXPECT_EQ(h.vi().message, QStringLiteral("検索文字列を発見できませんでした（zz）。"));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("|abc"));
    // A line of only the prefix repeats the last pattern.
    h.setText(QStringLiteral("|ab ab"));
    h.keys(viKeys("/b<CR>/<CR>"));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("ab a|b"));
    EXPECT_EQ(h.searchPatterns.last(), QStringLiteral("b"));
}

TEST(ViSearch, WrapRules)
{
    struct Row {
        const char *wrap;
        bool answer;
        const char *keys;
        const char *after;
        int asked;
    };
    const Row rows[] = {
        {"wrapScan", false, "/a<CR>", "|a x a", 0},
        {"noWrapScan", false, "/a<CR>", "a x |a", 0},
        {"confirm", true, "/a<CR>", "|a x a", 1},
        {"confirm", false, "/a<CR>", "a x |a", 1},
        {"confirm", true, "?x<CR>N", "a |x a", 1},
    };
    for (const Row &r : rows) {
        SWrapScript script;
        script.answer = r.answer;
        CViHarness h("a x |a");
        h.settings().setEnumByValueName(GE::wrapScan2, QString::fromLatin1(r.wrap));
        h.keys(viKeys(r.keys));
        EXPECT_EQ(h.textWithCaret(), QString::fromUtf8(r.after)) << r.wrap << " " << r.keys;
        EXPECT_EQ(script.asked, r.asked) << r.wrap << " " << r.keys;
    }
    // Wrapping says so.
    CViHarness h("a x |a");
    h.keys(viKeys("/a<CR>"));
    EXPECT_EQ(h.vi().message, QStringLiteral("文書の最後まで到達したので、最初から検索しました。"));
}

TEST(ViSearch, WordAndSelectionSearches)
{
    runViCases({
        {"|foo_bar foo foo_bar", "*", "foo_bar foo |foo_bar"},
        {"|foo food foo", "*", "foo food |foo"},
        // g* searches backward.
        {"foo food |foo", "g*", "|foo food foo"},
        {"|a.b axb a.b", "vll*", "a.b axb |a.b"},
        {"|ab cd ab", "ve*", "ab cd |ab"},
        // g} also stops at a line beginning with '}'.
        {"|x\n};\ny x", "g}", "x\n|};\ny x"},
        // g< the character after the next occurrence, g= the one before.
        {"ab| xab=", "g<", "ab xab|="},
        {"|ab xab=", "g=", "ab |xab="},
    });
}

TEST(ViSearch, DeleteToAPatternRepeatedByDot)
{
    runViCases({
        {"|one two three two x", "d/two<CR>.", "|two x"},
        {"|a b a b", "c/b<CR>X<Esc>", "|Xb a b"},
    });
}

TEST(ViSearch, StepsByWholeCharacters)
{
    // U+20BB7 is a surrogate pair: no step ever lands on its low half.
    runViCases({
        {"|\xF0\xA0\xAE\xB7\xF0\xA0\xAE\xB7x", "/.<CR>", "\xF0\xA0\xAE\xB7|\xF0\xA0\xAE\xB7x"},
        {"|\xF0\xA0\xAE\xB7\xF0\xA0\xAE\xB7x", "/.<CR>n", "\xF0\xA0\xAE\xB7\xF0\xA0\xAE\xB7|x"},
        {"\xF0\xA0\xAE\xB7\xF0\xA0\xAE\xB7|x", "?.<CR>", "\xF0\xA0\xAE\xB7|\xF0\xA0\xAE\xB7x"},
    });
}

// A count larger than the matches of the text goes round them (vim 9).
TEST(ViSearch, CountsLargerThanTheMatchesGoRoundThem)
{
    runViCases({
        {"|ab ab ab", "1000000/b<CR>", "a|b ab ab"},
        {"|ab ab ab", "999998/b<CR>", "ab a|b ab"},
        {"|ab ab ab", "/b<CR>1000000n", "ab a|b ab"},
        {"|ab ab ab", "999999?b<CR>", "a|b ab ab"},
    });
}

TEST(ViSearch, IncrementalSearchFollowsTheLineAndEscReturns)
{
    SWrapScript script;
    CViHarness h("|abc\nxbz\nabd");
    h.settings().bools[GB::incSearch] = 1;
    h.settings().setEnumByValueName(GE::wrapScan2, QStringLiteral("confirm"));
    h.keys(viKeys("/b"));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("a|bc\nxbz\nabd"));
    h.keys(viKeys("z"));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("abc\nx|bz\nabd"));
    h.keys(viKeys("<BS>d"));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("abc\nxbz\na|bd"));
    h.keys(viKeys("<Esc>"));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("|abc\nxbz\nabd"));
    EXPECT_EQ(h.vi().mode, CViEngine::ModeCommand);
    // Typing never asks whether to wrap; Enter does.
    h.setText(QStringLiteral("abc\n|x"));
    h.keys(viKeys("/ab"));
    EXPECT_EQ(script.asked, 0);
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("abc\n|x"));
    script.answer = true;
    h.keys(viKeys("<CR>"));
    EXPECT_EQ(script.asked, 1);
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("|abc\nx"));
}

// Keys fed together (a macro, a mapping, keys sent by a script) search once,
// for the last of them, and show what typing them one by one shows.
TEST(ViSearch, IncrementalSearchWaitsForKeysTypedAhead)
{
    CViHarness h("|abc\nxbz\nabd\nxbzq");
    h.settings().bools[GB::incSearch] = 1;
    h.keys(viKeys("/bzq"));
    EXPECT_EQ(h.searchStepsShown, 1);
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("abc\nxbz\nabd\nx|bzq"));
    h.keys(viKeys("<BS><BS>"));
    EXPECT_EQ(h.searchStepsShown, 2);
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("a|bc\nxbz\nabd\nxbzq"));
    // A key that does not search, last in the feed, still shows the search
    // the keys before it left.
    h.keys(viKeys("z<Left>"));
    EXPECT_EQ(h.searchStepsShown, 3);
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("abc\nx|bz\nabd\nxbzq"));
    h.keys(viKeys("<Esc>"));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("|abc\nxbz\nabd\nxbzq"));
    // Enter in the same feed searches without a step shown before it.
    h.keys(viKeys("/abd<CR>"));
    EXPECT_EQ(h.searchStepsShown, 3);
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("abc\nxbz\n|abd\nxbzq"));
}

// Under a time budget a search that has used its time ends as not found;
// the same search without one finds the far match.
TEST(ViSearch, TimeBudgetEndsASearchOfALongText)
{
    QString text = QStringLiteral("|");
    for (int i = 0; i < 200000; ++i)
        text += QStringLiteral("filler line\n");
    text += QStringLiteral("target\n");
    CViHarness h(text);
    QString message;
    bool compileError = false;
    {
        CViewCursor cur = *h.core().cursor;
        CViewCursor::CTimeBudget budget(0);
        EXPECT_FALSE(
            cur.find(QStringLiteral("target"), &h.settings(), message, compileError, true, 2, false, false, 0, false));
        EXPECT_TRUE(budget.ranOut());
        // A pattern matched at once is found before the clock is read.
        EXPECT_TRUE(
            cur.find(QStringLiteral("line"), &h.settings(), message, compileError, true, 2, false, false, 0, false));
    }
    CViewCursor cur = *h.core().cursor;
    EXPECT_TRUE(
        cur.find(QStringLiteral("target"), &h.settings(), message, compileError, true, 2, false, false, 0, false));
    EXPECT_EQ(cur.pos().line, 200001);
}

TEST(ViSearch, OptionParsingAndUnescapedDelimiters)
{
    EXPECT_EQ(CViEngine::findUnescaped(QStringLiteral("a\\/b/c"), 0, QChar(u'/')), 4);
    EXPECT_EQ(CViEngine::findUnescaped(QStringLiteral("a\\\\/b"), 0, QChar(u'/')), 3);
    EXPECT_EQ(CViEngine::findUnescaped(QStringLiteral("ab"), 0, QChar(u'/')), -1);
    QString p = QStringLiteral("x.y/wiR");
    quint32 o = 0;
    EXPECT_TRUE(CViEngine::parseSearchOptions(QChar(u'/'), p, o));
    EXPECT_EQ(p, QStringLiteral("x.y"));
    EXPECT_EQ(o, quint32(SearchOptGiven | SearchOptWord | SearchOptIgnoreCase | SearchOptLiteral));
    p = QStringLiteral("/i");
    o = 0;
    EXPECT_TRUE(CViEngine::parseSearchOptions(QChar(u'/'), p, o));
    EXPECT_TRUE(p.isEmpty());
}

TEST(ViSearch, PercentOnBeginAndEndLines)
{
    runViCases({
        {"|endpoint(x)", "%", "endpoint(x|)"},
        {"|beginning(x)", "%", "beginning(x|)"},
        {"|END (x)", "%", "|END (x)"},
        {"  |begin (x)", "%", "  |begin (x)"},
    });
}

// A key typed on the search line shows the line once, as it stands after
// the key (the pane's text is laid out again each time it is shown).
TEST(ViSearch, EachTypedKeyShowsTheSearchLineOnce)
{
    CViHarness h(QStringLiteral("|alpha beta\nalpha text\n"));
    h.settings().bools[GB::incSearch] = 1;
    ASSERT_TRUE(h.keys(viKeys("/")));
    struct SStep {
        const char *keys;
        int shows;
        const char *line;
        int caret;
    };
    const std::vector<SStep> steps = {
        {"a", 1, "/a", 2},
        {"lp", 2, "/alp", 4},
        {"<BS>", 1, "/al", 3},
        {"x", 1, "/alx", 4},
    };
    for (const SStep &s : steps) {
        SCOPED_TRACE(s.keys);
        const int before = h.commandLineShows;
        EXPECT_TRUE(h.keys(viKeys(s.keys)));
        EXPECT_EQ(h.commandLineShows - before, s.shows);
        EXPECT_EQ(h.commandLineShown, QString::fromUtf8(s.line));
        EXPECT_EQ(h.commandLineCaret, s.caret);
    }
}

TEST(ViSearch, APatternIsCompiledOncePerTypedLineStateAndPerCommand)
{
    QString text = QStringLiteral("|");
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("alpha beta text\n");
    CViHarness h(text);
    h.settings().bools[GB::incSearch] = 1;
    const CSearchPattern &pat = programSearchPattern();
    // Keys, the compilations they may cost, the patterns told to the window.
    struct SStep {
        const char *keys;
        int compiles;
        int told;
        bool oneByOne = false;  // typed, not fed together
    };
    const std::vector<SStep> steps = {
        // One per state of the typed line, none for Enter; keys fed together
        // search for the last of them only.
        {"/alp", 3, 0, true},
        {"<BS>", 1, 0},
        {"p<CR>", 1, 1},
        {"/alp<BS>", 1, 0},
        // Esc puts back the pattern of the search before.
        {"<Esc>", 1, 0},
        // The last pattern serves n and N (each turns the highlight on).
        {"nnnnNN", 0, 6},
        // The :g pattern and the inner one, not one per line; the window
        // hears of each once.
        {":g/beta/s/text/TEXT/<CR>", 2, 2},
        // & repeats that :g: again its two patterns, once each.
        {"u&", 2, 2},
        {"gg:s/alpha/A/<CR>", 1, 2},
        {"nN", 0, 2},
    };
    for (const SStep &s : steps) {
        SCOPED_TRACE(s.keys);
        const int before = pat.compileCount();
        const qsizetype toldBefore = h.searchPatterns.size();
        const QString keys = viKeys(s.keys);
        if (s.oneByOne) {
            for (QChar k : keys)
                EXPECT_TRUE(h.keys(QString(k)));
        } else {
            EXPECT_TRUE(h.keys(keys));
        }
        EXPECT_EQ(pat.compileCount() - before, s.compiles);
        EXPECT_EQ(h.searchPatterns.size() - toldBefore, s.told);
    }
    EXPECT_EQ(h.text().count(QStringLiteral("TEXT")), 40);
    EXPECT_EQ(h.text().count(QStringLiteral("A beta")), 1);
    EXPECT_EQ(h.searchPatterns.last(), QStringLiteral("alpha"));
}
