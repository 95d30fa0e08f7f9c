// Painting of the text window: golden images of colour tokens, a selection,
// control characters and the end-of-file mark; pixel checks that do not
// depend on the font; and the work a paint does on a very long line.
//
// Golden images are rewritten on purpose with ZN_UPDATE_GOLDEN=1 and
// reviewed in the diff.

#include "engine/tests/eventually.h"
#include "engine/tests/golden.h"
#include "frame/tests/paintlog.h"
#include "frame/ui/windowupdated.h"
#include "search/searchpattern.h"
#include "settings/cmdids_cursor.h"
#include "view/viewcsv.h"
#include "test_znview_support.h"
#include "view/ui/colorref.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>

using namespace znviewtest;

namespace {

// Pixels that differ by more than a small amount in any channel; the font
// rasteriser may shift antialiasing slightly between builds of it.
int differingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return a.width() * a.height() + 1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 40 || std::abs(qGreen(p) - qGreen(q)) > 40
                || std::abs(qBlue(p) - qBlue(q)) > 40)
                ++n;
        }
    return n;
}

void checkGolden(const QImage &img, const char *name)
{
    const QString path = goldenDir() + QStringLiteral("/") + QString::fromLatin1(name) + QStringLiteral(".png");
    if (updatingGoldenFiles()) {
        QDir().mkpath(goldenDir());
        ASSERT_TRUE(img.save(path)) << name;
        return;
    }
    QImage golden(path);
    ASSERT_FALSE(golden.isNull()) << "missing golden image " << path.toStdString();
    golden = golden.convertToFormat(QImage::Format_RGB32);
    const QImage actual = img.convertToFormat(QImage::Format_RGB32);
    const int diff = differingPixels(actual, golden);
    // Up to 0.5% of the pixels may differ, for glyph edges only.
    EXPECT_LE(diff, actual.width() * actual.height() / 200) << name;
    if (diff > actual.width() * actual.height() / 200)
        actual.save(QDir::tempPath() + QStringLiteral("/") + QString::fromLatin1(name) + QStringLiteral("-actual.png"));
}

int countColour(const QImage &img, const QRect &r, const QColor &c)
{
    int n = 0;
    const QRect area = r.intersected(img.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (QColor(img.pixel(x, y)) == c)
                ++n;
    return n;
}

QRect cellRect(CZnView &v, int line, int column, int columns = 1)
{
    return QRect(v.columnToX(column), v.lineToY(line), columns * v.charWidth(), v.lineHeight());
}

}  // namespace

TEST(ZnViewPaint, GoldenImages)
{
    if (!haveJapaneseMonoFont())
        GTEST_SKIP() << "the monospace font with Japanese glyphs is not installed";
    {
        SViewFixture f(QStringLiteral("// 注釈\nint main() {\n    return \"文字\" + 42;\n}\n"),
                       QStringLiteral("CPP"),
                       QSize(260, 96),
                       true);
        f.core().setCursorPos(SLayoutPos(2, 4));
        checkGolden(f.view->renderImage(), "tokens");
    }
    {
        SViewFixture f(QStringLiteral("日本語の文章です。\n選択された行\n末尾"), QStringLiteral("TXT"), QSize(220, 80));
        f.core().selectRange(SLayoutPos(1, 3), SLayoutPos(2, 2), true, false);
        checkGolden(f.view->renderImage(), "selection");
    }
    {
        SViewFixture f(QStringLiteral("a\x01"
                                      "b\x1b"
                                      "c\td\n"),
                       QStringLiteral("TXT"),
                       QSize(200, 48));
        checkGolden(f.view->renderImage(), "control");
    }
    {
        // Wrapped to the window: "<" ends every part but the last, the line
        // number stands on the first part only.
        SViewFixture f(QStringLiteral("short\nこの行は長いので折り返して表示される。abcdefghijklmnop\nend\n"),
                       QStringLiteral("TXT"),
                       QSize(200, 96),
                       true);
        f.ts->enums[TE::layout] = LayoutFitWidth;
        f.view->applyTypeSettings();
        f.view->setActiveView(false);
        ASSERT_TRUE(f.view->lineMgr()->isLayoutMode());
        ASSERT_GT(f.view->lineMgr()->lineCount(), 4);
        checkGolden(f.view->renderImage(), "wrap");
    }
    {
        SViewFixture f(QStringLiteral("end"), QStringLiteral("TXT"), QSize(160, 32));
        f.core().setCursorPos(SLayoutPos(1, 0));
        checkGolden(f.view->renderImage(), "eof");
    }
    {
        // The caret on '{': its partner three lines down is boxed, and the
        // margin shows the block's open box and its range line.
        SViewFixture f(QStringLiteral("int f(int a) {\n    return g(a[1]);\n    /* } */\n}\n"),
                       QStringLiteral("CPP"),
                       QSize(260, 96),
                       true);
        f.core().setCursorPos(SLayoutPos(1, 13));
        checkGolden(f.view->renderImage(), "brackets");
    }
    {
        // The caret on #else: the #if above and the #endif below are boxed.
        SViewFixture f(
            QStringLiteral("#if A\nint a;\n#else\nint b;\n#endif\n"), QStringLiteral("CPP"), QSize(200, 112), true);
        f.core().setCursorPos(SLayoutPos(3, 2));
        checkGolden(f.view->renderImage(), "ifchain");
    }
    {
        // Fold boxes: '-' on #if-chain lines a fold can start at, '+' on a
        // closed fold (its hidden lines marked by the dotted line).
        SViewFixture f(QStringLiteral("#ifdef A\nint a;\n#endif\nvoid g() {\n    a();\n    b();\n}\nint z;\n"),
                       QStringLiteral("CPP"),
                       QSize(200, 112),
                       true);
        ASSERT_TRUE(f.view->lineMgr()->foldLines(4, 6));
        f.core().setCursorPos(SLayoutPos(5, 0));
        f.view->setActiveView(false);
        checkGolden(f.view->renderImage(), "folds");
    }
    {
        // The table look: cells aligned in columns, a centred bold header,
        // numbers to the right, alternate row colour, cell borders.
        SViewFixture f(QStringLiteral("#name,qty,note\napple,12,\"red, round\"\nbanana,7,yellow\nkiwi,1234,\n"),
                       QStringLiteral("CSV"),
                       QSize(300, 96),
                       true);
        f.ts->bools[TB::ViewCSVMode] = 1;
        f.view->applyTypeSettings();
        f.core().setCursorPos(SLayoutPos(5, 0));
        f.view->setActiveView(false);
        checkGolden(f.view->renderImage(), "csv");
    }
    {
        // A comparison: "!" and "+" in the cell left of the text, ">" and
        // "<" on the first two rows of a run of marked lines, the row fills.
        SViewFixture f(QStringLiteral("same\nchanged\nadded\nadded too\nsame\nnew\n"),
                       QStringLiteral("TXT"),
                       QSize(200, 112),
                       true);
        f.engine->setLineDiffMark(2, 1);
        f.engine->setLineDiffMark(3, 2);
        f.engine->setLineDiffMark(4, 2);
        f.engine->setLineDiffMark(6, 2);
        f.view->setComparing(true);
        f.view->setActiveView(false);
        checkGolden(f.view->renderImage(), "compare");
    }
    {
        // The shorter side of an aligned comparison: its spacer rows show
        // "-" and the deleted-line fill, changed lines "!".
        SViewFixture a(QStringLiteral("same\na2\na3\na4\na5\n"), QStringLiteral("TXT"), QSize(200, 112), true);
        SViewFixture b(QStringLiteral("same\nb2\nb3\n"), QStringLiteral("TXT"), QSize(200, 112), true);
        a.view->lineMgr()->alignWith(0, b.view->lineMgr(), {SViewMatchRun{1, 1, 1}});
        ASSERT_EQ(b.view->lineMgr()->lineCount(), 5);
        b.engine->setLineDiffMark(2, 1);
        b.engine->setLineDiffMark(3, 1);
        b.view->setComparing(true);
        b.view->setActiveView(false);
        checkGolden(b.view->renderImage(), "spacers");
        a.view->lineMgr()->clearSpacersAndMarks(1, 6);
        b.view->lineMgr()->clearSpacersAndMarks(1, 4);
    }
    {
        // Wrapped after 8 columns: the match band runs on into the second
        // part; the caret's row marks the f/t character '-'; a paused
        // script's arrow stands in the margin of line 3.
        SViewFixture f(
            QStringLiteral("one two three\na-b-c\nstop here\n"), QStringLiteral("TXT"), QSize(200, 96), true);
        f.ts->enums[TE::layout] = LayoutLength;
        f.ts->ints[TI::lineLength] = 8;
        f.ts->bools[TB::matchCharBG] = 1;
        f.view->applyTypeSettings();
        CSearchPattern pattern;
        ASSERT_TRUE(pattern.setPattern(QStringLiteral("two thr"), 0));
        f.view->setMatchHighlight(&pattern);
        f.view->paintState.findCharMatches = [](const QChar *u) { return *u == QLatin1Char('-'); };
        f.view->paintState.scriptBreakLine = 3;
        f.core().setCursorPos(SLayoutPos(3, 0));
        checkGolden(f.view->renderImage(), "highlights");
        f.view->setMatchHighlight(nullptr);
    }
}

TEST(ZnViewPaint, SelectionBackgroundCoversSelectedCellsAndNewline)
{
    SViewFixture f(QStringLiteral("abcdef\nxyz\n"), QStringLiteral("TXT"), QSize(240, 80));
    f.core().selectRange(SLayoutPos(1, 2), SLayoutPos(2, 1), true, false);
    f.view->setActiveView(false);  // no caret in the way
    const QImage img = f.view->renderImage();
    const QColor sel = colorFromRef(uint32_t(f.ts->ints[TI::colorBGSel]));
    CZnView &v = *f.view;
    // Columns 3..6 of line 1, its newline cell (column 7) and column 1 of line 2.
    EXPECT_GT(countColour(img, cellRect(v, 1, 3, 4), sel), 0);
    EXPECT_GT(countColour(img, cellRect(v, 1, 7), sel), v.charWidth() * v.lineHeight() / 3);
    EXPECT_GT(countColour(img, cellRect(v, 2, 1), sel), 0);
    // Unselected cells have none.
    EXPECT_EQ(countColour(img, cellRect(v, 1, 1, 2), sel), 0);
    EXPECT_EQ(countColour(img, cellRect(v, 2, 2, 3), sel), 0);
}

TEST(ZnViewPaint, ControlCharacterIsAnInvertedCell)
{
    SViewFixture f(QStringLiteral("a\x1b"
                                  "b"),
                   QStringLiteral("TXT"),
                   QSize(200, 40));
    f.view->setActiveView(false);
    const QImage img = f.view->renderImage();
    const QColor ch = colorFromRef(uint32_t(f.ts->ints[TI::colorChar]));
    CZnView &v = *f.view;
    const int cell = v.charWidth() * v.lineHeight();
    // The cell of ESC is filled with the text colour (with a light letter on
    // it); the cells around it are mostly background.
    EXPECT_GT(countColour(img, cellRect(v, 1, 2), ch), cell / 2);
    EXPECT_LT(countColour(img, cellRect(v, 1, 1), ch), cell / 2);
    EXPECT_LT(countColour(img, cellRect(v, 1, 3), ch), cell / 2);
}

TEST(ZnViewPaint, EofMarkFollowsTheTextOrStandsOnTheEmptyLastRow)
{
    struct SCase {
        const char *text;
        int line;
        int column;
        int left;  // columns scrolled away
        bool shown;
    };
    const SCase cases[] = {
        {"abc", 1, 4, 0, true},       // right after the last character
        {"abc\n", 2, 1, 0, true},     // column 1 of the row after a final newline
        {"abcdefgh", 1, 9, 6, true},  // cut by horizontal scrolling: "EOF]" remains
        {"abc", 1, 4, 12, false},     // scrolled past it
    };
    for (const SCase &c : cases) {
        SViewFixture f(QString::fromLatin1(c.text), QStringLiteral("TXT"), QSize(240, 60));
        f.view->setActiveView(false);
        f.view->setLeftColumn(c.left);
        const QImage img = f.view->renderImage();
        const QColor eof = colorFromRef(uint32_t(f.ts->ints[TI::colorEOF]));
        const int visibleCol = std::max(c.column, c.left + 1);
        const int n =
            countColour(img, QRect(f.view->textLeftX(), f.view->lineToY(c.line), 240, f.view->lineHeight()), eof);
        EXPECT_EQ(n > 0, c.shown) << c.text << " left " << c.left;
        if (c.shown) {
            // Nothing of it left of its column.
            const QRect before(f.view->textLeftX(),
                               f.view->lineToY(c.line),
                               f.view->columnToX(visibleCol) - f.view->textLeftX(),
                               f.view->lineHeight());
            EXPECT_EQ(countColour(img, before, eof), 0) << c.text;
        }
    }
}

TEST(ZnViewPaint, LineNumbersCaretAndRulerAreDrawn)
{
    SViewFixture f(QStringLiteral("one\ntwo\n"), QStringLiteral("TXT"), QSize(240, 80), true);
    f.view->setViMode(EViMode::Command);
    f.core().setCursorPos(SLayoutPos(2, 1));
    const QImage img = f.view->renderImage();
    CZnView &v = *f.view;
    const QColor marginBg = colorFromRef(uint32_t(f.ts->ints[TI::colorLineNumBg]));
    EXPECT_GT(countColour(img, QRect(0, 0, v.textLeftX(), 60), marginBg), v.textLeftX() * 20);
    // Command mode draws a half block (the default "halfChar") on the caret cell.
    const QColor caret = colorFromRef(uint32_t(f.ts->ints[TI::colorCursor]));
    const QRect cell = cellRect(v, 2, 2);
    const int caretPixels = countColour(img, cell, caret);
    EXPECT_GT(caretPixels, v.charWidth() * v.fontHeight() / 8);
    // Insert mode's I-beam is two pixels wide.
    f.view->setViMode(EViMode::Insert);
    const int ibeam = countColour(f.view->renderImage(), cell, caret);
    EXPECT_EQ(ibeam, 2 * v.fontHeight());

    // A line changed since the save gets its colour in the margin.
    f.core().setCursorPos(SLayoutPos(1, 0));
    f.view->processChar(u'Z');
    ASSERT_EQ(f.text().toStdString(), "Zone\ntwo\n");
    const QImage edited = f.view->renderImage();
    const QColor changed = colorFromRef(uint32_t(f.ts->ints[TI::colorModifiedSave]));
    EXPECT_GT(countColour(edited, QRect(0, v.lineToY(1), v.textLeftX(), v.lineHeight()), changed), 0);
    EXPECT_EQ(countColour(edited, QRect(0, v.lineToY(2), v.textLeftX(), v.lineHeight()), changed), 0);
}

