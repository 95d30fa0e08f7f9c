// The tag jump from the cursor: which reference a line is read as, and what
// is opened, with the application's actions recorded.

#include "outline/tagjump.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

namespace {

// Stands in for the application: each action is written to calls as one line of text, in the order
// made, and nothing is really opened. The results steer tagJumpAtLine(), which may try its next
// rule after a false. Most actions report success; jumpToTagLine() answers what the test has set,
// and openHtml() answers by what is on disk.
class CRecorder : public ITagJumpActions {
public:
    QStringList calls;
    bool tagLineResult = true;
    QString root;  // absolute paths under it are written as "@/…"

    // Shortens paths so that expected texts do not depend on the scratch folder's name. The slash
    // is part of the comparison, so a folder whose name merely begins like root is left as it is.
    QString shown(const QString &path) const
    {
        return path.startsWith(root + u'/') ? QStringLiteral("@") + path.mid(root.size()) : path;
    }
    bool openAtLine(const QString &file, int line) override
    {
        calls << QStringLiteral("line %1 %2").arg(shown(file)).arg(line);
        return true;
    }
    bool openDiffTarget(const QString &file, int line) override
    {
        calls << QStringLiteral("diff %1 %2").arg(shown(file)).arg(line);
        return true;
    }
    bool jumpToTagLine(const QString &text) override
    {
        calls << QStringLiteral("tagline ") + text;
        return tagLineResult;
    }
    bool jumpInDocument(const QString &text, int line, int column) override
    {
        calls << QStringLiteral("doc %1 %2 %3").arg(text).arg(line).arg(column);
        return true;
    }
    bool openAtPosition(const QString &file, int line, int column) override
    {
        calls << QStringLiteral("pos %1 %2 %3").arg(shown(file)).arg(line).arg(column);
        return true;
    }
    bool openHtml(const QString &file, const QString &anchorExpression) override
    {
        calls << QStringLiteral("html %1 %2").arg(shown(file), anchorExpression);
        // A relative name is looked up under root, which the table test also sets as the current
        // folder.
        return QFile::exists(file.startsWith(u'/') ? file : root + u'/' + file);
    }
    bool openFile(const QString &file, bool handOver) override
    {
        calls << QStringLiteral("open %1%2").arg(shown(file), handOver ? QStringLiteral(" handover") : QString());
        return true;
    }
    void openWeb(const QString &url) override { calls << QStringLiteral("web ") + url; }
    void message(const QString &text) override { calls << QStringLiteral("message ") + text; }
};

// Makes an empty file together with its missing parent folders. The function returns void because
// ASSERT_TRUE needs that; a failure leaves only this function, not the test that called it.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

}  // namespace

