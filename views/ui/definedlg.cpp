/*
 * Edits a table of define symbols in a dialog and runs what the user asked for when it closes. The
 * rows are a working copy: the constructor fills them from the table, and accept clears the table
 * and writes them back, so cancelling changes nothing. The edit fields may be bound to one row
 * through m_edited, and typing then changes that row at once; code that fills the fields or moves
 * rows has to keep this index right. showDefineDialog runs the dialog, then marks the project,
 * reapplies settings and starts a grep or a jump through the hooks.
 */
#include "views/ui/definedlg.h"

#include "settings/ppeval.h"
#include "views/projectdoc.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace {

// The leading decimal number of a value ("-5" → -5, "abc" → 0), as the value
// column sorts.
qint64 leadingNumber(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\t'))
        ++i;
    bool negative = false;
    // The sign is consumed in either case, but only a minus makes the result negative.
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
        negative = s[i++] == u'-';
    qint64 v = 0;
    // Digits stop being read once v reaches 2^40, so the multiplication can't overflow however
    // long the text is.
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9' && v < (qint64(1) << 40); ++i)
        v = v * 10 + (s[i].unicode() - u'0');
    return negative ? -v : v;
}

// Reads the digits at the start and stops at the first other character: "12abc" gives 12, and an
// empty text gives 0.
int decimalValue(const QString &s)
{
    qint64 v = 0;
    for (qsizetype i = 0; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
        v = v * 10 + (s[i].unicode() - u'0');
        // Testing after each digit keeps v small enough for the next multiplication; "3000000000"
        // ends as INT_MAX.
        if (v > INT_MAX)
            return INT_MAX;
    }
    return int(v);
}

}  // namespace

