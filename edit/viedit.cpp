// Editing keys of the vi engine: operators typed as keys, the single-key
// deletes and changes, puts, undo and redo, replace, join, case toggle,
// the '#' prefix, Esc, and the visual-mode entry keys.

#include "edit/viengine.h"

#include "engine/charwidth.h"
#include "settings/cmdids_file.h"
#include "engine/engineedit.h"
#include "engine/linerange.h"
#include "engine/marks.h"
#include "settings/globalindex.h"
#include "view/viewcore.h"

#include <algorithm>

void CViEngine::kOperator(int n)
{
    CViewCore *c = core();
    if (!c)
        return;
    const char16_t key = lastKey;
    CEditOps o = ops();
    if (pendingOperator == key) {
        pendingOperator = 0;
        pendingMotion = 0;
        switch (key) {
        case u'd':
            if (!editable())
                return;
            o.beginUndoGroup();
            yankLines(n, false, true);
            o.deleteLines(n);
            break;
        case u'y':
            yankLines(n, true, false);
            break;
        case u'c':
            changeLines(n);
            break;
        case u'<':
        case u'>': {
            SLayoutPos from, to;
            o.lineRangeForCount(c->getCursorPos().line, n, from, to, true);
            int last = to.line;
            if (to.offset == 0 && last > from.line)
                --last;
            shiftLineRange(from.line, last, key == u'<', 1);
            break;
        }
        default:
            break;
        }
        flags &= ~FlagMoved;
        if (key != u'c')
            flags &= ~FlagIncomplete;
        return;
    }
    if (visualMode || c->selectionKind == SelectionStream) {
        visualOperator(key, n);
        return;
    }
    if (c->selectionKind == SelectionBox && key != u'<' && key != u'>') {
        // A box is the operator's range at once, as a selection is: d and c
        // take it into the register (c then inserts at its top-left corner),
        // y yanks it. Box mode ends. (< and > wait: a ',' after them shifts
        // the cells or arguments of the box.)
        int f, l, left, right;
        o.getBoxRect(f, l, left, right);
        if (key != u'y' && !editable()) {
            c->cancelSelection();
        } else {
            yankBox();
            if (key == u'y') {
                c->cancelSelection();
                c->cursor->moveToColumn(f, left, false);
            } else {
                if (key == u'c')
                    o.beginUndoGroup();
                o.deleteBoxSelection(true);
                if (key == u'c')
                    enterInsertMode(false, false);
            }
        }
        if (view())
            view()->setBoxMode(false);
        return;
    }
    pendingOperator = key;
    flags |= FlagIncomplete;
}

void CViEngine::changeLines(int n)
{
    CViewCore *c = core();
    if (!c || !editable())
        return;
    CEditOps o = ops();
    o.beginUndoGroup();
    const QString blanks = CEditOps::leadingBlanks(o.logicalLineText(c->getCursorPos().line));
    const int line = c->getCursorPos().line;
    CViewLineMgr *m = c->lineMgr.get();
    SLayoutPos from, to;
    o.lineRangeForCount(line, n, from, to, true);
    // Lines that end the text without a line end get none back.
    const bool endsText = !(to < m->endPos()) && !(to.offset == 0 && to.line > from.line);
    SLayoutPos f = from;
    m->deleteText(f, to);
    SLayoutPos p(from.line, 0);
    m->insertText(p, endsText ? blanks : blanks + o.newline());
    c->setCursorPos(SLayoutPos(from.line, int(blanks.size())));
    if (dotReplaying)
        count1 = 1;
    autoIndentLine = 0;
    autoIndentText.clear();
    enterInsertMode(false, false);
}

void CViEngine::kChangeLinesKey(int n)
{
    changeLines(n);
}

void CViEngine::kDeleteChar(int n)
{
    CViewCore *c = core();
    if (c && (visualMode || c->selectionKind == SelectionStream)) {
        visualOperator(u'd', n);
        return;
    }
    if (!editable())
        return;
    ops().deleteForward(n, true, true);
}

