// The text window's folds: which lines a fold command hides (blocks,
// heading sections, #if branches, indent and heading levels, the top-level
// lines of a source), opening them again, the section moves over headings
// and comparison blocks, and laying the lines out for a wrap mode. The
// hiding itself is the line manager's.

#include "view/ui/znview.h"

#include "engine/asciichar.h"
#include "engine/enginelines.h"
#include "settings/typevalues.h"
#include "view/viewcursor.h"
#include "view/viewglobals.h"
#include "view/viewmatch.h"

#include <QScrollBar>

#include <climits>
#include <cstdlib>

// Picks the lines to hide from directives, bracket pairs, fold ranges, headings or indents and has
// the line manager fold them. Opening or closing a fold renumbers the layout lines, so commands
// remember the caret as a logical line beforehand and look up its place again through
// layoutLineShowing. foldWalk does the level-based folding over a range, and foldRegions chooses
// between it, the selection and the region at the caret. Commands that change folds then finish
// through afterFoldChange, which repairs the caret and refreshes the view.
bool CZnView::isLineFolded(int n) const
{
    const CViewLineMgr *m = lineMgr();
    return m && n >= 1 && m->isFoldedAt(n);
}

// Levels start at 1 for text without indent, and a tab or a full run of spaces adds one. With a
// tab width of 4, six spaces give level 2. Empty or unreadable lines give 255, so they do not
// count as heads at ordinary levels.
int CZnView::getIndentLevel(int n) const
{
    const CViewLineMgr *m = lineMgr();
    const QChar *text = nullptr;
    int len = 0;
    if (!m || !m->getLine(n, text, len) || !text || len == 0 || text[0] == QLatin1Char('\r')
        || text[0] == QLatin1Char('\n'))
        return 255;
    const STypeValues *ts = typeValuesOf(getTypeSettings());
    const int tab = std::max(1, ts ? int(ts->ints[TI::tabWidth]) : 8);
    int level = 1, spaces = 0;
    for (int i = 0; i < len; ++i) {
        if (text[i] == QLatin1Char('\t')) {
            ++level;
            spaces = 0;  // a tab ends a partial run of spaces
        } else if (text[i] == QLatin1Char(' ')) {
            if (++spaces == tab) {
                ++level;
                spaces = 0;
            }
        } else {
            break;
        }
    }
    return level;
}

// Finds the other end of the region at line n by trying a directive, the bracket partner, a fold
// range and a heading in turn. 0 means there is nothing to fold. The result can lie above n when
// the bracket partner does, so callers must compare the two.
int CZnView::getFoldRegionEnd(int n)
{
    CViewLineMgr *m = lineMgr();
    if (!m || n < 1 || n > m->lastLine())
        return 0;
    // Distances are measured in logical lines, so the wrapped pieces of one long line are not
    // taken for a region.
    auto logicalOf = [&](int line) { return m->isLayoutMode() ? std::max(1, m->nearestLogicalLine(line, 0)) : line; };
    const QChar *text = nullptr;
    int content = 0;
    if (m->isSegmentStart(n) && m->getLineContent(n, text, content) && text) {
        const int kind = directiveKindOf(text, text + content);
        if (kind == DirectiveIf || kind == DirectiveElif || kind == DirectiveElse) {
            // A separate cursor does the jump, so the view's caret stays put. A directive whose
            // partner is missing or too near ends the search with 0, without trying the other
            // kinds.
            CViewCursor c(m);
            c.moveTo(n, 0);
            SLayoutPos p = c.pos();
            if (c.jumpToMatchingConditional(false, p, 0) && std::abs(logicalOf(p.line) - logicalOf(n)) > 1)
                return p.line;
            return 0;
        }
    }
    // Read from the view's stored bracket state and not worked out from n.
    const SLayoutPos partner = m_bracketBox[0];
    if (core->selectionKind != SelectionBox && partner.line > 0 && std::abs(partner.line - n) > 1) {
        if (std::abs(logicalOf(partner.line) - logicalOf(n)) > 1)
            return m->firstSegmentOf(partner.line);
        return 0;
    }
    int end = 0;
    if (getFoldRangeEnd(n, end))
        return end;
    const int level = getHeadingLevel(n);
    if (level > 0) {
        const int last = m->lastLine();
        const int after = m->lastSegmentOf(n) + 1;
        for (int l = after; l <= last; ++l) {
            if (!m->isSegmentStart(l))
                continue;
            const int lv = getHeadingLevel(l);
            if (lv >= 1 && lv <= level)
                return l == after ? 0 : l;
        }
        return last;
    }
    return 0;
}

