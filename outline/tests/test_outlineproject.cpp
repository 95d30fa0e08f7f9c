// The members of an open project under its item (at the top level of the
// tree) in the outline bar: open
// member files moved under it, closed items for the others while the project
// shows all its members, and everything back at its folder when it goes.

#include "outline/ui/outlinebar.h"
#include "settings/globalsettings.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

// Trees print as text when they differ.
void PrintTo(const QString &s, std::ostream *os)
{
    *os << s.toStdString();
}

namespace {

QApplication *app()
{
    static int argc = 1;
    static char name[] = "outline_test_outlineproject";
    static char *argv[] = {name, nullptr};
    static QApplication *a = qApp ? static_cast<QApplication *>(qApp) : new QApplication(argc, argv);
    return a;
}

struct SProjectBar {
    // The open project of the test: it lists the members set and shows all
    // of them while showAll holds.
    struct SProjects final : IOutlineProjects {
        SProjectBar &f;
        explicit SProjects(SProjectBar &fixture) : f(fixture) {}
        QWidget *projectFrameOfMember(const QString &p) override
        {
            return f.project && f.members.contains(p) ? f.project.get() : nullptr;
        }
        bool projectShowsAll(const QWidget *) override { return f.showAll; }
    };

    QApplication *application = app();
    CGlobalSettings globals;
    QTemporaryDir dir;
    SProjects projects{*this};
    COutlineBar bar;
    std::unique_ptr<QWidget> project = std::make_unique<QWidget>();
    QStringList members;
    bool showAll = true;
    std::map<QString, std::unique_ptr<QWidget>> files;

    SProjectBar()
    {
        bar.updateFrameItem(COutlineBar::KindProject, project.get(), nullptr, QStringLiteral("p.prj"), path("p.prj"));
        bar.setProjects(&projects);
    }
    QString path(const char *name) const { return QDir::cleanPath(dir.filePath(QString::fromUtf8(name))); }
    void setMembers(std::initializer_list<const char *> names)
    {
        members.clear();
        for (const char *n : names)
            members << path(n);
        bar.fileProjectMembers(project.get(), members, showAll);
    }
    void open(const char *name)
    {
        files[QString::fromUtf8(name)] = std::make_unique<QWidget>();
        bar.updateFrameItem(COutlineBar::KindText,
                            files[QString::fromUtf8(name)].get(),
                            nullptr,
                            QFileInfo(path(name)).fileName(),
                            path(name));
    }
    void close(const char *name) { files.erase(QString::fromUtf8(name)); }
    // The tree with the scratch folder written as "D".
    QString tree() const
    {
        QString t = bar.dumpTree();
        t.replace(QDir::cleanPath(dir.path()), QStringLiteral("D"));
        return t;
    }
};

}  // namespace

TEST(OutlineProject, MembersUnderTheProjectItem)
{
    SProjectBar f;
    f.open("a.c");  // not a member yet
    f.setMembers({"a.c", "sub/b.c", "c.c"});
    EXPECT_EQ(f.tree(),
              QStringLiteral("0 PRJ p.prj\n"
                             "1 DIR_CLOSE D\n"
                             "2 FILE a.c\n"
                             "2 FILE_CLOSE c.c\n"
                             "1 DIR_CLOSE D/sub\n"
                             "2 FILE_CLOSE b.c\n"));
    // Opening a member takes over its closed item; closing it leaves the
    // closed item again.
    f.open("c.c");
    EXPECT_EQ(f.tree().count(QStringLiteral("c.c")), 1) << f.tree().toStdString();
    EXPECT_TRUE(f.tree().contains(QStringLiteral("2 FILE c.c"))) << f.tree().toStdString();
    f.close("c.c");
    EXPECT_TRUE(f.tree().contains(QStringLiteral("2 FILE_CLOSE c.c"))) << f.tree().toStdString();

    // Not showing all: the closed items and their empty folders go; a file
    // no longer a member goes back to its folder.
    f.showAll = false;
    f.setMembers({"a.c"});
    EXPECT_EQ(f.tree(),
              QStringLiteral("0 PRJ p.prj\n"
                             "1 DIR_CLOSE D\n"
                             "2 FILE a.c\n"));
    f.setMembers({});
    EXPECT_EQ(f.tree(),
              QStringLiteral("0 PRJ p.prj\n"
                             "0 DIR_CLOSE D\n"
                             "1 FILE a.c\n"));
    // A member closed while the project does not show all goes.
    f.setMembers({"a.c"});
    f.close("a.c");
    EXPECT_EQ(f.tree(),
              QStringLiteral("0 PRJ p.prj\n"));
}

// The project's item goes with its frame; open member files stay, back at
// their folders.
TEST(OutlineProject, ProjectClosingKeepsOpenFiles)
{
    SProjectBar f;
    f.setMembers({"a.c", "sub/b.c"});
    f.open("sub/b.c");
    f.project.reset();
    EXPECT_EQ(f.tree(),
              QStringLiteral("0 DIR_CLOSE D/sub\n"
                             "1 FILE b.c\n"));
    ASSERT_NE(f.bar.findFrameItem(f.files[QStringLiteral("sub/b.c")].get()), nullptr);
    f.close("sub/b.c");
    EXPECT_EQ(f.tree(), QString());
}
