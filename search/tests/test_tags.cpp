// Tags files: lookups checked against readtags on universal-ctags output,
// the merge of one file's new tags against a full regeneration, and the
// rules of names, scopes, kinds and addresses on small hand-written files.

#include "search/tags.h"
#include "search/tests/tagstestfiles.h"

#include "engine/codec.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <random>
#include <set>

namespace {

// Runs a program to its end in dir and gives its standard output decoded as UTF-8. The exit code
// and standard error are not looked at, so a tool that fails to start shows up as empty output,
// and callers need a check of their own against comparing nothing with nothing.
QString run(const QString &program, const QStringList &args, const QString &dir)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    // The inherited environment is kept, so PATH still holds. LC_ALL outranks the other locale
    // variables, which puts the tools in UTF-8 with plain byte collation whatever locale the tests
    // run under.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    // Waits 30 seconds at most. After a timeout whatever has been printed so far is returned, with
    // no error raised here.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Tells whether both programs are on the PATH: ctags writes the tags files, readtags gives the
// answers they are compared with. The tests that need them skip themselves when this is false.
bool haveTools()
{
    return !QStandardPaths::findExecutable(QStringLiteral("ctags")).isEmpty()
           && !QStandardPaths::findExecutable(QStringLiteral("readtags")).isEmpty();
}

// A small source tree: C++ scopes, a name in two files, names that sort
// differently with and without case folding, UTF-8 names.
void writeFixtureTree(const QString &root)
{
    // bar is a member of both N::Foo and Other, so a lookup by scope has something to leave out.
    // Foo sits in a namespace, which gives scope fields such as N::Foo beside the bare name.
    writeFile(root + "/a.cpp",
              "namespace N {\n"
              "class Foo {\n"
              "public:\n"
              "    int bar();\n"
              "    ~Foo();\n"
              "};\n"
              "struct Pt { int x; int y; };\n"
              "int Foo::bar() { return 1; }\n"
              "Foo::~Foo() {}\n"
              "}\n"
              "class Other { int bar(); };\n"
              "int Other::bar() { return 2; }\n"
              "int same() { return 0; }\n"
              "#define MAXV 10\n");
    // By bytes these names sort ZZ_top, Za, _x, zb; with case folded Za comes first, then zb, then
    // ZZ_top. A search that uses the wrong comparison for the declared order therefore loses its
    // way among them. same is defined in a.cpp too.
    writeFile(root + "/b.c",
              "int same(void) { return 1; }\n"
              "int _x;\nint Za;\nint zb;\nint ZZ_top;\nint same_more;\n"
              "struct Pt { int x; };\n");
    // A second Foo, here outside a namespace, whose bar is a data member: the scope Foo must find
    // it together with N::Foo's.
    writeFile(root + "/sub/c.c",
              "static int helper(int a) { return a; }\n"
              "struct Foo { int bar; };\n");
    writeFile(root + "/u.py",
              "def 関数名():\n    pass\n"
              "def éa():\n    pass\n"
              "class 表示:\n    def 描く(self):\n        pass\n"
              "class Kl:\n    def m(self):\n        pass\n");
}

using Rows = std::set<QString>;

// readtags' rows as name, absolute file and the ex address before ;".
Rows readtagsRows(const QString &root, const QStringList &args)
{
    // Being a set, the result ignores row order and repeated rows; readtagsRowList is the form to
    // use where those matter.
    Rows rows;
    const QString out = run(QStringLiteral("readtags"), QStringList{"-t", "tags"} + args, root);
    for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'\t');
        if (f.size() < 3)
            continue;
        // Takes everything from the third field on, so an address that itself contains a TAB stays
        // whole until the cut below.
        const QString rest = line.section(u'\t', 2);
        const qsizetype cut = rest.indexOf(QStringLiteral(";\""));
        // readtags prints the file as the tags file has it, relative to root, whereas
        // STagMatch::file is compared as a full path; without this step no two rows would be
        // equal. A row lacking ;" keeps its whole rest.
        rows.insert(f[0] + u'\t' + QDir(root).absoluteFilePath(f[1]) + u'\t' + (cut < 0 ? rest : rest.left(cut)));
    }
    return rows;
}

