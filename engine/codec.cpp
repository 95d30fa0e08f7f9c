#include "engine/codec.h"
#include "engine/packedbytes.h"

#include "engine/codec_tables.h"
#include "engine/jis.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

using namespace codec_detail;

namespace {

using uchar = unsigned char;

inline char16_t keptUnit(unsigned b)
{
    return char16_t(0xDC00 + b);
}

inline bool isHighSurrogate(char16_t u)
{
    return (u & 0xFC00) == 0xD800;
}
inline bool isLowSurrogate(char16_t u)
{
    return (u & 0xFC00) == 0xDC00;
}

// Widens the run of ASCII bytes at p (up to the first byte of 0x80 or more,
// or end) to units at w; both move past it. Every code read here but UTF-16
// and JIS reads bytes 0x00-0x7F as the ASCII characters.
inline void widenAscii(const uchar *&p, const uchar *end, char16_t *&w)
{
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        if (_mm_movemask_epi8(v) != 0)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(w), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(w + 8), _mm_unpackhi_epi8(v, zero));
        p += 16;
        w += 16;
    }
#endif
    while (p < end && *p < 0x80)
        *w++ = *p++;
}

// Narrows the run of ASCII units at s (up to the first unit of 0x80 or more,
// or end) to bytes at w; both move past it. Every code written here but
// UTF-16 and JIS writes 0x00-0x7F as those bytes.
inline void narrowAscii(const char16_t *&s, const char16_t *end, uchar *&w)
{
#ifdef __SSE2__
    const __m128i high = _mm_set1_epi16(short(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    while (end - s >= 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 8));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(_mm_or_si128(a, b), high), zero)) != 0xFFFF)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(w), _mm_packus_epi16(a, b));
        s += 16;
        w += 16;
    }
#endif
    while (s < end && *s < 0x80)
        *w++ = uchar(*s++);
}

// ---- Decoders ----
// Each decodes [p, end) to o and returns where it stopped: end, or, unless
// final is set, the start of a character cut off at the end.

const uchar *decodeMbcs(const SMbcsTables &t, const uchar *p, const uchar *end, char16_t *&o, qsizetype &invalid,
                        bool final, CCodecForms *forms)
{
    char16_t *w = o;
    while (p < end) {
        uchar b = *p;
        if (b < 0x80) {
            widenAscii(p, end, w);
            continue;
        }
        char16_t c = t.single[b];
        if (c < kLead) {
            if (forms && t.isDup(c))
                forms->note(c, (1u << 24) | b);
            *w++ = c;
            ++p;
            continue;
        }
        if (c == kInvalid) {
            *w++ = keptUnit(b);
            ++invalid;
            ++p;
            continue;
        }
        if (end - p < 2) {
            if (!final)
                break;
            *w++ = keptUnit(b);
            ++invalid;
            ++p;
            continue;
        }
        uchar b2 = p[1];
        char16_t d = t.pair[b << 8 | b2];
        if (d < kLead) {
            if (forms && (t.isDup(d) || t.isExtensionOnly(d)))
                forms->note(d, (2u << 24) | unsigned(b << 8 | b2));
            *w++ = d;
            p += 2;
            continue;
        }
        if (d == kLead) {
            if (end - p < 3) {
                if (!final)
                    break;
            } else {
                uchar b3 = p[2];
                char16_t e = t.triple[b2 << 8 | b3];
                if (e < kLead) {
                    if (forms && t.isDup(e))
                        forms->note(e, (3u << 24) | unsigned(b << 16 | b2 << 8 | b3));
                    *w++ = e;
                    p += 3;
                    continue;
                }
                if (b3 >= 0x80) {
                    *w++ = keptUnit(b);
                    *w++ = keptUnit(b2);
                    *w++ = keptUnit(b3);
                    invalid += 3;
                    p += 3;
                    continue;
                }
            }
            *w++ = keptUnit(b);
            ++invalid;
            ++p;
            continue;
        }
        // No character: a second byte of 0x80 and above belongs to the
        // damaged character; an ASCII one is read again on its own.
        *w++ = keptUnit(b);
        ++invalid;
        ++p;
        if (b2 >= 0x80) {
            *w++ = keptUnit(b2);
            ++invalid;
            ++p;
        }
    }
    o = w;
    return p;
}

const uchar *decodeUtf8(const uchar *p, const uchar *end, char16_t *&o, qsizetype &invalid, bool final)
{
    char16_t *w = o;
    while (p < end) {
        uchar b = *p;
        if (b < 0x80) {
            widenAscii(p, end, w);
            continue;
        }
        // The common well-formed two- and three-byte forms first.
        if (b >= 0xE1 && b <= 0xEC && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
            *w++ = char16_t((b & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
            p += 3;
            continue;
        }
        if (b >= 0xC2 && b <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
            *w++ = char16_t((b & 0x1F) << 6 | (p[1] & 0x3F));
            p += 2;
            continue;
        }
        int need;
        std::uint32_t cp;
        uchar lower = 0x80, upper = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            cp = b & 0x0F;
            if (b == 0xE0)
                lower = 0xA0;  // no overlong forms
            else if (b == 0xED)
                upper = 0x9F;  // no encoded surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            cp = b & 0x07;
            if (b == 0xF0)
                lower = 0x90;
            else if (b == 0xF4)
                upper = 0x8F;  // nothing above U+10FFFF
        } else {
            *w++ = keptUnit(b);
            ++invalid;
            ++p;
            continue;
        }
        bool ok = true;
        bool cut = false;
        for (int k = 1; k <= need; ++k) {
            if (end - p <= k) {
                cut = true;
                ok = false;
                break;
            }
            uchar c = p[k];
            if (c < (k == 1 ? lower : 0x80) || c > (k == 1 ? upper : 0xBF)) {
                ok = false;
                break;
            }
            cp = cp << 6 | (c & 0x3F);
        }
        if (!ok) {
            if (cut && !final)
                break;
            *w++ = keptUnit(b);
            ++invalid;
            ++p;
            continue;
        }
        p += need + 1;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            *w++ = char16_t(0xD800 + (cp >> 10));
            *w++ = char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            *w++ = char16_t(cp);
        }
    }
    o = w;
    return p;
}

