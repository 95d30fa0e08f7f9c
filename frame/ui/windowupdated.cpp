#include "frame/ui/windowupdated.h"

#include <QPointer>
#include <QWidget>

#include <vector>

namespace {

struct SWork {
    QPointer<QWidget> window;
    QPointer<QObject> owner;
    std::function<void()> work;
};

std::vector<SWork> &pendingWork()
{
    static std::vector<SWork> work;
    return work;
}

}  // namespace

void whenWindowUpdated(QWidget *window, QObject *owner, std::function<void()> work)
{
    if (!window || !owner || !work)
        return;
    // One piece of work an owner and window: asked again, it replaces the
    // one waiting (where nothing reports updates the list stays as short).
    for (SWork &w : pendingWork())
        if (w.window == window && w.owner == owner) {
            w.work = std::move(work);
            return;
        }
    pendingWork().push_back(SWork{window, owner, std::move(work)});
}

void windowUpdated(QWidget *window)
{
    std::vector<SWork> &pending = pendingWork();
    if (pending.empty())
        return;
    // The work runs after it is taken out: it may ask again.
    std::vector<SWork> due;
    for (auto it = pending.begin(); it != pending.end();) {
        if (!it->window || !it->owner) {
            it = pending.erase(it);
        } else if (it->window == window) {
            due.push_back(std::move(*it));
            it = pending.erase(it);
        } else {
            ++it;
        }
    }
    for (SWork &w : due)
        if (w.owner)
            w.work();
}
