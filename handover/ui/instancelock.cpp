// Single-instance lock over a lock file and a local server.
#include "handover/ui/instancelock.h"

#include "handover/instancenames.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

CInstanceLock::CInstanceLock(const QString &lockName, bool withServer)
    : m_lockName(lockName), m_serverName(instanceServerName(lockName)), m_withServer(withServer)
{
}

CInstanceLock::~CInstanceLock()
{
    release();
}

bool CInstanceLock::acquire()
{
    if (m_owned)
        return true;
    if (m_serverName.isEmpty())
        return false;  // no private folder to keep the lock in
    m_lock = std::make_unique<QLockFile>(m_serverName + QStringLiteral(".lock"));
    // A lock left by a process that no longer runs is taken over.
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        return false;
    }
    m_owned = true;
    if (m_withServer) {
        // The socket lies in the user's private folder (the name is empty
        // without one): no one else reaches it, whatever its own mode. An
        // access option would have it made in a temporary folder of its own
        // and moved, which cost the start about a millisecond.
        m_server = std::make_unique<QLocalServer>();
        QLocalServer::removeServer(m_serverName);  // a socket left by a crash
        m_server->listen(m_serverName);
    }
    return true;
}

void CInstanceLock::release()
{
    if (m_server) {
        m_server->close();
        m_server.reset();
    }
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
    }
    m_owned = false;
}

bool CInstanceLock::isRunning(const QString &lockName, int timeoutMs)
{
    const QString name = instanceServerName(lockName);
    if (name.isEmpty())
        return false;
    QLocalSocket s;
    s.connectToServer(name);
    const bool ok = s.waitForConnected(timeoutMs);
    if (ok)
        s.disconnectFromServer();
    return ok;
}
