#include "engine/fileload.h"

#include "engine/appservices.h"
#include "engine/codec.h"
#include "engine/narrowtext.h"
#include "engine/editengine.h"
#include "engine/lineend.h"
#include "engine/loadstate.h"
#include "engine/effectgate.h"
#include "engine/freedmemory.h"
#include "engine/keypeek.h"
#include "engine/linemgr.h"
#include "engine/serialworker.h"
#include "engine/syserror.h"
#include "engine/uithreadcall.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>

#include <fcntl.h>
#include <signal.h>
#ifdef __GLIBC__
#endif
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

// ---- the file layer ----

namespace {

SSaveFileChecks g_checks;

QString systemError(int error)
{
    return systemErrorText(error);
}

mode_t currentUmask()
{
    // Read without changing it (umask(2) would, for every thread).
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = status.readAll().split('\n');
        for (const QByteArray &line : lines)
            if (line.startsWith("Umask:"))
                return mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
    }
    return 022;
}

bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(std::min<qint64>(size, qint64(1) << 30)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Copies the whole of `from` (from its start) to `to` (from its start).
bool copyFd(int from, int to)
{
    if (::lseek(from, 0, SEEK_SET) < 0 || ::lseek(to, 0, SEEK_SET) < 0)
        return false;
    std::vector<char> buf(1 << 20);
    for (;;) {
        const ssize_t n = ::read(from, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        if (!writeAll(to, buf.data(), n))
            return false;
    }
}

bool syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// ---- the temporary files of saves and what a dead process left ----
//
// Every temporary file a save makes carries its kind and the process id:
// ".<name>.zn-<kind>-<pid>-XXXXXX" beside the target (a name too long for
// that gives way to a hash of it), "zuno-<kind>-<pid>-<save>-XXXXXX" in the
// temporary folder. Kinds: "new" the text being written, "prev" the old file
// kept under a second name for its backup, "copy" the old bytes of an
// in-place write being copied aside, "old" those bytes complete while the
// target is overwritten. Files of this process are listed while they live;
// any other such file of this process, or of a process that no longer runs,
// is a leftover: an "old" copy is first written back into its target (the
// target may hold half a text), every other kind is removed.

std::mutex g_tempMutex;
QSet<QString> g_liveTemps;  // temporary files of this process
QString g_journalFolder;    // one entry per save in progress; empty: none
std::atomic<int> g_saveSerial{0};

void noteTemporary(const QString &name)
{
    std::lock_guard<std::mutex> lock(g_tempMutex);
    g_liveTemps.insert(name);
}

void forgetTemporary(const QString &name)
{
    std::lock_guard<std::mutex> lock(g_tempMutex);
    g_liveTemps.remove(name);
}

bool liveTemporary(const QString &name)
{
    std::lock_guard<std::mutex> lock(g_tempMutex);
    return g_liveTemps.contains(name);
}

void removeTemporary(const QString &name)
{
    ::unlink(QFile::encodeName(name).constData());
    forgetTemporary(name);
}

// Whether a temporary file of process `pid` may still be in use.
bool ownerRuns(qint64 pid, const QString &name)
{
    if (pid == qint64(::getpid()))
        return liveTemporary(name);
    return !(::kill(pid_t(pid), 0) != 0 && errno == ESRCH);
}

// ".<name>.zn-" for a file of `fileName`: the hash stands in for a name that
// would leave no room for the rest.
QString hiddenPrefix(const QString &fileName)
{
    const QString plain = QLatin1Char('.') + fileName + QLatin1String(".zn-");
    if (QFile::encodeName(plain).size() + 30 <= 255)
        return plain;
    return QLatin1String(".")
           + QString::fromLatin1(QCryptographicHash::hash(fileName.toUtf8(), QCryptographicHash::Sha1).toHex().left(16))
           + QLatin1String(".zn-");
}

QString besideStem(const QString &target, const char *kind)
{
    const QFileInfo info(target);
    return info.absolutePath() + QLatin1Char('/') + hiddenPrefix(info.fileName()) + QLatin1String(kind) + u'-'
           + QString::number(qint64(::getpid())) + u'-';
}

QString tempFolderStem(const char *kind, int save)
{
    return QDir::tempPath() + QLatin1String("/zuno-") + QLatin1String(kind) + u'-' + QString::number(qint64(::getpid()))
           + u'-' + QString::number(save) + u'-';
}

// A temporary file: a unique name made from `stem`, opened for reading and
// writing and listed as this process's; -1 with errno set when none can be
// made.
int makeTemporary(const QString &stem, QString &name)
{
    QByteArray pattern = QFile::encodeName(stem) + "XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) {
        name = QFile::decodeName(pattern);
        noteTemporary(name);
    }
    return fd;
}

// Gives a temporary file another name (of the same folder), still listed.
bool renameTemporary(QString &name, const QString &to)
{
    noteTemporary(to);
    if (::rename(QFile::encodeName(name).constData(), QFile::encodeName(to).constData()) != 0) {
        forgetTemporary(to);
        return false;
    }
    forgetTemporary(name);
    name = to;
    return true;
}

// Writes the old bytes kept in `old` back into `target`, in place (its other
// names and its owner stay); true when the target holds them again.
bool restoreOldBytes(const QString &old, const QString &target)
{
    const int from = ::open(QFile::encodeName(old).constData(), O_RDONLY | O_CLOEXEC);
    if (from < 0)
        return false;
    const int to = ::open(QFile::encodeName(target).constData(), O_RDWR | O_CLOEXEC);
    bool ok = false;
    if (to >= 0) {
        const off_t size = ::lseek(from, 0, SEEK_END);
        ok = size >= 0 && copyFd(from, to) && ::ftruncate(to, size) == 0 && ::fsync(to) == 0;
        ::close(to);
    }
    ::close(from);
    return ok;
}

// Deals with one file a save left: "<kind>-<pid>-..." is what follows the
// prefix of its name. Returns true when the file was a leftover and is gone.
bool dropLeftover(const QString &file, const QString &rest, const QString &target)
{
    const QStringList parts = rest.split(u'-');
    if (parts.size() < 3)
        return false;
    static const QStringList kinds{
        QStringLiteral("new"), QStringLiteral("prev"), QStringLiteral("copy"), QStringLiteral("old")};
    if (!kinds.contains(parts[0]))
        return false;
    bool ok = false;
    const qint64 pid = parts[1].toLongLong(&ok);
    if (!ok || pid <= 0 || ownerRuns(pid, file))
        return false;
    // The target may hold half a text while an "old" copy exists; a copy
    // that cannot be written back stays for the user.
    if (parts[0] == u"old" && !target.isEmpty() && QFileInfo::exists(target) && !restoreOldBytes(file, target))
        return false;
    removeTemporary(file);
    return true;
}

// Removes what saves of `target` left beside it.
int dropLeftoversBeside(const QString &target)
{
    const QFileInfo info(target);
    const QString prefix = hiddenPrefix(info.fileName());
    const QDir folder(info.absolutePath());
    int dropped = 0;
    const QStringList names =
        folder.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &name : names)
        dropped += dropLeftover(folder.filePath(name), name.mid(prefix.size()), target) ? 1 : 0;
    return dropped;
}

