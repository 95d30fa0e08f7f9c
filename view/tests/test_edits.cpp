// Edits through the line manager: the layout lines they touch are repaired
// to exactly what a full layout gives, folds keep their heads, undo and redo
// repair the table too, spacers and comparison alignment.

#include "view/layoutpos.h"
#include "viewtestutil.h"

#include <QDir>
#include <QFile>
#include <random>
#include <unistd.h>

namespace {
// Checks that edits made through CViewLineMgr leave the engine text, the caller's position and the
// table of layout records in step. A typical test lays a small text out with rebuild, edits it
// through the manager and compares all three; dumpTable against freshTable shows whether the
// repaired table equals a newly built one. Positions count layout lines from 1, while table() and
// insertRecord count records from 0. One logical line may span several layout lines, so fold heads
// are found with lastSegmentOf(layoutLineOf(n)).
QString numbered(int n, const QString &pattern = QStringLiteral("line %1 of the test text\n"))
{
    QString s;
    for (int i = 1; i <= n; ++i)
        s += pattern.arg(i);
    return s;
}
}  // namespace

TEST(Edits, TypingIntoAWrappedLineMovesTheOverflow)
{
    auto e = makeEngine(QStringLiteral("abcdefghijklmnopqrst\nnext\n"));
    CViewLineMgr m(e.get());
    m.setLayoutParams(testParams());
    m.rebuild(true, 10);
    ASSERT_EQ(m.lineCount(), 3);  // 10 + 10 with the newline + next
    SLayoutPos p(1, 0);
    // The text grows to 22 characters and wraps as "XYabcdefgh", "ijklmnopqr", "st", which adds
    // one layout line. The position is passed by reference and comes back after the Y.
    ASSERT_TRUE(m.insertText(p, QStringLiteral("XY")));
    EXPECT_EQ(p, SLayoutPos(1, 2));
    EXPECT_EQ(m.lineCount(), 4);
    EXPECT_EQ(toStd(m.getLineString(2)), "ijklmnopqr");
    EXPECT_EQ(toStd(m.getLineString(3)), "st\n");
    EXPECT_TABLE_CURRENT(m);
    // A newline splits the logical line; the lines below are renumbered.
    SLayoutPos q(2, 5);
    ASSERT_TRUE(m.insertText(q, QStringLiteral("\n")));
    EXPECT_EQ(q, SLayoutPos(3, 0));
    EXPECT_EQ(m.logicalLineOf(m.lineCount()), 3);
    EXPECT_TABLE_CURRENT(m);
}

TEST(Edits, NewlineInAFoldHeadKeepsTheFold)
{
    auto e = makeEngine(numbered(8));
    CViewLineMgr m(e.get());
    m.setLayoutParams(testParams());
    m.rebuild(true, 10);
    const int head = m.lastSegmentOf(m.layoutLineOf(2));
    ASSERT_TRUE(m.foldLines(head, m.layoutLineOf(6) - 1));  // hides 3-5
    SLayoutPos p(m.layoutLineOf(2), 3);
    ASSERT_TRUE(m.insertText(p, QStringLiteral("\n")));
    // The new second half of line 2 (now line 3) heads the fold over 4-6.
    const int newHead = m.lastSegmentOf(m.layoutLineOf(3));
    EXPECT_TRUE(m.lineFlags(newHead) & LayoutFlags::FoldHead);
    EXPECT_FALSE(m.isFoldedAt(m.layoutLineOf(2)));
    EXPECT_EQ(m.logicalLineOf(newHead + 1), 7);
    EXPECT_TABLE_CURRENT(m);
}

TEST(Edits, InsertOnASpacerLineGoesToTheNextTextLine)
{
    auto e = makeEngine(QStringLiteral("a\nb\nc\n"));
    CViewLineMgr m(e.get());
    m.setLayoutParams(testParams());
    m.rebuild(true, -1);
    m.insertRecord(1, SLayoutLine());
    m.insertRecord(1, SLayoutLine());
    SLayoutPos p(3, 0);
    ASSERT_TRUE(m.insertText(p, QStringLiteral("X")));
    EXPECT_EQ(toStd(e->lineString(2)), "Xb\n");
    EXPECT_EQ(p, SLayoutPos(2, 1));
    EXPECT_EQ(m.lineCount(), 3);  // the spacer run was laid out anew
}

