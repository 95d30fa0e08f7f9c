// Small text parsers of the application.
#include "outline/texthelpers.h"

#include <QFileInfo>

// Copies the text outside comments into a second string in one pass, looking one character ahead
// to recognise the two-character marks.
void stripCComments(QString &text)
{
    QString out;
    out.reserve(text.size());
    bool inComment = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // At the last character the lookahead is a null QChar, so a lone "/" or "*" at the end
        // forms no mark.
        const QChar n = i + 1 < text.size() ? text[i + 1] : QChar();
        if (inComment) {
            if (c == u'*' && n == u'/') {
                inComment = false;
                ++i;
            }
            continue;
        }
        if (c == u'/' && n == u'/')
            break;
        if (c == u'/' && n == u'*') {
            inComment = true;
            ++i;
            continue;
        }
        out += c;
    }
    text = out;
}

bool matchTagsLine(const QString &line, const QString &suffix, const QString &name)
{
    // A line of the same length as the suffix is refused too, as it would have no room for a name.
    if (!suffix.isEmpty() && (line.size() <= suffix.size() || !line.endsWith(suffix)))
        return false;
    if (name.isEmpty() || line.size() < name.size())
        return false;
    // The star is cut off before comparing: "main*" looks for "main" and so accepts "mainly".
    if (name.endsWith(u'*'))
        return line.startsWith(QStringView(name).chopped(1));
    // The size test has to come before the index: a line equal to the name has no character at
    // name.size().
    return line.startsWith(name) && line.size() > name.size() && line[name.size()] == u'\t';
}

bool readQuotedToken(const QString &text, int &pos, QString &token)
{
    if (pos < 0 || pos >= text.size() || text[pos] != u'"')
        return false;
    // The search starts behind the opening quote, so two quotes in a row give an empty token and
    // still succeed.
    const qsizetype close = text.indexOf(u'"', pos + 1);
    if (close < 0)
        return false;
    token = text.mid(pos + 1, close - pos - 1);
    qsizetype p = close + 1;
    while (p < text.size() && (text[p] == u' ' || text[p] == u'\t'))
        ++p;
    // pos and token are written only once the closing quote is known, so a failed call leaves both
    // as they were.
    pos = int(p);
    return true;
}

void keepUpToParen(QString &text)
{
    // Searching from index 1 gives -1 or at least 1, so a text that begins with its only paren is
    // left alone.
    const qsizetype p = text.indexOf(u'(', 1);
    if (p > 0)
        text.truncate(p + 1);
}

namespace {
// An empty string counts as not ended, so joining goes on across an empty piece.
bool endsWithLineEnd(const QString &s)
{
    return s.endsWith(u'\n') || s.endsWith(u'\r');
}
}  // namespace

bool joinWrappedLine(const std::function<bool(int n, QString &text)> &lineAt, int &line, QString &out)
{
    out.clear();
    QString piece;
    // On failure out is already cleared but line keeps its value.
    if (!lineAt(line, piece))
        return false;
    out = piece;
    // The line end is tested before lineAt is called, so no layout line beyond the logical line is
    // fetched. The last line of a text may have no line end; there the failing lineAt stops the
    // loop.
    for (int n = line + 1; !endsWithLineEnd(out) && lineAt(n, piece); ++n)
        out += piece;
    int first = line;
    while (first > 1 && lineAt(first - 1, piece) && !endsWithLineEnd(piece)) {
        out.prepend(piece);
        --first;
    }
    line = first;
    return true;
}

namespace {
bool isIdent(QChar c)
{
    // isLetterOrNumber accepts letters of all scripts, so the range test limits identifiers to
    // ASCII.
    return (c.unicode() < 0x80 && c.isLetterOrNumber()) || c == u'_';
}
// Returns the index after the identifier, or -1 if there is none at i, so that callers can refuse
// an empty name.
qsizetype skipIdent(const QString &s, qsizetype i)
{
    const qsizetype start = i;
    while (i < s.size() && isIdent(s[i]))
        ++i;
    return i > start ? i : -1;
}
}  // namespace

