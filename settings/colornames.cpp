// Colour names and the colour-text syntax shared by rules, dialogs and ex commands.

#include "settings/colornames.h"

#include "engine/hexdigit.h"

namespace {

// Reads at most maxDigits hexadecimal digits from pos; false when none.
bool readHex(const QString &text, int &pos, int maxDigits, uint32_t &value)
{
    value = 0;
    int n = 0;
    while (n < maxDigits && pos < text.size()) {
        const int d = parseHexDigit(text[pos].unicode());
        if (d < 0)
            break;
        value = value * 16 + uint32_t(d);
        ++pos;
        ++n;
    }
    return n > 0;
}

}  // namespace

bool colorFromName(const QString &text, uint32_t &value)
{
    for (const SColorName &c : colorNameTable) {
        if (text == QLatin1String(c.name)) {
            value = c.value;
            return true;
        }
    }
    return false;
}

uint32_t parseColor(const QString &text)
{
    uint32_t value = 0;
    if (colorFromName(text, value))
        return value;
    if (text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        int pos = 2;
        // Colours are written as "0x%08x"; read every digit of that form back.
        if (!readHex(text, pos, 8, value))
            return 0;
        return value;
    }
    int pos = 0;
    if (pos < text.size() && text[pos] == u'#')
        ++pos;
    uint32_t r = 0, g = 0, b = 0;
    if (!readHex(text, pos, 2, r) || !readHex(text, pos, 2, g) || !readHex(text, pos, 2, b))
        return 0;
    return rgbColor(int(r), int(g), int(b));
}

bool colorNameOf(uint32_t value, QString &name)
{
    for (const SColorName &c : colorNameTable) {
        if (c.value == value) {
            name = QLatin1String(c.name);
            return true;
        }
    }
    return false;
}

void listColorNames(QStringList &list)
{
    for (const SColorName &c : colorNameTable)
        list.append(QLatin1String(c.name));
}

QString formatColor(uint32_t value)
{
    return QStringLiteral("0x%1").arg(value, 8, 16, QLatin1Char('0'));
}
