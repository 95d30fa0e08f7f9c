#pragma once
// The global settings the output panes read, by meaning, read live at each
// call; all false before the settings exist.

// Output goes to an output view rather than the output bar.
bool outputInView();
// Script output goes to the output bar.
bool outputBarForScript();
// Output marks its document modified.
bool outputSetsModified();
