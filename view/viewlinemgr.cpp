// Layout lines: the table, its queries, position conversions, wrapping,
// rebuilding and display columns.

#include "view/viewlinemgr.h"

#include "engine/cell_iterator.h"
#include "view/layoutpos.h"

#include "engine/enginecsv.h"
#include "engine/engineside.h"
#include "engine/enginesignals.h"
#include "engine/imagecache.h"
#include "engine/imagelines.h"
#include "engine/lineend.h"
#include "engine/unitaccess.h"
#include "settings/typerules.h"

#include "settings/colorstate.h"

#include <algorithm>

namespace {

// Gives lines without text a valid, non-null pointer, so callers can still add offsets to it. Its
// length is reported as 0.
const QChar kEmptyText[1] = {QChar(0)};

inline const char16_t *cu(const QChar *p)
{
    return reinterpret_cast<const char16_t *>(p);
}

// Accepts only ASCII letters and the underscore. Digits do not count, so word wrapping may break
// before each digit: "ab12" can be cut before the 1 and before the 2, but not between a and b.
bool isWordUnit(char16_t ch)
{
    if (ch >= 256)
        return false;
    const char16_t b = ch & 0xFF;
    return (b >= u'A' && b <= u'Z') || (b >= u'a' && b <= u'z') || b == u'_';
}

}  // namespace

quint64 CViewLineMgr::editSerial() const
{
    return engine ? m_text->changeSerial() : 0;
}

// ---------------------------------------------------------------------------
// Wrapping one segment

int layoutSegmentLength(int width, const QChar *text, int length, int &indent, bool firstSegment,
                        const SLayoutParams &params)
{
    // Returns 0 without touching indent; layoutLogicalLine takes a result of 0 as "use the rest of
    // the line".
    if (length <= 0 || !text)
        return 0;
    const quint8 *widths = unitWidthTable();
    const char16_t *t = cu(text);
    const bool wordWrap = params.wordWrap;
    // Counting starts at the caller's indent, so a continuation segment has less room: with width
    // 80 and indent 4, its text may fill 76 columns.
    int col = indent;
    // Holds the width of line-end units back until another unit follows, so a trailing CR or LF
    // cannot push a full line over the width.
    int pending = 0;
    // The latest offset where a break is allowed: the start of a word or any non-word unit with
    // word wrap, any character without it.
    int candidate = -1;
    bool inWord = false;
    bool inLeadingBlanks = firstSegment;
    bool wrapped = false;
    int end = length;
    for (int k = 0; k < length;) {
        const char16_t ch = t[k];
        // A surrogate pair is stepped over as one character, so a break cannot fall between its
        // halves.
        const int units = ((ch & 0xFC00) == 0xD800 && k + 1 < length && (t[k + 1] & 0xFC00) == 0xDC00) ? 2 : 1;
        // The column of the first non-blank becomes the hanging indent for the segments that
        // follow.
        if (inLeadingBlanks && ch != u' ' && ch != u'\t') {
            indent = col + pending;
            inLeadingBlanks = false;
        }
        if (wordWrap) {
            if (isWordUnit(ch)) {
                if (!inWord) {
                    candidate = k;
                    inWord = true;
                }
            } else {
                inWord = false;
                candidate = k;
            }
        } else {
            candidate = k;
        }
        int w;
        if (ch == u'\t') {
            const int c = col + pending;
            // nextTabStop works with columns counted from 1, while c counts the columns already
            // used. With c = 2 and the next stop at column 5, the tab is 5 - 2 - 1 = 2 wide.
            w = params.nextTabStop(c + 1) - c - 1;
        } else {
            w = units == 2 ? widths[ch] + widths[t[k + 1]] : widths[ch];
            if (ch == u'\r' || ch == u'\n') {
                pending += w;
                k += units;
                continue;
            }
        }
        col = col + pending + w;
        pending = 0;
        if (col > width) {
            // With width 5, word wrap and units one column wide, "ab cdef" overruns at e. The
            // candidate is 3, the start of "cdef", so the segment is "ab ". A word that starts the
            // segment and is itself too long leaves the candidate at 0 and is cut at k instead.
            end = (candidate > 0) ? candidate : k;
            if (end == 0)
                end = units;  // a character wider than the width gets a segment of its own
            wrapped = true;
            break;
        }
        k += units;
    }
    if (firstSegment && wrapped) {
        // Blanks alone overran the width here, so col is already above it; unless a heading length
        // changes that, the range check below resets the indent to 0.
        if (inLeadingBlanks)
            indent = col + pending;
        // Continuation segments are moved further in by the length of the heading match, measured
        // from the first non-blank, so they start below the text that follows the heading.
        if (params.headingLength) {
            int s = 0;
            while (s < length && (text[s] == QChar(u' ') || text[s] == QChar(u'\t')))
                ++s;
            indent += params.headingLength(cu(text) + s, cu(text) + length);
        }
    }
    if (firstSegment && !wrapped && inLeadingBlanks)
        indent = 0;
    // An indent that fills the width would leave no column for text, so it is dropped altogether
    // rather than shortened.
    if (indent >= width || indent < 0 || indent > 0x7FFF)
        indent = 0;
    return end;
}

// ---------------------------------------------------------------------------
// Construction and pass-throughs

CViewLineMgr::CViewLineMgr(CEditEngine *e) : engine(e), m_text(engineSide<CEngineCsv>(e))
{
    // Runs with a null engine too: the type settings are then null, and the other queries fall
    // back to fixed answers.
    refreshParams();
    if (engine) {
        keepColorStatesCurrent(*engine);
        m_changeConnection = engineChangeSignal(*engine).connect([this](const STextChange &c) { onTextChange(c); });
    }
}

const CEngineLines *CViewLineMgr::engineLines() const
{
    return m_text;
}

const CEngineText *CViewLineMgr::engineText() const
{
    return m_text;
}

CEngineEdit *CViewLineMgr::engineEdit() const
{
    return m_text;
}

CEngineCsv *CViewLineMgr::engineCsv() const
{
    return m_text;
}

CViewLineMgr::~CViewLineMgr()
{
    // The slot captures this, so it must be disconnected before the object goes away.
    m_changeConnection.disconnect();
    // Clears the partner's link back to this manager, which would otherwise dangle. The comparison
    // leaves a partner alone that has since been linked to another manager.
    if (partner && partner->partner == this)
        partner->partner = nullptr;
    if (secondPartner && secondPartner->secondPartner == this)
        secondPartner->secondPartner = nullptr;
}

