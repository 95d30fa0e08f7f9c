/*
 * Asks for a shell command line and for how it meets the view: whether its output is inserted and
 * whether the selection is passed to it. The caller fills the public fields, exec copies them into
 * the controls and accept copies the controls back, so a cancelled dialog leaves the fields as
 * they were. A file picked with the browse button goes into the line at the cursor, after
 * pathForCommand has made it fit for the shell and the placeholder expansion.
 */
#include "script/ui/cmdexecdlg.h"

#include "script/shellmacros.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

CCmdExecDlg::CCmdExecDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("外部ｺﾏﾝﾄﾞ実行"));
    auto *grid = new QGridLayout(this);
    auto *label = new QLabel(QStringLiteral("ｺﾏﾝﾄﾞ(&C)："), this);
    m_edit = new QLineEdit(this);
    m_edit->setMinimumWidth(360);
    label->setBuddy(m_edit);
    auto *browseButton = new QPushButton(QStringLiteral("...(&R)"), this);
    // Keeps Enter for the default button even while this one has the focus.
    browseButton->setAutoDefault(false);
    connect(browseButton, &QPushButton::clicked, this, &CCmdExecDlg::browse);
    m_insert = new QCheckBox(QStringLiteral("ｺﾏﾝﾄ実行結果をﾋﾞｭｰに挿入(&O)"), this);
    m_pass = new QCheckBox(QStringLiteral("選択範囲文字列をｺﾏﾝﾄﾞに渡す(&A)"), this);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("実行"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_edit, 0, 1);
    grid->addWidget(browseButton, 0, 2);
    grid->addWidget(m_insert, 1, 1, 1, 2);
    grid->addWidget(m_pass, 2, 1, 1, 2);
    grid->addWidget(buttons, 3, 0, 1, 3);
}

int CCmdExecDlg::exec()
{
    m_edit->setText(command);
    m_insert->setChecked(insertResult);
    m_pass->setChecked(passSelection);
    m_pass->setEnabled(viewAvailable && selectionExists);
    m_insert->setEnabled(viewAvailable);
    m_edit->setFocus();
    return QDialog::exec();
}

void CCmdExecDlg::accept()
{
    command = m_edit->text();
    // A disabled box counts as off, although it may still show the check that exec gave it.
    insertResult = m_insert->isEnabled() && m_insert->isChecked();
    passSelection = m_pass->isEnabled() && m_pass->isChecked();
    QDialog::accept();
}

// The test for quoting looks at the path before the doubling: a#b is not plain, so it is quoted
// first and its # doubled afterwards.
QString CCmdExecDlg::pathForCommand(const QString &path)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+,:=@-]+$"));
    QString out = plain.match(path).hasMatch() ? path : shellQuoted(path);
    // The line's placeholders are expanded before it runs: the path's own
    // '%', '#' and '&' are doubled so that they stay themselves.
    out.replace(u'%', QStringLiteral("%%")).replace(u'#', QStringLiteral("##")).replace(u'&', QStringLiteral("&&"));
    return out;
}

void CCmdExecDlg::browse()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("ファイルを開く"));
    if (!path.isEmpty())
        m_edit->insert(pathForCommand(path));
}
