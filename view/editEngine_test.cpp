// The text engine suite. Every group builds its own engine over the shared
// "Default" type; the values of that type are put back when the suite ends.

#include "view/editEngine_test.h"

#include "engine/appservices.h"
#include "engine/editengine.h"
#include "engine/enginecsv.h"
#include "engine/imagelines.h"
#include "engine/linerange.h"
#include "engine/testframework.h"
#include "settings/colorstate.h"
#include "settings/typesettings.h"
#include "settings/typesettingsrestorer.h"
#include "view/viewmatch.h"

#include <QStringList>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// The groups drive an engine through appends, edits and undo and compare its lines, image entries,
// table blocks and conditional directives with expected values written out by hand. Small helpers
// build the text, rebuild the table and check a block, and the check macros pass the line of the
// call on to the report. Settings written to the shared type by one group stay in force for the
// groups after it, so the order in which the suite runs them matters. The random group also leaves
// its draws in a variable that is handed out at the end.
const QString kFile = QStringLiteral("editEngine_test");

// These are macros so that __LINE__ is the line of the check itself. They expect a CTestCase named
// tc in the scope where they are used.
#define EE_INT(e, a) tc.checkEqualInt((e), (a), kFile, __LINE__)
#define EE_STR(e, a) tc.checkEqualStr((e), (a), kFile, __LINE__)
#define EE_TRUE(a) tc.checkTrue((a), kFile, __LINE__)
// A line's text with its line end: the fetch must succeed, then the text match.
#define EE_LINE(engine, n, text)                                                                                       \
    do {                                                                                                               \
        QString got_;                                                                                                  \
        EE_TRUE((engine).getLineString((n), got_));                                                                    \
        EE_STR((text), got_);                                                                                          \
    } while (0)
// Which of lines 1 … n have an image entry.
#define EE_IMAGES(engine, ...) checkImages(tc, (engine), {__VA_ARGS__}, __LINE__)

// One (line, operation) pair for each step of groupRandomLineEdits(), which empties the list
// before it starts, so a second run does not add to the first.
std::vector<std::pair<int, int>> g_draws;

const QString kNl = QStringLiteral("\n");

void appendLines(CEditEngine &e, const QStringList &lines)
{
    for (const QString &l : lines)
        e.appendString(l + kNl, false);
}

// A final line end counts as the start of one more line: "1234\nabc\n" has 2 lines and gives 3,
// and without the last line end it gives 2.
int diffEndLine(const CEditEngine &e)
{
    return e.lineCount() + (e.endsWithNewline() ? 1 : 0);
}

CTypeSettings *defaultType()
{
    return appServices().typeSettings(QStringLiteral("Default"));
}

// Changes the type object itself and not a copy for one engine, so the value holds for later
// groups until the suite's restorer runs. Without a default type it does nothing.
void setDefaultBool(int index, bool on)
{
    if (CTypeSettings *ts = defaultType())
        ts->bools[index] = on;
}

void checkImages(CTestCase &tc, CEditEngine &e, std::initializer_list<bool> expected, int line)
{
    int n = 1;
    for (bool want : expected) {
        tc.checkTrue((findImageEntry(e, n) != nullptr) == want, kFile, line);
        ++n;
    }
}

// Group 1: counts of an empty engine, after appends and after deleting the last line end.
void groupBasicCounts(CTestCase &tc)
{
    CEditEngine e;
    // The defaults are set before the first append, so the counts do not depend on what the type
    // held earlier. As this group runs first, later groups start from these values too.
    if (CTypeSettings *ts = e.typeSettings()) {
        ts->setBuiltinDefaults();
        ts->bools[TB::ViewCSVMode] = 1;
    }
    EE_INT(1, e.linesEnd().line);
    EE_INT(0, e.lineCount());
    EE_INT(1, diffEndLine(e));
    appendLines(e, {QStringLiteral("1234"), QStringLiteral("abc")});
    EE_INT(2, e.lineCount());
    EE_INT(3, diffEndLine(e));
    // Position (3, 0) is just past the line end of "abc", so the range holds that line end alone.
    // The line stays and only the end line moves back, from 3 to 2.
    e.deleteText(STextPos(2, 3), STextPos(3, 0), false);
    EE_INT(2, e.lineCount());
    EE_INT(2, diffEndLine(e));
}

// Group 2: 100 random whole-line edits from a generator of its own seeded
// with 1, so that every run edits the same lines.
void groupRandomLineEdits(CTestCase &tc)
{
    g_draws.clear();
    CEditEngine e;
    EE_TRUE(e.isConsistent());
    QString text;
    // After this loop text still holds "1000\n", which the insert and replace steps below use as
    // their new line.
    for (int i = 1; i <= 1000; ++i) {
        text = QString::asprintf("%4d\n", i);
        e.appendString(text, false);
    }
    EE_TRUE(e.isConsistent());
    // The standard fixes the output sequence of mt19937 for a given seed, and the plain % below
    // avoids the distribution classes, whose results may differ between libraries.
    std::mt19937 gen(1);
    QString removed;
    for (int step = 0; step < 100; ++step) {
        // Gives 1 to lineCount - 1, so the last line is not picked. A step removes at most one
        // line, so of the 1000 lines at least 900 are left and the divisor cannot reach zero. The
        // line is drawn before the operation in a statement of its own, which fixes the order of
        // the two draws.
        const int line = int(gen() % unsigned(e.lineCount() - 1)) + 1;
        const int op = int(gen() % 3u);
        g_draws.emplace_back(line, op);
        switch (op) {
        case 0:
            e.removeLine(line, removed);
            break;
        case 1:
            e.insertLine(line, text);
            break;
        default:
            e.setLineText(line, text, removed);
            break;
        }
        // Checking after each step, and not once at the end, ties a broken line structure to the
        // edit that caused it.
        EE_TRUE(e.isConsistent());
    }
}

