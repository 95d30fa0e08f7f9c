#include "engine/enginetext.h"

#include "engine/lineend.h"

const QChar *CLineIterator::text(int &length) const
{
    return engine->getLineText(line, length);
}

const SLineRecord *CLineIterator::record() const
{
    return engine->lineRecord(line);
}

// ---- reading ----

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
        // Copies the run since the last newline in one go; two newlines in a row give an empty
        // run. With LF as the engine's newline, "a\r\nb\rc" becomes "a\nb\nc".
        out.append(QStringView(text).mid(start, i - start));
        out.append(nl);
        // CR LF is one newline: without this skip its LF would add a second one.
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
        // The total includes newline units, while both output counts leave them out. A text of the
        // single line "a b\r\n" gives nonBlank 2, all 3 and a return value of 10, two bytes for
        // each of 5 units.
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
    // A missing line gives 255 here, not 0 as for the colour state.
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
    // Masks the bits in the records themselves, with no lookup by line number; the other flags
    // stay.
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
    ++m_headingRulesSerial;
    lineMgr->forEachRecord([](SLineRecord &r) { r.setHeadingLevel(LineFlags::HeadingLevelUnknown); });
}
