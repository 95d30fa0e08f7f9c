// Characters copied from their kept cell tiles leave, pixel for pixel, what
// QPainter leaves when it draws them: each case paints the same state with
// the tiles switched off, with tiles made during the paint and with tiles
// kept from before, whole and clipped to a row and a half, on both image
// formats the tiles serve, and the images must be equal.

#include "search/searchpattern.h"
#include "test_znview_support.h"

#include <QImage>
#include <QPainter>
#include <QRegion>

#include <gtest/gtest.h>

using namespace znviewtest;

namespace {

QRect differingArea(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return a.rect().united(b.rect());
    QRect r;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                r |= QRect(x, y, 1, 1);
    return r;
}

// A paint of the view into an image of the format: whole, or clipped to
// the region over what a whole paint with the tiles off shows.
QImage paintOnce(CZnView &v, QImage::Format format, bool tiles, const QRegion &clip = QRegion())
{
    v.cellTiles().setEnabled(false);
    QImage image(v.viewport()->size(), format);
    image.fill(Qt::magenta);
    if (!clip.isEmpty()) {
        QPainter p(&image);
        v.paintView(p);
    }
    v.cellTiles().setEnabled(tiles);
    QPainter p(&image);
    if (!clip.isEmpty())
        p.setClipRegion(clip);
    v.paintView(p, clip);
    p.end();
    v.cellTiles().setEnabled(true);
    return image;
}

struct STileCase {
    const char *name;
    QString text;
    const char *type;
    std::function<void(SViewFixture &)> setUp;
    bool tilesUsed;          // some characters come from tiles
    bool someUnfit = false;  // some ink past their cells (drawn by Qt)
};

}  // namespace

