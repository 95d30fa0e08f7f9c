/*
 * Turns bytes of a CBinBuffer into display text, and hexadecimal search text into bytes. formatRow
 * and formatBitRow cut the row to the data, write the digits into a fixed-width line of spaces and
 * append the text column, which eightBitText, utf16Text or utf8Text decodes. dumpText puts an
 * address before each formatRow line. parseHexBytes goes the other way, from typed digits to a
 * byte pattern. No state is kept between calls.
 */
#include "views/binhex.h"

#include "engine/charwidth.h"
#include "engine/codec.h"
#include "views/binsettings.h"
#include "views/binbuffer.h"

// The columns must match the dump rows: ten characters of address and colon, then the 49
// characters formatRow puts before the text, so the text starts at column 59. The bit header
// matches 10 + 73 in the same way.
const char16_t kBinHexHeader[] = u"          +0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +a +b +c +d +e +f  0123456789abcdef";
const char16_t kBinBitHeader[] =
    u"          +0       +1       +2       +3       +4       +5       +6       +7        01234567";

namespace {

int hexValue(QChar c)
{
    return hexDigitValue(c.unicode());
}

const char kHex[] = "0123456789abcdef";

// Decoded text of a row in an 8-bit code: control characters and bytes that
// do not decode show as dots.
QString eightBitText(const std::vector<quint8> &b, int textCode)
{
    QString wide;
    const char *first = reinterpret_cast<const char *>(b.data());
    if (textCode == BinTextEuc)
        eucJpBytesToWide(first, first + b.size(), wide);
    else
        ansiBytesToWide(first, first + b.size(), wide);
    for (qsizetype i = 0; i < wide.size(); ++i) {
        const QChar c = wide[i];
        // A valid surrogate pair is one character and is stepped over whole; tested alone, each
        // half would fail isPrint and become a dot.
        if (c.isHighSurrogate() && i + 1 < wide.size() && wide[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.unicode() < 0x20 || isKeptByteUnit(c.unicode()) || !c.isPrint())
            wide[i] = QLatin1Char('.');
    }
    return wide;
}

// Gives each two bytes two columns: a wide character alone, a narrow one with a space, or two dots
// for controls, surrogate halves and a byte-order mark at offset 0. The bytes 41 00 read
// little-endian give "A" and a space. An odd last byte gives one dot.
QString utf16Text(const std::vector<quint8> &b, quint32 offset, bool bigEndian)
{
    QString out;
    size_t i = 0;
    for (; i + 1 < b.size(); i += 2) {
        const char16_t u = bigEndian ? char16_t(b[i] << 8 | b[i + 1]) : char16_t(b[i + 1] << 8 | b[i]);
        if (u < 0x20 || (u == 0xFEFF && offset + i == 0) || (u >= 0xD800 && u <= 0xDFFF)) {
            out += QStringLiteral("..");
            continue;
        }
        out += QChar(u);
        if (getCharWidth(u) < 2)
            out += QLatin1Char(' ');
    }
    if (i < b.size())
        out += QLatin1Char('.');
    return out;
}

// Reads from the buffer rather than from the row's bytes, so a two- or three-byte sequence that
// begins at the end of the row is shown whole; the next row then shows its trailing bytes as dots.
QString utf8Text(const CBinBuffer &buffer, quint32 offset, quint32 end)
{
    QString out;
    quint32 p = offset;
    while (p < end) {
        const quint8 c = buffer.byteAt(p);
        if (c < 0x20 || (c >= 0x80 && c < 0xC0)) {
            out += QLatin1Char('.');
            ++p;
            continue;
        }
        if (c < 0x80) {
            out += QChar(c);
            ++p;
            continue;
        }
        const int len = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        bool complete = p + len <= buffer.size();
        // The lead byte gives its low bits and each trailing byte six more: E3 81 82 becomes 3,
        // then C1, then 3042.
        char32_t cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
        for (int k = 1; complete && k < len; ++k) {
            const quint8 t = buffer.byteAt(p + k);
            if ((t & 0xC0) != 0x80)
                complete = false;
            cp = cp << 6 | (t & 0x3F);
        }
        if (!complete || len == 4) {
            // Incomplete sequences and four-byte ones: one dot a byte.
            const int n = complete ? len : 1;
            for (int k = 0; k < n && p < end; ++k, ++p)
                out += QLatin1Char('.');
            continue;
        }
        if (len == 3 && p == 0 && c == 0xEF && buffer.byteAt(1) == 0xBB && buffer.byteAt(2) == 0xBF)
            out += QStringLiteral("...");
        else if (cp < 0x20 || (cp >= 0xD800 && cp <= 0xDFFF))
            out += QString(len, QLatin1Char('.'));
        else {
            out += QChar(char16_t(cp));
            if (len == 3)
                out += QLatin1Char(' ');
        }
        p += len;
    }
    return out;
}

}  // namespace

int hexDigitValue(char16_t u)
{
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

std::vector<quint8> parseHexBytes(const QString &text, bool littleEndian)
{
    std::vector<quint8> out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        if (hexValue(text[i]) < 0) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < n && hexValue(text[j]) >= 0)
            ++j;
        const qsizetype len = j - i;
        auto digits = [&](qsizetype from, qsizetype count) {
            int v = 0;
            for (qsizetype k = 0; k < count; ++k)
                v = v * 16 + hexValue(text[from + k]);
            return quint8(v);
        };
        if (len <= 2) {
            out.push_back(digits(i, len));
        } else if (!littleEndian) {
            qsizetype k = i;
            if (len % 2) {
                out.push_back(digits(k, 1));
                ++k;
            }
            for (; k < j; k += 2)
                out.push_back(digits(k, 2));
        } else {
            // For the run 12345 this branch takes 45, then 23, then the leftover 1, giving 45 23
            // 01; the big-endian branch above gives 01 23 45.
            qsizetype k = j;
            while (k - i >= 2) {
                out.push_back(digits(k - 2, 2));
                k -= 2;
            }
            if (k > i)
                out.push_back(digits(i, 1));
        }
        i = j;
    }
    return out;
}