CTypeSettings *CViewLineMgr::getTypeSettings() const
{
    return engine ? m_text->typeSettings() : nullptr;
}
bool CViewLineMgr::endsWithNewline() const
{
    // Without an engine the answer is true, so that diffEndLine gives 0 + 1 and an empty view
    // still has one line.
    return engine ? m_text->endsWithNewline() : true;
}
bool CViewLineMgr::isModified() const
{
    return engine && m_text->isModified();
}
bool CViewLineMgr::canUndo() const
{
    return engine && m_text->canUndo();
}
bool CViewLineMgr::canRedo() const
{
    return engine && m_text->canRedo();
}
void CViewLineMgr::beginUndoGroup()
{
    if (engine)
        m_text->beginUndoGroup();
}
void CViewLineMgr::endUndoGroup()
{
    if (engine)
        m_text->endUndoGroup();
}

void CViewLineMgr::setLayoutParams(const SLayoutParams &p)
{
    // Pins the parameters: from here on refreshParams returns at once and the type settings are no
    // longer read. Existing layout records stay as they are until the next rebuild.
    m_params = p;
    m_paramsFixed = true;
}

void CViewLineMgr::refreshParams()
{
    if (m_paramsFixed)
        return;
    m_params = SLayoutParams::fromTypeSettings(getTypeSettings());
    if (m_params.headingLength && engine) {
        // Ask the engine's settings of the moment: they may be replaced
        // before the next rebuild reads them again.
        const CEngineLines *e = m_text;
        // The lambda holds the engine pointer, so copies of these parameters must not be used
        // after the engine is gone.
        m_params.headingLength = [e](const char16_t *first, const char16_t *last) {
            const CTypeRules *ts = typeRulesOf(e->typeSettings());
            if (!ts || ts->outlineHeadings.empty())
                return 0;
            SOutlineMatch match;
            if (!ts->matchOutlineHeading(first, last, match, 0) || !match.matchEnd)
                return 0;
            // The length counts from first, not from where the match begins; layoutSegmentLength
            // passes the first non-blank unit as first.
            return int(match.matchEnd - first);
        };
    }
}

int CViewLineMgr::layoutKind() const
{
    // Reads the setting as it is now, since m_params is only as fresh as the last refresh. Pinned
    // parameters, or missing type settings, make m_params answer instead.
    const STypeValues *ts = typeValuesOf(getTypeSettings());
    return (m_paramsFixed || !ts) ? m_params.layoutKind : ts->enums[TE::layout];
}

int CViewLineMgr::engineLineCount() const
{
    return engine ? m_text->lineCount() : 0;
}

