// Pairs in the text of an engine: brackets, #if chains and unclosed tags.

#include "view/viewmatch.h"

#include "engine/lineend.h"
#include "engine/narrowtext.h"
#include "engine/engineside.h"
#include "engine/enginetext.h"
#include "settings/colorrules.h"
#include "settings/colorstate.h"
#include "settings/displaytoken.h"
#include "settings/typerules.h"

#include <algorithm>
#include <bitset>
#include <cstdlib>
#include <vector>

namespace {

struct SBracketPair {
    char16_t open, close;
};
constexpr SBracketPair kPairs[] = {
    {0x0028, 0x0029},
    {0x005B, 0x005D},
    {0x007B, 0x007D},
    {0x2018, 0x2019},
    {0x201C, 0x201D},
    {0x3008, 0x3009},
    {0x300A, 0x300B},
    {0x300C, 0x300D},
    {0x300E, 0x300F},
    {0x3010, 0x3011},
    {0x3014, 0x3015},
    {0xFF08, 0xFF09},
    {0xFF3B, 0xFF3D},
    {0xFF5B, 0xFF5D},
};

// The text of a line without its newline.
bool lineContent(const CEngineLines &engine, int line, const char16_t *&text, int &length)
{
    const QStringView content = engine.lineContent(line);
    text = content.utf16();
    length = int(content.size());
    return !content.isNull();
}

// The same for a walk over lines: a line held in one byte is read from the
// walk's copy of its units.
bool lineContent(const CEngineLines &engine, int line, const char16_t *&text, int &length, CUnitWindow &window)
{
    int len = 0;
    const QChar *t = engine.getLineText(line, len);
    length = CNarrowText::lengthWithoutLineEnd(t, len);
    text = t ? reinterpret_cast<const char16_t *>(window.read(t, length)) : nullptr;
    return t != nullptr;
}

// What the bracket scan knows at a unit: code, inside a string, inside a
// block comment or inside a line comment, and which of those runs (spans
// are numbered as they are entered, so that two strings differ).
enum EScanMode : int { ScanCode = 0, ScanString = 1, ScanBlockComment = 2, ScanLineComment = 3 };

struct SScanState {
    int mode = ScanCode;
    char16_t quote = 0;
    int span = 0;
};

struct SScanRules {
    // The rules of a type for a bracket: strings count only for brackets up
    // to U+00FF.
    SScanRules(const CTypeRules *type, char16_t bracket)
        : ts(type), singleQuotes(type && type->bools[TB::snglQuoteStr]),
          escapes(type && type->bools[TB::stringEscBackslash]), strings(bracket <= 0xFF)
    {
        collectRuleUnits();
    }

    const CTypeRules *ts = nullptr;
    bool singleQuotes = false;
    bool escapes = false;
    bool strings = true;  // brackets above U+00FF: strings are not recognised
    // The units a comment's begin or end string can start with, so that the
    // rules are asked only there (a regular-expression rule can start
    // anywhere: then every unit is asked).
    bool anyBegin = false;
    std::bitset<65536> beginUnits, endUnits;
    bool mayBegin(char16_t c) const { return anyBegin || beginUnits[c]; }
    bool mayEnd(char16_t c) const { return endUnits[c]; }

