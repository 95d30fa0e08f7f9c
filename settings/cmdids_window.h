// Command ids of windows: the MDI windows and panes, splitting, tiling, the frequent
// windows, the MDI tabs, the main window's own keys and its tray icon's menu.
// Rows of the command catalogue share their numbers with menus, key maps, their files,
// handlers and runCommand calls; rows that share a number share one constant.
#pragma once

// clang-format off
enum : int {
    // 11. ウィンドウ
    ID_WINDOW_NEW = 57648,  // "新しいウィンドウを開く"
    ID_WINDOW_CASCADE = 57650,  // "重ねて表示"
    ID_WINDOW_TILE = 57651,  // "並べて表示"
    ID_WINDOW_MAXIMIZE_VERTICAL = 33048,  // "縦方向に最大化"
    ID_WINDOW_ARRANGE_ICONS = 57649,  // "アイコンの整列"
    ID_SPLIT_COLUMNS = 33260,  // "左右に分割"
    ID_SPLIT_ROWS = 33075,  // "上下に分割"
    ID_NEXT_PANE = 57680,  // "次のペイン"
    ID_PREV_PANE = 57681,  // "前のペイン"
    ID_NEXT_WINDOW = 33253,  // "次のウィンドウ"
    ID_PREV_WINDOW = 33254,  // "前のウィンドウ"
    ID_NEXT_MDI_TAB = 33309,  // "次のMDIタブ"
    ID_PREV_MDI_TAB = 33310,  // "前のMDIタブ"
    ID_FREQUENT_WINDOW_LIST = 33669,  // "頻繁ウィンドウ一覧"
    ID_NEWER_FREQUENT_WINDOW = 33026,  // "新しい頻繁ウィンドウ"
    ID_OLDER_FREQUENT_WINDOW = 33025,  // "古い頻繁ウィンドウ"
    ID_NEW_OUTPUT_VIEW = 33350,  // "新規アウトプットビュー"
    ID_START_PAGE = 33685,  // "スタートページ"
    ID_TILE_TWO_SIDE_BY_SIDE = 33049,  // "２つを左右に並べる"
    ID_TILE_TWO_STACKED = 33169,  // "２つを上下に並べる"
    ID_WINDOW_CLOSE = 33249,  // "ウィンドウを閉じる"
    ID_WINDOW_CLOSE_ALL = 33130,  // "すべて閉じる"
    // 18. MDI Tabs
    ID_TAB_COPY_FULL_PATH = 33294,  // "フルパスをクリップボードにコピー"
    ID_TAB_COPY_TITLE = 33293,  // "タイトルをクリップボードにコピー"
    ID_TAB_CLOSE = 33287,  // "文書を閉じる"
    ID_TAB_CLOSE_SAME_DIRECTORY = 33378,  // "同じディレクトリの文書を全て閉じる"
    ID_TAB_CLOSE_UNDER_DIRECTORY = 33379,  // "このディレクトリ以下の文書を全て閉じる"
    ID_TAB_MOVE_FIRST = 33285,  // "最初に移動"
    ID_TAB_MOVE_LAST = 33286,  // "最後に移動"
    ID_TABS_BOTTOM = 33296,  // "下(bottom)"
    ID_TABS_TOP = 33295,  // "上(top)"
    ID_TAB_SETTINGS = 33313,  // "設定"
    ID_TABS_SORT_BY_TITLE = 33288,  // "タイトルで昇順ソート"
    ID_TABS_SORT_BY_PATH = 33291,  // "フルパスで昇順ソート"
    ID_TABS_HIDE = 33284,  // "MDI Tabs 非表示"
    ID_VIEW_MDI_TABS = 32886,  // "MDI Tabs"
    ID_TAB_OPEN_IN_NEW_INSTANCE = 33352,  // "別のZunoで開く"
    ID_TAB_CLOSE_OTHERS = 33420,  // "他のタブをすべて閉じる"
    ID_TAB_CLOSE_ALL = 33424,  // "タブをすべて閉じる"
    ID_TAB_CLOSE_GREP_VIEWS = 33634,  // "Grep結果ビューをすべて閉じる"
};
// clang-format on

// Commands that no catalogue row names: the tab menu's hide, the tray
// menu, and rows of the main frame that only its own key table names (the
// count entry, closing the main window and a second pair of next and
// previous window ids).
enum : int {
    ID_HIDE_TABS = 32892,
    ID_TRAY_EXIT = 33087,
    ID_TRAY_NEW_DOCUMENT = 33224,
    ID_TRAY_REOPEN_LAST_SESSION = 33225,
    ID_COUNT_ENTRY = 33132,
    ID_CLOSE_MAIN_WINDOW = 33252,
    ID_NEXT_WINDOW_ALT = 32807,
    ID_PREV_WINDOW_ALT = 32806,
};
