// The cursor model: character and line steps with the wanted column,
// wrapped segments, folds, line heads and ends, words and paragraphs, and
// surrogate pairs that always move as one character.

#include "view/viewcursor.h"
#include "viewtestutil.h"

namespace {

// Owns everything a cursor test needs. The manager holds a raw pointer to the engine and the
// cursor is made from a raw pointer to the manager, so the declaration order matters: members are
// destroyed in reverse, and nothing outlives what it points to.
struct SFix {
    std::unique_ptr<CEditEngine> engine;
    std::unique_ptr<CViewLineMgr> mgr;
    CViewCursor cur;
    SFix(const QString &text, int width = 0, SLayoutParams p = testParams())
    {
        engine = makeEngine(text);
        mgr = std::make_unique<CViewLineMgr>(engine.get());
        mgr->setLayoutParams(p);
        // With width 0 the manager is used as constructed. Any other width, including the -1 of
        // the aligned cell test, goes through a rebuild before the cursor is made.
        if (width != 0)
            mgr->rebuild(true, width);
        cur = CViewCursor(mgr.get());
    }
};

// Lines and columns count from 1, offsets from 0, so the start of a text is 1, 0, 1. The cursor
// argument is evaluated three times and must be free of side effects.
#define EXPECT_CUR(c, l, o, col)                                                                                       \
    do {                                                                                                               \
        EXPECT_EQ((c).line, l);                                                                                        \
        EXPECT_EQ((c).offset, o);                                                                                      \
        EXPECT_EQ((c).column, col);                                                                                    \
    } while (0)

}  // namespace

TEST(Cursor, PlainLinesKeepTheWantedColumn)
{
    SFix f(QStringLiteral("0123456789\nxyz\n0123456789\n"));
    CViewCursor &c = f.cur;
    EXPECT_CUR(c, 1, 0, 1);
    // The move right makes column 8 the wanted one. "xyz" can offer just its end, offset 3, but
    // the wish survives and the third line gives offset 7 again.
    c.moveRight(7);
    EXPECT_CUR(c, 1, 7, 8);
    c.lineDown();
    EXPECT_CUR(c, 2, 3, 4);
    c.lineDown();
    EXPECT_CUR(c, 3, 7, 8);
    c.lineDown();
    EXPECT_CUR(c, 4, 0, 1);
    c.moveToDocEnd();
    EXPECT_CUR(c, 4, 0, 1);
    c.moveLeft();
    EXPECT_CUR(c, 3, 10, 11);
}

TEST(Cursor, CommandModeStopsOnTheLastCharacter)
{
    SFix f(QStringLiteral("0123456789\nxyz\n0123456789\n"));
    CViewCursor &c = f.cur;
    c.moveRight(7, true);
    EXPECT_CUR(c, 1, 7, 8);
    c.lineDown(1, true);
    EXPECT_CUR(c, 2, 2, 3);
    c.lineDown(1, true);
    EXPECT_CUR(c, 3, 7, 8);
}

TEST(Cursor, TabsWideCharactersAndSurrogatePairs)
{
    SFix f(QString::fromUtf16(u"a\tb\n\u3042x\n\U0001F600\U00020B9Fz\n"));
    CViewCursor &c = f.cur;
    // The tab starts at column 2 and fills up to the next tab stop, so b stands at column 5.
    c.moveRight();
    EXPECT_EQ(c.column, 2);
    c.moveRight();
    EXPECT_EQ(c.column, 5);
    c.moveRight();
    EXPECT_EQ(c.column, 6);
    c.moveTo(2, 0);
    c.moveRight();
    EXPECT_CUR(c, 2, 1, 3);
    c.moveLeft();
    EXPECT_CUR(c, 2, 0, 1);
    // An emoji and a CJK Extension B character: one step each, two columns each.
    c.moveTo(3, 0);
    c.moveRight();
    EXPECT_CUR(c, 3, 2, 3);
    c.moveRight();
    EXPECT_CUR(c, 3, 4, 5);
    c.moveLeft();
    EXPECT_CUR(c, 3, 2, 3);
    int len = 0;
    // The length counts UTF-16 units, so the one character under the cursor reports 2.
    ASSERT_NE(c.charAtCursor(len), nullptr);
    EXPECT_EQ(len, 2);
    // A position inside a pair is moved to its start.
    c.moveTo(3, 1);
    EXPECT_CUR(c, 3, 0, 1);
    // A vertical move never lands inside a pair.
    c.moveTo(2, 2);
    EXPECT_EQ(c.column, 4);
    // The wanted column 4 is the right half of the second character, which covers columns 3 and 4,
    // so the cursor settles on its start.
    c.lineDown();
    EXPECT_CUR(c, 3, 2, 3);
    // Column to offset inside a wide character gives the character's start.
    int col = 4;
    // The column is passed by reference and comes back corrected from 4 to 3, matching the
    // returned offset.
    EXPECT_EQ(f.mgr->columnToOffset(3, col), 2);
    EXPECT_EQ(col, 3);
}

