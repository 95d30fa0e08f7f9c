// The display tokenizer.

#include "settings/displaytoken.h"

#include "engine/charwidth.h"
#include "settings/colorrules.h"
#include "settings/linkmatch.h"
#include "settings/typerules.h"

namespace {

inline bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
inline bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}
inline bool isWordChar(char16_t c)
{
    return isAsciiLetter(c) || isDigit(c) || c == u'_';
}
inline bool isControl(char16_t c)
{
    return c < 0x20;
}
inline bool isC1(char16_t c)
{
    return c >= 0x80 && c <= 0x9F;
}
inline bool isBraille(char16_t c)
{
    return c >= 0x2800 && c <= 0x28FF;
}
constexpr char16_t kIdeographicSpace = 0x3000;

// Control characters drawn as their letter (character + 0x40).
const char16_t kControlLetters[] = u"@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_";
const char16_t kTabMarkOn[] = u">";
const char16_t kBlank[] = u" ";
const char16_t kZenMarkOn[] = u"\u25A1";
const char16_t kZenMarkOff[] = u"  ";

// A character reference and its two drawn forms. The compact form is one unit long. The padded
// form fills the room of the source text: "&quot;" has six characters and six padded units, and
// the four units for "&nbsp;" are counted as six columns.
struct SEntity {
    const char16_t *name;  // after '&'
    int nameLength;
    const char16_t *compact;
    const char16_t *padded;
    int paddedLength;
    bool nbsp;
};
const SEntity kEntities[] = {
    {u"quot;", 5, u"\"", u"  \"   ", 6, false},
    {u"nbsp;", 5, u" ", u" \u25A1\u25A1 ", 4, true},
    {u"amp;", 4, u"&", u"  &  ", 5, false},
    {u"lt;", 3, u"<", u"  < ", 4, false},
    {u"gt;", 3, u">", u" >  ", 4, false},
};

// The word must be given in lower case, since just the text is folded. A letter or digit right
// after it spoils the match: "script" is found in "SCRIPT>" but not in "scripts".
bool asciiWordAtCi(const char16_t *p, const char16_t *end, const char *word)
{
    for (; *word; ++word, ++p) {
        if (p >= end)
            return false;
        char16_t c = *p;
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + 32);
        if (c != char16_t(*word))
            return false;
    }
    return !(p < end && (isAsciiLetter(*p) || isDigit(*p)));
}

}  // namespace

const char *displayTokenKindName(EDisplayTokenKind kind)
{
    switch (kind) {
    case EDisplayTokenKind::Plain:
        return "plain";
    case EDisplayTokenKind::Tab:
        return "tab";
    case EDisplayTokenKind::Control:
        return "control";
    case EDisplayTokenKind::ZenSpace:
        return "zenspace";
    case EDisplayTokenKind::C1Control:
        return "c1";
    case EDisplayTokenKind::Braille:
        return "braille";
    case EDisplayTokenKind::Inactive:
        return "inactive";
    case EDisplayTokenKind::Number:
        return "number";
    case EDisplayTokenKind::String:
        return "string";
    case EDisplayTokenKind::Highlight:
        return "highlight";
    case EDisplayTokenKind::Comment:
        return "comment";
    case EDisplayTokenKind::Link:
        return "link";
    case EDisplayTokenKind::Tag:
        return "tag";
    case EDisplayTokenKind::Entity:
        return "entity";
    }
    return "?";
}

CDisplayTokenizer::CDisplayTokenizer(const CTypeRules &ts) : m_ts(ts)
{
    // m_mayStart has to hold each unit at which a rule or a built-in token can begin.
    // nextDisplayToken() and run() skip the matching for units outside it, so one that is missing
    // would pass as ordinary text.
    m_ts.addRuleStarts(m_mayStart);
    // Control characters, C1 controls, Braille and the ideographic space
    // are tokens of their own.
    m_mayStart.addRange(0, 0x1F);
    m_mayStart.addRange(0x80, 0x9F);
    m_mayStart.addRange(0x2800, 0x28FF);
    m_mayStart.add(kIdeographicSpace);
    // Strings, numbers, tags and their end, sections, entities and URLs.
    for (char16_t c : u"\"'0123456789<>?%&hfm")
        m_mayStart.add(c);
    readLinkTags();
}

void CDisplayTokenizer::readLinkTags()
{
    // Read again by beginLine(), so a changed link tag takes effect with the next line and the
    // tokenizer need not be rebuilt.
    m_linkTagFirst[0] = linkTagFirstCharacter(false);
    m_linkTagFirst[1] = linkTagFirstCharacter(true);
    // A tag that changed leaves its old first unit in the set: asking the
    // rules there once too often changes no token.
    m_mayStart.add(m_linkTagFirst[0]);
    m_mayStart.add(m_linkTagFirst[1]);
}

