// Command ids of the tools: overwrite mode, ruled lines, reading input, code dumps and
// cursor information, defines, generation backups, external commands, encryption, folder
// comparison and tags generation.
// Rows of the command catalogue share their numbers with menus, key maps, their files,
// handlers and runCommand calls; rows that share a number share one constant.
#pragma once

// clang-format off
enum : int {
    // 10. ツール
    ID_TOGGLE_OVERWRITE = 33067,  // "挿入・上書きモード"
    ID_BOX_DRAW_RULED_LINES = 33382,  // "BOX選択領域に罫線描画"
    ID_RULED_LINE_MODE = 32819,  // "罫線モード"
    ID_RULED_LINE_THIN = 32822,  // "細い罫線"
    ID_RULED_LINE_THICK = 32823,  // "太い罫線"
    ID_RULED_DRAW_LEFT = 33152,  // "罫線左描画"
    ID_RULED_DRAW_RIGHT = 33153,  // "罫線右描画"
    ID_RULED_DRAW_UP = 33154,  // "罫線上描画"
    ID_RULED_DRAW_DOWN = 33155,  // "罫線下描画"
    ID_RULED_ERASE_LEFT = 33156,  // "罫線左消去"
    ID_RULED_ERASE_RIGHT = 33157,  // "罫線右消去"
    ID_RULED_ERASE_UP = 33158,  // "罫線上消去"
    ID_RULED_ERASE_DOWN = 33159,  // "罫線下消去"
    ID_RULED_LINE_PROTECT = 33093,  // "編集時：罫線保護"
    ID_READING_INPUT_BEFORE = 32876,  // "直前読み文字入力"
    ID_READING_INPUT_AFTER = 32877,  // "直後読み文字入力"
    ID_CHAR_CODE_DUMP = 33051,  // "文字コードダンプ..."
    ID_SHOW_CURSOR_INFO = 33173,  // "カーソル位置情報表示"
    ID_PRINT_TYPE_MAPPINGS = 33124,  // every type's extensions in the output
    ID_DEFINE_DIALOG = 33323,  // "define ダイアログ"
    ID_BACKUP_MEMBER_FILES = 33074,  // "メンバファイル世代バックアップ"
    ID_BACKUP_MANAGE = 33028,  // "世代バックアップ管理"
    ID_SHOW_LINE_HISTORY = 33068,  // "行最新更新情報表示"
    ID_BACKUP_HISTORY = 33066,  // "世代バックアップ履歴"
    ID_RUN_EXTERNAL_COMMAND = 33083,  // "外部コマンド実行"
    ID_SHOW_SELECTION_INFO = 33171,  // "選択文字列情報表示"
    ID_ENCRYPT = 33244,  // "暗号化"
    ID_DECRYPT = 33245,  // "復号化"
    ID_COMPARE_DIRECTORIES = 33638,  // "ディレクトリ比較"
    // 19. その他
    ID_TAGS_GENERATE = 32849,  // "tags ファイル生成"
};
// clang-format on