TEST(Cursor, StepsOverWrappedSegmentsInOneCount)
{
    SFix f(QStringLiteral("abcdefghijklmnop\nxy\n"), 10);
    CViewCursor &c = f.cur;
    c.moveTo(1, 9);
    // The end of segment 1 and the start of segment 2 are the same place in the text. The step
    // from j therefore goes straight to k at (2, 0), without an extra stop at (1, 10).
    c.moveRight();
    EXPECT_CUR(c, 2, 0, 1);
    c.moveLeft();
    EXPECT_CUR(c, 1, 9, 10);
    // Down from column 10 onto the shorter continuation stays on real text.
    c.moveTo(1, 3);
    // With false the move ends at the current segment, not at the end of the whole wrapped line;
    // otherwise the next step down would already reach "xy".
    c.moveToLineEnd(false);
    c.lineDown();
    EXPECT_CUR(c, 2, 6, 7);
    c.lineDown();
    EXPECT_CUR(c, 3, 2, 3);
}

TEST(Cursor, LineEndWantedColumnSticksToLineEnds)
{
    SFix f(QStringLiteral("abcdef\nab\nabcdefghij\n"));
    CViewCursor &c = f.cur;
    c.moveToLineEnd(false);
    EXPECT_CUR(c, 1, 6, 7);
    c.lineDown();
    EXPECT_CUR(c, 2, 2, 3);
    c.lineDown();
    EXPECT_CUR(c, 3, 10, 11);
    c.moveLeft();
    c.lineUp();
    EXPECT_CUR(c, 2, 2, 3);
}

TEST(Cursor, FoldedLinesAreSkippedWithAndWithoutLayoutMode)
{
    for (int layoutKind : {LayoutNone, LayoutLength}) {
        SLayoutParams p = testParams();
        SFix f(QStringLiteral("main()\n{\n\thoge;\n}\n"), layoutKind == LayoutNone ? 0 : 100, p);
        ASSERT_EQ(f.mgr->lineCount(), 4);
        ASSERT_TRUE(f.mgr->foldLines(2, 3));
        p.layoutKind = layoutKind;
        f.mgr->setLayoutParams(p);
        EXPECT_EQ(toStd(f.mgr->getLineString(2)), "{\n");
        EXPECT_EQ(toStd(f.mgr->getLineString(3)), "}\n");
        EXPECT_EQ(f.mgr->lineCount(), 3);
        CViewCursor &c = f.cur;
        // Command mode takes its own route by logical lines, so both modes must show that a hidden
        // line costs no step.
        for (bool vi : {false, true}) {
            c.moveTo(1, 0);
            c.lineDown(2, vi);
            EXPECT_EQ(c.line, 3) << layoutKind << vi;
            c.lineUp(1, vi);
            EXPECT_EQ(c.line, 2) << layoutKind << vi;
            c.lineDown(1, vi);
            EXPECT_EQ(c.line, 3) << layoutKind << vi;
        }
    }
}

TEST(Cursor, ViVerticalMovesByLogicalLinesOnWrappedText)
{
    SLayoutParams p = testParams();
    p.layoutKind = LayoutLength;
    SFix f(QStringLiteral("abcdefghijklmnopqrstuvw\nxyz\nabcdefghijklmnopqrstuvw\n"), 10, p);
    // Layout: 1a 1b 1c | 2 | 3a 3b 3c
    CViewCursor &c = f.cur;
    c.moveTo(2, 3);  // logical (1, 13): wanted logical column 14
    // Segment 1 holds 10 characters, so offset 3 of segment 2 is logical offset 13, or column 14.
    // Vertical command mode moves aim for this value instead of the column within the segment.
    EXPECT_EQ(c.wantedLogicalColumn, 14);
    c.lineDown(1, true);
    EXPECT_CUR(c, 4, 2, 3);  // onto "xyz", clamped to its last character
    c.lineDown(1, true);
    EXPECT_CUR(c, 6, 3, 4);  // back to the second segment, column 4
    c.lineUp(2, true);
    EXPECT_CUR(c, 2, 3, 4);
}

