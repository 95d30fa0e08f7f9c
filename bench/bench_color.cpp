// Colouring states on a large C++ file: colouring from the first line to the
// last (the way the painter reaches the end, a known state at most 10,000
// lines back), and re-colouring the whole file after a comment is opened
// near the top. In the same run GNU source-highlight colours the same file
// to HTML (written to /dev/null): it reads the file and colours every line,
// so its peer on our side loads the same file into a new text as the editor
// loads it and colours every line; the two take turns for three rounds and the
// medians and their ratio are printed (source-highlight's time also holds
// its process's start and the HTML it writes). The colouring rows above
// (the text already in memory) are ours alone.
//
// The file has 1,000,000 lines by default (--lines=N changes it) and is
// generated in /tmp; --no-peer leaves source-highlight out.

#include "engine/appservices.h"
#include "engine/charcode.h"
#include "engine/editengine.h"
#include "settings/colorstate.h"
#include "settings/displaytoken.h"
#include "settings/globalsettings.h"
#include "settings/globalsettings_store.h"
#include "settings/typesettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "benchstats.h"
#include "benchtexts.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

int g_lines = 1000000;
QString g_path;
std::unique_ptr<CTypeSettings> g_type;
std::unique_ptr<CEditEngine> g_engine;
double g_bestFirstSeconds = 0;
double g_bestEditSeconds = 0;
double g_bestLocalEditSeconds = 0;

const char *const kTemplate[] = {
    "// Module %1: request handling",
    "#include <vector>",
    "static const char *kName%1 = \"handler %1 \\\"quoted\\\"\";",
    "/* Handles one request.",
    "   Returns 0 on success, -1 otherwise. */",
    "int handle%1(const std::vector<int> &items, unsigned flags)",
    "{",
    "\tint total = 0x1F + %1;  // running sum",
    "\tfor (size_t i = 0; i < items.size(); ++i) {",
    "\t\tif (items[i] > 42 && (flags & 0x4))",
    "\t\t\ttotal += items[i] * 3;",
    "\t}",
    "#if 0",
    "\tdebugDump(items, \"unused /* not a comment */\");",
    "#endif",
    "\tchar c = 'x';",
    "\treturn total > 0 ? total : -1;",
    "}",
    "",
    "struct Item%1 { int id; double weight; };",
};

bool writeFixture(const QString &path, int lines)
{
    if (QFileInfo::exists(path) && QFileInfo(path).size() > 0) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            int n = 0;
            while (!f.atEnd()) {
                f.readLine();
                ++n;
            }
            if (n == lines)
                return true;
        }
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const int per = int(std::size(kTemplate));
    QByteArray chunk;
    for (int i = 0; i < lines; ++i) {
        // Only the lines that hold the number take it (arg() of a line
        // without "%1" warns).
        QString line = QString::fromLatin1(kTemplate[i % per]);
        if (line.contains(QLatin1String("%1")))
            line = line.arg(i / per);
        chunk += line.toUtf8();
        chunk += '\n';
        if (chunk.size() > (1 << 20)) {
            f.write(chunk);
            chunk.clear();
        }
    }
    f.write(chunk);
    return true;
}

void colourAll(CEditEngine &e)
{
    const int n = e.lineCount();
    for (int l = 1; l < n; l += 5000)
        computeColorStatesUpTo(e, l);
    computeColorStatesUpTo(e, n);
}

