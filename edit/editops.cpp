/*
 * Carries out a view's edits: inserting, replacing, deleting and overwriting text, opening and
 * deleting lines, editing boxes, and undoing. Most operations first ask isEditable, then change
 * the text through the line manager in layout positions, and finally place the caret and have the
 * host redraw. Where the keisenProtect setting is on, several of them widen the edit to the next
 * ruled element and adjust the blanks before it, so that it keeps its column. The host and the vi
 * engine may be null and are tested before use. The open-line methods also note the indent they
 * typed in the vi engine.
 */
#include "edit/editops.h"
#include "engine/undo.h"
#include "settings/globalindex.h"
#include "view/layoutpos.h"

#include "edit/editglobals.h"
#include "edit/ruledline.h"
#include "edit/viengine.h"
#include "engine/charwidth.h"
#include "engine/delayedread.h"
#include "engine/engineedit.h"
#include "engine/marks.h"
#include "settings/typevalues.h"
#include "view/viewcore.h"

#include <algorithm>
#include <climits>
#include <cstring>

CEditOps::CEditOps(IViHost *host, CViewCore *core, CViEngine *vi) : m_host(host), m_core(core), m_vi(vi) {}

// A true result also means that the line manager exists, so methods that have passed this test use
// lineMgr() without checking it again. With a host its answer decides; the engine's state is asked
// only without one.
bool CEditOps::isEditable() const
{
    if (!m_core || !m_core->lineMgr)
        return false;
    if (m_host)
        return m_host->isEditable();
    const CEngineState *e = m_core->engineState();
    return e && e->isEditable();
}

CViewLineMgr *CEditOps::lineMgr() const
{
    return m_core ? m_core->lineMgr.get() : nullptr;
}

// Without a vi engine the option's built-in default applies, so the edits work in a view that has
// none.
bool CEditOps::settingOn(int index) const
{
    return m_vi ? m_vi->gbool(index) : CViOptions::defaultBool(index);
}

// Acts on the value 0 alone, and only when there is a host.
void CEditOps::comparisonRule()
{
    // editAtDiff "clear": an edit ends the comparison the view takes part in.
    const int value = m_vi ? m_vi->genum(GE::editAtDiff) : editAtDiffValue();
    if (value == 0 && m_host)
        m_host->endCompare();
}

// Returns false when no ruled element follows the position. Otherwise element receives its place
// and tail the text up to it, which is empty when the element starts right at the position.
bool CEditOps::blanksTail(const SLayoutPos &at, SLayoutPos &element, QString &tail) const
{
    CViewLineMgr *m = lineMgr();
    if (!m || !nextRuledPos(*m, at, element))
        return false;
    tail.clear();
    if (at < element)
        m->getText(at, element, tail);
    return true;
}

// Counts characters, not columns, so a tab uses up one of the count. It stops at the first other
// character: "ab  " with a count of 5 becomes "ab".
void CEditOps::dropTrailingBlanks(QString &tail, int most)
{
    while (most > 0 && !tail.isEmpty() && (tail.back() == QChar(u' ') || tail.back() == QChar(u'\t'))) {
        tail.chop(1);
        --most;
    }
}

void CEditOps::afterEdit()
{
    if (!m_host)
        return;
    m_host->ensureCursorVisible();
    m_host->redraw();
}

QString CEditOps::newline() const
{
    const CEngineLines *e = m_core ? m_core->engineLines() : nullptr;
    return e ? e->newlineString() : QStringLiteral("\n");
}

void CEditOps::toDocumentNewlines(QString &text) const
{
    const QString nl = newline();
    if (nl == QLatin1String("\n") || !text.contains(QChar(u'\n')))
        return;
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Converts a bare "\n" only. In a document with "\r\n" line ends, "a\nb\r\nc" becomes
        // "a\r\nb\r\nc", and the pair that was already there does not get a second "\r".
        if (c == QChar(u'\n') && (i == 0 || text[i - 1] != QChar(u'\r')))
            out += nl;
        else
            out += c;
    }
    text = out;
}

QString CEditOps::leadingBlanks(QStringView text)
{
    int n = 0;
    while (n < text.size() && (text[n] == QChar(u' ') || text[n] == QChar(u'\t')))
        ++n;
    return text.left(n).toString();
}

// Gives the whole logical line even when asked with a later segment of a wrapped line. The result
// is a copy, so a caller may go on using it while it edits the text.
QString CEditOps::logicalLineText(int layoutLine) const
{
    CViewLineMgr *m = lineMgr();
    if (!m)
        return QString();
    const STextPos p = m->toLogical(SLayoutPos(layoutLine, 0));
    const CEngineLines *e = m->engineLines();
    const QStringView t = e ? e->lineContent(p.line) : QStringView();
    return t.toString();
}

void CEditOps::pushPositionHistory()
{
    // Positions in an output document are not recorded.
    if (!m_core || !m_core->lineMgr || (m_host && m_host->isOutputDocument()))
        return;
    const CEngineState *e = m_core->engineState();
    if (!e)
        return;
    // The history takes the logical position, which does not depend on how lines are wrapped or
    // folded.
    const STextPos p = m_core->lineMgr->toLogical(m_core->getCursorPos());
    const QString path = e->filePath().isEmpty() && m_host ? m_host->documentTitle() : e->filePath();
    ::pushPositionHistory(p, path, m_core->getEngine());
}

