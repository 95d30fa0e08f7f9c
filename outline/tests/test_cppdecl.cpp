// Declared types of C++ names: the declaration scan, the statement walker
// with its block and for scopes, "this", the class context, tags lines and
// the tags lookup of class members.

#include "engine/editengine.h"
#include "outline/cppdecl.h"
#include "outline/sourcereader.h"
#include "search/tags.h"
#include "settings/globalsettings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

// "type|template|kind", or "-" when nothing was found.
QString typeAt(const QString &source, const QString &name, int line, QString *context = nullptr)
{
    // The reader works on an engine filled with the source, so name lookups see the text just as
    // they would in an open document.
    CEditEngine engine(source.constData(), int(source.size()), nullptr);
    CSourceReader *r = nullptr;
    CSourceReader::openOnEngine(r, &engine, true);
    // Values that no lookup gives. If the name is not found they must still be there, which the
    // checks below rely on.
    QString type = QStringLiteral("?");
    QString tmpl = QStringLiteral("?");
    quint8 kind = 9;
    // Lines count from 1. The context may be null; otherwise it receives the name of the class
    // around the line.
    const bool found = findMembersForExpression(*r, name, line, type, tmpl, kind, context);
    CSourceReader::close(r);
    if (!found) {
        // Outputs stay as they were.
        EXPECT_EQ(type, QLatin1String("?"));
        EXPECT_EQ(kind, 9);
        return QStringLiteral("-");
    }
    return QStringLiteral("%1|%2|%3").arg(type, tmpl).arg(kind);
}

const char *const kFunction = "void CFoo::run(const CFoo &f, CBar *p, CBaz a[3], int n)\n"  // 1
                              "{\n"                                                         // 2
                              "    boost::shared_ptr<CFoo> sp;\n"                           // 3
                              "    std::vector<CFoo>::iterator it;\n"                       // 4
                              "    int a1 = 5, b1;\n"                                       // 5
                              "    CFoo x, y;\n"                                            // 6
                              "    {\n"                                                     // 7
                              "        CInner in;\n"                                        // 8
                              "    }\n"                                                     // 9
                              "    for (CLoop *lp = 0; lp; ) {\n"                           // 10
                              "        lp->go();\n"                                         // 11
                              "    }\n"                                                     // 12
                              "    unsigned int u; std::string s; const CFoo &cr = f;\n"    // 13
                              "    if (n) {\n"                                              // 14
                              "        CShadow f;\n"                                        // 15
                              "        f.x();\n"                                            // 16
                              "    }\n"                                                     // 17
                              "    \n"                                                      // 18
                              "}\n";                                                        // 19

// Looks names up as seen from a given line. In the results, kind 0 is a plain object or reference,
// 1 a pointer, array or iterator, and 2 a smart pointer.
TEST(CppDeclarations, TypesInAFunction)
{
    // typeAt takes no settings, yet the flag set on this object further down changes its answer.
    // The object therefore has to exist while the lookups run.
    CGlobalSettings globals;
    struct SCase {
        const char *name;
        int line;
        const char *result;
    };
    const SCase cases[] = {
        {"f", 18, "CFoo||0"},
        {"p", 18, "CBar||1"},
        {"a", 18, "CBaz||1"},
        {"n", 18, "int||0"},
        {"sp", 18, "shared_ptr|CFoo|2"},
        {"it", 18, "CFoo|CFoo|1"},
        {"a1", 18, "int||0"},
        {"b1", 18, "-"},
        {"x", 18, "CFoo||0"},
        {"y", 18, "CFoo||0"},
        {"in", 18, "-"},
        {"in", 8, "CInner||0"},
        {"lp", 18, "-"},
        {"lp", 11, "CLoop||1"},
        {"u", 18, "int||0"},
        {"s", 18, "string||0"},
        {"cr", 18, "CFoo||0"},
        {"f", 16, "CShadow||0"},
        {"this", 18, "CFoo||1"},
        {"sp", 2, "-"},
        {"nothing", 18, "-"},
    };
    for (const SCase &c : cases) {
        EXPECT_EQ(typeAt(QLatin1String(kFunction), QLatin1String(c.name), c.line), QLatin1String(c.result))
            << c.name << " at " << c.line;
    }
    globals.bools[GB::cppForLongScope] = true;
    EXPECT_EQ(typeAt(QLatin1String(kFunction), QStringLiteral("lp"), 18), QLatin1String("CLoop||1"));
}

