// The search engine against PCRE2 (16-bit, interpreted and JIT) on the same
// UTF-16 text (100 MB by default; ZN_BENCH_REGEX_MB sets another size): the
// searches an editor runs most (the last match of each line from the bottom
// up, the first match of each line, plain literals found and not found, an
// ignore-case literal), heavier patterns (classes, an alternation of 20
// words, a regex that finds nothing), a{1000} over 100,000 units, and an
// unbounded look-behind (?<=x.*)a over one line of 100,000 units (ours only:
// PCRE2 takes look-behinds of bounded length only), and a look-ahead to the
// line's end a(?=.*x) over lines of 10,000 to 30,000 units, with and without
// an x near their ends. Every case counts its
// matches; the engines take turns case by case (ours, PCRE2, PCRE2 JIT, ours
// ...) for three rounds, and the summary prints the median MB/s of each
// engine over its rounds, the ratios and the counts, and the look-behind's
// seconds.

#include "search/searchpattern.h"

#include "benchstats.h"

#include <benchmark/benchmark.h>

#ifdef ZN_HAVE_PCRE2
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

struct SText {
    std::u16string text;
    std::vector<std::pair<size_t, size_t>> lines;  // [start, end) without the LF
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
            u"the",     u"of",     u"and",      u"to",       u"in",        u"was",      u"that",    u"his",
            u"he",      u"it",     u"with",     u"had",      u"for",       u"you",      u"not",     u"but",
            u"have",    u"which",  u"from",     u"there",    u"upon",      u"said",     u"could",   u"would",
            u"been",    u"this",   u"into",     u"little",   u"matter",    u"window",   u"street",  u"morning",
            u"evening", u"letter", u"door",     u"friend",   u"inspector", u"london",   u"baker",   u"検索",
            u"置換",    u"文字列", u"正規表現", u"エディタ", u"ファイル",  u"ｱﾄﾞﾚｽ",    u"行番号",  u"holmes",
            u"HOLMES",  u"Holmes", u"watson",   u"Watson",   u"sherlock",  u"Sherlock", u"abc123X", u"val42Q",
            u"x9",      u"2024",   u"_id",      u"end."};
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

const char16_t *alternation()
{
    return u"(the|of|and|was|that|his|with|had|for|you|not|upon|said|could|window|street|morning|letter|friend|london)";
}

// How a case runs over its text: every match from the start, the first
// match of each line (grep, :g, highlighting), or the last match of each
// line from the bottom up (the vi ? and N).
enum class Mode { All, PerLine, Backward };

// Our pattern text and flags, and PCRE2's pattern and options, per case.
struct SCase {
    const char *name;
    Mode mode;
    std::u16string ours;
    uint32_t oursFlags;
    std::u16string pcre;
    uint32_t pcreOptions;
    bool repeatText = false;  // runs over the a{1000} text instead
    bool behindText = false;  // runs over the look-behind's line instead (ours only)
    int aheadText = 0;        // runs over the look-ahead's long lines instead: 1 without x, 2 with x near each end
};

constexpr uint32_t kCaseless = 0x00000008u;  // PCRE2_CASELESS

