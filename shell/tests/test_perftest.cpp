/*
 * Checks elapsedSeconds against a stamp set in the past, and matches the text performanceTest
 * writes to a stream, line by line, against patterns.
 */
#include "shell/perftest.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(PerformanceTest, ElapsedSecondsCountsMilliseconds)
{
    // A stamp 1500 back must read as 1.5 s; the upper bound leaves 10 ms between the two clock
    // reads.
    const double s = elapsedSeconds(clockStamp() - 1500);
    EXPECT_GE(s, 1.5);
    EXPECT_LT(s, 1.51);
    EXPECT_LT(std::fabs(elapsedSeconds(clockStamp())), 0.01);
}

TEST(PerformanceTest, PrintsItsLinesWithFourTimes)
{
    QString out;
    COutputStream s([&](const QString &t) { out += t; });
    EXPECT_TRUE(performanceTest(s));
    const QStringList lines = out.split(QLatin1Char('\n'));
    // Takes 12, 0.25 and 1.2e-05, but no minus sign in front.
    const QString time = QStringLiteral("\\d+(\\.\\d+)?(e-?\\d+)?");
    // The entries are patterns, hence the escaped dots and brackets; the last, empty one is what
    // split() yields after the final newline.
    const QStringList expected = {
        QStringLiteral("performance testing\\.\\.\\."),
        QStringLiteral("std::vector<char>::assign\\(first, last\\)"),
        time,
        QStringLiteral("std::gap_vector<char>::assign\\(first, last\\)"),
        time,
        QStringLiteral("CEditBuffer 1行100文字＊1万行 追加：") + time,
        QStringLiteral("CEditEngine 1行100文字＊1万行 追加：") + time,
        QStringLiteral("シーケンシャルアクセル時間："),
        QStringLiteral("finished performance testing"),
        QString(),
    };
    // Must stop the test on a mismatch, since the loop indexes expected by the line count.
    ASSERT_EQ(lines.size(), expected.size()) << out.toStdString();
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^") + expected[i] + QStringLiteral("$")).match(lines[i]).hasMatch())
            << i << ": " << lines[i].toStdString();
}

}  // namespace
