/*
 * Pins down the engine's path helpers, wildcard matcher, abbreviations, trash and line reader,
 * mostly through tables of input and expected result; cases that need files make them in a
 * QTemporaryDir. The shared rule is that "/" is the separator while a backslash, a drive letter or
 * a server name is ordinary text. Paths compare with case, whereas matchWildcard folds ASCII
 * letters. The matcher is also compared with the system's fnmatch on random input.
 */
#include "engine/fileops.h"
#include "engine/pathabbrev.h"
#include "engine/pathname.h"
#include "engine/pathquery.h"
#include "engine/pathutil.h"
#include "engine/unitaccess.h"
#include "engine/widetextfile.h"
#include "engine/wildcard.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fnmatch.h>
#include <random>

namespace {

// Reads the literal as UTF-8, which the Japanese names below depend on.
QString S(const char *s)
{
    return QString::fromUtf8(s);
}

TEST(PathUtil, PathParts)
{
    // Only the last dot of the name splits it: "/a/b.tar.gz" gives extension "gz" and base
    // "b.tar". A dot in a folder's name, as in "/a.d/b", does not count. The separator before the
    // name is dropped from dirNoSep, except when it is the root itself.
    struct C {
        const char *path, *dirNoSep, *dirSep, *ext, *name, *base;
    } cases[] = {
        {"/a/b.txt", "/a", "/a/", "txt", "b.txt", "b"},
        {"/a/b.tar.gz", "/a", "/a/", "gz", "b.tar.gz", "b.tar"},
        {"/a.d/b", "/a.d", "/a.d/", "", "b", "b"},
        {"b.txt", "", "", "txt", "b.txt", "b"},
        {"/b.txt", "/", "/", "txt", "b.txt", "b"},
        {"/a\\b.c", "", "/", "c", "a\\b.c", "a\\b"},
    };
    for (const C &c : cases) {
        QString out, base, ext;
        getDirectoryPart(S(c.path), out, false);
        if (QByteArray(c.path) == "/a\\b.c")
            EXPECT_EQ(out, S("/"));  // "\" is a name character; the root stays
        else
            EXPECT_EQ(out, S(c.dirNoSep)) << c.path;
        getDirectoryPart(S(c.path), out, true);
        EXPECT_EQ(out, S(c.dirSep)) << c.path;
        getExtension(S(c.path), out);
        EXPECT_EQ(out, S(c.ext)) << c.path;
        getFileName(S(c.path), out);
        EXPECT_EQ(out, S(c.name)) << c.path;
        splitFileName(S(c.path), base, ext);
        EXPECT_EQ(base, S(c.base)) << c.path;
        EXPECT_EQ(ext, S(c.ext)) << c.path;
    }
    QString out;
    // With nothing after the last separator the whole path comes back, not an empty name.
    getFileName(S("/a/b/"), out);
    EXPECT_EQ(out, S("/a/b/"));
    getDirectoryPart(QString(), out, true);
    EXPECT_TRUE(out.isEmpty());
    getDirectoryPart(S("/"), out, false);
    EXPECT_EQ(out, S("/"));
    // 0 means no drive, even for text that looks like one.
    EXPECT_EQ(getDriveLetter(S("c:/x")), 0);
}

TEST(PathUtil, DirectoryPartOfAnExistingDirectoryIsTheDirectory)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    QString out;
    // The path has no trailing separator, so by its text alone the last part would be taken for a
    // file name. The expected result therefore depends on the directory being on the disk.
    getDirectoryPart(tmp.path(), out, true);
    EXPECT_EQ(out, tmp.path() + S("/"));
    getDirectoryPart(tmp.path(), out, false);
    EXPECT_EQ(out, tmp.path());
}

