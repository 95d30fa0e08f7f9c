// The text window's search and replace operations that the find and replace
// dialogs, find-next and other commands build on: a search that selects its
// match, the program-wide pattern set from a text, the test of the selection
// against a pattern, and replacing the selection or every match in a range.
// Positions are logical; the window's layout lines are converted at the edge.

#include "view/ui/znview.h"

#include "engine/engineedit.h"
#include "search/programpattern.h"
#include "engine/unitaccess.h"
#include "search/searchpattern.h"
#include "view/viewglobals.h"
#include "view/viewcursor.h"

#include <QScrollBar>

#include <algorithm>

namespace {

}  // namespace

// Gives the stream selection as logical positions in ascending order. An empty range still counts
// as success, so callers that need text must test from < to themselves; a box or no selection
// gives false.
bool CZnView::selectionRange(STextPos &from, STextPos &to) const
{
    const CViewLineMgr *m = lineMgr();
    if (!m || core->selectionKind != SelectionStream)
        return false;
    SLayoutPos lf, lt;
    if (core->lineWise) {
        lf = SLayoutPos(core->firstSelectedLine, 0);
        lt = core->lastSelectedLine < m->lastLine() ? SLayoutPos(core->lastSelectedLine + 1, 0) : m->endPos();
    } else {
        lf = core->getSelStart();
        lt = core->getSelEnd();
        if (lt < lf)
            std::swap(lf, lt);
    }
    from = m->toLogical(lf);
    to = m->toLogical(lt);
    return from < to || from == to;
}

// Selects the range and scrolls to it. An empty range, such as an empty match, just places the
// caret.
void CZnView::selectLogicalRange(const STextPos &fromIn, const STextPos &toIn)
{
    CViewLineMgr *m = lineMgr();
    if (!m)
        return;
    const SLayoutPos from = m->toLayout(fromIn), to = m->toLayout(toIn);
    core->cancelSelection();
    if (from == to)
        core->setCursorPos(to);
    else
        core->selectRange(from, to, true, false);
    ensureCursorVisible(true);
    redraw();
}

// Searches from the start position to the end of the text in the given direction and then, if
// wrapping is allowed, from the other end back to the start's line. The first match is selected.
// The flag continuing lets an empty match exactly at the start count.
bool CZnView::findAndSelect(CSearchPattern &pattern, bool forward, bool continuing, const STextPos *start)
{
    CViewLineMgr *m = lineMgr();
    CEngineEdit *engine = m ? m->engineEdit() : nullptr;
    showStatus(QString());
    if (!engine || !pattern.hasPattern())
        return false;
    const int lastText = engine->lineCount();
    if (lastText < 1)
        return false;

    // the start and whether a match right there counts
    STextPos from;
    if (start) {
        from = *start;
    } else {
        STextPos a, b;
        if (selectionRange(a, b)) {
            // Going on behind the selection forwards, or before it backwards, keeps the search
            // from finding the selected match again.
            from = forward ? b : a;
            if (a < b)
                continuing = true;
        } else {
            from = m->toLogical(core->getCursorPos());
        }
    }
    if (from.line < 1)
        from = STextPos(1, 0);
    // A start below the last line is moved to the end of the last line.
    if (from.line > lastText) {
        int len = 0;
        engine->getLineText(lastText, len);
        from = STextPos(lastText, len);
    }

    // Selects the match and updates the view. A match that reaches into the line end finishes at
    // the start of the next line: with 5 characters of content and a match from 3 to 6, the
    // selection runs from (line,3) to (line+1,0).
    auto land = [&](int line, const QChar *t, int content) {
        const int b = std::min(int(pattern.matchBeginChar() - t), content);
        const int e = int(pattern.matchEndChar() - t);
        STextPos to(line, std::min(e, content));
        if (e > content && line < lastText)
            to = STextPos(line + 1, 0);
        selectLogicalRange(STextPos(line, b), to);
        if (matchToCenterSetting(globals())) {
            const SLayoutPos at = m->toLayout(STextPos(line, b));
            setTopLine(std::max(1, at.line - core->visibleLines / 2 - 1));
        }
        // Linked views follow also when the search came from a dialog that
        // holds the focus.
        syncLinkedCarets();
        Q_EMIT cursorMoved();
        setMatchHighlightOn(true);
        redraw();
        return true;
    };

    // forward in one line from an offset; backward the last match before a limit (-1: whole line)
    auto searchLine = [&](int line, int offset, bool first) -> bool {
        int len = 0, content = 0;
        const QChar *t = engine->getLineText(line, len, content);
        if (!t)
            return false;
        if (forward) {
            int off = std::min(offset, len);
            while (off <= len && pattern.find(t, t + len, t + off)) {
                const int b = int(pattern.matchBeginChar() - t);
                // An empty match right at the start would leave the caret where it is, so the
                // search steps over one whole character, which may take more than one unit, and
                // tries again.
                if (first && !continuing && pattern.isEmptyMatch() && b == offset) {
                    if (off >= len)
                        return false;
                    off = b + charUnitsAt(u16(t), b, len);
                    continue;
                }
                if (b > content && len > 0)
                    return false;  // only the line end is left
                return land(line, t, content);
            }
            return false;
        }
        const QChar *lim = offset < 0 ? t + len : t + std::min(offset, len);
        // Offset 0 has nothing before it, so the line is skipped. Otherwise the match must begin
        // before the offset; -1 lifts that limit.
        if (offset != 0 && pattern.findLastInLine(t, t + len, lim)
            && (offset < 0 || pattern.matchBeginChar() < t + offset))
            return land(line, t, content);
        return false;
    };

    // first pass: from the start towards the end (or the beginning)
    if (forward) {
        for (int line = from.line; line <= lastText; ++line)
            if (searchLine(line, line == from.line ? from.offset : 0, line == from.line))
                return true;
    } else {
        for (int line = from.line; line >= 1; --line)
            if (searchLine(line, line == from.line ? from.offset : -1, line == from.line))
                return true;
    }
    const int wrap = wrapScanSetting(globals());
    // 0 wraps without asking, 1 asks first, and other values end the search.
    const bool again = wrap == 0 || (wrap == 1 && askSearchWrap());
    if (!again) {
        showStatus(QStringLiteral("検索パターンにマッチしませんでした。"));
        return false;
    }
    // second pass: from the other end up to and including the start's line
    if (forward) {
        // The start's line is searched again in full, since the first pass left out the part
        // before the start.
        for (int line = 1; line <= from.line; ++line)
            if (searchLine(line, 0, false))
                return true;
    } else {
        for (int line = lastText; line >= from.line; --line)
            if (searchLine(line, -1, false))
                return true;
    }
    return false;
}

