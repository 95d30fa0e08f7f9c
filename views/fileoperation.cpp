/*
 * Copies, moves and deletes files and folder trees with plain POSIX calls. Copying and moving
 * share run(), which checks the sources and hands them one by one to transfer(). That either
 * renames at once or builds a full copy under a temporary name through copyTree() and copyFile(),
 * and queues it as pending. commit() later gives the copy its real name, so a target name never
 * shows half-written contents. The first failure is kept in m_error and travels up as false.
 */
#include "views/fileoperation.h"

#include "views/dirdoc.h"
#include "engine/syserror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// Trailing slashes are dropped first: "/a/b/" gives "/a". "/a" has its last slash at 0 and gives
// "/", as does a name without a slash.
QString parentOf(const QString &path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    const qsizetype s = p.lastIndexOf(u'/');
    return s <= 0 ? QStringLiteral("/") : p.left(s);
}

// Looks at a link itself, not at what it points to. Callers read errno right after a false result.
bool lstatPath(const QString &path, struct stat &st)
{
    return ::lstat(native(path).constData(), &st) == 0;
}

// An empty result may mean an empty folder or one that could not be opened; only error tells them
// apart.
QStringList childNames(const QString &dir, int &error)
{
    QStringList out;
    error = 0;
    DIR *d = ::opendir(native(dir).constData());
    if (!d) {
        error = errno;
        return out;
    }
    while (const dirent *de = ::readdir(d)) {
        const char *n = de->d_name;
        // Skips just "." and "..", which would make the recursive callers loop; other names with a
        // leading dot are kept.
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        out << QFile::decodeName(n);
    }
    ::closedir(d);
    return out;
}

void keepAttributes(const QString &path, const struct stat &st, bool link)
{
    const QByteArray p = native(path);
    // The owner where allowed (as root); otherwise the copy is the user's.
    if (::lchown(p.constData(), st.st_uid, st.st_gid) != 0) {
    }
    // chmod follows links, so on a link it would change the file pointed to. It comes after lchown
    // because a change of owner can clear the set-user-ID and set-group-ID bits.
    if (!link)
        ::chmod(p.constData(), st.st_mode & 07777);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, p.constData(), times, AT_SYMLINK_NOFOLLOW);
}

// The name lies in the target's own folder so that the final rename stays within one filesystem.
// For "/d/a.txt" it looks like "/d/.zuno-0012ab34-a.txt".
QString tempNameBeside(const QString &target)
{
    return joinDirPath(parentOf(target),
                       QStringLiteral(".zuno-%1-%2")
                           .arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'))
                           .arg(lastPathComponent(target)));
}

}  // namespace

// A path that is already gone counts as success. A link is unlinked without touching what it
// points to.
bool removeTree(const QString &path)
{
    struct stat st;
    if (!lstatPath(path, st))
        return errno == ENOENT;
    if (S_ISDIR(st.st_mode)) {
        int error = 0;
        bool ok = true;
        // The recursive call stands before "&& ok" so that the remaining children are still
        // removed after one fails.
        for (const QString &n : childNames(path, error))
            ok = removeTree(joinDirPath(path, n)) && ok;
        return ::rmdir(native(path).constData()) == 0 && ok && error == 0;
    }
    return ::unlink(native(path).constData()) == 0;
}

// Adds to the counters without resetting them, so the caller must start them at zero or wants a
// running sum. A folder holding a 10-byte file and a link adds 10 bytes and 3 entries.
void treeSize(const QString &path, qint64 &bytes, qint64 &entries)
{
    struct stat st;
    if (!lstatPath(path, st))
        return;
    ++entries;
    if (S_ISREG(st.st_mode))
        bytes += st.st_size;
    if (S_ISDIR(st.st_mode)) {
        int error = 0;
        for (const QString &n : childNames(path, error))
            treeSize(joinDirPath(path, n), bytes, entries);
    }
}

