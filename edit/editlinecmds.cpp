// The deletion commands of the text view (to a word or line boundary, one
// line) and its line commands (sort, reverse, empty lines, strings at the
// line ends, layout breaks, newline codes, alignment), with the dispatch of
// the edit commands that need no dialog.

#include "edit/editops.h"

#include "edit/ruledline.h"
#include "edit/vientry.h"
#include "edit/vioptions.h"
#include "edit/vihost.h"
#include "edit/vistate.h"
#include "engine/charclass.h"
#include "engine/enginelines.h"
#include "settings/cmdids_convert.h"
#include "settings/cmdids_edit.h"
#include "settings/cmdids_select.h"
#include "settings/cmdids_view.h"
#include "settings/globalindex.h"
#include "view/viewcore.h"

#include <algorithm>

namespace {

// Edits whole lines or caret-relative ranges and maps command ids to these edits. Two line
// numberings are in play: layout lines, where a wrapped document line takes several, and document
// lines, which the engine counts; toLayout and logicalLineOf lead from one to the other. Commands
// that edit line by line run from the bottom up inside one CUndoStep, so the numbers of lines
// still to be visited stay valid. runEditCommand is the entry for commands, editCommandEnabled
// gives their menu state, and option values come from the vi state or, without one, from the
// defaults.
bool isRuledElement(QChar c)
{
    return isRuledChar(c.unicode());
}

}  // namespace

// Reads the live option of the vi state, or the built-in default when the view has none.
int CEditOps::settingInt(int index) const
{
    return m_vi ? viOptions(m_vi)->gint(index) : CViOptions::defaultInt(index);
}

QString CEditOps::settingString(int index) const
{
    return m_vi ? viOptions(m_vi)->gstring(index) : CViOptions::defaultString(index);
}

// ---------------------------------------------------------------- deletions

namespace {

// The range of a caret-relative deletion: a stream selection (which stops
// being one) or the caret and the place a motion took a copy of it to.
template <typename Motion> bool caretRange(CViewCore *core, SLayoutPos &from, SLayoutPos &to, Motion motion)
{
    // A selection wins over the motion, which is then not run. Its ends are read before the
    // selection kind is cleared.
    if (core->selectionKind == SelectionStream) {
        from = core->getSelStart();
        to = core->getSelEnd();
        core->selectionKind = SelectionNone;
        core->invalidateSelection();
        return true;
    }
    // The motion moves a copy, so the real caret stays put until the deletion itself.
    CViewCursor c = *core->cursor;
    from = c.pos();
    if (!motion(c))
        return false;
    to = c.pos();
    // A backward motion ends before its start; the range is handed on in document order. An empty
    // range counts as nothing to delete.
    if (to < from)
        std::swap(from, to);
    return from != to;
}

}  // namespace

// Deletes the selection, or from the caret to where the next word starts. Refused while vi is in
// its command line.
bool CEditOps::deleteToWordEnd()
{
    if (!isEditable() || (m_vi && viState(m_vi)->mode == EViMode::CommandLine))
        return false;
    CViewLineMgr *m = lineMgr();
    if (m_core->selectionKind == SelectionStream) {
        SLayoutPos from, to;
        // The motion is only a placeholder, since a stream selection is known to exist here and
        // caretRange returns before using it.
        caretRange(m_core, from, to, [](CViewCursor &) { return true; });
        return deleteRange(from, to, false, false, false, false);
    }
    const SLayoutPos start = m_core->getCursorPos();
    CViewCursor c = *m_core->cursor;
    const char16_t u = c.getChar();
    // On a non-blank character with ruled-line protection on, the deletion may stop at the end of
    // the word and leave the blanks behind it. That needs a range on one line that is not made of
    // ruled characters alone, and blanksTail accepting the place behind it.
    if (u != u' ' && u != u'\t' && c.charClassAtCursor() != kCharClassLineEnd && !c.isAtDocEnd()) {
        CViewCursor end = c;
        if (!end.moveToWordEnd())
            return false;
        SLayoutPos element;
        QString tail;
        if (settingOn(GB::keisenProtect) && end.pos().line == start.line && !isAllRuled(*m, start, end.pos())
            && blanksTail(end.pos(), element, tail))
            return deleteRange(start, end.pos(), false, false, false, false);
    }
    c.wordForward(1, true, true, false);
    // A motion that goes nowhere leaves nothing to delete.
    if (c.pos() == start)
        return false;
    return deleteRange(start, c.pos(), false, false, false, false);
}

