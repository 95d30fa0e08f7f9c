// Layout lines: the table container, wrapping, counts and ends, position
// conversions and rebuild guards.

#include "settings/typesettings.h"
#include "view/layoutpos.h"
#include "viewtestutil.h"

#include <random>

// ---- the table container ----

TEST(LayoutTable, InsertEraseReturnIteratorsAsAContainer)
{
    CLayoutTable t;
    EXPECT_EQ(t.size(), 0);
    EXPECT_TRUE(t.begin() == t.end());
    // insert returns the position after the new record, not the record itself. Feeding the result
    // into the next insert therefore appends: 10 gives end(), and 20 then goes in behind it.
    auto it = t.insert(t.begin(), SLayoutLine(10, 0, 0));
    EXPECT_TRUE(it == t.end());
    it = t.insert(it, SLayoutLine(20, 0, 0));
    EXPECT_TRUE(it == t.end());
    it = t.insert(t.begin(), SLayoutLine(5, 0, 0));
    EXPECT_TRUE(it == t.begin() + 1);
    EXPECT_EQ(t[0].logicalLine, 5);
    EXPECT_EQ(t[1].logicalLine, 10);
    EXPECT_EQ(t[2].logicalLine, 20);
    // erase returns the record that moved into the gap: of 5, 10, 20 the middle one goes, and the
    // iterator reads 20.
    it = t.erase(t.begin() + 1);
    EXPECT_EQ((*it).logicalLine, 20);
    EXPECT_EQ(t.size(), 2);
}

// The lazy renumbering behind the gap must always read like an eager one
// (text records keep line numbers above 0, as in real tables).
TEST(LayoutTable, LazyShiftMatchesEagerModelUnderRandomEdits)
{
    // The fixed seed gives the same edits on each run, so the step number in a failure message
    // leads back to the same state.
    std::mt19937 rng(12345);
    CLayoutTable t;
    std::vector<SLayoutLine> model;
    for (int i = 0; i < 200; ++i) {
        const SLayoutLine r(i % 7 == 0 ? 0 : 1000000 + i, 0, i);
        t.push_back(r);
        model.push_back(r);
    }
    for (int step = 0; step < 3000; ++step) {
        // Operations 2 and 3 both shift, and so does 1 on an empty table, so about half of the
        // steps are shifts.
        const int op = int(rng() % 4);
        const int n = int(model.size());
        // An existing index, or 0 when the table is empty, which is then the one valid place to
        // insert.
        const int at = n ? int(rng() % unsigned(n)) : 0;
        if (op == 0) {
            const SLayoutLine r(int(rng() % 3) == 0 ? 0 : 1000000 + int(rng() % 1000), 1, 2);
            t.insert(at, r);
            model.insert(model.begin() + at, r);
        } else if (op == 1 && n > 0) {
            t.erase(at, 1);
            model.erase(model.begin() + at);
        } else {
            const int delta = int(rng() % 11) - 5;
            t.shiftLogical(at, delta);
            for (int i = at; i < n; ++i)
                if (model[size_t(i)].logicalLine > 0)
                    model[size_t(i)].logicalLine += delta;
        }
        ASSERT_EQ(t.size(), int(model.size()));
        // One random record is read per step; the full comparison waits until after the loop.
        // Nothing is drawn for an empty model, as the modulus would be zero.
        const int probe = model.empty() ? 0 : int(rng() % model.size());
        if (!model.empty()) {
            ASSERT_EQ(t.logicalAt(probe), model[size_t(probe)].logicalLine) << "step " << step;
        }
    }
    for (int i = 0; i < int(model.size()); ++i) {
        ASSERT_EQ(t.get(i), model[size_t(i)]);
        ASSERT_EQ(t[i], model[size_t(i)]);
    }
}

// ---- wrapping ----

struct SWrapCase {
    const char *name;
    QString text;
    // In display columns: a wide character takes two, a tab as many as it needs to reach the next
    // stop.
    int width;
    bool wordWrap;
    // In UTF-16 units with the line ending included: ten letters and CR LF make 12.
    std::vector<int> segments;  // segment lengths
    // In columns, not units: a single leading tab gives 4. The first segment of a line has 0.
    std::vector<int> indents;   // indent of each record
};

class WrapTable : public ::testing::TestWithParam<SWrapCase> {};

