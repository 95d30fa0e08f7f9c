#pragma once
// A single-instance lock: held by one process of the user at a time. The
// owner also listens on a local server of the same name (only the same user
// may connect), through which a later start hands its request over.

#include <QString>

#include <memory>

class QLockFile;
class QLocalServer;

class CInstanceLock {
public:
    explicit CInstanceLock(const QString &lockName, bool withServer);
    ~CInstanceLock();
    CInstanceLock(const CInstanceLock &) = delete;
    CInstanceLock &operator=(const CInstanceLock &) = delete;

    // Takes the lock; false when another process holds it.
    bool acquire();
    void release();
    bool owned() const { return m_owned; }
    QLocalServer *server() const { return m_server.get(); }
    QString serverName() const { return m_serverName; }

    // Whether a running instance answers on the lock's server.
    static bool isRunning(const QString &lockName, int timeoutMs = 500);

private:
    QString m_lockName;
    QString m_serverName;
    bool m_withServer;
    bool m_owned = false;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
};
