// Command ids of what the text view shows and how: bars, CSV mode, wrapping, line
// numbers, fonts, folding, sections, the binary view's display and the browser preview.
// Rows of the command catalogue share their numbers with menus, key maps, their files,
// handlers and runCommand calls; rows that share a number share one constant.
#pragma once

// clang-format off
enum : int {
    // 9. 表示系
    ID_VIEW_TOOLBAR = 59392,  // "ツールバー"
    ID_VIEW_STATUS_BAR = 59393,  // "ステータスバー"
    ID_VIEW_OUTLINE_BAR = 32811,  // "アウトラインバー"
    ID_VIEW_OUTPUT = 33145,  // "アウトプット表示"
    ID_VIEW_OVERVIEW = 33362,  // "全体イメージ"
    ID_VIEW_CSV_MODE = 33646,  // "CSV表示モード"
    ID_CSV_FIT_CELL_WIDTHS = 33656,  // "セル幅を要素に合わせる"
    ID_CSV_SEPARATOR_COMMA = 33650,  // "半角カンマ（CSV）"
    ID_CSV_SEPARATOR_TAB = 33651,  // "タブ（TSV）"
    ID_CSV_SEPARATOR_USER = 33652,  // "ユーザ定義（DSV）"
    ID_PRESENTATION_MODE = 33682,  // "プレゼンテーションモード"
    ID_WRAP_NONE = 33360,  // "非折り返し"
    ID_WRAP_AT_COLUMN = 33361,  // "設定文字数で折り返し"
    ID_WRAP_AT_WINDOW = 32783,  // "画面右端で折り返し"
    ID_VIEW_LINE_NUMBERS = 33209,  // "行番号"
    ID_VIEW_FONT = 32805,  // "フォント..."
    ID_FONT_LARGER = 33174,  // "フォントを大きく"
    ID_FONT_SMALLER = 33175,  // "フォントを小さく"
    ID_FOLD = 32817,  // "折り畳み"
    ID_FOLD_LEVEL_1 = 33265,  // "折り畳みレベル1"
    ID_FOLD_LEVEL_2 = 33266,  // "折り畳みレベル2"
    ID_FOLD_LEVEL_3 = 33267,  // "折り畳みレベル3"
    ID_FOLD_INDENT_1 = 33369,  // "折り畳みインデント1"
    ID_FOLD_INDENT_2 = 33370,  // "折り畳みインデント2"
    ID_FOLD_INDENT_3 = 33371,  // "折り畳みインデント3"
    ID_UNFOLD = 32818,  // "折り畳み解除"
    ID_UNFOLD_ALL = 33264,  // "折り畳み全解除"
    ID_NEXT_SECTION = 32833,  // Ctrl+PageDown: next heading or difference block
    ID_PREV_SECTION = 32834,  // Ctrl+PageUp: previous heading or difference block
    ID_ALWAYS_ON_TOP = 33312,  // "常に手前に表示"
    ID_HSCROLL_FIT_LONGEST_LINE = 33636,  // "水平スクロールバーを最大行長にあわせる"
    ID_BINARY_SHOW_HEX = 33671,  // "16進数表示"
    ID_BINARY_SHOW_BINARY = 33696,  // "2進数表示"
    ID_BINARY_TEXT_ASCII = 33672,  // "ASCII"
    ID_BINARY_TEXT_SJIS = 33673,  // "SJIS"
    ID_BINARY_TEXT_EUC = 33674,  // "EUC"
    ID_BINARY_TEXT_UTF16LE = 33675,  // "UTF16LE"
    ID_BINARY_TEXT_UTF16BE = 33676,  // "UTF16BE"
    ID_BINARY_TEXT_UTF8 = 33677,  // "UTF8"
    ID_DEFINE_REGISTER = 33649,  // "define登録"
    // 12. HTML関係
    ID_VIEW_IN_BROWSER = 32897,  // "HTML文書をブラウザで表示"
};
// clang-format on

// The text view's drawing benchmark (1000 and 10000 paints, two ids each)
// and a command without an action; no catalogue row names them.
enum : int {
    ID_DRAW_BENCHMARK_1000 = 33100,
    ID_DRAW_BENCHMARK_10000 = 33101,
    ID_DRAW_BENCHMARK_10000_B = 33106,
    ID_DRAW_BENCHMARK_1000_B = 33107,
    ID_NO_ACTION = 33241,
};
