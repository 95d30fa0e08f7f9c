/*
 * Counts and reports the checks of the built-in self-tests and runs the registered suites.
 * Registrar objects put each suite into a registry sorted by slot, and runUnitTests walks it,
 * calling suites that build a CTestCase and check through it. Each check passes its verdict to
 * record, which prints a progress mark and keeps the failures. The report and the addition to
 * testTotals happen only when the CTestCase is destroyed, so a case must end before the totals are
 * read. The text goes out through one replaceable callback.
 */
#include "engine/testframework.h"
#include "engine/textpos.h"

#include <QStringList>
#include <cstdio>
#include <map>

STestTotals testTotals;

namespace {

// Writes by byte count, so a NUL inside a compared string does not cut the output, and flushes
// each time so that the progress marks appear at once.
void writeToStdout(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
    std::fflush(stdout);
}

// Never null: setTestOutput puts writeToStdout back when given a null callback, so testOutput
// calls it unchecked.
TestOutputProc g_output = writeToStdout;

struct SSuite {
    QString name;
    UnitSuiteProc proc;
};

// The map is a local static, built on first use, because registrars in other source files may run
// before this file's own globals are initialized. Suites sharing a slot keep their order of
// registration.
std::multimap<int, SSuite> &suiteRegistry()
{
    static std::multimap<int, SSuite> registry;
    return registry;
}

QString num(int v)
{
    return QString::number(v);
}

QString mismatch(const QString &expected, const QString &actual)
{
    return expected + QStringLiteral(" を期待しましたが ") + actual + QStringLiteral(" でした。");
}

// Text up to (not including) the first NUL, as a C string comparison sees it.
QStringView upToNul(const QString &s)
{
    const qsizetype nul = s.indexOf(QChar(0));
    return nul < 0 ? QStringView(s) : QStringView(s).left(nul);
}

}  // namespace

void setTestOutput(TestOutputProc callback)
{
    g_output = callback ? callback : writeToStdout;
}

void testOutput(const QString &text)
{
    g_output(text);
}

QString testSourceName(const char *path)
{
    const QString p = QString::fromUtf8(path);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? p : p.mid(slash + 1);
}

CTestCase::CTestCase(const QString &name) : m_name(name)
{
    testOutput(m_name + QStringLiteral(":\n"));
}

CTestCase::~CTestCase()
{
    if (m_failed != 0) {
        testOutput(QStringLiteral("\n＊＊＊ NG! (%1 failed / %2 tested)\n").arg(m_failed).arg(m_tested));
        for (const STestFailure &f : m_failures)
            testOutput(QStringLiteral("%1(%2); %3\n").arg(f.file).arg(f.line).arg(f.message));
        testOutput(QStringLiteral("\n"));
    } else {
        testOutput(QStringLiteral("\nOK! (%1 tested)\n").arg(m_tested));
    }
    testTotals.tested += m_tested;
    testTotals.failed += m_failed;
}

// Returns the verdict unchanged, so a suite can stop early on a failed check. The message is built
// by the caller even when the check passes, but kept only on failure.
bool CTestCase::record(bool passed, const QString &file, int line, const QString &message)
{
    ++m_tested;
    if (passed) {
        testOutput(QStringLiteral("."));
        return true;
    }
    ++m_failed;
    testOutput(QStringLiteral("F"));
    m_failures.push_back({file, line, message});
    return false;
}

bool CTestCase::checkEqualInt(int expected, int actual, const QString &file, int line)
{
    return record(expected == actual, file, line, mismatch(num(expected), num(actual)));
}

bool CTestCase::checkEqualStr(const QString &expected, const QString &actual, const QString &file, int line)
{
    const QStringView e = upToNul(expected), a = upToNul(actual);
    // The message shows the cut strings too: "ab", NUL, "c" against "ab" passes, and text after
    // the NUL is never reported.
    return record(e == a, file, line, mismatch(e.toString(), a.toString()));
}

bool CTestCase::checkEqualWString(const QString &expected, const QString &actual, const QString &file, int line)
{
    // Compares the full length, so a difference after a NUL fails here.
    return record(expected == actual, file, line, mismatch(expected, actual));
}

bool CTestCase::checkEqualPos(const STextPos &expected, const STextPos &actual, const QString &file, int line)
{
    const QString msg = QStringLiteral("(%1, %2) を期待しましたが (%3, %4) でした。")
                            .arg(expected.line)
                            .arg(expected.offset)
                            .arg(actual.line)
                            .arg(actual.offset);
    return record(expected == actual, file, line, msg);
}

bool CTestCase::checkTrue(bool actual, const QString &file, int line)
{
    return record(actual, file, line, QStringLiteral("true を期待しましたが false でした"));
}

// The quiet checks record an empty message; a failure still lists its file and line.
bool CTestCase::checkEqualIntQuiet(const int &expected, const int &actual, const QString &file, int line)
{
    return record(expected == actual, file, line, QString());
}

bool CTestCase::checkEqualCharQuiet(const char &expected, const char &actual, const QString &file, int line)
{
    return record(expected == actual, file, line, QString());
}

bool CTestCase::checkEqualPtrQuiet(const void *expected, const void *actual, const QString &file, int line)
{
    return record(expected == actual, file, line, QString());
}

bool CTestCase::checkEqualCStringQuiet(const QString &expected, const QString &actual, const QString &file, int line)
{
    return record(expected == actual, file, line, QString());
}

SUnitSuiteRegistrar::SUnitSuiteRegistrar(UnitSuiteOrder order, const char *name, UnitSuiteProc proc)
{
    suiteRegistry().emplace(int(order), SSuite{QString::fromUtf8(name), proc});
}

QStringList registeredUnitSuites()
{
    QStringList names;
    for (const auto &entry : suiteRegistry())
        names << entry.second.name;
    return names;
}

QString unitTestSummary(int failed, int tested)
{
    if (failed != 0)
        return QStringLiteral("%1件のテスト失敗がありました。(%2 tested)\n").arg(failed).arg(tested);
    return QStringLiteral("おめでとぉ、テスト失敗がひとつもありませんでした。(%1 tested)\n").arg(tested);
}

int runUnitTests(const QString &argument)
{
    // Starts from zero, so a repeated run does not add to the counts of the one before.
    testTotals = STestTotals{};
    if (argument == QLatin1String("success")) {
        CTestCase tc(QStringLiteral("success"));
        ZN_T_EQ_INT(tc, 123, 123);
        ZN_T_EQ_STR(tc, QStringLiteral("abc"), QStringLiteral("abc"));
    } else if (argument == QLatin1String("fail")) {
        // Both checks differ on purpose: this branch ends with 2 failed of 2 tested and returns 2.
        CTestCase tc(QStringLiteral("fail"));
        ZN_T_EQ_INT(tc, 123, 456);
        ZN_T_EQ_STR(tc, QStringLiteral("abc"), QStringLiteral("xyz"));
    } else {
        for (const auto &entry : suiteRegistry())
            entry.second.proc();
    }
    // By now the cases built in the branches above are destroyed, so their counts are in the
    // totals.
    testOutput(unitTestSummary(testTotals.failed, testTotals.tested));
    return testTotals.failed;
}
