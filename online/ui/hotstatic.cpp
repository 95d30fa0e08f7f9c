/*
 * Draws a one-line link and opens its address on a click. Mouse events set the hover and pressed
 * flags, textColor() turns the state into a colour, and paintEvent draws with it. A completed
 * click runs onClicked(), which lets isOpenableUrl() judge the address before the desktop gets it.
 */
#include "online/ui/hotstatic.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

CHotStatic::CHotStatic(QWidget *parent) : CHotStatic(QString(), parent) {}

CHotStatic::CHotStatic(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
}

// Hover wins over visited. QColor ignores the alpha of a QRgb, so these constants give opaque
// colours.
QColor CHotStatic::textColor() const
{
    return QColor(m_hovering ? kHoverColor : m_visited ? kVisitedColor : kLinkColor);
}

bool CHotStatic::isOpenableUrl(const QString &url)
{
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    if (!u.isValid())
        return false;
    const QString scheme = u.scheme().toLower();
    if (scheme == u"http" || scheme == u"https")
        return !u.host().isEmpty();
    if (scheme == u"mailto")
        return !u.path().isEmpty();
    return false;
}

bool CHotStatic::onClicked()
{
    // The text is kept as the URL from here on, so a later setText() does not change the target.
    if (m_url.isEmpty())
        m_url = text();
    if (isOpenableUrl(m_url) && QDesktopServices::openUrl(QUrl(m_url.trimmed(), QUrl::StrictMode))) {
        m_visited = true;
        update();
        return true;
    }
    QApplication::beep();
    return false;
}

void CHotStatic::paintEvent(QPaintEvent *)
{
    // One line at the top, centred across the control.
    QPainter p(this);
    p.setFont(font());
    p.setPen(textColor());
    p.drawText(rect(), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text());
}

void CHotStatic::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    if (!m_hovering) {
        m_hovering = true;
        repaint();
    }
}

void CHotStatic::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    if (m_hovering) {
        m_hovering = false;
        repaint();
    }
}

void CHotStatic::mousePressEvent(QMouseEvent *event)
{
    // Pressing another button while the left one is held clears the flag and cancels the click.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void CHotStatic::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        onClicked();
}
