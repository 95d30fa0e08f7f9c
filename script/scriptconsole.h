#pragma once
// What the output bar's pane needs of the script that owns the console (the
// first running script): its state, its stop and break requests and the
// event that wakes it after console input. The script layer implements it;
// tests fake it.

class IScriptConsole {
public:
    // States the console reacts to.
    enum : int { WaitLine = 3, WaitChar = 4, WaitKey = 5 };
    // Requests of Ctrl+B and Ctrl+C.
    enum : int { RequestBreak = 4, RequestStop = 5 };

    virtual ~IScriptConsole() = default;
    virtual int consoleState() const = 0;
    virtual void request(int code) = 0;
    // Sets the script's continue event (after the input buffer was filled).
    virtual void resume() = 0;
};
