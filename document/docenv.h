#pragma once
// What documents read of the application: where they take their file types,
// the hooks into the application and the projects, and the state of the open
// in progress. Every hook has a do-nothing default, so documents run alone.

#include <QString>

#include <functional>
#include <optional>

class CTypeSettings;
class CZnDoc;
class IDelayedReadNotify;

// Where documents take their file types.
class IDocTypeProvider {
public:
    virtual ~IDocTypeProvider() = default;
    virtual CTypeSettings *typeByName(const QString &name) = 0;
    // An empty extension is looked up as "."; unmapped ones give "Default".
    virtual CTypeSettings *typeForExt(const QString &ext) = 0;
    // The type name mapped to an extension; empty when unmapped.
    virtual QString typeNameOfExt(const QString &ext) = 0;
    // A type some extension maps to, "Default" or "OUTPUT" (any case).
    virtual bool typeDefined(const QString &name) = 0;
};
IDocTypeProvider *docTypeProvider();
void setDocTypeProvider(IDocTypeProvider *provider);

// What a document asks of the application and its document manager. Every
// call has a do-nothing default (no application: nothing is recorded, no
// other document is open).
class IDocAppHooks {
public:
    virtual ~IDocAppHooks() = default;
    // The count of commands run so far, saved with the settings (none: not saved).
    virtual std::optional<int> executedCommands() { return std::nullopt; }
    // The open document with that path other than `self`, or null.
    virtual CZnDoc *findOpenDocument(const QString &path, CZnDoc *self)
    {
        (void)path;
        (void)self;
        return nullptr;
    }
    // Reopens the path in the binary editor after the document closed.
    virtual void reopenAsBinary(const QString &path) { (void)path; }
    virtual void addRecentFile(const QString &path) { (void)path; }
    virtual void addRecentFolder(const QString &folder) { (void)folder; }
    // Brings the document's first frame forward (before the save question).
    virtual void activateDocument(CZnDoc *doc) { (void)doc; }
    // Appends text to the output (comparison listings).
    virtual void appendOutput(const QString &text) { (void)text; }
};

// What a document asks of the projects that may list its file.
class IDocProjectHooks {
public:
    virtual ~IDocProjectHooks() = default;
    // After a save: the document's project regenerates the file's tags into
    // its own tags file. True when a project took it on (*message set when
    // that failed).
    virtual bool updateTags(CZnDoc *doc, const QString &path, QString *message)
    {
        (void)doc;
        (void)path;
        (void)message;
        return false;
    }
    // A document with a path closes: the project that lists the file clears
    // its open mark.
    virtual void memberClosed(const QString &path) { (void)path; }
};

struct SDocEnvironment {
    QString requestedTypeName;  // "type=" option, "t=" token
    QString newDocumentExt;     // extension of new untitled documents
    bool nextDocIsOutput = false;
    bool modalPrompt = false;   // a save dialog or save question is open
    bool openReadOnly = false;  // documents opened now are write-protected ("-ro")
    int openCharCode = 0;       // a code forced for the current open (0 none)
    QString programDir;         // with trailing '/'
    QString userName, userMail;
    IDelayedReadNotify *readNotify = nullptr;
    // Not owned; null: the defaults of the interfaces.
    IDocAppHooks *app = nullptr;
    IDocProjectHooks *projects = nullptr;
    // Runs a script file for the document (the script layer).
    std::function<void(const QString &script, CZnDoc *doc)> runScriptFile;
    std::function<void(CZnDoc *doc)> documentDestroyed;
};
// The hooks in use: the installed ones, or ones that do nothing.
IDocAppHooks &docApp();
IDocProjectHooks &docProjects();
SDocEnvironment &docEnv();
