// Commands of the text view on the text at the caret: the argument and
// cell shift, the #if resolution, the number increment and the true/false
// toggle, and the copies to the clipboard that the vi yanks make.

#include "edit/editops.h"

#include "edit/decimaltext.h"
#include "edit/vihost.h"
#include "edit/vistate.h"
#include "engine/asciichar.h"
#include "engine/cell_iterator.h"
#include "engine/charclass.h"
#include "engine/enginecsv.h"
#include "engine/lineend.h"
#include "settings/typevalues.h"
#include "view/viewcore.h"

#include <QFileInfo>
#include <algorithm>
#include <limits>

void CEditOps::skipSpaces(const QChar *&p, const QChar *end)
{
    while (p < end && isSpaceOrTab(*p))
        ++p;
}

// Expects p just behind the opening quote and leaves it just behind the closing one. A backslash
// takes the next character with it, so an escaped quote does not end the text. Without a closing
// quote it returns false.
bool CEditOps::skipQuoted(const QChar *&p, const QChar *end, QChar quote)
{
    while (p < end) {
        if (*p == QChar(u'\\')) {
            p += 2;
            continue;
        }
        if (*p++ == quote)
            return true;
    }
    // A backslash as the last character moves p one past the end; it is brought back so that
    // callers can go on comparing with end.
    if (p > end)
        p = end;
    return false;
}

// Splits a line into argument spans at commas and parentheses, skipping quoted text. "f(a, b)"
// gives the span at 2 with length 1, marked firstInParens, and the span at 5 with length 1, marked
// closedByParen. An unclosed quote makes the whole parse fail. A negative length means the whole
// text, and the line end is left out.
bool CEditOps::parseArgumentList(std::vector<SArgumentSpan> &spans, const QString &text, int length)
{
    spans.clear();
    const int end =
        lengthWithoutLineEnd(text.constData(), std::min<int>(length < 0 ? int(text.size()) : length, int(text.size())));
    const QChar *base = text.constData();
    const QChar *e = base + end;
    const QChar *p = base;
    skipSpaces(p, e);
    const int firstStart = int(p - base);
    int start = firstStart;
    bool firstInParens = false;
    std::vector<std::pair<int, bool>> stack;
    while (p < e) {
        const QChar c = *p;
        if (c == QChar(u'"') || c == QChar(u'\'')) {
            ++p;
            if (!skipQuoted(p, e, c))
                return false;
            continue;
        }
        if (c == QChar(u'(')) {
            // The argument around the parenthesis is put aside while its inner arguments are read.
            // The closing parenthesis brings it back, so in "f(a, g(x), c)" the second argument is
            // the whole "g(x)", at 5 with length 4.
            stack.emplace_back(start, firstInParens);
            ++p;
            skipSpaces(p, e);
            start = int(p - base);
            firstInParens = true;
            continue;
        }
        if (c == QChar(u')')) {
            const int here = int(p - base);
            spans.push_back({start, here - start, firstInParens, true});
            if (!stack.empty()) {
                start = stack.back().first;
                firstInParens = stack.back().second;
                stack.pop_back();
            }
            ++p;
            continue;
        }
        if (c == QChar(u',')) {
            const int here = int(p - base);
            spans.push_back({start, here - start, firstInParens, false});
            ++p;
            skipSpaces(p, e);
            start = int(p - base);
            firstInParens = false;
            continue;
        }
        ++p;
    }
    // The rest behind the last comma is an argument too: "a, b" gives a second span at 3. When
    // start is still the first position, the line had no comma outside parentheses, and the rest
    // is no argument.
    if (start != firstStart && start < end)
        spans.push_back({start, end - start, firstInParens, false});
    // An inner argument is stored before the outer one that contains it, because the outer one
    // ends later. shiftArgument searches by position and needs the spans in order of their start.
    std::stable_sort(
        spans.begin(), spans.end(), [](const SArgumentSpan &a, const SArgumentSpan &b) { return a.start < b.start; });
    return true;
}

