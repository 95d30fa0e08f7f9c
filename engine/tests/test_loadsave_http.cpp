// Loading from http addresses through the network fetcher, against a small
// server on the loopback address served by the same thread's event loop.

#include "test_loadsave_support.h"

#include "engine/ui/httpfetch.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>

using namespace loadsave_test;

namespace {

// Answers every request with one canned response (or never, when silent).
class CCannedServer : public QObject {
public:
    QByteArray response;
    // When set, the request is still read and recorded but the connection stays open without an
    // answer, so the client has to give up by itself.
    bool silent = false;
    // Appended to and never cleared: bytes of later requests follow those of the first, so a test
    // that looks at the start sees the first request.
    QByteArray lastRequest;

    // Port 0 lets the system pick a free port, so url() gives a usable address only after this has
    // succeeded.
    bool start() { return m_server.listen(QHostAddress::LocalHost, 0); }
    QString url(const QString &pathPart) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(pathPart);
    }

    CCannedServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    lastRequest += s->readAll();
                    // A request can arrive in several pieces. The blank line ends its headers, so
                    // nothing is written before it is there.
                    if (silent || !lastRequest.contains("\r\n\r\n"))
                        return;
                    s->write(response);
                    // Closes only after the pending bytes of the response are written, so the body
                    // is not cut off.
                    s->disconnectFromHost();
                });
            }
        });
    }

private:
    QTcpServer m_server;
};

// Content-Length is taken from the body, so a 5000-byte body is announced as 5000. The reason
// phrase is a mere placeholder.
QByteArray httpResponse(int status, const QByteArray &body)
{
    return QByteArray("HTTP/1.1 ") + QByteArray::number(status)
           + " X\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

class HttpLoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        // The loopback server is reached directly, whatever proxy the machine names.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        setHttpFetcher(&fetcher);
    }
    // Uninstalls the fetcher while the member still exists; the global pointer would otherwise
    // outlive it.
    void TearDown() override { setHttpFetcher(nullptr); }

    // QCoreApplication keeps references to argc and argv, so they are declared before it. The
    // fetcher and server come after it and are destroyed first, while the application still
    // exists.
    int argc = 1;
    char name[8] = "test";
    char *argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    CFakeServices services;
    SServicesGuard guard{&services};
    CNetworkHttpFetcher fetcher;
    CCannedServer server;
};

TEST_F(HttpLoad, LoadsA200AnswerAsARemoteDocument)
{
    const QByteArray body = encodeText(QStringLiteral("一行目\r\n二行目\r\n"), CharCodeUtf8, true).bytes;
    server.response = httpResponse(200, body);
    CEditEngine e;
    ASSERT_TRUE(e.loadFile(nullptr, 0, server.url(QStringLiteral("/dir/file.txt")), CharCodeAuto, true));
    EXPECT_TRUE(server.lastRequest.startsWith("GET /dir/file.txt HTTP/1.1\r\n"));
    EXPECT_TRUE(e.remoteDocument());
    EXPECT_EQ(e.charCode(), CharCodeUtf8);
    EXPECT_TRUE(e.hasBom());
    EXPECT_FALSE(e.hasFileTime());
    EXPECT_EQ(e.text(), QStringLiteral("一行目\r\n二行目\r\n"));
    // A remote document is not saved back to its address.
    EXPECT_FALSE(e.saveWholeFile(server.url(QStringLiteral("/dir/file.txt")), true));
}

TEST_F(HttpLoad, OtherStatusFailsQuietly)
{
    server.response = httpResponse(404, "not here");
    CEditEngine e;
    EXPECT_FALSE(e.loadFile(nullptr, 0, server.url(QStringLiteral("/missing")), CharCodeAuto, true));
    EXPECT_EQ(e.lineCount(), 0);
    EXPECT_FALSE(e.remoteDocument());
    EXPECT_TRUE(services.messages.empty());
}

TEST_F(HttpLoad, SizeCapAndTimeOut)
{
    server.response = httpResponse(200, QByteArray(5000, 'a'));
    // The body of 5000 bytes exceeds the cap of 1000, the last argument, while the time limit
    // before it is ample.
    IHttpFetcher::SResult r = fetcher.fetch(server.url(QStringLiteral("/big")), 5000, 1000);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.body.isEmpty());
    EXPECT_TRUE(r.error.contains(QStringLiteral("大きすぎる"))) << r.error.toStdString();

    server.silent = true;
    r = fetcher.fetch(server.url(QStringLiteral("/slow")), 300, 1000);
    EXPECT_FALSE(r.ok);
    // No status line ever arrived, so the status stays 0.
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.error.contains(QStringLiteral("応答がありません"))) << r.error.toStdString();

    r = fetcher.fetch(QStringLiteral("ftp://127.0.0.1/x"), 300, 1000);
    EXPECT_FALSE(r.ok);
}

TEST_F(HttpLoad, NoFetcherInstalled)
{
    setHttpFetcher(nullptr);
    CEditEngine e;
    EXPECT_FALSE(e.loadFile(nullptr, 0, QStringLiteral("http://127.0.0.1:1/x"), CharCodeAuto, true));
    // Unlike the 404 answer, which raises no message, a missing fetcher is reported once.
    EXPECT_EQ(services.messages.size(), 1u);
}

}  // namespace
