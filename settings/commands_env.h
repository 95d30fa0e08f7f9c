// What the key-map and menu code needs from its surroundings: where messages
// go, how a question is asked, where the stored settings live and how their
// text files are decoded. The application installs the real handlers at
// start-up; tests install their own.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QSettings;

// A message for the user (a message box in the application).
using SettingsMessageFn = std::function<void(const QString &text)>;

// Answers of a Yes/No/Cancel question.
enum class SettingsAnswer { Yes, No, Cancel };
using SettingsQuestionFn = std::function<SettingsAnswer(const QString &text)>;

// The open settings key: a QSettings positioned at the group that stands
// for "Software\Kelto\zuno4\Settings", either owned or shared (a shared
// store gets its group begun here and ended when the key closes).
class CSettingsKey {
public:
    CSettingsKey() = default;
    explicit CSettingsKey(std::unique_ptr<QSettings> owned);
    CSettingsKey(QSettings &shared, const QString &group);
    CSettingsKey(CSettingsKey &&other) noexcept;
    CSettingsKey &operator=(CSettingsKey &&other) noexcept;
    ~CSettingsKey();

    explicit operator bool() const { return m_settings != nullptr; }
    QSettings &operator*() const { return *m_settings; }
    QSettings *operator->() const { return m_settings; }

private:
    void close();
    std::unique_ptr<QSettings> m_owned;
    QSettings *m_settings = nullptr;
    bool m_groupBegun = false;
};

// Whether the store can be read: its file is read now if it was not yet,
// so that a broken or unreadable store shows in QSettings::status().
bool settingsStoreUsable(QSettings &key);

// Opens the store that holds the key maps and the menu.
using SettingsKeyOpenFn = std::function<CSettingsKey()>;

void setSettingsMessageHandler(SettingsMessageFn fn);
void setSettingsQuestionHandler(SettingsQuestionFn fn);
void setSettingsKeyOpener(SettingsKeyOpenFn fn);

// Shows a message through the installed handler (stderr without one).
void showSettingsMessage(const QString &text);
// Asks through the installed handler; without one the answer is Cancel.
SettingsAnswer askSettingsQuestion(const QString &text);
// Opens the settings key: the installed opener, else group "Settings" of the
// application's registry store (CProfileStore::registry()).
CSettingsKey openSettingsStore();

// Text of a settings-like file in its own character code (the detection of
// the settings files: byte-order marks, UTF-8, UTF-16, EUC-JP, JIS, else
// CP932). Returns false when the file cannot be read.
bool readTextFileAutoCode(const QString &path, QString *text);
// Splits text into lines at CR LF, LF or CR.
QStringList splitTextLines(const QString &text);
// Decodes bytes as readTextFileAutoCode does.
QString decodeTextAutoCode(const QByteArray &bytes);

// Writes the whole file through a temporary file and a rename.
bool writeFileAtomically(const QString &path, const QByteArray &bytes);
// Appends text to a settings file in the file's own encoding: UTF-16LE for a
// new or empty file (with its byte-order mark) and for UTF-16LE files, UTF-8
// for any other file. Written through a temporary file.
bool appendTextToSettingsFile(const QString &path, const QString &text);
// UTF-16LE bytes of the text, without byte-order mark.
QByteArray encodeUtf16le(const QString &text);