TEST(ZnViewTiles, CharactersFromTilesLeaveThePixelsQtLeaves)
{
    if (!haveJapaneseMonoFont())
        GTEST_SKIP() << "the monospace font with Japanese glyphs is not installed";
    CSearchPattern pattern;
    CGlobalSettings &g = globals();
    const int savedLineCursor = g.enums[GE::lineCursor];
    const std::vector<STileCase> cases = {
        {"ascii with wide ink",
         QStringLiteral("WWW mmm @@@ ___ ||| iIl1 {}[] %&$#\nAbc_W|m@ xyz\n"),
         "TXT",
         {},
         true,
         true},
        {"kana and kanji", QStringLiteral("ひらがなカタカナ漢字の文章です。\n表示する長い行 ﾊﾝｶｸｶﾅ\n"), "TXT", {}, true},
        {"full-width forms", QStringLiteral("ＡＢＣ１２３（）［］！？、。・ｗ\n"), "TXT", {}, true},
        {"colour tokens", QStringLiteral("int main() { return \"文字\" + 42; } // 注釈 W\n"), "CPP", {}, true},
        {"bold",
         QStringLiteral("abc 123 x9y 文字99 W9W mm0m\n4711\n"),
         "TXT",
         [](SViewFixture &f) {
             f.ts->setItemList(0, {QStringLiteral("red,b,[0-9]+"), QStringLiteral("#008000,b,文字")});
             f.view->applyTypeSettings();
         },
         true,
         true},
        {"ink past the cells",
         QStringLiteral("α○※→■①…— ƒj/ W\\W\n4α9○2※7→\n"),
         "TXT",
         [](SViewFixture &f) {
             f.ts->setItemList(0, {QStringLiteral("red,b,[0-9][^ ]*")});
             f.view->applyTypeSettings();
         },
         true,
         true},
        {"selection",
         QStringLiteral("選択された行 WmW abc\n次の行も選択 @_|\n末尾\n"),
         "TXT",
         [](SViewFixture &f) { f.core().selectRange(SLayoutPos(1, 3), SLayoutPos(2, 4), true, false); },
         true},
        {"match bands",
         QStringLiteral("文字とabcの文字 Wabc\nabcabc 文字文字\n"),
         "TXT",
         [&pattern](SViewFixture &f) {
             ASSERT_TRUE(pattern.setPattern(QStringLiteral("文字|abc"), 0));
             f.view->setMatchHighlight(&pattern);
         },
         true},
        {"caret row filled",
         QStringLiteral("first line\n文字の行 WmW\nthird\n"),
         "TXT",
         [&g](SViewFixture &f) {
             g.enums[GE::lineCursor] = 2;
             f.core().setCursorPos(SLayoutPos(2, 3));
         },
         true},
        {"tabs and control characters",
         QStringLiteral("a\tb\x01"
                        "c\x1b\td　e\n\t\t文字\tW\n"),
         "TXT",
         [](SViewFixture &f) {
             f.ts->bools[TB::viewTab] = 1;
             f.view->applyTypeSettings();
         },
         true},
        {"guide lines across cells",
         QStringLiteral("abcdefghijklmnopqrstuvwxyz\n文字文字文字文字文字文字\n"),
         "TXT",
         [](SViewFixture &f) {
             f.ts->bools[TB::viewVertKeisen] = 1;
             f.ts->vertKeisenCols = {3, 8};
             f.view->applyTypeSettings();
         },
         true},
        // One of each two rows has a wide character across the right edge;
        // the last row shown is cut by the bottom edge.
        {"cut by the right and bottom edges",
         (QStringLiteral("a") + QString(40, QChar(0x6587)) + QStringLiteral("\n") + QString(40, QChar(0x5B57))
          + QStringLiteral("\n"))
             .repeated(6),
         "TXT",
         {},
         true},
        {"csv cells",
         QStringLiteral("#name,value,note\na1,1,\"x,y\"\n文字,22,W\n"),
         "CSV",
         [](SViewFixture &f) {
             f.ts->bools[TB::ViewCSVMode] = 1;
             f.view->applyTypeSettings();
         },
         false},
    };
    for (const STileCase &c : cases) {
        SCOPED_TRACE(c.name);
        g.enums[GE::lineCursor] = savedLineCursor;
        SViewFixture f(c.text, QString::fromLatin1(c.type), QSize(420, 110), true);
        f.core().setCursorPos(SLayoutPos(1, 2));
        if (c.setUp)
            c.setUp(f);
        CZnView &v = *f.view;
        const int lh = v.lineHeight();
        const int w = v.viewport()->width();
        // The first text row whole and the left part of the second.
        const int top = v.lineToY(1);
        const QRegion rowAndAHalf = QRegion(0, top, w, lh) + QRegion(0, top + lh, w / 2, lh);
        for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
            for (const QRegion &clip : {QRegion(), rowAndAHalf}) {
                SCOPED_TRACE(std::string(format == QImage::Format_RGB32 ? "RGB32" : "ARGB32 premultiplied")
                             + (clip.isEmpty() ? ", whole" : ", clipped"));
                v.cellTiles().clear();
                const QImage qt = paintOnce(v, format, false, clip);
                EXPECT_EQ(v.lastPaintStats().tileCells, 0);
                const QImage made = paintOnce(v, format, true, clip);
                const qint64 copied = v.lastPaintStats().tileCells;
                const qsizetype tiles = v.cellTiles().size();
                const QImage kept = paintOnce(v, format, true, clip);
                for (const auto &[image, what] : {std::pair{&made, "tiles made"}, std::pair{&kept, "tiles kept"}}) {
                    const QRect d = differingArea(qt, *image);
                    EXPECT_TRUE(d.isEmpty()) << what << ": pixels differ in " << d.x() << "," << d.y() << " "
                                             << d.width() << "x" << d.height();
                    if (!d.isEmpty()) {
                        qt.save(QDir::tempPath() + QStringLiteral("/tiles-qt.png"));
                        image->save(QDir::tempPath() + QStringLiteral("/tiles-copied.png"));
                    }
                }
                // The second paint copies what the first made, and makes none.
                EXPECT_EQ(v.lastPaintStats().tileCells, copied);
                EXPECT_EQ(v.cellTiles().size(), tiles);
                if (c.someUnfit) {
                    EXPECT_GT(v.cellTiles().unfitCount(), 0);
                    EXPECT_GT(v.lastPaintStats().glyphCells, 0);
                }
                if (c.tilesUsed) {
                    EXPECT_GT(copied, 0);
                } else {
                    EXPECT_EQ(copied, 0);
                }
                // The line numbers' digits are copied in every kind of text.
                EXPECT_GT(v.lastPaintStats().marginTileCells, 0);
            }
        }
    }
    g.enums[GE::lineCursor] = savedLineCursor;
}

