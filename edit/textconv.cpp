/*
 * Converts runs of UTF-16 units between text forms: kana, width, case, HTML entities, byte
 * encodings, byte order, romaji, tabs and spaces. A caller passes a half-open range and an output
 * string; the converter fills the output and returns whether the caller should take it.
 * convertRunByKind selects the converter by number, trying byte encodings first, then byte swaps,
 * then the table in procOfKind. convertStringByKind wraps it for whole strings and accepts a
 * narrower set of kinds. The tab converters stay outside the numbering because they also need the
 * line start and the column rules.
 */
#include "edit/textconv.h"

#include "engine/charwidth.h"
#include "engine/packedbytes.h"
#include "engine/jis.h"
#include "search/romaji.h"

#include <array>

namespace {

using Proc = bool (*)(const QChar *, const QChar *, QString &);

// Empties out before the source is read, so out must not be the string that first and last point
// into.
inline void begin(QString &out, const QChar *first, const QChar *last, qsizetype factor = 1)
{
    out.clear();
    // This only sizes the buffer: fullToHalf passes 2 because ガ becomes two units, while
    // escapeHtml keeps 1 and lets the string grow.
    out.reserve((last - first) * factor + 1);
}

// Maps each unit through fn (0: unchanged); true when one was replaced.
template <typename Fn> bool mapUnits(const QChar *first, const QChar *last, QString &out, Fn fn)
{
    begin(out, first, last);
    bool changed = false;
    for (const QChar *p = first; p < last; ++p) {
        // Surrogate halves lie outside the ranges the callers test, so characters beyond U+FFFF
        // are copied intact.
        const char16_t to = fn(p->unicode());
        if (to) {
            out += QChar(to);
            changed = true;
        } else {
            out += *p;
        }
    }
    return changed;
}

// Full-width forms of the half-width katakana U+FF61..U+FF9F.
constexpr char16_t kHalfKanaToFull[0x3F] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5,
    0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC,
    0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4,
    0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C,
};

// Lists the kana whose voiced form is the next code, so callers can add 1: カ U+30AB gives ガ
// U+30AC. ウ must stay out, since the code after it is ェ and not ヴ.
bool takesVoicedMark(char16_t c)
{
    // カ..コ, サ..ソ, タ チ ツ テ ト, ハ..ホ
    static constexpr char16_t kBases[] = {0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3, 0x30B5, 0x30B7,
                                          0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6,
                                          0x30C8, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB};
    for (char16_t b : kBases)
        if (b == c)
            return true;
    return false;
}

bool takesSemiVoicedMark(char16_t c)
{
    // The ハ row runs in threes (plain, voiced, semi-voiced), so each third code from U+30CF is a
    // plain one and its ﾟ form is 2 further on: ハ U+30CF, パ U+30D1.
    return c >= 0x30CF && c <= 0x30DB && (c - 0x30CF) % 3 == 0;
}

// The half-width form of each katakana U+30A1..U+30F6: one or two units
// (a base and ﾞ or ﾟ); 0 for the five that have none.
struct SHalfForm {
    char16_t base = 0, mark = 0;
};
// Inverts kHalfKanaToFull, so the two directions share one list of pairs. Built once, on the first
// call; entries that are never set keep base 0, which fullToHalf takes as "no half-width form".
const std::array<SHalfForm, 0x56> &halfKanaTable()
{
    static const std::array<SHalfForm, 0x56> table = [] {
        std::array<SHalfForm, 0x56> t{};
        for (int i = 0x05; i <= 0x3C; ++i) {  // ｦ..ﾝ
            const char16_t full = kHalfKanaToFull[i];
            const char16_t half = char16_t(0xFF61 + i);
            // ｰ stands for ー, which lies past the table (fullToHalf maps it).
            if (full < 0x30A1 || full > 0x30F6)
                continue;
            t[full - 0x30A1].base = half;
            if (takesVoicedMark(full))
                t[full + 1 - 0x30A1] = {half, 0xFF9E};
            if (takesSemiVoicedMark(full))
                t[full + 2 - 0x30A1] = {half, 0xFF9F};
        }
        // ヴ is set by hand because it is not next to ウ, so the +1 step above cannot produce it.
        t[0x30F4 - 0x30A1] = {0xFF73, 0xFF9E};  // ヴ
        return t;
    }();
    return table;
}