// Group 3: the inline-image cache follows inserts, deletes, joins, splits
// and opened lines.
void groupImageCache(CTestCase &tc)
{
    // The complete text is 20 units long and the broken one 19, as it lacks the last brace. The
    // positions 20 and 19 used below are therefore the ends of these lines.
    const QString image = QStringLiteral("{{d:/pict/temp.png}}");
    const QString broken = QStringLiteral("{{d:/pict/temp.png}");
    const QString empty;
    {  // 3a: the cache is read whatever the type shows
        CEditEngine e;
        appendLines(e, {QStringLiteral("abc"), image, QStringLiteral("abc"), QStringLiteral("abc")});
        rebuildImageCache(e);
        EE_IMAGES(e, false, true, false, false);
    }
    {  // 3b: split before, text after the closing pair, split after it
        CEditEngine e;
        appendLines(e, {empty, image, empty, broken});
        setDefaultBool(TB::dispImage, true);
        rebuildImageCache(e);
        EE_INT(4, e.lineCount());
        EE_IMAGES(e, false, true, false, false);
        STextPos p(1, 0);
        e.insertText(p, kNl, 0);
        EE_INT(5, e.lineCount());
        EE_IMAGES(e, false, false, true, false, false);
        p = STextPos(3, 20);
        e.insertText(p, QStringLiteral("Z"), 0);
        EE_INT(5, e.lineCount());
        EE_LINE(e, 3, image + QStringLiteral("Z\n"));
        EE_IMAGES(e, false, false, true, false, false);
        p = STextPos(3, 20);
        e.insertText(p, kNl, 0);
        EE_INT(6, e.lineCount());
        EE_LINE(e, 3, image + kNl);
        EE_IMAGES(e, false, false, true, false, false, false);
    }
    {  // 3c: an inserted image line, a line opened below it
        CEditEngine e;
        appendLines(e, {empty, empty});
        setDefaultBool(TB::dispImage, true);
        rebuildImageCache(e);
        EE_INT(2, e.lineCount());
        EE_IMAGES(e, false, false);
        STextPos p(2, 0);
        e.insertText(p, image + kNl, 0);
        EE_INT(3, e.lineCount());
        EE_IMAGES(e, false, true, false);
        openLineBelow(e, 2);
        EE_INT(4, e.lineCount());
        EE_IMAGES(e, false, true, false, false);
    }
    {  // 3d: the image line joined with the empty line after it
        CEditEngine e;
        appendLines(e, {empty, image, empty, empty});
        setDefaultBool(TB::dispImage, true);
        rebuildImageCache(e);
        EE_INT(4, e.lineCount());
        EE_IMAGES(e, false, true, false, false);
        // Removes the line end of the image line. The empty line after it adds no units, so the
        // image text is unchanged and its entry must survive the join.
        e.deleteText(STextPos(2, 20), STextPos(3, 0), false);
        EE_INT(3, e.lineCount());
        EE_IMAGES(e, false, true, false);
    }
    {  // 3e: the missing brace added and removed again
        CEditEngine e;
        appendLines(e, {empty, broken, empty});
        setDefaultBool(TB::dispImage, true);
        rebuildImageCache(e);
        EE_INT(3, e.lineCount());
        EE_IMAGES(e, false, false, false);
        // Offset 19 is the end of the broken line: the brace typed there completes the closing
        // pair and an entry must appear. Deleting units 19 to 20 takes out the same brace and the
        // entry must go again.
        STextPos p(2, 19);
        e.insertText(p, QStringLiteral("}"), 0);
        EE_INT(3, e.lineCount());
        EE_IMAGES(e, false, true, false);
        e.deleteText(STextPos(2, 19), STextPos(2, 20), false);
        EE_INT(3, e.lineCount());
        EE_IMAGES(e, false, false, false);
    }
}

// Both callers use this on an engine that is still empty and append their lines afterwards, so the
// type is already in place when the text arrives.
void useCppType(CEditEngine &e)
{
    e.setTypeSettings(appServices().typeSettings(QStringLiteral("CPP")), false);
    computeColorStatesUpTo(e, 1);
}

