#pragma once

// Conversions between bytes in the six character codes and UTF-16 text.
//
// Conversion is lossless and never silent:
// - A byte that is not valid in the code being decoded is kept as the lone
//   surrogate U+DC00 + byte (U+DC80-U+DCFF for the bytes 0x80-0xFF). Two
//   codes use the rest of that block: JIS keeps a 7-bit byte of a two-byte
//   run that forms no character as U+DC00 + byte (U+DC00-U+DC7F), and UTF-16
//   keeps the two bytes of a lone surrogate and an odd last byte as
//   U+DC00 + byte whatever their value. Decoders count the bytes they keep.
// - Encoding into the code the text was decoded from (sourceCode) writes each
//   kept byte back as it was, so the original bytes come back exactly.
//   Encoders count the characters that the target code cannot hold; kept
//   bytes count among them when the target is not the code they came from.
//   A character the target cannot hold is written as '?' (U+FFFD in UTF-8,
//   the unit itself in UTF-16); a kept byte is written back as its byte
//   (in UTF-16 from another code: as its unit).
//
// Shift_JIS is Windows code page 932 as ICU's "windows-31j" converter defines
// it, EUC-JP is ICU's "EUC-JP"; both are read from ICU once and then run from
// tables. Only mappings that read back to the same character are used for
// encoding (no best-fit substitutes).

#include "engine/charcode.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

struct SDecodeResult {
    QString text;
    qsizetype invalidCount = 0;  // bytes kept as U+DC00 + byte
};

struct SEncodeResult {
    QByteArray bytes;
    qsizetype unmappableCount = 0;  // characters the target cannot hold
    qsizetype keptByteCount = 0;    // kept bytes written back as bytes
};

// Decodes bytes of the given code (1-6) into UTF-16. A byte-order mark is not
// removed (skip getBomLength() bytes first). Any other code is read as UTF-16LE.
SDecodeResult decodeText(QByteArrayView bytes, int code);

// Appends the decoded bytes to out and returns the number of bytes kept as
// U+DC00 + byte.
qsizetype decodeAppend(const char *first, const char *last, int code, QString &out);

// Encodes text in the given code, with the code's byte-order mark first when
// withBom is set (codes 4, 5, 6 only). sourceCode is the code the text was
// decoded from (0 when it did not come from bytes): kept bytes of that code
// are written back without being counted.
SEncodeResult encodeText(QStringView text, int code, bool withBom = false, int sourceCode = CharCodeAuto);

// Appends the encoded text (no byte-order mark) to out; returns the number of
// characters the target cannot hold. keptBytes, when not null, receives the
// number of kept bytes written back.
qsizetype encodeAppend(QStringView text, int code, QByteArray &out, int sourceCode = CharCodeAuto,
                       qsizetype *keptBytes = nullptr);

// The byte-order mark of a code ("" for codes 1-3).
QByteArrayView bomBytes(int code);

// True for a unit in U+DC00-U+DCFF, the block that keeps undecodable bytes.
constexpr bool isKeptByteUnit(char16_t u) { return u >= 0xDC00 && u <= 0xDCFF; }

// Decoder over a text read in pieces: bytes of a character cut off at the end
// of a piece are held for the next one, and the JIS mode carries over.
class CTextDecoder {
public:
    explicit CTextDecoder(int code);

    // Decodes the next piece and appends it to out. With last set, bytes
    // still held are decoded as they stand (kept when incomplete).
    void decode(const char *first, const char *last, QString &out, bool lastPiece);
    QString decode(QByteArrayView piece, bool lastPiece);

    qsizetype invalidCount() const { return m_invalid; }
    int code() const { return m_code; }

private:
    int m_code;
    int m_jisMode = 0;
    qsizetype m_invalid = 0;
    QByteArray m_held;
};

