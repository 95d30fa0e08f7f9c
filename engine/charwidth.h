#pragma once
// Display widths of UTF-16 text in half-width columns (1, 2 or 3 a unit).

#include <QChar>

// Display width of one UTF-16 unit.
int getCharWidth(char16_t unit);
// Sum of the widths over a NUL-terminated text.
int getTextWidth(const char16_t *text);
// Sum of the widths over [first, last).
int getRangeWidth(const char16_t *first, const char16_t *last);

// The same over QChar storage.
inline int getCharWidth(QChar c)
{
    return getCharWidth(c.unicode());
}
inline int getTextWidth(const QChar *text)
{
    return getTextWidth(reinterpret_cast<const char16_t *>(text));
}
inline int getRangeWidth(const QChar *first, const QChar *last)
{
    return getRangeWidth(reinterpret_cast<const char16_t *>(first), reinterpret_cast<const char16_t *>(last));
}