TEST_P(WrapTable, SegmentsAndIndents)
{
    const SWrapCase &c = GetParam();
    auto e = makeEngine(c.text);
    CViewLineMgr m(e.get());
    m.setLayoutParams(testParams(4, c.wordWrap));
    ASSERT_TRUE(m.rebuild(true, c.width));
    std::vector<int> seg, ind;
    // The records of all lines follow each other in one table, so a wrong number of segments fails
    // the comparison just as a wrong length does.
    for (int i = 0; i < m.table().size(); ++i) {
        seg.push_back(m.table().get(i).length);
        ind.push_back(m.table().get(i).indent);
    }
    EXPECT_EQ(seg, c.segments) << c.name << ": " << dumpTable(m);
    EXPECT_EQ(ind, c.indents) << c.name;
}

// Worked widths at 10 columns: a leading tab fills 1-4 and six letters fill 5-10, so the first
// segment has 7 units and the last three letters follow at indent 4. Nine letters leave one
// column, too little for a wide character, hence 9 and 2; the surrogate pair gives 9 and 3 because
// it counts as two units. At width 1 a wide character cannot fit at all, yet each segment still
// takes one, or wrapping would never advance.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrapTable,
    ::testing::Values(
        SWrapCase{"16 letters, no word wrap", QStringLiteral("abcdefghijklmnop"), 10, false, {10, 6}, {0, 0}},
        SWrapCase{"word wrap breaks before the word", QStringLiteral("aaaaa bbbbbbbbb"), 10, true, {6, 9}, {0, 0}},
        SWrapCase{
            "a word that starts the segment is split", QStringLiteral("abcdefghijklmn"), 10, true, {10, 4}, {0, 0}},
        SWrapCase{"hanging indent of leading blanks", QStringLiteral("    abcdefghijkl"), 10, false, {10, 6}, {0, 4}},
        SWrapCase{"leading tab takes columns 1-4", QStringLiteral("\tabcdefghi"), 10, false, {7, 3}, {0, 4}},
        SWrapCase{
            "tab after three letters takes one column", QStringLiteral("abc\tdefghijk"), 10, false, {10, 2}, {0, 0}},
        SWrapCase{"wide character that would end at W+1 moves on",
                  QStringLiteral(u"abcdefghi\u3042x"),
                  10,
                  false,
                  {9, 2},
                  {0, 0}},
        SWrapCase{"wide character at width 1 gets its own segment",
                  QStringLiteral(u"\u3042\u3044"),
                  1,
                  false,
                  {1, 1},
                  {0, 0}},
        SWrapCase{"CR LF stays with a segment that fills the width",
                  QStringLiteral("abcdefghij\r\nx"),
                  10,
                  false,
                  {12, 1},
                  {0, 0}},
        SWrapCase{"surrogate pair is never split", QStringLiteral(u"abcdefghi\U0001F600x"), 10, false, {9, 3}, {0, 0}},
        SWrapCase{"empty lines have one record", QStringLiteral("\n\nab"), 10, false, {1, 1, 2}, {0, 0, 0}}));

// ---- counts, ends and records of the layout lines ----

TEST(LayoutLines, GroupsOfTheBuiltInSuite)
{
    // Twelve and fifteen characters at width 10.
    auto e = makeEngine(QStringLiteral("aaaaaaaaaaaa\n123456789012345\n"));
    // The line ending belongs to the last segment: twelve letters split into 10 and 2 plus the
    // newline, fifteen into 10 and 5 plus the newline, four records in all.
    CViewLineMgr m(e.get());
    m.setLayoutParams(testParams());
    ASSERT_TRUE(m.rebuild(true, 10));
    ASSERT_EQ(m.lineCount(), 4);
    EXPECT_EQ(toStd(m.getLineString(1)), "aaaaaaaaaa");
    EXPECT_EQ(toStd(m.getLineString(2)), "aa\n");
    EXPECT_EQ(toStd(m.getLineString(3)), "1234567890");
    EXPECT_EQ(toStd(m.getLineString(4)), "12345\n");
    SLayoutPos p(1, 0);
    // The insertion goes through the line manager at a layout position and rewraps the line
    // without a call to rebuild. The first line grows to thirteen letters, so one "a" moves into
    // its second segment and the count stays 4.
    m.insertText(p, QStringLiteral("x"));
    EXPECT_EQ(m.lineCount(), 4);
    EXPECT_EQ(toStd(m.getLineString(1)), "xaaaaaaaaa");
    EXPECT_EQ(toStd(m.getLineString(2)), "aaa\n");
    EXPECT_EQ(toStd(m.getLineString(4)), "12345\n");
    EXPECT_TABLE_CURRENT(m);
}

