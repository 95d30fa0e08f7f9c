// The binary view without windows: row text per code, hit tests, caret
// moves per mode, counts and vi keys, editing, search and the dump copy.

#include "views/binhex.h"
#include "views/binviewcore.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace {

// A document with its view and environment, and no window. v stores the addresses of doc and env,
// so both must stay declared before it: members are built in declaration order and destroyed in
// reverse.
struct SFixture {
    CBinDoc doc;
    IBinViewEnv env;
    CBinViewCore v{&doc, &env};
    // The default height of 220 pixels holds the 20-pixel header and ten data rows of 20. The
    // scroll tests count on that page of 10 rows.
    explicit SFixture(std::vector<quint8> bytes = {}, int height = 20 * 11)
    {
        // Loading with appendRaw leaves no undo step and no modified mark; EditingInModes relies
        // on this when it expects an unmodified document after its undos.
        doc.buffer.appendRaw(bytes.data(), qint64(bytes.size()));
        doc.setTitle(QStringLiteral("t"));
        v.setClientSize(1000, height);
    }
    std::vector<quint8> bytes() const { return doc.buffer.bytes(0, doc.buffer.size()); }
    // Sends the characters one by one through onChar, so the mode set in env decides whether an
    // "a" is a vi command or a hex digit. A fresh env is in vi command mode, which tests that
    // never set m_mode depend on.
    void keys(const QString &k)
    {
        for (QChar c : k)
            v.onChar(c.unicode());
    }
};

// Gives each byte the value of its own offset, so a failed comparison shows directly which bytes
// moved. The values would repeat from 256 on; callers stay at 100 or below.
std::vector<quint8> seq(int n)
{
    std::vector<quint8> b(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        b[size_t(i)] = quint8(i);
    return b;
}

}  // namespace

// The text column has to stay aligned with the bytes. In the UTF-8 cases the three bytes of あ
// become the wide character plus one space, and in UTF-16 the two bytes of a narrow A become "A ".
// Bytes that give no printable character show one dot each: the byte order marks, the lone 0x80,
// the cut-off 0xC3 and the four bytes of F0 9F 98 80.
TEST(BinFormatRow, TextColumnPerCode)
{
    struct SCase {
        std::vector<quint8> bytes;
        quint32 offset;
        int code;
        QString text;  // after the 49 columns
    } cases[] = {
        {{0x41, 0x42, 0x09, 0x7E}, 0, BinTextAscii, QStringLiteral("AB.~")},
        {{0x82, 0xA0, 0x41}, 0, BinTextSjis, QStringLiteral("あA")},
        {{0xA4, 0xA2, 0x41}, 0, BinTextEuc, QStringLiteral("あA")},
        {{0xFF, 0xFE, 0x41, 0x00, 0x42, 0x30}, 0, BinTextUtf16Le, QStringLiteral("..A あ")},
        {{0xFE, 0xFF, 0x00, 0x41, 0x00}, 0, BinTextUtf16Be, QStringLiteral("..A .")},
        {{0xEF, 0xBB, 0xBF, 0xE3, 0x81, 0x82, 0x41, 0x80, 0xC3}, 0, BinTextUtf8, QStringLiteral("...あ A..")},
        {{0xC3, 0xA9, 0x0A, 0xF0, 0x9F, 0x98, 0x80}, 0, BinTextUtf8, QStringLiteral("é.....")},
    };
    for (const SCase &c : cases) {
        SFixture f(c.bytes);
        const QString row = formatRow(f.doc.buffer, c.offset, 16, c.code);
        // Short rows are padded up to the text column, so position 49 holds the first text
        // character even for a row of three bytes.
        EXPECT_EQ(row.mid(49), c.text) << c.code;
        EXPECT_EQ(row.left(2), QStringLiteral("%1").arg(c.bytes[0], 2, 16, QLatin1Char('0')));
        EXPECT_EQ(row.size() >= 49, true);
    }
    // A UTF-8 sequence may read past the row's 16 bytes.
    std::vector<quint8> b(18, 0x41);
    // The sequence E3 81 82 starts in the last cell of row 0 and ends in row 1. Row 0 shows the
    // whole character, while row 1, formatted from offset 16, starts with two continuation bytes
    // and shows two dots.
    b[15] = 0xE3;
    b[16] = 0x81;
    b[17] = 0x82;
    SFixture f(b);
    EXPECT_TRUE(formatRow(f.doc.buffer, 0, 16, BinTextUtf8).endsWith(QStringLiteral("あ ")));
    EXPECT_EQ(formatRow(f.doc.buffer, 16, 16, BinTextUtf8).mid(49), QStringLiteral(".."));
}

