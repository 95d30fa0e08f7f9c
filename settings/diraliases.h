#pragma once
// The directory aliases of a set of global values, for code that needs no
// other part of the values.

#include <QString>

class CGlobalValues;

// The folder of the alias name; false when there is none.
bool lookupDirAlias(const CGlobalValues &values, const QString &name, QString &out);
// How many aliases begin with prefix ("zns" counting the script folder when
// set), out holding the last one's folder.
int matchDirAlias(const CGlobalValues &values, const QString &prefix, QString &out);
// The script folder, which "~zns" names.
QString scriptFolderOf(const CGlobalValues &values);
