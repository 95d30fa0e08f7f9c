// Preprocessor conditions: directive classification, the #if expression
// evaluator and the nesting state word.

#include "settings/ppeval.h"

#include "engine/asciichar.h"
#include "engine/hexdigit.h"

#include <climits>

// Works out which lines lie in false preprocessor branches. classifyDirectiveLine() recognizes a
// directive line and gives its kind and value, handing #if and #elif expressions to
// evaluateCondition(), which runs a CCondParser over the text. nextIfdefState() then applies kind
// and value to an SIfdefState that the caller carries along, so directives must be applied in
// document order. Symbols come from the define map's Lookup(), and an evaluated name that is
// missing there makes the condition undecided instead of false. An undecided branch stays shown
// unless an enclosing branch is inactive or an earlier one was taken.
bool CSimpleDefineMap::Lookup(QStringView name, SDefInfo &out) const
{
    const auto it = m_map.constFind(name.toString());
    if (it == m_map.constEnd())
        return false;
    out = it.value();
    return true;
}

namespace {

inline bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}
inline bool isIdentStart(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}
inline bool isIdentChar(char16_t c)
{
    return isIdentStart(c) || isDigit(c);
}

// Other is a character without a place in the grammar, such as a lone '|', '&' or '=';
// parsePrimary() skips it and counts it as 0.
enum class ETok { End, Number, Name, Or, And, Eq, Ne, Lt, Le, Gt, Ge, Not, LParen, RParen, Other };

// Recursive-descent evaluator over one expression. `eval` false reads an
// operand without evaluating it: its names do not make the result undecided.
class CCondParser {
public:
    // Parentheses nest no deeper (the recursion must not run out of stack).
    static constexpr int kMaxDepth = 500;

    // Reads the first token at once, because each parse function expects its first token in m_tok
    // already and leaves the first one it does not use there for its caller.
    CCondParser(const char16_t *pos, const char16_t *end, const CMapStringToDefInfo *map)
        : m_pos(pos), m_end(end), m_map(map)
    {
        advance();
    }

    // The loosest level; each level calls the next tighter one for its operands. After a nonzero
    // left side the right side is still read, to get past its tokens, but with eval false: "1 ||
    // X" is true even when X is not in the map. "X || 1" is then undecided, since X was evaluated
    // first.
    long long parseOr(bool eval)
    {
        long long v = parseAnd(eval);
        while (m_tok == ETok::Or) {
            advance();
            const bool rightEval = eval && v == 0;
            const long long r = parseAnd(rightEval);
            if (eval)
                v = (v != 0 || (rightEval && r != 0)) ? 1 : 0;
        }
        return v;
    }

    // Set by a failed lookup or by too deep nesting and not cleared again, so it outweighs the
    // number parseOr() returns.
    bool undecided = false;
    // Open parentheses so far. They are the one way in which the input can deepen the recursion.
    int m_depth = 0;

private:
    // Mirrors parseOr(): a zero left side turns evaluation off for the right, so "0 && X" is false
    // with X unknown. A single operand keeps its own value; "5" stays 5.
    long long parseAnd(bool eval)
    {
        long long v = parseEquality(eval);
        while (m_tok == ETok::And) {
            advance();
            const bool rightEval = eval && v != 0;
            const long long r = parseEquality(rightEval);
            if (eval)
                v = (v != 0 && rightEval && r != 0) ? 1 : 0;
        }
        return v;
    }

    long long parseEquality(bool eval)
    {
        long long v = parseRelation(eval);
        if (m_tok == ETok::Eq || m_tok == ETok::Ne) {
            const ETok op = m_tok;
            advance();
            const long long r = parseRelation(eval);
            v = op == ETok::Eq ? (v == r) : (v != r);
        }
        return v;
    }

    long long parseRelation(bool eval)
    {
        long long v = parseUnary(eval);
        if (m_tok == ETok::Lt || m_tok == ETok::Le || m_tok == ETok::Gt || m_tok == ETok::Ge) {
            const ETok op = m_tok;
            advance();
            const long long r = parseUnary(eval);
            switch (op) {
            case ETok::Lt:
                v = v < r;
                break;
            case ETok::Le:
                v = v <= r;
                break;
            case ETok::Gt:
                v = v > r;
                break;
            default:
                v = v >= r;
                break;
            }
        }
        return v;
    }

