// An unedited save changes no byte: every byte sequence of the multibyte
// codes, read and written back with the forms the text was read in, gives
// the same bytes, and what glibc iconv accepts going in it accepts coming
// out. Escapes of JIS files, stray bytes in UTF-8 files, and load plus save
// through the engine.

#include "engine/codec.h"
#include "test_loadsave_support.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <vector>

using namespace loadsave_test;

namespace {

std::string hex(const QByteArray &b)
{
    return b.toHex(' ').toStdString();
}

QByteArray bytesOf(std::initializer_list<int> list)
{
    QByteArray out;
    for (int b : list)
        out += char(b);
    return out;
}

// glibc iconv(3) as an oracle: does it read these bytes without error?
class CIconvReader {
public:
    explicit CIconvReader(const char *code) : m_cd(iconv_open("UTF-8", code)) {}
    ~CIconvReader()
    {
        if (m_cd != iconv_t(-1))
            iconv_close(m_cd);
    }
    bool accepts(const QByteArray &in)
    {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char buf[256];
        char *ip = const_cast<char *>(in.constData());
        size_t il = size_t(in.size());
        char *op = buf;
        size_t ol = sizeof buf;
        return iconv(m_cd, &ip, &il, &op, &ol) != size_t(-1) && il == 0;
    }
    bool valid() const { return m_cd != iconv_t(-1); }

private:
    iconv_t m_cd;
};

struct SSweep {
    int checked = 0;  // valid sequences
    int asked = 0;    // saves that would ask instead of writing
};

// Reads `bytes` + LF as one file and writes it back.
void roundTrip(const QByteArray &bytes, int code, CIconvReader &glibc, SSweep &sweep)
{
    const QByteArray file = bytes + '\n';
    CCodecForms forms;
    SDecodeResult d = decodeText(file, code, &forms);
    if (d.invalidCount != 0)
        return;
    ++sweep.checked;
    SEncodeResult e = encodeText(d.text, code, false, code, &forms);
    if (e.unmappableCount > 0 || e.ambiguousCount > 0) {
        ++sweep.asked;
        return;
    }
    EXPECT_EQ(hex(e.bytes), hex(file)) << "read as " << code;
    // Without the notes (text typed or pasted) the writer still never
    // produces bytes that a standard reader refuses when such a form exists.
    // (JIS writes the IBM kanji on the NEC-selected rows, as its readers
    // in this family expect.)
    const QByteArray plain = encodeText(d.text, code).bytes;
    if (code != CharCodeJis && glibc.accepts(file)) {
        EXPECT_TRUE(glibc.accepts(plain)) << hex(file) << " written as " << hex(plain);
    }
}

TEST(CodecExact, EveryShiftJisSequence)
{
    CIconvReader glibc("CP932");
    ASSERT_TRUE(glibc.valid());
    SSweep sweep;
    for (int a = 0; a < 256; ++a) {
        roundTrip(QByteArray(1, char(a)), CharCodeSjis, glibc, sweep);
        for (int b = 0; b < 256; ++b)
            roundTrip(bytesOf({a, b}), CharCodeSjis, glibc, sweep);
    }
    // The single bytes, their combinations with each other, and the pairs.
    EXPECT_GT(sweep.checked, 9000);
    EXPECT_EQ(sweep.asked, 0);
}

TEST(CodecExact, EveryEucJpSequence)
{
    CIconvReader glibc("EUC-JP");
    ASSERT_TRUE(glibc.valid());
    SSweep sweep;
    for (int a = 0; a < 256; ++a) {
        roundTrip(QByteArray(1, char(a)), CharCodeEucJp, glibc, sweep);
        for (int b = 0; b < 256; ++b) {
            roundTrip(bytesOf({a, b}), CharCodeEucJp, glibc, sweep);
            roundTrip(bytesOf({0x8F, a, b}), CharCodeEucJp, glibc, sweep);
        }
    }
    EXPECT_GT(sweep.checked, 13000);
    EXPECT_EQ(sweep.asked, 0);

    // 0x8E leads half-width katakana only; the IBM forms ICU also reads
    // there are invalid bytes, kept and counted.
    for (const char *bad : {"\x8E\xE0", "\x8E\xE1", "\x8E\xE2", "\x8E\xA0"}) {
        SDecodeResult d = decodeText(QByteArray(bad), CharCodeEucJp);
        EXPECT_EQ(d.invalidCount, 2) << hex(QByteArray(bad));
        EXPECT_EQ(encodeText(d.text, CharCodeEucJp, false, CharCodeEucJp).bytes, QByteArray(bad));
    }
    // A JIS X 0212 character goes back in that form (ICU's choice, an IBM
    // row, is refused by glibc and Python).
    const QByteArray x0212("\xA4\xA2\x8F\xB0\xA9\n");
    CCodecForms forms;
    const QString text = decodeText(x0212, CharCodeEucJp, &forms).text;
    EXPECT_EQ(encodeText(text, CharCodeEucJp, false, CharCodeEucJp, &forms).bytes, x0212);
    EXPECT_EQ(encodeText(text, CharCodeEucJp).bytes, x0212);
}

TEST(CodecExact, EveryPairInsideAJisRun)
{
    CIconvReader glibc("ISO-2022-JP");
    ASSERT_TRUE(glibc.valid());
    SSweep sweep;
    for (int a = 0; a < 256; ++a) {
        if (a == '\r' || a == '\n')
            continue;  // a line end is no part of a pair: none starts with one
        for (int b = 0; b < 256; ++b)
            roundTrip(QByteArray("\x1B$B") + char(a) + char(b) + QByteArray("\x1B(B"), CharCodeJis, glibc, sweep);
    }
    for (int a = 0x21; a < 0x7F; ++a)
        for (int b = 0x21; b < 0x7F; ++b)
            roundTrip(QByteArray("\x1B$(D") + char(a) + char(b) + QByteArray("\x1B(B"), CharCodeJis, glibc, sweep);
    EXPECT_GT(sweep.checked, 8000);
    EXPECT_EQ(sweep.asked, 0);
}

// One character read in two forms in one file cannot be written back as
// both: the encoder counts it, and the save asks.
TEST(CodecExact, TwoFormsOfOneCharacterAreCounted)
{
    const struct {
        int code;
        QByteArray bytes;
        int ambiguous;
    } cases[] = {
        {CharCodeSjis, QByteArray("\x87\x90\x81\xE0\n"), 2},  // NEC row 13 and JIS X 0208
        {CharCodeSjis, QByteArray("\xFA\x5C\xED\x40\n"), 2},  // IBM and NEC-selected
        {CharCodeSjis, QByteArray("\x82\xA0\x87\x90\n"), 0},  // one form: kept
        {CharCodeEucJp, QByteArray("\xAD\xF0\xA2\xE2\n"), 2},
        {CharCodeJis, QByteArray("\x1B$B\x2D\x70\x22\x62\x1B(B\n"), 2},
        {CharCodeJis, QByteArray("\xB1\x1B(I\x31\x1B(B\n"), 2},  // katakana in 8 and 7 bits
    };
    for (const auto &c : cases) {
        CCodecForms forms;
        SDecodeResult d = decodeText(c.bytes, c.code, &forms);
        ASSERT_EQ(d.invalidCount, 0) << hex(c.bytes);
        SEncodeResult e = encodeText(d.text, c.code, false, c.code, &forms);
        EXPECT_EQ(e.ambiguousCount, c.ambiguous) << hex(c.bytes);
        if (c.ambiguous == 0) {
            EXPECT_EQ(hex(e.bytes), hex(c.bytes));
        }
    }
}

// JIS files using the usual escapes come back byte for byte, damaged ones
// included.
TEST(CodecExact, JisEscapesRoundTrip)
{
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"katakana run", QByteArray("a\x1B(I\x31\x32\x1B(Babc\n")},
        {"JIS X 0212 run", QByteArray("\x1B$(D\x30\x29\x1B(Babc\n")},
        {"JIS X 0212 between JIS X 0208", QByteArray("\x1B$B\x30\x21\x1B$(D\x30\x29\x1B$B\x30\x22\x1B(B\n")},
        {"8-bit byte in a kanji run", QByteArray("\x1B$B\x30\x21\x80\x30\x22\x1B(Bx\n")},
        {"8-bit byte after a kanji run", QByteArray("\x1B$B\x30\x21\x1B(B\x80x\n")},
        {"cut inside a kanji run", QByteArray("x\n\x1B$B\x30\x21")},
        {"cut inside a katakana run", QByteArray("x\n\x1B(I\x31")},
        {"cut after half a pair", QByteArray("\x1B$B\x30\x21\x30")},
        {"kept bytes between two characters", QByteArray("\x1B$B\x30\x21\x6B\x1B$B\x6B\x1B(B")},
        {"kept byte before a character", QByteArray("\x1B$B\x6B\x1B$B\x30\x21\x1B(B")},
        {"literal ESC before an escape", QByteArray("\x1B$\x1B(BB")},
        {"literal ESC before ( B", QByteArray("a\x1B(\x1B(BBc")},
        {"literal ESC before $ ( D", QByteArray("\x1B$\x1B(B(D\n")},
        {"literal ESC alone",
         QByteArray("a\x1B"
                    "b\x1B")},
        {"kept ESC in a kanji run", QByteArray("\x1B$B\x1B\x1B$B\x24\x42\x1B(B")},
        {"damaged pair after a katakana run", QByteArray("\x1B(I\x25\x1B$B\x46\x0C\x1B(B")},
        {"control byte of a kanji run between katakana", QByteArray("\x1B(I\x25\x1B$B\x0C\x1B(I\x26\x1B(B")},
        {"byte above the katakana range in a katakana run", QByteArray("\x1B(I\x25\x60\x1B(B")},
    };
    for (const auto &c : cases) {
        CCodecForms forms;
        SDecodeResult d = decodeText(c.bytes, CharCodeJis, &forms);
        SEncodeResult e = encodeText(d.text, CharCodeJis, false, CharCodeJis, &forms);
        EXPECT_EQ(hex(e.bytes), hex(c.bytes)) << c.what;
        EXPECT_EQ(e.unmappableCount + e.ambiguousCount, 0) << c.what;
        // Through the piece encoder, one line at a time, as a save writes.
        CTextEncoder enc(CharCodeJis, CharCodeJis, &forms);
        QByteArray out;
        for (qsizetype at = 0; at < d.text.size();) {
            qsizetype nl = d.text.indexOf(QLatin1Char('\n'), at);
            const qsizetype end = nl < 0 ? d.text.size() : nl + 1;
            enc.encode(QStringView(d.text).mid(at, end - at), out);
            at = end;
        }
        enc.finish(out);
        EXPECT_EQ(hex(out), hex(c.bytes)) << c.what << " (by lines)";
    }
    // Typed text still closes its runs and writes katakana in 8 bits.
    EXPECT_EQ(encodeText(QString::fromUtf8("ｱ亜"), CharCodeJis).bytes, QByteArray("\xB1\x1B$B\x30\x21\x1B(B"));
}

class CodecExactFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString &name) const { return dir.filePath(name); }

    // Loads the bytes with the code detected (or given), saves unedited.
    QByteArray loadAndSave(const QByteArray &bytes, int code, int *detected = nullptr, bool *saved = nullptr,
                           const SSaveOptions *options = nullptr)
    {
        const QString p = path(QStringLiteral("f.txt"));
        EXPECT_TRUE(writeBytes(p, bytes));
        CEditEngine e;
        EXPECT_TRUE(e.resetAndLoad(nullptr, p, code));
        if (detected)
            *detected = e.charCode();
        const bool ok = e.saveWholeFile(p, true, QString(), options);
        if (saved)
            *saved = ok;
        return readBytes(p);
    }

    QTemporaryDir dir;
    CFakeServices services;
    SServicesGuard guard{&services};
};

// A UTF-8 file with a stray byte stays UTF-8: the byte is kept, the
// characters too.
TEST_F(CodecExactFiles, StrayByteInUtf8)
{
    QByteArray manPage("\xFF");
    for (int i = 0; i < 200; ++i)
        manPage += QStringLiteral("%1 番号付きの行: 日本語のマニュアル\n").arg(i).toUtf8();
    const QByteArray cases[] = {
        QByteArray("caf\xE9\n番号付\n"),
        manPage,
        QByteArray("説明: \xA4 の後も日本語\n"),
    };
    for (const QByteArray &bytes : cases) {
        int detected = 0;
        EXPECT_EQ(loadAndSave(bytes, CharCodeAuto, &detected), bytes);
        EXPECT_EQ(detected, CharCodeUtf8);
    }
}

