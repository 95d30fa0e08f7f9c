/*
 * Classifies single UTF-16 units and folds them by case and width, using tables that are filled
 * once and only read afterwards. foldChar brings a unit to the form in which comparisons are made,
 * while stepUnitForward and stepUnitBackward decide whether one or two text units are read as one.
 * All three rest on voicedKana, which composes a kana and its mark by arithmetic on the code.
 * itemMatches then tests a unit, raw and folded, against one character item.
 */
#include "search/regexfold.h"

#include "search/charset.h"

namespace zn_search {

namespace {

enum : uint8_t { CAlpha = 1, CDigit = 2 };

// cls spans 256 entries, so units 0x80..0xFF can index it and find 0, but width spans only 128:
// check for u < 0x80 before reading it.
struct SAsciiTable {
    uint8_t cls[256] = {};
    char16_t width[128] = {};
    SAsciiTable()
    {
        for (int c = 'A'; c <= 'Z'; ++c)
            cls[c] = CAlpha;
        for (int c = 'a'; c <= 'z'; ++c)
            cls[c] = CAlpha;
        for (int c = '0'; c <= '9'; ++c)
            cls[c] = CDigit;
        for (int c = 0; c < 128; ++c)
            width[c] = char16_t(c);
        // The full-width forms lie 0xFEE0 above ASCII, so 'A' 0x41 becomes 0xFF21. The six
        // assignments below override single entries and must stay after this loop.
        for (int c = 0x21; c <= 0x7E; ++c)
            width[c] = char16_t(c + 0xFEE0);
        width[int('"')] = 0x201D;
        width[int('\'')] = 0x2019;
        width[int('\\')] = 0xFFE5;
        width[int('`')] = 0x2018;
        width[int('~')] = 0xFFE3;
        width[int(' ')] = 0x3000;
    }
};
const SAsciiTable asciiTable;

// U+FF61..U+FF9F in order.
const char16_t halfKanaTable[] = u"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハ"
                                 u"ヒフヘホマミムメモヤユヨラリルレロワン゛゜";
// 62 + 2 = 64 elements: 63 kana and the terminating NUL. A character lost or added in the literal
// would shift the lookups behind it.
static_assert(sizeof(halfKanaTable) / sizeof(char16_t) == 0xFF9F - 0xFF61 + 2, "half-width kana table");

bool takesVoiced(char16_t k)
{
    // Plain and voiced kana alternate here, as in カ 0x30AB, ガ 0x30AC, キ 0x30AD, so an even
    // distance means plain. The small ッ at 0x30C3 breaks the alternation, hence the separate test
    // below.
    if (k >= 0x30AB && k <= 0x30C2)  // カ..チ (every other code)
        return (k - 0x30AB) % 2 == 0;
    if (k == 0x30C4 || k == 0x30C6 || k == 0x30C8)  // ツ テ ト
        return true;
    // This row runs in threes: ハ 0x30CF, バ 0x30D0, パ 0x30D1. That is why voicedKana adds 1 for one
    // mark and 2 for the other.
    return k == 0x30CF || k == 0x30D2 || k == 0x30D5 || k == 0x30D8 || k == 0x30DB;  // ハ..ホ
}

bool takesSemiVoiced(char16_t k)
{
    return k == 0x30CF || k == 0x30D2 || k == 0x30D5 || k == 0x30D8 || k == 0x30DB;
}

}  // namespace

bool isAsciiAlpha(char16_t u)
{
    return u < 256 && (asciiTable.cls[u] & CAlpha);
}
bool isAsciiDigit(char16_t u)
{
    return u < 256 && (asciiTable.cls[u] & CDigit);
}
bool isAsciiAlnum(char16_t u)
{
    return u < 256 && asciiTable.cls[u] != 0;
}
bool isRegexWordUnit(char16_t u)
{
    return u < 256 && (asciiTable.cls[u] != 0 || u == '_');
}

char16_t halfKanaToFull(char16_t u)
{
    return isHalfKana(u) ? halfKanaTable[u - 0xFF61] : u;
}

char16_t voicedKana(char16_t k, char16_t mark)
{
    if (mark == 0xFF9E)
        return takesVoiced(k) ? char16_t(k + 1) : 0;
    if (mark == 0xFF9F)
        return takesSemiVoiced(k) ? char16_t(k + 2) : 0;
    return 0;
}

char16_t lexerCombinedKana(char16_t half, char16_t mark)
{
    if (half < 0xFF70 || half > 0xFF8F)
        return 0;
    // ウ is 0x30A6 but ヴ is 0x30F4, so the +1 step of voicedKana cannot produce it.
    if (half == 0xFF73 && mark == 0xFF9E)
        return 0x30F4;  // ヴ
    return voicedKana(halfKanaToFull(half), mark);
}

char16_t widthFold(char16_t u)
{
    return u < 0x80 ? asciiTable.width[u] : u;
}

char16_t foldChar(char16_t u, uint32_t flags, const char16_t **next, const char16_t *end)
{
    // Lowering comes before the width table, so 'A' goes to 'a' and then to 0xFF41.
    if ((flags & FlagIgnoreCase) && u < 256 && u >= 'A' && u <= 'Z')
        u = char16_t(u + 32);
    if (flags & FlagIgnoreWidth) {
        if (u < 0x80) {
            u = asciiTable.width[u];
        } else if (isHalfKana(u)) {
            char16_t k = halfKanaTable[u - 0xFF61];
            // With a null end only next guards the read, so the caller must make sure that **next
            // is readable.
            if (next && *next && (!end || *next < end)) {
                const char16_t v = voicedKana(k, **next);
                if (v) {
                    k = v;
                    ++*next;
                }
            }
            u = k;
        }
    }
    // Catches units that came in full-width: Ａ 0xFF21 becomes 0xFF41, where 'A' also ends up when
    // both flags are set. With case folding alone it goes on to 'a' 0x61.
    if (flags & FlagIgnoreCase) {
        if (u >= 0xFF21 && u <= 0xFF3A)
            u = char16_t(u + 32);
        else if (u >= 'A' && u <= 'Z')
            u = char16_t(u + 32);
        // without width folding full-width letters meet their ASCII forms
        if (!(flags & FlagIgnoreWidth) && u >= 0xFF41 && u <= 0xFF5A)
            u = char16_t(u - 0xFEE0);
    }
    return u;
}

char16_t stepUnitForward(const char16_t *p, const char16_t *end, uint32_t flags, int &len)
{
    const char16_t u = *p;
    len = 1;
    // p must be below end. A mark that does not combine, as in ｱﾞ, leaves len at 1 and is read as
    // a unit of its own in the next step. The result is not folded otherwise.
    if ((flags & FlagIgnoreWidth) && isHalfKana(u) && p + 1 < end && isVoicingMark(p[1])) {
        const char16_t v = voicedKana(halfKanaTable[u - 0xFF61], p[1]);
        if (v) {
            len = 2;
            return v;
        }
    }
    return u;
}

char16_t stepUnitBackward(const char16_t *p, const char16_t *begin, uint32_t flags, int &len)
{
    const char16_t u = p[-1];
    len = 1;
    // p must be above begin. The pairing rule is that of the forward step, so ｶﾞ is one step of
    // two units in both directions.
    if ((flags & FlagIgnoreWidth) && isVoicingMark(u) && p - 2 >= begin && isHalfKana(p[-2])) {
        const char16_t v = voicedKana(halfKanaTable[p[-2] - 0xFF61], u);
        if (v) {
            len = 2;
            return v;
        }
    }
    return u;
}

bool itemMatches(const SCharItem &item, char16_t u, char16_t f)
{
    switch (item.kind) {
    case SCharItem::Char:
        return u == item.ch || f == item.folded;
    case SCharItem::Any:
        return !isNewlineChar(u);
    case SCharItem::Set:
        return item.charset && item.charset->contains(u);
    case SCharItem::NegSet:
        // A negated set does not match CR or LF, even when they are not members. Without a charset
        // it accepts all other units, whereas Set then accepts none.
        return !isNewlineChar(u) && !(item.charset && item.charset->contains(u));
    case SCharItem::Alnum:
        return isAsciiAlnum(u);
    case SCharItem::Alpha:
        return isAsciiAlpha(u);
    case SCharItem::Digit:
        return isAsciiDigit(u);
    case SCharItem::Word:
        return isRegexWordUnit(u);
    case SCharItem::LineBreak:
        return isNewlineChar(u);
    case SCharItem::Space:
        return u == 9 || u == ' ';
    case SCharItem::NotWord:
        // CR, LF and "_" lie below 256, so larger units need no further test.
        return u >= 256 || (!isNewlineChar(u) && u != '_' && !isAsciiAlnum(u));
    case SCharItem::NotDigit:
        return u >= 256 || (!isNewlineChar(u) && !isAsciiDigit(u));
    case SCharItem::NotSpace:
        return u >= 256 || (u != 9 && u != 10 && u != 13 && u != ' ');
    }
    return false;
}

bool itemDefaultOutsidePages(const SCharItem &item)
{
    switch (item.kind) {
    case SCharItem::Any:
    case SCharItem::NegSet:
    case SCharItem::NotWord:
    case SCharItem::NotDigit:
    case SCharItem::NotSpace:
        return true;
    default:
        return false;
    }
}

}  // namespace zn_search
