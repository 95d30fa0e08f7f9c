#pragma once
// The text view's edit commands (clipboard, deletions, line commands,
// insertions) in the command map of the view's pane.

class CCommandMap;
class CViewViHost;

void bindViewEditCommands(CCommandMap &map, CViewViHost *host);
