/*
 * Searches, splits and converts text held as raw UTF-16 or byte pointers or as QString, and
 * implements the insertion-ordered map CMapStringToInt. The prefix tests and entry lookups funnel
 * into the templates prefixTest() and prefixEntry(), where a null end means text that ends at its
 * NUL. The scanners take the position by reference and move it past what they consumed, so a
 * caller repeats the call until it reports that nothing is left. The transformations mostly
 * rewrite their string in place, often by building the result aside and assigning it last. The map
 * keeps its entries in a vector and a hash from key to vector index, and the two must change
 * together.
 */
#include "engine/strutil.h"

#include "engine/asciichar.h"
#include "engine/codec.h"
#include "engine/fieldscan.h"
#include "engine/hexdigit.h"
#include "engine/lineend.h"
#include "engine/numformat.h"
#include "engine/stringintmap.h"
#include "engine/textescape.h"
#include "engine/unitaccess.h"

#include <cstring>

QString qstr(const char16_t *text)
{
    if (!text)
        return QString();
    return QString(reinterpret_cast<const QChar *>(text), wideLength(text));
}

// ---- Searching ----

const char16_t *findString(const char16_t *first, const char16_t *last, const char16_t *pattern)
{
    if (!first || !pattern)
        return nullptr;
    const int plen = wideLength(pattern);
    if (plen == 0)
        return first;
    // The bound is tested before any unit is read, so a pattern longer than what remains ends the
    // search. The first-unit comparison spares most memcmp calls, whose length is in bytes, hence
    // the sizeof.
    for (const char16_t *p = first; p + plen <= last; ++p) {
        if (*p == pattern[0] && std::memcmp(p, pattern, size_t(plen) * sizeof(char16_t)) == 0)
            return p;
    }
    return nullptr;
}

const char16_t *findNoCase(const char16_t *text, const char16_t *pattern)
{
    if (!text || !pattern || !*text)
        return nullptr;
    for (const char16_t *p = text; *p; ++p) {
        int i = 0;
        // The pattern is tested first, so an empty pattern matches at the start of a text that is
        // not empty.
        while (pattern[i] && p[i] && foldAscii(p[i]) == foldAscii(pattern[i]))
            ++i;
        if (!pattern[i])
            return p;
        if (!p[i])
            return nullptr;  // the text ran out: no later start can match
    }
    return nullptr;
}

const char16_t *findChar(const char16_t *first, const char16_t *last, char16_t unit)
{
    for (; first && first < last; ++first)
        if (*first == unit)
            return first;
    return nullptr;
}

const char16_t *findCharBackward(const char16_t *first, const char16_t *last, char16_t unit)
{
    if (!first)
        return nullptr;
    // p is lowered before it is read, because last itself lies outside the range.
    for (const char16_t *p = last; p > first;) {
        --p;
        if (*p == unit)
            return p;
    }
    return nullptr;
}

// The terminator ends the loop before it is compared, so a NUL unit is never in a set and
// findFirstOfInRange() passes over NULs inside its range.
static bool inSet(const char16_t *set, char16_t c)
{
    for (; *set; ++set)
        if (*set == c)
            return true;
    return false;
}

const char16_t *findFirstOf(const char16_t *text, const char16_t *set)
{
    if (!text || !set)
        return nullptr;
    for (; *text; ++text)
        if (inSet(set, *text))
            return text;
    return nullptr;
}

const char16_t *findFirstOfInRange(const char16_t *first, const char16_t *last, const char16_t *set)
{
    if (!first || !set)
        return nullptr;
    for (; first < last; ++first)
        if (inSet(set, *first))
            return first;
    return nullptr;
}

const char *findBytes(const char *first, const char *last, const char *pattern)
{
    if (!first || !pattern)
        return nullptr;
    const size_t plen = std::strlen(pattern);
    if (plen == 0)
        return first;
    for (const char *p = first; p + plen <= last; ++p)
        if (*p == pattern[0] && std::memcmp(p, pattern, plen) == 0)
            return p;
    return nullptr;
}

