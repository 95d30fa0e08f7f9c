// The headless view: geometry, caret placement, stream, line-wise and box
// selections, cursor commands, and editing with undo and redo through wrap,
// unwrap and folds.

#include "settings/cmdids_select.h"
#include "view/viewharness.h"
#include "viewtestutil.h"

namespace {
QString lines(int n)
{
    QString s;
    for (int i = 1; i <= n; ++i)
        s += QStringLiteral("line %1 text\n").arg(i, 2, 10, QChar(u'0'));
    return s;
}
}  // namespace

TEST(ViewCore, Geometry)
{
    CViewHarness h(QStringLiteral("abc\n"));
    CViewCore &c = h.core();
    c.options().charWidth = 8;
    c.options().lineHeight = 16;
    c.options().showLineNumbers = true;
    // The text starts after the number margin: six digits plus two cells, (6 + 2) * 8 = 64.
    EXPECT_EQ(c.columnToX(1), 64);
    c.hScroll.setRange(100, 10);
    c.hScroll.setPos(5);
    // Without the clamp, column 3 scrolled by 5 would land at 64 + (3 - 1 - 5) * 8 = 40, inside
    // the line number margin.
    EXPECT_EQ(c.columnToX(3), 64);  // left of the window: the first visible column
    c.hScroll.setPos(0);
    c.options().showLineNumbers = false;
    EXPECT_EQ(c.columnToX(1), 24);
    struct SWidth {
        int pixels;
        bool numbers;
        int columns;
    };
    // With 8-pixel cells, 95 columns take 760 pixels; with the 17 + 32 pixels that the resize test
    // below also reserves, that is 809 of 810, and a 96th would not fit. Showing the numbers costs
    // six columns at this width.
    for (const SWidth &w : {SWidth{810, true, 89}, SWidth{810, false, 95}, SWidth{100, true, 4}}) {
        c.options().showLineNumbers = w.numbers;
        c.clientWidth = w.pixels;
        c.calcVisibleColumns();
        EXPECT_EQ(c.visibleColumns, w.columns) << w.pixels << w.numbers;
    }
    // The ruler row maps to the top line, clamped to 1.
    c.options().ruler = true;
    EXPECT_EQ(c.lineAtY(5), 1);
    EXPECT_EQ(c.lineToY(1), 16);
}

TEST(ViewCore, LineNumberMarginFitsTheLargestNumber)
{
    // 999,999 line ends: the line after the last one is number 1,000,000.
    for (const auto &[count, digits] : {std::pair{9, 6}, std::pair{999999, 7}}) {
        // Nine line ends make 10 the largest number, which needs two digits, yet the margin keeps
        // its minimum of six. Only the seven digits of 1,000,000 widen it, to (7 + 2) * 8 = 72
        // pixels.
        CViewHarness h(QString(count, QChar(u'\n')));
        CViewCore &c = h.core();
        c.options().charWidth = 8;
        c.options().showLineNumbers = true;
        EXPECT_EQ(c.lineNumberDigits(), digits) << count;
        EXPECT_EQ(c.textLeftX(), (digits + 2) * 8) << count;
        EXPECT_EQ(c.columnToX(1), (digits + 2) * 8) << count;
    }
}

// The caret set inside the text lands where the clamped place is, with the
// column of that place, as it does past the text.
TEST(ViewCore, SetCursorPosKeepsToTheLineContent)
{
    struct Row {
        const char16_t *text;
        SLayoutPos pos, landed;
        int column;
    };
    for (const Row &r : {Row{u"ab\r\ncd\n", SLayoutPos(1, 9), SLayoutPos(1, 2), 3},
                         Row{u"ab\r\ncd\n", SLayoutPos(1, -3), SLayoutPos(1, 0), 1},
                         Row{u"a\U0001F600b\nc", SLayoutPos(1, 2), SLayoutPos(1, 1), 2},
                         Row{u"a\U0001F600b\nc", SLayoutPos(1, 3), SLayoutPos(1, 3), 4},
                         Row{u"\tx\n\ny", SLayoutPos(2, 4), SLayoutPos(2, 0), 1},
                         Row{u"ab\ncd", SLayoutPos(2, 7), SLayoutPos(2, 2), 3},
                         Row{u"ab\ncd", SLayoutPos(0, 1), SLayoutPos(1, 0), 1}}) {
        CViewHarness h(QString::fromUtf16(r.text));
        // No row expects 40, so a wanted column that setCursorPos leaves untouched shows up as a
        // failure.
        h.core().cursor->wantedColumn = 40;
        h.core().setCursorPos(r.pos);
        const CViewCursor &c = *h.core().cursor;
        EXPECT_EQ(c.pos(), r.landed) << r.pos.line << "," << r.pos.offset;
        EXPECT_EQ(c.column, r.column) << r.pos.line << "," << r.pos.offset;
        EXPECT_EQ(c.wantedColumn, r.column) << r.pos.line << "," << r.pos.offset;
    }
}

