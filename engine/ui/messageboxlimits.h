#pragma once
// Every message box of the program stays within the screen, whoever raises
// it: a long path in its text is shortened in the middle and may wrap
// (boxMessage), so that its buttons stay within reach.

// Installs the watch on the application once; each box's text (and its
// informative text) is shortened as the box is shown. Rich text is left
// as it is.
void installMessageBoxLimits();
