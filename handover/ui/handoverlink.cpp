// Sockets of the requests between running processes.
#include "handover/ui/handoverlink.h"

#include "handover/instancenames.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

#include <memory>

#include <cerrno>
#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

// Carries requests between the processes of one user over local sockets. CHandoverServer listens
// under a name made from its pid, gathers the bytes of a connection until takeHandoverFrame yields
// a frame, and passes that to run(), which calls receiver or blockFetcher and writes the answer.
// Requests run one at a time: m_running marks the server busy and m_pending holds those that wait.
// On the sending side sendHandover, postHandover and fetchHandoverBlock block until done or out of
// time, while openHandover hands the open socket to its caller. Both sides check the peer's user
// id before they exchange data.
QString handoverServerFolder()
{
    return privateRuntimeFolder();
}

QString processServerName(qint64 pid)
{
    // The name is a full path, which QLocalServer and QLocalSocket use as it stands. Without a
    // private folder it is empty, and listenOwn gives up on that.
    const QString folder = privateRuntimeFolder();
    return folder.isEmpty() ? QString() : folder + u'/' + processServerFileName(pid);
}

bool peerHasClosed(qintptr descriptor)
{
    char c;
    // recv gives 0 only when the peer has closed and nothing is left to read; an open, silent
    // connection gives -1. MSG_PEEK leaves a waiting byte for the socket, and MSG_DONTWAIT keeps
    // the test from blocking.
    return descriptor >= 0 && ::recv(int(descriptor), &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

bool peerIsSameUser(qintptr descriptor)
{
    struct ucred cred {};
    socklen_t length = sizeof cred;
    // The kernel supplies these credentials, not the peer. A closed descriptor or a failed query
    // counts as another user.
    if (descriptor < 0 || ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0
        || length != sizeof cred)
        return false;
    return cred.uid == ::getuid();
}

QStringList otherProcessServers(qint64 ownPid)
{
    QStringList out;
    if (handoverServerFolder().isEmpty())
        return out;
    const QDir folder(handoverServerFolder());
    // The name for pid 0 ends in "0"; with that cut off it is the prefix shared by all servers of
    // this user.
    const QString pattern = processServerFileName(0).chopped(1) + u'*';
    // QDir::System is needed because sockets are not regular files.
    for (const QString &name : folder.entryList({pattern}, QDir::System | QDir::Files | QDir::Hidden)) {
        const qint64 pid = pidOfProcessServer(name);
        // A pid of 0 must not reach kill(), where it means the caller's own process group.
        if (pid <= 0 || pid == ownPid)
            continue;
        // The socket of a process that ended without closing it goes.
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) {
            // Signal 0 only tests whether the process exists. Failures other than ESRCH, such as
            // EPERM, do not prove that it has ended, so the socket stays then.
            QFile::remove(folder.filePath(name));
            continue;
        }
        out << processServerName(pid);
    }
    return out;
}

CHandoverServer::CHandoverServer(QObject *parent) : QObject(parent) {}

CHandoverServer::~CHandoverServer()
{
    // The own server's connections go with it, while the counts they
    // update on their way out still exist.
    if (m_own)
        m_own->close();
    m_own.reset();
}

QString CHandoverServer::ownServerName() const
{
    return m_own ? m_own->fullServerName() : QString();
}

bool CHandoverServer::listenOwn()
{
    if (m_own)
        return true;
    // In the user's private folder, as the instance's own server.
    m_own = std::make_unique<QLocalServer>();
    const QString name = processServerName(QCoreApplication::applicationPid());
    if (name.isEmpty()) {
        m_own.reset();
        return false;
    }
    QLocalServer::removeServer(name);  // a socket left by a process of the same number
    if (!m_own->listen(name)) {
        m_own.reset();
        return false;
    }
    serve(m_own.get());
    return true;
}

void CHandoverServer::serve(QLocalServer *server)
{
    if (!server)
        return;
    connect(server, &QLocalServer::newConnection, this, [this, server] { accept(server); });
    // Connections that came in before the signal was connected are not announced again, so they
    // are taken here.
    if (server->hasPendingConnections())
        accept(server);
}

void CHandoverServer::accept(QLocalServer *server)
{
    while (QLocalSocket *socket = server->nextPendingConnection()) {
        // Only a process of this user may talk to us, whatever the
        // socket's file permits.
        if (m_connections >= kMaxConnections || !peerIsSameUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Undone in the destroyed handler below. Sockets refused above get no such handler and are
        // not counted.
        ++m_connections;
        auto buffer = std::make_shared<QByteArray>();
        // A frame that does not arrive whole in time is dropped with its
        // connection.
        auto *timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, socket, [socket] { socket->abort(); });
        timer->start(m_frameTimeoutMs);
        // A socket is destroyed exactly once, however its connection ended, so the count falls
        // once. Bytes of an unfinished frame still in the buffer leave m_buffered here too.
        connect(socket, &QObject::destroyed, this, [this, buffer] {
            --m_connections;
            m_buffered -= buffer->size();
        });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer, timer] {
            const QByteArray more = socket->readAll();
            // The limit covers the buffers of all connections together. The new bytes are not yet
            // counted, so the abort has nothing to take back for them.
            if (m_buffered + more.size() > m_maxBuffered) {
                socket->abort();
                return;
            }
            buffer->append(more);
            m_buffered += more.size();
            EHandoverKind kind;
            QByteArray payload;
            bool ok = true;
            const qsizetype before = buffer->size();
            const bool whole = takeHandoverFrame(*buffer, kind, payload, ok);
            // Subtracts what takeHandoverFrame took: 18 for a complete 18-byte frame, the whole
            // buffer for a refused one, 0 while the frame is incomplete.
            m_buffered -= before - buffer->size();
            if (!whole) {
                if (!ok)
                    socket->abort();
                return;
            }
            // The time limit covers the arrival only; the request may wait longer for its turn.
            timer->stop();
            // A request whose sender gave up waiting (this process was
            // stopped meanwhile) is not run late: its sender reported it
            // as failed.
            if (isTokenKind(kind) && peerHasClosed(socket->socketDescriptor())) {
                socket->abort();
                return;
            }
            run({socket, kind, std::move(payload)});
        });
    }
}

