#pragma once
// What the file system says about a path: whether it is a directory or
// exists, and whether two paths name the same file (their canonical paths
// are equal; for paths that do not exist yet the cleaned absolute paths are
// compared).

#include <QByteArray>
#include <QSet>
#include <QString>

// -1 for an empty path or one that cannot be read, 1 for the root or a
// directory, 0 for anything else.
int queryDirectory(const QString &path);
bool isDirectory(const QString &path);
bool fileExists(const QString &path);
bool isSamePath(const QString &a, const QString &b);
// What isSamePath compares: two non-empty paths are the same path exactly
// when their keys are equal (empty for an empty path). Each key asks the
// file system once; sets and maps of keys find a path among many without a
// comparison per entry.
QString pathIdentityKey(const QString &path);

// Paths found as isSamePath compares them. A path spelled as one of the
// entries is found without asking the file system; another spelling asks
// it for the path and, the first time, for every entry.
class CPathSet {
public:
    void insert(const QString &path);
    bool contains(const QString &path) const;

private:
    QSet<QString> m_spellings;
    mutable QSet<QString> m_keys;
    mutable bool m_keyed = false;
};

// Narrow forms for the updater: paths in the file-system encoding.
int queryDirectory(const QByteArray &path);
bool isDirectory(const QByteArray &path);
