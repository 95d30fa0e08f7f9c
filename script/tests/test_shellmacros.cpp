// Placeholders of command lines, in both forms, and what /bin/sh makes of
// the shell form.

#include "script/shellmacros.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <map>

namespace {

// Expands command templates against a made-up context and compares the result with fixed text,
// error messages or what a real shell prints. Every test gets its paths from this helper and
// changes single fields where a missing value matters. Plain form inserts values bare, while shell
// form quotes them so that the shell reads them back unchanged. Aliases are looked up through a
// callback, which lets a test supply chains and cycles from a map. The last test closes the loop
// by running the expanded commands.
SCommandMacroContext context(const QString &path, std::map<QString, QString> aliases = {})
{
    SCommandMacroContext c;
    c.currentPath = path;
    c.alternatePath = QStringLiteral("/prev/old.txt");
    // Ends in a slash on purpose: "~/x" must still give one slash, and "~" alone must give
    // "/home/u" without it.
    c.homeDir = QStringLiteral("/home/u/");
    c.scriptDir = QStringLiteral("/opt/zns");
    c.tempDir = QStringLiteral("/tmp/run1");
    // The map is captured by value because the returned context outlives this function's
    // parameter.
    c.alias = [aliases](const QString &name, QString &value) {
        const auto it = aliases.find(name);
        if (it == aliases.end())
            return false;
        value = it->second;
        return true;
    };
    return c;
}

// One template and path with the expected text of both forms.
struct SMacroCase {
    const char *path;
    const char *templ;
    const char *plain;  // null: an error
    const char *shell;  // the shell form; null: an error
};

// In shell form each inserted value has its own quotes, even an empty one: "&n.&e" on Makefile
// gives 'Makefile'.'' there. A doubled % or # stands for itself. An & before a character that
// names no placeholder drops out and leaves that character, so "&x" gives "x" and "& " gives a
// blank, while an & at the very end stays.
TEST(ShellMacros, PlaceholdersInBothForms)
{
    const SMacroCase cases[] = {
        // Parts of the path; no drives, "&d" of a file in the root is "/".
        {"/a.cpp", "&d|&n|&e|&h|&v|&f", "/|a|cpp|/a.h||a.cpp", "'/'|'a'|'cpp'|'/a.h'|''|'a.cpp'"},
        {"/src/lib/a.cpp",
         "&d &. &c &p",
         "/src/lib /src/lib/a. /src/lib/a.cpp /src/lib/a.cpp",
         "'/src/lib' '/src/lib/a.' '/src/lib/a.cpp' '/src/lib/a.cpp'"},
        {"/src/a.tar.gz", "&n &e", "a.tar gz", "'a.tar' 'gz'"},
        {"/src/Makefile", "&n.&e", "Makefile.", "'Makefile'.''"},
        {"/a.cpp", "%% ## &x & &", "% # x  &", "% # x  &"},
        {"/a.cpp", "diff # %", "diff /prev/old.txt /a.cpp", "diff '/prev/old.txt' '/a.cpp'"},
        {"/a.cpp", "cat &L", "cat /tmp/run1/pmfl.txt", "cat '/tmp/run1/pmfl.txt'"},
        // Home, script folder, aliases; '~' inside a word stays.
        {"/a.cpp", "ls ~/x ~ ~zns/t a~b", "ls /home/u/x ~ /opt/zns/t a~b", "ls '/home/u'/x ~ '/opt/zns'/t a~b"},
        {"/a.cpp", "cd ~", "cd /home/u", "cd '/home/u'"},
        {"/a.cpp", "cp % backup~ %", "cp /a.cpp backup~ /a.cpp", "cp '/a.cpp' backup~ '/a.cpp'"},
        {"/a.cpp", "x ~-y", "x ~-y", "x ~-y"},
        // Whole-line quotes go only in the plain form.
        {"/a b.txt", "\"%\"", "/a b.txt", "\"/a b.txt\""},
        {"/a.cpp", "\"x\"", "x", "\"x\""},
        // Errors.
        {"", "wc %", nullptr, nullptr},
        {"", "ls &n", nullptr, nullptr},
        {"/a.cpp", "cd ~nothere/x", nullptr, nullptr},
    };
    for (const SMacroCase &t : cases) {
        SCOPED_TRACE(std::string(t.templ) + " on " + t.path);
        QString out, message;
        const SCommandMacroContext c = context(QString::fromUtf8(t.path));
        const QString templ = QString::fromUtf8(t.templ);
        bool ok = expandCommandMacros(out, templ, c, &message, nullptr, EMacroQuoting::Plain);
        // A null expectation means the expansion must return false, and the plain form must then
        // also explain itself in the message.
        EXPECT_EQ(ok, t.plain != nullptr);
        if (t.plain) {
            EXPECT_EQ(out, QString::fromUtf8(t.plain));
        } else {
            EXPECT_FALSE(message.isEmpty());
        }
        ok = expandCommandMacros(out, templ, c, &message, nullptr, EMacroQuoting::Shell);
        EXPECT_EQ(ok, t.shell != nullptr);
        if (t.shell) {
            EXPECT_EQ(out, QString::fromUtf8(t.shell));
        }
    }
}

TEST(ShellMacros, ErrorTextsAndFileListFlag)
{
    QString out, message;
    // The context loses one more value at each step below, so the order of the checks matters. Its
    // alias map is empty, which makes any name other than zns undefined.
    SCommandMacroContext c = context(QString());
    EXPECT_FALSE(expandCommandMacros(out, QStringLiteral("wc %"), c, &message));
    EXPECT_EQ(message, QStringLiteral("現ドキュメントはファイル名を持っていません。"));
    c.alternatePath.clear();
    EXPECT_FALSE(expandCommandMacros(out, QStringLiteral("diff #"), c, &message));
    EXPECT_EQ(message, QStringLiteral("代替ファイル名が設定されていません。"));
    c.scriptDir.clear();
    EXPECT_FALSE(expandCommandMacros(out, QStringLiteral("ls ~zns"), c, &message));
    EXPECT_EQ(message, QStringLiteral("スクリプトディレクトリが設定されていません。"));
    EXPECT_FALSE(expandCommandMacros(out, QStringLiteral("ls ~proj/x"), c, &message));
    EXPECT_EQ(message, QStringLiteral("~proj は定義されていません。"));

    // No home folder set: the user's own.
    c.homeDir.clear();
    // The folder depends on who runs the test, so only the fact that "~" was replaced is checked.
    ASSERT_TRUE(expandCommandMacros(out, QStringLiteral("~"), c, &message, nullptr, EMacroQuoting::Plain));
    EXPECT_FALSE(out.isEmpty());
    EXPECT_NE(out, QStringLiteral("~"));

    // Starts as true to show that a successful call writes the flag also when no file list is
    // used.
    bool used = true;
    ASSERT_TRUE(expandCommandMacros(out, QStringLiteral("ls"), c, &message, &used));
    EXPECT_FALSE(used);
    ASSERT_TRUE(expandCommandMacros(out, QStringLiteral("xargs -a &L ls"), c, &message, &used));
    EXPECT_TRUE(used);
}

TEST(ShellMacros, AliasChainsEndAndCyclesAreNamed)
{
    // Aliases resolve through each other: ~lib/z goes by ~src and ~top to /work/src/lib/z, and the
    // slash at the end of lib's value is not doubled. Only a tilde at the start of a value is
    // followed.
    const std::map<QString, QString> aliases = {
        {QStringLiteral("top"), QStringLiteral("/work")},
        {QStringLiteral("src"), QStringLiteral("~top/src")},
        {QStringLiteral("lib"), QStringLiteral("~src/lib/")},
        {QStringLiteral("me"), QStringLiteral("~/docs")},
        {QStringLiteral("a"), QStringLiteral("~b/x")},
        {QStringLiteral("b"), QStringLiteral("~a/y")},
        {QStringLiteral("self"), QStringLiteral("~self")},
        // A value that names its own placeholders stays as it is.
        {QStringLiteral("odd"), QStringLiteral("/w/%x~y&n")},
    };
    // With a and b pointing at each other, the error names a, the alias the template started with.
    const SCommandMacroContext c = context(QStringLiteral("/a.cpp"), aliases);
    struct {
        const char *templ, *out, *error;
    } cases[] = {
        {"cd ~lib/z", "cd /work/src/lib/z", nullptr},
        {"cd ~me", "cd /home/u/docs", nullptr},
        {"cd ~odd", "cd /w/%x~y&n", nullptr},
        {"cd ~a", nullptr, "~a の定義が循環しています。"},
        {"cd ~self/q", nullptr, "~self の定義が循環しています。"},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.templ);
        QString out, message;
        const bool ok =
            expandCommandMacros(out, QString::fromUtf8(t.templ), c, &message, nullptr, EMacroQuoting::Plain);
        EXPECT_EQ(ok, t.out != nullptr);
        if (t.out) {
            EXPECT_EQ(out, QString::fromUtf8(t.out));
        } else {
            EXPECT_EQ(message, QString::fromUtf8(t.error));
        }
    }

