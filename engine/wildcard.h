#pragma once
// Wildcard patterns matched against names as text. Patterns fold ASCII
// case, as file-type masks expect; the exact form, used when listing files
// on disk, matches names case-sensitively.

#include <QString>

// "*" any run, "?" one unit, other units equal after ASCII folding. A NUL in
// the pattern ends it. A pattern ending in "*." also accepts a remaining
// name once its "*" is reached. name is NUL-terminated. Linear in the
// pattern length times the name length, whatever the number of "*".
bool wildcardMatchRange(const char16_t *name, const char16_t *patternFirst, const char16_t *patternLast);
// An empty pattern matches every name.
bool matchWildcard(const QString &name, const QString &pattern);
// Patterns separated by "," or ";"; an empty list matches every name.
bool matchWildcardList(const QString &name, const QString &patternList);
// Case-sensitive form used when listing files.
bool matchWildcardExact(const QString &name, const QString &pattern);
