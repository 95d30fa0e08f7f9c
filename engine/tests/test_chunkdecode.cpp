// A range decoded in chunks on several threads gives what one decoder over
// the whole range gives: the same text, lines, invalid-byte count and forms,
// for every code, whatever the chunk size (a chunk of a few bytes included).

#include "engine/chunkdecode.h"
#include "engine/codec.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include <gtest/gtest.h>

namespace {

// Random lines of mixed text with every kind of line end, encoded, with a
// few stray bytes put between characters.
QByteArray sampleBytes(int code, quint32 seed, int pieceCount = 400)
{
    QRandomGenerator rng(seed);
    static const char16_t *pieces[] = {u"abc", u"漢字", u"ｶﾅ", u"①", u"髙", u"∵", u" ", u"\t", u"\r\n", u"\n", u"\r"};
    QByteArray out;
    for (int i = 0; i < pieceCount; ++i) {
        const QString piece = QString::fromUtf16(pieces[rng.bounded(int(std::size(pieces)))]);
        out += encodeText(piece, code).bytes;
        if (code != CharCodeJis && code != CharCodeUtf16Le && code != CharCodeUtf16Be && rng.bounded(40) == 0)
            out += char(0xff);
    }
    out += encodeText(QStringLiteral("end"), code).bytes;
    return out;
}

TEST(ChunkDecoder, ChunksDecodeAsOneRun)
{
    const int codes[] = {CharCodeSjis, CharCodeEucJp, CharCodeJis, CharCodeUtf8, CharCodeUtf16Le, CharCodeUtf16Be};
    for (int code : codes) {
        const QByteArray bytes = sampleBytes(code, quint32(code) * 7 + 1);
        CCodecForms wholeForms;
        const SDecodeResult whole = decodeText(bytes, code, &wholeForms);
        std::vector<qint32> wholeLines;
        splitLineLengths(whole.text, wholeLines);
        for (qint64 chunk : {qint64(2), qint64(7), qint64(64), qint64(1) << 20}) {
            SCOPED_TRACE(testing::Message() << "code " << code << " chunk " << chunk);
            CTextDecoder serial(code);
            // Read before the workers start: for JIS a worker decodes with it.
            qsizetype invalid = serial.invalidCount();
            CCodecForms forms = serial.forms();
            const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
            CChunkDecoder chunks(data, 0, bytes.size(), code, chunk, 0, -1, nullptr, &serial, false);
            QString text;
            std::vector<qint32> lines;
            qint64 pos = 0;
            for (int i = 0; i < chunks.chunkCount(); ++i) {
                SDecodedChunk &c = chunks.wait(i);
                ASSERT_TRUE(c.decoded);
                EXPECT_EQ(c.from, pos);
                pos = c.to;
                text += c.text;
                lines.insert(lines.end(), c.lineLengths.begin(), c.lineLengths.end());
                invalid += c.invalid;
                forms.append(c.forms);
            }
            EXPECT_EQ(pos, bytes.size());
            if (code == CharCodeJis) {
                invalid = serial.invalidCount();
                forms = serial.forms();
            }
            EXPECT_EQ(text, whole.text);
            EXPECT_EQ(lines, wholeLines);
            EXPECT_EQ(invalid, whole.invalidCount);
            for (QChar ch : whole.text)
                ASSERT_EQ(forms.formOf(ch.unicode()), wholeForms.formOf(ch.unicode())) << int(ch.unicode());
        }
    }
}

// Read from the file's handle, a chunk goes through the worker's read block
// piece by piece: characters and JIS escapes cut at a block's end decode as
// in one run. The chunks here are larger than a block, so that blocks end
// inside characters.
TEST(ChunkDecoder, FileReadsCutInBlocksDecodeAsOneRun)
{
    const int codes[] = {CharCodeSjis, CharCodeEucJp, CharCodeJis, CharCodeUtf8, CharCodeUtf16Le, CharCodeUtf16Be};
    for (int code : codes) {
        SCOPED_TRACE(testing::Message() << "code " << code);
        QByteArray bytes = sampleBytes(code, quint32(code) * 11 + 3, 300000);
        // Odd sizes move the cuts of the blocks against the characters.
        bytes.prepend(encodeText(QStringLiteral("x\n"), code).bytes);
        QTemporaryFile file;
        ASSERT_TRUE(file.open());
        ASSERT_EQ(file.write(bytes), bytes.size());
        ASSERT_TRUE(file.flush());
        ASSERT_GT(bytes.size(), 2 * CChunkDecoder::kReadBlockBytes);
        CCodecForms wholeForms;
        const SDecodeResult whole = decodeText(bytes, code, &wholeForms);
        CTextDecoder serial(code);
        const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
        CChunkDecoder chunks(data,
                             0,
                             bytes.size(),
                             code,
                             5 * CChunkDecoder::kReadBlockBytes / 4 + 1,
                             0,
                             file.handle(),
                             nullptr,
                             &serial,
                             false);
        ASSERT_GT(chunks.chunkCount(), 1);
        QString text;
        qsizetype invalid = 0;
        CCodecForms forms;
        for (int i = 0; i < chunks.chunkCount(); ++i) {
            SDecodedChunk &c = chunks.wait(i);
            ASSERT_TRUE(c.decoded);
            text += c.text;
            invalid += c.invalid;
            forms.append(c.forms);
        }
        if (code == CharCodeJis) {
            invalid = serial.invalidCount();
            forms = serial.forms();
        }
        ASSERT_EQ(text.size(), whole.text.size());
        EXPECT_TRUE(text == whole.text);
        EXPECT_EQ(invalid, whole.invalidCount);
        for (QChar ch : whole.text)
            ASSERT_EQ(forms.formOf(ch.unicode()), wholeForms.formOf(ch.unicode())) << int(ch.unicode());
    }
}

// A file cut short under the reader: the chunk that reaches past the new end
// is not decoded.
TEST(ChunkDecoder, FileShorterThanTheRangeStopsTheRead)
{
    const QByteArray bytes = QByteArray("line of text\n").repeated(100000);
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    ASSERT_EQ(file.write(bytes.left(bytes.size() / 2)), bytes.size() / 2);
    ASSERT_TRUE(file.flush());
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    CChunkDecoder chunks(data, 0, bytes.size(), CharCodeUtf8, bytes.size(), 0, file.handle(), nullptr, nullptr, false);
    ASSERT_EQ(chunks.chunkCount(), 1);
    EXPECT_FALSE(chunks.wait(0).decoded);
    EXPECT_TRUE(chunks.wait(0).shrunk);
}

// An abort stops the workers before the chunks they have not begun; the
// caller sees the gap and nothing after it is of use.
TEST(ChunkDecoder, AbortLeavesLaterChunksUndecoded)
{
    const QByteArray bytes = QByteArray("line\n").repeated(2000);
    std::atomic<bool> abort{true};
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    CChunkDecoder chunks(data, 0, bytes.size(), CharCodeUtf8, 100, 0, -1, &abort, nullptr, false);
    ASSERT_GT(chunks.chunkCount(), 1);
    for (int i = 0; i < chunks.chunkCount(); ++i)
        EXPECT_FALSE(chunks.wait(i).decoded);
}

// With a number of steps the last step takes the rest; a stretch without a
// line end makes no cut.
TEST(ChunkDecoder, StepsAndCuts)
{
    const QByteArray bytes = QByteArray("0123456789abcdef\n") + QByteArray("x").repeated(100) + "\nend";
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    CChunkDecoder chunks(data, 0, bytes.size(), CharCodeUtf8, 20, 3, -1, nullptr, nullptr, false);
    ASSERT_EQ(chunks.chunkCount(), 2);
    EXPECT_EQ(chunks.wait(0).to, 17);
    EXPECT_EQ(chunks.wait(0).step, 1);
    EXPECT_EQ(chunks.wait(1).to, bytes.size());
    EXPECT_EQ(chunks.wait(1).step, 3);
}

}  // namespace