    void collectRuleUnits()
    {
        if (!ts)
            return;
        auto add = [](std::bitset<65536> &set, const QString &text, bool ignoreCase) {
            if (text.isEmpty())
                return;
            const QChar c = text[0];
            set.set(c.unicode());
            if (ignoreCase) {
                set.set(c.toLower().unicode());
                set.set(c.toUpper().unicode());
            }
        };
        for (const auto &r : ts->ruleLists[1]) {
            const auto *lc = static_cast<const CStgLineComment *>(r.get());
            if (!lc)
                continue;
            if (lc->isRegex || lc->startText.isEmpty())
                anyBegin = true;
            else
                add(beginUnits, lc->startText, lc->ignoreCase);
        }
        for (const auto &r : ts->ruleLists[2]) {
            const auto *bc = static_cast<const CStgBlockComment *>(r.get());
            if (!bc)
                continue;
            if (bc->beginText.isEmpty())
                anyBegin = true;
            add(beginUnits, bc->beginText, bc->ignoreCase);
            add(endUnits, bc->endText, bc->ignoreCase);
        }
    }
};

// Scans one line from `from` to `to` (exclusive), calling visit(i, state)
// for every unit that is text of its run (not a quote or a comment's begin
// or end string). visit returns false to stop the scan.
template <typename Visit>
bool scanLine(const SScanRules &r, const char16_t *t, int len, int to, SScanState &st, Visit &&visit)
{
    int i = 0;
    to = std::min(to, len);
    while (i < to) {
        const char16_t c = t[i];
        switch (st.mode) {
        case ScanCode: {
            int n = 0;
            uint32_t colour = 0;
            const bool may = r.mayBegin(c);
            if (may && r.ts && r.ts->matchLineComment(t, t + i, t + len, i + 1, colour, n, 0) && n > 0) {
                st.mode = ScanLineComment;
                ++st.span;
                i += n;
                continue;
            }
            if (may && r.ts && r.ts->matchBlockCommentBegin(t + i, t + len, n, colour, 0) < 15 && n > 0) {
                st.mode = ScanBlockComment;
                ++st.span;
                i += n;
                continue;
            }
            if (r.strings && (c == u'"' || (c == u'\'' && r.singleQuotes))) {
                // A quote opens a string only when it is closed on the line.
                bool closed = false;
                for (int k = i + 1; k < len; ++k) {
                    if (r.escapes && t[k] == u'\\') {
                        ++k;
                        continue;
                    }
                    if (t[k] == c) {
                        closed = true;
                        break;
                    }
                }
                if (closed) {
                    st.mode = ScanString;
                    st.quote = c;
                    ++st.span;
                    ++i;
                    continue;
                }
            }
            break;
        }
        case ScanString:
            if (r.escapes && c == u'\\') {
                i += 2;
                continue;
            }
            if (c == st.quote) {
                st.mode = ScanCode;
                ++i;
                continue;
            }
            break;
        case ScanBlockComment: {
            int n = 0;
            if (r.mayEnd(c) && r.ts && r.ts->matchBlockCommentEnd(t + i, t + len, n) && n > 0) {
                st.mode = ScanCode;
                i += n;
                continue;
            }
            break;
        }
        default:
            break;
        }
        if (!visit(i, st))
            return false;
        ++i;
    }
    return true;
}

// A string or a line comment does not continue on the next line.
void endLine(SScanState &st)
{
    if (st.mode == ScanString || st.mode == ScanLineComment)
        st.mode = ScanCode;
}

SScanState lineStartState(CEditEngine &engine, int line)
{
    CEngineText &side = *engineSide<CEngineText>(&engine);
    SScanState st;
    if (line > 1 && colorStatesKept(side.typeSettings())) {
        computeColorStatesUpTo(engine, line);
        if (side.getLineColorState(line) & ColorStateBit::BlockComment)
            st.mode = ScanBlockComment;
    }
    return st;
}

bool inactivePreprocessing(const CEngineLines &lines)
{
    return lines.typeSettings() && typeValuesOf(lines.typeSettings())->bools[TB::ifCmntoutColor];
}

// The partner of a bracket before pos in the run `at`, walking back: the
// start line up to pos, then each earlier line down to firstLine (lines of
// inactive #if branches passed over when asked), each line's candidates
// collected in one forward pass and taken from the last to the first. A
// string, a line comment or a block comment that began on the start line
// ends the search with that line; a block comment that was already open at
// the line's start goes on upwards while it lasts. `reached` is the last
// line looked at.
bool searchBackward(CEditEngine &engine, const SScanRules &rules, const SScanState &at, char16_t self, char16_t other,
                    STextPos &pos, int firstLine, bool skipInactive, int &reached)
{
    CEngineText &side = *engineSide<CEngineText>(&engine);
    int depth = 1;
    std::vector<int> candidates;
    // On the start line the run is the start's own; on earlier lines it is
    // code, or the block comment still open at the line's end.
    int runSpan = at.span;
    auto sameRun = [&](const SScanState &s) { return s.mode == at.mode && (at.mode == ScanCode || s.span == runSpan); };
    auto collect = [&](const char16_t *lt, int ll, int to, SScanState s) {
        candidates.clear();
        scanLine(rules, lt, ll, to, s, [&](int i, const SScanState &cs) {
            if (sameRun(cs) && (lt[i] == self || lt[i] == other))
                candidates.push_back(i);
            return true;
        });
    };
    auto take = [&](const char16_t *lt) {
        for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
            if (lt[*it] == self)
                ++depth;
            else if (--depth == 0)
                return *it;
        }
        return -1;
    };
    const char16_t *t = nullptr;
    int len = 0;
    lineContent(side, pos.line, t, len);
    reached = pos.line;
    collect(t, len, pos.offset, lineStartState(engine, pos.line));
    if (const int i = take(t); i >= 0) {
        pos.offset = i;
        return true;
    }
    // Only code and a comment open since an earlier line go on upwards.
    const bool comment = at.mode == ScanBlockComment && at.span == 0;
    if (at.mode != ScanCode && !comment)
        return false;
    CUnitWindow window;
    for (int line = pos.line - 1; line >= firstLine; --line) {
        if (!comment && skipInactive && getIfdefStateFull(engine, line).isInactive())
            continue;
        reached = line;
        const char16_t *lt = nullptr;
        int ll = 0;
        lineContent(side, line, lt, ll, window);
        const SScanState lineStart = lineStartState(engine, line);
        if (comment) {
            SScanState endState = lineStart;
            scanLine(rules, lt, ll, ll, endState, [](int, const SScanState &) { return true; });
            if (endState.mode != ScanBlockComment)
                return false;
            runSpan = endState.span;
        }
        collect(lt, ll, ll, lineStart);
        if (const int i = take(lt); i >= 0) {
            pos = STextPos(line, i);
            return true;
        }
        if (comment && runSpan != 0)
            return false;  // the comment began on this line
    }
    return false;
}

}  // namespace

