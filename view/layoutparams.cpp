/*
 * Turns a type's settings into layout values and measures text in display columns with them. The
 * measuring functions take an SLayoutParams and share one width table, built on first use. Columns
 * are 1-based, while startColumn is the column before the text, so measuring starts at startColumn
 * + 1.
 */
#include "view/layoutparams.h"

#include "engine/charwidth.h"
#include "settings/typerules.h"

SLayoutParams SLayoutParams::fromTypeSettings(const CTypeSettings *settings)
{
    const CTypeRules *ts = typeRulesOf(settings);
    SLayoutParams p;
    if (!ts)
        return p;
    // Zero or negative numbers fall back to the same values as the struct's defaults, so later
    // arithmetic gets a positive tab width.
    p.tabWidth = ts->ints[TI::tabWidth] > 0 ? ts->ints[TI::tabWidth] : 4;
    p.tabStops = ts->tabStops;
    p.wordWrap = ts->bools[TB::wordWrap] != 0;
    p.dispImage = ts->bools[TB::dispImage] != 0;
    p.lineHeight = ts->lineHeight > 0 ? ts->lineHeight : 16;
    p.layoutKind = ts->enums[TE::layout];
    p.lineLength = ts->ints[TI::lineLength] > 0 ? ts->ints[TI::lineLength] : 70;
    p.htmlTag = ts->bools[TB::htmlTag] != 0;
    p.dollarPrefixWord = ts->bools[TB::dollarPrefixWord] != 0;
    p.lgcNumber = ts->bools[TB::lgcNumber] != 0;
    p.csvViewMode = ts->bools[TB::ViewCSVMode] != 0;
    p.csvHeaderCenter = ts->bools[TB::CSVHeaderCenter] != 0;
    p.csvDigitsRight = ts->bools[TB::CSVDigitsAlgnRight] != 0;
    if (const char16_t sep = ts->cellSeparator())
        p.cellSeparator = sep;
    if (!ts->outlineHeadings.empty()) {
        // The lambda keeps the pointer ts, not a copy of the rules, so they must outlive every
        // copy of these params that calls it.
        p.headingLength = [ts](const char16_t *first, const char16_t *last) {
            SOutlineMatch match;
            if (!ts->matchOutlineHeading(first, last, match, 0) || !match.matchEnd)
                return 0;
            return int(match.matchEnd - first);
        };
    }
    return p;
}

const quint8 *unitWidthTable()
{
    // Filled once and never resized, so the pointer stays valid; a later change in what
    // getCharWidth() returns does not show here.
    static const std::vector<quint8> table = [] {
        std::vector<quint8> t(65536);
        for (int u = 0; u < 65536; ++u)
            t[size_t(u)] = quint8(getCharWidth(char16_t(u)));
        return t;
    }();
    return table.data();
}

int unitWidthAt(const SLayoutParams &p, const QChar *text, int i, int len, int column)
{
    const char16_t u = text[i].unicode();
    if (u == u'\t')
        return p.nextTabStop(column) - column;
    if (charUnitsAt(text, i, len) == 2)
        return unitWidth(u) + unitWidth(text[i + 1].unicode());
    return unitWidth(u);
}

int columnAfterText(const SLayoutParams &p, const QChar *text, int count, int startColumn)
{
    int col = startColumn + 1;
    if (!text)
        return col;
    static const quint8 *const widths = unitWidthTable();
    // Adding both halves of a surrogate pair separately gives the same sum as unitWidthAt(), so
    // pairs need no test here.
    for (int i = 0; i < count; ++i) {
        const char16_t u = text[i].unicode();
        col = u == u'\t' ? p.nextTabStop(col) : col + widths[u];
    }
    return col;
}

int indexAtColumnText(const SLayoutParams &p, const QChar *first, const QChar *last, int &column, int startColumn)
{
    int col = startColumn + 1;
    int i = 0;
    const int len = (first && last > first) ? int(last - first) : 0;
    // unitWidthAt() and charUnitsAt() of each character, read in place.
    static const quint8 *const widths = unitWidthTable();
    const char16_t *t = reinterpret_cast<const char16_t *>(first);
    while (i < len) {
        const char16_t u = t[i];
        int units = 1, w = 0;
        if (u == u'\t') {
            w = p.nextTabStop(col) - col;
        } else if (isHighSurrogateUnit(u) && i + 1 < len && isLowSurrogateUnit(t[i + 1])) {
            units = 2;
            w = widths[u] + widths[t[i + 1]];
        } else {
            w = widths[u];
        }
        // With tab width 4, a tab at column 2 ends at 5: asked for column 4, the loop stops before
        // the tab and reports column 2.
        const int next = col + w;
        if (next > column)
            break;
        col = next;
        i += units;
    }
    column = col;
    return i;
}

int indexAtColumnOfType(const CTypeSettings *ts, const QChar *first, const QChar *last, int column)
{
    if (!first || last <= first || column <= 1)
        return 0;
    const SLayoutParams p = SLayoutParams::fromTypeSettings(ts);
    // The adjusted column lands in the local parameter, so the caller gets only the index.
    return indexAtColumnText(p, first, last, column, 0);
}