// UTF-16 in either byte order. The two bytes of a lone surrogate and an odd
// last byte are kept as U+DC00 + byte, in the order they stand in the file.
const uchar *decodeUtf16(bool bigEndian, const uchar *p, const uchar *end, char16_t *&o, qsizetype &invalid, bool final)
{
    char16_t *w = o;
    const int hi = bigEndian ? 0 : 1;
    const int lo = bigEndian ? 1 : 0;
    while (end - p >= 2) {
        char16_t u = char16_t(p[hi] << 8 | p[lo]);
        if ((u & 0xF800) == 0xD800) {
            if (isHighSurrogate(u)) {
                if (end - p >= 4) {
                    char16_t v = char16_t(p[2 + hi] << 8 | p[2 + lo]);
                    if (isLowSurrogate(v)) {
                        *w++ = u;
                        *w++ = v;
                        p += 4;
                        continue;
                    }
                } else if (!final) {
                    break;
                }
            }
            *w++ = keptUnit(p[0]);
            *w++ = keptUnit(p[1]);
            invalid += 2;
            p += 2;
            continue;
        }
        *w++ = u;
        p += 2;
    }
    if (end - p == 1 && final) {
        *w++ = keptUnit(*p);
        ++invalid;
        ++p;
    }
    o = w;
    return p;
}

// The rows of a JIS two-byte run that JIS X 0208 leaves empty and the
// Windows code page fills: the NEC row 13 (0x2D) and the IBM extension in its
// NEC-selected rows (0x79-0x7C).
inline bool isJisExtensionRow(unsigned row)
{
    return row == 0x2D || (row >= 0x79 && row <= 0x7C);
}

// JIS modes: ASCII (ESC ( B, ESC ( J), JIS X 0208 (ESC $ B, ESC $ @),
// half-width katakana (ESC ( I) and JIS X 0212 (ESC $ ( D).
enum EJisMode { JisAscii = 0, JisX0208 = 1, JisKana = 2, JisX0212 = 3 };

// The length of the escape at p that the JIS decoder acts on, or 0 (also
// when it is cut off: *cut is then set). mode receives the mode it selects.
int jisEscapeAt(const uchar *p, const uchar *end, int &mode, bool *cut = nullptr)
{
    if (cut)
        *cut = false;
    const std::ptrdiff_t n = end - p;
    if (n < 1 || p[0] != 0x1B)
        return 0;
    if (n < 3) {
        if (cut)
            *cut = n == 1 || p[1] == '$' || p[1] == '(';
        return 0;
    }
    if (p[1] == '$') {
        if (p[2] == 'B' || p[2] == '@') {
            mode = JisX0208;
            return 3;
        }
        if (p[2] == '(') {
            if (n < 4) {
                if (cut)
                    *cut = true;
                return 0;
            }
            if (p[3] == 'D') {
                mode = JisX0212;
                return 4;
            }
        }
        return 0;
    }
    if (p[1] == '(') {
        if (p[2] == 'B' || p[2] == 'J') {
            mode = JisAscii;
            return 3;
        }
        if (p[2] == 'I') {
            mode = JisKana;
            return 3;
        }
    }
    return 0;
}

// JIS: JIS X 0208 pairs go through Shift_JIS into CP932, JIS X 0212 pairs
// through EUC-JP. A 7-bit byte of a two-byte run that forms no character is
// kept as U+DC00 + byte, and so is an 8-bit byte other than a half-width
// katakana outside a two-byte run, and any 8-bit byte inside one. An ESC
// that starts no escape is an ordinary character. A CR or LF inside a
// two-byte run is a line end and no part of a pair: the run goes on over it
// (the next line goes on in that run).
const uchar *decodeJis(const uchar *p, const uchar *end, char16_t *&o, qsizetype &invalid, int &mode, bool final,
                       CCodecForms *forms)
{
    const SMbcsTables &t = sjisTables();
    const SMbcsTables &e = eucJpTables();
    char16_t *w = o;
    while (p < end) {
        uchar b = *p;
        if (b == 0x1B) {
            bool cut = false;
            if (int n = jisEscapeAt(p, end, mode, &cut)) {
                p += n;
                continue;
            }
            if (cut && !final)
                break;  // an escape cut off by the end of the piece
        }
        if ((mode == JisX0208 || mode == JisX0212) && (b == '\r' || b == '\n')) {
            // A line end inside the run: written below as it stands.
            if (forms)
                forms->jisLineEndsInRuns = true;
        } else if (mode == JisX0208 || mode == JisX0212) {
            if (end - p < 2) {
                if (!final)
                    break;
                *w++ = keptUnit(b);
                ++invalid;
                ++p;
                continue;
            }
            uchar b2 = p[1];
            if (b >= 0x21 && b <= 0x7E && b2 >= 0x21 && b2 <= 0x7E) {
                char16_t c;
                std::uint32_t form;
                if (mode == JisX0208) {
                    const unsigned code = jisPairToSjis(b, b2);
                    c = t.pair[code];
                    form = (2u << 24) | code;
                } else {
                    c = e.triple.empty() ? kInvalid : e.triple[(b | 0x80) << 8 | (b2 | 0x80)];
                    form = (3u << 24) | (0x8Fu << 16) | unsigned((b | 0x80) << 8 | (b2 | 0x80));
                }
                if (c < kLead) {
                    if (forms && (mode == JisX0212 || t.isDup(c) || e.isDup(c) || isJisExtensionRow(b)))
                        forms->note(c, form);
                    *w++ = c;
                } else {
                    *w++ = keptUnit(b);
                    *w++ = keptUnit(b2);
                    invalid += 2;
                }
                p += 2;
                continue;
            }
            *w++ = keptUnit(b);
            ++invalid;
            ++p;
            continue;
        }
        if (mode == JisKana && b >= 0x21 && b <= 0x5F) {
            const char16_t c = t.single[b | 0x80];
            if (forms)
                forms->note(c, (1u << 24) | b);
            *w++ = c;
        } else if (mode == JisKana && b >= 0x60 && b < 0x80) {
            *w++ = keptUnit(b);
            ++invalid;
        } else if (b < 0x80) {
            *w++ = b;
        } else if (b >= 0xA1 && b <= 0xDF) {
            const char16_t c = t.single[b];
            if (forms)
                forms->note(c, (1u << 24) | b);
            *w++ = c;
        } else {
            *w++ = keptUnit(b);
            ++invalid;
        }
        ++p;
    }
    if (forms && final && p == end)
        forms->jisEndMode = mode;
    o = w;
    return p;
}