    // '!' covers a primary and not a whole comparison: "!0 == 1" is read as (!0) == 1 and gives 1.
    long long parseUnary(bool eval)
    {
        if (m_tok == ETok::Not) {
            advance();
            return parsePrimary(eval) == 0 ? 1 : 0;
        }
        return parsePrimary(eval);
    }

    long long parsePrimary(bool eval)
    {
        switch (m_tok) {
        case ETok::Number: {
            const long long v = m_number;
            advance();
            return v;
        }
        case ETok::Name: {
            if (m_name == u"defined") {
                advance();
                bool paren = false;
                if (m_tok == ETok::LParen) {
                    paren = true;
                    advance();
                }
                long long v = 0;
                if (m_tok == ETok::Name) {
                    // The name must be used before advance(), which may replace m_name with the
                    // next one.
                    v = lookup(m_name, eval, true);
                    advance();
                }
                if (paren && m_tok == ETok::RParen)
                    advance();
                return v;
            }
            const long long v = lookup(m_name, eval, false);
            advance();
            return v;
        }
        case ETok::LParen: {
            if (m_depth >= kMaxDepth) {
                // Deeper than any real condition: undecided, and the rest
                // of the line is not read.
                undecided = true;
                // With the text used up and the token set to End, the loops of the open levels
                // stop and the recursion unwinds.
                m_pos = m_end;
                m_tok = ETok::End;
                return 0;
            }
            ++m_depth;
            advance();
            const long long v = parseOr(eval);
            --m_depth;
            if (m_tok == ETok::RParen)
                advance();
            return v;
        }
        case ETok::End:
            return 0;
        default:
            advance();
            return 0;
        }
    }

    // definedFlag chooses the defined mark over the integer value. A record whose mark is 0 makes
    // "defined X" a decided 0, while a name without a record leaves an evaluated condition
    // undecided.
    long long lookup(QStringView name, bool eval, bool definedFlag)
    {
        SDefInfo info;
        if (m_map && m_map->Lookup(name, info))
            return definedFlag ? (info.defined ? 1 : 0) : info.value;
        if (eval)
            undecided = true;
        return 0;
    }

    void advance()
    {
        while (m_pos < m_end && isSpaceOrTab(*m_pos))
            ++m_pos;
        if (m_pos >= m_end || *m_pos == u'\r' || *m_pos == u'\n') {
            m_tok = ETok::End;
            return;
        }
        const char16_t c = *m_pos;
        // 0 stands for "no next character", so the two-character tests below stay within the text.
        const char16_t d = m_pos + 1 < m_end ? m_pos[1] : 0;
        if (c == u'/' && d == u'/') {
            m_pos = m_end;
            m_tok = ETok::End;
            return;
        }
        if (isDigit(c)) {
            // The limit is tested by division because signed overflow is undefined. With a 64-bit
            // long long, 922337203685477580 followed by the digit 7 gives exactly LLONG_MAX, and
            // followed by 8 it is held at LLONG_MAX.
            long long v = 0;
            // Values beyond the range stay at its largest value.
            auto add = [&v](int base, int digit) { v = v > (LLONG_MAX - digit) / base ? LLONG_MAX : v * base + digit; };
            if (c == u'0' && (d == u'x' || d == u'X')) {
                m_pos += 2;
                while (m_pos < m_end && isHexDigit(*m_pos))
                    add(16, hexDigitValue(*m_pos++));
            } else {
                while (m_pos < m_end && isDigit(*m_pos))
                    add(10, *m_pos++ - u'0');
            }
            m_number = v;
            m_tok = ETok::Number;
            return;
        }
        if (c == u'\'' && m_pos + 2 < m_end && m_pos[2] == u'\'') {
            m_number = m_pos[1] & 0xFF;
            m_pos += 3;
            m_tok = ETok::Number;
            return;
        }
        if (isIdentStart(c)) {
            const char16_t *s = m_pos;
            while (m_pos < m_end && isIdentChar(*m_pos))
                ++m_pos;
            m_name = QStringView(s, m_pos - s);
            m_tok = ETok::Name;
            return;
        }
        auto two = [&](char16_t second, ETok yes, ETok no) {
            if (d == second) {
                m_pos += 2;
                m_tok = yes;
            } else {
                m_pos += 1;
                m_tok = no;
            }
        };
        switch (c) {
        case u'|':
            two(u'|', ETok::Or, ETok::Other);
            break;
        case u'&':
            two(u'&', ETok::And, ETok::Other);
            break;
        case u'=':
            two(u'=', ETok::Eq, ETok::Other);
            break;
        case u'!':
            two(u'=', ETok::Ne, ETok::Not);
            break;
        case u'<':
            two(u'=', ETok::Le, ETok::Lt);
            break;
        case u'>':
            two(u'=', ETok::Ge, ETok::Gt);
            break;
        case u'(':
            ++m_pos;
            m_tok = ETok::LParen;
            break;
        case u')':
            ++m_pos;
            m_tok = ETok::RParen;
            break;
        default:
            ++m_pos;
            m_tok = ETok::Other;
            break;
        }
    }