// An operator typed in visual mode (or over a stream selection) acts on the
// selection at once and never waits for a motion, also when the selection
// is empty (V on the empty line after a final line end, v on an empty
// text). However it ends (done, refused by a read-only text, nothing
// selected, an error thrown), visual mode ends with it: the guard below is
// the one place that ends it. d, c and y always leave it; the other edits
// (r, < and >) when `resetBoxVModeAfterEdit` is on, as every edit does. c
// leaves the caret in insert mode.
void CViEngine::visualOperator(char16_t key, int n, char16_t replacement)
{
    struct SLeaveVisualMode {
        CViEngine *vi;
        bool always;
        ~SLeaveVisualMode()
        {
            if (always || vi->gbool(GB::resetBoxVModeAfterEdit))
                vi->visualMode = 0;
            if (CViewCore *c = vi->core())
                if (c->selectionKind == SelectionStream)
                    c->cancelSelection();
            if (IViHost *v = vi->view())
                v->modeChanged(vi->mode);
        }
    } leave{this, key == u'd' || key == u'c' || key == u'y' || key == u'Y'};
    CViewCore *c = core();
    // (Key 0: r given Esc, which only ends visual mode.)
    if (!c || key == 0 || (key != u'y' && key != u'Y' && !editable()))
        return;
    CViewLineMgr *m = c->lineMgr.get();
    CEditOps o = ops();
    int first = 0, last = 0;
    const bool lines = visualLines(first, last) || key == u'Y';
    if (lines && key == u'Y' && !visualLines(first, last) && !c->getSelectedLines(first, last))
        first = last = c->getCursorPos().line;
    if (lines && key != u'<' && key != u'>' && key != u'r') {
        // Whole lines. Lines that end the text take the line end before
        // them along, so that the line above becomes the last one (and
        // the empty line after a final line end is a line too).
        const SLayoutPos endPos = m->endPos();
        const bool toEnd = last >= endPos.line;
        const SLayoutPos from(first, 0), to = toEnd ? endPos : SLayoutPos(last + 1, 0);
        QString text;
        m->getText(from, to, text);
        // The empty line after a final line end is one more empty line.
        if (toEnd && (text.isEmpty() || text.endsWith(QChar(u'\n')) || text.endsWith(QChar(u'\r'))))
            text += o.newline();
        std::vector<int> folds;
        m->saveFoldState(folds, from.line, to.line);
        setCurrentRegisterKind(1);
        storeToRegister(text);
        currentFoldRecord() = folds;
        if (registerName == 0 && key != u'y' && key != u'Y')
            pushNumberedRegister(text, 1, folds);
        if (gbool(GB::commonCbYb) && registerName == 0 && view() && from < to)
            o.copyRangeToClipboard(from, to, true);
        message = QStringLiteral("%1 行ヤンクしました。").arg(last - first + 1);
        c->cancelSelection();
        if (key == u'y' || key == u'Y') {
            c->setCursorPos(from);
            return;
        }
        o.beginUndoGroup();
        if (key == u'c') {
            // The lines' text goes; one line stays to type in.
            SLayoutPos lineEnd = to;
            if (!toEnd) {
                CViewCursor t = *c->cursor;
                t.moveTo(last, 0);
                t.moveToLineEnd(true);
                lineEnd = t.pos();
            }
            if (from < lineEnd)
                o.deleteRange(from, lineEnd, false);
            c->setCursorPos(from);
            enterInsertMode(false, false);
            return;
        }
        if (toEnd && first > 1) {
            CViewCursor before = *c->cursor;
            before.moveTo(first - 1, 0);
            before.moveToLineEnd(true);
            o.deleteRange(before.pos(), endPos, false);
            c->setCursorPos(SLayoutPos(first - 1, 0));
        } else {
            if (from < to)
                o.deleteRange(from, to, false);
            c->setCursorPos(SLayoutPos(std::min(first, m->endPos().line), 0));
        }
        c->cursor->moveToFirstNonBlank(true);
        return;
    }
    if (c->selectionKind != SelectionStream && key != u'<' && key != u'>') {
        // Nothing selected: c still starts the insert, the others do
        // nothing.
        if (key == u'c') {
            o.beginUndoGroup();
            enterInsertMode(false, false);
        }
        return;
    }
    switch (key) {
    case u'd':
        o.deleteForward(1, true, true);
        return;
    case u'c':
        o.beginUndoGroup();
        o.deleteForward(1, true, false);
        enterInsertMode(false, false);
        return;
    case u'y': {
        const SLayoutPos f = c->getSelStart(), t = c->getSelEnd();
        yankRange(f, t, false, false);
        c->cancelSelection();
        c->setCursorPos(f);
        return;
    }
    case u'r': {
        const SLayoutPos f = c->getSelStart(), t = c->getSelEnd();
        QString text;
        m->getText(f, t, text);
        for (QChar &q : text)
            if (q != QChar(u'\r') && q != QChar(u'\n'))
                q = QChar(replacement);
        o.beginUndoGroup();
        c->cancelSelection();
        SLayoutPos ne;
        m->replaceText(f, t, ne, text);
        o.endUndoGroup();
        c->setCursorPos(f);
        return;
    }
    case u'<':
    case u'>': {
        if (!lines && !c->getSelectedLines(first, last))
            first = last = c->getCursorPos().line;
        if (!lines) {
            const SLayoutPos e = c->getSelEnd();
            if (c->selectionKind == SelectionStream && e.offset == 0 && e.line > first && last >= e.line)
                last = e.line - 1;
        }
        // The count typed before the operator, else n.
        int digits = 0;
        while (digits < pendingKeys.size() && pendingKeys[digits].isDigit())
            ++digits;
        const int times = digits ? std::min(pendingKeys.left(digits).toInt(), int(kMaxCount)) : n;
        c->cancelSelection();
        shiftLineRange(first, std::max(first, std::min(last, m->lastTextLine())), key == u'<', std::max(times, 1));
        return;
    }
    default:
        return;
    }
}

