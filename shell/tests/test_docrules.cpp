// Title rules, frame captions, save-dialog names, reload commands, template
// lookup and regular-expression escaping of text documents.
#include "engine/profile.h"
#include "document/docregistry.h"
#include "document/doctypes.h"
#include "document/mrufilelines.h"
#include "shell/openrequest.h"
#include "document/zndoc_rules.h"

#include "settings/globalsettings.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The extension comes from the path and is added when the title does not end in it already. A
// modified mark stays last: "readme *" with readme.txt gives "readme.txt *".
TEST(DocRules, TitleShowsTheExtension)
{
    struct {
        const char *title, *path, *expected;
    } cases[] = {
        {"readme", "/d/readme.txt", "readme.txt"},
        {"readme *", "/d/readme.txt", "readme.txt *"},
        {"readme.txt", "/d/readme.txt", "readme.txt"},
        {"readme.txt *", "/d/readme.txt", "readme.txt *"},
        {"readme", "/d/readme", "readme"},          // no extension: unchanged
        {"readme *", "/d.dir/readme", "readme *"},  // a dot in the folder is no extension
        {"a.TXT", "/d/a.txt", "a.TXT.txt"},         // exact, case-sensitive comparison
        {"x", "/d/a.cpp", "x.cpp"},
        {"", "/d/.cpp", ".cpp"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(titleWithExtension(c.title, c.path), QString::fromUtf8(c.expected)) << c.title << " " << c.path;
}

// The mark is the blank and the '*' together, and something must be left without it. "a *" becomes
// "a", while " *" would become empty and "a**" has no blank, so both stay.
TEST(DocRules, ModifiedMarkIsDroppedOnlyFromLongEnoughTitles)
{
    struct {
        const char *in, *out;
    } cases[] = {
        {"a.txt *", "a.txt"},
        {"a *", "a"},
        {" *", " *"},
        {"a.txt", "a.txt"},
        {"", ""},
        {"a**", "a**"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(titleWithoutModifiedMark(c.in), QString::fromUtf8(c.out)) << c.in;
}

TEST(DocRules, FrameCaptionWithCodeAndNewlineTags)
{
    // One row holds the settings, the document's state and the two expected texts. In charCode 1
    // shows as SJIS, 2 as EUC, 4 as UTF-16LE and 6 as UTF-8; in newline 0 is CRLF, 1 is LF and 2
    // is CR. Codes without a name, such as 255 with 7, leave the brackets out altogether.
    struct {
        bool full, code, nl;
        const char *path, *title;
        bool modified;
        int charCode, newline, number;
        const char *window, *list;
    } cases[] = {
        {false, true, true, "/d/a.txt", "a.txt", false, 6, 1, 0, "a.txt (UTF-8 LF)", "a.txt"},
        {false, false, true, "/d/a.txt", "a.txt", false, 6, 1, 0, "a.txt(LF)", "a.txt"},
        {false, true, false, "/d/a.txt", "a.txt", false, 1, 0, 0, "a.txt (SJIS)", "a.txt"},
        // A text without a newline of its own shows the default, LF.
        {false, true, true, "/d/a.txt", "a.txt", false, 1, 255, 0, "a.txt (SJIS LF)", "a.txt"},
        {false, true, true, "/d/a.txt", "a.txt", false, 2, 2, 0, "a.txt (EUC CR)", "a.txt"},
        {false, true, true, "/d/a.txt", "a.txt", false, 255, 7, 0, "a.txt", "a.txt"},
        {false, true, true, "/d/a.txt", "a.txt", false, 4, 0, 2, "a.txt (UTF-16LE CRLF):2", "a.txt:2"},
        // The caption shows the modified mark after the title too, before the tags and the number.
        {false, false, false, "/d/a.txt", "a.txt", true, 1, 0, 0, "a.txt *", "a.txt *"},
        {false, true, false, "/d/a.txt", "a.txt", true, 1, 0, 2, "a.txt * (SJIS):2", "a.txt:2 *"},
        {true, false, false, "/d/a.txt", "a.txt", true, 1, 0, 0, "/d/a.txt *", "a.txt *"},
        {true, false, false, "", "Zuno1", true, 1, 0, 0, "Zuno1 *", "Zuno1 *"},
        {true, false, true, "/d/a.txt", "a.txt", false, 5, 1, 1, "/d/a.txt(LF):1", "a.txt:1"},
        {false, false, false, "/d/a.txt", "a.txt *", true, 1, 0, 0, "a.txt *", "a.txt *"},
    };
    for (const auto &c : cases) {
        // A fresh input for each row, so no field carries over from the row before.
        SFrameTitleInput in;
        in.captionFullPath = c.full;
        in.captionCharCode = c.code;
        in.captionNewlineCode = c.nl;
        in.path = c.path;
        in.title = c.title;
        in.modified = c.modified;
        in.charCode = c.charCode;
        in.newlineCode = c.newline;
        in.windowNumber = c.number;
        // The caption puts a blank before the brackets only if they name a character code: "a.txt
        // (SJIS)" but "a.txt(LF)". With the full path wanted and no path yet, as for Zuno1, the
        // title is used. Window number 0 shows no number.
        EXPECT_EQ(frameWindowText(in), QString::fromUtf8(c.window)) << c.window;
        // The list has neither path nor tags and orders the rest differently: the number comes
        // before the mark, "a.txt:2 *", where the caption has "a.txt * (SJIS):2".
        EXPECT_EQ(frameListTitle(in, true), QString::fromUtf8(c.list)) << c.list;
    }
}

TEST(DocRules, SaveDialogNames)
{
    // The extension is what follows "*." in a pattern, and a bare "cpp" is taken as it is. "*.*"
    // names no single extension and gives an empty one.
    EXPECT_EQ(saveDefaultExtension("*.txt"), "txt");
    EXPECT_EQ(saveDefaultExtension("*.*"), "");
    EXPECT_EQ(saveDefaultExtension(""), "");
    EXPECT_EQ(saveDefaultExtension("cpp"), "cpp");
    EXPECT_EQ(saveDialogTitle("txt"), QStringLiteral("名前を付けて保存（デフォルト拡張子：txt）"));
    // Without a default extension the title leaves out the whole bracket instead of showing an
    // empty one.
    EXPECT_EQ(saveDialogTitle(""), QStringLiteral("名前を付けて保存"));

    // A path, if there is one, wins over the title. Otherwise the title is proposed without its
    // modified mark, and a temporary document also loses the time stamp of a revision. The stamp
    // must have the form of a date: "x024/..." is kept whole.
    struct {
        const char *path, *title;
        bool temp;
        const char *out;
    } asCases[] = {
        {"/d/a.txt", "a.txt *", false, "/d/a.txt"},
        {"", "Zuno3 *", false, "Zuno3"},
        {"", "2024/01/02 10:11:12 a.txt", true, "a.txt"},            // 20-character revision stamp
        {"", "2024/01/02 10:11:12 ", true, "2024/01/02 10:11:12 "},  // exactly 20: proposed whole
        {"", "2024/01/02 10:11:12 a.txt", false, "2024/01/02 10:11:12 a.txt"},
        {"", "x024/01/02 10:11:12 a.txt", true, "x024/01/02 10:11:12 a.txt"},
    };
    for (const auto &c : asCases)
        EXPECT_EQ(proposedSaveAsName(c.path, c.title, c.temp), QString::fromUtf8(c.out)) << c.title;

    // The title is cut at the first character that does not belong in the proposed name, then the
    // extension is added: "my file" is cut at the blank to "my" and becomes "my.txt". '#' and '/'
    // cut as well, and an empty extension adds no dot.
    EXPECT_EQ(proposedNameFromTitle("Zuno2 *", "txt"), "Zuno2.txt");
    EXPECT_EQ(proposedNameFromTitle("my file", "txt"), "my.txt");
    EXPECT_EQ(proposedNameFromTitle("a#b;c", ""), "a");
    EXPECT_EQ(proposedNameFromTitle("x/y", ""), "x");
}

TEST(DocRules, ReloadCommandsAndUntitledNames)
{
    // The command numbers are written out, so a changed id shows up here. The codes do not follow
    // the order of the ids: 33259 gives 0 while the smaller 33056 gives 1.
    struct {
        int id, code;
    } cases[] = {
        {33055, -1},
        {33259, 0},
        {33056, 1},
        {33057, 2},
        {33227, 3},
        {33058, 4},
        {33247, 5},
        {33059, 6},
        {33639, 254},
        {57603, -2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(reloadCodeOfCommand(c.id), c.code) << c.id;
    // The form is "Zuno", in exactly this case, followed by a digit; an extension may come after
    // the number. untitledTitle builds names of this same form.
    EXPECT_TRUE(hasUntitledTitleForm("Zuno1"));
    EXPECT_TRUE(hasUntitledTitleForm("Zuno12.txt"));
    EXPECT_FALSE(hasUntitledTitleForm("Zuno"));
    EXPECT_FALSE(hasUntitledTitleForm("Zunox"));
    EXPECT_FALSE(hasUntitledTitleForm("zuno1"));
    EXPECT_EQ(untitledTitle(3), "Zuno3");
}

TEST(DocRules, NewFileTemplateSearchOrder)
{
    // The order is the order of preference: first the folder given as "/w/", then the template
    // folder under "/p/", and in each the first spelling of the extension before the second. Both
    // folders are passed with their closing slash.
    EXPECT_EQ(newFileTemplateCandidates("cpp", "CPP", "/w/", "/p/", true),
              (QStringList{
                  "/w/.template.cpp", "/w/.template.CPP", "/p/template/.template.cpp", "/p/template/.template.CPP"}));
    // With the last argument false the first folder drops out, and the order of the rest stays.
    EXPECT_EQ(newFileTemplateCandidates("cpp", "CPP", "/w/", "/p/", false),
              (QStringList{"/p/template/.template.cpp", "/p/template/.template.CPP"}));
    // An empty second spelling adds no candidates, so one name per folder remains.
    EXPECT_EQ(newFileTemplateCandidates("xyz", "", "/w/", "/p/", true),
              (QStringList{"/w/.template.xyz", "/p/template/.template.xyz"}));
    // The first spelling decides: if it is empty there is no candidate at all, even though the
    // second is given.
    EXPECT_TRUE(newFileTemplateCandidates("", "CPP", "/w/", "/p/", true).isEmpty());
}

TEST(DocRules, EscapeRegexChars)
{
    const QString face = QString::fromUtf16(u"\U0001F600");   // a surrogate pair
    const QString dbl = QString::fromUtf16(u"\u8868\u5C5E");  // units that are lead bytes in Shift_JIS
    // With nul a NUL character is written as the two characters "\0"; without it the character
    // stays as it is. With viParen round brackets are left alone, while the other special
    // characters are still escaped.
    struct {
        QString in;
        bool nul, viParen;
        QString out;
    } cases[] = {
        {"a.b", false, false, "a\\.b"},
        {".[]*+?{}|/^$\\", false, false, "\\.\\[\\]\\*\\+\\?\\{\\}\\|\\/\\^\\$\\\\"},
        {"f(x)", false, false, "f\\(x\\)"},
        {"f(x)", false, true, "f(x)"},
        {QString("a") + QChar(0) + "b", true, false, "a\\0b"},
        {QString("a") + QChar(0) + "b", false, false, QString("a") + QChar(0) + "b"},
        {"", true, false, ""},
        {face + ".", false, false, face + "\\."},
        // A unit after a CJK character is escaped as any other: no lead-byte pairing in UTF-16.
        {dbl + "*" + dbl, false, false, dbl + "\\*" + dbl},
        {QString(QChar(0x8140)) + "$", false, false, QString(QChar(0x8140)) + "\\$"},
    };
    for (auto &c : cases) {
        // escapeRegexChars changes its argument in place, so it works on a copy and the row's
        // input remains for the failure message.
        QString t = c.in;
        escapeRegexChars(t, c.nul, c.viParen);
        EXPECT_EQ(t, c.out) << c.in.toStdString();
    }
    // A lone high surrogate is kept and the character after it still escaped.
    QString lone = QString(QChar(0xD83D)) + "+";
    escapeRegexChars(lone, false);
    EXPECT_EQ(lone, QString(QChar(0xD83D)) + "\\+");
    // Without the flag argument the setting regexpViParen decides about "()".
    {
        // gs is not passed to escapeRegexChars, yet its value decides the result: the test counts
        // on this local object serving as the global settings while it lives. The block keeps that
        // to these few lines.
        CGlobalSettings gs;
        QString t = "f(x)";
        escapeRegexChars(t, false);
        EXPECT_EQ(t, "f\\(x\\)");
        // Before this line "f(x)" had its brackets escaped, so the setting is off in a new
        // settings object.
        gs.bools[GB::regexpViParen] = 1;
        t = "f(x)";
        escapeRegexChars(t, false);
        EXPECT_EQ(t, "f(x)");
    }
}

// An address is a line number or a pattern between slashes. For a pattern line stays 0, which is
// why "0" is no valid line number and "?back?" is no valid address.
TEST(DocRules, TagsAddresses)
{
    const QString face = QString::fromUtf16(u"\U0001F600");
    // The pattern loses its slashes, the anchors and the backslashes before characters: "a\/b"
    // becomes "a/b", and a backslash before a surrogate pair goes without splitting the pair. Tabs
    // at the start of the pattern stay. Of the fields after ;" only struct: and class: give a
    // scope; "m", "file:" and "union:U" give none.
    struct {
        QString in;
        bool valid;
        int line;
        QString pattern;
        bool anchored;
        QString kind, name;
    } cases[] = {
        {"42", true, 42, "", false, "", ""},
        {"42;\"", true, 42, "", false, "", ""},
        {"/^int main(void)$/;\"", true, 0, "int main(void)", true, "", ""},
        {"/^  x = a\\/b;$/", true, 0, "  x = a/b;", true, "", ""},
        {"/foo/", true, 0, "foo", false, "", ""},
        {"/^\\" + face + "x$/", true, 0, face + "x", true, "", ""},
        {"/^\tint v;$/;\"\tm\tstruct:point\tfile:", true, 0, "\tint v;", true, "struct", "point"},
        {"/^void f();$/;\"\tm\tclass:C::D", true, 0, "void f();", true, "class", "C::D"},
        {"/^void f();$/;\"\tm\tunion:U", true, 0, "void f();", true, "", ""},
        {"?back?", false, 0, "", false, "", ""},
        {"", false, 0, "", false, "", ""},
        {"0", false, 0, "", false, "", ""},
    };
    for (const auto &c : cases) {
        const STagsAddress a = parseTagsAddress(c.in);
        EXPECT_EQ(a.valid, c.valid) << c.in.toStdString();
        EXPECT_EQ(a.line, c.line) << c.in.toStdString();
        EXPECT_EQ(a.pattern, c.pattern) << c.in.toStdString();
        // anchored is set for patterns written with both '^' and '$'; "/foo/" has neither and may
        // match inside a line.
        EXPECT_EQ(a.anchored, c.anchored) << c.in.toStdString();
        EXPECT_EQ(a.scopeKind, c.kind) << c.in.toStdString();
        EXPECT_EQ(a.scopeName, c.name) << c.in.toStdString();
    }
    // Shorter patterns to try in turn, from the more exact to the looser: first without the
    // trailing comment, then only up to the opening bracket, which still matches after the
    // parameters have changed.
    EXPECT_EQ(tagPatternFallbacks("int f(int a) /* note */"), (QStringList{"int f(int a)", "int f("}));
    // Without an opening bracket there is no second, shorter form.
    EXPECT_EQ(tagPatternFallbacks("int x; // c"), (QStringList{"int x;"}));
}

TEST(DocRules, SessionLines)
{
    struct {
        const char *in;
        bool ok;
        const char *path;
        int line;
    } cases[] = {
        {"\"/a b/c.txt\"   12\r\n", true, "/a b/c.txt", 12},
        {"\"/a/c.txt\"", true, "/a/c.txt", 0},
        {"/a/d.txt\n", true, "/a/d.txt", 0},
        {"  \r\n", false, "", 0},
        {"", false, "", 0},
    };
    for (const auto &c : cases) {
        QString path;
        // The start value -1 is in none of the rows. The blank lines expect 0, so the parser has
        // to set line even when it returns false.
        int line = -1;
        EXPECT_EQ(parseSessionLine(QString::fromUtf8(c.in), path, line), c.ok) << c.in;
        EXPECT_EQ(path, QString::fromUtf8(c.path)) << c.in;
        EXPECT_EQ(line, c.line) << c.in;
    }
}

// Each document once, in the order of its first line, with the last line
// given for it; the last line names the document that ends up active.
TEST(SessionLines, EachDocumentOnce)
{
    // Only the folder exists. Neither the files nor "sub" are created, so two spellings of a path
    // have to be matched without asking the file system.
    QTemporaryDir dir;
    const QString a = dir.filePath("a.txt"), b = dir.filePath("b.txt");
    const QString other = dir.path() + "/./sub/../a.txt";  // another spelling of a
    // last is an index into the result, or -1 for an empty text. In the third row the later line
    // for a has number 0, which is no position and does not replace the 3, while b goes from 2 to
    // 5. In the fourth the other spelling updates a to 9 and the first spelling is the one kept.
    const struct {
        QString text;
        std::vector<std::pair<QString, int>> want;
        int last;
    } cases[] = {
        {"", {}, -1},
        {"\"" + a + "\" 3\n" + b + "\n\"" + a + "\" 7\n", {{a, 7}, {b, 0}}, 0},
        {"\"" + a + "\" 3\r\n\"" + b + "\" 2\r\n\"" + a + "\" 0\r\n\"" + b + "\" 5\r\n", {{a, 3}, {b, 5}}, 1},
        {"\"" + a + "\" 4\n\"" + other + "\" 9\n\n" + b + "\n", {{a, 9}, {b, 0}}, 1},
    };
    for (const auto &c : cases) {
        // -2 is neither an index nor the -1 of an empty text, so a call that leaves last alone is
        // noticed.
        int last = -2;
        const std::vector<SSessionDocument> got = sessionDocuments(c.text, &last);
        // Turned into pairs so that paths, numbers and their order are compared in one step.
        std::vector<std::pair<QString, int>> pairs;
        for (const SSessionDocument &d : got)
            pairs.emplace_back(d.path, d.line);
        EXPECT_EQ(pairs, c.want) << c.text.toStdString();
        EXPECT_EQ(last, c.last) << c.text.toStdString();
    }
    // A hundred thousand lines over twenty files.
    QString many;
    // File i % 20 gets line i % 200 + 1. At this size a search that grows with every line read
    // would be felt in the run time.
    for (int i = 0; i < 100000; ++i)
        many += QStringLiteral("\"%1/f%2.txt\" %3\r\n").arg(dir.path()).arg(i % 20).arg(i % 200 + 1);
    int last = -1;
    const std::vector<SSessionDocument> got = sessionDocuments(many, &last);
    ASSERT_EQ(got.size(), 20u);
    EXPECT_EQ(got[0].path, dir.path() + "/f0.txt");
    // The last line for f0 is i = 99980, whose number is 180 + 1 = 181.
    EXPECT_EQ(got[0].line, 99980 % 200 + 1);
    // The final line, i = 99999, belongs to f19, and 99999 % 20 = 19 is also its index, because
    // the files first appear in order.
    EXPECT_EQ(last, 19);
}

TEST(MruFileLines, SaveFlushAndLimit)
{
    // An entry is the path, '|', the line, a comma and the offset. The list has the oldest entry
    // first, and the limit cuts from that end.
    QStringList e{"/a|1,0", "no bar", "/b|2,0", "/a|3,4"};
    // Saving /a: the first /a entry and entries without '|' go; newest last.
    e = updateMruFileLines(e, {"/a", 9, 1}, 50);
    // Only the first of the two /a entries was replaced; "/a|3,4" stays in front of the new one.
    EXPECT_EQ(e, (QStringList{"/b|2,0", "/a|3,4", "/a|9,1"}));
    e = updateMruFileLines(e, {"/c", 5, 0}, 3);
    // With /c there would be four entries, so the limit of 3 drops the oldest, /b.
    EXPECT_EQ(e, (QStringList{"/a|3,4", "/a|9,1", "/c|5,0"}));
    // The flush drops every entry of the open documents' paths and appends them in order.
    QStringList f = e;
    EXPECT_TRUE(flushMruFileLines(f, {{"/a", 7, 0}, {"/d", 1, 2}}, 50));
    EXPECT_EQ(f, (QStringList{"/c|5,0", "/a|7,0", "/d|1,2"}));
    // With no open documents there is nothing to write, and the result says so.
    EXPECT_FALSE(flushMruFileLines(f, {}, 50));
    EXPECT_TRUE(flushMruFileLines(f, {{"/e", 1, 0}}, 2));
    // Four entries against a limit of 2: /c and /a go, and the two newest stay.
    EXPECT_EQ(f, (QStringList{"/d|1,2", "/e|1,0"}));
    SMruFileLine hit;
    EXPECT_TRUE(lookupMruFileLine(e, "/a", hit));
    EXPECT_EQ(hit.line, 9);
    EXPECT_FALSE(lookupMruFileLine(e, "/zz", hit));
    // A path with '|' in it keeps its position after the last '|'.
    EXPECT_TRUE(parseMruFileLine("/x|y|4,5", hit));
    EXPECT_EQ(hit.path, "/x|y");
    EXPECT_EQ(hit.offset, 5);

    QTemporaryDir dir;
    // The profile is pointed at files in a temporary folder, so the test does not write to the
    // user's own settings.
    CProfileStore::instance().useFiles(dir.filePath("p.ini"), dir.filePath("r.ini"));
    writeMruFileLines({"/1|1,0", "/2|2,0", "/3|3,0"}, 2);
    // Writing applies the limit as well: of three entries the two newest are stored.
    EXPECT_EQ(readMruFileLines(), (QStringList{"/2|2,0", "/3|3,0"}));
    writeMruFileLines({"/9|1,0"}, 0);  // nFilePos 0 writes nothing
    // The limit 0 leaves the stored list as it was; it does not empty it.
    EXPECT_EQ(readMruFileLines(), (QStringList{"/2|2,0", "/3|3,0"}));
}

TEST(DocRegistry, StaleIdsFindNothing)
{
    // The registry is shared by the whole process, so the test compares the ids with each other
    // and with 0, not with fixed numbers.
    CDocRegistry &r = CDocRegistry::instance();
    auto *a = new QObject;
    auto *b = new QObject;
    // 0 is not given out as an id; find(0) below gives null, so it can stand for no document.
    const quint64 ia = r.add(a), ib = r.add(b);
    EXPECT_NE(ia, 0u);
    EXPECT_NE(ia, ib);
    EXPECT_EQ(r.find(ia), a);
    // remove only ends the entry. The object still belongs to the caller, who deletes it at the
    // end of the test.
    r.remove(ia);
    EXPECT_EQ(r.find(ia), nullptr);
    // A document destroyed without leaving the registry is not found either.
    delete b;
    EXPECT_EQ(r.find(ib), nullptr);
    EXPECT_EQ(r.find(0), nullptr);
    EXPECT_EQ(r.find(ib + 1000), nullptr);
    // Ids are never reused.
    auto *c = new QObject;
    const quint64 ic = r.add(c);
    // The new object may well lie at the address b had. Its id must still be a new one, or an old
    // id of b would find c.
    EXPECT_GT(ic, ib);
    // b was destroyed long before, and taking its id out must still be accepted.
    r.remove(ib);
    r.remove(ic);
    delete a;
    delete c;
}

// A folder with one example of each kind of entry, and a context whose two lookups stand for the
// open documents.
class OpenRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        QDir(root).mkdir("sub");
        // Zuno1 is a real file with the name of an untitled document. B.TXT shows that case
        // matters, and it is also the one that counts as open.
        for (const char *name : {"a.txt", "b.exe", "Zuno1", "B.TXT", "c.dat"}) {
            QFile f(root + "/" + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        // A link to itself can never be followed, which gives ELOOP. The next link can be
        // followed, but its target does not exist.
        ASSERT_TRUE(QFile::link(root + "/loop", root + "/loop"));
        ASSERT_TRUE(QFile::link(root + "/nothing.txt", root + "/dangling"));
        ctx.currentDir = root;
        // The blank after the comma is on purpose: "dat" has to be recognised all the same.
        ctx.binExt = "exe, dat";
        // The lookups return a document id, with 0 for none. 7 and 9 are made-up ids that the
        // tests find again in docId.
        ctx.findOpenByPath = [this](const QString &p) -> quint64 { return p == root + "/B.TXT" ? 7 : 0; };
        ctx.findUntitled = [](const QString &t) -> quint64 { return t == "Zuno2" ? 9 : 0; };
    }
    QTemporaryDir dir;
    QString root;
    SOpenContext ctx;
};

TEST_F(OpenRules, WhatAPathBecomes)
{
    // The prefix has 19 characters, so this address has 259 and is refused. The one with 237
    // letters comes to 256 and still opens, which places the limit between the two.
    const QString longHttp = "http://example.org/" + QString(240, u'a');
    struct {
        QString path;
        EOpenKind kind;
        QString outPath;
        quint64 id;
        bool binary, force;
    } cases[] = {
        {"a.txt", EOpenKind::Text, root + "/a.txt", 0, false, false},
        {root + "/a.txt", EOpenKind::Text, root + "/a.txt", 0, false, false},
        {"./sub/../a.txt", EOpenKind::Text, root + "/a.txt", 0, false, false},
        {"sub", EOpenKind::Directory, root + "/sub/", 0, false, false},
        {root + "/sub/", EOpenKind::Directory, root + "/sub/", 0, false, false},
        {"missing.txt", EOpenKind::Missing, root + "/missing.txt", 0, false, false},
        {"b.exe", EOpenKind::Binary, root + "/b.exe", 0, false, false},
        {"c.DAT", EOpenKind::Missing, root + "/c.DAT", 0, false, false},  // names are case-sensitive
        {"c.dat", EOpenKind::Binary, root + "/c.dat", 0, false, false},
        {"b.exe", EOpenKind::Text, root + "/b.exe", 0, false, true},    // forced text
        {"a.txt", EOpenKind::Binary, root + "/a.txt", 0, true, false},  // the dialog's binary choice
        {"http://example.org/x.html", EOpenKind::Web, "http://example.org/x.html", 0, false, false},
        {longHttp, EOpenKind::Nothing, "", 0, false, false},
        {"https://example.org/a.txt", EOpenKind::Web, "https://example.org/a.txt", 0, false, false},
        {"https://example.org/" + QString(240, u'a'), EOpenKind::Nothing, "", 0, false, false},
        {"http://example.org/" + QString(237, u'a'),
         EOpenKind::Web,
         "http://example.org/" + QString(237, u'a'),
         0,
         false,
         false},
        {"B.TXT", EOpenKind::AlreadyOpen, root + "/B.TXT", 7, false, false},
        {"Zuno2", EOpenKind::Untitled, "Zuno2", 9, false, false},
        {"Zuno3", EOpenKind::Untitled, "Zuno3", 0, false, false},
        // A real file with an untitled document's name opens as a file.
        {"Zuno1", EOpenKind::Text, root + "/Zuno1", 0, false, false},
        {"file://" + root + "/a.txt", EOpenKind::Text, root + "/a.txt", 0, false, false},
        {"", EOpenKind::Nothing, "", 0, false, false},
        // A link that cannot be followed is no missing file to create.
        {"loop", EOpenKind::BrokenLink, root + "/loop", 0, false, false},
        {"dangling", EOpenKind::Missing, root + "/dangling", 0, false, false},
    };
    for (const auto &c : cases) {
        // Each row gets its own copy of the context, so the two flags do not carry over to the
        // next row.
        SOpenContext x = ctx;
        x.openAsBinary = c.binary;
        x.forceText = c.force;
        const SOpenDecision d = classifyOpenRequest(c.path, x);
        EXPECT_EQ(int(d.kind), int(c.kind)) << c.path.toStdString();
        // For a request that leads to nothing the path is left unchecked; only the kind, the id
        // and the error count.
        if (c.kind != EOpenKind::Nothing) {
            EXPECT_EQ(d.path, c.outPath) << c.path.toStdString();
        }
        // A name in untitled form is Untitled even if no such document is open. Zuno2 then has id
        // 9 and Zuno3 has 0, so callers must look at the id too.
        EXPECT_EQ(d.docId, c.id) << c.path.toStdString();
        EXPECT_EQ(d.error, c.kind == EOpenKind::BrokenLink ? ELOOP : 0) << c.path.toStdString();
    }
    EXPECT_EQ(brokenLinkMessage(root + "/loop", ELOOP),
              "'" + root + "/loop' のリンク先を解決できません（シンボリックリンクが循環しているか、多すぎます）。");
}

TEST_F(OpenRules, NewProcessArgumentsAndRcFile)
{
    // The path with a blank stays one element without quotes, because the arguments are a list and
    // not a command line.
    EXPECT_EQ(newInstanceArguments("/a b/c.txt", 12, "blk", true),
              (QStringList{"-notray",
                           "-mi",
                           "-dfltpos",
                           "-igrf",
                           "-noOpenOpenedDocs",
                           "-nosp",
                           "-empmatch",
                           "-line=12",
                           "/a b/c.txt",
                           "-mmf=blk"}));
    EXPECT_EQ(newInstanceArguments("", 0, "", false),
              (QStringList{"-notray", "-mi", "-dfltpos", "-igrf", "-noOpenOpenedDocs", "-nosp"}));
    // Neither file exists yet, and the answer is the .zunorc that could be created. The closing
    // slash of the folder is not doubled.
    EXPECT_EQ(rcFileToEdit(root + "/"), root + "/.zunorc");
    QFile exrc(root + "/.exrc");
    ASSERT_TRUE(exrc.open(QIODevice::WriteOnly));
    exrc.close();
    // The folder is given without a slash this time. An empty .exrc is enough, since it is the
    // existence of the file that counts.
    EXPECT_EQ(rcFileToEdit(root), root + "/.exrc");
    QFile rc(root + "/.zunorc");
    ASSERT_TRUE(rc.open(QIODevice::WriteOnly));
    rc.close();
    // Both files exist now, and .zunorc goes before .exrc.
    EXPECT_EQ(rcFileToEdit(root), root + "/.zunorc");
}

TEST_F(OpenRules, WildcardsOfTheCommandLine)
{
    // Patterns are looked up in root, and matches come back with their full path. Whatever is not
    // expanded, the empty argument included, stays as typed and in its place.
    const QStringList out = expandFileArguments({"*.txt", "missing*.q", "", "sub", "b.exe"}, root);
    // Matching files sorted; names are case-sensitive; an unmatched pattern stays; folders stay as named.
    EXPECT_EQ(out, (QStringList{root + "/a.txt", "missing*.q", "", "sub", "b.exe"}));
    // The order is by character code, so "B.TXT" comes before "a.txt". The pattern asks for one
    // character before the dot, which leaves out the folder and the links.
    EXPECT_EQ(expandFileArguments({"?.*"}, root),
              (QStringList{root + "/B.TXT", root + "/a.txt", root + "/b.exe", root + "/c.dat"}));
    // The list is compared without regard to case and with blanks ignored. "c.DAT" is Missing in
    // the test above because of the file's name, not because of this list.
    EXPECT_TRUE(extensionInList("EXE", "com, exe"));
    // The whole extension has to match; the beginning of an entry is not enough.
    EXPECT_FALSE(extensionInList("ex", "com,exe"));
    // A file without an extension matches nothing, not even the empty entry between two commas.
    EXPECT_FALSE(extensionInList("", "com,,exe"));
}

// The file-open dialog's filter: name and patterns in pairs up to an empty
// name, the name cut at its first '(' (unless it starts with one), ';'
// between patterns a blank, "*.*" every file.
TEST(OpenDialogFilter, PairsInQtForm)
{
    struct SCase {
        const char *filter;
        const char *qt;
    };
    // Whatever bracket the name had is replaced by one built from the patterns, so "All File(*.*)"
    // with "*.*" becomes "All File (*)". A last name without patterns, like the B in "A|*.a|B", is
    // dropped. Only the exact "*.*" means every file: "*.a.*" stays as it is.
    const SCase cases[] = {
        {"All File(*.*)|*.*|Text File(*.txt)|*.txt||", "All File (*);;Text File (*.txt)"},
        {"HTML File(*.htm *.html)|*.htm;*.html||", "HTML File (*.htm *.html)"},
        {"Scripts|*.zns||", "Scripts (*.zns)"},
        {"(x)|*.x||", "(x) (*.x)"},
        {"A(*.a)|*.a||B|*.b||", "A (*.a)"},
        {"A|*.a|B", "A (*.a)"},
        {"A|*.a.*||", "A (*.a.*)"},
        {"", ""},
    };
    for (const SCase &c : cases)
        EXPECT_EQ(qtFilterOf(QString::fromUtf8(c.filter)), QString::fromUtf8(c.qt)) << c.filter;
}

}  // namespace
