// Output benchmark: 1,000,000 lines sent one line per call through the
// application's output sink, once with the docked output bar as the
// destination and once with an output document's view, and the same lines
// appended to a QPlainTextEdit with appendPlainText (the usual Qt way to
// show a growing log). Prints lines per second of each and our rate over
// the peer's (above 1: the sink is faster).
//
// Usage: bench_output [benchmark options] [lines]   (default 1000000)

#include "engine/profile.h"
#include "settings/globalsettings.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "views/ui/outputbar.h"
#include "shell/ui/znapp.h"
#include "view/viewlinemgr.h"

#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

namespace {

int g_lines = 1000000;
CZnApp *g_app = nullptr;
std::map<std::string, double> g_seconds;

QString lineText(int i)
{
    return QStringLiteral("src/file%1.cpp(%2): a line of tool output\n").arg(i % 97).arg(i);
}

// Times one pass of work (the lines and the repaint that follows) as the
// benchmark's manual time and keeps it for the ratios.
void timePass(benchmark::State &state, const char *name, const std::function<void()> &prepare,
              const std::function<void()> &work)
{
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        work();
        QCoreApplication::processEvents();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s);
        g_seconds[name] = s;
    }
    state.counters["lines/s"] = benchmark::Counter(double(g_lines), benchmark::Counter::kIsIterationInvariantRate);
}

void sinkPass(benchmark::State &state, bool bar)
{
    CGlobalSettings *gs = globalSettingsInstance();
    timePass(
        state,
        bar ? "bar" : "view",
        [&] {
            gs->bools[GB::outputViewOrBar] = bar;
            g_app->outputBar()->clear();
            g_app->clearOutput(false);
        },
        [&] {
            for (int i = 0; i < g_lines; ++i)
                g_app->appendOutput(lineText(i), false, false);
        });
}

void BM_SinkToOutputBar(benchmark::State &state)
{
    sinkPass(state, true);
}

void BM_SinkToOutputDocument(benchmark::State &state)
{
    sinkPass(state, false);
}

void BM_QPlainTextEditAppend(benchmark::State &state)
{
    QPlainTextEdit peer;
    peer.resize(1000, 200);
    peer.show();
    timePass(
        state,
        "peer",
        [&] { peer.clear(); },
        [&] {
            for (int i = 0; i < g_lines; ++i) {
                QString t = lineText(i);
                t.chop(1);
                peer.appendPlainText(t);
            }
        });
}

BENCHMARK(BM_SinkToOutputBar)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SinkToOutputDocument)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QPlainTextEditAppend)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (argc > 1)
        g_lines = std::max(1, std::atoi(argv[1]));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    CProfileStore::instance().useFiles(dir.filePath("profile.ini"), dir.filePath("registry.ini"));
    int zargc = 1;
    char arg0[] = "bench_output";
    char *zargv[] = {arg0, nullptr};
    CZnApp app(zargc, zargv);
    if (!app.initHeadless(true))
        return 1;
    g_app = &app;
    installDocumentLayer(&app, app.mainFrame());
    app.mainFrame()->resize(1000, 700);
    app.mainFrame()->show();
    QCoreApplication::processEvents();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double peer = g_seconds["peer"];
    std::printf("lines: %d\n", g_lines);
    for (const char *name : {"bar", "view", "peer"})
        if (g_seconds.count(name))
            std::printf("%-6s %12.0f lines/s\n", name, g_lines / g_seconds[name]);
    if (peer > 0) {
        if (g_seconds.count("bar"))
            std::printf("ratio bar / QPlainTextEdit:      %6.2f\n", peer / g_seconds["bar"]);
        if (g_seconds.count("view"))
            std::printf("ratio document / QPlainTextEdit: %6.2f\n", peer / g_seconds["view"]);
    }
    return 0;
}
