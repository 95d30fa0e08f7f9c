/*
 * Asks whether to install an offered build, or which build to install. The caller fills the public
 * fields and then calls exec, which copies them into the widgets before the dialog is shown;
 * setting a field later doesn't reach the screen. The choice comes back as the result code, with
 * the build text in its field. The callbacks of the first dialog are optional and run while it is
 * still open.
 */
#include "online/ui/updatedialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CAutoUpdateDlg::CAutoUpdateDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("自動更新"));
    auto *col = new QVBoxLayout(this);
    col->addWidget(new QLabel(QStringLiteral("以下のビルドがリリースされています。"), this));
    m_version = new QLineEdit(this);
    m_version->setReadOnly(true);
    m_version->setAlignment(Qt::AlignCenter);
    m_version->setObjectName(QStringLiteral("1126"));
    col->addWidget(m_version);
    col->addWidget(new QLabel(QStringLiteral("自動更新を行いますか？"), this));
    col->addSpacing(8);
    col->addWidget(new QLabel(QStringLiteral("※ Zuno 起動時の自動リリースチェックを行いたくない場合は、\n"
                                             "　　以下のチェックを外してください。"),
                              this));
    m_check = new QCheckBox(QStringLiteral("起動時に自動リリースチェック(&C)"), this);
    m_check->setObjectName(QStringLiteral("1128"));
    col->addWidget(m_check);

    auto *row = new QHBoxLayout;
    m_update = new QPushButton(QStringLiteral("自動更新(&A)"), this);
    m_update->setDefault(true);
    m_page = new QPushButton(QStringLiteral("&DLページ表示"), this);
    m_page->setObjectName(QStringLiteral("1125"));
    auto *cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    row->addStretch();
    row->addWidget(m_update);
    row->addWidget(m_page);
    row->addWidget(cancel);
    col->addLayout(row);

    connect(m_update, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Opening the page doesn't close the dialog, so the update can still be accepted or cancelled
    // afterwards.
    connect(m_page, &QPushButton::clicked, this, [this] {
        if (openDownloadPage)
            openDownloadPage();
    });
    // Uses clicked, which setChecked doesn't emit: the preset in exec therefore doesn't report a
    // change that the user never made.
    connect(m_check, &QCheckBox::clicked, this, [this](bool checked) {
        autoCheck = checked ? 1 : 0;
        if (autoCheckChanged)
            autoCheckChanged(checked);
    });
}

int CAutoUpdateDlg::exec()
{
    m_version->setText(version);
    m_check->setChecked(autoCheck != 0);
    return QDialog::exec();
}

CUPGradeDlg::CUPGradeDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("指定ビルドへ自動更新"));
    auto *col = new QVBoxLayout(this);
    col->addWidget(new QLabel(QStringLiteral("自動更新したいバージョン・ビルド番号を指定してください。"), this));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("1126"));
    col->addWidget(m_edit);
    auto *row = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    col->addLayout(row);
    // The text is taken over on OK alone, and before accept ends exec, so the caller finds it
    // ready. An empty text is accepted too.
    connect(ok, &QPushButton::clicked, this, [this] {
        build = m_edit->text();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int CUPGradeDlg::exec()
{
    m_edit->setText(build);
    // With the whole text selected, typing replaces the suggested build.
    m_edit->selectAll();
    return QDialog::exec();
}