// Group 4: the partner directive of an #if chain, forward and backward.
void groupMatchingConditional(CTestCase &tc)
{
    struct SStep {
        bool backward;
        int line;
    };
    struct SCase {
        QStringList lines;
        std::vector<SStep> steps;
    };
    const SCase cases[] = {
        {{"abc", "#if 1", "111", "222", "333", "#endif", "444"}, {{false, 6}, {true, 2}}},
        {{"abc", "#if 1", "111", "222", "#else", "333", "#endif", "444"},
         {{false, 5}, {false, 7}, {true, 5}, {true, 2}}},
    };
    for (const SCase &c : cases) {
        CEditEngine e;
        useCppType(e);
        appendLines(e, c.lines);
        STextPos p(2, 0);
        for (const SStep &s : c.steps) {
            EE_TRUE(findMatchingConditional(e, s.backward, p, 0));
            EE_TRUE(p == STextPos(s.line, 0));
        }
    }
}

// Group 5: an #if block resolved to the lines of its active branch.
void groupResolveConditional(CTestCase &tc)
{
    // kept counts the lines of the branch that stays and block the lines from #if to #endif, both
    // included. The new line count is the old one - block + kept: in the fourth case 8 - 6 + 2 =
    // 4.
    struct SCase {
        QStringList lines;
        int kept;
        int block;
        QStringList after;
    };
    const SCase cases[] = {
        {{"abc", "#if 0", "#endif", "333"}, 0, 2, {"abc", "333"}},
        {{"abc", "#if 0", "111", "222", "#endif", "333"}, 0, 4, {"abc", "333"}},
        {{"abc", "#if 1", "111", "222", "#endif", "333"}, 2, 4, {"abc", "111", "222", "333"}},
        {{"abc", "#if 1", "111", "222", "#else", "333", "#endif", "444"}, 2, 6, {"abc", "111", "222", "444"}},
        {{"abc", "#if 0", "111", "222", "#else", "333", "#endif", "444"}, 1, 6, {"abc", "333", "444"}},
    };
    for (const SCase &c : cases) {
        CEditEngine e;
        useCppType(e);
        appendLines(e, c.lines);
        // Starting at -1 makes an output that was not set fail the check, since 0 is a valid
        // result for kept.
        int kept = -1, block = -1;
        EE_TRUE(resolveConditionalBlock(e, 2, kept, block));
        EE_INT(c.kept, kept);
        EE_INT(c.block, block);
        EE_INT(int(c.after.size()), e.lineCount());
        for (int i = 0; i < c.after.size(); ++i)
            EE_LINE(e, i + 1, c.after[i] + kNl);
    }
}

// ---------------------------------------------------------------- tables

// The table groups read blocks by the lines they hold: the engine makes a
// leading block only when a cell line precedes the first header line.

void setHeaderText()
{
    // The text goes into the shared default type and no later group changes it, so groups that do
    // not call this themselves, such as groupHeaderInserted(), still run with "#" when they follow
    // a group that did.
    if (CTypeSettings *ts = defaultType())
        ts->setStringByIndex(TS::CSVHeaderStartChar, QStringLiteral("#"));
}

// withHeader only decides whether the header text is passed as an argument. Without it a null
// pointer goes in, and the groups still expect header blocks for lines that begin with "#".
// displayWidths selects the other way of measuring cells, which T1 compares with the plain one.
void rebuildTable(CEditEngine &e, bool withHeader, bool displayWidths = false)
{
    const QString header = QStringLiteral("#");
    e.rebuildCsvBlocks(u',', displayWidths, withHeader ? &header : nullptr);
}

// The block that holds line `first` runs to `last` with these widths (none
// given: not checked).
void checkBlock(CTestCase &tc, const CEditEngine &e, int first, int last, const std::vector<int> &widths, int line)
{
    // The block is looked up by a line it holds, but first must also be its first line: a block
    // that merely contains the line fails. The sizes are compared before the values so that a
    // block with fewer columns is reported and not read past its end.
    const SCsvBlock *b = e.csvBlockHolding(first);
    tc.checkTrue(b != nullptr, kFile, line);
    if (!b)
        return;
    tc.checkEqualInt(first, b->first, kFile, line);
    tc.checkEqualInt(last, b->last, kFile, line);
    if (widths.empty())
        return;
    tc.checkEqualInt(int(widths.size()), int(b->widths.size()), kFile, line);
    if (b->widths.size() != widths.size())
        return;
    for (std::size_t k = 0; k < widths.size(); ++k)
        tc.checkEqualInt(widths[k], b->widths[k], kFile, line);
}
#define EE_BLOCK(engine, first, last, ...) checkBlock(tc, (engine), (first), (last), {__VA_ARGS__}, __LINE__)

// A header block begins at line `first`, with these widths (none: not checked).
void checkHeaderBlock(CTestCase &tc, const CEditEngine &e, int first, const std::vector<int> &widths, int line)
{
    // Tests the start and the header property but not the last line, so a case that cares where
    // the block ends has to use EE_BLOCK.
    const SCsvBlock *b = e.csvBlockHolding(first);
    tc.checkTrue(b && b->first == first && b->isHeader(), kFile, line);
    if (!b || widths.empty())
        return;
    tc.checkEqualInt(int(widths.size()), int(b->widths.size()), kFile, line);
    if (b->widths.size() != widths.size())
        return;
    for (std::size_t k = 0; k < widths.size(); ++k)
        tc.checkEqualInt(widths[k], b->widths[k], kFile, line);
}
#define EE_HEADER_BLOCK(engine, first, ...) checkHeaderBlock(tc, (engine), (first), {__VA_ARGS__}, __LINE__)

