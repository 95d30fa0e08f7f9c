// Key events to key-map strokes: the QKeyEvent side of the translation.
#pragma once

#include "settings/keybinding_qt.h"

class QKeyEvent;
struct SKeyBinding;
struct SKeyMap;

// The virtual-key code and Shift/Ctrl/Alt bits of a key event.
SVirtualKeyStroke translateKeyEvent(const QKeyEvent &event);

// The command the map binds to the event: a virtual-key binding first, then
// a character binding of the typed character; 0 when none.
quint16 commandForKeyEvent(const SKeyMap &map, const QKeyEvent &event);
// The binding that command comes from; null when none.
const SKeyBinding *bindingForKeyEvent(const SKeyMap &map, const QKeyEvent &event);
