#pragma once
// Waiting in GoogleTest tests for something the event loop brings about.
// Qt Test's QTRY_ macros report to Qt Test's own log and return quietly, so
// a GoogleTest test that uses them passes whatever happens; these run the
// event loop until the condition holds or the time is up, and then check it
// as a GoogleTest expectation.
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

// Runs the event loop until `done()` is true or `ms` milliseconds passed;
// whether it is true.
template <class F> bool waitEventually(F &&done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QTest::qWait(5);
    return done();
}

#define ZN_EXPECT_EVENTUALLY(cond, ms) EXPECT_TRUE(waitEventually([&] { return bool(cond); }, (ms))) << #cond
#define ZN_EXPECT_EQ_EVENTUALLY(a, b, ms)                                                                              \
    do {                                                                                                               \
        waitEventually([&] { return (a) == (b); }, (ms));                                                              \
        EXPECT_EQ(a, b);                                                                                               \
    } while (0)
