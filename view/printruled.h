#pragma once
// Box-drawing characters (U+2500..U+254B) and the arrows U+2190..U+2193 of
// printed text joined into continuous line segments: the characters are
// blanked out of the text line by line and the segments of a printed column
// are drawn as lines after it.
//
// Columns are 0-based display columns from the start of the printed text,
// lines 0-based lines of the printed column.

#include <QString>
#include <QtGlobal>

#include <vector>

class CViewLineMgr;
struct SLayoutParams;

namespace RuledSegmentFlag {
enum : quint8 {
    Vertical = 1,     // else horizontal
    Heavy = 2,        // thick line
    MidStart = 4,     // starts in the middle of its first cell
    MidEnd = 8,       // ends in the middle of its last cell
    ArrowStart = 16,  // arrow head at the start
    ArrowEnd = 32,    // arrow head at the end
};
}

struct SRuledSegment {
    quint8 flags = 0;
    int startColumn = 0;
    int startLine = 0;
    int endColumn = 0;  // horizontal
    int endLine = 0;    // vertical
};

// The segments of one printed column: all of them, and the indices of the
// vertical segments left open by the previous and by the current line, in
// ascending columns.
struct SRuledSegmentLists {
    std::vector<SRuledSegment> all;
    std::vector<int> previousOpen;
    std::vector<int> currentOpen;
    void clear()
    {
        all.clear();
        previousOpen.clear();
        currentOpen.clear();
    }
};

// Connection bits of a box-drawing character: two bits a side, bits 0-1
// right, 2-3 down, 4-5 left, 6-7 up; 1 light, 2 heavy; 0 for characters
// that do not join.
using RuledBitsProc = int (*)(char16_t);

// Collects the segments of printed line n (layout line x of the manager)
// whose content is text, and blanks the joined characters (ideographic
// space). The manager is read for the character below an up arrow; it may
// be null.
void collectRuledSegments(SRuledSegmentLists &lists, QString &text, int n, const CViewLineMgr *mgr, int x,
                          const SLayoutParams &params, RuledBitsProc bits);

// A heavy segment of the list starts or ends at the column and line.
bool meetsHeavyEnd(const std::vector<SRuledSegment> &all, int column, int line);
