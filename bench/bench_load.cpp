// Document loading on large files: time until the first 100 lines are
// there, time until the whole text is in the engine (background read and
// merge), a load read at once, and the peak memory of each against the file
// size. Both loads run once untimed (giving the memory figures), then in
// each of several rounds (--rounds=N, default 4), taking turns at going
// first, so that neither always meets the machine the other left; times are
// the medians over the rounds, beside the processor time of all our threads
// (which a busy machine changes less). In every round, after our loads,
// `vim -es` reads the same file, `iconv | wc -l` converts it to UTF-16 and
// counts its lines, and wc -l alone reads it; the medians of their times and
// the ratios are printed at the end.
//
// Files in Shift_JIS and UTF-8 are generated in /tmp (kept between runs):
// 335 MB of 1,000,000 program-like lines, 500 MB of short lines and
// 1,000,000 very short lines (about 17 MB) for the peak memory, which is
// printed beside vim's. --sizes=10,100 adds files of those sizes (short
// lines); --quick leaves out the 500 MB files, --no-short the
// 1,000,000 very short lines. A 520 MB UTF-8 file of ASCII program lines
// (--ascii=MB another size, --ascii=0 none) gives the memory of a text
// without Japanese beside vim's, in MB.

#include "vimrun.h"
#include "engine/appservices.h"
#include "engine/codec.h"
#include "engine/editengine.h"
#include "engine/fileload.h"
#include "engine/loadstate.h"
#include "engine/narrowtext.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The application with its settings manager and default thresholds.
class CBenchServices : public CNullAppServices {
public:
    bool hasSettingsManager() override { return true; }
};

// The main frame: merges are queued and run by the loading thread, which
// sleeps until one is posted, as an event loop does.
class CBenchNotify : public IDelayedReadNotify {
public:
    void postStatusText(const QString &) override {}
    void postMerge(std::function<void()> merge) override
    {
        {
            std::lock_guard<std::mutex> g(m);
            merges.push_back(std::move(merge));
        }
        posted.notify_one();
    }
    void delayedReadDone(CEditEngine *) override {}
    // Waits a while for a merge to be posted and runs those there are.
    void waitAndRunMerges()
    {
        std::deque<std::function<void()>> run;
        {
            std::unique_lock<std::mutex> g(m);
            posted.wait_for(g, std::chrono::milliseconds(50), [&] { return !merges.empty(); });
            run.swap(merges);
        }
        for (auto &f : run)
            f();
    }
    std::mutex m;
    std::condition_variable posted;
    std::deque<std::function<void()>> merges;
};

struct SFileSpec {
    int code;
    const char *name;
    const char *iconvName;
    int megabytes;
    bool longLines = false;  // about 335 bytes a line
    int lines = 0;           // set: this many very short lines (about 17 bytes) instead of a size
    bool ascii = false;      // program-like lines of ASCII characters alone
};

QString filePath(const SFileSpec &s)
{
    if (s.lines > 0)
        return QStringLiteral("/tmp/zn_bench_load_%1_%2lines.txt").arg(QString::fromLatin1(s.name)).arg(s.lines);
    return QStringLiteral("/tmp/zn_bench_load_%1_%2mb%3%4.txt")
        .arg(QString::fromLatin1(s.name))
        .arg(s.megabytes)
        .arg(s.longLines ? QStringLiteral("_long") : QString())
        .arg(s.ascii ? QStringLiteral("_ascii") : QString());
}