// To be called after folds change: hidden lines shrink the layout, so the caret may lie below its
// end and is brought back before the scroll bars are updated.
void CZnView::afterFoldChange(bool keepVisible)
{
    CViewLineMgr *m = lineMgr();
    if (!m)
        return;
    if (core->getCursorPos().line > m->lastLine())
        core->setCursorPos(m->endPos());
    core->updateScrollBars();
    if (keepVisible)
        ensureCursorVisible(false);
    invalidateOverviewImage();
    Q_EMIT cursorMoved();
    redraw();
}

void CZnView::foldLines(int a, int b)
{
    CViewLineMgr *m = lineMgr();
    if (!m)
        return;
    const int lo = std::min(a, b), hi = std::max(a, b);
    const int head = m->firstSegmentOf(lo), stop = m->firstSegmentOf(hi);
    // Nothing happens unless the range goes past the head's own wrapped segments, as there would
    // be no line to hide.
    if (head < 1 || stop - 1 <= m->lastSegmentOf(head) || !m->foldLines(head, stop - 1))
        return;
    // A caret below the head goes to the start of the line right under the fold, where
    // unfoldAtCursor can still find that fold.
    if (core->getCursorPos().line > lo) {
        const int after = std::min(m->lastSegmentOf(lo) + 1, m->lastLine());
        core->setCursorPos(SLayoutPos(after, 0));
    }
    afterFoldChange(true);
}

bool CZnView::foldWalk(const std::function<bool(int)> &isHead, bool fromLineOne)
{
    CViewLineMgr *m = lineMgr();
    if (!m)
        return false;
    const STextPos caret = m->toLogical(core->getCursorPos());
    int first = 1, end = 0;
    int selFirst = 0, selLast = 0;
    const bool selected = core->selectionKind == SelectionStream && core->getSelectedLines(selFirst, selLast);
    const int cursorLine = core->getCursorPos().line;
    if (selected || (isLineFolded(cursorLine) && cursorLine < m->lastLine())) {
        if (!selected)
            selFirst = selLast = cursorLine;
        core->cancelSelection();
        // The logical line after the range, before its folds open.
        const int follow = m->nearestLogicalLine(m->lastSegmentOf(selLast) + 1, 1);
        // From bottom to top, because opening a fold moves the lines below it and would spoil the
        // numbers still to be visited.
        for (int l = selLast; l >= selFirst; --l)
            if (m->isFoldedAt(l))
                m->unfoldAt(l);
        first = selFirst;
        // The range has grown by the opened lines, so its end is found again from the logical line
        // that follows it.
        end = follow > m->engineLines()->lineCount() ? m->lastLine() : m->layoutLineOf(follow) - 1;
    } else {
        core->cancelSelection();
        unfoldEverything();
        end = m->lastLine();
    }
    int prevHead = fromLineOne ? 1 : 0;
    // Folds from the last head to the given line and returns how many layout lines disappeared, or
    // 0 if nothing was folded.
    auto foldUpTo = [&](int last) {
        if (prevHead <= 0 || last <= m->lastSegmentOf(prevHead))
            return 0;
        const int before = m->lineCount();
        if (!m->foldLines(prevHead, last))
            return 0;
        return before - m->lineCount();
    };
    for (int l = first; l <= end && l <= m->lastLine(); ++l) {
        const QChar *text = nullptr;
        int len = 0;
        if (!m->getLine(l, text, len) && l < m->lastLine())
            break;
        if (!m->isSegmentStart(l) || !isHead(l))
            continue;
        // Heads on neighbouring lines have nothing between them to hide. After a fold both l and
        // end move up by the lines lost: with heads at 3 and 10 and six lines gone, l becomes 4,
        // which is again the second head.
        if (prevHead > 0 && prevHead < l - 1) {
            const int gone = foldUpTo(l - 1);
            l -= gone;
            end -= gone;
        }
        prevHead = l;
    }
    // The last section has no following head to close it, so it is folded here.
    foldUpTo(end);
    keepCursorOnLogicalLine(caret.line);
    return true;
}

