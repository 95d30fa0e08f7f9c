// Pane 0 rules.
#include "frame/statusline.h"

// Guards a program message against the idle prompt until another non-empty text replaces it, and
// finds where a long command line starts.
bool CPane0Text::acceptFrameworkText(const QString &text)
{
    if (text.isEmpty())
        return false;
    if (m_programMessage && text == QString::fromUtf16(kIdlePrompt))
        return false;
    m_programMessage = false;
    return true;
}

int commandLineFirstShown(int caret, int firstShown, int paneWidth, const std::function<int(int, int)> &widthOf)
{
    if (caret <= 1)
        return 0;
    if (caret < firstShown)
        return caret;
    if (caret > firstShown) {
        // Caret 200 with start 0 jumps to 73, which bounds the measuring below.
        if (caret - firstShown > 127)
            firstShown = caret - 127;
        while (firstShown < caret && widthOf(firstShown, caret) >= paneWidth)
            ++firstShown;
    }
    return firstShown;
}
