// Line ends in UTF-16 text, the UTF-16LE line reader and the wide Base64
// symbols.

#include "engine/linereader.h"
#include "engine/widebase64.h"

#include <QBuffer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Feeds hand-built UTF-16LE bytes through CLineReader with small buffers and compares the lines
// that come back, next to direct checks of nextLineStart and of the three-symbol coding in
// CWideBase64. Texts become bytes in utf16le and reach the reader through readBytes and a QBuffer,
// or through readAll when the device is a real file or hands out single bytes. Lines come back
// with their own line ends kept. Capacities count bytes, so 8 means four units.
QByteArray utf16le(const QString &s)
{
    // These are the string's units as they lie in memory, so the bytes are little-endian on a
    // little-endian host; the size doubles because a unit takes two bytes.
    return QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
}

QStringList readAll(QIODevice &dev, int capacity, int *finalCapacity = nullptr)
{
    CLineReader reader(&dev, capacity);
    QStringList lines;
    QString line;
    while (reader.readLine(line))
        lines << line;
    EXPECT_FALSE(reader.readLine(line));  // and for ever after
    // Asked after the last line, so that growth during the reading is included.
    if (finalCapacity)
        *finalCapacity = reader.capacityBytes();
    return lines;
}

QStringList readBytes(const QByteArray &bytes, int capacity, int *finalCapacity = nullptr)
{
    QByteArray data = bytes;
    // QBuffer works on data in place, so data is declared first and outlives it.
    QBuffer buf(&data);
    buf.open(QIODevice::ReadOnly);
    return readAll(buf, capacity, finalCapacity);
}

}  // namespace

TEST(LineStart, NextLineStart)
{
    struct {
        const char16_t *text;
        int expected;  // offset of the next line, -1 for none
    } cases[] = {
        {u"a\rb", 2},
        {u"a\nb", 2},
        {u"a\r\nb", 3},
        {u"a\r", 2},
        {u"\n\n", 1},
        {u"ab", -1},
        {u"", -1},
        {u"\r\r\n", 1},
        {u"x\n\r", 2},
    };
    for (const auto &c : cases) {
        const char16_t *first = c.text;
        const char16_t *last = first + std::char_traits<char16_t>::length(first);
        const char16_t *next = nextLineStart(first, last);
        // Null means that no line follows and becomes -1, which keeps it apart from a line
        // starting at the very end: "a\r" gives 2, its own length.
        EXPECT_EQ(next ? int(next - first) : -1, c.expected) << QString::fromUtf16(c.text).toStdString();
    }
    // A CR LF pair cut by the end of the range: the CR ends the line.
    const char16_t crlf[] = u"a\r\n";
    // The result equals the end of the range, not null, and the LF beyond it is not looked at. A
    // caller that reads in blocks has to find out itself whether an LF follows.
    EXPECT_EQ(nextLineStart(crlf, crlf + 2), crlf + 2);
    const QString s = QStringLiteral("ab\ncd");
    EXPECT_EQ(nextLineStart(s.constData(), s.constData() + s.size()), s.constData() + 3);
}

TEST(LineReader, LinesAndLineEnds)
{
    struct {
        QString text;
        QStringList lines;
        const char *what;
    } cases[] = {
        {"a\nb\rc\r\nd", {"a\n", "b\r", "c\r\n", "d"}, "every line end, last line without one"},
        {"one\r\ntwo\r\n", {"one\r\n", "two\r\n"}, "final line end: no empty line after it"},
        {"", {}, "empty file"},
        {"\r\n\r\n", {"\r\n", "\r\n"}, "empty lines"},
        {"x\r", {"x\r"}, "CR as the last unit of the file"},
        {QString(QChar(0xFEFF)) + "bom\n", {QString(QChar(0xFEFF)) + "bom\n"}, "a mark is part of the first line"},
    };
    for (const auto &c : cases) {
        for (int capacity : {4, 8, 10, 1024}) {
            EXPECT_EQ(readBytes(utf16le(c.text), capacity), c.lines) << c.what << " capacity " << capacity;
        }
    }
}

TEST(LineReader, CrLfAcrossABlockBoundary)
{
    // Capacity 8 bytes = 4 units: "abc\r" fills the first block, the LF
    // starts the next one.
    EXPECT_EQ(readBytes(utf16le("abc\r\nxyz"), 8), QStringList({"abc\r\n", "xyz"}));
    // Here too the CR is the last unit of the block, but a d follows, which must open the next
    // line and not be swallowed as an LF would be.
    EXPECT_EQ(readBytes(utf16le("abc\rdef"), 8), QStringList({"abc\r", "def"}));
    // Every split position of a text with all kinds of line ends.
    const QString text = "first\r\nsecond\rthird\n\r\nlast";
    const QStringList expected = {"first\r\n", "second\r", "third\n", "\r\n", "last"};
    // Steps of two keep the capacity at whole units. The text has 26 units, or 52 bytes, so even
    // the largest buffer, 40 bytes, has to be refilled.
    for (int capacity = 4; capacity <= 40; capacity += 2)
        EXPECT_EQ(readBytes(utf16le(text), capacity), expected) << capacity;
}

