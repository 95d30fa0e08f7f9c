/*
 * Keeps one peeker for the whole process in a function-local static, and a per-thread count of
 * suppressing scopes, which may nest.
 */
#include "keypeek.h"

#include <utility>

namespace {
std::function<bool(int)> &peekerSlot()
{
    static std::function<bool(int)> peeker;
    return peeker;
}
thread_local int t_noKeyScopes = 0;
}  // namespace

bool peekKeyDown(int virtualKey)
{
    // Returning before the peeker runs leaves waiting key-downs unconsumed.
    if (t_noKeyScopes > 0)
        return false;
    const auto &peeker = peekerSlot();
    return peeker && peeker(virtualKey);
}

std::function<bool(int)> setKeyDownPeeker(std::function<bool(int)> peeker)
{
    return std::exchange(peekerSlot(), std::move(peeker));
}

CNoKeyPeekScope::CNoKeyPeekScope()
{
    ++t_noKeyScopes;
}

CNoKeyPeekScope::~CNoKeyPeekScope()
{
    --t_noKeyScopes;
}