void BM_ColourFromFirstLine(benchmark::State &state)
{
    CEditEngine &e = *g_engine;
    for (auto _ : state) {
        state.PauseTiming();
        resetColorStates(e);
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        colourAll(e);
        const double s = t.nsecsElapsed() / 1e9;
        if (g_bestFirstSeconds == 0 || s < g_bestFirstSeconds)
            g_bestFirstSeconds = s;
    }
    state.counters["lines/s"] =
        benchmark::Counter(double(e.lineCount()) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// One edit near the top, the repair after it and the colouring of every
// line down to the last, then the same after undoing it; the time of one
// such re-colouring (half the round) is kept.
void recolourAfterEdit(benchmark::State &state, const QString &insertion, double &best)
{
    CEditEngine &e = *g_engine;
    resetColorStates(e);
    colourAll(e);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        STextPos at(7, 0);
        e.insertText(at, insertion);
        updateColorStatesFrom(e, 7);
        colourAll(e);
        // The undo re-colours everything once more; both count.
        STextPos cursor, from, to;
        e.undo(cursor, from, to);
        updateColorStatesFrom(e, from.line);
        colourAll(e);
        const double s = t.nsecsElapsed() / 2e9;
        if (best == 0 || s < best)
            best = s;
    }
}

// "/* " typed on line 7: the comment closes a few lines later and the repair
// stops there; the rest of the file keeps its states.
void BM_RecolourAfterLocalEdit(benchmark::State &state)
{
    recolourAfterEdit(state, QStringLiteral("/* "), g_bestLocalEditSeconds);
}

// "#if 0" inserted on line 7 and never closed, then removed again: every
// later line changes (its comments are inactive text, then code again), so
// the whole file is coloured again each time.
void BM_RecolourAfterIfZeroNearTop(benchmark::State &state)
{
    recolourAfterEdit(state, QStringLiteral("#if 0\n"), g_bestEditSeconds);
    state.counters["lines/s"] = benchmark::Counter(2.0 * double(g_engine->lineCount()) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}

// A screen of long Japanese lines as the painter meets it: 60 rows of the
// first 240 units of a line each, tokenized from the line's start. With
// `everywhere` the rules are asked at every character, as before the
// tokenizer passed over the units no rule can begin with.
void tokenizeJapaneseScreen(benchmark::State &state, const CTypeSettings *type, bool everywhere)
{
    static const QString text = QString::fromUtf8(makeJapaneseText(1 << 20));
    static const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    constexpr int rows = 60, width = 240;
    qint64 units = 0;
    for (auto _ : state) {
        CDisplayTokenizer tk(*type);
        if (everywhere)
            tk.askRulesEverywhere();
        int tokens = 0;
        for (int r = 0; r < rows; ++r) {
            const QString &line = lines[r % lines.size()];
            const char16_t *first = reinterpret_cast<const char16_t *>(line.utf16());
            const char16_t *last = first + std::min<qsizetype>(line.size(), width);
            const char16_t *pos = first;
            tk.beginLine();
            while (pos < last) {
                tk.nextDisplayToken(first, pos, last, first + line.size());
                ++tokens;
            }
            tk.endLine();
            units += last - first;
        }
        benchmark::DoNotOptimize(tokens);
    }
    state.counters["units/s"] = benchmark::Counter(double(units), benchmark::Counter::kIsRate);
}

// Our side of the comparison: the file loaded as the editor loads it (read,
// its code detected, decoded) and coloured from the first line to the last.
double timeLoadAndColour(const QString &path)
{
    QElapsedTimer t;
    t.start();
    CEditEngine e(g_type.get());
    if (!e.resetAndLoad(nullptr, path, CharCodeAuto) || e.lineCount() != g_engine->lineCount())
        return 0;
    colourAll(e);
    return t.nsecsElapsed() / 1e9;
}

double timeSourceHighlight(const QString &path, QString &error)
{
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("source-highlight"));
    if (exe.isEmpty()) {
        error = QStringLiteral("source-highlight is not installed (apt-get install source-highlight)");
        return 0;
    }
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(exe,
            {QStringLiteral("--src-lang=cpp"),
             QStringLiteral("--out-format=html"),
             QStringLiteral("-i"),
             path,
             QStringLiteral("-o"),
             QStringLiteral("/dev/null")});
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error = QStringLiteral("source-highlight failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
        return 0;
    }
    return t.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char **argv)
{
    bool peer = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--lines=", 8) == 0)
            g_lines = std::max(100, std::atoi(argv[i] + 8));
        else if (std::strcmp(argv[i], "--no-peer") == 0)
            peer = false;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    CNullAppServices services;
    setAppServices(&services);
    benchmark::Initialize(&argc, argv);

    // The C++ type's keyword file, read relative to the program folder.
    QTemporaryDir programDir;
    QDir().mkpath(programDir.path() + QStringLiteral("/keyword"));
    {
        QFile kw(programDir.path() + QStringLiteral("/keyword/cpp.txt"));
        if (kw.open(QIODevice::WriteOnly))
            kw.write("auto\nbreak\ncase\nchar\nconst\ncontinue\ndefault\ndo\ndouble\nelse\nenum\nextern\nfloat\nfor\n"
                     "goto\nif\nint\nlong\nregister\nreturn\nshort\nsigned\nsizeof\nstatic\nstruct\nswitch\n"
                     "typedef\nunion\nunsigned\nvoid\nvolatile\nwhile\nclass\nnamespace\ntemplate\ntypename\n");
    }
    CSettingsStore::instance().setProgramDir(programDir.path());
    CGlobalSettings global;
    g_type = std::make_unique<CTypeSettings>(QStringLiteral("CPP"), &global);
    g_type->setBuiltinDefaults();

    g_path = QDir::tempPath() + QStringLiteral("/zn_bench_color_%1.cpp").arg(g_lines);
    if (!writeFixture(g_path, g_lines)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(g_path));
        return 1;
    }
    QFile f(g_path);
    if (!f.open(QIODevice::ReadOnly))
        return 1;
    const QString text = QString::fromUtf8(f.readAll());
    g_engine = std::make_unique<CEditEngine>(text.constData(), int(text.size()), g_type.get());
    std::printf("file: %s, %d lines\n", qPrintable(g_path), g_engine->lineCount());

    benchmark::RegisterBenchmark("ColourFromFirstLine", BM_ColourFromFirstLine)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("RecolourAfterLocalEdit", BM_RecolourAfterLocalEdit)
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(20);
    benchmark::RegisterBenchmark("RecolourAfterIfZeroNearTop", BM_RecolourAfterIfZeroNearTop)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    // The plain-text type (a '#' comment at the first column only), the
    // same with a highlight pattern, and the C++ type (its keywords,
    // comments, strings and numbers).
    auto textType = std::make_unique<CTypeSettings>(QStringLiteral("TEXT"), &global);
    textType->setBuiltinDefaults();
    // The plain-text type with a highlight pattern of the user's.
    auto patternType = std::make_unique<CTypeSettings>(QStringLiteral("TEXT"), &global);
    patternType->setBuiltinDefaults();
    patternType->setItemList(0, {QStringLiteral("#ff0000,i,todo|fixme")});
    for (const auto &[name, type] : {std::pair{"TEXT", textType.get()},
                                     std::pair{"TEXT+pattern", patternType.get()},
                                     std::pair{"CPP", g_type.get()}}) {
        for (bool everywhere : {false, true}) {
            const std::string label = std::string("TokenizeJapaneseScreen/") + name
                                      + (everywhere ? "/rulesAskedEverywhere" : "/rulesAskedWhereTheyMayStart");
            const CTypeSettings *t = type;
            benchmark::RegisterBenchmark(label.c_str(), [t, everywhere](benchmark::State &s) {
                tokenizeJapaneseScreen(s, t, everywhere);
            })->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::RunSpecifiedBenchmarks();

    const double lines = g_engine->lineCount();
    QString error;
    std::vector<double> oursLoaded, sh;
    if (peer) {
        // ours, source-highlight, ours ...: neither always meets what the
        // other left
        for (int round = 0; round < 3 && error.isEmpty(); ++round) {
            oursLoaded.push_back(timeLoadAndColour(g_path));
            sh.push_back(timeSourceHighlight(g_path, error));
        }
    } else {
        error = QStringLiteral("not run (--no-peer)");
    }
    std::printf("\nZuno colouring from the first line: %.3f s, %.0f lines/s\n",
                g_bestFirstSeconds,
                g_bestFirstSeconds > 0 ? lines / g_bestFirstSeconds : 0.0);
    std::printf("Zuno re-colouring after \"/* \" typed near the top (repair stops early): %.1f us\n",
                g_bestLocalEditSeconds * 1e6);
    std::printf(
        "Zuno re-colouring the whole file after \"#if 0\" inserted or removed near the top: %.3f s, %.0f lines/s\n",
        g_bestEditSeconds,
        g_bestEditSeconds > 0 ? lines / g_bestEditSeconds : 0.0);
    if (!error.isEmpty()) {
        std::printf("source-highlight: %s\n", qPrintable(error));
    } else {
        const double o = median(oursLoaded), p = median(sh);
        std::printf("Zuno loading and colouring the file: %.3f s, %.0f lines/s (median of %zu)\n",
                    o,
                    o > 0 ? lines / o : 0.0,
                    oursLoaded.size());
        std::printf("source-highlight (C++ to HTML): %.3f s, %.0f lines/s (median of %zu)\n", p, lines / p, sh.size());
        if (o > 0)
            std::printf("ratio (source-highlight time / Zuno time, each loading the file and colouring every line): "
                        "%.1fx\n",
                        p / o);
    }
    g_engine.reset();
    setAppServices(nullptr);
    benchmark::Shutdown();
    return 0;
}