// Takes one of three ways: a stream selection is replaced, text in front of a ruled line is
// written over the blanks there, and other text is simply inserted.
void CEditOps::insertString(const QString &text, bool moveCaret, int mergeKind, bool keepUnmarked)
{
    if (!isEditable())
        return;
    pushPositionHistory();
    CViewLineMgr *m = lineMgr();
    if (m_core->selectionKind == SelectionStream) {
        // The ends are read before the selection is cancelled, because the replacement still needs
        // them.
        const SLayoutPos from = m_core->getSelStart(), to = m_core->getSelEnd();
        m_core->cancelSelection();
        QString removed;
        replaceRange(from, to, text, &removed, false, mergeKind);
        if (m_vi && m_vi->gbool(GB::copyYBDeletedStr)) {
            // The removed text is stored as kind 1 when both ends lie at the start of a line,
            // which means it consists of whole lines.
            m_vi->setCurrentRegisterKind(from.offset == 0 && to.offset == 0 ? 1 : 0);
            m_vi->storeToRegister(removed);
            // During a paste the clipboard is left as it is, so the replaced text does not take
            // the place of what is being pasted.
            if (m_vi->gbool(GB::commonCbYb) && m_host && !pasteInProgress)
                m_host->setClipboardText(removed, ClipboardPlain);
        }
        comparisonRule();
        return;
    }
    SLayoutPos p = m_core->getCursorPos();
    SLayoutPos element;
    QString tail;
    if (!isOutputDocument() && settingOn(GB::keisenProtect) && !text.contains(QChar(u'\n'))
        && blanksTail(p, element, tail)) {
        // Typing in front of a ruled line eats the blanks before it, so the
        // line keeps its column while there are blanks to eat.
        dropTrailingBlanks(tail, getRangeWidth(text.constData(), text.constData() + text.size()));
        SLayoutPos ne;
        // Rewrites the stretch from the caret to the ruled element in one step: "ab" typed before
        // four blanks and a ruled line writes "ab" and two blanks.
        if (!m->replaceText(p, element, ne, text + tail))
            return;
        // The end that replaceText reports lies behind the remaining blanks, so the caret's place
        // is worked out from the length of the text.
        p.offset += int(text.size());
    } else if (!m->insertText(p, text, mergeKind, keepUnmarked)) {
        return;
    }
    m_core->selectionKind = SelectionNone;
    if (moveCaret)
        m_core->setCursorPos(p);
    afterEdit();
    comparisonRule();
}

// A length of zero or less means that the characters end with a zero unit, and they are counted
// here. A null pointer then gives an empty string.
void CEditOps::insertChars(const QChar *chars, int length, bool moveCaret, int mergeKind)
{
    if (length <= 0) {
        length = 0;
        while (chars && chars[length] != QChar(0))
            ++length;
    }
    insertString(QString(chars, length), moveCaret, mergeKind, false);
}

void CEditOps::insertAt(const SLayoutPos &pos, const QString &text)
{
    if (!m_core)
        return;
    // A selection left standing would make insertString replace it instead of inserting at the
    // given position.
    m_core->cancelSelection();
    m_core->setCursorPos(pos);
    insertString(text, true, MergeNone, false);
}

void CEditOps::appendText(const QString &text)
{
    if (CViewLineMgr *m = lineMgr())
        m->appendText(text);
}

// The plain replacement: it places the caret and redraws, but leaves ruled lines, the position
// history and the comparison to its caller. When false is returned the caret has not been moved.
bool CEditOps::replaceText(const SLayoutPos &from, const SLayoutPos &to, const QString &text, QString *removedOut,
                           bool caretAtStart, int mergeKind)
{
    if (!isEditable())
        return false;
    SLayoutPos newEnd;
    if (!lineMgr()->replaceText(from, to, newEnd, text, removedOut, mergeKind))
        return false;
    m_core->setCursorPos(caretAtStart ? from : newEnd);
    afterEdit();
    return true;
}

// Does what replaceText does and also keeps a ruled line to the right in its column, applies the
// comparison rule and records the position. The ruled-line handling needs a range that is not
// empty, lies on one line and gets text without a newline.
bool CEditOps::replaceRange(const SLayoutPos &from, const SLayoutPos &to, const QString &text, QString *removedOut,
                            bool caretAtStart, int mergeKind)
{
    if (!isEditable())
        return false;
    bool ok = false;
    SLayoutPos element;
    QString tail;
    if (from.line == to.line && from < to && settingOn(GB::keisenProtect) && !text.contains(QChar(u'\n'))
        && blanksTail(to, element, tail)) {
        // The element right of the range keeps its column: the difference in
        // length (UTF-16 units) is taken from or given to the blanks before it.
        const int d = (to.offset - from.offset) - int(text.size());
        // Replacing "abcd" by "xy" gives d = 2 and adds two blanks. Replacing "ab" by "wxyz" gives
        // -2 and drops up to two; with fewer blanks to drop, the ruled line moves right.
        if (d < 0)
            dropTrailingBlanks(tail, -d);
        else if (d > 0)
            tail += QString(d, QChar(u' '));
        m_core->cancelSelection();
        ok = replaceText(from, element, text + tail, removedOut, false, mergeKind);
        // replaceText left the caret behind the blanks, so it is set again, to the start or the
        // end of the new text itself.
        if (ok)
            m_core->setCursorPos(SLayoutPos(from.line, from.offset + (caretAtStart ? 0 : int(text.size()))));
    } else {
        ok = replaceText(from, to, text, removedOut, caretAtStart, mergeKind);
    }
    comparisonRule();
    pushPositionHistory();
    return ok;
}

