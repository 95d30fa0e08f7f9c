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

// While it lives, no key is ever waiting for the thread that made it, whatever
// peeker is installed: work that must run to its end (a generation backup,
// which may run on a thread of its own beside the user-interface thread).
class CNoKeyPeekScope {
public:
    CNoKeyPeekScope();
    ~CNoKeyPeekScope();
    CNoKeyPeekScope(const CNoKeyPeekScope &) = delete;
    CNoKeyPeekScope &operator=(const CNoKeyPeekScope &) = delete;
};
