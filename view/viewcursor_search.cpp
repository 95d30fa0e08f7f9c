// The cursor search: the program-wide search pattern is compiled and run from
// the cursor over the logical lines, forward or backward, with the wrap rule
// of "wrapScan2" (wrap, ask, or stop) and the stop at '}' lines. Matches are
// found in logical lines and the cursor lands on the layout line that shows
// them, so a match in a later part of a wrapped line is reached there.

#include "view/viewcursor.h"

#include "engine/enginetext.h"
#include "engine/narrowtext.h"
#include "search/programpattern.h"
#include "search/searchpattern.h"
#include "view/viewglobals.h"
#include "view/viewlinemgr.h"

#include <QStringList>
#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The end of this thread's search time in steady-clock nanoseconds; 0 is none.
thread_local long long t_searchDeadline = 0;
thread_local bool t_searchRanOut = false;

long long steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// True once the time of a search under a budget has passed.
bool searchTimeIsUp()
{
    if (t_searchDeadline == 0)
        return false;
    if (!t_searchRanOut && steadyNanoseconds() >= t_searchDeadline)
        t_searchRanOut = true;
    return t_searchRanOut;
}

std::function<bool()> &wrapQuestion()
{
    static std::function<bool()> ask;
    return ask;
}

bool isHighSurrogate(QChar c)
{
    return c.unicode() >= 0xD800 && c.unicode() <= 0xDBFF;
}
bool isLowSurrogate(QChar c)
{
    return c.unicode() >= 0xDC00 && c.unicode() <= 0xDFFF;
}

// The offset one character after off (a surrogate pair is one character).
int nextCharOffset(const QChar *t, int len, int off)
{
    if (off < len && isHighSurrogate(t[off]) && off + 1 < len && isLowSurrogate(t[off + 1]))
        return off + 2;
    return off + 1;
}

// An offset never lands on the low half of a pair.
int characterStart(const QChar *t, int len, int off)
{
    if (off > 0 && off < len && isLowSurrogate(t[off]) && isHighSurrogate(t[off - 1]))
        return off - 1;
    return off;
}

// A pattern that stands for its own text (no unit of it is a regular
// expression operator and none is a line end): a match of it never reaches
// over a line end, so lines that lie one after the other in memory can be
// searched in one piece.
bool isPlainLinePattern(const QString &p)
{
    if (p.isEmpty())
        return false;
    for (const QChar c : p) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            continue;
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9'))
            continue;
        if (std::string_view(" _,;:=-'\"#@!%&/<>").find(char(u)) == std::string_view::npos)
            return false;
    }
    return true;
}

bool patternHasCaseLetters(const QString &p, bool &lower)
{
    lower = false;
    for (const QChar c : p) {
        if (c.unicode() < 128 && c.isUpper())
            return true;
        if (c.unicode() < 128 && c.isLower())
            lower = true;
    }
    return false;
}

}  // namespace

void setSearchWrapQuestion(std::function<bool()> ask)
{
    wrapQuestion() = std::move(ask);
}

bool askSearchWrap()
{
    const std::function<bool()> &ask = wrapQuestion();
    return ask && ask();
}

int searchFlagsFor(const QString &pattern, const CGlobalValues *settings, bool regex, int options,
                   bool stopAtCloseBraceLine, bool crNewlines)
{
    bool ignoreCase = false;
    bool lower = false;
    const bool upper = patternHasCaseLetters(pattern, lower);
    const SSearchGlobals s = searchGlobalsOf(settings);
    if (options & SearchOptGiven) {
        if (options & SearchOptIgnoreCase)
            ignoreCase = true;
        else if (options & SearchOptSmartCase)
            ignoreCase = lower && !upper;
    } else if (s.present) {
        if (s.smartCase)
            ignoreCase = lower && !upper;
        else
            ignoreCase = s.ignoreCase;
    }
    int flags = (regex ? 0x1 : 0) | (ignoreCase ? 0x2 : 0);
    if (s.viParen)
        flags |= 0x80000;
    if (crNewlines)
        flags |= 0x100000;
    if (options & SearchOptGiven) {
        if (options & SearchOptWord)
            flags |= 0x60000;
        if (options & SearchOptWidth)
            flags |= 0x4;
        if (options & SearchOptNoWidth)
            flags &= ~0x4;
        if (options & SearchOptLiteral)
            flags &= ~0x1;
    }
    if ((options & SearchOptCloseBrace) || stopAtCloseBraceLine)
        flags |= kSearchFlagStopAtCloseBrace;
    return flags;
}

