// Helpers shared by the global and the type settings: lookup of a setting by
// its table name and conversion of enumerated values to and from their names.

#pragma once

#include "settings/namedtable.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace namedsettings {

// Index of the first table entry called `name`, or -1.
template <typename T, int N> int indexIn(const T (&table)[N], const QString &name)
{
    for (int i = 0; i < N; ++i) {
        if (name == QLatin1String(table[i].name))
            return i;
    }
    return -1;
}

// True when `value` starts with `text`, ASCII letters compared without case.
inline bool startsWithNoCaseAscii(const QString &value, const QString &text)
{
    if (text.size() > value.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t a = value[i].unicode(), b = text[i].unicode();
        if (a >= 'A' && a <= 'Z')
            a += 32;
        if (b >= 'A' && b <= 'Z')
            b += 32;
        if (a != b)
            return false;
    }
    return true;
}

// The name of value `v` of `e`, or an empty string when out of range.
inline QString enumValueName(const SNamedEnum &e, int v)
{
    return v < e.count ? QString(QLatin1String(e.values[v])) : QString();
}

// The first value of `e` whose name starts with `text`; the default when none does.
inline uint8_t enumValueByName(const SNamedEnum &e, const QString &text)
{
    for (int v = 0; v < e.count; ++v) {
        if (startsWithNoCaseAscii(QLatin1String(e.values[v]), text))
            return uint8_t(v);
    }
    return uint8_t(e.def);
}

inline void appendEnumValueNames(const SNamedEnum &e, QStringList &list)
{
    for (int v = 0; v < e.count; ++v)
        list.append(QLatin1String(e.values[v]));
}

}  // namespace namedsettings
