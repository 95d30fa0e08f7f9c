// Projects in the outline bar of the running application, driven as a user
// does (keys, the bar's commands, mouse drags and double clicks), with the
// project file on disk read back after each step; and the projects of the
// documents open at exit ("openedDocuments").
#include "apptestutil.h"
#include "dochooksspy.h"

#include "engine/editengine.h"
#include "outline/ui/outlinebar.h"
#include "outline/ui/outlinetreectrl.h"
#include "settings/cmdids_views.h"
#include "shell/session.h"
#include "views/projectdoc.h"
#include "views/ui/projectdialogs.h"
#include "views/ui/projectframe.h"
#include "view/ui/mditabs.h"
#include "document/docui.h"

#include <QDir>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QTimer>
#include <QDialog>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>

#include <algorithm>

namespace {

CZnApp *app()
{
    return testApp("shell_test_projectoutline_app", 1000, 700);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A project file listing the members, written as the editor writes one.
QString writeProject(const QString &path, const QStringList &members, bool showAll, const QString &extList = {})
{
    CProjectDoc doc;
    doc.setPathName(path);
    doc.dispTreeAllFiles = showAll;
    doc.extList = extList;
    doc.todoKeyWord = QStringLiteral("todo");
    for (const QString &m : members)
        doc.addMember(m);
    EXPECT_TRUE(doc.saveToFile(path));
    return path;
}

// The file names of the members the project file on disk lists.
QStringList membersOnDisk(const QString &path)
{
    CProjectDoc doc;
    EXPECT_TRUE(doc.OnOpenDocument(path));
    QStringList names;
    for (const SProjectMember &m : doc.members)
        names << QFileInfo(m.fullPath).fileName();
    names.sort();
    return names;
}

// A project of three files (a.c, b.c, c.c) that shows its closed members,
// and a fourth file d.c beside it; the bar is shown.
class ProjectOutline : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        globalSettingsInstance()->bools[GB::vi] = 0;
        for (const char *name : {"a.c", "b.c", "c.c", "d.c"})
            writeFile(file(QString::fromLatin1(name)), "int x;\n// todo first\n");
        projectPath =
            writeProject(file(QStringLiteral("p.prj")),
                         {file(QStringLiteral("a.c")), file(QStringLiteral("b.c")), file(QStringLiteral("c.c"))},
                         true);
        mgr = CDocManager::instance();
        project = mgr->openProject(projectPath);
        ASSERT_NE(project, nullptr);
        bar = getOutlineBar();
        ASSERT_NE(bar, nullptr);
        bar->show();
        QTest::qWait(50);
    }
    void TearDown() override
    {
        globalSettingsInstance()->bools[GB::autoOpenDirView] = 0;
        for (CProjectDoc *p : mgr->projectDocuments())
            p->setModified(false);
        for (CZnDoc *d : mgr->documents())
            d->setModifiedFlag(false);
        app()->mainFrame()->mdiArea()->closeAllSubWindows();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QString file(const QString &name) const { return dir.filePath(name); }
    QWidget *projectFrame() const { return mgr->projectFramesOf(project).front(); }
    QTreeWidgetItem *projectItem() const { return bar->findFrameItem(projectFrame()); }
    // The file's item (open or closed) anywhere in the tree.
    QTreeWidgetItem *itemOf(const QString &path) const
    {
        for (QTreeWidgetItemIterator it(bar->tree()); *it; ++it)
            if (!COutlineBar::isHeadingItem(*it) && bar->directoryOf(*it).isEmpty() && bar->getItemPath(*it) == path)
                return *it;
        return nullptr;
    }
    void focusTree(QTreeWidgetItem *item)
    {
        app()->mainFrame()->activateWindow();
        bar->setCurrentItem(item);
        QApplication::processEvents();
        bar->tree()->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), bar->tree());
    }
    void keys(QTreeWidgetItem *item, const QString &text)
    {
        focusTree(item);
        for (QChar c : text)
            bar->handleKeyChar(c.unicode());
        QApplication::processEvents();
    }
    // A command of the bar's menu on the item, routed as from its menu.
    void command(QTreeWidgetItem *item, int id)
    {
        focusTree(item);
        app()->mainFrame()->runCommand(id);
        QApplication::processEvents();
    }
    void save() { ASSERT_TRUE(project->saveToFile(project->pathName)); }
    // Presses on one item, moves over another and lets go there.
    void drag(QTreeWidgetItem *from, QTreeWidgetItem *to)
    {
        QWidget *vp = bar->tree()->viewport();
        const QPoint a = bar->tree()->visualItemRect(from).center();
        const QPoint b = bar->tree()->visualItemRect(to).center();
        auto send = [vp](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            QMouseEvent e(type, at, vp->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(vp, &e);
        };
        send(QEvent::MouseButtonPress, a, Qt::LeftButton);
        send(QEvent::MouseMove, (a + b) / 2, Qt::LeftButton);
        send(QEvent::MouseMove, b, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, b, Qt::NoButton);
        QApplication::processEvents();
    }
    QTemporaryDir dir;
    QString projectPath;
    CDocManager *mgr = nullptr;
    CProjectDoc *project = nullptr;
    COutlineBar *bar = nullptr;
};

