// The built-in comparison check runs clean.

#include "engine/testframework.h"
#include "view/difftest.h"

#include <gtest/gtest.h>

namespace {
// Runs diffTest() with its output gathered in g_report, shown only when a check fails; counts are
// compared with a snapshot because testTotals is shared.
QString g_report;
void collect(const QString &text)
{
    g_report += text;
}
}  // namespace

TEST(DiffSuite, PassesEveryCheck)
{
    setTestOutput(collect);
    const STestTotals before = testTotals;
    EXPECT_TRUE(diffTest());
    EXPECT_EQ(testTotals.failed, before.failed) << g_report.toStdString();
    EXPECT_GT(testTotals.tested, before.tested + 30);
}
