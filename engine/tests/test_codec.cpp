// Byte codecs of the six character codes: lossless damaged input, round
// trips of a Japanese corpus checked against ICU and glibc iconv, counts of
// what a code cannot hold, pieces, packed byte strings.

#include "engine/codec.h"
#include "engine/packedbytes.h"
#include "engine/codec_tables.h"
#include "engine/tests/iconvoracle.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <cstring>
#include <vector>

namespace {

QString u8(const char *s)
{
    return QString::fromUtf8(s);
}

std::string hex(const QByteArray &b)
{
    return b.toHex(' ').toStdString();
}

QString units(const QString &s)
{
    QString out;
    for (QChar c : s)
        out += QString::asprintf("%04X ", c.unicode());
    return out.trimmed();
}

// glibc iconv(3) as an oracle; false when it cannot convert everything.
constexpr auto iconvConvert = iconvoracle::convert;

QByteArray toUtf16Le(const QString &s)
{
    return QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
}

bool iconvEncodes(const char *to, const QString &s, QByteArray &out)
{
    return iconvConvert(to, "UTF-16LE", toUtf16Le(s), out);
}

// ICU's converter as an oracle (no substitutes: fails on anything unmappable).
bool icuEncode(const char *name, const QString &s, QByteArray &out)
{
    UErrorCode err = U_ZERO_ERROR;
    UConverter *cnv = ucnv_open(name, &err);
    if (U_FAILURE(err))
        return false;
    ucnv_setFromUCallBack(cnv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    out.resize(s.size() * 4 + 16);
    int32_t n = ucnv_fromUChars(
        cnv, out.data(), int32_t(out.size()), reinterpret_cast<const UChar *>(s.utf16()), int32_t(s.size()), &err);
    ucnv_close(cnv);
    out.resize(U_SUCCESS(err) ? n : 0);
    return U_SUCCESS(err);
}

QString icuDecode(const char *name, const QByteArray &bytes, bool *ok)
{
    UErrorCode err = U_ZERO_ERROR;
    UConverter *cnv = ucnv_open(name, &err);
    ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    QString out;
    out.resize(bytes.size() + 1);
    int32_t n = ucnv_toUChars(cnv,
                              reinterpret_cast<UChar *>(out.data()),
                              int32_t(out.size()),
                              bytes.constData(),
                              int32_t(bytes.size()),
                              &err);
    ucnv_close(cnv);
    *ok = U_SUCCESS(err);
    out.resize(*ok ? n : 0);
    return out;
}

// A Japanese sample corpus read from ICU's CP932 table: JIS X 0208 rows,
// NEC row 13, the NEC-selected and IBM extensions, half-width katakana.
struct SCorpus {
    QString jis0208;      // rows 1-8 and 16-84 (Shift_JIS leads 81-84, 88-9F, E0-EA)
    QString necRow13;     // Shift_JIS lead 87
    QString necSelected;  // leads ED-EE
    QString ibmExt;       // leads FA-FC
    QString halfKana;     // A1-DF
    QString ascii;

    // The pieces as lines of at most 60 characters with CR LF.
    static QString lines(const QString &s)
    {
        QString out;
        for (qsizetype i = 0; i < s.size(); i += 60)
            out += s.mid(i, 60) + QStringLiteral("\r\n");
        return out;
    }
    QString all() const
    {
        return lines(ascii) + lines(jis0208) + lines(necRow13) + lines(necSelected) + lines(ibmExt) + lines(halfKana);
    }
};

const SCorpus &corpus()
{
    static const SCorpus c = [] {
        SCorpus c;
        auto row = [](unsigned lead) {
            QString out;
            for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
                if (trail == 0x7F)
                    continue;
                QByteArray b;
                b.append(char(lead));
                b.append(char(trail));
                bool ok = false;
                QString s = icuDecode("windows-31j", b, &ok);
                if (ok && s.size() == 1)
                    out += s;
            }
            return out;
        };
        for (unsigned lead = 0x81; lead <= 0x84; ++lead)
            c.jis0208 += row(lead);
        for (unsigned lead = 0x88; lead <= 0x9F; ++lead)
            c.jis0208 += row(lead);
        for (unsigned lead = 0xE0; lead <= 0xEA; ++lead)
            c.jis0208 += row(lead);
        c.necRow13 = row(0x87);
        c.necSelected = row(0xED) + row(0xEE);
        c.ibmExt = row(0xFA) + row(0xFB) + row(0xFC);
        for (char16_t u = 0xFF61; u <= 0xFF9F; ++u)
            c.halfKana += QChar(u);
        for (char16_t u = 0x20; u < 0x7F; ++u)
            c.ascii += QChar(u);
        c.ascii += u8("\tTab");
        return c;
    }();
    return c;
}

}  // namespace

TEST(CodecCorpus, CorpusIsComplete)
{
    const SCorpus &c = corpus();
    // 6879 characters of JIS X 0208 as CP932 maps them, 83 of NEC row 13,
    // 374 NEC-selected and 388 IBM-extension characters, 63 kana.
    EXPECT_EQ(c.jis0208.size(), 6879);
    EXPECT_EQ(c.necRow13.size(), 83);
    EXPECT_EQ(c.necSelected.size(), 374);
    EXPECT_EQ(c.ibmExt.size(), 388);
    EXPECT_EQ(c.halfKana.size(), 63);
}

