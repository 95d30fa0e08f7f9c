// Motions of the vi engine: they move the vi cursor and set the motion
// flags; the end-of-command step carries the caret to it or hands the range
// to the pending operator. Also the in-line find with its character
// equivalents, the z commands and the plain search of the '/' line.

#include "edit/viengine.h"

#include "engine/charclass.h"
#include "engine/codec.h"
#include "engine/enginelines.h"
#include "engine/strutil.h"
#include "settings/globalindex.h"
#include "settings/typevalues.h"
#include "view/viewcore.h"

#include <QFile>
#include <algorithm>
#include <vector>

// ---------------------------------------------------------------------------
// The key table

const std::array<CViEngine::SKeyEntry, 127> &CViEngine::keyTable()
{
    // The lambda runs once, on the first call, and the returned reference stays valid for the rest
    // of the run. The index is the key code itself, 0 to 126, and std::array does not check it, so
    // a caller must test the range first.
    static const std::array<SKeyEntry, 127> table = [] {
        std::array<SKeyEntry, 127> t{};
        // A key with no entry below keeps a null handler.
        for (auto &e : t)
            e = {0, nullptr};
        auto set = [&t](int ch, quint32 f, Handler h) { t[ch] = {f, h}; };
        set(0x08, 0, &CViEngine::kLeft);
        set(0x09, 0, &CViEngine::kTab);
        set(0x0A, 0x0C, &CViEngine::kDownFirst);
        set(0x0D, 0x0C, &CViEngine::kDownFirst);
        set(0x1B, 0, &CViEngine::kEsc);
        set(' ', 0x04, &CViEngine::kRight);
        set('"', 0, &CViEngine::kPrefix);
        set('#', 0x03, &CViEngine::kPrefix);
        set('$', 0x04, &CViEngine::kLineEnd);
        set('%', 0x04, &CViEngine::kPercent);
        set('&', 0, &CViEngine::kAmpersand);
        set('\'', 0x04, &CViEngine::kPrefix);
        set('*', 0x04, &CViEngine::kStarSearch);
        set('+', 0x0C, &CViEngine::kDownFirst);
        set(',', 0x04, &CViEngine::kRepeatFindBack);
        set('-', 0x0C, &CViEngine::kUpFirst);
        set('.', 0x01, &CViEngine::kDot);
        set('/', 0x04, &CViEngine::kSearch);
        set('0', 0, &CViEngine::kZero);
        // The nine digits share one handler, which reads the digit from lastKey. '0' has its own
        // handler because it is a motion unless a count is being typed.
        for (int d = '1'; d <= '9'; ++d)
            set(d, 0, &CViEngine::kDigit);
        set(':', 0, &CViEngine::kColon);
        set(';', 0x04, &CViEngine::kRepeatFind);
        set('<', 0x33, &CViEngine::kOperator);
        set('=', 0x03, &CViEngine::kPrefix);
        set('>', 0x33, &CViEngine::kOperator);
        set('?', 0x04, &CViEngine::kSearch);
        set('@', 0, &CViEngine::kPrefix);
        set('A', 0x03, &CViEngine::kAppendEnd);
        set('B', 0x04, &CViEngine::kBigBack);
        set('C', 0x03, &CViEngine::kChangeToEnd);
        set('D', 0x03, &CViEngine::kDeleteToEnd);
        set('E', 0x04, &CViEngine::kBigEnd);
        set('F', 0x04, &CViEngine::kFind);
        set('G', 0x0C, &CViEngine::kGoto);
        set('H', 0x0C, &CViEngine::kTop);
        set('I', 0x03, &CViEngine::kInsertHome);
        set('J', 0x03, &CViEngine::kJoin);
        set('L', 0x0C, &CViEngine::kBottom);
        set('M', 0x0C, &CViEngine::kMiddle);
        set('N', 0x04, &CViEngine::kSearchPrev);
        set('O', 0x03, &CViEngine::kOpenAbove);
        set('P', 0x03, &CViEngine::kPutBefore);
        set('R', 0x03, &CViEngine::kOverwrite);
        set('S', 0x03, &CViEngine::kChangeLinesKey);
        set('T', 0x04, &CViEngine::kFind);
        set('U', 0x01, &CViEngine::kRedo);
        set('V', 0, &CViEngine::kVisualLine);
        set('W', 0x04, &CViEngine::kBigWord);
        set('X', 0x03, &CViEngine::kDeleteBack);
        set('Y', 0, &CViEngine::kYankLines);
        set('Z', 0, &CViEngine::kZZ);
        set('[', 0x0C, &CViEngine::kBracketPrefix);
        set(']', 0x0C, &CViEngine::kBracketPrefix);
        set('^', 0x04, &CViEngine::kFirstNonBlank);
        set('`', 0x04, &CViEngine::kPrefix);
        set('a', 0x03, &CViEngine::kAppend);
        set('b', 0x04, &CViEngine::kBack);
        set('c', 0x33, &CViEngine::kOperator);
        set('d', 0x33, &CViEngine::kOperator);
        set('e', 0x04, &CViEngine::kEnd);
        set('f', 0x04, &CViEngine::kFind);
        set('g', 0, &CViEngine::kPrefix);
        set('h', 0x04, &CViEngine::kLeft);
        set('i', 0x03, &CViEngine::kInsert);
        set('j', 0x0C, &CViEngine::kDown);
        set('k', 0x0C, &CViEngine::kUp);
        set('l', 0x04, &CViEngine::kRight);
        set('m', 0, &CViEngine::kPrefix);
        set('n', 0x04, &CViEngine::kSearchNext);
        set('o', 0x03, &CViEngine::kOpenBelow);
        set('p', 0x03, &CViEngine::kPut);
        set('q', 0, &CViEngine::kOutline);
        set('r', 0x03, &CViEngine::kPrefix);
        set('s', 0x03, &CViEngine::kSubstitute);
        set('t', 0x04, &CViEngine::kFind);
        set('u', 0x01, &CViEngine::kUndo);
        set('v', 0x10, &CViEngine::kVisual);
        set('w', 0x04, &CViEngine::kWord);
        set('x', 0x23, &CViEngine::kDeleteChar);
        set('y', 0x30, &CViEngine::kOperator);
        set('z', 0, &CViEngine::kPrefix);
        set('{', 0x0C, &CViEngine::kParaUp);
        set('|', 0x04, &CViEngine::kColumn);
        set('}', 0x0C, &CViEngine::kParaDown);
        set('~', 0x03, &CViEngine::kTilde);
        return t;
    }();
    return table;
}