// Half-width katakana to full-width with voiced-mark joining; other units
// copied. ascii adds the printable ASCII forms of kind 16.
bool halfToFull(const QChar *first, const QChar *last, QString &out, bool ascii)
{
    begin(out, first, last);
    bool changed = false;
    for (const QChar *p = first; p < last; ++p) {
        const char16_t u = p->unicode();
        if (u >= 0xFF61 && u <= 0xFF9F) {
            char16_t c = kHalfKanaToFull[u - 0xFF61];
            // The lookahead stops at the end of the run: a mark just outside it is not joined. A
            // mark that joins nothing goes through the table by itself, so a lone ﾞ becomes
            // U+309B.
            if (p + 1 < last) {
                const char16_t next = p[1].unicode();
                if (next == 0xFF9E && takesVoicedMark(c)) {
                    // ｶﾞ is U+FF76 U+FF9E: index 0x15 gives U+30AB, plus 1 is ガ U+30AC, and the
                    // extra step consumes the mark.
                    c = char16_t(c + 1);
                    ++p;
                } else if (next == 0xFF9F && takesSemiVoicedMark(c)) {
                    c = char16_t(c + 2);
                    ++p;
                }
            }
            out += QChar(c);
            changed = true;
        } else if (ascii && u >= 0x20 && u <= 0x7E) {
            // The offset takes 0x21..0x7E to U+FF01..U+FF5E. Space would land on U+FF00, so it
            // needs its own case; the quotes and the backslash are sent to other marks, which
            // fullMarkToHalf maps back.
            char16_t c = char16_t(u + 0xFEE0);
            if (u == 0x20)
                c = 0x3000;
            else if (u == 0x22)
                c = 0x201D;
            else if (u == 0x27)
                c = 0x2019;
            else if (u == 0x5C)
                c = 0xFFE5;
            out += QChar(c);
            changed = true;
        } else {
            out += *p;
        }
    }
    return changed;
}

// The marks kind 17 maps besides U+FF01..U+FF5E.
char16_t fullMarkToHalf(char16_t u)
{
    switch (u) {
    case 0x3000:
        return 0x20;
    case 0x201D:
        return 0x22;
    case 0x2019:
        return 0x27;
    case 0xFFE5:
        return 0x5C;
    case 0x3001:
        return 0xFF64;
    case 0x3002:
        return 0xFF61;
    case 0x300C:
        return 0xFF62;
    case 0x300D:
        return 0xFF63;
    case 0x30FB:
        return 0xFF65;
    case 0x30FC:
        return 0xFF70;
    default:
        return 0;
    }
}

// With all false only U+30A1..U+30F6 are narrowed, so ー and ・ stay full-width; with all true they
// go through fullMarkToHalf, along with the full-width ASCII forms.
bool fullToHalf(const QChar *first, const QChar *last, QString &out, bool all)
{
    begin(out, first, last, 2);
    const auto &table = halfKanaTable();
    bool changed = false;
    for (const QChar *p = first; p < last; ++p) {
        const char16_t u = p->unicode();
        if (u >= 0x30A1 && u <= 0x30F6) {
            const SHalfForm &h = table[u - 0x30A1];
            if (h.base) {
                out += QChar(h.base);
                if (h.mark)
                    out += QChar(h.mark);
            } else {
                out += *p;
            }
            changed = true;
            continue;
        }
        if (all) {
            char16_t c = 0;
            if (u >= 0xFF01 && u <= 0xFF5E)
                c = char16_t(u - 0xFEE0);
            else
                c = fullMarkToHalf(u);
            if (c) {
                out += QChar(c);
                changed = true;
                continue;
            }
        }
        out += *p;
    }
    return changed;
}

