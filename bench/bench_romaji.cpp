// Romaji search against its peers on the same input:
//  - the dictionary index of SKK-JISYO.L (EUC-JP) built by our loader
//    against `iconv -f EUC-JP -t UTF-8 | LC_ALL=C sort` of the same file;
//  - the expressions of the queries "ka" and "kanji" searched over 100 MB of
//    Japanese text (ZN_BENCH_ROMAJI_MB sets another size) by our engine and
//    by PCRE2 (16-bit, interpreted, no JIT) with the same expression.
// The summary prints the median seconds of each side over three runs, the
// ratios and the match counts (which must agree).
//
// The dictionary is Debian's skkdic (/usr/share/skk/SKK-JISYO.L;
// ZN_BENCH_SKK names another).

#include "benchstats.h"
#include "search/romajisearch.h"
#include "search/searchpattern.h"

#include <benchmark/benchmark.h>

#ifdef ZN_HAVE_PCRE2
// Must stand before the include of pcre2.h: it maps the generic pcre2_ names to the 16-bit
// library, which takes the UTF-16 units of QString and std::u16string without conversion.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>
#endif

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

QString dictionaryPath()
{
    if (const char *env = std::getenv("ZN_BENCH_SKK"))
        return QString::fromLocal8Bit(env);
    return QStringLiteral("/usr/share/skk/SKK-JISYO.L");
}

// Two copies of the dictionary: loading them in turn makes every load a
// full index build (the loader keeps the index of an unchanged file).
struct SCopies {
    QTemporaryDir dir;
    QString paths[2];
    // Stays false when either copy fails; both load benchmarks then skip with an error.
    bool ok = false;
};

// The files are copied on the first call only. The benchmarks check ok before their timed loop, so
// the copying is not measured. The static object also owns the temporary folder, which therefore
// lasts until the program ends.
SCopies &copies()
{
    static SCopies c = [] {
        SCopies s;
        for (int i = 0; i < 2; ++i) {
            s.paths[i] = s.dir.filePath(QStringLiteral("dic%1").arg(i));
            if (!QFile::copy(dictionaryPath(), s.paths[i]))
                return s;
        }
        s.ok = true;
        return s;
    }();
    return c;
}

// One entry per timed iteration, under keys such as "load/ours" or "search ka/pcre2". printSummary
// looks up the same strings, so a key changed in one place must change in the other.
std::map<std::string, std::vector<double>> &seconds()
{
    static std::map<std::string, std::vector<double>> m;
    return m;
}

std::map<std::string, long> &counts()
{
    static std::map<std::string, long> m;
    return m;
}

// Runs the callable once per iteration and stores each time separately, because the summary needs
// a median and not the library's mean. The count is overwritten each time, so the last iteration's
// result is the one reported. DoNotOptimize keeps the compiler from dropping the call.
template <typename F> void timed(benchmark::State &state, const std::string &key, F run)
{
    long n = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(n = run());
        seconds()[key].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    counts()[key] = n;
    state.counters["count"] = double(n);
}

void BM_IndexLoadOurs(benchmark::State &state)
{
    if (!copies().ok) {
        state.SkipWithError("no dictionary");
        return;
    }
    int turn = 0;
    // Three iterations load copies 0, 1 and 0, so no load names the same path as the one before
    // it.
    timed(state, "load/ours", [&] { return long(loadRomajiDictionary(copies().paths[turn++ % 2])); });
}

void BM_IndexLoadIconvSort(benchmark::State &state)
{
    if (!copies().ok) {
        state.SkipWithError("no dictionary");
        return;
    }
    // The path travels as the shell's $1, with "sh" filling $0, so spaces or quotes in it can't
    // alter the command. The wait has no time limit, as QProcess would otherwise stop waiting
    // after 30 seconds. The result is 1 for exit code 0, else 0.
    timed(state, "load/iconv|sort", [&] {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("iconv -f EUC-JP -t UTF-8 \"$1\" | LC_ALL=C sort"),
                 QStringLiteral("sh"),
                 copies().paths[0]});
        p.waitForFinished(-1);
        return long(p.exitCode() == 0);
    });
}

