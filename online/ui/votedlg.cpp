/*
 * Fills one list from the web host and lets m_answerMode decide what its rows, buttons and keys
 * do. refresh() does the loading: it clears the list, fetches the rows of the current mode, sets
 * the button texts and sorts again. onJump() and reject() switch the mode and swap m_sort with the
 * saved sort of the other mode; they must do so before calling refresh(), which reads both. Rows
 * hold nothing but text, so the numbers sent to the host are read back from column 0.
 */
#include "online/ui/votedlg.h"

#include "online/releasecheck.h"
#include "online/ui/webserviceui.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

std::function<bool(QWidget *, QString &)> CVoteDlg::askNewItem;

namespace {

// A row ordered by the dialog's comparison of its sort column.
class CVoteItem : public QTreeWidgetItem {
public:
    // Handing the list to the base constructor appends the row to it, and the list then owns the
    // row; that is why the loaders never delete or add one themselves.
    CVoteItem(QTreeWidget *list, const QStringList &texts, const bool *answerMode)
        : QTreeWidgetItem(list, texts), m_answerMode(answerMode)
    {
    }
    // sortItems() orders the rows through this operator. The column comes from the widget, with 0
    // as the fallback for a row outside a list; descending order comes from the order given to
    // sortItems(), not from here.
    bool operator<(const QTreeWidgetItem &other) const override
    {
        const int c = treeWidget() ? treeWidget()->sortColumn() : 0;
        return compareVoteColumn(c, *m_answerMode, text(c), other.text(c), false) < 0;
    }

private:
    // Points at the dialog's own flag, so a comparison follows the mode of the moment; rows must
    // not be compared once the dialog is gone.
    const bool *m_answerMode;
};

}  // namespace

CVoteDlg::CVoteDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("投票"));
    resize(820, 460);
    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setColumnCount(3);
    m_list->setColumnWidth(0, 24);
    m_list->setColumnWidth(1, 110);
    m_list->setColumnWidth(2, 640);
    m_list->header()->setSectionsClickable(true);
    // A focused list gets key presses before the dialog does, so the Ctrl keys have to be caught
    // on their way to it.
    m_list->installEventFilter(this);
    // The widget's own sorting stays off. Clicks go through m_sort instead, so that the choice can
    // be saved for each mode and applied again after a reload.
    connect(m_list->header(), &QHeaderView::sectionClicked, this, [this](int c) {
        m_sort.click(c, c == 1);
        applySort();
    });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { onJump(); });
    m_info = new QPlainTextEdit(this);
    m_info->setReadOnly(true);
    m_info->setMaximumHeight(72);
    m_jump = new QPushButton(QStringLiteral("&Jump"), this);
    m_newItem = new QPushButton(QStringLiteral("新規項目(&N)"), this);
    m_reload = new QPushButton(QStringLiteral("更新(&U)"), this);
    m_close = new QPushButton(QStringLiteral("閉じる"), this);
    // Enter therefore jumps or votes, unless another button has the focus.
    m_jump->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {m_jump, m_newItem, m_reload, m_close})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_info);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    connect(m_jump, &QPushButton::clicked, this, &CVoteDlg::onJump);
    connect(m_newItem, &QPushButton::clicked, this, &CVoteDlg::onNewItem);
    connect(m_reload, &QPushButton::clicked, this, &CVoteDlg::refresh);
    // This is the overridden reject(): the button closes the dialog only in list mode and goes
    // back from the answers.
    connect(m_close, &QPushButton::clicked, this, &CVoteDlg::reject);
}

void CVoteDlg::setColumns(bool answers)
{
    m_list->setHeaderLabels({QStringLiteral("#"),
                             answers ? QStringLiteral("投票数 (%)") : QStringLiteral("更新日付時刻"),
                             answers ? QStringLiteral("項目") : QStringLiteral("アンケート項目")});
    m_list->headerItem()->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
    m_list->headerItem()->setTextAlignment(1, answers ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignCenter);
}

