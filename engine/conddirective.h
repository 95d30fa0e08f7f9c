#pragma once
// The preprocessor-directive index of a text: which lines are conditional
// directives, and the entry the engine keeps for each (CEditEngine::directiveLines).

#include <QChar>

// A line of the preprocessor-directive index: line number and its cached state.
struct SDirectiveEntry {
    int line = 0;
    int state = 0;
};

// Whether a line is a conditional directive (#if, #ifdef, #ifndef, #else,
// #elif, #endif after optional blanks).
bool isConditionalDirective(const QChar *text, int length);
