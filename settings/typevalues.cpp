// Values of a file type: access by index, layout helpers, parsed lists and fonts.

#include "settings/typevalues.h"

#include "engine/charwidth.h"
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
    if (n == TS::indentWords)
        parseIndentWords();
}

int STypeValues::getEnum(int n) const
{
    return (n >= 0 && n < TE::COUNT) ? enums[n] : 0;
}

void STypeValues::setEnum(int n, int value)
{
    if (n >= 0 && n < TE::COUNT)
        enums[n] = uint8_t(value);
}

// ---- layout helpers ----

int STypeValues::nextTabStop(int column) const
{
    for (int stop : tabStops) {
        if (stop > column)
            return stop;
    }
    const int w = std::max(1, int(ints[TI::tabWidth]));
    return column + w - ((column - 1) % w + w) % w;
}

int STypeValues::columnAfter(const char16_t *text, int count, int startColumn) const
{
    int col = startColumn + 1;
    for (int i = 0; i < count; ++i)
        col = text[i] == u'\t' ? nextTabStop(col) : col + getCharWidth(text[i]);
    return col;
}

int STypeValues::indexAtColumn(const char16_t *first, const char16_t *last, int &column, int startColumn) const
{
    int col = startColumn + 1;
    int n = 0;
    for (const char16_t *p = first; p < last; ++p) {
        const int next = *p == u'\t' ? nextTabStop(col) : col + getCharWidth(*p);
        if (next > column)
            break;
        col = next;
        ++n;
    }
    column = col;
    return n;
}

char16_t STypeValues::cellSeparator() const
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

bool STypeValues::isIndentWord(const QString &word) const
{
    return indentWordList.contains(word);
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
    fontHeight = std::max(2, int(ints[TI::fontSize]) * resolution / 72);
    lineHeight = std::max(2, fontHeight * (int(ints[TI::lineSpace]) + 100) / 100);
    createFont();
    const IDisplayMetrics *metrics = displayMetrics();
    const int measured = metrics ? metrics->charWidth(font) : 0;
    charWidth = std::max(1, measured > 0 ? measured : fontHeight / 2);
}

void STypeValues::createFont()
{
    font.family = strings[TS::fontFace];
    font.pixelSize = fontHeight > 0 ? fontHeight : 0;
}
