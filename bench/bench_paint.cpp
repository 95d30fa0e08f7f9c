// Painting one screen of the text window into an image: at the top, the
// middle and the end of a 1,000,000-line file, and at the start, middle and
// end of a single line of 10 MB. Prints frames per second ("fps").

#include "engine/editengine.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"
#include "search/searchpattern.h"
#include "view/ui/znview.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct SPaintDoc {
    std::unique_ptr<CGlobalSettings> global;
    std::unique_ptr<CTypeSettings> ts;
    std::unique_ptr<CEditEngine> engine;
    std::unique_ptr<CZnView> view;
    int lines = 0;
    int longest = 0;
};

SPaintDoc *makeDoc(bool singleLine)
{
    auto *d = new SPaintDoc;
    d->global = std::make_unique<CGlobalSettings>();
    d->ts = std::make_unique<CTypeSettings>(QStringLiteral("CPP"), d->global.get());
    d->ts->setBuiltinDefaults();
    d->ts->strings[TS::fontFace] = QStringLiteral("Noto Sans Mono CJK JP");
    d->ts->bools[TB::number] = true;
    d->ts->setDpi(96);
    d->engine = std::make_unique<CEditEngine>(d->ts.get());
    QString text;
    if (singleLine) {
        const QString chunk = QStringLiteral("value = call(\"文字列\", 12345) + other; /* c */ ");
        text.reserve(10 * 1024 * 1024 + chunk.size());
        while (text.size() < 10 * 1024 * 1024)
            text += chunk;
        d->longest = int(text.size());
    } else {
        const QString line = QStringLiteral("    int value%1 = compute(\"日本語\", %1); // line\n");
        text.reserve(1000000 * 48);
        for (int i = 0; i < 1000000; ++i)
            text += line.arg(i);
        d->longest = 64;
    }
    STextPos p(1, 0);
    d->engine->insertAndUpdate(p, text, false);
    d->view = std::make_unique<CZnView>();
    d->view->setLongestLineLength(d->longest);
    d->view->setEngine(d->engine.get());
    d->view->setActiveView(true);
    d->view->resize(1280, 800);
    d->view->show();
    d->lines = d->engine->lineCount();
    return d;
}

SPaintDoc &doc(bool singleLine)
{
    static SPaintDoc *many = nullptr;
    static SPaintDoc *one = nullptr;
    SPaintDoc *&d = singleLine ? one : many;
    if (!d)
        d = makeDoc(singleLine);
    return *d;
}

// where: 0 top (start), 1 middle, 2 end.
void paintAt(benchmark::State &state, bool singleLine)
{
    SPaintDoc &d = doc(singleLine);
    const int where = int(state.range(0));
    CZnView &v = *d.view;
    if (singleLine) {
        v.setTopLine(0);
        const int col = where == 0 ? 0 : where == 1 ? d.longest / 2 : d.longest - 40;
        v.setLeftColumn(col);
    } else {
        v.setLeftColumn(0);
        const int line = where == 0 ? 0 : where == 1 ? d.lines / 2 : d.lines - 10;
        v.setTopLine(line);
    }
    QImage image(v.viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&image);
        v.paintView(p);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["unitsTokenized"] = double(v.lastPaintStats().unitsTokenized);
}

// The bracket highlight with the caret on a '(' of line 1 whose partner is
// missing: the search reads the whole 1,000,000-line file (arg 0), or is
// answered from the engine's cache of far pairs (arg 1).
void BM_BracketHighlightWithoutPartner(benchmark::State &state)
{
    SPaintDoc &d = doc(false);
    CZnView &v = *d.view;
    if (!d.engine->lineString(1).startsWith(QLatin1Char('('))) {
        STextPos at(1, 0);
        d.engine->insertText(at, QStringLiteral("("));
    }
    v.setTopLine(0);
    v.viewCore().setCursorPos(SLayoutPos(1, 0));
    const bool cached = state.range(0) != 0;
    v.updateBracketHighlight();
    for (auto _ : state) {
        if (!cached)
            d.engine->clearBracketPairs();
        v.updateBracketHighlight();
        benchmark::DoNotOptimize(v.bracketPartnerPos());
    }
}

void BM_PaintMillionLines(benchmark::State &state)
{
    paintAt(state, false);
}
void BM_PaintTenMegabyteLine(benchmark::State &state)
{
    paintAt(state, true);
}

// The 10 MB line with the match band on: a word found all along the line
// (arg 0), one found nowhere (arg 1), a pattern anchored at the line end
// (arg 2); painted in the middle of the line.
void BM_PaintTenMegabyteLineWithMatches(benchmark::State &state)
{
    SPaintDoc &d = doc(true);
    CZnView &v = *d.view;
    static CSearchPattern pattern;
    const QString texts[] = {QStringLiteral("other"), QStringLiteral("absent"), QStringLiteral("c \\*/ $")};
    pattern.setPattern(texts[state.range(0)], state.range(0) == 2 ? 1 : 0);
    v.setMatchHighlight(&pattern);
    v.setTopLine(0);
    v.setLeftColumn(d.longest / 2);
    QImage image(v.viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&image);
        v.paintView(p);
        benchmark::DoNotOptimize(image.constBits());
    }
    v.setMatchHighlight(nullptr);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_PaintMillionLines)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintTenMegabyteLine)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintTenMegabyteLineWithMatches)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BracketHighlightWithoutPartner)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
