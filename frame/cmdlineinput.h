#pragma once
// What the status bar's command-line edit hands on: the keys typed into it,
// its caret and its text as it changed them by itself. The key interpreter
// behind the command line implements it.

#include <QString>

class ICommandLineInput {
public:
    virtual ~ICommandLineInput() = default;
    // The main key entry (insert, vi command, overwrite or command line).
    virtual void processKey(char16_t ch, int count) = 0;
    // A finished input-method result fed to the command line.
    virtual void commandLineInputString(const QString &text) = 0;
    // The edit placed its caret (a click).
    virtual void setCommandLineCursor(int index) = 0;
    // The edit changed its text by itself (deletion, paste): text and caret.
    virtual void commandLineTextChanged(const QString &text, int caret) = 0;
    // The command line is open (the interpreter is in its command-line mode).
    virtual bool inCommandLine() const = 0;
    // The command line's text (with its leading ':', '/' or '?').
    virtual QString commandLineText() const = 0;
    // Cursor and history keys of the line (virtual key, bits 0x04 Shift,
    // 0x08 Ctrl; 0x2E Delete); false when the edit should handle the key.
    virtual bool commandLineKeyDown(int vk, int modifiers)
    {
        (void)vk;
        (void)modifiers;
        return false;
    }
};