TEST(TagJump, ReferencesInTheirOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Symbolic links are resolved first, so root has one settled spelling for the prefix test in
    // shown().
    const QString root = QDir(dir.path()).canonicalPath();
    // "l.c", "r.c" and the folders "h1" and "inc1" are left out on purpose of the rows: diff
    // targets are reported without existing, and a search passes over a folder that is not there.
    for (const char *f : {"a.c", "doc.html", "h2/other.html", "inc2/x.h", "local.h"})
        touch(root + u'/' + QString::fromUtf8(f));

    // For diffs, the line is the hunk's start plus the cursor's place among the lines of its side.
    // In "5c5,7" the right side starts at 5 and the cursor is on the third ">" line, which gives
    // 7. In the left side row the nearest hunk above, "5c6,8", counts and not "2a3", so the first
    // "<" line gives 5.
    struct Case {
        const char *what;
        std::vector<const char *> lines;  // layout lines; "\n" ends a logical line
        int cursor;
        // Group 1 is the file and group 2 the line; with one group the line is reported as 0. A
        // bad expression gives a message and does not stop the later rules.
        const char *regexp;
        // Comma-separated folders, taken from the current folder when relative. The anchor reaches
        // openHtml() as an expression with its special characters escaped, "a.b" becoming "a\.b";
        // without an anchor the recorded text ends in a blank.
        const char *htdocs;
        // Also a comma-separated list, where a blank after the comma is allowed: "inc1, inc2"
        // finds the file in "inc2".
        const char *include;
        bool result;
        const char *calls;  // joined by " ; "
    } cases[] = {
        {"grep result", {"a.c(12): int x;\n"}, 1, "", "", "", true, "line a.c 12"},
        {"zero is no line", {"a.c(0): int x;\n"}, 1, "", "", "", true, "open @/a.c"},
        {"file-name-together mode", {"\"a.c\"\n", "    3: one\n", "   12: two\n"}, 3, "", "", "", true, "line a.c 12"},
        {"file-name-together mode, absolute path",
         {"\"@/a.c\"\n", "   12: two\n"},
         2,
         "",
         "",
         "",
         true,
         "line @/a.c 12"},
        {"untitled document in grep output", {"\"* Zuno2\"\n", "    5: x\n"}, 2, "", "", "", true, "doc * Zuno2 5 0"},
        {"wrapped layout lines", {"a.c(1", "2): int x;\n"}, 2, "", "", "", true, "line a.c 12"},
        {"diff, right side",
         {"diff \"l.c\" \"r.c\"\n", "\n", "5c5,7\n", "< a\n", "---\n", "> b\n", "> c\n", "> d\n"},
         8,
         "",
         "",
         "",
         true,
         "diff r.c 7"},
        {"diff, left side",
         {"diff \"l.c\" \"r.c\"\n", "2a3\n", "> n\n", "5c6,8\n", "< a\n", "---\n", "> b\n"},
         5,
         "",
         "",
         "",
         true,
         "diff l.c 5"},
        {"diff without a diff line", {"5c5\n", "< a\n"}, 2, "", "", "", false, ""},
        {"diff with a bad hunk letter", {"diff \"l.c\" \"r.c\"\n", "5x5\n", "< a\n"}, 3, "", "", "", false, ""},
        {"one-group expression", {"a.c is here\n"}, 1, "^([a-z]+\\.c) ", "", "", true, "line a.c 0"},
        {"two-group expression", {"at a.c:42\n"}, 1, "([a-z]+\\.c):([0-9]+)", "", "", true, "line a.c 42"},
        {"bad expression, later rules still run",
         {"a.c(3): x\n"},
         1,
         "(",
         "",
         "",
         true,
         "message タグジャンプ正規表現が不正です。 ; line a.c 3"},
        {"source reference", {"main(foo) [a.c:12\n"}, 1, "", "", "", true, "line a.c 12"},
        {"tag line", {"tag: f\ta.c\t/^f$/\n"}, 1, "", "", "", true, "tagline tag: f\ta.c\t/^f$/"},
        {"html anchor", {"<A HREF=\"doc.html#Intro\">\n"}, 1, "", "", "", true, "html doc.html <a\\s+name=\"?Intro\\>"},
        {"html anchor with meta characters",
         {"<a href=\"doc.html#a.b\">\n"},
         1,
         "",
         "",
         "",
         true,
         "html doc.html <a\\s+name=\"?a\\.b\\>"},
        {"html via htdocsPath", {"<img src=\"other.html\">\n"}, 1, "", "h1,h2", "", true, "html @/h2/other.html "},
        {"html that nothing opens", {"<a href=\"none.html\">\n"}, 1, "", "h2", "", false, "html none.html "},
        {"include in the current folder", {"#include \"local.h\"\n"}, 1, "", "", "", true, "open @/local.h handover"},
        {"include via includePath", {"#  include <x.h>\n"}, 1, "", "", "inc1, inc2", true, "open @/inc2/x.h handover"},
        {"include found nowhere", {"#include <y.h>\n"}, 1, "", "", "inc2", false, ""},
        {"plain file name", {"  a.c  \n"}, 1, "", "", "", true, "open @/a.c"},
        {"web address", {"see http://example.com/x.html here\n"}, 1, "", "", "", true, "web http://example.com/x.html"},
        {"nothing", {"just words\n"}, 1, "", "", "", false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<QString> lines;
        // The reverse of shown(): "@" in a row's text becomes the real folder, so rows can hold
        // absolute paths.
        for (const char *l : c.lines)
            lines.push_back(QString::fromUtf8(l).replace(u'@', root));
        // A new recorder for each row keeps the calls of one row out of the next.
        CRecorder rec;
        rec.root = root;
        STagJumpSettings s;
        s.tagjumpRegexp = QString::fromUtf8(c.regexp);
        s.htdocsPath = QString::fromUtf8(c.htdocs);
        s.includePath = QString::fromUtf8(c.include);
        s.currentDir = root;
        // Lines count from 1. The false outside the range tells a search going up that the text
        // has ended, as in the row with a hunk but no diff line above it.
        const auto lineAt = [&lines](int n, QString &text) {
            if (n < 1 || n > int(lines.size()))
                return false;
            text = lines[size_t(n - 1)];
            return true;
        };
        EXPECT_EQ(tagJumpAtLine(lineAt, c.cursor, s, rec), c.result);
        // Comparing the whole joined list also catches calls that are extra or out of order; an
        // empty text means that no action was called.
        EXPECT_EQ(rec.calls.join(QStringLiteral(" ; ")), QString::fromUtf8(c.calls));
    }
}

TEST(TagJump, TagLineThatFailsGoesOn)
{
    // root stays empty, as no path is expected in the recorded calls.
    CRecorder rec;
    rec.tagLineResult = false;
    const QString line = QStringLiteral("tag: f\tnone.c\t12;\"\tf\n");
    const auto lineAt = [&line](int n, QString &text) {
        text = line;
        return n == 1;
    };
    // The tag line is tried once and refused; the rules after it find nothing to open, so the
    // whole jump is false. The recorded text has lost its line end but keeps the tabs and the part
    // after the address.
    EXPECT_FALSE(tagJumpAtLine(lineAt, 1, STagJumpSettings(), rec));
    EXPECT_EQ(rec.calls, QStringList{QStringLiteral("tagline tag: f\tnone.c\t12;\"\tf")});
}

TEST(TagJump, IncludeLines)
{
    // Blanks may stand before and after the "#", and none is needed before "<". The name has to be
    // delimited and not empty, and the directive itself has to be include, so the word after
    // "#define" does not count.
    struct Case {
        const char *line;
        const char *name;  // null: not an include line
    } cases[] = {
        {"#include <a/b.h>", "a/b.h"},
        {"  #  include \"x.h\" // c", "x.h"},
        {"#include<y.h>", "y.h"},
        {"#include <>", nullptr},
        {"#include x.h", nullptr},
        {"#define include", nullptr},
        {"// #include <z.h>", nullptr},
    };
    for (const Case &c : cases) {
        QString name;
        EXPECT_EQ(parseIncludeLine(QString::fromUtf8(c.line), name), c.name != nullptr) << c.line;
        // For a refused line only the result is checked, not what name holds.
        if (c.name) {
            EXPECT_EQ(name, QString::fromUtf8(c.name));
        }
    }
}