TEST(BinViewCore, HitTest)
{
    SFixture f(seq(100));
    // A byte cell is 27 pixels wide, counted from x = 95, and its second digit begins 14 pixels
    // in: 108 is still nibble 0, 109 is nibble 1. Column 16 is the place after the row's last
    // byte. Rows follow (y - 20) / 20 rounded toward zero, so y = -25 gives -45 / 20 = -2 and y =
    // 5 in the header gives 0; rowStart stays at 0 for negative rows.
    struct SCase {
        int x, y;
        qint64 row;
        quint32 rowStart;
        bool inAddress;
        int column, nibble;
    } cases[] = {
        {10, 25, 0, 0, true, 0, 0},
        {99, 20, 0, 0, false, 0, 0},
        {95 + 13, 45, 1, 16, false, 0, 0},
        {95 + 14, 45, 1, 16, false, 0, 1},
        {95 + 27 * 15 + 20, 65, 2, 32, false, 15, 1},
        {95 + 27 * 16, 65, 2, 32, false, 16, 0},
        {50, -25, -2, 0, true, 0, 0},
        {50, 5, 0, 0, true, 0, 0},
    };
    for (const SCase &c : cases) {
        const SBinHit h = f.v.hitTest(c.x, c.y);
        EXPECT_EQ(h.row, c.row) << c.x << "," << c.y;
        EXPECT_EQ(h.rowStart, c.rowStart);
        EXPECT_EQ(h.inAddress, c.inAddress);
        EXPECT_EQ(h.column, c.column);
        EXPECT_EQ(h.nibble, c.nibble);
    }
}

// In mode 0 the caret steps by digit, so right from byte 5 goes to its second digit and then to
// byte 6, and left from byte 5 lands on the second digit of byte 4. In mode 1 it steps by whole
// bytes.
TEST(BinViewCore, CaretMovesPerMode)
{
    // The edges differ by direction: up from row 0 leaves the caret where it is, while down from
    // 90 would reach 106 and stops at 100, the position after the last byte. Right from 100 stays
    // there too.
    struct SCase {
        int mode;
        quint32 caret;
        int nibble;
        QString keys;  // through onViKey in mode 1, else moves named below
        quint32 caretAfter;
        int nibbleAfter;
    } cases[] = {
        {0, 5, 0, QStringLiteral("r"), 5, 1},
        {0, 5, 1, QStringLiteral("r"), 6, 0},
        {1, 5, 0, QStringLiteral("r"), 6, 0},
        {0, 5, 0, QStringLiteral("l"), 4, 1},
        {0, 0, 0, QStringLiteral("l"), 0, 0},
        {1, 40, 0, QStringLiteral("u"), 24, 0},
        {1, 5, 0, QStringLiteral("u"), 5, 0},
        {1, 90, 0, QStringLiteral("d"), 100, 0},
        {2, 100, 0, QStringLiteral("r"), 100, 0},
    };
    for (const SCase &c : cases) {
        SFixture f(seq(100));
        f.env.m_mode = EViMode(c.mode);
        // Anchor and caret are set together, since a differing anchor would count as a selection.
        f.v.caret.caret = f.v.caret.anchor = c.caret;
        f.v.nibble = c.nibble;
        // The letter only picks which move method is called; the modes differ inside those
        // methods.
        const QChar k = c.keys[0];
        if (k == u'r')
            f.v.moveRight(1, false);
        else if (k == u'l')
            f.v.moveLeft(1, false);
        else if (k == u'u')
            f.v.moveUp(1, false);
        else
            f.v.moveDown(1, false);
        EXPECT_EQ(f.v.caret.caret, c.caretAfter) << c.mode << " " << c.caret << " " << qPrintable(c.keys);
        EXPECT_EQ(f.v.nibble, c.nibbleAfter);
    }
}

