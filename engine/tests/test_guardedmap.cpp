// A guarded mapping of a file that another program cuts short or writes over
// while it is read: no fault, the damage is told, and a fault anywhere else
// is handled as before.
#include "engine/guardedmap.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class GuardedMapping : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // A file of `bytes` bytes that are never 0, open for reading.
    int makeFile(qint64 bytes)
    {
        m_path = m_dir.filePath(QStringLiteral("f.bin"));
        QByteArray data(qsizetype(bytes), 'x');
        for (qsizetype i = 0; i < data.size(); ++i)
            data[i] = char('a' + i % 26);
        QFile f(m_path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_EQ(f.write(data), data.size());
        f.close();
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        return fd;
    }
    void cutTo(qint64 bytes) { ASSERT_EQ(::truncate(QFile::encodeName(m_path).constData(), off_t(bytes)), 0); }

    QTemporaryDir m_dir;
    QString m_path;
};

// The sum of every byte, read one at a time as the loader's scanners do.
quint64 readAll(const CGuardedMapping &m, qint64 &zerosFrom)
{
    quint64 sum = 0;
    zerosFrom = -1;
    const volatile uchar *p = m.data();
    for (qint64 i = 0; i < m.size(); ++i) {
        const uchar b = p[i];
        if (b == 0 && zerosFrom < 0)
            zerosFrom = i;
        sum += b;
    }
    return sum;
}

constexpr qint64 kBytes = qint64(4) << 20;

// Cut to several lengths after the mapping was made: every byte reads, those
// the file no longer holds as zeros from some page on past the new end, and
// the mapping tells it.
TEST_F(GuardedMapping, FileCutShortUnderTheMappingReadsAsZerosAndIsTold)
{
    for (const qint64 cut : {qint64(0), qint64(1), qint64(4096 * 3 + 17), kBytes / 2, kBytes - 1}) {
        SCOPED_TRACE(cut);
        const int fd = makeFile(kBytes);
        std::unique_ptr<CGuardedMapping> m = CGuardedMapping::map(fd);
        ::close(fd);  // the mapping keeps its own descriptor
        ASSERT_TRUE(m);
        ASSERT_EQ(m->size(), kBytes);
        EXPECT_FALSE(m->damaged());
        cutTo(cut);
        qint64 zerosFrom = 0;
        readAll(*m, zerosFrom);
        // A page is missing unless the new end lies in the last page.
        const qint64 page = ::sysconf(_SC_PAGESIZE);
        EXPECT_EQ(m->truncated(), (cut + page - 1) / page * page < kBytes);
        EXPECT_TRUE(m->damaged());
        EXPECT_TRUE(m->shrank());
        // Bytes before the new end are the file's; the first zero lies at or
        // after it, within the page that holds it.
        EXPECT_GE(zerosFrom, cut);
        EXPECT_LE(zerosFrom, cut + page);
        for (qint64 i = 0; i < std::min(cut, qint64(4096)); ++i)
            ASSERT_EQ(m->data()[i], uchar('a' + i % 26)) << i;
        // The end of the mapping reads as zeros.
        EXPECT_EQ(m->data()[kBytes - 1], 0);
    }
}

// Several threads reading the same mapping meet the missing pages together.
TEST_F(GuardedMapping, ThreadsReadingTogetherAllGoOn)
{
    const int fd = makeFile(kBytes * 4);
    std::unique_ptr<CGuardedMapping> m = CGuardedMapping::map(fd);
    ::close(fd);
    ASSERT_TRUE(m);
    std::atomic<int> ready{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 8; ++t)
        readers.emplace_back([&, t] {
            ++ready;
            while (ready.load() < 9)
                std::this_thread::yield();
            // Each starts at another place and wraps around.
            const qint64 start = t * (m->size() / 8);
            quint64 sum = 0;
            for (qint64 k = 0; k < m->size(); k += 512)
                sum += m->data()[(start + k) % m->size()];
            (void)sum;
            ++finished;
        });
    ++ready;
    cutTo(kBytes / 3);
    for (std::thread &t : readers)
        t.join();
    EXPECT_EQ(finished.load(), 8);
    EXPECT_TRUE(m->damaged());
}

// Written over in place at the same length: no page is missing, but the
// mapping is damaged (not shrunk); a mapping of the head is damaged by a
// change past it too.
TEST_F(GuardedMapping, FileWrittenOverIsDamagedButNotShrunk)
{
    const int fd = makeFile(1 << 16);
    std::unique_ptr<CGuardedMapping> whole = CGuardedMapping::map(fd);
    std::unique_ptr<CGuardedMapping> head = CGuardedMapping::map(fd, 4096);
    ::close(fd);
    ASSERT_TRUE(whole);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->size(), 4096);
    // A last-write time clearly after the one mapped.
    const int w = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(w, 0);
    ASSERT_EQ(::pwrite(w, "ZZZZ", 4, 60000), 4);
    struct stat st {};
    ASSERT_EQ(::fstat(w, &st), 0);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_sec += 2;
    ASSERT_EQ(::futimens(w, times), 0);
    ::close(w);
    EXPECT_EQ(whole->data()[60000], 'Z');
    for (const CGuardedMapping *m : {whole.get(), head.get()}) {
        EXPECT_FALSE(m->truncated());
        EXPECT_TRUE(m->damaged());
        EXPECT_FALSE(m->shrank());
    }
}

// What cannot be mapped gives null: an empty file, a descriptor that is not
// a file.
TEST_F(GuardedMapping, NothingToMapGivesNull)
{
    const int fd = makeFile(0);
    EXPECT_FALSE(CGuardedMapping::map(fd));
    ::close(fd);
    EXPECT_FALSE(CGuardedMapping::map(-1));
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    EXPECT_FALSE(CGuardedMapping::map(pipeFds[0]));
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

// A fault outside every guarded mapping (a plain mapping of a file cut
// short) goes to the handler that was there before: here one that exits
// with its own code, as the crash handler writes its record and ends.
void faultInAPlainMapping(const char *path)
{
    struct sigaction sa {};
    sa.sa_handler = [](int) { ::_exit(42); };
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGBUS, &sa, nullptr);
    // Ours goes back over it (as after the crash handler is removed), with
    // that one as the handler before.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    { std::unique_ptr<CGuardedMapping> first = CGuardedMapping::map(fd); }
    CGuardedMapping::restoreFaultHandler();
    void *plain = ::mmap(nullptr, 1 << 20, PROT_READ, MAP_SHARED, fd, 0);
    if (plain == MAP_FAILED)
        ::_exit(3);
    if (::truncate(path, 0) != 0)
        ::_exit(4);
    const volatile uchar *p = static_cast<const uchar *>(plain);
    (void)p[1 << 19];
    ::_exit(0);
}

TEST_F(GuardedMapping, FaultOutsideGoesToTheHandlerBefore)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int fd = makeFile(1 << 20);
    ::close(fd);
    const QByteArray path = QFile::encodeName(m_path);
    EXPECT_EXIT(faultInAPlainMapping(path.constData()), ::testing::ExitedWithCode(42), "");
}

}  // namespace