const uchar *decodeCore(int code, const uchar *p, const uchar *end, QString &out, qsizetype &invalid, int &jisMode,
                        bool final, CCodecForms *forms)
{
    const qsizetype start = out.size();
    out.resize(start + (end - p) + 1);
    char16_t *base = reinterpret_cast<char16_t *>(out.data());
    char16_t *o = base + start;
    const uchar *stop;
    switch (code) {
    case CharCodeSjis:
    case CharCodeEucJp:
        // A run of ASCII needs no table; without byte forms to record the
        // decode tables alone do (the first decode of a process builds no
        // more than those), and a piece that is ASCII throughout builds
        // none at all.
        widenAscii(p, end, o);
        if (p == end)
            stop = p;
        else if (code == CharCodeSjis)
            stop = decodeMbcs(forms ? sjisTables() : sjisDecodeTables(), p, end, o, invalid, final, forms);
        else
            stop = decodeMbcs(forms ? eucJpTables() : eucJpDecodeTables(), p, end, o, invalid, final, forms);
        break;
    case CharCodeJis:
        stop = decodeJis(p, end, o, invalid, jisMode, final, forms);
        break;
    case CharCodeUtf16Be:
        stop = decodeUtf16(true, p, end, o, invalid, final);
        break;
    case CharCodeUtf8:
        stop = decodeUtf8(p, end, o, invalid, final);
        break;
    default:
        stop = decodeUtf16(false, p, end, o, invalid, final);
        break;
    }
    out.resize(o - base);
    return stop;
}

// ---- Encoders ----
// Each writes the text to o (room for the worst case given by
// encodeCapacity) and returns the number of characters the code cannot hold.

struct SEncodeState {
    bool sameSource;                     // the text was decoded from the target code
    const CCodecForms *forms = nullptr;  // its forms (only with sameSource)
    qsizetype unmappable = 0;
    qsizetype kept = 0;
    qsizetype ambiguous = 0;
    // JIS, carried from piece to piece.
    int jisMode = 0;
    bool jisHalf = false;        // one 7-bit byte of a pair written
    bool jisEscPending = false;  // a kept ESC byte was the last byte written
    // Line ends of a two-byte run not written yet: they stay inside the run
    // when it goes on after them (a text read so), else the run ends before
    // them.
    QByteArray jisLineEnds = {};
    bool linesInRuns() const { return forms && forms->jisLineEndsInRuns; }

    // The form to write for u instead of `e` (its default).
    // Whether the text was read with u in form e. A character read in two
    // forms goes out in the default one and is counted as ambiguous (the
    // save asks), even where only the text's own rows hold that form.
    bool readIn(char16_t u, std::uint32_t e) const
    {
        if (!forms)
            return false;
        const std::uint32_t f = forms->formOf(u);
        return f == e || f == CCodecForms::kMixed;
    }
    std::uint32_t formFor(char16_t u, std::uint32_t e)
    {
        const std::uint32_t f = forms->formOf(u);
        if (f == CCodecForms::kMixed) {
            ++ambiguous;
            return e;
        }
        return f ? f : e;
    }
};

qsizetype encodeCapacity(int code, qsizetype units)
{
    switch (code) {
    case CharCodeSjis:
        return units * 2;
    case CharCodeEucJp:
    case CharCodeUtf8:
        return units * 3;
    case CharCodeJis:
        return units * 12 + 8;
    default:
        return units * 2;
    }
}

// A kept byte (U+DC80-U+DCFF) written back as its byte.
inline void writeKeptByte(uchar *&w, char16_t u, SEncodeState &st)
{
    *w++ = uchar(u & 0xFF);
    ++st.kept;
    if (!st.sameSource)
        ++st.unmappable;
}

