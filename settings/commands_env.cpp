/*
 * Holds the replaceable handlers for messages, questions and opening the settings store, and the
 * text and file helpers built around them. Each handler sits in a function-local static that its
 * setter replaces; the show, ask and open functions test it before the call and fall back when it
 * is empty. A CSettingsKey carries the opened store together with the duty to end the group it
 * began, and a move hands over both. Appending reads the whole file, detects its encoding from the
 * start of the bytes and rewrites the file in that encoding.
 */
#include "settings/commands_env.h"

#include "engine/profile.h"
#include "settings/stgfile.h"

#include <QFile>
#include <QSaveFile>
#include <QSettings>

#include <cstdio>

namespace {

// Built on first use, so a handler can be installed even from another file's static initialiser.
SettingsMessageFn &messageHandler()
{
    static SettingsMessageFn fn;
    return fn;
}

SettingsQuestionFn &questionHandler()
{
    static SettingsQuestionFn fn;
    return fn;
}

SettingsKeyOpenFn &keyOpener()
{
    static SettingsKeyOpenFn fn;
    return fn;
}

}  // namespace

void setSettingsMessageHandler(SettingsMessageFn fn)
{
    messageHandler() = std::move(fn);
}
void setSettingsQuestionHandler(SettingsQuestionFn fn)
{
    questionHandler() = std::move(fn);
}
void setSettingsKeyOpener(SettingsKeyOpenFn fn)
{
    keyOpener() = std::move(fn);
}

void showSettingsMessage(const QString &text)
{
    if (messageHandler())
        messageHandler()(text);
    else
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

SettingsAnswer askSettingsQuestion(const QString &text)
{
    if (questionHandler())
        return questionHandler()(text);
    return SettingsAnswer::Cancel;
}

CSettingsKey::CSettingsKey(std::unique_ptr<QSettings> owned) : m_owned(std::move(owned)), m_settings(m_owned.get()) {}

CSettingsKey::CSettingsKey(QSettings &shared, const QString &group) : m_settings(&shared)
{
    // QSettings groups nest, so endGroup() has to match a begun group; with an empty name nothing
    // is begun and close() must leave the store's group alone.
    if (!group.isEmpty()) {
        shared.beginGroup(group);
        m_groupBegun = true;
    }
}

CSettingsKey::CSettingsKey(CSettingsKey &&other) noexcept
    : m_owned(std::move(other.m_owned)), m_settings(other.m_settings), m_groupBegun(other.m_groupBegun)
{
    // Without giving up the pointer and the flag, both objects would end the same group when they
    // close.
    other.m_settings = nullptr;
    other.m_groupBegun = false;
}

CSettingsKey &CSettingsKey::operator=(CSettingsKey &&other) noexcept
{
    if (this != &other) {
        // The old group is ended before the members are overwritten, as afterwards nothing would
        // remember that it is still open.
        close();
        m_owned = std::move(other.m_owned);
        m_settings = other.m_settings;
        m_groupBegun = other.m_groupBegun;
        other.m_settings = nullptr;
        other.m_groupBegun = false;
    }
    return *this;
}

CSettingsKey::~CSettingsKey()
{
    close();
}

void CSettingsKey::close()
{
    if (m_settings && m_groupBegun)
        m_settings->endGroup();
    m_groupBegun = false;
    m_settings = nullptr;
    m_owned.reset();
}

bool settingsStoreUsable(QSettings &key)
{
    (void)key.childKeys();
    if (key.status() == QSettings::NoError)
        return true;
    // A write that failed earlier (a full disk) leaves its error behind; the
    // key is still usable while its file can be read.
    if (key.status() != QSettings::AccessError)
        return false;
    QFile file(key.fileName());
    // A file that does not exist yet counts as an empty, usable store; an existing one has to
    // open.
    return !file.exists() || file.open(QIODevice::ReadOnly);
}

CSettingsKey openSettingsStore()
{
    if (keyOpener())
        return keyOpener()();
    // The registry store of the application (native even in ini mode).
    return CSettingsKey(CProfileStore::instance().registry(), QStringLiteral("Settings"));
}

QString decodeTextAutoCode(const QByteArray &bytes)
{
    QString text;
    // The first 4096 bytes settle the encoding; what comes later in the text has no say in it.
    decodeSettingsText(bytes, detectSettingsCode(bytes.left(4096)), text);
    return text;
}

bool readTextFileAutoCode(const QString &path, QString *text)
{
    QString error;
    if (readTextFileAutoCode(path, *text, nullptr, &error))
        return true;
    if (!error.isEmpty())
        showSettingsMessage(error);  // a FIFO, a device, a huge file
    return false;
}

QStringList splitTextLines(const QString &text)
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
    // A break at the very end opens no further line: "a\r\nb\n" gives "a" and "b", while "a\n\nb"
    // keeps its empty middle line.
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QByteArray encodeUtf16le(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xff));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(bytes) != bytes.size()) {
        // A short write drops the temporary file, so the existing file keeps its old content.
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

bool appendTextToSettingsFile(const QString &path, const QString &text)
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
    } else if (detectSettingsCode(bytes.left(4096)) == ESettingsCode::Utf16le) {
        bytes += encodeUtf16le(text);
    } else {
        bytes += text.toUtf8();
    }
    return writeFileAtomically(path, bytes);
}
