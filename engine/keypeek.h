#pragma once
// Asking whether the user pressed a key while a long operation runs on the
// user-interface thread (Escape aborts a listing). The window layer installs
// the peeker; without one no key is ever waiting.

#include <functional>

inline constexpr int VK_ESCAPE_KEY = 0x1B;

// True when a key-down of the virtual key is waiting; the peeker consumes the
// key-downs it looks at.
bool peekKeyDown(int virtualKey);
// Installs the peeker (null removes it); returns the previous one.
std::function<bool(int)> setKeyDownPeeker(std::function<bool(int)> peeker);
