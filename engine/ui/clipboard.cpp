/*
 * Puts text, bytes and registered formats on the clipboard and reads them back through a
 * replaceable backend. The setters build a list of type and data pairs and hand it to put(), which
 * runs open, empty, setData and close in that order. With the Qt backend a put gathers in a
 * pending set that reaches the clipboard only in close(). Getters open and close the backend
 * around their reads in the same way. Extra formats are known by number, and a shared registry
 * turns each number into a name and then a MIME type.
 */
#include "engine/ui/clipboard.h"

#include "engine/codec.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QMutex>
#include <QMutexLocker>

#include <map>
#include <memory>

const char *const kMimeUnicodeText = "text/plain";
// Holds the ANSI bytes as they were given, so getClipboardBytes() can return them without a round
// trip through Unicode.
const char *const kMimeAnsiText = "application/x-zuno-cf-text";

const QString kClipOpenFailed = QStringLiteral("OpenClipboard に失敗しました。");
const QString kClipEmptyFailed = QStringLiteral("クリップボードの内容を消去できません");
const QString kClipSetFailed = QStringLiteral("クリップボードにデータをセット出来ませんでした。");

namespace {

// The names by format number; lock must be held for each access to the map.
struct SFormatRegistry {
    QMutex lock;
    std::map<ClipFormat, QString> names;
};

SFormatRegistry &formats()
{
    static SFormatRegistry r;
    return r;
}

// Makes a MIME type of a format name: after the fixed prefix, "My Format_1" becomes "my-format-1".
// Characters other than ASCII letters, digits, "." and "+" turn into "-".
QString mimeForName(const QString &name)
{
    QString sub = name.toLower();
    for (QChar &c : sub)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char('.') && c != QLatin1Char('+'))
            c = QLatin1Char('-');
    return QStringLiteral("application/x-zuno-") + sub;
}

// The default backend over QGuiApplication's clipboard.
class CQtClipboardBackend : public IClipboardBackend {
public:
    bool open() override
    {
        // QGuiApplication::clipboard() needs a GUI application, so in a console program or before
        // the application exists open() fails instead.
        m_clipboard =
            qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
        if (!m_clipboard)
            return false;
        // Each open starts with no put under way, so nothing left from an earlier one is carried
        // over.
        m_pending.reset();
        m_emptied = false;
        return true;
    }
    bool empty() override
    {
        pending();
        // Only the pending set is replaced by an empty one. The clipboard keeps its contents until
        // close().
        m_pending = std::make_unique<QMimeData>();
        m_emptied = true;
        return true;
    }
    bool setData(const QString &mime, const QByteArray &data) override
    {
        if (!m_clipboard)
            return false;
        pending()->setData(mime, data);
        return true;
    }
    bool hasFormat(const QString &mime) override
    {
        const QMimeData *d = m_clipboard ? m_clipboard->mimeData() : nullptr;
        return d && d->hasFormat(mime);
    }
    QByteArray data(const QString &mime) override
    {
        const QMimeData *d = m_clipboard ? m_clipboard->mimeData() : nullptr;
        return d ? d->data(mime) : QByteArray();
    }
    bool close() override
    {
        bool ok = true;
        // After a mere read there is no pending set, so closing leaves the clipboard untouched.
        if (m_clipboard && m_pending) {
            // The format list is taken before release(), since the clipboard owns the data from
            // setMimeData() on.
            const QStringList wanted = m_pending->formats();
            m_clipboard->setMimeData(m_pending.release());
            // setMimeData() returns no result, so success is judged by reading the clipboard back
            // and finding each format there.
            const QMimeData *now = m_clipboard->mimeData();
            for (const QString &f : wanted)
                ok = ok && now && now->hasFormat(f);
        }
        m_pending.reset();
        m_clipboard = nullptr;
        return ok;
    }

private:
    // The put under way: starts from the current formats unless emptied.
    QMimeData *pending()
    {
        // setMimeData() replaces everything at once, so keeping the other formats means copying
        // them into the new set first. This happens on the first setData() of a put that did not
        // call empty().
        if (!m_pending) {
            m_pending = std::make_unique<QMimeData>();
            const QMimeData *cur = m_clipboard ? m_clipboard->mimeData() : nullptr;
            if (cur && !m_emptied)
                for (const QString &f : cur->formats())
                    m_pending->setData(f, cur->data(f));
        }
        return m_pending.get();
    }
    QClipboard *m_clipboard = nullptr;
    std::unique_ptr<QMimeData> m_pending;
    bool m_emptied = false;
};

