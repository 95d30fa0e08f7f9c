#pragma once
// Files and directories on disk: their information, creating them, moving
// them to the trash, and listing the entries a wildcard pattern names.
// Names are case-sensitive, also when a pattern lists entries.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

struct SFileInfo {
    bool isDirectory = false;
    bool isReadOnly = false;
    bool isHidden = false;
    bool isSymLink = false;
    qint64 size = 0;
    QDateTime lastWriteTime;
    QDateTime creationTime;
    QDateTime lastAccessTime;
    quint32 permissions = 0;   // QFileDevice::Permissions bits
    quint64 fileIndex = 0;     // inode
    quint64 volumeSerial = 0;  // device
    quint32 linkCount = 0;
};
// False when the file cannot be found.
bool getFileInfo(const QString &path, SFileInfo &info);
quint32 getFileSizeLow(const QString &path);
// False when the path already exists; otherwise creates an empty file.
bool createNewFile(const QString &path);
// True when the directory exists afterwards; false for an empty path.
bool makeDirectories(const QString &path);
// Names are case-sensitive here, so the stored name is the name asked for:
// the path stays unchanged.
void fixFileNameCase(QString &path);
// Moves each path to the freedesktop trash. Nothing is ever deleted for
// good: a path that cannot be moved to the trash stays where it is, the
// result is false and error (when given) names the paths that failed.
bool deleteToRecycleBin(const std::vector<QString> &paths, QString *error = nullptr);
// Appends the full path of every entry the pattern ("dir/pat" or "pat")
// matches, directories included, "." and ".." excluded.
void expandWildcard(std::vector<QString> &out, const QString &pattern);

// One result of a directory search.
struct SFindData {
    QString name;
    bool isDirectory = false;
    bool isReadOnly = false;
    bool isHidden = false;
    qint64 size = 0;
    QDateTime lastWriteTime;
};

// Forward iterator over the entries of a directory that match a wildcard
// pattern ("dir/pat"; a pattern without wildcards names one entry). State 0
// while a result is current, -1 at the end; a default iterator is the end.
class find_file_iterator {
public:
    find_file_iterator() = default;
    explicit find_file_iterator(const QString &pattern);

    find_file_iterator &operator++();
    const SFindData &operator*() const { return m_current; }
    const SFindData *operator->() const { return &m_current; }
    bool operator==(const find_file_iterator &o) const { return m_state == o.m_state; }
    bool operator!=(const find_file_iterator &o) const { return m_state != o.m_state; }
    int state() const { return m_state; }
    void close();

private:
    void fetch();
    int m_state = -1;
    QString m_directory;
    QStringList m_names;
    qsizetype m_next = 0;
    SFindData m_current;
};
