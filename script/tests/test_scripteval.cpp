// Evaluator behaviour as a table: script text and the console output it
// must produce (print writes its arguments' texts).

#include "script_test_support.h"

#include <gtest/gtest.h>

using namespace scripttest;

namespace {
// Runs short scripts through runScript and compares the printed text, error count, final status
// and message with expected values. Two tables of source and output pairs hold most cases: the
// first has its own test, and the second is checked in a test that also runs both tables in each
// of the two execution modes and compares the results. The other tests cover what a pair cannot
// express: host messages, very deep nesting, a paused run continued from a second thread, and a
// value that outlives its script. Tests that read host messages clear the list first, because the
// host object is kept across runs.
struct SEvalCase {
    const char *source;
    const char *expected;
};

// Values are printed without separators, so expected texts run together. With i = 1, j = i++ takes
// 1 and k = ++i takes 3; printing i, j, k, i--, --i then gives 3, 1, 3, 3, 1, written "31331". The
// compound assignments on n go 7, 6, 18, 4, 1, 16, 17 and end at 18. The literal 2147483648 does
// not fit an integer and is real, so -2147483648 / -1 gives 2.14748e+09, while the same value
// computed in integers as m stays -2147483648 when divided by -1.
const SEvalCase kEvalCases[] = {
    // values, copy on write
    {"var a = [1, 2]; var b = a; b[0] = 9; print(a[0], ',', b[0]);", "1,9"},
    {"var x = []; print(x, ',', x.length); x[0] = 5; print(',', x);", "0,1,{5}"},
    {"var x = {}; print(x);", "0"},
    {"print([1, 2, 3].length, (5).length, 'abc'.length, 'abc'.length());", "3133"},
    {"function f(a, b) { return b; } print(f(1));", "0"},
    {"var s = 'ab'; print([1, 2, s]);", "{1, 2, \"ab\"}"},
    // operators
    {"print('x' & 'y', ',', 6 & 3);", "xy,2"},
    {"var s = 's'; print(1 && s, ',', 0 || 7, ',', 'abc' || 7, ',', 0 && 5);", "s,7,7,0"},
    {"print(7 / 0, ',', 7 % 0, ',', -7 % 3, ',', 7 / -2);", "2147483647,2147483647,-1,-3"},
    {"var m = -2147483647 - 1; print(m / -1, ',', m % -1, ',', -2147483648 / -1);", "-2147483648,0,2.14748e+09"},
    {"print(2147483647 + 1, ',', 65536 * 65536);", "-2147483648,0"},
    {"print(7.0 / 0, ',', 7 / 0.0);", "1.79769e+308,1.79769e+308"},
    {"print(1 << 33, ',', -8 >> 1, ',', -8 >>> 28, ',', ~0);", "2,-4,15,-1"},
    {"var n; print(1 + 'a', ',', 'a' + 1, ',', 1.5 + 1, ',', n + 3);", "1a,a1,2.5,3"},
    {"print('b' < 'a', 'a' < 'b', 2 < 10, '2' < '10', 1.5 >= 1);", "01101"},
    {"var n; print(n == '', '' == n, n == 0, '10' == 10, 1 == 1.0);", "11011"},
    {"print(0.5 ? 'y' : 'n', ' ', '1' ? 'y' : 'n', ' ', 'abc' ? 'y' : 'n');", "n y n"},
    {"var i = 1; var j = i++; var k = ++i; print(i, j, k, i--, --i);", "31331"},
    {"var r = 1.5; r++; print(r);", "2.5"},
    {"var n = 5; n += 2; n -= 1; n *= 3; n /= 4; n %= 3; n <<= 4; n |= 1; n ^= 3; print(n);", "18"},
    {"var s = 'a'; s += 'b'; print(s);", "ab"},
    // "&=" works on integers only ("&" joins two strings); the shifts keep their sign rules
    {"var s = 'a'; s &= 'b'; var t = -16; t >>= 2; var u = -16; u >>>= 28; var w = 6; w &= 3; print(s, t, u, w, 'a' & "
     "'b');",
     "0-4152ab"},
    {"print(Math.PI);", "3.14159"},
    {"print(1e3, ' ', 10, ' ', 4294967296, ' ', 0x1f, ' ', 0X1F, ' ', 0x);", "1000 10 4.29497e+09 31 31 0"},
    {"print(__LINE__);\nprint(__LINE__);\n\nprint(__LINE__);", "124"},
    // arrays and objects
    {"var o = {a: 1, b: 2}; print(o.a, o.b, o.length, o.c);", "1220"},
    {"var o = {1, b: 2}; print(o.b);", "1"},
    {"var o = {a: 1}; o.x.y = 3; print(o.x.y);", "3"},
    {"var a; a[10] = 1; print(a.length);", "11"},
    {"var a = [1] + [2, 3]; print(a, ' ', [1] + {x: 1});", "{1, 2, 3} {1}"},
    {"var o; o['k'] = 4; print(o.k, o['k']);", "44"},
    {"var k; var a = [3, 4]; var t = ''; for (k in a) t = t + '[' + k + ']'; print(t);", "[][]"},
    {"var k; var o = {x: 1, y: 2}; var t = ''; for (k in o) t = t + k; print(t);", "xy"},
    {"var a = [1, [2, 3]]; var b = a; b[1][0] = 9; print(a, b);", "{1, {2, 3}}{1, {9, 3}}"},
    // control flow
    {"var i = 0; while (1) { i++; if (i > 3) break; } print(i);", "4"},
    {"var t = 0; for (var i = 0; i < 5; i++) { if (i == 2) continue; t += i; } print(t);", "8"},
    {"var t = ''; var i = 0; for (;;) { if (++i > 3) break; t += i; } print(t);", "123"},
    {"function f(n) { if (n < 2) return n; return f(n - 1) + f(n - 2); } print(f(15));", "610"},
    {"function g() { var x; print(x); x = 2; return x; } print(g());", "02"},
    // calls: the callee is taken before its arguments run and held while it
    // runs; the receiver is the last container; the caller's this comes back
    {"function f() { f = 0; return 7; } print(f(), ',', f);", "7,0"},
    {"function g(x) { return x; } print(g(g = 5), ',', g);", "5,5"},
    {"function h(n) { return n * 2; } function k() { var p = h; return p(4) + p(p(1)); } print(k());", "12"},
    {"var o = {a: 3}; function m() { return this.a; } o.a; print(m());", "3"},
    {"function t() { this.x = 1; return this.x; } var r = t(); print(r, ',', this, ',', t());", "1,(null),1"},
    // regular expressions
    {"if ('ab12cd' =~ /[0-9]+/) print($&, ',', $`, ',', $');", "12,ab,cd"},
    {"'ab12cd' =~ /[0-9]+/; 'xyz' =~ /[0-9]+/; print($&);", "12"},
    {"print('AbC' =~ /abc/i, /abc/ =~ 'xabcx', 'abc' =~ /z/);", "110"},
    {"if ('key=val' =~ /(\\w+)=(\\w+)/) print($1, ' ', $2);", "key val"},
    // classes
    {"class A { function hello() { return 'A' + this.x; } }\n"
     "class B extends A { function B(x) { this.x = x; } }\n"
     "var b = new B(3); print(b.x, b.hello());",
     "3A3"},
    {"class C { function C() { this.n = 0; } function inc() { this.n = this.n + 1; } }\n"
     "var c = new C(); c.inc(); c.inc(); print(c.n);",
     "2"},
    // main after the top level
    {"var x = 1; function main() { print('main', x); } print('top');", "topmain1"},
    {"function main() { print('main'); } return; print('never');", ""},
    // the test built-in through a script variable of the same name
    {"var print2 = print; print2('ok');", "ok"},
};
}  // namespace

