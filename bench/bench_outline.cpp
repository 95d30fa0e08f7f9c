// The outline of a 10,000-line C++ file: the full pass (parser items and
// their tree nodes) and the refresh after a one-line edit (the pass again,
// the unchanged-list check, then lines taken over or nodes rebuilt),
// against universal-ctags listing the same file's definitions (ctags -x).
// Prints the median times and the ratios; the goal is a full pass no
// slower than ctags, so the bar can refresh on idle.

#include "engine/editengine.h"
#include "outline/headingtree.h"
#include "outline/outlineparsers.h"
#include "outline/sourcereader.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>
#include "benchstats.h"

namespace {

// Classes with inline and out-of-line members, free functions, comments
// and preprocessor lines, numbered so that every name is unique.
QString sourceText()
{
    QString text;
    int n = 0;
    // One block is 29 lines, so the loop stops after 345 blocks, numbered 0 to 344, with 10,005
    // lines. Counting rescans the whole text each time round, but this happens only while the
    // fixture is built.
    while (text.count(u'\n') < 10000) {
        const QString i = QString::number(n++);
        text += QStringLiteral("// Widget %1: a class with members.\n"
                               "#include <vector>\n"
                               "class Widget%1 : public Base {\n"
                               "public:\n"
                               "    Widget%1();\n"
                               "    int size() const { return m_items.size(); }\n"
                               "    void add(const std::string &s, int count = 0);\n"
                               "private:\n"
                               "    std::vector<std::string> m_items;\n"
                               "};\n"
                               "\n"
                               "Widget%1::Widget%1() : Base(1), m_items()\n"
                               "{\n"
                               "}\n"
                               "\n"
                               "void Widget%1::add(const std::string &s, int count)\n"
                               "{\n"
                               "    for (int k = 0; k < count; ++k) {\n"
                               "        if (s.empty())\n"
                               "            continue;\n"
                               "        m_items.push_back(s);\n"
                               "    }\n"
                               "}\n"
                               "\n"
                               "static int helper%1(int a, int b)\n"
                               "{\n"
                               "    return a < b ? a : b; /* the smaller */\n"
                               "}\n"
                               "\n")
                    .arg(i);
    }
    return text;
}

// The directory is deleted together with this object, so it must live as long as ctags still has
// to read the file at path.
struct SFixture {
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<CEditEngine> engine;
    std::unique_ptr<CEditEngine> edited;
    // Result of the last outline pass, kept between benchmark runs: the full pass fills it, and
    // the refresh compares with it and updates it.
    SOutlineItemList stored;
};

SFixture &fixture()
{
    // Built on the first call and shared by all three variants.
    static SFixture f = [] {
        SFixture s;
        const QString text = sourceText();
        s.path = s.dir.filePath(QStringLiteral("outline.cpp"));
        QFile file(s.path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text.toUtf8());
        // Closing flushes the buffered text to disk, where the separate ctags process reads it.
        file.close();
        s.engine = std::make_unique<CEditEngine>(text.constData(), int(text.size()), nullptr);
        // One line typed into the middle of a function body.
        QString edited = text;
        // The match starts at a line start, in the loop body of the first add() past the middle.
        // The new line therefore moves later definitions down by one and leaves their names and
        // order alone.
        const qsizetype at = edited.indexOf(QLatin1String("        m_items.push_back(s);\n"), text.size() / 2);
        edited.insert(at, QLatin1String("        ++count;\n"));
        s.edited = std::make_unique<CEditEngine>(edited.constData(), int(edited.size()), nullptr);
        return s;
    }();
    return f;
}

// The reader is opened and closed here on every call, so its setup counts in the measured time.
// The items are returned by value and stay usable after the close.
SOutlineItemList outlineOf(CEditEngine &engine)
{
    SOutlineItemList items;
    CSourceReader *r = nullptr;
    CSourceReader::openOnEngine(r, &engine, true);
    parseCppOutline(items, *r);
    CSourceReader::close(r);
    return items;
}

// Indexed by the benchmark argument: 0 full pass, 1 refresh, 2 ctags.
std::vector<double> g_seconds[3];
size_t g_items = 0;
size_t g_nodes = 0;
int g_ctagsRows = 0;

void BM_Outline(benchmark::State &state)
{
    const int which = int(state.range(0));
    // Fetched before the loop, so building the texts and engines falls outside the samples.
    SFixture &f = fixture();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (which == 0) {
            // Full pass with the tree rebuilt.
            f.stored = outlineOf(*f.engine);
            const std::vector<SHeadingNode> nodes = buildHeadingNodes(f.stored, false, false);
            g_items = f.stored.size();
            g_nodes = nodes.size();
        } else if (which == 1) {
            // Refresh after the edit.
            SOutlineItemList fresh = outlineOf(*f.edited);
            if (sameOutlineShape(f.stored, fresh)) {
                takeOverOutlineLines(f.stored, fresh);
            } else {
                f.stored = std::move(fresh);
                // The nodes are not used further; this keeps the compiler from dropping the work.
                benchmark::DoNotOptimize(buildHeadingNodes(f.stored, false, false));
            }
        } else {
            QProcess ctags;
            // Sorting is off so that ctags is timed for parsing and listing, not for ordering. Its
            // time includes starting the process.
            ctags.start(
                QStringLiteral("ctags"),
                {QStringLiteral("-x"), QStringLiteral("--sort=no"), QStringLiteral("--language-force=C++"), f.path});
            // Waits without a time limit. If ctags cannot start, the output is empty and the row
            // count 0, which main turns into exit code 2.
            ctags.waitForFinished(-1);
            g_ctagsRows = int(ctags.readAllStandardOutput().count('\n'));
        }
        // Read after the branch has ended, so freeing its local lists, nodes or process is part of
        // the sample.
        g_seconds[which].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}
// Argument 0 must come first because the refresh needs its stored list. Real time is used since
// the work of ctags is done in another process.
BENCHMARK(BM_Outline)->Arg(0)->Arg(1)->Arg(2)->Iterations(15)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double full = median(g_seconds[0]);
    const double refresh = median(g_seconds[1]);
    const double ctags = median(g_seconds[2]);
    std::printf("\n%-40s %10s %10s %8s\n", "10,000 lines of C++", "ours (s)", "ctags (s)", "ratio");
    // Ratio of times, so below 1 ours is faster: 0.02 s against 0.04 s gives 0.50. A printed 0.00
    // can also mean there was no ctags time to divide by.
    std::printf("%-40s %10.4f %10.4f %8.2f\n", "full pass, tree rebuilt", full, ctags, ctags > 0 ? full / ctags : 0.0);
    std::printf("%-40s %10.4f %10.4f %8.2f\n",
                "refresh after a one-line edit",
                refresh,
                ctags,
                ctags > 0 ? refresh / ctags : 0.0);
    std::printf(
        "items %zu, tree nodes %zu, ctags rows %d; goal: full pass ratio <= 1.0\n", g_items, g_nodes, g_ctagsRows);
    // Missing the goal does not change the exit code. A filter that skips the full pass or ctags
    // leaves its count at 0 and gives 2.
    return g_items > 0 && g_ctagsRows > 0 ? 0 : 2;
}