// Removes what the save `entry` ("<pid>-<save>") left in the temporary
// folder.
int dropLeftoversInTempFolder(const QString &entry, const QString &target)
{
    const QDir folder(QDir::tempPath());
    int dropped = 0;
    const QStringList names = folder.entryList({QStringLiteral("zuno-*")}, QDir::Files | QDir::NoSymLinks);
    for (const QString &name : names) {
        const QString rest = name.mid(5);
        const qsizetype dash = rest.indexOf(u'-');
        if (dash > 0 && rest.mid(dash + 1).startsWith(entry + u'-'))
            dropped += dropLeftover(folder.filePath(name), rest, target) ? 1 : 0;
    }
    return dropped;
}

// The journal entry of a save in progress: the target's path in a file
// named "<pid>-<save>" of the journal folder, so that a later start finds
// the folder of what a dead process left.
class CSaveJournalEntry {
public:
    CSaveJournalEntry() : m_save(++g_saveSerial) {}
    ~CSaveJournalEntry() { drop(); }
    CSaveJournalEntry(const CSaveJournalEntry &) = delete;
    CSaveJournalEntry &operator=(const CSaveJournalEntry &) = delete;

    int save() const { return m_save; }
    void write(const QString &target)
    {
        QString folder;
        {
            std::lock_guard<std::mutex> lock(g_tempMutex);
            folder = g_journalFolder;
        }
        if (folder.isEmpty() || !m_file.isEmpty())
            return;
        const QString name = QString::number(qint64(::getpid())) + u'-' + QString::number(m_save);
        QFile f(folder + u'/' + name);
        // The folder lives only while it lists a save: another save's end
        // may take it away between the two steps, so a second try.
        bool opened = false;
        for (int tries = 0; tries < 2 && !opened; ++tries)
            opened = QDir().mkpath(folder) && f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        if (!opened)
            return;
        f.write(target.toUtf8());
        f.close();
        m_file = f.fileName();
        noteTemporary(m_file);
    }
    void drop()
    {
        if (m_file.isEmpty())
            return;
        removeTemporary(m_file);
        // The last entry takes the folder with it (a folder still listing
        // another save is not empty and stays).
        QDir().rmdir(QFileInfo(m_file).absolutePath());
        m_file.clear();
    }

private:
    const int m_save;
    QString m_file;
};

// The file layer of a save. Normally the text goes to a temporary file
// beside the target that then replaces it (a crash never leaves half a
// file). Where that would change more than the bytes (the folder cannot be
// written, the file has other names, its owner or group would change), the
// target is written in place instead: the new text is staged in a
// temporary file first, the old contents are copied aside, and a failed
// write puts them back. A symbolic link is followed: the file it names is
// written and the link stays.
class CPosixSaveFileWriter : public ISaveFileWriter {
public:
    ~CPosixSaveFileWriter() override { cancel(); }

    bool open(const QString &path) override
    {
        m_target = path;
        const QFileInfo info(path);
        if (info.isSymLink()) {
            // A link that cannot be followed (a loop, a folder it may not
            // search) is never replaced by a file of its own.
            if (const int error = unresolvedLinkError(path))
                return fail(error);
            const QString resolved = info.canonicalFilePath();
            m_target = resolved.isEmpty() ? info.symLinkTarget() : resolved;
            // A link to a missing file creates that file, unless the name it
            // gives is a link again (a chain that ends nowhere).
            if (resolved.isEmpty() && QFileInfo(m_target).isSymLink())
                return fail(ENOENT);
        }
        const QByteArray target = QFile::encodeName(m_target);
        m_folder = QFileInfo(m_target).absolutePath();
        // What an earlier save of a process that died left goes first: a
        // second name it gave the file would make this save write in place.
        dropLeftoversBeside(m_target);
        struct stat st {};
        m_exists = ::stat(target.constData(), &st) == 0;
        if (!m_exists && errno == ENAMETOOLONG)
            return fail(errno);
        if (m_exists && !S_ISREG(st.st_mode))
            return fail(EINVAL);
        if (m_exists && ::access(target.constData(), W_OK) != 0)
            return fail(errno);
        bool folderWritable;
        int folderError = EACCES;
        if (g_checks.folderWritable) {
            folderWritable = g_checks.folderWritable(m_folder);
        } else {
            folderWritable = ::access(QFile::encodeName(m_folder).constData(), W_OK | X_OK) == 0;
            folderError = errno;
        }
        m_inPlace = m_exists && (!folderWritable || st.st_nlink > 1);
        if (!m_inPlace && !folderWritable)
            return fail(folderError);
        // Beside the target; a staging file of an in-place write goes to the
        // temporary folder when the target's folder cannot take it.
        m_journal.write(m_target);
        const QString stem = folderWritable ? besideStem(m_target, "new") : tempFolderStem("new", m_journal.save());
        m_fd = makeTemporary(stem, m_temp);
        if (m_fd < 0)
            return fail(errno);
        if (m_inPlace)
            return true;
        // The new file takes the old one's mode, owner and group; when it
        // cannot, the old file is written in place.
        const mode_t mode = m_exists ? (st.st_mode & 07777) : (0666 & ~currentUmask());
        ::fchmod(m_fd, mode);
        if (m_exists) {
            struct stat tmp {};
            if (::fstat(m_fd, &tmp) == 0 && (tmp.st_uid != st.st_uid || tmp.st_gid != st.st_gid))
                (void)!::fchown(m_fd, st.st_uid, st.st_gid);
            const bool kept = g_checks.ownerKept
                                  ? g_checks.ownerKept(m_fd, st)
                                  : ::fstat(m_fd, &tmp) == 0 && tmp.st_uid == st.st_uid && tmp.st_gid == st.st_gid;
            if (!kept)
                m_inPlace = true;
        }
        return true;
    }

    bool write(const char *data, qint64 size) override
    {
        if (m_fd < 0)
            return fail(EBADF);
        if (!writeAll(m_fd, data, size))
            return fail(errno);
        wrote(size);
        return true;
    }

    bool commit() override
    {
        if (m_fd < 0 || m_failed) {
            const bool ok = m_fd < 0 ? fail(EBADF) : false;
            cancel();
            return ok;
        }
        if (!m_sync && m_written > m_writebackFrom && m_writebackFrom > 0)
            startWriteback();
        m_writeback.finish();
        const bool ok = m_inPlace ? commitInPlace() : commitByRename();
        if (!ok)
            cancel();
        return ok;
    }

    void cancel() override
    {
        m_writeback.finish();
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
        if (!m_temp.isEmpty()) {
            removeTemporary(m_temp);
            m_temp.clear();
        }
    }

    QString errorString() const override { return m_error; }

    void setSyncOnCommit(bool sync) override { m_sync = sync; }

    bool syncWritten() override
    {
        // The staging file of an in-place write is copied at commit: its
        // own bytes need not reach the disk.
        if (!m_sync || m_inPlace || m_fd < 0 || m_failed)
            return true;
        m_writeback.finish();
        return ::fsync(m_fd) == 0 || fail(errno);
    }

