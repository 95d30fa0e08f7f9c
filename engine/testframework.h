#pragma once
// The built-in self-test framework: a test case that counts and records
// checks, the report it prints, program-wide totals and the one output
// callback through which all test text goes.
//
// A suite is a plain function that builds one CTestCase on its stack and
// registers itself with ZN_UNIT_SUITE so that the unit-test runner finds it.

#include <QString>
#include <vector>

struct STextPos;

struct STestFailure {
    QString file;
    int line = 0;
    QString message;
};

struct STestTotals {
    int tested = 0;
    int failed = 0;
};
extern STestTotals testTotals;

using TestOutputProc = void (*)(const QString &text);
void setTestOutput(TestOutputProc callback);
void testOutput(const QString &text);

class CTestCase {
public:
    explicit CTestCase(const QString &name);
    ~CTestCase();
    CTestCase(const CTestCase &) = delete;
    CTestCase &operator=(const CTestCase &) = delete;

    bool checkEqualInt(int expected, int actual, const QString &file, int line);
    bool checkEqualStr(const QString &expected, const QString &actual, const QString &file, int line);
    bool checkEqualWString(const QString &expected, const QString &actual, const QString &file, int line);
    bool checkEqualPos(const STextPos &expected, const STextPos &actual, const QString &file, int line);
    bool checkTrue(bool actual, const QString &file, int line);
    bool checkEqualIntQuiet(const int &expected, const int &actual, const QString &file, int line);
    bool checkEqualCharQuiet(const char &expected, const char &actual, const QString &file, int line);
    bool checkEqualPtrQuiet(const void *expected, const void *actual, const QString &file, int line);
    bool checkEqualCStringQuiet(const QString &expected, const QString &actual, const QString &file, int line);

    int tested() const { return m_tested; }
    int failed() const { return m_failed; }
    const std::vector<STestFailure> &failures() const { return m_failures; }

private:
    bool record(bool passed, const QString &file, int line, const QString &message);

    QString m_name;
    int m_tested = 0;
    int m_failed = 0;
    std::vector<STestFailure> m_failures;
};

// Plain name of a source file, without its directory.
QString testSourceName(const char *path);

// Checks that pass the suite's own file name and line.
#define ZN_T_EQ_INT(tc, e, a) (tc).checkEqualInt((e), (a), testSourceName(__FILE__), __LINE__)
#define ZN_T_EQ_STR(tc, e, a) (tc).checkEqualStr((e), (a), testSourceName(__FILE__), __LINE__)
#define ZN_T_EQ_WSTR(tc, e, a) (tc).checkEqualWString((e), (a), testSourceName(__FILE__), __LINE__)
#define ZN_T_EQ_POS(tc, e, a) (tc).checkEqualPos((e), (a), testSourceName(__FILE__), __LINE__)
#define ZN_T_TRUE(tc, a) (tc).checkTrue((a), testSourceName(__FILE__), __LINE__)
#define ZN_T_EQ_INT_Q(tc, e, a) (tc).checkEqualIntQuiet((e), (a), testSourceName(__FILE__), __LINE__)
#define ZN_T_EQ_CHAR_Q(tc, e, a) (tc).checkEqualCharQuiet((e), (a), testSourceName(__FILE__), __LINE__)
#define ZN_T_EQ_PTR_Q(tc, e, a) (tc).checkEqualPtrQuiet((e), (a), testSourceName(__FILE__), __LINE__)
#define ZN_T_EQ_CSTR_Q(tc, e, a) (tc).checkEqualCStringQuiet((e), (a), testSourceName(__FILE__), __LINE__)

// ---- Suite registry and the unit-test runner ----

using UnitSuiteProc = bool (*)();

// Suites run in this fixed order; a suite registers under its slot.
enum class UnitSuiteOrder {
    ParseCpp = 10,
    GapVector = 20,
    ZnMisc = 30,
    Regexp = 40,
    LineMgrImpl = 50,
    PrintTokenIterator = 60,
    ConstCellIterator = 70,
    ConstCharIterator = 80,
    ConstCellUdIterator = 90,
    ViewLineMgr = 100,
    ViewCursor = 110,
};

struct SUnitSuiteRegistrar {
    SUnitSuiteRegistrar(UnitSuiteOrder order, const char *name, UnitSuiteProc proc);
};

#define ZN_UNIT_SUITE(order, name, proc)                                                                               \
    static SUnitSuiteRegistrar zn_suite_registrar_##proc(UnitSuiteOrder::order, name, proc)

// Names of the registered suites in run order.
QStringList registeredUnitSuites();

// Runs the suites as the unit-test command does with the given argument
// ("success", "fail", or anything else for the built-in suites) through the
// current test output, prints the summary line and returns the failed count.
int runUnitTests(const QString &argument);

// The summary line that closes a run.
QString unitTestSummary(int failed, int tested);
