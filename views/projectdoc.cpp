/*
 * Holds a project in memory: its member files, the to-do items found in their comments, a symbol
 * table and the settings. readProject fills these from a text with sections, writeProject writes
 * the same sections, and saveToFile stores them and then brings the to-do log up to date. The
 * scans of member text meet in scanLines, which collects items and feeds #define and #undef lines
 * to the symbol table. The vector members is the shared state: m_identity maps file keys to
 * positions in it, so a removal calls for a rebuild of that index. Windows and environment are
 * reached through windows() and env(), which supply a default object when none is set.
 */
#include "views/projectdoc.h"
#include "views/projectsettings.h"

#include "engine/appservices.h"
#include "engine/asciichar.h"
#include "engine/charcode.h"
#include "engine/codec.h"
#include "engine/enginetext.h"
#include "engine/fieldscan.h"
#include "engine/marks.h"
#include "engine/pathname.h"
#include "engine/pathquery.h"
#include "engine/pathutil.h"
#include "engine/strutil.h"
#include "search/difflog.h"
#include "search/tagsupdate.h"
#include "settings/typerules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <string>
#include <climits>
#include <cmath>

namespace {

constexpr char16_t kBom = 0xFEFF;
// A log is recognised by this prefix of its first line; the version behind it is not compared.
const QLatin1String kLogHeader("# todoLog ver ");
// Divides a log: the history stands before this line, the list of current items after it.
const QLatin1String kLogLatest("# latest");

// The characters a member mark may have; the setters of marks take another character as a request
// to clear the mark.
bool isAsciiAlnum(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}
// ASCII digits only. QChar::isDigit would also accept digits of other scripts, for which c - u'0'
// in readDecimal gives a wrong value.
bool isDecDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Decimal number at p (blanks and a sign allowed before the digits, as the
// C library's %d reads it); no digits give 0. The value saturates at the int
// range; *inRange tells whether it fitted.
int readDecimal(const QChar *&p, const QChar *end, bool *inRange = nullptr, bool *hadDigits = nullptr)
{
    while (p < end && (p->unicode() == u' ' || p->unicode() == u'\t'))
        ++p;
    bool negative = false;
    // A sign without digits is consumed and reads as 0; *hadDigits is how a caller tells that from
    // a written 0.
    if (p < end && (p->unicode() == u'-' || p->unicode() == u'+')) {
        negative = p->unicode() == u'-';
        ++p;
    }
    qint64 v = 0;
    bool fits = true, digits = false;
    while (p < end && isDecDigit(p->unicode())) {
        digits = true;
        // No digit is added once v has passed 2147483648, so v stays below 2.2e10 and the qint64
        // cannot overflow. The remaining digits are still consumed, so p ends behind the whole
        // number.
        if (v <= qint64(INT_MAX) + 1)
            v = v * 10 + (p->unicode() - u'0');
        ++p;
    }
    // The sign is applied before the range test, so -2147483648 fits while 2147483648 becomes
    // INT_MAX with *inRange false.
    if (negative)
        v = -v;
    if (v > INT_MAX) {
        v = INT_MAX;
        fits = false;
    } else if (v < INT_MIN) {
        v = INT_MIN;
        fits = false;
    }
    if (inRange)
        *inRange = fits;
    if (hadDigits)
        *hadDigits = digits;
    return int(v);
}

// Reads the number at the front of s and ignores what follows it: "12abc" gives 12.
int readDecimal(QStringView s, bool *inRange = nullptr, bool *hadDigits = nullptr)
{
    const QChar *p = s.data();
    return readDecimal(p, p + s.size(), inRange, hadDigits);
}

// A number as "%g" writes it; false when there is none or it is not finite.
bool readDouble(const QChar *&p, const QChar *end, double &out)
{
    // The work is done on q, and p moves on success alone, so a failed read leaves the caller's
    // position and out untouched.
    const QChar *s = p;
    const QChar *q = p;
    if (q < end && (q->unicode() == u'-' || q->unicode() == u'+'))
        ++q;
    const QChar *digits = q;
    while (q < end && isDecDigit(q->unicode()))
        ++q;
    if (q < end && q->unicode() == u'.') {
        ++q;
        while (q < end && isDecDigit(q->unicode()))
            ++q;
    }
    // At least one digit is needed: "-" and "." fail here, while "5." and ".5" pass.
    if (q == digits || (q == digits + 1 && digits->unicode() == u'.'))
        return false;
    // The exponent belongs to the number if a digit follows: "1e+06" is read whole, "3e" reads as
    // 3 and leaves the e.
    if (q < end && (q->unicode() == u'e' || q->unicode() == u'E')) {
        const QChar *e = q + 1;
        if (e < end && (e->unicode() == u'-' || e->unicode() == u'+'))
            ++e;
        if (e < end && isDecDigit(e->unicode())) {
            while (e < end && isDecDigit(e->unicode()))
                ++e;
            q = e;
        }
    }
    bool ok = false;
    const double v = QStringView(s, q).toDouble(&ok);
    // A number too large for a double, such as 1e999, is turned down like text that is no number.
    if (!ok || !std::isfinite(v))
        return false;
    out = v;
    p = q;
    return true;
}

// Graph positions beyond this are taken for damage, not for a place.
constexpr double kMaxPosition = 1.0e7;

// CR and LF inside a field would end the line early.
QString oneLine(const QString &s)
{
    if (!s.contains(u'\r') && !s.contains(u'\n'))
        return s;
    QString t = s;
    // Each character is replaced by one blank, so CR LF becomes two blanks and the length of the
    // field stays the same.
    t.replace(u'\r', u' ').replace(u'\n', u' ');
    return t;
}

// The quotes carry a name with blanks through takeMemberField, which ends a bare field at the
// first blank.
QString quoted(const QString &name)
{
    return u'"' + oneLine(name) + u'"';
}

// The member field of a [ToDo] or log line at pos: between double quotes, or
// bare up to the next blank or TAB. pos ends after it; false when missing.
bool takeMemberField(const QChar *&pos, const QChar *end, QString &out)
{
    if (pos >= end)
        return false;
    if (pos->unicode() == u'"') {
        const QChar *s = pos + 1;
        const QChar *q = s;
        while (q < end && q->unicode() != u'"')
            ++q;
        // An opening quote without a closing one fails and leaves pos where it was.
        if (q >= end)
            return false;
        out = QString(s, q - s);
        pos = q + 1;
        return !out.isEmpty() && !out.contains(QChar(0));
    }
    const QChar *s = pos;
    // pos stops on the blank itself; stepping over it is left to the caller.
    while (pos < end && pos->unicode() != u' ' && pos->unicode() != u'\t')
        ++pos;
    out = QString(s, pos - s);
    // No file name holds U+0000.
    return !out.isEmpty() && !out.contains(QChar(0));
}

// Brings a name to one spelling, joined to base and with "." and ".." folded, so that paths can be
// compared as strings and used as keys. An empty name gives an empty string, which callers take as
// no path.
QString cleanFull(const QString &name, const QString &base)
{
    if (name.isEmpty())
        return QString();
    return QDir::cleanPath(makeFullPath(name, base));
}

// Days are kept as the seconds of their local midnight, so comparing two such values compares
// days.
qint64 midnightOf(const QDate &d)
{
    return QDateTime(d, QTime(0, 0)).toSecsSinceEpoch();
}

// Gives the ten characters yyyy/MM/dd in local time, the width that parseTodoLogLine relies on for
// its fixed columns.
QString dateText(qint64 t)
{
    return QDateTime::fromSecsSinceEpoch(t).toString(QStringLiteral("yyyy/MM/dd"));
}

// The text of a project file or log: UTF-16LE after the byte-order mark,
// else one byte per character. *odd is set for UTF-16 text with an odd
// number of bytes.
QString decodeText(const QByteArray &bytes, bool forceUtf16, bool *odd = nullptr)
{
    // Without a mark the caller decides: the log is read with forceUtf16, a project file as
    // Latin-1, which is what writeProject writes when its characters fit in one byte.
    const bool bom = bytes.size() >= 2 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xFE;
    if (odd)
        *odd = false;
    if (!bom && !forceUtf16)
        return QString::fromLatin1(bytes);
    const qsizetype start = bom ? 2 : 0;
    // A last odd byte is dropped: 7 bytes behind the mark give 3 units and *odd true. The caller
    // decides whether that is an error.
    const qsizetype units = (bytes.size() - start) / 2;
    if (odd)
        *odd = (bytes.size() - start) % 2 != 0;
    QString s(units, Qt::Uninitialized);
    const uchar *b = reinterpret_cast<const uchar *>(bytes.constData()) + start;
    // Each unit is put together from its two bytes, low byte first, so the result depends neither
    // on the machine's byte order nor on the alignment of the buffer.
    for (qsizetype i = 0; i < units; ++i)
        s[i] = QChar(char16_t(b[2 * i] | (b[2 * i + 1] << 8)));
    return s;
}

// The bytes FF FE go first, because decodeText tells UTF-16 by them. Each unit follows low byte
// first: U+5C71 is written as 71 5C.
QByteArray encodeUtf16(const QString &text)
{
    QByteArray out;
    out.reserve(2 + text.size() * 2);
    out.append(char(0xFF)).append(char(0xFE));
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// Lines without their ends; a lone LF ends a line, CR LF as well.
QStringList splitLines(const QString &text)
{
    QStringList lines = text.split(u'\n');
    // A text that ends in a line end gives an empty last piece, which is no line: "a\nb\n" yields
    // a and b. One piece at most is dropped, so blank lines before it stay, and an empty text
    // yields no lines.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    for (QString &l : lines)
        if (l.endsWith(u'\r'))
            l.chop(1);
    return lines;
}

// Leading blanks stay, since parseTodoLogLine checks fixed positions counted from the front of the
// line.
QString trimmedRight(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1].isSpace())
        --n;
    return s.left(n);
}

// Writes the layout that parseTodoLogLine reads. Markers A and B with tag CSV give: date
// "draw.cpp" A:B CSV text. An empty tag leaves two blanks behind the markers, which is how the
// reader recognises it.
QString logLine(qint64 date, const QString &path, char16_t m1, char16_t m2, const QString &tag, const QString &text)
{
    return dateText(date) + u' ' + quoted(path) + u' ' + QChar(m1) + u':' + QChar(m2) + u' ' + oneLine(tag) + u' '
           + oneLine(text);
}

bool readFileBytes(const QString &path, QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    bytes = f.readAll();
    // An error in the middle of the read counts as failure, so part of a file is not taken for the
    // whole.
    return f.error() == QFileDevice::NoError;
}

}  // namespace

