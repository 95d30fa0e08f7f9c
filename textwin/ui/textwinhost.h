#pragma once
// What a text window (its frame, panes and their vi hosts) reaches beyond
// itself, in the small parts the application answers:
//
//   ITextWinApp      the application's state the windows read and record
//                    into (the vi engine and key tables, command history,
//                    the search pattern and its history, the box mode, the
//                    clipboard formats), with the parts below;
//   ITextWinFrame    the main window (status bar and its panes, key tables
//                    and mode panes, its commands and user menus, the child
//                    windows);
//   ITextWinDocs     the open documents;
//   ITextWinWindows  the order the views were last active in;
//   ITextWinRuns     what runs for a window (shell lines, command macros,
//                    the output, sessions, the performance test);
//   ITextWinTools    the features a window's commands reach (the symbol
//                    candidates, tags, the ruled-line mode, choosers).
//
// The application installs its side once (installTextWinApp) before its
// first text window; without it (a bare view in a test) a window does what
// it can alone. The main window and the documents are null while the
// application has none.

#include "engine/ui/clipboard.h"

#include <QString>

#include <array>
#include <vector>

class CHistoryList;
class CKeyMapSet;
class CViEngine;
class CTypeSettingsMgr;
class CViewPane;
class CViewViHost;
class CZStatusBar;
class CZnDoc;
class CZnView;
class IEditModes;
class ISearchPatterns;
class ITagJumps;
class ITextViewApp;
class ITextViewHost;
class IViewCompletionApp;
class QPoint;
class QWidget;
struct SLayoutPos;

class ITextWinFrame {
public:
    virtual void setStatusText(const QString &text) = 0;
    // The status bar that shows the command line (null when there is none).
    virtual CZStatusBar *statusBar() = 0;
    // The key table and the mode panes follow the vi engine's mode.
    virtual void showViMode() = 0;
    // Runs a command of the main window; false when nothing took it. A
    // key's command goes through the key's rules (runKeyCommand).
    virtual bool runCommand(int id) = 0;
    virtual bool runKeyCommand(int id) = 0;
    // The user menu of that number at a screen point; false when there is none.
    virtual bool trackUserPopup(int menu, const QPoint &at) = 0;
    // The panes of the caret's line and column and of the edit protection.
    virtual void setLineColumnPane(int line, int column) = 0;
    virtual void updateEditProtectPane() = 0;
    // Whether a document has unsaved changes (false when the frame cannot tell).
    virtual bool anyDocumentModified() = 0;
    // Activates a child window, or the one after the active one.
    virtual void activateChildWindow(QWidget *window) = 0;
    virtual void activateNextChildWindow() = 0;
    virtual void addClipboardTextToHistory(const QString &text) = 0;
    // Shows the outline bar and gives it the focus.
    virtual void focusOutlineBar() = 0;
    // A global setting changed (the caption follows its settings).
    virtual void globalSettingsChanged() {}

protected:
    ~ITextWinFrame() = default;
};

class ITextWinDocs {
public:
    // Opens a file (null when it could not be opened).
    virtual CZnDoc *openPath(const QString &path) = 0;
    virtual bool openBinaryDocument(const QString &path) = 0;
    // An open unsaved document by its title ("Zuno%d"), an open file by its path.
    virtual CZnDoc *findUntitled(const QString &title) = 0;
    virtual CZnDoc *findOpenDocument(const QString &path) = 0;
    virtual void activate(CZnDoc *doc) = 0;
    // Brings the first window of the document to the front and gives its
    // active pane the focus: that pane's host (null when it has none).
    virtual ITextViewHost *focusFirstWindow(CZnDoc *doc) = 0;
    // Opens the files of a session; why not in message.
    virtual bool openSessionFile(const QString &path, QString &message) = 0;

protected:
    ~ITextWinDocs() = default;
};

class ITextWinWindows {
public:
    // The recently active views, the newest first; a view goes to their head.
    virtual std::vector<QWidget *> recentViews() = 0;
    virtual void moveViewToFront(CZnView *view) = 0;

protected:
    ~ITextWinWindows() = default;
};

class ITextWinRuns {
public:
    // A shell command for the host's view (see CViewViHost::runShellLine):
    // its output captured or not, the range [start, end) piped through it
    // and replaced, or the output put in at start. Why it failed in error.
    virtual bool runShellCommand(CViewViHost *host, const QString &command, bool capture, bool pipeRange,
                                 bool replaceRange, const SLayoutPos &start, const SLayoutPos &end, QString *error) = 0;
    // The placeholders of a command line expanded for a document path
    // (plain quoting); false with error when one cannot be.
    virtual bool expandCommandMacros(QString &out, const QString &text, const QString &path, QString &error) = 0;
    virtual void appendOutput(const QString &text) = 0;
    // The output's document, its view opened when there is none.
    virtual CZnDoc *openOutputDocument() = 0;
    virtual bool saveSessionFile(const QString &path, QString &message) = 0;
    // The performance test, its report in the output.
    virtual bool runPerformanceTest() = 0;

protected:
    ~ITextWinRuns() = default;
};

class ITextWinTools {
public:
    // The symbol candidates in the frame, and the tag jumps.
    virtual void showSymbolCandidates(const std::vector<std::array<QString, 3>> &rows) = 0;
    virtual bool closeSymbolCandidates() = 0;
    virtual ITagJumps &tagJumps() = 0;
    // The application's ruled-line mode.
    virtual void setRuledLineMode(bool on) = 0;
    // The folder-alias chooser (a modal dialog run by runExChooser).
    virtual bool chooseDirAlias(QWidget *parent, const QString &namePrefix, QString &folder) = 0;

protected:
    ~ITextWinTools() = default;
};

class ITextWinApp {
public:
    // The main window and the documents: null while there are none.
    virtual ITextWinFrame *frame() = 0;
    virtual ITextWinDocs *documents() = 0;
    virtual ITextWinWindows &windows() = 0;
    virtual ITextWinRuns &runs() = 0;
    virtual ITextWinTools &tools() = 0;
    // The text view's commands' sides of the application (null while there
    // is none; the completion's never).
    virtual IEditModes *editModes() = 0;
    virtual ITextViewApp *viewApp() = 0;
    virtual ISearchPatterns *searchPatterns() = 0;
    virtual IViewCompletionApp *completionApp() = 0;

    // The vi engine and the key tables of the text views (null without an application).
    virtual CViEngine *viEngine() = 0;
    virtual CKeyMapSet *keyMaps() = 0;
    // The command history and a recording macro: a command code, typed text.
    virtual void recordHistory(quint32 code) = 0;
    virtual void recordTypedString(const QString &text) = 0;
    virtual void countExecutedCommand() = 0;
    virtual void setSearchPattern(const QString &text, bool regex) = 0;
    virtual const CHistoryList *findHistory() = 0;
    // The box-selection flag alone (the ruled-line mode stays as it is).
    virtual bool boxSelectMode() = 0;
    virtual void setBoxSelectFlag(bool on) = 0;
    // The registered number of "CF_LINE_TEXT" (0) or "CF_BOX_TEXT" (1).
    virtual ClipFormat clipboardFormat(int index) = 0;
    virtual CTypeSettingsMgr *typeSettingsMgr() = 0;
    // The session is ending (SIGTERM and the like).
    virtual bool terminationPending() = 0;

protected:
    ~ITextWinApp() = default;
};

// The application's side, installed once before the first text window.
void installTextWinApp(ITextWinApp *app);
// Null until installed.
ITextWinApp *textWinApp();
