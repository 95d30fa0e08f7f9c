// The hand-over server against clients that misbehave: a frame that never
// arrives whole, more connections or more waiting bytes than it holds, and
// requests that arrive while an earlier one waits in a message box. The
// limits are lowered so that nothing here waits for seconds.
#include "handover/handover.h"
#include "shell/sharedmemfile.h"
#include "handover/ui/handoverlink.h"
#include "shell/tests/handoverthread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <QDir>
#include <QLocalServer>

#include <atomic>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A request that waits behind a message box and whose sender gives up
// meanwhile (it told its user the request failed) is withdrawn: it never
// runs once the box closes. One whose sender still waits runs.
TEST_F(HandoverServerTest, WaitingRequestOfASenderThatGaveUpIsWithdrawn)
{
    QStringList events;
    std::unique_ptr<QLocalSocket> gaveUp, stays;
    server.receiver = [&](EHandoverKind, const QByteArray &payload) -> qint64 {
        const QString name = parseHandoverTokens(payload).front().value;
        events << name;
        if (name == "box") {
            gaveUp = connectTo(server);
            gaveUp->write(handoverFrame(EHandoverKind::Tokens, encodeHandoverTokens({"f=late"})));
            stays = connectTo(server);
            stays->write(handoverFrame(EHandoverKind::Tokens, encodeHandoverTokens({"f=waits"})));
            EXPECT_TRUE(QTest::qWaitFor([&] { return server.pendingCount() == 2; }, 3000));
            // The first sender's time runs out while the box is open.
            gaveUp->disconnectFromServer();
            gaveUp.reset();
            QTest::qWait(50);
        }
        return qint64(events.size());
    };
    auto first = connectTo(server);
    first->write(handoverFrame(EHandoverKind::Tokens, encodeHandoverTokens({"f=box"})));
    EXPECT_EQ(answerOf(*first), 1);
    ASSERT_TRUE(stays);
    EXPECT_EQ(answerOf(*stays), 2);
    EXPECT_EQ(events, (QStringList{"box", "waits"}));
    EXPECT_EQ(server.pendingCount(), 0u);
}

// A second start's request hears that it was taken as soon as it starts to
// run, so its sender reports the truth even while the request waits in a
// message box of its own far longer than the sender waits; the request
// still runs to its end.
TEST_F(HandoverServerTest, StartupRequestIsAnsweredWhenItStartsToRun)
{
    std::unique_ptr<QLocalSocket> first;
    bool answeredDuringTheBox = false;
    server.receiver = [&](EHandoverKind kind, const QByteArray &payload) -> qint64 {
        EXPECT_EQ(kind, EHandoverKind::Tokens);
        received << parseHandoverTokens(payload).front().value;
        answeredDuringTheBox = QTest::qWaitFor([&] { return first && first->bytesAvailable() >= 4; }, 3000);
        return 7;
    };
    first = connectTo(server);
    first->write(handoverFrame(EHandoverKind::StartupTokens, encodeHandoverTokens({"f=/new"})));
    EXPECT_EQ(answerOf(*first), 0);
    EXPECT_TRUE(answeredDuringTheBox);
    EXPECT_EQ(received, QStringList{"/new"});
}

// While a long command pauses to let the window paint, requests are held:
// a second start's request is answered at once (its sender ends) and runs,
// like any other held one, in order once the hold ends; a held request
// whose sender gave up meanwhile is withdrawn.
TEST_F(HandoverServerTest, RequestsWaitWhileALongCommandPauses)
{
    bool held = true;
    server.holdRequests = [&] { return held; };
    auto start = connectTo(server);
    start->write(handoverFrame(EHandoverKind::StartupTokens, encodeHandoverTokens({"f=/started"})));
    auto waits = connectTo(server);
    waits->write(handoverFrame(EHandoverKind::Tokens, encodeHandoverTokens({"f=/waits"})));
    auto gaveUp = connectTo(server);
    gaveUp->write(handoverFrame(EHandoverKind::Tokens, encodeHandoverTokens({"f=/late"})));
    EXPECT_EQ(answerOf(*start), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.pendingCount() == 3; }, 3000));
    gaveUp->disconnectFromServer();
    gaveUp.reset();
    // Held over several turns of the retry.
    QTest::qWait(100);
    EXPECT_TRUE(received.isEmpty());
    EXPECT_EQ(waits->bytesAvailable(), 0);
    held = false;
    EXPECT_EQ(answerOf(*waits), 2);
    EXPECT_EQ(received, (QStringList{"/started", "/waits"}));
    EXPECT_EQ(server.pendingCount(), 0u);
}

// A client of another user is refused at once, even when the socket's file
// would let it in; it gets no answer and nothing runs.
TEST_F(HandoverServerTest, AnotherUsersClientIsRefused)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "running a client as another user needs root";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    QLocalServer open;
    open.setSocketOptions(QLocalServer::WorldAccessOption);
    ASSERT_TRUE(open.listen(dir.filePath("open")));
    server.serve(&open);
    const QByteArray frame = handoverFrame(EHandoverKind::Tokens, encodeHandoverTokens({"f=/from-nobody"}));
    const QByteArray path = QFile::encodeName(dir.filePath("open"));
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.constData(), std::min<size_t>(path.size(), sizeof addr.sun_path - 1));
        if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
            ::_exit(3);
        if (::write(fd, frame.constData(), size_t(frame.size())) != frame.size())
            ::_exit(4);
        char answer[4];
        ::_exit(::read(fd, answer, 4) == 4 ? 1 : 0);
    }
    ASSERT_GT(child, 0);
    int status = -1;
    EXPECT_TRUE(QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 5000));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(received.isEmpty());
    EXPECT_EQ(server.connectionCount(), 0);
    // A client of this user on the same socket is served.
    QLocalSocket own;
    own.connectToServer(dir.filePath("open"));
    ASSERT_TRUE(own.waitForConnected(2000));
    own.write(handoverFrame(EHandoverKind::Tokens, encodeHandoverTokens({"f=/own"})));
    EXPECT_EQ(answerOf(own), 1);
    EXPECT_EQ(received, QStringList{"/own"});
}