// Stores the text as the program-wide pattern before searching, so the pattern stays set when
// nothing is found. A direction of 0 searches backwards.
bool CZnView::findText(const QString &text, uint32_t flags, int direction)
{
    CSearchPattern &pat = programSearchPattern();
    if (!pat.setPattern(text, flags)) {
        showStatus(pat.errorText);
        return false;
    }
    return findAndSelect(pat, direction != 0, false, nullptr);
}

// An empty selection never matches here. The leading :: calls the free function of the same name
// instead of this method.
bool CZnView::selectionMatches(const QString &text, uint32_t flags, CSearchPattern *pattern)
{
    CViewLineMgr *m = lineMgr();
    STextPos from, to;
    if (!m || !m->getEngine() || text.isEmpty() || !selectionRange(from, to) || !(from < to))
        return false;
    return ::selectionMatches(*m->engineText(), from, to, text.constData(), int(text.size()), flags, pattern);
}

bool CZnView::replaceSelection(const QString &text)
{
    CViewLineMgr *m = lineMgr();
    STextPos from, to;
    if (!m || !isEditable() || !selectionRange(from, to))
        return false;
    // Both ends are converted while the text is unchanged; replaceText then gives the new end for
    // the caret.
    const SLayoutPos lf = m->toLayout(from), lt = m->toLayout(to);
    core->cancelSelection();
    SLayoutPos end;
    if (!m->replaceText(lf, lt, end, text))
        return false;
    core->setCursorPos(end);
    core->updateScrollBars();
    ensureCursorVisible(true);
    redraw();
    return true;
}

// Replaces matches in a logical range through the line manager. The total is added to count, not
// assigned, so a caller can sum several ranges and must set the start value itself.
void CZnView::replaceInRange(const STextPos &fromIn, const STextPos &toIn, CSearchPattern *pattern,
                             const QString &replacement, ReplaceExpressionProc expressionProc,
                             ReplaceTemplateProc templateProc, void *value, int *count)
{
    CViewLineMgr *m = lineMgr();
    if (!m || !isEditable())
        return;
    const SLayoutPos from = m->toLayout(fromIn), to = m->toLayout(toIn);
    int n = 0;
    // The line manager takes templateProc before expressionProc, the reverse of this method's
    // order.
    m->replaceInRange(from, to, pattern, replacement, templateProc, expressionProc, value, &n);
    if (count)
        *count += n;
    if (n > 0) {
        SLayoutPos c = core->getCursorPos();
        // Replacing can shorten the text, so a caret below the new last line moves to the end.
        core->setCursorPos(c.line > m->lastLine() ? m->endPos() : c);
        core->updateScrollBars();
        redraw();
    }
}
