#include "edit/ui/editdialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QDialogButtonBox *okCancel(QDialog *dlg)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dlg);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("ｷｬﾝｾﾙ"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    return buttons;
}

}  // namespace

CInputBegEndDlg::CInputBegEndDlg(QWidget *parent)
    : QDialog(parent), m_begin(new QLineEdit(this)), m_end(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("行頭・行末文字列挿入"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("行頭(&B)："), m_begin);
    form->addRow(QStringLiteral("行末(&E)："), m_end);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(okCancel(this));
}

QString CInputBegEndDlg::beginText() const
{
    return m_begin->text();
}

QString CInputBegEndDlg::endText() const
{
    return m_end->text();
}
