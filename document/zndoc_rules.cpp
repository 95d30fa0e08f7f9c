// Rules of text documents and their frames.
#include "document/zndoc_rules.h"

#include "document/docglobals.h"
#include "engine/charcode.h"
#include "engine/lineend.h"
#include "engine/pathquery.h"
#include "settings/cmdids_file.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

namespace {

// The mark is two characters long, and the functions below that strip or test it use the plain
// numbers 2 and 3, so its length and those numbers must change together.
const QString kModifiedMark = QStringLiteral(" *");

// Extension of the file name part, without the dot.
QString extensionOf(const QString &path)
{
    // The last '/' is needed to tell a dot in a folder name from one in the file name:
    // "/a.d/readme" has its dot at 2 and its slash at 4, so it has no extension.
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0 || dot < slash)
        return QString();
    // Only the part after the last dot counts, so "a.tar.gz" gives "gz". A name that ends in a dot
    // gives an empty text, which the caller treats like no extension.
    return path.mid(dot + 1);
}

}  // namespace

QString titleWithExtension(const QString &title, const QString &path)
{
    const QString ext = extensionOf(path);
    if (ext.isEmpty())
        return title;
    QString t = title;
    // The mark comes off before the extension is compared and goes back on last. With the path
    // "/d/memo.txt", "memo *" becomes "memo.txt *"; comparing with the mark in place would never
    // find the extension.
    const bool marked = t.endsWith(kModifiedMark);
    if (marked)
        t.chop(kModifiedMark.size());
    const QString dotExt = u'.' + ext;
    if (t.size() < dotExt.size() || !t.endsWith(dotExt))
        t += dotExt;
    if (marked)
        t += kModifiedMark;
    return t;
}

QString titleWithoutModifiedMark(const QString &title)
{
    // A title that consists of the mark alone is returned as it is, so a title that is not empty
    // never becomes empty here.
    if (title.size() >= 3 && title.endsWith(kModifiedMark))
        return title.left(title.size() - 2);
    return title;
}

QString codeNewlineTag(int charCode, int newlineCode, bool withCode, bool withNewline)
{
    QString tag;
    if (withCode) {
        // The index is the character code, in the same numbering that reloadCodeOfCommand returns
        // for 1 to 6. Entry 0 only fills the place of a code without a name; the range test below
        // keeps it from being read.
        static const char *const names[] = {nullptr, "SJIS", "EUC", "JIS", "UTF-16LE", "UTF-16BE", "UTF-8"};
        if (charCode >= 1 && charCode <= 6)
            tag = QStringLiteral(" (%1)").arg(QLatin1String(names[charCode]));
    }
    if (withNewline) {
        QString nl;
        // The cast keeps the low 8 bits, so the default 255 arrives as 255. A result that matches
        // none of the three codes below leaves the tag without a newline part.
        const int code = effectiveNewlineCode(quint8(newlineCode));
        if (code == NewlineCrLf)
            nl = QStringLiteral("CRLF");
        else if (code == NewlineLf)
            nl = QStringLiteral("LF");
        else if (code == NewlineCr)
            nl = QStringLiteral("CR");
        if (!nl.isEmpty()) {
            // With a code part present its closing parenthesis is replaced, so " (SJIS)" becomes "
            // (SJIS CRLF)". A newline part alone has no leading blank: "(LF)".
            if (!tag.isEmpty())
                tag = tag.left(tag.size() - 1) + u' ' + nl + u')';
            else
                tag = u'(' + nl + u')';
        }
    }
    return tag;
}

namespace {

// The text followed by the modified mark while the document is modified
// (once: a text that already ends in it keeps it).
QString withModifiedMark(QString text, bool modified)
{
    // The title may already carry the mark, so the end is tested to avoid doubling it.
    if (modified && (text.size() < 2 || !text.endsWith(kModifiedMark)))
        text += kModifiedMark;
    return text;
}

}  // namespace