TEST(ZnViewPaint, LongLineCostsNoMoreThanWhatIsVisible)
{
    // A single line of 4 MB: the work of a paint must not depend on it.
    QString longLine;
    longLine.reserve(4 * 1024 * 1024);
    const QString chunk = QStringLiteral("int value = \"text\" + 12345; // ");
    while (longLine.size() < 4 * 1024 * 1024)
        longLine += chunk;
    SViewFixture big(longLine, QStringLiteral("CPP"), QSize(400, 120));
    SViewFixture small(chunk + chunk, QStringLiteral("CPP"), QSize(400, 120));
    small.view->renderImage();
    const SViewPaintStats shortLine = small.view->lastPaintStats();
    const qint64 visible = big.core().visibleColumns + 400 / big.view->charWidth() + 20;

    const int positions[] = {0, 2 * 1024 * 1024, int(longLine.size()) - 10};
    qint64 indexed = 0;
    for (int left : positions) {
        big.core().hScroll.setRange(int(longLine.size()) + 100, big.core().visibleColumns);
        big.view->setLeftColumn(left);
        EXPECT_EQ(big.core().leftColumn(), left);
        big.view->renderImage();
        const SViewPaintStats &st = big.view->lastPaintStats();
        EXPECT_LE(st.unitsTokenized, 4096 + visible) << left;
        EXPECT_LE(st.unitsDrawn, visible) << left;
        EXPECT_LE(st.glyphRuns, 4 * visible) << left;
        EXPECT_LE(st.unitsTokenized, 4096 + shortLine.unitsTokenized + visible) << left;
        // The line is summarised once (the margin's fold search reads its
        // blocks for brackets at the first paint), never again.
        indexed += st.unitsIndexed;
        EXPECT_LE(indexed, longLine.size()) << left;
    }
    EXPECT_GE(indexed, longLine.size() - 4096);
    // Painting again at the far end reads nothing more of the line.
    big.view->renderImage();
    EXPECT_EQ(big.view->lastPaintStats().unitsIndexed, 0);
    // Something is drawn at the far end too.
    EXPECT_GT(big.view->lastPaintStats().unitsDrawn, 0);
    // A character typed at the far end, or one taken out near the start,
    // indexes again only the stretch it falls in.
    for (int at : {int(longLine.size()) - 30, 5}) {
        big.core().setCursorPos(SLayoutPos(1, at));
        if (at > 5) {
            big.view->processChar(u'Z');
        } else {
            SLayoutPos from(1, at);
            ASSERT_TRUE(big.core().lineMgr->deleteText(from, SLayoutPos(1, at + 1)));
        }
        big.core().hScroll.setRange(int(longLine.size()) + 100, big.core().visibleColumns);
        big.view->setLeftColumn(int(longLine.size()) - 10);
        big.view->renderImage();
        EXPECT_LE(big.view->lastPaintStats().unitsIndexed, 2 * 4096) << at;
        EXPECT_GT(big.view->lastPaintStats().unitsDrawn, 0) << at;
    }
}

TEST(ZnViewPaint, ColourReferences)
{
    EXPECT_EQ(colorFromRef(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(colorFromRef(0xFF0000), QColor(0, 0, 255));
    EXPECT_EQ(colorFromRef(0x01000008), QColor(192, 220, 192));
    EXPECT_EQ(colorFromRef(0x01000009), QColor(166, 202, 240));
    EXPECT_EQ(colorFromRef(0x010000FF), QColor(0, 0, 0));  // beyond the palette
}

TEST(ZnViewPaint, ComparisonFillsAndBoxSelection)
{
    SViewFixture f(QStringLiteral("same\nchanged\nadded\nsame\n"), QStringLiteral("TXT"), QSize(240, 80));
    f.view->setActiveView(false);
    f.engine->setLineDiffMark(2, 1);
    f.engine->setLineDiffMark(3, 2);
    CZnView &v = *f.view;
    const QColor mod = colorFromRef(uint32_t(f.ts->ints[TI::colorDiffMod]));
    const QColor ins = colorFromRef(uint32_t(f.ts->ints[TI::colorDiffIns]));
    const QRect far(v.columnToX(20), 0, 20, 80);  // right of the text
    // (The top pixel row may carry the current-line underline of the row above.)
    auto rowArea = [&](int line) { return QRect(v.columnToX(20), v.lineToY(line) + 1, 20, v.lineHeight() - 1); };
    EXPECT_EQ(countColour(v.renderImage(), far, mod), 0);  // not comparing: no fills
    f.view->setComparing(true);
    const QImage img = v.renderImage();
    EXPECT_EQ(countColour(img, rowArea(2), mod), 20 * (v.lineHeight() - 1));
    EXPECT_EQ(countColour(img, rowArea(3), ins), 20 * (v.lineHeight() - 1));
    EXPECT_EQ(countColour(img, rowArea(1), mod) + countColour(img, rowArea(1), ins), 0);
    f.view->setComparing(false);

    // A box selection is inverted over its lines and columns, and nowhere else.
    const QImage plain = v.renderImage();
    CViewCore &c = f.core();
    c.selectionKind = SelectionBox;
    c.boxAnchorLine = 1;
    c.boxAnchorColumn = 2;
    c.boxCornerLine = 2;
    c.boxCornerColumn = 3;
    const QImage box = v.renderImage();
    const QRect inside(v.columnToX(2), v.lineToY(1), 2 * v.charWidth(), 2 * v.lineHeight());
    int changedInside = 0, changedOutside = 0;
    // (A box selection hides the current-line underline: its pixel row is skipped.)
    const int underlineY = v.lineToY(1) + (v.lineHeight() - v.fontHeight()) / 2 + v.fontHeight();
    for (int y = v.lineToY(1); y < std::min(v.lineToY(5), 80); ++y)
        for (int x = v.textLeftX(); x < v.columnToX(10); ++x) {
            const bool differs = y != underlineY && plain.pixel(x, y) != box.pixel(x, y);
            if (inside.contains(x, y))
                changedInside += differs ? 1 : 0;
            else
                changedOutside += differs ? 1 : 0;
        }
    EXPECT_GE(changedInside, inside.width() * (inside.height() - 1));
    EXPECT_EQ(changedOutside, 0);
}

TEST(ZnViewPaint, MatchHighlightBandsBehindMatches)
{
    SViewFixture f(QStringLiteral("abcb\nbb\n"), QStringLiteral("TXT"), QSize(240, 60));
    f.view->setActiveView(false);
    CSearchPattern pattern;
    ASSERT_TRUE(pattern.setPattern(QStringLiteral("b"), 0));
    CZnView &v = *f.view;
    const QColor band = colorFromRef(uint32_t(f.ts->ints[TI::colorMatched]));
    EXPECT_EQ(countColour(v.renderImage(), QRect(0, 0, 240, 60), band), 0);
    f.view->setMatchHighlight(&pattern);
    const QImage img = v.renderImage();
    EXPECT_GT(countColour(img, cellRect(v, 1, 2), band), 0);
    EXPECT_GT(countColour(img, cellRect(v, 1, 4), band), 0);
    EXPECT_GT(countColour(img, cellRect(v, 2, 1, 2), band), 0);
    EXPECT_EQ(countColour(img, cellRect(v, 1, 1), band), 0);
    EXPECT_EQ(countColour(img, cellRect(v, 1, 3), band), 0);
    EXPECT_EQ(countColour(img, cellRect(v, 1, 5, 3), band), 0);

    // An empty match is a 2-pixel bar at its position.
    ASSERT_TRUE(pattern.setPattern(QStringLiteral("^"), 0x1));
    const QImage bars = v.renderImage();
    const QRect firstCell = cellRect(v, 1, 1);
    EXPECT_GT(countColour(bars, QRect(firstCell.x(), firstCell.y(), 2, v.lineHeight()), band), 0);
    EXPECT_EQ(countColour(bars, QRect(firstCell.x() + 2, firstCell.y(), 4 * v.charWidth(), v.lineHeight()), band), 0);
    f.view->setMatchHighlight(nullptr);
}

TEST(ZnViewPaint, PresentationModeDrawsOnlyTheText)
{
    SViewFixture f(QStringLiteral("abc\n"), QStringLiteral("TXT"), QSize(240, 60), true);
    CZnView &v = *f.view;
    const QColor marginBg = colorFromRef(uint32_t(f.ts->ints[TI::colorLineNumBg]));
    const QColor eof = colorFromRef(uint32_t(f.ts->ints[TI::colorEOF]));
    const QColor caret = colorFromRef(uint32_t(f.ts->ints[TI::colorCursor]));
    const QColor ruler = colorFromRef(uint32_t(f.ts->ints[TI::colorRuler]));
    const QRect all(0, 0, 240, 60);
    for (bool presentation : {false, true}) {
        f.view->setPresentationMode(presentation);
        const QImage img = v.renderImage();
        EXPECT_EQ(countColour(img, QRect(0, 0, v.textLeftX(), 60), marginBg) > 0, !presentation);
        EXPECT_EQ(countColour(img, all, eof) > 0, !presentation);
        EXPECT_EQ(countColour(img, all, caret) > 0, !presentation);
        EXPECT_EQ(countColour(img, all, ruler) > 0, !presentation);
        EXPECT_GT(countColour(img, cellRect(v, 1, 1, 3), colorFromRef(uint32_t(f.ts->ints[TI::colorChar]))), 0);
    }
}

TEST(ZnViewPaint, BracketUnderTheCaretBoxesOnlyItsPartner)
{
    SViewFixture f(QStringLiteral("f(a, (b)) + c\nx(\n"), QStringLiteral("CPP"), QSize(240, 64));
    CZnView &v = *f.view;
    const QColor box = colorFromRef(uint32_t(f.ts->ints[TI::colorCorrespond]));
    const QRect all(0, 0, 240, 64);
    // On '(' of a balanced pair: its ')' is boxed, the '(' itself is not.
    f.core().setCursorPos(SLayoutPos(1, 1));
    QImage img = v.renderImage();
    EXPECT_EQ(v.bracketPartnerPos(), SLayoutPos(1, 8));
    EXPECT_GT(countColour(img, cellRect(v, 1, 9), box), v.charWidth() * v.lineHeight() / 3);
    EXPECT_EQ(countColour(img, cellRect(v, 1, 2), box), 0);
    // A move of the caret recomputes it at the next paint: on a letter
    // nothing is boxed, on a '(' without partner nothing either.
    f.core().setCursorPos(SLayoutPos(1, 3));
    img = v.renderImage();
    EXPECT_EQ(v.bracketPartnerPos().line, 0);
    EXPECT_EQ(countColour(img, all, box), 0);
    f.core().setCursorPos(SLayoutPos(2, 1));
    img = v.renderImage();
    EXPECT_EQ(countColour(img, all, box), 0);
    // An edit that gives it a partner shows at once.
    SLayoutPos at(2, 2);
    ASSERT_TRUE(v.lineMgr()->insertText(at, QStringLiteral(")")));
    img = v.renderImage();
    EXPECT_EQ(v.bracketPartnerPos(), SLayoutPos(2, 2));
    // Only the active view shows it; the global switch turns it off.
    v.setActiveView(false);
    v.clearFocus();
    EXPECT_EQ(countColour(v.renderImage(), all, box), 0);
    v.setActiveView(true);
    globals().bools[GB::highlightMatchParen] = 0;
    f.core().setCursorPos(SLayoutPos(1, 1));
    EXPECT_EQ(countColour(v.renderImage(), all, box), 0);
    globals().bools[GB::highlightMatchParen] = 1;
}

TEST(ZnViewPaint, IfChainLinesBoxTheirNeighbours)
{
    // The cases run in order: '%' on #else and #elif lines goes the way the
    // last #if or #endif line went.
    const struct {
        int line, first, second;
    } cases[] = {
        {1, 3, 5},  // #if: its #elif, and the line after that
        {3, 5, 1},  // #elif: forward to #else, and back to #if
        {5, 7, 3},  // #else: forward to #endif, and back to #elif
        {7, 5, 3},  // #endif: back to #else, and the line before that
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        SViewFixture f(
            QStringLiteral("#if A\nx\n#elif B\ny\n#else\nz\n#endif\n"), QStringLiteral("CPP"), QSize(200, 150));
        f.core().setCursorPos(SLayoutPos(c.line, 0));
        f.view->updateBracketHighlight();
        EXPECT_EQ(f.view->bracketPartnerPos().line, c.first);
        EXPECT_EQ(f.view->bracketSecondPos().line, c.second);
    }
}

TEST(ZnViewPaint, UnbalancedBracesGetTheirOwnColour)
{
    SViewFixture f(QStringLiteral("if (a) {\n  x;\n    }\n"), QStringLiteral("CPP"), QSize(200, 64));
    f.ts->bools[TB::emUnBalanceBrase] = 1;
    CZnView &v = *f.view;
    f.core().setCursorPos(SLayoutPos(1, 7));
    const QImage img = v.renderImage();
    const QColor bad = colorFromRef(uint32_t(f.ts->ints[TI::colorUnBalanceBrase]));
    // The '}' stands in column 5, the line of the '(' before '{' in column 1.
    EXPECT_EQ(v.braceIndentColumn(SLayoutPos(1, 7)), 1);
    EXPECT_EQ(v.braceIndentColumn(SLayoutPos(3, 4)), 5);
    EXPECT_GT(countColour(img, cellRect(v, 3, 5), bad), 0);
}

TEST(ZnViewPaint, TableLookAlignsCellsAndColoursRows)
{
    SViewFixture f(QStringLiteral("#h1,h2\naa,x\nb,yy\nccc,z\nplain line\n"), QStringLiteral("CSV"), QSize(240, 112));
    f.ts->bools[TB::ViewCSVMode] = 1;
    f.view->applyTypeSettings();
    f.view->setActiveView(false);
    CZnView &v = *f.view;
    CViewLineMgr &m = *v.lineMgr();
    // Display columns: the second cell starts in column 5 on every row of
    // the block (the first column is 3 wide, then the separator).
    EXPECT_EQ(m.offsetToColumn(2, 3), 5);
    EXPECT_EQ(m.offsetToColumn(3, 2), 5);
    EXPECT_EQ(m.offsetToColumn(4, 4), 5);
    EXPECT_EQ(m.offsetToColumn(5, 6), 7);  // not a table row
    const QImage img = v.renderImage();
    const QColor header = colorFromRef(uint32_t(f.ts->ints[TI::colorCSVHeaderBG]));
    const QColor biline = colorFromRef(uint32_t(f.ts->ints[TI::colorCSVBilineBG]));
    const QColor border = colorFromRef(uint32_t(f.ts->ints[TI::colorCellBorderRight]));
    EXPECT_GT(countColour(img, cellRect(v, 1, 1, 3), header), 0);
    // Data rows alternate by their distance from the block's first row.
    EXPECT_GT(countColour(img, cellRect(v, 2, 1, 3), biline), 0);
    EXPECT_EQ(countColour(img, cellRect(v, 3, 1, 3), biline), 0);
    EXPECT_GT(countColour(img, cellRect(v, 4, 1, 3), biline), 0);
    EXPECT_EQ(countColour(img, cellRect(v, 5, 1, 8), biline), 0);
    // A border at the right edge of the first column: the start of column 5.
    const int x = v.columnToX(5);
    EXPECT_GT(countColour(img, QRect(x, v.lineToY(2), 1, v.lineHeight()), border), 0);
    // The margin offers the header row's block as a fold.
    int end = 0;
    EXPECT_TRUE(v.getFoldRangeEnd(1, end));
    EXPECT_EQ(end, 5);

    // Search matches are marked where the cells show them: "yy" in the
    // second column of row 3, "z" of row 4 (both start at column 5).
    CSearchPattern pattern;
    ASSERT_TRUE(pattern.setPattern(QStringLiteral("yy"), 0));
    v.setMatchHighlight(&pattern);
    QImage marked = v.renderImage();
    const QColor band = colorFromRef(uint32_t(f.ts->ints[TI::colorMatched]));
    const int half = v.charWidth() / 2;
    EXPECT_GT(countColour(marked, cellRect(v, 3, 5, 2).translated(half, 0), band), v.charWidth() * 2);
    EXPECT_EQ(countColour(marked, cellRect(v, 3, 1, 3), band), 0);
    ASSERT_TRUE(pattern.setPattern(QStringLiteral("z"), 0));
    marked = v.renderImage();
    EXPECT_GT(countColour(marked, cellRect(v, 4, 5).translated(half, 0), band), v.charWidth());
    v.setMatchHighlight(nullptr);
}

TEST(ZnViewPaint, CaretShapeFollowsModeAndCharacterWidth)
{
    // The caret's width in pixels of the caret colour, row by row: a half or
    // underline caret on a wide character covers two cells, a full block
    // one cell, an I-beam two pixels.
    struct SCase {
        EViMode mode;
        int shape;      // the setting of that mode
        bool wide;      // the caret stands on a full-width character
        int cells;      // width in cells (0: the 2-pixel I-beam)
        bool override;  // a waiting script console shows the I-beam
    };
    const SCase cases[] = {
        {EViMode::Command, CaretHalfChar, true, 2, false},
        {EViMode::Command, CaretFullChar, true, 1, false},
        {EViMode::Command, CaretHalfChar, false, 1, false},
        {EViMode::Command, CaretUnderline, true, 2, false},
        {EViMode::Insert, CaretIbeam, true, 0, false},
        {EViMode::Overwrite, CaretFullChar, false, 1, false},
        {EViMode::Command, CaretFullChar, false, 0, true},
    };
    const int saved[3] = {globals().enums[GE::cusorInd], globals().enums[GE::cusorRep], globals().enums[GE::cusorCmd]};
    for (const SCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " shape " << c.shape << " wide " << c.wide);
        SViewFixture f(QStringLiteral("日x\n"), QStringLiteral("TXT"), QSize(200, 48));
        globals().enums[c.mode == EViMode::Insert      ? GE::cusorInd
                        : c.mode == EViMode::Overwrite ? GE::cusorRep
                                                       : GE::cusorCmd] = c.shape;
        f.view->setViMode(c.mode);
        f.view->paintState.consoleWaiting = c.override;
        f.core().setCursorPos(SLayoutPos(1, c.wide ? 0 : 1));
        CZnView &v = *f.view;
        const QImage img = v.renderImage();
        const QColor caret = colorFromRef(uint32_t(f.ts->ints[TI::colorCursor]));
        // The widest run of caret pixels on any pixel row of the caret's row.
        int widest = 0;
        for (int y = v.lineToY(1); y < v.lineToY(1) + v.lineHeight(); ++y) {
            int run = 0;
            for (int x = v.textLeftX(); x < 200; ++x) {
                run = QColor(img.pixel(x, y)) == caret ? run + 1 : 0;
                widest = std::max(widest, run);
            }
        }
        EXPECT_EQ(widest, c.cells == 0 ? 2 : c.cells * v.charWidth());
    }
    globals().enums[GE::cusorInd] = saved[0];
    globals().enums[GE::cusorRep] = saved[1];
    globals().enums[GE::cusorCmd] = saved[2];
}

TEST(ZnViewPaint, MatchBandsFollowTheSwitchesAndRunOnIntoWrappedParts)
{
    // "abcdefghij" wrapped after 5 columns: "efg" runs from the first part
    // into the second.
    SViewFixture f(QStringLiteral("abcdefghij\n"), QStringLiteral("TXT"), QSize(240, 80));
    f.ts->enums[TE::layout] = LayoutLength;
    f.ts->ints[TI::lineLength] = 5;
    f.view->applyTypeSettings();
    f.view->setActiveView(false);
    CZnView &v = *f.view;
    ASSERT_TRUE(v.lineMgr()->isLayoutMode());
    ASSERT_EQ(v.lineMgr()->getLineString(1), QStringLiteral("abcde"));
    CSearchPattern pattern;
    ASSERT_TRUE(pattern.setPattern(QStringLiteral("efg"), 0));
    const QColor band = colorFromRef(uint32_t(f.ts->ints[TI::colorMatched]));
    struct SCase {
        bool highlightMatch, markAll, grep, shown;
    };
    const SCase cases[] = {
        {true, false, false, true},
        {false, false, false, false},
        {false, true, false, true},  // mark-all shows it whatever the global says
        {true, false, true, false},  // nothing while a grep runs
    };
    const int saved = globals().bools[GB::highlightMatch];
    for (const SCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.highlightMatch << c.markAll << c.grep);
        globals().bools[GB::highlightMatch] = c.highlightMatch;
        v.setMatchHighlight(&pattern, c.markAll);
        CZnView::setGrepRunning(c.grep);
        const QImage img = v.renderImage();
        CZnView::setGrepRunning(false);
        // "e" in column 5 of row 1, "fg" in columns 1 and 2 of row 2.
        EXPECT_EQ(countColour(img, cellRect(v, 1, 5), band) > 0, c.shown);
        EXPECT_EQ(countColour(img, cellRect(v, 2, 1, 2), band) > v.charWidth(), c.shown);
        EXPECT_EQ(countColour(img, cellRect(v, 1, 1, 4), band), 0);
        EXPECT_EQ(countColour(img, cellRect(v, 2, 3, 3), band), 0);
    }
    globals().bools[GB::highlightMatch] = saved;
    v.setMatchHighlight(nullptr);
}

