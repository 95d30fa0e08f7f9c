// Cursor motions to a partner: brackets, #if-chain lines and tags, and the
// word motions that step over a parenthesised group.

#include "view/viewcursor.h"

#include "engine/enginetext.h"
#include "engine/strutil.h"
#include "settings/typerules.h"
#include "view/viewlinemgr.h"
#include "view/viewmatch.h"

#include <cstring>
#include <algorithm>
#include <vector>

// Moves the caret from a directive line, tag or bracket to its partner. A caret position is turned
// into a logical one through the line manager, the search runs over the engine's text, and the hit
// is mapped back to the layout. Only the end-tag search is written out here; the others call
// finder functions and handle the caret around them. The word motions at the end reuse the pair
// jumps to treat a parenthesised group as one step. The direction flag is shared by all cursors
// and outlives a single jump.
bool CViewCursor::conditionalBackward = false;

namespace {

bool startsWithNoCase(const QChar *p, const QChar *end, const char *word)
{
    // Only the text is upper-cased, so the word must be given in capitals. Text shorter than the
    // word fails at the end check before it is read.
    for (; *word; ++word, ++p)
        if (p >= end || p->toUpper() != QLatin1Char(*word))
            return false;
    return true;
}

// The word (ignoring case) stands whole at p: no identifier character follows.
bool startsWithWordNoCase(const QChar *p, const QChar *end, const char *word)
{
    if (!startsWithNoCase(p, end, word))
        return false;
    const QChar *after = p + std::strlen(word);
    // "END" at the end of the content or before a space is whole, "ENDIF" and "END_X" are not. A
    // unit of 128 or above counts as a boundary.
    return after >= end || !(after->unicode() == u'_' || (after->unicode() < 128 && isAsciiAlnum(after->unicode())));
}

bool isTagNameStart(QChar c)
{
    return c.unicode() < 128 && isAsciiAlnum(c.unicode());
}

}  // namespace

bool CViewCursor::jumpToMatchingBracket(char16_t open, char16_t close, bool backward, int lineLimit)
{
    CEditEngine *e = lineMgr ? lineMgr->getEngine() : nullptr;
    if (!e)
        return false;
    const STextPos start = logicalPos();
    // The search works on a logical copy, so a failed one leaves the caret in place.
    STextPos p = start;
    if (!findMatchingBracket(*e, p, open, close, backward, lineLimit))
        return false;
    moveToPos(lineMgr->toLayout(p));
    // A partner hidden in a closed fold: the cursor shows where it maps to.
    return logicalPos() == p;
}

// The caret stays put; pos is both input and result, and is written only on success.
bool CViewCursor::jumpToMatchingConditional(bool backward, SLayoutPos &pos, int lineLimit)
{
    CEditEngine *e = lineMgr ? lineMgr->getEngine() : nullptr;
    if (!e)
        return false;
    STextPos p = lineMgr->toLogical(pos);
    if (!findMatchingConditional(*e, backward, p, lineLimit))
        return false;
    pos = lineMgr->toLayout(p);
    return true;
}

bool CViewCursor::jumpToMatchingTagStart(int l, int o)
{
    CEditEngine *e = lineMgr ? lineMgr->getEngine() : nullptr;
    if (!e)
        return false;
    STextPos p = lineMgr->toLogical(SLayoutPos(l, o));
    if (!findUnclosedTag(*e, p))
        return false;
    moveToLogical(p);
    return true;
}

