// Command ids of the settings: key and menu customizing, colours, the settings and
// type dialogs, outline headings, the vi switch, loading and saving settings and the rc file.
// Rows of the command catalogue share their numbers with menus, key maps, their files,
// handlers and runCommand calls; rows that share a number share one constant.
#pragma once

// clang-format off
enum : int {
    // 19. その他
    ID_CUSTOMIZE_KEYS = 33151,  // "キーカスタマイズ..."
    ID_CUSTOMIZE_MENUS = 33246,  // "メニューカスタマイズ..."
    ID_COLOR_SETTINGS = 33047,  // "カラー設定..."
    ID_SETTINGS_DIALOG = 33052,  // "設定ダイアログ..."
    ID_OUTLINE_HEADING_SETTINGS = 33213,  // "アウトライン見出し設定..."
    ID_TYPE_SETTINGS_MANAGER = 33243,  // "タイプ設定管理..."
    ID_EXTENSION_TYPE_SETTINGS = 33123,  // "拡張子 → タイプ 設定..."
    ID_VI_ENABLE = 32815,  // "vi コマンド有効"
    ID_SETTINGS_LOAD = 33072,  // "設定読込..."
    ID_SETTINGS_SAVE = 33071,  // "設定保存..."
    ID_EDIT_RC_FILE = 33390,  // ".zunorc を編集"
    ID_OVERVIEW_SETTINGS = 33314,  // "全体イメージ設定"
    ID_BINARY_VIEW_SETTINGS = 33683,  // "バイナリビュー設定"
};
// clang-format on
