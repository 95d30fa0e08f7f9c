/*
 * Carries one update from start to end: reads the arguments, waits until the editor's process is
 * gone, unpacks the archive, installs it and offers a restart. runUpdater drives these steps in
 * that order, because files may be replaced only after the editor has exited. Dialogue goes
 * through IUpdaterUi and process calls through IUpdaterSystem, so either can be substituted. Once
 * the arguments are parsed, a step that fails removes the archive files before returning 1.
 */
#include "updater/updaterprogram.h"

#include "updater/updaterui.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <csignal>

bool parseUpdaterArguments(const QStringList &args, SUpdaterArguments &out)
{
    if (args.isEmpty() || args.first().isEmpty())
        return false;
    out.archivePath = args.first();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &opt = args[i];
        if (opt == QLatin1String("--chosen-build")) {
            out.chosenBuild = true;
            continue;
        }
        // The options below take a value, so one standing last is dropped.
        if (i + 1 >= args.size())
            break;
        const QString &value = args[i + 1];
        bool ok = false;
        if (opt == QLatin1String("--sha256")) {
            out.sha256 = value;
            ++i;
        } else if (opt == QLatin1String("--wait-pid")) {
            const qint64 pid = value.toLongLong(&ok);
            if (ok && pid > 0)
                out.waitPid = pid;
            ++i;
        } else if (opt == QLatin1String("--max-mib")) {
            const qint64 mib = value.toLongLong(&ok);
            // The upper bound keeps the product at 65536 * 1048576 = 68719476736 bytes, well
            // inside qint64. A rejected value leaves the default but is still consumed.
            if (ok && mib > 0 && mib <= 64 * 1024)
                out.maxPlainBytes = mib * 1024 * 1024;
            ++i;
        }
    }
    return true;
}

bool CUpdaterSystem::processRunning(qint64 pid)
{
    // Signal 0 delivers nothing and only checks the target; EPERM means the process exists but may
    // not be signalled, so it counts as running.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

void CUpdaterSystem::sleepMs(int ms)
{
    QThread::msleep(ulong(ms));
}

bool CUpdaterSystem::startProgram(const QString &absolutePath)
{
    return QProcess::startDetached(absolutePath, {}, QFileInfo(absolutePath).absolutePath());
}

namespace {

bool waitForEditor(qint64 pid, IUpdaterUi &ui, IUpdaterSystem &system)
{
    if (pid <= 0)
        return true;
    for (;;) {
        // One round is 30000 / 100 = 300 polls; Yes starts another full round, while No and Cancel
        // both give up.
        for (int waited = 0; waited < kWaitForEditorMs; waited += 100) {
            if (!system.processRunning(pid))
                return true;
            system.sleepMs(100);
        }
        const QString question =
            QStringLiteral("Zuno (プロセス %1) が終了していません。\r\nリトライしますか？").arg(pid);
        if (ui.ask(question) != IUpdaterUi::Yes)
            return false;
    }
}

}  // namespace

int runUpdater(const QStringList &args, IUpdaterUi &ui, IUpdaterSystem &system)
{
    SUpdaterArguments a;
    if (!parseUpdaterArguments(args, a)) {
        ui.message(QStringLiteral("Usage: znupdate <znXXX.za.gz ファイル名>"));
        return 1;
    }
    ui.message(QStringLiteral("Zuno の自動更新を行います。\r\nZuno がシステムトレイに常駐している場合は、"
                              "トレイから削除してください。"));
    const QString archive = QFileInfo(a.archivePath).absoluteFilePath();
    QString plain, error;
    const auto removeArchives = [&] {
        // While plain is empty the names are not known, and nothing is deleted.
        if (!plain.isEmpty()) {
            QFile::remove(plain);
            QFile::remove(plain + QLatin1String(".gz"));
        }
    };
    if (!waitForEditor(a.waitPid, ui, system)) {
        ui.message(QStringLiteral("Zuno が終了しないため、更新を中止しました。"));
        // decompressArchive has not run to set plain, so it is derived here: "zn12.za.gz" becomes
        // "zn12.za", and removeArchives appends ".gz" again.
        if (QFileInfo(archive).suffix() == QLatin1String("gz"))
            plain = archive.left(archive.size() - 3);
        removeArchives();
        return 1;
    }
    SDecompressOptions options;
    options.sha256 = a.sha256;
    options.maxPlainBytes = a.maxPlainBytes;
    if (!decompressArchive(archive, plain, error, options)) {
        ui.message(error);
        removeArchives();
        return 1;
    }
    if (!extractArchive(plain, error, ui)) {
        ui.message(error);
        removeArchives();
        return 1;
    }
    removeArchives();
    const QString again = QStringLiteral("Zuno を%1の版に更新しました。\r\n再起動しますか？")
                              .arg(a.chosenBuild ? QStringLiteral("指定") : QStringLiteral("最新"));
    if (ui.ask(again) == IUpdaterUi::Yes) {
        QString dir = QFileInfo(archive).absolutePath();
        system.startProgram(dir + QLatin1String("/zuno"));
    }
    return 0;
}
