/*
 * Puts web requests, their failures and yes/no questions before the user on behalf of the service
 * windows. runWebServiceUi() shows the message that comes with the reply, and a caller that posts
 * passes the reply on to postAccepted(), which adds the box for a refused status. When a hook is
 * set, it takes the place of the box.
 */
#include "online/ui/webserviceui.h"

#include "online/webexchange.h"
#include "online/programinfo.h"

#include <QApplication>
#include <QMessageBox>

std::function<void(QWidget *, const QString &)> webServiceMessageHook;
std::function<bool(QWidget *, const QString &)> webServiceQuestionHook;

SServiceReply runWebServiceUi(QWidget *parent, const SWebRequest &request, bool waitCursor)
{
    QUrl base;
    parseWebServiceBase(webServiceHostSetting(), base);  // an unusable base is unreachable
    CWebExchange web(base);
    if (waitCursor)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    SServiceReply reply = runWebService(web, request);
    // Restored before the message box opens, so that the box does not appear under the wait
    // cursor. Override cursors are stacked, so each set needs its restore.
    if (waitCursor)
        QApplication::restoreOverrideCursor();
    showWebServiceMessage(parent, reply.message);
    return reply;
}

void showWebServiceMessage(QWidget *parent, const QString &text)
{
    if (text.isEmpty())
        return;
    if (webServiceMessageHook) {
        webServiceMessageHook(parent, text);
        return;
    }
    QMessageBox::information(parent, QStringLiteral("Zuno"), text);
}

bool postAccepted(QWidget *parent, const SServiceReply &reply)
{
    if (reply.ok())
        return true;
    // An unreached host is skipped here because runWebServiceUi() has already shown its message.
    if (reply.reached && reply.status != 0)
        showWebServiceMessage(
            parent, QStringLiteral("サーバが投稿を受け付けませんでした（ステータス %1）。").arg(reply.status));
    return false;
}

bool askWebServiceQuestion(QWidget *parent, const QString &text)
{
    if (webServiceQuestionHook)
        return webServiceQuestionHook(parent, text);
    // No, Cancel and closing the box all count as a refusal; Enter takes the default, Yes.
    return QMessageBox::question(parent,
                                 QStringLiteral("Zuno"),
                                 text,
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                 QMessageBox::Yes)
           == QMessageBox::Yes;
}

QString webServiceVersionText()
{
    return QString::fromUtf16(ZnApp::kVersionStamp);
}
