// What the user is told about a file while it loads and saves: a file that
// looks binary gets a hint towards the binary view (its bytes are still read
// as the detected code), and the system's reasons for a failure read in
// Japanese.

#include "engine/syserror.h"
#include "test_loadsave_support.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

using namespace loadsave_test;

namespace {

class LoadHints : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    CFakeServices services;
    SServicesGuard guard{&services};
};

// Automatic detection reads runs of zero bytes as UTF-16 and keeps doing
// so; the hint comes with it. Text in any code without a NUL gets none,
// UTF-16 text included (its zero bytes never pair up into a zero unit).
TEST_F(LoadHints, ABinaryFileIsNamedAsSuch)
{
    const struct {
        const char *name;
        QByteArray bytes;
        bool binary;
    } cases[] = {
        {"elf",
         QByteArray("\x7f"
                    "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0\x01\0\0\0",
                    24),
         true},
        {"png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0", 29), true},
        {"one NUL in Shift_JIS text", QByteArray("abc\x82\xa0\0def\r\n", 10), true},
        {"ASCII", QByteArray("plain text\nline two\n"), false},
        {"Shift_JIS", QByteArray("\x82\xa0\x82\xa2\r\n", 6), false},
        {"UTF-16LE without a mark", QByteArray("a\0b\0c\0d\0\r\0\n\0", 12), false},
        {"UTF-16BE without a mark", QByteArray("\0a\0b\0c\0d\0\r\0\n", 12), false},
        {"UTF-16LE with a mark",
         QByteArray("\xff\xfe"
                    "a\0\x42\x30\n\0",
                    8),
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeBytes(path(QStringLiteral("f.bin")), c.bytes));
        services.statusTexts.clear();
        CEditEngine e;
        ASSERT_TRUE(e.resetAndLoad(nullptr, path(QStringLiteral("f.bin")), CharCodeAuto));
        // The hint follows the count of invalid bytes where there are any.
        const bool hinted = std::any_of(services.statusTexts.begin(), services.statusTexts.end(),
                                        [](const QString &t) { return t.endsWith(binaryLookingMessage()); });
        EXPECT_EQ(hinted, c.binary);
        // The bytes still come back unchanged.
        ASSERT_TRUE(e.saveWholeFile(path(QStringLiteral("f2.bin")), true)) << e.lastSaveError().toStdString();
        EXPECT_EQ(readBytes(path(QStringLiteral("f2.bin"))), c.bytes);
    }
}

// The common reasons read in Japanese, alone and inside a text that carries
// the C library's words (as Qt's file errors do); others stay as they are.
TEST(SystemReasons, CommonOnesAreJapanese)
{
    const struct {
        int error;
        const char16_t *text;
    } cases[] = {
        {ENOSPC, u"ディスクの空き容量が足りません"},
        {EACCES, u"アクセス権がありません"},
        {EROFS, u"読み込み専用のファイルシステムです"},
        {ENOENT, u"ファイルまたはディレクトリが存在しません"},
        {EFBIG, u"ファイルが大きすぎます"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error);
        const QString japanese = QString::fromUtf16(c.text);
        EXPECT_EQ(systemErrorText(c.error), japanese);
        const QString english = QString::fromLocal8Bit(std::strerror(c.error));
        EXPECT_EQ(localizeSystemReasons(QStringLiteral("/x/a.txt: ") + english),
                  QStringLiteral("/x/a.txt: ") + japanese);
    }
    const QString other = QString::fromLocal8Bit(std::strerror(EBADF));
    EXPECT_EQ(systemErrorText(EBADF), other);
    EXPECT_EQ(localizeSystemReasons(other), other);
}

// A save that fails names the system's reason in Japanese, not in the C
// library's English.
TEST_F(LoadHints, AFailedSaveSaysWhyInJapanese)
{
    CEditEngine e;
    const QString target = path(QStringLiteral("missing-folder/a.txt"));
    EXPECT_FALSE(e.saveWholeFile(target, true));
    EXPECT_TRUE(e.lastSaveError().contains(QStringLiteral("ファイルまたはディレクトリが存在しません")))
        << e.lastSaveError().toStdString();
}

}  // namespace
