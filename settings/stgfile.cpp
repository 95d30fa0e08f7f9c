// Settings text files: code detection and decoding, UTF-8/UTF-16 writing,
// the line reader and the "key = value" section reader.

#include "settings/stgfile.h"

#include <QFile>
#include <QSaveFile>

#include <unicode/ucnv.h>

namespace {

bool isValidUtf8(const QByteArray &b, bool allowTruncatedTail)
{
    const auto *p = reinterpret_cast<const unsigned char *>(b.constData());
    const qsizetype n = b.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        int extra;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
        } else {
            return false;
        }
        if (i + extra >= n)
            return allowTruncatedTail;   // the sequence runs past the bytes read
        for (int k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += extra + 1;
    }
    return true;
}

// Scores how well the bytes read as Shift_JIS and as EUC-JP (higher is better;
// negative: impossible).
int scoreSjis(const QByteArray &b)
{
    const auto *p = reinterpret_cast<const unsigned char *>(b.constData());
    const qsizetype n = b.size();
    int score = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char c = p[i];
        if (c < 0x80)
            continue;
        if (c >= 0xA1 && c <= 0xDF) {  // half-width kana
            score += 1;
            continue;
        }
        if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
            if (i + 1 >= n)
                return score;
            const unsigned char d = p[i + 1];
            if ((d >= 0x40 && d <= 0x7E) || (d >= 0x80 && d <= 0xFC)) {
                score += 2;
                ++i;
                continue;
            }
        }
        return -1;
    }
    return score;
}

int scoreEuc(const QByteArray &b)
{
    const auto *p = reinterpret_cast<const unsigned char *>(b.constData());
    const qsizetype n = b.size();
    int score = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char c = p[i];
        if (c < 0x80)
            continue;
        if (i + 1 >= n)
            return score;
        const unsigned char d = p[i + 1];
        if (c == 0x8E && d >= 0xA1 && d <= 0xDF) {
            score += 1;
            ++i;
            continue;
        }
        if (c == 0x8F && i + 2 < n && d >= 0xA1 && p[i + 2] >= 0xA1) {
            score += 2;
            i += 2;
            continue;
        }
        if (c >= 0xA1 && c <= 0xFE && d >= 0xA1 && d <= 0xFE) {
            score += 2;
            ++i;
            continue;
        }
        return -1;
    }
    return score;
}

