// The four measurements of the built-in performance test beside their
// peers, in one run: gap_vector::assign against std::vector<char>::assign
// of 100,000,000 characters, and the engine's bulk append of 10,000 lines
// of 100 characters against CEditBuffer::append and a std::vector<QString>
// filled line by line. Each figure is the best of several rounds; the
// ratios are ours over the peer's.
//
// Goals: gap_vector::assign within 1.2x std::vector; the engine's append
// within 2x CEditBuffer's.
//
// Usage: bench_perftest [rounds] (default 5)

#include "engine/editbuffer.h"
#include "engine/editengine.h"
#include "engine/gap_vector.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Only work() runs between the two clock reads, so prepare() can free or rebuild state at no cost
// to the figure. The smallest time wins, since other load on the machine can only lengthen a
// round. The start value of 1e30 would be returned as it is if rounds were 0; main passes at least
// 1.
double bestSeconds(int rounds, const std::function<void()> &prepare, const std::function<void()> &work)
{
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
        prepare();
        const auto t0 = std::chrono::steady_clock::now();
        work();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    }
    return best;
}

// A goal of 0 or less means there is no target, and the verdict is left out. With a = 0.011, b =
// 0.010 and goal 1.2 the ratio is 1.10 and the line ends in "ok". A peer time of zero prints ratio
// 0 instead of dividing by it.
void report(const char *ours, double a, const char *peer, double b, double goal)
{
    const double ratio = b > 0 ? a / b : 0.0;
    if (goal <= 0) {
        std::printf("%-34s %9.4f s | %-26s %9.4f s | ratio %.2f\n", ours, a, peer, b, ratio);
    } else {
        std::printf("%-34s %9.4f s | %-26s %9.4f s | ratio %.2f (goal <= %.1f) %s\n",
                    ours,
                    a,
                    peer,
                    b,
                    ratio,
                    goal,
                    ratio <= goal ? "ok" : "MISSED");
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // atoi gives 0 for text that is no number, which max raises to one round.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    {
        const std::vector<char> source(100000000, 0);
        std::vector<char> v;
        gap_vector<char> g;
        // Swapping with an empty temporary gives the memory back, which clear() would not do, so
        // each round's assign pays for its allocation too.
        const double tVec = bestSeconds(
            rounds, [&] { std::vector<char>().swap(v); }, [&] { v.assign(source.begin(), source.end()); });
        // Frees the last round's 100,000,000 characters before the other container is measured.
        std::vector<char>().swap(v);
        const double tGap = bestSeconds(
            rounds, [&] { g = gap_vector<char>(); }, [&] { g.assign(source.begin(), source.end()); });
        report("gap_vector<char>::assign", tGap, "std::vector<char>::assign", tVec, 1.2);
    }

    std::vector<char16_t> text;
    text.reserve(1000000);
    // 99 digits and a line feed make 100 units a line, so 10,000 lines fill the reserved 1,000,000
    // exactly.
    for (int i = 0; i < 10000; ++i) {
        text.insert(text.end(), 99, u'0');
        text.push_back(u'\n');
    }
    std::unique_ptr<CEditBuffer> buffer;
    // Each round appends to a new, empty buffer; building it and destroying the previous one
    // happen in prepare(), outside the timing.
    const double tBuffer = bestSeconds(
        rounds,
        [&] { buffer = std::make_unique<CEditBuffer>(); },
        [&] { buffer->append(text.data(), text.data() + text.size()); });
    std::unique_ptr<CEditEngine> engine;
    const double tEngine = bestSeconds(
        rounds,
        [&] { engine = std::make_unique<CEditEngine>(); },
        [&] { engine->appendText(reinterpret_cast<const QChar *>(text.data()), int(text.size())); });
    std::vector<QString> lines;
    const double tVector = bestSeconds(
        rounds,
        [&] { std::vector<QString>().swap(lines); },
        [&] {
            const char16_t *p = text.data();
            const char16_t *end = p + text.size();
            while (p < end) {
                const char16_t *q = std::find(p, end, u'\n');
                // Keeps the line feed with its line: the first one is found at offset 99, so the
                // piece is 100 units long. Text without a closing line feed would end at end.
                q = q < end ? q + 1 : q;
                lines.emplace_back(reinterpret_cast<const QChar *>(p), int(q - p));
                p = q;
            }
        });
    report("CEditEngine::appendText", tEngine, "CEditBuffer::append", tBuffer, 2.0);
    report("CEditEngine::appendText", tEngine, "std::vector<QString>", tVector, 0);
    return 0;
}