bool CEditOps::swapCellAt(const SLayoutPos &pos, bool right)
{
    CViewLineMgr *m = lineMgr();
    if (!m)
        return false;
    SLayoutPos p = pos;
    if (!m->swapCell(p, right))
        return false;
    m_core->setCursorPos(p);
    afterEdit();
    return true;
}

bool CEditOps::selectCsvColumn(int logicalLine, int column)
{
    CViewLineMgr *m = lineMgr();
    CEngineCsv *e = m ? m->engineCsv() : nullptr;
    const SCsvBlock *b = e ? e->csvBlockHolding(logicalLine) : nullptr;
    if (!b || column < 1 || column > int(b->widths.size()))
        return false;
    int left = 1;
    // Each column takes its width plus one column for the separator. With widths 3, 5 and 2,
    // column 3 starts at 1 + 4 + 6 = 11.
    for (int j = 0; j < column - 1; ++j)
        left += b->widths[size_t(j)] + 1;
    const SLayoutPos top = m->toLayout(STextPos(b->first, 0)), bottom = m->toLayout(STextPos(b->last, 0));
    m_core->cancelSelection();
    // The caret goes to the column's top-left cell.
    m_core->cursor->moveToColumn(top.line, left, false);
    m_core->boxAnchorLine = top.line;
    m_core->boxAnchorColumn = left;
    m_core->boxCornerLine = bottom.line;
    // The corner column belongs to the box, hence the - 1. A column of width 0 still gets a box
    // one column wide.
    m_core->boxCornerColumn = left + std::max(1, b->widths[size_t(column - 1)]) - 1;
    m_core->selectionKind = SelectionBox;
    m_core->invalidateSelection();
    return true;
}

bool CEditOps::cellCommand(ECellCommand kind)
{
    CViewLineMgr *m = lineMgr();
    CEngineCsv *e = m ? m->engineCsv() : nullptr;
    const STypeValues *ts = typeValuesOf(m_core->getTypeSettings());
    if (!e || !ts || !ts->bools[TB::ViewCSVMode] || !isEditable())
        return false;
    auto run = [&](const STextPos &from, const STextPos &to, bool group) {
        switch (kind) {
        case CellQuote:
            return quoteCells(*e, from, to, QLatin1Char('"'), group);
        case CellUnquote:
            return unquoteCells(*e, from, to, group);
        case CellDrawBorder:
            return eraseCellUnderlines(*e, from, to, group);
        case CellEraseBorder:
            return setCellUnderlines(*e, from, to, group);
        }
        return false;
    };
    auto logical = [&](SLayoutPos p) { return m->toLogical(p); };
    bool any = false;
    if (m_core->selectionKind == SelectionBox) {
        int first, last, left, right;
        // The rectangle is read before the selection is cancelled, as it comes from the selection.
        getBoxRect(first, last, left, right);
        m_core->cancelSelection();
        e->beginUndoGroup();
        // The lines are handled from the last to the first, so that an edit which changes the
        // wrapping of its line does not renumber the lines still to be done.
        for (int line = last; line >= first; --line) {
            int lc = left, rc = right;
            const int a = m->columnToOffset(line, lc);
            int b = m->columnToOffset(line, rc);
            if (kind == CellEraseBorder)
                ++b;
            // The call stands in front of the || on purpose: the other way round, the first
            // success would keep the remaining lines from being handled.
            any = run(logical(SLayoutPos(line, a)), logical(SLayoutPos(line, b)), false) || any;
        }
        e->endUndoGroup();
    } else if (m_core->selectionKind == SelectionStream) {
        any = run(logical(m_core->getSelStart()), logical(m_core->getSelEnd()), true);
    } else {
        const STextPos at = logical(m_core->getCursorPos());
        any = run(at, at, true);
    }
    afterEdit();
    return any;
}