// Whether any block holds any line.
bool anyBlockHoldsALine(const CEditEngine &e)
{
    for (int line = 1; line <= std::max(1, e.lineCount()); ++line)
        if (e.csvBlockHolding(line))
            return true;
    return false;
}

// Relies on insertText() moving pos past what it put in. With a fixed position the lines would end
// up in reverse order.
void insertLines(CEditEngine &e, STextPos &pos, const QStringList &lines)
{
    for (const QString &l : lines)
        e.insertText(pos, l + kNl);
}

void undoOnce(CEditEngine &e)
{
    STextPos cursor, from, to;
    e.undo(cursor, from, to);
}

// Groups T1 to T22: blocks and widths through edits and undo.
void groupTableBlocks(CTestCase &tc)
{
    {  // T1
        setHeaderText();
        CEditEngine e;
        appendLines(e,
                    {QStringLiteral("タイトルだお"),
                     QStringLiteral("#23,abcdef,123, ZZ"),
                     QStringLiteral("1,'abc','123', ZZZ"),
                     QStringLiteral("9999,'456',Z")});
        EE_INT(4, e.lineCount());
        rebuildTable(e, true);
        // A width is that of the widest cell in its column, in any line of the block. Column 1
        // gets 4 from "9999", and column 4 gets 4 from " ZZZ", as the leading space counts.
        EE_BLOCK(e, 2, 4, 4, 6, 5, 4);
        rebuildTable(e, true, true);
        // With display widths only column 3 changes: '123' is 5 units with its quotes but 3
        // without them, which equals the 123 of the header line. Column 2 stays at 6 because
        // abcdef has no quotes.
        EE_BLOCK(e, 2, 4, 4, 6, 3, 4);
        for (int line = 1; line <= 4; ++line) {
            const SLineRecord *r = e.lineRecord(line);
            EE_TRUE(r && ((r->flags & LineFlags::CsvHeader) != 0) == (line == 2));
        }
    }
    {  // T2
        setHeaderText();
        CEditEngine e;
        appendLines(e,
                    {QStringLiteral("タイトルだお"),
                     QStringLiteral("12,'abc',x"),
                     QStringLiteral("#23,abcdef,123,ZZ"),
                     QStringLiteral("1,'abc','123',ZZZ"),
                     QStringLiteral("#234,a"),
                     QStringLiteral("1,'abc'"),
                     QStringLiteral("9999,'456',Z"),
                     QStringLiteral("ZZZ")});
        EE_INT(8, e.lineCount());
        rebuildTable(e, true);
        EE_INT(3, e.getCsvBlockCount());
        EE_BLOCK(e, 2, 2, 2, 5, 1);
        EE_BLOCK(e, 3, 4, 3, 6, 5, 3);
        EE_BLOCK(e, 5, 7, 4, 5, 1);
        const int index[] = {0, 0, 0, 1, 1, 2, 2, 2, 2};
        for (int line = 0; line <= 8; ++line)
            EE_INT(index[line], e.findCsvBlockIndex(line));
    }
    {  // T3
        CEditEngine e;
        appendLines(
            e,
            {QStringLiteral("xyz"), QStringLiteral("xyz"), QStringLiteral("#a,b,c"), QStringLiteral("333,4444,55555")});
        rebuildTable(e, false);
        EE_BLOCK(e, 3, 4);
        STextPos p(1, 0);
        e.insertText(p, kNl);
        EE_BLOCK(e, 4, 5);
    }
    {  // T4
        CEditEngine e;
        appendLines(e,
                    {QStringLiteral("xyz"),
                     QStringLiteral("a,b,c"),
                     QStringLiteral("333,4444,55555"),
                     QStringLiteral("xyz"),
                     QStringLiteral("#a,b,c"),
                     QStringLiteral("333,4444,55555")});
        rebuildTable(e, false);
        EE_INT(2, e.getCsvBlockCount());
        EE_BLOCK(e, 2, 3);
        EE_BLOCK(e, 5, 6);
        STextPos p(3, 0);
        e.insertText(p, QStringLiteral(",,") + kNl);
        EE_INT(2, e.getCsvBlockCount());
        EE_BLOCK(e, 2, 4);
        EE_BLOCK(e, 6, 7);
    }
    // T5 to T8: an empty text, then lines inserted one after the other.
    struct SInsertCase {
        QStringList lines;
    };
    const SInsertCase inserts[] = {
        {{QStringLiteral("1,2,3"), QStringLiteral("a,b,c")}},
        {{QStringLiteral("#a,b,c"), QStringLiteral("1,2,3")}},
    };
    for (const SInsertCase &c : inserts) {  // T5, T6
        CEditEngine e;
        rebuildTable(e, false);
        // The table is built while there is no text, so the blocks expected below can only come
        // from following the inserts.
        EE_TRUE(!anyBlockHoldsALine(e));
        STextPos p(1, 0);
        insertLines(e, p, c.lines);
        EE_LINE(e, 1, c.lines[0] + kNl);
        EE_LINE(e, 2, c.lines[1] + kNl);
        EE_BLOCK(e, 1, 2);
    }
    for (int group = 7; group <= 8; ++group) {  // T7, T8
        CEditEngine e;
        rebuildTable(e, false);
        STextPos p(1, 0);
        insertLines(e, p, {QStringLiteral("#a,bb,cc"), QStringLiteral("11,22,33")});
        EE_BLOCK(e, 1, 2);
        if (group == 7) {
            // Offset 3 of "#a,bb,cc" is the first b. T7 puts a B in front of it and T8 deletes it;
            // the cell changes but the separators do not, so the block must keep its lines.
            STextPos at(1, 3);
            e.insertText(at, QStringLiteral("B"));
            EE_LINE(e, 1, QStringLiteral("#a,Bbb,cc\n"));
        } else {
            e.deleteText(STextPos(1, 3), STextPos(1, 4));
            EE_LINE(e, 1, QStringLiteral("#a,b,cc\n"));
        }
        EE_LINE(e, 2, QStringLiteral("11,22,33\n"));
        EE_BLOCK(e, 1, 2);
    }
    {  // T9
        setHeaderText();
        CEditEngine e;
        appendLines(e, {QStringLiteral("1,ab")});
        rebuildTable(e, false);
        EE_INT(1, e.getCsvBlockCount());
        EE_BLOCK(e, 1, 1, 1, 2);
        STextPos p(1, 0);
        e.insertText(p, QStringLiteral("00"));
        EE_BLOCK(e, 1, 1, 3, 2);
    }
    {  // T10
        setHeaderText();
        CEditEngine e;
        appendLines(e, {QStringLiteral("1,a"), QStringLiteral("22,xyz")});
        rebuildTable(e, false);
        EE_INT(1, e.getCsvBlockCount());
        EE_BLOCK(e, 1, 2, 2, 3);
        e.deleteText(STextPos(1, 3), STextPos(2, 0));
        EE_BLOCK(e, 1, 1, 1, 3, 3);
    }
    {  // T11
        setHeaderText();
        CEditEngine e;
        appendLines(e, {QStringLiteral("1111,ab")});
        rebuildTable(e, false);
        EE_INT(1, e.getCsvBlockCount());
        EE_BLOCK(e, 1, 1, 4, 2);
        STextPos end;
        // The first digit gives way to a separator, so "1111,ab" becomes ",111,ab". The empty cell
        // in front is a column of width 0 and the others move one place on.
        e.replaceText(STextPos(1, 0), STextPos(1, 1), QStringLiteral(","), end);
        EE_BLOCK(e, 1, 1, 0, 3, 2);
    }
    {  // T12
        setHeaderText();
        CEditEngine e;
        appendLines(e, {QStringLiteral("12345,a")});
        rebuildTable(e, false);
        EE_INT(1, e.getCsvBlockCount());
        EE_BLOCK(e, 1, 1, 5, 1);
        e.deleteText(STextPos(1, 0), STextPos(1, 3));
        EE_LINE(e, 1, QStringLiteral("45,a\n"));
        EE_BLOCK(e, 1, 1, 2, 1);
        // A rebuild between the edit and its undo must change nothing, and the undo after it has
        // to widen column 1 from 2 back to 5.
        rebuildTable(e, false);
        EE_LINE(e, 1, QStringLiteral("45,a\n"));
        EE_BLOCK(e, 1, 1, 2, 1);
        undoOnce(e);
        EE_LINE(e, 1, QStringLiteral("12345,a\n"));
        EE_BLOCK(e, 1, 1, 5, 1);
    }
    {  // T13
        setHeaderText();
        CEditEngine e;
        appendLines(e, {QStringLiteral("text"), QStringLiteral("#1,a")});
        rebuildTable(e, false);
        EE_HEADER_BLOCK(e, 2);
        STextPos p(1, 0);
        e.insertText(p, kNl);
        EE_HEADER_BLOCK(e, 3);
        undoOnce(e);
        EE_HEADER_BLOCK(e, 2);
        e.deleteText(STextPos(1, 0), STextPos(2, 0));
        EE_INT(1, e.lineCount());
        EE_LINE(e, 1, QStringLiteral("#1,a\n"));
        EE_HEADER_BLOCK(e, 1);
    }
    {  // T14
        setHeaderText();
        CEditEngine e;
        appendLines(e, {QStringLiteral("text"), QStringLiteral("#1,a"), QStringLiteral("#2,x")});
        rebuildTable(e, false);
        EE_HEADER_BLOCK(e, 2);
        EE_HEADER_BLOCK(e, 3);
        e.deleteText(STextPos(2, 0), STextPos(3, 0));
        EE_HEADER_BLOCK(e, 2);
        EE_TRUE(!e.csvBlockHolding(1) && !e.csvBlockHolding(3));
    }
    {  // T15
        setHeaderText();
        CEditEngine e;
        rebuildTable(e, false);
        EE_TRUE(!anyBlockHoldsALine(e));
        STextPos p(1, 0);
        e.insertText(p, QStringLiteral("#a,b") + kNl);
        EE_HEADER_BLOCK(e, 1, 2, 1);
        undoOnce(e);
        EE_TRUE(!anyBlockHoldsALine(e));
    }
    {  // T16
        setHeaderText();
        CEditEngine e;
        appendLines(e, {QStringLiteral("#1,yyyyy,56"), QStringLiteral("11,-----,xx")});
        rebuildTable(e, false);
        EE_HEADER_BLOCK(e, 1, 2, 5, 2);
        e.deleteText(STextPos(1, 3), STextPos(1, 8));
        EE_LINE(e, 1, QStringLiteral("#1,,56\n"));
        EE_HEADER_BLOCK(e, 1, 2, 5, 2);
    }
    {  // T17
        setHeaderText();
        CEditEngine e;
        appendLines(e, {QStringLiteral("#1234,56"), QStringLiteral("-----,x")});
        rebuildTable(e, false);
        EE_HEADER_BLOCK(e, 1, 5, 2);
        STextPos p(1, 3);
        e.insertText(p, QStringLiteral(","));
        EE_HEADER_BLOCK(e, 1, 5, 2, 2);
    }
    {  // T18
        setHeaderText();
        CEditEngine e;
        appendLines(e, {QStringLiteral("1,2,3")});
        rebuildTable(e, false);
        EE_INT(1, e.getCsvBlockCount());
        EE_BLOCK(e, 1, 1);
        STextPos p(1, 0);
        // The new header has only two cells, the second one empty. The data line below joins its
        // block and supplies the third column, hence widths 2, 1, 1.
        e.insertText(p, QStringLiteral("#a,") + kNl);
        EE_HEADER_BLOCK(e, 1, 2, 1, 1);
    }
    {  // T19
        CEditEngine e;
        appendLines(e, {QStringLiteral("aaaa"), QStringLiteral("1,2,3"), QStringLiteral("#x,yy,zz")});
        rebuildTable(e, false);
        EE_INT(3, e.lineCount());
        EE_INT(2, e.getCsvBlockCount());
        EE_HEADER_BLOCK(e, 3);
        STextPos end;
        e.replaceText(STextPos(1, 4), STextPos(2, 0), QStringLiteral(" "), end);
        EE_INT(2, e.lineCount());
        EE_LINE(e, 1, QStringLiteral("aaaa 1,2,3\n"));
        EE_INT(2, e.getCsvBlockCount());
        EE_HEADER_BLOCK(e, 2);
    }
    {  // T20
        CEditEngine e;
        appendLines(e, {QStringLiteral("#a,"), QStringLiteral("1,22,333")});
        rebuildTable(e, false);
        EE_HEADER_BLOCK(e, 1);
        e.deleteText(STextPos(1, 2), STextPos(1, 3));
        EE_LINE(e, 1, QStringLiteral("#a\n"));
        EE_INT(1, e.getCsvBlockCount());
        EE_BLOCK(e, 2, 2, 1, 2, 3);
    }
    {  // T21
        CEditEngine e;
        appendLines(e, {QStringLiteral("#a"), QStringLiteral("1,22,333")});
        rebuildTable(e, false);
        EE_INT(1, e.getCsvBlockCount());
        EE_BLOCK(e, 2, 2, 1, 2, 3);
        STextPos p(1, 2);
        e.insertText(p, QStringLiteral(","));
        EE_HEADER_BLOCK(e, 1, 2, 2, 3);
    }
    {  // T22
        CEditEngine e;
        appendLines(e, {QStringLiteral("#a,b,c"), QStringLiteral("333,4444,55555")});
        rebuildTable(e, false);
        EE_HEADER_BLOCK(e, 1, 3, 4, 5);
        STextPos p(1, 0);
        e.insertText(p, kNl);
        EE_HEADER_BLOCK(e, 2, 3, 4, 5);
    }
}

