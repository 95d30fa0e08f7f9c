/*
 * Writes the text of modified documents to private files and carries the list of results over to
 * the next start. rescueUnsavedTexts hands each item to rescueOne, which tries the places in turn
 * through copyInto until wholeOnDisk accepts a copy. The outcome is then stored by
 * rememberRescuedTexts in the profile or by recordRescuedTexts in a list file, and
 * takeRescuedTexts merges and empties both. No state is held in memory between these calls, so the
 * writing and the taking side must derive the same folders, entries and tags.
 */
#include "unsavedrescue.h"

#include "engine/profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kSection = QStringLiteral("Rescued");
const QString kKeptEntry = QStringLiteral("files");
const QString kLostEntry = QStringLiteral("lost");
const QString kRecordName = QStringLiteral("rescued.list");
// A tag opens each line of the list file and takeRescuedTexts cuts it off by its length, so writer
// and reader must share these constants.
const QString kKeptTag = QStringLiteral("kept\t");
const QString kLostTag = QStringLiteral("lost\t");

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

// The stamp has no separator or colon, so it fits in a file name. It is only as fine as a second,
// which is why the names built on it need a "-2" form.
QString stampOf(const QDateTime &when)
{
    return when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

// An existing folder of this user's alone: no link, the user's, 0700 or
// narrower.
bool isPrivateFolder(const QString &path)
{
    // lstat looks at the link itself, so a link to a private folder is refused.
    struct stat st {};
    return ::lstat(nativePath(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
           && (st.st_mode & 077) == 0;
}

// A folder of this user's alone: made 0700 when missing (with its parents
// as the user's umask has them when asked), an existing one of the user's
// narrowed to 0700; refused when it is a link, another user's or no folder.
bool privateFolder(const QString &path, bool makeParents = false)
{
    if (path.isEmpty())
        return false;
    const QByteArray p = nativePath(path);
    // Only the parents are made here. The folder itself is left to mkdir below, so that it is 0700
    // from its first moment.
    if (makeParents && !QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // EEXIST is no failure yet: what already stands there is judged by the lstat that follows.
    if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (::lstat(p.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // A folder at 0755 has 055 left under the mask and is narrowed to 0700, while one at 0500 has
    // nothing left and stays as it is.
    return (st.st_mode & 077) == 0 || ::chmod(p.constData(), 0700) == 0;
}

// An empty place stays empty for the callers to skip; joined with the name it would become a path
// relative to the working directory.
QString runtimeFolderOf(const SRescuePlaces &places)
{
    return places.runtimeFolder.isEmpty() ? QString()
                                          : QDir(places.runtimeFolder).filePath(QStringLiteral("zuno4-unsaved"));
}

// The temporary folder is shared between users, so the user id in the name keeps their folders
// apart.
QString tempFolderOf(const SRescuePlaces &places)
{
    return places.tempFolder.isEmpty()
               ? QString()
               : QDir(places.tempFolder).filePath(QStringLiteral("zuno4-unsaved-") + QString::number(::geteuid()));
}

// The folders of the program's own, in the order they are tried.
QStringList ownFolders(const SRescuePlaces &places)
{
    // The document's own folder is not among these, so the list file is neither written nor looked
    // for there.
    QStringList out;
    if (!places.profileFolder.isEmpty())
        out << rescueFolderIn(places.profileFolder);
    for (const QString &f : {runtimeFolderOf(places), tempFolderOf(places)})
        if (!f.isEmpty())
            out << f;
    return out;
}

// Syncing a file does not by itself put its name on the disk; the folder that holds the entry has
// to be synced too.
bool syncFolder(const QString &folder)
{
    const int fd = ::open(nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// The copy at path is on the disk whole: a file (no link), at least
// leastSize bytes, synced, and 0600.
bool wholeOnDisk(const QString &path, qint64 leastSize)
{
    // The item's writer works by path and leaves no descriptor, so the file is opened again here;
    // fsync on this one covers what was written through another.
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // The size check catches a writer that reports success after writing only part of the text.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= leastSize;
    if (ok && (st.st_mode & 07777) != 0600)
        ok = ::fchmod(fd, 0600) == 0;
    ok = ok && ::fsync(fd) == 0;
    ::close(fd);
    return ok && syncFolder(QFileInfo(path).absolutePath());
}

// A whole copy of item in folder under the first name nameFor gives that
// is free; the copy's path, or empty (nothing is left behind then).
QString copyInto(const QString &folder, const SRescueItem &item,
                 const std::function<QString(const std::function<bool(const QString &)> &)> &nameFor)
{
    const QDir dir(folder);
    // The name is looked up and then created in two steps, so another process may take it in
    // between. O_EXCL turns that into EEXIST, and the next round asks for a new name. The limit
    // also ends the loop for a dangling link, which exists() reports as free but open refuses each
    // time.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QString path = dir.filePath(nameFor([&](const QString &n) { return QFileInfo::exists(dir.filePath(n)); }));
        // Taken first, empty and the user's alone, so that no one reads
        // the text while it is written (the writer keeps the file's mode).
        const int fd = ::open(nativePath(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return {};
        }
        // The umask may have taken bits from the mode given to open; fchmod sets exactly 0600.
        const bool mode = ::fchmod(fd, 0600) == 0;
        ::close(fd);
        // An item without a writer counts as failed. After any failure here the file is removed
        // and this folder is not tried again for the item.
        if (mode && item.write && item.write(path) && wholeOnDisk(path, item.leastSize))
            return path;
        ::unlink(nativePath(path).constData());
        return {};
    }
    return {};
}

// "NAME.unsaved-yyyyMMdd-HHmmss" beside the document's file; "-2", "-3" ...
// when taken.
QString besideName(const QString &fileName, const QDateTime &when, const std::function<bool(const QString &)> &taken)
{
    // The stamp follows the whole file name, extension included: "memo.txt" gives
    // "memo.txt.unsaved-STAMP", then "memo.txt.unsaved-STAMP-2".
    const QString stem = fileName + QStringLiteral(".unsaved-") + stampOf(when);
    QString out = stem;
    for (int n = 2; taken(out); ++n)
        out = stem + u'-' + QString::number(n);
    return out;
}

// Returns the path from the first place that takes a whole copy, or an empty string when all of
// them fail.
QString rescueOne(const SRescueItem &item, const SRescuePlaces &places, const QDateTime &when)
{
    const auto inOwnFolder = [&](const QString &folder, bool makeParents) {
        if (!privateFolder(folder, makeParents))
            return QString();
        return copyInto(folder, item, [&](const auto &taken) { return rescueFileName(item.name, when, taken); });
    };
    if (!places.profileFolder.isEmpty())
        if (QString path = inOwnFolder(rescueFolderIn(places.profileFolder), true); !path.isEmpty())
            return path;
    // The title of an untitled document is no absolute path and skips this place. The document's
    // folder is used as it stands, without privateFolder, since its mode is the user's own choice;
    // only the copy is 0600.
    const QFileInfo file(item.name);
    if (file.isAbsolute() && !file.fileName().isEmpty() && file.absoluteDir().exists())
        if (QString path = copyInto(file.absolutePath(), item,
                                    [&](const auto &taken) { return besideName(file.fileName(), when, taken); });
            !path.isEmpty())
            return path;
    // Parents are not made for these two, so a runtime or temporary folder that does not exist is
    // passed over.
    for (const QString &folder : {runtimeFolderOf(places), tempFolderOf(places)})
        if (!folder.isEmpty())
            if (QString path = inOwnFolder(folder, false); !path.isEmpty())
                return path;
    return {};
}

// Skipping empty parts makes an empty value an empty list and not a list of one empty name.
QStringList profileList(const QString &entry)
{
    return getProfileString(kSection, entry).split(u'\n', Qt::SkipEmptyParts);
}

// Keeps the order of first appearance. The same path can stand in the profile and in more than one
// list file, and should be told once.
void addUnique(QStringList &to, const QStringList &more)
{
    for (const QString &s : more)
        if (!to.contains(s))
            to << s;
}

// write may take fewer bytes than asked: if 4 of 10 go out, the next round asks for 6 from offset
// 4. A result of 0 counts as failure, so the loop cannot spin without progress.
bool writeAllTo(int fd, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

}  // namespace

SRescuePlaces rescuePlacesFor(const QString &profileFolder)
{
    return {profileFolder, qEnvironmentVariable("XDG_RUNTIME_DIR"), QDir::tempPath()};
}

QString rescueFolderIn(const QString &profileFolder)
{
    return QDir(profileFolder).filePath(QStringLiteral("unsaved"));
}

QString rescueFileName(const QString &name, const QDateTime &when, const std::function<bool(const QString &)> &taken)
{
    // Only the last part of a path, and no separator a file name cannot hold.
    QString base = QFileInfo(name).fileName();
    // A name that ends in a separator has no last part and comes out empty here.
    if (base.isEmpty())
        base = QStringLiteral("untitled");
    QString ext;
    const qsizetype dot = base.lastIndexOf(u'.');
    // A dot in first place does not start an extension, so ".notes" stays whole. "memo.txt" splits
    // into "memo" and ".txt" and gives "memo-STAMP.txt", then "memo-STAMP-2.txt"; "a.tar.gz" keeps
    // only ".gz" as its extension.
    if (dot > 0) {
        ext = base.mid(dot);
        base.truncate(dot);
    }
    const QString stem = base + u'-' + stampOf(when);
    QString out = stem + ext;
    // An empty taken function means no check, and the first name is returned.
    for (int n = 2; taken && taken(out); ++n)
        out = stem + u'-' + QString::number(n) + ext;
    return out;
}

// A failed item does not stop the rest. kept holds the paths of the copies, lost the names of the
// documents.
SRescueOutcome rescueUnsavedTexts(const std::vector<SRescueItem> &items, const SRescuePlaces &places,
                                  const QDateTime &when)
{
    SRescueOutcome out;
    for (const SRescueItem &item : items) {
        if (const QString path = rescueOne(item, places, when); !path.isEmpty())
            out.kept << path;
        else
            out.lost << item.name;
    }
    return out;
}

bool writeRescuedBytes(const QString &path, const QByteArray &bytes)
{
    // Opened for reading too, because the check below reads through the same descriptor.
    const int fd = ::open(nativePath(path).constData(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = writeAllTo(fd, bytes) && ::fsync(fd) == 0;
    // Read back: what the disk holds is what was meant.
    if (ok) {
        // One byte more than was written, so that a longer file shows up: for 3 bytes the buffer
        // is 4, and a fourth byte read makes the comparison fail.
        QByteArray back(bytes.size() + 1, '\0');
        qint64 got = 0;
        // pread takes its own offset, so the position left by the writing does not matter. A read
        // error leaves got short and the comparison fails.
        for (ssize_t n; got < back.size() && (n = ::pread(fd, back.data() + got, size_t(back.size() - got), got)) != 0;) {
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                break;
            got += n;
        }
        back.truncate(got);
        ok = back == bytes;
    }
    // close comes first in the expression so that it runs even when ok is false; its own failure
    // counts as well.
    return ::close(fd) == 0 && ok;
}

void rememberRescuedTexts(const SRescueOutcome &outcome)
{
    for (const auto &[entry, more] : {std::pair{kKeptEntry, outcome.kept}, std::pair{kLostEntry, outcome.lost}}) {
        if (more.isEmpty())
            continue;
        // New names go after those already stored, so an earlier list not yet told to the user is
        // kept.
        QStringList all = profileList(entry);
        all << more;
        writeProfileString(kSection, entry, all.join(u'\n'));
    }
}

bool recordRescuedTexts(const SRescueOutcome &outcome, const SRescuePlaces &places)
{
    // With nothing to tell there is no list file to make, and that counts as success.
    if (outcome.empty())
        return true;
    QByteArray lines;
    for (const QString &p : outcome.kept)
        lines += (kKeptTag + p + u'\n').toUtf8();
    for (const QString &n : outcome.lost)
        lines += (kLostTag + n + u'\n').toUtf8();
    const QString profileFolder = places.profileFolder.isEmpty() ? QString() : rescueFolderIn(places.profileFolder);
    for (const QString &folder : ownFolders(places)) {
        if (!privateFolder(folder, folder == profileFolder))
            continue;
        const QString path = QDir(folder).filePath(kRecordName);
        // O_APPEND puts the lines after those of an earlier signal that no start has taken yet.
        const int fd =
            ::open(nativePath(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            continue;
        // The size before writing is the point to cut back to on failure, and 0 marks a list with
        // no earlier lines to keep.
        struct stat before {};
        const bool had = ::fstat(fd, &before) == 0;
        const bool ok = had && writeAllTo(fd, lines) && ::fsync(fd) == 0;
        // A line cut short by a full disk would name the wrong file.
        if (!ok && had)
            (void)!::ftruncate(fd, before.st_size);
        ::close(fd);
        // If only the folder sync fails, lines added to an older list stay there and the next
        // folder gets them as well; addUnique drops the repeats on reading.
        if (ok && syncFolder(folder))
            return true;
        if (had && before.st_size == 0)
            ::unlink(nativePath(path).constData());
    }
    return false;
}

SRescueOutcome takeRescuedTexts(const SRescuePlaces &places)
{
    SRescueOutcome out;
    out.kept = profileList(kKeptEntry);
    out.lost = profileList(kLostEntry);
    // Once the entries are removed, the returned outcome is the only copy of the list, so the
    // caller has to show it or store it again.
    if (!out.empty()) {
        removeProfileEntry(kSection, kKeptEntry);
        removeProfileEntry(kSection, kLostEntry);
    }
    // Every folder is read, not just the first with a list, since different signals may have found
    // different folders usable.
    for (const QString &folder : ownFolders(places)) {
        // Only a list the program wrote: in a folder no one else may write.
        QFile record(QDir(folder).filePath(kRecordName));
        if (!isPrivateFolder(folder) || QFileInfo(record.fileName()).isSymLink()
            || !record.open(QIODevice::ReadOnly))
            continue;
        const QStringList lines = QString::fromUtf8(record.readAll()).split(u'\n', Qt::SkipEmptyParts);
        record.close();
        // Removed once read, so that the next start does not tell the same list again.
        record.remove();
        // A line with neither tag is ignored.
        for (const QString &line : lines) {
            if (line.startsWith(kKeptTag))
                addUnique(out.kept, {line.mid(kKeptTag.size())});
            else if (line.startsWith(kLostTag))
                addUnique(out.lost, {line.mid(kLostTag.size())});
        }
    }
    return out;
}

// An empty outcome gives an empty string, so there is then nothing to show.
QString rescuedTextsMessage(const SRescueOutcome &outcome)
{
    QStringList parts;
    if (!outcome.kept.isEmpty())
        parts << QStringLiteral("前回の終了時に保存されていなかった変更を、次のファイルに書き出しました。\n\n")
                     + outcome.kept.join(u'\n');
    if (!outcome.lost.isEmpty())
        parts << QStringLiteral("前回の終了時に保存されていなかった次の文書の変更は、書き出せませんでした。\n\n")
                     + outcome.lost.join(u'\n');
    return parts.join(QStringLiteral("\n\n"));
}

QStringList rescueReportLines(const SRescueOutcome &outcome, const SRescuePlaces &places)
{
    QStringList lines;
    // The closing slash keeps a sibling such as "unsaved-old" from matching as the "unsaved"
    // folder. With no profile folder, every copy is reported.
    const QString first = places.profileFolder.isEmpty() ? QString() : rescueFolderIn(places.profileFolder) + u'/';
    for (const QString &p : outcome.kept)
        if (first.isEmpty() || !p.startsWith(first))
            lines << QStringLiteral("保存されていなかった変更を %1 に書き出しました。").arg(p);
    for (const QString &n : outcome.lost)
        lines << QStringLiteral("%1 の保存されていなかった変更を書き出せませんでした。").arg(n);
    return lines;
}
