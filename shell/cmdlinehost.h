#pragma once
// What the status bar's command-line edit hands to the key interpreter that
// owns the command line (the vi engine), and the interpreter's mode.

#include <QString>

class ICommandLineHost {
public:
    virtual ~ICommandLineHost() = default;
    // A character typed into the edit (count 1).
    virtual void commandLineChar(char16_t ch) = 0;
    // A finished input-method result while the command line is open.
    virtual void commandLineString(const QString &text) = 0;
    // The edit placed its caret (a click).
    virtual void setCommandLineCursor(int index) = 0;
    // The edit changed its text by itself (deletion, paste): text and caret.
    virtual void commandLineEdited(const QString &text, int caret) = 0;
    // Engine mode: 0 insert, 1 vi command, 2 overwrite, 3 command line.
    virtual int mode() const = 0;
    // The command line's text (with its leading ':', '/' or '?').
    virtual QString commandLineText() const = 0;
};