// Groups T23 to T26: the cell commands over (1,3)-(4,9) in one undo group,
// then one undo.
void groupCellCommands(CTestCase &tc)
{
    const QStringList plain = {QStringLiteral("#a,b,c"),
                               QStringLiteral("333,4444,55555"),
                               QStringLiteral("333,\"4444\",'55555'"),
                               QStringLiteral("333,4444,55555"),
                               QStringLiteral("333,4444,55555")};
    struct SCase {
        int kind;  // 0 underline, 1 erase the underline, 2 quote, 3 unquote
        QStringList before, after;
    };
    // An underline is a backslash at the end of a cell, inside the closing quote where there is
    // one, and a cell that already has it does not get a second. Quoting leaves cells alone that
    // are in single or double quotes, and unquoting removes both kinds.
    const SCase cases[] = {
        {0,
         {QStringLiteral("#a,b,c"),
          QString::fromUtf16(u"333,4444\\,55555表"),
          QStringLiteral("333,\"4444\",'55555'"),
          QStringLiteral("333,4444,55555"),
          QStringLiteral("333,4444,55555")},
         {QStringLiteral("#a,b\\,c\\"),
          QString::fromUtf16(u"333\\,4444\\,55555表\\"),
          QStringLiteral("333\\,\"4444\\\",'55555\\'"),
          QStringLiteral("333\\,4444\\,55555"),
          QStringLiteral("333,4444,55555")}},
        {1,
         {QStringLiteral("#a,b\\,c\\"),
          QStringLiteral("333\\,4444\\,55555\\"),
          QStringLiteral("333\\,\"4444\\\",'55555\\'"),
          QStringLiteral("333\\,4444\\,55555"),
          QStringLiteral("333,4444,55555")},
         plain},
        {2,
         plain,
         {QStringLiteral("#a,\"b\",\"c\""),
          QStringLiteral("\"333\",\"4444\",\"55555\""),
          QStringLiteral("\"333\",\"4444\",'55555'"),
          QStringLiteral("\"333\",\"4444\",55555"),
          QStringLiteral("333,4444,55555")}},
        {3,
         plain,
         {QStringLiteral("#a,b,c"),
          QStringLiteral("333,4444,55555"),
          QStringLiteral("333,4444,55555"),
          QStringLiteral("333,4444,55555"),
          QStringLiteral("333,4444,55555")}},
    };
    for (const SCase &c : cases) {
        setHeaderText();
        CEditEngine e;
        appendLines(e, c.before);
        rebuildTable(e, false);
        const STextPos from(1, 3), to(4, 9);
        switch (c.kind) {
        case 0:
            setCellUnderlines(e, from, to, true);
            break;
        case 1:
            eraseCellUnderlines(e, from, to, true);
            break;
        case 2:
            quoteCells(e, from, to, QLatin1Char('"'), true);
            break;
        default:
            unquoteCells(e, from, to, true);
            break;
        }
        for (int i = 0; i < 5; ++i)
            EE_LINE(e, i + 1, c.after[i] + kNl);
        // A single undo has to bring back all the lines at once, which fails if the command
        // records its cells as separate steps.
        undoOnce(e);
        for (int i = 0; i < 5; ++i)
            EE_LINE(e, i + 1, c.before[i] + kNl);
    }
}

