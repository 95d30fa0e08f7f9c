/*
 * Shows the revisions of a backup log and asks for a history period or a tag. The revision list is
 * read from the log at each exec(); the buttons and a double click all pass through finish(),
 * which keeps the chosen date and ends the dialog with a result code, while deletion works from
 * the keyboard and changes the log itself. The two smaller dialogs copy their public fields into
 * the editors before running and back only after OK.
 */
#include "edit/ui/difflogdlg.h"

#include "search/difflog.h"
#include "document/docui.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// ---------------------------------------------------------------- revision list

CDiffLogDlg::CDiffLogDlg(const QString &logPath, QWidget *parent) : QDialog(parent), m_logPath(logPath)
{
    setWindowTitle(QStringLiteral("世代バックアップ"));
    auto *layout = new QVBoxLayout(this);
    m_list = new QTreeWidget;
    m_list->setColumnCount(3);
    m_list->setHeaderLabels({QStringLiteral("日付時刻"), QStringLiteral("Rev."), QStringLiteral("コメント")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setColumnWidth(0, 140);
    m_list->setColumnWidth(1, 60);
    m_list->setColumnWidth(2, 400);
    m_list->headerItem()->setTextAlignment(0, Qt::AlignCenter);
    m_list->setMinimumWidth(620);
    // The filter sees the keys before the tree does; otherwise the tree would use letters such as
    // J and K for its own search by typing.
    m_list->installEventFilter(this);
    layout->addWidget(m_list);
    auto *buttons = new QHBoxLayout;
    auto add = [&](const QString &text, int id) {
        auto *b = new QPushButton(text);
        // button() finds the widget by this name, so the two formats must stay the same.
        b->setObjectName(QStringLiteral("id%1").arg(id));
        buttons->addWidget(b);
        return b;
    };
    QPushButton *diff = add(QStringLiteral("&Diff"), IdDiff);
    QPushButton *open = add(QStringLiteral("&Open"), IdOpen);
    QPushButton *get = add(QStringLiteral("&Get"), IdGet);
    QPushButton *close = add(QStringLiteral("閉じる"), 2);
    diff->setDefault(true);
    // The buttons were made without a parent; adding their layout to the dialog's gives them one,
    // and findChild in button() depends on that.
    layout->addLayout(buttons);
    connect(diff, &QPushButton::clicked, this, [this] { finish(ResultDiff); });
    connect(open, &QPushButton::clicked, this, [this] { finish(ResultOpen); });
    connect(get, &QPushButton::clicked, this, [this] { finish(ResultGet); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { finish(ResultDiff); });
}

// Answers null for an id that no widget carries. The closing button has the id 2.
QWidget *CDiffLogDlg::button(int id) const
{
    return findChild<QWidget *>(QStringLiteral("id%1").arg(id));
}

int CDiffLogDlg::exec()
{
    fill();
    // Lets the keys handled in eventFilter work without a click into the list first.
    m_list->setFocus();
    return QDialog::exec();
}

// Row 0 is the newest revision and the last row the oldest, an order that deleteSelected relies
// on. When the log cannot be used the list stays empty, and finish() then has nothing to act on.
void CDiffLogDlg::fill()
{
    m_list->clear();
    std::vector<SDiffLogHeader> revisions;
    switch (readLogRevisions(m_logPath, revisions)) {
    case EDiffLogState::NotALog:
        docUi().message(QStringLiteral("バックアップファイル内容が不正です。"));
        return;
    case EDiffLogState::OldFormat:
        docUi().message(QStringLiteral("バックアップファイルが古い形式です。\r\n"
                                       "ファイルを修正・保存し、バックアップファイルを更新してください。"));
        return;
    case EDiffLogState::Unreadable:
        return;
    case EDiffLogState::Ok:
        break;
    }
    // Newest first.
    for (auto it = revisions.rbegin(); it != revisions.rend(); ++it) {
        auto *item = new QTreeWidgetItem(m_list, {it->date, it->number, it->comment});
        item->setTextAlignment(0, Qt::AlignCenter);
    }
}

// A row outside the list has no item and changes nothing. The item is made both current and
// selected because finish() and deleteSelected() require both.
void CDiffLogDlg::selectRow(int row)
{
    if (QTreeWidgetItem *item = m_list->topLevelItem(row)) {
        m_list->setCurrentItem(item);
        item->setSelected(true);
    }
}

// A current item need not be selected, so both are tested; without a selection the dialog stays
// open. The date is stored before done(), since the caller may read it as soon as exec() returns.
void CDiffLogDlg::finish(int result)
{
    QTreeWidgetItem *item = m_list->currentItem();
    if (!item || !item->isSelected())
        return;
    m_selectedDate = item->text(0);
    done(result);
}

// Removes a revision from the log after a confirmation. The checks run in this order so that a log
// with a single revision is refused as the newest before it could count as the oldest.
void CDiffLogDlg::deleteSelected()
{
    QTreeWidgetItem *item = m_list->currentItem();
    const int row = item && item->isSelected() ? m_list->indexOfTopLevelItem(item) : -1;
    if (row < 0) {
        docUi().message(QStringLiteral("削除対象を選択してから Delete または x を押してください。"));
        return;
    }
    if (row == 0) {
        docUi().message(QStringLiteral("最新差分ログ項目は削除できません。"));
        return;
    }
    const QString date = item->text(0);
    if (docUi().ask(QStringLiteral("'%1' の差分ログを削除します。\r\nよろしいですか？").arg(date)) != EDocAnswer::Yes)
        return;
    // With three rows, row 2 is the oldest and goes through deleteOldestRevision, while row 1 is
    // deleted by its date.
    const bool oldest = row == m_list->topLevelItemCount() - 1;
    // The row goes only when the log was changed, which keeps the list and the file in step.
    // takeTopLevelItem hands the item over, so it has to be deleted here.
    if (oldest ? deleteOldestRevision(m_logPath) : deleteRevision(m_logPath, date))
        delete m_list->takeTopLevelItem(row);
}

// Answering true ends the handling of a key, even when an empty list gives it nothing to do. Keys
// not named here go on to the tree.
bool CDiffLogDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Combinations with Ctrl or Alt are left alone, so Ctrl+X does not delete a revision.
        // Shift makes no difference.
        if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return QDialog::eventFilter(watched, event);
        QTreeWidgetItem *item = m_list->currentItem();
        const int row = item && item->isSelected() ? m_list->indexOfTopLevelItem(item) : -1;
        const int count = m_list->topLevelItemCount();
        // Without a selection, Up starts at the last row and Down at the first. Otherwise the move
        // stops at the ends: with 5 rows, Up on row 0 stays at max(0, -1) = 0 and Down on row 4 at
        // min(4, 5) = 4.
        switch (k->key()) {
        case Qt::Key_Up:
        case Qt::Key_K:
            if (count)
                selectRow(row < 0 ? count - 1 : std::max(0, row - 1));
            return true;
        case Qt::Key_Down:
        case Qt::Key_J:
            if (count)
                selectRow(row < 0 ? 0 : std::min(count - 1, row + 1));
            return true;
        case Qt::Key_Delete:
        case Qt::Key_X:
            deleteSelected();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- history period

CDiffLogHistDlg::CDiffLogHistDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("世代バックアップ履歴"));
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("履歴表示期間"));
    auto *form = new QFormLayout(group);
    m_from = new QDateEdit;
    m_to = new QDateEdit;
    for (QDateEdit *e : {m_from, m_to}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    }
    m_from->setObjectName(QStringLiteral("id%1").arg(IdFrom));
    m_to->setObjectName(QStringLiteral("id%1").arg(IdTo));
    form->addRow(QStringLiteral("&From："), m_from);
    form->addRow(QStringLiteral("&To："), m_to);
    layout->addWidget(group);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Null for any id other than IdFrom and IdTo.
QDateEdit *CDiffLogHistDlg::dateEdit(int id) const
{
    return id == IdFrom ? m_from : id == IdTo ? m_to : nullptr;
}

// from and to are both input and output. An invalid date leaves its editor as it stands, and
// Cancel leaves both fields as the caller set them.
int CDiffLogHistDlg::exec()
{
    if (from.isValid())
        m_from->setDate(from);
    if (to.isValid())
        m_to->setDate(to);
    const int result = QDialog::exec();
    if (result == QDialog::Accepted) {
        from = m_from->date();
        to = m_to->date();
    }
    return result;
}

// ---------------------------------------------------------------- tag

CDiffLogTagDlg::CDiffLogTagDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("世代ﾊﾞｯｸｱｯﾌﾟ Tag 指定"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_tag = new QLineEdit;
    m_tag->setObjectName(QStringLiteral("id%1").arg(IdTag));
    form->addRow(QStringLiteral("&Tag 文字列："), m_tag);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

int CDiffLogTagDlg::exec()
{
    // Set at every run, so text typed before a Cancel does not come back the next time. After OK
    // the tag may be empty, as the input is not checked.
    m_tag->setText(tag);
    const int result = QDialog::exec();
    if (result == QDialog::Accepted)
        tag = m_tag->text();
    return result;
}
