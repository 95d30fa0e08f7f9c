// The project view's window: the lists and their sorting, the one-letter
// keys, removing members and dropped folders.

#include "views/projectdoc.h"
#include "views/ui/projectview.h"
#include "views/ui/visualize.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// The application ends with the tests, before the program's static data
// goes: the font engines it caches are released through that data.
struct SAppEnvironment : ::testing::Environment {
    void TearDown() override { delete qApp; }
};

QApplication &app()
{
    static int argc = 1;
    static char name[] = "test";
    static char *argv[] = {name, nullptr};
    if (!qApp) {
        new QApplication(argc, argv);
        ::testing::AddGlobalTestEnvironment(new SAppEnvironment);
    }
    return *qobject_cast<QApplication *>(qApp);
}

void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x\n");
}

struct SViewFixture {
    QTemporaryDir dir;
    CProjectDoc doc;
    std::unique_ptr<CProjectView> view;
    SViewFixture()
    {
        app();
        doc.setPathName(dir.filePath(QStringLiteral("p.prj")));
        view = std::make_unique<CProjectView>(&doc);
    }
    void addTodo(const QString &name, char16_t s, char16_t p, const QString &text)
    {
        if (doc.findMemberByName(name) < 0)
            doc.addMember(dir.filePath(name));
        STodoEntry e;
        e.line = 1;
        e.marker1 = s;
        e.marker2 = p;
        e.text = text;
        doc.members[size_t(doc.findMemberByName(name))].todos.push_back(e);
    }
    QStringList column(QTreeWidget *list, int c) const
    {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(c);
        return out;
    }
};

}  // namespace

// A blank marker sorts between 'Z' and 'a'; the same header twice flips the
// order; equal markers go by file name.
TEST(ProjectView, TodoSortRules)
{
    SViewFixture f;
    f.addTodo(QStringLiteral("b.c"), u'a', u' ', QStringLiteral("one"));
    f.addTodo(QStringLiteral("a.c"), u' ', u' ', QStringLiteral("two"));
    f.addTodo(QStringLiteral("c.c"), u'Z', u' ', QStringLiteral("three"));
    f.addTodo(QStringLiteral("a.c"), u'Z', u' ', QStringLiteral("four"));
    f.view->onUpdate();
    f.view->setTodoSort(1, true);
    EXPECT_EQ(f.column(f.view->todoList(), 6), (QStringList{"four", "three", "two", "one"}));
    f.view->setTodoSort(1, false);
    EXPECT_EQ(f.column(f.view->todoList(), 6), (QStringList{"one", "two", "three", "four"}));
    EXPECT_EQ(f.column(f.view->memberList(), 0), (QStringList{"a.c", "b.c", "c.c"}));
}

TEST(ProjectView, KeysAndRemoval)
{
    SViewFixture f;
    for (const char *name : {"a.c", "b.c", "c.c", "d.c", "e.c"})
        f.doc.addMember(f.dir.filePath(QString::fromLatin1(name)));
    f.view->onUpdate();
    f.view->setCurrentTab(0);
    f.view->handleKeyChar(u'\t');
    EXPECT_EQ(f.view->currentTab(), 1);
    EXPECT_TRUE(f.view->handleKeyChar(u'x'));  // nothing on the to-do tab
    EXPECT_EQ(f.doc.members.size(), 5u);
    f.view->handleKeyChar(u'\t');
    f.view->handleKeyChar(u'\t');
    EXPECT_EQ(f.view->currentTab(), 0);

    QTreeWidget *list = f.view->memberList();
    for (int i = 1; i <= 3; ++i)
        list->topLevelItem(i)->setSelected(true);
    f.view->handleKeyChar(u'x');
    EXPECT_EQ(f.column(list, 0), (QStringList{"a.c", "e.c"}));
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems().front()->text(0), QStringLiteral("e.c"));
    EXPECT_EQ(f.doc.members.size(), 2u);
}