// Not owned here; while it is null, backend() uses the Qt one.
IClipboardBackend *g_backend = nullptr;

IClipboardBackend &backend()
{
    static CQtClipboardBackend qtBackend;
    return g_backend ? *g_backend : qtBackend;
}

void defaultMessage(const QString &message)
{
    // A message box needs a QApplication. Without one the text goes to the log.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QMessageBox::warning(QApplication::activeWindow(), QApplication::applicationName(), message);
    else
        qWarning("%s", qPrintable(message));
}

// Stays non-null, because the setter puts defaultMessage in place of null; report() relies on
// that.
ClipboardMessageProc g_message = defaultMessage;

void report(const QString &message)
{
    g_message(message);
}

// Writes the units low byte first whatever the machine's byte order, then a two-byte NUL: U+3042
// alone gives 42 30 00 00. An empty or null range gives just the NUL.
QByteArray utf16WithNul(const char16_t *first, const char16_t *last)
{
    QByteArray b;
    const qsizetype n = last > first ? last - first : 0;
    b.reserve((n + 1) * 2);
    for (const char16_t *p = first; p < last; ++p) {
        b += char(*p & 0xFF);
        b += char(*p >> 8);
    }
    b += '\0';
    b += '\0';
    return b;
}

// One put: open, empty unless keeping others, add the formats, close.
bool put(const std::vector<std::pair<QString, QByteArray>> &items, bool keepOthers)
{
    IClipboardBackend &cb = backend();
    if (!cb.open()) {
        report(kClipOpenFailed);
        return false;
    }
    if (!keepOthers && !cb.empty()) {
        report(kClipEmptyFailed);
        // The backend is already open here, so it has to be closed on this way out too.
        cb.close();
        return false;
    }
    bool ok = true;
    // setData() stands before "&& ok" so that the remaining items are still tried after a failure.
    // close() below is placed the same way and so runs in either case.
    for (const auto &item : items)
        ok = cb.setData(item.first, item.second) && ok;
    ok = cb.close() && ok;
    if (!ok)
        report(kClipSetFailed);
    return ok;
}

// Adds the caller's own format if there is one: 0 means none, and a number that was not registered
// is left out without failing the put.
void addExtra(std::vector<std::pair<QString, QByteArray>> &items, ClipFormat extra, const QByteArray &data)
{
    if (extra == 0)
        return;
    const QString mime = clipboardFormatMime(extra);
    if (!mime.isEmpty())
        items.emplace_back(mime, data);
}

}  // namespace

// Returns the same number for the same name, compared exactly, and 0 for an empty name.
ClipFormat registerClipboardFormat(const QString &name)
{
    if (name.isEmpty())
        return 0;
    SFormatRegistry &r = formats();
    QMutexLocker guard(&r.lock);
    for (const auto &e : r.names)
        if (e.second == name)
            return e.first;
    // Entries are not removed, so the map's size gives the next free number: 0xC000 for the first
    // name, 0xC001 for the second.
    const ClipFormat id = ClipFormat(0xC000 + r.names.size());
    r.names.emplace(id, name);
    return id;
}

// Returns a copy made under the lock, so the caller may use it after the registry changes. An
// unknown number gives an empty string.
QString clipboardFormatName(ClipFormat format)
{
    SFormatRegistry &r = formats();
    QMutexLocker guard(&r.lock);
    const auto it = r.names.find(format);
    return it == r.names.end() ? QString() : it->second;
}