// Compares what a scan yields, in order, and leaves out date and isNew, which come from the log.
// With those included, the rescan of an unchanged file could differ from the stored list and mark
// the project modified.
bool todoEntriesEqual(const std::vector<STodoEntry> &a, const std::vector<STodoEntry> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].line != b[i].line || a[i].marker1 != b[i].marker1 || a[i].marker2 != b[i].marker2
            || a[i].text != b[i].text || a[i].tag != b[i].tag)
            return false;
    return true;
}

QString todoLogPathOf(const QString &projectPath, const QString &projectType)
{
    QString ext;
    getExtension(projectPath, ext);
    if (!ext.isEmpty() && ext.compare(projectType, Qt::CaseInsensitive) == 0)
        return projectPath.left(projectPath.size() - ext.size() - 1) + QStringLiteral(".todolog");
    return projectPath + QStringLiteral(".todolog");
}

QString todoLogPathOf(const QString &projectPath)
{
    return todoLogPathOf(projectPath, projectTypeSetting());
}

// Goes through the local date instead of rounding t to 86400 seconds: local midnight is no
// multiple of that in most time zones, and a day on which the clocks change is longer or shorter.
qint64 localMidnight(qint64 t)
{
    return midnightOf(QDateTime::fromSecsSinceEpoch(t).date());
}

QStringList splitTodoKeywords(const QString &list)
{
    QStringList out = list.split(u',');
    // An empty keyword would be a prefix of any comment text, so "a,,b" yields just a and b.
    // Blanks around a keyword are kept as part of it.
    out.removeAll(QString());
    return out;
}

// Cuts the leading digits, one '.' and the digits behind it: "1.25b" gives "1.25" and "1.2.3"
// gives "1.2". Text that begins with neither a digit nor a '.' gives an empty string.
QString parseVersionNumber(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && isDecDigit(text[i].unicode()))
        ++i;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        while (i < text.size() && isDecDigit(text[i].unicode()))
            ++i;
    }
    return text.left(i).toString();
}

namespace {
// "yyyy/mm/dd" read the way "%d/%d/%d" reads it; false for a day that does
// not exist.
bool readDate(QStringView s, qint64 &time)
{
    const QChar *p = s.data();
    const QChar *end = p + s.size();
    bool ok1 = false, ok2 = false, ok3 = false, d1 = false, d2 = false, d3 = false;
    const int y = readDecimal(p, end, &ok1, &d1);
    // readDecimal leaves p behind the year's digits, so the slash has to stand exactly there.
    if (p >= end || *p != u'/')
        return false;
    ++p;
    const int m = readDecimal(p, end, &ok2, &d2);
    if (p >= end || *p != u'/')
        return false;
    ++p;
    const int d = readDecimal(p, end, &ok3, &d3);
    // readDecimal answers 0 when there are no digits and a limit value when the number is too
    // large, so both flags of each part are needed to tell a real number.
    if (!(ok1 && ok2 && ok3 && d1 && d2 && d3))
        return false;
    const QDate date(y, m, d);
    // isValid turns down days such as 2009/02/30. The year range keeps the text at four digits,
    // which the fixed columns of a log line need.
    if (!date.isValid() || y < 1970 || y > 9999)
        return false;
    time = midnightOf(date);
    return true;
}
}  // namespace

// Reads a stamp such as "# 2009/12/05 10:20:30": the ten characters behind the '#' and its blanks
// are the date, and the time of day is cut off. Other '#' lines, the log's header among them, give
// false because no date stands there.
bool parseTodoLogDateLine(const QString &line, qint64 &time)
{
    if (line.size() < 12 || line[0] != u'#')
        return false;
    qsizetype i = 1;
    while (i < line.size() && line[i] == u' ')
        ++i;
    return readDate(QStringView(line).mid(i, 10), time);
}

// Takes a line from left to right: date, member field, markers, tag, text. entry is filled in one
// go at the end, so a line that fails leaves it as it was.
bool parseTodoLogLine(const QString &line, STodoLogEntry &entry)
{
    // The two slashes and the blank at 10 pin the date to exactly ten characters, so the member
    // field can be read from 11.
    if (line.size() < 15 || line[4] != u'/' || line[7] != u'/' || line[10] != u' ')
        return false;
    qint64 t = 0;
    if (!readDate(QStringView(line).left(10), t))
        return false;
    const QChar *p = line.constData() + 11;
    const QChar *end = line.constData() + line.size();
    QString path;
    if (!takeMemberField(p, end, path))
        return false;
    // One blank, then the markers.
    if (p >= end)
        return false;
    ++p;
    if (p >= end)
        return false;
    // "A:B" sets both markers; a lone "A" leaves marker2 a blank. The marker is taken whatever
    // character it is, a blank included.
    char16_t m1 = p->unicode(), m2 = u' ';
    ++p;
    if (p < end && p->unicode() == u':') {
        if (p + 1 >= end)
            return false;
        m2 = p[1].unicode();
        p += 2;
    }
    if (p >= end)
        return false;
    ++p;  // the blank after the markers
    if (p >= end)
        return false;
    QString tag;
    // A blank here stands for an empty tag. Otherwise the tag runs to the next blank, and a line
    // that ends inside the tag has no text and fails.
    if (p->unicode() != u' ') {
        const QChar *s = p;
        while (p < end && p->unicode() != u' ')
            ++p;
        if (p >= end)
            return false;
        tag = QString(s, p - s);
    }
    while (p < end && p->unicode() == u' ')
        ++p;
    entry.time = t;
    entry.path = path;
    entry.marker1 = m1;
    entry.marker2 = m2;
    entry.tag = tag;
    entry.text = QString(p, end - p);
    return true;
}

