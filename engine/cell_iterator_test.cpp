// Built-in suites of the cells of a table line: cutting, texts, widths,
// columns to offsets and back, cells by column and by offset, and the
// units of one cell with the cell's character table.

#include "engine/cell_iterator.h"
#include "engine/testframework.h"

#include <vector>

namespace {

const QString kFile = QStringLiteral("cell_iterator_test");

// The macros need a variable named tc in scope and take the expected value first. __LINE__ expands
// where the macro is used, so each check carries its own line.
#define CI_INT(e, a) tc.checkEqualInt((e), (a), kFile, __LINE__)
#define CI_WSTR(e, a) tc.checkEqualWString((e), (a), kFile, __LINE__)
#define CI_TRUE(a) tc.checkTrue((a), kFile, __LINE__)

// A cell iterator over a line that it owns.
struct SLine {
    // Declared before the iterator because members are initialised in this order and the iterator
    // points into this string. For the same reason the iterator must not be used after its SLine
    // is gone.
    QString text;
    const_cell_iterator it;
    SLine(const QString &t, char16_t sep = u',')
        : text(t), it(text.constData(), text.constData() + text.size(), sep, true)
    {
    }
};

// snap c -> o for the columns from..: each expected offset in turn.
void checkSnaps(CTestCase &tc, const const_cell_iterator &it, int fromColumn, std::initializer_list<int> offsets,
                int line)
{
    // The line is a parameter, as __LINE__ inside the helper would be the same for each caller.
    // The snap works on a copy, since it moves the column back to the unit's first one; stepping
    // that value itself would get stuck on a wide unit.
    int column = fromColumn;
    for (int o : offsets) {
        int c = column;
        tc.checkEqualInt(o, it.snapOffsetAtColumn(c, true), kFile, line);
        ++column;
    }
}

// columnOfOffset (+ plus) for the offsets 0.. in turn.
void checkColumns(CTestCase &tc, const const_cell_iterator &it, int plus, std::initializer_list<int> columns, int line)
{
    // Offsets may run past the cell, where the width stays at that of the whole content. A plus of
    // 1 turns the width before a unit into its 1-based column.
    int offset = 0;
    for (int c : columns)
        tc.checkEqualInt(c, it.columnOfOffset(offset++, true) + plus, kFile, line);
}

// The column a snap leaves.
int snappedColumn(const const_cell_iterator &it, int column)
{
    // The parameter is taken by value, so the snap can overwrite it without touching the caller's
    // column.
    it.snapOffsetAtColumn(column, true);
    return column;
}

// Only the first cell of each line is looked at. A lone separator gives an empty first cell that
// is neither the end nor the last, while an empty line is both.
void groupCutting(CTestCase &tc)
{
    struct SCase {
        const char *line;
        bool end;
        bool last;
    };
    const SCase cases[] = {
        {"", true, true}, {"abc", false, true}, {",", false, false}, {"a,x", false, false}, {"a,x,", false, false}};
    for (const SCase &c : cases) {
        SLine l(QString::fromUtf8(c.line));
        // End iterators of different lines compare equal, because the comparison looks only at the
        // cell pointer, null in both.
        const_cell_iterator end;
        end.initEnd();
        CI_TRUE((l.it == end) == c.end);
        CI_TRUE(l.it.isLast() == c.last);
    }
}

void groupUnderlines(CTestCase &tc)
{
    // The two lines hold the same three cells, plain and quoted. The mark stands before the
    // separator or the line's end in the first and before the closing quote in the second, and
    // both must give the same texts and marks.
    for (const char *line : {"a\\,t,x\\", "'a\\','t','x\\'"}) {
        SLine l(QString::fromUtf8(line));
        const QString texts[] = {QStringLiteral("a"), QStringLiteral("t"), QStringLiteral("x")};
        const bool marks[] = {true, false, true};
        for (int i = 0; i < 3; ++i) {
            CI_TRUE(!l.it.isEnd());
            CI_WSTR(texts[i], l.it.text());
            CI_TRUE(l.it.underlined() == marks[i]);
            ++l.it;
        }
        CI_TRUE(l.it.isEnd());
    }
}

void groupWalking(CTestCase &tc)
{
    struct SCase {
        QString line;
        char16_t sep;
    };
    const SCase cases[] = {{QStringLiteral("a,xy,"), u','}, {QStringLiteral("a\txy\t"), u'\t'}};
    const QString texts[] = {QStringLiteral("a"), QStringLiteral("xy"), QString()};
    // A length includes the separator that follows, so a gives 2 and xy gives 3, while the empty
    // cell after the final separator gives 0.
    const int lengths[] = {2, 3, 0};
    for (const SCase &c : cases) {
        SLine l(c.line, c.sep);
        const const_cell_iterator begin = l.it;
        for (int i = 0; i < 3; ++i) {
            CI_WSTR(texts[i], l.it.text());
            CI_INT(lengths[i], l.it.cellLength());
            CI_INT(i, l.it.index());
            ++l.it;
        }
        CI_TRUE(l.it.isEnd());
        // The first step back leaves the end for the last cell, index 2. The way back must then
        // show the same texts, lengths and indices as the way forward.
        for (int i = 2; i >= 0; --i) {
            --l.it;
            CI_TRUE(!l.it.isEnd());
            CI_WSTR(texts[i], l.it.text());
            CI_INT(lengths[i], l.it.cellLength());
            CI_INT(i, l.it.index());
            // Stepping back builds a new iterator over the same text, so the cell pointers match
            // begin exactly at index 0.
            CI_TRUE((l.it == begin) == (i == 0));
        }
    }
}

void groupColumnsToOffsets(CTestCase &tc)
{
    {
        SLine l(QStringLiteral("abc,◎,x\tyz"));
        // Columns 4 and 5 both lie after abc and give offset 3, the separator's place; the next
        // check sees column 5 pulled back to 4.
        checkSnaps(tc, l.it, 1, {0, 1, 2, 3, 3}, __LINE__);
        CI_INT(4, snappedColumn(l.it, 5));
        ++l.it;
        // The wide unit covers columns 1 and 2, so both give offset 0. Columns 3 and 4 are past
        // the cell and give offset 1.
        checkSnaps(tc, l.it, 1, {0, 0, 1, 1}, __LINE__);
        CI_INT(3, snappedColumn(l.it, 4));
        ++l.it;
        // The tab follows one column and fills 2 to 4, so those three columns share offset 1 and
        // snap to 2. Column 7 is the first one after the cell.
        checkSnaps(tc, l.it, 1, {0, 1, 1, 1, 2, 3, 4}, __LINE__);
        for (int c : {2, 3, 4})
            CI_INT(2, snappedColumn(l.it, c));
        CI_INT(7, snappedColumn(l.it, 7));
        ++l.it;
        CI_TRUE(l.it.isEnd());
    }
    {
        SLine l(QStringLiteral("'abc','◎','x\tyz', 'z''z'"));
        checkSnaps(tc, l.it, 1, {0, 1, 2, 3, 4, 5, 5}, __LINE__);
        ++l.it;
        checkSnaps(tc, l.it, 1, {0, 1, 1, 2, 3, 3}, __LINE__);
        ++l.it;
        // The opening quote shifts the tab by one column, so it widens to two spaces here, against
        // three in the unquoted cell above. Columns 3 and 4 therefore share offset 2.
        CI_WSTR(QStringLiteral("'x  yz'"), l.it.rawText());
        checkSnaps(tc, l.it, 1, {0, 1, 2, 2, 3, 4, 5, 6, 6}, __LINE__);
        ++l.it;
        // The blank before the quote makes this a plain cell: its quotes are ordinary units, and
        // the seven units answer to columns 1 to 7 one by one.
        CI_TRUE(!l.it.isQuoted());
        checkSnaps(tc, l.it, 1, {0, 1, 2, 3, 4, 5, 6}, __LINE__);
        ++l.it;
        CI_TRUE(l.it.isEnd());
    }
    {
        SLine l(QStringLiteral("\"◎\",A"));
        CI_WSTR(QStringLiteral("◎"), l.it.text());
        CI_WSTR(QStringLiteral("\"◎\""), l.it.rawText());
        CI_INT(2, l.it.textWidth());
        CI_INT(4, l.it.rawWidth());
        // The quotes take one column each and the wide unit two, so the four offsets from 0 start
        // at columns 1, 2, 4 and 5.
        checkColumns(tc, l.it, 1, {1, 2, 4, 5}, __LINE__);
        checkSnaps(tc, l.it, 1, {0, 1, 1, 2, 3, 3}, __LINE__);
    }
    {
        SLine l(QStringLiteral("a,'xyz'"));
        checkSnaps(tc, l.it, 1, {0, 1, 1}, __LINE__);
        ++l.it;
        checkSnaps(tc, l.it, 1, {0, 1, 2, 3, 4, 5}, __LINE__);
    }
    {
        SLine l(QStringLiteral("◎\txyz"));
        // The wide unit fills columns 1 and 2, so the tab starts at width 2 and takes only columns
        // 3 and 4; x follows at column 5.
        const int offsets[] = {0, 0, 1, 1, 2};
        const int columns[] = {1, 1, 3, 3, 5};
        for (int c = 1; c <= 5; ++c) {
            int col = c;
            CI_INT(offsets[c - 1], l.it.snapOffsetAtColumn(col, true));
            CI_INT(columns[c - 1], col);
        }
    }
    {
        SLine l(QStringLiteral("a,'xyz',123"));
        const int offsets[] = {0, 1, 1};
        const int columns[] = {1, 2, 2};
        for (int c = 1; c <= 3; ++c) {
            int col = c;
            CI_INT(offsets[c - 1], l.it.snapOffsetAtColumn(col, true));
            CI_INT(columns[c - 1], col);
        }
    }
    {
        SLine l(QStringLiteral("プロポーション"), u'|');
        // Without the separator in it, the whole line is one cell, and each unit starts two
        // columns after the one before.
        checkColumns(tc, l.it, 1, {1, 3, 5, 7}, __LINE__);
    }
    {
        SLine l(QStringLiteral("a,'xy'"));
        ++l.it;
        CI_WSTR(QStringLiteral("xy"), l.it.text());
        // The raw cell has four units, so offset 4 is its end at column 5, and offset 5 is clamped
        // to the same place.
        checkColumns(tc, l.it, 1, {1, 2, 3, 4, 5, 5}, __LINE__);
    }
}

void groupWholeLine(CTestCase &tc)
{
    const QString line = QStringLiteral("abc,12,x\tyz,あいう");
    for (int pass = 0; pass < 2; ++pass) {
        // The first pass reads widths as 1-based columns, the second as plain widths. The second
        // also takes some offsets through offsetAtColumn, which must agree with the snaps.
        const int plus = pass == 0 ? 1 : 0;
        SLine l(line);
        CI_TRUE(!l.it.isEnd());
        CI_WSTR(QStringLiteral("abc"), l.it.text());
        CI_INT(3, l.it.textWidth());
        checkColumns(tc, l.it, plus, {plus, 1 + plus, 2 + plus, 3 + plus, 3 + plus}, __LINE__);
        checkSnaps(tc, l.it, 1, {0, 1, 2, 3, 3}, __LINE__);
        ++l.it;
        CI_TRUE(!l.it.isEnd());
        CI_WSTR(QStringLiteral("12"), l.it.text());
        CI_INT(2, l.it.textWidth());
        ++l.it;
        CI_TRUE(!l.it.isEnd());
        CI_WSTR(QStringLiteral("x   yz"), l.it.text());
        CI_INT(6, l.it.textWidth());
        // The tab spans widths 1 to 4, so offset 2, the unit after it, starts at width 4.
        checkColumns(tc, l.it, plus, {plus, 1 + plus, 4 + plus, 5 + plus}, __LINE__);
        if (pass == 0) {
            checkSnaps(tc, l.it, 1, {0, 1, 1, 1, 2, 3, 4}, __LINE__);
        } else {
            checkSnaps(tc, l.it, 1, {0, 1, 1, 1, 2}, __LINE__);
            CI_INT(3, l.it.offsetAtColumn(6, true));
            CI_INT(4, l.it.offsetAtColumn(7, true));
        }
        ++l.it;
        CI_TRUE(!l.it.isEnd());
        CI_WSTR(QStringLiteral("あいう"), l.it.text());
        CI_INT(6, l.it.textWidth());
        checkColumns(tc, l.it, plus, {plus, 2 + plus}, __LINE__);
        if (pass == 0) {
            checkSnaps(tc, l.it, 1, {0, 0, 1, 1, 2, 2, 3}, __LINE__);
        } else {
            const int offsets[] = {0, 0, 1, 1, 2, 2, 3};
            for (int c = 1; c <= 7; ++c)
                CI_INT(offsets[c - 1], l.it.offsetAtColumn(c, true));
        }
        ++l.it;
        CI_TRUE(l.it.isEnd());
        // Stepping off the last cell also clears its text and width; nothing of the previous cell
        // may remain.
        CI_WSTR(QString(), l.it.text());
        CI_INT(0, l.it.textWidth());
        if (pass == 0) {
            // The step back must rebuild the text and the widths, not just the position.
            --l.it;
            CI_TRUE(!l.it.isEnd());
            CI_WSTR(QStringLiteral("あいう"), l.it.text());
            CI_INT(6, l.it.textWidth());
            checkColumns(tc, l.it, plus, {plus, 2 + plus}, __LINE__);
        }
    }
}

void groupCellAtColumn(CTestCase &tc)
{
    struct SCase {
        QString line;
        std::vector<int> widths;
        // A span is the given width plus one for the separator, except for the last cell: widths
        // 3, 3, 8, 8 give 4, 4, 9, 8. The widths exceed some cells, as in a laid-out table, so the
        // given width has to win over the cell's own.
        std::vector<int> spans;  // columns of each cell in turn
        int past;                // columns checked past the last cell
    };
    const SCase cases[] = {
        {QStringLiteral("abc,12,x\tyz,あいう"), {3, 3, 8, 8}, {4, 4, 9, 8}, 2},
        {QString(), {3, 3, 8, 8}, {}, 3},
        {QStringLiteral("a,x"), {2, 2}, {3, 2}, 1},
    };
    for (const SCase &c : cases) {
        const QChar *f = c.line.constData();
        const QChar *e = f + c.line.size();
        const_cell_iterator ref(f, e, u',', true);
        if (c.spans.empty())
            CI_TRUE(ref.isEnd());
        int column = 1;
        // The column runs on through all cells while k restarts at 1 in each, so each column of
        // the line is checked once against the cell and the place inside it.
        for (int span : c.spans) {
            for (int k = 1; k <= span; ++k, ++column) {
                const_cell_iterator got;
                int in = 0;
                findCellAtColumn(got, f, e, u',', column, c.widths, in, true);
                CI_TRUE(got == ref);
                CI_INT(k, in);
            }
            ++ref;
        }
        CI_TRUE(ref.isEnd());
        // Goes on from the first column after the last cell. The column within the cell counts on
        // from 1 there, but for an empty line it stays 1 whatever column is asked.
        for (int k = 1; k <= c.past; ++k, ++column) {
            const_cell_iterator got;
            int in = 0;
            findCellAtColumn(got, f, e, u',', column, c.widths, in, true);
            CI_TRUE(got.isEnd());
            CI_INT(c.spans.empty() ? 1 : k, in);
        }
    }
}

void groupCellAtOffset(CTestCase &tc)
{
    const QString line = QStringLiteral("abc,12,x\tyz,あいう");
    const std::vector<int> widths = {3, 3, 8, 8};
    struct SCase {
        std::vector<int> offsets;
        int cell;
        int column;
    };
    // The cells start at columns 1, 5, 9 and 18, which is 1 plus the spans 4, 4 and 9 in turn.
    // Offsets 3, 6 and 11 are separators and count to the cell before. The line has 15 units, so
    // 16, 18 and 19 lie past its end and must still give the last cell.
    const SCase cases[] = {
        {{0, 1, 2, 3}, 0, 1}, {{4, 5, 6}, 1, 5}, {{7, 8, 9, 10, 11}, 2, 9}, {{12, 14, 16, 18, 19}, 3, 18}};
    for (const SCase &c : cases) {
        for (int offset : c.offsets) {
            const_cell_iterator got;
            int column = 0;
            findCellAtOffsetWithColumn(
                got, line.constData(), line.constData() + line.size(), u',', offset, widths, column, true);
            CI_TRUE(!got.isEnd());
            CI_INT(c.cell, got.index());
            CI_INT(c.column, column);
        }
    }
    // A separator belongs to the cell before it.
    const_cell_iterator at;
    // The first cell is 3 wide, so column 4 is that of its separator and still belongs to cell 0.
    int in = 0;
    findCellAtColumn(at, line.constData(), line.constData() + line.size(), u',', 4, widths, in, true);
    CI_INT(0, at.index());
    CI_INT(4, in);
}

// Walks a cell's units from begin: indices 0 … n, the last equal to end.
void checkCharWalk(CTestCase &tc, const const_cell_iterator &cell, int n, int line)
{
    // The end stands at the raw length, so n counts quotes and the separator after the cell. The
    // walk refers to the cell iterator, which must stay on its cell until the walk is done.
    auto ch = cell.charsBegin();
    tc.checkEqualInt(0, ch.index(), kFile, line);
    for (int i = 1; i <= n; ++i) {
        ++ch;
        tc.checkEqualInt(i, ch.index(), kFile, line);
        tc.checkTrue((ch == cell.charsEnd()) == (i == n), kFile, line);
    }
}

}  // namespace

