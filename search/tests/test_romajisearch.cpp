#include "engine/charcode.h"
#include "engine/codec.h"
#include "engine/strie.h"
#include "engine/testframework.h"
#include "engine/znmisc_test.h"
#include "search/romaji.h"
#include "search/romajisearch.h"
#include "search/tests/regex_test_util.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The romaji cases of the znmisc suite (defined beside the converter).
void romajiCases(CTestCase &tc);

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

QString fixturePath()
{
    return QStringLiteral(ZN_SOURCE_DIR "/search/tests/data/romaji_dic.txt");
}

QString fixtureText()
{
    QFile f(fixturePath());
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromUtf8(f.readAll());
}

// The fixture written in code into dir; returns its path.
QString writeIn(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

bool matches(const QString &regex, const QString &text, bool viParen = false)
{
    CSearchPattern p;
    EXPECT_TRUE(p.setPattern(regex, 0x1u | (viParen ? 0x80000u : 0u))) << regex.toStdString();
    const SFound f = findIn(p, text);
    return f.begin >= 0;
}

QString regexFor(const QString &query, bool viParen = false)
{
    QString out;
    const bool ok = romajiSearchRegex(query, out, viParen);
    EXPECT_EQ(ok, !out.isEmpty());
    return out;
}

// A query's expression from one of the two builders.
using RegexBuilder = bool (*)(const QString &, QString &, bool);

struct SQueryCase {
    const char *query;
    std::vector<const char *> found;
    std::vector<const char *> notFound;
};

// Each query's expression against texts that must and must not match; the
// empty query gives none.
void expectQueries(RegexBuilder build, std::initializer_list<SQueryCase> cases)
{
    for (const SQueryCase &c : cases) {
        QString re;
        EXPECT_TRUE(build(S(c.query), re, false));
        SCOPED_TRACE(std::string(c.query) + " -> " + re.toStdString());
        for (const char *t : c.found)
            EXPECT_TRUE(matches(re, S(t))) << t;
        for (const char *t : c.notFound)
            EXPECT_FALSE(matches(re, S(t))) << t;
    }
    QString out = S("old");
    EXPECT_FALSE(build(QString(), out, false));
    EXPECT_TRUE(out.isEmpty());
}

TEST(RomajiSearch, QueriesAgainstTheFixture)
{
    ASSERT_TRUE(loadRomajiDictionary(fixturePath()));
    expectQueries(&romajiSearchRegex,
                  {
                      {"kanji", {"漢字", "感じ", "幹事", "かんじ", "カンジ", "kanji", "患者"}, {"関係", "かんけい", "感", "樏"}},
                      {"kanj", {"かんじゃ", "カンジュ", "かんじょ", "漢字", "患者", "kanj"}, {"関係"}},
                      {"kan", {"かん", "カン", "関係", "漢字", "感", "かな", "かに"}, {"仮名", "変換"}},
                      {"henkan", {"変換", "返還", "へんかん"}, {"return", "変"}},
                      {"kana", {"仮名", "かな", "カナ"}, {"note", "仮"}},
                      {"KanjiHenkan", {"漢字変換", "かんじへんかん", "感じ返還"}, {"漢字", "変換漢字"}},
                      {"kankei", {"関係"}, {"感"}},
                      {"zzz", {"zzz"}, {"ズ"}},
                  });
}

// Without a dictionary a query finds what it is typed as and its kana
// (after a final consonant with each vowel), never a dictionary word, even
// while a dictionary is loaded.
TEST(RomajiSearch, WithoutADictionaryTheKanaAreFound)
{
    ASSERT_TRUE(loadRomajiDictionary(fixturePath()));
    expectQueries(&romajiKanaRegex,
                  {
                      {"tekisuto", {"テキスト", "てきすと", "tekisuto", "テキストエディタ"}, {"テキ", "text"}},
                      {"kanj", {"かんじゃ", "カンジ", "かんじょ", "kanj"}, {"漢字", "患者"}},
                      {"kanji", {"かんじ", "カンジ"}, {"漢字", "感じ", "幹事"}},
                      {"KanjiHenkan", {"かんじへんかん", "カンジヘンカン"}, {"漢字変換", "かんじ"}},
                      {"a.b", {"a.b"}, {"axb"}},
                  });
}

// Words with regular-expression characters match only themselves, in both
// group syntaxes.
TEST(RomajiSearch, MetacharactersInWordsMatchOnlyThemselves)
{
    ASSERT_TRUE(loadRomajiDictionary(fixturePath()));
    for (bool viParen : {false, true}) {
        const QString re = regexFor(S("kigou"), viParen);
        SCOPED_TRACE(re.toStdString());
        for (const char *t : {"a.b", "a*b", "(x", "[y", "]z", "a-b^", "きごう"})
            EXPECT_TRUE(matches(re, S(t), viParen)) << t;
        for (const char *t : {"axb", "ab", "aab", "b", "x", "y", "z", "a", "a-b", "()"})
            EXPECT_FALSE(matches(re, S(t), viParen)) << t;
    }
}

TEST(RomajiSearch, FragmentsEscapedForTheirPlace)
{
    struct SCase {
        std::vector<const char *> words;
        bool viParen;
        const char *expected;
    };
    const SCase cases[] = {
        {{"a.b", "a*b"}, false, "a(\\.b|\\*b)"},  // the split never falls inside an escape
        {{"a.b", "a*bc"}, false, "a(\\.b|\\*bc)"},
        {{"x]", "x^", "x-", "x\\"}, false, "x[\\]\\^\\-\\\\]"},
        {{"(a", "(bc"}, false, "\\((a|bc)"},
        {{"(a", "(bc"}, true, "(\\(a|bc\\)"},
        {{"a|b", "a$"}, false, "a([$]|\\|b)"},
        {{"^a", "b^"}, false, "([\\^]a|b[\\^])"},
        {{"x.", "y."}, false, "(x\\.|y\\.)"},
    };
    for (const SCase &c : cases) {
        STrie t;
        for (const char *w : c.words)
            t.insert(S(w));
        const QString re = t.nodeRegexText(
            [&c](const QString &f, bool inClass) { return escapeRomajiFragment(f, inClass, c.viParen); }, c.viParen);
        EXPECT_EQ(re, S(c.expected));
        for (const char *w : c.words)
            EXPECT_TRUE(matches(re, S(w), c.viParen)) << re.toStdString() << " on " << w;
    }
}

// The same dictionary in each code it may come in gives the same words.
TEST(RomajiSearch, DictionaryCodesAreDetected)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString text = fixtureText();
    struct SCode {
        const char *name;
        int code;
        bool bom;
    };
    const SCode codes[] = {
        {"utf8.txt", CharCodeUtf8, false},
        {"utf8bom.txt", CharCodeUtf8, true},
        {"euc.txt", CharCodeEucJp, false},
        {"sjis.txt", CharCodeSjis, false},
    };
    for (const SCode &c : codes) {
        SCOPED_TRACE(c.name);
        const QString path = writeIn(dir, S(c.name), encodeText(text, c.code, c.bom).bytes);
        ASSERT_TRUE(loadRomajiDictionary(path));
        QStringList words;
        romajiCandidates(S("kanji"), words);
        for (const char *w : {"漢字", "感じ", "幹事", "患者"})
            EXPECT_TRUE(words.contains(S(w))) << w;
        EXPECT_FALSE(words.contains(S("感じ;feeling")));
        QStringList kana;
        romajiCandidates(S("kana"), kana);
        EXPECT_TRUE(kana.contains(S("仮名")));
        EXPECT_FALSE(kana.contains(QString()));
        EXPECT_FALSE(kana.contains(S("note")));
    }
}

