// Character-code and newline detection.

#include "engine/charcode.h"
#include "engine/codec.h"
#include "engine/tests/iconvoracle.h"
#include "engine/tests/windowedge.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray enc(const char *utf8, int code)
{
    SEncodeResult r = encodeText(QString::fromUtf8(utf8), code);
    EXPECT_EQ(r.unmappableCount, 0) << utf8;
    return r.bytes;
}

CharCode detect(const QByteArray &b, int hint = 0, int *bom = nullptr,
                const SCharCodeDetectSettings *settings = nullptr, bool decl = false)
{
    int bomLength = -1;
    CharCode c = detectCharCode(hint, b.constData(), b.constData() + b.size(), bomLength, settings, decl);
    if (bom)
        *bom = bomLength;
    return c;
}

const char *kJapanese = "日本語のテキストです。漢字とかなカナ、そして英字ABCも混ぜます。\r\n"
                        "二行目：全角記号「」『』【】※〒→←↑↓ＡＢＣ１２３\r\n";

// The bytes with one byte put between two characters of kJapanese's first
// line (a stray byte).
QByteArray withStrayByte(QByteArray bytes, char stray)
{
    bytes.insert(bytes.indexOf("ABC"), stray);
    return bytes;
}

}  // namespace

TEST(CharCodeBom, MarksAndLengths)
{
    const QByteArray le("\xFF\xFE", 2), be("\xFE\xFF", 2), u8("\xEF\xBB\xBF", 3), shortU8("\xEF\xBB", 2);
    auto range = [](const QByteArray &b) { return std::make_pair(b.constData(), b.constData() + b.size()); };
    EXPECT_TRUE(hasUtf16LeBom(range(le).first, range(le).second));
    EXPECT_FALSE(hasUtf16LeBom(range(be).first, range(be).second));
    EXPECT_TRUE(hasUtf16BeBom(range(be).first, range(be).second));
    EXPECT_TRUE(hasUtf8Bom(range(u8).first, range(u8).second));
    EXPECT_FALSE(hasUtf8Bom(range(shortU8).first, range(shortU8).second));
    EXPECT_FALSE(hasUtf16LeBom(le.constData(), le.constData() + 1));
    EXPECT_FALSE(hasUtf16LeBom(nullptr, nullptr));

    struct {
        int code;
        QByteArray bytes;
        int length;
    } cases[] = {
        {CharCodeUtf16Le, le, 2},
        {CharCodeUtf16Be, be, 2},
        {CharCodeUtf8, u8, 3},
        {CharCodeUtf8, le + "a", 2},  // the mark need not match the code
        {CharCodeUtf16Le, u8, 3},
        {CharCodeSjis, u8, 0},
        {CharCodeJis, le, 0},
        {CharCodeUtf8, "abc", 0},
        {CharCodeUtf8, shortU8, 0},
    };
    for (const auto &c : cases) {
        int out = -1;
        EXPECT_EQ(getBomLength(c.code, c.bytes.constData(), c.bytes.constData() + c.bytes.size(), &out), c.length)
            << c.code;
        EXPECT_EQ(out, c.length);
    }
}

