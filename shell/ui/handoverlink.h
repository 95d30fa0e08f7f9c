#pragma once
// The sockets of the requests between running processes (see
// shell/handover.h): every process listens on a server of its own, the
// process that holds the single-instance lock also on the lock's server;
// only the same user may connect to either. A request waits for the
// receiver's answer, as long as the time it is given.

#include "shell/handover.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

class CHandoverServer : public QObject {
    Q_OBJECT
public:
    explicit CHandoverServer(QObject *parent = nullptr);
    ~CHandoverServer() override;

    // Listens on this process's own server; false when that failed.
    bool listenOwn();
    // Also serves the connections of another server (the lock's).
    void serve(QLocalServer *server);
    QString ownServerName() const;

    // Runs one request on the user-interface thread; its result is the answer.
    std::function<qint64(EHandoverKind kind, const QByteArray &payload)> receiver;

private:
    void accept(QLocalServer *server);
    std::unique_ptr<QLocalServer> m_own;
};

// Full server name of a process and the folder the names live in.
QString processServerName(qint64 pid);
QString handoverServerFolder();
// The servers of the other running processes of this user.
QStringList otherProcessServers(qint64 ownPid);

// Sends one request and waits for the answer; -1 when nobody answered.
qint64 sendHandover(const QString &serverName, EHandoverKind kind, const QByteArray &payload,
                    int timeoutMs = 5000);
inline qint64 sendHandoverTokens(const QString &serverName, const QStringList &tokens, int timeoutMs = 5000)
{
    return sendHandover(serverName, EHandoverKind::Tokens, encodeHandoverTokens(tokens), timeoutMs);
}
