// The search engine against PCRE2 (16-bit, interpreted and JIT) on the same
// UTF-16 text (100 MB by default; ZN_BENCH_REGEX_MB sets another size):
// a literal, a case-folded literal, a class-heavy pattern, an alternation of
// 20 words, a backward search (the last match of every line, bottom up) and a
// pattern that finds nothing. Every case counts its matches; the summary
// prints MB/s of each engine, the ratios and the counts.

#include "search/searchpattern.h"

#include <benchmark/benchmark.h>

#ifdef ZN_HAVE_PCRE2
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

struct SText {
    std::u16string text;
    std::vector<std::pair<size_t, size_t>> lines; // [start, end) without the LF
};

const SText &benchText()
{
    static SText t = [] {
        SText s;
        size_t mb = 100;
        if (const char *env = std::getenv("ZN_BENCH_REGEX_MB"))
            mb = std::max<size_t>(1, std::strtoul(env, nullptr, 10));
        const size_t units = mb * 1000 * 1000 / 2;
        static const char16_t *words[] = {
            u"the", u"of", u"and", u"to", u"in", u"was", u"that", u"his", u"he", u"it", u"with", u"had",
            u"for", u"you", u"not", u"but", u"have", u"which", u"from", u"there", u"upon", u"said",
            u"could", u"would", u"been", u"this", u"into", u"little", u"matter", u"window", u"street",
            u"morning", u"evening", u"letter", u"door", u"friend", u"inspector", u"london", u"baker",
            u"検索", u"置換", u"文字列", u"正規表現", u"エディタ", u"ファイル", u"ｱﾄﾞﾚｽ", u"行番号",
            u"holmes", u"HOLMES", u"Holmes", u"watson", u"Watson", u"sherlock", u"Sherlock",
            u"abc123X", u"val42Q", u"x9", u"2024", u"_id", u"end."};
        const int nWords = int(sizeof(words) / sizeof(words[0]));
        std::mt19937 rng(12345);
        std::uniform_int_distribution<int> pick(0, nWords - 1);
        std::uniform_int_distribution<int> lineLen(40, 110);
        s.text.reserve(units + 256);
        while (s.text.size() < units) {
            const size_t start = s.text.size();
            const size_t want = start + lineLen(rng);
            while (s.text.size() < want) {
                s.text += words[pick(rng)];
                s.text += u' ';
            }
            s.lines.emplace_back(start, s.text.size());
            s.text += u'\n';
        }
        return s;
    }();
    return t;
}

double textMegabytes()
{
    return benchText().text.size() * 2 / 1e6;
}

enum class Case { Literal, FoldedLiteral, Classes, Alternation, Backward, Nothing };

const char *caseName(Case c)
{
    switch (c) {
    case Case::Literal: return "literal";
    case Case::FoldedLiteral: return "folded literal";
    case Case::Classes: return "class-heavy";
    case Case::Alternation: return "20-word alternation";
    case Case::Backward: return "backward search";
    case Case::Nothing: return "finds nothing";
    }
    return "";
}

const char16_t *alternation()
{
    return u"(the|of|and|was|that|his|with|had|for|you|not|upon|said|could|window|street|morning|letter|friend|london)";
}

// Our pattern text and flags, and PCRE2's pattern and options, per case.
struct SPatterns {
    std::u16string ours;
    uint32_t oursFlags;
    std::u16string pcre;
    uint32_t pcreOptions;
};

SPatterns patternsFor(Case c)
{
    switch (c) {
    case Case::Literal:
        return {u"Sherlock", 0, u"Sherlock", 0};
    case Case::FoldedLiteral:
        return {u"holmes", 0x2, u"holmes", 0x00000008u /* PCRE2_CASELESS */};
    case Case::Classes:
        return {u"[a-z]+[0-9]+[A-Z]", 0x1, u"[a-z]+[0-9]+[A-Z]", 0};
    case Case::Alternation:
        return {alternation(), 0x1, alternation(), 0};
    case Case::Backward:
        return {u"Watson", 0, u"Watson", 0};
    case Case::Nothing:
        return {u"qz[0-9]+x", 0x1, u"qz[0-9]+x", 0};
    }
    return {};
}

std::map<std::string, double> &mbPerSecond()
{
    static std::map<std::string, double> m;
    return m;
}
std::map<std::string, long> &matchCounts()
{
    static std::map<std::string, long> m;
    return m;
}

long runOurs(Case c)
{
    const SText &t = benchText();
    const SPatterns p = patternsFor(c);
    CSearchPattern sp;
    if (!sp.setPattern(p.ours.data(), int(p.ours.size()), p.oursFlags))
        return -1;
    const char16_t *base = t.text.data();
    long n = 0;
    if (c == Case::Backward) {
        for (auto it = t.lines.rbegin(); it != t.lines.rend(); ++it) {
            const char16_t *b = base + it->first, *e = base + it->second;
            if (sp.findLastInLine(b, e, e))
                ++n;
        }
        return n;
    }
    const char16_t *end = base + t.text.size();
    const char16_t *from = base;
    while (from <= end && sp.find(from, end, from)) {
        ++n;
        from = sp.matchEnd > sp.matchBegin ? sp.matchEnd : sp.matchBegin + 1;
    }
    return n;
}

