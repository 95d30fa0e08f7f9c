// The include graph without windows: include lines read from files (checked
// against grep on the same files), levels, header/source boxes, directory
// groups, the force model and the zoom.

#include "views/projectdoc.h"
#include "views/vizgraph.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Creates the parent directories first, so tests can use nested names such as d/x.c. The file is
// opened without text conversion, which keeps "\r\n" and tabs as given. A failed ASSERT leaves
// only this helper; the calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

QByteArray lines(int count, const char *text = "int x;")
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += QByteArray(text) + '\n';
    return out;
}

// The list starts empty, so the result holds just what this one file adds, in the order of its
// lines and with duplicates.
QStringList includesOf(const QString &path)
{
    QStringList out;
    readIncludes(path, out);
    return out;
}

}  // namespace

TEST(ReadIncludes, NamesAndParentSteps)
{
    QTemporaryDir dir;
    // The source file lies two directories deep, so that both one and two parent steps still end
    // inside the temporary directory.
    const QString base = dir.path() + QStringLiteral("/p/src/");
    // The row that expects nothing joins four lines that must not count: an angle include, a name
    // without its closing quote, a misspelled directive and one with a capital I.
    const struct {
        const char *text;
        // A leading "#" stands for dir.path() + "/", needed where the include climbs two levels.
        // In p/src/f.c, "../inc/b.h" drops src and gives p/inc/b.h, while "..\..\x.h" drops src
        // and p and gives x.h at the top. Other entries are appended to base as they are.
        QStringList expected;  // relative to base; "^" stands for dir.path() + "/p/"
    } rows[] = {
        {"#include \"../inc/b.h\"\n", {"^inc/b.h"}},
        {"#include \"..\\..\\x.h\"\n", {"#x.h"}},   // two parent steps with '\'
        {"#include \"../\"\n", {"../"}},            // three units: as written
        {"#include \"sub\\a.h\"\n", {"sub\\a.h"}},  // '\' kept in the name
        {"  #  include   \"a.h\" // x\n\t#include\t\"B.h\"\n", {"a.h", "B.h"}},
        {"#include <vector>\n#include \"a.h\n#inclde \"x.h\"\n#Include \"y.h\"\n", {}},
        {"#include\"tight.h\"\n# include \"c.h\"\r\n", {"tight.h", "c.h"}},
        {"#include \"a.h\"\n#include \"a.h\"\n", {"a.h", "a.h"}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.text);
        const QString file = base + QStringLiteral("f.c");
        writeFile(file, r.text);
        QStringList expected;
        for (const QString &e : r.expected) {
            if (e.startsWith(u'^'))
                expected << dir.path() + QStringLiteral("/p/") + e.mid(1);
            else if (e.startsWith(u'#'))
                expected << dir.path() + u'/' + e.mid(1);
            else
                expected << base + e;
        }
        EXPECT_EQ(includesOf(file), expected);
    }
    // A file that does not exist yields an empty list.
    EXPECT_TRUE(includesOf(base + QStringLiteral("none.c")).isEmpty());
}

// 100 lines in a row without a quoted include end the reading.
TEST(ReadIncludes, LineBudget)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("f.c"));
    const struct {
        QByteArray text;
        int found;
    } rows[] = {
        {lines(119) + "#include \"late.h\"\n", 0},
        {lines(99) + "#include \"edge.h\"\n", 1},
        {lines(100) + "#include \"over.h\"\n", 0},
        {lines(49) + "#include \"a.h\"\n" + lines(89) + "#include \"b.h\"\n", 2},
        {lines(49) + "#include <a.h>\n" + lines(60) + "#include \"b.h\"\n", 0},  // <> does not renew
    };
    for (const auto &r : rows) {
        writeFile(file, r.text);
        // The texts are too long to print, so the byte count identifies the failing row.
        EXPECT_EQ(includesOf(file).size(), r.found) << r.text.size();
    }
}

