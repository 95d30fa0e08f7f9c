// The ex commands that edit or show the lines of a range: copy and move,
// print, sort, renumber, swap, autofill, read, the clipboard paste and the
// two commands that only a view of bytes carries out.

#include "edit/editglobals.h"
#include "edit/editops.h"
#include "edit/viengine.h"
#include "engine/asciichar.h"
#include "engine/effectgate.h"
#include "engine/enginelines.h"
#include "settings/typerules.h"
#include "settings/colorrules.h"
#include "view/viewcore.h"
#include "view/viewcursor.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace {

// The text view of a command's record; null for any other view.
CViewCore *textCore(const SExCommandArgs *a)
{
    return a->view ? a->view->viewCore() : nullptr;
}

// The decimal number at the start of the argument (after blanks); 0 when none.
int argumentNumber(const SExCommandArgs *a, bool *given = nullptr)
{
    const QChar *p = a->argBegin;
    while (p && p < a->argEnd && isSpaceOrTab(*p))
        ++p;
    qint64 n = 0;
    bool any = false;
    while (p && p < a->argEnd && p->unicode() >= u'0' && p->unicode() <= u'9') {
        n = std::min<qint64>(n * 10 + (p->unicode() - u'0'), 1 << 30);
        any = true;
        ++p;
    }
    if (given)
        *given = any;
    return int(n);
}

// The range text of a line-wise command: from the first view line's start to
// the start of the line after the last, or the view's end.
void lineRangeOf(CViewLineMgr *m, int firstViewLine, int lastViewLine, SLayoutPos &from, SLayoutPos &to)
{
    from = SLayoutPos(firstViewLine, 0);
    to = SLayoutPos(lastViewLine + 1, 0);
    const SLayoutPos end = m->endPos();
    if (end < to)
        to = end;
}