bool CEditOps::deleteToLineEnd()
{
    if (!isEditable() || (m_vi && viState(m_vi)->mode == EViMode::CommandLine))
        return false;
    SLayoutPos from, to;
    if (!caretRange(m_core, from, to, [](CViewCursor &c) { return c.moveToLineEnd(true); }))
        return false;
    return deleteRange(from, to, false, false, false, false);
}

bool CEditOps::deleteFromWordStart()
{
    if (!isEditable() || (m_vi && viState(m_vi)->mode == EViMode::CommandLine))
        return false;
    SLayoutPos from, to;
    // The motion reports success by comparing positions, so at the start of the document nothing
    // is deleted.
    if (!caretRange(m_core, from, to, [](CViewCursor &c) {
            const SLayoutPos p = c.pos();
            c.wordBackward(1, false);
            return c.pos() != p;
        }))
        return false;
    return deleteRange(from, to, false, false, true, false);
}

// Deletes back to the first non-blank character, and from there to the line start. In "    foo
// bar" with the caret at offset 7, the first call deletes offsets 4 to 7; the caret is then at 4,
// and a second call deletes the four blanks.
bool CEditOps::deleteToLineStart()
{
    if (!isEditable() || (m_vi && viState(m_vi)->mode == EViMode::CommandLine))
        return false;
    SLayoutPos from, to;
    if (!caretRange(m_core, from, to, [](CViewCursor &c) {
            const SLayoutPos p = c.pos();
            CViewCursor head = c;
            head.moveToFirstNonBlank(false);
            // From inside the indentation or at its end: to the line start,
            // so nothing after the caret goes.
            if (head.pos().offset >= p.offset)
                c.moveTo(p.line, 0);
            else
                c = head;
            return c.pos() != p;
        }))
        return false;
    return deleteRange(from, to, false, false, true, false);
}

// A selection of any kind is deleted in place of the line.
bool CEditOps::deleteOneLine()
{
    if (!isEditable())
        return false;
    if (m_core->selectionKind != SelectionNone) {
        deleteForward(1, false, false);
        return true;
    }
    return deleteLines(1);
}

// ---------------------------------------------------------------- line commands

void CEditOps::commandLines(int &first, int &last) const
{
    CViewLineMgr *m = lineMgr();
    if (!m_core->getSelectedLines(first, last)) {
        first = 1;
        last = m ? m->lineCount() : 1;
    }
}

// Runs each C-style define in the selected lines, or in the caret's line, as a vi define command.
// The line "#  define  foo bar" becomes the command "define foo bar". The result counts the
// definitions found, whether or not their commands succeed.
int CEditOps::registerSelectedDefines()
{
    CViewLineMgr *m = lineMgr();
    if (!m || !m_vi)
        return 0;
    int first, last;
    if (!m_core->getSelectedLines(first, last))
        first = last = m_core->getCursorPos().line;
    // Each document line once, also when it wraps over several layout lines.
    QStringList definitions;
    // Line numbers start at 1, so -1 matches no line and the first one is always looked at.
    int previous = -1;
    for (int l = first; l <= last; ++l) {
        const int logical = m->toLogical(SLayoutPos(l, 0)).line;
        if (logical == previous)
            continue;
        previous = logical;
        const QString text = logicalLineText(l);
        const auto skipBlanks = [&text](qsizetype p) {
            while (p < text.size() && (text[p] == u' ' || text[p] == u'\t'))
                ++p;
            return p;
        };
        qsizetype p = skipBlanks(0);
        if (p >= text.size() || text[p] != u'#')
            continue;
        p = skipBlanks(p + 1);
        static const QString kDefine = QStringLiteral("define");
        if (QStringView(text).mid(p, kDefine.size()) != kDefine)
            continue;
        p += kDefine.size();
        const qsizetype rest = skipBlanks(p);
        if (rest == p || rest >= text.size())
            continue;  // "#defined" or a define without a name
        definitions << text.mid(rest);
    }
    // The commands run only after all lines are read, so the scan does not depend on what they do.
    for (const QString &d : definitions)
        viExecuteExCommand(*m_vi, QStringLiteral("define ") + d);
    return int(definitions.size());
}

