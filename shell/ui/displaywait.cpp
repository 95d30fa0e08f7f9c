/*
 * Scope brackets the dispatch of one event and follows two kinds, a window's update request and
 * the paints that arrive inside it. Each counted paint leaves a pixel in the shared watcher, and
 * the end of the update uses the last one to ask for the wait. Without the watcher, which exists
 * on xcb alone, the scopes do nothing.
 */
#include "shell/ui/displaywait.h"

#include <QBackingStore>
#include <QEvent>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QWidget>

namespace {

CDisplayWait *g_displayWait = nullptr;

}  // namespace

void CDisplayWait::install()
{
    if (!g_displayWait && QGuiApplication::platformName() == QLatin1String("xcb"))
        g_displayWait = new CDisplayWait;
}

int CDisplayWait::waitsAsked()
{
    return g_displayWait ? g_displayWait->m_waitsAsked : 0;
}

CDisplayWait::Scope::Scope(QObject *receiver, QEvent *event)
{
    if (!g_displayWait)
        return;
    const QEvent::Type type = event->type();
    if ((type != QEvent::UpdateRequest && type != QEvent::Paint) || !receiver->isWidgetType())
        return;
    auto *widget = static_cast<QWidget *>(receiver);
    if (type == QEvent::Paint) {
        g_displayWait->notePaint(widget, event);
        return;
    }
    if (!widget->isWindow())
        return;
    CDisplayWait &w = *g_displayWait;
    m_window = widget;
    // Updates can nest, so the outer one's window, flag and pixel are set aside here and put back
    // by the destructor; otherwise an inner update would wipe the outer one's record.
    m_outer = w.m_updating;
    m_outerPainted = w.m_painted;
    m_outerPixel = w.m_pixel;
    w.m_updating = widget;
    w.m_painted = false;
}

CDisplayWait::Scope::~Scope()
{
    if (!m_window || !g_displayWait)
        return;
    CDisplayWait &w = *g_displayWait;
    if (w.m_painted)
        w.waitForDisplay(m_window, w.m_pixel);
    w.m_updating = m_outer;
    w.m_painted = m_outerPainted;
    w.m_pixel = m_outerPixel;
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
    // The region is in the widget's coordinates and the backing store in the window's: pixel (2,
    // 3) of a child placed at (10, 20) becomes (12, 23).
    m_pixel = widget->mapTo(m_updating, region.begin()->topLeft());
    m_painted = true;
}

void CDisplayWait::waitForDisplay(QWidget *window, const QPoint &pixel)
{
    QBackingStore *store = window->backingStore();
    if (!store || !store->handle() || !window->isVisible())
        return;
    const QRect cell(pixel, QSize(1, 1));
    // The window may have shrunk since the paint, leaving the pixel outside the store.
    if (!QRect(QPoint(0, 0), store->size()).contains(cell))
        return;
    store->beginPaint(QRegion(cell));
    store->endPaint();
    ++m_waitsAsked;
}
