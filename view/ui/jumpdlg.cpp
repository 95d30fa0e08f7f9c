/*
 * Builds the line-jump dialog and moves its values between the public fields and the controls. The
 * caller fills line and mode, runs exec, which shows them, and reads them again after acceptance.
 * Input that is no number keeps the dialog open and leaves both fields unchanged.
 */
#include "view/ui/jumpdlg.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

CJumpDlg::CJumpDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("行番号ジャンプ"));
    auto *label = new QLabel(QStringLiteral("行番号(&N)："), this);
    m_edit = new QLineEdit(this);
    m_edit->setAlignment(Qt::AlignRight);
    // Digits only, as the edit of a number field takes them.
    m_edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_edit));
    label->setBuddy(m_edit);
    auto *group = new QGroupBox(QStringLiteral("指定"), this);
    m_layout = new QRadioButton(QStringLiteral("ﾚｲｱｳﾄ(&L)"), group);
    m_logical = new QRadioButton(QStringLiteral("論理(&G)"), group);
    auto *buttons = new QButtonGroup(this);
    buttons->addButton(m_layout, 0);
    buttons->addButton(m_logical, 1);
    auto *gl = new QHBoxLayout(group);
    gl->addWidget(m_layout);
    gl->addWidget(m_logical);
    auto *box = new QDialogButtonBox(this);
    box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    box->addButton(QStringLiteral("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);
    // Goes to this class's accept, so OK checks the number before the dialog closes.
    connect(box, &QDialogButtonBox::accepted, this, &CJumpDlg::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CJumpDlg::reject);
    auto *grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_edit, 0, 1);
    grid->addWidget(group, 1, 0, 1, 2);
    grid->addWidget(box, 0, 2, 2, 1);
}

int CJumpDlg::exec()
{
    // Loaded on each run, not in the constructor, so a caller can set the fields after creating
    // the dialog; the selected text is replaced by the first digit typed.
    m_edit->setText(QString::number(line));
    m_edit->selectAll();
    m_layout->setChecked(mode == 0);
    m_logical->setChecked(mode == 1);
    m_edit->setFocus();
    return QDialog::exec();
}

void CJumpDlg::accept()
{
    bool ok = false;
    const int n = m_edit->text().trimmed().toInt(&ok, 10);
    // The validator lets empty text and overlong numbers through: an empty edit or 2147483648, one
    // above the int range, fails here.
    if (!ok) {
        const QString text = QStringLiteral("整数を入力してください。");
        if (messageHook)
            messageHook(this, text);
        else
            QMessageBox::warning(this, windowTitle(), text);
        m_edit->setFocus();
        m_edit->selectAll();
        return;
    }
    line = n;
    mode = m_layout->isChecked() ? 0 : m_logical->isChecked() ? 1 : -1;
    QDialog::accept();
}