// Adding an open file by the command and by a drop onto the project item,
// taking it out again: the item follows and the saved file lists the members.
TEST_F(ProjectOutline, AddAndRemoveOpenFile)
{
    const QString d = file(QStringLiteral("d.c"));
    ASSERT_NE(mgr->openPath(d), nullptr);
    ASSERT_NE(itemOf(d), nullptr);
    EXPECT_EQ(bar->projectItemOf(itemOf(d)), nullptr);
    const QStringList three = {"a.c", "b.c", "c.c"}, four = {"a.c", "b.c", "c.c", "d.c"};

    command(itemOf(d), ID_PROJECT_ADD_ITEM);
    save();
    EXPECT_EQ(membersOnDisk(projectPath), four);
    EXPECT_EQ(bar->projectItemOf(itemOf(d)), projectItem());
    EXPECT_TRUE(bar->isCommandEnabled(ID_PROJECT_REMOVE));

    command(itemOf(d), ID_PROJECT_REMOVE);
    save();
    EXPECT_EQ(membersOnDisk(projectPath), three);
    ASSERT_NE(itemOf(d), nullptr);
    EXPECT_EQ(bar->projectItemOf(itemOf(d)), nullptr);
    EXPECT_EQ(bar->getItemKind(itemOf(d)), COutlineBar::ItemOpenFile);

    drag(itemOf(d), projectItem());
    save();
    EXPECT_EQ(membersOnDisk(projectPath), four);
    EXPECT_EQ(bar->projectItemOf(itemOf(d)), projectItem());
    // The member is open: reopening the project opens it again.
    EXPECT_TRUE(project->isMemberOpen(project->findMember(d)));

    // A closed member goes by the same command.
    command(itemOf(file(QStringLiteral("b.c"))), ID_PROJECT_REMOVE);
    save();
    EXPECT_EQ(membersOnDisk(projectPath), (QStringList{"a.c", "c.c", "d.c"}));
    EXPECT_EQ(itemOf(file(QStringLiteral("b.c"))), nullptr);
}