// Resets what belongs to a single line. colorState, blockCommentRule and ifdefState are left as
// they are, because they carry the state over from the line before.
void CDisplayTokenizer::beginLine()
{
    readLinkTags();
    lineFlags = 0;
    column = 1;
    columnBase = 0;
    m_pendingLength = 0;
}

// Continues the same line in a new part. Rules and tab stops use the logical column, which is
// column + columnBase: with a base of 80 the part begins at logical column 81. The line flags and
// a pending rest stay, so a string or a cut token goes on across the parts.
void CDisplayTokenizer::beginPart(int base)
{
    column = 1;
    columnBase = base;
}

void CDisplayTokenizer::endLine()
{
    // The directive mark holds for one line. Clearing the line flags also ends a line comment or
    // string, whereas an open block comment, tag or section stays in colorState for the next line.
    colorState &= uint16_t(~ColorStateBit::Directive);
    lineFlags = 0;
    m_pendingLength = 0;
}

// Runs through a whole line just for its effect on the states; the tokens themselves are dropped.
// The check on pos ends the loop should a token use up no text.
void CDisplayTokenizer::tokenizeLine(const char16_t *lineStart, const char16_t *lineEnd)
{
    beginLine();
    const char16_t *pos = lineStart;
    while (pos < lineEnd) {
        const char16_t *before = pos;
        nextDisplayToken(lineStart, pos, lineEnd, lineEnd);
        if (pos <= before)
            break;
    }
    endLine();
}

int CDisplayTokenizer::context() const
{
    // A section can open inside a tag and leaves InTag set, so the section bits are tested first
    // and decide which rules apply there.
    if (colorState & ColorStateBit::PhpSection)
        return CTX_PHP;
    if (colorState & ColorStateBit::AspSection)
        return CTX_ASP;
    if (colorState & ColorStateBit::ScriptSection)
        return CTX_SCRIPT;
    if (colorState & ColorStateBit::InTag)
        return CTX_TAG;
    return CTX_NORMAL;
}

int CDisplayTokenizer::advanceColumn(int col, const char16_t *from, const char16_t *to) const
{
    for (const char16_t *p = from; p < to; ++p) {
        // nextTabStop() works on logical columns, hence the base is added before the call and
        // taken off again after it.
        if (*p == u'\t')
            col = m_ts.nextTabStop(col + columnBase) - columnBase;
        else
            col += isControl(*p) ? 1 : getCharWidth(*p);
    }
    return col;
}

// A quote opens a string when its partner stands on the same line; otherwise it stays ordinary
// text. With backslash escapes on, "a\"b" closes at its last quote, while "a\" has no closing
// quote and is no string.
bool CDisplayTokenizer::stringStartsAt(const char16_t *p, const char16_t *lineEnd) const
{
    const char16_t q = *p;
    if (q != u'"' && !(q == u'\'' && m_ts.bools[TB::snglQuoteStr]))
        return false;
    const bool esc = m_ts.bools[TB::stringEscBackslash];
    for (const char16_t *s = p + 1; s < lineEnd; ++s) {
        if (*s == q)
            return true;
        if (esc && *s == u'\\')
            ++s;
    }
    return false;
}

bool CDisplayTokenizer::tagStartAt(const char16_t *p, const char16_t *lineEnd) const
{
    // A letter must follow "<" or "</", so the comparison "a < b" starts no tag.
    if (*p != u'<' || p + 1 >= lineEnd)
        return false;
    if (isAsciiLetter(p[1]))
        return true;
    return p[1] == u'/' && p + 2 < lineEnd && isAsciiLetter(p[2]);
}

// Tells whether a section opens or closes at p, and changes the state just when apply is set, so
// that run() can look ahead first. consume is the length of the mark to step over; it stays 0 for
// "<script" and "</script", whose text is left to the tag colouring.
bool CDisplayTokenizer::sectionMarkAt(const char16_t *p, const char16_t *lineEnd, int &consume, bool apply)
{
    consume = 0;
    constexpr uint16_t sections = ColorStateBit::PhpSection | ColorStateBit::AspSection | ColorStateBit::ScriptSection;
    const char16_t c = *p;
    const char16_t d = p + 1 < lineEnd ? p[1] : 0;
    if (!(colorState & sections)) {
        if (c != u'<')
            return false;
        if (d == u'?' || d == u'%') {
            consume = 2;
            if (apply)
                colorState |= d == u'?' ? ColorStateBit::PhpSection : ColorStateBit::AspSection;
            return true;
        }
        if (asciiWordAtCi(p + 1, lineEnd, "script")) {
            // The section must not begin inside the tag itself. The flag waits until run() meets
            // the closing ">" and turns it into ScriptSection there.
            if (apply)
                lineFlags |= DisplayLineFlag::ScriptTag;
            return true;
        }
        return false;
    }
    bool hit = false;
    if ((c == u'?' || c == u'%') && d == u'>') {
        consume = 2;
        hit = true;
    } else if (c == u'<' && d == u'/' && asciiWordAtCi(p + 2, lineEnd, "script")) {
        hit = true;
    }
    // Closing marks are not paired with their openers: "?>", "%>" and "</script" each clear all
    // three section bits.
    if (hit && apply)
        colorState &= uint16_t(~sections);
    return hit;
}