// Runs one byte-encoding kind. report may be null; its counters are added to, not reset, so one
// report can total several runs.
bool bytesKind(unsigned kind, const QChar *first, const QChar *last, QString &out, SConvertReport *report)
{
    const QStringView in(first, last);
    qsizetype problems = 0;
    out.clear();
    switch (kind) {
    case TransSjisToUtf16:
        ansiBytesToString(in, out, &problems);
        break;
    case TransUtf16ToSjis:
        stringToAnsiBytes(in, out, &problems);
        break;
    case TransEucToUtf16:
        eucJpBytesToString(in, out, &problems);
        break;
    case TransUtf16ToEuc:
        stringToEucJpBytes(in, out, &problems);
        break;
    case TransJisToUtf16:
        jisBytesToString(in, out, &problems);
        break;
    case TransUtf16ToJis:
        stringToJisBytes(in, out, &problems);
        break;
    case TransUtf8ToUtf16:
        utf8BytesToString(in, out, &problems);
        break;
    case TransUtf16ToUtf8:
        stringToUtf8Bytes(in, out, &problems);
        break;
    default:
        return false;
    }
    if (report) {
        // The parity of the kind chooses the counter, so renumbering these kinds would send the
        // counts to the wrong field.
        if (kind % 2)
            report->unmappable += problems;
        else
            report->keptBytes += problems;
    }
    // The codecs' own results are not used for this; comparing output with input makes a run that
    // converts to itself count as unchanged.
    return QStringView(out) != in;
}

// One swap serves both directions. U+3042 becomes 0x4230, the cast dropping the bits shifted above
// 16; a run of units with equal halves, such as 0x4242, reports no change.
bool swapBytes(const QChar *first, const QChar *last, QString &out)
{
    begin(out, first, last);
    for (const QChar *p = first; p < last; ++p) {
        const char16_t u = p->unicode();
        out += QChar(char16_t((u >> 8) | (u << 8)));
    }
    return QStringView(out) != QStringView(first, last);
}

bool copyUnchanged(const QChar *first, const QChar *last, QString &out)
{
    out = QString(first, last - first);
    return false;
}

// The kind is the index, so the null entries must keep their places. Null means the table has no
// converter for that kind, and kinds past the end give the same answer.
Proc procOfKind(unsigned kind)
{
    static constexpr Proc kProcs[] = {
        nullptr,
        nullptr,
        katakanaToHiragana,
        hiraganaToKatakana,
        halfKanaToFullKana,
        fullKanaToHalfKana,
        halfAlnumToFullAlnum,
        fullAlnumToHalfAlnum,
        halfDigitsToFullDigits,
        fullDigitsToHalfDigits,
        alphaToUpper,
        alphaToLower,
        escapeHtml,
        unescapeHtml,
        fullSpaceToHalfSpaces,
        halfSpacesToFullSpace,
        halfWidthToFullWidth,
        fullWidthToHalfWidth,
        nullptr,
        jisEscapesToSjisUnits,
        nullptr,
        nullptr,
        copyUnchanged,
        copyUnchanged,
        convertRomajiToKatakana,
        convertRomajiToHiragana,
    };
    return kind < std::size(kProcs) ? kProcs[kind] : nullptr;
}

}  // namespace

// The two kana blocks run in parallel 0x60 apart: ア U+30A2 becomes あ U+3042. ー lies above the
// range and is kept.
bool katakanaToHiragana(const QChar *first, const QChar *last, QString &out)
{
    return mapUnits(first, last, out, [](char16_t u) -> char16_t { return u >= 0x30A1 && u <= 0x30F6 ? u - 0x60 : 0; });
}

