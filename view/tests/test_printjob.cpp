// The print job without windows: geometry, pagination, the print range,
// header and footer templates and the joined ruled lines.

#include "settings/globalsettings.h"
#include "settings/typesettings.h"
#include "view/printjob.h"
#include "view/printruled.h"
#include "view/printtoken.h"
#include "view/tests/viewtestutil.h"

#include <gtest/gtest.h>

namespace {

// Sheet sizes are in tenths of a millimetre: the 10 pt case below divides 2873 by 35, a pitch of
// 3.5 mm.
constexpr int kA4W = 2003, kA4H = 2873;
// A sheet wide enough for short columns: with 2 body lines (8 lines a sheet)
// it is 92 cells wide, a wrap width of 80 with line numbers.
constexpr int kWideW = 16520;

// Member order matters: ts holds a pointer to globals and the engines get a pointer to ts, so
// destruction in reverse order removes the engines before the settings. Tests may change ts after
// load() but must do so before prepare(), which reaches the settings through the job's engine.
struct SPrintFixture {
    CGlobalSettings globals;
    CTypeSettings ts{QStringLiteral("TEXT"), &globals};
    std::unique_ptr<CEditEngine> engine;
    std::unique_ptr<CEditEngine> partner;

    SPrintFixture() { ts.setBuiltinDefaults(); }
    void load(const QString &text)
    {
        engine = makeEngine(text);
        engine->setTypeSettings(&ts, false);
    }
};

// The last line ends in a newline too, so a job over the whole text closes at count + 1. The tenth
// line, "line10", is six characters long, which the selection cases rely on.
QString numberedLines(int count, const QString &prefix = QStringLiteral("line"))
{
    QString s;
    for (int i = 1; i <= count; ++i)
        s += prefix + QString::number(i) + u'\n';
    return s;
}

// ---------------------------------------------------------------- geometry

struct SGeometryCase {
    const char *name;
    int specify;  // printSpecify
    // Written to all three size settings; specify alone decides whether it means points, body
    // lines or characters.
    int value;    // font size, line count or character count
    bool numbers;
    bool twoColumns;
    int top, header, bottom, footer;
    int W, H;
    bool ok;
    int lines, chars, body, width;
};

TEST(PrintGeometry, TableOfSizingModes)
{
    // A character count works backwards: 80 wanted cells plus 12 make 92, the pitch is twice 2003
    // / 92, and 2873 / 43.54 = 65.98 is cut to 65 lines. That is one less than the 60-line sheet
    // with the same 92 cells.
    const SGeometryCase cases[] = {
        {"defaults on A4", 1, 60, true, false, 2, 2, 0, 2, kA4W, kA4H, true, 66, 92, 60, 80},
        {"without numbers", 1, 60, false, false, 2, 2, 0, 2, kA4W, kA4H, true, 66, 92, 60, 88},
        {"two columns", 1, 60, true, true, 2, 2, 0, 2, kA4W, kA4H, true, 66, 92, 60, 35},
        {"landscape", 1, 40, true, false, 2, 2, 0, 2, kA4H, kA4W, true, 46, 131, 40, 119},
        // 10 pt: pitch 3.5 mm, 2873 / 35 = 82 lines with 6 reserved.
        {"font size 10", 0, 10, true, false, 2, 2, 0, 2, kA4W, kA4H, true, 82, 114, 76, 102},
        {"character count 80", 2, 80, true, false, 2, 2, 0, 2, kA4W, kA4H, true, 65, 92, 59, 80},
        {"character count, two columns", 2, 40, true, true, 2, 2, 0, 2, kA4W, kA4H, true, 73, 102, 67, 40},
        // Margins up to the spin limits leave nothing of a 10 pt sheet.
        {"64-line margins in font-size mode", 0, 10, true, false, 64, 64, 64, 64, kA4W, kA4H, false, 0, 0, 0, 0},
        {"font size 255 eats the page", 0, 255, true, false, 2, 2, 0, 2, kA4W, kA4H, false, 0, 0, 0, 0},
        {"wide margins leave no width", 1, 10, true, false, 2, 2, 0, 2, kA4W, kA4H, false, 0, 0, 0, 0},
    };
    for (const SGeometryCase &c : cases) {
        SCOPED_TRACE(c.name);
        SPrintFixture f;
        f.ts.enums[TE::printSpecify] = uint8_t(c.specify);
        f.ts.ints[TI::printFontSize] = c.value;
        f.ts.ints[TI::printLineCount] = c.value;
        f.ts.ints[TI::printCharCount] = c.value;
        f.ts.bools[TB::printLineNumber] = c.numbers;
        f.ts.bools[TB::print2Column] = c.twoColumns;
        f.ts.ints[TI::printTopMargin] = c.top;
        f.ts.ints[TI::printHdrLines] = c.header;
        f.ts.ints[TI::printBtmMargin] = c.bottom;
        f.ts.ints[TI::printFtrLines] = c.footer;
        // The side margins hang on the row's name, so a new name must be entered in both places.
        // Here 16 lines make a cell about 90 wide, and the 22 cells of the sheet cannot hold
        // margins of 64 + 64.
        if (std::string(c.name) == "wide margins leave no width")
            f.ts.ints[TI::printLeftMargin] = f.ts.ints[TI::printRightMargin] = 64;
        SPrintGeometry g;
        QString message;
        EXPECT_EQ(computePrintGeometry(f.ts, c.W, c.H, false, g, &message), c.ok);
        if (!c.ok) {
            EXPECT_FALSE(message.isEmpty());
            continue;
        }
        EXPECT_EQ(g.pageLineCount, c.lines);
        EXPECT_EQ(g.pageCharCount, c.chars);
        EXPECT_EQ(g.columnBodyLines, c.body);
        EXPECT_EQ(g.printWrapWidth, c.width);
    }
}

// The vertical settings reserve 4 * 64 = 256 lines, so no body line is left. After the refusal
// there is neither a line manager nor a column start, and a caller has to check prepare() before
// using either.
TEST(PrintGeometry, RefusedJobKeepsNoLayout)
{
    SPrintFixture f;
    f.load(numberedLines(10));
    f.ts.enums[TE::printSpecify] = 0;
    f.ts.ints[TI::printTopMargin] = f.ts.ints[TI::printBtmMargin] = 64;
    f.ts.ints[TI::printHdrLines] = f.ts.ints[TI::printFtrLines] = 64;
    CPrintJob job(f.engine.get());
    QString message;
    EXPECT_FALSE(job.prepare(kA4W, kA4H, &message));
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(job.printLineMgr, nullptr);
    EXPECT_TRUE(job.columnStarts.empty());
}

// ---------------------------------------------------------------- pagination

struct SPageCase {
    const char *name;
    QString text;
    int lineCount;  // printLineCount (body lines)
    bool twoColumns;
    bool newPage;  // printNewLine
    bool layout;   // printLayout
    std::vector<int> starts;
    int pages;
};

TEST(PrintPagination, TableOfColumnBreaks)
{
    const QString ff(QChar(0x0C));
    const SPageCase cases[] = {
        {"one column exactly", numberedLines(10), 10, false, true, true, {1, 11, 11}, 1},
        {"one line over", numberedLines(11), 10, false, true, true, {1, 11, 12, 12}, 2},
        {"three columns", numberedLines(25), 10, false, true, true, {1, 11, 21, 26, 26}, 3},
        // Two columns a sheet: 3 columns make 2 sheets, the last one's second
        // column empty.
        {"odd column count on two columns", numberedLines(25), 10, true, true, true, {1, 11, 21, 26, 26}, 2},
        {"a line holding only a form feed ends its column and stays on it",
         QStringLiteral("a\nb\n") + ff + QStringLiteral("\nc\nd\n"),
         10,
         false,
         true,
         true,
         {1, 4, 6, 6},
         2},
        {"a form feed opening a line starts the next column with it",
         QStringLiteral("a\nb\n") + ff + QStringLiteral("c\nd\ne\n"),
         10,
         false,
         true,
         true,
         {1, 3, 6, 6},
         2},
        {"a line ending in a form feed breaks after it",
         QStringLiteral("a\nb") + ff + QStringLiteral("\nc\n"),
         10,
         false,
         true,
         true,
         {1, 3, 4, 4},
         2},
        {"form feeds ignored without the setting",
         QStringLiteral("a\nb\n") + ff + QStringLiteral("\nc\nd\n"),
         10,
         false,
         false,
         true,
         {1, 6, 6},
         1},
        {"a form feed at the very start opens the first column",
         ff + QStringLiteral("a\nb\nc\n"),
         10,
         false,
         true,
         true,
         {1, 4, 4},
         1},
        {"wrapped lines count as layout lines",
         QString(200, u'x') + QStringLiteral("\nb\n"),
         2,
         false,
         true,
         true,
         {1, 3, 5, 5},
         2},
        {"without layout a long line is one line",
         QString(200, u'x') + QStringLiteral("\nb\n"),
         2,
         false,
         true,
         false,
         {1, 3, 3},
         1},
    };
    for (const SPageCase &c : cases) {
        SCOPED_TRACE(c.name);
        SPrintFixture f;
        f.load(c.text);
        f.ts.ints[TI::printLineCount] = c.lineCount;
        f.ts.bools[TB::print2Column] = c.twoColumns;
        f.ts.bools[TB::printNewLine] = c.newPage;
        f.ts.bools[TB::printLayout] = c.layout;
        CPrintJob job(f.engine.get());
        ASSERT_TRUE(job.prepare(kWideW, kA4H));
        EXPECT_EQ(job.columnStarts, c.starts);
        EXPECT_EQ(job.pageCount(), c.pages);
        EXPECT_EQ(job.printLineMgr->isLayoutMode(), c.layout);
    }
}

TEST(PrintPagination, ColumnsNeverHoldMoreThanTheBody)
{
    // Form feeds in every position and line counts around them: no column
    // is longer than the body and every line is printed once, in order.
    const QString ff(QChar(0x0C));
    const QString text = QStringLiteral("a\n") + ff + QStringLiteral("b\nc\nd") + ff + QStringLiteral("\n") + ff
                         + QStringLiteral("\n") + ff + QStringLiteral("e\nf\ng\nh\ni\n");
    for (int body = 1; body <= 6; ++body) {
        SCOPED_TRACE(body);
        SPrintFixture f;
        f.load(text);
        f.ts.ints[TI::printLineCount] = body;
        CPrintJob job(f.engine.get());
        ASSERT_TRUE(job.prepare(kWideW, kA4H));
        const std::vector<int> &s = job.columnStarts;
        ASSERT_GE(s.size(), 3u);
        EXPECT_EQ(s.front(), 1);
        EXPECT_EQ(s.back(), job.printLineMgr->lineCount() + 1);
        // Stops before the two closing entries, which are equal and would fail the strict
        // comparison. With the front and back fixed above, rising starts mean that no line is
        // skipped or printed twice.
        for (std::size_t i = 0; i + 2 < s.size(); ++i) {
            EXPECT_LT(s[i], s[i + 1]) << "column " << i;
            EXPECT_LE(s[i + 1] - s[i], body) << "column " << i;
        }
    }
}

TEST(PrintPagination, ImagesMoveTheColumnStartToTheirLinkLine)
{
    // Line 2 links an image twelve rows high. A column that would begin
    // inside the image begins at its link line; an image taller than a
    // column is cut at the column end and the pagination moves on.
    SPrintFixture f;
    f.ts.bools[TB::dispImage] = true;
    f.ts.lineHeight = 16;
    f.load(QStringLiteral("a\n{{pic.png}}\nb\nc\n"));
    f.ts.ints[TI::printLineCount] = 4;
    CPrintJob job(f.engine.get());
    job.imageHeightProvider = [](int line) { return line == 2 ? 12 * 16 : 0; };
    ASSERT_TRUE(job.prepare(kWideW, kA4H));
    ASSERT_EQ(job.printLineMgr->lineCount(), 16) << dumpTable(*job.printLineMgr);
    EXPECT_EQ(job.columnStarts, (std::vector<int>{1, 2, 6, 10, 14, 17, 17}));

    // A short image moves the whole of it onto the next column.
    job.imageHeightProvider = [](int line) { return line == 2 ? 3 * 16 : 0; };
    // Preparing the same job again must rebuild the line table and the column starts. With three
    // image rows, the column from 2 to 5 holds the link and the whole image.
    ASSERT_TRUE(job.prepare(kWideW, kA4H));
    ASSERT_EQ(job.printLineMgr->lineCount(), 7);
    EXPECT_EQ(job.columnStarts, (std::vector<int>{1, 2, 6, 8, 8}));
}

TEST(PrintRange, SelectionsChooseTheLines)
{
    struct SCase {
        const char *name;
        bool stream;
        STextPos start, end;
        int first, last;
        std::vector<int> starts;
    };
    const SCase cases[] = {
        {"no selection", false, {}, {}, 1, 10, {1, 11, 11}},
        {"start of 3 to start of 7", true, {3, 0}, {7, 0}, 3, 6, {3, 7, 7}},
        {"start of 3 to the end", true, {3, 0}, {10, 6}, 3, 10, {3, 11, 11}},
        {"from the middle of a line", true, {3, 2}, {7, 0}, 1, 10, {1, 11, 11}},
        {"start of 3 to the middle of 7", true, {3, 0}, {7, 2}, 1, 10, {1, 11, 11}},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        SPrintFixture f;
        f.load(numberedLines(10));
        CPrintJob job(f.engine.get());
        job.selection.stream = c.stream;
        job.selection.start = c.start;
        job.selection.end = c.end;
        ASSERT_TRUE(job.prepare(kWideW, kA4H));
        int first = 0, last = 0;
        job.getPrintRange(first, last);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
        EXPECT_EQ(job.columnStarts, c.starts);
    }
}

TEST(PrintRange, WrappedLastLineOfASelectionPrintsWhole)
{
    SPrintFixture f;
    f.load(QStringLiteral("a\nb\n") + QString(200, u'x') + QStringLiteral("\nd\n"));
    CPrintJob job(f.engine.get());
    job.selection.stream = true;
    job.selection.start = STextPos(2, 0);
    job.selection.end = STextPos(4, 0);
    ASSERT_TRUE(job.prepare(kA4W, kA4H));
    // Line 3 wraps at 80 into three layout lines (3, 4, 5).
    EXPECT_EQ(job.columnStarts, (std::vector<int>{2, 6, 6}));
}

TEST(PrintPagination, ComparisonSpacersFaceEachOther)
{
    SPrintFixture f;
    f.load(QStringLiteral("a\nb\nc\nd\n"));
    f.partner = makeEngine(QStringLiteral("a\nx\ny\nb\nc\nd\n"));
    f.partner->setTypeSettings(&f.ts, false);
    // Four body lines and six reserved ones make ten, so the sheet is 115 cells wide. Half of
    // that, 57, less the 11 cells a half sheet gives up, is the wrap width of 46 checked at the
    // end.
    f.ts.ints[TI::printLineCount] = 4;
    CPrintJob job(f.engine.get());
    job.partnerEngine = f.partner.get();
    job.diffDocuments = [](CEditEngine &, CEditEngine &, int) {
        return std::vector<SViewMatchRun>{{1, 1, 1}, {2, 4, 3}};
    };
    ASSERT_TRUE(job.prepare(kWideW, kA4H));
    ASSERT_TRUE(job.isComparing());
    // The own document gets two spacers after "a": six layout lines as the
    // partner has.
    EXPECT_EQ(job.printLineMgr->lineCount(), 6);
    EXPECT_EQ(job.partnerPrintLineMgr->lineCount(), 6);
    EXPECT_EQ(job.printLineMgr->logicalLineOf(2), 0);
    EXPECT_EQ(job.printLineMgr->logicalLineOf(3), 0);
    // A compared sheet shows one column of each document: two sheets.
    EXPECT_EQ(job.columnStarts, (std::vector<int>{1, 5, 7, 7}));
    EXPECT_EQ(job.pageCount(), 2);
    // Comparing halves the width as two columns do.
    EXPECT_EQ(job.printWrapWidth, 46);
}

TEST(PrintPagination, ComparisonUsesTheLineDiffWithTheGlobalOptions)
{
    // "B" against "x", "b": with case ignored "B" matches "b" and the spacer
    // faces "x"; with case counted "B" faces "x" and the spacer faces "b".
    // Matching only equal ends would put the spacer after "B" either way.
    struct SCase {
        bool ignoreCase;
        int spacer;  // the own document's spacer line
    } const cases[] = {
        {true, 2},
        {false, 3},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.ignoreCase ? "ignore case" : "case counts");
        SPrintFixture f;
        f.globals.bools[GB::diffIgnoreCase] = c.ignoreCase;
        f.load(QStringLiteral("a\nB\nc\n"));
        f.partner = makeEngine(QStringLiteral("a\nx\nb\nc\n"));
        f.partner->setTypeSettings(&f.ts, false);
        CPrintJob job(f.engine.get());
        job.partnerEngine = f.partner.get();
        ASSERT_TRUE(job.prepare(kWideW, kA4H));
        ASSERT_EQ(job.printLineMgr->lineCount(), 4);
        ASSERT_EQ(job.partnerPrintLineMgr->lineCount(), 4);
        for (int x = 1; x <= 4; ++x) {
            SCOPED_TRACE(x);
            // A logical line of 0 marks a spacer. Comparing two truth values checks both that the
            // spacer is on its line and that no other line is one.
            EXPECT_EQ(job.printLineMgr->logicalLineOf(x) == 0, x == c.spacer);
            EXPECT_EQ(job.partnerPrintLineMgr->logicalLineOf(x), x);
        }
        EXPECT_EQ(job.printLineMgr->logicalLineOf(4), 3);
    }
}