void encodeMbcs(const SMbcsTables &t, const char16_t *s, const char16_t *end, uchar *&o, SEncodeState &st)
{
    uchar *w = o;
    const std::uint32_t *enc = t.encode.data();
    while (s < end) {
        if (*s < 0x80) {
            narrowAscii(s, end, w);
            continue;
        }
        char16_t u = *s++;
        if ((u & 0xF800) == 0xD800) {
            if (isHighSurrogate(u) && s < end && isLowSurrogate(*s)) {
                ++s;  // outside the BMP: no multibyte code here holds it
                *w++ = '?';
                ++st.unmappable;
            } else if (u >= 0xDC80 && u <= 0xDCFF) {
                writeKeptByte(w, u, st);
            } else {
                *w++ = '?';
                ++st.unmappable;
            }
            continue;
        }
        std::uint32_t e = enc[u];
        if (st.forms && (e == 0 || t.isDup(u) || t.isExtensionOnly(u)))
            e = st.formFor(u, e);
        if (t.isExtensionOnly(u) && !st.readIn(u, e))
            e = 0;  // only an extension row holds it, and it was not read so
        switch (e >> 24) {
        case 1:
            *w++ = uchar(e);
            break;
        case 2:
            *w++ = uchar(e >> 8);
            *w++ = uchar(e);
            break;
        case 3:
            *w++ = uchar(e >> 16);
            *w++ = uchar(e >> 8);
            *w++ = uchar(e);
            break;
        default:
            *w++ = '?';
            ++st.unmappable;
            break;
        }
    }
    o = w;
}

void encodeUtf8(const char16_t *s, const char16_t *end, uchar *&o, SEncodeState &st)
{
    uchar *w = o;
    while (s < end) {
        char16_t u = *s;
        if (u < 0x80) {
            narrowAscii(s, end, w);
            continue;
        }
        ++s;
        if (u < 0x800) {
            *w++ = uchar(0xC0 | (u >> 6));
            *w++ = uchar(0x80 | (u & 0x3F));
        } else if ((u & 0xF800) != 0xD800) {
            *w++ = uchar(0xE0 | (u >> 12));
            *w++ = uchar(0x80 | ((u >> 6) & 0x3F));
            *w++ = uchar(0x80 | (u & 0x3F));
        } else if (isHighSurrogate(u) && s < end && isLowSurrogate(*s)) {
            std::uint32_t cp = 0x10000 + ((std::uint32_t(u) - 0xD800) << 10) + (*s++ - 0xDC00);
            *w++ = uchar(0xF0 | (cp >> 18));
            *w++ = uchar(0x80 | ((cp >> 12) & 0x3F));
            *w++ = uchar(0x80 | ((cp >> 6) & 0x3F));
            *w++ = uchar(0x80 | (cp & 0x3F));
        } else if (u >= 0xDC80 && u <= 0xDCFF) {
            writeKeptByte(w, u, st);
        } else {
            *w++ = 0xEF;
            *w++ = 0xBF;
            *w++ = 0xBD;
            ++st.unmappable;
        }
    }
    o = w;
}

void encodeUtf16(bool bigEndian, const char16_t *s, const char16_t *end, uchar *&o, SEncodeState &st)
{
    uchar *w = o;
    const int hi = bigEndian ? 0 : 1;
    const int lo = bigEndian ? 1 : 0;
    while (s < end) {
        char16_t u = *s++;
        if ((u & 0xF800) == 0xD800) {
            if (isHighSurrogate(u) && s < end && isLowSurrogate(*s)) {
                w[hi] = uchar(u >> 8);
                w[lo] = uchar(u);
                w += 2;
                u = *s++;
            } else if (st.sameSource && isKeptByteUnit(u)) {
                // A byte of the file this text came from.
                *w++ = uchar(u & 0xFF);
                ++st.kept;
                continue;
            } else {
                ++st.unmappable;  // written as the unit it is
            }
        }
        w[hi] = uchar(u >> 8);
        w[lo] = uchar(u);
        w += 2;
    }
    o = w;
}

// True when what follows a kept 8-bit byte at s (after any more of them)
// is written in a two-byte run.
bool staysInRun(const char16_t *s, const char16_t *end, const SMbcsTables &t)
{
    while (s < end && *s >= 0xDC80 && *s <= 0xDCFF && !(*s >= 0xDCA1 && *s <= 0xDCDF))
        ++s;
    if (s == end || *s < 0x80)
        return false;
    if (isKeptByteUnit(*s))
        return true;
    const std::uint32_t e = (*s & 0xF800) == 0xD800 ? 0 : t.encode[*s];
    return (e >> 24) != 1;
}