TEST(CharCodeDetect, SamplesOfEachCode)
{
    struct {
        QByteArray bytes;
        int expected;
        const char *what;
    } cases[] = {
        {enc(kJapanese, CharCodeSjis), CharCodeSjis, "Shift_JIS"},
        {enc(kJapanese, CharCodeEucJp), CharCodeEucJp, "EUC-JP"},
        {enc(kJapanese, CharCodeJis), CharCodeJis, "JIS"},
        {enc(kJapanese, CharCodeUtf8), CharCodeUtf8, "UTF-8"},
        {enc("abcd", CharCodeUtf16Le), CharCodeUtf16Le, "UTF-16LE abcd"},
        {enc("abcd", CharCodeUtf16Be), CharCodeUtf16Be, "UTF-16BE abcd"},
        {enc("Hello, 世界\r\nline two\r\n", CharCodeUtf16Le), CharCodeUtf16Le, "UTF-16LE mixed"},
        {enc("Hello, 世界\r\nline two\r\n", CharCodeUtf16Be), CharCodeUtf16Be, "UTF-16BE mixed"},
        {enc("ｱｲｳｴｵ ｶｷｸｹｺ 半角ｶﾀｶﾅと漢字\r\n", CharCodeSjis), CharCodeSjis, "Shift_JIS with half-width kana"},
        {enc("ｱｲｳｴｵ ｶｷｸｹｺ 半角ｶﾀｶﾅと漢字\r\n", CharCodeEucJp), CharCodeEucJp, "EUC-JP with 8E kana"},
        {enc("ｱｲｳｴｵ ｶｷｸｹｺ 半角ｶﾀｶﾅと漢字\r\n", CharCodeUtf8), CharCodeUtf8, "UTF-8 with half-width kana"},
        {enc("int main() { return 0; } // 戻り値\r\n", CharCodeSjis), CharCodeSjis, "mostly ASCII Shift_JIS"},
        {enc("int main() { return 0; } // 戻り値\n", CharCodeEucJp), CharCodeEucJp, "mostly ASCII EUC-JP"},
        {enc("int main() { return 0; } // 戻り値\n", CharCodeUtf8), CharCodeUtf8, "mostly ASCII UTF-8"},
        // Only the bytes B1-B4 beside ASCII: single Shift_JIS kana, two EUC
        // pairs, invalid UTF-8.
        {QByteArray("abc \xB1\xB2\xB3\xB4 def\r\n"), CharCodeEucJp, "B1-B4"},
        // A stray byte that no code reads is excused in a text of many
        // characters, in EUC-JP as in UTF-8 (CR LF would make an undecided
        // text Shift_JIS).
        {withStrayByte(enc(kJapanese, CharCodeEucJp), '\xFF'), CharCodeEucJp, "EUC-JP, CR LF and a stray FF"},
        {withStrayByte(enc(kJapanese, CharCodeUtf8), '\xFF'), CharCodeUtf8, "UTF-8, CR LF and a stray FF"},
        // A text that Shift_JIS reads without fault stays Shift_JIS, however
        // many EUC-JP pairs its half-width katakana make.
        {enc("ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄ 漢\r\n", CharCodeSjis), CharCodeSjis, "Shift_JIS katakana and one kanji"},
        {QByteArray("ab \x1B$B\x30\x21\x1B(B cd"), CharCodeJis, "ESC $ B"},
        {QByteArray("ab \x1B$@\x30\x21 cd"), CharCodeJis, "ESC $ @"},
        {QByteArray("ab \x1B(J cd"), CharCodeJis, "ESC ( J"},
    };
    for (const auto &c : cases) {
        int bom = -1;
        EXPECT_EQ(detect(c.bytes, 0, &bom), c.expected) << c.what;
        EXPECT_EQ(bom, 0) << c.what;
        EXPECT_EQ(detect(c.bytes, CharCodeUnknown), c.expected) << c.what << " (hint 255)";
    }
}

TEST(CharCodeDetect, AsciiFallback)
{
    const SCharCodeDetectSettings on{true, false};
    const SCharCodeDetectSettings off{false, false};
    const QByteArray crlf("line one\r\nline two\r\nthree\n");
    const QByteArray lf("line one\nline two\nthree\r\n");
    EXPECT_EQ(detect(crlf), CharCodeSjis);
    EXPECT_EQ(detect(lf), CharCodeEucJp);
    EXPECT_EQ(detect(lf, 0, nullptr, &off), CharCodeEucJp);
    EXPECT_EQ(detect(lf, 0, nullptr, &on), CharCodeSjis);
    EXPECT_EQ(detect(crlf, 0, nullptr, &on), CharCodeSjis);
    EXPECT_EQ(detect(QByteArray("no newline at all")), CharCodeSjis);

    int bom = -1;
    EXPECT_EQ(detect(QByteArray(), 0, &bom), CharCodeSjis);
    EXPECT_EQ(bom, 0);
    EXPECT_EQ(detectCharCode(0, nullptr, nullptr, bom), CharCodeSjis);
    EXPECT_EQ(detect(QByteArray("a")), CharCodeSjis);
}

