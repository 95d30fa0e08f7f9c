// A load that cannot get its memory, under a bound on the address space set
// in a child process (a failure out of a decoding thread would end it): the
// decoding workers report it, and the load fails whole with its message,
// the engine's text as before.

#include "engine/chunkdecode.h"
#include "engine/editengine.h"
#include "engine/failwhole.h"
#include "test_loadsave_support.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/resource.h>

namespace {

// About 48 MB of UTF-8 Japanese lines: 32 MB more as UTF-16.
const QByteArray &japaneseBytes()
{
    static const QByteArray bytes = [] {
        const QByteArray line = QStringLiteral("日本語のテキストの行です、十六文字\n").toUtf8();
        QByteArray b;
        while (b.size() < (qsizetype(48) << 20))
            b += line;
        return b;
    }();
    return bytes;
}

// The address space may grow by `headroom` bytes from now on.
void boundAddressSpace(qint64 headroom)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        std::_Exit(3);
    qint64 size = 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            size = line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    const rlimit limit{rlim_t(size + headroom), rlim_t(size + headroom)};
    if (size <= 0 || ::setrlimit(RLIMIT_AS, &limit) != 0)
        std::_Exit(3);
}

}  // namespace

TEST(LoadMemoryDeathTest, DecodingWorkersReportWhatTheyCannotGet)
{
    if (loadsave_test::kSanitized)
        GTEST_SKIP() << "a sanitizer's shadow memory needs the address space the bound takes";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QByteArray &bytes = japaneseBytes();
    EXPECT_EXIT(
        {
            boundAddressSpace(qint64(12) << 20);
            const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
            CChunkDecoder chunks(data, 0, bytes.size(), CharCodeUtf8, qint64(4) << 20, 0, -1, nullptr, nullptr, false);
            bool stopped = false;
            for (int i = 0; i < chunks.chunkCount() && !stopped; ++i)
                stopped = !chunks.wait(i).decoded;
            chunks.join();
            std::_Exit(stopped && isOutOfResources(chunks.error()) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        "");
}

TEST(LoadMemoryDeathTest, LoadAtOnceFailsWholeWithItsMessage)
{
    if (loadsave_test::kSanitized)
        GTEST_SKIP() << "a sanitizer's shadow memory needs the address space the bound takes";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QByteArray &bytes = japaneseBytes();
    EXPECT_EXIT(
        {
            loadsave_test::CFakeServices services;
            loadsave_test::SServicesGuard guard(&services);
            CEditEngine engine;
            STextPos at(1, 0);
            engine.insertText(at, QStringLiteral("kept\n"));
            const QString before = engine.text();
            boundAddressSpace(qint64(12) << 20);
            const bool loaded =
                engine.loadFromMemory(nullptr, 1, bytes.constData(), bytes.size(), CharCodeUtf8, false, nullptr);
            const bool told = !services.messages.empty() && services.messages.back() == loadOutOfMemoryMessage();
            std::_Exit(!loaded && told && engine.text() == before ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        "");
}
