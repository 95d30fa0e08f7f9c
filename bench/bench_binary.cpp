// The binary editor on a 1 GiB file of random bytes, beside the usual tools
// on the same file in the same run:
// - first screen in a fresh process: a program started to open the file and
//   format its first 50 rows as the window does (the text column in the
//   code the view takes from the document), taking turns with `xxd -l 800`
//   (seven rounds, medians): the time inside the process from its start to
//   the formatted screen, and the whole run of the process; the same with
//   the Shift_JIS text column (the code tables of that code built in the
//   process). The program is bench_binary_first, this source built with the
//   objects of the libraries that the binary document's code needs and the
//   shared libraries those use, as a program that shows a binary file would
//   link. The rows "all libraries" start this program instead, which links
//   every library whole as the editor does: what they add is the loading
//   and starting of the editor's libraries, which its start-up pays;
// - first screen in this process: open and format 50 rows, beside
//   `xxd -l 800` and `hexdump -C -n 800` (each a whole process run, medians
//   of five), and the growth of our resident memory against the file size;
//   then again (median of five) once the process has built its code tables;
// - last screen: the 50 rows before the end;
// - a search that finds nothing, beside `LC_ALL=C grep -c -obUaP`;
// - a one-byte edit saved (median of rounds), beside `cp` of the file and
//   `cp` followed by `sync` of the copy (our save ends with an fsync).
// The file is generated in /tmp once and kept (ZN_BENCH_BINARY_FILE names
// another). The summary at the end prints both figures and their ratio.

#include "views/bindoc.h"
#include "views/binhex.h"
#include "views/binviewcore.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// 50 rows from firstRow as the window paints them: the text column in the
// code the view takes from the document, or in textCode when it is given.
QString formatScreen(CBinDoc &doc, quint32 firstRow, int textCode = -1)
{
    IBinViewEnv env;
    CBinViewCore view(&doc, &env);
    view.takeDocumentCode();
    if (textCode >= 0)
        view.textCode = textCode;
    QString all;
    for (quint32 r = 0; r < 50; ++r)
        all += formatRow(doc.buffer, (firstRow + r) * 16, 16, view.textCode);
    return all;
}

// The program started again with "--first-screen PATH TEXTCODE": opens the
// file, formats its first screen and prints the milliseconds from the
// process's start (as near as main comes) to the formatted screen.
int firstScreenChild(int argc, char **argv, const QElapsedTimer &sinceStart)
{
    QCoreApplication app(argc, argv);
    CBinDoc doc;
    if (!doc.onOpenDocument(QString::fromLocal8Bit(argv[2])))
        return 1;
    const QString screen = formatScreen(doc, 0, std::atoi(argv[3]));
    std::printf("%.3f %d\n", sinceStart.nsecsElapsed() / 1e6, int(screen.size()));
    return 0;
}

}  // namespace

#ifndef ZN_BENCH_FIRST_SCREEN_ONLY

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include "benchstats.h"

namespace {

constexpr qint64 kFileSize = qint64(1) << 30;
const std::vector<quint8> kAbsent{0xde, 0xad, 0xbe, 0xef, 0x13, 0x57, 0x9b, 0xdf, 0x02, 0x46};

std::map<std::string, double> g_ours, g_peer;
std::map<std::string, std::string> g_peerName;

QString benchFile()
{
    const QByteArray env = qgetenv("ZN_BENCH_BINARY_FILE");
    return env.isEmpty() ? QStringLiteral("/tmp/zn_bench_binary_1g.bin") : QString::fromLocal8Bit(env);
}

// Random bytes without the absent pattern's first two bytes next to each
// other, so the search really finds nothing.
void ensureFile(const QString &path)
{
    if (QFileInfo(path).size() == kFileSize)
        return;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    std::vector<quint8> block(1 << 20);
    quint64 x = 0x9E3779B97F4A7C15ull;
    for (qint64 done = 0; done < kFileSize; done += qint64(block.size())) {
        for (size_t i = 0; i < block.size(); i += 8) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            for (int k = 0; k < 8; ++k)
                block[i + size_t(k)] = quint8(x >> (8 * k));
        }
        for (size_t i = 0; i + 1 < block.size(); ++i)
            if (block[i] == 0xde && block[i + 1] == 0xad)
                block[i + 1] = 0xac;
        f.write(reinterpret_cast<const char *>(block.data()), qint64(block.size()));
    }
}

qint64 residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong();
    return 0;
}

