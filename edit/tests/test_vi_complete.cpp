// Completion on the vi command line and in command mode: which list the
// picker gets, its filter, and what the chosen row does to the line or the
// text.

#include "vitable.h"

#include "edit/vicomplete.h"
#include "search/tags.h"
#include "settings/globalsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <set>

namespace {

// Answers the picker with the first row that starts with the given text.
std::function<bool(SViCompletionList &)> pick(const QString &start)
{
    // The text is captured by value because the returned function is kept by the harness and
    // called after pick has returned. Where several rows share the beginning, the first wins, so
    // the order of the list matters. No match returns false, the same as a cancelled picker.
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
    // The number is the expected count of rows; 0 leaves the size of that table open. A row added
    // to one of the first two tables needs its number changed here.
    const std::pair<std::span<const SViCompletionRow>, size_t> tables[] = {
        {viRegexCompletionRows(), 25}, {viSearchOptionRows(), 8}, {viCommandCompletionRows(), 0}};
    for (const auto &[rows, expected] : tables) {
        if (expected) {
            EXPECT_EQ(rows.size(), expected);
        }
        std::set<std::u16string> keys;
        for (const SViCompletionRow &r : rows) {
            // insert reports false in second for a key already in the set, so a duplicate fails
            // and is named. Keys must be unique because a chosen row is identified by its text.
            EXPECT_TRUE(keys.insert(r.key).second) << QString::fromUtf16(r.key).toStdString();
            // The pointers are tested before their first character is read, so a row without a
            // text fails the check and does not crash it.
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
    // Only the filter part of the line is replaced by the answer. In ":set noi" the filter is "i"
    // and "no" stays, which gives ":set noignorecase"; in ":5,10s" the range stays. Inside a
    // pattern the filter is empty and the answer is inserted after "ab".
    const Case cases[] = {
        {"colon alone offers every command", ":", "substitute", "ex コマンド補完", "", ":substitute"},
        {"the range stays in front", ":5,10s", "sort", "ex コマンド補完", "s", ":5,10sort"},
        {"no before a bool option", ":set noi", "ignorecase", "ex コマンド補完", "i", ":set noignorecase"},
        {"colour names after color…=", ":set colorChar= re", "red", "ex コマンド補完", "re", ":set colorChar= red"},
        {"colour names right after the =", ":set colorChar=re", "red", "ex コマンド補完", "re", ":set colorChar=red"},
        {"option names", ":set tab", "tabstop", "ex コマンド補完", "tab", ":set tabstop"},
        {"inside a substitute pattern", ":s/ab", "\\d", "正規表現", "", ":s/ab\\d"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One line plus eleven more gives twelve, so the range 5,10 exists in the text.
        CViHarness h(QStringLiteral("|a") + QStringLiteral("\na").repeated(11));
        h.keys(QString::fromUtf8(c.typed));
        ASSERT_EQ(h.vi().mode, CViEngine::ModeCommandLine);
        // The answer has to be in place first, because the picker is asked during
        // completeCommandLine.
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
    // Aliases come after the commands of the table, so the only one defined is the last row. No
    // answer is set on this harness, which acts as a cancelled picker.
    h.vi().exAliases[QStringLiteral("zz")] = QStringLiteral("wq");
    h.keys(QStringLiteral(":"));
    h.vi().completeCommandLine();
    ASSERT_EQ(h.completions.size(), 1);
    EXPECT_EQ(h.completions[0].texts.back(), QStringLiteral("zz"));
    EXPECT_TRUE(h.completions[0].texts.contains(QStringLiteral("substitute")));
    EXPECT_EQ(h.vi().commandLine, QStringLiteral(":"));  // cancelled: unchanged
    // Esc leaves the first command line before the second is typed. The harness keeps the earlier
    // list, so the new one is at index 1.
    h.keys(viKeys("<Esc>:set no"));
    h.vi().completeCommandLine();
    ASSERT_EQ(h.completions.size(), 2);
    EXPECT_TRUE(h.completions[1].texts.contains(QStringLiteral("autoIndent")));
    EXPECT_FALSE(h.completions[1].texts.contains(QStringLiteral("tabstop")));

    // A bad range is reported and nothing is offered.
    CViHarness bad("|a");
    // The mark z was never set, so the start of the range cannot be worked out.
    bad.keys(QStringLiteral(":'zs"));
    bad.vi().completeCommandLine();
    EXPECT_TRUE(bad.completions.isEmpty());
    EXPECT_EQ(bad.messageBoxes.size(), 1);
}

TEST(ViCompletion, ExArguments)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString root = tmp.path();
    // The names are chosen for their beginnings: "alp" fits alpha.txt and the folder alpine, "be"
    // only beta.txt and "b%" only b%c.txt. A new file with one of these beginnings would change
    // which rows bring up the picker.
    for (const char *f : {"alpha.txt", "b%c.txt", "beta.txt"}) {
        QFile file(root + u'/' + QString::fromUtf8(f));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(root).mkdir(QStringLiteral("alpine")));
    const QString r = root;
    // QString members, because many rows contain the path of the temporary folder, known only at
    // run time.
    struct Case {
        QString name;
        QString typed;
        QString pick;         // the picker's answer (a row's start), empty: cancel
        QString chosen;       // the folder, alias or command chooser's answer
        QString line;         // the command line afterwards
        QString pickerTitle;  // the picker's title and filter, when it came up
        QString pickerFilter;
        QString message;
    };
    // The picker comes up only when several names fit. "/ALP" fits two and shows it; "/b%" fits
    // one, which goes straight into the line with '%' doubled, since a single '%' stands for the
    // current file name there. A chosen folder gets a '/' at its end, as alpine does, while the
    // alias assignment takes "/data" as it is.
    const Case cases[] = {
        {"one alias and a rest: its folder, then the file names",
         ":e ~x/",
         "alpine",
         "",
         ":e " + r + "/alpine/",
         "ファイル名補完",
         "",
         ""},
        {"the typed beginning filters without case",
         ":e " + r + "/ALP",
         "alpha",
         "",
         ":e " + r + "/alpha.txt",
         "ファイル名補完",
         "ALP",
         ""},
        {"one candidate is taken, '%' doubled", ":e " + r + "/b%", "", "", ":e " + r + "/b%%c.txt", "", "", ""},
        {"no candidate leaves the line", ":e " + r + "/zzz", "", "", ":e " + r + "/zzz", "", "", ""},
        {"a lone ~ chooses among every alias", ":e ~", "", "/srv", ":e /srv/", "", "", ""},
        {"no alias begins with the name",
         ":e ~q/a",
         "",
         "",
         ":e ~q/a",
         "",
         "",
         "'q' で始まるエイリアスは定義されていません。"},
        {"several aliases: the dialog preset with the name", ":e ~w", "", r, ":e " + r + "/", "", "", ""},
        {"one alias without a rest", ":e ~x", "", "", ":e " + r + "/", "", "", ""},
        {"the home folder for ~/", ":e ~/be", "", "", ":e " + r + "/beta.txt", "", "", ""},
        {"grep's file is its second word",
         ":grep \"a b\" " + r + "/be",
         "",
         "",
         ":grep \"a b\" " + r + "/beta.txt",
         "",
         "",
         ""},
        {"an alias assignment takes a folder", ":set ~w=", "", "/data", ":set ~w=/data", "", "", ""},
        {"cmd takes a command's id", ":cmd ", "", "33387", ":cmd 33387", "", "", ""},
        {"other arguments get nothing", ":sort x", "", "", ":sort x", "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        CViHarness h("|a");
        // One alias begins with x, two with w and none with q, which covers the three outcomes of
        // looking up a typed beginning: taken at once, asked for in the dialog, or reported as
        // undefined.
        h.settings().dirAlias = {{QStringLiteral("x"), r},
                                 {QStringLiteral("wa"), QStringLiteral("/a")},
                                 {QStringLiteral("wb"), QStringLiteral("/b")}};
        // The setting ends with a slash, yet "~/be" must become the folder and "/beta.txt" with a
        // single slash between them.
        h.settings().strings[GS::homeDir] = r + u'/';
        h.keys(c.typed);
        // Confirms that typing alone left the line as written, so any later difference is the work
        // of the completion.
        ASSERT_EQ(h.vi().commandLine, c.typed);
        // An empty function object stands for a cancelled picker.
        h.completionAnswer = c.pick.isEmpty() ? std::function<bool(SViCompletionList &)>() : pick(c.pick);
        // The folder, alias and command choosers all draw on the same field of the row. An empty
        // value means cancelled for each of them; for the command id it turns into 0, which is
        // refused as well.
        h.folderAnswer = [&c](QString &f) {
            f = c.chosen;
            return !f.isEmpty();
        };
        h.dirAliasAnswer = [&c](const QString &, QString &f) {
            f = c.chosen;
            return !f.isEmpty();
        };
        h.commandIdAnswer = [&c](int &id) {
            id = c.chosen.toInt();
            return id != 0;
        };
        h.vi().completeCommandLine();
        EXPECT_EQ(h.vi().commandLine, c.line);
        // A row without a title also states that the picker must not have come up.
        if (c.pickerTitle.isEmpty()) {
            EXPECT_TRUE(h.completions.isEmpty());
        } else {
            ASSERT_EQ(h.completions.size(), 1);
            EXPECT_EQ(h.completions[0].title, c.pickerTitle);
            EXPECT_EQ(h.completions[0].filter, c.pickerFilter);
        }
        // Joining the messages checks their number and their text together: an empty expectation
        // fails as soon as any message was shown.
        EXPECT_EQ(h.messageBoxes.join(u'|'), c.message);
    }

    // The presets the alias dialog gets.
    CViHarness h("|a");
    h.settings().dirAlias = {{QStringLiteral("wa"), QStringLiteral("/a")},
                             {QStringLiteral("wb"), QStringLiteral("/b")}};
    h.keys(QStringLiteral(":e ~w/x"));
    h.vi().completeCommandLine();
    h.keys(viKeys("<Esc>:r ~"));
    h.vi().completeCommandLine();
    // The preset is the typed name without '~' and without the rest of the path, so "~w/x" gives
    // "w". A lone '~' gives an empty preset, and ":r" behaves like ":e".
    EXPECT_EQ(h.dirAliasPresets, QStringList({QStringLiteral("w"), QString()}));
}

// tagsjump completes its argument from the tags files into the symbol
// candidates: a '*' is added unless typed, a scope narrows the hits; letters
// and '_' typed into the candidates join the line and narrow them, Esc
// closes them only, Backspace goes to the line; a pick (or any other
// character) jumps to the selected hit, records the line and ends it.
TEST(ViCompletion, TagsJumpSymbolCandidates)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString tags = tmp.path() + QStringLiteral("/tags");
    {
        // The inner block closes the file, so its contents are written out before the tags are
        // read.
        QFile f(tags);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The header declares the file as sorted, so the entries must stay in byte order: capitals
        // before small letters, "draw" before "draw_all" before "drop". The class field at the end
        // of a line is what a typed scope such as "Shape::" is compared with.
        f.write("!_TAG_FILE_SORTED\t1\t/0=unsorted, 1=sorted, 2=foldcase/\n"
                "Foo\tfoo.h\t/^class Foo {$/;\"\tc\n"
                "Food\tfood.h\t/^struct Food {$/;\"\ts\n"
                "draw\tpen.cpp\t/^void Pen::draw()$/;\"\tf\tclass:Pen\n"
                "draw\tshape.cpp\t/^void Shape::draw()$/;\"\tf\tclass:Shape\n"
                "draw_all\tshape.cpp\t/^void Shape::draw_all()$/;\"\tf\tclass:Shape\n"
                "drop\tshape.cpp\t/^void Shape::drop()$/;\"\tf\tclass:Shape\n");
    }
    const QString none = QStringLiteral("該当するシンボルを発見できませんでした。");
    struct Case {
        const char *name;
        QString typed;
        // Keys typed into the candidates; '@' picks the row that begins
        // with select (the first row when select is empty).
        QString keys;
        QString select;
        QStringList offered;  // "name file" of the rows left on show
        QString line;         // the command line afterwards (empty: ended)
        QString message;
        QString jumped;  // "name file" of the tags line jumped to
        QString history;
    };
    // Each letter goes into the line and narrows the hits: ":ta F" with "ood" passes through Fo
    // and Foo and ends at ":ta Food" with one row. "Pen::d" with "r@" becomes "Pen::dr", then the
    // pick jumps, and the history gets the line without its colon. The '.' after "Foo" jumps too
    // but is not added to the line.
    const Case cases[] = {
        {"a prefix gets a '*'", ":ta Fo", "", "", {"Foo foo.h", "Food food.h"}, ":ta Fo", "", "", ""},
        {"a typed '*' is not doubled", ":ta Fo*", "", "", {"Foo foo.h", "Food food.h"}, ":ta Fo*", "", "", ""},
        {"the scope narrows the hits",
         ":ta Shape::dr",
         "",
         "",
         {"draw shape.cpp", "draw_all shape.cpp", "drop shape.cpp"},
         ":ta Shape::dr",
         "",
         "",
         ""},
        {"no scope: every class",
         ":ta dra",
         "",
         "",
         {"draw pen.cpp", "draw shape.cpp", "draw_all shape.cpp"},
         ":ta dra",
         "",
         "",
         ""},
        {"letters narrow one by one", ":ta F", "ood", "", {"Food food.h"}, ":ta Food", "", "", ""},
        {"'_' is a letter", ":ta Shape::draw", "_", "", {"draw_all shape.cpp"}, ":ta Shape::draw_", "", "", ""},
        {"no hit: the message, the line kept", ":ta zz", "", "", {}, ":ta zz", none, "", ""},
        {"a letter that leaves no hit", ":ta Fo", "x", "", {}, ":ta Fox", none, "", ""},
        {"a pick jumps, records the line and ends it", ":ta Fo", "@", "Food", {}, "", "", "Food food.h", "ta Fo"},
        {"narrowed, then picked", ":ta Pen::d", "r@", "", {}, "", "", "draw pen.cpp", "ta Pen::dr"},
        {"another character jumps like a pick", ":ta Foo", ".", "", {}, "", "", "Foo foo.h", "ta Foo"},
        {"Esc closes the candidates only", ":ta Fo", "\x1b", "", {}, ":ta Fo", "", "", ""},
        {"Backspace goes to the line", ":ta Foo", "\b", "", {}, ":ta Fo", "", "", ""},
    };
    // "name file" of a shown or jumped tags line.
    const auto brief = [](const QString &line) {
        // Cuts the name and the file out of the tab-separated line and drops any folder from the
        // file, so the expected values do not depend on where the temporary folder is.
        return line.section(u'\t', 0, 0) + u' ' + QFileInfo(line.section(u'\t', 1, 1)).fileName();
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CViHarness h("|a");
        h.settings().strings[GS::tags] = tags;
        // Rows that do not jump must leave the newest history entry as it was, so it is noted
        // before anything is typed.
        const QString historyBefore = h.vi().exHistory.getAt(0);
        h.keys(c.typed);
        h.vi().completeCommandLine();
        for (QChar k : c.keys) {
            // Read again for every key, because the key before it may have changed the candidates.
            // value(0) gives an empty string when none are left, where an index would be out of
            // range.
            QString selected = h.symbolCandidates.value(0);
            if (k == u'@') {
                for (const QString &l : std::as_const(h.symbolCandidates))
                    if (!c.select.isEmpty() && l.startsWith(c.select))
                        selected = l;
            }
            // Code 0 means that the selected row was picked; any other key arrives as its own
            // character together with the row selected at that time.
            h.vi().symbolJumpKey(k == u'@' ? char16_t(0) : k.unicode(), selected);
        }
        QStringList offered;
        for (const QString &l : std::as_const(h.symbolCandidates))
            offered << brief(l);
        // Sorted so that the order of the candidates plays no part. The expected lists have to be
        // written in this order too: a space comes before '_', so "draw shape.cpp" precedes
        // "draw_all shape.cpp".
        offered.sort();
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(h.vi().commandLine, c.line);
        // An empty expected line means that the command was carried out, and the engine is then
        // back in command mode.
        EXPECT_EQ(h.vi().mode, c.line.isEmpty() ? EViMode::Command : EViMode::CommandLine);
        EXPECT_EQ(h.messageBoxes.join(u'|'), c.message);
        EXPECT_EQ(h.tagLinesJumped.size(), c.jumped.isEmpty() ? 0 : 1);
        // A failed EXPECT_EQ does not end the test, so the list is tested again before its first
        // entry is read.
        if (!c.jumped.isEmpty() && !h.tagLinesJumped.isEmpty()) {
            EXPECT_EQ(brief(h.tagLinesJumped[0]), c.jumped);
            // The address goes along for the search in the file.
            EXPECT_TRUE(h.tagLinesJumped[0].section(u'\t', 2).startsWith(QStringLiteral("/^")))
                << h.tagLinesJumped[0].toStdString();
        }
        EXPECT_EQ(h.vi().exHistory.getAt(0), c.history.isEmpty() ? historyBefore : c.history);
    }
    // The database is shared by the whole process, so entries from this temporary file must not
    // reach other tests.
    CTagsDatabase::instance().clear();
}

TEST(ViCompletion, ArgumentReaders)
{
    // next is the index where the following argument begins. A run of blanks is skipped as one,
    // which gives 6 for "abc   def". Blanks inside quotes do not separate, and an escaped quote
    // does not close: in the fifth row the closing quote is at 5 and the next word at 7. A missing
    // closing quote counts as no next argument.
    struct Case {
        const char *text;
        bool skips;
        int next;
    } cases[] = {
        {"abc def", true, 4},
        {"abc   def", true, 6},
        {"abc", false, 0},
        {"\"a b\" c", true, 6},
        {"\"a\\\"b\" c", true, 7},
        {"\"a b", false, 0},
    };
    for (const Case &c : cases) {
        qsizetype pos = 0;
        EXPECT_EQ(skipToNextArg(QString::fromUtf8(c.text), pos), c.skips) << c.text;
        // After a failure the position is not compared, so nothing here fixes its value in that
        // case.
        if (c.skips) {
            EXPECT_EQ(pos, c.next) << c.text;
        }
    }
    QString out;
    qsizetype pos = 0;
    ASSERT_TRUE(readQuotedArg(QStringLiteral("\"a\\\"b\" x"), pos, out));
    // The outer quotes are removed but the backslash before the inner one stays. The position, 6,
    // is just behind the closing quote, on the blank, whereas skipToNextArg would move on to the
    // word after it.
    EXPECT_EQ(out, QStringLiteral("a\\\"b"));
    EXPECT_EQ(pos, 6);
    // A name starts with a letter and goes on with letters, digits or '_', between '~' and '='.
    // The second list breaks one of these rules at a time: no name, a digit first, no '=', no '~',
    // and a '-' in the name.
    for (const char *t : {"~w=", "~a_1=", "~Ab9="})
        EXPECT_TRUE(isDirAliasAssignment(QString::fromUtf8(t))) << t;
    for (const char *t : {"~=", "~1=", "~w", "w=", "~w-x="})
        EXPECT_FALSE(isDirAliasAssignment(QString::fromUtf8(t))) << t;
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
    // The caret counts from the start of the line, with the '/' or '?' included. In "/ab[]" 4 is
    // between the brackets; in "?ab\(\)" the opening pair ends at 5, so typing goes on inside the
    // group. Rows that insert no pair leave the caret at the end. The slash in "/a\/" is escaped,
    // so the pattern still runs on and the regular expression list is offered, not the options.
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
        // Has to be set before completing, since it decides whether the group is offered as "()"
        // or with backslashes.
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
    // No command line is open here, so the same call offers the commands of command mode. The
    // chosen "dd" is carried out at once and removes the first line.
    h.completionAnswer = pick(QStringLiteral("dd"));
    h.vi().completeCommandLine();
    ASSERT_EQ(h.completions.size(), 1);
    EXPECT_EQ(h.completions[0].title, QStringLiteral("vi コマンド補完"));
    EXPECT_EQ(h.completions[0].texts.size(), qsizetype(viCommandCompletionRows().size()));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("|2\n3"));

    // After an operator: its doubled form first, then the motions only; the
    // count typed before it applies.
    CViHarness op("|a b c d");
    // The pending "2d" stays in force while the picker is up, so choosing "w" completes 2dw and
    // deletes "a b ".
    op.keys(QStringLiteral("2d"));
    op.completionAnswer = pick(QStringLiteral("w"));
    op.vi().completeCommandLine();
    ASSERT_EQ(op.completions.size(), 1);
    const SViCompletionList &list = op.completions[0];
    EXPECT_EQ(list.texts.front(), QStringLiteral("dd"));
    // x is a command and not a motion, so it cannot follow an operator, while G can.
    EXPECT_FALSE(list.texts.contains(QStringLiteral("x")));
    EXPECT_TRUE(list.texts.contains(QStringLiteral("G")));
    EXPECT_EQ(op.textWithCaret(), QStringLiteral("|c d"));

    CViHarness dbl("|1\n2\n3");
    // The row reads "dd" but one d has already been typed, so only the second is sent; exactly one
    // line goes.
    dbl.keys(QStringLiteral("d"));
    dbl.completionAnswer = pick(QStringLiteral("dd"));
    dbl.vi().completeCommandLine();
    EXPECT_EQ(dbl.textWithCaret(), QStringLiteral("|2\n3"));

    // '>' also offers the argument shift.
    CViHarness sh("|f(a, b)");
    sh.keys(QStringLiteral(">"));
    // Without an answer the picker is cancelled, so only the list is looked at: the doubled form
    // first, the argument shift right after it.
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
