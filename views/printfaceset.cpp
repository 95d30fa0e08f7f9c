/*
 * Splits the characters of a font that share a glyph over several copies of it, so that within one
 * copy a glyph stands for one character, and widens glyphs narrower than their cells. The source's
 * 'cmap' is read into a map, printRanks sorts its characters into ranks, and each rank becomes one
 * face. buildPrintFaceSet gives each face its own 'cmap', 'name' and, where needed, metrics, and
 * writeFontCollection joins them with the tables all faces share. printFaceRanks stops after the
 * ranking. Code order matters throughout: writeBmpCmap relies on ranks sorted by character.
 */
#include "views/printfaceset.h"

#include <QtEndian>

#include <algorithm>
#include <map>
#include <tuple>

namespace {

// Big-endian reads that answer 0 past the end of the data.
struct CSfntReader {
    // Held by reference, so the bytes must outlive the reader.
    const QByteArray &data;
    // Goes false at the first read out of range and stays false, so a caller can make several
    // reads and test once before using the values.
    bool ok = true;
    quint32 u16(qsizetype at)
    {
        if (at < 0 || at + 2 > data.size()) {
            ok = false;
            return 0;
        }
        return qFromBigEndian<quint16>(data.constData() + at);
    }
    quint32 u32(qsizetype at)
    {
        if (at < 0 || at + 4 > data.size()) {
            ok = false;
            return 0;
        }
        return qFromBigEndian<quint32>(data.constData() + at);
    }
};

void sfntPut16(QByteArray &out, quint32 v)
{
    out.append(char((v >> 8) & 0xFF));
    out.append(char(v & 0xFF));
}

void sfntPut32(QByteArray &out, quint32 v)
{
    sfntPut16(out, v >> 16);
    sfntPut16(out, v & 0xFFFF);
}

void sfntPad4(QByteArray &out)
{
    while (out.size() % 4)
        out.append('\0');
}

// searchRange, entrySelector and rangeShift of a binary-search header for
// n items of `unit` bytes.
struct SSfntSearchHeader {
    quint32 range, selector, shift;
};

SSfntSearchHeader sfntSearchHeader(quint32 n, quint32 unit)
{
    // The largest power of two not above n. Five items of 16 bytes give power 4, so range 64,
    // selector 2 and shift 80 - 64 = 16.
    quint32 power = 1, log = 0;
    while (power * 2 <= n) {
        power *= 2;
        ++log;
    }
    return {power * unit, log, n * unit - power * unit};
}

std::vector<SCmapEntry> readCmapFormat4(const QByteArray &cmap, qsizetype at)
{
    CSfntReader r{cmap};
    std::vector<SCmapEntry> out;
    const quint32 segCount = r.u16(at + 6) / 2;
    // Four parallel arrays with one 16-bit value per segment; the extra 2 steps over the padding
    // word after the end codes. With at = 12 and 3 segments they begin at 26, 34, 40 and 46.
    const qsizetype ends = at + 14, starts = ends + 2 * segCount + 2, deltas = starts + 2 * segCount,
                    offsets = deltas + 2 * segCount;
    for (quint32 i = 0; i < segCount && r.ok; ++i) {
        const quint32 end = r.u16(ends + 2 * i), start = r.u16(starts + 2 * i);
        const quint32 delta = r.u16(deltas + 2 * i), rangeOffset = r.u16(offsets + 2 * i);
        // The bound below 0xFFFF keeps the closing segment's character out of the map.
        for (quint32 c = start; c <= end && c < 0xFFFF && r.ok; ++c) {
            quint32 g = 0;
            if (rangeOffset == 0) {
                // The sum wraps at 16 bits, which is how a delta lowers a number: 0x41 + 0xFFC3 is
                // 0x10004, so glyph 4.
                g = (c + delta) & 0xFFFF;
            } else {
                // The range offset counts bytes from its own place in the offsets array. With an
                // offset of 4 and c two past start, the glyph is read 8 bytes after that place.
                g = r.u16(offsets + 2 * i + rangeOffset + 2 * (c - start));
                // Zero means no glyph and has to be tested before the delta is added, which would
                // turn it into the number of some other glyph.
                if (g)
                    g = (g + delta) & 0xFFFF;
            }
            if (g)
                out.push_back({char32_t(c), g});
        }
    }
    // A single read out of range discards the whole map, including the entries collected before
    // it.
    if (!r.ok)
        return {};
    return out;
}

std::vector<SCmapEntry> readCmapFormat12(const QByteArray &cmap, qsizetype at)
{
    CSfntReader r{cmap};
    std::vector<SCmapEntry> out;
    const quint32 groups = r.u32(at + 12);
    // At 12 bytes a group, a count larger than the data can hold is refused before any group is
    // read.
    if (!r.ok || qsizetype(groups) > (cmap.size() - at) / 12)
        return {};
    for (quint32 i = 0; i < groups && r.ok; ++i) {
        const qsizetype g = at + 16 + 12 * qsizetype(i);
        const quint32 start = r.u32(g), end = std::min<quint32>(r.u32(g + 4), 0x10FFFF), glyph = r.u32(g + 8);
        // Groups that overlap cannot name more characters than there are.
        if (out.size() + (end >= start ? end - start : 0) > 0x110000)
            return {};
        // A group maps a run of characters to a run of glyphs: start 0x20000 with glyph 500 gives
        // 0x20002 glyph 502. Glyph 0 is left out.
        for (quint32 c = start; c <= end && r.ok; ++c)
            if (glyph + (c - start))
                out.push_back({char32_t(c), glyph + (c - start)});
    }
    if (!r.ok)
        return {};
    std::sort(out.begin(), out.end(), [](const SCmapEntry &a, const SCmapEntry &b) { return a.code < b.code; });
    return out;
}

}  // namespace

