// Command ids of the outline bar.
// Rows of the command catalogue share their numbers with menus, key maps, their files,
// handlers and runCommand calls; rows that share a number share one constant.
#pragma once

// clang-format off
enum : int {
    // 17. アウトラインバー
    ID_OUTLINE_ANALYSE = 33060,  // "アウトライン解析"
    ID_OUTLINE_CLEAR = 33184,  // "アウトライン解析解除"
    ID_OUTLINE_CLOSE = 33073,  // "閉じる"
    ID_OUTLINE_CLOSE_NODE = 33226,  // "ディレクトリ・ファイルを閉じる"
    ID_OUTLINE_FOLD_BELOW_FILES = 33402,  // "ファイル未満ノード折り畳み"
    ID_OUTLINE_FOLD_NODE = 33238,  // "ノード折り畳み"
    ID_OUTLINE_EXPAND_ALL = 33237,  // "ノード全展開"
    ID_OUTLINE_REFRESH = 33027,  // "リフレッシュ"
    ID_OUTLINE_EXPLORER = 33250,  // "explorer"
    ID_OUTLINE_COPY = 33061,  // "解析結果をクリップボードにコピー"
    ID_OUTLINE_OPEN_IN_NEW_INSTANCE = 33353,  // "現文書を別のZunoで開く"
};
// clang-format on
