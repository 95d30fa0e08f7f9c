#pragma once
// Colour names and colour texts. Colours are COLORREF values (red in the low
// byte, 0x00BBGGRR); 0x01000000 + n stands for system colour n ("sysColorN").

#include <QString>
#include <QStringList>

#include <cstdint>

struct SColorName {
    uint32_t value;
    const char *name;
};
constexpr int COLOR_NAME_COUNT = 160;
extern const SColorName colorNameTable[COLOR_NAME_COUNT];

// The value of a name of the table (exact, case-sensitive).
bool colorFromName(const QString &text, uint32_t &value);
// The value of a colour text: a name, "0x" and up to eight hexadecimal digits
// (the form colours are written in), or an optional '#' and RRGGBB. 0 when unreadable.
uint32_t parseColor(const QString &text);
// The first name of the table with that value.
bool colorNameOf(uint32_t value, QString &name);
void listColorNames(QStringList &list);
// "0x%08x" text of a colour.
QString formatColor(uint32_t value);
// RGB components <-> COLORREF.
constexpr uint32_t rgbColor(int r, int g, int b)
{
    return uint32_t(r & 255) | (uint32_t(g & 255) << 8) | (uint32_t(b & 255) << 16);
}