bool CViewCursor::find(const QString &pattern, const CGlobalValues *settings, QString &message, bool &compileError,
                       bool forward, int wrapMode, bool regex, bool startAtCursor, int options,
                       bool stopAtCloseBraceLine)
{
    compileError = false;
    const CEngineText *engine = lineMgr ? lineMgr->engineText() : nullptr;
    const bool cr = engine && engine->newlineCode() == 2;
    const int flags = searchFlagsFor(pattern, settings, regex, options, stopAtCloseBraceLine, cr);
    CSearchPattern &pat = programSearchPattern();
    if (!pat.setPattern(pattern, uint32_t(flags))) {
        message = pat.errorText;
        compileError = true;
        return false;
    }
    bool wrapped = false;
    if (!searchFrom(pattern, forward, wrapMode, true, startAtCursor, wrapped, flags & kSearchFlagStopAtCloseBrace))
        return false;
    if (wrapped)
        message = forward ? QStringLiteral("文書の最後まで到達したので、最初から検索しました。")
                          : QStringLiteral("文書の最初まで到達したので、最後から検索しました。");
    return true;
}

bool CViewCursor::findNext(QString &message, bool forward, int wrapMode)
{
    CSearchPattern &pat = programSearchPattern();
    if (!pat.hasPattern())
        return false;
    bool wrapped = false;
    if (!searchFrom(pat.patternText(),
                    forward,
                    wrapMode,
                    true,
                    false,
                    wrapped,
                    (pat.flagsWord() & kSearchFlagStopAtCloseBrace) != 0))
        return false;
    if (wrapped)
        message = forward ? QStringLiteral("文書の最後まで到達したので、最初から検索しました。")
                          : QStringLiteral("文書の最初まで到達したので、最後から検索しました。");
    return true;
}

bool CViewCursor::findAnyWord(const QStringList &words, bool forward, int wrapMode, bool atLineEndSkipNewline,
                              bool startAtCursor)
{
    CSearchPattern &pat = programSearchPattern();
    if (!pat.setWordList(words))
        return false;
    bool wrapped = false;
    return searchFrom(QString(), forward, wrapMode, atLineEndSkipNewline, startAtCursor, wrapped, false);
}

CViewCursor::CTimeBudget::CTimeBudget(int milliseconds)
    : m_outerDeadline(t_searchDeadline), m_outerRanOut(t_searchRanOut)
{
    t_searchDeadline = steadyNanoseconds() + (long long)std::max(milliseconds, 0) * 1000000;
    t_searchRanOut = false;
}

CViewCursor::CTimeBudget::~CTimeBudget()
{
    t_searchDeadline = m_outerDeadline;
    t_searchRanOut = m_outerRanOut;
}

bool CViewCursor::CTimeBudget::ranOut() const
{
    return t_searchRanOut;
}

