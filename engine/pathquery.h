#pragma once
// What the file system says about a path: whether it is a directory or
// exists, and whether two paths name the same file (their canonical paths
// are equal; for paths that do not exist yet the cleaned absolute paths are
// compared).

#include <QByteArray>
#include <QString>

// -1 for an empty path or one that cannot be read, 1 for the root or a
// directory, 0 for anything else.
int queryDirectory(const QString &path);
bool isDirectory(const QString &path);
bool fileExists(const QString &path);
bool isSamePath(const QString &a, const QString &b);

// Narrow forms for the updater: paths in the file-system encoding.
int queryDirectory(const QByteArray &path);
bool isDirectory(const QByteArray &path);