// Sorts the selected lines, or the whole document when fewer than two are selected. A box
// selection sorts its rows by the text from its left column on; otherwise the key starts at column
// 0.
bool CEditOps::sortSelectedLines(bool ascending)
{
    CViewLineMgr *m = lineMgr();
    if (!m || !isEditable())
        return false;
    int first = 1, last = m->lineCount(), keyColumn = 0;
    if (m_core->selectionKind == SelectionBox) {
        int right;
        getBoxRect(first, last, keyColumn, right);
    } else if (!m_core->getSelectedLines(first, last) || first == last) {
        // getSelectedLines may have written a single line into both variables, so the full range
        // is set again.
        first = 1;
        last = m->lineCount();
    }
    // The end is exclusive here. When the sort reports false, afterEdit is skipped.
    if (!m->sortLines(ascending, first, last + 1, keyColumn))
        return false;
    afterEdit();
    return true;
}

// Reverses the selected lines, or the whole document when fewer than two are selected. A document
// of one line has nothing to reverse.
bool CEditOps::reverseSelectedLines()
{
    CViewLineMgr *m = lineMgr();
    if (!m || !isEditable())
        return false;
    int first = 1, last = m->lineCount();
    if (!m_core->getSelectedLines(first, last) || first == last) {
        first = 1;
        last = m->lineCount();
    }
    if (last <= first)
        return false;
    m->reverseLines(first, last + 1);
    afterEdit();
    return true;
}

// Removes document lines that consist of a line end alone. Lines holding blanks stay, as does a
// last line without a line end. Works on the selected lines, or on the whole document.
void CEditOps::deleteEmptyLines()
{
    CViewLineMgr *m = lineMgr();
    const CEngineLines *e = m ? m->engineLines() : nullptr;
    if (!e || !isEditable())
        return;
    int first = 1, last = e->lineCount();
    int lf, ll;
    if (m_core->getSelectedLines(lf, ll)) {
        // A partly selected wrapped line counts as a whole: the layout range is widened to its
        // first and last segment before it is turned into document lines.
        first = m->logicalLineOf(m->firstSegmentOf(lf));
        last = m->logicalLineOf(m->lastSegmentOf(ll));
        m_core->cancelSelection();
    }
    {
        CUndoStep step(*this);
        // Document line numbers are used because removing a line renumbers the layout lines.
        for (int line = std::min(last, e->lineCount()); line >= first && line >= 1;) {
            int len = 0, content = 0;
            const QChar *t = e->getLineText(line, len, content);
            // A length above 0 with no content means just a line end.
            if (t && len > 0 && content == 0) {
                // The line and its line end.
                SLayoutPos from = m->toLayout(STextPos(line, 0));
                const SLayoutPos to = line < e->lineCount() ? m->toLayout(STextPos(line + 1, 0)) : m->endPos();
                const int before = e->lineCount();
                if (m->deleteText(from, to) && e->lineCount() < before && line <= e->lineCount())
                    continue;  // the same line number again
            }
            --line;
        }
    }
    // The deletions may have removed the first line of the range itself, so the caret's target is
    // held inside what remains.
    const int target = std::min(first, std::max(1, e->lineCount()));
    m_core->setCursorPos(std::min(m->toLayout(STextPos(target, 0)), m->endPos()));
    m_core->updateScrollBars();
    afterEdit();
}

// Puts begin in front of and end behind each document line of the selection, or of the whole
// document. A wrapped line gets each text once, at its outer ends.
bool CEditOps::insertAtLineEnds(const QString &begin, const QString &end)
{
    CViewLineMgr *m = lineMgr();
    if (!m || !isEditable() || (begin.isEmpty() && end.isEmpty()))
        return false;
    int first = 1, last = m->lineCount();
    if (m_core->selectionKind == SelectionStream) {
        const SLayoutPos s = m_core->getSelStart(), t = m_core->getSelEnd();
        first = s.line;
        last = t.offset == 0 && t.line != 1 ? t.line - 1 : t.line;
        last = std::max(first, last);
    }
    first = m->firstSegmentOf(first);
    last = m->lastSegmentOf(std::min(last, m->lineCount()));
    m_core->cancelSelection();
    {
        CUndoStep step(*this);
        for (int line = last; line >= first; --line) {
            // The end text goes in before the begin text, as an inserted prefix would move the
            // line's end. It is placed at the end of the content, in front of the newline.
            if (!end.isEmpty() && m->isSegmentEnd(line)) {
                const QChar *text = nullptr, *contentEnd = nullptr;
                int len = 0;
                if (m->getLineTrimmed(line, text, len, contentEnd)) {
                    SLayoutPos p(line, int(contentEnd - text));
                    m->insertText(p, end);
                }
            }
            if (!begin.isEmpty() && m->isSegmentStart(line)) {
                SLayoutPos p(line, 0);
                m->insertText(p, begin);
            }
        }
    }
    m_core->selectLines(first, last, true);
    m_core->setCursorPos(SLayoutPos(first, 0));
    afterEdit();
    return true;
}