// text -> bytes -> text is identical in every code, nothing is reported.
TEST(CodecRoundTrip, JapaneseCorpusInEveryCode)
{
    const QString text = corpus().all();
    for (int code = CharCodeSjis; code <= CharCodeUtf8; ++code) {
        // EUC-JP and JIS hold no NEC row 13 or IBM rows: the characters only
        // those rows hold are counted and come back as '?' (see
        // CodecExtensionRows); none of the others.
        QString expected;
        qsizetype extensionOnly = 0;
        for (QChar ch : text) {
            const bool counted =
                (code == CharCodeEucJp || code == CharCodeJis) && encodeText(QString(ch), code).unmappableCount > 0;
            extensionOnly += counted;
            expected += counted ? QChar(u'?') : ch;
        }
        if (code == CharCodeEucJp || code == CharCodeJis) {
            EXPECT_LT(extensionOnly, corpus().necRow13.size() + corpus().necSelected.size() + corpus().ibmExt.size());
        }
        for (bool bom : {false, true}) {
            SEncodeResult e = encodeText(text, code, bom);
            EXPECT_EQ(e.unmappableCount, extensionOnly) << "code " << code;
            const int skip = bom ? int(bomBytes(code).size()) : 0;
            EXPECT_EQ(e.bytes.left(skip), bom ? bomBytes(code).toByteArray() : QByteArray()) << "code " << code;
            SDecodeResult d = decodeText(QByteArrayView(e.bytes).sliced(skip), code);
            EXPECT_EQ(d.invalidCount, 0) << "code " << code;
            EXPECT_TRUE(d.text == expected) << "code " << code;
        }
    }
}

// Our bytes equal ICU's converters, whose tables define Shift_JIS and
// EUC-JP here, and glibc iconv wherever both define the characters.
TEST(CodecRoundTrip, BytesEqualIcuAndIconv)
{
    const SCorpus &c = corpus();
    const QString text = c.all();
    QByteArray oracle;

    ASSERT_TRUE(icuEncode("windows-31j", text, oracle));
    EXPECT_TRUE(encodeText(text, CharCodeSjis).bytes == oracle);
    ASSERT_TRUE(iconvEncodes("CP932", text, oracle));
    EXPECT_TRUE(encodeText(text, CharCodeSjis).bytes == oracle);

    // EUC-JP equals ICU's except that it never writes the NEC row 13 or
    // the IBM rows, which plain EUC-JP readers refuse: those characters go
    // to their JIS X 0208 or JIS X 0212 forms.
    ASSERT_TRUE(icuEncode("EUC-JP", text, oracle));
    const QByteArray eucBytes = encodeText(text, CharCodeEucJp).bytes;
    // Characters that only the extension rows hold are counted and written
    // as '?' (see CodecExtensionRows); everything else reads back.
    QString eucReadBack;
    for (QChar ch : text)
        eucReadBack += encodeText(QString(ch), CharCodeEucJp).unmappableCount ? QChar(u'?') : ch;
    EXPECT_EQ(decodeText(eucBytes, CharCodeEucJp).text, eucReadBack);
    for (QChar ch : text) {
        QByteArray icu, ours = encodeText(QString(ch), CharCodeEucJp).bytes;
        ASSERT_TRUE(icuEncode("EUC-JP", QString(ch), icu));
        const uchar lead = uchar(icu.at(0));
        const bool standard = icu.size() == 1 || lead == 0x8E || (lead >= 0xA1 && lead <= 0xA8)
                              || (lead >= 0xB0 && lead <= 0xF4) || (lead == 0x8F && uchar(icu.at(1)) <= 0xED);
        if (standard) {
            EXPECT_EQ(hex(ours), hex(icu)) << units(QString(ch)).toStdString();
        } else if (iconvEncodes("EUC-JP", QString(ch), icu)) {  // a standard form exists
            EXPECT_TRUE(iconvConvert("UTF-8", "EUC-JP", ours, icu)) << units(QString(ch)).toStdString();
        }
    }
    // glibc puts the NEC and IBM extensions elsewhere (JIS X 0212); the
    // standard rows, kana and ASCII agree.
    const QString standard = SCorpus::lines(c.ascii) + SCorpus::lines(c.jis0208) + SCorpus::lines(c.halfKana);
    // glibc's EUC-JP maps a few CP932 forms (such as U+FF5E) differently;
    // compare the characters it holds.
    QString common;
    for (QChar ch : standard) {
        QByteArray one, ours = encodeText(QString(ch), CharCodeEucJp).bytes;
        if (iconvEncodes("EUC-JP", QString(ch), one) && one == ours)
            common += ch;
    }
    EXPECT_GT(common.size(), 6800);
    ASSERT_TRUE(iconvEncodes("EUC-JP", common, oracle));
    EXPECT_TRUE(encodeText(common, CharCodeEucJp).bytes == oracle);

    // UTF-8 and UTF-16, with characters outside the BMP too.
    const QString wide = text + u8("😀𠮷𩸽\r\n");
    struct {
        int code;
        const char *name;
    } unicode[] = {{CharCodeUtf8, "UTF-8"}, {CharCodeUtf16Le, "UTF-16LE"}, {CharCodeUtf16Be, "UTF-16BE"}};
    for (const auto &u : unicode) {
        ASSERT_TRUE(iconvEncodes(u.name, wide, oracle)) << u.name;
        SEncodeResult e = encodeText(wide, u.code);
        EXPECT_TRUE(e.bytes == oracle) << u.name;
        EXPECT_EQ(e.unmappableCount, 0) << u.name;
        SDecodeResult d = decodeText(oracle, u.code);
        EXPECT_TRUE(d.text == wide) << u.name;
    }

    // ISO-2022-JP: the JIS X 0208 characters glibc holds, in lines of
    // ASCII and kanji.
    QString jisText;
    for (QChar ch : c.jis0208) {
        QByteArray one;
        if (iconvEncodes("ISO-2022-JP", QString(ch), one))
            jisText += ch;
    }
    EXPECT_GT(jisText.size(), 6800);
    QString mixed;
    for (qsizetype i = 0; i < jisText.size(); i += 40)
        mixed += QStringLiteral("line ") + QString::number(i) + QStringLiteral(": ") + jisText.mid(i, 40)
                 + QStringLiteral("\r\n");
    ASSERT_TRUE(iconvEncodes("ISO-2022-JP", mixed, oracle));
    EXPECT_TRUE(encodeText(mixed, CharCodeJis).bytes == oracle);
    EXPECT_TRUE(decodeText(oracle, CharCodeJis).text == mixed);
}

