/*
 * Presents a crash to the user and collects what may be sent with the report. The constructor
 * keeps a copy of the given values and fills the widgets from them, with the details in read-only
 * fields. values() starts from that copy and replaces just the parts the user can edit, so the
 * details come back unchanged. The dialog itself stores and sends nothing: its result says whether
 * to send, and the caller then takes values().
 */
#include "online/ui/crashdlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A line edit rather than a label lets the user select and copy the text. The cursor goes to the
// start so that a long path or history shows its beginning. The field is created without a parent
// and gets one from the layout it is added to.
QLineEdit *readOnlyField(const QString &text, const QString &name)
{
    auto *e = new QLineEdit(text);
    e->setReadOnly(true);
    e->setObjectName(name);
    e->setCursorPosition(0);
    return e;
}

}  // namespace

// The crash file path decides the text. Without one, an interval of 10 says that the last
// automatic save (every 10 minutes) or the last save remains; 0 mentions the last save alone. Both
// of these end with the line about the log.
QString crashSavedText(const SCrashDialogValues &values)
{
    if (!values.details.crashFile.isEmpty())
        return QStringLiteral("編集中のファイル＆ログを以下に保存しました。");
    const QString kept = values.autoSaveMinutes > 0
                             ? QStringLiteral("各ファイルには最後の自動保存（%1 分ごと）または最後の保存の内容が"
                                              "残っています。")
                                   .arg(values.autoSaveMinutes)
                             : QStringLiteral("各ファイルには最後に保存した内容が残っています。");
    return QStringLiteral("編集中のファイルは保存できませんでした。") + kept
           + QStringLiteral("\nログを以下に保存しました。");
}

CCrashDlg::CCrashDlg(const SCrashDialogValues &values, QWidget *parent) : QDialog(parent), m_values(values)
{
    setWindowTitle(QStringLiteral("クラッシュ ダイアログ"));
    // Installed on the dialog from the start, so each widget added below becomes the dialog's
    // child and is deleted with it.
    auto *top = new QVBoxLayout(this);
    top->addWidget(new QLabel(QStringLiteral("不幸にして Zuno がクラッシュしました m(_ _)m")));
    auto *saved = new QLabel(crashSavedText(values));
    saved->setObjectName(QStringLiteral("savedText"));
    saved->setWordWrap(true);
    top->addWidget(saved);
    // Tests the same field as crashSavedText, which keeps the sentence above and the presence of
    // this row in step.
    if (!values.details.crashFile.isEmpty())
        top->addWidget(readOnlyField(values.details.crashFile, QStringLiteral("crashFile")));
    top->addWidget(readOnlyField(values.details.logFile, QStringLiteral("logFile")));
    top->addWidget(new QLabel(QStringLiteral("品質向上のため、Zunoのクラッシュ情報の収集への協力をお願いします")));
    top->addWidget(
        new QLabel(QStringLiteral("【送信】を押した場合、クラッシュしたことが Zuno web site に伝えられます")));
    top->addWidget(new QLabel(QStringLiteral("※ 送信された個人情報はいっさい外部には公表しません")));

    m_sendNameMail = new QCheckBox(QStringLiteral("ﾕｰｻﾞ名・ﾒｰﾙｱﾄﾞﾚｽを送信 (&S)"));
    m_sendNameMail->setChecked(values.sendNameMail);
    top->addWidget(m_sendNameMail);
    auto *form = new QFormLayout;
    m_userName = new QLineEdit(values.userName);
    m_userMail = new QLineEdit(values.userMail);
    form->addRow(QStringLiteral("ﾕｰｻﾞ名："), m_userName);
    form->addRow(QStringLiteral("ﾒｰﾙｱﾄﾞﾚｽ："), m_userMail);
    form->addRow(QStringLiteral("OS version："), readOnlyField(values.details.osVersion, QStringLiteral("os")));
    form->addRow(QStringLiteral("crash addr："), readOnlyField(values.details.address, QStringLiteral("address")));
    form->addRow(QStringLiteral("exception code："),
                 readOnlyField(values.details.exceptionCode, QStringLiteral("exceptionCode")));
    form->addRow(QStringLiteral("ｺﾏﾝﾄﾞ実行履歴："),
                 readOnlyField(values.details.commandHistory, QStringLiteral("commandHistory")));
    top->addLayout(form);

    auto *describe =
        new QLabel(QStringLiteral("どのような操作を行ったらクラッシュしたかを、以下に記述してください(&D)："));
    m_description = new QPlainTextEdit(values.description);
    m_description->setObjectName(QStringLiteral("description"));
    // The &D in the label works as a shortcut only through its buddy, to which it moves the focus.
    describe->setBuddy(m_description);
    top->addWidget(describe);
    top->addWidget(m_description);
    auto *calls = new QFormLayout;
    calls->addRow(QStringLiteral("func call hist："),
                  readOnlyField(values.details.callHistory, QStringLiteral("callHistory")));
    top->addLayout(calls);

    auto *buttons = new QDialogButtonBox;
    // The roles tie the buttons to the signals below: the first ends the dialog as accepted, the
    // second as rejected.
    buttons->addButton(QStringLiteral("送信"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    top->addWidget(buttons);
    m_description->setFocus();
}

// Reads the widgets directly, so it also works after the dialog has closed, as long as the object
// exists. Name and mail are returned whatever the checkbox says, with its state beside them.
SCrashDialogValues CCrashDlg::values() const
{
    SCrashDialogValues v = m_values;
    v.sendNameMail = m_sendNameMail->isChecked();
    v.userName = m_userName->text();
    v.userMail = m_userMail->text();
    v.description = m_description->toPlainText();
    return v;
}
