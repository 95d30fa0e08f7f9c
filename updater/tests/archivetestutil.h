#pragma once
// Helpers of the updater tests: crafted update archives and a snapshot of a
// folder tree (mode, type, path, link target and content digest of every
// entry), so that "nothing changed" can be compared exactly.

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <zlib.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace archivetest {

// One record of the plain form; raw bytes are taken as they are.
struct SRecord {
    QByteArray name;
    QByteArray data;
};

inline QByteArray plainArchive(const std::vector<SRecord> &records)
{
    QByteArray out;
    for (const SRecord &r : records) {
        const quint32 n = quint32(r.data.size());
        const char size[4] = {char(n & 0xff), char((n >> 8) & 0xff), char((n >> 16) & 0xff), char(n >> 24)};
        out.append(size, 4);
        out.append(r.name);
        out.append('\0');
        out.append(r.data);
    }
    return out;
}

// Writes bytes gzip-compressed (zlib's own writer) to path.
inline bool writeGzip(const QString &path, const QByteArray &bytes)
{
    gzFile gz = gzopen(QFile::encodeName(path).constData(), "wb6");
    if (!gz)
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const unsigned n = unsigned(std::min<qsizetype>(bytes.size() - done, 1 << 20));
        if (gzwrite(gz, bytes.constData() + done, n) != int(n)) {
            gzclose(gz);
            return false;
        }
        done += n;
    }
    return gzclose(gz) == Z_OK;
}

inline bool writeFile(const QString &path, const QByteArray &bytes, int mode = 0644)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// "mode type path link digest" of every entry below root, sorted; entries
// whose name is in skip are left out.
inline std::map<QString, QString> snapshot(const QString &root, const QStringList &skip = {})
{
    std::map<QString, QString> out;
    QDirIterator it(
        root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(root).relativeFilePath(path);
        if (skip.contains(rel))
            continue;
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        QString line = QString::number(st.st_mode & 07777, 8) + u' ';
        if (S_ISLNK(st.st_mode)) {
            line += QStringLiteral("l ") + QFileInfo(path).symLinkTarget();
        } else if (S_ISDIR(st.st_mode)) {
            line += QStringLiteral("d");
        } else {
            line += QStringLiteral("f ")
                    + QString::fromLatin1(QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256).toHex());
        }
        out[rel] = line;
    }
    return out;
}

}  // namespace archivetest