bool CEditOps::insertEmptyCsvRecord(bool after)
{
    CViewLineMgr *m = lineMgr();
    CEngineCsv *e = m ? m->engineCsv() : nullptr;
    const STypeValues *ts = typeValuesOf(m_core->getTypeSettings());
    if (!e || !ts || !ts->bools[TB::ViewCSVMode] || !isEditable())
        return false;
    const STextPos lp = m->toLogical(m_core->getCursorPos());
    int len = 0;
    const QChar *t = e->getLineText(lp.line, len);
    if (!t)
        return false;
    int cells = 0;
    for (const_cell_iterator it(t, t + len, e->csvSeparator()); !it.isEnd(); ++it)
        ++cells;
    if (cells < 2)
        return false;
    // The new record has as many cells as the caret's line, all empty: four cells need three
    // separators. A line with fewer than two cells has been refused above.
    const QString text = QString(cells - 1, QChar(e->csvSeparator())) + e->newlineString();
    STextPos at(after ? lp.line + 1 : lp.line, 0);
    // Behind the last line there is a place for a record only when the text ends with a line end;
    // otherwise the separators would be joined to the last record.
    if (after && at.line > e->lineCount()) {
        if (!e->endsWithNewline())
            return false;
    }
    // The insertion works on its own copy, so that at still names the start of the new record for
    // the caret.
    STextPos p = at;
    if (!e->insertText(p, text))
        return false;
    m_core->setCursorPos(m->toLayout(at));
    afterEdit();
    return true;
}

bool CEditOps::splitCells()
{
    CViewLineMgr *m = lineMgr();
    if (!m || !isEditable())
        return false;
    bool done = false;
    if (m_core->selectionKind == SelectionBox) {
        int first, last, left, right;
        getBoxRect(first, last, left, right);
        // A box splits its lines at the left edge only and counts as done; without a box the
        // result is that of the one cell at the caret.
        m->splitCellsInColumn(first, last, left);
        done = true;
    } else {
        done = m->splitCell(m_core->getCursorPos());
    }
    m_core->cancelSelection();
    afterEdit();
    return done;
}