// About 1 MB of Japanese program-like text with CR LF line ends; long lines
// have about 335 bytes in Shift_JIS. With ascii, the words are ASCII alone.
QString makeBlock(bool longLines, bool veryShort = false, bool ascii = false)
{
    QRandomGenerator rng(4242);
    const int minWords = longLines ? 50 : veryShort ? 2 : 3;
    const int maxWords = longLines ? 75 : veryShort ? 5 : 14;
    static const char16_t *words[] = {u"int",
                                      u"return",
                                      u"値",
                                      u"変数",
                                      u"バッファ",
                                      u"を",
                                      u"の",
                                      u"する",
                                      u"2024",
                                      u"=",
                                      u"+",
                                      u"//",
                                      u"行",
                                      u"文字コード",
                                      u"読み込み",
                                      u"ｶﾅ"};
    static const char16_t *asciiWords[] = {u"int",
                                           u"return",
                                           u"value",
                                           u"buffer",
                                           u"(x)",
                                           u"if",
                                           u"for",
                                           u"while",
                                           u"2024",
                                           u"=",
                                           u"+",
                                           u"//",
                                           u"line",
                                           u"charCode",
                                           u"read();",
                                           u"{"};
    static_assert(std::size(asciiWords) == std::size(words));
    const char16_t *const *list = ascii ? asciiWords : words;
    QString block;
    while (block.size() < 512 * 1024) {
        const int n = int(rng.bounded(minWords, maxWords));
        for (int i = 0; i < n; ++i) {
            block += QString::fromUtf16(list[rng.bounded(int(std::size(words)))]);
            block += QLatin1Char(' ');
        }
        block += QStringLiteral("\r\n");
    }
    return block;
}

// A file of exactly s.lines very short lines.
bool ensureLinesFile(const SFileSpec &s)
{
    const QString path = filePath(s);
    if (QFileInfo::exists(path))
        return true;
    const QString block = makeBlock(false, true);
    QString text;
    int lines = 0;
    while (lines < s.lines) {
        for (qsizetype at = 0; at < block.size() && lines < s.lines; ++lines) {
            const qsizetype end = block.indexOf(QLatin1Char('\n'), at) + 1;
            text += QStringView(block).mid(at, end - at);
            at = end;
        }
    }
    const QByteArray bytes = encodeText(text, s.code).bytes;
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

bool ensureFile(const SFileSpec &s)
{
    if (s.lines > 0)
        return ensureLinesFile(s);
    const QString path = filePath(s);
    const qint64 want = qint64(s.megabytes) << 20;
    if (QFileInfo(path).size() >= want)
        return true;
    const QByteArray block = encodeText(makeBlock(s.longLines, false, s.ascii), s.code).bytes;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    qint64 written = 0;
    while (written < want) {
        if (f.write(block) != block.size())
            return false;
        written += block.size();
    }
    return true;
}

qint64 readStatusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray all = f.readAll();
    const int at = all.indexOf(key);
    if (at < 0)
        return 0;
    return all.mid(at + int(strlen(key))).trimmed().split(' ').value(0).toLongLong();
}

// Resets the peak resident size to the current one.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

struct SResult {
    double first100Ms = 0;
    double fullMs = 0;
    double syncMs = 0;
    double fullCpuMs = 0;  // processor time of all our threads
    double syncCpuMs = 0;
    double peakMb = 0;      // background load
    double syncPeakMb = 0;  // load read at once
    double iconvMs = 0;     // iconv | wc -l
    double vimMs = 0;       // vim -es
    double vimPeakMb = 0;   // its peak resident size
    double wcMs = 0;
    qint64 lines = 0;
    double fileMb = 0;
    // Where the bytes of the background load go, in MB, once it is done.
    double residentMb = 0;  // growth of the resident size
    double recordsMb = 0;   // the line table's records, allocated
    double textMb = 0;      // decoded buffers the lines borrow from, allocated
    double sharedMb = 0;    // lines with text of their own (characters and head)
    qint64 sharedLines = 0;
};
std::map<std::string, SResult> g_results;
int g_rounds = 4;

// Processor time of this process (all its threads), in ms.
double processCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

// Runs a program with its output thrown away and returns its time. With
// peakKb, the program runs under /usr/bin/time, which gives its peak
// resident size in KB (a child's own figure: one spawned from this large
// process would count this process's peak as its own).
double timeProgram(const QString &program, const QStringList &args, qint64 *peakKb = nullptr)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    QTemporaryFile peakFile;
    QString run = program;
    QStringList runArgs = args;
    if (peakKb) {
        *peakKb = 0;
        if (!peakFile.open())
            return -1;
        run = QStringLiteral("/usr/bin/time");
        runArgs =
            QStringList{QStringLiteral("-f"), QStringLiteral("%M"), QStringLiteral("-o"), peakFile.fileName(), program}
            + args;
    }
    QElapsedTimer t;
    t.start();
    p.start(run, runArgs);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit)
        return -1;
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (peakKb)
        *peakKb = peakFile.readAll().trimmed().split('\n').last().toLongLong();
    return ms;
}