// Puts our matches in the same form as readtagsRows, cutting at the first ;" in the same way, so
// the two sets can be compared directly. The file is taken as it stands, which makes an absolute
// path in STagMatch::file part of what is tested.
Rows ourRows(const std::vector<STagMatch> &matches)
{
    Rows rows;
    for (const STagMatch &m : matches) {
        const qsizetype cut = m.address.indexOf(QStringLiteral(";\""));
        rows.insert(m.name + u'\t' + m.file + u'\t' + (cut < 0 ? m.address : m.address.left(cut)));
    }
    return rows;
}

// Builds the readtags filter for rows inside a scope: a class, struct or namespace field that
// equals the scope or ends in a colon and the scope. Foo thus accepts Foo and N::Foo but not
// BigFoo, as the colon must stand before it. The leading test of the field keeps rows without it
// away from the string comparisons.
QString scopeFilter(const QString &scope)
{
    QString any;
    // The blank that opens the raw string separates the three clauses once they are joined behind
    // "(or".
    for (const char *key : {"class", "struct", "namespace"})
        any += QStringLiteral(R"( (and ($ "%1") (or (eq? ($ "%1") "%2") (suffix? ($ "%1") ":%2"))))").arg(key, scope);
    return QStringLiteral("(or%1)").arg(any);
}

// Matches the lookups made with classesOnly. Both spellings of a kind are listed because the run
// with --fields=+K writes class and struct where the others write c and s.
const QString kClassFilter =
    QStringLiteral(R"((or (eq? $kind "c") (eq? $kind "s") (eq? $kind "class") (eq? $kind "struct")))");

}  // namespace