std::vector<SCmapEntry> readUnicodeCmap(const QByteArray &cmap)
{
    CSfntReader r{cmap};
    const quint32 count = r.u16(2);
    // Subtables by preference: full repertoire first, Windows before Unicode.
    qsizetype best = -1;
    int bestRank = 0;
    for (quint32 i = 0; i < count && r.ok; ++i) {
        const quint32 platform = r.u16(4 + 8 * i), encoding = r.u16(6 + 8 * i);
        const qsizetype offset = r.u32(8 + 8 * i);
        const quint32 format = r.u16(offset);
        // A record or subtable outside the data ends the search, but the best one found before it
        // is still used.
        if (!r.ok)
            break;
        int rank = 0;
        if (format == 12 && platform == 3 && encoding == 10)
            rank = 4;
        else if (format == 12 && platform == 0)
            rank = 3;
        else if (format == 4 && platform == 3 && encoding == 1)
            rank = 2;
        else if (format == 4 && platform == 0)
            rank = 1;
        // Unsupported kinds have rank 0 and can't win; between equal ranks the first one stays.
        if (rank > bestRank) {
            bestRank = rank;
            best = offset;
        }
    }
    if (best < 0)
        return {};
    return bestRank >= 3 ? readCmapFormat12(cmap, best) : readCmapFormat4(cmap, best);
}

