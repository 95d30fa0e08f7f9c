#pragma once
// The text view's remaining commands that only bind an operation: half
// pages, exposing lines, word steps, line shifts, the matching bracket, the
// font size, the drawing benchmark and the command without an action.

class CCommandMap;
class CViewViHost;

void bindRemainingViewCommands(CCommandMap &map, CViewViHost *host);
