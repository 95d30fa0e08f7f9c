// Ex commands on a generated 1,000,000-line file against vim: load the
// file, run :%s/foo/FOO/g and save; load it, run :g/alpha/d and save. The
// editor side loads and saves through the text engine and types the command
// line into the vi engine on the headless harness; the vim side runs
// `vim -es -u NONE -i NONE` on a copy of the same file. The saved files must
// be byte-identical. Prints both times and their ratio (vim / ours: above 1
// means faster).

#include "edit/viharness.h"
#include "engine/charcode.h"
#include "engine/editengine.h"
#include "view/viewlinemgr.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

constexpr int kLines = 1000000;

QByteArray makeText()
{
    QByteArray t;
    t.reserve(kLines * 40);
    for (int i = 0; i < kLines; ++i) {
        t += "line ";
        t += QByteArray::number(i);
        t += (i % 3 == 0) ? " alpha foo" : " beta";
        t += (i % 5 == 0) ? " foo and foo\n" : " text\n";
    }
    return t;
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Seconds vim needs to run one ex command on the file and write it (-1: no vim).
double vimSeconds(const QString &file, const QString &command)
{
    QProcess p;
    const auto t0 = std::chrono::steady_clock::now();
    p.start(QStringLiteral("vim"),
            {QStringLiteral("-es"),
             QStringLiteral("-u"),
             QStringLiteral("NONE"),
             QStringLiteral("-i"),
             QStringLiteral("NONE"),
             QStringLiteral("-c"),
             command,
             QStringLiteral("-c"),
             QStringLiteral("wq"),
             file});
    if (!p.waitForStarted(10000))
        return -1;
    p.waitForFinished(-1);
    return seconds(t0, std::chrono::steady_clock::now());
}

// Seconds our editor needs to load the file, run the command line and save.
double ourSeconds(const QString &file, const QString &command)
{
    const auto t0 = std::chrono::steady_clock::now();
    CViHarness h;
    CEditEngine &e = h.engine();
    e.noDelayedRead = true;
    if (!e.loadFile(nullptr, 0, file, CharCodeAuto, true))
        return -1;
    h.core().lineMgr->rebuild(false, 0, true, true);
    h.keys(QStringLiteral(":") + command + QStringLiteral("\r"));
    if (!e.saveWholeFile(file, true))
        return -1;
    return seconds(t0, std::chrono::steady_clock::now());
}

void compare(benchmark::State &state, const char *command)
{
    QTemporaryDir dir;
    const QByteArray text = makeText();
    const QString ours = dir.filePath(QStringLiteral("ours.txt")), theirs = dir.filePath(QStringLiteral("vim.txt"));
    double our = 0, vim = 0;
    for (auto _ : state) {
        writeFile(ours, text);
        writeFile(theirs, text);
        our = ourSeconds(ours, QString::fromUtf8(command));
        vim = vimSeconds(theirs, QString::fromUtf8(command));
        state.SetIterationTime(our);
    }
    const bool same = readFile(ours) == readFile(theirs);
    std::printf("%-14s ours %.3f s  vim %.3f s  ratio %.2f  outputs %s\n",
                command,
                our,
                vim,
                our > 0 && vim > 0 ? vim / our : 0.0,
                same ? "identical" : "DIFFER");
    state.counters["vim_s"] = vim;
    state.counters["ratio"] = our > 0 ? vim / our : 0;
    if (!same)
        state.SkipWithError("outputs differ");
}

void BM_SubstituteAll(benchmark::State &state)
{
    compare(state, "%s/foo/FOO/g");
}
void BM_GlobalDelete(benchmark::State &state)
{
    compare(state, "g/alpha/d");
}

}  // namespace

BENCHMARK(BM_SubstituteAll)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlobalDelete)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