// JIS. Kept bytes go back into the mode they were read in: 7-bit ones into
// a two-byte run (or a katakana run, above its range), 8-bit ones wherever the text stands (a kana-range one into
// a two-byte run). The decoder's pairing is replayed so that bytes written
// apart never read back as one character, and nothing written after a kept
// or literal ESC reads back as an escape: a redundant escape separates them.
void encodeJis(const char16_t *s, const char16_t *end, uchar *&o, SEncodeState &st)
{
    const SMbcsTables &t = sjisTables();
    const SMbcsTables &et = eucJpTables();
    uchar *w = o;
    int &mode = st.jisMode;
    auto escape = [&](int m) {
        *w++ = 0x1B;
        switch (m) {
        case JisAscii:
            *w++ = '(';
            *w++ = 'B';
            break;
        case JisX0208:
            *w++ = '$';
            *w++ = 'B';
            break;
        case JisKana:
            *w++ = '(';
            *w++ = 'I';
            break;
        default:
            *w++ = '$';
            *w++ = '(';
            *w++ = 'D';
            break;
        }
        st.jisHalf = false;
        st.jisEscPending = false;
    };
    auto toMode = [&](int m) {
        if (!st.jisLineEnds.isEmpty()) {
            // Line ends held inside a run: the run ends before them unless
            // it goes on after them.
            if (mode != m) {
                escape(JisAscii);
                mode = JisAscii;
            }
            w = std::copy(st.jisLineEnds.cbegin(), st.jisLineEnds.cend(), w);
            st.jisLineEnds.clear();
            // A line end is never part of a pair: a lone kept byte before
            // it ends there, and the next byte starts a pair of its own.
            st.jisHalf = false;
        }
        if (mode != m) {
            escape(m);
            mode = m;
        }
    };
    // Before bytes [a, b) in the current mode: after a kept ESC, an escape
    // first when ESC a b could read as one.
    auto guard = [&](int a, int b) {
        if (!st.jisEscPending)
            return;
        st.jisEscPending = false;
        if ((a == '$' && (b == 'B' || b == '@' || b == '(' || b < 0))
            || (a == '(' && (b == 'B' || b == 'J' || b == 'I' || b < 0)))
            escape(mode);
    };
    auto unmappable = [&] {
        toMode(JisAscii);
        guard('?', 0);
        *w++ = '?';
        ++st.unmappable;
    };
    // A pair of a two-byte run.
    auto writePair = [&](int m, unsigned j) {
        toMode(m);
        guard(int(j >> 8), int(j & 0xFF));
        if (st.jisHalf)
            escape(mode);  // a lone kept byte must not join this pair
        *w++ = uchar(j >> 8);
        *w++ = uchar(j);
    };
    while (s < end) {
        char16_t u = *s++;
        if ((u == '\r' || u == '\n') && (mode == JisX0208 || mode == JisX0212) && st.linesInRuns()) {
            st.jisLineEnds.append(char(u));
            continue;
        }
        if (u < 0x80) {
            toMode(JisAscii);
            guard(u, s < end && *s < 0x80 ? int(*s) : -1);
            *w++ = uchar(u);
            if (u == 0x1B) {
                // A literal ESC: when the text after it reads as an escape,
                // a redundant ESC ( B goes after its first character.
                uchar look[4] = {0x1B, 0, 0, 0};
                int n = 1;
                while (n < 4 && s + n - 1 < end && s[n - 1] < 0x80 && s[n - 1] != 0x1B) {
                    look[n] = uchar(s[n - 1]);
                    ++n;
                }
                int m = 0;
                if (jisEscapeAt(look, look + n, m)) {
                    *w++ = uchar(*s++);
                    escape(JisAscii);
                }
            }
            continue;
        }
        if ((u & 0xF800) == 0xD800) {
            if (isHighSurrogate(u) && s < end && isLowSurrogate(*s)) {
                ++s;
                unmappable();
            } else if (isKeptByteUnit(u)) {
                const unsigned b = u & 0xFF;
                if (!st.sameSource || b == '\r' || b == '\n') {
                    // (A CR or LF byte is a line end wherever it stands: no
                    // JIS text keeps one.)
                    if (b < 0x80) {
                        unmappable();
                        continue;
                    }
                } else if (b < 0x80) {
                    // A katakana run keeps only the bytes above its range;
                    // any other would read back as a character there.
                    if (mode == JisAscii || (mode == JisKana && b < 0x60))
                        toMode(JisX0208);
                } else if (b >= 0xA1 && b <= 0xDF) {
                    if (mode == JisAscii || mode == JisKana)
                        toMode(JisX0208);
                } else if ((mode == JisX0208 || mode == JisX0212) && !st.jisHalf && !staysInRun(s, end, t)) {
                    // Another 8-bit byte stays inside a two-byte run when it
                    // ends a damaged pair or the run goes on after it.
                    toMode(JisAscii);
                }
                toMode(mode);  // held line ends stay in the run
                guard(int(b), -1);
                const bool pairByte = (mode == JisX0208 || mode == JisX0212) && b >= 0x21 && b <= 0x7E;
                if (pairByte && st.jisHalf) {
                    // The decoder would read the two as one pair: fine when
                    // they form no character, else they are split.
                    const uchar prev = w[-1];
                    const bool forms = mode == JisX0208
                                           ? t.pair[jisPairToSjis(prev, b)] < kLead
                                           : !et.triple.empty() && et.triple[(prev | 0x80) << 8 | (b | 0x80)] < kLead;
                    if (forms)
                        escape(mode);
                    else {
                        writeKeptByte(w, u, st);
                        st.jisHalf = false;
                        continue;
                    }
                }
                writeKeptByte(w, u, st);
                st.jisHalf = pairByte;
                st.jisEscPending = b == 0x1B;
            } else {
                unmappable();
            }
            continue;
        }
        std::uint32_t e = t.encode[u];
        if (st.forms && (e == 0 || t.isDup(u) || (u >= 0xFF61 && u <= 0xFF9F) || et.isDup(u)))
            e = st.formFor(u, e);
        const unsigned len = e >> 24;
        if (len == 1 && (e & 0xFF) >= 0x21 && (e & 0xFF) <= 0x5F) {
            toMode(JisKana);  // read in an ESC ( I run
            guard(int(e & 0xFF), -1);
            *w++ = uchar(e);
        } else if (len == 1 && (e & 0xFF) >= 0xA1 && (e & 0xFF) <= 0xDF) {
            // Half-width katakana stay 8-bit bytes, outside two-byte runs.
            toMode(mode == JisKana ? JisKana : JisAscii);
            *w++ = uchar(e);
        } else if (len == 2) {
            const unsigned code = sjisJisSafeCode(e & 0xFFFF);
            if ((code >> 8) >= 0xF0 || (code >> 8) < 0x81) {
                unmappable();  // user-defined area: no JIS row
                continue;
            }
            const unsigned jis = sjisPairToJis(code >> 8, code & 0xFF);
            if (isJisExtensionRow(jis >> 8) && !st.readIn(u, e)) {
                // The NEC row 13 and the IBM rows are no JIS X 0208: only a
                // text read with them gets them back.
                unmappable();
                continue;
            }
            writePair(JisX0208, jis);
        } else if (len == 3 && ((e >> 16) & 0xFF) == 0x8F) {
            writePair(JisX0212, e & 0x7F7F);
        } else {
            unmappable();
        }
    }
    o = w;
}

