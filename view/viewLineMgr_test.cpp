// Built-in self-test of the layout-line manager: the table as a container,
// wrapping at a fixed width, layout and logical line numbers and positions,
// box text and folding; in the cell view mode the display columns of cells,
// box text across cells and the table blocks the engine keeps through edits,
// undo and redo. The shared "Default" type is given back at the end.

#include "engine/appservices.h"
#include "engine/editengine.h"
#include "engine/testframework.h"
#include "settings/typesettingsrestorer.h"
#include "settings/typevalues.h"
#include "view/layoutpos.h"
#include "view/viewlinemgr.h"
#include "view/viewsuites.h"

#include <QStringList>

#include <functional>
#include <vector>

namespace {

// These macros take the test case from a local named tc, so a function that uses them needs one in
// scope. __LINE__ expands where the macro is written: a failure inside a helper such as
// checkWidths reports the helper's line, not the line of the group that called it.
#define VT_INT(e, a) tc.checkEqualInt((e), (a), QStringLiteral("viewLineMgr_test"), __LINE__)
#define VT_STR(e, a) tc.checkEqualStr((e), (a), QStringLiteral("viewLineMgr_test"), __LINE__)
#define VT_TRUE(a) tc.checkTrue((a), QStringLiteral("viewLineMgr_test"), __LINE__)

// The line break goes after the last line too, so the text ends with an empty position one line
// below the last: after five lines (6, 0) can still be addressed, which groupPositions and the L34
// edit use.
void appendLines(CEditEngine &e, const QStringList &lines)
{
    for (const QString &l : lines)
        e.appendString(l + QLatin1Char('\n'), false);
}

// The records are put in by hand on a table built from an empty engine, so their logical line
// numbers (10, 20, 5) are mere marks that show the order and match no text.
void groupContainer(CTestCase &tc)
{
    CEditEngine e;
    CViewLineMgr m(&e);
    m.rebuild(true, 10, false, false);
    VT_INT(0, m.lineCount());
    // With no text the table has no records, and begin and end are the same place.
    VT_TRUE(m.begin() == m.table().end());
    SLayoutLine r;
    r.logicalLine = 10;
    auto it = m.insertRecordAt(m.begin(), r);
    VT_INT(1, m.lineCount());
    // insertRecordAt returns the place after the new record, not the record itself. With one
    // record that place is the end, which lets the next insert append by passing the returned
    // iterator back in.
    VT_TRUE(!(it == m.begin()));
    VT_TRUE(it == m.table().end());
    r.logicalLine = 20;
    it = m.insertRecordAt(it, r);
    VT_INT(2, m.lineCount());
    VT_TRUE(it == m.table().end());
    it = m.begin();
    VT_INT(10, (*it).logicalLine);
    ++it;
    VT_INT(20, (*it).logicalLine);
    r.logicalLine = 5;
    it = m.insertRecordAt(m.begin(), r);
    // The same rule at the front: 5 goes in before 10, and the result points to 10 at index 1.
    VT_TRUE(it == m.begin() + 1);
    VT_INT(3, m.lineCount());
    it = m.begin();
    VT_INT(5, (*it).logicalLine);
    ++it;
    VT_INT(10, (*it).logicalLine);
    ++it;
    VT_INT(20, (*it).logicalLine);
    it = m.eraseRecordAt(m.begin() + 1);
    // eraseRecordAt returns the record that followed the erased one: with 10 gone from 5, 10, 20
    // the result is 20.
    VT_INT(20, (*it).logicalLine);
    VT_INT(2, m.lineCount());
    VT_INT(5, (*m.begin()).logicalLine);
}

// Twelve characters fit in a width of 100, so nothing wraps and the layout and logical numbers
// must agree. The numbers tried lie at the start, in the middle and close together at the end, and
// both directions are looked up.
void groupThousandLines(CTestCase &tc)
{
    CEditEngine e;
    for (int i = 0; i < 1000; ++i)
        e.appendString(QStringLiteral("123456789012\n"), false);
    CViewLineMgr m(&e);
    m.rebuild(true, 100, false, false);
    VT_INT(1000, m.lineCount());
    for (int n : {1, 500, 998, 999, 1000})
        VT_INT(n, m.logicalLineOf(n));
    for (int n : {1, 500, 600, 700, 800, 900, 997, 998, 999, 1000})
        VT_INT(n, m.layoutLineOf(n));
}

void groupWrapInsert(CTestCase &tc, const QString &first, const QStringList &expectBefore,
                     const QStringList &expectAfter, const QStringList &rest)
{
    CEditEngine e;
    appendLines(e, QStringList{first} + rest);
    CViewLineMgr m(&e);
    m.rebuild(true, 10, false, false);
    VT_INT(4, m.lineCount());
    for (int i = 0; i < expectBefore.size(); ++i)
        VT_STR(expectBefore[i], m.getLineString(i + 1));
    // Positions count lines from 1 and offsets from 0, so (1, 0) is the very start of the text.
    // Twelve "a" wrap as 10 + 2; with the "x" in front they wrap as 10 + 3, and the last "a" of
    // the first piece moves down.
    SLayoutPos p(1, 0);
    m.insertText(p, QStringLiteral("x"), 0, false);
    VT_INT(4, m.lineCount());
    for (int i = 0; i < expectAfter.size(); ++i)
        VT_STR(expectAfter[i], m.getLineString(i + 1));
}

void groupWalk(CTestCase &tc)
{
    CEditEngine e;
    appendLines(e, {QStringLiteral("#abbcc"), QStringLiteral("123"), QStringLiteral("xxyyzz")});
    CViewLineMgr m(&e);
    m.rebuild(true, 100, false, false);
    VT_INT(3, m.lineCount());
    auto it = m.begin();
    for (int l = 1; l <= 3; ++l) {
        VT_TRUE(!(it == m.table().end()));
        VT_INT(l, (*it).logicalLine);
        ++it;
    }
    VT_TRUE(it == m.table().end());
}

// Flags must be stored in the table's own records, whether written by index or through an
// iterator. The values 18, 1234 and 5678 have no meaning here; they are just read back.
void groupFlags(CTestCase &tc)
{
    CEditEngine e;
    appendLines(e, {QStringLiteral("#abbcc"), QStringLiteral("123"), QStringLiteral("xxyyzz")});
    CViewLineMgr m(&e);
    m.rebuild(true, -1, false, false);
    m.table()[0].flags = 18;
    VT_INT(18, m.table()[0].flags);
    auto it = m.begin();
    VT_INT(18, (*it).flags);
    // Comparing addresses shows that the iterator gives a reference to the record in the table and
    // not a copy, so the writes through it below reach the table.
    VT_TRUE(&*it == &m.table()[0]);
    (*it).flags = 1234;
    VT_INT(1234, (*it).flags);
    // iteratorAt counts layout lines from 1 while table() is indexed from 0, so this is the record
    // table()[1].
    it = m.iteratorAt(2);
    (*it).flags = 5678;
    VT_INT(5678, (*it).flags);
}

void groupBoxText(CTestCase &tc)
{
    CEditEngine e;
    appendLines(e, {QStringLiteral("1234567890123"), QStringLiteral("xyz"), QStringLiteral("abcdefg")});
    CViewLineMgr m(&e);
    QString out;
    m.getBoxText(out, 1, 3, 2, 10);
    VT_STR(QStringLiteral("234567890\r\nyz\r\nbcdefg\r\n"), out);
}

void groupFold(CTestCase &tc)
{
    CEditEngine e;
    appendLines(e,
                {QStringLiteral("1234567890123"),
                 QStringLiteral("xyz1"),
                 QStringLiteral("xyz2"),
                 QStringLiteral("xyz3"),
                 QStringLiteral("abcdefg")});
    CViewLineMgr m(&e);
    // No rebuild is called here: the constructor has already laid out the engine's five lines.
    VT_INT(5, m.lineCount());
    m.foldLines(2, 4);
    VT_INT(3, m.lineCount());
    VT_STR(QStringLiteral("1234567890123\n"), m.getLineString(1));
    VT_STR(QStringLiteral("xyz1\n"), m.getLineString(2));
    VT_STR(QStringLiteral("abcdefg\n"), m.getLineString(3));
    VT_TRUE(((*m.iteratorAt(2)).flags & LayoutFlags::FoldHead) != 0);
}

void groupPositions(CTestCase &tc)
{
    CEditEngine e;
    appendLines(e,
                {QStringLiteral("123456789012345"),
                 QStringLiteral("xyz1"),
                 QStringLiteral("xyz2"),
                 QStringLiteral("xyz3"),
                 QStringLiteral("abcdefg")});
    CViewLineMgr m(&e);
    VT_INT(5, m.lineCount());
    // One step: the layout position to convert, the logical position expected, and the layout
    // position expected when that result is converted back.
    struct SRow {
        bool rebuildFirst;
        SLayoutPos layout;
        STextPos logical;
        SLayoutPos back;
    };
    const SRow rows[] = {
        {false, {5, 0}, {5, 0}, {5, 0}},
        {false, {6, 0}, {6, 0}, {6, 0}},
        {true, {2, 0}, {1, 10}, {2, 0}},
        {false, {6, 0}, {5, 0}, {6, 0}},
        {false, {7, 0}, {6, 0}, {7, 0}},
    };
    for (const SRow &r : rows) {
        if (r.rebuildFirst)
            m.rebuild(true, 10, false, false);
        const STextPos p = m.toLogical(r.layout);
        VT_TRUE(p == r.logical);
        VT_TRUE(m.toLayout(p) == r.back);
    }
}

// A document comparison run and freed with both engines; no checks.
void groupCompare()
{
    CEditEngine first, second;
    appendLines(first,
                {QStringLiteral("12345"), QStringLiteral("abc"), QStringLiteral("ddddd"), QStringLiteral("xyz")});
    appendLines(second, {QStringLiteral("12345"), QStringLiteral("xyz3")});
    bool tooMany = false;
    first.compareWith(0, second, tooMany);
}

// ---------------------------------------------------------------- cell groups

// The settings of the cell view mode on the shared "Default" type. The line
// manager reads them again after they change.
void setHeaderText(CViewLineMgr *m, CEditEngine &e)
{
    if (STypeValues *ts = typeValuesOf(e.typeSettings()))
        ts->setStringByIndex(TS::CSVHeaderStartChar, QStringLiteral("#"));
    // A null m is for groups that set the text before they create their manager; those groups call
    // setCsvMode afterwards, which refreshes the parameters.
    if (m)
        m->refreshParams();
}

void setCsvMode(CViewLineMgr &m, CEditEngine &e)
{
    if (STypeValues *ts = typeValuesOf(e.typeSettings())) {
        ts->bools[TB::ViewCSVMode] = 1;
        ts->setEnum(TE::XSV, 0);
    }
    m.refreshParams();
}

void setOverride(CViewLineMgr &m, CEditEngine &e, char16_t separator)
{
    // The override stays on the shared type until it is set again or the type is given back, so a
    // later group that sets none sees what an earlier one left.
    if (STypeValues *ts = typeValuesOf(e.typeSettings()))
        ts->cellSeparatorOverride = separator;
    m.refreshParams();
}

// The blocks with raw widths; the header text is the type's.
void rebuildBlocks(CEditEngine &e, char16_t separator = u',')
{
    // A separator of 0 leaves the choice to the type's settings: groupSplitCells passes 0 with the
    // override at '|' and expects its lines to be cut at '|'.
    e.rebuildCsvBlocks(separator, false, nullptr);
}

// Checks the widths of block index i (its count first, then each width).
void checkWidths(CTestCase &tc, const CEditEngine &e, int i, const std::vector<int> &widths)
{
    const SCsvBlock *b = e.csvBlock(i);
    // A block that isn't there counts as no failure here, so a caller that depends on it has to
    // check the block count as well.
    if (!b)
        return;
    VT_INT(int(widths.size()), int(b->widths.size()));
    // The difference in size has been reported above; stopping keeps the loop from reading past
    // the end of the shorter list.
    if (b->widths.size() != widths.size())
        return;
    for (std::size_t k = 0; k < widths.size(); ++k)
        VT_INT(widths[k], b->widths[k]);
}

// The widths of the block of line n (the last block that starts at or before it).
void checkWidthsOfLine(CTestCase &tc, const CEditEngine &e, int line, const std::vector<int> &widths)
{
    const SCsvBlock *b = nullptr;
    e.csvBlockOfLine(b, line);
    if (!b)
        return;
    // The block pointer points into the engine's own block array, so the distance from its start
    // is the index that checkWidths expects.
    checkWidths(tc, e, int(b - e.csvBlocks().data()), widths);
}

// Compares the first and last line of the block that holds the given line. Both are line numbers
// counted from 1, and the last line belongs to the block.
void checkLinesOfLine(CTestCase &tc, const CEditEngine &e, int line, int first, int last)
{
    const SCsvBlock *b = nullptr;
    e.csvBlockOfLine(b, line);
    if (!b)
        return;
    VT_INT(first, b->first);
    VT_INT(last, b->last);
}

// offsetToColumn of offsets 0, 1, ... on line n.
void checkColumns(CTestCase &tc, const CViewLineMgr &m, int n, const std::vector<int> &columns)
{
    for (std::size_t k = 0; k < columns.size(); ++k)
        VT_INT(columns[k], m.offsetToColumn(n, int(k), false, nullptr));
}

// offsetToColumn with the second column of offsets 0, 1, ... on line n;
// the second column is checked where the row gives one (0: not checked).
struct SColumnPair {
    int column;
    int second = 0;
};

void checkColumnPairs(CTestCase &tc, const CViewLineMgr &m, int n, const std::vector<SColumnPair> &columns)
{
    for (std::size_t k = 0; k < columns.size(); ++k) {
        int second = 0;
        VT_INT(columns[k].column, m.offsetToColumn(n, int(k), false, &second));
        if (columns[k].second)
            VT_INT(columns[k].second, second);
    }
}

// columnToOffset of columns from, from + 1, ...: the offset, and the column
// reached where the row gives one (0: not checked).
struct SColumnHit {
    int offset;
    int reached = 0;
};

void checkOffsets(CTestCase &tc, const CViewLineMgr &m, int n, int from, const std::vector<SColumnHit> &hits)
{
    for (std::size_t k = 0; k < hits.size(); ++k) {
        // columnToOffset takes the column by reference and replaces it with the column it really
        // reached, so each step needs a fresh variable.
        int column = from + int(k);
        VT_INT(hits[k].offset, m.columnToOffset(n, column));
        if (hits[k].reached)
            VT_INT(hits[k].reached, column);
    }
}

// Hits for text without gaps, where the offset grows by one with each column; the reached column
// is left at 0 and so isn't checked.
std::vector<SColumnHit> plainHits(int first, int count)
{
    std::vector<SColumnHit> v;
    for (int k = 0; k < count; ++k)
        v.push_back({first + k});
    return v;
}

// Cells with a character two columns wide, a tab and quotes. The quotes count towards the width:
// "'◎'" takes 1 + 2 + 1 = 4 columns and "'xyz'" takes 5.
void groupWideTabQuotes(CTestCase &tc)
{
    CEditEngine e;
    setHeaderText(nullptr, e);
    appendLines(e, {QStringLiteral("◎,ab,x\tyz"), QStringLiteral("'◎','xyz'")});
    CViewLineMgr m(&e);
    setCsvMode(m, e);
    VT_TRUE(e.typeSettings() && typeValuesOf(e.typeSettings())->bools[TB::ViewCSVMode]);
    rebuildBlocks(e);
    VT_INT(2, m.lineCount());
    // The first two columns: "'◎'" with its quotes and "'xyz'".
    if (e.getCsvBlockCount() >= 1 && e.csvBlocks()[0].widths.size() >= 2) {
        VT_INT(4, e.csvBlocks()[0].widths[0]);
        VT_INT(5, e.csvBlocks()[0].widths[1]);
    }
    // The first cell takes columns 1 to 4, so its separator stands at 5 although "◎" ends at 2.
    // "ab" starts at 6 and is padded to 10, with the separator at 11. The tab at 13 fills three
    // columns, which puts "y" at 16, four columns past the start of its cell at 12.
    checkColumns(tc, m, 1, {1, 5, 6, 7, 11, 12, 13, 16, 17, 18});
    checkColumns(tc, m, 2, {1, 2, 4, 5, 6, 7, 8, 9, 10, 11});
    // Columns inside a character snap back to its start: column 2 gives "◎" at 1, and 14 and 15
    // give the tab at 13. Columns in the padding after the text snap forward to the separator: 3
    // and 4 give offset 1 at column 5.
    checkOffsets(
        tc,
        m,
        1,
        1,
        {{0}, {0, 1}, {1, 5}, {1, 5}, {1, 5}, {2}, {3}, {4}, {4}, {4}, {4}, {5}, {6}, {6, 13}, {6, 13}, {7}, {8}, {9}});
    checkOffsets(tc, m, 2, 1, {{0}, {1}, {1, 2}, {2}, {3}, {4}, {5}, {6}, {7}, {8}, {9}});
}

// Numbers stand at the right edge of their cell, signed ones included, while "0x44" stays at the
// left like text.
void groupNumbersRight(CTestCase &tc)
{
    CEditEngine e;
    setHeaderText(nullptr, e);
    appendLines(
        e, {QStringLiteral("ab,xyz,xy,xyzzz,xyzz,xyzzz"), QStringLiteral("1,2,333,+1,-2,0x44"), QStringLiteral("1")});
    rebuildBlocks(e);
    CViewLineMgr m(&e);
    setCsvMode(m, e);
    // The widths are 2, 3, 3, 5, 4, 5. "1" in a cell of 2 stands at column 2, "2" in columns 4 to
    // 6 stands at 6, and "+1" in columns 12 to 16 starts at 15. "0x44" starts at 23, the first
    // column of its cell.
    checkColumns(tc, m, 2, {2, 3, 6, 7, 8, 9, 10, 11, 15, 16, 17, 20, 21, 22, 23, 24, 25});
    // A line without a separator isn't laid out in cells, so its "1" stays at column 1 although it
    // is a number.
    checkColumns(tc, m, 3, {1});
    // The padding is now in front of the text, so a column in it gives the first character of the
    // number: columns 4 and 5 both give offset 2, reached at 6.
    checkOffsets(tc, m, 2, 1, {{0, 2}, {0}, {1}, {2, 6}, {2, 6}, {2},  {3},  {4},  {5},  {6},  {7},  {8}, {8},
                               {8},    {8}, {9}, {10},   {11},   {11}, {11}, {12}, {13}, {14}, {15}, {16}});
    checkOffsets(tc, m, 3, 1, {{0}, {1}});
}

// Header cells are centred, and the smaller half of the spare room goes to the left. "x" in a cell
// of 3 (columns 7 to 9) stands at 8, "xy" in a cell of 5 (16 to 20) at 17, and "x" in a cell of 2
// has one spare column and stays at the left.
void groupHeaderCentred(CTestCase &tc)
{
    CEditEngine e;
    setHeaderText(nullptr, e);
    appendLines(
        e,
        {QStringLiteral("#b,x,x,xy,xy"), QStringLiteral("22,22,333,4444,55555"), QStringLiteral("a,b,c,4444,55555")});
    rebuildBlocks(e);
    CViewLineMgr m(&e);
    setCsvMode(m, e);
    // The second column of a separator is the one just after the text before it. The separator at
    // offset 4 stands at column 6, but the "x" before it ends at 4, so its second column is 5.
    checkColumnPairs(tc, m, 1, {{1}, {2}, {3, 3}, {4}, {6, 5}, {8}, {10}, {12}, {13}, {15}, {17}, {18}});
    checkColumnPairs(tc, m, 3, {{1, 1}, {3, 2}, {4, 4}, {6, 5}});
    checkOffsets(
        tc, m, 1, 1, {{0}, {1}, {2}, {3}, {4}, {4}, {5}, {5}, {6}, {6}, {7}, {7}, {8}, {9}, {9}, {10}, {10}, {11}});
}

// Groups L7 to L10: blocks built before the line manager, one edit per row.
void groupWidthsAfterInserts(CTestCase &tc)
{
    CEditEngine e;
    setHeaderText(nullptr, e);
    appendLines(e, {QStringLiteral("ab,xyz"), QStringLiteral("1,2"), QStringLiteral("ZZ")});
    rebuildBlocks(e);
    CViewLineMgr m(&e);
    setCsvMode(m, e);
    checkWidths(tc, e, 0, {2, 3});
    VT_STR(QStringLiteral("ab,xyz\n"), m.getLineString(1));
    VT_STR(QStringLiteral("1,2\n"), m.getLineString(2));
    SLayoutPos p(2, 0);
    m.insertText(p, QStringLiteral("0"), 0, false);
    VT_STR(QStringLiteral("ab,xyz\n"), m.getLineString(1));
    VT_STR(QStringLiteral("01,2\n"), m.getLineString(2));
    // "01" is two wide, as is "ab", so the column keeps its width; the next insert makes it "-01"
    // and the width grows to 3.
    checkWidths(tc, e, 0, {2, 3});
    p = SLayoutPos(2, 0);
    m.insertText(p, QStringLiteral("-"), 0, false);
    VT_STR(QStringLiteral("ab,xyz\n"), m.getLineString(1));
    VT_STR(QStringLiteral("-01,2\n"), m.getLineString(2));
    checkWidths(tc, e, 0, {3, 3});
    p = SLayoutPos(3, 0);
    m.insertText(p, QStringLiteral("--"), 0, false);
    VT_STR(QStringLiteral("ab,xyz\n"), m.getLineString(1));
    VT_STR(QStringLiteral("-01,2\n"), m.getLineString(2));
    VT_STR(QStringLiteral("--ZZ\n"), m.getLineString(3));
    // "--ZZ" has four characters but no separator, so it isn't a row of cells and doesn't widen
    // the first column.
    checkWidths(tc, e, 0, {3, 3});
}

void groupWidthsAfterJoin(CTestCase &tc)
{
    CEditEngine e;
    setHeaderText(nullptr, e);
    appendLines(e, {QStringLiteral("xyzzz"), QStringLiteral("ZZ"), QStringLiteral("1,2")});
    rebuildBlocks(e);
    CViewLineMgr m(&e);
    setCsvMode(m, e);
    // The widths come from "1,2" alone, since the other two lines hold no separator.
    checkWidths(tc, e, 0, {1, 1});
    SLayoutPos from(1, 5);
    m.deleteText(from, SLayoutPos(2, 0), false);
    checkWidths(tc, e, 0, {1, 1});
}

void groupReplaceAddsColumn(CTestCase &tc)
{
    CEditEngine e;
    setHeaderText(nullptr, e);
    appendLines(e, {QStringLiteral("aaaaa,bbb,ccc")});
    rebuildBlocks(e);
    CViewLineMgr m(&e);
    setCsvMode(m, e);
    checkWidths(tc, e, 0, {5, 3, 3});
    SLayoutPos end;
    // The end of a range is not part of it, so this replaces just the first "a" by a comma. The
    // line then starts with an empty cell, which counts as a column of width 0, and the other
    // widths move one place to the right.
    m.replaceText(SLayoutPos(1, 0), SLayoutPos(1, 1), end, QStringLiteral(","), nullptr);
    VT_STR(QStringLiteral(",aaaa,bbb,ccc\n"), m.getLineString(1));
    checkWidths(tc, e, 0, {0, 4, 3, 3});
}

void groupSwapCells(CTestCase &tc)
{
    CEditEngine e;
    setHeaderText(nullptr, e);
    appendLines(e, {QStringLiteral("ab,xyz,ZZZ"), QStringLiteral("1,2,3"), QStringLiteral("ZZ")});
    rebuildBlocks(e);
    CViewLineMgr m(&e);
    setCsvMode(m, e);
    checkWidths(tc, e, 0, {2, 3, 3});
    SLayoutPos p(1, 0);
    m.swapCell(p, true);
    // The position goes along with the cell that moves: "ab" now starts at offset 4, after "xyz,".
    // The second swap starts from there and ends at offset 8.
    VT_TRUE(p == SLayoutPos(1, 4));
    VT_STR(QStringLiteral("xyz,ab,ZZZ\n"), m.getLineString(1));
    VT_STR(QStringLiteral("1,2,3\n"), m.getLineString(2));
    // The widths are measured again from the texts that now share a column: "xyz" over "1", "ab"
    // over "2", "ZZZ" over "3".
    checkWidths(tc, e, 0, {3, 2, 3});
    p = SLayoutPos(1, 4);
    m.swapCell(p, true);
    VT_TRUE(p == SLayoutPos(1, 8));
    VT_STR(QStringLiteral("xyz,ZZZ,ab\n"), m.getLineString(1));
    VT_STR(QStringLiteral("1,2,3\n"), m.getLineString(2));
    checkWidths(tc, e, 0, {3, 3, 2});
}

// A line that starts with the header text opens a new block, so the two tables that follow each
// other directly have their own widths.
void groupTwoHeaderBlocks(CTestCase &tc)
{
    CEditEngine e;
    appendLines(e,
                {QStringLiteral("#ab,xy,ZZZZ"),
                 QStringLiteral("1,2,3"),
                 QStringLiteral("#a,x,Z"),
                 QStringLiteral("1,2,3"),
                 QStringLiteral("ZZ")});
    CViewLineMgr m(&e);
    setCsvMode(m, e);
    setHeaderText(&m, e);
    rebuildBlocks(e);
    auto checkBlocks = [&](const std::vector<int> &first, const std::vector<int> &second) {
        VT_INT(2, e.getCsvBlockCount());
        const SCsvBlock *b = nullptr;
        e.csvBlockOfLine(b, 0);
        const SCsvBlock *end = e.csvBlocks().data() + e.csvBlocks().size();
        VT_TRUE(b != nullptr && b != end);
        if (!b || b == end)
            return;
        checkWidths(tc, e, int(b - e.csvBlocks().data()), first);
        ++b;
        VT_TRUE(b != end);
        if (b == end)
            return;
        checkWidths(tc, e, int(b - e.csvBlocks().data()), second);
        ++b;
        VT_TRUE(b == end);
    };
    // The "#" counts in the width of its cell: "#ab" gives 3 and "#a" gives 2. The last line,
    // "ZZ", adds nothing.
    checkBlocks({3, 2, 4}, {2, 1, 1});
    checkColumns(tc, m, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    checkColumnPairs(tc, m, 2, {{3, 3}, {4, 4}, {6, 6}, {7, 7}, {11, 11}});
    checkOffsets(tc, m, 1, 1, plainHits(0, 12));
    checkOffsets(tc, m, 2, 1, {{0, 3}, {0}, {0}, {1}, {2, 6}, {2}, {3}});
    SLayoutPos p(2, 0);
    m.insertText(p, QStringLiteral("000"), 0, false);
    VT_STR(QStringLiteral("0001,2,3\n"), m.getLineString(2));
    // "0001" widens the first column of its own block to 4; the block below must not change.
    checkBlocks({4, 2, 4}, {2, 1, 1});
}

void groupJoinInsideBlock(CTestCase &tc)
{
    CEditEngine e;
    appendLines(
        e, {QStringLiteral("1,2,3"), QStringLiteral("#a,bb,cc"), QStringLiteral("1,2,3"), QStringLiteral("1,2,3")});
    CViewLineMgr m(&e);
    setCsvMode(m, e);
    setHeaderText(&m, e);
    rebuildBlocks(e);
    VT_INT(2, e.getCsvBlockCount());
    SLayoutPos from(3, 5);
    m.deleteText(from, SLayoutPos(4, 0), false);
    VT_INT(2, e.getCsvBlockCount());
    if (e.getCsvBlockCount() == 2)
        checkWidths(tc, e, 1, {2, 2, 2, 1, 1});
}

void groupPlainLineBetween(CTestCase &tc)
{
    CEditEngine e;
    appendLines(e, {QStringLiteral("1,2,3"), QStringLiteral("abcdef"), QStringLiteral("1,2,3")});
    CViewLineMgr m(&e);
    setCsvMode(m, e);
    setHeaderText(&m, e);
    rebuildBlocks(e);
    checkOffsets(tc, m, 2, 1, plainHits(0, 7));
}

void groupFarColumn(CTestCase &tc)
{
    CEditEngine e;
    appendLines(e, {QStringLiteral("1,2"), QStringLiteral("123456789,123456789")});
    CViewLineMgr m(&e);
    setCsvMode(m, e);
    setHeaderText(&m, e);
    rebuildBlocks(e);
    // The column is far past the end of the line, so the result is the end of the line and the
    // column where that end is drawn. With both widths at 9, the second cell takes columns 11 to
    // 19 and its right-aligned "2" stands at 19, so the end is at 20.
    int column = 0x7fffffff;
    VT_INT(3, m.columnToOffset(1, column));
    VT_INT(20, column);
}

// Groups L15 to L18: separator '|' through the override.
void groupSplitCells(CTestCase &tc, bool allLines)
{
    CEditEngine e;
    appendLines(e, {QStringLiteral("#a|bb|cc"), QStringLiteral("11|22|33"), QStringLiteral("xx|yy|zz")});
    CViewLineMgr m(&e);
    setCsvMode(m, e);
    setHeaderText(&m, e);
    setOverride(m, e, u'|');
    rebuildBlocks(e, 0);
    auto checkBlock = [&](int first, int last, int columns) {
        VT_INT(1, e.getCsvBlockCount());
        if (e.getCsvBlockCount() != 1)
            return;
        VT_INT(first, e.csvBlocks()[0].first);
        VT_INT(last, e.csvBlocks()[0].last);
        VT_INT(columns, int(e.csvBlocks()[0].widths.size()));
    };
    checkBlock(1, 3, 3);
    m.splitCellsInColumn(1, allLines ? 3 : 1, 4, 0);
    VT_STR(QStringLiteral("#a||bb|cc\n"), m.getLineString(1));
    VT_STR(allLines ? QStringLiteral("11||22|33\n") : QStringLiteral("11|22|33\n"), m.getLineString(2));
    VT_STR(allLines ? QStringLiteral("xx||yy|zz\n") : QStringLiteral("xx|yy|zz\n"), m.getLineString(3));
    // Both cases give four columns: the block is as wide as its longest row, so one split line is
    // enough.
    checkBlock(1, 3, 4);
    setOverride(m, e, 0);
}

// The block has to move with its text when a line above it goes away, and again when undo brings
// the line back and redo removes it. The empty first and last lines stay outside the block.
void groupBlockUndoRedo(CTestCase &tc)
{
    CEditEngine e;
    appendLines(e,
                {QString(),
                 QStringLiteral("#a|bb|cc"),
                 QStringLiteral("11|22|33"),
                 QStringLiteral("xxxx|yyyyy|zzzzzz"),
                 QString()});
    CViewLineMgr m(&e);
    setCsvMode(m, e);
    setHeaderText(&m, e);
    setOverride(m, e, u'|');
    rebuildBlocks(e, 0);
    auto checkBlock = [&](int first, int last) {
        VT_INT(1, e.getCsvBlockCount());
        if (e.getCsvBlockCount() != 1)
            return;
        VT_INT(first, e.csvBlocks()[0].first);
        VT_INT(last, e.csvBlocks()[0].last);
        VT_INT(3, int(e.csvBlocks()[0].widths.size()));
    };
    checkBlock(2, 4);
    SLayoutPos from(1, 0);
    m.deleteText(from, SLayoutPos(2, 0), false);
    checkBlock(1, 3);
    SLayoutPos scratch(0, 0);
    m.undo(scratch);
    checkBlock(2, 4);
    scratch = SLayoutPos(0, 0);
    m.redo(scratch);
    checkBlock(1, 3);
    // Takes the override back so that '|' doesn't stay on the shared type for the groups that
    // follow.
    setOverride(m, e, 0);
}

void groupLineStopsHoldingCells(CTestCase &tc)
{
    CEditEngine e;
    appendLines(e, {QString(), QStringLiteral("a|bb"), QStringLiteral("11|22"), QString()});
    CViewLineMgr m(&e);
    setCsvMode(m, e);
    setOverride(m, e, u'|');
    rebuildBlocks(e, 0);
    auto checkBlock = [&](int first, int last) {
        VT_INT(1, e.getCsvBlockCount());
        if (e.getCsvBlockCount() != 1)
            return;
        VT_INT(first, e.csvBlocks()[0].first);
        VT_INT(last, e.csvBlocks()[0].last);
        checkWidths(tc, e, 0, {2, 2});
    };
    checkBlock(2, 3);
    SLayoutPos from(2, 1);
    m.deleteText(from, SLayoutPos(2, 2), false);
    checkBlock(3, 3);
}

void groupBoxTextOfCells(CTestCase &tc)
{
    CEditEngine e;
    appendLines(e, {QStringLiteral("123,45,67890"), QStringLiteral("x,y,z"), QStringLiteral("ab,cdef,g")});
    CViewLineMgr m(&e);
    setCsvMode(m, e);
    setOverride(m, e, u',');
    rebuildBlocks(e);
    // The columns are display columns: with widths 3, 4 and 5 the first cell takes 1 to 3, its
    // separator 4, the second cell 5 to 8 and its separator 9. Padding is not copied, so "x" comes
    // out alone from a box three columns wide, and "45" in full although it stands at 7 and 8.
    struct SBox {
        int left, right;
        const char16_t *text;
    } const boxes[] = {
        {1, 3, u"123\r\nx\r\nab\r\n"},
        {1, 4, u"123,\r\nx,\r\nab,\r\n"},
        {5, 8, u"45\r\ny\r\ncdef\r\n"},
        {5, 9, u"45,\r\ny,\r\ncdef,\r\n"},
    };
    for (const SBox &b : boxes) {
        QString out;
        m.getBoxText(out, 1, 3, b.left, b.right);
        VT_STR(QString::fromUtf16(b.text), out);
    }
}

void groupBoxTextWithHeader(CTestCase &tc)
{
    CEditEngine e;
    appendLines(e, {QStringLiteral("#xx,yz"), QStringLiteral("1,2")});
    CViewLineMgr m(&e);
    setCsvMode(m, e);
    setOverride(m, e, u',');
    rebuildBlocks(e);
    QString out;
    // "#xx" makes the first column three wide, so the second cell takes columns 5 and 6 on both
    // lines. The right-aligned "2" at column 6 lies in the box.
    m.getBoxText(out, 1, 2, 5, 6);
    VT_STR(QStringLiteral("yz\r\n2\r\n"), out);
}

void groupFoldToTableHead(CTestCase &tc)
{
    CEditEngine e;
    QStringList lines{QStringLiteral("#,優先,重要,Open,Close")};
    for (int i = 1; i <= 10; ++i)
        lines << QStringLiteral("%1,Ａ,Ａ,10/01/28,10/01/28").arg(i, 4, 10, QLatin1Char('0'));
    appendLines(e, lines);
    CViewLineMgr m(&e);
    setHeaderText(&m, e);
    setCsvMode(m, e);
    setOverride(m, e, u',');
    rebuildBlocks(e);
    // Lays the lines out again with a width of -1, which doesn't wrap: the header and the ten rows
    // give 11 layout lines.
    m.rebuild(true, -1, false, false);
    VT_INT(11, m.lineCount());
    m.foldToHeadAbove(2, 4);
    VT_INT(10, m.lineCount());
    VT_INT(1, m.table()[0].logicalLine);
    VT_TRUE((m.table()[0].flags & LayoutFlags::FoldHead) != 0);
    VT_INT(3, m.table()[1].logicalLine);
}

// Groups L29 to L43: one edit, the blocks the engine keeps afterwards.
struct SBlockEdit {
    QStringList lines;
    int countBefore;
    std::function<void(CTestCase &, const CEditEngine &)> before;
    std::function<void(CViewLineMgr &)> edit;
    int countAfter;
    std::function<void(CTestCase &, const CEditEngine &)> after;
};

void insertAt(CViewLineMgr &m, int line, int offset, const QString &text)
{
    SLayoutPos p(line, offset);
    m.insertText(p, text, 0, false);
}

void deleteRange(CViewLineMgr &m, int l1, int o1, int l2, int o2)
{
    SLayoutPos from(l1, o1);
    m.deleteText(from, SLayoutPos(l2, o2), false);
}

void groupBlockEdits(CTestCase &tc)
{
    const QString empty;
    // What decides the blocks is where the "#" stands after the edit. In L39 the inserted text has
    // no final break, so the old header ends up inside "z,zz#1,456" and one block of three lines
    // remains. L42 leaves "56" without a separator between two rows, and that does not split the
    // block.
    const std::vector<SBlockEdit> edits = {
        // L29
        {{empty, QStringLiteral("123,4"), QStringLiteral("x,yz")},
         1,
         [](CTestCase &tc, const CEditEngine &e) {
             checkWidths(tc, e, 0, {3, 2});
         },
         [](CViewLineMgr &m) { insertAt(m, 1, 0, QStringLiteral("#a,b")); },
         1,
         [](CTestCase &tc, const CEditEngine &e) {
             // The header typed into the empty line joins the block, but "#a" and "b" are narrower
             // than "123" and "yz", so the widths stay.
             checkWidths(tc, e, 0, {3, 2});
         }},
        // L30
        {{QStringLiteral("123,4"), QStringLiteral("#a,bb"), QStringLiteral("x,yz")},
         2,
         nullptr,
         [](CViewLineMgr &m) { deleteRange(m, 2, 3, 2, 4); },
         2,
         nullptr},
        // L31
        {{QStringLiteral("123,4"), QStringLiteral("#a,bb"), QStringLiteral("x,yz")},
         2,
         nullptr,
         [](CViewLineMgr &m) { deleteRange(m, 1, 0, 1, 1); },
         2,
         nullptr},
        // L32
        {{QStringLiteral("123,456"), QStringLiteral("a,bb"), QStringLiteral("x,yz")},
         1,
         nullptr,
         [](CViewLineMgr &m) { insertAt(m, 2, 0, QStringLiteral("#")); },
         2,
         [](CTestCase &tc, const CEditEngine &e) {
             checkWidthsOfLine(tc, e, 2, {2, 2});
         }},
        // L33
        {{QStringLiteral("123,4"), QStringLiteral("#a,bb"), QStringLiteral("x,yz")},
         2,
         nullptr,
         [](CViewLineMgr &m) { deleteRange(m, 1, 0, 2, 0); },
         1,
         nullptr},
        // L34
        {{QStringLiteral("#1,456"), QStringLiteral("a,bb")},
         1,
         nullptr,
         [](CViewLineMgr &m) { insertAt(m, 3, 0, QStringLiteral("#x,y\nz,zzz\n")); },
         2,
         [](CTestCase &tc, const CEditEngine &e) {
             checkWidthsOfLine(tc, e, 2, {2, 3});
         }},
        // L35
        {{QStringLiteral("#a,bb"), QStringLiteral("x,yz")},
         1,
         nullptr,
         [](CViewLineMgr &m) { deleteRange(m, 1, 0, 2, 0); },
         1,
         [](CTestCase &tc, const CEditEngine &e) {
             // Without its header the block lives on with "x,yz" as its first line, and "#a" no
             // longer counts in the widths.
             checkWidthsOfLine(tc, e, 1, {1, 2});
         }},
        // L36
        {{QStringLiteral("#a,bb"), QStringLiteral("x,yz"), QStringLiteral("#1,23"), QStringLiteral("5,67")},
         2,
         nullptr,
         [](CViewLineMgr &m) { deleteRange(m, 2, 0, 3, 0); },
         2,
         [](CTestCase &tc, const CEditEngine &e) {
             // The first header keeps a block of one line with its own widths, and the block below
             // moves up by one line instead of merging with it.
             checkLinesOfLine(tc, e, 1, 1, 1);
             checkWidthsOfLine(tc, e, 1, {2, 2});
             checkLinesOfLine(tc, e, 2, 2, 3);
         }},
        // L37
        {{QStringLiteral("#1,456"), QStringLiteral("a,bb")},
         1,
         nullptr,
         [](CViewLineMgr &m) { insertAt(m, 2, 0, QStringLiteral("#x,y\n")); },
         2,
         [](CTestCase &tc, const CEditEngine &e) { checkLinesOfLine(tc, e, 2, 2, 3); }},
        // L38
        {{QStringLiteral("#1,456"), QStringLiteral("a,bb")},
         1,
         nullptr,
         [](CViewLineMgr &m) { insertAt(m, 1, 0, QStringLiteral("#x,y\nz,zz\n")); },
         2,
         [](CTestCase &tc, const CEditEngine &e) {
             checkLinesOfLine(tc, e, 1, 1, 2);
             checkLinesOfLine(tc, e, 3, 3, 4);
         }},
        // L39
        {{QStringLiteral("#1,456"), QStringLiteral("a,bb")},
         1,
         nullptr,
         [](CViewLineMgr &m) { insertAt(m, 1, 0, QStringLiteral("#x,y\nz,zz")); },
         1,
         [](CTestCase &tc, const CEditEngine &e) { checkLinesOfLine(tc, e, 1, 1, 3); }},
        // L40
        {{QStringLiteral("1,456"), QStringLiteral("a,b")},
         1,
         nullptr,
         [](CViewLineMgr &m) { insertAt(m, 1, 2, QStringLiteral(",")); },
         1,
         [](CTestCase &tc, const CEditEngine &e) {
             // The line becomes "1,,456". The empty middle cell has no width of its own, but "b"
             // on the next line stands in that column and gives it 1.
             checkWidthsOfLine(tc, e, 1, {1, 1, 3});
         }},
        // L41
        {{QStringLiteral("1456"), QStringLiteral("a,b")},
         1,
         nullptr,
         [](CViewLineMgr &m) { insertAt(m, 1, 2, QStringLiteral(",")); },
         1,
         [](CTestCase &tc, const CEditEngine &e) {
             checkLinesOfLine(tc, e, 1, 1, 2);
             checkWidthsOfLine(tc, e, 1, {2, 2});
         }},
        // L42
        {{QStringLiteral("#1,3456"), QStringLiteral("a,b")},
         1,
         nullptr,
         [](CViewLineMgr &m) { insertAt(m, 1, 5, QStringLiteral("\n")); },
         1,
         [](CTestCase &tc, const CEditEngine &e) { checkLinesOfLine(tc, e, 2, 1, 3); }},
        // L43
        {{QStringLiteral("a,bb,c"), QStringLiteral("x,yz,z")},
         1,
         [](CTestCase &tc, const CEditEngine &e) { checkLinesOfLine(tc, e, 1, 1, 2); },
         [](CViewLineMgr &m) { deleteRange(m, 2, 1, 2, 2); },
         1,
         [](CTestCase &tc, const CEditEngine &e) { checkLinesOfLine(tc, e, 1, 1, 2); }},
    };
    bool first = true;
    // Each case gets a new engine and manager, so no edit reaches the next one. The settings are
    // put in place before the blocks are built, because the separator and the header text decide
    // where the blocks lie.
    for (const SBlockEdit &g : edits) {
        CEditEngine e;
        appendLines(e, g.lines);
        CViewLineMgr m(&e);
        // The first case doesn't set the header text and works with what the shared type already
        // holds.
        if (!first)
            setHeaderText(&m, e);
        first = false;
        setCsvMode(m, e);
        setOverride(m, e, u',');
        rebuildBlocks(e);
        VT_INT(g.countBefore, e.getCsvBlockCount());
        if (g.before)
            g.before(tc, e);
        g.edit(m);
        VT_INT(g.countAfter, e.getCsvBlockCount());
        if (g.after)
            g.after(tc, e);
    }
}

}  // namespace

// The checks report their failures through the test case, so the return value says just that the
// run got to its end.
bool viewLineMgrTest()
{
    // The groups may change the shared "Default" type; it is given back at the end.
    CTypeSettingsRestorer keepDefault(appServices().typeSettings(QStringLiteral("Default")));
    CTestCase tc(QStringLiteral("CViewLineMgr"));
    groupContainer(tc);
    groupThousandLines(tc);
    groupWrapInsert(
        tc,
        QStringLiteral("aaaaaaaaaaaa"),
        {QStringLiteral("aaaaaaaaaa"), QStringLiteral("aa\n"), QStringLiteral("1234567890"), QStringLiteral("12345\n")},
        {QStringLiteral("xaaaaaaaaa"),
         QStringLiteral("aaa\n"),
         QStringLiteral("1234567890"),
         QStringLiteral("12345\n")},
        {QStringLiteral("123456789012345")});
    groupWideTabQuotes(tc);
    groupNumbersRight(tc);
    groupHeaderCentred(tc);
    groupWidthsAfterInserts(tc);
    groupWidthsAfterJoin(tc);
    groupReplaceAddsColumn(tc);
    groupSwapCells(tc);
    groupTwoHeaderBlocks(tc);
    groupJoinInsideBlock(tc);
    groupPlainLineBetween(tc);
    groupFarColumn(tc);
    groupSplitCells(tc, false);
    groupSplitCells(tc, true);
    groupBlockUndoRedo(tc);
    groupLineStopsHoldingCells(tc);
    // The cell view mode is still on in the shared type here, as no group turns it off. The plain
    // groups below use lines without a comma or '|', so they are not laid out in cells.
    groupWalk(tc);
    groupFlags(tc);
    // The two expected pieces belong to the first line; "123" and "xxyyzz" fit the width and make
    // up the other two of the four layout lines.
    groupWrapInsert(tc,
                    QStringLiteral("1234567890123"),
                    {QStringLiteral("1234567890"), QStringLiteral("123\n")},
                    {QStringLiteral("x123456789"), QStringLiteral("0123\n")},
                    {QStringLiteral("123"), QStringLiteral("xxyyzz")});
    groupBoxText(tc);
    groupBoxTextOfCells(tc);
    groupBoxTextWithHeader(tc);
    groupFold(tc);
    groupPositions(tc);
    groupCompare();
    groupFoldToTableHead(tc);
    groupBlockEdits(tc);
    return true;
}

ZN_UNIT_SUITE(ViewLineMgr, "CViewLineMgr", viewLineMgrTest);
