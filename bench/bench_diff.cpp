// Our line diff against GNU diff ("diff --minimal") on the same pair of
// 100,000-line files in one run: the second file is the first with about
// 1,000 random line edits (changed, inserted and deleted lines). Ours loads
// both files, compares them and writes the normal-diff listing into memory;
// GNU diff writes its listing to a pipe. Each runs once untimed, then nine
// rounds take turns (ours, diff, ours, diff ...); medians of the rounds. The
// summary checks that both find the same distance D (the
// number of "<" and ">" lines) and prints both times and their ratio
// (goal: ours / diff --minimal <= 1.5).

#include "engine/appservices.h"
#include "engine/charcode.h"
#include "engine/editengine.h"
#include "search/linediff.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include "benchstats.h"

namespace {

constexpr int kLines = 100000;
constexpr int kEdits = 1000;

struct SPair {
    QTemporaryDir dir;
    QString first, second;
};

QByteArray randomLine(std::mt19937 &rng)
{
    static const char *words[] = {"int",
                                  "return",
                                  "value",
                                  "if",
                                  "for",
                                  "(i = 0;",
                                  "{",
                                  "}",
                                  "x",
                                  "count++;",
                                  "const",
                                  "auto",
                                  "std::vector<int>",
                                  "// comment",
                                  "buffer",
                                  "size_t",
                                  "else"};
    QByteArray line(std::uniform_int_distribution<int>(0, 3)(rng) * 4, ' ');
    const int n = std::uniform_int_distribution<int>(0, 8)(rng);
    for (int i = 0; i < n; ++i) {
        line += words[std::uniform_int_distribution<size_t>(0, std::size(words) - 1)(rng)];
        line += ' ';
    }
    line += QByteArray::number(std::uniform_int_distribution<int>(0, 99999)(rng));
    return line + '\n';
}

const SPair &pair()
{
    static SPair p;
    static bool made = false;
    if (made)
        return p;
    made = true;
    std::mt19937 rng(20240506);
    std::vector<QByteArray> a;
    a.reserve(kLines);
    for (int i = 0; i < kLines; ++i)
        a.push_back(randomLine(rng));
    std::vector<QByteArray> b = a;
    for (int e = 0; e < kEdits; ++e) {
        const size_t at = std::uniform_int_distribution<size_t>(0, b.size() - 1)(rng);
        switch (std::uniform_int_distribution<int>(0, 2)(rng)) {
        case 0:
            b[at] = randomLine(rng);
            break;
        case 1:
            b.insert(b.begin() + std::ptrdiff_t(at), randomLine(rng));
            break;
        default:
            b.erase(b.begin() + std::ptrdiff_t(at));
            break;
        }
    }
    p.first = p.dir.filePath(QStringLiteral("a.txt"));
    p.second = p.dir.filePath(QStringLiteral("b.txt"));
    for (const auto &[path, lines] : {std::pair{p.first, &a}, std::pair{p.second, &b}}) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            std::abort();
        for (const QByteArray &l : *lines)
            f.write(l);
    }
    return p;
}

// The "<" and ">" lines of a listing.
int distanceOf(const QString &listing)
{
    int d = 0;
    for (qsizetype i = 0; i < listing.size(); i = listing.indexOf(u'\n', i) + 1) {
        if (listing[i] == u'<' || listing[i] == u'>')
            ++d;
        if (listing.indexOf(u'\n', i) < 0)
            break;
    }
    return d;
}

// Seconds of the three steps of our last run: load, diff, listing.
double g_steps[3];

QString runOurs()
{
    const SPair &p = pair();
    using clock = std::chrono::steady_clock;
    const auto t0 = clock::now();
    CEditEngine a, b;
    a.resetAndLoad(nullptr, p.first, CharCodeAuto);
    b.resetAndLoad(nullptr, p.second, CharCodeAuto);
    const auto t1 = clock::now();
    bool tooMany = false;
    SDiffMatch *list = diffDocuments(0, a, b, tooMany);
    const auto t2 = clock::now();
    QString listing;
    writeDocumentDiffListing(list, a, b, [&](QStringView t) { listing += t; });
    freeDiffMatchList(list);
    const auto t3 = clock::now();
    g_steps[0] = std::chrono::duration<double>(t1 - t0).count();
    g_steps[1] = std::chrono::duration<double>(t2 - t1).count();
    g_steps[2] = std::chrono::duration<double>(t3 - t2).count();
    return listing;
}

QString runGnu()
{
    const SPair &p = pair();
    QProcess diff;
    diff.start(QStringLiteral("diff"), {QStringLiteral("--minimal"), p.first, p.second});
    diff.waitForFinished(-1);
    return QString::fromUtf8(diff.readAllStandardOutput());
}

std::vector<double> g_seconds[2];
int g_distance[2] = {-1, -1};

void BM_Diff(benchmark::State &state)
{
    const int which = int(state.range(0));
    auto run = which == 0 ? runOurs : runGnu;
    QString listing;
    if (state.range(1) == 0)
        listing = run();  // the first round warms the files and the code
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        listing = run();
        g_seconds[which].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    g_distance[which] = distanceOf(listing);
    state.counters["D"] = g_distance[which];
}
// Nine rounds of ours and GNU diff in turns.
BENCHMARK(BM_Diff)
    ->Apply([](benchmark::internal::Benchmark *b) {
        registerInTurns(1, 2, 9, [&](int engine, int, int round) { b->Args({engine, round}); });
    })
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    CNullAppServices services;
    setAppServices(&services);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double ours = median(g_seconds[0]), gnu = median(g_seconds[1]);
    std::printf("\n%-34s %10s %10s %8s\n", "100,000 lines, ~1,000 edits", "ours (s)", "diff (s)", "ratio");
    std::printf("%-34s %10.3f %10.3f %8.2f\n", "load, diff, listing", ours, gnu, gnu > 0 ? ours / gnu : 0.0);
    std::printf("ours, last run: load %.3f s, diff %.3f s, listing %.3f s\n", g_steps[0], g_steps[1], g_steps[2]);
    std::printf("D: ours %d, diff --minimal %d%s; goal: ratio <= 1.5\n",
                g_distance[0],
                g_distance[1],
                g_distance[0] == g_distance[1] ? "" : "  MISMATCH");
    return g_distance[0] == g_distance[1] && g_distance[0] > 0 ? 0 : 2;
}
