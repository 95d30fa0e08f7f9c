/*
 * Moves a file, folder or link into a trash folder on its own filesystem by renaming it. The
 * folder is chosen by comparing device numbers: the home trash when they match, otherwise one at
 * the top of the file's mount. moveToTrash() then claims a free name by creating the info record,
 * renames the entry to that name, and takes the record away again if the rename fails.
 */
#include "engine/trash.h"
#include "engine/syserror.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString reason(const QString &path, int error)
{
    return QStringLiteral("%1: %2").arg(path, systemErrorText(error));
}

// Uses lstat(), so a symbolic link counts by the device it lies on and not by that of its target.
// dev is set only on success.
bool deviceOf(const QString &path, dev_t &dev)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    dev = st.st_dev;
    return true;
}

bool makePrivateDirs(const QString &trash)
{
    // The empty suffix comes first: mkdir() makes one level at a time, so the trash folder itself
    // must exist before its two subfolders.
    for (const QString &sub : {QString(), QStringLiteral("/files"), QStringLiteral("/info")}) {
        const QByteArray p = QFile::encodeName(trash + sub);
        if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

QString homeTrash()
{
    QString data = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    // A relative XDG_DATA_HOME is treated like an unset one.
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/Trash");
}

// The percent-escaped form of a path, "/" kept.
QByteArray escapePath(const QString &path)
{
    return QFile::encodeName(path).toPercentEncoding("/");
}

}  // namespace

QString trashDirectoryFor(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    dev_t fileDev = 0;
    if (!deviceOf(absolute, fileDev))
        return QString();
    const QString home = homeTrash();
    // The parent is made first, since its device is compared below and makePrivateDirs() does not
    // create parents.
    QDir().mkpath(QFileInfo(home).path());
    dev_t homeDev = 0;
    if (deviceOf(QFileInfo(home).path(), homeDev) && homeDev == fileDev)
        return makePrivateDirs(home) ? home : QString();
    // The mount is looked up from the containing folder, as the path itself may be a link to
    // another filesystem.
    const QString top = QStorageInfo(QFileInfo(absolute).path()).rootPath();
    if (top.isEmpty())
        return QString();
    const QString uid = QString::number(::getuid());
    // For the top "/mnt/usb" and user 1000 the candidates are "/mnt/usb/.Trash/1000" and then
    // "/mnt/usb/.Trash-1000". A top that already ends in a slash gets no second one.
    const QString admin = top + (top.endsWith(u'/') ? QString() : QStringLiteral("/")) + QStringLiteral(".Trash");
    struct stat st;
    // The administrator's shared trash counts only when it is a real,
    // sticky folder (not a link).
    if (::lstat(QFile::encodeName(admin).constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const QString mine = admin + u'/' + uid;
        if (makePrivateDirs(mine))
            return mine;
    }
    const QString own = admin + u'-' + uid;
    // An entry already at this name must be a real folder owned by this user. If there is none,
    // lstat() fails and makePrivateDirs() creates it.
    if (::lstat(QFile::encodeName(own).constData(), &st) == 0 && (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()))
        return QString();
    return makePrivateDirs(own) ? own : QString();
}

bool moveToTrash(const QString &path, QString *error)
{
    // cleanPath() drops a trailing slash, so "/a/b/" becomes "/a/b": lstat() then sees a link
    // itself, and fileName() below gives "b" instead of nothing.
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    struct stat st;
    if (::lstat(QFile::encodeName(absolute).constData(), &st) != 0) {
        if (error)
            *error = reason(absolute, errno);
        return false;
    }
    const QString trash = trashDirectoryFor(absolute);
    if (trash.isEmpty()) {
        if (error)
            *error = QStringLiteral("%1: ごみ箱が使えません。").arg(absolute);
        return false;
    }
    // Paths in a trash below a mount's top are written relative to it.
    QString recorded = absolute;
    if (!trash.startsWith(homeTrash())) {
        const QString top = QStorageInfo(QFileInfo(absolute).path()).rootPath();
        // With the top "/mnt/usb", "/mnt/usb/docs/a.txt" is recorded as "docs/a.txt".
        const QString prefix = top.endsWith(u'/') ? top : top + u'/';
        if (absolute.startsWith(prefix))
            recorded = absolute.mid(prefix.size());
    }
    const QString name = QFileInfo(absolute).fileName();
    const QByteArray info = "[Trash Info]\nPath=" + escapePath(recorded) + "\nDeletionDate="
                            + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1()
                            + "\n";
    for (int n = 1; n < 10000; ++n) {
        // Tries "a.txt", then "a.txt.2", "a.txt.3" and so on up to "a.txt.9999".
        const QString unique = n == 1 ? name : QStringLiteral("%1.%2").arg(name).arg(n);
        const QByteArray infoPath = QFile::encodeName(trash + QStringLiteral("/info/") + unique + ".trashinfo");
        // The record is claimed first, with O_EXCL, so two trashing
        // processes never pick one name.
        const int fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            if (error)
                *error = reason(QFile::decodeName(infoPath), errno);
            return false;
        }
        const bool written = ::write(fd, info.constData(), size_t(info.size())) == ssize_t(info.size());
        // Saved at once, because close() may change errno.
        const int writeError = errno;
        ::close(fd);
        const QByteArray target = QFile::encodeName(trash + QStringLiteral("/files/") + unique);
        struct stat existing;
        // rename() would silently replace an existing file, so the target is looked up first. A
        // file there without a record makes this name unusable.
        if (written && ::lstat(target.constData(), &existing) != 0
            && ::rename(QFile::encodeName(absolute).constData(), target.constData()) == 0)
            return true;
        // Taken before unlink(), which may overwrite errno.
        const int e = written ? errno : writeError;
        ::unlink(infoPath.constData());
        if (written && e == EEXIST)
            continue;
        // The target is occupied although its record name was free; the claimed record is already
        // gone, so the next number is tried.
        if (written && ::lstat(target.constData(), &existing) == 0)
            continue;
        if (error)
            *error = reason(absolute, e);
        return false;
    }
    if (error)
        *error = reason(absolute, EEXIST);
    return false;
}