// The line-end text of the document for output.
QString documentNewline(const CEngineLines *e)
{
    if (!e)
        return QStringLiteral("\n");
    switch (e->newlineCode()) {
    case 0:
        return QStringLiteral("\r\n");
    case 2:
        return QStringLiteral("\r");
    default:
        return QStringLiteral("\n");
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// copy, t and move

void CViEngine::copyOrMoveLines(SExCommandArgs &a, bool move)
{
    CViewCore *c = textCore(&a);
    if (!c)
        return;
    CViewLineMgr *m = c->lineMgr.get();
    const CEngineLines *e = m->engineLines();
    // The destination: one address; an empty argument is the current line.
    const STextPos cur = m->toLogical(c->getCursorPos());
    const QChar *p = a.argBegin, *end = a.argEnd;
    while (p < end && isSpaceOrTab(*p))
        ++p;
    qint64 d = cur.line;
    int status = 0;
    if (p < end && (!parseAddress(status, p, end, d, cur.line, e->lineCount()) || status != 0))
        return;
    c->cancelSelection();
    const bool layout = a.layoutMode;
    const int count = layout ? e->lineCount() : m->lineCount();
    const int first = layout ? a.firstLine : a.firstViewLine;
    const int last = layout ? a.lastLine : a.lastViewLine;
    if (d < 0 || d > count || (move && d >= first && d < last)) {
        message = move ? QStringLiteral("移動先行番号が不正です。") : QStringLiteral("コピー先行番号が不正です。");
        return;
    }
    int insertion = int(d) + 1;
    if (layout) {
        insertion = insertion <= e->lineCount() ? m->toLayout(STextPos(insertion, 0)).line : m->lineCount() + 1;
    }
    if (move && insertion == a.lastViewLine)
        return;
    if (move && (int(d) == last || int(d) == first - 1))
        return;  // just before or after itself: the text stays as it is
    SLayoutPos from, to;
    lineRangeOf(m, a.firstViewLine, a.lastViewLine, from, to);
    QString text;
    m->getText(from, to, text);
    if (text.isEmpty())
        return;
    const bool lastWithoutEnd = !text.endsWith(QChar(u'\n')) && !text.endsWith(QChar(u'\r'));
    if (lastWithoutEnd)
        text += documentNewline(e);  // the text's last line, which has no line end
    CEditOps o(a.view, c, this);
    CEditOps::CUndoStep step(o);
    if (move) {
        SLayoutPos delFrom = from;
        if (lastWithoutEnd && from.line > 1) {
            // The line end before the range goes with it, so the line above
            // becomes the last one, again without a line end.
            const QChar *t = nullptr, *contentEnd = nullptr;
            int len = 0;
            if (m->getLineTrimmed(from.line - 1, t, len, contentEnd))
                delFrom = SLayoutPos(from.line - 1, int(contentEnd - t));
        }
        o.deleteRange(delFrom, to, false);
        if (insertion >= a.lastViewLine)
            insertion += a.firstViewLine - a.lastViewLine - 1;
    }
    SLayoutPos at(insertion, 0);
    const SLayoutPos endPos = m->endPos();
    if (endPos < at || (at.line > m->lineCount() && endPos.offset > 0)) {
        // After a last line without a line end: the document's line break
        // goes first,
        // and the text's own last line end goes, so that the text still
        // ends without one. An empty last line keeps its line end: without
        // it the line would be none, and the text would have a line less.
        at = endPos;
        const int lineEnd = text.endsWith(QStringLiteral("\r\n")) ? 2 : 1;
        const int rest = int(text.size()) - lineEnd;
        if (rest > 0 && text[rest - 1] != QChar(u'\n') && text[rest - 1] != QChar(u'\r'))
            text.chop(lineEnd);
        text.prepend(documentNewline(e));
    }
    c->setCursorPos(at);
    o.insertString(text, true);
    // The caret on the first non-blank of the last line put in.
    const SLayoutPos after = c->getCursorPos();
    caretToFirstNonBlank(a.view, c, after.offset == 0 ? std::max(1, after.line - 1) : after.line);
}

void CViEngine::caretToFirstNonBlank(IViHost *view, CViewCore *c, int line)
{
    SLayoutPos caret(line, 0);
    if (CViewCursor *vc = view->viCursor()) {
        vc->moveToPos(caret);
        vc->moveToFirstNonBlank(true);
        vc->clampToLastChar();
        caret = vc->pos();
    }
    c->setCursorPos(caret);
}

void CViEngine::exCopy(CViEngine *vi, SExCommandArgs *a)
{
    vi->copyOrMoveLines(*a, false);
}
void CViEngine::exMove(CViEngine *vi, SExCommandArgs *a)
{
    vi->copyOrMoveLines(*a, true);
}

// ---------------------------------------------------------------------------
// print and PRINT

void CViEngine::printNumberedLine(SExCommandArgs &a, CViewCore *c, int i, QString &out)
{
    CViewLineMgr *m = c->lineMgr.get();
    const int width = int(std::log10(std::max(1, m->lineCount()))) + 1;
    if (!a.layoutMode)
        out += QString::asprintf("(%*d):", width, i);
    else if (m->isSegmentStart(i))
        out += QString::asprintf("(%*d):", width, m->logicalLineOf(i));
    appendViewLine(c, i, out);
}

void CViEngine::appendViewLine(CViewCore *c, int i, QString &out)
{
    CViewLineMgr *m = c->lineMgr.get();
    const QChar *t = nullptr;
    int len = 0, rest = 0;
    if (m->isLayoutMode()) {
        if (!m->getLineSegment(i, t, len, rest))
            return;
    } else if (!m->getLine(i, t, len)) {
        return;
    }
    out.append(t, len);
    if (len == 0 || (t[len - 1] != QChar(u'\n') && t[len - 1] != QChar(u'\r')))
        out += documentNewline(m->engineLines());
}

void CViEngine::exPrint(CViEngine *vi, SExCommandArgs *a)
{
    CViewCore *c = textCore(a);
    if (!c)
        return;
    QString out;
    for (int i = a->firstViewLine; i <= a->lastViewLine; ++i)
        appendViewLine(c, i, out);
    vi->printToOutput(out);
}

void CViEngine::exPrintNumbered(CViEngine *vi, SExCommandArgs *a)
{
    CViewCore *c = textCore(a);
    if (!c)
        return;
    QString out;
    const QString path = c->engineLines() ? c->engineLines()->filePath() : QString();
    if (!vi->keepUndoGroup && !path.isEmpty())
        out += QStringLiteral("\n") + path + QStringLiteral("\n");
    for (int i = a->firstViewLine; i <= a->lastViewLine; ++i)
        vi->printNumberedLine(*a, c, i, out);
    vi->printToOutput(out);
}

// ---------------------------------------------------------------------------
// sort, rsort, renumber, rrenumber

void CViEngine::exSortLines(CViEngine *vi, SExCommandArgs *a, bool ascending)
{
    CViewCore *c = textCore(a);
    if (!c)
        return;
    (void)vi;
    CViewLineMgr *m = c->lineMgr.get();
    c->cancelSelection();
    if (m->sortLines(ascending, a->firstViewLine, a->lastViewLine + 1, argumentNumber(a))) {
        if (c->cursor)
            c->cursor->clampToLastChar();
        a->view->redraw();
    }
}

void CViEngine::exSort(CViEngine *vi, SExCommandArgs *a)
{
    exSortLines(vi, a, true);
}
void CViEngine::exRsort(CViEngine *vi, SExCommandArgs *a)
{
    exSortLines(vi, a, false);
}

void CViEngine::exRenumber(CViEngine *vi, SExCommandArgs *a)
{
    if (CViewCore *c = textCore(a))
        CEditOps(a->view, c, vi).renumber(a->firstViewLine, a->lastViewLine, argumentNumber(a), 1, false);
}

void CViEngine::exRrenumber(CViEngine *vi, SExCommandArgs *a)
{
    if (CViewCore *c = textCore(a))
        CEditOps(a->view, c, vi).renumber(a->firstViewLine, a->lastViewLine, argumentNumber(a), -1, false);
}

// ---------------------------------------------------------------------------
// swap

namespace {

// The operands around the n-th occurrence of key in a line; false when the
// line has no n-th occurrence.
bool swapOperands(const QString &line, const QString &key, int nth, bool parens, bool semicolon,
                  const QStringList &commentStarts, QString &out)
{
    const int len = int(line.size());
    int keyPos = -1;
    bool keyInString = false;
    {
        bool inStr = false;
        int found = 0;
        for (int i = 0; i < len; ++i) {
            if (line.mid(i, key.size()) == key) {
                if (++found == nth) {
                    keyPos = i;
                    keyInString = inStr;
                    break;
                }
            }
            if (line[i] == QChar(u'"'))
                inStr = !inStr;
        }
    }
    if (keyPos < 0)
        return false;
    // Left operand.
    int leftEnd = keyPos;
    while (leftEnd > 0 && isSpaceOrTab(line[leftEnd - 1]))
        --leftEnd;
    int leftStart = 0;
    {
        bool inStr = false;
        int depth = 0;
        for (int i = leftEnd; i > 0; --i) {
            const QChar ch = line[i - 1];
            if (!inStr && depth == 0 && i >= key.size() && QStringView(line).mid(i - key.size(), key.size()) == key) {
                leftStart = i;
                break;
            }
            if (ch == QChar(u'"')) {
                if (keyInString) {
                    leftStart = i;
                    break;
                }
                inStr = !inStr;
            } else if (parens && !inStr && ch == QChar(u')')) {
                ++depth;
            } else if (parens && !inStr && ch == QChar(u'(')) {
                if (--depth < 0) {
                    leftStart = i;
                    break;
                }
            }
        }
    }
    while (leftStart < leftEnd && isSpaceOrTab(line[leftStart]))
        ++leftStart;
    // Right operand.
    int rightStart = keyPos + int(key.size());
    if (rightStart < len && isSpaceOrTab(line[rightStart]))
        ++rightStart;
    int rightEnd = rightStart;
    {
        bool inStr = false;
        int depth = 0;
        for (; rightEnd < len; ++rightEnd) {
            const QChar ch = line[rightEnd];
            if (!inStr && depth == 0) {
                if (QStringView(line).mid(rightEnd, key.size()) == key)
                    break;
                bool comment = false;
                for (const QString &s : commentStarts)
                    if (!s.isEmpty() && QStringView(line).mid(rightEnd, s.size()) == s)
                        comment = true;
                if (comment)
                    break;
            }
            if (ch == QChar(u'"')) {
                if (keyInString)
                    break;
                inStr = !inStr;
            } else if (parens && !inStr && ch == QChar(u'(')) {
                ++depth;
            } else if (parens && !inStr && ch == QChar(u')')) {
                if (--depth < 0)
                    break;
            } else if (semicolon && !inStr && ch == QChar(u';')) {
                break;
            }
        }
    }
    while (rightEnd > rightStart && isSpaceOrTab(line[rightEnd - 1]))
        --rightEnd;
    out = line.left(leftStart) + line.mid(rightStart, rightEnd - rightStart) + line.mid(leftEnd, rightStart - leftEnd)
          + line.mid(leftStart, leftEnd - leftStart) + line.mid(rightEnd);
    return true;
}

}  // namespace

void CViEngine::exSwap(CViEngine *vi, SExCommandArgs *a)
{
    CViewCore *c = textCore(a);
    if (!c)
        return;
    const QStringList words = a->argument().split(QChar(u' '), Qt::SkipEmptyParts);
    const QString key = words.value(0, QStringLiteral("="));
    int nth = words.size() > 1 ? words[1].toInt() : 0;
    if (nth <= 0)
        nth = 1;
    CTypeRules *ts = typeRulesOf(c->getTypeSettings());
    const bool parens = ts && ts->bools[TB::swapParenEffective];
    const bool semicolon = ts && ts->bools[TB::swapSmclnEffective];
    QStringList commentStarts;
    if (ts)
        for (const auto &rule : ts->ruleLists[1])
            if (rule) {
                const QStringList parts = rule->ruleText.split(QChar(u','));
                if (parts.size() > 2)
                    commentStarts << parts.mid(2).join(QChar(u','));
            }
    CViewLineMgr *m = c->lineMgr.get();
    CEditOps o(a->view, c, vi);
    const SLayoutPos caret = c->getCursorPos();
    CEditOps::CUndoStep step(o);
    // Whole document lines, however many segments a wrapped one shows as.
    const int firstDoc = m->toLogical(SLayoutPos(a->firstViewLine, 0)).line;
    const int lastDoc = m->toLogical(SLayoutPos(a->lastViewLine, 0)).line;
    for (int doc = firstDoc; doc <= lastDoc; ++doc) {
        const SLayoutPos start = m->toLayout(STextPos(doc, 0));
        const QString line = o.logicalLineText(start.line);
        QString swapped;
        if (swapOperands(line, key, nth, parens, semicolon, commentStarts, swapped) && swapped != line)
            o.replaceRange(start, m->toLayout(STextPos(doc, int(line.size()))), swapped);
    }
    c->setCursorPos(std::min(caret, m->endPos()));
}

// ---------------------------------------------------------------------------
// autofill, read, pc, vicmd and the byte-view commands

void CViEngine::exAutofill(CViEngine *vi, SExCommandArgs *a)
{
    CViewCore *c = textCore(a);
    if (!c)
        return;
    bool given = false;
    int width = argumentNumber(a, &given);
    if (!given)
        width = fillColumnOf(vi->settingValues());
    if (width < 10 || width > 1000) {
        vi->message = QStringLiteral("行長は 10～1000 を指定してください。");
        return;
    }
    CEditOps(a->view, c, vi).reflowParagraph(a->firstViewLine, a->lastViewLine + 1, width);
    a->view->ensureCursorVisible();
    a->view->redraw();
}

void CViEngine::exRead(CViEngine *vi, SExCommandArgs *a)
{
    CViewCore *c = textCore(a);
    if (!c) {
        if (!a->view)
            vi->refuseWithoutView(*a);
        return;
    }
    CViewLineMgr *m = c->lineMgr.get();
    CEditOps o(a->view, c, vi);
    if (a->bang) {
        // The shell's output is inserted at the start of the line after the range.
        SLayoutPos at(a->lastViewLine + 1, 0);
        if (m->endPos() < at)
            at = m->endPos();
        c->setCursorPos(at);
        vi->runRegisteredExCommand(*a, true);
        return;
    }
    const QString path = a->argument().trimmed();
    if (path.isEmpty())
        return;
    // Asked before the text changes, so that a refusal leaves it as it was.
    if (const QFileInfo fi(path); fi.isFile() && !effectAllowed(EEffect::File, fi.absoluteFilePath()))
        return;
    CEditOps::CUndoStep step(o);
    if (!m->endsWithNewline() && a->lastViewLine >= m->lineCount()) {
        // An edit of its own, so that undo takes it back with the read.
        SLayoutPos textEnd = m->endPos();
        m->insertText(textEnd, o.newline());
    }
    SLayoutPos at(a->lastViewLine + 1, 0);
    if (m->endPos() < at)
        at = m->endPos();
    c->setCursorPos(at);
    if (!o.insertFileAtCursor(path, false))
        vi->message = QStringLiteral("ファイルを読み込めませんでした。（%1）").arg(path);
}

void CViEngine::exPasteClipboard(CViEngine *vi, SExCommandArgs *a)
{
    if (CViewCore *c = textCore(a))
        CEditOps(a->view, c, vi).pasteClipboard(false);
}

void CViEngine::exBinaryValue(CViEngine *vi, SExCommandArgs *a)
{
    if (textCore(a)) {
        vi->message = QStringLiteral("{範囲}={値} はバイナリビューでのみ有効なコマンドです。");
        return;
    }
    if (a->view)
        vi->runRegisteredExCommand(*a, true);
}

void CViEngine::exResize(CViEngine *vi, SExCommandArgs *a)
{
    if (textCore(a) || !a->view) {
        vi->message = QStringLiteral(":resize はバイナリビューでのみ有効なコマンドです。");
        return;
    }
    vi->runRegisteredExCommand(*a, true);
}
