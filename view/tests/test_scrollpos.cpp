// The scroll-position model: bar range scaling, scroll codes and the
// shrink rule, with the bar recorded by a fake.
#include "view/scrollpos.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps the last values sent to the bar. They start at -1 so that a bar never written to differs
// from one set to 0, and posCalls tells a repeated write of the same value from no write.
struct SFakeBar : IScrollBarSink {
    int max = -1;
    int page = -1;
    int value = -1;
    int rangeCalls = 0;
    int posCalls = 0;
    void setBarRange(int maxValue, int p, bool) override
    {
        max = maxValue;
        page = p;
        ++rangeCalls;
    }
    void setBarPos(int v, bool) override
    {
        value = v;
        ++posCalls;
    }
};

// The bar gets count - 1 as its maximum up to a count of 32000; above that both values shrink by
// 32000 / count. For 100000 lines with a page of 50 the scale is 0.32, so the page becomes 16. The
// largest position stays in unscaled lines: 100000 - 50 = 99950.
TEST(ScrollPos, RangeIsScaledAboveTheBarLimit)
{
    struct SRow {
        int count, page;
        int barMax, barPage;
        int maxPos;
        bool scaled;
    };
    const SRow rows[] = {
        {0, 0, 0, 0, 0, false},
        {10, 20, 9, 20, 0, false},
        {1, 1, 0, 1, 0, false},
        {32000, 100, 31999, 100, 31900, false},
        {32001, 100, 31999, 99, 31901, true},
        {100000, 50, 31999, 16, 99950, true},
        {2000000000, 1000, 31999, 0, 1999999000, true},
    };
    for (const SRow &r : rows) {
        SCOPED_TRACE(std::to_string(r.count) + "/" + std::to_string(r.page));
        SFakeBar bar;
        CScrollPos s(&bar);
        EXPECT_EQ(s.setRange(r.count, r.page), r.maxPos);
        EXPECT_EQ(bar.max, r.barMax);
        // The scaled page is cut to a whole number: 100 at 32000 / 32001 gives 99, and 1000 of
        // 2000000000 gives 0.
        EXPECT_EQ(bar.page, r.barPage);
        EXPECT_EQ(s.maxPos(), r.maxPos);
        if (r.scaled)
            EXPECT_DOUBLE_EQ(s.scale(), 32000.0 / r.count);
        else
            EXPECT_EQ(s.scale(), 1.0);
    }
}

// Positions are in lines, while thumb values are in bar units and are divided by the scale: 16000
// / 0.32 = 50000. A page step is page - 1, so 20 with a page of 10 goes to 29. A quarter page
// rounds down but is at least one: 10 gives 2, 3 gives 1.
TEST(ScrollPos, ScrollCodesMoveTheClampedPosition)
{
    struct SRow {
        const char *what;
        int count, page, lineStep, from;
        int code, thumb;
        int to;
        bool applied;
    };
    using S = CScrollPos;
    const SRow rows[] = {
        {"line up", 100, 10, 1, 5, S::SB_LINEUP, 0, 4, true},
        {"line up at top", 100, 10, 1, 0, S::SB_LINEUP, 0, 0, true},
        {"line down", 100, 10, 1, 5, S::SB_LINEDOWN, 0, 6, true},
        {"line down at end", 100, 10, 1, 90, S::SB_LINEDOWN, 0, 90, true},
        {"line step 8", 100, 10, 8, 0, S::SB_LINEDOWN, 0, 8, true},
        {"line step 8 up near top", 100, 10, 8, 3, S::SB_LINEUP, 0, 0, true},
        {"page up is page less one", 100, 10, 1, 20, S::SB_PAGEUP, 0, 11, true},
        {"page up near top", 100, 10, 1, 3, S::SB_PAGEUP, 0, 0, true},
        {"page down is page less one", 100, 10, 1, 20, S::SB_PAGEDOWN, 0, 29, true},
        {"page down near end", 100, 10, 1, 85, S::SB_PAGEDOWN, 0, 90, true},
        {"empty page never leaves the range", 10, 0, 1, 10, S::SB_PAGEUP, 0, 10, true},
        {"a page of one line still steps", 100, 1, 1, 5, S::SB_PAGEDOWN, 0, 6, true},
        {"thumb track", 100, 10, 1, 0, S::SB_THUMBTRACK, 40, 40, true},
        {"thumb past the end", 100, 10, 1, 0, S::SB_THUMBTRACK, 95, 90, true},
        {"thumb taken unsigned", 100, 10, 1, 0, S::SB_THUMBTRACK, -1, 90, true},
        {"top", 100, 10, 1, 50, S::SB_TOP, 0, 0, true},
        {"bottom", 100, 10, 1, 0, S::SB_BOTTOM, 0, 90, true},
        {"quarter page up", 100, 10, 1, 50, S::kQuarterPageUp, 0, 48, true},
        {"quarter page down", 100, 10, 1, 50, S::kQuarterPageDown, 0, 52, true},
        {"quarter of a small page is one", 100, 3, 1, 50, S::kQuarterPageUp, 0, 49, true},
        {"quarter page down at end", 100, 10, 1, 89, S::kQuarterPageDown, 0, 90, true},
        {"thumb position ignored", 100, 10, 1, 50, S::SB_THUMBPOSITION, 10, 50, false},
        {"end scroll ignored", 100, 10, 1, 50, S::SB_ENDSCROLL, 10, 50, false},
        {"unknown code ignored", 100, 10, 1, 50, 9, 10, 50, false},
        {"scaled thumb at the bar end", 100000, 50, 1, 0, S::SB_THUMBTRACK, 31984, 99950, true},
        {"scaled thumb in the middle", 100000, 50, 1, 0, S::SB_THUMBTRACK, 16000, 50000, true},
        {"scaled bottom", 100000, 50, 1, 0, S::SB_BOTTOM, 0, 99950, true},
        {"scaled page down", 100000, 50, 1, 100, S::SB_PAGEDOWN, 0, 149, true},
    };
    for (const SRow &r : rows) {
        SCOPED_TRACE(r.what);
        SFakeBar bar;
        CScrollPos s(&bar);
        s.setLineStep(r.lineStep);
        s.setRange(r.count, r.page);
        s.setPos(r.from);
        // Makes sure the row's start lies within its range; a clamped start would make the
        // expected target meaningless.
        ASSERT_EQ(s.pos(), r.from);
        // Taken after the setup, so that only writes made by onScroll() are counted.
        const int before = bar.posCalls;
        EXPECT_EQ(s.onScroll(r.code, r.thumb), r.applied);
        EXPECT_EQ(s.pos(), r.to);
        if (r.applied) {
            // An applied code writes to the bar exactly once, even where the position cannot move,
            // as with line up at the top.
            EXPECT_EQ(bar.posCalls, before + 1);
            // The bar shows the scaled position cut to a whole number: 149 * 0.32 = 47.68 is shown
            // as 47.
            EXPECT_EQ(bar.value, int(r.to * s.scale()));
        } else {
            EXPECT_EQ(bar.posCalls, before) << "the bar is not touched";
        }
    }
}

