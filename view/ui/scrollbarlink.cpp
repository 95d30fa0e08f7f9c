#include "view/ui/scrollbarlink.h"

#include "frame/ui/repaintafter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSignalBlocker>

#include <algorithm>

CScrollBarLink::CScrollBarLink(QScrollBar *bar, ScrollHandler onScroll) : m_bar(bar), m_onScroll(std::move(onScroll))
{
    if (m_bar && m_onScroll)
        m_connection =
            QObject::connect(m_bar, &QAbstractSlider::actionTriggered, m_bar, [this](int action) { onAction(action); });
}

CScrollBarLink::~CScrollBarLink()
{
    QObject::disconnect(m_connection);
}

void CScrollBarLink::setBarRange(int maxValue, int page, bool redraw)
{
    if (!m_bar)
        return;
    // QScrollBar's maximum is the top of the last page: a range
    // 0 .. maxValue with page p lets the thumb reach maxValue - p + 1.
    const int pageStep = std::max(0, page);
    const int maximum = std::max(0, maxValue - std::max(0, page - 1));
    // Told after every key that moves the caret: a bar that shows this
    // range already is not drawn again.
    if (m_bar->pageStep() == pageStep && m_bar->minimum() == 0 && m_bar->maximum() == maximum)
        return;
    const QSignalBlocker block(m_bar.data());
    repaintAfterWindowPaint(m_bar);
    m_bar->setPageStep(pageStep);
    m_bar->setRange(0, maximum);
    if (redraw)
        m_bar->update();
}

void CScrollBarLink::setBarPos(int value, bool redraw)
{
    if (!m_bar)
        return;
    if (m_bar->value() == value)
        return;
    const QSignalBlocker block(m_bar.data());
    // The text the key scrolled reaches the screen before the bar.
    repaintAfterWindowPaint(m_bar);
    m_bar->setValue(value);
    if (redraw)
        m_bar->update();
}

namespace {

class CWheelForward : public QObject {
public:
    CWheelForward(QScrollBar *bar, QWidget *target) : QObject(bar), m_target(target) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel || !m_target)
            return QObject::eventFilter(watched, event);
        QCoreApplication::sendEvent(m_target, event);
        return true;
    }

private:
    QPointer<QWidget> m_target;
};

}  // namespace

void CScrollBarLink::forwardWheelTo(QWidget *target)
{
    if (m_bar && target)
        m_bar->installEventFilter(new CWheelForward(m_bar, target));
}

int CScrollBarLink::codeOfAction(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        return CScrollPos::SB_LINEUP;
    case QAbstractSlider::SliderSingleStepAdd:
        return CScrollPos::SB_LINEDOWN;
    case QAbstractSlider::SliderPageStepSub:
        return CScrollPos::SB_PAGEUP;
    case QAbstractSlider::SliderPageStepAdd:
        return CScrollPos::SB_PAGEDOWN;
    case QAbstractSlider::SliderMove:
        return CScrollPos::SB_THUMBTRACK;
    case QAbstractSlider::SliderToMinimum:
        return CScrollPos::SB_TOP;
    case QAbstractSlider::SliderToMaximum:
        return CScrollPos::SB_BOTTOM;
    default:
        return -1;
    }
}

void CScrollBarLink::onAction(int action)
{
    // The slider has moved its proposed position but not its value yet;
    // the model decides, and the proposal is taken back to the value the
    // model left (unchanged when the handler did not scroll).
    QScrollBar *bar = m_bar;
    const int code = codeOfAction(action);
    if (code >= 0 && m_onScroll)
        m_onScroll(code, bar->sliderPosition());
    if (m_bar && m_bar->sliderPosition() != m_bar->value())
        m_bar->setSliderPosition(m_bar->value());
}