#ifdef ZN_HAVE_PCRE2
long runPcre(Case c, bool jit)
{
    const SText &t = benchText();
    const SPatterns p = patternsFor(c);
    int err = 0;
    PCRE2_SIZE off = 0;
    pcre2_code *code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(p.pcre.data()), p.pcre.size(), p.pcreOptions, &err, &off, nullptr);
    if (!code)
        return -1;
    if (jit && pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) != 0) {
        pcre2_code_free(code);
        return -1;
    }
    pcre2_match_data *md = pcre2_match_data_create_from_pattern(code, nullptr);
    const uint32_t matchOptions = jit ? 0 : PCRE2_NO_JIT;
    const PCRE2_SPTR base = reinterpret_cast<PCRE2_SPTR>(t.text.data());
    long n = 0;
    auto matchAt = [&](PCRE2_SIZE len, PCRE2_SIZE start, PCRE2_SPTR subject) {
        return pcre2_match(code, subject, len, start, matchOptions, md, nullptr);
    };
    if (c == Case::Backward) {
        // no backward matching: find every match of the line, keep the last
        for (auto it = t.lines.rbegin(); it != t.lines.rend(); ++it) {
            const PCRE2_SPTR line = base + it->first;
            const PCRE2_SIZE len = it->second - it->first;
            PCRE2_SIZE start = 0;
            bool found = false;
            while (start <= len && matchAt(len, start, line) >= 0) {
                found = true;
                const PCRE2_SIZE *ov = pcre2_get_ovector_pointer(md);
                start = ov[1] > ov[0] ? ov[1] : ov[0] + 1;
            }
            if (found)
                ++n;
        }
    } else {
        const PCRE2_SIZE len = t.text.size();
        PCRE2_SIZE start = 0;
        while (start <= len && matchAt(len, start, base) >= 0) {
            ++n;
            const PCRE2_SIZE *ov = pcre2_get_ovector_pointer(md);
            start = ov[1] > ov[0] ? ov[1] : ov[0] + 1;
        }
    }
    pcre2_match_data_free(md);
    pcre2_code_free(code);
    return n;
}
#endif

void record(benchmark::State &state, const std::string &key, long count)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(benchText().text.size() * 2));
    matchCounts()[key] = count;
    state.counters["matches"] = double(count);
}

void BM_Ours(benchmark::State &state)
{
    const Case c = Case(state.range(0));
    benchText();
    long n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(n = runOurs(c));
    record(state, std::string("ours/") + caseName(c), n);
}

#ifdef ZN_HAVE_PCRE2
void BM_Pcre2(benchmark::State &state)
{
    const Case c = Case(state.range(0));
    benchText();
    long n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(n = runPcre(c, false));
    record(state, std::string("pcre2/") + caseName(c), n);
}

void BM_Pcre2Jit(benchmark::State &state)
{
    const Case c = Case(state.range(0));
    benchText();
    long n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(n = runPcre(c, true));
    record(state, std::string("pcre2-jit/") + caseName(c), n);
}
#endif

void allCases(benchmark::internal::Benchmark *b)
{
    for (int c = 0; c <= int(Case::Nothing); ++c)
        b->Arg(c);
    b->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Ours)->Apply(allCases);
#ifdef ZN_HAVE_PCRE2
BENCHMARK(BM_Pcre2)->Apply(allCases);
BENCHMARK(BM_Pcre2Jit)->Apply(allCases);
#endif

// Collects each run's throughput for the summary.
class CSummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            const double seconds = r.real_accumulated_time / double(std::max<int64_t>(1, r.iterations));
            const std::string name = r.benchmark_name();
            const int c = std::atoi(name.substr(name.find('/') + 1).c_str());
            std::string engine = name.rfind("BM_Ours", 0) == 0 ? "ours"
                                 : name.rfind("BM_Pcre2Jit", 0) == 0 ? "pcre2-jit"
                                                                      : "pcre2";
            if (seconds > 0)
                mbPerSecond()[engine + "/" + caseName(Case(c))] = textMegabytes() / seconds;
        }
    }
};

void printSummary()
{
    std::printf("\n%-22s %12s %12s %12s %10s %10s   %s\n", "case (MB/s)", "ours", "pcre2", "pcre2-jit", "ours/pcre2",
                "ours/jit", "matches ours / pcre2 / jit");
    for (int ci = 0; ci <= int(Case::Nothing); ++ci) {
        const std::string name = caseName(Case(ci));
        const double o = mbPerSecond()["ours/" + name];
        const double p = mbPerSecond()["pcre2/" + name];
        const double j = mbPerSecond()["pcre2-jit/" + name];
        std::printf("%-22s %12.1f %12.1f %12.1f %10.2f %10.2f   %ld / %ld / %ld\n", name.c_str(), o, p, j,
                    p > 0 ? o / p : 0.0, j > 0 ? o / j : 0.0, matchCounts()["ours/" + name],
                    matchCounts()["pcre2/" + name], matchCounts()["pcre2-jit/" + name]);
    }
    std::printf("text: %.1f MB of UTF-16\n", textMegabytes());
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    CSummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printSummary();
    return 0;
}
