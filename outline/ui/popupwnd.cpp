// The completion popup window.

#include "outline/ui/popupwnd.h"

#include "view/ui/scrollbarlink.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

namespace {

// The shared popup; null before createInstance and again after the popup is destroyed.
CPopupWnd *g_popup = nullptr;

}  // namespace

CPopupWnd *CPopupWnd::instance()
{
    return g_popup;
}

// The owner counts only when the popup is first created; an existing popup is returned with the
// owner it has, and setOwner changes it.
CPopupWnd *CPopupWnd::createInstance(QWidget *owner)
{
    if (!g_popup)
        g_popup = new CPopupWnd(owner);
    return g_popup;
}

void CPopupWnd::destroyInstance()
{
    delete g_popup;
    g_popup = nullptr;
}

// The owner is not the Qt parent, so it does not delete the popup; m_owner becomes null by itself
// when the owner dies. The scroll parts are chained: m_scrollPos drives the link, and the link
// reports the bar's actions to onScroll.
CPopupWnd::CPopupWnd(QWidget *owner) : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint), m_owner(owner)
{
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::ArrowCursor);
    m_scroll = new QScrollBar(Qt::Vertical, this);
    m_scrollLink = std::make_unique<CScrollBarLink>(m_scroll, [this](int code, int thumb) { onScroll(code, thumb); });
    m_scrollPos.setBar(m_scrollLink.get());
}

CPopupWnd::~CPopupWnd()
{
    // The position lets go of the link before the link is freed with the other members.
    m_scrollPos.setBar(nullptr);
    // A popup built directly, not through createInstance, must leave the shared pointer alone.
    if (g_popup == this)
        g_popup = nullptr;
}

void CPopupWnd::setOwner(QWidget *owner, std::function<void(char16_t)> pick)
{
    m_owner = owner;
    m_pick = std::move(pick);
}

// The same line spacing sizes the window, paints the rows and maps a click to a row, so the three
// must stay in step.
int CPopupWnd::lineHeight() const
{
    return QFontMetrics(m_font).lineSpacing();
}

QSize CPopupWnd::setCandidates(const QStringList &candidates, const QFont &font, int firstRow, int selectedIndex)
{
    m_font = font;
    m_model.setCandidates(candidates, firstRow, selectedIndex);
    const QFontMetrics fm(m_font);
    int widest = 0;
    // All candidates are measured, not just the rows shown, so the width need not change while
    // scrolling.
    for (int i = 0; i < m_model.count(); ++i)
        widest = std::max(widest, fm.horizontalAdvance(m_model.displayText(i)));
    const int barWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QSize size = m_model.windowSize(widest, fm.horizontalAdvance(u'0'), fm.lineSpacing(), barWidth);
    resize(size);
    // One pixel is left free on each side for the border: in a 200 pixel window a 16 pixel bar
    // starts at 183 and leaves column 199.
    m_scroll->setGeometry(size.width() - barWidth - 1, 1, barWidth, size.height() - 2);
    m_scroll->setVisible(m_model.count() > m_model.rowsShown());
    syncScrollBar();
    return size;
}

QSize CPopupWnd::setCandidateText(const QString &text, const QFont &font, int firstRow, int selectedIndex)
{
    // Empty parts are kept: text ending in a line feed adds an empty last candidate, and empty
    // text gives one empty candidate.
    return setCandidates(text.split(u'\n'), font, firstRow, selectedIndex);
}

QSize CPopupWnd::limitWidth(int maxWidth)
{
    if (width() > maxWidth) {
        resize(maxWidth, height());
        // The bar moves with the new right edge and keeps its one pixel gap.
        m_scroll->move(maxWidth - m_scroll->width() - 1, m_scroll->y());
    }
    return size();
}

void CPopupWnd::showPopup(const QPoint &at)
{
    move(at);
    m_visible = true;
    show();
    raise();
    setFocus(Qt::PopupFocusReason);
}

void CPopupWnd::hidePopup()
{
    m_visible = false;
    hide();
}

void CPopupWnd::hideEvent(QHideEvent *event)
{
    // A click outside closes a popup window; the list is then hidden too.
    m_visible = false;
    QWidget::hideEvent(event);
}

void CPopupWnd::syncScrollBar()
{
    // One unit per candidate, a page of the rows shown: the largest
    // position is the model's last first row.
    m_scrollPos.setRange(m_model.count(), m_model.rowsShown());
    m_scrollPos.setPos(m_model.top());
}

void CPopupWnd::onScroll(int code, int thumb)
{
    // Stopping when the model already has this first row avoids a needless repaint. The position
    // has moved by now, so the bar needs no sync afterwards.
    if (!m_scrollPos.onScroll(code, thumb) || m_scrollPos.pos() == m_model.top())
        return;
    m_model.setTop(m_scrollPos.pos());
    update();
}

// Must follow each change of the model's selection or first row, so that the bar and the painted
// rows agree with it.
void CPopupWnd::changed()
{
    syncScrollBar();
    update();
}

void CPopupWnd::selectNext()
{
    m_model.selectNext();
    changed();
}

void CPopupWnd::selectPrevious()
{
    m_model.selectPrevious();
    changed();
}

