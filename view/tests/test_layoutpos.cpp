// Logical and layout positions are separate types: neither converts into the
// other, and the line manager's conversions hand back the other type.

#include "engine/editengine.h"
#include "view/layoutpos.h"
#include "view/viewlinemgr.h"
#include "viewtestutil.h"

#include <gtest/gtest.h>
#include <type_traits>
#include <utility>

static_assert(!std::is_convertible_v<STextPos, SLayoutPos>);
static_assert(!std::is_convertible_v<SLayoutPos, STextPos>);
static_assert(!std::is_constructible_v<SLayoutPos, STextPos>);
static_assert(!std::is_constructible_v<STextPos, SLayoutPos>);
static_assert(!std::is_assignable_v<STextPos &, SLayoutPos>);
static_assert(!std::is_assignable_v<SLayoutPos &, STextPos>);
static_assert(std::is_same_v<decltype(std::declval<const CViewLineMgr &>().toLayout(STextPos())), SLayoutPos>);
static_assert(std::is_same_v<decltype(std::declval<const CViewLineMgr &>().toLogical(SLayoutPos())), STextPos>);

TEST(LayoutPos, ConversionsRoundTripOverWrappedLines)
{
    auto e = makeEngine(QStringLiteral("0123456789abcdefghij\nshort\n"));
    CViewLineMgr m(e.get());
    m.setLayoutParams(testParams());
    m.rebuild(true, 10);
    ASSERT_TRUE(m.isLayoutMode());
    // Every offset of the first logical line lands in one of its segments and comes back.
    for (int off = 0; off < 20; ++off) {
        const SLayoutPos lp = m.toLayout(STextPos(1, off));
        EXPECT_EQ(m.toLogical(lp), STextPos(1, off)) << off;
        EXPECT_GE(lp.line, 1);
    }
    EXPECT_EQ(m.toLayout(STextPos(2, 3)).line, m.layoutLineOf(2));
}
