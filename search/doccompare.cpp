// The engine side of comparing two documents: the kept runs, the diff marks
// of each line (1 changed, 2 only here, 4 the other side has lines here) and
// the character ranges of changed lines, refined by units or by words.

#include "engine/appservices.h"
#include "engine/editengine.h"
#include "search/linediff.h"

#include <algorithm>

namespace {

enum { RefineNone = 0, RefineChar = 1, RefineWord = 2 };

void setMark(CEditEngine &e, int line, int mark)
{
    if (line >= 1 && line <= e.lineCount())
        e.setLineDiffMark(line, mark);
}

// Ranges of lines [first, end) from boundaries in their concatenated text
// (alternately the start and the end of a difference; a trailing start runs
// to the end of the block).
void rangesFromBoundaries(CEditEngine &e, int first, int end, const std::vector<int> &bounds)
{
    size_t bi = 0;
    bool open = false;
    int openCol = 0, off = 0;
    for (int l = first; l < end && l <= e.lineCount(); ++l) {
        int len = 0, textLen = 0;
        const QChar *t = e.getLineText(l, len, textLen);
        if (!t)
            break;
        std::vector<SDiffCharRange> ranges;
        if (open)
            openCol = 0;
        while (bi < bounds.size() && bounds[bi] - off < len) {
            const int col = std::max(0, bounds[bi] - off);
            if (!open) {
                open = true;
                openCol = col;
            } else {
                ranges.push_back({openCol, col});
                open = false;
            }
            ++bi;
        }
        if (open)
            ranges.push_back({openCol, std::min(textLen + 1, len)});
        if (!ranges.empty())
            e.setDiffCharRanges(l, std::move(ranges));
        off += len;
        if (bi >= bounds.size() && !open)
            break;
    }
}

// Boundaries of this side (line1) of a unit list.
std::vector<int> unitBoundaries(const SDiffMatch *list)
{
    std::vector<int> b;
    if (!list) {
        b.push_back(0);
        return b;
    }
    if (list->line1 != 0 || list->line2 != 0) {
        b.push_back(0);
        b.push_back(list->line1);
    }
    for (const SDiffMatch *r = list; r; r = r->next) {
        b.push_back(r->line1 + r->count);
        if (r->next)
            b.push_back(r->next->line1);
    }
    return b;
}

// Word ranges of this side (line1 indexes `mine`): each stretch of unmatched
// words on a line becomes a range from its first to its last unit; a place
// where only the other side has words becomes a point after the word before
// it (or before the word after it).
void markWordRanges(CEditEngine &e, const SDiffMatch *list, const std::vector<SDiffWord> &mine, int otherCount,
                    int blockFirst)
{
    auto add = [&](int line, int b, int en) { e.addDiffCharRange(line, b, en); };
    auto gap = [&](int i0, int i1, int j0, int j1) {
        if (i1 > i0) {
            for (int i = i0; i < i1;) {
                const SDiffWord &w = mine[size_t(i)];
                int k = i;
                while (k + 1 < i1 && mine[size_t(k + 1)].line == w.line)
                    ++k;
                const SDiffWord &last = mine[size_t(k)];
                add(w.line, w.offset, last.offset + last.length);
                i = k + 1;
            }
        } else if (j1 > j0) {
            if (i0 > 0) {
                const SDiffWord &w = mine[size_t(i0 - 1)];
                add(w.line, w.offset + w.length, w.offset + w.length);
            } else if (i0 < int(mine.size())) {
                const SDiffWord &w = mine[size_t(i0)];
                add(w.line, w.offset, w.offset);
            } else {
                add(blockFirst, 0, 0);
            }
        }
    };
    int i = 0, j = 0;
    for (const SDiffMatch *r = list; r; r = r->next) {
        gap(i, r->line1, j, r->line2);
        i = r->line1 + r->count;
        j = r->line2 + r->count;
    }
    gap(i, int(mine.size()), j, otherCount);
}

void refineBlock(int refine, CEditEngine &a, int af, int ae, CEditEngine &b, int bf, int be)
{
    bool ok = false;
    if (refine == RefineChar) {
        SDiffMatch *list = diffRangesByChar(0, a, af, ae, b, bf, be, ok);
        if (!ok)
            return;
        rangesFromBoundaries(a, af, ae, unitBoundaries(list));
        swapDiffMatchList(list);
        rangesFromBoundaries(b, bf, be, unitBoundaries(list));
        freeDiffMatchList(list);
    } else if (refine == RefineWord) {
        std::vector<SDiffWord> wa, wb;
        collectWordRecords(wa, a, af, ae);
        collectWordRecords(wb, b, bf, be);
        SDiffMatch *list = diffRecords(wa, wb, ok);
        if (!ok)
            return;
        markWordRanges(a, list, wa, int(wb.size()), af);
        swapDiffMatchList(list);
        markWordRanges(b, list, wb, int(wa.size()), bf);
        freeDiffMatchList(list);
    }
}

}  // namespace

bool CEngineDiff::compareWith(int options, CEditEngine &other, bool &tooMany)
{
    // The part is only ever made as part of an engine.
    CEditEngine &self = static_cast<CEditEngine &>(*this);
    freeDiffMatchList(m_diffMatchList);
    m_diffMatchList = nullptr;
    other.freeDiffMatches();
    m_diffMatchList = diffDocuments(options, self, other, tooMany);
    return !tooMany;
}

int CEngineDiff::listDifferences(const CEditEngine &other, const std::function<void(QStringView)> &sink) const
{
    return writeDocumentDiffListing(m_diffMatchList, static_cast<const CEditEngine &>(*this), other, sink);
}

void CEngineDiff::markDifferences(int, CEditEngine &other, int refine)
{
    CEditEngine &self = static_cast<CEditEngine &>(*this);
    if (refine < 0)
        refine = appServices().globalEnum(QStringLiteral("diffBlockAutoDiff"), RefineWord);
    self.resetDiffMarks();
    other.resetDiffMarks();
    clearDiffCharRanges();
    other.clearDiffCharRanges();
    const int endThis = self.lineCount() + 1, endOther = other.lineCount() + 1;
    int b = 1, c = 1;
    for (const SDiffMatch *r = m_diffMatchList;; r = r->next) {
        const int g = r ? r->line1 : endThis, f = r ? r->line2 : endOther;
        if (b < g && c < f) {
            refineBlock(refine, self, b, g, other, c, f);
            for (int l = b; l < g; ++l)
                setMark(self, l, 1);
            for (int l = c; l < f; ++l)
                setMark(other, l, 1);
        } else if (b < g) {
            for (int l = b; l < g; ++l)
                setMark(self, l, 2);
            setMark(other, c, 4);
        } else if (c < f) {
            setMark(self, b, 4);
            for (int l = c; l < f; ++l)
                setMark(other, l, 2);
        }
        if (!r)
            break;
        b = r->line1 + r->count;
        c = r->line2 + r->count;
    }
}
