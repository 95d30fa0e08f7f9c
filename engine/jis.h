#pragma once

// Shift_JIS byte classes and the JIS (ISO-2022-JP) byte conversions, which
// work through Shift_JIS.

#include <QByteArray>
#include <cstddef>

// Lead bytes 0x81-0x9F and 0xE0-0xFD.
bool isSjisLeadByte(unsigned int byte);
// Possible second bytes 0x40-0x7E and 0x80-0xFD.
bool isSjisTrailByte(unsigned int byte);
// 2 for a lead byte, else 1.
int sjisCharLength(unsigned int byte);

// JIS bytes [first, last) to Shift_JIS bytes written to out, which must hold
// last - first bytes (out may be first: the output never overtakes the
// input); returns the number of bytes written. ESC $ B and
// ESC $ @ start a two-byte run, ESC ( B and ESC ( J end it. A CR or LF is
// copied and is no part of a pair; a run goes on over it (the next line goes
// on in two-byte mode). A pair of a two-byte run with a byte outside
// 0x21-0x7E is copied as it stands and its two bytes are added to
// *invalidCount when that is not null (one byte when the second is a line
// end).
std::size_t decodeJisToSjis(char *out, const char *first, const char *last, std::size_t *invalidCount = nullptr);

// Shift_JIS bytes [first, last) to JIS bytes, replacing out. Two-byte runs
// start with ESC $ B and end with ESC ( and finalByte; the text ends with
// ESC ( B when it ends inside a run. Characters of the IBM extension (lead
// bytes 0xFA-0xFC) are written as their NEC equivalents so that they read
// back as the same characters. Half-width katakana stay 8-bit bytes.
void encodeSjisAsJis(const char *first, const char *last, QByteArray &out, char finalByte = 'B');

// The Shift_JIS code that JIS output uses for a Shift_JIS code of the IBM
// extension (0xFA40-0xFC4B): the NEC-selected or JIS X 0208 code of the same
// character. Any other code is returned unchanged.
unsigned int sjisJisSafeCode(unsigned int sjisCode);

// Standard arithmetic between a JIS X 0208 pair (0x21-0x7E each) and a
// Shift_JIS pair.
inline unsigned int jisPairToSjis(unsigned int j1, unsigned int j2)
{
    unsigned int s1 = (j1 - 0x21) / 2 + 0x81;
    if (s1 > 0x9F)
        s1 += 0x40;
    unsigned int s2;
    if (j1 & 1)
        s2 = j2 + (j2 <= 0x5F ? 0x1F : 0x20);
    else
        s2 = j2 + 0x7E;
    return (s1 << 8) | s2;
}

inline unsigned int sjisPairToJis(unsigned int s1, unsigned int s2)
{
    unsigned int row = (s1 >= 0xE0 ? s1 - 0x40 : s1);  // 0x81.. continuous
    unsigned int j1 = (row - 0x81) * 2 + 0x21;
    unsigned int j2;
    if (s2 >= 0x9F) {
        j1 += 1;
        j2 = s2 - 0x7E;
    } else {
        j2 = s2 - (s2 >= 0x80 ? 0x20 : 0x1F);
    }
    return (j1 << 8) | j2;
}
