/*
 * Turns a gzip update archive into installed files. decompressArchive checks the digest and writes
 * the plain archive; extractArchive then hands that file to CUpdateInstaller. The installer scans
 * and checks the records, writes each file under a ".new" name, and only then renames them into
 * place, keeping replaced files as ".old" until every rename has worked. Flags in each plan entry
 * and the list of created folders tell rollBack how far a failed install got. Errors travel back
 * as text beside a false result.
 */
#include "updater/updatearchive.h"

#include "engine/codec.h"
#include "updater/updaterui.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kChunk = 256 * 1024;
// The pieces a decompression reads and writes (zlib's buffers are this and
// twice this): small enough to be used again by the allocator, not mapped
// afresh for each archive.
constexpr qint64 kInflateChunk = 64 * 1024;
// scanArchive reads one byte more than this, so a name of exactly 4096 bytes still fits with its
// terminating zero.
constexpr qsizetype kMaxNameBytes = 4096;

QByteArray local(const QString &path)
{
    return QFile::encodeName(path);
}

// A file descriptor closed when it goes out of scope.
struct SFd {
    int fd = -1;
    // A failed open may be wrapped too: -1 is kept for the caller to test and is not closed.
    explicit SFd(int f) : fd(f) {}
    ~SFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // Two copies would close the same descriptor twice, perhaps hitting a file opened in between.
    SFd(const SFd &) = delete;
    SFd &operator=(const SFd &) = delete;
};

// write may accept fewer bytes than asked, so the loop moves on by what was taken and goes again
// after a signal.
bool writeAll(int fd, const char *p, qint64 n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, size_t(n));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        n -= w;
    }
    return true;
}

// Gives fewer bytes than asked only at the end of the file, and -1 on an error. pread leaves the
// descriptor's own position alone, so other readers of it are not disturbed.
qint64 readAt(int fd, quint64 offset, char *buffer, qint64 length)
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t r = ::pread(fd, buffer + done, size_t(length - done), off_t(offset + quint64(done)));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (r == 0)
            break;
        done += r;
    }
    return done;
}