// Damaged bytes decode with a count and encode back to the identical bytes.
TEST(CodecLossless, DamagedInputComesBackIdentical)
{
    struct {
        int code;
        QByteArray bytes;
        int invalid;
        const char *what;
    } cases[] = {
        {CharCodeSjis, "abc\x88", 1, "lead byte cut off at the end"},
        {CharCodeSjis, "\x88 x", 1, "lead byte before ASCII"},
        {CharCodeSjis, "a\x85\x40z", 1, "unassigned pair with an ASCII second byte"},
        {CharCodeSjis, "\x85\x85\x82\xA0", 2, "unassigned pair"},
        {CharCodeSjis, "\x80\xA0\xFD\xFE\xFF", 5, "bytes that are never characters"},
        {CharCodeSjis, "\x82\xA0\x81\x0A\x82\xA2", 1, "stray lead before LF"},
        {CharCodeEucJp, "abc\xA4", 1, "lead byte cut off at the end"},
        {CharCodeEucJp, "\xA4\x41\xA4\xA2", 1, "lead byte before ASCII"},
        {CharCodeEucJp, "\x8E\x41", 1, "8E before ASCII"},
        {CharCodeEucJp, "\x8F\xA1", 2, "three-byte form cut off"},
        {CharCodeEucJp, "\xFF\xA0", 2, "bytes that are never characters"},
        {CharCodeJis, "\x1B$B\x30\x21\x30\x0C\x1B(B", 2, "invalid pair: second byte a control byte"},
        {CharCodeJis, "\x1B$B\x30\x21\x30\x80\x1B(B", 2, "invalid pair: 8-bit second byte"},
        {CharCodeJis, "\x1B$B\x30\xB1\x30\x21\x1B(B", 2, "invalid pair: kana-range second byte"},
        {CharCodeJis, "\x1B$B\x29\x21\x1B(B", 2, "pair of an unassigned row"},
        {CharCodeJis, "\x1B$B\x30\x21\x7F\x7F\x1B(B", 2, "pair of DEL bytes"},
        {CharCodeJis,
         "a\x80"
         "b\xFF",
         2,
         "8-bit bytes in one-byte mode"},
        {CharCodeJis, "ab\x1B$B\x30\x21\x1B(B\xB1\xB2", 0, "half-width kana stay 8-bit"},
        {CharCodeJis,
         "\x1B$B\x30\x21\x1B(B\x80"
         "a",
         1,
         "8-bit byte after a two-byte run"},
        {CharCodeUtf8, "abc\xC3", 1, "two-byte form cut off"},
        {CharCodeUtf8, "abc\xE3\x81", 2, "three-byte form cut off"},
        {CharCodeUtf8, "abc\xF0\x9F\x98", 3, "four-byte form cut off"},
        {CharCodeUtf8, "\xC0\xAF\xC1\xBF", 4, "overlong two-byte forms"},
        {CharCodeUtf8, "\xE0\x80\xAF", 3, "overlong three-byte form"},
        {CharCodeUtf8, "\xED\xA0\x80\xED\xBF\xBF", 6, "encoded surrogates"},
        {CharCodeUtf8, "\xF4\x90\x80\x80", 4, "above U+10FFFF"},
        {CharCodeUtf8,
         "a\x80\xBF"
         "b",
         2,
         "stray continuation bytes"},
        {CharCodeUtf8,
         "\xE3\x81\x82\xE3"
         "b\xE3\x81\x84",
         1,
         "truncated form between characters"},
        {CharCodeUtf8, "\xFE\xFF", 2, "FE and FF"},
        {CharCodeUtf16Le, QByteArray("a\0b", 3), 1, "odd byte count"},
        {CharCodeUtf16Be, QByteArray("\0a\x80", 3), 1, "odd byte count, 8-bit last byte"},
        {CharCodeUtf16Le,
         QByteArray("\x00\xD8"
                    "a\0",
                    4),
         2,
         "lone high surrogate"},
        {CharCodeUtf16Be, QByteArray("\xDC\x00\0a", 4), 2, "lone low surrogate"},
        {CharCodeUtf16Le, QByteArray("a\0\x3E\xDC", 4), 2, "lone low surrogate last"},
        {CharCodeUtf16Le, QByteArray("\x3D\xD8", 2), 2, "high surrogate last"},
        {CharCodeUtf16Le, QByteArray("\x3D\xD8\x00", 3), 3, "high surrogate, odd byte"},
    };
    for (const auto &c : cases) {
        SDecodeResult d = decodeText(c.bytes, c.code);
        EXPECT_EQ(d.invalidCount, c.invalid) << c.what << " -> " << units(d.text).toStdString();
        EXPECT_FALSE(d.text.contains(QChar(0)) || d.text.contains(QChar(0xFFFD))) << c.what;
        SEncodeResult e = encodeText(d.text, c.code, false, c.code);
        EXPECT_EQ(hex(e.bytes), hex(c.bytes)) << c.what;
        EXPECT_EQ(e.unmappableCount, 0) << c.what;
    }
}