// A folder dropped with the right button stands for its listed files (no
// hidden entries, no symbolic links followed); with the left button it is
// added itself.
TEST(ProjectView, DroppedFolders)
{
    SViewFixture f;
    const QString tree = f.dir.filePath(QStringLiteral("tree"));
    touch(tree + QStringLiteral("/a.cpp"));
    touch(tree + QStringLiteral("/b.txt"));
    touch(tree + QStringLiteral("/sub/c.h"));
    touch(tree + QStringLiteral("/.hidden/d.cpp"));
    touch(f.dir.filePath(QStringLiteral("outside/e.cpp")));
    QFile::link(f.dir.filePath(QStringLiteral("outside")), tree + QStringLiteral("/link"));
    QFile::link(tree, tree + QStringLiteral("/sub/loop"));
    f.doc.extList = QStringLiteral("cpp,h");
    f.view->dropPaths({tree}, true);
    QStringList names;
    for (const SProjectMember &m : f.doc.members)
        names << m.name;
    names.sort();
    EXPECT_EQ(names, (QStringList{"tree/a.cpp", "tree/sub/c.h"}));

    SViewFixture g;
    g.view->dropPaths({tree}, false);
    ASSERT_EQ(g.doc.members.size(), 1u);
    EXPECT_TRUE(g.doc.members[0].isDirectory);
}

TEST(ProjectView, GraphFollowsTheMembers)
{
    SViewFixture f;
    touch(f.dir.filePath(QStringLiteral("a.c")));
    f.view->initialUpdate();
    EXPECT_TRUE(f.view->graphPane()->graph().nodes.empty());
    f.doc.addMember(f.dir.filePath(QStringLiteral("a.c")));
    f.view->onUpdate();
    EXPECT_NE(f.view->graphPane()->graph().findNodeByPath(f.dir.filePath(QStringLiteral("a.c"))), nullptr);
}

// Size rays point away from the pane's centre through the box and reach
// twice the box's distance at 250,000 bytes; shadows grow with the square
// root of the size; groups and empty files have none.
TEST(ProjectView, SizeRaysAndShadows)
{
    struct SRay {
        double x, y, scale, offsetX;
        quint32 size;
        bool ray;
        double endX, endY;
    };
    const SRay rays[] = {
        {100, 0, 1, 0, 250000, true, 200, 0},
        {0, -50, 2, 0, 0, true, 0, -100},
        {30, 40, 1, 0, 250000, true, 60, 80},
        {10, 0, 1, 0, 1000000, true, 10010, 0},
        {10, 0, 1, -10, 5000, false, 0, 0},  // at the centre once panned
        {0.5, 0, 1, 0, 100, false, 0, 0},
    };
    for (const SRay &r : rays) {
        SVizNode n(0, QStringLiteral("/p/a.c"), QStringLiteral("/p/"), true, r.x, r.y);
        n.size = r.size;
        QPointF off;
        ASSERT_EQ(CVisualize::sizeRayVector(n, r.scale, r.offsetX, 0, off), r.ray) << r.x << " " << r.size;
        if (r.ray) {
            EXPECT_NEAR(off.x(), r.endX, 1e-6) << r.x << " " << r.size;
            EXPECT_NEAR(off.y(), r.endY, 1e-6) << r.x << " " << r.size;
        }
    }
    struct SShadow {
        quint32 size;
        int factor;
        bool group;
        int length;
    };
    for (const SShadow &s : {SShadow{2000, 10, false, 10},
                             SShadow{2099, 10, false, 10},
                             SShadow{0, 10, false, 0},
                             SShadow{2000, 0, false, 0},
                             SShadow{2000, 10, true, 0},
                             SShadow{0xFFFFFFFFu, 10, false, 14654}}) {
        SVizNode n(0, QStringLiteral("/p/a.c"), QStringLiteral("/p/"), true, 0, 0);
        n.size = s.size;
        n.isGroup = s.group;
        EXPECT_EQ(CVisualize::sizeShadowLength(n, s.factor), s.length) << s.size << " " << s.factor;
    }
}