// The names read are those grep finds on the same files.
TEST(ReadIncludes, SameNamesAsGrep)
{
    const QString grep = QStandardPaths::findExecutable(QStringLiteral("grep"));
    if (grep.isEmpty())
        GTEST_SKIP() << "no grep";
    QTemporaryDir dir;
    // The samples mix what could make the two disagree: blanks and tabs around '#', a name with a
    // space, a non-ASCII name, a commented-out include, a second quoted string on the line and the
    // same file named twice.
    const QByteArray fixtures[] = {
        "#include \"a.h\"\n#include <b>\n  # include \"c d.h\"\nint x;\n#\tinclude\t\"日本語.h\"\n",
        "// #include \"no.h\"\n#define X\n#include \"sub/e.h\" /* \"f.h\" */\n#include \"g.h\"\n",
        "#include\"tight.h\"\n#include \"a.h\"\n#include \"a.h\"\n",
    };
    int n = 0;
    for (const QByteArray &text : fixtures) {
        const QString file = dir.filePath(QStringLiteral("f%1.cpp").arg(n++));
        writeFile(file, text);
        QProcess p;
        // The arguments go to grep as a list without a shell, so the quote in the pattern needs no
        // further escaping. "--" keeps the file name from being taken as an option.
        p.start(grep,
                {QStringLiteral("-n"),
                 QStringLiteral("^[[:space:]]*#[[:space:]]*include[[:space:]]*\""),
                 QStringLiteral("--"),
                 file});
        ASSERT_TRUE(p.waitForFinished());
        QStringList fromGrep;
        for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
            // The name is what stands between the first two quotes, so the "f.h" in the trailing
            // comment is ignored. The line number that -n puts in front contains no quote and does
            // no harm, and the empty piece after the last newline has none and is skipped.
            const qsizetype q1 = line.indexOf('"');
            const qsizetype q2 = line.indexOf('"', q1 + 1);
            if (q1 >= 0 && q2 > q1)
                fromGrep << dir.path() + u'/' + QString::fromUtf8(line.mid(q1 + 1, q2 - q1 - 1));
        }
        // Without this, a grep that failed and a reader that found nothing would count as
        // agreement.
        EXPECT_FALSE(fromGrep.isEmpty());
        EXPECT_EQ(includesOf(file), fromGrep) << text.constData();
    }
}

// ---- the graph ----

namespace {

// Keeps the files on disk and the member list in step: a test calls file() for each member, then
// passes members to g.build(). The constants callback returns default-built values, so all tests
// using the fixture calculate with the same numbers.
struct SGraphFixture {
    QTemporaryDir dir;
    CVizGraph g;
    std::vector<SProjectMember> members;
    SGraphFixture()
    {
        g.constants = [] { return SVizConstants(); };
    }
    // Members and lookups both go through this cleaned path, so node() compares like with like.
    QString path(const QString &name) const { return QDir::cleanPath(dir.filePath(name)); }
    // The order of the calls matters, since a member's place in the list becomes the index of its
    // node.
    void file(const QString &name, const QByteArray &text)
    {
        writeFile(path(name), text);
        members.emplace_back(name, path(name), false);
    }
    SVizNode *node(const QString &name) const { return g.findNodeByPath(path(name)); }
};

}  // namespace

TEST(VizGraph, LevelsAndCycles)
{
    SGraphFixture f;
    f.file(QStringLiteral("a.h"), "#include \"b.h\"\n");
    f.file(QStringLiteral("b.h"), "#include \"c.h\"\n");
    f.file(QStringLiteral("c.h"), "int c;\n");
    f.file(QStringLiteral("x.h"), "#include \"y.h\"\n");
    f.file(QStringLiteral("y.h"), "#include \"x.h\"\n");
    f.file(QStringLiteral("z.c"), "#include \"x.h\"\n#include \"c.h\"\n");
    f.file(QStringLiteral("self.h"), "#include \"self.h\"\n");
    // unknown.h is neither written nor listed, so its node can come only from this include line.
    // It counts as level 0, which puts u.c on level 1.
    f.file(QStringLiteral("u.c"), "#include \"unknown.h\"\n");
    f.g.build(f.members, 800, 600, true);
    const struct {
        const char *name;
        int level;
    } rows[] = {{"a.h", 2},
                {"b.h", 1},
                {"c.h", 0},
                {"x.h", INT_MAX},
                {"y.h", INT_MAX},
                {"z.c", INT_MAX},
                {"self.h", INT_MAX},
                {"u.c", 1},
                {"unknown.h", 0}};
    for (const auto &r : rows) {
        const SVizNode *n = f.node(QString::fromLatin1(r.name));
        ASSERT_NE(n, nullptr) << r.name;
        EXPECT_EQ(n->level, r.level) << r.name;
    }
    const SVizNode *unknown = f.node(QStringLiteral("unknown.h"));
    EXPECT_FALSE(unknown->isMember);
    EXPECT_EQ(unknown->index, -1);
    EXPECT_TRUE(unknown->edges.empty());
}

