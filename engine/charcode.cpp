#include "engine/charcode.h"

#include <QFile>

#include "engine/codec.h"
#include "engine/delayedread.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

using uchar = unsigned char;

constexpr std::ptrdiff_t kScanLimit = 65536;
constexpr qint64 kFileSample = 4096;

inline bool isSjisLead(uchar b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFD);
}
inline bool isSjisTrail(uchar b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFD);
}
inline bool isHalfKana(uchar b)
{
    return b >= 0xA1 && b <= 0xDF;
}
inline bool isEucByte(uchar b)
{
    return b >= 0xA1 && b <= 0xFE;
}
inline bool isContinuation(uchar b)
{
    return b >= 0x80 && b <= 0xBF;
}

bool startsWithNoCase(const uchar *p, const uchar *end, const char *s)
{
    std::size_t n = std::strlen(s);
    if (std::size_t(end - p) < n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        uchar a = p[i], b = uchar(s[i]);
        if (a >= 'a' && a <= 'z')
            a = uchar(a - 'a' + 'A');
        if (a != b)
            return false;
    }
    return true;
}

// The code named by an encoding="..." declaration on the first line, or 0.
int declaredCode(const uchar *p, const uchar *end)
{
    // The first line end within the bytes the detector reads at all: a file
    // without one (a run of NUL bytes) is not walked to its end.
    const uchar *limit = end - p > kScanLimit ? p + kScanLimit : end;
    const uchar *eol = p;
    while (eol < limit && *eol != '\r' && *eol != '\n')
        ++eol;
    if (eol == limit)
        return 0;  // no line end: not looked at
    static const char kWord[] = "encoding=";
    const std::size_t n = sizeof kWord - 1;
    for (const uchar *q = p; q + n <= eol; ++q) {
        if (std::memcmp(q, kWord, n) != 0)
            continue;
        const uchar *v = q + n;
        if (startsWithNoCase(v, end, "\"UTF-8\""))
            return CharCodeUtf8;
        if (startsWithNoCase(v, end, "\"SHIFT_JIS\""))
            return CharCodeSjis;
        if (startsWithNoCase(v, end, "\"EUC-JP\""))
            return CharCodeEucJp;
        return 0;
    }
    return 0;
}

// What a window's statistics counted for the three codes they follow, and
// the bytes they scanned.
struct SWindowCounts {
    long sjis = 0, euc = 0, utf8 = 0;
    const uchar *first = nullptr, *last = nullptr;
    bool nonAscii = false;  // a byte above 0x7F was scanned
};

// Whether the code reads [first, last) without a byte it cannot read. A
// character cut off by the end is held, not counted: it may end after it.
bool readsWhole(int code, const uchar *first, const uchar *last)
{
    constexpr std::ptrdiff_t kPiece = 4096;
    CTextDecoder decoder(code);
    QString text;
    text.reserve(kPiece);
    for (const uchar *p = first; p < last; p += std::min(kPiece, last - p)) {
        text.resize(0);
        const uchar *pieceEnd = p + std::min(kPiece, last - p);
        decoder.decode(reinterpret_cast<const char *>(p), reinterpret_cast<const char *>(pieceEnd), text, false);
        if (decoder.invalidCount() > 0)
            return false;
    }
    return true;
}

// A code whose reading of the window keeps bytes it cannot read never wins
// over one that reads the window whole: the code the counts chose stands
// when it reads the window whole, or when no other code does; else the one
// that does with the highest count, Shift_JIS before EUC-JP before UTF-8 on
// equal counts. The byte classes the statistics follow do not tell this: a
// Shift_JIS lead and trail byte may form no character (EF BC, the first
// bytes of a UTF-8 full-width bracket), and EUC-JP pairs may lie in rows no
// character is in.
int wholeReadingCode(int chosen, const SWindowCounts &counts)
{
    if (!counts.nonAscii || !(chosen == CharCodeSjis || chosen == CharCodeEucJp || chosen == CharCodeUtf8)
        || readsWhole(chosen, counts.first, counts.last))
        return chosen;
    const struct {
        int code;
        long count;
    } candidates[] = {{CharCodeSjis, counts.sjis}, {CharCodeEucJp, counts.euc}, {CharCodeUtf8, counts.utf8}};
    int best = 0;
    long bestCount = -1;
    for (const auto &c : candidates) {
        if (c.code != chosen && c.count > bestCount && readsWhole(c.code, counts.first, counts.last)) {
            best = c.code;
            bestCount = c.count;
        }
    }
    return best ? best : chosen;
}

