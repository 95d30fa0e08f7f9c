/*
 * Turns keyboard and mouse input on a tree into calls on its COutlineBar and paints the items'
 * marks. Keys are first claimed from shortcuts in event, then translated in keyPressEvent, and
 * what is left over goes to QTreeWidget. A left press records m_pressItem and m_pressPos, a move
 * past the start distance sets m_dragging, and release clears this state before passing source and
 * target to dropItem. The bar decides what a drop means; the tree only shows it as a cursor. A
 * Ctrl press takes a separate route through a blocking QDrag.
 */
#include "outline/ui/outlinetreectrl.h"

#include "outline/ui/outlinebar.h"
#include "outline/outlineglobals.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

// The low byte is red, then green, then blue: 0x0080ff gives red 255, green 128 and blue 0.
QColor colorOfRef(int ref)
{
    return QColor(ref & 0xff, (ref >> 8) & 0xff, (ref >> 16) & 0xff);
}

// Paints an item as usual, then its mark 2 pixels right of and below the
// top right corner of its text.
class CMarkDelegate : public QStyledItemDelegate {
public:
    CMarkDelegate(COutlineTreeCtrl *tree) : QStyledItemDelegate(tree), m_tree(tree) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        const QChar mark = m_tree->bar()->itemMark(m_tree->itemFromIndex(index));
        if (mark.isNull())
            return;
        // The option passed in does not yet hold the item's text, so a copy is filled from the
        // model before anything is measured.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget *w = opt.widget;
        const QRect textRect = w->style()->subElementRect(QStyle::SE_ItemViewItemText, &opt, w);
        // The text rectangle can be wider than the text, so the mark follows the measured text
        // plus 4 pixels, but no further than the rectangle's edge: with 60 pixels of text, a 200
        // pixel rectangle gives left + 64 and a 50 pixel one left + 50.
        const int textEnd =
            textRect.left() + std::min(textRect.width(), opt.fontMetrics.horizontalAdvance(opt.text) + 4);
        painter->save();
        painter->setPen(colorOfRef(int(outlineMarkColor())));
        painter->drawText(QPoint(textEnd + 2, textRect.top() + 2 + opt.fontMetrics.ascent()),
                          COutlineTreeCtrl::markText(mark));
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QChar mark = m_tree->bar()->itemMark(m_tree->itemFromIndex(index));
        // The 6 matches paint: 4 pixels after the text and 2 before the mark. The two must change
        // together, or the mark no longer fits the item's width.
        if (!mark.isNull())
            size.rwidth() += option.fontMetrics.horizontalAdvance(COutlineTreeCtrl::markText(mark)) + 6;
        return size;
    }

private:
    COutlineTreeCtrl *m_tree;
};

}  // namespace

COutlineTreeCtrl::COutlineTreeCtrl(COutlineBar *bar) : QTreeWidget(bar), m_bar(bar)
{
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setItemDelegate(new CMarkDelegate(this));
}

bool COutlineTreeCtrl::event(QEvent *event)
{
    // Enter, Esc and the one-key commands belong to the tree, not to the
    // main frame's shortcuts.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Shift still counts as plain, so capitals and shifted symbols are claimed too.
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (plain
            && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape
                || (key->text().size() == 1 && key->text()[0].unicode() >= 0x20 && key->text()[0].unicode() < 0x7f))) {
            // Accepting the override makes Qt deliver the key as an ordinary KeyPress, which
            // arrives in keyPressEvent; otherwise a matching shortcut would consume it.
            event->accept();
            return true;
        }
    }
    return QTreeWidget::event(event);
}

