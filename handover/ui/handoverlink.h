#pragma once
// The sockets of the requests between running processes (see
// handover.h): every process listens on a server of its own, the
// process that holds the single-instance lock also on the lock's server;
// only the same user may connect to either. A request waits for the
// receiver's answer, as long as the time it is given.

#include "handover/handover.h"

#include <QObject>
#include <QLocalSocket>
#include <QPointer>

#include <deque>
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
    // The bytes of a text block of this process that another one fetches
    // (empty for an unknown name).
    std::function<QByteArray(const QString &name)> blockFetcher;
    // While it answers true (a long command has paused to let the window
    // paint) no request runs: each waits until the command has ended. A
    // start's token list is taken at once (its sender hears so and ends);
    // the senders of the others wait for their answers as ever.
    std::function<bool()> holdRequests;

    // Limits on what other processes may make this one hold: connections at
    // once, bytes waiting in all of them, and how long a frame may take to
    // arrive whole.
    static constexpr int kMaxConnections = 16;
    static constexpr qint64 kMaxBufferedBytes = qint64(32) << 20;
    static constexpr int kFrameTimeoutMs = 5000;
    // Lower the time-out and the byte limit (tests).
    void setFrameTimeout(int ms) { m_frameTimeoutMs = ms; }
    void setMaxBufferedBytes(qint64 bytes) { m_maxBuffered = bytes; }
    int connectionCount() const { return m_connections; }
    qint64 bufferedBytes() const { return m_buffered; }
    // Requests waiting for the one that runs.
    size_t pendingCount() const { return m_pending.size(); }

private:
    struct SRequest {
        QPointer<QLocalSocket> socket;
        EHandoverKind kind;
        QByteArray payload;
        bool taken = false;  // its sender has been answered already
    };
    void accept(QLocalServer *server);
    void run(SRequest request);
    // Runs the requests held back, once nothing holds them any more.
    void runHeld();
    std::unique_ptr<QLocalServer> m_own;
    int m_connections = 0;
    qint64 m_buffered = 0;
    qint64 m_maxBuffered = kMaxBufferedBytes;
    int m_frameTimeoutMs = kFrameTimeoutMs;
    // A request that arrives while another runs (inside a message box's
    // event loop) waits for it.
    bool m_running = false;
    std::deque<SRequest> m_pending;
};

// Whether the process at the other end of a local socket runs as this user,
// and whether it has closed its end.
bool peerIsSameUser(qintptr descriptor);
bool peerHasClosed(qintptr descriptor);
// Full server name of a process and the folder the names live in (empty
// when there is no private runtime folder).
QString processServerName(qint64 pid);
QString handoverServerFolder();
// The servers of the other running processes of this user.
QStringList otherProcessServers(qint64 ownPid);

// Sends one request and waits for the answer; -1 when nobody answered.
qint64 sendHandover(const QString &serverName, EHandoverKind kind, const QByteArray &payload, int timeoutMs = 5000);
// Sends one request whose answer nobody waits for and keeps the connection
// open (owned by owner) until the caller deletes it: a token list is run
// only while its sender is still connected. Null when it could not be sent.
QLocalSocket *openHandover(const QString &serverName, EHandoverKind kind, const QByteArray &payload, QObject *owner,
                           int timeoutMs = 2000);
// Sends one message without waiting for an answer (a notice to every other
// instance); false when it could not be delivered at once.
bool postHandover(const QString &serverName, EHandoverKind kind, const QByteArray &payload, int timeoutMs = 300);
// Fetches a text block from the process that holds it; empty when it did
// not answer with a block.
constexpr quint32 kMaxFetchedBlockBytes = 512u << 20;
QByteArray fetchHandoverBlock(const QString &serverName, const QString &blockName, int timeoutMs = 10000);
inline qint64 sendHandoverTokens(const QString &serverName, const QStringList &tokens, int timeoutMs = 5000)
{
    return sendHandover(serverName, EHandoverKind::Tokens, encodeHandoverTokens(tokens), timeoutMs);
}
