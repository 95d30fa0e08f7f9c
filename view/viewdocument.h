#pragma once
// What a text window asks of the document it shows: its file, whether it
// is modified, and reloading it when the file changed on disk. The
// document class implements it; tests fake it.

#include <QDateTime>
#include <QString>

class IViewDocument {
public:
    virtual ~IViewDocument() = default;
    // The file's path; empty for a document without a file.
    virtual QString filePath() const = 0;
    // The last-write time the document knows of its file; invalid when none.
    virtual QDateTime knownFileTime() const = 0;
    // Remembers a new last-write time (the user declined to reload).
    virtual void storeFileTime(const QDateTime &time) = 0;
    virtual bool isModified() const = 0;
    // A background read of the file is still running.
    virtual bool delayedReadRunning() const { return false; }
    // A save is writing the file in the background: the file on disk is
    // the document's own doing.
    virtual bool backgroundSaveRunning() const { return false; }
    // Reads the file again, the modified flag cleared; false when it failed
    // (the document reports why).
    virtual bool reloadFile() = 0;
    // The file's read-only attribute read again.
    virtual void refreshReadOnly() {}
    // The document takes the settings of the named file type; false when
    // there is no such type.
    virtual bool setDocumentType(const QString &name)
    {
        (void)name;
        return false;
    }
    // Guard of the check while it runs (a question is on screen).
    bool reloadCheckRunning = false;
};
