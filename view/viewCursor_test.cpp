// Built-in self-test of the view cursor: steps at line ends, the empty line
// after the last line feed, the wanted column of vertical moves, the
// command-mode flag, moves through the cells of tables (aligned columns,
// wide characters, quotes, next and previous cell, insert mode) and vertical
// moves over a fold with and without layout mode. The shared "Default" type
// and the vi engine's mode are given back at the end.

#include "engine/appservices.h"
#include "engine/editengine.h"
#include "engine/testframework.h"
#include "settings/typesettingsrestorer.h"
#include "settings/typevalues.h"
#include "settings/vimode.h"
#include "view/viewcursor.h"
#include "view/viewlinemgr.h"
#include "view/viewsuites.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace {

// The expected value comes first and the actual one second, and a CTestCase named tc must be in
// scope. __LINE__ gives the line where the outermost macro is used, so a mismatch inside runSteps
// is reported with runSteps' own line and not with that of the step in the table.
#define VC_INT(e, a) tc.checkEqualInt((e), (a), QStringLiteral("viewCursor_test"), __LINE__)
#define VC_STR(e, a) tc.checkEqualStr((e), (a), QStringLiteral("viewCursor_test"), __LINE__)
// Compares line, offset and column in turn. Lines and columns count from 1 and offsets from 0, so
// a fresh cursor is at 1, 0, 1. The do-while wrapper makes the three checks one statement, which
// the unbraced if in runSteps depends on.
#define VC_POS(c, l, o, col)                                                                                           \
    do {                                                                                                               \
        VC_INT(l, (c).line);                                                                                           \
        VC_INT(o, (c).offset);                                                                                         \
        VC_INT(col, (c).column);                                                                                       \
    } while (0)

// Each string gets a line feed, the last one too, so the cursor can go one line beyond the given
// strings: after the three lines of kPlain it can stand at 4, 0, 1.
void appendLines(CEditEngine &e, const QStringList &lines)
{
    for (const QString &l : lines)
        e.appendString(l + QLatin1Char('\n'), false);
}

// The short middle line cuts a vertical move down to its own length, while the long third line
// shows whether the wanted column outlived that.
const QStringList kPlain = {QStringLiteral("0123456789"), QStringLiteral("xyz"), QStringLiteral("0123456789")};
const QStringList kBraces = {
    QStringLiteral("main()"), QStringLiteral("{"), QStringLiteral("\thoge;"), QStringLiteral("}")};

void groupPlain(CTestCase &tc)
{
    CEditEngine e;
    appendLines(e, kPlain);
    CViewLineMgr m(&e);
    CViewCursor c(&m);
    VC_POS(c, 1, 0, 1);
    c.moveRight(7, false, false);
    VC_POS(c, 1, 7, 8);
    c.lineDown(1, false, false);
    VC_POS(c, 2, 3, 4);
    c.lineDown(1, false, false);
    VC_POS(c, 3, 7, 8);
    c.lineDown(1, false, false);
    VC_POS(c, 4, 0, 1);
    c.moveToDocEnd(false);
    VC_POS(c, 4, 0, 1);
    c.moveLeft(1, false, false);
    VC_POS(c, 3, 10, 11);
}

void groupCommandMode(CTestCase &tc)
{
    CEditEngine e;
    appendLines(e, kPlain);
    CViewLineMgr m(&e);
    CViewCursor c(&m);
    VC_POS(c, 1, 0, 1);
    c.moveRight(7, true, false);
    VC_POS(c, 1, 7, 8);
    c.lineDown(1, true, false);
    VC_POS(c, 2, 2, 3);
    c.lineDown(1, true, false);
    VC_POS(c, 3, 7, 8);
}