int CViewLineMgr::diffEndLine() const
{
    // Counts the empty line after a final newline: 3 lines give 4 when the text ends with a
    // newline, otherwise 3.
    return engineLineCount() + (endsWithNewline() ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Counts and ends

int CViewLineMgr::lineCount() const
{
    // Counts records, or engine lines without a layout. The empty line after a final newline is
    // not included, unlike in displayLineCount.
    return layoutMode ? lines.size() : engineLineCount();
}

int CViewLineMgr::displayLineCount() const
{
    if (!layoutMode)
        return diffEndLine();
    const int n = lines.size();
    // An empty table still shows one line, and a final newline adds the empty line after it.
    return (endsWithNewline() || n == 0) ? n + 1 : n;
}

int CViewLineMgr::lastLine() const
{
    if (!layoutMode)
        return diffEndLine();
    int n = lines.size();
    if (endsWithNewline() || n == 0)
        return n + 1;
    // Without a final newline, image rows under the last line are passed over so that the end
    // falls on a line before them. Other records without text stop this loop, whereas lastTextLine
    // steps over them too.
    while (n > 1 && lines.logicalAt(n - 1) == 0 && (lines.flagsAt(n - 1) & LayoutFlags::ImageLine))
        --n;
    return n;
}

int CViewLineMgr::lastTextLine() const
{
    if (!layoutMode)
        return diffEndLine();
    int n = lines.size();
    if (endsWithNewline() || n == 0)
        return n + 1;
    while (n > 1 && lines.logicalAt(n - 1) == 0)
        --n;
    return n;
}

SLayoutPos CViewLineMgr::endPos() const
{
    if (!layoutMode)
        return engine ? toLayout(m_text->endPosition()) : SLayoutPos(1, 0);
    const int last = lastLine();
    // This is the empty line after the final newline, or the single line of an empty table. It has
    // no record, so its length must not be looked up.
    if (last > lines.size())
        return SLayoutPos(last, 0);
    return SLayoutPos(last, lines.lengthAt(last - 1));
}

SLayoutPos CViewLineMgr::textEndPos() const
{
    if (!layoutMode)
        return engine ? toLayout(m_text->endPosition()) : SLayoutPos(1, 0);
    const int n = lines.size();
    if (endsWithNewline() || n == 0)
        return SLayoutPos(n + 1, 0);
    // Steps up over all records without text, where endPos skips image rows only. toLayout uses
    // this end so that a text position does not land on a trailing row.
    int i = n - 1;
    while (i > 0 && lines.logicalAt(i) == 0)
        --i;
    return SLayoutPos(i + 1, lines.lengthAt(i));
}

// ---------------------------------------------------------------------------
// Line text

bool CViewLineMgr::lineTextOf(int n, const QChar *&text, int &length, SLayoutLine &rec) const
{
    // Without a layout (the usual case) a layout line is the engine's line.
    if (!layoutMode && engine && n >= 1 && n <= m_text->lineCount()) {
        // Both branches hand out the engine's pointer as it is, so callers must go by length and
        // not look for a terminator.
        text = m_text->getLineText(n, length);
        rec = SLayoutLine(n, 0, length);
        if (!text) {
            text = kEmptyText;
            length = 0;
        }
        return true;
    }
    text = nullptr;
    length = 0;
    rec = SLayoutLine();
    if (!engine || n < 1 || n > lineCount())
        return false;
    rec = lines.get(n - 1);
    // Image rows and spacers exist but have no text: they succeed with an empty text, while false
    // means that there is no such line.
    if (rec.logicalLine <= 0) {
        text = kEmptyText;
        length = 0;
        return true;
    }
    int logicalLength = 0;
    const QChar *lt = m_text->getLineText(rec.logicalLine, logicalLength);
    if (!lt) {
        text = kEmptyText;
        length = 0;
        return true;
    }
    // Offset and length are cut to the line's current length, in case a record reaches past it. A
    // record with offset 80 and length 40 on a line of 100 units yields 20 units.
    const int off = std::min(rec.offset, logicalLength);
    text = lt + off;
    length = std::min(rec.length, logicalLength - off);
    return true;
}

bool CViewLineMgr::getLine(int n, const QChar *&text, int &length) const
{
    SLayoutLine rec;
    return lineTextOf(n, text, length, rec);
}

const QChar *CViewLineMgr::getLineText(int n, int &length) const
{
    const QChar *text = nullptr;
    SLayoutLine rec;
    if (!lineTextOf(n, text, length, rec))
        return nullptr;
    return text;
}

QString CViewLineMgr::getLineString(int n) const
{
    const QChar *text = nullptr;
    int length = 0;
    SLayoutLine rec;
    if (!lineTextOf(n, text, length, rec) || length <= 0)
        return QString();
    return QString(text, length);
}

bool CViewLineMgr::getLineSegment(int n, const QChar *&text, int &length, int &rest) const
{
    SLayoutLine rec;
    if (!lineTextOf(n, text, length, rec))
        return false;
    rest = length;
    // Reaches from the segment's start to the end of the logical line, so callers can look past
    // the wrap: offset 80 in a line of 120 units gives a rest of 40.
    if (layoutMode && rec.logicalLine > 0)
        rest = std::max(0, m_text->lineLength(rec.logicalLine) - rec.offset);
    return true;
}

bool CViewLineMgr::getLineSegmentAndIndent(int n, const QChar *&text, int &length, int &rest, int &indent) const
{
    if (!getLineSegment(n, text, length, rest))
        return false;
    indent = lineIndent(n);
    return true;
}

bool CViewLineMgr::getLineAndIndent(int n, const QChar *&text, int &length, int &indent) const
{
    SLayoutLine rec;
    if (!lineTextOf(n, text, length, rec))
        return false;
    indent = rec.indent;
    return true;
}

bool CViewLineMgr::getLineTrimmed(int n, const QChar *&text, int &length, const QChar *&contentEnd) const
{
    SLayoutLine rec;
    if (!lineTextOf(n, text, length, rec))
        return false;
    // lineContentEnd works on char16_t, so its result is turned into an index and applied to the
    // QChar pointer again. The end lies before the line-end characters.
    contentEnd = text + (lineContentEnd(cu(text), length) - cu(text));
    return true;
}

bool CViewLineMgr::getLineTrimmedAndIndent(int n, const QChar *&text, int &length, const QChar *&contentEnd,
                                           int &indent) const
{
    SLayoutLine rec;
    if (!lineTextOf(n, text, length, rec))
        return false;
    contentEnd = text + (lineContentEnd(cu(text), length) - cu(text));
    indent = rec.indent;
    return true;
}

bool CViewLineMgr::getLineContent(int n, const QChar *&text, int &content) const
{
    int length = 0;
    SLayoutLine rec;
    const bool found = lineTextOf(n, text, length, rec);
    // Also runs when the line was not found, with length 0, so content is set in either case.
    content = lengthWithoutLineEnd(cu(text), length);
    return found;
}

bool CViewLineMgr::getLineWithFlags(int n, const QChar *&text, int &length, int &rest, const QChar *&contentEnd,
                                    int &flags) const
{
    int indent = 0;
    return getLineWithFlagsAndIndent(n, text, length, rest, contentEnd, flags, indent);
}

bool CViewLineMgr::getLineWithFlagsAndIndent(int n, const QChar *&text, int &length, int &rest,
                                             const QChar *&contentEnd, int &flags, int &indent) const
{
    SLayoutLine rec;
    if (!lineTextOf(n, text, length, rec))
        return false;
    rest = length;
    if (layoutMode && rec.logicalLine > 0)
        rest = std::max(0, m_text->lineLength(rec.logicalLine) - rec.offset);
    contentEnd = text + (lineContentEnd(cu(text), length) - cu(text));
    // Flags and indents belong to layout records; without a layout both are reported as 0.
    flags = layoutMode ? rec.flags : 0;
    indent = layoutMode ? rec.indent : 0;
    return true;
}

bool CViewLineMgr::lineSpanOf(int n, const QChar *&text, int &length, const QChar *&lineStart,
                              const QChar *&lineEnd, SLayoutLine &rec) const
{
    if (!lineTextOf(n, text, length, rec))
        return false;
    // Starts with the segment itself as the span. In a layout the whole logical line replaces it,
    // so text - lineStart is the segment's offset within its line.
    lineStart = text;
    lineEnd = text + length;
    if (rec.logicalLine > 0 && layoutMode) {
        int ll = 0;
        const QChar *lt = m_text->getLineText(rec.logicalLine, ll);
        if (lt) {
            lineStart = lt;
            lineEnd = lt + ll;
        }
    }
    return true;
}

bool CViewLineMgr::getLineDetails(int n, const QChar *&text, int &length, const QChar *&lineStart,
                                  const QChar *&lineEnd, const QChar *&contentEnd, int &flags, int &indent) const
{
    SLayoutLine rec;
    if (!lineSpanOf(n, text, length, lineStart, lineEnd, rec))
        return false;
    contentEnd = text + (lineContentEnd(cu(text), length) - cu(text));
    flags = layoutMode ? rec.flags : 0;
    indent = layoutMode ? rec.indent : 0;
    return true;
}

bool CViewLineMgr::getLineSpan(int n, const QChar *&text, int &length, const QChar *&lineStart, int &flags,
                               int &indent) const
{
    SLayoutLine rec;
    const QChar *lineEnd = nullptr;
    if (!lineSpanOf(n, text, length, lineStart, lineEnd, rec))
        return false;
    flags = layoutMode ? rec.flags : 0;
    indent = layoutMode ? rec.indent : 0;
    return true;
}

// ---------------------------------------------------------------------------
// Record queries

bool CViewLineMgr::getRecord(int n, SLayoutLine &out) const
{
    // Fails without a layout even for a valid line, because there are no records then.
    if (!layoutMode || n < 1 || n > lines.size())
        return false;
    out = lines.get(n - 1);
    return true;
}

int CViewLineMgr::lineFlags(int n) const
{
    return (layoutMode && n >= 1 && n <= lines.size()) ? lines.flagsAt(n - 1) : 0;
}

int CViewLineMgr::lineIndent(int n) const
{
    return (layoutMode && n >= 1 && n <= lines.size()) ? lines.indentAt(n - 1) : 0;
}

int CViewLineMgr::lineLength(int n) const
{
    if (!layoutMode)
        return engine ? m_text->lineLength(n) : 0;
    return (n >= 1 && n <= lines.size()) ? lines.lengthAt(n - 1) : 0;
}

bool CViewLineMgr::isNonTextLine(int n) const
{
    // A logical number of 0 marks the records that stand for no text, such as image rows.
    return layoutMode && n >= 1 && n <= lines.size() && lines.logicalAt(n - 1) == 0;
}

int CViewLineMgr::logicalLineOf(int n) const
{
    if (n <= 0 || !layoutMode)
        return n;
    // Lines past the table map to one past the last engine line. Records without text give 0,
    // which is why callers test for a result above 0.
    if (n > lines.size())
        return engineLineCount() + 1;
    return lines.logicalAt(n - 1);
}

int CViewLineMgr::layoutLineOf(int logicalLine) const
{
    if (!layoutMode || logicalLine < 1)
        return logicalLine;
    if (!engine)
        return 0;
    // Goes through toLayout, so a line hidden in a fold yields the first visible text line after
    // it, and a wrapped line yields its first segment.
    return toLayout(STextPos(logicalLine, 0)).line;
}

int CViewLineMgr::nearestLogicalLine(int n, int direction) const
{
    if (n < 2 || !layoutMode)
        return n;
    const int size = lines.size();
    if (n > size)
        return engineLineCount() + 1;
    // Direction 0 searches upward, any other value downward; both start at line n itself, so a
    // text line returns its own number.
    if (direction == 0) {
        for (int i = n - 1; i >= 0; --i)
            if (lines.logicalAt(i) > 0)
                return lines.logicalAt(i);
        // Reached when no text record stands at or above n, so the result is 0.
        return lines.logicalAt(0);
    }
    for (int i = n - 1; i < size; ++i)
        if (lines.logicalAt(i) > 0)
            return lines.logicalAt(i);
    return engineLineCount() + 1;
}

int CViewLineMgr::firstSegmentOf(int n) const
{
    if (!layoutMode || (n == lastLine() && endsWithNewline()))
        return n;
    if (n < 1 || n > lines.size())
        return 0;
    int i = n - 1;
    while (i > 0 && lines.offsetAt(i) != 0)
        --i;
    return i + 1;
}

int CViewLineMgr::lastSegmentOf(int n) const
{
    if (!layoutMode || (n == lastLine() && endsWithNewline()))
        return n;
    if (n < 1 || n > lines.size())
        return 0;
    const int v = lines.logicalAt(n - 1);
    int i = n - 1;
    // Compares logical numbers, not offsets, so neighbouring records numbered 0 count as one run
    // and the last of them is returned.
    while (i + 1 < lines.size() && lines.logicalAt(i + 1) == v)
        ++i;
    return i + 1;
}

bool CViewLineMgr::isSegmentStart(int n) const
{
    if (!layoutMode || (n == lastLine() && endsWithNewline()))
        return true;
    if (n < 1 || n > lines.size())
        return false;
    // Records without text are not segment starts, although their offset is 0 as well.
    return lines.logicalAt(n - 1) > 0 && lines.offsetAt(n - 1) == 0;
}

bool CViewLineMgr::isSegmentEnd(int n) const
{
    if (!layoutMode || (n == lastLine() && endsWithNewline()))
        return true;
    if (n < 1 || n > lines.size())
        return false;
    // Index n is the record after line n, since the table counts from 0; the size check must come
    // first to keep that lookup in range.
    return n == lines.size() || lines.logicalAt(n) != lines.logicalAt(n - 1);
}

int CViewLineMgr::continuationCount(int n) const
{
    if (!layoutMode || n < 1 || n > lines.size())
        return 0;
    return lastSegmentOf(n) - n;
}

int CViewLineMgr::segmentIndexOf(int n) const
{
    if (!layoutMode || n < 1 || n > lines.size())
        return 0;
    const int first = firstSegmentOf(n);
    // Counts from 0: the third segment of a wrapped line gives 2.
    return first > 0 ? n - first : 0;
}

bool CViewLineMgr::isFoldedAt(int n) const
{
    if (!layoutMode || n < 1 || n > lines.size())
        return false;
    // rebuild puts FoldHead on the last segment of the head line, so any segment of that line has
    // to ask its last one.
    const int last = lastSegmentOf(n);
    return last >= 1 && (lines.flagsAt(last - 1) & LayoutFlags::FoldHead) != 0;
}

QChar CViewLineMgr::markCharAtLine(int n, bool lettersOnly) const
{
    if (!engine)
        return QChar(0);
    if (!layoutMode)
        return m_text->markCharAtLine(n, lettersOnly);
    // The empty line after a final newline has no record; the engine knows it by the number
    // diffEndLine gives.
    if (n >= displayLineCount() && endsWithNewline())
        return m_text->markCharAtLine(diffEndLine(), lettersOnly);
    // Records of length 0, image rows among them, show no mark. Each segment of a wrapped line
    // shows the mark of its logical line.
    if (n < 1 || n > lines.size() || lines.lengthAt(n - 1) == 0)
        return QChar(0);
    return m_text->markCharAtLine(lines.logicalAt(n - 1), lettersOnly);
}

bool CViewLineMgr::isLineMarked(int n) const
{
    if (!engine || n < 1 || n > lineCount())
        return false;
    // Marks belong to logical lines, so all segments of a wrapped line share one. Image rows give
    // 0 here and have none.
    const int l = logicalLineOf(n);
    return l > 0 && m_text->isLineGlobalCmdMarked(l);
}

void CViewLineMgr::setLineMarked(int n, bool on)
{
    if (!engine || n < 1 || n > lineCount())
        return;
    const int l = logicalLineOf(n);
    if (l > 0)
        m_text->setLineGlobalCmdMarked(l, on);
}

bool CViewLineMgr::isLineChanged(int n) const
{
    if (!engine || n < 1 || n > lineCount())
        return false;
    const int l = logicalLineOf(n);
    return l > 0 && m_text->isLineChanged(l);
}

// ---------------------------------------------------------------------------
// Positions

int CViewLineMgr::findLayoutIndexOfLogicalLine(int line, int lo, int hi) const
{
    // First index in [lo, hi) whose text record (or, for a spacer or image
    // line, the nearest text record above it) has a logical line >= line.
    int first = lo;
    // A binary search that needs ascending logical numbers among the text records. With records 1,
    // 2, 0, 0, 3, 5, a search for 3 first probes index 3, steps up to the 2 at index 1, goes right
    // and ends at index 4. A search for 4, hidden in a fold, ends at index 5.
    int count = hi - lo;
    while (count > 0) {
        const int step = count / 2;
        int probe = first + step;
        int j = probe;
        while (j > lo && lines.logicalAt(j) == 0)
            --j;
        // If no text record lies between lo and the probe, this is 0 and the search moves right.
        const int v = lines.logicalAt(j);
        if (v < line) {
            first = probe + 1;
            count -= step + 1;
        } else {
            count = step;
        }
    }
    // Land on a text record.
    while (first < hi && lines.logicalAt(first) == 0)
        ++first;
    // Equals hi when no text record qualifies; toLayout then answers with the end of the text.
    return first;
}

SLayoutPos CViewLineMgr::toLayout(const STextPos &pos) const
{
    // Without a layout, or for a negative line, the position passes through unchanged.
    if (!layoutMode || pos.line < 0 || !engine)
        return SLayoutPos(pos.line, pos.offset);
    if (pos >= m_text->endPosition())
        return textEndPos();
    const int n = lines.size();
    int i = findLayoutIndexOfLogicalLine(pos.line, 0, n);
    if (i >= n)
        return textEndPos();
    int rem = pos.offset;
    if (lines.logicalAt(i) != pos.line)
        rem = 0;  // hidden in a fold: the first line after it
    // The line-end marker is not a real offset, so nothing is subtracted from it; the loop just
    // moves on to the last segment.
    const bool endMarker = rem == kLineEndOffset;
    for (;;) {
        const int len = lines.lengthAt(i);
        // An offset on a wrap boundary belongs to the next segment. With segments of 80 and 40
        // units, offset 80 becomes offset 0 of the second, and offset 100 becomes 20.
        if (!endMarker && rem < len)
            break;
        if (i + 1 < n && lines.logicalAt(i + 1) == lines.logicalAt(i)) {
            if (!endMarker)
                rem -= len;
            ++i;
            continue;
        }
        // An offset past the last segment, or the end marker, stops before the line-end characters
        // so that the caret cannot land among them.
        if (!endMarker) {
            const QChar *text = nullptr;
            int tl = 0;
            SLayoutLine rec;
            lineTextOf(i + 1, text, tl, rec);
            rem = lengthWithoutLineEnd(cu(text), tl);
        }
        break;
    }
    return SLayoutPos(i + 1, rem);
}

STextPos CViewLineMgr::toLogical(const SLayoutPos &pos) const
{
    if (!layoutMode || pos.line < 1 || !engine)
        return STextPos(pos.line, pos.offset);
    if (pos >= endPos())
        return m_text->endPosition();
    const int n = lines.size();
    // A text line is answered in the first round; only from an image row or spacer does the search
    // go down to the next text record.
    for (int i = pos.line - 1; i < n; ++i) {
        const int l = lines.logicalAt(i);
        // A segment's own offset is added back, so 20 in a segment starting at 80 gives 100. The
        // line-end marker is passed on unchanged, because adding to it would destroy it.
        if (l > 0)
            return STextPos(l, pos.offset == kLineEndOffset ? kLineEndOffset : pos.offset + lines.offsetAt(i));
    }
    return m_text->endPosition();
}

SLayoutPos CViewLineMgr::clampToText(SLayoutPos pos) const
{
    // Only line and overall end are checked; an offset beyond its own line's length stays as it
    // is.
    const SLayoutPos end = endPos();
    if (pos > end)
        pos = end;
    if (pos.line < 1)
        pos = SLayoutPos(1, 0);
    return pos;
}

bool CViewLineMgr::getText(const SLayoutPos &from, const SLayoutPos &to, QString &out, int *lineCountOut, bool raw,
                           bool crlf) const
{
    out.clear();
    if (!engine)
        return false;
    // The engine's copy runs over logical positions and so includes text hidden in folds. The raw
    // copy below takes layout lines as displayed and leaves hidden lines out; it does not use
    // crlf.
    if (!layoutMode || !raw)
        return m_text->getText(toLogical(from), toLogical(to), out, crlf, lineCountOut);
    if (!(from < to))
        return false;
    SLayoutPos end = to;
    const SLayoutPos ep = endPos();
    if (end > ep)
        end = ep;
    const QChar *text = nullptr;
    int len = 0;
    // A start at or past the end of its line fails, so a raw copy cannot begin on an image row.
    if (!getLine(from.line, text, len) || from.offset >= len)
        return false;
    int count = 1;
    if (from.line == end.line) {
        const int e = std::min(end.offset, len);
        if (e > from.offset)
            out.append(text + from.offset, e - from.offset);
    } else {
        if (end.line == lines.size() && endsWithNewline() && end.offset >= lines.lengthAt(end.line - 1))
            return false;
        out.append(text + from.offset, len - from.offset);
        // Whole lines in between are counted even when they are image rows that add no text.
        for (int n = from.line + 1; n < end.line; ++n) {
            if (getLine(n, text, len) && len > 0)
                out.append(text, len);
            ++count;
        }
        if (end.offset > 0 && getLine(end.line, text, len)) {
            out.append(text, std::min(end.offset, len));
            ++count;
        }
    }
    if (lineCountOut)
        *lineCountOut = count;
    return true;
}

// ---------------------------------------------------------------------------
// Laying out and rebuilding

int CViewLineMgr::imageRowsOf(int line) const
{
    if (!m_params.dispImage || !engine)
        return 0;
    int h = 0;
    // A provider, when set, replaces the engine's image table completely, even when it returns 0.
    if (imageHeightProvider) {
        h = imageHeightProvider(line);
    } else if (const SImageEntry *entry = findImageEntry(*engine, line)) {
        h = entry->displayHeight();
    }
    if (h <= 0)
        return 0;
    // The fallback also keeps the division below away from a zero line height.
    const int lh = m_params.lineHeight > 0 ? m_params.lineHeight : 16;
    // Rounds up so that the image fits: a height of 50 with lines of 16 gives (16 + 50 - 1) / 16 =
    // 4 rows.
    return (lh + h - 1) / lh;
}

void CViewLineMgr::layoutLogicalLine(int line, std::vector<SLayoutLine> &out, bool withImages) const
{
    int length = 0;
    const QChar *text = m_text->getLineText(line, length);
    if (!text)
        length = 0;
    // A negative width means no wrapping. An empty line also takes this way, because the loop
    // below would give it no record at all.
    if (wrapWidth < 0 || length == 0) {
        out.emplace_back(line, 0, length, 0, 0);
    } else {
        int offset = 0;
        int indent = 0;
        bool first = true;
        while (offset < length) {
            // The call below sets indent for the segments after it, so the value this segment
            // starts with is saved first. The first segment is stored with 0.
            const int remembered = first ? 0 : indent;
            int seg = layoutSegmentLength(wrapWidth, text + offset, length - offset, indent, first, m_params);
            // Each round must use up text, or the loop would not end.
            if (seg <= 0)
                seg = length - offset;
            // Without hanging indents, continuation segments start at column 0 and have the full
            // width again.
            if (!hangingIndent)
                indent = 0;
            out.emplace_back(line, offset, seg, 0, remembered);
            offset += seg;
            first = false;
        }
    }
    if (withImages) {
        const int rows = imageRowsOf(line);
        for (int r = 0; r < rows; ++r)
            out.emplace_back(0, 0, 0, LayoutFlags::ImageLine, 0);
    }
}

bool CViewLineMgr::rebuild(bool mode, int width, bool discardFolds, bool force)
{
    // Unless forced, a rebuild is refused while a partner is set and the width is not -2, or when
    // the same nonzero width is requested again. False then means that the table was left alone.
    if (!force) {
        if (partner && width != -2)
            return false;
        if (width != 0 && width == lastRequestedWidth)
            return false;
    }
    lastRequestedWidth = width;
    refreshParams();

    std::vector<std::pair<int, int>> folds;
    if (!discardFolds && layoutMode) {
        const int n = lines.size();
        for (int i = 0; i < n; ++i) {
            if (!(lines.flagsAt(i) & LayoutFlags::FoldHead) || lines.logicalAt(i) <= 0)
                continue;
            // Applies when no text record follows, so the fold reaches to the end of the text.
            int next = engineLineCount() + 1;
            for (int j = i + 1; j < n; ++j)
                if (lines.logicalAt(j) > 0) {
                    next = lines.logicalAt(j);
                    break;
                }
            folds.emplace_back(lines.logicalAt(i), next);
        }
    }

    lines.clear();
    layoutMode = false;
    // Width 0 keeps the wrap width already in force.
    if (width != 0)
        wrapWidth = width;
    layoutMode = mode;
    if (!mode) {
        // Folds and image rows can only exist as records. So even when no layout was asked for,
        // one is built with wrapping off, one text record per visible line.
        if (!folds.empty() || m_params.dispImage) {
            wrapWidth = -1;
            layoutMode = true;
        } else {
            return true;
        }
    }
    // The table is already empty, so layout mode has to be switched off for the line queries to
    // answer from the engine again.
    if (wrapWidth == 0 || !engine) {
        layoutMode = false;
        return false;
    }

    const int count = engineLineCount();
    // Leaves an eighth and 16 records of room for continuations and image rows: 1000 lines reserve
    // 1141.
    lines.reserve(count + count / 8 + 16);
    std::vector<SLayoutLine> recs;
    // Folds were gathered in ascending order, so one index moving along with the line number is
    // enough.
    std::size_t fi = 0;
    for (int l = 1; l <= count;) {
        recs.clear();
        // Image rows are left out here because FoldHead goes on the last record added, which must
        // be a text segment; the rows are added after that.
        layoutLogicalLine(l, recs, false);
        for (const SLayoutLine &r : recs)
            lines.push_back(r);
        int next = l + 1;
        if (fi < folds.size() && folds[fi].first == l) {
            // A fold that hides nothing, such as (3, 4), gets no flag and so disappears.
            if (folds[fi].second > l + 1) {
                const int last = lines.size() - 1;
                lines.setFlags(last, quint16(lines.flagsAt(last) | LayoutFlags::FoldHead));
            }
            // Jumps over the hidden lines, which get no records. The lower bound of l + 1 keeps
            // the loop moving forward.
            next = std::max(l + 1, folds[fi].second);
            ++fi;
        }
        // Rows for the head line's own image stay visible below it; images of hidden lines are
        // skipped along with their lines.
        const int rows = imageRowsOf(l);
        for (int r = 0; r < rows; ++r)
            lines.push_back(SLayoutLine(0, 0, 0, LayoutFlags::ImageLine, 0));
        l = next;
    }
    return true;
}

void CViewLineMgr::clear()
{
    // The last requested width is kept, so asking rebuild for that same nonzero width afterwards
    // needs force.
    lines.clear();
    layoutMode = false;
}

bool CViewLineMgr::appendRecord(const SLayoutLine &rec)
{
    if (!layoutMode)
        return false;
    lines.push_back(rec);
    return true;
}

bool CViewLineMgr::insertRecord(int index, const SLayoutLine &rec)
{
    // The index counts from 0, unlike the line numbers elsewhere, and may equal the count, which
    // appends.
    if (!layoutMode || index < 0 || index > lineCount())
        return false;
    lines.insert(index, rec);
    return true;
}

CViewLineMgr::iterator CViewLineMgr::insertRecordAt(iterator it, const SLayoutLine &rec)
{
    return lines.insert(it, rec);
}

CViewLineMgr::iterator CViewLineMgr::eraseRecordAt(iterator it)
{
    return lines.erase(it);
}

bool CViewLineMgr::eraseLines(int n, int count)
{
    if (!layoutMode || n < 1 || n > lineCount())
        return false;
    lines.erase(n - 1, count);
    return true;
}

void CViewLineMgr::shiftLogicalLines(int n, int delta)
{
    if (!layoutMode || delta == 0 || n < 1 || n > lines.size())
        return;
    lines.shiftLogical(n - 1, delta);
}

CViewLineMgr::iterator CViewLineMgr::iteratorAt(int n)
{
    // Line numbers out of range give the end iterator, which must not be dereferenced.
    if (n < 1 || n > lines.size())
        return lines.end();
    return lines.iteratorAt(n - 1);
}

// ---------------------------------------------------------------------------
// Display columns

bool isNumericCellText(const QChar *first, const QChar *last)
{
    // An optional sign first, then digits, '.' and ',' with a digit among them.
    bool digit = false;
    if (first < last && (first->unicode() == u'+' || first->unicode() == u'-'))
        ++first;
    for (const QChar *p = first; p < last; ++p) {
        const char16_t u = p->unicode();
        if (u >= u'0' && u <= u'9')
            digit = true;
        else if (u != u'.' && u != u',')
            return false;
    }
    // At least one digit is required: "-1,234.5" is numeric, while "-", "." and an empty cell are
    // not. A sign after the first place, as in "1-2", also fails.
    return digit;
}

bool CViewLineMgr::csvInfoOf(int n, SCsvLineInfo &info) const
{
    if (!m_params.csvViewMode || !engine)
        return false;
    const int l = logicalLineOf(n);
    // Rules out image rows, numbered 0, and the empty line after a final newline, numbered one
    // past the last.
    if (l <= 0 || l > engineLineCount())
        return false;
    // A hook has the final word: when it returns false, the engine's blocks are not consulted.
    if (csvLineInfo)
        return csvLineInfo(l, info);
    // Without a hook the engine's table blocks answer as they stand.
    const SLineRecord *r = m_text->lineRecord(l);
    if (!r || !(r->flags & LineFlags::CsvRow))
        return false;
    const SCsvBlock *b = m_text->csvBlockHolding(l);
    if (!b)
        return false;
    info.widths = b->widths;
    info.header = (r->flags & LineFlags::CsvHeader) != 0;
    return true;
}

namespace {

int rangeWidthOf(const QChar *first, const QChar *last)
{
    int w = 0;
    for (const QChar *p = first; p < last; ++p)
        w += unitWidth(p->unicode());
    return w;
}

// The cell's text without enclosing double quotes: both when the cell is
// longer than 2 units and starts and ends with one, the first when it is
// longer than 1 unit and starts with one. True when a quote was taken off.
bool unquotedCell(const QChar *text, int start, int end, int &q0, int &q1)
{
    q0 = start;
    q1 = end;
    const int len = end - start;
    // For "ab" in quotes, offsets 0 to 4 become 1 to 3. Two quotes with nothing between are too
    // short for this branch; the next one takes off only the first.
    if (len > 2 && text[start] == QChar(u'"') && text[end - 1] == QChar(u'"')) {
        ++q0;
        --q1;
        return true;
    }
    if (len > 1 && text[start] == QChar(u'"')) {
        ++q0;
        return true;
    }
    return false;
}

}  // namespace

int CViewLineMgr::textOffsetToColumn(int n, const QChar *text, const QChar *end, int offset, bool countQuotes,
                                     int startColumn, int *columnOut) const
{
    // The offset is cut to the given text. A table row is then laid out by its cells, without
    // startColumn; any other line goes to the column index at the end.
    int count = offset;
    if (text && end && count > end - text)
        count = int(end - text);
    if (count < 0)
        count = 0;
    SCsvLineInfo info;
    if (text && end && csvInfoOf(n, info)) {
        const int content = int(lineContentEnd(cu(text), int(end - text)) - cu(text));
        // Offsets among the line-end characters count as the end of the content, since no cell
        // covers them.
        const int off = std::min(count, content);
        const_cell_iterator it;
        int s = 1;
        findCellAtOffsetWithColumn(it, text, text + content, m_params.cellSeparator, off, info.widths, s);
        if (!it.isEnd()) {
            const std::size_t j = std::size_t(it.index());
            // A row can have more cells than the block has widths; those extra cells use their own
            // text width.
            const bool hasWidth = j < info.widths.size();
            const int cellStart = it.offsetInLine();
            const int cellEnd = cellStart + it.contentLength();
            // On the separator: the cell's right edge.
            const bool onSeparator = !it.isLast() && off == cellEnd && hasWidth;
            const int rightEdge = s + (hasWidth ? info.widths[j] : 0);
            if (onSeparator && !columnOut)
                return rightEdge;
            int q0 = 0, q1 = 0;
            const bool quoted = unquotedCell(text, cellStart, cellEnd, q0, q1);
            const int w = hasWidth ? info.widths[j] : it.textWidth();
            // Centring takes half the free space: width 10 and text width 4 shift by 3. Headers
            // are tested first, so a numeric header is centred rather than moved right.
            if (info.header && m_params.csvHeaderCenter && q1 > q0)
                s += (w - rangeWidthOf(text + q0, text + q1)) / 2;
            else if (m_params.csvDigitsRight && isNumericCellText(text + q0, text + q1))
                s += w - (countQuotes ? cellEnd - cellStart : q1 - q0);
            int k = off - cellStart;
            // When quotes do not count, the offsets before and after the opening quote share one
            // column.
            if (!countQuotes && quoted)
                k = std::max(0, k - 1);
            const int col = s + it.columnOfOffset(k, true);
            if (columnOut)
                *columnOut = col;
            return onSeparator ? rightEdge : col;
        }
    }
    const int length = end ? int(end - text) : count;
    // The key costs a line lookup, so it is made only for offsets of at least kRemembered units;
    // shorter ones pass an empty key.
    const SColumnKey key = count >= CColumnIndex::kRemembered ? originOf(n, text) : SColumnKey();
    const int col = m_columns.columnAfter(m_params, text, length, count, startColumn, key);
    if (columnOut)
        *columnOut = col;
    return col;
}

int CViewLineMgr::offsetToColumn(int n, int offset, bool countQuotes, int *columnOut) const
{
    const QChar *text = nullptr;
    int len = 0;
    int indent = 0;
    // Missing and empty lines answer column 1 whatever their indent.
    if (!getLineAndIndent(n, text, len, indent) || len == 0) {
        if (columnOut)
            *columnOut = 1;
        return 1;
    }
    if (offset > len)
        offset = len;
    if (offset < 0)
        offset = 0;
    return textOffsetToColumn(n, text, text + len, offset, countQuotes, indent, columnOut);
}

SColumnKey CViewLineMgr::originOf(int n, const QChar *text) const
{
    SColumnKey key;
    const int logical = logicalLineOf(n);
    int len = 0;
    const QChar *start =
        engine && logical >= 1 && logical <= engineLineCount() ? m_text->getLineText(logical, len) : nullptr;
    // A text that does not lie within the engine's line, such as a caller's own buffer, gets an
    // empty key, because nothing ties it to a line.
    if (!start || text < start || text > start + len)
        return key;
    key.line = logical;
    // Tells segments of one logical line apart: a segment starting at offset 80 gets 80 here.
    key.from = int(text - start);
    key.lineLength = len;
    // Ties the key to the engine's current change serial.
    key.serial = editSerial();
    return key;
}

int CViewLineMgr::indexAtLongColumn(CColumnIndex &index, int n, const QChar *text, int length, int &column,
                                    int startColumn) const
{
    const SColumnKey key = length >= CColumnIndex::kDirect ? originOf(n, text) : SColumnKey();
    return index.indexAtColumn(m_params, text, length, column, startColumn, key);
}

int CViewLineMgr::nextMarkedUnit(int n, const QChar *text, int length, int from, quint8 mark, bool (*is)(char16_t),
                                 bool forPaint) const
{
    const SColumnKey key = length >= CColumnIndex::kDirect ? originOf(n, text) : SColumnKey();
    // Painting has an index of its own, apart from the one the other column queries use.
    CColumnIndex &index = forPaint ? m_paintColumns : m_columns;
    return index.nextMarked(text, length, from, mark, is, m_params.tabWidth, key, m_params);
}

int CViewLineMgr::paintIndexAtColumn(int n, const QChar *text, int length, int &column, int startColumn) const
{
    return indexAtLongColumn(m_paintColumns, n, text, length, column, startColumn);
}

int CViewLineMgr::textColumnToOffset(int n, const QChar *text, const QChar *end, int &column, int startColumn) const
{
    if (!text || !end || end <= text) {
        // No text to search: the column snaps to the first one after the start column.
        column = startColumn + 1;
        return 0;
    }
    SCsvLineInfo info;
    const int content = int(lineContentEnd(cu(text), int(end - text)) - cu(text));
    const char16_t sep = m_params.cellSeparator;
    // A row with fewer than two cells is treated as plain text, so its start column counts again.
    if (!csvInfoOf(n, info) || cellStartOffsets(text, content, sep).size() < 2)
        return indexAtLongColumn(m_columns, n, text, int(end - text), column, startColumn);
    auto widthOf = [&](const const_cell_iterator &c) {
        const std::size_t j = std::size_t(c.index());
        // Cells beyond the block's widths fall back to their raw width.
        return j < info.widths.size() ? info.widths[j] : c.rawWidth();
    };
    // The alignment shift of a cell's text inside its width.
    auto shiftOf = [&](const const_cell_iterator &c) {
        int q0 = 0, q1 = 0;
        const int cellStart = c.offsetInLine();
        // The shift is measured on the text without its quotes, as textOffsetToColumn does when
        // quotes are not counted.
        unquotedCell(text, cellStart, cellStart + c.contentLength(), q0, q1);
        const int p = rangeWidthOf(text + q0, text + q1);
        if (info.header && m_params.csvHeaderCenter)
            return p != 0 ? (widthOf(c) - p) / 2 : 0;
        if (m_params.csvDigitsRight && isNumericCellText(text + q0, text + q1))
            return widthOf(c) - p;
        return 0;
    };
    const_cell_iterator it;
    int k = 1;
    findCellAtColumn(it, text, text + content, sep, column, info.widths, k);
    if (it.isEnd()) {
        // Beyond the last cell: the end of the text, drawn after the last
        // cell (a right-aligned one fills its width).
        int col = 1;
        for (const_cell_iterator c(text, text + content, sep); !c.isEnd(); ++c) {
            if (!c.isLast()) {
                // Each cell before the last takes its width plus one column for the separator.
                // With widths 5 and 8 and a left-aligned last cell of raw width 3, the end is at 1
                // + 6 + 3 = 10.
                col += widthOf(c) + 1;
                continue;
            }
            int q0 = 0, q1 = 0;
            const int cellStart = c.offsetInLine();
            unquotedCell(text, cellStart, cellStart + c.contentLength(), q0, q1);
            const bool right = !(info.header && m_params.csvHeaderCenter) && m_params.csvDigitsRight
                               && isNumericCellText(text + q0, text + q1);
            col += right ? widthOf(c) : c.rawWidth();
        }
        column = col;
        return content;
    }
    // k is the column within the cell, counted from 1: column 15 with k = 4 puts the cell's start
    // at 12.
    const int cellColumn = column - k + 1;  // where the cell's box starts
    const int c = shiftOf(it);
    // Removes the alignment shift; a column in the blank space left of the text counts as the
    // text's first column.
    int snapped = std::max(1, k - c);
    const int inCell = it.snapOffsetAtColumn(snapped, true);
    // At or past the cell's text the caret goes to the separator at the cell's right edge, the
    // same column textOffsetToColumn returns for that offset.
    if (inCell >= it.contentLength() && !it.isLast())
        column = cellColumn + widthOf(it);
    else
        column = cellColumn - 1 + c + snapped;
    return it.offsetInLine() + inCell;
}

int CViewLineMgr::columnToOffset(int n, int &column) const
{
    const QChar *text = nullptr;
    int len = 0;
    int indent = 0;
    if (!getLineAndIndent(n, text, len, indent)) {
        column = 1;
        return 0;
    }
    // The line end is cut off first, so a column far to the right gives the end of the content.
    const QChar *contentEnd = text + (lineContentEnd(cu(text), len) - cu(text));
    return textColumnToOffset(n, text, contentEnd, column, indent);
}

bool CViewLineMgr::getBoxText(QString &out, int first, int last, int left, int right) const
{
    out.clear();
    for (int n = first; n <= last; ++n) {
        const QChar *text = nullptr;
        int len = 0;
        // The first line that does not exist ends the copy; the result is still true, with the
        // rows gathered so far.
        if (!getLine(n, text, len))
            break;
        const int contentLen = int(lineContentEnd(cu(text), len) - cu(text));
        // textColumnToOffset overwrites the column it is given, so each line starts from fresh
        // copies of left and right.
        int col = left;
        int start = textColumnToOffset(n, text, text + contentLen, col, 0);
        start = std::min(start, contentLen);
        col = right;
        int end = textColumnToOffset(n, text, text + contentLen, col, 0);
        bool include = end < contentLen;
        SCsvLineInfo info;
        if (include && text[end] == QChar(m_params.cellSeparator) && csvInfoOf(n, info)) {
            // A separator is taken only when the right column is a cell
            // boundary of the block (each column its width plus one).
            include = false;
            int boundary = 0;
            // With widths 5 and 8 the boundaries are 6 and 15. A right column of 6 or 15 takes the
            // separator, 4 does not; the search ends at the first boundary that reaches right.
            for (int w : info.widths) {
                boundary += w + 1;
                if (boundary >= right) {
                    include = boundary == right;
                    break;
                }
            }
        }
        if (include)
            end += charUnitsAt(text, end, contentLen);  // the character at the right column is included
        end = std::min(end, contentLen);
        if (start < end)
            out.append(text + start, end - start);
        // Each row gets a line end, including the last one and lines too short to reach the box,
        // so the number of rows matches the number of lines.
        out.append(QStringLiteral("\r\n"));
    }
    return true;
}