// In CSV mode this moves cells: the whole column when a box covers a table block from its first to
// its last line, the cell of each line for another box, and the caret's cell without one.
// Otherwise it swaps the argument at the caret with its neighbour, using the spans of
// parseArgumentList on the logical line.
bool CEditOps::shiftArgument(bool right)
{
    CViewLineMgr *m = lineMgr();
    if (!m || !isEditable())
        return false;
    const STypeValues *ts = typeValuesOf(m_core->getTypeSettings());
    if (ts && ts->bools[TB::ViewCSVMode]) {
        if (m_core->selectionKind == SelectionBox) {
            int first, last, left, right_;
            getBoxRect(first, last, left, right_);
            m_core->cancelSelection();
            // A box over a whole table block moves the column of the block.
            CEngineCsv *e = m->engineCsv();
            const STextPos lf = m->toLogical(SLayoutPos(first, 0)), ll = m->toLogical(SLayoutPos(last, 0));
            // The block is looked up by its index, so the block list has to be up to date before
            // the search.
            if (!e->csvBlocksValid())
                e->rebuildCsvBlocks();
            const SCsvBlock *b = e->csvBlock(e->findCsvBlockIndex(lf.line));
            if (b && b->first == lf.line && b->last == ll.line) {
                int len = 0;
                const QChar *t = e->getLineText(lf.line, len);
                const_cell_iterator cell;
                int in = 0;
                findCellAtColumn(cell, t, t + len, e->csvSeparator(), left, b->widths, in);
                // A box whose left edge lies behind the last cell names no column to move.
                if (cell.isEnd())
                    return false;
                const int column = cell.index() + 1;
                // The limits are copied before the move edits the text, so that nothing below
                // reads the block through b.
                const int blockFirst = b->first, blockLast = b->last;
                if (!moveCsvColumn(*e, blockFirst, blockLast, column, right, 1))
                    return false;
                afterEdit();
                // The moved column is selected at its new place, so that repeating the command
                // carries the same column on.
                selectCsvColumn(blockFirst, right ? column + 1 : column - 1);
                return true;
            }
            bool ok = true;
            beginUndoGroup();
            for (int line = last; line >= first; --line) {
                int col = left;
                const int off = m->columnToOffset(line, col);
                // swapCellAt comes first in the condition, so each line is tried even after
                // another has failed; the result is true only when all of them succeeded.
                ok = swapCellAt(SLayoutPos(line, off), right) && ok;
            }
            endUndoGroup();
            return ok;
        }
        return swapCellAt(m_core->getCursorPos(), right);
    }
    const STextPos lp = m->toLogical(m_core->getCursorPos());
    const QString text = m->engineText()->lineString(lp.line);
    std::vector<SArgumentSpan> spans;
    if (!parseArgumentList(spans, text, int(text.size())) || spans.size() < 2)
        return false;
    const int c = lp.offset;
    // Picks the last span that starts at or before the caret. Since the spans are sorted by start,
    // a caret inside a nested argument gets the inner one. A caret in front of all spans gets the
    // first.
    auto lastNotAfter = [&]() {
        int k = 0;
        for (int i = 0; i < int(spans.size()); ++i)
            if (spans[i].start <= c)
                k = i;
        return k;
    };
    int a = -1, b = -1;
    if (right) {
        a = lastNotAfter();
        if (a == int(spans.size()) - 1 || spans[a].closedByParen)
            return false;
        const int aEnd = spans[a].start + spans[a].length;
        // Spans that start inside the chosen argument are its own nested arguments and are passed
        // over. In "f(g(x), y)" with the caret on g, the argument ends at 6, so x at 4 is skipped
        // and y at 8 is taken.
        for (int i = a + 1; i < int(spans.size()); ++i)
            if (spans[i].start >= aEnd) {
                b = i;
                break;
            }
        if (b < 0)
            return false;
    } else {
        b = lastNotAfter();
        if (b == 0 || spans[b].firstInParens)
            return false;
        a = b - 1;
        if (spans[a].closedByParen) {
            int k = a;
            while (k >= 0 && !spans[k].firstInParens)
                --k;
            a = k - 1;
            if (a < 0)
                return false;
        }
    }
    const SArgumentSpan &sa = spans[a], &sb = spans[b];
    const int aEnd = sa.start + sa.length, bEnd = sb.start + sb.length;
    // Overlapping spans mean that one argument lies in the other, and such a pair cannot be
    // swapped.
    if (aEnd > sb.start)
        return false;
    // The comma and the blanks between the two arguments stay in the middle, so "a, b" becomes "b,
    // a" with its spacing kept.
    const QString replacement =
        text.mid(sb.start, sb.length) + text.mid(aEnd, sb.start - aEnd) + text.mid(sa.start, sa.length);
    const SLayoutPos from = m->toLayout(STextPos(lp.line, sa.start)), to = m->toLayout(STextPos(lp.line, bEnd));
    if (!replaceRange(from, to, replacement, nullptr, true))
        return false;
    // The caret follows the moved argument to its new start. Moving "aa" right in "aa, b" gives
    // "b, aa", and 4 + 1 - 2 = 3 is where "aa" now begins.
    m_core->setCursorPos(m->toLayout(STextPos(lp.line, right ? sb.start + sb.length - sa.length : sa.start)));
    if (m_host)
        m_host->redraw();
    return true;
}