    bool keepTargetAside(QString &kept) override
    {
        kept.clear();
        if (m_fd < 0 || m_inPlace)
            return false;
        if (!m_exists)
            return true;
        const QString stem = besideStem(m_target, "prev");
        const QByteArray target = QFile::encodeName(m_target);
        static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        for (int attempt = 0; attempt < 100; ++attempt) {
            QString name = stem;
            for (int i = 0; i < 6; ++i)
                name += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof(kLetters) - 1))]);
            noteTemporary(name);
            if (::link(target.constData(), QFile::encodeName(name).constData()) == 0) {
                kept = name;
                return true;
            }
            forgetTemporary(name);
            if (errno == ENOENT)
                return true;  // the old file went away meanwhile
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    bool copyFrom(int fd, qint64 off, qint64 n) override
    {
        if (m_fd < 0)
            return false;
        const off_t start = ::lseek(m_fd, 0, SEEK_CUR);
        const qint64 writtenBefore = m_written;
        off_t in = off_t(off);
        qint64 done = 0;
        while (done < n) {
            const ssize_t r =
                ::copy_file_range(fd, &in, m_fd, nullptr, size_t(std::min<qint64>(n - done, kWritebackStep)), 0);
            if (r <= 0) {
                // Not supported here (or the source ended): undo the partial copy.
                if (::lseek(m_fd, start, SEEK_SET) < 0 || ::ftruncate(m_fd, start) != 0)
                    m_failed = fail(errno) || true;
                m_written = writtenBefore;
                m_writebackFrom = std::min(m_writebackFrom, writtenBefore);
                return false;
            }
            done += r;
            wrote(r);
        }
        return true;
    }

private:
    // Bytes written since the system was last asked to start writing the
    // file out: a large file goes to the disk while it is being written
    // (the rename over an old file would otherwise wait for all of it).
    static constexpr qint64 kWritebackStep = qint64(64) << 20;
    void wrote(qint64 n)
    {
        m_written += n;
        if (m_written - m_writebackFrom >= kWritebackStep)
            startWriteback();
    }
    // The request waits while the disk's queue is full and allocates the
    // blocks: it goes to a thread of its own, and the writer copies on
    // meanwhile. The ranges are all handed over before the file is synced,
    // renamed or closed.
    void startWriteback()
    {
        m_writeback.post([fd = m_fd, from = m_writebackFrom, to = m_written] {
            ::sync_file_range(fd, off_t(from), off_t(to - from), SYNC_FILE_RANGE_WRITE);
        });
        m_writebackFrom = m_written;
    }

    bool fail(int error)
    {
        m_error = systemError(error ? error : EIO);
        return false;
    }

    bool commitByRename()
    {
        if (m_sync && ::fsync(m_fd) != 0)
            return fail(errno);
        if (::close(m_fd) != 0) {
            m_fd = -1;
            return fail(errno);
        }
        m_fd = -1;
        if (::rename(QFile::encodeName(m_temp).constData(), QFile::encodeName(m_target).constData()) != 0)
            return fail(errno);
        forgetTemporary(m_temp);
        m_temp.clear();
        // The rename itself must survive a power cut.
        if (m_sync)
            syncFolder(m_folder);
        return true;
    }

    bool commitInPlace()
    {
        const QByteArray target = QFile::encodeName(m_target);
        const int out = ::open(target.constData(), O_RDWR | O_CLOEXEC);
        if (out < 0)
            return fail(errno);
        // The old contents go aside first: beside the file when the folder
        // takes them, else to the temporary folder.
        // Named as a copy while it is written, as the old bytes once they
        // are all there: a later save or start writes those back into a
        // target this process left half written.
        QString backupName, copyStem, oldStem;
        int backup = -1;
        if (::access(QFile::encodeName(m_folder).constData(), W_OK | X_OK) == 0
            && !(g_checks.folderWritable && !g_checks.folderWritable(m_folder))) {
            copyStem = besideStem(m_target, "copy");
            oldStem = besideStem(m_target, "old");
            backup = makeTemporary(copyStem, backupName);
        }
        if (backup < 0) {
            copyStem = tempFolderStem("copy", m_journal.save());
            oldStem = tempFolderStem("old", m_journal.save());
            backup = makeTemporary(copyStem, backupName);
        }
        if (backup < 0) {
            const int error = errno;
            ::close(out);
            return fail(error);
        }
        auto dropBackup = [&] {
            ::close(backup);
            removeTemporary(backupName);
        };
        if (!copyFd(out, backup) || ::fsync(backup) != 0
            || !renameTemporary(backupName, oldStem + backupName.mid(copyStem.size()))) {
            const int error = errno;
            dropBackup();
            ::close(out);
            return fail(error);
        }
        const off_t newSize = ::lseek(m_fd, 0, SEEK_END);
        bool ok = newSize >= 0 && !(g_checks.failInPlaceWrite && g_checks.failInPlaceWrite(out));
        int error = ok ? 0 : (errno ? errno : EIO);
        if (ok && !(copyFd(m_fd, out) && ::ftruncate(out, newSize) == 0 && ::fsync(out) == 0)) {
            ok = false;
            error = errno;
        }
        if (!ok) {
            // Put the old bytes back.
            const off_t oldSize = ::lseek(backup, 0, SEEK_END);
            if (copyFd(backup, out) && oldSize >= 0 && ::ftruncate(out, oldSize) == 0 && ::fsync(out) == 0) {
                dropBackup();
            } else {
                ::close(backup);  // the copy stays for the user
                forgetTemporary(backupName);
            }
            ::close(out);
            return fail(error);
        }
        ::close(out);
        dropBackup();
        cancel();  // the staging file
        return true;
    }

    CSaveJournalEntry m_journal;
    QString m_target;
    QString m_folder;
    QString m_temp;
    QString m_error;
    int m_fd = -1;
    bool m_exists = false;
    bool m_inPlace = false;
    bool m_failed = false;  // a partial copy could not be undone
    bool m_sync = true;
    qint64 m_written = 0;        // bytes of the temporary file
    qint64 m_writebackFrom = 0;  // where the bytes not yet sent to the disk begin
    CSerialWorker m_writeback;
};

std::function<std::unique_ptr<ISaveFileWriter>()> g_writerFactory;
GenerationBackupWriter g_backupWriter;
GenerationBackupTask g_backupTask;
std::function<void()> g_savePump;
std::atomic<int> g_savesInProgress{0};

// Runs each job on a thread of its own and returns when all have ended; the
// calling thread meanwhile turns the save pump (the window paints).
void runBesideWindow(const std::vector<std::function<void()>> &jobs, bool pump = true)
{
    // A program without an application and pump (a tool, a fuzz target)
    // runs a single job on the calling thread, which would only wait for it.
    if (jobs.size() == 1 && !g_savePump && !QCoreApplication::instance()) {
        jobs.front()();
        return;
    }
    std::mutex mutex;
    std::condition_variable ended;
    size_t left = jobs.size();
    std::vector<std::thread> threads;
    threads.reserve(jobs.size());
    for (const std::function<void()> &job : jobs)
        threads.emplace_back([&, job] {
            job();
            std::lock_guard<std::mutex> lock(mutex);
            if (--left == 0)
                ended.notify_all();
        });
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!ended.wait_for(lock, std::chrono::milliseconds(10), [&] { return left == 0; })) {
            if (!pump || !g_savePump)
                continue;
            lock.unlock();
            g_savePump();
            lock.lock();
        }
    }
    for (std::thread &t : threads)
        t.join();
}

// Removes the folder of a generation-backup log when it is empty (a save
// that failed made it for nothing).
void removeEmptyLogFolder(const QString &logPath)
{
    if (logPath.isEmpty() || QFileInfo::exists(logPath))
        return;
    const QString folder = QFileInfo(logPath).absolutePath();
    ::rmdir(QFile::encodeName(folder).constData());
}

// A backup of a text of this many lines or more gives back the memory it
// freed.
constexpr int kTrimAfterLines = 65536;

