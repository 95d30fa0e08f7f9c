// A keystroke in a table text: a character typed into a cell (and removed
// again, so the text stays the same) in the middle of a 100,000-line CSV
// and of a 1,000-line one, with the engine keeping its table blocks, line
// bits and column widths current. The cost must not grow with the text.
//
// Goal: the 100,000-line figure within 1.5x the 1,000-line one.
//
// Usage: bench_csv [keystrokes] (default 20000)

#include "engine/appservices_fake.h"
#include "engine/editengine.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<CEditEngine> csvText(CTypeSettings *ts, int lines)
{
    auto e = std::make_unique<CEditEngine>(ts);
    e->appendString(QStringLiteral("#id,name,\"city, country\",note\n"), true);
    for (int i = 1; i < lines; ++i)
        e->appendString(QStringLiteral("%1,名前%1,\"Tokyo, Japan\",\"say \"\"hi\"\"\"\n").arg(i), true);
    e->rebuildCsvBlocks();
    return e;
}

// Seconds per keystroke, best of three runs.
double keystroke(CEditEngine &e, int count)
{
    double best = 1e30;
    const int line = e.lineCount() / 2;
    for (int run = 0; run < 3; ++run) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) {
            STextPos p(line, 2);
            e.insertText(p, QStringLiteral("x"));
            e.deleteText(STextPos(line, 2), STextPos(line, 3));
        }
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count() / (2.0 * count));
    }
    return best;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    int dummy = 0;
    auto *ts = reinterpret_cast<CTypeSettings *>(&dummy);
    CFakeAppServices fake;
    fake.types[QStringLiteral("Default")] = ts;
    fake.typeBools[QStringLiteral("ViewCSVMode")] = true;
    fake.typeStrings[QStringLiteral("CSVHeaderStartChar")] = QStringLiteral("#");
    CAppServicesScope scope(&fake);

    auto small = csvText(ts, 1000);
    auto large = csvText(ts, 100000);
    const double s = keystroke(*small, count);
    const double l = keystroke(*large, count);
    const double ratio = s > 0 ? l / s : 0.0;
    std::printf("keystroke, 1,000-line CSV    %9.3f us\n", s * 1e6);
    std::printf("keystroke, 100,000-line CSV  %9.3f us | ratio %.2f (goal <= 1.5) %s\n",
                l * 1e6,
                ratio,
                ratio <= 1.5 ? "ok" : "MISSED");
    std::printf("blocks kept current: %s\n", large->csvBlocksValid() && small->csvBlocksValid() ? "yes" : "no");
    return 0;
}
