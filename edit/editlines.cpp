// Edit operations over lines of a range: renumbering the numbers of lines,
// re-wrapping paragraphs to a width.

#include "edit/editops.h"

#include "edit/decimaltext.h"
#include "edit/vioptions.h"
#include "engine/asciichar.h"
#include "engine/charwidth.h"
#include "engine/enginetext.h"
#include "settings/globalindex.h"
#include "view/viewcore.h"

#include <algorithm>

namespace {

// Compares against the ASCII range because QChar::isDigit would also accept the digits of other
// scripts.
bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

}  // namespace

// The first number met is kept and seeds a running value, and later numbers are written from that
// value whatever they held before. A range of one line works within the selection and counts up by
// 1, without using nth or step. A longer range takes one number per logical line and adds step.
void CEditOps::renumber(int first, int last, int nth, int step, bool onlyMarked)
{
    if (!isEditable())
        return;
    CViewLineMgr *m = lineMgr();
    if (nth < 1)
        nth = 1;
    if (first == last) {
        // Within a one-line selection: every later number follows the first.
        const SLayoutPos s = m_core->getSelStart(), e = m_core->getSelEnd();
        // The one-line form needs a stream selection that starts and ends on this line; otherwise
        // nothing is changed.
        if (m_core->selectionKind != SelectionStream || s.line != first || e.line != first)
            return;
        QString selected;
        m->getText(s, e, selected);
        QString out, value;
        int zeroWidth = 0;
        bool seen = false;
        // Text between digit runs is copied as it stands, so the selection "a1 b7 c7" becomes "a1
        // b2 c3".
        for (int k = 0; k < selected.size();) {
            if (!isAsciiDigit(selected[k])) {
                out += selected[k++];
                continue;
            }
            int end = k;
            while (end < selected.size() && isAsciiDigit(selected[end]))
                ++end;
            const QString digits = selected.mid(k, end - k);
            if (!seen) {
                seen = true;
                value = digits;
                // A leading zero in the first number fixes the width for the later ones: "08 1 1"
                // becomes "08 09 10".
                zeroWidth = digits[0] == QChar(u'0') ? int(digits.size()) : 0;
                out += digits;
            } else {
                value = addToDecimal(value, 1);
                out += padDecimal(value, zeroWidth);
            }
            k = end;
        }
        if (out != selected)
            replaceRange(s, e, out, nullptr, true);
        return;
    }
    // Widens the range to whole logical lines, so a range that begins or ends inside a wrapped
    // line still takes in that line's first segment.
    const int from = m->firstSegmentOf(std::max(1, first));
    const int to = m->lastSegmentOf(std::min(last, m->lineCount()));
    bool started = false;
    QString value;
    int zeroWidth = 0;
    // The replacements below move the caret, so it is kept here and put back at the end, cut to
    // the text's end in case the text became shorter.
    const SLayoutPos caret = m_core->getCursorPos();
    // Holds an undo group open until the method returns, so the replacements of the loop are
    // undone together.
    CUndoStep undoStep(*this);
    for (int i = from; i <= to; ++i) {
        // A wrapped line is handled once, at its first segment; its other segments are skipped.
        if (!m->isSegmentStart(i) || (onlyMarked && !m->isLineMarked(i)))
            continue;
        const QString text = logicalLineText(i);
        // The nth run of ASCII digits.
        int start = -1, end = -1, run = 0;
        for (int k = 0; k < text.size();) {
            if (!isAsciiDigit(text[k])) {
                ++k;
                continue;
            }
            int e = k;
            while (e < text.size() && isAsciiDigit(text[e]))
                ++e;
            // Leading text does not count as a run: with nth 2, "a1 b22" gives the run "22".
            if (++run == nth) {
                start = k;
                end = e;
                break;
            }
            k = e;
        }
        // A line with fewer than nth numbers is left alone and does not advance the value.
        if (start < 0)
            continue;
        const QString digits = text.mid(start, end - start);
        if (!started) {
            started = true;
            value = digits;
            // A lone "0" is not read as padding, while "01" asks for two digits in the lines that
            // follow.
            zeroWidth = digits.size() > 1 && digits[0] == QChar(u'0') ? int(digits.size()) : 0;
            continue;
        }
        // Decimal text: a run of any length never wraps round.
        value = addToDecimal(value, step);
        const QString number = padDecimal(value, zeroWidth);
        int left = start;
        // A longer number eats the blanks in front of it so its right edge stays.
        const int extra = int(number.size()) - int(digits.size());
        // All or nothing: when 9 becomes 10 in "x  9", one blank is taken and the result is "x
        // 10". With too few blanks none is taken, and what follows the number moves right.
        if (extra > 0) {
            int blanks = 0;
            while (blanks < extra && left - blanks > 0 && text[left - blanks - 1] == QChar(u' '))
                ++blanks;
            if (blanks == extra)
                left -= blanks;
        }
        SLayoutPos a(i, left), b(i, end);
        // Offsets of a layout line's logical text: only the first segment
        // is addressed here, which begins the logical line.
        if (m->isLayoutMode()) {
            a = m->toLayout(STextPos(m->logicalLineOf(i), left));
            b = m->toLayout(STextPos(m->logicalLineOf(i), end));
        }
        // A number that is already right is not written again, which avoids an edit without
        // effect.
        if (text.mid(left, end - left) != number)
            replaceRange(a, b, number);
    }
    m_core->setCursorPos(std::min(caret, m->endPos()));
}