TEST(BinViewCore, ViKeysAndCounts)
{
    // A visual selection includes the byte under the caret and its end is exclusive: "vv" at 8
    // puts the caret on 11 and selects 8 to 12, four bytes, and "vw" selects two. At 98 the same
    // "vv" is cut at the document's end, 100. "Vj" from 20 widens to whole rows, 16 to 48, though
    // anchor and caret keep their columns.
    struct SCase {
        quint32 caret;
        QString keys;
        quint32 caret2, anchor2;
        quint32 selFirst, selLast;  // selection, or equal when none
    } cases[] = {
        {0, QStringLiteral("3l"), 3, 3, 0, 0},
        {0, QStringLiteral("3vl"), 3, 0, 0, 4},
        {8, QStringLiteral("vv"), 11, 8, 8, 12},
        {98, QStringLiteral("vv"), 100, 98, 98, 100},
        {8, QStringLiteral("vw"), 9, 8, 8, 10},
        {20, QStringLiteral("Vj"), 36, 20, 16, 48},
        {37, QStringLiteral("$"), 47, 47, 0, 0},
        {37, QStringLiteral("0"), 32, 32, 0, 0},
        {37, QStringLiteral("2+"), 64, 64, 0, 0},
        {37, QStringLiteral("-"), 16, 16, 0, 0},
        {37, QStringLiteral("G"), 100, 100, 0, 0},
        {37, QStringLiteral("Ggg"), 0, 0, 0, 0},
        {37, QStringLiteral("G''"), 37, 37, 0, 0},
        {37, QStringLiteral("G''''"), 100, 100, 0, 0},
    };
    for (const SCase &c : cases) {
        SFixture f(seq(100));
        f.v.caret.caret = f.v.caret.anchor = c.caret;
        f.keys(c.keys);
        EXPECT_EQ(f.v.caret.caret, c.caret2) << qPrintable(c.keys);
        EXPECT_EQ(f.v.caret.anchor, c.anchor2) << qPrintable(c.keys);
        // Both stay 0 when nothing is selected, which is what the table's 0, 0 pairs stand for.
        // The repeated '' cases show that each jump back remembers where it left from: G'' returns
        // to 37, and a second '' goes to 100 again.
        quint32 a = 0, b = 0;
        if (f.v.caret.hasSelection())
            f.v.caret.getSelection(a, b);
        EXPECT_EQ(a, c.selFirst) << qPrintable(c.keys);
        EXPECT_EQ(b, c.selLast) << qPrintable(c.keys);
        // A count left over would multiply the next command, so every sequence has to end with it
        // used up.
        EXPECT_EQ(f.v.count, 0);
    }
    // A click in the address column selects the row.
    SFixture f(seq(100));
    // y = 45 is in row 1, so the selection is bytes 16 to 32 with an exclusive end.
    f.v.mousePress(10, 45, false);
    quint32 a = 0, b = 0;
    f.v.caret.getSelection(a, b);
    EXPECT_EQ(a, 16u);
    EXPECT_EQ(b, 32u);
    // An empty document: clicks do not move the caret.
    SFixture e;
    e.v.mousePress(200, 25, false);
    EXPECT_EQ(e.v.caret.caret, 0u);
}

