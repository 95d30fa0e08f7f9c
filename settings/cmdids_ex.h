// Command ids of the ex command line's editing keys.
// Rows of the command catalogue share their numbers with menus, key maps, their files,
// handlers and runCommand calls; rows that share a number share one constant.
#pragma once

// clang-format off
enum : int {
    // 14. exモード関係
    ID_EX_CURSOR_START = 33162,  // "カーソル先頭移動"
    ID_EX_CURSOR_END = 33163,  // "カーソル末尾移動"
    ID_EX_CURSOR_LEFT = 33160,  // "カーソル左移動"
    ID_EX_CURSOR_RIGHT = 33161,  // "カーソル右移動"
    ID_EX_NEXT_WORD = 33228,  // "カーソル次単語移動"
    ID_EX_PREV_WORD = 33229,  // "カーソル前単語移動"
    ID_EX_HISTORY_PREV = 33164,  // "前のコマンド履歴"
    ID_EX_HISTORY_NEXT = 33165,  // "次のコマンド履歴"
    ID_EX_PASTE = 33168,  // "ペースト"
    ID_EX_BACKSPACE = 33166,  // "BackSpace"
    ID_EX_DELETE = 33167,  // "Delete"
};
// clang-format on
