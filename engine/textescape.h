#pragma once
// In-place rewrites of a string for display, settings and URLs: escapes of
// control units, URL-special units, the modified mark of a title and the
// caret notation of control bytes.

#include <QString>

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
