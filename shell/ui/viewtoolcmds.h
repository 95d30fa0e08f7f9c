#pragma once
// The text view's tool commands (text conversions, ruled lines, information
// commands, the add-record tool, encryption) in the command map of the
// view's pane.

class CCommandMap;
class CViewViHost;

void bindViewToolCommands(CCommandMap &map, CViewViHost *host);