const std::vector<SCase> &cases()
{
    static const std::vector<SCase> c = {
        {"backward regex Wat[a-z]+", Mode::Backward, u"Wat[a-z]+", 0x1, u"Wat[a-z]+", 0},
        {"backward regex [0-9]+", Mode::Backward, u"[0-9]+", 0x1, u"[0-9]+", 0},
        {"per line Wat[a-z]+", Mode::PerLine, u"Wat[a-z]+", 0x1, u"Wat[a-z]+", 0},
        {"per line [0-9]+", Mode::PerLine, u"[0-9]+", 0x1, u"[0-9]+", 0},
        {"literal not found", Mode::All, u"Moriarty", 0, u"Moriarty", 0},
        {"literal found", Mode::All, u"Sherlock", 0, u"Sherlock", 0},
        {"ignore-case regex lit", Mode::All, u"holmes", 0x3, u"holmes", kCaseless},
        {"folded literal", Mode::All, u"holmes", 0x2, u"holmes", kCaseless},
        {"backward literal", Mode::Backward, u"Watson", 0, u"Watson", 0},
        {"class-heavy", Mode::All, u"[a-z]+[0-9]+[A-Z]", 0x1, u"[a-z]+[0-9]+[A-Z]", 0},
        {"20-word alternation", Mode::All, alternation(), 0x1, alternation(), 0},
        {"regex no match", Mode::All, u"qz[0-9]+x", 0x1, u"qz[0-9]+x", 0},
        {"a{1000} 100k units", Mode::All, u"a{1000}", 0x1, u"a{1000}", 0, true},
        {"(?<=x.*)a 100k units", Mode::All, u"(?<=x.*)a", 0x1, u"(?<=x.*)a", 0, false, true},
        {"a(?=.*x) long, no x", Mode::All, u"a(?=.*x)", 0x1, u"a(?=.*x)", 0, false, false, 1},
        {"a(?=.*x) long, x at end", Mode::All, u"a(?=.*x)", 0x1, u"a(?=.*x)", 0, false, false, 2},
    };
    return c;
}

// 100,000 units of runs of 'a' (999, 1000 or 1001 long) between 'b's.
const SText &repeatText()
{
    static SText t = [] {
        SText s;
        std::mt19937 rng(7);
        while (s.text.size() < 100000) {
            s.text.append(size_t(999 + rng() % 3), u'a');
            s.text += u'b';
        }
        s.text.resize(100000);
        s.lines.emplace_back(0, s.text.size());
        return s;
    }();
    return t;
}

// One line of 100,000 units of "a", "b", " " and "c" with one "x" near its
// end: every "a" before the x is a candidate whose look-behind fails.
const SText &behindText()
{
    static SText t = [] {
        SText s;
        std::mt19937 rng(3);
        for (int i = 0; i < 100000; ++i)
            s.text += u"ab c"[rng() % 4];
        s.text[99000] = u'x';
        s.lines.emplace_back(0, s.text.size());
        return s;
    }();
    return t;
}

// Six lines of 10,000 to 30,000 units of "a", "b", " " and "c" (120,000 in
// all): without an x every "a" is a candidate whose look-ahead fails at the
// line's end; with an x near each line's end every "a" before it matches.
const SText &aheadText(bool withX)
{
    auto make = [](bool x) {
        SText s;
        std::mt19937 rng(5);
        for (const int len : {10000, 15000, 20000, 25000, 30000, 20000}) {
            const size_t start = s.text.size();
            for (int i = 0; i < len; ++i)
                s.text += u"ab c"[rng() % 4];
            if (x)
                s.text[start + size_t(len) - 10] = u'x';
            s.lines.emplace_back(start, s.text.size());
            s.text += u'\n';
        }
        return s;
    };
    static const SText without = make(false), with = make(true);
    return withX ? with : without;
}

const SText &textOf(const SCase &c)
{
    if (c.aheadText)
        return aheadText(c.aheadText == 2);
    return c.behindText ? behindText() : c.repeatText ? repeatText() : benchText();
}

double caseMegabytes(const SCase &c)
{
    return textOf(c).text.size() * 2 / 1e6;
}

std::map<std::string, long> &matchCounts()
{
    static std::map<std::string, long> m;
    return m;
}

