// The text window's bracket and #if-chain highlight and the fold ranges
// that the margin shows.

#include "view/ui/znview.h"

#include "engine/enginecsv.h"
#include "settings/colorstate.h"
#include "view/viewglobals.h"
#include "settings/typevalues.h"
#include "view/viewcsv.h"
#include "view/viewmatch.h"

#include <cstdlib>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

}  // namespace

bool CZnView::bracketHighlightStale() const
{
    CViewLineMgr *m = lineMgr();
    if (!m || !core->cursor)
        return false;
    const CEngineText *e = getEngineText();
    return m_bracketPos != core->getCursorPos() || m_bracketSerial != m->editSerial()
           || m_bracketGeneration != m_textGeneration || !e || m_bracketChanges != e->changeCount();
}

void CZnView::updateBracketHighlight()
{
    // The boxes drawn before are repainted away, the new ones drawn (a
    // paint that recomputes them draws them itself).
    if (!m_painting) {
        invalidateBracketBox(m_bracketBox[0]);
        invalidateBracketBox(m_bracketBox[1]);
    }
    struct SInvalidateNew {
        CZnView &v;
        ~SInvalidateNew()
        {
            if (!v.m_painting) {
                v.invalidateBracketBox(v.m_bracketBox[0]);
                v.invalidateBracketBox(v.m_bracketBox[1]);
            }
        }
    } invalidateNew{*this};
    m_bracketBox[0] = m_bracketBox[1] = SLayoutPos(0, 0);
    CViewLineMgr *m = lineMgr();
    if (!m || !core->cursor || !m_engine)
        return;
    m_bracketPos = core->getCursorPos();
    m_bracketSerial = m->editSerial();
    m_bracketGeneration = m_textGeneration;
    m_bracketChanges = getEngineText()->changeCount();
    if (!highlightMatchParenSetting(globals()) || grepRunning())
        return;
    const CViewCursor &c = *core->cursor;
    const QChar *text = nullptr, *end = nullptr;
    if (!c.cursorLineContent(text, end))
        return;
    if (c.offset < 0 || c.offset >= end - text)
        return;  // at the end of the line's text
    const char16_t u = text[c.offset].unicode();
    if (QStringView(u"()<[]{}").contains(QChar(u))) {
        // Only the partner is boxed, not the bracket under the caret.
        CViewCursor copy = c;
        if (copy.jumpToPair(0, true) && copy.pos() != c.pos())
            m_bracketBox[0] = copy.pos();
        return;
    }
    const QChar *s = text;
    while (s < end && (*s == QLatin1Char(' ') || *s == QLatin1Char('\t')))
        ++s;
    if (s >= end || *s != QLatin1Char('#'))
        return;
    CViewCursor copy = c;
    if (!copy.jumpToPair(0, true) || copy.pos() == c.pos())
        return;
    const SLayoutPos first = copy.pos();
    m_bracketBox[0] = first;
    // The second box completes the chain around the caret's line.
    const int kind = m->isSegmentStart(c.line) ? directiveKindOf(text, end) : DirectiveNone;
    const QChar *ft = nullptr, *fe = nullptr;
    CViewCursor at = c;
    at.moveTo(first.line, 0);
    const bool firstIsElse = at.cursorLineContent(ft, fe) && isElseDirectiveLine(ft, fe);
    SLayoutPos second = first;
    bool backward = false;
    bool wanted = false;
    if (kind == DirectiveIf && firstIsElse) {
        wanted = true;
    } else if (kind == DirectiveEndif && firstIsElse) {
        backward = true;
        wanted = true;
    } else if (kind == DirectiveElse || kind == DirectiveElif) {
        second = c.pos();
        backward = first.line > c.line;
        wanted = true;
    }
    if (wanted && at.jumpToMatchingConditional(backward, second, 0) && second.line != c.line)
        m_bracketBox[1] = second;
}

int CZnView::braceIndentColumn(const SLayoutPos &pos) const
{
    CViewLineMgr *m = lineMgr();
    if (!m)
        return 1;
    CViewCursor c(m);
    c.moveTo(pos.line, pos.offset);
    if (c.getChar() == u'{')
        c.skipCallBack();
    const QChar *text = nullptr, *end = nullptr;
    if (!c.cursorLineText(text, end))
        return 1;
    const QChar *s = text;
    while (s < end && (*s == QLatin1Char(' ') || *s == QLatin1Char('\t')))
        ++s;
    return m->offsetToColumn(c.line, int(s - text));
}

int CZnView::getHeadingLevel(int n) const
{
    CViewLineMgr *m = lineMgr();
    const CEngineText *e = getEngineText();
    if (!m || !e || !e->typeSettings() || !m->isSegmentStart(n))
        return 0;
    const int logical = m->isLayoutMode() ? m->logicalLineOf(n) : n;
    if (logical < 1 || logical > e->lineCount())
        return 0;
    const int level = getLineHeadingLevel(*m_engine, logical);
    return level >= 30 ? 0 : level;
}

bool CZnView::isFoldStart(int n) const
{
    CViewLineMgr *m = lineMgr();
    if (!m || !m->isSegmentStart(n))
        return false;
    if (getHeadingLevel(n) != 0)
        return true;
    const QChar *text = nullptr;
    int length = 0;
    return m->getLine(n, text, length) && opensDirectiveBlock(text, length);
}

namespace {

// The first '{' or '}' at or after i, or end; eight units a step where the
// CPU has it, so that a very long line is read at memory speed.
int nextBrace(const QChar *text, int i, int end)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(text);
#ifdef __SSE2__
    const __m128i open = _mm_set1_epi16(u'{'), close = _mm_set1_epi16(u'}');
    for (; end - i >= 8; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, open), _mm_cmpeq_epi16(v, close))) != 0)
            break;
    }
