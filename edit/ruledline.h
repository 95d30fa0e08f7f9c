#pragma once
// Ruled-line (box-drawing) characters: the predicates with which the core
// edit operations keep ruled lines in their columns while text is typed or
// deleted inside a table (the global setting keisenProtect).
//
// A ruled character is one UTF-16 unit of U+2500..U+254B, two display
// columns wide. Its connection bits: two bits per side, bits 0-1 right,
// 2-3 down, 4-5 left, 6-7 up; 1 a thin and 2 a thick line.

#include <QChar>
#include <QString>

class CViewLineMgr;
struct SLayoutPos;

enum : int { RuledSideRight = 0x03, RuledSideDown = 0x0C, RuledSideLeft = 0x30, RuledSideUp = 0xC0 };

// A unit of U+2500..U+254B.
inline bool isRuledChar(char16_t u)
{
    return u >= 0x2500 && u <= 0x254B;
}
// The unit before end is a ruled character.
inline bool isRuledCharAt(const QChar *end)
{
    return isRuledChar(end[-1].unicode());
}
// The connection bits of a character (0 for characters the table lacks).
int ruledCharBits(char16_t u);
// A character with connection bits lies in [from, end).
bool containsRuledChar(const QChar *from, const QChar *end);
// The text of a cell with the given bits: two spaces for 0, the first
// character of the table with exactly those bits, or "??" when none has.
QString ruledBitsToString(int bits);
// A cell's new text when a line goes to or comes from the neighbour at one
// side (a side mask) with a weight (1 thin, 2 thick, 0 to erase); arrow
// asks for the pen head when the cell has no other line.
QString mergeRuledCell(int bits, int sideMask, int weight, bool arrow);
// The last ruled character before index in text, or 0 when there is none.
char16_t lastRuledCharBefore(const QChar *text, int index);
// The position of the last ruled character before a layout position on its
// line; false when there is none.
bool previousRuledPos(const CViewLineMgr &m, const SLayoutPos &from, SLayoutPos &found);

// A ruled character starts at the display column of the layout line and
// has a line on one of the masked sides; false outside the document.
bool ruledCellHasSide(const CViewLineMgr &m, int line, int column, int sideMask);
// The first stop at or after a layout position on its line: a ruled
// character; a left arrow directly followed by a ruled character; an up
// arrow whose cell in the line below has a line on its up side; a down arrow
// whose cell in the line above has a line on its down side. False when the
// line has none.
bool nextRuledPos(const CViewLineMgr &m, const SLayoutPos &from, SLayoutPos &stop);
inline bool findRuledStop(const CViewLineMgr &m, const SLayoutPos &from, SLayoutPos &stop)
{
    return nextRuledPos(m, from, stop);
}
// Every character from `from` up to `to` (same layout line) is ruled.
bool isAllRuled(const CViewLineMgr &m, const SLayoutPos &from, const SLayoutPos &to);