// Returns the index into kEntities, or -1. The name has to lie wholly before rangeEnd, since it is
// replaced as one token and cannot be cut; the comparison respects case and includes the
// semicolon.
int CDisplayTokenizer::entityAt(const char16_t *p, const char16_t *rangeEnd) const
{
    if (*p != u'&' || !showEntities || !m_ts.bools[TB::dispHTMLSpcChar])
        return -1;
    for (int i = 0; i < int(std::size(kEntities)); ++i) {
        const SEntity &e = kEntities[i];
        if (rangeEnd - (p + 1) < e.nameLength)
            continue;
        bool same = true;
        for (int k = 0; k < e.nameLength && same; ++k)
            same = p[1 + k] == e.name[k];
        if (same)
            return i;
    }
    return -1;
}

int CDisplayTokenizer::linkAt(const char16_t *p, const char16_t *lineEnd, bool inTag) const
{
    int len = 0;
    const char16_t c = *p;
    // Returns the link's length, 0 for none. URLs are left alone inside tags, but the tagged link
    // forms are still tried there.
    if (!inTag && (c == u'h' || c == u'f' || c == u'm') && matchUrlAt(p, lineEnd, len))
        return len;
    if ((c == m_linkTagFirst[0] || c == m_linkTagFirst[1]) && (c == u'[' || c == u'{' || c > 0x7F || !isWordChar(c))) {
        if (matchWikiLinkAt(p, lineEnd, len) || matchShellLinkAt(p, lineEnd, len))
            return len;
    }
    return 0;
}

// Remembers a token, or the rest of one, for the next call. The length counts source units from
// the place where the current token ends, so the caller must leave pos exactly there.
void CDisplayTokenizer::setPending(int length, uint32_t colour, bool bold, EDisplayTokenKind kind)
{
    lineFlags |= DisplayLineFlag::Pending;
    m_pendingLength = length;
    m_pendingColour = colour;
    m_pendingBold = bold;
    m_pendingKind = kind;
}

// Fills the one shared token, so the returned reference holds its values just until the next call.
// A columnAfter above 0 is the caller's own count of the new column; with 0 the columns from start
// to end are counted here.
const SDisplayToken &CDisplayTokenizer::finish(const char16_t *start, const char16_t *end, const char16_t *&pos,
                                               uint32_t colour, bool bold, EDisplayTokenKind kind, int columnAfter)
{
    m_tok.text = start;
    m_tok.length = int(end - start);
    m_tok.colour = colour;
    m_tok.bold = bold ? 1 : 0;
    m_tok.kind = kind;
    column = columnAfter > 0 ? columnAfter : advanceColumn(column, start, end);
    pos = end;
    return m_tok;
}

// Hands out the pending text piece by piece, with tabs as tokens of their own. Five pending units
// over "ab\tcd" come out as "ab" (3 left), the tab (2 left) and "cd" (0 left), which also drops
// the flag.
const SDisplayToken &CDisplayTokenizer::takePending(const char16_t *&pos, const char16_t *rangeEnd)
{
    if (*pos == u'\t') {
        if (--m_pendingLength <= 0)
            lineFlags &= uint16_t(~DisplayLineFlag::Pending);
        return charToken(pos);
    }
    const char16_t *e = pos;
    const char16_t *limit = pos + m_pendingLength;
    if (limit > rangeEnd)
        limit = rangeEnd;
    while (e < limit && *e != u'\t')
        ++e;
    m_pendingLength -= int(e - pos);
    if (m_pendingLength <= 0)
        lineFlags &= uint16_t(~DisplayLineFlag::Pending);
    return finish(pos, e, pos, m_pendingColour, m_pendingBold, m_pendingKind);
}

