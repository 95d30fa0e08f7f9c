// Range operations through the line manager of a headless view with wrapping
// on: the text changes as the engine's operation says, the repaired layout
// equals a fresh layout, and undo and redo restore text and layout.

#include "engine/appservices_fake.h"
#include "search/searchpattern.h"
#include "view/viewharness.h"
#include "viewtestutil.h"

#include <functional>
#include <random>

namespace {

// A text whose first lines wrap at width 8.
const char *const kText = "cherry tart\nbanana split\napple\ndate and fig cake\n";

struct RangeFixture {
    explicit RangeFixture(const char *text = kText) : h(QString::fromUtf8(text), testParams())
    {
        h.engine().setNewlineCode(NewlineLf);
        h.engine().clearChangeMarks();
        h.wrap(8);
    }
    CViewLineMgr &m() { return h.mgr(); }
    CViewHarness h;
};

// Runs an operation and checks text, layout, and undo / redo through the manager.
void checkRange(RangeFixture &f, const QString &after, const std::function<void()> &op)
{
    // One undo has to bring this text back, so an operation must record itself as a single undo
    // step.
    const QString before = f.h.text();
    op();
    EXPECT_EQ(f.h.text(), after);
    if (f.m().isLayoutMode()) {
        EXPECT_TABLE_CURRENT(f.m());
    }
    // Filled by undo and redo but not checked. The redo comes last, so the fixture is left with
    // the operation done and a test can run the next one on the result.
    SLayoutPos cursor(1, 0);
    ASSERT_TRUE(f.m().undo(cursor));
    EXPECT_EQ(f.h.text(), before) << "undo";
    if (f.m().isLayoutMode()) {
        EXPECT_TABLE_CURRENT(f.m());
    }
    ASSERT_TRUE(f.m().redo(cursor));
    EXPECT_EQ(f.h.text(), after) << "redo";
    if (f.m().isLayoutMode()) {
        EXPECT_TABLE_CURRENT(f.m());
    }
}

}  // namespace

TEST(RangeOps, SortAndReverseRelayTheWrappedLines)
{
    {
        RangeFixture f;
        // The end of a sort or reverse range is exclusive, so one past the last layout line takes
        // in the whole text.
        const int end = f.m().lineCount() + 1;
        checkRange(f, QStringLiteral("apple\nbanana split\ncherry tart\ndate and fig cake\n"), [&] {
            EXPECT_TRUE(f.m().sortLines(true, 1, end));
        });
    }
    {
        // Layout lines inside wrapped lines are widened to whole logical lines.
        RangeFixture f;
        const int first = f.m().layoutLineOf(2) + 1;  // second segment of line 2
        const int end = f.m().layoutLineOf(3) + 1;    // inside line 3: end searches down to line 4
        checkRange(f, QStringLiteral("cherry tart\napple\nbanana split\ndate and fig cake\n"), [&] {
            f.m().reverseLines(first, end);
        });
    }
    {
        // The sort adds no final line end the text did not have.
        RangeFixture f("b2\na1\nc");
        // Sorted downwards, "c" moves from the end to the top and gains a line end, while "a1"
        // becomes last and gives its own up.
        checkRange(
            f, QStringLiteral("c\nb2\na1"), [&] { EXPECT_TRUE(f.m().sortLines(false, 1, f.m().lineCount() + 1)); });
    }
}

TEST(RangeOps, ShiftLinesReportsTheLastLogicalLine)
{
    CFakeAppServices app;
    CAppServicesScope scope(&app);
    RangeFixture f;
    // Unlike the end of a sort, the last line of a shift is inclusive; a part of a wrapped line
    // shifts the whole line.
    const int last = f.m().layoutLineOf(2) + 1;  // second segment of line 2
    int lastLogical = 0;
    checkRange(f, QStringLiteral("\tcherry tart\n\tbanana split\napple\ndate and fig cake\n"), [&] {
        EXPECT_TRUE(f.m().shiftLines(1, last, false, &lastLogical));
    });
    EXPECT_EQ(lastLogical, 2);

    // A fold head takes its hidden lines along.
    RangeFixture g("a\nb\nc\nd\n");
    ASSERT_TRUE(g.m().foldLines(2, 3));
    ASSERT_TRUE(g.m().isFoldedAt(2));
    int l = 0;
    EXPECT_TRUE(g.m().shiftLines(1, 2, false, &l));
    EXPECT_EQ(l, 3);
    EXPECT_EQ(g.h.text(), QStringLiteral("\ta\n\tb\n\tc\nd\n"));
    EXPECT_TRUE(g.m().isFoldedAt(2));
    EXPECT_TABLE_CURRENT(g.m());
}