const char *const kQueries[] = {"ka", "kanji"};

QString expressionOf(const char *query)
{
    // romajiSearchRegex takes no dictionary argument, so the dictionary is loaded first; the load
    // benchmarks may have loaded one of the copies since. Both search benchmarks get their
    // expression here and so search for the same thing.
    loadRomajiDictionary(dictionaryPath());
    QString out;
    romajiSearchRegex(QString::fromLatin1(query), out, false);
    return out;
}

// Japanese text: words of the dictionary's "ka" and "kanji" entries among
// everyday words, in lines of 20 to 60 characters.
const std::u16string &benchText()
{
    static std::u16string text = [] {
        size_t mb = 100;
        if (const char *env = std::getenv("ZN_BENCH_ROMAJI_MB"))
            mb = std::max<size_t>(1, std::strtoul(env, nullptr, 10));
        // The size is in millions of bytes and a unit takes two, so 100 gives 50,000,000 units.
        const size_t units = mb * 1000 * 1000 / 2;
        QStringList words = {
            QStringLiteral("今日"),     QStringLiteral("は"),       QStringLiteral("天気"), QStringLiteral("が"),
            QStringLiteral("よい"),     QStringLiteral("ので"),     QStringLiteral("散歩"), QStringLiteral("に"),
            QStringLiteral("出かけ"),   QStringLiteral("ます"),     QStringLiteral("。"),   QStringLiteral("、"),
            QStringLiteral("文書"),     QStringLiteral("エディタ"), QStringLiteral("検索"), QStringLiteral("置換"),
            QStringLiteral("ファイル"), QStringLiteral("東京"),     QStringLiteral("駅"),   QStringLiteral("まで"),
            QStringLiteral("歩い"),     QStringLiteral("た"),       QStringLiteral("の"),   QStringLiteral("です")};
        loadRomajiDictionary(dictionaryPath());
        // Adds at most 11 candidates per query, those at index 1 to 11; the one at index 0 is left
        // out.
        for (const char *q : kQueries) {
            QStringList c;
            romajiCandidates(QString::fromLatin1(q), c);
            // A few of each so that matches are common but not everywhere.
            for (qsizetype i = 1; i < c.size() && i < 12; ++i)
                words << c[i];
        }
        // The fixed seed repeats the same choice of words from run to run, as long as the
        // dictionary and the standard library stay the same.
        std::mt19937 rng(4242);
        std::uniform_int_distribution<int> pick(0, int(words.size()) - 1);
        std::uniform_int_distribution<int> lineLen(20, 60);
        std::u16string s;
        s.reserve(units + 128);
        while (s.size() < units) {
            const size_t want = s.size() + size_t(lineLen(rng));
            while (s.size() < want) {
                const QString &w = words[pick(rng)];
                s.append(reinterpret_cast<const char16_t *>(w.constData()), size_t(w.size()));
            }
            s += u'\n';
        }
        return s;
    }();
    return text;
}

// Counts matches that don't overlap, or returns -1 when the pattern is refused. The range passed
// to find() always begins at base and only from moves, just as searchPcre keeps its subject and
// moves the start offset.
long searchOurs(const QString &expr)
{
    const std::u16string &t = benchText();
    CSearchPattern sp;
    if (!sp.setPattern(expr, 0x1))
        return -1;
    const char16_t *base = t.data(), *end = base + t.size(), *from = base;
    long n = 0;
    while (from <= end && sp.find(base, end, from)) {
        ++n;
        // An empty match must still move on by one unit or the loop would never end: a match over
        // 10 to 12 continues at 12, an empty one at 10 continues at 11. An empty match at end sets
        // from past it, which stops the loop.
        from = sp.matchEnd > sp.matchBegin ? sp.matchEnd : sp.matchBegin + 1;
    }
    return n;
}

