// Projects in the outline bar: closed members and folders opened from the
// tree, marks handed to the members, an open file dropped onto a project,
// and the bar's project commands (refresh, add, remove, to-do scan).

#include "views/ui/projectoutline.h"

#include "document/docui.h"
#include "document/zndoc.h"
#include "engine/pathquery.h"
#include "frame/commandtarget.h"
#include "outline/ui/outlinebar.h"
#include "settings/cmdids_outline.h"
#include "settings/cmdids_views.h"
#include "outline/ui/outlinebarhost.h"
#include "outline/ui/documentproject.h"
#include "views/projectdoc.h"
#include "views/ui/dirframe.h"
#include "views/ui/dirview.h"
#include "views/ui/projectframe.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace {

// Gives null for a null frame as well as for a frame of another kind, so callers can pass whatever
// the bar returns.
CProjectDoc *projectOfFrame(const QWidget *frame)
{
    auto *f = qobject_cast<const CProjectFrame *>(frame);
    return f ? f->document() : nullptr;
}

// The project an item lies in (the item itself when it is a project).
CProjectDoc *itemProject(COutlineBar *bar, QTreeWidgetItem *item)
{
    if (!item)
        return nullptr;
    // A project item stands for itself; for other items the bar is asked which project item holds
    // them.
    QTreeWidgetItem *project = bar->getItemKind(item) == COutlineBar::ItemProject ? item : bar->projectItemOf(item);
    return project ? projectOfFrame(bar->getItemFrame(project)) : nullptr;
}

// The document of a project member a frame shows, tied to the project: its
// member is marked open.
void setDocumentProject(CZnDoc *doc, CProjectDoc *project)
{
    // The tie is no more than the open mark in the project: the document itself stores nothing. A
    // document without a path cannot be a member and is passed over.
    if (doc && project && !doc->pathName().isEmpty())
        project->setMemberOpen(doc->pathName(), true);
}

// The member's project views refill their lists and the bar refiles.
void updateProjectViews(CProjectDoc *project)
{
    if (project)
        project->windows().updateAllViews();
}

// What 33102 adds for an item: a project's or open file's document path, a
// closed file's path, a directory item's folder.
QString pathToAdd(COutlineBar *bar, QTreeWidgetItem *item)
{
    switch (bar->getItemKind(item)) {
    case COutlineBar::ItemOpenDirectory:
    case COutlineBar::ItemClosedDirectory:
        // A directory text beginning with an asterisk is not offered as a folder to add. The empty
        // string tells callers to leave the item out.
        return bar->directoryOf(item).startsWith(u'*') ? QString() : bar->directoryOf(item);
    case COutlineBar::ItemProject:
    case COutlineBar::ItemOpenFile:
    case COutlineBar::ItemHtml:
    case COutlineBar::ItemClosed:
        return bar->getItemPath(item);
    default:
        return QString();
    }
}

// The open projects as the outline bar sees them. Which project lists a
// path is told once a document manager has filed project members into the
// bar; until then no frame lists any.
class CProjectOutline final : public IOutlineProjects {
public:
    CProjectOutline(COutlineBar *bar, IProjectOutlineHost *host) : m_bar(bar), m_host(host) {}
    bool listing = false;

