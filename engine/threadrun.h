#pragma once
// Work shared out to a few threads.
//
// Contract:
// - runOnThreads(n, job) runs job(0) … job(n - 1), each exactly once, job(0)
//   on the calling thread and each other one on a thread of its own, and
//   returns when all of them have returned. n <= 1 runs job(0) only.
// - A thread that cannot be started (the address space is full) does not
//   end the process: its job runs on the calling thread after job(0).
// - A failure in a job on any thread (out of memory) does not end the
//   process either: every thread is joined, then the first failure is
//   thrown again on the calling thread.

#include <functional>

void runOnThreads(int threads, const std::function<void(int)> &job);
