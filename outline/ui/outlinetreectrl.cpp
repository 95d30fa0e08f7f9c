#include "outline/ui/outlinetreectrl.h"

#include "outline/ui/outlinebar.h"
#include "settings/globalsettings.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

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
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget *w = opt.widget;
        const QRect textRect = w->style()->subElementRect(QStyle::SE_ItemViewItemText, &opt, w);
        const int textEnd =
            textRect.left() + std::min(textRect.width(), opt.fontMetrics.horizontalAdvance(opt.text) + 4);
        const CGlobalSettings *g = globalSettingsInstance();
        painter->save();
        painter->setPen(colorOfRef(g ? g->ints[GI::outlineMarkColor] : 0xff0000));
        painter->drawText(QPoint(textEnd + 2, textRect.top() + 2 + opt.fontMetrics.ascent()),
                          COutlineTreeCtrl::markText(mark));
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QChar mark = m_tree->bar()->itemMark(m_tree->itemFromIndex(index));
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
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (plain
            && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape
                || (key->text().size() == 1 && key->text()[0].unicode() >= 0x20 && key->text()[0].unicode() < 0x7f))) {
            event->accept();
            return true;
        }
    }
    return QTreeWidget::event(event);
}

void COutlineTreeCtrl::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_bar->handleKeyChar(u'\n');
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        m_bar->handleKeyChar(0x1b);
        return;
    }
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
