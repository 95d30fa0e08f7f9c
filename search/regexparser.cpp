/*
 * Builds the syntax tree of a pattern by recursive descent over the lexer's tokens. parseRegex
 * reads an optional look-behind, the main sequence and an optional look-ahead, and then expects
 * the end. parseSequence collects atoms and ties a repeat to the atom before it, while groups lead
 * back to it through parseGroupAlternatives. The lexer stays on the first token not yet used, and
 * the first error is kept in the result while false travels up the calls. "^" and "$" are parsed
 * as literals; the rewrite functions turn them into anchors at group edges of a finished tree.
 */
#include "search/regexparser.h"

#include "search/regexfold.h"

#include <climits>

using namespace zn_search;

std::unique_ptr<CRegexp> CRegexp::clone() const
{
    auto n = std::make_unique<CRegexp>(kind);
    n->flag = flag;
    n->containsCount = containsCount;
    n->min = min;
    n->max = max;
    // Children and alternatives are copied in depth, so that a copy can be changed or moved by
    // itself. The character set is taken over by pointer.
    if (child)
        n->child = child->clone();
    for (const CRegexSequence &alt : alternatives) {
        CRegexSequence copy;
        for (const auto &e : alt)
            copy.push_back(e->clone());
        n->alternatives.push_back(std::move(copy));
    }
    n->text = text;
    n->charset = charset;
    // A copy of a copy keeps the first node as its origin, so copies can be traced to the node
    // they stem from, however often they were cloned.
    n->origin = origin ? origin : this;
    return n;
}

namespace {

const char16_t *const msgRepeatOperand = u"'*','+','?',{min,max} の直前には正規表現が必要です。";
const char16_t *const msgNestedCount = u"{min,max} を入れ子にすることはできません。";

class CParser {
public:
    CParser(CRegexLexer &lex, SRegexParseResult &res) : m_lex(lex), m_res(res) {}

    // Only the first error is kept, since a later one is often just its consequence. The result is
    // false in both cases, so that callers can return it directly.
    bool fail(int code, const char16_t *msg = nullptr)
    {
        if (!m_res.errorCode) {
            m_res.errorCode = code;
            m_res.errorText = msg ? QString::fromUtf16(msg) : QString();
        }
        return false;
    }
    bool failed() const { return m_res.errorCode != 0; }

    bool parseSequence(CRegexSequence &seq, bool inGroup);
    bool parseGroupAlternatives(CRegexp &group);
    // Reads one atom; sets atom to null when none could be read.
    bool readAtom(std::unique_ptr<CRegexp> &atom, bool inGroup);
    bool readBracket(std::unique_ptr<CRegexp> &atom);
    bool readBounds(std::unique_ptr<CRegexp> &atom);