TEST(BinViewCore, EditingInModes)
{
    {
        SFixture f({0x00, 0x11, 0x22});
        f.v.caret.caret = f.v.caret.anchor = 2;
        f.env.m_mode = EViMode::Insert;
        // "a" inserts a new byte with that high digit and "b" fills in the low one, which is why
        // two undos are needed below. The "g" is no hex digit and must neither change the byte nor
        // move the nibble between them.
        f.keys(QStringLiteral("agb"));
        EXPECT_EQ(f.bytes(), (std::vector<quint8>{0x00, 0x11, 0xab, 0x22}));
        EXPECT_EQ(f.v.caret.caret, 3u);
        EXPECT_EQ(f.v.nibble, 0);
        EXPECT_TRUE(f.doc.isModified());
        f.v.undo();
        f.v.undo();
        EXPECT_EQ(f.bytes(), (std::vector<quint8>{0x00, 0x11, 0x22}));
        EXPECT_FALSE(f.doc.isModified());
    }
    {
        SFixture f({0x00, 0x11});
        f.v.caret.caret = f.v.caret.anchor = 2;
        f.env.m_mode = EViMode::Overwrite;
        // With no byte under the caret at the end, overwriting has to append one: the digit f
        // becomes 0xf0. That single key leaves two items in the undo list.
        f.keys(QStringLiteral("f"));
        EXPECT_EQ(f.bytes(), (std::vector<quint8>{0x00, 0x11, 0xf0}));
        EXPECT_EQ(f.doc.buffer.undoMgr.items.size(), 2u);
    }
    {
        SFixture f({0x00, 0x11});
        f.env.m_mode = EViMode::Insert;
        f.keys(QStringLiteral("a"));
        // The caret is still on the second digit of the half-typed byte 0xa0. Deleting backward
        // there removes that byte whole, and the 0x00 after it stays.
        f.v.deleteBackward(1, false);
        EXPECT_EQ(f.bytes(), (std::vector<quint8>{0x00, 0x11}));
    }
    {
        SFixture f(seq(10));
        f.v.caret.caret = f.v.caret.anchor = 3;
        // Only three bytes stand before the caret, so the count of 5 is cut to 3 and the rest of
        // the document is untouched.
        f.keys(QStringLiteral("5X"));
        EXPECT_EQ(f.bytes(), (std::vector<quint8>{3, 4, 5, 6, 7, 8, 9}));
        // y and P give back the same bytes through the register.
        f.keys(QStringLiteral("vvy"));
        // "vvy" took the four bytes 3 to 6 from the start; G moves to the position after the last
        // byte, so P, which inserts at the caret, appends them.
        f.keys(QStringLiteral("GP"));
        EXPECT_EQ(f.bytes(), (std::vector<quint8>{3, 4, 5, 6, 7, 8, 9, 3, 4, 5, 6}));
        // Deleting with x fills the register as y does, so P at the same place restores the two
        // bytes.
        f.keys(QStringLiteral("gg2x"));
        f.keys(QStringLiteral("P"));
        EXPECT_EQ(f.bytes(), (std::vector<quint8>{3, 4, 5, 6, 7, 8, 9, 3, 4, 5, 6}));
    }
    {
        // Resize and undo; the fill is one undo step; sizes above 1 GiB are refused.
        SFixture f(seq(10));
        f.v.setDataSize(4);
        f.v.undo();
        EXPECT_EQ(f.bytes(), seq(10));
        f.v.fillBytes(2, 5, 0xEE);
        EXPECT_TRUE(f.doc.isModified());
        f.v.undo();
        EXPECT_EQ(f.bytes(), seq(10));
        // A refused size returns false and leaves the reason in the environment's last message.
        EXPECT_FALSE(f.v.setDataSize(CBinBuffer::kMaxSize + 1));
        EXPECT_EQ(f.env.m_lastMessage, kBinTooLarge);
    }
}

