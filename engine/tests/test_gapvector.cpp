/*
 * Checks a sequence that keeps its spare slots as one gap inside its storage, and a text buffer
 * that tracks lines by their lengths. The vector tests edit where the gap has to move, fill up or
 * grow, and compare the contents with plain vectors through items(). The buffer tests append
 * UTF-16 text and ask for line starts, whose scanning work depends on where the previous lookup
 * stopped, so the order of those calls matters. The last test runs a separate suite with its
 * output caught and reads the shared totals.
 */
#include "engine/editbuffer.h"
#include "engine/gap_vector.h"
#include "engine/testframework.h"

#include <QString>
#include <gtest/gtest.h>

#include <random>
#include <vector>

// Declared outside the unnamed namespace, which would give it internal linkage and so no
// definition to link to.
bool gapVectorTest();

namespace {

// Copies through the iterators, not the raw storage, so the gap drops out and only the order of
// the elements is compared.
template <typename T> std::vector<T> items(const gap_vector<T> &v)
{
    return std::vector<T>(v.begin(), v.end());
}

TEST(GapVector, NewContainerAllocatesNothing)
{
    gap_vector<int> v;
    EXPECT_TRUE(v.empty());
    EXPECT_EQ(v.size(), 0);
    EXPECT_EQ(v.capacity(), 0);
    EXPECT_EQ(v.begin(), v.end());
    EXPECT_EQ(v.storageBegin(), nullptr);
}

TEST(GapVector, InsertAcrossTheGapKeepsOrderAndIndexes)
{
    gap_vector<char16_t> v;
    const char16_t abc[] = u"abc";
    v.insert(0, abc, abc + 3);
    EXPECT_EQ(v.capacity(), 4);  // doubled from 2
    v.reserve(8);
    const char16_t x = u'X';
    auto last = v.insert(1, &x, &x + 1);
    EXPECT_EQ(*last, u'X');
    EXPECT_EQ(items(v), (std::vector<char16_t>{u'a', u'X', u'b', u'c'}));
    // The gap now sits after X: elements after it are found by index.
    ASSERT_GT(v.gapSize(), 0);
    EXPECT_EQ(v.gapPosition(), 2);
    auto it = v.begin() + 3;
    EXPECT_EQ(*it, u'c');
    EXPECT_EQ(v.indexOf(it), 3);
    EXPECT_EQ(&*it, &v[3]);
    // Beyond the size inserts at the end.
    const char16_t z = u'Z';
    // Position 100 is brought down to the size, 4, and Z becomes the fifth element.
    v.insert(100, &z, &z + 1);
    EXPECT_EQ(v.back(), u'Z');
    EXPECT_EQ(v.size(), 5);
}

TEST(GapVector, PushBackDoublesAndKeepsOrderWithGapInTheMiddle)
{
    gap_vector<int> v;
    std::vector<long> caps;
    for (int i = 1; i <= 5; ++i) {
        v.push_back(i);
        caps.push_back(long(v.capacity()));
    }
    EXPECT_EQ(caps, (std::vector<long>{1, 2, 4, 4, 8}));
    // Five elements in capacity 8 leave three free slots. Three inserts at the same index use them
    // up and end in reverse order: 12, 11, 10.
    v.insert(v.begin() + 1, 10);  // fills the gap in the middle
    v.insert(v.begin() + 1, 11);
    v.insert(v.begin() + 1, 12);
    ASSERT_EQ(v.gapSize(), 0);
    v.push_back(99);  // full with the gap not at the end
    EXPECT_EQ(items(v), (std::vector<int>{1, 12, 11, 10, 2, 3, 4, 5, 99}));
    EXPECT_EQ(v.capacity(), 16);
}

TEST(GapVector, IteratorArithmeticSkipsTheGap)
{
    gap_vector<int> v;
    for (int i = 0; i < 10; ++i)
        v.push_back(i);
    // Ten elements in capacity 16 leave six free slots, so plain pointer differences across the
    // gap would be six too large.
    v.moveGap(4);  // gap between 3 and 4
    ASSERT_GT(v.gapSize(), 0);
    for (int a = 0; a <= 10; ++a) {
        for (int b = 0; b <= 10; ++b) {
            auto ia = v.begin() + a;
            auto ib = v.begin() + b;
            ASSERT_EQ(ia - ib, a - b);
            ASSERT_EQ(ia < ib, a < b);
            ASSERT_EQ(ib + (a - b), ia);
            if (a < 10) {
                ASSERT_EQ(*ia, a);
            }
        }
    }
    auto it = v.end();
    int expected = 9;
    while (it != v.begin())
        ASSERT_EQ(*--it, expected--);
    EXPECT_EQ(v.iteratorAt(4), v.begin() + 4);
    EXPECT_EQ(&*v.iteratorAt(4), v.storageGapEnd());
    std::vector<int> rev(v.begin(), v.end());
    std::reverse(v.begin(), v.end());
    std::reverse(rev.begin(), rev.end());
    EXPECT_EQ(items(v), rev);
}

TEST(GapVector, EraseClearResizeAssign)
{
    gap_vector<int> v;
    for (int i = 0; i < 8; ++i)
        v.push_back(i);
    auto next = v.erase(v.begin() + 2, v.begin() + 5);
    EXPECT_EQ(*next, 5);
    EXPECT_EQ(items(v), (std::vector<int>{0, 1, 5, 6, 7}));
    next = v.erase(v.begin());
    EXPECT_EQ(*next, 1);
    const long cap = long(v.capacity());
    v.clear();
    EXPECT_TRUE(v.empty());
    EXPECT_EQ(v.capacity(), cap);

    v.resize(3, 7);
    EXPECT_EQ(items(v), (std::vector<int>{7, 7, 7}));
    v.insert(v.begin() + 1, 1);
    v.resize(2);
    EXPECT_EQ(items(v), (std::vector<int>{7, 1}));
    v.resize(20, 0);
    // resize() grows to just the size asked for, 20, where doubling would have gone to 32.
    EXPECT_EQ(v.capacity(), 20);
    EXPECT_EQ(v.data()[1], 1);

    const int src[] = {4, 5, 6};
    v.assign(src, src + 3);
    EXPECT_EQ(items(v), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(v.gapPosition(), 3);
}

TEST(GapVector, RandomEditsMatchAVector)
{
    std::mt19937 rng(7);
    gap_vector<QString> g;  // a type with storage of its own
    std::vector<QString> ref;
    for (int step = 0; step < 3000; ++step) {
        const int op = std::uniform_int_distribution<int>(0, 3)(rng);
        const int n = int(ref.size());
        const int at = std::uniform_int_distribution<int>(0, n)(rng);
        const QString val = QString::number(step);
        if (op == 0) {
            g.push_back(val);
            ref.push_back(val);
        } else if (op == 1) {
            g.insert(g.begin() + at, val);
            ref.insert(ref.begin() + at, val);
        } else if (op == 2 && n > 0) {
            // The range stops short of the last element: with n 5 and at 1 the length is 0 to 3.
            // When at equals n, the start is pulled back to n - 1 and the length can only be 0.
            const int len = std::uniform_int_distribution<int>(0, n - std::min(at, n - 1) - 1)(rng);
            const int from = std::min(at, n - 1);
            g.erase(g.begin() + from, g.begin() + from + len);
            ref.erase(ref.begin() + from, ref.begin() + from + len);
        } else {
            g.moveGap(at);
        }
        ASSERT_EQ(g.size(), long(ref.size()));
    }
    EXPECT_EQ(items(g), ref);
    gap_vector<QString> copy = g;
    EXPECT_EQ(items(copy), ref);
    gap_vector<QString> moved = std::move(copy);
    EXPECT_EQ(items(moved), ref);
}

TEST(EditBuffer, AppendCountsLinesAndNewlines)
{
    CEditBuffer b;
    const char16_t t1[] = u"a\r\nb";
    b.append(t1, t1 + 4);
    EXPECT_EQ(items(b.lineLengths), (std::vector<int>{3, 1}));
    EXPECT_EQ(b.newlineCount, 1);
    const char16_t t2[] = u"c\n";
    // The line "b" was still open, so this append lengthens it to "bc\n", 3 units, and starts no
    // new line.
    b.append(t2, t2 + 2);
    EXPECT_EQ(items(b.lineLengths), (std::vector<int>{3, 3}));
    EXPECT_EQ(b.newlineCount, 2);
    EXPECT_TRUE(b.endsWithNewline());

    // A CR LF split across two appends is one line end.
    CEditBuffer s;
    const char16_t p1[] = u"x\r";
    const char16_t p2[] = u"\ny";
    s.append(p1, p1 + 2);
    s.append(p2, p2 + 2);
    EXPECT_EQ(items(s.lineLengths), (std::vector<int>{3, 1}));
    EXPECT_EQ(s.newlineCount, 1);
    EXPECT_EQ(s.lineStart(2), 3);
}

TEST(EditBuffer, LineStartsScanOnceSequentiallyAndRestartFromTheNearEnd)
{
    CEditBuffer b;
    std::u16string text;
    std::vector<int> starts;
    for (int i = 1; i <= 2000; ++i) {
        starts.push_back(int(text.size()));
        text += u"line";
        text += std::u16string(size_t(i % 7), u'x');
        // The three line ends take turns. A lone CR is followed by the l of the next line, so it
        // cannot pair up with an LF.
        text += (i % 3 == 0) ? u"\r\n" : (i % 3 == 1 ? u"\n" : u"\r");
    }
    b.append(text.data(), text.data() + text.size());
    ASSERT_EQ(b.lineCount(), 2000);

    long long before = b.scanSteps();
    for (int line = 1; line <= 3; ++line)
        EXPECT_EQ(b.lineStart(line), starts[size_t(line - 1)]);
    // Each step scanned one line.
    EXPECT_EQ(b.scanSteps() - before, starts[2]);

    EXPECT_EQ(b.lineStart(1000), starts[999]);
    before = b.scanSteps();
    EXPECT_EQ(b.lineStart(1), 0);  // restarts from the beginning, no scan
    EXPECT_EQ(b.scanSteps(), before);

    // Every line, in a shuffled order, lands on its start.
    std::mt19937 rng(3);
    for (int k = 0; k < 300; ++k) {
        const int line = std::uniform_int_distribution<int>(1, 2000)(rng);
        ASSERT_EQ(b.lineStart(line), starts[size_t(line - 1)]) << line;
    }
    int len = 0;
    EXPECT_EQ(b.getLine(2000, len), starts[1999]);
    EXPECT_EQ(len, int(text.size()) - starts[1999]);
    EXPECT_EQ(b.getLine(2001, len), -1);
    EXPECT_EQ(b.lineStart(5000), int(text.size()));
}

TEST(EditBuffer, LastLineWithoutLineEnd)
{
    CEditBuffer b;
    const char16_t t[] = u"a\nbb\nccc";
    b.append(t, t + 8);
    EXPECT_EQ(b.lineStart(3), 5);
    EXPECT_EQ(b.lineStart(2), 2);
    b.lineStart(1);
    EXPECT_EQ(b.lineStart(3), 5);  // from the end
    EXPECT_FALSE(b.endsWithNewline());
}

TEST(BuiltinSuites, GapVectorSuitePasses)
{
    QString captured;
    // The callback captures nothing, so it reaches the local string through a static pointer; the
    // output is unset before that string goes away.
    static QString *sink = nullptr;
    sink = &captured;
    setTestOutput([](const QString &t) { *sink += t; });
    testTotals = STestTotals{};
    gapVectorTest();
    setTestOutput(nullptr);
    // The exact count catches a suite that stops early, which zero failures alone would not.
    EXPECT_EQ(testTotals.tested, 52);
    EXPECT_EQ(testTotals.failed, 0) << captured.toStdString();
}

}  // namespace
