#pragma once
// What a text window hands its typed characters and input-method text to.
// The window tries its sinks in the order they were added (a script console
// waiting for a line, the completion hooks, then the vi engine's host); the
// first that takes the input ends the chain. Without a sink that takes it
// the window inserts the text itself through its view core.
//
// The vi engine's host also tells the window its mode, which decides the
// caret's shape and whether the input method may stay open.

#include "settings/vimode.h"

#include <QString>

class IViewInputSink {
public:
    virtual ~IViewInputSink() = default;
    // A typed character (Tab 9, Enter 13, Backspace 8 and Esc 27 included),
    // repeated count times; true when it was taken.
    virtual bool viewChar(char16_t ch, int count) = 0;
    // Whether the character taken last left the view as it was, apart from
    // what the sink repainted itself (a key typed on a search line): the
    // view then skips its own scroll and repaint and only tells that the
    // caret may have moved.
    virtual bool viewCharLeftViewAlone() const { return false; }
    // Committed input-method text, to be inserted as one edit; true when taken.
    virtual bool viewCommitText(const QString &text) = 0;
    // A cursor or history key (virtual key, modifier bits 0x04 Shift, 0x08
    // Ctrl; 0x2E Delete) while the key interpreter's command line is open;
    // true when it was taken.
    virtual bool viewCommandLineKey(int vk, int modifiers)
    {
        (void)vk;
        (void)modifiers;
        return false;
    }
    // A cursor key or a click moved the caret.
    virtual void viewCaretMovedByUser() {}
};
