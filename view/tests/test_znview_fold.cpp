// Folds of the text window: which lines each fold command hides, where the
// caret ends up, the section moves, and laying the lines out again for a
// wrap mode (on a command and on a resize).

#include "test_znview_support.h"

#include "view/viewlinemgr.h"

#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

using namespace znviewtest;

namespace {

// The logical lines the table shows, "1 3 5".
std::string visible(CZnView &v)
{
    CViewLineMgr *m = v.lineMgr();
    QStringList out;
    for (int n = 1; n <= m->lineCount(); ++n)
        out << QString::number(m->isLayoutMode() ? m->logicalLineOf(n) : n);
    return out.join(u' ').toStdString();
}

std::string caret(CZnView &v)
{
    const STextPos p = v.lineMgr()->toLogical(v.viewCore().getCursorPos());
    return QStringLiteral("%1,%2").arg(p.line).arg(p.offset).toStdString();
}

void putCaret(CZnView &v, int logicalLine, int offset)
{
    v.viewCore().cancelSelection();
    v.viewCore().setCursorPos(v.lineMgr()->toLayout(STextPos(logicalLine, offset)));
    v.updateBracketHighlight();
}

const QString kHeadings = QStringLiteral("■A\ntext\n●a1\ntext\n●a2\n■B\ntext\n");

}  // namespace

TEST(ZnViewFold, RegionAtTheCaretFoldsBlocksOfThreeLinesOrMore)
{
    struct SCase {
        const char *name;
        const char *text;
        int line, offset;
        const char *after;
    };
    const SCase cases[] = {
        // The closing brace on the next line: nothing to hide.
        {"two-line block", "f() {\n}\nx\n", 1, 0, "1 2 3"},
        {"three-line block keeps its closing line", "f() {\n a;\n}\nx\n", 1, 0, "1 3 4"},
        // From the closing brace the block folds upwards, the caret staying on it.
        {"from the closing brace", "f() {\n a;\n b;\n}\n", 4, 0, "1 4"},
        {"heading to the next of its level", "■A\nx\n■B\ny\n", 1, 0, "1 3 4"},
        {"heading directly before the next", "■A\n■B\ny\n", 1, 0, "1 2 3"},
        {"last heading to the end", "x\n■A\ny\nz\n", 2, 0, "1 2"},
        {"#if branch to its #else", "#if A\na\nb\n#else\nc\n#endif\n", 1, 0, "1 4 5 6"},
        {"plain text", "a\nb\nc\n", 1, 0, "1 2 3"},
    };
    for (const SCase &c : cases) {
        SViewFixture f(QString::fromUtf8(c.text), QStringLiteral("CPP"), QSize(400, 300));
        putCaret(*f.view, c.line, c.offset);
        f.view->foldRegions(0, false);
        EXPECT_EQ(visible(*f.view), c.after) << c.name;
    }
}

TEST(ZnViewFold, HeadingLevelsLeaveTheHeadingsOfTheLevelAndAbove)
{
    struct SCase {
        int level;
        const char *after;
    };
    const SCase cases[] = {
        {1, "1 6"},
        {2, "1 3 5 6"},
        {3, "1 3 5 6"},
    };
    for (const SCase &c : cases) {
        SViewFixture f(kHeadings, QStringLiteral("TEXT"), QSize(400, 300));
        putCaret(*f.view, 4, 2);
        f.view->foldRegions(c.level, false);
        EXPECT_EQ(visible(*f.view), c.after) << "level " << c.level;
        // The caret goes to the start of the line that shows its old line.
        EXPECT_EQ(f.view->lineMgr()->toLogical(f.view->viewCore().getCursorPos()).offset, 0);
        // A second level command first opens every fold.
        f.view->foldRegions(2, false);
        EXPECT_EQ(visible(*f.view), "1 3 5 6");
        f.view->unfoldAll();
        EXPECT_EQ(visible(*f.view), "1 2 3 4 5 6 7");
    }
}

TEST(ZnViewFold, IndentLevelsNeverMakeEmptyLinesHeads)
{
    // Tab width 4: two spaces are a partial run (level 1), four spaces level 2.
    const QString text = QStringLiteral("a\n\tb\n\n\tc\nd\n  e\n    f\n\tg\n");
    SViewFixture f(text, QStringLiteral("TEXT"), QSize(400, 300));
    f.ts->ints[TI::tabWidth] = 4;
    const int levels[] = {1, 2, 255, 2, 1, 1, 2, 2};
    for (int l = 1; l <= 8; ++l)
        EXPECT_EQ(f.view->getIndentLevel(l), levels[l - 1]) << "line " << l;
    f.view->foldRegions(1, true);
    EXPECT_EQ(visible(*f.view), "1 5 6");
    // Again on the folded caret line: only its section, by level 2 (the
    // empty line goes with the line above it).
    f.view->foldLevelOrUnfold(2);
    EXPECT_EQ(visible(*f.view), "1 2 4 5 6");
    putCaret(*f.view, 2, 1);
    f.view->foldLevelOrUnfold(0);
    EXPECT_EQ(visible(*f.view), "1 2 3 4 5 6");
}