namespace {

// Finds the to-do keywords in a line, ASCII letters without case (as the
// keyword of a comment is matched): a table of the keywords' first units
// passes over most positions with one look.
class CKeywordFinder {
public:
    explicit CKeywordFinder(const QStringList &keywords)
    {
        for (const QString &k : keywords) {
            if (k.isEmpty())
                continue;
            std::u16string folded;
            for (QChar c : k)
                folded += fold(c.unicode());
            // The table is indexed by the low byte, so different characters share a slot: 'a' and
            // U+3061 both use 0x61. A hit is a hint that holdsOne has to confirm.
            m_first[folded[0] & 0xFF] = true;
            m_keywords.push_back(std::move(folded));
        }
    }
    // True says that a keyword's letters stand somewhere in the line, inside a comment or not;
    // scanLines decides whether they make an item. Without keywords the table is empty and the
    // answer is false.
    bool holdsOne(const char16_t *p, const char16_t *end) const
    {
        for (; p < end; ++p) {
            const char16_t c = fold(*p);
            if (!m_first[c & 0xFF])
                continue;
            for (const std::u16string &k : m_keywords) {
                // The length test comes before the comparison, so p[i] stays inside the line.
                if (k[0] != c || size_t(end - p) < k.size())
                    continue;
                size_t i = 1;
                while (i < k.size() && fold(p[i]) == k[i])
                    ++i;
                if (i == k.size())
                    return true;
            }
        }
        return false;
    }

private:
    // One unit maps to one unit, so a folded keyword has the length of the text it matches.
    static char16_t fold(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }
    bool m_first[256] = {};
    std::vector<std::u16string> m_keywords;
};

// The scan over a source of lines: nextLine(start, length) gives each line in
// turn (its line end may be included) and false after the last.
template <class NextLine>
void scanLines(std::vector<STodoEntry> &list, CSimpleDefineMap &symbolTable, NextLine nextLine, const CTypeRules *ts,
               const QStringList &keywords, bool scanTodo, bool scanDefines)
{
    const CKeywordFinder finder(keywords);
    const char16_t *lineStart = nullptr;
    int length = 0;
    for (int ln = 1; nextLine(lineStart, length); ++ln) {
        // A line without text still counts, because continue runs ++ln; the numbers of later items
        // stay right.
        if (!lineStart || length <= 0)
            continue;
        const char16_t *end = lineStart + length;
        const char16_t *p = lineStart;
        while (p < end && isSpaceOrTab(*p))
            ++p;
        if (scanDefines && p < end && *p == u'#') {
            const char16_t *q = p + 1;
            const QString word = takeWord(q, end);
            const bool isDefine = word == QLatin1String("define");
            if (isDefine || word == QLatin1String("undef")) {
                const QString name = takeWord(q, end);
                const char16_t c = name.isEmpty() ? 0 : name[0].unicode();
                // Only names that start with an ASCII letter or '_' reach the symbol table.
                if (c && c <= 0xFF && ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_')) {
                    if (!isDefine) {
                        symbolTable.setDefined(name, false);
                    } else {
                        uint32_t color = 0;
                        int len = 0;
                        const int column = ts ? ts->columnAfter(lineStart, int(q - lineStart), 0) : 1;
                        // A line comment right at q means that the name has no value: it is
                        // recorded as defined, and the comment is not read as a value.
                        if (ts && ts->matchLineComment(lineStart, q, end, column, color, len, 0)) {
                            symbolTable.setDefined(name, true);
                        } else {
                            const QString value = takeWord(q, end);
                            // A value is recorded if it starts with a digit: #define N 10 stores
                            // 10, while #define S ABC leaves the table as it was.
                            if (!value.isEmpty() && isDecDigit(value[0].unicode()))
                                symbolTable.setIntValue(name, readDecimal(QStringView(value)));
                        }
                    }
                }
            }
            // The search for a comment goes on behind the words read here, so a to-do item can
            // follow a directive on its line.
            p = q;
        }
        // Without type rules a comment cannot be recognised, so such a text yields symbols but no
        // items.
        if (!scanTodo || !ts)
            continue;
        // A line that holds none of the keywords yields no item: most lines
        // are passed over without trying the comment rules at each unit.
        if (!finder.holdsOne(p, end))
            continue;
        // The first comment of the line.
        const char16_t *q = nullptr;
        // A line comment runs to the end of the line. For a block comment this is moved to the
        // comment's end, which keeps code behind it out of the item's text.
        const char16_t *commentEnd = end;
        int column = ts->columnAfter(lineStart, int(p - lineStart), 0);
        // Walks unit by unit until a comment of either kind begins; the first one found ends the
        // search. column is carried along with s because the line comment rules take it.
        for (const char16_t *s = p; s < end; ++s) {
            uint32_t color = 0;
            int len = 0;
            if (ts->matchLineComment(lineStart, s, end, column, color, len, 0) && len > 0) {
                q = s + len;
                break;
            }
            const int rule = ts->matchBlockCommentBegin(s, end, len, color, 0);
            if (rule < 15 && len > 0) {
                q = s + len;
                commentEnd = ts->findBlockCommentEnd(q, end, rule);
                break;
            }
            column = ts->columnAfter(s, 1, column - 1);
        }
        if (!q)
            continue;
        while (q < end && isSpaceOrTab(*q))
            ++q;
        // The keyword has to come first in the comment, after blanks. One further on, which
        // holdsOne also reports, makes no item.
        const int k = findPrefixEntryNoCase(q, commentEnd, keywords);
        if (k < 0)
            continue;
        const char16_t *r = q + keywords[k].size();
        if (r >= commentEnd)
            continue;
        // The keyword must end here: with the keyword undone, "undone x", "undone: x" and the form
        // with a full-width colon count, "undonex" does not.
        if (*r != u' ' && *r != u'\t' && *r != u':' && *r != u'\uFF1A')
            continue;
        QString body = trimmedRight(QString::fromUtf16(q, commentEnd - q));
        QString head;
        if (*r == u':' || *r == u'\uFF1A')
            ++r;
        while (r < commentEnd && isSpaceOrTab(*r))
            ++r;
        STodoEntry e;
        e.line = ln;
        // body begins at q, and trimming cut its right end only, so this offset from q is also the
        // offset of r in body.
        const qsizetype at = r - q;
        auto upper = [](char16_t c) { return c >= u'A' && c <= u'Z'; };
        // Two markers: in "undone: A:B text" at is 8, head becomes "undone: " and body starts at
        // 12, so the stored text is "undone: text". The test of r + 3 keeps the four reads inside
        // the comment.
        if (r + 3 < commentEnd && upper(r[0]) && upper(r[2]) && r[1] == u':' && isSpaceOrTab(r[3])) {
            e.marker1 = r[0];
            e.marker2 = r[2];
            head = body.left(at);
            body = body.mid(at + 4);
        } else if (r + 1 < commentEnd && upper(r[0]) && isSpaceOrTab(r[1])) {
            // One marker: "undone A text" gives A and the text "undone text". A capital that
            // begins a word is no marker, since a blank has to follow it.
            e.marker1 = r[0];
            head = body.left(at);
            body = body.mid(at + 2);
        }
        // Behind markers body starts with the rest of the item: "undone A #CSV fix" gives the tag
        // CSV and the text "undone fix". Without markers body still starts with the keyword, so a
        // later '#' stays text.
        if (body.startsWith(u'#')) {
            qsizetype i = 1;
            while (i < body.size() && body[i] != u' ' && body[i] != u'\t')
                ++i;
            // A '#' word that nothing follows is left in the text instead of becoming a tag with
            // no text.
            if (i < body.size()) {
                e.tag = body.mid(1, i - 1);
                body = body.mid(i + 1);
            }
        }
        e.text = head + body;
        list.push_back(std::move(e));
    }
}

}  // namespace

// ---- CProjectDoc ----

CProjectDoc::CProjectDoc()
{
    // The title of a project without a file; setPathName replaces it with the file's name.
    const QString type = projectTypeSetting();
    m_title = QStringLiteral("無題.") + type.toLower();
}

CProjectDoc::~CProjectDoc() = default;

qint64 CProjectDoc::now() const
{
    return clock().toSecsSinceEpoch();
}

// During a hold the request is just remembered, so many changes cost one update, made by
// releaseViewUpdates when the last hold ends.
void CProjectDoc::notifyViews()
{
    if (m_viewHolds > 0) {
        m_viewsStale = true;
        return;
    }
    windows().updateAllViews();
}

void CProjectDoc::releaseViewUpdates()
{
    // Holds nest: the update goes out when the count reaches 0, and a release without a hold does
    // nothing. The flag is cleared before the call, so changes held back during the update are
    // noted afresh.
    if (m_viewHolds > 0 && --m_viewHolds == 0 && m_viewsStale) {
        m_viewsStale = false;
        windows().updateAllViews();
    }
}

// The order counts: projectDirectory is derived from the cleaned path, and identityKey resolves
// relative paths against projectDirectory, so the index is rebuilt last. The members' names are
// not touched; saveAs recomputes those.
void CProjectDoc::setPathName(const QString &path)
{
    pathName = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    getDirectoryPart(pathName, projectDirectory, true);
    normalizePath(projectDirectory, true);
    m_title = QFileInfo(pathName).fileName() + (m_modified ? QStringLiteral(" *") : QString());
    rebuildIdentityIndex();
    windows().titleChanged();
}

QString CProjectDoc::titleWithoutModifiedMark() const
{
    return m_title.endsWith(QLatin1String(" *")) ? m_title.chopped(2) : m_title;
}

void CProjectDoc::setModified(bool modified)
{
    const QString before = m_title;
    m_modified = modified;
    if (modified) {
        // The mark is appended once, however often the project is set modified.
        if (m_title.size() < 2 || !m_title.endsWith(QLatin1String(" *")))
            m_title += QStringLiteral(" *");
    } else if (m_title.size() >= 3 && m_title.endsWith(QLatin1String(" *"))) {
        m_title.chop(2);
    }
    // The windows hear of a change of the title's text only, so a rescan that calls this for many
    // members announces it once.
    if (m_title != before)
        windows().titleChanged();
}

// ---- members ----

QString CProjectDoc::identityKey(const QString &path) const
{
    // Names that lead to one file, such as a symbolic link and its target, get one key.
    // canonicalFilePath is empty for a file that does not exist; the cleaned path then serves as
    // the key.
    const QString full = cleanFull(path, projectDirectory.isEmpty() ? QDir::currentPath() : projectDirectory);
    const QString canonical = QFileInfo(full).canonicalFilePath();
    return canonical.isEmpty() ? full : canonical;
}

