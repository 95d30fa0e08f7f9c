// Romaji to katakana cases of the znmisc built-in suite.

#include "engine/testframework.h"
#include "engine/znmisc_test.h"
#include "search/romaji.h"

void romajiCases(CTestCase &tc)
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
        {"sh", ""},
        {"ky", ""},
        {"kx1", "kx1"},
        {"a.b", "ア.b"},
        {"kanji", "カンジ"},
    };
    for (const SCase &c : cases)
        ZN_T_EQ_STR(tc, QString::fromUtf8(c.kana), romajiToKatakana(QString::fromUtf8(c.romaji)));
}

ZN_ZNMISC_EXTENSION(Romaji, romajiCases);
