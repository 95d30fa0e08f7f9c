// Printing a 100,000-line file of Japanese and ASCII text at 60 lines a
// sheet: pagination and PDF output of the whole file beside paps (Pango,
// CJK; its PostScript output) on the same text at the same lines a sheet,
// and the preview's page turn (one sheet drawn as the preview widget draws
// it) at the first and at the last sheet. Prints both rates and their
// ratios. The goals: at least paps's rate, the last sheet within 1.5 times
// the first.

#include "engine/editengine.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"
#include "views/ui/znviewprint.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPicture>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// ZN_BENCH_PRINT_LINES=n prints a shorter file (quick runs).
const int kLines = qEnvironmentVariableIntValue("ZN_BENCH_PRINT_LINES") > 0
                       ? qEnvironmentVariableIntValue("ZN_BENCH_PRINT_LINES")
                       : 100000;
constexpr int kLinesPerSheet = 60;

struct SPrintDoc {
    CGlobalSettings global;
    CTypeSettings ts{QStringLiteral("CPP"), &global};
    CEditEngine engine{&ts};
    QString text;
    QTemporaryDir dir;
    QString textPath;

    SPrintDoc()
    {
        ts.setBuiltinDefaults();
        ts.ints[TI::printLineCount] = kLinesPerSheet;
        ts.bools[TB::printColor] = true;
        text.reserve(kLines * 48);
        for (int i = 1; i <= kLines; ++i)
            text += QStringLiteral("    int value%1 = compute(\"日本語\", %1); // 行の説明\n").arg(i);
        STextPos p(1, 0);
        engine.insertAndUpdate(p, text, false);
        textPath = dir.filePath(QStringLiteral("input.txt"));
        QFile f(textPath);
        if (f.open(QIODevice::WriteOnly))
            f.write(text.toUtf8());
    }
};

SPrintDoc &doc()
{
    static SPrintDoc *d = new SPrintDoc;
    return *d;
}

double g_ourSeconds = 0, g_papsSeconds = 0, g_firstPage = 0, g_lastPage = 0;

void BM_PrintPdfOurs(benchmark::State &state)
{
    SPrintDoc &d = doc();
    int pages = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        CZnViewPrint print(&d.engine);
        print.doc.title = QStringLiteral("input.txt");
        QString message;
        if (!print.printToPdf(d.dir.filePath(QStringLiteral("ours.pdf")), &message)) {
            state.SkipWithError(message.toUtf8().constData());
            return;
        }
        pages = print.info.maxPage;
        const double s = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(s);
        g_ourSeconds = s;
    }
    state.counters["sheets"] = pages;
    state.counters["lines/s"] = benchmark::Counter(double(kLines) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_PrintPaps(benchmark::State &state)
{
    SPrintDoc &d = doc();
    const QString paps = QStandardPaths::findExecutable(QStringLiteral("paps"));
    if (paps.isEmpty()) {
        state.SkipWithError("paps is not installed");
        return;
    }
    // 6 lines an inch with a bottom margin of 72 pt: 60 lines on an A4 sheet,
    // as many as ours.
    int pages = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QProcess p;
        p.setStandardInputFile(d.textPath);
        p.setStandardOutputFile(d.dir.filePath(QStringLiteral("paps.ps")));
        p.start(paps,
                {QStringLiteral("--paper=a4"),
                 QStringLiteral("--font=Monospace 10"),
                 QStringLiteral("--lpi=6"),
                 QStringLiteral("--bottom-margin=72")});
        p.waitForFinished(-1);
        const double s = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(s);
        g_papsSeconds = s;
    }
    QFile ps(d.dir.filePath(QStringLiteral("paps.ps")));
    if (ps.open(QIODevice::ReadOnly)) {
        const QByteArray all = ps.readAll();
        pages = int(all.count("%%Page: "));
    }
    state.counters["sheets"] = pages;
    state.counters["lines/s"] = benchmark::Counter(double(kLines) * state.iterations(), benchmark::Counter::kIsRate);
}

// One sheet drawn into a picture, as the preview widget records its pages.
void BM_PreviewPageTurn(benchmark::State &state)
{
    SPrintDoc &d = doc();
    static std::unique_ptr<CZnViewPrint> print;
    if (!print) {
        print = std::make_unique<CZnViewPrint>(&d.engine);
        print->doc.title = QStringLiteral("input.txt");
        print->prepareForPaper(2100, 2970);
        print->OnBeginPrinting();
    }
    const bool last = state.range(0) == 1;
    const int page = last ? print->pageCount() : 1;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QPicture picture;
        QPainter p(&picture);
        p.setWindow(0, 0, 21000, 29700);
        p.setViewport(0, 0, 2480, 3508);
        print->OnPrint(p, page);
        p.end();
        const double s = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(s);
        (last ? g_lastPage : g_firstPage) = s;
    }
    state.counters["page"] = page;
}

BENCHMARK(BM_PrintPdfOurs)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintPaps)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewPageTurn)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_ourSeconds > 0 && g_papsSeconds > 0)
        std::printf("PDF output: zuno %.0f lines/s, paps %.0f lines/s, rate ratio zuno/paps %.2f (goal >= 1)\n",
                    kLines / g_ourSeconds,
                    kLines / g_papsSeconds,
                    g_papsSeconds / g_ourSeconds);
    if (g_firstPage > 0 && g_lastPage > 0)
        std::printf("Preview page turn: first sheet %.2f ms, last sheet %.2f ms, ratio last/first %.2f (goal <= 1.5)\n",
                    g_firstPage * 1e3,
                    g_lastPage * 1e3,
                    g_lastPage / g_firstPage);
    return 0;
}