const char *findFirstOfBytes(const char *first, const char *last, const char *set)
{
    if (!first || !set)
        return nullptr;
    // strchr() also finds the terminator of the set, so without the test for zero a NUL byte in
    // the range would count as a match.
    for (; first < last; ++first)
        if (*first && std::strchr(set, *first))
            return first;
    return nullptr;
}

// ---- Prefix tests ----

namespace {

// Shared core of the prefix tests. A null last leaves the text unbounded; it is still not read
// past its NUL, since that unit differs from any remaining prefix unit and ends the loop.
template <bool Fold> bool prefixTest(const char16_t *text, const char16_t *last, const char16_t *prefix, int n)
{
    if (!text || !prefix)
        return false;
    if (last && text >= last)
        return false;  // an empty range matches nothing
    for (int i = 0; n > 0 ? i < n : prefix[i] != 0; ++i) {
        if (last && text + i >= last)
            return false;
        const char16_t a = text[i];
        const char16_t b = prefix[i];
        if (Fold ? foldAscii(a) != foldAscii(b) : a != b)
            return false;
        // Reached only when the units matched, so the text is at its NUL as well; going on would
        // read past both terminators.
        if (n > 0 && b == 0)
            return true;  // both ended together inside the n units
    }
    return true;
}

// Returns the first entry that matches, not the longest: with the entries in and int, the text int
// gives 0. The order of the list therefore decides.
template <bool Fold, typename List>
int prefixEntry(const char16_t *first, const char16_t *last, const List &entries, bool skipEmpty)
{
    if (!first)
        return -1;
    if (last && first >= last)
        return -1;
    int index = 0;
    for (const QString &e : entries) {
        if (e.isEmpty()) {
            if (!skipEmpty)
                return index;
        } else if (prefixTest<Fold>(first, last, u16(e), 0)) {
            return index;
        }
        // Skipped empty entries are counted too, so the result stays a valid index into the
        // caller's list.
        ++index;
    }
    return -1;
}

}  // namespace

bool startsWith(const char16_t *text, const char16_t *prefix, int n)
{
    return prefixTest<false>(text, nullptr, prefix, n);
}
bool startsWithNoCase(const char16_t *text, const char16_t *prefix, int n)
{
    return prefixTest<true>(text, nullptr, prefix, n);
}

// The comparison with last also turns away a null last, which prefixTest() would otherwise take as
// unbounded text.
bool rangeStartsWith(const char16_t *first, const char16_t *last, const char16_t *prefix, int n)
{
    return first && first < last && prefixTest<false>(first, last, prefix, n);
}

bool rangeStartsWithNoCase(const char16_t *first, const char16_t *last, const char16_t *prefix, int n)
{
    return first && first < last && prefixTest<true>(first, last, prefix, n);
}

bool rangeStartsWithNoCaseBytes(const char *first, const char *last, const char *prefix, int n)
{
    if (!first || !prefix || first >= last)
        return false;
    for (int i = 0; n > 0 ? i < n : prefix[i] != 0; ++i) {
        if (first + i >= last)
            return false;
        // The casts keep bytes from 0x80 up from being sign-extended where char is signed: 0xE9
        // would otherwise widen to 0xFFE9.
        if (foldAscii(char16_t(uint8_t(first[i]))) != foldAscii(char16_t(uint8_t(prefix[i]))))
            return false;
        if (n > 0 && prefix[i] == 0)
            return true;
    }
    return true;
}

// A string equal to the suffix gives false, while an empty suffix matches any string that is not
// empty.
bool endsWith(const QString &s, const QString &suffix)
{
    return suffix.size() < s.size() && QStringView(s).right(suffix.size()) == suffix;
}

