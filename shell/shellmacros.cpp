// The placeholders of shell commands.

#include "shell/shellmacros.h"

#include <QFileInfo>

// A single quote cannot be escaped inside single quotes, so each one closes the word, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'. An empty text gives '', which the
// shell still counts as a word.
QString shellQuoted(const QString &text)
{
    QString out = QStringLiteral("'");
    for (QChar c : text) {
        if (c == QChar(u'\''))
            out += QStringLiteral("'\\''");
        else
            out += c;
    }
    out += QChar(u'\'');
    return out;
}

// Walks the template once, copying plain characters and replacing placeholders. Inserted values
// are not scanned again, so a % in a file name stays as it is. On failure out holds the part
// expanded so far, so use it only when the result is true.
bool expandCommandMacros(QString &out, const QString &templ, const SCommandMacroContext &context, QString *message)
{
    out.clear();
    const QFileInfo info(context.currentPath);
    auto needPath = [&]() {
        if (context.currentPath.isEmpty()) {
            if (message)
                *message = QStringLiteral("現ドキュメントはファイル名を持っていません。");
            return false;
        }
        return true;
    };
    // Tells whether the character before belongs to a word; a ~ inside one, as in a~/b, is copied
    // as it is.
    bool inWord = false;
    for (int i = 0; i < templ.size(); ++i) {
        const QChar c = templ[i];
        const QChar next = i + 1 < templ.size() ? templ[i + 1] : QChar();
        if (c == QChar(u'#')) {
            if (next == QChar(u'#')) {
                out += c;
                ++i;
                continue;
            }
            if (context.alternatePath.isEmpty()) {
                if (message)
                    *message = QStringLiteral("代替ファイル名が設定されていません。");
                return false;
            }
            out += shellQuoted(context.alternatePath);
        } else if (c == QChar(u'%')) {
            if (next == QChar(u'%')) {
                out += c;
                ++i;
                continue;
            }
            if (!needPath())
                return false;
            // A & at the very end has no letter after it and is copied, so "make &" keeps its
            // shell meaning.
            out += shellQuoted(context.currentPath);
        } else if (c == QChar(u'&') && !next.isNull()) {
            ++i;
            const QString dir = info.path() + QChar(u'/');
            // completeBaseName() drops only the last suffix: for /w/a.tar.gz, &n gives 'a.tar', &c
            // gives '/w/a.tar.cpp' and &e gives 'gz'.
            const QString base = dir + info.completeBaseName();
            QString value;
            switch (next.unicode()) {
            case u'.':
                value = base + QChar(u'.');
                break;
            case u'c':
                value = base + QStringLiteral(".cpp");
                break;
            case u'h':
                value = base + QStringLiteral(".h");
                break;
            case u'd':
                value = info.path();
                break;
            case u'e':
                value = info.suffix();
                break;
            case u'f':
                value = info.fileName();
                break;
            case u'n':
                value = info.completeBaseName();
                break;
            case u'p':
                value = context.currentPath;
                break;
            case u'v':
                value = QString();
                break;
            default:
                out += next;
                continue;
            }
            // The values above are computed even from an empty path; this check keeps them out of
            // the command. &v is an empty word whatever the path, so it needs none.
            if (next != QChar(u'v') && !needPath())
                return false;
            out += shellQuoted(value);
        } else if (c == QChar(u'~') && !inWord && (next.isNull() || next == QChar(u'/'))) {
            if (context.homeDir.isEmpty()) {
                if (message)
                    *message = QStringLiteral("ホームディレクトリが設定されていません。");
                return false;
            }
            out += shellQuoted(context.homeDir);
        } else {
            out += c;
        }
        inWord = !(c == QChar(u' ') || c == QChar(u'\t') || c == QChar(u'"'));
    }
    return true;
}
