#include "views/bindoc.h"

#include "engine/appnotices.h"
#include "engine/charcode.h"
#include "engine/fileload.h"
#include "engine/syserror.h"
#include "search/grep.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

namespace {

// The code of the text column for the first bytes of a file, as
// dataTextCode gives it. Bytes without a byte-order mark that hold a NUL
// byte and, in both byte orders, a UTF-16 unit that no text holds look
// binary in every code the detector could choose, so the code is the one
// of their text (binaryTextCode) and the detector, whose readings of a
// window of random bytes build the tables of both Japanese multibyte codes,
// need not run.
int headTextCode(const char *p, int n)
{
    const char *end = p + n;
    const bool marked = hasUtf16LeBom(p, end) || hasUtf16BeBom(p, end) || hasUtf8Bom(p, end);
    if (!marked && firstBinaryByte(p, n, CharCodeSjis) >= 0 && firstBinaryByte(p, n, CharCodeUtf16Le) >= 0
        && firstBinaryByte(p, n, CharCodeUtf16Be) >= 0)
        return binaryTextCode(p, n);
    return dataTextCode(p, n, SCharCodeDetectSettings());
}

}  // namespace

const QString kBinTooLarge = QStringLiteral("バイナリモードでオープン可能サイズ（1GB）を超えています。");
const QString kBinFileChanged =
    QStringLiteral("ファイルが他のプログラムによって変更されました。この文書は読み取り専用になり、保存できません。");

std::function<void(const QString &)> CBinDoc::messageProc;
std::function<void(CBinDoc *, int)> CBinDoc::reloadProc;

void CBinDoc::reloadAs(int code)
{
    if (reloadProc)
        reloadProc(this, code);
}

void CBinDoc::message(const QString &text)
{
    if (messageProc)
        messageProc(text);
    else
        showAppMessage(text);
}

CBinDoc::CBinDoc(QObject *parent) : QObject(parent) {}

CBinDoc::~CBinDoc() = default;

void CBinDoc::attachView(CBinView *view)
{
    if (view && std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.push_back(view);
}

void CBinDoc::detachView(CBinView *view)
{
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

bool CBinDoc::onNewDocument()
{
    m_code = 1;
    return true;
}

bool CBinDoc::onOpenDocument(const QString &path)
{
    qint64 size = 0;
    if (!buffer.loadFile(path, size))
        return false;
    if (size > CBinBuffer::kMaxSize) {
        message(kBinTooLarge);
        return false;
    }
    // The code of the text column comes from the first MiB, read as grep
    // reads a file's text: runs of NUL bytes in data (an archive's headers)
    // make no UTF-16 text of it. The detector reads only as far as it
    // needs, so the head is looked at where it lies in the file (and read
    // only where it cannot be mapped).
    const qint64 headSize = std::min<qint64>(size, 1 << 20);
    const std::shared_ptr<CBinFileSource> file = buffer.fileSource();
    const std::shared_ptr<const quint8> mapped = file ? file->mapHead(headSize) : nullptr;
    const std::vector<quint8> read = mapped ? std::vector<quint8>() : buffer.bytes(0, headSize);
    const char *p = reinterpret_cast<const char *>(mapped ? mapped.get() : read.data());
    const int code = headTextCode(p, int(headSize));
    m_code = isConcreteCharCode(code) ? code : 1;
    setPathName(path);
    // A file cut short or written over while its head was read is told at
    // once, and the document is write-protected.
    if (file)
        checkSource();
    return true;
}

void CBinDoc::setPathName(const QString &path)
{
    m_path = QFileInfo(path).absoluteFilePath();
    setTitle(QFileInfo(path).fileName() + (m_modified ? QStringLiteral(" *") : QString()));
}

void CBinDoc::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    Q_EMIT titleChanged();
}

QString CBinDoc::plainTitle() const
{
    return m_title.size() >= 3 && m_title.endsWith(QStringLiteral(" *")) ? m_title.chopped(2) : m_title;
}

void CBinDoc::setModifiedFlag(bool modified)
{
    const bool changed = m_modified != modified;
    m_modified = modified;
    buffer.modified = modified;
    if (modified) {
        if (m_title.size() < 2 || !m_title.endsWith(QStringLiteral(" *")))
            setTitle(m_title + QStringLiteral(" *"));
    } else if (m_title.size() >= 3 && m_title.endsWith(QStringLiteral(" *"))) {
        setTitle(m_title.chopped(2));
    }
    if (changed)
        Q_EMIT modifiedChanged(modified);
}

bool CBinDoc::checkSource()
{
    bool ok = !buffer.sourceFailed();
    if (ok)
        if (std::shared_ptr<CBinFileSource> f = buffer.fileSource())
            ok = f->intact();
    if (!ok && !m_readOnly) {
        m_readOnly = true;
        Q_EMIT readOnlyChanged(true);
        message(kBinFileChanged);
    }
    return ok;
}

bool CBinDoc::onSaveDocument(const QString &path)
{
    m_error.clear();
    if (!checkSource()) {
        m_error = kBinFileChanged;
        return false;
    }
    const QString dir = QFileInfo(path).absolutePath();
    QStorageInfo storage(dir);
    if (storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < qint64(buffer.size())) {
        m_error = QStringLiteral("ディスクの空き容量が足りないため、保存できません。");
        return false;
    }
    std::unique_ptr<ISaveFileWriter> out = makeSaveFileWriter();
    if (!out->open(path)) {
        m_error = localizeSystemReasons(out->errorString());
        return false;
    }
    // A binary save writes and closes the file without waiting for the disk
    // (the rename still replaces the old file whole).
    out->setSyncOnCommit(false);
    if (!buffer.writeTo(*out)) {
        // A read failure means the source changed while we were writing.
        m_error = buffer.sourceFailed() ? kBinFileChanged : localizeSystemReasons(out->errorString());
        out->cancel();
        if (buffer.sourceFailed())
            checkSource();
        return false;
    }
    if (!out->commit()) {
        m_error = localizeSystemReasons(out->errorString());
        return false;
    }
    buffer.rebase(path);
    if (QFileInfo(path).absoluteFilePath() != m_path)
        setPathName(path);
    setModifiedFlag(false);
    buffer.markSaved();
    return true;
}