void CPopupWnd::selectFirst()
{
    m_model.selectFirst();
    changed();
}

void CPopupWnd::selectLast()
{
    m_model.selectLast();
    changed();
}

void CPopupWnd::scrollUp(int n)
{
    m_model.scrollUp(n);
    changed();
}

void CPopupWnd::scrollDown(int n)
{
    m_model.scrollDown(n);
    changed();
}

// The call runs from the event loop, after the current key or mouse handler has returned, so the
// owner may hide or destroy the popup in it. Callback and owner are looked up on delivery: a
// setOwner in between redirects the pick, and a dead owner drops it.
void CPopupWnd::postPick(char16_t ch)
{
    QPointer<CPopupWnd> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, ch] {
            if (self && self->m_pick && self->m_owner)
                self->m_pick(ch);
        },
        Qt::QueuedConnection);
}

void CPopupWnd::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (mods & Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_End:
            selectLast();
            return;
        case Qt::Key_Home:
            selectFirst();
            return;
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            // Arrows with Ctrl are swallowed, so they neither move the selection nor reach the
            // owner.
            return;
        case Qt::Key_B:
            scrollUp(CPopupModel::kPage);
            return;
        case Qt::Key_F:
            scrollDown(CPopupModel::kPage);
            return;
        case Qt::Key_J:
            selectNext();
            return;
        case Qt::Key_K:
            selectPrevious();
            return;
        default:
            break;
        }
    } else {
        if (key >= Qt::Key_0 && key <= Qt::Key_9 && !(mods & Qt::ShiftModifier)) {
            // A digit picks the row it labels. One without a row gives a negative index and is
            // still consumed, so it never reaches the owner as typed text.
            const int index = m_model.indexOfDigit(char16_t(u'0' + (key - Qt::Key_0)));
            if (index >= 0) {
                // Setting the same candidates and first row again changes only the selection. That
                // comes before the pick, because 0 carries no index.
                m_model.setCandidates(m_model.candidates(), m_model.top(), index);
                postPick(0);
                update();
            }
            return;
        }
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            postPick(0);
            return;
        case Qt::Key_PageUp:
            scrollUp(CPopupModel::kPage);
            return;
        case Qt::Key_PageDown:
            scrollDown(CPopupModel::kPage);
            return;
        case Qt::Key_End:
            selectLast();
            return;
        case Qt::Key_Home:
            selectFirst();
            return;
        case Qt::Key_Left:
        case Qt::Key_Right:
            return;
        case Qt::Key_Up:
            selectPrevious();
            return;
        case Qt::Key_Down:
            selectNext();
            return;
        default:
            break;
        }
    }
    // Other keys reach the owner as the characters they type.
    QString text = event->text();
    // Some key events carry no text, so these three get their control characters here.
    if (text.isEmpty()) {
        if (key == Qt::Key_Escape)
            text = QStringLiteral("\x1b");
        else if (key == Qt::Key_Backspace)
            text = QStringLiteral("\b");
        else if (key == Qt::Key_Tab)
            text = QStringLiteral("\t");
    }
    // One queued call per UTF-16 unit, delivered in order. Esc is handed over like this too and
    // returns before QWidget's handler, which would close the popup itself.
    for (QChar c : text)
        postPick(c.unicode());
    if (!text.isEmpty())
        return;
    QWidget::keyPressEvent(event);
}

void CPopupWnd::mousePressEvent(QMouseEvent *event)
{
    if (!rect().contains(event->position().toPoint())) {
        QWidget::mousePressEvent(event);  // outside: the popup closes
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const int index = m_model.rowFromPoint(int(event->position().y()), lineHeight());
    // A click below the last candidate picks nothing.
    if (index >= 0 && index < m_model.count()) {
        m_model.setCandidates(m_model.candidates(), m_model.top(), index);
        postPick(0);
        update();
    }
}

void CPopupWnd::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(240, 240, 208));
    p.setPen(Qt::black);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setFont(m_font);
    const QFontMetrics fm(m_font);
    const int lh = fm.lineSpacing();
    const int cw = fm.horizontalAdvance(u'0');
    // Rows end where the visible scroll bar begins, so the highlight does not run under it.
    const int width = m_scroll->isVisible() ? m_scroll->x() : this->width();
    for (int row = 0; row < CPopupModel::kMaxRows; ++row) {
        const int index = m_model.top() + row;
        if (index >= m_model.count())
            break;
        const int y = CPopupModel::kTextTop + row * lh;
        if (index == m_model.selected())
            p.fillRect(QRect(1, y, width - 2, lh), QColor(128, 240, 128));
        // Rows are labelled 1 to 9 and the tenth 0, as (9 + 1) % 10 is 0. The line below
        // underlines the digit as the key to press.
        p.drawText(8, y + fm.ascent(), QString::number((row + 1) % 10));
        p.drawLine(8, y + fm.height() - 1, 8 + cw, y + fm.height() - 1);
        // Text starts two digit widths after the left margin: with 7 pixel digits, at 22.
        p.drawText(2 * cw + 8, y + fm.ascent(), m_model.displayText(index));
    }
}
