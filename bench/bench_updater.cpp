// The updater's unpacking of a 200 MiB update archive (checking the digest,
// decompressing into the plain archive with its bound, checking every
// record, writing each file as "<name>.new" with fsync and swapping it in)
// beside `gzip -dc archive > file` on the same archive, in the same run.
// Each side runs in a child process; wall time and peak RSS (from wait4)
// are printed with their ratios. Goals: time ≤ 1.5 × gzip, peak RSS ≤ 10 %
// of the plain archive.
//
// The archive (40 files, mixed text and binary-like data) is generated in
// /tmp/zn_bench_updater (kept between runs).

#include "updater/updatearchive.h"
#include "updater/updaterui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kDir = QStringLiteral("/tmp/zn_bench_updater");
constexpr qint64 kPlainSize = qint64(200) * 1024 * 1024;
constexpr int kFiles = 40;

QString archivePath()
{
    return kDir + QStringLiteral("/zn402003.za.gz");
}

// Streams the archive to disk without holding it in memory.
bool ensureArchive()
{
    if (QFileInfo::exists(archivePath()))
        return true;
    QDir().mkpath(kDir);
    gzFile gz = gzopen(QFile::encodeName(archivePath() + QStringLiteral(".tmp")).constData(), "wb6");
    if (!gz)
        return false;
    quint32 x = 2463534242u;
    std::vector<char> block(1 << 20);
    const qint64 perFile = kPlainSize / kFiles;
    for (int f = 0; f < kFiles; ++f) {
        const QByteArray name = (f % 3 == 0   ? "bin\\"
                                 : f % 3 == 1 ? "lib\\sub\\"
                                              : "")
                                + QByteArray("file") + QByteArray::number(f) + (f % 2 ? ".so" : ".txt");
        const quint32 n = quint32(perFile - name.size() - 5);
        const char size[4] = {char(n & 0xff), char((n >> 8) & 0xff), char((n >> 16) & 0xff), char(n >> 24)};
        gzwrite(gz, size, 4);
        gzwrite(gz, name.constData(), unsigned(name.size() + 1));
        for (quint32 left = n; left > 0;) {
            const quint32 take = std::min<quint32>(left, quint32(block.size()));
            for (quint32 i = 0; i < take; ++i) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                // Half the files are text-like (compress well), half binary-like.
                block[i] = f % 2 ? char(x % 251 < 120 ? 0 : x >> 24) : char("etaoin shrdlu\n{};()"[x % 19]);
            }
            gzwrite(gz, block.data(), take);
            left -= take;
        }
    }
    if (gzclose(gz) != Z_OK)
        return false;
    return QFile::rename(archivePath() + QStringLiteral(".tmp"), archivePath());
}

class CSilentUi : public IUpdaterUi {
public:
    void message(const QString &) override {}
    EAnswer ask(const QString &) override { return Cancel; }
};

struct SChildResult {
    double seconds = 0;
    long maxRssKiB = 0;
    bool ok = false;
};

// Runs fn in a child process; its wall time and peak resident size.
template <typename Fn> SChildResult inChild(Fn fn)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0)
        _exit(fn() ? 0 : 1);
    int status = 0;
    struct rusage ru {};
    wait4(pid, &status, 0, &ru);
    SChildResult r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.maxRssKiB = ru.ru_maxrss;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

SChildResult g_ours, g_gzip;
QString g_digest;

void BM_UpdaterUnpack(benchmark::State &state)
{
    if (!ensureArchive()) {
        state.SkipWithError("archive not generated");
        return;
    }
    if (g_digest.isEmpty())
        g_digest = fileSha256(archivePath());
    for (auto _ : state) {
        const QString prog = kDir + QStringLiteral("/prog");
        QDir(prog).removeRecursively();
        QDir().mkpath(prog);
        const QString gz = prog + QStringLiteral("/zn402003.za.gz");
        state.PauseTiming();
        QFile::copy(archivePath(), gz);
        state.ResumeTiming();
        g_ours = inChild([&] {
            QString plain, error;
            SDecompressOptions options;
            options.sha256 = g_digest;
            CSilentUi ui;
            return decompressArchive(gz, plain, error, options) && extractArchive(plain, error, ui);
        });
        if (!g_ours.ok)
            state.SkipWithError("unpacking failed");
        state.SetIterationTime(g_ours.seconds);
    }
    state.counters["peak_rss_MiB"] = double(g_ours.maxRssKiB) / 1024;
}

void BM_GzipDecompress(benchmark::State &state)
{
    if (!ensureArchive()) {
        state.SkipWithError("archive not generated");
        return;
    }
    const QByteArray in = QFile::encodeName(archivePath());
    const QByteArray out = QFile::encodeName(kDir + QStringLiteral("/gzip.out"));
    for (auto _ : state) {
        ::unlink(out.constData());
        g_gzip = inChild([&] {
            const int fd = ::open(out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0)
                return false;
            ::dup2(fd, 1);
            execlp("gzip", "gzip", "-dc", in.constData(), static_cast<char *>(nullptr));
            return false;
        });
        if (!g_gzip.ok)
            state.SkipWithError("gzip failed");
        state.SetIterationTime(g_gzip.seconds);
    }
    state.counters["peak_rss_MiB"] = double(g_gzip.maxRssKiB) / 1024;
}

BENCHMARK(BM_GzipDecompress)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdaterUnpack)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_ours.seconds > 0 && g_gzip.seconds > 0) {
        const double plainMiB = double(kPlainSize) / (1024 * 1024);
        std::printf("\nunpacking %.0f MiB: updater %.3f s, gzip -dc %.3f s, ratio %.2f (goal <= 1.5)\n",
                    plainMiB,
                    g_ours.seconds,
                    g_gzip.seconds,
                    g_ours.seconds / g_gzip.seconds);
        std::printf("peak RSS: updater %.1f MiB (%.1f %% of the archive, goal <= 10 %%), gzip %.1f MiB\n",
                    g_ours.maxRssKiB / 1024.0,
                    100.0 * g_ours.maxRssKiB / 1024.0 / plainMiB,
                    g_gzip.maxRssKiB / 1024.0);
    }
    return 0;
}