// Emits a matched text that may contain tabs or reach beyond the range. It is cut at the first of
// these and the rest is set pending: six units with four left in the range give a token of four
// and a rest of two in the same colour.
const SDisplayToken &CDisplayTokenizer::emitLine(const char16_t *start, const char16_t *&pos, int length,
                                                 uint32_t colour, bool bold, EDisplayTokenKind kind,
                                                 const char16_t *rangeEnd)
{
    const char16_t *end = start + length;
    const char16_t *cut = start;
    while (cut < end && cut < rangeEnd && *cut != u'\t')
        ++cut;
    if (cut < end) {
        setPending(int(end - cut), colour, bold, kind);
        // Nothing stands before the cut, so the first pending piece is returned at once instead of
        // an empty token.
        if (cut == start) {
            pos = start;
            return takePending(pos, rangeEnd);
        }
    }
    return finish(start, cut, pos, colour, bold, kind);
}

// Makes a token of a single source unit. The text may point to a replacement, and length then
// counts the units drawn rather than those used up, while pos moves on by one in each case.
const SDisplayToken &CDisplayTokenizer::charToken(const char16_t *&pos)
{
    const char16_t c = *pos;
    m_tok = SDisplayToken();
    m_tok.length = 1;
    const int32_t *ints = m_ts.ints;
    // Tab lies below 0x20 too, so it must be tested before the control characters; otherwise it
    // would be drawn as an inverted "I".
    if (c == u'\t') {
        m_tok.text = m_ts.bools[TB::viewTab] ? kTabMarkOn : kBlank;
        m_tok.colour = uint32_t(ints[TI::colorTab]);
        m_tok.kind = EDisplayTokenKind::Tab;
    } else if (isControl(c)) {
        m_tok.text = kControlLetters + c;
        m_tok.colour = uint32_t(ints[TI::colorChar]);
        m_tok.invert = 1;
        m_tok.kind = EDisplayTokenKind::Control;
    } else if (c == kIdeographicSpace) {
        const bool mark = m_ts.bools[TB::viewZenspc];
        m_tok.text = mark ? kZenMarkOn : kZenMarkOff;
        // Without the mark, two blanks fill the two columns of the wide space.
        m_tok.length = mark ? 1 : 2;
        m_tok.colour = uint32_t(ints[TI::colorZenSpace]);
        m_tok.kind = EDisplayTokenKind::ZenSpace;
    } else if (isC1(c)) {
        m_tok.text = kBlank;
        m_tok.colour = uint32_t(ints[TI::colorChar]);
        m_tok.kind = EDisplayTokenKind::C1Control;
    } else {
        m_tok.text = pos;
        m_tok.colour = uint32_t(ints[TI::colorChar]);
        m_tok.kind = EDisplayTokenKind::Braille;
    }
    column = advanceColumn(column, pos, pos + 1);
    ++pos;
    return m_tok;
}

// Collects string text up to the closing quote, a mark, a highlight or the end of the range. The
// kind of quote is kept in lineFlags, so after an interruption the next call, with opening false,
// goes on in the same string and colour.
const SDisplayToken &CDisplayTokenizer::stringToken(const char16_t *lineStart, const char16_t *start,
                                                    const char16_t *&pos, const char16_t *rangeEnd,
                                                    const char16_t *lineEnd, bool opening)
{
    const char16_t *q = start;
    if (opening) {
        lineFlags |= *q == u'"' ? DisplayLineFlag::DoubleQuote : DisplayLineFlag::SingleQuote;
        ++q;
    }
    const bool dbl = (lineFlags & DisplayLineFlag::DoubleQuote) != 0;
    const char16_t quote = dbl ? u'"' : u'\'';
    const uint32_t colour = uint32_t(m_ts.ints[dbl ? TI::colorDblQuote : TI::colorSglQuote]);
    const bool esc = m_ts.bools[TB::stringEscBackslash];
    while (q < rangeEnd) {
        const char16_t c = *q;
        if (c == quote) {
            ++q;
            lineFlags &= uint16_t(~(DisplayLineFlag::DoubleQuote | DisplayLineFlag::SingleQuote));
            break;
        }
        // The quote flag stays set here. The next call returns this character on its own and the
        // one after it resumes the string.
        if (isControl(c) || c == kIdeographicSpace)
            break;
        if (esc && c == u'\\') {
            q += (q + 1 < rangeEnd) ? 2 : 1;
            continue;
        }
        // A highlight may not begin in the middle of a word: in "foobar" a rule for "bar" is not
        // tried. The test against lineStart keeps q[-1] inside the line.
        if (m_mayStart.contains(c) && !(q > lineStart && isWordChar(q[-1]) && isWordChar(c))) {
            int len = 0;
            uint32_t hc = 0;
            bool bold = false;
            if (m_ts.matchHighlight(
                    q, lineEnd, column + columnBase + int(q - start), len, hc, bold, CTX_QUOTE, lineStart)) {
                // No string text precedes the highlight, so it is returned right away; otherwise
                // the text so far goes out first and the highlight follows as pending.
                if (q == start)
                    return emitLine(start, pos, len, hc, bold, EDisplayTokenKind::Highlight, rangeEnd);
                setPending(len, hc, bold, EDisplayTokenKind::Highlight);
                break;
            }
        }
        ++q;
    }
    return emitLine(start, pos, int(q - start), colour, false, EDisplayTokenKind::String, rangeEnd);
}

