/*
 * Keeps one tooltip-style window, created by the first instance() call and deleted when the
 * application object is destroyed. setText() stores the cleaned lines and returns a size without
 * applying it; paintEvent() later draws those lines in the same font. A left press closes the
 * window through hidePopup(), then runs the callback.
 */
#include "view/ui/arglistwnd.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// Becomes null by itself once the window is deleted, so existing() cannot return a dangling
// pointer.
QPointer<CArgListWnd> g_window;

}  // namespace

CArgListWnd::CArgListWnd() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setObjectName(QStringLiteral("argList"));
}

CArgListWnd *CArgListWnd::instance()
{
    if (!g_window) {
        g_window = new CArgListWnd;
        // Goes with the application, not before it.
        if (QCoreApplication *app = QCoreApplication::instance())
            QObject::connect(app, &QObject::destroyed, [] { delete g_window.data(); });
    }
    return g_window;
}

CArgListWnd *CArgListWnd::existing()
{
    return g_window;
}

QSize CArgListWnd::setText(const QString &text, const QFont &font)
{
    m_lines = text.split(QLatin1Char('\n'));
    for (QString &l : m_lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    // Comes after the CR is dropped, so that a line holding only a CR goes too.
    m_lines.removeAll(QString());
    m_lines.sort();
    m_lines.removeDuplicates();
    setFont(font);
    const QFontMetrics fm(font);
    int widest = 4;
    for (const QString &l : std::as_const(m_lines))
        widest = std::max(widest, fm.horizontalAdvance(l));
    const QSize size(widest + 16, 4 + int(m_lines.size()) * fm.height() + 8);
    update();
    return size;
}

void CArgListWnd::hidePopup()
{
    hide();
    owner = nullptr;
    onLeftClick = nullptr;
}

void CArgListWnd::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(240, 240, 208));
    p.setPen(Qt::black);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setFont(font());
    const QFontMetrics fm(font());
    int y = 4;
    for (const QString &l : std::as_const(m_lines)) {
        p.drawText(8, y + fm.ascent(), l);
        y += fm.height();
    }
}

void CArgListWnd::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // Copied first because hidePopup() clears the member; called last, the callback may set a new
    // owner without losing it.
    const std::function<void()> then = onLeftClick;
    hidePopup();
    if (then)
        then();
}