// For each way of sorting, writes a tags file with ctags, loads it and compares collectMatches
// with readtags for exact names, prefixes and scopes. readtags supplies the list of names as well,
// so the questions follow the fixture when it changes.
TEST(Tags, LookupsAgreeWithReadtags)
{
    if (!haveTools())
        GTEST_SKIP() << "universal-ctags is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Files are compared as path strings, so links in the temporary path are resolved first;
    // otherwise one file could be spelled in two ways.
    const QString root = QDir(dir.path()).canonicalPath();
    writeFixtureTree(root);
    struct Case {
        const char *sortOption;
        ETagsSortOrder order;
        const char *extraField;  // long kinds change the kind field's form
    } cases[] = {
        {"--sort=yes", TagsSorted, nullptr},
        {"--sort=no", TagsUnsorted, nullptr},
        {"--sort=foldcase", TagsFoldCase, nullptr},
        {"--sort=yes", TagsSorted, "--fields=+K"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sortOption);
        QStringList args{QString::fromLatin1(c.sortOption), "-R", "-f", "tags"};
        if (c.extraField)
            args << QString::fromLatin1(c.extraField);
        run(QStringLiteral("ctags"), args << ".", root);
        // Every round writes the same path in another order. The database is emptied first, and
        // the index pointer is fetched anew after that, not carried over from the round before.
        CTagsDatabase::instance().clear();
        CTagsFileIndex *index = CTagsDatabase::instance().findOrLoad(root + "/tags");
        ASSERT_NE(index, nullptr);
        int rows = 0;
        // The comma expression counts the row and then yields true, which lets the walk go on.
        ASSERT_TRUE(index->forEachRow([&](QStringView) { return ++rows, true; }));
        // Guards against a ctags run that produced little or nothing, where the comparisons below
        // would agree on empty sets.
        ASSERT_GT(rows, 20);
        // The declared order holds, so sorted files are searched, not scanned.
        EXPECT_EQ(index->sortOrder(), c.order);

        std::set<QString> names, prefixes, scopes;
        for (const QString &row : readtagsRows(root, {"-l"})) {
            const QString name = row.section(u'\t', 0, 0);
            names.insert(name);
            // Cuts each name to one character, two characters and all but the last: same_more
            // gives s, sa and same_mor. The test below drops lengths that are zero or the whole
            // name, as with x, which gives no prefix.
            for (qsizetype k : {qsizetype(1), qsizetype(2), name.size() - 1})
                if (k > 0 && k < name.size())
                    prefixes.insert(name.left(k));
        }
        // Shows that names outside ASCII came through the tools and the decoding; without it their
        // cases could drop out unnoticed.
        ASSERT_TRUE(names.count(QStringLiteral("関数名")));
        // Nope is carried by no row: collectMatches must still return true, with no matches. The
        // fallback to other scopes seen in LookupRules belongs to collectTagJumpMatches.
        scopes = {"Foo", "N::Foo", "N", "Pt", "N::Pt", "Kl", "表示", "Other", "Nope"};

        for (const QString &name : names) {
            SCOPED_TRACE(name.toStdString());
            std::vector<STagMatch> m;
            QString error;
            ASSERT_TRUE(index->collectMatches(m, {}, name, false, &error)) << error.toStdString();
            // The lone "-" makes the next argument the name to look up.
            EXPECT_EQ(ourRows(m), readtagsRows(root, {"-", name}));
            m.clear();
            ASSERT_TRUE(index->collectMatches(m, {}, name, true, &error));
            EXPECT_EQ(ourRows(m), readtagsRows(root, {"-Q", kClassFilter, "-", name}));
        }
        for (const QString &prefix : prefixes) {
            SCOPED_TRACE(prefix.toStdString());
            std::vector<STagMatch> m;
            QString error;
            // A trailing * turns the lookup into one by prefix.
            ASSERT_TRUE(index->collectMatches(m, {}, prefix + u'*', false, &error));
            // readtags' own prefix mode misses names outside ASCII: a filter
            // over every row is the oracle here.
            EXPECT_EQ(ourRows(m),
                      readtagsRows(root, {"-Q", QStringLiteral(R"((prefix? $name "%1"))").arg(prefix), "-l"}));
        }
        for (const QString &scope : scopes) {
            SCOPED_TRACE(scope.toStdString());
            std::vector<STagMatch> m;
            QString error;
            // With a scope given, a bare * asks for all names in it.
            ASSERT_TRUE(index->collectMatches(m, scope, u"*", false, &error));
            EXPECT_EQ(ourRows(m), readtagsRows(root, {"-Q", scopeFilter(scope), "-l"}));
            m.clear();
            ASSERT_TRUE(index->collectMatches(m, scope, u"bar", false, &error));
            EXPECT_EQ(ourRows(m), readtagsRows(root, {"-Q", scopeFilter(scope), "-", "bar"}));
        }
    }
    // The database is shared by all the tests, and its entries here belong to a directory about to
    // be removed.
    CTagsDatabase::instance().clear();
}

// Changes b.c, merges its new tags into the existing file and demands the text ctags writes for
// all three sources at once. Header lines and row order have to agree as well, not just the set of
// rows.
TEST(Tags, MergingOneFileGivesTheFullRegeneration)
{
    if (!haveTools())
        GTEST_SKIP() << "universal-ctags is not installed";
    for (const char *sortOption : {"--sort=yes", "--sort=foldcase"}) {
        SCOPED_TRACE(sortOption);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString root = QDir(dir.path()).canonicalPath();
        writeFixtureTree(root);
        const QStringList opts{QString::fromLatin1(sortOption)};
        run(QStringLiteral("ctags"), opts + QStringList{"-f", "tags", "a.cpp", "b.c", "u.py"}, root);
        CTagsDatabase::instance().clear();
        CTagsFileIndex *index = CTagsDatabase::instance().findOrLoad(root + "/tags");
        ASSERT_NE(index, nullptr);
        std::vector<STagMatch> m;
        // Looks a name up before the merge, so the index has already worked on the old content
        // when the file changes under it.
        ASSERT_TRUE(index->collectMatches(m, {}, u"ZZ_top", false, nullptr));
        EXPECT_EQ(m.size(), 1u);

        // b.c loses names (some sorting after its last new one), keeps one
        // shared with a.cpp and gains others.
        writeFile(root + "/b.c", "int same(void) { return 1; }\nint Aa;\nint _new;\nint mid;\n");
        // The partial file is made with the same sort option as the file it is merged into.
        run(QStringLiteral("ctags"), opts + QStringList{"-f", "tags.tmp", "b.c"}, root);
        QString error;
        // The last path names the source whose old rows are dropped before those of tags.tmp take
        // their place.
        ASSERT_TRUE(CTagsDatabase::instance().updateFileTags(root + "/tags", root + "/tags.tmp", root + "/b.c", &error))
            << error.toStdString();
        run(QStringLiteral("ctags"), opts + QStringList{"-f", "full", "a.cpp", "b.c", "u.py"}, root);
        EXPECT_EQ(QString::fromUtf8(readFile(root + "/tags")), QString::fromUtf8(readFile(root + "/full")));
        // The index follows the new file.
        m.clear();
        // index was fetched before the merge and is used again without asking the database, so
        // updateFileTags must leave that object alive.
        ASSERT_TRUE(index->collectMatches(m, {}, u"ZZ_top", false, nullptr));
        EXPECT_TRUE(m.empty());
        ASSERT_TRUE(index->collectMatches(m, {}, u"mid", false, nullptr));
        EXPECT_EQ(m.size(), 1u);
        // Nothing is left beside the tags file.
        EXPECT_EQ(QDir(root).entryList(QDir::Files, QDir::Name),
                  (QStringList{"a.cpp", "b.c", "full", "tags", "tags.tmp", "u.py"}));
    }
    CTagsDatabase::instance().clear();
}

