// Rules of text documents and their frames.
#include "shell/zndoc_rules.h"

#include <QFileInfo>

namespace {

const QString kModifiedMark = QStringLiteral(" *");

// Extension of the file name part, without the dot.
QString extensionOf(const QString &path)
{
    // Only '/' counts as a separator. A dot before the last one belongs to a folder, so "a.b/c"
    // (dot at 1, slash at 3) has no extension, while "/d/.rc" gives "rc".
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0 || dot < slash)
        return QString();
    return path.mid(dot + 1);
}

} // namespace

// The modified mark comes off first and goes back on last, so the extension lands between name and
// mark: "a *" with path "/d/a.txt" becomes "a.txt *". A path without an extension leaves the title
// as it is.
QString titleWithExtension(const QString &title, const QString &path)
{
    const QString ext = extensionOf(path);
    if (ext.isEmpty())
        return title;
    QString t = title;
    const bool marked = t.endsWith(kModifiedMark);
    if (marked)
        t.chop(kModifiedMark.size());
    // The dot is part of the comparison: "mytxt" does not count as ending in ".txt" and still gets
    // it.
    const QString dotExt = u'.' + ext;
    if (t.size() < dotExt.size() || !t.endsWith(dotExt))
        t += dotExt;
    if (marked)
        t += kModifiedMark;
    return t;
}

QString titleWithoutModifiedMark(const QString &title)
{
    // The size check keeps a title that is nothing but the mark from becoming empty. The 2 taken
    // off is the length of the mark.
    if (title.size() >= 3 && title.endsWith(kModifiedMark))
        return title.left(title.size() - 2);
    return title;
}

// Builds the tag in two steps. With charCode 6 and newlineCode 1 the first step gives " (UTF-8)",
// and the second reopens it to " (UTF-8 LF)".
QString codeNewlineTag(int charCode, int newlineCode, bool withCode, bool withNewline)
{
    QString tag;
    if (withCode) {
        // Indexed directly by charCode. Entry 0 is null and must not be read, so a new name needs
        // the range check below widened with it.
        static const char *const names[] = {nullptr, "SJIS", "EUC", "JIS", "UTF-16LE", "UTF-16BE", "UTF-8"};
        if (charCode >= 1 && charCode <= 6)
            tag = QStringLiteral(" (%1)").arg(QLatin1String(names[charCode]));
    }
    if (withNewline) {
        QString nl;
        // 0 and 255 give the same text. A value not listed here leaves nl empty, and the tag then
        // stays as the first step built it.
        if (newlineCode == 0 || newlineCode == 255)
            nl = QStringLiteral("CRLF");
        else if (newlineCode == 1)
            nl = QStringLiteral("LF");
        else if (newlineCode == 2)
            nl = QStringLiteral("CR");
        if (!nl.isEmpty()) {
            // A tag that is not empty ends in ')', which is dropped here and written again after
            // the newline name.
            if (!tag.isEmpty())
                tag = tag.left(tag.size() - 1) + u' ' + nl + u')';
            else
                tag = u'(' + nl + u')';
        }
    }
    return tag;
}

QString frameWindowText(const SFrameTitleInput &in)
{
    QString text;
    // The path carries no mark, so it is added from in.modified. The title in the other branch is
    // used unchanged, whatever in.modified says.
    if (in.captionFullPath && !in.path.isEmpty())
        text = in.path + (in.modified ? kModifiedMark : QString());
    else
        text = in.title;
    // The tag goes before the window number: "/d/a.txt * (UTF-8 LF):2".
    text += codeNewlineTag(in.charCode, in.newlineCode, in.captionCharCode, in.captionNewlineCode);
    if (in.windowNumber > 0)
        text += QStringLiteral(":%1").arg(in.windowNumber);
    return text;
}

QString frameListTitle(const SFrameTitleInput &in, bool numbered)
{
    QString title = in.title;
    if (numbered && in.windowNumber > 0)
        title += QStringLiteral(":%1").arg(in.windowNumber);
    // A title that already ends in the mark does not get a second one: unnumbered, "a *" stays "a
    // *".
    if (in.modified && (title.size() < 2 || !title.endsWith(kModifiedMark)))
        title += kModifiedMark;
    return title;
}

bool hasUntitledTitleForm(const QString &text)
{
    // The size check comes first because text[4] must exist. Only one digit is looked at, so
    // "Zuno1" and "Zuno1x" both match and "Zuno" does not.
    return text.size() > 4 && text.startsWith(QLatin1String("Zuno")) && text[4] >= u'0' && text[4] <= u'9';
}

QString untitledTitle(int n) { return QStringLiteral("Zuno%1").arg(n); }

QString saveDefaultExtension(const QString &setting)
{
    QString ext = setting.trimmed();
    // Tested before the prefix is cut, which would otherwise leave "*" as the extension.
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
    QString name = path.isEmpty() ? titleWithoutModifiedMark(title) : path;
    // More than 20 characters are required, so index 4 exists and at least one character is left
    // after the cut.
    if (isTemporary && name.size() > 20 && name[0] >= u'0' && name[0] <= u'9' && name[4] == u'/')
        name = name.mid(20);
    return name;
}

// "a b.txt *" with extension "txt" loses the mark, is cut at the space to "a" and becomes "a.txt".
// A title that starts with a cut character ends up empty and gets no extension either.
QString proposedNameFromTitle(const QString &title, const QString &defaultExt)
{
    QString name = titleWithoutModifiedMark(title);
    static const QString cut = QStringLiteral(" #%;/\\");
    for (qsizetype i = 0; i < name.size(); ++i)
        if (cut.contains(name[i])) {
            name.truncate(i);
            break;
        }
    if (!defaultExt.isEmpty() && !name.isEmpty())
        name += u'.' + defaultExt;
    return name;
}

// An id outside the table gives -2. Since -1 is the result of a listed command, callers must
// compare with -2 and not just test for a negative value.
int reloadCodeOfCommand(int id)
{
    switch (id) {
    case 33055: return -1;
    case 33259: return 0;
    case 33056: return 1;
    case 33057: return 2;
    case 33227: return 3;
    case 33058: return 4;
    case 33247: return 5;
    case 33059: return 6;
    case 33639: return 254;
    default: return -2;
    }
}

// The order is the order of preference: target folder before program folder, extension before type
// name. Nothing is looked up on disk here.
QStringList newFileTemplateCandidates(const QString &ext, const QString &typeName, const QString &targetDir,
                                      const QString &programDir, bool searchTargetDir)
{
    QStringList out;
    if (ext.isEmpty())
        return out;
    // The folder is joined without a separator, so it has to end in '/': "/w/" and "cpp" give
    // "/w/.template.cpp".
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
    static const QString special = QStringLiteral(".[]*+?{}|/^$\\");
    QString out;
    // Room for the worst case, in which every character becomes two.
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A surrogate pair is one character: copied whole, never split.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
            continue;
        }
        // Handled apart from the special characters: a NUL becomes a backslash and the digit 0, or
        // stays a raw NUL.
        if (c.unicode() == 0) {
            if (escapeNul)
                out += QStringLiteral("\\0");
            else
                out += c;
            continue;
        }
        // Parentheses are escaped only without viParen: "f(x)" becomes "f\(x\)", and with viParen
        // it stays as it is.
        if (special.contains(c) || (!viParen && (c == u'(' || c == u')')))
            out += u'\\';
        out += c;
    }
    text = out;
}