// Handles the keys that need another key to mean something: the key is kept in pendingPrefix and
// the command is marked incomplete.
void CViEngine::kPrefix(int)
{
    pendingPrefix = lastKey;
    flags |= FlagIncomplete;
    if (lastKey == u'r' && dotReplaying && !insertedText.isEmpty()) {
        // '.' replays the replacement character it recorded.
        const QString keys = insertedText.left(2);
        // left(2) made a separate string, so processKey may change insertedText while the loop
        // runs. dotReplaying is set before each unit, so every call starts with it on, whatever
        // the call before left behind.
        for (QChar k : keys) {
            dotReplaying = true;
            processKey(k.unicode(), 1);
        }
        // The replayed r has its argument already, so the command line is not shown waiting for
        // one.
        return;
    }
    if (IViHost *v = view())
        v->showCommandLine(pendingKeys);
}

void CViEngine::kDigit(int)
{
    // The distance from '0' is the digit's value: '7' gives 7.
    addDigit(lastKey - u'0');
}

// ---------------------------------------------------------------------------
// Simple motions

// h at the start of a line works on folds: it opens a fold headed by the
// line, folds a block that starts on it, or opens the fold just above.
bool CViEngine::foldByH()
{
    CViewCore *vcore = core();
    CViewCursor *c = vc();
    // A false result lets kLeft go on with the ordinary motion. That is needed under an operator,
    // where h has to give a range, and when h may cross line ends.
    if (!vcore || !c || gbool(GB::viHLAcrossLine) || !gbool(GB::collapseTolH) || pendingOperator)
        return false;
    CViewLineMgr *m = vcore->lineMgr.get();
    const SLayoutPos caretPos = vcore->getCursorPos();
    // Only the very start of a document line qualifies: offset 0 on a wrapped continuation segment
    // is still inside the line.
    if (caretPos.offset != 0 || !m->isSegmentStart(caretPos.line) || vcore->selectionKind == SelectionStream
        || (vcore->host && vcore->host->isInComparison()))
        return false;
    const int line = caretPos.line;
    // Taken before any fold changes, because the layout line number may stand for another document
    // line afterwards.
    const STextPos caretLogical = m->toLogical(caretPos);
    bool acted = false;
    if (m->isFoldedAt(line)) {
        m->unfoldAt(line);
        acted = true;
    } else {
        // A region that starts at the line (a block, a heading's section,
        // an #if branch) folds; else the fold just above opens.
        int last = 0;
        if (view()->foldRangeEnd(line, last) && last > line) {
            m->foldLines(line, last);
            acted = true;
        } else if (line > 1 && m->isFoldedAt(line - 1)) {
            m->unfoldAt(line - 1);
            keepCaretOnDocumentLine(caretLogical);
            acted = true;
        }
    }
    *c = *vcore->cursor;
    if (acted) {
        c->moveToPos(vcore->getCursorPos());
        flags |= MotionHorizontal;
        if (view())
            view()->redraw();
    }
    // True even when nothing was folded: h at the line start is used up here and kLeft makes no
    // move.
    return true;
}

void CViEngine::kLeft(int n)
{
    CViewCursor *c = vc();
    if (!c)
        return;
    if (foldByH())
        return;
    const bool box = view() && view()->boxMode();
    // Under an operator h at the line start is an empty motion (ch still
    // changes).
    if (c->moveLeft(n, !gbool(GB::viHLAcrossLine), box) || pendingOperator)
        flags |= MotionHorizontal;
}

void CViEngine::kRight(int n)
{
    // Without viHLAcrossLine the cursor steps one position at a time up to the line end, which a
    // copy of the cursor finds. Box mode lifts that limit, so the cursor may go past the text.
    CViewCursor *c = vc();
    if (!c)
        return;
    const bool box = view() && view()->boxMode();
    const SLayoutPos start = c->pos();
    if (gbool(GB::viHLAcrossLine)) {
        c->moveRight(n, false, box);
    } else {
        CViewCursor end = *c;
        end.moveToLineEnd(false);
        for (int i = 0; i < n && (c->pos() < end.pos() || box); ++i)
            c->moveRight(1, true, box);
        // One step may land beyond the end position, so the cursor is pulled back to it. Box mode
        // keeps the overshoot.
        if (!box && end.pos() < c->pos())
            *c = end;
    }
    // cl on an empty line still changes (an empty range).
    if (c->pos() != start || pendingOperator == u'c')
        flags |= MotionHorizontal;
}

