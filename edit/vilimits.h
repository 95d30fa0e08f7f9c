#pragma once
// The limits of what a typed vi command may ask for: the largest count (a
// larger one saturates) and the longest text an insert or put repeated by
// its count may grow to, in UTF-16 units.

#include <QtGlobal>

inline constexpr int kViMaxCount = 1000000;
inline constexpr qint64 kViMaxRepeatUnits = 16 * 1024 * 1024;
