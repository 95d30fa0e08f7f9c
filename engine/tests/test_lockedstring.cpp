/*
 * Checks that a string shared as a queue between threads keeps its contents exact, first call by
 * call on one thread and then while several threads append and others take. The single-thread test
 * carries one queue through takes, inserts and pops, so its later expected values depend on the
 * calls before them. The stress tests let the text prove itself: one numbers its lines and checks
 * the sequence, the other counts units. Both join their threads before they read the totals.
 */
#include "engine/lockedstring.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <chrono>
#include <thread>
#include <vector>

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

TEST(LockedString, Operations)
{
    CLockedString q;
    EXPECT_FALSE(q.popBack());
    q.appendString(S("abc\r\ndef"));
    QString out = S("untouched");
    ASSERT_TRUE(q.takeLine(out));
    // The LF leaves the queue but is not handed out, while the CR before it stays in the line.
    // What remains is "def", three units.
    EXPECT_EQ(out, S("abc\r"));
    EXPECT_EQ(q.length(), 3);
    out = S("untouched");
    EXPECT_FALSE(q.takeLine(out));  // no LF: nothing moves
    EXPECT_EQ(out, S("untouched"));
    EXPECT_EQ(q.length(), 3);

    q.insertAt(S("X"), 0);
    q.insertAt(S("Y"), 4);  // index == length: nothing
    // A negative index is ignored as well, so the queue is "Xdef" here.
    q.insertAt(S("Z"), -1);
    const char16_t tail[] = u"gh";
    // The count of 2 leaves out the array's terminating null. The queue becomes "Xdefgh", and
    // taking one unit from each end leaves "defg".
    q.appendText(tail, 2);
    QChar first;
    ASSERT_TRUE(q.popFront(first));
    EXPECT_EQ(first, QLatin1Char('X'));
    EXPECT_TRUE(q.popBack());
    EXPECT_EQ(q.takeAll(), S("defg"));
    EXPECT_TRUE(q.isEmpty());
    EXPECT_FALSE(q.popFront(first));
}

TEST(LockedString, ProgramWideQueuesExist)
{
    for (CLockedString *q :
         {&keyCommandQueue, &scriptInputQueue, &scriptOutputQueue, &grepOutputQueue, &toolOutputQueue}) {
        // These queues outlive a single test, so text left by an earlier one would come out before
        // the x.
        q->clear();
        q->appendString(S("x"));
        EXPECT_EQ(q->takeAll(), S("x"));
    }
}

// Several producers append numbered lines while consumers take whole
// buffers and lines: every line arrives exactly once and in each
// producer's order.
TEST(LockedString, StressManyProducersAndConsumers)
{
    CLockedString q;
    constexpr int kProducers = 4;
    constexpr int kLines = 15000;
    std::atomic<int> producersDone{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p) {
        // p is copied because the loop changes it, and ends its life, while the thread still runs.
        threads.emplace_back([&, p] {
            for (int i = 0; i < kLines; ++i) {
                const QString line = QString::number(p) + QLatin1Char(':') + QString::number(i) + QLatin1Char('\n');
                if (i % 2)
                    q.appendString(line);
                else
                    q.appendText(line.constData(), int(line.size()));
            }
            ++producersDone;
        });
    }
    // Consumer 1 takes whole buffers; consumer 2 takes single lines. Both
    // feed a shared stream guarded by a mutex so that partial lines from
    // takeAll and lines from takeLine keep their order.
    std::mutex sinkLock;
    QString received;
    auto drainAll = [&] {
        QString chunk;
        q.takeAll(chunk);
        if (!chunk.isEmpty()) {
            std::lock_guard<std::mutex> g(sinkLock);
            received += chunk;
        }
    };
    std::thread consumerAll([&] {
        while (producersDone.load() < kProducers) {
            // The lock is held from before the take until after the append. Otherwise one consumer
            // could take earlier text, and the other append later text first, which would look
            // like a queue out of order.
            std::lock_guard<std::mutex> g(sinkLock);
            QString chunk;
            q.takeAll(chunk);
            received += chunk;
        }
    });
    std::thread consumerLines([&] {
        while (producersDone.load() < kProducers) {
            std::lock_guard<std::mutex> g(sinkLock);
            QString line;
            if (q.takeLine(line))
                received += line + QLatin1Char('\n');
        }
    });
    for (auto &t : threads)
        t.join();
    consumerAll.join();
    consumerLines.join();
    // The consumers stop once all producers are done, even with text still queued, so the rest is
    // fetched here.
    drainAll();

    std::vector<int> next(kProducers, 0);
    int lines = 0;
    for (const QString &line : received.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        ASSERT_GT(colon, 0) << line.toStdString();
        const int p = line.left(colon).toInt();
        const int i = line.mid(colon + 1).toInt();
        ASSERT_GE(p, 0);
        ASSERT_LT(p, kProducers);
        // One comparison catches a lost, a repeated and a swapped line, since each producer's
        // numbers must run 0, 1, 2 without a gap.
        ASSERT_EQ(i, next[size_t(p)]) << "producer " << p;
        ++next[size_t(p)];
        ++lines;
    }
    EXPECT_EQ(lines, kProducers * kLines);
    EXPECT_TRUE(q.isEmpty());
}

// A consumer that takes whole buffers and drops single units while
// producers append: every unit is delivered, dropped or left, exactly once.
TEST(LockedString, StressTakeAllLosesNothing)
{
    CLockedString q;
    constexpr int kProducers = 3;
    constexpr int kAppends = 20000;
    std::atomic<bool> done{false};
    long long delivered = 0;
    long long dropped = 0;
    std::thread consumer([&] {
        QString chunk;
        while (!done.load()) {
            q.takeAll(chunk);
            // The sum is right only if takeAll replaces chunk even when the queue is empty; a
            // stale chunk would be counted twice.
            delivered += chunk.size();
            if (q.popBack())
                ++dropped;
        }
    });
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&] {
            for (int i = 0; i < kAppends; ++i)
                q.appendString(QStringLiteral("ab"));
        });
    for (auto &t : producers)
        t.join();
    done = true;
    consumer.join();
    const long long rest = q.takeAll().size();
    EXPECT_EQ(delivered + dropped + rest, 2LL * kProducers * kAppends);
}

}  // namespace
