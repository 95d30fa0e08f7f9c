#pragma once
// What script runs need of the editor around them. The application layer
// implements both interfaces and keeps them for the program's life. The
// calls come on the user-interface thread (a run's requests wait there),
// except globalSettings(), mainWindow() and postFrameMessage(), which a
// run's own thread calls too.

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

class CGlobalSettings;
class CHistoryList;
class CScriptRun;
class CViEngine;
class CZnDoc;
class CZnView;
class IViHost;
class QObject;
class QWidget;
struct SFrameMessage;
struct SKeyBinding;

// The application and its main window, as the runs and their commands use them.
class IScriptRunHost {
public:
    virtual ~IScriptRunHost() = default;

    // ---- the application ----
    virtual CGlobalSettings *globalSettings() = 0;
    virtual CViEngine *viEngine() = 0;
    // The runs, oldest first; a run enters when it starts and leaves when it ends.
    virtual const std::vector<CScriptRun *> &runningScripts() = 0;
    virtual void registerScriptRun(CScriptRun *run) = 0;
    virtual void unregisterScriptRun(CScriptRun *run) = 0;
    // The script command lines typed so far ("ｽｸﾘﾌﾟﾄﾌｧｲﾙ実行", ":run file").
    virtual CHistoryList *scriptFileHistory() = 0;
    // The extension libraries named on the command line ("-extzns=").
    virtual QStringList extensionLibraries() = 0;
    virtual void playSound(const QString &file) = 0;

    // ---- the output ----
    virtual void appendOutput(const QString &text, bool flush) = 0;
    // Shows the output, made when needed.
    virtual void showOutput() = 0;
    // The output's text view when the output is a window of its own (null
    // when it is the output bar).
    virtual CZnView *outputWindowView() = 0;
    // Whether a view is the output bar's own edit control (its keys are its own).
    virtual bool isOutputBarEdit(const QObject *view) = 0;
    virtual void showOutputBar() = 0;

    // ---- the main window ----
    // Parent of the runs' dialogs and message boxes (null: none).
    virtual QWidget *mainWindow() = 0;
    virtual qint64 sendFrameMessage(const SFrameMessage &message) = 0;
    virtual void postFrameMessage(const SFrameMessage &message) = 0;
    virtual void setStatusText(const QString &text) = 0;
    // The status bar's script pane ("RUN", "BRK", "WAIT" or empty).
    virtual void setScriptStatePane(const QString &text) = 0;
    // The key bound to a command in the current mode (null: none).
    virtual const SKeyBinding *modeKeyForCommand(int id) = 0;
};

// The documents and their text views, by the objects the runs name.
class IScriptDocumentHost {
public:
    virtual ~IScriptDocumentHost() = default;

    // An open document by id (null for 0, a closed or unknown id).
    virtual CZnDoc *documentById(int id) = 0;
    virtual std::vector<CZnDoc *> documents() = 0;
    virtual CZnDoc *findOpenDocument(const QString &path) = 0;
    // Opens a file as a document (null when it could not be opened).
    virtual CZnDoc *openDocumentPath(const QString &path) = 0;
    virtual void activateDocument(CZnDoc *doc) = 0;
    virtual void gotoDocumentLine(CZnDoc *doc, int line) = 0;
    virtual CZnView *firstTextView(CZnDoc *doc) = 0;
    // The text view of the active window (null when it shows none).
    virtual CZnView *activeTextView() = 0;
    // The text view of a view object a document lists (a pane, a frame, the view).
    virtual CZnView *textViewOf(QObject *viewObject) = 0;
    // Whether a vi host is a text window's (false for the other views'),
    // with its text view.
    virtual bool textWindowOf(IViHost *host, CZnView *&view) = 0;
};
