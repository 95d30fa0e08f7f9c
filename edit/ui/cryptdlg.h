#pragma once
// The password dialog of text encryption ("暗号化/復号化 ﾊﾟｽﾜｰﾄﾞ"): a masked
// password and, when encrypting, a masked confirmation. Encrypting asks for
// at least six characters and an equal confirmation; decrypting accepts
// any password.

#include <QDialog>
#include <functional>

class QLineEdit;

class CCryptDlg : public QDialog {
    Q_OBJECT
public:
    // confirm: true for encryption (the confirmation field is enabled).
    explicit CCryptDlg(bool confirm, QWidget *parent = nullptr);
    ~CCryptDlg() override;

    // The password typed (the caller wipes its copy after use).
    QString password() const;
    // Both fields are emptied.
    void clearFields();
    // Where the dialog's complaints go (default: a message box).
    std::function<void(const QString &)> complain;

    QLineEdit *passwordEdit() const { return m_password; }
    QLineEdit *confirmationEdit() const { return m_confirmation; }

    void accept() override;  // OnOK

private:
    bool m_confirm;
    QLineEdit *m_password;
    QLineEdit *m_confirmation;
};
