// The text view's remaining commands as a text window's table gets them
// from the command registry: the half pages leave the view alone while the
// output bar's edit control has the focus, and the line shifts change only
// a window that takes edits.
#include "frame/cmdregistry.h"
#include "settings/cmdids_cursor.h"
#include "settings/cmdids_edit.h"
#include "settings/cmdids_select.h"
#include "test_znview_support.h"

#include <gtest/gtest.h>

using namespace znviewtest;

namespace {

struct SOutputFocusHost : IZnViewAppHost {
    bool focused = false;
    bool outputPaneFocused() override { return focused; }
};

TEST(ViewRemainingCommands, HalfPagesAndShiftsFollowTheirConditions)
{
    QString text;
    for (int i = 1; i <= 60; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    const struct {
        const char *name;
        int id;
        bool outputFocused;
        bool readOnly;
        bool caretMoves;
        bool textChanges;
    } cases[] = {
        {"half page down", ID_HALF_PAGE_DOWN, false, false, true, false},
        {"half page down, output bar focused", ID_HALF_PAGE_DOWN, true, false, false, false},
        {"shift right", ID_SHIFT_RIGHT, false, false, false, true},
        {"shift right, read-only window", ID_SHIFT_RIGHT, false, true, false, false},
        {"indent, output bar focused", ID_INDENT_SELECTION, true, false, false, true},
    };
    SOutputFocusHost host;
    IZnViewAppHost *before = CZnView::appHost();
    CZnView::setAppHost(&host);
    for (const auto &c : cases) {
        SViewFixture f(text);
        f.view->setReadOnly(c.readOnly);
        host.focused = c.outputFocused;
        CCommandMap map;
        ASSERT_TRUE(CCommandRegistry::instance().bind(ECmdScope::TextView, map, f.view.get())) << c.name;
        const int line = f.core().getCursorPos().line;
        ASSERT_TRUE(map.dispatch(c.id)) << c.name;
        EXPECT_EQ(f.core().getCursorPos().line != line, c.caretMoves) << c.name;
        EXPECT_EQ(f.text() != text, c.textChanges) << c.name;
    }
    CZnView::setAppHost(before);
}

}  // namespace
