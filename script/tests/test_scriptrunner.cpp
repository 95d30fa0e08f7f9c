// The runner on its own thread, steered as the debugger commands do:
// request word, run-to line and the continue event.

#include "script_test_support.h"

#include <gtest/gtest.h>
#include <thread>

using namespace scripttest;

namespace {
const char *const kScript = "var x = 1;\n"        // 1
                            "function f(a) {\n"   // 2
                            "  var b = a + 1;\n"  // 3
                            "  return b;\n"       // 4
                            "}\n"                 // 5
                            "x = f(x);\n"         // 6
                            "x = x + 1;\n"        // 7
                            "print('x=', x);\n";  // 8

class CThreadRun {
public:
    // compiled false walks every function body.
    explicit CThreadRun(const char *source, bool stepFirst = true, bool compiled = true)
    {
        installTestHost();
        setScriptHostContext(&host, &scriptOutputQueue, QString());
        scriptOutputQueue.clear();
        const QString text = QString::fromUtf8(source);
        runner.reset(createScriptRunner(&text, QStringLiteral("run.zns"), int(text.size()), 0, 0, 0, 0, true));
        runner->compileBodies = compiled;
        thread = std::thread([this, stepFirst] {
            runner->run(stepFirst);
            done = true;
        });
    }
    ~CThreadRun()
    {
        if (!done) {
            runner->request = SR_STOP;
            runner->continueRun();
        }
        thread.join();
        installTestHost();
    }
    // Waits for pause number n (1-based) and returns its line, -1 on time-out.
    int pauseLine(int n)
    {
        if (!host.waitPauses(n))
            return -1;
        while (runner->state.load() != SST_PAUSED)
            std::this_thread::yield();
        return host.lines().at(n - 1);
    }
    void resume(int request, int runTo = 0)
    {
        runner->runToLine = runTo;
        runner->request = request;
        runner->continueRun();
    }
    QString finish()
    {
        thread.join();
        done = true;
        thread = std::thread([] {});
        return scriptOutputQueue.takeAll();
    }

    CFakeScriptHost host;
    std::unique_ptr<CScriptRunner> runner;
    std::thread thread;
    std::atomic<bool> done{false};
};
}  // namespace

TEST(ScriptRunner, StepOverStaysInTheFunctionLevel)
{
    CThreadRun run(kScript);
    EXPECT_EQ(run.pauseLine(1), 1);  // step first pauses at line 1
    run.resume(SR_STEP_OVER);
    EXPECT_EQ(run.pauseLine(2), 6);  // the declaration makes no node
    run.resume(SR_STEP_OVER);
    EXPECT_EQ(run.pauseLine(3), 7);  // f ran without a pause
    run.resume(SR_RUN);
    const QString out = run.finish();
    EXPECT_TRUE(out.contains(QStringLiteral("x=3正常に終了しました。\n"))) << out.toStdString();
    EXPECT_EQ(run.runner->finalMessage(), QStringLiteral("正常に終了しました。"));
}

TEST(ScriptRunner, StepInAndRunToReturn)
{
    CThreadRun run(kScript);
    EXPECT_EQ(run.pauseLine(1), 1);
    run.resume(SR_STEP_OVER);
    EXPECT_EQ(run.pauseLine(2), 6);
    run.resume(SR_STEP_IN);
    EXPECT_EQ(run.pauseLine(3), 3);  // inside f
    run.resume(SR_STEP_OVER);
    EXPECT_EQ(run.pauseLine(4), 4);  // step over inside the function stays there
    run.resume(SR_RUN_TO_RETURN);
    EXPECT_EQ(run.pauseLine(5), 7);  // the first line after f returned
    run.resume(SR_RUN);
    EXPECT_TRUE(run.finish().contains(QStringLiteral("x=3正常に終了しました。\n")));
}

