/*
 * Runs numbered jobs on a pool and the calling thread, holding back the first exception until the
 * pool is joined.
 */
#include "engine/threadrun.h"

#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

void runOnThreads(int threads, const std::function<void(int)> &job)
{
    std::mutex mutex;
    std::exception_ptr first;
    const auto guarded = [&](int index) {
        try {
            job(index);
        } catch (...) {
            std::lock_guard<std::mutex> guard(mutex);
            if (!first)
                first = std::current_exception();
        }
    };
    std::vector<std::thread> pool;
    // Stays at the index whose thread failed to start, so the loop after guarded(0) picks up
    // exactly there.
    int started = 1;
    try {
        pool.reserve(size_t(threads > 1 ? threads - 1 : 0));
        for (; started < threads; ++started)
            pool.emplace_back(guarded, started);
    } catch (const std::exception &) {
        // The jobs from `started` on run here.
    }
    guarded(0);
    for (int index = started; index < threads; ++index)
        guarded(index);
    // Joining comes before the rethrow, because destroying a joinable std::thread ends the
    // process.
    for (std::thread &t : pool)
        t.join();
    if (first)
        std::rethrow_exception(first);
}