TEST(LineReader, LongLinesDoubleTheBuffer)
{
    const QString longLine = QString(100, QChar(u'あ')) + "\n";
    int capacity = 0;
    EXPECT_EQ(readBytes(utf16le(longLine + "short\n" + longLine), 8, &capacity),
              QStringList({longLine, "short\n", longLine}));
    // 100 characters and the LF make 101 units, or 202 bytes. Doubling from 8 passes 128 and
    // reaches 256, the first size that holds them.
    EXPECT_GE(capacity, 202);
    EXPECT_EQ(capacity % 8, 0);  // doubled from 8

    readBytes(utf16le("a\nb\n"), 8, &capacity);
    EXPECT_EQ(capacity, 8);  // no growth when lines fit
}

TEST(LineReader, OddLastByteIsDropped)
{
    QByteArray bytes = utf16le("ab\ncd");
    bytes.append('x');
    EXPECT_EQ(readBytes(bytes, 1024), QStringList({"ab\n", "cd"}));
}

// A device that hands out one byte per read: units are put together across
// reads.
class COneByteDevice : public QIODevice {
public:
    explicit COneByteDevice(QByteArray data) : m_data(std::move(data)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // The zero at the end of the data is what ends the reading; the size test keeps a
        // zero-size call from using up a byte.
        if (m_pos >= m_data.size() || maxSize <= 0)
            return 0;
        *data = m_data[m_pos++];
        return 1;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qsizetype m_pos = 0;
};

TEST(LineReader, UnitsSplitBetweenReads)
{
    // The first line is four units and just fills the 8 bytes; the x is an odd last byte and is
    // dropped.
    COneByteDevice dev(utf16le("日本\r\n語") + "x");
    EXPECT_EQ(readAll(dev, 8), QStringList({"日本\r\n", "語"}));
}

TEST(LineReader, ReadsAFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList lines;
    QString all;
    for (int i = 0; i < 500; ++i) {
        // The filler runs from 0 to 36 characters and the line ends vary, so the lines meet the
        // borders of the 1024-byte blocks at changing places.
        QString line = QString("行 %1 ").arg(i) + QString(i % 37, QChar(u'x')) + (i % 3 ? "\r\n" : "\n");
        lines << line;
        all += line;
    }
    QFile f(dir.filePath("lines.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(utf16le(all));
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(readAll(f, 1024), lines);
}

TEST(WideBase64, Symbols)
{
    char16_t out[3];
    // Three symbols hold 18 bits and a unit has 16, so the first symbol carries just the top four:
    // 0xFFFF splits into 15, 63 and 63, which is P//.
    CWideBase64::encodeUnit(out, 0xFFFF);
    EXPECT_EQ(QString::fromUtf16(out, 3), "P//");
    CWideBase64::encodeUnit(out, 0);
    EXPECT_EQ(QString::fromUtf16(out, 3), "AAA");
    CWideBase64::encodeUnit(out, 0x3042);  // 0011 000001 000010
    EXPECT_EQ(QString::fromUtf16(out, 3), "DBC");

    const QString alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (unsigned v = 0; v < 64; ++v) {
        EXPECT_EQ(CWideBase64::symbolOf(v), alphabet[v].unicode());
        EXPECT_EQ(CWideBase64::symbolValue(alphabet[v].unicode()), v);
    }
    EXPECT_EQ(CWideBase64::symbolOf(64), u'A');
    // 0x141 has the same low byte as A, so a lookup by low byte alone would take it for a symbol.
    // 255 lies above the largest symbol value, 63.
    for (char16_t u : {u'=', u' ', u'-', u'_', u'\0', u'Ａ', char16_t(0x141)})
        EXPECT_EQ(CWideBase64::symbolValue(u), 255u) << int(u);

    // Every unit survives three symbols.
    for (unsigned unit = 0; unit < 0x10000; unit += 7) {
        CWideBase64::encodeUnit(out, char16_t(unit));
        unsigned back = CWideBase64::symbolValue(out[0]) << 12 | CWideBase64::symbolValue(out[1]) << 6
                        | CWideBase64::symbolValue(out[2]);
        ASSERT_EQ(back, unit);
    }
}
