// Layout lines: the range operations that forward to the engine's line-range
// operations (replacement in a range, shifting, reordering, #if blocks) and
// repair the layout lines of the logical lines they touched, and the :g / :v
// marking and pattern tests that only convert layout lines and positions.

#include "view/viewlinemgr.h"

#include "engine/editengine.h"
#include "search/enginesearch.h"
#include "search/searchpattern.h"

#include <algorithm>

bool CViewLineMgr::replaceInRange(const STextPos &from, const STextPos &to, CSearchPattern *pattern,
                                  const QString &replacement, ReplaceTemplateProc templateProc,
                                  ReplaceExpressionProc expressionProc, void *value, int *count)
{
    if (!engine)
        return false;
    STextPos last;
    int delta = 0;
    if (!layoutMode) {
        if (!replaceAllInRange(*engine, from, to, last, pattern, replacement, templateProc, expressionProc, value,
                                       count, &delta))
            return false;
        const int first = std::max(1, std::min(from.line, to.line));
        const int n = std::max(0, last.line - first);
        relayoutAfterEdit(first, 0, n, n - delta);
        return true;
    }
    STextPos f = from;
    if (f.line < 1) {
        // A start on layout line 0 is the start of the first text line.
        f = STextPos(1, 0);
        while (f.line < lastLine() && isNonTextLine(f.line))
            ++f.line;
    }
    f = clampToText(f);
    STextPos t = clampToText(to);
    if (t < f)
        std::swap(f, t);
    int start = firstSegmentOf(f.line);
    if (start < 1)
        start = lines.size() + 1;
    layoutToLogicalPos(f);
    layoutToLogicalPos(t);
    if (!replaceAllInRange(*engine, f, t, last, pattern, replacement, templateProc, expressionProc, value, count,
                                   &delta))
        return false;
    const int n = std::max(0, last.line - f.line);
    relayoutAfterEdit(f.line, start, n, n - delta);
    return true;
}

bool CViewLineMgr::shiftLines(int first, int last, bool unindent, int *lastLogical)
{
    if (!engine)
        return false;
    if (!layoutMode) {
        if (lastLogical)
            *lastLogical = last;
        if (!engine->shiftLines(first, last, unindent))
            return false;
        relayoutAfterEdit(std::max(1, first), 0, std::max(0, last - first), std::max(0, last - first));
        return true;
    }
    if (first < 1)
        first = 1;
    if (last > lines.size())
        last = lines.size();
    if (first > last)
        return false;
    const int f = nearestLogicalLine(first, 1);
    int l = nearestLogicalLine(last, 0);
    // Only the visible lines are laid out again, so a fold at the end of the
    // range stays closed over the lines it hides.
    const int lastVisible = std::min(l, engineLineCount());
    if (lineFlags(last) & LayoutFlags::FoldHead)
        l = nearestLogicalLine(last + 1, 1) - 1; // hidden lines move with their head
    l = std::min(l, engineLineCount());
    if (lastLogical)
        *lastLogical = l;
    if (f < 1 || f > l)
        return false;
    const int start = layoutLineOf(f);
    if (!engine->shiftLines(f, l, unindent))
        return false;
    relayoutAfterEdit(f, start > 0 ? start : lines.size() + 1, lastVisible - f, lastVisible - f);
    return true;
}

bool CViewLineMgr::reorderRange(int first, int end, bool reverse, bool ascending, int keyColumn)
{
    if (!engine)
        return false;
    if (!layoutMode) {
        if (reverse)
            engine->reverseLines(first, end);
        else if (!engine->sortLines(ascending, first, end, keyColumn))
            return false;
        relayoutAfterEdit(std::max(1, first), 0, std::max(0, end - first), std::max(0, end - first));
        return true;
    }
    if (first < 1)
        first = 1;
    const int f = nearestLogicalLine(first, 0);
    const int e = std::min(nearestLogicalLine(end, 1), engineLineCount() + 1);
    if (f < 1 || f >= e)
        return false;
    const int start = layoutLineOf(f);
    bool ok = true;
    if (reverse)
        engine->reverseLines(f, e);
    else
        ok = engine->sortLines(ascending, f, e, keyColumn);
    if (!ok)
        return false;
    relayoutAfterEdit(f, start > 0 ? start : lines.size() + 1, e - f, e - f);
    return true;
}

void CViewLineMgr::reverseLines(int first, int end) { reorderRange(first, end, true, true, 0); }

bool CViewLineMgr::sortLines(bool ascending, int first, int end, int keyColumn)
{
    return reorderRange(first, end, false, ascending, keyColumn);
}

bool CViewLineMgr::resolveIfBlock(int n, bool &changed)
{
    changed = false;
    if (!engine)
        return false;
    const int line = layoutMode ? logicalLineOf(n) : n;
    if (line < 1)
        return false;
    const int start = layoutMode ? layoutLineOf(line) : 0;
    int kept = 0, block = 0;
    if (!engine->resolveConditionalBlock(line, kept, block))
        return false;
    changed = kept != 0 || block != 0;
    relayoutAfterEdit(line, layoutMode ? (start > 0 ? start : lines.size() + 1) : 0, kept, block);
    return true;
}

// ---------------------------------------------------------------------------
// Forwards that only convert

namespace {
int logicalFirst(const CViewLineMgr &m, int n) { return m.isLayoutMode() ? m.nearestLogicalLine(n, 1) : n; }
int logicalLast(const CViewLineMgr &m, int n)
{
    if (!m.isLayoutMode())
        return n;
    if (n > m.table().size())
        n = m.table().size();
    return m.nearestLogicalLine(n, 0);
}
} // namespace

bool CViewLineMgr::markMatchingLines(bool wanted, const QChar *pattern, int length, int first, int last,
                                     CSearchPattern *regex)
{
    if (!engine)
        return false;
    return markLinesMatchingRegex(*engine, wanted, pattern, length, logicalFirst(*this, first),
                                          logicalLast(*this, last), regex);
}

bool CViewLineMgr::markLinesContaining(bool wanted, const QStringList &words, int first, int last)
{
    if (!engine)
        return false;
    return engine->markLinesContainingWord(wanted, words, logicalFirst(*this, first), logicalLast(*this, last));
}

bool CViewLineMgr::matchRegexInRange(const STextPos &from, const STextPos &to, const QChar *pattern, int length,
                                     quint32 flags, CSearchPattern *cache)
{
    if (!engine)
        return false;
    STextPos f = from, t = to;
    if (layoutMode) {
        layoutToLogicalPos(f);
        layoutToLogicalPos(t);
    }
    return selectionMatches(*engine, f, t, pattern, length, flags, cache);
}
