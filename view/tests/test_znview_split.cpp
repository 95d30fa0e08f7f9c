// Two text windows over one engine, as the panes of a split window: an edit
// in one keeps the other's caret and top line on the same text, and a
// linked pane follows the scroll position and caret of its twin.

#include "test_znview_support.h"

#include <gtest/gtest.h>

using namespace znviewtest;

namespace {

struct STwoPanes {
    explicit STwoPanes(const QString &text) : a(text, QStringLiteral("TXT"), QSize(240, 120))
    {
        b = std::make_unique<CZnView>();
        b->setEngine(a.engine.get());
        b->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        b->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        b->setFrameShape(QFrame::NoFrame);
        b->resize(240, 120);
        b->show();
        QApplication::processEvents();
    }
    SViewFixture a;
    std::unique_ptr<CZnView> b;
};

QString numberedLines(int n)
{
    QString t;
    for (int i = 1; i <= n; ++i)
        t += QStringLiteral("line %1\n").arg(i);
    return t;
}

}  // namespace

TEST(ZnViewSplit, EditInOnePaneKeepsTheOtherOnItsText)
{
    STwoPanes p(numberedLines(100));
    CZnView &a = *p.a.view;
    CZnView &b = *p.b;
    b.setTopLine(49);
    b.viewCore().setCursorPos(SLayoutPos(55, 3));
    // Three lines typed near the top of the first pane.
    a.viewCore().setCursorPos(SLayoutPos(2, 0));
    ASSERT_TRUE(a.viewCore().insertAtCursor(QStringLiteral("x\ny\nz\n")));
    EXPECT_EQ(b.viewCore().getCursorPos(), SLayoutPos(58, 3));
    EXPECT_EQ(b.viewCore().topLine(), 52);
    // Lines deleted around the other pane's caret: it goes to the end of
    // the line that is left where they were.
    SLayoutPos from(56, 0);
    ASSERT_TRUE(a.lineMgr()->deleteText(from, SLayoutPos(61, 0)));
    EXPECT_EQ(b.viewCore().getCursorPos(), SLayoutPos(56, 7));
    // Undo in the other pane brings them back; the first pane follows too.
    a.viewCore().setCursorPos(SLayoutPos(80, 2));
    SLayoutPos cursor = b.viewCore().getCursorPos();
    ASSERT_TRUE(b.lineMgr()->undo(cursor));
    EXPECT_EQ(a.viewCore().getCursorPos(), SLayoutPos(85, 2));
    // A selection in the other pane that the line numbers moved under is
    // given up rather than left on other text.
    b.viewCore().selectRange(SLayoutPos(70, 0), SLayoutPos(71, 2), true, false);
    SLayoutPos at(1, 0);
    ASSERT_TRUE(a.lineMgr()->insertText(at, QStringLiteral("new\n")));
    EXPECT_EQ(b.viewCore().selectionKind, SelectionNone);
}

TEST(ZnViewSplit, LinkedPaneFollowsScrollAndCaret)
{
    STwoPanes p(numberedLines(100));
    CZnView &a = *p.a.view;
    CZnView &b = *p.b;
    a.linkedView = &b;
    b.linkedView = &a;
    a.setTopLine(30);
    EXPECT_EQ(b.viewCore().topLine(), 30);
    b.setTopLine(10);  // and back the other way, without a loop
    EXPECT_EQ(a.viewCore().topLine(), 10);
    a.setActiveView(true);
    a.viewCore().setCursorPos(SLayoutPos(60, 1));
    a.ensureCursorVisible();
    EXPECT_EQ(b.viewCore().getCursorPos(), SLayoutPos(60, 1));
    EXPECT_EQ(b.viewCore().topLine(), a.viewCore().topLine());
    // Unlinked panes scroll alone.
    a.linkedView = nullptr;
    a.setTopLine(5);
    EXPECT_NE(b.viewCore().topLine(), 5);
}

TEST(ZnViewSplit, LinkedPaneFollowsAFindFromADialog)
{
    STwoPanes p(numberedLines(100));
    CZnView &a = *p.a.view;
    CZnView &b = *p.b;
    a.linkedView = &b;
    b.linkedView = &a;
    // The find dialog holds the focus: the searched pane is not the active one.
    a.setActiveView(false);
    ASSERT_TRUE(a.findText(QStringLiteral("line 77"), 0, 1));
    EXPECT_EQ(a.viewCore().getCursorPos(), SLayoutPos(77, 7));
    EXPECT_EQ(b.viewCore().getCursorPos(), SLayoutPos(77, 7));
    EXPECT_EQ(b.viewCore().topLine(), a.viewCore().topLine());
    EXPECT_GT(a.viewCore().topLine(), 1);
}
