// Command ids of searching: find, replace, the word at the caret, incremental and
// romaji search, grep with its folder lists, and comparing documents.
// Rows of the command catalogue share their numbers with menus, key maps, their files,
// handlers and runCommand calls; rows that share a number share one constant.
#pragma once

// clang-format off
enum : int {
    // 8. 検索系
    ID_FIND = 32797,  // "検索..."
    ID_FIND_NEXT = 32803,  // "前方再検索"
    ID_FIND_PREV = 32804,  // "後方再検索"
    ID_FIND_WORD = 32801,  // "カーソル位置単語検索"
    ID_FIND_WORD_PREV = 32802,  // "カーソル位置単語後方検索"
    ID_FIND_WORD_AT_CURSOR = 32799,  // the word at the caret, forward
    ID_FIND_SELECTED_TEXT = 32800,  // the selected text, forward
    ID_HIGHLIGHT_WORD = 33317,  // "カーソル位置単語強調"
    ID_INCREMENTAL_SEARCH = 33236,  // "インクリメンタルサーチ"
    ID_ROMAJI_SEARCH = 33640,  // "ローマ字検索"
    ID_CLEAR_MATCH_HIGHLIGHT = 33064,  // "マッチ背景色描画解除"
    ID_REPLACE = 1005,  // "置換..."
    ID_GREP = 32860,  // "grep..."
    ID_GREP_FAVORITE_DIRECTORY_REMOVE = 33349,  // "お気に入りのgrepディレクトリから削除"
    ID_GREP_FAVORITE_DIRECTORY_ADD_CURRENT = 33347,  // "カレントディレクトリを追加"
    ID_GREP_FAVORITE_DIRECTORY_ADD = 33348,  // "ディレクトリを選択して追加"
    ID_GREP_FAVORITE_DIRECTORY_FIRST = 33336,  // "grep Favorite directory"
    ID_GREP_MRU_DIRECTORY_FIRST = 33325,  // "grep MRU directory"
    ID_COMPARE = 32868,  // "文書比較"
    ID_COMPARE_TOGGLE = 33324,  // "文書比較・解除"
    ID_COMPARE_PREV_DIFF = 32882,  // "前の一致・不一致行へ"
    ID_COMPARE_NEXT_DIFF = 32881,  // "次の一致・不一致行へ"
    ID_COMPARE_CLEAR = 32872,  // "比較結果をクリア"
    ID_COMPARE_MERGE_FROM_OTHER = 32874,  // "現文書を相手文書に合わせる"
    ID_COMPARE_MERGE_TO_OTHER = 32875,  // "相手文書を現文書に合わせる"
    ID_COMPARE_JUMP_TO_OTHER = 33240,  // "相手文書の対応行にジャンプ"
    ID_COMPARE_CLIPBOARD_LINES = 32878,  // "クリップボードと選択部分を行単位比較"
    ID_COMPARE_CLIPBOARD_CHARS = 32885,  // "クリップボードと選択部分を文字単位比較"
    ID_COMPARE_CHARS = 32873,  // "文字単位比較"
    ID_COMPARE_DROPPED_FILE = 32883,  // "文書比較(&diff)" of a dropped file
};
// clang-format on

// The grep folder lists' blocks of ids, one id per entry, from their
// catalogue rows.
enum : int {
    ID_GREP_MRU_DIRECTORY_LAST = ID_GREP_MRU_DIRECTORY_FIRST + 9,
    ID_GREP_FAVORITE_DIRECTORY_LAST = ID_GREP_FAVORITE_DIRECTORY_FIRST + 9,
};