// Through the engine: the forms survive load and save, also when the file
// is read in chunks.
TEST_F(CodecExactFiles, DuplicateFormsSurviveLoadAndSave)
{
    services.bufferUnit = 7;
    const struct {
        int code;
        QByteArray bytes;
    } cases[] = {
        {CharCodeSjis, QByteArray("\x82\xA0\x87\x90\n\xED\x40\xFA\x4A\n")},
        {CharCodeEucJp, QByteArray("\xA4\xA2\x8F\xB0\xA9\n\xAD\xF0\n")},
        {CharCodeJis, QByteArray("\x1B$B\x2D\x70\x1B(B\n\x1B(I\x31\x1B(Bx\n\x1B$B\x30\x21")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hex(loadAndSave(c.bytes, c.code)), hex(c.bytes)) << c.code;

    // Two forms of one character: the save asks, and refusing keeps the file.
    const QByteArray mixed("\x87\x90\x81\xE0\n");
    qint64 asked = 0;
    QString message;
    SSaveOptions refuse;
    refuse.confirmUnmappable = [&](qint64 n, const QString &m) {
        asked = n;
        message = m;
        return false;
    };
    bool saved = true;
    EXPECT_EQ(loadAndSave(mixed, CharCodeSjis, nullptr, &saved, &refuse), mixed);
    EXPECT_FALSE(saved);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(message.contains(QStringLiteral("二通り"))) << message.toStdString();
}

}  // namespace
