#pragma once
// Kinds of the one-character regular-expression atoms. The syntax tree and
// the character items of a run use the same numbers, so that an atom's kind
// can be copied to the item built from it.

#include <cstdint>

struct SRegexAtomKinds {
    enum : uint8_t {
        Any = 3,
        Set = 4,
        NegSet = 5,
        Alnum = 6,
        Alpha = 7,
        Digit = 8,
        Word = 9,
        LineBreak = 10,
        Space = 11,
        NotWord = 12,
        NotDigit = 13,
        NotSpace = 14,
    };
};
