/*
 * Shows the tips in a sortable list and opens modal dialogs for one tip's details or a new tip.
 * Requests go through runWebServiceUi, and the reply is parsed into rows or text before it reaches
 * the widgets. The constructors only build widgets, so the list and the comments stay empty until
 * loadTips and loadComments are called. The details dialog sends its votes and comments itself,
 * whereas the new-tip dialog just checks its fields and leaves sending to CTipsDlg::onNewTip.
 * After either dialog has done its work the list is loaded again.
 */
#include "online/ui/tipsdlg.h"

#include "online/releasecheck.h"
#include "online/ui/webserviceui.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// Empty by default, and then runDialog falls back to exec. Being static, a replacement applies to
// all the lists at once.
std::function<int(QDialog *)> CTipsDlg::execDialog;

namespace {

int runDialog(QDialog *dlg)
{
    return CTipsDlg::execDialog ? CTipsDlg::execDialog(dlg) : dlg->exec();
}

// A row of the tips list, ordered by the list's sort column.
class CTipItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem &other) const override
    {
        // Gives the ascending order; sortItems gets the direction separately and swaps the
        // operands for a descending one. An item outside a tree compares by column 0.
        const int c = treeWidget() ? treeWidget()->sortColumn() : 0;
        return compareTipColumn(c, text(c), other.text(c), false) < 0;
    }
};

// Automatic sorting stays off, so rows keep the order they were added in until applySort asks for
// another. The widths belong to the titles by position.
QTreeWidget *makeList(QWidget *parent, const QStringList &titles, const QList<int> &widths)
{
    auto *list = new QTreeWidget(parent);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setHeaderLabels(titles);
    for (int i = 0; i < widths.size(); ++i)
        list->setColumnWidth(i, widths[i]);
    return list;
}

QHBoxLayout *buttonRow(const QList<QPushButton *> &buttons)
{
    auto *row = new QHBoxLayout;
    // The stretches on both sides keep the buttons centred.
    row->addStretch();
    for (QPushButton *b : buttons)
        row->addWidget(b);
    row->addStretch();
    return row;
}

QLineEdit *readOnlyEdit(QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setReadOnly(true);
    return e;
}

}  // namespace

// ---------------------------------------------------------------- list

