/*
 * Both dialogs take their input through public fields that exec reads before the modal loop
 * starts, and accept writes the answer into the same object, so a caller sets the fields, runs
 * exec and reads them back. Cancelling leaves the answer fields as they were. CMarkDlg2 rebuilds
 * its rows at each exec from the view's marks and the engine's program-wide tables.
 */
#include "edit/ui/markdlg.h"

#include "engine/ui/dialogbuttons.h"
#include "engine/enginetext.h"
#include "engine/marks.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

CMarkDlg::CMarkDlg(QWidget *parent) : QDialog(parent), m_combo(new QComboBox(this))
{
    setWindowTitle(QStringLiteral("マーク"));
    m_combo->setEditable(true);
    for (char16_t c = u'a'; c <= u'z'; ++c)
        m_combo->addItem(QString(QChar(c)));
    // Adding the first item to an empty combo box selects it; -1 undoes that, so the field starts
    // blank.
    m_combo->setCurrentIndex(-1);
    auto *label = new QLabel(QStringLiteral("&a-z を指定してください："), this);
    label->setBuddy(m_combo);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_combo);
    layout->addWidget(okCancelButtons(this));
}

int CMarkDlg::exec()
{
    // Any other value, 0 included, leaves the combo as it stands; 'c' selects index 2.
    if (initialLetter >= 'a' && initialLetter <= 'z')
        m_combo->setCurrentIndex(initialLetter - 'a');
    return QDialog::exec();
}

void CMarkDlg::accept()
{
    // The combo is editable, so this can be text other than a listed letter, or empty.
    markText = m_combo->currentText();
    QDialog::accept();
}

CMarkDlg2::CMarkDlg2(QWidget *parent)
    : QDialog(parent), m_list(new QTreeWidget(this)),
      m_position(new QRadioButton(QStringLiteral("マーク位置へジャンプ(&P)"), this)),
      m_line(new QRadioButton(QStringLiteral("マーク行へジャンプ(&L)"), this))
{
    setWindowTitle(QStringLiteral("マーク 位置・行 へジャンプ"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setHeaderLabels(
        {QStringLiteral("mk"), QStringLiteral("line"), QStringLiteral("offset"), QStringLiteral("file/title")});
    m_list->setColumnWidth(0, 32);
    m_list->setColumnWidth(1, 48);
    m_list->setColumnWidth(2, 48);
    m_list->setColumnWidth(3, 400);
    m_list->headerItem()->setTextAlignment(1, Qt::AlignRight);
    m_list->headerItem()->setTextAlignment(2, Qt::AlignRight);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
    auto *radios = new QHBoxLayout;
    radios->addWidget(m_position);
    radios->addWidget(m_line);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(radios);
    layout->addWidget(okCancelButtons(this));
    resize(600, 360);
}

void CMarkDlg2::fillList()
{
    m_list->clear();
    auto addRow = [this](const QString &mark, const STextPos &pos, const QString &file) {
        auto *item = new QTreeWidgetItem(m_list, {mark, QString::number(pos.line), QString::number(pos.offset), file});
        item->setTextAlignment(1, Qt::AlignRight);
        item->setTextAlignment(2, Qt::AlignRight);
    };
    // A line above 0 means the slot is set. Slot 2 is listed as c for the view, as C for the
    // program-wide marks and as 3 for the history, so case or digit tells the three sources apart.
    if (view)
        for (int i = 0; i < 26; ++i)
            if (view->marks()[size_t(i)].line > 0)
                addRow(QString(QChar(char16_t(u'a' + i))), view->marks()[size_t(i)], viewFileText);
    for (int i = 0; i < GlobalMarkCount; ++i)
        if (const SMarkEntry *e = getGlobalMark(i); e && e->pos.line > 0)
            addRow(QString(QChar(char16_t(u'A' + i))), e->pos, e->path);
    for (int i = 0; i < 9; ++i)
        if (const SMarkEntry *e = getPositionHistoryEntry(i); e && e->pos.line > 0)
            addRow(QString(QChar(char16_t(u'1' + i))), e->pos, e->path);
    // With a row preselected, OK without a click returns the first mark; an empty list has no item
    // 0.
    if (QTreeWidgetItem *first = m_list->topLevelItem(0))
        m_list->setCurrentItem(first);
}

int CMarkDlg2::exec()
{
    fillList();
    m_position->setChecked(jumpMode == 0);
    m_line->setChecked(jumpMode == 1);
    m_list->setFocus();
    return QDialog::exec();
}

void CMarkDlg2::accept()
{
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    if (!selected.isEmpty())
        markText = selected.first()->text(0);
    // Neither button checked gives -1, the value for which exec checks neither.
    jumpMode = m_position->isChecked() ? 0 : m_line->isChecked() ? 1 : -1;
    QDialog::accept();
}
