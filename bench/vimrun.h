// One run of vim in ex mode for the benchmarks that compare with it:
// `vim -es -u NONE -i NONE -N`, each command given with -c, on one file.
// Where /usr/bin/time is installed vim runs under it and the run's CPU
// seconds and peak resident size are vim's own (the rusage of this
// process's children would count whatever else it has forked); without it
// the CPU seconds come from the children's rusage and the peak is unknown.
//
// vim's peak resident size is that of the whole run: the buffer lives in
// its memory file, all in memory while 'maxmem' (half of the machine's
// memory by default) allows it, and the undo information of a command
// comes on top.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/resource.h>

#include <chrono>

// The files a comparison writes for vim and reads back from it (and from us).
inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct SVimRun {
    double seconds = -1;    // wall-clock time; -1: vim did not run (or was stopped at its time limit)
    bool timedOut = false;  // stopped after the run's time limit
    double cpu = 0;         // user and system seconds
    long peakKb = -1;       // peak resident size; -1: not known
    bool ok() const { return seconds >= 0; }
};

namespace vimrun {

inline double childrenCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    const auto sec = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return sec(u.ru_utime) + sec(u.ru_stime);
}

}  // namespace vimrun

// vim in ex mode without any rc file, viminfo or vi compatibility: the
// peer as every benchmark runs it.
inline QStringList vimBareArgs()
{
    return {QStringLiteral("-es"), QStringLiteral("-u"), QStringLiteral("NONE"),
            QStringLiteral("-i"),  QStringLiteral("NONE"), QStringLiteral("-N")};
}

// Runs the commands on the file, then `last` (qa! leaves the file as it is).
// A run still going after limitSeconds (0: no limit) is stopped. The
// commands of `beforeLoad` run before the file is read (--cmd).
inline SVimRun runVimEx(const QString &file, const QStringList &commands, const QString &last = QStringLiteral("qa!"),
                        double limitSeconds = 0, const QStringList &beforeLoad = QStringList())
{
    static const bool timed = QFileInfo(QStringLiteral("/usr/bin/time")).isExecutable();
    QStringList args = vimBareArgs();
    for (const QString &c : beforeLoad)
        args << QStringLiteral("--cmd") << c;
    for (const QString &c : commands)
        args << QStringLiteral("-c") << c;
    args << QStringLiteral("-c") << last << file;
    QString program = QStringLiteral("vim");
    if (limitSeconds > 0) {
        // coreutils' timeout stops vim itself (a signal to /usr/bin/time
        // would leave vim running).
        args = QStringList{QStringLiteral("--signal=KILL"), QString::number(limitSeconds), program} + args;
        program = QStringLiteral("timeout");
    }
    if (timed) {
        args = QStringList{QStringLiteral("-f"), QStringLiteral("%U %S %M"), program} + args;
        program = QStringLiteral("/usr/bin/time");
    }
    SVimRun r;
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    const double cpu0 = vimrun::childrenCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return r;
    p.waitForFinished(-1);
    // timeout's status when it stopped vim (with KILL, 128 + 9).
    if (limitSeconds > 0 && (p.exitCode() == 124 || p.exitCode() == 137)) {
        r.timedOut = true;
        // The stopped vim left its swap file, which would stop the next
        // run on the file at its question.
        const QFileInfo fi(file);
        QFile::remove(fi.path() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".swp"));
        return r;
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.cpu = vimrun::childrenCpuSeconds() - cpu0;
    if (timed) {
        // time's line is the last of the standard error.
        const QList<QByteArray> lines = p.readAllStandardError().trimmed().split('\n');
        const QList<QByteArray> f = lines.isEmpty() ? QList<QByteArray>() : lines.last().simplified().split(' ');
        if (f.size() == 3) {
            r.cpu = f[0].toDouble() + f[1].toDouble();
            r.peakKb = f[2].toLong();
        }
    }
    return r;
}