// The entries must ascend by code: a character is only ever joined to the last segment, and the
// finished segments must be in order for a reader's binary search.
QByteArray writeBmpCmap(const std::vector<SCmapEntry> &entries)
{
    // Segments of consecutive code points whose glyphs follow them by one
    // delta, then the closing segment at U+FFFF.
    struct SSegment {
        quint32 start, end, delta;
    };
    std::vector<SSegment> segments;
    for (const SCmapEntry &e : entries) {
        // This format holds 16-bit codes and glyph numbers, and U+FFFF is taken by the closing
        // segment.
        if (e.code >= 0xFFFF || e.glyph > 0xFFFF)
            continue;
        // The number that, added to the code modulo 65536, gives the glyph. Code 0x41 with glyph 4
        // gives 0xFFC3, and so does 0x42 with glyph 5, so the two share a segment.
        const quint32 delta = (e.glyph - e.code) & 0xFFFF;
        if (!segments.empty() && segments.back().end + 1 == e.code && segments.back().delta == delta)
            segments.back().end = e.code;
        else
            segments.push_back({e.code, e.code, delta});
    }
    // Delta 1 wraps U+FFFF round to glyph 0, the missing glyph.
    segments.push_back({0xFFFF, 0xFFFF, 1});
    const quint32 n = quint32(segments.size());
    QByteArray sub;
    const SSfntSearchHeader h = sfntSearchHeader(n, 2);
    sfntPut16(sub, 4);
    // 14 bytes of header, 2 of padding and four 2-byte values per segment, so two segments take 32
    // bytes.
    sfntPut16(sub, 16 + 8 * n);  // length
    sfntPut16(sub, 0);           // language
    sfntPut16(sub, 2 * n);
    sfntPut16(sub, h.range);
    sfntPut16(sub, h.selector);
    sfntPut16(sub, h.shift);
    for (const SSegment &s : segments)
        sfntPut16(sub, s.end);
    sfntPut16(sub, 0);
    for (const SSegment &s : segments)
        sfntPut16(sub, s.start);
    for (const SSegment &s : segments)
        sfntPut16(sub, s.delta);
    // A range offset of zero makes a reader use the delta, so no glyph array has to follow.
    for (std::size_t i = 0; i < segments.size(); ++i)
        sfntPut16(sub, 0);
    QByteArray cmap;
    sfntPut16(cmap, 0);
    sfntPut16(cmap, 1);
    sfntPut16(cmap, 3);
    sfntPut16(cmap, 1);
    // The subtable starts right after the 4-byte header and the single 8-byte record.
    sfntPut32(cmap, 12);
    cmap += sub;
    return cmap;
}

// Deals the characters of each shared glyph out over the ranks in code order, so no rank holds a
// glyph twice. If U+0041, U+0391 and U+0410 share glyph 7, and U+002D and U+00AD share glyph 9,
// rank 0 gets U+002D and U+0041, rank 1 U+00AD and U+0391, and rank 2 U+0410. A glyph with one
// character below 0x10000 is in no rank.
std::vector<std::vector<SCmapEntry>> sharedGlyphRanks(const std::vector<SCmapEntry> &map)
{
    std::map<quint32, std::vector<char32_t>> byGlyph;
    for (const SCmapEntry &e : map)
        if (e.code < 0x10000)
            byGlyph[e.glyph].push_back(e.code);
    std::vector<std::vector<SCmapEntry>> ranks;
    for (auto &[glyph, codes] : byGlyph) {
        if (codes.size() < 2)
            continue;
        std::sort(codes.begin(), codes.end());
        if (ranks.size() < codes.size())
            ranks.resize(codes.size());
        for (std::size_t k = 0; k < codes.size(); ++k)
            ranks[k].push_back({codes[k], glyph});
    }
    // The ranks were filled in glyph order, but writeBmpCmap needs them in code order.
    for (std::vector<SCmapEntry> &r : ranks)
        std::sort(r.begin(), r.end(), [](const SCmapEntry &a, const SCmapEntry &b) { return a.code < b.code; });
    return ranks;
}