// EXPECT is used instead of ASSERT, so one failing row does not hide the results of the rows after
// it.
TEST(ScriptEval, Table)
{
    for (const SEvalCase &c : kEvalCases) {
        const SRunResult r = runScript(QString::fromUtf8(c.source));
        // The error count is checked apart from the text because a row may expect no output: the
        // script that returns before print('never') expects "", and an empty text alone would not
        // show that the script compiled.
        EXPECT_EQ(r.errors, 0) << c.source << "\n" << r.output.toStdString();
        EXPECT_EQ(r.output.toStdString(), std::string(c.expected)) << c.source;
    }
}

namespace {
// Function bodies in the forms their compilation treats apart: results a
// callee leaves alone, statuses out of calls, operands that are no
// integers, missing arguments, callees changed while the run goes on.
const SEvalCase kFunctionCases[] = {
    {"function e() {} function f() { 7; e(); } print(f(), ',', e());", "7,(null)"},
    {"function e() { if (0) return 1; } function f() { 3; return e(); } print(f());", "3"},
    {"function b() { break; } var i = 0; while (i < 5) { i++; b(); } print(i);", "1"},
    {"function b() { break; } var i = 0; while (i < 5) { i++; var x = b() + 1; } print(i);", "5"},
    {"function c() { continue; } var t = 0; for (var i = 0; i < 4; i++) { c(); t += i; } print(t);", "0"},
    {"function b() { break; } function g() { return b() + 1; } function h() { b(); return 5; } print(g(), h());", "10"},
    {"function add(a, b) { return a + b; } print(add('x', 1), add(1.5, 2), add(3), add(2147483647, 1));",
     "x13.53-2147483648"},
    {"function sub(a, b) { return a - b; } print(sub(1.5, 2), sub(3), sub(-2147483647, 2));", "-0.532147483647"},
    {"function dec(n) { return n - 1; } print(dec(), ',', dec('5'), ',', dec(2.5), ',', dec(-2147483647 - 1));",
     "-1,4,1.5,2147483647"},
    {"function lt(a) { if (a < 'b') return 1; return 0; } print(lt('a'), lt('c'), lt(1.5));", "101"},
    {"function ge(a, b) { return a >= b; } print(ge(2, 2), ge(1, 2), ge('b', 'a'), ge(1.5, 1));", "1011"},
    {"function one() { return 1; } function two() { return 2; } function c() { return one(); }\n"
     "print(c()); one = two; print(c()); one = 5; print(c());",
     "12"},
    {"function g(n) { return n * 10; } function f(n) { return g(n + 1) + g(g(n)); } print(f(1));", "120"},
    {"var k = 3; function f(a, b, c) { return a + b + c + k; } print(f(1, k, k - 1));", "9"},
    // bodies of integer operations and calls of leaves only, given other values
    {"function g(n) { if (n < 2) return n; return g(n - 1) + g(n - 2); }\n"
     "print(g(10), ',', g('4'), ',', g(2.5), ',', g(), ',', g('a'));",
     "55,3,2,0,-3"},
    {"function h(n) { return n + 1; } function k(a, b) { if (b < 1) return a; return k(a, b - 1); }\n"
     "print(h('a'), ',', h(), ',', h(2147483647), ',', h(1.5), ',', k(5), ',', k('s', 3), ',', k(7, '2'));",
     "a1,1,-2147483648,2.5,5,s,7"},
    {"function p(a, b) { if (a >= b) return a; return p(b, a); } function q(x) { return p(x, 3) + p(3, x); }\n"
     "print(q(5), ',', q('5'), ',', q(0.5), ',', q([1]));",
     "10,55,6,6"},
    {"function f(n) { if (n < 1) return 'end'; return f(n - 1); } print(f(50));", "end"},
    {"function f(n) { return; } function g() { return f(1) + 1; } print(f(1), ',', g());", "0,1"},
    {"function h(x) { return x + 1; } class C { function C() { this.v = 3; } function m() { return h(this.v); } }\n"
     "var c = new C(); print(c.m(), ',', h(1));",
     "4,2"},
    {"function f(o) { return o.a + 1; } print(f({a: 2}), f([1]), f('s'));", "311"},
    {"function n(x) { return -x; } function t(x) { return x ? 'y' : 'n'; } print(n(2), t(0), t(n(1)));", "-2ny"},
    {"function w(n) { var t = 0; while (n > 0) { t += n; n--; } return t; } print(w(4));", "10"},
};
}  // namespace

