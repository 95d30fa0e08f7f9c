// The per-line bit runs that undo items keep: the first 64 bits live in
// place, the rest spill over; values, equality and a round trip of change
// marks through the line table must agree across that border.

#include "engine/linebits.h"
#include "engine/linemgr.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A pattern no two neighbouring words share: every third line, and line 64.
bool bitOf(std::size_t i)
{
    return i % 3 == 0 || i == 64;
}

}  // namespace

TEST(LineBits, ValuesAcrossTheInlineWord)
{
    for (std::size_t n : {0u, 1u, 63u, 64u, 65u, 128u, 129u, 200u}) {
        SCOPED_TRACE(n);
        CLineBits b;
        std::vector<bool> expected;
        for (std::size_t i = 0; i < n; ++i) {
            b.push_back(bitOf(i));
            expected.push_back(bitOf(i));
        }
        ASSERT_EQ(b.size(), n);
        EXPECT_EQ(b.empty(), n == 0);
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_EQ(b[i], expected[i]) << i;
        CLineBits copy = b;
        EXPECT_TRUE(copy == b);
        if (n > 0) {
            copy.clear();
            for (std::size_t i = 0; i < n; ++i)
                copy.push_back(i + 1 == n ? !bitOf(i) : bitOf(i));  // only the last bit differs
            EXPECT_FALSE(copy == b);
        }
        b.clear();
        EXPECT_TRUE(b.empty());
        EXPECT_TRUE(b == CLineBits());
    }
    EXPECT_TRUE(CLineBits(70, true) == CLineBits(70, true));
    EXPECT_FALSE(CLineBits(70, true) == CLineBits(71, true));
    EXPECT_TRUE((CLineBits{true, false, true}[2]));
}

// Change marks of 150 lines saved and put back land on the same lines.
TEST(LineBits, ChangeMarksRoundTripThroughTheLineTable)
{
    CLineMgrImpl lm(16);
    for (int i = 0; i < 150; ++i)
        lm.appendText(QStringLiteral("line\n"), true);
    CLineBits load, save;
    for (std::size_t i = 0; i < 150; ++i) {
        load.push_back(bitOf(i));
        save.push_back(!bitOf(i));
    }
    lm.restoreChangeMarks(1, load, save);
    CLineBits load2, save2;
    lm.saveChangeMarks(1, 150, load2, save2);
    EXPECT_TRUE(load2 == load);
    EXPECT_TRUE(save2 == save);
    EXPECT_EQ(lm.lineRecord(66)->changedSinceLoad(), bitOf(65));
    EXPECT_EQ(lm.lineRecord(65)->changedSinceSave(), !bitOf(64));
}