// Line-wise visual mode (or a selection of whole lines): the lines it
// covers, from the anchor's line to the caret's, the empty line after a
// final line end included when the caret or the anchor stands on it (a
// selection cannot reach into that line: with both on it nothing is
// selected). False for other selections.
bool CViEngine::visualLines(int &first, int &last)
{
    CViewCore *c = core();
    if (!c || (visualMode != 2 && !(c->lineWise && c->selectionKind == SelectionStream)))
        return false;
    if (c->selectionKind == SelectionStream && c->lineWise) {
        first = c->firstSelectedLine;
        last = c->lastSelectedLine;
    } else if (c->selectionKind == SelectionNone) {
        first = last = c->getCursorPos().line;
    } else if (!c->getSelectedLines(first, last)) {
        return false;
    }
    if (first > last)
        std::swap(first, last);
    return first >= 1;
}

void CViEngine::kDeleteBack(int n)
{
    if (!editable())
        return;
    ops().deleteBackward(n, true);
}

void CViEngine::kDeleteToEnd(int)
{
    CViewCore *c = core();
    if (!c || !editable())
        return;
    CEditOps o = ops();
    if (c->selectionKind == SelectionBox) {
        int f, l, left, right;
        o.getBoxRect(f, l, left, right);
        o.beginUndoGroup();
        for (int line = l; line >= f; --line) {
            CViewCursor t = *c->cursor;
            t.moveToColumn(line, left, false);
            if (t.line != line)
                continue;
            CViewCursor e = t;
            e.moveToLineEnd(false);
            if (t.pos() < e.pos()) {
                SLayoutPos a = t.pos();
                c->lineMgr->deleteText(a, e.pos());
            }
        }
        o.endUndoGroup();
        c->cancelSelection();
        if (view())
            view()->redraw();
        return;
    }
    const SLayoutPos end = c->cursor->lineEndPos(true);
    const SLayoutPos from = c->getCursorPos();
    if (from < end) {
        yankRange(from, end, false, false);
        o.deleteRange(from, end, false);
        c->setCursorPos(from);
    }
    if (CViewCursor *v = vc()) {
        *v = *c->cursor;
        if (v->moveLeft(1, true)) {
            *c->cursor = *v;
            flags |= MotionHorizontal;
        }
    }
}

void CViEngine::kChangeToEnd(int)
{
    CViewCore *c = core();
    if (!c || !editable())
        return;
    CEditOps o = ops();
    const SLayoutPos end = c->cursor->lineEndPos(true);
    const SLayoutPos from = c->getCursorPos();
    o.beginUndoGroup();
    if (from < end) {
        yankRange(from, end, false, false);
        o.deleteRange(from, end, false);
        c->setCursorPos(from);
    }
    autoIndentLine = 0;
    enterInsertMode(false, false);
}

void CViEngine::kUndo(int n)
{
    CEditOps o = ops();
    for (int i = 0; i < n; ++i)
        if (!o.undo())
            break;
    if (CViewCore *c = core())
        c->cursor->clampToLastChar();
    flags |= FlagCursorPlaced;
}

void CViEngine::kRedo(int n)
{
    CEditOps o = ops();
    for (int i = 0; i < n; ++i)
        if (!o.redo())
            break;
    if (CViewCore *c = core())
        c->cursor->clampToLastChar();
    flags |= FlagCursorPlaced;
}

void CViEngine::kYankLines(int n)
{
    CViewCore *c = core();
    if (!c)
        return;
    if (visualMode) {
        visualOperator(u'Y', n);
        return;
    }
    if (c->selectionKind == SelectionStream) {
        int first = 0, last = 0;
        c->getSelectedLines(first, last);
        SLayoutPos from(first, 0), to(last + 1, 0);
        if (c->lineMgr->endPos() < to)
            to = c->lineMgr->endPos();
        QString text;
        c->lineMgr->getText(from, to, text);
        storeToRegister(text);
        setCurrentRegisterKind(1);
        const int lines = last - first + 1;
        message = QStringLiteral("%1 行ヤンクしました。").arg(lines);
        c->cancelSelection();
        visualMode = 0;
        return;
    }
    yankLines(n, true, false);
}

void CViEngine::kTilde(int n)
{
    if (!editable())
        return;
    ops().toggleCaseAtCaret(n);
}