bool CEditOps::deleteRange(const SLayoutPos &from, const SLayoutPos &to, bool toRegister, bool clampToLastChar,
                           bool keepCursor, bool lineWise)
{
    if (!isEditable() || from == to)
        return false;
    // The yank has to come before the deletion, while the range still holds its text.
    if (toRegister && m_vi)
        m_vi->yankRange(from, to, lineWise, false);
    CViewLineMgr *m = lineMgr();
    SLayoutPos element;
    QString tail;
    // (The ruled line after the range is looked for first: most lines have
    // none, and then the range need not be read.)
    if (settingOn(GB::keisenProtect) && from.line == to.line && from < to && blanksTail(to, element, tail)
        && !isAllRuled(*m, from, to)) {
        QString deleted;
        m->getText(from, to, deleted);
        // When the deleted text ends in a blank right in front of the ruled element, the ordinary
        // deletion below runs. That way the ruled line can be drawn to the left by deleting the
        // blanks before it.
        if (!(to == element && deleted.endsWith(QChar(u' ')))) {
            // Blanks as wide as the deleted text keep the ruled line in place.
            const int width = getRangeWidth(deleted.constData(), deleted.constData() + deleted.size());
            // The width counts columns, so a deleted character two columns wide is made up for by
            // two blanks.
            return replaceText(from, element, tail + QString(width, QChar(u' ')), nullptr, true);
        }
    }
    SLayoutPos f = from;
    if (!m->deleteText(f, to, keepCursor))
        return false;
    const SLayoutPos end = m->endPos();
    // After deleting the end of the text the start may lie beyond what is left, so the caret goes
    // no further than the new end.
    SLayoutPos c = from < end ? from : end;
    m_core->setCursorPos(c);
    if (clampToLastChar && m_core->cursor)
        m_core->cursor->clampToLastChar();
    pushPositionHistory();
    afterEdit();
    comparisonRule();
    return true;
}

// Covers count characters from the caret, or as many as the text has when count is zero or less.
// The text goes in whole even if the line ends sooner: "xyz" over a remaining "ab" replaces two
// characters and writes three.
bool CEditOps::overwriteText(const QString &text, int count, QString *removedOut, bool caretAtStart)
{
    if (!isEditable())
        return false;
    if (count <= 0)
        count = int(text.size());
    // The end: count characters right, never past the line end.
    CViewCursor copy = *m_core->cursor;
    const SLayoutPos lineEnd = copy.lineEndPos(false);
    for (int i = 0; i < count && copy.pos() < lineEnd; ++i)
        if (!copy.moveRight(1, true, false))
            break;
    // A step of the walk can end beyond the line end, so the range is cut back to it and the
    // newline stays.
    const SLayoutPos to = lineEnd < copy.pos() ? lineEnd : copy.pos();
    const SLayoutPos from = m_core->getCursorPos();
    if (from == to) {
        // Nothing to cover (at the line end): the text is inserted.
        return replaceText(from, from, text, removedOut, caretAtStart);
    }
    return replaceRange(from, to, text, removedOut, caretAtStart);
}

// Overwrites with several keys at once and reports in covered how many UTF-16 units each key
// replaced: "xyz" over a remaining "ab" gives 1, 1, 0. It returns false without changing anything
// when a ruled line follows the caret.
bool CEditOps::overwriteKeys(QStringView keys, QString &removedOut, std::vector<int> &covered)
{
    if (!isEditable() || keys.isEmpty())
        return false;
    const SLayoutPos from = m_core->getCursorPos();
    SLayoutPos element;
    QString tail;
    if (settingOn(GB::keisenProtect) && blanksTail(from, element, tail))
        return false;
    // Each key covers the character the one before left the caret on, as
    // overwriteText walks it, until the line end.
    CViewCursor walk = *m_core->cursor;
    const SLayoutPos lineEnd = walk.lineEndPos(false);
    covered.assign(size_t(keys.size()), 0);
    const CViewLineMgr *m = lineMgr();
    for (qsizetype i = 0; i < keys.size() && walk.pos() < lineEnd; ++i) {
        const SLayoutPos at = walk.pos();
        if (!walk.moveRight(1, true, false))
            break;
        const SLayoutPos next = lineEnd < walk.pos() ? lineEnd : walk.pos();
        // Measured in logical offsets and before the overwrite, since afterwards the covered
        // characters are gone.
        covered[size_t(i)] = m->toLogical(next).offset - m->toLogical(at).offset;
    }
    return overwriteText(keys.toString(), int(keys.size()), &removedOut, false);
}

void CEditOps::deleteBackward(int count, bool viStyle)
{
    if (!isEditable())
        return;
    if (m_core->selectionKind == SelectionStream) {
        // Visual mode 2 makes the yank line-wise.
        const bool lw = viStyle && m_vi && m_vi->visualMode == 2;
        const SLayoutPos f = m_core->getSelStart(), t = m_core->getSelEnd();
        deleteRange(f, t, viStyle, false, true, lw);
        m_core->selectionKind = SelectionNone;
        return;
    }
    if (m_core->selectionKind == SelectionBox) {
        if (viStyle && m_vi)
            m_vi->yankBox();
        deleteBoxSelection(true);
        if (m_host)
            m_host->setBoxMode(false);
        return;
    }
    CViewCursor c = *m_core->cursor;
    // The copy of the cursor marks the far end of the range while the real caret stays at the near
    // end. If it cannot move left, there is nothing to delete.
    if (!c.moveLeft(count, viStyle, false))
        return;
    deleteRange(c.pos(), m_core->getCursorPos(), viStyle, false, true, false);
}