void CViEngine::kDown(int n)
{
    CViewCursor *c = vc();
    if (!c)
        return;
    // Set before the move is tried, so it holds even when there is no line below; MotionVertical
    // alone tells whether the cursor moved.
    lineMotion = true;
    if (c->lineDown(n, true, view() && view()->boxMode()))
        flags |= MotionVertical;
}

void CViEngine::kUp(int n)
{
    CViewCursor *c = vc();
    if (!c)
        return;
    lineMotion = true;
    if (c->lineUp(n, true, view() && view()->boxMode()))
        flags |= MotionVertical;
}

void CViEngine::kDownFirst(int n)
{
    if (CViewCursor *c = vc())
        if (c->moveDownToFirstNonBlank(n))
            flags |= MotionHorizontal;
}

void CViEngine::kUpFirst(int n)
{
    if (CViewCursor *c = vc())
        if (c->moveUpToFirstNonBlank(n))
            flags |= MotionHorizontal;
}

void CViEngine::kZero(int)
{
    // While an operator waits only the second count matters. In 10j the 0 extends the count, in
    // d10j too, but in 2d0 it is the motion to the line start, since no second count has begun.
    const bool counting = pendingOperator ? (flags & FlagCount2) : (flags & FlagCount1);
    if (counting) {
        addDigit(0);
        return;
    }
    if (CViewCursor *c = vc()) {
        c->moveToLogicalLineStart();
        flags |= MotionHorizontal;
        pendingMotion = u'0';
    }
}

void CViEngine::kFirstNonBlank(int)
{
    if (CViewCursor *c = vc()) {
        c->moveToFirstNonBlank(true);
        flags |= MotionHorizontal;
    }
}

void CViEngine::kLineEnd(int)
{
    CViewCursor *c = vc();
    if (!c)
        return;
    c->moveToLineEnd(true);
    if (view() && view()->boxMode())
        c->clampToLastChar();
    // Both wanted columns take the marker kWantLineEnd instead of the real column, so that j and k
    // after $ can keep to the line ends.
    c->wantedColumn = kWantLineEnd;
    c->wantedLogicalColumn = kWantLineEnd;
    flags |= MotionVertical;
}

void CViEngine::kColumn(int n)
{
    CViewCursor *c = vc();
    if (!c)
        return;
    c->moveToColumn(c->line, n, false);
    // Beyond the line end the cursor stays at the end of the text.
    CViewCursor e = *c;
    e.moveToLineEnd(false);
    if (e.pos() < c->pos())
        *c = e;
    flags |= MotionHorizontal;
}

void CViEngine::kWord(int n)
{
    if (CViewCursor *c = vc()) {
        const SLayoutPos s = c->pos();
        // Under c the second argument is false, and the third is true only when no operator waits,
        // so w, dw and cw can each end at a different place.
        c->viWordForward(n, pendingOperator != u'c', pendingOperator == 0);
        // cw at the end of the text still changes (an empty range).
        if (c->pos() != s || pendingOperator == u'c')
            flags |= MotionHorizontal;
    }
}

void CViEngine::kBigWord(int n)
{
    if (CViewCursor *c = vc()) {
        const SLayoutPos s = c->pos();
        const int k = c->charClassAtCursor();
        // Applies only when the cursor stands on text. From a blank or a line end cW takes the
        // ordinary W path below.
        if (pendingOperator == u'c' && k != kCharClassBlank && k != kCharClassLineEnd && k != kCharClassEnd) {
            // cW, like cw, changes to the end of the last WORD and keeps the
            // blanks after it.
            if (n > 1)
                c->viBigWordForward(n - 1, false);
            // Walks to the position just after the WORD. For c3W at the start of "ab cd ef gh",
            // two WORDs forward reach offset 6, and the walk stops on the blank at offset 8, so
            // the range is "ab cd ef". The test of moveRight ends the loop when the cursor can go
            // no further.
            for (;;) {
                const int cls = c->charClassAtCursor();
                if (cls == kCharClassBlank || cls == kCharClassLineEnd || cls == kCharClassEnd
                    || !c->moveRight(1, false, false))
                    break;
            }
            if (c->pos() != s)
                flags |= MotionHorizontal;
            return;
        }
        c->viBigWordForward(n, pendingOperator == 0);
        if (c->pos() != s || pendingOperator == u'c')
            flags |= MotionHorizontal;
    }
}

void CViEngine::kBack(int n)
{
    if (CViewCursor *c = vc())
        if (c->viWordBackward(n))
            flags |= MotionHorizontal;
}

void CViEngine::kBigBack(int n)
{
    if (CViewCursor *c = vc())
        if (c->viBigWordBackward(n))
            flags |= MotionHorizontal;
}

// ce and cE at the end of the text still change (an empty range).
void CViEngine::kEnd(int n)
{
    if (CViewCursor *c = vc())
        if (c->viWordEnd(n) || pendingOperator == u'c')
            flags |= MotionHorizontal;
}

void CViEngine::kBigEnd(int n)
{
    if (CViewCursor *c = vc())
        if (c->viBigWordEnd(n) || pendingOperator == u'c')
            flags |= MotionHorizontal;
}