TEST(ScriptRunner, RunToLineAndAssignmentAgainstThePausedRun)
{
    CThreadRun run(kScript);
    EXPECT_EQ(run.pauseLine(1), 1);
    run.resume(SR_RUN, 7);
    EXPECT_EQ(run.pauseLine(2), 7);
    // The user-interface thread evaluates against the paused run.
    QString out;
    const QString expr = QStringLiteral("x = 5");
    EXPECT_TRUE(evaluateScriptExpression(
        expr.constData(), expr.constData() + expr.size(), run.runner.get(), out, true, true, 0, 0));
    EXPECT_EQ(out, QStringLiteral("5"));
    QString value;
    const QString xName = QStringLiteral("x");
    formatScriptVariables(run.runner.get(), value, &xName);
    EXPECT_EQ(value, QStringLiteral("5"));
    run.resume(SR_RUN);
    EXPECT_TRUE(run.finish().contains(QStringLiteral("x=6正常に終了しました。\n")));
}

// A function compiled by its first calls, then stepped through, run to a
// line inside it and broken into: each time the walk takes over its node.
TEST(ScriptRunner, SteppingInsideACompiledFunction)
{
    const char *const source = "function f(a) {\n"       // 1
                               "  var b = a + 1;\n"      // 2
                               "  return b;\n"           // 3
                               "}\n"                     // 4
                               "var x = f(1) + f(2);\n"  // 5
                               "x = x + f(3);\n"         // 6
                               "x = x + f(f(4));\n"      // 7
                               "print('x=', x);\n";      // 8
    CThreadRun run(source);
    EXPECT_EQ(run.pauseLine(1), 5);
    run.resume(SR_RUN, 6);
    EXPECT_EQ(run.pauseLine(2), 6);  // f ran twice without a pause
    run.resume(SR_STEP_IN);
    EXPECT_EQ(run.pauseLine(3), 2);
    EXPECT_EQ(run.runner->currentLine.load(), 2);
    run.resume(SR_STEP_OVER);
    EXPECT_EQ(run.pauseLine(4), 3);
    run.resume(SR_RUN_TO_RETURN);
    EXPECT_EQ(run.pauseLine(5), 7);
    run.resume(SR_RUN, 3);
    EXPECT_EQ(run.pauseLine(6), 3);  // the inner call of line 7
    QString value;
    const QString bName = QStringLiteral("b");
    formatScriptVariables(run.runner.get(), value, &bName);
    EXPECT_EQ(value, QStringLiteral("5"));
    run.resume(SR_RUN);
    EXPECT_TRUE(run.finish().contains(QStringLiteral("x=15正常に終了しました。\n")));
}

// The same for a body of integer operations and calls of leaves only,
// which the lean loop runs: each request goes to the whole loop there, and
// the pauses are those of the walk.
TEST(ScriptRunner, SteppingInsideALeanFunction)
{
    const char *const source = "function f(n) {\n"                // 1
                               "  if (n < 2)\n"                   // 2
                               "    return n;\n"                  // 3
                               "  return f(n - 1) + f(n - 2);\n"  // 4
                               "}\n"                              // 5
                               "var x = f(3) + f(4);\n"           // 6
                               "x = x + f(5);\n"                  // 7
                               "print('x=', x);\n";               // 8
    for (const bool compiled : {true, false}) {
        CThreadRun run(source, true, compiled);
        EXPECT_EQ(run.pauseLine(1), 6);
        run.resume(SR_RUN, 7);
        EXPECT_EQ(run.pauseLine(2), 7);  // f ran 14 times without a pause
        run.resume(SR_STEP_IN);
        EXPECT_EQ(run.pauseLine(3), 2);
        run.resume(SR_STEP_OVER);
        EXPECT_EQ(run.pauseLine(4), 4);
        run.resume(SR_RUN, 3);
        EXPECT_EQ(run.pauseLine(5), 3);  // f(1), four calls down
        QString value;
        const QString nName = QStringLiteral("n");
        formatScriptVariables(run.runner.get(), value, &nName);
        EXPECT_EQ(value, QStringLiteral("1"));
        run.resume(SR_RUN_TO_RETURN);
        EXPECT_EQ(run.pauseLine(6), 4);  // back in f(2)
        formatScriptVariables(run.runner.get(), value, &nName);
        EXPECT_EQ(value, QStringLiteral("2"));
        run.resume(SR_RUN);
        EXPECT_TRUE(run.finish().contains(QStringLiteral("x=10正常に終了しました。\n"))) << compiled;
    }
}

