// The text window's forward search (the search behind F3 and the find
// dialog) over a generated 1,000,000-line text that holds no match, without
// and with wrapping at 70 columns, against QTextDocument::find on the same
// text with the same case-sensitive plain pattern. Neither side wraps round
// at the end. Prints both figures and their ratio (peer time / our time:
// above 1 means faster).

#include "engine/editengine.h"
#include "search/searchpattern.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"
#include "view/ui/znview.h"
#include "view/viewlinemgr.h"

#include <QApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

constexpr int kLines = 1000000;
// Must not occur in the text makeText builds. A match would end a search early, and the figures
// would no longer cover the whole text.
const QString kPattern = QStringLiteral("no such words");

QString makeText()
{
    QString t;
    t.reserve(kLines * 100);
    for (int i = 0; i < kLines; ++i) {
        t += QStringLiteral("line %1 of the generated text, long enough to wrap once at seventy columns in the view ")
                 .arg(i);
        t += (i % 7 == 0) ? QStringLiteral("日本語の行\n") : QStringLiteral("plain ascii\n");
    }
    return t;
}

// The members are declared in dependency order. The view is given a raw pointer to the engine, the
// engine one to the type settings, and those one to the globals. Destruction runs in reverse, so
// each user goes before what it points to.
struct SFixture {
    std::unique_ptr<CGlobalSettings> globals;
    std::unique_ptr<CTypeSettings> type;
    std::unique_ptr<CEditEngine> engine;
    std::unique_ptr<CZnView> view;
    std::unique_ptr<QTextDocument> peer;
    CSearchPattern pattern;

    SFixture()
    {
        globals = std::make_unique<CGlobalSettings>();
        globals->enums[GE::wrapScan2] = 2;  // noWrapScan: one pass, as the peer
        type = std::make_unique<CTypeSettings>(QStringLiteral("TEXT"), globals.get());
        type->setBuiltinDefaults();
        // Generated lines are roughly 100 columns wide, so a wrapped line takes two rows.
        type->ints[TI::lineLength] = 70;
        engine = std::make_unique<CEditEngine>(type.get());
        const QString text = makeText();
        STextPos p(1, 0);
        engine->insertAndUpdate(p, text, true);
        view = std::make_unique<CZnView>();
        view->setEngine(engine.get());
        view->resize(800, 600);
        pattern.setPattern(kPattern, 0);
        peer = std::make_unique<QTextDocument>(text);
    }

    // Changes only the view's side; the peer has no such state. The setting stays in the shared
    // fixture, so callers set it before timing, which also keeps the relayout out of the figures.
    void setWrapped(bool on)
    {
        type->enums[TE::layout] = on ? 1 : 0;
        view->relayoutLines(on);
    }

    // Puts the caret back at the top first, so that every run scans the whole text. The expected
    // result is false.
    bool oursOnce()
    {
        view->viewCore().cancelSelection();
        view->viewCore().setCursorPos(SLayoutPos(1, 0));
        return view->findAndSelect(pattern, true, false, nullptr);
    }

    // A new cursor stands at position 0, so each call searches from the start. A null cursor means
    // no match, which gives false here.
    bool peerOnce() const
    {
        return !peer->find(kPattern, QTextCursor(peer.get()), QTextDocument::FindCaseSensitively).isNull();
    }
};

// Built on the first call, which has to come after main has created the QApplication, because the
// view is a widget.
SFixture &fixture()
{
    static SFixture f;
    return f;
}

void BM_ViewFindNothing(benchmark::State &state)
{
    // Fetched before the loop, so building the million lines is not timed.
    SFixture &f = fixture();
    f.setWrapped(state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(f.oursOnce());
}
BENCHMARK(BM_ViewFindNothing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_QTextDocumentFindNothing(benchmark::State &state)
{
    SFixture &f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.peerOnce());
}
BENCHMARK(BM_QTextDocumentFindNothing)->Unit(benchmark::kMillisecond)->Iterations(5);

// The best of n runs in milliseconds.
template <typename F> double bestMs(int n, F &&run)
{
    // Larger than any real run, so the first run replaces it; with n of 0 it is returned as is.
    double best = 1e300;
    for (int i = 0; i < n; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(run());
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return best;
}

}  // namespace

int main(int argc, char **argv)
{
    // Qt reads this variable when the QApplication is constructed, so it is set before that. A
    // platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    SFixture &f = fixture();
    // Measured once and used for both ratios, since wrapping does not touch the peer.
    const double peer = bestMs(5, [&f] { return f.peerOnce(); });
    for (const bool wrapped : {false, true}) {
        f.setWrapped(wrapped);
        const double ours = bestMs(5, [&f] { return f.oursOnce(); });
        std::printf("forward search finding nothing in %d lines (%s): ours %.1f ms, QTextDocument::find %.1f ms, "
                    "ratio %.2f\n",
                    kLines,
                    wrapped ? "wrapped at 70" : "not wrapped",
                    ours,
                    peer,
                    peer / ours);
    }
    benchmark::Shutdown();
    return 0;
}
