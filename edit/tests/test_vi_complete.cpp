// Completion on the vi command line and in command mode: which list the
// picker gets, its filter, and what the chosen row does to the line or the
// text.

#include "vitable.h"

#include "edit/vicomplete.h"
#include "settings/globalsettings.h"

#include <set>

namespace {

// Answers the picker with the first row that starts with the given text.
std::function<bool(SViCompletionList &)> pick(const QString &start)
{
    return [start](SViCompletionList &list) {
        for (const QString &t : list.texts)
            if (t.startsWith(start)) {
                list.result = t;
                return true;
            }
        return false;
    };
}

}  // namespace

TEST(ViCompletion, TablesHaveUniqueKeysAndFullRows)
{
    const std::pair<std::span<const SViCompletionRow>, size_t> tables[] = {
        {viRegexCompletionRows(), 25}, {viSearchOptionRows(), 8}, {viCommandCompletionRows(), 0}};
    for (const auto &[rows, expected] : tables) {
        if (expected) {
            EXPECT_EQ(rows.size(), expected);
        }
        std::set<std::u16string> keys;
        for (const SViCompletionRow &r : rows) {
            EXPECT_TRUE(keys.insert(r.key).second) << QString::fromUtf16(r.key).toStdString();
            EXPECT_TRUE(r.syntax && r.syntax[0] && r.description && r.description[0]);
        }
    }
}

