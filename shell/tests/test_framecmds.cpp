// The window commands' decisions: stepping through the recently active
// views, two frames arranged, vertical maximisation, the header/source
// counterpart, the command-line paste text and the output key.
#include "shell/framecmds.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameCommands, RecentViewStepStopsAtEitherEnd)
{
    struct SRow {
        int count, active;
        bool newer;
        int expected;
    };
    const SRow rows[] = {
        {0, -1, true, -1},  // no views
        {0, -1, false, -1},
        {3, 0, true, -1},  // the newest view: nothing newer
        {3, 0, false, 1},
        {3, 1, true, 0},
        {3, 1, false, 2},
        {3, 2, false, -1},  // the oldest view: nothing older
        {3, 2, true, 1},
        {3, -1, true, 2},  // the active view outside the list
        {3, -1, false, 0},
        {1, 0, true, -1},
        {1, 0, false, -1},
        {3, 7, true, 2},  // an index past the list counts as outside it
    };
    for (const SRow &r : rows)
        EXPECT_EQ(recentViewStep(r.count, r.active, r.newer), r.expected)
            << r.count << " views, active " << r.active << (r.newer ? " newer" : " older");
}

TEST(FrameCommands, TwoFramesShareTheClient)
{
    struct SRow {
        QSize client, border;
        bool vertical;
        QRect a, b;
    };
    const SRow rows[] = {
        // Side by side: B takes the odd pixel and loses the border.
        {{801, 600}, {4, 4}, false, {0, 0, 400, 596}, {400, 0, 397, 596}},
        {{800, 601}, {0, 0}, false, {0, 0, 400, 601}, {400, 0, 400, 601}},
        // One above the other.
        {{800, 601}, {4, 4}, true, {0, 0, 796, 300}, {0, 300, 796, 297}},
        {{800, 600}, {0, 0}, true, {0, 0, 800, 300}, {0, 300, 800, 300}},
    };
    for (const SRow &r : rows) {
        const STwoFrameRects got = arrangeTwoRects(r.client, r.border, r.vertical);
        EXPECT_EQ(got.a, r.a) << r.client.width() << "x" << r.client.height() << (r.vertical ? " vertical" : "");
        EXPECT_EQ(got.b, r.b) << r.client.width() << "x" << r.client.height() << (r.vertical ? " vertical" : "");
        // Neither frame reaches past the client nor overlaps the other.
        EXPECT_TRUE(QRect(QPoint(0, 0), r.client).contains(got.a.united(got.b)));
        EXPECT_FALSE(got.a.intersects(got.b));
    }
}

TEST(FrameCommands, VerticalMaximisationKeepsLeftAndWidth)
{
    // A panel docked at the top leaves the available area below it.
    EXPECT_EQ(verticallyMaximized({120, 200, 500, 300}, {0, 32, 1024, 736}), QRect(120, 32, 500, 736));
    EXPECT_EQ(verticallyMaximized({-10, 50, 300, 100}, {0, 0, 1024, 700}), QRect(-10, 0, 300, 700));
}

TEST(FrameCommands, HeaderSourceCandidates)
{
    struct SRow {
        const char *path;
        QStringList expected;
    };
    const SRow rows[] = {
        {"/s/a.h", {"/s/a.cpp", "/s/a.c", "/s/a.cxx"}},
        {"/s/A.H", {"/s/A.cpp", "/s/A.c", "/s/A.cxx"}},  // an upper-case H
        {"/s/a.cpp", {"/s/a.h"}},
        {"/s/a.CXX", {"/s/a.h"}},
        {"/s/a.c", {"/s/a.h"}},
        {"/s/a.hpp", {}},  // no counterpart
        {"/s/a.cc", {}},
        {"/s/h", {}},
        {"", {}},
    };
    for (const SRow &r : rows)
        EXPECT_EQ(headerSourceCandidates(QString::fromLatin1(r.path)), r.expected) << r.path;
}

TEST(FrameCommands, CommandLinePasteText)
{
    struct SRow {
        const char16_t *clipboard, *expected;
    };
    const SRow rows[] = {
        {u"abc", u"abc"},
        {u"abc\r\ndef", u"abc"},
        {u"abc\ndef", u"abc"},
        {u"a\rb", u"a"},
        // A leading line break keeps the whole text (inserted literally).
        {u"\nabc\ndef", u"\nabc\ndef"},
        {u"\r\nx", u"\r\nx"},
        {u"", u""},
        // Key escapes are characters like any other.
        {u"\u00ff\u0025x", u"\u00ff\u0025x"},
    };
    for (const SRow &r : rows)
        EXPECT_EQ(commandLinePasteText(QString::fromUtf16(r.clipboard)), QString::fromUtf16(r.expected));
}

TEST(FrameCommands, OutputKeySteps)
{
    struct SRow {
        bool toBar;
        int frames, active, last;
        EOutputCycle action;
        int index;
    };
    const SRow rows[] = {
        {true, 3, 1, 0, EOutputCycle::ShowBar, -1},
        // In an output view: the next one, wrapping; alone it stays.
        {false, 3, 1, 0, EOutputCycle::Activate, 2},
        {false, 3, 2, 0, EOutputCycle::Activate, 0},
        {false, 1, 0, 0, EOutputCycle::Nothing, -1},
        // Elsewhere: the last output view used, else the first, else a new one.
        {false, 3, -1, 2, EOutputCycle::Activate, 2},
        {false, 3, -1, -1, EOutputCycle::Activate, 0},
        {false, 0, -1, -1, EOutputCycle::CreateView, -1},
        {false, 2, -1, 5, EOutputCycle::Activate, 0},  // a stale last index
    };
    for (const SRow &r : rows) {
        const SOutputCycleStep s = cycleOutputStep(r.toBar, r.frames, r.active, r.last);
        EXPECT_EQ(int(s.action), int(r.action)) << r.frames << " frames, active " << r.active;
        EXPECT_EQ(s.index, r.index) << r.frames << " frames, active " << r.active;
    }
}

}  // namespace
