#include "script/ui/regscriptdlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CRegScriptDlg::CRegScriptDlg(QWidget *parent) : QDialog(parent)
{
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("ﾀｲﾄﾙ"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("ｽｸﾘﾌﾟﾄ (先頭が # なら vi コマンド)"), this), 0, 2);
    for (int i = 0; i < 10; ++i) {
        grid->addWidget(new QLabel(QString::number((i + 1) % 10), this), i + 1, 0);
        m_titles[i] = new QLineEdit(this);
        m_commands[i] = new QLineEdit(this);
        m_commands[i]->setMinimumWidth(300);
        grid->addWidget(m_titles[i], i + 1, 1);
        grid->addWidget(m_commands[i], i + 1, 2);
    }
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, 11, 0, 1, 3);
}

int CRegScriptDlg::exec()
{
    setWindowTitle(perType ? QStringLiteral("タイプ別スクリプト登録 - %1").arg(typeName)
                           : QStringLiteral("スクリプト登録"));
    for (int i = 0; i < 10; ++i) {
        m_titles[i]->setText(titles.value(i));
        m_commands[i]->setText(commands.value(i));
    }
    return QDialog::exec();
}

void CRegScriptDlg::accept()
{
    titles.clear();
    commands.clear();
    for (int i = 0; i < 10; ++i) {
        titles.append(m_titles[i]->text());
        commands.append(m_commands[i]->text());
    }
    QDialog::accept();
}
