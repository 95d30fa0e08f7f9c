// The question about a file another process holds.
#include "handover/ui/dupopendlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Asks what to do about a file that another process holds and returns the choice as the dialog's
// result. Two buttons map straight to accept() and reject(); the third calls closeOther and then
// rejects, so the caller sees the same result as for opening here. Esc rejects as well, as in any
// QDialog.
CDupOpenDlg::CDupOpenDlg(const QString &path, std::function<void()> closeOther, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("重複ｵｰﾌﾟﾝ"));
    auto *layout = new QVBoxLayout(this);
    auto *pathLabel = new QLabel(path);
    pathLabel->setObjectName(QStringLiteral("path1017"));
    pathLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(pathLabel);
    layout->addWidget(new QLabel(QStringLiteral("は他のｲﾝｽﾀﾝｽがｵｰﾌﾟﾝしています。")));
    auto *buttons = new QHBoxLayout;
    auto *activate = new QPushButton(QStringLiteral("ｵｰﾌﾟﾝしているｲﾝｽﾀﾝｽをｱｸﾃｨﾌﾞ"));
    auto *closeThere = new QPushButton(QStringLiteral("他ｲﾝｽﾀﾝｽの文書をｸﾛｰｽﾞ(&C)"));
    auto *openHere = new QPushButton(QStringLiteral("気にせずにｵｰﾌﾟﾝ(Esc)"));
    activate->setObjectName(QStringLiteral("idok"));
    closeThere->setObjectName(QStringLiteral("id1104"));
    openHere->setObjectName(QStringLiteral("idcancel"));
    activate->setDefault(true);
    buttons->addWidget(activate);
    buttons->addWidget(closeThere);
    buttons->addWidget(openHere);
    layout->addLayout(buttons);
    connect(activate, &QPushButton::clicked, this, &QDialog::accept);
    connect(openHere, &QPushButton::clicked, this, &QDialog::reject);
    connect(closeThere, &QPushButton::clicked, this, [this, closeOther] {
        // An empty std::function would throw when called. The callback runs before reject(), so
        // the close request has been made by the time the caller gets the result.
        if (closeOther)
            closeOther();
        reject();
    });
}
