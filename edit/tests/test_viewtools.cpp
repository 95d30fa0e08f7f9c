// The view commands built on the edit operations: text conversion of the
// selection or the whole document.

#include "edit/addrecord.h"
#include "edit/editops.h"
#include "edit/ruledline.h"
#include "edit/ruledpen.h"
#include "edit/viewconvert.h"
#include "edit/viewinfo.h"
#include "edit/viharness.h"
#include "engine/editengine.h"
#include "search/difflog.h"
#include "settings/typesettings.h"
#include "view/layoutparams.h"
#include "view/viewcore.h"
#include "view/viewharness.h"

#include <QDate>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unicode/uchar.h>

namespace {

// Selects logical [from, to) in the harness (no layout mode).
void select(CViHarness &h, STextPos from, STextPos to)
{
    // selectRange works on layout positions, so both logical ends go through the line manager
    // first.
    h.core().selectRange(h.core().lineMgr->toLayout(from), h.core().lineMgr->toLayout(to), true, false);
}

// With no selection the conversion takes the whole document and leaves it selected. Each
// half-width kana with its separate voicing mark becomes one character, so the last line shrinks
// from two units to one. The selection end and the caret must move from offset 2 to offset 1 with
// it, or they would lie beyond the line.
TEST(ConvertSelection, WholeDocumentWithoutSelectionIsOneUndoStep)
{
    CViHarness h(QStringLiteral("|ｶﾞｷﾞ\nabc\nﾊﾟ"));
    EXPECT_TRUE(convertSelection(&h, &h.core(), 4));
    EXPECT_EQ(h.text(), QStringLiteral("ガギ\nabc\nパ"));
    EXPECT_EQ(h.core().selectionKind, SelectionStream);
    EXPECT_EQ(h.core().getSelEnd(), SLayoutPos(3, 1));  // follows the shorter text
    EXPECT_EQ(h.core().getCursorPos(), SLayoutPos(3, 1));
    EXPECT_TRUE(h.engine().isModified());
    EXPECT_EQ(h.undoAll(), 1);
    EXPECT_EQ(h.text(), QStringLiteral("ｶﾞｷﾞ\nabc\nﾊﾟ"));
}

TEST(ConvertSelection, StreamSelectionOnlyAndEndFollowsLength)
{
    CViHarness h(QStringLiteral("|a　b　c\nx　y"));
    select(h, STextPos(1, 1), STextPos(2, 2));
    EXPECT_TRUE(convertSelection(&h, &h.core(), 14));
    EXPECT_EQ(h.text(), QStringLiteral("a  b  c\nx  y"));
    EXPECT_EQ(h.core().getSelStart(), SLayoutPos(1, 1));
    EXPECT_EQ(h.core().getSelEnd(), SLayoutPos(2, 3));
    EXPECT_EQ(h.undoAll(), 1);
}

// For each of these kinds the text already has the converted form. The call must then return false
// and add no undo step, since an empty step would mark the document as modified. The whole
// document still ends up selected, as after a conversion that changed something.
TEST(ConvertSelection, NothingToDoLeavesDocumentUnmodified)
{
    for (unsigned kind : {18u, 20u, 21u, 22u, 23u, 36u, 2u, 13u}) {
        CViHarness h(QStringLiteral("|abc\ndef"));
        EXPECT_FALSE(convertSelection(&h, &h.core(), kind)) << kind;
        EXPECT_EQ(h.text(), QStringLiteral("abc\ndef"));
        EXPECT_FALSE(h.engine().isModified()) << kind;
        EXPECT_EQ(h.undoAll(), 0) << kind;
        EXPECT_EQ(h.core().selectionKind, SelectionStream) << kind;
    }
}

TEST(ConvertSelection, TabsUseTheTypeTabWidth)
{
    CViHarness h(QStringLiteral("|ab  c\n\tx"));
    EXPECT_TRUE(convertSelection(&h, &h.core(), 1));
    EXPECT_EQ(h.text(), QStringLiteral("ab\tc\n\tx"));
    EXPECT_TRUE(convertSelection(&h, &h.core(), 0));
    EXPECT_EQ(h.text(), QStringLiteral("ab  c\n    x"));
}

// One character that the target encoding lacks refuses the whole conversion. The two kanji before
// it stay as they are too, and the user gets a message instead of a half-converted text.
TEST(ConvertSelection, UnmappableCharacterRefusesEncoding)
{
    CViHarness h(QStringLiteral("|日本\U0001F600"));
    EXPECT_FALSE(convertSelection(&h, &h.core(), 27));
    EXPECT_EQ(h.text(), QStringLiteral("日本\U0001F600"));
    ASSERT_EQ(h.messageBoxes.size(), 1);
    EXPECT_TRUE(h.messageBoxes[0].contains(QStringLiteral("表せない"))) << h.messageBoxes[0].toStdString();
    EXPECT_FALSE(h.engine().isModified());
}

TEST(ConvertSelection, ReadOnlyDocumentIsLeftAlone)
{
    CViHarness h(QStringLiteral("|abc"));
    h.editableOverride = false;
    EXPECT_FALSE(convertSelection(&h, &h.core(), 10));
    EXPECT_EQ(h.text(), QStringLiteral("abc"));
}

}  // namespace

