#pragma once
// A run of equal elements found by the line diff (search/linediff.h), kept
// here because a text engine owns the list of its last comparison.

#include <map>
#include <vector>

// One run: line1 and line2 are its first elements in the first and second
// sequence (document lines from 1, or 0-based indices for units and word
// records), count its length (at least 1). Lists ascend on both sides.
struct SDiffMatch {
    int line1 = 0;
    int line2 = 0;
    int count = 0;
    SDiffMatch *next = nullptr;
};

// Deletes the whole chain; null is fine.
void freeDiffMatchList(SDiffMatch *list);
// Exchanges line1 and line2 in every node.
void swapDiffMatchList(SDiffMatch *list);

// A stretch of a changed line that differs from the other side, in UTF-16
// units from the line start; begin == end marks a point where the other side
// has text and this side has none.
struct SDiffCharRange {
    int begin = 0;
    int end = 0;
};
using DiffCharRangeMap = std::map<int, std::vector<SDiffCharRange>>;

// The ranges of a line, or null.
const std::vector<SDiffCharRange> *lookupDiffCharRanges(const DiffCharRangeMap &map, int line);