TEST(PrintPagination, AutoIndentDecidesTheContinuationIndent)
{
    // An indented line of 4 blanks and 200 letters, wrapped at 80 (the last
    // segment holds the newline).
    struct SCase {
        bool autoIndent;
        int indent;                // hanging indent of the continuation lines
        // The parts add up to 4 + 200 + 1 = 205 units with the newline. The hanging indent takes
        // its cells from the wrap width, so the second line holds 80 - 4 = 76 and 49 remain.
        std::vector<int> lengths;  // units of each layout line
    } const cases[] = {
        {true, 4, {80, 76, 49}},
        {false, 0, {80, 80, 45}},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.autoIndent ? "auto indent" : "no auto indent");
        SPrintFixture f;
        f.ts.bools[TB::printAutoIndent] = c.autoIndent;
        f.load(QString(4, u' ') + QString(200, u'x') + u'\n');
        CPrintJob job(f.engine.get());
        ASSERT_TRUE(job.prepare(kA4W, kA4H));
        ASSERT_EQ(job.printWrapWidth, 80);
        std::vector<int> lengths;
        for (int x = 1; x <= job.printLineMgr->lineCount(); ++x) {
            const QChar *text = nullptr;
            int length = 0;
            ASSERT_TRUE(job.printLineMgr->getLine(x, text, length));
            lengths.push_back(length);
            EXPECT_EQ(job.printLineMgr->lineIndent(x), x == 1 ? 0 : c.indent) << x;
        }
        EXPECT_EQ(lengths, c.lengths);
    }
}

