/*
 * Converts text between Shift_JIS and escape-switched JIS, in one pass over the bytes each way.
 * Both converters keep a local two-byte flag, so each call starts in single-byte mode and a run
 * cannot continue from one call to the next. The encoder finds pairs with a lead-byte table built
 * at compile time, while the decoder goes by the escapes and the 0x21-0x7E range.
 */
#include "engine/jis.h"

#include "engine/codec_tables.h"

#include <array>

namespace {

constexpr std::array<unsigned char, 256> makeLeadTable()
{
    std::array<unsigned char, 256> t{};
    for (int b = 0; b < 256; ++b)
        t[b] = ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFD)) ? 1 : 0;
    return t;
}

constexpr std::array<unsigned char, 256> makeTrailTable()
{
    std::array<unsigned char, 256> t{};
    for (int b = 0; b < 256; ++b)
        t[b] = ((b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFD)) ? 1 : 0;
    return t;
}

constexpr std::array<unsigned char, 256> kLeadTable = makeLeadTable();
constexpr std::array<unsigned char, 256> kTrailTable = makeTrailTable();

constexpr char kEsc = 0x1B;

inline bool isLineEndByte(unsigned char b)
{
    return b == '\r' || b == '\n';
}
inline bool isJisByte(unsigned char b)
{
    return b >= 0x21 && b <= 0x7E;
}

}  // namespace

bool isSjisLeadByte(unsigned int byte)
{
    // The range test comes first, so a whole code such as 0x8140 gives false instead of indexing
    // past the table.
    return byte < 256 && kLeadTable[byte];
}
bool isSjisTrailByte(unsigned int byte)
{
    return byte < 256 && kTrailTable[byte];
}
int sjisCharLength(unsigned int byte)
{
    return isSjisLeadByte(byte) ? 2 : 1;
}

std::size_t decodeJisToSjis(char *out, const char *first, const char *last, std::size_t *invalidCount)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(first);
    const unsigned char *end = reinterpret_cast<const unsigned char *>(last);
    char *o = out;
    bool twoByte = false;
    std::size_t invalid = 0;
    while (p < end) {
        unsigned char b = *p;
        // Three bytes must remain before p[1] and p[2] are read; a cut-off or unknown escape is
        // treated as ordinary bytes below.
        if (b == 0x1B && end - p >= 3) {
            if (p[1] == '$' && (p[2] == 'B' || p[2] == '@')) {
                twoByte = true;
                p += 3;
                continue;
            }
            if (p[1] == '(' && (p[2] == 'B' || p[2] == 'J')) {
                twoByte = false;
                p += 3;
                continue;
            }
        }
        // A single byte left at the end of a run cannot form a pair: it is copied below and not
        // counted as invalid.
        if (twoByte && !isLineEndByte(b) && end - p >= 2) {
            unsigned char j1 = p[0], j2 = p[1];
            if (isJisByte(j1) && isJisByte(j2)) {
                // For example 0x30 0x21 becomes 0x88 0x9F: an even first byte puts the second at
                // 0x21 + 0x7E.
                unsigned int s = jisPairToSjis(j1, j2);
                *o++ = char(s >> 8);
                *o++ = char(s & 0xFF);
                p += 2;
                continue;
            }
            // Not a JIS X 0208 pair: the bytes stay as they are (a line end
            // after the first one is no part of it).
            const int n = isLineEndByte(j2) ? 1 : 2;
            for (int k = 0; k < n; ++k)
                *o++ = char(p[k]);
            invalid += std::size_t(n);
            p += n;
            continue;
        }
        *o++ = char(b);
        ++p;
    }
    if (invalidCount)
        *invalidCount += invalid;
    return std::size_t(o - out);
}

unsigned int sjisJisSafeCode(unsigned int code)
{
    unsigned int lead = code >> 8;
    if (lead < 0xFA || lead > 0xFC)
        return code;
    // Three rows of 256 entries, one per lead byte: 0xFC4B is entry 2 * 256 + 0x4B = 587.
    return codec_detail::sjisIbmToNecTable()[(lead - 0xFA) * 256 + (code & 0xFF)];
}

void encodeSjisAsJis(const char *first, const char *last, QByteArray &out, char finalByte)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(first);
    const unsigned char *end = reinterpret_cast<const unsigned char *>(last);
    out.clear();
    out.reserve((end - p) + 16);
    bool twoByte = false;
    while (p < end) {
        unsigned char b = *p;
        // A lead byte that is the last byte has no partner and is written as a single byte.
        if (kLeadTable[b] && end - p >= 2) {
            if (!twoByte) {
                out.append(kEsc);
                out.append("$B", 2);
                twoByte = true;
            }
            // The replacement must precede the arithmetic: 0xFA40 taken directly would give
            // 0x9321, whose first byte lies outside the JIS range.
            unsigned int code = sjisJisSafeCode(unsigned(b) << 8 | p[1]);
            unsigned int j = sjisPairToJis(code >> 8, code & 0xFF);
            out.append(char((j >> 8) & 0xFF));
            out.append(char(j & 0xFF));
            p += 2;
            continue;
        }
        // Any single byte closes the run first, line ends included, so 88 9F 0A becomes ESC $ B 30
        // 21 ESC ( B 0A with the default final byte.
        if (twoByte) {
            out.append(kEsc);
            out.append('(');
            out.append(finalByte);
            twoByte = false;
        }
        out.append(char(b));
        ++p;
    }
    if (twoByte) {
        out.append(kEsc);
        out.append("(B", 2);
    }
}