TEST(Edits, OpenLineBelowAMiddleSegmentSplitsTheLogicalLine)
{
    auto e = makeEngine(QStringLiteral("abcdefghijklmnopqrstuvwxyz\n"));
    // Keeps the line ends in the expected strings below to a plain "\n".
    e->setNewlineCode(NewlineLf);
    CViewLineMgr m(e.get());
    m.setLayoutParams(testParams());
    m.rebuild(true, 10);
    ASSERT_TRUE(m.openLineBelow(2));
    EXPECT_EQ(toStd(e->lineString(1)), "abcdefghijklmnopqrst\n");
    EXPECT_EQ(toStd(e->lineString(2)), "uvwxyz\n");
    EXPECT_TABLE_CURRENT(m);
}

TEST(Edits, FoldAndUnfoldRestoreTheRecordsOfALayout)
{
    auto e = makeEngine(numbered(12));
    CViewLineMgr m(e.get());
    m.setLayoutParams(testParams());
    m.rebuild(true, 10);
    const std::string before = dumpTable(m);
    const int head = m.lastSegmentOf(m.layoutLineOf(4));
    ASSERT_TRUE(m.foldLines(head, m.layoutLineOf(10) - 1));
    EXPECT_TRUE(m.isFoldedAt(m.layoutLineOf(4)));
    EXPECT_TRUE(m.unfoldAt(m.layoutLineOf(4)));
    EXPECT_EQ(dumpTable(m), before);
    // Two folds opened by one range, bottom first.
    m.foldLines(m.lastSegmentOf(m.layoutLineOf(8)), m.layoutLineOf(11) - 1);
    m.foldLines(m.lastSegmentOf(m.layoutLineOf(2)), m.layoutLineOf(5) - 1);
    // The end is one past the last layout line, counted after both folds have shortened the table.
    m.unfoldRange(1, m.lineCount() + 1);
    EXPECT_EQ(dumpTable(m), before);
}

TEST(Edits, FoldStateRuns)
{
    auto e = makeEngine(numbered(23, QStringLiteral("%1\n")));
    CViewLineMgr m(e.get());
    m.setLayoutParams(testParams());
    m.rebuild(true, -1);
    ASSERT_TRUE(m.foldLines(11, 20));
    std::vector<int> state;
    m.saveFoldState(state, 1, m.lineCount() + 1);
    // Positive runs are open lines, negative runs are folds counted with their head and hidden
    // lines: 1-10 open, 11-20 folded under 11, 21-23 open, which adds up to 23.
    EXPECT_EQ(state, (std::vector<int>{10, -10, 3}));
}