// From level 1 up, folds the text by indent or heading level. Below that it folds the stream
// selection, or without one the region found at the caret.
void CZnView::foldRegions(int level, bool byIndent)
{
    CViewLineMgr *m = lineMgr();
    if (!m)
        return;
    if (m_comparing && m_frameHost)
        m_frameHost->endComparison();
    if (level >= 1) {
        foldWalk(
            [&](int l) {
                int lv = byIndent ? getIndentLevel(l) : getHeadingLevel(l);
                // A heading level of 0 means no heading. Left at 0 it would pass lv <= level, and
                // plain lines would become heads.
                if (lv == 0)
                    lv = 255;
                return lv <= level;
            },
            false);
    } else if (core->selectionKind == SelectionStream) {
        SLayoutPos s = core->getSelStart(), e = core->getSelEnd();
        if (e < s)
            std::swap(s, e);
        core->cancelSelection();
        const int head = m->firstSegmentOf(s.line);
        int last = m->lastSegmentOf(e.line);
        if (e.offset == 0 && e.line > s.line)
            last = m->lastSegmentOf(m->firstSegmentOf(e.line) - 1);
        if (last > m->lastSegmentOf(head))
            m->foldLines(head, last);
        core->setCursorPos(SLayoutPos(head, 0));
    } else {
        const int line = core->getCursorPos().line;
        if (isLineFolded(line))
            return;
        const int c = m->firstSegmentOf(line);
        const int d = getFoldRegionEnd(c);
        // With d below, its line stays visible. With d above, the fold starts at d and hides the
        // caret's surroundings, so the caret moves to the line under the fold.
        if (d > c) {
            m->foldLines(c, d - 1);
        } else if (d > 0 && d < c) {
            m->foldLines(d, c - 1);
            core->setCursorPos(SLayoutPos(std::min(m->lastSegmentOf(d) + 1, m->lastLine()), 0));
        }
    }
    afterFoldChange(true);
}

// Leaves the lines that begin at column 0 as fold heads. Empty or indented lines and those
// starting with '/' or '#' are no heads, so they disappear into the section above them.
void CZnView::foldToTopLevel()
{
    CViewLineMgr *m = lineMgr();
    if (!m)
        return;
    if (m_comparing && m_frameHost)
        m_frameHost->endComparison();
    foldWalk(
        [m](int l) {
            const QChar *text = nullptr;
            int len = 0;
            if (!m->getLine(l, text, len) || !text || len == 0)
                return false;
            const QChar c = text[0];
            return !isSpaceOrTab(c) && c != QLatin1Char('\r') && c != QLatin1Char('\n') && c != QLatin1Char('/')
                   && c != QLatin1Char('#');
        },
        true);
    afterFoldChange(true);
}

void CZnView::foldToMatchingBracket()
{
    CViewLineMgr *m = lineMgr();
    if (!m || !core->cursor)
        return;
    // Works on a copy, so a failed jump leaves the real caret alone.
    CViewCursor pair = *core->cursor;
    const int line = core->cursor->line;
    if (!pair.jumpToPair(0, true) || std::abs(pair.line - line) <= 1)
        return;
    // In both directions the fold starts at the upper bracket's line and stops before the lower
    // one's, which stays visible. The caret moves up if it stood at the lower bracket.
    if (pair.line < line) {
        core->setCursorPos(pair.pos());
        m->foldLines(m->firstSegmentOf(pair.line), line - 1);
    } else {
        m->foldLines(m->firstSegmentOf(line), pair.line - 1);
    }
    afterFoldChange(true);
}

// Gives the layout line on which a logical line can be seen: its own first segment or, if it is
// hidden, the head of its fold. Lines past the end give the last layout line, and numbers below 1
// count as 1.
int CZnView::layoutLineShowing(int logicalLine) const
{
    CViewLineMgr *m = lineMgr();
    if (!m || !m->getEngine())
        return 1;
    if (logicalLine > m->engineLines()->lineCount())
        return m->lastLine();
    const int at = std::max(1, m->layoutLineOf(std::max(1, logicalLine)));
    // If the layout line found maps back to the same logical line, that line is visible.
    if (!m->isLayoutMode() || m->nearestLogicalLine(at, 0) == logicalLine || at <= 1)
        return std::max(1, m->firstSegmentOf(at));
    // Hidden: the head of the fold that hides it lies right above.
    return std::max(1, m->firstSegmentOf(at - 1));
}

void CZnView::keepCursorOnLogicalLine(int logicalLine)
{
    core->setCursorPos(SLayoutPos(layoutLineShowing(logicalLine), 0));
}

// Opens the fold at layout line n, where 0 or less means the caret's line. Nothing is redrawn or
// moved if there was no fold to open.
void CZnView::unfoldLine(int n)
{
    CViewLineMgr *m = lineMgr();
    if (!m || !m->getEngine())
        return;
    if (n <= 0)
        n = core->getCursorPos().line;
    const int logical = m->toLogical(core->getCursorPos()).line;
    if (!m->unfoldAt(n))
        return;
    keepCursorOnLogicalLine(logical);
    afterFoldChange(true);
}