TEST(PathUtil, ParentDirectories)
{
    struct C {
        const char *path;
        bool ok;
        const char *parent;
    } cases[] = {
        {"/foo/bar", true, "/foo/"},
        {"/foo/bar/", true, "/foo/"},
        {"/foo", true, "/"},
        {"/", false, ""},
        {"", false, ""},
        {"name", true, ""},
    };
    for (const C &c : cases) {
        // The junk shows that the output is overwritten on failure too: "/" and "" return false
        // and leave it empty. "name" also gives an empty parent but returns true, so callers must
        // look at the result to tell the two apart.
        QString out = S("junk");
        EXPECT_EQ(getParentDir(S(c.path), out), c.ok) << c.path;
        EXPECT_EQ(out, S(c.parent)) << c.path;
    }
}

TEST(PathUtil, NormalizeAndDefaultExtension)
{
    // The flag asks for a trailing separator or for none. The root keeps its "/" either way, and
    // an empty path stays empty, since adding "/" would turn it into the root.
    struct C {
        const char *in;
        bool trailing;
        const char *out;
    } cases[] = {
        {"/a/b/", false, "/a/b"},
        {"/a/b", true, "/a/b/"},
        {"/", false, "/"},
        {"/", true, "/"},
        {"", true, ""},
        {"a\\b\\", false, "a\\b\\"},
    };
    for (const C &c : cases) {
        QString p = S(c.in);
        normalizePath(p, c.trailing);
        EXPECT_EQ(p, S(c.out)) << c.in;
    }
    QString p = S("/x/readme");
    addDefaultExtension(p, S("txt"));
    EXPECT_EQ(p, S("/x/readme.txt"));
    // The name already ends in ".txt", so a second default changes nothing.
    addDefaultExtension(p, S("md"));
    EXPECT_EQ(p, S("/x/readme.txt"));

    char16_t buf[4];
    // Without a buffer the call returns the size needed: 6 units of "name.c" plus the ending NUL
    // make 7.
    EXPECT_EQ(copyFileNamePart(S("/a/name.c"), nullptr, 0), 7);
    // Four units hold three of the name and the NUL, so the copy is cut to "nam" and the result is
    // 0.
    EXPECT_EQ(copyFileNamePart(S("/a/name.c"), buf, 4), 0);
    EXPECT_EQ(qstr(buf), S("nam"));
    EXPECT_TRUE(endsWithSeparator(S("/a/")));
    EXPECT_FALSE(endsWithSeparator(S("/a")));
    EXPECT_FALSE(endsWithSeparator(S("/a\\")));  // "\" is a name character
}

TEST(PathUtil, FullPaths)
{
    // A path that ends in "." or ".." gives a folder with its trailing "/", so ".." in
    // "/foo1/bar1" is "/foo1/". Surplus ".." parts stop at the root: "../../../x" in "/a" is "/x".
    // An absolute path ignores the base.
    struct C {
        const char *path, *base, *out;
    } cases[] = {
        {"hoge.txt", "/foo", "/foo/hoge.txt"},
        {"../hoge.txt", "/foo1/bar1", "/foo1/hoge.txt"},
        {"../../hoge.txt", "/foo2/bar2/fuga2", "/foo2/hoge.txt"},
        {".", "/foo/", "/foo/"},
        {"..", "/foo1/bar1", "/foo1/"},
        {"./x", "/foo", "/foo/x"},
        {"/abs/x", "/foo", "/abs/x"},
        {"../../../x", "/a", "/x"},
        {"..", "/", "/"},
    };
    for (const C &c : cases)
        EXPECT_EQ(makeFullPath(S(c.path), S(c.base)), S(c.out)) << c.path << " in " << c.base;
    // Without a base the current directory is used.
    EXPECT_EQ(makeFullPath(S("x")), QDir::currentPath() + S("/x"));
}