QByteArray writeNameTable(const QByteArray &original, const QString &family, const QString &style,
                          const QByteArray &postscript)
{
    struct SRecord {
        quint32 platform, encoding, language, id;
        QByteArray text;
    };
    std::vector<SRecord> records;
    CSfntReader r{original};
    const quint32 count = r.u16(2), storage = r.u16(4);
    for (quint32 i = 0; i < count && r.ok; ++i) {
        const qsizetype at = 6 + 12 * qsizetype(i);
        const quint32 id = r.u16(at + 6);
        if (id != 0 && id != 7 && id != 13 && id != 14)
            continue;
        const quint32 length = r.u16(at + 8), offset = r.u16(at + 10);
        // A record reaching past the data ends the copying; those kept so far stay, and the new
        // names are written all the same.
        if (!r.ok || qsizetype(storage) + offset + length > original.size())
            break;
        records.push_back({r.u16(at), r.u16(at + 2), r.u16(at + 4), id, original.mid(storage + offset, length)});
    }
    auto utf16be = [](const QString &s) {
        QByteArray b;
        for (QChar c : s)
            sfntPut16(b, c.unicode());
        return b;
    };
    const QString full = style.isEmpty() ? family : family + u' ' + style;
    records.push_back({3, 1, 0x409, 1, utf16be(family)});
    records.push_back({3, 1, 0x409, 2, utf16be(style.isEmpty() ? QStringLiteral("Regular") : style)});
    records.push_back({3, 1, 0x409, 3, utf16be(QString::fromLatin1(postscript))});
    records.push_back({3, 1, 0x409, 4, utf16be(full)});
    records.push_back({3, 1, 0x409, 6, utf16be(QString::fromLatin1(postscript))});
    // The table must be sorted by these four fields, and the vector isn't: a kept record with id 7
    // stands before the new ones with ids 1 to 6.
    std::stable_sort(records.begin(), records.end(), [](const SRecord &a, const SRecord &b) {
        return std::tie(a.platform, a.encoding, a.language, a.id) < std::tie(b.platform, b.encoding, b.language, b.id);
    });
    QByteArray out, strings;
    sfntPut16(out, 0);
    sfntPut16(out, quint32(records.size()));
    // Where the strings begin: after the 6-byte header and 12 bytes per record, so at 66 for five
    // records.
    sfntPut16(out, quint32(6 + 12 * records.size()));
    for (const SRecord &rec : records) {
        sfntPut16(out, rec.platform);
        sfntPut16(out, rec.encoding);
        sfntPut16(out, rec.language);
        sfntPut16(out, rec.id);
        sfntPut16(out, quint32(rec.text.size()));
        // The offset is taken before the text is added and counts from the start of the strings,
        // not of the table.
        sfntPut16(out, quint32(strings.size()));
        strings += rec.text;
    }
    return out + strings;
}

namespace {

quint32 sfntChecksum(const QByteArray &data)
{
    quint32 sum = 0;
    const qsizetype whole = data.size() / 4 * 4;
    for (qsizetype i = 0; i < whole; i += 4)
        sum += qFromBigEndian<quint32>(data.constData() + i);
    quint32 last = 0;
    // One to three left-over bytes fill a word from the top, as if zeros followed: 0x12 0x34 adds
    // 0x12340000. The sum therefore equals that of the table padded by sfntPad4.
    for (qsizetype i = whole; i < data.size(); ++i)
        last |= quint32(quint8(data[i])) << (24 - 8 * (i - whole));
    return sum + last;
}

}  // namespace