// Line lengths against a unit-by-unit reading: every line end at every
// position of a block of units, CR LF split across blocks, a lone CR last.
TEST(ChunkDecoder, LineLengthsAtEveryPosition)
{
    auto reference = [](const QString &text) {
        std::vector<qint32> out;
        qint32 len = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            ++len;
            const QChar c = text[i];
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                continue;
            if (c == u'\n' || c == u'\r') {
                out.push_back(len);
                len = 0;
            }
        }
        if (len > 0)
            out.push_back(len);
        return out;
    };
    const QString ends[] = {QStringLiteral("\n"), QStringLiteral("\r"), QStringLiteral("\r\n")};
    for (int at = 0; at < 20; ++at) {
        for (const QString &end : ends) {
            for (const QString &tail : {QString(), QStringLiteral("漢x"), QStringLiteral("\r"), QStringLiteral("\n")}) {
                const QString text = QString(at, u'a') + end + QString(17, QChar(0x3000 + at)) + end + tail;
                std::vector<qint32> lines;
                splitLineLengths(text, lines);
                EXPECT_EQ(lines, reference(text)) << "at " << at << " end " << end.size();
            }
        }
    }
    std::vector<qint32> none;
    splitLineLengths(QString(), none);
    EXPECT_TRUE(none.empty());
}

// A long run without a line end: each aim that finds none grows the chunk,
// and only the new part is read for a line end, so a file that is one huge
// line is read once (not once per aim). The one line end, in 16-bit units
// an odd number of bytes past an aim, still cuts where it lies.
TEST(ChunkDecoder, ALongLineIsScannedOnceForItsEnd)
{
    const int codes[] = {CharCodeUtf8, CharCodeUtf16Le, CharCodeUtf16Be};
    for (int code : codes) {
        SCOPED_TRACE(testing::Message() << "code " << code);
        const QString tail(1 << 16, QChar(u'z'));
        const QString text = QString(4 << 20, QChar(u'a')) + QStringLiteral("\n") + tail;
        const QByteArray bytes = encodeText(text, code).bytes;
        const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
        QElapsedTimer clock;
        clock.start();
        // 8 KB aims and an odd size: thousands of aims in the line.
        CChunkDecoder chunks(data, 0, bytes.size(), code, 8193, 0, -1, nullptr, nullptr, false);
        ASSERT_EQ(chunks.chunkCount(), 2);
        const int unit = code == CharCodeUtf8 ? 1 : 2;
        EXPECT_EQ(chunks.wait(0).to, qint64(4 << 20) * unit + unit);
        EXPECT_EQ(chunks.wait(1).text, tail);
        EXPECT_LT(clock.elapsed(), 1000);
    }
}
