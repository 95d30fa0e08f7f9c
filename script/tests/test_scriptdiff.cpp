// Differential test: every corpus file, written in the subset this language
// shares with JavaScript, must print the same through our runner and MuJS.
// The deliberate differences are asserted by the evaluator's own tables.

#include "script_test_support.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#ifdef ZN_HAVE_MUJS
#include <mujs.h>
#endif

using namespace scripttest;

namespace {
QStringList corpusFiles()
{
    QDir dir(QStringLiteral(ZN_SOURCE_DIR "/script/tests/corpus"));
    QStringList out;
    for (const QString &name : dir.entryList({QStringLiteral("*.js")}, QDir::Files, QDir::Name))
        out.append(dir.filePath(name));
    return out;
}

QString readText(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

#ifdef ZN_HAVE_MUJS
QString g_jsOutput;
void jsPrint(js_State *J)
{
    const int n = js_gettop(J);
    for (int i = 1; i < n; ++i) {
        if (js_isboolean(J, i))
            g_jsOutput += js_toboolean(J, i) ? QStringLiteral("1") : QStringLiteral("0");
        else
            g_jsOutput += QString::fromUtf8(js_tostring(J, i));
    }
    js_pushundefined(J);
}

QString runMujs(const QString &source)
{
    g_jsOutput.clear();
    js_State *J = js_newstate(nullptr, nullptr, 0);
    js_newcfunction(J, jsPrint, "print", 0);
    js_setglobal(J, "print");
    js_dostring(J, source.toUtf8().constData());
    js_freestate(J);
    return g_jsOutput;
}
#endif
}  // namespace

TEST(ScriptDiff, CorpusAgreesWithMujs)
{
#ifndef ZN_HAVE_MUJS
    GTEST_SKIP() << "MuJS not found";
#else
    const QStringList files = corpusFiles();
    ASSERT_GE(files.size(), 5);
    for (const QString &path : files) {
        const QString source = readText(path);
        const SRunResult ours = runScript(source, false);
        EXPECT_EQ(ours.errors, 0) << path.toStdString() << ours.output.toStdString();
        EXPECT_EQ(ours.output.toStdString(), runMujs(source).toStdString()) << path.toStdString();
    }
#endif
}

// Where the two languages part on purpose.
TEST(ScriptDiff, DeliberateDifferences)
{
    const struct {
        const char *source;
        const char *expected;
    } cases[] = {
        {"var a = [1]; var b = a; b[0] = 2; print(a[0]);", "1"},                            // value semantics
        {"print({}, [], {}.length);", "001"},                                               // {} and [] are 0
        {"print('0' ? 1 : 2, 'x' ? 1 : 2, 0.5 ? 1 : 2);", "222"},                           // truth by toInt
        {"var n; print(n == '');", "1"},                                                    // null == ""
        {"print(2147483647 + 1);", "-2147483648"},                                          // int32 wrap
        {"print(1 / 0, ' ', 1 % 0, ' ', 1.0 / 0);", "2147483647 2147483647 1.79769e+308"},  // division by zero
    };
    for (const auto &c : cases)
        EXPECT_EQ(runOutput(QString::fromUtf8(c.source)).toStdString(), std::string(c.expected)) << c.source;
}