// Builds the widgets, connects them and fills the rows from the table. The table isn't owned and
// may be null: the list then starts empty and accept stores nothing.
CDefineDlg::CDefineDlg(CSimpleDefineMap *table, const QString &projectName, QWidget *parent)
    : QDialog(parent), m_table(table)
{
    setWindowTitle(projectName.isEmpty() ? QStringLiteral("define ダイアログ（Zuno インスタンス）")
                                         : QStringLiteral("define ダイアログ（project:'%1'）").arg(projectName));
    auto *lay = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    list = new QTreeWidget(this);
    list->setObjectName(QStringLiteral("defineList"));
    list->setRootIsDecorated(false);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setHeaderLabels({QStringLiteral("define"), QStringLiteral("symbol"), QStringLiteral("val")});
    list->setColumnWidth(ColDefine, 48);
    list->setColumnWidth(ColSymbol, 128);
    list->setColumnWidth(ColValue, 48);
    // The header sends sectionClicked only for clickable sections, and sorting depends on that
    // signal.
    list->header()->setSectionsClickable(true);
    left->addWidget(list, 1);

    auto *box = new QGroupBox(QStringLiteral("新規・編集"), this);
    auto *grid = new QGridLayout(box);
    defineCheck = new QCheckBox(QStringLiteral("define"), box);
    symbolEdit = new QLineEdit(box);
    symbolEdit->setObjectName(QStringLiteral("defineSymbol"));
    valueEdit = new QLineEdit(box);
    valueEdit->setObjectName(QStringLiteral("defineValue"));
    auto *symbolLabel = new QLabel(QStringLiteral("&Symbol:"), box);
    symbolLabel->setBuddy(symbolEdit);
    auto *valueLabel = new QLabel(QStringLiteral("&Val:"), box);
    valueLabel->setBuddy(valueEdit);
    grid->addWidget(defineCheck, 0, 0);
    grid->addWidget(symbolLabel, 0, 1);
    grid->addWidget(symbolEdit, 0, 2);
    grid->addWidget(valueLabel, 0, 3);
    grid->addWidget(valueEdit, 0, 4);
    addButton = new QPushButton(QStringLiteral("追加↓(&A)"), box);
    auto *clearButton = new QPushButton(QStringLiteral("クリア(&C)"), box);
    auto *editButton = new QPushButton(QStringLiteral("編集↑(&E)"), box);
    auto *row = new QHBoxLayout;
    row->addWidget(addButton);
    row->addWidget(editButton);
    row->addWidget(clearButton);
    row->addStretch(1);
    grid->addLayout(row, 1, 0, 1, 5);
    left->addWidget(box);
    lay->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    auto *deleteButton = new QPushButton(QStringLiteral("削除(&D)"), this);
    auto *deleteAllButton = new QPushButton(QStringLiteral("全削除(&X)"), this);
    grepButton = new QPushButton(QStringLiteral("&Grep..."), this);
    jumpButton = new QPushButton(QStringLiteral("定義位置(&T)"), this);
    for (QPushButton *b : {ok, cancel, deleteButton, deleteAllButton, grepButton, jumpButton}) {
        // Buttons in a dialog are auto-default by default and would take the Enter key when
        // focused; switching that off leaves Enter to OK.
        if (b != ok)
            b->setAutoDefault(false);
        right->addWidget(b);
    }
    for (QPushButton *b : {addButton, clearButton, editButton})
        b->setAutoDefault(false);
    right->addStretch(1);
    lay->addLayout(right);

    // This is the class's own accept, which writes the table, while cancel goes straight to
    // QDialog::reject.
    connect(ok, &QPushButton::clicked, this, &CDefineDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(addButton, &QPushButton::clicked, this, &CDefineDlg::onAdd);
    connect(clearButton, &QPushButton::clicked, this, &CDefineDlg::onClear);
    connect(editButton, &QPushButton::clicked, this, &CDefineDlg::loadSelection);
    connect(deleteButton, &QPushButton::clicked, this, &CDefineDlg::onDelete);
    connect(deleteAllButton, &QPushButton::clicked, this, &CDefineDlg::onDeleteAll);
    connect(grepButton, &QPushButton::clicked, this, &CDefineDlg::onGrep);
    connect(jumpButton, &QPushButton::clicked, this, &CDefineDlg::onJumpToDefinition);
    connect(list, &QTreeWidget::itemDoubleClicked, this, &CDefineDlg::loadSelection);
    connect(list, &QTreeWidget::itemSelectionChanged, this, &CDefineDlg::updateSelectionButtons);
    connect(list->header(), &QHeaderView::sectionClicked, this, &CDefineDlg::sortByColumn);
    // clicked comes only from the user, unlike toggled, so setChecked in onClear and loadSelection
    // doesn't write to a row. With m_edited at -1 topLevelItem returns null and nothing is
    // written.
    connect(defineCheck, &QCheckBox::clicked, this, [this](bool on) {
        if (QTreeWidgetItem *item = list->topLevelItem(m_edited))
            item->setText(ColDefine, on ? QStringLiteral("define") : QStringLiteral("undef"));
    });
    // textChanged also fires when code sets the text, which is why onClear and loadSelection
    // unbind the row before they touch the fields. An empty symbol can't be added.
    connect(symbolEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        addButton->setEnabled(!text.isEmpty());
        if (QTreeWidgetItem *item = list->topLevelItem(m_edited))
            item->setText(ColSymbol, text);
    });
    connect(valueEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (QTreeWidgetItem *item = list->topLevelItem(m_edited))
            item->setText(ColValue, text);
    });

    if (m_table) {
        QList<QTreeWidgetItem *> rows;
        for (auto it = m_table->entries().cbegin(); it != m_table->entries().cend(); ++it) {
            const SDefInfo &d = it.value();
            auto *item = new QTreeWidgetItem;
            item->setText(ColDefine, d.defined ? QStringLiteral("define") : QStringLiteral("undef"));
            item->setText(ColSymbol, it.key());
            // Kind 0 shows its number and kind 2 its text; for other kinds the cell stays empty,
            // which accept reads back as a define without a value.
            item->setText(ColValue, d.kind == 0 ? QString::number(d.value) : d.kind == 2 ? d.text : QString());
            rows << item;
        }
        list->addTopLevelItems(rows);
    }
    sortRows();
    // The symbol field starts empty without having sent textChanged, so the button has to be
    // disabled by hand.
    addButton->setEnabled(false);
    defineCheck->setChecked(true);
    updateSelectionButtons();
    resize(560, 360);
}

