#pragma once
// The forms of a path name: absolute against a base or the current
// directory, with or without its final "/", and the tests of its form.
//
// Path policy (Linux): "/" is the only separator; "\" is an ordinary name
// character. Names are case-sensitive and there are no drive letters or UNC
// server roots: isUncPath is always false. "/" is the one root.

#include <QByteArray>
#include <QDir>
#include <QString>

void getCurrentDir(QString &out);
QString getCurrentDir();
// Adds or removes a final "/" (the root "/" keeps it); empty stays empty.
void normalizePath(QString &path, bool trailingSlash);
// The path made absolute against base (the current directory when base is
// empty): "." gives base, ".." its parent, a leading "./" is dropped and each
// leading "../" moves the base up one level; an absolute path is kept.
void makeFullPath(QString &out, const QString &path, const QString &base = QString());
QString makeFullPath(const QString &path, const QString &base = QString());
bool isAbsolutePath(const QString &path);
bool isUncPath(const QString &path);
bool isUncServerRoot(const QString &path);
bool isRootPath(const QString &path);

// Narrow forms for the updater: paths in the file-system encoding.
bool isRootPath(const QByteArray &path);
void normalizePath(QByteArray &path, bool trailingSlash);