// The class context comes from the enclosing class body for an inline method and from the
// qualifier before "::" for one defined outside.
TEST(CppDeclarations, FunctionAndClassContext)
{
    CGlobalSettings globals;
    const QString source = QStringLiteral("class CWin {\n"                         // 1
                                          "    int m_w;\n"                         // 2
                                          "    void show() {\n"                    // 3
                                          "        CPen pen;\n"                    // 4
                                          "        \n"                             // 5
                                          "    }\n"                                // 6
                                          "};\n"                                   // 7
                                          "int helper(CDoc *doc) { return 0; }\n"  // 8
                                          "void CView::draw(CDC &dc)\n"            // 9
                                          "{\n"                                    // 10
                                          "    \n"                                 // 11
                                          "}\n");                                  // 12
    QString context;
    EXPECT_EQ(typeAt(source, QStringLiteral("pen"), 5, &context), QLatin1String("CPen||0"));
    EXPECT_EQ(context, QLatin1String("CWin"));
    EXPECT_EQ(typeAt(source, QStringLiteral("m_w"), 5, &context), QLatin1String("-"));
    EXPECT_EQ(context, QLatin1String("CWin"));
    EXPECT_EQ(typeAt(source, QStringLiteral("dc"), 11, &context), QLatin1String("CDC||0"));
    EXPECT_EQ(context, QLatin1String("CView"));
    EXPECT_EQ(typeAt(source, QStringLiteral("doc"), 11), QLatin1String("-"));
    EXPECT_EQ(typeAt(source, QStringLiteral("this"), 11), QLatin1String("CView||1"));

    // The declarations visible at a line, with their positions.
    CEditEngine engine(source.constData(), int(source.size()), nullptr);
    CSourceReader *r = nullptr;
    CSourceReader::openOnEngine(r, &engine, true);
    SDeclarationList list;
    QString type;
    QString tmpl;
    quint8 kind = 0;
    EXPECT_TRUE(findLocalDeclarations(*r, list, QStringLiteral("pen"), 5, type, tmpl, kind, &context));
    CSourceReader::close(r);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], (SDeclarationRecord{QStringLiteral("pen"), QString(), QStringLiteral("4|13")}));
    EXPECT_EQ(type, QLatin1String("CPen"));
}

// Runs the scan on single statements, without the walk through blocks and functions that the tests
// above go through.
TEST(CppDeclarations, ScanOfOneDeclaration)
{
    struct SCase {
        const char *text;
        const char *name;
        const char *result;  // "type|template|kind" or "-"
    };
    // Namespaces are dropped and template arguments joined without blanks, so "std::map<int,
    // CFoo>" gives "map" and "int,CFoo". An iterator gives its element type with kind 1. A "*"
    // belongs to its own name only: in "CFoo *a, b;" the "b" is a plain object. An initialiser
    // with "=" ends the scan before the next name, one in parentheses does not. Calls and
    // comparisons are no declarations.
    const SCase cases[] = {
        {"CHoge *g_ptr;", "g_ptr", "CHoge||1"},
        {"const CFoo &f)", "f", "CFoo||0"},
        {"CFoo a, *b;", "b", "CFoo||1"},
        {"CFoo *a, b;", "b", "CFoo||0"},
        {"std::map<int, CFoo> m;", "m", "map|int,CFoo|0"},
        {"std::unique_ptr<CFoo> u;", "u", "unique_ptr|CFoo|2"},
        {"std::list<CFoo>::const_iterator i;", "i", "CFoo|CFoo|1"},
        {"std::vector<int>::size_type n;", "n", "size_type|int|0"},
        {"int a = 5, b;", "b", "-"},
        {"int a(5), b;", "b", "int||0"},
        {"struct tm t;", "t", "tm||0"},
        {"g_ptr;", "g_ptr", "-"},
        {"foo(g_ptr);", "g_ptr", "-"},
        {"x < y;", "y", "-"},
        {"", "a", "-"},
    };
    for (const SCase &c : cases) {
        CSourceReader *r = nullptr;
        CSourceReader::openOnText(r, QString::fromLatin1(c.text), true);
        // The scan begins at the reader's current token, so the first one has to be read
        // beforehand.
        r->nextToken();
        QString type;
        QString tmpl;
        quint8 kind = 0;
        SDeclarationList list;
        const bool found = scanDeclaration(*r, &list, QLatin1String(c.name), type, tmpl, kind);
        CSourceReader::close(r);
        const QString got = found ? QStringLiteral("%1|%2|%3").arg(type, tmpl).arg(kind) : QStringLiteral("-");
        EXPECT_EQ(got, QLatin1String(c.result)) << c.text;
        // A record is added only for the name that was found; other names in the same statement
        // leave none.
        EXPECT_EQ(list.size(), found ? 1u : 0u) << c.text;
    }
    // Without a name, what was collected comes out at the end of the text.
    CSourceReader *r = nullptr;
    // The text breaks off inside the template arguments, so the scan meets the end of input before
    // any ">" or name.
    CSourceReader::openOnText(r, QStringLiteral("boost::shared_ptr<CFoo"), true);
    r->nextToken();
    QString type;
    QString tmpl;
    quint8 kind = 0;
    // The list may be null and the name empty. The return value is not looked at, since no name
    // was asked for and only the collected type matters.
    scanDeclaration(*r, nullptr, QString(), type, tmpl, kind);
    CSourceReader::close(r);
    EXPECT_EQ(type, QLatin1String("shared_ptr"));
    EXPECT_EQ(kind, 2);
}

