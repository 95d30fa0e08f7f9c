#pragma once
// Small text helpers of the view: the number written in a text range and
// the character tests of the input code.

#include <QChar>

// The number in [first, last): its digits, ',' between digits skipped, one
// '.' as the decimal point (a second one ends the number), a '-' right
// before the first digit makes it negative; the first other character after
// a digit ends it. digitSeen tells whether a digit was read; an empty range
// gives 0.
double parseNumberText(const QChar *first, const QChar *last, bool *digitSeen = nullptr);

// A code below 256 that is a decimal digit.
inline bool isAsciiDigit(unsigned code)
{
    return code < 256 && code >= '0' && code <= '9';
}
// A code below 256 that is an ASCII letter or '_'.
inline bool isIdentStartChar(unsigned code)
{
    return code < 256 && ((code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') || code == '_');
}
// A byte that begins a UTF-8 sequence (not of the form 10xxxxxx).
inline bool isUtf8CharStart(unsigned char byte)
{
    return (byte & 0xC0) != 0x80;
}
