/*
 * Shows the directory aliases in a two-column list and hands back the folder of the chosen row.
 * The constructor fills the list once from dirAliasRows. accept copies the folder into
 * selectedDir, which a caller reads after exec has returned Accepted. chooseDirAlias wraps that
 * whole run for callers that want just a folder.
 */
#include "settings/globalvalues.h"
#include "views/ui/diraliasdlg.h"


#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

CDirAliasDlg::CDirAliasDlg(const CGlobalValues &settings, const std::optional<QString> &namePrefix, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("ディレクトリ別名"));
    resize(560, 400);
    m_list = new QTreeWidget(this);
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("alias"), QStringLiteral("directory")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setColumnWidth(0, 100);
    m_list->setColumnWidth(1, 400);
    for (const SDirAliasRow &r : dirAliasRows(settings, namePrefix))
        new QTreeWidgetItem(m_list, {r.alias, r.directory});
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    auto *help = new QLabel(QStringLiteral("help:↑^P ^K ↓^N ^J でｶｰｿﾙ上下移動"), this);
    auto *ok = new QPushButton(QStringLiteral("cd"), this);
    auto *cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CDirAliasDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(help, 1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(m_list, 1);
    lay->addLayout(buttons);
    // Both the list and the dialog are watched, so the Ctrl keys work in the list and also when
    // the key press reaches the dialog itself.
    m_list->installEventFilter(this);
    installEventFilter(this);
}

std::unique_ptr<CDirAliasDlg> globalDirAliasDlg(const std::optional<QString> &namePrefix, QWidget *parent)
{
    const CGlobalValues *gs = globalValues();
    if (!gs)
        return nullptr;
    return std::make_unique<CDirAliasDlg>(*gs, namePrefix, parent);
}

bool chooseDirAlias(QWidget *parent, QString &dir)
{
    const std::unique_ptr<CDirAliasDlg> dlg = globalDirAliasDlg(std::nullopt, parent);
    if (!dlg || dlg->exec() != QDialog::Accepted)
        return false;
    dir = dlg->selectedDir;
    return true;
}

void CDirAliasDlg::accept()
{
    // The current row counts only while it is also selected; otherwise selectedDir keeps what it
    // held.
    if (QTreeWidgetItem *item = m_list->currentItem(); item && item->isSelected())
        selectedDir = item->text(1);
    QDialog::accept();
}

void CDirAliasDlg::step(int delta)
{
    const int n = m_list->topLevelItemCount();
    if (n == 0)
        return;
    const int at = m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) : -1;
    // Without a current row the start is -1 for a step down and 0 for a step up, which lands on
    // the first or the last row. Adding n keeps the sum from going negative: with 3 rows, down
    // from row 2 gives (2 + 1 + 3) % 3 = 0 and up from row 0 gives 2.
    const int next = ((at < 0 ? (delta > 0 ? -1 : 0) : at) + delta + n) % n;
    QTreeWidgetItem *item = m_list->topLevelItem(next);
    m_list->setCurrentItem(item);
    item->setSelected(true);
    m_list->scrollToItem(item);
}

bool CDirAliasDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->modifiers() & Qt::ControlModifier) {
            if (k->key() == Qt::Key_J || k->key() == Qt::Key_N) {
                step(1);
                // Returning true ends the key here, so the list does not act on it as well.
                return true;
            }
            if (k->key() == Qt::Key_K || k->key() == Qt::Key_P) {
                step(-1);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
