#pragma once
// The key interpreter (the vi engine) as the shell sees it: the status bar's
// command-line edit, the frame's pre-translation and its private messages
// hand keys and command-line changes to it and ask for its mode.

#include "settings/vimode.h"

#include <QString>

class ICommandLineHost {
public:
    virtual ~ICommandLineHost() = default;
    // The main key entry (insert, vi command, overwrite or command line).
    virtual void processKey(char16_t ch, int count) = 0;
    // A finished input-method result fed to the command line.
    virtual void commandLineInputString(const QString &text) = 0;
    // The edit placed its caret (a click).
    virtual void setCommandLineCursor(int index) = 0;
    // The edit changed its text by itself (deletion, paste): text and caret.
    virtual void commandLineTextChanged(const QString &text, int caret) = 0;
    virtual EViMode mode() const = 0;
    // The command line's text (with its leading ':', '/' or '?').
    virtual QString commandLineText() const = 0;

    // Opens the ':' command line.
    virtual void openExCommandLine() {}
    // Cursor and history keys of the line (virtual key, bits 0x04 Shift,
    // 0x08 Ctrl; 0x2E Delete); false when the edit should handle the key.
    virtual bool commandLineKeyDown(int vk, int modifiers)
    {
        (void)vk;
        (void)modifiers;
        return false;
    }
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