    const char16_t *m_pos;
    const char16_t *m_end;
    const CMapStringToDefInfo *m_map;
    ETok m_tok = ETok::End;
    long long m_number = 0;
    QStringView m_name;
};

// [p, e) has no terminating null, so the lengths are compared first; that also keeps "if" from
// matching the start of "ifdef".
bool wordIs(const char16_t *p, const char16_t *e, const char16_t *word)
{
    int n = 0;
    while (word[n])
        ++n;
    if (e - p != n)
        return false;
    for (int i = 0; i < n; ++i) {
        if (p[i] != word[i])
            return false;
    }
    return true;
}

// After #else or #endif: only blanks, "//" or "/*" may follow.
bool cleanTail(const char16_t *p, const char16_t *end)
{
    while (p < end && (isSpaceOrTab(*p) || *p == u'\r' || *p == u'\n'))
        ++p;
    if (p >= end)
        return true;
    return p + 1 < end && p[0] == u'/' && (p[1] == u'/' || p[1] == u'*');
}

}  // namespace

// *result is written before the undecided check, so an undecided condition still delivers a
// number, with missing names counted as 0.
int evaluateCondition(const char16_t *pos, const char16_t *end, const CMapStringToDefInfo *defineMap, long long *result)
{
    CCondParser parser(pos, end, defineMap);
    const long long v = parser.parseOr(true);
    if (result)
        *result = v;
    if (parser.undecided)
        return kCondUndecided;
    return v != 0 ? kCondTrue : kCondFalse;
}

// kind and value are reset first, so a false return leaves kDirectiveNone and kCondUndecided
// behind.
bool classifyDirectiveLine(const char16_t *lineStart, const char16_t *lineEnd, const CMapStringToDefInfo *defineMap,
                           int &kind, int &value, bool evaluate)
{
    kind = kDirectiveNone;
    value = kCondUndecided;
    if (!lineStart || lineStart >= lineEnd)
        return false;
    const char16_t *p = lineStart;
    while (p < lineEnd && isSpaceOrTab(*p))
        ++p;
    if (p >= lineEnd || *p != u'#')
        return false;
    ++p;
    while (p < lineEnd && isSpaceOrTab(*p))
        ++p;
    const char16_t *w = p;
    while (p < lineEnd && isIdentChar(*p))
        ++p;
    const char16_t *we = p;
    if (wordIs(w, we, u"ifdef") || wordIs(w, we, u"ifndef")) {
        const bool negate = we - w == 6;
        while (p < lineEnd && isSpaceOrTab(*p))
            ++p;
        const char16_t *n = p;
        while (p < lineEnd && isIdentChar(*p))
            ++p;
        kind = kDirectiveIfdef;
        value = kCondUndecided;
        SDefInfo info;
        if (evaluate && defineMap && p > n && defineMap->Lookup(QStringView(n, p - n), info)) {
            // For #ifndef the test is inverted: an undefined symbol gives false != true, which is
            // kCondTrue.
            const bool def = info.defined != 0;
            value = (def != negate) ? kCondTrue : kCondFalse;
        }
        return true;
    }
    if (wordIs(w, we, u"if") || wordIs(w, we, u"elif")) {
        if (p >= lineEnd || !isSpaceOrTab(*p))
            return false;
        kind = we - w == 2 ? kDirectiveIf : kDirectiveElif;
        value = evaluateCondition(p, lineEnd, defineMap);
        return true;
    }
    if (wordIs(w, we, u"else") || wordIs(w, we, u"endif")) {
        kind = we - w == 4 ? kDirectiveElse : kDirectiveEndif;
        // The value tells here whether the rest of the line is blank or a comment, not a
        // condition; nextIfdefState() does not read it for these two kinds.
        value = cleanTail(p, lineEnd) ? kCondFalse : kCondUndecided;
        return true;
    }
    // A keyword run on into other letters ("#elseif", "#endifX") is still that
    // directive, with an undecided value.
    for (const char16_t *kw : {u"else", u"endif"}) {
        int n = 0;
        while (kw[n])
            ++n;
        if (we - w > n && wordIs(w, w + n, kw)) {
            kind = n == 4 ? kDirectiveElse : kDirectiveEndif;
            value = kCondUndecided;
            return true;
        }
    }
    return false;
}

