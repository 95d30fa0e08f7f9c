// Compile errors: every message with its source line and caret line, as
// golden text (script/tests/golden/compile_errors.txt). Set
// ZN_UPDATE_GOLDEN=1 to rewrite the file, then review the diff.

#include "script_test_support.h"

#include "engine/tests/golden.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace scripttest;

namespace {
const char *const kCases[] = {
    "print(1)",
    "print((1);",
    "var x = {a: 1;",
    "var x = [1, 2;",
    "x = 1;",
    "print(f(1)); function f(a) { return a; }",
    "function f(a, a) { return a; }",
    "var v; var v;",
    "var 5;",
    "var x = 1 ? 2 : 3;",
    "var o; o.new = 1;",
    "var o; print(o.if);",
    "class B extends A { }",
    "var k; var o; for (var k in o) ;",
    "var r = /a(/;",
    "var t = * 2;",
    "while (1 { }",
    "if (1) { print(1);",
    "function g() {\n  var a = 1;\n  return a +;\n}",
    "var a = 1;\n\n  a = b;",
    "print(1); with (x) {}",
};

QString goldenPath()
{
    return QStringLiteral(ZN_SOURCE_DIR "/script/tests/golden/compile_errors.txt");
}
}  // namespace

TEST(ScriptCompile, ErrorMessagesGolden)
{
    QString all;
    for (const char *source : kCases) {
        const QString text = QString::fromUtf8(source);
        auto runner = compileScript(text);
        all += QStringLiteral("=== ") + QString(text).replace(u'\n', QStringLiteral("\\n")) + u'\n';
        all += QStringLiteral("errors: %1\n").arg(runner->errorCount);
        all += scriptOutputQueue.takeAll();
        EXPECT_GT(runner->errorCount, 0) << source;
        // A runner with errors never runs.
        runner->run(false);
        EXPECT_TRUE(scriptOutputQueue.takeAll().isEmpty()) << source;
    }
    if (updatingGoldenFiles()) {
        QFile f(goldenPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(all.toUtf8());
        return;
    }
    QFile f(goldenPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()).toStdString(), all.toStdString());
}

TEST(ScriptCompile, StoreAndNestingLimitsAreErrors)
{
    // More than 65,534 nodes in one store.
    QString big = QStringLiteral("var x = 0;\n");
    for (int i = 0; i < 14000; ++i)
        big += QStringLiteral("x = x + 1;\n");
    auto runner = compileScript(big);
    EXPECT_EQ(runner->errorCount, 1);
    EXPECT_TRUE(scriptOutputQueue.takeAll().contains(QStringLiteral("ノード数の上限")));
    // Nesting past the fixed depth: brackets, blocks and prefixes.
    for (const QString &deep : {QString(5000, u'(') + u'1' + QString(5000, u')') + u';',
                                QString(5000, u'{') + QString(5000, u'}'),
                                QString(5000, u'-') + QStringLiteral("1;"),
                                QStringLiteral("var a = ") + QString(5000, u'[') + QString(5000, u']') + u';'}) {
        auto r = compileScript(deep);
        EXPECT_GE(r->errorCount, 1);
        EXPECT_TRUE(scriptOutputQueue.takeAll().contains(QStringLiteral("ネストが深すぎます")));
    }
    // Just under the limits compiles and runs.
    auto ok = compileScript(QString(60, u'(') + u'1' + QString(60, u')') + u';');
    EXPECT_EQ(ok->errorCount, 0);
}

TEST(ScriptCompile, ObjectLiteralsAndScopes)
{
    EXPECT_EQ(runOutput(QStringLiteral("var o = {a: 1, b: 2}; print(o.b, o.a);")), QStringLiteral("21"));
    // A local shadows a global; a function sees globals declared before it.
    EXPECT_EQ(runOutput(QStringLiteral("var x = 1; function f() { var x = 2; return x; } print(f(), x);")),
              QStringLiteral("21"));
    // A script variable named like a built-in hides it.
    EXPECT_EQ(runScript(QStringLiteral("var print = 5; print(1);")).status, 255);
}
