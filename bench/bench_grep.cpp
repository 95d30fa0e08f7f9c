// Our grep worker against GNU grep ("grep -rn", "-E" for a regular
// expression) and ripgrep ("rg -n -uuu", one thread and the default threads)
// over the same tree in one run: the folder named by ZN_BENCH_GREP_DIR
// (default /usr/include) for a rare literal, a common one and a regular
// expression; a folder with one generated 200 MB file (the tree's ASCII text
// files one after another) for a rare literal and one on 1.8 M lines; and a
// generated folder of Japanese files in CP932, EUC-JP, UTF-16 and UTF-8 for a
// Japanese pattern. The tools read Japanese text only in UTF-8:
// they search a twin folder with the same names, each file the same text in
// UTF-8, so every engine reads the same files and reports the same lines (we
// decode, they do not). LC_ALL=C.UTF-8, a warm cache (one untimed run
// first: also for the memory of our output's blocks, written again by the
// next runs as by the editor's next grep), three rounds in which the engines
// take turns case by case (ours, grep, rg -j1, rg, ours ...), medians of the
// rounds. Our worker writes its
// listing into memory (the grep output's blocks, taken every 20 ms by a
// thread of the bench as the window takes them, each copied as into the
// grep view's document, and joined into one text after the clock stops); the tools write theirs to a file in memory (/dev/shm),
// read after the clock stops: to /dev/null GNU grep would stop at the first
// match, and through a pipe a tool would wait for this process to read each
// 64 KB of it (on a busy machine most of its time on the rows with many
// lines). Each case checks that the (file, line) sets are
// equal (names taken relative to the folder searched) and the summary prints
// the ratios of wall and of CPU time (our thread's, the tools' processes';
// the CPU figures hold on a busy machine).

#include "engine/codec.h"
#include "search/grep.h"
#include "search/grepoutput.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <set>
#include <thread>
#include <sys/resource.h>
#include "benchstats.h"

