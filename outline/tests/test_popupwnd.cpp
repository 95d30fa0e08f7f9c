// The completion popup's scroll bar offscreen: it shows the list's scroll
// position, and what the user does on it moves the rows shown and the
// selection with them.

#include "outline/ui/popupwnd.h"

#include <QApplication>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <functional>

namespace {

QApplication *app()
{
    static int argc = 1;
    static char arg0[] = "outline_test_popupwnd";
    static char *argv[] = {arg0, nullptr};
    static QApplication *a = new QApplication(argc, argv);
    return a;
}

QStringList words(int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out.append(QStringLiteral("word%1").arg(i));
    return out;
}

}  // namespace

TEST(PopupWnd, ScrollBarMovesTheRowsAndTheSelection)
{
    app();
    CPopupWnd popup;
    popup.setCandidates(words(25), QApplication::font(), 0, 2);
    QScrollBar *bar = popup.findChild<QScrollBar *>();
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->isHidden());
    // 25 candidates, 10 rows: the first row shown runs 0 .. 15.
    EXPECT_EQ(bar->maximum(), 15);
    EXPECT_EQ(bar->pageStep(), 10);
    EXPECT_EQ(popup.scrollPos().maxPos(), 15);

    struct SStep {
        const char *what;
        std::function<void()> act;
        int top, selected;
    };
    const SStep steps[] = {
        {"arrow down", [&] { bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); }, 1, 3},
        {"groove click: the page less one row",
         [&] { bar->triggerAction(QAbstractSlider::SliderPageStepAdd); },
         10,
         12},
        {"groove click at the end", [&] { bar->triggerAction(QAbstractSlider::SliderPageStepAdd); }, 15, 17},
        {"arrow up", [&] { bar->triggerAction(QAbstractSlider::SliderSingleStepSub); }, 14, 16},
        {"thumb dragged", [&] { bar->setSliderPosition(4); }, 4, 6},
        {"thumb past the end", [&] { bar->setSliderPosition(40); }, 15, 17},
        {"top", [&] { bar->triggerAction(QAbstractSlider::SliderToMinimum); }, 0, 2},
    };
    for (const SStep &s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(popup.model().top(), s.top);
        EXPECT_EQ(popup.selectedIndex(), s.selected);
        EXPECT_EQ(popup.scrollPos().pos(), s.top);
        EXPECT_EQ(bar->value(), s.top);
    }

    // Keys scroll the list; the bar follows.
    popup.scrollDown(CPopupModel::kPage);
    EXPECT_EQ(popup.model().top(), 10);
    EXPECT_EQ(bar->value(), 10);
    popup.selectLast();
    EXPECT_EQ(bar->value(), 15);

    // A short list has nothing to scroll.
    popup.setCandidates(words(4), QApplication::font(), 0, 0);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(popup.scrollPos().maxPos(), 0);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(popup.model().top(), 0);
    EXPECT_EQ(popup.selectedIndex(), 0);
}