TEST(ViewCore, ShiftDownThenUpMovesTheAnchorToTheEnd)
{
    CViewHarness h(lines(12));
    h.core().setCursorPos(SLayoutPos(5, 2));
    h.key(ViewKey::Down, ViewKeyBits::Shift, 3);
    EXPECT_EQ(h.core().getSelStart(), SLayoutPos(5, 2));
    EXPECT_EQ(h.core().getSelEnd(), SLayoutPos(8, 2));
    h.key(ViewKey::Up, ViewKeyBits::Shift, 4);
    EXPECT_EQ(h.core().selectionKind, SelectionStream);
    EXPECT_EQ(h.core().getSelStart(), SLayoutPos(4, 2));
    EXPECT_EQ(h.core().getSelEnd(), SLayoutPos(5, 2));
    int first = 0, last = 0;
    ASSERT_TRUE(h.core().getSelectedLines(first, last));
    EXPECT_EQ(first, 4);
    EXPECT_EQ(last, 5);
    EXPECT_EQ(toStd(h.selectedText()), "ne 04 text\nli");
    // A plain cursor key ends the selection.
    h.key(ViewKey::Right);
    EXPECT_EQ(h.core().selectionKind, SelectionNone);
}

TEST(ViewCore, SelectAllThenShiftDownShrinksFromTheTop)
{
    CViewHarness h(QStringLiteral("one\ntwo\nthree"));
    h.core().cursorKeyCommand(ID_SELECT_ALL);
    EXPECT_EQ(h.core().getSelEnd(), SLayoutPos(3, 5));
    h.core().cursorKeyCommand(ID_SELECT_DOWN);  // Shift+Down
    EXPECT_EQ(h.core().getSelStart(), SLayoutPos(2, 0));
    EXPECT_EQ(h.core().getSelEnd(), SLayoutPos(3, 5));
    // The engine's marks follow each change of the selection and hold logical positions, not
    // layout positions.
    EXPECT_EQ(h.engine().marks()[MarkSelectionStart], STextPos(2, 0));
}

TEST(ViewCore, SelectedLinesAndViInclusiveSelection)
{
    CViewHarness h(lines(9));
    h.core().selectRange(SLayoutPos(3, 2), SLayoutPos(7, 0), true, false);
    int first = 0, last = 0;
    ASSERT_TRUE(h.core().getSelectedLines(first, last));
    EXPECT_EQ(first, 3);
    EXPECT_EQ(last, 6);
    h.core().cancelSelection();
    h.core().setCursorPos(SLayoutPos(1, 2));
    const SLayoutPos anchor = h.core().getCursorPos();
    h.cursor().moveRight(2);
    // The caret has moved from offset 2 to 4. An exclusive range would give "ne"; this selection
    // also takes the character under the caret, the blank at offset 4.
    h.core().updateSelection(anchor, 3, true);
    QString out;
    h.core().getSelectedText(out);
    EXPECT_EQ(toStd(out), "ne ");
}