TEST(CodecLossless, KeptBytesUseTheLowSurrogateBlock)
{
    SDecodeResult d = decodeText(QByteArray("a\x81"), CharCodeSjis);
    EXPECT_EQ(units(d.text), "0061 DC81");
    d = decodeText(QByteArray("\xE3\x81z"), CharCodeUtf8);
    EXPECT_EQ(units(d.text), "DCE3 DC81 007A");
    d = decodeText(QByteArray("\x1B$B\x30\x0C\x1B(B"), CharCodeJis);
    EXPECT_EQ(units(d.text), "DC30 DC0C");
    d = decodeText(QByteArray("\x1B$B\x30\x0A\x1B(B"), CharCodeJis);
    EXPECT_EQ(units(d.text), "DC30 000A");  // a line end is no part of a pair
    d = decodeText(QByteArray("ab\x41", 3), CharCodeUtf16Le);
    EXPECT_EQ(units(d.text), "6261 DC41");
    // Four-byte UTF-8 decodes to surrogate pairs without complaint.
    d = decodeText(QByteArray("\xF0\x9F\x98\x80\xF0\xA0\xAE\xB7"), CharCodeUtf8);
    EXPECT_EQ(d.text, u8("😀𠮷"));
    EXPECT_EQ(d.invalidCount, 0);
}

// Random bytes in every code: decoding never loses a byte. UTF-8 and UTF-16
// come back byte for byte; in Shift_JIS and EUC-JP a character with two
// codes (an NEC-selected and an IBM code, say) comes back as the code the
// converter prefers, so there the text and the kept bytes must survive and
// the second round must change nothing.
TEST(CodecLossless, RandomBytesRoundTrip)
{
    QRandomGenerator rng(4711);
    for (int round = 0; round < 300; ++round) {
        QByteArray b(int(rng.bounded(1, 64)), Qt::Uninitialized);
        for (char &ch : b)
            ch = char(rng.bounded(256));
        for (int code = CharCodeSjis; code <= CharCodeUtf8; ++code) {
            if (code == CharCodeJis)
                continue;  // escapes are normalised; see the JIS tests
            // Read as a file is read: with the forms it was read in (which
            // let the extension rows of EUC-JP go back as read).
            CCodecForms forms;
            SDecodeResult d = decodeText(b, code, &forms);
            SEncodeResult e = encodeText(d.text, code, false, code, &forms);
            ASSERT_EQ(e.unmappableCount, 0) << "code " << code;
            const bool unicode = code == CharCodeUtf8 || code == CharCodeUtf16Le || code == CharCodeUtf16Be;
            if (unicode) {
                ASSERT_EQ(hex(e.bytes), hex(b)) << "code " << code;
            }
            ASSERT_EQ(e.keptByteCount, d.invalidCount) << "code " << code;
            SDecodeResult d2 = decodeText(e.bytes, code);
            ASSERT_EQ(units(d2.text), units(d.text)) << "code " << code << " bytes " << hex(b);
            ASSERT_EQ(d2.invalidCount, d.invalidCount) << "code " << code;
            CCodecForms forms2;
            decodeText(e.bytes, code, &forms2);
            ASSERT_EQ(hex(encodeText(d2.text, code, false, code, &forms2).bytes), hex(e.bytes)) << "code " << code;
        }
    }
}