TEST(ZnViewPaint, FindCharacterIsMarkedOnTheCaretRowOnly)
{
    SViewFixture f(QStringLiteral("a-b-c\nx-y\n"), QStringLiteral("TXT"), QSize(240, 60));
    f.view->setActiveView(false);
    CZnView &v = *f.view;
    const QColor fill = colorFromRef(uint32_t(f.ts->ints[TI::colorMatchChar]));
    v.paintState.findCharMatches = [](const QChar *u) { return *u == QLatin1Char('-'); };
    const QRect all(0, 0, 240, 60);
    EXPECT_EQ(countColour(v.renderImage(), all, fill), 0);  // "matchCharBG" off
    f.ts->bools[TB::matchCharBG] = 1;
    const QImage img = v.renderImage();
    const int cell = v.charWidth() * v.lineHeight();
    EXPECT_GT(countColour(img, cellRect(v, 1, 2), fill), cell / 3);
    EXPECT_GT(countColour(img, cellRect(v, 1, 4), fill), cell / 3);
    EXPECT_EQ(countColour(img, cellRect(v, 1, 3), fill), 0);
    EXPECT_EQ(countColour(img, QRect(0, v.lineToY(2), 240, v.lineHeight()), fill), 0);  // not the caret's row
    v.paintState.findCharMatches = nullptr;
    EXPECT_EQ(countColour(v.renderImage(), all, fill), 0);  // no f/t character yet
}

