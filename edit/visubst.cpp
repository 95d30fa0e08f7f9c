// Substitution (:s, sg, sc, sgc) and the global commands :g and :v.
//
// The substitution has two paths: line-wise, which builds each line's new
// text and replaces the changed stretch in one edit, and per match (flags c
// and Y), which replaces one match at a time and with c asks first. Both
// make one undo step of the whole command. :g and :v mark the lines of
// their range first and then run their command once per marked line, or
// hand a whole-range substitution, renumbering or printing to a shortcut.

#include "edit/editops.h"
#include "edit/viengine.h"
#include "engine/narrowtext.h"
#include "engine/delayedread.h"
#include "engine/engineedit.h"
#include "search/programpattern.h"
#include "search/replacetemplate.h"
#include "engine/unitaccess.h"
#include "search/searchpattern.h"
#include "view/viewcore.h"
#include "view/viewcursor.h"

#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include <sys/mman.h>

namespace {

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// The units of the character at an offset (a surrogate pair is two); one
// past the line's end, where an empty match may stand, is one step.
int charUnits(const QChar *t, int at, int length)
{
    return at < length ? charUnitsAt(u16(t), at, length) : 1;
}

QString newlineOf(const CEngineLines *e)
{
    switch (e ? e->newlineCode() : 1) {
    case 0:
        return QStringLiteral("\r\n");
    case 2:
        return QStringLiteral("\r");
    default:
        return QStringLiteral("\n");
    }
}

// Makes room in a buffer of new lines for at least `size` units, doubling
// it (large buffers ask for huge pages: they are filled at once).
void growLineBuffer(QString &buffer, qsizetype size)
{
    buffer.resize(std::max({size, 2 * buffer.size(), qsizetype(1) << 16}));
    adviseHugePages(buffer.constData(), qint64(buffer.size()) * qint64(sizeof(QChar)));
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A batch of edits is written in slices of whole units of this many edits,
// each slice about kSliceSeconds of work.
constexpr size_t kSliceUnit = 4096;
constexpr double kSliceSeconds = 0.03;
constexpr size_t kFirstSliceUnits = 4;

// Writes a batch of `count` edits a slice at a time: write(first, n) makes
// edits first … first + n - 1 as one change that the text's listeners hear
// whole (false: refused, nothing changed), and the window paints between
// slices. A slice's edits are where the slices before it have left them:
// the writer accounts for what those did. All slices go into the undo group
// that is open. The number of edits written: fewer than all when a slice
// was refused, the text changed in a pause by other hands (the rest are
// then not where the batch had them) or the session is ending (the close
// request waits for the command).
size_t writeInSlices(CEngineEdit &e, IViHost *view, size_t count, const std::function<bool(size_t, size_t)> &write)
{
    // Inside a change gathered by a larger operation the listeners would not
    // have heard of the slices written: the batch goes at once.
    if (e.changeOpen())
        return count == 0 || write(0, count) ? count : 0;
    size_t done = 0, units = kFirstSliceUnits;
    double slowest = 0;  // seconds per edit
    while (done < count) {
        size_t n = std::min(units * kSliceUnit, count - done);
        // No short slice at the end: the last one takes the rest.
        if (count - done - n < kSliceUnit)
            n = count - done;
        const auto start = std::chrono::steady_clock::now();
        if (!write(done, n))
            break;
        done += n;
        if (done == count)
            break;
        // The next slice aims at kSliceSeconds from the slowest pace seen so
        // far, and grows at most twofold: a slice's cost per edit is not
        // steady (the first ones are written where the caches are warm,
        // later ones meet fresh pages, some of them three or four times
        // slower), and one slice taken too large holds the window.
        slowest = std::max(slowest, secondsSince(start) / double(n));
        units = std::clamp(size_t(kSliceSeconds / std::max(slowest * double(kSliceUnit), 1e-7)),
                           size_t(1),
                           std::min(2 * units, size_t(256)));
        const quint64 serial = e.changeSerial();
        const int lineCount = e.lineCount();
        view->keepPainting();
        if (e.changeSerial() != serial || e.lineCount() != lineCount || view->closeRequested())
            break;
    }
    return done;
}

// Gives back to the system the whole huge pages of a table's storage that
// lie before element `end` and after those given back already (`released`:
// bytes from the start). Their elements are never read again and read as
// zeros if they were; the storage itself stays the vector's, freed with it.
template <class T> void releaseTableBefore(const std::vector<T> &table, size_t end, size_t &released)
{
    constexpr quintptr huge = quintptr(2) << 20;
    const quintptr base = quintptr(table.data());
    const quintptr from = std::max((base + huge - 1) & ~(huge - 1), base + released);
    const quintptr to = quintptr(table.data() + std::min(end, table.size())) & ~(huge - 1);
    if (to > from) {
        ::madvise(reinterpret_cast<void *>(from), size_t(to - from), MADV_DONTNEED);
        released = size_t(to - base);
    }
}

// Writes a batch of line rewrites (each of which changes its line) in
// slices; the number written. The pages of the rewrites written, but the
// last, go back to the system as the slices go: the table does not stand
// beside the whole of the undo records it turns into.
size_t writeRewritesInSlices(CEngineEdit &e, IViHost *view, const std::vector<SLineRewrite> &rewrites,
                             const QString &lines)
{
    std::vector<SLineRewrite> slice;
    size_t released = 0;
    e.reserveRewrites(rewrites.size());
    return writeInSlices(e, view, rewrites.size(), [&](size_t first, size_t n) {
        // Every slice's undo record borrows its texts from the same buffer.
        QString shared = lines;
        if (n == rewrites.size())
            return e.rewriteWholeLines(rewrites, shared);
        slice.assign(rewrites.begin() + qsizetype(first), rewrites.begin() + qsizetype(first + n));
        if (!e.rewriteWholeLines(slice, shared))
            return false;
        releaseTableBefore(rewrites, first + n - 1, released);
        return true;
    });
}

const QString kSubstSyntax = QStringLiteral("構文に誤りがあります。 :[x,y]s/<pat>/<rep>/[2-9][g][c][e]");
const QString kEvalFailed = QStringLiteral("式評価でエラーが発生したので、処理を中断しました。");
const QString kGlobalSyntax = QStringLiteral("構文に誤りがあります。:(g|v)/regexp/ex-command");

enum : quint32 { SubstG = 0x10, SubstC = 0x20, SubstE = 0x40, SubstY = 0x80 };

}  // namespace

bool evalExpressionText(const CSearchPattern &pattern, QString &out, const QString &expression)
{
    out = QStringLiteral("(\?\?\?)");
    if (expression.isEmpty() || !CViEngine::expressionEvaluator)
        return false;
    return CViEngine::expressionEvaluator(pattern, out, expression);
}

// ---------------------------------------------------------------------------
// Arguments

bool CViEngine::parseSubstituteArgs(const QChar *begin, const QChar *end, QString &pattern, QString &replacement,
                                    quint32 &substFlags, int &occurrence)
{
    substFlags = 0;
    occurrence = 0;
    const QChar *p = begin;
    if (p >= end || isAsciiLetter(*p)) {
        if (lastSubstPattern.isEmpty())
            return false;
        pattern = lastSubstPattern;
        replacement = lastReplacement;
    } else {
        const QChar delimiter = *p++;
        if (!readDelimited(p, end, delimiter, pattern))
            return false;
        if (pattern.isEmpty())
            pattern = lastSearchText;
        replacement.clear();
        if (!readDelimited(p, end, delimiter, replacement))
            p = end;  // the closing delimiter may be left out
    }
    bool digit = false;
    for (; p < end; ++p) {
        const char16_t c = p->unicode();
        if (c == u'g')
            substFlags |= SubstG;
        else if (c == u'e')
            substFlags |= SubstE;
        else if (c == u'c')
            substFlags |= SubstC;
        else if (c == u'Y')
            substFlags |= SubstC | SubstY;
        else if (c >= u'0' && c <= u'9' && !digit) {
            occurrence = c - u'0';
            digit = true;
        } else
            return false;
    }
    if (!pattern.isEmpty())
        lastSubstPattern = pattern;
    else
        pattern = lastSubstPattern;
    lastSearchText = lastSubstPattern;
    lastSearchIsRegex = true;
    lastReplacement = replacement;
    return true;
}

// ---------------------------------------------------------------------------
// The core

bool CViEngine::substituteRange(SExCommandArgs &a, quint32 substFlags, SMarkedSubst *marked)
{
    CViewCore *c = a.view ? a.view->viewCore() : nullptr;
    if (!c || a.lastViewLine < a.firstViewLine)
        return false;
    a.occurrence = 0;
    QString pattern, replacement;
    if (substFlags == 0) {
        if (!parseSubstituteArgs(a.argBegin, a.argEnd, pattern, replacement, substFlags, a.occurrence)) {
            message = kSubstSyntax;
            return false;
        }
        if (marked && (substFlags & (SubstC | SubstE))) {
            marked->declined = true;
            return false;
        }
        // A :g run's substitution tells it once, when it ends.
        if (!pattern.isEmpty() && !marked)
            announceSearchPattern(a.view, pattern);
    } else {
        pattern = lastSubstPattern;
        replacement = lastReplacement;
    }
    if (a.lastViewLine == 0)
        a.lastViewLine = a.firstViewLine;
    CViewLineMgr *m = c->lineMgr.get();
    const int n = m->lineCount();
    if (a.firstViewLine < 1 || a.firstViewLine > n || a.lastViewLine < 1 || a.lastViewLine > n) {
        message = QStringLiteral("行番号が不正です。");
        return false;
    }
    c->cancelSelection();
    const quint32 searchFlags = exSearchFlags(pattern);
    if (substFlags & SubstC)
        return substituteEachMatch(a, pattern, replacement, searchFlags, substFlags);
    return substituteLines(a, pattern, replacement, searchFlags, substFlags, marked);
}

namespace {

// The replacement of the current match: the template, or with e the value
// of the expression. False when the expression failed.
bool makeReplacement(const CSearchPattern &pat, const QString &replacement, quint32 substFlags, const QString &newline,
                     QString &out)
{
    if (substFlags & SubstE)
        return evalExpressionText(pat, out, replacement);
    const QString matched(pat.matchBeginChar(), pat.matchLength());
    expandReplaceTemplate(pat, out, replacement, matched, nullptr, newline);
    return true;
}

// The caret on the first non-blank of a document line of the view; the
// window follows it unless a :g run moves it again line after line (the run
// shows the last place once).
void caretToLine(IViHost *view, CViewCore *c, int docLine, bool show)
{
    CViewLineMgr *m = c->lineMgr.get();
    const SLayoutPos q = m->toLayout(STextPos(std::clamp(docLine, 1, std::max(1, m->engineLines()->lineCount())), 0));
    if (CViewCursor *vc = view->viCursor()) {
        vc->moveToPos(q);
        vc->moveToFirstNonBlank(true);
        vc->clampToLastChar();
        c->setCursorPos(vc->pos());
    } else {
        c->setCursorPos(q);
    }
    if (!show)
        return;
    view->ensureCursorVisible();
    view->redraw();
}

}  // namespace

bool CViEngine::substituteLines(SExCommandArgs &a, const QString &pattern, const QString &replacement,
                                quint32 searchFlags, quint32 substFlags, SMarkedSubst *marked)
{
    CViewCore *c = a.view->viewCore();
    CEngineEdit *e = c->engineEdit();
    CSearchPattern &pat = programSearchPattern();
    if (!pat.setPattern(pattern, searchFlags)) {
        message = pat.errorText;
        return false;
    }
    searchForward = true;
    const auto started = std::chrono::steady_clock::now();
    const QString newline = newlineOf(e);
    const bool anchored = pat.anchoredAtLineStart() || pat.anchoredAtLineEnd();
    const bool global = substFlags & SubstG;
    // A template without '&' and escapes is its own text for every match.
    const bool literal =
        !(substFlags & SubstE) && !replacement.contains(QChar(u'&')) && !replacement.contains(QChar(u'\\'));

    // The matches of one line: the changed stretch (from the first replaced
    // match to the end of the last) and its new text.
    struct SLineScan {
        bool any = false;
        bool failed = false;
        int stretchBegin = -1;
        int prevEnd = 0;
        int matches = 0;
        QString acc;
    } scan;
    QString piece;
    // A line held in one byte is scanned in a copy of its units.
    CUnitWindow lineUnits;
    auto scanLine = [&](const QChar *t, int L, int C) {
        int remaining = a.occurrence;
        int col = 0, nonEmptyEnd = -1;
        scan.any = false;
        scan.failed = false;
        scan.stretchBegin = -1;
        scan.prevEnd = 0;
        scan.matches = 0;
        scan.acc.resize(0);
        while (pat.find(t, t + L, t + col)) {
            const int mb = std::min(int(pat.matchBeginChar() - t), C);
            const int me = std::max(mb, int(pat.matchEndChar() - t));
            const bool empty = me == mb;
            if (empty && mb == nonEmptyEnd) {
                col = mb + charUnits(t, mb, L);
            } else if (--remaining > 0) {
                col = empty ? mb + charUnits(t, mb, L) : me;
                if (!empty)
                    nonEmptyEnd = me;
            } else {
                if (!literal && !makeReplacement(pat, replacement, substFlags, newline, piece)) {
                    scan.failed = true;
                    break;
                }
                if (!scan.any)
                    scan.stretchBegin = mb;
                else
                    scan.acc.append(t + scan.prevEnd, mb - scan.prevEnd);
                scan.acc += literal ? replacement : piece;
                scan.any = true;
                scan.prevEnd = me;
                ++scan.matches;
                // A match that took the line end is the last of its line.
                if (!empty)
                    nonEmptyEnd = me;
                col = empty ? std::min(L, mb + charUnits(t, mb, L)) : me;
            }
            if (!((remaining > 0 || global) && !anchored && col < C))
                break;
        }
    };

    int count = 0, cursorLine = 0;
    bool failed = false;
    {
        // The change and its undo group begin when the text is first
        // changed: the scan of a batch only reads it.
        std::optional<CEngineEdit::CChangeScope> scope;
        bool grouped = false;
        auto beginGroup = [&] {
            if (!grouped && !keepUndoGroup) {
                e->beginUndoGroup();
                grouped = true;
            }
        };
        auto beginChange = [&] {
            if (scope)
                return;
            scope.emplace(*e, ETextChangeReason::Edit);
            beginGroup();
        };
        // Where the lines are done one by one after a batch written in part.
        int resumeLine = 0;
        const int first = a.firstLine;
        int last = std::min(a.lastLine, e->lineCount());
        // Most substitutions change text inside lines only: those lines are
        // rewritten as one batch. One that takes or puts in a line end, or
        // evaluates an expression, goes line by line below, as does a single
        // line (each line of a :g run), where the batch's buffer costs more
        // than it saves.
        bool batched = false;
        if (!(substFlags & SubstE) && (last > first || marked)) {
            std::vector<SLineRewrite> rewrites;
            // Room for a rewrite of every line: pages never written cost
            // nothing, and those written come in large pages.
            rewrites.reserve(size_t(std::max(0, last - first + 1)));
            adviseHugePages(rewrites.data(), qint64(sizeof(SLineRewrite)) * qint64(rewrites.capacity()));
            // The new lines, whole, one after another: the engine keeps them.
            // Room for twice the range's text is made at once (pages never
            // written cost nothing), so that the buffer is seldom copied.
            QString lines;
            qsizetype used = 0;
            {
                qsizetype total = 0;
                for (int line = first; line <= last; ++line)
                    total += e->lineLength(line);
                growLineBuffer(lines, 2 * total + 1024);
            }
            bool fits = true;
            int batchCount = 0, batchCursor = 0;
            // The matches up to the last line of each whole unit of rewrites,
            // for a batch written in part.
            std::vector<int> countAtUnit;
            // The scan only reads the text: the window may paint meanwhile.
            // Should something change the text then, the lines are done one
            // by one below instead, on the text as it is.
            const quint64 serial = e->changeSerial();
            const int lineCount = e->lineCount();
            for (int line = first; line <= last && fits; ++line) {
                if ((line & 4095) == 0) {
                    a.view->keepPainting();
                    // The session is ending: nothing has changed yet.
                    if (a.view->closeRequested())
                        return false;
                    if (e->changeSerial() != serial || e->lineCount() != lineCount) {
                        fits = false;
                        break;
                    }
                }
                if (marked && !e->isLineGlobalCmdMarked(line))
                    continue;
                int L = 0, C = 0;
                const QChar *t = e->getLineText(line, L, C);
                if (!t)
                    break;
                t = lineUnits.read(t, L);
                scanLine(t, L, C);
                if (!scan.any)
                    continue;
                if (scan.prevEnd > C) {
                    fits = false;
                    break;
                }
                const QChar *acc = scan.acc.constData();
                const int accLength = int(scan.acc.size());
                for (int i = 0; i < accLength && fits; ++i)
                    if (acc[i] == QChar(u'\n') || acc[i] == QChar(u'\r'))
                        fits = false;
                if (!fits)
                    break;
                batchCount += scan.matches;
                batchCursor = line;
                // An empty match replaced by nothing leaves the line as it is.
                if (accLength == 0 && scan.stretchBegin == scan.prevEnd)
                    continue;
                const qsizetype length = qsizetype(scan.stretchBegin) + accLength + (L - scan.prevEnd);
                if (used + length > std::numeric_limits<int>::max()) {
                    fits = false;
                    break;
                }
                if (used + length > lines.size())
                    growLineBuffer(lines, used + length);
                QChar *w = lines.data() + used;
                w = std::copy_n(t, scan.stretchBegin, w);
                w = std::copy_n(acc, accLength, w);
                std::copy_n(t + scan.prevEnd, L - scan.prevEnd, w);
                rewrites.push_back(SLineRewrite{line, scan.stretchBegin, scan.prevEnd, int(used), int(length)});
                used += length;
                if (rewrites.size() % kSliceUnit == 0)
                    countAtUnit.push_back(batchCount);
            }
            if (fits && last - first >= 4096) {
                // What came in during the scan is painted before the writing,
                // so that its wait does not add to the first slice's.
                a.view->paintBeforeLongStep();
                if (a.view->closeRequested())
                    return false;
                fits = e->changeSerial() == serial && e->lineCount() == lineCount;
            }
            if (fits) {
                lines.resize(used);
                lines.squeeze();
                beginGroup();
                const int linesBefore = e->lineCount();
                const size_t written = writeRewritesInSlices(*e, a.view, rewrites, lines);
                if (written == rewrites.size()) {
                    batched = true;
                    count = batchCount;
                    cursorLine = batchCursor;
                } else if (written > 0) {
                    // The text changed between two slices by other hands. With
                    // its lines where they were, the lines after the last one
                    // written go one by one, on the text as it now is (in a :g
                    // run, its marked lines); lines that moved cannot be
                    // found again, and the substitution ends with what it did,
                    // as it does when the session is ending.
                    count = countAtUnit[written / kSliceUnit - 1];
                    cursorLine = rewrites[written - 1].line;
                    if (e->lineCount() == linesBefore && !a.view->closeRequested())
                        resumeLine = cursorLine + 1;
                    else
                        batched = true;
                }
            }
        }
        if (!batched && marked && resumeLine == 0) {
            // Nothing was changed: the :g run goes line by line.
            if (grouped)
                e->endUndoGroup();
            marked->declined = true;
            return false;
        }
        if (!batched) {
            beginChange();
            last = std::min(a.lastLine, e->lineCount());
        }
        int line = resumeLine > 0 ? resumeLine : first;
        while (!batched && line <= last && !failed) {
            if (marked && !e->isLineGlobalCmdMarked(line)) {
                ++line;
                continue;
            }
            int L = 0, C = 0;
            const QChar *t = e->getLineText(line, L, C);
            if (!t)
                break;
            t = lineUnits.read(t, L);
            scanLine(t, L, C);
            count += scan.matches;
            if (scan.failed) {
                message = kEvalFailed;
                failed = true;
            }
            if (!scan.any) {
                ++line;
                continue;
            }
            if (scan.acc.isEmpty() && scan.stretchBegin == 0 && scan.prevEnd == L && L > C) {
                // The whole line with its line end matched and goes.
                e->deleteText(STextPos(line, 0), STextPos(line + 1, 0));
                cursorLine = line;
                --last;
                continue;
            }
            const bool tookLineEnd = scan.prevEnd == L && L > C;
            const STextPos to = tookLineEnd ? STextPos(line + 1, 0) : STextPos(line, scan.prevEnd);
            STextPos newEnd;
            if (!e->replaceText(STextPos(line, scan.stretchBegin), to, scan.acc, newEnd))
                break;
            const int removed = tookLineEnd ? 1 : 0;
            last += (newEnd.line - line) - removed;
            cursorLine = newEnd.line;
            line = newEnd.line + 1 - removed;
        }
        if (grouped)
            e->endUndoGroup();
    }
    if (count == 0) {
        // Nothing matched: the :g run says so line by line as ever.
        if (marked)
            marked->declined = true;
        return false;
    }
    caretToLine(a.view, c, cursorLine, !keepUndoGroup);
    message = QString::asprintf("%d箇所を置換しました (%5.2f sec.)。", count, secondsSince(started));
    // Each line of a :g run adds the same text again: already the newest
    // entry, it stays as it is without a search of the list.
    if (!replacement.isEmpty() && replaceHistory.getAt(0) != replacement)
        replaceHistory.add(replacement);
    announceSearchPattern(a.view, pattern);
    return true;
}

bool CViEngine::substituteEachMatch(SExCommandArgs &a, const QString &pattern, const QString &replacement,
                                    quint32 searchFlags, quint32 substFlags)
{
    mode = ModeCommand;
    CViewCore *c = a.view->viewCore();
    CViewLineMgr *m = c->lineMgr.get();
    CEngineEdit *e = c->engineEdit();
    CSearchPattern &pat = programSearchPattern();
    if (!pat.setPattern(pattern, searchFlags)) {
        // Reported here too: a pattern that does not compile is no silent no-op.
        message = pat.errorText;
        return false;
    }
    searchForward = true;
    const auto started = std::chrono::steady_clock::now();
    const QString newline = newlineOf(e);
    const bool anchored = pat.anchoredAtLineStart() || pat.anchoredAtLineEnd();
    const bool global = substFlags & SubstG;
    const bool ask = !(substFlags & SubstY);
    int count = 0, cursorLine = a.firstLine;
    bool stop = false;
    if (!keepUndoGroup)
        e->beginUndoGroup();
    int last = std::min(a.lastLine, e->lineCount());
    for (int line = a.firstLine; line <= last && !stop;) {
        int remaining = a.occurrence;
        int col = 0, replacedEnd = -1;
        bool lineDone = false;
        while (!lineDone && !stop) {
            int L = 0, C = 0;
            const QChar *t = e->getLineText(line, L, C);
            if (!t || !pat.find(t, t + L, t + col))
                break;
            const int mb = std::min(int(pat.matchBeginChar() - t), C);
            const int me = std::max(mb, int(pat.matchEndChar() - t));
            const bool empty = me == mb;
            bool joined = false;
            if (empty && mb == replacedEnd) {
                col = mb + charUnits(t, mb, L);
            } else if (--remaining > 0) {
                col = empty ? mb + charUnits(t, mb, L) : me;
            } else {
                cursorLine = line;
                const STextPos from(line, mb);
                const STextPos to = me == L && L > C ? STextPos(line + 1, 0) : STextPos(line, me);
                int answer = 6;
                if (ask) {
                    c->selectRange(m->toLayout(from), m->toLayout(to), false, false);
                    a.view->redraw();
                    answer = a.view->askReplace();
                    c->cancelSelection();
                }
                if (answer == 2) {
                    stop = true;
                    break;
                }
                if (answer == 7) {
                    col = empty ? mb + charUnits(t, mb, L) : me;
                } else {
                    QString piece;
                    if (!makeReplacement(pat, replacement, substFlags, newline, piece)) {
                        message = kEvalFailed;
                        stop = true;
                        break;
                    }
                    const int before = e->lineCount();
                    STextPos newEnd;
                    if (!e->replaceText(from, to, piece, newEnd)) {
                        stop = true;
                        break;
                    }
                    ++count;
                    const int delta = e->lineCount() - before;
                    if (delta != 0) {
                        last += delta;
                        line = newEnd.line;
                        if (line > last) {
                            lineDone = true;
                            break;
                        }
                    }
                    joined = delta < 0;
                    col = newEnd.offset;
                    replacedEnd = col;
                    if (empty) {
                        int nl = 0;
                        const QChar *nt = e->getLineText(line, nl);
                        col += nt && col < nl ? charUnits(nt, col, nl) : 1;
                    }
                }
            }
            const int C2 = e->lineContentLength(line);
            if (!joined && ((remaining < 1 && !global) || col >= C2 || anchored))
                break;
            if (joined && col > C2)
                break;
        }
        ++line;
    }
    if (!keepUndoGroup)
        e->endUndoGroup();
    const QString summary = QString::asprintf("%d 箇所を置換しました。 (%5.2f sec.)", count, secondsSince(started));
    if (message.isEmpty())
        message = summary;
    a.view->showStatus(summary);
    caretToLine(a.view, c, cursorLine, !keepUndoGroup);
    announceSearchPattern(a.view, pattern);
    return true;
}

void CViEngine::exSubstitute(CViEngine *vi, SExCommandArgs *a)
{
    if (!a->view || !a->view->viewCore())
        return;
    vi->substituteRange(*a, 0);
    a->view->ensureCursorVisible();
}

void CViEngine::exSubstituteG(CViEngine *vi, SExCommandArgs *a)
{
    vi->substituteRange(*a, SubstG);
}
void CViEngine::exSubstituteC(CViEngine *vi, SExCommandArgs *a)
{
    vi->substituteRange(*a, SubstC);
}
void CViEngine::exSubstituteGC(CViEngine *vi, SExCommandArgs *a)
{
    vi->substituteRange(*a, SubstG | SubstC);
}

// ---------------------------------------------------------------------------
// :g and :v

void CViEngine::printMarkedLines(IViHost *view, int first, int last, bool numbered)
{
    CViewCore *c = view->viewCore();
    CViewLineMgr *m = c->lineMgr.get();
    const CEngineLines *e = m->engineLines();
    QString out;
    if (numbered) {
        const QString path = e->filePath();
        out += QStringLiteral("\n\"") + (path.isEmpty() ? QStringLiteral("* ") + view->documentTitle() : path)
               + QStringLiteral("\"\n");
    }
    const int width = int(std::log10(std::max(1, m->lineCount()))) + 1;
    int count = 0;
    for (int i = first; i <= last; ++i) {
        if (view->escapePending()) {
            out += QStringLiteral("\r\n処理を中断しました。\r\n");
            break;
        }
        if (!m->isLineMarked(i))
            continue;
        ++count;
        if (numbered)
            out += QString::asprintf("(%*d):", width, i);
        const QString text = e->lineString(m->logicalLineOf(i));
        out += text;
        if (!text.endsWith(QChar(u'\n')) && !text.endsWith(QChar(u'\r')))
            out += newlineOf(e);
        if (count % 50 == 0) {
            printToOutput(out);
            out.clear();
        }
    }
    printToOutput(out);
    message = QStringLiteral("%1 行表示しました。").arg(count);
}

bool CViEngine::isNotBareCommandWord(const QChar *begin, const QChar *end) const
{
    // Anything but a bare command word (a register, a count, an alias) is
    // left to the command itself.
    const QString word = QString(begin, int(end - begin)).trimmed();
    if (word.isEmpty())
        return true;
    for (const QChar ch : word)
        if (!isAsciiLetter(ch))
            return true;
    return exAliases.find(word) != exAliases.end();
}

bool CViEngine::deleteMarkedLinesButLast(IViHost *view, int first, int last, const std::function<void()> &gatherRun)
{
    // The per-line run of "d" would delete each marked line in turn, each
    // going to the unnamed and the numbered registers. All of them but the
    // last go in slices here (the window paints between them), the numbered
    // registers receiving what the per-line deletions would have left; the
    // last one is the loop's, which leaves the caret, the unnamed register
    // and the message as a run of them all does.
    CViewCore *c = view->viewCore();
    CEngineEdit *e = c->lineMgr->engineEdit();
    std::vector<int> lines;
    last = std::min(last, e->lineCount());
    for (int l = std::max(1, first); l <= last; ++l)
        if (e->isLineGlobalCmdMarked(l))
            lines.push_back(l);
    if (lines.size() < 2)
        return true;
    lines.pop_back();
    // Lines that fit in one slice go inside the run's change: the listeners
    // hear the whole run once.
    if (lines.size() <= kFirstSliceUnits * kSliceUnit)
        gatherRun();
    // The texts of the last lines deleted, oldest first: as many as the
    // numbered registers hold.
    constexpr size_t kNumbered = 9;
    std::vector<QString> texts;
    std::vector<int> slice;
    bool refused = false;
    const size_t removed = writeInSlices(*e, view, lines.size(), [&](size_t from, size_t n) {
        // The slices before this one took `from` lines, all above its own.
        slice.resize(n);
        for (size_t j = 0; j < n; ++j)
            slice[j] = lines[from + j] - int(from);
        std::vector<QString> taken;
        for (size_t j = n - std::min(n, kNumbered); j < n; ++j)
            taken.push_back(e->lineString(slice[j]));
        if (!e->removeLines(slice)) {
            refused = true;
            return false;
        }
        texts.insert(texts.end(), std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end()));
        if (texts.size() > kNumbered)
            texts.erase(texts.begin(), texts.end() - qsizetype(kNumbered));
        return true;
    });
    for (const QString &t : texts)
        pushNumberedRegister(t, 1, {});
    globalLineCount += int(removed);
    // A slice the engine would not take as one edit (a line end it would
    // join): the per-line run deletes the lines still marked.
    if (removed == lines.size() || refused)
        return true;
    // The text changed in a pause by other hands, or the session is ending:
    // the run ends with the lines deleted so far, the last of them in the unnamed register as the
    // per-line run would have left it.
    for (int l = 1; l <= e->lineCount(); ++l)
        e->setLineGlobalCmdMarked(l, false);
    if (!texts.empty()) {
        unnamed.text = texts.back();
        unnamed.kind = 1;
        unnamed.folds.clear();
    }
    return false;
}

