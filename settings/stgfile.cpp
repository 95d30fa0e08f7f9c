// Settings text files: code detection and decoding, UTF-8/UTF-16 writing,
// the line reader and the "key = value" section reader.

#include "settings/stgfile.h"

#include <QFile>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/charcode.h"
#include "engine/codec.h"

namespace {

// A line feed ends a line and one carriage return before it is dropped, so "a\r\nb\n" gives "a"
// and "b". A carriage return on its own ends nothing and stays in its line.
QStringList splitLines(const QString &text)
{
    QStringList lines = text.split(u'\n');
    for (QString &l : lines) {
        if (l.endsWith(u'\r'))
            l.chop(1);
    }
    // Text that ends in a line feed leaves an empty last piece, which is not a line. Only one such
    // piece is removed: "a\n\n" still gives "a" and an empty line, while empty text gives no lines
    // at all.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool isHexUnit(char16_t h)
{
    return (h >= '0' && h <= '9') || (h >= 'a' && h <= 'f') || (h >= 'A' && h <= 'F');
}

// Only the first character is tested, so a line with a blank before its '#' is not taken for a
// comment.
bool isCommentLine(const QString &line)
{
    if (line.isEmpty())
        return true;
    const QChar c = line[0];
    return c == u'#' || c == u';' || c == u'/';
}

}  // namespace

// Any result without a case of its own ends up as Sjis, so a caller always gets a code it can
// decode with. The BOM length found here is not passed on; decodeSettingsText measures it again.
ESettingsCode detectSettingsCode(const QByteArray &head)
{
    int bom = 0;
    const CharCode code = detectCharCode(CharCodeAuto, head.constData(), head.constData() + head.size(), bom);
    switch (code) {
    case CharCodeEucJp:
        return ESettingsCode::Euc;
    case CharCodeJis:
        return ESettingsCode::Jis;
    case CharCodeUtf16Le:
        return ESettingsCode::Utf16le;
    case CharCodeUtf16Be:
        return ESettingsCode::Utf16be;
    case CharCodeUtf8:
        return ESettingsCode::Utf8;
    default:
        return ESettingsCode::Sjis;
    }
}

// Reverse of the switch in detectSettingsCode. A new settings code needs a case in both, or here
// it falls through to Sjis.
int charCodeOf(ESettingsCode code)
{
    switch (code) {
    case ESettingsCode::Euc:
        return CharCodeEucJp;
    case ESettingsCode::Jis:
        return CharCodeJis;
    case ESettingsCode::Utf16le:
        return CharCodeUtf16Le;
    case ESettingsCode::Utf16be:
        return CharCodeUtf16Be;
    case ESettingsCode::Utf8:
        return CharCodeUtf8;
    default:
        return CharCodeSjis;
    }
}

bool decodeSettingsText(const QByteArray &bytes, ESettingsCode code, QString &text)
{
    const int cc = charCodeOf(code);
    const int bom = getBomLength(cc, bytes.constData(), bytes.constData() + bytes.size());
    // The view starts after the BOM, so the mark does not show up as a first character of the
    // text, where it would spoil the first key or section line.
    SDecodeResult r = decodeText(QByteArrayView(bytes.constData() + bom, bytes.size() - bom), cc);
    text = std::move(r.text);
    return r.invalidCount == 0;
}

bool readSettingsFileBytes(const QString &path, QByteArray &bytes, QString *error)
{
    // Opened without blocking (a FIFO named here must not hang the program),
    // then checked: regular files of a sane size only.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // The check is made on the open descriptor, not on the path, so it describes the very file
    // that is read below even if the path is replaced meanwhile. A failing fstat is reported the
    // same way as a file that is not regular.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (error)
            *error = QStringLiteral("'%1' は通常のファイルではないため読み込みません。").arg(path);
        return false;
    }
    // A file of exactly the limit is still accepted. The message shifts the limit by 20 bits to
    // show it in MB: 16 << 20 bytes becomes 16.
    if (st.st_size > kSettingsFileMaxBytes) {
        ::close(fd);
        if (error)
            *error = QStringLiteral("'%1' は大きすぎるため読み込みません (%2 MB まで)。")
                         .arg(path)
                         .arg(kSettingsFileMaxBytes >> 20);
        return false;
    }
    QFile f;
    // From here on f owns the descriptor and closes it when it goes out of scope. Only when open
    // fails does it remain ours to close.
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    // The size fstat saw (a file that grew since is read no further); a
    // file that tells no size is read up to the cap.
    bytes = f.read(st.st_size > 0 ? qint64(st.st_size) : kSettingsFileMaxBytes);
    return true;
}

bool readTextFileAutoCode(const QString &path, QString &text, ESettingsCode *code, QString *error)
{
    QByteArray bytes;
    if (!readSettingsFileBytes(path, bytes, error))
        return false;
    const ESettingsCode c = detectSettingsCode(bytes.left(4096));
    if (code)
        *code = c;
    // The result is dropped on purpose of the contract: bytes that do not decode cleanly still
    // count as a file that was read, and the caller gets what text there is.
    decodeSettingsText(bytes, c, text);
    return true;
}

bool writeTextFileUtf8Bom(const QString &path, const QString &text)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("\xEF\xBB\xBF", 3);
    f.write(text.toUtf8());
    // A failed write makes commit return false and leaves the old file in place, which is why the
    // two writes above are not checked one by one.
    return f.commit();
}