// ---- ruled lines ----

namespace {

// The connection bits a Unicode name describes ("BOX DRAWINGS LIGHT DOWN AND
// RIGHT", "... VERTICAL LIGHT AND RIGHT HEAVY"); -1 for dashed and other
// lines that have no place in the table.
int bitsFromName(const QString &name)
{
    QString rest = name;
    if (!rest.startsWith(QLatin1String("BOX DRAWINGS ")))
        return -1;
    // 13 is the length of "BOX DRAWINGS " with its final space, so the next word is either a
    // weight or a direction.
    rest = rest.mid(13);
    for (const char *w : {"DASH", "DOUBLE", "ARC", "DIAGONAL", "SINGLE"})
        if (rest.contains(QLatin1String(w)))
            return -1;
    const QStringList words = rest.split(QLatin1Char(' '));
    // A weight in front applies to each part that names none: in "LIGHT DOWN AND RIGHT" both sides
    // are light. When the name starts with a direction this is 0, and each part must bring its own
    // weight.
    const int leading = words.value(0) == QLatin1String("LIGHT") ? 1 : words.value(0) == QLatin1String("HEAVY") ? 2 : 0;
    // Each side takes two bits, 0 for no line, 1 for light and 2 for heavy, in the order right,
    // down, left, up from the lowest bit. "LIGHT DOWN AND RIGHT" gives 4 | 1 = 0x05. "VERTICAL
    // LIGHT AND RIGHT HEAVY" gives 0x44 | 2 = 0x46.
    int bits = 0;
    for (const QString &part : rest.split(QLatin1String(" AND "))) {
        int weight = leading;
        if (part.contains(QLatin1String("LIGHT")))
            weight = 1;
        if (part.contains(QLatin1String("HEAVY")))
            weight = 2;
        for (const QString &w : part.split(QLatin1Char(' '))) {
            if (w == QLatin1String("RIGHT") || w == QLatin1String("HORIZONTAL"))
                bits |= weight;
            if (w == QLatin1String("LEFT") || w == QLatin1String("HORIZONTAL"))
                bits |= weight << 4;
            if (w == QLatin1String("DOWN") || w == QLatin1String("VERTICAL"))
                bits |= weight << 2;
            if (w == QLatin1String("UP") || w == QLatin1String("VERTICAL"))
                bits |= weight << 6;
        }
    }
    return bits;
}

// Drawn by the pen: all sides of one weight, or a line straight through
// with the other axis in one weight.
bool drawable(int bits)
{
    const int r = bits & 3, d = (bits >> 2) & 3, l = (bits >> 4) & 3, u = (bits >> 6) & 3;
    // Collects one bit per weight in use: 2 if all sides are light, 4 if all are heavy, 6 if both
    // occur.
    int weights = 0;
    for (int w : {r, d, l, u})
        if (w)
            weights |= 1 << w;
    if (weights == 2 || weights == 4)
        return true;
    // A missing side agrees with either weight, so a T piece passes as well as a full cross.
    const auto same = [](int a, int b) { return a == 0 || b == 0 || a == b; };
    // 0x46 passes: up and down are both light and the heavy right side is alone on its axis. 0x09,
    // light right and heavy down, fails because neither axis has a line running through.
    return (l && l == r && same(u, d)) || (u && u == d && same(l, r));
}

}  // namespace