bool parseFuncRefLine(const QString &line, QString &file, int &lineNumber)
{
    qsizetype i = skipIdent(line, 0);
    if (i < 0 || i >= line.size() || line[i] != u'(')
        return false;
    i = skipIdent(line, i + 1);
    // The bound i + 2 covers all three characters read after it.
    if (i < 0 || i + 2 >= line.size() || line[i] != u')' || line[i + 1] != u' ' || line[i + 2] != u'[')
        return false;
    i += 3;
    // The file name runs to a ':' that a digit follows.
    for (qsizetype c = line.indexOf(u':', i); c >= 0; c = line.indexOf(u':', c + 1)) {
        // A colon without an ASCII digit behind it is part of the name, such as the one after a
        // drive letter, and the search moves on to the next.
        if (c + 1 < line.size() && line[c + 1].isDigit() && line[c + 1].unicode() < 0x80) {
            file = line.mid(i, c - i);
            qsizetype e = c + 1;
            while (e < line.size() && line[e].unicode() < 0x80 && line[e].isDigit())
                ++e;
            lineNumber = line.mid(c + 1, e - c - 1).toInt();
            // With "[:12]" the file name is empty, so the result is false although both outputs
            // have been written.
            return !file.isEmpty();
        }
    }
    return false;
}

bool parseCtagsLine(QString &line, QString &kind, QString &name)
{
    QString out;
    out.reserve(line.size());
    bool found = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        // An escaped dollar never gets here, because the backslash branch below consumes it
        // together with its backslash.
        if (c == u'$' && i + 1 < line.size() && line[i + 1] == u'/') {
            const QString rest = line.mid(i + 2);
            if (rest.startsWith(QStringLiteral(";\"\tm\t"))) {
                // The five characters skipped are the semicolon, the quote, a tab, "m" and a tab,
                // so member starts at the kind, as in "class:CFoo".
                const QString member = rest.mid(5);
                for (const QString &k : {QStringLiteral("struct"), QStringLiteral("class")})
                    if (member.startsWith(k + u':')) {
                        kind = k;
                        qsizetype e = k.size() + 1;
                        while (e < member.size() && member[e] != u'\t' && member[e] != u'\r' && member[e] != u'\n'
                               && member[e] != QChar(0))
                            ++e;
                        // For "class:CFoo" e runs from 6 to 10, and the name is the 4 characters
                        // from index 6.
                        name = member.mid(k.size() + 1, e - k.size() - 1);
                        found = true;
                        break;
                    }
            }
            break;
        }
        // A backslash at the very end has nothing to escape and is copied as it is.
        if (c == u'\\' && i + 1 < line.size()) {
            // The escaped character stays; a surrogate pair stays whole.
            out += line[++i];
            if (line[i].isHighSurrogate() && i + 1 < line.size() && line[i + 1].isLowSurrogate())
                out += line[++i];
            continue;
        }
        out += c;
    }
    // The line is replaced whether or not a member was found.
    line = out;
    return found;
}

bool parseMarkListLine(const QString &line, int &lineNumber, int &offset, QString &path)
{
    if (line.size() < 2)
        return false;
    const QChar m = line[1];
    if (!((m >= u'A' && m <= u'Z') || (m >= u'1' && m <= u'9')))
        return false;
    // Reads a number at a fixed column after skipping blanks. A minus sign is accepted here so
    // that the range test below can refuse negative values; without digits, past the line's end or
    // on overflow, toInt clears ok.
    auto numberAt = [&line](qsizetype at, bool &ok) {
        while (at < line.size() && line[at] == u' ')
            ++at;
        qsizetype e = at;
        if (e < line.size() && line[e] == u'-')
            ++e;
        while (e < line.size() && line[e].unicode() < 0x80 && line[e].isDigit())
            ++e;
        return line.mid(at, e - at).toInt(&ok);
    };
    bool ok1 = false, ok2 = false;
    lineNumber = numberAt(2, ok1);
    offset = numberAt(9, ok2);
    if (!ok1 || !ok2 || lineNumber < 1 || offset < 0)
        return false;
    qsizetype s = 0;
    while (s < path.size() && (path[s] == u' ' || path[s] == u'\t'))
        ++s;
    // The trimming changes the caller's path even if the checks below then fail.
    path.remove(0, s);
    if (path.endsWith(QStringLiteral(" *")))
        path.chop(2);
    if (QFileInfo(path).isFile())
        return true;
    // Five characters means at least one after "Zuno", so "Zuno3" passes and "Zuno" does not.
    return path.size() >= 5 && path.startsWith(QStringLiteral("Zuno"));
}

// Strictly less, as a sort needs: equal tags must give false in both directions.
bool tagSortLess(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

bool threeTextEqual(const QString &a, const QString &b, const QString &c)
{
    return a == b && b == c;
}