TEST(CodecEncode, CountsWhatTheTargetCannotHold)
{
    struct {
        QString text;
        int code;
        int source;
        int unmappable;
        QByteArray bytes;
        const char *what;
    } cases[] = {
        {u8("a😀b"), CharCodeSjis, 0, 1, "a?b", "emoji in Shift_JIS"},
        {u8("a😀b"), CharCodeEucJp, 0, 1, "a?b", "emoji in EUC-JP"},
        {u8("a😀b"), CharCodeJis, 0, 1, "a?b", "emoji in JIS"},
        {u8("¥"), CharCodeSjis, 0, 1, "?", "no best-fit substitute for the yen sign"},
        {u8("\u00E9t\u00E9"), CharCodeSjis, 0, 2, "?t?", "accented letters"},
        {u8("ｱ\uE000"), CharCodeJis, 0, 1, "\xB1?", "user-defined area has no JIS row"},
        {QString(QChar(0xD800)), CharCodeUtf8, 0, 1, "\xEF\xBF\xBD", "lone surrogate in UTF-8"},
        {QString(QChar(0xD800)), CharCodeSjis, 0, 1, "?", "lone surrogate in Shift_JIS"},
        // A byte kept from one code is written back as its byte, but it is
        // not a character of another code.
        {QString(QChar(0xDC85)), CharCodeSjis, CharCodeSjis, 0, "\x85", "kept byte, same code"},
        {QString(QChar(0xDC85)), CharCodeUtf8, CharCodeSjis, 1, "\x85", "kept byte into UTF-8"},
        {QString(QChar(0xDC85)), CharCodeUtf8, CharCodeUtf8, 0, "\x85", "kept byte, UTF-8 source"},
        {QString(QChar(0xDC85)), CharCodeEucJp, CharCodeAuto, 1, "\x85", "kept byte, unknown source"},
        {QString(QChar(0xDC30)), CharCodeSjis, CharCodeJis, 1, "?", "JIS two-byte kept byte elsewhere"},
        {QString(QChar(0xDC85)), CharCodeUtf16Le, CharCodeSjis, 1, QByteArray("\x85\xDC", 2), "kept byte in UTF-16"},
        {QString(QChar(0xDC85)), CharCodeUtf16Le, CharCodeUtf16Le, 0, "\x85", "kept byte, UTF-16 source"},
        {QString(QChar(0xD800)),
         CharCodeUtf16Le,
         CharCodeUtf16Le,
         1,
         QByteArray("\x00\xD8", 2),
         "lone surrogate in UTF-16"},
        {QString(QChar(0xD800)),
         CharCodeUtf16Be,
         CharCodeUtf8,
         1,
         QByteArray("\xD8\x00", 2),
         "lone surrogate into UTF-16"},
    };
    for (const auto &c : cases) {
        SEncodeResult e = encodeText(c.text, c.code, false, c.source);
        EXPECT_EQ(e.unmappableCount, c.unmappable) << c.what;
        EXPECT_EQ(hex(e.bytes), hex(c.bytes)) << c.what;
    }
    // The count of encodeAppend, and its kept bytes.
    QByteArray out("x");
    qsizetype kept = -1;
    EXPECT_EQ(encodeAppend(u8("あ\U0001F600") + QChar(0xDC85), CharCodeSjis, out, CharCodeSjis, &kept), 1);
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(hex(out), hex("x\x82\xA0?\x85"));
}

TEST(CodecDecode, PiecesGiveTheSameTextAsTheWhole)
{
    const QString text = u8("行1 日本語ｶﾅ😀\r\n行2 ⅰⅱ①№髙\r\nabc");
    for (int code = CharCodeSjis; code <= CharCodeUtf8; ++code) {
        QByteArray bytes = encodeText(text, code).bytes;
        bytes.insert(7, "\x81");  // one damaged byte too
        const SDecodeResult whole = decodeText(bytes, code);
        for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
            CTextDecoder dec(code);
            QString out;
            dec.decode(bytes.constData(), bytes.constData() + cut, out, false);
            dec.decode(bytes.constData() + cut, bytes.constData() + bytes.size(), out, true);
            ASSERT_EQ(units(out), units(whole.text)) << "code " << code << " cut " << cut;
            ASSERT_EQ(dec.invalidCount(), whole.invalidCount) << "code " << code << " cut " << cut;
        }
        // One byte at a time.
        CTextDecoder dec(code);
        QString out;
        for (char ch : bytes)
            out += dec.decode(QByteArrayView(&ch, 1), false);
        out += dec.decode(QByteArrayView(), true);
        EXPECT_EQ(units(out), units(whole.text)) << "code " << code;
    }
}

TEST(CodecDecode, NamedDecodersReplaceTheBuffer)
{
    QString out = u8("old");
    qsizetype invalid = -1;
    const QByteArray sjis = encodeText(u8("漢字"), CharCodeSjis).bytes;
    ansiBytesToWide(sjis.constData(), sjis.constData() + sjis.size(), out, &invalid);
    EXPECT_EQ(out, u8("漢字"));
    EXPECT_EQ(invalid, 0);
    const QByteArray euc = encodeText(u8("漢字"), CharCodeEucJp).bytes;
    eucJpBytesToWide(euc.constData(), euc.constData() + euc.size(), out);
    EXPECT_EQ(out, u8("漢字"));
    const QByteArray jis("\x1B$B\x34\x41\x3B\x7A\x1B(B");
    jisBytesToWide(jis.constData(), jis.constData() + jis.size(), out);
    EXPECT_EQ(out, u8("漢字"));
    const QByteArray be("\x6F\x22\x5B\x57\x00", 5);
    utf16BeBytesToWide(be.constData(), be.constData() + be.size(), out, &invalid);
    EXPECT_EQ(units(out), "6F22 5B57 DC00");
    EXPECT_EQ(invalid, 1);
    const QByteArray utf8 = u8("漢字").toUtf8();
    utf8BytesToWide(utf8.constData(), utf8.constData() + utf8.size(), out);
    EXPECT_EQ(out, u8("漢字"));
    utf8BytesToWide(utf8.constData(), utf8.constData(), out);
    EXPECT_TRUE(out.isEmpty());

    QByteArray bytes("junk");
    EXPECT_EQ(wideToAnsiBytes(u8("漢字😀"), bytes), 1);
    EXPECT_EQ(hex(bytes), hex("\x8A\xBF\x8E\x9A?"));
}

