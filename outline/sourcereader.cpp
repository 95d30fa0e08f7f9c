/*
 * Turns text into tokens, one per call. nextToken has skipToToken find the next readable unit, and
 * that in turn asks fetchLine for a line whenever the current one is used up; fetchLine passes
 * over empty lines, directives and inactive branches. They share the position pointers and the
 * block comment flag, so a comment may run over several lines. The branch stack and the
 * preprocessor walk are kept between calls, which lets each fetch go on from the state the last
 * one left.
 */
#include "outline/sourcereader.h"

#include "engine/asciichar.h"
#include "engine/enginelines.h"
#include "engine/engineside.h"
#include "engine/lineend.h"
#include "engine/strutil.h"
#include "settings/colorstate.h"
#include "settings/ppeval.h"

namespace {

bool isWordUnit(QChar c)
{
    // ASCII only: nextToken reads any other letter as a symbol of one unit.
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
}

bool startsWith(const QChar *p, const QChar *end, const char *word)
{
    for (; *word; ++word, ++p) {
        if (p >= end || p->unicode() != char16_t(*word))
            return false;
    }
    return true;
}

// The position of "*/" in the range, or null.
const QChar *findCommentEnd(const QChar *p, const QChar *end)
{
    for (; p + 1 < end; ++p) {
        if (p[0] == u'*' && p[1] == u'/')
            return p;
    }
    return nullptr;
}

const QChar *skipBlanks(const QChar *p, const QChar *end)
{
    while (p < end && isBlankOrLineEnd(*p))
        ++p;
    return p;
}

}  // namespace

CSourceReader::CSourceReader(CEditEngine *engine, const QString &text, bool cMode)
    : m_sourceText(text), m_engine(engine), m_lines(engineSide<CEngineLines>(engine)), m_cMode(cMode)
{
}

CSourceReader::~CSourceReader() = default;

void CSourceReader::openOnEngine(CSourceReader *&handle, CEditEngine *engine, bool cMode)
{
    // The pointer is overwritten without a delete, so a reader still held in handle has to be
    // closed before.
    handle = new CSourceReader(engine, QString(), cMode);
}

void CSourceReader::openOnText(CSourceReader *&handle, const QString &text, bool cMode)
{
    handle = new CSourceReader(nullptr, text, cMode);
}

void CSourceReader::close(CSourceReader *&handle)
{
    delete handle;
    handle = nullptr;
}

bool CSourceReader::lineText(int line, const QChar *&text, const QChar *&end) const
{
    if (line < 1)
        return false;
    int length = 0;
    if (m_lines) {
        if (line > m_lines->lineCount())
            return false;
        text = m_lines->getLineText(line, length);
    } else {
        if (line > 1)
            return false;
        text = m_sourceText.constData();
        length = int(m_sourceText.size());
    }
    if (!text)
        length = 0;
    // The range leaves out the line end, which lets fetchLine test end[-1] for a continuation
    // backslash and compare text with end for an empty line.
    length = lengthWithoutLineEnd(text, length);
    end = text + length;
    return true;
}

bool CSourceReader::engineSaysInactive(int line)
{
    if (!m_engine || !m_lines->typeSettings())
        return false;
    // The walk goes forward, so a line before the last one asked for, as after seekLine, needs a
    // new walk; otherwise the kept one is carried on.
    if (!m_walk || line < m_walkLine)
        m_walk = std::make_unique<SIfdefWalk>(getIfdefStateWalk(*m_engine, line));
    else
        continueIfdefStateWalk(*m_engine, *m_walk, line);
    m_walkLine = line;
    return m_walk->state.isInactive();
}

void CSourceReader::directiveLine(const QChar *p, const QChar *end, bool &inactive)
{
    p = skipBlanks(p, end);
    if (startsWith(p, end, "if")) {
        // A nested level inherits the flag; its first branch is read.
        m_branches.push_back(SBranch{inactive, inactive, false});
    } else if (startsWith(p, end, "else") || startsWith(p, end, "elif")) {
        if (m_branches.empty())
            return;
        SBranch &level = m_branches.back();
        // A branch counts as read when it was active up to here. With a readable #if branch, the
        // first #elif sets branchRead and turns inactive; at a following #else inactive is already
        // true, but branchRead still holds and keeps it so. Had the engine ruled out the #if
        // branch, branchRead would still be false and the #elif would get its turn.
        if (!inactive)
            level.branchRead = true;
        inactive = level.parentInactive || level.branchRead;
        level.inactive = inactive;
    } else if (startsWith(p, end, "endif")) {
        if (!m_branches.empty())
            m_branches.pop_back();
        inactive = !m_branches.empty() && m_branches.back().inactive;
    }
}

bool CSourceReader::fetchLine()
{
    bool inactive = !m_branches.empty() && m_branches.back().inactive;
    const QChar *text = nullptr;
    const QChar *end = nullptr;
    while (lineText(m_currentLine + 1, text, end)) {
        ++m_currentLine;
        if (text == end)
            continue;
        // The flag stays set over the next turns of this loop until a directive works it out anew;
        // that is how directiveLine learns that the branch before an #else was skipped.
        if (!inactive && engineSaysInactive(m_currentLine))
            inactive = true;
        if (m_cMode) {
            const QChar *first = skipBlanks(text, end);
            if (first < end && *first == u'#') {
                directiveLine(first + 1, end, inactive);
                // The directive and its continuation lines are never read.
                for (;;) {
                    // A block comment may end on a line skipped here; unnoticed, the text after it
                    // would be swallowed as comment.
                    if (m_inBlockComment && findCommentEnd(text, end))
                        m_inBlockComment = false;
                    if (end == text || end[-1] != u'\\' || !lineText(m_currentLine + 1, text, end))
                        break;
                    ++m_currentLine;
                }
                continue;
            }
        }
        if (inactive)
            continue;
        m_lineStart = m_pos = text;
        m_lineEnd = end;
        m_atLineStart = true;
        return true;
    }
    m_lineStart = m_pos = m_lineEnd = nullptr;
    return false;
}