// Turns the line breaks made by wrapping into real newlines, so it applies in layout mode only.
// Returns whether at least one was inserted.
bool CEditOps::convertLayoutNewlines()
{
    CViewLineMgr *m = lineMgr();
    if (!m || !isEditable() || !m->isLayoutMode())
        return false;
    // The last layout line has no wrap behind it and is left out.
    int first = 1, last = m->lineCount() - 1;
    if (m_core->selectionKind == SelectionStream) {
        const SLayoutPos s = m_core->getSelStart(), t = m_core->getSelEnd();
        first = s.line;
        last = t.offset != 0 ? t.line : t.line - 1;
    }
    const QString nl = newline();
    const bool indent = settingOn(GB::indentToSpace);
    bool changed = false;
    {
        CUndoStep step(*this);
        for (int line = std::min(last, m->lineCount()); line >= first && line >= 1; --line) {
            // A line that ends its document line already has a real end.
            if (m->isSegmentEnd(line) || line >= m->lineCount())
                continue;
            const QChar *text = nullptr;
            int len = 0;
            if (!m->getLine(line, text, len))
                continue;
            QString add = nl;
            // The hanging indent of the following line is kept as spaces. It is read before the
            // newline goes in, because that line stops being a continuation afterwards: an indent
            // of 4 adds the newline and four spaces.
            if (indent)
                add += QString(std::max(0, m->lineIndent(line + 1)), QChar(u' '));
            SLayoutPos p(line, len);
            m->insertText(p, add);
            changed = true;
        }
    }
    afterEdit();
    return changed;
}

// Gives the line ends of the selected lines, or of the whole document, the form newlineText. An
// empty text is refused, as it would join the lines.
void CEditOps::changeNewlines(const QString &newlineText)
{
    CViewLineMgr *m = lineMgr();
    const CEngineLines *e = m ? m->engineLines() : nullptr;
    if (!e || newlineText.isEmpty() || !isEditable())
        return;
    int first, last;
    commandLines(first, last);
    const int lf = m->logicalLineOf(m->firstSegmentOf(std::max(1, first)));
    const int ll = m->logicalLineOf(m->lastSegmentOf(std::min(last, m->lineCount())));
    CUndoStep step(*this);
    for (int line = ll; line >= lf; --line) {
        int len = 0, content = 0;
        const QChar *t = e->getLineText(line, len, content);
        if (!t)
            continue;
        // Skips a line without a line end, which must not gain one, and a line that already has
        // the wanted form.
        if (content == len || QStringView(t + content, len - content) == newlineText)
            continue;
        SLayoutPos ne;
        // The replaced range is the line end alone, from the end of the content to the start of
        // the next line or the end of the document.
        m->replaceText(m->toLayout(STextPos(line, content)),
                       line < e->lineCount() ? m->toLayout(STextPos(line + 1, 0)) : m->endPos(),
                       ne,
                       newlineText);
    }
    if (m_host)
        m_host->redraw();
}

