#pragma once
// The values of one file type's settings: the switches, numbers, texts and
// choices by index (settings/typeindex.h), the lists parsed from some of the
// texts and the font and its metrics. Plain data without virtual functions:
// layout and painting read it on every line. CTypeSettings derives from it
// (through STypeLayout and CTypeRules); code that holds only a CTypeSettings
// pointer reaches the values through typeValuesOf().

#include "settings/displaymetrics.h"
#include "settings/typeindex.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class CGlobalSettings;
class CTypeSettings;

struct STypeValues {
    QString name;
    CGlobalSettings *global = nullptr;
    char16_t cellSeparatorOverride = 0;
    uint8_t bools[TB::COUNT] = {};
    int32_t ints[TI::COUNT] = {};
    QString strings[TS::COUNT];
    uint8_t enums[TE::COUNT] = {};
    QStringList indentWordList;
    std::vector<int> tabStops;
    std::vector<int> vertKeisenCols;
    int fontHeight = 0;
    int charWidth = 0;
    int lineHeight = 0;
    SFontSpec font;

    const QString &typeName() const { return name; }

    // Access by index (an index out of range reads empty or 0 and writes nothing).
    QString getStringByIndex(int n) const;
    void getStringByIndex(QString &out, int n) const { out = getStringByIndex(n); }
    void setStringByIndex(int n, const QString &text);
    int getEnum(int n) const;
    void setEnum(int n, int value);

    // The lists parsed from the texts.
    void parseIndentWords();
    void parseTabPositions();
    void parseVertKeisenCols();

    // Fonts and metrics.
    void setDpi(int resolution);
    void createFont();
};

// The values of a type's settings; null for null.
STypeValues *typeValuesOf(CTypeSettings *ts);
const STypeValues *typeValuesOf(const CTypeSettings *ts);