bool isBlankUnit(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}
bool isNewlineUnit(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// One change of the save-time rules: replace [from, to) of a line by text.
struct SLineFix {
    STextPos from, to;
    QString text;
};

// The save-time text rules, applied through the change API as one undo
// group so that later undo steps still fit the text.
bool applySaveRules(CEditEngine &engine, bool trimBlanks, bool rewriteNewlines)
{
    const QString nl = engine.newlineString();
    std::vector<SLineFix> fixes;
    for (int line = 1; line <= engine.lineCount(); ++line) {
        int len = 0;
        const QChar *t = engine.getLineText(line, len);
        if (!t || len == 0)
            continue;
        int contentEnd = len;
        while (contentEnd > 0 && isNewlineUnit(t[contentEnd - 1]))
            --contentEnd;
        // In text order, so that applying them backwards keeps positions valid.
        if (trimBlanks) {
            int blankStart = contentEnd;
            while (blankStart > 0 && isBlankUnit(t[blankStart - 1]))
                --blankStart;
            if (blankStart < contentEnd)
                fixes.push_back({STextPos(line, blankStart), STextPos(line, contentEnd), QString()});
        }
        if (rewriteNewlines && contentEnd < len && QStringView(t + contentEnd, len - contentEnd) != nl)
            fixes.push_back({STextPos(line, contentEnd), STextPos(line, len), nl});
    }
    if (fixes.empty())
        return false;
    // Back to front, so that earlier positions stay valid.
    engine.beginUndoGroup();
    for (auto it = fixes.rbegin(); it != fixes.rend(); ++it) {
        STextPos newEnd;
        if (it->text.isEmpty())
            engine.deleteText(it->from, it->to);
        else
            engine.replaceText(it->from, it->to, it->text, newEnd);
    }
    engine.endUndoGroup();
    return true;
}

int effectiveSaveCode(const CEditEngine &engine)
{
    if (isConcreteCharCode(engine.charCode()))
        return engine.charCode();
    // A text whose code was never settled (an empty file) is written in the
    // default code, not as raw UTF-16.
    const int code = appServices().globalEnum(QStringLiteral("defaultCharCode"), kDefaultCharCode - 1) + 1;
    return isConcreteCharCode(code) ? code : kDefaultCharCode;
}

}  // namespace

std::unique_ptr<ISaveFileWriter> makeSaveFileWriter()
{
    if (g_writerFactory)
        return g_writerFactory();
    return std::make_unique<CPosixSaveFileWriter>();
}

void setSaveFileWriterFactory(std::function<std::unique_ptr<ISaveFileWriter>()> factory)
{
    g_writerFactory = std::move(factory);
}

void setSaveFileChecks(SSaveFileChecks checks)
{
    g_checks = std::move(checks);
}

void setGenerationBackupWriter(GenerationBackupWriter writer)
{
    g_backupWriter = std::move(writer);
}

void setSaveWaitPump(std::function<void()> pump)
{
    g_savePump = std::move(pump);
}

int savesInProgress()
{
    return g_savesInProgress.load();
}

void setSaveJournalFolder(const QString &folder)
{
    std::lock_guard<std::mutex> lock(g_tempMutex);
    g_journalFolder = folder;
}

int removeSaveLeftovers()
{
    QString folderPath;
    {
        std::lock_guard<std::mutex> lock(g_tempMutex);
        folderPath = g_journalFolder;
    }
    if (folderPath.isEmpty())
        return 0;
    const QDir folder(folderPath);
    int dropped = 0;
    const QStringList entries = folder.entryList(QDir::Files | QDir::NoSymLinks);
    for (const QString &entry : entries) {
        const qsizetype dash = entry.indexOf(u'-');
        bool ok = false;
        const qint64 pid = dash > 0 ? entry.left(dash).toLongLong(&ok) : 0;
        const QString file = folder.filePath(entry);
        if (!ok || pid <= 0 || ownerRuns(pid, file))
            continue;
        QFile f(file);
        const QString target = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        f.close();
        if (!target.isEmpty())
            dropped += dropLeftoversBeside(target);
        dropped += dropLeftoversInTempFolder(entry, target);
        ::unlink(QFile::encodeName(file).constData());
    }
    QDir().rmdir(folderPath);  // only when nothing is left in it
    return dropped;
}

namespace {

// The backups after their saves: one thread takes them in order.
class CBackupQueue {
public:
    ~CBackupQueue() { stop(); }

    void push(SGenerationBackupJob job, GenerationBackupTask task)
    {
        // The old file kept aside outlives the save's own journal entry: it
        // gets one of its own, so that a start after a crash finds it.
        auto entry = std::make_shared<SEntry>();
        if (!job.oldFile.isEmpty()) {
            entry->journal = std::make_unique<CSaveJournalEntry>();
            const QString target = QFileInfo(job.path).canonicalFilePath();
            entry->journal->write(target.isEmpty() ? job.path : target);
        }
        entry->job = std::move(job);
        entry->task = std::move(task);
        m_worker.post([this, entry = std::move(entry)]() mutable { take(std::move(entry)); });
    }
    int pending() { return m_worker.pending(); }
    bool onBackupThread() { return m_worker.onWorkerThread(); }
    // Waits up to `ms` for the queue to run empty; true when it is.
    bool waitIdle(int ms) { return m_worker.waitIdle(std::chrono::milliseconds(ms)); }
    // Cancels what is queued and running (their kept old files still go)
    // and ends the thread; a later push starts again.
    void stop()
    {
        m_cancel = true;
        m_worker.finish();
        m_cancel = false;
    }

private:
    struct SEntry {
        SGenerationBackupJob job;
        GenerationBackupTask task;
        std::unique_ptr<CSaveJournalEntry> journal;  // dropped after the old file
    };
    void take(std::shared_ptr<SEntry> entry)
    {
        {
            const CNoKeyPeekScope noKeys;
            if (!m_cancel && entry->task)
                entry->task(entry->job, m_cancel);
        }
        if (!entry->job.oldFile.isEmpty())
            removeTemporary(entry->job.oldFile);
        const bool large = entry->job.text && entry->job.text->lineCount() >= 65536;
        entry.reset();  // the frozen text goes on this thread
        if (large)
            releaseFreedMemory();
    }

    std::atomic<bool> m_cancel{false};
    CSerialWorker m_worker;  // last: it ends before the flag goes
};

CBackupQueue &backupQueue()
{
    static CBackupQueue queue;
    return queue;
}

// Lines first..last of an engine as an engine of their own that shares
// their characters (a line's own text gains a reference; the buffers loaded
// lines borrow from are held): nothing is copied, and the text stays as it
// is while the engine it came from is edited. Made on the calling thread,
// filled by fillFrozenLines(), which only reads `engine` and may run on
// another thread beside other readers.
std::shared_ptr<CEditEngine> frozenShell(const CEditEngine &engine)
{
    auto copy = std::make_shared<CEditEngine>(engine.typeSettings());
    loadState(*copy).firstBuffer = loadState(engine).firstBuffer;
    loadState(*copy).chunkBuffers = loadState(engine).chunkBuffers;
    loadState(*copy).narrowBuffers = loadState(engine).narrowBuffers;
    return copy;
}

void fillFrozenLines(CEditEngine &copy, const CEditEngine &engine, int first, int last)
{
    // Page by page: no search for each line, no table of the records beside
    // the copy's own.
    CLineMgrImpl &table = copy.lineTable();
    table.reset();
    table.appendCopyOf(engine.lineTable(), first, last);
}

}  // namespace

