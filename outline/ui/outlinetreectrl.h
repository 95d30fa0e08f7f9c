#pragma once
// COutlineTreeCtrl: the tree inside the outline bar. It hands the bar's
// one-key commands to COutlineBar::handleKeyChar (Enter as a line feed, Esc
// as 0x1b) and draws each marked item's mark as "(a)" right of its text in
// the global "outlineMarkColor".

#include <QTreeWidget>

class COutlineBar;

class COutlineTreeCtrl : public QTreeWidget {
    Q_OBJECT
public:
    explicit COutlineTreeCtrl(COutlineBar *bar);
    COutlineBar *bar() const { return m_bar; }
    // The text drawn for a mark character.
    static QString markText(QChar mark) { return QStringLiteral("(%1)").arg(mark); }

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    COutlineBar *m_bar;
};