TEST(CharCodeDetect, HintsMarksAndDeclarations)
{
    int bom = -1;
    // A mark wins over the hint and over a declaration.
    EXPECT_EQ(detect(QByteArray("\xFF\xFE\x41\x00", 4), CharCodeSjis, &bom), CharCodeUtf16Le);
    EXPECT_EQ(bom, 2);
    EXPECT_EQ(detect(QByteArray("\xFE\xFF\x00\x41", 4), CharCodeSjis, &bom), CharCodeUtf16Be);
    EXPECT_EQ(bom, 2);
    const QByteArray sjisDecl("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<a/>\r\n");
    EXPECT_EQ(detect(sjisDecl, 0, &bom, nullptr, true), CharCodeUtf8);
    EXPECT_EQ(bom, 3);

    // A hint other than 0 and 255 is returned unchanged without a mark.
    for (int hint = 1; hint <= 6; ++hint)
        EXPECT_EQ(detect(enc(kJapanese, CharCodeUtf8), hint, &bom), hint);
    EXPECT_EQ(detect(QByteArray("plain"), CharCodeJis), CharCodeJis);

    const QByteArray eucBody = enc("本文は日本語です。\n本文は日本語です。\n", CharCodeEucJp);
    struct {
        QByteArray head;
        bool flag;
        int expected;
        const char *what;
    } decl[] = {
        {"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n", true, CharCodeSjis, "Shift_JIS in double quotes"},
        {"<?xml version=\"1.0\" encoding=\"shift_jis\"?>\r\n", true, CharCodeSjis, "case is ignored"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", true, CharCodeUtf8, "UTF-8"},
        {"<?xml version=\"1.0\" encoding=\"EUC-JP\"?>\n", true, CharCodeEucJp, "EUC-JP"},
        {"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n", false, CharCodeEucJp, "flag off"},
        {"<?xml version=\"1.0\" encoding='Shift_JIS'?>\r\n", true, CharCodeEucJp, "single quotes"},
        {"<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?>\r\n", true, CharCodeEucJp, "other name"},
        {"<?xml version=\"1.0\" ENCODING=\"Shift_JIS\"?>\r\n", true, CharCodeEucJp, "word is exact case"},
        {"<?xml version=\"1.0\"?>\n<a encoding=\"Shift_JIS\"/>\n", true, CharCodeEucJp, "second line"},
    };
    for (const auto &d : decl)
        EXPECT_EQ(detect(d.head + eucBody, 0, nullptr, nullptr, d.flag), d.expected) << d.what;
    // The declaration test runs before the hint.
    EXPECT_EQ(detect(QByteArray("<?xml encoding=\"UTF-8\"?>\n") + eucBody, CharCodeJis, nullptr, nullptr, true),
              CharCodeUtf8);
    // No line end at all: the declaration is not looked at.
    EXPECT_EQ(detect(QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), 0, nullptr, nullptr, true),
              CharCodeSjis);
}

// Four-byte UTF-8 (emoji, CJK Extension B) is valid UTF-8; overlong forms,
// encoded surrogates and values above U+10FFFF are not.
TEST(CharCodeDetect, Utf8FourByteFormsAndIllFormedSequences)
{
    struct {
        QByteArray bytes;
        bool isUtf8;
        const char *what;
    } cases[] = {
        {enc("絵文字😀を含む日本語の行です。\n", CharCodeUtf8), true, "emoji"},
        {enc("𠮷野家と𩸽（ほっけ）の行\n", CharCodeUtf8), true, "CJK Extension B"},
        {enc("😀😁😂🤣😃😄😅😆\n", CharCodeUtf8), true, "only four-byte forms"},
        {QByteArray("abc \xC0\xAF def\n"), false, "overlong C0"},
        {QByteArray("abc \xE0\x80\xAF def\n"), false, "overlong E0"},
        {QByteArray("abc \xF0\x80\x80\xAF def\n"), false, "overlong F0"},
        {QByteArray("abc \xED\xA0\x80 def\n"), false, "encoded surrogate"},
        {QByteArray("abc \xF4\x90\x80\x80 def\n"), false, "above U+10FFFF"},
        {QByteArray("abc \xF5\x80\x80\x80 def\n"), false, "F5 lead"},
    };
    for (const auto &c : cases) {
        CharCode code = detect(c.bytes);
        if (c.isUtf8)
            EXPECT_EQ(code, CharCodeUtf8) << c.what;
        else
            EXPECT_NE(code, CharCodeUtf8) << c.what;
    }
}