TEST(ZnViewPaint, NumericCellsAreTheOnesWithOnlyALeadingSign)
{
    const struct {
        const char *text;
        bool numeric;
    } cases[] = {
        {"12", true},
        {"-1,234.5", true},
        {"+7", true},
        {".5", true},
        {"", false},
        {"-", false},
        {"1-2", false},
        {"2024-01-02", false},
        {"12a", false},
        {"+-1", false},
        {"1 2", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isNumericCell(QString::fromLatin1(c.text)), c.numeric) << c.text;
}

TEST(ZnViewPaint, ScriptBreakArrowAndDropRectangle)
{
    SViewFixture f(QStringLiteral("one\ntwo\nthree\n"), QStringLiteral("TXT"), QSize(240, 80), true);
    CZnView &v = *f.view;
    const QColor yellow = colorFromRef(0x00F0F0);
    auto marginRow = [&](int line) { return QRect(0, v.lineToY(line), v.textLeftX(), v.lineHeight()); };
    EXPECT_EQ(countColour(v.renderImage(), QRect(0, 0, 240, 80), yellow), 0);
    v.paintState.scriptBreakLine = 2;
    QImage img = v.renderImage();
    EXPECT_GT(countColour(img, marginRow(2), yellow), 4);
    EXPECT_EQ(countColour(img, marginRow(1), yellow) + countColour(img, marginRow(3), yellow), 0);
    v.paintState.scriptBreakLine = 0;

    // While something is dragged over the view the caret is an I-beam and a
    // dropped box shows its frame.
    globals().enums[GE::cusorInd] = CaretFullChar;
    const QImage plain = v.renderImage();
    v.paintState.dropInProgress = true;
    v.paintState.dropRect = QRect(v.columnToX(2), v.lineToY(2), 3 * v.charWidth(), 2 * v.lineHeight());
    img = v.renderImage();
    const QColor caret = colorFromRef(uint32_t(f.ts->ints[TI::colorCursor]));
    EXPECT_EQ(countColour(img, cellRect(v, 1, 1), caret), 2 * v.fontHeight());
    const QRect r = v.paintState.dropRect;
    EXPECT_NE(plain.pixel(r.left() + 1, r.top() + r.height() / 2), img.pixel(r.left() + 1, r.top() + r.height() / 2));
    EXPECT_EQ(plain.pixel(r.center()), img.pixel(r.center()));  // inside the frame
    v.paintState = CZnView::SPaintState();
    globals().enums[GE::cusorInd] = CaretIbeam;
}

TEST(ZnViewPaint, StartupCommandRunsAtTheFirstPaint)
{
    SViewFixture f(QStringLiteral("abc\n"), QStringLiteral("TXT"), QSize(200, 48));
    CZnView &v = *f.view;
    int runs = 0;
    QString pending = QStringLiteral("set nu");
    CZnView *target = nullptr;
    SFakeAppHost host;
    host.pendingExCommand = [&](CZnView &view) {
        target = &view;
        if (pending.isEmpty())
            return false;
        pending.clear();
        ++runs;
        return true;
    };
    CZnView::setAppHost(&host);
    const QColor ch = colorFromRef(uint32_t(f.ts->ints[TI::colorChar]));
    EXPECT_EQ(countColour(v.renderImage(), cellRect(v, 1, 1, 3), ch), 0);  // nothing painted this time
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(target, &v);
    EXPECT_GT(countColour(v.renderImage(), cellRect(v, 1, 1, 3), ch), 0);
    EXPECT_EQ(runs, 1);
    CZnView::setAppHost(nullptr);
}

TEST(ZnViewPaint, PerspectiveModeDrawsTheUnderlineInTheProjection)
{
    SViewFixture f(QStringLiteral("abc\ndef\n"), QStringLiteral("TXT"), QSize(200, 80));
    CZnView &v = *f.view;
    const QColor under = colorFromRef(uint32_t(f.ts->ints[TI::colorLineCursor]));
    const int savedMode = globals().bools[GB::SWScrollMode];
    const int savedCursor = globals().enums[GE::lineCursor];
    globals().enums[GE::lineCursor] = 1;
    const int y = v.lineToY(1) + (v.lineHeight() - v.fontHeight()) / 2 + v.fontHeight();
    EXPECT_GT(countColour(v.renderImage(), QRect(0, y, 200, 1), under), 150);
    globals().bools[GB::SWScrollMode] = 1;
    const QImage flat = v.renderImage();
    EXPECT_EQ(countColour(flat, QRect(0, y, 200, 1), under), 0);  // the projection draws its own
    QImage window(flat.size(), QImage::Format_RGB32);
    QPainter p(&window);
    v.blitPerspective(p, flat);
    p.end();
    // The upper half is the workspace; the underline lies in the lower half,
    // narrower than the window.
    const int H = flat.height();
    EXPECT_EQ(countColour(window, QRect(0, 0, 200, H / 2), QColor(171, 171, 171)), 200 * (H / 2));
    const int yy = H * H / (2 * H - (v.lineToY(1) + v.fontHeight()));
    const int n = countColour(window, QRect(0, yy, 200, 1), under);
    EXPECT_GT(n, 100);
    EXPECT_LT(n, 200);
    globals().bools[GB::SWScrollMode] = savedMode;
    globals().enums[GE::lineCursor] = savedCursor;
}

TEST(ZnViewPaint, EmptyLastRowGetsItsNumberAndTheCurrentLineFill)
{
    SViewFixture f(QStringLiteral("abc\n"), QStringLiteral("TXT"), QSize(200, 64), true);
    CZnView &v = *f.view;
    const int saved = globals().enums[GE::lineCursor];
    globals().enums[GE::lineCursor] = 2;  // "BGcolor"
    f.core().setCursorPos(SLayoutPos(2, 0));
    const QImage img = v.renderImage();
    const QColor num = colorFromRef(uint32_t(f.ts->ints[TI::colorLineNum]));
    const QColor fill = colorFromRef(uint32_t(f.ts->ints[TI::colorLineCursor]));
    const QRect margin2(0, v.lineToY(2), v.textLeftX(), v.lineHeight());
    EXPECT_GT(countColour(img, margin2, num), 0);
    EXPECT_GT(countColour(img, QRect(v.columnToX(8), v.lineToY(2), 40, v.lineHeight()), fill), 40 * v.lineHeight() / 2);
    EXPECT_EQ(countColour(img, QRect(v.columnToX(8), v.lineToY(1), 40, v.lineHeight()), fill), 0);
    EXPECT_EQ(countColour(img, QRect(0, v.lineToY(3), v.textLeftX(), v.lineHeight()), num), 0);  // no row 3
    globals().enums[GE::lineCursor] = saved;
}

TEST(ZnViewPaint, SelectionPartOfALine)
{
    SViewFixture f(QStringLiteral("a\tbc\nmiddle\n日本語\nafter\n"), QStringLiteral("TXT"), QSize(200, 80));
    CZnView &v = *f.view;
    f.core().selectRange(SLayoutPos(1, 2), SLayoutPos(3, 1), true, false);
    const struct {
        int line, c0, c1, o0, o1;
    } cases[] = {
        {1, 5, INT_MAX, 2, INT_MAX},  // after the tab (stops every 4 columns): column 5
        {2, 1, INT_MAX, 0, INT_MAX},  // wholly covered
        {3, 1, 3, 0, 1},              // one wide character
        {4, INT_MAX, 1, INT_MAX, 0},  // outside
    };
    for (const auto &c : cases) {
        int a = 0, b = 0;
        v.selectionColumns(c.line, a, b);
        EXPECT_EQ(a, c.c0) << c.line;
        EXPECT_EQ(b, c.c1) << c.line;
        v.selectionOffsets(c.line, a, b);
        EXPECT_EQ(a, c.o0) << c.line;
        EXPECT_EQ(b, c.o1) << c.line;
    }
}

TEST(ZnViewPaint, ControlUnitIsInvertedInTheTableLookToo)
{
    for (bool csv : {false, true}) {
        SCOPED_TRACE(csv);
        SViewFixture f(QStringLiteral("a\x1b"
                                      "b,c\nd,e\n"),
                       QStringLiteral("CSV"),
                       QSize(200, 60));
        f.ts->bools[TB::ViewCSVMode] = csv;
        f.view->applyTypeSettings();
        f.view->setActiveView(false);
        f.core().setCursorPos(SLayoutPos(2, 0));  // cells of the caret's row show raw
        CZnView &v = *f.view;
        const QImage img = v.renderImage();
        const QColor ch = colorFromRef(uint32_t(f.ts->ints[TI::colorChar]));
        const int half = csv ? v.charWidth() / 2 : 0;
        const int cell = v.charWidth() * v.fontHeight();
        // Column 2 holds ESC: an opaque block of the text colour.
        EXPECT_GT(countColour(img, cellRect(v, 1, 2).translated(half, 0), ch), cell / 2);
        EXPECT_LT(countColour(img, cellRect(v, 1, 3).translated(half, 0), ch), cell / 3);
    }
}

namespace {

// The strokes of one row of an overview image: [first, last] pixel runs of
// a colour other than the background.
std::vector<std::pair<int, int>> strokesOf(const QImage &img, int row, QRgb background)
{
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < img.width(); ++x) {
        if (img.pixel(x, row) == background)
            continue;
        if (!runs.empty() && runs.back().second == x - 1)
            runs.back().second = x;
        else
            runs.emplace_back(x, x);
    }
    return runs;
}

}  // namespace

// The overview image: four display columns to a pixel, a stroke over each
// line's text (one pixel at the indentation of a blank line), the marked
// line in its own colour, rebuilt only when invalidated, released while the
// type's "outlineImage" is off.
TEST(ZnViewPaint, OverviewImageStrokesEachLine)
{
    SViewFixture f(QStringLiteral("        abcdefghijklmnopqrst\n\n\tx\nmarked\n"));
    SFakeFrameHost host;
    host.overviewWidth = 52;
    f.view->setFrameHost(&host);
    f.engine->setLocalMark(0, STextPos(4, 0));
    f.view->buildOverviewBitmap();
    const QImage img = f.view->overviewBitmap();
    ASSERT_EQ(img.size(), QSize(40, 4));
    const QRgb bg = colorFromRef(uint32_t(f.ts->ints[TI::olimgBgColor])).rgb();
    using Runs = std::vector<std::pair<int, int>>;
    EXPECT_EQ(strokesOf(img, 0, bg), (Runs{{2, 7}}));  // columns 9 to 28
    EXPECT_EQ(strokesOf(img, 1, bg), (Runs{{0, 0}}));
    const int tab = f.ts->ints[TI::tabWidth];
    EXPECT_EQ(strokesOf(img, 2, bg), (Runs{{tab / 4, (tab + 1) / 4}}));
    EXPECT_EQ(strokesOf(img, 3, bg), (Runs{{0, 1}}));
    EXPECT_EQ(img.pixel(0, 3), colorFromRef(uint32_t(f.ts->ints[TI::olimgMarkColor])).rgb());
    EXPECT_EQ(img.pixel(2, 0), colorFromRef(uint32_t(f.ts->ints[TI::olimgTextColor])).rgb());
    // Not invalidated: not rebuilt, whatever changed.
    host.overviewWidth = 30;
    f.view->buildOverviewBitmap();
    EXPECT_EQ(f.view->overviewBitmap().width(), 40);
    f.view->invalidateOverviewImage();
    f.view->buildOverviewBitmap();
    EXPECT_EQ(f.view->overviewBitmap().width(), 18);
    f.ts->bools[TB::outlineImage] = false;
    f.view->invalidateOverviewImage();
    f.view->buildOverviewBitmap();
    EXPECT_TRUE(f.view->overviewBitmap().isNull());
}

// More layout lines than 32000 rows: every second line of 64000 is drawn.
TEST(ZnViewPaint, OverviewImageOfManyLinesHas32000Rows)
{
    QString text;
    for (int i = 0; i < 32000; ++i)
        text += QStringLiteral("x\n        x\n");
    SViewFixture f(text);
    SFakeFrameHost host;
    host.overviewWidth = 52;
    f.view->setFrameHost(&host);
    ASSERT_EQ(f.view->lineMgr()->lineCount(), 64000);
    f.view->buildOverviewBitmap();
    const QImage img = f.view->overviewBitmap();
    ASSERT_EQ(img.height(), 32000);
    const QRgb bg = colorFromRef(uint32_t(f.ts->ints[TI::olimgBgColor])).rgb();
    // Lines 1, 3, 5, ... (all at the left edge) are the ones drawn.
    int indented = 0;
    for (int row = 0; row < img.height(); ++row)
        if (img.pixel(0, row) == bg)
            ++indented;
    EXPECT_EQ(indented, 0);
}

// The matches of the highlighted search are drawn over the text strokes in
// "olimgMhltColor", four columns to a pixel; none with "olimgHighlightMatch"
// off; an empty match ends the line's search.
TEST(ZnViewPaint, OverviewImageDrawsSearchMatches)
{
    // Line 1: matches at columns 9-16 and 25-32; line 2: none; line 3: one
    // match whose end is past the image's width.
    SViewFixture f(QStringLiteral("        abcdefgh        abcdefgh\nxyz\n") + QString(40, QLatin1Char(' '))
                   + QStringLiteral("abcdefgh\n"));
    SFakeFrameHost host;
    host.overviewWidth = 12 + 11;
    f.view->setFrameHost(&host);
    const QRgb bg = colorFromRef(uint32_t(f.ts->ints[TI::olimgBgColor])).rgb();
    const QRgb text = colorFromRef(uint32_t(f.ts->ints[TI::olimgTextColor])).rgb();
    const QRgb hit = colorFromRef(uint32_t(f.ts->ints[TI::olimgMhltColor])).rgb();
    ASSERT_NE(hit, text);
    using Runs = std::vector<std::pair<int, int>>;
    struct SCase {
        const char *pattern;
        uint32_t flags;
        bool on;
        Runs row0, row2;  // pixels in the match colour
    };
    const SCase cases[] = {
        {"abcdefgh", 0, true, Runs{{2, 4}, {6, 8}}, Runs{{10, 10}}},
        {"ABCDEFGH", 0x2, true, Runs{{2, 4}, {6, 8}}, Runs{{10, 10}}},
        {"abcdefgh", 0, false, Runs{}, Runs{}},
        {"efgh +a", 0x1, true, Runs{{3, 6}}, Runs{}},
        {"q*", 0x1, true, Runs{}, Runs{}},  // an empty match at the start
        {"xyz", 0, true, Runs{}, Runs{}},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.pattern);
        CSearchPattern pattern;
        ASSERT_TRUE(pattern.setPattern(QString::fromLatin1(c.pattern), c.flags));
        f.view->setMatchHighlight(&pattern);
        f.ts->bools[TB::olimgHighlightMatch] = c.on;
        f.view->invalidateOverviewImage();
        f.view->buildOverviewBitmap();
        const QImage img = f.view->overviewBitmap();
        ASSERT_EQ(img.size(), QSize(11, 3));
        auto hits = [&](int row) {
            Runs runs;
            for (int x = 0; x < img.width(); ++x) {
                if (img.pixel(x, row) != hit)
                    continue;
                if (!runs.empty() && runs.back().second == x - 1)
                    runs.back().second = x;
                else
                    runs.emplace_back(x, x);
            }
            return runs;
        };
        EXPECT_EQ(hits(0), c.row0);
        EXPECT_EQ(hits(2), c.row2);
        // The text stroke stays under and between the matches.
        EXPECT_EQ(strokesOf(img, 0, bg), (Runs{{2, 8}}));
        if (c.row0.size() == 2) {
            EXPECT_EQ(img.pixel(5, 0), text);
        }
        const bool xyz = std::string(c.pattern) == "xyz" && c.on;
        EXPECT_EQ(img.pixel(0, 1), xyz ? hit : text);
    }
    f.view->setMatchHighlight(nullptr);
    f.ts->bools[TB::olimgHighlightMatch] = false;
}

// Line 100,000 of 100,000 falls past the last of the 32000 rows when rounded;
// it is drawn on the last row.
TEST(ZnViewPaint, OverviewImageKeepsTheLastLineInBounds)
{
    QString text;
    text.reserve(200010);
    for (int i = 1; i < 100000; ++i)
        text += QStringLiteral("x\n");
    text += QStringLiteral("        x");
    SViewFixture f(text);
    SFakeFrameHost host;
    host.overviewWidth = 52;
    f.view->setFrameHost(&host);
    ASSERT_EQ(f.view->lineMgr()->lineCount(), 100000);
    f.view->buildOverviewBitmap();
    const QImage img = f.view->overviewBitmap();
    ASSERT_EQ(img.height(), 32000);
    const QRgb text1 = colorFromRef(uint32_t(f.ts->ints[TI::olimgTextColor])).rgb();
    EXPECT_EQ(img.pixel(2, 31999), text1);
    EXPECT_EQ(img.pixel(0, 31999), text1);  // line 99,997
}

namespace {

// A document for the overview's edit tests: plain, indented, Japanese,
// heading and match lines by turns.
QString overviewDocument(int lines)
{
    QString text;
    text.reserve(lines * 24);
    const QString kinds[5] = {QStringLiteral("■見出し\n"),
                              QStringLiteral("plain words\n"),
                              QStringLiteral("\t日本語の行です\n"),
                              QStringLiteral("    xx abc yy abc\n"),
                              QStringLiteral("x\n")};
    for (int i = 1; i <= lines; ++i) {
        if (i % 5 == 1)
            text += QString(i % 13, QLatin1Char(' '));
        text += kinds[i % 5];
    }
    return text;
}

// One edit of a logical line: units from … to (-1: the line's end) become
// text; or with a mark, the line gets it ('a'-'z' local, 'A'-'Z' global, a
// space clears the marks on the line) as the vi "m" command sets it: without
// telling the overview picture.
struct SOverviewEdit {
    int line;
    int from, to;
    const char *text;
    char mark = 0;
};

void editLine(CZnView &v, const SOverviewEdit &edit)
{
    if (edit.mark) {
        CEditEngine *e = v.getEditEngine();
        const STextPos at(edit.line, 0);
        if (edit.mark == ' ')
            e->clearMarksAt(at);
        else if (edit.mark >= 'A' && edit.mark <= 'Z')
            setGlobalMark(edit.mark - 'A', at, QStringLiteral("overview.txt"), e);
        else
            e->setLocalMark(edit.mark - 'a', at);
        return;
    }
    CViewLineMgr &m = *v.lineMgr();
    QString now = v.getEngineLines()->lineString(edit.line);
    while (now.endsWith(QLatin1Char('\n')) || now.endsWith(QLatin1Char('\r')))
        now.chop(1);
    const int to = edit.to < 0 ? int(now.size()) : edit.to;
    SLayoutPos from = m.toLayout(STextPos(edit.line, edit.from));
    if (to > edit.from) {
        ASSERT_TRUE(m.deleteText(from, m.toLayout(STextPos(edit.line, to))));
    }
    if (*edit.text) {
        SLayoutPos at = m.toLayout(STextPos(edit.line, edit.from));
        ASSERT_TRUE(m.insertText(at, QString::fromUtf8(edit.text)));
    }
}

}  // namespace