TEST(PathUtil, RootsAndTests)
{
    EXPECT_TRUE(isRootPath(S("/")));
    EXPECT_FALSE(isRootPath(S("/x")));
    EXPECT_FALSE(isRootPath(S("C:/")));
    EXPECT_TRUE(isAbsolutePath(S("/x")));
    EXPECT_FALSE(isAbsolutePath(S("x/y")));
    EXPECT_FALSE(isAbsolutePath(S("c:/x")));
    EXPECT_FALSE(isUncPath(S("//srv/share")));
    EXPECT_FALSE(isUncServerRoot(S("//srv")));

    QTemporaryDir tmp;
    const QString file = tmp.filePath(S("f.txt"));
    ASSERT_TRUE(createNewFile(file));
    EXPECT_FALSE(createNewFile(file));  // exists already
    // Three answers are possible: -1 when nothing is there or the path is empty, 0 for a file, 1
    // for a directory.
    EXPECT_EQ(queryDirectory(QString()), -1);
    EXPECT_EQ(queryDirectory(tmp.filePath(S("missing"))), -1);
    EXPECT_EQ(queryDirectory(file), 0);
    EXPECT_EQ(queryDirectory(tmp.path() + S("/")), 1);
    EXPECT_EQ(queryDirectory(S("/")), 1);
    EXPECT_TRUE(fileExists(file));
    EXPECT_TRUE(fileExists(tmp.path()));
    EXPECT_FALSE(fileExists(QString()));
    EXPECT_TRUE(isDirectory(QFile::encodeName(tmp.path())));

    const QString deep = tmp.filePath(S("a/b/c"));
    EXPECT_TRUE(makeDirectories(deep));
    EXPECT_TRUE(isDirectory(deep));
    // Folders that exist already count as success, so the call can be repeated.
    EXPECT_TRUE(makeDirectories(deep));
    EXPECT_FALSE(makeDirectories(QString()));
    EXPECT_FALSE(makeDirectories(file + S("/sub")));  // a file is in the way

    SFileInfo info;
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("hello");
    f.close();
    ASSERT_TRUE(getFileInfo(file, info));
    EXPECT_EQ(info.size, 5);
    EXPECT_FALSE(info.isDirectory);
    EXPECT_TRUE(info.lastWriteTime.isValid());
    EXPECT_EQ(getFileSizeLow(file), 5u);
    EXPECT_FALSE(getFileInfo(tmp.filePath(S("missing")), info));
    // A missing file reads as size 0, so this number alone does not prove that the file exists;
    // getFileInfo reports that by its result.
    EXPECT_EQ(getFileSizeLow(tmp.filePath(S("missing"))), 0u);
}

TEST(PathUtil, SamePathByCanonicalIdentity)
{
    QTemporaryDir tmp;
    const QString file = tmp.filePath(S("Main.cpp"));
    ASSERT_TRUE(createNewFile(file));
    const QString link = tmp.filePath(S("link.cpp"));
    ASSERT_TRUE(QFile::link(file, link));
    EXPECT_TRUE(isSamePath(file, link));  // a symbolic link names the file
    // No "sub" folder exists here, so the system could not walk through it; the dot parts have to
    // be folded in the text.
    EXPECT_TRUE(isSamePath(file, tmp.path() + S("/./sub/../Main.cpp")));
    EXPECT_TRUE(isSamePath(tmp.path(), tmp.path() + S("/")));
    EXPECT_FALSE(isSamePath(file, tmp.filePath(S("main.cpp"))));               // case-sensitive
    // With no file to identify, the texts decide, and a trailing separator makes no difference.
    EXPECT_TRUE(isSamePath(tmp.filePath(S("new")), tmp.filePath(S("new/"))));  // not on disk yet
    EXPECT_FALSE(isSamePath(tmp.filePath(S("new")), tmp.filePath(S("New"))));
    EXPECT_TRUE(isSamePath(S("zuno.cpp"), S("./zuno.cpp")));
    EXPECT_FALSE(isSamePath(S("zuno.cpp"), S(".\\zuno.cpp")));
}