void CViEngine::kGoto(int n)
{
    CViewCursor *c = vc();
    CViewCore *vcore = core();
    if (!c || !vcore)
        return;
    CViewLineMgr *m = vcore->lineMgr.get();
    int line;
    const int layoutLines = std::max(1, m->lineCount());
    // countGiven() tells a bare G, which goes to the end, from 1G, which goes to the first line.
    if (countGiven()) {
        line = n;
        // In layout mode the count is a document line and has to be converted. It is capped at the
        // number of document lines first, and a line with no layout line of its own sends the
        // cursor to the last layout line.
        if (m->isLayoutMode()) {
            const int l = m->layoutLineOf(std::min(n, std::max(1, m->engineLines()->lineCount())));
            line = l > 0 ? l : layoutLines;
        }
    } else {
        // An operator's range ends at lastTextLine(), which need not equal the layout line count.
        line = pendingOperator ? m->lastTextLine() : layoutLines;
    }
    line = std::clamp(line, 1, std::max(layoutLines, pendingOperator ? m->lastTextLine() : layoutLines));
    c->moveTo(line, 0);
    c->moveToFirstNonBlank(true);
    flags |= MotionJump;
}

void CViEngine::kTop(int n)
{
    CViewCursor *c = vc();
    CViewCore *vcore = core();
    if (!c || !vcore)
        return;
    const int last = std::max(1, vcore->lineMgr->lineCount());
    const int line = std::min<qint64>(qint64(countGiven() ? n : 1) + vcore->topLine(), last);
    c->moveTo(line, 0);
    c->moveToFirstNonBlank(true);
    flags |= MotionJump;
}

void CViEngine::kBottom(int n)
{
    CViewCursor *c = vc();
    CViewCore *vcore = core();
    if (!c || !vcore)
        return;
    const int textLines = std::max(1, vcore->lineMgr->lineCount());
    int bottom = vcore->topLine() + std::max(1, vcore->visibleLines);
    if (bottom > textLines)
        bottom = textLines;
    const int line = std::max(1, bottom - (countGiven() ? n - 1 : 0));
    c->moveTo(line, 0);
    c->moveToFirstNonBlank(true);
    flags |= MotionJump;
}

void CViEngine::kMiddle(int)
{
    CViewCursor *c = vc();
    CViewCore *vcore = core();
    if (!c || !vcore)
        return;
    const int textLines = std::max(1, vcore->lineMgr->lineCount());
    const int visible = std::max(1, vcore->visibleLines);
    int line;
    // When the text ends inside the window the middle is taken among the lines really shown: with
    // topLine() 20 and 25 lines in all, (25 - 20 + 1) / 2 + 20 = 23. With a full window of 30
    // lines it is 21 + 29 / 2 = 35.
    if (vcore->topLine() + visible >= textLines)
        line = (textLines - vcore->topLine() + 1) / 2 + vcore->topLine();
    else
        line = vcore->topLine() + 1 + (visible - 1) / 2;
    c->moveTo(std::clamp(line, 1, textLines), 0);
    c->moveToFirstNonBlank(true);
    flags |= MotionJump;
}

void CViEngine::kParaUp(int n)
{
    if (CViewCursor *c = vc())
        if (c->prevParagraph(n))
            flags |= MotionJump;
}

void CViEngine::kParaDown(int n)
{
    if (CViewCursor *c = vc()) {
        // Kept from before the jump, because the message reports the difference between the two
        // lines.
        const int from = c->line;
        if (c->nextParagraph(n)) {
            flags |= MotionJump;
            message = QStringLiteral("%1 行ジャンプしました。").arg(c->line - from);
        }
    }
}

// The partner of the bracket, tag or #if-chain line at the cursor (the
// view's pair search, which passes over strings and comments). A chain line
// makes the motion line-wise.
void CViEngine::kPercent(int)
{
    CViewCursor *c = vc();
    if (!c)
        return;
    bool directive = false;
    // The search runs on a copy, so the cursor stays where it was when there is no partner.
    CViewCursor t = *c;
    if (!t.jumpToPair(0, false, &directive))
        return;
    *c = t;
    // The column is worked out for the new position before the wanted columns are reset, so that
    // the next j or k starts from the partner and not from the old column.
    c->updateColumn(false);
    c->resetWantedColumns();
    if (directive)
        lineWise = true;
    flags |= MotionJump;
}

void CViEngine::kFind(int)
{
    // f, F, t and T share this handler. The key itself is kept as pendingMotion, from which
    // motionArgument and findChar later read which of the four it was; the target character is the
    // next key.
    pendingMotion = lastKey;
    m_awaitMotionArg = true;
    flags |= FlagIncomplete;
}

void CViEngine::kBracketPrefix(int)
{
    pendingMotion = lastKey;
    m_awaitMotionArg = true;
    flags |= FlagIncomplete;
}

void CViEngine::motionArgument(char16_t ch)
{
    const char16_t mo = pendingMotion;
    // The first key gives the direction and the second only the kind of target: [[ and [] both go
    // back to a brace line, ]: goes on to a label line. Any other second key moves nothing and
    // sets no motion flag.
    if (mo == u'[' || mo == u']') {
        CViewCursor *c = vc();
        const int n = effectiveCount();
        bool moved = false;
        if (c && (ch == u'[' || ch == u']'))
            moved = mo == u'[' ? c->prevBraceLine(n) : c->nextBraceLine(n);
        else if (c && ch == u':')
            moved = mo == u'[' ? c->prevLabelLine(n) : c->nextLabelLine(n);
        if (moved)
            flags |= MotionJump;
        return;
    }
    // A find takes Tab and printable ASCII only. Any other key, such as Esc, ends it here and
    // leaves the remembered find for ; and , as it was.
    if (ch != u'\t' && (ch < 0x20 || ch > 0x7E))
        return;
    // Remembered before the search, so ; can repeat a find that had no hit.
    lastFindCommand = mo;
    lastFindChar = ch;
    findChar(ch);
}

