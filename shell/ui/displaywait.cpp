#include "shell/ui/displaywait.h"

#include <QAbstractEventDispatcher>
#include <QBackingStore>
#include <QEvent>
#include <QGuiApplication>
#include <QPaintEvent>

#include <algorithm>

namespace {

CDisplayWait *g_displayWait = nullptr;

}  // namespace

void CDisplayWait::install()
{
    if (g_displayWait || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher)
        return;
    g_displayWait = new CDisplayWait;
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher,
                     [] { g_displayWait->waitForDisplay(); });
}

CDisplayWait::Scope::Scope(QObject *receiver, QEvent *event)
{
    if (!g_displayWait)
        return;
    const QEvent::Type type = event->type();
    if (type != QEvent::UpdateRequest && type != QEvent::Paint)
        return;
    if (!receiver->isWidgetType())
        return;
    auto *widget = static_cast<QWidget *>(receiver);
    if (type == QEvent::Paint) {
        g_displayWait->notePaint(widget, event);
        return;
    }
    if (!widget->isWindow())
        return;
    m_outer = g_displayWait->m_updating;
    m_window = widget;
    g_displayWait->m_updating = widget;
}

CDisplayWait::Scope::~Scope()
{
    if (m_window && g_displayWait)
        g_displayWait->m_updating = m_outer;
}

void CDisplayWait::notePaint(QWidget *widget, QEvent *event)
{
    if (!m_updating || widget->window() != m_updating)
        return;
    // A translucent window's backing store clears what a paint begins on.
    if (m_updating->testAttribute(Qt::WA_TranslucentBackground))
        return;
    const QRegion &region = static_cast<QPaintEvent *>(event)->region();
    if (region.isEmpty())
        return;
    const QPoint pixel = widget->mapTo(m_updating, region.begin()->topLeft());
    auto found = std::find_if(m_pending.begin(), m_pending.end(),
                              [this](const SPending &p) { return p.window == m_updating; });
    if (found != m_pending.end())
        found->pixel = pixel;
    else
        m_pending.push_back({m_updating, pixel});
}

void CDisplayWait::waitForDisplay()
{
    if (m_pending.empty() || m_updating)
        return;
    std::vector<SPending> pending;
    pending.swap(m_pending);
    for (const SPending &p : pending) {
        if (!p.window || !p.window->isVisible())
            continue;
        QBackingStore *store = p.window->backingStore();
        if (!store || !store->handle())
            continue;
        const QRect pixel(p.pixel, QSize(1, 1));
        if (!QRect(QPoint(0, 0), store->size()).contains(pixel))
            continue;
        store->beginPaint(QRegion(pixel));
        store->endPaint();
    }
}
