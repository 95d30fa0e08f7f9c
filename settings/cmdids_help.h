// Command ids of help and information: help, the version, document information, the
// development environment and the online pages.
// Rows of the command catalogue share their numbers with menus, key maps, their files,
// handlers and runCommand calls; rows that share a number share one constant.
#pragma once

// clang-format off
enum : int {
    // 19. その他
    ID_HELP = 33308,  // "ヘルプ"
    ID_DYNAMIC_HELP = 33387,  // "動的ヘルプ"
    ID_APP_ABOUT = 57664,  // "Zunoのバージョン番号..."
    ID_DOCUMENT_INFO = 33678,  // "ドキュメント情報..."
    ID_OPEN_IN_DEVSTUDIO = 32857,  // "DevStudio で開く"
    ID_DEVSTUDIO_HELP = 32862,  // "DevStudio Help"
    ID_REPORT_PROBLEM_PAGE = 33242,  // "Zuno4.x 問題報告ページ"
    ID_BULLETIN_BOARD = 33127,  // "1行掲示板"
    ID_VOTE = 33128,  // "vote"
    ID_ONE_POINT_TIPS = 33220,  // "OnePointTips"
    ID_OPEN_PERCA_PAGE = 33368,  // "ペルカ ページを開く"
    ID_CHECK_NEW_BUILD = 33372,  // "新しいビルドリリース確認"
    ID_AUTO_UPDATE_BUILD = 33386,  // "指定ビルドに自動更新"
};
// clang-format on