TEST(LayoutLines, CountsAndEndsAroundTheFinalNewline)
{
    auto e = makeEngine(QStringLiteral("abcdefghijklmno\nxyz\n"));
    CViewLineMgr m(e.get());
    m.setLayoutParams(testParams());
    m.rebuild(true, 10);
    EXPECT_EQ(m.lineCount(), 3);
    // The newline at the end opens an empty line that is displayed but has no record, so the
    // display count is one above lineCount. The end positions stand on that line.
    EXPECT_EQ(m.displayLineCount(), 4);
    EXPECT_EQ(m.lastLine(), 4);
    EXPECT_EQ(m.lastTextLine(), 4);
    EXPECT_EQ(m.endPos(), SLayoutPos(4, 0));
    EXPECT_EQ(m.textEndPos(), SLayoutPos(4, 0));

    auto e2 = makeEngine(QStringLiteral("abcdefghijklmno\nxyz"));
    CViewLineMgr m2(e2.get());
    m2.setLayoutParams(testParams());
    m2.rebuild(true, 10);
    // Without the final newline there is no extra line, and the end is behind the last letter:
    // offset 3 of "xyz".
    EXPECT_EQ(m2.lineCount(), 3);
    EXPECT_EQ(m2.displayLineCount(), 3);
    EXPECT_EQ(m2.lastLine(), 3);
    EXPECT_EQ(m2.endPos(), SLayoutPos(3, 3));
    // Two image rows and a spacer at the end are not text lines.
    m2.appendRecord(SLayoutLine(0, 0, 0, 0, 0));
    m2.appendRecord(SLayoutLine(0, 0, 0, LayoutFlags::ImageLine, 0));
    m2.appendRecord(SLayoutLine(0, 0, 0, LayoutFlags::ImageLine, 0));
    EXPECT_EQ(m2.lastLine(), 4);
    EXPECT_EQ(m2.lastTextLine(), 3);
    EXPECT_EQ(m2.textEndPos(), SLayoutPos(3, 3));
}

TEST(LayoutLines, RecordQueriesOnWrappedLines)
{
    auto e = makeEngine(QStringLiteral("one\nabcdefghijklmnopqrstuvwxy\ntwo\n"));
    CViewLineMgr m(e.get());
    m.setLayoutParams(testParams());
    m.rebuild(true, 10);
    // 1 | 2a 2b 2c | 3
    ASSERT_EQ(m.lineCount(), 5);
    EXPECT_EQ(m.logicalLineOf(3), 2);
    // A layout line beyond the table gives the logical line after the last one instead of failing.
    EXPECT_EQ(m.logicalLineOf(9), e->lineCount() + 1);
    EXPECT_EQ(m.layoutLineOf(3), 5);
    EXPECT_EQ(m.firstSegmentOf(4), 2);
    EXPECT_EQ(m.lastSegmentOf(2), 4);
    EXPECT_TRUE(m.isSegmentStart(2));
    EXPECT_FALSE(m.isSegmentStart(3));
    EXPECT_FALSE(m.isSegmentEnd(3));
    EXPECT_TRUE(m.isSegmentEnd(4));
    // The count leaves out the first segment, and the index starts at 0, so both give 2 for a line
    // of three segments.
    EXPECT_EQ(m.continuationCount(2), 2);
    EXPECT_EQ(m.segmentIndexOf(4), 2);
    int rest = 0, len = 0;
    const QChar *t = nullptr;
    ASSERT_TRUE(m.getLineSegment(3, t, len, rest));
    EXPECT_EQ(len, 10);
    // The rest runs from the start of this segment to the end of the logical line, newline
    // included: 25 letters and the newline make 26, less the 10 of the first segment.
    EXPECT_EQ(rest, 16);
    EXPECT_FALSE(m.getLine(0, t, len));
    EXPECT_FALSE(m.getLine(6, t, len));
}

// ---- conversions ----

TEST(LayoutLines, PositionConversions)
{
    auto e = makeEngine(QStringLiteral("123456789012345\nxyz1\nxyz2\nxyz3\nabcdefg\n"));
    CViewLineMgr m(e.get());
    m.setLayoutParams(testParams());
    struct SRow {
        SLayoutPos layout;
        STextPos logical;
        // Where the logical position lands when it is converted again.
        SLayoutPos back;
    };
    // Outside layout mode nothing converts.
    EXPECT_EQ(m.toLogical(SLayoutPos(5, 0)), STextPos(5, 0));
    EXPECT_EQ(m.toLayout(STextPos(5, 0)), SLayoutPos(5, 0));
    m.rebuild(true, 10);
    const SRow rows[] = {
        {{2, 0}, {1, 10}, {2, 0}},
        {{2, 3}, {1, 13}, {2, 3}},
        {{6, 0}, {5, 0}, {6, 0}},
        {{7, 0}, {6, 0}, {7, 0}},
        {{2, kLineEndOffset}, {1, kLineEndOffset}, {2, kLineEndOffset}},
    };
    for (const SRow &r : rows) {
        const STextPos q = m.toLogical(r.layout);
        EXPECT_EQ(q, r.logical) << r.layout.line << "," << r.layout.offset;
        EXPECT_EQ(m.toLayout(q), r.back) << r.layout.line << "," << r.layout.offset;
    }
    // An offset beyond the text clamps to the end of the last segment's text.
    EXPECT_EQ(m.toLayout(STextPos(1, 40)), SLayoutPos(2, 5));
    // An offset equal to the first segment's length is the next segment's start.
    EXPECT_EQ(m.toLayout(STextPos(1, 10)), SLayoutPos(2, 0));
}