// Also the slot of the reload button. clear() deletes every row, so an item pointer obtained
// before this call is invalid after it.
void CVoteDlg::refresh()
{
    m_list->clear();
    if (!m_answerMode) {
        loadQuestionnaires();
        m_jump->setText(QStringLiteral("&Jump"));
        m_close->setText(QStringLiteral("閉じる"));
        m_newItem->setEnabled(false);
        m_info->setPlainText(QStringLiteral("アンケートを選択し、【Jump】を押してください。"));
        applySort();
        // m_listRow is a position in the sorted list, so it is applied only after applySort(). It
        // is -1 until the first jump, and topLevelItem() gives null if the new list is shorter; in
        // both cases nothing is selected.
        if (m_listRow >= 0)
            if (QTreeWidgetItem *item = m_list->topLevelItem(m_listRow)) {
                m_list->setCurrentItem(item);
                item->setSelected(true);
                m_list->scrollToItem(item);
            }
        return;
    }
    QString summary;
    loadItems(summary);
    m_jump->setText(QStringLiteral("&Vote"));
    m_close->setText(QStringLiteral("&Back"));
    m_newItem->setEnabled(true);
    // The two-argument arg() fills both places in one pass. With chained calls a title containing
    // "%2" would have the summary inserted into it.
    m_info->setPlainText(QStringLiteral("'%1' %2\r\n回答を選択し、【Vote】を押してください。\r\n"
                                        "【新規項目】を押すと、選択肢を追加できます。")
                             .arg(m_title, summary));
    applySort();
}

void CVoteDlg::loadQuestionnaires()
{
    // Set before the request, so the headings suit the mode even when the reply fails and the list
    // stays empty.
    setColumns(false);
    const SServiceReply reply = runWebServiceUi(this, questionnaireListRequest(), false);
    if (!reply.ok())
        return;
    for (const SQuestionnaireRow &r : parseQuestionnaires(replyLines(reply.body))) {
        auto *item = new CVoteItem(m_list, {r.number, r.dateTime, r.title}, &m_answerMode);
        item->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(1, Qt::AlignCenter);
    }
}