void encodeRun(int code, const char16_t *s, const char16_t *end, uchar *&o, SEncodeState &st)
{
    switch (code) {
    case CharCodeSjis:
    case CharCodeEucJp:
        // As in decoding, a run of ASCII needs no table.
        narrowAscii(s, end, o);
        if (s < end)
            encodeMbcs(code == CharCodeSjis ? sjisTables() : eucJpTables(), s, end, o, st);
        break;
    case CharCodeJis:
        encodeJis(s, end, o, st);
        break;
    case CharCodeUtf8:
        encodeUtf8(s, end, o, st);
        break;
    case CharCodeUtf16Be:
        encodeUtf16(true, s, end, o, st);
        break;
    default:
        encodeUtf16(false, s, end, o, st);
        break;
    }
}

// Ends a JIS text: back to ASCII, unless the source ended inside the run
// the text ends in.
void finishJis(uchar *&o, SEncodeState &st, const CCodecForms *forms)
{
    uchar *w = o;
    if (st.jisMode != JisAscii && !(forms && forms->jisEndMode == st.jisMode)) {
        *w++ = 0x1B;
        *w++ = '(';
        *w++ = 'B';
    }
    // Held line ends: after the run's end, or inside a run the source ended in.
    w = std::copy(st.jisLineEnds.cbegin(), st.jisLineEnds.cend(), w);
    st.jisLineEnds.clear();
    st.jisMode = JisAscii;
    st.jisHalf = false;
    st.jisEscPending = false;
    o = w;
}

qsizetype encodeCore(QStringView text, int code, QByteArray &out, int sourceCode, qsizetype *keptBytes,
                     const CCodecForms *forms = nullptr, qsizetype *ambiguous = nullptr)
{
    const qsizetype start = out.size();
    out.resize(start + encodeCapacity(code, text.size()));
    uchar *base = reinterpret_cast<uchar *>(out.data());
    uchar *o = base + start;
    const char16_t *s = text.utf16();
    const char16_t *end = s + text.size();
    SEncodeState st{sourceCode == code};
    if (st.sameSource && forms && !forms->isEmpty())
        st.forms = forms;
    encodeRun(code, s, end, o, st);
    if (code == CharCodeJis)
        finishJis(o, st, st.forms);
    out.resize(o - base);
    if (keptBytes)
        *keptBytes = st.kept;
    if (ambiguous)
        *ambiguous = st.ambiguous;
    return st.unmappable;
}

void squeezeLarge(QString &s)
{
    if (s.capacity() > 4096 && s.capacity() > s.size() + s.size() / 4)
        s.squeeze();
}

}  // namespace

// ---- Whole texts ----

// ---- Forms ----

void CCodecForms::note(char16_t u, std::uint32_t form)
{
    auto [it, added] = m_forms.emplace(u, form);
    if (!added && it->second != form)
        it->second = kMixed;
}

std::uint32_t CCodecForms::formOf(char16_t u) const
{
    auto it = m_forms.find(u);
    return it == m_forms.end() ? 0 : it->second;
}

void CCodecForms::append(const CCodecForms &later)
{
    for (const auto &[u, form] : later.m_forms)
        note(u, form);
    jisEndMode = later.jisEndMode;
    jisLineEndsInRuns = jisLineEndsInRuns || later.jisLineEndsInRuns;
}

void CCodecForms::clear()
{
    m_forms.clear();
    jisEndMode = 0;
    jisLineEndsInRuns = false;
}

namespace {
qsizetype decodeWhole(const char *first, const char *last, int code, QString &out, CCodecForms *forms)
{
    qsizetype invalid = 0;
    int mode = 0;
    if (first && last > first)
        decodeCore(code,
                   reinterpret_cast<const uchar *>(first),
                   reinterpret_cast<const uchar *>(last),
                   out,
                   invalid,
                   mode,
                   true,
                   forms);
    return invalid;
}
}  // namespace

qsizetype decodeAppend(const char *first, const char *last, int code, QString &out)
{
    return decodeWhole(first, last, code, out, nullptr);
}

SDecodeResult decodeText(QByteArrayView bytes, int code, CCodecForms *forms)
{
    SDecodeResult r;
    r.invalidCount = decodeWhole(bytes.data(), bytes.data() + bytes.size(), code, r.text, forms);
    squeezeLarge(r.text);
    return r;
}

qsizetype encodeAppend(QStringView text, int code, QByteArray &out, int sourceCode, qsizetype *keptBytes)
{
    return encodeCore(text, code, out, sourceCode, keptBytes);
}

