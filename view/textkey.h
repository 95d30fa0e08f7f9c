#pragma once
// A 64-bit key of a run of text, for telling whether what a row shows
// changed since it was painted: equal text gives equal keys wherever it
// lies in memory; any change of a unit, of the order of units or of the
// length gives another key but for chance (one in 2^64 or so). Not for
// tables that outside input could flood: the key has no secret seed.
//
// Several times faster than the toolkit's string hash on long lines: a
// row of a 2,000-unit line is keyed at each comparison, and each key
// compares a screen of such rows.

#include <cstddef>
#include <cstdint>

uint64_t textKey(const char16_t *text, size_t units);
