// Kept cell tiles of the text rows (see celltiles.h).

#include "view/ui/celltiles.h"

#include <QGlyphRun>
#include <QPaintEngine>

#include <algorithm>
#include <cstring>

namespace {

constexpr quint32 kProbeBackground = 0xFFFFFFFFu;  // opaque white in both formats
constexpr int kMaxCells = 2;

}  // namespace

CCellTiles::CCellTiles() = default;
CCellTiles::~CCellTiles() = default;

void CCellTiles::clear()
{
    m_tiles.clear();
    m_fits.clear();
    m_bytes = 0;
    m_scratchPainter.reset();
    m_scratch = QImage();
}

bool CCellTiles::begin(QPainter &p, const SCellFace &face, const QRegion &clip)
{
    m_target = nullptr;
    if (!m_enabled || face.cellWidth <= 0 || face.textHeight <= 0)
        return false;
    QPaintDevice *device = p.device();
    QPaintEngine *engine = p.paintEngine();
    if (!device || device->devType() != QInternal::Image || !engine || engine->type() != QPaintEngine::Raster)
        return false;
    auto *image = static_cast<QImage *>(device);
    if ((image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied)
        || image->devicePixelRatio() != 1.0 || !image->isDetached() || image->format() != face.format)
        return false;
    if (!p.combinedTransform().isIdentity() || p.opacity() != 1.0
        || p.compositionMode() != QPainter::CompositionMode_SourceOver || !engine->systemClip().isEmpty())
        return false;
    if (p.hasClipping() && (clip.isEmpty() || p.clipRegion() != clip))
        return false;
    if (!(face == m_face)) {
        clear();
        m_face = face;
    }
    m_target = image;
    // The painter holds the only reference: the pixels stay where they are.
    m_bits = image->bits();
    m_bytesPerLine = image->bytesPerLine();
    m_width = image->width();
    m_height = image->height();
    return true;
}

void CCellTiles::end()
{
    m_target = nullptr;
    m_bits = nullptr;
}

bool CCellTiles::render(quint32 background, const QColor &pen, int cells, bool bold, const SCellGlyph &glyph)
{
    const int h = m_face.textHeight;
    if (!m_scratchPainter) {
        m_margin = h;
        m_scratch = QImage(kMaxCells * m_face.cellWidth + 2 * m_margin, h + 2 * m_margin, m_face.format);
        m_scratchPainter = std::make_unique<QPainter>(&m_scratch);
        m_scratchPainter->setRenderHints(m_face.hints);
    }
    const int sw = m_scratch.width(), sh = m_scratch.height();
    if (m_scratchRow.size() != size_t(sw) || m_scratchRow.front() != background)
        m_scratchRow.assign(size_t(sw), background);
    uchar *bits = m_scratch.bits();
    const qsizetype bpl = m_scratch.bytesPerLine();
    const size_t rowBytes = size_t(sw) * sizeof(quint32);
    for (int y = 0; y < sh; ++y)
        std::memcpy(bits + y * bpl, m_scratchRow.data(), rowBytes);
    QGlyphRun run;
    run.setRawFont(*glyph.font);
    run.setGlyphIndexes({glyph.index});
    run.setPositions({glyph.offset});
    m_scratchPainter->setPen(pen);
    const QPointF at(m_margin, m_margin + m_face.ascent);
    m_scratchPainter->drawGlyphRun(at, run);
    if (bold)
        m_scratchPainter->drawGlyphRun(at + QPointF(1, 0), run);
    // Ink past the cells: the margin is not all background.
    const int x1 = m_margin + cells * m_face.cellWidth;
    const size_t leftBytes = size_t(m_margin) * sizeof(quint32), rightBytes = size_t(sw - x1) * sizeof(quint32);
    for (int y = 0; y < sh; ++y) {
        const uchar *row = bits + y * bpl;
        if (y < m_margin || y >= m_margin + h) {
            if (std::memcmp(row, m_scratchRow.data(), rowBytes) != 0)
                return false;
        } else if (std::memcmp(row, m_scratchRow.data(), leftBytes) != 0
                   || std::memcmp(row + size_t(x1) * sizeof(quint32), m_scratchRow.data(), rightBytes) != 0) {
            return false;
        }
    }
    return true;
}

bool CCellTiles::fits(char32_t code, ECellSource source, int cells, bool bold, const SCellGlyph &glyph)
{
    if (cells < 1 || cells > kMaxCells || !glyph.font)
        return false;
    const SKey key{code, source, quint8(cells), bold, 0, 0};
    if (auto it = m_fits.constFind(key); it != m_fits.constEnd())
        return it.value();
    if (m_fits.size() >= m_maxTiles)
        m_fits.clear();
    const bool fit = render(kProbeBackground, QColor(Qt::black), cells, bold, glyph);
    m_fits.insert(key, fit);
    return fit;
}

