#pragma once
// Searching UTF-16 text: units, strings and unit sets in a range, prefix
// and suffix tests, and lookups of the entry a text starts with.
//
// A "range" is [first, last) and a "text" without a range ends at its NUL
// unit. NoCase forms fold ASCII case only (A-Z to a-z; every other unit
// compares exactly). Searches give null, index lookups -1 and tests false;
// no function reads outside the text or range it is given.

#include "engine/unitaccess.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <vector>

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

// ---- The same over QChar storage ----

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