void CViEngine::replaceChars(char16_t ch, int n)
{
    CViewCore *c = core();
    if (dotRecording && !dotReplaying)
        insertedText = QString(QChar(ch));
    if (c && editable()) {
        CEditOps o = ops();
        if (ch == 0x1B) {
            // Esc cancels the replacement.
            if (visualMode)
                visualOperator(0, n);
        } else if (visualMode || c->selectionKind == SelectionStream) {
            visualOperator(u'r', n, ch);
        } else if (c->selectionKind == SelectionBox) {
            int f, l, left, right;
            o.getBoxRect(f, l, left, right);
            o.beginUndoGroup();
            for (int line = f; line <= l; ++line) {
                int lc = left, rc = right + 1;
                const int a = c->lineMgr->columnToOffset(line, lc);
                const int b = c->lineMgr->columnToOffset(line, rc);
                if (a < b) {
                    SLayoutPos ne;
                    c->lineMgr->replaceText(SLayoutPos(line, a), SLayoutPos(line, b), ne, QString(b - a, QChar(ch)));
                }
            }
            o.endUndoGroup();
            c->cancelSelection();
            c->cursor->moveToColumn(f, left, false);
        } else {
            overwriteAtCursor(ch, n);
        }
    }
    viCommandHistory.add(QStringLiteral("r") + QChar(ch));
    if (IViHost *v = view()) {
        imeOpenAtInsertEnd = v->imeOpen();
        v->setImeOpen(false);
    }
    dotRecording = false;
    pendingKeys.clear();
    keyMap.pendingMapKeys.clear();
    resetCommandState(false, true);
    if (IViHost *v = view())
        v->showCommandLine(QString());
}

void CViEngine::overwriteAtCursor(char16_t ch, int n)
{
    CViewCore *c = core();
    if (!c || n <= 0)
        return;
    if (ch == u'\r')
        ch = u'\n';
    if (ch < 0x20 && ch != u'\t' && ch != u'\n')
        return;
    CEditOps o = ops();
    const bool newline = ch == u'\n';
    const QString unit = newline ? o.newline() : QString(QChar(ch));
    if (!clampCount(unit.size(), n))
        return;
    QString rep;
    rep.reserve(unit.size() * n);
    for (int i = 0; i < n; ++i)
        rep += unit;
    // How many characters the replacement takes: n, or as many as its
    // display width covers (none when the first is wider than the whole).
    int count = n;
    if (!gbool(GB::overWriteCharByChar)) {
        const qint64 width = newline ? n : qint64(n) * std::max(1, getCharWidth(ch));
        CViewCursor e = *c->cursor;
        e.moveToLineEnd(false);
        CViewCursor s = *c->cursor;
        qint64 w = 0;
        count = 0;
        while (s.pos() < e.pos()) {
            const char16_t under = s.getChar();
            const int cw = under == u'\t' ? 1 : getCharWidth(under);
            if (w + cw > width)
                break;
            w += cw;
            if (!s.moveRight(1, true))
                break;
            ++count;
        }
    }
    // r replaces in place: marks on the replaced characters stay where they
    // are (the overwrite deletes them with the old text).
    CEditEngine *engine = c->getEngine();
    CEngineEdit *edit = c->engineEdit();
    const STextPos caretAt = c->lineMgr->toLogical(c->getCursorPos());
    const int keptEnd = newline ? caretAt.offset : caretAt.offset + int(std::min<qint64>(count, rep.size()));
    const auto replaced = [&](const STextPos &p) {
        return p.line == caretAt.line && p.offset >= caretAt.offset && p.offset < keptEnd;
    };
    std::vector<std::pair<int, STextPos>> kept;
    std::vector<std::pair<int, SMarkEntry>> keptGlobal;
    if (engine) {
        for (int i = 0; i < LocalMarkCount; ++i)
            if (replaced(edit->marks()[size_t(i)]))
                kept.emplace_back(i, edit->marks()[size_t(i)]);
        for (int i = 0; i < GlobalMarkCount; ++i)
            if (const SMarkEntry *g = getGlobalMark(i); g && g->engine == engine && replaced(g->pos))
                keptGlobal.emplace_back(i, *g);
    }
    o.beginUndoGroup();
    if (count > 0) {
        o.overwriteText(rep, count, nullptr, false);
        for (const auto &[i, pos] : kept)
            edit->setLocalMark(size_t(i), pos);
        for (const auto &[i, entry] : keptGlobal)
            if (SMarkEntry *g = getGlobalMark(i))
                *g = entry;
    } else {
        const SLayoutPos at = c->getCursorPos();
        o.replaceRange(at, at, rep, nullptr, false);
    }
    o.endUndoGroup();
    if (newline)
        c->cursor->moveToFirstNonBlank(true);
    else
        c->cursor->moveLeft(1, true);
}

void CViEngine::shiftLineRange(int first, int last, bool left, int times)
{
    CViewCore *c = core();
    if (!c || !editable())
        return;
    c->cancelSelection();
    last = std::max(last, first);
    CEditOps o = ops();
    CViewLineMgr *m = c->lineMgr.get();
    CEditEngine *e = c->getEngine();
    if (!e)
        return;
    // The view lines name document lines: each is shifted once however many
    // segments it wraps into. A shift adds or removes one indent step (a TAB
    // or softTab's spaces) and leaves the rest of the indent as it is.
    const int firstDoc = m->toLogical(SLayoutPos(first, 0)).line;
    const int lastDoc = std::max(firstDoc, m->toLogical(SLayoutPos(last, 0)).line);
    o.beginUndoGroup();
    for (int k = 0; k < times; ++k)
        shiftLines(*e, firstDoc, lastDoc, left);
    o.endUndoGroup();
    c->setCursorPos(SLayoutPos(first, 0));
    c->cursor->moveToFirstNonBlank(true);
    if (view())
        view()->redraw();
}