QString clipboardFormatMime(ClipFormat format)
{
    const QString name = clipboardFormatName(format);
    return name.isEmpty() ? QString() : mimeForName(name);
}

// The caller keeps ownership, and b must live as long as it is set. Null brings back the Qt
// backend.
void setClipboardBackend(IClipboardBackend *b)
{
    g_backend = b;
}

void setClipboardMessageHandler(ClipboardMessageProc proc)
{
    g_message = proc ? proc : defaultMessage;
}

// Replaces the whole clipboard. The plain text goes out as UTF-8, while the extra format receives
// the same text as UTF-16 with its NUL.
bool setClipboardText(const QString &text, ClipFormat extraFormat)
{
    std::vector<std::pair<QString, QByteArray>> items;
    items.emplace_back(QString::fromLatin1(kMimeUnicodeText), text.toUtf8());
    const char16_t *p = reinterpret_cast<const char16_t *>(text.utf16());
    addExtra(items, extraFormat, utf16WithNul(p, p + text.size()));
    return put(items, false);
}

// Offers the bytes twice, decoded to Unicode as plain text and unchanged as the ANSI type. The
// extra format gets the unchanged bytes as well. A null or reversed range counts as empty text.
bool setClipboardBytes(const char *first, const char *last, ClipFormat extraFormat, bool keepOthers)
{
    QByteArray bytes = (first && last > first) ? QByteArray(first, last - first) : QByteArray();
    QString text;
    ansiBytesToWide(bytes.constData(), bytes.constData() + bytes.size(), text);
    QByteArray withNuls = bytes;
    // The getters cut the ANSI data at its first NUL, so these two do not come back as text.
    withNuls.append('\0').append('\0');
    std::vector<std::pair<QString, QByteArray>> items;
    items.emplace_back(QString::fromLatin1(kMimeUnicodeText), text.toUtf8());
    items.emplace_back(QString::fromLatin1(kMimeAnsiText), withNuls);
    addExtra(items, extraFormat, withNuls);
    return put(items, keepOthers);
}

bool setClipboardWideText(const char16_t *first, const char16_t *last, ClipFormat extraFormat, bool keepOthers)
{
    // A null first makes n 0, so first + n below stays null and utf16WithNul() sees an empty
    // range.
    const qsizetype n = (first && last > first) ? last - first : 0;
    const QString text = n ? QString(reinterpret_cast<const QChar *>(first), n) : QString();
    const QByteArray data = utf16WithNul(first, first + n);
    std::vector<std::pair<QString, QByteArray>> items;
    items.emplace_back(QString::fromLatin1(kMimeUnicodeText), text.toUtf8());
    addExtra(items, extraFormat, data);
    return put(items, keepOthers);
}

// Takes UTF-16 as raw bytes, low byte first, and passes it on as units. An odd last byte is
// dropped: 5 bytes give 2 units.
bool setClipboardWideBytes(const char *first, const char *last, ClipFormat extraFormat, bool keepOthers)
{
    std::u16string units;
    const qsizetype n = (first && last > first) ? (last - first) / 2 : 0;
    units.reserve(size_t(n));
    // Built byte by byte, so first need not be aligned for char16_t. The uint8_t casts keep bytes
    // from 0x80 up from being sign-extended into the high half.
    for (qsizetype i = 0; i < n; ++i)
        units += char16_t(uint8_t(first[2 * i]) | (uint8_t(first[2 * i + 1]) << 8));
    return setClipboardWideText(units.data(), units.data() + units.size(), extraFormat, keepOthers);
}

bool setClipboardData(ClipFormat format, const QByteArray &data, bool keepOthers)
{
    const QString mime = clipboardFormatMime(format);
    // Unlike an extra format, the only format of a put must be registered; otherwise the failure
    // is reported before the clipboard is opened.
    if (mime.isEmpty()) {
        report(kClipSetFailed);
        return false;
    }
    return put({{mime, data}}, keepOthers);
}

