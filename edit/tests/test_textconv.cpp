// The text conversions: the cases of each kind as tables, then each kind over
// its whole range against an outside converter (uconv, nkf, iconv, GNU
// expand/unexpand, Python's html.escape, dd), with the characters where
// this editor's table deliberately differs listed.

#include "edit/textconv.h"
#include "search/romaji.h"
#include "view/layoutparams.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <functional>

#include <gtest/gtest.h>

namespace {

QString conv(unsigned kind, const QString &in, bool *changed = nullptr)
{
    QString out;
    const bool c = convertRunByKind(kind, in.constData(), in.constData() + in.size(), out);
    if (changed)
        *changed = c;
    return out;
}

// Plain columns: tab width 4, no explicit stops.
STabColumns plainColumns(const QString &line, int tabWidth = 4)
{
    STabColumns cols;
    SLayoutParams p;
    p.tabWidth = tabWidth;
    cols.tabWidth = tabWidth;
    cols.columnAt = [line, p](int offset) { return columnAfterText(p, line.constData(), offset, 0); };
    cols.nextTabStop = [p](int column) { return p.nextTabStop(column); };
    return cols;
}

QString convTabs(unsigned kind, const QString &line, int tabWidth = 4, bool *changed = nullptr)
{
    QString out;
    const STabColumns cols = plainColumns(line, tabWidth);
    const QChar *p = line.constData();
    const bool c =
        kind == 0 ? tabsToSpaces(p, p, p + line.size(), out, cols) : spacesToTabs(p, p, p + line.size(), out, cols);
    if (changed)
        *changed = c;
    return out;
}

struct SCase {
    unsigned kind;
    const char16_t *in;
    const char16_t *out;
    bool changed;
};

const SCase kCases[] = {
    {4, u"ｶﾞｷﾞﾊﾟｳﾞ", u"ガギパウ゛", true},
    {4, u"ﾞ", u"゛", true},
    {4, u"ｱﾟ", u"ア゜", true},
    {4, u"abc", u"abc", false},
    {5, u"ガパヴヵー", u"ｶﾞﾊﾟｳﾞヵー", true},
    {5, u"ヵ", u"ヵ", true},  // a katakana of the range counts even when it stays
    {5, u"ひらがな", u"ひらがな", false},
    {2, u"カタカナー・ヷ", u"かたかなー・ヷ", true},
    {3, u"ひらがなゝゞ゛", u"ヒラガナゝゞ゛", true},
    {6, u"aZ9 !", u"ａＺ９ !", true},
    {7, u"ａＺ９！　", u"aZ9！　", true},
    {8, u"a1", u"a１", true},
    {9, u"ａ１", u"ａ1", true},
    {10, u"abｚÿ", u"ABＺÿ", true},
    {11, u"ABＺÀ", u"abｚÀ", true},
    {12, u"<a href=\"x\">&amp;</a>", u"&lt;a href=\"x\"&gt;&amp;amp;&lt;/a&gt;", true},
    {13, u"x&amp;y&lt;z&quot;&", u"x&y<z&quot;&", true},
    {13, u"&am", u"&am", false},
    {14, u"a　b", u"a  b", true},
    {15, u"   ", u"　 ", true},
    {15, u" ", u" ", false},
    {16, u"A \"'\\~ｶﾞ", u"Ａ　”’￥～ガ", true},
    {16, u"\t\x7f", u"\t\x7f", false},
    {17, u"Ａ　”’￥＼、。「」・ーガ", u"A \"'\\\\､｡｢｣･ｰｶﾞ", true},
    {17, u"ひ", u"ひ", false},
    {18, u"abc", u"", false},
    {20, u"abc", u"", false},
    {21, u"abc", u"", false},
    {22, u"abc", u"abc", false},
    {23, u"abc", u"abc", false},
    {24, u"kyouhaiitenkidesune", u"キョウハイイテンキデスネ", true},
    {25, u"konnnichiha", u"こんにちは", true},
    {24, u"gakkou-", u"ガッコウー", true},
    {24, u"shashin'a", u"シャシンア", true},
    {24, u"xtuxka", u"ッヵ", true},
    {24, u"ky", u"ky", true},  // unfinished input stays as typed, as "nech" gives ネch
    {24, u"k1", u"k1", true},
    {34, u"\x3042", u"\x4230", true},
    {35, u"\x3030", u"\x3030", false},
    // JIS escapes as units to Shift_JIS units; the escape of another set
    // stays, a pair outside JIS X 0208 is kept as it was.
    {19, u"\x1b$B\x24\x22\x1b(Bz", u"\x82\xa0z", true},
    {19, u"\x1b$B\x24\x22\x01\x02\x1b(J", u"\x82\xa0\x01\x02", true},
    {19, u"\x1b$Aab", u"\x1b$Aab", false},
    {19, u"\x1b$B\x24", u"\x24", true},
};

TEST(TextConvert, CasesOfEachKind)
{
    for (const SCase &c : kCases) {
        bool changed = false;
        const QString in = QString::fromUtf16(c.in);
        EXPECT_EQ(conv(c.kind, in, &changed), QString::fromUtf16(c.out))
            << "kind " << c.kind << " " << in.toStdString();
        EXPECT_EQ(changed, c.changed) << "kind " << c.kind << " " << in.toStdString();
    }
}

TEST(TextConvert, TabKinds)
{
    struct STab {
        unsigned kind;
        QString in, out;
        bool changed;
    } cases[] = {
        {1, "ab  c", "ab\tc", true},
        {1, "abc     d", "abc\t\td", true},
        {1, "abc d", "abc d", false},
        {1, "a\t  b", "a\t  b", false},
        {1, "        x", "\t\tx", true},
        {0, "a\tb", "a   b", true},
        {0, "ab\t\tc", "ab      c", true},
        {0, "\t", "    ", true},
        {0, "abc", "abc", false},
        {0, "あ\tb", "あ  b", true},
    };
    for (const STab &c : cases) {
        bool changed = false;
        EXPECT_EQ(convTabs(c.kind, c.in, 4, &changed), c.out) << c.kind << " " << c.in.toStdString();
        EXPECT_EQ(changed, c.changed) << c.in.toStdString();
    }
}

TEST(TextConvert, StringByKindAndSequenceLength)
{
    QString s = QStringLiteral("abc");
    EXPECT_TRUE(convertStringByKind(10, s));
    EXPECT_EQ(s, QStringLiteral("ABC"));
    for (unsigned k : {0u, 1u, 18u, 20u, 21u, 24u, 25u, 26u, 33u, 36u, 1000u}) {
        QString t = QStringLiteral("ab\tc");
        EXPECT_FALSE(convertStringByKind(k, t)) << k;
        EXPECT_EQ(t, QStringLiteral("ab\tc"));
    }
    QString twice = QStringLiteral("あいう");
    EXPECT_TRUE(convertStringByKind(34, twice));
    EXPECT_TRUE(convertStringByKind(34, twice));
    EXPECT_EQ(twice, QStringLiteral("あいう"));

    const struct {
        unsigned lead;
        int length;
    } lengths[] = {{0x00, 1},
                   {0x7F, 1},
                   {0x80, 2},
                   {0x9F, 2},
                   {0xA0, 3},
                   {0xC0, 2},
                   {0xDF, 2},
                   {0xE0, 3},
                   {0xEF, 3},
                   {0xF0, 4},
                   {0xF7, 4},
                   {0xF8, 5},
                   {0xFB, 5},
                   {0xFC, 6},
                   {0xFD, 6},
                   {0xFE, 1},
                   {0xFF, 1}};
    for (const auto &l : lengths)
        EXPECT_EQ(utf8SequenceLength(l.lead), l.length) << std::hex << l.lead;
}

// Bytes-as-units kinds: the encoders report what the target cannot hold,
// the decoders read the packed bytes back; nothing is reported as a change
// when the text stays the same.
TEST(TextConvert, ByteKindsReportUnmappableAndRoundTrip)
{
    const QString text = QStringLiteral("日本語テキストｶﾅ abc");
    for (unsigned enc : {27u, 29u, 31u, 33u}) {
        SConvertReport report;
        QString packed;
        EXPECT_TRUE(convertRunByKind(enc, text.constData(), text.constData() + text.size(), packed, &report));
        EXPECT_EQ(report.unmappable, 0) << enc;
        QString back;
        EXPECT_TRUE(convertRunByKind(enc - 1, packed.constData(), packed.constData() + packed.size(), back));
        // An odd byte count is filled with one space byte.
        EXPECT_TRUE(back == text || back == text + QLatin1Char(' ')) << enc << " " << back.toStdString();
    }
    const QString foreign = QStringLiteral("a\U0001F600é");
    for (unsigned enc : {27u, 29u, 31u}) {
        SConvertReport report;
        QString packed;
        convertRunByKind(enc, foreign.constData(), foreign.constData() + foreign.size(), packed, &report);
        EXPECT_GE(report.unmappable, 1) << enc;
    }
    // An empty text or one that reads back the same is no change.
    QString out;
    const QString empty;
    EXPECT_FALSE(convertRunByKind(33, empty.constData(), empty.constData(), out));
}

// ---- outside oracles ----

QByteArray runTool(const QString &program, const QStringList &args, const QByteArray &input)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(5000))
        return QByteArray();
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

