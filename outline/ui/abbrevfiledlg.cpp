// The abbreviation file dialog.

#include "outline/ui/abbrevfiledlg.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Every widget gets the dialog as its parent, directly or through the layout, so Qt deletes them
// with it.
CAbbrevFileDlg::CAbbrevFileDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("短縮入力ファイル"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("短縮入力ファイルを指定してください。"), this));
    auto *row = new QHBoxLayout;
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edit1127"));
    auto *browseButton = new QPushButton(QStringLiteral("参照(&R)..."), this);
    browseButton->setObjectName(QStringLiteral("button1046"));
    row->addWidget(m_edit, 1);
    row->addWidget(browseButton);
    layout->addLayout(row);
    layout->addWidget(
        new QLabel(QStringLiteral("※ 相対パスを指定した場合、zuno.exe ディレクトリからの相対パスとなります。"), this));
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QDialogButtonBox::Ok);
    buttons->addButton(QStringLiteral("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    // accept is virtual, so OK reaches the override below, which stores the text before the dialog
    // closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browseButton, &QPushButton::clicked, this, &CAbbrevFileDlg::browse);
}

int CAbbrevFileDlg::exec()
{
    // The edit is refilled on every run, so a dialog used again shows the current fileName.
    m_edit->setText(fileName);
    return QDialog::exec();
}

void CAbbrevFileDlg::accept()
{
    // Must be stored before the base call ends the dialog, since the caller reads fileName once
    // exec returns.
    fileName = m_edit->text();
    QDialog::accept();
}

void CAbbrevFileDlg::browse()
{
    // A save dialog lets the user name a file that does not exist yet; as nothing is written here,
    // the overwrite question is turned off.
    const QString path = QFileDialog::getSaveFileName(
        this, QString(), m_edit->text(), QString(), nullptr, QFileDialog::DontConfirmOverwrite);
    // An empty path means the user cancelled, so the edit keeps its text.
    if (path.isEmpty())
        return;
    fileName = path;
    m_edit->setText(fileName);
}