void CViEngine::kRepeatFind(int)
{
    if (!lastFindCommand)
        return;
    // findChar takes the direction and the stopping place from pendingMotion, so the old command
    // must be put back first.
    pendingMotion = lastFindCommand;
    findChar(lastFindChar);
}

void CViEngine::kRepeatFindBack(int)
{
    if (!lastFindCommand)
        return;
    // Flips the case, and with it the direction: f (0x66) becomes F (0x46), T becomes t.
    // lastFindCommand keeps its value, so a ; after this goes the original way again.
    const char16_t c = lastFindCommand;
    pendingMotion = (c >= u'a') ? char16_t(c - 32) : char16_t(c + 32);
    findChar(lastFindChar);
}

// The unit itself matches in any case; the equivalents count only with the setting on and for ch
// from 0x20 to 0x7E, the range charEquivalents has entries for. findTargets follows the same rule,
// so the two must change together.
bool CViEngine::matchesCharAt(const QChar *p, char16_t ch) const
{
    if (p->unicode() == ch)
        return true;
    if (gbool(GB::fFtTMatchZenkaku) && ch >= 0x20 && ch <= 0x7E)
        return charEquivalents[ch - 0x20].contains(*p);
    return false;
}

QString CViEngine::findTargets(char16_t ch) const
{
    // Each unit may stand here once only. nthTarget can run a search per unit and would count one
    // position twice for a doubled unit, so 2fa would stop on the first a.
    QString units(QChar{ch});
    if (gbool(GB::fFtTMatchZenkaku) && ch >= 0x20 && ch <= 0x7E)
        for (QChar u : charEquivalents[ch - 0x20])
            if (!units.contains(u))
                units += u;
    return units;
}

namespace {

// The n-th unit of `targets` after `from` (forward) or before it, in a line.
// With a few targets each is searched for on its own, by Qt's vectorised
// search, and the nearest of their next hits is taken, so each target's
// search only ever moves on: the line is read once per target whatever the
// count. A long list of equivalents is tested unit by unit instead.
int nthTarget(QStringView line, QStringView targets, qsizetype from, bool forward, int n)
{
    constexpr qsizetype kStreams = 4;
    // Going backward the start must lie inside the line. For an empty line this gives -1, which
    // both branches below treat as nothing to search.
    if (!forward)
        from = std::min(from, line.size() - 1);
    // Also guards the array of hits, which has room for kStreams targets. By default f( has four
    // targets and takes the search below, while f[ has six and is tested unit by unit.
    if (targets.size() > kStreams) {
        int found = 0;
        for (qsizetype i = from; forward ? i < line.size() : i >= 0; forward ? ++i : --i)
            if (targets.contains(line[i]) && ++found == n)
                return int(i);
        return -1;
    }
    // The range tests are needed because Qt counts a negative start from the end of the string:
    // without them F at offset 0 would go on from the end of the line.
    auto next = [&](QChar u, qsizetype at) -> qsizetype {
        if (forward)
            return at < line.size() ? line.indexOf(u, at) : -1;
        return at >= 0 ? line.lastIndexOf(u, at) : -1;
    };
    std::array<qsizetype, kStreams> hit{};
    for (qsizetype j = 0; j < targets.size(); ++j)
        hit[j] = next(targets[j], from);
    // Merges the searches in order of position. For the 2nd of '.' and ',' in "a.b,c.d" from
    // offset 1, the first hits are 1 and 3. The '.' at 1 is counted and its search moves on to 5,
    // then the ',' at 3 is nearest and is the result.
    for (int found = 0;;) {
        qsizetype best = -1;
        for (qsizetype j = 0; j < targets.size(); ++j)
            if (hit[j] >= 0 && (best < 0 || (forward ? hit[j] < hit[best] : hit[j] > hit[best])))
                best = j;
        // Every target has run out before the n-th hit. The motion then fails as a whole; it does
        // not stop at the last hit.
        if (best < 0)
            return -1;
        const qsizetype at = hit[best];
        if (++found == n)
            return int(at);
        // Only the search whose hit was used moves on; the others keep theirs for the next round.
        hit[best] = next(targets[best], forward ? at + 1 : at - 1);
    }
}

}  // namespace

bool CViEngine::findChar(char16_t ch)
{
    CViewCursor *c = vc();
    CViewCore *vcore = core();
    if (!c || !vcore)
        return false;
    const int n = effectiveCount();
    CViewLineMgr *m = vcore->lineMgr.get();
    // The search works on the document line, not the layout line, so a find crosses the points
    // where a long line is wrapped.
    const STextPos p = m->toLogical(c->pos());
    const QStringView content = m->engineLines()->lineContent(p.line);
    if (!content.data())
        return false;
    const char16_t cmd = pendingMotion;
    const bool forward = cmd == u'f' || cmd == u't';
    // Starts beside the cursor, so the character under it is never a hit. The string from
    // findTargets lives until the end of this statement, which keeps the view passed to nthTarget
    // valid.
    const int i = nthTarget(content, findTargets(ch), forward ? p.offset + 1 : p.offset - 1, forward, n);
    if (i < 0)
        return false;
    // f and F land on the hit, t one before it and T one after it: for a hit at offset 7, f gives
    // 7, t gives 6 and T gives 8.
    const int at = cmd == u'f' || cmd == u'F' ? i : forward ? i - 1 : i + 1;
    c->moveToPos(m->toLayout(STextPos(p.line, at)));
    c->updateColumn(false);
    c->resetWantedColumns();
    flags |= MotionHorizontal;
    return true;
}