void CProjectDoc::rebuildIdentityIndex()
{
    m_identity.clear();
    // Runs backwards because insert replaces an existing value: of two members with one key the
    // lower index remains, the same choice that appendMember makes.
    for (int i = int(members.size()) - 1; i >= 0; --i)
        m_identity.insert(identityKey(members[size_t(i)].fullPath), i);
}

void CProjectDoc::appendMember(SProjectMember member)
{
    // Taken before member is moved from. Whether the file is a member already is not tested here;
    // callers ask findMember first.
    const QString key = identityKey(member.fullPath);
    members.push_back(std::move(member));
    if (!m_identity.contains(key))
        m_identity.insert(key, int(members.size()) - 1);
    // A mark given before the file joined moves to its record.
    const auto loose = m_looseMarks.constFind(members.back().fullPath);
    if (loose != m_looseMarks.constEnd()) {
        members.back().mark = loose->unicode();
        m_looseMarks.erase(loose);
    }
}

int CProjectDoc::findMember(const QString &path) const
{
    if (path.isEmpty())
        return -1;
    // A different size shows that members was changed without the index, as a direct emplace_back
    // does. A change that keeps the count goes unnoticed, so code that replaces a member's path
    // has to call rebuildIdentityIndex.
    if (m_identity.size() != qsizetype(members.size()))
        const_cast<CProjectDoc *>(this)->rebuildIdentityIndex();
    // A path spelled as a member's key names that member's file: the file
    // system is asked only for other spellings (a search over every open
    // document asks once for each).
    const QString full = cleanFull(path, projectDirectory.isEmpty() ? QDir::currentPath() : projectDirectory);
    if (const auto it = m_identity.constFind(full); it != m_identity.constEnd() && *it < int(members.size()))
        return *it;
    const auto it = m_identity.constFind(identityKey(path));
    if (it != m_identity.constEnd() && *it < int(members.size()))
        return *it;
    return -1;
}

int CProjectDoc::findMemberByName(const QString &name) const
{
    for (size_t i = 0; i < members.size(); ++i)
        if (members[i].name == name)
            return int(i);
    // Another spelling of the same file.
    return name.isEmpty() ? -1 : findMember(cleanFull(name, projectDirectory));
}

// An index out of range, such as the -1 of findMember, counts as not open.
bool CProjectDoc::isMemberOpen(int n) const
{
    return n >= 0 && n < int(members.size()) && members[size_t(n)].open;
}

char16_t CProjectDoc::getMemberMark(int n) const
{
    return n >= 0 && n < int(members.size()) ? members[size_t(n)].mark : char16_t(0);
}

void CProjectDoc::setMemberOpenAt(int n, bool open)
{
    if (n < 0 || n >= int(members.size()))
        return;
    members[size_t(n)].open = open;
    // readProject restores the open state only with autoOpen on, so without it a member opened or
    // closed is no change to the project.
    if (autoOpen)
        setModified(true);
}

void CProjectDoc::setMemberMarkAt(int n, char16_t mark)
{
    if (n < 0 || n >= int(members.size()))
        return;
    // A character other than an ASCII letter or digit clears the mark; 0 is the stored form of no
    // mark.
    members[size_t(n)].mark = isAsciiAlnum(mark) ? mark : char16_t(0);
    setModified(true);
}

// A path that is no member gives -1, which setMemberOpenAt ignores; the views are notified all the
// same.
void CProjectDoc::setMemberOpen(const QString &path, bool open)
{
    setMemberOpenAt(findMember(path), open);
    notifyViews();
}

void CProjectDoc::setMemberMark(const QString &path, QChar mark)
{
    const int n = findMember(path);
    if (n >= 0) {
        setMemberMarkAt(n, mark.unicode());
        return;
    }
    // A file outside the member list keeps its mark here, under the path as given, until
    // appendMember finds it under the same spelling. It does not mark the project modified, since
    // writeProject does not write it.
    if (isAsciiAlnum(mark.unicode()))
        m_looseMarks.insert(path, mark);
    else
        m_looseMarks.remove(path);
}

// A null QChar means no mark, for members and for other files alike.
QChar CProjectDoc::memberMark(const QString &path) const
{
    const int n = findMember(path);
    if (n >= 0)
        return members[size_t(n)].mark ? QChar(members[size_t(n)].mark) : QChar();
    return m_looseMarks.value(path);
}

QString CProjectDoc::memberNameOf(const QString &fullPath) const
{
    // With /zuno/ as the project directory, /zuno/src/a.cpp gives src/a.cpp and /other/b.cpp stays
    // whole. This relies on the directory ending in a slash. The size test keeps the directory
    // itself from getting an empty name.
    if (!projectDirectory.isEmpty() && fullPath.startsWith(projectDirectory)
        && fullPath.size() > projectDirectory.size())
        return fullPath.mid(projectDirectory.size());
    return fullPath;
}

// False for an empty path, for a file that is a member already and for the project's own file. The
// views are not notified here; addMembers does that once for its whole list.
bool CProjectDoc::addMember(const QString &pathIn)
{
    if (pathIn.isEmpty())
        return false;
    const QString p = cleanFull(pathIn, projectDirectory.isEmpty() ? QDir::currentPath() : projectDirectory);
    if (findMember(p) >= 0 || (!pathName.isEmpty() && isSamePath(p, pathName)))
        return false;
    appendMember(SProjectMember(memberNameOf(p), p, isDirectory(p)));
    windows().memberAdded(int(members.size()) - 1);
    setModified(true);
    return true;
}

void CProjectDoc::addMembers(const QStringList &paths)
{
    for (const QString &p : paths)
        addMember(p);
    notifyViews();
}

void CProjectDoc::removeMember(const QString &name)
{
    const int n = findMember(cleanFull(name, projectDirectory));
    if (n < 0)
        return;
    members.erase(members.begin() + n);
    // The erase moves later members down by one, so their positions in m_identity are wrong until
    // this rebuild. Indexes that a caller kept have to be looked up again too.
    rebuildIdentityIndex();
    setModified(true);
}

bool CProjectDoc::isOutsideProject(int n) const
{
    // A project without a file has no directory, so none of its members counts as outside.
    if (n < 0 || n >= int(members.size()) || projectDirectory.isEmpty())
        return false;
    return !members[size_t(n)].fullPath.startsWith(projectDirectory);
}

QString CProjectDoc::displayName(int n) const
{
    if (n < 0 || n >= int(members.size()))
        return QString();
    return isOutsideProject(n) ? members[size_t(n)].fullPath : members[size_t(n)].name;
}

// Uses the stored full paths as keys, and the first of two equal paths wins. The index is a
// snapshot: build it again after members has changed.
void CProjectDoc::buildPathIndex(TodoPathIndex &index) const
{
    index.clear();
    for (size_t i = 0; i < members.size(); ++i)
        if (!index.contains(members[i].fullPath))
            index.insert(members[i].fullPath, int(i));
}

// ---- reading the project file ----