QString frameWindowText(const SFrameTitleInput &in)
{
    // The mark is added before the tag and the window number, which gives for example "/d/a.txt *
    // (UTF-8 LF):2". An untitled document has no path and shows its title even when full paths are
    // asked for.
    QString text = withModifiedMark(in.captionFullPath && !in.path.isEmpty() ? in.path : in.title, in.modified);
    text += codeNewlineTag(in.charCode, in.newlineCode, in.captionCharCode, in.captionNewlineCode);
    if (in.windowNumber > 0)
        text += QStringLiteral(":%1").arg(in.windowNumber);
    return text;
}

QString frameListTitle(const SFrameTitleInput &in, bool numbered)
{
    QString title = in.title;
    // Here the number goes on before the mark, the other way round from frameWindowText: "a.txt:2
    // *".
    if (numbered && in.windowNumber > 0)
        title += QStringLiteral(":%1").arg(in.windowNumber);
    return withModifiedMark(title, in.modified);
}

bool hasUntitledTitleForm(const QString &text)
{
    // The size test comes first because it keeps text[4] in range. Only one digit is checked and
    // what follows it is free, so "Zuno3" and "Zuno3.txt" both have the form.
    return text.size() > 4 && text.startsWith(QLatin1String("Zuno")) && text[4] >= u'0' && text[4] <= u'9';
}

QString untitledTitle(int n)
{
    return QStringLiteral("Zuno%1").arg(n);
}

QString saveDefaultExtension(const QString &setting)
{
    QString ext = setting.trimmed();
    // This test has to come before the "*." one, which would otherwise turn "*.*" into the
    // extension "*".
    if (ext == QLatin1String("*.*"))
        return QString();
    if (ext.startsWith(QLatin1String("*.")))
        ext = ext.mid(2);
    return ext;
}

QString saveDialogTitle(const QString &defaultExt)
{
    QString title = QStringLiteral("名前を付けて保存");
    if (!defaultExt.isEmpty())
        title += QStringLiteral("（デフォルト拡張子：") + defaultExt + QStringLiteral("）");
    return title;
}

QString proposedSaveAsName(const QString &path, const QString &title, bool isTemporary)
{
    // Only a title can carry the modified mark, so a path is taken unchanged, even if it happens
    // to end in " *".
    QString name = path.isEmpty() ? titleWithoutModifiedMark(title) : path;
    // Requiring more than 20 characters keeps name[4] in range and leaves at least one character
    // after the cut. A name of 25 characters that begins with "2024/" keeps its last 5.
    if (isTemporary && name.size() > 20 && name[0] >= u'0' && name[0] <= u'9' && name[4] == u'/')
        name = name.mid(20);
    return name;
}

QString proposedNameFromTitle(const QString &title, const QString &defaultExt)
{
    QString name = titleWithoutModifiedMark(title);
    static const QString cut = QStringLiteral(" #%;/\\");
    for (qsizetype i = 0; i < name.size(); ++i)
        if (cut.contains(name[i])) {
            // Everything from the first such character on is dropped: "memo #1" becomes "memo",
            // cut at the blank.
            name.truncate(i);
            break;
        }
    // A title that begins with one of the cut characters leaves an empty name. It gets no
    // extension, so that the proposal is not just ".txt".
    if (!defaultExt.isEmpty() && !name.isEmpty())
        name += u'.' + defaultExt;
    return name;
}

int reloadCodeOfCommand(int id)
{
    // The two negative results lie outside the character codes, so a caller can tell "no code
    // given" (-1) and "not a reload command" (-2) from 0, which asks for detection.
    switch (id) {
    case ID_FILE_RELOAD:
        return -1;
    case ID_FILE_RELOAD_AUTO:
        return 0;
    case ID_FILE_RELOAD_SJIS:
        return 1;
    case ID_FILE_RELOAD_EUC:
        return 2;
    case ID_FILE_RELOAD_JIS:
        return 3;
    case ID_FILE_RELOAD_UTF16LE:
        return 4;
    case ID_FILE_RELOAD_UTF16BE:
        return 5;
    case ID_FILE_RELOAD_UTF8:
        return 6;
    case ID_FILE_RELOAD_BINARY:
        return 254;
    default:
        return -2;
    }
}

