#pragma once
// Character classes for word motions.
//
// Classes (a small integer):
//   0 end of text (document iterator only)   1 line end (document iterator only)
//   2 blank (TAB, space)                      3 word (ASCII digits, letters, '_')
//   5 punctuation (printable ASCII, DEL)     6 control
//   8 hiragana   9 katakana   10 full-width alphanumeric   11 kanji
//   12 other     13 iteration mark
// Classes 4 and 7 are never produced.

#include <QChar>

enum : int {
    kCharClassEnd = 0,
    kCharClassLineEnd = 1,
    kCharClassBlank = 2,
    kCharClassWord = 3,
    kCharClassPunct = 5,
    kCharClassControl = 6,
    kCharClassHiragana = 8,
    kCharClassKatakana = 9,
    kCharClassFullAlnum = 10,
    kCharClassKanji = 11,
    kCharClassOther = 12,
    kCharClassIteration = 13,
};

// Class of one UTF-16 unit.
int getCharClass(char16_t unit);
// Class of the unit at the pointer.
inline int getCharClassAt(const char16_t *p)
{
    return getCharClass(*p);
}

// Word scans within one line [line, end). The index is a unit offset from
// line and is moved in place. nextWordIndex steps over the word at the index
// (a kanji run also takes the iteration marks after it) and the blanks after
// it; false when the index is at or after the end. prevWordIndex moves to the
// start of the word before the index (or of the word that contains it);
// false when the index is 0.
bool nextWordIndex(const char16_t *line, const char16_t *end, int &index);
bool prevWordIndex(const char16_t *line, const char16_t *end, int &index);

// The same over QChar storage.
inline int getCharClass(QChar c)
{
    return getCharClass(c.unicode());
}
inline int getCharClassAt(const QChar *p)
{
    return getCharClass(p->unicode());
}
inline bool nextWordIndex(const QChar *line, const QChar *end, int &index)
{
    return nextWordIndex(reinterpret_cast<const char16_t *>(line), reinterpret_cast<const char16_t *>(end), index);
}
inline bool prevWordIndex(const QChar *line, const QChar *end, int &index)
{
    return prevWordIndex(reinterpret_cast<const char16_t *>(line), reinterpret_cast<const char16_t *>(end), index);
}
