// The ascending sort command (33221) on a 1,000,000-line file against GNU
// sort ("LC_ALL=C sort -s") and vim ("vim -es -c sort") on the same file in
// one run. Each side reads the file, sorts every line and writes the result
// to a file: ours through a headless text view (the document's text set,
// the command run, the text written as UTF-8); the peers as processes.
// Medians of three runs after one untimed run. The summary checks that the
// three outputs are equal and prints the times and our ratio to each (goal:
// ahead of vim, within 2x of GNU sort).

#include "edit/editops.h"
#include "engine/appservices.h"
#include "engine/editengine.h"
#include "settings/cmdids_edit.h"
#include "view/viewharness.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include "benchstats.h"

namespace {

constexpr int kLines = 1000000;

struct SFiles {
    QTemporaryDir dir;
    QString input;
    QString output[3];
};

SFiles &files()
{
    static SFiles f;
    static bool made = false;
    if (made)
        return f;
    made = true;
    // Lines of words and numbers, some repeated, some differing only in
    // case or by a prefix.
    std::mt19937 rng(33221);
    static const char *words[] = {"alpha",
                                  "Beta",
                                  "gamma",
                                  "delta",
                                  "Epsilon",
                                  "zeta",
                                  "eta",
                                  "theta",
                                  "iota",
                                  "kappa",
                                  "Lambda",
                                  "mu",
                                  "nu",
                                  "xi",
                                  "omicron",
                                  "pi"};
    QByteArray text;
    text.reserve(kLines * 24);
    for (int i = 0; i < kLines; ++i) {
        const int n = std::uniform_int_distribution<int>(1, 3)(rng);
        for (int k = 0; k < n; ++k) {
            text += words[std::uniform_int_distribution<size_t>(0, std::size(words) - 1)(rng)];
            text += ' ';
        }
        text += QByteArray::number(std::uniform_int_distribution<int>(0, 99999)(rng));
        text += '\n';
    }
    f.input = f.dir.filePath(QStringLiteral("lines.txt"));
    for (int i = 0; i < 3; ++i)
        f.output[i] = f.dir.filePath(QStringLiteral("out%1.txt").arg(i));
    QFile out(f.input);
    if (!out.open(QIODevice::WriteOnly))
        std::abort();
    out.write(text);
    return f;
}

// Our phases (load, sort command, save) of each timed run.
std::vector<double> g_phases[3];

double since(std::chrono::steady_clock::time_point &t)
{
    const auto now = std::chrono::steady_clock::now();
    const double s = std::chrono::duration<double>(now - t).count();
    t = now;
    return s;
}

void runOurs()
{
    SFiles &f = files();
    auto t = std::chrono::steady_clock::now();
    // The file is opened and saved the way a document does it.
    CViewHarness view;
    if (!view.engine().loadFile(nullptr, 0, f.input, 0, false))
        std::abort();
    view.mgr().rebuild(true, view.mgr().getWrapWidth(), true, true);
    const double load = since(t);
    CEditOps ops(nullptr, &view.core(), nullptr);
    ops.runEditCommand(ID_SORT_ASCENDING);
    const double sort = since(t);
    if (!view.engine().saveWholeFile(f.output[0], true))
        std::abort();
    const double save = since(t);
    g_phases[0].push_back(load);
    g_phases[1].push_back(sort);
    g_phases[2].push_back(save);
}

void runSort()
{
    SFiles &f = files();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("sort"), {QStringLiteral("-s"), QStringLiteral("-o"), f.output[1], f.input});
    p.waitForFinished(-1);
}

void runVim()
{
    SFiles &f = files();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("vim"),
            {QStringLiteral("-Nes"),
             QStringLiteral("-u"),
             QStringLiteral("NONE"),
             QStringLiteral("-i"),
             QStringLiteral("NONE"),
             QStringLiteral("-c"),
             QStringLiteral("sort"),
             QStringLiteral("-c"),
             QStringLiteral("w! ") + f.output[2],
             QStringLiteral("-c"),
             QStringLiteral("qa!"),
             f.input});
    p.waitForFinished(-1);
}

std::vector<double> g_seconds[3];

void BM_Sort(benchmark::State &state)
{
    const int which = int(state.range(0));
    void (*run)() = which == 0 ? runOurs : which == 1 ? runSort : runVim;
    run();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        run();
        g_seconds[which].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}
BENCHMARK(BM_Sort)->Arg(0)->Arg(1)->Arg(2)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    CNullAppServices services;
    setAppServices(&services);
    if (QStandardPaths::findExecutable(QStringLiteral("vim")).isEmpty()) {
        std::fprintf(stderr, "vim is not installed\n");
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double ours = median(g_seconds[0]), gnu = median(g_seconds[1]), vim = median(g_seconds[2]);
    const SFiles &f = files();
    const QByteArray a = contents(f.output[0]), b = contents(f.output[1]), c = contents(f.output[2]);
    std::printf("\n%-30s %10s %10s %10s %10s %10s\n",
                "1,000,000 lines",
                "ours (s)",
                "sort (s)",
                "vim (s)",
                "ours/sort",
                "ours/vim");
    std::printf("%-30s %10.3f %10.3f %10.3f %10.2f %10.2f\n",
                "read, sort, write",
                ours,
                gnu,
                vim,
                gnu > 0 ? ours / gnu : 0.0,
                vim > 0 ? ours / vim : 0.0);
    std::printf("ours by phase: load %.3f s, sort command %.3f s, save %.3f s\n",
                median(g_phases[0]),
                median(g_phases[1]),
                median(g_phases[2]));
    const bool same = !a.isEmpty() && a == b && a == c;
    std::printf("outputs %s; goal: ours/vim < 1, ours/sort <= 2\n", same ? "equal" : "DIFFER");
    return same ? 0 : 2;
}