namespace {

using SHits = std::set<std::pair<QString, int>>;

enum class Source { Tree, BigFile, Japanese };

struct SCase {
    const char *name;
    QString pattern;
    Source source;
    bool regex = false;
};

const std::vector<SCase> &cases()
{
    static const std::vector<SCase> c = {
        {"literal over the tree", QStringLiteral("PTHREAD_MUTEX_INITIALIZER"), Source::Tree},
        {"common word over the tree", QStringLiteral("return"), Source::Tree},
        {"\"const\" over the tree", QStringLiteral("const"), Source::Tree},
        {"regex over the tree", QStringLiteral("u?int(8|16|32|64)_t [a-z_]+;"), Source::Tree, true},
        {"200 MB file, rare literal", QStringLiteral("PTHREAD_MUTEX_INITIALIZER"), Source::BigFile},
        {"200 MB file, \"_\"", QStringLiteral("_"), Source::BigFile},
        {"Japanese files", QStringLiteral("文字列"), Source::Japanese},
    };
    return c;
}

QString treeDir()
{
    const char *env = std::getenv("ZN_BENCH_GREP_DIR");
    return QString::fromLocal8Bit(env ? env : "/usr/include");
}

// A folder with one file of 200 MB: the tree's files that are plain ASCII
// (no NUL, no escape), in name order, one after another, again from the
// start until the size is reached.
struct SBigFileDir {
    QTemporaryDir dir;
    SBigFileDir()
    {
        QStringList files;
        std::vector<QString> pending{treeDir()};
        while (!pending.empty()) {
            const QString d = pending.back();
            pending.pop_back();
            const QFileInfoList entries = QDir(d).entryInfoList(
                QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden, QDir::Name);
            for (auto it = entries.crbegin(); it != entries.crend(); ++it)
                if (it->isDir())
                    pending.push_back(it->filePath());
            for (const QFileInfo &e : entries)
                if (e.isFile())
                    files << e.filePath();
        }
        QFile out(dir.filePath(QStringLiteral("big.txt")));
        if (!out.open(QIODevice::WriteOnly))
            return;
        constexpr qint64 kSize = 200LL * 1000 * 1000;
        qint64 total = 0;
        bool any = true;
        while (total < kSize && any) {
            any = false;
            for (const QString &path : files) {
                QFile in(path);
                if (!in.open(QIODevice::ReadOnly))
                    continue;
                const QByteArray bytes = in.readAll();
                const bool plain = std::all_of(bytes.cbegin(), bytes.cend(), [](char ch) {
                    const auto b = static_cast<unsigned char>(ch);
                    return b != 0 && b != 0x1B && b < 0x80;
                });
                if (!plain || bytes.isEmpty())
                    continue;
                out.write(bytes);
                total += bytes.size();
                any = true;
                if (total >= kSize)
                    break;
            }
        }
    }
};

SBigFileDir &bigFileDir()
{
    static SBigFileDir dir;
    return dir;
}

// The Japanese folders: each text in four codes (ours), and the same names
// with every text in UTF-8 (the tools').
struct SJapaneseDirs {
    QTemporaryDir ours;
    QTemporaryDir twins;
    SJapaneseDirs()
    {
        const QStringList lines = {QStringLiteral("検索する文字列とエディタ"),
                                   QStringLiteral("ファイル名と行番号"),
                                   QStringLiteral("plain ascii text line"),
                                   QStringLiteral("正規表現の文字列です")};
        for (int f = 0; f < 40; ++f) {
            QString text;
            for (int l = 0; l < 4000; ++l)
                text += lines[(l * 7 + f) % lines.size()] + QStringLiteral(" %1\n").arg(l);
            const struct {
                const char *ext;
                int code;
            } codes[] = {{"sjis", 1}, {"euc", 2}, {"u16", 4}, {"u8", 6}};
            for (const auto &c : codes) {
                const QString name = QStringLiteral("f%1.%2").arg(f).arg(QLatin1String(c.ext));
                QFile out(ours.filePath(name));
                if (out.open(QIODevice::WriteOnly))
                    out.write(encodeText(text, c.code, c.code == 4).bytes);
                QFile twin(twins.filePath(name));
                if (twin.open(QIODevice::WriteOnly))
                    twin.write(text.toUtf8());
            }
        }
    }
};

SJapaneseDirs &japaneseDirs()
{
    static SJapaneseDirs dirs;
    return dirs;
}

QString folderOf(const SCase &c, bool ours)
{
    switch (c.source) {
    case Source::Tree:
        return treeDir();
    case Source::BigFile:
        return bigFileDir().dir.path();
    case Source::Japanese:
        break;
    }
    return ours ? japaneseDirs().ours.path() : japaneseDirs().twins.path();
}

SHits parseHits(const QString &text, bool ours, const QString &folder)
{
    SHits hits;
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QString file;
        int number = 0;
        if (ours) {
            const int open = line.indexOf(QLatin1Char('('));
            const int close = line.indexOf(QStringLiteral("):"), open);
            if (open <= 0 || close < 0)
                continue;
            file = line.left(open);
            number = line.mid(open + 1, close - open - 1).toInt();
        } else {
            const int c1 = line.indexOf(QLatin1Char(':'));
            const int c2 = c1 < 0 ? -1 : line.indexOf(QLatin1Char(':'), c1 + 1);
            if (c2 < 0)
                continue;
            bool ok = false;
            number = line.mid(c1 + 1, c2 - c1 - 1).toInt(&ok);
            if (!ok)
                continue;
            file = line.left(c1);
        }
        if (file.startsWith(folder))
            file.remove(0, folder.size());
        hits.insert({file, number});
    }
    return hits;
}

