#pragma once
// Projects in the outline bar: closed members and folders opened from the
// tree, marks handed to the members, an open file dropped onto a project,
// and the bar's project commands (refresh, add, remove, to-do scan). What
// they need of the application comes through IProjectOutlineHost.

#include <QChar>
#include <QString>
#include <QStringList>

#include <vector>

class CCommandMap;
class COutlineBar;
class CProjectDoc;
class CProjectFrame;
class CZnDoc;
class QMdiSubWindow;
class QWidget;

class IProjectOutlineHost {
public:
    // The open projects and the frames showing one.
    virtual std::vector<CProjectDoc *> projectDocuments() const = 0;
    virtual std::vector<CProjectFrame *> projectFramesOf(const CProjectDoc *doc) const = 0;
    // A closed member opens: the file when it exists, else a new document
    // of the type its extension names; null when nothing opened.
    virtual CZnDoc *openMember(const QString &path) = 0;
    // The first frame showing a text document (null: none); the text
    // document a frame shows (null: none or not a text frame).
    virtual QWidget *firstFrameOf(CZnDoc *doc) = 0;
    virtual CZnDoc *documentOfFrame(QWidget *frame) = 0;
    // A directory in a view of its own.
    virtual void openDirectoryView(const QString &dir) = 0;
    // The main window's active child window; null: none.
    virtual QMdiSubWindow *activeSubWindow() = 0;
    // A mark given with "m" in a frame goes to its project member.
    virtual void markFrameMember(QWidget *frame, QChar mark) = 0;
    virtual void setStatusText(const QString &text) = 0;
    // Files added to an open project the user picks (asked over the main
    // window).
    virtual void addFilesToProject(const QStringList &paths) = 0;

protected:
    ~IProjectOutlineHost() = default;
};

// The bar's side of projects over the host (which outlives the bar).
void wireProjectOutline(COutlineBar *bar, IProjectOutlineHost *host);
// From now on the bar asks the host which open project lists a path.
void listProjectMembersInOutline(COutlineBar *bar);
// The bar's project commands: refresh, add the item or its children, remove
// from the project, the to-do scan of one member.
void installProjectOutlineCommands(CCommandMap &m, COutlineBar *bar, IProjectOutlineHost *host);