TEST(ViewCore, LineWiseExtensionMarksAndStatus)
{
    CViewHarness h(lines(20));
    h.core().selectLines(10, 10, true);
    h.core().extendLineSelection(SLayoutPos(7, 0), 1, false);
    EXPECT_EQ(h.core().getSelStart(), SLayoutPos(7, 0));
    EXPECT_EQ(h.core().getSelEnd(), SLayoutPos(11, 0));
    h.core().extendLineSelection(SLayoutPos(12, 0), 1, false);
    EXPECT_EQ(h.engine().marks()[MarkSelectionStart], STextPos(10, 0));
    // The end mark stands at the end of the last selected line, although the layout selection ends
    // at the start of the line after it.
    EXPECT_EQ(h.engine().marks()[MarkSelectionEnd], STextPos(12, h.engine().lineLength(12)));
    EXPECT_EQ(toStd(h.statusText), "3 行選択しました。");
    h.core().selectLines(3, 3, true);
    h.core().extendLineSelection(SLayoutPos(5, 0), 1, false);
    EXPECT_EQ(toStd(h.statusText), "3 行選択しました。");
}

TEST(ViewCore, BoxSelectionTextAcrossWrapAndUnwrap)
{
    CViewHarness h(QStringLiteral("1234567890123\nxyz\nabcdefg\n"));
    QString out;
    // Lines and columns are counted from 1 and both ends are included: columns 2 to 10 are nine
    // cells. A shorter line gives what it has, without padding, and each line is closed with CR LF
    // even though the text itself uses LF.
    h.mgr().getBoxText(out, 1, 3, 2, 10);
    EXPECT_EQ(toStd(out), "234567890\r\nyz\r\nbcdefg\r\n");
    // A box made with the keys in box mode.
    h.core().setCursorPos(SLayoutPos(1, 1));
    h.startBox();
    // The caret goes from offset 1 to offset 3, two steps, but the box includes the columns of
    // both ends, so three characters are taken from each line that has them.
    h.key(ViewKey::Down, ViewKeyBits::Shift, 2);
    h.key(ViewKey::Right, ViewKeyBits::Shift, 2);
    EXPECT_EQ(h.core().selectionKind, SelectionBox);
    EXPECT_EQ(toStd(h.selectedText()), "234\r\nyz\r\nbcd\r\n");
    // Wrapped at 10, the first line's segments are separate layout lines.
    h.core().cancelSelection();
    h.endBox();
    h.wrap(10);
    h.mgr().getBoxText(out, 1, 2, 1, 3);
    EXPECT_EQ(toStd(out), "123\r\n123\r\n");
    h.unwrap();
    h.mgr().getBoxText(out, 1, 2, 1, 3);
    EXPECT_EQ(toStd(out), "123\r\nxyz\r\n");
    // A line shorter than the left column contributes only CR LF.
    h.mgr().getBoxText(out, 1, 3, 5, 6);
    EXPECT_EQ(toStd(out), "56\r\n\r\nef\r\n");
}

TEST(ViewCore, BoxDeleteIsOneUndoStep)
{
    CViewHarness h(QStringLiteral("abcdef\nabcdef\nab\n"));
    h.core().setCursorPos(SLayoutPos(1, 1));
    h.startBox();
    h.key(ViewKey::Down, ViewKeyBits::Shift, 2);
    // In box mode the caret may go past the end of a line: "ab" has two characters, yet the caret
    // reaches offset 3. The box therefore covers columns 2 to 4 and removes "bcd" from the long
    // lines and "b" from the short one.
    h.key(ViewKey::Right, ViewKeyBits::Shift, 2);
    h.endBox();
    ASSERT_TRUE(h.del());
    EXPECT_EQ(toStd(h.text()), "aef\naef\na\n");
    // A single undo has to bring back all three lines.
    ASSERT_TRUE(h.undo());
    EXPECT_EQ(toStd(h.text()), "abcdef\nabcdef\nab\n");
}

TEST(ViewCore, SurrogatePairsDeleteAsOneCharacter)
{
    CViewHarness h(QString::fromUtf16(u"a|\U0001F600\U00020B9Fb\n"));
    // Each of the two characters is a surrogate pair of two UTF-16 units. Removing one unit would
    // leave a lone half in the text, so delete, backspace and cursor steps must move by the pair.
    ASSERT_TRUE(h.del());
    EXPECT_EQ(toStd(h.textWithCaret()), toStd(QString::fromUtf16(u"a|\U00020B9Fb\n")));
    h.key(ViewKey::Right);
    EXPECT_EQ(toStd(h.textWithCaret()), toStd(QString::fromUtf16(u"a\U00020B9F|b\n")));
    ASSERT_TRUE(h.backspace());
    EXPECT_EQ(toStd(h.textWithCaret()), "a|b\n");
    // Selecting one character to the right takes the whole pair.
    h.setText(QString::fromUtf16(u"|\U0001F600x\n"));
    h.key(ViewKey::Right, ViewKeyBits::Shift);
    EXPECT_EQ(toStd(h.selectedText()), toStd(QString::fromUtf16(u"\U0001F600")));
}