void groupFold(CTestCase &tc, bool layout)
{
    CEditEngine e;
    STypeValues *ts = typeValuesOf(e.typeSettings());
    if (ts)
        ts->setStringByIndex(TS::CSVHeaderStartChar, QStringLiteral("#"));
    appendLines(e, kBraces);
    CViewLineMgr m(&e);
    if (layout) {
        // The lines are rebuilt before the layout kind changes. The kind goes in through the
        // type's values when there are any, otherwise through a changed copy of the line manager's
        // own parameters.
        m.rebuild(true, 100, false, false);
        if (ts) {
            ts->setEnum(TE::layout, LayoutLength);
        } else {
            SLayoutParams p = m.params();
            p.layoutKind = LayoutLength;
            m.setLayoutParams(p);
        }
    }
    // The count leaves out the empty line after the last line feed, though a cursor may stand
    // there. The strings compared below include their line feed.
    VC_INT(4, m.lineCount());
    VC_STR(QStringLiteral("{\n"), m.getLineString(2));
    VC_STR(QStringLiteral("}\n"), m.getLineString(4));
    m.foldLines(2, 3);
    VC_STR(QStringLiteral("{\n"), m.getLineString(2));
    VC_STR(QStringLiteral("}\n"), m.getLineString(3));
    VC_INT(3, m.lineCount());
    CViewCursor c(&m);
    c.lineDown(2, false, false);
    VC_INT(3, c.line);
    c.lineUp(1, false, false);
    VC_INT(2, c.line);
    c.lineDown(1, false, false);
    VC_INT(3, c.line);
    c.lineUp(1, true, false);
    VC_INT(2, c.line);
    c.lineDown(1, true, false);
    VC_INT(3, c.line);
}

// ---------------------------------------------------------------- cell groups

// One motion of a cell group and the position it should give (line 0: not
// checked). Counts and flags are those of the suite's conventions.
enum class EMove { None, Right, Left, Down, Up, DownCmd, UpCmd, Head, End, Next, Prev, To, DocEnd };

struct SStep {
    EMove move;
    int line = 0, offset = 0, column = 0;
    int count = 1;  // for Right and Down: the count given
    SLayoutPos to = SLayoutPos(0, 0);
};

// This helper and the ones after it take the position expected after one single move, not a
// target. A larger count has to be set on the step itself, as C20 and C27 do.
SStep right(int l, int o, int c)
{
    return {EMove::Right, l, o, c};
}
SStep left(int l, int o, int c)
{
    return {EMove::Left, l, o, c};
}
SStep down(int l, int o, int c)
{
    return {EMove::Down, l, o, c};
}
SStep up(int l, int o, int c)
{
    return {EMove::Up, l, o, c};
}
SStep next(int l, int o, int c)
{
    return {EMove::Next, l, o, c};
}
SStep prev(int l, int o, int c)
{
    return {EMove::Prev, l, o, c};
}
// Makes no move and only checks that a new cursor stands at the head of the first line.
SStep start()
{
    return {EMove::None, 1, 0, 1};
}
// A move whose result is not checked.
SStep silent(EMove move, int count = 1, SLayoutPos to = SLayoutPos(0, 0))
{
    // The line stays 0, which tells runSteps to skip the check; real lines start at 1.
    SStep s{move};
    s.count = count;
    s.to = to;
    return s;
}

// Plays the steps on one cursor, so each step starts where the one before it ended and the wanted
// column carries over between vertical moves. Only Right and Down use the step's count, and To
// uses its target; the other moves go by one or to a fixed place.
void runSteps(CTestCase &tc, CViewCursor &c, const std::vector<SStep> &steps)
{
    for (const SStep &s : steps) {
        switch (s.move) {
        case EMove::None:
            break;
        case EMove::Right:
            c.moveRight(s.count, false, false);
            break;
        case EMove::Left:
            c.moveLeft(1, false, false);
            break;
        case EMove::Down:
            c.lineDown(s.count, false, false);
            break;
        case EMove::Up:
            c.lineUp(1, false, false);
            break;
        case EMove::DownCmd:
            c.lineDown(1, true, false);
            break;
        case EMove::UpCmd:
            c.lineUp(1, true, false);
            break;
        case EMove::Head:
            c.moveToLineHead(false);
            break;
        case EMove::End:
            c.moveToLineEnd(false);
            break;
        case EMove::Next:
            c.nextCell(1);
            break;
        case EMove::Prev:
            c.prevCell(1);
            break;
        case EMove::To:
            c.moveToPos(s.to);
            break;
        case EMove::DocEnd:
            c.moveToDocEnd(false);
            break;
        }
        // An expected line of 0 marks a silent step. The move has still been made, so later steps
        // build on it.
        if (s.line)
            VC_POS(c, s.line, s.offset, s.column);
    }
}

