// Core edit operations of a text view over the headless view core.

#include "vitable.h"

#include "edit/editops.h"
#include "engine/editengine.h"
#include "engine/marks.h"

#include <QFile>
#include <QTemporaryDir>
#include "settings/globalsettings.h"
#include "settings/typesettings.h"

namespace {

CEditOps opsOf(CViHarness &h)
{
    return CEditOps(&h, &h.core(), &h.vi());
}

}  // namespace

TEST(EditOps, BackwardAndForwardDeletes)
{
    struct Row {
        const char *before;
        int count;
        bool backward;
        bool vi;
        const char *after;
    };
    const Row rows[] = {
        {"ab\n|cd", 1, true, true, "ab\n|cd"},  // vi style stops at the line start
        {"ab\n|cd", 1, true, false, "ab|cd"},   // otherwise the line end goes
        {"abc|d", 2, true, true, "a|d"},
        {"a|bc\nd", 5, false, true, "a|\nd"},  // vi style stops at the line end
        {"a|bc\nd", 3, false, false, "a|d"},
        {"ab|", 1, false, false, "ab|"},
    };
    for (const Row &r : rows) {
        CViHarness h(QString::fromUtf8(r.before));
        CEditOps o = opsOf(h);
        if (r.backward)
            o.deleteBackward(r.count, r.vi);
        else
            o.deleteForward(r.count, r.vi, false);
        EXPECT_EQ(h.textWithCaret().toStdString(), std::string(r.after)) << r.before;
    }
    // vi-style deletes go to the current register.
    CViHarness h("a|bcd");
    opsOf(h).deleteForward(2, true, false);
    EXPECT_EQ(h.vi().unnamedRegister().text, QStringLiteral("bc"));
}

TEST(EditOps, TypingOverASelectionIsOneUndoStep)
{
    for (int merge : {int(MergeLine), int(MergeWhole)}) {
        CViHarness h("x abc y");
        h.core().selectRange(SLayoutPos(1, 2), SLayoutPos(1, 5), true, false);
        CEditOps o = opsOf(h);
        for (const char *typed : {"X", "Y", "Z"})
            o.insertString(QString::fromLatin1(typed), true, merge, false);
        EXPECT_EQ(h.text(), QStringLiteral("x XYZ y"));
        EXPECT_EQ(h.undoAll(), 1) << merge;
        EXPECT_EQ(h.text(), QStringLiteral("x abc y"));
        h.redoAll();
        EXPECT_EQ(h.text(), QStringLiteral("x XYZ y"));
    }
    // Without a typing merge (a paste) the next text stays its own step.
    CViHarness h("x abc y");
    h.core().selectRange(SLayoutPos(1, 2), SLayoutPos(1, 5), true, false);
    CEditOps o = opsOf(h);
    o.insertString(QStringLiteral("X"), true, MergeNone, false);
    o.insertString(QStringLiteral("Y"), true, MergeLine, false);
    EXPECT_EQ(h.undoAll(), 2);
}

TEST(EditOps, TypingOverASelectionStoresItWithCopyYBDeletedStr)
{
    struct Row {
        SLayoutPos from, to;
        int kind;
        const char *removed;
    };
    const Row rows[] = {
        {SLayoutPos(1, 1), SLayoutPos(2, 0), 0, "bc\n"},
        {SLayoutPos(1, 0), SLayoutPos(2, 0), 1, "abc\n"},
    };
    for (const Row &r : rows) {
        CViHarness h("abc\ndef");
        h.settings().bools[GB::copyYBDeletedStr] = 1;
        h.core().selectRange(r.from, r.to, true, false);
        ASSERT_EQ(h.core().selectionKind, SelectionStream);
        opsOf(h).insertString(QStringLiteral("X"));
        EXPECT_EQ(h.vi().unnamedRegister().text.toStdString(), std::string(r.removed));
        EXPECT_EQ(h.vi().unnamedRegister().kind, r.kind);
        EXPECT_EQ(h.core().selectionKind, SelectionNone);
    }
    // Off: the register is left alone.
    CViHarness h("abc\ndef");
    h.settings().bools[GB::copyYBDeletedStr] = 0;
    h.core().selectRange(SLayoutPos(1, 0), SLayoutPos(1, 2), true, false);
    opsOf(h).insertString(QStringLiteral("X"));
    EXPECT_EQ(h.text(), QStringLiteral("Xc\ndef"));
    EXPECT_TRUE(h.vi().unnamedRegister().text.isEmpty());
}

TEST(EditOps, BoxRegions)
{
    CViHarness h("abcdef\nab\nabcdef");
    CEditOps o = opsOf(h);
    o.deleteBoxRegion(1, 2, 3, 3, true);
    EXPECT_EQ(h.text(), QStringLiteral("adef\na\nadef"));
    h.core().undo();
    EXPECT_EQ(h.text(), QStringLiteral("abcdef\nab\nabcdef"));
    o.blankBoxRegion(1, 2, 1, 3, true);
    EXPECT_EQ(h.text(), QStringLiteral("a  def\nab\nabcdef"));
    // A wide character straddling the right edge goes as a whole.
    h.setText("a日b");
    o.deleteBoxRegion(1, 1, 1, 2, true);
    EXPECT_EQ(h.text(), QStringLiteral("b"));
    // Inserting at a column pads a short line.
    h.setText("ab");
    o.insertAtColumn(1, 5, QStringLiteral("X"), true);
    EXPECT_EQ(h.text(), QStringLiteral("ab  X"));
}

