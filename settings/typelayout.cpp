// Layout helpers over a file type's values.

#include "settings/typelayout.h"

#include "engine/charwidth.h"

#include <algorithm>

// Explicit stops win: the first one in list order that lies right of the column is taken, so the
// list has to be ascending. Past the last stop the regular tab width applies.
int STypeLayout::nextTabStop(int column) const
{
    for (int stop : tabStops) {
        if (stop > column)
            return stop;
    }
    // A width of at least 1 keeps the remainder below from dividing by zero. With width 8, column
    // 5 gives 5 + 8 - 4 = 9, and column 9 moves on to 17.
    const int w = std::max(1, int(ints[TI::tabWidth]));
    return column + w - ((column - 1) % w + w) % w;
}

int STypeLayout::columnAfter(const char16_t *text, int count, int startColumn) const
{
    int col = startColumn + 1;
    for (int i = 0; i < count; ++i)
        col = text[i] == u'\t' ? nextTabStop(col) : col + getCharWidth(text[i]);
    return col;
}

int STypeLayout::indexAtColumn(const char16_t *first, const char16_t *last, int &column, int startColumn) const
{
    int col = startColumn + 1;
    int n = 0;
    for (const char16_t *p = first; p < last; ++p) {
        const int next = *p == u'\t' ? nextTabStop(col) : col + getCharWidth(*p);
        // A character counts only if it ends at or before the wanted column; column then returns
        // the position really reached.
        if (next > column)
            break;
        col = next;
        ++n;
    }
    column = col;
    return n;
}

char16_t STypeLayout::cellSeparator() const
{
    if (cellSeparatorOverride)
        return cellSeparatorOverride;
    switch (enums[TE::XSV]) {
    case 1:
        return u'\t';
    case 2: {
        const QString &s = strings[TS::DSVChar];
        if (s.isEmpty())
            return 0;
        const char16_t c = s[0].unicode();
        if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC))
            return 0;
        return c;
    }
    default:
        return u',';
    }
}

bool STypeLayout::isIndentWord(const QString &word) const
{
    return indentWordList.contains(word);
}