// Only files the type test accepts are read; a listed folder gets no node
// but counts in the member index; a missing member stays, marked.
TEST(VizGraph, NodesFromMembers)
{
    SGraphFixture f;
    f.file(QStringLiteral("a.cpp"), "#include \"b.h\"\n");
    QDir().mkpath(f.path(QStringLiteral("sub")));
    f.members.emplace_back(QStringLiteral("sub"), f.path(QStringLiteral("sub")), true);
    f.file(QStringLiteral("b.h"), "#include \"a.cpp\"\n");
    f.members.emplace_back(QStringLiteral("gone.c"), f.path(QStringLiteral("gone.c")), false);
    // A stored position must be taken over as it is, even for a member whose file is not there.
    f.members.back().hasPosition = true;
    f.members.back().x = 12.5;
    f.members.back().y = -3;
    // Has to be set before build(), which asks it which files to read. b.h is refused, so its
    // include of a.cpp makes no edge.
    f.g.isCppFile = [](const QString &p) { return p.endsWith(QLatin1String(".cpp")); };
    f.g.build(f.members, 800, 600, true);
    ASSERT_NE(f.node(QStringLiteral("b.h")), nullptr);
    // a.cpp is member 0 and the folder is member 1, so b.h has index 2 although the folder has no
    // node.
    EXPECT_EQ(f.node(QStringLiteral("b.h"))->index, 2);
    EXPECT_TRUE(f.node(QStringLiteral("b.h"))->edges.empty());  // not read
    EXPECT_EQ(f.node(QStringLiteral("a.cpp"))->edges.size(), 1u);
    EXPECT_EQ(f.g.findNodeByPath(f.path(QStringLiteral("sub"))), nullptr);
    const SVizNode *gone = f.node(QStringLiteral("gone.c"));
    ASSERT_NE(gone, nullptr);
    EXPECT_TRUE(gone->missing);
    EXPECT_EQ(gone->time, 0);
    EXPECT_DOUBLE_EQ(gone->x, 12.5);
    EXPECT_GT(f.node(QStringLiteral("a.cpp"))->time, 0);
    // drawOrder holds as many entries as nodes, oldest first. Equal times are allowed, because
    // files written in quick succession may share one; the missing file with time 0 sorts to the
    // front.
    EXPECT_EQ(f.g.drawOrder.size(), f.g.nodes.size());
    for (size_t i = 1; i < f.g.drawOrder.size(); ++i)
        EXPECT_LE(f.g.drawOrder[i - 1]->time, f.g.drawOrder[i]->time);
}