// A character cut off by the end of the buffer (a short file or the first
// block of a long one) does not change the decision.
TEST(CharCodeDetect, TruncatedCharacterAtEnd)
{
    const QByteArray u8 = enc("日本語のテキストです。漢字😀", CharCodeUtf8);
    for (int cut = 1; cut <= 3; ++cut)
        EXPECT_EQ(detect(u8.left(u8.size() - cut)), CharCodeUtf8) << cut;
    const QByteArray sjis = enc("日本語のテキストです。漢字", CharCodeSjis);
    EXPECT_EQ(detect(sjis.left(sjis.size() - 1)), CharCodeSjis);
    const QByteArray euc = enc("日本語のテキストです。漢字", CharCodeEucJp);
    EXPECT_EQ(detect(euc.left(euc.size() - 1)), CharCodeEucJp);
    // The last two bytes start characters too: a Shift_JIS pair there makes
    // the text Shift_JIS (not the rule for undecided LF texts); a first byte
    // that every code could start a character with, cut off, decides
    // nothing (the LF before it counts).
    EXPECT_EQ(detect(QByteArray("ab\n\x83\x41")), CharCodeSjis);
    EXPECT_EQ(detect(QByteArray("ab\n\xE3")), CharCodeEucJp);
}

TEST(CharCodeDetect, PlainAsciiWindowsLookFurther)
{
    // 64 KB of ASCII with CR LF decide nothing: the bytes from the line of
    // the first one that is not ASCII are examined (UTF-8 here).
    QByteArray b;
    while (b.size() < 70000)
        b += "0123456789abcdef0123456789abcdef0123456789abcdef012345678901234\r\n";
    const QByteArray tail = enc("日本語のテキスト", CharCodeUtf8);
    EXPECT_EQ(detect(b + tail), CharCodeUtf8);
    EXPECT_EQ(detect(tail + b), CharCodeUtf8);
    // A JIS escape beyond the window is seen as well.
    EXPECT_EQ(detect(b + "\x1B$B"), CharCodeJis);
    // Wherever the first such byte falls in the scan's steps.
    for (int pad = 0; pad < 40; ++pad) {
        const QByteArray padded = b + QByteArray(pad, 'x');
        EXPECT_EQ(detect(padded + tail), CharCodeUtf8) << pad;
        EXPECT_EQ(detect(padded + "\x1B$B" + b), CharCodeJis) << pad;
    }
    // On one long line: the window holds the first such byte wherever it
    // lies.
    for (int at : {70000, 100000, 131000, 140000, 200000, 500000}) {
        const QByteArray line = QByteArray(at, 'x') + tail + QByteArray(at / 4, 'y');
        EXPECT_EQ(detect(line), CharCodeUtf8) << at;
        EXPECT_EQ(detect("first line\r\n" + line + "\r\n"), CharCodeUtf8) << at;
        EXPECT_EQ(detect(QByteArray(at, 'x') + "\x1B$B\x30\x21\x1B(B"), CharCodeJis) << at;
    }
    // Plain ASCII all through: the rule for undecided texts.
    EXPECT_EQ(detect(b), CharCodeSjis);
    // A window that holds non-ASCII bytes decides alone: only its first
    // 64 KB are examined.
    const QByteArray sjis = enc("日本語", CharCodeSjis);
    EXPECT_EQ(detect(sjis + b + tail + tail + tail), CharCodeSjis);
}

// The first Japanese byte at every offset about the end of grep's 16 KB
// head and of the loader's 64 KB window, in each byte code (iconv writes the
// bytes): the whole text is told in its code and read in it without a fault.
TEST(CharCodeDetect, FirstJapaneseByteAtTheEndOfTheWindow)
{
    for (const int offset : windowedge::offsets()) {
        for (const windowedge::SCode &code : windowedge::kCodes) {
            const QByteArray bytes = windowedge::text(offset, code);
            ASSERT_FALSE(bytes.isEmpty()) << code.iconvName;
            EXPECT_EQ(detect(bytes), code.code) << code.iconvName << " at " << offset;
            CTextDecoder decoder(code.code);
            const QString text = decoder.decode(bytes, true);
            EXPECT_EQ(decoder.invalidCount(), 0) << code.iconvName << " at " << offset;
            EXPECT_EQ(text, QString::fromUtf8(windowedge::utf8Text(offset))) << code.iconvName << " at " << offset;
        }
    }
}

// The statistics alone: 0 where detectCharCode falls back on its rule for
// undecided texts.
TEST(CharCodeDetect, DecidedCodeLeavesUndecidedTextsOpen)
{
    auto decided = [](const QByteArray &b) { return decidedCharCode(b.constData(), b.constData() + b.size()); };
    EXPECT_EQ(decided(QByteArray("plain ascii\r\n")), CharCodeAuto);
    EXPECT_EQ(decided(QByteArray()), CharCodeAuto);
    EXPECT_EQ(decided(QByteArray("\x83\xFF\x80\xFE")), CharCodeAuto);  // no code reads it
    EXPECT_EQ(decided(enc(kJapanese, CharCodeSjis)), CharCodeSjis);
    EXPECT_EQ(decided(enc(kJapanese, CharCodeEucJp)), CharCodeEucJp);
    EXPECT_EQ(decided(enc(kJapanese, CharCodeUtf8)), CharCodeUtf8);
    EXPECT_EQ(decided(enc(kJapanese, CharCodeJis)), CharCodeJis);
}