TEST(RuledLines, BitTableAgreesWithUnicodeNames)
{
    int drawn = 0;
    for (char16_t u = 0x2500; u <= 0x254B; ++u) {
        char name[100] = {};
        UErrorCode err = U_ZERO_ERROR;
        u_charName(u, U_UNICODE_CHAR_NAME, name, sizeof name, &err);
        ASSERT_TRUE(U_SUCCESS(err));
        const int fromName = bitsFromName(QString::fromLatin1(name));
        // A name that cannot be read (-1) and a shape the pen does not draw both expect 0, the
        // table's answer for a character that is no ruled line.
        const int expected = fromName > 0 && drawable(fromName) ? fromName : 0;
        EXPECT_EQ(ruledCharBits(u), expected) << std::hex << int(u) << " " << name;
        if (expected) {
            ++drawn;
            // The way back must give the same character, so no two drawable characters may share
            // one bit pattern.
            EXPECT_EQ(ruledBitsToString(expected), QString(QChar(u)));
        }
    }
    // Each weight has 11 shapes: two straight lines, four corners, four T pieces and a cross,
    // which makes 22. Mixed weights add eight T pieces and two crosses, so 32. The count also
    // catches a character that both the table and the name reader miss.
    EXPECT_EQ(drawn, 32);
    // No sides at all gives two spaces, because a ruled character takes up two columns.
    EXPECT_EQ(ruledBitsToString(0), QStringLiteral("  "));
    // 0x21 is light on the right and heavy on the left. Such a line changes weight in mid-cell,
    // which the pen does not draw.
    EXPECT_EQ(ruledBitsToString(0x21), QStringLiteral("??"));
}

TEST(RuledLines, MergeCell)
{
    // The side is where the stroke meets the cell, and weight 0 erases that side. An arrow points
    // away from the side and appears only in a cell that was empty; 0x44 with a right stroke gives
    // a plain T piece. A new stroke sets the weight of its whole axis: 0x05 with a heavy left side
    // turns the light right side heavy too. A stub left on the other axis is drawn as a full line
    // (0x14 without left), but one on the erased axis becomes blank (0x11 without right).
    struct SMerge {
        int bits, side, weight;
        bool arrow;
        const char16_t *out;
    } cases[] = {
        {0x00, RuledSideLeft, 1, true, u"→"},
        {0x00, RuledSideRight, 1, true, u"←"},
        {0x00, RuledSideDown, 1, true, u"↑"},
        {0x00, RuledSideUp, 1, true, u"↓"},
        {0x00, RuledSideRight, 1, false, u"─"},
        {0x00, RuledSideUp, 2, false, u"┃"},
        {0x22, RuledSideDown, 1, true, u"┯"},
        {0x11, RuledSideDown, 2, true, u"┰"},
        {0x05, RuledSideLeft, 2, true, u"┯"},
        {0x0A, RuledSideLeft, 1, true, u"┰"},
        {0x14, RuledSideLeft, 0, false, u"│"},
        {0x11, RuledSideRight, 0, false, u"  "},
        {0x55, RuledSideRight, 0, false, u"┤"},
        {0x44, RuledSideRight, 1, true, u"├"},
        {0x10, RuledSideRight, 1, false, u"─"},
        {0x46, RuledSideRight, 0, false, u"│"},
    };
    for (const SMerge &c : cases)
        EXPECT_EQ(mergeRuledCell(c.bits, c.side, c.weight, c.arrow), QString::fromUtf16(c.out))
            << std::hex << c.bits << " side " << c.side << " w " << c.weight;
}