// Copies length bytes at offset of in to the end of out.
bool copyRange(int in, quint64 offset, int out, quint64 length)
{
    // The kernel advances this offset after each partial copy, and out moves its own position. The
    // plain loop below can therefore take over in the middle of a record.
    loff_t from = loff_t(offset);
    while (length > 0) {
        const ssize_t n = ::copy_file_range(in, &from, out, nullptr, size_t(std::min<quint64>(length, 1u << 30)), 0);
        if (n > 0) {
            length -= quint64(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is not taken as success: the plain loop tries the remaining bytes and fails if the
        // source really ends early.
        if (n == 0 || errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)
            break;  // the plain way below
        return false;
    }
    std::vector<char> buffer(size_t(std::min<quint64>(length, quint64(kChunk))));
    while (length > 0) {
        const qint64 want = qint64(std::min<quint64>(length, buffer.size()));
        const qint64 got = readAt(in, quint64(from), buffer.data(), want);
        if (got != want || !writeAll(out, buffer.data(), got))
            return false;
        from += got;
        length -= quint64(got);
    }
    return true;
}

bool isInside(const QString &base, const QString &path)
{
    // The added slash matters: "/opt/zuno2" starts with "/opt/zuno" but is not inside it.
    return path == base || path.startsWith(base + u'/');
}

bool isElf(int fd, quint64 offset, quint32 size)
{
    // The size is the record's own, so a shorter record is not judged by bytes belonging to the
    // next one.
    if (size < 4)
        return false;
    char magic[4];
    return readAt(fd, offset, magic, 4) == 4 && magic[0] == 0x7f && magic[1] == 'E' && magic[2] == 'L'
           && magic[3] == 'F';
}

void syncDirectory(const QByteArray &dir)
{
    // Syncing the folder makes the renames in it last through a power loss. A failure is ignored
    // because the new files are already in place by then.
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QString badNameMessage(const QString &name)
{
    return QStringLiteral("書庫内のファイル名 '%1' は更新先フォルダの中を指していません。").arg(name);
}

}  // namespace

// An empty result means the file could not be opened or read; decompressArchive reports that as an
// open error.
QString fileSha256(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

bool isSha256Text(const QString &text)
{
    // SHA-256 has 32 bytes, written as two hex digits each.
    if (text.size() != 64)
        return false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return true;
}

bool decompressArchive(const QString &archivePath, QString &plainPath, QString &error,
                       const SDecompressOptions &options)
{
    if (QFileInfo(archivePath).suffix() != QLatin1String("gz")) {
        error = QStringLiteral("アーカイブファイル拡張子は gz でなくてはいけません。");
        return false;
    }
    // Drops the three characters of ".gz": "zn402003.za.gz" gives "zn402003.za" in the same
    // folder, which later becomes the install folder.
    plainPath = archivePath.left(archivePath.size() - 3);
    const QString openError = QStringLiteral("アーカイブファイルのオープンが出来ませんでした (") + archivePath + u')';

    // The digest is checked before anything is written.
    if (!isSha256Text(options.sha256)) {
        error = QStringLiteral("更新アーカイブのチェックサム (SHA-256) が指定されていません。更新を中止しました。");
        return false;
    }
    const QString actual = fileSha256(archivePath);
    if (actual.isEmpty()) {
        error = openError;
        return false;
    }
    // toHex writes small letters, so a digest given in capitals is lowered before comparing.
    if (actual != options.sha256.toLower()) {
        error = QStringLiteral("更新アーカイブのチェックサムが一致しません。更新を中止しました。");
        return false;
    }

    SFd in(::open(local(archivePath).constData(), O_RDONLY | O_CLOEXEC));
    if (in.fd < 0) {
        error = openError;
        return false;
    }
    // zlib passes anything that is not gzip through unchanged (an error page
    // of a server would become an "archive"): the magic is required.
    unsigned char magic[2] = {0, 0};
    if (readAt(in.fd, 0, reinterpret_cast<char *>(magic), 2) != 2 || magic[0] != 0x1f || magic[1] != 0x8b) {
        error = QStringLiteral("アーカイブファイルが gzip 形式ではありません。");
        return false;
    }
    // gzclose closes the descriptor it was given, so zlib gets a duplicate and SFd keeps its own.
    // Both share one file position, which is still at the start because the magic was read with
    // pread.
    gzFile gz = gzdopen(::dup(in.fd), "rb");
    if (!gz) {
        error = openError;
        return false;
    }
    // zlib accepts a buffer size only before the first read.
    gzbuffer(gz, unsigned(kInflateChunk));

    const QByteArray plainLocal = local(plainPath);
    ::unlink(plainLocal.constData());
    // With the old file unlinked, O_EXCL insists on creating a new one, so nothing is written
    // through a file or link that already has this name.
    SFd out(::open(plainLocal.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.fd < 0) {
        gzclose(gz);
        error = QStringLiteral("非圧縮書庫のオープンに失敗しました。");
        return false;
    }
    const auto buffer = std::make_unique_for_overwrite<char[]>(size_t(kInflateChunk));
    qint64 total = 0;
    int n = 0;
    bool tooBig = false, writeFailed = false;
    while ((n = gzread(gz, buffer.get(), unsigned(kInflateChunk))) > 0) {
        total += n;
        // Tested before the write, so the output does not grow past the limit however far the data
        // would expand.
        if (total > options.maxPlainBytes) {
            tooBig = true;
            break;
        }
        if (!writeAll(out.fd, buffer.get(), n)) {
            writeFailed = true;
            break;
        }
    }
    if (n == 0 && gzdirect(gz))  // never true after the magic check; kept as a guard
        n = -1;
    gzclose(gz);
    if (tooBig) {
        error = QStringLiteral("アーカイブの展開後のサイズが上限 (%1 MiB) を超えています。")
                    .arg(options.maxPlainBytes / (1024 * 1024));
        return false;
    }
    if (n < 0) {
        error = QStringLiteral("アーカイブの展開中にエラーが発生しました。");
        return false;
    }
    if (writeFailed) {
        error = QStringLiteral("非圧縮書庫のオープンに失敗しました。");
        return false;
    }
    return true;
}

// Turns a stored name into a relative path with forward slashes: "doc\new.txt" becomes
// "doc/new.txt". name is set only on success.
bool normalizeRecordName(const QByteArray &raw, QString &name, QString &error)
{
    QString text;
    qsizetype invalid = 0;
    ansiBytesToWide(raw.constData(), raw.constData() + raw.size(), text, &invalid);
    if (invalid > 0) {
        // Undecodable bytes appear as percent codes in the message, while both kinds of slash stay
        // readable.
        error = badNameMessage(QString::fromLatin1(raw.toPercentEncoding("/\\")));
        return false;
    }
    text.replace(u'\\', u'/');
    // Catches "c:/x" and also "c:x", which has no slash after the colon.
    const bool drive = text.size() >= 2 && text[1] == u':' && text[0].unicode() < 128 && text[0].isLetter();
    bool ok = !text.isEmpty() && !text.startsWith(u'/') && !drive;
    if (ok) {
        // An empty part comes from a doubled or trailing slash, as in "a//b" or "a/", so a record
        // cannot name a bare folder.
        for (QStringView part : QStringView(text).split(u'/')) {
            if (part.isEmpty() || part == u"." || part == u"..") {
                ok = false;
                break;
            }
        }
    }
    if (!ok) {
        error = badNameMessage(text);
        return false;
    }
    name = text;
    return true;
}

// Records follow each other without padding: a four-byte size, a zero-terminated name, then the
// data. With "zuno" and size 10 at position 0, the name is at 4, the data at 9 and the next record
// at 19. An empty file gives no records and succeeds.
bool scanArchive(const ArchiveReader &read, quint64 fileSize, std::vector<SArchiveRecord> &records, QString &error)
{
    records.clear();
    const QString pastEnd = QStringLiteral("書庫が壊れています（レコードがファイルの終わりを越えています）。");
    QByteArray name;
    std::vector<char> buffer(size_t(kMaxNameBytes + 1));
    quint64 pos = 0;
    while (pos < fileSize) {
        // The smallest possible record is four size bytes and the zero that ends a name.
        if (fileSize - pos < 5) {
            error = pastEnd;
            return false;
        }
        unsigned char sizeBytes[4];
        if (read(pos, reinterpret_cast<char *>(sizeBytes), 4) != 4) {
            error = pastEnd;
            return false;
        }
        // The lowest byte comes first: 00 01 00 00 means 256. Building it from bytes works on any
        // machine order.
        const quint32 size = quint32(sizeBytes[0]) | quint32(sizeBytes[1]) << 8 | quint32(sizeBytes[2]) << 16
                             | quint32(sizeBytes[3]) << 24;
        const quint64 nameAt = pos + 4;
        const qint64 want = qint64(std::min<quint64>(fileSize - nameAt, quint64(buffer.size())));
        const qint64 got = read(nameAt, buffer.data(), want);
        if (got != want) {
            error = pastEnd;
            return false;
        }
        const char *end = static_cast<const char *>(memchr(buffer.data(), 0, size_t(got)));
        if (!end) {
            // More than 4096 bytes without a zero means the name is too long; with fewer, the file
            // ended inside the name.
            error = got > kMaxNameBytes ? badNameMessage(QString::fromLatin1(QByteArray(buffer.data(), 64).toHex()))
                                        : pastEnd;
            return false;
        }
        name = QByteArray(buffer.data(), end - buffer.data());
        const quint64 dataAt = nameAt + quint64(name.size()) + 1;
        // Subtracting after the first test avoids a wrapped sum, and a size running past the end
        // is refused before anything uses it.
        if (dataAt > fileSize || fileSize - dataAt < size) {
            error = pastEnd;
            return false;
        }
        SArchiveRecord r;
        if (!normalizeRecordName(name, r.name, error))
            return false;
        r.dataOffset = dataAt;
        r.size = size;
        records.push_back(std::move(r));
        // Even a record without data moves this on by at least five bytes, so the loop ends.
        pos = dataAt + size;
    }
    return true;
}

CUpdateInstaller::CUpdateInstaller(const QString &plainPath, IUpdaterUi &ui) : m_plainPath(plainPath), m_ui(ui)
{
    // swap renames through this member, so it can be replaced; rollBack calls ::rename directly
    // and is unaffected by a replacement.
    renameFunction = [](const char *from, const char *to) { return ::rename(from, to); };
}

// Makes every check that needs no writing, so install can return on failure without rolling back.
// Entry i of m_plans belongs to entry i of m_records, and writeNewFiles relies on that.
bool CUpdateInstaller::plan(int fd, QString &error)
{
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        error = QStringLiteral("CreateFile('%1') に失敗しました。").arg(m_plainPath);
        return false;
    }
    const ArchiveReader reader = [fd](quint64 offset, char *buffer, qint64 length) {
        return readAt(fd, offset, buffer, length);
    };
    if (!scanArchive(reader, quint64(st.st_size), m_records, error))
        return false;

    // The base is resolved once, because the parents below are compared with it in resolved form.
    m_base = QFileInfo(QFileInfo(m_plainPath).absolutePath()).canonicalFilePath();
    if (m_base.isEmpty()) {
        error = QStringLiteral("CreateFile('%1') に失敗しました。").arg(m_plainPath);
        return false;
    }
    // All names are gathered first, so "zuno" and "zuno.new" clash whichever comes first in the
    // archive.
    QSet<QString> names;
    for (const SArchiveRecord &r : m_records)
        names.insert(r.name);
    QSet<QString> seen;
    for (const SArchiveRecord &r : m_records) {
        // One file named twice, or a name that is another's temporary name.
        if (seen.contains(r.name) || names.contains(r.name + QLatin1String(".new"))
            || names.contains(r.name + QLatin1String(".old"))) {
            error = QStringLiteral("書庫内のファイル名 '%1' が重複しています。").arg(r.name);
            return false;
        }
        seen.insert(r.name);

        // Each existing parent, links resolved, must stay inside the folder.
        const QStringList parts = r.name.split(u'/');
        QString dir = m_base;
        // The last part is the file itself and is left out: for "a/b/c.txt" only "a" and "a/b" are
        // examined.
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            const QString next = dir + u'/' + parts[i];
            struct stat ls;
            if (::lstat(local(next).constData(), &ls) != 0)
                break;  // this level and the ones below it are created
            const QString canonical = QFileInfo(next).canonicalFilePath();
            if (canonical.isEmpty() || !isInside(m_base, canonical) || !QFileInfo(canonical).isDir()) {
                error = badNameMessage(r.name);
                return false;
            }
            dir = canonical;
        }
        SPlan p;
        p.target = m_base + u'/' + r.name;
        p.local = local(p.target);
        struct stat ts;
        // lstat looks at a link itself, so a link at the target counts as an existing file to be
        // moved aside, even when it points nowhere.
        if (::lstat(p.local.constData(), &ts) == 0) {
            if (S_ISDIR(ts.st_mode)) {
                error = QStringLiteral("'%1' をオープンできませんでした。").arg(p.target);
                return false;
            }
            p.existed = true;
            // Keeps the permission bits of the file being replaced and drops the file type bits.
            if (S_ISREG(ts.st_mode))
                p.mode = ts.st_mode & 07777;
        }
        struct stat os;
        // A rename to ".old" would silently overwrite a file of that name, and a ".new" file would
        // block the exclusive open later.
        if (::lstat((p.local + ".old").constData(), &os) == 0 || ::lstat((p.local + ".new").constData(), &os) == 0) {
            error = QStringLiteral("'%1' の一時ファイルが既に存在します。").arg(p.target);
            return false;
        }
        // The archive stores no modes, so a new file is made executable by its name or by an ELF
        // header.
        if (!p.existed) {
            const QString base = parts.last();
            p.mode =
                (base == QLatin1String("zuno") || base == QLatin1String("znupdate") || isElf(fd, r.dataOffset, r.size))
                    ? 0755
                    : 0644;
        }
        m_plans.push_back(std::move(p));
    }
    return true;
}

// Walks down from the base and notes only folders it made itself, so rollBack leaves older ones
// alone. An existing folder is normal, since several records may share a parent.
bool CUpdateInstaller::createParents(const QString &relativeName, QString &error)
{
    const QStringList parts = relativeName.split(u'/');
    QString dir = m_base;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        dir += u'/' + parts[i];
        const QByteArray d = local(dir);
        if (::mkdir(d.constData(), 0755) == 0) {
            m_createdDirs.push_back(d);
            continue;
        }
        struct stat st;
        // stat follows links here, because plan accepts a linked parent that resolves to a folder
        // inside the base.
        if (errno == EEXIST && ::stat(d.constData(), &st) == 0 && S_ISDIR(st.st_mode))
            continue;
        error = QStringLiteral("フォルダ '%1' を作成できませんでした。").arg(dir);
        return false;
    }
    return true;
}

// Finishes every ".new" file before swap touches a target, so a full disk shows up while the old
// files are still in place.
bool CUpdateInstaller::writeNewFiles(int fd, QString &error)
{
    for (size_t i = 0; i < m_plans.size(); ++i) {
        SPlan &p = m_plans[i];
        const SArchiveRecord &r = m_records[i];
        if (!createParents(r.name, error))
            return false;
        const QByteArray newPath = p.local + ".new";
        int out = -1;
        for (;;) {
            out = ::open(newPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (out >= 0)
                break;
            const QString cannot = QStringLiteral("'%1' をオープンできませんでした。").arg(p.target);
            const QString question =
                cannot + QStringLiteral("\r\nリトライしますか？")
                + QStringLiteral(
                    "\r\n（ヒント：または、いったん Zuno を終了し、再度自動更新を行うと成功する場合があります）");
            // Yes tries the open again, as often as the user likes; No and Cancel both give up.
            if (m_ui.ask(question) != IUpdaterUi::Yes) {
                error = cannot;
                return false;
            }
        }
        SFd o(out);
        // Set before copying, so that rollBack also removes a half-written file.
        p.newWritten = true;
        // fchmod sets the exact mode regardless of the umask. The data is synced before the later
        // rename, so the final name does not point at contents still missing from the disk.
        if (!copyRange(fd, r.dataOffset, o.fd, r.size) || ::fchmod(o.fd, mode_t(p.mode)) != 0 || ::fsync(o.fd) != 0) {
            error = QStringLiteral("'%1' に書き込めませんでした。").arg(p.target);
            return false;
        }
    }
    return true;
}

// Each flag is set right after its rename succeeds. If the second rename fails, movedAside is true
// and movedIn false, which tells rollBack to bring the old file back.
bool CUpdateInstaller::swap(QString &error)
{
    for (SPlan &p : m_plans) {
        const QByteArray oldPath = p.local + ".old", newPath = p.local + ".new";
        if (p.existed) {
            if (renameFunction(p.local.constData(), oldPath.constData()) != 0) {
                error = QStringLiteral("'%1' を置き換えられませんでした。").arg(p.target);
                return false;
            }
            p.movedAside = true;
        }
        if (renameFunction(newPath.constData(), p.local.constData()) != 0) {
            error = QStringLiteral("'%1' を置き換えられませんでした。").arg(p.target);
            return false;
        }
        p.movedIn = true;
    }
    return true;
}

// Undoes the work by flags, last file first. A file moved in is removed under its final name,
// otherwise its ".new" copy goes; then ".old" returns if there was one. Entries not yet reached
// have no flags set and are skipped.
void CUpdateInstaller::rollBack()
{
    for (auto it = m_plans.rbegin(); it != m_plans.rend(); ++it) {
        SPlan &p = *it;
        const QByteArray oldPath = p.local + ".old", newPath = p.local + ".new";
        if (p.movedIn)
            ::unlink(p.local.constData());
        else if (p.newWritten)
            ::unlink(newPath.constData());
        if (p.movedAside)
            ::rename(oldPath.constData(), p.local.constData());
    }
    // Reverse order removes "a/b" before "a"; rmdir refuses a folder that is not empty.
    for (auto it = m_createdDirs.rbegin(); it != m_createdDirs.rend(); ++it)
        ::rmdir(it->constData());
}

bool CUpdateInstaller::install(QString &error)
{
    SFd in(::open(local(m_plainPath).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.fd < 0) {
        error = QStringLiteral("CreateFile('%1') に失敗しました。").arg(m_plainPath);
        return false;
    }
    if (!plan(in.fd, error))
        return false;
    // The short circuit keeps swap from running unless every new file was written.
    if (!writeNewFiles(in.fd, error) || !swap(error)) {
        rollBack();
        return false;
    }
    QSet<QByteArray> dirs;
    for (const SPlan &p : m_plans) {
        // The old copies go only now, as rollBack needs them until the last rename has succeeded.
        if (p.movedAside)
            ::unlink((p.local + ".old").constData());
        // A set, so a folder that received many files is synced once.
        dirs.insert(local(QFileInfo(p.target).absolutePath()));
    }
    for (const QByteArray &d : std::as_const(dirs))
        syncDirectory(d);
    return true;
}

bool extractArchive(const QString &plainPath, QString &error, IUpdaterUi &ui)
{
    // A fresh installer for each archive: its plans and created folders are only ever appended to.
    CUpdateInstaller installer(plainPath, ui);
    return installer.install(error);
}
