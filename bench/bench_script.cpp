// The script interpreter against Lua 5.4 and MuJS on recursive fib(32)
// (7,049,155 calls). Start-up and compilation are not timed: each engine
// compiles the function once and the timed loop only calls it. The engines
// take turns for several rounds (--rounds=N, default 5: ours, Lua, MuJS,
// ours ...), each round two calls of fib(32). The summary prints the median
// nanoseconds per call of each engine over its rounds, by CPU time and by
// wall time, and the ratios. The goal line uses CPU time: on a shared machine the wall
// time also counts the time the thread waited for a core, which says
// nothing about the interpreter; the Lua figure of the same run shows how
// much a busy machine slows the core itself.

#include "script/scriptrunner.h"

#include "benchstats.h"

#include <benchmark/benchmark.h>

#ifdef ZN_HAVE_LUA
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#endif
#ifdef ZN_HAVE_MUJS
#include <mujs.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kN = 32;
constexpr double kCalls = 7049155.0;  // calls made by fib(32)
struct SFigure {
    double cpu = 0;   // CPU ns per call
    double wall = 0;  // wall-clock ns per call
};
// Each engine's figures, one a round.
std::map<std::string, std::vector<SFigure>> g_nsPerCall;

void record(benchmark::State &state, const char *name)
{
    state.counters["cpu_ns_per_call"] = benchmark::Counter(kCalls * double(state.iterations()),
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    (void)name;
}

void BM_Zuno(benchmark::State &state)
{
    const QString source = QStringLiteral("function fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }\n"
                                          "var r = fib(%1);\n")
                               .arg(kN);
    CScriptRunner *runner =
        createScriptRunner(&source, QStringLiteral("fib.zns"), int(source.size()), 0, 0, 0, 0, true);
    if (runner->errorCount) {
        state.SkipWithError("compile failed");
        delete runner;
        return;
    }
    for (auto _ : state) {
        runner->run(false);
        benchmark::DoNotOptimize(runner->lastStatus());
    }
    const CScriptValue *r = runner->globalObject.memberPtr(QStringLiteral("r"));
    if (!r || r->toInt() != 2178309)
        state.SkipWithError("wrong result");
    record(state, "zuno");
    delete runner;
}

#ifdef ZN_HAVE_LUA
void BM_Lua(benchmark::State &state)
{
    lua_State *L = luaL_newstate();
    luaL_openlibs(L);
    luaL_dostring(L, "function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end");
    for (auto _ : state) {
        lua_getglobal(L, "fib");
        lua_pushinteger(L, kN);
        lua_call(L, 1, 1);
        if (lua_tointeger(L, -1) != 2178309)
            state.SkipWithError("wrong result");
        lua_pop(L, 1);
    }
    record(state, "lua");
    lua_close(L);
}
#endif

#ifdef ZN_HAVE_MUJS
void BM_MuJS(benchmark::State &state)
{
    js_State *J = js_newstate(nullptr, nullptr, JS_STRICT);
    js_dostring(J, "function fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }");
    for (auto _ : state) {
        js_getglobal(J, "fib");
        js_pushundefined(J);
        js_pushnumber(J, kN);
        js_call(J, 1);
        if (js_tonumber(J, -1) != 2178309)
            state.SkipWithError("wrong result");
        js_pop(J, 1);
    }
    record(state, "mujs");
    js_freestate(J);
}
#endif

// Collects ns per call from the finished runs and prints the comparison.
class CSummary : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            // Adjusted times are in the run's unit (ms) per iteration.
            const std::string name = run.benchmark_name();
            g_nsPerCall[name.substr(0, name.find('/'))].push_back(
                {run.GetAdjustedCPUTime() * 1e6 / kCalls, run.GetAdjustedRealTime() * 1e6 / kCalls});
        }
    }
};

}  // namespace

int main(int argc, char **argv)
{
    int rounds = 5;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
    struct SEngine {
        const char *name;
        void (*run)(benchmark::State &);
    };
    std::vector<SEngine> engines = {{"BM_Zuno", BM_Zuno}};
#ifdef ZN_HAVE_LUA
    engines.push_back({"BM_Lua", BM_Lua});
#endif
#ifdef ZN_HAVE_MUJS
    engines.push_back({"BM_MuJS", BM_MuJS});
#endif
    registerInTurns(1, int(engines.size()), rounds, [&](int e, int, int r) {
        benchmark::RegisterBenchmark((std::string(engines[size_t(e)].name) + "/round:" + std::to_string(r)).c_str(),
                                     engines[size_t(e)].run)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2);
    });
    benchmark::Initialize(&argc, argv);
    CSummary reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto get = [](const char *name) {
        std::vector<double> cpu, wall;
        for (const SFigure &f : g_nsPerCall[name]) {
            cpu.push_back(f.cpu);
            wall.push_back(f.wall);
        }
        return SFigure{median(cpu), median(wall)};
    };
    const SFigure zuno = get("BM_Zuno"), lua = get("BM_Lua"), mujs = get("BM_MuJS");
    std::printf(
        "\nfib(%d), %.0f calls per run; median ns per call of %d rounds by CPU time (wall time)\n", kN, kCalls, rounds);
    std::printf("  zuno script : %8.1f ns (%6.1f)\n", zuno.cpu, zuno.wall);
    if (lua.cpu > 0)
        std::printf("  lua 5.4     : %8.1f ns (%6.1f)   zuno/lua  = %.2f (%.2f)\n",
                    lua.cpu,
                    lua.wall,
                    zuno.cpu / lua.cpu,
                    zuno.wall / lua.wall);
    if (mujs.cpu > 0)
        std::printf("  mujs        : %8.1f ns (%6.1f)   zuno/mujs = %.2f (%.2f)\n",
                    mujs.cpu,
                    mujs.wall,
                    zuno.cpu / mujs.cpu,
                    zuno.wall / mujs.wall);
    if (lua.cpu > 0)
        std::printf("  goal        : at or below Lua's ns per call by CPU time: %s\n",
                    zuno.cpu > 0 && zuno.cpu <= lua.cpu ? "met" : "not met");
    std::printf("  (CPU time, because wall time on a shared machine includes waiting for a core; a busy\n"
                "   machine still slows the CPU time of every engine alike, which the ratio to Lua shows)\n");
    benchmark::Shutdown();
    return 0;
}
