// Ex commands on a generated 1,000,000-line file against vim: load the
// file, run :%s/foo/FOO/g and save; load it, run :g/alpha/d and save. The
// editor side loads and saves through the text engine and types the command
// line into the vi engine on the headless harness; the vim side runs
// `vim -es -u NONE -i NONE` on a copy of the same file. The saved files must
// be byte-identical. Prints both times and their ratio (vim / ours: above 1
// means faster), by the clock and in CPU seconds.

#include "edit/viharness.h"
#include "engine/charcode.h"
#include "engine/editengine.h"
#include "view/viewlinemgr.h"
#include "benchtexts.h"
#include "vimrun.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <sys/resource.h>

namespace {

constexpr int kLines = 1000000;

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// CPU seconds (user and system) of this process.
double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto sec = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return sec(u.ru_utime) + sec(u.ru_stime);
}

// Our phases in seconds: load (with the view's layout), command, save.
struct SPhases {
    double load = 0, command = 0, save = 0;
    double cpu = 0;  // CPU seconds of all three
    double total() const { return load + command + save; }
};

// Seconds our editor needs to load the file, run the command line and save
// (-1: a step failed).
double ourSeconds(const QString &file, const QString &command, SPhases &phases)
{
    const double cpu0 = cpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    CViHarness h;
    CEditEngine &e = h.engine();
    e.setNoDelayedRead(true);
    if (!e.loadFile(nullptr, 0, file, CharCodeAuto, true))
        return -1;
    h.core().lineMgr->rebuild(false, 0, true, true);
    const auto t1 = std::chrono::steady_clock::now();
    h.keys(QStringLiteral(":") + command + QStringLiteral("\r"));
    const auto t2 = std::chrono::steady_clock::now();
    if (!e.saveWholeFile(file, true))
        return -1;
    const auto t3 = std::chrono::steady_clock::now();
    phases.cpu = cpuSeconds() - cpu0;
    phases.load = seconds(t0, t1);
    phases.command = seconds(t1, t2);
    phases.save = seconds(t2, t3);
    return seconds(t0, t3);
}

void compare(benchmark::State &state, const char *command)
{
    QTemporaryDir dir;
    const QByteArray text = makeText(kLines);
    const QString ours = dir.filePath(QStringLiteral("ours.txt")), theirs = dir.filePath(QStringLiteral("vim.txt"));
    double our = 0, vim = 0, vimCpu = 0;
    SPhases phases;
    for (auto _ : state) {
        writeFile(ours, text);
        writeFile(theirs, text);
        our = ourSeconds(ours, QString::fromUtf8(command), phases);
        const SVimRun run = runVimEx(theirs, {QString::fromUtf8(command)}, QStringLiteral("wq"));
        vim = run.seconds;
        vimCpu = run.cpu;
        state.SetIterationTime(our);
    }
    const bool same = readFile(ours) == readFile(theirs);
    // Wall times suffer from whatever else runs; the CPU times less so.
    std::printf("%-14s ours %.3f s (load %.3f, command %.3f, save %.3f)  vim %.3f s  ratio %.2f  |  cpu ours %.3f s"
                "  vim %.3f s  ratio %.2f  outputs %s\n",
                command,
                our,
                phases.load,
                phases.command,
                phases.save,
                vim,
                our > 0 && vim > 0 ? vim / our : 0.0,
                phases.cpu,
                vimCpu,
                phases.cpu > 0 && vimCpu > 0 ? vimCpu / phases.cpu : 0.0,
                same ? "identical" : "DIFFER");
    state.counters["vim_s"] = vim;
    state.counters["ratio"] = our > 0 ? vim / our : 0;
    state.counters["cpu_ratio"] = phases.cpu > 0 ? vimCpu / phases.cpu : 0;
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