TEST(Wildcard, TableOfCases)
{
    // An empty pattern matches every name, and a pattern ending in "*." acts as if it ended in
    // "*", so even "read.me" matches "*.". Elsewhere the dot is literal: "noext" fails "*.*". A
    // star may stand for nothing, yet "a*a*a" still needs three letters, so "aa" fails.
    struct C {
        const char *name, *pattern;
        bool match;
    } cases[] = {
        {"main.cpp", "*.cpp", true}, {"A.C", "*.c", true},    {"noext", "*.*", false},
        {"a.b", "*.*", true},        {"abc", "a?c", true},    {"ac", "a?c", false},
        {"abc", "", true},           {"", "*", true},         {"x", "", true},
        {"readme", "*.", true},      {"read.me", "*.", true}, {"ab", "ab*.", true},
        {"xb", "ab*.", false},       {"aaa", "a*a*a", true},  {"aa", "a*a*a", false},
        {"abc", "abc*", true},       {"abc", "ab", false},    {"ab", "abc", false},
        {"a", "a**", true},
    };
    for (const C &c : cases)
        EXPECT_EQ(matchWildcard(S(c.name), S(c.pattern)), c.match) << c.name << " ~ " << c.pattern;
    // Non-ASCII units compare exactly and the name's end is respected.
    EXPECT_TRUE(matchWildcard(S("ファイル"), S("ファイル")));
    EXPECT_FALSE(matchWildcard(S("ファイ"), S("ファイル")));
    EXPECT_FALSE(matchWildcard(S("\u00c4"), S("\u00e4")));
    // A NUL unit ends the pattern.
    const char16_t pat[] = u"ab\0zz";
    EXPECT_TRUE(wildcardMatchRange(u"ab", pat, pat + 5));
    // The same pair matches in the table above; this variant does not fold case.
    EXPECT_FALSE(matchWildcardExact(S("A.C"), S("*.c")));
}

TEST(Wildcard, Lists)
{
    EXPECT_TRUE(matchWildcardList(S("main.cpp"), S("*.h;*.cpp")));
    EXPECT_TRUE(matchWildcardList(S("main.cpp"), S("*;*.h")));
    // An empty list matches everything, unlike an empty item inside a list.
    EXPECT_TRUE(matchWildcardList(S("main.cpp"), QString()));
    EXPECT_TRUE(matchWildcardList(S("main.cpp"), S("*.h,*.cpp")));
    EXPECT_FALSE(matchWildcardList(S("main.cpp"), S("*.h;*.c")));
    EXPECT_FALSE(matchWildcardList(S("main.cpp"), S("*.h;")));  // an empty item matches only an empty name
}

TEST(Wildcard, AgreesWithFnmatchOnRandomNamesAndPatterns)
{
    // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    std::mt19937 rng(20241214u);
    const char nameAlphabet[] = "abAB.";
    const char patAlphabet[] = "abAB.*?";
    // n leaves out the NUL that ends the array: 5 units for names, 7 for patterns. So few letters
    // make matches frequent, and without brackets, backslashes or slashes both matchers read the
    // pattern alike.
    auto pick = [&](const char *alphabet, int n) {
        return alphabet[std::uniform_int_distribution<int>(0, n - 1)(rng)];
    };
    int compared = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string name, pattern;
        const int nl = std::uniform_int_distribution<int>(0, 8)(rng);
        const int pl = std::uniform_int_distribution<int>(0, 7)(rng);
        for (int i = 0; i < nl; ++i)
            name += pick(nameAlphabet, 5);
        for (int i = 0; i < pl; ++i)
            pattern += pick(patAlphabet, 7);
        if (pattern.empty())
            continue;  // an empty pattern matches everything here
        if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, "*.") == 0)
            continue;  // the "*." rule has no counterpart in fnmatch
        // No flag treats a leading dot specially, so "*" and "?" match it here as matchWildcard is
        // expected to.
        const bool expected = fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
        ASSERT_EQ(matchWildcard(S(name.c_str()), S(pattern.c_str())), expected) << name << " ~ " << pattern;
        const bool expectedExact = fnmatch(pattern.c_str(), name.c_str(), 0) == 0;
        ASSERT_EQ(matchWildcardExact(S(name.c_str()), S(pattern.c_str())), expectedExact) << name << " ~ " << pattern;
        ++compared;
    }
    // Guards against the skips hollowing out the test. About one pattern in eight is empty and
    // some 300 end in "*.", which leaves roughly 17,000 of the 20,000 rounds.
    EXPECT_GT(compared, 15000);
}

