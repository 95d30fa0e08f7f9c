// Projects against grep on the same input in one run: the to-do scan of
// every member of a 2,000-file tree (the project's scan-all command) beside
// "grep -rniE" for the same keywords, and the include graph built over the
// same tree beside "grep -rn" for quoted include lines; then one step of the
// graph layout with 1,000 nodes against the view's 100 ms tick. A warm cache
// (one untimed round first), medians of five; the summary prints both
// figures and their ratio. Goals: scans and graph at most 3x grep, a layout
// step at most half a tick. ZN_BENCH_DIR names the folder the tree goes to
// (default the temporary folder).

#include "bench/benchstats.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"
#include "views/projectdoc.h"
#include "views/vizgraph.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

QString benchBase()
{
    const char *env = std::getenv("ZN_BENCH_DIR");
    return env ? QString::fromLocal8Bit(env) : QDir::tempPath();
}

// 2,000 C files of about 300 lines in 40 folders: includes at the top, a
// to-do comment every 25 lines.
void makeTree(const QString &root)
{
    for (int i = 0; i < 2000; ++i) {
        const QString dir = root + QStringLiteral("/mod%1").arg(i % 40);
        QDir().mkpath(dir);
        QByteArray text;
        text += "#include <stdio.h>\n";
        text += "#include \"mod" + QByteArray::number(i % 40) + "/f" + QByteArray::number((i + 1) % 2000) + ".h\"\n";
        text += "#include \"../mod" + QByteArray::number((i + 7) % 40) + "/common.h\"\n";
        for (int l = 0; l < 300; ++l) {
            if (l % 25 == 0)
                text += "    x = f(x); // TODO: A:B #perf look at line " + QByteArray::number(l) + "\n";
            else
                text += "    int value" + QByteArray::number(l) + " = compute(value, " + QByteArray::number(l)
                        + "); /* plain */\n";
        }
        QFile f(dir + QStringLiteral("/f%1.c").arg(i));
        if (f.open(QIODevice::WriteOnly))
            f.write(text);
    }
}

double runGrep(const QStringList &args)
{
    const auto t0 = Clock::now();
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral("grep"), args);
    p.waitForFinished(-1);
    return msSince(t0);
}

void report(const char *what, double ours, double peer, const char *peerName, double goal)
{
    std::printf("%-34s ours %9.1f ms   %-10s %9.1f ms   ratio %5.2f (goal <= %.1f)\n",
                what,
                ours,
                peerName,
                peer,
                peer > 0 ? ours / peer : 0,
                goal);
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch(benchBase() + QStringLiteral("/zn-bench-project-XXXXXX"));
    const QString root = scratch.path();
    makeTree(root);

    CGlobalSettings g;
    CTypeSettings cpp(QStringLiteral("CPP"), &g);
    cpp.setItemList(1, {QStringLiteral("#008000,,//")});
    cpp.setItemList(2, {QStringLiteral("#008000,/*,*/")});
    CProjectDoc doc;
    doc.setPathName(root + QStringLiteral("/bench.prj"));
    doc.todoKeyWord = QStringLiteral("TODO,FIXME");
    // Every member is scanned with the C++ comment rules.
    struct SCppEnv : IProjectDocEnv {
        CTypeSettings *cpp;
        explicit SCppEnv(CTypeSettings *t) : cpp(t) {}
        CTypeSettings *typeSettingsForPath(const QString &) override { return cpp; }
    };
    doc.setEnv(std::make_unique<SCppEnv>(&cpp));
    QDir dir(root);
    for (const QString &sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        for (const QString &name : QDir(root + u'/' + sub).entryList({QStringLiteral("*.c")}, QDir::Files))
            doc.addMember(root + u'/' + sub + u'/' + name);
    std::printf("%zu members\n", doc.members.size());

    std::vector<double> scan, grepScan, graph, grepGraph;
    for (int round = 0; round < 6; ++round) {
        auto t0 = Clock::now();
        for (SProjectMember &m : doc.members)
            m.todos.clear();
        doc.onScanAllMembers();
        const double s = msSince(t0);
        const double gs = runGrep({QStringLiteral("-rniE"), QStringLiteral("(//|/\\*)[[:space:]]*(TODO|FIXME)"), root});
        t0 = Clock::now();
        CVizGraph viz;
        viz.build(doc.members, 800, 600, true);
        const double gr = msSince(t0);
        const double gg =
            runGrep({QStringLiteral("-rn"), QStringLiteral("^[[:space:]]*#[[:space:]]*include[[:space:]]*\""), root});
        if (round == 0)
            continue;  // warm-up
        scan.push_back(s);
        grepScan.push_back(gs);
        graph.push_back(gr);
        grepGraph.push_back(gg);
    }
    size_t items = 0;
    for (const SProjectMember &m : doc.members)
        items += m.todos.size();
    std::printf("%zu to-do items\n", items);

    CVizGraph big;
    big.constants = [] { return SVizConstants(); };
    for (int i = 0; i < 1000; ++i) {
        const QString d = QStringLiteral("/p/d%1/").arg(i % 20);
        SVizNode *n =
            big.addNode(i, d + QStringLiteral("f%1.c").arg(i), d, true, (i * 37) % 800 - 400, (i * 91) % 600 - 300);
        if (i > 0)
            n->edges.push_back(i / 2);
    }
    big.groupByDirectory();
    std::vector<double> steps;
    for (int i = 0; i < 20; ++i) {
        const auto t0 = Clock::now();
        big.layoutStep();
        steps.push_back(msSince(t0));
    }

    std::printf("\n");
    report("to-do scan of all members", median(scan), median(grepScan), "grep -rniE", 3);
    report("include graph build", median(graph), median(grepGraph), "grep -rn", 3);
    report("layout step, 1,000 nodes", median(steps), 100, "tick", 0.5);
    return 0;
}