// One call of moveToLineHead: the result is true when the cursor moved, and the last field is the
// offset it must end on. In the last case the logical flag keeps the cursor on the first
// non-blank, where the plain call would toggle to 0.
struct SHeadCase {
    const char *text;
    int startOffset;
    bool logical;
    bool result;
    int offset;
};

TEST(Cursor, LineHeadTogglesBetweenFirstNonBlankAndStart)
{
    const SHeadCase cases[] = {
        {"    x\n", 2, false, true, 4},
        {"    x\n", 4, false, true, 0},
        {"    x\n", 0, false, true, 4},
        {"x\n", 0, false, false, 0},
        {"    x\n", 4, true, false, 4},
    };
    for (const SHeadCase &k : cases) {
        SFix f(QString::fromLatin1(k.text));
        f.cur.moveTo(1, k.startOffset);
        EXPECT_EQ(f.cur.moveToLineHead(k.logical), k.result) << k.text << k.startOffset;
        EXPECT_EQ(f.cur.offset, k.offset) << k.text << k.startOffset;
    }
}

struct SWordCase {
    const char *name;
    QString text;
    int from;
    int expected;
    bool htmlTag;
    bool dollar;
    bool skipTrailing;
    bool noOperator;
};

TEST(Cursor, WordForwardCases)
{
    // Blanks decide the first pair: "foo" ends at 3, and skipping the blanks leads on to 5. In the
    // last case two emoji take four units and form one word, so with the blank the move ends at 5.
    const SWordCase cases[] = {
        {"w over foo and blanks", QStringLiteral("foo  bar\n"), 0, 5, false, false, true, true},
        {"c stops after foo", QStringLiteral("foo  bar\n"), 0, 3, false, false, false, false},
        {"$ joins the name", QStringLiteral("$abc def\n"), 0, 5, false, true, true, true},
        {"$ alone without the setting", QStringLiteral("$abc def\n"), 0, 1, false, false, true, true},
        {"html tag starts a word", QStringLiteral("a><b\n"), 1, 2, true, false, true, true},
        {"kanji with iteration mark", QString::fromUtf16(u"\u4EBA\u30FD\u3042x\n"), 0, 2, false, false, true, true},
        {"emoji as one character", QString::fromUtf16(u"\U0001F600\U0001F600 x\n"), 0, 5, false, false, true, true},
    };
    for (const SWordCase &k : cases) {
        SLayoutParams p = testParams();
        p.htmlTag = k.htmlTag;
        p.dollarPrefixWord = k.dollar;
        SFix f(k.text, 0, p);
        f.cur.moveTo(1, k.from);
        f.cur.viWordForward(1, k.skipTrailing, k.noOperator);
        EXPECT_EQ(f.cur.offset, k.expected) << k.name;
        EXPECT_EQ(f.cur.line, 1) << k.name;
    }
}

TEST(Cursor, WordBackwardAndWordEnd)
{
    SFix f(QStringLiteral("alpha beta\ngamma\n"));
    CViewCursor &c = f.cur;
    c.moveTo(2, 0);
    // Word moves cross line breaks: back from "gamma" lands on "beta", and the third word end
    // below goes from "beta" to the last letter of "gamma".
    c.viWordBackward(1);
    EXPECT_EQ(c.pos(), SLayoutPos(1, 6));
    c.viWordBackward(1);
    EXPECT_EQ(c.pos(), SLayoutPos(1, 0));
    c.viWordEnd(1);
    EXPECT_EQ(c.pos(), SLayoutPos(1, 4));
    c.viWordEnd(1);
    EXPECT_EQ(c.pos(), SLayoutPos(1, 9));
    c.viWordEnd(1);
    EXPECT_EQ(c.pos(), SLayoutPos(2, 4));
    c.moveTo(1, 7);
    EXPECT_TRUE(c.moveToWordStart());
    EXPECT_EQ(c.pos(), SLayoutPos(1, 6));
    // Already at the start of the word, the call returns false and does not go on to the previous
    // word.
    EXPECT_FALSE(c.moveToWordStart());
}