void setGenerationBackupTask(GenerationBackupTask task)
{
    g_backupTask = std::move(task);
}

int pendingGenerationBackups()
{
    return backupQueue().pending();
}

bool waitForGenerationBackups(bool quitting)
{
    CBackupQueue &queue = backupQueue();
    if (queue.pending() == 0 || queue.onBackupThread())
        return true;
    IAppServices &app = appServices();
    const bool ui = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    QElapsedTimer shown;
    shown.start();
    bool told = false;
    bool finished = true;
    while (!queue.waitIdle(20)) {
        if (ui && (!told || shown.elapsed() >= 500)) {
            const int left = queue.pending();
            app.setStatusText(QStringLiteral("世代バックアップを書き込んでいます (残り %1 件)... Esc で待たずに%2")
                                  .arg(left)
                                  .arg(quitting ? QStringLiteral("終了します (このバックアップは書き込まれません)")
                                                : QStringLiteral("進みます")));
            told = true;
            shown.restart();
        }
        if (ui && g_savePump)
            g_savePump();
        if (peekKeyDown(VK_ESCAPE_KEY)) {
            finished = false;
            break;
        }
    }
    if (!finished && quitting)
        queue.stop();
    if (told)
        app.setStatusText(QString());
    return finished;
}

// ---- saving ----
//
// A save goes in four steps: it is prepared on the thread that asked for it
// (the checks, the save-time rules), the text is encoded and written on
// threads of its own, the characters a code cannot hold are asked about on
// the asking thread, and what then goes to the disk (the rename, the backup
// handed over, the file's time read, or the temporary files removed) runs
// off that thread again (settleSaveRun), before the text is marked saved on
// it. A save that waits opens its file while it is prepared and runs the
// other steps beside the window's painting; one in the background does
// everything but the question and the marking on a thread of its own, while
// the window runs on. It reads the engine's lines where they are while
// nothing changes them, and a copy of them once an edit comes (see
// CSaveLines).

struct SSaveRun {
    QString path;
    bool markSaved = false;
    QString comment;
    bool hasOptions = false;
    SSaveOptions options;
    bool reopen = false;
    int code = 0;
    bool bom = false;
    std::unique_ptr<ISaveFileWriter> writer;
    // The text written: lines first..last of `source`, the engine itself or
    // `frozen`, a copy of the saved lines (as lines 1..n).
    const CEditEngine *source = nullptr;
    std::shared_ptr<CEditEngine> frozen;
    int first = 1;
    int last = 0;
    bool fillFrozen = false;  // frozen is filled beside the writing, from the engine's lines below
    int fillFirst = 1;
    int fillLast = 0;
    // The save in the background this run is (null: a save that waits).
    SBackgroundSave *job = nullptr;
    int sourceCode = 0;
    CCodecForms forms;
    QByteArray jisBytes;  // a JIS text read whole: written back as read when the text is the same
    QString newline;      // the line end every line gets; empty: their own
    // The generation backup: prepared beside the writing, from the text and
    // the file before it is replaced, or written after the save from the
    // frozen text and the old file kept aside.
    QString logPath;
    bool prepareBackup = false;
    GenerationBackupFinish backupFinish;
    bool saved = false;
    bool backupAfter = false;
    QString keptOld;
    QDateTime backupTime;
    // What the writing found.
    bool ok = true;
    qint64 unmappable = 0;
    qint64 ambiguous = 0;
    bool committed = false;
    // What the steps after the writing found (settleSaveRun): why the save
    // failed, the file's time, a descriptor of it to keep open.
    bool settled = false;
    QString error;
    bool fileExists = false;
    QDateTime fileTime;
    int reopenFd = -1;
    quint64 serial = 0;  // the engine's change serial the text was taken at
    // A save in the background: the undo steps done when the text was
    // taken, the save point once it is on the disk.
    bool background = false;
    CUndoMgr::SPlace undoPlace;

    // A run lives from the preparation of its save to the taking of its
    // result: while one does, a save is in progress.
    SSaveRun() { g_savesInProgress.fetch_add(1); }
    SSaveRun(const SSaveRun &) = delete;
    SSaveRun &operator=(const SSaveRun &) = delete;
    ~SSaveRun()
    {
        if (reopenFd >= 0)
            ::close(reopenFd);
        if (!keptOld.isEmpty())
            removeTemporary(keptOld);
        if (backupFinish)
            backupFinish(saved);
        g_savesInProgress.fetch_sub(1);
    }
};

// A save running in the background: its run, its thread, whether it still
// reads the engine's lines, how far its copy of them is, and whether the
// writing is over. The engine's lines may change once nothing of the save
// reads them: its writing has read its last line or gone over to the copy,
// and no copy is being taken from them.
struct SBackgroundSave {
    enum ECopy { NoCopy, Copying, Copied };
    std::unique_ptr<SSaveRun> run;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable written;
    bool reading = true;  // the writing may still read the engine's lines
    ECopy copy = NoCopy;  // the run's frozen copy of the lines
    bool done = false;
    // Held by the writing while it reads the engine's lines (let go while
    // the bytes go to the disk): an edit that has set `handOver` passes it
    // once, and the writing reads the copy from then on.
    std::mutex live;
    std::atomic<bool> handOver{false};
    std::function<void(bool ok)> report;
};

namespace {

// Waits until `reached` holds for a save in the background, `lock` (on
// its mutex) held; the window paints meanwhile when the wait is on its
// thread.
template <typename P> void waitForBackgroundSave(SBackgroundSave &job, std::unique_lock<std::mutex> &lock, P reached)
{
    QCoreApplication *app = QCoreApplication::instance();
    const bool pump = g_savePump && app && QThread::currentThread() == app->thread();
    while (!job.written.wait_for(lock, std::chrono::milliseconds(10), reached)) {
        if (!pump)
            continue;
        lock.unlock();
        g_savePump();
        lock.lock();
    }
}

// Fills the run's frozen copy of its lines from `engine`, once. For a save
// in the background the first to need it takes it (the writing's thread
// for the backup after the save, or an edit on the window's thread) and
// the others wait for it; with `edit`, only while the writing still reads
// the engine's lines: false when it no longer needs a copy.
bool takeSaveCopy(SSaveRun &r, const CEditEngine &engine, bool edit)
{
    SBackgroundSave *job = r.job;
    if (!job) {
        fillFrozenLines(*r.frozen, engine, r.fillFirst, r.fillLast);
        return true;
    }
    std::unique_lock<std::mutex> lock(job->mutex);
    if (edit && !job->reading)
        return false;
    if (job->copy != SBackgroundSave::NoCopy) {
        waitForBackgroundSave(*job, lock, [job] { return job->copy == SBackgroundSave::Copied; });
        return true;
    }
    job->copy = SBackgroundSave::Copying;
    const std::shared_ptr<CEditEngine> copy = r.frozen;
    lock.unlock();
    fillFrozenLines(*copy, engine, r.fillFirst, r.fillLast);
    lock.lock();
    job->copy = SBackgroundSave::Copied;
    job->written.notify_all();
    return true;
}

// The lines a save's writing reads: the engine's own, or the run's frozen
// copy (from the start for a save that reads a copy, and for a save in the
// background once an edit has asked for it). While the writing of a save
// in the background reads the engine's lines it holds the save's `live`
// lock; it lets it go around every step that does not read them (the
// bytes going to the disk) and for good after its last line or when it
// goes over to the copy, and it looks for an edit's request at each line
// and whenever it takes the lock again. Lines are numbered as in the
// engine.
class CSaveLines {
public:
    explicit CSaveLines(SSaveRun &r) : m_run(r), m_text(r.source)
    {
        if (r.job && r.source != r.frozen.get()) {
            m_lock = std::unique_lock<std::mutex>(r.job->live);
            lookForHandOver();
        }
    }
    ~CSaveLines() { finish(); }
    CSaveLines(const CSaveLines &) = delete;
    CSaveLines &operator=(const CSaveLines &) = delete;

