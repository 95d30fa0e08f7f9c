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
#include <QtEndian>

#include <memory>

#include <cerrno>
#include <csignal>

QString handoverServerFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // A bare server name is placed in the temporary folder.
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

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
    const QString pattern = processServerFileName(0).chopped(1) + u'*';
    for (const QString &name : folder.entryList({pattern}, QDir::System | QDir::Files | QDir::Hidden)) {
        const qint64 pid = pidOfProcessServer(name);
        if (pid <= 0 || pid == ownPid)
            continue;
        // The socket of a process that ended without closing it goes.
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) {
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
    if (m_own)
        m_own->close();
}

QString CHandoverServer::ownServerName() const { return m_own ? m_own->fullServerName() : QString(); }

bool CHandoverServer::listenOwn()
{
    if (m_own)
        return true;
    m_own = std::make_unique<QLocalServer>();
    m_own->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = processServerName(QCoreApplication::applicationPid());
    QLocalServer::removeServer(name);   // a socket left by a process of the same number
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
    if (server->hasPendingConnections())
        accept(server);
}

void CHandoverServer::accept(QLocalServer *server)
{
    while (QLocalSocket *socket = server->nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            EHandoverKind kind;
            QByteArray payload;
            bool ok = true;
            if (!takeHandoverFrame(*buffer, kind, payload, ok)) {
                if (!ok)
                    socket->abort();
                return;
            }
            const QPointer<QLocalSocket> alive(socket);
            const qint64 result = receiver ? receiver(kind, payload) : 0;
            if (!alive)
                return;
            char answer[4];
            qToLittleEndian<qint32>(qint32(result), answer);
            socket->write(answer, 4);
            socket->flush();
            socket->disconnectFromServer();
        });
    }
}

qint64 sendHandover(const QString &serverName, EHandoverKind kind, const QByteArray &payload, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    QDeadlineTimer deadline(timeoutMs);
    if (!socket.waitForConnected(int(std::max<qint64>(1, deadline.remainingTime()))))
        return -1;
    socket.write(handoverFrame(kind, payload));
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime()))))
            return -1;
    QByteArray answer;
    while (answer.size() < 4) {
        if (!socket.bytesAvailable() && !socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
            return -1;
        answer.append(socket.read(4 - answer.size()));
    }
    return qFromLittleEndian<qint32>(answer.constData());
}
