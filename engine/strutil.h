#pragma once
// String and character helpers shared by every subsystem.
//
// Text is UTF-16. A unit is a char16_t; a "range" is [first, last) and a
// "text" without a range ends at its NUL unit. Strings handed back are
// QStrings; u16() gives the units of a QString (always NUL-terminated) or
// of QChar storage without copying. The blank set is space and TAB only;
// letter, digit and case tests are those of ASCII (A-Z folds to a-z, every
// other unit compares exactly). None of these functions reports an error:
// searches give null, index lookups -1, tests false, and no function reads
// outside the text or range it is given.

#include "engine/charclass.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <utility>
#include <vector>

// ---- Unit access ----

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
// A QString over the units [first, last).
inline QString qstr(const char16_t *first, const char16_t *last)
{
    return last > first ? QString(reinterpret_cast<const QChar *>(first), qsizetype(last - first)) : QString();
}
// A QString over a NUL-terminated text (empty for null).
QString qstr(const char16_t *text);

constexpr char16_t foldAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}
constexpr bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}
constexpr bool isAsciiAlpha(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
constexpr bool isAsciiWordChar(char16_t c)
{
    return isAsciiAlpha(c) || isAsciiDigit(c) || c == u'_';
}

// ---- Searching ----

// First p in [first, last) where the NUL-terminated pattern fits before last
// and matches exactly; an empty pattern matches at first.
const char16_t *findString(const char16_t *first, const char16_t *last, const char16_t *pattern);
// First case-folded match in a NUL-terminated text; null for an empty text.
const char16_t *findNoCase(const char16_t *text, const char16_t *pattern);
const char16_t *findChar(const char16_t *first, const char16_t *last, char16_t unit);
// Last occurrence, searching from last - 1 down to first.
const char16_t *findCharBackward(const char16_t *first, const char16_t *last, char16_t unit);
// First unit of the NUL-terminated text that occurs in the NUL-terminated set.
const char16_t *findFirstOf(const char16_t *text, const char16_t *set);
const char16_t *findFirstOfInRange(const char16_t *first, const char16_t *last, const char16_t *set);
// Byte twins (pattern and set NUL-terminated).
const char *findBytes(const char *first, const char *last, const char *pattern);
const char *findFirstOfBytes(const char *first, const char *last, const char *set);

// ---- Prefix and suffix tests ----

// n = 0: the NUL-terminated prefix is matched whole; n > 0: exactly n units
// are compared. The text itself is not bounded.
bool startsWith(const char16_t *text, const char16_t *prefix, int n = 0);
bool startsWithNoCase(const char16_t *text, const char16_t *prefix, int n = 0);
// The same with the text limited to [first, last); false for an empty range
// and when the range ends before the prefix does.
bool rangeStartsWith(const char16_t *first, const char16_t *last, const char16_t *prefix, int n = 0);
bool rangeStartsWithNoCase(const char16_t *first, const char16_t *last, const char16_t *prefix, int n = 0);
bool rangeStartsWithNoCaseBytes(const char *first, const char *last, const char *prefix, int n = 0);
// The last argument is a unit count, never a case flag: use the NoCase forms.
bool startsWith(const char16_t *, const char16_t *, bool) = delete;
bool rangeStartsWith(const char16_t *, const char16_t *, const char16_t *, bool) = delete;
// True when the suffix is strictly shorter than the string and equals its end.
bool endsWith(const QString &s, const QString &suffix);
// Index of the first entry that is a prefix of the NUL-terminated text (an
// empty entry matches), -1 if none.
int findPrefixEntry(const char16_t *text, const std::vector<QString> &entries);
int findPrefixEntry(const char16_t *text, const QStringList &entries);
// Over a range: an empty range matches nothing.
int findPrefixEntryInRange(const char16_t *first, const char16_t *last, const std::vector<QString> &entries);
int findPrefixEntryInRange(const char16_t *first, const char16_t *last, const QStringList &entries);
// Case-folded; empty entries are skipped.
int findPrefixEntryNoCase(const char16_t *first, const char16_t *last, const std::vector<QString> &entries);
int findPrefixEntryNoCase(const char16_t *first, const char16_t *last, const QStringList &entries);

// ---- Lengths and line ends ----

int wideLength(const char16_t *text);
int countUnits(const char16_t *first, const char16_t *last);
constexpr bool isSpaceOrTab(char16_t c)
{
    return c == u' ' || c == u'\t';
}
// A space, a tab, a CR or an LF.
constexpr bool isBlankOrLineEnd(char16_t c)
{
    return isSpaceOrTab(c) || c == u'\r' || c == u'\n';
}
bool isBlankString(QStringView s);
// Position of the line's single trailing line end: at the CR of a final
// CR LF, else at a final CR or LF, else line + length.
const char16_t *lineContentEnd(const char16_t *line, int length);
const char16_t *lineContentEndInRange(const char16_t *first, const char16_t *last);
// Length after dropping every trailing CR and LF.
int lengthWithoutLineEnd(const char16_t *text, int length);
// Units of the character at text[i] (i < length): 2 for a high surrogate
// followed by a low one, else 1, so a step never lands inside a pair.
constexpr int charUnitsAt(const char16_t *text, int i, int length)
{
    return (text[i] & 0xFC00) == 0xD800 && i + 1 < length && (text[i + 1] & 0xFC00) == 0xDC00 ? 2 : 1;
}

// ---- Field and token scanners (pos advances in place) ----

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

// ---- In-place transformations ----

// Units up to U+001F become "\x%02x", a backslash becomes two.
void escapeControlChars(QString &s);
// Reverse of escapeControlChars: \n \r \t \xHH, \<other> gives <other>.
void unescapeString(QString &s);
// " " -> "%20", "+" -> "%2b", "&" -> "%26"; nothing else.
void urlEncodeSpecial(QString &s);
// Removes a trailing " *" when the string is at least 3 units long.
void stripModifiedMark(QString &s);
// Only for a string holding a NUL unit: control bytes become "^" + (byte+64)
// and the low bytes are decoded through the ANSI code page; true then.
bool toCaretNotation(QString &s);
// Decimal with ',' between groups of three ("1,234,567").
void formatThousands(QString &out, quint64 value);
QString formatThousands(quint64 value);

// ---- Hexadecimal ----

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

// ---- Misc ----

void fillUnits(char16_t *units, int count, char16_t value);

// A string-keyed map of integers. Iteration (GetStartPosition/GetNextAssoc)
// follows insertion order; a Position of 0 means none.
class CMapStringToInt {
public:
    using Position = qsizetype;

    explicit CMapStringToInt(int blockSize = 10);

    bool Lookup(const QString &key, int &value) const;
    void SetAt(const QString &key, int value);
    int &operator[](const QString &key);
    bool RemoveKey(const QString &key);
    int GetCount() const { return int(m_entries.size()); }
    Position GetStartPosition() const { return m_entries.empty() ? 0 : 1; }
    void GetNextAssoc(Position &pos, QString &key, int &value) const;
    // Sets this[key] = value for each entry of other; other entries stay.
    void copyFrom(const CMapStringToInt &other);

private:
    qsizetype indexOf(const QString &key) const;
    std::vector<std::pair<QString, int>> m_entries;
    QHash<QString, qsizetype> m_index;
};

// ---- The most used helpers over QChar storage ----

inline bool isSpaceOrTab(QChar c)
{
    return isSpaceOrTab(c.unicode());
}
inline bool isBlankOrLineEnd(QChar c)
{
    return isBlankOrLineEnd(c.unicode());
}
inline const QChar *qch(const char16_t *p)
{
    return reinterpret_cast<const QChar *>(p);
}
inline int countUnits(const QChar *first, const QChar *last)
{
    return countUnits(u16(first), u16(last));
}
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
inline const QChar *findChar(const QChar *first, const QChar *last, QChar unit)
{
    return qch(findChar(u16(first), u16(last), unit.unicode()));
}
inline const QChar *findCharBackward(const QChar *first, const QChar *last, QChar unit)
{
    return qch(findCharBackward(u16(first), u16(last), unit.unicode()));
}
inline const QChar *findString(const QChar *first, const QChar *last, const char16_t *pattern)
{
    return qch(findString(u16(first), u16(last), pattern));
}
inline const QChar *findFirstOfInRange(const QChar *first, const QChar *last, const char16_t *set)
{
    return qch(findFirstOfInRange(u16(first), u16(last), set));
}
inline bool rangeStartsWith(const QChar *first, const QChar *last, const char16_t *prefix, int n = 0)
{
    return rangeStartsWith(u16(first), u16(last), prefix, n);
}
inline bool rangeStartsWithNoCase(const QChar *first, const QChar *last, const char16_t *prefix, int n = 0)
{
    return rangeStartsWithNoCase(u16(first), u16(last), prefix, n);
}
inline int findPrefixEntryInRange(const QChar *first, const QChar *last, const QStringList &entries)
{
    return findPrefixEntryInRange(u16(first), u16(last), entries);
}
inline int findPrefixEntryNoCase(const QChar *first, const QChar *last, const QStringList &entries)
{
    return findPrefixEntryNoCase(u16(first), u16(last), entries);
}
inline int findPrefixEntryNoCase(const QChar *first, const QChar *last, const std::vector<QString> &entries)
{
    return findPrefixEntryNoCase(u16(first), u16(last), entries);
}
inline bool isDoubleQuoted(const QChar *first, const QChar *last)
{
    return isDoubleQuoted(u16(first), u16(last));
}
inline bool isSingleQuoted(const QChar *first, const QChar *last)
{
    return isSingleQuoted(u16(first), u16(last));
}
inline quint32 parseHexRange(const QChar *first, const QChar *last)
{
    return parseHexRange(u16(first), u16(last));
}
inline void splitFields(std::vector<QString> &out, const QChar *first, const QChar *last, char16_t separator)
{
    splitFields(out, u16(first), u16(last), separator);
}

// Scanners that advance a QChar pointer in place.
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
