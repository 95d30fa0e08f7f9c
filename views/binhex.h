#pragma once
// Text forms of bytes in the binary editor: the search text parser, one
// display row (hexadecimal digits and the bytes decoded in a text code), the
// hexadecimal copy and the address-data-text dump.

#include <QString>

#include <vector>

class CBinBuffer;

// Text codes of the binary view's text column.
enum EBinTextCode : int {
    BinTextAscii = 0,
    BinTextSjis = 1,
    BinTextEuc = 2,
    BinTextUtf16Le = 3,
    BinTextUtf16Be = 4,
    BinTextUtf8 = 5,
};

// The value of a hexadecimal digit (0-9, a-f, A-F); -1 for anything else.
int hexDigitValue(char16_t c);

// Bytes of a hexadecimal search text. Non-digits separate runs; a run of one
// or two digits is one byte; a longer run is a number cut into bytes from
// the left (big-endian: a single leading digit first when the length is
// odd) or, with littleEndian, from the right (a single leftover digit last).
std::vector<quint8> parseHexBytes(const QString &text, bool littleEndian);
// The same with the live setting binSearchLE.
std::vector<quint8> parseHexBytes(const QString &text);

// One row: count bytes from offset (cut to the data) as "xx " each, the 48
// hexadecimal columns padded with spaces, one more space, then the text in
// the code (UTF-8 sequences may read beyond the row's bytes).
QString formatRow(const CBinBuffer &buffer, quint32 offset, int count, int textCode);

// The bit form of a row: up to 8 bytes as eight binary digits and a space.
QString formatBitRow(const CBinBuffer &buffer, quint32 offset, int textCode);

// "12 ab " for the bytes [first, last) (cut to the data).
QString hexCopyText(const CBinBuffer &buffer, quint32 first, quint32 last);

// The dump of [first, last): the header and "%08x: " + formatRow + CR LF for
// each row from first rounded down to 16 up to last rounded up (cut to the
// data).
QString dumpText(const CBinBuffer &buffer, quint32 first, quint32 last, int textCode);

extern const char16_t kBinHexHeader[];
extern const char16_t kBinBitHeader[];
