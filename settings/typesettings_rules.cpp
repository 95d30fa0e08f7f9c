// Type settings: colouring-rule lists, outline headings, the colour dialog
// record and values by setting name.

#include "settings/typesettings.h"
#include "settings/typebyname.h"

#include "engine/asciichar.h"
#include "engine/charwidth.h"
#include "settings/colorrules.h"
#include "settings/displaymetrics.h"
#include "settings/typecolorrecord.h"
#include "settings/unitset.h"

#include <algorithm>

// ---- rule lists ----

CTypeRules::CTypeRules() = default;
CTypeRules::~CTypeRules() = default;

// The rules are tried in list order and the first match wins, so the order of ruleLists[1] is its
// priority. The outputs are written only on a match; on false the caller's color and length stay
// as they were.
bool CTypeRules::matchLineComment(const char16_t *lineStart, const char16_t *pos, const char16_t *end, int column,
                                  uint32_t &color, int &length, int context) const
{
    for (const auto &r : ruleLists[1]) {
        if (!r)
            continue;
        // The cast rests on setItemList(), which passes the list's index to makeStgItem(): list 0
        // is read as CStgHighlight, 1 as CStgLineComment and 2 as CStgBlockComment. A rule of
        // another kind put into a list would break every method here that casts.
        const auto *lc = static_cast<const CStgLineComment *>(r.get());
        int len = 0;
        if (lc->matchAt(lineStart, pos, end, column, len, context)) {
            color = lc->color;
            length = len;
            return true;
        }
    }
    return false;
}

int CTypeRules::matchBlockCommentBegin(const char16_t *pos, const char16_t *end, int &length, uint32_t &color,
                                       int context) const
{
    const auto &list = ruleLists[2];
    // Only rules 0 to 14 are tried, because 15 is the return value for "no block comment begins
    // here" and must not also be the index of a match. The result is the number that
    // blockCommentColor(), matchBlockCommentEndOf() and findBlockCommentEnd() take as n.
    for (size_t n = 0; n < list.size() && n < 15; ++n) {
        // An empty slot is stepped over but still counts, so n remains the true index into the
        // list.
        if (!list[n])
            continue;
        const auto *bc = static_cast<const CStgBlockComment *>(list[n].get());
        int len = 0;
        if (bc->matchBegin(pos, end, len, context)) {
            length = len;
            color = bc->color;
            return int(n);
        }
    }
    return 15;
}

uint32_t CTypeRules::blockCommentColor(int n) const
{
    // A number without a rule, such as a negative one or one past the end of the list, gives the
    // type's colorChar value instead of failing.
    if (n < 0 || size_t(n) >= ruleLists[2].size() || !ruleLists[2][n])
        return ints[TI::colorChar];
    return ruleLists[2][n]->color;
}

bool CTypeRules::matchBlockCommentEnd(const char16_t *pos, const char16_t *end, int &length) const
{
    // Accepts the end mark of whichever rule fits first, without regard to the rule that opened
    // the comment. Use matchBlockCommentEndOf() when the opening rule is known.
    for (const auto &r : ruleLists[2]) {
        if (r && static_cast<const CStgBlockComment *>(r.get())->matchEnd(pos, end, length))
            return true;
    }
    return false;
}

bool CTypeRules::matchBlockCommentEndOf(const char16_t *pos, const char16_t *end, int &length, int n) const
{
    if (n < 0 || size_t(n) >= ruleLists[2].size() || !ruleLists[2][n])
        return false;
    return static_cast<const CStgBlockComment *>(ruleLists[2][n].get())->matchEnd(pos, end, length);
}

const char16_t *CTypeRules::findBlockCommentEnd(const char16_t *first, const char16_t *last, int n) const
{
    int len = 0;
    // Tries each position in turn and returns where the end mark starts, not where it stops. Its
    // length is dropped, so a caller that needs it asks matchBlockCommentEndOf() at the returned
    // position. The result is last when no mark is found, when the range is empty or when n has no
    // rule.
    for (const char16_t *p = first; p < last; ++p) {
        if (matchBlockCommentEndOf(p, last, len, n))
            return p;
    }
    return last;
}

bool CTypeRules::matchHighlight(const char16_t *pos, const char16_t *end, int column, int &length, uint32_t &color,
                                bool &bold, int context, const char16_t *lineStart) const
{
    for (const auto &r : ruleLists[0]) {
        if (!r)
            continue;
        const auto *hl = static_cast<const CStgHighlight *>(r.get());
        int len = 0;
        bool b = false;
        // An empty match is refused, so a true result always covers at least one unit and a caller
        // that moves on by length makes progress. Without a lineStart, pos itself is taken as the
        // start of the line.
        if (hl->matchAt(pos, end, lineStart ? lineStart : pos, column, len, b, context) && len > 0) {
            length = len;
            color = hl->color;
            bold = b;
            return true;
        }
    }
    return false;
}