// Fills the table in three passes, each replacing what the one before wrote: the full-width form
// of every printable ASCII character, then the built-in exceptions, then the user's file. The
// order must stay, or the defaults would wipe out the special cases.
void CViEngine::loadCharEquivalents()
{
    // The full-width forms lie 0xFEE0 above ASCII: 'A' (0x41) gives 0xFF21. The space does not
    // follow this pattern and gets 0x3000 below.
    for (int i = 0; i < 95; ++i) {
        const char16_t ch = char16_t(0x20 + i);
        charEquivalents[i] = QString(QChar(char16_t(ch + 0xFEE0)));
    }
    // Replaces the entry and does not add to it, so a list has to repeat the full-width form if
    // that should still match, as '(' does with 0xFF08 and '"' does not.
    auto set = [this](char ch, std::initializer_list<char16_t> units) {
        QString s;
        for (char16_t u : units)
            s += QChar(u);
        charEquivalents[ch - 0x20] = s;
    };
    set(' ', {0x3000});
    set('"', {0x201C, 0x201D});
    set('\'', {0x2019});
    set('`', {0x2018});
    set('\\', {0xFFE5});
    set('~', {0xFFE3});
    set('(', {0xFF08, 0x3008, 0x300A});
    set(')', {0xFF09, 0x3009, 0x300B});
    set('+', {0xFF0B, 0x00B1});
    set(',', {0xFF0C, 0x3001});
    set('-', {0xFF0D, 0x30FC});
    set('.', {0xFF0E, 0x3002});
    set('/', {0xFF0F, 0x00F7});
    set('<', {0xFF1C, 0x2266});
    set('=', {0xFF1D, 0x2260});
    set('>', {0xFF1E, 0x2267});
    set('X', {0xFF38, 0x00D7});
    set('[', {0x3014, 0xFF3B, 0x3010, 0x300C, 0x300E});
    set(']', {0x3015, 0xFF3D, 0x3011, 0x300D, 0x300F});

    // Without a file, or with one that can't be opened, the built-in table stays in force.
    const QString path = gstring(GS::fFtTMatchTable);
    if (path.isEmpty())
        return;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    // Read in the code the file is detected to be in.
    const QByteArray bytes = f.readAll();
    int bom = 0;
    // The call also sets bom, the number of bytes skipped before decoding, so it must come before
    // the slice.
    const CharCode code = detectCharCode(CharCodeAuto, bytes.constData(), bytes.constData() + bytes.size(), bom);
    QString text = decodeText(QByteArrayView(bytes).sliced(bom), code).text;
    // The pairs go first: a lone-CR pass before this one would turn each CR LF into two line
    // breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QChar(u'\r'), QChar(u'\n'));
    const QStringList lines = text.split(QChar(u'\n'));
    for (const QString &line : lines) {
        // A line reads "x = " and then the equivalents of x, with no separator, so blanks at its
        // end count as well. They replace the built-in entry. With nothing after "x = " the entry
        // becomes empty and x matches only itself. Lines of any other form are skipped.
        if (line.size() > 3 && line[1] == QChar(u' ') && line[2] == QChar(u'=') && line[3] == QChar(u' ')
            && line[0].unicode() >= 0x20 && line[0].unicode() <= 0x7E)
            charEquivalents[line[0].unicode() - 0x20] = line.mid(4);
    }
}

// ---------------------------------------------------------------------------
// Tab (cells) and z commands

void CViEngine::kTab(int n)
{
    CViewCursor *c = vc();
    if (!c)
        return;
    // Shift turns the direction round; the count is a number of cells either way.
    const bool back = view() && view()->shiftKeyDown();
    if (back ? c->prevCell(n) : c->nextCell(n))
        flags |= MotionHorizontal | FlagNoPullBack;
}

// Folds the layout lines that show document lines first … last.
static void foldLogicalLines(CViewLineMgr *m, int first, int last)
{
    // A fold needs at least one line below its head.
    if (last <= first)
        return;
    if (!m->isLayoutMode()) {
        m->foldLines(first, last);
        return;
    }
    // Both ends are converted before the fold is made, since folding changes the layout. The end
    // is carried to the last segment, so that a wrapped last line is hidden whole.
    const SLayoutPos a = m->toLayout(STextPos(first, 0)), b = m->toLayout(STextPos(last, 0));
    m->foldLines(a.line, std::max(b.line, m->lastSegmentOf(b.line)));
}

