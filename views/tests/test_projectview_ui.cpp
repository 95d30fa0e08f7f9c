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

QApplication &app()
{
    static int argc = 1;
    static char name[] = "test";
    static char *argv[] = {name, nullptr};
    static QApplication a(argc, argv);
    return a;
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