// An edit that keeps the number of lines draws only its lines' rows of the
// overview image again, and they come out as the whole build draws them:
// after every step the image equals one drawn whole for the same text,
// pixel for pixel (cleared rows, headings made and unmade, the letter
// mark, matches that appear and go, rows shared by several lines of a
// scaled image, lines not drawn at all, wrapped lines that gain a part).
TEST(ZnViewPaint, OverviewImageOfAnEditDrawsItsRowsAsTheWholeBuild)
{
    struct SCase {
        const char *name;
        int lines;
        int wrapAt;                                     // 0: no wrapping
        std::vector<std::vector<SOverviewEdit>> steps;  // the edits before each build
    };
    const SCase cases[] = {
        {"short document",
         200,
         0,
         {{{11, 0, 0, "q"}},                      // a typed character
          {{12, 0, -1, ""}},                      // the text of a line deleted
          {{21, 0, 0, "■"}},                      // a heading made
          {{25, 0, 3, ""}},                       // and one unmade
          {{7, 0, 0, "abc "}},                    // the letter-marked line: a match appears
          {{13, 7, 10, ""}, {33, 7, 10, "ABC"}},  // matches go, two lines before one build
          {{7, 0, 4, ""}, {7, 0, 0, "z"}},
          {{9, 0, 0, "", 'b'}},                       // a mark set, nothing else changed
          {{7, 0, 0, "", 'a'}, {16, 0, 0, "", 'a'}},  // moved: the line it left loses it
          {{16, 0, 0, "", ' '}},                      // cleared
          {{32, 0, 0, "", 'C'}},                      // a global mark
          {{43, 0, 0, "", 'C'}, {44, 0, 0, "w"}},     // moved along with an edit
          {{21, 0, 0, "", 'd'}}}},                    // on a heading: stays the heading's
        {"32,000 rows for 40,000 lines: neighbours share rows",
         40000,
         0,
         {{{2, 0, -1, ""}},
          {{3, 0, -1, "                x"}},  // shares its row with line 4
          {{20001, 0, 0, "■"}},
          {{3, 0, 0, "", 'e'}},  // its row holds line 4 too
          {{39999, 0, -1, "                                abc"}},
          {{40000, 0, 1, ""}}}},
        {"every second line of 70,001 drawn",
         70001,
         0,
         {{{3, 0, -1, ""}},                                     // a line drawn
          {{4, 0, 0, "                  long line with abc"}},  // a line not drawn
          {{35001, 0, 3, ""}},
          {{6, 0, 0, "", 'f'}, {9, 0, 0, "", 'g'}},  // one line drawn, one not
          {{70001, 0, -1, ""}}}},
        {"wrapped after 20 columns",
         60,
         20,
         {{{3, 0, 0, "q"}},
          {{3, 0, 0, "a line long enough to take another part abc"}},  // one part more
          {{3, 0, 1, "Z"}, {12, 1, 2, "本"}},                          // parts kept
          {{3, 0, 0, "", 'h'}},  // a line of three parts: its first one
          {{3, 0, -1, "abc"}},   // fewer parts
          {{11, 0, 0, "■"}},
          {{20, 0, -1, ""}}}},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        SViewFixture f(overviewDocument(c.lines));
        if (c.wrapAt) {
            f.ts->enums[TE::layout] = LayoutLength;
            f.ts->ints[TI::lineLength] = c.wrapAt;
            f.view->applyTypeSettings();
        }
        SFakeFrameHost host;
        host.overviewWidth = 12 + 30;
        f.view->setFrameHost(&host);
        f.engine->setLocalMark(0, STextPos(7, 0));
        CSearchPattern pattern;
        ASSERT_TRUE(pattern.setPattern(QStringLiteral("abc"), 0));
        f.view->setMatchHighlight(&pattern);
        f.ts->bools[TB::olimgHighlightMatch] = true;
        f.view->invalidateOverviewImage();
        f.view->buildOverviewBitmap();
        ASSERT_FALSE(f.view->overviewBitmap().isNull());
        for (size_t step = 0; step < c.steps.size(); ++step) {
            SCOPED_TRACE(step);
            const int count = f.view->lineMgr()->lineCount();
            for (const SOverviewEdit &e : c.steps[step]) {
                editLine(*f.view, e);
                if (!e.mark)
                    f.view->invalidateOverviewLines(e.line, e.line);
            }
            if (c.wrapAt == 0) {
                ASSERT_EQ(f.view->lineMgr()->lineCount(), count);
            }
            f.view->buildOverviewBitmap();
            const QImage edited = f.view->overviewBitmap().copy();
            f.view->invalidateOverviewImage();
            f.view->buildOverviewBitmap();
            const QImage whole = f.view->overviewBitmap();
            ASSERT_EQ(edited.size(), whole.size());
            for (int row = 0; row < whole.height(); ++row)
                ASSERT_EQ(0, memcmp(edited.constScanLine(row), whole.constScanLine(row), size_t(whole.bytesPerLine())))
                    << "row " << row;
        }
        f.view->setMatchHighlight(nullptr);
        for (int i = 0; i < GlobalMarkCount; ++i)
            if (SMarkEntry *g = getGlobalMark(i); g && g->engine == f.engine.get())
                *g = SMarkEntry{};
    }
}

// In the cell view a cell made wider moves the cells of the lines below it
// in its table: the picture after the edit is the one drawn whole.
TEST(ZnViewPaint, OverviewImageOfACellViewEditIsTheWholeOne)
{
    SViewFixture f(QStringLiteral("a,b\nccc,dddd\ne,f\n"), QStringLiteral("CSV"));
    f.ts->bools[TB::ViewCSVMode] = true;
    f.view->applyTypeSettings();
    SFakeFrameHost host;
    host.overviewWidth = 12 + 30;
    f.view->setFrameHost(&host);
    f.view->buildOverviewBitmap();
    const QImage before = f.view->overviewBitmap().copy();
    editLine(*f.view, {1, 0, 1, "aaaaaaaaaaaaaaaaaaaaaaaa"});
    f.view->invalidateOverviewLines(1, 1);
    f.view->buildOverviewBitmap();
    const QImage edited = f.view->overviewBitmap().copy();
    f.view->invalidateOverviewImage();
    f.view->buildOverviewBitmap();
    EXPECT_NE(before.copy(0, 1, before.width(), 1), f.view->overviewBitmap().copy(0, 1, before.width(), 1));
    EXPECT_EQ(edited, f.view->overviewBitmap());
}

// Only the rows told are drawn again: a line changed without telling keeps
// its old row, while the picture is drawn whole when what it is drawn from
// changed since (the number of layout lines, the width, the pattern).
TEST(ZnViewPaint, OverviewImageDrawsOnlyTheToldRowsWhileItsBasisHolds)
{
    struct SCase {
        const char *name;
        std::function<void(CZnView &, SFakeFrameHost &, CSearchPattern &)> change;
        bool whole;
    };
    const SCase cases[] = {
        {"nothing else", [](CZnView &, SFakeFrameHost &, CSearchPattern &) {}, false},
        {"a line more",
         [](CZnView &v, SFakeFrameHost &, CSearchPattern &) {
             editLine(v, {40, 0, -1, "new\nline"});
         },
         true},
        {"another width",
         [](CZnView &, SFakeFrameHost &host, CSearchPattern &) { host.overviewWidth = 12 + 29; },
         true},
        {"another pattern",
         [](CZnView &, SFakeFrameHost &, CSearchPattern &p) { ASSERT_TRUE(p.setPattern(QStringLiteral("xx"), 0)); },
         true},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        SViewFixture f(overviewDocument(40));
        SFakeFrameHost host;
        host.overviewWidth = 12 + 30;
        f.view->setFrameHost(&host);
        CSearchPattern pattern;
        ASSERT_TRUE(pattern.setPattern(QStringLiteral("abc"), 0));
        f.view->setMatchHighlight(&pattern);
        f.ts->bools[TB::olimgHighlightMatch] = true;
        f.view->buildOverviewBitmap();
        const QImage before = f.view->overviewBitmap().copy();
        editLine(*f.view, {1, 0, -1, ""});    // untold
        editLine(*f.view, {3, 0, 4, "abc"});  // told
        c.change(*f.view, host, pattern);
        f.view->invalidateOverviewLines(3, 3);
        f.view->buildOverviewBitmap();
        const QImage after = f.view->overviewBitmap();
        auto sameRow = [&](int row) {
            return before.width() == after.width()
                   && memcmp(before.constScanLine(row), after.constScanLine(row), size_t(before.bytesPerLine())) == 0;
        };
        EXPECT_FALSE(sameRow(2));
        EXPECT_EQ(sameRow(0), !c.whole);
        f.view->setMatchHighlight(nullptr);
    }
}

// The page turn: armed once by the application, started by a page down that
// scrolls, drawn leaning back from the bottom edge and over after 85 degrees.
TEST(ZnViewPaint, PageTurnRunsOnceAfterAPageDown)
{
    QString text;
    for (int i = 1; i <= 60; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    SViewFixture f(text, QStringLiteral("TXT"), QSize(200, 120));
    CZnView &v = *f.view;
    int asked = 0;
    bool armed = true;
    SFakeAppHost host;
    host.pageTurnRequest = [&] {
        ++asked;
        const bool a = armed;
        armed = false;
        return a;
    };
    CZnView::setAppHost(&host);
    // A page down that extends the selection does not turn the page.
    EXPECT_TRUE(v.runCommand(ID_PAGE_DOWN_EXTEND));
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(v.runCommand(ID_PAGE_DOWN));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(v.pageTurnRunning());
    ZN_EXPECT_EVENTUALLY(!v.pageTurnRunning(), 3000);
    // The request is spent: the next page down scrolls without a turn.
    EXPECT_TRUE(v.runCommand(ID_PAGE_DOWN));
    EXPECT_FALSE(v.pageTurnRunning());
    CZnView::setAppHost(nullptr);

    // Frames: at 5 degrees the page is nearly flat on the bottom edge, at 85
    // nearly upright; the rows above it show the workspace.
    const QImage page = v.renderImage();
    const QColor workspace(171, 171, 171);
    const int W = page.width(), H = page.height();
    const struct {
        int degrees;
        int workspaceRowsAtLeast;
    } frames[] = {{5, H - 2}, {45, H * 70 / 100}, {85, H * 8 / 100}};
    for (const auto &fr : frames) {
        SCOPED_TRACE(fr.degrees);
        QImage window(page.size(), QImage::Format_RGB32);
        window.fill(Qt::magenta);
        QPainter p(&window);
        v.blitPageTurn(p, page, fr.degrees);
        p.end();
        EXPECT_EQ(countColour(window, QRect(0, 0, W, fr.workspaceRowsAtLeast), workspace), W * fr.workspaceRowsAtLeast);
        EXPECT_EQ(countColour(window, QRect(0, 0, W, H), Qt::magenta), 0);
        // Page rows are drawn narrower than the window, centred.
        if (fr.degrees > 5) {
            EXPECT_LT(countColour(window, QRect(0, H - 1, W, 1), workspace), W);
        }
    }
}

// Rows painted again into the kept image after the match pattern changed
// show what a whole paint shows there: a band running on from the row
// above as well as the rows' own bands. Rows above the region keep what the
// first paint left.
TEST(ZnViewPaint, RowsPaintedAgainMatchAWholePaint)
{
    struct SCase {
        const char *name;
        const char16_t *before;
        const char16_t *after;
        std::vector<int> rows;  // layout lines painted again
    };
    const std::vector<SCase> cases = {
        {"band grows on its own row", u"two", u"two thr", {1}},
        {"band runs on into the next part only", u"one", u"two thr", {2}},
        {"rows apart", u"b", u"here", {3, 5}},
        {"band goes", u"a-b", u"zzz", {3}},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        SViewFixture f(
            QStringLiteral("one two three\na-b-c\nstop here\n"), QStringLiteral("TXT"), QSize(200, 96), true);
        f.ts->enums[TE::layout] = LayoutLength;
        f.ts->ints[TI::lineLength] = 8;
        f.view->applyTypeSettings();
        f.view->setActiveView(false);  // no caret blink state in the way
        CSearchPattern pattern;
        ASSERT_TRUE(pattern.setPattern(QString::fromUtf16(c.before), 0));
        f.view->setMatchHighlight(&pattern, true);
        // (The screen is the kept rows with the caret's line drawn over them.)
        f.view->renderRows(QRegion());
        const QImage first = f.view->screenImage();
        ASSERT_TRUE(pattern.setPattern(QString::fromUtf16(c.after), 0));
        QRegion region;
        for (int line : c.rows)
            region += QRect(0, f.view->lineToY(line), first.width(), f.view->lineHeight());
        f.view->renderRows(region);
        const QImage partial = f.view->screenImage();
        const QImage whole = f.view->renderImage();
        for (const QRect &r : region)
            EXPECT_EQ(differingPixels(partial.copy(r), whole.copy(r)), 0) << r.y();
        // Above the first row painted again nothing was drawn.
        const QRect above(0, 0, first.width(), region.boundingRect().top());
        EXPECT_EQ(differingPixels(partial.copy(above), first.copy(above)), 0);
        f.view->setMatchHighlight(nullptr);
    }
}

// A search step repaints only the rows whose matches changed, compared
// once just before the window paints: steps typed faster than the window
// paints are compared once, against what is on the screen.
TEST(ZnViewPaint, SearchStepsRepaintTheRowsWhoseMatchesChangedAtTheNextPaint)
{
    SViewFixture f(
        QStringLiteral("xa one\nxb two\nnone\nxa three\nxb four\nnone\n"), QStringLiteral("TXT"), QSize(320, 200));
    f.view->setActiveView(false);
    QApplication::processEvents();
    struct SPaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    } counter;
    f.view->viewport()->installEventFilter(&counter);
    CSearchPattern pattern;
    ASSERT_TRUE(pattern.setPattern(QStringLiteral("x[ab]"), 0x1));
    f.view->setMatchHighlight(&pattern);
    f.view->redraw();
    QApplication::processEvents();
    ASSERT_GT(counter.paints, 0);
    const qint64 allRows = f.view->lastPaintStats().rows;
    ASSERT_GE(allRows, 6);

    struct SStep {
        std::vector<const char *> patterns;  // set one after another before the window paints
        int paints;                          // paints that follow
        qint64 rows;                         // rows the paint drew
    };
    const SStep steps[] = {
        {{"xa"}, 1, 2},             // the "xb" rows lose their band
        {{"xq", "xa"}, 0, 0},       // back to what the screen shows: nothing to draw
        {{"xb t", "x[ab]"}, 1, 2},  // against the screen only the "xb" rows change
    };
    for (const SStep &s : steps) {
        for (const char *p : s.patterns) {
            ASSERT_TRUE(pattern.setPattern(QString::fromLatin1(p), 0x1));
            f.view->updateChangedMatchRows(false);
        }
        const int before = counter.paints;
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(counter.paints - before, s.paints) << s.patterns.back();
        if (s.paints > 0) {
            EXPECT_EQ(f.view->lastPaintStats().rows, s.rows) << s.patterns.back();
        }
    }
    f.view->setMatchHighlight(nullptr);
}