bool CViEngine::shiftArgument(bool right, int n)
{
    if (!editable())
        return false;
    CEditOps o = ops();
    bool moved = false;
    o.beginUndoGroup();
    for (int i = 0; i < std::max(n, 1); ++i) {
        if (!o.shiftArgument(right))
            break;
        moved = true;
    }
    if (!keepUndoGroup)
        o.endUndoGroup();
    if (moved)
        flags |= FlagEdited;
    return moved;
}

// ---------------------------------------------------------------------------
// Puts

static void replayFolds(CViewLineMgr *m, int line, const std::vector<int> &folds)
{
    for (int v : folds) {
        if (v <= 0) {
            if (-v > 0)
                m->foldLines(line, line + (-v));
            ++line;
        } else {
            line += v;
        }
    }
}

// What a put inserts: the current register with its kind and fold record,
// or the clipboard when registers and clipboard are shared and no register
// was named.
void CViEngine::putSource(QString &text, int &kind, std::vector<int> &folds)
{
    IViHost *v = view();
    if (!gbool(GB::commonCbYb) || registerName != 0) {
        text = currentRegister();
        kind = currentRegisterKind();
        folds = currentFoldRecord();
    } else {
        int format = ClipboardPlain;
        if (!v || !v->getClipboardText(text, format))
            text.clear();
        kind = format == ClipboardLineText ? 1 : format == ClipboardBoxText && !gbool(GB::boxPasteObeyBoxMode) ? 2 : 0;
    }
    // Line and box texts take the document's line ends when the setting asks.
    if (!text.isEmpty() && kind != 0 && gbool(GB::changeNewLineToDocNewLine)) {
        // (Looked for first: a replacement copies the register's text.)
        if (text.contains(QChar(u'\r')))
            text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QChar(u'\r'), QChar(u'\n'));
        ops().toDocumentNewlines(text);
    }
}

void CViEngine::putAfter(int n)
{
    CViewCore *c = core();
    IViHost *v = view();
    if (!c || !editable())
        return;
    CEditOps o = ops();
    QString text;
    int kind = 0;
    std::vector<int> folds;
    putSource(text, kind, folds);
    if (text.isEmpty())
        return;
    if (kind != 2 && clampCount(text.size(), n) && putOverEmptyLine(text, kind, n))
        return;
    const bool hadSelection = c->selectionKind == SelectionStream;
    if (hadSelection && kind == 1 && (visualMode == 2 || c->lineWise)) {
        // Lines put over selected lines take their place: the same as P.
        putBefore(n);
        return;
    }
    QString keptSelection;
    if (hadSelection)
        c->getSelectedText(keptSelection);
    const int times = kind == 2 ? 1 : n;
    if (!clampCount(text.size(), times))
        return;
    // (A text put once is the register's own, shared.)
    const QString all = kind == 1 ? QString() : text.repeated(times);
    CViewLineMgr *m = c->lineMgr.get();
    o.beginUndoGroup();
    if (hadSelection) {
        o.insertString(kind == 1 ? QString() : all, true, MergeNone, false);
        if (kind == 1) {
            // fall through to a line-wise put below the caret's line
        } else {
            c->cursor->moveLeft(1, true);
            storeToRegister(keptSelection);
            o.endUndoGroup();
            return;
        }
    }
    if (kind == 0) {
        CViewCursor t = *c->cursor;
        if (t.pos() < t.lineEndPos(false))
            t.moveRight(1, true);
        c->setCursorPos(t.pos());
        const SLayoutPos before = t.pos();
        o.insertString(all, true, MergeNone, false);
        if (before < c->getCursorPos())
            c->cursor->moveLeft(1, false);
    } else if (kind == 1) {
        const bool endsNl = text.endsWith(QChar(u'\n')) || text.endsWith(QChar(u'\r'));
        QString lines = (endsNl ? text : text + o.newline()).repeated(times);
        CViewCursor t = *c->cursor;
        const int curLine = t.line;
        const int lastSeg = m->isLayoutMode() ? std::max(curLine, m->lastSegmentOf(curLine)) : curLine;
        SLayoutPos at(lastSeg + 1, 0);
        const bool onLast = !(at < m->endPos()) || at.line > m->lastLine();
        // An emptied text counts as one empty line: the put goes below it.
        if (onLast && (!m->endsWithNewline() || m->endPos() == SLayoutPos(1, 0))) {
            // The last line has no line end: add one, then the lines after it,
            // without a line end after the last of them.
            SLayoutPos p = m->endPos();
            m->insertText(p, o.newline());
            at = m->endPos();
            lines.chop(o.newline().size());
            if (endsNl) {
                // keep the register's own final line end in the text
                lines += o.newline();
            }
            SLayoutPos q = at;
            m->insertText(q, lines);
        } else {
            if (m->endPos() < at)
                at = m->endPos();
            SLayoutPos q = at;
            m->insertText(q, lines);
        }
        replayFolds(m, at.line, folds);
        // The caret stays at the start of the first put line.
        c->setCursorPos(SLayoutPos(at.line, 0));
        if (hadSelection)
            setCurrentRegisterKind(1);
    } else {
        CViewCursor t = *c->cursor;
        t.moveRight(1, true);
        *c->cursor = t;
        o.pasteBoxText(text);
        c->cursor->moveToColumn(t.line, t.column, false);
    }
    if (hadSelection)
        storeToRegister(keptSelection);
    o.endUndoGroup();
    flags |= FlagEdited;
    if (v) {
        v->ensureCursorVisible();
        v->redraw();
    }
}