// Every way of opening a closed member from the tree opens it under the
// project and marks it open.
TEST_F(ProjectOutline, ClosedMemberOpensFromTheTree)
{
    const QString a = file(QStringLiteral("a.c"));
    const struct {
        const char *how;
        QString keys;
    } ways[] = {{"Enter", QStringLiteral("\n")},
                {"o", QStringLiteral("o")},
                {"Space", QStringLiteral(" ")},
                {"l", QStringLiteral("l")},
                {"double click", QString()}};
    for (const auto &w : ways) {
        QTreeWidgetItem *closed = itemOf(a);
        ASSERT_NE(closed, nullptr) << w.how;
        ASSERT_EQ(bar->getItemKind(closed), COutlineBar::ItemClosed) << w.how;
        if (w.keys.isEmpty()) {
            focusTree(closed);
            bar->tree()->scrollToItem(closed);
            const QPoint at = bar->tree()->visualItemRect(closed).center();
            QTest::mouseClick(bar->tree()->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(bar->tree()->viewport(), Qt::LeftButton, {}, at);
            QApplication::processEvents();
        } else {
            keys(closed, w.keys);
        }
        CZnDoc *doc = mgr->findOpenDocument(a);
        ASSERT_NE(doc, nullptr) << w.how;
        EXPECT_EQ(bar->getItemKind(itemOf(a)), COutlineBar::ItemOpenFile) << w.how;
        EXPECT_EQ(bar->projectItemOf(itemOf(a)), projectItem()) << w.how;
        EXPECT_TRUE(project->isMemberOpen(project->findMember(a))) << w.how;
        mgr->closeDocument(doc, false);
        QApplication::processEvents();
        EXPECT_FALSE(project->isMemberOpen(project->findMember(a))) << w.how;
    }
}

// A closed folder item opens a directory view that takes the item; with
// "autoOpenDirView" a file opened into a closed folder opens its view in the
// background.
TEST_F(ProjectOutline, FolderItemsOpenDirectoryViews)
{
    QTreeWidgetItem *folder = itemOf(file(QStringLiteral("a.c")))->parent();
    ASSERT_EQ(bar->getItemKind(folder), COutlineBar::ItemClosedDirectory);
    keys(folder, QStringLiteral("o"));
    folder = itemOf(file(QStringLiteral("a.c")))->parent();
    EXPECT_EQ(bar->getItemKind(folder), COutlineBar::ItemOpenDirectory);
    EXPECT_EQ(bar->projectItemOf(folder), projectItem());
    EXPECT_EQ(bar->directoryOf(folder), QDir::cleanPath(dir.path()));

    const QString other = dir.filePath(QStringLiteral("other/x.c"));
    writeFile(other, "int y;\n");
    globalSettingsInstance()->bools[GB::autoOpenDirView] = 1;
    CZnDoc *x = mgr->openPath(other);
    ASSERT_NE(x, nullptr);
    QApplication::processEvents();
    QTreeWidgetItem *otherFolder = itemOf(other)->parent();
    EXPECT_EQ(bar->getItemKind(otherFolder), COutlineBar::ItemOpenDirectory);
    // The file stays the active document.
    EXPECT_EQ(mgr->activeDocument(), x);
}

// "R" adds the files of folder members with the project's extensions; the
// to-do scan of one member reads its unsaved text; "m" on a closed member
// marks the member.
TEST_F(ProjectOutline, RefreshScanAndMark)
{
    project->extList = QStringLiteral("txt");
    QDir().mkpath(dir.filePath(QStringLiteral("sub")));
    project->addMember(dir.filePath(QStringLiteral("sub")));
    writeFile(dir.filePath(QStringLiteral("sub/new.txt")), "x\n");
    project->windows().updateAllViews();
    keys(itemOf(file(QStringLiteral("a.c"))), QStringLiteral("R"));
    save();
    EXPECT_EQ(membersOnDisk(projectPath), (QStringList{"a.c", "b.c", "c.c", "new.txt", "sub"}));

    const QString a = file(QStringLiteral("a.c"));
    CZnDoc *doc = mgr->openPath(a);
    ASSERT_NE(doc, nullptr);
    const int n = project->findMember(a);
    project->members[size_t(n)].todos.clear();
    doc->engine()->appendMultiline(QStringLiteral("// todo second\n"));
    command(itemOf(a), ID_PROJECT_TODO_SCAN_ITEM);
    EXPECT_EQ(project->members[size_t(n)].todos.size(), 2u);

    keys(itemOf(file(QStringLiteral("c.c"))), QStringLiteral("mq"));
    EXPECT_EQ(project->memberMark(file(QStringLiteral("c.c"))), QChar(u'q'));
    EXPECT_EQ(bar->findItemByMark(QChar(u'q')), itemOf(file(QStringLiteral("c.c"))));
    keys(itemOf(a), QStringLiteral("mk"));
    EXPECT_EQ(project->memberMark(a), QChar(u'k'));
}

// Closing a project closes its window and its member documents and nothing
// else, whether its window is closed or "プロジェクトを閉じる" is chosen
// from the menu with the project's window active.
TEST_F(ProjectOutline, ClosingTheProjectClosesItsMembers)
{
    ASSERT_NE(mgr->openPath(file(QStringLiteral("d.c"))), nullptr);
    for (const bool fromMenu : {false, true}) {
        SCOPED_TRACE(fromMenu ? "the menu command" : "the window's close");
        if (fromMenu)
            project = mgr->openProject(projectPath);
        ASSERT_NE(project, nullptr);
        ASSERT_NE(mgr->openPath(file(QStringLiteral("a.c"))), nullptr);
        project->setModified(false);
        auto *sub = qobject_cast<QMdiSubWindow *>(projectFrame()->parentWidget());
        ASSERT_NE(sub, nullptr);
        const QPointer<QMdiSubWindow> window(sub);
        if (fromMenu) {
            sub->mdiArea()->setActiveSubWindow(sub);
            app()->mainFrame()->runCommand(ID_PROJECT_CLOSE);
        } else {
            sub->close();
        }
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The members close from the event loop.
        for (int waited = 0; mgr->findOpenDocument(file(QStringLiteral("a.c"))) && waited < 5000; waited += 5)
            QTest::qWait(5);
        EXPECT_TRUE(window.isNull()) << "the project's window stays";
        EXPECT_TRUE(mgr->projectDocuments().empty());
        EXPECT_EQ(mgr->findOpenDocument(file(QStringLiteral("a.c"))), nullptr);
        EXPECT_NE(mgr->findOpenDocument(file(QStringLiteral("d.c"))), nullptr);
    }
}

// Projects are saved first in "openedDocuments" and reopen first, with the
// loose files and the members after them.
TEST_F(ProjectOutline, SessionListsProjectsFirst)
{
    const QString second = writeProject(file(QStringLiteral("q.prj")), {file(QStringLiteral("b.c"))}, false);
    const QString loose = file(QStringLiteral("d.c"));
    ASSERT_NE(mgr->openPath(loose), nullptr);
    ASSERT_NE(mgr->openProject(second), nullptr);
    ASSERT_NE(mgr->openPath(file(QStringLiteral("b.c"))), nullptr);
    app()->saveOpenedDocuments();
    const QStringList saved = readOpenedDocuments();
    ASSERT_EQ(saved.size(), 4) << saved.join(u' ').toStdString();
    EXPECT_EQ(getProfileString("openedDocuments", "file1"), projectPath);
    EXPECT_EQ(getProfileString("openedDocuments", "file2"), second);
    QStringList rest;
    for (int i = 2; i < saved.size(); ++i)
        rest << parseOpenedDocumentEntry(saved[i]).path;
    rest.sort();
    EXPECT_EQ(rest, (QStringList{file(QStringLiteral("b.c")), loose}));

    // Saved projects with b.c open; all closed; the session comes back.
    for (CProjectDoc *p : mgr->projectDocuments())
        ASSERT_TRUE(p->saveToFile(p->pathName));
    app()->closingAllDocuments = true;
    app()->mainFrame()->mdiArea()->closeAllSubWindows();
    app()->closingAllDocuments = false;
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(mgr->projectDocuments().empty());
    app()->OnReopenLastSession();
    QApplication::processEvents();
    const std::vector<CProjectDoc *> projects = mgr->projectDocuments();
    ASSERT_EQ(projects.size(), 2u);
    EXPECT_EQ(projects[0]->pathName, projectPath);
    EXPECT_EQ(projects[1]->pathName, second);
    project = projects[0];
    EXPECT_NE(mgr->findOpenDocument(loose), nullptr);
    ASSERT_NE(mgr->findOpenDocument(file(QStringLiteral("b.c"))), nullptr);
    EXPECT_NE(bar->projectItemOf(itemOf(file(QStringLiteral("b.c")))), nullptr);
}

}  // namespace