// Each row: text with caret, wrap width (0: none), actions, expected text with caret.
struct SEditCase {
    const char *name;
    QString before;
    int width;
    // Runs after the wrap has been applied, with the caret where the bar stood in the text before.
    std::function<void(CViewHarness &)> act;
    QString after;
};

TEST(ViewCore, EditsWithUndoAndRedoUnderEveryLayout)
{
    const SEditCase cases[] = {
        {"type into a wrapped line",
         QStringLiteral("abcdefghij|klmnop\n"),
         10,
         [](CViewHarness &h) { h.type(QStringLiteral("XYZ")); },
         QStringLiteral("abcdefghijXYZ|klmnop\n")},
        {"enter in a wrapped line",
         QStringLiteral("abcdefghijkl|mnop\nq\n"),
         10,
         [](CViewHarness &h) { h.type(QStringLiteral("\n")); },
         QStringLiteral("abcdefghijkl\n|mnop\nq\n")},
        {"backspace joins lines",
         QStringLiteral("abc\n|def\n"),
         0,
         [](CViewHarness &h) { h.backspace(); },
         QStringLiteral("abc|def\n")},
        {"delete across a segment boundary",
         QStringLiteral("abcdefghi|jklmn\n"),
         10,
         [](CViewHarness &h) {
             // The first delete takes "j", the last character of the ten-column segment. The
             // rewrap then pulls "k" up from the next segment to the caret, where the second
             // delete finds it.
             h.del();
             h.del();
         },
         QStringLiteral("abcdefghi|lmn\n")},
        {"replace a selection",
         QStringLiteral("one |two three\n"),
         8,
         [](CViewHarness &h) {
             // Typing replaces the selected "two" as a whole, and the caret ends behind the new
             // text.
             h.key(ViewKey::Right, ViewKeyBits::Shift, 3);
             h.type(QStringLiteral("2"));
         },
         QStringLiteral("one 2| three\n")},
        {"end then down keeps line ends",
         QStringLiteral("|ab\nabcdef\nx\n"),
         0,
         [](CViewHarness &h) {
             h.key(ViewKey::End);
             // After End, a move down aims for the end of each line rather than column 3, so the
             // caret lands behind "abcdef" and not behind "ab".
             h.key(ViewKey::Down);
             h.type(QStringLiteral("!"));
         },
         QStringLiteral("ab\nabcdef!|\nx\n")},
    };
    for (const SEditCase &k : cases) {
        CViewHarness h(k.before);
        if (k.width > 0)
            h.wrap(k.width);
        // Taken from the harness because the case's own string still contains the caret bar.
        const QString before = h.text();
        k.act(h);
        EXPECT_EQ(toStd(h.textWithCaret()), toStd(k.after)) << k.name;
        EXPECT_TABLE_CURRENT(h.mgr());
        // A case may record more than one step, as the double delete can, so undo runs until
        // nothing is left. The assertion leaves the test when a step fails; otherwise the loop
        // could spin on the same step.
        while (h.engine().canUndo())
            ASSERT_TRUE(h.undo()) << k.name;
        EXPECT_EQ(toStd(h.text()), toStd(before)) << k.name;
        EXPECT_TABLE_CURRENT(h.mgr());
        while (h.engine().canRedo())
            ASSERT_TRUE(h.redo()) << k.name;
        QString expected = k.after;
        expected.remove(QChar(u'|'));
        EXPECT_EQ(toStd(h.text()), toStd(expected)) << k.name;
        EXPECT_TABLE_CURRENT(h.mgr());
    }
}