TEST(RomajiSearch, IndexFollowsTheFileAndFailures)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // CR LF lines: the CR after the last slash is no word.
    const QString path = writeIn(dir, S("d.txt"), S("かんじ /漢字/\r\n;;##sorted\r\n").toUtf8());
    ASSERT_TRUE(loadRomajiDictionary(path));
    QStringList words;
    romajiCandidates(S("kanji"), words);
    EXPECT_TRUE(words.contains(S("漢字")));
    EXPECT_FALSE(words.contains(S("\r")));

    // A changed file (new modification time) is read again.
    writeIn(dir, S("d.txt"), S("かんじ /感字/\n").toUtf8());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QFileInfo(path).lastModified().addSecs(5), QFileDevice::FileModificationTime));
    f.close();
    ASSERT_TRUE(loadRomajiDictionary(path));
    words.clear();
    romajiCandidates(S("kanji"), words);
    EXPECT_TRUE(words.contains(S("感字")));
    EXPECT_FALSE(words.contains(S("漢字")));

    // A claimed order that does not hold still finds every reading.
    writeIn(dir, S("s.txt"), S(";;##sorted\nへんかん /変換/\nかんじ /漢字/\n").toUtf8());
    ASSERT_TRUE(loadRomajiDictionary(dir.filePath(S("s.txt"))));
    EXPECT_TRUE(matches(regexFor(S("kanji")), S("漢字")));
    EXPECT_TRUE(matches(regexFor(S("henkan")), S("変換")));

    // A missing file is refused and the index in use stays.
    EXPECT_FALSE(loadRomajiDictionary(dir.filePath(S("missing.txt"))));
    EXPECT_FALSE(loadRomajiDictionary(dir.path()));
    EXPECT_TRUE(matches(regexFor(S("kanji")), S("漢字")));

    // The dictionary removed after loading: each segment is its own text.
    QFile::remove(dir.filePath(S("s.txt")));
    EXPECT_EQ(regexFor(S("kanjiHen")), S("kanjihen"));
}