TEST(RuledLines, PenSteps)
{
    // A drawing step puts a line in the caret's cell and an arrow in the next cell, where the
    // caret then rests. The following step turns that arrow into a line, so "rrr" leaves three
    // lines and one arrow. Drawing past the first or last line adds a line, while erasing there,
    // or drawing left from column 1, changes nothing.
    struct SPen {
        const char16_t *before;
        const char *steps;  // r l u d draw, R L U D erase; weight 1, or 2 after '2'
        const char16_t *after;
    } cases[] = {
        {u"|", "rrr", u"───|→"},
        {u"|", "rrrr", u"────|→"},
        {u"━━━\n  |  ", "u", u"━|┯━\n  │"},
        {u"───\n  |  ", "2u", u"─|┰─\n  ┃"},
        {u"|━┌", "2r", u"━|┯"},
        {u"|━┏", "r", u"─|┰"},
        {u"─|┐\n  │", "L", u"|  │\n  │"},
        {u"|ab", "u", u"|↑\n│"},
        {u"|ab", "U", u"|ab"},
        {u"ab\n|cd", "D", u"ab\n|cd"},
        {u"|ab", "d", u"│\n|↓"},
        {u"|", "l", u"|"},
        {u"a|\U0001F600b", "r", u"a─|→"},
    };
    for (const SPen &c : cases) {
        CViHarness h(QString::fromUtf16(c.before));
        int weight = 1;
        for (const char *s = c.steps; *s; ++s) {
            // The digit only switches the weight, which then holds for the remaining steps of the
            // row.
            if (*s == '2') {
                weight = 2;
                continue;
            }
            // A new pen for every step, so a stroke has to continue from the text and the caret
            // alone and not from anything kept in the pen object.
            CRuledLineOps pen(&h, &h.core(), weight);
            const bool erase = *s >= 'A' && *s <= 'Z';
            // Setting bit 0x20 turns a capital letter into its small one, so drawing and erasing
            // share the cases; the erase flag was taken from the capital just before.
            switch (*s | 0x20) {
            case 'r':
                pen.ruledRight(erase);
                break;
            case 'l':
                pen.ruledLeft(erase);
                break;
            case 'u':
                pen.ruledUp(erase);
                break;
            case 'd':
                pen.ruledDown(erase);
                break;
            }
        }
        EXPECT_EQ(h.textWithCaret(), QString::fromUtf16(c.after))
            << QString::fromUtf16(c.before).toStdString() << " " << c.steps;
    }
}

TEST(RuledLines, PutCellKeepsLaterColumns)
{
    // Columns count from 1 and the cell covers two of them. In "abcdef" column 3 replaces c and d.
    // A column past the line's end is first reached with spaces, but a blank cell there writes
    // nothing, which avoids trailing spaces. The tab in the last row stays, since it still ends at
    // the same tab stop and b keeps its column.
    struct SPut {
        const char16_t *before;
        int column;
        const char16_t *cell, *after;
    } cases[] = {
        {u"|abcdef", 3, u"│", u"ab|│ef"},
        {u"|aあい", 3, u"│", u"a |│ "},  // あ and い straddle the cell: spaces keep the columns
        {u"|ab", 6, u"│", u"ab   |│"},
        {u"|ab", 6, u"  ", u"ab|"},
        {u"|a\U0001F600bc", 2, u"│", u"a|│bc"},
        {u"|a\tb", 2, u"│", u"a|│\tb"},
    };
    for (const SPut &c : cases) {
        CViHarness h(QString::fromUtf16(c.before));
        CRuledLineOps(&h, &h.core(), 1).putRuledCell(QString::fromUtf16(c.cell), c.column);
        EXPECT_EQ(h.textWithCaret(), QString::fromUtf16(c.after)) << QString::fromUtf16(c.before).toStdString();
    }
}