bool CSourceReader::skipToToken()
{
    for (;;) {
        if (!m_pos || m_pos >= m_lineEnd) {
            if (!fetchLine())
                return false;
            continue;
        }
        if (m_inBlockComment) {
            const QChar *close = findCommentEnd(m_pos, m_lineEnd);
            m_pos = close ? close + 2 : m_lineEnd;
            m_inBlockComment = !close;
            continue;
        }
        if (isBlankOrLineEnd(*m_pos)) {
            ++m_pos;
            continue;
        }
        if (m_cMode && *m_pos == u'/' && m_pos + 1 < m_lineEnd) {
            if (m_pos[1] == u'*') {
                // A line already noted is kept, so of several block comments in a row the first
                // one counts.
                if (!m_commentLine)
                    m_commentLine = m_currentLine;
                m_inBlockComment = true;
                m_pos += 2;
                continue;
            }
            if (m_pos[1] == u'/') {
                if (m_atLineStart && !m_lineCommentSeen) {
                    m_commentLine = m_currentLine;
                    m_lineCommentSeen = true;
                }
                m_pos = m_lineEnd;
                continue;
            }
        }
        return true;
    }
}

// Done right after a word so that peekChar, which does not skip comments, sees what follows: for a
// name, a block comment and "(" it returns "(". A comment still open at the line's end is finished
// by skipToToken.
void CSourceReader::skipBlanksAndBlockComments()
{
    for (;;) {
        m_pos = skipBlanks(m_pos, m_lineEnd);
        if (m_pos + 1 >= m_lineEnd || m_pos[0] != u'/' || m_pos[1] != u'*')
            return;
        if (!m_commentLine)
            m_commentLine = m_currentLine;
        const QChar *close = findCommentEnd(m_pos + 2, m_lineEnd);
        if (!close) {
            m_inBlockComment = true;
            m_pos = m_lineEnd;
            return;
        }
        m_pos = close + 2;
    }
}

int CSourceReader::nextToken()
{
    if (m_pushedBack) {
        m_pushedBack = false;
        return m_tokenKind;
    }
    m_previousTokenText = m_tokenText;
    if (!skipToToken()) {
        m_tokenText.clear();
        m_tokenKind = TokenEnd;
        return TokenEnd;
    }
    const QChar *start = m_pos;
    m_tokenLine = m_currentLine;
    m_tokenColumn = int(start - m_lineStart);
    m_atLineStart = false;
    m_lineCommentSeen = false;
    const QChar c = *m_pos;
    bool word = false;
    if (isWordUnit(c)) {
        // The first unit decides the kind: 0x1F is one number, while 1.5 comes as number, symbol,
        // number.
        while (m_pos < m_lineEnd && isWordUnit(*m_pos))
            ++m_pos;
        m_tokenKind = (c >= u'0' && c <= u'9') ? TokenNumber : TokenWord;
        word = true;
    } else if (m_cMode && (c == u'"' || c == u'\'')) {
        ++m_pos;
        // An unclosed string ends with its line, so it cannot swallow the code below.
        while (m_pos < m_lineEnd && *m_pos != c) {
            if (*m_pos == u'\\' && m_pos + 1 < m_lineEnd)
                ++m_pos;
            ++m_pos;
        }
        if (m_pos < m_lineEnd)
            ++m_pos;  // the closing quote
        m_tokenKind = TokenString;
    } else {
        m_pos += (c == u':' && m_pos + 1 < m_lineEnd && m_pos[1] == u':') ? 2 : 1;
        m_tokenKind = TokenSymbol;
        if (c == u'}')
            m_commentLine = 0;
    }
    if (!m_cMode && m_tokenKind != TokenString) {
        while (m_pos < m_lineEnd && (*m_pos == u' ' || *m_pos == u'\t'))
            ++m_pos;
    }
    m_tokenText = QString(start, int(m_pos - start));
    if (m_cMode && word)
        skipBlanksAndBlockComments();
    return m_tokenKind;
}

void CSourceReader::pushBack()
{
    m_pushedBack = true;
}

int CSourceReader::peekChar()
{
    // After pushBack the current token counts as unread, so its own first unit is the answer.
    if (m_pushedBack)
        return m_tokenText.isEmpty() ? 0 : m_tokenText.front().unicode() & 0xff;
    const QChar *p = m_pos;
    const QChar *end = m_lineEnd;
    int line = m_currentLine;
    for (;;) {
        if (p) {
            p = skipBlanks(p, end);
            if (p < end)
                return p->unicode() & 0xff;
        }
        if (!lineText(++line, p, end))
            return 0;
        if (m_cMode) {
            const QChar *first = skipBlanks(p, end);
            if (first < end && *first == u'#')
                p = end;
        }
    }
}

void CSourceReader::seekLine(int line)
{
    // One less than the wanted line, as fetchLine goes on to the next; the null pointers make
    // skipToToken fetch at once.
    m_currentLine = std::max(line, 1) - 1;
    m_lineStart = m_pos = m_lineEnd = nullptr;
    m_pushedBack = false;
    m_commentLine = 0;
    m_lineCommentSeen = false;
    m_atLineStart = true;
}