// Merges the start units of all three lists into the set, which is added to and not cleared first.
void CTypeRules::addRuleStarts(CUnitSet &set) const
{
    for (const auto &r : ruleLists[0]) {
        if (r)
            static_cast<const CStgHighlight *>(r.get())->addStartUnits(set);
    }
    for (const auto &r : ruleLists[1]) {
        if (r)
            static_cast<const CStgLineComment *>(r.get())->addStartUnits(set);
    }
    for (const auto &r : ruleLists[2]) {
        if (r)
            static_cast<const CStgBlockComment *>(r.get())->addStartUnits(set);
    }
}

void CTypeRules::setItemList(int n, const QStringList &texts)
{
    // n selects both the list and the class of the rules made for it. The old rules are destroyed
    // here, so pointers to them must not be kept across the call.
    if (n < 0 || n > 2)
        return;
    ruleLists[n].clear();
    for (const QString &t : texts)
        ruleLists[n].push_back(makeStgItem(n, t));
}

QStringList CTypeRules::itemTexts(int n) const
{
    QStringList out;
    if (n < 0 || n > 2)
        return out;
    // Empty slots are left out, so the result can be shorter than the list and a position in it
    // need not be the rule's index.
    for (const auto &r : ruleLists[n]) {
        if (r)
            out.append(r->ruleText);
    }
    return out;
}

void CTypeRules::copyColorsTo(STypeColorRecord &record) const
{
    // The whole number array is copied, not just the colours, so takeColorsFrom() also overwrites
    // settings such as sizes and spacing.
    std::copy(std::begin(ints), std::end(ints), record.ints);
    for (int k = 0; k < 3; ++k)
        record.ruleTexts[k] = itemTexts(k);
}

void CTypeRules::takeColorsFrom(const STypeColorRecord &record)
{
    std::copy(std::begin(record.ints), std::end(record.ints), ints);
    for (int k = 0; k < 3; ++k)
        setItemList(k, record.ruleTexts[k]);
    // The font and the column lists are derived data and are rebuilt once the values are in place.
    createFont();
    parseTabPositions();
    parseVertKeisenCols();
}

// ---- outline headings ----

void CTypeRules::compileOutlineHeadings()
{
    for (SOutlineHeading &h : outlineHeadings) {
        // The old pattern is dropped for every heading, so one whose kind has changed doesn't keep
        // a stale one. Run this again after changing outlineHeadings: matchOutlineHeading() skips
        // a heading of kind 3 that has no compiled pattern.
        h.compiled.reset();
        if (h.kind == 3)
            h.compiled = CRulePattern::compile(h.pattern, false, true);
    }
}

namespace {

const char16_t *matchListEntry(const char16_t *p, const char16_t *end, const QStringList &entries)
{
    for (const QString &e : entries) {
        const qsizetype n = e.size();
        // An empty entry would match anywhere without consuming text, and the length check keeps
        // std::equal() inside the range. The first fitting entry wins, not the longest, so a
        // longer entry must stand before its own beginning.
        if (n == 0 || end - p < n)
            continue;
        if (std::equal(p, p + n, reinterpret_cast<const char16_t *>(e.utf16())))
            return p + n;
    }
    return nullptr;
}

// Matches a sequence-number pattern at p; the end of the match or null.
const char16_t *matchSeqPattern(const QString &pattern, const char16_t *p, const char16_t *end,
                                const QStringList &prefixes, const QStringList &postfixes, const char16_t *&numStart,
                                const char16_t *&numEnd)
{
    numStart = numEnd = nullptr;
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = pattern[i].unicode();
        const char16_t next = i + 1 < n ? pattern[i + 1].unicode() : 0;
        // '*' makes the prefix optional and '+' demands one. With prefix "(" and postfix ")", the
        // pattern "+1+ " reads "(12) Intro" as prefix "(", number "12", postfix ")" and one blank.
        // The returned end is at "Intro", and numStart to numEnd covers "12".
        if ((c == u'*' || c == u'+') && next == u'1') {
            const char16_t *q = matchListEntry(p, end, prefixes);
            if (q)
                p = q;
            else if (c == u'+')
                return nullptr;
            continue;  // the '1' comes next
        }
        if (c == u'1') {
            if (p >= end)
                return nullptr;
            const char16_t d = *p;
            if (!((d >= u'0' && d <= u'9') || (d >= 0xFF10 && d <= 0xFF19)))
                return nullptr;
            // Set at the first number only, while numEnd moves with every number: pattern "1.1" on
            // "2.3" yields the range "2.3".
            if (!numStart)
                numStart = p;
            ++p;
            // The first digit may be full-width, but the digits after it must be ASCII.
            while (p < end && *p >= u'0' && *p <= u'9')
                ++p;
            numEnd = p;
            if (next == u'*' || next == u'+') {
                const char16_t *q = matchListEntry(p, end, postfixes);
                if (q)
                    p = q;
                else if (next == u'+')
                    return nullptr;
                // The sign after '1' is used up here. In "1*1" the '*' therefore belongs to the
                // first number as its postfix mark and is not read again as a prefix mark for the
                // second.
                ++i;
            }
            continue;
        }
        if (c == u' ') {
            if (p >= end || !isSpaceOrTab(*p))
                return nullptr;
            while (p < end && isSpaceOrTab(*p))
                ++p;
            continue;
        }
        if (p >= end || *p != c)
            return nullptr;
        ++p;
    }
    return p;
}

}  // namespace

