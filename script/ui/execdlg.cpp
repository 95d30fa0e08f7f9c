/*
 * Lets the user choose a command line from the history, type one or pick a file for it. The caller
 * sets the fields, exec loads them into the controls each time it runs, and accept writes the
 * command text and the step choice back; cancelling leaves both untouched. A picked file replaces
 * the whole line.
 */
#include "script/ui/execdlg.h"

#include "engine/historylist.h"
#include "engine/ui/filechooser.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CExecDlg::CExecDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("外部ｺﾏﾝﾄﾞ実行"));
    auto *grid = new QGridLayout(this);
    auto *label = new QLabel(QStringLiteral("ｺﾏﾝﾄﾞ(&C)："), this);
    m_command = new QComboBox(this);
    m_command->setObjectName(QStringLiteral("command"));
    m_command->setEditable(true);
    // The box does not add typed text to its own list; exec refills the list from history.
    m_command->setInsertPolicy(QComboBox::NoInsert);
    m_command->setMinimumWidth(360);
    m_command->view()->setMinimumWidth(400);
    label->setBuddy(m_command);
    auto *browseButton = new QPushButton(QStringLiteral("参照..."), this);
    browseButton->setAutoDefault(false);
    connect(browseButton, &QPushButton::clicked, this, &CExecDlg::browse);
    m_step = new QCheckBox(QStringLiteral("ｽﾃｯﾌﾟ実行(&S)"), this);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_command, 0, 1);
    grid->addWidget(browseButton, 0, 2);
    grid->addWidget(m_step, 1, 1, 1, 2);
    grid->addWidget(buttons, 2, 0, 1, 3);
}

int CExecDlg::exec()
{
    if (scriptMode)
        setWindowTitle(QStringLiteral("ｽｸﾘﾌﾟﾄﾌｧｲﾙ実行"));
    m_command->clear();
    if (history)
        m_command->addItems(history->entries());
    // An empty commandText falls back to the history's entry 0. This comes after addItems, which
    // may itself put text into the edit line.
    m_command->setEditText(commandText.isEmpty() && history ? history->getAt(0) : commandText);
    m_step->setChecked(step != 0);
    m_step->setEnabled(scriptMode);
    m_command->setFocus();
    m_command->lineEdit()->selectAll();
    return QDialog::exec();
}

void CExecDlg::accept()
{
    commandText = m_command->currentText();
    // Outside script mode the box is disabled and step comes back as 0, whatever it was before.
    step = m_step->isEnabled() && m_step->isChecked() ? 1 : 0;
    QDialog::accept();
}

QString CExecDlg::pathForCommand(const QString &path)
{
    // The path my dir/a.zns gains quotes, without which splitScriptCommandLine would read it as
    // two words.
    return path.contains(u' ') ? u'"' + path + u'"' : path;
}

void CExecDlg::browse()
{
    QString path;
    if (chooseFile(path, defaultExtension, initialFolder, this) && !path.isEmpty())
        m_command->setEditText(pathForCommand(path));
}
