#pragma once
// The comparison side of an engine: the runs of the last comparison made on
// it and the differing character ranges of its changed lines (the painter
// reads them for every line it draws), with the comparison against another
// engine. CEditEngine derives from it; engineDiff() hands it out to code
// that holds an engine without seeing its definition.

#include "engine/diffmatch.h"

#include <QStringView>
#include <functional>
#include <utility>
#include <vector>

class CEditEngine;

class CEngineDiff {
public:
    CEngineDiff(const CEngineDiff &) = delete;
    CEngineDiff &operator=(const CEngineDiff &) = delete;

    // ---- comparison with another engine (search/doccompare.cpp) ----
    // Frees both engines' match lists, diffs this text (first) against the
    // other's and keeps the runs here; false when there were too many
    // differences (the kept list is then null).
    bool compareWith(int options, CEditEngine &other, bool &tooMany);
    // The normal-diff listing of the kept runs; the number of differences,
    // -1 when Escape stopped it.
    int listDifferences(const CEditEngine &other, const std::function<void(QStringView)> &sink) const;
    // Resets both engines' diff marks and marks both from the kept runs;
    // refine: -1 the "diffBlockAutoDiff" setting, 0 none, 1 char, 2 word.
    void markDifferences(int options, CEditEngine &other, int refine = -1);

    // ---- what the last comparison left ----
    // Runs of the last comparison run on this engine (line1: this engine).
    const SDiffMatch *diffMatchList() const { return m_diffMatchList; }
    // Frees the runs of the last comparison.
    void freeDiffMatches()
    {
        freeDiffMatchList(m_diffMatchList);
        m_diffMatchList = nullptr;
    }
    // Differing character ranges of changed lines.
    const DiffCharRangeMap &diffCharRanges() const { return m_diffCharRanges; }
    void clearDiffCharRanges() { m_diffCharRanges.clear(); }
    void setDiffCharRanges(int line, std::vector<SDiffCharRange> ranges) { m_diffCharRanges[line] = std::move(ranges); }
    void addDiffCharRange(int line, int from, int to) { m_diffCharRanges[line].push_back({from, to}); }

protected:
    CEngineDiff() = default;
    ~CEngineDiff() = default;

    SDiffMatch *m_diffMatchList = nullptr;
    DiffCharRangeMap m_diffCharRanges;
};

// The comparison side of an engine (engine/editengine.cpp).
CEngineDiff &engineDiff(CEditEngine &engine);
const CEngineDiff &engineDiff(const CEditEngine &engine);