const SOutlineHeading *CTypeRules::matchOutlineHeading(const char16_t *line, const char16_t *end, SOutlineMatch &result,
                                                       int skipRegex) const
{
    result = SOutlineMatch();
    if (!line || line > end)
        return nullptr;
    const char16_t *text = line;
    while (text < end && isSpaceOrTab(*text))
        ++text;
    static const QStringList none;
    // Without global settings both lists are empty: optional prefixes and postfixes are passed
    // over, and patterns that demand one cannot match.
    const QStringList &prefixes = global ? global->seqNumPrefixList : none;
    const QStringList &postfixes = global ? global->seqNumPostfixList : none;
    const char16_t *bestEnd = nullptr;
    for (size_t i = 0; i < outlineHeadings.size(); ++i) {
        const SOutlineHeading &h = outlineHeadings[i];
        const char16_t *e = nullptr;
        const char16_t *ns = nullptr, *ne = nullptr;
        if (h.kind == 1) {
            const qsizetype n = h.pattern.size();
            if (n > 0 && end - text >= n
                && std::equal(text, text + n, reinterpret_cast<const char16_t *>(h.pattern.utf16())))
                e = text + n;
        } else if (h.kind == 2) {
            e = matchSeqPattern(h.pattern, text, end, prefixes, postfixes, ns, ne);
        } else if (h.kind == 3) {
            if (skipRegex || !h.compiled)
                continue;
            // Regular expressions see the line from its start, leading blanks included, while
            // kinds 1 and 2 are compared after those blanks.
            const int len = h.compiled->matchAt(line, line, end);
            if (len >= 0)
                e = line + len;
        }
        // The match that ends furthest wins, and on a tie the earlier heading. For "## Title" the
        // patterns "#" and "##" end after one and two units, so "##" is chosen in either order.
        // The stored rule points into outlineHeadings and is valid only until that list changes.
        if (e && (!bestEnd || e > bestEnd)) {
            bestEnd = e;
            result.matchEnd = e;
            result.numberStart = ns;
            result.numberEnd = ne;
            result.ruleIndex = int(i);
            result.rule = &h;
        }
    }
    if (!result.rule)
        return nullptr;
    const char16_t *a = result.matchEnd;
    while (a < end && isSpaceOrTab(*a))
        ++a;
    result.afterBlanks = a;
    return result.rule;
}

int CTypeRules::outlineHeadingLevel(const char16_t *line, const char16_t *end) const
{
    SOutlineMatch m;
    const SOutlineHeading *h = matchOutlineHeading(line, end, m, 0);
    return h ? h->level : 0;
}

int CTypeRules::parseOutlineHeading(const char16_t *line, const char16_t *end, QString &marker, QString &heading) const
{
    marker.clear();
    heading.clear();
    SOutlineMatch m;
    const SOutlineHeading *h = matchOutlineHeading(line, end, m, 0);
    if (!h)
        return 0;
    auto str = [](const char16_t *a, const char16_t *b) {
        return b > a ? QString(reinterpret_cast<const QChar *>(a), b - a) : QString();
    };
    marker = str(line, m.matchEnd);
    if (h->kind == 3 && !h->headingTemplate.isEmpty() && h->compiled) {
        // expand() is given only the template and works from the state matchAt() leaves in the
        // pattern, so the match is run again on this line just before it.
        h->compiled->matchAt(line, line, end);
        heading = h->compiled->expand(h->headingTemplate);
    } else {
        heading = str(m.afterBlanks, end);
    }
    // Trailing white space goes, including a line break if the caller's range contains one.
    while (!heading.isEmpty() && heading.back().isSpace())
        heading.chop(1);
    return h->level;
}

bool typeBoolByName(const CTypeSettings *ts, const QString &name)
{
    // A null type and an unknown name both read as false, so the caller can't tell them from a
    // switch that is off.
    const int n = ts ? CTypeSettings::boolIndex(name) : -1;
    return n >= 0 && ts->bools[n] != 0;
}

int typeEnumByName(const CTypeSettings *ts, const QString &name, int fallback)
{
    const int n = CTypeSettings::enumIndex(name);
    return ts && n >= 0 ? ts->getEnum(n) : fallback;
}

int typeIntByName(const CTypeSettings *ts, const QString &name, int fallback)
{
    return ts && CTypeSettings::intIndex(name) >= 0 ? ts->getIntByName(name) : fallback;
}

QString typeStringByName(const CTypeSettings *ts, const QString &name, const QString &fallback)
{
    return ts && CTypeSettings::stringIndex(name) >= 0 ? ts->getStringByName(name) : fallback;
}

char16_t cellSeparatorOf(const CTypeSettings *ts)
{
    const char16_t c = ts ? ts->cellSeparator() : u',';
    // A stored separator of 0 counts as unset, so callers always get a usable character.
    return c ? c : u',';
}