    // The text read now: the engine, or the copy of the lines it saves.
    const CEditEngine &text() const { return *m_text; }
    const QChar *line(int line, int &length)
    {
        if (m_lock.owns_lock() && m_run.job->handOver.load(std::memory_order_acquire))
            goOver();
        return m_text->getLineText(line - m_shift, length);
    }
    int lineLength(int line) { return m_text->lineLength(line - m_shift); }
    // Runs f(), which reads no line, with the lines free to change meanwhile.
    template <typename F> auto aside(F f)
    {
        if (!m_lock.owns_lock())
            return f();
        m_lock.unlock();
        auto result = f();
        m_lock.lock();
        lookForHandOver();
        return result;
    }
    // No line is read any more.
    void finish()
    {
        if (m_lock.owns_lock())
            m_lock.unlock();
        if (SBackgroundSave *job = m_run.job) {
            std::lock_guard<std::mutex> lock(job->mutex);
            job->reading = false;
        }
    }

private:
    void lookForHandOver()
    {
        if (m_run.job->handOver.load(std::memory_order_acquire))
            goOver();
    }
    // The edit that asked took the copy first.
    void goOver()
    {
        m_text = m_run.frozen.get();
        m_shift = m_run.fillFirst - 1;
        m_lock.unlock();
    }

    SSaveRun &m_run;
    const CEditEngine *m_text;
    int m_shift = 0;
    std::unique_lock<std::mutex> m_lock;
};

// Encodes the run's text and writes it (the backup prepared and the frozen
// copy filled beside it); `pump` turns the save pump meanwhile. Commits
// too when asked and nothing needs the user's word first.
void writeSaveRun(SSaveRun &r, bool pump, bool commit)
{
    ISaveFileWriter &writer = *r.writer;
    CTextEncoder encoder(r.code, r.sourceCode, &r.forms);
    bool &ok = r.ok;
    // On the thread that reads the lines (the lock it may hold is its own).
    auto encodeAll = [&] {
        CSaveLines src(r);
        int first = r.first;
        int end = r.last + 1;
        QByteArray out;
        if (r.bom)
            out.append(bomBytes(r.code));
        // A JIS text saved whole as it was read goes back in the bytes it
        // was read from, escapes and all.
        bool asRead = false;
        if (!r.jisBytes.isEmpty()) {
            const QString read = src.aside([&r] { return decodeText(r.jisBytes, CharCodeJis).text; });
            asRead = read == src.text().text();
        }
        if (asRead) {
            out = r.jisBytes;
            end = first;  // nothing left to encode
        }
        // The bytes go out in blocks of about 256 KB through one buffer;
        // the backup is prepared beside them.
        const qsizetype flushAt = qsizetype(256) << 10;
        // Room for a block and the run that passes it; a short text takes
        // what its lines may encode to (the buffer grows past that when it
        // must).
        qsizetype units = 0;
        for (int line = first; line < end && units < flushAt; ++line)
            units += src.lineLength(line);
        out.reserve(std::min(2 * flushAt, 4 * units) + 64);
        // Lines that follow one another in memory (those of a load that
        // were not changed) are encoded as one run. Every line of a run but
        // its last ends with a line end, which ends any look-ahead of the
        // encoders; JIS goes line by line all the same.
        const qsizetype runLimit = r.code == CharCodeJis ? 0 : flushAt / 4;
        const QChar *run = nullptr;
        qsizetype runLength = 0;
        // Text held in one byte is encoded from copies of its units, and
        // its line ends are read from the bytes: the save fills no granule.
        std::vector<char16_t> runUnits;
        CUnitWindow endUnits;
        auto encodeRun = [&] {
            if (runLength == 0)
                return;
            encoder.encode(CNarrowText::readable(run, runLength, runUnits), out);
            runLength = 0;
            if (out.size() >= flushAt) {
                ok = src.aside([&] { return writer.write(out.constData(), out.size()); });
                out.resize(0);
            }
        };
        const int last = src.text().lineCount() > 0 ? end - 1 : 0;
        const QString &newline = r.newline;
        for (int line = first; ok && line <= last; ++line) {
            int len = 0;
            const QChar *t = src.line(line, len);
            if (!t || len == 0)
                break;
            if (!newline.isEmpty()) {
                const int tail = std::min(len, 2);
                const QChar *end = endUnits.read(t + len - tail, tail);
                const int content = len - tail + lengthWithoutLineEnd(end, tail);
                if (content < len && QStringView(end + content - (len - tail), len - content) != newline) {
                    // This line's own line end gives way to the document's.
                    encodeRun();
                    run = t;
                    runLength = content;
                    encodeRun();
                    run = newline.constData();
                    runLength = newline.size();
                    encodeRun();
                    run = nullptr;
                    continue;
                }
            }
            if (runLength > 0 && t == run + runLength && runLength < runLimit) {
                runLength += len;
                continue;
            }
            encodeRun();
            run = t;
            runLength = len;
        }
        if (ok)
            encodeRun();
        // Every line is read: the engine's lines are free to change.
        src.finish();
        if (ok && !asRead)
            encoder.finish(out);
        if (ok && !out.isEmpty())
            ok = writer.write(out.constData(), out.size());
        // The wait for the disk, while the backup may still be busy.
        if (ok)
            ok = writer.syncWritten();
    };
    std::vector<std::function<void()>> jobs{encodeAll};
    if (r.prepareBackup)
        jobs.push_back([&r] {
            r.backupFinish = g_backupWriter(
                const_cast<CEditEngine &>(*r.source), r.logPath, r.first, r.last, r.path, r.backupTime, r.comment);
        });
    // The text a backup after the save records, taken beside the writing
    // (both only read the engine; an edit meanwhile waits for the copy).
    if (r.fillFrozen)
        jobs.push_back([&r] { takeSaveCopy(r, *r.source, false); });
    runBesideWindow(jobs, pump);
    // The backup of a long text freed tens of megabytes on its own thread,
    // which the allocator would keep for that thread: they go back now.
    if (r.prepareBackup && r.last - r.first + 1 >= kTrimAfterLines)
        releaseFreedMemory();
    r.unmappable = encoder.unmappableCount();
    r.ambiguous = encoder.ambiguousCount();
    if (ok && commit && r.unmappable + r.ambiguous == 0)
        ok = r.committed = writer.commit();
}

// Opens the run's file for writing and decides how its backup goes: after
// the save where the old file can be kept aside, else prepared beside the
// writing. False (r.error says why) when the file cannot be written.
bool openSaveRun(SSaveRun &r)
{
    if (!r.writer->open(r.path)) {
        r.ok = false;
        r.error = QStringLiteral("ファイルを書き込めませんでした: %1 (%2)")
                      .arg(r.path, localizeSystemReasons(r.writer->errorString()));
        return false;
    }
    r.backupAfter = !r.logPath.isEmpty() && g_backupTask && r.writer->keepTargetAside(r.keptOld);
    r.prepareBackup = !r.logPath.isEmpty() && !r.backupAfter && g_backupWriter;
    return true;
}

// The file a save writes, opened again to be kept open (read only, shared
// lock); -1 when it cannot be.
int openKeptFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0)
        ::flock(fd, LOCK_SH | LOCK_NB);
    return fd;
}