// Esc ends the selection and the visual mode in every mode; it leads to vi
// command mode only while vi commands are on: without them the view keeps
// typing bytes, overwriting unless insert was chosen. "ab" typed next
// writes 0xab over byte 7 only in overwrite mode (in vi command mode a
// moves right and inserts).
TEST(BinViewCore, EscapeGoesToViCommandModeOnlyWithViCommands)
{
    // The size tells the modes apart: typing "ab" inserts one byte in insert mode, and in command
    // mode "a" enters insert mode and "b" then starts a new byte, so both give 41. Overwriting
    // keeps 40.
    const struct {
        bool vi;
        EViMode before, after;
        size_t sizeAfterAb;
    } cases[] = {
        {true, EViMode::Insert, EViMode::Command, 41},
        {true, EViMode::Overwrite, EViMode::Command, 41},
        {true, EViMode::Command, EViMode::Command, 41},
        {false, EViMode::Insert, EViMode::Insert, 41},
        {false, EViMode::Overwrite, EViMode::Overwrite, 40},
        {false, EViMode::Command, EViMode::Overwrite, 40},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "vi " << c.vi << " mode " << int(c.before));
        SFixture f(seq(40));
        f.env.m_viCommands = c.vi;
        f.env.m_mode = c.before;
        // Visual mode, a selection and a half-typed byte are all set up at once, so that Esc has
        // each of them to clear.
        f.env.m_visual = u'v';
        f.v.caret.anchor = 3;
        f.v.caret.caret = 7;
        f.v.nibble = 1;
        f.v.onViKey(27);  // what the Escape command runs outside the command line
        EXPECT_EQ(f.env.m_mode, c.after);
        EXPECT_FALSE(f.v.caret.hasSelection());
        EXPECT_EQ(f.env.m_visual, 0);
        EXPECT_EQ(f.v.nibble, 0);
        f.keys(QStringLiteral("ab"));
        EXPECT_EQ(f.bytes().size(), c.sizeAfterAb);
        if (c.after == EViMode::Overwrite) {
            // Byte 7 also proves that Esc dropped the selection by keeping the caret where it was,
            // not by going to the anchor.
            EXPECT_EQ(f.bytes()[7], 0xab);
        }
    }
}

TEST(BinViewCore, SearchWrapsAndJumps)
{
    SFixture f({0x10, 0x20, 0x00, 0x00, 0xAB, 0xCD, 0x01, 0xAB, 0xCD});
    // A pattern only at the caret: forward fails (after wrapping), backward finds it.
    f.v.caret.caret = f.v.caret.anchor = 7;
    f.env.m_wrap = 2;
    // A match at the caret itself does not count. With 2 as the last argument the forward search
    // from 7 ends there, even though AB CD also stands at 4; with 0, further down, the same search
    // goes round and finds 4.
    EXPECT_TRUE(f.v.findHexString(QStringLiteral("abcd"), true, 2) == false);
    EXPECT_TRUE(f.v.findHexString(QStringLiteral("ab cd"), false, 2));
    EXPECT_EQ(f.v.caret.caret, 4u);
    EXPECT_TRUE(f.v.findHexString(QStringLiteral("abcd"), true, 0));
    EXPECT_EQ(f.v.caret.caret, 7u);
    EXPECT_TRUE(f.v.findHexString(QStringLiteral("abcd"), true, 0));
    EXPECT_EQ(f.v.caret.caret, 4u);
    f.v.matches.collect(f.doc.buffer, parseHexBytes(QStringLiteral("abcd"), false), 0, 9);
    ASSERT_EQ(f.v.matches.ranges.size(), 2u);
    EXPECT_EQ(f.v.matches.ranges[1].start, 7u);
    // Data addresses at the caret.
    f.v.caret.caret = f.v.caret.anchor = 0;
    // The four bytes at the caret, 10 20 00 00, read as 0x00002010 with the low byte first and as
    // 0x10200000 with the high byte first; the flag selects the latter.
    quint32 value = 0;
    ASSERT_TRUE(f.v.dataAddress(false, value));
    EXPECT_EQ(value, 0x2010u);
    ASSERT_TRUE(f.v.dataAddress(true, value));
    EXPECT_EQ(value, 0x10200000u);
    // The address read here lies far beyond the nine bytes, so the jump stops at the document's
    // end, and the old offset is kept for jumping back.
    f.keys(QStringLiteral("J"));
    EXPECT_EQ(f.v.caret.caret, 9u);
    EXPECT_EQ(f.v.caret.jumpBack, 0u);
}

