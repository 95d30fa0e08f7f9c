#pragma once
// What a request to open a path becomes, decided without windows: a folder,
// a web address, an untitled document named by its title, a document that
// is already open, a missing file, a binary file or a text file. The open
// core of the application takes the request's arguments and acts on the
// decision; the file-open dialog's filter is written here in Qt's form.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

class CZCommandLineInfo;

enum class EOpenKind {
    Nothing,      // an empty path or an address that is too long
    Directory,    // an existing folder: its directory view
    Web,          // an "http://" or "https://" address
    Untitled,     // the title of an untitled document (its id, or 0 when none has it)
    AlreadyOpen,  // a document with this path is open here
    Missing,      // the file does not exist
    BrokenLink,   // a symbolic link that cannot be followed (error: why)
    Binary,       // opened by the binary editor
    Text,         // opened as a text document (or project, by the type)
};

// What the classifier may ask about its surroundings (tests fake it).
struct SOpenContext {
    QString currentDir;                                // base of relative paths
    std::function<bool(const QString &)> isDirectory;  // default: the file system
    std::function<bool(const QString &)> exists;       // default: the file system
    // Why a link there cannot be followed, 0 when it can (or is no link);
    // default: the file system.
    std::function<int(const QString &)> linkError;
    // Id of the open document with that absolute path; 0 when none.
    std::function<quint64(const QString &)> findOpenByPath;
    // Id of the open untitled document with that title; 0 when none.
    std::function<quint64(const QString &)> findUntitled;
    bool openAsBinary = false;  // the file dialog's binary choice
    bool forceText = false;
    QString binExt;  // comma-separated binary extensions
};

struct SOpenDecision {
    EOpenKind kind = EOpenKind::Nothing;
    QString path;           // absolute path (or the address, the folder with '/')
    quint64 docId = 0;      // AlreadyOpen, Untitled
    bool htmlFile = false;  // the path came as "file:///"
    int error = 0;          // BrokenLink: the system's reason
};

// The arguments of one open request, in the order the open core takes them.
struct SOpenRequest {
    QString path;
    bool keepPosition = false;  // the first view ignores EOFatOpen
    int line = 0;               // for a hand-over to another process
    QString tagsAddress;        // for a hand-over to another process
    bool switchWithoutAsking = false;
    bool sendJumpBack = false;
};

// What the user is told of a link that cannot be followed (error: errno).
QString brokenLinkMessage(const QString &path, int error);

SOpenDecision classifyOpenRequest(const QString &path, const SOpenContext &ctx);

// Whether the extension is in a comma-separated list (blanks trimmed, case ignored).
bool extensionInList(const QString &ext, const QString &list);

// The file names of the command line with their wildcards expanded
// (relative names against baseDir). A name with '*' or '?' that matches no
// file stays as it is; folders matched by a wildcard are left out.
QStringList expandFileArguments(const QStringList &files, const QString &baseDir);

// The arguments that start the editor in a new process for a path (empty:
// none), a line (0: none) and a shared block name (empty: none).
QStringList newInstanceArguments(const QString &path, int line, const QString &blockName, bool empMatch);

// The rc file to edit: homeDir/.zunorc, or homeDir/.exrc when only that exists.
QString rcFileToEdit(const QString &homeDir);

// The tokens a second start sends to the running process for its files:
// "?=M" (noMRU), "?=N" (nodifflog), "?=D" (diff), "l=" (line), "t=" (type),
// one "f=" per file made absolute against currentDir, "x=" (cmd=).
QStringList startupHandoverTokens(const CZCommandLineInfo &info, int line, const QString &typeName,
                                  const QString &currentDir);
