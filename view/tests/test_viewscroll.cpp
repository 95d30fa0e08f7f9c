// The view core's scroll positions over documents longer than a scroll
// bar's range: every scroll code moves the top line by the scaled model,
// the bar gets the scaled values, and edits that shorten the text pull the
// top line back.

#include "view/viewharness.h"
#include "viewtestutil.h"

namespace {

struct SRecordedBar : IScrollBarSink {
    int max = -1, page = -1, value = -1;
    void setBarRange(int maxValue, int p, bool) override
    {
        max = maxValue;
        page = p;
    }
    void setBarPos(int v, bool) override { value = v; }
};

// n display lines (the last one without a line break).
QString lineText(int n)
{
    return QStringLiteral("line\n").repeated(n - 1) + QStringLiteral("last");
}

// A window of 50 lines of 16 pixels over n lines; the vertical bar recorded.
struct SLongView {
    CViewHarness h;
    SRecordedBar bar;
    explicit SLongView(int lines, bool beyondEOF = false) : h(lineText(lines))
    {
        CViewCore &c = h.core();
        c.options().lineHeight = 16;
        c.options().charWidth = 8;
        c.options().scrollBeyondEOF = beyondEOF;
        c.vScroll.setBar(&bar);
        h.resize(800, 50 * 16);
    }
    CViewCore &core() { return h.core(); }
};

}  // namespace

TEST(ViewScroll, CodesOverMoreLinesThanTheBarHolds)
{
    // 100,000 lines, a page of 50: the bar runs 0 .. 31,999 with a page of
    // 16 (scale 0.32) and the last top line is 99,950.
    SLongView v(100000);
    CViewCore &c = v.core();
    ASSERT_EQ(c.visibleLines, 50);
    EXPECT_EQ(v.bar.max, 31999);
    EXPECT_EQ(v.bar.page, 16);
    EXPECT_EQ(c.vScroll.maxPos(), 99950);

    struct SCase {
        const char *what;
        int from, code, thumb, to;
    };
    const SCase cases[] = {
        {"line down", 0, CViewCore::ScrollLineDown, 0, 1},
        {"line up", 500, CViewCore::ScrollLineUp, 0, 499},
        {"line up at the top", 0, CViewCore::ScrollLineUp, 0, 0},
        {"line down at the end", 99950, CViewCore::ScrollLineDown, 0, 99950},
        {"page down keeps a line of the old page", 0, CViewCore::ScrollPageDown, 0, 49},
        {"page up", 1000, CViewCore::ScrollPageUp, 0, 951},
        {"page up near the top", 20, CViewCore::ScrollPageUp, 0, 0},
        {"page down near the end", 99940, CViewCore::ScrollPageDown, 0, 99950},
        {"thumb in the middle", 0, CViewCore::ScrollThumbTrack, 16000, 50000},
        {"thumb at the bar's end", 0, CViewCore::ScrollThumbTrack, 31984, 99950},
        {"thumb past the bar's end", 0, CViewCore::ScrollThumbTrack, 31999, 99950},
        {"bottom", 0, CViewCore::ScrollBottom, 0, 99950},
        {"top", 99950, CViewCore::ScrollTop, 0, 0},
        {"quarter page down", 100, CViewCore::ScrollQuarterPageDown, 0, 112},
        {"quarter page up", 100, CViewCore::ScrollQuarterPageUp, 0, 88},
        {"thumb position changes nothing", 100, CViewCore::ScrollThumbPosition, 5, 100},
    };
    for (const SCase &k : cases) {
        SCOPED_TRACE(k.what);
        c.setTopLine(k.from);
        ASSERT_EQ(c.topLine(), k.from);
        const int repaints = v.h.repaintCount;
        EXPECT_EQ(c.onVScroll(k.code, k.thumb), k.to != k.from);
        EXPECT_EQ(c.topLine(), k.to);
        EXPECT_EQ(v.bar.value, int(k.to * 0.32));
        EXPECT_EQ(c.lineAtY(0), k.to + 1);
        EXPECT_EQ(v.h.repaintCount > repaints, k.to != k.from);
    }
    // At the bottom the last line is on the window's last row.
    c.onVScroll(CViewCore::ScrollBottom, 0);
    EXPECT_EQ(c.lineToY(100000), 49 * 16);
}