namespace {
// The ASCII characters that some other byte sequence of the tables also
// decodes to (their own byte is not their only form).
std::array<bool, 128> asciiReadFromLonger(const SMbcsTables &t)
{
    std::array<bool, 128> out{};
    for (unsigned b = 0x80; b < 0x100; ++b)
        if (t.single[b] < 0x80)
            out[t.single[b]] = true;
    for (unsigned code = 0x8000; code < 0x10000; ++code)
        if (t.single[code >> 8] == kLead && t.pair[code] < 0x80)
            out[t.pair[code]] = true;
    for (char16_t u : t.triple)
        if (u < 0x80)
            out[u] = true;
    return out;
}
}  // namespace

bool uniqueByteForm(QStringView text, int code, QByteArray &out)
{
    out.clear();
    const auto *p = reinterpret_cast<const char16_t *>(text.data());
    const auto *end = p + text.size();
    if (code == CharCodeUtf8) {
        // the decoder reads only the shortest form of a character
        for (const char16_t *q = p; q < end; ++q) {
            if (QChar::isHighSurrogate(*q) && q + 1 < end && QChar::isLowSurrogate(q[1]))
                ++q;
            else if (QChar::isSurrogate(*q))
                return false;
        }
        out = text.toUtf8();
        return true;
    }
    if (code != CharCodeSjis && code != CharCodeEucJp)
        return false;
    const SMbcsTables &t = code == CharCodeSjis ? sjisTables() : eucJpTables();
    static const std::array<bool, 128> sjisAscii = asciiReadFromLonger(sjisTables());
    static const std::array<bool, 128> eucAscii = asciiReadFromLonger(eucJpTables());
    const std::array<bool, 128> &asciiElsewhere = code == CharCodeSjis ? sjisAscii : eucAscii;
    for (; p < end; ++p) {
        const char16_t u = *p;
        if (u < 0x80) {
            if (t.single[u] != u || asciiElsewhere[u]) {
                out.clear();
                return false;
            }
            out += char(u);
            continue;
        }
        const std::uint32_t form = QChar::isSurrogate(u) ? 0 : t.encode[u];
        if (form == 0 || t.isDup(u)) {
            out.clear();
            return false;
        }
        for (int k = int(form >> 24) - 1; k >= 0; --k)
            out += char((form >> (8 * k)) & 0xFF);
    }
    return true;
}

QByteArrayView bomBytes(int code)
{
    switch (code) {
    case CharCodeUtf16Le:
        return QByteArrayView("\xFF\xFE", 2);
    case CharCodeUtf16Be:
        return QByteArrayView("\xFE\xFF", 2);
    case CharCodeUtf8:
        return QByteArrayView("\xEF\xBB\xBF", 3);
    default:
        return QByteArrayView();
    }
}

SEncodeResult encodeText(QStringView text, int code, bool withBom, int sourceCode, const CCodecForms *forms)
{
    SEncodeResult r;
    if (withBom)
        r.bytes.append(bomBytes(code));
    r.unmappableCount = encodeCore(text, code, r.bytes, sourceCode, &r.keptByteCount, forms, &r.ambiguousCount);
    return r;
}

// ---- Encoder over pieces ----

CTextEncoder::CTextEncoder(int code, int sourceCode, const CCodecForms *forms)
    : m_code(code), m_sourceCode(sourceCode),
      m_forms(code == sourceCode && forms && !forms->isEmpty() ? forms : nullptr)
{
}

void CTextEncoder::encode(QStringView text, QByteArray &out)
{
    const qsizetype start = out.size();
    out.resize(start + encodeCapacity(m_code, text.size()) + m_jisLineEnds.size());
    uchar *base = reinterpret_cast<uchar *>(out.data());
    uchar *o = base + start;
    SEncodeState st{m_sourceCode == m_code, m_forms};
    st.jisMode = m_jisMode;
    st.jisHalf = m_jisHalf;
    st.jisEscPending = m_jisEscPending;
    st.jisLineEnds = std::exchange(m_jisLineEnds, QByteArray());
    encodeRun(m_code, text.utf16(), text.utf16() + text.size(), o, st);
    out.resize(o - base);
    m_unmappable += st.unmappable;
    m_kept += st.kept;
    m_ambiguous += st.ambiguous;
    m_jisMode = st.jisMode;
    m_jisHalf = st.jisHalf;
    m_jisEscPending = st.jisEscPending;
    m_jisLineEnds = std::move(st.jisLineEnds);
}

void CTextEncoder::finish(QByteArray &out)
{
    if (m_code != CharCodeJis)
        return;
    const qsizetype start = out.size();
    out.resize(start + 4 + m_jisLineEnds.size());
    uchar *base = reinterpret_cast<uchar *>(out.data());
    uchar *o = base + start;
    SEncodeState st{m_sourceCode == m_code, m_forms};
    st.jisMode = m_jisMode;
    st.jisLineEnds = std::exchange(m_jisLineEnds, QByteArray());
    finishJis(o, st, m_forms);
    out.resize(o - base);
    m_jisMode = st.jisMode;
    m_jisHalf = false;
    m_jisEscPending = false;
}

// ---- Pieces ----

CTextDecoder::CTextDecoder(int code) : m_code(code) {}