    // A chain longer than the limit is refused, not followed for ever.
    std::map<QString, QString> chain;
    // n0 to n39 each point to the next name and add "/d"; n40 ends the chain. From n0 that is 40
    // steps, which is refused. From n30 it is 10 steps, hence ten "/d" after "/end".
    for (int i = 0; i < 40; ++i)
        chain[QStringLiteral("n%1").arg(i)] = QStringLiteral("~n%1/d").arg(i + 1);
    chain[QStringLiteral("n40")] = QStringLiteral("/end");
    QString out, message;
    EXPECT_FALSE(expandCommandMacros(out, QStringLiteral("~n0"), context(QStringLiteral("/a"), chain), &message));
    EXPECT_FALSE(message.isEmpty());
    EXPECT_TRUE(expandCommandMacros(out, QStringLiteral("~n30"), context(QStringLiteral("/a"), chain), &message));
    // No quoting was asked for, so the quotes show that the shell form is the default.
    EXPECT_EQ(out, QStringLiteral("'/end/d/d/d/d/d/d/d/d/d/d'"));
}

// What /bin/sh prints for the expanded command.
QString runSh(const QString &command)
{
    // The command goes as one argument after -c, so no other layer splits or unquotes it. After
    // ten seconds the wait ends and whatever was printed so far is returned.
    QProcess p;
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(ShellMacros, ShellReadsEveryNameBackIntact)
{
    // Characters the shell would act on, plus % and &, which the expansion itself must not read
    // again once a name is inserted.
    const char *names[] = {
        "/t/a b;c.txt",
        "/t/$(id)",
        "/t/`id`",
        "/t/it's",
        "/t/\"q\"",
        "/t/100%",
        "/t/~x",
        "/t/a\\b",
        "/t/*.c",
        "/t/&x",
        "/t/\nnl",
    };
    // Each placeholder in each kind of quoting the template may have around it.
    struct {
        // "%%" becomes the single % that printf needs for its %s. Outside quotes the shell drops
        // the backslash before the name, but within double quotes it must survive, as the last
        // shape expects.
        const char *templ;
        const char *expect;  // with N for the name
    } shapes[] = {
        {"printf '<%%s>\\n' %", "<N>\n"},
        {"printf '<%%s>\\n' \"%\"", "<N>\n"},
        {"printf '<%%s>\\n' \"[%]\"", "<[N]>\n"},
        {"printf '<%%s>\\n' '%'", "<N>\n"},
        {"printf '<%%s>\\n' x%y", "<xNy>\n"},
        {"printf '<%%s>\\n' \\%", "<N>\n"},
        {"printf '<%%s>\\n' \"\\%\"", "<\\N>\n"},
    };
    for (const char *name : names) {
        const QString path = QString::fromUtf8(name);
        for (const auto &shape : shapes) {
            SCOPED_TRACE(std::string(shape.templ) + " on " + name);
            QString out, message;
            ASSERT_TRUE(expandCommandMacros(out, QString::fromUtf8(shape.templ), context(path), &message));
            // The match is case-sensitive and none of the shapes has another capital N, so only
            // the mark is replaced.
            QString expect = QString::fromUtf8(shape.expect);
            expect.replace(QStringLiteral("N"), path);
            // Eleven names in seven shapes make 77 shell runs; the name with a line break must
            // come back whole too.
            EXPECT_EQ(runSh(out), expect) << out.toStdString();
        }
    }
}

}  // namespace
