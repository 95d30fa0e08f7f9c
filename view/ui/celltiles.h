#pragma once
// Kept cell tiles: the pixels one character of a text row leaves on its
// cells, made once by letting QPainter draw the character exactly as the
// row draws it, then copied into the rows instead of blending its glyph
// again at every paint.
//
// A tile belongs to a character (its code, whether it comes from the view's
// narrow font or from its shaped glyphs, its width in cells), its pen, the
// one colour its cells show before it is drawn, and bold (drawn twice, a
// pixel apart). It covers the cells' width and the text's height of a row.
//
// The contract a caller keeps, and what the tiles check for it:
// - The pixels copied are the pixels QPainter would leave: a tile is drawn
//   by QPainter with the same raw font, the same glyph position fractions,
//   pen and render hints on an image of the target's format filled with
//   the cell's colour. A character is copied only when every pixel of its
//   cells shows that one colour at the moment it would be drawn (so every
//   band, fill or line drawn under the text before it is seen), and only
//   when its ink stays inside its cells: a glyph whose ink reaches past
//   them ("unfit": some italic or wide-ink letters) is always left to Qt.
// - begin() accepts a paint only on a plain QImage (RGB32 or premultiplied
//   ARGB32, pixel ratio 1) through the raster engine, with an identity
//   transform, opacity 1, SourceOver and no clip but the paint's own rows;
//   the caller copies only into rows the clip holds whole.
// - The caller keeps the drawing order: what it draws through Qt before a
//   character is drawn before draw() is asked about that character.
// - Tiles are dropped when the face they were made in changes (font, cell
//   width, text height, ascent, resolution, target format, render hints)
//   and when there are too many of them.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRawFont>

#include <algorithm>
#include <memory>
#include <vector>

// How the row draws its characters: the metrics and the target they share.
struct SCellFace {
    QImage::Format format = QImage::Format_Invalid;
    int cellWidth = 0;   // pixels of one narrow cell
    int textHeight = 0;  // pixels of the text band of a row (the font height)
    int ascent = 0;      // baseline below the top of the text band
    int dpi = 0;
    QPainter::RenderHints hints;
    QRawFont narrowFont;  // the face of the narrow runs
    bool operator==(const SCellFace &o) const
    {
        return format == o.format && cellWidth == o.cellWidth && textHeight == o.textHeight && ascent == o.ascent
               && dpi == o.dpi && hints == o.hints && narrowFont == o.narrowFont;
    }
};

// One character's glyph as the row draws it: one glyph of a raw font at an
// offset from the cell's left edge on the baseline.
struct SCellGlyph {
    const QRawFont *font = nullptr;
    quint32 index = 0;
    QPointF offset;
};

enum class ECellSource : quint8 { NarrowRun = 0, Shaped = 1 };

class CCellTiles {
public:
    CCellTiles();
    ~CCellTiles();
    CCellTiles(const CCellTiles &) = delete;
    CCellTiles &operator=(const CCellTiles &) = delete;

    // Starts a paint through p (see the contract above); clip is the region
    // the paint is clipped to (empty: none). False when this paint must draw
    // every character through Qt.
    bool begin(QPainter &p, const SCellFace &face, const QRegion &clip);
    // Ends the paint begun.
    void end();

    // Copies the character whose cells start at (x, top) from its tile: true
    // when copied, false when Qt must draw it (its cells do not show one
    // colour, lie outside the target, or its ink reaches past them). Cells
    // cut by the target's right or bottom edge are copied as far as they
    // are in it.
    // With `background` the caller has found the cells in that colour
    // (oneColour) and nothing has been drawn over them since.
    bool draw(int x, int top, char32_t code, ECellSource source, int cells, const QColor &pen, bool bold,
              const SCellGlyph &glyph, const quint32 *background = nullptr);
    // Whether the text band of [x, x + width) from top shows one colour
    // (then stored in colour), as far as it lies in the target; false when
    // it starts outside the target.
    bool oneColour(int x, int top, int width, quint32 &colour);
    // Whether the character's ink stays inside its cells, on any colours.
    bool fits(char32_t code, ECellSource source, int cells, bool bold, const SCellGlyph &glyph);

    // Test hook: with tiles off every paint draws through Qt.
    void setEnabled(bool on) { m_enabled = on; }
    bool enabled() const { return m_enabled; }
    qsizetype size() const { return m_tiles.size(); }
    // Characters found to ink past their cells (left to Qt).
    qsizetype unfitCount() const { return qsizetype(std::count(m_fits.cbegin(), m_fits.cend(), false)); }
    void clear();

    // At most this many tiles, and this many bytes of pixels, are kept
    // (tests set a smaller count).
    static constexpr qsizetype kMaxTiles = 20000;
    static constexpr qsizetype kMaxBytes = 16 << 20;
    void setMaxTiles(qsizetype n) { m_maxTiles = n; }

private:
    struct SKey {
        char32_t code = 0;
        ECellSource source = ECellSource::NarrowRun;
        quint8 cells = 1;
        bool bold = false;
        QRgb pen = 0;
        quint32 background = 0;
        bool operator==(const SKey &o) const
        {
            return code == o.code && source == o.source && cells == o.cells && bold == o.bold && pen == o.pen
                   && background == o.background;
        }
        friend size_t qHash(const SKey &k, size_t seed = 0)
        {
            return qHashMulti(seed, k.code, quint8(k.source), k.cells, k.bold, k.pen, k.background);
        }
    };
    struct STile {
        bool fit = false;
        int inkTop = 0, inkEnd = 0;     // rows of the text band that differ from the background
        std::vector<quint32> pixels;  // those rows, the cells' width each
    };
    // Draws the glyph as the row would on the scratch image filled with
    // background; false when a pixel outside the cells changed.
    bool render(quint32 background, const QColor &pen, int cells, bool bold, const SCellGlyph &glyph);
    void makeTile(STile &tile, quint32 background, const QColor &pen, int cells, bool bold, const SCellGlyph &glyph);

    bool m_enabled = true;
    SCellFace m_face;
    QImage *m_target = nullptr;
    uchar *m_bits = nullptr;
    qsizetype m_bytesPerLine = 0;
    int m_width = 0, m_height = 0;
    QHash<SKey, STile> m_tiles;
    QHash<SKey, bool> m_fits;  // background and pen 0
    // A row of the target's width in the last colour a cell was found in, to
    // compare with.
    std::vector<quint32> m_fillRow;
    quint32 m_fillColour = 0;
    // Whether rows [top, top + rows) of [x, x + width) all show colour
    // (inside the target).
    bool rowsInColour(int x, int top, int width, int rows, quint32 colour);
    qsizetype m_bytes = 0;
    qsizetype m_maxTiles = kMaxTiles;
    // Where tiles are drawn: the cells with a margin of a text height
    // around them, with a painter kept open on it.
    QImage m_scratch;
    std::unique_ptr<QPainter> m_scratchPainter;
    std::vector<quint32> m_scratchRow;  // a row of the scratch in the background drawn on
    int m_margin = 0;
};