// A code that cannot read every byte of the window never wins over one that
// reads it whole; glibc iconv tells which codes read the bytes whole (CP932,
// EUC-JP, UTF-8), and the detected code must be one of them whenever there
// is one. Bytes that several codes read whole keep the statistics' choice.
TEST(CharCodeDetect, CodeThatReadsTheBytesWholeWins)
{
    QByteArray asciiLines;
    while (asciiLines.size() < 70000)
        asciiLines += "0123456789abcdef0123456789abcdef0123456789abcdef012345678901234\r\n";
    struct {
        QByteArray bytes;
        int expected;
        const char *what;
        bool undecided = false;  // by the rule for undecided texts
    } cases[] = {
        // Full-width brackets in UTF-8 (EF BC 88, EF BC 89) count as more
        // Shift_JIS pairs than UTF-8 bytes, but EF BC is no CP932 character.
        {QByteArray("alpha beta\n\xEF\xBC\x88gamma\xEF\xBC\x89"
                    "delta (x)\nline three\n\xE2\x80\xA6"),
         CharCodeUtf8,
         "UTF-8 brackets and an ellipsis"},
        {QByteArray("alpha beta\n\xEF\xBC\x88gamma\xEF\xBC\x89"
                    "delta (x)\nline three\n\xE2\x80\xA6\n"
                    "line four, 63 bytes\n"),
         CharCodeUtf8,
         "the same, 63 bytes"},
        {QByteArray("a\xEF\xBC\x88"
                    "b\xEF\xBC\x89"
                    "c\n"),
         CharCodeUtf8,
         "UTF-8 brackets, short"},
        {QByteArray("a\xEF\xBC\x88"
                    "b\xEF\xBC\x89"
                    "c\r\n"),
         CharCodeUtf8,
         "UTF-8 brackets, CR LF"},
        // EUC-JP pairs in row 9, where no character is: the Shift_JIS
        // half-width katakana it reads instead win.
        {QByteArray("ab \xA9\xA1 cd\n"), CharCodeSjis, "an empty EUC-JP row"},
        // Read whole by both Shift_JIS (half-width katakana) and EUC-JP, and
        // as UTF-8 too: the statistics decide (the rule for undecided
        // texts; nkf also guesses EUC-JP for the LF one).
        {QByteArray("alph\xC3\xA9"), CharCodeSjis, "alph\u00E9 without a line end", true},
        {QByteArray("alph\xC3\xA9\n"), CharCodeEucJp, "alph\u00E9 and LF", true},
        {QByteArray("abc \xB1\xB2\xB3\xB4 def\r\n"), CharCodeEucJp, "B1-B4"},
        {enc(kJapanese, CharCodeSjis), CharCodeSjis, "Shift_JIS"},
        {enc(kJapanese, CharCodeEucJp), CharCodeEucJp, "EUC-JP"},
        {enc(kJapanese, CharCodeUtf8), CharCodeUtf8, "UTF-8"},
        {enc("ｱｲｳｴｵ ｶｷｸｹｺ 半角ｶﾀｶﾅと漢字\r\n", CharCodeEucJp), CharCodeEucJp, "EUC-JP with 8E kana"},
        {enc("①②③ ㈱ ～ 髙\r\n", CharCodeSjis), CharCodeSjis, "Shift_JIS NEC and IBM characters"},
        // No code reads a stray byte: the statistics' choice stands.
        {withStrayByte(enc(kJapanese, CharCodeUtf8), '\xFF'), CharCodeUtf8, "UTF-8 and a stray FF"},
        {withStrayByte(enc(kJapanese, CharCodeEucJp), '\xFF'), CharCodeEucJp, "EUC-JP and a stray FF"},
    };
    const char *const iconvNames[] = {"CP932", "EUC-JP", "UTF-8"};
    const int codes[] = {CharCodeSjis, CharCodeEucJp, CharCodeUtf8};
    for (const auto &c : cases) {
        std::vector<int> whole;
        for (size_t i = 0; i < 3; ++i) {
            QByteArray out;
            if (iconvoracle::convert("UTF-8", iconvNames[i], c.bytes, out))
                whole.push_back(codes[i]);
        }
        const int got = detect(c.bytes);
        EXPECT_EQ(got, c.expected) << c.what;
        if (!whole.empty()) {
            EXPECT_NE(std::find(whole.begin(), whole.end(), got), whole.end()) << c.what << ": iconv cannot read it";
        }
        // The loader's decoder agrees with iconv on the chosen code.
        CTextDecoder decoder(got);
        decoder.decode(c.bytes, true);
        if (!whole.empty()) {
            EXPECT_EQ(decoder.invalidCount(), 0) << c.what;
        }
        // The statistics alone, and a window moved on past 64 KB of ASCII,
        // follow the same rule.
        const QByteArray late = asciiLines + c.bytes;
        EXPECT_EQ(decidedCharCode(c.bytes.constData(), c.bytes.constData() + c.bytes.size()),
                  c.undecided ? CharCodeAuto : c.expected)
            << c.what;
        if (!c.undecided) {
            EXPECT_EQ(detect(late), c.expected) << c.what << " after 70 KB of ASCII";
        }
    }
}