void CCellTiles::makeTile(STile &tile, quint32 background, const QColor &pen, int cells, bool bold,
                          const SCellGlyph &glyph)
{
    tile.fit = render(background, pen, cells, bold, glyph);
    if (!tile.fit)
        return;
    const int w = cells * m_face.cellWidth, h = m_face.textHeight;
    const uchar *bits = m_scratch.constBits();
    const qsizetype bpl = m_scratch.bytesPerLine();
    auto cellRow = [&](int y) { return reinterpret_cast<const quint32 *>(bits + (m_margin + y) * bpl) + m_margin; };
    // (render left m_scratchRow in the background.)
    auto inked = [&](int y) { return std::memcmp(cellRow(y), m_scratchRow.data(), size_t(w) * sizeof(quint32)) != 0; };
    int top = 0, bottom = h;
    while (top < h && !inked(top))
        ++top;
    while (bottom > top && !inked(bottom - 1))
        --bottom;
    tile.inkTop = top;
    tile.inkEnd = bottom;
    tile.pixels.resize(size_t((bottom - top) * w));
    for (int y = top; y < bottom; ++y)
        std::memcpy(tile.pixels.data() + size_t((y - top) * w), cellRow(y), size_t(w) * sizeof(quint32));
}

bool CCellTiles::oneColour(int x, int top, int width, quint32 &colour)
{
    // Cells cut by the target's right or bottom edge count as far as they
    // are in it.
    const int h = std::min(m_face.textHeight, m_height - top);
    width = std::min(width, m_width - x);
    if (!m_target || width <= 0 || h <= 0 || x < 0 || top < 0)
        return false;
    colour = *(reinterpret_cast<const quint32 *>(m_bits + top * m_bytesPerLine) + x);
    return rowsInColour(x, top, width, h, colour);
}

bool CCellTiles::rowsInColour(int x, int top, int width, int rows, quint32 colour)
{
    if (m_fillColour != colour || m_fillRow.size() < size_t(width)) {
        m_fillRow.assign(size_t(std::max(m_width, kMaxCells * m_face.cellWidth)), colour);
        m_fillColour = colour;
    }
    for (int y = top; y < top + rows; ++y)
        if (std::memcmp(reinterpret_cast<const quint32 *>(m_bits + y * m_bytesPerLine) + x, m_fillRow.data(),
                        size_t(width) * sizeof(quint32))
            != 0)
            return false;
    return true;
}

bool CCellTiles::draw(int x, int top, char32_t code, ECellSource source, int cells, const QColor &pen, bool bold,
                      const SCellGlyph &glyph, const quint32 *known)
{
    if (!m_target || cells < 1 || cells > kMaxCells)
        return false;
    const int w = cells * m_face.cellWidth, h = m_face.textHeight;
    // A character cut by the target's right or bottom edge is copied as far
    // as it is in the target, as Qt clips it there.
    const int shown = std::min(w, m_width - x), shownRows = std::min(h, m_height - top);
    if (x < 0 || shown <= 0 || top < 0 || shownRows <= 0)
        return false;
    auto targetRow = [&](int y) { return reinterpret_cast<quint32 *>(m_bits + (top + y) * m_bytesPerLine) + x; };
    // The cells show one colour where the tile's ink rows go, or Qt blends
    // the glyph over what they show. Without a colour found for them, the
    // cells' first pixel names the tile, and its ink rows are looked at once
    // it is known (the rows above and below the ink are left as they are,
    // as Qt leaves them).
    const quint32 background = known ? *known : *targetRow(0);
    const SKey key{code, source, quint8(cells), bold, pen.rgba(), background};
    auto it = m_tiles.find(key);
    if (it == m_tiles.end()) {
        // A character known to ink past its cells gets no tile in any colours.
        if (auto fit = m_fits.constFind(SKey{code, source, quint8(cells), bold, 0, 0});
            fit != m_fits.constEnd() && !fit.value())
            return false;
        if (m_tiles.size() >= m_maxTiles || m_bytes >= kMaxBytes) {
            m_tiles.clear();
            m_bytes = 0;
        }
        STile tile;
        makeTile(tile, background, pen, cells, bold, glyph);
        // Ink these colours leave past the cells counts for every colour.
        if (!tile.fit)
            m_fits[SKey{code, source, quint8(cells), bold, 0, 0}] = false;
        m_bytes += qsizetype(tile.pixels.size() * sizeof(quint32)) + qsizetype(sizeof(STile) + sizeof(SKey));
        it = m_tiles.insert(key, std::move(tile));
    }
    const STile &tile = it.value();
    if (!tile.fit)
        return false;
    const int inkEnd = std::min(tile.inkEnd, shownRows);
    if (!known && inkEnd > tile.inkTop && !rowsInColour(x, top + tile.inkTop, shown, inkEnd - tile.inkTop, background))
        return false;
    for (int y = tile.inkTop; y < inkEnd; ++y)
        std::memcpy(targetRow(y), tile.pixels.data() + size_t((y - tile.inkTop) * w), size_t(shown) * sizeof(quint32));
    return true;
}