QStringList newFileTemplateCandidates(const QString &ext, const QString &typeName, const QString &targetDir,
                                      const QString &programDir, bool searchTargetDir)
{
    QStringList out;
    // Without an extension there are no candidates, even when a type name is given.
    if (ext.isEmpty())
        return out;
    // The folder is joined by plain concatenation, so it must already end with '/'. For "/w/" with
    // the extension "h" and the type "cpp" this adds "/w/.template.h" and then "/w/.template.cpp".
    // Nothing here checks that the files exist.
    auto add = [&](const QString &folder) {
        out << folder + QStringLiteral(".template.") + ext;
        if (!typeName.isEmpty())
            out << folder + QStringLiteral(".template.") + typeName;
    };
    if (searchTargetDir && !targetDir.isEmpty())
        add(targetDir);
    if (!programDir.isEmpty())
        add(programDir + QStringLiteral("template/"));
    return out;
}

void escapeRegexChars(QString &text, bool escapeNul, bool viParen)
{
    if (text.isEmpty())
        return;
    // The backslash is in the set as well, so one already in the text is doubled and still stands
    // for itself.
    static const QString special = QStringLiteral(".[]*+?{}|/^$\\");
    QString out;
    // One unit gives at most two, so twice the size is enough for the whole result.
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A surrogate pair is one character: copied whole, never split.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
            continue;
        }
        // An escaped NUL becomes two units, a backslash and the digit 0. It is handled before the
        // set of special characters because the character itself must not follow the backslash.
        if (c.unicode() == 0) {
            if (escapeNul)
                out += QStringLiteral("\\0");
            else
                out += c;
            continue;
        }
        // Without viParen "f(x)" becomes "f\(x\)"; with it the parentheses pass unchanged.
        if (special.contains(c) || (!viParen && (c == u'(' || c == u')')))
            out += u'\\';
        out += c;
    }
    text = out;
}

void escapeRegexChars(QString &text, bool escapeNul)
{
    escapeRegexChars(text, escapeNul, regexViParenSetting());
}

STagsAddress parseTagsAddress(const QString &address)
{
    STagsAddress a;
    if (address.isEmpty())
        return a;
    if (address[0].isDigit()) {
        qsizetype i = 0;
        qint64 n = 0;
        // The bound is tested before each step, so with the digits 0-9 the number ends at
        // 999999999 at most, which fits an int. Further digits are ignored.
        while (i < address.size() && address[i].isDigit() && n < 100000000)
            n = n * 10 + (address[i++].unicode() - u'0');
        a.line = int(n);
        // Line numbers start at 1, so "0" is not valid. Text after the digits is not looked at.
        a.valid = a.line > 0;
        return a;
    }
    if (address[0] != u'/')
        return a;
    qsizetype i = 1;
    // Only a '^' directly after the opening '/' is an anchor; a later one is part of the pattern.
    if (i < address.size() && address[i] == u'^') {
        a.anchored = true;
        ++i;
    }
    QString rest;
    bool closed = false;
    for (; i < address.size(); ++i) {
        const QChar c = address[i];
        // This has to come before the tests for the closing '/', so that "\/" adds a '/' instead
        // of ending the pattern. A backslash at the very end has nothing to escape and is kept.
        if (c == u'\\' && i + 1 < address.size()) {
            // The escaped unit is taken as it is; a surrogate pair stays whole.
            a.pattern += address[++i];
            if (address[i].isHighSurrogate() && i + 1 < address.size() && address[i + 1].isLowSurrogate())
                a.pattern += address[++i];
            continue;
        }
        // A '$' closes the pattern only directly before '/'; anywhere else it is ordinary text.
        if (c == u'$' && i + 1 < address.size() && address[i + 1] == u'/') {
            rest = address.mid(i + 2);
            closed = true;
            break;
        }
        if (c == u'/') {
            rest = address.mid(i + 1);
            closed = true;
            break;
        }
        a.pattern += c;
    }
    Q_UNUSED(closed);
    const QString scopeLead = QStringLiteral(";\"\tm\t");
    // The scope is read only after exactly this lead. With anything else both scope fields stay
    // empty and the address is still valid.
    if (rest.startsWith(scopeLead)) {
        const QString scope = rest.mid(scopeLead.size());
        for (const char *kind : {"struct", "class"}) {
            const QString prefix = QLatin1String(kind) + u':';
            if (scope.startsWith(prefix)) {
                a.scopeKind = QLatin1String(kind);
                QString name = scope.mid(prefix.size());
                // The name ends at a blank, tab or NUL, so further fields of the entry do not get
                // into it.
                const qsizetype end = name.indexOf(QRegularExpression(QStringLiteral("[ \\t\\x{0}]")));
                if (end >= 0)
                    name.truncate(end);
                a.scopeName = name;
                break;
            }
        }
    }
    a.valid = true;
    return a;
}