void CViEngine::putBefore(int n)
{
    CViewCore *c = core();
    IViHost *v = view();
    if (!c || !editable())
        return;
    CEditOps o = ops();
    QString text;
    int kind = 0;
    std::vector<int> folds;
    putSource(text, kind, folds);
    if (text.isEmpty())
        return;
    const int times = kind == 2 ? 1 : n;
    if (!clampCount(text.size(), times))
        return;
    if (putOverEmptyLine(text, kind, times))
        return;
    CViewLineMgr *m = c->lineMgr.get();
    // A stream selection is replaced by the put and goes to the register
    // afterwards.
    QString keptSelection;
    const bool hadSelection = c->selectionKind == SelectionStream;
    if (hadSelection)
        c->getSelectedText(keptSelection);
    // Selected lines that end the text without a line end leave none
    // behind for the last put line either.
    const bool replacesLastLine = hadSelection && kind == 1 && !(c->getSelEnd() < m->endPos())
                                  && !keptSelection.endsWith(QChar(u'\n')) && !keptSelection.endsWith(QChar(u'\r'));
    o.beginUndoGroup();
    if (hadSelection && kind != 0)
        o.insertString(QString(), true, MergeNone, false);
    if (kind == 0) {
        const QString all = text.repeated(times);
        const SLayoutPos before = hadSelection ? c->getSelStart() : c->getCursorPos();
        o.insertString(all, true, MergeNone, false);
        if (before < c->getCursorPos())
            c->cursor->moveLeft(1, false);
    } else if (kind == 1) {
        const bool endsNl = text.endsWith(QChar(u'\n')) || text.endsWith(QChar(u'\r'));
        QString lines = (endsNl ? text : text + o.newline()).repeated(times);
        if (replacesLastLine)
            lines.chop(lines.endsWith(QLatin1String("\r\n")) ? 2 : 1);
        CViewCursor t = *c->cursor;
        t.moveToLogicalLineStart();
        SLayoutPos at(t.line, 0);
        SLayoutPos q = at;
        m->insertText(q, lines);
        replayFolds(m, at.line, folds);
        c->setCursorPos(at);
        if (hadSelection)
            setCurrentRegisterKind(1);
    } else {
        const int col = c->cursor->column;
        const int line0 = c->cursor->line;
        o.pasteBoxText(text);
        c->cursor->moveToColumn(line0, col, false);
    }
    if (hadSelection)
        storeToRegister(keptSelection);
    o.endUndoGroup();
    flags |= FlagEdited;
    if (v) {
        v->ensureCursorVisible();
        v->redraw();
    }
}

// V on the empty line after a final line end (or on an empty text) selects
// nothing, but covers that line: p and P put the text in its place (lines
// without a line end after the last, as the line had none), and the empty
// line goes to the register.
bool CViEngine::putOverEmptyLine(const QString &text, int kind, int times)
{
    CViewCore *c = core();
    int first = 0, last = 0;
    if (!c || kind == 2 || c->selectionKind != SelectionNone || !visualLines(first, last))
        return false;
    CViewLineMgr *m = c->lineMgr.get();
    CEditOps o = ops();
    QString all;
    if (kind == 1) {
        const bool endsNl = text.endsWith(QChar(u'\n')) || text.endsWith(QChar(u'\r'));
        all = (endsNl ? text : text + o.newline()).repeated(times);
        all.chop(all.endsWith(QLatin1String("\r\n")) ? 2 : 1);
    } else {
        all = text.repeated(times);
    }
    o.beginUndoGroup();
    const SLayoutPos at(first, 0);
    SLayoutPos q = at;
    m->insertText(q, all);
    c->setCursorPos(at);
    storeToRegister(o.newline());
    setCurrentRegisterKind(1);
    o.endUndoGroup();
    flags |= FlagEdited;
    if (IViHost *v = view()) {
        v->ensureCursorVisible();
        v->redraw();
    }
    return true;
}

void CViEngine::kPut(int n)
{
    putAfter(n);
}

void CViEngine::kPutBefore(int n)
{
    putBefore(n);
}

// ---------------------------------------------------------------------------
// Join