// Joins the logical lines of the range into paragraphs, cuts those to width and puts the result
// back with one replacement. The end line is exclusive; a negative end means up to the next empty
// line or the end of the text.
void CEditOps::reflowParagraph(int first, int end, int width)
{
    if (!isEditable())
        return;
    CViewLineMgr *m = lineMgr();
    const CEngineText *e = m->engineText();
    m_core->cancelSelection();
    // The walk below runs over logical lines, so the layout line is converted first and a
    // paragraph is read whole however it is wrapped on screen.
    const int firstLine = m->toLogical(SLayoutPos(m->firstSegmentOf(std::max(1, first)), 0)).line;
    int endLine;
    if (end < 0) {
        endLine = e->lineCount() + 1;
    } else {
        const int q = std::min(end, m->lineCount() + 1);
        endLine = q <= m->lineCount() ? m->toLogical(SLayoutPos(q, 0)).line : e->lineCount() + 1;
    }
    const QString nl = newline();
    const QString quote = m_vi ? viOptions(m_vi)->gstring(GS::quoteStr) : QString();
    // Strips the quote marks from the front of the text and returns how many there were: with the
    // mark "> ", the line "> > a" leaves "a" and level 2.
    auto quoteLevel = [&](QString &text) {
        int level = 0;
        while (!quote.isEmpty() && text.startsWith(quote)) {
            text.remove(0, quote.size());
            ++level;
        }
        return level;
    };
    QString out, paragraph;
    int paragraphLevel = 0;
    bool pending = false, sentenceEnd = false;
    auto flush = [&]() {
        if (!pending)
            return;
        const QString prefix = paragraphLevel ? quote.repeated(paragraphLevel) : QString();
        // The repeated quote marks use up part of the width. The floor of 2 leaves room for one
        // double-width character.
        const int w = std::max(2, width - int(prefix.size()) * (paragraphLevel ? 1 : 0));
        // Greedy cut by display width, at a blank when one lies in the piece.
        int pos = 0;
        while (pos < paragraph.size()) {
            int col = 0, k = pos, lastBlank = -1;
            while (k < paragraph.size()) {
                const int cw = getCharWidth(paragraph[k]);
                // The first character of a piece is taken even if it is too wide, since the outer
                // loop would otherwise not advance.
                if (col + cw > w && k > pos)
                    break;
                if (paragraph[k] == QChar(u' '))
                    lastBlank = k;
                col += cw;
                ++k;
            }
            int cut = k;
            // Goes back to a blank only when the cut would fall before an ASCII character; other
            // text may be cut anywhere. At width 10, "hello world foo" stops before the "d", goes
            // back to the blank and gives "hello" and "world foo".
            if (k < paragraph.size() && lastBlank > pos && paragraph[k] != QChar(u' ') && paragraph[k].unicode() < 0x80)
                cut = lastBlank;
            out += prefix + paragraph.mid(pos, cut - pos).trimmed() + nl;
            pos = cut;
            while (pos < paragraph.size() && paragraph[pos] == QChar(u' '))
                ++pos;
        }
        paragraph.clear();
        pending = false;
    };
    int line = firstLine;
    for (; line < endLine && line <= e->lineCount(); ++line) {
        QString text = e->lineContent(line).toString();
        if (end < 0 && text.isEmpty() && line > firstLine && !pending)
            break;
        if (text.isEmpty()) {
            flush();
            // Without an end the walk stops before the empty line.
            if (end < 0)
                break;
            out += nl;
            paragraphLevel = 0;
            continue;
        }
        const int level = quoteLevel(text);
        const bool startsBlank = text.startsWith(QChar(u' ')) || text.startsWith(QChar(0x3000));
        // A new paragraph starts where the quote level changes, or where an indented line follows
        // one that ended a sentence.
        if (pending && (level != paragraphLevel || (sentenceEnd && startsBlank)))
            flush();
        if (!pending) {
            paragraphLevel = level;
            paragraph = text;
            pending = true;
        } else {
            // Two lines are joined without a blank when both characters at the seam are outside
            // ASCII, as in text written without spaces between words.
            const bool wide =
                !paragraph.isEmpty() && paragraph.back().unicode() >= 0x80 && text.front().unicode() >= 0x80;
            paragraph += (wide ? QString() : QStringLiteral(" ")) + text.trimmed();
        }
        sentenceEnd = text.endsWith(QChar(u'.')) || text.endsWith(QChar(0x3002)) || text.endsWith(QChar(0xFF0E));
    }
    flush();
    // The walk left line just past the last line it took in, so it serves as the exclusive end of
    // the replacement.
    STextPos from(firstLine, 0), to(line, 0);
    if (line > e->lineCount())
        to = e->endPosition();
    QString current;
    const SLayoutPos lf = m->toLayout(from);
    SLayoutPos lt = m->toLayout(to);
    if (line > e->lineCount())
        lt = m->endPos();
    m->getText(lf, lt, current);
    // The comparison with the present text is made with plain "\n" line ends, so a paragraph that
    // already fits causes no edit.
    QString outLf = out;
    outLf.replace(nl, QStringLiteral("\n"));
    if (line > e->lineCount() && !e->endsWithNewline() && outLf.endsWith(QChar(u'\n')))
        outLf.chop(1);  // the text's last line keeps having no line end
    if (outLf != current)
        replaceRange(lf, lt, outLf, nullptr, true);
    m_core->setCursorPos(SLayoutPos(lf.line, 0));
}
