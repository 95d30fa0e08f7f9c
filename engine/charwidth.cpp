/*
 * Answers display widths by looking up each UTF-16 unit in one table of 65536 bytes, filled on
 * first use and only read afterwards. The text functions add up the table's entries unit by unit,
 * so surrogates are not joined: each half keeps the default 1 and a pair counts 2.
 */
#include "engine/charwidth.h"

#include <cstdint>

namespace {

struct SWidthTable {
    uint8_t w[65536];
    void set(unsigned first, unsigned last, uint8_t width)
    {
        // The counter must be wider than 16 bits: with last at 0xFFFF it has to reach 0x10000 for
        // the loop to end.
        for (unsigned c = first; c <= last; ++c)
            w[c] = width;
    }
    // The fill with 1 must come first, since later writes replace earlier ones; units no range
    // names, such as 0x3097 to 0x309A, stay at 1.
    SWidthTable()
    {
        set(0x0000, 0xFFFF, 1);
        // Latin-1 symbols that Japanese fonts draw full width.
        for (unsigned c : {0xA7u, 0xA8u, 0xB0u, 0xB1u, 0xB4u, 0xB6u, 0xD7u, 0xF7u})
            w[c] = 2;
        // Greek and Cyrillic capitals and small letters.
        set(0x0391, 0x03A9, 2);
        set(0x03B1, 0x03C9, 2);
        w[0x0401] = 2;
        set(0x0410, 0x044F, 2);
        w[0x0451] = 2;
        // Symbols of the Japanese character sets.
        set(0x2010, 0x2016, 2);
        set(0x2018, 0x2019, 2);
        set(0x201C, 0x201D, 2);
        set(0x2020, 0x2021, 2);
        set(0x2025, 0x2026, 2);
        w[0x2030] = 2;
        set(0x2032, 0x2033, 2);
        w[0x203B] = 2;
        w[0x2103] = 2;
        w[0x2116] = 2;
        w[0x2121] = 2;
        w[0x212B] = 2;
        set(0x2160, 0x217F, 2);
        set(0x2190, 0x22FF, 2);
        set(0x2300, 0x2312, 2);
        set(0x2460, 0x24FF, 2);
        set(0x2500, 0x27BF, 2);
        // CJK, kana, hangul, private use and full-width forms.
        set(0x2E80, 0x2FFF, 2);
        set(0x3000, 0x303F, 2);
        set(0x3041, 0x3096, 2);
        set(0x309B, 0x30FF, 2);
        set(0x3100, 0x33FF, 2);
        set(0x3400, 0x4DB5, 2);
        set(0x4E00, 0x9FFF, 2);
        set(0xA000, 0xA4CF, 2);
        set(0xAC00, 0xD7A3, 2);
        set(0xE000, 0xE7C6, 2);
        set(0xF900, 0xFAFF, 2);
        set(0xFE30, 0xFE4F, 2);
        set(0xFF01, 0xFF60, 2);
        set(0xFF61, 0xFFDF, 1);
        set(0xFFE0, 0xFFE6, 2);
        // The few wide Indic and New Tai Lue signs.
        for (unsigned c :
             {0x0B94u, 0x0BC8u, 0x0BCAu, 0x0BCBu, 0x0BCCu, 0x0BF5u, 0x0BF8u, 0x0D10u, 0x0D48u, 0x0D4Cu, 0x19B6u})
            w[c] = 3;
    }
};

const SWidthTable &widthTable()
{
    // Built once, on the first call, even when several threads make it together.
    static const SWidthTable table;
    return table;
}

}  // namespace

int getCharWidth(char16_t unit)
{
    return widthTable().w[unit];
}

int getTextWidth(const char16_t *text)
{
    if (!text)
        return 0;
    const SWidthTable &t = widthTable();
    int sum = 0;
    for (; *text; ++text)
        sum += t.w[*text];
    return sum;
}

// A NUL inside the range does not stop the sum but adds 1; an empty or reversed range gives 0.
// Units 0x0041, 0x3042 and 0x0B94 give 1 + 2 + 3 = 6.
int getRangeWidth(const char16_t *first, const char16_t *last)
{
    const SWidthTable &t = widthTable();
    int sum = 0;
    for (; first < last; ++first)
        sum += t.w[*first];
    return sum;
}
