/*
 * Turns a search text into a scan routine and runs it over ranges of UTF-16 text: forwards,
 * backwards from a limit, or at one position. setPattern and setWordList choose the routine and
 * keep it in matchRoutine; the find methods call through that pointer and leave the hit in
 * matchBegin and matchEnd, with group texts in program. Those two pointers point into the caller's
 * text and last no longer than it does. A plain regular expression is first set up without its
 * automaton, so code that uses program directly must call ensureProgram before. Replacement
 * templates are expanded here too, from the matched text and the groups of the last search.
 */
#include "search/programpattern.h"
#include "search/replacetemplate.h"
#include "search/searchpattern.h"

#include "engine/charclass.h"
#include "engine/hexdigit.h"

#include <algorithm>
#include <cstring>

using namespace zn_search;

namespace {

// Gives end itself when no line end follows, so the result may be compared with end but must not
// be read without a check.
const char16_t *lineTextEndOf(const char16_t *p, const char16_t *end)
{
    while (p < end && !isNewlineChar(*p))
        ++p;
    return p;
}

// End of the range's text: before a final CR LF, LF or CR.
const char16_t *rangeTextEnd(const char16_t *first, const char16_t *last)
{
    // At most one line end is taken off: "ab" CR LF gives "ab", while "ab" LF LF still keeps the
    // first LF.
    if (last > first && last[-1] == 10) {
        --last;
        if (last > first && last[-1] == 13)
            --last;
    } else if (last > first && last[-1] == 13) {
        --last;
    }
    return last;
}

// The place between a CR and its LF is no line start. In "a" CR LF "b", offset 2 fails and offset
// 3 passes. A CR that ends the range does count, and the test of p against e comes first so that
// *p is not read there.
bool atLineStartPos(const char16_t *p, const char16_t *s, const char16_t *e)
{
    if (p <= s)
        return true;
    if (p[-1] == 10)
        return true;
    return p[-1] == 13 && (p >= e || *p != 10);
}

}  // namespace

CSearchPattern::CSearchPattern() = default;
CSearchPattern::~CSearchPattern() = default;

// The assignment runs setPattern on this new object, which reads m_keyValid before writing it, so
// the members need their initial values from the class.
CSearchPattern::CSearchPattern(const CSearchPattern &other)
{
    *this = other;
}

// Compiles the other object's pattern again instead of copying compiled state: currentSkipTable
// points into the object's own skipTables, and a copied pointer would refer to the other object's
// storage. The match is not carried over.
CSearchPattern &CSearchPattern::operator=(const CSearchPattern &other)
{
    if (this == &other)
        return *this;
    matchBegin = matchEnd = nullptr;
    program.countedChar = other.program.countedChar;
    program.lineCounter = other.program.lineCounter;
    // The word list is tested before length because a word list search overwrites pattern and
    // length with the word it is scanning, so they do not describe the whole list.
    if (!other.words.empty() && other.matchRoutine == &CSearchPattern::routineWordList) {
        setWordList(other.words);
    } else if (other.length > 0) {
        setPattern(
            reinterpret_cast<const char16_t *>(other.pattern.constData()), int(other.pattern.size()), other.flags);
    } else {
        m_keyValid = false;
        errorCode = 0;
        errorText.clear();
        matchRoutine = nullptr;
        pattern.clear();
        length = 0;
        flags = other.flags;
        program.clear();
    }
    // Copied last, since the setters above reset both error fields.
    errorCode = other.errorCode;
    errorText = other.errorText;
    return *this;
}

namespace {

// A regular expression of characters that all stand for themselves, found
// without folding or word conditions: no operator, escape or anchor, no
// line end, NUL or surrogate (a regular expression steps over pairs whole).
bool isPlainRegexText(const char16_t *text, int len, uint32_t fl)
{
    if (fl & (FlagFoldingMask | FlagWordStart | FlagWordEnd))
        return false;
    // The array ends with a NUL that the search below leaves out by its "- 1"; NUL in the text has
    // its own test.
    static const char16_t meta[] = u".[]*+?{}|^$\\()";
    for (int i = 0; i < len; ++i) {
        const char16_t u = text[i];
        if (u == 0 || u == u'\r' || u == u'\n' || (u >= 0xD800 && u <= 0xDFFF)
            || std::char_traits<char16_t>::find(meta, sizeof(meta) / sizeof(char16_t) - 1, u))
            return false;
    }
    return true;
}

}  // namespace

