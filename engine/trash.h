#pragma once
// Moving files to the user's trash as the freedesktop.org trash
// specification lays it out: the home trash ($XDG_DATA_HOME/Trash) for files
// on its filesystem, else the trash at the top of the file's own mount
// ($topdir/.Trash/$uid when the administrator provides a sticky .Trash,
// otherwise $topdir/.Trash-$uid). Each trashed entry gets a unique name in
// "files" and an "info/<name>.trashinfo" record with its URL-escaped
// original path and the deletion time. The entry is renamed, never copied:
// a symbolic link goes as the link, and nothing is ever deleted for good.

#include <QString>

// True when the path now lies in a trash; otherwise false with the file and
// the system's reason in error.
bool moveToTrash(const QString &path, QString *error = nullptr);
// The trash folder a path would go to (empty when none can be used).
QString trashDirectoryFor(const QString &path);
