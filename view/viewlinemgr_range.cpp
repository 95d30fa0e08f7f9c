// Layout lines: the range operations that forward to the engine's line-range
// operations (replacement in a range, shifting, reordering, #if blocks) and
// repair the layout lines of the logical lines they touched, and the :g / :v
// marking and pattern tests that only convert layout lines and positions.

#include "view/viewlinemgr.h"

#include "engine/linerange.h"
#include "engine/textpos.h"
#include "search/enginesearch.h"
#include "search/searchpattern.h"
#include "view/layoutpos.h"

#include <algorithm>

bool CViewLineMgr::replaceInRange(const SLayoutPos &from, const SLayoutPos &to, CSearchPattern *pattern,
                                  const QString &replacement, ReplaceTemplateProc templateProc,
                                  ReplaceExpressionProc expressionProc, void *value, int *count)
{
    if (!engine)
        return false;
    // The engine call fills last and delta; neither is passed on to the caller.
    STextPos last;
    int delta = 0;
    if (!layoutMode) {
        SOwnEdit own(*this);
        return replaceAllInRange(*engine,
                                 toLogical(from),
                                 toLogical(to),
                                 last,
                                 pattern,
                                 replacement,
                                 templateProc,
                                 expressionProc,
                                 value,
                                 count,
                                 &delta);
    }
    SLayoutPos lf = from;
    if (lf.line < 1) {
        // A start on layout line 0 is the start of the first text line.
        lf = SLayoutPos(1, 0);
        while (lf.line < lastLine() && isNonTextLine(lf.line))
            ++lf.line;
    }
    lf = clampToText(lf);
    SLayoutPos lt = clampToText(to);
    // Ends given in the wrong order are swapped, so a selection made upwards works as well.
    if (lt < lf)
        std::swap(lf, lt);
    const STextPos f = toLogical(lf);
    const STextPos t = toLogical(lt);
    // The hint fits a change that begins on the first line of the range. For changes on later
    // lines onTextChange finds the row by the logical line.
    SOwnEdit own(*this, hintAt(f.line, lf.line));
    return replaceAllInRange(
        *engine, f, t, last, pattern, replacement, templateProc, expressionProc, value, count, &delta);
}

// Shifts whole lines, both ends included. Besides the result it reports through lastLogical the
// last line the shift reaches, which lies beyond the last row's own line if that row is a fold
// head.
bool CViewLineMgr::shiftLines(int first, int last, bool unindent, int *lastLogical)
{
    if (!engine)
        return false;
    if (!layoutMode) {
        if (lastLogical)
            *lastLogical = last;
        SOwnEdit own(*this);
        return ::shiftLines(*engine, first, last, unindent);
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
        l = nearestLogicalLine(last + 1, 1) - 1;  // hidden lines move with their head
    l = std::min(l, engineLineCount());
    if (lastLogical)
        *lastLogical = l;
    if (f < 1 || f > l)
        return false;
    // startLayout is left unset, so onTextChange looks the row up itself; the hint is here for
    // visibleLast, which limits the relayout to the rows on screen.
    SOwnEditHint hint;
    hint.firstLogical = f;
    hint.visibleLast = lastVisible;
    SOwnEdit own(*this, hint);
    return ::shiftLines(*engine, f, l, unindent);
}

// Common path of reverseLines and sortLines; end is exclusive. Reversing ignores ascending and
// keyColumn.
bool CViewLineMgr::reorderRange(int first, int end, bool reverse, bool ascending, int keyColumn)
{
    if (!engine)
        return false;
    SOwnEdit own(*this);
    if (!layoutMode) {
        if (reverse)
            ::reverseLines(*engine, first, end);
        else if (!::sortLines(*engine, ascending, first, end, keyColumn))
            return false;
        return true;
    }
    if (first < 1)
        first = 1;
    const int f = nearestLogicalLine(first, 0);
    // The end is taken from the next text line, so lines hidden in a fold at the end of the range
    // are reordered along with the visible ones. It may be one past the last line, but no more.
    const int e = std::min(nearestLogicalLine(end, 1), engineLineCount() + 1);
    if (f < 1 || f >= e)
        return false;
    if (reverse) {
        ::reverseLines(*engine, f, e);
        return true;
    }
    return ::sortLines(*engine, ascending, f, e, keyColumn);
}

void CViewLineMgr::reverseLines(int first, int end)
{
    reorderRange(first, end, true, true, 0);
}

bool CViewLineMgr::sortLines(bool ascending, int first, int end, int keyColumn)
{
    return reorderRange(first, end, false, ascending, keyColumn);
}

bool CViewLineMgr::reorderLines(int first, int end, std::vector<int> order, const std::vector<bool> &changed)
{
    // Refused in layout mode: first, end and the order go to the engine as they are, with no
    // conversion from rows to logical lines.
    if (!engine || layoutMode)
        return false;
    SOwnEdit own(*this);
    return ::reorderLines(*engine, first, end, std::move(order), changed);
}

bool CViewLineMgr::resolveIfBlock(int n, bool &changed)
{
    changed = false;
    if (!engine)
        return false;
    const int line = layoutMode ? logicalLineOf(n) : n;
    if (line < 1)
        return false;
    SOwnEdit own(*this);
    int kept = 0, block = 0;
    if (!::resolveConditionalBlock(*engine, line, kept, block))
        return false;
    // Success and change are told apart: the call can return true with changed false when the
    // engine reports neither a kept line count nor a block.
    changed = kept != 0 || block != 0;
    return true;
}

// ---------------------------------------------------------------------------
// Forwards that only convert

namespace {
// A range that starts on a row without text begins at the next text line, while logicalLast goes
// back to the one before, so neither end reaches text outside the chosen rows.
int logicalFirst(const CViewLineMgr &m, int n)
{
    return m.isLayoutMode() ? m.nearestLogicalLine(n, 1) : n;
}
int logicalLast(const CViewLineMgr &m, int n)
{
    if (!m.isLayoutMode())
        return n;
    // Rows past the table are cut to its last row. If the last row is a fold head, the range ends
    // at the head's own line and the lines hidden under it are left out; folds further up lie
    // inside the range and are included.
    if (n > m.table().size())
        n = m.table().size();
    return m.nearestLogicalLine(n, 0);
}
}  // namespace

// Marking leaves the text and the rows as they are, so the bounds are converted but no SOwnEdit is
// needed.
bool CViewLineMgr::markMatchingLines(bool wanted, const QChar *pattern, int length, int first, int last,
                                     CSearchPattern *regex)
{
    if (!engine)
        return false;
    return markLinesMatchingRegex(
        *engine, wanted, pattern, length, logicalFirst(*this, first), logicalLast(*this, last), regex);
}

bool CViewLineMgr::markLinesContaining(bool wanted, const QStringList &words, int first, int last)
{
    if (!engine)
        return false;
    return ::markLinesContainingWord(*engine, wanted, words, logicalFirst(*this, first), logicalLast(*this, last));
}

bool CViewLineMgr::matchRegexInRange(const SLayoutPos &from, const SLayoutPos &to, const QChar *pattern, int length,
                                     quint32 flags, CSearchPattern *cache)
{
    if (!engine)
        return false;
    // The test runs on the text between the two converted positions, so lines hidden by a fold
    // between them take part as well.
    return selectionMatches(*engineText(), toLogical(from), toLogical(to), pattern, length, flags, cache);
}