// Returns the topmost selected row as displayed, not the one clicked first, or -1 without a
// selection. Several rows can be selected, yet the actions built on this work on one.
int CDefineDlg::firstSelectedRow() const
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected())
            return i;
    return -1;
}

void CDefineDlg::updateSelectionButtons()
{
    const bool any = firstSelectedRow() >= 0;
    grepButton->setEnabled(any);
    jumpButton->setEnabled(any);
}

// Appends the fields as a new row at the end, outside the sort order, and scrolls to it. The row
// isn't bound to the fields, and an equal symbol already in the list is not looked for.
void CDefineDlg::onAdd()
{
    auto *item = new QTreeWidgetItem;
    item->setText(ColDefine, defineCheck->isChecked() ? QStringLiteral("define") : QStringLiteral("undef"));
    item->setText(ColSymbol, symbolEdit->text());
    item->setText(ColValue, valueEdit->text());
    list->addTopLevelItem(item);
    list->scrollToItem(item);
}

void CDefineDlg::onClear()
{
    // Unbinding comes first; otherwise clearing the fields would blank the row being edited.
    m_edited = -1;
    defineCheck->setChecked(true);
    symbolEdit->clear();
    valueEdit->clear();
}

void CDefineDlg::loadSelection()
{
    const int row = firstSelectedRow();
    if (row < 0)
        return;
    // The fields are filled before the row is bound to them, so that filling
    // them does not write back.
    m_edited = -1;
    const QTreeWidgetItem *item = list->topLevelItem(row);
    // Any text other than "define" unchecks the box, the same test accept uses.
    defineCheck->setChecked(item->text(ColDefine) == QLatin1String("define"));
    symbolEdit->setText(item->text(ColSymbol));
    valueEdit->setText(item->text(ColValue));
    // From here on, changes in the fields go straight into this row.
    m_edited = row;
}

void CDefineDlg::onDelete()
{
    const int row = firstSelectedRow();
    if (row < 0)
        return;
    // takeTopLevelItem hands over ownership, so the item has to be deleted here.
    delete list->takeTopLevelItem(row);
    // Keeps the binding on the same item: with row 4 bound, deleting row 1 makes it 3. Deleting
    // the bound row leaves the fields filled but bound to nothing.
    if (row == m_edited)
        m_edited = -1;
    else if (row < m_edited)
        --m_edited;
}

void CDefineDlg::onDeleteAll()
{
    const QString text = QStringLiteral("すべて削除しても後悔しませんか？");
    // A confirm function, when set, answers instead of the message box. In the box only Yes counts
    // as consent.
    const bool yes =
        confirm
            ? confirm(text)
            : QMessageBox::question(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)
                  == QMessageBox::Yes;
    if (!yes)
        return;
    // Only the list is emptied; the table keeps its entries until accept.
    list->clear();
    m_edited = -1;
}

// Remembers the action and the symbol of the first selected row, then closes the dialog for
// showDefineDialog to carry them out. It calls QDialog::accept and not the override, so the rows
// aren't written to the table although the result is Accepted.
void CDefineDlg::finishWithAction(EAction action)
{
    const int row = firstSelectedRow();
    if (row < 0)
        return;
    m_action = action;
    m_actionSymbol = list->topLevelItem(row)->text(ColSymbol);
    QDialog::accept();
}

void CDefineDlg::onGrep()
{
    finishWithAction(ActionGrep);
}

void CDefineDlg::onJumpToDefinition()
{
    finishWithAction(ActionJump);
}

// A click on the column already sorted reverses the order; another column starts ascending.
void CDefineDlg::sortByColumn(int column)
{
    if (column < 0 || column > ColValue)
        return;
    if (column == m_sortColumn) {
        m_ascending = !m_ascending;
    } else {
        m_sortColumn = column;
        m_ascending = true;
    }
    sortRows();
}