double runTool(const QString &program, const QStringList &args, const QStringList &env = {})
{
    QProcess p;
    if (!env.isEmpty()) {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (const QString &kv : env)
            e.insert(kv.section(u'=', 0, 0), kv.section(u'=', 1));
        p.setProcessEnvironment(e);
    }
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    p.waitForFinished(-1);
    return t.nsecsElapsed() / 1e6;
}

// One fresh process's first screen: the time inside it and its whole run.
// program: bench_binary_first, or this program.
std::pair<double, double> freshFirstScreen(const QString &program, const QString &path, int textCode)
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(program, {QStringLiteral("--first-screen"), path, QString::number(textCode)});
    p.waitForFinished(-1);
    const double run = t.nsecsElapsed() / 1e6;
    return {QString::fromLatin1(p.readAllStandardOutput()).section(u' ', 0, 0).toDouble(), run};
}

void BM_FirstScreenFreshProcess(benchmark::State &state)
{
    const QString path = benchFile();
    const QString lean = QStringLiteral(ZN_BENCH_BINARY_FIRST);
    const QString self = QCoreApplication::applicationFilePath();
    struct SCase {
        const char *name;
        const QString &program;
        int textCode;  // -1: the one the view takes from the document
    } cases[] = {{"", lean, -1}, {", Shift_JIS column", lean, BinTextSjis}, {", all libraries", self, -1}};
    for (auto _ : state) {
        for (const SCase &c : cases) {
            std::vector<double> inside, run, xxd;
            for (int round = 0; round < 7; ++round) {
                const auto [in, whole] = freshFirstScreen(c.program, path, c.textCode);
                inside.push_back(in);
                run.push_back(whole);
                xxd.push_back(runTool(QStringLiteral("xxd"), {QStringLiteral("-l"), QStringLiteral("800"), path}));
            }
            const std::string inName = std::string("fresh process first screen") + c.name + " (ms)";
            const std::string runName = std::string("fresh process run") + c.name + " (ms)";
            g_ours[inName] = median(inside);
            g_peer[inName] = median(xxd);
            g_peerName[inName] = "xxd -l 800 (whole run)";
            g_ours[runName] = median(run);
            g_peer[runName] = median(xxd);
            g_peerName[runName] = "xxd -l 800 (whole run)";
        }
    }
}

// The medians of five runs of a tool.
double toolMedian(const QString &program, const QStringList &args)
{
    std::vector<double> v;
    for (int i = 0; i < 5; ++i)
        v.push_back(runTool(program, args));
    return median(v);
}

void BM_FirstScreen(benchmark::State &state)
{
    const QString path = benchFile();
    double ms = 0;
    qint64 growth = 0;
    for (auto _ : state) {
        const qint64 before = residentKb();
        QElapsedTimer t;
        t.start();
        CBinDoc doc;
        doc.onOpenDocument(path);
        benchmark::DoNotOptimize(formatScreen(doc, 0));
        ms = t.nsecsElapsed() / 1e6;
        growth = residentKb() - before;
    }
    // Again, five times, with the code tables of the text column already
    // built (the first decode in a process builds them, whatever decodes
    // first); the tools' figures are medians of five runs.
    std::vector<double> built;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        CBinDoc doc;
        doc.onOpenDocument(path);
        benchmark::DoNotOptimize(formatScreen(doc, 0));
        built.push_back(t.nsecsElapsed() / 1e6);
    }
    const double xxd = toolMedian(QStringLiteral("xxd"), {QStringLiteral("-l"), QStringLiteral("800"), path});
    const double hexdump = toolMedian(QStringLiteral("hexdump"),
                                      {QStringLiteral("-C"), QStringLiteral("-n"), QStringLiteral("800"), path});
    g_ours["first screen, tables built (ms)"] = median(built);
    g_peer["first screen, tables built (ms)"] = xxd;
    g_peerName["first screen, tables built (ms)"] = "xxd -l 800";
    g_ours["first screen (ms)"] = ms;
    g_peer["first screen (ms)"] = xxd;
    g_peerName["first screen (ms)"] = "xxd -l 800";
    g_ours["first screen, hexdump (ms)"] = ms;
    g_peer["first screen, hexdump (ms)"] = hexdump;
    g_peerName["first screen, hexdump (ms)"] = "hexdump -C -n 800";
    g_ours["RSS growth (% of file)"] = 100.0 * double(growth) * 1024 / double(kFileSize);
    g_peer["RSS growth (% of file)"] = 5.0;
    g_peerName["RSS growth (% of file)"] = "goal";
    state.counters["ms"] = ms;
}