void CHandoverServer::run(SRequest request)
{
    // A receiver that runs an event loop, as a message box does, lets new frames arrive and enter
    // run() again. They are only queued, and the loop of the outer call takes them up in order.
    if (m_running) {
        m_pending.push_back(std::move(request));
        return;
    }
    if (holdRequests && holdRequests()) {
        // A second start gets its answer even while requests are held. taken records this, so that
        // the answer is not sent twice.
        if (request.kind == EHandoverKind::StartupTokens && !request.taken) {
            if (QLocalSocket *from = request.socket.data(); from && from->state() == QLocalSocket::ConnectedState) {
                from->write(QByteArray(4, '\0'));
                from->flush();
                from->disconnectFromServer();
                request.taken = true;
            }
        }
        // One timer serves the whole queue: the first held request starts it and runHeld renews
        // it.
        const bool first = m_pending.empty();
        m_pending.push_back(std::move(request));
        if (first)
            QTimer::singleShot(20, this, &CHandoverServer::runHeld);
        return;
    }
    m_running = true;
    for (;;) {
        QByteArray answer(4, '\0');
        // A token list that waited behind another request (a message box
        // of that one was open) runs only while its sender still waits for
        // the answer: a sender that gave up has told its user the request
        // failed, so it is withdrawn, never carried out later.
        QLocalSocket *from = request.socket.data();
        // A taken request is exempt, since its sender was answered and disconnected, which would
        // look like giving up.
        const bool withdrawn =
            !request.taken && isTokenKind(request.kind)
            && (!from || from->state() != QLocalSocket::ConnectedState || peerHasClosed(from->socketDescriptor()));
        const bool answered = !withdrawn && request.kind == EHandoverKind::StartupTokens;
        if (withdrawn) {
            if (from)
                from->abort();
        } else if (answered) {
            // Taken: the sender hears so now, and the request runs whatever
            // it does next (a message box of its own may wait long).
            if (!request.taken) {
                from->write(answer);
                from->flush();
                from->disconnectFromServer();
            }
            // The receiver sees plain Tokens. Its result is dropped because the answer has already
            // gone out.
            if (receiver)
                receiver(EHandoverKind::Tokens, request.payload);
        } else if (request.kind == EHandoverKind::FetchBlock) {
            const QByteArray block = blockFetcher ? blockFetcher(QString::fromLatin1(request.payload)) : QByteArray();
            // An empty block is answered with a count of 0 and no bytes.
            qToLittleEndian<quint32>(quint32(block.size()), answer.data());
            answer += block;
        } else {
            const qint64 result = receiver ? receiver(request.kind, request.payload) : 0;
            qToLittleEndian<qint32>(qint32(result), answer.data());
        }
        // The socket is looked up again, not taken from the pointer above, because it may have
        // been deleted while the receiver ran.
        if (QLocalSocket *socket = request.socket.data(); socket && !withdrawn && !answered) {
            socket->write(answer);
            socket->flush();
            socket->disconnectFromServer();
        }
        if (m_pending.empty())
            break;
        request = std::move(m_pending.front());
        m_pending.pop_front();
    }
    m_running = false;
}