// ---------------------------------------------------------------- templates

struct STemplateCase {
    const char *templ;
    const char16_t *left, *centre, *right;
};

TEST(PrintTemplate, TableOfTokens)
{
    // Template times come out in local time, so the zone is fixed first, and tzset() makes the C
    // library read the changed variable. The print time set next is a global, not an argument of
    // expandPrintTemplate().
    qputenv("TZ", "UTC");
    tzset();
    // 6 May 2024 09:08:07 UTC; the file was saved on 1 Jan 2001 23:59:58.
    printTime = 1714986487;
    SPrintDocInfo doc;
    doc.title = QStringLiteral("日本語.cpp");
    doc.path = QStringLiteral("/home/u/日本語.cpp");
    doc.hasFileTime = true;
    doc.fileTime = 978393598;
    SPrintInfo info;
    info.currentPage = 3;
    info.maxPage = 7;
    // &l, &c and &r choose the part that the following text goes to, starting with the left one.
    // Returning to a part appends to it, so "a&rb&lc&rd" gives "ac" and "bd". A doubled ampersand
    // yields one, an unknown letter loses its ampersand, and a final ampersand stays.
    const STemplateCase cases[] = {
        {"&f &rpage &p (&d &t)", u"日本語.cpp ", u"", u"page 3 (24/05/06 09:08:07)"},
        {"&F", u"/home/u/日本語.cpp", u"", u""},
        {"&D&lx", u"2024/05/06x", u"", u""},
        {"&c&p/&P", u"", u"3/7", u""},
        {"&u &U &v", u"01/01/01 2001/01/01 23:59:58", u"", u""},
        {"a&rb&lc&rd", u"ac", u"", u"bd"},
        {"&&x&q&", u"&xq&", u"", u""},
        {"", u"", u"", u""},
    };
    for (const STemplateCase &c : cases) {
        SCOPED_TRACE(c.templ);
        QString l, m, r;
        expandPrintTemplate(doc, info, QString::fromUtf8(c.templ), l, m, r);
        EXPECT_EQ(l, QString::fromUtf16(c.left));
        EXPECT_EQ(m, QString::fromUtf16(c.centre));
        EXPECT_EQ(r, QString::fromUtf16(c.right));
    }
    // A document never loaded or saved has no file time.
    doc.hasFileTime = false;
    QString l, m, r;
    // fileTime still holds its old value, so hasFileTime alone has to empty the tokens.
    expandPrintTemplate(doc, info, QStringLiteral("[&u&U&v]"), l, m, r);
    EXPECT_EQ(l, QStringLiteral("[]"));
}