namespace {

// The members open with the project a slice at a time: the window answers
// all along (a timer of the event loop keeps ticking; the members are not
// maximised one after another, which costs more the more windows there
// are), and in the end every member is open, filed under the project in the
// bar, with a tab in the members' order, and the last one is the active,
// maximised window.
// A project file of n members in the folder (under five subfolders), all
// marked open; its path.
QString writeManyMembersProject(const QTemporaryDir &dir, int n)
{
    CProjectDoc saved;
    const QString path = dir.filePath(QStringLiteral("many.prj"));
    saved.setPathName(path);
    for (int i = 0; i < n; ++i) {
        const QString member = dir.filePath(QStringLiteral("src%1/m%2.c").arg(i % 5).arg(i));
        writeFile(member, "int f(void);\n");
        saved.addMember(member);
    }
    for (SProjectMember &m : saved.members)
        m.open = true;
    return saved.saveToFile(path) ? path : QString();
}

// How many of the paths are open documents.
int openCount(const std::vector<QString> &paths)
{
    int open = 0;
    for (const QString &p : paths)
        open += CDocManager::instance()->findOpenDocument(p) != nullptr;
    return open;
}

std::vector<QString> memberPathsOf(const CProjectDoc &project)
{
    std::vector<QString> paths;
    for (const SProjectMember &m : project.members)
        paths.push_back(m.fullPath);
    return paths;
}

TEST(ProjectReopen, ManyMembersWhileTheWindowAnswers)
{
    app();
    constexpr int kMembers = 600;
    QTemporaryDir dir;
    const QString path = writeManyMembersProject(dir, kMembers);
    ASSERT_FALSE(path.isEmpty());

    CDocManager *mgr = CDocManager::instance();
    QElapsedTimer clock;
    clock.start();
    CProjectDoc *project = mgr->openProject(path);
    ASSERT_NE(project, nullptr);
    // The project's own opening (its frame and the first slice) is not the
    // reopening measured.
    const qint64 opening = clock.elapsed();
    CLongestWait wait;
    wait.start();
    ASSERT_TRUE(waitForOpeningRows(300000));
    const qint64 longest = wait.stop();
    EXPECT_EQ(openCount(memberPathsOf(*project)), kMembers);
    // The bound is on the work that held the window: on a busy machine the
    // gap itself also holds the time other processes took.
    EXPECT_LT(wait.longestWork(), 200 * kWorkBoundScale)
        << "the window worked " << wait.longestWork() << " ms without answering";
    std::fprintf(stderr,
                 "%d members: opened in %lld ms, then all in %lld ms; the window waited %lld ms at most (%lld ms of "
                 "its work)\n",
                 kMembers,
                 opening,
                 clock.elapsed(),
                 longest,
                 wait.longestWork());
    EXPECT_FALSE(project->isModified());
    // The last member is the active window, maximised; the tabs follow the
    // members' order.
    CZnDoc *lastMember = mgr->findOpenDocument(project->members.back().fullPath);
    ASSERT_NE(lastMember, nullptr);
    EXPECT_EQ(mgr->activeDocument(), lastMember);
    QMdiSubWindow *active = app()->mainFrame()->mdiArea()->activeSubWindow();
    ASSERT_NE(active, nullptr);
    EXPECT_TRUE(active->isMaximized());
    CMDITabs *tabs = getMDITabs();
    ASSERT_NE(tabs, nullptr);
    std::vector<QWidget *> memberFrames;
    for (const SProjectMember &m : project->members)
        if (CZnDoc *d = mgr->findOpenDocument(m.fullPath))
            memberFrames.push_back(mgr->framesOf(d).front());
    std::vector<QWidget *> tabFrames;
    for (int i = 0; i < tabs->count(); ++i)
        if (std::find(memberFrames.begin(), memberFrames.end(), static_cast<QWidget *>(tabs->getTabFrame(i)))
            != memberFrames.end())
            tabFrames.push_back(tabs->getTabFrame(i));
    EXPECT_EQ(tabFrames, memberFrames);
    COutlineBar *bar = getOutlineBar();
    ASSERT_NE(bar, nullptr);
    QTreeWidgetItem *projectItem = bar->findFrameItem(mgr->projectFramesOf(project).front());
    ASSERT_NE(projectItem, nullptr);
    int filed = 0;
    for (const SProjectMember &m : project->members)
        if (CZnDoc *d = mgr->findOpenDocument(m.fullPath))
            filed += !mgr->framesOf(d).empty()
                     && bar->getFrameProject(mgr->framesOf(d).front()) == mgr->projectFramesOf(project).front();
    EXPECT_EQ(filed, kMembers);

    // "プロジェクトを閉じる" closes the members as it opened them, a slice at
    // a time (each window closed walked every window left: seconds in one
    // turn of the event loop).
    project->setModified(false);
    for (CZnDoc *d : mgr->documents())
        d->setModifiedFlag(false);
    auto *projectWindow = qobject_cast<QMdiSubWindow *>(mgr->projectFramesOf(project).front()->parentWidget());
    ASSERT_NE(projectWindow, nullptr);
    projectWindow->mdiArea()->setActiveSubWindow(projectWindow);
    const std::vector<QString> memberPaths = memberPathsOf(*project);
    CLongestWait closing;
    closing.start();
    app()->mainFrame()->runCommand(ID_PROJECT_CLOSE);
    auto membersLeft = [&] { return openCount(memberPaths); };
    for (int waited = 0; membersLeft() > 0 && waited < 300000; waited += 5)
        QTest::qWait(5);
    closing.stop();
    EXPECT_EQ(membersLeft(), 0);
    EXPECT_TRUE(mgr->projectDocuments().empty());
    EXPECT_LT(closing.longestWork(), 200 * kWorkBoundScale)
        << "the window worked " << closing.longestWork() << " ms without answering while the project closed";
    std::fprintf(stderr, "closing: the window worked %lld ms at most\n", closing.longestWork());
    app()->mainFrame()->mdiArea()->closeAllSubWindows();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Closing every document (as the editor does when it ends) with a project's
// members open: the project's view is told of the members once, and the
// carets are remembered in one write, not one of each per member (seconds
// for a thousand members).
TEST(ProjectReopen, ClosingEveryDocumentWithManyMembersOpen)
{
    app();
    constexpr int kMembers = 400;
    QTemporaryDir dir;
    const QString path = writeManyMembersProject(dir, kMembers);
    ASSERT_FALSE(path.isEmpty());
    CDocManager *mgr = CDocManager::instance();
    CProjectDoc *project = mgr->openProject(path);
    ASSERT_NE(project, nullptr);
    ASSERT_TRUE(waitForOpeningRows(300000));
    ASSERT_EQ(openCount(memberPathsOf(*project)), kMembers);
    // The window thread's processor time: on a busy machine the wall clock
    // also holds the time other processes took.
    auto threadMs = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    };
    const qint64 before = threadMs();
    EXPECT_TRUE(mgr->closeAll(false));
    const qint64 ms = threadMs() - before;
    EXPECT_TRUE(mgr->documents().empty());
    EXPECT_LT(ms, 1000 * kWorkBoundScale) << "closing " << kMembers << " members took " << ms << " ms";
    std::fprintf(stderr, "closing every document: %lld ms\n", ms);
    project->setModified(false);
    app()->mainFrame()->mdiArea()->closeAllSubWindows();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// New project: the type's extension goes on a bare name only; an existing
// project file is overwritten only when the user says yes.
TEST(NewProject, ExtensionAndOverwrite)
{
    app();
    QTemporaryDir dir;
    CDocManager *mgr = CDocManager::instance();
    writeFile(dir.filePath(QStringLiteral("old.prj")), "kept\n");
    const struct {
        QString name;
        EDocAnswer answer;
        QString file;
        bool asked, written;
    } cases[] = {
        {QStringLiteral("fresh"), EDocAnswer::Yes, QStringLiteral("fresh.prj"), false, true},
        {QStringLiteral("own.abc"), EDocAnswer::Yes, QStringLiteral("own.abc"), false, true},
        {QStringLiteral("old"), EDocAnswer::No, QStringLiteral("old.prj"), true, false},
        {QStringLiteral("old"), EDocAnswer::Yes, QStringLiteral("old.prj"), true, true},
    };
    for (const auto &c : cases) {
        QString asked;
        auto mgrEnv = std::make_unique<CDocManagerTestEnv>(*mgr);
        mgrEnv->onQuestion = [&](const QString &text) {
            asked = text;
            return c.answer;
        };
        withDialog<QDialog>([&] { mgr->newProject(); },
                            [&](QDialog &d) {
                                d.findChild<QLineEdit *>(QStringLiteral("projectName"))->setText(c.name);
                                d.findChild<QLineEdit *>(QStringLiteral("projectLocation"))->setText(dir.path());
                                d.accept();
                            });
        mgrEnv.reset();
        EXPECT_EQ(asked.contains(QStringLiteral("上書きしますか")), c.asked) << c.name.toStdString();
        QFile f(dir.filePath(c.file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.file.toStdString();
        EXPECT_EQ(f.readAll().startsWith("[settings]"), c.written) << c.name.toStdString();
        for (CProjectDoc *p : mgr->projectDocuments())
            p->setModified(false);
        app()->mainFrame()->mdiArea()->closeAllSubWindows();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The dialog opens with the members reopened, tags and the define list kept
// up to date, unopened members hidden and the to-do keywords "todo,undone";
// taken as they are, they go into the new project file.
TEST(NewProject, DialogPresets)
{
    app();
    QTemporaryDir dir;
    CDocManager *mgr = CDocManager::instance();
    QString shown;
    withDialog<QDialog>(
        [&] { mgr->newProject(); },
        [&](QDialog &d) {
            auto *dlg = qobject_cast<CPrjPropDlg *>(&d);
            ASSERT_TRUE(dlg);
            for (const QCheckBox *box :
                 {dlg->folderCheck, dlg->autoOpenCheck, dlg->treeAllCheck, dlg->tagsCheck, dlg->defineCheck})
                shown += box->isChecked() ? u'1' : u'0';
            shown += u' ' + dlg->keywordEdit->text();
            dlg->nameEdit->setText(QStringLiteral("fresh"));
            dlg->locationEdit->setText(dir.path());
            d.accept();
        });
    // The folder box, reopen, show unopened, tags, define list; keywords.
    EXPECT_EQ(shown, QStringLiteral("01011 todo,undone"));
    QFile f(dir.filePath(QStringLiteral("fresh.prj")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray saved = f.readAll();
    for (const char *line : {"autoOpen = 1",
                             "dispTreeAllFiles = 0",
                             "autoUpdateTags = 1",
                             "autoUpdateDefineList = 1",
                             "todoKeyWord = todo,undone"})
        EXPECT_TRUE(saved.contains(line)) << line;
    for (CProjectDoc *p : mgr->projectDocuments())
        p->setModified(false);
    app()->mainFrame()->mdiArea()->closeAllSubWindows();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
