// Work shared out to threads: each job runs once, and a failure in one
// reaches the caller after every thread has ended.

#include "engine/threadrun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <vector>

TEST(RunOnThreads, EachJobRunsOnceAndAFailureReachesTheCaller)
{
    for (int threads : {0, 1, 2, 5}) {
        std::vector<std::atomic<int>> runs(size_t(std::max(threads, 1)));
        runOnThreads(threads, [&](int i) { ++runs[size_t(i)]; });
        for (const std::atomic<int> &r : runs)
            EXPECT_EQ(r.load(), 1) << threads;
    }
    // A job that runs out of memory on another thread: the others finish,
    // and the failure is thrown here (it would end the process out of a
    // thread's function).
    std::vector<std::atomic<int>> done(4);
    EXPECT_THROW(runOnThreads(4,
                              [&](int i) {
                                  if (i == 2)
                                      throw std::bad_alloc();
                                  ++done[size_t(i)];
                              }),
                 std::bad_alloc);
    EXPECT_EQ(done[0].load() + done[1].load() + done[3].load(), 3);
    EXPECT_EQ(done[2].load(), 0);
}