TEST(CodecPacked, PackedByteStrings)
{
    QString out;
    qsizetype problems = -1;
    // One letter: 0x61 in the low half, the space pad in the high half.
    EXPECT_TRUE(stringToAnsiBytes(u"a", out, &problems));
    EXPECT_EQ(units(out), "2061");
    EXPECT_EQ(problems, 0);
    EXPECT_TRUE(ansiBytesToString(out, out));
    EXPECT_EQ(out, u"a ");

    stringToAnsiBytes(u8("あい"), out);
    EXPECT_EQ(units(out), "A082 A282");
    ansiBytesToString(out, out);
    EXPECT_EQ(out, u8("あい"));

    stringToEucJpBytes(u8("あ"), out);
    EXPECT_EQ(units(out), "A2A4");
    eucJpBytesToString(out, out);
    EXPECT_EQ(out, u8("あ"));

    // JIS: ESC $ B 24 22 ESC ( B a -> 9 bytes, padded.
    stringToJisBytes(u8("あa"), out);
    EXPECT_EQ(hex(unpackBytes(out)), hex("\x1B$B\x24\x22\x1B(Ba "));
    jisBytesToString(out, out);
    EXPECT_EQ(out, u8("あa "));

    stringToUtf8Bytes(u8("あ"), out, &problems);
    EXPECT_EQ(hex(unpackBytes(out)), hex("\xE3\x81\x82 "));
    utf8BytesToString(out, out, &problems);
    EXPECT_EQ(out, u8("あ "));
    EXPECT_EQ(problems, 0);

    EXPECT_TRUE(swapStringBytes(u8("あa"), out));
    EXPECT_EQ(units(out), "4230 6100");

    // A line read in the wrong code and read again in the right one.
    const QString line = u8("日本語テキスト");
    const QString misread = decodeText(encodeText(line, CharCodeUtf8).bytes, CharCodeSjis).text;
    EXPECT_NE(misread, line);
    QString packed, reread;
    stringToAnsiBytes(misread, packed, &problems);
    EXPECT_EQ(problems, 0);
    utf8BytesToString(packed, reread);
    EXPECT_EQ(reread.trimmed(), line);

    // Plain bytes shown as EUC-JP, and the names other callers use.
    const QByteArray euc("\xA4\xA2\xA4\xA4");
    EXPECT_TRUE(eucJpBytesToString(euc.constData(), euc.constData() + euc.size(), out));
    EXPECT_EQ(out, u8("あい"));
    const QString a = u8("あい");
    EXPECT_TRUE(wideToJisUnits(a.constData(), a.constData() + a.size(), out, 'B'));
    EXPECT_TRUE(jisUnitsToWide(out.constData(), out.constData() + out.size(), reread));
    EXPECT_EQ(reread, u8("あい"));  // ten bytes: no pad
}

// Bytes 0x00-0x7F are ASCII in Shift_JIS and EUC-JP, control codes
// included, as glibc and the Windows code pages have them.
TEST(CodecRoundTrip, AsciiBytesAreAscii)
{
    QByteArray bytes;
    QString text;
    for (int b = 0; b < 0x80; ++b) {
        bytes.append(char(b));
        text.append(QChar(b));
    }
    for (int code : {int(CharCodeSjis), int(CharCodeEucJp), int(CharCodeUtf8), int(CharCodeJis)}) {
        if (code == CharCodeJis)
            bytes.replace("\x1B", "");  // no escapes in JIS text
        if (code == CharCodeJis)
            text.remove(QChar(0x1B));
        SDecodeResult d = decodeText(bytes, code);
        EXPECT_EQ(units(d.text), units(text)) << "code " << code;
        EXPECT_EQ(hex(encodeText(text, code).bytes), hex(bytes)) << "code " << code;
    }
    QByteArray oracle;
    ASSERT_TRUE(iconvEncodes("CP932", text, oracle));
    EXPECT_EQ(hex(oracle), hex(bytes));
}

// The decode tables alone (what a decode without byte forms reads) are the
// decode half of the whole tables, entry for entry, for both codes.
TEST(CodecTables, DecodeTablesAloneEqualTheWholeTables)
{
    const std::pair<const codec_detail::SMbcsTables *, const codec_detail::SMbcsTables *> codes[] = {
        {&codec_detail::sjisDecodeTables(), &codec_detail::sjisTables()},
        {&codec_detail::eucJpDecodeTables(), &codec_detail::eucJpTables()},
    };
    for (const auto &[decode, whole] : codes) {
        EXPECT_TRUE(std::equal(std::begin(decode->single), std::end(decode->single), std::begin(whole->single)));
        EXPECT_EQ(decode->pair, whole->pair);
        EXPECT_EQ(decode->triple, whole->triple);
        EXPECT_EQ(decode->tripleLead, whole->tripleLead);
        EXPECT_TRUE(decode->encode.empty());
    }
    // and a decode reads the same through either
    const QByteArray bytes("\x82\xa0\x87\x40\xed\x40\xfa\x40\x5c\xb1\x81\x5f", 12);
    QString viaDecode;
    ansiBytesToWide(bytes.constData(), bytes.constData() + bytes.size(), viaDecode);
    CCodecForms forms;
    const QString viaForms = decodeText(bytes, CharCodeSjis, &forms).text;
    EXPECT_EQ(viaDecode, viaForms);
}