// An edit or a caret move repaints, at the window's next paint, the rows it
// changed (the caret's old and new rows among them) and leaves the others
// as they are: the kept image then equals a whole paint.
TEST(ZnViewPaint, EditsAndCaretMovesRepaintOnlyTheRowsTheyChange)
{
    struct SCase {
        const char *name;
        std::function<void(SViewFixture &)> change;
        qint64 mostRows;  // rows the paint may draw (-1: any)
    };
    const std::vector<SCase> cases = {
        {"nothing changed", [](SViewFixture &f) { f.view->redraw(); }, 0},
        // Its old and new cells alone, copied from the kept rows with the
        // caret drawn over them (no row is drawn again).
        {"caret along its row",
         [](SViewFixture &f) {
             f.core().setCursorPos(SLayoutPos(1, 4));
             f.view->redraw();
         },
         2},
        {"caret down",
         [](SViewFixture &f) {
             f.core().setCursorPos(SLayoutPos(2, 0));
             f.view->redraw();
         },
         4},
        // By the cursor keys, which ask for the caret's old cells and its
        // line: no more is painted or sent.
        {"caret key along its row",
         [](SViewFixture &f) { f.core().moveCursorByKey(ViewKey::Right, false, false, false, 3); },
         2},
        {"caret key down", [](SViewFixture &f) { f.core().moveCursorByKey(ViewKey::Down, false, false, false, 1); }, 4},
        {"character typed",
         [](SViewFixture &f) {
             STextPos at(3, 2);
             f.engine->insertAndUpdate(at, QStringLiteral("x"));
             f.core().setCursorPos(SLayoutPos(3, 3));
         },
         4},
        {"comment opened",
         [](SViewFixture &f) {
             STextPos at(4, 0);
             f.engine->insertAndUpdate(at, QStringLiteral("/*"));
             f.core().setCursorPos(SLayoutPos(4, 2));
         },
         -1},
        {"scrolled by a row", [](SViewFixture &f) { f.view->setTopLine(1); }, -1},
        {"line deleted",
         [](SViewFixture &f) {
             f.engine->deleteAndUpdate(STextPos(2, 0), STextPos(3, 0));
             f.core().setCursorPos(SLayoutPos(2, 0));
         },
         -1},
    };
    QString text;
    for (int i = 1; i <= 30; ++i)
        text += QStringLiteral("int v%1 = %1; // line\n").arg(i);
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        SViewFixture f(text, QStringLiteral("CPP"), QSize(320, 240), true);
        f.core().setCursorPos(SLayoutPos(1, 1));
        f.view->viewport()->update();
        QApplication::processEvents();
        QApplication::processEvents();
        const qint64 allRows = f.view->lastPaintStats().rows;
        ASSERT_GE(allRows, 12);
        struct SPaintCounter : QObject {
            int paints = 0;
            QRegion region;
            int mostRects = 0;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Paint) {
                    ++paints;
                    region += static_cast<QPaintEvent *>(e)->region();
                    mostRects = std::max(mostRects, int(static_cast<QPaintEvent *>(e)->region().rectCount()));
                }
                return false;
            }
        } counter;
        f.view->viewport()->installEventFilter(&counter);
        c.change(f);
        QApplication::processEvents();
        QApplication::processEvents();
        if (c.mostRows >= 0) {
            EXPECT_LE(counter.paints > 0 ? f.view->lastPaintStats().rows : 0, c.mostRows);
        }
        const std::string name = c.name;
        if (name == "caret along its row" || name == "caret key along its row") {
            // The caret's cells and the ruler's marks, not the row.
            EXPECT_LT(counter.region.boundingRect().width(), 320);
        }
        if (name.rfind("caret", 0) == 0) {
            // Its cells, underlines and the ruler's marks lie close
            // together: sent as one rectangle or two, not one each.
            EXPECT_GT(counter.paints, 0);
            EXPECT_LE(counter.mostRects, 2);
        }
        if (name == "caret key along its row") {
            // The ruler's mark moves in the kept image: nothing is drawn.
            ASSERT_TRUE(f.core().options().ruler);
            EXPECT_EQ(f.view->lastPaintStats().rulerCopies, 0);
            EXPECT_EQ(f.view->lastPaintStats().rows, 0);
        }
        const QImage kept = f.view->screenImage();
        EXPECT_EQ(differingPixels(kept, f.view->renderImage()), 0);
    }
}

// The ruler's scale is copied from the image kept of it: the band equals
// the ruler drawn straight onto a device the copy is not made for, at every
// caret column and horizontal scroll, kept or drawn anew.
TEST(ZnViewPaint, TheKeptRulerScaleIsTheRulerDrawnStraight)
{
    SViewFixture f(QStringLiteral("int a = 1; // ruler\nsecond line of the text\n"), QStringLiteral("CPP"),
                   QSize(300, 100), true);
    CZnView &v = *f.view;
    const QRect band(0, 0, v.viewport()->width(), v.lineHeight());
    for (const int left : {0, 3}) {
        for (const int column : {0, 4, 11}) {
            SCOPED_TRACE(std::to_string(left) + "/" + std::to_string(column));
            v.setLeftColumn(left);
            f.core().setCursorPos(SLayoutPos(1, column));
            QImage straight(v.viewport()->size(), QImage::Format_ARGB32);
            {
                QPainter p(&straight);
                v.paintView(p);
            }
            for (int paint = 0; paint < 2; ++paint) {
                const QImage kept = v.renderImage();
                EXPECT_EQ(v.lastPaintStats().rulerCopies, 1);
                EXPECT_EQ(kept.copy(band), straight.convertToFormat(QImage::Format_RGB32).copy(band));
            }
        }
    }
}

// The caret's row shows what the last f/t character finds: when that
// character changes, or goes, the row is painted again, though the caret
// stays where it was.
TEST(ZnViewPaint, TheCaretRowFollowsTheFindCharacter)
{
    SViewFixture f(QStringLiteral("a-b-c\nx-y\n"), QStringLiteral("TXT"), QSize(240, 80), true);
    f.ts->bools[TB::matchCharBG] = 1;
    f.view->applyTypeSettings();
    char16_t findChar = u'-';
    f.view->paintState.findCharMatches = [&](const QChar *u) { return findChar && u->unicode() == findChar; };
    f.view->paintState.findCharNow = [&] { return char32_t(findChar); };
    f.core().setCursorPos(SLayoutPos(1, 0));
    f.view->viewport()->update();
    QApplication::processEvents();
    QApplication::processEvents();
    for (const char16_t next : {u'b', u'\0', u'-'}) {
        SCOPED_TRACE(int(next));
        findChar = next;
        f.view->redraw();
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(differingPixels(f.view->screenImage(), f.view->renderImage()), 0);
    }
    f.view->paintState.findCharMatches = nullptr;
    f.view->paintState.findCharNow = nullptr;
}

TEST(ZnViewPaint, RowsDrawKeptGlyphsWhenOnlyMatchesOrSelectionChange)
{
    if (!haveJapaneseMonoFont())
        GTEST_SKIP() << "the monospace font with Japanese glyphs is not installed";
    // Kanji, kana, an ideographic space and a tab (drawn as marks), a
    // character outside the basic plane, narrow text between.
    SViewFixture f(QStringLiteral("日本語の文字列を表示する\n\t文字　かな abc 文字\n𠮷野家の文字列です\n"),
                   QStringLiteral("TXT"),
                   QSize(320, 96));
    f.view->setActiveView(false);
    CZnView &v = *f.view;
    const QImage plain = v.renderImage();
    EXPECT_GT(v.lastPaintStats().unitsShaped, 0);
    v.renderImage();
    EXPECT_EQ(v.lastPaintStats().unitsShaped, 0);

    // Only the bands change: the rows draw the glyphs kept from before, and
    // every pixel outside the matches' cells is the plain paint's.
    CSearchPattern pattern;
    ASSERT_TRUE(pattern.setPattern(QStringLiteral("文字"), 0));
    v.setMatchHighlight(&pattern);
    const QImage img = v.renderImage();
    EXPECT_EQ(v.lastPaintStats().unitsShaped, 0);
    // (Drawn through Qt or copied from the characters' tiles.)
    EXPECT_GT(v.lastPaintStats().glyphRuns + v.lastPaintStats().tileCells, 0);
    const QColor band = colorFromRef(uint32_t(f.ts->ints[TI::colorMatched]));
    struct SMatchCells {
        int line, column;
    };
    const SMatchCells matches[] = {{1, 9}, {2, 5}, {2, 20}, {3, 9}};
    QRegion cells;
    for (const SMatchCells &m : matches) {
        const QRect r = cellRect(v, m.line, m.column, 4);
        EXPECT_GT(countColour(img, r, band), r.width() * r.height() / 4) << m.line << ":" << m.column;
        cells += r;
    }
    int outside = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (!cells.contains(QPoint(x, y)) && img.pixel(x, y) != plain.pixel(x, y))
                ++outside;
    EXPECT_EQ(outside, 0);

    // A selection draws its rows again in its colours, from the same glyphs.
    v.setMatchHighlight(nullptr);
    f.core().selectRange(SLayoutPos(1, 2), SLayoutPos(2, 3), true, false);
    const QImage selected = v.renderImage();
    EXPECT_EQ(v.lastPaintStats().unitsShaped, 0);
    const QColor selBg = colorFromRef(uint32_t(f.ts->ints[TI::colorBGSel]));
    EXPECT_GT(countColour(selected, cellRect(v, 1, 5, 2), selBg), 0);
    EXPECT_EQ(countColour(selected, cellRect(v, 1, 1, 4), selBg), 0);
    f.core().cancelSelection();
    f.core().setCursorPos(SLayoutPos(1, 0));
    EXPECT_EQ(v.renderImage(), plain);
}

// A search step that changes only the bands of a row paints only the parts
// of the row where they changed (the rest shows what it would), and the kept
// image then equals a whole paint.
TEST(ZnViewPaint, SearchStepsPaintOnlyWhereTheBandsChanged)
{
    QString text;
    for (int i = 0; i < 8; ++i)
        text += QStringLiteral("ab abc abd\n");
    text += QStringLiteral("xyz\n");
    SViewFixture f(text, QStringLiteral("TXT"), QSize(320, 240));
    f.view->setActiveView(false);
    CZnView &v = *f.view;
    struct SRegionLog : QObject {
        QRegion painted;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint)
                painted += static_cast<QPaintEvent *>(e)->region();
            return false;
        }
    } log;
    v.viewport()->installEventFilter(&log);
    CSearchPattern pattern;
    ASSERT_TRUE(pattern.setPattern(QStringLiteral("ab"), 0));
    v.setMatchHighlight(&pattern);
    v.viewport()->update();
    QApplication::processEvents();
    QApplication::processEvents();

    struct SStep {
        const char *pattern;
        int cells;  // cells of each "ab..." line whose band changed
    };
    const SStep steps[] = {
        {"abc", 2 + 1 + 2},  // "ab" and the "ab" of "abd" lose their bands, "abc" gains its "c"
        {"abd", 3 + 3},      // the band moves from "abc" to "abd"
        {"ab d", 3},         // no match: the band of "abd" goes
        {"ab", 6},           // the bands of every "ab" come
    };
    for (const SStep &s : steps) {
        SCOPED_TRACE(s.pattern);
        ASSERT_TRUE(pattern.setPattern(QString::fromLatin1(s.pattern), 0));
        log.painted = QRegion();
        v.updateChangedMatchRows(false);
        QApplication::processEvents();
        QApplication::processEvents();
        qint64 area = 0;
        for (const QRect &r : log.painted)
            area += qint64(r.width()) * r.height();
        EXPECT_EQ(area, qint64(8) * s.cells * v.charWidth() * v.fontHeight());
        const QImage kept = v.screenImage();
        EXPECT_EQ(kept, v.renderImage());
    }
    v.setMatchHighlight(nullptr);
}

