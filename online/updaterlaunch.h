#pragma once
// Starting the updater program "znupdate" that lies beside the editor.

#include <QString>

// Starts programDir + "/znupdate" by its absolute path (never through PATH)
// with the argument list: the archive path, "--sha256" and the digest,
// "--wait-pid" and this process's id, "--max-mib" and the size bound, and
// "--chosen-build" when the user named the build. The updater is not waited
// for. False when it could not be started.
bool launchUpdater(const QString &programDir, const QString &archivePath, const QString &sha256, qint64 maxMiB,
                   bool chosenBuild = false);