// Byte statistics over the first 64 KB; 0 when undecided. A code they
// decide on goes through wholeReadingCode; counts, when not null, receives
// what they counted, for the rule for undecided texts.
int statisticsCode(const uchar *buf, const uchar *bufEnd, int &loneLf, int &crLf, SWindowCounts *counts = nullptr)
{
    const std::ptrdiff_t size = bufEnd - buf;
    const std::ptrdiff_t scanEnd = size < kScanLimit ? size : kScanLimit;
    // Every byte of the range may start a character; the bytes after the
    // range are read as look-ahead. A character cut off by the end of the
    // buffer counts neither for a code nor against it.
    auto at = [&](std::ptrdiff_t i) -> int { return i < size ? buf[i] : -1; };

    bool sjisValid = true;
    long sCount = 0, eCount = 0, uCount = 0;
    // UTF-8 is judged by its sequences and EUC-JP by its pairs: a few bad
    // bytes in a text of valid multi-byte characters (a stray byte in the
    // file) keep it that code.
    long uSequences = 0, uBad = 0, ePairs = 0, eBad = 0;
    long eCountAtFirstBad = 0;
    bool sjisPairSeen = false, inSjisPair = false, inEucPair = false;
    int utf8Pending = 0;
    long nulEven = 0, nulOdd = 0;
    bool nonAscii = false;

    for (std::ptrdiff_t i = 0; i < scanEnd; ++i) {
        const uchar b = buf[i];
        if (b >= 0x80) {
            nonAscii = true;
            const int next = at(i + 1);
            if (sjisValid) {
                if (inSjisPair) {
                    inSjisPair = false;
                } else if (isSjisLead(b) && next < 0) {
                    // a lead byte cut off by the end
                } else if (isSjisLead(b) && isSjisTrail(uchar(next))) {
                    sCount += 2;
                    sjisPairSeen = true;
                    inSjisPair = true;
                } else if (!isHalfKana(b)) {
                    sjisValid = false;
                }
            }
            if (inEucPair) {
                inEucPair = false;
            } else if ((isEucByte(b) || b == 0x8E) && next < 0) {
                // a first byte cut off by the end
            } else if ((isEucByte(b) && isEucByte(uchar(next))) || (b == 0x8E && isHalfKana(uchar(next)))) {
                eCount += 2;
                ++ePairs;
                inEucPair = true;
            } else if (eBad++ == 0) {
                eCountAtFirstBad = eCount;
            }
            {
                if (utf8Pending > 0) {
                    --utf8Pending;
                } else {
                    // Well-formed sequences only: no overlong forms, no
                    // encoded surrogates, nothing above U+10FFFF. A sequence
                    // cut off by the end of the buffer does not count
                    // against UTF-8.
                    int need = 0;
                    int lower = 0x80, upper = 0xBF;
                    if (b >= 0xC2 && b <= 0xDF) {
                        need = 1;
                    } else if (b >= 0xE0 && b <= 0xEF) {
                        need = 2;
                        if (b == 0xE0)
                            lower = 0xA0;
                        else if (b == 0xED)
                            upper = 0x9F;
                    } else if (b >= 0xF0 && b <= 0xF4) {
                        need = 3;
                        if (b == 0xF0)
                            lower = 0x90;
                        else if (b == 0xF4)
                            upper = 0x8F;
                    }
                    bool ok = need > 0;
                    int present = 0;
                    for (int k = 1; ok && k <= need; ++k) {
                        int c = at(i + k);
                        if (c < 0)
                            break;  // cut off by the end of the buffer
                        if (c < (k == 1 ? lower : 0x80) || c > (k == 1 ? upper : 0xBF))
                            ok = false;
                        else
                            ++present;
                    }
                    if (ok && present < need) {
                        utf8Pending = present;  // cut off: neither for nor against
                    } else if (ok) {
                        uCount += need + 1;
                        ++uSequences;
                        utf8Pending = present;
                    } else {
                        ++uBad;
                    }
                }
            }
            continue;
        }

        inSjisPair = false;
        inEucPair = false;
        utf8Pending = 0;
        if (b == 0x00) {
            if (i % 2 == 0)
                ++nulEven;
            else
                ++nulOdd;
            if (at(i + 2) == 0 && at(i + 4) == 0 && at(i + 6) == 0)
                return nulEven > nulOdd ? CharCodeUtf16Be : CharCodeUtf16Le;
        } else if (b == '\n') {
            ++loneLf;
        } else if (b == '\r') {
            if (i == scanEnd - 1)
                break;
            if (at(i + 1) == '\n') {
                ++crLf;
                ++i;
            }
        } else if (b == 0x1B) {
            const int c1 = at(i + 1), c2 = at(i + 2);
            if ((c1 == '(' && (c2 == 'B' || c2 == 'J')) || (c1 == '$' && (c2 == 'B' || c2 == '@')))
                return CharCodeJis;
        }
    }

    SWindowCounts window;
    window.first = buf;
    window.last = buf + scanEnd;
    window.nonAscii = nonAscii;
    // Overwhelmingly valid: at least three valid characters for each bad byte.
    auto tolerated = [](long characters, long bad) { return characters >= 2 && characters >= 3 * bad; };
    const bool utf8Valid = uBad == 0 || tolerated(uSequences, uBad);
    // Shift_JIS is preferred unless the bytes clearly say otherwise: a text
    // that it reads without fault is not taken from it by a reading of
    // EUC-JP that must excuse stray bytes.
    const bool eucValid = eBad == 0 || (!sjisValid && tolerated(ePairs, eBad));
    if (!eucValid)
        eCount = eCountAtFirstBad;  // an invalid code's count stops where it failed
    window.sjis = sCount;
    window.euc = eCount;
    window.utf8 = uCount;
    if (counts)
        *counts = window;
    const int chosen = [&]() -> int {
        if (sjisValid) {
            if (!eucValid && !utf8Valid)
                return CharCodeSjis;
            if (sCount > eCount && sCount > uCount)
                return CharCodeSjis;
            if (eucValid && eCount > sCount && eCount > uCount)
                return CharCodeEucJp;
            if (utf8Valid && uCount > sCount && uCount > eCount)
                return CharCodeUtf8;
            if (sjisPairSeen && !eucValid)
                return CharCodeSjis;
            return 0;
        }
        if (!eucValid)
            return utf8Valid ? CharCodeUtf8 : 0;
        if (!utf8Valid)
            return CharCodeEucJp;
        if (eCount > sCount && eCount > uCount)
            return CharCodeEucJp;
        if (uCount > sCount && uCount > eCount)
            return CharCodeUtf8;
        return 0;
    }();
    return chosen ? wholeReadingCode(chosen, window) : 0;
}

