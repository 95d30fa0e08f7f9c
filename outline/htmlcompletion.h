#pragma once
// Markup helpers of completion: list and table continuation, the empty
// cell between two table tags, the end-and-start tag pair, and the
// Zen-Coding expansion of short abbreviations such as "ul>li*3".

#include <QString>
#include <QStringList>

class CEngineLines;

// Where the caret lands in a Zen-Coding expansion, relative to the start
// of the abbreviation (column counts units on the line it names).
struct SZenCaret {
    int lines = 0;
    int column = 0;
};

// The start tag (and end tag, or empty) that continues the list or table
// above line: lines above are read while they start with a markup token
// that does not decide yet.
bool htmlNextItemTags(const CEngineLines &engine, int line, QString &startTag, QString &endTag);
// The empty cell between "<tr"/"</td"/"</th" before offset and
// "</tr"/"<td"/"<th" at it.
bool htmlCellTags(const QString &line, int offset, QString &startTag, QString &endTag);
// The end tag then the start tag of the element whose end tag starts at
// offset ("</p>" gives "</p><p>"); false when no "</" and a letter stand
// there with more than two characters left.
bool htmlEndStartTag(const QString &line, int offset, QString &text);

// Zen-Coding. firstIndent is the indentation of the first level, step that
// of each deeper level (blanks with soft tabs, else a tab).
QString zenCodingExpand(const QString &abbreviation, const QString &firstIndent, const QString &step, SZenCaret &caret);
// Start-tag text of one element (name, #id, .class…); element becomes the
// name; adjust is -2 for an anchor (the caret between the href quotes).
QString zenParseElement(QString &element, int &adjust);
// A trailing "*n" taken off the element; 1 without one.
int takeRepeatCount(QString &element);
bool isInlineTag(const QString &name);