// Prefers the Unicode text and falls back to the ANSI bytes. True means that one of the two types
// was present, even if its text is empty. out is cleared first, so it is empty on failure.
bool getClipboardText(QString &out, ClipFormat extraFormat, bool *hasExtra)
{
    out.clear();
    if (hasExtra)
        *hasExtra = false;
    IClipboardBackend &cb = backend();
    if (!cb.open()) {
        report(kClipOpenFailed);
        return false;
    }
    // The extra format is only tested for here; its data has to be fetched with
    // getClipboardData().
    if (hasExtra && extraFormat != 0) {
        const QString mime = clipboardFormatMime(extraFormat);
        *hasExtra = !mime.isEmpty() && cb.hasFormat(mime);
    }
    bool found = false;
    const QString unicodeMime = QString::fromLatin1(kMimeUnicodeText);
    const QString ansiMime = QString::fromLatin1(kMimeAnsiText);
    if (cb.hasFormat(unicodeMime)) {
        out = QString::fromUtf8(cb.data(unicodeMime));
        found = true;
    } else if (cb.hasFormat(ansiMime)) {
        QByteArray bytes = cb.data(ansiMime);
        const qsizetype nul = bytes.indexOf('\0');
        if (nul >= 0)
            bytes.truncate(nul);
        ansiBytesToWide(bytes.constData(), bytes.constData() + bytes.size(), out);
        found = true;
    }
    cb.close();
    return found;
}

// Works in the opposite order to getClipboardText(): the ANSI bytes come first because they need
// no conversion. Here the result depends on the bytes found, so empty text gives false.
bool getClipboardBytes(QByteArray &out, ClipFormat extraFormat, bool *hasExtra)
{
    out.clear();
    if (hasExtra)
        *hasExtra = false;
    IClipboardBackend &cb = backend();
    if (!cb.open()) {
        report(kClipOpenFailed);
        return false;
    }
    if (hasExtra && extraFormat != 0) {
        const QString mime = clipboardFormatMime(extraFormat);
        *hasExtra = !mime.isEmpty() && cb.hasFormat(mime);
    }
    const QString unicodeMime = QString::fromLatin1(kMimeUnicodeText);
    const QString ansiMime = QString::fromLatin1(kMimeAnsiText);
    if (cb.hasFormat(ansiMime)) {
        out = cb.data(ansiMime);
        const qsizetype nul = out.indexOf('\0');
        if (nul >= 0)
            out.truncate(nul);
    } else if (cb.hasFormat(unicodeMime)) {
        // With only Unicode text present, it is converted to the ANSI code page.
        wideToAnsiBytes(QString::fromUtf8(cb.data(unicodeMime)), out);
    }
    cb.close();
    return !out.isEmpty();
}

bool getClipboardBytes(std::vector<char> &out, ClipFormat extraFormat, bool *hasExtra)
{
    QByteArray b;
    const bool ok = getClipboardBytes(b, extraFormat, hasExtra);
    // Runs after a failure too; b is empty then, so old contents of out do not survive.
    out.assign(b.begin(), b.end());
    return ok;
}

// Returns the stored bytes whole, including the NULs a setter appended. When the format is absent
// or the clipboard cannot be opened, out keeps its old value.
bool getClipboardData(ClipFormat format, QByteArray &out)
{
    const QString mime = clipboardFormatMime(format);
    IClipboardBackend &cb = backend();
    if (!cb.open()) {
        report(kClipOpenFailed);
        return false;
    }
    // An unregistered number has no MIME type and counts as absent without asking the backend.
    const bool present = !mime.isEmpty() && cb.hasFormat(mime);
    if (present)
        out = cb.data(mime);
    cb.close();
    return present;
}

// A plain query: a clipboard that cannot be opened gives false without a message, unlike in the
// getters.
bool clipboardHasFormat(ClipFormat format)
{
    const QString mime = clipboardFormatMime(format);
    IClipboardBackend &cb = backend();
    if (!cb.open())
        return false;
    const bool present = !mime.isEmpty() && cb.hasFormat(mime);
    cb.close();
    return present;
}