TEST(LayoutLines, SpacerLineConvertsToTheNextTextLine)
{
    auto e = makeEngine(QStringLiteral("a\nb\nc\n"));
    CViewLineMgr m(e.get());
    m.setLayoutParams(testParams());
    m.rebuild(true, -1);
    ASSERT_TRUE(m.insertRecord(1, SLayoutLine()));
    EXPECT_EQ(m.toLogical(SLayoutPos(2, 0)), STextPos(2, 0));
    EXPECT_EQ(m.toLayout(STextPos(2, 0)), SLayoutPos(3, 0));
    EXPECT_TRUE(m.isNonTextLine(2));
    EXPECT_EQ(m.logicalLineOf(2), 0);
    EXPECT_EQ(toStd(m.getLineString(2)), "");
}

TEST(LayoutLines, RebuildGuardsAndFoldsSurviveAWidthChange)
{
    QString text;
    for (int i = 1; i <= 12; ++i)
        text += QStringLiteral("line %1 with some text\n").arg(i);
    auto e = makeEngine(text);
    CViewLineMgr m(e.get());
    m.setLayoutParams(testParams());
    EXPECT_TRUE(m.rebuild(true, 30));
    EXPECT_FALSE(m.rebuild(true, 30));  // same width, not forced
    EXPECT_TRUE(m.foldLines(4, 9));
    EXPECT_TRUE(m.rebuild(true, 10));
    const int head = m.lastSegmentOf(m.layoutLineOf(4));
    EXPECT_TRUE(m.lineFlags(head) & LayoutFlags::FoldHead);
    EXPECT_EQ(m.logicalLineOf(head + 1), 10);
    // Folded lines have no record of their own; they convert to the first visible line after the
    // fold.
    for (int l = 5; l <= 9; ++l)
        EXPECT_EQ(m.logicalLineOf(m.layoutLineOf(l)), 10) << l;
    // A linked partner allows only the comparison width or a forced rebuild.
    CViewLineMgr other(e.get());
    m.partner = &other;
    EXPECT_FALSE(m.rebuild(true, 40));
    EXPECT_TRUE(m.rebuild(true, -2));
    // other is destroyed before m, so the link is cleared while both still exist.
    m.partner = nullptr;
}

TEST(LayoutLines, RawTextJoinsWrappedSegments)
{
    auto e = makeEngine(QStringLiteral("abcdefghijklmno\nxyz\n"));
    CViewLineMgr m(e.get());
    m.setLayoutParams(testParams());
    m.rebuild(true, 10);
    QString out;
    int count = 0;
    // The seam between two segments adds no line break: "ij", "klmno" with its newline, and "xy"
    // are joined. The count is 3 because it counts layout lines, not the two logical ones.
    ASSERT_TRUE(m.getText(SLayoutPos(1, 8), SLayoutPos(3, 2), out, &count, true));
    EXPECT_EQ(toStd(out), "ijklmno\nxy");
    EXPECT_EQ(count, 3);
    ASSERT_TRUE(m.getText(SLayoutPos(1, 8), SLayoutPos(3, 2), out, &count, false, true));
    EXPECT_EQ(toStd(out), "ijklmno\r\nxy");
}