bool CProjectDoc::readProject(const QByteArray &bytes, const QString &path)
{
    // Lines are added to what the document holds, so this expects a fresh one. The path is set
    // before any line is read, because names and marks are resolved against projectDirectory.
    errorMessage.clear();
    skippedLines = 0;
    // Holds for a file without such a line, and equals the fallback for a value out of range.
    autoLoadVizInfo = 2;
    setPathName(path);
    const QString shown = QDir::toNativeSeparators(pathName);
    bool odd = false;
    const QString text = decodeText(bytes, false, &odd);
    // UTF-16 has two bytes to a unit, so an odd count means the text cannot be read as such, and
    // no line is tried.
    if (odd) {
        errorMessage = QStringLiteral("%1 は文字コードを判別できません。").arg(shown);
        return false;
    }
    const QStringList lines = splitLines(text);

    // The order matches that of headers, shifted by one for None: headers[h] stands for Section(h
    // + 1). A new section goes into both at the same place, and the limit of the loop below has to
    // follow.
    enum Section { None, Settings, Symbols, GlobalMarks, Files, Todo };
    static const QLatin1String headers[] = {QLatin1String("[settings]"),
                                            QLatin1String("[symbols]"),
                                            QLatin1String("[globalMarks]"),
                                            QLatin1String("[files]"),
                                            QLatin1String("[ToDo]")};
    bool sawHeader = false;
    Section section = None;
    int counter = 0;
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        const QChar *p = line.constData();
        const QChar *end = p + line.size();
        // A '[' at the front is a header in whatever section it stands. Member names are written
        // behind two characters, so a file called [x] is not mistaken for one. An unknown header
        // is counted and leaves the current section in force.
        if (*p == u'[') {
            bool known = false;
            for (int h = 0; h < 5; ++h)
                if (line.startsWith(headers[h])) {
                    section = Section(h + 1);
                    known = sawHeader = true;
                    break;
                }
            if (!known)
                ++skippedLines;
            continue;
        }
        // Set when a line was understood. Other lines, including those before the first header,
        // are counted in skippedLines and reading goes on.
        bool used = false;
        switch (section) {
        case None:
            break;
        case Settings: {
            // field has no type, so kind must agree with the variable behind it: 0 writes an int,
            // 1 and 3 a bool, 2 a QString. low, high and fallback apply to kind 0.
            struct Key {
                QLatin1String prefix;
                int kind;  // 0 int, 1 flag, 2 text
                void *field;
                int low, high, fallback;
            };
            const Key keys[] = {
                {QLatin1String("actTabIndex = "), 0, &actTabIndex, 0, 15, 0},
                {QLatin1String("autoOpen = "), 1, &autoOpen, 0, 0, 0},
                {QLatin1String("dispTreeAllFiles = "), 1, &dispTreeAllFiles, 0, 0, 0},
                {QLatin1String("autoUpdateTags = "), 1, &autoUpdateTags, 0, 0, 0},
                {QLatin1String("autoUpdateDefineList = "), 1, &autoUpdateDefineList, 0, 0, 0},
                {QLatin1String("autoLoadVizInfo = "), 0, &autoLoadVizInfo, 0, 2, 2},
                {QLatin1String("extList = "), 2, &extList, 0, 0, 0},
                {QLatin1String("todoKeyWord = "), 2, &todoKeyWord, 0, 0, 0},
                {QLatin1String("memFileColumnWd = "), 0, &memFileColumnWd, 0, 10000, 320},
                {QLatin1String("viewModule = "), 3, &viewModule, 0, 0, 0},
            };
            for (const Key &k : keys) {
                if (!line.startsWith(k.prefix))
                    continue;
                const QStringView rest = QStringView(line).mid(k.prefix.size());
                used = true;
                if (k.kind == 0) {
                    bool fits = true;
                    const int v = readDecimal(rest, &fits);
                    // "actTabIndex = 99" lies above 15: the field becomes 0 and the line counts as
                    // skipped.
                    const bool ok = fits && v >= k.low && v <= k.high;
                    *static_cast<int *>(k.field) = ok ? v : k.fallback;
                    used = ok;
                } else if (k.kind == 1) {
                    *static_cast<bool *>(k.field) = !rest.isEmpty() && rest[0] == u'1';
                } else if (k.kind == 2) {
                    *static_cast<QString *>(k.field) = rest.toString();
                } else {
                    *static_cast<bool *>(k.field) = readDecimal(rest) != 0;
                }
                break;
            }
            break;
        }
        case Symbols: {
            QStringView rest;
            int define = -1;
            if (line.startsWith(QLatin1String("#define"))) {
                define = 1;
                rest = QStringView(line).mid(7);
            } else if (line.startsWith(QLatin1String("#undef"))) {
                define = 0;
                rest = QStringView(line).mid(6);
            }
            if (define < 0)
                break;
            qsizetype i = 0;
            while (i < rest.size() && (rest[i] == u' ' || rest[i] == u'\t'))
                ++i;
            const qsizetype s = i;
            while (i < rest.size() && rest[i] != u' ' && rest[i] != u'\t' && rest[i] != u'\r' && rest[i] != u'\n')
                ++i;
            const QString name = rest.mid(s, i - s).toString();
            if (name.isEmpty())
                break;
            while (i < rest.size() && (rest[i] == u' ' || rest[i] == u'\t'))
                ++i;
            // The first character of the value decides how it is kept: "#define N 10" as the
            // number 10, "#define S abc" as text and "#define E" as an empty text.
            if (!define)
                symbolTable->setDefined(name, false);
            else if (i < rest.size() && isDecDigit(rest[i].unicode()))
                symbolTable->setIntValue(name, readDecimal(rest.mid(i)));
            else
                symbolTable->setTextValue(name, rest.mid(i).toString());
            used = true;
            break;
        }
        case GlobalMarks: {
            const char16_t c = p->unicode();
            if (c < u'A' || c > u'Z' || line.size() < 3)
                break;
            const qsizetype b1 = line.indexOf(u' ', 2);
            if (b1 < 0)
                break;
            const qsizetype b2 = line.indexOf(u' ', b1 + 1);
            if (b2 < 0)
                break;
            bool ok1 = false, ok2 = false;
            const int markLine = readDecimal(QStringView(line).mid(2, b1 - 2), &ok1);
            const int offset = readDecimal(QStringView(line).mid(b1 + 1, b2 - b1 - 1), &ok2);
            const QString markPath = line.mid(b2 + 1);
            if (!ok1 || !ok2 || markLine < 1 || offset < 0 || markPath.isEmpty() || markPath.contains(QChar(0)))
                break;
            setGlobalMark(c - u'A', STextPos(markLine, offset), cleanFull(markPath, projectDirectory), nullptr);
            used = true;
            break;
        }
        case Files: {
            bool open = false;
            QStringView rest(line);
            if (rest.startsWith(QLatin1String("  "))) {
                rest = rest.mid(2);
            } else if (rest.startsWith(QLatin1String("* "))) {
                rest = rest.mid(2);
                // The star counts if autoOpen has been read as on, which is why [settings] has to
                // stand before [files].
                open = autoOpen;
            }
            const qsizetype tab = rest.indexOf(u'\t');
            const QString name = (tab < 0 ? rest : rest.left(tab)).toString();
            // No file name holds U+0000.
            if (name.contains(QChar(0)))
                break;
            const QString full = cleanFull(name, projectDirectory);
            // The project's own file and a file listed twice are skipped; the first record of a
            // file stays.
            if (full.isEmpty() || isSamePath(full, pathName) || findMember(full) >= 0)
                break;
            SProjectMember m(name, full, isDirectory(full));
            char16_t mark = 0;
            if (tab >= 0) {
                QStringView after = rest.mid(tab + 1);
                if (!after.isEmpty() && isAsciiAlnum(after[0].unicode()))
                    mark = after[0].unicode();
                QStringView pos = after;
                // Behind the TAB stands a mark, a position, or both with a TAB between: "A",
                // "(1.5,-20)" or "A" TAB "(1.5,-20)".
                if (after.size() >= 2 && isAsciiAlnum(after[0].unicode()) && after[1] == u'\t')
                    pos = after.mid(2);
                if (pos.startsWith(u'(') && pos.contains(u',')) {
                    const QChar *q = pos.data() + 1;
                    const QChar *qe = pos.data() + pos.size();
                    double x = 0, y = 0;
                    const qsizetype comma = pos.indexOf(u',');
                    const QChar *q2 = pos.data() + comma + 1;
                    // Both numbers have to read and lie within the limit. If not, the member still
                    // joins, without a position.
                    if (readDouble(q, qe, x) && readDouble(q2, qe, y) && std::abs(x) <= kMaxPosition
                        && std::abs(y) <= kMaxPosition) {
                        m.hasPosition = true;
                        m.x = x;
                        m.y = y;
                    }
                }
            }
            m.open = open;
            m.mark = mark;
            appendMember(std::move(m));
            ++counter;
            used = true;
            break;
        }
        case Todo: {
            while (p < end && (p->unicode() == u' ' || p->unicode() == u'\t'))
                ++p;
            QString name;
            if (!takeMemberField(p, end, name))
                break;
            const int n = findMemberByName(name);
            if (n < 0)
                break;
            while (p < end && p->unicode() == u' ')
                ++p;
            bool fits = false, digits = false;
            const int lineNo = readDecimal(p, end, &fits, &digits);
            if (!fits || !digits || lineNo < 1)
                break;
            while (p < end && p->unicode() == u' ')
                ++p;
            QString rest(p, end - p);
            STodoEntry e;
            e.line = lineNo;
            // 'A:B' with a blank behind it holds both markers, 'A' with a blank just the first.
            // The quoted tag begins right after that blank, at 6 or 4.
            if (rest.size() >= 7 && rest[0] == u'\'' && rest[2] == u':' && rest[4] == u'\'' && rest[5] == u' ') {
                e.marker1 = rest[1].unicode();
                e.marker2 = rest[3].unicode();
                rest = rest.mid(6);
            } else if (rest.size() >= 5 && rest[0] == u'\'' && rest[2] == u'\'' && rest[3] == u' ') {
                e.marker1 = rest[1].unicode();
                rest = rest.mid(4);
            }
            if (rest.size() >= 2 && rest[0] == u'\'') {
                // In "'CSV' text" the closing quote is at 5 - 1 = 4, so the tag is the 3
                // characters from 1. For '' it is at 1 and the tag is empty. Without a closing
                // quote the whole rest becomes the text.
                const qsizetype v = rest.indexOf(u'\'', 1);
                if (v >= 1 && v + 1 < rest.size()) {
                    e.tag = rest.mid(1, v - 1);
                    qsizetype k = v + 1;
                    while (k < rest.size() && rest[k].isSpace())
                        ++k;
                    rest = rest.mid(k);
                }
            }
            e.text = rest;
            members[size_t(n)].todos.push_back(std::move(e));
            used = true;
            break;
        }
        }
        if (!used)
            ++skippedLines;
    }
    if (!sawHeader) {
        members.clear();
        m_identity.clear();
        errorMessage = QStringLiteral("%1 はプロジェクトファイルではありません。").arg(shown);
        return false;
    }
    setModified(false);
    return true;
}