TEST(RuledLines, BoxFrameAndRows)
{
    // Sets the box fields directly, with lines and columns counted from 1 and both corners
    // included.
    const auto box = [](CViHarness &h, int top, int left, int bottom, int right) {
        h.core().selectionKind = SelectionBox;
        h.core().boxAnchorLine = top;
        h.core().boxAnchorColumn = left;
        h.core().boxCornerLine = bottom;
        h.core().boxCornerColumn = right;
    };
    {
        CViHarness h(QStringLiteral("|\n\n"));
        // Four columns hold two ruled characters, so the frame consists of its corners and sides
        // with nothing inside.
        box(h, 1, 1, 3, 4);
        EXPECT_TRUE(CRuledLineOps(&h, &h.core(), 1).drawBoxRuled());
        EXPECT_EQ(h.text(), QStringLiteral("┌┐\n││\n└┘"));
        EXPECT_EQ(h.undoAll(), 1);
    }
    {
        CViHarness h(QStringLiteral("|\n\n"));
        // Three columns hold only one ruled character. The left and right sides fall together and
        // the frame shrinks to a vertical line, even in the top and bottom rows.
        box(h, 1, 1, 3, 3);
        EXPECT_TRUE(CRuledLineOps(&h, &h.core(), 2).drawBoxRuled());
        EXPECT_EQ(h.text(), QStringLiteral("┃\n┃\n┃"));
    }
    {
        CViHarness h(QStringLiteral("|\n\n\n"));
        // Eight columns hold four ruled characters; the middle row has four spaces, the width of
        // the two characters between its sides.
        box(h, 1, 1, 3, 8);
        EXPECT_TRUE(CRuledLineOps(&h, &h.core(), 1).drawBoxRuled());
        EXPECT_EQ(h.text(), QStringLiteral("┌──┐\n│    │\n└──┘\n"));
    }
    {
        CViHarness h(QStringLiteral("│ t|ext │\nx"));
        EXPECT_TRUE(CRuledLineOps(&h, &h.core(), 1).insertRuledRowAfter());
        EXPECT_EQ(h.textWithCaret(), QStringLiteral("│ text │\n│|      │\nx"));
        EXPECT_TRUE(CRuledLineOps(&h, &h.core(), 1).insertRuledRowBefore());
        EXPECT_EQ(h.textWithCaret(), QStringLiteral("│ text │\n│|      │\n│      │\nx"));
    }
    {
        // The new row copies the vertical lines with their own weight: they stay heavy although
        // the pen is light. Other characters become blanks of the same width.
        CViHarness h(QStringLiteral("┃a|┃"));
        EXPECT_TRUE(CRuledLineOps(&h, &h.core(), 1).insertRuledRowAfter());
        EXPECT_EQ(h.textWithCaret(), QStringLiteral("┃a┃\n┃| ┃"));
    }
    {
        CViHarness h(QStringLiteral("|├┤\n│x"));
        box(h, 1, 1, 2, 2);
        EXPECT_TRUE(CRuledLineOps(&h, &h.core(), 1).insertRuledRowAfter());
        EXPECT_EQ(h.text(), QStringLiteral("├─┤\n│  x"));
        EXPECT_EQ(h.undoAll(), 1);
    }
}

// ---- information commands ----

TEST(ViewInfo, NumbersOfABox)
{
    // The box runs over all lines of the text, between the given columns. A refused command
    // returns "none", so that it cannot be mistaken for an empty clipboard.
    const auto run = [](const QString &text, int left, int right, EBoxNumbers kind, QString &status) {
        CViHarness h(text);
        h.core().selectionKind = SelectionBox;
        h.core().boxAnchorLine = 1;
        h.core().boxAnchorColumn = left;
        h.core().boxCornerLine = h.engine().lineCount();
        h.core().boxCornerColumn = right;
        const bool ok = boxNumbers(&h, &h.core(), kind);
        status = h.status;
        return ok ? h.clipboard : QStringLiteral("none");
    };
    QString status;
    // Lines without a number in the box are skipped: 1000 - 2.5 = 997.5. The comma groups digits
    // and does not end the number.
    EXPECT_EQ(run(QStringLiteral("|x 1,000\nx -2.5\nx\nx abc"), 3, 8, EBoxNumbers::Sum, status),
              QStringLiteral("997.5"));
    EXPECT_EQ(status, QStringLiteral("合計： 997.5"));
    EXPECT_EQ(run(QStringLiteral("|abc\ndef"), 1, 3, EBoxNumbers::Average, status), QStringLiteral("none"));
    // The deviation divides by the number of values: the mean of 2 and 4 is 3, both squares are 1,
    // and the root of 2 / 2 is 1. Dividing by one less would give about 1.41.
    EXPECT_EQ(run(QStringLiteral("|2\n4"), 1, 1, EBoxNumbers::Deviation, status), QStringLiteral("1"));
    EXPECT_EQ(status, QStringLiteral("標準偏差： 1"));
    // 0.1 has no exact binary form, so rounding in the sums must not show up as a tiny remainder
    // or as no number at all.
    EXPECT_EQ(run(QStringLiteral("|0.1\n0.1\n0.1"), 1, 3, EBoxNumbers::Deviation, status), QStringLiteral("0"));
    EXPECT_EQ(run(QStringLiteral("|2\n4\n9"), 1, 1, EBoxNumbers::Average, status), QStringLiteral("5"));

    // Text before the number is skipped, and a minus sign counts only directly before a digit, so
    // "- 3" is 3. A second decimal point ends the number.
    const struct {
        const char16_t *text;
        bool found;
        double value;
    } numbers[] = {{u"1,234.5", true, 1234.5},
                   {u"ab-12x", true, -12},
                   {u"- 3", true, 3},
                   {u"1.2.3", true, 1.2},
                   {u"abc", false, 0},
                   {u"", false, 0},
                   {u"7.", true, 7}};
    for (const auto &n : numbers) {
        const QString t = QString::fromUtf16(n.text);
        // Starts at -1 so that the rows without a number prove that the parser itself sets the
        // value to 0.
        double v = -1;
        EXPECT_EQ(parseNumberText(t.constData(), t.constData() + t.size(), v), n.found) << t.toStdString();
        EXPECT_DOUBLE_EQ(v, n.value) << t.toStdString();
    }
}