// Our listing as the window takes it from the running editor's grep output
// (which writes again the blocks the window has let go).
std::vector<QString> runOurs(const SCase &c)
{
    CGrepJob job;  // its output: grepResults
    SGrepStart start;
    start.pattern = c.pattern;
    start.folder = folderOf(c, true);
    start.fileTypes = QStringLiteral("*");
    start.flags = c.regex ? 0x1 : 0;
    QString error;
    prepareGrepRun(job, start, error);
    job.options.subfolders = true;
    CGrepFileReader reader(job.blockSize);
    // The window takes the blocks every 20 ms on its own thread and copies
    // each into its document, letting the block go (the worker then writes
    // into it again). Here the copies go into one text whose memory the
    // untimed first run made: as a tool's output read after the clock, the
    // reading side's own cost is not the search's.
    static QString document;
    document.resize(0);
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    auto take = [] { grepResults.takeEachBlock([](const QString &block) { document.append(block); }); };
    std::thread window([&] {
        std::unique_lock<std::mutex> held(lock);
        while (!ended.wait_for(held, std::chrono::milliseconds(20), [&] { return done; }))
            take();
    });
    grepFolder(job, job.folder, reader);
    {
        std::lock_guard<std::mutex> held(lock);
        done = true;
    }
    ended.notify_one();
    window.join();
    take();
    return {document};
}

// The file the tools write their output to.
QString toolOutputPath()
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/zn_bench_grep_XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/zn_bench_grep_XXXXXX"));
    return dir.filePath(QStringLiteral("out.txt"));
}

void runTool(const SCase &c, const QString &program, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(toolOutputPath(), QIODevice::Truncate);
    p.start(program, args + QStringList{QStringLiteral("--"), c.pattern, folderOf(c, false)});
    p.waitForFinished(-1);
}

// The output a tool wrote (after the clock has stopped).
QString takeToolOutput()
{
    QFile f(toolOutputPath());
    const QString text = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    f.close();
    f.remove();
    return text;
}

std::map<std::string, std::vector<double>> &seconds()
{
    static std::map<std::string, std::vector<double>> m;
    return m;
}
std::map<std::string, std::vector<double>> &cpuSeconds()
{
    static std::map<std::string, std::vector<double>> m;
    return m;
}
std::map<std::string, SHits> &results()
{
    static std::map<std::string, SHits> m;
    return m;
}

bool haveRg()
{
    static const bool has = !QStandardPaths::findExecutable(QStringLiteral("rg")).isEmpty();
    return has;
}

enum Engine { Ours, Grep, Rg1, RgN, EngineCount };
const char *engineName(int e)
{
    static const char *n[] = {"ours", "grep -rn", "rg -j1", "rg"};
    return n[e];
}

double threadCpu()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// User and system time of the finished child processes so far.
double childrenCpu()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    auto sec = [](const timeval &v) { return double(v.tv_sec) + double(v.tv_usec) / 1e6; };
    return sec(u.ru_utime) + sec(u.ru_stime);
}

// One run: our listing's blocks, or nothing for a tool (its output is in its
// file, taken after the clock stops by output()).
std::vector<QString> runEngine(int e, const SCase &c)
{
    switch (e) {
    case Ours:
        return runOurs(c);
    case Grep:
        runTool(c, QStringLiteral("grep"), {c.regex ? QStringLiteral("-rnE") : QStringLiteral("-rn")});
        return {};
    case Rg1:
    default: {
        QStringList args{QStringLiteral("-n"), QStringLiteral("-uuu"), QStringLiteral("--no-heading")};
        if (e == Rg1)
            args << QStringLiteral("-j1");
        if (!c.regex)
            args << QStringLiteral("-F");
        runTool(c, QStringLiteral("rg"), args);
        return {};
    }
    }
}

// The output of the run just timed (joined or read after the clock stops).
QString output(int e, const std::vector<QString> &ours)
{
    if (e != Ours)
        return takeToolOutput();
    QString text;
    for (const QString &block : ours)
        text += block;
    return text;
}