// Reads the project, asks about members outside its folder when an environment is set, and scans
// the members that changed since. False with an empty errorMessage means that the question was
// answered with no.
bool CProjectDoc::OnOpenDocument(const QString &path)
{
    QByteArray bytes;
    if (!readFileBytes(path, bytes)) {
        errorMessage = QStringLiteral("%1 を読み込めません。").arg(QDir::toNativeSeparators(path));
        return false;
    }
    // The reference for the rescan below: a member with a later time than this has changed since
    // the project file was written.
    const QDateTime fileTime = QFileInfo(path).lastModified();
    if (!readProject(bytes, path))
        return false;
    if (m_env) {
        const QStringList outside = membersOutsideProject();
        // Asked before the rescan, so the text of an outside member is not scanned ahead of the
        // answer.
        if (!outside.isEmpty() && !m_env->confirmOutsideMembers(outside)) {
            members.clear();
            m_identity.clear();
            errorMessage.clear();
            return false;
        }
    }
    // Members changed since the project was saved are scanned again.
    bool rescanned = false;
    for (size_t i = 0; i < members.size(); ++i) {
        const QFileInfo fi(members[i].fullPath);
        // Folders and files that do not exist are left out and keep the items read from the
        // project file.
        if (fi.exists() && fi.isFile() && fi.lastModified() > fileTime) {
            rescanMemberFile(members[i].fullPath);
            rescanned = true;
        }
    }
    if (rescanned) {
        QFile f(path);
        if (f.open(QIODevice::ReadWrite))
            f.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
    }
    return true;
}

// ---- writing the project file ----

QByteArray CProjectDoc::writeProject() const
{
    QString out;
    auto line = [&out](const QString &s) {
        out += s;
        out += QStringLiteral("\r\n");
    };
    line(QStringLiteral("[settings]"));
    line(QStringLiteral("actTabIndex = %1").arg(actTabIndex));
    line(QStringLiteral("autoOpen = %1").arg(autoOpen ? 1 : 0));
    line(QStringLiteral("dispTreeAllFiles = %1").arg(dispTreeAllFiles ? 1 : 0));
    line(QStringLiteral("autoUpdateTags = %1").arg(autoUpdateTags ? 1 : 0));
    line(QStringLiteral("autoUpdateDefineList = %1").arg(autoUpdateDefineList ? 1 : 0));
    line(QStringLiteral("autoLoadVizInfo = %1").arg(autoLoadVizInfo));
    line(QStringLiteral("viewModule = %1").arg(viewModule ? 1 : 0));
    line(QStringLiteral("extList = ") + oneLine(extList));
    line(QStringLiteral("todoKeyWord = ") + oneLine(todoKeyWord));
    // Without the hook, or with a negative width, the line is left out, and a later reading keeps
    // the width that the document has.
    if (memberColumnWidth) {
        const int w = memberColumnWidth();
        if (w >= 0)
            line(QStringLiteral("memFileColumnWd = %1").arg(w));
    }

    line(QStringLiteral("[symbols]"));
    QStringList names = symbolTable->entries().keys();
    // Sorted by name, so the same symbols give the same file whatever order the table hands them
    // out in.
    std::sort(names.begin(), names.end());
    for (const QString &name : names) {
        const SDefInfo &d = symbolTable->entries()[name];
        const QString n = oneLine(name);
        if (!d.defined)
            line(QStringLiteral("#undef ") + n);
        else if (d.kind == 0)
            line(QStringLiteral("#define %1 %2").arg(n, QString::number(d.value)));
        else
            line(QStringLiteral("#define ") + n + u' ' + oneLine(d.text));
    }

    line(QStringLiteral("[globalMarks]"));
    for (int i = 0; i < GlobalMarkCount; ++i) {
        const SMarkEntry *m = getGlobalMark(i);
        if (!m || m->pos.line == 0 || m->path.isEmpty() || !hasMember(m->path))
            continue;
        line(QStringLiteral("%1 %2 %3 ").arg(QChar(u'A' + i)).arg(m->pos.line).arg(m->pos.offset) + oneLine(m->path));
    }

    line(QStringLiteral("[files]"));
    for (const SProjectMember &m : members) {
        QString s = m.open ? QStringLiteral("* ") : QStringLiteral("  ");
        s += oneLine(m.name);
        if (m.mark)
            s += u'\t' + QString(QChar(m.mark));
        // Starts from the stored position. When the hook answers true, its position is written
        // instead, also for a member that had none; the stored one is not changed.
        double x = m.x, y = m.y;
        bool has = m.hasPosition;
        if (graphPosition && graphPosition(m.fullPath, x, y))
            has = true;
        // %g keeps six significant digits: 1234.5678 is written as 1234.57.
        if (has)
            s += QString::asprintf("\t(%g,%g)", x, y);
        line(s);
    }

    line(QStringLiteral("[ToDo]"));
    // Both markers are written even when they are blanks, and the tag keeps its quotes even when
    // empty, so the reader finds each part at its place.
    for (const SProjectMember &m : members)
        for (const STodoEntry &e : m.todos)
            line(QStringLiteral("  ") + quoted(m.name) + QStringLiteral(" %1 '").arg(e.line) + QChar(e.marker1) + u':'
                 + QChar(e.marker2) + QStringLiteral("' '") + oneLine(e.tag) + QStringLiteral("' ") + oneLine(e.text));

    // One character above U+00FF turns the whole file into UTF-16. A Latin-1 file begins with '[',
    // so decodeText cannot take its start for a byte-order mark.
    const bool wide = std::any_of(out.cbegin(), out.cend(), [](QChar c) { return c.unicode() > 0xFF; });
    return wide ? encodeUtf16(out) : out.toLatin1();
}

// Does not adopt path as the project's own; saveAs does that before it calls here. QSaveFile puts
// the new content in place at commit, so a failed write leaves the existing file as it was.
bool CProjectDoc::saveToFile(const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        errorMessage = QStringLiteral("%1 に書き込めません。").arg(QDir::toNativeSeparators(path));
        return false;
    }
    const QByteArray bytes = writeProject();
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        errorMessage = QStringLiteral("%1 に書き込めません。").arg(QDir::toNativeSeparators(path));
        return false;
    }
    // Written after the project is in place. Its result is not used: a log that cannot be written
    // does not make the save fail.
    writeTodoLog(path);
    setModified(false);
    notifyViews();
    return true;
}

bool CProjectDoc::saveAs(const QString &path)
{
    const QString oldPath = pathName;
    std::vector<QString> oldNames;
    for (const SProjectMember &m : members)
        oldNames.push_back(m.name);
    setPathName(path);
    // Names are relative to the project's folder: /zuno/hoge.txt is hoge.txt for a project in
    // /zuno/ but keeps its full path for one in /other/.
    for (SProjectMember &m : members)
        m.name = memberNameOf(m.fullPath);
    if (saveToFile(pathName))
        return true;
    const QString error = errorMessage;
    // oldNames runs parallel to members, which holds because a failed saveToFile neither adds nor
    // removes a member.
    for (size_t i = 0; i < members.size(); ++i)
        members[i].name = oldNames[i];
    setPathName(oldPath);
    errorMessage = error;
    return false;
}

// ---- the to-do log ----

bool CProjectDoc::findTodoOfLogEntry(const STodoLogEntry &entry, const TodoPathIndex &index, STodoEntry *&found)
{
    // Matches by file and text; line, markers and tag may differ. Only items with isNew still set
    // are considered, and the callers clear it after a hit, so two log lines with the same text
    // find two different items. index has to be built from the present members.
    found = nullptr;
    const auto it = index.constFind(cleanFull(entry.path, projectDirectory));
    if (it == index.constEnd() || *it < 0 || *it >= int(members.size()))
        return false;
    for (STodoEntry &e : members[size_t(*it)].todos)
        if (e.isNew && e.text == entry.text) {
            found = &e;
            return true;
        }
    return false;
}

