/*
 * Works out what the text of a line refers to and has an ITagJumpActions carry out the jump.
 * CJump::run tries its rules in a fixed order on the joined line, from the user's expression
 * through diff output, file-and-line messages, HTML links and includes to a plain file name or web
 * address, and stops at the first that settles the matter. Relative names are resolved against the
 * current folder of the settings. planTagsJumpAtCaret stands apart: it only prepares the name and
 * scope for a tags lookup.
 */
#include "outline/tagjump.h"

#include "engine/asciichar.h"
#include "engine/lineend.h"
#include "engine/pathquery.h"
#include "engine/pathutil.h"
#include "search/searchpattern.h"
#include "settings/linkmatch.h"
#include "outline/texthelpers.h"

namespace {

// makeFullPath with the arguments taken as values, never as its output.
QString resolved(const QString &name, const QString &base)
{
    return makeFullPath(name, base);
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// A decimal number at pos (leading blanks allowed); pos moves past it.
bool readNumber(const QString &s, qsizetype &pos, int &value)
{
    while (pos < s.size() && (s[pos] == u' ' || s[pos] == u'\t'))
        ++pos;
    const qsizetype start = pos;
    qint64 n = 0;
    while (pos < s.size() && isAsciiDigit(s[pos])) {
        // Digits past this bound are read but not added, so the value stays within 999999999 and
        // fits an int: 12345678901 gives 123456789.
        if (n < 100000000)
            n = n * 10 + (s[pos].unicode() - u'0');
        ++pos;
    }
    value = int(n);
    return pos > start;
}

// Made for one jump; the objects passed in must outlive it, as only references are kept. The rules
// share one kind of result: -1 lets run go on, 0 ends it without a jump and 1 reports a jump.
// m_parsedFile carries a name from a rule that did not jump on to the last steps of run.
class CJump {
public:
    CJump(const std::function<bool(int, QString &)> &lineAt, const STagJumpSettings &s, ITagJumpActions &a)
        : m_lineAt(lineAt), m_settings(s), m_actions(a)
    {
    }

    bool run(int layoutLine);

private:
    QString lineText(int n) const
    {
        QString t;
        return m_lineAt(n, t) ? withoutLineEnd(t) : QString();
    }
    QString full(const QString &name) const { return resolved(name, m_settings.currentDir); }
    bool exists(const QString &name) const { return !name.isEmpty() && fileExists(full(name)); }

    int userExpression(const QString &line);  // -1: not applied
    int diffLine(const QString &line, int first);
    int fileAndLine(const QString &line, int first);
    int htmlLink(const QString &line);
    int includeLine(const QString &line);

    const std::function<bool(int, QString &)> &m_lineAt;
    const STagJumpSettings &m_settings;
    ITagJumpActions &m_actions;
    QString m_parsedFile;  // the file rule 5 or the include rule read
};

int CJump::userExpression(const QString &line)
{
    if (m_settings.tagjumpRegexp.isEmpty())
        return -1;
    CSearchPattern p;
    if (!p.setPattern(m_settings.tagjumpRegexp, 0x10001)) {
        m_actions.message(QStringLiteral("タグジャンプ正規表現が不正です。"));
        return -1;
    }
    if (!p.find(line.constData(), line.constData() + line.size(), line.constData()) || p.program.groupCount < 1)
        return -1;
    const QString file = p.groupText(0);
    // Without a second group, or when its text is no number, the line is 0.
    const int number = p.program.groupCount >= 2 ? p.groupText(1).trimmed().toInt() : 0;
    return m_actions.openAtLine(file, number) ? 1 : 0;
}

// Takes a content line of a normal diff. The unbroken lines above with the same mark give the
// offset into the hunk, and the header gives its first line. Below 3,4c5,6 the second ">" line has
// one such line above it, so its target is 5 + 1 = 6; the second "<" line gets 3 + 1 = 4.
int CJump::diffLine(const QString &line, int first)
{
    if (line.size() < 2 || (line[0] != u'<' && line[0] != u'>') || line[1] != u' ')
        return -1;
    const QStringView mark = QStringView(line).left(2);
    const bool right = line[0] == u'>';
    int count = 0;
    bool counting = true;
    int n = first - 1;
    int target = -1;
    for (; n >= 1; --n) {
        const QString t = lineText(n);
        if (t.startsWith(mark)) {
            if (counting)
                ++count;
            continue;
        }
        counting = false;
        // The separator and the lines of the other side are passed over on the way up to the
        // header.
        if (t.isEmpty() || !isAsciiDigit(t[0]))
            continue;
        // A hunk header: l1[,l2]{a|c|d}r1[,r2].
        qsizetype pos = 0;
        int l1 = 0, l2 = 0, r1 = 0;
        readNumber(t, pos, l1);
        if (pos < t.size() && t[pos] == u',') {
            ++pos;
            readNumber(t, pos, l2);
        }
        if (pos >= t.size() || (t[pos] != u'a' && t[pos] != u'c' && t[pos] != u'd'))
            return 0;
        ++pos;
        if (!readNumber(t, pos, r1))
            return 0;
        target = (right ? r1 : l1) + count;
        break;
    }
    if (target < 0)
        return 0;
    for (--n; n >= 1; --n) {
        const QString t = lineText(n);
        if (!t.startsWith(QStringLiteral("diff ")))
            continue;
        // The names are expected in quotes. In diff "a.c" "b.c" the first runs from index 6 to the
        // quote at 9, and the second starts at 9 + 3 = 12, past quote, blank and quote.
        if (t.size() < 6 || t[5] != u'"')
            return 0;
        const qsizetype close = t.indexOf(u'"', 6);
        if (close < 0)
            return 0;
        QString file = t.mid(6, close - 6);
        if (right) {
            const qsizetype start = close + 3;
            const qsizetype end = start <= t.size() ? t.indexOf(u'"', start) : -1;
            if (end < 0)
                return 0;
            file = t.mid(start, end - start);
        }
        return m_actions.openDiffTarget(file, target) ? 1 : 0;
    }
    return 0;
}

// Accepts a name with a line, as in a.c(12) or "a.c"(12), and a bare number, as in 12:, whose file
// is then looked for above. The number must be followed by a colon or a closing parenthesis and
// must not be 0.
int CJump::fileAndLine(const QString &line, int first)
{
    QString file;
    qsizetype pos = 0;
    if (line.startsWith(u'"') && line.indexOf(u'"', 1) > 0) {
        const qsizetype close = line.indexOf(u'"', 1);
        file = line.mid(1, close - 1);
        pos = close + 1;
    } else if (!line.isEmpty() && line[0] != u' ' && line[0] != u'(' && line.contains(u'(')) {
        const qsizetype paren = line.indexOf(u'(');
        file = line.left(paren);
        // Text before a "(" counts as a file only when it exists; otherwise pos stays 0 and the
        // line has to begin with the number.
        if (exists(file))
            pos = paren;
        else
            file.clear();
    }
    // Kept even when no line number follows, so that run can still open the file itself.
    if (!file.isEmpty())
        m_parsedFile = file;
    if (pos < line.size() && line[pos] == u'(')
        ++pos;
    int number = 0;
    if (!readNumber(line, pos, number) || pos >= line.size() || (line[pos] != u':' && line[pos] != u')') || number == 0)
        return -1;
    if (file.startsWith(QStringLiteral("* ")))
        return m_actions.jumpInDocument(file, number, 0) ? 1 : 0;
    if (exists(file))
        return m_actions.openAtLine(file, number) ? 1 : 0;
    // grep's file-name-together mode: the file stands on a line above.
    for (int n = first - 1; n >= 1; --n) {
        // Hit lines such as 12: text begin with a digit and are passed over, as is a name that
        // does not exist; the nearest existing file above wins.
        QString t = lineText(n).trimmed();
        if (t.size() > 2 && t.startsWith(u'"') && t.endsWith(u'"'))
            t = t.mid(1, t.size() - 2);
        if (t.startsWith(QStringLiteral("* ")))
            return m_actions.jumpInDocument(t, number, 0) ? 1 : 0;
        if (t.isEmpty())
            continue;
        // On Linux an absolute path starts with '/'.
        if (isAsciiLetter(t[0]) || t.startsWith(u'/') || t.startsWith(QStringLiteral("\\\\"))) {
            if (exists(t))
                return m_actions.openAtLine(t, number) ? 1 : 0;
        }
    }
    return -1;
}

int CJump::htmlLink(const QString &line)
{
    bool href = true;
    qsizetype at = line.indexOf(QStringLiteral("href="), 0, Qt::CaseInsensitive);
    if (at < 0) {
        href = false;
        at = line.indexOf(QStringLiteral("src="), 0, Qt::CaseInsensitive);
        if (at < 0)
            return -1;
    }
    qsizetype pos = at + (href ? 5 : 4);
    if (pos < line.size() && line[pos] == u'"')
        ++pos;
    const qsizetype start = pos;
    // The name ends at "#" or "?": p.html#top gives p.html with top as the anchor, while after a
    // "?" no anchor is read.
    while (pos < line.size() && line[pos] != u'#' && line[pos] != u'?' && isUrlChar(line[pos].unicode()))
        ++pos;
    const QString ref = line.mid(start, pos - start);
    QString anchorExpression;
    if (href && pos < line.size() && line[pos] == u'#') {
        const qsizetype a = ++pos;
        while (pos < line.size() && line[pos] != u'?' && isUrlChar(line[pos].unicode()))
            ++pos;
        const QString anchor = line.mid(a, pos - a);
        // The anchor is text of the page: it stands for itself in the expression.
        anchorExpression =
            QStringLiteral("<a\\s+name=\"?") + CSearchPattern::escapeRegexMeta(anchor) + QStringLiteral("\\>");
    }
    QString candidate = ref;
    // The folders of htdocsPath, themselves relative to the current folder, are tried only when
    // the name is not found there; the first hit wins.
    if (!exists(ref) && !m_settings.htdocsPath.isEmpty()) {
        for (const QString &folder : m_settings.htdocsPath.split(u',')) {
            const QString f = folder.trimmed();
            if (f.isEmpty())
                continue;
            const QString p = resolved(ref, resolved(f, m_settings.currentDir));
            if (fileExists(p)) {
                candidate = p;
                break;
            }
        }
    }
    if (m_actions.openHtml(candidate, anchorExpression))
        return 1;
    // If the file found in such a folder is not opened, the name as written gets a second try.
    if (candidate != ref && m_actions.openHtml(ref, anchorExpression))
        return 1;
    // The result is not -1, so a line with a link attribute never reaches the include, file name
    // and web address rules.
    return 0;
}

int CJump::includeLine(const QString &line)
{
    QString name;
    if (!parseIncludeLine(line, name))
        return -1;
    m_parsedFile = name;
    if (exists(name)) {
        m_actions.openFile(full(name), true);
        return 1;
    }
    for (const QString &folder : m_settings.includePath.split(u',')) {
        const QString f = folder.trimmed();
        if (f.isEmpty())
            continue;
        const QString p = resolved(name, resolved(f, m_settings.currentDir));
        if (fileExists(p)) {
            m_actions.openFile(p, true);
            return 1;
        }
    }
    return -1;
}

bool CJump::run(int layoutLine)
{
    int first = layoutLine;
    QString joined;
    if (!joinWrappedLine(m_lineAt, first, joined))
        return false;
    const QString line = withoutLineEnd(joined);
    int r = userExpression(line);
    if (r < 0)
        r = diffLine(line, first);
    if (r >= 0)
        return r > 0;
    QString file;
    int number = 0;
    if (parseFuncRefLine(line, file, number))
        return m_actions.openAtLine(file, number);
    // A failed tag jump does not end the search; the line goes on to the rules below.
    if (line.startsWith(QStringLiteral("tag: ")) && m_actions.jumpToTagLine(line))
        return true;
    if ((r = fileAndLine(line, first)) >= 0)
        return r > 0;
    int column = 0;
    QString path = line;
    if (parseMarkListLine(line, number, column, path)) {
        if (path.startsWith(QStringLiteral("Zuno")))
            m_actions.jumpInDocument(path, number, column);
        else
            m_actions.openAtPosition(path, number, column);
        return true;
    }
    if ((r = htmlLink(line)) >= 0)
        return r > 0;
    if ((r = includeLine(line)) >= 0)
        return r > 0;
    // The parsed name comes first; a line such as "a.c" followed by plain text sets it and is
    // opened here without a line number. When no rule set it, it is empty and exists turns it
    // down.
    for (const QString &name : {m_parsedFile, line.trimmed()}) {
        if (exists(name)) {
            m_actions.openFile(full(name), false);
            return true;
        }
    }
    for (const QLatin1StringView scheme : {QLatin1StringView("http://"), QLatin1StringView("https://")}) {
        const qsizetype at = line.indexOf(scheme);
        int length = 0;
        if (at >= 0
            && matchUrlAt(reinterpret_cast<const char16_t *>(line.utf16()) + at,
                          reinterpret_cast<const char16_t *>(line.utf16()) + line.size(),
                          length)) {
            m_actions.openWeb(line.mid(at, length));
            return true;
        }
    }
    return false;
}

}  // namespace

bool tagJumpAtLine(const std::function<bool(int n, QString &text)> &lineAt, int layoutLine,
                   const STagJumpSettings &settings, ITagJumpActions &actions)
{
    CJump jump(lineAt, settings, actions);
    return jump.run(layoutLine);
}

// Blanks are allowed around the "#" and before the opening mark, and the rest of the line is
// ignored: # include "a.h" gives a.h. An empty name fails, and name is written only on success.
bool parseIncludeLine(const QString &line, QString &name)
{
    qsizetype i = 0;
    auto blanks = [&] {
        while (i < line.size() && (line[i] == u' ' || line[i] == u'\t'))
            ++i;
    };
    blanks();
    if (i >= line.size() || line[i] != u'#')
        return false;
    ++i;
    blanks();
    if (!QStringView(line).sliced(i).startsWith(u"include"))
        return false;
    i += 7;
    blanks();
    if (i >= line.size() || (line[i] != u'"' && line[i] != u'<'))
        return false;
    const QChar close = line[i] == u'"' ? u'"' : u'>';
    const qsizetype end = line.indexOf(close, i + 1);
    if (end < 0 || end == i + 1)
        return false;
    name = line.mid(i + 1, end - i - 1);
    return true;
}

std::optional<STagsJumpCall> planTagsJumpAtCaret(const STagsAtCaret &in, const STagsAnalysis &analysis)
{
    STagsJumpCall call;
    call.declOnly = in.declOnly;
    // A selection is taken as it stands, without scope or local positions; an empty one gives no
    // plan instead of falling back to the word.
    if (in.hasSelection) {
        if (in.selection.isEmpty())
            return std::nullopt;
        call.name = in.selection;
        return call;
    }
    if (in.word.isEmpty())
        return std::nullopt;
    call.name = in.word;
    const auto identStart = [](const QString &s) {
        const char16_t c = s.isEmpty() ? 0 : s[0].unicode();
        // Letters up to 255 only, the Latin-1 range; a word starting with anything else but "_" is
        // looked up by name alone.
        return c <= 255 && (QChar(c).isLetter() || c == u'_');
    };
    if (in.allTypes || !identStart(in.word) || in.fileTypeName != QLatin1String("CPP"))
        return call;
    // For p->draw with p found to be a CHoge the scope becomes CHoge, and the local declarations
    // are not asked, as the member belongs to the object's type. When the type cannot be told, the
    // search for local declarations below takes over.
    if (in.wordBefore == QLatin1String("->") || in.wordBefore == QLatin1String(".")) {
        QString type;
        if (identStart(in.objectName) && analysis.memberType && analysis.memberType(in.objectName, in.logicalLine, type)
            && !type.isEmpty()) {
            call.scope = type;
            return call;
        }
    }
    if (analysis.localDeclarations)
        analysis.localDeclarations(call.name, in.logicalLine, call.localPositions, call.scope);
    return call;
}
