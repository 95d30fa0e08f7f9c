// Page moves, the cursor keys' ends of a selection and one-line scrolls of
// the view core.

#include "view/viewharness.h"
#include "viewtestutil.h"

namespace {

QString numberedLines(int n)
{
    QString s;
    for (int i = 1; i <= n; ++i)
        s += QStringLiteral("line %1 text\n").arg(i, 2, 10, QChar(u'0'));
    return s;
}

// 100 lines in a window of 10 lines.
struct SPaged {
    CViewHarness h{numberedLines(100)};
    SPaged()
    {
        h.core().options().lineHeight = 16;
        h.core().options().charWidth = 8;
        h.resize(800, 160);
    }
};

}  // namespace

TEST(ViewCorePages, CursorFollowsThePageByTheSettingsRule)
{
    struct SCase {
        const char *name;
        bool down, full, viCompatible;
        int top;            // lines above the view before
        SLayoutPos cursor;  // before
        int newTop;
        SLayoutPos after;
    };
    const SCase cases[] = {
        // The cursor keeps its row; a full page keeps one line of the old page.
        {"down full", true, true, false, 0, {3, 5}, 9, {12, 5}},
        {"down half", true, false, false, 0, {3, 5}, 5, {8, 5}},
        {"up full", false, true, false, 20, {25, 5}, 11, {16, 5}},
        {"up half", false, false, false, 20, {25, 5}, 15, {20, 5}},
        // vi-compatible: the cursor only stays inside the page.
        {"down, cursor scrolled off the top", true, true, true, 0, {3, 5}, 9, {10, 0}},
        {"down, cursor still inside", true, true, true, 0, {10, 5}, 9, {10, 5}},
        {"up, cursor scrolled off the bottom", false, true, true, 20, {28, 5}, 11, {20, 5}},
        {"up, cursor still inside", false, true, true, 20, {15, 5}, 11, {15, 5}},
        // The first page up goes to line 1, keeping the wanted column.
        {"up on the first page", false, true, false, 0, {5, 5}, 0, {1, 5}},
    };
    for (const SCase &c : cases) {
        SPaged p;
        CViewCore &core = p.h.core();
        core.options().cursorViCompatiblePaging = c.viCompatible;
        core.setTopLine(c.top);
        core.setCursorPos(c.cursor);
        if (c.down)
            core.pageDown(c.full, false);
        else
            core.pageUp(c.full, false);
        EXPECT_EQ(core.topLine(), c.newTop) << c.name;
        EXPECT_EQ(core.getCursorPos(), c.after) << c.name;
        EXPECT_EQ(core.prevContextPos, core.lineMgr->toLogical(c.cursor)) << c.name;  // vi's ''
    }
}

TEST(ViewCorePages, LastPageDownGoesToTheEndAndFirstLineUpStays)
{
    SPaged p;
    CViewCore &core = p.h.core();
    core.setTopLine(core.maxTopLine());
    const int top = core.topLine();
    core.setCursorPos(SLayoutPos(top + 3, 4));
    core.pageDown(true, false);
    EXPECT_EQ(core.topLine(), top);
    EXPECT_EQ(core.getCursorPos(), core.getEndPos());

    core.setTopLine(0);
    core.setCursorPos(SLayoutPos(1, 3));
    EXPECT_FALSE(core.pageUp(true, false));
    EXPECT_EQ(core.getCursorPos(), SLayoutPos(1, 3));
}

TEST(ViewCorePages, SelectionEndsOrGrowsWithThePage)
{
    SPaged p;
    CViewCore &core = p.h.core();
    // Without extending, a selection ends at its end (down) before the move.
    core.setCursorPos(SLayoutPos(3, 0));
    p.h.key(ViewKey::Down, ViewKeyBits::Shift);
    p.h.key(ViewKey::Right, ViewKeyBits::Shift, 2);
    ASSERT_EQ(core.selectionKind, SelectionStream);
    core.setCursorPos(SLayoutPos(3, 0));  // the caret at the selection's start
    core.pageDown(true, false);
    EXPECT_EQ(core.selectionKind, SelectionNone);
    EXPECT_EQ(core.getCursorPos(), SLayoutPos(13, 2));  // from (4, 2), row 4

    // Extending selects from the old cursor to the new one.
    core.setTopLine(0);
    core.setCursorPos(SLayoutPos(3, 5));
    core.pageDown(true, true);
    EXPECT_EQ(core.selectionKind, SelectionStream);
    EXPECT_EQ(core.getSelStart(), SLayoutPos(3, 5));
    EXPECT_EQ(core.getSelEnd(), SLayoutPos(12, 5));
}

