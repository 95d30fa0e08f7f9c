/*
 * Maps 6-bit values to symbols and back, and writes a 16-bit unit as three symbols, highest bits
 * first, with no state kept between calls.
 */
#include "engine/widebase64.h"

namespace {
constexpr char kSymbols[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

char16_t CWideBase64::symbolOf(unsigned int value)
{
    return char16_t(kSymbols[value & 0x3F]);
}

unsigned int CWideBase64::symbolValue(char16_t unit)
{
    if (unit >= u'A' && unit <= u'Z')
        return unit - u'A';
    if (unit >= u'a' && unit <= u'z')
        return unit - u'a' + 26;
    if (unit >= u'0' && unit <= u'9')
        return unit - u'0' + 52;
    if (unit == u'+')
        return 62;
    if (unit == u'/')
        return 63;
    return 255;
}

void CWideBase64::encodeUnit(char16_t out[3], char16_t unit)
{
    // For 0x0041 the three values are 0, 1 and 1, giving "ABB"; symbolOf masks off the higher bits
    // each shift leaves.
    out[0] = symbolOf(unit >> 12);
    out[1] = symbolOf(unit >> 6);
    out[2] = symbolOf(unit);
}