    QWidget *projectFrameOfMember(const QString &path) override
    {
        if (!listing)
            return nullptr;
        // Takes the first frame that has an item in the bar. A project that lists the path but has
        // no such frame is passed over, and the search goes on with the next one.
        for (CProjectDoc *p : m_host->projectDocuments())
            if (p->hasMember(path))
                for (CProjectFrame *f : m_host->projectFramesOf(p))
                    if (getOutlineBar() && getOutlineBar()->findFrameItem(f))
                        return f;
        return nullptr;
    }
    bool projectShowsAll(const QWidget *frame) override
    {
        if (!listing)
            return false;
        auto *f = qobject_cast<const CProjectFrame *>(frame);
        return f && f->document() && f->document()->dispTreeAllFiles;
    }
    void openClosedFile(const QString &path, QWidget *projectFrame) override
    {
        CZnDoc *doc = m_host->openMember(path);
        if (!doc)
            return;
        CProjectDoc *project = projectOfFrame(projectFrame);
        // The project whose tree the file was opened from comes first, as another open project may
        // list the same file; the general lookup serves when no project frame was given.
        setDocumentProject(doc, project ? project : getDocumentProject(doc));
        if (QWidget *frame = m_host->firstFrameOf(doc))
            if (QTreeWidgetItem *item = m_bar->findFrameItem(frame))
                m_bar->selectItemQuietly(item);
    }
    void openDirectoryView(const QString &dir, QWidget *, bool background) override
    {
        // In the background the active child stays the active one.
        QPointer<QMdiSubWindow> keep = background ? m_host->activeSubWindow() : nullptr;
        // Noted before the directory opens, because the new window can take the focus.
        QWidget *focus = QApplication::focusWidget();
        m_host->openDirectoryView(dir);
        // In the foreground keep is null and the new window stays active. The QPointer also turns
        // null if the earlier window was deleted in the meantime.
        if (keep && keep->mdiArea()) {
            keep->mdiArea()->setActiveSubWindow(keep);
            if (focus)
                focus->setFocus();
        }
    }
    void showInDirectoryView(const QString &path) override
    {
        QMdiSubWindow *sub = m_host->activeSubWindow();
        auto *frame = sub ? qobject_cast<CDirFrame *>(sub->widget()) : nullptr;
        CDirView *view = frame ? frame->activeView() : nullptr;
        const QFileInfo file(path);
        // Acts just when the active window is a directory view already showing the file's folder;
        // it does not change folders. Cleaning both paths lets "/a/./b" match "/a/b".
        if (view && isSamePath(QDir::cleanPath(view->pane().dir()), QDir::cleanPath(file.absolutePath())))
            view->pane().selectEntry(file.fileName());
    }
    void markFrameMember(QWidget *frame, QChar mark) override
    {
        m_host->markFrameMember(frame, mark);
    }
    void markClosedMember(const QString &path, QWidget *projectFrame, QChar mark) override
    {
        // A closed member has no frame to carry its mark, so the project keeps it, and
        // closedMemberMark reads it back from there.
        if (CProjectDoc *project = projectOfFrame(projectFrame))
            project->setMemberMark(path, mark);
    }
    QChar closedMemberMark(const QString &path, QWidget *projectFrame) override
    {
        CProjectDoc *project = projectOfFrame(projectFrame);
        return project ? project->memberMark(path) : QChar();
    }

private:
    COutlineBar *m_bar;
    IProjectOutlineHost *m_host;
};

}  // namespace

void listProjectMembersInOutline(COutlineBar *bar)
{
    // The bar may hold some other implementation of IOutlineProjects; the cast then gives null and
    // nothing changes.
    if (auto *projects = dynamic_cast<CProjectOutline *>(&bar->projects()))
        projects->listing = true;
}

void wireProjectOutline(COutlineBar *bar, IProjectOutlineHost *host)
{
    auto *projects = new CProjectOutline(bar, host);
    bar->setProjects(projects);
    // The object's life is tied to the bar: it holds the bar's pointer and is deleted when the bar
    // is destroyed.
    QObject::connect(bar, &QObject::destroyed, [projects] { delete projects; });
    // An open file dropped onto a project item becomes its member.
    QObject::connect(bar, &COutlineBar::addToProjectRequested, bar, [bar, host](QWidget *projectFrame, QWidget *dragged) {
        CProjectDoc *project = projectOfFrame(projectFrame);
        QTreeWidgetItem *item = bar->findFrameItem(dragged);
        const QString path = bar->getItemPath(item);
        // Nothing is changed for a frame that is not a project's or for an item without a path,
        // such as an unsaved document.
        if (!project || path.isEmpty())
            return;
        if (isSamePath(path, project->pathName)) {
            host->setStatusText(QStringLiteral("自分自身をメンバに加えることはできません。"));
            return;
        }
        // A file that is already a member is not added twice, but its item still moves under the
        // project, since it may be lying elsewhere in the tree.
        if (!project->hasMember(path))
            project->addMember(path);
        bar->moveIntoProject(item, bar->findProjectItem(path, projectFrame));
        // The open mark is set before the views are refreshed, so they show the new member as
        // open.
        setDocumentProject(host->documentOfFrame(dragged), project);
        updateProjectViews(project);
    });
}

