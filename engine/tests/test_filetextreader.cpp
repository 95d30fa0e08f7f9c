// Reading a file's text a piece at a time: the lines, the messages and the
// status hint are those of loading the same file into an engine, for every
// code, every line end, lines and CR LF pairs across the pieces, and files
// a load refuses.

#include "engine/fileload.h"

#include "engine/editengine.h"
#include "engine/tests/peakrss.h"
#include "engine/tests/test_loadsave_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/file.h>

#include <cstring>

namespace {

using namespace loadsave_test;

// Filler lines of `width` bytes ("xxx…\n") up to `size` bytes.
QByteArray filler(qint64 size, int width = 64)
{
    QByteArray line(width - 1, 'x');
    line += '\n';
    QByteArray out;
    while (out.size() + width <= size)
        out += line;
    out += QByteArray(size - out.size(), 'y');
    return out;
}

QByteArray utf16le(const QString &s)
{
    QByteArray b;
    for (QChar c : s) {
        b += char(c.unicode() & 0xFF);
        b += char(c.unicode() >> 8);
    }
    return b;
}

struct SCase {
    const char *name;
    QByteArray bytes;
};

std::vector<SCase> cases()
{
    const qint64 piece = CFileTextReader::kPieceBytes;
    // A CR in the piece's last byte with its LF in the next one.
    QByteArray straddle = filler(piece - 3) + "ab\r\ncd\n";
    straddle += filler(piece / 2) + "\rlone\r";
    QByteArray wide = filler(100) + QByteArray(5 * piece / 2, 'w') + "\r\n" + filler(300) + "end";
    QString utf16Text;
    for (int i = 0; utf16Text.size() < piece; ++i)
        utf16Text += QStringLiteral("行 %1 テキスト\r\n").arg(i);
    utf16Text += QStringLiteral("\r\rlast");
    return {
        {"empty", QByteArray()},
        {"mark only", QByteArray("\xEF\xBB\xBF")},
        {"every line end", QByteArray("a\r\nb\rc\n\n\r\r\nd")},
        {"ends with CR", QByteArray("a\nb\r")},
        {"utf-8", QString::fromUtf8("漢字\nかな\r\n").toUtf8()},
        {"utf-8 with mark", QByteArray("\xEF\xBB\xBF") + QString::fromUtf8("日本\r\n語").toUtf8()},
        {"invalid bytes", QByteArray("abc\x80\x81\ndef\xC3\n\xFF")},
        {"shift_jis", QByteArray("\x93\xfa\x96\x7b\x8c\xea\r\n\x82\xa0\x82\xa2\n")},
        {"euc-jp", QByteArray("\xc6\xfc\xcb\xdc\xb8\xec\n\xa4\xa2\xa4\xa4\n\xc6\xfc")},
        {"jis", QByteArray("\x1b$BF|K\\\n8l\x1b(B\nabc\x1b$B$\"\x1b(B\n")},
        {"utf-16le", QByteArray("\xFF\xFE") + utf16le(QStringLiteral("a\r\nbc\rd\n") + utf16Text) + QByteArray("\x41")},
        {"cr lf across pieces", straddle},
        {"a line longer than a piece", wide},
        // Plain ASCII well past the detection's window: the code comes from
        // the first line that is not, megabytes on.
        {"shift_jis after megabytes of ascii", filler(3 * piece + 12345) + "\n\x93\xfa\x96\x7b\n"},
        {"euc-jp after megabytes of ascii", filler(3 * piece + 777) + "\n\xc6\xfc\xcb\xdc\n"},
    };
}

}  // namespace

TEST(FileTextReader, LinesHintsAndMessagesAreThoseOfALoad)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.txt"));
    for (const SCase &c : cases()) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeBytes(path, c.bytes));
        CFakeServices loaded;
        CEditEngine engine;
        {
            SServicesGuard guard(&loaded);
            ASSERT_TRUE(engine.loadFile(nullptr, 0, path, 0, false));
        }
        CFakeServices read;
        SServicesGuard guard(&read);
        CFileTextReader reader;
        ASSERT_TRUE(reader.open(path));
        // A pass line by line, then one piece by piece.
        for (int pass = 0; pass < 2; ++pass) {
            ASSERT_TRUE(reader.rewind());
            int line = 0;
            auto check = [&](QStringView text) {
                ++line;
                ASSERT_LE(line, engine.lineCount());
                ASSERT_EQ(text.toString(), engine.lineString(line)) << "line " << line << " pass " << pass;
            };
            QStringView text;
            std::vector<QStringView> lines;
            if (pass == 0) {
                while (reader.nextLine(text))
                    check(text);
            } else {
                while (reader.nextLines(lines)) {
                    ASSERT_FALSE(lines.empty());
                    for (QStringView l : lines)
                        check(l);
                }
            }
            EXPECT_EQ(line, engine.lineCount()) << "pass " << pass;
        }
        // The hint once, as the load shows it.
        EXPECT_EQ(read.statusTexts, loaded.statusTexts);
        EXPECT_TRUE(read.messages.empty());
    }
}

TEST(FileTextReader, FilesALoadRefusesAreRefusedWithItsMessage)
{
    QTemporaryDir dir;
    const QString locked = dir.filePath(QStringLiteral("locked.txt"));
    ASSERT_TRUE(writeBytes(locked, QByteArray("text\n")));
    QFile holder(locked);
    ASSERT_TRUE(holder.open(QIODevice::ReadOnly));
    ASSERT_EQ(::flock(holder.handle(), LOCK_EX | LOCK_NB), 0);
    const QString paths[] = {dir.filePath(QStringLiteral("missing.txt")), dir.path(), locked};
    for (const QString &p : paths) {
        SCOPED_TRACE(p.toStdString());
        CFakeServices loaded, read;
        CEditEngine engine;
        {
            SServicesGuard guard(&loaded);
            EXPECT_FALSE(engine.loadFile(nullptr, 0, p, 0, false));
        }
        SServicesGuard guard(&read);
        CFileTextReader reader;
        EXPECT_FALSE(reader.open(p));
        EXPECT_FALSE(reader.rewind());
        EXPECT_EQ(read.messages, loaded.messages);
        EXPECT_FALSE(read.messages.empty());
    }
}

// Opening a file only looks for its code: a large file of plain ASCII, which
// that look reads to its end, is not resident whole afterwards or meanwhile
// (a save's generation backup opens the file it replaces beside the text).
TEST(FileTextReader, OpeningAPlainAsciiFileDoesNotHoldItInMemory)
{
    if (!peakrss_test::canResetPeak())
        GTEST_SKIP() << "the peak resident size cannot be reset here";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ascii.txt"));
    constexpr qint64 kSize = qint64(64) << 20;
    ASSERT_TRUE(writeBytes(path, filler(kSize)));
    CFakeServices services;
    SServicesGuard guard(&services);
    ASSERT_TRUE(peakrss_test::resetPeak());
    const long before = peakrss_test::statusKb("VmRSS:");
    CFileTextReader reader;
    ASSERT_TRUE(reader.open(path));
    const long peak = peakrss_test::statusKb("VmHWM:");
    ASSERT_GT(before, 0);
    EXPECT_LT(peak - before, 16 * 1024) << "KB more at the peak of the open than before it";
    // The text is read all the same.
    ASSERT_TRUE(reader.rewind());
    QStringView line;
    qint64 units = 0;
    while (reader.nextLine(line))
        units += line.size();
    EXPECT_EQ(units, kSize);
}
