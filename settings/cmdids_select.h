// Command ids of selection and the clipboard: selecting, cut, copy, the paste forms,
// copying names, indenting and shifting a selection, sums over it and the clipboard history.
// Rows of the command catalogue share their numbers with menus, key maps, their files,
// handlers and runCommand calls; rows that share a number share one constant.
#pragma once

// clang-format off
enum : int {
    // 3. 選択・クリップボード系
    ID_SELECT_LEFT = 32794,  // "左選択"
    ID_SELECT_RIGHT = 32793,  // "右選択"
    ID_SELECT_UP = 32796,  // "上選択"
    ID_SELECT_DOWN = 32795,  // "下選択"
    ID_SELECT_NEXT_WORD = 33141,  // "次の単語まで選択"
    ID_SELECT_PREV_WORD = 33143,  // "前の単語まで選択"
    ID_SELECT_LINE_START = 32791,  // "行の先頭まで選択"
    ID_SELECT_LINE_END = 32792,  // "行の最後まで選択"
    ID_SELECT_DOCUMENT_START = 32998,  // "ドキュメントの先頭まで選択"
    ID_SELECT_DOCUMENT_END = 32997,  // "ドキュメントの最後まで選択"
    ID_SELECT_ALL = 32798,  // "すべて選択"
    ID_BOX_SELECT_MODE = 33063,  // "BOX選択モード"
    ID_EDIT_CUT = 57635,  // "カット"
    ID_EDIT_COPY = 57634,  // "コピー"
    ID_EDIT_CUT_APPEND = 33081,  // "追加カット"
    ID_EDIT_COPY_APPEND = 33082,  // "追加コピー"
    ID_EDIT_PASTE = 57637,  // "ペースト"
    ID_EDIT_PASTE_QUOTED = 33108,  // "引用ペースト"
    ID_PASTE_REGEX_ESCAPED = 33357,  // "正規表現文字エスケープペースト"
    ID_PASTE_REGEX_PREFIX_MATCH = 33373,  // "正規表現 前方一致としてペースト"
    ID_PASTE_REGEX_PREFIX_NO_MATCH = 33374,  // "正規表現 前方不一致としてペースト"
    ID_PASTE_REGEX_SUFFIX_MATCH = 33375,  // "正規表現 後方一致としてペースト"
    ID_PASTE_REGEX_SUFFIX_NO_MATCH = 33376,  // "正規表現 後方不一致としてペースト"
    ID_COPY_FULL_PATH = 33125,  // "フルパスをクリップボードにコピー"
    ID_COPY_TITLE = 33126,  // "タイトルをクリップボードにコピー"
    ID_BINARY_COPY_HEX = 33691,  // "16進テキストとしてコピー"
    ID_BINARY_COPY_DUMP = 33695,  // "アドレス・データ・テキストをコピー"
    ID_INDENT_SELECTION = 33365,  // "選択範囲をインデント"
    ID_SHIFT_ELEMENT_RIGHT = 33355,  // "引数・セル要素を右シフト"
    ID_SHIFT_ELEMENT_LEFT = 33356,  // "引数・セル要素を左シフト"
    ID_CALC_SUM = 33029,  // "合計"
    ID_CALC_AVERAGE = 32896,  // "平均"
    ID_CALC_STDDEV = 33354,  // "標準偏差"
    ID_CLIPBOARD_HISTORY = 33210,  // "クリップボード履歴"
    ID_ZEN_CODING = 33657,  // "Zen-Coding"
};
// clang-format on
