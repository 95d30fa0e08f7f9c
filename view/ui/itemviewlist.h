#pragma once
// A widget item view as the list helpers' IListCtrl: the rows of its root
// are the items, the selection model's current index is the focus and its
// selected rows are the selection.

#include "view/listctrl.h"

class QAbstractItemView;

class CItemViewList : public IListCtrl {
public:
    explicit CItemViewList(QAbstractItemView *view) : m_view(view) {}
    QAbstractItemView *view() const { return m_view; }

    int itemCount() const override;
    QString itemText(int item, int column) const override;
    int focusedItem() const override;
    void setFocusedItem(int item) override;
    bool isItemSelected(int item) const override;
    void setItemSelected(int item, bool on) override;
    void ensureVisible(int item, bool partialOk) override;
    int topIndex() const override;
    int countPerPage() const override;
    void scrollByHeight(bool down, bool half) override;
    void takeFocus() override;

private:
    QAbstractItemView *m_view;
};