TEST(VizGraph, HeaderAndSourceBoxes)
{
    SGraphFixture f;
    // Four of the six belong together: x.h, x.cpp, xTest.cpp, whose name only begins with x, and
    // d/x.c, which lies in another directory. other.c shares no beginning with the header.
    for (const char *name : {"x.h", "x.cpp", "xTest.cpp", "X.H", "other.c", "d/x.c"})
        f.file(QString::fromLatin1(name), "int a;\n");
    f.g.build(f.members, 800, 600, false);
    // Replaces real font metrics: each text measures 50 by 10. This has to run before
    // buildPairs(), which builds a box's size from the sizes of its members.
    f.g.measureNodes([](const QString &, bool, int &w, int &h) { w = 50, h = 10; });
    f.g.buildPairs();
    ASSERT_GE(f.g.pairStart, 0);
    // Boxes are appended behind the other nodes and pairStart is the index of the first, so the
    // difference is their number and the last node is a box.
    const int boxes = int(f.g.nodes.size()) - f.g.pairStart;
    ASSERT_EQ(boxes, 1);  // X.H: the extension test is exact
    const SVizNode &box = *f.g.nodes.back();
    ASSERT_EQ(box.members.size(), 4u);
    EXPECT_EQ(box.members[0], f.node(QStringLiteral("x.h")));
    // Each member is 14 high, the text's 10 plus 4, with 7 between neighbours and 20 for the
    // frame: 56 + 21 + 20 = 97. The width is the text's 50 plus 8, and 20 for the frame, so 78.
    EXPECT_EQ(box.height, 14 * 4 + 7 * 3 + 20);
    EXPECT_EQ(box.width, 58 + 20);
    EXPECT_EQ(f.node(QStringLiteral("other.c"))->pair, nullptr);
    EXPECT_EQ(f.node(QStringLiteral("xTest.cpp"))->pair, &box);

    // Takes the boxes out of nodes, so the reference box must not be used below. The members' pair
    // pointers have to be cleared at the same time, or they would point to a node that is gone.
    f.g.removePairs();
    EXPECT_EQ(f.g.pairStart, -1);
    EXPECT_EQ(f.node(QStringLiteral("x.cpp"))->pair, nullptr);
    // A box has no path of its own, so a path on each remaining node shows that no box was left
    // behind.
    for (const auto &n : f.g.nodes)
        EXPECT_FALSE(n->path.isEmpty());
}

TEST(VizGraph, DirectoryGroups)
{
    SGraphFixture f;
    for (const char *name : {"a/1.c", "b/2.c", "a/3.c", "A/4.c"})
        f.file(QString::fromLatin1(name), "int a;\n");
    f.g.build(f.members, 800, 600, false);
    // The four files come first and the directory nodes follow, so splitIndex is both the number
    // of file nodes and the index of the first directory node.
    EXPECT_EQ(f.g.splitIndex, 4);
    ASSERT_EQ(f.g.nodes.size(), 6u);  // 'A/' joins 'a/' (case ignored)
    // The field group has two meanings. On a directory node it is the number of files: 3 for
    // a/1.c, a/3.c and A/4.c, and 1 for b. On a file node it is the index of its directory node in
    // nodes, 4 or 5 here.
    EXPECT_EQ(f.g.nodes[4]->group, 3);
    EXPECT_EQ(f.g.nodes[5]->group, 1);
    EXPECT_TRUE(f.g.nodes[4]->isGroup);
    EXPECT_EQ(f.g.nodes[4]->label(), f.path(QStringLiteral("a")));
    EXPECT_EQ(f.node(QStringLiteral("b/2.c"))->group, 5);
    EXPECT_EQ(f.node(QStringLiteral("a/3.c"))->group, 4);
    EXPECT_EQ(f.node(QStringLiteral("a/3.c"))->label(), QStringLiteral("3.c"));
    f.g.groupByDirectory();  // once only
    EXPECT_EQ(f.g.nodes.size(), 6u);

    // Grouped files move under the layout.
    const double x0 = f.node(QStringLiteral("a/1.c"))->x - f.node(QStringLiteral("a/3.c"))->x;
    for (int i = 0; i < 20; ++i)
        f.g.layoutStep();
    const double x1 = f.node(QStringLiteral("a/1.c"))->x - f.node(QStringLiteral("a/3.c"))->x;
    // The distance between two files of one directory is compared, not their positions:
    // re-centring shifts all nodes alike and would change positions even if the files did not move
    // on their own.
    EXPECT_NE(x0, x1);
}

// ---- layout ----

