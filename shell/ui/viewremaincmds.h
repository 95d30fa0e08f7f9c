#pragma once
// The text view's remaining commands that only bind an operation: half
// pages, exposing lines, word steps, line shifts, the matching bracket, the
// font size, the drawing benchmark and the command without an action.

class CCommandMap;
class CViewViHost;

// The unindent of the selected lines that Shift+Tab records.
constexpr int kUnindentSelectionCommand = 33367;

void bindRemainingViewCommands(CCommandMap &map, CViewViHost *host);