// When the detection window at p holds plain ASCII only (no NUL, no escape)
// and bytes follow it: where the window that holds the first byte above 0x7F
// (or the first escape, for JIS) after it starts (detectionWindowStart), or
// null when there is none.
//
// Over a read-only mapping of a file (mappedFile), each megabyte looked past
// is given back to the system as soon as it is read: the pages stay in the
// file's cache, but a large file of plain ASCII is not resident whole at once
// (a reader that only wants the code would otherwise hold every page of it).
const uchar *firstNonAsciiLineAfterWindow(const uchar *p, const uchar *end, bool mappedFile)
{
    if (end - p <= kScanLimit)
        return nullptr;
    const uchar *windowEnd = p + kScanLimit;
    for (const uchar *q = p; q < windowEnd; ++q)
        if (*q >= 0x80 || *q == 0x00 || *q == 0x1B)
            return nullptr;
    const uchar *q = windowEnd;
    // Eight bytes a step while none is above 0x7F or an escape.
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    constexpr std::ptrdiff_t kGiveBackEvery = std::ptrdiff_t(1) << 20;
    const uchar *readFrom = q;
#ifdef __SSE2__
    // Thirty-two bytes a step where the processor has the vector unit.
    const __m128i escape = _mm_set1_epi8(0x1B);
    while (end - q >= 32) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q + 16));
        const __m128i esc = _mm_or_si128(_mm_cmpeq_epi8(a, escape), _mm_cmpeq_epi8(b, escape));
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), esc)) != 0)
            break;
        q += 32;
        if (mappedFile && q - readFrom >= kGiveBackEvery) {
            releaseMappedPages(readFrom, 0, q - readFrom);
            readFrom = q;
        }
    }
