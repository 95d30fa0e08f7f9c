#pragma once
// What a script run needs from the editor. The runner never touches a
// window: it calls this interface, which the application implements (each
// call does its work on the user-interface thread and returns when done,
// except postFlushOutput) and tests fake.

#include <QString>
#include <QStringList>
#include <vector>

#include "engine/plantedkeys.h"
#include "script/scriptvalue.h"

class CScriptRunner;
class CLockedString;

// Requests a built-in sends to a text view (answered on the user-interface
// thread; a view that is gone answers 0). Lines are the view's layout lines
// from 1, offsets from 0.
enum class EScriptViewRequest {
    CloseDocument,
    CancelSelection,
    SelectAll,
    ConvertLayoutNewlines,
    Cut,
    Copy,
    Paste,
    CursorDown,  // a = count
    CursorLeft,
    CursorRight,
    CursorUp,
    LayoutToLogical,  // a = layout line
    LogicalToLayout,  // a = document line
    LineCount,
    CursorLine,
    CursorOffset,
    OffsetToColumn,  // a = line, b = offset
    ColumnToOffset,  // a = line, b = column
    HasStreamSelection,
    IsLayouted,
    IsBoxSelection,
    Activate,
    BeginUndoGroup,
    EndUndoGroup,
    IsMatched,  // the vi engine's last search found a match
    Redraw,
};

class IScriptHost {
public:
    virtual ~IScriptHost() = default;
    // The status pane shows the state of the top running script.
    virtual void scriptStateChanged(CScriptRunner *runner) = 0;
    // Queued console output reaches the output; the post form does not wait.
    virtual void flushOutput() = 0;
    virtual void postFlushOutput() = 0;
    // Opens or finds the document of the runner's script file, moves its
    // cursor to the runner's current line and focuses it; the document id
    // (0 when none).
    virtual int showScriptPosition(CScriptRunner *runner) = 0;
    virtual void statusText(const QString &text) = 0;
    // The watch list of the paused script is printed to the output.
    virtual void printWatches(CScriptRunner *runner) = 0;
    // The view activates its frame and takes the focus.
    virtual void activateView(int viewId) = 0;
    // A message box on behalf of the script; returns when it is closed.
    virtual void messageBox(const QString &text) = 0;

    // ---- requests of the built-ins (answered on the user-interface thread;
    // the defaults answer as a host without an editor) ----
    // Documents and views are ids; a stale id answers false or empty.
    virtual bool isDocument(int doc)
    {
        (void)doc;
        return false;
    }
    virtual bool isView(int view)
    {
        (void)view;
        return false;
    }
    virtual int documentOfView(int view)
    {
        (void)view;
        return 0;
    }
    virtual int viewOfDocument(int doc)
    {
        (void)doc;
        return 0;
    }
    virtual QString documentPath(int doc)
    {
        (void)doc;
        return QString();
    }
    virtual QString documentTitle(int doc)
    {
        (void)doc;
        return QString();
    }
    virtual int documentLineCount(int doc)
    {
        (void)doc;
        return 0;
    }
    virtual QString documentLineText(int doc, int line)
    {
        (void)doc;
        (void)line;
        return QString();
    }
    virtual QList<int> openDocuments() { return {}; }
    // View requests: lines are the view's lines (1-based).
    virtual bool insertText(int view, const QString &text)
    {
        (void)view;
        (void)text;
        return false;
    }
    virtual int viewLineCount(int view)
    {
        (void)view;
        return 0;
    }
    virtual QString viewLineText(int view, int line)
    {
        (void)view;
        (void)line;
        return QString();
    }
    virtual bool cursorPos(int view, int &line, int &offset)
    {
        (void)view;
        line = offset = 0;
        return false;
    }
    virtual void setCursorPos(int view, int line, int offset)
    {
        (void)view;
        (void)line;
        (void)offset;
    }
    virtual QString selectedText(int view)
    {
        (void)view;
        return QString();
    }
    virtual void runCommand(int view, int id)
    {
        (void)view;
        (void)id;
    }
    // The other view requests; 0 when the view is gone.
    virtual int viewRequest(int view, EScriptViewRequest request, int a = 0, int b = 0)
    {
        (void)view;
        (void)request;
        (void)a;
        (void)b;
        return 0;
    }
    // The selection: 1 stream (start line, start offset, end line, end
    // offset), 2 box (top line, bottom line, left column, right column), 0 none.
    virtual int viewSelection(int view, int record[4])
    {
        (void)view;
        record[0] = record[1] = record[2] = record[3] = 0;
        return 0;
    }
    // The view's conversion of a kind over its selection (the view message).
    virtual void convertSelection(int view, int kind)
    {
        (void)view;
        (void)kind;
    }
    // Output and console.
    virtual void clearOutput() {}
    virtual void focusOutput() {}
    // Shows the output; the output view's caret goes to that line and column.
    virtual void setOutputCursor(int column, int line)
    {
        (void)column;
        (void)line;
    }
    virtual void showOutput(bool show) { (void)show; }
    virtual void inputPrompt(const QString &prompt) { (void)prompt; }
    virtual int outputLineCount() { return 0; }
    virtual QString outputLineText(int line)
    {
        (void)line;
        return QString();
    }
    // Keys for the vi engine (viCommand: as command-mode keys).
    virtual void sendKeys(const QString &keys, bool viCommand)
    {
        (void)keys;
        (void)viCommand;
    }
    // Whether the program reads commands, keys or settings from the file
    // later (engine/plantedkeys.h), asked where the program's state lives.
    virtual bool readsCommandsFrom(const QString &path) { return isPlantedFile(path); }
    // Global settings by kind and name ("bool", "int", "text", "enum").
    virtual QString getSetting(const QString &kind, const QString &name)
    {
        (void)kind;
        (void)name;
        return QString();
    }
    virtual void setSetting(const QString &kind, const QString &name, const QString &value)
    {
        (void)kind;
        (void)name;
        (void)value;
    }
    virtual bool isPrivilegedSetting(const QString &name)
    {
        (void)name;
        return false;
    }
    // Whether the setting names files the program reads by itself later
    // (settings/settingfiles.h): a script sets it only with the file
    // capability.
    virtual bool namesReadFiles(const QString &name)
    {
        (void)name;
        return false;
    }
    // Asks the user whether the running script may use a capability.
    virtual bool askCapability(const QString &script, const QString &capability)
    {
        (void)script;
        (void)capability;
        return false;
    }
    // The capability policy setting: "ask", "allow" or "deny".
    virtual QString capabilityPolicy(const QString &capability)
    {
        (void)capability;
        return QStringLiteral("ask");
    }
    // An HTTP request made on the calling (script) thread: true with the
    // status and body, false with errorText when no answer came.
    virtual bool httpRequest(const QString &verb, const QString &url, const QByteArray &body, int &status, QString &out,
                             QString &errorText)
    {
        (void)verb;
        (void)url;
        (void)body;
        (void)status;
        (void)out;
        errorText = QStringLiteral("no network");
        return false;
    }
    virtual void exitApplication() {}
    // A message box of a style (the platform's style bits); the button that
    // closed it (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No).
    virtual int messageBoxStyled(const QString &text, int style)
    {
        (void)style;
        messageBox(text);
        return 1;
    }
    virtual void beep() {}
    // Plays a sound file asynchronously; a missing file or sound device
    // fails quietly.
    virtual void playSound(const QString &file) { (void)file; }

