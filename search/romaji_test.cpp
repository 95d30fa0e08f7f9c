// Romaji to katakana cases of the znmisc built-in suite: its table of
// syllables, small kana, the syllabic n, doubled consonants and signs.

#include "engine/testframework.h"
#include "engine/znmisc_test.h"
#include "search/romaji.h"

// Decodes a fixed table of romaji inputs from UTF-8, converts each with romajiToKatakana and
// compares the result with the katakana expected in the same row. Both columns are narrow literals
// read with fromUtf8, so they must reach the program as UTF-8 bytes. The rows are independent of
// each other, and a new case needs only a new row.
void romajiCases(CTestCase &tc)
{
    struct SCase {
        const char *romaji;
        const char *kana;
    };
    // Some rows pin down how ambiguous input is split. "nn", "n'", "xn" and an "n" before a
    // consonant all give ン, so "shinnnen" needs three n: two for ン and one for ネ. Letters that
    // complete no syllable stay Latin: "new" gives ネw, and "kyya" keeps "ky" before ヤ.
    const SCase cases[] = {
        {"aiueo", "アイウエオ"},
        {"AIUEO", "アイウエオ"},
        {"xaxixuxexo", "ァィゥェォ"},
        {"lalilulelo", "ァィゥェォ"},
        {"kakikukeko", "カキクケコ"},
        {"KAKIKUKEKO", "カキクケコ"},
        {"kyakyikyukyekyo", "キャキィキュキェキョ"},
        {"kyyakyyikyyukyyekyyo", "kyヤkyイkyユkyイェkyヨ"},
        {"new", "ネw"},
        {"nech", "ネch"},
        {"gagigugego", "ガギグゲゴ"},
        {"gyagyigyugyegyo", "ギャギィギュギェギョ"},
        {"sasisuseso", "サシスセソ"},
        {"syasyisyusyesyo", "シャシィシュシェショ"},
        {"shashishushesho", "シャシシュシェショ"},
        {"zazizuzezo", "ザジズゼゾ"},
        {"zyazyizyuzyezyo", "ジャジィジュジェジョ"},
        {"jajijujejo", "ジャジジュジェジョ"},
        {"jyajyijyujyejyo", "ジャジィジュジェジョ"},
        {"tatituteto", "タチツテト"},
        {"tyatyityutyetyo", "チャチィチュチェチョ"},
        {"dadidudedo", "ダヂヅデド"},
        {"dyadyidyudyedyo", "ヂャヂィヂュヂェヂョ"},
        {"naninuneno", "ナニヌネノ"},
        {"nyanyinyunyenyo", "ニャニィニュニェニョ"},
        {"hahihuheho", "ハヒフヘホ"},
        {"hyahyihyuhyehyo", "ヒャヒィヒュヒェヒョ"},
        {"babibubebo", "バビブベボ"},
        {"byabyibyubyebyo", "ビャビィビュビェビョ"},
        {"papipupepo", "パピプペポ"},
        {"pyapyipyupyepyo", "ピャピィピュピェピョ"},
        {"mamimumemo", "マミムメモ"},
        {"myamyimyumyemyo", "ミャミィミュミェミョ"},
        {"yayiyuyeyo", "ヤイユイェヨ"},
        {"rarirurero", "ラリルレロ"},
        {"ryaryiryuryeryo", "リャリィリュリェリョ"},
        {"wawiwuwewo", "ワヰウヱヲ"},
        {"cacicuceco", "カシクセコ"},
        {"chachichuchecho", "チャチチュチェチョ"},
        {"dhadhidhudhedho", "デャディデュデェデョ"},
        {"kannjikan'jikanji", "カンジカンジカンジ"},
        {"shinnnen", "シンネン"},
        {"kittekannma", "キッテカンマ"},
        {"chi-zukurakka-", "チーズクラッカー"},
        {"lyalyilyulyelyo", "ャィュェョ"},
        {"xyaxyixyuxyexyo", "ャィュェョ"},
        {"xtu", "ッ"},
        {"ltu", "ッ"},
        {"fafifufefo", "ファフィフフェフォ"},
        {"vavivuvevo", "ヴァヴィヴヴェヴォ"},
        {"kaxnji", "カンジ"},
        {"kannji kan'ji kanji kaxnji", "カンジ カンジ カンジ カンジ"},
        {"lwa", "ヮ"},
        {"xwa", "ヮ"},
        {"lka", "ヵ"},
        {"xka", "ヵ"},
        {"lke", "ヶ"},
        {"xke", "ヶ"},
        {"~", "～"},
        {"qaqiquqeqo", "クァクィククェクォ"},
        {"wiwe", "ヰヱ"},
        {"gwagwigwugwegwo", "グァグィグゥグェグォ"},
        {"swaswiswusweswo", "スァスィスゥスェスォ"},
        {"thathithuthetho", "テャティテュテェテョ"},
        {"tsatsitsutsetso", "ツァツィツツェツォ"},
        {"twatwitwutwetwo", "トァトィトゥトェトォ"},
        {"fwafwifwufwefwo", "ファフィフゥフェフォ"},
        {"fyafyifyufyefyo", "フャフィフュフェフョ"},
        {"qwaqwiqwuqweqwo", "クァクィクゥクェクォ"},
        {"qyaqyiqyuqyeqyo", "クャクィクュクェクョ"},
        {"vyavyivyuvyevyo", "ヴャヴィヴュヴェヴョ"},
        {"kwa", "クァ"},
    };
    // The expected kana goes in first and the converted text second; keep that order in new checks
    // so that the two sides are not confused.
    for (const SCase &c : cases)
        ZN_T_EQ_STR(tc, QString::fromUtf8(c.kana), romajiToKatakana(QString::fromUtf8(c.romaji)));
}

// Nothing here calls romajiCases directly; the suite gets it through this macro.
ZN_ZNMISC_EXTENSION(Romaji, romajiCases);