// Merges hand-written bytes, so it runs without the tools. The rows of y.c are replaced: omega
// goes, beta takes its sorted place between alpha and gamma, and the rows of x.c keep their bytes
// except for the CR.
TEST(Tags, MergeKeepsBytesAndFailsSafely)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = QDir(dir.path()).canonicalPath();
    // A CP932 file without an encoding line, lines ending in CR LF.
    const QByteArray kanji = encodeText(u"漢字", 1).bytes;
    // The CP932 name comes last because its lead byte is above 0x7F, which keeps the declared byte
    // order true.
    const QByteArray old = "!_TAG_FILE_SORTED\t1\t/0=unsorted/\r\n"
                           "alpha\tx.c\t/^int alpha;$/;\"\tv\r\n"
                           "gamma\tx.c\t/^int gamma;$/;\"\tv\r\n"
                           "omega\ty.c\t/^int omega;$/;\"\tv\r\n"
                           + kanji + "\tx.c\t/^int " + kanji + ";$/;\"\tv\r\n";
    writeFile(root + "/tags", old);
    writeFile(root + "/new", "!_TAG_FILE_SORTED\t1\t/0=unsorted/\nbeta\ty.c\t/^int beta;$/;\"\tv\n");
    QString error;
    // A missing input leaves the tags file as it was.
    EXPECT_FALSE(CTagsDatabase::instance().updateFileTags(root + "/tags", root + "/none", root + "/y.c", &error));
    // The message must name the input that could not be opened, not the tags file.
    EXPECT_EQ(error, QStringLiteral("'%1' をオープンできませんでした。").arg(root + "/none"));
    EXPECT_EQ(readFile(root + "/tags"), old);

    // y.c itself does not exist here: the path serves to pick rows, and the relative y.c in them
    // has to be recognised as root/y.c.
    ASSERT_TRUE(CTagsDatabase::instance().updateFileTags(root + "/tags", root + "/new", root + "/y.c", &error));
    // Lines end in LF after the merge, and the header of the new file is not added a second time.
    EXPECT_EQ(readFile(root + "/tags"),
              "!_TAG_FILE_SORTED\t1\t/0=unsorted/\n"
              "alpha\tx.c\t/^int alpha;$/;\"\tv\n"
              "beta\ty.c\t/^int beta;$/;\"\tv\n"
              "gamma\tx.c\t/^int gamma;$/;\"\tv\n"
                  + kanji + "\tx.c\t/^int " + kanji + ";$/;\"\tv\n");

    // The CP932 name is found (its file is then scanned: CP932 order is not
    // the order of the decoded names).
    std::vector<STagMatch> m;
    ASSERT_TRUE(loadTagMatches(m, {}, u"漢字", root + "/tags", false, &error));
    ASSERT_EQ(m.size(), 1u);
    // A relative file is resolved against the directory of the tags file.
    EXPECT_EQ(m[0].file, root + "/x.c");
    CTagsDatabase::instance().clear();
}