// The compiled bodies are the walk's fast paths: every table gives the same
// output, status and final message either way.
TEST(ScriptEval, CompiledBodiesAgreeWithTheWalk)
{
    // The second table is held against fixed texts first. The comparison of the two modes below
    // would miss a mistake that both share. Example: g('a') goes past n < 2, then 'a' - 1 is -1
    // and 'a' - 2 is -2, both returned as they are, so the sum is -3. In q('5') both calls of p
    // hand back the string '5', so + joins them to "55" instead of adding.
    for (const SEvalCase &c : kFunctionCases) {
        const SRunResult r = runScript(QString::fromUtf8(c.source));
        EXPECT_EQ(r.errors, 0) << c.source << "\n" << r.output.toStdString();
        EXPECT_EQ(r.output.toStdString(), std::string(c.expected)) << c.source;
    }
    // Copies only the pairs of pointers; the texts are string literals, so they stay valid for the
    // whole loop. The first table is included because its function bodies must agree in both modes
    // too.
    std::vector<SEvalCase> all(std::begin(kEvalCases), std::end(kEvalCases));
    all.insert(all.end(), std::begin(kFunctionCases), std::end(kFunctionCases));
    {
        for (const SEvalCase &c : all) {
            const QString source = QString::fromUtf8(c.source);
            // The two runs differ only in the last argument: false walks the function bodies, true
            // uses their compiled form. Each run compiles the source anew, so nothing a script did
            // to its own variables in the first run reaches the second.
            const SRunResult walked = runScript(source, true, false);
            const SRunResult compiled = runScript(source, true, true);
            EXPECT_EQ(compiled.output, walked.output) << c.source;
            // Equal output is not enough: a body could print the right text and still end the run
            // in another way, for example when a break leaves a function and reaches its caller.
            EXPECT_EQ(compiled.status, walked.status) << c.source;
            EXPECT_EQ(compiled.message, walked.message) << c.source;
        }
    }
}