// A selection takes precedence over count. Without one, vi style stops at the end of the line, and
// the other style leaves the extent of the move to the cursor.
void CEditOps::deleteForward(int count, bool viStyle, bool clampToLastChar)
{
    if (!isEditable())
        return;
    if (m_core->selectionKind == SelectionStream) {
        const bool lw = viStyle && m_vi && m_vi->visualMode == 2;
        const SLayoutPos f = m_core->getSelStart(), t = m_core->getSelEnd();
        deleteRange(f, t, viStyle, clampToLastChar, false, lw);
        m_core->selectionKind = SelectionNone;
        if (m_vi && m_vi->gbool(GB::resetBoxVModeAfterEdit))
            m_vi->visualMode = 0;
        return;
    }
    if (m_core->selectionKind == SelectionBox) {
        deleteBoxSelection(true);
        if (m_host && m_vi && m_vi->gbool(GB::resetBoxVModeAfterEdit))
            m_host->setBoxMode(false);
        return;
    }
    CViewCursor c = *m_core->cursor;
    const SLayoutPos start = c.pos();
    if (viStyle) {
        // Stop at the line end: count characters, not past the content.
        const SLayoutPos end = c.lineEndPos(true);
        for (int i = 0; i < count && c.pos() < end; ++i)
            c.moveRight(1, true, false);
        // If the last step went beyond the end, the walk starts afresh from the caret and goes
        // straight to the line end.
        if (end < c.pos()) {
            c = *m_core->cursor;
            c.moveToLineEnd(true);
        }
    } else {
        c.moveRight(count, false, false);
    }
    // No movement means nothing lies ahead to delete, for instance in vi style at the line end.
    if (c.pos() == start)
        return;
    deleteRange(start, c.pos(), viStyle, clampToLastChar, false, false);
}

// The anchor may lie on any side of the corner, so both directions are sorted. The right column
// still belongs to the box, which is why the callers add 1 to it.
void CEditOps::getBoxRect(int &firstLine, int &lastLine, int &leftColumn, int &rightColumn) const
{
    firstLine = std::min(m_core->boxAnchorLine, m_core->boxCornerLine);
    lastLine = std::max(m_core->boxAnchorLine, m_core->boxCornerLine);
    leftColumn = std::min(m_core->boxAnchorColumn, m_core->boxCornerColumn);
    rightColumn = std::max(m_core->boxAnchorColumn, m_core->boxCornerColumn);
}

// A caller that already has an undo group open passes false for ownUndoGroup.
void CEditOps::blankBoxRegion(int firstLine, int leftColumn, int lastLine, int rightColumn, bool ownUndoGroup)
{
    CViewLineMgr *m = lineMgr();
    if (!m)
        return;
    if (ownUndoGroup)
        m->beginUndoGroup();
    for (int n = firstLine; n <= lastLine; ++n) {
        const QChar *text = nullptr, *contentEnd = nullptr;
        int len = 0;
        if (!m->getLineTrimmed(n, text, len, contentEnd))
            break;
        int lc = leftColumn, rc = rightColumn + 1;
        int a = m->columnToOffset(n, lc);
        int b = m->columnToOffset(n, rc);
        // The end is held to the line's content, which keeps the line end out of the replacement;
        // a line that does not reach the box is skipped.
        b = std::min<int>(b, int(contentEnd - text));
        if (a >= b)
            continue;
        SLayoutPos ne;
        // The box's full width is written even where the line ends inside it: a line covering two
        // of three box columns gets three blanks.
        m->replaceText(SLayoutPos(n, a), SLayoutPos(n, b), ne, QString(rightColumn - leftColumn + 1, QChar(u' ')));
    }
    if (ownUndoGroup)
        m->endUndoGroup();
    afterEdit();
}

void CEditOps::deleteBoxRegion(int firstLine, int leftColumn, int lastLine, int rightColumn, bool ownUndoGroup)
{
    if (!isEditable())
        return;
    CViewLineMgr *m = lineMgr();
    struct Span {
        int line, a, b;
    };
    // The spans are collected before anything is deleted, so their offsets all refer to the
    // unchanged text.
    std::vector<Span> spans;
    for (int n = firstLine; n <= lastLine; ++n) {
        const QChar *text = nullptr, *contentEnd = nullptr;
        int len = 0, indent = 0;
        if (!m->getLineTrimmedAndIndent(n, text, len, contentEnd, indent))
            break;
        // Takes the layout indent out of the box, as those columns hold no text. With indent 4,
        // box columns 2 to 5 give l = 0 and r = 2, so two columns of text are deleted; a box
        // wholly inside the indent gives l == r.
        const int l = std::max(0, leftColumn - indent), r = std::max(0, rightColumn - indent + 1);
        if (l == r)
            continue;
        int lc = l + indent, rc = r + indent;
        const int a = m->columnToOffset(n, lc);
        // columnToOffset changes the column it is given to the one it reached, so the wanted one
        // is kept for the comparison.
        int want = rc;
        int b = m->columnToOffset(n, rc);
        if (rc < want && b < int(contentEnd - text))
            ++b;  // a wide character straddles the right edge
        b = std::min<int>(b, int(contentEnd - text));
        if (a < b)
            spans.push_back({n, a, b});
    }
    if (spans.empty())
        return;
    if (ownUndoGroup)
        m->beginUndoGroup();
    // Goes from the bottom up, so that a deletion does not shift the lines of the spans still to
    // come.
    for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
        SLayoutPos f(it->line, it->a);
        m->deleteText(f, SLayoutPos(it->line, it->b));
    }
    if (ownUndoGroup)
        m->endUndoGroup();
    afterEdit();
}

void CEditOps::deleteBoxSelection(bool ownUndoGroup)
{
    if (!isEditable())
        return;
    int f, l, left, right;
    // The corners are read before the selection is cancelled; afterwards the caret goes to the
    // upper left corner of the box.
    getBoxRect(f, l, left, right);
    m_core->cancelSelection();
    deleteBoxRegion(f, left, l, right, ownUndoGroup);
    m_core->cursor->moveToColumn(f, left, false);
    comparisonRule();
}