// Group T27: a header typed at the start of a data line opens a block.
void groupHeaderInserted(CTestCase &tc)
{
    CEditEngine e;
    appendLines(e,
                {QStringLiteral("#a,b,c"),
                 QStringLiteral("333,4444,55555"),
                 QStringLiteral("a,b,c"),
                 QStringLiteral("333,4444,55555")});
    rebuildTable(e, false);
    EE_HEADER_BLOCK(e, 1);
    STextPos p(3, 0);
    e.insertText(p, QStringLiteral("#"));
    EE_HEADER_BLOCK(e, 1, 3, 4, 5);
    EE_HEADER_BLOCK(e, 3, 3, 4, 5);
}

// Group T28: display spans of cells.
void groupCellSpans(CTestCase &tc)
{
    CEditEngine e;
    appendLines(
        e, {QStringLiteral("abc"), QStringLiteral("333,4444,55555"), QStringLiteral("a,b,c"), QStringLiteral("333")});
    rebuildTable(e, false);
    // Positions count from 0 and the expected columns from 1. The first cell, units 0 to 2, spans
    // columns 1 to 4, where 4 is its separator; offset 3, on that separator, still belongs to it.
    // The last cell has no separator and ends at its last unit, column 14.
    struct SSpan {
        STextPos at;
        bool ok;
        int start, end;
    } const spans[] = {
        {{1, 0}, false, 0, 0},
        {{2, 0}, true, 1, 4},
        {{2, 3}, true, 1, 4},
        {{2, 4}, true, 5, 9},
        {{2, 9}, true, 10, 14},
    };
    for (const SSpan &s : spans) {
        STextPos start, end;
        const bool ok = e.getCsvCellSpan(s.at, start, end);
        EE_TRUE(ok == s.ok);
        // A failed lookup gives no span to compare; a result other than the expected one has
        // already been reported by the check above.
        if (!s.ok || !ok)
            continue;
        EE_TRUE(start == STextPos(s.at.line, s.start));
        EE_TRUE(end == STextPos(s.at.line, s.end));
    }
}