bool haveTool(const char *name)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
}

QString rangeText(std::initializer_list<std::pair<char16_t, char16_t>> ranges)
{
    QString s;
    for (const auto &r : ranges)
        for (char32_t c = r.first; c <= r.second; ++c)
            s += QChar(char16_t(c));
    return s;
}

// Each item on its own line through the oracle (UTF-8 both ways); the items
// whose line differs from ours.
QStringList differences(unsigned kind, const QStringList &items, const QString &program, const QStringList &args,
                        const std::function<QString(const QString &)> &post = {})
{
    const QByteArray in = items.join(QLatin1Char('\n')).toUtf8() + '\n';
    QString out = QString::fromUtf8(runTool(program, args, in));
    if (post)
        out = post(out);
    const QStringList theirs = out.split(QLatin1Char('\n'));
    QStringList diffs;
    for (int i = 0; i < items.size(); ++i) {
        const QString ours = conv(kind, items[i]);
        const QString expect = conv(kind, items[i]).isNull() ? items[i] : ours;
        if (i >= theirs.size() || theirs[i] != expect)
            diffs << items[i];
    }
    return diffs;
}

QStringList chars(const QString &s)
{
    QStringList l;
    for (QChar c : s)
        l << QString(c);
    return l;
}

struct SOracle {
    unsigned kind;
    const char *program;
    QStringList args;
    QString range;
    QString expectedDiffs;                              // the items where we differ on purpose, '|' between them
    std::function<QString(const QString &)> post = {};  // applied to the oracle's output
};