TEST(VizLayout, StepRules)
{
    // Two coincident pair boxes are pushed apart.
    {
        CVizGraph g;
        g.constants = [] { return SVizConstants(); };
        // Gives 250, 500, 750 and so on in place of random numbers, so each run takes the same
        // course.
        int r = 0;
        g.random = [&r] { return r += 250; };
        g.addNode(-1, QString(), QString(), true, 0, 0);
        g.addNode(-1, QString(), QString(), true, 0, 0);
        g.layoutStep();
        EXPECT_GT(std::hypot(g.nodes[0]->x - g.nodes[1]->x, g.nodes[0]->y - g.nodes[1]->y), 1.0);
        // The step ends by subtracting the mean position, so the two x values must cancel out.
        EXPECT_NEAR(g.nodes[0]->x + g.nodes[1]->x, 0, 1e-9);
    }
    // Without groups plain files only move with the mean.
    {
        CVizGraph g;
        g.constants = [] { return SVizConstants(); };
        g.addNode(0, QStringLiteral("/p/a.c"), QStringLiteral("/p/"), true, 10, 0);
        g.addNode(1, QStringLiteral("/p/b.c"), QStringLiteral("/p/"), true, 30, 0);
        g.layoutStep();
        // The mean of 10 and 30 is 20; subtracting it leaves -10 and 10, with the distance of 20
        // unchanged.
        EXPECT_DOUBLE_EQ(g.nodes[0]->x, -10);
        EXPECT_DOUBLE_EQ(g.nodes[1]->x, 10);
    }
    // Velocity is capped at 20 units a step; the mean is 0 afterwards.
    {
        // integrateNode() is called directly, without re-centring, so after one step from the
        // origin the position equals the capped velocity. The cap applies to each axis on its own:
        // the result is (20, -20), not a vector of length 20.
        SVizNode n(0, QStringLiteral("/a"), QStringLiteral("/"), true, 0, 0);
        n.fx = 1000;
        n.fy = -1000;
        integrateNode(n);
        EXPECT_DOUBLE_EQ(n.x, 20);
        EXPECT_DOUBLE_EQ(n.y, -20);
    }
    // A dragged node keeps its place apart from the re-centring.
    {
        CVizGraph g;
        g.constants = [] { return SVizConstants(); };
        g.addNode(-1, QString(), QString(), true, 0, 0)->dragging = true;
        g.addNode(-1, QString(), QString(), true, 5, 0);
        g.layoutStep();
        EXPECT_NEAR(g.nodes[0]->x + g.nodes[1]->x, 0, 1e-9);
        // Only the free node adds its velocity. If vx were 1, the nodes would stand at 0 and 6
        // and, with the mean of 3 taken off, at -3 and 3: the distance is 6, which is 5 + vx.
        EXPECT_NEAR(g.nodes[1]->x - g.nodes[0]->x, 5 + g.nodes[1]->vx, 1e-9);
    }
    CVizGraph empty;
    // A graph without nodes has no mean to calculate; the step must simply return.
    empty.layoutStep();
}

TEST(VizLayout, ZoomTruncatesOffsets)
{
    CVizGraph g;
    g.offsetX = 15;
    g.offsetY = -7;
    g.zoom(0.9, false);
    // 15 * 0.9 is 13.5 and becomes 13; -7 * 0.9 is -6.3 and becomes -6. The cut is towards zero,
    // as rounding down would give -7. The scale itself keeps its exact value.
    EXPECT_EQ(g.offsetX, 13);
    EXPECT_EQ(g.offsetY, -6);
    EXPECT_DOUBLE_EQ(g.scale, 0.9);
}

TEST(VizGraph, ResetEmptiesTheSelection)
{
    CVizGraph g;
    // The selection holds plain pointers to nodes owned by the graph. reset() destroys the nodes,
    // so entries left in the selection would dangle.
    g.selection.push_back(g.addNode(0, QStringLiteral("/a.c"), QStringLiteral("/"), true, 0, 0));
    // Moves the scale away from 1, so that the check for 1.0 below really tests reset().
    g.zoom(2, false);
    g.reset();
    EXPECT_TRUE(g.selection.empty());
    EXPECT_TRUE(g.nodes.empty());
    EXPECT_EQ(g.pairStart, -1);
    EXPECT_DOUBLE_EQ(g.scale, 1.0);
}