int findPrefixEntry(const char16_t *text, const std::vector<QString> &entries)
{
    return prefixEntry<false>(text, nullptr, entries, false);
}
int findPrefixEntry(const char16_t *text, const QStringList &entries)
{
    return prefixEntry<false>(text, nullptr, entries, false);
}
// As in rangeStartsWith(), the comparison keeps a null last from being read as unbounded text; a
// null first is caught in prefixEntry().
int findPrefixEntryInRange(const char16_t *first, const char16_t *last, const std::vector<QString> &entries)
{
    return first < last ? prefixEntry<false>(first, last, entries, false) : -1;
}
int findPrefixEntryInRange(const char16_t *first, const char16_t *last, const QStringList &entries)
{
    return first < last ? prefixEntry<false>(first, last, entries, false) : -1;
}
int findPrefixEntryNoCase(const char16_t *first, const char16_t *last, const std::vector<QString> &entries)
{
    return first < last ? prefixEntry<true>(first, last, entries, true) : -1;
}
int findPrefixEntryNoCase(const char16_t *first, const char16_t *last, const QStringList &entries)
{
    return first < last ? prefixEntry<true>(first, last, entries, true) : -1;
}

// ---- Lengths and line ends ----

int wideLength(const char16_t *text)
{
    if (!text)
        return 0;
    const char16_t *p = text;
    while (*p)
        ++p;
    return int(p - text);
}

// A reversed range counts as empty, so callers never get a negative length.
int countUnits(const char16_t *first, const char16_t *last)
{
    return last > first ? int(last - first) : 0;
}

bool isBlankString(QStringView s)
{
    for (QChar c : s)
        if (!isSpaceOrTab(c.unicode()))
            return false;
    return true;
}

// Takes off one line end at most, with CR LF as one: "ab\r\n" and "ab\n" both end after b, but
// "ab\n\n" keeps its first line feed. lengthWithoutLineEnd() strips the whole run instead.
const char16_t *lineContentEnd(const char16_t *line, int length)
{
    if (!line || length <= 0)
        return line;
    const char16_t *end = line + length;
    if (end[-1] == u'\n') {
        if (length >= 2 && end[-2] == u'\r')
            return end - 2;
        return end - 1;
    }
    if (end[-1] == u'\r')
        return end - 1;
    return end;
}

const char16_t *lineContentEndInRange(const char16_t *first, const char16_t *last)
{
    return lineContentEnd(first, countUnits(first, last));
}

int lengthWithoutLineEnd(const char16_t *text, int length)
{
    if (!text)
        return 0;
    while (length > 0 && (text[length - 1] == u'\r' || text[length - 1] == u'\n'))
        --length;
    // A negative length skips the loop and comes back as 0.
    return length < 0 ? 0 : length;
}

// ---- Field and token scanners ----

bool nextField(const char16_t *&pos, const char16_t *end, QString *out, char16_t separator)
{
    if (!pos)
        return false;
    while (pos < end && *pos == u' ')
        ++pos;
    if (pos >= end || *pos == u'\r' || *pos == u'\n')
        return false;
    const char16_t *start = pos;
    while (pos < end && *pos != separator && *pos != u'\r' && *pos != u'\n')
        ++pos;
    if (out)
        *out = qstr(start, pos);
    if (pos < end && *pos == separator)
        ++pos;
    return true;
}

void splitFields(std::vector<QString> &out, const char16_t *first, const char16_t *last, char16_t separator)
{
    out.clear();
    QString field;
    while (nextField(first, last, &field, separator))
        out.push_back(field);
}

void splitString(std::vector<QString> &out, const QString &s, char16_t separator)
{
    splitFields(out, u16(s), u16end(s), separator);
}

// A backslash makes the next unit literal: a\,b,c gives a,b and leaves pos at c. Before CR or LF,
// or as the last unit, the backslash stays in the field. Without stopAtLineEnd the field ends at a
// NUL instead, and line ends are ordinary content. out is cleared even when the result is false.
bool parseEscapedField(const char16_t *&pos, const char16_t *end, QString &out, bool stopAtLineEnd, bool skipSpaces)
{
    out.clear();
    if (!pos)
        return false;
    if (skipSpaces)
        while (pos < end && *pos == u' ')
            ++pos;
    if (pos >= end)
        return false;
    auto stops = [&](char16_t c) { return stopAtLineEnd ? (c == u'\r' || c == u'\n') : c == 0; };
    if (stops(*pos))
        return false;
    while (pos < end && *pos != u',' && !stops(*pos)) {
        if (*pos == u'\\' && pos + 1 < end && pos[1] != u'\r' && pos[1] != u'\n') {
            out += QChar(pos[1]);
            pos += 2;
            continue;
        }
        out += QChar(*pos);
        ++pos;
    }
    if (pos < end && *pos == u',')
        ++pos;
    return true;
}

