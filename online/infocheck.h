#pragma once
// The start page's information check: a light request proving that the
// web services' host answers before the start page opens.
//
// For an http base it is one raw request, "GET /zuno/info.txt\n\n", on a
// socket to the base's host and port (80 when the base names none); the
// first bytes that come back make it succeed (the reply is never read). For
// an https base the same path is asked over TLS, and any HTTP answer makes
// it succeed. A refused or failed connection, a connection closed without
// data, an unusable base and no answer within timeoutMs make it fail,
// silently.
//
// States: idle (not started or failed, may start again), checking,
// succeeded (never checks again).

#include <QObject>
#include <QPointer>
#include <QUrl>

class QTcpSocket;
class QNetworkAccessManager;
class QTimer;

class CInfoCheck : public QObject {
    Q_OBJECT
public:
    enum class EState { Idle, Checking, Succeeded };

    explicit CInfoCheck(QObject *parent = nullptr);
    ~CInfoCheck() override;

    EState state() const { return m_state; }
    bool succeeded() const { return m_state == EState::Succeeded; }
    // Starts the check against base; nothing when it runs or succeeded.
    void start(const QUrl &base);

    int timeoutMs = 10000;

Q_SIGNALS:
    void finished(bool ok);

private:
    void done(bool ok);
    EState m_state = EState::Idle;
    QPointer<QTcpSocket> m_socket;
    QNetworkAccessManager *m_manager = nullptr;
    QTimer *m_timer = nullptr;
};