namespace {

// The new text of a span whose leading and trailing blanks (plus extra free
// columns) are shared out by the alignment; false when it stays.
bool alignSpan(const QString &span, int extra, int type, bool writeTrailing, QString &out)
{
    int lead = 0;
    while (lead < span.size() && span[lead] == QChar(u' '))
        ++lead;
    int trail = 0;
    // The bound keeps a span made of spaces from being counted twice: they are all lead, and trail
    // stays 0.
    while (trail < span.size() - lead && span[span.size() - 1 - trail] == QChar(u' '))
        ++trail;
    const int g = lead + trail + extra;
    const int h = type == CEditOps::AlignLeft ? 0 : type == CEditOps::AlignCenter ? g / 2 : g;
    if (lead == h)
        return false;
    out = QString(h, QChar(u' ')) + span.mid(lead, span.size() - lead - trail);
    if (writeTrailing)
        out += QString(g - h, QChar(u' '));
    return true;
}

// The ruled-line elements around the caret on its line: the nearest one
// left of it and the next at or after it.
bool ruledCellAroundCaret(const CViewLineMgr &m, const SLayoutPos &caret, SLayoutPos &left, SLayoutPos &right)
{
    const QChar *text = nullptr;
    int len = 0;
    if (!m.getLine(caret.line, text, len))
        return false;
    int l = std::min(caret.offset, len) - 1;
    while (l >= 0 && !isRuledElement(text[l]))
        --l;
    if (l < 0 || !nextRuledPos(m, caret, right))
        return false;
    left = SLayoutPos(caret.line, l);
    return true;
}

}  // namespace

// Outside layout mode and without a box there must be a ruled cell with at least two characters
// inside: elements at offsets 3 and 6 enclose 4 and 5. A single character would have no room to
// move.
bool CEditOps::canAlign() const
{
    CViewLineMgr *m = lineMgr();
    if (!m || !isEditable())
        return false;
    if (m->isLayoutMode() || m_core->selectionKind == SelectionBox)
        return true;
    SLayoutPos left, right;
    return ruledCellAroundCaret(*m, m_core->getCursorPos(), left, right) && right.offset - left.offset > 2;
}

// Aligns within the first frame that applies: the columns of a box selection, the ruled cell
// around the caret, or the wrap width for whole lines. With no frame it returns false.
bool CEditOps::alignLines(int type)
{
    CViewLineMgr *m = lineMgr();
    if (!m || !isEditable())
        return false;
    SLayoutPos left, right;
    if (m_core->selectionKind == SelectionBox) {
        int first, last, leftColumn, rightColumn;
        getBoxRect(first, last, leftColumn, rightColumn);
        // The right bound is exclusive and is cut to the wrap width, so padding does not push text
        // past the edge.
        int bound = rightColumn + 1;
        if (m->isLayoutMode() && m->getWrapWidth() > 0)
            bound = std::min(bound, m->getWrapWidth() + 1);
        bool changed = false;
        CUndoStep step(*this);
        for (int line = last; line >= first; --line) {
            const QChar *text = nullptr, *contentEnd = nullptr;
            int len = 0;
            if (!m->getLineTrimmed(line, text, len, contentEnd))
                continue;
            int lc = leftColumn, rc = bound;
            const int a = m->columnToOffset(line, lc);
            // The call can lower rc when the line ends short of the box. The max keeps the span
            // from having a negative length when the line ends left of it.
            const int b = std::max(a, m->columnToOffset(line, rc));
            const int content = int(contentEnd - text);
            // The columns a short line lacks join the space to share: bound 21 with rc at 15 gives
            // 6.
            const int extra = rc < bound ? bound - rc : 0;
            const QString span = QString(text + a, b - a);
            if (span.count(QChar(u' ')) == span.size() && extra == 0)
                continue;
            if (span.trimmed().isEmpty())
                continue;
            QString out;
            // Trailing spaces are written only if text follows the box on this line, where they
            // keep that text in its column.
            if (!alignSpan(span, extra, type, b < content, out))
                continue;
            SLayoutPos ne;
            m->replaceText(SLayoutPos(line, a), SLayoutPos(line, b), ne, out);
            changed = true;
        }
        afterEdit();
        return changed;
    }
    if (m_core->selectionKind == SelectionNone && ruledCellAroundCaret(*m, m_core->getCursorPos(), left, right)) {
        const SLayoutPos from(left.line, left.offset + 1);
        if (right < from)
            return false;
        QString span;
        m->getText(from, right, span);
        QString out;
        // With no extra and the trailing spaces written, the span keeps its length, so the
        // right-hand element stays in place.
        if (!alignSpan(span, 0, type, true, out))
            return false;
        return replaceRange(from, right, out, nullptr, true);
    }
    if (!m->isLayoutMode())
        return false;
    int first = m_core->getCursorPos().line, last = first;
    m_core->getSelectedLines(first, last);
    m_core->cancelSelection();
    const int width = m->getWrapWidth();
    bool changed = false;
    CUndoStep step(*this);
    for (int line = last; line >= first; --line) {
        const QChar *text = nullptr, *contentEnd = nullptr;
        int len = 0;
        if (!m->getLineTrimmed(line, text, len, contentEnd) || contentEnd == text + len)
            continue;  // a wrapped segment, or the last line without a line end
        const int content = int(contentEnd - text);
        const int endColumn = m->offsetToColumn(line, content);
        // The free columns up to the wrap width: with width 80 and endColumn 71 it is 10. A line
        // already beyond the width gets none.
        const int extra = endColumn <= width ? width - endColumn + 1 : 0;
        QString out;
        if (!alignSpan(QString(text, content), extra, type, true, out))
            continue;
        SLayoutPos ne;
        m->replaceText(SLayoutPos(line, 0), SLayoutPos(line, content), ne, out);
        changed = true;
    }
    afterEdit();
    return changed;
}