TEST(ScriptRunner, StopWhilePausedAndBreakWhileRunning)
{
    {
        CThreadRun run(kScript);
        EXPECT_EQ(run.pauseLine(1), 1);
        run.resume(SR_STOP);
        run.finish();
        EXPECT_EQ(run.runner->lastStatus(), 255);
        EXPECT_EQ(run.runner->finalMessage(), QStringLiteral("スクリプトの実行を強制終了しました。"));
    }
    {
        // A runaway loop: break pauses it at its next node, stop ends it.
        CThreadRun run("var i = 0;\nwhile (1) {\n  i++;\n}\n", false);
        // run() sets the request word when it starts: ask until it pauses.
        while (run.runner->state.load() != SST_PAUSED) {
            run.runner->request = SR_BREAK;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_GT(run.pauseLine(1), 0);
        run.resume(SR_STOP);
        run.finish();
        EXPECT_EQ(run.runner->lastStatus(), 255);
    }
    {
        // Stop without a pause ends the run at its next node.
        CThreadRun run("var i = 0; while (1) { i++; }", false);
        while (!run.done) {
            run.runner->request = SR_STOP;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        run.finish();
        EXPECT_EQ(run.runner->finalMessage(), QStringLiteral("スクリプトの実行を強制終了しました。"));
    }
}

TEST(ScriptRunner, StopStatementAndVariableListing)
{
    CThreadRun run("var s = 'a';\nfunction g(p) {\n  var q = p * 2;\n  stop;\n  return q;\n}\ng(4);\n", false);
    EXPECT_EQ(run.pauseLine(1), 4);
    QString listing;
    formatScriptVariables(run.runner.get(), listing, nullptr);
    EXPECT_TRUE(listing.startsWith(QStringLiteral("local scope:\r\n  p = 4\r\n  q = 8\r\n\r\nscript scope:\r\n")))
        << listing.toStdString();
    EXPECT_TRUE(listing.contains(QStringLiteral("  s = \"a\"\r\n")));
    QString missing;
    const QString name = QStringLiteral("nothing");
    formatScriptVariables(run.runner.get(), missing, &name);
    EXPECT_EQ(missing, QStringLiteral("宣言されていません"));
    run.resume(SR_RUN);
    run.finish();
}

TEST(ScriptRunner, ForegroundEvaluationHasABudget)
{
    installTestHost();
    QString out;
    const QString loop = QStringLiteral("(function_never_declared)");
    EXPECT_FALSE(
        evaluateScriptExpression(loop.constData(), loop.constData() + loop.size(), nullptr, out, false, true, 0, 0));
    EXPECT_EQ(out, QStringLiteral("(\?\?\?)"));
    EXPECT_FALSE(evaluateScriptExpression(loop.constData(), loop.constData(), nullptr, out, false, true, 0, 0));
    // A paused script's function that loops forever cannot freeze the caller.
    CThreadRun run("function spin() { while (1) ; }\nvar z = 1;\nstop;\n", false);
    EXPECT_EQ(run.pauseLine(1), 3);
    const QString call = QStringLiteral("spin()");
    EXPECT_FALSE(evaluateScriptExpression(
        call.constData(), call.constData() + call.size(), run.runner.get(), out, false, true, 0, 0));
    const QString sum = QStringLiteral("z + 41");
    EXPECT_TRUE(evaluateScriptExpression(
        sum.constData(), sum.constData() + sum.size(), run.runner.get(), out, false, true, 0, 0));
    EXPECT_EQ(out, QStringLiteral("42"));
    run.resume(SR_RUN);
    run.finish();
}
