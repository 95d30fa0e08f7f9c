#pragma once

// Character codes and newline codes of texts read from bytes, and the
// detectors that choose them.

#include <QString>
#include <cstdint>

// Character code of a text (one byte; stored in the engine, in open requests
// and in settings).
enum CharCode : std::uint8_t {
    CharCodeAuto = 0,   // detect
    CharCodeSjis = 1,   // Shift_JIS: the ANSI code page, CP932 ("windows-31j")
    CharCodeEucJp = 2,  // EUC-JP
    CharCodeJis = 3,    // JIS (ISO-2022-JP), through Shift_JIS
    CharCodeUtf16Le = 4,
    CharCodeUtf16Be = 5,
    CharCodeUtf8 = 6,
    CharCodeUnknown = 255,  // never set; detection treats it like CharCodeAuto
};

// Newline code (one byte).
enum NewlineCode : std::uint8_t {
    NewlineCrLf = 0,
    NewlineLf = 1,
    NewlineCr = 2,
    NewlineUnknown = 255,
};

// The newline of a text that has none of its own yet (a new or empty
// document, a file without a line end). On Linux that is LF: CR LF would
// quietly put foreign line ends into the user's files.
constexpr std::uint8_t kDefaultNewlineCode = NewlineLf;
// A newline code with the unknown one read as the default.
constexpr std::uint8_t effectiveNewlineCode(std::uint8_t code)
{
    return code == NewlineUnknown ? kDefaultNewlineCode : code;
}

// The character code of a new text when no setting names one: UTF-8 on Linux.
constexpr int kDefaultCharCode = CharCodeUtf8;

// True for codes 1-6.
constexpr bool isConcreteCharCode(int code)
{
    return code >= CharCodeSjis && code <= CharCodeUtf8;
}

// The global settings that detection consults. A caller that has the
// type-settings manager fills this from the global settings and passes its
// address; passing null means "no manager", and then no setting is consulted.
struct SCharCodeDetectSettings {
    bool asciiLfSjis = false;   // "ASCII_LF_SJIS": undecided texts are Shift_JIS
    bool ansiKanaSjis = false;  // "ANSIKanaSJIS": handed over, not consulted
};

// Byte-order marks. Each is true when [first, last) holds the mark's bytes at
// its start: FF FE, FE FF, EF BB BF.
bool hasUtf16LeBom(const char *first, const char *last);
bool hasUtf16BeBom(const char *first, const char *last);
bool hasUtf8Bom(const char *first, const char *last);

// For codes 4, 5 and 6 only: 2 when the bytes begin with FF FE or FE FF, 3
// when they begin with EF BB BF, else 0 (the mark need not match the code).
// Every other code gives 0. Returns the length and stores it in *length when
// that is not null.
int getBomLength(int code, const char *first, const char *last, int *length = nullptr);

// Chooses the character code of a byte buffer: 1-6, or the hint itself when
// it is neither 0 nor 255 and the buffer has no byte-order mark. bomLength
// receives 0, 2 or 3. checkEncodingDecl enables the test of an
// `encoding="..."` declaration on the first line. Examines at most 65536
// bytes, never fails; when those are plain ASCII (which decides nothing), or
// plain ASCII up to a byte late in them (lateDetectionWindow), and more
// bytes follow, the 65536 bytes that hold the first byte that is not ASCII
// (or the first escape) are examined instead, from its line on
// (detectionWindowStart). mappedFile: the
// bytes are a read-only mapping of a file, whose pages the look for that line
// gives back as it goes (it reads a plain-ASCII file to its end).
CharCode detectCharCode(int hint, const char *first, const char *last, int &bomLength,
                        const SCharCodeDetectSettings *settings = nullptr, bool checkEncodingDecl = false,
                        bool mappedFile = false);

// Where detection reads the bytes of a text whose first byte that is not
// plain ASCII (above 0x7F, or an escape) lies at firstByte, on a line that
// begins at lineStart, with a window of `window` bytes: from the line's
// start, or on a long line from a quarter window before that byte (rounded
// down to an even offset, so UTF-16 units keep their places), so that the
// window always holds it.
constexpr qint64 detectionWindowStart(qint64 lineStart, qint64 firstByte, qint64 window)
{
    const qint64 near = (firstByte - window / 4) & ~qint64(1);
    return lineStart > near ? lineStart : near;
}

// What the statistics of detectCharCode decide on for bytes without a
// byte-order mark (no hint, no declaration): 1-6, or CharCodeAuto (0) when
// they decide nothing (plain ASCII, or no code that reads them better than
// the others) and detectCharCode would apply its rule for undecided texts.
CharCode decidedCharCode(const char *first, const char *last);

// Where a detection window of `window` bytes is placed over a text whose
// first bytes are [first, last) and that goes on after the window: 0, unless
// the first byte in the window that is not plain ASCII (above 0x7F, or an
// escape) lies after its first quarter; then detectionWindowStart for that
// byte, so that the window holds three quarters of a window after it. A
// text with a NUL byte before that byte keeps its window at 0.
qint64 lateDetectionWindow(const char *first, const char *last, qint64 window);

// detectCharCode over the first 4096 bytes of a file. Returns CharCodeAuto
// (0) with bomLength 0 when the file cannot be opened.
CharCode detectFileCharCode(int hint, const QString &path, int &bomLength,
                            const SCharCodeDetectSettings *settings = nullptr, bool checkEncodingDecl = false);

// The newline code of a byte buffer: code 4 reads little-endian 16-bit units,
// code 5 big-endian units, every other code bytes. NewlineUnknown when the
// first 65536 bytes hold no CR or LF.
NewlineCode detectLineEnd(const char *first, const char *last, int code);