// ---------------------------------------------------------------- dispatch

bool CEditOps::runEditCommand(int id)
{
    switch (id) {
    case ID_EDIT_COPY:
    case ID_EDIT_COPY_APPEND:
        copyToClipboard(id == ID_EDIT_COPY_APPEND);
        return true;
    case ID_EDIT_CUT:
        cutToClipboard();
        return true;
    // Deletes only after the text has reached the clipboard, so a failed copy loses nothing.
    case ID_EDIT_CUT_APPEND:
        if (copyToClipboard(true))
            deleteForward(1, false, false);
        return true;
    case ID_EDIT_PASTE:
        // A selection the paste replaces is not copied to the clipboard.
        if (isEditable()) {
            // The flag must cover the paste alone, so it is cleared as soon as the paste returns.
            pasteInProgress = true;
            pasteClipboard(false);
            pasteInProgress = false;
        }
        return true;
    case ID_EDIT_PASTE_QUOTED:
        pasteClipboard(true);
        return true;
    case ID_INSERT_DATE_FORMAT1:
    case ID_INSERT_DATE_FORMAT2:
    case ID_INSERT_DATE_FORMAT3:
    case ID_INSERT_DATE:
    case ID_INSERT_TIME:
        // The time is left out of the vi insertion record, unlike the dates.
        insertDateTime(dateCommandFormat(id), id != ID_INSERT_TIME);
        return true;
    case ID_INSERT_ENTITY_LT:
        insertString(QStringLiteral("&lt;"), true, MergeNone, false);
        return true;
    case ID_INSERT_ENTITY_GT:
        insertString(QStringLiteral("&gt;"), true, MergeNone, false);
        return true;
    case ID_INSERT_ENTITY_QUOT:
        insertString(QStringLiteral("&quot;"), true, MergeNone, false);
        return true;
    case ID_INSERT_ENTITY_AMP:
        insertString(QStringLiteral("&amp;"), true, MergeNone, false);
        return true;
    case ID_NEXT_LINE_BULLET:
        insertNextListItem();
        return true;
    case ID_INCREMENT:
        incrementAtCaret(1);
        return true;
    case ID_DEFINE_REGISTER:
        registerSelectedDefines();
        return true;
    case ID_COPY_FIELD_FROM_LINE_ABOVE:
        if (isEditable())
            insertFieldFromAbove(QStringLiteral(",\t"));
        return true;
    case ID_DELETE_WORD_END:
        deleteToWordEnd();
        return true;
    case ID_DELETE_TO_LINE_END:
        deleteToLineEnd();
        return true;
    case ID_DELETE_WORD_START:
        deleteFromWordStart();
        return true;
    case ID_DELETE_TO_LINE_START:
        deleteToLineStart();
        return true;
    case ID_DELETE:
        deleteForward(1, false, false);
        return true;
    case ID_DELETE_LINE:
        deleteOneLine();
        return true;
    case ID_SORT_ASCENDING:
    case ID_SORT_DESCENDING:
        sortSelectedLines(id == ID_SORT_ASCENDING);
        return true;
    case ID_REVERSE_LINES:
        reverseSelectedLines();
        return true;
    case ID_DELETE_EMPTY_LINES:
        deleteEmptyLines();
        return true;
    case ID_CONVERT_LAYOUT_BREAKS:
        convertLayoutNewlines();
        return true;
    case ID_ALIGN_LEFT:
    case ID_ALIGN_CENTER:
    case ID_ALIGN_RIGHT:
        // Relies on the three ids being consecutive and in the order of the Align values, with
        // left as 0.
        alignLines(id - ID_ALIGN_LEFT);
        return true;
    case ID_REFLOW: {
        int first, last;
        commandLines(first, last);
        const int width = settingInt(GI::fillColumn);
        // The end is exclusive here, while renumber below takes the last line itself.
        reflowParagraph(first, last + 1, width);
        return true;
    }
    case ID_RENUMBER: {
        int first, last;
        commandLines(first, last);
        renumber(first, last, 1, 1, false);
        return true;
    }
    default:
        // The ten ids are consecutive and map to the numbers 1 to 10 that insertShortText expects.
        if (id >= ID_SHORT_TEXT_1 && id <= ID_SHORT_TEXT_10) {
            insertShortText(id - ID_SHORT_TEXT_1 + 1);
            return true;
        }
        return false;
    }
}