namespace {

// A hand-written tags file: old and new layouts, file-scope marks, a tag in
// two files, names sharing a start.
const char kHandTags[] = "!_TAG_FILE_ENCODING\tutf-8\t//\n"
                         "!_TAG_FILE_FORMAT\t2\t/extended format/\n"
                         "!_TAG_FILE_SORTED\t1\t/0=unsorted, 1=sorted, 2=foldcase/\n"
                         "Foo\tsrc/a.h\t/^class Foo {$/;\"\tc\tnamespace:N\tfile:\n"
                         "Foo\tsrc/b.h\t/^struct Foo {$/;\"\ts\n"
                         "FooBar\tsrc/a.h\t/^int FooBar;$/;\"\tv\n"
                         "Zed\tz.c\t/^int Zed() {$/;\"\tf\tfile:\n"
                         "_under\ta.c\t/^int _under;$/;\"\tv\n"
                         "bar\tsrc/a.h\t/^int Foo::bar() {$/;\"\tf\tclass:N::Foo\ttyperef:typename:int\n"
                         "bar\tsrc/c.h\t/^int Qux::bar() {$/;\"\tf\tclass:Qux\n"
                         "dup\tB.c\t/^int dup(2)$/;\"\tf\n"
                         "dup\ta.c\t/^int dup(1)$/;\"\tf\n"
                         "dup\ta.c\t/^int dup(3)$/;\"\tf\n"
                         "old\tsrc/o.c\t/^int old;$/\n"
                         "older\tsrc/o.c\t/^int older/\n"
                         "~Foo\tsrc/a.h\t/^Foo::~Foo() {$/;\"\tf\tclass:Foo\n"
                         "表示\tj.c\t/^void 表示() {$/;\"\tf\n";

}  // namespace