void checkOracle(const SOracle &o, const QStringList &items)
{
    const QStringList diffs = differences(o.kind, items, QString::fromLatin1(o.program), o.args, o.post);
    EXPECT_EQ(diffs.join(QLatin1Char('|')).toStdString(), o.expectedDiffs.toStdString())
        << "kind " << o.kind << " vs " << o.program << " " << o.args.join(QLatin1Char(' ')).toStdString();
}

const QString kKana = rangeText({{0x3041, 0x30FF}});
const QString kHalfKana = rangeText({{0xFF61, 0xFF9F}});
const QString kAscii = rangeText({{0x21, 0x7E}});
const QString kFullAscii = rangeText({{0xFF01, 0xFF5E}});

TEST(TextConvertOracle, KanaKindsAgainstUconvAndNkf)
{
    if (!haveTool("uconv") || !haveTool("nkf"))
        GTEST_SKIP() << "uconv or nkf missing";
    const QStringList kana = chars(kKana);
    // uconv also maps ヷ..ヺ, ヽ ヾ and the digraphs; nkf leaves ヵ ヶ alone
    // and maps ゝ ゞ.
    checkOracle({2, "uconv", {"-x", "Katakana-Hiragana"}, kKana, QStringLiteral("ゟ|ヵ|ヶ|ヷ|ヸ|ヹ|ヺ|ヽ|ヾ|ヿ")},
                kana);
    checkOracle({3, "uconv", {"-x", "Hiragana-Katakana"}, kKana, QStringLiteral("ゕ|ゖ|ゝ|ゞ|ゟ|ヿ")}, kana);
    checkOracle({2, "nkf", {"-w", "-W", "--hiragana"}, kKana, QStringLiteral("ヵ|ヶ|ヽ|ヾ")}, kana);
    checkOracle({3, "nkf", {"-w", "-W", "--katakana"}, kKana, QStringLiteral("ゕ|ゖ|ゝ|ゞ")}, kana);
}