TEST(ViewCore, FoldsUnderWrapUnwrapAndEdits)
{
    CViewHarness h(lines(10));
    h.wrap(8);
    CViewLineMgr &m = h.mgr();
    const int head = m.lastSegmentOf(m.layoutLineOf(3));
    ASSERT_TRUE(m.foldLines(head, m.layoutLineOf(7) - 1));
    h.unwrap();
    EXPECT_EQ(m.lineCount(), 7);  // 1, 2, 3 (head), 7, 8, 9, 10
    EXPECT_TRUE(m.isFoldedAt(3));
    h.wrap(8);
    EXPECT_TRUE(m.isFoldedAt(m.layoutLineOf(3)));
    // Typing on the line after the fold keeps the fold.
    h.setLogicalCaret(STextPos(7, 0));
    h.type(QStringLiteral("new\n"));
    EXPECT_TRUE(m.isFoldedAt(m.layoutLineOf(3)));
    EXPECT_EQ(m.logicalLineOf(m.lastSegmentOf(m.layoutLineOf(3)) + 1), 7);
    EXPECT_TABLE_CURRENT(m);
    h.undo();
    EXPECT_TABLE_CURRENT(m);
    EXPECT_EQ(toStd(h.text()), toStd(lines(10)));
    // Cursor steps pass over the fold.
    h.setLogicalCaret(STextPos(3, 0));
    h.key(ViewKey::End, ViewKeyBits::Logical);
    h.key(ViewKey::Right);
    EXPECT_EQ(h.logicalCaret(), STextPos(7, 0));
}

TEST(ViewCore, ResizeRewrapsOnlyWhenTheColumnsChange)
{
    CViewHarness h(QStringLiteral("aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk\nz\n"));
    SLayoutParams p = h.mgr().params();
    p.layoutKind = LayoutFitWidth;
    h.setParams(p);
    h.core().options().charWidth = 8;
    h.resize(8 * 20 + 17 + 32, 160);  // 20 visible columns
    // The first fit to the window has to be asked for after the parameters change. The later
    // resizes rewrap without this call.
    h.core().applyLayoutSetting();
    EXPECT_EQ(h.mgr().getWrapWidth(), 20);
    const int lines20 = h.mgr().lineCount();
    h.resize(8 * 20 + 17 + 32, 320);  // taller only
    EXPECT_EQ(h.mgr().getWrapWidth(), 20);
    h.resize(8 * 30 + 17 + 32, 320);
    EXPECT_EQ(h.mgr().getWrapWidth(), 30);
    EXPECT_LT(h.mgr().lineCount(), lines20);
    EXPECT_EQ(h.core().visibleLines, 20);
}

TEST(ViewCore, WheelScrollingWithCursorScrollModes)
{
    CViewHarness h(lines(100));
    h.core().options().lineHeight = 16;
    h.resize(800, 160);  // 10 lines
    h.core().setTopLine(20);
    h.core().setCursorPos(SLayoutPos(22, 0));
    h.core().options().cursorScroll = 1;  // stay
    h.core().scrollLines(-1);             // five lines towards the end: top 25
    EXPECT_EQ(h.core().topLine(), 25);
    EXPECT_EQ(h.core().getCursorPos().line, 26);
    h.core().options().cursorScroll = 2;  // relative
    h.core().scrollLines(-1);
    EXPECT_EQ(h.core().topLine(), 30);
    // The caret moves by the same five lines as the view, 26 + 5 = 31, and keeps its row.
    EXPECT_EQ(h.core().getCursorPos().line, 31);
}

