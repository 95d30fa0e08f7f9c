#pragma once
// The limits of what a typed vi command may ask for: how often a count may
// repeat a command (a larger count is cut to it, and the status bar says
// so), the longest text an insert or put repeated by its count may grow to,
// in UTF-16 units, and how deep '@' may run registers from within
// registers. A count that names a line or a column (G, '|') is no
// repetition and is never cut: it saturates only at the largest int, beyond
// any line of a text.

#include <QtGlobal>

#include <array>
#include <limits>

inline constexpr int kViMaxTypedCount = std::numeric_limits<int>::max();
// The keys whose count is a position: the line of G, the column of '|'.
inline constexpr std::array<char16_t, 2> kViPositionCountKeys = {u'G', u'|'};

#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// Under the fuzzer's instrumentation every unit costs tens of times more:
// the limits are lower there, so that one input asks for milliseconds and
// the fuzzer tries a thousand a second, while work that grows faster than
// the text (a pass over the line for each unit typed) still takes seconds
// at these sizes and meets its time limit. A count repeats a whole command
// (each pass over a long line again), so it is the lower of the two; and a
// counted command that grows the text, in a register replayed from within
// itself, makes a round at each level of the nesting, each with its pass
// over a text the rounds before grew by their counts: the nesting is lower
// too. The normal build runs the fuzzer's seeds at the full limits.
inline constexpr int kViMaxCount = 50;
inline constexpr qint64 kViMaxRepeatUnits = 64 * 1024;
inline constexpr int kViMaxRegisterDepth = 25;
// And there only: an engine takes this many keys in all (typed, replayed by
// '@' or '.'), then stops as at the nesting bound. Registers that replay and
// put themselves back, nested and counted, run hundreds of thousands of
// commands, each over a text the ones before grew; that is as much work
// here as for the editor, and the bound keeps it to what the fuzzer's time
// limit can tell from a hang.
inline constexpr qint64 kViMaxKeys = 10000;
// And the units that inserts and puts repeated by their counts put in, in
// all: a register that puts a text of thousands of units and is replayed
// from within itself puts it in again at each of those keys, hundreds of
// megabytes of text read again by each index of the line it grows, and
// stops there as at the nesting bound too.
inline constexpr qint64 kViMaxRepeatedUnitsInAll = 1024 * 1024;
#else
inline constexpr int kViMaxCount = 1000000;
inline constexpr qint64 kViMaxRepeatUnits = 16 * 1024 * 1024;
inline constexpr int kViMaxRegisterDepth = 99;
#endif
