#pragma once
// Shell commands: the external-command dialog, "!cmd" with its output in
// the output, "!!cmd" started on its own, and filters that pipe a range of a
// view through a command and replace it by the output.
//
// A captured command runs under /bin/sh with its own private temporary
// folder for the range it reads and the output it writes. While it runs the
// editor keeps painting and draining its queues, but user input is held
// back (the document cannot change under the command) except Esc, which
// ends the command; closing the view ends it too. The output then replaces
// the range as one undo step, or goes to the output through the reader
// thread.

#include <QString>

#include <cstdio>
#include <memory>

class CViEngine;
class CZnView;
class IViHost;
class QWidget;
struct SLayoutPos;

// What the commands need of the application.
class IShellRunHost {
public:
    virtual ~IShellRunHost() = default;
    // The command line with its placeholders expanded for the file, quoted
    // for the shell; "&L" names a list in tempDir (fileListUsed tells).
    virtual bool expandCommandLine(QString &out, const QString &templ, const QString &currentPath, QString *message,
                                   bool *fileListUsed, const QString &tempDir) = 0;
    virtual void appendOutput(const QString &text) = 0;
    virtual void setStatusText(const QString &text) = 0;
    // Parent of the dialog and the message boxes.
    virtual QWidget *mainWindow() = 0;
    // The text window whose range a command replaced becomes the active one.
    virtual void activateTextWindow(IViHost *host, CZnView *view) = 0;
    // The active window when it is no text window: the path "%" names there
    // (a directory view's selected entry, else its document's path), and
    // for a project view the full paths of its members, which "&L" lists.
    virtual QString activeViewPath() { return QString(); }
    virtual QStringList activeProjectMembers() { return {}; }
    // Streams a command's output file into the output on a thread of its
    // own; keep lives until the reading ends.
    virtual void streamOutput(FILE *stream, std::shared_ptr<void> keep) = 0;
    // The output of an earlier command is still being read.
    virtual bool outputStreaming() const = 0;
};

// The text window a command reads its range from and writes into (all
// null: none).
struct SShellWindow {
    IViHost *host = nullptr;
    CZnView *view = nullptr;
    CViEngine *vi = nullptr;
};

class CShellCommandRunner {
public:
    explicit CShellCommandRunner(IShellRunHost &host) : m_host(host) {}

    // A command runs, or its output is still being read.
    bool running() const;
    // Runs a command line for a window (the vi host's command line passes
    // an error text to fill, which otherwise goes to a message box). False
    // when the command did not run to its end (refused, not started, ended
    // by Esc or by closing the view).
    bool run(const SShellWindow &window, const QString &command, bool capture, bool pipeRange, bool replaceRange,
             const SLayoutPos &start, const SLayoutPos &end, QString *error);
    // The external-command dialog for a window and its run; the dialog's result.
    int runFromDialog(const SShellWindow &window);

private:
    IShellRunHost &m_host;
    bool m_running = false;
};