bool hiraganaToKatakana(const QChar *first, const QChar *last, QString &out)
{
    return mapUnits(first, last, out, [](char16_t u) -> char16_t { return u >= 0x3041 && u <= 0x3096 ? u + 0x60 : 0; });
}

bool halfKanaToFullKana(const QChar *first, const QChar *last, QString &out)
{
    return halfToFull(first, last, out, false);
}

bool fullKanaToHalfKana(const QChar *first, const QChar *last, QString &out)
{
    return fullToHalf(first, last, out, false);
}

// ASCII and the full-width forms differ by 0xFEE0, so A 0x41 becomes U+FF21. Punctuation and
// spaces are left alone, unlike in halfWidthToFullWidth.
bool halfAlnumToFullAlnum(const QChar *first, const QChar *last, QString &out)
{
    return mapUnits(first, last, out, [](char16_t u) -> char16_t {
        const bool alnum = (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
        return alnum ? u + 0xFEE0 : 0;
    });
}

bool fullAlnumToHalfAlnum(const QChar *first, const QChar *last, QString &out)
{
    return mapUnits(first, last, out, [](char16_t u) -> char16_t {
        const bool alnum = (u >= 0xFF10 && u <= 0xFF19) || (u >= 0xFF21 && u <= 0xFF3A) || (u >= 0xFF41 && u <= 0xFF5A);
        return alnum ? u - 0xFEE0 : 0;
    });
}

bool halfDigitsToFullDigits(const QChar *first, const QChar *last, QString &out)
{
    return mapUnits(first, last, out, [](char16_t u) -> char16_t { return u >= u'0' && u <= u'9' ? u + 0xFEE0 : 0; });
}

bool fullDigitsToHalfDigits(const QChar *first, const QChar *last, QString &out)
{
    return mapUnits(
        first, last, out, [](char16_t u) -> char16_t { return u >= 0xFF10 && u <= 0xFF19 ? u - 0xFEE0 : 0; });
}

// Handles ASCII and full-width letters alike, as both keep their cases 0x20 apart; accented and
// other letters are not touched.
bool alphaToUpper(const QChar *first, const QChar *last, QString &out)
{
    return mapUnits(first, last, out, [](char16_t u) -> char16_t {
        return (u >= u'a' && u <= u'z') || (u >= 0xFF41 && u <= 0xFF5A) ? u - 0x20 : 0;
    });
}

bool alphaToLower(const QChar *first, const QChar *last, QString &out)
{
    return mapUnits(first, last, out, [](char16_t u) -> char16_t {
        return (u >= u'A' && u <= u'Z') || (u >= 0xFF21 && u <= 0xFF3A) ? u + 0x20 : 0;
    });
}

bool escapeHtml(const QChar *first, const QChar *last, QString &out)
{
    begin(out, first, last);
    bool changed = false;
    for (const QChar *p = first; p < last; ++p) {
        switch (p->unicode()) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        default:
            out += *p;
            // Continues the loop, not the switch, and so skips the line that marks a change.
            continue;
        }
        changed = true;
    }
    return changed;
}

// Makes a single pass and never rereads its output, so "&amp;lt;" becomes "&lt;" and not "<". Only
// these three entities are known, in lower case and with the semicolon.
bool unescapeHtml(const QChar *first, const QChar *last, QString &out)
{
    begin(out, first, last);
    bool changed = false;
    static const struct {
        QStringView entity;
        QChar ch;
    } kEntities[] = {{u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}};
    for (const QChar *p = first; p < last; ++p) {
        bool taken = false;
        if (*p == u'&') {
            for (const auto &e : kEntities) {
                if (last - p >= e.entity.size() && QStringView(p, e.entity.size()) == e.entity) {
                    out += e.ch;
                    // Steps to the entity's last unit; the loop's own increment moves past it.
                    p += e.entity.size() - 1;
                    taken = changed = true;
                    break;
                }
            }
        }
        if (!taken)
            out += *p;
    }
    return changed;
}