TEST(Cursor, ParagraphsBracesAndDocumentEnds)
{
    SFix f(QStringLiteral("a\n\n\n\nb\nc\n\nd\n{\nlabel:\n"));
    CViewCursor &c = f.cur;
    c.moveTo(2, 0);
    EXPECT_TRUE(c.nextParagraph(1));
    EXPECT_EQ(c.line, 7);
    EXPECT_TRUE(c.prevParagraph(1));
    EXPECT_EQ(c.line, 4);
    c.moveTo(1, 0);
    EXPECT_TRUE(c.nextBraceLine(1));
    EXPECT_EQ(c.line, 9);
    EXPECT_TRUE(c.nextLabelLine(1));
    EXPECT_EQ(c.line, 10);
    EXPECT_TRUE(c.moveToDocEnd(false));
    EXPECT_EQ(c.pos(), SLayoutPos(11, 0));
    EXPECT_TRUE(c.moveToDocStart());
    EXPECT_FALSE(c.moveToDocStart());
}

TEST(Cursor, BoxModeGoesBeyondTheLineEnd)
{
    SFix f(QStringLiteral("ab\nabcdef\n"));
    CViewCursor &c = f.cur;
    c.moveTo(1, 2);
    // The third argument selects box mode. The offset stays at the line end, 2, while the column
    // runs on from 3 to 6; a later move down turns the column back into an offset, so column 4
    // becomes offset 3 on the longer line.
    c.moveRight(3, false, true);
    EXPECT_CUR(c, 1, 2, 6);
    c.moveLeft(2, false, true);
    EXPECT_CUR(c, 1, 2, 4);
    c.lineDown(1, false, true);
    EXPECT_CUR(c, 2, 3, 4);
}

TEST(Cursor, NextAndPreviousCell)
{
    SFix f(QStringLiteral("a,\"b,c\",d\nxx,yy\n"));
    CViewCursor &c = f.cur;
    const SLayoutPos forward[] = {{1, 2}, {1, 8}, {2, 0}, {2, 3}, {3, 0}};
    for (const SLayoutPos &p : forward) {
        c.nextCell(1);
        EXPECT_EQ(c.pos(), p);
    }
    EXPECT_FALSE(c.nextCell(1));
    const SLayoutPos backward[] = {{2, 3}, {2, 0}, {1, 8}, {1, 2}, {1, 0}};
    for (const SLayoutPos &p : backward) {
        c.prevCell(1);
        EXPECT_EQ(c.pos(), p);
    }
    EXPECT_FALSE(c.prevCell(1));
    // From inside a cell, back to its own start.
    c.moveTo(1, 5);
    c.prevCell(1);
    EXPECT_EQ(c.pos(), SLayoutPos(1, 2));
    // The line's cells are read again after an edit of it, a change of the
    // separator, or a question about another line.
    STextPos at(1, 1);
    ASSERT_TRUE(f.engine->insertText(at, QStringLiteral(",q")));
    c.moveTo(1, 0);
    c.nextCell(1);
    EXPECT_EQ(c.pos(), SLayoutPos(1, 2));
    c.nextCell(1);
    EXPECT_EQ(c.pos(), SLayoutPos(1, 4));
    SLayoutParams semicolons = testParams();
    semicolons.cellSeparator = u';';
    ASSERT_TRUE(f.engine->insertText(at = STextPos(2, 2), QStringLiteral(";")));
    f.mgr->setLayoutParams(semicolons);
    c.moveTo(2, 0);
    c.nextCell(1);
    EXPECT_EQ(c.pos(), SLayoutPos(2, 3));
    c.moveTo(1, 0);
    c.nextCell(1);
    EXPECT_EQ(c.pos(), SLayoutPos(2, 0));
}

TEST(Cursor, StepsThroughAlignedCells)
{
    SLayoutParams p = testParams();
    p.csvViewMode = true;
    SFix f(QStringLiteral("ab,12\n"), -1, p);
    // Every line is reported as a table row whose cells are 5 and 3 columns wide, whatever the
    // text holds.
    f.mgr->csvLineInfo = [](int, SCsvLineInfo &info) {
        info.widths = {5, 3};
        return true;
    };
    CViewCursor &c = f.cur;
    c.moveTo(1, 0);
    // Padding puts the comma at column 6, and the second cell begins at column 8. The end of the
    // line is at 10, right behind the 2, since the last cell's padding is not counted.
    const int columns[] = {2, 6, 8, 9, 10};
    for (int expected : columns) {
        c.moveRight();
        EXPECT_EQ(c.column, expected) << c.offset;
    }
    c.moveLeft();
    EXPECT_CUR(c, 1, 4, 9);
    c.moveLeft(2);
    EXPECT_CUR(c, 1, 2, 6);
}