TEST(Wildcard, ManyStarsStayFast)
{
    // A pattern of many "*" against a long name that fails at the end: a
    // backtracking matcher would take exponential time here.
    const QString name = QString(200, QLatin1Char('a'));
    QString pattern;
    for (int i = 0; i < 40; ++i)
        pattern += S("*a");
    pattern += S("b");
    EXPECT_FALSE(matchWildcard(name, pattern));
    // The pattern must still match once the name ends in "b", so a matcher that merely gave up
    // early would fail here.
    EXPECT_TRUE(matchWildcard(name + S("b"), pattern));
}

TEST(PathUtil, AbbreviateTitle)
{
    // max counts the units kept before the "...", so the result may be longer than max. With keep,
    // a final " *" is put back after the dots: "abcdef *" at 3 becomes "abc... *".
    struct C {
        const char *in;
        int max;
        bool keep;
        const char *out;
    } cases[] = {
        {"abcdef", 3, false, "abc..."},
        {"abcdef *", 3, true, "abc... *"},
        {"abc *", 10, true, "abc *"},
        {"abcdef *", 3, false, "abc..."},
        {"ab", 5, true, "ab"},
    };
    for (const C &c : cases) {
        QString t = S(c.in);
        abbreviateTitle(t, c.max, c.keep);
        EXPECT_EQ(t, S(c.out)) << c.in;
    }
}

TEST(PathUtil, AbbreviatePath)
{
    // An 84-unit path whose name alone is 22 units.
    QString p =
        S("/abcdefghijklm/abcdefg/abcdefghijk/abcde/") + QString(20, QLatin1Char('x')) + S("/name-of-22-units.txt");
    // The first 62 units are the folders (41), the run of x (20) and the slash after it; the new
    // name adds 22 to make 84.
    p = p.left(84 - 22) + S("name_of_twenty_two.abc");
    ASSERT_EQ(p.size(), 84);
    QString a = p;
    // The name alone exceeds the limit of 20. The third argument chooses what happens then: true
    // returns the whole name although it is too long, false returns an empty string.
    abbreviatePath(a, 20, true, true);
    EXPECT_EQ(a, S("name_of_twenty_two.abc"));
    a = p;
    abbreviatePath(a, 20, false, true);
    EXPECT_EQ(a, QString());

    QString b = S("/MYAPP/DEBUGS/C/TESWIN.C");
    abbreviatePath(b, 16, true, false);
    // This has 15 units, within the limit of 16; keeping "DEBUGS/" as well would make it 22.
    EXPECT_EQ(b, S("\\.../C/TESWIN.C"));
    QString rel = S("MYAPP/DEBUGS/C/TESWIN.C");
    abbreviatePath(rel, 16, true, true);
    EXPECT_EQ(rel, S("MYAPP/DEBUGS/C/TESWIN.C"));  // no root: unchanged

    // The limit is the exact number of units, with no room counted for a NUL. The full path has
    // 24; dropping DEBUGS gives 21, which serves a limit of 23; dropping C as well gives 19.
    // Nothing shorter is tried, so 18 fails and leaves the text as it was.
    struct C {
        int max;
        bool ok;
        const char *out;
    } buffers[] = {
        {24, true, "/MYAPP/DEBUGS/C/TESWIN.C"},
        {23, true, "/MYAPP/.../C/TESWIN.C"},
        {19, true, "/MYAPP/.../TESWIN.C"},
        {18, false, "/MYAPP/DEBUGS/C/TESWIN.C"},
    };
    for (const C &c : buffers) {
        QString buf = S("/MYAPP/DEBUGS/C/TESWIN.C");
        EXPECT_EQ(abbreviatePathBuffer(buf, c.max, true, true), c.ok) << c.max;
        EXPECT_EQ(buf, S(c.out)) << c.max;
    }
}