QByteArray writeFontCollection(const std::vector<SSfntTable> &shared, const std::vector<std::vector<SSfntTable>> &own)
{
    // Each face's directory: its tables by tag, own ones over shared ones.
    std::vector<std::map<quint32, const QByteArray *>> faces(own.size());
    for (std::size_t f = 0; f < own.size(); ++f) {
        for (const SSfntTable &t : shared)
            faces[f][t.tag] = &t.data;
        // Entered after the shared tables so that a face's own table replaces the shared one with
        // the same tag, as a fitted 'hmtx' must.
        for (const SSfntTable &t : own[f])
            faces[f][t.tag] = &t.data;
    }
    const quint32 n = quint32(own.size());
    // Runs over the header, then each directory, and ends where the table data begins. Two faces
    // of 10 tables have their directories at 20 and 192 and the data from 364.
    qsizetype at = 12 + 4 * qsizetype(n);
    std::vector<qsizetype> directories;
    for (const auto &face : faces) {
        directories.push_back(at);
        at += 12 + 16 * qsizetype(face.size());
    }
    // Table data after the directories, each stored once, 4-byte aligned.
    std::map<const QByteArray *, qsizetype> placed;
    QByteArray body;
    for (const auto &face : faces)
        for (const auto &[tag, data] : face)
            if (!placed.count(data)) {
                // Tables are told apart by address, so a shared one is stored once while equal
                // bytes in two faces' own tables are stored twice. The offset stays a multiple of
                // 4 because at is one and body is padded after each table.
                placed[data] = at + body.size();
                body += *data;
                sfntPad4(body);
            }
    QByteArray out;
    sfntPut32(out, sfntTag("ttcf"));
    sfntPut32(out, 0x00010000);
    sfntPut32(out, n);
    for (qsizetype d : directories)
        sfntPut32(out, quint32(d));
    for (const auto &face : faces) {
        const bool cff = face.count(sfntTag("CFF ")) || face.count(sfntTag("CFF2"));
        const SSfntSearchHeader h = sfntSearchHeader(quint32(face.size()), 16);
        sfntPut32(out, cff ? sfntTag("OTTO") : 0x00010000);
        sfntPut16(out, quint32(face.size()));
        sfntPut16(out, h.range);
        sfntPut16(out, h.selector);
        sfntPut16(out, h.shift);
        // The map hands out the tags in ascending order, which the binary search announced in the
        // header needs.
        for (const auto &[tag, data] : face) {
            sfntPut32(out, tag);
            sfntPut32(out, sfntChecksum(*data));
            sfntPut32(out, quint32(placed[data]));
            // The length without the padding that was added in body.
            sfntPut32(out, quint32(data->size()));
        }
    }
    return out + body;
}

// The first table with the tag, or null. The pointer leads into tables and holds only while that
// vector is unchanged.
const QByteArray *SPrintFaceSource::table(quint32 tag) const
{
    for (const SSfntTable &t : tables)
        if (t.tag == tag)
            return &t.data;
    return nullptr;
}

