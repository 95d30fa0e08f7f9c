#pragma once
// A serial worker: a thread of its own that runs the jobs handed to it one
// at a time, for work the thread that hands it over must not wait for (a
// profile write while a save keeps the disk busy, a request to the system
// that waits while the disk's queue is full).
//
// Contract:
// - post() may be called from any thread, a job of the worker included, and
//   never waits for the work. The thread starts with the first post (and
//   again with the first post after finish()); a worker nobody posts to
//   has none.
// - Jobs run on the worker's thread only, never on the posting thread, one
//   at a time and in the order they were posted (posts from one thread keep
//   that thread's order). A job's function object is destroyed on the
//   worker's thread right after it ran, before the next job starts and
//   before the job counts as done.
// - waitIdle() returns once nothing is queued and nothing runs: every job
//   posted before the call, and every job those posted, has run. The timed
//   form gives up after the time and says whether the worker was idle.
//   pending() counts the jobs queued and running.
// - finish() runs what is queued (and what is posted meanwhile), then ends
//   the thread; the destructor finishes. Nothing queued is ever dropped: a
//   worker whose jobs may be called off keeps the flag its jobs look at.
// - waitIdle() and finish() must not be called from one of the worker's own
//   jobs (they would wait for themselves).

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class CSerialWorker {
public:
    using Job = std::function<void()>;

    CSerialWorker() = default;
    ~CSerialWorker() { finish(); }
    CSerialWorker(const CSerialWorker &) = delete;
    CSerialWorker &operator=(const CSerialWorker &) = delete;

    void post(Job job);
    void waitIdle();
    bool waitIdle(std::chrono::milliseconds timeout);
    int pending();
    void finish();
    // Whether the calling thread is the worker's.
    bool onWorkerThread();

private:
    void run();
    bool idle() const { return m_jobs.empty() && !m_busy; }

    std::mutex m_mutex;
    std::condition_variable m_wake, m_idle;
    std::deque<Job> m_jobs;
    bool m_busy = false;     // a job runs
    bool m_running = false;  // the thread takes jobs
    bool m_stop = false;     // the thread ends once the queue is empty
    int m_finishing = 0;     // finish() calls waiting
    std::thread m_thread;
};
