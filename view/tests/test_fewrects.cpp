// An update region joined into few rectangles holds all it held, adds no
// more pixels than its budget, and joins the shapes one key leaves (the
// caret's cells, its underline, the ruler's mark) into one rectangle.

#include "view/ui/fewrects.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

QRegion regionOf(const std::vector<QRect> &rects)
{
    QRegion r;
    for (const QRect &rect : rects)
        r += rect;
    return r;
}

}  // namespace

TEST(FewRects, JoinsWhatLiesCloseWithinTheBudgetAndHoldsEverything)
{
    // A view 1000 pixels wide, rows 20 high: the budget of two rows.
    constexpr qint64 kTwoRows = 2 * 20 * 1000;
    struct SCase {
        const char *name;
        std::vector<QRect> rects;
        qint64 budget;
        int rectsAfter;
    } const cases[] = {
        {"nothing", {}, kTwoRows, 0},
        {"one rectangle", {QRect(5, 5, 10, 10)}, kTwoRows, 1},
        // `l` on a wide character: the ruler's old and new marks, the
        // caret's old and new cells.
        {"a caret move along its row",
         {QRect(56, 0, 7, 19), QRect(70, 0, 7, 19), QRect(55, 20, 30, 21)},
         kTwoRows,
         1},
        // `j`: both carets and both underlines of their lines.
        {"a caret move to the next row",
         {QRect(55, 20, 16, 19), QRect(0, 39, 1000, 1), QRect(55, 40, 16, 19), QRect(0, 59, 1000, 1),
          QRect(55, 60, 16, 1)},
         kTwoRows,
         1},
        {"cells far apart stay apart", {QRect(10, 20, 16, 20), QRect(900, 800, 16, 20)}, kTwoRows, 2},
        {"no budget: nothing is joined", {QRect(56, 0, 7, 19), QRect(70, 0, 7, 19)}, 0, 2},
        // Side by side: joined without a pixel more.
        {"touching cells", {QRect(0, 0, 8, 20), QRect(8, 0, 8, 20)}, 0, 1},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QRegion before = regionOf(c.rects);
        const QRegion after = inFewRects(before, c.budget);
        EXPECT_TRUE(before.subtracted(after).isEmpty()) << "a part of the region was lost";
        EXPECT_LE(pixelsOf(after) - pixelsOf(before), c.budget);
        EXPECT_EQ(after.rectCount(), c.rectsAfter);
    }
}

TEST(FewRects, ARegionOfManyRectanglesIsLeftAsItIs)
{
    // The matches of a search over the screen: joining them would cost
    // more pairs than it saves.
    QRegion matches;
    for (int row = 0; row < 30; ++row)
        matches += QRect(40 * (row % 7), 20 * row, 24, 20);
    EXPECT_EQ(inFewRects(matches, qint64(1) << 40), matches);
}
