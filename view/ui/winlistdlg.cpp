/*
 * Shows a list with one row for each view, from which the user picks a view or closes some. The
 * constructor fills m_entries and the tree in the same order, so one row index serves both, and
 * whatever removes a row must remove it from both. The show button, a double click and the digit
 * and letter keys lead to chooseRow(), which stores the view and ends the dialog. Closing a view
 * goes through the closeView callback and leaves the dialog open. Sizes are read in the
 * constructor and written back in done().
 */
#include "view/ui/winlistdlg.h"

#include "engine/profile.h"
#include "view/ui/itemviewlist.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Used for both reading and writing the sizes, so that what storeSizes() writes is found by the
// next dialog.
const QString kSection = QStringLiteral("Settings");

}  // namespace

// The label starts with the key that picks the row: row 0 gives "1", row 8 "9", row 9 "0" since (9
// + 1) % 10 is 0, row 10 "a" and row 35 "z". The title is filled in last, so a "%1" inside it
// stays as it is. eventFilter() holds the reverse mapping and must change together with this one.
QString CWinListDlg::rowLabel(int row, const QString &title)
{
    if (row < 10)
        return QStringLiteral("%1: %2").arg((row + 1) % 10).arg(title);
    return QStringLiteral("%1: %2").arg(QChar(u'a' + (row - 10))).arg(title);
}

CWinListDlg::CWinListDlg(const std::vector<SEntry> &entries, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("ウィンドウ一覧"));
    setMinimumSize(kMinWidth, kMinHeight);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("winList"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHeaderLabels({QStringLiteral("#: タイトル"), QStringLiteral("フルパス")});
    // The list has the focus while the user types, so its keys are caught here before the tree
    // handles them itself.
    m_list->installEventFilter(this);
    auto *show = new QPushButton(QStringLiteral("表示"), this);
    show->setObjectName(QStringLiteral("winListShow"));
    show->setDefault(true);
    auto *close = new QPushButton(QStringLiteral("文書を閉じる(&C)"), this);
    close->setObjectName(QStringLiteral("winListClose"));
    auto *cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(show);
    buttons->addWidget(close);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);

    for (const SEntry &e : entries) {
        // Counts the rows taken so far, not the entries passed in, so entries without a view do
        // not use up the limit.
        if (int(m_entries.size()) >= kMaxRows)
            break;
        if (!e.view)
            continue;
        // The row is the index in m_entries, not in the caller's list: if the second of three
        // entries has no view, the third becomes row 1.
        const int row = int(m_entries.size());
        m_entries.push_back(e);
        auto *item = new QTreeWidgetItem(m_list);
        // Only the part after the last slash is shown, so "/a/b.txt" appears as "b.txt".
        item->setText(0, rowLabel(row, QFileInfo(e.title).fileName()));
        item->setText(1, e.path);
    }
    if (m_list->topLevelItemCount() > 0) {
        // Makes the first row current and selected, so the default button has a row to act on at
        // once.
        m_list->setCurrentItem(m_list->topLevelItem(0));
        m_list->scrollToItem(m_list->topLevelItem(0));
    }
    const int titleWidth = getProfileInt(kSection, QStringLiteral("winListDlgTitleWidth"), 200);
    const int w = getProfileInt(kSection, QStringLiteral("winListDlgWidth"), 0);
    const int h = getProfileInt(kSection, QStringLiteral("winListDlgHeight"), 0);
    // Both stored values must be positive, otherwise the default is used: a width of 600 with a
    // height of 0 gives 480 x 300. Stored values below the minimum are raised to it.
    resize(w > 0 && h > 0 ? QSize(std::max(w, kMinWidth), std::max(h, kMinHeight)) : QSize(480, 300));
    m_list->header()->resizeSection(0, titleWidth > 0 ? titleWidth : 200);
    m_list->header()->setStretchLastSection(true);

    const auto pickSelected = [this] {
        // The current item can be unselected, and then it does not count as a choice; the row
        // becomes -1 and the dialog stays open.
        const int row = m_list->currentItem() && m_list->currentItem()->isSelected()
                            ? m_list->indexOfTopLevelItem(m_list->currentItem())
                            : -1;
        if (row >= 0)
            chooseRow(row);
    };
    connect(show, &QPushButton::clicked, this, pickSelected);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, pickSelected);
    connect(close, &QPushButton::clicked, this, &CWinListDlg::closeSelected);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool CWinListDlg::chooseRow(int row)
{
    // The key handler passes rows without checking them against the list, for example 35 for Z in
    // a list of three, so the range test belongs here. A row whose view is gone is refused as
    // well.
    if (row < 0 || row >= int(m_entries.size()) || !m_entries[size_t(row)].view)
        return false;
    // Stored before accept(), so the choice is already there when the dialog reports its result.
    m_chosen = m_entries[size_t(row)].view;
    accept();
    return true;
}

void CWinListDlg::closeSelected()
{
    QTreeWidgetItem *item = m_list->currentItem();
    const int row = item && item->isSelected() ? m_list->indexOfTopLevelItem(item) : -1;
    if (row < 0 || row >= int(m_entries.size()))
        return;
    // A guarded pointer, because closeView may destroy the view; it then turns null, which the
    // test below relies on.
    QPointer<QWidget> view = m_entries[size_t(row)].view;
    if (view && closeView)
        closeView(view);
    // The row goes only when the view no longer exists, whether closeView destroyed it or it was
    // gone before. A view that is still alive after the call keeps its row.
    if (!view) {
        m_entries.erase(m_entries.begin() + row);
        // takeTopLevelItem() hands the item over to the caller, hence the delete.
        delete m_list->takeTopLevelItem(row);
    }
}

bool CWinListDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        const bool ctrl = k->modifiers() & Qt::ControlModifier;
        const int key = k->key();
        if (ctrl) {
            if (key == Qt::Key_J || key == Qt::Key_N || key == Qt::Key_K || key == Qt::Key_P) {
                const bool down = key == Qt::Key_J || key == Qt::Key_N;
                CItemViewList list(m_list);
                if (down)
                    listCtrlMoveDown(list, false, false, true);
                else
                    listCtrlMoveUp(list, false, false, true);
                // Selects whichever item has the focus after the move, so this must follow the
                // move.
                listCtrlFocusAndSelect(list, listCtrlFocusedItem(list));
                return true;
            }
            // Other Ctrl combinations go on to the tree and never count as row keys, so Ctrl+A
            // does not pick row 10.
            return false;
        }
        int row = -1;
        if (key >= Qt::Key_1 && key <= Qt::Key_9)
            row = key - Qt::Key_1;
        else if (key == Qt::Key_0)
            row = 9;
        else if (key >= Qt::Key_A && key <= Qt::Key_Z)
            row = 10 + key - Qt::Key_A;
        // The key is consumed even if there is no such row; otherwise the tree would take it for
        // its own type-ahead search.
        if (row >= 0) {
            chooseRow(row);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CWinListDlg::storeSizes()
{
    writeProfileInt(kSection, QStringLiteral("winListDlgWidth"), width());
    writeProfileInt(kSection, QStringLiteral("winListDlgHeight"), height());
    writeProfileInt(kSection, QStringLiteral("winListDlgTitleWidth"), m_list->header()->sectionSize(0));
}

void CWinListDlg::done(int result)
{
    // Accepting and rejecting both end in done(), so the sizes are kept after a cancel too.
    storeSizes();
    QDialog::done(result);
}
