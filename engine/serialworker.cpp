/*
 * Runs posted jobs one at a time, in posting order, on a thread that post() starts when none is
 * running. Between jobs the thread sleeps; it ends once finish() has set m_stop and the queue is
 * empty, so queued jobs still run. One mutex guards the queue and flags.
 */
#include "engine/serialworker.h"

void CSerialWorker::post(Job job)
{
    std::thread ended;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(std::move(job));
        if (!m_running) {
            // A thread that found the queue empty has left its loop: it is
            // joined below, outside the lock, and a new one takes over. While
            // a finish() waits, the new one ends again once it is done.
            ended = std::move(m_thread);
            m_stop = m_finishing > 0;
            m_running = true;
            m_thread = std::thread([this] { run(); });
        }
    }
    m_wake.notify_one();
    if (ended.joinable())
        ended.join();
}

void CSerialWorker::waitIdle()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return idle(); });
}

bool CSerialWorker::waitIdle(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_idle.wait_for(lock, timeout, [this] { return idle(); });
}

int CSerialWorker::pending()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The running job has already left the queue: two queued and one running give 3.
    return int(m_jobs.size()) + (m_busy ? 1 : 0);
}

void CSerialWorker::finish()
{
    std::thread thread;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_finishing;
        m_stop = true;
        m_wake.notify_all();
        m_idle.wait(lock, [this] { return !m_running; });
        --m_finishing;
        // Of several waiting finish() calls, the first to get here takes the thread; the others
        // find nothing to join.
        thread = std::move(m_thread);
    }
    if (thread.joinable())
        thread.join();
}

bool CSerialWorker::onWorkerThread()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running && m_thread.get_id() == std::this_thread::get_id();
}

void CSerialWorker::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
        if (m_jobs.empty()) {
            m_running = false;
            m_idle.notify_all();
            return;
        }
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_busy = true;
        lock.unlock();
        job();
        // Destroys what the job captured while the mutex is free and m_busy still set, so
        // pending() counts the job until its captures are gone.
        job = nullptr;
        lock.lock();
        m_busy = false;
        m_idle.notify_all();
    }
}
