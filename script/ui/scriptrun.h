#pragma once
// Script runs inside the editor: the script thread (CScriptRun), the host
// that answers a run's requests on the user-interface thread, the script
// and debugger commands, the console input typed into the output bar or a
// view, the break arrow of a paused run and the watch list. What it needs
// of the application comes through script/ui/scriptrunhost.h.

#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>

class CCommandMap;
class CScriptRunner;
class CZnView;
class CZnDoc;
class IScriptConsole;
class IScriptDocumentHost;
class IScriptRunHost;

// The start record and the thread of one run.
class CScriptRun : public QThread {
    Q_OBJECT
public:
    CScriptRun();
    ~CScriptRun() override;

    bool stepFirst = false;
    int rangeFrom = 0;
    int rangeTo = 0;
    bool fromDocument = false;  // text holds the document's text
    QString text;
    QString fileName;
    int viewId = 0;
    int documentId = 0;
    // The runner, once the thread has made it (null before and after).
    CScriptRunner *runner() const { return m_runner.load(); }

protected:
    void run() override;

private:
    std::atomic<CScriptRunner *> m_runner{nullptr};
};

// Wires the runs into the editor once: the script host, console input in
// the views, the ex commands, document scripts, extensions and exit. The
// hosts outlive every run.
void installScriptRuns(IScriptRunHost *host, IScriptDocumentHost *documents);
// The script and debugger commands of the application.
void registerScriptCommands(CCommandMap &map);
// The start-up script ("startupScript"), once the frame runs.
void runStartupScript();
// A new document runs its type's initScript, an opened file's first view
// its openScript (once the view exists).
void scheduleDocumentScript(CZnDoc *doc);
// The script pane of the status bar shows the top run's state.
void updateScriptStatePane();
// The console of the running scripts as the output bar sees it.
IScriptConsole *scriptRunConsole();

// The current run (first registered), the paused run, and the commands.
CScriptRun *currentScriptRun();
CScriptRunner *findPausedScript();
// Runs the active view's document as a script (continues or stops a run
// that exists instead).
void runDocumentAsScript(bool stepFirst);
// Runs a script file by a command line ("name args..."), relative to the
// script folder.
void runScriptFile(const QString &commandLine, bool stepFirst, int from = 0, int to = 0);
// The same for a given view (null: none), as the type scripts and the
// document hooks run.
void runScriptFileFor(CZnView *view, const QString &commandLine, bool stepFirst, int from = 0, int to = 0);
// Splits a script command line into words (quoted words lose their quotes).
QStringList splitScriptCommandLine(const QString &text);
// The id of a view for script values (0 for none); the view of an id.
int scriptViewId(CZnView *view);
CZnView *scriptViewOf(int id);
// The watch list and its printing at a pause.
QStringList &scriptWatchList();
void printWatchList();
// Asks every run to stop and waits for the threads with events running.
void stopAllScriptsForExit();
// An expression of the ex command line evaluated on the user-interface
// thread, with the paused script's variables; withView gives it the active
// view and document and quotes a text result. False when it fails.
bool evaluateEditorExpression(const QString &expression, bool withView, QString &result);
// The variables of the paused script, or of the global scope.
QString editorScriptVariables();