TEST(ScriptEval, FinalMessagesAndStatuses)
{
    // Three rows share status 255 and the same final text, so this table cannot tell their causes
    // apart; the host messages checked after the loop do that. The last row doubles a string of 16
    // characters, which would be 16,777,216 characters after 20 rounds, so it reaches the memory
    // limit quickly although the loop has no end of its own.
    struct {
        const char *source;
        int status;
        const char *message;
    } cases[] = {
        {"print(1);", 0, "正常に終了しました。"},
        {"break;", 201, "不正な break 文を実行しました。"},
        {"var x = 3; x();", 255, "スクリプトの実行を強制終了しました。"},
        {"'abc'.noSuchName();", 255, "スクリプトの実行を強制終了しました。"},
        {"var x = new Nope();", 255, "スクリプトの実行を強制終了しました。"},
        {"var a; a[20000000] = 1;", 253, "メモリ不足例外が発生しました。"},
        {"var s = 'xxxxxxxxxxxxxxxx'; while (1) s = s + s;", 253, "メモリ不足例外が発生しました。"},
    };
    // Held by reference because the runs below report to this same object, and its list is read
    // after they have finished.
    CFakeScriptHost &host = installTestHost();
    for (const auto &c : cases) {
        host.messages.clear();
        const SRunResult r = runScript(QString::fromUtf8(c.source));
        EXPECT_EQ(r.status, c.status) << c.source;
        EXPECT_EQ(r.message.toStdString(), std::string(c.message)) << c.source;
    }
    // Drops what the rows above reported. Indexes 0 to 2 below must belong to the next three runs,
    // in the order they are made.
    host.messages.clear();
    runScript(QStringLiteral("var x = 3; x();"));
    runScript(QStringLiteral("'abc'.noSuchName();"));
    runScript(QStringLiteral("new Nope();"));
    // This one is an ASSERT because the lines after it index the list; with fewer than three
    // entries they would read past its end.
    ASSERT_EQ(host.messages.size(), 3);
    EXPECT_EQ(host.messages[0], QStringLiteral("関数以外をコールしようとしました。"));
    EXPECT_EQ(host.messages[1], QStringLiteral("'noSuchName' はオブジェクトのメソッドではありません。"));
    EXPECT_EQ(host.messages[2], QStringLiteral("new の直後にクラス名が指定されていません。"));
}

