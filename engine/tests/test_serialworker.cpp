// The serial worker: its jobs run off the posting thread, one at a time in
// their order; waitIdle waits for the job that runs, not only for the
// queue; its end runs what is still queued, also what is posted while it
// ends, and a post afterwards starts it again.
#include "engine/serialworker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(SerialWorker, RunsJobsOneAtATimeInTheirOrderOffThePostingThread)
{
    CSerialWorker worker;
    std::vector<int> order;  // written by the jobs only
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false}, onPoster{false};
    const std::thread::id poster = std::this_thread::get_id();
    constexpr int kJobs = 300;
    for (int i = 0; i < kJobs; ++i)
        worker.post([&, i] {
            if (running.fetch_add(1) != 0)
                overlapped = true;
            if (std::this_thread::get_id() == poster)
                onPoster = true;
            if (i % 50 == 0)
                std::this_thread::sleep_for(1ms);
            order.push_back(i);
            running.fetch_sub(1);
        });
    worker.waitIdle();
    ASSERT_EQ(order.size(), size_t(kJobs));
    for (int i = 0; i < kJobs; ++i)
        ASSERT_EQ(order[size_t(i)], i);
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(onPoster);
    EXPECT_EQ(worker.pending(), 0);
}

// The last job still runs when the queue is already empty: the idle wait and
// the count of pending jobs include it, and a job it posts.
TEST(SerialWorker, WaitIdleWaitsForTheRunningJobAndWhatItPosts)
{
    CSerialWorker worker;
    std::atomic<bool> started{false}, firstDone{false}, secondDone{false};
    worker.post([&] {
        started = true;
        std::this_thread::sleep_for(50ms);
        worker.post([&] {
            std::this_thread::sleep_for(20ms);
            secondDone = true;
        });
        firstDone = true;
    });
    while (!started)
        std::this_thread::yield();
    EXPECT_EQ(worker.pending(), 1);
    EXPECT_FALSE(worker.waitIdle(1ms));
    worker.waitIdle();
    EXPECT_TRUE(firstDone);
    EXPECT_TRUE(secondDone);
    EXPECT_TRUE(worker.waitIdle(0ms));
}

// Ending the worker (finish or its destructor) runs every job still queued
// behind a slow one; after finish a post starts the thread again.
TEST(SerialWorker, EndingRunsTheQueuedJobsAndAPostAfterwardsStartsAgain)
{
    for (const bool byDestructor : {false, true}) {
        SCOPED_TRACE(byDestructor ? "destructor" : "finish");
        std::atomic<int> ran{0};
        {
            CSerialWorker worker;
            worker.post([&] {
                std::this_thread::sleep_for(30ms);
                ++ran;
            });
            for (int i = 0; i < 20; ++i)
                worker.post([&] { ++ran; });
            if (!byDestructor) {
                worker.finish();
                EXPECT_EQ(ran, 21);
                worker.post([&] { ++ran; });
                worker.waitIdle();
                EXPECT_EQ(ran, 22);
            }
        }
        EXPECT_EQ(ran, byDestructor ? 21 : 22);
    }
}

// Posts from another thread while the worker is ended over and over: none
// is lost, none runs beside another.
TEST(SerialWorker, PostsWhileItEndsAreNotLost)
{
    CSerialWorker worker;
    std::atomic<int> ran{0}, running{0};
    std::atomic<bool> overlapped{false};
    constexpr int kPosts = 3000;
    std::thread poster([&] {
        for (int i = 0; i < kPosts; ++i) {
            worker.post([&] {
                if (running.fetch_add(1) != 0)
                    overlapped = true;
                ++ran;
                running.fetch_sub(1);
            });
            if (i % 16 == 0)
                std::this_thread::yield();
        }
    });
    for (int i = 0; i < 300; ++i)
        worker.finish();
    poster.join();
    worker.finish();
    EXPECT_EQ(ran, kPosts);
    EXPECT_FALSE(overlapped);
}

}  // namespace