// Writes summary only after a good reply; otherwise the caller's empty string ends up in the info
// text.
void CVoteDlg::loadItems(QString &summary)
{
    setColumns(true);
    const SServiceReply reply = runWebServiceUi(this, questionnaireItemsRequest(m_voteNo), false);
    if (!reply.ok())
        return;
    const SAnswerTable table = parseAnswers(replyLines(reply.body));
    for (const SAnswerRow &r : table.rows) {
        auto *item = new CVoteItem(m_list, {r.numberText, r.countText, r.text}, &m_answerMode);
        item->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
    summary = table.summary;
}

// Enters the selected questionnaire in list mode, or votes for the selected answer in answer mode.
// After vote() the answers are reloaded in any case, even if the user declined.
void CVoteDlg::onJump()
{
    QTreeWidgetItem *item = m_list->currentItem();
    // A row can be current without being selected, for example when the list has merely received
    // the focus; such a row does not count.
    if (!item || !item->isSelected())
        return;
    if (m_answerMode) {
        vote();
        refresh();
        return;
    }
    m_savedListSort = m_sort;
    m_sort = m_savedAnswerSort;
    m_answerMode = true;
    // Number, title and row are taken now because refresh() deletes the item.
    m_voteNo = item->text(0).toInt();
    m_title = item->text(2);
    m_listRow = m_list->indexOfTopLevelItem(item);
    refresh();
}

void CVoteDlg::vote()
{
    QTreeWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    if (!askWebServiceQuestion(
            this,
            QStringLiteral("'%1'\r\nに投票します。\r\n（既に投票済みの場合は、以前の投票は無効になります）"
                           "\r\nよろしいですか？")
                .arg(item->text(2))))
        return;
    // The result is not needed: postAccepted() reports a refusal itself, and onJump() reloads the
    // counts either way.
    postAccepted(this, runWebServiceUi(this, voteRequest(m_voteNo, item->text(0).toInt(), webUserMail())));
}

void CVoteDlg::onNewItem()
{
    // The button is disabled in list mode, but the method is public, and m_voteNo names a
    // questionnaire only after a jump.
    if (!m_answerMode)
        return;
    QString text;
    bool ok;
    if (askNewItem) {
        ok = askNewItem(this, text);
    } else {
        CNewItemDlg dlg(this);
        ok = dlg.exec() == QDialog::Accepted;
        text = dlg.edit()->text();
    }
    // A new answer the host did not take is offered again.
    while (ok && !text.isEmpty()) {
        const SServiceReply reply = runWebServiceUi(this, newItemRequest(m_voteNo, webUserMail(), text));
        // Without a connection there is nothing to reload, so the answers already shown are kept.
        if (!reply.reached)
            return;
        if (postAccepted(this, reply))
            break;
        // After a refusal the same text is offered for editing. Cancel or an empty text ends the
        // loop, and the answers are reloaded as after a success.
        if (askNewItem) {
            ok = askNewItem(this, text);
        } else {
            CNewItemDlg dlg(this);
            dlg.edit()->setText(text);
            ok = dlg.exec() == QDialog::Accepted;
            text = dlg.edit()->text();
        }
    }
    refresh();
}

// Escape and the window's close box arrive here too, so from the answers they lead back to the
// list and only from the list close the dialog.
void CVoteDlg::reject()
{
    if (!m_answerMode) {
        QDialog::reject();
        return;
    }
    m_savedAnswerSort = m_sort;
    m_sort = m_savedListSort;
    m_answerMode = false;
    refresh();
}

// With reverse set, the direction flips on every call, even when the column changes: from column 0
// ascending, Ctrl+2 gives column 1 descending and a second Ctrl+2 gives column 1 ascending.
void CVoteDlg::sortByColumn(int column, bool reverse)
{
    if (reverse) {
        m_sort.column = column;
        m_sort.descending = !m_sort.descending;
    } else {
        m_sort.click(column, column == 1);
    }
    applySort();
}

// A negative column means unsorted and leaves the rows in the order the host sent them. New rows
// are not placed by themselves, so each load has to be followed by this call.
void CVoteDlg::applySort()
{
    if (m_sort.column >= 0)
        m_list->sortItems(m_sort.column, m_sort.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// Rows come out in the order shown, because sorting rearranges the top-level items themselves.
QString CVoteDlg::copyText() const
{
    QString text;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = m_list->topLevelItem(i);
        text += item->text(2) + u'\t' + item->text(1) + QStringLiteral("\r\n");
    }
    return text;
}

void CVoteDlg::copyToClipboard()
{
    const QString text = copyText();
    // An empty list leaves the clipboard's present content alone.
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

// Returns true when the key was used, which tells both callers to stop its processing. Only the
// Ctrl bit is tested, so further modifiers such as Shift do not matter.
bool CVoteDlg::ctrlKey(QKeyEvent *e)
{
    if (!(e->modifiers() & Qt::ControlModifier))
        return false;
    const int key = e->key();
    if (key >= Qt::Key_1 && key <= Qt::Key_3) {
        // The key codes of the digits are consecutive: Ctrl+1 gives column 0, Ctrl+3 column 2.
        sortByColumn(key - Qt::Key_1, true);
        return true;
    }
    // 'C' and the keys after it in the key codes: the letters C to Z and the
    // function keys.
    if ((key >= Qt::Key_C && key <= Qt::Key_Z) || (key >= Qt::Key_F1 && key <= Qt::Key_F35)) {
        copyToClipboard();
        return true;
    }
    return false;
}

// Receives keys that the focused child did not use, for example from a button. The rest must reach
// QDialog, which handles Escape and Enter.
void CVoteDlg::keyPressEvent(QKeyEvent *e)
{
    if (ctrlKey(e))
        return;
    QDialog::keyPressEvent(e);
}

// Returning true keeps the key from the list, and so also from travelling on to keyPressEvent(),
// where it would act a second time.
bool CVoteDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress && ctrlKey(static_cast<QKeyEvent *>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

// Checks nothing itself; onNewItem() reads the edit after exec() and treats an empty text as no
// entry.
CNewItemDlg::CNewItemDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("vote - 新規項目"));
    m_edit = new QLineEdit(this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("ｱﾝｹｰﾄの新規項目（選択肢）(&N)："), m_edit);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}