TEST(PrintTokenIterator, TableOfTexts)
{
    struct SCase {
        const char16_t *text;
        std::vector<QString> tokens;
    };
    const SCase cases[] = {
        {u"abc\txyz", {QStringLiteral("abc"), QStringLiteral("\t"), QStringLiteral("xyz")}},
        {u"", {}},
        {u"\t\f", {QStringLiteral("\t"), QStringLiteral("\f")}},
        {u"日本 語", {QStringLiteral("日本 語")}},
        {u"a\fb", {QStringLiteral("a"), QStringLiteral("\f"), QStringLiteral("b")}},
    };
    for (const SCase &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        std::vector<QString> got;
        // The iterator walks pointers into text, so text must outlive the loop. A tab or form feed
        // is a token by itself, and what lies between them comes as one run, blanks included.
        print_token_iterator it(text.constData(), text.constData() + text.size());
        for (; it.valid(); ++it)
            got.push_back(it.token);
        EXPECT_EQ(got, c.tokens) << text.toStdString();
        EXPECT_TRUE(it.token.isEmpty());
    }
}

// ---------------------------------------------------------------- ruled lines

int testRuledBits(char16_t u)
{
    // The light bits are right 0x01, down 0x04, left 0x10 and up 0x40; a heavy bit is the light
    // one shifted left by one. U+250C points right and down, hence 0x05, and the heavy cross is
    // 0x55 shifted, 0xAA. Arrows get 0 as well, because collectRuledSegments() recognises them
    // itself.
    switch (u) {
    case 0x2500:
        return 0x11;
    case 0x2501:
        return 0x22;
    case 0x2502:
        return 0x44;
    case 0x2503:
        return 0x88;
    case 0x250C:
        return 0x05;
    case 0x2510:
        return 0x14;
    case 0x2514:
        return 0x41;
    case 0x2518:
        return 0x50;
    case 0x253C:
        return 0x55;
    case 0x254B:
        return 0xAA;
    default:
        return 0;
    }
}