TEST(ViewCoreKeys, KeysWithoutShiftEndTheSelectionAtTheirSide)
{
    struct SCase {
        int vk;
        SLayoutPos after;
    };
    // Selection (2,1)..(3,2) with the caret at its end.
    const SCase cases[] = {
        {ViewKey::Left, {2, 1}},   // to the start, and no further
        {ViewKey::Right, {3, 2}},  // to the end, and no further
        {ViewKey::Up, {1, 1}},     // from the start one line up
        {ViewKey::Down, {4, 2}},   // from the end one line down
        {ViewKey::Home, {2, 0}},   // from the start to the line's start
        {ViewKey::End, {3, 3}},    // from the end to the line's end
    };
    for (const SCase &c : cases) {
        CViewHarness h(QStringLiteral("abc def\nghi jkl\nmno\npqrs\n"));
        h.core().setCursorPos(SLayoutPos(2, 1));
        h.key(ViewKey::Down, ViewKeyBits::Shift);
        h.key(ViewKey::Right, ViewKeyBits::Shift);
        ASSERT_EQ(h.core().getSelStart(), SLayoutPos(2, 1));
        ASSERT_EQ(h.core().getSelEnd(), SLayoutPos(3, 2));
        h.key(c.vk);
        EXPECT_EQ(h.core().selectionKind, SelectionNone) << c.vk;
        EXPECT_EQ(h.core().getCursorPos(), c.after) << c.vk;
    }
}

TEST(ViewCoreKeys, CancelRulesPutTheCursor)
{
    for (int rule : {0, 1, 2}) {
        CViewHarness h(QStringLiteral("abc def\nghi jkl\n"));
        h.core().selectRange(SLayoutPos(1, 2), SLayoutPos(2, 3), true, false);
        h.core().setCursorPos(SLayoutPos(1, 5));
        h.core().cancelSelection(rule);
        const SLayoutPos expected = rule == 0 ? SLayoutPos(1, 5) : rule == 1 ? SLayoutPos(2, 3) : SLayoutPos(1, 2);
        EXPECT_EQ(h.core().getCursorPos(), expected) << rule;
        EXPECT_EQ(h.core().reselectKind, 1) << rule;
    }
}

TEST(ViewCoreKeys, CtrlUpAndDownScrollKeepingTheCursorInThePage)
{
    SPaged p;
    CViewCore &core = p.h.core();
    core.setCursorPos(SLayoutPos(1, 4));
    p.h.key(ViewKey::Down, ViewKeyBits::Ctrl, 3);
    EXPECT_EQ(core.topLine(), 3);
    EXPECT_EQ(core.getCursorPos(), SLayoutPos(4, 0));  // onto the first visible line
    p.h.key('E', ViewKeyBits::Ctrl);
    EXPECT_EQ(core.topLine(), 4);

    core.setTopLine(20);
    core.setCursorPos(SLayoutPos(30, 4));  // on the last visible line
    p.h.key(ViewKey::Up, ViewKeyBits::Ctrl);
    EXPECT_EQ(core.topLine(), 19);
    EXPECT_EQ(core.getCursorPos(), SLayoutPos(29, 0));
    core.setCursorPos(SLayoutPos(25, 4));  // inside: stays
    p.h.key('Y', ViewKeyBits::Ctrl, 2);
    EXPECT_EQ(core.topLine(), 17);
    EXPECT_EQ(core.getCursorPos(), SLayoutPos(25, 4));
}

TEST(ViewCoreKeys, MovesKeepTheCursorInViewByTheOneLineAndEightLineRules)
{
    SPaged p;
    CViewCore &core = p.h.core();
    core.setCursorPos(SLayoutPos(10, 0));
    p.h.key(ViewKey::Down);  // just below: one line
    EXPECT_EQ(core.topLine(), 1);
    p.h.key(ViewKey::End, ViewKeyBits::Ctrl);  // far away: 8 lines from the top, within the range
    EXPECT_EQ(core.topLine(), std::min(core.vScroll.maxPos(), core.getCursorPos().line - 8));
    p.h.key(ViewKey::Home, ViewKeyBits::Ctrl);
    EXPECT_EQ(core.topLine(), 0);
}