// Keeps a stack of open element names whose bottom entry is the start tag at the given offset. In
// <a><b></b></a> the stack grows to a, b; </b> cuts it back to a, and </a> then matches the
// bottom, which ends the search. Names compare case-sensitively, and the scan may run to the last
// line.
bool CViewCursor::findMatchingEndTag(int l, int o)
{
    const CEngineText *e = lineMgr ? lineMgr->engineText() : nullptr;
    if (!e)
        return false;
    const CTypeRules *ts = typeRulesOf(e->typeSettings());
    const STextPos p = lineMgr->toLogical(SLayoutPos(l, o));
    std::vector<QString> stack;
    bool inTag = false;
    bool inComment = false;
    int rule = 0;
    for (int line = p.line; line <= e->lineCount(); ++line) {
        const QStringView content = e->lineContent(line);
        const QChar *text = content.data();
        if (!text)
            continue;
        const QChar *end = text + content.size();
        const char16_t *t = reinterpret_cast<const char16_t *>(text);
        const int n = int(end - text);
        int i = line == p.line ? p.offset : 0;
        while (i < n) {
            int skip = 0;
            if (inComment) {
                // The comment state and the rule that opened it live outside the line loop, so a
                // comment can span lines and is closed by its own rule.
                if (ts && ts->matchBlockCommentEndOf(t + i, t + n, skip, rule) && skip > 0) {
                    inComment = false;
                    i += skip;
                } else {
                    ++i;
                }
                continue;
            }
            const char16_t c = t[i];
            const char16_t next = i + 1 < n ? t[i + 1] : 0;
            // The forms <%, <? and <! are not elements; they fall through to the comment test
            // below.
            if (c == u'<' && next != u'%' && next != u'?' && next != u'!') {
                QString name;
                if (next == u'/') {
                    readIdentifier(text + i + 2, end, name);
                    // Looks from the innermost element outwards, so elements left open inside are
                    // dropped: with div, p, br open, </p> finds index 1 and leaves only div. An
                    // end tag that matches nothing open ends the search.
                    int k = int(stack.size()) - 1;
                    while (k >= 0 && stack[std::size_t(k)] != name)
                        --k;
                    if (k == 0) {
                        moveToLogical(STextPos(line, i));
                        return true;
                    }
                    if (k < 0)
                        return false;
                    stack.resize(std::size_t(k));
                    inTag = true;
                    i += 2;
                } else {
                    if (readIdentifier(text + i + 1, end, name))
                        stack.push_back(name);
                    inTag = true;
                    ++i;
                }
                continue;
            }
            if (c == u'>' && inTag) {
                const char16_t before = i > 0 ? t[i - 1] : 0;
                // A '>' that ends %>, ?> or !> inside a tag does not close that tag, so the real
                // '>' is still awaited.
                if (before != u'%' && before != u'?' && before != u'!') {
                    if (before == u'/') {
                        if (!stack.empty())
                            stack.pop_back();
                        if (stack.empty())
                            return false;  // the start tag was an empty element
                    }
                    inTag = false;
                    ++i;
                    continue;
                }
            }
            uint32_t colour = 0;
            // 15 means that no comment begins here, which is also the result without type rules.
            const int r = ts ? ts->matchBlockCommentBegin(t + i, t + n, skip, colour, 0) : 15;
            if (r < 15 && skip > 0) {
                inComment = true;
                rule = r;
                i += skip;
                continue;
            }
            ++i;
        }
    }
    return false;
}