void BM_Load(benchmark::State &state, SFileSpec spec)
{
    const QString path = filePath(spec);
    if (!ensureFile(spec)) {
        state.SkipWithError("cannot write the test file");
        return;
    }
    const double fileMb = double(QFileInfo(path).size()) / double(1 << 20);
    SResult r;
    std::vector<double> first100, full, sync, fullCpu, syncCpu;
    bool memory = true;  // this load gives the memory figures
    const auto background = [&] {
        {
            CBenchNotify notify;
            // Background read: the first lines, then the whole text.
            const double cpu0 = processCpuMs();
            resetPeak();
            const qint64 baseKb = readStatusKb("VmRSS:");
            QElapsedTimer t;
            t.start();
            CEditEngine e;
            e.resetAndLoad(&notify, path, CharCodeAuto);
            first100.push_back(double(t.nsecsElapsed()) / 1e6);
            while (e.isDelayedReadRunning())
                notify.waitAndRunMerges();
            full.push_back(double(t.nsecsElapsed()) / 1e6);
            fullCpu.push_back(processCpuMs() - cpu0);
            r.lines = e.lineCount();
            if (!memory)
                return;
            r.peakMb = double(readStatusKb("VmHWM:") - baseKb) / 1024.0;
            r.residentMb = double(readStatusKb("VmRSS:") - baseKb) / 1024.0;
            constexpr double mb = 1 << 20;
            r.recordsMb = double(e.lineTable().allocSize) * double(sizeof(SLineRecord)) / mb;
            double text = 0;
            for (const QString &b : loadState(e).chunkBuffers)
                text += double(b.capacity()) * double(sizeof(QChar));
            for (const auto &b : loadState(e).narrowBuffers)
                text += double(b->length());
            r.textMb = text / mb;
            const CLineMgrImpl::SUse use = e.lineTable().use();
            r.sharedLines = use.ownLines;
            r.sharedMb = double(use.sideBytes + use.ownBytes) / mb;
        }
    };
    const auto atOnce = [&] {
        {
            // Read at once, for comparison.
            const double cpu0 = processCpuMs();
            resetPeak();
            const qint64 baseKb = readStatusKb("VmRSS:");
            QElapsedTimer t;
            t.start();
            CEditEngine e;
            e.resetAndLoad(nullptr, path, CharCodeAuto);
            sync.push_back(double(t.nsecsElapsed()) / 1e6);
            syncCpu.push_back(processCpuMs() - cpu0);
            if (memory)
                r.syncPeakMb = double(readStatusKb("VmHWM:") - baseKb) / 1024.0;
        }
    };
    // The peers on the same file, in the same rounds: iconv converts it to
    // UTF-16 and counts its lines, vim reads it in its code (as it would
    // detect it) and quits, wc -l reads it. vim's peak is taken over its
    // peak on an empty file, as ours is over the resident size before the
    // load.
    const auto runVim = [&](const QString &file, qint64 *peakKb) {
        return timeProgram(
            QStringLiteral("vim"),
            vimBareArgs() << QStringLiteral("+set fencs=%1")
                                 .arg(spec.code == CharCodeSjis ? QStringLiteral("cp932") : QStringLiteral("utf-8"))
                          << QStringLiteral("+e! %1").arg(file) << QStringLiteral("+q!"),
            peakKb);
    };
    std::vector<double> iconvMs, vimMs, wcMs;
    qint64 vimPeakKb = 0, vimEmptyKb = 0;
    const auto peers = [&] {
        iconvMs.push_back(timeProgram(
            QStringLiteral("sh"),
            {QStringLiteral("-c"),
             QStringLiteral("iconv -f %1 -t UTF-16LE '%2' | wc -l").arg(QString::fromLatin1(spec.iconvName), path)}));
        qint64 peakKb = 0;
        vimMs.push_back(runVim(path, &peakKb));
        vimPeakKb = std::max(vimPeakKb, peakKb);
        wcMs.push_back(timeProgram(QStringLiteral("wc"), {QStringLiteral("-l"), path}));
    };
    for (auto _ : state) {
        // A first load of each kind, not timed, gives the memory figures:
        // the background read goes first into a process that has held no
        // text of this file yet. Every timed load after them meets one that
        // has, whichever goes first.
        background();
        atOnce();
        memory = false;
        for (std::vector<double> *v : {&first100, &full, &sync, &fullCpu, &syncCpu})
            v->clear();
        peers();  // untimed as well: the peers meet a warm file too
        iconvMs.clear();
        vimMs.clear();
        wcMs.clear();
        // Each round: our two loads (taking turns at going first), then the
        // peers.
        for (int round = 0; round < g_rounds; ++round) {
            if (round % 2 == 0) {
                background();
                atOnce();
            } else {
                atOnce();
                background();
            }
            peers();
        }
        r.first100Ms = median(first100);
        r.fullMs = median(full);
        r.syncMs = median(sync);
        r.fullCpuMs = median(fullCpu);
        r.syncCpuMs = median(syncCpu);
        r.iconvMs = median(iconvMs);
        r.vimMs = median(vimMs);
        r.wcMs = median(wcMs);
        state.SetIterationTime(r.fullMs / 1000.0);
    }
    runVim(QStringLiteral("/dev/null"), &vimEmptyKb);
    r.vimPeakMb = double(vimPeakKb - vimEmptyKb) / 1024.0;
    state.counters["first100_ms"] = r.first100Ms;
    state.counters["full_ms"] = r.fullMs;
    state.counters["sync_ms"] = r.syncMs;
    state.counters["full_cpu_ms"] = r.fullCpuMs;
    state.counters["sync_cpu_ms"] = r.syncCpuMs;
    state.counters["peak_per_file"] = r.peakMb / fileMb;
    state.counters["iconv_wc_ms"] = r.iconvMs;
    state.counters["vim_ms"] = r.vimMs;
    state.counters["wc_ms"] = r.wcMs;
    const std::string size = spec.lines > 0 ? std::to_string(spec.lines / 1000) + "k lines"
                                            : std::to_string(spec.megabytes) + " MB" + (spec.longLines ? " long" : "")
                                                  + (spec.ascii ? " ascii" : "");
    r.fileMb = fileMb;
    g_results[std::string(spec.name) + " " + size] = r;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    CBenchServices services;
    setAppServices(&services);

    std::vector<std::pair<int, bool>> sizes{{335, true}, {500, false}};
    bool shortLines = true;
    int asciiMb = 520;  // the ASCII file's size (0: none)
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--sizes=", 8) == 0) {
            for (const QByteArray &n : QByteArray(argv[i] + 8).split(','))
                sizes.push_back({n.toInt(), false});
        } else if (std::strcmp(argv[i], "--quick") == 0) {
            sizes = {{335, true}};
        } else if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
            g_rounds = std::max(1, std::atoi(argv[i] + 9));
        } else if (std::strncmp(argv[i], "--ascii=", 8) == 0) {
            asciiMb = std::max(0, std::atoi(argv[i] + 8));
        } else if (std::strcmp(argv[i], "--no-short") == 0) {
            shortLines = false;
        } else {
            rest.push_back(argv[i]);
        }
    }
    int restCount = int(rest.size());
    for (const auto &[mb, longLines] : sizes) {
        for (const SFileSpec &s : {SFileSpec{CharCodeSjis, "ShiftJIS", "CP932", mb, longLines},
                                   SFileSpec{CharCodeUtf8, "UTF-8", "UTF-8", mb, longLines}}) {
            benchmark::RegisterBenchmark(
                (std::string("Load/") + s.name + "/" + std::to_string(mb) + "MB" + (longLines ? "/long" : "")).c_str(),
                BM_Load,
                s)
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    if (shortLines) {
        for (const SFileSpec &s : {SFileSpec{CharCodeSjis, "ShiftJIS", "CP932", 0, false, 1000000},
                                   SFileSpec{CharCodeUtf8, "UTF-8", "UTF-8", 0, false, 1000000}}) {
            benchmark::RegisterBenchmark((std::string("Load/") + s.name + "/1000000lines").c_str(), BM_Load, s)
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    if (asciiMb > 0) {
        const SFileSpec s{CharCodeUtf8, "UTF-8", "UTF-8", asciiMb, false, 0, true};
        benchmark::RegisterBenchmark(("Load/ASCII/" + std::to_string(asciiMb) + "MB").c_str(), BM_Load, s)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    const QString loadBefore = loadAverage();
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\n%-22s %10s %9s %9s %9s %9s %9s %9s %9s %9s %9s %11s %9s %7s %10s %9s\n",
                "file",
                "first100",
                "full",
                "at-once",
                "full/at1",
                "cpu full",
                "cpu at1",
                "cpu f/a1",
                "peak/MB",
                "peak/at1",
                "vim peak",
                "iconv|wc",
                "vim -es",
                "wc -l",
                "full/iconv",
                "full/vim");
    for (const auto &[name, r] : g_results) {
        const double mb = r.fileMb;
        std::printf("%-22s %8.1fms %7.0fms %7.0fms %8.2fx %7.0fms %7.0fms %8.2fx %8.2fx %8.2fx %8.2fx %9.0fms %7.0fms "
                    "%5.0fms %9.2fx %8.2fx\n",
                    name.c_str(),
                    r.first100Ms,
                    r.fullMs,
                    r.syncMs,
                    r.syncMs > 0 ? r.fullMs / r.syncMs : 0.0,
                    r.fullCpuMs,
                    r.syncCpuMs,
                    r.syncCpuMs > 0 ? r.fullCpuMs / r.syncCpuMs : 0.0,
                    r.peakMb / mb,
                    r.syncPeakMb / mb,
                    r.vimPeakMb / mb,
                    r.iconvMs,
                    r.vimMs,
                    r.wcMs,
                    r.iconvMs > 0 ? r.fullMs / r.iconvMs : 0.0,
                    r.vimMs > 0 ? r.fullMs / r.vimMs : 0.0);
    }
    std::printf("\n%-22s %9s %9s %9s %9s %9s %12s %9s\n",
                "where the bytes go",
                "lines",
                "resident",
                "records",
                "text",
                "own text",
                "(own lines)",
                "other");
    for (const auto &[name, r] : g_results) {
        const double mb = r.fileMb;
        const double other = r.residentMb - r.recordsMb - r.textMb - r.sharedMb;
        std::printf("%-22s %9lld %8.2fx %8.2fx %8.2fx %8.2fx %12lld %8.2fx\n",
                    name.c_str(),
                    static_cast<long long>(r.lines),
                    r.residentMb / mb,
                    r.recordsMb / mb,
                    r.textMb / mb,
                    r.sharedMb / mb,
                    static_cast<long long>(r.sharedLines),
                    other / mb);
    }
    std::printf("\n%-22s %9s %11s %11s %11s %9s\n",
                "memory",
                "file MB",
                "our peak MB",
                "at-once MB",
                "vim peak MB",
                "ours/vim");
    for (const auto &[name, r] : g_results) {
        std::printf("%-22s %9.0f %11.0f %11.0f %11.0f %8.2fx\n",
                    name.c_str(),
                    r.fileMb,
                    r.peakMb,
                    r.syncPeakMb,
                    r.vimPeakMb,
                    r.vimPeakMb > 0 ? r.peakMb / r.vimPeakMb : 0.0);
    }
    std::printf("rounds: %d after one untimed load of each kind (first100, full, at-once, the processor times and "
                "the peers' times: medians over the rounds; peaks and where the bytes go: the untimed loads); "
                "load average before: %s, after: %s\n",
                g_rounds,
                qPrintable(loadBefore),
                qPrintable(loadAverage()));
    std::printf("goals: full and at-once <= 1000 ms on the 335 MB files, full <= 1.1x at-once, first100 < 50 ms, "
                "peak <= 2.2x the file\n");
    std::printf("peak: growth of the resident size during the load, per MB of file (mapped file pages included); "
                "vim peak: growth of vim's peak resident size over its peak on an empty file, per MB of file\n");
    std::printf("where the bytes go (background load, once done, per MB of file): resident growth; the line "
                "table's records and the decoded buffers as allocated; lines with text of their own (characters "
                "and head) and the table's side list, without the allocator's share; other: the rest of the "
                "resident growth (allocator overhead, untouched or unreturned memory, mapped file pages)\n");
    setAppServices(nullptr);
    return 0;
}
