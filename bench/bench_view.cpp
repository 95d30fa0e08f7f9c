// Layout-line benchmark: for a document wrapped at 80 columns, the time to
// build the layout, to re-wrap it after a width change, and to insert a line
// near the top (Enter through the line manager: engine edit plus the repair
// of the layout lines). Each figure is measured at 100,000 and at 1,000,000
// lines and printed with its growth between the two sizes; a linear cost
// grows about x10, a cost independent of the document size about x1.
//
// For the Enter case the same edits are also made on a bare engine, the
// line manager's own work (conversions and relayout) is timed alone, and the
// edits are repeated on a plain vector of records with eager renumbering of
// every later line, the simple peer the gap table replaces.
//
// Usage: bench_view [enters]   (default 2000 insertions per size)

#include "engine/editengine.h"
#include "view/layoutpos.h"
#include "view/viewlinemgr.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

double seconds(const std::function<void()> &work)
{
    const auto t0 = std::chrono::steady_clock::now();
    work();
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(t1 - t0).count();
}

// Lines of 40 to 150 characters, so that about half of them wrap at 80.
QString lineText(int i)
{
    QString s = QStringLiteral("%1: the quick brown fox jumps over the lazy dog").arg(i);
    const int extra = (i * 37) % 110;
    for (int k = 0; k < extra; ++k)
        s += QChar(u'a' + (k % 26));
    s += QChar(u'\n');
    return s;
}

struct SFigures {
    double build = 0;
    double rewrap = 0;
    double firstEnter = 0;   // the first insertion after a build (moves the gap from the end)
    double enter = 0;        // per insertion, through the line manager
    double enterEngine = 0;  // per insertion, bare engine
    double layoutWork = 0;   // per insertion, the line manager's own work alone
    double enterEager = 0;   // per insertion, eager renumbering of a plain vector
    int layoutLines = 0;
};

SFigures measure(int lines, int enters)
{
    SFigures f;
    CEditEngine engine;
    for (int i = 0; i < lines; ++i)
        engine.appendString(lineText(i), false);
    CViewLineMgr mgr(&engine);
    SLayoutParams p;
    p.tabWidth = 4;
    mgr.setLayoutParams(p);

    f.build = seconds([&] { mgr.rebuild(true, 80, false, true); });
    f.layoutLines = mgr.lineCount();
    f.rewrap = seconds([&] { mgr.rebuild(true, 72, false, false); });
    mgr.rebuild(true, 80, false, false);

    f.firstEnter = seconds([&] {
        SLayoutPos pos(10, 3);
        mgr.insertText(pos, QStringLiteral("\n"));
    });
    f.enter = seconds([&] {
                  for (int i = 0; i < enters; ++i) {
                      SLayoutPos pos(10 + (i % 5), 3);
                      mgr.insertText(pos, QStringLiteral("\n"));
                  }
              })
              / enters;

    // The line manager's own share: the same steps as its insertText with
    // only the conversions and the listeners of the change event (the
    // relayout and the colouring repair) on the clock.
    {
        using clock = std::chrono::steady_clock;
        clock::duration spent{};
        clock::time_point heard;
        CScopedSignalConnection before = engine.changeSignal().connect(
            signalAtFront, [&](const STextChange &) { heard = clock::now(); });
        CScopedSignalConnection after =
            engine.changeSignal().connect([&](const STextChange &) { spent += clock::now() - heard; });
        for (int i = 0; i < enters; ++i) {
            const SLayoutPos pos(10 + (i % 5), 3);
            auto t0 = clock::now();
            STextPos lp = mgr.toLogical(pos);
            spent += clock::now() - t0;
            engine.insertText(lp, QStringLiteral("\n"));
            t0 = clock::now();
            benchmark::DoNotOptimize(mgr.toLayout(lp));
            spent += clock::now() - t0;
        }
        f.layoutWork = std::chrono::duration<double>(spent).count() / enters;
    }

    CEditEngine bare;
    for (int i = 0; i < lines; ++i)
        bare.appendString(lineText(i), false);
    STextPos warm(10, 3);
    bare.insertText(warm, QStringLiteral("\n"));
    f.enterEngine = seconds([&] {
                        for (int i = 0; i < enters; ++i) {
                            STextPos pos(10 + (i % 5), 3);
                            bare.insertText(pos, QStringLiteral("\n"));
                        }
                    })
                    / enters;

    // The peer: one record per layout line in a plain vector, renumbering
    // every later record after each inserted line.
    std::vector<SLayoutLine> plain;
    plain.reserve(size_t(f.layoutLines) + size_t(enters) + 16);
    for (int i = 0; i < f.layoutLines; ++i)
        plain.push_back(mgr.table().get(i));
    f.enterEager = seconds([&] {
                       for (int i = 0; i < enters; ++i) {
                           const int at = 12 + (i % 5);
                           plain.insert(plain.begin() + at, SLayoutLine(plain[size_t(at)].logicalLine, 0, 1));
                           for (size_t k = size_t(at) + 1; k < plain.size(); ++k)
                               if (plain[k].logicalLine > 0)
                                   ++plain[k].logicalLine;
                       }
                   })
                   / enters;
    return f;
}

void row(const char *what, double small, double large, const char *unit, double scale)
{
    std::printf("%-46s %12.3f %s %12.3f %s   growth x%.2f\n",
                what,
                small * scale,
                unit,
                large * scale,
                unit,
                small > 0 ? large / small : 0.0);
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int enters = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    std::printf("Layout lines wrapped at 80 columns; %d insertions of a line near the top per size\n", enters);
    const SFigures s = measure(100000, enters);
    const SFigures l = measure(1000000, enters);
    std::printf("%-46s %15s %15s\n", "", "100,000 lines", "1,000,000 lines");
    std::printf("%-46s %15d %15d\n", "layout lines", s.layoutLines, l.layoutLines);
    row("build the layout", s.build, l.build, "ms", 1e3);
    row("re-wrap after a width change (80 -> 72)", s.rewrap, l.rewrap, "ms", 1e3);
    row("first Enter after the build (gap moves to the top)", s.firstEnter, l.firstEnter, "ms", 1e3);
    row("Enter near the top, line manager (per line)", s.enter, l.enter, "us", 1e6);
    row("  of which the bare engine (per line)", s.enterEngine, l.enterEngine, "us", 1e6);
    row("  the line manager's own work (per line)", s.layoutWork, l.layoutWork, "us", 1e6);
    row("peer: eager renumbering of a vector (per line)", s.enterEager, l.enterEager, "us", 1e6);
    std::fflush(stdout);
    return 0;
}
