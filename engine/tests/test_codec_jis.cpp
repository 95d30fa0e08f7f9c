// Shift_JIS byte classes and the JIS (ISO-2022-JP) conversions.

#include "engine/codec.h"
#include "engine/jis.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <vector>

namespace {

std::string hex(const QByteArray &b)
{
    return b.toHex(' ').toStdString();
}

QByteArray sjisToJis(const QByteArray &sjis, char finalByte = 'B')
{
    QByteArray out;
    encodeSjisAsJis(sjis.constData(), sjis.constData() + sjis.size(), out, finalByte);
    return out;
}

QByteArray jisToSjis(const QByteArray &jis, std::size_t *invalid = nullptr)
{
    QByteArray out(jis.size(), '\xEE');
    std::size_t n = decodeJisToSjis(out.data(), jis.constData(), jis.constData() + jis.size(), invalid);
    EXPECT_LE(qsizetype(n), jis.size());
    out.truncate(qsizetype(n));
    return out;
}

QByteArray sjisCode(unsigned code)
{
    QByteArray b;
    b.append(char(code >> 8));
    b.append(char(code & 0xFF));
    return b;
}

}  // namespace

TEST(JisTables, ShiftJisByteClasses)
{
    struct {
        unsigned byte;
        bool lead;
        bool trail;
    } cases[] = {
        {0x00, false, false},
        {0x3F, false, false},
        {0x40, false, true},
        {0x7E, false, true},
        {0x7F, false, false},
        {0x80, false, true},
        {0x81, true, true},
        {0x9F, true, true},
        {0xA0, false, true},
        {0xA1, false, true},
        {0xDF, false, true},
        {0xE0, true, true},
        {0xFC, true, true},
        {0xFD, true, true},
        {0xFE, false, false},
        {0xFF, false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(isSjisLeadByte(c.byte), c.lead) << std::hex << c.byte;
        EXPECT_EQ(isSjisTrailByte(c.byte), c.trail) << std::hex << c.byte;
        EXPECT_EQ(sjisCharLength(c.byte), c.lead ? 2 : 1) << std::hex << c.byte;
    }
    EXPECT_FALSE(isSjisLeadByte(0x181));
}

TEST(JisBytes, DecodeToShiftJis)
{
    struct {
        QByteArray jis;
        QByteArray sjis;
        std::size_t invalid;
        const char *what;
    } cases[] = {
        {"\x1B$B\x30\x21\x1B(B", "\x88\x9F", 0, "kanji run"},
        {"\x1B$B\x24\x22", "\x82\xA0", 0, "run without its end"},
        {"a\x1B$@\x30\x21\x1B(Jb",
         "a\x88\x9F"
         "b",
         0,
         "ESC $ @ and ESC ( J"},
        {"\x1B$B\x30\x21\x24\x22\x1B(B\r\n", "\x88\x9F\x82\xA0\r\n", 0, "two characters"},
        {"\x1B$B\x7C\x71\x1B(B", "\xEE\xEF", 0, "NEC-selected row"},
        {"ab\x1B$", "ab\x1B$", 0, "escape cut off by the end"},
        {"\x1B$B\x30", "0", 0, "odd last byte of a run"},
        {"\xB1\xB2", "\xB1\xB2", 0, "8-bit kana copied"},
        // A pair with a byte outside 0x21-0x7E keeps its bytes (not NUL).
        {"\x1B$B\x30\x0C\x1B(B", "\x30\x0C", 2, "pair with a control byte"},
        // A CR or LF is no part of a pair, and the run goes on over it.
        {"\x1B$B\x30\x0A\x1B(B", "\x30\x0A", 1, "half a pair before LF"},
        {"\x1B$B\x30\x21\r\n\x30\x22\x1B(B\r\n", "\x88\x9F\r\n\x88\xA0\r\n", 0, "run over CR LF"},
        {"\x1B$@\x30\x21\n\x30\x22", "\x88\x9F\n\x88\xA0", 0, "run over LF"},
        {"\x1B$B\x30\x21\r\x30\x22", "\x88\x9F\r\x88\xA0", 0, "run over CR"},
        {"\x1B$B\x30\x21\r\n\r\n\x30\x22", "\x88\x9F\r\n\r\n\x88\xA0", 0, "run over an empty line"},
        {"\x1B$B\x1B"
         "x\x1B(B",
         "\x1Bx",
         2,
         "unknown escape inside a run"},
    };
    for (const auto &c : cases) {
        std::size_t invalid = 0;
        EXPECT_EQ(hex(jisToSjis(c.jis, &invalid)), hex(c.sjis)) << c.what;
        EXPECT_EQ(invalid, c.invalid) << c.what;
    }
    char buf[1];
    EXPECT_EQ(decodeJisToSjis(buf, nullptr, nullptr), 0u);

    // In place, as the loader does it.
    QByteArray inPlace("x\x1B$B\x30\x21\x24\x22\x1B(By\x1B$B\x30\x21");
    std::size_t n = decodeJisToSjis(inPlace.data(), inPlace.constData(), inPlace.constData() + inPlace.size());
    EXPECT_EQ(hex(inPlace.left(qsizetype(n))), hex("x\x88\x9F\x82\xA0y\x88\x9F"));
}

TEST(JisBytes, EncodeFromShiftJis)
{
    struct {
        QByteArray sjis;
        char finalByte;
        QByteArray jis;
        const char *what;
    } cases[] = {
        {"\x88\x9F"
         "a",
         'J',
         "\x1B$B\x30\x21\x1B(Ja",
         "run then ASCII, final J"},
        {"\x88\x9F", 'J', "\x1B$B\x30\x21\x1B(B", "ending inside a run adds ESC ( B"},
        {"\x82\xA0"
         "a\r\n",
         'B',
         "\x1B$B\x24\x22\x1B(Ba\r\n",
         "hiragana a, letter a"},
        {"\xFA\x5C", 'B', "\x1B$B\x79\x21\x1B(B", "IBM kanji onto the NEC-selected row"},
        {"\xB1\xB2"
         "a",
         'B',
         "\xB1\xB2"
         "a",
         "half-width kana without escapes"},
        {"\x88\x9F\xB1", 'B', "\x1B$B\x30\x21\x1B(B\xB1", "kana after a run ends it"},
        {"a\x88", 'B', "a\x88", "lead byte at the very end copied"},
        {"", 'B', "", "nothing"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hex(sjisToJis(c.sjis, c.finalByte)), hex(c.jis)) << c.what;
    // The output replaces what the string held.
    QByteArray out("old");
    const QByteArray a("a");
    encodeSjisAsJis(a.constData(), a.constData() + 1, out);
    EXPECT_EQ(out, "a");
}

// JIS output of an IBM-extension character (0xFA40-0xFC4B) uses the code of
// the same character among the NEC-selected, NEC row 13 or JIS X 0208
// characters, so that the JIS text reads back as that character; nothing
// lands on the unassigned codes 0xECE1-0xECFC.
TEST(JisBytes, IbmExtensionReadsBack)
{
    struct {
        unsigned ibm;
        unsigned nec;
    } known[] = {
        {0xFA40, 0xEEEF},
        {0xFA49, 0xEEF8},
        {0xFA4A, 0x8754},
        {0xFA53, 0x875D},
        {0xFA54, 0x81CA},
        {0xFA55, 0xEEFA},
        {0xFA56, 0xEEFB},
        {0xFA57, 0xEEFC},
        {0xFA59, 0x8782},
        {0xFA5A, 0x8784},
        {0xFA5B, 0x81E6},
        {0xFA5C, 0xED40},
        {0xFA5D, 0xED41},
        {0xFC4B, 0xEEEC},
    };
    for (const auto &k : known)
        EXPECT_EQ(sjisJisSafeCode(k.ibm), k.nec) << std::hex << k.ibm;
    EXPECT_EQ(sjisJisSafeCode(0x889F), 0x889Fu);

    int checked = 0;
    for (unsigned code = 0xFA40; code <= 0xFC4B; ++code) {
        const QByteArray sjis = sjisCode(code);
        const SDecodeResult original = decodeText(sjis, CharCodeSjis);
        if (original.invalidCount != 0)
            continue;  // not a character
        ++checked;
        const unsigned safe = sjisJisSafeCode(code);
        EXPECT_TRUE(safe < 0xECE1 || safe > 0xECFC) << std::hex << code;
        const QByteArray jis = sjisToJis(sjis);
        const QByteArray back = jisToSjis(jis);
        const SDecodeResult reread = decodeText(back, CharCodeSjis);
        EXPECT_EQ(reread.invalidCount, 0) << std::hex << code;
        EXPECT_EQ(reread.text, original.text) << std::hex << code;
        // The text encoder writes the same bytes for a text read from them;
        // typed, a character that lands in the extension rows is counted.
        CCodecForms forms;
        const SDecodeResult read = decodeText(jis, CharCodeJis, &forms);
        EXPECT_EQ(read.text, original.text) << std::hex << code;
        const SEncodeResult e = encodeText(read.text, CharCodeJis, false, CharCodeJis, &forms);
        EXPECT_EQ(e.unmappableCount, 0);
        EXPECT_EQ(hex(e.bytes), hex(jis)) << std::hex << code;
        const unsigned row = static_cast<unsigned char>(jis.at(3));
        const SEncodeResult typed = encodeText(original.text, CharCodeJis);
        EXPECT_EQ(typed.unmappableCount, row == 0x2D || (row >= 0x79 && row <= 0x7C) ? 1 : 0) << std::hex << code;
    }
    EXPECT_EQ(checked, 388);
}

TEST(JisText, EncodeAndDecode)
{
    struct {
        const char *text;
        QByteArray jis;
        const char *what;
    } cases[] = {
        {"あa\r\n", "\x1B$B\x24\x22\x1B(Ba\r\n", "hiragana, letter, CR LF"},
        {"あ\r\n", "\x1B$B\x24\x22\x1B(B\r\n", "run closed before the newline"},
        {"亜ｱ", "\x1B$B\x30\x21\x1B(B\xB1", "kana ends a run"},
        {"ｱｲ", "\xB1\xB2", "kana alone"},
        {"", "", "empty"},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SEncodeResult e = encodeText(text, CharCodeJis);
        EXPECT_EQ(hex(e.bytes), hex(c.jis)) << c.what;
        EXPECT_EQ(e.unmappableCount, 0) << c.what;
        SDecodeResult d = decodeText(c.jis, CharCodeJis);
        EXPECT_EQ(d.text, text) << c.what;
        EXPECT_EQ(d.invalidCount, 0) << c.what;
    }
    // The NEC row 13 and the IBM rows are no JIS X 0208: typed, such a
    // character is counted and written as '?'; read from a file in those
    // rows, it is written back as read.
    const struct {
        const char *text;
        QByteArray jis;
        const char *what;
    } extension[] = {
        {"ⅰ", "\x1B$B\x7C\x71\x1B(B", "IBM small roman numeral one"},
        {"①", "\x1B$B\x2D\x21\x1B(B", "NEC row 13"},
    };
    for (const auto &c : extension) {
        const QString text = QString::fromUtf8(c.text);
        const SEncodeResult typed = encodeText(text, CharCodeJis);
        EXPECT_EQ(hex(typed.bytes), "3f") << c.what;
        EXPECT_EQ(typed.unmappableCount, 1) << c.what;
        CCodecForms forms;
        const SDecodeResult d = decodeText(c.jis, CharCodeJis, &forms);
        EXPECT_EQ(d.text, text) << c.what;
        const SEncodeResult back = encodeText(d.text, CharCodeJis, false, CharCodeJis, &forms);
        EXPECT_EQ(hex(back.bytes), hex(c.jis)) << c.what;
        EXPECT_EQ(back.unmappableCount, 0) << c.what;
    }
    // Other escapes read the same; saving writes ESC $ B and ESC ( B.
    EXPECT_EQ(decodeText(QByteArray("\x1B$@\x30\x21\x1B(Jx"), CharCodeJis).text, QString::fromUtf8("亜x"));
    // An unknown escape in one-byte mode is an ordinary ESC character.
    EXPECT_EQ(decodeText(QByteArray("\x1B(Zx"), CharCodeJis).text, QString::fromUtf8("\x1B(Zx"));
    // ESC ( I selects half-width katakana in 7 bits.
    EXPECT_EQ(decodeText(QByteArray("\x1B(I\x31\x1B(Bx"), CharCodeJis).text, QString::fromUtf8("ｱx"));
    // An invalid pair never becomes NUL characters (the CR after its first
    // byte is no part of it).
    SDecodeResult d = decodeText(QByteArray("\x1B$B\x30\x21\x21\x0D\x1B(B"), CharCodeJis);
    EXPECT_FALSE(d.text.contains(QChar(0)));
    EXPECT_EQ(d.invalidCount, 1);
}

// A two-byte run goes on over a CR or LF: the line end is no part of a pair,
// and the next line goes on in the run, as iconv and nkf read it. Saved
// unedited, whole or line by line, the text gives back its bytes; saved as a
// new text, every run ends before its line end.
TEST(JisText, ATwoByteRunGoesOnOverALineEnd)
{
    auto convert = [](const char *tool, const QStringList &args, const QByteArray &in) {
        QProcess p;
        p.start(QString::fromLatin1(tool), args);
        p.write(in);
        p.closeWriteChannel();
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    auto have = [](const char *tool) { return !QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(); };
    const QStringList iso2022jp = {
        QStringLiteral("-f"), QStringLiteral("ISO-2022-JP"), QStringLiteral("-t"), QStringLiteral("UTF-8")};
    const struct {
        const char *tool;
        QStringList args;
    } others[] = {{"iconv", iso2022jp}, {"nkf", {QStringLiteral("-J"), QStringLiteral("-w")}}};
    const struct {
        QByteArray bytes;
        const char *text;  // UTF-8, or null for JIS X 0212 (which iconv and nkf read otherwise)
    } cases[] = {
        {"\x1B$B0!\r\n0\"\x1B(B\r\n", "亜\r\n唖\r\n"},
        {"\x1B$B0!\n0\"\x1B(B\n", "亜\n唖\n"},
        {"\x1B$B0!\r0\"\x1B(B\r", "亜\r唖\r"},
        {"\x1B$B0!\r\n\r\n0\"\x1B(B\r\n", "亜\r\n\r\n唖\r\n"},
        {"\x1B$B0!\r\n0\"\r\n", "亜\r\n唖\r\n"},
        {"a\x1B$B0!$\"\r\n0#\x1B(Bb\r\n", "a亜あ\r\n娃b\r\n"},
        {"\x1B$(D0)\r\n0)\x1B(B\n", nullptr},
    };
    for (const auto &c : cases) {
        CCodecForms forms;
        const SDecodeResult d = decodeText(c.bytes, CharCodeJis, &forms);
        EXPECT_EQ(d.invalidCount, 0) << hex(c.bytes);
        if (c.text)
            EXPECT_EQ(d.text, QString::fromUtf8(c.text)) << hex(c.bytes);
        else
            EXPECT_EQ(d.text.size(), 5) << hex(c.bytes);  // two characters on two lines
        // In pieces of one byte, as a text read in pieces is.
        CTextDecoder pieces(CharCodeJis);
        QString text;
        for (qsizetype i = 0; i < c.bytes.size(); ++i)
            pieces.decode(c.bytes.constData() + i, c.bytes.constData() + i + 1, text, i + 1 == c.bytes.size());
        EXPECT_EQ(text, d.text) << hex(c.bytes);
        EXPECT_EQ(hex(encodeText(d.text, CharCodeJis, false, CharCodeJis, &forms).bytes), hex(c.bytes));
        // Line by line, as a save writes it: the line ends apart.
        CTextEncoder lines(CharCodeJis, CharCodeJis, &forms);
        QByteArray byLine;
        qsizetype from = 0;
        for (qsizetype i = 0; i < d.text.size(); ++i) {
            if (d.text[i] == QLatin1Char('\r') || d.text[i] == QLatin1Char('\n')) {
                lines.encode(QStringView(d.text).mid(from, i - from), byLine);
                lines.encode(QStringView(d.text).mid(i, 1), byLine);
                from = i + 1;
            }
        }
        lines.encode(QStringView(d.text).mid(from), byLine);
        lines.finish(byLine);
        EXPECT_EQ(hex(byLine), hex(c.bytes));
        if (!c.text)
            continue;  // JIS X 0212 goes back only as it was read
        const QByteArray fresh = encodeText(d.text, CharCodeJis).bytes;
        EXPECT_EQ(decodeText(fresh, CharCodeJis).text, d.text) << hex(c.bytes);
        for (qsizetype at = 0; at < fresh.size(); ++at) {
            if (fresh[at] != '\r' && fresh[at] != '\n')
                continue;
            const qsizetype escape = fresh.lastIndexOf('\x1B', at);
            EXPECT_TRUE(escape < 0 || fresh.mid(escape, 3) == "\x1B(B") << hex(fresh);
        }
        for (const auto &o : others) {
            if (have(o.tool)) {
                EXPECT_EQ(d.text, convert(o.tool, o.args, c.bytes)) << o.tool << " " << hex(c.bytes);
            }
        }
    }
}