TEST(ViewScroll, BottomAndClampsByTheRange)
{
    struct SCase {
        const char *what;
        int lines;
        bool beyondEOF;
        int maxTop;   // the last top line
        int lastRow;  // the last line's row at the bottom
    };
    const SCase cases[] = {
        {"fits the bar", 1000, false, 950, 49},
        {"scaled", 200000, false, 199950, 49},
        {"beyond the end: the last line on the top row", 1000, true, 999, 0},
        {"scaled beyond the end", 200000, true, 199999, 0},
        {"shorter than the window", 20, false, 0, 19},
    };
    for (const SCase &k : cases) {
        SCOPED_TRACE(k.what);
        SLongView v(k.lines, k.beyondEOF);
        CViewCore &c = v.core();
        for (const int code : {int(CViewCore::ScrollBottom), int(CViewCore::ScrollThumbTrack)}) {
            c.setTopLine(0);
            c.onVScroll(code, 1 << 30);  // a thumb far past the bar's end
            EXPECT_EQ(c.topLine(), k.maxTop) << code;
            EXPECT_EQ(c.lineToY(k.lines), k.lastRow * 16) << code;
        }
        // setTopLine and scrollTo clamp to the same range.
        c.setTopLine(-7);
        EXPECT_EQ(c.topLine(), 0);
        c.scrollTo(k.lines * 2, 0);
        EXPECT_EQ(c.topLine(), k.maxTop);
        c.setTopLine(k.lines * 2);
        EXPECT_EQ(c.topLine(), k.maxTop);
        EXPECT_EQ(std::max(0, c.maxTopLine() - 1), k.maxTop);
    }
}

TEST(ViewScroll, ShorterTextPullsTheTopLineBack)
{
    SLongView v(100000);
    CViewCore &c = v.core();
    c.onVScroll(CViewCore::ScrollBottom, 0);
    ASSERT_EQ(c.topLine(), 99950);
    // The text shrinks without the window updating its range first: the
    // next scroll takes the new line count.
    v.h.setText(lineText(1000));
    c.onVScroll(CViewCore::ScrollLineDown, 0);
    EXPECT_EQ(c.topLine(), 950);
    EXPECT_EQ(v.bar.max, 999);
    EXPECT_EQ(v.bar.value, 950);
    // A range update after an edit does the same.
    c.setTopLine(950);
    v.h.setText(lineText(300));
    c.updateScrollBars();
    EXPECT_EQ(c.topLine(), 250);
    EXPECT_EQ(v.bar.value, 250);
}

TEST(ViewScroll, PagesAndTheCursorAtTheEndOfALongText)
{
    SLongView v(100000);
    CViewCore &c = v.core();
    c.setCursorPos(SLayoutPos(3, 0));
    ASSERT_TRUE(c.pageDown(true, false));
    EXPECT_EQ(c.topLine(), 49);
    EXPECT_EQ(c.getCursorPos().line, 52);  // the cursor keeps its row
    // The cursor keys bring a cursor at the end into view with the last
    // line on the last row; a page down there goes to the text's end.
    c.setCursorPos(SLayoutPos(99990, 0));
    c.ensureCursorVisible();
    EXPECT_EQ(c.topLine(), 99950);
    EXPECT_EQ(v.bar.value, int(99950 * 0.32));
    c.pageDown(true, false);
    EXPECT_EQ(c.topLine(), 99950);
    EXPECT_EQ(c.getCursorPos(), c.getEndPos());
    c.pageUp(true, false);
    EXPECT_EQ(c.topLine(), 99950 - 49);
}