bool CViewCursor::searchFrom(const QString &patternText, bool forward, int wrapMode, bool backslashNSkip,
                             bool startAtCursor, bool &wrapped, bool stopAtCloseBraceLine)
{
    wrapped = false;
    const CEngineText *engine = lineMgr ? lineMgr->engineText() : nullptr;
    CSearchPattern &pat = programSearchPattern();
    if (!engine || !pat.hasPattern())
        return false;
    // The lines that hold text; the empty line after a final line end is
    // never searched.
    const int lastText = engine->lineCount();
    if (lastText < 1)
        return false;
    const bool isNewlinePattern = patternText == QLatin1String("\\n");
    const bool caret = patternText.startsWith(u'^');
    // Each line is searched whole, its line end included (the pattern
    // decides whether that can match).
    auto lineText = [&](int line, int &len, int &content) {
        const QChar *t = engine->getLineText(line, len, content);
        if (!t)
            len = 0;
        return t;
    };
    auto lineUnitsOf = [&](int line, int &len) {
        const QChar *t = engine->getLineText(line, len);
        if (!t)
            len = 0;
        return t;
    };
    auto wrapAround = [&]() {
        if (wrapMode == 2)
            return false;
        if (wrapMode == 1) {
            const std::function<bool()> &ask = wrapQuestion();
            if (!ask || !ask())
                return false;
        }
        wrapped = true;
        return true;
    };
    // The line's content is measured only where the search lands.
    auto landAt = [&](int line, const QChar *t, int len, int at) {
        const int content = CNarrowText::lengthWithoutLineEnd(t, len);
        at = std::min(std::max(at, 0), content);
        moveToPos(lineMgr->toLayout(STextPos(line, characterStart(t, content, at))));
        updateColumn(false);
        return true;
    };

    // Under a time budget the clock is read after each stretch of text, and
    // at least every sixteen lines (a costly pattern may take long on few).
    long long scanned = 0;
    auto overBudget = [&](int units) {
        if (t_searchDeadline == 0)
            return false;
        scanned += units + 4096;
        if (scanned < 65536)
            return false;
        scanned = 0;
        return searchTimeIsUp();
    };

    // A line held in one byte is searched in a copy of its units.
    CUnitWindow lineUnits;
    STextPos start = lineMgr->toLogical(pos());
    const bool afterFinalLineEnd = start.line > lastText;
    if (afterFinalLineEnd)
        start = STextPos(lastText + 1, 0);

    if (forward) {
        int line = start.line;
        int off = start.offset;
        if (afterFinalLineEnd) {
            if (startAtCursor || !wrapAround())
                return false;
            line = 1;
            off = 0;
        } else if (!startAtCursor) {
            int len = 0, content = 0;
            const QChar *t = lineText(line, len, content);
            // A match under the cursor is not found again: the start steps
            // one whole character on.
            if (t && off < content)
                off = nextCharOffset(t, content, off);
            if (off >= content && isNewlinePattern && backslashNSkip) {
                ++line;
                off = 0;
            } else if (off == 0 && caret) {
                off = 1;
            }
        }
        const int startLine = std::min(start.line, lastText);
        const bool runs = !stopAtCloseBraceLine && isPlainLinePattern(patternText);
        std::u16string runText;
        std::vector<int> runStarts;
        int runUnits = 256;
        for (;;) {
            if (line > lastText) {
                if (wrapped || !wrapAround())
                    return false;
                line = 1;
                off = 0;
            }
            if (wrapped && line > startLine)
                return false;
            int len = 0;
            const QChar *t = lineUnitsOf(line, len);
            if (runs && t && off <= len) {
                // This line and the ones after it are copied one after the
                // other and searched in one piece; the pieces grow as long
                // as nothing is found, so that a near match costs little.
                const int last = wrapped ? startLine : lastText;
                runText.clear();
                runStarts.clear();
                // One allocation a piece for the usual lines, not one each
                // time the piece doubles.
                runText.reserve(size_t(runUnits) + size_t(std::max(len, 256)));
                runStarts.reserve(64);
                // Lines that follow one another in memory (a load's) are
                // copied as one stretch.
                int n = line;
                const QChar *stretch = nullptr;
                qsizetype stretchUnits = 0, copied = 0;
                for (; n <= last && copied < runUnits; ++n) {
                    int l = len;
                    const QChar *u = n == line ? t : engine->getLineText(n, l);
                    runStarts.push_back(int(copied));
                    if (!u || l <= 0)
                        continue;
                    if (u != stretch + stretchUnits) {
                        CNarrowText::appendTo(runText, stretch, stretchUnits);
                        stretch = u;
                        stretchUnits = 0;
                    }
                    stretchUnits += l;
                    copied += l;
                }
                CNarrowText::appendTo(runText, stretch, stretchUnits);
                runUnits = std::min(runUnits * 2, 1 << 16);
                const char16_t *base = runText.data();
                if (pat.find(base, base + runText.size(), base + off)) {
                    const int at = int(pat.matchBegin - base);
                    const auto it = std::upper_bound(runStarts.begin(), runStarts.end(), at) - 1;
                    const int hit = line + int(it - runStarts.begin());
                    const QChar *u = lineUnitsOf(hit, len);
                    return landAt(hit, u, len, at - *it);
                }
                line = n;
                off = 0;
                if (searchTimeIsUp())
                    return false;
                continue;
            }
            if (t && stopAtCloseBraceLine && off == 0 && len > 1 && t[0] == QLatin1Char('}'))
                return landAt(line, t, len, 0);
            if (t && off <= len) {
                const QChar *s = lineUnits.read(t, len);
                if (pat.find(s, s + len, s + off))
                    return landAt(line, t, len, int(pat.matchBeginChar() - s));
            }
            if (overBudget(len))
                return false;
            ++line;
            off = 0;
        }
    }

    // Backward: the current line back from the cursor first, unless the
    // pattern can only match at a line start or end, then the lines above.
    const bool anchoredEnd = pat.anchoredAtLineEnd();
    int line = std::min(start.line, lastText);
    int limit = afterFinalLineEnd ? -1 : start.offset;
    if (!afterFinalLineEnd && ((start.offset == 0 && caret) || anchoredEnd || isNewlinePattern)) {
        --line;
        limit = -1;
    }
    const int startLine = line;
    bool first = true;
    for (;;) {
        if (line < 1) {
            if (wrapped || !wrapAround())
                return false;
            line = lastText;
            limit = -1;
        }
        if (wrapped && line < startLine)
            return false;
        int len = 0;
        const QChar *t = lineUnitsOf(line, len);
        if (t) {
            const QChar *s = lineUnits.read(t, len);
            const QChar *lim = limit < 0 ? s + len : s + std::min(limit, len);
            if ((limit != 0) && pat.findLastInLine(s, s + len, lim)) {
                const int at = int(pat.matchBeginChar() - s);
                if (limit < 0 || at < limit)
                    return landAt(line, t, len, at);
            }
            if (stopAtCloseBraceLine && !first && len > 1 && t[0] == QLatin1Char('}'))
                return landAt(line, t, len, 0);
        }
        if (wrapped && line == startLine && !first)
            return false;
        if (overBudget(len))
            return false;
        --line;
        limit = -1;
        first = false;
    }
}