TEST(Edits, UndoAndRedoKeepTheTableCurrent)
{
    auto e = makeEngine(numbered(30));
    CViewLineMgr m(e.get());
    m.setLayoutParams(testParams(4, true));
    m.rebuild(true, 12);
    m.foldLines(m.lastSegmentOf(m.layoutLineOf(20)), m.layoutLineOf(25) - 1);
    // The fixed seed gives the same edits in every run, so a step number in a failure message can
    // be reproduced.
    std::mt19937 rng(7);
    const QString inserts[] = {
        QStringLiteral("x"), QStringLiteral("\n"), QStringLiteral("long words here\nand more"), QStringLiteral("\t")};
    int edits = 0;
    for (int step = 0; step < 400; ++step) {
        const int op = int(rng() % 5);
        const int lines = m.lineCount();
        SLayoutPos p(1 + int(rng() % unsigned(lines)), 0);
        // The max keeps the modulo from dividing by zero on a line of length 0.
        p.offset = int(rng() % unsigned(std::max(1, m.lineLength(p.line))));
        if (op <= 1) {
            const QString ins = inserts[rng() % 4];
            m.insertText(p, ins);
            ++edits;
        } else if (op == 2) {
            // The end lies up to two layout lines further down, at offset 2. On the same line it
            // can fall at or before p, and the comparison below skips that case.
            SLayoutPos to(std::min(lines, p.line + int(rng() % 3)), 2);
            if (p < to && m.deleteText(p, to))
                ++edits;
        } else if (op == 3 && m.canUndo()) {
            SLayoutPos c(1, 0);
            ASSERT_TRUE(m.undo(c));
        } else if (m.canRedo()) {
            SLayoutPos c(1, 0);
            ASSERT_TRUE(m.redo(c));
        }
        // Comparing after each step, not just at the end, names the first operation that broke the
        // table.
        ASSERT_EQ(dumpTable(m), freshTable(m)) << "step " << step << " op " << op;
        int folds = 0;
        for (int i = 0; i < m.table().size(); ++i)
            folds += (m.table().get(i).flags & LayoutFlags::FoldHead) ? 1 : 0;
        // Only one fold was made, so an edit may open it but must not leave two heads, for example
        // when it splits the head line.
        ASSERT_LE(folds, 1) << "step " << step << " op " << op << " " << dumpTable(m);
    }
    // Makes sure the loop really edited, since refused deletions are not counted.
    EXPECT_GT(edits, 20);
    while (m.canUndo()) {
        SLayoutPos c(1, 0);
        m.undo(c);
    }
    EXPECT_EQ(toStd(e->text()), toStd(numbered(30)));
    EXPECT_TABLE_CURRENT(m);
}

TEST(Edits, AppendTextLeavesTheTableCurrent)
{
    auto e = makeEngine(QStringLiteral("first line that wraps here\nsecond"));
    CViewLineMgr m(e.get());
    m.setLayoutParams(testParams());
    m.rebuild(true, 10);
    // "second" has no line end yet, so this lengthens it to 19 characters and the line needs
    // another segment.
    ASSERT_TRUE(m.appendText(QStringLiteral(" continues on")));
    EXPECT_TABLE_CURRENT(m);
    ASSERT_TRUE(m.appendText(QStringLiteral("\n")));
    EXPECT_TABLE_CURRENT(m);
    // The last line is closed by now, so this text has to start a new logical line.
    ASSERT_TRUE(m.appendText(QStringLiteral("third line\n")));
    EXPECT_TABLE_CURRENT(m);
    EXPECT_EQ(m.logicalLineOf(m.lineCount()), e->lineCount());
}

TEST(Edits, DeletingLinesTakesTheirImageRowsAlong)
{
    auto e = makeEngine(QStringLiteral("a\nb\n{{img}}\nc\n{{img}}\n"));
    CViewLineMgr m(e.get());
    SLayoutParams p = testParams();
    p.dispImage = true;
    p.lineHeight = 10;
    m.setLayoutParams(p);
    m.imageHeightProvider = [&](int line) { return e->lineString(line).startsWith(QStringLiteral("{{")) ? 25 : 0; };
    m.rebuild(true, -1);
    EXPECT_EQ(dumpTable(m), "1:0+2 2:0+2 3:0+8 0:0+0I 0:0+0I 0:0+0I 4:0+2 5:0+8 0:0+0I 0:0+0I 0:0+0I ");
    SLayoutPos from(m.layoutLineOf(3), 0);
    ASSERT_TRUE(m.deleteText(from, m.endPos()));
    EXPECT_EQ(dumpTable(m), "1:0+2 2:0+2 ");
    EXPECT_TABLE_CURRENT(m);
}

TEST(Edits, EnterNearTheTopShiftsLaterLinesLazily)
{
    auto e = makeEngine(numbered(2000));
    CViewLineMgr m(e.get());
    m.setLayoutParams(testParams());
    m.rebuild(true, 10);
    const int before = m.lineCount();
    SLayoutPos p(3, 2);
    ASSERT_TRUE(m.insertText(p, QStringLiteral("\n")));
    // The gap stands at the edit; the records behind it read renumbered.
    EXPECT_LT(m.table().gapPosition(), 10);
    EXPECT_EQ(m.logicalLineOf(m.lineCount()), 2001);
    EXPECT_EQ(m.lineCount(), before + 1);
    EXPECT_TABLE_CURRENT(m);
}

