#pragma once
// A fake of the web services' host for tests: an HTTP/1.1 server on
// 127.0.0.1 (any free port) in this process, answering each path from a
// table and recording every request line.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

struct SFakeRoute {
    int status = 200;
    QByteArray body;
    bool stall = false;           // send nothing, keep the connection open
    qint64 announcedLength = -1;  // Content-Length to claim (-1: the true one)
};

class CFakeWebHost : public QTcpServer {
public:
    explicit CFakeWebHost(quint16 port = 0)
    {
        // The reachability test reads "/".
        routes[QStringLiteral("/")] = {200, "<!DOCTYPE html>\n<html><body>fake host</body></html>\n"};
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, s, [this, s] { serve(s); });
        });
        listen(QHostAddress::LocalHost, port);
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }

    QMap<QString, SFakeRoute> routes;  // "path?query" → reply
    // Asked before the routes: method, "path?query" and body → true when it
    // filled the reply.
    std::function<bool(const QByteArray &method, const QString &target, const QByteArray &body, SFakeRoute &reply)>
        handler;
    // The reply to a bare "GET <path>" followed by an empty line (no HTTP
    // version), as the start page's information check sends it.
    QByteArray rawReply = "zuno info\n";
    QList<QByteArray> rawRequests;
    QStringList requestLines;          // "GET /path?query HTTP/1.1"
    QList<QByteArray> requestHeaders;  // each request's header lines
    QList<QByteArray> requestBodies;   // each request's body (a POST's form)

private:
    void serve(QTcpSocket *s)
    {
        QByteArray &buffer = m_buffers[s];
        buffer += s->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            const qsizetype rawEnd = buffer.indexOf("\n\n");
            if (rawEnd >= 0 && !buffer.left(rawEnd).contains('\r') && !buffer.left(rawEnd).contains(" HTTP/")) {
                rawRequests << buffer.left(rawEnd + 2);
                buffer.clear();
                s->write(rawReply);
                s->disconnectFromHost();
            }
            return;
        }
        const QByteArray header = buffer.left(end);
        qint64 bodyLength = 0;
        for (const QByteArray &h : header.split('\n'))
            if (h.toLower().startsWith("content-length:"))
                bodyLength = h.mid(15).trimmed().toLongLong();
        if (buffer.size() < end + 4 + bodyLength)
            return;
        const QByteArray line = buffer.left(buffer.indexOf("\r\n"));
        requestHeaders << header;
        requestBodies << buffer.mid(end + 4, bodyLength);
        buffer.remove(0, end + 4 + bodyLength);
        requestLines << QString::fromLatin1(line);
        const QString target = QString::fromLatin1(line.split(' ').value(1));
        SFakeRoute route;
        if (!handler || !handler(line.split(' ').value(0), target, requestBodies.last(), route)) {
            const auto it = routes.constFind(target);
            route = it == routes.constEnd() ? SFakeRoute{404, "<html>not found</html>"} : *it;
        }
        if (route.stall)
            return;
        const qint64 length = route.announcedLength >= 0 ? route.announcedLength : route.body.size();
        s->write("HTTP/1.1 " + QByteArray::number(route.status) + " X\r\nContent-Type: application/octet-stream\r\n"
                 + "Content-Length: " + QByteArray::number(length) + "\r\nConnection: close\r\n\r\n" + route.body);
        s->disconnectFromHost();
    }
    QMap<QTcpSocket *, QByteArray> m_buffers;
};
