// Robustness: random token streams, mutations of the corpus and every
// truncation of each corpus file are compiled and run under a budget. Any
// crash, hang or sanitizer report fails the test.

#include "script_test_support.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <random>
#include <thread>

using namespace scripttest;

namespace {
// Sends generated and damaged scripts through the compiler and the runner and looks at nothing
// they print; a test passes if every run comes to an end. Sources are built from a token list,
// from corpus files cut short or edited, and from a few fixed scripts that grow or recurse without
// limit. All of them go through runBounded, which handles one script at a time and joins its
// thread before the next begins. The random generators have fixed seeds.
QStringList corpus()
{
    QStringList out;
    QDir dir(QStringLiteral(ZN_SOURCE_DIR "/script/tests/corpus"));
    for (const QString &name : dir.entryList({QStringLiteral("*.js")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::ReadOnly);
        out.append(QString::fromUtf8(f.readAll()));
    }
    return out;
}

// Compiles and runs on a thread; a watchdog stops it after a few
// milliseconds and answers every pause with a stop.
void runBounded(const QString &source)
{
    // Compiled on the calling thread before the clock starts, so the 20 ms limit covers the run
    // alone.
    auto runner = compileScript(source);
    std::atomic<bool> done{false};
    std::thread t([&] {
        runner->run(false);
        done = true;
    });
    const auto start = std::chrono::steady_clock::now();
    while (!done) {
        if (runner->state.load() == SST_PAUSED
            || std::chrono::steady_clock::now() - start > std::chrono::milliseconds(20)) {
            // The request is set before continueRun, so that a paused run finds the stop when it
            // wakes. Past the limit both are repeated on each pass until the thread reports its
            // end.
            runner->request = SR_STOP;
            runner->continueRun();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    t.join();
    // The queue is shared by all runs; emptying it keeps output from piling up over the rounds.
    scriptOutputQueue.clear();
}

// 0x7fffffff is the largest 32-bit integer, so a following ++ takes it out of range.
const char *const kTokens[] = {
    "var",      "x",          "y",
    "f",        "function",   "(",
    ")",        "{",          "}",
    "[",        "]",          ";",
    ",",        "=",          "+=",
    "+",        "-",          "*",
    "/",        "%",          "<<",
    ">>>",      "==",         "=~",
    "!",        "~",          "++",
    "--",       "?",          ":",
    "&&",       "||",         "if",
    "else",     "while",      "for",
    "in",       "return",     "break",
    "continue", "new",        "class",
    "extends",  "this",       "stop",
    "1",        "0x7fffffff", "2.5",
    "'s'",      "\"t\"",      "/a+/",
    ".",        "length",     "$1",
    "$&",       "array",      "#include \"x\"",
    "\n",       "print",      "__LINE__",
    "1,234",
};
}  // namespace

TEST(ScriptFuzz, RandomTokenStreams)
{
    std::mt19937 rng(12345);
    for (int round = 0; round < 400; ++round) {
        // Declares the names found in the token list, so that streams can use them.
        QString source = QStringLiteral("var x; var y; function f(a) { return a; }\n");
        const int n = int(rng() % 40) + 1;
        for (int k = 0; k < n; ++k) {
            source += QString::fromUtf8(kTokens[rng() % std::size(kTokens)]);
            // The space keeps neighbours apart: "+" followed by "+" stays two tokens and does not
            // become "++".
            source += u' ';
        }
        runBounded(source);
    }
}

TEST(ScriptFuzz, CorpusMutationsAndTruncations)
{
    std::mt19937 rng(777);
    const QStringList files = corpus();
    // Without corpus files the loop would do nothing and the test would pass.
    ASSERT_FALSE(files.isEmpty());
    for (const QString &text : files) {
        for (int cut = 0; cut <= text.size(); cut += 3)
            runBounded(text.left(cut));
        for (int round = 0; round < 60; ++round) {
            QString m = text;
            const int edits = int(rng() % 4) + 1;
            // Earlier edits can remove all the text, and rng() % m.size() would then divide by
            // zero.
            for (int e = 0; e < edits && !m.isEmpty(); ++e) {
                const int at = int(rng() % m.size());
                switch (rng() % 3) {
                case 0:
                    m.remove(at, 1 + int(rng() % 5));
                    break;
                case 1:
                    m.insert(at, QString::fromUtf8(kTokens[rng() % std::size(kTokens)]));
                    break;
                default:
                    m.insert(at, m.mid(int(rng() % m.size()), int(rng() % 20)));
                    break;
                }
            }
            runBounded(m);
        }
    }
}

TEST(ScriptFuzz, HostileShapes)
{
    for (const char *source : {
             "var a = 0; while (1) a = [a, a];",
             "function f() { return f() + f(); } f();",
             "var s = 'ab'; while (1) s = s & s;",
             "var o; var i = 0; while (1) { o[i] = o; i++; }",
             "class A extends A { function A() { this.a = new A(); } } var a = new A();",
             "var x = 1; x.y.z.w = 2; x[1][2][3] = 4; print(x);",
         })
        runBounded(QString::fromUtf8(source));
}