// Returns the token at pos and moves pos past the source it used. Tokens end at rangeEnd, but
// strings and rules are matched up to lineEnd, so one that crosses the range end is still
// recognised. At the end of the range the token is empty. The numbered steps depend on their
// order, as each relies on what the earlier ones have returned.
const SDisplayToken &CDisplayTokenizer::nextDisplayToken(const char16_t *lineStart, const char16_t *&pos,
                                                         const char16_t *rangeEnd, const char16_t *lineEnd)
{
    m_tok = SDisplayToken();
    if (!pos || pos >= rangeEnd) {
        m_tok.text = pos;
        return m_tok;
    }
    // 1. The rest of a cut token.
    if ((lineFlags & DisplayLineFlag::Pending) && m_pendingLength > 0)
        return takePending(pos, rangeEnd);
    lineFlags &= uint16_t(~DisplayLineFlag::Pending);

    const int32_t *ints = m_ts.ints;
    const uint8_t *bools = m_ts.bools;
    const char16_t *start = pos;
    const char16_t c = *pos;

    // 2. Base colour.
    uint32_t base = uint32_t(ints[TI::colorChar]);
    EDisplayTokenKind baseKind = EDisplayTokenKind::Plain;
    // Marks and highlights can split a line comment into several tokens, so the colour found at
    // its start is remembered for the later ones.
    if (lineFlags & DisplayLineFlag::LineComment) {
        base = m_lineCommentColour;
        baseKind = EDisplayTokenKind::Comment;
    } else if (colorState & ColorStateBit::BlockComment) {
        base = m_ts.blockCommentColor(blockCommentRule);
        baseKind = EDisplayTokenKind::Comment;
    } else if (colorState & ColorStateBit::InTag) {
        base = uint32_t(ints[TI::colorTag]);
        baseKind = EDisplayTokenKind::Tag;
    }

    // 3. Preprocessor directives and inactive text.
    if (!(colorState & ColorStateBit::BlockComment) && bools[TB::ifCmntoutColor]) {
        // A directive may change ifdefState once per line, so it is looked for at the line's first
        // unit and not again when a later part or token begins.
        if (pos == lineStart && column + columnBase == 1) {
            int kind = 0;
            int value = 0;
            if (classifyDirectiveLine(lineStart, lineEnd, defineMap, kind, value, bools[TB::evalIfdef] != 0)) {
                int len = 0;
                uint32_t col = 0;
                // A line that opens with a block comment is not taken as a directive. For a real
                // one the Directive bit keeps its own line out of the inactive colouring below,
                // until endLine() clears the bit.
                if (m_ts.matchBlockCommentBegin(lineStart, lineEnd, len, col, context()) == kNoBlockCommentRule) {
                    nextIfdefState(ifdefState, kind, value);
                    colorState |= ColorStateBit::Directive;
                }
            }
        }
        // Inactive text returns from this branch before the rules are tried, so a quote or a
        // comment opener in it leaves the colouring state unchanged.
        if (ifdefState.isInactive() && !(colorState & ColorStateBit::Directive)) {
            if (isControl(c) || c == kIdeographicSpace)
                return charToken(pos);
            const bool esc = bools[TB::stringEscBackslash];
            char16_t quote = 0;
            const char16_t *q = pos;
            while (q < rangeEnd && !isControl(*q) && *q != kIdeographicSpace) {
                if (quote) {
                    if (*q == quote)
                        quote = 0;
                    else if (esc && *q == u'\\' && q + 1 < rangeEnd && !isControl(q[1]))
                        ++q;
                } else if (*q == u'"' || *q == u'\'') {
                    quote = *q;
                }
                ++q;
            }
            return finish(start, q, pos, uint32_t(ints[TI::colorShIfComment]), false, EDisplayTokenKind::Inactive);
        }
    }

    // Steps 4 and 5 have to come before stringToken(): it stops at these characters at once and
    // would return an empty token.
    const bool inString = (lineFlags & (DisplayLineFlag::DoubleQuote | DisplayLineFlag::SingleQuote)) != 0;
    // 4. Control characters inside a string.
    if (inString && isControl(c))
        return charToken(pos);
    // 5. Ideographic space.
    if (c == kIdeographicSpace)
        return charToken(pos);

    // 6. Starts outside comments.
    const bool inComment = (lineFlags & DisplayLineFlag::LineComment) || (colorState & ColorStateBit::BlockComment);
    if (!inComment) {
        if (inString)
            return stringToken(lineStart, start, pos, rangeEnd, lineEnd, false);
        // InWord survives a cut at the end of the range. If "x12" is split after "x", the "12" in
        // the next part is therefore neither a number nor the start of a highlight.
        const bool midWord = (lineFlags & DisplayLineFlag::InWord) && isWordChar(c);
        if (!midWord)
            lineFlags &= uint16_t(~DisplayLineFlag::InWord);
        if (!m_mayStart.contains(c))
            return run(lineStart, start, pos, pos, rangeEnd, lineEnd, base, baseKind);
        const int ctx = context();
        const int logical = column + columnBase;
        int len = 0;
        uint32_t colour = 0;
        if (!midWord) {
            // 6.1 line comment
            if (m_ts.matchLineComment(lineStart, pos, lineEnd, logical, colour, len, ctx) && len > 0) {
                // The flag gives the remaining tokens of the line the comment colour. The run
                // resumes behind the opener, so that the opener's own text is not matched again.
                lineFlags |= DisplayLineFlag::LineComment;
                m_lineCommentColour = colour;
                return run(lineStart, start, pos + len, pos, rangeEnd, lineEnd, colour, EDisplayTokenKind::Comment);
            }
            // 6.2 number
            if (bools[TB::validNumColor] && isDigit(c)) {
                // Letters and digits join freely, as in 0x1F; "/" and ":" join when a digit
                // follows. So 2024/05/01 and 12:30 are one number each, "3:" ends before the colon
                // and 1.5 stops at the dot.
                const char16_t *q = pos + 1;
                for (;;) {
                    if (q < lineEnd && (isAsciiLetter(*q) || isDigit(*q)))
                        ++q;
                    else if (q + 1 < lineEnd && (*q == u'/' || *q == u':') && isDigit(q[1]))
                        q += 2;
                    else
                        break;
                }
                return emitLine(start,
                                pos,
                                int(q - start),
                                uint32_t(ints[TI::colorNumber]),
                                false,
                                EDisplayTokenKind::Number,
                                rangeEnd);
            }
        }
        // 6.3 string, highlight, block comment, sections and tags
        if (stringStartsAt(pos, lineEnd))
            return stringToken(lineStart, start, pos, rangeEnd, lineEnd, true);
        // The highlight is tried before the block comment, so where both match at one place the
        // highlight wins and no comment opens.
        bool bold = false;
        if (!midWord && m_ts.matchHighlight(pos, lineEnd, logical, len, colour, bold, ctx, lineStart) && len > 0)
            return emitLine(start, pos, len, colour, bold, EDisplayTokenKind::Highlight, rangeEnd);
        const int rule = m_ts.matchBlockCommentBegin(pos, lineEnd, len, colour, ctx);
        if (rule != kNoBlockCommentRule && len > 0) {
            colorState |= ColorStateBit::BlockComment;
            blockCommentRule = uint8_t(rule);
            return run(lineStart,
                       start,
                       pos + len,
                       pos,
                       rangeEnd,
                       lineEnd,
                       m_ts.blockCommentColor(rule),
                       EDisplayTokenKind::Comment);
        }
        // For "<script" sectionMarkAt() sets its flag and consumes nothing, so the tag test sees
        // the same "<". For "<?" two units are stepped over, and without a tag right behind them
        // the run goes on in the base colour.
        if (!(colorState & ColorStateBit::InTag)) {
            const char16_t *q = pos;
            int consume = 0;
            if (bools[TB::embededTag] && sectionMarkAt(q, lineEnd, consume, true))
                q += consume;
            if (bools[TB::htmlTag] && q < rangeEnd && tagStartAt(q, lineEnd)) {
                colorState |= ColorStateBit::InTag;
                return run(lineStart,
                           start,
                           q + 1,
                           pos,
                           rangeEnd,
                           lineEnd,
                           uint32_t(ints[TI::colorTag]),
                           EDisplayTokenKind::Tag);
            }
            if (q > pos)
                return run(lineStart, start, q, pos, rangeEnd, lineEnd, base, baseKind);
        }
    }

    if (!m_mayStart.contains(c))
        return run(lineStart, start, pos, pos, rangeEnd, lineEnd, base, baseKind);
    // 7. The character itself: marks, control characters and links.
    if (isControl(c) || isC1(c) || isBraille(c))
        return charToken(pos);
    // Comments get here as well, so a URL in a comment becomes a link. One in a string does not,
    // because step 6 has already returned.
    if (const int len = linkAt(pos, lineEnd, (colorState & ColorStateBit::InTag) != 0))
        return emitLine(start, pos, len, uint32_t(ints[TI::colorLink]), false, EDisplayTokenKind::Link, rangeEnd);

    // 8. HTML entity.
    const int entity = entityAt(pos, rangeEnd);
    if (entity >= 0) {
        const SEntity &e = kEntities[entity];
        const bool compact = bools[TB::dispHTMLspchCmp] != 0;
        m_tok.text = compact ? e.compact : e.padded;
        m_tok.length = compact ? 1 : e.paddedLength;
        m_tok.colour = uint32_t(e.nbsp ? ints[TI::colorZenSpace] : ints[TI::colorHTMLspch]);
        m_tok.bold = e.nbsp ? 0 : 1;
        m_tok.box = (e.nbsp && !compact) ? 1 : 0;
        m_tok.kind = EDisplayTokenKind::Entity;
        // The column follows what is drawn, pos follows the source: "&amp;" takes one column
        // compact and five padded, while pos moves on by five units either way.
        column += compact ? 1 : 1 + e.nameLength;
        pos += 1 + e.nameLength;
        return m_tok;
    }

    // 9. A run of ordinary characters.
    return run(lineStart, start, pos, pos, rangeEnd, lineEnd, base, baseKind);
}