void CHandoverServer::runHeld()
{
    // If run() is busy, its loop empties the queue, so no new timer is needed.
    if (m_running || m_pending.empty())
        return;
    if (holdRequests && holdRequests()) {
        QTimer::singleShot(20, this, &CHandoverServer::runHeld);
        return;
    }
    SRequest request = std::move(m_pending.front());
    m_pending.pop_front();
    run(std::move(request));
}

qint64 sendHandover(const QString &serverName, EHandoverKind kind, const QByteArray &payload, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    // One deadline covers all steps: of 3000 ms, a connection that took 500 leaves 2500 for the
    // rest. The floor of 1 in the waits keeps out negative values, which Qt reads as "no limit".
    QDeadlineTimer deadline(timeoutMs);
    if (!socket.waitForConnected(int(std::max<qint64>(1, deadline.remainingTime())))
        || !peerIsSameUser(socket.socketDescriptor()))
        return -1;
    socket.write(handoverFrame(kind, payload));
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime()))))
            return -1;
    QByteArray answer;
    // The answer may arrive in pieces, and no more than its four bytes are read.
    while (answer.size() < 4) {
        if (!socket.bytesAvailable() && !socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
            return -1;
        answer.append(socket.read(4 - answer.size()));
    }
    return qFromLittleEndian<qint32>(answer.constData());
}

// True means that the frame was written, not that it was carried out. This does not suit token
// lists: the receiver drops those whose sender has closed the connection.
bool postHandover(const QString &serverName, EHandoverKind kind, const QByteArray &payload, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    QDeadlineTimer deadline(timeoutMs);
    if (!socket.waitForConnected(int(std::max<qint64>(1, deadline.remainingTime())))
        || !peerIsSameUser(socket.socketDescriptor()))
        return false;
    socket.write(handoverFrame(kind, payload));
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime()))))
            return false;
    socket.disconnectFromServer();
    return true;
}

QByteArray fetchHandoverBlock(const QString &serverName, const QString &blockName, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    QDeadlineTimer deadline(timeoutMs);
    auto remaining = [&deadline] { return int(std::max<qint64>(1, deadline.remainingTime())); };
    if (!socket.waitForConnected(remaining()) || !peerIsSameUser(socket.socketDescriptor()))
        return QByteArray();
    socket.write(handoverFrame(EHandoverKind::FetchBlock, blockName.toLatin1()));
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(remaining()))
            return QByteArray();
    QByteArray answer;
    qint64 wanted = 4;
    while (answer.size() < wanted) {
        if (!socket.bytesAvailable() && !socket.waitForReadyRead(remaining()))
            return QByteArray();
        answer.append(socket.read(wanted - answer.size()));
        // Runs once, when the count is complete: a count of 10 raises wanted to 14, and as n is
        // not 0, wanted is never 4 again.
        if (wanted == 4 && answer.size() == 4) {
            const quint32 n = qFromLittleEndian<quint32>(answer.constData());
            // The caller gets an empty result for an empty block just as for a failure.
            if (n == 0 || n > kMaxFetchedBlockBytes)
                return QByteArray();
            wanted += n;
        }
    }
    return answer.mid(4);
}

// Returns without waiting for the answer; the caller reads it from the socket, which belongs to
// owner. For a token list the socket must stay open until then, or the receiver treats the request
// as withdrawn.
QLocalSocket *openHandover(const QString &serverName, EHandoverKind kind, const QByteArray &payload, QObject *owner,
                           int timeoutMs)
{
    auto *socket = new QLocalSocket(owner);
    socket->connectToServer(serverName);
    if (!socket->waitForConnected(timeoutMs) || !peerIsSameUser(socket->socketDescriptor())) {
        delete socket;
        return nullptr;
    }
    socket->write(handoverFrame(kind, payload));
    socket->flush();
    return socket;
}