// The decode tables equal ICU's answer for every byte and every pair of a
// lead byte (each asked alone, stopping at what it cannot read, without
// fallbacks), for both table-driven codes: the pairs are read a lead's row
// at a time where the code has no three-byte characters. (EUC-JP's 0x8E
// leads half-width katakana alone, the one change made to ICU's answer.)
TEST(CodecTables, DecodeTablesEqualIcuSequenceBySequence)
{
    const std::pair<const char *, const codec_detail::SMbcsTables *> codes[] = {
        {"windows-31j", &codec_detail::sjisDecodeTables()},
        {"EUC-JP", &codec_detail::eucJpDecodeTables()},
    };
    for (const auto &[name, t] : codes) {
        SCOPED_TRACE(name);
        UErrorCode err = U_ZERO_ERROR;
        UConverter *cnv = ucnv_open(name, &err);
        ASSERT_TRUE(U_SUCCESS(err) && cnv);
        ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
        ucnv_setFallback(cnv, false);
        const auto icu = [&](const char *bytes, int n) -> char16_t {
            UErrorCode e = U_ZERO_ERROR;
            UChar out[4];
            const int32_t got = ucnv_toUChars(cnv, out, 4, bytes, n, &e);
            if (e == U_TRUNCATED_CHAR_FOUND)
                return codec_detail::kLead;
            if (U_FAILURE(e) || got != 1 || out[0] == codec_detail::kLead || out[0] == codec_detail::kInvalid)
                return codec_detail::kInvalid;
            return out[0];
        };
        int mismatches = 0, pairs = 0;
        for (int b = 0x80; b < 0x100; ++b) {
            const char one = char(b);
            mismatches += t->single[b] != icu(&one, 1);
            if (t->single[b] != codec_detail::kLead)
                continue;
            for (int trail = 0; trail < 256; ++trail) {
                const char two[2] = {char(b), char(trail)};
                const bool kanaLeadOnly =
                    std::strcmp(name, "EUC-JP") == 0 && b == 0x8E && (trail < 0xA1 || trail > 0xDF);
                const char16_t want = kanaLeadOnly ? codec_detail::kInvalid : icu(two, 2);
                ++pairs;
                if (t->pair[b << 8 | trail] != want && ++mismatches <= 5)
                    ADD_FAILURE() << std::hex << "pair " << (b << 8 | trail) << ": " << int(t->pair[b << 8 | trail])
                                  << " against ICU's " << int(want);
            }
        }
        ucnv_close(cnv);
        EXPECT_EQ(mismatches, 0);
        EXPECT_GT(pairs, 10000);
    }
}

