#pragma once
// Work shared out to a few threads that all run the same function (each
// takes its share from a counter of its own).
//
// Contract:
// - runOnThreads(n, fn) runs fn on the calling thread and on up to n - 1
//   more, and returns when every one of them has returned. n <= 1 runs it
//   on the calling thread only.
// - A thread that cannot be started (the address space is full) is left
//   out: the others do its share, so fn must take work until none is left.
// - A failure in fn on any thread (out of memory) does not end the process:
//   every thread is joined, then the first failure is thrown again on the
//   calling thread.

#include <functional>

void runOnThreads(int threads, const std::function<void()> &fn);
