#pragma once
// Faces for printing whose character maps name each glyph by one character.
//
// A PDF's text layer turns each glyph of an embedded face back into a
// character by the face's character map. Qt's PDF writer walks the map from
// U+0000 up to U+FFFF and keeps, for each glyph, the first code point that
// names it; the Japanese faces name one glyph by several code points (the
// Kangxi radicals U+2F00..U+2FD5, the radicals supplement and many
// compatibility ideographs share the glyphs of unified ideographs), so a
// printed 山 reads back as the radical ⼭ U+2F2D.
//
// A print face set answers that with copies of the face that differ from it
// only in their character map and names: rank k of the set maps, of every
// glyph that several BMP code points share, only the (k+1)-th of them in
// code point order. A character whose glyph is its own is drawn from the
// face itself; one that shares its glyph is drawn, with the same glyph, from
// the copy of its rank, where nothing else names that glyph. The copies are
// one font collection ('ttcf') whose faces share every table but 'cmap' and
// 'name', so the set costs one copy of the face's tables.
//
// Window-free: the tables come in and the collection goes out as bytes.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// One mapping of a face's Unicode character map.
struct SCmapEntry {
    char32_t code = 0;
    quint32 glyph = 0;
    bool operator==(const SCmapEntry &o) const { return code == o.code && glyph == o.glyph; }
};

// The Unicode character map of a 'cmap' table, in code point order, without
// mappings to glyph 0: the format 12 subtable of the full repertoire when
// there is one, else the format 4 subtable of the BMP (Windows platform
// first, then the Unicode platform). Empty when no such subtable reads.
std::vector<SCmapEntry> readUnicodeCmap(const QByteArray &cmap);

// A 'cmap' table with one format 4 subtable (Windows, Unicode BMP) of the
// entries below U+FFFF (others are left out), in code point order.
QByteArray writeBmpCmap(const std::vector<SCmapEntry> &entries);

// The BMP code points of `map` that share their glyph with another BMP code
// point, by rank: rank k holds the (k+1)-th code point of each shared glyph.
std::vector<std::vector<SCmapEntry>> sharedGlyphRanks(const std::vector<SCmapEntry> &map);

// A 'name' table (format 0) with the family, style, full and PostScript
// names given (Windows platform, US English), which keeps the copyright,
// trademark and licence records (name ids 0, 7, 13, 14) of `original`.
QByteArray writeNameTable(const QByteArray &original, const QString &family, const QString &style,
                          const QByteArray &postscript);

// One table of an sfnt face.
struct SSfntTable {
    quint32 tag = 0;
    QByteArray data;
};

constexpr quint32 sfntTag(const char *t)
{
    return (quint32(quint8(t[0])) << 24) | (quint32(quint8(t[1])) << 16) | (quint32(quint8(t[2])) << 8)
           | quint32(quint8(t[3]));
}

// A font collection of faces that are `shared` plus their own tables (an
// own table replaces a shared one of the same tag). Shared tables are stored
// once; CFF outlines make 'OTTO' faces, others TrueType ones.
QByteArray writeFontCollection(const std::vector<SSfntTable> &shared,
                               const std::vector<std::vector<SSfntTable>> &own);

// The print face set of one face.
struct SPrintFaceSet {
    // Rank of each UTF-16 unit: -1 draws from the face itself, k >= 0 from
    // copy k of the collection.
    std::vector<qint8> rank;
    // One family name per rank (empty names from printFaceRanks), and the
    // copies as a font collection (empty when no character needs a copy).
    std::vector<QString> families;
    QByteArray collection;
    bool needsCopies() const { return !families.empty(); }
};

// What a print face set is made of: the face's tables and names, and the
// cells (half-width units) each character takes on the print grid.
//
// A glyph that is narrower than its cells (the face's half-width Greek
// letter or quotation mark on a full-width cell) leaves a gap that a PDF
// reader takes for a blank. A copy gives each glyph it draws that is
// narrower the advance of its cells in its own 'hmtx' (the outline and the
// place stay the face's), and a character whose narrow glyph is its own is
// drawn from copy 0: so rank 0 also holds those characters.
struct SPrintFaceSource {
    std::vector<SSfntTable> tables;
    QString family, style;
    QByteArray postscript;
    std::function<int(char16_t)> cells;  // empty: advances are left alone
    double cellEm = 0;                   // the width of one cell in ems
    int serial = 1;                      // tells the sets of one process apart
    const QByteArray *table(quint32 tag) const;
};

// The ranks of the face's characters only, without the collection: enough
// to know whether a character needs a copy. Reads 'cmap', and 'head',
// 'hhea' and 'hmtx' for the advances.
SPrintFaceSet printFaceRanks(const SPrintFaceSource &source);

// The whole set: the ranks, and for each rank a copy named
// "<family> Print<serial>.<k+1>" ("<postscript>-Print<serial>.<k+1>") that
// maps that rank only. A face whose character map cannot be read gets no
// copies.
SPrintFaceSet buildPrintFaceSet(const SPrintFaceSource &source);