TEST(ViewInfo, SelectionStatistics)
{
    CViHarness h(QStringLiteral("|ab\ncd\nef"));
    h.core().selectRange(SLayoutPos(1, 0), SLayoutPos(3, 0), true, false);
    EXPECT_TRUE(showSelectionStatistics(&h, &h.core()));
    EXPECT_EQ(h.status, QStringLiteral("行数：2、バイト数（含改行）：6、文字数（除改行）：4"));
    EXPECT_EQ(h.clipboard, h.status);
}

TEST(ViewInfo, LineRevisions)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("a.txt.difflog"));
    const QDateTime time(QDate(2024, 5, 6), QTime(7, 8, 9));
    // Both texts go into the same log a day apart. The second adds c and d, so those two lines
    // belong to revision 1.2 while a and b keep 1.1 and its time.
    for (const auto &[text, when] :
         {std::pair{QStringLiteral("a\nb\n"), time}, std::pair{QStringLiteral("a\nc\nb\nd\n"), time.addDays(1)}}) {
        CEditEngine e;
        STextPos end = e.endPosition();
        e.insertRaw(end, text, true);
        ASSERT_TRUE(writeDiffLog(e, log, 1, e.lineCount(), dir.filePath(QStringLiteral("a.txt")), when, {}, {}));
    }
    const QString one = QStringLiteral("1.1     2024/05/06 07:08:09"),
                  two = QStringLiteral("1.2     2024/05/07 07:08:09");
    {
        // Without a selection: every line of the newest revision.
        CViHarness h(QStringLiteral("|x"));
        EXPECT_TRUE(showLineRevisions(&h, &h.core(), log));
        EXPECT_EQ(h.output.join(QString()),
                  one + QStringLiteral("      1: a\n") + two + QStringLiteral("      2: c\n") + one
                      + QStringLiteral("      3: b\n") + two + QStringLiteral("      4: d\n\r\n"));
    }
    {
        // A selection ending at offset 0 leaves its last line out; lines
        // beyond the log's are not listed.
        CViHarness h(QStringLiteral("|1\n2\n3\n4\n5\n6\n"));
        select(h, STextPos(2, 0), STextPos(4, 0));
        EXPECT_TRUE(showLineRevisions(&h, &h.core(), log));
        EXPECT_EQ(h.output.join(QString()),
                  two + QStringLiteral("      2: c\n") + one + QStringLiteral("      3: b\n\r\n"));
        h.output.clear();
        select(h, STextPos(3, 0), STextPos(6, 1));
        EXPECT_TRUE(showLineRevisions(&h, &h.core(), log));
        EXPECT_EQ(h.output.join(QString()),
                  one + QStringLiteral("      3: b\n") + two + QStringLiteral("      4: d\n\r\n"));
    }
    {
        CViHarness h(QStringLiteral("|x"));
        EXPECT_FALSE(showLineRevisions(&h, &h.core(), dir.filePath(QStringLiteral("none.difflog"))));
        EXPECT_EQ(h.messageBoxes, QStringList{QStringLiteral("差分バックアップファイルが存在しません。")});
        EXPECT_TRUE(h.output.isEmpty());
    }
}