// ---- Decoders from a byte range into a UTF-16 buffer ----
// The buffer is replaced by the decoded text. invalidCount, when not null,
// receives the number of bytes kept as U+DC00 + byte.
void ansiBytesToWide(const char *first, const char *last, QString &out, qsizetype *invalidCount = nullptr);
void eucJpBytesToWide(const char *first, const char *last, QString &out, qsizetype *invalidCount = nullptr);
void jisBytesToWide(const char *first, const char *last, QString &out, qsizetype *invalidCount = nullptr);
void utf16BeBytesToWide(const char *first, const char *last, QString &out, qsizetype *invalidCount = nullptr);
void utf8BytesToWide(const char *first, const char *last, QString &out, qsizetype *invalidCount = nullptr);

// Reverse of ansiBytesToWide: the text in the ANSI code page (CP932).
// Returns the number of characters CP932 cannot hold (written as '?').
qsizetype wideToAnsiBytes(QStringView text, QByteArray &out);
inline qsizetype wideToAnsiBytes(const QChar *first, const QChar *last, QByteArray &out)
{ return wideToAnsiBytes(QStringView(first, last), out); }

// ---- Packed byte strings ----
// A packed byte string carries bytes in UTF-16 units, two to a unit: the
// first byte of each pair is the low half of the unit. An odd byte count is
// padded with one space byte (0x20).
// The "...BytesToString" functions take the units' memory as bytes (an odd
// byte count rounded down) and decode them; "stringTo...Bytes" encode the
// text and pack the bytes. problems, when not null, receives the number of
// bytes kept (decoding) or characters that could not be held (encoding).
// They return true.
bool ansiBytesToString(QStringView units, QString &out, qsizetype *problems = nullptr);
bool stringToAnsiBytes(QStringView text, QString &out, qsizetype *problems = nullptr);
bool eucJpBytesToString(QStringView units, QString &out, qsizetype *problems = nullptr);
bool stringToEucJpBytes(QStringView text, QString &out, qsizetype *problems = nullptr);
bool jisBytesToString(QStringView units, QString &out, qsizetype *problems = nullptr);
bool stringToJisBytes(QStringView text, QString &out, qsizetype *problems = nullptr);
bool utf8BytesToString(QStringView units, QString &out, qsizetype *problems = nullptr);
bool stringToUtf8Bytes(QStringView text, QString &out, qsizetype *problems = nullptr);
// Swaps the two bytes of every unit.
bool swapStringBytes(QStringView units, QString &out);

// Packing helpers.
QString packBytes(QByteArrayView bytes);
QByteArray unpackBytes(QStringView units);

// The same conversions under the names some callers use, over a unit range.
inline bool ansiUnitsToWide(const QChar *first, const QChar *last, QString &out)
{ return ansiBytesToString(QStringView(first, last), out); }
inline bool eucJpUnitsToWide(const QChar *first, const QChar *last, QString &out)
{ return eucJpBytesToString(QStringView(first, last), out); }
inline bool jisUnitsToWide(const QChar *first, const QChar *last, QString &out)
{ return jisBytesToString(QStringView(first, last), out); }
inline bool utf8UnitsToWide(const QChar *first, const QChar *last, QString &out)
{ return utf8BytesToString(QStringView(first, last), out); }
inline bool wideToAnsiUnits(const QChar *first, const QChar *last, QString &out)
{ return stringToAnsiBytes(QStringView(first, last), out); }
inline bool wideToEucJpUnits(const QChar *first, const QChar *last, QString &out)
{ return stringToEucJpBytes(QStringView(first, last), out); }
// The final byte of the packed JIS text is always 'B'; finalByte is accepted
// for the callers that pass it.
inline bool wideToJisUnits(const QChar *first, const QChar *last, QString &out, char finalByte = 'B')
{ (void)finalByte; return stringToJisBytes(QStringView(first, last), out); }
inline bool wideToUtf8Units(const QChar *first, const QChar *last, QString &out)
{ return stringToUtf8Bytes(QStringView(first, last), out); }
inline bool eucJpBytesToString(const QChar *first, const QChar *last, QString &out)
{ return eucJpBytesToString(QStringView(first, last), out); }
// Plain bytes (for example from the binary editor) decoded as EUC-JP.
bool eucJpBytesToString(const char *first, const char *last, QString &out, qsizetype *problems = nullptr);
