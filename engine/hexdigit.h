#pragma once
// Hexadecimal digits of UTF-16 text: tests, values and parsing. Parsing
// reads digits while there are any and gives 0 when there are none.

#include "engine/asciichar.h"
#include "engine/unitaccess.h"

#include <QChar>
#include <QtGlobal>

constexpr bool isHexDigit(char16_t c)
{
    return isAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
constexpr int hexDigitValue(char16_t c)
{
    return isAsciiDigit(c)            ? c - u'0'
           : (c >= u'a' && c <= u'f') ? c - u'a' + 10
           : (c >= u'A' && c <= u'F') ? c - u'A' + 10
                                      : 0;
}
// The value of a hexadecimal digit; -1 when c is none.
constexpr int parseHexDigit(char16_t c)
{
    return isHexDigit(c) ? hexDigitValue(c) : -1;
}
constexpr char16_t hexDigitChar(unsigned value)
{
    return u"0123456789abcdef"[value & 15];
}
quint32 parseHex(const char16_t *text);
quint32 parseHexRange(const char16_t *first, const char16_t *last);
inline quint32 parseHexRange(const QChar *first, const QChar *last)
{
    return parseHexRange(u16(first), u16(last));
}
