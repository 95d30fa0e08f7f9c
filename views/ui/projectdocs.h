#pragma once
// The open projects: project files opened in project frames, the
// new-project command, what the document manager does for a project view
// (its environment lives in projectwiring.h), and the lookups other parts
// make of open projects. The document manager owns one CProjectDocuments
// and forwards to it; what it needs of the manager is IProjectDocsHost, of
// the application IProjectAppHost.

#include "document/docui.h"
#include "document/slicedopen.h"
#include "frame/ui/frameowner.h"

#include <QDate>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class CCommandMap;
class CEditEngine;
class CProjectDoc;
class CProjectFrame;
class CTypeSettings;
struct SViewsHost;
class CZnDoc;

// What the projects ask of the document manager.
class IProjectDocsHost {
public:
    // The open text documents.
    virtual std::vector<CZnDoc *> documents() const = 0;
    virtual CZnDoc *activeDocument() const = 0;
    // Opens a path (at a line when line > 0).
    virtual void openAtLine(const QString &path, int line) = 0;
    // Opens many paths a slice at a time, behind the active window (see
    // CDocManager::openRowBehind); the row stops when owner goes.
    virtual void openRowBehind(SOpenRow row, QObject *owner) = 0;
    // Opens the path as a text document whatever its kind.
    virtual CZnDoc *openAsText(const QString &path) = 0;
    // The open text document of a path (null: none).
    virtual CZnDoc *findTextDocument(const QString &path) const = 0;
    // Loads a revision from the generation backups (see CDocManager).
    virtual bool restoreGeneration(const QString &path, bool byDate, const QString &point) = 0;
    virtual EDocAnswer ask(const QString &text) = 0;
    // The status bar.
    virtual void say(const QString &text) = 0;
    // The sub-window of the frame becomes the MDI area's active one.
    virtual void activateSubWindowOf(QWidget *frame) = 0;
    // The first frame of a text document (null: none).
    virtual QWidget *firstTextFrame(const CZnDoc *doc) const = 0;
    // What the secondary views (a project view among them) need of the application.
    virtual const SViewsHost &viewsHost() const = 0;

protected:
    ~IProjectDocsHost() = default;
};

// What the projects ask of the application.
class IProjectAppHost {
public:
    virtual ~IProjectAppHost() = default;
    // The type settings of an extension (null without a manager).
    virtual CTypeSettings *typeSettingsForExt(const QString &ext) = 0;
    // Text for the output, flushed.
    virtual void appendOutput(const QString &text) = 0;
    // Closes, one at a time, every document the project owns.
    virtual void closeMemberDocuments(const CProjectDoc *project) = 0;
    // The editor exits or closes every document.
    virtual bool closingEverything() const = 0;
    // Every text document takes its settings again (outline rebuilt in full).
    virtual void reapplySettings() = 0;
    virtual void openGrep(const QString &symbol) = 0;
    virtual void jumpToTag(const QString &symbol) = 0;
    // The main frame's menu of the project view.
    virtual void showProjectMenu() = 0;
    // The owner of the projects' dialogs (the main frame; null: none).
    virtual QWidget *dialogOwner() const = 0;
};

class CProjectDocuments {
public:
    // context: the object queued work waits on (the manager); it, frames,
    // host and app outlive this.
    CProjectDocuments(QObject *context, IFrameHost &frames, IProjectDocsHost &host, IProjectAppHost &app);
    ~CProjectDocuments();

    // A project file (its extension is the setting prjtype): opened in a
    // project frame, or its frame activated when it is open already. Null
    // with a message naming the file when it cannot be read.
    CProjectDoc *openProject(const QString &path);
    // The new-project dialog, then the project written and opened.
    CProjectDoc *newProject();
    std::vector<CProjectDoc *> projectDocuments() const;
    // Points every text document at its project's symbol table (the
    // editor's own without a project, or when its project is `leaving`).
    void bindDefineTables(const CProjectDoc *leaving = nullptr);
    // Files the project's members under its item in the outline bar.
    void fileProjectMembers(CProjectDoc *doc);
    std::vector<CProjectFrame *> projectFramesOf(const CProjectDoc *doc) const;
    // The frames of open projects and their titles.
    void listProjectFrames(std::vector<CProjectFrame *> &frames, QStringList &titles) const;
    // Files added to the open project the user picks (asked only when more
    // than one is open); false when no project is open.
    bool addFilesToProject(const QStringList &paths, QWidget *owner);
    // Whether opening the path makes a project of it.
    bool isProjectPath(const QString &path) const;
    // A text document opened anyhow (the tree, :e, the file dialog, the
    // command line): its symbol table, and when it is a member its open
    // mark in the project and on its frame.
    void documentOpened(CZnDoc *doc);

    IProjectDocsHost &host() const { return m_host; }
    IProjectAppHost &app() const { return m_app; }

private:
    void wireProjectFrame(CProjectFrame *frame);

    QObject *m_context;
    IFrameHost &m_frames;
    IProjectDocsHost &m_host;
    IProjectAppHost &m_app;
    std::vector<std::unique_ptr<CProjectDoc>> m_projectDocs;
    std::vector<QPointer<QObject>> m_projectFrames;  // held as QObject: see framesShowing
};

// The project commands (new project, the symbol dialog, the members'
// backups) and the projects' hooks of the documents.
void registerProjectCommands(CCommandMap &m, CProjectDocuments &projects);