bool CEditOps::resolveIfBlockAtCaret()
{
    CViewLineMgr *m = lineMgr();
    if (!m)
        return false;
    bool changed = false;
    const int line = m_core->getCursorPos().line;
    if (!isEditable())
        return false;
    // Only on an #if, #ifdef or #ifndef line.
    const QString t = logicalLineText(line);
    int i = 0;
    while (i < t.size() && isSpaceOrTab(t[i]))
        ++i;
    bool ifLine = i < t.size() && t[i] == QChar(u'#');
    if (ifLine) {
        ++i;
        while (i < t.size() && isSpaceOrTab(t[i]))
            ++i;
        // Blanks are allowed before and after the #. Testing the start "if" covers the three
        // directives at once, while #else and #endif fail it.
        ifLine = QStringView(t).mid(i).startsWith(QLatin1String("if"));
    }
    if (!ifLine || !m->resolveIfBlock(line, changed)) {
        if (m_host)
            m_host->messageBox(QStringLiteral("本コマンドは #if 行で実行してください。"));
        return false;
    }
    CViewCursor c = *m_core->cursor;
    // Resolving the block can remove lines, so the old line number is limited to the lines left,
    // and to at least 1 when none are.
    const int target = std::min(line, m->lineCount());
    c.moveTo(std::max(1, target), 0);
    c.moveToLogicalLineStart();
    c.moveToFirstNonBlank(true);
    *m_core->cursor = c;
    if (m_host)
        m_host->redraw();
    return true;
}

// Gives the text of the caret's logical line together with the position in it, so that the offset
// indexes that text. The caret can stand behind the last character, which is why callers check the
// offset before reading.
STextPos CEditOps::logicalCaret(QString &line) const
{
    const SLayoutPos pos = m_core->getCursorPos();
    line = logicalLineText(pos.line);
    if (CViewLineMgr *m = lineMgr())
        return m->toLogical(pos);
    return STextPos(pos.line, pos.offset);
}