TEST(TextConvertOracle, WidthKindsAgainstUconvAndNkf)
{
    if (!haveTool("uconv") || !haveTool("nkf"))
        GTEST_SKIP() << "uconv or nkf missing";
    QStringList half = chars(kHalfKana);
    for (char16_t base = 0xFF66; base <= 0xFF9D; ++base)
        for (char16_t mark : {char16_t(0xFF9E), char16_t(0xFF9F)})
            half << QString(QChar(base)) + QChar(mark);
    const QStringList full = chars(rangeText({{0x30A1, 0x30FC}}) + QStringLiteral("。「」、・"));
    // nkf joins ｳﾞ into ヴ; its -Z4 leaves the marks 。「」、・ー alone.
    checkOracle({4, "nkf", {"-w", "-W", "-X"}, QString(), QStringLiteral("ｳﾞ")}, half);
    checkOracle({5, "nkf", {"-w", "-W", "-Z4"}, QString(), QStringLiteral("・|ー|。|「|」|、|・")}, full);
    // uconv writes combining marks: composed, with the spacing marks for the
    // rest, they read as ours except where it composes ヴ ヷ ヺ.
    const auto compose = [](const QString &s) {
        QString t = s.normalized(QString::NormalizationForm_C);
        t.replace(QChar(0x3099), QChar(0x309B));
        t.replace(QChar(0x309A), QChar(0x309C));
        return t;
    };
    checkOracle({4, "uconv", {"-x", "Halfwidth-Fullwidth"}, QString(), QStringLiteral("ｦﾞ|ｳﾞ|ﾜﾞ"), compose}, half);
    // uconv also splits ヷ ヺ into ﾜﾞ ｦﾞ; kind 5 leaves the marks to kind 17.
    checkOracle({5, "uconv", {"-x", "Fullwidth-Halfwidth"}, QString(), QStringLiteral("ヷ|ヺ|・|ー|。|「|」|、|・")},
                full);
}

TEST(TextConvertOracle, AlnumAndCaseKindsAgainstUconv)
{
    if (!haveTool("uconv"))
        GTEST_SKIP() << "uconv missing";
    const QStringList all = chars(kAscii + kFullAscii + QStringLiteral("ÀàΑαＡ"));
    checkOracle({6, "uconv", {"-x", "[0-9A-Za-z] Halfwidth-Fullwidth"}, QString(), QString()}, all);
    checkOracle({7,
                 "uconv",
                 {"-x", "[\\uFF10-\\uFF19\\uFF21-\\uFF3A\\uFF41-\\uFF5A] Fullwidth-Halfwidth"},
                 QString(),
                 QString()},
                all);
    checkOracle({8, "uconv", {"-x", "[0-9] Halfwidth-Fullwidth"}, QString(), QString()}, all);
    checkOracle({9, "uconv", {"-x", "[\\uFF10-\\uFF19] Fullwidth-Halfwidth"}, QString(), QString()}, all);
    checkOracle({10, "uconv", {"-x", "[a-z\\uFF41-\\uFF5A] Any-Upper"}, QString(), QString()}, all);
    checkOracle({11, "uconv", {"-x", "[A-Z\\uFF21-\\uFF3A] Any-Lower"}, QString(), QString()}, all);
    checkOracle({16, "uconv", {"-x", "[\\u0020-\\u007E] Halfwidth-Fullwidth"}, QString(), QStringLiteral("\"|'|\\")},
                chars(kAscii + QStringLiteral(" ")));
    checkOracle(
        {17, "uconv", {"-x", "[\\uFF01-\\uFF5E\\u3000] Fullwidth-Halfwidth"}, QString(), QStringLiteral("”|’|￥")},
        chars(kFullAscii + QStringLiteral("　”’￥")));
}

TEST(TextConvertOracle, SpaceAndHtmlKinds)
{
    if (!haveTool("nkf") || !haveTool("python3"))
        GTEST_SKIP() << "nkf or python3 missing";
    const QStringList spaces = {
        QStringLiteral("　"), QStringLiteral("a　　b"), QStringLiteral(" 　 "), QStringLiteral("あ")};
    checkOracle({14, "nkf", {"-w", "-W", "-Z2"}, QString(), QString()}, spaces);
    QStringList html = chars(kAscii);
    html << QStringLiteral("<a href=\"x\" title='y'>&amp;</a>") << QStringLiteral("&&<<>>");
    checkOracle({12,
                 "python3",
                 {"-c", "import sys,html\nfor l in sys.stdin: sys.stdout.write(html.escape(l, quote=False))"},
                 QString(),
                 QString()},
                html);
}

