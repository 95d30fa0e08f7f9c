// Large files that look binary, read in the background: the part read at
// once stops at a bounded size even where the first lines never end (a file
// of NUL bytes has no line end at all), the rest comes with the merge, the
// lines are those of a load read at once, and the hint towards the binary
// view is the last word in the status bar.

#include "test_loadsave_support.h"

#include <QElapsedTimer>

#include <cstring>

#include <sys/resource.h>
#include <unistd.h>

using namespace loadsave_test;

namespace {

class LoadBinary : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        services.threshold = 4096;
    }
    QString path(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    CFakeServices services;
    SServicesGuard guard{&services};
    CFakeNotify notify;
};

QByteArray nuls(qsizetype n)
{
    return QByteArray(n, '\0');
}

QByteArray shortLines(int n)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b += "line " + QByteArray::number(i) + "\n";
    return b;
}

// The peak resident size of this process so far, in bytes.
qint64 peakResidentBytes()
{
    struct rusage u {};
    ::getrusage(RUSAGE_SELF, &u);
    return qint64(u.ru_maxrss) * 1024;
}

// Each layout opens with the lines before the bound (and never more than
// 100), ends with the lines a load read at once gives, and says the file
// looks binary once it is read.
TEST_F(LoadBinary, BoundedFirstPartSameLinesAndTheHintLast)
{
    constexpr qint64 bound = 64 << 10;
    services.bufferUnit = bound;
    const struct {
        const char *name;
        QByteArray bytes;
        int code;
        int firstLines;  // lines there when the load returns
    } cases[] = {
        {"NUL bytes only, code detected", nuls(1 << 20), CharCodeAuto, 0},
        {"a few lines, then NUL bytes", shortLines(3) + nuls(1 << 20) + shortLines(5), CharCodeUtf8, 3},
        {"CR LF across the bound", nuls(bound - 1) + "\r\n" + nuls(1 << 20), CharCodeUtf8, 1},
        {"the 100th line end past the bound", shortLines(50) + nuls(1 << 20) + shortLines(60), CharCodeUtf8, 50},
        {"100 lines before the bound", shortLines(150) + nuls(1 << 20), CharCodeUtf8, 100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeBytes(path(QStringLiteral("f.bin")), c.bytes));
        CEditEngine now;
        ASSERT_TRUE(now.resetAndLoad(nullptr, path(QStringLiteral("f.bin")), c.code));
        notify.texts.clear();
        CEditEngine later;
        ASSERT_TRUE(later.resetAndLoad(&notify, path(QStringLiteral("f.bin")), c.code));
        ASSERT_TRUE(later.isDelayedReadRunning());
        EXPECT_EQ(later.lineCount(), c.firstLines);
        ASSERT_TRUE(notify.waitForMerge());
        notify.runMerges();
        EXPECT_EQ(engineLines(later), engineLines(now));
        EXPECT_EQ(later.charCode(), now.charCode());
        const std::vector<QString> texts = notify.statusTexts();
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.back(), binaryLookingMessage());
        // The bytes go back as they came.
        ASSERT_TRUE(later.saveWholeFile(path(QStringLiteral("g.bin")), true)) << later.lastSaveError().toStdString();
        EXPECT_EQ(readBytes(path(QStringLiteral("g.bin"))), c.bytes);
    }
}

// The backward search for a line end passes over blocks without one: a
// CR, LF or CR LF at any place, near the edges of those blocks included, is
// found as a walk unit by unit finds it, in bytes and in UTF-16 of either
// order.
TEST(LineBoundaries, BackwardSearchFindsEveryLineEnd)
{
    const int codes[] = {CharCodeSjis, CharCodeUtf16Le, CharCodeUtf16Be};
    const char *ends[] = {"\n", "\r", "\r\n"};
    for (const int code : codes) {
        const int u = code == CharCodeSjis ? 1 : 2;
        for (const char *end : ends) {
            for (int at = 0; at + int(std::strlen(end)) <= 70; ++at) {
                // 70 units of 'x' (its high byte zero in UTF-16) with the line end at unit `at`.
                QByteArray bytes;
                for (int i = 0; i < 70; ++i) {
                    const char c = i == at ? end[0] : i == at + 1 && end[1] ? end[1] : 'x';
                    if (u == 1)
                        bytes += c;
                    else if (code == CharCodeUtf16Le)
                        bytes += QByteArray(1, c) + '\0';
                    else
                        bytes += QByteArray(1, '\0') + c;
                }
                const SNewlineScanner scan{reinterpret_cast<const uchar *>(bytes.constData()), bytes.size(), code};
                const qint64 after = qint64(at + qsizetype(std::strlen(end))) * u;
                for (const int from : {0, 1, 5}) {
                    for (const int aim : {20, 33, 48, 70}) {
                        SCOPED_TRACE(testing::Message() << "code " << code << " end " << int(end[0]) << int(end[1])
                                                        << " at " << at << " from " << from << " aim " << aim);
                        // A unit of the line end inside [from, aim) finds it, and a CR LF is never cut.
                        const int last = at + int(std::strlen(end)) - 1;
                        const bool inside = last >= from && at < aim;
                        EXPECT_EQ(scan.boundaryBefore(qint64(from) * u, qint64(aim) * u), inside ? after : -1);
                    }
                }
            }
        }
    }
}

// A 256 MB file of NUL bytes: the load returns at once with nothing to show
// yet, and the whole read holds little more than the text it makes (two
// bytes a unit) - not the file's mapped pages besides.
TEST_F(LoadBinary, HugeNulFileLoadsInTheBackgroundWithinItsTextsSize)
{
    constexpr qint64 size = qint64(256) << 20;
    services.bufferUnit = 4 << 20;
    const QString file = path(QStringLiteral("zeros.bin"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size));  // reads as NUL bytes, written nowhere
    }
    // A document's type looks for an encoding declaration on the first line
    // by default; a file without a line end has no first line to look in.
    services.typeBools[QStringLiteral("followEncoding")] = true;
    const qint64 before = peakResidentBytes();
    CEditEngine e;
    e.setTypeSettings(fakeTypeSettings(), false);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(e.resetAndLoad(&notify, file, CharCodeAuto));
    const qint64 returned = clock.elapsed();
    EXPECT_LT(returned, kSanitized ? 1000 : 200);
    EXPECT_EQ(e.lineCount(), 0);
    ASSERT_TRUE(e.isDelayedReadRunning());
    ASSERT_TRUE(notify.waitForMerge());
    notify.runMerges();
    ASSERT_EQ(e.lineCount(), 1);
    int len = 0;
    const QChar *text = e.getLineText(1, len);
    ASSERT_TRUE(text);
    EXPECT_EQ(qint64(len), size / 2);
    EXPECT_EQ(text[len - 1], QChar(0));
    EXPECT_EQ(notify.statusTexts().back(), binaryLookingMessage());
    const qint64 grown = peakResidentBytes() - before;
    std::printf("returned after %lld ms; read in %lld ms; peak grew %lld MB for %lld MB of text\n",
                (long long)returned,
                (long long)clock.elapsed(),
                (long long)(grown >> 20),
                (long long)(size >> 20));
    if (kSanitized)
        GTEST_SKIP() << "a sanitizer's shadow memory makes the resident size meaningless";
    EXPECT_LT(grown, size + (qint64(48) << 20));
}

}  // namespace