// Compares canonical paths, so links and ".." cannot hide that one folder lies in the other. False
// when either path does not exist.
bool isSameOrBelow(const QString &child, const QString &parent)
{
    const QString c = QFileInfo(child).canonicalFilePath();
    const QString p = QFileInfo(parent).canonicalFilePath();
    if (c.isEmpty() || p.isEmpty())
        return false;
    // The added slash keeps "/a/bc" from counting as below "/a/b"; the root already ends with one.
    return c == p || c.startsWith(p.endsWith(u'/') ? p : p + u'/');
}

CFileOperation::CFileOperation(IFileOperationUi *ui) : m_ui(ui)
{
    static IFileOperationUi none;
    if (!m_ui)
        m_ui = &none;
}

// Keeps the first message, which is nearest the cause, and returns false so that callers can
// return its result directly.
bool CFileOperation::fail(const QString &path, int error)
{
    if (m_error.isEmpty())
        m_error = QStringLiteral("%1: %2").arg(path, systemErrorText(error));
    return false;
}

bool CFileOperation::fail(const QString &text)
{
    if (m_error.isEmpty())
        m_error = text;
    return false;
}

bool CFileOperation::copy(const QStringList &sources, const QString &destDir)
{
    return run(sources, destDir, false);
}

bool CFileOperation::move(const QStringList &sources, const QString &destDir)
{
    return run(sources, destDir, true);
}

bool CFileOperation::run(const QStringList &sources, const QString &destDir, bool move)
{
    m_error.clear();
    m_cancelled = false;
    m_done = 0;
    m_total = m_copied = 0;
    struct stat dst;
    if (!lstatPath(destDir, dst) && ::stat(native(destDir).constData(), &dst) != 0)
        return fail(destDir, errno);
    // Every source is checked before the first is touched, and the sizes add up to the total for
    // the progress display. Without the folder check, copying a folder into itself would keep
    // finding its own copy.
    for (const QString &s : sources) {
        qint64 entries = 0;
        treeSize(s, m_total, entries);
        struct stat st;
        if (lstatPath(s, st) && S_ISDIR(st.st_mode) && isSameOrBelow(destDir, s))
            return fail(QStringLiteral("%1: フォルダをそれ自身の中へ%2することはできません。")
                            .arg(s, move ? QStringLiteral("移動") : QStringLiteral("コピー")));
    }
    std::vector<SPending> pending;
    bool ok = true;
    for (const QString &s : sources) {
        // Entries from this index on belong to the current source. For a copy it is 0 each time,
        // as pending is emptied after each source; a move collects them over all sources.
        const int before = int(pending.size());
        const bool one = transfer(s, joinDirPath(destDir, lastPathComponent(s)), move, pending);
        if (!one) {
            ok = false;
            // A copy keeps what was done before; the failed entry leaves nothing.
            if (!move)
                for (size_t i = size_t(before); i < pending.size(); ++i)
                    removeTree(pending[i].temp);
            if (!move)
                pending.resize(size_t(before));
            break;
        }
        if (!move) {
            for (size_t i = size_t(before); i < pending.size(); ++i)
                ok = commit(pending[i]) && ok;
            pending.clear();
            if (!ok)
                break;
        }
        ++m_done;
    }
    if (!move)
        return ok;
    // Across filesystems: every copy is complete before a source goes.
    if (ok)
        for (const SPending &p : pending) {
            // Only the byte sum and the number of entries are compared, not the contents.
            qint64 a = 0, b = 0, na = 0, nb = 0;
            treeSize(p.source, a, na);
            treeSize(p.temp, b, nb);
            if (a != b || na != nb) {
                ok = fail(QStringLiteral("%1: コピーの大きさが元と違います。").arg(p.target));
                break;
            }
        }
    if (!ok) {
        for (const SPending &p : pending)
            removeTree(p.temp);
        m_error += QStringLiteral("\n移動元のファイルはそのまま残っています。");
        return false;
    }
    // A source is removed only once its copy bears the target name; when one commit fails, the
    // other entries still go on.
    for (const SPending &p : pending) {
        if (!commit(p))
            ok = false;
        else if (!removeTree(p.source))
            ok = fail(p.source, errno);
    }
    return ok;
}