// Debian's large reading dictionary (EUC-JP, sorted): readings picked at
// fixed steps give expressions that compile and match each of their words.
TEST(RomajiSearch, LargeDictionaryReadings)
{
    const QString path = QStringLiteral("/usr/share/skk/SKK-JISYO.L");
    if (!QFileInfo::exists(path))
        GTEST_SKIP() << "skkdic is not installed";
    ASSERT_TRUE(loadRomajiDictionary(path));
    const QString kanji = regexFor(S("kanji"));
    EXPECT_TRUE(matches(kanji, S("漢字")));
    EXPECT_TRUE(matches(kanji, S("感じ")));

    // Hiragana readings of the file (no okurigana letter), with their words.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QString text;
    eucJpBytesToWide(bytes.constData(), bytes.constData() + bytes.size(), text, nullptr);
    QStringList entries;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        if (line.startsWith(QLatin1Char(';')) || space < 1)
            continue;
        bool kana = true;
        for (QChar c : line.left(space))
            kana = kana && c.unicode() >= 0x3041 && c.unicode() <= 0x3093;
        if (kana)
            entries << line;
    }
    ASSERT_GT(entries.size(), 1000);
    const qsizetype step = entries.size() / 200;
    int checked = 0;
    for (qsizetype i = 0; i < entries.size() && checked < 200; i += step, ++checked) {
        const QString &line = entries[i];
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        const QString reading = line.left(space);
        // The reading back to the query that stands for it: its own text is
        // a candidate too, so the reading itself serves as the query.
        const QString re = regexFor(reading);
        CSearchPattern p;
        ASSERT_TRUE(p.setPattern(re, 0x1u)) << reading.toStdString() << " -> " << re.toStdString();
        QStringList words;
        const QString part = line.mid(space + 1);
        for (const QString &w : part.split(QLatin1Char('/')).mid(1, part.count(QLatin1Char('/')) - 1)) {
            const QString word = w.section(QLatin1Char(';'), 0, 0);
            if (!word.isEmpty()) {
                EXPECT_GE(findIn(p, word).begin, 0) << reading.toStdString() << ": " << word.toStdString();
            }
        }
    }
    EXPECT_EQ(checked, 200);
}

// The znmisc suite runs the romaji cases at their step, and all pass.
TEST(RomajiSearch, BuiltinSuiteRunsTheRomajiCases)
{
    // Keeps the cases' object (and its registration) in this static link.
    void (*volatile keep)(CTestCase &) = romajiCases;
    ASSERT_NE(keep, nullptr);
    QString captured;
    static QString *sink = nullptr;
    sink = &captured;
    setTestOutput([](const QString &t) { *sink += t; });
    testTotals = STestTotals{};
    const bool ok = znmiscTest();
    setTestOutput(nullptr);
    EXPECT_TRUE(ok);
    EXPECT_EQ(testTotals.failed, 0) << captured.toStdString();
    EXPECT_GE(testTotals.tested, 109 + 72);
}

