#pragma once
// The settings the layout lines, display columns and cursor motions read,
// gathered in one value. The line manager fills it from the engine's type
// settings; tests and tools may set it directly. Also the column rules of a
// run of text: tab stops, character widths and surrogate pairs, which always
// count as one character.

#include <QChar>
#include <QtGlobal>
#include <functional>
#include <vector>

class CTypeSettings;

// The value of the type's "layout" enum.
enum : int { LayoutNone = 0, LayoutLength = 1, LayoutFitWidth = 2 };

struct SLayoutParams {
    int tabWidth = 4;
    std::vector<int> tabStops;  // explicit stops (1-based columns), sorted
    bool wordWrap = false;
    bool dispImage = false;
    int lineHeight = 16;          // pixels, for image rows
    int layoutKind = LayoutNone;  // the type's "layout"
    int lineLength = 70;          // the type's "lineLength"
    bool htmlTag = false;
    bool dollarPrefixWord = false;
    bool lgcNumber = true;
    char16_t cellSeparator = u',';  // the type's cell separator
    bool csvViewMode = false;       // the type's "ViewCSVMode"
    bool csvHeaderCenter = true;    // the type's "CSVHeaderCenter"
    bool csvDigitsRight = true;     // the type's "CSVDigitsAlgnRight"
    // Length in units of an outline heading marker at the text (after blanks);
    // 0 when none. Unset: no heading adds to a hanging indent.
    std::function<int(const char16_t *first, const char16_t *last)> headingLength;

    // The first tab stop after the 1-based column c.
    int nextTabStop(int c) const
    {
        for (int s : tabStops)
            if (s > c)
                return s;
        const int tw = tabWidth > 0 ? tabWidth : 1;
        return c + tw - ((c - 1) % tw);
    }

    // Filled from type settings (null keeps the defaults above).
    static SLayoutParams fromTypeSettings(const CTypeSettings *ts);
};

// Display widths of all UTF-16 units, copied once from the program's width
// table so that the layout loops look them up without a call.
const quint8 *unitWidthTable();
inline int unitWidth(char16_t u)
{
    static const quint8 *table = unitWidthTable();
    return table[u];
}

inline bool isHighSurrogateUnit(char16_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}
inline bool isLowSurrogateUnit(char16_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Number of units of the character at text[i] (2 for a surrogate pair).
inline int charUnitsAt(const QChar *text, int i, int len)
{
    return (i + 1 < len && isHighSurrogateUnit(text[i].unicode()) && isLowSurrogateUnit(text[i + 1].unicode())) ? 2 : 1;
}
// Number of units of the character that ends just before text[i].
inline int charUnitsBefore(const QChar *text, int i)
{
    return (i >= 2 && isLowSurrogateUnit(text[i - 1].unicode()) && isHighSurrogateUnit(text[i - 2].unicode())) ? 2 : 1;
}

// The column after `count` units of text drawn from the column after
// startColumn (so the first unit stands at startColumn + 1).
int columnAfterText(const SLayoutParams &p, const QChar *text, int count, int startColumn);
// The number of units that fit before the column (a character counts only
// when it ends at or before it); the column is set to where the first
// character not counted starts. Never splits a surrogate pair.
int indexAtColumnText(const SLayoutParams &p, const QChar *first, const QChar *last, int &column, int startColumn);
// The same for a type's layout from column 1, as the application services
// answer it: 0 for no text or a column up to 1.
int indexAtColumnOfType(const CTypeSettings *ts, const QChar *first, const QChar *last, int column);
// Display width of one unit (or a surrogate pair) at a column (tabs need it).
int unitWidthAt(const SLayoutParams &p, const QChar *text, int i, int len, int column);