    // ---- documents and the application ----
    // Opens (or finds) a document; an empty path with dialog set asks with
    // the file-open dialog. The document id, 0 when nothing opened.
    virtual int openDocument(const QString &path, bool dialog)
    {
        (void)path;
        (void)dialog;
        return 0;
    }
    virtual int newDocument(const QString &path)
    {
        (void)path;
        return 0;
    }
    virtual void closeDocument(int doc) { (void)doc; }
    virtual bool isDocumentModified(int doc)
    {
        (void)doc;
        return false;
    }
    virtual bool isBoxSelectMode() { return false; }
    virtual QString grepTitle() { return QString(); }
    virtual void updateAllViews() {}
    virtual void addRedoCommand(const QString &text) { (void)text; }
    // The outline bar's tree, one line per item (empty without a bar).
    virtual QString outlineTree() { return QString(); }
    // Opens a path or an address with the desktop's handler.
    virtual void shellExecute(const QString &path) { (void)path; }
    virtual void activateWindowFrame(int view) { (void)view; }

    // ---- type settings (a view's file type; handles are checked) ----
    virtual void *viewTypeSettings(int view)
    {
        (void)view;
        return nullptr;
    }
    // kind: "bool", "int", "text", "enum"; an unknown name reads "" or 0.
    virtual QString typeSetting(void *settings, const QString &kind, const QString &name)
    {
        (void)settings;
        (void)kind;
        (void)name;
        return QString();
    }
    virtual void setTypeSetting(void *settings, const QString &kind, const QString &name, const QString &value)
    {
        (void)settings;
        (void)kind;
        (void)name;
        (void)value;
    }
    virtual QString typeName(void *settings)
    {
        (void)settings;
        return QString();
    }
    // Rule texts: 0 highlight, 1 line comment, 2 block comment; 3 the outline
    // heading rules as "level kind pattern heading".
    virtual QStringList typeRules(void *settings, int which)
    {
        (void)settings;
        (void)which;
        return {};
    }
    // Whether requests are still answered (false while the editor closes).
    virtual bool alive() { return true; }
};

// One argument an extension function changed: its index and new value.
struct SExtWriteBack {
    int index;
    CScriptValue value;
};

// Hooks of the loaded extension libraries, told about a run's life. The
// host layer installs them; without them a run has no extensions.
class IScriptExtensions {
public:
    virtual ~IScriptExtensions() = default;
    virtual void onInit(CScriptRunner *runner) = 0;
    virtual void onEnd(CScriptRunner *runner) = 0;
    virtual void onStop(CScriptRunner *runner) = 0;
    virtual void onContinued(CScriptRunner *runner) = 0;
    virtual bool canStop(CScriptRunner *runner) = 0;
    // An exported function by name: its library index and address.
    virtual bool lookup(const QString &name, int &libraryIndex, void *&address) = 0;
    // Calls a library function with the locals as its arguments; the
    // arguments the function changed are listed in writeBacks (the caller
    // stores them where the arguments came from). The run's status: 0, 254
    // (stop here) or 255 (forced stop).
    virtual uint8_t call(CScriptRunner *runner, CScriptObject *locals, std::vector<SExtWriteBack> *writeBacks,
                         CScriptValue &result, int libraryIndex, void *address) = 0;
};

void setScriptExtensions(IScriptExtensions *extensions);
IScriptExtensions *scriptExtensions();
