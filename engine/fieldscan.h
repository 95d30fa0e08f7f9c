#pragma once
// Scanners that read fields, words, tokens, numbers and lines from UTF-16
// text, advancing the position in place, and tests of quoting. None reads
// past the end it is given; a NUL-terminated text ends at its NUL.

#include "engine/unitaccess.h"

#include <QChar>
#include <QString>
#include <vector>

// Skips spaces (not tabs); false at end or at CR or LF; otherwise the field
// runs up to the separator, CR, LF or end (trailing spaces kept) and one
// separator is consumed. out may be null.
bool nextField(const char16_t *&pos, const char16_t *end, QString *out, char16_t separator);
inline bool nextField(const char16_t *&pos, const char16_t *end, QString &out, char16_t separator)
{
    return nextField(pos, end, &out, separator);
}
void splitFields(std::vector<QString> &out, const char16_t *first, const char16_t *last, char16_t separator);
void splitString(std::vector<QString> &out, const QString &s, char16_t separator);
// One field of a settings comma list, a backslash making the next unit
// literal; false when no field is left.
bool parseEscapedField(const char16_t *&pos, const char16_t *end, QString &out, bool stopAtLineEnd, bool skipSpaces);
bool containsCommaItem(const QString &item, const QString &list, bool ignoreCase);
QString takeWord(const char16_t *&pos, const char16_t *end);
// NUL-terminated: skips blanks; false at CR, LF or the end of the text.
bool getNextWord(const char16_t *&pos, QString &out);
bool getNextToken(const char16_t *&pos, const char16_t *end, QString &out);
bool getNextTokenInText(const char16_t *&pos, QString &out);
// Reads decimal digits into out (0 when there are none); returns out.
int parseDecimal(const char16_t *&pos, int &out);
QString nextLine(const char16_t *&text);
bool isDoubleQuoted(const char16_t *first, const char16_t *last);
bool isSingleQuoted(const char16_t *first, const char16_t *last);
bool isUnescapedBackslash(const char16_t *units, int index);

// ---- The same over QChar storage ----

inline bool isDoubleQuoted(const QChar *first, const QChar *last)
{
    return isDoubleQuoted(u16(first), u16(last));
}
inline bool isSingleQuoted(const QChar *first, const QChar *last)
{
    return isSingleQuoted(u16(first), u16(last));
}
inline void splitFields(std::vector<QString> &out, const QChar *first, const QChar *last, char16_t separator)
{
    splitFields(out, u16(first), u16(last), separator);
}
inline bool nextField(const QChar *&pos, const QChar *end, QString *out, char16_t separator)
{
    const char16_t *p = u16(pos);
    const bool r = nextField(p, u16(end), out, separator);
    pos = qch(p);
    return r;
}
inline bool nextField(const QChar *&pos, const QChar *end, QString &out, char16_t separator)
{
    return nextField(pos, end, &out, separator);
}
inline bool parseEscapedField(const QChar *&pos, const QChar *end, QString &out, bool stopAtLineEnd, bool skipSpaces)
{
    const char16_t *p = u16(pos);
    const bool r = parseEscapedField(p, u16(end), out, stopAtLineEnd, skipSpaces);
    pos = qch(p);
    return r;
}
inline QString takeWord(const QChar *&pos, const QChar *end)
{
    const char16_t *p = u16(pos);
    QString r = takeWord(p, u16(end));
    pos = qch(p);
    return r;
}
inline bool getNextWord(const QChar *&pos, QString &out)
{
    const char16_t *p = u16(pos);
    const bool r = getNextWord(p, out);
    pos = qch(p);
    return r;
}
inline bool getNextToken(const QChar *&pos, const QChar *end, QString &out)
{
    const char16_t *p = u16(pos);
    const bool r = getNextToken(p, u16(end), out);
    pos = qch(p);
    return r;
}
inline int parseDecimal(const QChar *&pos, int &out)
{
    const char16_t *p = u16(pos);
    parseDecimal(p, out);
    pos = qch(p);
    return out;
}