bool fullSpaceToHalfSpaces(const QChar *first, const QChar *last, QString &out)
{
    begin(out, first, last, 2);
    bool changed = false;
    for (const QChar *p = first; p < last; ++p) {
        if (p->unicode() == 0x3000) {
            out += QLatin1String("  ");
            changed = true;
        } else {
            out += *p;
        }
    }
    return changed;
}

// Pairs spaces from the left, so three spaces become one U+3000 and one plain space.
bool halfSpacesToFullSpace(const QChar *first, const QChar *last, QString &out)
{
    begin(out, first, last);
    bool changed = false;
    for (const QChar *p = first; p < last; ++p) {
        if (*p == u' ' && p + 1 < last && p[1] == u' ') {
            out += QChar(0x3000);
            ++p;
            changed = true;
        } else {
            out += *p;
        }
    }
    return changed;
}

bool halfWidthToFullWidth(const QChar *first, const QChar *last, QString &out)
{
    return halfToFull(first, last, out, true);
}

bool fullWidthToHalfWidth(const QChar *first, const QChar *last, QString &out)
{
    return fullToHalf(first, last, out, true);
}

// Drops the JIS escape sequences and turns each two-byte pair between them into two units holding
// one Shift-JIS byte each, high byte first. The mode starts as single-byte on each call, so a run
// that begins after its opening escape is copied as is.
bool jisEscapesToSjisUnits(const QChar *first, const QChar *last, QString &out)
{
    begin(out, first, last);
    bool changed = false;
    bool twoByte = false;
    for (const QChar *p = first; p < last; ++p) {
        const char16_t u = p->unicode();
        // Escapes are looked for before pairs, so a closing escape at a pair boundary is not
        // consumed as data.
        if (u == 0x1B && last - p >= 3) {
            const char16_t a = p[1].unicode(), b = p[2].unicode();
            const bool on = a == u'$' && (b == u'B' || b == u'@');
            const bool off = a == u'(' && (b == u'B' || b == u'J');
            if (on || off) {
                twoByte = on;
                p += 2;
                changed = true;
                continue;
            }
        }
        if (twoByte && p + 1 < last) {
            const unsigned hi = u, lo = p[1].unicode() & 0xFF;
            if (hi >= 0x21 && hi <= 0x7E && lo >= 0x21 && lo <= 0x7E) {
                const unsigned s = jisPairToSjis(hi, lo);
                out += QChar(char16_t(s >> 8));
                out += QChar(char16_t(s & 0xFF));
                changed = true;
            } else {
                // No JIS X 0208 code: the pair stays as it was.
                out += *p;
                out += p[1];
            }
            ++p;
            continue;
        }
        out += *p;
    }
    return changed;
}

// Returns true even when the result equals the input, so the caller takes out every time.
bool convertRomajiToKatakana(const QChar *first, const QChar *last, QString &out)
{
    out = romajiToKatakana(QStringView(first, last));
    return true;
}

bool convertRomajiToHiragana(const QChar *first, const QChar *last, QString &out)
{
    out = romajiToHiragana(QStringView(first, last));
    return true;
}

// line must be the start of the line holding first, in the same buffer. Columns are measured on
// the source line, so spaces already written to out do not shift later tabs.
bool tabsToSpaces(const QChar *line, const QChar *first, const QChar *last, QString &out, const STabColumns &cols)
{
    begin(out, first, last);
    bool changed = false;
    for (const QChar *p = first; p < last; ++p) {
        if (*p != u'\t') {
            out += *p;
            continue;
        }
        const QChar *q = p;
        while (q + 1 < last && q[1] == u'\t')
            ++q;
        // A run of tabs is replaced in one go, from the first tab's column to the stop after the
        // last. At width 4 in "a", tab, tab, the tabs sit at columns 2 and 5 and the next stop is
        // 9, so 7 spaces are written.
        const int from = cols.columnAt(int(p - line));
        const int to = cols.nextTabStop(cols.columnAt(int(q - line)));
        out += QString(std::max(0, to - from), QLatin1Char(' '));
        p = q;
        changed = true;
    }
    return changed;
}

