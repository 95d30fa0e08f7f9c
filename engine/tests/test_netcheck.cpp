/*
 * Tests isServerReachable over real sockets: against a loopback server with a chosen body, a port
 * nobody listens on, and addresses that are not HTTP. The cases expect true just when the body
 * opens with the doctype, in either letter case. The server lives on the test's own thread, so it
 * can answer only if events are handled while the check waits.
 */
#include "engine/ui/netcheck.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

// A one-page HTTP server on the loopback that answers every request with
// the given body.
class CTinyServer : public QTcpServer {
public:
    explicit CTinyServer(QByteArray body) : m_body(std::move(body))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // A request may come in pieces, so the answer waits for the blank line that
                    // ends the headers.
                    m_request += s->readAll();
                    if (!m_request.contains("\r\n\r\n"))
                        return;
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
                             + QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
                    // Closes only after the pending bytes are written, so the body is not cut off.
                    s->disconnectFromHost();
                });
            }
        });
        listen(QHostAddress::LocalHost);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(serverPort()); }

private:
    QByteArray m_body;
    QByteArray m_request;
};

struct NetCheck : ::testing::Test {
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance()) {
            // QCoreApplication keeps a reference to argc, so these must live as long as it does.
            static int argc = 1;
            static char arg0[] = "test_netcheck";
            static char *argv[] = {arg0, nullptr};
            static QCoreApplication app(argc, argv);
        }
    }
};

TEST_F(NetCheck, DoctypeOnTheFirstLineMeansReachable)
{
    struct C {
        const char *body;
        bool reachable;
    } cases[] = {
        {"<!DOCTYPE html>\r\n<html></html>", true},
        {"<!doctype html><html>", true},
        {"<html>\n<!DOCTYPE html>", false},
        {"", false},
        {"\n<!DOCTYPE html>", false},
    };
    for (const C &c : cases) {
        CTinyServer server{QByteArray(c.body)};
        ASSERT_TRUE(server.isListening());
        EXPECT_EQ(isServerReachable(server.url()), c.reachable) << c.body;
    }
}

TEST_F(NetCheck, UnreachableOrForeignAddressesAreFalse)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // Listening first yields a port number that was free a moment ago.
    const quint16 port = closed.serverPort();
    closed.close();  // nobody listens there now
    EXPECT_FALSE(isServerReachable(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
    EXPECT_FALSE(isServerReachable(QStringLiteral("file:///etc/hostname")));
    EXPECT_FALSE(isServerReachable(QStringLiteral("not a url")));
}

}  // namespace