QStringList tagPatternFallbacks(const QString &pattern)
{
    QString noComments;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'/' && i + 1 < pattern.size() && pattern[i + 1] == u'*') {
            const qsizetype end = pattern.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                break;
            i = end + 1;
            continue;
        }
        if (pattern[i] == u'/' && i + 1 < pattern.size() && pattern[i + 1] == u'/')
            break;
        noComments += pattern[i];
    }
    // The first entry is always present and may equal the pattern or be empty. "int f(int a); //
    // x" gives "int f(int a);" and then "int f(", the second being cut from the pattern as passed
    // in.
    QStringList out{noComments.trimmed()};
    const qsizetype paren = pattern.indexOf(u'(');
    if (paren >= 0)
        out << pattern.left(paren + 1);
    return out;
}

namespace {
// One session line read in place: the path is a view into the line.
bool sessionLineParts(QStringView t, QStringView &path, int &line)
{
    // sessionDocuments cuts its text at '\n' only, so a row can still end in a carriage return,
    // which must not become part of a path.
    t = t.left(lengthWithoutLineEnd(t.utf16(), int(t.size())));
    line = 0;
    path = {};
    if (t.trimmed().isEmpty())
        return false;
    if (t.startsWith(u'"')) {
        // The last quote ends the path, so that a quote inside it survives.
        const qsizetype close = t.lastIndexOf(u'"');
        // A quote at the start with no second one falls through, and the line is read as a bare
        // path with the quote in it.
        if (close > 0) {
            path = t.mid(1, close - 1);
            bool ok = false;
            const int v = t.mid(close + 1).trimmed().toInt(&ok);
            // Text after the quote that is not a number counts as no line: "/d/a.txt" in quotes
            // followed by 12 gives 12, followed by x gives 0.
            line = ok ? v : 0;
            return !path.isEmpty();
        }
    }
    // A bare path takes the whole line, so a number after it belongs to the path and line stays 0.
    path = t.trimmed();
    return true;
}
}  // namespace

bool parseSessionLine(const QString &text, QString &path, int &line)
{
    QStringView view;
    const bool ok = sessionLineParts(text, view, line);
    path = view.toString();
    return ok;
}

std::vector<SSessionDocument> sessionDocuments(const QString &text, int *last)
{
    std::vector<SSessionDocument> out;
    // The paths as spelled (views into the text, which outlives the table),
    // and each other spelling of a path by what the file system says of it.
    QHash<QStringView, int> spelled;
    QHash<QString, int> identities;
    int at = -1;
    for (const QStringView row : QStringView(text).tokenize(u'\n')) {
        QStringView path;
        int line = 0;
        if (!sessionLineParts(row, path, line))
            continue;
        // The spelling is looked up first so that pathIdentityKey is asked only once for each
        // different spelling.
        auto it = spelled.constFind(path);
        if (it != spelled.constEnd()) {
            at = *it;
        } else {
            const QString spelling = path.toString();
            const QString key = pathIdentityKey(spelling);
            const auto same = identities.constFind(key);
            if (same != identities.constEnd()) {
                at = *same;
            } else {
                at = int(out.size());
                out.push_back({spelling, 0});
                identities.insert(key, at);
            }
            // A new spelling of a known document is stored under the same index; the entry in out
            // keeps the spelling that came first.
            spelled.insert(path, at);
        }
        // A repeat without a line number keeps the earlier one. The rows "/a" 5, "/b" and "/a"
        // give "/a" with 5 and "/b" with 0, and last is 0.
        if (line > 0)
            out[size_t(at)].line = line;
    }
    if (last)
        *last = at;
    return out;
}