CTipsDlg::CTipsDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("ワンポイントヒント"));
    resize(860, 420);
    m_list = makeList(this,
                      {QStringLiteral("#"),
                       QStringLiteral("scr"),
                       QStringLiteral("date"),
                       QStringLiteral("by"),
                       QStringLiteral("class"),
                       QStringLiteral("Tip"),
                       QStringLiteral("cmnted")},
                      {24, 32, 60, 64, 50, 480, 60});
    // A header ignores clicks by default, and without this sectionClicked would not arrive.
    m_list->header()->setSectionsClickable(true);
    connect(m_list->header(), &QHeaderView::sectionClicked, this, [this](int c) {
        // Column 1, the score, starts with the largest: its first click sets descending, the
        // second ascending. Another column, say 2, starts ascending.
        m_sort.click(c, c == 1);
        applySort();
    });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { onDetails(); });
    auto *details = new QPushButton(QStringLiteral("詳細"), this);
    auto *newTip = new QPushButton(QStringLiteral("新規&Tip"), this);
    auto *reload = new QPushButton(QStringLiteral("更新(&U)"), this);
    auto *close = new QPushButton(QStringLiteral("閉じる"), this);
    // Enter in the list dialog opens the details of the selected tip.
    details->setDefault(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttonRow({details, newTip, reload, close}));
    connect(details, &QPushButton::clicked, this, &CTipsDlg::onDetails);
    connect(newTip, &QPushButton::clicked, this, &CTipsDlg::onNewTip);
    connect(reload, &QPushButton::clicked, this, &CTipsDlg::loadTips);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void CTipsDlg::loadTips()
{
    const SServiceReply reply = runWebServiceUi(this, tipsListRequest(), false);
    if (!reply.ok())
        return;
    // Cleared only after a good reply, so a failed reload keeps the rows on screen. The clear
    // deletes the items, so no item pointer may be used across this call.
    m_list->clear();
    for (const STipRow &r : parseTipList(replyLines(reply.body))) {
        // The texts must follow the header's column order, because sorting and onDetails address
        // them by index. Passing the list to the constructor appends the row and gives the list
        // its ownership.
        auto *item = new CTipItem(m_list, {r.number, r.score, r.date, r.by, r.tipClass, r.headline, r.commented});
        item->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
    // Selects the first row so that the details button has a tip to work on; an empty list is left
    // without a selection.
    if (m_list->topLevelItemCount() > 0) {
        m_list->setCurrentItem(m_list->topLevelItem(0));
        m_list->topLevelItem(0)->setSelected(true);
    }
}

void CTipsDlg::sortByColumn(int column)
{
    // The same steps as a click on the header, for callers in code.
    m_sort.click(column, column == 1);
    applySort();
}

void CTipsDlg::applySort()
{
    // Column -1 means no column was chosen yet, and the rows stay as the host sent them.
    if (m_sort.column >= 0)
        m_list->sortItems(m_sort.column, m_sort.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void CTipsDlg::onDetails()
{
    QTreeWidgetItem *item = m_list->currentItem();
    // The current item can be deselected and still be current, so both are checked.
    if (!item || !item->isSelected())
        return;
    // The position is kept instead of the item, which loadTips deletes below.
    const int row = m_list->indexOfTopLevelItem(item);
    // The number is read back from the first column, and surrounding blanks are dropped: " 12"
    // gives 12.
    const int tipNo = item->text(0).trimmed().toInt();
    const SServiceReply reply = runWebServiceUi(this, tipTextRequest(tipNo));
    // Only an unreachable host stops here. A host that answered with an error still opens the
    // dialog, with an empty text, so the headline and the comments can be seen.
    if (!reply.reached)
        return;
    CTipDetailsDlg dlg(tipNo, this);
    // Columns 1, 3, 4 and 5 are score, author, class and headline; column 2, the date, isn't shown
    // in the details.
    dlg.setTip(item->text(1),
               item->text(3),
               item->text(4),
               item->text(5),
               reply.ok() ? parseTipText(replyLines(reply.body)) : QString(),
               webNickname());
    dlg.loadComments();
    runDialog(&dlg);
    // Votes and comments made in the dialog may have changed the score or the comment column, so
    // the list is fetched anew.
    loadTips();
    // Returns null if the new list is shorter than the old position; the first row, selected by
    // loadTips, then stays selected.
    if (QTreeWidgetItem *again = m_list->topLevelItem(row)) {
        m_list->setCurrentItem(again);
        again->setSelected(true);
    }
}

void CTipsDlg::onNewTip()
{
    CTipPostDlg dlg(this);
    dlg.nameEdit()->setText(webNickname());
    // A preset class, so the field passes the empty check unless the user clears it.
    dlg.classEdit()->setText(QStringLiteral("全般"));
    // A post the host did not take opens the dialog again with its texts.
    while (runDialog(&dlg) == QDialog::Accepted) {
        const SServiceReply reply = runWebServiceUi(this,
                                                    tipPostRequest(webServiceVersionText(),
                                                                   dlg.nameEdit()->text(),
                                                                   webUserMail(),
                                                                   dlg.classEdit()->text(),
                                                                   dlg.headlineEdit()->text(),
                                                                   dlg.detailsEdit()->toPlainText()));
        // Leaves the loop once the host took the post; Cancel ends it through the loop condition,
        // with nothing sent and no reload.
        if (postAccepted(this, reply)) {
            loadTips();
            return;
        }
    }
}

// ---------------------------------------------------------------- details

CTipDetailsDlg::CTipDetailsDlg(int tipNo, QWidget *parent) : QDialog(parent), m_tipNo(tipNo)
{
    setWindowTitle(QStringLiteral("Tips 詳細"));
    resize(620, 560);
    m_score = readOnlyEdit(this);
    m_author = readOnlyEdit(this);
    m_class = readOnlyEdit(this);
    m_headline = readOnlyEdit(this);
    m_details = new QPlainTextEdit(this);
    m_details->setReadOnly(true);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("ｽｺｱ："), m_score);
    form->addRow(QStringLiteral("By："), m_author);
    form->addRow(QStringLiteral("分類："), m_class);
    form->addRow(QStringLiteral("概要："), m_headline);
    form->addRow(QStringLiteral("詳細："), m_details);

    auto *gradeBox = new QGroupBox(QStringLiteral("評価（S:Excellent、C:平均的）"), this);
    auto *gradeRow = new QHBoxLayout(gradeBox);
    m_grades = new QButtonGroup(this);
    const char *letters[] = {"&S", "&A", "&B", "&C", "&D"};
    for (int i = 0; i < 5; ++i) {
        auto *b = new QRadioButton(QString::fromLatin1(letters[i]), gradeBox);
        // The loop index becomes the button's id, so ids 0 to 4 stand for S to D. grade, setGrade
        // and the letter lookup in onVote rely on this order.
        m_grades->addButton(b, i);
        gradeRow->addWidget(b);
    }
    auto *vote = new QPushButton(QStringLiteral("&Vote"), gradeBox);
    gradeRow->addWidget(vote);
    // Starts at C, the grade the box title calls average. It has to follow the loop, since
    // setGrade finds nothing before the buttons exist.
    setGrade(3);

    m_comments =
        makeList(this, {QStringLiteral("日付"), QStringLiteral("名前"), QStringLiteral("コメント")}, {64, 64, 400});
    m_by = new QLineEdit(this);
    m_comment = new QLineEdit(this);
    auto *post = new QPushButton(QStringLiteral("&Post"), this);
    auto *close = new QPushButton(QStringLiteral("閉じる"), this);
    auto *commentForm = new QFormLayout;
    commentForm->addRow(QStringLiteral("B&y："), m_by);
    commentForm->addRow(QStringLiteral("cmn&t："), m_comment);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(gradeBox);
    layout->addWidget(m_comments, 1);
    layout->addLayout(commentForm);
    layout->addLayout(buttonRow({post, close}));
    connect(vote, &QPushButton::clicked, this, &CTipDetailsDlg::onVote);
    connect(post, &QPushButton::clicked, this, &CTipDetailsDlg::onPost);
    // Closing accepts, but the caller ignores the result code, as votes and comments were sent on
    // their own.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void CTipDetailsDlg::setTip(const QString &score, const QString &by, const QString &tipClass, const QString &headline,
                            const QString &details, const QString &nickname)
{
    m_score->setText(score);
    m_author->setText(by);
    m_class->setText(tipClass);
    m_headline->setText(headline);
    // Works on a copy because the argument is const; the pairs become single line feeds.
    m_details->setPlainText(QString(details).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    m_by->setText(nickname);
}

int CTipDetailsDlg::grade() const
{
    // checkedId is -1 when no button is checked; the bound turns that into 0 and keeps the index
    // in onVote within range.
    return std::max(0, m_grades->checkedId());
}

void CTipDetailsDlg::setGrade(int index)
{
    // An index outside 0 to 4 has no button and leaves the grade alone.
    if (QAbstractButton *b = m_grades->button(index))
        b->setChecked(true);
}

void CTipDetailsDlg::loadComments()
{
    // Cleared before the request, unlike the tips list: after a failed exchange the list is empty.
    m_comments->clear();
    const SServiceReply reply = runWebServiceUi(this, tipCommentsRequest(m_tipNo));
    if (!reply.ok())
        return;
    for (const STipComment &c : parseTipComments(replyLines(reply.body)))
        new QTreeWidgetItem(m_comments, {c.date, c.name, c.comment});
}

void CTipDetailsDlg::onVote()
{
    const int g = grade();
    // The grade indexes the letters, so 3 asks about C. The letter serves the question; the
    // request carries the value tipEval makes of the same index.
    const QChar letter = QStringLiteral("SABCD")[g];
    if (!askWebServiceQuestion(
            this,
            QStringLiteral("評価値：%1 で投票します。\r\n（このTipに対する以前の投票は無効になります）"
                           "\r\nよろしいですか？")
                .arg(letter)))
        return;
    // postAccepted's result isn't needed, as the dialog stays open and has nothing to reset either
    // way.
    postAccepted(this, runWebServiceUi(this, tipVoteRequest(m_tipNo, tipEval(g), webUserMail())));
}

void CTipDetailsDlg::onPost()
{
    // Only the comment is required here; an empty name is passed on as it is.
    if (m_comment->text().isEmpty()) {
        showWebServiceMessage(this, QStringLiteral("コメントが設定されていません。"));
        return;
    }
    if (!askWebServiceQuestion(this, QStringLiteral("コメントをポストします。よろしいですか？")))
        return;
    const SServiceReply reply = runWebServiceUi(this, commentPostRequest(m_tipNo, m_by->text(), m_comment->text()));
    if (!postAccepted(this, reply))
        return;  // the comment stays for another try
    loadComments();
    // The comment is emptied only after the host took it, so the same text isn't posted twice by
    // another click.
    m_comment->clear();
}

// ---------------------------------------------------------------- new tip

CTipPostDlg::CTipPostDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("新規 Tip"));
    resize(520, 380);
    m_name = new QLineEdit(this);
    m_class = new QLineEdit(this);
    m_headline = new QLineEdit(this);
    m_details = new QPlainTextEdit(this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("ﾆｯｸﾈｰﾑ(&N)："), m_name);
    form->addRow(QStringLiteral("分類(&C)："), m_class);
    form->addRow(QStringLiteral("概要(&H)："), m_headline);
    form->addRow(QStringLiteral("詳細(&D)："), m_details);
    auto *post = new QPushButton(QStringLiteral("&Post"), this);
    auto *cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form, 1);
    layout->addLayout(buttonRow({post, cancel}));
    // The button leads to the check, not straight to accept, so the dialog can't be accepted by it
    // with an empty field.
    connect(post, &QPushButton::clicked, this, &CTipPostDlg::onPost);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CTipPostDlg::onPost()
{
    // The order of the table is the order of the form, and the first empty field ends the check.
    // With class and headline both empty, only the class message appears. Blanks count as filled.
    const struct {
        QString text;
        const char16_t *message;
    } fields[] = {
        {m_name->text(), u"[ユーザ名] を入力してください。"},
        {m_class->text(), u"[分類] を入力してください。"},
        {m_headline->text(), u"[概要] を入力してください。"},
        {m_details->toPlainText(), u"[詳細] を入力してください。"},
    };
    for (const auto &f : fields)
        if (f.text.isEmpty()) {
            showWebServiceMessage(this, QString::fromUtf16(f.message));
            return;
        }
    // Accepting just closes the dialog; onNewTip then sends the texts. Answering No leaves it open
    // with its fields untouched.
    if (askWebServiceQuestion(this, QStringLiteral("Tip を投稿します。よろしいですか？")))
        accept();
}
