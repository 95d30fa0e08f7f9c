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

// A set of classes (bit 1 << class) and the runs of units in it. The ASCII
// members are looked up once into a table and a list of ranges; the scans
// test eight units at a time against the ranges, so a run of many millions
// of units costs one pass over its memory, not a class lookup per unit.
// except, when given, is an ASCII unit left out of the set.
class CCharClassSet {
public:
    explicit CCharClassSet(unsigned classes, int except = -1);
    // The set of (classes, except) built on this thread's first asking and
    // kept for the thread's life: the word motions ask for a few fixed masks
    // many times each, and building a set costs more than most runs.
    static const CCharClassSet &cached(unsigned classes, int except = -1);
    bool has(char16_t u) const { return u < 128 ? m_ascii[u] : ((m_classes >> getCharClass(u)) & 1u) != 0; }
    // The first index of [i, end) whose unit is not in the set; end when
    // all are.
    int skipForward(const char16_t *text, int i, int end) const;
    // The smallest index k <= i with every unit of [k, i) in the set.
    int skipBackward(const char16_t *text, int i) const;

private:
    static constexpr int kMaxRanges = 6;
    unsigned m_classes;
    bool m_ascii[128] = {};
    // The ASCII members as ranges [low, high]; none when there are more
    // than kMaxRanges (the scans then test unit by unit).
    int m_rangeCount = 0;
    char16_t m_low[kMaxRanges] = {}, m_high[kMaxRanges] = {};
};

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