// Two answers are checked apart: whether the line holds a usable search pattern, and whether that
// pattern declares the name.
TEST(CppDeclarations, TagLines)
{
    struct SCase {
        const char *line;
        bool parsed;
        const char *result;
    };
    // A line number in place of a pattern and a pattern without its closing slash are both
    // unparsed. The "int other;" line is parsed but declares another name. Escaped slashes do not
    // end the pattern, and one cut short, without its "$", still gives the type as long as the
    // declaration comes before the cut.
    const SCase cases[] = {
        {"g_ptr\t.\\test1.cpp\t/^CHoge *g_ptr;$/;\"\tv\n", true, "CHoge||1"},
        {"g_ptr\ta.cpp\t12;\"\tv", false, "-"},
        {"g_ptr\ta.cpp\t/^CHoge *g_ptr;", false, "-"},
        {"g_ptr\ta.cpp\t/^int other;$/;\"\tv", true, "-"},
        {"g_ptr\ta.cpp\t/^CHoge *g_ptr; \\/\\/ a path a\\/b$/;\"\tv", true, "CHoge||1"},
        {"g_ptr\ta.cpp\t/^std::shared_ptr<CHoge> g_ptr = make(\\/* cut here/;\"\tv", true, "shared_ptr|CHoge|2"},
    };
    for (const SCase &c : cases) {
        QString type;
        QString tmpl;
        quint8 kind = 0;
        // Starts as true, so a "-" shows that parseTagLine cleared it, also for the lines it could
        // not parse.
        bool declared = true;
        EXPECT_EQ(parseTagLine(QStringLiteral("g_ptr"), QLatin1String(c.line), type, tmpl, kind, &declared), c.parsed)
            << c.line;
        const QString got = declared ? QStringLiteral("%1|%2|%3").arg(type, tmpl).arg(kind) : QStringLiteral("-");
        EXPECT_EQ(got, QLatin1String(c.result)) << c.line;
    }
}

