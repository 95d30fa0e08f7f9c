// Sockets of the requests between running processes.
#include "shell/ui/handoverlink.h"

#include "shell/appstartup.h"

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

// Passes requests between running processes over local sockets, one server per process, named
// after its process number. On the receiving side accept collects bytes until a frame is whole,
// and run hands it to the receiver and sends back a four-byte answer. Connection and byte counts
// are shared by all served servers and bound what peers can occupy. sendHandover is the blocking
// counterpart, and otherProcessServers finds the names to send to.
QString handoverServerFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // A bare server name is placed in the temporary folder.
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

// Must lead to the same folder as handoverServerFolder: with no runtime folder the bare name is
// returned, which the socket classes place in the temporary folder.
QString processServerName(qint64 pid)
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QString name = processServerFileName(pid);
    return runtime.isEmpty() ? name : runtime + u'/' + name;
}

QStringList otherProcessServers(qint64 ownPid)
{
    QStringList out;
    const QDir folder(handoverServerFolder());
    // The name for process 0 ends in the digit 0; cutting that off and adding * gives a pattern
    // for every process number.
    const QString pattern = processServerFileName(0).chopped(1) + u'*';
    // Socket files are listed only with QDir::System.
    for (const QString &name : folder.entryList({pattern}, QDir::System | QDir::Files | QDir::Hidden)) {
        const qint64 pid = pidOfProcessServer(name);
        // Besides skipping this process, this keeps 0 and negative numbers from kill, where they
        // would mean process groups.
        if (pid <= 0 || pid == ownPid)
            continue;
        // The socket of a process that ended without closing it goes.
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) {
            // Signal 0 sends nothing and only tests for the process. Only ESRCH proves it gone; a
            // refusal such as EPERM means it exists, so its socket stays.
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
    m_own = std::make_unique<QLocalServer>();
    // Has to be set before listen, since the access rights are applied when the socket is created.
    m_own->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = processServerName(QCoreApplication::applicationPid());
    QLocalServer::removeServer(name);  // a socket left by a process of the same number
    if (!m_own->listen(name)) {
        // Dropping the server keeps ownServerName empty and lets a later call try again.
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
    // are fetched here.
    if (server->hasPendingConnections())
        accept(server);
}

void CHandoverServer::accept(QLocalServer *server)
{
    while (QLocalSocket *socket = server->nextPendingConnection()) {
        if (m_connections >= kMaxConnections) {
            // A refused socket was never counted and has no disconnected handler yet, so it is
            // deleted here directly.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_connections;
        auto buffer = std::make_shared<QByteArray>();
        // A frame that does not arrive whole in time is dropped with its
        // connection.
        auto *timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, socket, [socket] { socket->abort(); });
        timer->start(m_frameTimeoutMs);
        // The count falls when the socket is destroyed, whichever way the connection ended, and
        // bytes still waiting in its buffer are taken off the total.
        connect(socket, &QObject::destroyed, this, [this, buffer] {
            --m_connections;
            m_buffered -= buffer->size();
        });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer, timer] {
            const QByteArray more = socket->readAll();
            // Checked before appending: the refused bytes enter neither the buffer nor the total,
            // so the destroyed handler subtracts only what was added.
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
            m_buffered -= before - buffer->size();
            if (!whole) {
                if (!ok)
                    socket->abort();
                return;
            }
            // The time limit covers only the arrival of the frame; the request may then queue or
            // run for longer.
            timer->stop();
            run({socket, kind, std::move(payload)});
        });
    }
}

void CHandoverServer::run(SRequest request)
{
    // The receiver may run an event loop, in which another request can arrive. That one is queued
    // and answered by the outer call's loop in order of arrival, so receivers never nest.
    if (m_running) {
        m_pending.push_back(std::move(request));
        return;
    }
    m_running = true;
    for (;;) {
        const qint64 result = receiver ? receiver(request.kind, request.payload) : 0;
        // Null when the sender has gone in the meantime; the request has still been carried out.
        if (QLocalSocket *socket = request.socket.data()) {
            char answer[4];
            qToLittleEndian<qint32>(qint32(result), answer);
            socket->write(answer, 4);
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

qint64 sendHandover(const QString &serverName, EHandoverKind kind, const QByteArray &payload, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    // One deadline for all the waits: of 5000 ms, a wait of 1000 for the connection leaves 4000
    // for writing and the answer.
    QDeadlineTimer deadline(timeoutMs);
    if (!socket.waitForConnected(int(std::max<qint64>(1, deadline.remainingTime()))))
        return -1;
    socket.write(handoverFrame(kind, payload));
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime()))))
            return -1;
    QByteArray answer;
    while (answer.size() < 4) {
        // Bytes already buffered are read first, as waitForReadyRead waits for new ones.
        if (!socket.bytesAvailable() && !socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
            return -1;
        answer.append(socket.read(4 - answer.size()));
    }
    return qFromLittleEndian<qint32>(answer.constData());
}