// Inserts text at a display column. On a line that ends before the column, pad decides whether the
// gap is filled or the line is left unchanged.
void CEditOps::insertAtColumn(int line, int column, const QString &text, bool pad)
{
    CViewLineMgr *m = lineMgr();
    const QChar *t = nullptr, *contentEnd = nullptr;
    int len = 0;
    if (!m || !m->getLineTrimmed(line, t, len, contentEnd))
        return;
    int col = column;
    int off = m->columnToOffset(line, col);
    QString ins = text;
    if (col < column) {
        if (!pad)
            return;
        // If column 10 is asked for and the line ends at column 7, three blanks go in front of the
        // text, and both are added at the line's end.
        ins = QString(column - col, QChar(u' ')) + text;
        off = int(contentEnd - t);
    }
    SLayoutPos p(line, off);
    m->insertText(p, ins);
}

// Gives the range from the start of the line to the start of the line after the last one counted,
// or to the end of the text. With logical set in layout mode, count is in logical lines: if
// segments 4 to 6 are one line, count 1 from segment 5 gives 4 to 7.
void CEditOps::lineRangeForCount(int line, int count, SLayoutPos &from, SLayoutPos &to, bool logical) const
{
    CViewLineMgr *m = lineMgr();
    const SLayoutPos end = m->endPos();
    if (!m->isLayoutMode() || !logical) {
        from = SLayoutPos(line, 0);
        // Added in 64 bits, since a very large count would overflow an int.
        const qint64 t = qint64(line) + count;
        to = t > end.line ? end : SLayoutPos(int(t), 0);
    } else {
        int first = m->firstSegmentOf(line);
        if (first <= 0)
            first = line;
        from = SLayoutPos(first, 0);
        int n = first;
        for (int i = 0; i < count && n <= m->lineCount(); ++i) {
            const int last = m->lastSegmentOf(n);
            n = (last > 0 ? last : n) + 1;
        }
        to = n > end.line ? end : SLayoutPos(n, 0);
    }
    if (end < to)
        to = end;
}

bool CEditOps::deleteLines(int count)
{
    if (!isEditable())
        return false;
    CViewLineMgr *m = lineMgr();
    SLayoutPos from, to;
    lineRangeForCount(m_core->getCursorPos().line, count, from, to, true);
    const bool endsText = (to.offset != 0 || from == to) && from.line > 1 && !(to < m->endPos());
    if (endsText && m->isFoldedAt(from.line - 1)) {
        // The newline to take ends the last line hidden in the closed fold
        // before the lines: that line is about to end the text, which a fold
        // cannot hold, so the fold opens.
        const int first = m->toLogical(from).line;
        // The first line was noted as a logical line because opening the fold changes the numbers
        // of the layout lines after it; both ends are then worked out anew.
        m->unfoldAt(m->firstSegmentOf(from.line - 1));
        from = m->toLayout(STextPos(first, 0));
        to = m->endPos();
    }
    if (endsText) {
        // The lines end the text: take the newline before them instead.
        CViewCursor c = *m_core->cursor;
        c.moveTo(from.line - 1, 0);
        c.moveToLineEnd(true);
        from = c.pos();
    }
    // Happens when the text is a single empty line.
    if (from == to)
        return false;
    SLayoutPos f = from;
    if (!m->deleteText(f, to))
        return false;
    SLayoutPos c(from.line, 0);
    if (m->endPos() < c)
        c = m->endPos();
    caretAfterLineDelete(!endsText, c.line);
    afterEdit();
    return true;
}

void CEditOps::caretAfterLineDelete(bool leavePastEnd)
{
    if (m_core->cursor)
        caretAfterLineDelete(leavePastEnd, m_core->getCursorPos().line);
}

// Puts the caret on the first non-blank of the line that moved up to the deleted place.
void CEditOps::caretAfterLineDelete(bool leavePastEnd, int line)
{
    CViewLineMgr *m = lineMgr();
    CViewCursor *cursor = m_core->cursor.get();
    if (!m || !cursor)
        return;
    const SLayoutPos end = m->endPos();
    if (leavePastEnd && line > 1 && line >= end.line && end.offset == 0 && m->endsWithNewline())
        line = end.line - 1;
    // Only the line is set here: the move to its first non-blank works out
    // the column (a delete per line of :g places the caret this way each time).
    cursor->line = std::clamp(line, 1, std::max(1, m->displayLineCount()));
    cursor->offset = 0;
    cursor->moveToFirstNonBlank(true);
    cursor->clampToLastChar();
}

bool CEditOps::openLine(int line, bool above)
{
    return above ? openLineAbove(line, line, true) : openLineBelow(line, line, true);
}

// Adds a line after the given one, with the indent worked out from indentLine, and puts the caret
// behind that indent. Both line numbers are brought into range first.
bool CEditOps::openLineBelow(int line, int indentLine, bool byLogical)
{
    if (!isEditable())
        return false;
    CViewLineMgr *m = lineMgr();
    line = std::clamp(line, 1, std::max(1, m->lastLine()));
    indentLine = std::clamp(indentLine, 1, std::max(1, m->lastLine()));
    if (byLogical) {
        // The indent is taken from the first segment and the new line goes after the last, so a
        // wrapped line is not split in the middle.
        indentLine = std::max(1, m->firstSegmentOf(indentLine));
        line = std::max(1, m->lastSegmentOf(line));
    }
    if (m->isFoldedAt(line))
        m->unfoldAt(line);
    QString indent;
    const STypeValues *ts = typeValuesOf(m_core->getTypeSettings());
    if (ts && ts->bools[TB::autoIndent])
        computeAutoIndent(indentLine, -1, indent, true);
    CViewCursor c = *m_core->cursor;
    c.moveTo(line, 0);
    c.moveToLineEnd(true);
    SLayoutPos p = c.pos();
    if (!m->insertText(p, newline() + indent))
        return false;
    // insertText takes p by reference, and the caret goes to the position it hands back.
    m_core->setCursorPos(p);
    if (m_vi) {
        m_vi->autoIndentLine = indent.isEmpty() ? 0 : p.line;
        m_vi->autoIndentText = indent;
    }
    pushPositionHistory();
    afterEdit();
    return true;
}