TEST(EditOps, LineRangeForCountInAWrappedView)
{
    CViHarness h("|abcdefghij\nxy\nz");
    h.view().wrap(4);
    ASSERT_TRUE(h.view().mgr().isLayoutMode());
    SLayoutPos from, to;
    opsOf(h).lineRangeForCount(2, 1, from, to, true);
    EXPECT_EQ(from, SLayoutPos(1, 0));
    EXPECT_EQ(to, SLayoutPos(4, 0));  // past the three layout lines of line 1
    opsOf(h).lineRangeForCount(2, 1, from, to, false);
    EXPECT_EQ(from, SLayoutPos(2, 0));
    EXPECT_EQ(to, SLayoutPos(3, 0));
    opsOf(h).lineRangeForCount(1, 99, from, to, true);
    EXPECT_EQ(to, h.view().mgr().endPos());
}

TEST(EditOps, WrappedViewViCommandsWorkOnDocumentLines)
{
    CViHarness h("|abcdefghij\nxy\nz");
    h.view().wrap(4);
    h.keys(viKeys("dd"));
    EXPECT_EQ(h.text(), QStringLiteral("xy\nz"));
    EXPECT_EQ(h.vi().registerAt(1).text, QStringLiteral("abcdefghij\n"));
    h.keys(viKeys("u"));
    EXPECT_EQ(h.text(), QStringLiteral("abcdefghij\nxy\nz"));
    h.setText("|abcdefghij\nxy\nz");
    h.keys(viKeys("2G"));
    EXPECT_EQ(h.view().logicalCaret(), STextPos(2, 0));
    h.keys(viKeys("ggyyjp"));  // j moves by document lines
    EXPECT_EQ(h.text(), QStringLiteral("abcdefghij\nxy\nabcdefghij\nz"));
}

TEST(EditOps, NotEditableRefusesEveryChange)
{
    CViHarness h("a|bc\ndef");
    h.editableOverride = false;
    CEditOps o = opsOf(h);
    o.insertString(QStringLiteral("X"));
    o.deleteForward(1, true, false);
    o.deleteBackward(1, false);
    o.replaceRange(SLayoutPos(1, 0), SLayoutPos(1, 1), QStringLiteral("Q"));
    o.overwriteText(QStringLiteral("Z"), 1);
    o.deleteRange(SLayoutPos(1, 0), SLayoutPos(2, 0), true);
    o.deleteBoxRegion(1, 1, 2, 2, true);
    o.deleteLines(1);
    o.openLine(1, false);
    o.toggleCase(2);
    EXPECT_EQ(h.text(), QStringLiteral("abc\ndef"));
    EXPECT_FALSE(o.undo());
    h.editableOverride = true;
    EXPECT_FALSE(o.undo());  // nothing was done
}

TEST(EditOps, OpenLineWithAutoIndentAndToggleCase)
{
    CViHarness h("  a|b\nc");
    h.typeSettings().bools[TB::autoIndent] = 1;
    CEditOps o = opsOf(h);
    o.openLine(1, false);
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("  ab\n  |\nc"));
    o.openLine(1, true);
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("  |\n  ab\n  \nc"));
    h.setText("a|bÇd");
    o.toggleCase(9);
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("aBç|D"));
}

TEST(EditOps, EditsRecordThePositionHistory)
{
    CPositionHistory::instance().clearAll();
    CViHarness h("abc\nde|f");
    h.keys(viKeys("x"));
    const SMarkEntry *e = getPositionHistoryEntry(0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->pos, STextPos(2, 2 - 1));  // the caret after x steps back onto the last character
    EXPECT_EQ(e->engine, &h.engine());
    h.keys(viKeys("ggiX<Esc>"));
    // Recorded before the insertion, then moved along with the text.
    EXPECT_EQ(getPositionHistoryEntry(0)->pos, STextPos(1, 1));
    EXPECT_EQ(getPositionHistoryEntry(1)->pos, STextPos(2, 1));
    // The '1 jump reaches the newest entry of this document.
    h.keys(viKeys("G'1"));
    EXPECT_EQ(h.view().logicalCaret().line, 1);
    unbindEngineMarks(&h.engine());
}

