#pragma once
// Pane 0 of the status bar: which texts replace a program message, and how
// far a long command line is scrolled so that its caret stays visible.

#include <QString>

#include <functional>

// The framework's idle prompt.
constexpr const char16_t *kIdlePrompt = u"Ready";

class CPane0Text {
public:
    // A text the framework sets (menu prompts, the idle prompt): false when it
    // is ignored ("Ready" over a program message, or an empty text).
    bool acceptFrameworkText(const QString &text);
    // A text the program sets: always shown, and marked.
    void setProgramText() { m_programMessage = true; }
    bool programMessage() const { return m_programMessage; }

private:
    bool m_programMessage = false;
};

// First command-line character shown in pane 0: with the caret beyond 1 the
// first shown index follows the caret, leaving at most 127 characters before
// it and then as many as fit in the pane's width; otherwise 0.
// widthOf(from, to) measures the shown text's characters [from, to).
int commandLineFirstShown(int caret, int firstShown, int paneWidth, const std::function<int(int, int)> &widthOf);
