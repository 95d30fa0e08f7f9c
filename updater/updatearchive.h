#pragma once
// Update archives and their installation.
//
// Compressed form: a gzip file "zn<build>.za.gz". Plain form (the same name
// without ".gz"): records back to back, each
//     4 bytes   data size N, unsigned little-endian
//     L + 1     file name (CP932, "\" separates folders), ended by a NUL
//     N         the file's contents
// Names are relative to the folder of the archive (the program folder).
//
// Contract of the installer:
//   - every record is checked before anything is written: it lies wholly
//     inside the file (64-bit arithmetic), its name decodes and is relative
//     ("\" read as "/"; no empty, "." or ".." component, no leading "/" or
//     drive letter), each existing parent, canonicalised, lies inside the
//     program folder, and no two records name one file;
//   - each file is written as "<name>.new" (exclusive, not through a link)
//     and synced; then in turn "<name>" becomes "<name>.old" and "<name>.new"
//     becomes "<name>"; any failure renames everything back and removes what
//     was created (files and folders), so the folder is as it was;
//   - after success the ".old" files are removed;
//   - an existing file keeps its mode; a new one gets 0644, or 0755 when it
//     is an ELF file or is named "zuno" or "znupdate".

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class IUpdaterUi;

// Default bound of the plain archive's size.
inline constexpr qint64 kDefaultPlainArchiveLimit = qint64(512) * 1024 * 1024;

// The lowercase hexadecimal SHA-256 of a file; empty when it cannot be read.
QString fileSha256(const QString &path);
// A digest argument: 64 hexadecimal digits (either case).
bool isSha256Text(const QString &text);

struct SDecompressOptions {
    QString sha256;  // expected digest of the compressed archive; empty refuses
    qint64 maxPlainBytes = kDefaultPlainArchiveLimit;
};

// Checks the digest and the gzip header of the archive and streams its
// content into the plain archive beside it (never more than the limit).
// plainPath is set as soon as it is known (also on a later failure);
// error receives the message to show.
bool decompressArchive(const QString &archivePath, QString &plainPath, QString &error,
                       const SDecompressOptions &options);

struct SArchiveRecord {
    QString name;  // relative, "/" separated
    quint64 dataOffset = 0;
    quint32 size = 0;
};

// Walks the records of a plain archive of fileSize bytes read through readAt
// (offset, buffer, length → bytes read, -1 on error) and checks each one's
// bounds and name. False with the message on the first fault.
using ArchiveReader = std::function<qint64(quint64 offset, char *buffer, qint64 length)>;
bool scanArchive(const ArchiveReader &readAt, quint64 fileSize, std::vector<SArchiveRecord> &records, QString &error);

// A record name made relative and "/" separated; false (with the message)
// when it cannot be written below the program folder.
bool normalizeRecordName(const QByteArray &raw, QString &name, QString &error);

// Installs a plain archive into its folder (see the contract above).
class CUpdateInstaller {
public:
    CUpdateInstaller(const QString &plainPath, IUpdaterUi &ui);

    // Replaces rename(2) for tests that inject a failure.
    std::function<int(const char *from, const char *to)> renameFunction;

    bool install(QString &error);
    const std::vector<SArchiveRecord> &records() const { return m_records; }

private:
    struct SPlan {
        QString target;    // absolute path of the file
        QByteArray local;  // the same in the file system's encoding
        bool existed = false;
        unsigned mode = 0644;
        bool newWritten = false;
        bool movedAside = false;
        bool movedIn = false;
    };
    bool plan(int fd, QString &error);
    bool writeNewFiles(int fd, QString &error);
    bool swap(QString &error);
    void rollBack();
    bool createParents(const QString &relativeName, QString &error);

    QString m_plainPath;
    QString m_base;  // canonical program folder, no final "/"
    IUpdaterUi &m_ui;
    std::vector<SArchiveRecord> m_records;
    std::vector<SPlan> m_plans;
    std::vector<QByteArray> m_createdDirs;  // in creation order
};

// Installs the plain archive with CUpdateInstaller; error receives the
// message to show.
bool extractArchive(const QString &plainPath, QString &error, IUpdaterUi &ui);
