// Values of a file type: access by index, parsed lists and fonts.

#include "settings/typevalues.h"

#include "settings/colorrules.h"

#include <algorithm>

// ---- by index ----

QString STypeValues::getStringByIndex(int n) const
{
    return (n >= 0 && n < TS::COUNT) ? strings[n] : QString();
}

void STypeValues::setStringByIndex(int n, const QString &text)
{
    if (n < 0 || n >= TS::COUNT)
        return;
    strings[n] = text;
    // Only the indent words are parsed again here. After setting tabPos or viewVertKeisenCols the
    // caller must run parseTabPositions() or parseVertKeisenCols() itself.
    if (n == TS::indentWords)
        parseIndentWords();
}

int STypeValues::getEnum(int n) const
{
    return (n >= 0 && n < TE::COUNT) ? enums[n] : 0;
}

void STypeValues::setEnum(int n, int value)
{
    // The value is cut to 8 bits, so it must lie between 0 and 255.
    if (n >= 0 && n < TE::COUNT)
        enums[n] = uint8_t(value);
}

namespace {

std::vector<int> parseColumnList(const QString &text, int minimum)
{
    std::vector<int> out;
    int pos = 0;
    while (pos < text.size()) {
        const int before = pos;
        const QString f = readEscapedField(text, pos);
        bool ok = false;
        const int v = f.trimmed().toInt(&ok);
        // minimum itself is excluded: with minimum 1, the fields 8, 4, 1 and x give 4 and 8.
        // Duplicates are kept.
        if (ok && v > minimum)
            out.push_back(v);
        if (pos == before)
            break;
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

void STypeValues::parseIndentWords()
{
    indentWordList.clear();
    const QString &text = strings[TS::indentWords];
    int pos = 0;
    while (pos < text.size()) {
        const int before = pos;
        const QString f = readEscapedField(text, pos);
        if (!f.isEmpty())
            indentWordList.append(f);
        if (pos == before)
            break;
    }
}

void STypeValues::parseTabPositions()
{
    tabStops = parseColumnList(strings[TS::tabPos], 1);
}

void STypeValues::parseVertKeisenCols()
{
    vertKeisenCols = parseColumnList(strings[TS::viewVertKeisenCols], 0);
}

// ---- fonts ----

void STypeValues::setDpi(int resolution)
{
    // Integer division rounds down: size 10 at resolution 96 gives 960 / 72 = 13, and a line
    // spacing of 20 then gives 13 * 120 / 100 = 15.
    fontHeight = std::max(2, int(ints[TI::fontSize]) * resolution / 72);
    lineHeight = std::max(2, fontHeight * (int(ints[TI::lineSpace]) + 100) / 100);
    // The font must carry the new height before it is measured.
    createFont();
    const IDisplayMetrics *metrics = displayMetrics();
    const int measured = metrics ? metrics->charWidth(font) : 0;
    // Without a usable measurement, half the font height stands in; the width never falls below 1.
    charWidth = std::max(1, measured > 0 ? measured : fontHeight / 2);
}

void STypeValues::createFont()
{
    font.family = strings[TS::fontFace];
    font.pixelSize = fontHeight > 0 ? fontHeight : 0;
}