// Puts the caret back on its document line after folds changed the layout
// lines: at its offset when the line shows, else on the head of the fold
// that hides it.
void CViEngine::keepCaretOnDocumentLine(const STextPos &logical)
{
    CViewCore *vcore = core();
    if (!vcore)
        return;
    CViewLineMgr *m = vcore->lineMgr.get();
    if (!m->isLayoutMode()) {
        vcore->setCursorPos(std::min(m->toLayout(logical), m->endPos()));
        return;
    }
    const SLayoutPos p = m->toLayout(logical);
    // The line shows if the layout position found for it maps back to the same document line; if
    // it is hidden, another line comes back.
    if (m->nearestLogicalLine(p.line, 0) == logical.line) {
        vcore->setCursorPos(p);
        return;
    }
    int lo = 1, hi = m->lineCount(), best = 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        if (m->nearestLogicalLine(mid, 0) <= logical.line) {
            best = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    // If the head is itself wrapped the caret goes to its first segment; when none is reported the
    // line found is used.
    const int first = m->firstSegmentOf(best);
    vcore->setCursorPos(SLayoutPos(first > 0 ? first : best, 0));
}

// True means that the command needs more keys, as zf and zi do; false means that it is finished.
// Apart from those two, a command works on the core and its caret, and the vi cursor is copied
// from the core at the end.
bool CViEngine::zCommand(char16_t ch)
{
    CViewCore *vcore = core();
    if (!vcore)
        return false;
    CViewLineMgr *m = vcore->lineMgr.get();
    const int line = vcore->getCursorPos().line;
    const STextPos caretLogical = m->toLogical(vcore->getCursorPos());
    const int visible = std::max(1, vcore->visibleLines);
    // A text window folds by its own rules (heading levels, top-level
    // lines, the region or selection at the caret, the bracket's partner).
    if (view() && view()->foldKey(ch)) {
        // The view may have used up the selection for its fold; visual mode must not outlive it.
        if (vcore->selectionKind == SelectionNone)
            visualMode = 0;
        if (CViewCursor *c = vc()) {
            *c = *vcore->cursor;
            c->moveToPos(vcore->getCursorPos());
        }
        return false;
    }
    switch (ch) {
    case u'f':
        // zf acts as an operator named z, so the motion that follows supplies the lines.
        pendingOperator = u'z';
        if (view())
            view()->showCommandLine(pendingKeys);
        return true;
    case u'i':
        // zi takes one more key. 255 lies beyond the key table, so it can't be mistaken for a
        // prefix key that was typed.
        pendingPrefix = 255;
        return true;
    case u'\r':
    case u'\n':
        vcore->setTopLine(std::max(0, line - 1));
        break;
    case u'.':
        vcore->setTopLine(std::max(0, line - visible / 2 - 1));
        break;
    case u'-':
        vcore->setTopLine(std::max(0, line - visible));
        break;
    case u'E':
        // The end passed is one past the last line, as in the other calls of unfoldRange here.
        m->unfoldRange(1, m->lineCount() + 1);
        break;
    case u'e':
        // The folds among the selected lines; else the fold headed by the
        // cursor line or by the line just above it.
        if (vcore->selectionKind == SelectionStream) {
            int first = 0, last = 0;
            // The lines must be read before the selection is cancelled.
            vcore->getSelectedLines(first, last);
            m->unfoldRange(first, last + 1);
            vcore->cancelSelection();
            visualMode = 0;
        } else if (!m->unfoldAt(line) && line > 1) {
            m->unfoldAt(line - 1);
        }
        break;
    case u'S': {
        // Regions that start at column 0 with a non-blank other than '/'
        // and '#', bottom first so that the layout lines above a new fold
        // keep their numbers.
        std::vector<std::pair<int, int>> blocks;
        for (int l = 1; l <= m->lineCount(); ++l) {
            const QChar *t = nullptr;
            int len = 0;
            // Only the first segment of a wrapped line can start a region; empty lines can't.
            if (!m->isSegmentStart(l) || !m->getLine(l, t, len) || !t || len == 0)
                continue;
            if (t[0].isSpace() || t[0] == QChar(u'/') || t[0] == QChar(u'#'))
                continue;
            int last = 0;
            if (view() && view()->foldRangeEnd(l, last) && last > l) {
                blocks.emplace_back(l, last);
                // Goes on after the region, so regions nested inside it are not collected and only
                // the outermost ones fold.
                l = last;
            }
        }
        for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
            m->foldLines(it->first, it->second);
        break;
    }
    case u'c': {
        if (vcore->selectionKind != SelectionNone && vcore->selStart && vcore->selEnd) {
            // The selection may have been made upward, so the ends are put in order first.
            int a = vcore->selStart->pos().line, b = vcore->selEnd->pos().line;
            if (a > b)
                std::swap(a, b);
            if (b > a)
                m->foldLines(a, std::max(b, m->lastSegmentOf(b)));
            vcore->cancelSelection();
            break;
        }
        // The innermost region that holds the cursor line.
        for (int l = line; l >= 1 && view(); --l) {
            int last = 0;
            if (m->isSegmentStart(l) && view()->foldRangeEnd(l, last) && last >= line && last > l) {
                m->foldLines(l, last);
                break;
            }
        }
        break;
    }
    case u'%': {
        CViewCursor *c = vc();
        if (!c)
            break;
        const int from = c->pos().line;
        // kPercent is used only to find the partner's line. The flags are put back so that z% does
        // not end as a jump, and the cursor it moved is reset from the core's caret below. With no
        // partner both lines are equal and nothing folds.
        const auto keep = flags;
        kPercent(1);
        flags = keep;
        int a = from, b = c->pos().line;
        if (a > b)
            std::swap(a, b);
        if (b > a)
            m->foldLines(a, std::max(b, m->lastSegmentOf(b)));
        break;
    }
    case u'?':
        // The casts keep the low 32 bits of each pointer, to suit the %08x format.
        printToOutput(QString::asprintf("view = 0x%08x, doc = 0x%08x prevActFileName='%s'\r\n",
                                        unsigned(quintptr(view())),
                                        unsigned(quintptr(m->getEngine())),
                                        view() ? view()->previousActiveFileName().toUtf8().constData() : ""));
        break;
    default:
        if (ch >= u'1' && ch <= u'9')
            foldHeadings(int(ch - u'0'));
        break;
    }
    // The scrolling keys and z? leave the folds alone, so the caret's layout position still holds.
    if (ch != u'\r' && ch != u'\n' && ch != u'.' && ch != u'-' && ch != u'?')
        keepCaretOnDocumentLine(caretLogical);
    if (CViewCursor *c = vc()) {
        *c = *vcore->cursor;
        // The vi cursor is brought in line with the core's caret, which the folding may have
        // moved.
        c->moveToPos(vcore->getCursorPos());
    }
    if (view())
        view()->redraw();
    return false;
}

// Opens every fold, then folds each heading of the level under the next
// heading of that level or above: z1 leaves the top level, z2 shows its
// children folded.
void CViEngine::foldHeadings(int level)
{
    CViewCore *vcore = core();
    IViHost *h = view();
    if (!vcore || !h)
        return;
    CViewLineMgr *m = vcore->lineMgr.get();
    // Everything is opened first, so that the line numbers and heading levels read below cover the
    // whole text. The line count must be taken after this.
    m->unfoldRange(1, m->lineCount() + 1);
    const int lines = m->lineCount();
    std::vector<std::pair<int, int>> regions;
    int head = 0;
    for (int l = 1; l <= lines + 1; ++l) {
        // The step past the last line counts as a level 1 heading, which closes a region still
        // open at the end of the text.
        const int lv = l <= lines ? h->headingLevel(l) : 1;
        if (lv <= 0 || lv > level)
            continue;
        if (head && l - 1 > head)
            regions.emplace_back(head, l - 1);
        head = lv == level ? l : 0;
    }
    // Folds from the bottom up, so the line numbers of the regions still to be folded stay right.
    for (auto it = regions.rbegin(); it != regions.rend(); ++it)
        m->foldLines(it->first, it->second);
}

void CViEngine::foldLevelCommand(char16_t ch)
{
    CViewCore *vcore = core();
    if (!vcore)
        return;
    CViewLineMgr *m = vcore->lineMgr.get();
    const STextPos caretLogical = m->toLogical(vcore->getCursorPos());
    // The view gets the digit first; if it takes it, only the vi cursor has to follow the core's
    // caret.
    if (ch >= u'0' && ch <= u'9' && view() && view()->foldLevelKey(int(ch - u'0'))) {
        if (CViewCursor *c = vc())
            *c = *vcore->cursor;
        return;
    }
    // 0 opens the fold at the caret line; 1 to 9 fold by indent. Other keys change no fold.
    if (ch == u'0')
        m->unfoldAt(vcore->getCursorPos().line);
    else if (ch >= u'1' && ch <= u'9')
        foldIndentLevel(int(ch - u'0'));
    keepCaretOnDocumentLine(caretLogical);
    if (CViewCursor *c = vc())
        *c = *vcore->cursor;
    if (view())
        view()->redraw();
}

// Opens every fold, then folds the lines indented deeper than the given
// level under the line before them: zi1 leaves only the lines that start in
// column 0, zi2 also those indented by one step. Blank lines go with the
// block around them.
void CViEngine::foldIndentLevel(int level)
{
    CViewCore *vcore = core();
    if (!vcore)
        return;
    CViewLineMgr *m = vcore->lineMgr.get();
    const CEngineLines *e = m->engineLines();
    STypeValues *ts = typeValuesOf(vcore->getTypeSettings());
    // The width is at least 1 because it is a divisor below; without type settings it is 8.
    const int tab = std::max(1, ts ? ts->ints[TI::tabWidth] : 8);
    m->unfoldRange(1, m->lineCount() + 1);
    const int lines = e->lineCount();
    // Indent level of each document line (0 for blank lines: they join).
    std::vector<int> lv(size_t(lines) + 2, -1);
    for (int l = 1; l <= lines; ++l) {
        const QString t = e->lineString(l);
        int w = 0, i = 0;
        // A tab goes to the next multiple of the tab width: with width 4, two spaces and a tab
        // give 4, not 6.
        for (; i < t.size() && (t[i] == QChar(u' ') || t[i] == QChar(u'\t')); ++i)
            w = t[i] == QChar(u'\t') ? (w / tab + 1) * tab : w + 1;
        const bool blank = i >= t.size() || t[i] == QChar(u'\r') || t[i] == QChar(u'\n');
        // Levels count from 1 in steps of the tab width, rounded down: with width 4, indents of 0
        // to 3 are level 1 and 4 to 7 level 2. Blank lines get -1, which the loops below test for.
        lv[size_t(l)] = blank ? -1 : w / tab + 1;
    }
    std::vector<std::pair<int, int>> regions;
    for (int l = 1; l <= lines; ++l) {
        // Only a line shown at this level can head a fold. Deeper lines at the top of the text,
        // with no such line before them, stay open.
        if (lv[size_t(l)] < 1 || lv[size_t(l)] > level)
            continue;
        // The lines after the head that are blank or deeper than level.
        int last = l;
        for (int k = l + 1; k <= lines && (lv[size_t(k)] < 0 || lv[size_t(k)] > level); ++k)
            last = k;
        while (last > l && lv[size_t(last)] < 0)
            --last;
        if (last > l) {
            regions.emplace_back(l, last);
            l = last;
        }
    }
    // The regions hold document lines, converted to layout lines at each fold. Working from the
    // bottom up, a fold changes nothing above it.
    for (auto it = regions.rbegin(); it != regions.rend(); ++it)
        foldLogicalLines(m, it->first, it->second);
}

void CViEngine::kColon(int)
{
    openExCommandLine();
}