TEST(ViCompletion, ExCommandLine)
{
    struct Case {
        const char *name;
        const char *typed;
        const char *answer;
        const char *title;
        const char *filter;
        const char *line;
    };
    const Case cases[] = {
        {"colon alone offers every command", ":", "substitute", "ex コマンド補完", "", ":substitute"},
        {"the range stays in front", ":5,10s", "sort", "ex コマンド補完", "s", ":5,10sort"},
        {"no before a bool option", ":set noi", "ignorecase", "ex コマンド補完", "i", ":set noignorecase"},
        {"colour names after color…=", ":set colorChar= re", "red", "ex コマンド補完", "re", ":set colorChar= red"},
        {"option names", ":set tab", "tabstop", "ex コマンド補完", "tab", ":set tabstop"},
        {"inside a substitute pattern", ":s/ab", "\\d", "正規表現", "", ":s/ab\\d"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CViHarness h(QStringLiteral("|a") + QStringLiteral("\na").repeated(11));
        h.keys(QString::fromUtf8(c.typed));
        ASSERT_EQ(h.vi().mode, CViEngine::ModeCommandLine);
        h.completionAnswer = pick(QString::fromUtf8(c.answer));
        h.vi().completeCommandLine();
        ASSERT_EQ(h.completions.size(), 1);
        const SViCompletionList &list = h.completions.front();
        EXPECT_EQ(list.title, QString::fromUtf8(c.title));
        EXPECT_EQ(list.filter, QString::fromUtf8(c.filter));
        EXPECT_EQ(h.vi().commandLine, QString::fromUtf8(c.line));
        EXPECT_EQ(h.vi().commandLineCursor, h.vi().commandLine.size());
    }

    // Command names: rows with a syntax text, then the aliases; the bool list
    // holds no other kind.
    CViHarness h("|a");
    h.vi().exAliases[QStringLiteral("zz")] = QStringLiteral("wq");
    h.keys(QStringLiteral(":"));
    h.vi().completeCommandLine();
    ASSERT_EQ(h.completions.size(), 1);
    EXPECT_EQ(h.completions[0].texts.back(), QStringLiteral("zz"));
    EXPECT_TRUE(h.completions[0].texts.contains(QStringLiteral("substitute")));
    EXPECT_EQ(h.vi().commandLine, QStringLiteral(":"));  // cancelled: unchanged
    h.keys(viKeys("<Esc>:set no"));
    h.vi().completeCommandLine();
    ASSERT_EQ(h.completions.size(), 2);
    EXPECT_TRUE(h.completions[1].texts.contains(QStringLiteral("autoIndent")));
    EXPECT_FALSE(h.completions[1].texts.contains(QStringLiteral("tabstop")));

    // A bad range is reported and nothing is offered.
    CViHarness bad("|a");
    bad.keys(QStringLiteral(":'zs"));
    bad.vi().completeCommandLine();
    EXPECT_TRUE(bad.completions.isEmpty());
    EXPECT_EQ(bad.messageBoxes.size(), 1);
}

TEST(ViCompletion, SearchLine)
{
    struct Case {
        const char *name;
        bool viParen;
        const char *typed;
        const char *answer;
        const char *title;
        const char *line;
        int caret;
    };
    const Case cases[] = {
        {"class leaves the caret inside", false, "/ab", "[]", "正規表現", "/ab[]", 4},
        {"group", false, "/ab", "()", "正規表現", "/ab()", 4},
        {"vi parentheses", true, "?ab", "\\(", "正規表現", "?ab\\(\\)", 5},
        {"plain key", false, "/ab", "\\d", "正規表現", "/ab\\d", 5},
        {"options once the suffix began", false, "/ab/", "i", "検索オプション", "/ab/i", 5},
        {"an escaped prefix is not the suffix", false, "/a\\/", "$", "正規表現", "/a\\/$", 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CViHarness h("|ab");
        h.settings().bools[GB::regexpViParen] = c.viParen;
        h.keys(QString::fromUtf8(c.typed));
        h.completionAnswer = pick(QString::fromUtf8(c.answer));
        h.vi().completeCommandLine();
        ASSERT_EQ(h.completions.size(), 1);
        EXPECT_EQ(h.completions[0].title, QString::fromUtf8(c.title));
        EXPECT_EQ(h.vi().commandLine, QString::fromUtf8(c.line));
        EXPECT_EQ(h.vi().commandLineCursor, c.caret);
        EXPECT_EQ(h.vi().mode, CViEngine::ModeCommandLine);
    }
}

TEST(ViCompletion, CommandMode)
{
    // Without keys pending every row is offered and the chosen one runs.
    CViHarness h("|1\n2\n3");
    h.completionAnswer = pick(QStringLiteral("dd"));
    h.vi().completeCommandLine();
    ASSERT_EQ(h.completions.size(), 1);
    EXPECT_EQ(h.completions[0].title, QStringLiteral("vi コマンド補完"));
    EXPECT_EQ(h.completions[0].texts.size(), qsizetype(viCommandCompletionRows().size()));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("|2\n3"));

    // After an operator: its doubled form first, then the motions only; the
    // count typed before it applies.
    CViHarness op("|a b c d");
    op.keys(QStringLiteral("2d"));
    op.completionAnswer = pick(QStringLiteral("w"));
    op.vi().completeCommandLine();
    ASSERT_EQ(op.completions.size(), 1);
    const SViCompletionList &list = op.completions[0];
    EXPECT_EQ(list.texts.front(), QStringLiteral("dd"));
    EXPECT_FALSE(list.texts.contains(QStringLiteral("x")));
    EXPECT_TRUE(list.texts.contains(QStringLiteral("G")));
    EXPECT_EQ(op.textWithCaret(), QStringLiteral("|c d"));

    CViHarness dbl("|1\n2\n3");
    dbl.keys(QStringLiteral("d"));
    dbl.completionAnswer = pick(QStringLiteral("dd"));
    dbl.vi().completeCommandLine();
    EXPECT_EQ(dbl.textWithCaret(), QStringLiteral("|2\n3"));

    // '>' also offers the argument shift.
    CViHarness sh("|f(a, b)");
    sh.keys(QStringLiteral(">"));
    sh.vi().completeCommandLine();
    ASSERT_EQ(sh.completions.size(), 1);
    EXPECT_EQ(sh.completions[0].texts.mid(0, 2), (QStringList{QStringLiteral(">>"), QStringLiteral(">,")}));

    // Key maps join the list; the typed keys are the filter and only the rest is sent.
    CViHarness m("|abc");
    m.keys(QStringLiteral("z"));
    m.completionAnswer = pick(QStringLiteral("zE"));
    m.vi().completeCommandLine();
    ASSERT_EQ(m.completions.size(), 1);
    EXPECT_EQ(m.completions[0].filter, QStringLiteral("z"));
}
