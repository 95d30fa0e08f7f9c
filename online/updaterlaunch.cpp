/*
 * Checks that the updater can be run, builds its argument list and starts it detached, so that it
 * lives on after this process ends.
 */
#include "online/updaterlaunch.h"

#include "engine/effectgate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

bool launchUpdater(const QString &programDir, const QString &archivePath, const QString &sha256, qint64 maxMiB,
                   bool chosenBuild)
{
    // A relative directory would depend on the current one, so it is refused.
    if (!QDir::isAbsolutePath(programDir))
        return false;
    const QString program = QDir(programDir).absoluteFilePath(QStringLiteral("znupdate"));
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable() || !effectAllowed(EEffect::Program, program))
        return false;
    // The archive path is made absolute because the updater starts in programDir, where a relative
    // path would point elsewhere.
    QStringList args{QFileInfo(archivePath).absoluteFilePath(),
                           QStringLiteral("--sha256"),
                           sha256,
                           QStringLiteral("--wait-pid"),
                           QString::number(QCoreApplication::applicationPid()),
                           QStringLiteral("--max-mib"),
                           QString::number(maxMiB)};
    if (chosenBuild)
        args << QStringLiteral("--chosen-build");
    return QProcess::startDetached(program, args, programDir);
}