void BM_Grep(benchmark::State &state)
{
    const int e = int(state.range(0));
    const SCase &c = cases()[size_t(state.range(1))];
    if ((e == Rg1 || e == RgN) && !haveRg()) {
        state.SkipWithError("rg is not installed");
        return;
    }
    if (state.range(2) == 0)
        output(e, runEngine(e, c));  // the first round warms the cache
    QString text;
    std::vector<QString> blocks;
    for (auto _ : state) {
        const double cpu0 = e == Ours ? threadCpu() : childrenCpu();
        const auto t0 = std::chrono::steady_clock::now();
        blocks = runEngine(e, c);
        const std::string key = std::string(engineName(e)) + "/" + c.name;
        seconds()[key].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        cpuSeconds()[key].push_back((e == Ours ? threadCpu() : childrenCpu()) - cpu0);
        state.PauseTiming();
        text = output(e, blocks);
        blocks.clear();
        state.ResumeTiming();
    }
    SHits hits = parseHits(text, e == Ours, folderOf(c, e == Ours));
    state.counters["lines"] = double(hits.size());
    results()[std::string(engineName(e)) + "/" + c.name] = std::move(hits);
}

int printSummary()
{
    int failures = 0;
    std::printf("\n%-28s %9s %9s %9s %9s %10s %10s   %s\n",
                "case (seconds, median)",
                "ours",
                "grep -rn",
                "rg -j1",
                "rg",
                "ours/grep",
                "ours/rg-j1",
                "matching lines");
    for (const SCase &c : cases()) {
        double s[EngineCount];
        for (int e = 0; e < EngineCount; ++e)
            s[e] = median(seconds()[std::string(engineName(e)) + "/" + c.name]);
        const SHits &ours = results()[std::string("ours/") + c.name];
        std::string check;
        for (int e = Grep; e < EngineCount; ++e) {
            const std::string key = std::string(engineName(e)) + "/" + c.name;
            if (!results().count(key))
                continue;
            const SHits &theirs = results()[key];
            if (theirs != ours) {
                ++failures;
                check += std::string(" DIFFERS from ") + engineName(e) + " (" + std::to_string(theirs.size()) + ")";
            }
        }
        std::printf("%-28s %9.3f %9.3f %9.3f %9.3f %10.2f %10.2f   %zu%s\n",
                    c.name,
                    s[Ours],
                    s[Grep],
                    s[Rg1],
                    s[RgN],
                    s[Grep] > 0 ? s[Ours] / s[Grep] : 0.0,
                    s[Rg1] > 0 ? s[Ours] / s[Rg1] : 0.0,
                    ours.size(),
                    check.c_str());
    }
    std::printf("\n%-28s %9s %9s %9s %9s %10s %10s\n",
                "case (CPU seconds, median)",
                "ours",
                "grep -rn",
                "rg -j1",
                "rg",
                "ours/grep",
                "ours/rg-j1");
    for (const SCase &c : cases()) {
        double s[EngineCount];
        for (int e = 0; e < EngineCount; ++e)
            s[e] = median(cpuSeconds()[std::string(engineName(e)) + "/" + c.name]);
        std::printf("%-28s %9.3f %9.3f %9.3f %9.3f %10.2f %10.2f\n",
                    c.name,
                    s[Ours],
                    s[Grep],
                    s[Rg1],
                    s[RgN],
                    s[Grep] > 0 ? s[Ours] / s[Grep] : 0.0,
                    s[Rg1] > 0 ? s[Ours] / s[Rg1] : 0.0);
    }
    double load[3] = {};
    if (getloadavg(load, 3) < 0)
        load[0] = load[1] = load[2] = -1;
    std::printf("tree: %s; goal: ours/grep <= 1.0, ours/rg-j1 <= 1.5; load average %.2f %.2f %.2f\n",
                qPrintable(treeDir()),
                load[0],
                load[1],
                load[2]);
    return failures;
}

// Three rounds in which the engines take turns, case by case.
void allCases(benchmark::internal::Benchmark *b)
{
    registerInTurns(int(cases().size()), EngineCount, 3, [&](int e, int c, int r) { b->Args({e, c, r}); });
    b->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Grep)->Apply(allCases);

}  // namespace

int main(int argc, char **argv)
{
    qputenv("LC_ALL", "C.UTF-8");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return printSummary() == 0 ? 0 : 2;
}