bool containsCommaItem(const QString &item, const QString &list, bool ignoreCase)
{
    const char16_t *pos = u16(list);
    const char16_t *end = u16end(list);
    QString field;
    while (nextField(pos, end, &field, u',')) {
        if (ignoreCase) {
            // The prefix test alone would accept a longer field, so the sizes must agree first. It
            // also rejects an empty range, which is why two empty strings are compared separately
            // below.
            if (field.size() == item.size() && rangeStartsWithNoCase(u16(field), u16end(field), u16(item), 0))
                return true;
            if (field.isEmpty() && item.isEmpty())
                return true;
        } else if (field == item) {
            return true;
        }
    }
    return false;
}

// The word is empty when only blanks come before a line end or the end of the range. pos then
// stays at that line end, so a loop over words has to step over it itself.
QString takeWord(const char16_t *&pos, const char16_t *end)
{
    if (!pos)
        return QString();
    while (pos < end && isSpaceOrTab(*pos))
        ++pos;
    const char16_t *start = pos;
    while (pos < end && *pos != u'\t' && *pos != u'\n' && *pos != u'\r' && *pos != u' ')
        ++pos;
    QString word = qstr(start, pos);
    while (pos < end && isSpaceOrTab(*pos))
        ++pos;
    return word;
}

// Needs NUL-terminated text. On false, out is unchanged, but pos has already moved past the
// blanks.
bool getNextWord(const char16_t *&pos, QString &out)
{
    if (!pos)
        return false;
    while (isSpaceOrTab(*pos))
        ++pos;
    if (*pos == 0 || *pos == u'\r' || *pos == u'\n')
        return false;
    const char16_t *start = pos;
    while (*pos && !isSpaceOrTab(*pos) && *pos != u'\r' && *pos != u'\n')
        ++pos;
    out = qstr(start, pos);
    while (isSpaceOrTab(*pos))
        ++pos;
    return true;
}

namespace {
// A token is a run of word characters or one single other unit: foo += bar gives foo, +, = and
// bar. A null end selects NUL-terminated text.
bool tokenScan(const char16_t *&pos, const char16_t *end, QString &out)
{
    auto atEnd = [&](const char16_t *p) { return end ? p >= end : *p == 0; };
    if (!pos)
        return false;
    while (!atEnd(pos) && isSpaceOrTab(*pos))
        ++pos;
    if (atEnd(pos) || *pos == u'\r' || *pos == u'\n')
        return false;
    const char16_t *start = pos;
    if (isAsciiWordChar(*pos)) {
        while (!atEnd(pos) && isAsciiWordChar(*pos))
            ++pos;
    } else {
        ++pos;
    }
    out = qstr(start, pos);
    while (!atEnd(pos) && isSpaceOrTab(*pos))
        ++pos;
    return true;
}
}  // namespace

bool getNextToken(const char16_t *&pos, const char16_t *end, QString &out)
{
    // Passing a null end on would make tokenScan() run to a NUL instead of a range end.
    if (!end)
        return false;
    return tokenScan(pos, end, out);
}

bool getNextTokenInText(const char16_t *&pos, QString &out)
{
    return tokenScan(pos, nullptr, out);
}

int parseDecimal(const char16_t *&pos, int &out)
{
    out = 0;
    if (!pos)
        return 0;
    // Unsigned arithmetic wraps on overflow, where signed overflow would be undefined. Without
    // digits the result is 0 and pos does not move, so a caller tells "0" from no number by
    // comparing pos.
    unsigned v = 0;
    while (isAsciiDigit(*pos)) {
        v = v * 10u + unsigned(*pos - u'0');
        ++pos;
    }
    out = int(v);
    return out;
}