// Short results are left to Qt. From 2^20 units on, the text is built in one buffer by copying
// what is already there; a negative count gives an empty string.
QString CEditOps::repeatedText(const QString &unit, int times)
{
    const qsizetype n = unit.size() * qsizetype(std::max(times, 0));
    if (n < (qsizetype(1) << 20))
        return unit.repeated(std::max(times, 0));
    QString out(n, Qt::Uninitialized);
    QChar *d = out.data();
    // The advice comes before the first write, because memory pages are assigned when they are
    // first touched.
    adviseHugePages(d, n * qsizetype(sizeof(QChar)));
    std::copy(unit.cbegin(), unit.cend(), d);
    // The filled part doubles with each copy, and the last copy is cut to the rest: a unit of 3
    // repeated 5 times grows through 3, 6, 12 and 15.
    for (qsizetype done = unit.size(); done < n;) {
        const qsizetype k = std::min(done, n - done);
        std::memcpy(static_cast<void *>(d + done), d, size_t(k) * sizeof(QChar));
        done += k;
    }
    return out;
}

// Opens several lines with the same text in a single insertion: for "x", two blanks of indent and
// 3 times it inserts "\n  x\n  x\n  x" in a document with "\n" line ends. It returns false before
// any change where this does not apply, with a selection or a closed fold for instance, and the
// caller has to handle that.
bool CEditOps::openLinesBelowWith(const QString &text, int times, int mergeKind, const QString &lastIndent)
{
    if (!isEditable() || times <= 0 || m_core->selectionKind != SelectionNone)
        return false;
    CViewLineMgr *m = lineMgr();
    const int line =
        std::max(1, m->lastSegmentOf(std::clamp(m_core->getCursorPos().line, 1, std::max(1, m->lastLine()))));
    if (m->isFoldedAt(line))
        return false;
    QString indent;
    const STypeValues *ts = typeValuesOf(m_core->getTypeSettings());
    if (ts && ts->bools[TB::autoIndent])
        computeAutoIndent(m->firstSegmentOf(line), -1, indent, true);
    // One repeated string can serve for the lines only if the indent worked out here is the one
    // the caller expects.
    if (indent != lastIndent)
        return false;
    CViewCursor c = *m_core->cursor;
    c.moveTo(line, 0);
    c.moveToLineEnd(true);
    // insertString works at the caret, so the caret is first moved to the end of the line.
    m_core->setCursorPos(c.pos());
    insertString(repeatedText(newline() + indent + text, times), true, mergeKind, false);
    if (m_vi) {
        m_vi->autoIndentLine = indent.isEmpty() ? 0 : m_core->getCursorPos().line;
        m_vi->autoIndentText = indent;
    }
    return true;
}

bool CEditOps::openLineAbove(int line, int indentLine, bool byLogical)
{
    if (!isEditable())
        return false;
    CViewLineMgr *m = lineMgr();
    indentLine = std::max(1, indentLine);
    // Has to be decided before line is clamped, which would hide that the line lies past the end.
    const bool beyond = line > m->lastLine();
    line = std::clamp(line, 1, std::max(1, m->lastLine()));
    indentLine = std::min(indentLine, std::max(1, m->lastLine()));
    if (byLogical) {
        indentLine = std::max(1, m->firstSegmentOf(indentLine));
        line = std::max(1, m->firstSegmentOf(line));
    }
    QString indent;
    const STypeValues *ts = typeValuesOf(m_core->getTypeSettings());
    if (ts && ts->bools[TB::autoIndent])
        computeAutoIndent(indentLine, -1, indent, false);
    if (m_vi) {
        m_vi->autoIndentLine = indent.isEmpty() ? 0 : line;
        m_vi->autoIndentText = indent;
    }
    SLayoutPos p(line, 0);
    // Past the last line there is nothing to push down, so the newline goes before the indent, at
    // the end of the text.
    if (beyond) {
        p = m->endPos();
        if (!m->insertText(p, newline() + indent))
            return false;
        m_core->setCursorPos(p);
    } else {
        // Inserts through a copy, because p is still needed for the line the caret goes to.
        SLayoutPos q = p;
        if (!m->insertText(q, indent + newline()))
            return false;
        m_core->setCursorPos(SLayoutPos(p.line, 0));
        // The new line holds nothing but its indent, so its end is the place where typing goes on.
        m_core->cursor->moveToLineEnd(true);
    }
    pushPositionHistory();
    if (m_host)
        m_host->redraw();
    return true;
}

// Takes an automatic indent away again if nothing was typed after it. The caret must stand right
// behind the indent on the given line.
bool CEditOps::removeUnusedAutoIndent(int indentLine, const QString &lastIndent)
{
    CViewLineMgr *m = lineMgr();
    if (!m || lastIndent.isEmpty() || !isEditable())
        return false;
    const SLayoutPos caret = m_core->getCursorPos();
    if (caret.line != indentLine || caret.offset != int(lastIndent.size()))
        return false;
    const QChar *t = nullptr, *contentEnd = nullptr;
    int len = 0;
    // The line must consist of exactly that indent; any other content means it is in use.
    if (!m->getLineTrimmed(indentLine, t, len, contentEnd) || QStringView(t, contentEnd - t) != lastIndent)
        return false;
    SLayoutPos from(indentLine, 0);
    if (!m->deleteText(from, caret))
        return false;
    if (CEngineEdit *e = m->engineEdit())
        e->undoManager()->foldDeleteIntoInsert();
    m_core->setCursorPos(SLayoutPos(indentLine, 0));
    afterEdit();
    return true;
}

