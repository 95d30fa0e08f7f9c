// Requests of other processes as the running application takes them:
// damaged frames and tokens that break the rules open nothing, good ones
// open their files in order with the line on the first.
#include "apptestutil.h"
#include "shell/tests/handoverthread.h"

#include "engine/editengine.h"
#include "handover/handover.h"
#include "shell/sharedmemfile.h"
#include "handover/ui/handoverlink.h"
#include "document/zndoc.h"

#include <QDir>
#include <QMutex>
#include <QtEndian>

namespace {

CZnApp *app()
{
    return testApp("shell_test_handover_app", 800, 500);
}

class HandoverAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        mgrEnv.emplace(mgr());
        mgrEnv->onFindHolder = [](const QString &) { return QString(); };
        QDir::setCurrent(testAppDir()->path());
    }
    void TearDown() override
    {
        mgr().closeAll(false);
        mgrEnv.reset();
    }
    CDocManager &mgr() { return *CDocManager::instance(); }
    std::optional<CDocManagerTestEnv> mgrEnv;
    // The frame as the server takes it, then the receiver.
    void deliver(const QByteArray &input)
    {
        QByteArray buffer = input;
        EHandoverKind kind;
        QByteArray payload;
        bool ok = true;
        while (takeHandoverFrame(buffer, kind, payload, ok))
            if (kind == EHandoverKind::Tokens)
                mgr().receiveHandover(parseHandoverTokens(payload));
    }
};

TEST_F(HandoverAppTest, DamagedOrUnsafeRequestsOpenNothing)
{
    const QString a = writeTestAppFile("ha.txt", "1\n2\n3\n");
    writeTestAppFile("rel.txt", "r\n");
    const QByteArray good = handoverFrame(EHandoverKind::Tokens, encodeHandoverTokens({"l=2", "f=" + a}));
    std::vector<QByteArray> inputs;
    for (qsizetype cut = 0; cut < good.size(); ++cut)
        inputs.push_back(good.left(cut));  // truncated
    QByteArray oversized = good;
    qToLittleEndian<quint32>(kMaxHandoverBytes + 1, oversized.data() + 4);
    inputs.push_back(oversized);
    const QByteArray payload = encodeHandoverTokens({"l=2", "f=" + a});
    inputs.push_back(handoverFrame(EHandoverKind::Tokens, payload + "x"));       // odd
    inputs.push_back(handoverFrame(EHandoverKind::Tokens, payload.chopped(4)));  // unterminated
    // Tokens against the rules: relative paths, control characters, line breaks.
    for (const QString &t : {QStringLiteral("f=rel.txt"),
                             QStringLiteral("f=./rel.txt"),
                             "f=" + a + "\n",
                             "f=" + a + QChar(0x1b),
                             QStringLiteral("f=ftp://x/rel.txt"),
                             "c=" + a})
        inputs.push_back(handoverFrame(EHandoverKind::Tokens, encodeHandoverTokens({t})));
    for (const QByteArray &input : inputs)
        deliver(input);
    EXPECT_TRUE(mgr().documents().empty());
    // The whole frame opens the file on line 2.
    deliver(good);
    CZnDoc *doc = mgr().findOpenDocument(a);
    ASSERT_TRUE(doc);
    STextPos caret;
    ASSERT_TRUE(mgr().caretOf(doc, caret));
    EXPECT_EQ(caret.line, 2);
}

TEST_F(HandoverAppTest, StartupRequestOpensFilesInOrderWithTheLine)
{
    const QString b = writeTestAppFile("hb.txt", "1\n2\n3\n4\n");
    const QString c = writeTestAppFile("hc.txt", "1\n2\n3\n4\n");
    deliver(handoverFrame(EHandoverKind::Tokens, encodeHandoverTokens({"l=3", "f=" + b, "f=" + c})));
    CZnDoc *db = mgr().findOpenDocument(b);
    CZnDoc *dc = mgr().findOpenDocument(c);
    ASSERT_TRUE(db && dc);
    STextPos pb, pc;
    ASSERT_TRUE(mgr().caretOf(db, pb) && mgr().caretOf(dc, pc));
    EXPECT_EQ(pb.line, 3);
    EXPECT_EQ(pc.line, 1);
    EXPECT_EQ(mgr().activeDocument(), dc);
}

// An output document's text handed to another process: the other process
// (a server in another thread here) fetches the block from this one, and
// the document closes; without the fetch it stays open.
TEST_F(HandoverAppTest, OutputTextGoesToAnotherProcess)
{
    CHandoverServer own;
    own.blockFetcher = [](const QString &name) { return CSharedMemFile::fetch(name); };
    ASSERT_TRUE(own.listenOwn());
    QMutex m;
    QString fetched;
    std::atomic<bool> fetch{true};
    CHandoverServerThread other(QDir(testAppDir()->path()).filePath("receiver"), [&](CHandoverServer &server) {
        server.receiver = [&](EHandoverKind, const QByteArray &payload) -> qint64 {
            for (const SHandoverToken &t : parseHandoverTokens(payload))
                if (t.key == u'm' && fetch) {
                    CSharedMemFile block;
                    const QString from = processServerName(pidOfSharedBlock(t.value));
                    if (block.open(t.value, fetchHandoverBlock(from, t.value, 5000))) {
                        QMutexLocker lock(&m);
                        fetched = block.text();
                    }
                }
            return 0;
        };
    });
    const QString serverName = other.name();
    CZnDoc *doc = mgr().newTemporaryDocument("Grep7", "a.txt(1): 日本\n", "txt");
    ASSERT_TRUE(doc);
    QPointer<CZnDoc> watched(doc);
    ASSERT_TRUE(app()->handOverOutputText(doc, serverName));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !watched; }, 5000));
    {
        QMutexLocker lock(&m);
        EXPECT_EQ(fetched, QStringLiteral("a.txt(1): 日本\n"));
    }
    // Nobody takes the block: the document stays, the block goes.
    fetch = false;
    app()->textHandOverPolls = 3;
    CZnDoc *kept = mgr().newTemporaryDocument("Output3", "x\n", "txt");
    QPointer<CZnDoc> keptWatch(kept);
    ASSERT_TRUE(app()->handOverOutputText(kept, serverName));
    QTest::qWait(800);
    EXPECT_TRUE(keptWatch);
    app()->textHandOverPolls = 300;
}

}  // namespace