// The formats use strftime notation; only ID_INSERT_DATE follows the user's setting. An id that is
// no date command gives an empty format.
QString CEditOps::dateCommandFormat(int id) const
{
    switch (id) {
    case ID_INSERT_DATE_FORMAT1:
        return QStringLiteral("%y/%m/%d");
    case ID_INSERT_DATE_FORMAT2:
        return QStringLiteral("%m/%d");
    case ID_INSERT_DATE_FORMAT3:
        return QStringLiteral("%d-%b-%Y");
    case ID_INSERT_DATE:
        return settingString(GS::dateFormat);
    case ID_INSERT_TIME:
        return QStringLiteral("%H:%M:%S");
    default:
        return QString();
    }
}

// Returns 1 for enabled, 0 for disabled and -1 when the id is not handled here or there is no
// document. Many entries stay enabled on a read-only document, where the commands themselves
// refuse.
int CEditOps::editCommandEnabled(int id) const
{
    CViewLineMgr *m = lineMgr();
    if (!m)
        return -1;
    switch (id) {
    case ID_EDIT_COPY_APPEND:
    case ID_EDIT_CUT_APPEND:
        return m_core->selectionKind == SelectionStream;
    case ID_EDIT_COPY:
    case ID_EDIT_CUT:
    case ID_EDIT_PASTE:
    case ID_EDIT_PASTE_QUOTED:
        return 1;
    // Enabled only with two or more lines selected, or box rows for sorting. This is narrower than
    // the commands, which fall back to the whole document when run without such a selection.
    case ID_SORT_ASCENDING:
    case ID_SORT_DESCENDING:
    case ID_REVERSE_LINES: {
        if (m_core->selectionKind == SelectionBox && id != ID_REVERSE_LINES) {
            int first, last, left, right;
            getBoxRect(first, last, left, right);
            return last > first;
        }
        int first, last;
        return m_core->getSelectedLines(first, last) && last > first;
    }
    case ID_CONVERT_LAYOUT_BREAKS:
        return m->isLayoutMode() && m_core->selectionKind != SelectionBox;
    case ID_ALIGN_LEFT:
    case ID_ALIGN_CENTER:
    case ID_ALIGN_RIGHT:
        return canAlign();
    case ID_DELETE_WORD_END:
    case ID_DELETE_TO_LINE_END:
    case ID_DELETE_WORD_START:
    case ID_DELETE_TO_LINE_START:
    case ID_DELETE:
    case ID_DELETE_LINE:
    case ID_DELETE_EMPTY_LINES:
    case ID_REFLOW:
    case ID_RENUMBER:
        return 1;
    case ID_INSERT_DATE_FORMAT1:
    case ID_INSERT_DATE_FORMAT2:
    case ID_INSERT_DATE_FORMAT3:
    case ID_INSERT_DATE:
    case ID_INSERT_TIME:
    case ID_INSERT_ENTITY_LT:
    case ID_INSERT_ENTITY_GT:
    case ID_INSERT_ENTITY_QUOT:
    case ID_INSERT_ENTITY_AMP:
    case ID_NEXT_LINE_BULLET:
    case ID_COPY_FIELD_FROM_LINE_ABOVE:
    case ID_INCREMENT:
    case ID_DEFINE_REGISTER:
        return 1;
    default:
        // An empty entry is disabled. Since shortTextOf picks its table by the selection, the
        // state can change when text is selected.
        if (id >= ID_SHORT_TEXT_1 && id <= ID_SHORT_TEXT_10)
            return !shortTextOf(id - ID_SHORT_TEXT_1 + 1).isEmpty();
        return -1;
    }
}
