/*
 * Feeds known checks to CTestCase and runUnitTests and compares the report text character by
 * character. The fixture sends the report to a callback that appends to one global string, and it
 * resets that string and the global totals before each test. Where the whole report is compared,
 * the case sits in a block of its own, because the closing OK or NG part is written only when the
 * case is destroyed.
 */
#include "engine/testframework.h"
#include "engine/textpos.h"

#include <gtest/gtest.h>

namespace {

QString g_captured;
void capture(const QString &text)
{
    g_captured += text;
}

struct FrameworkTest : ::testing::Test {
    void SetUp() override
    {
        g_captured.clear();
        // The totals add up over cases, so without this reset a count such as 3 tested would
        // include the checks of earlier tests.
        testTotals = STestTotals{};
        setTestOutput(capture);
    }
    void TearDown() override { setTestOutput(nullptr); }
};

TEST_F(FrameworkTest, PassingCasePrintsNameMarksAndOk)
{
    {
        CTestCase tc(QStringLiteral("gap_vector"));
        tc.checkEqualInt(1, 1, QStringLiteral("f.cpp"), 1);
        tc.checkTrue(true, QStringLiteral("f.cpp"), 2);
        tc.checkEqualStr(QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("f.cpp"), 3);
    }
    EXPECT_EQ(g_captured, QStringLiteral("gap_vector:\n...\nOK! (3 tested)\n"));
    EXPECT_EQ(testTotals.tested, 3);
    EXPECT_EQ(testTotals.failed, 0);
}

TEST_F(FrameworkTest, EmptyCaseReportsZero)
{
    {
        CTestCase tc(QStringLiteral("e"));
    }
    EXPECT_EQ(g_captured, QStringLiteral("e:\n\nOK! (0 tested)\n"));
}

TEST_F(FrameworkTest, FailuresListedInOrderWithMessages)
{
    {
        CTestCase tc(QStringLiteral("x"));
        tc.checkEqualInt(-2, 2, QStringLiteral("t.cpp"), 28);
        tc.checkEqualPos(STextPos(3, 0), STextPos(3, 1), QStringLiteral("t.cpp"), 29);
        // A quiet check still counts as a failure, but its entry in the list holds only the place,
        // with no message after it.
        tc.checkEqualIntQuiet(1, 2, QStringLiteral("t.cpp"), 30);
        tc.checkTrue(false, QStringLiteral("t.cpp"), 31);
    }
    EXPECT_EQ(g_captured,
              QStringLiteral("x:\nFFFF\n＊＊＊ NG! (4 failed / 4 tested)\n"
                             "t.cpp(28); -2 を期待しましたが 2 でした。\n"
                             "t.cpp(29); (3, 0) を期待しましたが (3, 1) でした。\n"
                             "t.cpp(30); \n"
                             "t.cpp(31); true を期待しましたが false でした\n\n"));
}

TEST_F(FrameworkTest, StrStopsAtNulWStringDoesNot)
{
    CTestCase tc(QStringLiteral("s"));
    // Both strings are "ab", a NUL and one differing letter: equal up to the NUL, unequal as a
    // whole.
    const QString a = QStringLiteral("ab") + QChar(0) + QStringLiteral("x");
    const QString b = QStringLiteral("ab") + QChar(0) + QStringLiteral("y");
    EXPECT_TRUE(tc.checkEqualStr(a, b, QString(), 1));
    EXPECT_FALSE(tc.checkEqualWString(a, b, QString(), 2));
    EXPECT_FALSE(tc.checkEqualStr(QStringLiteral("abc"), QStringLiteral("ABC"), QString(), 3));
}

TEST_F(FrameworkTest, TotalsAccumulateAcrossCases)
{
    {
        CTestCase a(QStringLiteral("a"));
        for (int i = 0; i < 3; ++i)
            a.checkEqualInt(i, i, QString(), 1);
        a.checkEqualInt(0, 1, QString(), 2);
    }
    {
        CTestCase b(QStringLiteral("b"));
        for (int i = 0; i < 6; ++i)
            b.checkTrue(true, QString(), 1);
    }
    EXPECT_EQ(testTotals.tested, 10);
    EXPECT_EQ(testTotals.failed, 1);
}

TEST_F(FrameworkTest, RunnerSuccessAndFailArguments)
{
    EXPECT_EQ(runUnitTests(QStringLiteral("success")), 0);
    EXPECT_TRUE(g_captured.endsWith(QStringLiteral("おめでとぉ、テスト失敗がひとつもありませんでした。(2 tested)\n")));
    g_captured.clear();
    // The return value is the number of failures. The summary says 2 tested although the run above
    // tested 2 as well, so a run does not count the one before it.
    EXPECT_EQ(runUnitTests(QStringLiteral("fail")), 2);
    EXPECT_TRUE(g_captured.contains(QStringLiteral("123 を期待しましたが 456 でした。")));
    EXPECT_TRUE(g_captured.endsWith(QStringLiteral("2件のテスト失敗がありました。(2 tested)\n")));
}

}  // namespace