// The order of a cell group's set-up.
enum class ESetUp {
    BlocksFirst,  // blocks, line manager, settings
    BlocksLast,   // line manager, settings, blocks
};

// The text and settings of one table. The defaults describe a table with blocks built first, no
// header mark and a line feed after the last line, so a group names only what differs.
struct SCellGroup {
    QStringList lines;
    ESetUp order = ESetUp::BlocksFirst;
    bool header = false;         // "CSVHeaderStartChar" "#"
    bool headerFirst = false;    // set before the lines are appended
    bool clearOverride = false;  // the separator override back to none
    bool displayWidths = false;
    bool lastLineEnd = true;  // the last line ends with a line feed
};

// Owns the engine, the line manager on it and the cursor on that. The members are destroyed in
// reverse order, so cursor and manager go before what they point to; keep the declaration order.
struct SCellFixture {
    CEditEngine e;
    std::unique_ptr<CViewLineMgr> m;
    std::unique_ptr<CViewCursor> c;

    explicit SCellFixture(const SCellGroup &g, char16_t separator = u',', int xsv = 0)
    {
        STypeValues *ts = typeValuesOf(e.typeSettings());
        // Set here, the header mark is already known while the lines are being appended. With
        // header alone it is set only after the line manager exists, so the two flags test
        // different moments.
        if (g.headerFirst && ts)
            ts->setStringByIndex(TS::CSVHeaderStartChar, QStringLiteral("#"));
        // A line feed follows every line but the last, which gets one only with lastLineEnd.
        // Without it the document ends on its last text line and has no empty line behind it.
        for (int i = 0; i < g.lines.size(); ++i)
            e.appendString(g.lines[i] + (i + 1 < g.lines.size() || g.lastLineEnd ? QStringLiteral("\n") : QString()),
                           false);
        // Writes the cell settings into the engine's type and has the line manager read them
        // again. It uses m, so both branches below must create the manager before calling it. The
        // values are not taken back when the fixture goes; viewCursorTest restores the type at the
        // end.
        auto settings = [&] {
            if (ts) {
                ts->bools[TB::ViewCSVMode] = 1;
                ts->setEnum(TE::XSV, xsv);
                // Kind 2 reads its separator from the type, so the text here has to match the
                // separator character given to the constructor.
                if (xsv == 2)
                    ts->setStringByIndex(TS::DSVChar, QStringLiteral("|"));
                if (g.clearOverride)
                    ts->cellSeparatorOverride = 0;
                if (g.header && !g.headerFirst)
                    ts->setStringByIndex(TS::CSVHeaderStartChar, QStringLiteral("#"));
            }
            m->refreshParams();
        };
        if (g.order == ESetUp::BlocksFirst) {
            e.rebuildCsvBlocks(separator, g.displayWidths, nullptr);
            m = std::make_unique<CViewLineMgr>(&e);
            settings();
        } else {
            // In this order the parameters are refreshed before any blocks exist and not again
            // afterwards, so the cursor has to find the cells from blocks built later.
            m = std::make_unique<CViewLineMgr>(&e);
            settings();
            e.rebuildCsvBlocks(separator, g.displayWidths, nullptr);
        }
        c = std::make_unique<CViewCursor>(m.get());
    }
};