// More of the converter: short forms, the syllabic n, doubled consonants,
// case, signs and unfinished input.
TEST(Romaji, ConverterCases)
{
    struct SCase {
        const char *romaji;
        const char *kana;
    };
    const SCase cases[] = {
        // Plain syllables and the vowels alone.
        {"aiueo", "アイウエオ"},
        {"kakikukeko", "カキクケコ"},
        {"sasisuseso", "サシスセソ"},
        {"tatituteto", "タチツテト"},
        {"naninuneno", "ナニヌネノ"},
        {"hahihuheho", "ハヒフヘホ"},
        {"mamimumemo", "マミムメモ"},
        {"yayiyuyeyo", "ヤイユイェヨ"},
        {"rarirurero", "ラリルレロ"},
        {"wawiwuwewo", "ワヰウヱヲ"},
        {"gagigugego", "ガギグゲゴ"},
        {"zazizuzezo", "ザジズゼゾ"},
        {"dadidudedo", "ダヂヅデド"},
        {"babibubebo", "バビブベボ"},
        {"papipupepo", "パピプペポ"},
        {"fafifufefo", "ファフィフフェフォ"},
        {"vavivuvevo", "ヴァヴィヴヴェヴォ"},
        {"jajijujejo", "ジャジジュジェジョ"},
        {"cacicuceco", "カシクセコ"},
        {"qaqiquqeqo", "クァクィククェクォ"},
        // Small kana through l and x.
        {"lalilulelo", "ァィゥェォ"},
        {"xaxixuxexo", "ァィゥェォ"},
        {"xyaxyuxyo", "ャュョ"},
        {"lyalyo", "ャョ"},
        {"xka", "ヵ"},
        {"lke", "ヶ"},
        {"xtu", "ッ"},
        {"ltu", "ッ"},
        {"xwa", "ヮ"},
        {"xn", "ン"},
        // Palatal and two-letter states.
        {"kyakyukyo", "キャキュキョ"},
        {"gyagyo", "ギャギョ"},
        {"syasyusyo", "シャシュショ"},
        {"shashishushesho", "シャシシュシェショ"},
        {"zyazyo", "ジャジョ"},
        {"jyajyo", "ジャジョ"},
        {"tyatyityo", "チャチィチョ"},
        {"chachichu", "チャチチュ"},
        {"thathi", "テャティ"},
        {"tsatsitsu", "ツァツィツ"},
        {"twatwu", "トァトゥ"},
        {"dyadyu", "ヂャヂュ"},
        {"dhadhi", "デャディ"},
        {"nyanyo", "ニャニョ"},
        {"hyahyo", "ヒャヒョ"},
        {"fyafyu", "フャフュ"},
        {"fwafwu", "ファフゥ"},
        {"byabyo", "ビャビョ"},
        {"pyapyo", "ピャピョ"},
        {"myamyo", "ミャミョ"},
        {"ryaryo", "リャリョ"},
        {"kwakwi", "クァクィ"},
        {"gwagwu", "グァグゥ"},
        {"swaswi", "スァスィ"},
        {"vyavyu", "ヴャヴュ"},
        {"qyaqwu", "クャクゥ"},
        {"cyacyu", "クァク"},
        // The syllabic n.
        {"shinbun", "シンブン"},
        {"n'a", "ンア"},
        {"nna", "ンア"},
        {"nnna", "ンナ"},
        {"kan", "カン"},
        {"konnnichiha", "コンニチハ"},
        {"konnichiha", "コンイチハ"},
        {"nyn", "nyン"},
        // Doubled consonants.
        {"kka", "ッカ"},
        {"matte", "マッテ"},
        {"zasshi", "ザッシ"},
        {"ippai", "イッパイ"},
        // Upper case, signs and other characters, unfinished input.
        {"KaNa", "カナ"},
        {"-", "ー"},
        {"ra-men~", "ラーメン～"},
        {"k", "k"},
        {"sh", "sh"},
        {"ky", "ky"},
        {"kx1", "kx1"},
        {"a.b", "ア.b"},
        {"kanji", "カンジ"},
    };
    for (const SCase &c : cases)
        EXPECT_EQ(romajiToKatakana(S(c.romaji)).toStdString(), std::string(c.kana)) << c.romaji;
}

}  // namespace