void CDefineDlg::sortRows()
{
    // The bound row is remembered as a pointer, since its index changes with the order. The
    // pointer stays valid because the items are taken out, not deleted.
    QTreeWidgetItem *edited = list->topLevelItem(m_edited);
    QList<QTreeWidgetItem *> rows;
    while (list->topLevelItemCount())
        rows << list->takeTopLevelItem(0);
    const int column = m_sortColumn;
    // The sort is stable and the comparison strict in both directions, so rows with equal keys
    // keep their relative order even when descending.
    std::stable_sort(rows.begin(), rows.end(), [&](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
        int r = 0;
        if (column == ColValue) {
            // Values compare as numbers, so 9 comes before 10; texts without a leading number
            // count as 0.
            const qint64 x = leadingNumber(a->text(column)), y = leadingNumber(b->text(column));
            r = x < y ? -1 : x > y ? 1 : 0;
        } else {
            // This comparison is case-sensitive: "B" sorts before "a".
            r = a->text(column).compare(b->text(column));
        }
        return m_ascending ? r < 0 : r > 0;
    });
    list->addTopLevelItems(rows);
    // Binds the fields to the same item at its new index, or to nothing if none was bound.
    m_edited = edited ? list->indexOfTopLevelItem(edited) : -1;
    list->header()->setSortIndicatorShown(true);
    list->header()->setSortIndicator(column, m_ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// Rebuilds the table from the rows, top to bottom. Clearing it first is what removes the symbols
// whose rows were deleted or renamed.
void CDefineDlg::accept()
{
    if (m_table) {
        m_table->clear();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = list->topLevelItem(i);
            const QString symbol = item->text(ColSymbol);
            const QString value = item->text(ColValue);
            // For a row that isn't "define" just the symbol is stored as undefined; its value text
            // is dropped.
            if (item->text(ColDefine) != QLatin1String("define")) {
                m_table->setDefined(symbol, false);
            } else if (value.isEmpty()) {
                // The empty case has to come before the test of value[0], which needs at least one
                // character.
                m_table->setDefined(symbol, true);
            } else if (value[0] >= u'0' && value[0] <= u'9') {
                // The first character alone decides the type: "42" is stored as the number 42,
                // while "-5" is stored as text because of its sign.
                m_table->setIntValue(symbol, decimalValue(value));
            } else {
                m_table->setTextValue(symbol, value);
            }
        }
    }
    QDialog::accept();
}

// The table is built on the first call, and later calls return the same object, so changes made
// through the reference last for the run of the program.
CSimpleDefineMap &editorDefineTable()
{
    static CSimpleDefineMap table;
    return table;
}

// One shared set of hooks, to be filled through the reference. An unset hook is skipped, or for
// run replaced by the dialog's own exec.
SDefineDialogHooks &defineDialogHooks()
{
    static SDefineDialogHooks hooks;
    return hooks;
}

// Returns true when the dialog was accepted, also through Grep or the jump; on cancel neither the
// project nor the settings are touched. A null project gives the title for the whole instance and
// leaves no project to mark.
bool showDefineDialog(CSimpleDefineMap *table, CProjectDoc *project, QWidget *parent)
{
    CDefineDlg dlg(table, project ? project->titleWithoutModifiedMark() : QString(), parent);
    const SDefineDialogHooks &h = defineDialogHooks();
    const int result = h.run ? h.run(dlg) : dlg.exec();
    if (result != QDialog::Accepted)
        return false;
    if (project)
        project->setModified(true);
    // Settings are reapplied before the grep or the jump starts, so these run with the table as it
    // now stands.
    if (h.reapplySettings)
        h.reapplySettings();
    // The dialog object is closed but still alive here, so its action and symbol can be read.
    // After a plain OK neither branch applies.
    if (dlg.action() == CDefineDlg::ActionGrep && h.openGrep)
        h.openGrep(dlg.actionSymbol());
    else if (dlg.action() == CDefineDlg::ActionJump && h.jumpToTag)
        h.jumpToTag(dlg.actionSymbol());
    return true;
}