bool CProjectDoc::writeTodoLog(const QString &projectPath)
{
    const QString logPath = todoLogPathOf(projectPath);
    TodoPathIndex index;
    buildPathIndex(index);
    // The clock is read once, so the stamp and the date of new items agree even around midnight.
    const QDateTime at = clock();
    const qint64 today = midnightOf(at.date());
    // Each item starts as new and dated today; those found again in the existing log get their
    // date back and lose the flag. What keeps the flag is written as added.
    for (SProjectMember &m : members)
        for (STodoEntry &e : m.todos) {
            e.isNew = true;
            e.date = today;
        }

    QString out;
    bool stamped = false;
    const QString stamp = QStringLiteral("# ") + at.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    auto line = [&out](const QString &s) {
        out += s;
        out += QStringLiteral("\r\n");
    };
    // The stamp goes out ahead of the first change, so a save that neither adds nor removes an
    // item leaves the history as it was.
    auto history = [&](const QString &s) {
        if (!stamped) {
            line(stamp);
            stamped = true;
        }
        line(s);
    };

    QByteArray old;
    const bool existed = QFileInfo::exists(logPath);
    if (existed) {
        if (!readFileBytes(logPath, old))
            return false;
        const QStringList lines = splitLines(decodeText(old, true));
        // A file that does not begin as a log is left alone: returning here keeps it from being
        // replaced.
        if (lines.isEmpty() || !lines.front().startsWith(kLogHeader))
            return false;
        qsizetype i = 0;
        // Copies the header and the whole history. If the line that starts the current list is
        // absent, i ends at the size and the loop below does not run.
        for (; i < lines.size() && !lines[i].startsWith(kLogLatest); ++i)
            line(lines[i]);
        std::vector<STodoLogEntry> removed;
        // ++i steps over the "# latest" line itself.
        for (++i; i < lines.size(); ++i) {
            STodoLogEntry le;
            if (!parseTodoLogLine(trimmedRight(lines[i]), le))
                continue;
            STodoEntry *e = nullptr;
            if (findTodoOfLogEntry(le, index, e)) {
                e->date = le.time;
                e->isNew = false;
            } else {
                // An item of the last list that no member holds now: done, reworded, or its file
                // has left the project.
                removed.push_back(le);
            }
        }
        // The date in a '-' line is the one the item had in the last list; the day of the removal
        // is that of the stamp above it.
        for (const STodoLogEntry &le : removed)
            history(QStringLiteral("- ") + logLine(le.time, le.path, le.marker1, le.marker2, le.tag, le.text));
    } else {
        line(QStringLiteral("# todoLog ver 0.2 charset=UTF16"));
        line(stamp);
        stamped = true;
    }
    for (const SProjectMember &m : members)
        for (const STodoEntry &e : m.todos)
            if (e.isNew)
                history(QStringLiteral("+ ") + logLine(e.date, m.name, e.marker1, e.marker2, e.tag, e.text));
    // The current list is written whole, with the dates recovered above, as the base for the next
    // comparison.
    line(kLogLatest);
    for (const SProjectMember &m : members)
        for (const STodoEntry &e : m.todos)
            line(logLine(e.date, m.name, e.marker1, e.marker2, e.tag, e.text));

    // The new log replaces the old one in one step.
    QSaveFile file(logPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = encodeUtf16(out);
    return file.write(bytes) == bytes.size() && file.commit();
}

// False for a project without a file and for a log that cannot be read; stats is then left as it
// was.
bool CProjectDoc::readTodoLog(STodoStatistics &stats)
{
    QByteArray bytes;
    if (pathName.isEmpty() || !readFileBytes(todoLogPathOf(pathName), bytes))
        return false;
    return readTodoLogBytes(bytes, stats);
}

bool CProjectDoc::readTodoLogBytes(const QByteArray &bytes, STodoStatistics &stats)
{
    const QStringList lines = splitLines(decodeText(bytes, true));
    if (lines.isEmpty() || !lines.front().startsWith(kLogHeader))
        return false;
    stats = STodoStatistics();
    const qint64 today = midnightOf(clock().date());
    const qint64 yesterday = midnightOf(clock().date().addDays(-1));
    // Today and the six days before it: on 2009/12/31 the week starts at 2009/12/25.
    const qint64 weekStart = midnightOf(clock().date().addDays(-6));
    bool isToday = false, isYesterday = false, inWeek = false;
    qsizetype i = 1;
    for (; i < lines.size() && !lines[i].startsWith(kLogLatest); ++i) {
        const QString &l = lines[i];
        if (l.isEmpty())
            continue;
        qint64 d = 0;
        // A date line sets the flags for the '+' and '-' lines up to the next date line. The week
        // includes today and yesterday, so a change of yesterday counts in both figures.
        if (parseTodoLogDateLine(l, d)) {
            isToday = d >= today;
            isYesterday = d < today && d >= yesterday;
            inWeek = d >= weekStart;
        } else if (l[0] == u'-') {
            // The flags are added as 0 or 1.
            stats.removedToday += isToday;
            stats.removedYesterday += isYesterday;
            stats.removedWeek += inWeek;
        } else if (l[0] == u'+') {
            stats.addedToday += isToday;
            stats.addedYesterday += isYesterday;
            stats.addedWeek += inWeek;
        }
    }
    TodoPathIndex index;
    buildPathIndex(index);
    // The same pairing as in writeTodoLog, without writing: an item that the list does not hold
    // stays new and dated today.
    for (SProjectMember &m : members)
        for (STodoEntry &e : m.todos) {
            e.isNew = true;
            e.date = today;
        }
    for (++i; i < lines.size(); ++i) {
        STodoLogEntry le;
        STodoEntry *e = nullptr;
        if (parseTodoLogLine(trimmedRight(lines[i]), le) && findTodoOfLogEntry(le, index, e)) {
            e->date = le.time;
            e->isNew = false;
        }
    }
    return true;
}

// ---- scans ----

void CProjectDoc::scanMemberText(std::vector<STodoEntry> &list, const CEngineText &engine, const CTypeSettings *ts,
                                 const QStringList &keywords, bool scanTodo, bool scanDefines)
{
    const int count = engine.lineCount();
    int ln = 0;
    auto next = [&](const char16_t *&start, int &length) {
        // ln starts at 1 like the count in scanLines, so the line of an item is the engine's line
        // number.
        if (++ln > count)
            return false;
        length = 0;
        start = reinterpret_cast<const char16_t *>(engine.getLineText(ln, length));
        return true;
    };
    scanLines(list, *symbolTable, next, typeRulesOf(ts), keywords, scanTodo, scanDefines);
}

void CProjectDoc::scanMemberChars(std::vector<STodoEntry> &list, QStringView text, const CTypeSettings *ts,
                                  const QStringList &keywords, bool scanTodo, bool scanDefines)
{
    const char16_t *p = text.utf16();
    const char16_t *const end = p + text.size();
    // Lines end in LF, CR LF or a lone CR, as the text engine splits them.
    auto next = [&](const char16_t *&start, int &length) {
        if (p >= end)
            return false;
        start = p;
        while (p < end && *p != u'\n' && *p != u'\r')
            ++p;
        // Steps over the line end, and over an LF as well if it was a CR: "a\r\n\r\nb" gives three
        // lines, the second with no text of its own. The length includes the line end, so an empty
        // line is still at least one unit long.
        if (p < end && *p++ == u'\r' && p < end && *p == u'\n')
            ++p;
        length = int(p - start);
        return true;
    };
    scanLines(list, *symbolTable, next, typeRulesOf(ts), keywords, scanTodo, scanDefines);
}

QString CProjectDoc::decodeMemberBytes(const QByteArray &bytes)
{
    const char *first = bytes.constData();
    const char *last = first + bytes.size();
    IAppServices &app = appServices();
    SCharCodeDetectSettings settings;
    const bool manager = app.hasSettingsManager();
    if (manager) {
        // Without a settings manager these defaults are not used: the detection then gets a null
        // pointer for the settings.
        settings.asciiLfSjis = app.globalBool(QStringLiteral("ASCII_LF_SJIS"), false);
        settings.ansiKanaSjis = app.globalBool(QStringLiteral("ANSIKanaSJIS"), false);
    }
    int bomLength = 0;
    int code = detectCharCode(CharCodeAuto, first, last, bomLength, manager ? &settings : nullptr, false);
    // Detection can end without a definite encoding; the bytes are then read as UTF-16LE.
    if (!isConcreteCharCode(code))
        code = CharCodeUtf16Le;
    // The codec's decodeText, which takes a character code, not the helper above. It starts behind
    // the byte-order mark.
    return decodeText(QByteArrayView(first + bomLength, last), code).text;
}

// Takes the text from the engine given and not from the file. The result speaks of the to-do items
// alone: with autoUpdateDefineList on, the scan has updated the symbol table even when this
// returns false.
bool CProjectDoc::rescanMemberDefines(const QString &path, const CEngineText &engine, const CTypeSettings *ts)
{
    const int n = findMember(path);
    if (n < 0)
        return false;
    std::vector<STodoEntry> list;
    scanMemberText(list, engine, ts, splitTodoKeywords(todoKeyWord), !todoKeyWord.isEmpty(), autoUpdateDefineList);
    if (todoEntriesEqual(list, members[size_t(n)].todos))
        return false;
    members[size_t(n)].todos = std::move(list);
    setModified(true);
    windows().refreshTodoViews();
    return true;
}

bool CProjectDoc::rescanMemberFile(const QString &path)
{
    return rescanMemberAt(findMember(path));
}

// Gives the number of members whose items changed. Refreshing the views is left to the caller.
int CProjectDoc::rescanAllMembers()
{
    int changed = 0;
    for (size_t i = 0; i < members.size(); ++i)
        changed += rescanMemberAt(int(i)) ? 1 : 0;
    return changed;
}

bool CProjectDoc::rescanMemberAt(int n)
{
    if (n < 0 || n >= int(members.size()) || members[size_t(n)].isDirectory)
        return false;
    const QString full = members[size_t(n)].fullPath;
    CTypeSettings *ts = env().typeSettingsForPath(full);
    const QStringList keywords = splitTodoKeywords(todoKeyWord);
    std::vector<STodoEntry> list;
    // An open member is read as its document holds it; any other from its
    // bytes, without the cost of a text engine.
    if (const CEngineText *open = windows().openMemberEngine(full)) {
        scanMemberText(list, *open, ts, keywords, !todoKeyWord.isEmpty(), autoUpdateDefineList);
    } else {
        QFile f(full);
        // A file that is gone or cannot be opened keeps the items it had.
        if (!QFileInfo(full).isFile() || !f.open(QIODevice::ReadOnly))
            return false;
        const QString text = decodeMemberBytes(f.readAll());
        scanMemberChars(list, text, ts, keywords, !todoKeyWord.isEmpty(), autoUpdateDefineList);
    }
    if (todoEntriesEqual(list, members[size_t(n)].todos))
        return false;
    members[size_t(n)].todos = std::move(list);
    setModified(true);
    return true;
}

void CProjectDoc::onScanAllMembers()
{
    rescanAllMembers();
    windows().refreshTodoViews();
    notifyViews();
}

QStringList CProjectDoc::parseExtList() const
{
    QStringList out;
    // p and end point into this copy, which has to outlive the loop.
    const QString list = extList;
    const char16_t *p = reinterpret_cast<const char16_t *>(list.constData());
    const char16_t *end = p + list.size();
    QString field;
    while (parseEscapedField(p, end, field, true, true))
        if (!field.isEmpty())
            out.push_back(field.toLower());
    return out;
}

// Looks at one folder without going down into others. A subfolder joins like a file if its name
// ends in a listed extension. Both sides are in lower case, since parseExtList folds the list.
bool CProjectDoc::scanDirectoryForMembers(const QStringList &extensions, const QString &folder, const QString &prefix)
{
    bool changed = false;
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QFileInfo &fi : entries) {
        const QString name = fi.fileName();
        const qsizetype dot = name.lastIndexOf(u'.');
        if (dot < 0 || !extensions.contains(name.mid(dot + 1).toLower()))
            continue;
        const QString full = QDir::cleanPath(folder + u'/' + name);
        // Keeps a repeated scan from adding a file twice, and the project file from becoming its
        // own member.
        if (findMember(full) >= 0 || (!pathName.isEmpty() && isSamePath(full, pathName)))
            continue;
        env().appendOutput(QStringLiteral("added ") + full + u'\n');
        // prefix carries the folder's name as the project has it: a.cpp in the member src becomes
        // src/a.cpp.
        appendMember(SProjectMember(prefix + name, full, fi.isDir()));
        windows().memberAdded(int(members.size()) - 1);
        setModified(true);
        changed = true;
    }
    return changed;
}

