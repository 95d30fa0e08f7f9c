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
//   kept byte back as it was, so the original bytes come back exactly. (JIS
//   keeps its text, not always its escapes: a two-byte run that a line end
//   ended without its escape is written closed before the line end, and
//   redundant escapes are not written.)
//   Encoders count the characters that the target code cannot hold; kept
//   bytes count among them when the target is not the code they came from.
//   A character the target cannot hold is written as '?' (U+FFFD in UTF-8,
//   the unit itself in UTF-16); a kept byte is written back as its byte
//   (in UTF-16 from another code: as its unit).
//
// - Several byte sequences can decode to one character (the NEC and IBM
//   duplicates of Shift_JIS, JIS X 0212 forms in EUC-JP, the escapes of
//   JIS). Decoders note which form a text used (CCodecForms) and encoders
//   given those notes write that form back, so an unedited save changes no
//   byte; a character read in two forms in one text is counted as ambiguous.
// - Without notes, encoders write the form a standard reader of the code
//   accepts (for EUC-JP: JIS X 0208, JIS X 0212 and half-width katakana,
//   never the NEC row 13 or the IBM rows).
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

#include <cstdint>
#include <unordered_map>

struct SDecodeResult {
    QString text;
    qsizetype invalidCount = 0;  // bytes kept as U+DC00 + byte
};

// Which of several byte forms of a character a text was read in.
class CCodecForms {
public:
    // A form: (length << 24) | bytes, the first byte highest. For JIS the
    // bytes are the Shift_JIS code (two-byte run), 0x8Fxxyy (a JIS X 0212
    // run, as in EUC-JP), the 8-bit byte of a half-width katakana, or that
    // byte less 0x80 when it was read in an ESC ( I run.
    static constexpr std::uint32_t kMixed = 0xFFFFFFFFu;

    // Notes that u was read in the given form.
    void note(char16_t u, std::uint32_t form);
    // The form u was read in; 0 when it was never read, kMixed when it was
    // read in two forms.
    std::uint32_t formOf(char16_t u) const;
    // Adds the notes of a text that follows this one.
    void append(const CCodecForms &later);
    bool isEmpty() const { return m_forms.empty() && jisEndMode == 0 && !jisLineEndsInRuns; }
    void clear();

    // JIS: the mode the text ended in (0 ASCII, 1 JIS X 0208, 2 katakana,
    // 3 JIS X 0212): a file cut off inside a run is written back so.
    int jisEndMode = 0;
    // JIS: a two-byte run went on over a line end. Written back so: a line
    // end inside a run stays in it when the run goes on after it.
    bool jisLineEndsInRuns = false;

private:
    std::unordered_map<char16_t, std::uint32_t> m_forms;
};

struct SEncodeResult {
    QByteArray bytes;
    qsizetype unmappableCount = 0;  // characters the target cannot hold
    qsizetype keptByteCount = 0;    // kept bytes written back as bytes
    qsizetype ambiguousCount = 0;   // characters read in two forms (written in the default one)
};

// Decodes bytes of the given code (1-6) into UTF-16. A byte-order mark is not
// removed (skip getBomLength() bytes first). Any other code is read as UTF-16LE.
// forms, when not null, receives the forms the text was read in.
SDecodeResult decodeText(QByteArrayView bytes, int code, CCodecForms *forms = nullptr);

// Appends the decoded bytes to out and returns the number of bytes kept as
// U+DC00 + byte.
qsizetype decodeAppend(const char *first, const char *last, int code, QString &out);

// Encodes text in the given code, with the code's byte-order mark first when
// withBom is set (codes 4, 5, 6 only). sourceCode is the code the text was
// decoded from (0 when it did not come from bytes): kept bytes of that code
// are written back without being counted.
SEncodeResult encodeText(QStringView text, int code, bool withBom = false, int sourceCode = CharCodeAuto,
                         const CCodecForms *forms = nullptr);

// Appends the encoded text (no byte-order mark) to out; returns the number of
// characters the target cannot hold. keptBytes, when not null, receives the
// number of kept bytes written back.
qsizetype encodeAppend(QStringView text, int code, QByteArray &out, int sourceCode = CharCodeAuto,
                       qsizetype *keptBytes = nullptr);

// The bytes of text in Shift_JIS, EUC-JP or UTF-8 when each of its
// characters is read from exactly one byte sequence of that code, so that
// every place a decoded text holds text comes from these bytes; false (out
// empty) when a character has no form or several, or is a lone surrogate or
// a kept byte, and for the other codes.
bool uniqueByteForm(QStringView text, int code, QByteArray &out);

// The byte-order mark of a code ("" for codes 1-3).
QByteArrayView bomBytes(int code);

// True for a unit in U+DC00-U+DCFF, the block that keeps undecodable bytes.
constexpr bool isKeptByteUnit(char16_t u)
{
    return u >= 0xDC00 && u <= 0xDCFF;
}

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
    // The forms of the characters read so far (jisEndMode is set by the
    // last piece).
    const CCodecForms &forms() const { return m_forms; }
    CCodecForms &forms() { return m_forms; }

private:
    int m_code;
    int m_jisMode = 0;
    qsizetype m_invalid = 0;
    QByteArray m_held;
    CCodecForms m_forms;
};

// Encoder over a text written in pieces (a save, line by line): the JIS mode
// carries over, and finish() ends the text.
class CTextEncoder {
public:
    // forms: the notes of the text's decoding (used when code is sourceCode);
    // the caller keeps them alive.
    CTextEncoder(int code, int sourceCode = CharCodeAuto, const CCodecForms *forms = nullptr);
    void encode(QStringView text, QByteArray &out);
    // Ends the text (JIS: back to ASCII unless the source ended in that run).
    void finish(QByteArray &out);

    qsizetype unmappableCount() const { return m_unmappable; }
    qsizetype keptByteCount() const { return m_kept; }
    qsizetype ambiguousCount() const { return m_ambiguous; }

private:
    int m_code;
    int m_sourceCode;
    const CCodecForms *m_forms;
    qsizetype m_unmappable = 0;
    qsizetype m_kept = 0;
    qsizetype m_ambiguous = 0;
    int m_jisMode = 0;
    bool m_jisHalf = false;
    bool m_jisEscPending = false;
    QByteArray m_jisLineEnds;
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
{
    return wideToAnsiBytes(QStringView(first, last), out);
}