    CRegexLexer &m_lex;
    SRegexParseResult &m_res;
    int m_depth = 0;
};

// Groups nested deeper than this are refused rather than risk the stack.
constexpr int kMaxGroupDepth = 500;

bool isLookAheadToken(int t)
{
    return t == CRegexLexer::LookAhead || t == CRegexLexer::NegLookAhead;
}

// Ends with true at the end of the pattern, at a look-ahead and, inside a group, at "|" or ")".
// The ending token stays current for the caller to judge.
bool CParser::parseSequence(CRegexSequence &seq, bool inGroup)
{
    for (;;) {
        // Inside a group this leaves a token that is neither "|" nor ")", so the group then fails
        // with error 6.
        if (isLookAheadToken(m_lex.token()))
            return true;
        std::unique_ptr<CRegexp> atom;
        if (!readAtom(atom, inGroup))
            return false;
        if (!atom)
            return true;
        // readAtom returns a repeat without an operand; the operand is the last element of seq and
        // is moved below the repeat here.
        if (atom->isRepeat() && !atom->child) {
            // "*a" has nothing to repeat, and the word marks \< and \> are refused as operands
            // too.
            if (seq.empty() || seq.back()->kind == CRegexp::WordStart || seq.back()->kind == CRegexp::WordEnd)
                return fail(7, msgRepeatOperand);
            std::unique_ptr<CRegexp> operand;
            CRegexp &last = *seq.back();
            // Adjacent literals share one node, but a repeat binds to the last character only:
            // "abc*" leaves "ab" in seq and puts "c" below the star.
            if (last.kind == CRegexp::Literal && last.text.size() > 1) {
                operand = std::make_unique<CRegexp>(CRegexp::Literal);
                operand->text = last.text.substr(last.text.size() - 1);
                last.text.pop_back();
            } else {
                operand = std::move(seq.back());
                seq.pop_back();
            }
            if (atom->kind == CRegexp::MinMax) {
                // The operand has already left seq, so dropping the repeat as well removes both:
                // "ab{0}c" keeps "a" and "c".
                if (atom->min == 0 && atom->max == 0)
                    continue;  // the pair matches the empty string
                // A small fixed count of a one-character atom is written out: "\d{3}" becomes a
                // group of three digit atoms. The flag marks it as non-capturing, so it does not
                // act as a group of the user. With no MinMax node left, it may stand inside
                // another count.
                if (atom->min == atom->max && atom->min <= 100 && operand->isCharAtom()) {
                    auto group = std::make_unique<CRegexp>(CRegexp::Group);
                    group->flag = 1;
                    CRegexSequence alt;
                    for (int i = 0; i < atom->min; ++i)
                        alt.push_back(operand->clone());
                    group->alternatives.push_back(std::move(alt));
                    seq.push_back(std::move(group));
                    continue;
                }
                // A count must not contain another one: "(a{2,3}){4,5}" is refused here. The mark
                // reaches this point through the groups and repeats in between.
                if (operand->containsCount)
                    return fail(7, msgNestedCount);
                atom->containsCount = true;
            } else {
                // "(a{2,3})*" is allowed, but the star inherits the mark, so that a count around
                // it is still refused.
                atom->containsCount = operand->containsCount;
            }
            atom->child = std::move(operand);
        }
        seq.push_back(std::move(atom));
    }
}

bool CParser::parseGroupAlternatives(CRegexp &group)
{
    // Nested groups recurse through parseSequence and readAtom, so the depth has to be checked
    // before going further down.
    if (m_depth >= kMaxGroupDepth)
        return fail(1);
    // The destructor lowers the depth on every way out, including the error returns.
    struct SDepth {
        int &d;
        explicit SDepth(int &x) : d(x) { ++d; }
        ~SDepth() { --d; }
    } depth(m_depth);
    // On entry the current token is the opening one, and on each further round it is "|";
    // nextToken steps over either. "(|a)" therefore gets an empty first alternative.
    do {
        m_lex.nextToken();
        CRegexSequence alt;
        if (!parseSequence(alt, true))
            return false;
        // Passes the mark up to the group, where parseSequence looks for it when a count follows.
        for (const auto &e : alt)
            if (e->containsCount)
                group.containsCount = true;
        group.alternatives.push_back(std::move(alt));
    } while (m_lex.token() == CRegexLexer::Bar);
    // The end of the pattern or a look-ahead also stops the loop, so the closing token has to be
    // checked here.
    if (m_lex.token() != CRegexLexer::GroupClose) {
        if (m_lex.flags() & FlagViParen)
            return fail(6, u"\\( に対応する \\) がありません。");
        return fail(6, u"'(' に対応する ')' がありません。");
    }
    m_lex.nextToken();
    return true;
}

bool CParser::readAtom(std::unique_ptr<CRegexp> &atom, bool inGroup)
{
    atom.reset();
    const int t = m_lex.token();
    // Makes a node without content and steps past its token. The bodies that do not use it have to
    // advance the lexer themselves.
    auto simple = [&](int kind) {
        atom = std::make_unique<CRegexp>(kind);
        m_lex.nextToken();
        return true;
    };
    switch (t) {
    case CRegexLexer::End:
        return true;
    case CRegexLexer::Literal:
        atom = std::make_unique<CRegexp>(CRegexp::Literal);
        // "^" and "$" are gathered here as well, which is why the rewrite functions look for them
        // inside literal text.
        do {
            atom->text.push_back(m_lex.value());
        } while (m_lex.nextToken() == CRegexLexer::Literal);
        return true;
    case CRegexLexer::Dot:
        return simple(CRegexp::Any);
    case CRegexLexer::ClassAlnum:
        return simple(CRegexp::Alnum);
    case CRegexLexer::ClassAlpha:
        return simple(CRegexp::Alpha);
    case CRegexLexer::ClassDigit:
        return simple(CRegexp::Digit);
    case CRegexLexer::ClassNotDigit:
        return simple(CRegexp::NotDigit);
    case CRegexLexer::ClassSpace:
        return simple(CRegexp::Space);
    case CRegexLexer::ClassNotSpace:
        return simple(CRegexp::NotSpace);
    case CRegexLexer::ClassWord:
        return simple(CRegexp::Word);
    case CRegexLexer::ClassNotWord:
        return simple(CRegexp::NotWord);
    case CRegexLexer::LineBreak:
        return simple(CRegexp::LineBreak);
    case CRegexLexer::WordStart:
        return simple(CRegexp::WordStart);
    case CRegexLexer::WordEnd:
        return simple(CRegexp::WordEnd);
    case CRegexLexer::BracketOpen:
        return readBracket(atom);
    case CRegexLexer::GroupOpen:
    case CRegexLexer::NonCapturingOpen:
        atom = std::make_unique<CRegexp>(CRegexp::Group);
        atom->flag = t == CRegexLexer::NonCapturingOpen ? 1 : 0;
        if (!parseGroupAlternatives(*atom)) {
            atom.reset();
            return false;
        }
        return true;
    case CRegexLexer::BraceOpen:
        return readBounds(atom);
    case CRegexLexer::Star:
        return simple(CRegexp::Star);
    case CRegexLexer::Plus:
        return simple(CRegexp::Plus);
    case CRegexLexer::Question:
        return simple(CRegexp::Question);
    // Within a group the atom stays null and the token unread, so parseSequence ends and
    // parseGroupAlternatives sees the "|" or ")".
    case CRegexLexer::Bar:
    case CRegexLexer::GroupClose:
        if (!inGroup)
            return fail(5, u"'(' が無いのに '|' または ')' が指定されました。");
        return true;
    case CRegexLexer::BracketClose:
        return fail(3);
    // Reached by a "}" without "{" and by a look-behind that is not at the start of the pattern.
    default:
        return fail(1);
    }
}

bool CParser::readBounds(std::unique_ptr<CRegexp> &atom)
{
    // Digits arrive as single literal tokens; an escaped digit ends the number. Without digits the
    // result is 0 and any is false, so "{,5}" starts at 0.
    auto readNumber = [&](bool &any) {
        long long v = 0;
        any = false;
        while (m_lex.token() == CRegexLexer::Literal && !m_lex.escaped() && m_lex.value() >= '0'
               && m_lex.value() <= '9') {
            // Clamping in each step keeps v at INT_MAX or below, so the next multiplication by ten
            // fits in long long whatever the number of digits.
            v = std::min<long long>(v * 10 + (m_lex.value() - '0'), INT_MAX);
            any = true;
            m_lex.nextToken();
        }
        return int(v);
    };
    m_lex.nextToken();
    bool any = false;
    const int m = readNumber(any);
    // "{3}" keeps both bounds at 3, "{2,5}" replaces the upper one, and "{2,}" sets it to INT_MAX,
    // meaning no limit.
    int n = m;
    if (m_lex.token() == CRegexLexer::Literal && m_lex.value() == ',' && !m_lex.escaped()) {
        m_lex.nextToken();
        n = readNumber(any);
        if (!any)
            n = INT_MAX;
    }
    if (m_lex.token() != CRegexLexer::BraceClose)
        return fail(8, u"'{' に対応する '}' がありません。");
    m_lex.nextToken();
    atom = std::make_unique<CRegexp>(CRegexp::MinMax);
    atom->min = m;
    atom->max = n;
    return true;
}

bool CParser::readBracket(std::unique_ptr<CRegexp> &atom)
{
    const bool ignoreCase = m_lex.flags() & FlagIgnoreCase;
    auto set = std::make_shared<CCharset>();
    bool negated = false;
    // Has to come before nextToken, or a "(" right after "[" would be read as the start of a
    // group.
    m_lex.setInBracket(true);
    int t = m_lex.nextToken();
    // Only an unescaped "^" directly behind the bracket negates; elsewhere it is an ordinary
    // member.
    if (t == CRegexLexer::Literal && m_lex.value() == '^' && !m_lex.escaped()) {
        negated = true;
        t = m_lex.nextToken();
    } else if (t == CRegexLexer::ClassNotDigit || t == CRegexLexer::ClassNotSpace || t == CRegexLexer::ClassNotWord) {
        // The token is not consumed, so the loop adds its positive set: "[\D]" collects 0..9 and
        // the negation makes it match what is not a digit.
        negated = true;
    }
    // With case ignored, a range that lies within one case adds its counterpart: A..F also adds
    // a..f. Other ranges are added as written.
    auto addWithCase = [&](char16_t a, char16_t b) {
        set->addRange(a, b);
        if (!ignoreCase)
            return;
        if (a >= 'A' && b <= 'Z')
            set->addRange(char16_t(a + 32), char16_t(b + 32));
        else if (a >= 'a' && b <= 'z')
            set->addRange(char16_t(a - 32), char16_t(b - 32));
    };
    const char16_t *unclosed = u"'[' に対応する ']' がありません。";
    for (;;) {
        t = m_lex.token();
        if (t == CRegexLexer::End) {
            m_lex.setInBracket(false);
            return fail(4, unclosed);
        }
        if (t == CRegexLexer::BracketClose)
            break;
        // The value has to be saved before the next token is read, because only that token tells
        // whether this one starts a range.
        const char16_t value = m_lex.value();
        int next = m_lex.nextToken();
        // An unescaped "-" makes a range only behind another member, so in "[-a]" it is a member
        // itself.
        if (next == CRegexLexer::Literal && m_lex.value() == '-' && !m_lex.escaped()) {
            next = m_lex.nextToken();
            if (next == CRegexLexer::End) {
                m_lex.setInBracket(false);
                return fail(4, unclosed);
            }
            addWithCase(value, m_lex.value());
            m_lex.nextToken();
            continue;
        }
        // t is still the kind of the member, although the lexer already stands on the token after
        // it.
        switch (t) {
        case CRegexLexer::LineBreak:
            set->addChar(13);
            set->addChar(10);
            break;
        case CRegexLexer::ClassAlnum:
            set->addRange('0', '9');
            set->addRange('A', 'Z');
            set->addRange('a', 'z');
            break;
        case CRegexLexer::ClassAlpha:
            set->addRange('A', 'Z');
            set->addRange('a', 'z');
            break;
        case CRegexLexer::ClassDigit:
        case CRegexLexer::ClassNotDigit:
            set->addRange('0', '9');
            break;
        case CRegexLexer::ClassSpace:
        case CRegexLexer::ClassNotSpace:
            set->addChar(' ');
            set->addChar(9);
            break;
        case CRegexLexer::ClassWord:
        case CRegexLexer::ClassNotWord:
            set->addChar('_');
            set->addRange('0', '9');
            set->addRange('A', 'Z');
            set->addRange('a', 'z');
            break;
        // Operators such as "*" or "." also come here and are added as the character written.
        default:
            addWithCase(value, value);  // an ASCII letter also adds its other case
            break;
        }
    }
    // Must be reset before the token behind "]" is read, so that in "[ab](c)" the parenthesis
    // opens a group again.
    m_lex.setInBracket(false);
    m_lex.nextToken();
    atom = std::make_unique<CRegexp>(negated ? CRegexp::NegSet : CRegexp::Set);
    atom->charset = set;
    return true;
}

}  // namespace

