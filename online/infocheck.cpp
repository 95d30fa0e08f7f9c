/*
 * Probes a host once and reports the outcome through a single signal. After validating the
 * address, start() arms a timer and takes one of two routes, a network request for https or a bare
 * socket for http. Reply, data, error and timeout all end in done(), which stops the timer, drops
 * the socket and sets the next state before emitting. Listeners must be connected before start(),
 * because an unusable base is reported from inside that call.
 */
#include "online/infocheck.h"

#include "engine/effectgate.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTimer>

CInfoCheck::CInfoCheck(QObject *parent) : QObject(parent)
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { done(false); });
}

CInfoCheck::~CInfoCheck() = default;

void CInfoCheck::start(const QUrl &base)
{
    if (m_state != EState::Idle)
        return;
    const QString scheme = base.scheme();
    if (!base.isValid() || base.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || !effectAllowed(EEffect::Network, base.toString())) {
        Q_EMIT finished(false);
        return;
    }
    m_state = EState::Checking;
    m_timer->start(timeoutMs);
    if (scheme == QLatin1String("https")) {
        if (!m_manager)
            m_manager = new QNetworkAccessManager(this);
        QUrl url = base;
        url.setPath(QStringLiteral("/zuno/info.txt"));
        QNetworkRequest request(url);
        request.setTransferTimeout(timeoutMs);
        request.setRawHeader("User-Agent", "zuno");
        QNetworkReply *reply = m_manager->get(request);
        connect(reply, &QNetworkReply::finished, this, [this, reply] {
            // The attribute converts to 0 when no HTTP response arrived; any status, even 404,
            // counts as an answer.
            const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() > 0;
            reply->deleteLater();
            if (m_state == EState::Checking)
                done(answered);
        });
        return;
    }
    auto *socket = new QTcpSocket(this);
    m_socket = socket;
    connect(
        socket, &QTcpSocket::connected, this, [socket] { socket->write(QByteArrayLiteral("GET /zuno/info.txt\n\n")); });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        if (m_socket == socket && socket->bytesAvailable() > 0)
            done(true);
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] {
        // The host closing after its answer is no failure.
        if (m_socket == socket && m_state == EState::Checking)
            done(socket->bytesAvailable() > 0);
    });
    socket->connectToHost(base.host(), quint16(base.port(80)));
}

void CInfoCheck::done(bool ok)
{
    m_timer->stop();
    if (m_socket) {
        // The member is cleared and the signals are disconnected before abort(), so that nothing
        // the abort emits can enter done() a second time.
        QTcpSocket *s = m_socket;
        m_socket = nullptr;
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
    m_state = ok ? EState::Succeeded : EState::Idle;
    Q_EMIT finished(ok);
}