TEST(ZnViewFold, LevelOverTheSelectionFoldsOnlyThere)
{
    SViewFixture f(kHeadings + QStringLiteral("●b1\ntext\n"), QStringLiteral("TEXT"), QSize(400, 300));
    // Lines 1-5 selected (the end at offset 0 of line 6 does not count).
    f.view->viewCore().selectRange(SLayoutPos(1, 0), SLayoutPos(6, 0), true, false);
    f.view->foldRegions(1, false);
    EXPECT_EQ(visible(*f.view), "1 6 7 8 9");
    EXPECT_EQ(f.view->viewCore().selectionKind, SelectionNone);
}

TEST(ZnViewFold, FoldLinesPutsACaretBelowTheHeadRightAfterIt)
{
    struct SCase {
        const char *name;
        int line, offset;
        const char *after;
    };
    const SCase cases[] = {
        {"above the head stays", 2, 1, "2,1"},
        {"on the head stays", 3, 1, "3,1"},
        {"inside the fold", 5, 1, "7,0"},
        {"below the fold", 9, 1, "7,0"},
    };
    for (const SCase &c : cases) {
        SViewFixture f(
            QStringLiteral("l1\nl2\nl3\nl4\nl5\nl6\nl7\nl8\nl9\nl10\n"), QStringLiteral("TEXT"), QSize(400, 300));
        putCaret(*f.view, c.line, c.offset);
        f.view->foldLines(7, 3);
        EXPECT_EQ(visible(*f.view), "1 2 3 7 8 9 10") << c.name;
        EXPECT_EQ(caret(*f.view), c.after) << c.name;
    }
}

TEST(ZnViewFold, TopLevelFoldsUnderLineOneAndEachUnindentedLine)
{
    const QString text = QStringLiteral("  x\n  y\n// c\n#define Q\nint main()\n{\n    return 0;\n}\n\nvoid g();\n");
    SViewFixture f(text, QStringLiteral("CPP"), QSize(400, 300));
    f.view->foldToTopLevel();
    // Lines 2-4 under line 1; '{', '}' and "void" lines head their own.
    EXPECT_EQ(visible(*f.view), "1 5 6 8 10");
    f.view->unfoldAtCursor();
    EXPECT_EQ(visible(*f.view), "1 2 3 4 5 6 8 10");
}

TEST(ZnViewFold, BracketPartnerFoldsAndUnfoldOpensTheFoldAbove)
{
    SViewFixture f(QStringLiteral("f() {\n a;\n b;\n}\nx\n"), QStringLiteral("CPP"), QSize(400, 300));
    putCaret(*f.view, 4, 0);
    f.view->foldToMatchingBracket();
    EXPECT_EQ(visible(*f.view), "1 4 5");
    EXPECT_EQ(caret(*f.view), "1,4");
    EXPECT_TRUE(f.view->isLineFolded(1));
    // From the line below a fold head, the fold above opens.
    putCaret(*f.view, 4, 0);
    EXPECT_TRUE(f.view->canUnfoldAtCursor());
    f.view->unfoldAtCursor();
    EXPECT_EQ(visible(*f.view), "1 2 3 4 5");
    EXPECT_EQ(caret(*f.view), "4,0");
}

