// Command ids of the output bar and output view.
// Rows of the command catalogue share their numbers with menus, key maps, their files,
// handlers and runCommand calls; rows that share a number share one constant.
#pragma once

// clang-format off
enum : int {
    // 19. その他
    ID_OUTPUT_BAR_ENABLE = 33217,  // "アウトプットバー"
    ID_OUTPUT_VIEW_ENABLE = 33218,  // "アウトプットビュー"
    ID_OUTPUT_COLOR_SETTINGS = 33255,  // "アウトプットカラー設定"
    ID_OUTPUT_SETTINGS = 33251,  // "アウトプット設定"
    ID_OUTPUT_CLEAR = 33050,  // "アウトプット消去"
    ID_OUTPUT_COPY_TO_NEW_DOCUMENT = 33069,  // "新規文書にコピー"
    ID_VIEW_OUTPUT_BAR = 32812,  // "アウトプットバー"
};
// clang-format on