#ifdef ZN_HAVE_PCRE2
long searchPcre(const QString &expr)
{
    const std::u16string &t = benchText();
    int err = 0;
    PCRE2_SIZE off = 0;
    pcre2_code *code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expr.utf16()), size_t(expr.size()), 0, &err, &off, nullptr);
    if (!code)
        return -1;
    pcre2_match_data *md = pcre2_match_data_create_from_pattern(code, nullptr);
    const PCRE2_SPTR base = reinterpret_cast<PCRE2_SPTR>(t.data());
    const PCRE2_SIZE len = t.size();
    PCRE2_SIZE start = 0;
    long n = 0;
    // Any negative result ends the count, be it no match or an error. The offset may equal len, so
    // an empty match at the very end counts here as it does in searchOurs.
    while (start <= len && pcre2_match(code, base, len, start, PCRE2_NO_JIT, md, nullptr) >= 0) {
        ++n;
        // The pointer leads into md, which the next pcre2_match overwrites, so start is worked out
        // before the loop goes round. ov[0] and ov[1] are the bounds of the whole match.
        const PCRE2_SIZE *ov = pcre2_get_ovector_pointer(md);
        start = ov[1] > ov[0] ? ov[1] : ov[0] + 1;
    }
    pcre2_match_data_free(md);
    pcre2_code_free(code);
    return n;
}
#endif

void BM_SearchOurs(benchmark::State &state)
{
    const char *q = kQueries[state.range(0)];
    const QString expr = expressionOf(q);
    // Builds the text before the timed loop; otherwise the first iteration would include
    // generating it.
    benchText();
    timed(state, std::string("search ") + q + "/ours", [&] { return searchOurs(expr); });
}

#ifdef ZN_HAVE_PCRE2
void BM_SearchPcre2(benchmark::State &state)
{
    const char *q = kQueries[state.range(0)];
    const QString expr = expressionOf(q);
    benchText();
    timed(state, std::string("search ") + q + "/pcre2", [&] { return searchPcre(expr); });
}
#endif

// The fixed count gives each median three values. Real time matters for the iconv and sort case,
// whose work is done in child processes that this process's CPU time leaves out.
void three(benchmark::internal::Benchmark *b)
{
    b->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_IndexLoadOurs)->Apply(three);
BENCHMARK(BM_IndexLoadIconvSort)->Apply(three);
BENCHMARK(BM_SearchOurs)->Arg(0)->Arg(1)->Apply(three);
#ifdef ZN_HAVE_PCRE2
BENCHMARK(BM_SearchPcre2)->Arg(0)->Arg(1)->Apply(three);
#endif

void printRow(const char *name, const std::string &ours, const std::string &peer)
{
    const double o = median(seconds()[ours]), p = median(seconds()[peer]);
    // Without a positive time on our side, as when a filter left the benchmark out, the row is
    // dropped. A peer without a time still gets a row, with ratio 0.
    if (o <= 0)
        return;
    std::printf(
        "%-14s %10.3f %10.3f %8.2f   %ld / %ld\n", name, o, p, p > 0 ? o / p : 0.0, counts()[ours], counts()[peer]);
}

void printSummary()
{
    std::printf("\n%-14s %10s %10s %8s   %s\n", "case (s)", "ours", "peer", "ours/peer", "counts ours / peer");
    printRow("index load", "load/ours", "load/iconv|sort");
    for (const char *q : kQueries) {
        const std::string name = std::string("search ") + q;
        printRow(name.c_str(), name + "/ours", name + "/pcre2");
    }
    // Prints at most the first 200 characters of each expression.
    for (const char *q : kQueries)
        std::printf("expression %s: %s\n", q, expressionOf(q).left(200).toUtf8().constData());
}

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Has to follow the run, because the benchmarks fill the maps it reads.
    printSummary();
    return 0;
}