// Copies the run and, whenever a space ends on a tab stop, folds the spaces at the end of out into
// a tab. line must not lie after first, because the unit before first may be read.
bool spacesToTabs(const QChar *line, const QChar *first, const QChar *last, QString &out, const STabColumns &cols)
{
    begin(out, first, last);
    bool changed = false;
    // Keeps the modulo below from dividing by zero.
    const int tw = std::max(1, cols.tabWidth);
    int column = cols.columnAt(int(first - line));
    for (const QChar *p = first; p < last; ++p) {
        const char16_t u = p->unicode();
        if (u == u'\t') {
            // Columns count from 1: at width 4, a tab at column 3 moves to 3 + 4 - 2 = 5.
            column = column + tw - ((column - 1) % tw);
            out += *p;
            continue;
        }
        column += u == u' ' ? 1 : getCharWidth(u);
        out += *p;
        // A single space that happens to reach a stop is kept; the unit before it must be a space
        // too. At width 4, "a" and three spaces reach column 5 and become "a" and a tab, while the
        // space in "abc d" stays.
        if (u != u' ' || (column - 1) % tw != 0 || p == line || p[-1] != u' ')
            continue;
        int taken = 0;
        while (!out.isEmpty() && out.back() == u' ') {
            out.chop(1);
            ++taken;
        }
        out += QLatin1Char('\t');
        // More than one width is collected when a lone space was kept at the previous stop. At
        // width 4, "abc" and five spaces gives taken = 5: one tab covers column 4 and the second
        // runs from 5 to 9.
        if (taken > tw)
            out += QLatin1Char('\t');
        changed = true;
    }
    return changed;
}

// Only the byte-encoding kinds write to report. An unknown kind returns false with out empty, so
// after false the caller must keep its own text and not read out.
bool convertRunByKind(unsigned kind, const QChar *first, const QChar *last, QString &out, SConvertReport *report)
{
    if (kind >= TransSjisToUtf16 && kind <= TransUtf16ToUtf8)
        return bytesKind(kind, first, last, out, report);
    if (kind == TransUtf16BeToLe || kind == TransUtf16LeToBe)
        return swapBytes(first, last, out);
    if (const Proc proc = procOfKind(kind))
        return proc(first, last, out);
    out.clear();
    return false;
}

// Replaces text only when the conversion returns true; otherwise text is untouched.
bool convertStringByKind(unsigned kind, QString &text)
{
    // The romaji entries 24 and 25 of the table are not accepted here. Kinds 22 and 23 are, but
    // copyUnchanged returns false, so they leave text as it was.
    const bool known = (kind >= 2 && kind <= 17) || kind == 19 || kind == 22 || kind == 23 || kind == 34 || kind == 35;
    if (!known)
        return false;
    QString out;
    const QChar *first = text.constData();
    if (!convertRunByKind(kind, first, first + text.size(), out))
        return false;
    // Assigned only now because first points into text while the conversion runs.
    text = std::move(out);
    return true;
}

// Gives the sequence length that a UTF-8 lead byte announces, looking at the low 8 bits only. The
// tests rely on their order, each upper bound assuming the smaller ranges are already gone: 0xE3
// has bit 0x20 set and is at most 0xEF, so 3.
int utf8SequenceLength(unsigned lead)
{
    lead &= 0xFF;
    if (lead < 0x80)
        return 1;
    if (!(lead & 0x20))
        return 2;
    if (lead <= 0xEF)
        return 3;
    if (lead <= 0xF7)
        return 4;
    if (lead <= 0xFB)
        return 5;
    if (lead <= 0xFD)
        return 6;
    // 0xFE and 0xFF start no sequence; the result is still at least 1, so a caller stepping by it
    // moves on.
    return 1;
}