// Repeating the last successful call costs no compile. The key holds the text, the flags and the
// two switches fastScans and literalFastPath, because those switches also decide which routine
// compile picks; a new setting that affects the choice must join the key.
bool CSearchPattern::setPattern(const char16_t *text, int len, uint32_t fl)
{
    if (m_keyValid && matchRoutine && words.empty() && len > 0 && text && fl == m_keyFlags
        && program.fastScans == m_keyFastScans && literalFastPath == m_keyLiteralPath && int(m_keyText.size()) == len
        && std::char_traits<char16_t>::compare(
               reinterpret_cast<const char16_t *>(m_keyText.constData()), text, size_t(len))
               == 0) {
        // A reused pattern must look freshly set, so the hit of the previous search is dropped; a
        // groupCount of 0 makes groupText return empty strings.
        matchBegin = matchEnd = nullptr;
        program.matchBegin = program.matchEnd = nullptr;
        program.groupCount = 0;
        return true;
    }
    // Cleared before compiling, so a failed compile leaves no key behind that a later call could
    // take for a usable pattern.
    m_keyValid = false;
    ++m_compiles;
    if (!compile(text, len, fl))
        return false;
    m_keyText = pattern;
    m_keyFlags = fl;
    m_keyFastScans = program.fastScans;
    m_keyLiteralPath = literalFastPath;
    m_keyValid = true;
    return true;
}

// Picks the routine in this order: regular expression, folded items, exact text. matchRoutine is
// null until a branch succeeds, so after a failure the find methods simply report no match.
bool CSearchPattern::compile(const char16_t *text, int len, uint32_t fl)
{
    m_programPending = false;
    errorCode = 0;
    errorText.clear();
    flags = fl;
    program.flags = fl;
    length = len;
    matchBegin = matchEnd = nullptr;
    matchRoutine = nullptr;
    words.clear();
    wordCount = 0;
    if (len <= 0 || !text) {
        length = 0;
        pattern.clear();
        program.clear();
        errorText = QStringLiteral("検索文字列が空です。");
        return false;
    }
    program.anchorStart = program.anchorEnd = false;
    program.wordStart = fl & FlagWordStart;
    program.wordEnd = fl & FlagWordEnd;
    pattern = QString::fromUtf16(text, len);
    if (fl & FlagRegex) {
        // Text typed as it is (the common search) skips the parser; found
        // exactly, it needs no automaton until a search asks for one.
        const bool literalText = literalFastPath && CRegexProgram::isLiteralText(text, len, fl);
        if (literalText && program.fastScans && isPlainRegexText(text, len, fl)) {
            // Drops the automaton of the previous pattern; ensureProgram builds the new one from
            // the stored pattern and flags when findLastInLine or matchesAt needs it.
            program.clear();
            program.flags = fl;
            program.patternLength = len;
            m_programPending = true;
            literal.set(text, len);
            matchRoutine = &CSearchPattern::routineSkip;
            return true;
        }
        if (literalText ? !program.compileLiteral(text, len, fl)
                        : !program.compile(text, len, fl, errorCode, errorText))
            return false;
        // The start anchor is tested first, so a program with both anchors goes to the line start
        // routine.
        if (program.anchorStart) {
            matchRoutine = &CSearchPattern::routineRegexLineStart;
        } else if (program.anchorEnd) {
            matchRoutine = &CSearchPattern::routineRegexLineEnd;
        } else if (program.fastScans && isPlainRegexText(text, len, fl)) {
            // Nothing but characters that stand for themselves, matched
            // exactly: found as plain text (the program stays for the
            // searches backwards and at a position).
            literal.set(text, len);
            matchRoutine = &CSearchPattern::routineSkip;
        } else {
            matchRoutine = &CSearchPattern::routineRegexFree;
        }
        return true;
    }
    if (fl & FlagFoldingMask) {
        // Fails when the flags leave nothing to search for: "-" with FlagIgnoreSymbols gives no
        // item and is reported like an empty text.
        if (!buildCharItems(fl)) {
            errorText = QStringLiteral("検索文字列が空です。");
            return false;
        }
        matchRoutine = &CSearchPattern::routineItems;
        return true;
    }
    program.clear();
    skipTables.assign(256, 0);
    buildSkipTable(pattern, skipTables.data());
    currentSkipTable = skipTables.data();
    literal.set(text, len);
    matchRoutine = &CSearchPattern::routineSkip;
    return true;
}

