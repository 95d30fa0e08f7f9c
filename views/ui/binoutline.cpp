/*
 * Draws a binary document as a thin white column with a red frame round the visible rows, and
 * turns clicks and drags on it into scrolling. paintEvent works out the rows per pixel in m_scale,
 * and scrollTo uses that value to turn a mouse position back into a row. Painting reads the view
 * from paintedView, while scrolling acts on the one from activeView.
 */
#include "views/ui/binoutline.h"

#include "settings/menu.h"
#include "views/ui/binview.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

CBinOutline::CBinOutline(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumWidth(20);
}

void CBinOutline::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    CBinView *v = paintedView ? paintedView() : nullptr;
    if (!v || !v->document())
        return;
    CBinViewCore &c = v->core();
    const int available = height() - 8;
    // Rounds up, so a last partial row counts: 33 bytes make 3 rows.
    const qint64 rows = (qint64(c.size()) + 15) / 16;
    m_scale = 1.0;
    if (available > 0 && rows > available)
        m_scale = double(rows) / available;
    columnHeight = int(std::min<qint64>(rows, height()));
    p.fillRect(6, 4, width() - 12, columnHeight, Qt::white);
    // At scale 2.5, top row 500 with 26 visible rows is framed from pixel 203 to 215.
    frameTop = int(c.topRow() / m_scale) + 3;
    frameBottom = frameTop + int((c.rowsVisible() - 1) / m_scale) + 2;
    p.setPen(QPen(Qt::red, 0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(QPoint(5, frameTop), QPoint(width() - 5, frameBottom)));
}

void CBinOutline::scrollTo(int y, bool apply)
{
    CBinView *v = activeView ? activeView() : nullptr;
    if (apply && v) {
        CBinViewCore &c = v->core();
        // Centres the visible rows on the click: y 204 at scale 2.5 is row 500, and with 26 rows
        // visible the top becomes 488.
        const qint64 top = qint64((y - 4) * m_scale) - (c.rowsVisible() - 1) / 2;
        c.setTopRow(std::clamp<qint64>(top, 0, c.maxTopRow()));
        v->redraw();
    }
    update();
}

void CBinOutline::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    scrollTo(int(e->position().y()), true);
    m_dragging = true;
}

void CBinOutline::mouseMoveEvent(QMouseEvent *e)
{
    // Qt already folds queued moves into one event: one scroll per batch.
    if (m_dragging) {
        scrollTo(int(e->position().y()), true);
        // Painted at once, not queued, so the frame keeps up with the drag.
        repaint();
    }
}

void CBinOutline::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        m_dragging = false;
}

void CBinOutline::contextMenuEvent(QContextMenuEvent *e)
{
    // The user menu's "全体イメージ右ボタン" (its item is disabled in a binary
    // frame); the built-in menu without it.
    const QPoint at = e->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(QPoint(5, 5)) : e->globalPos();
    CBinView *view = activeView ? activeView() : nullptr;
    if (view && view->env()->trackUserPopup(MenuOverviewContext, at.x(), at.y()))
        return;
    QMenu menu(this);
    // "全体イメージ設定" has nothing to set in a binary frame.
    menu.addAction(QStringLiteral("全体イメージ設定"))->setEnabled(false);
    menu.exec(at);
}
