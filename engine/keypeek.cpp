#include "keypeek.h"

#include <utility>

namespace {
std::function<bool(int)> &peekerSlot()
{
    static std::function<bool(int)> peeker;
    return peeker;
}
}  // namespace

bool peekKeyDown(int virtualKey)
{
    const auto &peeker = peekerSlot();
    return peeker && peeker(virtualKey);
}

std::function<bool(int)> setKeyDownPeeker(std::function<bool(int)> peeker)
{
    return std::exchange(peekerSlot(), std::move(peeker));
}