// Runs a table of scope and name pairs through collectTagJumpMatches on the hand-written file. The
// expected addresses also show that a file: mark is removed: Zed's ends at its kind f.
TEST(Tags, LookupRules)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = QDir(dir.path()).canonicalPath();
    // The rows stand in byte order, as their header claims: Zed, _under, bar begin with 0x5A,
    // 0x5F, 0x62. A new row has to keep to that order, or the lookups no longer exercise a sorted
    // file.
    writeFile(root + "/tags", kHandTags);
    const QStringList files{root + "/tags"};
    struct Case {
        const char *scope;
        const char *name;
        // Keeps classes and structs: Foo* then gives the c and s rows of Foo and leaves out
        // FooBar, a v.
        bool classesOnly;
        bool ok;
        const char *expect;  // "file:address" items joined by " | ", or the error
    } cases[] = {
        {"", "Foo", false, true, "src/a.h:/^class Foo {$/;\"\tc\tnamespace:N | src/b.h:/^struct Foo {$/;\"\ts"},
        {"",
         "Foo*",
         false,
         true,
         "src/a.h:/^class Foo {$/;\"\tc\tnamespace:N | src/a.h:/^int FooBar;$/;\"\tv | src/b.h:/^struct Foo {$/;\"\ts"},
        {"", "FooB", false, false, "'FooB' は tags ファイルに登録されていません。"},
        {"", "Zed", false, true, "z.c:/^int Zed() {$/;\"\tf"},
        {"", "_under", false, true, "a.c:/^int _under;$/;\"\tv"},
        {"", "~Foo", false, true, "src/a.h:/^Foo::~Foo() {$/;\"\tf\tclass:Foo"},
        {"", "表示", false, true, "j.c:/^void 表示() {$/;\"\tf"},
        {"", "9lives", false, false, "英字で始まる英数字列、または日本語を指定してください。"},
        {"", "*", false, false, "英字で始まる英数字列、または日本語を指定してください。"},
        {"", "!_TAG_FILE_FORMAT", false, false, "英字で始まる英数字列、または日本語を指定してください。"},
        // A scope matches the end of a class, struct or namespace field.
        {"Foo", "bar", false, true, "src/a.h:/^int Foo::bar() {$/;\"\tf\tclass:N::Foo\ttyperef:typename:int"},
        {"N::Foo", "bar", false, true, "src/a.h:/^int Foo::bar() {$/;\"\tf\tclass:N::Foo\ttyperef:typename:int"},
        {"Qux", "*", false, true, "src/c.h:/^int Qux::bar() {$/;\"\tf\tclass:Qux"},
        {"N", "*", false, true, "src/a.h:/^class Foo {$/;\"\tc\tnamespace:N"},
        // A scope nothing carries falls back to every match of the name.
        {"Nope",
         "bar",
         false,
         true,
         "src/a.h:/^int Foo::bar() {$/;\"\tf\tclass:N::Foo\ttyperef:typename:int | src/c.h:/^int Qux::bar() "
         "{$/;\"\tf\tclass:Qux"},
        {"Nope", "*", false, false, "'*' は tags ファイルに登録されていません。"},
        {"", "Foo*", true, true, "src/a.h:/^class Foo {$/;\"\tc\tnamespace:N | src/b.h:/^struct Foo {$/;\"\ts"},
        {"", "bar", true, false, "'bar' は tags ファイルに登録されていません。"},
        // Sorted by file without case; equal files keep the file's order.
        {"", "dup", false, true, "a.c:/^int dup(1)$/;\"\tf | a.c:/^int dup(3)$/;\"\tf | B.c:/^int dup(2)$/;\"\tf"},
        // A pattern of the old layout is found; an address with none of the
        // searchable forms is skipped.
        {"", "old", false, true, "src/o.c:/^int old;$/"},
        {"", "older", false, false, "'older' は tags ファイルに登録されていません。"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.scope) + "::" + c.name);
        std::vector<STagMatch> m;
        QString error;
        const bool ok = collectTagJumpMatches(
            m, error, QString::fromUtf8(c.scope), QString::fromUtf8(c.name), files, c.classesOnly);
        EXPECT_EQ(ok, c.ok);
        QStringList got;
        // Paths are made relative again so that the table need not know the temporary directory.
        for (const STagMatch &x : m)
            got << QDir(root).relativeFilePath(x.file) + u':' + x.address;
        // A failed lookup is judged by its message, a successful one by its matches in order.
        EXPECT_EQ(ok ? got.join(QStringLiteral(" | ")) : error, QString::fromUtf8(c.expect));
    }
    CTagsDatabase::instance().clear();
}

// Goes through findTagInTagsFiles, which takes the tags files as one comma-separated string. The
// steps build on each other: root/tags is first absent, then written, then rewritten, and m is
// deliberately kept between some calls.
TEST(Tags, FilesListsAndMalformedRows)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = QDir(dir.path()).canonicalPath();
    std::vector<STagMatch> m;
    QString error;
    // Neither listed file exists at this point, which is what makes the call fail.
    EXPECT_FALSE(findTagInTagsFiles(m, error, {}, u"x", root + "/tags, " + root + "/../none", false));
    EXPECT_EQ(error, QStringLiteral("tags ファイルが存在しません。"));

    // Declared sorted, but not: still found, by a scan.
    writeFile(root + "/tags", "zeta\tz.c\t/^zeta$/;\"\tf\nalpha\ta.c\t/^alpha$/;\"\tf\n");
    // The address here is a line number instead of a pattern.
    writeFile(root + "/sub/tags", "alpha\ta2.c\t3;\"\tf\n");
    // Blanks on both sides of the comma are not part of the paths.
    ASSERT_TRUE(findTagInTagsFiles(m, error, {}, u"alpha", root + "/tags , " + root + "/sub/tags", false));
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].file, root + "/a.c");
    // Each file name is resolved from its own tags file, so a2.c is found under sub.
    EXPECT_EQ(m[1].file, root + "/sub/a2.c");
    EXPECT_EQ(m[1].address, QStringLiteral("3;\"\tf"));
    EXPECT_EQ(CTagsDatabase::instance().findOrLoad(root + "/tags")->sortOrder(), TagsUnsorted);
    // The same file listed twice adds nothing twice.
    ASSERT_TRUE(findTagInTagsFiles(m, error, {}, u"alpha", root + "/tags", false));
    // m still holds the two matches from before, so the repeated row is recognised against those
    // and not just within one call.
    EXPECT_EQ(m.size(), 2u);
    // Equal rows of one file are kept once; rows that differ in any field are not.
    writeFile(root + "/dup/tags",
              "beta\tb.c\t/^beta$/;\"\tf\nbeta\tb.c\t/^beta$/;\"\tf\n"
              "beta\tb.c\t/^beta()$/;\"\tf\nbeta\tc.c\t/^beta$/;\"\tf\n");
    m.clear();
    ASSERT_TRUE(findTagInTagsFiles(m, error, {}, u"beta", root + "/dup/tags", false));
    // Of the four rows the first two are equal; the third differs in its pattern and the fourth in
    // its file, which leaves three.
    EXPECT_EQ(m.size(), 3u);

    // A rewritten file is read again; a matching row without a second TAB
    // stops the lookup.
    writeFile(root + "/tags", "alpha\tbroken\n");
    m.clear();
    EXPECT_FALSE(findTagInTagsFiles(m, error, {}, u"alpha", root + "/tags", false));
    EXPECT_EQ(error, QStringLiteral("'%1' の内容が不正です。").arg(root + "/tags"));
    CTagsDatabase::instance().clear();
}

