#pragma once
// Clipboard transfer with the program's own formats.
//
// Text goes to the clipboard as Unicode text ("text/plain"); the program's
// registered formats ("CF_LINE_TEXT", "CF_BOX_TEXT", "CF_BIN_DATA",
// "CF_TYPE_SETTINGS", "CF_TYPE_MDITAB") are custom MIME types
// "application/x-zuno-cf-line-text" and so on, carried beside the text. A
// format is named in calls by the number registerClipboardFormat gave it (0
// means none). Bytes in the ANSI code page (the CF_TEXT form) travel as
// "application/x-zuno-cf-text" with the decoded text beside them.
//
// Every put and get opens the clipboard, works, and closes it; failures
// are reported through the message handler with the program's messages
// and give false.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

using ClipFormat = unsigned int;

// Registers a format by name (the same name always gives the same number,
// from 0xC000 on); 0 for an empty name.
ClipFormat registerClipboardFormat(const QString &name);
// The name and MIME type of a registered format (empty when unknown).
QString clipboardFormatName(ClipFormat format);
QString clipboardFormatMime(ClipFormat format);

extern const char *const kMimeUnicodeText;  // "text/plain"
extern const char *const kMimeAnsiText;     // "application/x-zuno-cf-text"

// What the clipboard functions talk to. The default works on
// QGuiApplication's clipboard; tests install their own.
class IClipboardBackend {
public:
    virtual ~IClipboardBackend() = default;
    // Starts a transfer; false when the clipboard cannot be opened.
    virtual bool open() = 0;
    // Drops every format (for a put); false when that fails.
    virtual bool empty() = 0;
    // Adds one format to the pending put; false when it was refused.
    virtual bool setData(const QString &mime, const QByteArray &data) = 0;
    virtual bool hasFormat(const QString &mime) = 0;
    virtual QByteArray data(const QString &mime) = 0;
    // Ends the transfer, publishing a pending put; false when publishing failed.
    virtual bool close() = 0;
};

// Installs a backend (not owned); null restores the default.
void setClipboardBackend(IClipboardBackend *backend);
// Receives the error messages; null restores the default (a warning box
// when widgets run, else a log line).
using ClipboardMessageProc = void (*)(const QString &message);
void setClipboardMessageHandler(ClipboardMessageProc proc);

extern const QString kClipOpenFailed;   // "OpenClipboard に失敗しました。"
extern const QString kClipEmptyFailed;  // "クリップボードの内容を消去できません"
extern const QString kClipSetFailed;    // "クリップボードにデータをセット出来ませんでした。"

// Empties the clipboard and puts the text (and the same text, UTF-16 with
// a NUL unit, under extraFormat when non-zero).
bool setClipboardText(const QString &text, ClipFormat extraFormat = 0);
// Puts bytes in the ANSI code page (and under extraFormat); empties the
// clipboard first unless keepOthers.
bool setClipboardBytes(const char *first, const char *last, ClipFormat extraFormat, bool keepOthers);
// Puts a byte range as UTF-16LE text (an odd last byte is dropped).
bool setClipboardWideBytes(const char *first, const char *last, ClipFormat extraFormat, bool keepOthers);
bool setClipboardWideText(const char16_t *first, const char16_t *last, ClipFormat extraFormat, bool keepOthers);
// Puts raw data under one registered format.
bool setClipboardData(ClipFormat format, const QByteArray &data, bool keepOthers);

// The clipboard's Unicode text, else its ANSI text converted; out emptied
// first; hasExtra (when given) tells whether extraFormat is present. True
// when either text form was present (also when empty).
bool getClipboardText(QString &out, ClipFormat extraFormat = 0, bool *hasExtra = nullptr);
// The text as bytes in the ANSI code page: the exact bytes when they were
// put as such, else the Unicode text converted. True only for non-empty text.
bool getClipboardBytes(QByteArray &out, ClipFormat extraFormat = 0, bool *hasExtra = nullptr);
bool getClipboardBytes(std::vector<char> &out, ClipFormat extraFormat = 0, bool *hasExtra = nullptr);
// Raw data of one registered format; false when it is not there.
bool getClipboardData(ClipFormat format, QByteArray &out);
bool clipboardHasFormat(ClipFormat format);
