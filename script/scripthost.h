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
    virtual uint8_t call(CScriptRunner *runner, class CScriptObject *locals, void *targets,
                         class CScriptValue &result, int libraryIndex, void *address) = 0;
};

void setScriptExtensions(IScriptExtensions *extensions);
IScriptExtensions *scriptExtensions();
