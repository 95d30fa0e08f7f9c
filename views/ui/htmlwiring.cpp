// The HTML view inside the application: its environment.

#include "views/ui/htmlwiring.h"

#include "outline/ui/outlinebar.h"

#include <algorithm>

// Connects an HTML view to the main frame, the outline bar and the application's list of recently
// active views. installHtmlViewEnv stores a factory holding its own copy of the host, and each
// environment the factory makes keeps a further copy. What the view reports is then passed on to
// the frame, the bar or the application. The view is held by a guarded pointer, so stepping to
// another view does nothing once it is gone.
CHtmlAppEnv::CHtmlAppEnv(CZHtmlView *view, const SViewsHost &host) : m_view(view), m_host(host) {}

void CHtmlAppEnv::setStatusText(const QString &text)
{
    IHtmlViewEnv::setStatusText(text);
    m_host.frame->setStatusText(text);
}

void CHtmlAppEnv::focusGained(CZHtmlView *view)
{
    CZHtmlFrame *frame = nullptr;
    for (QWidget *w = view ? view->parentWidget() : nullptr; w && !frame; w = w->parentWidget())
        frame = qobject_cast<CZHtmlFrame *>(w);
    if (!frame)
        return;
    m_host.frame->selectTabOf(frame);
    if (COutlineBar *bar = getOutlineBar())
        bar->selectFrameItem(frame);
}

void CHtmlAppEnv::navigated(CZHtmlView *view)
{
    m_host.app->viewToFront(view);
}

// Takes the list as running from newest to oldest, and wraps at both ends. With A, B, C visible
// and this view A, older picks B and newer wraps round to C.
void CHtmlAppEnv::activateRecent(bool older)
{
    if (!m_view)
        return;
    std::vector<QWidget *> views;
    for (QWidget *w : m_host.app->recentViews())
        if (w && w->isVisible())
            views.push_back(w);
    auto it = std::find(views.begin(), views.end(), m_view.data());
    if (views.size() < 2 || it == views.end())
        return;
    QWidget *target = nullptr;
    if (older)
        target = std::next(it) != views.end() ? *std::next(it) : views.front();
    else
        target = it != views.begin() ? *std::prev(it) : views.back();
    if (target && target != m_view.data() && m_host.frame->activateFrame(target))
        target->setFocus(Qt::OtherFocusReason);
}

void CHtmlAppEnv::activateOlderView()
{
    activateRecent(true);
}

void CHtmlAppEnv::activateNewerView()
{
    activateRecent(false);
}

void CHtmlAppEnv::viewGone(CZHtmlView *view)
{
    m_host.app->viewGone(view);
}

void installHtmlViewEnv(const SViewsHost &host)
{
    CZHtmlView::makeEnv = [host](CZHtmlView *view) -> std::unique_ptr<IHtmlViewEnv> {
        return std::make_unique<CHtmlAppEnv>(view, host);
    };
}
