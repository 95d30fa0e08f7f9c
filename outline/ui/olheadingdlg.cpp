/*
 * Edits a working copy of one type's heading rules. The constructor loads the rules into m_rows,
 * the row buttons change m_rows and redraw the whole list through fillList, and only accept writes
 * them back to the type. The input controls stand apart from the rows: editSelected copies a row
 * into them, while addRule and replaceRule read them back through readControls. The
 * sequence-number texts pass through the public fields seqNumPrefix and seqNumPostfix, which go
 * into their edits when the dialog is shown and come back in accept. m_changed covers row changes
 * only and decides whether reject asks first.
 */
#include "outline/ui/olheadingdlg.h"

#include "outline/headingtree.h"
#include "outline/ui/outlinebar.h"
#include "settings/typerules.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kNoPattern = QStringLiteral("パターンが指定されていません。");

// The list takes the Delete key for the delete button.
class CRuleList : public QTreeWidget {
public:
    // While this is empty, the Delete key goes to the tree's own key handling.
    std::function<void()> onDelete;
    using QTreeWidget::QTreeWidget;

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->key() == Qt::Key_Delete && onDelete) {
            onDelete();
            return;
        }
        QTreeWidget::keyPressEvent(e);
    }
};

}  // namespace

COLHeadingDlg::COLHeadingDlg(CTypeSettings *ts, QWidget *parent) : QDialog(parent), m_ts(ts)
{
    setWindowTitle(
        QStringLiteral("ｱｳﾄﾗｲﾝ見出し設定 (タイプ名：%1)").arg(ts ? typeValuesOf(ts)->typeName() : QString()));
    auto *list = new CRuleList(this);
    list->onDelete = [this] { deleteRule(); };
    m_list = list;
    m_list->setColumnCount(3);
    m_list->setHeaderLabels({QStringLiteral("Lvl"), QStringLiteral("パターン"), QStringLiteral("見出し")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->header()->resizeSection(0, 48);
    m_list->header()->resizeSection(1, 200);
    m_list->header()->resizeSection(2, 180);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { editSelected(); });

    m_level = new QSpinBox(this);
    m_level->setRange(CHeadingRuleRows::kMinLevel, CHeadingRuleRows::kMaxLevel);
    m_level->setValue(1);
    m_icon = new QComboBox(this);
    // Rule icons take every second outline image, so icon 3 is shown with image Class + 6.
    // fillList uses the same formula, which keeps the list and this box in step.
    for (int i = 0; i < 4; ++i)
        m_icon->addItem(COutlineBar::imageIcon(OutlineImage::Class + 2 * i), QString::number(i));
    m_icon->setCurrentIndex(1);
    m_pattern = new QLineEdit(this);
    m_heading = new QLineEdit(this);

    auto *form = new QFormLayout;
    auto *levelRow = new QHBoxLayout;
    levelRow->addWidget(m_level);
    levelRow->addWidget(new QLabel(QStringLiteral("（1が最高）"), this));
    levelRow->addStretch();
    // The row holds a layout, so its label is given its field by hand (a
    // label without one shows the "&" instead of underlining the key).
    auto *levelLabel = new QLabel(QStringLiteral("ﾚﾍﾞﾙ(&L)："), this);
    levelLabel->setBuddy(m_level);
    form->addRow(levelLabel, levelRow);
    form->addRow(QStringLiteral("ｱｲｺﾝ(&I)："), m_icon);
    form->addRow(QStringLiteral("ﾊﾟﾀｰﾝ(&P)："), m_pattern);
    form->addRow(QStringLiteral("見出し(&H)："), m_heading);

    auto *buttons = new QHBoxLayout;
    auto button = [&](const QString &text, void (COLHeadingDlg::*slot)()) {
        auto *b = new QPushButton(text, this);
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter in a line
        // edit could then press one of these instead of OK.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    button(QStringLiteral("↑編集(&E)"), &COLHeadingDlg::editSelected);
    button(QStringLiteral("↓追加(&A)"), &COLHeadingDlg::addRule);
    button(QStringLiteral("↓置換(&R)"), &COLHeadingDlg::replaceRule);
    button(QStringLiteral("削除(&X)"), &COLHeadingDlg::deleteRule);
    button(QStringLiteral("ﾚﾍﾞﾙ &Up"), &COLHeadingDlg::levelUp);
    button(QStringLiteral("ﾚﾍﾞﾙ &Down"), &COLHeadingDlg::levelDown);

    auto *global = new QGroupBox(QStringLiteral("全体設定"), this);
    m_prefix = new QLineEdit(this);
    m_postfix = new QLineEdit(this);
    auto *globalForm = new QFormLayout(global);
    globalForm->addRow(QStringLiteral("連番接頭辞(&1)："), m_prefix);
    globalForm->addRow(QStringLiteral("連番接尾辞(&2)："), m_postfix);
    globalForm->addRow(new QLabel(QStringLiteral("* 連番接頭辞・　　　接尾辞\n^ 正規表現指定"), this));

    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("ｷｬﾝｾﾙ"));
    connect(box, &QDialogButtonBox::accepted, this, &COLHeadingDlg::accept);
    connect(box, &QDialogButtonBox::rejected, this, &COLHeadingDlg::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(global);
    layout->addWidget(box);

    // Without a type the list starts empty, and accept has nowhere to store the rows.
    if (ts)
        m_rows.loadFrom(*typeRulesOf(ts));
    fillList(m_rows.rows().empty() ? -1 : 0);
}

void COLHeadingDlg::showEvent(QShowEvent *event)
{
    // The fields are public and can be set after construction, so they are read at show time and
    // not in the constructor.
    m_prefix->setText(seqNumPrefix);
    m_postfix->setText(seqNumPostfix);
    QDialog::showEvent(event);
}

// Rebuilds every item from m_rows, so list positions and row indexes stay equal; selectedRow
// depends on that. An index outside the list, such as -1, selects nothing.
void COLHeadingDlg::fillList(int select)
{
    m_list->clear();
    for (const SHeadingRuleRow &r : m_rows.rows()) {
        auto *item = new QTreeWidgetItem(
            m_list, {QStringLiteral(" %1").arg(r.level), CHeadingRuleRows::indentedPattern(r), r.heading});
        item->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
        item->setIcon(0, COutlineBar::imageIcon(OutlineImage::Class + 2 * r.icon));
    }
    if (select >= 0 && select < m_list->topLevelItemCount())
        m_list->setCurrentItem(m_list->topLevelItem(select));
}

int COLHeadingDlg::selectedRow() const
{
    QTreeWidgetItem *item = m_list->currentItem();
    return item ? m_list->indexOfTopLevelItem(item) : -1;
}

// Fills r from the controls and returns false when the pattern is empty. An empty heading text is
// accepted.
bool COLHeadingDlg::readControls(SHeadingRuleRow &r)
{
    r.level = m_level->value();
    // A combo box without a choice reports -1, which is stored as icon 0.
    r.icon = std::max(0, m_icon->currentIndex());
    r.pattern = m_pattern->text();
    r.heading = m_heading->text();
    if (r.pattern.isEmpty()) {
        if (notice)
            notice(kNoPattern);
        else
            QMessageBox::warning(this, windowTitle(), kNoPattern);
        return false;
    }
    return true;
}

void COLHeadingDlg::editSelected()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    const SHeadingRuleRow &r = m_rows.rows()[size_t(row)];
    m_icon->setCurrentIndex(r.icon);
    m_level->setValue(r.level);
    m_pattern->setText(r.pattern);
    m_heading->setText(r.heading);
}

void COLHeadingDlg::addRule()
{
    SHeadingRuleRow r;
    if (!readControls(r))
        return;
    // The rows are ordered by level, so the new one need not land at the end; the returned index
    // selects it wherever it went.
    fillList(m_rows.insertRuleRow(r.level, r.icon, r.pattern, r.heading));
    m_changed = true;
}

void COLHeadingDlg::replaceRule()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    SHeadingRuleRow r;
    if (!readControls(r))
        return;
    // A changed level can move the row, so the selection follows the returned index and not the
    // old one.
    fillList(m_rows.replaceRow(row, r.level, r.icon, r.pattern, r.heading));
    m_changed = true;
}

