// Text blocks handed to other processes.
#include "shell/sharedmemfile.h"

#include <QMutex>
#include <QtEndian>

#include <map>

namespace {

// Guards the map and the blocks in it. QMutex is not recursive by default, so code holding it must
// not call another method that takes it.
QMutex g_lock;

std::map<QString, QByteArray> &blocks()
{
    static std::map<QString, QByteArray> map;
    return map;
}

}  // namespace

CSharedMemFile::~CSharedMemFile()
{
    close();
}

bool CSharedMemFile::create(const QString &name)
{
    if (created || name.isEmpty())
        return false;
    QMutexLocker lock(&g_lock);
    // emplace fails on a taken name and leaves its block alone, so checking and reserving are one
    // step under the lock. The 8 zero bytes are the header of an empty text, which is what a fetch
    // before write() gets.
    if (!blocks().emplace(name, QByteArray(8, '\0')).second)
        return false;
    m_name = name;
    created = true;
    return true;
}

bool CSharedMemFile::write(const QChar *first, const QChar *last)
{
    if (!created || last < first)
        return false;
    const qint64 units = last - first;
    if (quint64(8 + 2 * units) > kMaxBytes)
        return false;
    // The block is built outside the lock and put in place whole, so a fetch never sees half a
    // text. The acknowledgement byte starts at 0 again, and kind must be set before the call. "AB"
    // gives 12 bytes: a header with length 2, then 4 bytes of text.
    QByteArray block(8 + 2 * units, '\0');
    qToLittleEndian<quint16>(kind, block.data() + 2);
    qToLittleEndian<quint32>(quint32(units), block.data() + 4);
    for (qint64 i = 0; i < units; ++i)
        qToLittleEndian<quint16>(first[i].unicode(), block.data() + 8 + 2 * i);
    length = quint32(units);
    QMutexLocker lock(&g_lock);
    blocks()[m_name] = block;
    return true;
}

bool CSharedMemFile::open(const QString &name, const QByteArray &bytes, QString *message)
{
    if (created)
        return false;
    auto fail = [&](const QString &text) {
        if (message)
            *message = text;
        return false;
    };
    if (bytes.size() < 8)
        return fail(QStringLiteral("受け渡し用のテキスト %1 を受け取れませんでした。").arg(name));
    const quint32 n = qFromLittleEndian<quint32>(bytes.constData() + 4);
    // The sum is made in 64 bits, so a large stated length cannot wrap round to match a short
    // block.
    if (bytes[1] != 0 || quint64(bytes.size()) != 8 + 2 * quint64(n))
        return fail(QStringLiteral("受け渡し用のテキストを読み出せませんでした。"));
    kind = qFromLittleEndian<quint16>(bytes.constData() + 2);
    length = n;
    m_received = bytes;
    m_name = name;
    return true;
}

void CSharedMemFile::close()
{
    // Only a sender has an entry in the map; a receiver just drops its bytes.
    if (created) {
        QMutexLocker lock(&g_lock);
        blocks().erase(m_name);
    }
    created = false;
    m_received.clear();
}

bool CSharedMemFile::acknowledged() const
{
    // A receiver holds bytes only after a successful open(), which counts as acknowledged.
    if (!created)
        return !m_received.isEmpty();
    QMutexLocker lock(&g_lock);
    const auto it = blocks().find(m_name);
    return it != blocks().end() && !it->second.isEmpty() && it->second[0] != 0;
}

QString CSharedMemFile::text() const
{
    QByteArray block;
    if (created) {
        QMutexLocker lock(&g_lock);
        const auto it = blocks().find(m_name);
        if (it != blocks().end())
            block = it->second;
    } else {
        block = m_received;
    }
    if (block.size() < 8)
        return QString();
    const quint32 n = qFromLittleEndian<quint32>(block.constData() + 4);
    QString out(qsizetype(n), Qt::Uninitialized);
    for (quint32 i = 0; i < n; ++i)
        out[qsizetype(i)] = QChar(qFromLittleEndian<quint16>(block.constData() + 8 + 2 * qsizetype(i)));
    return out;
}

QByteArray CSharedMemFile::fetch(const QString &name)
{
    QMutexLocker lock(&g_lock);
    const auto it = blocks().find(name);
    if (it == blocks().end() || it->second.size() < 8)
        return QByteArray();
    // Marked under the lock before the copy is returned, so the sender's acknowledged() turns true
    // and the fetched bytes carry the 1 too.
    it->second[0] = 1;
    return it->second;
}