namespace {

bool isAsciiDigitChar(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

bool isWideLatin(char16_t u)
{
    return (u >= 0xFF21 && u <= 0xFF3A) || (u >= 0xFF41 && u <= 0xFF5A);
}

// The word around an offset of a line: the run of characters of the class
// of the character there.
void wordAround(const QString &line, int at, int &start, int &end)
{
    // The character at the offset is read at once, so the offset must lie inside the line. The run
    // found is [start, end), on the logical line, and can be a run of blanks too.
    const int cls = getCharClass(line[at]);
    start = at;
    end = at;
    while (start > 0 && getCharClass(line[start - 1]) == cls)
        --start;
    while (end < line.size() && getCharClass(line[end]) == cls)
        ++end;
    if (cls == kCharClassKanji)
        while (end < line.size() && getCharClass(line[end]) == kCharClassIteration)
            ++end;
}

}  // namespace

// Tries the meanings of the character at the caret in turn: a number, a word of the type's keyword
// list, then a single ASCII or full-width letter. The list comes before the letters, so a listed
// word is replaced as a whole instead of having one letter stepped.
bool CEditOps::incrementAtCaret(qint64 delta)
{
    CViewLineMgr *m = lineMgr();
    if (!m || !isEditable())
        return false;
    QString line;
    const STextPos lp = logicalCaret(line);
    const int at = lp.offset;
    if (at < 0 || at >= line.size())
        return false;
    const QChar c = line[at];
    // Replaces [start, end) of the caret's line; the caret goes onto the
    // last character of the new text (or stays, for one letter).
    auto replace = [&](int start, int end, const QString &text, bool caretOnLast) {
        SLayoutPos ne;
        if (!m->replaceText(m->toLayout(STextPos(lp.line, start)), m->toLayout(STextPos(lp.line, end)), ne, text))
            return false;
        if (caretOnLast) {
            m_core->setCursorPos(ne);
            m_core->cursor->moveLeft(1, true);
        } else {
            m_core->setCursorPos(m->toLayout(STextPos(lp.line, at)));
        }
        afterEdit();
        return true;
    };
    if (isAsciiDigitChar(c) || c == QChar(u'-')) {
        int end = at;
        // On a minus sign the number behind it is meant. A minus without digits behind it is
        // refused below.
        if (line[end] == QChar(u'-'))
            ++end;
        while (end < line.size() && isAsciiDigitChar(line[end]))
            ++end;
        if (line[end - 1] == QChar(u'-'))
            return false;
        // The run is extended to the left as well, so the caret may stand on any digit of the
        // number.
        int start = end;
        while (start > 0 && isAsciiDigitChar(line[start - 1]))
            --start;
        // The sign stays outside: the digits alone take the sum, in decimal
        // text so that a long run never wraps round.
        const QString digits = line.mid(start, end - start);
        const QString value = addToDecimal(digits, delta);
        // A number written with leading zeros keeps its width: "007" plus 1 is "8", padded to
        // "008". "10" minus 1 becomes "9", because it had no leading zero.
        const bool keepZeros = digits.size() >= 2 && digits[0] == QChar(u'0') && !value.startsWith(QChar(u'-'));
        return replace(start, end, padDecimal(value, keepZeros ? int(digits.size()) : 0), true);
    }
    if (isAsciiLetter(c) || c.unicode() >= 0x80) {
        int start, end;
        wordAround(line, at, start, end);
        const QString word = line.mid(start, end - start);
        const STypeValues *ts = typeValuesOf(m_core->getTypeSettings());
        const QString list = ts ? ts->strings[TS::keywordList] : QString();
        for (const QString &group : list.split(QChar(u','))) {
            const QStringList words = group.split(QChar(u';'));
            // Groups are separated by commas and their words by semicolons. The word must match
            // exactly, and the first group that holds it decides.
            const int k = int(words.indexOf(word));
            if (k < 0 || word.isEmpty())
                continue;
            const qint64 n = words.size();
            // The remainder of a negative number is negative in C++, so n is added and the
            // remainder taken again. In a group of three, word 0 with a delta of -1 gives (-1 + 3)
            // % 3 = 2, the last word.
            const int target = int(((k + delta) % n + n) % n);
            return replace(start, end, words[target], true);
        }
    }
    if (isAsciiLetter(c)) {
        const char16_t base = c.unicode() >= u'a' ? u'a' : u'A';
        // ASCII letters go round within their case: z plus 1 gives (25 + 1) % 26 = 0, which is a.
        const int k = int(((c.unicode() - base + delta) % 26 + 26) % 26);
        return replace(at, at + 1, QString(QChar(char16_t(base + k))), false);
    }
    if (isWideLatin(c.unicode())) {
        const char16_t base = c.unicode() >= 0xFF41 ? 0xFF41 : 0xFF21;
        const qint64 k = qint64(c.unicode() - base) + delta;
        // Full-width letters do not go round; a step beyond either end of the alphabet changes
        // nothing.
        if (k < 0 || k >= 26)
            return false;
        return replace(at, at + 1, QString(QChar(char16_t(base + k))), false);
    }
    return false;
}

bool CEditOps::toggleTrueFalse()
{
    CViewLineMgr *m = lineMgr();
    if (!m || !isEditable())
        return false;
    QString line;
    const STextPos lp = logicalCaret(line);
    if (lp.offset < 0 || lp.offset >= line.size())
        return false;
    int a, b;
    wordAround(line, lp.offset, a, b);
    // The comparison is case-sensitive, and a mixed spelling such as "True" is refused.
    const QString w = line.mid(a, b - a);
    QString r;
    if (w == QLatin1String("true"))
        r = QStringLiteral("false");
    else if (w == QLatin1String("false"))
        r = QStringLiteral("true");
    else if (w == QLatin1String("TRUE"))
        r = QStringLiteral("FALSE");
    else if (w == QLatin1String("FALSE"))
        r = QStringLiteral("TRUE");
    else
        return false;
    SLayoutPos ne;
    if (!m->replaceText(m->toLayout(STextPos(lp.line, a)), m->toLayout(STextPos(lp.line, b)), ne, r))
        return false;
    // The caret goes onto the last character of the new word, still inside it, so that the next
    // call toggles it back.
    m_core->setCursorPos(ne);
    m_core->cursor->moveLeft(1, true);
    afterEdit();
    return true;
}

namespace {
// ASCII and full-width Latin letters with their case swapped.
QString caseToggled(QString t)
{
    for (QChar &ch : t) {
        const char16_t x = ch.unicode();
        // The two cases lie 0x20 apart in ASCII and in the full-width block alike: a is 0x61 and A
        // is 0x41. One unit is swapped for one unit, so the length of the text stays the same.
        if (isAsciiLetter(ch))
            ch = QChar(char16_t(x ^ 0x20));
        else if (isWideLatin(x))
            ch = QChar(char16_t(x >= 0xFF41 ? x - 0x20 : x + 0x20));
    }
    return t;
}
}  // namespace

void CEditOps::toggleCaseAtCaret(int count)
{
    CViewLineMgr *m = lineMgr();
    if (!m || !isEditable() || count < 1)
        return;
    if (m_core->selectionKind == SelectionStream) {
        // The selected text, whatever the count; the caret goes to its start.
        const SLayoutPos from = m_core->getSelStart(), to = m_core->getSelEnd();
        QString t;
        m->getText(from, to, t);
        const QString u = caseToggled(t);
        m_core->cancelSelection();
        // Text without letters to swap is not replaced, so the document is not touched for
        // nothing.
        if (u != t)
            replaceText(from, to, u, nullptr, true);
        m_core->setCursorPos(from);
        m_core->cursor->clampToLastChar();
        afterEdit();
        return;
    }
    CViewCursor e = *m_core->cursor;
    const SLayoutPos from = e.pos();
    CViewCursor lineEnd = e;
    lineEnd.moveToLineEnd(false);
    if (!(from < lineEnd.pos()))
        return;
    // A copy of the cursor walks over the characters to change and stops at the end of the line,
    // however large the count is.
    for (int i = 0; i < count && e.pos() < lineEnd.pos(); ++i)
        e.moveRight(1, true, false);
    if (lineEnd.pos() < e.pos())
        e = lineEnd;
    QString t;
    m->getText(from, e.pos(), t);
    const QString u = caseToggled(t);
    if (u == t) {
        // Nothing to change: the caret only moves on.
        m_core->cursor->moveRight(count, true, false);
        m_core->cursor->clampToLastChar();
        afterEdit();
        return;
    }
    replaceText(from, e.pos(), u);
    // The end position is still right after the replacement, because swapping the case keeps the
    // length.
    m_core->setCursorPos(e.pos());
    m_core->cursor->clampToLastChar();
    afterEdit();
}

bool CEditOps::copyRangeToClipboard(const SLayoutPos &from, const SLayoutPos &to, bool lineWise)
{
    CViewLineMgr *m = lineMgr();
    if (!m || !m_host)
        return false;
    QString text;
    m->getText(from, to, text);
    // The flag changes only the format under which the text is stored, not the range: a caller
    // that wants whole lines must pass their limits.
    const bool ok = m_host->setClipboardText(text, lineWise ? ClipboardLineText : ClipboardPlain);
    // visualMode is reset even when the clipboard could not be written, unlike in copyToClipboard;
    // the result still reports the failure.
    if (m_vi)
        viState(m_vi)->visualMode = 0;
    return ok;
}

bool CEditOps::copyBoxToClipboard()
{
    if (!m_core || !m_host)
        return false;
    QString text;
    if (!m_core->getSelectionTextForClipboard(text))
        return false;
    return m_host->setClipboardText(text, ClipboardBoxText);
}

bool CEditOps::isOutputDocument() const
{
    return m_host && m_host->isOutputDocument();
}

bool CEditOps::insertDocumentAtCaret(const CEditEngine &other)
{
    CViewLineMgr *m = lineMgr();
    if (!m)
        return false;
    m_core->cancelSelection();
    SLayoutPos p = m_core->getCursorPos();
    if (!m->insertDocument(p, other))
        return false;
    m_core->setCursorPos(p);
    afterEdit();
    return true;
}

bool CEditOps::replaceWithFile(const SLayoutPos &from, const SLayoutPos &to, const QString &path)
{
    if (!isEditable())
        return false;
    m_core->cancelSelection();
    // The group makes one undo step of the deletion and the insertion; it is closed before the
    // result is returned, whether or not the file could be inserted.
    beginUndoGroup();
    if (from != to)
        deleteRange(from, to, false);
    m_core->setCursorPos(from);
    const bool ok = insertFileAtCursor(path, false);
    endUndoGroup();
    return ok;
}

void CEditOps::pasteBoxText(const QString &text)
{
    CViewLineMgr *m = lineMgr();
    if (!m || !isEditable())
        return;
    int line = m_core->getCursorPos().line, column = m_core->cursor->column;
    if (m_core->selectionKind == SelectionBox) {
        int last, right;
        // With a box selection its top line and left column replace the caret's position as the
        // target.
        getBoxRect(line, last, column, right);
    }
    QStringList pieces;
    int start = 0;
    for (int i = 0; i < text.size(); ++i)
        if (text[i] == QChar(u'\n')) {
            // Each piece keeps its line feed, and pasteBoxLines takes it off. "ab\ncd" gives two
            // pieces, while a final line feed adds no empty one.
            pieces << text.mid(start, i + 1 - start);
            start = i + 1;
        }
    if (start < text.size())
        pieces << text.mid(start);
    if (pieces.isEmpty())
        return;
    for (int k = 0; k < pieces.size(); ++k)
        if (line + k <= m->lineCount())
            m->unfoldAt(line + k);
    pasteBoxLines(line + int(pieces.size()), column, pieces, 0);
}

void CEditOps::pasteBoxLines(int nextLine, int column, const QStringList &lines, int overwriteWidth)
{
    CViewLineMgr *m = lineMgr();
    if (!m || !isEditable() || lines.isEmpty())
        return;
    beginUndoGroup();
    const int lastTarget = nextLine - 1;
    const int lastTextLine = m->lineCount();
    // When the targets reach below the text, the missing lines are appended first. With 10 lines
    // and a last target of 12, two line ends are added.
    if (lastTarget > lastTextLine) {
        QString add;
        for (int i = 0; i < lastTarget - lastTextLine; ++i)
            add += newline();
        SLayoutPos e = m->endPos();
        m->insertText(e, add);
    }
    if (m_core->selectionKind == SelectionBox)
        deleteBoxSelection(false);
    const int first = nextLine - int(lines.size());
    // The rows are written from the bottom up, so that an insertion which makes a line wrap does
    // not move the rows still to be written.
    for (int k = int(lines.size()) - 1; k >= 0; --k) {
        const int line = first + k;
        QString t = withoutLineEnd(lines[k]);
        const QChar *lt = nullptr, *contentEnd = nullptr;
        int len = 0;
        if (!m->getLineTrimmed(line, lt, len, contentEnd)) {
            // The empty line after a final line end.
            if (line < m->endPos().line)
                continue;
            SLayoutPos p = m->endPos();
            m->insertText(p, QString(std::max(0, column - 1), QChar(u' ')) + t);
            continue;
        }
        int col = column;
        int off = m->columnToOffset(line, col);
        // columnToOffset leaves in col the column it reached. When the line ends before the
        // target, the gap is filled with blanks: for column 8 on a line that ends at 5, three
        // blanks go in front of the text, placed before the line end.
        if (col < column) {
            t = QString(column - col, QChar(u' ')) + t;
            off = int(contentEnd - lt);
        }
        // A width of 0 inserts and pushes the rest of the line to the right; otherwise the text
        // replaces what lies in that many columns.
        if (overwriteWidth == 0) {
            SLayoutPos p(line, off);
            m->insertText(p, t);
        } else {
            int endCol = column + overwriteWidth;
            // On a short line the end of the overwritten part could fall before its start; the
            // maximum makes that range empty instead.
            const int endOff = std::max(off, m->columnToOffset(line, endCol));
            SLayoutPos ne;
            m->replaceText(SLayoutPos(line, off), SLayoutPos(line, endOff), ne, t);
        }
    }
    endUndoGroup();
    afterEdit();
}