TEST(Tags, EncodingLineChoosesTheCodec)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = QDir(dir.path()).canonicalPath();
    // Has to be in the code named by the encoding line below. The rest of the row is ASCII, which
    // has the same bytes in EUC-JP.
    const QByteArray eucName = encodeText(u"名前", 2).bytes;
    writeFile(root + "/tags", "!_TAG_FILE_ENCODING\tEUC-JP\t//\n" + eucName + "\tn.c\t/^x$/;\"\tf\n");
    std::vector<STagMatch> m;
    QString error;
    ASSERT_TRUE(findTagInTagsFiles(m, error, {}, u"名前", root + "/tags", false));
    EXPECT_EQ(m.size(), 1u);
    CTagsDatabase::instance().clear();
}

namespace {

// readtags' rows of one exact name, in its order, cut before ;".
QStringList readtagsRowList(const QString &tagsFile, const QString &name)
{
    // A list, unlike Rows, so order and repeated rows count in the comparison. File names stay as
    // the tags file writes them.
    QStringList rows;
    const QString out = run(QStringLiteral("readtags"), {"-t", tagsFile, "-", name}, QDir::currentPath());
    // Where ;" is missing, indexOf gives -1 and left(-1) returns the whole row.
    for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts))
        rows << line.left(line.indexOf(QStringLiteral(";\"")));
    return rows;
}

// The counterpart of readtagsRowList for tagsRowsOfName, cut at the same place so the lists can be
// compared row by row.
QStringList ourRowList(const QString &tagsFile, const QString &name)
{
    QStringList rows;
    for (const QString &line : tagsRowsOfName(tagsFile, name))
        rows << line.left(line.indexOf(QStringLiteral(";\"")));
    return rows;
}

}  // namespace