bool cellIteratorTest()
{
    // The groups share one test case, so their checks gather under a single name.
    CTestCase tc(QStringLiteral("const_cell_iterator"));
    groupCutting(tc);
    groupUnderlines(tc);
    groupWalking(tc);
    groupColumnsToOffsets(tc);
    groupWholeLine(tc);
    groupCellAtColumn(tc);
    groupCellAtOffset(tc);
    return true;
}

bool cellCharIteratorTest()
{
    CTestCase tc(QStringLiteral("const_cell_iterator::const_char_iterator"));
    {
        SLine l(QStringLiteral("abc,12"));
        // Three units of text, the offset after the content and the offset after the separator
        // make 5. The last cell, 12, has no separator and so has 2 plus 1.
        CI_INT(5, int(l.it.charTable().size()));
        checkCharWalk(tc, l.it, 4, __LINE__);
        ++l.it;
        CI_INT(3, int(l.it.charTable().size()));
        checkCharWalk(tc, l.it, 2, __LINE__);
    }
    {
        SLine l(QStringLiteral("'abc','12'"));
        // Quotes get no table entry, so the sizes match those of the unquoted line, whereas the
        // unit walk does count them: 6 and 4 units.
        CI_INT(5, int(l.it.charTable().size()));
        checkCharWalk(tc, l.it, 6, __LINE__);
        ++l.it;
        CI_INT(3, int(l.it.charTable().size()));
        checkCharWalk(tc, l.it, 4, __LINE__);
    }
    {
        SLine l(QStringLiteral("abc,'12',x\tyz,あいう,,'か''き'"));
        CI_INT(5, int(l.it.charTable().size()));
        checkCharWalk(tc, l.it, 4, __LINE__);
        ++l.it;
        CI_INT(4, int(l.it.charTable().size()));
        checkCharWalk(tc, l.it, 5, __LINE__);
        ++l.it;
        checkCharWalk(tc, l.it, 5, __LINE__);
        ++l.it;
        checkCharWalk(tc, l.it, 4, __LINE__);
        ++l.it;
        // The empty cell between two separators still has one unit, the separator that ends it.
        checkCharWalk(tc, l.it, 1, __LINE__);
        ++l.it;
        CI_WSTR(QStringLiteral("か'き"), l.it.text());
        // The doubled quote is one unit of text but two raw units, so the walk has 6 steps for a
        // text of 3.
        checkCharWalk(tc, l.it, 6, __LINE__);
        ++l.it;
        CI_TRUE(l.it.isEnd());
        --l.it;
        CI_WSTR(QStringLiteral("か'き"), l.it.text());
        auto ch = l.it.charsEnd();
        CI_INT(6, ch.index());
        for (int i = 5; i >= 0; --i) {
            --ch;
            CI_INT(i, ch.index());
            CI_TRUE((ch == l.it.charsBegin()) == (i == 0));
        }
        // One more step back at index 0 must stay there.
        --ch;
        CI_INT(0, ch.index());
    }
    {
        SLine l(QStringLiteral("\"◎\",A,,,ToDo,表示,最初のセルはダブルクォートで囲まれている"));
        // The walk counts units and not columns: the wide unit is one step, so two quotes, the
        // unit and the separator make 4.
        checkCharWalk(tc, l.it, 4, __LINE__);
    }
    {
        SLine l(QStringLiteral("abc,12,"));
        CI_TRUE(!l.it.isEnd());
        CI_WSTR(QStringLiteral("abc"), l.it.text());
        ++l.it;
        CI_TRUE(!l.it.isEnd());
        CI_WSTR(QStringLiteral("12"), l.it.text());
        ++l.it;
        // The final separator opens a third cell, empty but not the end; only the next step
        // reaches the end.
        CI_TRUE(!l.it.isEnd());
        CI_WSTR(QString(), l.it.text());
        ++l.it;
        CI_TRUE(l.it.isEnd());
    }
    // The table of a quoted cell starts inside the quote; a cell over 255
    // units keeps exact offsets.
    {
        SLine l(QStringLiteral("'12',x"));
        // The text units 1 and 2 sit at offsets 1 and 2, the closing quote at 3; 4 is the offset
        // after that quote and 5 the one after the separator.
        const std::vector<quint16> want = {1, 2, 4, 5};
        CI_TRUE(l.it.charTable() == want);
        const QString longCell = QString(300, QLatin1Char('a')) + QStringLiteral("b,c");
        SLine m(longCell);
        // The first cell has 301 units of text, 300 times a and one b, plus the two closing
        // entries. Entry 300 belongs to the b, and its offset would not fit in 8 bits.
        CI_INT(303, int(m.it.charTable().size()));
        CI_INT(300, int(m.it.charTable()[300]));
    }
    return true;
}

// The name strings are the same as those given to CTestCase inside the two functions.
ZN_UNIT_SUITE(ConstCellIterator, "const_cell_iterator", cellIteratorTest);
ZN_UNIT_SUITE(ConstCharIterator, "const_cell_iterator::const_char_iterator", cellCharIteratorTest);