TEST(RangeOps, ReplaceInRange)
{
    struct Case {
        const char *name;
        const char *pattern;
        const char *replacement;
        const char *after;
        int count;
    };
    // The count is of replacements, not lines: "a" occurs 1 + 3 + 1 + 3 = 8 times. Turning the
    // five blanks into line ends makes the layout take in new logical lines.
    const Case cases[] = {
        {"same line count", "a", "A", "cherry tArt\nbAnAnA split\nApple\ndAte And fig cAke\n", 8},
        {"lines added", " ", "\n", "cherry\ntart\nbanana\nsplit\napple\ndate\nand\nfig\ncake\n", 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RangeFixture f;
        CSearchPattern p;
        ASSERT_TRUE(p.setPattern(QString::fromUtf8(c.pattern), 0));
        int count = 0;
        checkRange(f, QString::fromUtf8(c.after), [&] {
            EXPECT_TRUE(f.m().replaceInRange(SLayoutPos(1, 0),
                                             f.m().endPos(),
                                             &p,
                                             QString::fromUtf8(c.replacement),
                                             nullptr,
                                             nullptr,
                                             nullptr,
                                             &count));
        });
        EXPECT_EQ(count, c.count);
    }

    // A range from the second segment of line 1 to inside line 2.
    RangeFixture f;
    CSearchPattern p;
    ASSERT_TRUE(p.setPattern(QStringLiteral("a"), 0));
    int count = 0;
    // Layout columns count from the start of their segment. The two positions are (1, 7) and (2,
    // 3) in the text, so the "a" of "tart" and the first of "banana" change and the other two
    // stay.
    SLayoutPos from(f.m().layoutLineOf(1) + 1, 0);  // "tart\n": the segment starts after "cherry "
    SLayoutPos to(f.m().layoutLineOf(2), 3);        // "ban|ana"
    checkRange(f, QStringLiteral("cherry t_rt\nb_nana split\napple\ndate and fig cake\n"), [&] {
        EXPECT_TRUE(f.m().replaceInRange(from, to, &p, QStringLiteral("_"), nullptr, nullptr, nullptr, &count));
    });
    EXPECT_EQ(count, 2);
}

TEST(RangeOps, ResolveIfBlock)
{
    RangeFixture f("top line of text\n#if 0\nlong inactive line\n#else\nlong active line here\n#endif\nend\n");
    bool changed = false;
    const int ifLine = f.m().layoutLineOf(2);
    checkRange(f, QStringLiteral("top line of text\nlong active line here\nend\n"), [&] {
        EXPECT_TRUE(f.m().resolveIfBlock(ifLine, changed));
    });
    EXPECT_TRUE(changed);
    // changed is still true from the call above; a line outside a block must return false and
    // reset it too.
    EXPECT_FALSE(f.m().resolveIfBlock(1, changed));
    EXPECT_FALSE(changed);
}

TEST(RangeOps, MarkingAndPatternForwardsConvertLayoutLines)
{
    CFakeAppServices app;
    CAppServicesScope scope(&app);
    RangeFixture f;
    const QString pat = QStringLiteral("an");
    // Layout lines: every segment of lines 2 … 4.
    const int first = f.m().layoutLineOf(2);
    const int last = f.m().lineCount();
    EXPECT_TRUE(f.m().markMatchingLines(true, pat.constData(), int(pat.size()), first, last, nullptr));
    QString marks;
    for (int l = 1; l <= 4; ++l)
        marks += f.h.engine().isLineGlobalCmdMarked(l) ? u'1' : u'0';
    EXPECT_EQ(marks, QStringLiteral("0101"));
    // With false, the lines that do not contain the word are marked: 1, 2 and 4.
    EXPECT_TRUE(f.m().markLinesContaining(false, QStringList{QStringLiteral("apple")}, 1, last));
    marks.clear();
    for (int l = 1; l <= 4; ++l)
        marks += f.h.engine().isLineGlobalCmdMarked(l) ? u'1' : u'0';
    EXPECT_EQ(marks, QStringLiteral("1101"));

    // "split" lies in the second segment of line 2.
    const QString word = QStringLiteral("split");
    const SLayoutPos from = f.m().toLayout(STextPos(2, 7)), to = f.m().toLayout(STextPos(2, 12));
    EXPECT_TRUE(f.m().matchRegexInRange(from, to, word.constData(), int(word.size()), 0, nullptr));
}

TEST(RangeOps, InsertDocumentAndOpenLines)
{
    {
        RangeFixture f;
        auto src = makeEngine(QStringLiteral("NEW ONE\nNEW TWO "));
        SLayoutPos pos(f.m().layoutLineOf(2), 3);  // "ban|ana split"
        checkRange(f, QStringLiteral("cherry tart\nbanNEW ONE\nNEW TWO ana split\napple\ndate and fig cake\n"), [&] {
            EXPECT_TRUE(f.m().insertDocument(pos, *src));
        });
        // pos moves to the end of the inserted text. The last source line has no line end, so its
        // 8 characters stand before "ana split" and the position is (3, 8).
        EXPECT_EQ(f.m().toLogical(pos), STextPos(3, 8));
    }
    {
        // Outside layout mode the engine's own operations run.
        RangeFixture f("a\nb");
        f.h.unwrap();
        ASSERT_FALSE(f.m().isLayoutMode());
        auto src = makeEngine(QStringLiteral("x\n"));
        SLayoutPos pos(2, 0);
        checkRange(f, QStringLiteral("a\nx\nb"), [&] { EXPECT_TRUE(f.m().insertDocument(pos, *src)); });
        EXPECT_EQ(pos, SLayoutPos(3, 0));
        checkRange(f, QStringLiteral("\na\nx\nb"), [&] { EXPECT_TRUE(f.m().openLineAbove(1)); });
        checkRange(f, QStringLiteral("\na\nx\nb\n"), [&] { EXPECT_TRUE(f.m().openLineBelow(4)); });
        EXPECT_FALSE(f.m().openLineBelow(9));
    }
}

TEST(RangeOps, RandomRangeOperationsKeepTheLayoutAndUndoAll)
{
    CFakeAppServices app;
    CAppServicesScope scope(&app);
    // The fixed seed makes a failing step repeatable. The text has an empty line and no final line
    // end, so random ranges can meet both.
    std::mt19937 rng(7);
    RangeFixture f("one two three four\nfive\nsix seven eight nine ten\n\neleven\ntwelve thirteen fourteen");
    const QString original = f.h.text();
    CSearchPattern p;
    ASSERT_TRUE(p.setPattern(QStringLiteral("e"), 0));
    int steps = 0;
    for (int i = 0; i < 40; ++i) {
        // Read anew for each step, because the operations change the number of layout lines. b is
        // at most three lines below a and is cut to the last line.
        const int n = f.m().lineCount();
        const int a = int(rng() % unsigned(n)) + 1;
        const int b = std::min(n, a + int(rng() % 4u));
        bool changed = true;
        switch (rng() % 5u) {
        case 0:
            changed = f.m().sortLines(rng() % 2u == 0, a, b + 1);
            break;
        case 1:
            f.m().reverseLines(a, b + 1);
            // reverseLines() returns no result, so its range decides whether the step counts.
            changed = a < b + 1 && f.m().logicalLineOf(a) > 0;
            break;
        case 2:
            changed = f.m().shiftLines(a, b, rng() % 2u == 0);
            break;
        case 3: {
            int count = 0;
            changed = f.m().replaceInRange(SLayoutPos(a, 0),
                                           SLayoutPos(b, int(rng() % 3u)),
                                           &p,
                                           rng() % 2u ? QStringLiteral("E\n") : QStringLiteral(""),
                                           nullptr,
                                           nullptr,
                                           nullptr,
                                           &count)
                      && count > 0;
            break;
        }
        default: {
            auto src = makeEngine(QStringLiteral("in\nserted "));
            SLayoutPos pos(a, int(rng() % 3u));
            changed = f.m().insertDocument(pos, *src);
            break;
        }
        }
        SCOPED_TRACE(i);
        EXPECT_TABLE_CURRENT(f.m());
        if (changed)
            ++steps;
    }
    const QString edited = f.h.text();
    SLayoutPos cursor(1, 0);
    // Runs until canUndo() says no, since steps is not a count of undo records. A failing undo
    // ends the test here, as the loop might otherwise not stop.
    while (f.m().canUndo()) {
        ASSERT_TRUE(f.m().undo(cursor));
        EXPECT_TABLE_CURRENT(f.m());
    }
    EXPECT_EQ(f.h.text(), original);
    while (f.m().canRedo()) {
        ASSERT_TRUE(f.m().redo(cursor));
        EXPECT_TABLE_CURRENT(f.m());
    }
    EXPECT_EQ(f.h.text(), edited);
    // Makes sure that enough of the 40 steps really edited the text for the undo and redo checks
    // to mean something.
    EXPECT_GT(steps, 10);
}
