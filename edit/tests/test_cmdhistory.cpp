// The command history ring against a plain list of everything recorded:
// it keeps the newest 255 codes, newest first, across wrap-arounds.

#include "edit/cmdhistory.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(CmdHistory, KeepsTheNewest255CodesNewestFirst)
{
    for (int recorded : {0, 1, 5, 254, 255, 256, 257, 511, 700}) {
        CCmdHistory h;
        std::vector<uint32_t> all;
        for (int i = 0; i < recorded; ++i) {
            const uint32_t code = i % 3 ? CCmdHistory::keyCode(253, char16_t(u'a' + i % 26))
                                        : CCmdHistory::kCommandCode + uint32_t(32768 + i);
            h.record(code);
            all.push_back(code);
        }
        EXPECT_EQ(h.count, std::min(recorded, 255)) << recorded;
        for (int n : {1, 10, 255, 300}) {
            std::vector<uint32_t> got;
            h.copyRecent(got, n);
            const size_t take = size_t(std::min({n, recorded, 255}));
            const std::vector<uint32_t> want(all.rbegin(), all.rbegin() + ptrdiff_t(take));
            EXPECT_EQ(got, want) << recorded << " codes, " << n << " asked";
        }
    }
}

TEST(CmdHistory, DisabledRecordsNothing)
{
    CCmdHistory h;
    h.record(1);
    h.enabled = false;
    h.record(2);
    h.enabled = true;
    h.record(3);
    std::vector<uint32_t> got;
    h.copyRecent(got, 10);
    EXPECT_EQ(got, (std::vector<uint32_t>{3, 1}));
    EXPECT_EQ(CCmdHistory::keyCode(253, u'x'), (253u << 16) | u'x');
}
