#pragma once
// The calls that drive the vi engine from a file that knows CViEngine by
// name only: keys and key strings, resets and modes, ex command lines, the
// command line's text, marks. Each does what the engine's member of the
// same name does (edit/viengine.h tells the details); the state they leave
// is read through viState() (edit/vistate.h).

#include "settings/vimode.h"

#include <QString>

class CViEngine;

// ---- keys and modes ----
bool viProcessKey(CViEngine &vi, char16_t ch, int count = 1);
bool viSendKeys(CViEngine &vi, const QString &keys);
void viSendKeysAsViCommand(CViEngine &vi, const QString &keys);
void viReset(CViEngine &vi);
void viSetMode(CViEngine &vi, EViMode mode);
void viEnterInsertMode(CViEngine &vi, bool keepCount, bool redraw);

// ---- command line and ex commands ----
void viExecuteExCommand(CViEngine &vi, const QString &text);
void viInsertCommandLineText(CViEngine &vi, const QString &text);
void viCompleteCommandLine(CViEngine &vi);
void viCommandLineTextChanged(CViEngine &vi, const QString &text, int caret);
void viSymbolJumpKey(CViEngine &vi, char16_t ch, const QString &selectedLine);

// ---- marks ----
// jumpToMarkLine when lineOnly, else jumpToMark.
bool viJumpToMark(CViEngine &vi, char16_t ch, bool lineOnly);
bool viSetMarkCommand(CViEngine &vi, char16_t ch);

// ---- settings ----
// The settings changed: the character equivalents are read again.
void viLoadCharEquivalents(CViEngine &vi);
