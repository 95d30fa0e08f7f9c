#include "engine/profilewrites.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

struct SDeferredWrites {
    std::vector<std::pair<const void *, std::function<void()>>> writes;
    QTimer *timer = nullptr;
};

// Never destroyed: owners may go away during the process's own teardown.
SDeferredWrites &deferred()
{
    static auto *d = new SDeferredWrites;
    return *d;
}

}  // namespace

void deferProfileWrite(const void *owner, std::function<void()> write)
{
    if (!write)
        return;
    SDeferredWrites &d = deferred();
    if (!QCoreApplication::instance()) {
        writeDeferredProfileNow(owner);
        write();
        return;
    }
    auto it = std::find_if(d.writes.begin(), d.writes.end(), [owner](const auto &w) { return w.first == owner; });
    if (it != d.writes.end())
        it->second = std::move(write);
    else
        d.writes.emplace_back(owner, std::move(write));
    if (!d.timer) {
        // A child of the application: it goes with it.
        d.timer = new QTimer(QCoreApplication::instance());
        d.timer->setSingleShot(true);
        d.timer->setInterval(kDeferredProfileWriteDelayMs);
        QObject::connect(d.timer, &QTimer::timeout, [] { flushDeferredProfileWrites(); });
        QObject::connect(d.timer, &QObject::destroyed, [] { deferred().timer = nullptr; });
    }
    // The first deferral of a burst sets the time: later ones do not push it on.
    if (!d.timer->isActive())
        d.timer->start();
}

void flushDeferredProfileWrites()
{
    SDeferredWrites &d = deferred();
    if (d.timer)
        d.timer->stop();
    // A write that defers again runs in the next round.
    while (!d.writes.empty()) {
        auto pending = std::move(d.writes);
        d.writes.clear();
        for (auto &w : pending)
            w.second();
    }
}

void writeDeferredProfileNow(const void *owner)
{
    SDeferredWrites &d = deferred();
    auto it = std::find_if(d.writes.begin(), d.writes.end(), [owner](const auto &w) { return w.first == owner; });
    if (it == d.writes.end())
        return;
    std::function<void()> write = std::move(it->second);
    d.writes.erase(it);
    write();
}

bool hasDeferredProfileWrites()
{
    return !deferred().writes.empty();
}