bool icuDecode(const char *converterName, const QByteArray &bytes, QString &text)
{
    UErrorCode err = U_ZERO_ERROR;
    UConverter *conv = ucnv_open(converterName, &err);
    if (U_FAILURE(err) || !conv) {
        text = QString::fromLatin1(bytes);
        return false;
    }
    // Report invalid input instead of substituting silently.
    bool clean = true;
    err = U_ZERO_ERROR;
    ucnv_setToUCallBack(conv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    QString out;
    out.resize(bytes.size() * 2 + 16);
    const char *src = bytes.constData();
    const char *srcEnd = src + bytes.size();
    auto *dst = reinterpret_cast<UChar *>(out.data());
    UChar *dstStart = dst;
    UChar *dstEnd = dst + out.size();
    while (true) {
        err = U_ZERO_ERROR;
        ucnv_toUnicode(conv, &dst, dstEnd, &src, srcEnd, nullptr, true, &err);
        if (err == U_ILLEGAL_CHAR_FOUND || err == U_INVALID_CHAR_FOUND || err == U_TRUNCATED_CHAR_FOUND) {
            clean = false;
            // Keep the undecodable byte as a lone U+DCxx unit and go on.
            if (src < srcEnd && dst < dstEnd) {
                char buf[8];
                int8_t len = sizeof buf;
                UErrorCode e2 = U_ZERO_ERROR;
                ucnv_getInvalidChars(conv, buf, &len, &e2);
                for (int k = 0; k < len && dst < dstEnd; ++k)
                    *dst++ = UChar(0xDC00 | (unsigned char)buf[k]);
                ucnv_reset(conv);
                continue;
            }
            if (src >= srcEnd) {
                char buf[8];
                int8_t len = sizeof buf;
                UErrorCode e2 = U_ZERO_ERROR;
                ucnv_getInvalidChars(conv, buf, &len, &e2);
                for (int k = 0; k < len && dst < dstEnd; ++k)
                    *dst++ = UChar(0xDC00 | (unsigned char)buf[k]);
            }
            break;
        }
        break;
    }
    out.resize(dst - dstStart);
    ucnv_close(conv);
    text = out;
    return clean;
}

QStringList splitLines(const QString &text)
{
    QStringList lines = text.split(u'\n');
    for (QString &l : lines) {
        if (l.endsWith(u'\r'))
            l.chop(1);
    }
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool isHexUnit(char16_t h)
{
    return (h >= '0' && h <= '9') || (h >= 'a' && h <= 'f') || (h >= 'A' && h <= 'F');
}

bool isCommentLine(const QString &line)
{
    if (line.isEmpty())
        return true;
    const QChar c = line[0];
    return c == u'#' || c == u';' || c == u'/';
}

} // namespace

ESettingsCode detectSettingsCode(const QByteArray &head)
{
    const auto *p = reinterpret_cast<const unsigned char *>(head.constData());
    const qsizetype n = head.size();
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        return ESettingsCode::Utf8;
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE)
        return ESettingsCode::Utf16le;
    if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF)
        return ESettingsCode::Utf16be;
    // UTF-16 without BOM: NUL bytes in alternate positions.
    int zeroEven = 0, zeroOdd = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] == 0)
            ++((i & 1) ? zeroOdd : zeroEven);
    }
    if (n >= 2 && (zeroEven + zeroOdd) * 4 >= n / 2) {
        return zeroOdd >= zeroEven ? ESettingsCode::Utf16le : ESettingsCode::Utf16be;
    }
    for (qsizetype i = 0; i + 2 < n; ++i) {
        if (p[i] == 0x1B && (p[i + 1] == '$' || p[i + 1] == '(')) {
            return ESettingsCode::Jis;
        }
    }
    if (isValidUtf8(head, n >= 4096))
        return ESettingsCode::Utf8;
    const int sj = scoreSjis(head);
    const int eu = scoreEuc(head);
    if (eu > sj)
        return ESettingsCode::Euc;
    return ESettingsCode::Sjis;
}

bool decodeSettingsText(const QByteArray &bytes, ESettingsCode code, QString &text)
{
    switch (code) {
    case ESettingsCode::Utf8: {
        QByteArray b = bytes;
        if (b.startsWith("\xEF\xBB\xBF"))
            b.remove(0, 3);
        return icuDecode("UTF-8", b, text);
    }
    case ESettingsCode::Utf16le: {
        QByteArray b = bytes;
        if (b.startsWith("\xFF\xFE"))
            b.remove(0, 2);
        return icuDecode("UTF-16LE", b, text);
    }
    case ESettingsCode::Utf16be: {
        QByteArray b = bytes;
        if (b.startsWith("\xFE\xFF"))
            b.remove(0, 2);
        return icuDecode("UTF-16BE", b, text);
    }
    case ESettingsCode::Euc:
        return icuDecode("EUC-JP", bytes, text);
    case ESettingsCode::Jis:
        return icuDecode("ISO-2022-JP", bytes, text);
    case ESettingsCode::Sjis:
    default:
        return icuDecode("windows-31j", bytes, text);
    }
}

bool readTextFileAutoCode(const QString &path, QString &text, ESettingsCode *code)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    const ESettingsCode c = detectSettingsCode(bytes.left(4096));
    if (code)
        *code = c;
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
    return f.commit();
}

bool writeTextFileUtf16le(const QString &path, const QString &text, bool append)
{
    QString crlf = text;
    crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    QByteArray bytes;
    bytes.reserve(crlf.size() * 2 + 2);
    for (QChar c : std::as_const(crlf)) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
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

void StdioFile::setText(const QString &text)
{
    m_lines = splitLines(text);
    m_next = 0;
    m_hasPushed = false;
}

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

void takePair(const QString &line, QMap<QString, QString> &map)
{
    const qsizetype eq = line.indexOf(QStringLiteral(" = "));
    if (eq <= 0)
        return;
    map.insert(line.left(eq), line.mid(eq + 3));
}

} // namespace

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
            while (k < 2 && i + 1 < s.size() && isHexUnit(s[i + 1].unicode())) {
                const char16_t h = s[++i].unicode();
                v = v * 16 + ((h <= '9') ? h - '0' : ((h | 0x20) - 'a' + 10));
                ++k;
            }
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