int firstBracketIn(const QChar *text, int from, int end)
{
    // Each bracket is searched for with Qt's vectorised search, each only
    // up to the nearest one found so far: a long line without brackets is
    // read once per bracket, never unit by unit against the whole table.
    int best = end;
    for (const SBracketPair &p : kPairs)
        for (const char16_t u : {p.open, p.close}) {
            if (best <= from)
                return best;
            const qsizetype i = QStringView(text + from, best - from).indexOf(QChar(u));
            if (i >= 0)
                best = from + int(i);
        }
    return best < end ? best : -1;
}

bool bracketPairOf(char16_t unit, char16_t &open, char16_t &close)
{
    for (const SBracketPair &p : kPairs)
        if (p.open == unit || p.close == unit) {
            open = p.open;
            close = p.close;
            return true;
        }
    return false;
}

const QChar *directiveAfterHash(const QChar *text, const QChar *end, int &leadingBlanks)
{
    leadingBlanks = 0;
    const QChar *p = text;
    while (p < end && (*p == QLatin1Char(' ') || *p == QLatin1Char('\t')))
        ++p;
    leadingBlanks = int(p - text);
    if (p >= end || *p != QLatin1Char('#'))
        return nullptr;
    ++p;
    while (p < end && (*p == QLatin1Char(' ') || *p == QLatin1Char('\t')))
        ++p;
    return p;
}

int directiveKindOf(const QChar *text, const QChar *end)
{
    int blanks = 0;
    const QChar *p = directiveAfterHash(text, end, blanks);
    if (!p)
        return DirectiveNone;
    const QStringView rest(p, end - p);
    if (rest.startsWith(u"if"))
        return DirectiveIf;
    if (rest.startsWith(u"else"))
        return DirectiveElse;
    if (rest.startsWith(u"elif"))
        return DirectiveElif;
    if (rest.startsWith(u"endif"))
        return DirectiveEndif;
    return DirectiveNone;
}

