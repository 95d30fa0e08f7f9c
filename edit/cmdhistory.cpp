#include "edit/cmdhistory.h"

#include <cstddef>

void CCmdHistory::record(uint32_t code)
{
    if (!enabled)
        return;
    codes[std::size_t(next)] = code;
    next = (next + 1) & 0xFF;
    if (++count == 256) {
        count = 255;
        oldest = (oldest + 1) & 0xFF;
    }
}

void CCmdHistory::copyRecent(std::vector<uint32_t> &out, int n) const
{
    out.clear();
    const int take = n < count ? n : count;
    for (int i = 0; i < take; ++i)
        out.push_back(codes[std::size_t((next - 1 - i) & 0xFF)]);
}