// Lines wrapped to the window: a match that runs on into the next row of its
// line, the line's rows scrolled partly out of the top, the caret's row.
TEST(ZnViewPaint, SearchStepsOnWrappedLinesLeaveTheKeptImageWhole)
{
    QString text;
    for (int i = 0; i < 12; ++i)
        text += QStringLiteral("ab abcdefgh abd ") + QString(i % 4, QLatin1Char('x'))
                + QStringLiteral("abcabcabcabc abd abc\n");
    SViewFixture f(text, QStringLiteral("TXT"), QSize(200, 240), true);
    f.ts->enums[TE::layout] = LayoutFitWidth;
    f.view->applyTypeSettings();
    CZnView &v = *f.view;
    ASSERT_TRUE(v.lineMgr()->isLayoutMode());
    ASSERT_GE(v.lineMgr()->lineCount(), 24);
    f.core().setCursorPos(SLayoutPos(3, 2));
    CSearchPattern pattern;
    ASSERT_TRUE(pattern.setPattern(QStringLiteral("ab"), 0));
    v.setMatchHighlight(&pattern);
    for (int top : {0, 1}) {
        SCOPED_TRACE(top);
        v.setTopLine(top);
        v.viewport()->update();
        QApplication::processEvents();
        QApplication::processEvents();
        for (const char *p : {"abc", "c ab", "abcabcabcabc ab", "b", "zz", "ab"}) {
            SCOPED_TRACE(p);
            ASSERT_TRUE(pattern.setPattern(QString::fromLatin1(p), 0));
            v.updateChangedMatchRows(false);
            QApplication::processEvents();
            QApplication::processEvents();
            const QImage kept = v.screenImage();
            EXPECT_EQ(kept, v.renderImage());
        }
    }
    v.setMatchHighlight(nullptr);
}