// Groups T29 to T32: column moves over the whole block.
void groupColumnMoves(CTestCase &tc)
{
    struct SMove {
        const char *row2;
        std::vector<int> before;
        bool right;
        int count;
        const char *line2, *line3;
        std::vector<int> after;
    } const moves[] = {
        {"1,22,333", {1, 2, 3}, true, 1, "1,333,22", "a,ccc,bb", {1, 3, 2}},
        {"1,22,333", {1, 2, 3}, false, 1, "22,1,333", "bb,a,ccc", {2, 1, 3}},
        {"1,22,333,4", {1, 2, 3, 1}, true, 2, "1,4,22,333", "a,bb,ccc", {1, 2, 3, 3}},
        {"1,22,333,4", {1, 2, 3, 1}, false, 2, "22,333,1,4", "bb,ccc,a", {2, 3, 1, 1}},
    };
    for (const SMove &mv : moves) {
        CEditEngine e;
        appendLines(
            e,
            {QStringLiteral("abc"), QString::fromLatin1(mv.row2), QStringLiteral("a,bb,ccc"), QStringLiteral("333")});
        rebuildTable(e, false);
        checkBlock(tc, e, 2, 3, mv.before, __LINE__);
        moveCsvColumn(e, 2, 3, 2, mv.right, mv.count);
        EE_LINE(e, 2, QString::fromLatin1(mv.line2) + kNl);
        EE_LINE(e, 3, QString::fromLatin1(mv.line3) + kNl);
        checkBlock(tc, e, 2, 3, mv.after, __LINE__);
    }
}