TEST(ViewCore, HitTestAndScrollBarCodes)
{
    CViewHarness h(lines(40));
    CViewCore &c = h.core();
    c.options().charWidth = 8;
    c.options().lineHeight = 16;
    h.resize(800, 160);
    SLayoutPos pos;
    bool left = false, edge = false, beyond = false;
    // The text starts at x = 24, so this is 3 pixels into the third cell, offset 2, and y = 18
    // lies in the second row.
    ASSERT_TRUE(c.hitTest(24 + 8 * 2 + 3, 16 + 2, pos, left, edge, beyond));
    EXPECT_EQ(pos, SLayoutPos(2, 2));
    EXPECT_FALSE(left);
    EXPECT_FALSE(beyond);
    // Cell 31 is far past the 12 characters of the line: the position stops at the line's end and
    // the flag reports the overshoot.
    c.hitTest(24 + 8 * 30, 16 + 2, pos, left, edge, beyond);
    EXPECT_EQ(pos, SLayoutPos(2, 12));
    EXPECT_TRUE(beyond);
    c.hitTest(18, 2, pos, left, edge, beyond);  // the left half of the margin cell before the text
    EXPECT_TRUE(left);
    EXPECT_TRUE(edge);
    EXPECT_EQ(pos, SLayoutPos(1, 0));
    c.hitTest(10, 16 * 100, pos, left, edge, beyond);  // below the last line: clamped
    EXPECT_EQ(pos.line, h.mgr().lastLine());
    c.onVScroll(CViewCore::ScrollPageDown, 0);  // a page keeps one line of the old one
    EXPECT_EQ(c.topLine(), 9);
    c.onVScroll(CViewCore::ScrollBottom, 0);  // the last line on the last row
    EXPECT_EQ(c.topLine(), c.maxTopLine() - 1);
    EXPECT_EQ(c.lineToY(h.mgr().displayLineCount()), (c.visibleLines - 1) * 16);
    c.onVScroll(CViewCore::ScrollThumbTrack, 3);
    EXPECT_EQ(c.topLine(), 3);
    EXPECT_EQ(c.lineAtY(0), 4);
}

TEST(ViewCore, WordSelectionSwapJumpAndPages)
{
    CViewHarness h(QStringLiteral("alpha beta gamma\n") + lines(60));
    h.core().setCursorPos(SLayoutPos(1, 7));
    // The caret is inside "beta". The selection starts at the beginning of that word, offset 6,
    // and runs to the end of the second word, offset 16.
    h.core().selectWords(2, true);
    EXPECT_EQ(toStd(h.selectedText()), "beta gamma");
    EXPECT_EQ(h.core().getCursorPos(), SLayoutPos(1, 16));
    h.core().swapSelectionEnds(false);
    EXPECT_EQ(h.core().getCursorPos(), SLayoutPos(1, 6));
    EXPECT_EQ(h.core().anchor, SLayoutPos(1, 16));
    // Jumps take logical positions, ignore lines outside the text and cancel the selection.
    h.wrap(8);
    h.core().jumpToPos(1, false, 11);
    EXPECT_EQ(h.core().selectionKind, SelectionNone);
    EXPECT_EQ(h.logicalCaret(), STextPos(1, 11));
    // The text has far fewer lines, so the jump leaves the caret where the last one put it.
    h.core().jumpToPos(5000, false, 0);
    EXPECT_EQ(h.logicalCaret(), STextPos(1, 11));
    // Pages keep the wanted column and the cursor's row in the window (a
    // full page moves by the page less one line).
    h.unwrap();
    h.core().options().lineHeight = 16;
    h.resize(800, 160);
    h.core().setCursorPos(SLayoutPos(2, 9));
    h.core().pageDown(true, false);
    EXPECT_EQ(h.core().getCursorPos(), SLayoutPos(11, 9));
    h.core().pageUp(false, true);
    EXPECT_EQ(h.core().getCursorPos(), SLayoutPos(6, 9));
    EXPECT_EQ(h.core().getSelStart(), SLayoutPos(6, 9));
    EXPECT_EQ(h.core().getSelEnd(), SLayoutPos(11, 9));
}

TEST(ViewCore, HarnessTextRoundTripsAndStartsWithoutHistory)
{
    CViewHarness h(QStringLiteral("ab\ncd|ef\n"));
    EXPECT_EQ(toStd(h.textWithCaret()), "ab\ncd|ef\n");
    h.type(QStringLiteral("X"));
    EXPECT_TRUE(h.engine().canUndo());
    h.setText(QStringLiteral("|new\n"));
    // Undo must not lead back into the text that was replaced.
    EXPECT_FALSE(h.engine().canUndo());
    EXPECT_EQ(toStd(h.textWithCaret()), "|new\n");
    h.wrap(2);
    h.setLogicalCaret(STextPos(1, 2));
    // Logical offset 2 is both the end of the segment "ne" and the start of "w". The caret takes
    // the start of the later segment, while the text with caret still shows the logical place.
    EXPECT_EQ(h.core().getCursorPos(), SLayoutPos(2, 0));
    EXPECT_EQ(toStd(h.textWithCaret()), "ne|w\n");
}