// Position 99950 at scale 0.32 is 31984 on the bar. With the page of 16 that makes 32000, one more
// than the maximum of 31999, so the thumb touches the end.
TEST(ScrollPos, ScaledBottomPutsTheThumbAtTheBarEnd)
{
    SFakeBar bar;
    CScrollPos s(&bar);
    s.setRange(100000, 50);
    s.onScroll(CScrollPos::SB_BOTTOM);
    EXPECT_EQ(bar.value, 31984);
    EXPECT_EQ(bar.value + bar.page, bar.max + 1);
    // Tracking to the thumb's own value comes back to the same position.
    s.onScroll(CScrollPos::SB_TOP);
    // The position was moved to the top just before, so reaching the maximum again is the work of
    // the thumb value alone: 31999 - 16 + 1 = 31984, and 31984 / 0.32 = 99950.
    s.onScroll(CScrollPos::SB_THUMBTRACK, bar.max - bar.page + 1);
    EXPECT_EQ(s.pos(), s.maxPos());
}

// With 100 lines and a page of 10 the last position is 90. The scale is 1 here, so the bar must
// receive the same clamped value as pos().
TEST(ScrollPos, SetPosClampsToTheRange)
{
    struct SRow {
        int p, expected;
    };
    const SRow rows[] = {{-5, 0}, {0, 0}, {45, 45}, {90, 90}, {91, 90}, {1 << 30, 90}};
    for (const SRow &r : rows) {
        SFakeBar bar;
        CScrollPos s(&bar);
        s.setRange(100, 10);
        s.setPos(r.p);
        EXPECT_EQ(s.pos(), r.expected) << r.p;
        EXPECT_EQ(bar.value, r.expected) << r.p;
    }
}

TEST(ScrollPos, ShrinkingPullsThePositionBackExceptDuringActivation)
{
    SFakeBar bar;
    CScrollPos s(&bar);
    s.setRange(100, 10);
    s.setPos(80);

    // Growing and shrinking above the position leave it alone.
    EXPECT_EQ(s.setRange(200, 10), 190);
    EXPECT_EQ(s.pos(), 80);
    // The new maximum, 90 - 10 = 80, equals the position, which is therefore still in range and
    // stays.
    EXPECT_EQ(s.setRange(90, 10), 80);
    EXPECT_EQ(s.pos(), 80);

    {
        // The guard is not given s, so the activation state belongs to the class and not to one
        // scroll position. It lasts as long as the guard's scope.
        CScrollPos::ChildFrameActivation outer;
        {
            CScrollPos::ChildFrameActivation inner;
        }
        EXPECT_TRUE(CScrollPos::childFrameActivating()) << "a nested activation keeps the outer one";
        // The new maximum is returned as usual, but the position stays at 80, so during an
        // activation pos() may lie beyond maxPos().
        EXPECT_EQ(s.setRange(50, 10), 40);
        EXPECT_EQ(s.pos(), 80);
    }
    EXPECT_FALSE(CScrollPos::childFrameActivating());

    // Setting the same range again after the activation applies the rule that was held back: 80 is
    // pulled to 40, and the bar follows.
    EXPECT_EQ(s.setRange(50, 10), 40);
    EXPECT_EQ(s.pos(), 40);
    EXPECT_EQ(bar.value, 40);
    // A page larger than the count leaves only position 0.
    EXPECT_EQ(s.setRange(5, 10), 0);
    EXPECT_EQ(s.pos(), 0);
}

// The scale comes from the range and not from the bar, so a thumb value of 31984 still converts to
// 99950 when there is no sink to write to.
TEST(ScrollPos, WorksWithoutABar)
{
    CScrollPos s;
    s.setRange(100000, 50);
    EXPECT_TRUE(s.onScroll(CScrollPos::SB_THUMBTRACK, 31984));
    EXPECT_EQ(s.pos(), 99950);
}

}  // namespace
