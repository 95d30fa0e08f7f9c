/*
 * Answers reading questions about the text held in the line table: where it ends, what a line
 * holds with and without its line end, and the text between two positions. endPosition sets the
 * limit that getText and clampPosition cut a position down to, and lengthWithoutLineEnd divides a
 * line into content and line end. getText copies into the caller's string, directly for a single
 * line and by a walk over the table for several. Nothing here changes the lines.
 */
#include "engine/narrowtext.h"
#include "engine/enginelines.h"

#include "engine/delayedread.h"
#include "engine/lineend.h"

#include <algorithm>

STextPos CEngineLines::endPosition() const
{
    const int n = lineCount();
    if (n == 0)
        return STextPos(1, 0);
    // A closing newline opens an empty line after the last stored one: "ab\n" is one line but ends
    // at (2, 0), while "ab" ends at (1, 2).
    if (endsWithNewline())
        return STextPos(n + 1, 0);
    return STextPos(n, lineLength(n));
}

bool CEngineLines::getLineString(int line, QString &out) const
{
    if (line < 1 || line > lineCount()) {
        out.clear();
        return false;
    }
    out = lineMgr->lineString(line);
    return true;
}

// The view borrows the characters getLineText returns, so it must not be kept longer than they
// live.
QStringView CEngineLines::lineContent(int line) const
{
    int len = 0;
    const QChar *t = getLineText(line, len);
    return QStringView(t, CNarrowText::lengthWithoutLineEnd(t, len));
}

const QChar *CEngineLines::getLineText(int line, int &length, int &contentLength) const
{
    const QChar *t = getLineText(line, length);
    contentLength = CNarrowText::lengthWithoutLineEnd(t, length);
    return t;
}

// True for a line that holds just its line end; a null text gives false, not true.
bool CEngineLines::isLineEmpty(int line) const
{
    int len = 0;
    const QChar *t = getLineText(line, len);
    return t && lengthWithoutLineEnd(t, len) == 0;
}

// Copies from `from` up to, but not including, `to`, which is first cut to the end of the text. On
// false, out is empty and lineCountOut is left as it was.
bool CEngineLines::getText(const STextPos &from, const STextPos &to, QString &out, bool crlf, int *lineCountOut) const
{
    out.clear();
    if (from >= to || from.line < 1 || from.offset < 0)
        return false;
    const STextPos endPos = endPosition();
    const STextPos end = std::min(to, endPos);
    int firstLen = 0;
    const QChar *first = getLineText(from.line, firstLen);
    if (!first || from.offset >= firstLen)
        return false;
    static const QString crlfText = QStringLiteral("\r\n");

    if (end.line == from.line) {
        const int stop = std::min(end.offset, firstLen);
        if (stop <= from.offset)
            return false;
        const int content = lengthWithoutLineEnd(first, firstLen);
        // A range that reaches into the line end gets a whole CR LF: for "ab\n" from 0 to 3,
        // content is 2 and stop is 3, so "ab" and CR LF are written.
        if (crlf && stop > content) {
            if (from.offset < content)
                out.append(first + from.offset, content - from.offset);
            out.append(crlfText);
        } else {
            out.append(first + from.offset, stop - from.offset);
        }
        if (lineCountOut)
            *lineCountOut = 1;
        return true;
    }

    if (end.line == from.line + 1 && end.offset == 0) {
        // The rest of one line with its line end (the yank of a line): as
        // below, without the walk over the lines.
        const int content = lengthWithoutLineEnd(first, firstLen);
        if (!crlf || content == firstLen) {
            out.append(first + from.offset, firstLen - from.offset);
        } else {
            // The start may lie inside the line end, past the content, which would make the
            // difference negative.
            out.reserve(qMax(0, content - from.offset) + 2);
            if (from.offset < content)
                out.append(first + from.offset, content - from.offset);
            out.append(crlfText);
        }
        if (lineCountOut)
            *lineCountOut = 1;
        return true;
    }

    const int n = lineCount();
    if (end.line == n && endsWithNewline() && end.offset >= lineLength(n))
        return false;

    // Compute the size first, then fill one buffer.
    qsizetype total = 0;
    // One spare unit per line covers a lone LF or CR that grows to CR LF. The first and last lines
    // count in full though they may be cut, so the total is an upper bound.
    lineMgr->forLineTexts(from.line, end.line + 1, [&](const QChar *, int len) { total += len + 1; });
    out.reserve(total);
    // A text of many megabytes is written into fresh memory: in large pages
    // it takes a few faults instead of one per 4 KB.
    adviseHugePages(out.constData(), qint64(sizeof(QChar)) * total);

    auto appendLine = [&](const QChar *t, int len, int startOffset) {
        if (!crlf) {
            out.append(t + startOffset, len - startOffset);
            return;
        }
        const int content = lengthWithoutLineEnd(t, len);
        if (startOffset < content)
            out.append(t + startOffset, content - startOffset);
        if (content < len)
            out.append(crlfText);
    };
    appendLine(first, firstLen, from.offset);
    int lines = 1;
    lineMgr->forLineTexts(from.line + 1, end.line, [&](const QChar *t, int len) {
        appendLine(t, len, 0);
        ++lines;
    });
    // An end at offset 0 takes nothing from its line, so that line is not counted: (1, 0) to (3,
    // 0) gives 2 lines.
    if (end.line <= n && end.offset > 0) {
        int len = 0;
        const QChar *t = getLineText(end.line, len);
        const int stop = std::min(end.offset, len);
        const int content = lengthWithoutLineEnd(t, len);
        if (crlf && stop > content) {
            out.append(t, content);
            out.append(crlfText);
        } else {
            out.append(t, stop);
        }
        ++lines;
    }
    if (lineCountOut)
        *lineCountOut = lines;
    return true;
}

QString CEngineLines::text() const
{
    QString out;
    qsizetype total = 0;
    for (int l = 1; l <= lineCount(); ++l)
        total += lineLength(l);
    out.reserve(total);
    for (int l = 1; l <= lineCount(); ++l) {
        int len = 0;
        const QChar *t = getLineText(l, len);
        out.append(t, len);
    }
    return out;
}

QString CEngineLines::newlineString() const
{
    switch (effectiveNewlineCode(m_newlineCode)) {
    case NewlineLf:
        return QStringLiteral("\n");
    case NewlineCr:
        return QStringLiteral("\r");
    default:
        return QStringLiteral("\r\n");
    }
}

STextPos CEngineLines::clampPosition(const STextPos &pos) const
{
    const STextPos endPos = endPosition();
    if (pos.line < 1)
        return STextPos(1, 0);
    if (pos >= endPos)
        return endPos;
    const int len = lineLength(pos.line);
    const bool last = pos.line == lineCount() && !endsWithNewline();
    int off = std::max(0, pos.offset);
    // On a line with a newline the offset stops at the last unit, since the place after it is the
    // start of the next line: in "ab\n" offset 9 becomes 2.
    off = std::min(off, last ? len : std::max(0, len - 1));
    return STextPos(pos.line, off);
}
