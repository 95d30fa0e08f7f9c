// The delete dialog over a list of strings.
#include "edit/ui/deletedlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

CDeleteDlg::CDeleteDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("削除ダイアログ"));
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_delete = new QPushButton(QStringLiteral("削除(&D)"), this);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_delete, &QPushButton::clicked, this, &CDeleteDlg::deleteSelected);
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &CDeleteDlg::updateButton);
    auto *side = new QVBoxLayout;
    side->addWidget(m_delete);
    side->addStretch();
    side->addWidget(buttons);
    buttons->setOrientation(Qt::Vertical);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_tree, 1);
    layout->addLayout(side);
    resize(480, 320);
}

// The caller sets list after construction, so the items can be built only now. Showing the dialog
// by another way than exec() would leave the tree unfilled.
int CDeleteDlg::exec()
{
    fill();
    return QDialog::exec();
}

// Empty strings get no item but stay in list, so a row number is not an index into it.
void CDeleteDlg::fill()
{
    m_tree->clear();
    for (const QString &s : list)
        if (!s.isEmpty())
            m_tree->addTopLevelItem(new QTreeWidgetItem(QStringList{s}));
    updateButton();
}

void CDeleteDlg::deleteSelected()
{
    const QList<QTreeWidgetItem *> selected = m_tree->selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem *item = selected.front();
    // Matched by text because rows and list indexes can differ. Only one equal string goes: a, b,
    // a keeps one a. The list changes at once and not on OK, so the caller should take it over
    // only after Accepted.
    list.removeOne(item->text(0));
    // Deleting an item also takes it out of its tree.
    delete item;
    updateButton();
}

void CDeleteDlg::updateButton()
{
    m_delete->setEnabled(!m_tree->selectedItems().isEmpty());
}
