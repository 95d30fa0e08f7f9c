/*
 * Answers the list helpers' questions about items, focus, selection and scrolling from a Qt item
 * view's model, selection model and scroll bar. Item numbers are rows under the view's root index;
 * nothing is cached here, so a call reflects the view's present state. Counting items and reading
 * the focus tolerate a missing view, the other calls need one.
 */
#include "view/ui/itemviewlist.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QScrollBar>

#include <algorithm>

namespace {

QModelIndex at(QAbstractItemView *view, int i, int column = 0)
{
    return view->model()->index(i, column, view->rootIndex());
}

int rowHeight(QAbstractItemView *view)
{
    const int h =
        view->model() && view->model()->rowCount(view->rootIndex()) > 0 ? view->visualRect(at(view, 0)).height() : 0;
    // An empty list or a row without height falls back to the font's height, and the minimum of 1
    // keeps the divisions by this value defined.
    return std::max(1, h > 0 ? h : view->fontMetrics().height());
}

}  // namespace

int CItemViewList::itemCount() const
{
    return m_view && m_view->model() ? m_view->model()->rowCount(m_view->rootIndex()) : 0;
}

QString CItemViewList::itemText(int item, int column) const
{
    return at(m_view, item, column).data().toString();
}

int CItemViewList::focusedItem() const
{
    if (!m_view || !m_view->selectionModel())
        return -1;
    const QModelIndex c = m_view->selectionModel()->currentIndex();
    return c.isValid() ? c.row() : -1;
}

void CItemViewList::setFocusedItem(int item)
{
    // NoUpdate moves the focus without touching the selection; a negative item clears the focus.
    if (QItemSelectionModel *m = m_view->selectionModel())
        m->setCurrentIndex(item >= 0 ? at(m_view, item) : QModelIndex(), QItemSelectionModel::NoUpdate);
}

bool CItemViewList::isItemSelected(int item) const
{
    return m_view->selectionModel() && m_view->selectionModel()->isRowSelected(item, m_view->rootIndex());
}

void CItemViewList::setItemSelected(int item, bool on)
{
    if (QItemSelectionModel *m = m_view->selectionModel())
        m->select(at(m_view, item),
                  (on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
}

void CItemViewList::ensureVisible(int item, bool)
{
    // Qt scrolls a partly visible row fully into view either way.
    m_view->scrollTo(at(m_view, item), QAbstractItemView::EnsureVisible);
}

int CItemViewList::topIndex() const
{
    const QModelIndex i = m_view->indexAt(QPoint(1, 1));
    return i.isValid() ? i.row() : 0;
}

int CItemViewList::countPerPage() const
{
    return std::max(1, m_view->viewport()->height() / rowHeight(m_view));
}

void CItemViewList::scrollByHeight(bool down, bool half)
{
    const int height = m_view->viewport()->height();
    const int pixels = (half ? height / 2 : height) * (down ? 1 : -1);
    QScrollBar *bar = m_view->verticalScrollBar();
    const bool perItem = m_view->verticalScrollMode() == QAbstractItemView::ScrollPerItem;
    // A per-item bar counts rows: half of a 200-pixel page with 20-pixel rows is 100 / 20 = 5
    // steps.
    bar->setValue(bar->value() + (perItem ? pixels / rowHeight(m_view) : pixels));
}

void CItemViewList::takeFocus()
{
    m_view->setFocus();
}