bool writeTextFileUtf16le(const QString &path, const QString &text, bool append)
{
    QString crlf = text;
    // Expects text with bare line feeds; a "\r\n" already present would become "\r\r\n".
    crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    QByteArray bytes;
    bytes.reserve(crlf.size() * 2 + 2);
    for (QChar c : std::as_const(crlf)) {
        // The low byte goes first whatever the byte order of the machine: U+3042 is written as 42
        // 30. A character outside the basic plane is two units here and is written as its
        // surrogate pair.
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    // An existing file is extended in place without a second BOM, and not through a temporary
    // file. When there is nothing to append to, control falls through to the branch that creates
    // the file with its BOM.
    if (append && QFile::exists(path)) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        return f.write(bytes) == bytes.size();
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("\xFF\xFE", 2);
    f.write(bytes);
    return f.commit();
}

StdioFile::StdioFile(const QString &text)
{
    setText(text);
}

// Starts over at the first line and forgets a pushed-back line. The code member is left as it was.
void StdioFile::setText(const QString &text)
{
    m_lines = splitLines(text);
    m_next = 0;
    m_hasPushed = false;
}

// A pushed-back line comes before the next stored one. At the end the caller's string is left
// unchanged, so only the return value tells whether a line was read.
bool StdioFile::readString(QString &line)
{
    if (m_hasPushed) {
        m_hasPushed = false;
        line = m_pushed;
        return true;
    }
    if (m_next >= m_lines.size())
        return false;
    line = m_lines[m_next++];
    return true;
}

// There is a single slot: a second call before the next readString replaces the first line. The
// read position does not move, so the line need not be the one read last.
void StdioFile::pushBack(const QString &line)
{
    m_pushed = line;
    m_hasPushed = true;
}

bool StdioFile::atEnd() const
{
    return !m_hasPushed && m_next >= m_lines.size();
}

std::unique_ptr<StdioFile> openTextFileAutoCode(const QString &path)
{
    QString text;
    ESettingsCode code;
    if (!readTextFileAutoCode(path, text, &code))
        return nullptr;
    auto f = std::make_unique<StdioFile>(text);
    f->code = code;
    return f;
}

namespace {

// The first " = " splits the line, so "a = b = c" gives key "a" and value "b = c". Lines without
// the separator or with nothing before it are ignored, and a repeated key keeps its last value.
void takePair(const QString &line, QMap<QString, QString> &map)
{
    const qsizetype eq = line.indexOf(QStringLiteral(" = "));
    if (eq <= 0)
        return;
    map.insert(line.left(eq), line.mid(eq + 3));
}

}  // namespace

// The caller must have read the section's own '[' line already; otherwise the loop meets it first,
// pushes it back and returns an empty map. Pushing back the next section's line lets the caller
// find it with its next readString.
QMap<QString, QString> readSettingsSection(StdioFile &file)
{
    QMap<QString, QString> map;
    QString line;
    while (file.readString(line)) {
        if (line.startsWith(u'[')) {
            file.pushBack(line);
            break;
        }
        if (isCommentLine(line))
            continue;
        takePair(line, map);
    }
    return map;
}

QMap<QString, QString> readSettingsSectionFromText(const QString &text)
{
    QMap<QString, QString> map;
    const QStringList lines = text.split(u'\n');
    for (QString line : lines) {
        // This also removes the carriage return of a CR LF line. Since it runs before the split,
        // "key = " loses its last blank, no longer holds the separator and gives no entry, whereas
        // readSettingsSection stores an empty value for it.
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        if (line.startsWith(u'['))
            break;
        if (isCommentLine(line))
            continue;
        takePair(line, map);
    }
    return map;
}

QString escapeSettingText(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u <= 0x1F) {
            // Always two digits, padded with a zero, so that a following character such as 'a' is
            // not read as part of the number: a line feed becomes \x0a.
            out += QStringLiteral("\\x%1").arg(unsigned(u), 2, 16, QLatin1Char('0'));
        } else if (u == u'\\') {
            out += QStringLiteral("\\\\");
        } else {
            out += c;
        }
    }
    return out;
}

QString unescapeSettingText(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != u'\\' || i + 1 >= s.size()) {
            out += c;
            continue;
        }
        const QChar n = s[++i];
        if (n == u'n') {
            out += u'\n';
        } else if (n == u'r') {
            out += u'\r';
        } else if (n == u't') {
            out += u'\t';
        } else if (n == u'x') {
            int v = 0, k = 0;
            // Takes at most two digits, so "\x0abc" gives a line feed followed by "bc".
            while (k < 2 && i + 1 < s.size() && isHexUnit(s[i + 1].unicode())) {
                const char16_t h = s[++i].unicode();
                // Setting bit 0x20 turns 'A' to 'F' into lower case, so both cases share one
                // formula: 'A' is 0x41, becomes 0x61 and yields 10.
                v = v * 16 + ((h <= '9') ? h - '0' : ((h | 0x20) - 'a' + 10));
                ++k;
            }
            // Without any digit the 'x' stands for itself, as other unknown escapes do, and the
            // backslash is dropped.
            if (k == 0)
                out += u'x';
            else
                out += QChar(char16_t(v));
        } else {
            out += n;
        }
    }
    return out;
}

// Skips blanks and tabs, takes one sign, then reads digits up to the first other character: "
// -12px" gives -12. As "0" and "abc" both return 0, callers that must tell them apart need ok.
int leadingInt(const QString &s, bool *ok)
{
    qsizetype i = 0;
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\t'))
        ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) {
        neg = s[i] == u'-';
        ++i;
    }
    long long v = 0;
    bool any = false;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
        v = v * 10 + (s[i].unicode() - u'0');
        // Holding the value at 32 bits after each digit keeps the multiplication from overflowing,
        // however many digits follow.
        if (v > 0xFFFFFFFFLL)
            v = 0xFFFFFFFFLL;
        any = true;
        ++i;
    }
    if (ok)
        *ok = any;
    // Colours above 0x7FFFFFFF wrap as the 32-bit value they were written from.
    return int(uint32_t(neg ? -v : v));
}