#endif
    while (end - q >= 8) {
        std::uint64_t x;
        std::memcpy(&x, q, 8);
        const std::uint64_t esc = x ^ (ones * 0x1B);
        if ((x & highs) || ((esc - ones) & ~esc & highs))
            break;
        q += 8;
        if (mappedFile && q - readFrom >= kGiveBackEvery) {
            // The whole pages read since the last time (read again from the
            // file should they be read again).
            releaseMappedPages(readFrom, 0, q - readFrom);
            readFrom = q;
        }
    }
    while (q < end && *q < 0x80 && *q != 0x1B)
        ++q;
    if (q == end)
        return nullptr;
    const uchar *line = q;
    while (line > windowEnd && line[-1] != '\n' && line[-1] != '\r')
        --line;
    return p + detectionWindowStart(line - p, q - p, kScanLimit);
}

// The code the bytes' statistics decide on, or 0 (the rule for undecided
// texts is the caller's); loneLf and crLf count the line ends of the first
// window, and firstWindow, when not null, receives its counts.
int decideByBytes(const uchar *p, const uchar *end, bool mappedFile, int &loneLf, int &crLf,
                  SWindowCounts *firstWindow = nullptr)
{
    if (end - p > kScanLimit) {
        // Plain ASCII up to the window's last quarter: the window is moved
        // on to hold what follows the first byte that is not ASCII.
        const char *first = reinterpret_cast<const char *>(p);
        if (const qint64 late = lateDetectionWindow(first, reinterpret_cast<const char *>(end), kScanLimit)) {
            int lf = 0, crlf = 0;
            if (int code = statisticsCode(p + late, end, lf, crlf))
                return code;
        }
    }
    if (int code = statisticsCode(p, end, loneLf, crLf, firstWindow))
        return code;
    // Plain ASCII decides nothing: a window of it is looked past, to the
    // line of the first byte that is not ASCII, and the statistics read
    // the bytes from there.
    if (const uchar *further = firstNonAsciiLineAfterWindow(p, end, mappedFile)) {
        int lf = 0, crlf = 0;
        if (int code = statisticsCode(further, end, lf, crlf))
            return code;
    }
    return 0;
}

}  // namespace

bool hasUtf16LeBom(const char *first, const char *last)
{
    return first && last - first >= 2 && uchar(first[0]) == 0xFF && uchar(first[1]) == 0xFE;
}

bool hasUtf16BeBom(const char *first, const char *last)
{
    return first && last - first >= 2 && uchar(first[0]) == 0xFE && uchar(first[1]) == 0xFF;
}

bool hasUtf8Bom(const char *first, const char *last)
{
    return first && last - first >= 3 && uchar(first[0]) == 0xEF && uchar(first[1]) == 0xBB && uchar(first[2]) == 0xBF;
}

int getBomLength(int code, const char *first, const char *last, int *length)
{
    int n = 0;
    if (code == CharCodeUtf16Le || code == CharCodeUtf16Be || code == CharCodeUtf8) {
        if (hasUtf16LeBom(first, last) || hasUtf16BeBom(first, last))
            n = 2;
        else if (hasUtf8Bom(first, last))
            n = 3;
    }
    if (length)
        *length = n;
    return n;
}

