// Command ids of caret movement: by character, word, line, page and document, jumps
// to lines, tags, definitions, edit positions, brackets and marks.
// Rows of the command catalogue share their numbers with menus, key maps, their files,
// handlers and runCommand calls; rows that share a number share one constant.
#pragma once

// clang-format off
enum : int {
    // 2. カーソル移動系
    ID_CURSOR_LEFT = 32773,  // "カーソル左移動"
    ID_CURSOR_RIGHT = 32772,  // "カーソル右移動"
    ID_CURSOR_UP = 32774,  // "カーソル上移動"
    ID_CURSOR_DOWN = 32775,  // "カーソル下移動"
    ID_NEXT_WORD = 33140,  // "次の単語"
    ID_PREV_WORD = 33142,  // "前の単語"
    ID_LINE_START = 32777,  // "行の先頭に移動"
    ID_LOGICAL_LINE_START = 33230,  // "論理行の先頭に移動"
    ID_DOCUMENT_START = 32779,  // "ドキュメントの先頭に移動"
    ID_LINE_END = 32778,  // "行の最後に移動"
    ID_LOGICAL_LINE_END = 33231,  // "論理行の最後に移動"
    ID_DOCUMENT_END = 32780,  // "ドキュメントの最後に移動"
    ID_PAGE_DOWN = 32782,  // "次のページを表示"
    ID_PAGE_UP = 32781,  // "前のページを表示"
    ID_PAGE_DOWN_EXTEND = 33034,  // "次のページまで選択"
    ID_PAGE_UP_EXTEND = 33035,  // "前のページまで選択"
    ID_GOTO_LINE = 32788,  // "指定行番号・アドレスへジャンプ"
    ID_TAG_JUMP = 32824,  // "タグジャンプ"
    ID_TAGS_JUMP_DEFINITION = 32850,  // "定義・宣言位置へ tags ジャンプ"
    ID_TAGS_JUMP_DEFINITION_ALL_TYPES = 33417,  // "全型の定義・宣言位置へ tags ジャンプ"
    ID_TAGS_JUMP_DECLARATION = 33404,  // "宣言位置へ tags ジャンプ"
    ID_NEXT_DEFINITION = 32852,  // "次の定義位置"
    ID_PREV_DEFINITION = 32853,  // "前の定義位置"
    ID_NEXT_EDIT_POSITION = 33215,  // "次の編集位置"
    ID_PREV_EDIT_POSITION = 33214,  // "前の編集位置"
    ID_MARK_EDIT_LINE = 33216,  // "編集行としてマーク"
    ID_TAG_JUMP_BACK = 32854,  // "タグ・tagsジャンプ、grep 位置へ戻る"
    ID_MATCHING_BRACKET = 33150,  // "対応するカッコに移動"
    ID_PREV_EDITED_LINE = 33422,  // "前の編集行"
    ID_NEXT_EDITED_LINE = 33423,  // "次の編集行"
    ID_BINARY_JUMP_LE_ADDRESS = 33684,  // "LEデータアドレスにジャンプ"
    ID_BINARY_JUMP_BE_ADDRESS = 33686,  // "BEデータアドレスにジャンプ"
    ID_BINARY_JUMP_BACK = 33689,  // "ジャンプ元に戻る"
    ID_HALF_PAGE_DOWN = 33137,  // "半ページダウン"
    ID_HALF_PAGE_UP = 33136,  // "半ページアップ"
    ID_EXPOSE_LINES_AT_TOP = 33138,  // "expose lines at top"
    ID_EXPOSE_LINES_AT_BOTTOM = 33139,  // "expose lines at bottom"
    ID_MARK_POSITION = 33121,  // "現在位置をマーク"
    ID_JUMP_TO_MARK = 33122,  // "マーク位置へジャンプ"
    ID_JUMP_TO_MARKED_LINE = 33262,  // "マーク行へジャンプ..."
    ID_CLEAR_ALL_MARKS = 33263,  // "現文書のマークを全クリア"
};
// clang-format on

// Keys of the program's own key table that no catalogue row names.
enum : int {
    ID_CTRL_RIGHT = 32786,
    ID_CTRL_LEFT = 32787,
    ID_CTRL_UP = 32820,
    ID_CTRL_DOWN = 32821,
    ID_CTRL_SHIFT_LEFT = 33032,
    ID_CTRL_SHIFT_RIGHT = 33033,
};