// Groups W1 to W4: widths shrink and grow with edits and undo.
void groupWidthsAfterEdits(CTestCase &tc)
{
    {  // W1
        CEditEngine e;
        appendLines(
            e,
            {QStringLiteral("abc"), QStringLiteral("1,22,333,4"), QStringLiteral("a,bb,ccc"), QStringLiteral("333")});
        rebuildTable(e, false);
        EE_INT(1, e.getCsvBlockCount());
        EE_BLOCK(e, 2, 3, 1, 2, 3, 1);
        STextPos p(2, 0);
        e.insertText(p, QStringLiteral("1"));
        EE_BLOCK(e, 2, 3, 2, 2, 3, 1);
        // Growing a column needs only the edited cell, but shrinking it depends on the other lines
        // too: once the widest cell is cut back, the width comes from the widest one left.
        e.deleteText(STextPos(2, 0), STextPos(2, 1));
        EE_BLOCK(e, 2, 3, 1, 2, 3, 1);
    }
    {  // W2
        CEditEngine e;
        appendLines(e,
                    {QStringLiteral("abc"),
                     QStringLiteral("#,h,h,h"),
                     QStringLiteral("1,22,333,4"),
                     QStringLiteral("a,bb,ccc"),
                     QStringLiteral("333")});
        rebuildTable(e, true);
        EE_HEADER_BLOCK(e, 2, 1, 2, 3, 1);
        STextPos p(3, 0);
        e.insertText(p, QStringLiteral("1111"));
        EE_LINE(e, 3, QStringLiteral("11111,22,333,4\n"));
        EE_HEADER_BLOCK(e, 2, 5, 2, 3, 1);
        // Takes three of the four digits typed before, so "11111" becomes "11" and column 1 goes
        // from 5 to 2, not back to its first width of 1.
        e.deleteText(STextPos(3, 0), STextPos(3, 3));
        EE_LINE(e, 3, QStringLiteral("11,22,333,4\n"));
        EE_HEADER_BLOCK(e, 2, 2, 2, 3, 1);
    }
    {  // W3
        CEditEngine e;
        appendLines(e,
                    {QString(),
                     QStringLiteral("#123"),
                     QStringLiteral(",456"),
                     QStringLiteral("1234,1234"),
                     QStringLiteral("abc1234,xyzz1234"),
                     QString()});
        rebuildTable(e, true);
        // Neither line is a header with cells before the join: "#123" has no separator and ",456"
        // no header text. Together they are "#123,456", and the block takes widths 7 and 8 from
        // abc1234 and xyzz1234.
        e.deleteText(STextPos(2, 4), STextPos(3, 0));
        EE_HEADER_BLOCK(e, 2, 7, 8);
    }
    {  // W4
        CEditEngine e;
        appendLines(e,
                    {QString(),
                     QStringLiteral("#123,123"),
                     QStringLiteral("1234,1234"),
                     QStringLiteral("abc1234,xyzz1234"),
                     QString()});
        rebuildTable(e, true);
        EE_HEADER_BLOCK(e, 2, 7, 8);
        STextPos p(2, 4);
        e.insertText(p, kNl);
        EE_LINE(e, 2, QStringLiteral("#123\n"));
        EE_LINE(e, 3, QStringLiteral(",123\n"));
        EE_INT(1, e.getCsvBlockCount());
        EE_BLOCK(e, 3, 5, 7, 8);
        undoOnce(e);
        EE_LINE(e, 2, QStringLiteral("#123,123\n"));
        EE_HEADER_BLOCK(e, 2, 7, 8);
    }
}

// Group B1: the separators' columns of a block.
void groupColumnBoundaries(CTestCase &tc)
{
    CEditEngine e;
    appendLines(e, {QStringLiteral("123,45,67890"), QStringLiteral("x,y,z"), QStringLiteral("ab,cdef,g")});
    rebuildTable(e, false);
    EE_BLOCK(e, 1, 3, 3, 4, 5);
    for (int column = 1; column <= 9; ++column)
        EE_TRUE(e.isCsvColumnBoundary(1, column) == (column == 4 || column == 9));
}

}  // namespace

bool editEngineTest()
{
    // Must be created before the first group changes the type. As the first local variable it is
    // destroyed last, after the test case, on each way out of the function.
    CTypeSettingsRestorer keepDefault(defaultType());
    CTestCase tc(QStringLiteral("editEngine"));
    groupBasicCounts(tc);
    groupRandomLineEdits(tc);
    groupTableBlocks(tc);
    groupCellCommands(tc);
    groupHeaderInserted(tc);
    groupCellSpans(tc);
    groupColumnMoves(tc);
    groupImageCache(tc);
    groupWidthsAfterEdits(tc);
    groupMatchingConditional(tc);
    groupResolveConditional(tc);
    groupColumnBoundaries(tc);
    return true;
}

// Empty until the suite has run, then 100 pairs. The reference is to the list itself, so another
// run of the suite replaces what a caller sees through it.
const std::vector<std::pair<int, int>> &editEngineRandomDraws()
{
    return g_draws;
}
