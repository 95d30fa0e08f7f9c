#pragma once
// A hand-over server of "another process" for the tests: it listens at a
// path on a thread of its own and runs an event loop there until the object
// goes. `configure` sets the server up on that thread before it listens.

#include "handover/handover.h"
#include "handover/ui/handoverlink.h"

#include <QEventLoop>
#include <QLocalServer>
#include <QMutex>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>

#include <functional>

class CHandoverServerThread {
public:
    CHandoverServerThread(const QString &path, std::function<void(CHandoverServer &)> configure)
    {
        m_thread = QThread::create([this, path, configure = std::move(configure)] {
            CHandoverServer server;
            configure(server);
            QLocalServer local;
            local.setSocketOptions(QLocalServer::UserAccessOption);
            QLocalServer::removeServer(path);
            local.listen(path);
            server.serve(&local);
            {
                QMutexLocker lock(&m_mutex);
                m_name = local.fullServerName();
                m_ready.wakeAll();
            }
            QEventLoop loop;
            QTimer stop;
            QObject::connect(&stop, &QTimer::timeout, &loop, [&] {
                if (QThread::currentThread()->isInterruptionRequested())
                    loop.quit();
            });
            stop.start(20);
            loop.exec();
        });
        QMutexLocker lock(&m_mutex);
        m_thread->start();
        m_ready.wait(&m_mutex, 5000);
    }
    ~CHandoverServerThread()
    {
        m_thread->requestInterruption();
        m_thread->wait(5000);
        delete m_thread;
    }
    CHandoverServerThread(const CHandoverServerThread &) = delete;
    CHandoverServerThread &operator=(const CHandoverServerThread &) = delete;

    // The server's full name once it listens; empty when it could not.
    QString name()
    {
        QMutexLocker lock(&m_mutex);
        return m_name;
    }

private:
    QThread *m_thread = nullptr;
    QMutex m_mutex;
    QWaitCondition m_ready;
    QString m_name;
};