#endif
    while (i < end && p[i] != u'{' && p[i] != u'}')
        ++i;
    return i;
}

}  // namespace

namespace {
int g_progressPaints = 0;
}  // namespace

void CZnView::setProgressPaint(bool on)
{
    g_progressPaints += on ? 1 : -1;
}

bool CZnView::getFoldRangeEnd(int n, int &end)
{
    CViewLineMgr *m = lineMgr();
    if (!m || !core->cursor || m->isFoldedAt(n))
        return false;
    // The cache holds while the text and the layout lines stay as they are.
    const quint64 layoutKey = (quint64(quint32(m->lineCount())) << 32) ^ quint64(quint32(m->getWrapWidth()))
                              ^ (quint64(quint32(m_engine ? getEngineText()->changeCount() : 0)) << 16);
    const bool progress = g_progressPaints > 0;
    if (!progress
        && (m_foldCacheSerial != m->editSerial() || m_foldCacheGeneration != m_textGeneration
            || m_foldCacheLayout != layoutKey)) {
        m_foldRangeCacheLine = 0;
        m_foldCacheSerial = m->editSerial();
        m_foldCacheGeneration = m_textGeneration;
        m_foldCacheLayout = layoutKey;
    }
    auto logicalOf = [&](int line) { return m->isLayoutMode() ? std::max(1, m->nearestLogicalLine(line, -1)) : line; };
    // Two lines far apart: more than one line both as layout lines and as
    // the logical lines that hold them.
    auto farApart = [&](int a, int b) { return std::abs(a - b) > 1 && std::abs(logicalOf(a) - logicalOf(b)) > 1; };
    auto found = [&](int e) {
        end = e;
        return true;
    };
    if (n == core->cursor->line && m_bracketBox[0].line > 0 && std::abs(m_bracketBox[0].line - n) > 1)
        return found(m_bracketBox[0].line);
    // The answer of the scan below, found or not, until the text changes:
    // a very long line is read once, not at every paint.
    if (m_foldRangeCacheLine == n) {
        if (m_foldRangeCacheEnd <= 0 || m_foldRangeCacheEnd > m->lastLine())
            return false;
        return found(m_foldRangeCacheEnd);
    }
    if (progress)
        return false;
    m_foldRangeCacheLine = n;
    m_foldRangeCacheEnd = 0;
    auto scanned = [&](int e) {
        m_foldRangeCacheEnd = e;
        return found(e);
    };
    // A table's header row: the block down to the line after its last row.
    if (const CViewCsvBlocks *csv = csvBlocks(); csv && m->isSegmentStart(n)) {
        const int logical = logicalOf(n);
        if (csv->isHeaderLine(logical)) {
            if (const SViewCsvBlock *b = csv->blockOf(logical)) {
                if (b->last + 1 > getEngineText()->lineCount())
                    return scanned(m->lastLine());
                return scanned(m->toLayout(STextPos(b->last + 1, 0)).line);
            }
        }
    }
    const QChar *text = nullptr;
    int content = 0;
    if (!m->getLineContent(n, text, content) || !text)
        return false;
    // A tag counts only as the line's first non-blank character.
    int i = 0;
    while (i < content && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    if (i < content && text[i] == QLatin1Char('<')) {
        CViewCursor c(m);
        c.moveTo(n, i);
        if (c.jumpToPair(0, true) && std::abs(c.line - n) > 1 && farApart(n, c.line))
            return scanned(c.line);
        ++i;
    }
    // Then the first opening bracket, or else the first closing one. Past
    // its first stretch a long line is searched through the blocks of its
    // column summaries that hold a bracket (kept across edits).
    auto next = [&](int at) {
        const int near = std::min(content, at + 4096);
        const int found = nextBrace(text, at, near);
        if (found < near || near == content)
            return found;
        return m->nextMarkedUnit(
            n, text, content, near, CColumnIndex::MarkBrace, [](char16_t u) { return u == u'{' || u == u'}'; }, true);
    };
    int closing = -1;
    for (i = next(i); i < content; i = next(i + 1)) {
        if (text[i] == QLatin1Char('}')) {
            if (closing < 0)
                closing = i;
            continue;
        }
        CViewCursor c(m);
        c.moveTo(n, i);
        if (c.jumpToPair(0, true) && c.line > n + 1 && farApart(n, c.line))
            return scanned(c.line);
        return false;
    }
    if (closing >= 0) {
        CViewCursor c(m);
        c.moveTo(n, closing);
        if (c.jumpToPair(0, true) && farApart(n, c.line))
            return scanned(c.line);
    }
    return false;
}

void CZnView::setHoverFold(int head, int last)
{
    if (head == m_hoverFoldHead && last == m_hoverFoldEnd)
        return;
    m_hoverFoldHead = head;
    m_hoverFoldEnd = last;
    viewport()->update(0, 0, textLeftX(), viewport()->height());
}

bool CZnView::csvModeOn() const
{
    const STypeValues *ts = typeValuesOf(getTypeSettings());
    return ts && ts->bools[TB::ViewCSVMode] && lineMgr();
}

const CViewCsvBlocks *CZnView::csvBlocks()
{
    if (!csvModeOn() || !m_engine) {
        m_csv.reset();
        return nullptr;
    }
    if (!m_csv)
        m_csv = std::make_unique<CViewCsvBlocks>();
    // The engine keeps its blocks current through every edit; they are
    // measured whole only when they no longer describe the text.
    const STypeValues *ts = typeValuesOf(getTypeSettings());
    m_csv->rebuild(*getEngineCsv(), lineMgr()->params().cellSeparator, ts->strings[TS::CSVHeaderStartChar]);
    return m_csv.get();
}
