// Command ids of printing: print, preview, the print settings, the printer setup and
// the PDF export.
// Rows of the command catalogue share their numbers with menus, key maps, their files,
// handlers and runCommand calls; rows that share a number share one constant.
#pragma once

// clang-format off
enum : int {
    // 1. ファイル系
    ID_FILE_PRINT = 57607,  // "印刷..."
    ID_FILE_PRINT_PREVIEW = 57609,  // "印刷プレビュー"
    ID_FILE_PRINT_SETTINGS = 32893,  // "印刷設定..."
    ID_FILE_PRINT_SETUP = 57606,  // "プリンタの設定..."
    ID_FILE_EXPORT_PDF = 33660,  // "PDF出力..."
};
// clang-format on

// The framework's direct print, which no catalogue row names.
enum : int {
    ID_FILE_PRINT_DIRECT = 57608,
};