bool opensDirectiveBlock(const QChar *text, int length)
{
    if (!text)
        return false;
    const int kind = directiveKindOf(text, text + lengthWithoutLineEnd(text, length));
    return kind == DirectiveIf || kind == DirectiveElse || kind == DirectiveElif;
}

bool isElseDirectiveLine(const QChar *text, const QChar *end)
{
    const int k = directiveKindOf(text, end);
    return k == DirectiveElse || k == DirectiveElif;
}

bool readIdentifier(const QChar *first, const QChar *last, QString &out)
{
    out.clear();
    auto letter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_'; };
    if (first >= last || !letter(first->unicode()))
        return false;
    const QChar *p = first;
    while (p < last && (letter(p->unicode()) || (p->unicode() >= u'0' && p->unicode() <= u'9')))
        ++p;
    out = QString(first, p - first).toLower();
    return true;
}

bool findMatchingBracket(CEditEngine &engine, STextPos &pos, char16_t open, char16_t close, bool backward,
                         int lineLimit)
{
    CEngineText &side = *engineSide<CEngineText>(&engine);
    const int lines = side.lineCount();
    if (pos.line < 1 || pos.line > lines)
        return false;
    const char16_t *t = nullptr;
    int len = 0;
    if (!lineContent(side, pos.line, t, len) || pos.offset < 0 || pos.offset >= len)
        return false;
    const char16_t self = backward ? close : open;
    const char16_t other = backward ? open : close;
    if (t[pos.offset] != self)
        return false;
    // Far pairs (and far failures) are remembered until the text changes.
    const bool cached = lineLimit <= 0;
    if (cached) {
        for (const auto &rec : side.bracketPairs()) {
            if (rec.first == pos) {
                if (rec.second.line <= 0)
                    return false;
                pos = rec.second;
                return true;
            }
            if (rec.second == pos && rec.second.line > 0) {
                pos = rec.first;
                return true;
            }
        }
    }
    constexpr int kFarLines = 500;
    const STextPos start = pos;
    auto remember = [&](bool found, int reachedLine) {
        if (cached && std::abs(reachedLine - start.line) >= kFarLines)
            side.addBracketPair(start, found ? pos : STextPos(0, 0));
        return found;
    };

    const SScanRules rules(typeRulesOf(side.typeSettings()), self);

    // The run the start bracket stands in.
    SScanState st = lineStartState(engine, pos.line);
    SScanState at;
    bool seen = false;
    scanLine(rules, t, len, len, st, [&](int i, const SScanState &s) {
        if (i == pos.offset) {
            at = s;
            seen = true;
            return false;
        }
        return true;
    });
    if (!seen)
        return false;  // the bracket is a quote or comment delimiter itself
    auto sameRun = [&](const SScanState &s) { return s.mode == at.mode && (at.mode == ScanCode || s.span == at.span); };

    // Lines in an inactive #if branch are passed over unless the start
    // line itself lies in one.
    const bool skipInactive = inactivePreprocessing(side) && !getIfdefStateFull(engine, pos.line).isInactive();
    const int firstLine = lineLimit > 0 ? std::max(1, pos.line - lineLimit) : 1;
    const int lastLine = lineLimit > 0 ? std::min(lines, pos.line + lineLimit) : lines;

    if (!backward) {
        int depth = 1;
        int found = -1;
        bool left = false;
        SScanState s = lineStartState(engine, pos.line);
        scanLine(rules, t, len, len, s, [&](int i, const SScanState &cs) {
            if (i <= pos.offset)
                return true;
            if (!sameRun(cs)) {
                if (at.mode != ScanCode) {
                    left = true;
                    return false;
                }
                return true;
            }
            if (t[i] == self)
                ++depth;
            else if (t[i] == other && --depth == 0) {
                found = i;
                return false;
            }
            return true;
        });
        if (found >= 0) {
            pos.offset = found;
            return true;
        }
        // A string or a line comment ends with its line.
        if (left || at.mode == ScanString || at.mode == ScanLineComment)
            return false;
        endLine(s);
        SIfdefWalk walk;
        if (skipInactive)
            walk = getIfdefStateWalk(engine, pos.line);
        CUnitWindow window;
        for (int line = pos.line + 1; line <= lastLine; ++line) {
            if (skipInactive) {
                continueIfdefStateWalk(engine, walk, line);
                if (walk.state.isInactive())
                    continue;
            }
            const char16_t *lt = nullptr;
            int ll = 0;
            lineContent(side, line, lt, ll, window);
            scanLine(rules, lt, ll, ll, s, [&](int i, const SScanState &cs) {
                if (!sameRun(cs)) {
                    if (at.mode != ScanCode) {
                        left = true;
                        return false;
                    }
                    return true;
                }
                if (lt[i] == self)
                    ++depth;
                else if (lt[i] == other && --depth == 0) {
                    found = i;
                    return false;
                }
                return true;
            });
            if (found >= 0) {
                pos = STextPos(line, found);
                return remember(true, line);
            }
            if (left)
                return remember(false, line);
            endLine(s);
        }
        return remember(false, lastLine);
    }

    // Backward: each line's candidates are collected in one forward pass,
    // then taken from the last to the first.
    int reached = pos.line;
    const bool found = searchBackward(engine, rules, at, self, other, pos, firstLine, skipInactive, reached);
    return remember(found, reached);
}