TEST(ScriptEval, DeepNestingNeverOverflows)
{
    // Arrays nested 200,000 deep are built, copied, compared, printed and
    // released without deepening the native stack.
    const SRunResult r = runScript(QStringLiteral("var a = 0; for (var i = 0; i < 200000; i++) a = [a];\n"
                                                  "var b = a; b[0] = 1;\n"
                                                  "print(a == a, ',', a == b, ',', a == [a[0]]);\n"
                                                  "var s = '' + a; print(',', s.length > 0);"));
    // Changing b[0] leaves a as it was, so a == a gives 1 and a == b gives 0. A new array around
    // a[0] has the same content as a and compares equal, giving the third value. The final ",1"
    // comes from the second print, which shows that turning the whole nest into a string gave some
    // text.
    EXPECT_EQ(r.output, QStringLiteral("1,0,1,1"));
    EXPECT_EQ(r.status, 0);
}

TEST(ScriptEval, RunawayRecursionEndsTheRun)
{
    CFakeScriptHost &host = installTestHost();
    host.messages.clear();
    // The depth warning at 255 pauses; a fake host answers nothing, so the
    // run is continued from here until the hard cap ends it.
    auto runner = compileScript(QStringLiteral("function f(n) { return f(n + 1) + 1; } f(0);"));
    // Written by the script thread and read by the loop below, so it has to be atomic.
    std::atomic<bool> done{false};
    // The run needs its own thread: run does not return while the script is paused, and this
    // thread has to be free to notice the pause and continue it. The lambda captures locals by
    // reference, so the thread must be joined before they go out of scope.
    std::thread t([&] {
        runner->run(false);
        done = true;
    });
    while (!done) {
        // Tested on every pass and not just once, so that a further pause before the hard cap
        // would be continued as well.
        if (runner->state.load() == SST_PAUSED)
            runner->continueRun();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Needed even though done is already true: the flag is set before the thread function returns,
    // and destroying a std::thread that was not joined ends the process. The status is read only
    // after this point.
    t.join();
    EXPECT_EQ(runner->lastStatus(), 255);
    // Searches the list instead of taking an index, so the check does not depend on which other
    // messages, such as the depth warning, were reported.
    EXPECT_TRUE(host.messageList().contains(QStringLiteral("関数コールのネストが深すぎます。")));
}

TEST(ScriptEval, FunctionKeptPastItsScript)
{
    // A $-variable outlives the script that stored a function in it: the
    // function read that script's globals, so a later script's call of it
    // does nothing and gives null instead of reading freed globals.
    const SRunResult first = runScript(QStringLiteral("var g = 5; function f(n) { return n + g; } $kept = f;"
                                                      " print(f(1));"));
    // While its own script is running the function still sees g, so f(1) is 1 + 5.
    EXPECT_EQ(first.output, QStringLiteral("6"));
    const SRunResult second = runScript(QStringLiteral("var x = $kept(1); print('[', x, ']');"));
    // The call gives null and the script goes on to print the closing bracket; together with
    // status 0 below this shows that the stale call does not abort the run.
    EXPECT_EQ(second.output, QStringLiteral("[(null)]"));
    EXPECT_EQ(second.status, 0);
    // Resets the variable because it lives on between scripts; otherwise the stale function would
    // remain in it for later tests in the same process.
    runScript(QStringLiteral("$kept = 0;"));
}