void CTextDecoder::decode(const char *first, const char *last, QString &out, bool lastPiece)
{
    const uchar *p = reinterpret_cast<const uchar *>(first);
    const uchar *end = reinterpret_cast<const uchar *>(last);
    if (!first || last < first)
        p = end = nullptr;
    if (!m_held.isEmpty()) {
        QByteArray joined = m_held;
        if (p != end)
            joined.append(reinterpret_cast<const char *>(p), end - p);
        m_held.clear();
        const uchar *jp = reinterpret_cast<const uchar *>(joined.constData());
        const uchar *jend = jp + joined.size();
        const uchar *stop = decodeCore(m_code, jp, jend, out, m_invalid, m_jisMode, lastPiece, &m_forms);
        m_held = QByteArray(reinterpret_cast<const char *>(stop), jend - stop);
        return;
    }
    if (p == end) {
        return;
    }
    const uchar *stop = decodeCore(m_code, p, end, out, m_invalid, m_jisMode, lastPiece, &m_forms);
    m_held = QByteArray(reinterpret_cast<const char *>(stop), end - stop);
}

QString CTextDecoder::decode(QByteArrayView piece, bool lastPiece)
{
    QString out;
    decode(piece.data(), piece.data() + piece.size(), out, lastPiece);
    return out;
}

// ---- Decoders into a UTF-16 buffer ----

namespace {
void bytesToWide(int code, const char *first, const char *last, QString &out, qsizetype *invalidCount)
{
    out.clear();
    qsizetype n = decodeAppend(first, last, code, out);
    if (invalidCount)
        *invalidCount = n;
}
}  // namespace

void ansiBytesToWide(const char *first, const char *last, QString &out, qsizetype *invalidCount)
{
    bytesToWide(CharCodeSjis, first, last, out, invalidCount);
}

void eucJpBytesToWide(const char *first, const char *last, QString &out, qsizetype *invalidCount)
{
    bytesToWide(CharCodeEucJp, first, last, out, invalidCount);
}

void jisBytesToWide(const char *first, const char *last, QString &out, qsizetype *invalidCount)
{
    bytesToWide(CharCodeJis, first, last, out, invalidCount);
}

void utf16BeBytesToWide(const char *first, const char *last, QString &out, qsizetype *invalidCount)
{
    bytesToWide(CharCodeUtf16Be, first, last, out, invalidCount);
}

void utf8BytesToWide(const char *first, const char *last, QString &out, qsizetype *invalidCount)
{
    bytesToWide(CharCodeUtf8, first, last, out, invalidCount);
}

qsizetype wideToAnsiBytes(QStringView text, QByteArray &out)
{
    out.clear();
    return encodeCore(text, CharCodeSjis, out, CharCodeSjis, nullptr);
}

// ---- Packed byte strings ----

QString packBytes(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    QString out;
    out.resize((n + 1) / 2);
    char16_t *w = reinterpret_cast<char16_t *>(out.data());
    const uchar *p = reinterpret_cast<const uchar *>(bytes.data());
    for (qsizetype i = 0; i + 1 < n; i += 2)
        *w++ = char16_t(p[i] | (p[i + 1] << 8));
    if (n & 1)
        *w++ = char16_t(p[n - 1] | (0x20 << 8));
    return out;
}

QByteArray unpackBytes(QStringView units)
{
    QByteArray out;
    out.resize(units.size() * 2);
    char *w = out.data();
    for (QChar c : units) {
        char16_t u = c.unicode();
        *w++ = char(u & 0xFF);
        *w++ = char(u >> 8);
    }
    return out;
}

namespace {
bool packedToString(int code, QStringView units, QString &out, qsizetype *problems)
{
    QByteArray bytes = unpackBytes(units);
    out.clear();
    qsizetype n = decodeAppend(bytes.constData(), bytes.constData() + bytes.size(), code, out);
    if (problems)
        *problems = n;
    return true;
}

bool stringToPacked(int code, QStringView text, QString &out, qsizetype *problems)
{
    QByteArray bytes;
    qsizetype n = encodeCore(text, code, bytes, code, nullptr);
    out = packBytes(bytes);
    if (problems)
        *problems = n;
    return true;
}
}  // namespace

bool ansiBytesToString(QStringView units, QString &out, qsizetype *problems)
{
    return packedToString(CharCodeSjis, units, out, problems);
}
bool stringToAnsiBytes(QStringView text, QString &out, qsizetype *problems)
{
    return stringToPacked(CharCodeSjis, text, out, problems);
}
bool eucJpBytesToString(QStringView units, QString &out, qsizetype *problems)
{
    return packedToString(CharCodeEucJp, units, out, problems);
}
bool stringToEucJpBytes(QStringView text, QString &out, qsizetype *problems)
{
    return stringToPacked(CharCodeEucJp, text, out, problems);
}
bool jisBytesToString(QStringView units, QString &out, qsizetype *problems)
{
    return packedToString(CharCodeJis, units, out, problems);
}
bool stringToJisBytes(QStringView text, QString &out, qsizetype *problems)
{
    return stringToPacked(CharCodeJis, text, out, problems);
}
bool utf8BytesToString(QStringView units, QString &out, qsizetype *problems)
{
    return packedToString(CharCodeUtf8, units, out, problems);
}
bool stringToUtf8Bytes(QStringView text, QString &out, qsizetype *problems)
{
    return stringToPacked(CharCodeUtf8, text, out, problems);
}

bool eucJpBytesToString(const char *first, const char *last, QString &out, qsizetype *problems)
{
    out.clear();
    qsizetype n = decodeAppend(first, last, CharCodeEucJp, out);
    if (problems)
        *problems = n;
    return true;
}

bool swapStringBytes(QStringView units, QString &out)
{
    out.resize(units.size());
    char16_t *w = reinterpret_cast<char16_t *>(out.data());
    for (QChar c : units) {
        char16_t u = c.unicode();
        *w++ = char16_t((u >> 8) | (u << 8));
    }
    return true;
}
