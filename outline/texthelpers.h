#pragma once
// Small text parsers of the application that the tag jump, the tags loader
// and the command line use.

#include <QString>

#include <functional>

// Drops C comments: outside a comment "//" ends the text and "/*" starts a
// comment; inside, everything up to and including "*/" goes.
void stripCComments(QString &text);
// A tags line for a name: with a suffix the line must be longer than it and
// end with it; a name ending in '*' matches every line beginning with the
// rest, otherwise the name must be followed by a tab.
bool matchTagsLine(const QString &line, const QString &suffix, const QString &name);
// A double-quoted token at pos (moved past the closing quote and the blanks
// after it); false, nothing moved, without both quotes.
bool readQuotedToken(const QString &text, int &pos, QString &token);
// Cuts everything after the first '(' that is not the first character.
void keepUpToParen(QString &text);
// The logical line that a layout line belongs to, rebuilt from layout lines:
// lines are joined until one ends with CR or LF, and earlier lines that do
// not end so are put in front; line moves to the group's first line.
bool joinWrappedLine(const std::function<bool(int n, QString &text)> &lineAt, int &line, QString &out);
// "ident(ident) [file:digits": the file and the number.
bool parseFuncRefLine(const QString &line, QString &file, int &lineNumber);
// Drops each backslash before another character (a surrogate pair stays
// whole); at "$/" reads a member entry's kind ("struct" or "class") and
// name; the line ends before "$/".
bool parseCtagsLine(QString &line, QString &kind, QString &name);
// A line of the marks listing: its mark ('A'-'Z', '1'-'9' as the second
// character), line (column 3), offset (column 10) and path (rest of the
// line, leading blanks and a trailing " *" dropped). The path must name an
// existing file or be an untitled document's title ("Zuno…").
bool parseMarkListLine(const QString &line, int &lineNumber, int &offset, QString &path);
// Case-insensitive order of tags.
bool tagSortLess(const QString &a, const QString &b);
bool threeTextEqual(const QString &a, const QString &b, const QString &c);