bool CFileOperation::commit(const SPending &p)
{
    // The finished copy takes its name (replacing what the user let go).
    if (p.replace)
        removeTree(p.target);
    if (::rename(native(p.temp).constData(), native(p.target).constData()) == 0)
        return true;
    // Saved because removeTree would overwrite errno.
    const int e = errno;
    removeTree(p.temp);
    return fail(p.target, e);
}

// True means the entry was renamed, merged, skipped, or left as a complete copy in pending for
// run() to commit. On false the message is already set.
bool CFileOperation::transfer(const QString &source, const QString &target, bool move, std::vector<SPending> &pending)
{
    struct stat st, tt;
    if (!lstatPath(source, st))
        return fail(source, errno);
    bool replace = false;
    if (lstatPath(target, tt)) {
        // The same device and inode mean one file, also through a hard link. This must be tested
        // before the user is asked, since replacing would delete the source itself.
        if (st.st_dev == tt.st_dev && st.st_ino == tt.st_ino)
            return fail(QStringLiteral("%1: 移動元と移動先が同じです。").arg(target));
        if (S_ISDIR(st.st_mode) && S_ISDIR(tt.st_mode)) {
            // Two folders of one name merge.
            int error = 0;
            const QStringList names = childNames(source, error);
            if (error)
                return fail(source, error);
            for (const QString &n : names)
                if (!transfer(joinDirPath(source, n), joinDirPath(target, n), move, pending))
                    return false;
            // rmdir refuses a folder that still has entries, so one with skipped children stays.
            if (move && pending.empty())
                ::rmdir(native(source).constData());
            return true;
        }
        switch (m_ui->conflict(target)) {
        case EConflictAnswer::Skip:
            // Skipping counts as success: the source stays as it is and the operation goes on.
            return true;
        case EConflictAnswer::Cancel:
            m_cancelled = true;
            return fail(QStringLiteral("キャンセルしました。"));
        case EConflictAnswer::Overwrite:
            replace = true;
            break;
        }
    }
    if (move && !replace) {
        if (::rename(native(source).constData(), native(target).constData()) == 0)
            return true;
        // EXDEV means the target is on another filesystem, and only then does the move fall
        // through to copying.
        if (errno != EXDEV)
            return fail(source, errno);
    } else if (move) {
        // tt is valid here, since replace is set only after lstat has filled it.
        struct stat dirSt;
        // Replacing within one filesystem: rename(2) replaces a file or link
        // in one step.
        if (::stat(native(parentOf(target)).constData(), &dirSt) == 0 && dirSt.st_dev == st.st_dev
            && !S_ISDIR(tt.st_mode)) {
            if (::rename(native(source).constData(), native(target).constData()) == 0)
                return true;
            return fail(source, errno);
        }
    }
    SPending p{source, tempNameBeside(target), target, replace};
    // The partial copy is not in pending yet, so it has to be removed here.
    if (!copyTree(source, p.temp)) {
        removeTree(p.temp);
        return false;
    }
    // Within one filesystem a replacing move is done here.
    pending.push_back(p);
    return true;
}