std::vector<quint8> parseHexBytes(const QString &text)
{
    return parseHexBytes(text, binSearchLittleEndian());
}

QString formatRow(const CBinBuffer &buffer, quint32 offset, int count, int textCode)
{
    const quint32 size = buffer.size();
    // The sum is made in 64 bits so that it cannot wrap near the top of the 32-bit range. An
    // offset at or past the end gives an empty range and a line of spaces.
    const quint32 end = offset >= size ? offset : quint32(std::min<qint64>(qint64(offset) + count, size));
    std::vector<quint8> b = buffer.bytes(offset, end);
    // Room for 16 bytes of three characters and one more space; a count above 16 would write past
    // the line.
    QString line(49, QLatin1Char(' '));
    for (size_t i = 0; i < b.size(); ++i) {
        line[qsizetype(3 * i)] = QLatin1Char(kHex[b[i] >> 4]);
        line[qsizetype(3 * i + 1)] = QLatin1Char(kHex[b[i] & 15]);
    }
    switch (textCode) {
    case BinTextUtf16Le:
    case BinTextUtf16Be:
        return line + utf16Text(b, offset, textCode == BinTextUtf16Be);
    case BinTextUtf8:
        return line + utf8Text(buffer, offset, end);
    default:
        return line + eightBitText(b, textCode);
    }
}

QString formatBitRow(const CBinBuffer &buffer, quint32 offset, int textCode)
{
    const quint32 size = buffer.size();
    const quint32 end = offset >= size ? offset : quint32(std::min<qint64>(qint64(offset) + 8, size));
    std::vector<quint8> b = buffer.bytes(offset, end);
    QString line(73, QLatin1Char(' '));
    for (size_t i = 0; i < b.size(); ++i)
        for (int bit = 0; bit < 8; ++bit)
            line[qsizetype(9 * i + bit)] = (b[i] >> (7 - bit)) & 1 ? QLatin1Char('1') : QLatin1Char('0');
    // UTF-16 and UTF-8 have no form of their own in a bit row and fall back to the 8-bit decoding.
    if (textCode >= BinTextUtf16Le)
        textCode = BinTextAscii;
    return line + eightBitText(b, textCode);
}

QString hexCopyText(const CBinBuffer &buffer, quint32 first, quint32 last)
{
    QString out;
    const std::vector<quint8> b = buffer.bytes(first, last);
    out.reserve(qsizetype(b.size() * 3));
    for (quint8 v : b) {
        out += QLatin1Char(kHex[v >> 4]);
        out += QLatin1Char(kHex[v & 15]);
        out += QLatin1Char(' ');
    }
    return out;
}

QString dumpText(const CBinBuffer &buffer, quint32 first, quint32 last, int textCode)
{
    QString out = QString::fromUtf16(kBinHexHeader) + QStringLiteral("\r\n");
    // Whole rows are dumped: for [0x13, 0x25) start is 0x10 and end 0x30, or the data size if that
    // is smaller, so the dump can hold bytes outside the range.
    const quint32 start = first & ~15u;
    const quint32 end = quint32(std::min<qint64>((qint64(last) + 15) & ~qint64(15), buffer.size()));
    for (quint32 r = start; r < end; r += 16) {
        out += QStringLiteral("%1: ").arg(r, 8, 16, QLatin1Char('0'));
        out += formatRow(buffer, r, 16, textCode);
        out += QStringLiteral("\r\n");
    }
    return out;
}
