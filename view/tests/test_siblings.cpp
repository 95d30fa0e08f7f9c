// The panes of a split window: every manager over an engine repairs its own
// layout lines when another manager over the same engine edits, undoes or
// redoes, multi-line changes included, and its owner hears of it.

#include "engine/appservices_fake.h"
#include "search/searchpattern.h"
#include "view/viewharness.h"
#include "viewtestutil.h"

#include <random>

namespace {

struct SiblingFixture {
    SiblingFixture()
        : h(QStringLiteral("one two three four\nfive\nsix seven eight nine ten\n\neleven\ntwelve thirteen fourteen\n"),
            testParams())
    {
        h.engine().setNewlineCode(NewlineLf);
        h.wrap(8);
        narrow = std::make_unique<CViewLineMgr>(&h.engine());
        narrow->setLayoutParams(testParams());
        narrow->rebuild(true, 5, true, true);
        plain = std::make_unique<CViewLineMgr>(&h.engine());
        plain->setLayoutParams(testParams());
        plain->rebuild(false, 0, true, true);
    }
    CViewLineMgr &m() { return h.mgr(); }
    CViewHarness h;
    std::unique_ptr<CViewLineMgr> narrow;  // another pane, wrapped narrower
    std::unique_ptr<CViewLineMgr> plain;   // another pane without wrapping
};

}  // namespace

TEST(SplitPanes, AManagerHearsItsEngineOnlyWhileItLives)
{
    SiblingFixture f;
    int heard = 0;
    {
        CViewLineMgr extra(&f.h.engine());
        extra.foreignEditHandler = [&](int, int, int, int) { ++heard; };
        SLayoutPos at(1, 0);
        ASSERT_TRUE(f.m().insertText(at, QStringLiteral("x")));
        EXPECT_EQ(heard, 2);
    }
    // Gone: an edit reaches the managers that are left only.
    SLayoutPos at(1, 0);
    ASSERT_TRUE(f.m().insertText(at, QStringLiteral("y")));
    EXPECT_EQ(heard, 2);
    EXPECT_TABLE_CURRENT(*f.narrow);
    // A manager of another engine hears nothing of this one.
    auto other = makeEngine(QStringLiteral("x"));
    CViewLineMgr elsewhere(other.get());
    elsewhere.foreignEditHandler = [&](int, int, int, int) { ++heard; };
    ASSERT_TRUE(f.m().insertText(at, QStringLiteral("z")));
    EXPECT_EQ(heard, 2);
}

TEST(SplitPanes, EditsUndoAndRedoInOnePaneRepairTheOthers)
{
    SiblingFixture f;
    std::vector<std::tuple<int, int, int, int>> heard;
    f.narrow->foreignEditHandler = [&](int phase, int first, int n, int o) { heard.emplace_back(phase, first, n, o); };
    // A multi-line insertion in the wrapped pane (the engine's change
    // signal stays silent for it).
    SLayoutPos at(1, 4);
    ASSERT_TRUE(f.m().insertText(at, QStringLiteral("A\nB\nC ")));
    EXPECT_TABLE_CURRENT(*f.narrow);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0], std::make_tuple(0, 1, 2, 0));
    EXPECT_EQ(heard[1], std::make_tuple(1, 1, 2, 0));
    // A deletion over several lines made through the narrow pane.
    SLayoutPos from(2, 0), to(f.narrow->layoutLineOf(5), 2);
    ASSERT_TRUE(f.narrow->deleteText(from, to));
    EXPECT_TABLE_CURRENT(f.m());
    EXPECT_TABLE_CURRENT(*f.narrow);
    // A replacement through the pane without wrapping.
    SLayoutPos ne;
    ASSERT_TRUE(f.plain->replaceText(SLayoutPos(2, 1), SLayoutPos(3, 2), ne, QStringLiteral("x\ny\nz")));
    EXPECT_TABLE_CURRENT(f.m());
    EXPECT_TABLE_CURRENT(*f.narrow);
    // Undo and redo through any pane.
    SLayoutPos cursor(1, 0);
    while (f.m().canUndo()) {
        ASSERT_TRUE(f.m().undo(cursor));
        EXPECT_TABLE_CURRENT(*f.narrow);
    }
    while (f.plain->canRedo()) {
        ASSERT_TRUE(f.plain->redo(cursor));
        EXPECT_TABLE_CURRENT(f.m());
        EXPECT_TABLE_CURRENT(*f.narrow);
    }
}

TEST(SplitPanes, RandomEditsInEitherPaneKeepBothLayoutsCurrent)
{
    CFakeAppServices app;
    CAppServicesScope scope(&app);
    SiblingFixture f;
    // The narrow pane has a fold that the other pane does not.
    ASSERT_TRUE(f.narrow->foldLines(f.narrow->layoutLineOf(3), f.narrow->layoutLineOf(5) - 1));
    CSearchPattern p;
    ASSERT_TRUE(p.setPattern(QStringLiteral("e"), 0));
    std::mt19937 rng(11);
    for (int i = 0; i < 60; ++i) {
        SCOPED_TRACE(i);
        CViewLineMgr &m = (rng() % 3u == 0) ? *f.narrow : (rng() % 2u ? f.m() : *f.plain);
        const int n = m.lineCount();
        const int a = int(rng() % unsigned(n)) + 1;
        const int b = std::min(n, a + int(rng() % 3u));
        switch (rng() % 6u) {
        case 0: {
            SLayoutPos pos(a, int(rng() % 4u));
            m.insertText(pos, rng() % 2u ? QStringLiteral("new\nlines\n") : QStringLiteral("w "));
            break;
        }
        case 1: {
            SLayoutPos from(a, 0);
            m.deleteText(from, SLayoutPos(b, int(rng() % 3u)));
            break;
        }
        case 2: {
            SLayoutPos ne;
            m.replaceText(SLayoutPos(a, 1), SLayoutPos(b, 1), ne, QStringLiteral("R\nS"));
            break;
        }
        case 3:
            m.shiftLines(a, b, rng() % 2u == 0);
            break;
        case 4: {
            int count = 0;
            m.replaceInRange(
                SLayoutPos(a, 0), SLayoutPos(b, 2), &p, QStringLiteral("E\n"), nullptr, nullptr, nullptr, &count);
            break;
        }
        default: {
            SLayoutPos cursor(1, 0);
            if (rng() % 2u)
                m.undo(cursor);
            else
                m.redo(cursor);
            break;
        }
        }
        EXPECT_TABLE_CURRENT(f.m());
        EXPECT_TABLE_CURRENT(*f.narrow);
    }
}