TEST(BinViewCore, ParseHexBytes)
{
    // Spaces separate groups. A group with an odd number of digits gets a leading zero, so "2ab"
    // is 02 ab. The little-endian flag reverses the bytes inside a group but keeps the order of
    // the groups: "2ab 56 CD" becomes ab 02 56 cd. "0x" is not a prefix here, and its 0 yields a
    // byte of its own.
    struct SCase {
        const char *text;
        bool le;
        std::vector<quint8> bytes;
    } cases[] = {
        {"12", false, {0x12}},
        {"12 ab 56 CD", false, {0x12, 0xab, 0x56, 0xcd}},
        {"12ab 56 CD", false, {0x12, 0xab, 0x56, 0xcd}},
        {"2ab 56 CD", false, {0x02, 0xab, 0x56, 0xcd}},
        {"0x12", false, {0x00, 0x12}},
        {"", false, {}},
        {"12ab", true, {0xab, 0x12}},
        {"12345", true, {0x45, 0x23, 0x01}},
        {"2ab 56 CD", true, {0xab, 0x02, 0x56, 0xcd}},
    };
    for (const SCase &c : cases)
        EXPECT_EQ(parseHexBytes(QString::fromLatin1(c.text), c.le), c.bytes) << c.text;
}

TEST(BinViewCore, ScrollWheelAndOverviewRows)
{
    SFixture f(std::vector<quint8>(16 * 1000, 0));
    f.v.setTopRow(50);
    // One wheel notch of 120 is three rows, and a positive value scrolls up: 50 - 3 = 47, then two
    // notches down give 53.
    f.v.wheel(120);
    EXPECT_EQ(f.v.topRow(), 47);
    f.v.wheel(-240);
    EXPECT_EQ(f.v.topRow(), 53);
    f.v.setTopRow(100000);
    EXPECT_EQ(f.v.topRow(), f.v.maxTopRow());
    // 16,000 bytes fill 1000 rows, and one more row holds the caret position after the last byte.
    // Less the page of 10, the last top row is 991.
    EXPECT_EQ(f.v.maxTopRow(), 1001 - 10);
    // The caret below the screen brings its row to the top.
    f.v.setTopRow(0);
    f.v.moveCaretTo(16 * 500, 0);
    EXPECT_EQ(f.v.topRow(), 500);
    // Half of the 10-row page is 5 rows, and the caret moves by the same amount as the view, from
    // row 500 to 495.
    f.v.halfPageUp();
    EXPECT_EQ(f.v.topRow(), 495);
    EXPECT_EQ(f.v.caret.caret, 16u * 495);
    // At the top nothing scrolls and the caret stays.
    f.v.setTopRow(0);
    f.v.halfPageUp();
    EXPECT_EQ(f.v.caret.caret, 16u * 495);
}

TEST(BinViewCore, ScrollCodesOverMoreRowsThanTheBarHolds)
{
    // 1,600,000 bytes: 100,001 rows of 16; 11 rows fit, a page is 10 rows.
    struct SBar : IScrollBarSink {
        int max = -1, page = -1, value = -1;
        void setBarRange(int m, int p, bool) override
        {
            max = m;
            page = p;
        }
        void setBarPos(int v, bool) override { value = v; }
    } bar;
    SFixture f(std::vector<quint8>(16 * 100000, 0));
    f.v.setScrollBar(&bar);
    f.v.updateScrollRange();
    const int maxTop = 100001 - 10;
    ASSERT_EQ(f.v.maxTopRow(), maxTop);
    // A bar holds at most 32000 units here, so 100,001 rows are scaled by about 0.32. The range
    // becomes 31999 and the page 3, both rounded down.
    const double scale = 32000.0 / 100001;
    EXPECT_EQ(bar.max, int(scale * 100000));
    EXPECT_EQ(bar.page, int(scale * 10));
    struct SCase {
        const char *what;
        int from, code, thumb, to;
    };
    // The table reads bar.max and bar.page, so it must be built after updateScrollRange has filled
    // them. The thumb's last position is 31999 - 3 + 1 = 31997, which divided by the scale gives
    // row 99991, exactly maxTop; 16000 gives 50000.
    const SCase cases[] = {
        {"line down", 0, CScrollPos::SB_LINEDOWN, 0, 1},
        {"line up", 7, CScrollPos::SB_LINEUP, 0, 6},
        {"page down: the page less one row", 0, CScrollPos::SB_PAGEDOWN, 0, 9},
        {"page up near the top", 5, CScrollPos::SB_PAGEUP, 0, 0},
        {"thumb in the middle", 0, CScrollPos::SB_THUMBTRACK, 16000, int(16000 / scale)},
        {"thumb at the bar's end", 0, CScrollPos::SB_THUMBTRACK, bar.max - bar.page + 1, maxTop},
        {"bottom", 0, CScrollPos::SB_BOTTOM, 0, maxTop},
        {"top", 500, CScrollPos::SB_TOP, 0, 0},
        {"end of scrolling changes nothing", 500, CScrollPos::SB_ENDSCROLL, 0, 500},
    };
    for (const SCase &k : cases) {
        SCOPED_TRACE(k.what);
        f.v.setTopRow(k.from);
        // onScroll reports whether the top row changed, so a code that leaves it in place has to
        // return false.
        EXPECT_EQ(f.v.onScroll(k.code, k.thumb), k.to != k.from);
        EXPECT_EQ(f.v.topRow(), k.to);
        EXPECT_EQ(bar.value, int(k.to * scale));
    }
    // A document cut short through another pane pulls the top row back at
    // the next scroll.
    f.v.setTopRow(maxTop);
    // Erasing in the buffer directly bypasses the view, which keeps its old top row until
    // onScroll. The 100 rows left count as 101, few enough for a scale of 1, so bar position and
    // row are both 91.
    f.doc.buffer.erase(16 * 100, f.doc.buffer.size());
    f.v.onScroll(CScrollPos::SB_LINEDOWN, 0);
    EXPECT_EQ(f.v.topRow(), 101 - 10);
    EXPECT_EQ(bar.value, 101 - 10);
    // The view holds a pointer to the local bar, so it is detached before the test ends.
    f.v.setScrollBar(nullptr);
}

