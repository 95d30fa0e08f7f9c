/*
 * Builds the message board window and runs its two exchanges with the web service, fetching the
 * list and posting a message. The constructor only lays out and connects the widgets, so the list
 * stays empty until loadMessages() is called. A successful post goes on to loadMessages(), which
 * makes the new state of the board visible. Both paths check the reply before they touch a widget,
 * so a failed exchange costs the user neither the rows nor the typed text.
 */
#include "online/ui/bbsdlg.h"

#include "online/releasecheck.h"
#include "online/webexchange.h"
#include "online/ui/hotstatic.h"
#include "online/ui/webserviceui.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

CBBS1Dlg::CBBS1Dlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("1行掲示板"));
    setMinimumSize(440, 340);
    resize(760, 420);
    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setHeaderLabels(
        {QStringLiteral("#"), QStringLiteral("date time"), QStringLiteral("by"), QStringLiteral("message")});
    m_list->headerItem()->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
    const int widths[] = {32, 120, 100, 640};
    for (int i = 0; i < 4; ++i)
        m_list->setColumnWidth(i, widths[i]);

    m_nickname = new QLineEdit(webNickname(), this);
    m_message = new QLineEdit(this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("ﾆｯｸﾈｰﾑ(&N)："), m_nickname);
    form->addRow(QStringLiteral("ﾒｯｾｰｼﾞ(&M)："), m_message);

    auto *notice = new QLabel(
        QStringLiteral("※注意：ここで問題レポートは受け付けていません。以下のURLの方にお願いします。"), this);
    // The report address is built on the configured service host. Without a usable host it is an
    // empty string: the link then shows nothing, and a click on it merely beeps.
    QUrl base;
    parseWebServiceBase(webServiceHostSetting(), base);
    const QString report = base.isValid() && !base.host().isEmpty()
                               ? base.toString() + QStringLiteral("/SPR/SPR.phtml?project=Zuno401")
                               : QString();
    m_link = new CHotStatic(report, this);
    m_link->setUrl(report);

    m_post = new QPushButton(QStringLiteral("投稿(&P)"), this);
    m_reload = new QPushButton(QStringLiteral("更新(&U)"), this);
    m_delete = new QPushButton(QStringLiteral("削除"), this);
    m_close = new QPushButton(QStringLiteral("閉じる"), this);
    m_delete->setEnabled(false);
    // As the default button it also answers Enter typed in the nickname or message field.
    m_post->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {m_post, m_reload, m_delete, m_close})
        buttons->addWidget(b);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(notice);
    layout->addWidget(m_link);
    layout->addWidget(m_list, 1);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(m_post, &QPushButton::clicked, this, &CBBS1Dlg::onPost);
    connect(m_reload, &QPushButton::clicked, this, &CBBS1Dlg::loadMessages);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

CBBS1Dlg::~CBBS1Dlg() = default;

// Rows are cleared only once a good reply is in hand. A good reply that yields no messages does
// empty the list.
void CBBS1Dlg::loadMessages()
{
    const SServiceReply reply = runWebServiceUi(this, messageListRequest(webServiceVersionText()), false);
    if (!reply.ok())
        return;  // the list stays as it was
    m_list->clear();
    for (const SBoardMessage &m : parseBoardMessages(replyLines(reply.body))) {
        // Constructing the item with the list as parent appends it and gives the list ownership,
        // so clear() deletes it at the next load.
        auto *item = new QTreeWidgetItem(m_list, {m.number, m.dateTime, m.by, m.message});
        item->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
    }
}

void CBBS1Dlg::onPost()
{
    // The check is for empty text only, so a single space counts as input. The mail address sent
    // along comes from webUserMail(), not from a field of this dialog.
    const QString nickname = m_nickname->text();
    const QString message = m_message->text();
    if (nickname.isEmpty() || message.isEmpty()) {
        showWebServiceMessage(this, QStringLiteral("ニックネームまたはメッセージが入力されていません。"));
        return;
    }
    const SServiceReply reply = runWebServiceUi(this, messagePostRequest(nickname, webUserMail(), message));
    if (!postAccepted(this, reply))
        return;  // the message stays for another try
    // The message is cleared even if this reload fails, because the post itself was accepted. The
    // nickname stays for the next message.
    loadMessages();
    m_message->clear();
}