// Ctrl+Left at the start of a line folds and unfolds instead of moving the
// caret; elsewhere, with a selection or with "collapseTolH" off it steps a
// word back.
TEST(ZnViewFold, CtrlLeftAtALineStartFoldsAndUnfolds)
{
    const QString block = QStringLiteral("f() {\n a;\n b;\n}\nx\n");
    struct SCase {
        const char *name;
        QString text;
        int line, offset;
        int presses;
        bool setting;
        const char *after;
        const char *caretAfter;
    };
    const SCase cases[] = {
        {"a block starting on the line folds", block, 1, 0, 1, true, "1 4 5", "1,0"},
        {"a second press opens it again", block, 1, 0, 2, true, "1 2 3 4 5", "1,0"},
        {"below a fold the fold above opens", block, 1, 0, 0, true, "1 2 3 4 5", "4,0"},
        {"a heading folds its section", QStringLiteral("■A\nx\n■B\ny\n"), 1, 0, 1, true, "1 3 4", "1,0"},
        {"a tag that begins the line folds",
         QStringLiteral("  <ul>\n a;\n b;\n</ul>\nx\n"),
         1,
         0,
         1,
         true,
         "1 4 5",
         "1,0"},
        {"a brace after a '<' within the line folds",
         QStringLiteral("a <b {\n a;\n b;\n}\nx\n"),
         1,
         0,
         1,
         true,
         "1 4 5",
         "1,0"},
        {"a brace after a tag without its end folds",
         QStringLiteral("<b> {\n a;\n b;\n}\nx\n"),
         1,
         0,
         1,
         true,
         "1 4 5",
         "1,0"},
        {"not at the line start: a word back", block, 2, 3, 1, true, "1 2 3 4 5", "2,2"},
        {"a line without a block: a word back", block, 5, 0, 1, true, "1 2 3 4 5", "4,0"},
        {"setting off: a word back", block, 1, 0, 1, false, "1 2 3 4 5", "1,0"},
    };
    const bool old = globals().bools[GB::collapseTolH];
    for (const SCase &c : cases) {
        globals().bools[GB::collapseTolH] = c.setting;
        SViewFixture f(c.text, QStringLiteral("CPP"), QSize(400, 300));
        f.view->setFocus();
        if (c.presses == 0) {
            // Folded first, then the key from the line under the head.
            f.view->foldLines(1, 4);
            putCaret(*f.view, 4, 0);
            QTest::keyClick(f.view.get(), Qt::Key_Left, Qt::ControlModifier);
        } else {
            putCaret(*f.view, c.line, c.offset);
            for (int i = 0; i < c.presses; ++i)
                QTest::keyClick(f.view.get(), Qt::Key_Left, Qt::ControlModifier);
        }
        EXPECT_EQ(visible(*f.view), c.after) << c.name;
        EXPECT_EQ(caret(*f.view), c.caretAfter) << c.name;
    }
    globals().bools[GB::collapseTolH] = old;
    // A stream selection is not folded: the key cancels it.
    SViewFixture f(block, QStringLiteral("CPP"), QSize(400, 300));
    f.view->viewCore().selectRange(SLayoutPos(1, 0), SLayoutPos(2, 1), true, false);
    f.view->viewCore().setCursorPos(SLayoutPos(1, 0));
    QTest::keyClick(f.view.get(), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(visible(*f.view), "1 2 3 4 5");
}

TEST(ZnViewFold, SectionMovesOverHeadingsAndDifferenceBlocks)
{
    struct SCase {
        const char *name;
        bool comparing;
        int from;
        bool down;
        int to;
    };
    const SCase cases[] = {
        {"heading to the next of its level", false, 1, true, 6},
        {"heading back to the previous of its level", false, 6, false, 1},
        {"level-2 heading to the next level-2 heading", false, 3, true, 5},
        {"plain line to the next fold start", false, 2, true, 3},
        {"plain line to the fold start above", false, 4, false, 3},
        {"to the next difference block", true, 1, true, 3},
        {"over the current block to the next", true, 3, true, 7},
        {"back to the first line of the block above", true, 8, false, 3},
    };
    for (const SCase &c : cases) {
        SViewFixture f(kHeadings + QStringLiteral("x\n"), QStringLiteral("TEXT"), QSize(400, 300));
        if (c.comparing) {
            for (int l : {3, 4, 7, 8})
                f.engine->setLineDiffMark(l, 1);
            f.view->setComparing(true);
        }
        putCaret(*f.view, c.from, 1);
        EXPECT_TRUE(f.view->sectionMove(c.down)) << c.name;
        EXPECT_EQ(caret(*f.view), std::to_string(c.to) + ",0") << c.name;
    }
    SViewFixture f(kHeadings, QStringLiteral("TEXT"), QSize(400, 300));
    putCaret(*f.view, 1, 0);
    EXPECT_FALSE(f.view->sectionMove(false));
}

TEST(ZnViewFold, RelayoutKeepsTheCaretOnItsTextAndFitWidthFollowsTheWindow)
{
    const QString longLine = QStringLiteral("abcdefghij").repeated(12);
    SViewFixture f(
        QStringLiteral("a\nb\n") + longLine + QStringLiteral("\nc\n"), QStringLiteral("TEXT"), QSize(400, 300));
    f.ts->ints[TI::lineLength] = 20;
    f.ts->enums[TE::layout] = 1;
    putCaret(*f.view, 3, 57);
    f.view->foldLines(1, 3);  // folds survive the relayout
    putCaret(*f.view, 3, 57);
    f.view->relayoutLines(true);
    EXPECT_EQ(caret(*f.view), "3,57");
    EXPECT_EQ(f.view->lineMgr()->getWrapWidth(), 20);
    EXPECT_TRUE(f.view->isLineFolded(1));
    f.ts->enums[TE::layout] = 0;
    f.view->relayoutLines(false);
    EXPECT_EQ(caret(*f.view), "3,57");

    // At the window's right edge: a wider window wraps later.
    f.ts->enums[TE::layout] = 2;
    f.view->relayoutLines(true);
    const int narrow = f.view->lineMgr()->getWrapWidth();
    EXPECT_EQ(narrow, f.view->viewCore().visibleColumns);
    f.view->resize(800, 300);
    QCoreApplication::processEvents();
    const int wide = f.view->lineMgr()->getWrapWidth();
    EXPECT_GT(wide, narrow);
    EXPECT_EQ(wide, f.view->viewCore().visibleColumns);
    EXPECT_EQ(caret(*f.view), "3,57");
}