TEST(Edits, AlignWithInsertsSpacersOnTheShorterSide)
{
    auto a = makeEngine(QStringLiteral("same\na2\na3\na4\na5\n"));
    auto b = makeEngine(QStringLiteral("same\nb2\nb3\n"));
    CViewLineMgr ma(a.get()), mb(b.get());
    ma.setLayoutParams(testParams());
    mb.setLayoutParams(testParams());
    // The single run pairs the two "same" lines. Below it one side has four lines and the other
    // two, so two spacers bring the shorter side to five.
    ma.alignWith(0, &mb, {SViewMatchRun{1, 1, 1}});
    EXPECT_EQ(ma.partner, &mb);
    EXPECT_EQ(mb.partner, &ma);
    EXPECT_EQ(ma.lineCount(), 5);
    EXPECT_EQ(mb.lineCount(), 5);
    EXPECT_EQ(dumpTable(mb), "1:0+5 2:0+3 3:0+3 0:0+0 0:0+0 ");
    // Clearing removes the spacers again.
    mb.clearSpacersAndMarks(1, 4);
    EXPECT_EQ(mb.lineCount(), 3);
}

TEST(Edits, SplitAndSwapCells)
{
    auto e = makeEngine(QStringLiteral("aa,bb,cc\n'x1,y\nr1\nr2\n"));
    CViewLineMgr m(e.get());
    SLayoutParams p = testParams();
    m.setLayoutParams(p);
    SLayoutPos pos(1, 3);                 // in the middle cell
    EXPECT_FALSE(m.swapCell(pos, true));  // only in the cell view mode
    p.csvViewMode = true;
    m.setLayoutParams(p);
    ASSERT_TRUE(m.swapCell(pos, true));
    EXPECT_EQ(toStd(e->lineString(1)), "aa,cc,bb\n");
    EXPECT_EQ(pos, SLayoutPos(1, 6));  // the cursor follows bb
    SLayoutPos last(1, 7);
    EXPECT_FALSE(m.swapCell(last, true));
    EXPECT_EQ(toStd(e->lineString(1)), "aa,cc,bb\n");
    // Swapping back moves bb to offset 3. The position was at offset 1 within the cell but comes
    // back at the cell's start.
    ASSERT_TRUE(m.swapCell(last, false));
    EXPECT_EQ(toStd(e->lineString(1)), "aa,bb,cc\n");
    EXPECT_EQ(last, SLayoutPos(1, 3));
    // A cell that begins with an apostrophe is closed and reopened.
    ASSERT_TRUE(m.splitCell(SLayoutPos(2, 2)));
    EXPECT_EQ(toStd(e->lineString(2)), "'x','1,y\n");
    ASSERT_TRUE(m.splitCell(SLayoutPos(1, 1)));
    EXPECT_EQ(toStd(e->lineString(1)), "a,a,bb,cc\n");
    // Split at one column over several lines: one undo step.
    m.splitCellsInColumn(3, 4, 2);
    EXPECT_EQ(toStd(e->lineString(3)), "r,1\n");
    EXPECT_EQ(toStd(e->lineString(4)), "r,2\n");
    SLayoutPos c(1, 0);
    ASSERT_TRUE(m.undo(c));
    EXPECT_EQ(toStd(e->lineString(3)), "r1\n");
    EXPECT_EQ(toStd(e->lineString(4)), "r2\n");
}

TEST(Edits, SaveRangeWritesTheLogicalLinesUnderLayoutLines)
{
    auto e = makeEngine(QStringLiteral("first line that wraps\nsecond\nthird\n"));
    e->setNewlineCode(NewlineLf);
    CViewLineMgr m(e.get());
    m.setLayoutParams(testParams());
    m.rebuild(true, 10);
    const QString path = QDir::temp().filePath(QStringLiteral("zn_view_saverange_%1.txt").arg(getpid()));
    // Layout lines 1-3 are the first logical line, 4 is "second".
    ASSERT_TRUE(m.saveRange(1, m.layoutLineOf(3), path, false)) << toStd(e->lastSaveError());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), "first line that wraps\nsecond\n");
    f.close();
    QFile::remove(path);
}
