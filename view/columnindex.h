// Display columns of long lines without measuring every unit each time.
//
// columnAfterText() walks a line from its start; on a line of millions of
// units every $, l or x would walk it again. CColumnIndex keeps, for the last
// long text it was asked about, a summary of each block of kBlock units that
// does not depend on the column the block starts at:
//   - the width before the block's first tab (the whole width without one),
//   - the column after the block when its first tab ends on a tab stop
//     t with (t - 1) % tabWidth == 0, counted from column 1.
// A later column of the same text is the block summaries up to the offset
// plus a walk of at most kBlock units. The result equals columnAfterText()
// exactly: where a tab ends on one of the settings' explicit tab stops the
// block is walked instead of summarised.
//
// The summaries are built lazily, only as far as an answer needs them, and
// are dropped when the text (its first unit's address, the edit serial) or
// the tab settings differ from the ones they were built for. Callers may
// pass different ends of the same text: a block is summarised only when all
// of it lies before the asked offset.

#pragma once

#include "view/layoutparams.h"

#include <QChar>

#include <vector>

class CColumnIndex {
public:
    static constexpr int kBlock = 4096;
    // Below this many units the plain walk answers directly.
    static constexpr int kDirect = 4 * kBlock;

    // The column after `count` units of text (text has `length` units) that
    // start at column startColumn + 1: columnAfterText(p, text, count,
    // startColumn). serial: anything that changes when the text changes.
    int columnAfter(const SLayoutParams &p, const QChar *text, int length, int count, int startColumn, quint64 serial);

    void clear();

private:
    struct SBlock {
        int widthBeforeTab = 0;  // the whole block's width when it has no tab
        int endAfterTab = 0;     // the column after the block, the first tab ending at column 1; 0: no tab
        int firstTab = -1;       // offset of the first tab in the block
    };
    bool matches(const SLayoutParams &p, const QChar *text, quint64 serial) const;
    SBlock summarise(const QChar *block, int units, int tabWidth) const;

    const QChar *m_text = nullptr;
    quint64 m_serial = 0;
    int m_tabWidth = 0;
    std::vector<int> m_tabStops;
    std::vector<SBlock> m_blocks;
};