void CZnView::unfoldEverything()
{
    CViewLineMgr *m = lineMgr();
    if (!m || !m->isLayoutMode())
        return;
    // With a partner the folds are opened inside the existing layout; otherwise the lines are laid
    // out anew, with the wrap taken from the type's settings and the width kept.
    if (m->partner || m->secondPartner) {
        m->unfoldRange(1, m->lastLine() + 1);
        return;
    }
    const STypeValues *ts = typeValuesOf(getTypeSettings());
    const bool wrap = ts && ts->enums[TE::layout] != 0;
    m->rebuild(wrap, m->getWrapWidth(), true, true);
}

// Remembers the caret's logical line before the layout changes, then puts the caret at the start
// of that line.
void CZnView::unfoldAll()
{
    CViewLineMgr *m = lineMgr();
    if (!m || !m->getEngine())
        return;
    const int logical = m->toLogical(core->getCursorPos()).line;
    unfoldEverything();
    keepCursorOnLogicalLine(logical);
    afterFoldChange(true);
}

void CZnView::unfoldAtCursor()
{
    CViewLineMgr *m = lineMgr();
    if (!m || !m->getEngine())
        return;
    const int logical = m->toLogical(core->getCursorPos()).line;
    int first = 0, last = 0;
    if (core->selectionKind == SelectionStream && core->getSelectedLines(first, last)) {
        core->cancelSelection();
        for (int l = last; l >= first; --l)
            if (m->isFoldedAt(l))
                m->unfoldAt(l);
    } else {
        const int line = core->getCursorPos().line;
        // A fold just above the caret counts too, since folding often leaves the caret right below
        // the hidden lines.
        if (m->isFoldedAt(line))
            m->unfoldAt(line);
        else if (line > 1 && m->isFoldedAt(line - 1))
            m->unfoldAt(line - 1);
        else
            return;
    }
    keepCursorOnLogicalLine(logical);
    afterFoldChange(true);
}

// A positive level folds by indent; 0 or less opens the folds at the caret.
void CZnView::foldLevelOrUnfold(int level)
{
    if (level > 0)
        foldRegions(level, true);
    else
        unfoldAtCursor();
}

// Looks in the same places as unfoldAtCursor, the selected lines or the caret's line and the one
// above, and has to change along with it.
bool CZnView::canUnfoldAtCursor() const
{
    const CViewLineMgr *m = lineMgr();
    if (!m)
        return false;
    int first = 0, last = 0;
    if (core->selectionKind == SelectionStream && core->getSelectedLines(first, last)) {
        for (int l = first; l <= last; ++l)
            if (m->isFoldedAt(l))
                return true;
        return false;
    }
    const int line = core->getCursorPos().line;
    return m->isFoldedAt(line) || (line > 1 && m->isFoldedAt(line - 1));
}

// Tells whether folding applies at the caret: at a fold start, over a selection, at a bracket pair
// or at a fold range. Lines already folded and views with a partner are ruled out.
bool CZnView::canFold()
{
    CViewLineMgr *m = lineMgr();
    if (!m || m->partner || !core->cursor)
        return false;
    const SLayoutPos c = core->getCursorPos();
    if (m->isFoldedAt(c.line))
        return false;
    if (core->selectionKind == SelectionNone && isFoldStart(c.line))
        return true;
    if (core->selectionKind == SelectionStream) {
        SLayoutPos s = core->getSelStart(), e = core->getSelEnd();
        if (e < s)
            std::swap(s, e);
        if (e.line > s.line + 1)
            return true;
    } else if (core->selectionKind == SelectionBox && core->boxLastLine > core->boxFirstLine + 1) {
        return true;
    }
    if (core->selectionKind != SelectionBox && m_bracketBox[0].line > 0 && std::abs(m_bracketBox[0].line - c.line) > 1)
        return true;
    int end = 0;
    return c.offset == 0 && getFoldRangeEnd(c.line, end);
}