bool CViewCursor::jumpToPair(int lineLimit, bool onlyAtCursor, bool *wasDirective)
{
    const QChar *text = nullptr, *end = nullptr;
    if (!lineMgr || !lineMgr->getEngine() || !cursorLineContent(text, end))
        return false;
    // #if-chain lines: the place of the cursor on the line does not matter.
    const int kind = lineMgr->isSegmentStart(line) ? directiveKindOf(text, end) : DirectiveNone;
    if (kind != DirectiveNone) {
        // #if turns the direction forward and #endif backward; the lines between keep it, so
        // repeated jumps run down the chain and then back up.
        if (kind == DirectiveIf)
            conditionalBackward = false;
        else if (kind == DirectiveEndif)
            conditionalBackward = true;
        // Set before the search, so it holds even when no partner is found. It is never cleared
        // here; the caller must initialise it.
        if (wasDirective)
            *wasDirective = true;
        SLayoutPos p = pos();
        if (!jumpToMatchingConditional(conditionalBackward, p, lineLimit))
            return false;
        moveToPos(p);
        return true;
    }
    const int n = int(end - text);
    // Tags.
    if (offset >= 0 && offset + 1 < n && text[offset] == QLatin1Char('<')) {
        const QChar next = text[offset + 1];
        if (next == QLatin1Char('/') && offset + 2 < n && isTagNameStart(text[offset + 2])) {
            // The '/' is passed, not the '<'. When a tag search fails, the bracket search below
            // still gets its turn.
            if (jumpToMatchingTagStart(line, offset + 1))
                return true;
        } else if (isTagNameStart(next)) {
            if (findMatchingEndTag(line, offset))
                return true;
        }
    }
    // BEGIN and END (whole words) have no partner.
    const QChar *s = text;
    while (s < end && (*s == QLatin1Char(' ') || *s == QLatin1Char('\t')))
        ++s;
    const int wordStart = int(s - text);
    // Without this, a caret on the keyword would go on to the first bracket behind it. With BEGIN
    // at column offset 2, offsets 2 to 6 are refused.
    if (startsWithWordNoCase(s, end, "BEGIN") && offset >= wordStart && offset < wordStart + 5)
        return false;
    if (startsWithWordNoCase(s, end, "END") && offset >= wordStart && offset < wordStart + 3)
        return false;
    // Brackets: the first one from the cursor on.
    const int from = std::max(0, offset);
    if (from >= n)
        return false;
    const int i = firstBracketIn(text, from, onlyAtCursor ? from + 1 : n);
    char16_t open = 0, close = 0;
    if (i < 0 || !bracketPairOf(text[i].unicode(), open, close))
        return false;
    // A bracket jump can move the caret and still return false for a folded partner; the copy
    // keeps this caret unmoved then.
    CViewCursor copy = *this;
    copy.moveTo(line, i);
    if (!copy.jumpToMatchingBracket(open, close, text[i].unicode() == close, lineLimit))
        return false;
    moveToPos(copy.pos());
    return true;
}

bool CViewCursor::skipCallBack()
{
    CViewCursor copy = *this;
    if (!copy.wordStartBack() || copy.getChar() != u')')
        return false;
    moveToPos(copy.pos());
    // The result is ignored: without a partner the caret stays on the ')' and the motion still
    // counts as done.
    jumpToMatchingBracket(u'(', u')', true, 0);
    return true;
}

bool CViewCursor::wordBackwardOverParens()
{
    const SLayoutPos old = pos();
    wordBackward(1, false);
    // When the word step changes lines, the caret keeps its new place although false is returned.
    if (pos() == old || line != old.line)
        return false;
    const QChar *text = nullptr, *end = nullptr;
    if (cursorLineText(text, end)) {
        // Takes the ')' nearest to the old position among the units stepped over. In "f(x) y" from
        // offset 5, a step back to 3 finds the ')' there and goes on to the '(' at 1.
        for (int i = old.offset - 1; i >= offset && i >= 0; --i)
            if (text + i < end && text[i] == QLatin1Char(')')) {
                moveTo(line, i);
                jumpToPair(0, false);
                break;
            }
    }
    return true;
}

bool CViewCursor::wordForwardStopAtParen()
{
    // Starting on a '(' first skips its group; a partner on another line ends the motion there
    // with false.
    if (getChar() == u'(') {
        const int l = line;
        jumpToPair(0, true);
        if (line != l)
            return false;
    }
    const SLayoutPos start = pos();
    const QChar *text = nullptr, *end = nullptr;
    int paren = -1;
    if (cursorLineText(text, end)) {
        for (int i = start.offset; text + i < end; ++i)
            if (text[i] == QLatin1Char('(')) {
                paren = i;
                break;
            }
    }
    wordForward(1, false, true, true);
    // Pulls the caret back when the step went past the first '(': in "foo (x)" from 0, landing on
    // 5 becomes 4. On a '(' without a partner the caret therefore stays put, still with true.
    if (paren >= 0 && (line != start.line || offset > paren))
        moveTo(start.line, paren);
    return true;
}
