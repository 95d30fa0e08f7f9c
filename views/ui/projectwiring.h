#pragma once
// A project view inside the application: its environment (members opened,
// files and folders chosen, questions, backups and restores, and the vi
// engine's side: its command line, searches and marks, the outline bar's
// marked items) over the secondary views' host (views/ui/viewshost.h) and
// what the document manager does for projects (IProjectDocuments).

#include "document/docui.h"
#include "views/ui/viewshost.h"

#include <QDate>

#include <memory>

class CProjectDoc;
class CProjectFrame;
class IProjectViewEnv;

class IProjectDocuments {
public:
    virtual ~IProjectDocuments() = default;
    // Opens a file (line 0: the cursor stays where it is).
    virtual void openPath(const QString &path, int line) = 0;
    // Opens many files a slice at a time (see IProjectDocsHost::openRowBehind).
    virtual void openRowBehind(SOpenRow row, QObject *owner) = 0;
    // Later, outside the view: the project's frames close without asking
    // (the question was asked), then the file opens as a text document.
    virtual void reopenAsText(CProjectDoc *doc, const QString &path) = 0;
    // A generation backup of a member restored (by date or by tag).
    virtual bool restoreGeneration(const QString &path, bool byDate, const QString &point) = 0;
    // The tag of a new backup; the dates the backup history shows; false
    // when the user cancelled.
    virtual bool askBackupTag(QWidget *parent, QString &tag) = 0;
    virtual bool askHistoryRange(QWidget *parent, QDate &from, QDate &to) = 0;
    // Files the project's members under its item in the outline bar.
    virtual void fileProjectMembers(CProjectDoc *doc) = 0;
    // The manager's question (its own answerer, else the user's).
    virtual EDocAnswer ask(const QString &text) = 0;
};

// The environment of a project frame's view (it keeps the documents' side).
std::unique_ptr<IProjectViewEnv> makeProjectViewEnv(CProjectFrame *frame, const SViewsHost &host,
                                                    std::unique_ptr<IProjectDocuments> documents);
