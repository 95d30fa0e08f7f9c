// The built-in menu definition.
#include "settings/menu.h"

namespace {

const SDefaultMenuEntry kMenu3[] = {  // 再ロード
    {MenuItemCommand, u'R', 33055, nullptr, nullptr},
    {MenuItemCommand, u'A', 33259, nullptr, nullptr},
    {MenuItemCommand, u'S', 33056, nullptr, nullptr},
    {MenuItemCommand, u'E', 33057, nullptr, nullptr},
    {MenuItemCommand, u'J', 33227, nullptr, nullptr},
    {MenuItemCommand, u'U', 33058, nullptr, nullptr},
    {MenuItemCommand, u'6', 33247, nullptr, nullptr},
    {MenuItemCommand, u'8', 33059, nullptr, nullptr},
    {MenuItemCommand, u'B', 33639, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu4[] = {  // 最近のファイル
    {MenuItemCommand, 0, 33426, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'/', 33635, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu5[] = {  // お気に入りのファイル
    {MenuItemCommand, u'@', 32995, nullptr, nullptr},
    {MenuItemCommand, u'+', 32994, nullptr, nullptr},
    {MenuItemCommand, u'-', 33098, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, 33526, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu6[] = {  // お気に入りの挿入ファイル
    {MenuItemCommand, u'@', 33366, nullptr, nullptr},
    {MenuItemCommand, u'+', 32899, nullptr, nullptr},
    {MenuItemCommand, u'-', 32900, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, 33562, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu7[] = {  // 最近のディレクトリ
    {MenuItemCommand, 0, 33036, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu8[] = {  // 最近のディレクトリからオープン
    {MenuItemCommand, 0, 33111, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu9[] = {  // お気に入りのディレクトリ
    {MenuItemCommand, u'@', 33268, nullptr, nullptr},
    {MenuItemCommand, u'+', 33269, nullptr, nullptr},
    {MenuItemCommand, u'-', 33281, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, 33391, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu10[] = {  // お気に入りのディレクトリからオープン
    {MenuItemCommand, u'@', 33268, nullptr, nullptr},
    {MenuItemCommand, u'+', 33269, nullptr, nullptr},
    {MenuItemCommand, u'-', 33281, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, 33598, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu11[] = {  // 最近使ったプロジェクト
    {MenuItemCommand, 0, 32838, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu12[] = {  // 最近のセッション
    {MenuItemCommand, 0, 33407, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu2[] = {  // ファイル
    {MenuItemCommand, u'N', 57600, nullptr, nullptr},
    {MenuItemCommand, u'O', 57601, nullptr, nullptr},
    {MenuItemCommand, u'C', 57602, nullptr, nullptr},
    {MenuItemCommand, u'S', 57603, nullptr, nullptr},
    {MenuItemCommand, u'A', 57604, nullptr, nullptr},
    {MenuItemCommand, u'L', 32808, nullptr, nullptr},
    {MenuItemCommand, u'Z', 32829, nullptr, nullptr},
    {MenuItemCommand, u'I', 32898, nullptr, nullptr},
    {MenuItemCommand, u'^', 32831, nullptr, nullptr},
    {MenuItemCommand, u'H', 33223, nullptr, nullptr},
    {MenuItemPopup, u'R', 0, kMenu3, u"再ロード"},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'/', 33635, nullptr, nullptr},
    {MenuItemPopup, u'1', 0, kMenu4, u"最近のファイル"},
    {MenuItemPopup, u'F', 0, kMenu5, u"お気に入りのファイル"},
    {MenuItemPopup, u'K', 0, kMenu6, u"お気に入りの挿入ファイル"},
    {MenuItemPopup, u'W', 0, kMenu7, u"最近のディレクトリ"},
    {MenuItemPopup, u'D', 0, kMenu8, u"最近のディレクトリからオープン"},
    {MenuItemPopup, u'E', 0, kMenu9, u"お気に入りのディレクトリ"},
    {MenuItemPopup, u'M', 0, kMenu10, u"お気に入りのディレクトリからオープン"},
    {MenuItemCommand, u'J', 32836, nullptr, nullptr},
    {MenuItemPopup, u'U', 0, kMenu11, u"最近使ったプロジェクト"},
    {MenuItemCommand, u'8', 33405, nullptr, nullptr},
    {MenuItemCommand, u'9', 33406, nullptr, nullptr},
    {MenuItemPopup, u'0', 0, kMenu12, u"最近のセッション"},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'P', 57607, nullptr, nullptr},
    {MenuItemCommand, u'V', 57609, nullptr, nullptr},
    {MenuItemCommand, u'T', 32893, nullptr, nullptr},
    {MenuItemCommand, u'Q', 57606, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'Y', 33248, nullptr, nullptr},
    {MenuItemCommand, u'X', 57665, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu14[] = {  // 特殊ペースト
    {MenuItemCommand, u'E', 33357, nullptr, nullptr},
    {MenuItemCommand, u'M', 33373, nullptr, nullptr},
    {MenuItemCommand, u'N', 33374, nullptr, nullptr},
    {MenuItemCommand, u'-', 33375, nullptr, nullptr},
    {MenuItemCommand, u'1', 33376, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu15[] = {  // 入力
    {MenuItemCommand, u'E', 32816, nullptr, nullptr},
    {MenuItemCommand, u'I', 33109, nullptr, nullptr},
    {MenuItemCommand, u'N', 33131, nullptr, nullptr},
    {MenuItemCommand, u'P', 33261, nullptr, nullptr},
    {MenuItemCommand, u'1', 32825, nullptr, nullptr},
    {MenuItemCommand, u'2', 32869, nullptr, nullptr},
    {MenuItemCommand, u'3', 32870, nullptr, nullptr},
    {MenuItemCommand, u'D', 33070, nullptr, nullptr},
    {MenuItemCommand, u'T', 32871, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'l', 32918, nullptr, nullptr},
    {MenuItemCommand, u'g', 32917, nullptr, nullptr},
    {MenuItemCommand, u'q', 32919, nullptr, nullptr},
    {MenuItemCommand, u'a', 32920, nullptr, nullptr},
    {MenuItemCommand, u'K', 33283, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'B', 33084, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu16[] = {  // 短文入力
    {MenuItemCommand, u'1', 32941, nullptr, nullptr},
    {MenuItemCommand, u'2', 32942, nullptr, nullptr},
    {MenuItemCommand, u'3', 32943, nullptr, nullptr},
    {MenuItemCommand, u'4', 32944, nullptr, nullptr},
    {MenuItemCommand, u'5', 32945, nullptr, nullptr},
    {MenuItemCommand, u'6', 32946, nullptr, nullptr},
    {MenuItemCommand, u'7', 32947, nullptr, nullptr},
    {MenuItemCommand, u'8', 32948, nullptr, nullptr},
    {MenuItemCommand, u'9', 32949, nullptr, nullptr},
    {MenuItemCommand, u'0', 32950, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu17[] = {  // 文字変換
    {MenuItemCommand, u'S', 32999, nullptr, nullptr},
    {MenuItemCommand, u'T', 33000, nullptr, nullptr},
    {MenuItemCommand, u'A', 33013, nullptr, nullptr},
    {MenuItemCommand, u'E', 33014, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'B', 33003, nullptr, nullptr},
    {MenuItemCommand, u'C', 33004, nullptr, nullptr},
    {MenuItemCommand, u'D', 33005, nullptr, nullptr},
    {MenuItemCommand, u'F', 33006, nullptr, nullptr},
    {MenuItemCommand, u'Q', 33007, nullptr, nullptr},
    {MenuItemCommand, u'W', 33008, nullptr, nullptr},
    {MenuItemCommand, u'Z', 33015, nullptr, nullptr},
    {MenuItemCommand, u'H', 33016, nullptr, nullptr},
    {MenuItemCommand, u'U', 33009, nullptr, nullptr},
    {MenuItemCommand, u'L', 33010, nullptr, nullptr},
    {MenuItemCommand, u'R', 33001, nullptr, nullptr},
    {MenuItemCommand, u'K', 33002, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u';', 33023, nullptr, nullptr},
    {MenuItemCommand, u':', 33024, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'1', 33698, nullptr, nullptr},
    {MenuItemCommand, u'2', 33697, nullptr, nullptr},
    {MenuItemCommand, u'3', 33702, nullptr, nullptr},
    {MenuItemCommand, u'4', 33701, nullptr, nullptr},
    {MenuItemCommand, u'5', 33700, nullptr, nullptr},
    {MenuItemCommand, u'6', 33699, nullptr, nullptr},
    {MenuItemCommand, u'7', 33704, nullptr, nullptr},
    {MenuItemCommand, u'8', 33703, nullptr, nullptr},
    {MenuItemCommand, u'9', 33706, nullptr, nullptr},
    {MenuItemCommand, u'0', 33705, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'M', 33011, nullptr, nullptr},
    {MenuItemCommand, u'N', 33012, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu18[] = {  // 行順序
    {MenuItemCommand, u'S', 33221, nullptr, nullptr},
    {MenuItemCommand, u'D', 33222, nullptr, nullptr},
    {MenuItemCommand, u'R', 33282, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu19[] = {  // 文章整形
    {MenuItemCommand, u'L', 33320, nullptr, nullptr},
    {MenuItemCommand, u'C', 33321, nullptr, nullptr},
    {MenuItemCommand, u'R', 33322, nullptr, nullptr},
    {MenuItemCommand, u'A', 33380, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu20[] = {  // 空行
    {MenuItemCommand, u'D', 33359, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu21[] = {  // 計算
    {MenuItemCommand, u'S', 33029, nullptr, nullptr},
    {MenuItemCommand, u'A', 32896, nullptr, nullptr},
    {MenuItemCommand, u'D', 33354, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu13[] = {  // 編集
    {MenuItemCommand, u'U', 57643, nullptr, nullptr},
    {MenuItemCommand, u'R', 57644, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'T', 57635, nullptr, nullptr},
    {MenuItemCommand, u'C', 57634, nullptr, nullptr},
    {MenuItemCommand, u'K', 33081, nullptr, nullptr},
    {MenuItemCommand, u'Y', 33082, nullptr, nullptr},
    {MenuItemCommand, u'P', 57637, nullptr, nullptr},
    {MenuItemCommand, u'Q', 33108, nullptr, nullptr},
    {MenuItemPopup, u'E', 0, kMenu14, u"特殊ペースト"},
    {MenuItemCommand, u'H', 33210, nullptr, nullptr},
    {MenuItemCommand, u'A', 32798, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemPopup, u'I', 0, kMenu15, u"入力"},
    {MenuItemPopup, u'S', 0, kMenu16, u"短文入力"},
    {MenuItemPopup, u'X', 0, kMenu17, u"文字変換"},
    {MenuItemPopup, u'O', 0, kMenu18, u"行順序"},
    {MenuItemPopup, u'F', 0, kMenu19, u"文章整形"},
    {MenuItemPopup, u'N', 0, kMenu20, u"空行"},
    {MenuItemPopup, u'@', 0, kMenu21, u"計算"},
    {MenuItemCommand, u'G', 33381, nullptr, nullptr},
    {MenuItemCommand, u'L', 33219, nullptr, nullptr},
    {MenuItemCommand, u'3', 33129, nullptr, nullptr},
    {MenuItemCommand, u'M', 33377, nullptr, nullptr},
    {MenuItemCommand, u'Z', 33657, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'D', 33654, nullptr, nullptr},
    {MenuItemCommand, u'\\', 33659, nullptr, nullptr},
    {MenuItemCommand, u'^', 33661, nullptr, nullptr},
    {MenuItemCommand, u'2', 33666, nullptr, nullptr},
    {MenuItemCommand, u'1', 33665, nullptr, nullptr},
    {MenuItemCommand, u'<', 33356, nullptr, nullptr},
    {MenuItemCommand, u'>', 33355, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu23[] = {  // 最近のgrepディレクトリからgrep
    {MenuItemCommand, 0, 33325, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu24[] = {  // お気に入りのgrepディレクトリからgrep
    {MenuItemCommand, u'@', 33347, nullptr, nullptr},
    {MenuItemCommand, u'+', 33348, nullptr, nullptr},
    {MenuItemCommand, u'-', 33349, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, 33336, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu22[] = {  // 検索
    {MenuItemCommand, u'F', 32797, nullptr, nullptr},
    {MenuItemCommand, u'P', 32803, nullptr, nullptr},
    {MenuItemCommand, u'B', 32804, nullptr, nullptr},
    {MenuItemCommand, u'W', 32801, nullptr, nullptr},
    {MenuItemCommand, u'H', 33317, nullptr, nullptr},
    {MenuItemCommand, u'/', 33236, nullptr, nullptr},
    {MenuItemCommand, u'J', 33640, nullptr, nullptr},
    {MenuItemCommand, u'T', 33064, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'R', 1005, nullptr, nullptr},
    {MenuItemCommand, u'e', 32860, nullptr, nullptr},
    {MenuItemPopup, u'K', 0, kMenu23, u"最近のgrepディレクトリからgrep"},
    {MenuItemPopup, u'O', 0, kMenu24, u"お気に入りのgrepディレクトリからgrep"},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'G', 32788, nullptr, nullptr},
    {MenuItemCommand, u'M', 32824, nullptr, nullptr},
    {MenuItemCommand, u']', 32850, nullptr, nullptr},
    {MenuItemCommand, u'\\', 33417, nullptr, nullptr},
    {MenuItemCommand, u'D', 33404, nullptr, nullptr},
    {MenuItemCommand, u'^', 32853, nullptr, nullptr},
    {MenuItemCommand, u'\\', 32852, nullptr, nullptr},
    {MenuItemCommand, u'[', 32854, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'A', 33121, nullptr, nullptr},
    {MenuItemCommand, u'U', 33122, nullptr, nullptr},
    {MenuItemCommand, u'V', 33262, nullptr, nullptr},
    {MenuItemCommand, u'Z', 33263, nullptr, nullptr},
    {MenuItemCommand, u'1', 33214, nullptr, nullptr},
    {MenuItemCommand, u'2', 33215, nullptr, nullptr},
    {MenuItemCommand, u'0', 33216, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu25[] = {  // 文書比較
    {MenuItemCommand, u'd', 32868, nullptr, nullptr},
    {MenuItemCommand, u'L', 32878, nullptr, nullptr},
    {MenuItemCommand, u'I', 32885, nullptr, nullptr},
    {MenuItemCommand, u'K', 32882, nullptr, nullptr},
    {MenuItemCommand, u'J', 32881, nullptr, nullptr},
    {MenuItemCommand, u'>', 32874, nullptr, nullptr},
    {MenuItemCommand, u'<', 32875, nullptr, nullptr},
    {MenuItemCommand, u'C', 33240, nullptr, nullptr},
    {MenuItemCommand, u'X', 32872, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu27[] = {  // MDI Tabs
    {MenuItemCommand, u'A', 33291, nullptr, nullptr},
    {MenuItemCommand, u'S', 33288, nullptr, nullptr},
    {MenuItemCommand, u't', 33295, nullptr, nullptr},
    {MenuItemCommand, u'b', 33296, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu28[] = {  // セル区切り文字@CSVモード
    {MenuItemCommand, u'C', 33650, nullptr, nullptr},
    {MenuItemCommand, u'T', 33651, nullptr, nullptr},
    {MenuItemCommand, u'D', 33652, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu29[] = {  // 折り返しモード
    {MenuItemCommand, u'N', 33360, nullptr, nullptr},
    {MenuItemCommand, u'C', 33361, nullptr, nullptr},
    {MenuItemCommand, u'W', 32783, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu30[] = {  // インデントで折り畳み
    {MenuItemCommand, u'1', 33369, nullptr, nullptr},
    {MenuItemCommand, u'2', 33370, nullptr, nullptr},
    {MenuItemCommand, u'3', 33371, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu26[] = {  // 表示
    {MenuItemCommand, u'T', 59392, nullptr, nullptr},
    {MenuItemCommand, u'S', 59393, nullptr, nullptr},
    {MenuItemCommand, u'O', 32811, nullptr, nullptr},
    {MenuItemCommand, u'P', 32812, nullptr, nullptr},
    {MenuItemCommand, u'M', 32886, nullptr, nullptr},
    {MenuItemPopup, u'D', 0, kMenu27, u"MDI Tabs"},
    {MenuItemCommand, u'I', 33362, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'V', 33646, nullptr, nullptr},
    {MenuItemCommand, u'R', 33656, nullptr, nullptr},
    {MenuItemPopup, u'@', 0, kMenu28, u"セル区切り文字@CSVモード"},
    {MenuItemPopup, u'W', 0, kMenu29, u"折り返しモード"},
    {MenuItemCommand, u'H', 33636, nullptr, nullptr},
    {MenuItemCommand, u'N', 33209, nullptr, nullptr},
    {MenuItemCommand, 0, 33312, nullptr, nullptr},
    {MenuItemCommand, u'G', 33649, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'C', 32817, nullptr, nullptr},
    {MenuItemCommand, u'1', 33265, nullptr, nullptr},
    {MenuItemCommand, u'2', 33266, nullptr, nullptr},
    {MenuItemCommand, u'3', 33267, nullptr, nullptr},
    {MenuItemPopup, u'A', 0, kMenu30, u"インデントで折り畳み"},
    {MenuItemCommand, u'E', 32818, nullptr, nullptr},
    {MenuItemCommand, u'0', 33264, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'F', 32805, nullptr, nullptr},
    {MenuItemCommand, u'B', 33174, nullptr, nullptr},
    {MenuItemCommand, u'Z', 33175, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu31[] = {  // ウィンドウ
    {MenuItemCommand, u'N', 57648, nullptr, nullptr},
    {MenuItemCommand, u'A', 33351, nullptr, nullptr},
    {MenuItemCommand, u'C', 57650, nullptr, nullptr},
    {MenuItemCommand, u'T', 57651, nullptr, nullptr},
    {MenuItemCommand, u'Z', 33049, nullptr, nullptr},
    {MenuItemCommand, u'H', 33169, nullptr, nullptr},
    {MenuItemCommand, u'S', 57649, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'D', 33048, nullptr, nullptr},
    {MenuItemCommand, u'V', 33075, nullptr, nullptr},
    {MenuItemCommand, u'Z', 33260, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'W', 33669, nullptr, nullptr},
    {MenuItemCommand, u'F', 33026, nullptr, nullptr},
    {MenuItemCommand, u'B', 33025, nullptr, nullptr},
    {MenuItemCommand, u'O', 33145, nullptr, nullptr},
    {MenuItemCommand, u'U', 33350, nullptr, nullptr},
    {MenuItemCommand, u'0', 33685, nullptr, nullptr},
    {MenuItemCommand, u'X', 33249, nullptr, nullptr},
    {MenuItemCommand, u'L', 33130, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu32[] = {  // ツール
    {MenuItemCommand, u'a', 32996, nullptr, nullptr},
    {MenuItemCommand, u'd', 32814, nullptr, nullptr},
    {MenuItemCommand, u'@', 33425, nullptr, nullptr},
    {MenuItemCommand, u'v', 33388, nullptr, nullptr},
    {MenuItemCommand, u'W', 33389, nullptr, nullptr},
    {MenuItemCommand, 0, 32876, nullptr, nullptr},
    {MenuItemCommand, 0, 32877, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'B', 33063, nullptr, nullptr},
    {MenuItemCommand, u'X', 33382, nullptr, nullptr},
    {MenuItemCommand, u'K', 32819, nullptr, nullptr},
    {MenuItemCommand, u'T', 32822, nullptr, nullptr},
    {MenuItemCommand, u'F', 32823, nullptr, nullptr},
    {MenuItemCommand, 0, 33093, nullptr, nullptr},
    {MenuItemCommand, u'U', 32830, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'G', 33074, nullptr, nullptr},
    {MenuItemCommand, u'L', 33028, nullptr, nullptr},
    {MenuItemCommand, u'N', 33068, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'E', 33083, nullptr, nullptr},
    {MenuItemCommand, u'O', 33051, nullptr, nullptr},
    {MenuItemCommand, u'I', 33171, nullptr, nullptr},
    {MenuItemCommand, u'C', 33173, nullptr, nullptr},
    {MenuItemCommand, u'#', 33323, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'[', 33244, nullptr, nullptr},
    {MenuItemCommand, u']', 33245, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'R', 32894, nullptr, nullptr},
    {MenuItemCommand, u'P', 32895, nullptr, nullptr},
    {MenuItemCommand, u'S', 33319, nullptr, nullptr},
    {MenuItemCommand, u'M', 33065, nullptr, nullptr},
    {MenuItemCommand, u'H', 33318, nullptr, nullptr},
    {MenuItemCommand, u'J', 33655, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu33[] = {  // スクリプト
    {MenuItemCommand, u'X', 33172, nullptr, nullptr},
    {MenuItemCommand, u'F', 33180, nullptr, nullptr},
    {MenuItemCommand, u'B', 33176, nullptr, nullptr},
    {MenuItemCommand, u'Z', 33419, nullptr, nullptr},
    {MenuItemCommand, u'I', 33179, nullptr, nullptr},
    {MenuItemCommand, u'O', 33178, nullptr, nullptr},
    {MenuItemCommand, u'R', 33181, nullptr, nullptr},
    {MenuItemCommand, u'C', 33182, nullptr, nullptr},
    {MenuItemCommand, u'V', 33183, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'G', 33185, nullptr, nullptr},
    {MenuItemCommand, u'T', 33186, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, 33187, nullptr, nullptr},
    {MenuItemCommand, 0, 33188, nullptr, nullptr},
    {MenuItemCommand, 0, 33189, nullptr, nullptr},
    {MenuItemCommand, 0, 33190, nullptr, nullptr},
    {MenuItemCommand, 0, 33191, nullptr, nullptr},
    {MenuItemCommand, 0, 33192, nullptr, nullptr},
    {MenuItemCommand, 0, 33193, nullptr, nullptr},
    {MenuItemCommand, 0, 33194, nullptr, nullptr},
    {MenuItemCommand, 0, 33195, nullptr, nullptr},
    {MenuItemCommand, 0, 33196, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, 33197, nullptr, nullptr},
    {MenuItemCommand, 0, 33198, nullptr, nullptr},
    {MenuItemCommand, 0, 33199, nullptr, nullptr},
    {MenuItemCommand, 0, 33200, nullptr, nullptr},
    {MenuItemCommand, 0, 33201, nullptr, nullptr},
    {MenuItemCommand, 0, 33202, nullptr, nullptr},
    {MenuItemCommand, 0, 33203, nullptr, nullptr},
    {MenuItemCommand, 0, 33204, nullptr, nullptr},
    {MenuItemCommand, 0, 33205, nullptr, nullptr},
    {MenuItemCommand, 0, 33206, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu34[] = {  // 設定
    {MenuItemCommand, u'S', 33052, nullptr, nullptr},
    {MenuItemCommand, u'C', 33047, nullptr, nullptr},
    {MenuItemCommand, u'K', 33151, nullptr, nullptr},
    {MenuItemCommand, u'M', 33246, nullptr, nullptr},
    {MenuItemCommand, u'H', 33213, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'Y', 33243, nullptr, nullptr},
    {MenuItemCommand, u'T', 33123, nullptr, nullptr},
    {MenuItemCommand, u'R', 33072, nullptr, nullptr},
    {MenuItemCommand, u'B', 33071, nullptr, nullptr},
    {MenuItemCommand, u'.', 33390, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'1', 33218, nullptr, nullptr},
    {MenuItemCommand, u'2', 33217, nullptr, nullptr},
    {MenuItemCommand, u'9', 33255, nullptr, nullptr},
    {MenuItemCommand, u'0', 33251, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'i', 32815, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu35[] = {  // その他
    {MenuItemCommand, u'P', 33678, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'X', 32897, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'H', 33308, nullptr, nullptr},
    {MenuItemCommand, u'B', 33127, nullptr, nullptr},
    {MenuItemCommand, u'A', 57664, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'3', 33242, nullptr, nullptr},
    {MenuItemCommand, u'N', 33368, nullptr, nullptr},
    {MenuItemCommand, u'U', 33386, nullptr, nullptr},
    {MenuItemCommand, u'C', 33372, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu1[] = {  // 通常ビュー
    {MenuItemPopup, u'F', 0, kMenu2, u"ファイル"},
    {MenuItemPopup, u'E', 0, kMenu13, u"編集"},
    {MenuItemPopup, u'K', 0, kMenu22, u"検索"},
    {MenuItemPopup, u'D', 0, kMenu25, u"文書比較"},
    {MenuItemPopup, u'V', 0, kMenu26, u"表示"},
    {MenuItemPopup, u'W', 0, kMenu31, u"ウィンドウ"},
    {MenuItemPopup, u'T', 0, kMenu32, u"ツール"},
    {MenuItemPopup, u'X', 0, kMenu33, u"スクリプト"},
    {MenuItemPopup, u'S', 0, kMenu34, u"設定"},
    {MenuItemPopup, u'O', 0, kMenu35, u"その他"},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu37[] = {  // 文字変換
    {MenuItemCommand, u'S', 32999, nullptr, nullptr},
    {MenuItemCommand, u'T', 33000, nullptr, nullptr},
    {MenuItemCommand, u'A', 33013, nullptr, nullptr},
    {MenuItemCommand, u'E', 33014, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'B', 33003, nullptr, nullptr},
    {MenuItemCommand, u'C', 33004, nullptr, nullptr},
    {MenuItemCommand, u'D', 33005, nullptr, nullptr},
    {MenuItemCommand, u'F', 33006, nullptr, nullptr},
    {MenuItemCommand, u'Q', 33007, nullptr, nullptr},
    {MenuItemCommand, u'W', 33008, nullptr, nullptr},
    {MenuItemCommand, u'Z', 33015, nullptr, nullptr},
    {MenuItemCommand, u'H', 33016, nullptr, nullptr},
    {MenuItemCommand, u'U', 33009, nullptr, nullptr},
    {MenuItemCommand, u'L', 33010, nullptr, nullptr},
    {MenuItemCommand, u'R', 33001, nullptr, nullptr},
    {MenuItemCommand, u'K', 33002, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u';', 33023, nullptr, nullptr},
    {MenuItemCommand, u':', 33024, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'1', 33698, nullptr, nullptr},
    {MenuItemCommand, u'2', 33697, nullptr, nullptr},
    {MenuItemCommand, u'3', 33702, nullptr, nullptr},
    {MenuItemCommand, u'4', 33701, nullptr, nullptr},
    {MenuItemCommand, u'5', 33700, nullptr, nullptr},
    {MenuItemCommand, u'6', 33699, nullptr, nullptr},
    {MenuItemCommand, u'7', 33704, nullptr, nullptr},
    {MenuItemCommand, u'8', 33703, nullptr, nullptr},
    {MenuItemCommand, u'9', 33706, nullptr, nullptr},
    {MenuItemCommand, u'0', 33705, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'M', 33011, nullptr, nullptr},
    {MenuItemCommand, u'N', 33012, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu36[] = {  // 通常ビュー右ボタン
    {MenuItemCommand, u'u', 57643, nullptr, nullptr},
    {MenuItemCommand, u'r', 57644, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'P', 57637, nullptr, nullptr},
    {MenuItemCommand, u'A', 32798, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemPopup, u'X', 0, kMenu37, u"文字変換"},
    {MenuItemCommand, u'1', 33356, nullptr, nullptr},
    {MenuItemCommand, u'2', 33355, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'D', 32873, nullptr, nullptr},
    {MenuItemCommand, u'>', 32874, nullptr, nullptr},
    {MenuItemCommand, u'<', 32875, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'S', 33052, nullptr, nullptr},
    {MenuItemCommand, u'C', 33047, nullptr, nullptr},
    {MenuItemCommand, u'F', 33125, nullptr, nullptr},
    {MenuItemCommand, u'T', 33126, nullptr, nullptr},
    {MenuItemCommand, u'D', 33678, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu39[] = {  // 文字変換
    {MenuItemCommand, u'S', 32999, nullptr, nullptr},
    {MenuItemCommand, u'T', 33000, nullptr, nullptr},
    {MenuItemCommand, u'A', 33013, nullptr, nullptr},
    {MenuItemCommand, u'E', 33014, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'B', 33003, nullptr, nullptr},
    {MenuItemCommand, u'C', 33004, nullptr, nullptr},
    {MenuItemCommand, u'D', 33005, nullptr, nullptr},
    {MenuItemCommand, u'F', 33006, nullptr, nullptr},
    {MenuItemCommand, u'Q', 33007, nullptr, nullptr},
    {MenuItemCommand, u'W', 33008, nullptr, nullptr},
    {MenuItemCommand, u'Z', 33015, nullptr, nullptr},
    {MenuItemCommand, u'H', 33016, nullptr, nullptr},
    {MenuItemCommand, u'U', 33009, nullptr, nullptr},
    {MenuItemCommand, u'L', 33010, nullptr, nullptr},
    {MenuItemCommand, u'R', 33001, nullptr, nullptr},
    {MenuItemCommand, u'K', 33002, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u';', 33023, nullptr, nullptr},
    {MenuItemCommand, u':', 33024, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'1', 33698, nullptr, nullptr},
    {MenuItemCommand, u'2', 33697, nullptr, nullptr},
    {MenuItemCommand, u'3', 33702, nullptr, nullptr},
    {MenuItemCommand, u'4', 33701, nullptr, nullptr},
    {MenuItemCommand, u'5', 33700, nullptr, nullptr},
    {MenuItemCommand, u'6', 33699, nullptr, nullptr},
    {MenuItemCommand, u'7', 33704, nullptr, nullptr},
    {MenuItemCommand, u'8', 33703, nullptr, nullptr},
    {MenuItemCommand, u'9', 33706, nullptr, nullptr},
    {MenuItemCommand, u'0', 33705, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'M', 33011, nullptr, nullptr},
    {MenuItemCommand, u'N', 33012, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu40[] = {  // 計算
    {MenuItemCommand, u'S', 33029, nullptr, nullptr},
    {MenuItemCommand, u'A', 32896, nullptr, nullptr},
    {MenuItemCommand, u'D', 33354, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu38[] = {  // 通常ビュー選択状態右ボタン
    {MenuItemCommand, u'T', 57635, nullptr, nullptr},
    {MenuItemCommand, u'C', 57634, nullptr, nullptr},
    {MenuItemCommand, u'P', 57637, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u']', 32850, nullptr, nullptr},
    {MenuItemCommand, u'\\', 33417, nullptr, nullptr},
    {MenuItemCommand, u'e', 32860, nullptr, nullptr},
    {MenuItemCommand, u'O', 33051, nullptr, nullptr},
    {MenuItemCommand, u'V', 33183, nullptr, nullptr},
    {MenuItemCommand, u'I', 33171, nullptr, nullptr},
    {MenuItemCommand, u'R', 33382, nullptr, nullptr},
    {MenuItemPopup, u'X', 0, kMenu39, u"文字変換"},
    {MenuItemPopup, u'@', 0, kMenu40, u"計算"},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'B', 33659, nullptr, nullptr},
    {MenuItemCommand, u'A', 33661, nullptr, nullptr},
    {MenuItemCommand, u'2', 33666, nullptr, nullptr},
    {MenuItemCommand, u'1', 33665, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'>', 32874, nullptr, nullptr},
    {MenuItemCommand, u'<', 32875, nullptr, nullptr},
    {MenuItemCommand, u'L', 32878, nullptr, nullptr},
    {MenuItemCommand, u'H', 32885, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu43[] = {  // 再ロード
    {MenuItemCommand, u'R', 33055, nullptr, nullptr},
    {MenuItemCommand, u'A', 33259, nullptr, nullptr},
    {MenuItemCommand, u'S', 33056, nullptr, nullptr},
    {MenuItemCommand, u'E', 33057, nullptr, nullptr},
    {MenuItemCommand, u'J', 33227, nullptr, nullptr},
    {MenuItemCommand, u'U', 33058, nullptr, nullptr},
    {MenuItemCommand, u'6', 33247, nullptr, nullptr},
    {MenuItemCommand, u'8', 33059, nullptr, nullptr},
    {MenuItemCommand, u'B', 33639, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu44[] = {  // 最近のファイル
    {MenuItemCommand, 0, 33426, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'/', 33635, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu45[] = {  // お気に入りのファイル
    {MenuItemCommand, u'+', 32994, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, 33526, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu46[] = {  // 最近のディレクトリ
    {MenuItemCommand, 0, 33036, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu47[] = {  // 最近のディレクトリからオープン
    {MenuItemCommand, 0, 33111, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu48[] = {  // お気に入りのディレクトリ
    {MenuItemCommand, u'@', 33268, nullptr, nullptr},
    {MenuItemCommand, u'+', 33269, nullptr, nullptr},
    {MenuItemCommand, u'-', 33281, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, 33391, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu49[] = {  // お気に入りのディレクトリからオープン
    {MenuItemCommand, u'@', 33268, nullptr, nullptr},
    {MenuItemCommand, u'+', 33269, nullptr, nullptr},
    {MenuItemCommand, u'-', 33281, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, 33598, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu50[] = {  // 最近使ったプロジェクト
    {MenuItemCommand, 0, 32838, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu51[] = {  // 最近のセッション
    {MenuItemCommand, 0, 33407, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu42[] = {  // ファイル
    {MenuItemCommand, u'N', 57600, nullptr, nullptr},
    {MenuItemCommand, u'O', 57601, nullptr, nullptr},
    {MenuItemCommand, u'C', 57602, nullptr, nullptr},
    {MenuItemCommand, u'S', 57603, nullptr, nullptr},
    {MenuItemCommand, u'A', 57604, nullptr, nullptr},
    {MenuItemCommand, u'L', 32808, nullptr, nullptr},
    {MenuItemCommand, u'Z', 32829, nullptr, nullptr},
    {MenuItemPopup, u'R', 0, kMenu43, u"再ロード"},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'/', 33635, nullptr, nullptr},
    {MenuItemPopup, u'1', 0, kMenu44, u"最近のファイル"},
    {MenuItemPopup, u'F', 0, kMenu45, u"お気に入りのファイル"},
    {MenuItemPopup, u'W', 0, kMenu46, u"最近のディレクトリ"},
    {MenuItemPopup, u'D', 0, kMenu47, u"最近のディレクトリからオープン"},
    {MenuItemPopup, u'E', 0, kMenu48, u"お気に入りのディレクトリ"},
    {MenuItemPopup, u'M', 0, kMenu49, u"お気に入りのディレクトリからオープン"},
    {MenuItemCommand, u'J', 32836, nullptr, nullptr},
    {MenuItemPopup, u'U', 0, kMenu50, u"最近使ったプロジェクト"},
    {MenuItemCommand, u'8', 33405, nullptr, nullptr},
    {MenuItemCommand, u'9', 33406, nullptr, nullptr},
    {MenuItemPopup, u'0', 0, kMenu51, u"最近のセッション"},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'Q', 57606, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'Y', 33248, nullptr, nullptr},
    {MenuItemCommand, u'X', 57665, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu52[] = {  // 編集
    {MenuItemCommand, u'U', 57643, nullptr, nullptr},
    {MenuItemCommand, u'R', 57644, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'T', 57635, nullptr, nullptr},
    {MenuItemCommand, u'C', 57634, nullptr, nullptr},
    {MenuItemCommand, u'P', 57637, nullptr, nullptr},
    {MenuItemCommand, u'6', 33691, nullptr, nullptr},
    {MenuItemCommand, u'A', 33695, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu53[] = {  // 検索
    {MenuItemCommand, u'F', 32797, nullptr, nullptr},
    {MenuItemCommand, u'P', 32803, nullptr, nullptr},
    {MenuItemCommand, u'B', 32804, nullptr, nullptr},
    {MenuItemCommand, u'G', 32788, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'L', 33684, nullptr, nullptr},
    {MenuItemCommand, u'E', 33686, nullptr, nullptr},
    {MenuItemCommand, u'R', 33689, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu55[] = {  // テキスト表示文字コード
    {MenuItemCommand, u'A', 33672, nullptr, nullptr},
    {MenuItemCommand, u'S', 33673, nullptr, nullptr},
    {MenuItemCommand, u'E', 33674, nullptr, nullptr},
    {MenuItemCommand, u'U', 33675, nullptr, nullptr},
    {MenuItemCommand, u'1', 33676, nullptr, nullptr},
    {MenuItemCommand, u'8', 33677, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu54[] = {  // 表示
    {MenuItemCommand, u'T', 59392, nullptr, nullptr},
    {MenuItemCommand, u'S', 59393, nullptr, nullptr},
    {MenuItemCommand, u'O', 32811, nullptr, nullptr},
    {MenuItemCommand, u'P', 32812, nullptr, nullptr},
    {MenuItemCommand, u'M', 32886, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemPopup, u'C', 0, kMenu55, u"テキスト表示文字コード"},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, 33312, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu56[] = {  // ウィンドウ
    {MenuItemCommand, u'C', 57650, nullptr, nullptr},
    {MenuItemCommand, u'T', 57651, nullptr, nullptr},
    {MenuItemCommand, u'Z', 33049, nullptr, nullptr},
    {MenuItemCommand, u'H', 33169, nullptr, nullptr},
    {MenuItemCommand, u'A', 57649, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'D', 33048, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'^', 32831, nullptr, nullptr},
    {MenuItemCommand, u'W', 33669, nullptr, nullptr},
    {MenuItemCommand, u'F', 33026, nullptr, nullptr},
    {MenuItemCommand, u'B', 33025, nullptr, nullptr},
    {MenuItemCommand, u'L', 33130, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu57[] = {  // 設定
    {MenuItemCommand, u'S', 33052, nullptr, nullptr},
    {MenuItemCommand, u'K', 33151, nullptr, nullptr},
    {MenuItemCommand, u'M', 33246, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'Y', 33243, nullptr, nullptr},
    {MenuItemCommand, u'R', 33072, nullptr, nullptr},
    {MenuItemCommand, u'B', 33071, nullptr, nullptr},
    {MenuItemCommand, u'.', 33390, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'1', 33218, nullptr, nullptr},
    {MenuItemCommand, u'2', 33217, nullptr, nullptr},
    {MenuItemCommand, u'9', 33255, nullptr, nullptr},
    {MenuItemCommand, u'0', 33251, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'i', 32815, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu58[] = {  // その他
    {MenuItemCommand, u'H', 33308, nullptr, nullptr},
    {MenuItemCommand, u'B', 33127, nullptr, nullptr},
    {MenuItemCommand, u'A', 57664, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'3', 33242, nullptr, nullptr},
    {MenuItemCommand, u'U', 33386, nullptr, nullptr},
    {MenuItemCommand, u'C', 33372, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu41[] = {  // バイナリビュー
    {MenuItemPopup, u'F', 0, kMenu42, u"ファイル"},
    {MenuItemPopup, u'E', 0, kMenu52, u"編集"},
    {MenuItemPopup, u'K', 0, kMenu53, u"検索"},
    {MenuItemPopup, u'V', 0, kMenu54, u"表示"},
    {MenuItemPopup, u'W', 0, kMenu56, u"ウィンドウ"},
    {MenuItemPopup, u'S', 0, kMenu57, u"設定"},
    {MenuItemPopup, u'O', 0, kMenu58, u"その他"},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu59[] = {  // バイナリビュー右ボタン
    {MenuItemCommand, u'u', 57643, nullptr, nullptr},
    {MenuItemCommand, u'r', 57644, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'T', 57635, nullptr, nullptr},
    {MenuItemCommand, u'C', 57634, nullptr, nullptr},
    {MenuItemCommand, u'P', 57637, nullptr, nullptr},
    {MenuItemCommand, u'A', 32798, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'S', 33683, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu62[] = {  // 最近のファイル
    {MenuItemCommand, 0, 33426, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'/', 33635, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu63[] = {  // お気に入りのファイル
    {MenuItemCommand, u'+', 32994, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, 33526, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu64[] = {  // 最近のディレクトリ
    {MenuItemCommand, 0, 33036, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu65[] = {  // 最近のディレクトリからオープン
    {MenuItemCommand, 0, 33111, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu66[] = {  // お気に入りのディレクトリ
    {MenuItemCommand, u'@', 33268, nullptr, nullptr},
    {MenuItemCommand, u'+', 33269, nullptr, nullptr},
    {MenuItemCommand, u'-', 33281, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, 33391, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu67[] = {  // お気に入りのディレクトリからオープン
    {MenuItemCommand, u'@', 33268, nullptr, nullptr},
    {MenuItemCommand, u'+', 33269, nullptr, nullptr},
    {MenuItemCommand, u'-', 33281, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, 33598, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu68[] = {  // 最近使ったプロジェクト
    {MenuItemCommand, 0, 32838, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu69[] = {  // 最近のセッション
    {MenuItemCommand, 0, 33407, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu61[] = {  // ファイル
    {MenuItemCommand, u'N', 57600, nullptr, nullptr},
    {MenuItemCommand, u'O', 57601, nullptr, nullptr},
    {MenuItemCommand, u'L', 32808, nullptr, nullptr},
    {MenuItemCommand, u'S', 57603, nullptr, nullptr},
    {MenuItemCommand, u'A', 57604, nullptr, nullptr},
    {MenuItemCommand, u'T', 33316, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'/', 33635, nullptr, nullptr},
    {MenuItemPopup, u'1', 0, kMenu62, u"最近のファイル"},
    {MenuItemPopup, u'F', 0, kMenu63, u"お気に入りのファイル"},
    {MenuItemPopup, u'W', 0, kMenu64, u"最近のディレクトリ"},
    {MenuItemPopup, u'D', 0, kMenu65, u"最近のディレクトリからオープン"},
    {MenuItemPopup, u'E', 0, kMenu66, u"お気に入りのディレクトリ"},
    {MenuItemPopup, u'M', 0, kMenu67, u"お気に入りのディレクトリからオープン"},
    {MenuItemCommand, u'J', 32836, nullptr, nullptr},
    {MenuItemPopup, u'U', 0, kMenu68, u"最近使ったプロジェクト"},
    {MenuItemCommand, u'8', 33405, nullptr, nullptr},
    {MenuItemCommand, u'9', 33406, nullptr, nullptr},
    {MenuItemPopup, u'0', 0, kMenu69, u"最近のセッション"},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'Q', 57606, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'Y', 33248, nullptr, nullptr},
    {MenuItemCommand, u'X', 57665, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu70[] = {  // プロジェクト
    {MenuItemCommand, u'P', 33030, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'A', 32837, nullptr, nullptr},
    {MenuItemCommand, u'D', 33077, nullptr, nullptr},
    {MenuItemCommand, u'R', 33679, nullptr, nullptr},
    {MenuItemCommand, u'S', 33668, nullptr, nullptr},
    {MenuItemCommand, u'o', 33401, nullptr, nullptr},
    {MenuItemCommand, u't', 32849, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'C', 32856, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu71[] = {  // 検索
    {MenuItemCommand, u'e', 32860, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu72[] = {  // 表示
    {MenuItemCommand, u'T', 59392, nullptr, nullptr},
    {MenuItemCommand, u'S', 59393, nullptr, nullptr},
    {MenuItemCommand, u'O', 32811, nullptr, nullptr},
    {MenuItemCommand, u'P', 32812, nullptr, nullptr},
    {MenuItemCommand, u'M', 32886, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, 33312, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu73[] = {  // ウィンドウ
    {MenuItemCommand, u'C', 57650, nullptr, nullptr},
    {MenuItemCommand, u'T', 57651, nullptr, nullptr},
    {MenuItemCommand, u'Z', 33049, nullptr, nullptr},
    {MenuItemCommand, u'H', 33169, nullptr, nullptr},
    {MenuItemCommand, u'A', 57649, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'D', 33048, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'^', 32831, nullptr, nullptr},
    {MenuItemCommand, u'W', 33669, nullptr, nullptr},
    {MenuItemCommand, u'F', 33026, nullptr, nullptr},
    {MenuItemCommand, u'B', 33025, nullptr, nullptr},
    {MenuItemCommand, u'L', 33130, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu74[] = {  // ツール
    {MenuItemCommand, u'B', 33074, nullptr, nullptr},
    {MenuItemCommand, u'T', 33078, nullptr, nullptr},
    {MenuItemCommand, u'H', 33066, nullptr, nullptr},
    {MenuItemCommand, u'R', 33076, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'E', 33083, nullptr, nullptr},
    {MenuItemCommand, u'#', 33323, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu75[] = {  // スクリプト
    {MenuItemCommand, u'F', 33180, nullptr, nullptr},
    {MenuItemCommand, u'B', 33176, nullptr, nullptr},
    {MenuItemCommand, u'Z', 33419, nullptr, nullptr},
    {MenuItemCommand, u'I', 33179, nullptr, nullptr},
    {MenuItemCommand, u'O', 33178, nullptr, nullptr},
    {MenuItemCommand, u'R', 33181, nullptr, nullptr},
    {MenuItemCommand, u'C', 33182, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'G', 33185, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, 33187, nullptr, nullptr},
    {MenuItemCommand, 0, 33188, nullptr, nullptr},
    {MenuItemCommand, 0, 33189, nullptr, nullptr},
    {MenuItemCommand, 0, 33190, nullptr, nullptr},
    {MenuItemCommand, 0, 33191, nullptr, nullptr},
    {MenuItemCommand, 0, 33192, nullptr, nullptr},
    {MenuItemCommand, 0, 33193, nullptr, nullptr},
    {MenuItemCommand, 0, 33194, nullptr, nullptr},
    {MenuItemCommand, 0, 33195, nullptr, nullptr},
    {MenuItemCommand, 0, 33196, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu76[] = {  // 設定
    {MenuItemCommand, u'S', 33052, nullptr, nullptr},
    {MenuItemCommand, u'K', 33151, nullptr, nullptr},
    {MenuItemCommand, u'M', 33246, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'Y', 33243, nullptr, nullptr},
    {MenuItemCommand, u'R', 33072, nullptr, nullptr},
    {MenuItemCommand, u'B', 33071, nullptr, nullptr},
    {MenuItemCommand, u'.', 33390, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'1', 33218, nullptr, nullptr},
    {MenuItemCommand, u'2', 33217, nullptr, nullptr},
    {MenuItemCommand, u'9', 33255, nullptr, nullptr},
    {MenuItemCommand, u'0', 33251, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'i', 32815, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu77[] = {  // その他
    {MenuItemCommand, u'H', 33308, nullptr, nullptr},
    {MenuItemCommand, u'B', 33127, nullptr, nullptr},
    {MenuItemCommand, u'A', 57664, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'3', 33242, nullptr, nullptr},
    {MenuItemCommand, u'U', 33386, nullptr, nullptr},
    {MenuItemCommand, u'C', 33372, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu60[] = {  // プロジェクトビュー
    {MenuItemPopup, u'F', 0, kMenu61, u"ファイル"},
    {MenuItemPopup, u'P', 0, kMenu70, u"プロジェクト"},
    {MenuItemPopup, u'K', 0, kMenu71, u"検索"},
    {MenuItemPopup, u'V', 0, kMenu72, u"表示"},
    {MenuItemPopup, u'W', 0, kMenu73, u"ウィンドウ"},
    {MenuItemPopup, u'T', 0, kMenu74, u"ツール"},
    {MenuItemPopup, u'X', 0, kMenu75, u"スクリプト"},
    {MenuItemPopup, u'S', 0, kMenu76, u"設定"},
    {MenuItemPopup, u'O', 0, kMenu77, u"その他"},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu78[] = {  // プロジェクトビュー右ボタン
    {MenuItemCommand, u'O', 32859, nullptr, nullptr},
    {MenuItemCommand, u'X', 32858, nullptr, nullptr},
    {MenuItemCommand, u'R', 33679, nullptr, nullptr},
    {MenuItemCommand, u'S', 33668, nullptr, nullptr},
    {MenuItemCommand, u'o', 33401, nullptr, nullptr},
    {MenuItemCommand, u'P', 33030, nullptr, nullptr},
    {MenuItemCommand, u'I', 33680, nullptr, nullptr},
    {MenuItemCommand, u'D', 33681, nullptr, nullptr},
    {MenuItemCommand, u'C', 33653, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu79[] = {  // ToDoリストビュー右ボタン
    {MenuItemCommand, u'S', 33418, nullptr, nullptr},
    {MenuItemCommand, u'C', 57634, nullptr, nullptr},
    {MenuItemCommand, u'A', 33421, nullptr, nullptr},
    {MenuItemCommand, u'P', 33678, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu82[] = {  // 最近のファイル
    {MenuItemCommand, 0, 33426, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'/', 33635, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu83[] = {  // お気に入りのファイル
    {MenuItemCommand, u'+', 32994, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, 33526, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu84[] = {  // 最近のディレクトリ
    {MenuItemCommand, 0, 33036, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu85[] = {  // 最近のディレクトリからオープン
    {MenuItemCommand, 0, 33111, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu86[] = {  // お気に入りのディレクトリ
    {MenuItemCommand, u'@', 33268, nullptr, nullptr},
    {MenuItemCommand, u'+', 33269, nullptr, nullptr},
    {MenuItemCommand, u'-', 33281, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, 33598, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu87[] = {  // お気に入りのディレクトリからオープン
    {MenuItemCommand, u'@', 33268, nullptr, nullptr},
    {MenuItemCommand, u'+', 33269, nullptr, nullptr},
    {MenuItemCommand, u'-', 33281, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, 33598, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu88[] = {  // 最近使ったプロジェクト
    {MenuItemCommand, 0, 32838, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu89[] = {  // 最近のセッション
    {MenuItemCommand, 0, 33407, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu81[] = {  // ファイル
    {MenuItemCommand, u'N', 57600, nullptr, nullptr},
    {MenuItemCommand, u'O', 57601, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'/', 33635, nullptr, nullptr},
    {MenuItemPopup, u'1', 0, kMenu82, u"最近のファイル"},
    {MenuItemPopup, u'F', 0, kMenu83, u"お気に入りのファイル"},
    {MenuItemPopup, u'W', 0, kMenu84, u"最近のディレクトリ"},
    {MenuItemPopup, u'D', 0, kMenu85, u"最近のディレクトリからオープン"},
    {MenuItemPopup, u'E', 0, kMenu86, u"お気に入りのディレクトリ"},
    {MenuItemPopup, u'M', 0, kMenu87, u"お気に入りのディレクトリからオープン"},
    {MenuItemCommand, u'J', 32836, nullptr, nullptr},
    {MenuItemPopup, u'U', 0, kMenu88, u"最近使ったプロジェクト"},
    {MenuItemCommand, u'8', 33405, nullptr, nullptr},
    {MenuItemCommand, u'9', 33406, nullptr, nullptr},
    {MenuItemPopup, u'0', 0, kMenu89, u"最近のセッション"},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'Q', 57606, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'Y', 33248, nullptr, nullptr},
    {MenuItemCommand, u'X', 57665, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu90[] = {  // 検索
    {MenuItemCommand, u'e', 32860, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu91[] = {  // 表示
    {MenuItemCommand, u'T', 59392, nullptr, nullptr},
    {MenuItemCommand, u'S', 59393, nullptr, nullptr},
    {MenuItemCommand, u'O', 32811, nullptr, nullptr},
    {MenuItemCommand, u'P', 32812, nullptr, nullptr},
    {MenuItemCommand, u'M', 32886, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, 33312, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu92[] = {  // ウィンドウ
    {MenuItemCommand, u'C', 57650, nullptr, nullptr},
    {MenuItemCommand, u'T', 57651, nullptr, nullptr},
    {MenuItemCommand, u'Z', 33049, nullptr, nullptr},
    {MenuItemCommand, u'H', 33169, nullptr, nullptr},
    {MenuItemCommand, u'A', 57649, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'D', 33048, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'^', 32831, nullptr, nullptr},
    {MenuItemCommand, u'W', 33669, nullptr, nullptr},
    {MenuItemCommand, u'F', 33026, nullptr, nullptr},
    {MenuItemCommand, u'B', 33025, nullptr, nullptr},
    {MenuItemCommand, u'L', 33130, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu93[] = {  // ツール
    {MenuItemCommand, u'-', 33638, nullptr, nullptr},
    {MenuItemCommand, u'E', 33083, nullptr, nullptr},
    {MenuItemCommand, u'#', 33323, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu94[] = {  // スクリプト
    {MenuItemCommand, u'F', 33180, nullptr, nullptr},
    {MenuItemCommand, u'B', 33176, nullptr, nullptr},
    {MenuItemCommand, u'Z', 33419, nullptr, nullptr},
    {MenuItemCommand, u'I', 33179, nullptr, nullptr},
    {MenuItemCommand, u'O', 33178, nullptr, nullptr},
    {MenuItemCommand, u'R', 33181, nullptr, nullptr},
    {MenuItemCommand, u'C', 33182, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'G', 33185, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, 33187, nullptr, nullptr},
    {MenuItemCommand, 0, 33188, nullptr, nullptr},
    {MenuItemCommand, 0, 33189, nullptr, nullptr},
    {MenuItemCommand, 0, 33190, nullptr, nullptr},
    {MenuItemCommand, 0, 33191, nullptr, nullptr},
    {MenuItemCommand, 0, 33192, nullptr, nullptr},
    {MenuItemCommand, 0, 33193, nullptr, nullptr},
    {MenuItemCommand, 0, 33194, nullptr, nullptr},
    {MenuItemCommand, 0, 33195, nullptr, nullptr},
    {MenuItemCommand, 0, 33196, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu95[] = {  // 設定
    {MenuItemCommand, u'S', 33052, nullptr, nullptr},
    {MenuItemCommand, u'K', 33151, nullptr, nullptr},
    {MenuItemCommand, u'M', 33246, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'Y', 33243, nullptr, nullptr},
    {MenuItemCommand, u'R', 33072, nullptr, nullptr},
    {MenuItemCommand, u'B', 33071, nullptr, nullptr},
    {MenuItemCommand, u'.', 33390, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'1', 33218, nullptr, nullptr},
    {MenuItemCommand, u'2', 33217, nullptr, nullptr},
    {MenuItemCommand, u'9', 33255, nullptr, nullptr},
    {MenuItemCommand, u'0', 33251, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'i', 32815, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu96[] = {  // その他
    {MenuItemCommand, u'H', 33308, nullptr, nullptr},
    {MenuItemCommand, u'B', 33127, nullptr, nullptr},
    {MenuItemCommand, u'A', 57664, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'3', 33242, nullptr, nullptr},
    {MenuItemCommand, u'U', 33386, nullptr, nullptr},
    {MenuItemCommand, u'C', 33372, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu80[] = {  // ディレクトリビュー
    {MenuItemPopup, u'F', 0, kMenu81, u"ファイル"},
    {MenuItemPopup, u'K', 0, kMenu90, u"検索"},
    {MenuItemPopup, u'V', 0, kMenu91, u"表示"},
    {MenuItemPopup, u'W', 0, kMenu92, u"ウィンドウ"},
    {MenuItemPopup, u'T', 0, kMenu93, u"ツール"},
    {MenuItemPopup, u'X', 0, kMenu94, u"スクリプト"},
    {MenuItemPopup, u'S', 0, kMenu95, u"設定"},
    {MenuItemPopup, u'O', 0, kMenu96, u"その他"},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu97[] = {  // ディレクトリビュー右ボタン
    {MenuItemCommand, u'V', 33031, nullptr, nullptr},
    {MenuItemCommand, u'O', 33258, nullptr, nullptr},
    {MenuItemCommand, u'B', 33664, nullptr, nullptr},
    {MenuItemCommand, u'E', 33095, nullptr, nullptr},
    {MenuItemCommand, u'P', 32855, nullptr, nullptr},
    {MenuItemCommand, u'T', 33096, nullptr, nullptr},
    {MenuItemCommand, u'F', 33097, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'C', 33234, nullptr, nullptr},
    {MenuItemCommand, u'M', 33235, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'V', 33364, nullptr, nullptr},
    {MenuItemCommand, u'R', 33046, nullptr, nullptr},
    {MenuItemCommand, u'S', 33315, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu100[] = {  // 最近のファイル
    {MenuItemCommand, 0, 33426, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'/', 33635, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu101[] = {  // お気に入りのファイル
    {MenuItemCommand, u'+', 32994, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, 33526, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu102[] = {  // 最近のディレクトリ
    {MenuItemCommand, 0, 33036, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu103[] = {  // 最近のディレクトリからオープン
    {MenuItemCommand, 0, 33111, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu104[] = {  // お気に入りのディレクトリ
    {MenuItemCommand, u'@', 33268, nullptr, nullptr},
    {MenuItemCommand, u'+', 33269, nullptr, nullptr},
    {MenuItemCommand, u'-', 33281, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, 33391, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu105[] = {  // お気に入りのディレクトリからオープン
    {MenuItemCommand, u'@', 33268, nullptr, nullptr},
    {MenuItemCommand, u'+', 33269, nullptr, nullptr},
    {MenuItemCommand, u'-', 33281, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, 33598, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu106[] = {  // 最近使ったプロジェクト
    {MenuItemCommand, 0, 32838, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu107[] = {  // 最近のセッション
    {MenuItemCommand, 0, 33407, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu99[] = {  // ファイル
    {MenuItemCommand, u'N', 57600, nullptr, nullptr},
    {MenuItemCommand, u'O', 57601, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'/', 33635, nullptr, nullptr},
    {MenuItemPopup, u'1', 0, kMenu100, u"最近のファイル"},
    {MenuItemPopup, u'F', 0, kMenu101, u"お気に入りのファイル"},
    {MenuItemPopup, u'W', 0, kMenu102, u"最近のディレクトリ"},
    {MenuItemPopup, u'D', 0, kMenu103, u"最近のディレクトリからオープン"},
    {MenuItemPopup, u'E', 0, kMenu104, u"お気に入りのディレクトリ"},
    {MenuItemPopup, u'M', 0, kMenu105, u"お気に入りのディレクトリからオープン"},
    {MenuItemCommand, u'J', 32836, nullptr, nullptr},
    {MenuItemPopup, u'U', 0, kMenu106, u"最近使ったプロジェクト"},
    {MenuItemCommand, u'8', 33405, nullptr, nullptr},
    {MenuItemCommand, u'9', 33406, nullptr, nullptr},
    {MenuItemPopup, u'0', 0, kMenu107, u"最近のセッション"},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'Q', 57606, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'Y', 33248, nullptr, nullptr},
    {MenuItemCommand, u'X', 57665, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu108[] = {  // 検索
    {MenuItemCommand, u'e', 32860, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu109[] = {  // 表示
    {MenuItemCommand, u'T', 59392, nullptr, nullptr},
    {MenuItemCommand, u'S', 59393, nullptr, nullptr},
    {MenuItemCommand, u'O', 32811, nullptr, nullptr},
    {MenuItemCommand, u'P', 32812, nullptr, nullptr},
    {MenuItemCommand, u'M', 32886, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, 33312, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu110[] = {  // ウィンドウ
    {MenuItemCommand, u'D', 33048, nullptr, nullptr},
    {MenuItemCommand, u'0', 33685, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu111[] = {  // ツール
    {MenuItemCommand, u'E', 33083, nullptr, nullptr},
    {MenuItemCommand, u'#', 33323, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu112[] = {  // スクリプト
    {MenuItemCommand, u'F', 33180, nullptr, nullptr},
    {MenuItemCommand, u'B', 33176, nullptr, nullptr},
    {MenuItemCommand, u'Z', 33419, nullptr, nullptr},
    {MenuItemCommand, u'I', 33179, nullptr, nullptr},
    {MenuItemCommand, u'O', 33178, nullptr, nullptr},
    {MenuItemCommand, u'R', 33181, nullptr, nullptr},
    {MenuItemCommand, u'C', 33182, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'G', 33185, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, 33187, nullptr, nullptr},
    {MenuItemCommand, 0, 33188, nullptr, nullptr},
    {MenuItemCommand, 0, 33189, nullptr, nullptr},
    {MenuItemCommand, 0, 33190, nullptr, nullptr},
    {MenuItemCommand, 0, 33191, nullptr, nullptr},
    {MenuItemCommand, 0, 33192, nullptr, nullptr},
    {MenuItemCommand, 0, 33193, nullptr, nullptr},
    {MenuItemCommand, 0, 33194, nullptr, nullptr},
    {MenuItemCommand, 0, 33195, nullptr, nullptr},
    {MenuItemCommand, 0, 33196, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu113[] = {  // 設定
    {MenuItemCommand, u'S', 33052, nullptr, nullptr},
    {MenuItemCommand, u'K', 33151, nullptr, nullptr},
    {MenuItemCommand, u'M', 33246, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'Y', 33243, nullptr, nullptr},
    {MenuItemCommand, u'L', 33072, nullptr, nullptr},
    {MenuItemCommand, u'B', 33071, nullptr, nullptr},
    {MenuItemCommand, u'.', 33390, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'0', 33217, nullptr, nullptr},
    {MenuItemCommand, u'1', 33218, nullptr, nullptr},
    {MenuItemCommand, u'9', 33255, nullptr, nullptr},
    {MenuItemCommand, u'0', 33251, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'i', 32815, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu114[] = {  // その他
    {MenuItemCommand, u'H', 33308, nullptr, nullptr},
    {MenuItemCommand, u'B', 33127, nullptr, nullptr},
    {MenuItemCommand, u'A', 57664, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'3', 33242, nullptr, nullptr},
    {MenuItemCommand, u'U', 33386, nullptr, nullptr},
    {MenuItemCommand, u'C', 33372, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu98[] = {  // メインフレーム
    {MenuItemPopup, u'F', 0, kMenu99, u"ファイル"},
    {MenuItemPopup, u'K', 0, kMenu108, u"検索"},
    {MenuItemPopup, u'V', 0, kMenu109, u"表示"},
    {MenuItemPopup, u'W', 0, kMenu110, u"ウィンドウ"},
    {MenuItemPopup, u'T', 0, kMenu111, u"ツール"},
    {MenuItemPopup, u'X', 0, kMenu112, u"スクリプト"},
    {MenuItemPopup, u'S', 0, kMenu113, u"設定"},
    {MenuItemPopup, u'O', 0, kMenu114, u"その他"},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu115[] = {  // アウトラインバー右ボタン
    {MenuItemCommand, u'P', 33678, nullptr, nullptr},
    {MenuItemCommand, u'e', 32860, nullptr, nullptr},
    {MenuItemCommand, u'l', 33250, nullptr, nullptr},
    {MenuItemCommand, u'A', 33060, nullptr, nullptr},
    {MenuItemCommand, u'U', 33184, nullptr, nullptr},
    {MenuItemCommand, u'Y', 33061, nullptr, nullptr},
    {MenuItemCommand, u'N', 33237, nullptr, nullptr},
    {MenuItemCommand, u'C', 33238, nullptr, nullptr},
    {MenuItemCommand, u'B', 33402, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'F', 33125, nullptr, nullptr},
    {MenuItemCommand, u'T', 33126, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'R', 33027, nullptr, nullptr},
    {MenuItemCommand, u'K', 33256, nullptr, nullptr},
    {MenuItemCommand, u'S', 33102, nullptr, nullptr},
    {MenuItemCommand, u'D', 33105, nullptr, nullptr},
    {MenuItemCommand, u'o', 33403, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'Z', 33226, nullptr, nullptr},
    {MenuItemCommand, u'X', 33073, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu117[] = {  // MDI Tabs 位置
    {MenuItemCommand, u't', 33295, nullptr, nullptr},
    {MenuItemCommand, u'b', 33296, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu116[] = {  // MDITabs右ボタン
    {MenuItemCommand, u'C', 33287, nullptr, nullptr},
    {MenuItemCommand, u'D', 33378, nullptr, nullptr},
    {MenuItemCommand, u'U', 33379, nullptr, nullptr},
    {MenuItemCommand, u'Z', 33420, nullptr, nullptr},
    {MenuItemCommand, u'X', 33424, nullptr, nullptr},
    {MenuItemCommand, u'O', 33352, nullptr, nullptr},
    {MenuItemCommand, u'G', 33634, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'B', 33285, nullptr, nullptr},
    {MenuItemCommand, u'E', 33286, nullptr, nullptr},
    {MenuItemCommand, u'A', 33291, nullptr, nullptr},
    {MenuItemCommand, u'S', 33288, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'F', 33294, nullptr, nullptr},
    {MenuItemCommand, u'T', 33293, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemPopup, u'P', 0, kMenu117, u"MDI Tabs 位置"},
    {MenuItemCommand, u'H', 33284, nullptr, nullptr},
    {MenuItemCommand, u'Y', 33313, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu118[] = {  // 全体イメージ右ボタン
    {MenuItemCommand, u'Y', 33314, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu121[] = {  // 最近のファイル
    {MenuItemCommand, 0, 33426, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'/', 33635, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu122[] = {  // お気に入りのファイル
    {MenuItemCommand, u'+', 32994, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, 33526, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu123[] = {  // 最近のディレクトリ
    {MenuItemCommand, 0, 33036, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu124[] = {  // 最近のディレクトリからオープン
    {MenuItemCommand, 0, 33111, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu125[] = {  // お気に入りのディレクトリ
    {MenuItemCommand, u'@', 33268, nullptr, nullptr},
    {MenuItemCommand, u'+', 33269, nullptr, nullptr},
    {MenuItemCommand, u'-', 33281, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, 33391, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu126[] = {  // お気に入りのディレクトリからオープン
    {MenuItemCommand, u'@', 33268, nullptr, nullptr},
    {MenuItemCommand, u'+', 33269, nullptr, nullptr},
    {MenuItemCommand, u'-', 33281, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, 33598, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu127[] = {  // 最近使ったプロジェクト
    {MenuItemCommand, 0, 32838, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu128[] = {  // 最近のセッション
    {MenuItemCommand, 0, 33407, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu120[] = {  // ファイル
    {MenuItemCommand, u'N', 57600, nullptr, nullptr},
    {MenuItemCommand, u'O', 57601, nullptr, nullptr},
    {MenuItemCommand, u'C', 57602, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'/', 33635, nullptr, nullptr},
    {MenuItemPopup, u'1', 0, kMenu121, u"最近のファイル"},
    {MenuItemPopup, u'F', 0, kMenu122, u"お気に入りのファイル"},
    {MenuItemPopup, u'W', 0, kMenu123, u"最近のディレクトリ"},
    {MenuItemPopup, u'D', 0, kMenu124, u"最近のディレクトリからオープン"},
    {MenuItemPopup, u'E', 0, kMenu125, u"お気に入りのディレクトリ"},
    {MenuItemPopup, u'M', 0, kMenu126, u"お気に入りのディレクトリからオープン"},
    {MenuItemCommand, u'J', 32836, nullptr, nullptr},
    {MenuItemPopup, u'U', 0, kMenu127, u"最近使ったプロジェクト"},
    {MenuItemCommand, u'9', 33406, nullptr, nullptr},
    {MenuItemPopup, u'0', 0, kMenu128, u"最近のセッション"},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'Y', 33248, nullptr, nullptr},
    {MenuItemCommand, u'X', 57665, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu129[] = {  // ウィンドウ
    {MenuItemCommand, u'C', 57650, nullptr, nullptr},
    {MenuItemCommand, u'T', 57651, nullptr, nullptr},
    {MenuItemCommand, u'Z', 33049, nullptr, nullptr},
    {MenuItemCommand, u'H', 33169, nullptr, nullptr},
    {MenuItemCommand, u'A', 57649, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'D', 33048, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'^', 32831, nullptr, nullptr},
    {MenuItemCommand, u'W', 33669, nullptr, nullptr},
    {MenuItemCommand, u'F', 33026, nullptr, nullptr},
    {MenuItemCommand, u'B', 33025, nullptr, nullptr},
    {MenuItemCommand, u'L', 33130, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu130[] = {  // 設定
    {MenuItemCommand, u'S', 33052, nullptr, nullptr},
    {MenuItemCommand, u'K', 33151, nullptr, nullptr},
    {MenuItemCommand, u'M', 33246, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'Y', 33243, nullptr, nullptr},
    {MenuItemCommand, u'R', 33072, nullptr, nullptr},
    {MenuItemCommand, u'B', 33071, nullptr, nullptr},
    {MenuItemCommand, u'.', 33390, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'1', 33218, nullptr, nullptr},
    {MenuItemCommand, u'2', 33217, nullptr, nullptr},
    {MenuItemCommand, u'9', 33255, nullptr, nullptr},
    {MenuItemCommand, u'0', 33251, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'i', 32815, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu131[] = {  // その他
    {MenuItemCommand, u'H', 33308, nullptr, nullptr},
    {MenuItemCommand, u'B', 33127, nullptr, nullptr},
    {MenuItemCommand, u'A', 57664, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'3', 33242, nullptr, nullptr},
    {MenuItemCommand, u'U', 33386, nullptr, nullptr},
    {MenuItemCommand, u'C', 33372, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu119[] = {  // スタートページ
    {MenuItemPopup, u'F', 0, kMenu120, u"ファイル"},
    {MenuItemPopup, u'W', 0, kMenu129, u"ウィンドウ"},
    {MenuItemPopup, u'S', 0, kMenu130, u"設定"},
    {MenuItemPopup, u'O', 0, kMenu131, u"その他"},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenuTop[] = {
    {MenuItemPopup, 0, 0, kMenu1, u"通常ビュー"},
    {MenuItemPopup, 0, 0, kMenu36, u"通常ビュー右ボタン"},
    {MenuItemPopup, 0, 0, kMenu38, u"通常ビュー選択状態右ボタン"},
    {MenuItemPopup, 0, 0, kMenu41, u"バイナリビュー"},
    {MenuItemPopup, 0, 0, kMenu59, u"バイナリビュー右ボタン"},
    {MenuItemPopup, 0, 0, kMenu60, u"プロジェクトビュー"},
    {MenuItemPopup, 0, 0, kMenu78, u"プロジェクトビュー右ボタン"},
    {MenuItemPopup, 0, 0, kMenu79, u"ToDoリストビュー右ボタン"},
    {MenuItemPopup, 0, 0, kMenu80, u"ディレクトリビュー"},
    {MenuItemPopup, 0, 0, kMenu97, u"ディレクトリビュー右ボタン"},
    {MenuItemPopup, 0, 0, kMenu98, u"メインフレーム"},
    {MenuItemPopup, 0, 0, kMenu115, u"アウトラインバー右ボタン"},
    {MenuItemPopup, 0, 0, kMenu116, u"MDITabs右ボタン"},
    {MenuItemPopup, 0, 0, kMenu118, u"全体イメージ右ボタン"},
    {MenuItemPopup, 0, 0, kMenu119, u"スタートページ"},
    {0, 0, 0, nullptr, nullptr},
};

} // namespace

const SDefaultMenuEntry* defaultMenuTable() { return kMenuTop; }