bool findOpeningBracketBefore(CEditEngine &engine, STextPos &pos, char16_t open, char16_t close, int lineLimit)
{
    CEngineText &side = *engineSide<CEngineText>(&engine);
    // The position after a final line end stands on a line of its own.
    const bool afterEnd = pos.line == side.lineCount() + 1 && pos.line > 1 && pos.offset == 0;
    const int line = afterEnd ? pos.line - 1 : pos.line;
    if (line < 1 || line > side.lineCount() || pos.offset < 0)
        return false;
    const char16_t *t = nullptr;
    int len = 0;
    if (!lineContent(side, line, t, len))
        return false;
    const int offset = afterEnd ? len : std::min(pos.offset, len);
    const SScanRules rules(typeRulesOf(side.typeSettings()), close);
    // The run the closing bracket would stand in.
    SScanState at = lineStartState(engine, line);
    scanLine(rules, t, len, offset, at, [](int, const SScanState &) { return true; });
    if (afterEnd)
        endLine(at);
    if (at.mode == ScanLineComment)
        return false;
    const bool skipInactive = inactivePreprocessing(side) && !getIfdefStateFull(engine, line).isInactive();
    const int firstLine = lineLimit > 0 ? std::max(1, line - lineLimit) : 1;
    int reached = line;
    STextPos p(line, offset);
    if (!searchBackward(engine, rules, at, close, open, p, firstLine, skipInactive, reached))
        return false;
    pos = p;
    return true;
}

bool findMatchingConditional(CEditEngine &engine, bool backward, STextPos &pos, int lineLimit)
{
    CEngineText &side = *engineSide<CEngineText>(&engine);
    const int lines = side.lineCount();
    if (pos.line < 1 || pos.line > lines)
        return false;
    const int step = backward ? -1 : 1;
    const int stop = backward ? (lineLimit > 0 ? std::max(1, pos.line - lineLimit) : 1)
                              : (lineLimit > 0 ? std::min(lines, pos.line + lineLimit) : lines);
    int depth = 1;
    for (int line = pos.line + step; backward ? line >= stop : line <= stop; line += step) {
        int len = 0;
        const QChar *t = side.getLineText(line, len);
        if (!t)
            continue;
        const int kind = directiveKindOf(t, t + len);
        if (kind == DirectiveNone)
            continue;
        bool hit = false;
        if (kind == DirectiveElse || kind == DirectiveElif) {
            hit = depth == 1;
        } else if (kind == (backward ? DirectiveIf : DirectiveEndif)) {
            if (depth == 1)
                hit = true;
            else
                --depth;
        } else {
            ++depth;
        }
        if (hit) {
            int blanks = 0;
            directiveAfterHash(t, t + len, blanks);
            pos = STextPos(line, blanks);
            return true;
        }
    }
    return false;
}

