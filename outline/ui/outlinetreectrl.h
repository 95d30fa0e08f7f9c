#pragma once
// COutlineTreeCtrl: the tree inside the outline bar. It hands the bar's
// one-key commands to COutlineBar::handleKeyChar (Enter as a line feed, Esc
// as 0x1b) and draws each marked item's mark as "(a)" right of its text in
// the global "outlineMarkColor".
//
// Mouse: the right button selects the item under it before the context
// menu; an open file dragged onto another open file compares the two
// documents, onto a project adds it to the project (the cursor tells which,
// COutlineBar::dropActionFor); with Ctrl held an open file leaves the
// editor as a dropped file (its URL), which the main frame does not take.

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
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // A file leaves the editor as a URL.
    void dragOut(QTreeWidgetItem *item);
    void endDrag();
    COutlineBar *m_bar;
    QTreeWidgetItem *m_pressItem = nullptr;
    QPoint m_pressPos;
    bool m_dragging = false;
};
