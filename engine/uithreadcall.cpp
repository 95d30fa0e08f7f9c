/*
 * Both functions queue a lambda on the context's thread through one shared mutex. The poster holds
 * it while posting and the lambda takes it before calling the function, so what was written
 * earlier is visible there.
 */
#include "engine/uithreadcall.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <future>
#include <memory>
#include <mutex>

namespace {
std::mutex &handOver()
{
    static std::mutex lock;
    return lock;
}
}  // namespace

void postTo(QObject *context, std::function<void()> f)
{
    if (!context)
        return;
    std::lock_guard<std::mutex> lock(handOver());
    QMetaObject::invokeMethod(
        context,
        [f = std::move(f)] {
            {
                // Released again before f runs, since f may itself post and would deadlock on a
                // held lock.
                std::lock_guard<std::mutex> seen(handOver());
            }
            f();
        },
        Qt::QueuedConnection);
}

void callAndWait(QObject *context, const std::function<void()> &f)
{
    // Waiting on the context's own thread would block the loop that has to run the request.
    if (!context || QThread::currentThread() == context->thread()) {
        f();
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ran = done->get_future();
    {
        std::lock_guard<std::mutex> lock(handOver());
        // Capturing f by reference works because the caller stays in wait() until it has run.
        QMetaObject::invokeMethod(
            context,
            [&f, done] {
                {
                    std::lock_guard<std::mutex> seen(handOver());
                }
                f();
                done->set_value();
            },
            Qt::QueuedConnection);
    }
    ran.wait();
}
