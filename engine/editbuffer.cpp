/*
 * Stores text in one gap buffer and each line's length in another, and turns line numbers into
 * offsets. Appending cuts the new units into lines and extends or adds length entries. Lookups
 * read lengths straight from the table but find starts by scanning the text from a cached line and
 * offset, which each scan leaves at the line it reached. The lookups therefore change state even
 * though they only answer a question.
 */
#include "engine/editbuffer.h"

void CEditBuffer::append(const char16_t *first, const char16_t *last)
{
    if (!first || first >= last)
        return;
    const bool wasEmpty = text.empty();
    // Read before the insertion, which puts other units at the end of the text.
    const char16_t lastUnit = wasEmpty ? char16_t(0) : text[text.size() - 1];
    bool atLineStart = wasEmpty || lastUnit == u'\r' || lastUnit == u'\n';
    text.insert(text.size(), first, last);

    const char16_t *p = first;
    // An LF completing a CR that ended the text before belongs to that line.
    if (!wasEmpty && lastUnit == u'\r' && *p == u'\n') {
        // The CR already counted as a line end, so newlineCount stays and the next piece still
        // opens a new line.
        lineLengths[lineLengths.size() - 1] += 1;
        ++p;
    }
    while (p < last) {
        const char16_t *start = p;
        bool hasEnd = false;
        while (p < last) {
            const char16_t c = *p++;
            if (c == u'\n') {
                hasEnd = true;
                break;
            }
            if (c == u'\r') {
                if (p < last && *p == u'\n')
                    ++p;
                hasEnd = true;
                break;
            }
        }
        const int len = int(p - start);
        if (hasEnd)
            ++newlineCount;
        // Appending "ab\r\ncd" gives lengths 4 and 2; appending "e\n" next finds the last line
        // open and grows the 2 to 4.
        if (atLineStart || lineLengths.empty())
            lineLengths.push_back(len);
        else
            lineLengths[lineLengths.size() - 1] += len;
        atLineStart = hasEnd;
    }
}

void CEditBuffer::insertRaw(gap_vector<char16_t>::iterator &out, int index, const char16_t *first, const char16_t *last)
{
    out = text.insert(index, first, last);
}

bool CEditBuffer::endsWithNewline() const
{
    if (text.empty())
        return true;
    const char16_t c = text[text.size() - 1];
    return c == u'\r' || c == u'\n';
}

int CEditBuffer::nextLineStart(int offset)
{
    const int size = int(text.size());
    while (offset < size) {
        const char16_t c = text[offset++];
        ++m_scanSteps;
        if (c == u'\n')
            break;
        if (c == u'\r') {
            if (offset < size && text[offset] == u'\n') {
                ++offset;
                ++m_scanSteps;
            }
            break;
        }
    }
    return offset;
}

// Expects offset to be a line start. In "a\r\nb", 3 steps back over both LF and CR to 1, then
// scans to 0.
int CEditBuffer::prevLineStart(int offset)
{
    if (offset <= 0)
        return 0;
    // Step back over the line end of the line before.
    --offset;
    ++m_scanSteps;
    if (offset > 0 && text[offset] == u'\n' && text[offset - 1] == u'\r') {
        --offset;
        ++m_scanSteps;
    }
    while (offset > 0) {
        const char16_t c = text[offset - 1];
        if (c == u'\n' || c == u'\r')
            break;
        --offset;
        ++m_scanSteps;
    }
    return offset;
}

int CEditBuffer::lineStart(int line)
{
    const int entries = int(lineLengths.size());
    const int size = int(text.size());
    if (line > entries)
        return size;
    if (line <= 1) {
        cachedLine = 1;
        cachedOffset = 0;
        return 0;
    }
    if (line == cachedLine)
        return cachedOffset;
    if (line < cachedLine) {
        if (line <= cachedLine / 2) {
            cachedLine = 1;
            cachedOffset = 0;
        }
    } else if (line - cachedLine > (entries - cachedLine) / 2) {
        // Nearer the end: start from the last line start and scan back.
        if (endsWithNewline()) {
            // One past the last entry: the start a following line would have, so stepping back
            // once gives the last line's start.
            cachedLine = entries + 1;
            cachedOffset = size;
        } else {
            cachedLine = entries;
            // The last line has no line end: its start is after the last one.
            int o = size;
            while (o > 0 && text[o - 1] != u'\n' && text[o - 1] != u'\r') {
                --o;
                ++m_scanSteps;
            }
            cachedOffset = o;
        }
    }
    while (cachedLine < line) {
        cachedOffset = nextLineStart(cachedOffset);
        ++cachedLine;
    }
    while (cachedLine > line) {
        cachedOffset = prevLineStart(cachedOffset);
        --cachedLine;
    }
    return cachedOffset;
}

int CEditBuffer::getLine(int line, int &length)
{
    // Checked here because lineStart would return a usable offset for these lines too.
    if (line < 1 || line > int(lineLengths.size())) {
        length = 0;
        return -1;
    }
    length = lineLengths[line - 1];
    return lineStart(line);
}