// A token list whose sender gave up before it was read is not run late.
TEST_F(HandoverServerTest, RequestOfAGoneSenderIsNotRun)
{
    auto gone = connectTo(server);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.connectionCount() == 1; }, 2000));
    gone->write(handoverFrame(EHandoverKind::Tokens, encodeHandoverTokens({"f=/late"})));
    gone->waitForBytesWritten(1000);
    gone->disconnectFromServer();
    gone.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.connectionCount() == 0; }, 3000));
    EXPECT_TRUE(received.isEmpty());
    auto waiting = connectTo(server);
    waiting->write(handoverFrame(EHandoverKind::Tokens, encodeHandoverTokens({"f=/now"})));
    EXPECT_EQ(answerOf(*waiting), 1);
    EXPECT_EQ(received, QStringList{"/now"});
}

// A text block is fetched whole through the holder's server, which marks
// it taken; an unknown name gives nothing.
TEST_F(HandoverServerTest, TextBlocksAreFetchedAndAcknowledged)
{
    server.blockFetcher = [](const QString &name) { return CSharedMemFile::fetch(name); };
    CSharedMemFile block;
    const QString name = sharedBlockName(QCoreApplication::applicationPid(), 42);
    ASSERT_TRUE(block.create(name));
    EXPECT_FALSE(block.create(name));
    block.kind = 1;
    const QString text = QStringLiteral("a.txt(3): 日本\r\nb.txt(4): x\r\n");
    ASSERT_TRUE(block.write(text.constData(), text.constData() + text.size()));
    EXPECT_FALSE(block.acknowledged());
    auto fetch = [this](const QString &blockName) {
        auto client = connectTo(server);
        client->write(handoverFrame(EHandoverKind::FetchBlock, blockName.toLatin1()));
        QByteArray got;
        (void)QTest::qWaitFor(
            [&] {
                got += client->readAll();
                return got.size() >= 4 && got.size() >= 4 + qsizetype(qFromLittleEndian<quint32>(got.constData()));
            },
            3000);
        return got;
    };
    const QByteArray answer = fetch(name);
    ASSERT_GE(answer.size(), 4);
    EXPECT_EQ(qFromLittleEndian<quint32>(answer.constData()), quint32(8 + 2 * text.size()));
    EXPECT_TRUE(block.acknowledged());
    CSharedMemFile received;
    QString message;
    ASSERT_TRUE(received.open(name, answer.mid(4), &message)) << message.toStdString();
    EXPECT_EQ(received.kind, 1);
    EXPECT_EQ(received.text(), text);
    // A block cut short or grown is refused.
    EXPECT_FALSE(CSharedMemFile().open(name, answer.mid(4).chopped(2), &message));
    EXPECT_FALSE(CSharedMemFile().open(name, answer.mid(4) + "xy", &message));
    EXPECT_FALSE(CSharedMemFile().open(name, answer.mid(4, 6), &message));
    // Unknown or released: an empty answer.
    EXPECT_EQ(fetch(sharedBlockName(QCoreApplication::applicationPid(), 43)), QByteArray(4, '\0'));
    block.close();
    EXPECT_EQ(fetch(name), QByteArray(4, '\0'));
}

// The sender's helpers against a server of another thread: a request that
// is posted does not wait for its answer; a fetch gets the whole block.
TEST(HandoverLink, PostAndFetchAcrossThreads)
{
    std::atomic<int> reloads{0};
    CHandoverServerThread other(
        QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath("thread-server"), [&](CHandoverServer &server) {
            server.receiver = [&](EHandoverKind kind, const QByteArray &) -> qint64 {
                if (kind == EHandoverKind::ReloadRecentFiles)
                    ++reloads;
                return 0;
            };
            server.blockFetcher = [](const QString &name) { return CSharedMemFile::fetch(name); };
        });
    const QString serverName = other.name();
    ASSERT_FALSE(serverName.isEmpty());
    EXPECT_TRUE(postHandover(serverName, EHandoverKind::ReloadRecentFiles, QByteArray()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return reloads == 1; }, 3000));
    CSharedMemFile block;
    const QString name = sharedBlockName(QCoreApplication::applicationPid(), 7);
    ASSERT_TRUE(block.create(name));
    const QString text(100000, u'x');
    block.write(text.constData(), text.constData() + text.size());
    const QByteArray bytes = fetchHandoverBlock(serverName, name, 5000);
    EXPECT_EQ(bytes.size(), 8 + 2 * text.size());
    EXPECT_TRUE(block.acknowledged());
    EXPECT_TRUE(fetchHandoverBlock(serverName, sharedBlockName(QCoreApplication::applicationPid(), 8), 5000).isEmpty());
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