// Searches tags files directly first, then reaches the same file through the settings and the
// class context of a function.
TEST(CppDeclarations, TypesFromTagsFiles)
{
    QTemporaryDir dir;
    const QString tags = dir.filePath(QStringLiteral("tags"));
    QFile f(tags);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The header declares the file sorted, so new entries have to keep the names in order; a
    // lookup may depend on it.
    f.write("!_TAG_FILE_FORMAT\t2\t/extended format/\n"
            "!_TAG_FILE_SORTED\t1\t/0=unsorted, 1=sorted, 2=foldcase/\n"
            "m_bar\tfoo.h\t/^    CBar *m_bar;$/;\"\tm\tclass:CFoo\n"
            "m_bar\tother.h\t/^    COther m_bar;$/;\"\tm\tclass:COther\n"
            "m_long\tfoo.h\t/^    CLong m_long; \\/\\/ a long comment that was cut/;\"\tm\tclass:CFoo\n"
            "m_ns\tfoo.h\t/^    CNs m_ns;$/;\"\tm\tclass:N::CFoo\n"
            "m_num\tfoo.h\t12;\"\tm\tclass:CFoo\n"
            "m_path\tfoo.h\t/^    CPath *m_path; \\/\\/ a\\/b$/;\"\tm\tclass:CFoo\ttyperef:typename:CPath *\n"
            "m_val\tfoo.h\t/^    CVal m_val;$/;\"\tm\tclass:CFoo\ttyperef:typename:CVal\tfile:\n"
            "pos\ta.cpp\t/^static CPos pos;$/;\"\tv\tfile:\n"
            "posx\ta.cpp\t/^CPosX pos, posx;$/;\"\tv\n"
            "run\tfoo.cpp\t/^void CFoo::run()$/;\"\tf\tclass:CFoo\n");
    // Closing writes the buffered bytes out, so the lookups read the complete file.
    f.close();
    struct SCase {
        const char *className;
        const char *name;
        const char *result;
    };
    // An empty class takes the first entry of the name, here CBar. A given class skips entries of
    // other classes, but "N::CFoo" counts as CFoo, and "pos", which has no class, is found under
    // any. The name must match whole: "po" finds nothing, and the "posx" line does not answer for
    // "pos" though its pattern declares both. A function such as "run" has no type to give.
    const SCase cases[] = {
        {"CFoo", "m_bar", "CBar||1"},
        {"COther", "m_bar", "COther||0"},
        {"CZed", "m_bar", "-"},
        {"", "m_bar", "CBar||1"},
        {"CFoo", "m_long", "CLong||0"},
        {"CFoo", "m_ns", "CNs||0"},
        {"CFoo", "m_num", "-"},
        {"CFoo", "m_path", "CPath||1"},
        {"CFoo", "m_val", "CVal||0"},
        {"", "pos", "CPos||0"},
        {"CFoo", "pos", "CPos||0"},
        {"CFoo", "po", "-"},
        {"CFoo", "run", "-"},
    };
    // The first file does not exist; the search has to go on to the next one.
    const QStringList files{dir.filePath(QStringLiteral("missing")), tags};
    for (const SCase &c : cases) {
        QString type;
        QString tmpl;
        quint8 kind = 0;
        const bool found =
            findTypeInTagsFiles(files, QLatin1String(c.className), QLatin1String(c.name), type, tmpl, kind);
        const QString got = found ? QStringLiteral("%1|%2|%3").arg(type, tmpl).arg(kind) : QStringLiteral("-");
        EXPECT_EQ(got, QLatin1String(c.result)) << c.className << "::" << c.name;
    }

    // A name the function does not declare is a member of its class.
    CGlobalSettings globals;
    globals.strings[GS::tags] = tags;
    // "m_val" is not declared in the function, so the class from "CFoo::run" is used to look it up
    // in the tags file. The same text with CZed finds nothing, as no entry has that class.
    EXPECT_EQ(typeAt(QStringLiteral("void CFoo::run()\n{\n    \n}\n"), QStringLiteral("m_val"), 3),
              QLatin1String("CVal||0"));
    EXPECT_EQ(typeAt(QStringLiteral("void CZed::run()\n{\n    \n}\n"), QStringLiteral("m_val"), 3), QLatin1String("-"));
    // The database outlives this test, while the temporary directory is removed at its end, so its
    // entries must not stay behind.
    CTagsDatabase::instance().clear();
}

// Random and cut text ends every scan.
TEST(CppDeclarations, RandomAndCutTextEnds)
{
    CGlobalSettings globals;
    // These pieces open and close blocks, brackets, templates and for headers, so random sequences
    // leave many of them unbalanced.
    const char *pieces[] = {"for", "if",   "else", "do", "while", "return", "case", "class", "{",
                            "}",   "(",    ")",    ";",  ",",     "<",      ">",    "::",    "iterator",
                            "x",   "CFoo", "*",    "[",  "]",     "=",      "\n",   "this",  "f"};
    // The fixed seed gives the same texts in each run, so a failure can be repeated.
    QRandomGenerator rng(128);
    for (int round = 0; round < 300; ++round) {
        QString text = QStringLiteral("void C::f(int x) {\n");
        const int n = int(rng.bounded(300));
        for (int i = 0; i < n; ++i) {
            text += QLatin1String(pieces[rng.bounded(int(std::size(pieces)))]);
            text += u' ';
        }
        // One more than the line breaks, so that the lines asked for run from 1 to the last line
        // of the text.
        const int lines = int(text.count(u'\n')) + 1;
        // The types found don't matter here. The test passes when each call returns and a failed
        // lookup has left its outputs alone.
        for (const char *name : {"x", "this", "f"})
            typeAt(text, QLatin1String(name), int(rng.bounded(lines)) + 1);
    }
    const QString source = QLatin1String(kFunction);
    for (int cut = 0; cut < source.size(); cut += 3)
        typeAt(source.left(cut), QStringLiteral("lp"), 11);
    const QString deep = QStringLiteral("void f() {\n") + QStringLiteral("{ if (x) ").repeated(3000) + u'\n';
    typeAt(deep, QStringLiteral("x"), 2);
}

}  // namespace