SRegexParseResult parseRegex(CRegexLexer &lexer, bool startAnchored, bool endAnchored)
{
    SRegexParseResult res;
    CParser p(lexer, res);
    // A loop rather than a single test, so that a second look-behind is met here and refused with
    // error 9. One look-behind is refused in the same way when startAnchored is set.
    while (lexer.token() == CRegexLexer::LookBehind || lexer.token() == CRegexLexer::NegLookBehind) {
        if (startAnchored || res.hasLookBehind) {
            p.fail(9, u"接頭辞が複数指定されました");
            return res;
        }
        res.hasLookBehind = true;
        res.lookBehindPositive = lexer.token() == CRegexLexer::LookBehind;
        res.lookBehind =
            std::make_unique<CRegexp>(res.lookBehindPositive ? CRegexp::LookBehind : CRegexp::NegLookBehind);
        // The node takes alternatives as a group does, so "(?<=a|b)c" gives it two.
        if (!p.parseGroupAlternatives(*res.lookBehind))
            return res;
    }
    // The false argument makes "|" and ")" outside a group an error rather than an end of the
    // sequence.
    if (!p.parseSequence(res.main, false))
        return res;
    // Mirrors the look-behind loop: a second look-ahead, or one together with endAnchored, gives
    // error 10.
    while (isLookAheadToken(lexer.token())) {
        if (endAnchored || res.hasLookAhead) {
            p.fail(10, u"接尾辞が複数指定されました");
            return res;
        }
        res.hasLookAhead = true;
        res.lookAheadPositive = lexer.token() == CRegexLexer::LookAhead;
        res.lookAhead = std::make_unique<CRegexp>(res.lookAheadPositive ? CRegexp::LookAhead : CRegexp::NegLookAhead);
        if (!p.parseGroupAlternatives(*res.lookAhead))
            return res;
    }
    // Text behind a look-ahead ends up here: in "a(?=b)c" the "c" is left over and gives error 11.
    if (lexer.token() != CRegexLexer::End)
        p.fail(11, u"正規表現が接尾辞で終わっていません");
    return res;
}