TEST(TextConvertOracle, RomajiAgainstUconv)
{
    if (!haveTool("uconv"))
        GTEST_SKIP() << "uconv missing";
    QStringList syllables;
    for (const char *c : {"",   "k",  "s",  "t",  "n",  "h",  "m",  "y", "r",  "w",  "g", "z",  "d",  "b",  "p",  "ky",
                          "sh", "ch", "ny", "hy", "my", "ry", "gy", "j", "by", "py", "f", "ts", "kk", "tt", "pp", "ss"})
        for (const char *v : {"a", "i", "u", "e", "o"})
            syllables << QString::fromLatin1(c) + QString::fromLatin1(v);
    // uconv reads the Hepburn-less spellings literally (si セィ, ti ティ,
    // hu ヘゥ ...); the table here takes them as kunrei.
    const QString kunrei = QStringLiteral("si|ti|tu|hu|ye|zi|di|du|tsa|tsi|tse|tso|tti|ttu|ssi");
    checkOracle({24, "uconv", {"-x", "Latin-Katakana"}, QString(), kunrei}, syllables);
    checkOracle({25, "uconv", {"-x", "Latin-Hiragana"}, QString(), kunrei}, syllables);
}

TEST(TextConvertOracle, TabsAgainstExpandAndUnexpand)
{
    if (!haveTool("expand") || !haveTool("unexpand"))
        GTEST_SKIP() << "expand or unexpand missing";
    QRandomGenerator rng(40);
    QStringList lines;
    for (int i = 0; i < 400; ++i) {
        QString l;
        const int n = rng.bounded(1, 24);
        for (int j = 0; j < n; ++j)
            l += QLatin1Char("a  \t "[rng.bounded(5)]);
        lines << l;
    }
    const QString joined = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    const QStringList expanded = QString::fromUtf8(runTool("expand", {"-t", "4"}, joined.toUtf8())).split('\n');
    const QStringList unexpanded =
        QString::fromUtf8(runTool("unexpand", {"-a", "-t", "4"}, joined.toUtf8())).split('\n');
    int expandDiffs = 0, unexpandDiffs = 0;
    for (int i = 0; i < lines.size(); ++i) {
        if (convTabs(0, lines[i]) != expanded.value(i))
            ++expandDiffs;
        // unexpand also turns a lone space before a stop into a tab; we keep
        // single spaces. Compare after expanding both: the columns agree.
        const QString ours = convTabs(1, lines[i]);
        if (convTabs(0, ours) != convTabs(0, unexpanded.value(i)))
            ++unexpandDiffs;
    }
    EXPECT_EQ(expandDiffs, 0);
    EXPECT_EQ(unexpandDiffs, 0);
}

// Bytes as units: one byte a unit (kind 19) or two bytes a unit, low first.
QString packBytes(const QByteArray &b)
{
    QString s;
    for (qsizetype i = 0; i < b.size(); i += 2) {
        const char16_t lo = quint8(b[i]);
        const char16_t hi = i + 1 < b.size() ? quint8(b[i + 1]) : 0x20;
        s += QChar(char16_t(lo | (hi << 8)));
    }
    return s;
}

QString byteUnits(const QByteArray &b)
{
    QString s;
    for (char c : b)
        s += QChar(char16_t(quint8(c)));
    return s;
}

// Every character of JIS X 0208 and the CP932 extensions (as Python's
// cp932 reads each two-byte code), then ASCII and half-width katakana.
QString japaneseRepertoire()
{
    const char *script = "import sys\n"
                         "out = []\n"
                         "for lead in list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD)):\n"
                         "    for trail in range(0x40, 0xFD):\n"
                         "        try: out.append(bytes([lead, trail]).decode('cp932'))\n"
                         "        except Exception: pass\n"
                         "sys.stdout.write(''.join(out))\n";
    const QByteArray utf8 = runTool("python3", {"-c", QString::fromLatin1(script)}, QByteArray());
    return QString::fromUtf8(utf8) + rangeText({{0x20, 0x7E}, {0xFF61, 0xFF9F}});
}

