#pragma once
// The tag jump commands of text views and of the output bar: F9 and the
// double click jump from the cursor's line, the jump-back command returns,
// and the ex commands tagsjump and taglist.

#include <QString>

#include <array>
#include <vector>

class CCommandMap;
class COutputBar;
class CViewViHost;
class CZnView;
class CExCommandRegistry;

// The tag jump from the cursor of a text view; the view's position is
// recorded for the way back when something was opened.
bool tagJumpFromView(CZnView *view);
// Commands 32850, 33417, 33404: the tags jump of the stream selection
// (cancelled) or of the word at the caret; in a "CPP" document the name
// after "->" or "." is looked up in its object's class, else among the
// declarations visible at the caret's line (allTypes skips that analysis).
bool tagsJumpAtCaret(CZnView *view, bool declOnly, bool allTypes);
void wireOutputBarTagJump(COutputBar *bar);
// "tagsjump [scope::]name[*]" and "taglist name" in a text window.
void registerTagsExCommands(CExCommandRegistry &registry);
// The symbol candidates of the ":tagsjump" completion in the main frame's
// popup; closing them (true when they were shown); the jump to a chosen
// tags line ("name TAB file TAB address") from a view, whose position is
// kept for the jump back.
void showSymbolCandidatesInFrame(const std::vector<std::array<QString, 3>> &rows);
bool closeSymbolCandidatesInFrame();
bool jumpToTagLineFromView(CZnView *view, const QString &line);