// Looks at the first element of each alternative, since a "^" further in is no anchor. Leading
// groups are entered in turn, so "((^a)b)" is covered too.
void rewriteGroupStart(CRegexp &group)
{
    for (CRegexSequence &alt : group.alternatives) {
        if (alt.empty())
            continue;
        CRegexp &first = *alt.front();
        if (first.kind == CRegexp::Literal && !first.text.empty() && first.text.front() == u'^') {
            // A lone "^" is replaced, which frees the node behind first, so first must not be used
            // afterwards. In "(a|^b)" the second alternative instead loses its "^" and gets a
            // LineStart in front of "b".
            if (first.text.size() == 1) {
                alt.front() = std::make_unique<CRegexp>(CRegexp::LineStart);
            } else {
                first.text.erase(0, 1);
                alt.insert(alt.begin(), std::make_unique<CRegexp>(CRegexp::LineStart));
            }
        } else if (first.kind == CRegexp::Group) {
            rewriteGroupStart(first);
        }
    }
}

// The counterpart for "$", working on the last element: "(a|b$)" turns its second alternative into
// "b" and LineEnd.
void rewriteGroupEnd(CRegexp &group)
{
    for (CRegexSequence &alt : group.alternatives) {
        if (alt.empty())
            continue;
        CRegexp &last = *alt.back();
        if (last.kind == CRegexp::Literal && !last.text.empty() && last.text.back() == u'$') {
            if (last.text.size() == 1) {
                alt.back() = std::make_unique<CRegexp>(CRegexp::LineEnd);
            } else {
                last.text.pop_back();
                alt.push_back(std::make_unique<CRegexp>(CRegexp::LineEnd));
            }
        } else if (last.kind == CRegexp::Group) {
            rewriteGroupEnd(last);
        }
    }
}

// Only a group that opens the sequence is rewritten. A repeated group sits below its repeat node
// and is left alone, and so is a "^" in the sequence itself.
void rewriteLineStartEdges(CRegexSequence &seq)
{
    if (!seq.empty() && seq.front()->kind == CRegexp::Group)
        rewriteGroupStart(*seq.front());
}

// Does the same for a group that closes the sequence, independently of the start, so either edge
// can be rewritten alone.
void rewriteLineEndEdges(CRegexSequence &seq)
{
    if (!seq.empty() && seq.back()->kind == CRegexp::Group)
        rewriteGroupEnd(*seq.back());
}
