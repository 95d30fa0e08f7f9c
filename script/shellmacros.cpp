// The placeholders of command lines.

#include "script/shellmacros.h"

#include <QDir>
#include <QSet>

// Expands the placeholders of a command template in one pass from left to right, into plain text
// or text for a shell. Template characters go through copy, which also feeds the shell quote
// state; values from the context go through insert, which quotes them to suit that state. Tilde
// names are resolved first, through aliases that may refer to each other. The first value that is
// absent ends the pass with false and a message. A quote inside a quoted word closes it, adds an
// escaped quote and reopens it, so it's becomes 'it'\''s'.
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

namespace {

constexpr int kMaxAliasDepth = 16;

// Where the shell stands after the text written so far: which quotes are
// open and whether a backslash waits for the next character.
class CShellQuoteState {
public:
    // Must see every template character in order, but not inserted values: insert leaves the open
    // quotes as it found them.
    void copy(QChar c)
    {
        switch (m_state) {
        case State::None:
            if (m_escaped)
                m_escaped = false;
            else if (c == u'\\')
                m_escaped = true;
            else if (c == u'\'')
                m_state = State::Single;
            else if (c == u'"')
                m_state = State::Double;
            break;
        // A backslash is an ordinary character between single quotes, so only the closing quote
        // matters.
        case State::Single:
            if (c == u'\'')
                m_state = State::None;
            break;
        case State::Double:
            if (m_escaped)
                m_escaped = false;
            else if (c == u'\\')
                m_escaped = true;
            else if (c == u'"')
                m_state = State::None;
            break;
        }
    }

    // The value written so that the shell reads it back unchanged here.
    void insert(const QString &value, QString &out)
    {
        // The template has already opened the single quotes, so the value gets no outer quotes of
        // its own.
        if (m_state == State::Single) {
            for (QChar c : value) {
                if (c == u'\'')
                    out += QStringLiteral("'\\''");
                else
                    out += c;
            }
            return;
        }
        qsizetype from = 0;
        // With the template \% and the value "a b" the output is \a' b'. An empty value leaves the
        // backslash waiting for the next template character.
        if (m_escaped) {
            // The template's backslash takes the value's first character.
            if (value.isEmpty())
                return;
            out += value[0];
            from = 1;
            m_escaped = false;
        }
        if (m_state == State::None) {
            // An empty value still writes '' so that it remains an argument; a value used up by
            // the backslash adds nothing.
            if (from < value.size() || from == 0)
                out += shellQuoted(value.mid(from));
            return;
        }
        // Between double quotes these four characters keep a special meaning: a$b is written as
        // a\$b, while spaces and single quotes pass as they are.
        for (qsizetype i = from; i < value.size(); ++i) {
            const QChar c = value[i];
            if (c == u'\\' || c == u'"' || c == u'$' || c == u'`')
                out += u'\\';
            out += c;
        }
    }

private:
    enum class State { None, Single, Double };
    State m_state = State::None;
    bool m_escaped = false;
};

// Returns false so that a caller can report and leave in one statement; message may be null.
bool fail(QString *message, const QString &text)
{
    if (message)
        *message = text;
    return false;
}

// The name of a "~name" form starting at i (after the '~'), when letters and
// digits are followed by the end, '/' or '\'; end is set past the name.
bool tildeName(const QString &text, qsizetype i, QString &name, qsizetype &end)
{
    // An empty name is accepted, which makes "~" and "~/x" mean the home folder. For "~a-b" the
    // result is false and name is left untouched.
    end = i;
    while (end < text.size() && text[end].isLetterOrNumber())
        ++end;
    if (end < text.size() && text[end] != u'/' && text[end] != u'\\')
        return false;
    name = text.mid(i, end - i);
    return true;
}

QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// The value of "~name": the home folder, the script folder or an alias. An
// alias whose value starts with another "~name" refers to that one, to a
// bounded depth; a name met twice is a cycle.
bool tildeValue(const QString &name, const SCommandMacroContext &context, QSet<QString> &seen, QString &value,
                QString *message)
{
    if (name.isEmpty()) {
        value = context.homeDir.isEmpty() ? QDir::homePath() : context.homeDir;
        if (value.isEmpty())
            return fail(message, QStringLiteral("ホームディレクトリが設定されていません。"));
    } else if (name == u"zns") {
        value = context.scriptDir;
        if (value.isEmpty())
            return fail(message, QStringLiteral("スクリプトディレクトリが設定されていません。"));
    } else if (!context.alias || !context.alias(name, value)) {
        return fail(message, QStringLiteral("~%1 は定義されていません。").arg(name));
    }
    // Without this, a folder "/home/u/" and the template "~/x" would give a doubled slash. A lone
    // "/" is kept.
    value = withoutTrailingSlash(value);
    QString inner;
    qsizetype end = 0;
    if (!value.startsWith(u'~') || !tildeName(value, 1, inner, end))
        return true;
    // The caller puts the first name into seen, so the limit counts it too.
    if (seen.contains(inner) || seen.size() >= kMaxAliasDepth)
        return fail(message, QStringLiteral("~%1 の定義が循環しています。").arg(inner));
    seen.insert(inner);
    QString head;
    if (!tildeValue(inner, context, seen, head, message))
        return false;
    // With a = "~b/src" and b = "/x", head is "/x" and the rest "/src", giving "/x/src".
    value = head + value.mid(end);
    return true;
}

struct SPathParts {
    QString folder;  // up to and with the last '/'
    QString name;    // the last component without its extension
    QString ext;     // from the last '.' of the last component, with the dot
};

// "/a/b.tar.gz" gives "/a/", "b.tar" and ".gz". Without a slash the folder is empty; ".profile"
// has an empty name and is all extension.
SPathParts splitPath(const QString &path)
{
    SPathParts p;
    const qsizetype slash = path.lastIndexOf(u'/');
    p.folder = path.left(slash + 1);
    const QString file = path.mid(slash + 1);
    const qsizetype dot = file.lastIndexOf(u'.');
    p.name = dot < 0 ? file : file.left(dot);
    p.ext = dot < 0 ? QString() : file.mid(dot);
    return p;
}

}  // namespace