// Levels fill the word from the lowest bits without gaps, so the first clear 0x01 ends the count:
// 0x2B, then 0x05, then 0 makes two levels.
int SIfdefState::depth() const
{
    int d = int(outer.size());
    for (uint32_t w = word; w & 0x01; w >>= 3)
        ++d;
    return d;
}

// From an empty state a true #if gives 0x05. A false #if inside it gives 0x2B (0x05 shifted to
// 0x28, plus 0x03), its #else 0x29, and its #endif returns to 0x05.
void nextIfdefState(SIfdefState &state, int kind, int value)
{
    constexpr int topShift = 3 * (SIfdefState::WordLevels - 1);
    uint32_t &w = state.word;
    switch (kind) {
    case kDirectiveIf:
    case kDirectiveIfdef: {
        // A nonzero top means that all eight levels are in use; the outermost of them is saved
        // before the shift drops it.
        const uint32_t top = (w >> topShift) & 0x07;
        if (top)
            state.outer.push_back(uint8_t(top));
        // The mask keeps the saved level from moving into the bits above the eight levels. The
        // parent now sits one level up, so 0x10 is its inactive bit, and under an inactive parent
        // the new level is inactive whatever its value.
        w = (w & ((1u << topShift) - 1)) << 3;
        if ((w & 0x10) || value == kCondFalse)
            w |= 0x03;
        else if (value == kCondTrue)
            w |= 0x05;
        else
            w |= 0x01;
        break;
    }
    case kDirectiveElse:
        // Under an inactive parent nothing changes, so the level stays hidden. Otherwise #else is
        // hidden exactly when a branch was taken; after an undecided #if (0x01) both branches stay
        // shown.
        if ((w & 0x01) && !(w & 0x10))
            w = (w & ~0x02u) | ((w & 0x04) ? 0x02u : 0u);
        break;
    case kDirectiveElif:
        if ((w & 0x01) && !(w & 0x10)) {
            if (value == kCondFalse) {
                w |= 0x02;
            } else if (value == kCondTrue) {
                // Shown unless an earlier branch was taken; an undecided
                // earlier branch leaves this one shown as well.
                w = (w & ~0x02u) | ((w & 0x04) ? 0x02u : 0u);
                w |= 0x04;
            } else {
                // An undecided branch does not set 0x04, so a following #else stays shown too
                // unless an earlier branch was taken.
                w = (w & ~0x02u) | ((w & 0x04) ? 0x02u : 0u);
            }
        }
        break;
    case kDirectiveEndif:
        w >>= 3;
        // Reverses the move made when the ninth level was opened: the innermost saved level
        // returns to the top bits. An unmatched #endif on an empty state leaves it empty.
        if (!state.outer.empty()) {
            w |= uint32_t(state.outer.back()) << topShift;
            state.outer.pop_back();
        }
        break;
    default:
        break;
    }
}
