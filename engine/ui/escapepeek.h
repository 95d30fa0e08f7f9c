#pragma once
// Lets a long operation on the user-interface thread ask whether the user
// pressed a key (peekKeyDown, engine/keypeek.h): the event loop runs now and
// then, key presses that arrive meanwhile are taken and remembered, other
// keys are dropped.
void installKeyDownPeeker();