// Cheap to call repeatedly, as the flag is cleared on the first run. It relies on pattern and
// flags still being those that compile stored.
void CSearchPattern::ensureProgram()
{
    if (!m_programPending)
        return;
    m_programPending = false;
    program.compileLiteral(reinterpret_cast<const char16_t *>(pattern.constData()), int(pattern.size()), flags);
}

// Reduces the pattern to one folded item per character that counts, leaving out the ignorable
// ones, and hands the items to program. False means that no item was left.
bool CSearchPattern::buildCharItems(uint32_t fl)
{
    ignorable.clear();
    if (fl & FlagIgnoreProlonged) {
        ignorable.insert(0xFF70);
        ignorable.insert(0x30FC);
    }
    if (fl & FlagIgnoreSymbols) {
        // The ASCII signs, their full-width forms and the katakana middle dot.
        for (char16_t u : {u'.', u'-', u'_', u'/', u'\uFF0E', u'\uFF0D', u'\uFF3F', u'\u30FB', u'\uFF0F'})
            ignorable.insert(u);
    }
    if (fl & FlagIgnoreSpaces) {
        ignorable.insert(u' ');
        ignorable.insert(0x3000);
    }
    std::vector<SCharItem> items;
    itemCount = 0;
    const char16_t *p = reinterpret_cast<const char16_t *>(pattern.constData());
    const char16_t *end = p + pattern.size();
    while (p < end) {
        const char16_t u = *p;
        if (ignorable.count(u)) {
            ++p;
            continue;
        }
        ++itemCount;
        SCharItem it;
        it.kind = SCharItem::Char;
        it.ch = u;
        // With widths ignored, a half-width kana and the voicing mark after it become one item if
        // voicedKana can join them, so half-width カ plus its mark folds like ガ. Otherwise the kana
        // is folded alone and the mark is handled in the next round.
        if ((fl & FlagIgnoreWidth) && isHalfKana(u) && p + 1 < end && isVoicingMark(p[1])) {
            const char16_t v = voicedKana(halfKanaToFull(u), p[1]);
            if (v) {
                it.folded = foldChar(v, fl);
                items.push_back(it);
                p += 2;
                continue;
            }
        }
        it.folded = foldChar(u, fl);
        items.push_back(it);
        ++p;
    }
    program.buildItems(items, fl);
    return !items.empty();
}

// Fills 256 entries indexed by byte value, counted in bytes of the UTF-16 word. Later positions
// overwrite earlier ones, so a byte that occurs twice keeps the smaller distance. For "abc" the
// entries are a 6, b 4, c 2, the zero high byte 1, and 7 for bytes that do not occur; skipScanWith
// halves them into units.
void CSearchPattern::buildSkipTable(const QString &word, int *table)
{
    const int n = int(word.size());
    const int bytes = 2 * n;
    for (int i = 0; i < 256; ++i)
        table[i] = bytes + 1;
    for (int k = 0; k < bytes; ++k) {
        const char16_t u = word.at(k / 2).unicode();
        const int b = (k % 2 == 0) ? (u & 0xFF) : (u >> 8);
        table[b] = bytes - k;
    }
}

// Searches for several words at once, the earliest hit winning. The first word is compiled into
// program; the others are compared exactly with a skip table each. An empty list or an empty first
// word fails.
bool CSearchPattern::setWordList(const std::vector<QString> &list)
{
    if (list.empty()) {
        m_keyValid = false;
        matchRoutine = nullptr;
        return false;
    }
    // The caller may pass this object's own words, which compile clears, so the list is copied
    // first.
    const std::vector<QString> copy = list;
    m_keyValid = false;
    ++m_compiles;
    if (!compile(reinterpret_cast<const char16_t *>(copy.front().constData()), int(copy.front().size()), 0x6))
        return false;
    words = copy;
    wordCount = int(copy.size());
    // Word 0 needs no table here, so the table of word i starts at 256 * (i - 1); routineWordList
    // uses the same formula.
    skipTables.assign(size_t(256) * std::max(0, wordCount - 1), 0);
    for (int i = 1; i < wordCount; ++i)
        buildSkipTable(words[i], skipTables.data() + 256 * (i - 1));
    currentSkipTable = skipTables.empty() ? nullptr : skipTables.data();
    matchRoutine = &CSearchPattern::routineWordList;
    return true;
}

