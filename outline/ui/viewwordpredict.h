#pragma once
// Word-edit prediction in a text window: command 33655 lists, in the
// completion popup, the recorded replacements of the word at the caret (and
// of the word before it) and searches for words edited before; the choice
// applies when a character that cannot belong to a word is typed (Enter or
// a row's digit applies it without typing). Escape closes the popup without
// applying.

#include <QStringList>

class CCommandMap;
class CZnView;
class ITextViewHost;

// Builds the candidates and shows the popup; false when there is none.
bool showWordEditPrediction(ITextViewHost *host);
// A typed character while the popup may be showing (0: a pick without a
// character).
void applyWordEditPrediction(ITextViewHost *host, char16_t ch);
// The rows of the popup shown last (tests).
QStringList wordEditPredictionRows();