void BM_LastScreen(benchmark::State &state)
{
    CBinDoc doc;
    doc.onOpenDocument(benchFile());
    double ms = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(formatScreen(doc, doc.rowCount() - 50));
        ms = t.nsecsElapsed() / 1e6;
    }
    g_ours["last screen (ms)"] = ms;
    state.counters["ms"] = ms;
}

void BM_SearchNothing(benchmark::State &state)
{
    CBinDoc doc;
    doc.onOpenDocument(benchFile());
    double ms = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(doc.buffer.findForward(kAbsent, 0, doc.buffer.size()));
        ms = t.nsecsElapsed() / 1e6;
    }
    QString pattern;
    for (quint8 b : kAbsent)
        pattern += QStringLiteral("\\x%1").arg(b, 2, 16, QLatin1Char('0'));
    g_ours["search, nothing found (ms)"] = ms;
    g_peer["search, nothing found (ms)"] =
        runTool(QStringLiteral("grep"),
                {QStringLiteral("-c"), QStringLiteral("-obUaP"), pattern, benchFile()},
                {QStringLiteral("LC_ALL=C")});
    g_peerName["search, nothing found (ms)"] = "LC_ALL=C grep -c -obUaP";
    state.counters["ms"] = ms;
}

// Rounds of: cp of the file, then sync of that copy, then a one-byte edit of
// the copy saved by us (which, like cp, does not wait for the disk), then an
// untimed sync of the saved file and a pause, so that each round starts with
// nothing of the last one still being written or freed. The medians of the
// rounds are reported (ZN_BENCH_ROUNDS, 3 by default).
void BM_SaveOneByteEdit(benchmark::State &state)
{
    const QString copy = benchFile() + QStringLiteral(".edit");
    const int asked = qEnvironmentVariableIntValue("ZN_BENCH_ROUNDS");
    const int rounds = asked > 0 ? asked : 3;
    std::vector<double> ours, cp, cpSync;
    for (auto _ : state) {
        for (int r = 0; r < rounds; ++r) {
            QFile::remove(copy);
            const double cpMs = runTool(QStringLiteral("cp"), {benchFile(), copy});
            cp.push_back(cpMs);
            cpSync.push_back(cpMs + runTool(QStringLiteral("sync"), {copy}));
            CBinDoc doc;
            doc.onOpenDocument(copy);
            QElapsedTimer t;
            t.start();
            doc.buffer.replaceByte(doc.buffer.size() / 2, 0x55);
            doc.setModifiedFlag(true);
            doc.onSaveDocument(copy);
            ours.push_back(t.nsecsElapsed() / 1e6);
            std::printf("round %d: saved in %.0f ms, cp %.0f ms\n", r + 1, ours.back(), cp.back());
            runTool(QStringLiteral("sync"), {copy});
            QThread::sleep(1);
        }
    }
    QFile::remove(copy);
    g_ours["1-byte edit saved (ms)"] = median(ours);
    g_peer["1-byte edit saved (ms)"] = median(cp);
    g_peerName["1-byte edit saved (ms)"] = "cp";
    g_ours["1-byte edit saved, synced (ms)"] = median(ours);
    g_peer["1-byte edit saved, synced (ms)"] = median(cpSync);
    g_peerName["1-byte edit saved, synced (ms)"] = "cp + sync of the copy";
    state.counters["ms"] = median(ours);
}

}  // namespace

BENCHMARK(BM_FirstScreenFreshProcess)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstScreen)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LastScreen)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchNothing)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveOneByteEdit)->Iterations(1)->Unit(benchmark::kMillisecond);

#endif

int main(int argc, char **argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    if (argc == 4 && std::strcmp(argv[1], "--first-screen") == 0)
        return firstScreenChild(argc, argv, sinceStart);
#ifdef ZN_BENCH_FIRST_SCREEN_ONLY
    std::fprintf(stderr, "usage: %s --first-screen PATH TEXTCODE\n", argv[0]);
    return 2;
#else
    QCoreApplication app(argc, argv);
    ensureFile(benchFile());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\n%-50s %12s %12s %8s  %s\n", "measure", "zuno", "peer", "ratio", "peer");
    for (const auto &[name, ours] : g_ours) {
        const auto peer = g_peer.find(name);
        if (peer == g_peer.end()) {
            std::printf("%-50s %12.2f\n", name.c_str(), ours);
            continue;
        }
        std::printf("%-50s %12.2f %12.2f %8.2f  %s\n",
                    name.c_str(),
                    ours,
                    peer->second,
                    peer->second > 0 ? ours / peer->second : 0.0,
                    g_peerName[name].c_str());
    }
    return 0;
#endif
}
