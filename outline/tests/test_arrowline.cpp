// Arrow lines: the head's points against values worked out by hand from the
// head's length (width / tan(angle)) and half width, and what a painter gets
// for filled and open heads.

#include "outline/arrowline.h"
#include "outline/ui/arrowlinepaint.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

TEST(ArrowLine, HeadPoints)
{
    struct Case {
        QPointF from, tip;
        SArrowRecord arrow;
        bool drawn;
        QPoint base, corner1, corner2;
    };
    // clang-format off
    const Case cases[] = {
        // 16.16 back from the tip, 2.5 to each side (halves round away from 0)
        {{0, 0}, {100, 0}, {5, 0.3, true}, true, {84, 0}, {84, 3}, {84, -3}},
        {{100, 50}, {0, 50}, {5, 0.3, true}, true, {16, 50}, {16, 48}, {16, 53}},
        {{10, 10}, {10, 60}, {5, 0.3, false}, true, {10, 44}, {8, 44}, {13, 44}},
        {{0, 0}, {30, 40}, {5, 0.3, true}, true, {20, 27}, {18, 29}, {22, 26}},
        {{0, 0}, {100, 0}, {9, 0.5, true}, true, {84, 0}, {84, 5}, {84, -5}},
        // shorter than a pixel: nothing
        {{5, 5}, {5.5, 5.5}, {5, 0.3, true}, false, {}, {}, {}},
        {{5, 5}, {5, 5}, {5, 0.3, true}, false, {}, {}, {}},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.x() << "," << c.from.y() << " -> " << c.tip.x() << "," << c.tip.y());
        const SArrowHead h = arrowHeadOf(c.from, c.tip, c.arrow);
        EXPECT_EQ(h.drawn, c.drawn);
        if (!c.drawn)
            continue;
        EXPECT_EQ(h.base, c.base);
        EXPECT_EQ(h.corner1, c.corner1);
        EXPECT_EQ(h.corner2, c.corner2);
    }
}

namespace {

QImage drawn(QPointF from, QPointF tip, const SArrowRecord &arrow, QPointF *after = nullptr)
{
    QImage image(120, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::black);
    QPointF current = from;
    drawArrowLineTo(p, current, tip.x(), tip.y(), arrow);
    p.end();
    if (after)
        *after = current;
    return image;
}

bool black(const QImage &image, int x, int y)
{
    return image.pixel(x, y) == qRgb(0, 0, 0);
}

}  // namespace

TEST(ArrowLine, FilledAndOpenHeads)
{
    QPointF at;
    // Filled: the whole line to the tip and the inside of the head.
    const QImage filled = drawn({10, 50}, {110, 50}, {5, 0.3, true}, &at);
    EXPECT_EQ(at, QPointF(110, 50));
    EXPECT_TRUE(black(filled, 50, 50));
    EXPECT_TRUE(black(filled, 100, 50));  // inside the head, on the line
    EXPECT_TRUE(black(filled, 96, 51));   // inside the head, off the line
    EXPECT_FALSE(black(filled, 96, 55));  // outside it

    // Open: the line stops at the head's base; its outline, not its inside.
    const QImage open = drawn({10, 50}, {110, 50}, {5, 0.3, false}, &at);
    EXPECT_EQ(at, QPointF(110, 50));
    EXPECT_TRUE(black(open, 50, 50));
    EXPECT_TRUE(black(open, 94, 53));  // on the edge corner to tip
    EXPECT_FALSE(black(open, 100, 50));
    EXPECT_FALSE(black(open, 96, 50));

    // Too short: nothing, and the position stays.
    const QImage none = drawn({10, 50}, {10.5, 50.5}, {5, 0.3, true}, &at);
    EXPECT_EQ(at, QPointF(10, 50));
    for (int y = 45; y < 56; ++y)
        for (int x = 5; x < 16; ++x)
            ASSERT_FALSE(black(none, x, y)) << x << "," << y;
}
