// Text conversion kinds 5 (full-width katakana to half-width) and 17 (all
// full-width forms to half-width) over a 1,000,000-line Japanese document,
// line by line as the conversion command runs them, against the same text
// converted by `uconv -x Fullwidth-Halfwidth` and `nkf -Z4` (each reads and
// writes UTF-8 through a file). Prints lines per second of each and the
// ratios at the end.

#include "edit/textconv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>

namespace {

// Two paths share one text: the in-process benchmarks walk the lines of document(), while the peer
// benchmarks hand a program the same lines joined in a temporary file. Each leaves its wall time
// in g_seconds, which main reads once all the runs have finished to print the ratios.
constexpr int kLines = 1000000;

const QStringList &document()
{
    // Built on the first call and kept, so the later benchmarks reuse it. Callers fetch it before
    // starting their timer, which keeps the building out of the measured time.
    static const QStringList lines = [] {
        QStringList l;
        l.reserve(kLines);
        static const char16_t *kinds[] = {
            u"第%1章　データベースの設計とパフォーマンス（ＳＱＬ）、テーブル%1件。",
            u"メールアドレス：ｕｓｅｒ％１＠ｅｘａｍｐｌｅ．ｃｏｍ「テスト」・ガギグゲゴ",
            u"ひらがなとカタカナが混ざった文章です。ヴァイオリン、ピアノ、ドラム。",
            u"価格は￥１，２８０です！　サイズ：ＸＬ／Ｍ／Ｓ　ポイント＋１０％",
        };
        for (int i = 0; i < kLines; ++i) {
            // Only the first kind of line carries its number.
            const QString line = QString::fromUtf16(kinds[i % 4]);
            // arg() replaces both %1 markers of the first kind: i = 4 gives 第4章 and テーブル4件. The
            // other kinds have no ASCII %1 (the ％１ in the second is full-width), so calling arg()
            // on them would only raise Qt's missing-argument warning.
            l << (i % 4 == 0 ? line.arg(i) : line);
        }
        return l;
    }();
    return lines;
}

QString documentFile()
{
    // Must be declared before path, whose initializer uses it. Being static, the directory
    // outlasts every peer run and is removed at exit.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("doc.txt"));
        QFile f(p);
        if (f.open(QIODevice::WriteOnly))
            f.write(document().join(QLatin1Char('\n')).toUtf8());
        return p;
    }();
    return path;
}

// Seconds by row name. Every iteration overwrites its entry, so the last one counts, not a mean; a
// skipped or filtered-out benchmark leaves no entry.
std::map<std::string, double> g_seconds;

void ours(benchmark::State &state, unsigned kind, const char *name)
{
    const QStringList &doc = document();
    QString out;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        qint64 units = 0;
        for (const QString &line : doc) {
            convertRunByKind(kind, line.constData(), line.constData() + line.size(), out);
            units += out.size();
        }
        // Using the summed lengths keeps the compiler from dropping the conversions as unused
        // work.
        benchmark::DoNotOptimize(units);
        const double s = double(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(s);
        g_seconds[name] = s;
    }
    // The rate scales by iterations: three of 0.5 s each give 3,000,000 lines / 1.5 s = 2,000,000
    // lines/s.
    state.counters["lines/s"] = benchmark::Counter(double(kLines), benchmark::Counter::kIsIterationInvariantRate);
}

void peer(benchmark::State &state, const char *program, QStringList args, const char *name)
{
    if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
        state.SkipWithError("peer program missing");
        return;
    }
    const QString file = documentFile();
    // The file name goes last, after the program's options.
    args << file;
    for (auto _ : state) {
        QElapsedTimer t;
        // The timer spans the whole process: start, reading the file, converting and exit.
        t.start();
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QString::fromLatin1(program), args);
        // -1 lifts QProcess's default limit of 30 seconds, so a slow peer is timed to its end.
        p.waitForFinished(-1);
        const double s = double(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(s);
        g_seconds[name] = s;
    }
    state.counters["lines/s"] = benchmark::Counter(double(kLines), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Kind5_Ours(benchmark::State &s)
{
    ours(s, 5, "kind5");
}
void BM_Kind17_Ours(benchmark::State &s)
{
    ours(s, 17, "kind17");
}
void BM_Uconv_FullwidthHalfwidth(benchmark::State &s)
{
    peer(s, "uconv", {"-x", "Fullwidth-Halfwidth", "-f", "UTF-8", "-t", "UTF-8"}, "uconv");
}
void BM_Nkf_Z4(benchmark::State &s)
{
    peer(s, "nkf", {"-w", "-W", "-Z4"}, "nkf");
}

BENCHMARK(BM_Kind5_Ours)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kind17_Ours)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Uconv_FullwidthHalfwidth)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nkf_Z4)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%-22s %12s %14s %14s\n", "over 1,000,000 lines", "seconds", "ratio to uconv", "ratio to nkf");
    for (const char *name : {"kind5", "kind17", "uconv", "nkf"}) {
        // A missing time becomes 0, and the checks below then print 0.00x instead of dividing by
        // it. With uconv at 2 s and kind5 at 0.5 s, the kind5 row shows 4.00x.
        const double s = g_seconds.count(name) ? g_seconds[name] : 0;
        const double u = g_seconds.count("uconv") ? g_seconds["uconv"] : 0;
        const double n = g_seconds.count("nkf") ? g_seconds["nkf"] : 0;
        std::printf(
            "%-22s %12.3f %13.2fx %13.2fx\n", name, s, s > 0 && u > 0 ? u / s : 0.0, s > 0 && n > 0 ? n / s : 0.0);
    }
    std::printf("(ratio: the peer's time over this row's time; above 1 means this row is faster)\n");
    return 0;
}