// The steps of a save after its writing that go to the disk: the file put
// in place (unless the writing did that), the backup handed over and the
// file's time read; after a failure the temporary files and a log folder
// made for it removed. Touches neither the engine nor the window: a save in
// the background takes them on its own thread.
void settleSaveRun(SSaveRun &r)
{
    if (r.ok && !r.committed)
        r.ok = r.committed = r.writer->commit();
    if (!r.ok) {
        if (r.error.isEmpty())
            r.error = QStringLiteral("ファイルを書き込めませんでした: %1 (%2)")
                          .arg(r.path, localizeSystemReasons(r.writer->errorString()));
        r.writer->cancel();
        // A backup prepared for it is dropped, and a log folder the save
        // made for it goes when nothing is in it.
        if (GenerationBackupFinish finish = std::move(r.backupFinish))
            finish(false);
        removeEmptyLogFolder(r.logPath);
        if (!r.keptOld.isEmpty())
            removeTemporary(r.keptOld);
        r.keptOld.clear();
    } else {
        r.saved = true;
        if (r.backupAfter) {
            SGenerationBackupJob job;
            job.text = std::move(r.frozen);
            job.oldFile = r.keptOld;
            job.logPath = r.logPath;
            job.path = r.path;
            job.time = r.backupTime;
            job.comment = r.comment;
            r.keptOld.clear();  // the backup removes it
            backupQueue().push(std::move(job), g_backupTask);
        }
        if (GenerationBackupFinish finish = std::move(r.backupFinish))
            finish(true);
        const QFileInfo info(r.path);
        r.fileExists = info.exists();
        if (r.fileExists)
            r.fileTime = info.lastModified();
    }
    if (r.reopen)
        r.reopenFd = openKeptFile(r.path);
    // Its journal entry goes with the writer.
    r.writer.reset();
    r.settled = true;
}

// Takes the frozen copy of a save's lines (unless an edit took it first)
// and makes it the text the save writes and the backup prepared beside the
// writing reads.
void freezeSaveRun(SSaveRun &r)
{
    if (!r.fillFrozen)
        return;
    takeSaveCopy(r, *r.source, false);
    r.fillFrozen = false;
    r.source = r.frozen.get();
    r.first = 1;
    r.last = std::max(0, r.fillLast - r.fillFirst + 1);
}

}  // namespace

std::unique_ptr<SSaveRun> CEditEngine::prepareSave(int first, int end, const QString &path, bool markSaved,
                                                   const QString &comment, const SSaveOptions *options, bool background)
{
    IAppServices &app = appServices();
    m_lastSaveError.clear();
    // A background read still running finishes first: the whole text is
    // saved; so does a save still writing.
    finishDelayedRead();
    doFinishBackgroundSave(true);
    if (m_load.partialText) {
        m_lastSaveError = m_load.partialMessage.isEmpty() ? partialTextMessage() : m_load.partialMessage;
        return nullptr;
    }
    if (m_readOnly) {
        m_lastSaveError = QStringLiteral("書き込み禁止の文書は保存できません。");
        return nullptr;
    }
    m_trailingBlanksRemoved = false;
    if (path.isEmpty() || path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        m_lastSaveError = QStringLiteral("この場所には保存できません: %1").arg(path);
        return nullptr;
    }
    if (!fileWriteAllowed(path, m_filePath)) {
        m_lastSaveError = QStringLiteral("この場所への書き込みは許可されていません: %1").arg(path);
        return nullptr;
    }
    if (lineCount() > 0 && (first < 1 || first >= end || end > lineCount() + 1)) {
        m_lastSaveError = QStringLiteral("保存する行の範囲が正しくありません。");
        return nullptr;
    }
    auto r = std::make_unique<SSaveRun>();
    r->path = path;
    r->markSaved = markSaved;
    r->comment = comment;
    if (options) {
        r->hasOptions = true;
        r->options = *options;
    }
    if (m_load.keepFileOpen && m_load.fileHandle) {
        m_load.fileHandle.reset();
        r->reopen = true;
    }

    bool backupWanted = false;
    if (app.hasSettingsManager()) {
        CTypeSettings *ts = app.typeSettingsForPath(path);
        const bool trim = ts && app.typeBool(ts, QStringLiteral("delTailSpaces"));
        const QString ext = QFileInfo(path).suffix();
        const QString logExt = app.globalString(QStringLiteral("diffLogExt"), QString());
        const int update = ts ? app.typeEnum(ts, QStringLiteral("diffLogUpdate"), 1) : 1;
        const bool rewrite = m_newlinesChanged && app.globalBool(QStringLiteral("updateNewlineInBuffer"), false);
        // The backup records the text as it is written, so it follows the
        // save-time rules.
        if (trim || rewrite) {
            if (rewrite)
                m_newlinesChanged = false;
            if (applySaveRules(*this, trim, rewrite))
                m_trailingBlanksRemoved = true;
            if (lineCount() > 0 && end > lineCount() + 1)
                end = lineCount() + 1;
        }
        backupWanted = m_backupAllowed && ext.compare(logExt, Qt::CaseInsensitive) != 0
                       && (update == 1 || (update == 2 && !comment.isEmpty()));
    }

    r->code = effectiveSaveCode(*this);
    r->bom = m_hasBom;
    r->writer = makeSaveFileWriter();
    // The log's place is asked for first; a save that cannot begin removes
    // a folder made for it.
    if (backupWanted) {
        r->logPath = app.diffLogPathOf(path);
        r->backupTime = QDateTime::currentDateTime();
    }
    // A save that waits opens its file now; one in the background on its
    // own thread, after taking its copy of the lines. The backup is written
    // after the save where the old file can be kept aside until then; else
    // it is prepared beside the writing, from the file before it is
    // replaced.
    if (!background && !openSaveRun(*r)) {
        m_lastSaveError = r->error;
        settleSaveRun(*r);
        reopenAfterSave(*r);
        return nullptr;
    }
    r->sourceCode = m_load.sourceCharCode;
    r->forms = m_load.codecForms;
    const int last = end - 1;
    if (r->code == CharCodeJis && m_load.sourceCharCode == CharCodeJis && !m_hasBom && first == 1
        && end >= lineCount() + 1)
        r->jisBytes = m_load.jisReadBytes;
    if (m_convertNewlinesAtSave)
        r->newline = newlineString();
    // A save reads the lines where they are while nothing changes them,
    // and a backup after it takes a frozen copy of them beside the writing.
    // One in the background has that copy taken by the first edit that
    // comes meanwhile, if the backup has not taken it yet, and writes the
    // rest from it (see CSaveLines).
    r->source = this;
    r->first = first;
    r->last = last;
    if (r->backupAfter || background) {
        r->frozen = frozenShell(*this);
        r->fillFrozen = true;
        r->fillFirst = first;
        r->fillLast = last;
    }
    r->serial = changeSerial();
    r->background = background;
    if (background)
        r->undoPlace = undoMgr->holdPlace();
    return r;
}

