// The hand-over server against clients that misbehave: a frame that never
// arrives whole, more connections or more waiting bytes than it holds, and
// requests that arrive while an earlier one waits in a message box. The
// limits are lowered so that nothing here waits for seconds.
#include "shell/handover.h"
#include "shell/ui/handoverlink.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <memory>
#include <vector>

namespace {

// A client in this thread: the server answers through the same event loop.
std::unique_ptr<QLocalSocket> connectTo(const CHandoverServer &server)
{
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(server.ownServerName());
    EXPECT_TRUE(socket->waitForConnected(2000));
    return socket;
}

bool isDropped(QLocalSocket &socket)
{
    // The server's end closing shows here as the end of the stream.
    if (socket.state() == QLocalSocket::UnconnectedState)
        return true;
    socket.waitForReadyRead(0);
    return socket.state() == QLocalSocket::UnconnectedState;
}

// The head of a frame that announces `announced` bytes, and `sent` of them.
QByteArray partialFrame(quint32 announced, qsizetype sent)
{
    QByteArray head(8, '\0');
    qToLittleEndian<quint32>(quint32(EHandoverKind::Tokens), head.data());
    qToLittleEndian<quint32>(announced, head.data() + 4);
    return head + QByteArray(sent, 'x');
}

qint32 answerOf(QLocalSocket &socket)
{
    if (!QTest::qWaitFor([&] { return socket.bytesAvailable() >= 4; }, 3000))
        return -1;
    const QByteArray a = socket.read(4);
    return qFromLittleEndian<qint32>(a.constData());
}

class HandoverServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.receiver = [this](EHandoverKind, const QByteArray &payload) -> qint64 {
            received << parseHandoverTokens(payload).front().value;
            return qint64(received.size());
        };
        ASSERT_TRUE(server.listenOwn());
    }
    CHandoverServer server;
    QStringList received;
};

TEST_F(HandoverServerTest, IncompleteFrameIsDroppedAfterTheTimeOut)
{
    server.setFrameTimeout(150);
    auto slow = connectTo(server);
    slow->write(partialFrame(100, 10));
    slow->flush();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.connectionCount() == 1 && server.bufferedBytes() == 18; }, 2000));
    // A client that connects and says nothing goes the same way.
    auto silent = connectTo(server);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.connectionCount() == 2; }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.connectionCount() == 0; }, 3000));
    EXPECT_EQ(server.bufferedBytes(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return isDropped(*slow) && isDropped(*silent); }, 2000));
    EXPECT_TRUE(received.isEmpty());

    // A frame that arrives whole in time is answered.
    auto quick = connectTo(server);
    quick->write(handoverFrame(EHandoverKind::Tokens, encodeHandoverTokens({"f=/a"})));
    EXPECT_EQ(answerOf(*quick), 1);
    EXPECT_EQ(received, QStringList{"/a"});
}

TEST_F(HandoverServerTest, ConnectionsBeyondTheLimitAreRefused)
{
    std::vector<std::unique_ptr<QLocalSocket>> clients;
    for (int i = 0; i < CHandoverServer::kMaxConnections; ++i)
        clients.push_back(connectTo(server));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.connectionCount() == CHandoverServer::kMaxConnections; }, 3000));
    auto extra = connectTo(server);
    EXPECT_TRUE(QTest::qWaitFor([&] { return isDropped(*extra); }, 2000));
    EXPECT_EQ(server.connectionCount(), CHandoverServer::kMaxConnections);
    for (const auto &c : clients)
        EXPECT_FALSE(isDropped(*c));

    // Once one goes, a new client is served again.
    clients.front()->disconnectFromServer();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return server.connectionCount() == CHandoverServer::kMaxConnections - 1; }, 2000));
    auto next = connectTo(server);
    next->write(handoverFrame(EHandoverKind::Tokens, encodeHandoverTokens({"f=/next"})));
    EXPECT_EQ(answerOf(*next), 1);
    EXPECT_EQ(received, QStringList{"/next"});
}

TEST_F(HandoverServerTest, WaitingBytesOfAllConnectionsAreCapped)
{
    server.setMaxBufferedBytes(64 * 1024);
    auto first = connectTo(server);
    first->write(partialFrame(1 << 20, 40 * 1024));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.bufferedBytes() == 40 * 1024 + 8; }, 2000));
    // A second client that would pass the cap is dropped; the first stays.
    auto second = connectTo(server);
    second->write(partialFrame(1 << 20, 40 * 1024));
    EXPECT_TRUE(QTest::qWaitFor([&] { return isDropped(*second); }, 2000));
    EXPECT_FALSE(isDropped(*first));
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.connectionCount() == 1; }, 2000));
    EXPECT_EQ(server.bufferedBytes(), 40 * 1024 + 8);

    // The bytes of a connection that goes are free again.
    first->abort();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.connectionCount() == 0; }, 2000));
    EXPECT_EQ(server.bufferedBytes(), 0);
    auto third = connectTo(server);
    const QByteArray big = encodeHandoverTokens({"f=/" + QString(20 * 1024, u'b')});
    third->write(handoverFrame(EHandoverKind::Tokens, big));
    EXPECT_EQ(answerOf(*third), 1);
    EXPECT_EQ(server.bufferedBytes(), 0);
    EXPECT_TRUE(received.value(0).startsWith("/bbb"));
}

// A request whose handling waits in a message box (a nested event loop)
// holds the later ones back until it is done; they run in order.
TEST_F(HandoverServerTest, RequestsWaitWhileAMessageBoxIsOpen)
{
    QStringList events;
    std::unique_ptr<QLocalSocket> second, third;
    server.receiver = [&](EHandoverKind, const QByteArray &payload) -> qint64 {
        const QString name = parseHandoverTokens(payload).front().value;
        events << "start " + name;
        if (name == "box") {
            // The box's loop runs while two more requests arrive.
            second = connectTo(server);
            second->write(handoverFrame(EHandoverKind::Tokens, encodeHandoverTokens({"f=two"})));
            third = connectTo(server);
            third->write(handoverFrame(EHandoverKind::Tokens, encodeHandoverTokens({"f=three"})));
            EXPECT_TRUE(QTest::qWaitFor([&] { return server.pendingCount() == 2; }, 3000));
        }
        events << "end " + name;
        return qint64(events.size());
    };
    auto first = connectTo(server);
    first->write(handoverFrame(EHandoverKind::Tokens, encodeHandoverTokens({"f=box"})));
    EXPECT_EQ(answerOf(*first), 2);
    ASSERT_TRUE(second && third);
    EXPECT_EQ(answerOf(*second), 4);
    EXPECT_EQ(answerOf(*third), 6);
    EXPECT_EQ(events, (QStringList{"start box", "end box", "start two", "end two", "start three", "end three"}));
    EXPECT_EQ(server.pendingCount(), 0u);
}

}  // namespace

int main(int argc, char **argv)
{
    // A runtime folder of its own: other tests that ask every running
    // process (held files) must not find these servers, nor these theirs.
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