// The tiles hold the pixels of the characters of a screen once: a screen
// painted again copies every character it copied before, and what Qt still
// draws are the characters whose cells a band, the caret or a line shares.
TEST(ZnViewTiles, AScreenPaintedAgainCopiesItsCharacters)
{
    if (!haveJapaneseMonoFont())
        GTEST_SKIP() << "the monospace font with Japanese glyphs is not installed";
    QString text;
    for (int i = 1; i <= 12; ++i)
        text += QStringLiteral("日本語の文字列%1を表示する かな abc　文字（全角）と半角の混ざった長い行です。\n").arg(i);
    SViewFixture f(text, QStringLiteral("TXT"), QSize(640, 240));
    CZnView &v = *f.view;
    (void)v.renderImage();
    const SViewPaintStats first = v.lastPaintStats();
    (void)v.renderImage();
    const SViewPaintStats again = v.lastPaintStats();
    EXPECT_GT(first.tileCells, 0);
    EXPECT_EQ(again.tileCells, first.tileCells);
    EXPECT_EQ(again.glyphCells, first.glyphCells);
    // Only the caret's cell and the row's edges are left to Qt here.
    EXPECT_GT(again.tileCells, 20 * again.glyphCells);
    // Tiles of the old font are not copied into rows of a new one.
    f.ts->ints[TI::fontSize] = 12;
    v.applyTypeSettings();
    const QImage copied = v.renderImage();
    EXPECT_GT(v.lastPaintStats().tileCells, 0);
    v.cellTiles().setEnabled(false);
    EXPECT_TRUE(differingArea(copied, v.renderImage()).isEmpty());
    v.cellTiles().setEnabled(true);
}


// Screens of characters never seen before keep making tiles; the tiles
// stay within their bound, and what is copied after they were dropped is
// still what Qt draws.
TEST(ZnViewTiles, TilesStayWithinTheirBound)
{
    if (!haveJapaneseMonoFont())
        GTEST_SKIP() << "the monospace font with Japanese glyphs is not installed";
    QString text;
    char32_t c = 0x4E00;
    const int perLine = 40, lines = 60;
    for (int i = 0; i < lines; ++i) {
        for (int k = 0; k < perLine; ++k, ++c)
            text += QString::fromUcs4(&c, 1);
        text += QLatin1Char('\n');
    }
    SViewFixture f(text, QStringLiteral("TXT"), QSize(700, 200));
    CZnView &v = *f.view;
    const qsizetype bound = 300;
    v.cellTiles().setMaxTiles(bound);
    qsizetype most = 0;
    bool dropped = false;
    for (int top = 0; top < lines; top += 5) {
        v.setTopLine(top);
        const qsizetype before = v.cellTiles().size();
        (void)v.renderImage();
        EXPECT_GT(v.lastPaintStats().tileCells, 0);
        dropped = dropped || v.cellTiles().size() < before;
        most = std::max(most, v.cellTiles().size());
    }
    EXPECT_TRUE(dropped);
    EXPECT_LE(most, bound);
    const QImage copied = v.renderImage();
    v.cellTiles().setEnabled(false);
    EXPECT_TRUE(differingArea(copied, v.renderImage()).isEmpty());
    v.cellTiles().setEnabled(true);
}