bool CProjectDoc::refreshDirectoryMembers()
{
    if (extList.isEmpty() || projectDirectory.isEmpty())
        return false;
    const QStringList extensions = parseExtList();
    bool changed = scanDirectoryForMembers(extensions, projectDirectory, QString());
    // The scan can append members, and the size is read again in each round, so folders added here
    // are scanned too. An index is used because appending can move the vector's storage.
    for (size_t i = 0; i < members.size(); ++i) {
        if (!members[i].isDirectory)
            continue;
        // Both are copies: a reference into members could dangle once the scan appends.
        const QString full = members[i].fullPath;
        const QString name = members[i].name;
        // The call stands left of ||, so the folder is scanned even when changed is already true.
        changed = scanDirectoryForMembers(extensions, full + u'/', name + u'/') || changed;
    }
    if (changed)
        notifyViews();
    return changed;
}

// ---- tags ----

bool CProjectDoc::updateMemberTags(const QString &path, QString *message)
{
    const QString folder = projectFolder();
    // False here, before any generator is started, tells the caller that the project did not take
    // the file on.
    if (!autoUpdateTags || folder.isEmpty() || path.isEmpty())
        return false;
    const QString program = tagsProgramSetting(QString());
    QString failure;
    const bool ok = updateProjectMemberTags(folder, path, program, &failure);
    if (message)
        *message = failure;
    // Without a program the project did not take the file on; a generator
    // that failed did, and its message says so.
    return ok || !program.trimmed().isEmpty();
}

// ---- member documents ----

void CProjectDoc::onMemberClosed(const QString &path)
{
    // While the project closes, its documents closing is no news: recording it would clear the
    // open state of the members.
    if (closing || path.isEmpty())
        return;
    QString p = path;
    // Member paths are kept with '/', so a path in native form is brought to that before the
    // lookup.
    p.replace(u'\\', u'/');
    const int n = findMember(p);
    if (n < 0)
        return;
    setMemberOpenAt(n, false);
    notifyViews();
}

// ---- generation backups ----

namespace {

QString defaultDiffLogPath(const QString &path)
{
    return diffLogPathSetting(path);
}

}  // namespace

QString IProjectDocEnv::diffLogPathFor(const QString &path)
{
    return defaultDiffLogPath(path);
}

// Callers need no null test. The default object is shared by the documents that have no
// environment of their own.
IProjectDocEnv &CProjectDoc::env() const
{
    static IProjectDocEnv none;
    return m_env ? *m_env : none;
}

IProjectDocWindows &CProjectDoc::windows() const
{
    static IProjectDocWindows none;
    return m_windows ? *m_windows : none;
}

int CProjectDoc::backupMembers(const QString &tag)
{
    int count = 0;
    // Runs over a copy, so a change to members made by a call in the loop does not disturb the
    // walk.
    for (const SProjectMember &m : std::vector<SProjectMember>(members)) {
        if (m.isDirectory)
            continue;
        const QString log = env().diffLogPathFor(m.fullPath);
        // A member without a log path, or for which backupFileRevision gives false, is left out of
        // the count and of the output.
        if (log.isEmpty() || !backupFileRevision(m.fullPath, log, tag))
            continue;
        ++count;
        env().appendOutput(QStringLiteral("updated ") + log + QStringLiteral("\r\n"));
    }
    env().appendOutput(QStringLiteral("updated %1 backup file(s).\r\n").arg(count));
    return count;
}

QString CProjectDoc::backupHistoryText(const QString &from, const QString &to) const
{
    QStringList rows;
    for (const SProjectMember &m : members) {
        if (m.isDirectory)
            continue;
        const QString log = env().diffLogPathFor(m.fullPath);
        if (!log.isEmpty() && QFileInfo::exists(log))
            listRevisionsInRange(rows, from, to, log, m.name);
    }
    // Orders the rows by what follows their first 8 characters; the stable sort keeps rows that
    // are equal there in member order. min keeps the cut inside a shorter row.
    std::stable_sort(rows.begin(), rows.end(), [](const QString &a, const QString &b) {
        return QStringView(a).mid(std::min<qsizetype>(8, a.size()))
               < QStringView(b).mid(std::min<qsizetype>(8, b.size()));
    });
    QString out = QStringLiteral("\r\ndiffloghistory\n\n");
    for (const QString &r : rows)
        out += r + u'\n';
    return out;
}

QStringList CProjectDoc::membersOutsideProject() const
{
    QStringList out;
    for (size_t i = 0; i < members.size(); ++i)
        if (isOutsideProject(int(i)))
            out << members[i].fullPath;
    return out;
}

int CProjectDoc::restoreMembers(const std::function<bool(const QString &fullPath)> &restoreOne)
{
    int count = 0;
    // Runs over a copy, so restoreOne may change members. An empty restoreOne restores nothing,
    // and the output says so.
    for (const SProjectMember &m : std::vector<SProjectMember>(members))
        if (!m.isDirectory && restoreOne && restoreOne(m.fullPath))
            ++count;
    env().appendOutput(count ? QStringLiteral("%1 files restored.\r\n").arg(count)
                             : QStringLiteral("no files restored.\r\n"));
    return count;
}

QString outsideMembersQuestion(const QStringList &outside)
{
    constexpr int kListed = 10;
    QString list;
    for (qsizetype i = 0; i < outside.size() && i < kListed; ++i)
        list += QDir::toNativeSeparators(outside[i]) + QStringLiteral("\r\n");
    // At most ten paths are listed and the rest is given as a number: 13 paths show ten lines and
    // a count of 3.
    if (outside.size() > kListed)
        list += QStringLiteral("ほか %1 件\r\n").arg(outside.size() - kListed);
    return QStringLiteral("プロジェクトのフォルダの外にあるファイルが含まれています。\r\n%1"
                          "これらのファイルを開きますか？")
        .arg(list);
}