void installProjectOutlineCommands(CCommandMap &m, COutlineBar *bar, IProjectOutlineHost *host)
{
    // Builds an update handler that asks the bar about one command id, so the bar alone decides
    // when the commands registered below are enabled.
    auto enabledBy = [bar](int id) { return [bar, id](SCmdUIState &s) { s.enable(bar->isCommandEnabled(id)); }; };
    // "R": the project's folder members are refreshed.
    m.on(ID_OUTLINE_REFRESH, [bar] {
        CProjectDoc *project = itemProject(bar, bar->currentItem());
        // The views are refilled when the refresh returns true; otherwise they keep their present
        // state.
        if (project && project->refreshDirectoryMembers())
            updateProjectViews(project);
    });
    m.on(ID_PROJECT_ADD_CHILDREN, [bar, host] {
        QTreeWidgetItem *item = bar->currentItem();
        QStringList paths;
        // Takes the direct children and does not descend further. Those without a path to add are
        // dropped, and with no current item the list stays empty and the message below appears.
        for (int i = 0; item && i < item->childCount(); ++i)
            if (const QString p = pathToAdd(bar, item->child(i)); !p.isEmpty())
                paths << p;
        if (paths.isEmpty()) {
            docUi().message(QStringLiteral("ファイルが存在しません。"));
            return;
        }
        host->addFilesToProject(paths);
    });
    m.on(ID_PROJECT_ADD_ITEM, [bar, host] {
        const QString path = pathToAdd(bar, bar->currentItem());
        if (path.isEmpty()) {
            docUi().message(QStringLiteral("プロジェクトのメンバにできません。"));
            return;
        }
        host->addFilesToProject({path});
        // The item of the active view's frame is selected again.
        if (QMdiSubWindow *sub = host->activeSubWindow())
            if (QTreeWidgetItem *active = bar->findFrameItem(sub->widget()))
                bar->selectItemQuietly(active);
    });
    m.on(ID_PROJECT_REMOVE, [bar] {
        QTreeWidgetItem *item = bar->currentItem();
        // Starts from the parent, because a member belongs to the project above it; starting from
        // the item would make a selected project its own container. An item at the top level has
        // no parent and so no project.
        CProjectDoc *project = item ? itemProject(bar, item->parent()) : nullptr;
        const int kind = bar->getItemKind(item);
        // The path is read while the item still exists, since it may be deleted below.
        QString path = kind == COutlineBar::ItemOpenDirectory || kind == COutlineBar::ItemClosedDirectory
                           ? bar->directoryOf(item)
                           : bar->getItemPath(item);
        if (!project || path.isEmpty())
            return;
        project->removeMember(path);
        // The item of a closed file stands just for the membership and goes with it. Other kinds
        // are detached instead, as an open file's item still stands for its window. After the
        // delete, item must not be used.
        if (kind == COutlineBar::ItemClosed)
            delete item;
        else
            bar->detachFromProject(item, path);
        updateProjectViews(project);
    });
    m.on(ID_PROJECT_TODO_SCAN_ITEM, [bar, host] {
        QTreeWidgetItem *item = bar->currentItem();
        QWidget *frame = bar->getItemFrame(item);
        CZnDoc *doc = host->documentOfFrame(frame);
        CProjectDoc *project = projectOfFrame(bar->getFrameProject(frame));
        // The scan reads the text from the document's engine, so it applies to an open file lying
        // under a project; for anything else the command does nothing.
        if (!doc || !project || bar->getItemKind(item) != COutlineBar::ItemOpenFile)
            return;
        project->rescanMemberDefines(doc->pathName(), *doc->engineText(), doc->typeSettings());
    });
    // The ids are listed once more here so that each command gets its enabling from the bar; a
    // command added above needs its id in this list too.
    for (int id : std::initializer_list<int>{ID_OUTLINE_REFRESH,
                                             ID_PROJECT_ADD_CHILDREN,
                                             ID_PROJECT_ADD_ITEM,
                                             ID_PROJECT_REMOVE,
                                             ID_PROJECT_TODO_SCAN_ITEM})
        m.onUpdate(id, enabledBy(id));
}
