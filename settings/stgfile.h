#pragma once
// Settings files and the program's own text files: reading in the file's
// detected character code, writing as UTF-8 with a byte-order mark, the
// settings-file line reader with one line of push-back, and the section
// reader that builds a key/value map from "key = value" lines.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

// Character codes a settings text file may be in.
enum class ESettingsCode { Sjis, Euc, Jis, Utf16le, Utf16be, Utf8 };

// The code of a file's first bytes (BOMs, escape sequences, byte patterns).
ESettingsCode detectSettingsCode(const QByteArray &head);
// Bytes decoded from a code (a BOM of that code is dropped); false when the
// bytes do not decode cleanly (the text is still filled as far as possible).
bool decodeSettingsText(const QByteArray &bytes, ESettingsCode code, QString &text);
// The character code number (engine/charcode.h) of a settings code.
int charCodeOf(ESettingsCode code);
// Settings, key, menu and keyword files are read up to this size.
constexpr qint64 kSettingsFileMaxBytes = qint64(16) << 20;
// Reads a regular file of at most kSettingsFileMaxBytes without blocking on
// anything else (a FIFO, a device); false when it cannot be read, with
// *error saying why when the file is there but refused.
bool readSettingsFileBytes(const QString &path, QByteArray &bytes, QString *error = nullptr);
// Reads a whole text file in its detected code; false when it cannot be read.
bool readTextFileAutoCode(const QString &path, QString &text, ESettingsCode *code = nullptr, QString *error = nullptr);
// Writes text as UTF-8 with a BOM through a temporary file and a rename;
// "\n" stays LF. False when the file cannot be written.
bool writeTextFileUtf8Bom(const QString &path, const QString &text);
// Writes text as UTF-16LE with a BOM, each "\n" as CR LF (settings export form).
bool writeTextFileUtf16le(const QString &path, const QString &text, bool append = false);

// Line reader over a decoded text file; one line can be pushed back.
class StdioFile {
public:
    StdioFile() = default;
    explicit StdioFile(const QString &text);
    void setText(const QString &text);
    // Next line without its line end; false at the end.
    bool readString(QString &line);
    void pushBack(const QString &line);
    bool atEnd() const;
    ESettingsCode code = ESettingsCode::Utf8;

private:
    QStringList m_lines;
    int m_next = 0;
    bool m_hasPushed = false;
    QString m_pushed;
};

// Opens a text file for reading in its own code (first 4096 bytes detected);
// null when it cannot be opened.
std::unique_ptr<StdioFile> openTextFileAutoCode(const QString &path);

// Reads "key = value" lines up to the end or a line starting with '[' (which is
// pushed back); skips empty lines and lines starting with '#', ';' or '/'.
QMap<QString, QString> readSettingsSection(StdioFile &file);
// The same over text held in memory (LF-separated, each line trimmed of
// trailing white space); stops before a line starting with '['.
QMap<QString, QString> readSettingsSectionFromText(const QString &text);

// Escaping of setting strings in files: units up to U+001F as "\x" + two hex
// digits, a backslash doubled; and the reverse.
QString escapeSettingText(const QString &s);
QString unescapeSettingText(const QString &s);
// Leading decimal integer of a text (with optional sign; 0 for none).
int leadingInt(const QString &s, bool *ok = nullptr);