bool CFileOperation::copyTree(const QString &source, const QString &target)
{
    struct stat st;
    if (!lstatPath(source, st))
        return fail(source, errno);
    const QByteArray t = native(target);
    if (S_ISLNK(st.st_mode)) {
        // readlink gives no length beyond the buffer and adds no terminator. A link to "../a" has
        // size 4, gets 5 bytes and is cut back to 4; links that report size 0 get 4096.
        QByteArray link(st.st_size > 0 ? st.st_size + 1 : 4096, '\0');
        const ssize_t n = ::readlink(native(source).constData(), link.data(), size_t(link.size()));
        if (n < 0)
            return fail(source, errno);
        link.truncate(n);
        if (::symlink(link.constData(), t.constData()) != 0)
            return fail(target, errno);
        keepAttributes(target, st, true);
        return true;
    }
    if (S_ISDIR(st.st_mode)) {
        // Private and writable while being filled, even if the source folder is read-only.
        if (::mkdir(t.constData(), 0700) != 0)
            return fail(target, errno);
        int error = 0;
        const QStringList names = childNames(source, error);
        if (error)
            return fail(source, error);
        for (const QString &n : names)
            if (!copyTree(joinDirPath(source, n), joinDirPath(target, n)))
                return false;
        // Must follow the children, because creating them changes the folder's modification time
        // and the final mode may forbid writing.
        keepAttributes(target, st, false);
        return true;
    }
    if (S_ISREG(st.st_mode))
        return copyFile(source, target, st);
    if (S_ISFIFO(st.st_mode)) {
        // A pipe is made anew, since opening it to read could block.
        if (::mkfifo(t.constData(), st.st_mode & 07777) != 0)
            return fail(target, errno);
        keepAttributes(target, st, false);
        return true;
    }
    return fail(QStringLiteral("%1: この種類のファイルはコピーできません。").arg(source));
}

bool CFileOperation::copyFile(const QString &source, const QString &target, const struct stat &st)
{
    if (beforeFileWrite && !beforeFileWrite(target))
        return fail(target, EIO);
    const int in = ::open(native(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return fail(source, errno);
    // O_EXCL refuses an existing file, so the unlink on failure further down only hits a file
    // created here. The mode stays private until the attributes are set.
    const int out = ::open(native(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const int e = errno;
        ::close(in);
        return fail(target, e);
    }
    bool ok = true;
    int error = 0;
    // The kernel copies (and shares extents) where it can, in large steps
    // (the progress and Cancel are looked at between them); read and write
    // otherwise. The source is read once from start to end.
    ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
    bool kernelCopy = true;
    std::vector<char> buffer;
    for (;;) {
        ssize_t n = -1;
        if (kernelCopy) {
            // Null offsets make the call use and advance both file positions, so read and write
            // can take over where it stopped. One step is at most 64 MiB.
            n = ::copy_file_range(in, nullptr, out, nullptr, size_t(64) << 20, 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                kernelCopy = false;
                continue;
            }
        } else {
            if (buffer.empty())
                buffer.resize(1 << 20);
            n = ::read(in, buffer.data(), buffer.size());
            // write may take less than asked: of 1000 bytes it may take 600, and the next round
            // writes the other 400.
            for (ssize_t w = 0; n > 0 && w < n;) {
                const ssize_t k = ::write(out, buffer.data() + w, size_t(n - w));
                if (k < 0) {
                    n = -1;
                    break;
                }
                w += k;
            }
        }
        if (n < 0) {
            error = errno;
            ok = false;
            break;
        }
        if (n == 0)
            break;
        // Counts over the whole operation, not just this file, to match m_total.
        m_copied += n;
        if (!m_ui->progress(m_copied, m_total, source)) {
            m_cancelled = true;
            ok = false;
            break;
        }
    }
    ::close(in);
    // close can report a delayed write error. An earlier error is kept, but the descriptor is
    // closed either way.
    if (::close(out) != 0 && ok) {
        error = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(native(target).constData());
        return m_cancelled ? fail(QStringLiteral("キャンセルしました。")) : fail(target, error);
    }
    // Set after the last write, which would otherwise change the modification time again.
    keepAttributes(target, st, false);
    return true;
}

// Removes one file, link or empty folder; unlike removeTree it fails on a folder with entries and
// on a missing path.
bool CFileOperation::removeForGood(const QString &path)
{
    m_error.clear();
    struct stat st;
    if (!lstatPath(path, st))
        return fail(path, errno);
    const QByteArray p = native(path);
    if (S_ISDIR(st.st_mode) ? ::rmdir(p.constData()) != 0 : ::unlink(p.constData()) != 0)
        return fail(path, errno);
    return true;
}