void CViEngine::kJoin(int n)
{
    CViewCore *c = core();
    if (!c || !editable())
        return;
    CEditOps o = ops();
    CViewLineMgr *m = c->lineMgr.get();
    const CEngineText *e = m->engineText();
    o.beginUndoGroup();
    int first = 0, last = 0;
    SLayoutPos caretAt = c->getCursorPos();
    if (visualMode && (visualLines(first, last) || c->getSelectedLines(first, last))) {
        // In visual mode: the selected lines, two at least (the caret stays
        // where it is when there is nothing to join).
        caretAt = c->getCursorPos();
        c->cancelSelection();
        c->setCursorPos(SLayoutPos(first, 0));
        n = last - first + 1;
    }
    if (n < 2)
        n = 2;
    const int kind = genum(GE::joinSpace);  // 0 NONE, 1 hanHan, 2 hanZen, 3 allways
    for (int i = 0; i < n - 1; ++i) {
        const SLayoutPos layoutCaret = c->getCursorPos();
        // The last layout line of the caret's document line; a fold it
        // heads is opened so the joined line shows.
        if (m->isLayoutMode()) {
            const int last = std::max(layoutCaret.line, m->lastSegmentOf(layoutCaret.line));
            if (m->isFoldedAt(last))
                m->unfoldAt(last);
        }
        const int line = m->toLogical(layoutCaret).line;
        if (line >= e->lineCount() && !(line == e->lineCount() && e->endsWithNewline()))
            break;
        QString cur = e->lineString(line);
        const int contentLen = e->lineContentLength(line);
        const bool lineNonBlank = !CEditOps::leadingBlanks(cur.left(contentLen)).isEmpty()
                                      ? contentLen > CEditOps::leadingBlanks(cur.left(contentLen)).size()
                                      : contentLen > 0;
        STextPos from(line, contentLen);
        if (line >= e->lineCount()) {
            // The next line is the empty line after the final line end.
            const QString sp = (kind == 3 || (kind == 2 && contentLen > 0)) ? QStringLiteral(" ") : QString();
            const SLayoutPos f = m->toLayout(from);
            SLayoutPos ne;
            m->replaceText(f, m->toLayout(STextPos(line + 1, 0)), ne, sp);
            caretAt = f;
            break;
        }
        const QString next = e->lineString(line + 1);
        int skip = 0;
        while (skip < next.size() && (next[skip] == QChar(u' ') || next[skip] == QChar(u'\t')))
            ++skip;
        // Leading blanks are never line-end characters, so the content reaches at least `skip`.
        const bool nextNonBlank = e->lineContentLength(line + 1) > skip;
        bool space = false;
        switch (kind) {
        case 0:
            space = false;
            break;
        case 1:
            space = lineNonBlank && nextNonBlank;
            break;
        case 2:
            space = lineNonBlank || nextNonBlank;
            break;
        default:
            space = true;
            break;
        }
        const SLayoutPos f = m->toLayout(from);
        SLayoutPos ne;
        m->replaceText(f, m->toLayout(STextPos(line + 1, skip)), ne, space ? QStringLiteral(" ") : QString());
        caretAt = f;
        c->setCursorPos(f);
    }
    c->setCursorPos(caretAt);
    c->cursor->clampToLastChar();
    if (!keepUndoGroup)
        o.endUndoGroup();
    if (view())
        view()->redraw();
}

// ---------------------------------------------------------------------------
// Other keys

void CViEngine::numberCommand(char16_t ch, int n)
{
    CViewCore *c = core();
    if (ch == u'c') {
        if (IViHost *v = view())
            v->runCommand(n);
    } else if (c && (ch == u'#' || ch == u'+' || ch == u'-' || ch == u'!')) {
        CEditOps o = ops();
        o.beginUndoGroup();
        if (ch == u'!')
            o.toggleTrueFalse();
        else
            o.incrementAtCaret(ch == u'-' ? -qint64(n) : qint64(n));
        o.endUndoGroup();
    } else if (ch == u'd' && c) {
        CEditOps o = ops();
        o.beginUndoGroup();
        o.resolveIfBlockAtCaret();
        o.endUndoGroup();
    }
    if (!dotReplaying && (ch == u'#' || ch == u'+' || ch == u'-') && !dotRecording) {
        dotCount = n;
        dotCountFlags = quint8(flags & 3);
        dotRecord = QStringLiteral("#") + QChar(ch);
        dotRegister = registerName;
    } else if (!dotReplaying && (ch == u'#' || ch == u'+' || ch == u'-')) {
        dotRecord += QChar(ch);
    }
    if (!dotReplaying && (ch == u'!' || ch == u'c' || ch == u'd'))
        dotRecord += QChar(ch);
}

namespace {
// The last ex command keeps a command for the '&' key (engine/plantedkeys.h).
CPlantedStore g_lastExCommandStore("last ex command");
}  // namespace

void CViEngine::kAmpersand(int)
{
    if (!lastExCommand.isEmpty()) {
        const QString again = lastExCommand;
        // The command runs again as whoever ran it first.
        const CReplayScope asRun(g_lastExCommandStore, lastExCommand.judge());
        executeExCommand(again);
    }
}

void CViEngine::kOutline(int)
{
    if (IViHost *v = view())
        v->showOutlineBar();
}

