#pragma once
// The line end of one line of text: where its content ends and the text
// without it. A line end is CR LF, CR or LF; a null text has no content.

#include "engine/unitaccess.h"

#include <QChar>
#include <QString>

// Position of the line's single trailing line end: at the CR of a final
// CR LF, else at a final CR or LF, else line + length.
const char16_t *lineContentEnd(const char16_t *line, int length);
const char16_t *lineContentEndInRange(const char16_t *first, const char16_t *last);
// Length after dropping every trailing CR and LF.
int lengthWithoutLineEnd(const char16_t *text, int length);

inline const QChar *lineContentEnd(const QChar *line, int length)
{
    return qch(lineContentEnd(u16(line), length));
}
inline const QChar *lineContentEndInRange(const QChar *first, const QChar *last)
{
    return qch(lineContentEndInRange(u16(first), u16(last)));
}
inline int lengthWithoutLineEnd(const QChar *text, int length)
{
    return lengthWithoutLineEnd(u16(text), length);
}
inline int lengthWithoutLineEnd(const QString &s)
{
    return lengthWithoutLineEnd(u16(s), int(s.size()));
}
// The string without its trailing CR and LF characters.
inline QString withoutLineEnd(const QString &s)
{
    return s.left(lengthWithoutLineEnd(s));
}
