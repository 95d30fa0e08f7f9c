// Command ids of the project view and the directory view.
// Rows of the command catalogue share their numbers with menus, key maps, their files,
// handlers and runCommand calls; rows that share a number share one constant.
#pragma once

// clang-format off
enum : int {
    // 15. プロジェクトビュー
    ID_PROJECT_NEW = 32836,  // "新規プロジェクト"
    ID_PROJECT_ADD = 32855,  // "プロジェクトに追加"
    ID_PROJECT_REMOVE_MEMBER = 32858,  // "メンバから削除"
    ID_PROJECT_CLOSE = 32856,  // "プロジェクトを閉じる"
    ID_PROJECT_ADD_ITEM = 33102,  // "プロジェクトに追加"
    ID_PROJECT_ADD_CHILDREN = 33256,  // "子アイテムをプロジェクトに追加"
    ID_PROJECT_REMOVE = 33105,  // "プロジェクトから削除"
    ID_PROJECT_MRU_FIRST = 32838,  // "MRU Project"
    ID_PROJECT_PROPERTIES = 33030,  // "プロジェクトプロパティ"
    ID_PROJECT_ADD_MEMBER_DIRECTORY = 33077,  // "メンバディレクトリを追加"
    ID_PROJECT_ADD_MEMBER_FILE = 32837,  // "メンバファイルを追加"
    ID_PROJECT_REFRESH = 33679,  // "リフレッシュ"
    ID_PROJECT_RESTORE_MEMBER = 33076,  // "メンバファイル復元"
    ID_PROJECT_BACKUP_TAG = 33078,  // "世代バックアップ Tag 設定"
    ID_PROJECT_OPEN_FILE = 32859,  // "ファイルを開く"
    ID_REOPEN_AS_TEXT = 33316,  // "テキストファイルとして再オープン"
    ID_PROJECT_TODO_SCAN_ALL = 33668,  // "全メンバをToDoスキャン"
    ID_PROJECT_TODO_SCAN = 33401,  // "ToDoスキャン"
    ID_PROJECT_TODO_SCAN_ITEM = 33403,  // "ToDoスキャン"
    ID_PROJECT_SCAN_ALL_MEMBERS = 33418,  // "全メンバファイルをスキャン"
    ID_PROJECT_COPY_TODO_LISTS = 33421,  // "全てのToDoリストをコピー"
    ID_PROJECT_ADD_INCLUDED = 33680,  // "include先を追加選択"
    ID_PROJECT_ADD_INCLUDERS = 33681,  // "include元を追加選択"
    ID_PROJECT_CLEAR_SELECTION = 33653,  // "選択解除"
    // 16. ディレクトリビュー
    ID_DIRVIEW_OPEN = 33031,  // "Zuno でオープン"
    ID_DIRVIEW_OPEN_AS_TEXT = 33258,  // "テキストとしてオープン"
    ID_DIRVIEW_OPEN_BINARY = 33664,  // "バイナリモードでオープン"
    ID_DIRVIEW_COPY_TO_OTHER = 33234,  // "相手ペインにコピー"
    ID_DIRVIEW_RUN_ASSOCIATED = 33095,  // "関連付アプリで実行・オープン"
    ID_DIRVIEW_MOVE_TO_OTHER = 33235,  // "相手ペインに移動"
    ID_DIRVIEW_COPY_FULL_PATH = 33096,  // "フルパス名をコピー"
    ID_DIRVIEW_COPY_NAME = 33097,  // "ファイル名をコピー"
    ID_DIRVIEW_REFRESH = 33046,  // "リフレッシュ"
    ID_DIRVIEW_SETTINGS = 33315,  // "設定"
    ID_DIRVIEW_OPEN_VIEW = 33364,  // "ディレクトリビューを開く"
};
// clang-format on

// The recent projects' block of ids, one id per entry, from its catalogue
// row.
enum : int {
    ID_PROJECT_MRU_LAST = ID_PROJECT_MRU_FIRST + 9,
};
