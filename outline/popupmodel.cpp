// The completion popup's list.

#include "outline/popupmodel.h"

#include <algorithm>

void CPopupModel::setCandidates(const QStringList &candidates, int firstRow, int selectedIndex)
{
    // The list has to be stored first, as count() and rowsShown() read it, and m_maxTop must be
    // known before m_top is clamped to it. With 25 candidates ten rows show, so m_maxTop is 15; an
    // empty list gives selection -1 and top 0.
    m_candidates = candidates;
    m_selected = count() == 0 ? -1 : std::clamp(selectedIndex, 0, count() - 1);
    m_maxTop = std::max(0, count() - rowsShown());
    m_top = std::clamp(firstRow, 0, m_maxTop);
}

void CPopupModel::setCandidateText(const QString &text, int firstRow, int selectedIndex)
{
    // An empty text still gives one empty candidate, because split keeps empty parts; a final line
    // feed likewise adds an empty last row.
    setCandidates(text.split(u'\n'), firstRow, selectedIndex);
}

QString CPopupModel::displayText(int index) const
{
    if (index < 0 || index >= count())
        return QString();
    QString s = m_candidates[index];
    s.replace(u'\t', u' ');
    return s;
}

QString CPopupModel::selectedText() const
{
    return m_selected >= 0 && m_selected < count() ? m_candidates[m_selected] : QString();
}

void CPopupModel::selectNext()
{
    if (count() == 0)
        return;
    if (m_selected >= count() - 1) {
        selectFirst();
        return;
    }
    // The list scrolls once the selection would pass row 5, counted from 0: from top 0 and
    // selection 5 the step gives selection 6 and top 1. At m_maxTop the list stays and the
    // selection walks on to the last row.
    ++m_selected;
    if (m_top < m_maxTop && m_selected - m_top > kKeepRow)
        ++m_top;
}

void CPopupModel::selectPrevious()
{
    if (count() == 0)
        return;
    if (m_selected <= 0) {
        selectLast();
        return;
    }
    --m_selected;
    if (m_top > 0 && m_selected - m_top < kKeepRow)
        --m_top;
}

void CPopupModel::selectFirst()
{
    if (count() == 0)
        return;
    m_selected = 0;
    m_top = 0;
}

void CPopupModel::selectLast()
{
    if (count() == 0)
        return;
    m_selected = count() - 1;
    m_top = m_maxTop;
}

void CPopupModel::scrollUp(int n)
{
    if (count() == 0)
        return;
    if (m_top == 0) {
        m_selected = 0;
        return;
    }
    // The selection moves by the rows really scrolled and so keeps its place in the window: with
    // top 3 and n 10 both go back by 3.
    const int newTop = std::max(0, m_top - n);
    m_selected = std::clamp(m_selected - (m_top - newTop), 0, count() - 1);
    m_top = newTop;
}

void CPopupModel::scrollDown(int n)
{
    if (count() == 0)
        return;
    if (m_top == m_maxTop) {
        m_selected = count() - 1;
        return;
    }
    const int newTop = std::min(m_maxTop, m_top + n);
    m_selected = std::clamp(m_selected + (newTop - m_top), 0, count() - 1);
    m_top = newTop;
}

void CPopupModel::setTop(int top)
{
    const int newTop = std::clamp(top, 0, m_maxTop);
    if (count() > 0)
        m_selected = std::clamp(m_selected + (newTop - m_top), 0, count() - 1);
    m_top = newTop;
}

int CPopupModel::rowFromPoint(int y, int lineHeight) const
{
    if (lineHeight <= 0 || y < kTextTop)
        return -1;
    const int index = (y - kTextTop) / lineHeight + m_top;
    // A y below the last candidate picks that one; an empty list gives -1.
    return std::min(index, count() - 1);
}

int CPopupModel::indexOfDigit(char16_t digit) const
{
    if (digit < u'0' || digit > u'9')
        return -1;
    // With top 10, "1" gives 10 and "0", the tenth row, gives 19.
    const int index = m_top + (digit == u'0' ? 9 : digit - u'1');
    return index < count() ? index : -1;
}

QSize CPopupModel::windowSize(int widestText, int charWidth, int lineHeight, int scrollBarWidth) const
{
    return QSize(scrollBarWidth + widestText + 2 * charWidth + 32, lineHeight * rowsShown() + 16);
}
