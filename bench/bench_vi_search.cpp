// The vi search on a generated 1,000,000-line text against vim: a search
// that finds nothing (it wraps all the way round) and 100,000 n steps. The
// editor side runs the vi engine's keys on the headless harness; the vim
// side runs `vim -es` with `normal` on the same file, and the time vim needs
// to load the file and quit is measured apart and subtracted. Prints both
// figures and their ratio (vim time / our time: above 1 means faster). The
// incremental search is off on both sides, as vim -es -u NONE has it.

#include "vimrun.h"
#include "edit/viharness.h"
#include "settings/globalsettings.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

constexpr int kLines = 1000000;
constexpr int kSteps = 100000;

QByteArray makeText()
{
    QByteArray t;
    t.reserve(kLines * 32);
    for (int i = 0; i < kLines; ++i) {
        t += "line ";
        t += QByteArray::number(i);
        t += (i % 10 == 0) ? " needle here\n" : " plain text\n";
    }
    return t;
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Seconds vim needs for a script on the file (-1 when vim is missing).
double vimSeconds(const QString &file, const QString &normalKeys)
{
    QTemporaryDir d;
    const QString script = d.filePath(QStringLiteral("s.vim"));
    QFile f(script);
    if (!f.open(QIODevice::WriteOnly))
        return -1;
    QByteArray body = "set nocompatible wrapscan noignorecase nohlsearch\n";
    if (!normalKeys.isEmpty())
        body += "exe \"normal " + normalKeys.toUtf8() + "\"\n";
    body += "qa!\n";
    f.write(body);
    f.close();
    QProcess p;
    const auto t0 = std::chrono::steady_clock::now();
    p.start(QStringLiteral("vim"),
            vimBareArgs() << QStringLiteral("-S") << script << file);
    p.closeWriteChannel();
    if (!p.waitForFinished(600000))
        return -1;
    const auto t1 = std::chrono::steady_clock::now();
    return p.exitStatus() == QProcess::NormalExit ? seconds(t0, t1) : -1;
}

void report(const char *what, double ours, double vim)
{
    if (vim >= 0)
        std::printf(
            "%-34s zuno %8.3f s   vim %8.3f s   ratio (vim/zuno) %.2f\n", what, ours, vim, ours > 0 ? vim / ours : 0.0);
    else
        std::printf("%-34s zuno %8.3f s   vim not available\n", what, ours);
}

void searchBench(benchmark::State &state)
{
    const QByteArray bytes = makeText();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("big.txt"));
    {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    const QString text = QStringLiteral("|") + QString::fromLatin1(bytes);
    for (auto _ : state) {
        state.PauseTiming();
        CViHarness h(text);
        h.settings().setEnumByValueName(GE::wrapScan2, QStringLiteral("wrapScan"));
        // As in vim -es: no incremental search while the line is typed (it
        // would search the whole text once per key).
        h.settings().bools[GB::incSearch] = 0;
        state.ResumeTiming();
        // A pattern that is nowhere: the search goes round the whole text.
        auto t0 = std::chrono::steady_clock::now();
        h.keys(QStringLiteral("/nowhere to be found\r"));
        auto t1 = std::chrono::steady_clock::now();
        const double missOurs = seconds(t0, t1);
        // n steps: one match every tenth line.
        h.keys(QStringLiteral("gg/needle\r"));
        t0 = std::chrono::steady_clock::now();
        h.keys(QString::number(kSteps) + QStringLiteral("n"));
        t1 = std::chrono::steady_clock::now();
        const double stepsOurs = seconds(t0, t1);

        state.PauseTiming();
        const double load = vimSeconds(file, QString());
        const double missVim = vimSeconds(file, QStringLiteral("/nowhere to be found\\r"));
        const double stepsVim = vimSeconds(file, QStringLiteral("gg/needle\\r") + QString::number(kSteps) + "n");
        report("search finding nothing (full wrap)", missOurs, missVim >= 0 && load >= 0 ? missVim - load : -1);
        report("100,000 n steps", stepsOurs, stepsVim >= 0 && load >= 0 ? stepsVim - load : -1);
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(searchBench)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
