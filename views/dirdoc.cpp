/*
 * Reads directories and mounted volumes into entry lists and holds, for two panes, the path shown
 * and the entries read for it. setPaneDir stores a path without reading anything; readPane then
 * replaces the pane's entries in the order the system gives them, and sortPane puts them in the
 * entry order when a caller needs it. A path beginning with "*" makes readPane list the volumes
 * instead of a directory. Setting pane 0 also sets the document's path name and title.
 */
#include "views/dirdoc.h"

#include "engine/pathname.h"
#include "engine/pathquery.h"

#include <QFile>
#include <QStorageInfo>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int compareDirEntries(const SDirEntry &a, const SDirEntry &b)
{
    const bool da = a.isDirectory(), db = b.isDirectory();
    if (da != db)
        return da ? -1 : 1;
    const int c = a.name.compare(b.name, Qt::CaseInsensitive);
    if (c != 0)
        return c;
    return a.name.compare(b.name, Qt::CaseSensitive);
}

QString joinDirPath(const QString &dir, const QString &name)
{
    return dir.endsWith(u'/') ? dir + name : dir + u'/' + name;
}

QString lastPathComponent(const QString &path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    // Without a slash lastIndexOf gives -1, so mid(0) returns the whole name; "/home/user/" gives
    // "user".
    return p.mid(p.lastIndexOf(u'/') + 1);
}

QString driveRootOf(const QString &driveName)
{
    const qsizetype close = driveName.lastIndexOf(u')');
    if (close < 0)
        return QString();
    // The search runs backwards from the closing parenthesis, so parentheses earlier in the label
    // do not matter: "USB (/media/usb)" has open 3 and close 15, and the 10 characters from 5 are
    // "/media/usb".
    const qsizetype open = driveName.lastIndexOf(QStringLiteral(" ("), close);
    if (open < 0)
        return QString();
    return driveName.mid(open + 2, close - open - 2);
}

int volumeTypeOf(const QByteArray &fsType, const QByteArray &device)
{
    static const char *const network[] = {"nfs",
                                          "nfs4",
                                          "cifs",
                                          "smb3",
                                          "smbfs",
                                          "sshfs",
                                          "fuse.sshfs",
                                          "9p",
                                          "afs",
                                          "ceph",
                                          "glusterfs",
                                          "fuse.rclone",
                                          "davfs",
                                          "fuse.davfs2"};
    for (const char *n : network)
        if (fsType == n)
            return 4;
    if (fsType == "iso9660" || fsType == "udf")
        return 5;
    if (fsType == "tmpfs" || fsType == "ramfs")
        return 6;
    // A disk the kernel calls removable (USB sticks, card readers).
    if (device.startsWith("/dev/")) {
        // The kernel lists whole disks under /sys/block, so a partition number is cut off:
        // "/dev/sdb1" is looked up as "sdb". Names beginning with nvme or mmcblk keep their
        // digits, which are part of the disk name there.
        QByteArray disk = device.mid(5);
        while (!disk.isEmpty() && disk.back() >= '0' && disk.back() <= '9' && !disk.startsWith("nvme")
               && !disk.startsWith("mmcblk"))
            disk.chop(1);
        QFile removable(QStringLiteral("/sys/block/%1/removable").arg(QString::fromLatin1(disk)));
        if (removable.open(QIODevice::ReadOnly) && removable.readAll().trimmed() == "1")
            return 2;
    }
    // Whatever was not recognised above counts as a fixed disk, also when the removable file
    // cannot be opened.
    return 3;
}

std::vector<SDirEntry> listVolumes()
{
    std::vector<SDirEntry> out;
    for (const QStorageInfo &s : QStorageInfo::mountedVolumes()) {
        if (!s.isValid() || !s.isReady())
            continue;
        const QString root = s.rootPath();
        const QByteArray fs = s.fileSystemType();
        // Kernel and runtime mounts are no volumes a user keeps files on.
        if (root.startsWith(QLatin1String("/proc")) || root.startsWith(QLatin1String("/sys"))
            || root.startsWith(QLatin1String("/dev")) || root.startsWith(QLatin1String("/run")) || fs == "overlay"
            || fs == "squashfs" || fs == "autofs")
            continue;
        QString name = s.displayName();
        if (name.isEmpty() || name == root)
            name = root == QLatin1String("/") ? QStringLiteral("/") : root.mid(root.lastIndexOf(u'/') + 1);
        SDirEntry e;
        // driveRootOf takes the mount path back out of this form, so the two must change together.
        e.name = QStringLiteral("%1 (%2)").arg(name, root);
        e.size = quint64(volumeTypeOf(fs, s.device()));
        out.push_back(e);
    }
    return out;
}