TEST(ViewInfo, CharacterCodeDump)
{
    const QString blanks = QStringLiteral("   ");
    // A row has 16 places of three columns, with one more space after the eighth byte. Ten bytes
    // leave six places to fill with blanks, so that the text column starts at the same place in
    // each row.
    EXPECT_EQ(charCodeDumpText(QByteArray("a\0b\0c\0d\0e\0", 10), 4),
              QStringLiteral("0000: 61 00 62 00 63 00 64 00  65 00") + blanks + blanks.repeated(6)
                  + QStringLiteral("abcde\r\n\r\n"));
    EXPECT_EQ(charCodeDumpText(QByteArray("abcdefg"), 6),
              QStringLiteral("0000: 61 62 63 64 65 66 67") + blanks + QStringLiteral(" ") + blanks.repeated(9)
                  + QStringLiteral("abcdefg\r\n\r\n"));
    // A lead byte that is a row's last byte decodes nothing across the row end.
    const QByteArray sjis = QByteArray("0123456789abcde") + QByteArray("\x82\xa0", 2);
    // The 15 digits and letters put the lead byte 82 in the last place of row 0000 and its second
    // byte a0 first in row 0010. Both halves must show as a dot.
    const QStringList rows = charCodeDumpText(sjis, 1).split(QStringLiteral("\r\n"));
    EXPECT_TRUE(rows[0].endsWith(QStringLiteral("0123456789abcde."))) << rows[0].toStdString();
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("0010: a0"))) << rows[1].toStdString();
    EXPECT_TRUE(rows[1].endsWith(QStringLiteral("."))) << rows[1].toStdString();
    const QByteArray full = QByteArray("\x82\xa0\xb1\x0a", 4);
    EXPECT_TRUE(charCodeDumpText(full, 1).contains(QStringLiteral("あｱ."))) << charCodeDumpText(full, 1).toStdString();
    const QByteArray utf8 = QString(QStringLiteral("aあ")).toUtf8();
    EXPECT_TRUE(charCodeDumpText(utf8, 6).contains(QStringLiteral("aあ\r\n")));
}

// ---- the add-record tool ----

TEST(AddRecord, Fields)
{
    const QString today = QDate::currentDate().toString(QStringLiteral("yy/MM/dd"));
    // The new record takes 008 from 007 with its leading zeros, today's date from the default, and
    // alice as the first choice of the list, not bob from the record before.
    CViHarness h(QStringLiteral("## table\n## field no seq\n## field date default=((today))\n"
                                "## field who select=alice,bob\nno, date, who\n007, 23/01/02, bob\n|## endtable\n"));
    EXPECT_TRUE(addRecord(&h, &h.core(), 1));
    EXPECT_EQ(h.text(),
              QStringLiteral("## table\n## field no seq\n## field date default=((today))\n"
                             "## field who select=alice,bob\nno, date, who\n007, 23/01/02, bob\n008, ")
                  + today + QStringLiteral(", alice\n## endtable\n"));
    EXPECT_EQ(h.core().getCursorPos(), SLayoutPos(7, 0));
    EXPECT_EQ(h.undoAll(), 1);

    // The number keeps its width until a carry needs more digits. The 20-digit value is larger
    // than a signed 64-bit integer can hold, so the step must not go through one.
    const struct {
        const char *prev, *next;
    } seqs[] = {{"9", "10"},
                {"09", "10"},
                {"099", "100"},
                {"007", "008"},
                {"12345678901234567899", "12345678901234567900"},
                {"-5", "-4"}};
    for (const auto &s : seqs)
        EXPECT_EQ(nextSequenceValue(QString::fromLatin1(s.prev)), QString::fromLatin1(s.next)) << s.prev;

    QMap<QString, QMap<QString, QString>> fields;
    fields.insert(QStringLiteral("w3"), parseFieldOptions(QStringLiteral("w3 width=3")));
    fields.insert(QStringLiteral("w0"), parseFieldOptions(QStringLiteral("w0 width=0")));
    fields.insert(QStringLiteral("w100"), parseFieldOptions(QStringLiteral("w100 width=100")));
    fields.insert(QStringLiteral("p"), parseFieldOptions(QStringLiteral("p prev")));
    fields.insert(QStringLiteral("s"), parseFieldOptions(QStringLiteral("s seq")));
    const QStringList header = {QStringLiteral("w3"),
                                QStringLiteral("w0"),
                                QStringLiteral("w100"),
                                QStringLiteral("p"),
                                QStringLiteral("s"),
                                QStringLiteral("none")};
    // Without a previous record, prev and seq stay empty. Width 3 gives three spaces, while widths
    // 0 and 100 give none. A column with no field line is empty too.
    EXPECT_EQ(buildNewRecord(fields, header, {}), QStringLiteral("   , , , , , "));
    // The previous value keeps its escapes: it reads back as one field.
    const QStringList prev = splitRecordFields(QStringLiteral("a, b, c, x\\,y, 5, z"));
    EXPECT_EQ(prev.value(3), QStringLiteral("x,y"));
    const QString record = buildNewRecord(fields, header, prev);
    EXPECT_EQ(record, QStringLiteral("   , , , x\\,y, 6, "));
    EXPECT_EQ(splitRecordFields(record).value(3), QStringLiteral("x,y"));
}