// The characters of ours where the other text differs, position by position.
std::string differingChars(const QString &ours, const QString &theirs)
{
    if (ours.size() != theirs.size())
        return "length " + std::to_string(ours.size()) + " vs " + std::to_string(theirs.size());
    QString d;
    for (qsizetype i = 0; i < ours.size(); ++i)
        if (ours[i] != theirs[i])
            d += ours[i];
    return d.toStdString();
}

TEST(TextConvertOracle, ByteKindsAgainstIconvNkfAndDd)
{
    if (!haveTool("iconv") || !haveTool("nkf") || !haveTool("dd") || !haveTool("python3"))
        GTEST_SKIP() << "iconv, nkf, dd or python3 missing";
    const QString text = japaneseRepertoire();
    ASSERT_GT(text.size(), 7000);
    // Encoders (27, 29, 33) against iconv's bytes read back by our decoders
    // (26, 28, 32), and iconv's reading of our bytes.
    struct SByteOracle {
        unsigned encodeKind;
        const char *code;
    } oracles[] = {{27, "WINDOWS-31J"}, {29, "EUC-JP"}, {33, "UTF-8"}};
    for (const SByteOracle &o : oracles) {
        QString subject = text;
        if (o.encodeKind == 29) {
            // EUC-JP has no CP932 extension rows: the level 1 and 2 kanji
            // and the kana only.
            subject = text.mid(text.indexOf(QChar(0x4E9C)), 6355) + rangeText({{0x3041, 0x3093}, {0x30A1, 0x30F6}});
        }
        SConvertReport report;
        QString ours;
        convertRunByKind(o.encodeKind, subject.constData(), subject.constData() + subject.size(), ours, &report);
        EXPECT_EQ(report.unmappable, 0) << o.code;
        const QByteArray theirs = runTool("iconv", {"-f", "UTF-8", "-t", o.code}, subject.toUtf8());
        const QString theirsRead = conv(o.encodeKind - 1, packBytes(theirs));
        EXPECT_EQ(differingChars(subject, theirsRead.left(subject.size())), "") << o.code;
        QByteArray oursBytes;
        for (QChar u : ours)
            oursBytes += char(u.unicode() & 0xFF), oursBytes += char(u.unicode() >> 8);
        oursBytes.truncate(theirs.size());
        EXPECT_EQ(
            differingChars(subject, QString::fromUtf8(runTool("iconv", {"-f", o.code, "-t", "UTF-8"}, oursBytes))), "")
            << o.code;
    }
    // JIS (30, 31) against nkf over the kanji of both levels (the symbol
    // rows read differently in JIS and CP932 tables), and kind 19 against
    // nkf's Shift_JIS of the same JIS bytes.
    const QString jisSubject = text.mid(text.indexOf(QChar(0x4E9C)), 3000);
    QByteArray jisBytes;
    for (QChar u : conv(31, jisSubject))
        jisBytes += char(u.unicode() & 0xFF), jisBytes += char(u.unicode() >> 8);
    EXPECT_EQ(differingChars(jisSubject, QString::fromUtf8(runTool("nkf", {"-J", "-w"}, jisBytes)).left(3000)), "");
    const QByteArray nkfJis = runTool("nkf", {"-W", "-j"}, jisSubject.toUtf8());
    EXPECT_EQ(differingChars(jisSubject, conv(30, packBytes(nkfJis)).left(3000)), "");
    EXPECT_EQ(conv(19, byteUnits(nkfJis)), byteUnits(runTool("nkf", {"-J", "-s"}, nkfJis)));

    // Kinds 34 and 35 against dd conv=swab.
    const QString swabSubject = text.left(4000);
    QByteArray le;
    for (QChar u : swabSubject)
        le += char(u.unicode() & 0xFF), le += char(u.unicode() >> 8);
    const QByteArray swapped = runTool("dd", {"conv=swab", "status=none"}, le);
    EXPECT_EQ(conv(34, swabSubject), packBytes(swapped));
    EXPECT_EQ(conv(35, swabSubject), packBytes(swapped));
}

}  // namespace