// Copies the character that stands above the caret by display column, not by offset, so it is the
// right one beside tabs and wide characters too.
bool CEditOps::insertCharFromAbove()
{
    if (!isEditable())
        return false;
    CViewLineMgr *m = lineMgr();
    const SLayoutPos caret = m_core->getCursorPos();
    if (caret.line <= 1)
        return false;
    // columnToOffset writes to its column argument, so it gets a copy.
    const int column = m_core->cursor->column;
    int reached = column;
    const int off = m->columnToOffset(caret.line - 1, reached);
    const QChar *t = nullptr, *contentEnd = nullptr;
    int len = 0;
    if (!m->getLineTrimmed(caret.line - 1, t, len, contentEnd))
        return false;
    if (off >= int(contentEnd - t)) {
        // The line above ends before the column: its line end.
        insertString(newline(), true, MergeNone, false);
        return true;
    }
    // A surrogate pair is two units and one character, so both are copied.
    const int units = (t[off].isHighSurrogate() && off + 1 < int(contentEnd - t)) ? 2 : 1;
    insertString(QString(t + off, units), true, MergeNone, false);
    return true;
}

bool CEditOps::toggleCase(int count)
{
    if (!isEditable())
        return false;
    CViewCursor e = *m_core->cursor;
    const SLayoutPos from = e.pos();
    CViewCursor lineEnd = e;
    lineEnd.moveToLineEnd(false);
    // The walk stops at the end of the line, however large count is.
    for (int i = 0; i < count && e.pos() < lineEnd.pos(); ++i)
        e.moveRight(1, true, false);
    if (lineEnd.pos() < e.pos())
        e = lineEnd;
    if (!(from < e.pos()))
        return false;
    QString t;
    lineMgr()->getText(from, e.pos(), t);
    QString u = t;
    // Each unit is exchanged for one unit and those without case stay, so the length is unchanged
    // and e still marks the right place for the caret.
    for (QChar &ch : u)
        ch = ch.isUpper() ? ch.toLower() : ch.isLower() ? ch.toUpper() : ch;
    // Without letters to change no edit is made, but the caret still moves on and true is
    // returned.
    if (u != t) {
        SLayoutPos ne;
        lineMgr()->replaceText(from, e.pos(), ne, u);
        afterEdit();
    }
    m_core->setCursorPos(e.pos());
    m_core->cursor->clampToLastChar();
    return true;
}

bool CEditOps::undo()
{
    // A long step lets the window paint between its records.
    IViHost *host = m_host;
    const auto pause = [host] {
        if (host)
            host->keepPainting();
    };
    // The order matters: isEditable comes first, as it makes sure that the line manager asked next
    // exists.
    if (!isEditable() || !lineMgr()->canUndo() || !m_core->undo(pause))
        return false;
    afterUndoStep();
    return true;
}

bool CEditOps::redo()
{
    // A long step lets the window paint between its records.
    IViHost *host = m_host;
    const auto pause = [host] {
        if (host)
            host->keepPainting();
    };
    if (!isEditable() || !lineMgr()->canRedo() || !m_core->redo(pause))
        return false;
    afterUndoStep();
    return true;
}

// After an undo or redo step: the top line stays on the text and the view
// shows the caret (the document's modified flag follows the engine itself).
void CEditOps::afterUndoStep()
{
    // The step may have left fewer lines than the number of the one shown at the top.
    if (m_core->topLine() > lineMgr()->lineCount())
        m_core->setTopLine(lineMgr()->lineCount());
    if (m_host) {
        m_host->ensureCursorVisible();
        m_host->redraw();
    }
    comparisonRule();
}

// Each call needs a matching endUndoGroup; for a group that ends with a scope, CUndoStep does the
// pairing.
void CEditOps::beginUndoGroup()
{
    if (CViewLineMgr *m = lineMgr())
        m->beginUndoGroup();
}

void CEditOps::endUndoGroup()
{
    if (CViewLineMgr *m = lineMgr())
        m->endUndoGroup();
}

// Keeps an undo group open for as long as the object lives. The engine is remembered so that the
// destructor closes the group on the same one; without an engine the object does nothing.
CEditOps::CUndoStep::CUndoStep(CEditOps &ops) : m_engine(ops.lineMgr() ? ops.lineMgr()->engineEdit() : nullptr)
{
    if (m_engine) {
        m_engine->beginUndoGroup();
        m_engine->undoManager()->holdGroup();
    }
}

CEditOps::CUndoStep::~CUndoStep()
{
    // Undoes the constructor's two calls in reverse order: the hold is released first, then the
    // group is ended.
    if (m_engine) {
        m_engine->undoManager()->releaseGroup();
        m_engine->endUndoGroup();
    }
}

