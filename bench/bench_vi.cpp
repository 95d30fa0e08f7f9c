// Keyboard-driven editing through the vi engine on a 100,000-line document:
// 10,000 repetitions of "dwjP" (delete a word, move down, put it back before
// the cursor) and of "xp" plus "ddp" line swaps, each key fed through the
// engine's key path exactly as typed keys are. Prints vi commands per second.

#include "edit/viharness.h"
#include "engine/editengine.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

constexpr int kLines = 100000;
constexpr int kRepetitions = 10000;

QString makeText()
{
    QString t;
    t.reserve(kLines * 40);
    for (int i = 0; i < kLines; ++i) {
        t += QStringLiteral("    word%1 alpha beta gamma delta 日本語\n").arg(i);
    }
    return QStringLiteral("|") + t;
}

struct SScript {
    const char *name;
    const char *keys;  // one repetition
    int commands;      // vi commands in one repetition
};

const SScript kScripts[] = {
    {"dwjP", "dwjP", 3},
    {"xp", "xpj", 3},
    {"ddp", "ddp", 2},
};

double g_rate[3] = {0, 0, 0};

void runScript(benchmark::State &state)
{
    const SScript &s = kScripts[state.range(0)];
    const QString text = makeText();
    const QString keys = QString::fromLatin1(s.keys);
    for (auto _ : state) {
        state.PauseTiming();
        CViHarness h(text);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kRepetitions; ++i)
            h.keys(keys);
        const auto t1 = std::chrono::steady_clock::now();
        const double secs = std::chrono::duration<double>(t1 - t0).count();
        const double rate = secs > 0 ? double(kRepetitions) * s.commands / secs : 0;
        g_rate[state.range(0)] = rate;
        state.counters["commands/s"] = rate;
        benchmark::DoNotOptimize(h.engine().lineCount());
    }
}

}  // namespace

BENCHMARK(runScript)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nvi commands per second on %d lines (%d repetitions each):\n", kLines, kRepetitions);
    for (int i = 0; i < 3; ++i)
        std::printf("  %-6s %12.0f\n", kScripts[i].name, g_rate[i]);
    return 0;
}
