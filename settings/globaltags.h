#pragma once
// The tags files of a set of global values: the "tags" list, then the
// project folder's own tags file when searchPrjDirTags is on and the list
// does not hold it yet.

#include <QString>
#include <QStringList>

class CGlobalValues;

void tagsFileList(const CGlobalValues &values, QStringList &list, const QString &projectFolder = QString());
// The same list of the process-wide settings (no project folder); false
// before they exist.
bool globalTagsFileList(QStringList &list);
