// Sheets drawn on an image at one pixel per 0.1 mm: the background of search
// matches, the table blocks measured for the printer and back, and the cells
// of a table row taken from the engine's cell parser.

#include "engine/editengine.h"
#include "search/searchpattern.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"
#include "view/ui/znview.h"
#include "views/ui/znviewprint.h"
#include "view/ui/colorref.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

int argc = 1;
char arg0[] = "views_test_print_sheet";
char *argv[] = {arg0, nullptr};

void app()
{
    static QApplication *a = qApp ? static_cast<QApplication *>(qApp) : new QApplication(argc, argv);
    (void)a;
}

constexpr int kA4W = 2003, kA4H = 2873;

struct SSheetFixture {
    CGlobalSettings globals;
    CTypeSettings ts{QStringLiteral("TEXT"), &globals};
    std::unique_ptr<CEditEngine> engine;

    SSheetFixture()
    {
        app();
        ts.setBuiltinDefaults();
    }
    void load(const QString &text)
    {
        engine = std::make_unique<CEditEngine>(&ts);
        engine->appendMultiline(text);
    }
    // Draws sheet 1 on an image of the paper at 0.1 mm per pixel.
    QImage draw(CZnViewPrint &print)
    {
        QString message;
        EXPECT_TRUE(print.prepareForPaper(kA4W, kA4H, &message)) << message.toStdString();
        print.OnBeginPrinting();
        QImage img(kA4W, kA4H, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        print.setUpPainter(p);
        print.OnPrint(p, 1);
        p.end();
        return img;
    }
};

// Geometry of the default sheet on A4: 66 lines of P, 92 cells of C, line
// numbers (text at 8 cells right of the left margin of 2 cells).
struct SGrid {
    int C = kA4W * 10 / 92;
    int P = kA4H * 10 / 66;
    // Middle of display column c (1-based) in pixels.
    int x(int c) const { return (2 * C + C * (c + 7) + C / 2) / 10; }
    // Middle of the text of body line n (0-based) in pixels.
    int y(int n) const { return ((2 + 2 + n) * P + (P - 2 * C) / 2 + C) / 10; }
    // The bottom pixel row of body line n's slot.
    int bottom(int n) const { return ((2 + 2 + n + 1) * P - 1) / 10; }
};

TEST(PrintSheet, MatchedBackgroundCoversTheMatchesOnEverySegment)
{
    // A line of 78 letters and 6 blanks before "b" wraps at 80: the match of
    // six blanks runs from columns 79-80 of the first row into columns 1-4
    // of the second. The blanks draw no glyph, so their pixels show the fill.
    struct SCase {
        bool matchedBG;
        bool withPattern;
        bool filled;
    } const cases[] = {
        {true, true, true},
        {false, true, false},
        {true, false, false},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.matchedBG << c.withPattern);
        SSheetFixture f;
        f.ts.bools[TB::printMatchedBG] = c.matchedBG;
        f.load(QStringLiteral("x      y\n") + QString(78, u'a') + QStringLiteral("      b\n"));
        CSearchPattern pattern;
        ASSERT_TRUE(pattern.setPattern(QStringLiteral("   "), 0));
        CZnViewPrint print(f.engine.get());
        if (c.withPattern)
            print.matchPattern = &pattern;
        const QImage img = f.draw(print);
        const QRgb band = colorFromRef(uint32_t(f.ts.ints[TI::colorMatched])).rgb();
        const SGrid g;
        // Line 1: "x" at 1, the two matches of three blanks at 2-4 and 5-7.
        for (int col = 2; col <= 7; ++col)
            EXPECT_EQ(img.pixel(g.x(col), g.y(0)) == band, c.filled) << "line 1 column " << col;
        // Line 2, first row: the match begins at column 79.
        for (int col = 79; col <= 80; ++col)
            EXPECT_EQ(img.pixel(g.x(col), g.y(1)) == band, c.filled) << "row 1 column " << col;
        // Second row: its rest, then nothing after "b".
        for (int col = 1; col <= 4; ++col)
            EXPECT_EQ(img.pixel(g.x(col), g.y(2)) == band, c.filled) << "row 2 column " << col;
        for (int col = 6; col <= 9; ++col)
            EXPECT_EQ(img.pixel(g.x(col), g.y(2)), qRgb(255, 255, 255)) << "row 2 column " << col;
        // Nothing on the blank rows below.
        EXPECT_EQ(img.pixel(g.x(2), g.y(3)), qRgb(255, 255, 255));
    }
}

TEST(PrintSheet, TableBlocksMeasureDisplayCellsWhileAJobRuns)
{
    // A quoted cell with a doubled quote: raw width 7, text width 4.
    SSheetFixture f;
    f.ts.bools[TB::ViewCSVMode] = true;
    f.ts.strings[TS::CSVHeaderStartChar] = QStringLiteral("#");
    f.load(QStringLiteral("#h,v\n\"a\"\"bc\",1\nd,22\n"));
    f.engine->rebuildCsvBlocks();
    ASSERT_EQ(f.engine->getCsvBlockCount(), 1);
    EXPECT_EQ(f.engine->csvBlock(0)->widths, (std::vector<int>{7, 2}));
    {
        CZnViewPrint print(f.engine.get());
        ASSERT_TRUE(print.prepareForPaper(kA4W, kA4H));
        EXPECT_EQ(f.engine->csvBlock(0)->widths, (std::vector<int>{4, 2}));
        print.OnEndPrinting();
        EXPECT_EQ(f.engine->csvBlock(0)->widths, (std::vector<int>{7, 2}));
    }
    {
        // A job dropped without its end restores the measure as well.
        CZnViewPrint print(f.engine.get());
        ASSERT_TRUE(print.prepareForPaper(kA4W, kA4H));
    }
    EXPECT_EQ(f.engine->csvBlock(0)->widths, (std::vector<int>{7, 2}));
}

TEST(PrintSheet, UnderlineMarkLeavesTheCellWithoutBottomBorder)
{
    // Row 2's first cell ends in the mark: no border under it, one under
    // its second cell and under both cells of the rows without marks.
    SSheetFixture f;
    f.ts.bools[TB::ViewCSVMode] = true;
    f.ts.strings[TS::CSVHeaderStartChar] = QStringLiteral("#");
    f.load(QStringLiteral("#head,more\nnext\\,x\nlast,y\n"));
    CZnViewPrint print(f.engine.get());
    const QImage img = f.draw(print);
    const SGrid g;
    // Cell 1 is 5 wide (the mark counts in the width but is not drawn),
    // cell 2 begins at column 7 and holds one letter, so column 10 is clear.
    auto borderUnder = [&](int row, int col) {
        for (int dy = -1; dy <= 1; ++dy)
            if (qGray(img.pixel(g.x(col), g.bottom(row) + dy)) < 128)
                return true;
        return false;
    };
    EXPECT_TRUE(borderUnder(0, 2));
    EXPECT_FALSE(borderUnder(1, 2));
    EXPECT_TRUE(borderUnder(1, 10));
    EXPECT_TRUE(borderUnder(2, 2));
    EXPECT_TRUE(borderUnder(2, 10));
}

}  // namespace
