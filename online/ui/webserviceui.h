#pragma once
// What the web services' windows share: one exchange against the base URL
// of the "webServiceHost" setting with the wait cursor shown, and the plain
// message box of its outcome (tests replace the box).

#include "online/webservices.h"

#include <functional>

class QWidget;

// Runs the request; the service's message (unreachable host, transport
// error) is shown in a box before the reply is returned.
SServiceReply runWebServiceUi(QWidget *parent, const SWebRequest &request, bool waitCursor = true);
void showWebServiceMessage(QWidget *parent, const QString &text);
// For posts: a reached host that answered with another status than 200 is
// reported too (lists stay quiet then); true on 200.
bool postAccepted(QWidget *parent, const SServiceReply &reply);
// Replaces the message box (tests).
extern std::function<void(QWidget *parent, const QString &text)> webServiceMessageHook;
// Replaces the Yes/No/Cancel question; true for Yes (tests).
extern std::function<bool(QWidget *parent, const QString &text)> webServiceQuestionHook;
bool askWebServiceQuestion(QWidget *parent, const QString &text);
// The running version text ("4.02.001 Dev").
QString webServiceVersionText();
