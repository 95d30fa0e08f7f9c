/*
 * Shows a modal dialog for comparing the current document with another file and carries its
 * settings in public fields. The constructor builds the controls and gives them object names made
 * from their ids, by which control() finds them again. Callers set the fields and then call
 * exec(), which copies them into the controls, runs the dialog and copies the choices back if it
 * was accepted. After a cancel the fields keep their earlier values. The five check boxes are
 * handled by index, so the id table, the captions and the value list in exec() must keep the same
 * order.
 */
#include "search/ui/diffdlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const int kCheckIds[5] = {CDiffDlg::IdIgnoreCase,
                          CDiffDlg::IdIgnoreHeadTail,
                          CDiffDlg::IdIgnoreChange,
                          CDiffDlg::IdIgnoreBlanks,
                          CDiffDlg::IdOutput};

// For example 1018 gives "id1018". control() relies on the same spelling, so names set here and
// names looked up cannot drift apart.
QString idName(int id)
{
    return QStringLiteral("id%1").arg(id);
}

}  // namespace

CDiffDlg::CDiffDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("文書比較"));
    auto *layout = new QVBoxLayout(this);
    auto *names = new QGridLayout;
    m_current = new QLineEdit;
    m_current->setReadOnly(true);
    m_current->setObjectName(idName(IdCurrent));
    m_target = new QLineEdit;
    m_target->setObjectName(idName(IdTarget));
    m_target->setMinimumWidth(360);
    auto *browse = new QPushButton(QStringLiteral("参照(&R)..."));
    browse->setObjectName(idName(IdBrowse));
    // Push buttons in a dialog are auto-default, so with the focus here Enter would open the file
    // chooser instead of starting the comparison.
    browse->setAutoDefault(false);
    auto *currentLabel = new QLabel(QStringLiteral("現文書："));
    auto *targetLabel = new QLabel(QStringLiteral("比較相手(&d)："));
    // The buddy makes the label's shortcut key move the focus to the edit field.
    targetLabel->setBuddy(m_target);
    names->addWidget(currentLabel, 0, 0);
    names->addWidget(m_current, 0, 1, 1, 2);
    names->addWidget(targetLabel, 1, 0);
    names->addWidget(m_target, 1, 1);
    names->addWidget(browse, 1, 2);
    layout->addLayout(names);
    // Captions in the order of kCheckIds; the index ties each caption to its id and its field.
    const QString texts[5] = {
        QStringLiteral("半角英字大文字小文字同一視(&I)"),
        QStringLiteral("行頭・行末空白類を無視(&T)"),
        QStringLiteral("連続する空白類を同一視(&Q)"),
        QStringLiteral("空白類を無視(&S)"),
        QStringLiteral("比較結果をｱｳﾄﾌﾟｯﾄに出力(&O)"),
    };
    for (int i = 0; i < 5; ++i) {
        m_checks[i] = new QCheckBox(texts[i]);
        m_checks[i]->setObjectName(idName(kCheckIds[i]));
        layout->addWidget(m_checks[i]);
    }
    auto *group = new QGroupBox(QStringLiteral("diff 表示時編集(&E)"));
    auto *groupLayout = new QHBoxLayout(group);
    m_clear = new QRadioButton(QStringLiteral("比較結果をｸﾘｱ(&C)"));
    m_clear->setObjectName(idName(IdEditClear));
    m_reDiff = new QRadioButton(QStringLiteral("再文書比較(&X)"));
    m_reDiff->setObjectName(idName(IdEditReDiff));
    groupLayout->addWidget(m_clear);
    groupLayout->addWidget(m_reDiff);
    layout->addWidget(group);
    auto *buttons = new QDialogButtonBox;
    QPushButton *ok = buttons->addButton(QStringLiteral("文書比較"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("idok"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(QStringLiteral("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("idcancel"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The chooser opens at the path already typed. Cancelling it leaves that text as it was.
    connect(browse, &QPushButton::clicked, this, [this] {
        QFileDialog dlg(this, QStringLiteral("比較相手"), m_target->text(), QStringLiteral("* (*)"));
        dlg.setOption(QFileDialog::DontUseNativeDialog, true);
        dlg.setFileMode(QFileDialog::ExistingFile);
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
            m_target->setText(dlg.selectedFiles().front());
    });
}

// The accept button has a fixed name, so id 1 is mapped to it by hand. An id that names no control
// gives null.
QWidget *CDiffDlg::control(int id) const
{
    return findChild<QWidget *>(id == 1 ? QStringLiteral("idok") : idName(id));
}

// Reloads the controls from the fields on each call, so one dialog object can be run repeatedly
// with changed settings.
int CDiffDlg::exec()
{
    m_current->setText(currentName);
    m_target->setText(target);
    const bool values[5] = {ignoreCase, ignoreHeadTail, ignoreChange, ignoreBlanks, output};
    for (int i = 0; i < 5; ++i)
        m_checks[i]->setChecked(values[i]);
    // Only clear and compare again are offered; a third value stays unless
    // one of them is chosen.
    if (editAtDiff == 0 || editAtDiff == 1)
        (editAtDiff == 0 ? m_clear : m_reDiff)->setChecked(true);
    m_target->setFocus();
    // With the whole path selected, typing replaces the previous target at once.
    m_target->selectAll();
    const int result = QDialog::exec();
    // The current name is for display and is not read back.
    if (result == QDialog::Accepted) {
        target = m_target->text();
        ignoreCase = m_checks[0]->isChecked();
        ignoreHeadTail = m_checks[1]->isChecked();
        ignoreChange = m_checks[2]->isChecked();
        ignoreBlanks = m_checks[3]->isChecked();
        output = m_checks[4]->isChecked();
        // With neither radio button checked, editAtDiff is left alone; testing m_clear by itself
        // would turn that state into 1.
        if (m_clear->isChecked() || m_reDiff->isChecked())
            editAtDiff = m_clear->isChecked() ? 0 : 1;
    }
    return result;
}