TEST(PathUtil, ExpandWildcardAndFindIterator)
{
    QTemporaryDir tmp;
    for (const char *n : {"a.cpp", "b.cpp", "c.h", "D.CPP"})
        ASSERT_TRUE(createNewFile(tmp.filePath(S(n))));
    ASSERT_TRUE(makeDirectories(tmp.filePath(S("sub.cpp"))));

    // The entry already in the list must survive, as results are appended. "D.CPP" is not
    // expected, since the expansion respects case, while the folder "sub.cpp" is listed like a
    // file.
    std::vector<QString> out{S("kept")};
    expandWildcard(out, tmp.path() + S("/*.cpp"));
    EXPECT_EQ(out,
              (std::vector<QString>{
                  S("kept"), tmp.filePath(S("a.cpp")), tmp.filePath(S("b.cpp")), tmp.filePath(S("sub.cpp"))}));

    QStringList names;
    bool sawDir = false;
    // A default-made iterator marks the end. The expected order is by code unit, which puts
    // "D.CPP" before "a.cpp", and "." and ".." do not appear.
    for (find_file_iterator it(tmp.path() + S("/*")), end; it != end; ++it) {
        names << it->name;
        sawDir = sawDir || (it->name == S("sub.cpp") && it->isDirectory);
    }
    EXPECT_EQ(names, (QStringList{S("D.CPP"), S("a.cpp"), S("b.cpp"), S("c.h"), S("sub.cpp")}));
    EXPECT_TRUE(sawDir);
    find_file_iterator none(tmp.path() + S("/*.zzz"));
    // -1 reports that nothing matched.
    EXPECT_EQ(none.state(), -1);
}

TEST(PathUtil, DeleteToTrashNeverDeletesForGood)
{
    QTemporaryDir tmp;
    const QString missing = tmp.filePath(S("missing.txt"));
    QString error;
    EXPECT_FALSE(deleteToRecycleBin({missing}, &error));
    EXPECT_TRUE(error.contains(missing));
    EXPECT_TRUE(error.contains(S("削除していません")));
    // The error still holds the text of the failed call; an empty list succeeds and must clear it.
    EXPECT_TRUE(deleteToRecycleBin({}, &error));
    EXPECT_TRUE(error.isEmpty());
}

TEST(PathUtil, DeleteToTrashMovesIntoTheTrash)
{
    QTemporaryDir tmp;
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    // The trash folder is looked up under this variable, so the victim lands in the temporary
    // folder and not in the user's own trash.
    qputenv("XDG_DATA_HOME", QFile::encodeName(tmp.filePath(S("data"))));
    ASSERT_TRUE(makeDirectories(tmp.filePath(S("data"))));
    const QString victim = tmp.filePath(S("victim.txt"));
    ASSERT_TRUE(createNewFile(victim));
    QString error;
    const bool ok = deleteToRecycleBin({victim}, &error);
    // Restored before the checks below, because a failed ASSERT leaves the test at once and later
    // tests would inherit the changed variable. A null value means it was not set at all, which
    // differs from set but empty.
    if (oldData.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldData);
    ASSERT_TRUE(ok) << error.toStdString();
    EXPECT_FALSE(fileExists(victim));
    EXPECT_TRUE(fileExists(tmp.filePath(S("data/Trash/files/victim.txt"))));
}

TEST(PathUtil, ReadLineKeepsLineEnds)
{
    QByteArray bytes;
    // Lays the text out as UTF-16 with the low byte first and no byte order mark: U+3042 becomes
    // 42 30.
    for (char16_t c : std::u16string(u"a\rb\nc\r\nd\u3042")) {
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    QBuffer buf(&bytes);
    ASSERT_TRUE(buf.open(QIODevice::ReadOnly));
    CStdioFileEx f(&buf);
    QString line;
    QStringList lines;
    while (f.readLine(line))
        lines << line;
    // A lone CR, a lone LF and a CR LF pair each end one line and stay in it; the last line has no
    // end and is still returned.
    EXPECT_EQ(lines, (QStringList{S("a\r"), S("b\n"), S("c\r\n"), S("d\u3042")}));
    // At the end of the data the call fails and empties the line, so no old text is left behind.
    EXPECT_FALSE(f.readLine(line));
    EXPECT_TRUE(line.isEmpty());

    CStdioFileEx missing;
    EXPECT_FALSE(missing.open(S("/nonexistent/dir/file")));
}

}  // namespace