// Builds an expression that matches one word of each group, directly one after another: the groups
// {a, b} and {c} become "(a|b)(c)". Empty groups are left out, and if nothing remains setPattern
// fails on the empty text.
bool CSearchPattern::setWordGroups(const std::vector<std::vector<QString>> &groups)
{
    QString re;
    for (const auto &group : groups) {
        if (group.empty())
            continue;
        QStringList parts;
        for (const QString &w : group)
            parts << escapeRegexMeta(w);
        re += QLatin1Char('(') + parts.join(QLatin1Char('|')) + QLatin1Char(')');
    }
    return setPattern(reinterpret_cast<const char16_t *>(re.constData()), int(re.size()), FlagRegex);
}

// Puts a backslash before each operator character, so "a.b" becomes "a\.b". NUL is written as a
// backslash and the digit 0, so the result holds no NUL itself.
QString CSearchPattern::escapeRegexMeta(const QString &text)
{
    static const char16_t meta[] = u".[]*+?{}|/^$\\()";
    QString out;
    out.reserve(text.size() * 2);
    for (QChar c : text) {
        if (c.unicode() == 0) {
            out += QLatin1String("\\0");
            continue;
        }
        if (std::char_traits<char16_t>::find(meta, sizeof(meta) / sizeof(char16_t) - 1, c.unicode()))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// n counts from 0, so "\1" in a template asks for group 0. Numbers outside the groups of the last
// match give an empty string.
QString CSearchPattern::groupText(int n) const
{
    if (n < 0 || n >= 9 || n >= program.groupCount)
        return QString();
    return program.groups[n];
}

// ---- finding ----

bool CSearchPattern::findUncounted(const char16_t *begin, const char16_t *end, const char16_t *from)
{
    matchBegin = matchEnd = nullptr;
    // from may equal end, which leaves room for an empty match at the end of the text.
    if (!matchRoutine || !begin || !end || !from || from < begin || from > end)
        return false;
    program.textBegin = begin;
    program.textEnd = end;
    program.groupCount = 0;
    // The routine returns the start of the hit and sets matchEnd itself; a new routine must do
    // both.
    const char16_t *r = (this->*matchRoutine)(begin, end, from);
    matchBegin = r;
    if (!r)
        matchEnd = nullptr;
    return r != nullptr;
}

// Also adds to lineCounter the countedChar units between from and the hit, or up to end when there
// is none. With LF counted, finding "c" in "a" LF "b" LF "c" from the start adds 2. A caller that
// continues from matchBegin counts each unit once.
bool CSearchPattern::find(const char16_t *begin, const char16_t *end, const char16_t *from)
{
    const bool ok = findUncounted(begin, end, from);
    if (program.countedChar > 0 && from && end && from <= end) {
        const char16_t *upto = ok ? matchBegin : end;
        program.lineCounter += int(countUnit(from, upto, char16_t(program.countedChar)));
    }
    return ok;
}

bool CSearchPattern::findLastInLine(const char16_t *first, const char16_t *last, const char16_t *limit,
                                    const char16_t *minimumStart)
{
    matchBegin = matchEnd = nullptr;
    if (!matchRoutine || !first || !last)
        return false;
    ensureProgram();
    program.textBegin = first;
    program.textEnd = last;
    if (!minimumStart)
        minimumStart = first;
    // An end anchor matches before the final line end of the range, so the position wanted is e
    // and not last.
    const char16_t *e = rangeTextEnd(first, last);
    const bool regex = flags & FlagRegex;
    // An expression made only of anchors consumes nothing, so its possible places are known
    // without a scan: the start of the range or the end of its text.
    if (regex && program.patternLength == 0 && !program.lookAhead && !program.lookBehind) {
        const bool a0 = program.anchorStart, a1 = program.anchorEnd;
        if (a0 && first == e) {
            matchBegin = matchEnd = first;
            return true;
        }
        if (a0 && a1)
            return false;
        if (a0) {
            matchBegin = matchEnd = first;
            return limit == first;
        }
        if (a1 && (limit == last || limit == e)) {
            matchBegin = matchEnd = e;
            return true;
        }
    }
    if (regex && !program.anchorStart && !program.anchorEnd) {
        program.groupCount = 0;
        if (!program.lastMatchBefore(first, last, limit, minimumStart))
            return false;
        matchBegin = program.matchBegin;
        matchEnd = program.matchEnd;
        return true;
    }
    if (matchRoutine == &CSearchPattern::routineSkip) {
        // the exact plain pattern: compare backwards from the limit
        const char16_t *word = reinterpret_cast<const char16_t *>(pattern.constData());
        const int n = int(pattern.size());
        const bool ws = flags & FlagWordStart, we = flags & FlagWordEnd;
        if (n <= 0 || last - first < n || limit <= first)
            return false;
        // The hit must start before limit but may reach past it, as long as it ends by last. With
        // 10 units, a word of 3 and limit at 9, the first try is at min(8, 7) = 7.
        for (const char16_t *r = std::min(limit - 1, last - n); r >= minimumStart && r >= first; --r) {
            if (r[0] != word[0] || std::memcmp(r + 1, word + 1, sizeof(char16_t) * (n - 1)) != 0)
                continue;
            // A word start is the start of the range or a change of character class; the test
            // below does the same for the word end, where a line end counts too.
            if (ws && r != first && getCharClass(r[-1]) == getCharClass(*r))
                continue;
            const char16_t *me = r + n;
            if (we && !(me >= last || isNewlineChar(*me)) && getCharClass(me[-1]) == getCharClass(*me))
                continue;
            matchBegin = r;
            matchEnd = me;
            return true;
        }
        return false;
    }
    // The remaining kinds can only be scanned forwards, so each hit is kept until a later one
    // replaces it. The copies are needed because each findUncounted overwrites the hit and the
    // groups, also when it fails. The uncounted form leaves lineCounter alone.
    const char16_t *keptBegin = nullptr, *keptEnd = nullptr;
    QString keptGroups[9];
    int keptCount = 0;
    const char16_t *from = first;
    while (from <= last) {
        if (!findUncounted(first, last, from))
            break;
        if (matchBegin >= limit)
            break;
        if (matchBegin >= minimumStart) {
            keptBegin = matchBegin;
            keptEnd = matchEnd;
            keptCount = program.groupCount;
            for (int i = 0; i < 9; ++i)
                keptGroups[i] = program.groups[i];
            if (regex && program.anchorEnd)
                break;
        }
        if (regex && (program.anchorStart || program.anchorEnd))
            break;
        // Continues one unit after the start of the hit, not after its end, so overlapping hits
        // count: "aa" in "aaa" is found at 0 and then at 1. CR LF is stepped over as a pair.
        const char16_t *next =
            matchBegin + ((matchBegin + 1 < last && matchBegin[0] == 13 && matchBegin[1] == 10) ? 2 : 1);
        if (next > last)
            break;
        from = next;
    }
    if (!keptBegin) {
        matchBegin = matchEnd = nullptr;
        return false;
    }
    matchBegin = keptBegin;
    matchEnd = keptEnd;
    // Brings program back in step with the kept hit, so that groupText and readers of program's
    // own match pointers see the same match.
    program.groupCount = keptCount;
    for (int i = 0; i < 9; ++i)
        program.groups[i] = keptGroups[i];
    program.matchBegin = keptBegin;
    program.matchEnd = keptEnd;
    return true;
}

// Tests for a match that starts exactly at pos, without searching further. For a regular
// expression, success also sets matchBegin and matchEnd.
bool CSearchPattern::matchesAt(const char16_t *lineStart, const char16_t *lineEnd, const char16_t *pos)
{
    if (!matchRoutine || !lineStart || !lineEnd || !pos || pos < lineStart || pos > lineEnd)
        return false;
    ensureProgram();
    program.textBegin = lineStart;
    program.textEnd = lineEnd;
    if (!(flags & FlagRegex)) {
        const QString &w = pattern;
        const int n = int(w.size());
        if (lineEnd - pos < n)
            return false;
        return std::memcmp(pos, w.constData(), sizeof(char16_t) * n) == 0;
    }
    if (program.anchorStart && !atLineStartPos(pos, lineStart, lineEnd))
        return false;
    program.forgetLookArounds();
    if (!program.startCondition(pos, lineStart, lineEnd))
        return false;
    // With an end anchor, the program is given only the text up to the next line end.
    const char16_t *e = program.anchorEnd ? lineTextEndOf(pos, lineEnd) : lineEnd;
    if (program.mainCheck) {
        if (!program.matchFrom(lineStart, e, pos))
            return false;
        matchBegin = program.matchBegin;
        matchEnd = program.matchEnd;
        return true;
    }
    // Without a main part there are only anchors and conditions to meet, and the match is empty.
    // An end anchor then requires pos itself to be the end of the line's text.
    if (program.anchorEnd && pos != e)
        return false;
    if (!program.endCondition(pos, lineStart, lineEnd))
        return false;
    matchBegin = matchEnd = pos;
    program.groupCount = 0;
    return true;
}

// ---- routines ----

const char16_t *CSearchPattern::skipScanWith(const int *table, const char16_t *word, int n, const char16_t *s,
                                             const char16_t *e, const char16_t *from)
{
    if (n <= 0)
        return nullptr;
    const char16_t *r = from;
    const char16_t first = word[0];
    const bool ws = flags & FlagWordStart, we = flags & FlagWordEnd;
    // Keeps a whole word's length between r and e, so the comparison does not read past e.
    while (e - r >= n) {
        if (r[0] == first && std::memcmp(r + 1, word + 1, sizeof(char16_t) * (n - 1)) == 0) {
            bool ok = true;
            if (ws && r != s && getCharClass(r[-1]) == getCharClass(*r))
                ok = false;
            const char16_t *me = r + n;
            if (ok && we && !(me >= e || isNewlineChar(*me)) && getCharClass(me[-1]) == getCharClass(*me))
                ok = false;
            if (ok) {
                matchBegin = r;
                matchEnd = r + n;
                return r;
            }
            // The text fits but a word condition failed, so only one unit is skipped; a valid hit
            // may start right after.
            ++r;
            continue;
        }
        // The shift depends on the unit just after the window. If there is none, this was the last
        // possible place.
        if (r + n >= e)
            return nullptr;
        // Moves the word so that its last fitting unit lies under r[n]. For "abc", an "a" there
        // gives 6 / 2 = 3 and a "b" gives 2. High bytes share the table and can only shorten the
        // step; max keeps it at 1 or more.
        r += std::max(1, table[r[n] & 0xFF] / 2);
    }
    return nullptr;
}

const char16_t *CSearchPattern::routineSkip(const char16_t *s, const char16_t *e, const char16_t *from)
{
    const int n = int(literal.word.size());
    const bool ws = flags & FlagWordStart, we = flags & FlagWordEnd;
    // A hit that fails a word condition is passed by one unit, so overlapping candidates are still
    // tried.
    for (const char16_t *r = from; (r = literal.find(r, e)); ++r) {
        if (ws && r != s && getCharClass(r[-1]) == getCharClass(*r))
            continue;
        const char16_t *me = r + n;
        if (we && !(me >= e || isNewlineChar(*me)) && getCharClass(me[-1]) == getCharClass(*me))
            continue;
        matchBegin = r;
        matchEnd = me;
        return r;
    }
    return nullptr;
}

const char16_t *CSearchPattern::routineItems(const char16_t *s, const char16_t *e, const char16_t *from)
{
    const char16_t *r = program.scanItems(s, e, from);
    matchEnd = program.matchEnd;
    return r;
}

// Returns the earliest hit of all words; at the same start the word nearer the front of the list
// wins.
const char16_t *CSearchPattern::routineWordList(const char16_t *s, const char16_t *e, const char16_t *from)
{
    const char16_t *best = program.scanItems(s, e, from);
    const char16_t *bestEnd = best ? program.matchEnd : nullptr;
    for (int i = 1; i < wordCount; ++i) {
        const QString &w = words[i];
        const int n = int(w.size());
        pattern = w;
        length = n;
        currentSkipTable = skipTables.data() + 256 * (i - 1);
        // a later word must start before the best hit so far
        const char16_t *limit = best ? std::min(e, best + n - 1) : e;
        // limit makes each later word beat the best start: with a hit at 10 and a word of 3 units
        // the scan ends at 12, so the word can start at 9 at the latest.
        const char16_t *r =
            skipScanWith(currentSkipTable, reinterpret_cast<const char16_t *>(w.constData()), n, s, limit, from);
        if (r && (!best || r < best)) {
            best = r;
            bestEnd = r + n;
        }
    }
    matchEnd = bestEnd;
    return best;
}

const char16_t *CSearchPattern::routineRegexFree(const char16_t *s, const char16_t *e, const char16_t *from)
{
    const char16_t *r = program.scanForward(s, e, from);
    matchEnd = program.matchEnd;
    return r;
}

const char16_t *CSearchPattern::routineRegexLineStart(const char16_t *s, const char16_t *e, const char16_t *from)
{
    const char16_t *r = program.scanLineStarts(s, e, from);
    matchEnd = program.matchEnd;
    return r;
}

const char16_t *CSearchPattern::routineRegexLineEnd(const char16_t *s, const char16_t *e, const char16_t *from)
{
    // scanLineEnds takes from as its first argument, unlike the other scan methods.
    const char16_t *r = program.scanLineEnds(from, s, e);
    matchEnd = program.matchEnd;
    return r;
}

// ---- replacement templates ----

static QString asciiUpper(QString s)
{
    // Changes ASCII letters only, so kana and accented letters stay as they are and the length
    // does not change.
    for (QChar &c : s)
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(char16_t(c.unicode() - 32));
    return s;
}

static QString asciiLower(QString s)
{
    for (QChar &c : s)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(char16_t(c.unicode() + 32));
    return s;
}

// Copies templ to out, replacing "&" by the matched text and expanding backslash sequences. pat
// must still hold the groups of the match being replaced. out must be a different string from
// templ and matched, as it is cleared before they are read.
void expandReplaceTemplate(const CSearchPattern &pat, QString &out, const QString &templ, const QString &matched,
                           const ITemplateDocument *view, const QString &newline)
{
    out.clear();
    const int n = int(templ.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = templ.at(i);
        if (c == QLatin1Char('&')) {
            out += matched;
            continue;
        }
        // A backslash at the very end has nothing to escape and is copied as it is.
        if (c != QLatin1Char('\\') || i + 1 >= n) {
            out += c;
            continue;
        }
        const QChar d = templ.at(++i);
        const char16_t du = d.unicode();
        const bool ampNext = i + 1 < n && templ.at(i + 1) == QLatin1Char('&');
        switch (du) {
        case '&':
            out += QLatin1Char('&');
            break;
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
            out += pat.groupText(du - '1');
            break;
        case 'u':
        case 'l':
        case 'U':
        case 'L':
            // These letters change case only when "&" follows: "\U&" gives the match in capitals,
            // while "\Ux" gives "Ux".
            if (!ampNext) {
                out += d;
                break;
            }
            ++i;
            if (du == 'U') {
                out += asciiUpper(matched);
            } else if (du == 'L') {
                out += asciiLower(matched);
            } else {
                QString m = matched;
                if (!m.isEmpty()) {
                    const QString head = du == 'u' ? asciiUpper(m.left(1)) : asciiLower(m.left(1));
                    m.replace(0, 1, head);
                }
                out += m;
            }
            break;
        case 'n':
            // The caller chooses what a line end is; "\r" below is a CR whatever newline holds.
            out += newline;
            break;
        case 'r':
            out += QChar(13);
            break;
        case 't':
            out += QChar(9);
            break;
        case 'f':
            out += QChar(12);
            break;
        case 'b':
            out += QChar(8);
            break;
        case 'F':
            // Without a document the sequence expands to nothing.
            if (view)
                out += view->templateDocumentTitle();
            break;
        case 'P':
            if (view)
                out += view->templateDocumentPath();
            break;
        case 'x':
        case 'X':
            // Takes exactly two hex digits: "\x41" gives 4 * 16 + 1 = 65, "A". Without two digits
            // the sequence adds nothing, and the characters after it are copied as ordinary text.
            if (i + 2 < n) {
                const int h1 = parseHexDigit(templ.at(i + 1).unicode()), h2 = parseHexDigit(templ.at(i + 2).unicode());
                if (h1 >= 0 && h2 >= 0) {
                    out += QChar(char16_t(h1 * 16 + h2));
                    i += 2;
                }
            }
            break;
        default:
            // Any other character stands for itself without its backslash, which is how a doubled
            // backslash gives a single one.
            out += d;
            break;
        }
    }
}

// One pattern shared by its callers and created on the first call. Setting it replaces the pattern
// and the match that an earlier caller left there.
CSearchPattern &programSearchPattern()
{
    static CSearchPattern pattern;
    return pattern;
}
