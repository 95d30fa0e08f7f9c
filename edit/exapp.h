#pragma once
// What the ex commands for files, windows, settings, tests and folders need
// of the application. The ex handlers read and check their arguments and
// report in the engine's message; the work itself (opening, saving,
// closing, comparing, dialogs, the grep and the tags) is the application's,
// reached through this interface. The shell implements it; tests fake it.
// Every operation has a harmless default so that a fake overrides only
// what it records.

#include "settings/cmdids_file.h"

#include <QString>
#include <QStringList>
#include <vector>

class IViHost;
class CTypeSettingsMgr;
class CSimpleDefineMap;

// The kind of window an ex command was typed for.
enum class EExViewKind {
    None,       // no view
    Text,       // a text view
    Directory,  // a directory view
    Project,    // a project view
    Binary,     // a binary view
    Other,
};

// A run of lines common to both documents of a comparison.
struct SExCommonRun {
    int line1 = 0;
    int line2 = 0;
    int count = 0;
};

// Answers of a question with Yes, No and Cancel.
enum : int { ExAnswerCancel = 2, ExAnswerYes = 6, ExAnswerNo = 7 };

// How a save with the writing in the background began.
enum class EExSaveStart { NotTaken, Started, Saved, Failed };

// Main-frame commands the ex commands send.
enum : int {
    ExCmdAppExit = ID_APP_EXIT,                // end the program
    ExCmdSaveAllExit = ID_FILE_SAVE_ALL_EXIT,  // save every document and end the program
};

class IExApplication {
public:
    virtual ~IExApplication() = default;

    // ---- views and documents ----
    virtual EExViewKind viewKind(IViHost *view);
    // The path of the view's document (empty when untitled or none).
    virtual QString documentPath(IViHost *view);
    // An open document has this path or title.
    virtual bool findDocumentByPath(const QString &pathOrTitle)
    {
        (void)pathOrTitle;
        return false;
    }
    // Open documents of every kind (directory documents left out when asked).
    virtual int openDocumentCount(bool ignoreDirectoryViews)
    {
        (void)ignoreDirectoryViews;
        return 0;
    }

    // ---- opening ----
    virtual void showOpenDialog() {}
    // Opens a path or an address, activating a document already open.
    virtual bool openDocument(const QString &pathOrUrl)
    {
        (void)pathOrUrl;
        return false;
    }
    // True when the file exists; otherwise asks "'%s' は存在しません。
    // 新規作成しますか?" and on Yes makes a new document for the path (and
    // answers false: nothing more to open).
    virtual bool fileExistsOrOfferCreate(const QString &path);
    virtual void openDirectoryView(const QString &dir) { (void)dir; }
    // The switches of the document opening: detect binary files, open
    // every file as binary.
    virtual void setOpenSwitches(bool detectBinary, bool openAsBinary)
    {
        (void)detectBinary;
        (void)openAsBinary;
    }
    virtual void newUntitledDocument() {}
    // A new document for a path that does not exist yet.
    virtual bool newDocumentForPath(const QString &path)
    {
        (void)path;
        return false;
    }
    // A directory view makes an empty file and lists it selected.
    virtual void directoryViewCreateFile(IViHost *view, const QString &path)
    {
        (void)view;
        (void)path;
    }
    // The next (previous) MDI window, the next (previous) tab.
    virtual void activateNextWindow(bool previous) { (void)previous; }
    virtual void activateNextTab(bool previous) { (void)previous; }

    // ---- reloading and saving ----
    // Reloads with a character code (1 Shift_JIS .. 6 UTF-8), asking first
    // when the document is modified.
    virtual bool reloadWithEncoding(IViHost *view, int code)
    {
        (void)view;
        (void)code;
        return false;
    }
    // Reloads from the file without asking, dropping every undo step.
    virtual bool reloadDiscardingUndo(IViHost *view)
    {
        (void)view;
        return false;
    }
    // Saves the document (the save-as dialog when it has no path).
    virtual bool saveDocument(IViHost *view)
    {
        (void)view;
        return false;
    }
    // Saves the document over its own file with the writing in the
    // background: Started returns at once, and the status bar shows
    // `savedText` once the file is on the disk (a failure is reported as a
    // save's is). Saved and Failed: it was over at once. NotTaken: it cannot
    // be saved so (no path, a question to ask, a keyboard macro replaying);
    // the caller saves the usual way.
    virtual EExSaveStart saveDocumentInBackground(IViHost *view, const QString &savedText)
    {
        (void)view;
        (void)savedText;
        return EExSaveStart::NotTaken;
    }
    virtual bool saveDocumentAs(IViHost *view, const QString &path)
    {
        (void)view;
        (void)path;
        return false;
    }
    virtual void autoSaveDocuments() {}

    // ---- closing ----
    // Closes the view's document: force drops the changes; otherwise the
    // application's save-if-modified question decides. True when closed.
    virtual bool closeDocument(IViHost *view, bool force)
    {
        (void)view;
        (void)force;
        return false;
    }
    // Every document closed (asking to save unless forced); true when all
    // closed.
    virtual bool closeAllDocuments(bool force)
    {
        (void)force;
        return false;
    }
    virtual void setClosingForExit(bool on) { (void)on; }
    // The list of open documents is written for the next start (with the
    // path of a document just closed).
    virtual void saveOpenedDocuments(const QString &closedPath) { (void)closedPath; }
    // A main-frame command sent at once, as from an accelerator.
    virtual void sendCommand(int id) { (void)id; }
    // A main-frame command run once the ex command is over.
    virtual void postCommand(int id) { (void)id; }

