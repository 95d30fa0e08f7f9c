// The first tag look-up in a large sorted tags file against readtags: the
// tags file named by ZN_BENCH_TAGS_FILE, else one universal-ctags writes for
// the tree named by ZN_BENCH_TAGS_DIR (default /usr/include; it sorts by
// default). 200 names taken at random places of the file; for each, a fresh
// tags database (nothing held from the last name) answers the name as a jump
// does (loadTagMatches), and readtags answers it in a process of its own (a
// name ending in * is a look-up of every name it starts, for both: readtags
// -p).
// Both answers must be the same rows (cut before ;"). Printed: the process's
// first look-up, the medians and the slowest of the others, our resident
// memory's peak growth during the first look-up and the largest during one
// look-up, beside readtags' peak resident size, and the load average. A warm cache: the file
// is read once before. readtags' time is a whole process: right after each of
// its look-ups it runs once more on an empty tags file, and the ratios take
// the median of those runs (the process's start, the open and the exit) off
// its look-ups, so that both sides are the look-up alone.
// Goal: our first look-up <= 50 ms, our extra memory <= 20 MB. A name with
// thousands of rows ("type" has about 16,000 in /usr/include) costs by its
// answer: the slowest row and the largest growth show those.

#include "search/tags.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include "benchstats.h"

extern char **environ;

namespace {

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"), or -1.
long statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Starts the peak resident size over from the present size.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// One run of a program: its standard output, wall time and peak resident size.
struct SChildRun {
    QByteArray out;
    double seconds = 0;
    long maxRssKb = 0;
};

SChildRun runChild(const std::vector<std::string> &args)
{
    SChildRun r;
    int pipeFd[2];
    if (::pipe2(pipeFd, O_CLOEXEC) != 0)
        return r;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFd[1], 1);
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    const double t0 = now();
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFd[1]);
    if (rc == 0) {
        char buf[65536];
        for (ssize_t n; (n = ::read(pipeFd[0], buf, sizeof buf)) > 0;)
            r.out.append(buf, n);
        int status = 0;
        rusage usage{};
        ::wait4(pid, &status, 0, &usage);
        r.seconds = now() - t0;
        r.maxRssKb = usage.ru_maxrss;
    }
    ::close(pipeFd[0]);
    return r;
}

QString tagsFileForBench(QTemporaryDir &dir)
{
    if (const char *file = std::getenv("ZN_BENCH_TAGS_FILE"))
        return QString::fromLocal8Bit(file);
    const char *tree = std::getenv("ZN_BENCH_TAGS_DIR");
    const std::string root = tree ? tree : "/usr/include";
    const QString path = dir.filePath(QStringLiteral("tags"));
    std::fprintf(stderr, "writing the tags of %s with ctags -R ...\n", root.c_str());
    runChild({"ctags", "-R", "-f", path.toStdString(), root});
    return path;
}

// 200 names of the file: the name of the row after each of 200 random places.
std::vector<QString> randomNames(const QString &tagsFile)
{
    std::vector<QString> names;
    QFile f(tagsFile);
    if (!f.open(QIODevice::ReadOnly) || f.size() < 4096)
        return names;
    std::mt19937_64 random(67);
    while (names.size() < 200) {
        f.seek(qint64(random() % quint64(f.size() - 4096)));
        f.readLine();
        const QByteArray row = f.readLine();
        if (row.isEmpty() || row.startsWith('!'))
            continue;
        names.push_back(QString::fromUtf8(row.left(row.indexOf('\t'))));
    }
    return names;
}

QStringList cutRows(const QStringList &rows)
{
    QStringList out;
    for (const QString &row : rows)
        out << row.left(row.indexOf(QStringLiteral(";\"")));
    return out;
}

}  // namespace