// Asks 200 names of a stored sorted file and wants the same rows in the same order as readtags
// gives, for names that exist and for near misses alike.
TEST(Tags, SortedFileAnswersEqualReadtags)
{
    if (!haveTools())
        GTEST_SKIP() << "universal-ctags is not installed";
    const QString tagsFile = QStringLiteral(ZN_SOURCE_DIR "/search/tests/data/sorted.tags");
    CTagsDatabase::instance().clear();
    // If the order were not accepted, the lookups would no longer test the search in a sorted
    // file.
    ASSERT_EQ(CTagsDatabase::instance().findOrLoad(tagsFile)->sortOrder(), TagsSorted);
    std::vector<QString> names;
    for (const QString &line : QString::fromUtf8(readFile(tagsFile)).split(u'\n', Qt::SkipEmptyParts))
        if (!line.startsWith(u'!'))
            names.push_back(line.section(u'\t', 0, 0));
    ASSERT_GT(names.size(), 400u);
    // Names of the file, and near misses around them: cut short, run on,
    // in the other case, before the first and after the last.
    std::mt19937 random(67);
    std::vector<QString> asked{QStringLiteral("AAAA"), QStringLiteral("zzzz"), names.front(), names.back()};
    while (asked.size() < 200) {
        // Refers into names, which does not change in this loop, so growing asked cannot leave it
        // dangling. The fixed seed gives the same questions in every run.
        const QString &name = names[random() % names.size()];
        switch (random() % 4) {
        case 0:
            // The lower bound of 1 keeps a one-letter name from becoming an empty one.
            asked.push_back(name.left(std::max<qsizetype>(1, name.size() - 1)));
            break;
        case 1:
            asked.push_back(name + u'_');
            break;
        case 2:
            asked.push_back(name.toUpper());
            break;
        default:
            asked.push_back(name);
            break;
        }
    }
    int found = 0;
    for (const QString &name : asked) {
        SCOPED_TRACE(name.toStdString());
        const QStringList ours = ourRowList(tagsFile, name);
        // A shortened or upper-case name may happen to be in the file too, so readtags decides
        // what is right; no near miss is assumed to find nothing.
        EXPECT_EQ(ours, readtagsRowList(tagsFile, name));
        found += !ours.isEmpty();
    }
    // About a quarter of the 196 random picks, some 49, are unchanged names. The bound makes sure
    // that enough of the comparisons had rows in them.
    EXPECT_GT(found, 40);
    CTagsDatabase::instance().clear();
}

// Measures the cost of a lookup by the counters of reads and bytes, not by time, so the result
// does not depend on the machine.
TEST(Tags, FirstLookupInALargeSortedFileReadsAFewRows)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString tagsFile = dir.path() + "/tags";
    QByteArray bytes = "!_TAG_FILE_FORMAT\t2\t/extended format/\n!_TAG_FILE_SORTED\t1\t/0=unsorted, 1=sorted/\n";
    const int rows = 300000;
    // A row takes 65 bytes, so 80 for each leaves room and the buffer need not grow in the loop.
    bytes.reserve(rows * 80);
    // Rows 4 and 5 both become name0000002, in f0.c and f1.c. Padding to seven digits makes
    // numeric order equal byte order; unpadded, name10 would come before name2 and break the
    // declared sorting.
    for (int i = 0; i < rows; ++i) {
        // Every name twice, the second in another file.
        const QByteArray name = "name" + QByteArray::number(i / 2).rightJustified(7, '0');
        bytes += name + "\tsrc/f" + QByteArray::number(i % 2) + ".c\t/^int " + name + "(void) { return 0; }$/;\"\tf\n";
    }
    writeFile(tagsFile, bytes);
    // First, middle and last name, then three misses: one between name0075000 and name0075001, one
    // before all rows and one after them. A pair must be found whole even at either end of the
    // file.
    struct Case {
        const char *name;
        int matches;
    } cases[] = {{"name0000000", 2}, {"name0074999", 2}, {"name0149999", 2}, {"name0075000x", 0}, {"a", 0}, {"zz", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Makes every case a first lookup, so none profits from what an earlier one has loaded.
        CTagsDatabase::instance().clear();
        // The counters are running totals, so the cost of one lookup is the difference.
        const qint64 bytesBefore = tagsFileBytesRead(), readsBefore = tagsFileReads();
        std::vector<STagMatch> m;
        QString error;
        ASSERT_TRUE(loadTagMatches(m, {}, QString::fromLatin1(c.name), tagsFile, false, &error));
        EXPECT_EQ(int(m.size()), c.matches);
        // The pseudo-tags, then two small reads per bisection step over
        // 24 MB and a block at the end: never the file.
        EXPECT_LE(tagsFileReads() - readsBefore, 2 + 2 * 24 + 4);
        // Comes to 106,496 bytes, against about 19.5 million in the file.
        EXPECT_LE(tagsFileBytesRead() - bytesBefore, 64 * 1024 + 2 * 24 * 512 + 4 * 4096);
    }
    CTagsDatabase::instance().clear();
}