bool findUnclosedTag(CEditEngine &engine, STextPos &pos)
{
    CEngineText &side = *engineSide<CEngineText>(&engine);
    if (pos.line < 1 || pos.line > side.lineCount())
        return false;
    std::vector<QString> stack;
    bool inTag = false;     // a '>' was passed since the last tag
    bool emptyTag = false;  // the tag being walked through ends in "/>"
    bool startedOnEndTag = false;
    int line = pos.line;
    const char16_t *t = nullptr;
    int len = 0;
    lineContent(side, line, t, len);
    int i = std::min(pos.offset, len - 1);
    if (i >= 1 && t[i] == u'/' && t[i - 1] == u'<')
        startedOnEndTag = true;
    // The type's block comments are walked over from their end string back
    // to their begin string.
    struct SCommentRule {
        QString begin, end;
        Qt::CaseSensitivity cs;
    };
    std::vector<SCommentRule> comments;
    if (const CTypeRules *ts = typeRulesOf(side.typeSettings())) {
        for (const auto &r : ts->ruleLists[2]) {
            const auto *bc = static_cast<const CStgBlockComment *>(r.get());
            if (bc && !bc->beginText.isEmpty() && !bc->endText.isEmpty())
                comments.push_back(
                    {bc->beginText, bc->endText, bc->ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive});
        }
    }
    auto endsAt = [](const char16_t *text, int at, const QString &what, Qt::CaseSensitivity cs) {
        const int n = int(what.size());
        return at + 1 >= n && QStringView(text + at + 1 - n, n).compare(what, cs) == 0;
    };
    // From just before a comment's end string at (line, i) back to the unit
    // before its begin string; false when the text starts first.
    auto skipComment = [&](const SCommentRule &rule) {
        i -= int(rule.end.size());
        for (;;) {
            for (; i >= 0; --i) {
                if (endsAt(t, i, rule.begin, rule.cs)) {
                    i -= int(rule.begin.size());
                    return true;
                }
            }
            if (--line < 1)
                return false;
            lineContent(side, line, t, len);
            i = len - 1;
        }
    };
    for (;;) {
        for (; i >= 0; --i) {
            const SCommentRule *comment = nullptr;
            for (const SCommentRule &rule : comments) {
                if (endsAt(t, i, rule.end, rule.cs)) {
                    comment = &rule;
                    break;
                }
            }
            if (comment) {
                if (!skipComment(*comment))
                    return false;
                ++i;  // the loop's step
                continue;
            }
            const char16_t c = t[i];
            if (c == u'>') {
                const char16_t before = i > 0 ? t[i - 1] : 0;
                if (before == u'%' || before == u'?' || before == u'-')
                    continue;
                if (before == u'/') {
                    emptyTag = true;
                    if (i >= 2 && t[i - 2] == u'<')
                        stack.emplace_back();
                    continue;
                }
                inTag = true;
                continue;
            }
            if (c != u'<')
                continue;
            const char16_t next = i + 1 < len ? t[i + 1] : 0;
            if (next == u'!' || next == u'%' || next == u'?')
                continue;
            QString name;
            if (next == u'/') {
                if (readIdentifier(
                        reinterpret_cast<const QChar *>(t + i + 2), reinterpret_cast<const QChar *>(t + len), name)) {
                    stack.push_back(name);
                    inTag = false;
                }
                continue;
            }
            if (!readIdentifier(
                    reinterpret_cast<const QChar *>(t + i + 1), reinterpret_cast<const QChar *>(t + len), name))
                continue;
            if (emptyTag) {
                emptyTag = false;
                inTag = false;
                continue;
            }
            if (!inTag)
                return false;  // the position lies inside a start tag
            inTag = false;
            if (stack.empty()) {
                pos = STextPos(line, i);
                return true;
            }
            if (stack.back() == name) {
                stack.pop_back();
                if (stack.empty() && startedOnEndTag) {
                    pos = STextPos(line, i);
                    return true;
                }
            }
        }
        if (--line < 1)
            return false;
        lineContent(side, line, t, len);
        i = len - 1;
    }
}