// The encode table read off the decode tables equals ICU's answer for every
// character (asked one by one, kept when the bytes read back), for both
// table-driven codes.
TEST(CodecTables, EncodeTableEqualsIcuCharacterByCharacter)
{
    for (const char *name : {"windows-31j", "EUC-JP"}) {
        SCOPED_TRACE(name);
        codec_detail::SMbcsTables t;
        codec_detail::buildTables(t, name);
        UErrorCode err = U_ZERO_ERROR;
        UConverter *cnv = ucnv_open(name, &err);
        ASSERT_TRUE(U_SUCCESS(err) && cnv);
        ucnv_setFromUCallBack(cnv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
        ucnv_setFallback(cnv, false);
        int mismatches = 0;
        for (unsigned u = 0x80; u < 0x10000; ++u) {
            if (u >= 0xD800 && u <= 0xDFFF)
                continue;
            UChar in = UChar(u);
            char out[8];
            err = U_ZERO_ERROR;
            const int32_t n = ucnv_fromUChars(cnv, out, sizeof out, &in, 1, &err);
            std::uint32_t want = 0;
            if (U_SUCCESS(err) && n >= 1 && n <= 3) {
                const auto *b = reinterpret_cast<const unsigned char *>(out);
                char16_t back = codec_detail::kInvalid;
                if (n == 1)
                    back = t.single[b[0]];
                else if (n == 2 && t.single[b[0]] == codec_detail::kLead)
                    back = t.pair[b[0] << 8 | b[1]];
                else if (n == 3 && b[0] == t.tripleLead && !t.triple.empty())
                    back = t.triple[b[1] << 8 | b[2]];
                if (back == in) {
                    for (int i = 0; i < n; ++i)
                        want = want << 8 | b[i];
                    want |= std::uint32_t(n) << 24;
                    // Single bytes below 0x80 stand for ASCII only.
                    if (n == 1 && b[0] < 0x80)
                        want = 0;
                }
            }
            if (t.encode[u] != want && ++mismatches <= 5)
                ADD_FAILURE() << std::hex << "U+" << u << ": " << t.encode[u] << " != " << want;
        }
        EXPECT_EQ(mismatches, 0);
        ucnv_close(cnv);
    }
}

// Runs of ASCII of every length around a multibyte character, an invalid
// byte and a character at the very end decode as the characters written.
TEST(CodecDecode, AsciiRunsOfEveryLength)
{
    for (int code : {int(CharCodeSjis), int(CharCodeEucJp), int(CharCodeUtf8)}) {
        const QByteArray kanji = encodeText(QStringLiteral("漢"), code).bytes;
        for (int before = 0; before < 40; ++before) {
            const QByteArray bytes =
                QByteArray(before, 'x') + kanji + QByteArray(33 - before % 17, 'y') + char(0xff) + "z\n" + kanji;
            const QString text = QString(before, u'x') + QStringLiteral("漢") + QString(33 - before % 17, u'y')
                                 + QChar(0xDCFF) + QStringLiteral("z\n漢");
            const SDecodeResult d = decodeText(bytes, code);
            ASSERT_EQ(units(d.text), units(text)) << "code " << code << " before " << before;
            ASSERT_EQ(d.invalidCount, 1) << "code " << code;
        }
    }
}

// The same the other way: runs of ASCII of every length before a multibyte
// character, a kept byte and a character outside the BMP encode to the
// bytes the characters stand for on their own.
TEST(CodecEncode, AsciiRunsOfEveryLength)
{
    for (int code : {int(CharCodeSjis), int(CharCodeEucJp), int(CharCodeUtf8)}) {
        const QByteArray kanji = encodeText(QStringLiteral("漢"), code).bytes;
        const QByteArray outside = encodeText(QStringLiteral("𠮷"), code).bytes;
        for (int before = 0; before < 40; ++before) {
            const QString text = QString(before, u'x') + QStringLiteral("漢") + QString(33 - before % 17, u'y')
                                 + QChar(0xDCFF) + QStringLiteral("z\n𠮷") + QString(before % 19, u'w');
            const QByteArray bytes = QByteArray(before, 'x') + kanji + QByteArray(33 - before % 17, 'y') + char(0xff)
                                     + "z\n" + outside + QByteArray(before % 19, 'w');
            CTextEncoder encoder(code, code);
            QByteArray out;
            encoder.encode(text, out);
            ASSERT_EQ(hex(out), hex(bytes)) << "code " << code << " before " << before;
        }
    }
}

// The NEC row 13 and the IBM extension rows are no part of plain EUC-JP or
// JIS: typed characters that only those rows hold are counted as unmappable
// (and written as '?'), so that what is written is accepted by iconv; a text
// read with them in that form writes them back.
TEST(CodecExtensionRows, TypedCharactersOnlyTheExtensionRowsHoldAreCounted)
{
    QString typed;
    for (unsigned code = 0x8740; code <= 0xFC4B; ++code) {
        const unsigned lead = code >> 8;
        if (!(lead == 0x87 || lead == 0xED || lead == 0xEE || lead >= 0xFA))
            continue;
        const char bytes[2] = {char(lead), char(code & 0xFF)};
        const SDecodeResult d = decodeText(QByteArrayView(bytes, 2), CharCodeSjis);
        if (d.invalidCount == 0 && d.text.size() == 1 && !typed.contains(d.text))
            typed += d.text;
    }
    ASSERT_GT(typed.size(), 400);
    const struct {
        int code;
        const char *iconvName;
    } codes[] = {{CharCodeEucJp, "EUC-JP"}, {CharCodeJis, "ISO-2022-JP-2"}};
    for (const auto &c : codes) {
        qsizetype counted = 0;
        for (QChar ch : typed) {
            const SEncodeResult e = encodeText(QStringLiteral("a") + ch + QStringLiteral("漢\n"), c.code);
            QByteArray back;
            EXPECT_TRUE(iconvConvert("UTF-8", c.iconvName, e.bytes, back))
                << c.iconvName << " " << units(QString(ch)).toStdString() << " " << hex(e.bytes);
            counted += e.unmappableCount;
        }
        EXPECT_GT(counted, 100) << c.iconvName;
        // The circled one is in the NEC row 13 alone.
        const SEncodeResult one = encodeText(QStringLiteral("①"), c.code);
        EXPECT_EQ(one.unmappableCount, 1) << c.iconvName;
        EXPECT_EQ(one.bytes, QByteArray("?"));
    }

    // Read in those rows, they are written back as read, uncounted.
    QByteArray ibmEuc;
    for (QChar ch : typed) {
        const std::uint32_t e = codec_detail::eucJpTables().encode[ch.unicode()];
        if ((e >> 24) == 2 && ((e >> 8) & 0xFF) >= 0xF9 && ((e >> 8) & 0xFF) <= 0xFC) {
            ibmEuc = QByteArray(1, char(e >> 8)) + char(e & 0xFF);
            break;
        }
    }
    ASSERT_FALSE(ibmEuc.isEmpty());
    struct {
        int code;
        QByteArray bytes;
    } read[] = {
        {CharCodeEucJp, QByteArray("\xAD\xA1 ") + ibmEuc + "\n"},
        {CharCodeJis, QByteArray("\x1B$B-!\x1B(B \x1B$By!\x1B(B\n")},
    };
    for (const auto &r : read) {
        CCodecForms forms;
        const SDecodeResult d = decodeText(r.bytes, r.code, &forms);
        EXPECT_EQ(d.invalidCount, 0) << r.code;
        const SEncodeResult e = encodeText(d.text, r.code, false, r.code, &forms);
        EXPECT_EQ(hex(e.bytes), hex(r.bytes)) << r.code;
        EXPECT_EQ(e.unmappableCount, 0) << r.code;
        // The same text typed, not read: counted.
        EXPECT_GT(encodeText(d.text, r.code).unmappableCount, 0) << r.code;
    }

    // 鐱 read once in the IBM row and once as JIS X 0212: two forms, so the
    // save writes the default one and asks; nothing is lost.
    struct {
        int code;
        QByteArray bytes;
    } mixed[] = {
        {CharCodeJis, QByteArray("\x1B$B|K\x1B$(Deb\x1B(B\n")},
        {CharCodeEucJp, QByteArray("\xFC\xCB\x8F\xE5\xE2\n")},
    };
    for (const auto &r : mixed) {
        CCodecForms forms;
        const SDecodeResult d = decodeText(r.bytes, r.code, &forms);
        ASSERT_EQ(d.text, QStringLiteral("鐱鐱\n")) << r.code;
        EXPECT_EQ(forms.formOf(u'鐱'), CCodecForms::kMixed) << r.code;
        const SEncodeResult e = encodeText(d.text, r.code, false, r.code, &forms);
        EXPECT_EQ(e.unmappableCount, 0) << r.code << " " << hex(e.bytes);
        EXPECT_EQ(e.ambiguousCount, 2) << r.code;
        EXPECT_EQ(decodeText(e.bytes, r.code).text, d.text) << r.code;
    }
}