void CViEngine::kZZ(int)
{
    if (pendingPrefix == u'Z') {
        if (IViHost *v = view())
            v->runCommand(ID_FILE_SAVE_ALL_EXIT);
        pendingPrefix = 0;
        return;
    }
    pendingPrefix = u'Z';
    flags |= FlagIncomplete;
}

void CViEngine::kEsc(int)
{
    IViHost *v = view();
    message = QStringLiteral("[%1] (Ctrl + L でコマンド一覧)").arg(v ? v->currentDirectory() : QString());
    boxInsertKind = 0;
    bool cancelled = false;
    if (CViewCore *c = core())
        cancelled = c->selectionKind != SelectionNone;
    visualMode = 0;
    if (v) {
        if (gbool(GB::escCancelBoxKeisen)) {
            v->setBoxMode(false);
            v->setRuledLineMode(false);
        }
        v->showCommandLine(QString());
    }
    if (CViewCore *c = core()) {
        c->cancelSelection();
        c->cursorShown = true;
    }
    if (v && v->isOutputDocument() && !cancelled)
        v->leaveOutputView();
}

// v: character-wise visual mode; a second v selects n words from the word
// under the cursor; from line-wise visual mode the lines stay covered.
void CViEngine::kVisual(int n)
{
    CViewCore *c = core();
    if (!c)
        return;
    c->lineWise = false;
    if (pendingPrefix == u'v') {
        pendingPrefix = 0;
        pendingOperator = 0;
        c->selectWords(std::max(1, n), true);
        visualMode = 1;
    } else {
        pendingPrefix = u'v';
        flags |= FlagIncomplete;
        if (visualMode == 2 && c->selectionKind == SelectionStream) {
            if (c->getCursorPos() < c->anchor) {
                // The anchor goes to the end of its line (without the line
                // end) so that the lines stay selected.
                CViewCursor e = *c->cursor;
                e.moveToPos(c->anchor);
                e.moveToLineEnd(true);
                c->anchor = e.pos();
            }
            const SLayoutPos caret = c->getCursorPos();
            c->updateSelection(c->anchor, 0, true);
            c->setCursorPos(caret);
        } else if (c->selectionKind != SelectionStream) {
            // The character under the caret is selected at once.
            c->cancelSelection();
            c->updateSelection(c->getCursorPos(), 0, true);
        }
        visualMode = 1;
    }
    if (IViHost *v = view())
        v->modeChanged(mode);
    flags |= FlagVisualEntered;
}

// V: line-wise visual mode; a stream selection becomes whole lines.
void CViEngine::kVisualLine(int n)
{
    CViewCore *c = core();
    if (!c)
        return;
    CViewLineMgr *m = c->lineMgr.get();
    if (c->selectionKind == SelectionStream) {
        const SLayoutPos s = c->getSelStart(), e = c->getSelEnd();
        const int count = e.line - s.line + (e.offset > 0 ? 1 : 0);
        SLayoutPos end(e.offset > 0 ? e.line + 1 : e.line, 0);
        if (m->endPos() < end)
            end = m->endPos();
        c->selectRange(SLayoutPos(s.line, 0), end, true, true);
        c->setCursorPos(SLayoutPos(e.offset > 0 ? e.line : std::max(s.line, e.line - 1), 0));
        message = QStringLiteral("%1 行選択しました。").arg(std::max(1, count));
    } else {
        const int line = c->getCursorPos().line;
        selectLines(line, std::max(1, n), m->isLayoutMode());
        c->anchor = SLayoutPos(line, 0);
    }
    visualMode = 2;
    if (IViHost *v = view()) {
        v->ensureCursorVisible();
        v->modeChanged(mode);
    }
    flags |= FlagVisualEntered;
}

void CViEngine::selectLines(int firstLine, int n, bool byDocumentLines)
{
    CViewCore *c = core();
    if (!c || !c->cursor)
        return;
    CViewLineMgr *m = c->lineMgr.get();
    const SLayoutPos endPos = m->endPos();
    SLayoutPos from(std::clamp(firstLine, 1, endPos.line), 0);
    SLayoutPos to;
    if (byDocumentLines) {
        // Every document line counts once, however many layout lines show it.
        const STextPos first = m->toLogical(from);
        from = m->toLayout(STextPos(first.line, 0));
        to = m->toLayout(STextPos(first.line + n, 0));
        if (m->toLogical(to).line < first.line + n)
            to = endPos;
    } else {
        to = SLayoutPos(from.line + n, 0);
    }
    if (endPos < to)
        to = endPos;
    c->selectRange(from, to, true, true);
}

void CViEngine::selectRangeForCommand(const SLayoutPos &from, const SLayoutPos &to, bool anchorAtEnd, bool wholeLines)
{
    CViewCore *c = core();
    if (!c)
        return;
    if (wholeLines) {
        selectLines(from.line, std::max(1, to.line - from.line + (to.offset > 0 ? 1 : 0)), false);
        return;
    }
    c->selectRange(from, to, !anchorAtEnd, false);
}