int CViEngine::moveMarkedLines(IViHost *view, int first, int last, QStringView arg)
{
    arg = arg.trimmed();
    const bool toTop = arg == u"0";
    if (!toTop && arg != u"$")
        return 0;
    CViewCore *c = view->viewCore();
    CViewLineMgr *m = c->lineMgr.get();
    CEngineEdit *e = m->engineEdit();
    const int total = e->lineCount();
    last = std::min(last, total);
    std::vector<int> marked;
    for (int l = std::max(1, first); l <= last; ++l)
        if (e->isLineGlobalCmdMarked(l))
            marked.push_back(l);
    // One line is the per-line run's, which also leaves a line that stays
    // where it is as that run does.
    if (marked.size() < 2)
        return 0;
    // To the top each line goes above the ones moved before it: lines
    // 1 … last become the marked ones, last first, then the others. To the
    // end they keep their order after the others of first … the end.
    const int from = toTop ? 1 : marked.front(), end = toTop ? last + 1 : total + 1;
    std::vector<int> order;
    order.reserve(size_t(end - from));
    std::vector<bool> moved(size_t(end - from), false);
    for (const int l : marked)
        moved[size_t(l - from)] = true;
    if (toTop)
        order.assign(marked.rbegin(), marked.rend());
    for (int l = from; l < end; ++l)
        if (!moved[size_t(l - from)])
            order.push_back(l);
    if (!toTop)
        order.insert(order.end(), marked.begin(), marked.end());
    c->cancelSelection();
    if (!m->reorderLines(from, end, std::move(order), moved))
        return 0;
    // The marks went with their lines: to the top, or to the end.
    const int movedFirst = toTop ? from : end - int(marked.size());
    for (int l = movedFirst; l < movedFirst + int(marked.size()); ++l)
        e->setLineGlobalCmdMarked(l, false);
    caretToFirstNonBlank(view, c, toTop ? 1 : end - 1);
    return int(marked.size());
}

