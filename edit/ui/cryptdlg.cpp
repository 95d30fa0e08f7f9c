/*
 * Asks for a password in one or two masked fields and holds the dialog open until the input
 * passes. The flag given to the constructor decides whether accept() checks anything; refusals go
 * through the replaceable complain function. The caller reads password() while the dialog still
 * exists, as the destructor empties both fields.
 */
#include "edit/ui/cryptdlg.h"

#include "engine/ui/dialogbuttons.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

CCryptDlg::CCryptDlg(bool confirm, QWidget *parent)
    : QDialog(parent), m_confirm(confirm), m_password(new QLineEdit(this)), m_confirmation(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("暗号化/復号化 ﾊﾟｽﾜｰﾄﾞ"));
    for (QLineEdit *e : {m_password, m_confirmation}) {
        e->setEchoMode(QLineEdit::Password);
        e->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    }
    m_confirmation->setEnabled(confirm);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("ﾊﾟｽﾜｰﾄﾞ（6文字以上）："), m_password);
    form->addRow(QStringLiteral("確認："), m_confirmation);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(okCancelButtons(this));
    complain = [this](const QString &text) { QMessageBox::warning(this, windowTitle(), text); };
}

CCryptDlg::~CCryptDlg()
{
    clearFields();
}

QString CCryptDlg::password() const
{
    return m_password->text();
}

void CCryptDlg::clearFields()
{
    m_password->clear();
    m_confirmation->clear();
}

// Returning without calling QDialog::accept() keeps the dialog open with the typed text in place.
// The length is counted in UTF-16 units.
void CCryptDlg::accept()
{
    if (m_confirm) {
        if (m_password->text().size() < 6) {
            complain(QStringLiteral("長さが６文字以上のパスワードを入力してください。"));
            return;
        }
        if (m_confirmation->text() != m_password->text()) {
            complain(QStringLiteral("確認の個所に同じパスワードを入力してください。"));
            return;
        }
    }
    QDialog::accept();
}
