// Command ids of editing text: inserting, deleting, undo and redo, completion and
// abbreviations, cells, numbering, alignment, shifting, sorting and reflowing lines.
// Rows of the command catalogue share their numbers with menus, key maps, their files,
// handlers and runCommand calls; rows that share a number share one constant.
#pragma once

// clang-format off
enum : int {
    // 4. 挿入系
    ID_NEWLINE = 33146,  // "改行"
    ID_INSERT_EMPTY_LINE_BEFORE = 32932,  // "直前に空行挿入"
    ID_COPY_CHAR_FROM_LINE_ABOVE = 32816,  // "直前行文字入力"
    ID_COPY_FIELD_FROM_LINE_ABOVE = 33109,  // "直前行フィールド値入力"
    ID_NEXT_LINE_BULLET = 33131,  // "次行：行頭記号・連番生成"
    ID_INSERT_DATE = 33070,  // "今日の日付"
    ID_INSERT_DATE_FORMAT1 = 32825,  // "今日の日付 書式１"
    ID_INSERT_DATE_FORMAT2 = 32869,  // "今日の日付 書式２"
    ID_INSERT_DATE_FORMAT3 = 32870,  // "今日の日付 書式３"
    ID_INSERT_TIME = 32871,  // "現在の時刻"
    ID_INSERT_ENTITY_AMP = 32920,  // "& 記号 \"&amp;\""
    ID_INSERT_ENTITY_GT = 32917,  // "> 記号 \"&gt;\""
    ID_INSERT_ENTITY_LT = 32918,  // "< 記号 \"&lt;\""
    ID_INSERT_ENTITY_QUOT = 32919,  // "ダブルクォート \"&quot;\""
    ID_SHORT_TEXT_1 = 32941,  // "短文１"
    ID_SHORT_TEXT_2 = 32942,  // "短文２"
    ID_SHORT_TEXT_3 = 32943,  // "短文３"
    ID_SHORT_TEXT_4 = 32944,  // "短文４"
    ID_SHORT_TEXT_5 = 32945,  // "短文５"
    ID_SHORT_TEXT_6 = 32946,  // "短文６"
    ID_SHORT_TEXT_7 = 32947,  // "短文７"
    ID_SHORT_TEXT_8 = 32948,  // "短文８"
    ID_SHORT_TEXT_9 = 32949,  // "短文９"
    ID_SHORT_TEXT_10 = 32950,  // "短文10"
    ID_INSERT_FORM_FEED = 33261,  // "改ページ"
    ID_INSERT_CONTROL_CODE = 33133,  // "コントロールコード入力"
    ID_RULED_INSERT_NEXT = 32830,  // "罫線行・列を次挿入"
    ID_RULED_INSERT_PREV = 32861,  // "罫線行・列を前挿入"
    ID_INSERT_AT_LINE_ENDS = 33084,  // "行頭・行末文字列挿入"
    ID_INSERT_CLOSING_TAG = 33283,  // "終了・開始タグ挿入"
    // 5. 削除系
    ID_BACKSPACE = 33134,  // "BackSpace"
    ID_DELETE = 32776,  // "Delete"
    ID_DELETE_WORD_START = 32790,  // "単語先頭から削除"
    ID_DELETE_WORD_END = 32789,  // "単語末尾まで削除"
    ID_DELETE_TO_LINE_START = 33094,  // "行頭まで削除"
    ID_DELETE_TO_LINE_END = 32866,  // "行末まで削除"
    ID_DELETE_LINE = 33135,  // "１行削除"
    ID_DELETE_EMPTY_LINES = 33359,  // "空行削除"
    // 7. その他の編集
    ID_EDIT_UNDO = 57643,  // "Undo -  元に戻す"
    ID_EDIT_REDO = 57644,  // "Redo -  やり直し"
    ID_ESCAPE = 33144,  // "Escape"
    ID_COMPLETE_BACKWARD = 32814,  // "入力補完 後方参照"
    ID_COMPLETE_UNTYPED = 33425,  // "入力補完（非型参照）"
    ID_COMPLETE_FORWARD = 32835,  // "入力補完 前方参照"
    ID_COMPLETE_STATIC = 32996,  // "静的入力補完"
    ID_ABBREV = 33388,  // "短縮入力（abbrev）"
    ID_ABBREV_EDIT_FILE = 33389,  // "短縮入力ファイル編集"
    ID_CELL_SPLIT = 33654,  // "セル分割"
    ID_CELL_ERASE_BOTTOM_BORDER = 33659,  // "セル下境界線消去"
    ID_CELL_DRAW_BOTTOM_BORDER = 33661,  // "セル下境界線描画"
    ID_CELL_QUOTE = 33666,  // "セルをダブルクォートで囲む"
    ID_CELL_UNQUOTE = 33665,  // "セルクォート囲み消去"
    ID_INCREMENT = 33129,  // "インクリメント"
    ID_RENUMBER = 33377,  // "リナンバー"
    ID_ALIGN_LEFT = 33320,  // "左揃え"
    ID_ALIGN_CENTER = 33321,  // "中央揃え"
    ID_ALIGN_RIGHT = 33322,  // "右揃え"
    ID_REFLOW = 33380,  // "設定行長で整形"
    ID_SHIFT_LEFT = 33147,  // "左シフト"
    ID_SHIFT_RIGHT = 33148,  // "右シフト"
    ID_SORT_ASCENDING = 33221,  // "昇順ソート"
    ID_SORT_DESCENDING = 33222,  // "降順ソート"
    ID_REVERSE_LINES = 33282,  // "行順序反転"
    ID_MULTI_LEVEL_REDO = 33211,  // "マルチレベル redo"
    ID_WORD_EDIT_PREDICTION = 33655,  // "字句（単語）編集予測"
};
// clang-format on

// The unindent of the selected lines that Shift+Tab records so that a
// macro replays it; no catalogue row names it.
enum : int {
    ID_UNINDENT_SELECTION = 33367,
};
