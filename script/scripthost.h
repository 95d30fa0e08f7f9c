#pragma once
// What a script run needs from the editor. The runner never touches a
// window: it calls this interface, which the application implements (each
// call does its work on the user-interface thread and returns when done,
// except postFlushOutput) and tests fake.

#include <QString>

class CScriptRunner;
class CLockedString;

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
    // The view's conversion of a kind over its selection (the view message).
    virtual void convertSelection(int view, int kind)
    {
        (void)view;
        (void)kind;
    }
    // Output and console.
    virtual void clearOutput() {}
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
    // Whether requests are still answered (false while the editor closes).
    virtual bool alive() { return true; }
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
    virtual uint8_t call(CScriptRunner *runner, class CScriptObject *locals, void *targets, class CScriptValue &result,
                         int libraryIndex, void *address) = 0;
};

void setScriptExtensions(IScriptExtensions *extensions);
IScriptExtensions *scriptExtensions();