void COutlineTreeCtrl::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    // Enter is tested before the modifiers, so Ctrl+Enter also sends the line feed.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_bar->handleKeyChar(u'\n');
        return;
    }
    if (event->modifiers() & Qt::ControlModifier) {
        if (event->key() == Qt::Key_L) {
            m_bar->showCommandList();
            return;
        }
        if (event->key() == Qt::Key_F || event->key() == Qt::Key_B) {
            // A page down / up, then the first visible item (the last one
            // when the page did not move).
            const int before = verticalScrollBar()->value();
            // The page key carries no modifier and goes straight to the base class, which scrolls
            // without coming back through this method.
            QKeyEvent page(
                QEvent::KeyPress, event->key() == Qt::Key_F ? Qt::Key_PageDown : Qt::Key_PageUp, Qt::NoModifier);
            QTreeWidget::keyPressEvent(&page);
            QTreeWidgetItem *item = itemAt(2, 2);
            if (event->key() == Qt::Key_F && verticalScrollBar()->value() == before)
                item = itemAt(2, viewport()->height() - 2);
            if (item)
                setCurrentItem(item);
            return;
        }
    }
    if (event->key() == Qt::Key_Backspace) {
        m_bar->handleKeyChar(8);
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        m_bar->handleKeyChar(0x1b);
        return;
    }
    // The same range as in event: one character from 0x20 to 0x7e. Arrows, function keys and
    // non-ASCII letters go on to the tree's own handling.
    if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && text.size() == 1 && text[0].unicode() >= 0x20
        && text[0].unicode() < 0x7f) {
        m_bar->handleKeyChar(text[0].unicode());
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void COutlineTreeCtrl::focusInEvent(QFocusEvent *event)
{
    QTreeWidget::focusInEvent(event);
    Q_EMIT m_bar->treeFocusChanged(true);
}

void COutlineTreeCtrl::focusOutEvent(QFocusEvent *event)
{
    QTreeWidget::focusOutEvent(event);
    Q_EMIT m_bar->treeFocusChanged(false);
}

void COutlineTreeCtrl::mousePressEvent(QMouseEvent *event)
{
    QTreeWidgetItem *item = itemAt(event->position().toPoint());
    if (event->button() == Qt::RightButton) {
        if (!m_dragging && item)
            setCurrentItem(item);
        QTreeWidget::mousePressEvent(event);
        return;
    }
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier)) {
        // The press is not passed to the base class, so the selection stays as it was, and the
        // drag starts at once without waiting for the start distance.
        if (m_bar->getItemKind(item) == COutlineBar::ItemOpenFile && !m_bar->getItemPath(item).isEmpty())
            dragOut(item);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        // A press on empty space stores null, which keeps mouseMoveEvent from starting a drag.
        m_pressItem = item;
        m_pressPos = event->position().toPoint();
    }
    QTreeWidget::mousePressEvent(event);
}

void COutlineTreeCtrl::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // The distance is the sum of both axes: with a start distance of 10, 6 pixels right and 4 down
    // are enough. From then on the base class gets no moves, so the selection does not follow the
    // mouse.
    if (!m_dragging && m_pressItem && (event->buttons() & Qt::LeftButton)
        && (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance()
        && m_bar->getItemKind(m_pressItem) == COutlineBar::ItemOpenFile && m_bar->getItemFrame(m_pressItem))
        m_dragging = true;
    if (!m_dragging) {
        QTreeWidget::mouseMoveEvent(event);
        return;
    }
    // Above or below the tree it scrolls a line.
    if (pos.y() < 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - 1);
    else if (pos.y() >= viewport()->height())
        verticalScrollBar()->setValue(verticalScrollBar()->value() + 1);
    QTreeWidgetItem *target = pos.y() >= 0 && pos.y() < viewport()->height() ? itemAt(pos) : nullptr;
    switch (m_bar->dropActionFor(m_pressItem, target)) {
    case COutlineBar::DropCompare:
        viewport()->setCursor(Qt::DragCopyCursor);
        break;
    case COutlineBar::DropAddToProject:
        viewport()->setCursor(Qt::DragLinkCursor);
        break;
    default:
        viewport()->setCursor(Qt::ForbiddenCursor);
        break;
    }
}

void COutlineTreeCtrl::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging) {
        m_pressItem = nullptr;
        QTreeWidget::mouseReleaseEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem *target = viewport()->rect().contains(pos) ? itemAt(pos) : nullptr;
    // endDrag clears m_pressItem, so the item is kept here first. Ending the drag before dropItem
    // means that whatever the drop runs finds the tree in its normal state.
    QTreeWidgetItem *dragged = m_pressItem;
    endDrag();
    m_bar->dropItem(dragged, target);
}

void COutlineTreeCtrl::endDrag()
{
    m_dragging = false;
    m_pressItem = nullptr;
    viewport()->unsetCursor();
}

// Returns only when the drag is over, since QDrag::exec blocks. The drag owns the mime data.
void COutlineTreeCtrl::dragOut(QTreeWidgetItem *item)
{
    auto *data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(m_bar->getItemPath(item))});
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    // The editor's own window does not take its file back.
    QWidget *top = window();
    // The earlier value is put back rather than true, so a window that refused drops still refuses
    // them afterwards.
    const bool accepted = top->acceptDrops();
    top->setAcceptDrops(false);
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    top->setAcceptDrops(accepted);
}

void COutlineTreeCtrl::contextMenuEvent(QContextMenuEvent *event)
{
    if (m_dragging)
        return;
    // A menu opened by key has no useful mouse position, so it appears 5 pixels inside the tree's
    // top left corner.
    m_bar->showContextMenu(event->reason() == QContextMenuEvent::Keyboard ? viewport()->mapToGlobal(QPoint(5, 5))
                                                                          : event->globalPos());
}
