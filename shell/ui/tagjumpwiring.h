#pragma once
// The tag jump commands of text views and of the output bar: F9 and the
// double click jump from the cursor's line, the jump-back command returns,
// and the ex commands tagsjump and taglist.

#include "outline/ui/tagjumpview.h"

#include <QString>

#include <array>
#include <vector>

class CCommandMap;
class COutputBar;
class CViewViHost;
class CZnView;
class CExCommandRegistry;

// The application's side of the tag jumps (outline/ui/tagjumpview.h).
ITagJumps &appTagJumps();
void wireOutputBarTagJump(COutputBar *bar);
// "tagsjump [scope::]name[*]" and "taglist name" in a text window.
void registerTagsExCommands(CExCommandRegistry &registry);
// The symbol candidates of the ":tagsjump" completion in the main frame's
// popup; closing them (true when they were shown).
void showSymbolCandidatesInFrame(const std::vector<std::array<QString, 3>> &rows);
bool closeSymbolCandidatesInFrame();