// Splits at LF only, so a CR before it stays in the line. A blank line also gives an empty string;
// only *text being NUL before the call tells the end.
QString nextLine(const char16_t *&text)
{
    if (!text || !*text)
        return QString();
    const char16_t *p = text;
    while (*p && *p != u'\n')
        ++p;
    QString line = qstr(text, p);
    // Steps over the LF but stays on the terminator, so the next call ends cleanly.
    text = *p ? p + 1 : p;
    return line;
}

// The closing quote may stand anywhere after the first unit, not just at the end, and a lone quote
// is not enough.
static bool isQuoted(const char16_t *first, const char16_t *last, char16_t q)
{
    if (!first || first >= last || *first != q)
        return false;
    return findChar(first + 1, last, q) != nullptr;
}

bool isDoubleQuoted(const char16_t *first, const char16_t *last)
{
    return isQuoted(first, last, u'"');
}
bool isSingleQuoted(const char16_t *first, const char16_t *last)
{
    return isQuoted(first, last, u'\'');
}

bool isUnescapedBackslash(const char16_t *units, int index)
{
    if (!units || index < 0 || units[index] != u'\\')
        return false;
    // In a run of backslashes each pair is one escaped backslash, so the one at index is free only
    // if the run up to it is odd: of two in a row, index 0 gives true and index 1 false.
    int run = 0;
    for (int i = index; i >= 0 && units[i] == u'\\'; --i)
        ++run;
    return (run & 1) != 0;
}

// ---- Transformations ----

void escapeControlChars(QString &s)
{
    QString r;
    r.reserve(s.size() + 8);
    for (QChar qc : std::as_const(s)) {
        const char16_t c = qc.unicode();
        // A tab becomes \x09. Backslashes are doubled below so that unescapeString() can tell them
        // from the start of an escape and restore the text.
        if (c <= 0x1F) {
            r += u"\\x";
            r += QChar(hexDigitChar(c >> 4));
            r += QChar(hexDigitChar(c));
        } else if (c == u'\\') {
            r += u"\\\\";
        } else {
            r += qc;
        }
    }
    s = r;
}

void unescapeString(QString &s)
{
    const char16_t *p = u16(s);
    const char16_t *end = u16end(s);
    QString r;
    r.reserve(s.size());
    while (p < end) {
        // A backslash at the very end has nothing to escape and is copied as it is.
        if (*p != u'\\' || p + 1 >= end) {
            r += QChar(*p++);
            continue;
        }
        const char16_t c = p[1];
        p += 2;
        switch (c) {
        case u'n':
            r += QChar(u'\n');
            break;
        case u'r':
            r += QChar(u'\r');
            break;
        case u't':
            r += QChar(u'\t');
            break;
        case u'x': {
            // Each digit shifts the earlier one up by four bits: \x41 gives 4, then 0x41, the
            // letter A.
            int v = 0;
            for (int i = 0; i < 2; ++i) {
                v <<= 4;
                if (p < end)
                    v |= hexDigitValue(*p++);
            }
            r += QChar(char16_t(v));
            break;
        }
        default:
            // Covers the doubled backslash, which becomes one; an unknown escape just loses its
            // backslash.
            r += QChar(c);
            break;
        }
    }
    // Assigned last, because p and end point into the storage of s during the loop.
    s = r;
}

// No replacement text contains a character that a later step looks for, so nothing is encoded
// twice.
void urlEncodeSpecial(QString &s)
{
    s.replace(QLatin1Char(' '), QLatin1String("%20"));
    s.replace(QLatin1Char('+'), QLatin1String("%2b"));
    s.replace(QLatin1Char('&'), QLatin1String("%26"));
}

void stripModifiedMark(QString &s)
{
    // At least one character must remain: "a *" becomes "a", while " *" alone is kept.
    if (s.size() >= 3 && s.endsWith(QLatin1String(" *")))
        s.chop(2);
}

