// The script interpreter against Lua 5.4 and MuJS on recursive fib(32)
// (7,049,155 calls). Start-up and compilation are not timed: each engine
// compiles the function once and the timed loop only calls it. The summary
// prints nanoseconds per call of each engine, by CPU time and by wall time,
// and the ratios. The goal line uses CPU time: on a shared machine the wall
// time also counts the time the thread waited for a core, which says
// nothing about the interpreter; the Lua figure of the same run shows how
// much a busy machine slows the core itself.

#include "script/scriptrunner.h"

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

#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int kN = 32;
constexpr double kCalls = 7049155.0;  // calls made by fib(32)
constexpr double kGoalNs = 90.0;      // goal: CPU nanoseconds per call
struct SFigure {
    double cpu = 0;   // CPU ns per call
    double wall = 0;  // wall-clock ns per call
};
std::map<std::string, SFigure> g_nsPerCall;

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
BENCHMARK(BM_Zuno)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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
BENCHMARK(BM_Lua)->Unit(benchmark::kMillisecond)->MinTime(2.0);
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
BENCHMARK(BM_MuJS)->Unit(benchmark::kMillisecond)->MinTime(2.0);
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
            g_nsPerCall[run.benchmark_name()] = {run.GetAdjustedCPUTime() * 1e6 / kCalls,
                                                 run.GetAdjustedRealTime() * 1e6 / kCalls};
        }
    }
};

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    CSummary reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto get = [](const char *prefix) {
        for (const auto &[name, figure] : g_nsPerCall) {
            if (name.rfind(prefix, 0) == 0)
                return figure;
        }
        return SFigure();
    };
    const SFigure zuno = get("BM_Zuno"), lua = get("BM_Lua"), mujs = get("BM_MuJS");
    std::printf("\nfib(%d), %.0f calls per run; ns per call by CPU time (wall time)\n", kN, kCalls);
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
    std::printf("  goal        : <= %.0f ns per call by CPU time: %s\n",
                kGoalNs,
                zuno.cpu > 0 && zuno.cpu <= kGoalNs ? "met" : "not met");
    std::printf("  (CPU time, because wall time on a shared machine includes waiting for a core; a busy\n"
                "   machine still slows the CPU time of every engine alike, which the ratio to Lua shows)\n");
    benchmark::Shutdown();
    return 0;
}