    // ---- comparison and generation backups ----
    // The application's alternate file (the one written or active last).
    virtual QString alternatePath() { return QString(); }
    virtual bool showDiffDialog(IViHost *view, const QString &start, QString &error)
    {
        (void)view;
        (void)start;
        (void)error;
        return false;
    }
    virtual bool compareWithDocument(IViHost *view, const QString &pathOrTitle, bool list, QString &error)
    {
        (void)view;
        (void)pathOrTitle;
        (void)list;
        (void)error;
        return false;
    }
    virtual bool compareWithPath(IViHost *view, const QString &path, bool list, QString &error)
    {
        (void)view;
        (void)path;
        (void)list;
        (void)error;
        return false;
    }
    virtual void manageGenerationBackups(IViHost *view) { (void)view; }
    virtual void restoreRevision(IViHost *view, const QString &revision)
    {
        (void)view;
        (void)revision;
    }
    virtual bool saveWithComment(IViHost *view, const QString &comment)
    {
        (void)view;
        (void)comment;
        return false;
    }
    virtual void printDiffLogHistory(int days) { (void)days; }
    // The common runs of the view's last comparison, in its order.
    virtual std::vector<SExCommonRun> commonRuns(IViHost *view)
    {
        (void)view;
        return {};
    }

    // ---- open-file lists and document properties ----
    virtual bool saveSessionFile(const QString &path, QString &message)
    {
        (void)path;
        (void)message;
        return false;
    }
    // Opens the documents an open-file list names (a missing or unreadable
    // list is reported).
    virtual bool loadOpenFilesList(const QString &path)
    {
        (void)path;
        return false;
    }
    virtual void showDocumentProperties(IViHost *view) { (void)view; }

    // ---- windows, lists and diagnostics ----
    virtual void jumpToMarkDialog(IViHost *textView) { (void)textView; }
    // A question with Yes, No and Cancel (ExAnswer...).
    virtual int askYesNoCancel(const QString &text)
    {
        (void)text;
        return ExAnswerCancel;
    }
    // A question with Yes and No; true on Yes.
    virtual bool askYesNo(const QString &text)
    {
        (void)text;
        return false;
    }
    virtual void clearRecentFilesButFirst() {}
    // Empties the favourite folders (in memory and in the profile); false
    // when the application has no such list.
    virtual bool removeFavoriteDirectories() { return false; }
    virtual void clearOutput() {}
    virtual void copyOutputToNewDocument() {}
    // The newest codes of the command history (oldest first), one per line.
    virtual QString commandHistoryDump(int newest)
    {
        (void)newest;
        return QString();
    }
    virtual QString keyMacroDump() { return QString(); }
    virtual void yankBufferDialog(IViHost *view) { (void)view; }
    // The outline bar's tree, children indented; null when there is no bar.
    virtual QString outlineTreeDump() { return QString(); }
    virtual void showTypedKeysWindow() {}
    virtual void crash() {}
    virtual void checkCrashLog() {}

    // ---- settings, symbols and scripts ----
    virtual CTypeSettingsMgr *typeSettingsMgr() { return nullptr; }
    // The name of the file type of the view's document.
    virtual QString documentTypeName(IViHost *view)
    {
        (void)view;
        return QString();
    }
    // The type map was changed: it is saved and every open text document
    // takes the type of its extension again.
    virtual void typeMapChanged() {}
    virtual void reapplySettingsToDocuments() {}
    // The #define table of the view's project, or the program-wide one.
    virtual CSimpleDefineMap *defineMap(IViHost *view)
    {
        (void)view;
        return nullptr;
    }
    virtual void markProjectModified(IViHost *view) { (void)view; }
    virtual void showDefineDialog(IViHost *view) { (void)view; }
    // Evaluates a script expression; withView gives it the active view and
    // document and quotes a text result. False when it fails.
    virtual bool evaluateExpression(const QString &expression, bool withView, QString &result)
    {
        (void)expression;
        (void)withView;
        (void)result;
        return false;
    }
    virtual QString scriptVariables() { return QString(); }
    virtual void insertAtCaret(IViHost *view, const QString &text)
    {
        (void)view;
        (void)text;
    }
    virtual void setClipboardText(const QString &text) { (void)text; }

    // ---- tests ----
    virtual void playSound(const QString &file) { (void)file; }
    // The container benchmark, its timings to the output.
    virtual void performanceTest() {}

    // ---- folders, grep, tags, addresses ----
    virtual bool setCurrentDirectory(const QString &dir);
    virtual QString currentDirectory();
    virtual void saveDirectoryHistory() {}
    virtual void directoryViewShow(IViHost *view, const QString &dir)
    {
        (void)view;
        (void)dir;
    }
    virtual void directoryViewRefresh(IViHost *view, const QString &select)
    {
        (void)view;
        (void)select;
    }
    virtual void openGrepDialog(const QString &pattern) { (void)pattern; }
    virtual void startGrep(const QString &pattern, const QString &dir, const QString &extensions,
                           const QString &excluded)
    {
        (void)pattern;
        (void)dir;
        (void)extensions;
        (void)excluded;
    }
    virtual void jumpToTag(const QString &scope, const QString &symbol)
    {
        (void)scope;
        (void)symbol;
    }
    virtual void printTagMatches(const QString &symbol) { (void)symbol; }
    // The address under the caret of a text view; empty when none.
    virtual QString linkAtCaret(IViHost *view)
    {
        (void)view;
        return QString();
    }
    // The desktop's opener; false when it failed (a refusal of the effect
    // gate has been reported already and counts as done).
    virtual bool openUrlExternally(const QString &url)
    {
        (void)url;
        return false;
    }
};
