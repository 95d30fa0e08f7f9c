#include "shell/ui/scrollbarlink.h"

#include <QSignalBlocker>

#include <algorithm>

void CScrollBarLink::setBarRange(int maxValue, int page, bool redraw)
{
    if (!m_bar)
        return;
    const QSignalBlocker block(m_bar.data());
    // QScrollBar's maximum is the top of the last page: a range
    // 0 .. maxValue with page p lets the thumb reach maxValue - p + 1.
    m_bar->setPageStep(std::max(0, page));
    m_bar->setRange(0, std::max(0, maxValue - std::max(0, page - 1)));
    if (redraw)
        m_bar->update();
}

void CScrollBarLink::setBarPos(int value, bool redraw)
{
    if (!m_bar)
        return;
    const QSignalBlocker block(m_bar.data());
    m_bar->setValue(value);
    if (redraw)
        m_bar->update();
}