// Finds the tag that an end tag typed at the position would close, along with an indent that
// matches it. For "<a><b></b>" it puts "b" on the stack, takes it off at "<b>" and answers "a".
bool CEditOps::findUnclosedTag(const SLayoutPos &layoutPos, QString &name, QString &indent) const
{
    CViewLineMgr *m = lineMgr();
    const CEngineLines *e = m ? m->engineLines() : nullptr;
    if (!e)
        return false;
    const STypeValues *ts = typeValuesOf(m_core->getTypeSettings());
    QStringList ignore;
    if (ts)
        for (const QString &part : ts->strings[TS::ignoreTagList].split(u','))
            ignore << part.trimmed().toLower();
    const STextPos pos = m->toLogical(layoutPos);
    // Read backwards from the character before the position: end tags go
    // on a stack, a start tag takes its end tag off the stack, and the
    // first start tag left without one is the answer.
    std::vector<QString> endTags;
    // insideTag says that a '>' has been read and its '<' is still to come; emptyTag says the same
    // tag ended in "/>". Both stand outside the line loop because a tag may reach over several
    // lines.
    bool insideTag = false, emptyTag = false;
    for (int line = std::min(pos.line, e->lineCount()); line >= 1; --line) {
        const QStringView t = e->lineContent(line);
        // Only '<', '>' and '/' do anything: the walk goes from one to the
        // one before with Qt's search for each, each search going back only
        // past what it found last, so a line is read about once.
        int marks[3] = {INT_MAX, INT_MAX, INT_MAX};
        auto previousMark = [&](int i) {
            static constexpr char16_t kMarks[3] = {u'<', u'>', u'/'};
            int at = -1;
            for (int k = 0; k < 3; ++k) {
                // A mark at or before i is still the nearest one and is kept. A mark that was not
                // found is -1, so it is not searched for again in this line.
                if (marks[k] > i)
                    marks[k] = int(t.left(i + 1).lastIndexOf(QChar(kMarks[k])));
                at = std::max(at, marks[k]);
            }
            return at;
        };
        // A tag's name runs to a blank or '>'. The walk asks from ever
        // earlier places: the first of each at or after the last place
        // asked is kept, and only the units before it are searched.
        const int size = int(t.size());
        // Without a blank or '>' after it, a name runs to the end of the line.
        int ends[3] = {size, size, size};
        int endsFrom = size;
        auto nameAfter = [&](int from) {
            static constexpr char16_t kEnds[3] = {u' ', u'\t', u'>'};
            for (int k = 0; k < 3; ++k)
                if (const qsizetype hit = t.mid(from, endsFrom - from).indexOf(QChar(kEnds[k])); hit >= 0)
                    ends[k] = from + int(hit);
            endsFrom = from;
            return t.mid(from, *std::min_element(ends, ends + 3) - from).toString();
        };
        // On the first line the walk starts at the character before the position, held to the
        // line's length; on earlier lines it starts at the last character.
        int i = (line == pos.line ? std::min(pos.offset, int(t.size())) : int(t.size())) - 1;
        for (; i >= 0 && (i = previousMark(i)) >= 0; --i) {
            const QChar c = t[i];
            const QChar before = i > 0 ? t[i - 1] : QChar();
            if (c == QChar(u'>')) {
                // The ends "%>", "?>" and "->" close something other than a tag, so they do not
                // count as the start of one read backwards.
                if (before == QChar(u'%') || before == QChar(u'?') || before == QChar(u'-'))
                    continue;
                // "</>" has no name and is passed over as a whole: two characters here and the
                // third by the loop's own step.
                if (i >= 2 && before == QChar(u'/') && t[i - 2] == QChar(u'<')) {
                    i -= 2;
                    continue;
                }
                // In "<br/>" the slash is skipped along with the '>', and the tag then neither
                // needs an end tag nor takes one off the stack.
                if (before == QChar(u'/')) {
                    --i;
                    emptyTag = true;
                }
                insideTag = true;
            } else if (c == QChar(u'/') && before == QChar(u'<')) {
                endTags.push_back(nameAfter(i + 1));
                // Steps over the '<' of the end tag, which would otherwise be read as the start of
                // a start tag.
                --i;
                insideTag = false;
            } else if (c == QChar(u'<')) {
                const QChar next = i + 1 < t.size() ? t[i + 1] : QChar();
                if (next == QChar(u'%') || next == QChar(u'?') || next == QChar(u'!'))
                    continue;
                if (!insideTag)
                    return false;  // the position lies inside this tag
                const QString tag = nameAfter(i + 1);
                if (!ignore.contains(tag.toLower()) && !emptyTag) {
                    if (endTags.empty()) {
                        // The type's tab width, else the one the lines are laid out with.
                        const int typeTab = ts ? int(ts->ints[TI::tabWidth]) : 0;
                        const int tab = std::max(1, typeTab > 0 ? typeTab : m->params().tabWidth);
                        int n = 0;
                        // Counts the display columns before the tag: with tab width 8, a tab at
                        // column 3 leads to column 8.
                        for (int k = 0; k < i; ++k)
                            n = t[k] == QChar(u'\t') ? (n / tab + 1) * tab : n + getCharWidth(t[k]);
                        name = tag;
                        // With soft tabs the indent is all blanks. Otherwise column 10 at tab
                        // width 4 gives two tabs and two blanks.
                        indent = ts && ts->bools[TB::softTab]
                                     ? QString(n, QChar(u' '))
                                     : QString(n / tab, QChar(u'\t')) + QString(n % tab, QChar(u' '));
                        return true;
                    }
                    // A start tag that does not match is passed over. In "<p><li></p>" the "li"
                    // leaves the "p" on the stack, and "<p>" then takes it off.
                    if (endTags.back() == tag)
                        endTags.pop_back();
                }
                insideTag = false;
                emptyTag = false;
            }
        }
    }
    return false;
}

// Copies from the line above, starting at the caret's display column, up to the next separator or
// the end of that line. With "," as separator and "foo,bar" above, a caret under the second letter
// inserts "oo".
bool CEditOps::insertFieldFromAbove(const QString &separators)
{
    if (!isEditable())
        return false;
    CViewLineMgr *m = lineMgr();
    const SLayoutPos caret = m_core->getCursorPos();
    if (caret.line <= 1)
        return false;
    int column = m_core->cursor->column;
    const int above = caret.line - 1;
    int want = column;
    const int off = m->columnToOffset(above, want);
    if (want < column)
        return false;  // the line above is shorter
    const QChar *t = nullptr, *contentEnd = nullptr;
    int len = 0;
    if (!m->getLineTrimmed(above, t, len, contentEnd))
        return false;
    const int content = int(contentEnd - t);
    int end = off;
    while (end < content && !separators.contains(t[end]))
        ++end;
    // A separator right above the caret, or the end of that line, leaves nothing to copy.
    if (end == off)
        return false;
    insertString(QString(t + off, end - off), true, MergeNone, false);
    return true;
}