void CEditEngine::reopenAfterSave(SSaveRun &r)
{
    if (!r.reopen)
        return;
    r.reopen = false;
    const int fd = r.reopenFd >= 0 ? std::exchange(r.reopenFd, -1) : openKeptFile(r.path);
    if (fd < 0)
        return;
    auto f = std::make_unique<QFile>(r.path);
    if (f->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        m_load.fileHandle = std::move(f);
    else
        ::close(fd);
}

bool CEditEngine::finishSave(SSaveRun &r, bool pump)
{
    IAppServices &app = appServices();
    if (!r.settled) {
        // The characters the code cannot hold are asked about first; the
        // steps that go to the disk then run beside the window.
        const qint64 unmappable = r.unmappable + r.ambiguous;
        if (r.ok && unmappable > 0) {
            QStringList parts;
            if (r.unmappable > 0)
                parts << unmappableMessage(r.unmappable, r.code);
            if (r.ambiguous > 0)
                parts << ambiguousFormsMessage(r.ambiguous, r.code);
            const QString message = parts.join(QLatin1Char('\n'));
            bool go = false;
            if (r.hasOptions && r.options.confirmUnmappable)
                go = r.options.confirmUnmappable(unmappable, message);
            else if (r.hasOptions)
                go = r.options.allowUnmappable;
            if (!go) {
                if (!r.hasOptions || !r.options.confirmUnmappable)
                    app.showMessage(message);
                r.ok = false;
                r.error = message;
            }
        }
        runBesideWindow({[&r] { settleSaveRun(r); }}, pump);
    }
    if (!r.ok) {
        m_lastSaveError = r.error;
        reopenAfterSave(r);
        return false;
    }
    if (r.markSaved) {
        // Text changed while a background save wrote stays modified, unless
        // undo has brought it back to the text written; the undo step back
        // to that text clears it later.
        if (changeSerial() == r.serial)
            markUnmodified();
        else if (r.background)
            modified = !(undoMgr->markSavePointAt(r.undoPlace) && undoMgr->doneCount == r.undoPlace.done);
        if (r.fileExists) {
            m_hasFileTime = true;
            fileTime = r.fileTime;
        }
    }
    reopenAfterSave(r);
    return true;
}

bool CEditEngine::doSaveFile(int first, int end, const QString &path, bool markSaved, const QString &comment,
                             const SSaveOptions *options)
{
    std::unique_ptr<SSaveRun> r = prepareSave(first, end, path, markSaved, comment, options);
    if (!r)
        return false;
    writeSaveRun(*r, true, false);
    return finishSave(*r, true);
}

bool CEditEngine::doSaveWholeFile(const QString &path, bool markSaved, const QString &comment,
                                  const SSaveOptions *options)
{
    // The range is taken after a background read has been merged.
    finishDelayedRead();
    return saveFile(1, lineCount() + 1, path, markSaved, comment, options);
}

bool CEditEngine::doStartSaveWholeFile(const QString &path, bool markSaved, const QString &comment,
                                       const SSaveOptions *options, std::function<void(bool ok)> report)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        const bool ok = doSaveWholeFile(path, markSaved, comment, options);
        if (report)
            report(ok);
        return ok;
    }
    finishDelayedRead();
    std::unique_ptr<SSaveRun> r = prepareSave(1, lineCount() + 1, path, markSaved, comment, options, true);
    if (!r)
        return false;
    auto job = std::make_shared<SBackgroundSave>();
    job->run = std::move(r);
    job->report = std::move(report);
    m_load.backgroundSave = job;
    // The engine holds the job until it takes the result: a job still
    // there means its engine is.
    std::weak_ptr<SBackgroundSave> weak = job;
    job->run->job = job.get();
    job->thread = std::thread([job = job.get(), weak, app, this] {
        SSaveRun &r = *job->run;
        if (openSaveRun(r)) {
            // A backup prepared beside the writing reads the copy, taken
            // first; one after the save takes it beside the writing.
            if (r.prepareBackup)
                freezeSaveRun(r);
            else
                r.fillFrozen = r.backupAfter;
            writeSaveRun(r, false, true);
        }
        std::shared_ptr<CEditEngine> copy;
        {
            std::lock_guard<std::mutex> lock(job->mutex);
            job->reading = false;
            // The copy goes on this thread, unless a backup after the save
            // still has to take it.
            if (!r.backupAfter)
                copy = std::move(r.frozen);
        }
        job->written.notify_all();
        // What goes to the disk after the writing is done here too, unless
        // the user is asked about characters the code cannot hold first.
        if (!r.ok || r.committed)
            settleSaveRun(r);
        if (r.settled)
            r.frozen.reset();
        copy.reset();
        {
            std::lock_guard<std::mutex> lock(job->mutex);
            job->done = true;
        }
        job->written.notify_all();
        // The result is taken on the window's thread, unless a wait took it first.
        postTo(app, [weak, this] {
            if (weak.lock())
                doFinishBackgroundSave(true);
        });
    });
    return true;
}

void CEditEngine::waitForBackgroundCopy()
{
    SBackgroundSave *job = m_load.backgroundSave.get();
    if (!job)
        return;
    // While the writing still reads the lines, the copy is taken (or its
    // taking waited for) and the writing goes over to it at its next line,
    // or when it comes back from the disk.
    if (takeSaveCopy(*job->run, *this, true)) {
        job->handOver.store(true, std::memory_order_release);
        const std::lock_guard<std::mutex> passed(job->live);
    }
    // A copy being taken beside the writing reads the lines as well.
    std::unique_lock<std::mutex> lock(job->mutex);
    waitForBackgroundSave(*job, lock, [job] { return job->copy != SBackgroundSave::Copying; });
}

void CEditEngine::doFinishBackgroundSave(bool report)
{
    if (SBackgroundSave *job = m_load.backgroundSave.get()) {
        std::unique_lock<std::mutex> lock(job->mutex);
        waitForBackgroundSave(*job, lock, [job] { return job->done; });
    }
    std::shared_ptr<SBackgroundSave> job = std::move(m_load.backgroundSave);
    if (!job)
        return;
    job->thread.join();
    std::unique_ptr<SSaveRun> run = std::move(job->run);
    const bool ok = finishSave(*run, true);
    run.reset();
    if (report && job->report)
        job->report(ok);
}

// ---- the file side of the engine: saves ----

bool CEngineIO::saveFile(int first, int end, const QString &path, bool markSaved, const QString &comment,
                         const SSaveOptions *options)
{
    return static_cast<CEditEngine &>(*this).doSaveFile(first, end, path, markSaved, comment, options);
}

bool CEngineIO::saveWholeFile(const QString &path, bool markSaved, const QString &comment, const SSaveOptions *options)
{
    return static_cast<CEditEngine &>(*this).doSaveWholeFile(path, markSaved, comment, options);
}

bool CEngineIO::startSaveWholeFile(const QString &path, bool markSaved, const QString &comment,
                                   const SSaveOptions *options, std::function<void(bool ok)> report)
{
    return static_cast<CEditEngine &>(*this).doStartSaveWholeFile(path, markSaved, comment, options, std::move(report));
}

bool CEngineIO::backgroundSaveRunning() const
{
    return loadState(static_cast<const CEditEngine &>(*this)).backgroundSave != nullptr;
}

void CEngineIO::finishBackgroundSave()
{
    static_cast<CEditEngine &>(*this).doFinishBackgroundSave(true);
}

void CEngineIO::setKeepFileOpen(bool on)
{
    loadState(static_cast<CEditEngine &>(*this)).keepFileOpen = on;
}
