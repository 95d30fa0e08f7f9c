#pragma once
// The temporary folder of a fuzz target: targets write files for every
// input, so it lies in memory (/dev/shm) where the system has that.

#include <QDir>
#include <QString>

// The template for QTemporaryDir.
inline QString scratchFolderTemplate()
{
    return QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/zn-fuzz-XXXXXX")
                                                     : QDir::tempPath() + QStringLiteral("/zn-fuzz-XXXXXX");
}
