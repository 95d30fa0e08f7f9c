/*
 * Splits a pattern into tokens, one for each call, and holds the kind, the unit and the escape
 * mark of the current one for the parser to read. The constructor already reads the first token,
 * so token() can be asked before nextToken(). Backslash pairs are decoded first, then the
 * operators, and what is left becomes a literal. Parentheses depend on the flags and on
 * m_inBracket, which the caller must set before the token it is meant to affect is read.
 */
#include "search/regexlexer.h"

#include "engine/hexdigit.h"
#include "search/regexfold.h"

using namespace zn_search;

CRegexLexer::CRegexLexer(const char16_t *begin, const char16_t *end, uint32_t flags)
    : m_cur(begin), m_end(end), m_flags(flags)
{
    nextToken();
}

// Compares without consuming and stops at m_end, so the pattern needs no terminating NUL.
bool CRegexLexer::lookingAt(const char16_t *s) const
{
    const char16_t *p = m_cur;
    for (; *s; ++s, ++p) {
        if (p >= m_end || *p != *s)
            return false;
    }
    return true;
}

int CRegexLexer::nextToken()
{
    m_escaped = false;
    // m_cur stays where it is, so further calls return End again.
    if (atEnd()) {
        m_token = End;
        m_value = 255;
        return m_token;
    }
    const char16_t u = *m_cur++;
    m_value = u;
    if (u == '\\') {
        if (atEnd()) {
            m_token = Literal;  // a final backslash stands for itself
            return m_token;
        }
        const char16_t e = *m_cur++;
        m_escaped = true;
        m_value = e;
        // The default for an escape is the character itself, so "\*" and "\." become plain
        // literals; the cases below override the kind or the value.
        m_token = Literal;
        switch (e) {
        case 0:
            m_token = End;
            break;
        case '0':
            m_value = 0;
            break;
        case 'b':
            m_value = 8;
            break;
        case 't':
            m_value = 9;
            break;
        case 'r':
            m_value = 13;
            break;
        case 'n':
            m_value = 10;
            // As LineBreak the escape stands for CR or LF alike; as a literal it stands for LF
            // alone.
            if (m_flags & FlagNewlineBreak)
                m_token = LineBreak;
            break;
        case 'x':
        case 'X': {
            int v = 0;
            // Takes at most four digits, so the value fits in 16 bits, and stops at the first
            // other character: "\x41G" gives 0x41 and leaves "G" to the next call.
            for (int i = 0; i < 4 && !atEnd(); ++i) {
                const int h = parseHexDigit(*m_cur);
                if (h < 0)
                    break;
                v = v * 16 + h;
                ++m_cur;
            }
            m_value = char16_t(v);
            break;
        }
        case '(':
            // In this mode the escaped parentheses group and the bare ones are literals, the
            // reverse of the default.
            if ((m_flags & FlagViParen) && !m_inBracket)
                m_token = GroupOpen;
            break;
        case ')':
            if ((m_flags & FlagViParen) && !m_inBracket)
                m_token = GroupClose;
            break;
        case 'a':
            m_token = ClassAlnum;
            break;
        case 'c':
            m_token = ClassAlpha;
            break;
        case 'd':
            m_token = ClassDigit;
            break;
        case 'D':
            m_token = ClassNotDigit;
            break;
        case 's':
            m_token = ClassSpace;
            break;
        case 'S':
            m_token = ClassNotSpace;
            break;
        case 'w':
            m_token = ClassWord;
            break;
        case 'W':
            m_token = ClassNotWord;
            break;
        case '<':
            m_token = WordStart;
            break;
        case '>':
            m_token = WordEnd;
            break;
        default:
            break;
        }
        return m_token;
    }
    // m_value already holds the written character, so a bracket expression can take an operator
    // such as "*" as a plain member.
    switch (u) {
    case '.':
        m_token = Dot;
        return m_token;
    case '[':
        m_token = BracketOpen;
        return m_token;
    case ']':
        m_token = BracketClose;
        return m_token;
    case '*':
        m_token = Star;
        return m_token;
    case '+':
        m_token = Plus;
        return m_token;
    case '?':
        m_token = Question;
        return m_token;
    case '|':
        m_token = Bar;
        return m_token;
    case '{':
        m_token = BraceOpen;
        return m_token;
    case '}':
        m_token = BraceClose;
        return m_token;
    case '(':
        // Leaves the switch for the literal code at the end.
        if ((m_flags & FlagViParen) || m_inBracket)
            break;
        if (lookingAt(u"?:")) {
            m_cur += 2;
            m_token = NonCapturingOpen;
        } else if (lookingAt(u"?<=")) {
            m_cur += 3;
            m_token = LookBehind;
        } else if (lookingAt(u"?<!")) {
            m_cur += 3;
            m_token = NegLookBehind;
        } else if (lookingAt(u"?=")) {
            m_cur += 2;
            m_token = LookAhead;
        } else if (lookingAt(u"?!")) {
            m_cur += 2;
            m_token = NegLookAhead;
        } else {
            // "(?" followed by anything else also ends up here. The "?" is then read as a repeat
            // with nothing before it, which the parser refuses.
            m_token = GroupOpen;
        }
        return m_token;
    case ')':
        if ((m_flags & FlagViParen) || m_inBracket)
            break;
        m_token = GroupClose;
        return m_token;
    default:
        break;
    }
    m_token = Literal;
    // ﾄ and ﾞ become the single literal ド, so a repeat after them covers the whole kana. A kana
    // without a combining mark keeps its half-width value.
    if ((m_flags & FlagIgnoreWidth) && u >= 0xFF70 && u <= 0xFF8F && !atEnd() && isVoicingMark(*m_cur)) {
        const char16_t k = lexerCombinedKana(u, *m_cur);
        if (k) {
            m_value = k;
            ++m_cur;
        }
    }
    return m_token;
}