TEST(AddRecord, CsvModeInsertsAnEmptyRecordFirst)
{
    // Both the type setting and the view's layout parameters are switched on, so that the two
    // agree on CSV mode.
    const auto csv = [](CViHarness &h) {
        h.typeSettings().bools[TB::ViewCSVMode] = 1;
        SLayoutParams p;
        p.csvViewMode = true;
        h.view().setParams(p);
    };
    {
        // Even inside a table the CSV record wins.
        CViHarness h(QStringLiteral("## table\nno, who\n|1,\"a,b\",x\n## endtable\n"));
        csv(h);
        EXPECT_TRUE(addRecord(&h, &h.core(), 1));
        // The comma inside the quotes does not separate cells. The line has three cells, so the
        // empty record has two commas.
        EXPECT_EQ(h.text(), QStringLiteral("## table\nno, who\n1,\"a,b\",x\n,,\n## endtable\n"));
        EXPECT_EQ(h.core().getCursorPos(), SLayoutPos(4, 0));
        EXPECT_EQ(h.undoAll(), 1);
    }
    {
        // A line of one cell is no record: the table tool takes over.
        CViHarness h(QStringLiteral("## table\n## field no seq\nno\n|1\n## endtable\n"));
        csv(h);
        EXPECT_TRUE(addRecord(&h, &h.core(), 1));
        EXPECT_EQ(h.text(), QStringLiteral("## table\n## field no seq\nno\n1\n2\n## endtable\n"));
    }
}

TEST(AddRecord, OutsideATableOrIncompleteTable)
{
    {
        // Outside a table, a caret on a ruled line gets a new ruled row below it, with the
        // vertical lines kept and the cell blank.
        CViHarness h(QStringLiteral("│ |a │\n## table\nh\n## endtable\n"));
        EXPECT_TRUE(addRecord(&h, &h.core(), 1));
        EXPECT_EQ(h.text(), QStringLiteral("│ a │\n│   │\n## table\nh\n## endtable\n"));
    }
    // In the first text the caret is below a table that has no header line; in the second the end
    // line is absent. Neither may leave an undo step behind.
    for (const char16_t *t : {u"## table\n## field a seq\n## endtable\n|x", u"## table\nh\n1\n|2"}) {
        CViHarness h(QString::fromUtf16(t));
        EXPECT_FALSE(addRecord(&h, &h.core(), 1));
        EXPECT_EQ(h.undoAll(), 0);
    }
}

// The cell split cuts the caret's cell, or every line of a box at the box's
// left column, each one undo step.
TEST(ViewTools, CellSplitAtTheCaretAndAlongABox)
{
    auto tableMode = [](CViHarness &h) {
        h.typeSettings().bools[TB::ViewCSVMode] = 1;
        SLayoutParams p;
        p.csvViewMode = true;
        h.view().setParams(p);
    };
    const struct {
        const char16_t *before, *after;
    } carets[] = {
        {u"ab|cd,e\n", u"ab,cd,e\n"},
        // Inside apostrophes the split closes and reopens the quote.
        {u"'ab|cd',e\n", u"'ab','cd',e\n"},
    };
    for (const auto &c : carets) {
        CViHarness h(QString::fromUtf16(c.before));
        tableMode(h);
        EXPECT_TRUE(CEditOps(&h, &h.core()).splitCells());
        EXPECT_EQ(h.text(), QString::fromUtf16(c.after));
        EXPECT_EQ(h.undoAll(), 1);
    }
    {
        // Every line of the box at the same column, though the first split
        // moves the columns of its own line.
        CViHarness h(QStringLiteral("|ab,c\nxy,z\nqr,s\n"));
        tableMode(h);
        CViewCore &core = h.core();
        core.boxAnchorLine = 1;
        // Columns count from 1, so a left edge at column 2 cuts after the first character of each
        // line.
        core.boxAnchorColumn = 2;
        core.boxCornerLine = 3;
        core.boxCornerColumn = 3;
        core.selectionKind = SelectionBox;
        EXPECT_TRUE(CEditOps(&h, &core).splitCells());
        EXPECT_EQ(h.text(), QStringLiteral("a,b,c\nx,y,z\nq,r,s\n"));
        EXPECT_EQ(core.selectionKind, SelectionNone);
        EXPECT_EQ(h.undoAll(), 1);
    }
}