void COLHeadingDlg::deleteRule()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    m_rows.removeRow(row);
    // The selection stays at the same position, now holding the next row. With three rows,
    // deleting row 2 selects min(2, 1) = 1; deleting the only row gives min(0, -1) = -1, no
    // selection.
    fillList(std::min(row, int(m_rows.rows().size()) - 1));
    m_changed = true;
}

void COLHeadingDlg::levelUp()
{
    // With nothing selected the row passed is -1. A negative result means that nothing moved, so
    // the list and m_changed are left alone.
    const int at = m_rows.moveLevel(selectedRow(), -1);
    if (at < 0)
        return;
    fillList(at);
    m_changed = true;
}

void COLHeadingDlg::levelDown()
{
    const int at = m_rows.moveLevel(selectedRow(), +1);
    if (at < 0)
        return;
    fillList(at);
    m_changed = true;
}

void COLHeadingDlg::accept()
{
    // The fields are set before QDialog::accept ends the dialog, so the caller finds the new texts
    // as soon as it returns.
    seqNumPrefix = m_prefix->text();
    seqNumPostfix = m_postfix->text();
    if (m_ts)
        m_rows.storeTo(*typeRulesOf(m_ts));
    QDialog::accept();
}

void COLHeadingDlg::reject()
{
    if (m_changed) {
        const QString question = QStringLiteral("修正内容が、破棄されますがよろしいですか？");
        const int answer =
            askDiscard ? askDiscard(question)
                       : QMessageBox::question(
                           this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // Any answer but Yes keeps the dialog open with its rows.
        if (answer != QMessageBox::Yes)
            return;
    }
    QDialog::reject();
}