TEST(EditOps, ReplaceARangeWithAFileInOneUndoStep)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("X\nY");
    f.close();
    CViHarness h("|ab\ncd\nef");
    CEditOps o(&h, &h.core(), &h.vi());
    EXPECT_TRUE(o.replaceWithFile(SLayoutPos(1, 1), SLayoutPos(2, 1), path));
    EXPECT_EQ(h.text(), QStringLiteral("aX\nYd\nef"));
    EXPECT_EQ(h.undoAll(), 1);
    EXPECT_EQ(h.text(), QStringLiteral("ab\ncd\nef"));
    // A missing file or an address inserts nothing.
    EXPECT_FALSE(o.insertFileAtCursor(dir.filePath(QStringLiteral("none.txt"))));
    EXPECT_FALSE(o.insertFileAtCursor(QStringLiteral("http://example.invalid/x")));
    EXPECT_EQ(h.text(), QStringLiteral("ab\ncd\nef"));
}

// keisenProtect: edits in front of a ruled-line character keep it in its
// column while there are blanks to take or give.
TEST(EditOps, RuledLinesKeepTheirColumn)
{
    enum Op { Insert, Replace, Delete };
    struct Row {
        const char *before;
        Op op;
        int from, to;  // offsets on line 1 (Replace, Delete)
        const char *text;
        bool protect;
        const char *after;
    };
    const Row rows[] = {
        {"|   │", Insert, 0, 0, "xy", true, "xy| │"},
        {"|│", Insert, 0, 0, "xy", true, "xy|│"},
        {"a|b  │", Insert, 0, 0, "xy", true, "axy|b│"},
        {"|\t │", Insert, 0, 0, "x", true, "x|\t│"},
        {"|あ  │", Insert, 0, 0, "い", true, "い|あ│"},
        {"|   │", Insert, 0, 0, "xy", false, "xy|   │"},
        // A text with a line end is never adjusted.
        {"|  │", Insert, 0, 0, "x\n", true, "x\n|  │"},
        // Length is counted in units: a wide character for a narrow one
        // takes no blank.
        {"|a  │", Replace, 0, 1, "あ", true, "あ|  │"},
        {"|ab │", Replace, 0, 2, "x", true, "x|  │"},
        {"|ab │", Replace, 0, 1, "xyz", true, "xyz|b│"},
        {"|abc │", Delete, 0, 3, "", true, "|    │"},
        {"|abc │", Delete, 0, 3, "", false, "| │"},
        // Ending right at the element with a space: an ordinary delete.
        {"|ab │", Delete, 1, 3, "", true, "a|│"},
        {"|│ab│", Delete, 0, 1, "", true, "|ab│"},
        // Nothing ruled on the line: ordinary edits.
        {"|ab  x", Insert, 0, 0, "xy", true, "xy|ab  x"},
        {"|abc x", Delete, 0, 1, "", true, "|bc x"},
    };
    for (const Row &r : rows) {
        CViHarness h(QString::fromUtf8(r.before));
        h.settings().bools[GB::keisenProtect] = r.protect ? 1 : 0;
        CEditOps o = opsOf(h);
        const QString text = QString::fromUtf8(r.text);
        switch (r.op) {
        case Insert:
            o.insertString(text);
            break;
        case Replace:
            o.replaceRange(SLayoutPos(1, r.from), SLayoutPos(1, r.to), text);
            break;
        case Delete:
            o.deleteRange(SLayoutPos(1, r.from), SLayoutPos(1, r.to), false);
            break;
        }
        EXPECT_EQ(h.textWithCaret().toStdString(), std::string(r.after)) << r.before << " " << r.text;
    }
    // Through the vi keys, with the undo and redo check.
    runViCases({
        {"|   │", "ixy<Esc>", "x|y │"},
        {"a|bc │", "x", "a|c  │"},
        {"a|bc │", "2x", "a|   │"},
    });
}

// An undo or redo that takes many lines away while the view shows the end
// of the text brings the top line back onto the text.
TEST(EditOps, UndoAndRedoKeepTheTopLineOnTheText)
{
    QString text;
    for (int i = 1; i <= 100; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    CViHarness h;
    h.setText(QStringLiteral("|") + text);
    CEditOps o = opsOf(h);
    o.insertString(text);
    h.core().setTopLine(190);
    ASSERT_TRUE(o.undo());
    EXPECT_LE(h.core().topLine(), h.core().lineMgr->lineCount());
    h.keys(viKeys("90dd"));
    ASSERT_TRUE(o.undo());
    h.core().setTopLine(95);
    ASSERT_TRUE(o.redo());
    EXPECT_LE(h.core().topLine(), h.core().lineMgr->lineCount());
    EXPECT_EQ(h.core().lineMgr->lineCount(), 10);
}

// Typing with a box selection inserts at the caret and drops the box; the
// text of the box stays.
TEST(EditOps, TypingDropsABoxSelection)
{
    CViHarness h("a|bc\ndef");
    CViewCore &c = h.core();
    c.boxAnchorLine = 1;
    c.boxAnchorColumn = 2;
    c.boxCornerLine = 2;
    c.boxCornerColumn = 3;
    c.selectionKind = SelectionBox;
    opsOf(h).insertString(QStringLiteral("X"));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("aX|bc\ndef"));
    EXPECT_EQ(c.selectionKind, SelectionNone);
}