// Gathers text of one colour from start. The part before q is already accepted, and matching
// resumes at q. The run ends before a unit where something else begins, but it includes the end of
// a block comment or the ">" of a tag and changes the state there.
const SDisplayToken &CDisplayTokenizer::run(const char16_t *lineStart, const char16_t *start, const char16_t *q,
                                            const char16_t *&pos, const char16_t *rangeEnd, const char16_t *lineEnd,
                                            uint32_t colour, EDisplayTokenKind kind)
{
    const uint8_t *bools = m_ts.bools;
    const bool validNum = bools[TB::validNumColor] != 0;
    const bool htmlTag = bools[TB::htmlTag] != 0;
    const bool embedded = bools[TB::embededTag] != 0;
    if (q > rangeEnd) {
        // An opening text cut by the end of the range: its rest follows.
        setPending(int(q - rangeEnd), colour, false, kind);
        return finish(start, rangeEnd, pos, colour, false, kind);
    }
    int col = advanceColumn(column, start, q) + columnBase;  // logical column at q
    while (q < rangeEnd) {
        const char16_t c = *q;
        // Inside a word nothing is matched, so rules apply at word starts and not to a word's
        // tail. Word characters count as one column each.
        if (lineFlags & DisplayLineFlag::InWord) {
            if (isWordChar(c)) {
                ++col;
                ++q;
                continue;
            }
            lineFlags &= uint16_t(~DisplayLineFlag::InWord);
        }
        if (!m_mayStart.contains(c)) {
            // Nothing begins here: the character joins the run, and so do
            // those after it up to one that may begin something or a word.
            if (isAsciiLetter(c) || c == u'_') {
                lineFlags |= DisplayLineFlag::InWord;
                ++col;
                ++q;
                continue;
            }
            const char16_t *e = q + 1;
            while (e < rangeEnd && !m_mayStart.contains(*e) && !isAsciiLetter(*e) && *e != u'_')
                ++e;
            // Control characters are in m_mayStart, so no tab can be in this stretch and the plain
            // width is enough.
            col += getRangeWidth(q, e);
            q = e;
            continue;
        }
        if (isControl(c) || isC1(c) || isBraille(c))
            break;
        const bool inBlock = (colorState & ColorStateBit::BlockComment) != 0;
        const bool inLine = (lineFlags & DisplayLineFlag::LineComment) != 0;
        const bool inTag = (colorState & ColorStateBit::InTag) != 0;
        const int ctx = context();
        int len = 0;
        uint32_t hc = 0;
        bool bold = false;
        // These tests merely end the run; the next call reaches step 6 at the same unit and
        // changes the state there. A kind of start handled there but left out here would be
        // swallowed by the run.
        if (!inBlock && !inLine) {
            if ((c == u'"' || c == u'\'') && stringStartsAt(q, lineEnd))
                break;
            if (validNum && isDigit(c))
                break;
            if (m_ts.matchLineComment(lineStart, q, lineEnd, col, hc, len, ctx) && len > 0)
                break;
            if (m_ts.matchBlockCommentBegin(q, lineEnd, len, hc, ctx) != kNoBlockCommentRule && len > 0)
                break;
            if (!inTag && htmlTag && tagStartAt(q, lineEnd))
                break;
        }
        if (c == kIdeographicSpace)
            break;
        if (inBlock) {
            // The end is tested before the highlights, so a highlight rule matching at the same
            // place cannot keep the comment open. The closing text stays in this run and its
            // colour.
            if (m_ts.matchBlockCommentEndOf(q, lineEnd, len, blockCommentRule) && len > 0) {
                col = advanceColumn(col - columnBase, q, q + len) + columnBase;
                q += len;
                colorState &= uint16_t(~ColorStateBit::BlockComment);
                blockCommentRule = kNoBlockCommentRule;
                break;
            }
            if (m_ts.matchHighlight(q, lineEnd, col, len, hc, bold, CTX_BLOCKCMT, lineStart) && len > 0) {
                // The match is kept as pending, so the next call returns it without matching
                // again. If q is still at start, it is handed out at the bottom of this method
                // instead.
                setPending(len, hc, bold, EDisplayTokenKind::Highlight);
                break;
            }
        } else if (inLine) {
            if (m_ts.matchHighlight(q, lineEnd, col, len, hc, bold, CTX_LINECMT, lineStart) && len > 0) {
                setPending(len, hc, bold, EDisplayTokenKind::Highlight);
                break;
            }
        } else if (m_ts.matchHighlight(q, lineEnd, col, len, hc, bold, ctx, lineStart) && len > 0) {
            setPending(len, hc, bold, EDisplayTokenKind::Highlight);
            break;
        }
        if ((len = linkAt(q, lineEnd, inTag)) > 0) {
            setPending(len, uint32_t(m_ts.ints[TI::colorLink]), false, EDisplayTokenKind::Link);
            break;
        }
        if (inTag && c == u'>') {
            ++col;
            ++q;
            // The ">" is taken into the run first and so keeps the tag colour. A waiting script
            // tag becomes a section here, which means its attributes were still matched in the tag
            // context.
            colorState &= uint16_t(~ColorStateBit::InTag);
            if (lineFlags & DisplayLineFlag::ScriptTag) {
                lineFlags &= uint16_t(~DisplayLineFlag::ScriptTag);
                colorState |= ColorStateBit::ScriptSection;
            }
            break;
        }
        if (embedded && !inBlock && !inLine) {
            int consume = 0;
            if (sectionMarkAt(q, lineEnd, consume, false)) {
                // In mid-run the mark is just looked at, since applying it now would make the next
                // call read it under the changed state. It is applied once it stands at the start
                // of a run.
                if (q != start)
                    break;
                sectionMarkAt(q, lineEnd, consume, true);
                if (consume > 0) {
                    q += consume;
                    col += consume;
                    continue;
                }
            }
        }
        if (isAsciiLetter(c) || c == u'_') {
            lineFlags |= DisplayLineFlag::InWord;
            ++col;
            ++q;
            continue;
        }
        // At start itself step 8 has already ruled an entity out.
        if (q != start && entityAt(q, rangeEnd) >= 0)
            break;
        col = c == u'\t' ? m_ts.nextTabStop(col) : col + getCharWidth(c);
        ++q;
    }
    // The loop keeps col at q, so the run's columns need not be counted again.
    int columnAfter = col - columnBase;
    if (q > rangeEnd) {
        setPending(int(q - rangeEnd), colour, false, kind);
        q = rangeEnd;
        columnAfter = 0;
    }
    // Either a highlight or link was found at the first unit and is handed out now, or one unit is
    // taken so that the caller's loop moves on.
    if (q == start) {
        if ((lineFlags & DisplayLineFlag::Pending) && m_pendingLength > 0)
            return takePending(pos, rangeEnd);
        q = start + 1;  // never an empty token
        columnAfter = 0;
    }
    return finish(start, q, pos, colour, false, kind, columnAfter);
}

// Returns 0 at the end, 1 for a word of ASCII letters, digits and underscores, and 4 for a symbol,
// after skipping blanks and tabs. A symbol is one unit except for the pair "::", so "a::b" gives
// "a", "::" and "b".
int nextWordToken(const char16_t *&pos, const char16_t *end, QString &out)
{
    out.clear();
    while (pos < end && (*pos == u' ' || *pos == u'\t'))
        ++pos;
    if (pos >= end)
        return 0;
    const char16_t *s = pos;
    if (isWordChar(*pos)) {
        while (pos < end && isWordChar(*pos))
            ++pos;
        out = QString::fromUtf16(s, pos - s);
        return 1;
    }
    if (*pos == u':' && pos + 1 < end && pos[1] == u':')
        pos += 2;
    else
        ++pos;
    out = QString::fromUtf16(s, pos - s);
    return 4;
}

// Other white space, such as the ideographic space, does not count here.
bool isSpaceOrNewline(char16_t c)
{
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}
