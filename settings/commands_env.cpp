#include "settings/commands_env.h"

#include "engine/profile.h"

#include <QFile>
#include <QSaveFile>
#include <QSettings>
#include <QStringDecoder>

#include <cstdio>

namespace {

SettingsMessageFn& messageHandler()
{
    static SettingsMessageFn fn;
    return fn;
}

SettingsQuestionFn& questionHandler()
{
    static SettingsQuestionFn fn;
    return fn;
}

SettingsKeyOpenFn& keyOpener()
{
    static SettingsKeyOpenFn fn;
    return fn;
}

bool isValidUtf8(const QByteArray& bytes)
{
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = dec(bytes);
    return !dec.hasError();
}

bool looksLikeUtf16le(const QByteArray& bytes)
{
    // Mostly ASCII text in UTF-16LE has a zero at nearly every odd offset.
    const qsizetype n = qMin<qsizetype>(bytes.size(), 4096) & ~qsizetype(1);
    if (n < 2)
        return false;
    qsizetype zeroOdd = 0, zeroEven = 0;
    for (qsizetype i = 0; i < n; i += 2) {
        if (bytes[i] == 0)
            ++zeroEven;
        if (bytes[i + 1] == 0)
            ++zeroOdd;
    }
    return zeroOdd * 4 >= (n / 2) && zeroEven * 4 < zeroOdd;
}

} // namespace

void setSettingsMessageHandler(SettingsMessageFn fn) { messageHandler() = std::move(fn); }
void setSettingsQuestionHandler(SettingsQuestionFn fn) { questionHandler() = std::move(fn); }
void setSettingsKeyOpener(SettingsKeyOpenFn fn) { keyOpener() = std::move(fn); }

void showSettingsMessage(const QString& text)
{
    if (messageHandler())
        messageHandler()(text);
    else
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

SettingsAnswer askSettingsQuestion(const QString& text)
{
    if (questionHandler())
        return questionHandler()(text);
    return SettingsAnswer::Cancel;
}

CSettingsKey::CSettingsKey(std::unique_ptr<QSettings> owned)
    : m_owned(std::move(owned)), m_settings(m_owned.get())
{
}

CSettingsKey::CSettingsKey(QSettings& shared, const QString& group) : m_settings(&shared)
{
    if (!group.isEmpty()) {
        shared.beginGroup(group);
        m_groupBegun = true;
    }
}

CSettingsKey::CSettingsKey(CSettingsKey&& other) noexcept
    : m_owned(std::move(other.m_owned)), m_settings(other.m_settings), m_groupBegun(other.m_groupBegun)
{
    other.m_settings = nullptr;
    other.m_groupBegun = false;
}

CSettingsKey& CSettingsKey::operator=(CSettingsKey&& other) noexcept
{
    if (this != &other) {
        close();
        m_owned = std::move(other.m_owned);
        m_settings = other.m_settings;
        m_groupBegun = other.m_groupBegun;
        other.m_settings = nullptr;
        other.m_groupBegun = false;
    }
    return *this;
}

CSettingsKey::~CSettingsKey() { close(); }

void CSettingsKey::close()
{
    if (m_settings && m_groupBegun)
        m_settings->endGroup();
    m_groupBegun = false;
    m_settings = nullptr;
    m_owned.reset();
}

CSettingsKey openSettingsStore()
{
    if (keyOpener())
        return keyOpener()();
    // The registry store of the application (native even in ini mode).
    return CSettingsKey(CProfileStore::instance().registry(), QStringLiteral("Settings"));
}

QString decodeTextAutoCode(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder dec(QStringDecoder::Utf16LE);
        return dec(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder dec(QStringDecoder::Utf16BE);
        return dec(bytes.mid(2));
    }
    if (looksLikeUtf16le(bytes)) {
        QStringDecoder dec(QStringDecoder::Utf16LE);
        return dec(bytes);
    }
    if (isValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    QStringDecoder cp932("windows-31j");
    if (cp932.isValid())
        return cp932(bytes);
    return QString::fromLatin1(bytes);
}

bool readTextFileAutoCode(const QString& path, QString* text)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return false;
    *text = decodeTextAutoCode(bytes);
    return true;
}

QStringList splitTextLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QByteArray encodeUtf16le(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xff));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

bool appendTextToSettingsFile(const QString& path, const QString& text)
{
    QByteArray bytes;
    QFile f(path);
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly))
            return false;
        bytes = f.readAll();
        f.close();
    }
    if (bytes.isEmpty()) {
        bytes = QByteArray("\xFF\xFE") + encodeUtf16le(text);
    } else if (bytes.startsWith("\xFF\xFE") || (!bytes.startsWith("\xEF\xBB\xBF") && looksLikeUtf16le(bytes))) {
        bytes += encodeUtf16le(text);
    } else {
        bytes += text.toUtf8();
    }
    return writeFileAtomically(path, bytes);
}
