#pragma once
// The tag jump commands: in a text window F9 and the tags jumps of the word
// at the caret, the jump back, and the ex commands tagsjump and taglist; in
// the application the steps through the last jump's definitions; the output
// bar's jump from the cursor's line.

#include <QString>

#include <functional>

class CCommandMap;
class CExCommandRegistry;
class CTagJumper;
class QObject;

// "tagsjump [scope::]name[*]" and "taglist name" in a text window.
void registerTagsExCommands(CExCommandRegistry &registry);
// The previous and next definition of the last tag jump, in the
// application's table.
void registerDefinitionCommands(CCommandMap &map, CTagJumper &jumper);
// The tag jump from a line of a pane that hands whole lines (lineText gives
// layout line n without its line end, each ending its logical line).
void tagJumpAtWholeLines(QObject *pane, int layoutLine, const std::function<QString(int)> &lineText);
