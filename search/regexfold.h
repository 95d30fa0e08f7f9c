#pragma once
// Character tables of the search engine: case and width folding, the
// half-width katakana table with its voicing marks, the ASCII classes used by
// the regular-expression atoms, and the character items that the bit-parallel
// run automaton is built from.
//
// Text is UTF-16 held as char16_t. The ASCII classes are explicit tables and
// never depend on the C library's locale.

#include "search/regexatoms.h"

#include <cstdint>
#include <memory>

class CCharset;

namespace zn_search {

// Bits of the flags word that the folding and the tables look at.
enum : uint32_t {
    FlagRegex = 0x1,
    FlagIgnoreCase = 0x2,
    FlagIgnoreWidth = 0x4,
    FlagIgnoreProlonged = 0x800,
    FlagIgnoreSymbols = 0x1000,
    FlagIgnoreSpaces = 0x2000,
    FlagFoldingMask = 0x7FFE,
    FlagKeepGroups = 0x10000,
    FlagWordStart = 0x20000,
    FlagWordEnd = 0x40000,
    FlagViParen = 0x80000,
    FlagNewlineBreak = 0x100000,
};

// ASCII letter, digit, and the word units of \w, \< and \> ("_" included).
bool isAsciiAlpha(char16_t u);
bool isAsciiDigit(char16_t u);
bool isAsciiAlnum(char16_t u);
bool isRegexWordUnit(char16_t u);

// Half-width katakana U+FF61..U+FF9F to its full-width form (unit unchanged
// outside that range).
char16_t halfKanaToFull(char16_t u);
// The voiced (mark U+FF9E) or semi-voiced (mark U+FF9F) form of a full-width
// katakana, 0 when the kana does not combine with that mark.
char16_t voicedKana(char16_t fullKana, char16_t mark);
// The combination the regular-expression tokenizer uses for U+FF70..U+FF8F
// followed by a mark (also ｳ with the voiced mark giving ヴ); 0 when none.
char16_t lexerCombinedKana(char16_t half, char16_t mark);
// Width table for units below 0x80 (full-width forms; the space is U+3000).
char16_t widthFold(char16_t u);

inline bool isHalfKana(char16_t u)
{
    return u >= 0xFF61 && u <= 0xFF9F;
}
inline bool isVoicingMark(char16_t u)
{
    return u == 0xFF9E || u == 0xFF9F;
}

// Folds a unit under the flags (ignore case 0x2, width-insensitive 0x4). When
// next is given (and below end), a following voicing mark that combines with
// a half-width katakana is consumed and *next advanced over it.
char16_t foldChar(char16_t u, uint32_t flags, const char16_t **next = nullptr, const char16_t *end = nullptr);

// The unit the automata step with at a text position: with width-insensitive
// matching a half-width katakana and a following mark that combines with it
// are read as one full-width kana over two units. Returns the unit and sets
// len to the units consumed.
char16_t stepUnitForward(const char16_t *p, const char16_t *end, uint32_t flags, int &len);
// The same, reading backwards from p (the unit before p, or the pair before p).
char16_t stepUnitBackward(const char16_t *p, const char16_t *begin, uint32_t flags, int &len);

// CR or LF.
inline bool isNewlineChar(char16_t u)
{
    return u == 13 || u == 10;
}

// One item of a character run.
// Its kind is Char or one of the atom kinds.
struct SCharItem : SRegexAtomKinds {
    enum Kind : uint8_t { Char = 1 };
    uint8_t kind = Char;
    // Inside a run: 0, or '+' (repeats), '*' (repeats, may be absent), '?'
    // (may be absent).
    uint8_t repeat = 0;
    char16_t ch = 0;
    char16_t folded = 0;
    // Set kinds: the set, owned by the pattern's tree (items live only while
    // the pattern is built from it).
    const CCharset *charset = nullptr;
};

bool itemMatches(const SCharItem &item, char16_t u, char16_t folded);

// Whether the item behaves the same for every unit of a page that holds no
// set member, no item character and no folding source, and how.
bool itemDefaultOutsidePages(const SCharItem &item);

}  // namespace zn_search

using zn_search::foldChar;
using zn_search::isNewlineChar;