// Builds a new fixture for each call, so text and cursor do not carry over from one group to the
// next and the steps begin at 1, 0, 1.
void cellGroup(CTestCase &tc, const SCellGroup &g, const std::vector<SStep> &steps)
{
    SCellFixture f(g);
    runSteps(tc, *f.c, steps);
}

QStringList lines(std::initializer_list<const char16_t *> l)
{
    QStringList out;
    for (const char16_t *s : l)
        out << QString::fromUtf16(s);
    return out;
}

void groupsCells(CTestCase &tc)
{
    using E = EMove;
    // C3: quotes and a wide character in the first cell.
    {
        SCellGroup g;
        g.lines = lines({u"状態,優先,Open日付,Close日付,種別,分類,概要",
                         u"\"◎\",A,,,ToDo,表示,最初のセルはダブルクォートで囲まれている"});
        g.displayWidths = true;
        SCellFixture f(g);
        // Only the line field is written, so offset and column are not yet placed. The Head step
        // that follows puts them right. The wide character takes two columns, which is why offset
        // 2 is at column 4.
        f.c->line = 2;
        runSteps(tc, *f.c, {{E::Head, 2, 0, 1}, right(2, 1, 2), right(2, 2, 4), right(2, 3, 5), right(2, 4, 6)});
    }
    // C4: a right-aligned number and the line end.
    {
        SCellGroup g;
        g.lines = lines({u"12,abc", u"123,abcdef,'xyz'"});
        g.clearOverride = true;
        std::vector<SStep> steps = {start(),
                                    right(1, 1, 3),
                                    right(1, 2, 4),
                                    right(1, 3, 5),
                                    right(1, 4, 6),
                                    right(1, 5, 7),
                                    right(1, 6, 8),
                                    right(2, 0, 1)};
        for (int k = 1; k < 15; ++k)
            steps.push_back(silent(E::Right));
        steps.push_back(right(2, 15, 16));
        steps.push_back(right(2, 16, 17));
        cellGroup(tc, g, steps);
    }
    // C5: right and left across a line start.
    cellGroup(tc,
              {lines({u"12,ab", u"1,'x'", u"3,z,", u"4,'x',"})},
              {start(),
               right(1, 1, 2),
               right(1, 2, 3),
               right(1, 3, 4),
               right(1, 4, 5),
               right(1, 5, 6),
               right(2, 0, 2),
               right(2, 1, 3),
               right(2, 2, 4),
               left(2, 1, 3),
               left(2, 0, 2),
               left(1, 5, 6),
               left(1, 4, 5),
               left(1, 3, 4),
               left(1, 2, 3),
               left(1, 1, 2),
               left(1, 0, 1)});
    // C6: down from a separator.
    cellGroup(tc, {lines({u"◎,abc", u"'◎','xyz'"})}, {start(), right(1, 1, 5), down(2, 3, 5)});
    // C7.
    cellGroup(
        tc,
        {lines({u"◎,a", u"'◎','x'", u"◎,a", u"'◎','x'"})},
        {start(), right(1, 1, 5), right(1, 2, 6), right(1, 3, 7), right(2, 0, 1), right(2, 1, 2), right(2, 2, 4)});
    // C8: into a wide character from below and above.
    cellGroup(tc,
              {lines({u"◎,abc", u"xyz", u"◎,abc"})},
              {{E::To, 2, 0, 1, 1, SLayoutPos(2, 0)},
               right(2, 1, 2),
               up(1, 0, 1),
               {E::To, 2, 0, 1, 1, SLayoutPos(2, 0)},
               right(2, 1, 2),
               down(3, 0, 1)});
    // C9.
    cellGroup(tc,
              {lines({u"'◎',abc", u"xyz", u"'◎',abc"})},
              {silent(E::To, 1, SLayoutPos(2, 0)),
               right(2, 1, 2),
               up(1, 1, 2),
               silent(E::To, 1, SLayoutPos(2, 0)),
               right(2, 1, 2),
               down(3, 1, 2)});
    // C10: up into an empty cell.
    {
        const int expected[][3] = {{1, 0, 1}, {1, 0, 1}, {1, 1, 4}, {1, 1, 4}, {1, 2, 8}, {1, 2, 8}, {1, 2, 8}};
        std::vector<SStep> steps;
        for (int k = 0; k < 7; ++k) {
            steps.push_back(silent(E::To, 1, SLayoutPos(2, k)));
            steps.push_back(up(expected[k][0], expected[k][1], expected[k][2]));
        }
        cellGroup(tc, {lines({u"◎,,abc", u"xyz,123,abc", u"◎,,abc"})}, steps);
    }
    // C11.
    cellGroup(tc, {lines({u"x,'y'", u"1,2"})}, {silent(E::To, 1, SLayoutPos(2, 0)), left(1, 5, 6)});
    // C12: through an empty line.
    cellGroup(tc,
              {lines({u"x,y", u"", u"1,2"})},
              {{E::To, 1, 0, 1, 1, SLayoutPos(1, 0)},
               down(2, 0, 1),
               down(3, 0, 1),
               up(2, 0, 1),
               up(1, 0, 1),
               right(1, 1, 2),
               down(2, 0, 1),
               down(3, 1, 2),
               up(2, 0, 1),
               up(1, 1, 2),
               right(1, 2, 3),
               down(2, 0, 1),
               down(3, 2, 3),
               up(2, 0, 1),
               up(1, 2, 3)});
    // C13 to C20: line manager and settings first, then the blocks.
    SCellGroup late;
    // This group description is reused and changed from C13 to C20. Whatever one case sets stays
    // for the next, as C15 relies on by running on the lines of C14.
    late.order = ESetUp::BlocksLast;
    late.header = true;
    // C13: a header block.
    late.lines = lines({u"#ab,xy", u"1,2", u"#a,x,Z", u"1,2,3", u"ZZ"});
    // "#ab" makes the first column three wide, so the "1" below it is at column 3, directly
    // reached from the line end above.
    cellGroup(tc,
              late,
              {start(),
               right(1, 1, 2),
               right(1, 2, 3),
               right(1, 3, 4),
               right(1, 4, 5),
               right(1, 5, 6),
               right(1, 6, 7),
               right(2, 0, 3)});
    // C14: two one-line blocks.
    late.lines = lines({u"1,2", u"#a,x,Z"});
    cellGroup(tc, late, {start(),        right(1, 1, 2), right(1, 2, 3), right(1, 3, 4), right(2, 0, 1), right(2, 1, 2),
                         right(2, 2, 3), right(2, 3, 4), right(2, 4, 5), right(2, 5, 6), right(2, 6, 7), right(3, 0, 1),
                         left(2, 6, 7),  left(2, 5, 6),  left(2, 4, 5),  left(2, 3, 4),  left(2, 2, 3),  left(2, 1, 2),
                         left(2, 0, 1),  left(1, 3, 4),  left(1, 2, 3),  left(1, 1, 2),  left(1, 0, 1)});
    // C15: line head and end.
    cellGroup(tc,
              late,
              {start(), {E::End, 1, 3, 4}, {E::Head, 1, 0, 1}, silent(E::Down), {E::End, 2, 6, 7}, {E::Head, 2, 0, 1}});
    // C16.
    late.lines = lines({u"#,xy", u"1,23"});
    cellGroup(tc,
              late,
              {start(),
               down(2, 0, 1),
               right(2, 1, 2),
               up(1, 1, 2),
               right(1, 2, 3),
               down(2, 2, 3),
               right(2, 3, 4),
               up(1, 3, 4)});
    // C17: next and previous cell.
    late.lines = lines({u"abcde", u"#Z,xy", u"1,23"});
    cellGroup(tc,
              late,
              {start(),
               next(2, 0, 1),
               next(2, 3, 4),
               next(3, 0, 1),
               next(3, 2, 4),
               next(4, 0, 1),
               prev(3, 2, 4),
               prev(3, 0, 2),
               prev(2, 3, 4),
               prev(2, 0, 1),
               prev(1, 0, 1)});
    // C18: next and previous cell up to the document end.
    late.lines = lines({u"abcde", u"#Z,", u"1,23", u"last"});
    // With no line feed at the end there is no fifth line, so next cell from the head of "last"
    // goes to its end, offset 4. Previous cell from there returns to the head of the same line
    // first.
    late.lastLineEnd = false;
    cellGroup(tc,
              late,
              {start(),
               next(2, 0, 1),
               next(2, 3, 4),
               next(3, 0, 1),
               next(3, 2, 4),
               next(4, 0, 1),
               next(4, 4, 5),
               prev(4, 0, 1),
               prev(3, 2, 4),
               prev(3, 0, 2),
               prev(2, 3, 4),
               prev(2, 0, 1),
               prev(1, 0, 1)});
    // Has to be set back here, because C19 expects an empty fourth line behind its last line feed.
    late.lastLineEnd = true;
    // C19: empty lines.
    late.lines = lines({u"a", u"", u""});
    cellGroup(tc, late, {start(), next(2, 0, 1), next(3, 0, 1), next(4, 0, 1), prev(3, 0, 1)});
    // C20: up and down between blocks of different widths.
    late.lines = lines({u"#a,bb,cc", u"1,2,3", u"#zzzzzzz,Zひひひ,aaaaa"});
    {
        SStep down2{E::Down, 3, 0, 1};
        down2.count = 2;
        SStep right8{E::Right, 3, 8, 9};
        right8.count = 8;
        cellGroup(tc, late, {down2, right8, up(2, 5, 9), down(3, 8, 9), {E::UpCmd, 2, 4, 8}, {E::DownCmd, 3, 8, 9}});
    }
    // C21: separator '|' of the DSV kind.
    {
        SCellGroup g;
        g.order = ESetUp::BlocksLast;
        g.lines = lines({u"プロポーショナル|a|bb"});
        SCellFixture f(g, u'|', 2);
        // The text must split into three cells. The count is asked first so that a missing block
        // gives a failed check of 3 against 0 instead of a read from an empty list.
        VC_INT(3, f.e.getCsvBlockCount() > 0 ? int(f.e.csvBlocks()[0].widths.size()) : 0);
        runSteps(tc, *f.c, {start(), right(1, 1, 3), right(1, 2, 5), right(1, 3, 7)});
    }
    // C22: numbers in the middle of a line.
    {
        SCellGroup g;
        g.lines = lines({u"x,abc,xyz", u"x,12,3"});
        g.clearOverride = true;
        // The second column is three wide at columns 3 to 5, so "12" begins at column 4. The third
        // is at columns 7 to 9, which puts the "3" at column 9 and the line end at column 10.
        cellGroup(tc,
                  g,
                  {down(2, 0, 1),
                   right(2, 1, 2),
                   right(2, 2, 4),
                   right(2, 3, 5),
                   right(2, 4, 6),
                   right(2, 5, 9),
                   right(2, 6, 10),
                   left(2, 5, 9),
                   left(2, 4, 6),
                   left(2, 3, 5),
                   left(2, 2, 4)});
        // C23: a line without separator after the block.
        g.lines = lines({u"xxx,abc,xyz", u"xxx,12,3", u"12"});
        // The line "12" has no separator and is not aligned to the columns above: offset and
        // column run together, and its end is column 3.
        cellGroup(tc,
                  g,
                  {silent(E::Down),
                   down(3, 0, 1),
                   right(3, 1, 2),
                   right(3, 2, 3),
                   right(4, 0, 1),
                   left(3, 2, 3),
                   left(3, 1, 2),
                   left(3, 0, 1)});
    }
    // C24 to C27: the header text set before the lines.
    SCellGroup early;
    early.header = true;
    early.headerFirst = true;
    // C24: a centred header line.
    early.lines = lines({u"#b,x,z,xy,ab", u"22,22,333,4444,55555"});
    // The padding left of a centred text is half the free width, rounded down. "ab" in a column of
    // five has three free places and gets one, so it begins at column 17 and not at 16. "x" in a
    // column of two gets none. The line end is right behind the text, at column 19, not at the
    // cell's edge.
    cellGroup(tc, early, {start(),          right(1, 1, 2),   right(1, 2, 3),   right(1, 3, 4),  right(1, 4, 6),
                          right(1, 5, 8),   right(1, 6, 10),  right(1, 7, 12),  right(1, 8, 13), right(1, 9, 15),
                          right(1, 10, 17), right(1, 11, 18), right(1, 12, 19), right(2, 0, 1),  left(1, 12, 19),
                          left(1, 11, 18),  left(1, 10, 17),  left(1, 9, 15),   left(1, 8, 13),  left(1, 7, 12)});
    // C25: a header line narrower than its column.
    early.lines = lines({u"0", u"#b,x,z", u"2222,22,333"});
    // "#b" is centred in the four-wide column of "2222", so the line's first offset is at column
    // 2, while the separator stays at column 5.
    cellGroup(tc, early, {start(), right(1, 1, 2), right(2, 0, 2), right(2, 1, 3), right(2, 2, 5)});
    // C26: up from a line end.
    early.lines = lines({u"#123456,123456", u"123456,123456", u"123456789,123456789"});
    cellGroup(tc, early, {silent(E::Down, 2), {E::End, 3, 19, 20}, up(2, 13, 20)});
    // C27: insert mode.
    early.lines =
        lines({u"#123456,123456,123456", u"123456,123456,123456", u"123456789,123456789,123456789", u"abc,xyz,xx"});
    {
        SCellFixture f(early);
        // Without a vi engine the pointer is null and the mode is left alone. In insert mode the
        // caret at a cell's end stays directly behind the text: offset 3 is at column 4, although
        // the separator is drawn at column 10. The next step enters the second cell at column 11.
        if (IViModeHost *vi = viModeHost())
            vi->setViMode(EViMode::Insert);
        SStep down3{E::Down, 4, 0, 1};
        down3.count = 3;
        runSteps(tc, *f.c, {down3, right(4, 1, 2), right(4, 2, 3), right(4, 3, 4), right(4, 4, 11), right(4, 5, 12)});
        if (IViModeHost *vi = viModeHost())
            vi->setViMode(EViMode::Command);
    }
}

}  // namespace

// The restorer and the mode keeper are made before the first group and undo the changes when the
// function ends, on an early exit too. The plain groups run before the cell groups switch cell
// display on in the type. The result is true whatever the checks found; these go to tc.
bool viewCursorTest()
{
    // The groups change the shared "Default" type; it is given back at the end.
    CTypeSettingsRestorer keepDefault(appServices().typeSettings(QStringLiteral("Default")));
    // So is the vi engine's mode, which the insert-mode group changes.
    struct SKeepViMode {
        IViModeHost *host = viModeHost();
        EViMode mode = host ? host->viMode() : EViMode::Command;
        ~SKeepViMode()
        {
            if (host)
                host->setViMode(mode);
        }
    } keepMode;
    CTestCase tc(QStringLiteral("CViewCursor"));
    groupPlain(tc);
    groupCommandMode(tc);
    groupsCells(tc);
    // The run without layout comes first, because the second one writes the layout kind into the
    // type.
    groupFold(tc, false);
    groupFold(tc, true);
    return true;
}

ZN_UNIT_SUITE(ViewCursor, "CViewCursor", viewCursorTest);