TEST(LayoutLines, DisplayColumnsWithTabStopsAndIndents)
{
    auto e = makeEngine(QString::fromUtf16(u"a\tb\n\u3042b\n"));
    CViewLineMgr m(e.get());
    m.setLayoutParams(testParams());
    const QChar *t = nullptr;
    int len = 0;
    ASSERT_TRUE(m.getLine(1, t, len));
    // Columns count from 1: "a" takes 1, the tab fills 2 to 4, and "b" stands at 5. The end
    // pointer leaves out the newline.
    EXPECT_EQ(m.textOffsetToColumn(1, t, t + 3, 2, false, 0), 5);
    EXPECT_EQ(m.textOffsetToColumn(1, t, t + 3, 2, false, 4), 9);  // from a hanging indent
    EXPECT_EQ(m.offsetToColumn(2, 1), 3);
    // The column goes in as the one asked for and comes back as the one where the found offset
    // really starts.
    int col = 2;
    EXPECT_EQ(m.columnToOffset(2, col), 0);  // inside the wide character: its start
    EXPECT_EQ(col, 1);
    col = 99;
    EXPECT_EQ(m.columnToOffset(2, col), 2);  // beyond the end: the end of the text
    EXPECT_EQ(col, 4);
    EXPECT_EQ(m.offsetToColumn(3, 0), 1);  // the empty line after the final newline
    // Explicit tab stops come first, then the tab width.
    SLayoutParams p = testParams();
    p.tabStops = {3, 10};
    m.setLayoutParams(p);
    // A stop is the column where the text after the tab begins, so "b" now stands at 3.
    EXPECT_EQ(m.offsetToColumn(1, 2), 3);
    EXPECT_EQ(p.nextTabStop(3), 10);
    // Beyond the last explicit stop the grid of the tab width counts from column 1 (5, 9, 13), not
    // from that stop, which would give 14.
    EXPECT_EQ(p.nextTabStop(10), 13);
}

TEST(LayoutLines, OutlineHeadingWidensTheHangingIndent)
{
    CTypeSettings ts(QStringLiteral("TEXT"), nullptr);
    ts.outlineHeadings.emplace_back(1, 1, QStringLiteral("*"), QString());
    ts.compileOutlineHeadings();
    // The engine is built here on the local settings, as the heading marker comes from them; they
    // are declared first and so outlive it.
    CEditEngine e(&ts);
    STextPos p(1, 0);
    e.insertAndUpdate(p, QStringLiteral("  *abcdefghijklmn\nplain\n"), false);
    CViewLineMgr m(&e);
    ASSERT_TRUE(m.rebuild(true, 10));
    // Two blanks, then the heading marker of one unit: continuation indent 3.
    EXPECT_EQ(dumpTable(m), "1:0+10 1:10+8/3 2:0+6 ");
}

// The cell view mode: cells laid out in the block's column widths, numbers
// right-aligned and header cells centred.
TEST(LayoutLines, CellViewColumns)
{
    auto e = makeEngine(QStringLiteral("ab,12\nhd,x\n\"q\",7\n"));
    CViewLineMgr m(e.get());
    SLayoutParams p = testParams();
    p.csvViewMode = true;
    m.setLayoutParams(p);
    m.csvLineInfo = [](int line, SCsvLineInfo &info) {
        info.widths = line == 2 ? std::vector<int>{6, 3} : std::vector<int>{5, 3};
        info.header = line == 2;
        return true;
    };
    m.rebuild(true, -1);
    EXPECT_EQ(m.offsetToColumn(1, 0), 1);
    // The first cell takes columns 1 to 5 and the separator 6, so the second cell covers 7 to 9,
    // and two digits on its right side start at 8.
    EXPECT_EQ(m.offsetToColumn(1, 3), 8);  // the number starts at 7 + 3 - 2
    int col = 7;
    // Column 7 is padding before the number: the offset found is the first digit, and the column
    // is corrected to 8.
    EXPECT_EQ(m.columnToOffset(1, col), 3);
    EXPECT_EQ(col, 8);
    col = 30;  // beyond the last cell: the end of the text
    EXPECT_EQ(m.columnToOffset(1, col), 5);
    EXPECT_EQ(col, 10);
    // A centred header cell of width 6 with two letters starts at its third column.
    EXPECT_EQ(m.offsetToColumn(2, 0), 3);
    col = 1;
    EXPECT_EQ(m.columnToOffset(2, col), 0);
    EXPECT_EQ(col, 3);
    // The separator's column is the cell's right edge.
    EXPECT_EQ(m.offsetToColumn(1, 2), 6);
    // Box text includes a separator only at a cell boundary.
    QString out;
    m.getBoxText(out, 1, 1, 1, 6);
    EXPECT_EQ(toStd(out), "ab,\r\n");
    m.getBoxText(out, 1, 1, 1, 5);
    EXPECT_EQ(toStd(out), "ab\r\n");
    // Without the mode the ordinary columns apply.
    p.csvViewMode = false;
    // The new parameters change the column results at once, without another rebuild.
    m.setLayoutParams(p);
    EXPECT_EQ(m.offsetToColumn(1, 3), 4);
}