// Opens or closes a fold when the caret stands at the very start of a logical line. False means
// nothing was done, which leaves the key to the caller.
bool CZnView::foldByCtrlLeft()
{
    CViewLineMgr *m = lineMgr();
    if (!m || !core->cursor || !ctrlLeftFoldsSetting(globals()) || m_comparing
        || core->selectionKind == SelectionStream)
        return false;
    const SLayoutPos c = core->getCursorPos();
    if (c.offset != 0 || !m->isSegmentStart(c.line))
        return false;
    int end = 0;
    // The order matters: an existing fold is opened before a new one is considered, and the fold
    // above the caret comes last.
    if (isLineFolded(c.line)) {
        unfoldAtCursor();
    } else if (isFoldStart(c.line)) {
        foldRegions(0, false);
    } else if (getFoldRangeEnd(c.line, end) && end > c.line) {
        foldLines(c.line, end);
    } else if (c.line > 1 && isLineFolded(c.line - 1)) {
        unfoldAtCursor();
    } else {
        return false;
    }
    return true;
}

// At the start of a line its fold range is preferred, and any selection is dropped for it.
// Otherwise foldRegions decides, and there a selection does count.
void CZnView::foldCommand()
{
    CViewLineMgr *m = lineMgr();
    if (!m || !core->cursor)
        return;
    const SLayoutPos c = core->getCursorPos();
    int end = 0;
    if (c.offset == 0 && getFoldRangeEnd(c.line, end) && end != c.line) {
        core->cancelSelection();
        foldLines(c.line, end);
        return;
    }
    foldRegions(0, false);
}

// Moves the caret to the next or previous section: a block of differing lines while comparing,
// else a fold start. Returns false if the caret is already at the last or first line.
bool CZnView::sectionMove(bool down)
{
    CViewLineMgr *m = lineMgr();
    if (!m || !core->cursor)
        return false;
    updateBracketHighlight();
    core->cancelSelection();
    const int last = m->lastLine();
    int line = core->getCursorPos().line;
    if (down ? line >= last : line <= 1)
        return false;
    const int step = down ? 1 : -1;
    auto inRange = [&](int l) { return l >= 1 && l <= last; };
    if (m_comparing) {
        auto marked = [&](int l) { return isDiffLine(l); };
        if (down) {
            while (inRange(line) && marked(line))
                ++line;
            while (inRange(line) && !marked(line))
                ++line;
            line = std::min(line, last);
        } else {
            // Upwards the search meets a block at its last line, so a third loop climbs to its
            // first: from 12 it passes 11, reaches 7 and ends at 5.
            while (inRange(line) && marked(line))
                --line;
            while (inRange(line) && !marked(line))
                --line;
            while (line > 1 && marked(line - 1))
                --line;
            line = std::max(line, 1);
        }
    } else if (isFoldStart(line)) {
        // From a fold start the move stops just at fold starts of the same level, passing deeper
        // and higher ones; from other lines the next fold start of any level will do.
        const int level = getHeadingLevel(line);
        int l = line + step;
        while (inRange(l) && !(m->isSegmentStart(l) && getHeadingLevel(l) == level && isFoldStart(l)))
            l += step;
        line = inRange(l) ? l : (down ? last : 1);
    } else {
        int l = line + step;
        while (inRange(l) && !isFoldStart(l))
            l += step;
        line = inRange(l) ? l : (down ? last : 1);
    }
    core->setCursorPos(SLayoutPos(line, 0));
    ensureCursorVisible(false);
    if (m_comparing)
        syncLinkedCarets();
    Q_EMIT cursorMoved();
    redraw();
    return true;
}

// Lays the lines out again with or without wrapping and keeps the caret on its text.
void CZnView::relayoutLines(bool wrap)
{
    CViewLineMgr *m = lineMgr();
    if (!m || !m->getEngine())
        return;
    if (m_comparing && m_frameHost)
        m_frameHost->endComparison();
    // Taken before rebuild, because the layout position means something else afterwards.
    const STextPos caret = m->toLogical(core->getCursorPos());
    const STypeValues *ts = typeValuesOf(getTypeSettings());
    int width = core->visibleColumns;
    // Layout value 2 wraps at the window's visible columns, the others at the type's line length,
    // and 70 serves when there are no type settings. A width of 0 or less becomes INT_MAX, so in
    // effect no limit.
    if (!ts || ts->enums[TE::layout] != 2)
        width = ts ? int(ts->ints[TI::lineLength]) : 70;
    if (width <= 0)
        width = INT_MAX;
    m->rebuild(wrap, width, false, true);
    if (core->cursor) {
        core->cursor->moveToPos(m->toLayout(caret));
        core->cursor->updateColumn();
    }
    // Fewer lines can leave the top beyond the end: with the top at 120 and a new last line of 80,
    // it goes to 79.
    if (core->topLine() >= m->lastLine())
        core->setTopLine(std::max(0, m->lastLine() - 1));
    core->updateScrollBars();
    invalidateOverviewImage();
    redraw();
}
