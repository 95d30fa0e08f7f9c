#pragma once
// The parts of a path name: its directory, parent, file name and extension.
// "/" is the only separator and "\" an ordinary name character; there are
// no drive letters.

#include <QByteArray>
#include <QString>

// The directory of a path: the path itself (with "/" appended) when it is
// the root or an existing directory, else the part up to its last "/";
// unless keepTrailingSeparator one final "/" is removed (the root "/" stays).
void getDirectoryPart(const QString &path, QString &out, bool keepTrailingSeparator);
// The parent directory with its trailing "/" ("/a/b" and "/a/b/" give
// "/a/"); false with out empty for the root; a bare name gives true with an
// empty out.
bool getParentDir(const QString &path, QString &out);
// Extension of the file name without its dot; empty when there is none.
void getExtension(const QString &path, QString &out);
void splitFileName(const QString &path, QString &base, QString &extension);
// File name with extension; the whole path when it has no "/".
void getFileName(const QString &path, QString &out);
// Always 0: there are no drives.
char16_t getDriveLetter(const QString &path);
// Adds "." and the extension when the path has none.
void addDefaultExtension(QString &path, const QString &extension);
// Copies the part after the last "/" into buffer (at most size units with
// the NUL). With no buffer returns the size needed including the NUL, else 0.
int copyFileNamePart(const QString &path, char16_t *buffer, int size);
// Last unit is "/".
bool endsWithSeparator(const QString &s);

// Narrow forms for the updater: paths in the file-system encoding.
void getExtension(const QByteArray &path, QByteArray &out);
void getDirectoryPart(const QByteArray &path, QByteArray &out, bool keepTrailingSeparator);
