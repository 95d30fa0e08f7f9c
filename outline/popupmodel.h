#pragma once
// The list of the completion popup without its window: up to ten numbered
// rows, the selection kept on row 5 while the list scrolls, wrapping at
// both ends, pages of ten, and the window size for the font's metrics.

#include <QSize>
#include <QString>
#include <QStringList>

class CPopupModel {
public:
    static constexpr int kMaxRows = 10;
    static constexpr int kPage = 10;
    static constexpr int kKeepRow = 5;
    static constexpr int kTextTop = 4;

    // Fills the list (tabs shown as blanks), shows the first row given and
    // clamps the selection into the list.
    void setCandidates(const QStringList &candidates, int firstRow, int selectedIndex);
    void setCandidateText(const QString &text, int firstRow, int selectedIndex);

    int count() const { return int(m_candidates.size()); }
    int rowsShown() const { return std::min(count(), kMaxRows); }
    int top() const { return m_top; }
    int maxTop() const { return m_maxTop; }
    int selected() const { return m_selected; }
    const QStringList &candidates() const { return m_candidates; }
    // The candidate as drawn and measured: tabs as blanks.
    QString displayText(int index) const;
    QString selectedText() const;

    void selectNext();
    void selectPrevious();
    void selectFirst();
    void selectLast();
    void scrollUp(int n);
    void scrollDown(int n);
    // The scroll bar's position.
    void setTop(int top);
    // The candidate under a y in the window; -1 above the first row.
    int rowFromPoint(int y, int lineHeight) const;
    // The index that digit key '1'..'9', '0' picks; -1 outside the list.
    int indexOfDigit(char16_t digit) const;
    // Window size: scroll bar + widest text + two characters + 32 wide,
    // rows × line height + 16 high.
    QSize windowSize(int widestText, int charWidth, int lineHeight, int scrollBarWidth) const;

private:
    QStringList m_candidates;
    int m_top = 0;
    int m_maxTop = 0;
    int m_selected = -1;
};