// Only text containing a NUL is changed; then all units below 0x20 are rewritten, line ends
// included. Just the low byte of a unit is used, so s is expected to hold one byte per unit.
bool toCaretNotation(QString &s)
{
    if (!s.contains(QChar(0)))
        return false;
    QByteArray bytes;
    bytes.reserve(s.size() + 8);
    for (QChar qc : std::as_const(s)) {
        const uint8_t b = uint8_t(qc.unicode() & 0xFF);
        if (b >= 0x20) {
            bytes += char(b);
        } else {
            bytes += '^';
            // Adding 64 gives the usual caret letter: 0 becomes ^@ and 27 becomes ^[.
            bytes += char(b + 64);
        }
    }
    ansiBytesToWide(bytes.constData(), bytes.constData() + bytes.size(), s);
    return true;
}

void formatThousands(QString &out, quint64 value)
{
    const QString digits = QString::number(value);
    out.clear();
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A comma goes where a multiple of three digits remains: 1234567 has seven, so commas
        // precede indexes 1 and 4, giving 1,234,567. The test i > 0 prevents a leading comma for
        // 123456.
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits[i];
    }
}

QString formatThousands(quint64 value)
{
    QString s;
    formatThousands(s, value);
    return s;
}

quint32 parseHex(const char16_t *text)
{
    quint32 v = 0;
    if (!text)
        return 0;
    // Digits beyond eight push the first ones out, so 123456789 gives 0x23456789. A 0x prefix is
    // not understood: parsing stops at the x with 0.
    for (; isHexDigit(*text); ++text)
        v = (v << 4) | quint32(hexDigitValue(*text));
    return v;
}

quint32 parseHexRange(const char16_t *first, const char16_t *last)
{
    quint32 v = 0;
    for (; first && first < last && isHexDigit(*first); ++first)
        v = (v << 4) | quint32(hexDigitValue(*first));
    return v;
}

void fillUnits(char16_t *units, int count, char16_t value)
{
    for (int i = 0; units && i < count; ++i)
        units[i] = value;
}

// ---- CMapStringToInt ----

CMapStringToInt::CMapStringToInt(int blockSize)
{
    m_entries.reserve(size_t(blockSize > 0 ? blockSize : 10));
}

qsizetype CMapStringToInt::indexOf(const QString &key) const
{
    return m_index.value(key, -1);
}

bool CMapStringToInt::Lookup(const QString &key, int &value) const
{
    const qsizetype i = indexOf(key);
    if (i < 0)
        return false;
    value = m_entries[size_t(i)].second;
    return true;
}

void CMapStringToInt::SetAt(const QString &key, int value)
{
    (*this)[key] = value;
}

// A missing key is appended with the value 0. The reference points into the vector, so a later
// insertion or removal can invalidate it.
int &CMapStringToInt::operator[](const QString &key)
{
    qsizetype i = indexOf(key);
    if (i < 0) {
        i = qsizetype(m_entries.size());
        m_entries.emplace_back(key, 0);
        m_index.insert(key, i);
    }
    return m_entries[size_t(i)].second;
}

bool CMapStringToInt::RemoveKey(const QString &key)
{
    const qsizetype i = indexOf(key);
    if (i < 0)
        return false;
    m_entries.erase(m_entries.begin() + i);
    m_index.remove(key);
    // Erasing moved the later entries down by one, so their stored indexes must follow: removing a
    // from a, b, c leaves b at 0 and c at 1. This makes removal linear in the map's size.
    for (auto it = m_index.begin(); it != m_index.end(); ++it)
        if (it.value() > i)
            --it.value();
    return true;
}

// Positions are one-based so that 0 can mean none. The last entry is still delivered while pos
// becomes 0, so a caller loops while pos is not 0. An invalid pos leaves key and value unchanged.
void CMapStringToInt::GetNextAssoc(Position &pos, QString &key, int &value) const
{
    if (pos <= 0 || pos > qsizetype(m_entries.size())) {
        pos = 0;
        return;
    }
    const auto &e = m_entries[size_t(pos - 1)];
    key = e.first;
    value = e.second;
    pos = pos < qsizetype(m_entries.size()) ? pos + 1 : 0;
}

// Keys already present keep their place and get the new value; new ones are appended in the order
// of other.
void CMapStringToInt::copyFrom(const CMapStringToInt &other)
{
    if (&other == this)
        return;
    for (const auto &e : other.m_entries)
        (*this)[e.first] = e.second;
}