namespace {

// The advances of the face's glyphs from 'hmtx' (the last long metric goes
// on for the glyphs after it), and its units per em.
struct SFaceAdvances {
    quint32 unitsPerEm = 0;
    quint32 longMetrics = 0;
    // Stays empty when a needed table is missing or the tables disagree; wantedAdvance then
    // answers 0 and no glyph is widened.
    std::vector<quint32> advance;
};

SFaceAdvances faceAdvances(const SPrintFaceSource &source)
{
    SFaceAdvances a;
    const QByteArray *head = source.table(sfntTag("head")), *hhea = source.table(sfntTag("hhea")),
                     *hmtx = source.table(sfntTag("hmtx")), *maxp = source.table(sfntTag("maxp"));
    if (!head || !hhea || !hmtx || !maxp)
        return a;
    CSfntReader h{*head}, hh{*hhea}, m{*hmtx}, mp{*maxp};
    const quint32 units = h.u16(18), longMetrics = hh.u16(34), glyphs = mp.u16(4);
    // A long metric takes 4 bytes and each glyph after them only a 2-byte side bearing, so 3 long
    // metrics and 5 glyphs need 16 bytes. This also covers the reads from m, whose ok is not
    // tested.
    if (!h.ok || !hh.ok || !mp.ok || units == 0 || longMetrics == 0 || longMetrics > glyphs
        || hmtx->size() < qsizetype(4 * longMetrics + 2 * (glyphs - longMetrics)))
        return a;
    a.unitsPerEm = units;
    a.longMetrics = longMetrics;
    a.advance.resize(glyphs);
    for (quint32 g = 0; g < glyphs; ++g)
        a.advance[g] = m.u16(4 * std::min(g, longMetrics - 1));
    return a;
}

// The advance a character's cells want in font units; 0 when advances are
// left alone.
quint32 wantedAdvance(const SPrintFaceSource &source, const SFaceAdvances &a, char32_t code)
{
    if (!source.cells || source.cellEm <= 0 || a.advance.empty() || code >= 0x10000)
        return 0;
    // The 0.5 rounds to the nearest unit: one cell of 0.6 em at 2048 units per em is 1228.8, so
    // 1229. A negative cell count is taken as 0.
    return quint32(std::max(0, source.cells(char16_t(code))) * source.cellEm * a.unitsPerEm + 0.5);
}

bool narrowerThanItsCells(const SPrintFaceSource &source, const SFaceAdvances &a, const SCmapEntry &e)
{
    // A wanted advance of 0 is never greater, so characters without a cell width are never counted
    // as narrow.
    return e.glyph < a.advance.size() && a.advance[e.glyph] < wantedAdvance(source, a, e.code);
}

// The ranks of the shared glyphs, with the characters of glyphs of their
// own that are narrower than their cells added to rank 0.
std::vector<std::vector<SCmapEntry>> printRanks(const SPrintFaceSource &source, const std::vector<SCmapEntry> &map,
                                                const SFaceAdvances &a)
{
    std::vector<std::vector<SCmapEntry>> ranks = sharedGlyphRanks(map);
    // A glyph with two or more characters is in the ranks already, so only those with a count of 1
    // are candidates below.
    std::map<quint32, int> bmpCodes;
    for (const SCmapEntry &e : map)
        if (e.code < 0x10000)
            ++bmpCodes[e.glyph];
    bool added = false;
    for (const SCmapEntry &e : map)
        if (e.code < 0x10000 && bmpCodes[e.glyph] == 1 && narrowerThanItsCells(source, a, e)) {
            // A font without shared glyphs has no rank yet, but a narrow glyph still needs a face
            // to be drawn from.
            if (ranks.empty())
                ranks.resize(1);
            ranks[0].push_back(e);
            added = true;
        }
    // The additions stand behind the sorted part and have to be merged into code order for
    // writeBmpCmap.
    if (added)
        std::sort(ranks[0].begin(), ranks[0].end(),
                  [](const SCmapEntry &x, const SCmapEntry &y) { return x.code < y.code; });
    return ranks;
}

// The 'hmtx' and 'hhea' of a copy that draws `rank`: a long metric for
// every glyph, and the advance of its cells for each glyph of the rank that
// is narrower. Nothing when no glyph of the rank is.
std::vector<SSfntTable> fittedMetrics(const SPrintFaceSource &source, const SFaceAdvances &a,
                                      const std::vector<SCmapEntry> &rank)
{
    // One advance per glyph is enough, because within a rank a glyph stands for a single
    // character.
    std::map<quint32, quint32> fitted;
    for (const SCmapEntry &e : rank)
        if (narrowerThanItsCells(source, a, e))
            fitted[e.glyph] = wantedAdvance(source, a, e.code);
    if (fitted.empty())
        return {};
    // Neither table needs a null test here: a glyph counts as narrow only if faceAdvances found
    // both.
    CSfntReader m{*source.table(sfntTag("hmtx"))};
    QByteArray hmtx, hhea = *source.table(sfntTag("hhea"));
    const quint32 glyphs = quint32(a.advance.size());
    quint32 widest = 0;
    for (quint32 g = 0; g < glyphs; ++g) {
        const auto f = fitted.find(g);
        const quint32 advance = f != fitted.end() ? f->second : a.advance[g];
        widest = std::max(widest, advance);
        sfntPut16(hmtx, advance);
        // Side bearings follow their advance in the long metrics and are packed 2 bytes apart
        // after them. With 3 long metrics, glyph 2 has its own at 10 and glyph 4 at 14.
        const qsizetype lsb = g < a.longMetrics ? 4 * qsizetype(g) + 2
                                                : 4 * qsizetype(a.longMetrics) + 2 * qsizetype(g - a.longMetrics);
        sfntPut16(hmtx, m.u16(lsb));
    }
    // Both fields must agree with the new 'hmtx': the widest advance, and a long metric for every
    // glyph. faceAdvances has read the field at 34, so the table is long enough for both writes.
    qToBigEndian<quint16>(quint16(std::min<quint32>(widest, 0xFFFF)), hhea.data() + 10);
    qToBigEndian<quint16>(quint16(glyphs), hhea.data() + 34);
    return {{sfntTag("hhea"), hhea}, {sfntTag("hmtx"), hmtx}};
}

SPrintFaceSet printFaceSetOfRanks(const std::vector<std::vector<SCmapEntry>> &ranks)
{
    SPrintFaceSet set;
    // -1 marks a character that is in no rank.
    set.rank.assign(0x10000, -1);
    // The rank is kept in a qint8, so only 0 to 126 are used; characters of higher ranks keep -1.
    const std::size_t n = std::min<std::size_t>(ranks.size(), 127);
    for (std::size_t k = 0; k < n; ++k)
        for (const SCmapEntry &e : ranks[k])
            set.rank[e.code] = qint8(k);
    // Only the number of faces is set here; the names stay empty until buildPrintFaceSet fills
    // them.
    set.families.resize(n);
    return set;
}

}  // namespace

