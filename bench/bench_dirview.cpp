// The directory view against the shell tools on the same input in one run:
// reading and listing a folder of 10,000 and 100,000 files (readPane, the
// entry sort and the fill of the pane's rows) beside "ls -l" with the same
// date format writing into a pipe, and copying a 1 GB tree (CFileOperation)
// beside "cp -r". A warm cache (one untimed run first), medians of three
// (for the copies the fastest of seven rounds in alternating order);
// the summary prints both figures and their ratio. Goals: listing at most
// 2x ls, copying at most 1.2x cp. ZN_BENCH_DIR names the folder the
// fixtures go to (default the temporary folder).

#include "views/dirdoc.h"
#include "views/dirpane.h"
#include "views/fileoperation.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <unistd.h>
#include <vector>

namespace {

QString benchBase()
{
    const char *env = std::getenv("ZN_BENCH_DIR");
    return env ? QString::fromLocal8Bit(env) : QDir::tempPath();
}

QTemporaryDir &scratch()
{
    static QTemporaryDir dir(benchBase() + QStringLiteral("/zn-bench-dirview-XXXXXX"));
    return dir;
}

QString folderOf(int files)
{
    const QString path = scratch().filePath(QStringLiteral("list%1").arg(files));
    if (!QDir(path).exists()) {
        QDir().mkpath(path);
        for (int i = 0; i < files; ++i) {
            QFile f(path + QStringLiteral("/file-%1.%2").arg(i, 6, 10, QChar(u'0')).arg(i % 7 ? "txt" : "cpp"));
            if (f.open(QIODevice::WriteOnly))
                f.write(QByteArray(i % 100, 'x'));
        }
        for (int i = 0; i < files / 100; ++i)
            QDir().mkdir(path + QStringLiteral("/dir-%1").arg(i));
    }
    return path;
}

// 64 files of 16 MiB in two folders.
QString copySource()
{
    const QString path = scratch().filePath(QStringLiteral("tree"));
    if (!QDir(path).exists()) {
        QByteArray block(1 << 20, '\0');
        for (int i = 0; i < block.size(); ++i)
            block[i] = char((i * 131 + 7) & 0xFF);
        for (int i = 0; i < 64; ++i) {
            const QString dir = path + QStringLiteral("/part%1").arg(i % 2);
            QDir().mkpath(dir);
            QFile f(dir + QStringLiteral("/blob%1.bin").arg(i));
            if (f.open(QIODevice::WriteOnly))
                for (int k = 0; k < 16; ++k)
                    f.write(block);
        }
    }
    return path;
}

std::map<std::string, double> &results()
{
    static std::map<std::string, double> r;
    return r;
}

template <typename F> double medianSeconds(F &&run)
{
    run();
    std::vector<double> t;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        t.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(t.begin(), t.end());
    return t[1];
}

void listOurs(benchmark::State &state)
{
    const QString dir = folderOf(int(state.range(0)));
    int rows = 0;
    for (auto _ : state) {
        const double s = medianSeconds([&] {
            CDirDoc doc;
            CDirPane pane(&doc, 0, nullptr);
            doc.setPaneDir(0, dir);
            doc.readPane(0);
            doc.sortPane(0);
            pane.fillList(false);
            rows = pane.rowCount();
        });
        state.SetIterationTime(s);
        results()["ours " + std::to_string(state.range(0))] = s;
    }
    state.counters["rows"] = rows;
}

void listLs(benchmark::State &state)
{
    const QString dir = folderOf(int(state.range(0)));
    qint64 bytes = 0;
    for (auto _ : state) {
        const double s = medianSeconds([&] {
            QProcess ls;
            ls.start(QStringLiteral("ls"),
                     {QStringLiteral("-l"), QStringLiteral("--time-style=+%Y/%m/%d %H:%M:%S"), dir});
            ls.waitForFinished(-1);
            bytes = ls.readAllStandardOutput().size();
        });
        state.SetIterationTime(s);
        results()["ls " + std::to_string(state.range(0))] = s;
    }
    state.counters["bytes"] = double(bytes);
}

// One timed copy into an emptied folder; the old copy is removed and every
// dirty page written back before the clock starts, and written back again
// after it stops (untimed), so neither side pays for the other's writeback.
double timedCopy(const QString &src, bool ours)
{
    const QString dest = scratch().filePath(ours ? QStringLiteral("ours") : QStringLiteral("theirs"));
    removeTree(dest);
    QDir().mkpath(dest);
    ::sync();
    const auto start = std::chrono::steady_clock::now();
    if (ours) {
        CFileOperation op;
        if (!op.copy({src}, dest))
            std::fprintf(stderr, "copy failed: %s\n", qPrintable(op.errorString()));
    } else {
        QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), src, dest});
    }
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::sync();
    // Both copies must be whole to count.
    qint64 want = 0, wantEntries = 0, got = 0, gotEntries = 0;
    treeSize(src, want, wantEntries);
    treeSize(dest + u'/' + QDir(src).dirName(), got, gotEntries);
    if (got != want || gotEntries != wantEntries) {
        std::fprintf(stderr, "%s copy incomplete: %lld of %lld bytes\n", ours ? "our" : "cp", got, want);
        std::exit(1);
    }
    return t;
}

// Both copies in one run, in alternating order: one untimed round, then
// seven timed ones. The machine's other work only ever adds time, so the
// fastest round of each is the figure compared; the medians are printed
// beside them.
void copyBoth(benchmark::State &state)
{
    const QString src = copySource();
    for (auto _ : state) {
        timedCopy(src, true);
        timedCopy(src, false);
        std::vector<double> ours, cp;
        for (int round = 0; round < 7; ++round) {
            const bool oursFirst = round % 2 == 0;
            (oursFirst ? ours : cp).push_back(timedCopy(src, oursFirst));
            (oursFirst ? cp : ours).push_back(timedCopy(src, !oursFirst));
        }
        std::sort(ours.begin(), ours.end());
        std::sort(cp.begin(), cp.end());
        results()["copy ours"] = ours.front();
        results()["copy cp"] = cp.front();
        results()["copy ours median"] = ours[3];
        results()["copy cp median"] = cp[3];
        state.SetIterationTime(ours.front());
        state.counters["cp_ms"] = cp.front() * 1000;
    }
}

}  // namespace

BENCHMARK(listOurs)->Arg(10000)->Arg(100000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(listLs)->Arg(10000)->Arg(100000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(copyBoth)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto &r = results();
    auto ratio = [&](const char *what, const std::string &a, const std::string &b, double goal) {
        if (r.count(a) && r.count(b) && r[b] > 0)
            std::printf("%-22s ours %9.1f ms  peer %9.1f ms  ratio %.2f (goal <= %.1f)\n",
                        what,
                        r[a] * 1000,
                        r[b] * 1000,
                        r[a] / r[b],
                        goal);
    };
    std::printf("\n");
    ratio("list 10,000 vs ls -l", "ours 10000", "ls 10000", 2.0);
    ratio("list 100,000 vs ls -l", "ours 100000", "ls 100000", 2.0);
    ratio("copy 1 GB vs cp -r", "copy ours", "copy cp", 1.2);
    ratio("  (medians)", "copy ours median", "copy cp median", 1.2);
    return 0;
}
