// Command ids of files: new, open, close, save, reload in another character code, the
// previous and the paired header or source file, the application's instances and its exit.
// Rows of the command catalogue share their numbers with menus, key maps, their files,
// handlers and runCommand calls; rows that share a number share one constant.
#pragma once

// clang-format off
enum : int {
    // 1. ファイル系
    ID_FILE_NEW = 57600,  // "新規作成"
    ID_FILE_OPEN = 57601,  // "開く..."
    ID_FILE_CLOSE = 57602,  // "閉じる"
    ID_FILE_SAVE = 57603,  // "上書き保存"
    ID_FILE_SAVE_AS = 57604,  // "名前を付けて保存..."
    ID_FILE_SAVE_ALL = 32808,  // "すべて保存"
    ID_FILE_SAVE_ALL_EXIT = 32829,  // "すべて保存・終了"
    ID_FILE_INSERT_AT_CURSOR = 32898,  // "カーソル位置に挿入"
    ID_APP_NEW_INSTANCE = 33248,  // "別のZunoを起動"
    ID_APP_EXIT = 57665,  // "Zunoの終了"
    ID_FILE_RELOAD = 33055,  // "再ロード"
    ID_FILE_RELOAD_AUTO = 33259,  // "再ロード（Auto）"
    ID_FILE_RELOAD_SJIS = 33056,  // "再ロード（SJIS）"
    ID_FILE_RELOAD_EUC = 33057,  // "再ロード（EUC）"
    ID_FILE_RELOAD_JIS = 33227,  // "再ロード（JIS）"
    ID_FILE_RELOAD_UTF16LE = 33058,  // "再ロード（UTF-16 LE）"
    ID_FILE_RELOAD_UTF16BE = 33247,  // "再ロード（UTF-16 BE）"
    ID_FILE_RELOAD_UTF8 = 33059,  // "再ロード（UTF-8）"
    ID_FILE_RELOAD_BINARY = 33639,  // "再ロード バイナリモード"
    ID_FILE_PREVIOUS = 32831,  // "直前ファイル"
    ID_FILE_SWITCH_HEADER_SOURCE = 33149,  // "h/cpp ファイル切り替え"
    ID_HIGHLIGHT_STRINGS_SETTINGS = 33635,  // "強調文字列設定"
    ID_FILE_OPEN_IN_NEW_INSTANCE = 33351,  // "別のZunoで開く"
};
// clang-format on