TEST(CharCodeDetect, FileVariant)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    int bom = -1;
    EXPECT_EQ(detectFileCharCode(0, write("euc.txt", enc(kJapanese, CharCodeEucJp)), bom), CharCodeEucJp);
    EXPECT_EQ(bom, 0);
    EXPECT_EQ(detectFileCharCode(0, write("bom.txt", QByteArray("\xEF\xBB\xBF") + "abc"), bom), CharCodeUtf8);
    EXPECT_EQ(bom, 3);
    // Only the first 4096 bytes are read: UTF-8 beyond them is not seen.
    QByteArray big(5000, 'a');
    big += enc("日本語", CharCodeUtf8);
    EXPECT_EQ(detectFileCharCode(0, write("big.txt", big), bom), CharCodeSjis);
    EXPECT_EQ(detectFileCharCode(CharCodeJis, write("hint.txt", "abc"), bom), CharCodeJis);
    bom = 7;
    EXPECT_EQ(detectFileCharCode(0, dir.filePath("missing.txt"), bom), CharCodeAuto);
    EXPECT_EQ(bom, 0);
}

TEST(CharCodeLineEnd, Detection)
{
    struct {
        QByteArray bytes;
        int code;
        int expected;
    } cases[] = {
        {"a\rb\nc\r\n", CharCodeSjis, NewlineCrLf},  // the CR LF decides at once
        {"a\rb\rc\nd\n", CharCodeSjis, NewlineCr},   // two each: LF not greater
        {"a\nb\nc\rd\n", CharCodeSjis, NewlineLf},
        {"a\rb\rc\rd\re\n", CharCodeSjis, NewlineCr},    // fourth lone CR
        {"a\nb\nc\nd\ne\r\n", CharCodeSjis, NewlineLf},  // fourth LF before the CR LF
        {"abc", CharCodeSjis, NewlineUnknown},
        {"", CharCodeSjis, NewlineUnknown},
        {"abc\r", CharCodeUtf8, NewlineCr},  // a CR last is a lone CR
        {QByteArray("a\0\r\0\n\0", 6), CharCodeUtf16Le, NewlineCrLf},
        {QByteArray("\0a\0\n\0b\0\n", 8), CharCodeUtf16Be, NewlineLf},
        // In UTF-16LE the unit 0x0D0A is neither CR nor LF.
        {QByteArray("\x0A\x0D", 2), CharCodeUtf16Le, NewlineUnknown},
        {QByteArray("\x0D\x0A", 2), CharCodeUtf16Be, NewlineUnknown},
        {QByteArray("\x0D\x00\x0D", 3), CharCodeUtf16Le, NewlineCr},  // odd last byte ignored
    };
    for (const auto &c : cases)
        EXPECT_EQ(detectLineEnd(c.bytes.constData(), c.bytes.constData() + c.bytes.size(), c.code), c.expected)
            << c.bytes.toHex().constData() << " code " << c.code;
    EXPECT_EQ(detectLineEnd(nullptr, nullptr, CharCodeSjis), NewlineUnknown);

    // Only the first 65536 bytes are examined.
    QByteArray b(65536, 'x');
    b += "\r\n";
    EXPECT_EQ(detectLineEnd(b.constData(), b.constData() + b.size(), CharCodeSjis), NewlineUnknown);
}