long runOurs(const SCase &c)
{
    const SText &t = textOf(c);
    CSearchPattern sp;
    if (!sp.setPattern(c.ours.data(), int(c.ours.size()), c.oursFlags))
        return -1;
    const char16_t *base = t.text.data();
    long n = 0;
    if (c.mode == Mode::Backward) {
        for (auto it = t.lines.rbegin(); it != t.lines.rend(); ++it) {
            const char16_t *b = base + it->first, *e = base + it->second;
            if (sp.findLastInLine(b, e, e))
                ++n;
        }
        return n;
    }
    if (c.mode == Mode::PerLine) {
        for (const auto &line : t.lines)
            if (sp.find(base + line.first, base + line.second, base + line.first))
                ++n;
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
long runPcre(const SCase &c, bool jit)
{
    if (c.behindText)
        return -1;
    const SText &t = textOf(c);
    int err = 0;
    PCRE2_SIZE off = 0;
    pcre2_code *code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(c.pcre.data()), c.pcre.size(), c.pcreOptions, &err, &off, nullptr);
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
    if (c.mode == Mode::Backward) {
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
    } else if (c.mode == Mode::PerLine) {
        for (const auto &line : t.lines)
            if (matchAt(line.second - line.first, 0, base + line.first) >= 0)
                ++n;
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

// Seconds (median over the repetitions) and match counts per engine and case.
std::map<std::string, std::vector<double>> &seconds()
{
    static std::map<std::string, std::vector<double>> m;
    return m;
}

void runCase(benchmark::State &state, const std::string &engine, const std::function<long(const SCase &)> &run)
{
    const SCase &c = cases()[size_t(state.range(1))];
    textOf(c);
    long n = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(n = run(c));
        seconds()[engine + "/" + c.name].push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(textOf(c).text.size() * 2));
    matchCounts()[engine + "/" + c.name] = n;
    state.counters["matches"] = double(n);
}

enum EEngine { Ours, Pcre2, Pcre2Jit, EngineCount };
const char *const kEngineNames[EngineCount] = {"ours", "pcre2", "pcre2-jit"};

// Arguments: the engine, the case and the round.
void BM_Regex(benchmark::State &state)
{
    const int engine = int(state.range(0));
    std::function<long(const SCase &)> run = [](const SCase &c) { return runOurs(c); };
#ifdef ZN_HAVE_PCRE2
    if (engine != Ours)
        run = [jit = engine == Pcre2Jit](const SCase &c) { return runPcre(c, jit); };
#endif
    runCase(state, kEngineNames[engine], run);
}

// Three rounds in which the engines take turns, case by case.
void allCases(benchmark::internal::Benchmark *b)
{
#ifdef ZN_HAVE_PCRE2
    const int engines = EngineCount;
#else
    const int engines = 1;
#endif
    registerInTurns(int(cases().size()), engines, 3, [&](int e, int c, int r) { b->Args({e, c, r}); });
    b->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Regex)->Apply(allCases);

// Prints MB/s of each engine (median of the runs), the ratios and the counts;
// a row whose counts differ is marked.
void printSummary()
{
    std::printf("\n%-26s %10s %10s %10s %10s %9s   %s\n",
                "case (MB/s, median)",
                "ours",
                "pcre2",
                "pcre2-jit",
                "ours/pcre2",
                "ours/jit",
                "matches ours / pcre2 / jit");
    for (const SCase &c : cases()) {
        const std::string name = c.name;
        if (seconds()["ours/" + name].empty())
            continue;  // filtered out
        auto rate = [&](const char *engine) {
            const double s = median(seconds()[std::string(engine) + "/" + name]);
            return s > 0 ? caseMegabytes(c) / s : 0.0;
        };
        // PCRE2 refuses the unbounded look-behind: no figures of its own
        const double o = rate("ours"), p = c.behindText ? 0.0 : rate("pcre2"),
                     j = c.behindText ? 0.0 : rate("pcre2-jit");
        const long no = matchCounts()["ours/" + name], np = matchCounts()["pcre2/" + name],
                   nj = matchCounts()["pcre2-jit/" + name];
        std::printf("%-26s %10.1f %10.1f %10.1f %10.2f %9.2f   %ld / %ld / %ld%s\n",
                    name.c_str(),
                    o,
                    p,
                    j,
                    p > 0 ? o / p : 0.0,
                    j > 0 ? o / j : 0.0,
                    no,
                    np,
                    nj,
                    (no == np && np == nj) || c.behindText ? "" : "   COUNTS DIFFER");
        if (c.behindText)
            std::printf("%-26s %.4f s over one line of %zu units (goal: <= 0.1 s)\n",
                        "",
                        median(seconds()["ours/" + name]),
                        textOf(c).text.size());
    }
    std::printf("text: %.1f MB of UTF-16\n", textMegabytes());
}

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