bool expandCommandMacros(QString &out, const QString &templ, const SCommandMacroContext &context, QString *message,
                         bool *fileListUsed, EMacroQuoting quoting)
{
    // Cleared before templ is read, so the two must be different strings. After a failure out
    // holds the text expanded so far.
    out.clear();
    if (fileListUsed)
        *fileListUsed = false;
    const bool shell = quoting == EMacroQuoting::Shell;
    CShellQuoteState quote;
    auto copy = [&](QChar c) {
        out += c;
        if (shell)
            quote.copy(c);
    };
    auto insert = [&](const QString &value) {
        if (shell)
            quote.insert(value, out);
        else
            out += value;
    };
    const QString &path = context.currentPath;
    const SPathParts parts = splitPath(path);
    auto needPath = [&]() {
        return !path.isEmpty() || fail(message, QStringLiteral("現ドキュメントはファイル名を持っていません。"));
    };
    // A tilde is expanded only at the start of a word: after a space, a tab or a double quote, or
    // at the start of the template. "a~b" keeps its tilde.
    bool inWord = false;
    for (qsizetype i = 0; i < templ.size(); ++i) {
        const QChar c = templ[i];
        const QChar next = i + 1 < templ.size() ? templ[i + 1] : QChar();
        // Tested before the single forms, so "%%" writes one '%' and needs no path.
        if ((c == u'#' || c == u'%') && next == c) {
            copy(c);
            ++i;
            inWord = true;
        } else if (c == u'#') {
            if (context.alternatePath.isEmpty())
                return fail(message, QStringLiteral("代替ファイル名が設定されていません。"));
            insert(context.alternatePath);
            inWord = true;
        } else if (c == u'%') {
            if (!needPath())
                return false;
            insert(path);
            inWord = true;
        } else if (c == u'&' && !next.isNull()) {
            // A '&' at the very end has no next character and is copied as it is.
            ++i;
            QString value;
            switch (next.unicode()) {
            case u'.':
                value = parts.folder + parts.name + u'.';
                break;
            case u'c':
                value = parts.folder + parts.name + QStringLiteral(".cpp");
                break;
            case u'h':
                value = parts.folder + parts.name + QStringLiteral(".h");
                break;
            case u'd':
                value = parts.folder;
                // "/home/u/" becomes "/home/u", while "/" stays whole.
                if (value.size() > 2)
                    value.chop(1);
                break;
            case u'e':
                value = parts.ext.mid(1);
                break;
            case u'f':
                value = parts.name + parts.ext;
                break;
            case u'n':
                value = parts.name;
                break;
            case u'p':
                value = path;
                break;
            case u'v':
                // The value stays empty; in shell mode outside quotes it is still written as ''.
                break;  // no drives here
            case u'L':
                value = QDir(context.tempDir.isEmpty() ? QDir::tempPath() : context.tempDir)
                            .filePath(QStringLiteral("pmfl.txt"));
                // Only the file's path is produced here; the flag tells the caller that the
                // template asked for it.
                if (fileListUsed)
                    *fileListUsed = true;
                break;
            default:
                // The '&' is dropped and the character kept, so "&&" writes one '&'.
                copy(next);
                inWord = true;
                continue;
            }
            // The switch may build values from an empty path; this check stops them before they
            // are inserted.
            if (next != u'v' && next != u'L' && !needPath())
                return false;
            insert(value);
            inWord = true;
        } else if (c == u'~' && !inWord) {
            QString name;
            qsizetype end = 0;
            if (!tildeName(templ, i + 1, name, end)) {
                copy(c);
                inWord = true;
                continue;
            }
            QSet<QString> seen{name};
            QString value;
            if (!tildeValue(name, context, seen, value, message))
                return false;
            // inWord can stay false: tildeName ensures that only '/', '\' or the end follows.
            insert(value);
            i = end - 1;  // the unit after the name is copied next
        } else {
            copy(c);
            inWord = !(c == u' ' || c == u'\t' || c == u'"');
        }
    }
    // Plain mode drops an outer pair of double quotes, turning "a b" in quotes into a b; a bare
    // pair is kept. In shell mode the quotes belong to the shell's syntax and stay.
    if (!shell && out.size() > 2 && out.startsWith(u'"') && out.endsWith(u'"'))
        out = out.mid(1, out.size() - 2);
    return true;
}
