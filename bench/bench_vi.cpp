// vi motions and edits through the vi engine against vim on a generated
// 100,000-line document. Each row is a key string repeated many times from
// the first line (j, w, e, W, jx, cw, ddp, yyp, A;<Esc>j, /alpha and the
// dwjP and xp line scripts). Our side feeds every repetition through the
// engine's key path exactly as typed keys are; vim runs the same repetitions
// as one `normal` command in `vim -es -u NONE -i NONE -N` on the same file,
// timed by its own clock (reltime) around that command, so its start-up and
// load are not counted. The two take turns for several rounds (--rounds=N,
// default 3: ours, vim, ours, vim ...); each row prints the median
// repetitions per second of each side, the ratio (ours / vim: 1 or more
// means at or above vim's rate) and whether the texts after the row are
// the same (vim writes its buffer; ours is read back from the document).

#include "benchstats.h"
#include "vimrun.h"
#include "edit/viharness.h"
#include "engine/editengine.h"
#include "settings/globalsettings.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kLines = 100000;

QByteArray makeText()
{
    QByteArray t;
    t.reserve(kLines * 48);
    for (int i = 0; i < kLines; ++i) {
        t += "    word";
        t += QByteArray::number(i);
        t += " alpha beta gamma delta 日本語\n";
    }
    return t;
}

struct SRow {
    const char *name;
    const char *keys;  // one repetition; <Esc> and <CR> as written in vim's keys
    int repetitions;
};

// Every row stays inside the text (a motion that fails would end vim's
// `normal` at once): about six words a line, one line per j.
const SRow kRows[] = {
    {"j", "j", 99000},
    {"w", "w", 500000},
    {"e", "e", 500000},
    {"W", "W", 500000},
    {"jx", "jx", 99000},
    {"cw", "cwfoo<Esc>bj", 99000},
    {"ddp", "ddp", 50000},
    {"yyp", "yyp", 50000},
    {"A;<Esc>j", "A;<Esc>j", 99000},
    {"/alpha", "/alpha<CR>", 99000},
    {"dwjP", "dwjP", 20000},
    {"xpj", "xpj", 50000},
};
constexpr int kRowCount = int(sizeof kRows / sizeof kRows[0]);

QString ourKeys(const char *spec)
{
    QString s = QString::fromUtf8(spec);
    s.replace(QLatin1String("<Esc>"), QString(QChar(0x1B)));
    s.replace(QLatin1String("<CR>"), QString(QChar(u'\r')));
    return s;
}

QString vimKeys(const char *spec)
{
    QString s = QString::fromUtf8(spec);
    s.replace(QLatin1String("<Esc>"), QLatin1String("\\<Esc>"));
    s.replace(QLatin1String("<CR>"), QLatin1String("\\<CR>"));
    return s;
}

struct SResult {
    std::vector<double> ours, vim;  // repetitions per second, one a round
    bool sameText = true;
    bool vimRan = true;
};

QString g_dir;
QString g_file;
QString g_text;  // the document as the harness takes it, caret on the first line
SResult g_results[kRowCount];

double secondsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void runOurs(benchmark::State &state, int row)
{
    const SRow &r = kRows[row];
    const QString keys = ourKeys(r.keys);
    for (auto _ : state) {
        state.PauseTiming();
        CViHarness h(g_text);
        h.settings().setEnumByValueName(GE::wrapScan2, QStringLiteral("wrapScan"));
        // As in vim -es: no incremental search while a search line is typed.
        h.settings().bools[GB::incSearch] = 0;
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < r.repetitions; ++i)
            h.keys(keys);
        const double secs = secondsSince(t0);
        state.PauseTiming();
        g_results[row].ours.push_back(secs > 0 ? r.repetitions / secs : 0);
        const QByteArray vimText = readFile(g_dir + QStringLiteral("/vim-%1.txt").arg(row));
        if (!vimText.isEmpty() && vimText != h.text().toUtf8())
            g_results[row].sameText = false;
        state.ResumeTiming();
    }
}

void runVim(benchmark::State &state, int row)
{
    const SRow &r = kRows[row];
    const QString stamp = g_dir + QStringLiteral("/clock.txt");
    const QString out = g_dir + QStringLiteral("/vim-%1.txt").arg(row);
    for (auto _ : state) {
        QFile::remove(stamp);
        const SVimRun run =
            runVimEx(g_file,
                     {QStringLiteral("set wrapscan noignorecase nohlsearch noincsearch"),
                      QStringLiteral("let g:k = repeat(\"%1\", %2)").arg(vimKeys(r.keys)).arg(r.repetitions),
                      // ex mode leaves the cursor on the last line.
                      QStringLiteral("normal! gg0"),
                      QStringLiteral("let g:t = reltime()"),
                      QStringLiteral("exe \"normal \" . g:k"),
                      QStringLiteral("call writefile([reltimestr(reltime(g:t))], '%1')").arg(stamp),
                      QStringLiteral("w! %1").arg(out)},
                     QStringLiteral("qa!"),
                     0,
                     {QStringLiteral("set encoding=utf-8 fileencodings=utf-8")});
        bool ok = false;
        const double secs = readFile(stamp).trimmed().toDouble(&ok);
        if (!run.ok() || !ok) {
            g_results[row].vimRan = false;
            continue;
        }
        g_results[row].vim.push_back(secs > 0 ? r.repetitions / secs : 0);
    }
}

double loadAverage()
{
    double l[1] = {0};
    return getloadavg(l, 1) == 1 ? l[0] : -1;
}

}  // namespace

int main(int argc, char **argv)
{
    int rounds = 3;
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
        else
            rest.push_back(argv[i]);
    }
    int restCount = int(rest.size());
    QTemporaryDir dir;
    g_dir = dir.path();
    g_file = g_dir + QStringLiteral("/text.txt");
    const QByteArray bytes = makeText();
    writeFile(g_file, bytes);
    g_text = QStringLiteral("|") + QString::fromUtf8(bytes);
    const double loadBefore = loadAverage();
    // vim first in each round of a row, so that its text is there to compare
    // with ours.
    registerInTurns(kRowCount, 2, rounds, [&](int e, int c, int r) {
        const std::string name = std::string(e == 0 ? "vim/" : "zuno/") + kRows[c].name + "/round:" + std::to_string(r);
        if (e == 0)
            benchmark::RegisterBenchmark(name.c_str(), [c](benchmark::State &s) { runVim(s, c); })
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        else
            benchmark::RegisterBenchmark(name.c_str(), [c](benchmark::State &s) { runOurs(s, c); })
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
    });
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nvi keys on %d lines, repetitions per second, median of %d rounds in turns with vim"
                " (load average %.1f before, %.1f after):\n",
                kLines,
                rounds,
                loadBefore,
                loadAverage());
    std::printf("  %-10s %8s %12s %12s %8s  %s\n", "row", "reps", "zuno", "vim", "ratio", "text");
    for (int i = 0; i < kRowCount; ++i) {
        const SResult &res = g_results[i];
        if (res.ours.empty())
            continue;
        const double ours = median(res.ours), vim = median(res.vim);
        if (!res.vimRan || vim <= 0)
            std::printf("  %-10s %8d %12.0f %12s\n", kRows[i].name, kRows[i].repetitions, ours, "no vim");
        else
            std::printf("  %-10s %8d %12.0f %12.0f %8.2f  %s\n",
                        kRows[i].name,
                        kRows[i].repetitions,
                        ours,
                        vim,
                        ours / vim,
                        res.sameText ? "same as vim" : "DIFFERS from vim");
    }
    return 0;
}