CharCode detectCharCode(int hint, const char *first, const char *last, int &bomLength,
                        const SCharCodeDetectSettings *settings, bool checkEncodingDecl, bool mappedFile)
{
    bomLength = 0;
    if (!first || last < first)
        first = last = nullptr;
    if (hasUtf16LeBom(first, last)) {
        bomLength = 2;
        return CharCodeUtf16Le;
    }
    if (hasUtf16BeBom(first, last)) {
        bomLength = 2;
        return CharCodeUtf16Be;
    }
    if (hasUtf8Bom(first, last)) {
        bomLength = 3;
        return CharCodeUtf8;
    }
    const uchar *p = reinterpret_cast<const uchar *>(first);
    const uchar *end = reinterpret_cast<const uchar *>(last);
    if (checkEncodingDecl && p) {
        if (int code = declaredCode(p, end))
            return CharCode(code);
    }
    if (hint != CharCodeAuto && hint != CharCodeUnknown)
        return CharCode(hint);

    int loneLf = 0, crLf = 0;
    SWindowCounts firstWindow;
    if (p) {
        if (int code = decideByBytes(p, end, mappedFile, loneLf, crLf, &firstWindow))
            return CharCode(code);
    }
    // The rule for undecided texts, which gives way as a decision does to a
    // code that reads the bytes whole.
    int undecided = CharCodeSjis;
    if (!(settings && settings->asciiLfSjis) && loneLf > crLf)
        undecided = CharCodeEucJp;
    return CharCode(wholeReadingCode(undecided, firstWindow));
}

CharCode decidedCharCode(const char *first, const char *last)
{
    if (!first || last <= first)
        return CharCodeAuto;
    int loneLf = 0, crLf = 0;
    const uchar *p = reinterpret_cast<const uchar *>(first);
    return CharCode(decideByBytes(p, reinterpret_cast<const uchar *>(last), false, loneLf, crLf));
}

qint64 lateDetectionWindow(const char *first, const char *last, qint64 window)
{
    if (!first || last <= first)
        return 0;
    const uchar *p = reinterpret_cast<const uchar *>(first);
    const qint64 n = std::min<qint64>(last - first, window);
    qint64 at = 0;
    while (at < n && p[at] < 0x80 && p[at] != 0x1B && p[at] != 0x00)
        ++at;
    if (at == n || p[at] == 0x00 || at <= window / 4)
        return 0;
    // The start of its line, as far back as the window would reach.
    qint64 line = at;
    while (line > at - window / 4 && p[line - 1] != '\n' && p[line - 1] != '\r')
        --line;
    return detectionWindowStart(line, at, window);
}

CharCode detectFileCharCode(int hint, const QString &path, int &bomLength, const SCharCodeDetectSettings *settings,
                            bool checkEncodingDecl)
{
    bomLength = 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return CharCodeAuto;
    QByteArray sample = file.read(kFileSample);
    file.close();
    return detectCharCode(
        hint, sample.constData(), sample.constData() + sample.size(), bomLength, settings, checkEncodingDecl);
}

NewlineCode detectLineEnd(const char *first, const char *last, int code)
{
    if (!first || last <= first)
        return NewlineUnknown;
    std::ptrdiff_t size = last - first;
    if (size > kScanLimit)
        size = kScanLimit;
    const uchar *p = reinterpret_cast<const uchar *>(first);
    const bool wide = code == CharCodeUtf16Le || code == CharCodeUtf16Be;
    const int step = wide ? 2 : 1;
    const std::ptrdiff_t units = size / step;
    auto unitAt = [&](std::ptrdiff_t i) -> unsigned {
        if (!wide)
            return p[i];
        const uchar *q = p + i * 2;
        return code == CharCodeUtf16Le ? unsigned(q[0] | q[1] << 8) : unsigned(q[0] << 8 | q[1]);
    };
    int crs = 0, lfs = 0;
    for (std::ptrdiff_t i = 0; i < units; ++i) {
        unsigned u = unitAt(i);
        if (u == '\r') {
            if (i + 1 < units && unitAt(i + 1) == '\n')
                return NewlineCrLf;
            if (++crs == 4)
                return NewlineCr;
        } else if (u == '\n') {
            if (++lfs == 4)
                return NewlineLf;
        }
    }
    if (crs == 0 && lfs == 0)
        return NewlineUnknown;
    return lfs <= crs ? NewlineCr : NewlineLf;
}
