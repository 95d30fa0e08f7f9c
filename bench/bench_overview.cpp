// Rebuilding a text view's overview image (the picture in the frame's
// overview column) beside painting one screen of the same view: documents of
// 10,000 and 64,000 lines of C-like text with headings and a search whose
// matches the picture strokes, and drawing again only the row of a line a
// typed character changed. Medians of the timed runs; the summary prints
// each in milliseconds and in screen paints (goal: a 10,000-line rebuild
// within 10 paints).

#include "engine/editengine.h"
#include "search/searchpattern.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"
#include "view/ui/znview.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>
#include "benchstats.h"

namespace {

struct SOverviewDoc {
    std::unique_ptr<CGlobalSettings> global;
    std::unique_ptr<CTypeSettings> ts;
    std::unique_ptr<CEditEngine> engine;
    std::unique_ptr<CZnView> view;
};

CSearchPattern &pattern()
{
    static CSearchPattern p;
    if (!p.hasPattern())
        p.setPattern(QStringLiteral("value"), 0);
    return p;
}

// Views are destroyed before the application object (end of main).
std::map<int, std::unique_ptr<SOverviewDoc>> g_docs;

SOverviewDoc &doc(int lines)
{
    std::unique_ptr<SOverviewDoc> &d = g_docs[lines];
    if (d)
        return *d;
    d = std::make_unique<SOverviewDoc>();
    d->global = std::make_unique<CGlobalSettings>();
    d->ts = std::make_unique<CTypeSettings>(QStringLiteral("CPP"), d->global.get());
    d->ts->setBuiltinDefaults();
    d->ts->bools[TB::number] = true;
    d->ts->bools[TB::outlineImage] = true;
    d->ts->bools[TB::olimgHighlightMatch] = true;
    d->ts->setDpi(96);
    d->engine = std::make_unique<CEditEngine>(d->ts.get());
    static const char *shapes[] = {
        "int function%1(int a, int b)\n",
        "{\n",
        "    int value%1 = compute(\"日本語\", a + b); // note\n",
        "\tif (value%1 > 0)\n",
        "\t\treturn value%1 * 2;\n",
        "\n",
        "    return 0;\n",
        "}\n",
    };
    QString text;
    text.reserve(qsizetype(lines) * 40);
    for (int i = 0; i < lines; ++i) {
        const QString shape = QString::fromUtf8(shapes[i % 8]);
        text += shape.contains(QLatin1String("%1")) ? shape.arg(i) : shape;
    }
    STextPos p(1, 0);
    d->engine->insertAndUpdate(p, text, false);
    d->view = std::make_unique<CZnView>();
    d->view->setLongestLineLength(64);
    d->view->setEngine(d->engine.get());
    d->view->setActiveView(true);
    d->view->setMatchHighlight(&pattern());
    // The overview column of a frame 52 pixels wide.
    struct SColumn : IZnViewFrameHost {
        int overviewColumnWidth() const override { return 52; }
    };
    static SColumn column;
    d->view->setFrameHost(&column);
    d->view->resize(1280, 800);
    d->view->show();
    return *d;
}

// lines (0: a screen paint, -lines: an edited line's row) -> runs
std::map<int, std::vector<double>> g_seconds;

void BM_OverviewRebuild(benchmark::State &state)
{
    const int lines = int(state.range(0));
    CZnView &v = *doc(lines).view;
    v.invalidateOverviewImage();
    v.buildOverviewBitmap();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        v.invalidateOverviewImage();
        v.buildOverviewBitmap();
        g_seconds[lines].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        benchmark::DoNotOptimize(v.overviewBitmap().constBits());
    }
    state.counters["rows"] = v.overviewBitmap().height();
}

// A character typed into the middle line and taken out again by turns; each
// time the picture draws that line's row again, as after a key.
void BM_OverviewEditLine(benchmark::State &state)
{
    const int lines = int(state.range(0));
    CZnView &v = *doc(lines).view;
    v.invalidateOverviewImage();
    v.buildOverviewBitmap();
    const int line = lines / 2 + 3;  // a line with a match of the pattern
    bool typed = false;
    for (auto _ : state) {
        SLayoutPos at(line, 4);
        if (typed)
            v.lineMgr()->deleteText(at, SLayoutPos(line, 5));
        else
            v.lineMgr()->insertText(at, QStringLiteral("x"));
        typed = !typed;
        const auto t0 = std::chrono::steady_clock::now();
        v.invalidateOverviewLines(line, line);
        v.buildOverviewBitmap();
        g_seconds[-lines].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        benchmark::DoNotOptimize(v.overviewBitmap().constBits());
    }
}

void BM_PaintScreen(benchmark::State &state)
{
    CZnView &v = *doc(10000).view;
    v.setTopLine(5000);
    QImage image(v.viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        QPainter p(&image);
        v.paintView(p);
        p.end();
        g_seconds[0].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        benchmark::DoNotOptimize(image.constBits());
    }
}

BENCHMARK(BM_PaintScreen)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OverviewRebuild)->Arg(10000)->Arg(64000)->Iterations(15)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OverviewEditLine)->Arg(10000)->Arg(64000)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double paint = median(g_seconds[0]);
    std::printf("\n%-28s %10s %12s\n", "", "ms", "in paints");
    std::printf("%-28s %10.2f %12.2f\n", "one screen paint", paint * 1e3, 1.0);
    for (int lines : {10000, 64000}) {
        const double t = median(g_seconds[lines]);
        std::printf("%-28s %10.2f %12.2f\n",
                    qPrintable(QStringLiteral("overview of %1 lines").arg(lines)),
                    t * 1e3,
                    paint > 0 ? t / paint : 0.0);
    }
    for (int lines : {10000, 64000}) {
        const double t = median(g_seconds[-lines]);
        std::printf("%-28s %10.4f %12.4f\n",
                    qPrintable(QStringLiteral("edit one line of %1").arg(lines)),
                    t * 1e3,
                    paint > 0 ? t / paint : 0.0);
    }
    const double ratio = paint > 0 ? median(g_seconds[10000]) / paint : 0.0;
    std::printf("goal: a 10,000-line rebuild within 10 paints: %s\n", ratio <= 10 ? "met" : "NOT met");
    g_docs.clear();
    return 0;
}
