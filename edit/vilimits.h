#pragma once
// The limits of what a typed vi command may ask for: the largest count (a
// larger one saturates) and the longest text an insert or put repeated by
// its count may grow to, in UTF-16 units.

#include <QtGlobal>

inline constexpr int kViMaxCount = 1000000;
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// Under the fuzzer's instrumentation every unit costs tens of times more: a
// repeated text grows to a megabyte there, so that its time limit finds
// work that grows faster than the text instead of a few passes over
// sixteen megabytes.
inline constexpr qint64 kViMaxRepeatUnits = 1024 * 1024;
#else
inline constexpr qint64 kViMaxRepeatUnits = 16 * 1024 * 1024;
#endif
