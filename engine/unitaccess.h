#pragma once
// UTF-16 unit access: the units of a QString or of QChar storage without
// copying, QStrings over unit ranges, lengths and surrogate-safe steps.
//
// A unit is a char16_t; a "range" is [first, last) and a "text" without a
// range ends at its NUL unit. u16() of a QString is always NUL-terminated.

#include <QChar>
#include <QString>

inline const char16_t *u16(const QString &s)
{
    return reinterpret_cast<const char16_t *>(s.utf16());
}
inline const char16_t *u16(const QChar *p)
{
    return reinterpret_cast<const char16_t *>(p);
}
inline char16_t *u16(QChar *p)
{
    return reinterpret_cast<char16_t *>(p);
}
inline const char16_t *u16end(const QString &s)
{
    return u16(s) + s.size();
}
inline const QChar *qch(const char16_t *p)
{
    return reinterpret_cast<const QChar *>(p);
}
// A QString over the units [first, last).
inline QString qstr(const char16_t *first, const char16_t *last)
{
    return last > first ? QString(reinterpret_cast<const QChar *>(first), qsizetype(last - first)) : QString();
}
// A QString over a NUL-terminated text (empty for null).
QString qstr(const char16_t *text);

// Units before the NUL of a text.
int wideLength(const char16_t *text);
// last - first, 0 for an empty or reversed range.
int countUnits(const char16_t *first, const char16_t *last);
inline int countUnits(const QChar *first, const QChar *last)
{
    return countUnits(u16(first), u16(last));
}
// Units of the character at text[i] (i < length): 2 for a high surrogate
// followed by a low one, else 1, so a step never lands inside a pair.
constexpr int charUnitsAt(const char16_t *text, int i, int length)
{
    return (text[i] & 0xFC00) == 0xD800 && i + 1 < length && (text[i + 1] & 0xFC00) == 0xDC00 ? 2 : 1;
}
void fillUnits(char16_t *units, int count, char16_t value);
