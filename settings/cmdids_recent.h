// Command ids of the lists of recent and favourite files, insert files, folders and
// sessions: the commands that edit each list and the block of ids of its entries.
// Rows of the command catalogue share their numbers with menus, key maps, their files,
// handlers and runCommand calls; rows that share a number share one constant.
#pragma once

// clang-format off
enum : int {
    // 1. ファイル系
    ID_FILE_MRU_FIRST = 33426,  // "最新のファイル"
    ID_FAVORITE_FILE_ADD_CURRENT = 32995,  // "現ファイルを追加"
    ID_FAVORITE_FILE_ADD = 32994,  // "お気に入りのファイルに追加"
    ID_FAVORITE_FILE_REMOVE = 33098,  // "お気に入りのファイルから削除"
    ID_FAVORITE_FILE_FIRST = 33526,  // "お気に入りのファイル"
    ID_INSERT_FILE_ADD_CURRENT = 33366,  // "現ファイルを挿入ファイルに追加"
    ID_FAVORITE_INSERT_FILE_ADD = 32899,  // "お気に入りの挿入ファイルに追加"
    ID_FAVORITE_INSERT_FILE_FIRST = 33562,  // "お気に入りの挿入ファイル"
    ID_FAVORITE_INSERT_FILE_REMOVE = 32900,  // "お気に入りの挿入ファイルから削除"
    ID_DIRECTORY_MRU_FIRST = 33036,  // "MRU directory"
    ID_DIRECTORY_MRU_OPEN_FIRST = 33111,  // "Open from MRU directory"
    ID_FAVORITE_DIRECTORY_OPEN_FIRST = 33598,  // "お気に入りのディレクトリ"
    ID_FILE_OPEN_LAST_SESSION_FILES = 33223,  // "前回終了時ファイルを開く"
    ID_FAVORITE_DIRECTORY_ADD_CURRENT = 33268,  // "カレントディレクトリを追加"
    ID_FAVORITE_DIRECTORY_ADD = 33269,  // "ディレクトリを選択して追加"
    ID_FAVORITE_DIRECTORY_REMOVE = 33281,  // "お気に入りのディレクトリから削除"
    ID_SESSION_SAVE = 33405,  // "開文書群をセッションとして保存"
    ID_SESSION_OPEN = 33406,  // "セッションを開く"
    ID_SESSION_MRU_FIRST = 33407,  // "最近のセッション"
};
// clang-format on

// Each list owns a block of ids that begins at its catalogue row (the first
// entry) and holds one id per entry; the favourite folders' block has no row.
enum : int {
    ID_FILE_MRU_LAST = ID_FILE_MRU_FIRST + 99,
    ID_FAVORITE_FILE_LAST = ID_FAVORITE_FILE_FIRST + 35,
    ID_FAVORITE_INSERT_FILE_LAST = ID_FAVORITE_INSERT_FILE_FIRST + 35,
    ID_DIRECTORY_MRU_LAST = ID_DIRECTORY_MRU_FIRST + 9,
    ID_DIRECTORY_MRU_OPEN_LAST = ID_DIRECTORY_MRU_OPEN_FIRST + 9,
    ID_FAVORITE_DIRECTORY_FIRST = 33391,
    ID_FAVORITE_DIRECTORY_LAST = ID_FAVORITE_DIRECTORY_FIRST + 9,
    ID_FAVORITE_DIRECTORY_OPEN_LAST = ID_FAVORITE_DIRECTORY_OPEN_FIRST + 35,
    ID_SESSION_MRU_LAST = ID_SESSION_MRU_FIRST + 9,
};
