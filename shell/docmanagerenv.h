#pragma once
// What the document manager asks of the user, the desktop, the ex
// interpreter and the other processes (shell/ui/opendoc.h), and the
// application's manager's environment for the parts that need nothing
// else of the manager.

#include "document/docui.h"
#include "shell/fileassoc.h"

#include <QString>
#include <QStringList>

#include <optional>

// The defaults are the editor's own boxes, dialogs, status bar and output;
// the few that return "none" leave the manager to its own way.
class IDocManagerEnv {
public:
    virtual ~IDocManagerEnv() = default;
    virtual EDocAnswer question(const QString &text);
    virtual void statusText(const QString &text);
    virtual void message(const QString &text);
    // Text for the output (the application's output sink).
    virtual void outputText(const QString &text);
    // The file-open dialog: the chosen names (empty when cancelled) and the
    // binary choice.
    virtual QStringList openDialog(const QString &initialName, bool readOnly, bool &binary);
    // The folder chooser (empty when cancelled).
    virtual QString folderDialog();
    // The server of the process that holds a file, empty when none (none
    // given: the manager asks every other process's server).
    virtual std::optional<QString> findHolder(const QString &path)
    {
        (void)path;
        return std::nullopt;
    }
    // The question about a held file: true to switch to the holder.
    virtual bool askSwitchToHolder(const QString &server, const QString &path)
    {
        (void)server;
        (void)path;
        return false;
    }
    // Sends tokens to a server, waiting up to waitMs; the answer, -1 when
    // none came.
    virtual qint64 sendTokens(const QString &server, const QStringList &tokens, int waitMs);
    // Where associations are written (none: the user's desktop places, whose
    // MIME database is then brought up to date).
    virtual std::optional<SAssociationPlaces> associationPlaces() { return std::nullopt; }
    // Runs an ex command (the ex interpreter; none: nothing runs).
    virtual void runExCommand(const QString &command) { (void)command; }
};

// The environment of the application's document manager (null before the
// manager is made).
IDocManagerEnv *docManagerEnvironment();
