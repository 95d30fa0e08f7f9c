#include "engine/threadrun.h"

#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

void runOnThreads(int threads, const std::function<void()> &fn)
{
    std::mutex mutex;
    std::exception_ptr first;
    const auto guarded = [&] {
        try {
            fn();
        } catch (...) {
            std::lock_guard<std::mutex> guard(mutex);
            if (!first)
                first = std::current_exception();
        }
    };
    std::vector<std::thread> pool;
    try {
        pool.reserve(size_t(threads > 1 ? threads - 1 : 0));
        for (int t = 1; t < threads; ++t)
            pool.emplace_back(guarded);
    } catch (const std::exception &) {
        // Fewer threads (or none): the ones there are do the work.
    }
    guarded();
    for (std::thread &t : pool)
        t.join();
    if (first)
        std::rethrow_exception(first);
}
