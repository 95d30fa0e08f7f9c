#include "engine/enginetext.h"

#include "engine/lineend.h"

#include <algorithm>

const QChar *CLineIterator::text(int &length) const
{
    return engine->getLineText(line, length);
}

const SLineRecord *CLineIterator::record() const
{
    return engine->lineRecord(line);
}

// ---- reading ----

STextPos CEngineText::endPosition() const
{
    const int n = lineCount();
    if (n == 0)
        return STextPos(1, 0);
    if (endsWithNewline())
        return STextPos(n + 1, 0);
    return STextPos(n, lineLength(n));
}

bool CEngineText::getLineString(int line, QString &out) const
{
    if (line < 1 || line > lineCount()) {
        out.clear();
        return false;
    }
    out = lineMgr->lineString(line);
    return true;
}

QStringView CEngineText::lineContent(int line) const
{
    int len = 0;
    const QChar *t = getLineText(line, len);
    return QStringView(t, lengthWithoutLineEnd(t, len));
}

const QChar *CEngineText::getLineText(int line, int &length, int &contentLength) const
{
    const QChar *t = getLineText(line, length);
    contentLength = lengthWithoutLineEnd(t, length);
    return t;
}

bool CEngineText::isLineEmpty(int line) const
{
    int len = 0;
    const QChar *t = getLineText(line, len);
    return t && lengthWithoutLineEnd(t, len) == 0;
}

bool CEngineText::getText(const STextPos &from, const STextPos &to, QString &out, bool crlf, int *lineCountOut) const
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

    const int n = lineCount();
    if (end.line == n && endsWithNewline() && end.offset >= lineLength(n))
        return false;

    // Compute the size first, then fill one buffer.
    qsizetype total = 0;
    for (int l = from.line; l <= std::min(end.line, n); ++l)
        total += lineLength(l) + 1;
    out.reserve(total);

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
    for (int l = from.line + 1; l < end.line && l <= n; ++l) {
        int len = 0;
        const QChar *t = getLineText(l, len);
        appendLine(t, len, 0);
        ++lines;
    }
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

QString CEngineText::text() const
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

QString CEngineText::newlineString() const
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

void CEngineText::convertNewlines(QString &text) const
{
    const QString nl = newlineString();
    QString out;
    out.reserve(text.size());
    const int n = int(text.size());
    int start = 0;
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        out.append(QStringView(text).mid(start, i - start));
        out.append(nl);
        if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    out.append(QStringView(text).mid(start));
    text = out;
}

int CEngineText::countCharacters(int &nonBlank, int &all) const
{
    nonBlank = 0;
    all = 0;
    int total = 0;
    for (int l = 1; l <= lineCount(); ++l) {
        int len = 0;
        const QChar *t = getLineText(l, len);
        total += len;
        const int content = lengthWithoutLineEnd(t, len);
        all += content;
        for (int i = 0; i < content; ++i) {
            const ushort u = t[i].unicode();
            if (u != ' ' && u != '\t' && u != 0x3000)
                ++nonBlank;
        }
    }
    return total * 2;
}

STextPos CEngineText::clampPosition(const STextPos &pos) const
{
    const STextPos endPos = endPosition();
    if (pos.line < 1)
        return STextPos(1, 0);
    if (pos >= endPos)
        return endPos;
    const int len = lineLength(pos.line);
    const bool last = pos.line == lineCount() && !endsWithNewline();
    int off = std::max(0, pos.offset);
    off = std::min(off, last ? len : std::max(0, len - 1));
    return STextPos(pos.line, off);
}

// ---- per-line flags ----

int CEngineText::getLineColorState(int line) const
{
    const SLineRecord *r = lineRecord(line);
    return r ? r->colorState() : 0;
}

void CEngineText::setLineColorState(int line, int state)
{
    if (SLineRecord *r = lineRecord(line))
        r->setColorState(state);
}

int CEngineText::getLineColorSubState(int line) const
{
    const SLineRecord *r = lineRecord(line);
    return r ? r->colorSubState() : 255;
}

void CEngineText::setLineColorSubState(int line, int state)
{
    if (SLineRecord *r = lineRecord(line))
        r->setColorSubState(state);
}

int CEngineText::getLineDiffMark(int line) const
{
    const SLineRecord *r = lineRecord(line);
    return r ? r->diffMark() : 0;
}

void CEngineText::setLineDiffMark(int line, int mark)
{
    if (SLineRecord *r = lineRecord(line))
        r->setDiffMark(mark);
}

void CEngineText::resetDiffMarks()
{
    for (int l = 1; l <= lineCount(); ++l)
        setLineDiffMark(l, 0);
}

void CEngineText::clearDiffMarkBits()
{
    lineMgr->forEachRecord([](SLineRecord &r) { r.flags &= ~LineFlags::DiffMarkMask; });
}

bool CEngineText::isLineGlobalCmdMarked(int line) const
{
    const SLineRecord *r = lineRecord(line);
    return r && r->flag(LineFlags::GlobalCmdMark);
}

void CEngineText::setLineGlobalCmdMarked(int line, bool on)
{
    if (SLineRecord *r = lineRecord(line))
        r->setFlag(LineFlags::GlobalCmdMark, on);
}

void CEngineText::invalidateHeadingLevels()
{
    lineMgr->forEachRecord([](SLineRecord &r) { r.setHeadingLevel(LineFlags::HeadingLevelUnknown); });
}
