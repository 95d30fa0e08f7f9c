#pragma once
// The key interpreter (the vi engine) as the shell sees it: the status bar's
// command-line edit, the frame's pre-translation and its private messages
// hand keys and command-line changes to it and ask for its mode.

#include "frame/cmdlineinput.h"
#include "settings/vimode.h"

#include <QString>

class ICommandLineHost : public ICommandLineInput {
public:
    // The keys, caret and text changes of the status bar's edit: see
    // ICommandLineInput.
    virtual EViMode mode() const = 0;
    bool inCommandLine() const override { return mode() == EViMode::CommandLine; }

    // Opens the ':' command line.
    virtual void openExCommandLine() {}
    // Shows the command line again in pane 0 (a non-empty text replaces it).
    virtual void showCommandLine(const QString &text, bool cursorToEnd)
    {
        (void)text;
        (void)cursorToEnd;
    }
    // Key strings of scripts: in the current mode, or as vi command-mode keys.
    virtual void sendKeys(const QString &keys) { (void)keys; }
    virtual void sendKeysAsViCommand(const QString &keys) { (void)keys; }
    // Pending state cleared, start mode set.
    virtual void reset() {}
    virtual void setMode(EViMode mode) { (void)mode; }
    // The engine waits for a control character to insert (the control-code command).
    virtual bool awaitsControlCode() const { return false; }
    // The engine holds a message that the command line must show again after a command.
    virtual bool holdsMessage() const { return false; }
};