int main()
{
    qputenv("LC_ALL", "C.UTF-8");
    if (QStandardPaths::findExecutable(QStringLiteral("readtags")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("ctags")).isEmpty()) {
        std::fprintf(stderr, "ctags and readtags (universal-ctags) are needed\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString tagsFile = tagsFileForBench(dir);
    const qint64 size = QFileInfo(tagsFile).size();
    if (size <= 0) {
        std::fprintf(stderr, "no tags file\n");
        return 1;
    }
    {
        // a warm cache for both
        QFile f(tagsFile);
        if (f.open(QIODevice::ReadOnly))
            while (!f.read(1 << 20).isEmpty()) {
            }
    }
    const std::vector<QString> names = randomNames(tagsFile);

    // readtags on a tags file without rows: its process alone.
    const QString emptyTags = dir.filePath(QStringLiteral("empty-tags"));
    {
        QFile f(emptyTags);
        if (f.open(QIODevice::WriteOnly))
            f.write("!_TAG_FILE_SORTED\t1\t/0=unsorted, 1=sorted, 2=foldcase/\n");
    }
    std::vector<double> ours, theirs, starts;
    long theirRssKb = 0, firstGrowthKb = 0;
    int differ = 0, found = 0;
    long peakGrowthKb = 0;
    for (const QString &name : names) {
        CTagsDatabase::instance().clear();
        std::vector<STagMatch> matches;
        QString error;
        const long rssBefore = statusKb("VmRSS");
        resetPeak();
        const double t0 = now();
        loadTagMatches(matches, {}, name, tagsFile, false, &error);
        ours.push_back(now() - t0);
        const long growthKb = statusKb("VmHWM") - rssBefore;
        if (ours.size() == 1)
            firstGrowthKb = growthKb;
        peakGrowthKb = std::max(peakGrowthKb, growthKb);
        found += !matches.empty();
        const QStringList ourRows = cutRows(tagsRowsOfName(tagsFile, name));
        // A name that ends in * asks a jump for every name it starts
        // (C++'s "operator *" asks for every operator): readtags is asked
        // the same (-p, the name without the *), and its rows of the whole
        // name come from a run of its own.
        const bool prefix = name.endsWith(u'*');
        std::vector<std::string> ask{"readtags", "-t", tagsFile.toStdString()};
        if (prefix)
            ask.push_back("-p");
        ask.push_back("-");
        ask.push_back((prefix ? name.chopped(1) : name).toStdString());
        SChildRun r = runChild(ask);
        theirs.push_back(r.seconds);
        if (prefix)
            r.out = runChild({"readtags", "-t", tagsFile.toStdString(), "-", name.toStdString()}).out;
        const SChildRun start = runChild({"readtags", "-t", emptyTags.toStdString(), "-", name.toStdString()});
        starts.push_back(start.seconds);
        theirRssKb = std::max(theirRssKb, r.maxRssKb);
        const QStringList theirRows = cutRows(QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts));
        if (ourRows != theirRows) {
            ++differ;
            if (differ <= 5)
                std::printf("DIFFERS for %s: ours %lld rows, readtags %lld rows\n",
                            qPrintable(name),
                            qlonglong(ourRows.size()),
                            qlonglong(theirRows.size()));
        }
    }
    CTagsDatabase::instance().clear();

    double load[3] = {};
    if (getloadavg(load, 3) < 0)
        load[0] = load[1] = load[2] = -1;
    std::printf("\ntags file %s: %.1f MB; %zu names, %d found by ours, %d answers differ from readtags\n",
                qPrintable(tagsFile),
                double(size) / 1e6,
                names.size(),
                found,
                differ);
    std::printf(
        "%-44s %10s %10s %14s %8s\n", "first look-up of a name (ms)", "ours", "readtags", "less its start", "ratio");
    // ratio: ours / readtags' look-up without its process's start and exit.
    const auto row = [](const char *label, double o, double t, double net) {
        std::printf("%-44s %10.2f %10.2f %14.2f %8.2f\n", label, o, t, net, net > 0 ? o / net : 0.0);
    };
    // The process's very first look-up also makes the text code tables once.
    const double start = median(starts);
    row("the process's first", ours[0] * 1e3, theirs[0] * 1e3, (theirs[0] - start) * 1e3);
    const auto later = [](const std::vector<double> &v) { return std::vector<double>(v.begin() + 1, v.end()); };
    const std::vector<double> oursLater = later(ours), theirsLater = later(theirs);
    const auto slowest = [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()) * 1e3; };
    const double tm = median(theirsLater) * 1e3, tx = slowest(theirsLater);
    row("each later name, fresh database: median", median(oursLater) * 1e3, tm, tm - start * 1e3);
    row("each later name, fresh database: slowest", slowest(oursLater), tx, tx - start * 1e3);
    std::printf("%-44s %10.2f %10.2f\n",
                "memory (MB): our peak growth in the first",
                double(firstGrowthKb) / 1024,
                double(theirRssKb) / 1024);
    std::printf("%-44s %10.2f %10s\n", "memory (MB): the largest in one look-up", double(peakGrowthKb) / 1024, "");
    std::printf("readtags: a whole process (start included); less its start: less the median of its "
                "runs on an empty tags file (%.2f ms). goal: ours <= 50 ms, growth <= 20 MB; "
                "load average %.2f %.2f %.2f\n",
                start * 1e3,
                load[0],
                load[1],
                load[2]);
    return differ == 0 && !names.empty() ? 0 : 2;
}