// Takes the same steps as the start of buildPrintFaceSet, so both give the same ranks for the same
// source, but no table is written. Without a 'cmap' the map is empty and every character gets -1.
SPrintFaceSet printFaceRanks(const SPrintFaceSource &source)
{
    const QByteArray *cmap = source.table(sfntTag("cmap"));
    const std::vector<SCmapEntry> map = cmap ? readUnicodeCmap(*cmap) : std::vector<SCmapEntry>();
    return printFaceSetOfRanks(printRanks(source, map, faceAdvances(source)));
}

SPrintFaceSet buildPrintFaceSet(const SPrintFaceSource &source)
{
    const QByteArray *cmap = source.table(sfntTag("cmap"));
    const QByteArray *name = source.table(sfntTag("name"));
    const std::vector<SCmapEntry> map = cmap ? readUnicodeCmap(*cmap) : std::vector<SCmapEntry>();
    const SFaceAdvances advances = faceAdvances(source);
    const std::vector<std::vector<SCmapEntry>> ranks = printRanks(source, map, advances);
    SPrintFaceSet set = printFaceSetOfRanks(ranks);
    if (set.families.empty())
        return set;
    // The source's 'hhea' and 'hmtx' stay among the shared tables, since a rank without narrow
    // glyphs has none of its own.
    std::vector<SSfntTable> shared;
    for (const SSfntTable &t : source.tables)
        if (t.tag != sfntTag("cmap") && t.tag != sfntTag("name") && t.tag != sfntTag("DSIG"))  // a signature no longer holds
            shared.push_back(t);
    std::vector<std::vector<SSfntTable>> own;
    for (std::size_t k = 0; k < set.families.size(); ++k) {
        // Faces are numbered from 1 within the serial: serial 3 and k = 0 give "3.1", so the
        // family name ends in " Print3.1".
        const QString number = QStringLiteral("%1.%2").arg(source.serial).arg(k + 1);
        const QString family = source.family + QStringLiteral(" Print") + number;
        const QByteArray postscript = source.postscript + "-Print" + number.toLatin1();
        set.families[k] = family;
        std::vector<SSfntTable> tables = fittedMetrics(source, advances, ranks[k]);
        tables.push_back({sfntTag("cmap"), writeBmpCmap(ranks[k])});
        tables.push_back({sfntTag("name"), writeNameTable(name ? *name : QByteArray(), family, source.style, postscript)});
        own.push_back(std::move(tables));
    }
    // own was filled in the order of families, so face k of the collection bears the name
    // families[k] and draws rank k.
    set.collection = writeFontCollection(shared, own);
    return set;
}