namespace {

// What the window shows: the pixels that reached its backing store (the
// offscreen platform's screen), cut to the text area.
QImage shownPixels(CZnView &v)
{
    const QRect area(v.viewport()->mapTo(&v, QPoint(0, 0)), v.viewport()->size());
    const QPixmap shot = v.screen()->grabWindow(v.winId(), area.x(), area.y(), area.width(), area.height());
    return shot.toImage().convertToFormat(QImage::Format_RGB32);
}

// Where two pictures of the window differ (empty: nowhere).
QRect differingArea(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return a.rect() | b.rect();
    QRect r;
    for (int y = 0; y < a.height(); ++y) {
        const auto *p = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *q = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if (p[x] != q[x])
                r |= QRect(x, y, 1, 1);
    }
    return r;
}

void settle()
{
    QApplication::processEvents();
    QApplication::processEvents();
}

void key(SViewFixture &f, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier, int times = 1)
{
    for (int i = 0; i < times; ++i)
        QTest::keyClick(f.view.get(), k, m);
}

void wheel(SViewFixture &f, int delta)
{
    QWidget *vp = f.view->viewport();
    const QPointF at(vp->width() / 2, vp->height() / 2);
    QWheelEvent e(at, vp->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(vp, &e);
}

}  // namespace

// Every way a key changes the window repaints only what it changed (the
// caret's rows, the rows of an edit, of a selection or of match bands, the
// rows a scroll brings in), and what the window then shows is, pixel for
// pixel, what a whole paint of the same state shows: after each step the
// screen equals a paint of everything, and at the end a forced repaint of
// everything changes no pixel.
TEST(ZnViewPaint, KeysLeaveTheScreenAsAWholePaintWould)
{
    if (!haveJapaneseMonoFont())
        GTEST_SKIP() << "the monospace font with Japanese glyphs is not installed";
    using SStep = std::function<void(SViewFixture &)>;
    struct SText {
        const char *name;
        QString text;
        const char *type;
        std::function<void(SViewFixture &)> setUp;
    };
    QString code, japanese, tabs, headings, csv, wrapped;
    for (int i = 1; i <= 40; ++i) {
        code += QStringLiteral("int f%1(int a) { return g(a[%1]) + (a - 1); } // line\n").arg(i);
        japanese += QStringLiteral("日本語の文字列%1を表示する\tかな abc　文字（全角）と半角の混ざった長い行です。ここまで\n")
                        .arg(i);
        tabs += QStringLiteral("\tx%1\t=\ty;\t\t// tab\n").arg(i);
        headings += i % 5 == 1 ? QStringLiteral("■見出し%1\n").arg(i) : QStringLiteral("text %1 abc\n").arg(i);
        csv += i % 10 == 1 ? QStringLiteral("#name,value,note\n") : QStringLiteral("a%1,%1,\"x,y\"\n").arg(i);
        wrapped += QStringLiteral("word%1 abc def ghi jkl mno pqr stu vwx yz 文字 abc def\n").arg(i);
    }
    const std::vector<SText> texts = {
        {"ascii", code, "CPP", {}},
        {"japanese", japanese, "TXT", {}},
        {"tabs", tabs, "TXT",
         [](SViewFixture &f) {
             f.ts->bools[TB::viewTab] = 1;
             f.view->applyTypeSettings();
         }},
        {"folds", headings, "TXT",
         [](SViewFixture &f) {
             f.ts->bools[TB::drawClExButton] = 1;
             f.view->applyTypeSettings();
             f.view->foldRegions(1, false);
         }},
        {"csv cells", csv, "CSV",
         [](SViewFixture &f) {
             f.ts->bools[TB::ViewCSVMode] = 1;
             f.view->applyTypeSettings();
         }},
        {"wrapped", wrapped, "TXT",
         [](SViewFixture &f) {
             f.ts->enums[TE::layout] = LayoutFitWidth;
             f.view->applyTypeSettings();
         }},
    };
    struct SSequence {
        const char *name;
        std::vector<SStep> steps;
    };
    auto pattern = std::make_shared<CSearchPattern>();
    auto search = [pattern](const char16_t *p) -> SStep {
        return [pattern, p](SViewFixture &f) {
            if (!p) {
                f.view->setMatchHighlight(nullptr);
                f.view->redraw();
                return;
            }
            // As the search line does: the view keeps the pattern, whose
            // every step asks for the rows whose bands changed.
            ASSERT_TRUE(pattern->setPattern(QString::fromUtf16(p), 0));
            if (f.view->shownMatchPattern() != pattern.get())
                f.view->setMatchHighlight(pattern.get());
            f.view->updateChangedMatchRows(false);
        };
    };
    auto shape = [](EViMode mode) -> SStep { return [mode](SViewFixture &f) { f.view->setViMode(mode); }; };
    const std::vector<SSequence> sequences = {
        {"cursor moves",
         {[](SViewFixture &f) { key(f, Qt::Key_Right, {}, 3); }, [](SViewFixture &f) { key(f, Qt::Key_Down, {}, 2); },
          [](SViewFixture &f) { key(f, Qt::Key_End); }, [](SViewFixture &f) { key(f, Qt::Key_Up); },
          [](SViewFixture &f) { key(f, Qt::Key_Home); }, [](SViewFixture &f) { key(f, Qt::Key_Right, {}, 11); }}},
        {"typing",
         {[](SViewFixture &f) { key(f, Qt::Key_Down); }, [](SViewFixture &f) { QTest::keyClicks(f.view.get(), "ab"); },
          [](SViewFixture &f) { QTest::keyClicks(f.view.get(), "{"); },
          [](SViewFixture &f) { key(f, Qt::Key_Backspace, {}, 2); },
          [](SViewFixture &f) { key(f, Qt::Key_Return); }, [](SViewFixture &f) { key(f, Qt::Key_Backspace); }}},
        {"search highlight",
         {search(u"a"), search(u"ab"), search(u"文字"), search(u"b"), search(u"zzz"), search(u"a"), search(nullptr)}},
        {"scrolling",
         {[](SViewFixture &f) { f.view->setTopLine(1); }, [](SViewFixture &f) { f.view->setTopLine(3); },
          [](SViewFixture &f) { wheel(f, -120); }, [](SViewFixture &f) { wheel(f, 120); },
          [](SViewFixture &f) { f.view->setTopLine(2); }, [](SViewFixture &f) { key(f, Qt::Key_Down, {}, 12); },
          [](SViewFixture &f) { f.view->setTopLine(0); }}},
        // Whole new pages: the ruler the kept image shows is copied while
        // the caret keeps its column, drawn again where its mark moved.
        {"page turns",
         {[](SViewFixture &f) { key(f, Qt::Key_PageDown); }, [](SViewFixture &f) { key(f, Qt::Key_PageDown); },
          [](SViewFixture &f) { key(f, Qt::Key_Right, {}, 3); }, [](SViewFixture &f) { key(f, Qt::Key_PageUp); },
          [](SViewFixture &f) { key(f, Qt::Key_PageDown); }, [](SViewFixture &f) { f.view->setLeftColumn(2); },
          [](SViewFixture &f) { key(f, Qt::Key_PageUp); }, [](SViewFixture &f) { key(f, Qt::Key_PageDown); }}},
        {"selection",
         {[](SViewFixture &f) { key(f, Qt::Key_Right, Qt::ShiftModifier, 4); },
          [](SViewFixture &f) { key(f, Qt::Key_Down, Qt::ShiftModifier); },
          [](SViewFixture &f) { key(f, Qt::Key_Left, Qt::ShiftModifier, 2); },
          [](SViewFixture &f) { key(f, Qt::Key_Right); }}},
        {"caret shapes and blink",
         {shape(EViMode::Command), [](SViewFixture &f) { key(f, Qt::Key_Right, {}, 2); },
          [](SViewFixture &f) { f.view->onBlinkTimer(false); }, [](SViewFixture &f) { key(f, Qt::Key_Down); },
          [](SViewFixture &f) { f.view->onBlinkTimer(false); }, [](SViewFixture &f) { f.view->onBlinkTimer(true); },
          shape(EViMode::Overwrite), [](SViewFixture &f) { key(f, Qt::Key_Right, {}, 8); },
          shape(EViMode::Insert), [](SViewFixture &f) { key(f, Qt::Key_Left); }}},
        {"folding at the caret",
         {[](SViewFixture &f) { key(f, Qt::Key_Down); }, [](SViewFixture &f) { f.view->foldRegions(0, false); },
          [](SViewFixture &f) { key(f, Qt::Key_Down, {}, 2); }, [](SViewFixture &f) { f.view->unfoldAll(); },
          [](SViewFixture &f) { key(f, Qt::Key_Up); }}},
    };
    CGlobalSettings &g = globals();
    const int savedRuler = g.bools[GB::ruler], savedCmd = g.enums[GE::cusorCmd], savedRep = g.enums[GE::cusorRep];
    g.enums[GE::cusorCmd] = CaretHalfChar;
    g.enums[GE::cusorRep] = CaretFullChar;
    // Steps painted in part (not by a whole paint), by text and by sequence.
    std::map<std::string, int> partialByText, partialBySequence;
    for (const bool ruler : {true, false}) {
        g.bools[GB::ruler] = ruler;
        for (const SText &t : texts) {
            for (const SSequence &s : sequences) {
                SCOPED_TRACE(std::string(t.name) + ", " + s.name + (ruler ? ", ruler" : ""));
                SViewFixture f(t.text, QString::fromLatin1(t.type), QSize(360, 220), ruler);
                if (t.setUp)
                    t.setUp(f);
                f.core().setCursorPos(SLayoutPos(1, 0));
                f.view->setFocus();
                f.view->viewport()->update();
                settle();
                // A whole paint goes onto the window's pixels; the steps
                // after it go by the kept image read back from there.
                EXPECT_EQ(f.view->lastPaintStats().screenPaints, 1);
                SPaintLog log;
                f.view->viewport()->installEventFilter(&log);
                const QRegion everything(f.view->viewport()->rect());
                int partialPaints = 0;
                qint64 rulerCopies = 0, rowsAhead = 0;
                for (size_t i = 0; i < s.steps.size(); ++i) {
                    log.reset();
                    // The pages a turn would show, painted as the idle view
                    // paints them (the one below, then the one above).
                    f.view->keepPagesAhead();
                    f.view->keepPagesAhead();
                    s.steps[i](f);
                    settle();
                    rulerCopies += f.view->lastPaintStats().rulerCopies;
                    rowsAhead += f.view->lastPaintStats().rowsAhead;
                    if (!log.painted.isEmpty() && !everything.subtracted(log.painted).isEmpty())
                        ++partialPaints;
                    const QImage shown = shownPixels(*f.view);
                    const QImage whole = f.view->renderImage();
                    const QRect d = differingArea(shown, whole);
                    EXPECT_TRUE(d.isEmpty()) << "step " << i << ": pixels differ in " << d.x() << "," << d.y() << " "
                                             << d.width() << "x" << d.height();
                    if (!d.isEmpty()) {
                        shown.save(QDir::tempPath() + QStringLiteral("/repaint-shown.png"));
                        whole.save(QDir::tempPath() + QStringLiteral("/repaint-whole.png"));
                        break;
                    }
                }
                // (The folded text fits the view: its pages do not turn.)
                const std::string text = t.name;
                if (std::string(s.name) == "page turns" && (text == "ascii" || text == "japanese")) {
                    if (ruler) {
                        EXPECT_GT(rulerCopies, 0);
                    }
                    EXPECT_GT(rowsAhead, 0);
                }
                partialByText[t.name] += partialPaints;
                partialBySequence[s.name] += partialPaints;
                const QImage before = shownPixels(*f.view);
                f.view->viewport()->update();
                settle();
                EXPECT_TRUE(differingArea(before, shownPixels(*f.view)).isEmpty());
            }
        }
    }
    // The table look paints whole: a cell is as wide as its column over the
    // whole block.
    for (const auto &[text, n] : partialByText)
        if (text != "csv cells") {
            EXPECT_GT(n, 0) << text;
        }
    for (const auto &[sequence, n] : partialBySequence)
        EXPECT_GT(n, 0) << sequence;
    g.bools[GB::ruler] = savedRuler;
    g.enums[GE::cusorCmd] = savedCmd;
    g.enums[GE::cusorRep] = savedRep;
}

// The page a page turn shows next is painted while the view waits for
// keys; the turn copies the rows it holds as they stand and paints the
// rest: a line of it edited since, the rows a match band now marks, and
// everything once the type's settings changed. What the window shows
// after the turn is a whole paint of the state it turned to.
TEST(ZnViewPaint, APageTurnCopiesTheRowsPaintedAheadThatStillStand)
{
    // Pages of lines that differ all along them, and pages alike but for
    // the line numbers and a word now and then: a turn to one of those
    // paints only where it differs from the page it leaves.
    QString varied, alike;
    for (int i = 1; i <= 120; ++i) {
        varied += QStringLiteral("line %1 of the text 日本語\t%2\n").arg(i).arg(i % 7 == 0 ? "seven" : "x");
        alike += i % 7 == 0 ? QStringLiteral("文字 seven\n") : QStringLiteral("文字 x\n");
    }
    struct SCase {
        const char *name;
        std::function<void(SViewFixture &, int top)> change;  // top: of the page below
        enum { All, AllButOne, Some, None } copied;
    };
    CSearchPattern pattern;
    ASSERT_TRUE(pattern.setPattern(QStringLiteral("seven"), 0));
    const std::vector<SCase> cases = {
        {"nothing changed", {}, SCase::All},
        {"a line of the page edited",
         [](SViewFixture &f, int top) {
             STextPos at(top + 3, 0);
             f.engine->insertAndUpdate(at, QStringLiteral("#"), false);
         },
         SCase::AllButOne},
        {"a match band shown on some of its rows",
         [&](SViewFixture &f, int) { f.view->setMatchHighlight(&pattern); },
         SCase::Some},
        {"the tab width changed",
         [](SViewFixture &f, int) {
             f.ts->ints[TI::tabWidth] = 8 + 4 - f.ts->ints[TI::tabWidth] % 8;
             f.view->applyTypeSettings();
         },
         SCase::None},
    };
    for (const bool pagesAlike : {false, true}) {
    qint64 all = 0;
    for (const SCase &c : cases) {
        SCOPED_TRACE(std::string(c.name) + (pagesAlike ? ", pages alike" : ", pages varied"));
        SViewFixture f(pagesAlike ? alike : varied, QStringLiteral("TXT"), QSize(360, 220), true);
        f.view->setFocus();
        f.view->viewport()->update();
        settle();
        SPaintLog log;
        f.view->viewport()->installEventFilter(&log);
        CScrollPos probe = f.core().vScroll;
        probe.setBar(nullptr);
        probe.onScroll(CScrollPos::SB_PAGEDOWN);
        f.view->keepPagesAhead();
        f.view->keepPagesAhead();
        settle();
        if (c.change)
            c.change(f, probe.pos());
        log.reset();
        key(f, Qt::Key_PageDown);
        settle();
        ASSERT_EQ(f.core().topLine(), probe.pos());
        const qint64 copied = f.view->lastPaintStats().rowsAhead;
        switch (c.copied) {
        case SCase::All: {
            all = copied;
            EXPECT_GE(copied, 10);
            EXPECT_EQ(f.view->lastPaintStats().rows, 0);
            const QRect shown = f.view->viewport()->rect();
            const QRect painted = log.painted.boundingRect();
            if (pagesAlike) {
                EXPECT_LT(painted.width(), shown.width() / 2);
            } else {
                EXPECT_EQ(painted, shown);
            }
            break;
        }
        case SCase::AllButOne:
            EXPECT_EQ(copied, all - 1);
            break;
        case SCase::Some:
            EXPECT_GT(copied, 0);
            EXPECT_LT(copied, all);
            break;
        case SCase::None:
            EXPECT_EQ(copied, 0);
            break;
        }
        const QRect d = differingArea(shownPixels(*f.view), f.view->renderImage());
        EXPECT_TRUE(d.isEmpty()) << d.x() << "," << d.y() << " " << d.width() << "x" << d.height();
        // The kept image took the page's part too.
        EXPECT_TRUE(differingArea(f.view->screenImage(), f.view->renderImage()).isEmpty());
        f.view->setMatchHighlight(nullptr);
    }
    }
}

// A whole paint made on the window's pixels is read back into the kept
// image as the window's update ends. A widget shown over the view by then
// has painted there: the kept rows are not taken from it, and once the
// widget goes the view shows its own pixels again, not the widget's.
TEST(ZnViewPaint, AWidgetOverTheViewIsNotReadBackAsTheRows)
{
    QString text;
    for (int i = 1; i <= 30; ++i)
        text += QStringLiteral("line %1 of the text 日本語\n").arg(i);
    SViewFixture f(text, QStringLiteral("TXT"), QSize(360, 220), true);
    f.view->viewport()->update();
    settle();
    ASSERT_EQ(f.view->lastPaintStats().screenPaints, 1);
    for (const bool covered : {false, true}) {
        SCOPED_TRACE(covered ? "covered before the update ended" : "nothing over it");
        f.view->viewport()->update();
        settle();
        ASSERT_EQ(f.view->lastPaintStats().screenPaints, 1);
        auto cover = std::make_unique<QWidget>(f.view.get());
        if (covered) {
            cover->setAutoFillBackground(true);
            QPalette red = cover->palette();
            red.setColor(QPalette::Window, Qt::red);
            cover->setPalette(red);
            cover->setGeometry(QRect(f.view->viewport()->mapTo(f.view.get(), QPoint(40, 30)), QSize(120, 80)));
            cover->show();
            cover->raise();
            settle();
        }
        // As the application reports the end of the window's update.
        const qint64 readBefore = f.view->lastPaintStats().keptReadBack;
        windowUpdated(f.view->window());
        EXPECT_EQ(f.view->lastPaintStats().keptReadBack - readBefore, covered ? 0 : 1);
        cover.reset();
        settle();
        const QRect d = differingArea(shownPixels(*f.view), f.view->renderImage());
        EXPECT_TRUE(d.isEmpty()) << "pixels differ in " << d.x() << "," << d.y() << " " << d.width() << "x"
                                 << d.height();
    }
}

// The overview pane pictures the rows the view shows of the text: a paint
// asks it to repaint only when those changed since the paint before, or
// when the view has just taken the focus (the pane pictures the active
// view); a caret blink or move within the screen leaves it alone.
TEST(ZnViewPaint, PaintsAskTheOverviewPaneToRepaintOnlyWhenItsPictureChanged)
{
    QString text;
    for (int i = 1; i <= 200; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    SViewFixture f(text, QStringLiteral("TXT"), QSize(300, 200));
    settle();
    QSignalSpy asked(f.view.get(), &CZnView::overviewPaneInvalidated);
    const struct {
        const char *what;
        std::function<void(SViewFixture &)> change;
        int asks;
    } steps[] = {
        {"nothing", [](SViewFixture &f) { f.view->viewport()->update(); }, 0},
        {"caret move", [](SViewFixture &f) { key(f, Qt::Key_Down, {}, 2); }, 0},
        {"blink", [](SViewFixture &f) { f.view->onBlinkTimer(false); }, 0},
        {"typed", [](SViewFixture &f) { QTest::keyClicks(f.view.get(), "x"); }, 1},
        {"focus taken", [](SViewFixture &f) {
             QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
             QCoreApplication::sendEvent(f.view.get(), &in);
         }, 1},
    };
    for (const auto &s : steps) {
        asked.clear();
        s.change(f);
        settle();
        EXPECT_EQ(asked.count(), s.asks) << s.what;
    }
    // A scroll asks; the paints after it, once the pane shows it, do not.
    asked.clear();
    f.view->setTopLine(10);
    settle();
    EXPECT_GE(asked.count(), 1);
    asked.clear();
    f.view->viewport()->update();
    settle();
    EXPECT_EQ(asked.count(), 0);
}

// A row's text is not read again while the engine's lines stay as they
// were (see CZnView::rowText): every way the text changes makes the rows
// it changed show the new text. The edits keep each line's length and
// place where they can (a word written over one as long, lines of one
// length sorted), so that only the engine's change count tells the rows
// apart from what they showed; after each, the screen equals a whole paint.
TEST(ZnViewPaint, EveryChangeOfTheTextReachesTheRowsItChanged)
{
    if (!haveJapaneseMonoFont())
        GTEST_SKIP() << "the monospace font with Japanese glyphs is not installed";
    QString text;
    for (int i = 0; i < 16; ++i)
        text += QStringLiteral("%1 日本語の行 abc 文字 def,ghi,jkl\n").arg(QChar(u'p' - i % 8));
    const QString path = QDir::tempPath() + QStringLiteral("/zn-rowtext-reload.txt");
    auto writeFile = [&path](const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    using SEdit = std::function<void(SViewFixture &)>;
    auto mgr = [](SViewFixture &f) { return f.view->lineMgr(); };
    struct SCase {
        const char *name;
        SEdit edit;
    };
    const std::vector<SCase> cases = {
        {"a word written over one as long, in place",
         [&](SViewFixture &f) {
             SLayoutPos end;
             ASSERT_TRUE(mgr(f)->replaceText(SLayoutPos(3, 9), SLayoutPos(3, 12), end, QStringLiteral("xyz")));
         }},
        {"a line made to open an #if block, in place (the margin marks a fold)",
         [&](SViewFixture &f) {
             SLayoutPos end;
             ASSERT_TRUE(mgr(f)->replaceText(SLayoutPos(7, 0), SLayoutPos(7, 4), end, QStringLiteral("#if ")));
         }},
        {"units put into a line", [&](SViewFixture &f) {
             SLayoutPos at(4, 2);
             ASSERT_TRUE(mgr(f)->insertText(at, QStringLiteral("漢")));
         }},
        {"units taken from a line", [&](SViewFixture &f) {
             SLayoutPos from(5, 2);
             ASSERT_TRUE(mgr(f)->deleteText(from, SLayoutPos(5, 3)));
         }},
        {"undo and redo of a word written over",
         [&](SViewFixture &f) {
             SLayoutPos end, cursor(1, 0);
             ASSERT_TRUE(mgr(f)->replaceText(SLayoutPos(2, 9), SLayoutPos(2, 12), end, QStringLiteral("XYZ")));
             settle();
             ASSERT_TRUE(mgr(f)->undo(cursor));
             settle();
             EXPECT_TRUE(differingArea(shownPixels(*f.view), f.view->renderImage()).isEmpty()) << "undo";
             ASSERT_TRUE(mgr(f)->redo(cursor));
         }},
        {"replace all", [&](SViewFixture &f) {
             CSearchPattern pattern;
             ASSERT_TRUE(pattern.setPattern(QStringLiteral("def"), 0));
             int count = 0;
             ASSERT_TRUE(mgr(f)->replaceInRange(SLayoutPos(1, 0), mgr(f)->endPos(), &pattern, QStringLiteral("uvw"),
                                                nullptr, nullptr, nullptr, &count));
             EXPECT_EQ(count, 16);
         }},
        {"lines of one length sorted", [&](SViewFixture &f) { ASSERT_TRUE(mgr(f)->sortLines(true, 1, 9)); }},
        {"lines reversed", [&](SViewFixture &f) { mgr(f)->reverseLines(1, 9); }},
        {"table columns widened", [&](SViewFixture &f) {
             SLayoutPos at(6, 24);
             ASSERT_TRUE(mgr(f)->insertText(at, QStringLiteral("long cell")));
             f.engine->widenCsvColumns(6, u',');
         }},
        {"read again from the file in another code",
         [&](SViewFixture &f) {
             writeFile(f.text().toUtf8());
             ASSERT_TRUE(f.engine->resetAndLoad(nullptr, path, CharCodeUtf8));
             settle();
             EXPECT_TRUE(differingArea(shownPixels(*f.view), f.view->renderImage()).isEmpty()) << "as UTF-8";
             ASSERT_TRUE(f.engine->resetAndLoad(nullptr, path, CharCodeSjis));
         }},
        {"a fresh engine read from the file, as a reload installs it",
         [&](SViewFixture &f) {
             QString changed = f.text();
             changed.replace(QStringLiteral("abc"), QStringLiteral("ABC"));
             writeFile(changed.toUtf8());
             auto fresh = std::make_unique<CEditEngine>(f.ts.get());
             ASSERT_TRUE(fresh->loadFile(nullptr, 0, path, CharCodeUtf8, true));
             f.view->setEngine(fresh.get());
             std::swap(f.engine, fresh);
         }},
        {"wrapped to the window and back",
         [&](SViewFixture &f) {
             SLayoutPos end;
             f.ts->enums[TE::layout] = LayoutFitWidth;
             f.view->applyTypeSettings();
             settle();
             ASSERT_TRUE(mgr(f)->replaceText(SLayoutPos(3, 9), SLayoutPos(3, 12), end, QStringLiteral("qrs")));
             settle();
             EXPECT_TRUE(differingArea(shownPixels(*f.view), f.view->renderImage()).isEmpty()) << "wrapped";
             f.ts->enums[TE::layout] = LayoutNone;
             f.view->applyTypeSettings();
         }},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        SViewFixture f(text, QStringLiteral("TXT"), QSize(360, 220), true);
        f.ts->bools[TB::drawClExButton] = 1;
        f.view->applyTypeSettings();
        // Every line is marked changed already: an edit changes no mark in
        // the margin, only the text.
        for (int line = 1; line <= f.engine->lineCount(); ++line)
            f.engine->lineTable().setChangeMarks(line, true, true);
        f.core().setCursorPos(SLayoutPos(1, 0));
        f.view->setFocus();
        f.view->viewport()->update();
        settle();
        // The rows are keyed once before the edit, as a caret move keys them.
        key(f, Qt::Key_Down);
        settle();
        key(f, Qt::Key_Up);
        settle();
        const QImage before = shownPixels(*f.view);
        c.edit(f);
        settle();
        const QImage shown = shownPixels(*f.view);
        EXPECT_FALSE(differingArea(before, shown).isEmpty()) << "the edit shows";
        const QRect d = differingArea(shown, f.view->renderImage());
        EXPECT_TRUE(d.isEmpty()) << "pixels differ in " << d.x() << "," << d.y() << " " << d.width() << "x"
                                 << d.height();
    }
    QFile::remove(path);
}