std::string dumpSegments(const std::vector<SRuledSegment> &all)
{
    // A segment reads as direction, start column, start line, the end coordinate along its
    // direction, and the flags in decimal. Nothing is sorted here, so the expected strings also
    // fix the order of the segments.
    std::string out;
    for (const SRuledSegment &s : all) {
        out += (s.flags & RuledSegmentFlag::Vertical) ? "V" : "H";
        out += std::to_string(s.startColumn) + "," + std::to_string(s.startLine);
        if (s.flags & RuledSegmentFlag::Vertical)
            out += "-" + std::to_string(s.endLine);
        else
            out += "-" + std::to_string(s.endColumn);
        out += "/" + std::to_string(s.flags) + " ";
    }
    return out;
}

TEST(PrintRuledLines, TableOfSegments)
{
    struct SCase {
        const char *name;
        std::vector<const char16_t *> lines;
        const char *segments;
        std::vector<const char16_t *> blanked;
    };
    // Columns are cells and a ruled character takes two, so the rectangle's fourth character
    // starts at 6. In the flags, 1 goes with verticals, 2 with heavy lines, 12 with a corner at
    // both ends, 16 with an arrow at the start and 32 with one at the end.
    const SCase cases[] = {
        // Top row: one horizontal line from mid-cell to mid-cell; both
        // verticals from the middle of the top row to the middle of the bottom.
        {"the rectangle", {u"┌──┐", u"└──┘"}, "H0,0-6/12 V0,0-1/13 V6,0-1/13 H0,1-6/12 ", {u"　　　　", u"　　　　"}},
        {"left arrow", {u"←──"}, "H0,0-4/16 ", {u"　　　"}},
        {"right arrow", {u"──→"}, "H0,0-4/32 ", {u"　　　"}},
        {"up arrow above a vertical", {u"↑", u"│"}, "V0,0-1/17 ", {u"　", u"　"}},
        {"heavy line", {u"━━"}, "H0,0-2/2 ", {u"　　"}},
        {"dashed characters print as text", {u"┄┅"}, "", {u"┄┅"}},
        {"a cross joins both ways", {u"─┼─", u"　│"}, "H0,0-4/0 V2,0-1/1 ", {u"　　　", u"　　"}},
        {"a tab closes a horizontal line", {u"─\t─"}, "H0,0-0/0 H4,0-4/0 ", {u"　\t　"}},
        {"an arrow alone is text", {u"→ ←"}, "", {u"→ ←"}},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        QString text;
        for (const char16_t *l : c.lines)
            text += QString::fromUtf16(l) + u'\n';
        auto engine = makeEngine(text);
        CViewLineMgr m(engine.get());
        const SLayoutParams params = testParams(4);
        // Shared by the calls for a case, which must run from the top line down: a vertical begun
        // on one line is lengthened by the next, as V2 in the cross row.
        SRuledSegmentLists lists;
        for (int n = 0; n < int(c.lines.size()); ++n) {
            QString line = QString::fromUtf16(c.lines[std::size_t(n)]);
            // Changes line in place. Characters drawn as segments become full-width blanks, which
            // take the same two cells, so the remaining text keeps its columns.
            collectRuledSegments(lists, line, n, &m, n + 1, params, testRuledBits);
            EXPECT_EQ(line, QString::fromUtf16(c.blanked[std::size_t(n)])) << n;
        }
        EXPECT_EQ(dumpSegments(lists.all), c.segments);
    }
}

TEST(PrintRuledLines, HeavyEndsAreFoundAtBothEnds)
{
    SRuledSegmentLists lists;
    QString line = QStringLiteral("━━");
    collectRuledSegments(lists, line, 0, nullptr, 1, testParams(4), testRuledBits);
    ASSERT_EQ(lists.all.size(), 1u);
    // The segment runs from column 0 to column 2, where its last character starts. Column 1 lies
    // on the line but is not an end of it.
    EXPECT_TRUE(meetsHeavyEnd(lists.all, 0, 0));
    EXPECT_TRUE(meetsHeavyEnd(lists.all, 2, 0));
    EXPECT_FALSE(meetsHeavyEnd(lists.all, 1, 0));
}

}  // namespace