// The dump copy of random ranges against od's listing.
TEST(BinViewCore, DumpMatchesOd)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("d.bin"));
    // The fixed seed makes the bytes and the ranges the same in each run, so a failure can be
    // repeated.
    std::mt19937 rng(7);
    std::vector<quint8> bytes(1000);
    for (quint8 &b : bytes)
        b = quint8(rng());
    {
        // The inner scope closes the file, which flushes it to disk before od reads it.
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()));
    }
    SFixture f(bytes);
    QProcess od;
    // -v keeps od from folding repeated rows into a "*", and -w16 matches the dump's row length.
    // The test needs od on the path and fails without it.
    od.start(QStringLiteral("od"),
             {QStringLiteral("-Ax"), QStringLiteral("-tx1"), QStringLiteral("-v"), QStringLiteral("-w16"), path});
    ASSERT_TRUE(od.waitForFinished(10000));
    std::map<quint32, QString> odRows;
    for (const QString &line : QString::fromLatin1(od.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.simplified().split(u' ');
        // The last line of od's listing is only the end address, with no bytes, and is skipped.
        if (parts.size() > 1)
            odRows[parts[0].toUInt(nullptr, 16)] = parts.mid(1).join(u' ');
    }
    for (int i = 0; i < 20; ++i) {
        // b is at least a + 1, so the range is never empty, and it is cut at the 1000 bytes below.
        const quint32 a = rng() % 1000, b = a + 1 + rng() % 200;
        f.v.caret.anchor = a;
        f.v.caret.caret = std::min<quint32>(b, 1000);
        const QStringList lines = f.v.dumpCopy().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines[0], QString::fromUtf16(kBinHexHeader));
        // The dump starts at the row holding the first selected byte: a = 37 gives 32.
        quint32 expect = a & ~15u;
        for (qsizetype k = 1; k < lines.size(); ++k, expect += 16) {
            const quint32 addr = lines[k].left(8).toUInt(nullptr, 16);
            EXPECT_EQ(addr, expect);
            // The digits follow the 8-digit address and two more characters. Folding the spaces
            // lets the short last row, 8 bytes from 992, compare equal to od's despite its
            // padding.
            EXPECT_EQ(lines[k].mid(10, 48).simplified(), odRows[addr]) << addr;
        }
        // After the loop expect is the end of the last row dumped, so this catches a dump that
        // stops before the selection does.
        EXPECT_GE(expect, std::min<quint32>(b, 1000));
    }
}