std::vector<SDirEntry> readDirectoryEntries(const QString &dir)
{
    std::vector<SDirEntry> out;
    const QByteArray native = QFile::encodeName(dir);
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return out;
    // On success the stream owns fd and closedir closes it; only the failure branch closes fd
    // itself.
    DIR *d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return out;
    }
    while (const dirent *de = ::readdir(d)) {
        const char *n = de->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        struct stat st;
        // The first call follows a symbolic link; the second describes the link itself when its
        // target is missing. A name for which both fail, such as a file deleted since readdir
        // returned it, is left out.
        if (::fstatat(fd, n, &st, 0) != 0 && ::fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        SDirEntry e;
        e.name = QFile::decodeName(n);
        if (S_ISDIR(st.st_mode))
            e.name += u'/';
        e.size = quint64(st.st_size);
        // Seconds and nanoseconds become milliseconds: 5 s and 250000000 ns give 5250.
        e.lastWrite = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        out.push_back(std::move(e));
    }
    ::closedir(d);
    return out;
}

CDirDoc::CDirDoc(QObject *parent) : QObject(parent) {}

CDirDoc::~CDirDoc()
{
    // The hook runs in the destructor body, so the document's members still exist when it is
    // called.
    if (destroyedHook)
        destroyedHook(this);
}

void CDirDoc::setPaneDir(int pane, const QString &path)
{
    if (pane != 0 && pane != 1)
        return;
    // entries[pane] still holds the old directory's contents until readPane is called.
    m_paneDir[pane] = path;
    if (pane == 0)
        setPathName(path, true);
}

QString CDirDoc::getPaneDir(int pane) const
{
    return pane == 0 || pane == 1 ? m_paneDir[pane] : QString();
}

bool CDirDoc::isDriveList(int pane) const
{
    const QString d = getPaneDir(pane);
    return !d.isEmpty() && d.startsWith(u'*');
}

void CDirDoc::readPane(int pane)
{
    if (pane != 0 && pane != 1)
        return;
    entries[pane].clear();
    if (isDriveList(pane))
        entries[pane] = listVolumes();
    else if (!m_paneDir[pane].isEmpty())
        entries[pane] = readDirectoryEntries(m_paneDir[pane]);
}

bool CDirDoc::addFileEntry(const QString &path, int pane)
{
    if (pane != 0 && pane != 1)
        return false;
    QString dir;
    getDirectoryPart(path, dir, true);
    // A file outside the pane's directory is refused before the disk is asked.
    if (!isSamePath(dir, m_paneDir[pane]))
        return false;
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::stat(native.constData(), &st) != 0)
        return false;
    SDirEntry e;
    getFileName(path, e.name);
    e.size = quint64(st.st_size);
    e.lastWrite = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    entries[pane].push_back(e);
    return true;
}

void CDirDoc::sortPane(int pane)
{
    if (pane != 0 && pane != 1)
        return;
    std::sort(entries[pane].begin(), entries[pane].end(), [](const SDirEntry &a, const SDirEntry &b) {
        return compareDirEntries(a, b) < 0;
    });
}

void CDirDoc::setPathName(const QString &path, bool addToRecent)
{
    // The drive list is not offered to recentHook, whatever addToRecent says.
    if (path.startsWith(u'*')) {
        m_pathName = path;
        m_title = path;
        Q_EMIT titleChanged();
        return;
    }
    m_pathName = path;
    QString t = path;
    while (t.size() > 1 && t.endsWith(u'/'))
        t.chop(1);
    const qsizetype s = t.lastIndexOf(u'/');
    // For "/" the size test fails and the title stays "/" instead of becoming empty.
    m_title = s >= 0 && t.size() > 1 ? t.mid(s + 1) : t;
    if (addToRecent && recentHook)
        recentHook(path);
    Q_EMIT titleChanged();
}

void CDirDoc::setTitle(const QString &title)
{
    m_title = title;
    Q_EMIT titleChanged();
}
