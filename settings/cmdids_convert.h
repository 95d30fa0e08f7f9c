// Command ids of conversions of the selected text: tabs and spaces, kana, widths,
// letter case, HTML entities, line ends and character codes.
// Rows of the command catalogue share their numbers with menus, key maps, their files,
// handlers and runCommand calls; rows that share a number share one constant.
#pragma once

// clang-format off
enum : int {
    // 6. 変換系
    ID_CONVERT_TAB_TO_SPACE = 32999,  // "タブ → 半角スペース"
    ID_CONVERT_SPACE_TO_TAB = 33000,  // "半角スペース → タブ"
    ID_CONVERT_WIDE_SPACE_TO_SPACE = 33013,  // "全角スペース → 半角スペース"
    ID_CONVERT_SPACE_TO_WIDE_SPACE = 33014,  // "半角スペース → 全角スペース"
    ID_CONVERT_HALF_KANA_TO_WIDE = 33003,  // "半角カタカナ → 全角カタカナ"
    ID_CONVERT_WIDE_KANA_TO_HALF = 33004,  // "全角カタカナ → 半角カタカナ"
    ID_CONVERT_DIGITS_TO_WIDE = 33007,  // "半角数字 → 全角数字"
    ID_CONVERT_DIGITS_TO_HALF = 33008,  // "全角数字 → 半角数字"
    ID_CONVERT_KATAKANA_TO_HIRAGANA = 33001,  // "カタカナ → ひらがな"
    ID_CONVERT_HIRAGANA_TO_KATAKANA = 33002,  // "ひらがな → カタカナ"
    ID_CONVERT_HALF_TO_WIDE = 33015,  // "半角文字 → 全角文字"
    ID_CONVERT_WIDE_TO_HALF = 33016,  // "全角文字 → 半角文字"
    ID_CONVERT_TO_UPPER = 33009,  // "英小文字 → 英大文字"
    ID_CONVERT_TO_LOWER = 33010,  // "英大文字 → 英小文字"
    ID_CONVERT_HTML_ESCAPE = 33011,  // "< > ＆ → ＆lt; ＆gt; ＆amp;"
    ID_CONVERT_HTML_UNESCAPE = 33012,  // "＆lt; ＆gt; ＆amp; → < > ＆"
    ID_CHANGE_LINE_END_CODE = 33381,  // "改行コード変更"
    ID_CONVERT_LAYOUT_BREAKS = 33219,  // "レイアウト改行 → 改行"
    ID_CONVERT_SJIS_TO_UTF16LE = 33697,  // "SJIS → UTF16LE"
    ID_CONVERT_UTF16LE_TO_SJIS = 33698,  // "UTF16LE → SJIS"
    ID_CONVERT_JIS_TO_UTF16LE = 33701,  // "JIS → UTF16LE"
    ID_CONVERT_UTF16LE_TO_JIS = 33702,  // "UTF16LE → JIS"
    ID_CONVERT_UTF16LE_TO_EUC = 33700,  // "UTF16LE → EUC"
    ID_CONVERT_EUC_TO_UTF16LE = 33699,  // "EUC → UTF16LE"
    ID_CONVERT_UTF16LE_TO_UTF8 = 33704,  // "UTF16LE → UTF8"
    ID_CONVERT_UTF8_TO_UTF16LE = 33703,  // "UTF8 → UTF16LE"
    ID_CONVERT_UTF16LE_TO_UTF16BE = 33706,  // "UTF16LE → UTF16BE"
    ID_CONVERT_UTF16BE_TO_UTF16LE = 33705,  // "UTF16BE → UTF16LE"
    ID_CONVERT_ALNUM_TO_WIDE = 33005,  // "半角英数字 → 全角英数字"
    ID_CONVERT_ALNUM_TO_HALF = 33006,  // "全角英数字 → 半角英数字"
    ID_CONVERT_ROMAJI_TO_KATAKANA = 33023,  // "ローマ字 → カタカナ"
    ID_CONVERT_ROMAJI_TO_HIRAGANA = 33024,  // "ローマ字 → ひらがな"
};
// clang-format on

// The conversions between Japanese byte codes of the fallback context
// menu (conversion kinds 18-23), which no catalogue row names.
enum : int {
    ID_CONVERT_SJIS_TO_JIS = 33017,
    ID_CONVERT_JIS_TO_SJIS = 33018,
    ID_CONVERT_SJIS_TO_EUC = 33019,
    ID_CONVERT_EUC_TO_SJIS = 33020,
    ID_CONVERT_SJIS_TO_UTF8 = 33021,
    ID_CONVERT_UTF8_TO_SJIS = 33022,
};