void CViEngine::globalCommand(SExCommandArgs &a, bool wanted)
{
    IViHost *view = a.view;
    CViewCore *c = view ? view->viewCore() : nullptr;
    if (!c)
        return;
    if (keepUndoGroup) {
        message = QStringLiteral("(g|v) コマンドで (g|v) コマンドは指定できません。");
        return;
    }
    const QChar *p = a.argBegin, *end = a.argEnd;
    if (p >= end) {
        message = kGlobalSyntax;
        return;
    }
    if (a.bang)
        wanted = false;
    const QChar delimiter = *p;
    CViewLineMgr *m = c->lineMgr.get();
    CEngineEdit *e = m->engineEdit();
    QStringList words;
    bool wordFile = false;
    QString pattern;
    if (delimiter == QChar(u'"')) {
        const QChar *q = p + 1;
        while (q < end && *q != QChar(u'"'))
            ++q;
        if (q < end) {
            const QString name(p + 1, int(q - p - 1));
            QFile f(name);
            if (!name.isEmpty() && f.exists()) {
                wordFile = true;
                if (f.open(QIODevice::ReadOnly)) {
                    QTextStream in(&f);
                    while (!in.atEnd()) {
                        const QString w = in.readLine().trimmed();
                        if (!w.isEmpty())
                            words << w;
                    }
                }
                p = q + 1;
            }
        }
    }
    if (!wordFile) {
        ++p;
        if (!readDelimited(p, end, delimiter, pattern)) {
            message = QStringLiteral("正規表現が不正です。");
            return;
        }
        if (p >= end) {
            message = kGlobalSyntax;
            return;
        }
        if (!pattern.isEmpty()) {
            recordSearchPattern(pattern, true);
        } else {
            pattern = lastSearchText;
            if (pattern.isEmpty()) {
                message = QStringLiteral("正規表現が空です。");
                return;
            }
        }
        lastSubstPattern = pattern;
        searchForward = true;
    }
    // The command part, looked up like a command line's word.
    const QChar *commandText = p;
    const QChar *cp = p, *ce = end;
    bool subBang = false;
    QString subName;
    const SExCommandEntry *row = findExCommand(cp, ce, subBang, subName, true);
    if (!row) {
        message = kGlobalSyntax;
        return;
    }
    // Marking: only lines of the range carry a mark; marks left elsewhere by
    // an earlier run that ended early are cleared first.
    const int first = std::max(1, a.firstLine), last = std::min(a.lastLine, e->lineCount());
    // The loop visits view lines: a line hidden in a fold would be passed
    // over, so the folds of the whole range open first.
    if (openFoldsInRange(m, first, last + 1)) {
        a.firstViewLine = m->toLayout(STextPos(first, 0)).line;
        const int lastView = m->lastSegmentOf(m->toLayout(STextPos(last, 0)).line);
        a.lastViewLine = lastView > 0 ? lastView : m->lineCount();
        view->redraw();
    }
    const int total = e->lineCount();
    for (int l = 1; l <= total; ++l)
        if (l < first || l > last)
            e->setLineGlobalCmdMarked(l, false);
    CSearchPattern &pat = programSearchPattern();
    bool compiled = true;
    if (wordFile)
        compiled = !words.isEmpty() && pat.setWordList(words);
    else
        compiled = pat.setPattern(pattern, exSearchFlags(pattern));
    for (int l = first; l <= last; ++l) {
        // The marking only reads the text: the window paints meanwhile. When
        // the session is ending the run ends before it has changed anything.
        if ((l & 4095) == 0) {
            view->keepPainting();
            if (view->closeRequested()) {
                for (int k = first; k < l; ++k)
                    e->setLineGlobalCmdMarked(k, false);
                return;
            }
        }
        bool found = false;
        if (compiled) {
            int len = 0;
            const QChar *t = e->getLineText(l, len);
            found = t && pat.find(t, t + len, t);
        }
        e->setLineGlobalCmdMarked(l, compiled && found == wanted);
    }
    // What came in during a long marking is painted before the command
    // runs, so that its wait does not add to the command's.
    if (last - first >= 4096) {
        view->paintBeforeLongStep();
        if (view->closeRequested()) {
            for (int l = first; l <= last; ++l)
                e->setLineGlobalCmdMarked(l, false);
            return;
        }
    }
    // Shortcuts.
    const std::u16string_view rowName(row->name);
    // A substitution over the marked lines (the command word right after
    // the pattern: no range of its own) is one batch, as :%s is, where it
    // changes text inside lines only; a view that lays its lines out follows
    // each line of the run instead.
    if (rowName == u"substitute" && commandText < end && isAsciiLetter(*commandText) && !m->isLayoutMode()) {
        SExCommandArgs s = a;
        s.argBegin = cp;
        s.argEnd = ce;
        s.firstLine = first;
        s.lastLine = last;
        SMarkedSubst marked;
        substituteRange(s, 0, &marked);
        if (!marked.declined) {
            for (int l = first; l <= std::min(last, e->lineCount()); ++l)
                e->setLineGlobalCmdMarked(l, false);
            return;
        }
    }
    if (!wordFile) {
        if (rowName == u"substitute" && wanted && ce - cp >= 2 && cp[0] == cp[1]) {
            SExCommandArgs s = a;
            s.argBegin = cp;
            s.argEnd = ce;
            s.firstLine = m->logicalLineOf(a.firstViewLine);
            s.lastLine = m->logicalLineOf(a.lastViewLine);
            substituteRange(s, 0);
            return;
        }
        if (rowName == u"renumber") {
            SExCommandArgs s = a;
            s.argBegin = cp;
            s.argEnd = ce;
            int nth = 0;
            for (const QChar *q = cp; q < ce && q->isDigit(); ++q)
                nth = nth * 10 + (q->unicode() - u'0');
            CEditOps(view, c, this).renumber(a.firstViewLine, a.lastViewLine, nth, 1, true);
            return;
        }
        if (rowName == u"print" || rowName == u"PRINT") {
            printMarkedLines(view, a.firstViewLine, a.lastViewLine, rowName == u"PRINT");
            return;
        }
    }
    // The per-line loop.
    const QString command(commandText, int(end - commandText));
    CEditOps ops(view, c, this);
    std::optional<CEditOps::CUndoStep> step;
    step.emplace(ops);
    int count = 0;
    globalLineCount = 0;
    globalSearchPattern.clear();
    keepUndoGroup = true;
    IViHost *const savedDefault = defaultView;
    defaultView = view;
    // A run of substitutions or deletions is one batch of line edits: no
    // single-line signal per line. In a view without layout it is told to
    // the text's listeners as one change when it ends, not line by line:
    // the view's lines are the text's and need no repair meanwhile. Neither
    // command closes the view (an expression, which might, is left out).
    std::optional<CEngineEdit::CBatchScope> batch;
    std::optional<CEngineEdit::CChangeScope> gather;
    const bool linesOnly = editsLinesOnly(rowName, commandText, end);
    if (linesOnly)
        batch.emplace(*e);
    // A bare "d" deletes all marked lines but the last in slices before the
    // run's change gathers the rest; when the text changes meanwhile by
    // other hands the run ends there.
    const auto gatherRun = [&] {
        if (linesOnly && !m->isLayoutMode() && !gather)
            gather.emplace(*e, ETextChangeReason::Edit);
    };
    bool ended = false;
    if (rowName == u"delete" && !isNotBareCommandWord(commandText, end) && !m->isLayoutMode() && isTargetEditable(view)
        && !view->escapePending())
        ended = !deleteMarkedLinesButLast(view, first, last, gatherRun);
    gatherRun();
    // "m0" and "m$" reorder the lines at once.
    if (rowName == u"move" && isAsciiLetter(*commandText) && !m->isLayoutMode() && isTargetEditable(view)
        && !view->escapePending()) {
        count = moveMarkedLines(view, first, last, QStringView(cp, ce));
        ended = count > 0;
    }
    for (int i = 1; !ended && targetView() == view && i <= m->lineCount();) {
        if (view->escapePending()) {
            printToOutput(QStringLiteral("\r\n処理を中断しました。\r\n"));
            break;
        }
        // Each line's command has told its change: the window may paint.
        if (!gather)
            view->keepPainting();
        if (!m->isLineMarked(i)) {
            ++i;
            continue;
        }
        m->setLineMarked(i, false);
        const SLayoutPos at(i, 0);
        if (c->getCursorPos() != at)  // a delete of the line before leaves it there
            c->setCursorPos(at);
        if (CViewCursor *vc = view->viCursor(); vc && vc->pos() != at)
            vc->moveToPos(at);
        executeExCommand(command);
        ++count;
    }
    if (rowName == u"delete" || (globalLineCount > 0 && message.isEmpty()))
        message = QStringLiteral("%1 行削除しました。").arg(globalLineCount);
    if (gather) {
        // The listeners' repair of the caret would take the run's last line
        // for one before it: the caret stays where the run left it.
        const SLayoutPos at = c->getCursorPos();
        gather.reset();
        c->setCursorPos(at);
        if (CViewCursor *vc = view->viCursor())
            vc->moveToPos(c->getCursorPos());
    }
    batch.reset();
    keepUndoGroup = false;
    defaultView = savedDefault;
    const bool alive = targetView() == view;
    if (alive && !globalSearchPattern.isEmpty())
        view->setSearchPattern(globalSearchPattern, true);
    if (!alive)
        step->dismiss();  // the command closed the view: its document is gone
    step.reset();
    if (count > 0 && message.isEmpty())
        message = QString::asprintf("%d 行処理しました。", count);
    if (alive) {
        view->ensureCursorVisible();
        view->redraw();
    }
}

bool CViEngine::editsLinesOnly(std::u16string_view rowName, const QChar *command, const QChar *end)
{
    if (rowName == u"delete")
        return true;
    if (rowName != u"substitute")
        return false;
    // The flag letters end the command: no 'e' among them.
    for (const QChar *q = end; q > command && q[-1].isLetterOrNumber(); --q)
        if (q[-1] == QChar(u'e'))
            return false;
    return true;
}

void CViEngine::announceSearchPattern(IViHost *view, const QString &pattern)
{
    // Each line of a :g run would tell the window the same pattern again:
    // the run tells it once when it ends.
    if (keepUndoGroup) {
        globalSearchPattern = pattern;
        return;
    }
    view->setSearchPattern(pattern, true);
}

void CViEngine::exGlobal(CViEngine *vi, SExCommandArgs *a)
{
    vi->globalCommand(*a, true);
}
void CViEngine::exVGlobal(CViEngine *vi, SExCommandArgs *a)
{
    vi->globalCommand(*a, false);
}
