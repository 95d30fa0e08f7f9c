// Command ids: one named constant per row of the command catalogue (the
// WM_COMMAND numbers that menus, key maps, their files, handlers and
// runCommand calls share), then the ids that live outside the catalogue.
// Catalogue rows that share a number share one constant.
#pragma once

// clang-format off
enum ECommandId : int {
    // 1. ファイル系
    ID_FILE_NEW = 57600,  // "新規作成"
    ID_FILE_OPEN = 57601,  // "開く..."
    ID_FILE_CLOSE = 57602,  // "閉じる"
    ID_FILE_SAVE = 57603,  // "上書き保存"
    ID_FILE_SAVE_AS = 57604,  // "名前を付けて保存..."
    ID_FILE_SAVE_ALL = 32808,  // "すべて保存"
    ID_FILE_SAVE_ALL_EXIT = 32829,  // "すべて保存・終了"
    ID_FILE_INSERT_AT_CURSOR = 32898,  // "カーソル位置に挿入"
    ID_FILE_PRINT = 57607,  // "印刷..."
    ID_FILE_PRINT_PREVIEW = 57609,  // "印刷プレビュー"
    ID_FILE_PRINT_SETTINGS = 32893,  // "印刷設定..."
    ID_FILE_PRINT_SETUP = 57606,  // "プリンタの設定..."
    ID_FILE_EXPORT_PDF = 33660,  // "PDF出力..."
    ID_FILE_MRU_FIRST = 33426,  // "最新のファイル"
    ID_FAVORITE_FILE_ADD_CURRENT = 32995,  // "現ファイルを追加"
    ID_FAVORITE_FILE_ADD = 32994,  // "お気に入りのファイルに追加"
    ID_FAVORITE_FILE_REMOVE = 33098,  // "お気に入りのファイルから削除"
    ID_FAVORITE_FILE_FIRST = 33526,  // "お気に入りのファイル"
    ID_INSERT_FILE_ADD_CURRENT = 33366,  // "現ファイルを挿入ファイルに追加"
    ID_FAVORITE_INSERT_FILE_ADD = 32899,  // "お気に入りの挿入ファイルに追加"
    ID_FAVORITE_INSERT_FILE_FIRST = 33562,  // "お気に入りの挿入ファイル"
    ID_FAVORITE_INSERT_FILE_REMOVE = 32900,  // "お気に入りの挿入ファイルから削除"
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
    ID_HIGHLIGHT_STRINGS_SETTINGS = 33635,  // "強調文字列設定"
    ID_FILE_OPEN_IN_NEW_INSTANCE = 33351,  // "別のZunoで開く"
    // 2. カーソル移動系
    ID_CURSOR_LEFT = 32773,  // "カーソル左移動"
    ID_CURSOR_RIGHT = 32772,  // "カーソル右移動"
    ID_CURSOR_UP = 32774,  // "カーソル上移動"
    ID_CURSOR_DOWN = 32775,  // "カーソル下移動"
    ID_NEXT_WORD = 33140,  // "次の単語"
    ID_PREV_WORD = 33142,  // "前の単語"
    ID_LINE_START = 32777,  // "行の先頭に移動"
    ID_LOGICAL_LINE_START = 33230,  // "論理行の先頭に移動"
    ID_DOCUMENT_START = 32779,  // "ドキュメントの先頭に移動"
    ID_LINE_END = 32778,  // "行の最後に移動"
    ID_LOGICAL_LINE_END = 33231,  // "論理行の最後に移動"
    ID_DOCUMENT_END = 32780,  // "ドキュメントの最後に移動"
    ID_PAGE_DOWN = 32782,  // "次のページを表示"
    ID_PAGE_UP = 32781,  // "前のページを表示"
    ID_PAGE_DOWN_EXTEND = 33034,  // "次のページまで選択"
    ID_PAGE_UP_EXTEND = 33035,  // "前のページまで選択"
    ID_GOTO_LINE = 32788,  // "指定行番号・アドレスへジャンプ"
    ID_TAG_JUMP = 32824,  // "タグジャンプ"
    ID_TAGS_JUMP_DEFINITION = 32850,  // "定義・宣言位置へ tags ジャンプ"
    ID_TAGS_JUMP_DEFINITION_ALL_TYPES = 33417,  // "全型の定義・宣言位置へ tags ジャンプ"
    ID_TAGS_JUMP_DECLARATION = 33404,  // "宣言位置へ tags ジャンプ"
    ID_NEXT_DEFINITION = 32852,  // "次の定義位置"
    ID_PREV_DEFINITION = 32853,  // "前の定義位置"
    ID_NEXT_EDIT_POSITION = 33215,  // "次の編集位置"
    ID_PREV_EDIT_POSITION = 33214,  // "前の編集位置"
    ID_MARK_EDIT_LINE = 33216,  // "編集行としてマーク"
    ID_TAG_JUMP_BACK = 32854,  // "タグ・tagsジャンプ、grep 位置へ戻る"
    ID_MATCHING_BRACKET = 33150,  // "対応するカッコに移動"
    ID_PREV_EDITED_LINE = 33422,  // "前の編集行"
    ID_NEXT_EDITED_LINE = 33423,  // "次の編集行"
    ID_BINARY_JUMP_LE_ADDRESS = 33684,  // "LEデータアドレスにジャンプ"
    ID_BINARY_JUMP_BE_ADDRESS = 33686,  // "BEデータアドレスにジャンプ"
    ID_BINARY_JUMP_BACK = 33689,  // "ジャンプ元に戻る"
    ID_HALF_PAGE_DOWN = 33137,  // "半ページダウン"
    ID_HALF_PAGE_UP = 33136,  // "半ページアップ"
    ID_EXPOSE_LINES_AT_TOP = 33138,  // "expose lines at top"
    ID_EXPOSE_LINES_AT_BOTTOM = 33139,  // "expose lines at bottom"
    ID_MARK_POSITION = 33121,  // "現在位置をマーク"
    ID_JUMP_TO_MARK = 33122,  // "マーク位置へジャンプ"
    ID_JUMP_TO_MARKED_LINE = 33262,  // "マーク行へジャンプ..."
    ID_CLEAR_ALL_MARKS = 33263,  // "現文書のマークを全クリア"
    // 3. 選択・クリップボード系
    ID_SELECT_LEFT = 32794,  // "左選択"
    ID_SELECT_RIGHT = 32793,  // "右選択"
    ID_SELECT_UP = 32796,  // "上選択"
    ID_SELECT_DOWN = 32795,  // "下選択"
    ID_SELECT_NEXT_WORD = 33141,  // "次の単語まで選択"
    ID_SELECT_PREV_WORD = 33143,  // "前の単語まで選択"
    ID_SELECT_LINE_START = 32791,  // "行の先頭まで選択"
    ID_SELECT_LINE_END = 32792,  // "行の最後まで選択"
    ID_SELECT_DOCUMENT_START = 32998,  // "ドキュメントの先頭まで選択"
    ID_SELECT_DOCUMENT_END = 32997,  // "ドキュメントの最後まで選択"
    ID_SELECT_ALL = 32798,  // "すべて選択"
    ID_BOX_SELECT_MODE = 33063,  // "BOX選択モード"
    ID_EDIT_CUT = 57635,  // "カット"
    ID_EDIT_COPY = 57634,  // "コピー"
    ID_EDIT_CUT_APPEND = 33081,  // "追加カット"
    ID_EDIT_COPY_APPEND = 33082,  // "追加コピー"
    ID_EDIT_PASTE = 57637,  // "ペースト"
    ID_EDIT_PASTE_QUOTED = 33108,  // "引用ペースト"
    ID_PASTE_REGEX_ESCAPED = 33357,  // "正規表現文字エスケープペースト"
    ID_PASTE_REGEX_PREFIX_MATCH = 33373,  // "正規表現 前方一致としてペースト"
    ID_PASTE_REGEX_PREFIX_NO_MATCH = 33374,  // "正規表現 前方不一致としてペースト"
    ID_PASTE_REGEX_SUFFIX_MATCH = 33375,  // "正規表現 後方一致としてペースト"
    ID_PASTE_REGEX_SUFFIX_NO_MATCH = 33376,  // "正規表現 後方不一致としてペースト"
    ID_COPY_FULL_PATH = 33125,  // "フルパスをクリップボードにコピー"
    ID_COPY_TITLE = 33126,  // "タイトルをクリップボードにコピー"
    ID_BINARY_COPY_HEX = 33691,  // "16進テキストとしてコピー"
    ID_BINARY_COPY_DUMP = 33695,  // "アドレス・データ・テキストをコピー"
    ID_INDENT_SELECTION = 33365,  // "選択範囲をインデント"
    ID_SHIFT_ELEMENT_RIGHT = 33355,  // "引数・セル要素を右シフト"
    ID_SHIFT_ELEMENT_LEFT = 33356,  // "引数・セル要素を左シフト"
    ID_CALC_SUM = 33029,  // "合計"
    ID_CALC_AVERAGE = 32896,  // "平均"
    ID_CALC_STDDEV = 33354,  // "標準偏差"
    ID_CLIPBOARD_HISTORY = 33210,  // "クリップボード履歴"
    ID_ZEN_CODING = 33657,  // "Zen-Coding"
    // 4. 挿入系
    ID_NEWLINE = 33146,  // "改行"
    ID_INSERT_EMPTY_LINE_BEFORE = 32932,  // "直前に空行挿入"
    ID_COPY_CHAR_FROM_LINE_ABOVE = 32816,  // "直前行文字入力"
    ID_COPY_FIELD_FROM_LINE_ABOVE = 33109,  // "直前行フィールド値入力"
    ID_NEXT_LINE_BULLET = 33131,  // "次行：行頭記号・連番生成"
    ID_INSERT_DATE = 33070,  // "今日の日付"
    ID_INSERT_DATE_FORMAT1 = 32825,  // "今日の日付 書式１"
    ID_INSERT_DATE_FORMAT2 = 32869,  // "今日の日付 書式２"
    ID_INSERT_DATE_FORMAT3 = 32870,  // "今日の日付 書式３"
    ID_INSERT_TIME = 32871,  // "現在の時刻"
    ID_INSERT_ENTITY_AMP = 32920,  // "& 記号 \"&amp;\""
    ID_INSERT_ENTITY_GT = 32917,  // "> 記号 \"&gt;\""
    ID_INSERT_ENTITY_LT = 32918,  // "< 記号 \"&lt;\""
    ID_INSERT_ENTITY_QUOT = 32919,  // "ダブルクォート \"&quot;\""
    ID_SHORT_TEXT_1 = 32941,  // "短文１"
    ID_SHORT_TEXT_2 = 32942,  // "短文２"
    ID_SHORT_TEXT_3 = 32943,  // "短文３"
    ID_SHORT_TEXT_4 = 32944,  // "短文４"
    ID_SHORT_TEXT_5 = 32945,  // "短文５"
    ID_SHORT_TEXT_6 = 32946,  // "短文６"
    ID_SHORT_TEXT_7 = 32947,  // "短文７"
    ID_SHORT_TEXT_8 = 32948,  // "短文８"
    ID_SHORT_TEXT_9 = 32949,  // "短文９"
    ID_SHORT_TEXT_10 = 32950,  // "短文10"
    ID_INSERT_FORM_FEED = 33261,  // "改ページ"
    ID_INSERT_CONTROL_CODE = 33133,  // "コントロールコード入力"
    ID_RULED_INSERT_NEXT = 32830,  // "罫線行・列を次挿入"
    ID_RULED_INSERT_PREV = 32861,  // "罫線行・列を前挿入"
    ID_INSERT_AT_LINE_ENDS = 33084,  // "行頭・行末文字列挿入"
    ID_INSERT_CLOSING_TAG = 33283,  // "終了・開始タグ挿入"
    // 5. 削除系
    ID_BACKSPACE = 33134,  // "BackSpace"
    ID_DELETE = 32776,  // "Delete"
    ID_DELETE_WORD_START = 32790,  // "単語先頭から削除"
    ID_DELETE_WORD_END = 32789,  // "単語末尾まで削除"
    ID_DELETE_TO_LINE_START = 33094,  // "行頭まで削除"
    ID_DELETE_TO_LINE_END = 32866,  // "行末まで削除"
    ID_DELETE_LINE = 33135,  // "１行削除"
    ID_DELETE_EMPTY_LINES = 33359,  // "空行削除"
    // 6. 変換系
    ID_CONVERT_TAB_TO_SPACE = 32999,  // "タブ → 半角スペース"
    ID_CONVERT_SPACE_TO_TAB = 33000,  // "半角スペース → タブ"
    ID_CONVERT_WIDE_SPACE_TO_SPACE = 33013,  // "全角スペース → 半角スペース"
    ID_CONVERT_SPACE_TO_WIDE_SPACE = 33014,  // "半角スペース → 全角スペース"
    ID_CONVERT_HALF_KANA_TO_WIDE = 33003,  // "半角カタカナ → 全角カタカナ"
    ID_CONVERT_WIDE_KANA_TO_HALF = 33004,  // "全角カタカナ → 半角カタカナ"
    ID_CONVERT_DIGITS_TO_WIDE = 33007,  // "半角数字 → 全角数字"
    ID_CONVERT_DIGITS_TO_HALF = 33008,  // "全角数字 → 半角数字"
    ID_CONVERT_KATAKANA_TO_HIRAGANA = 33001,  // "カタカナ → ひらがな"
    ID_CONVERT_HIRAGANA_TO_KATAKANA = 33002,  // "ひらがな → カタカナ"
    ID_CONVERT_HALF_TO_WIDE = 33015,  // "半角文字 → 全角文字"
    ID_CONVERT_WIDE_TO_HALF = 33016,  // "全角文字 → 半角文字"
    ID_CONVERT_TO_UPPER = 33009,  // "英小文字 → 英大文字"
    ID_CONVERT_TO_LOWER = 33010,  // "英大文字 → 英小文字"
    ID_CONVERT_HTML_ESCAPE = 33011,  // "< > ＆ → ＆lt; ＆gt; ＆amp;"
    ID_CONVERT_HTML_UNESCAPE = 33012,  // "＆lt; ＆gt; ＆amp; → < > ＆"
    ID_CHANGE_LINE_END_CODE = 33381,  // "改行コード変更"
    ID_CONVERT_LAYOUT_BREAKS = 33219,  // "レイアウト改行 → 改行"
    ID_CONVERT_SJIS_TO_UTF16LE = 33697,  // "SJIS → UTF16LE"
    ID_CONVERT_UTF16LE_TO_SJIS = 33698,  // "UTF16LE → SJIS"
    ID_CONVERT_JIS_TO_UTF16LE = 33701,  // "JIS → UTF16LE"
    ID_CONVERT_UTF16LE_TO_JIS = 33702,  // "UTF16LE → JIS"
    ID_CONVERT_UTF16LE_TO_EUC = 33700,  // "UTF16LE → EUC"
    ID_CONVERT_EUC_TO_UTF16LE = 33699,  // "EUC → UTF16LE"
    ID_CONVERT_UTF16LE_TO_UTF8 = 33704,  // "UTF16LE → UTF8"
    ID_CONVERT_UTF8_TO_UTF16LE = 33703,  // "UTF8 → UTF16LE"
    ID_CONVERT_UTF16LE_TO_UTF16BE = 33706,  // "UTF16LE → UTF16BE"
    ID_CONVERT_UTF16BE_TO_UTF16LE = 33705,  // "UTF16BE → UTF16LE"
    ID_CONVERT_ALNUM_TO_WIDE = 33005,  // "半角英数字 → 全角英数字"
    ID_CONVERT_ALNUM_TO_HALF = 33006,  // "全角英数字 → 半角英数字"
    ID_CONVERT_ROMAJI_TO_KATAKANA = 33023,  // "ローマ字 → カタカナ"
    ID_CONVERT_ROMAJI_TO_HIRAGANA = 33024,  // "ローマ字 → ひらがな"
    // 7. その他の編集
    ID_EDIT_UNDO = 57643,  // "Undo -  元に戻す"
    ID_EDIT_REDO = 57644,  // "Redo -  やり直し"
    ID_ESCAPE = 33144,  // "Escape"
    ID_COMPLETE_BACKWARD = 32814,  // "入力補完 後方参照"
    ID_COMPLETE_UNTYPED = 33425,  // "入力補完（非型参照）"
    ID_COMPLETE_FORWARD = 32835,  // "入力補完 前方参照"
    ID_COMPLETE_STATIC = 32996,  // "静的入力補完"
    ID_ABBREV = 33388,  // "短縮入力（abbrev）"
    ID_ABBREV_EDIT_FILE = 33389,  // "短縮入力ファイル編集"
    ID_CELL_SPLIT = 33654,  // "セル分割"
    ID_CELL_ERASE_BOTTOM_BORDER = 33659,  // "セル下境界線消去"
    ID_CELL_DRAW_BOTTOM_BORDER = 33661,  // "セル下境界線描画"
    ID_CELL_QUOTE = 33666,  // "セルをダブルクォートで囲む"
    ID_CELL_UNQUOTE = 33665,  // "セルクォート囲み消去"
    ID_INCREMENT = 33129,  // "インクリメント"
    ID_RENUMBER = 33377,  // "リナンバー"
    ID_ALIGN_LEFT = 33320,  // "左揃え"
    ID_ALIGN_CENTER = 33321,  // "中央揃え"
    ID_ALIGN_RIGHT = 33322,  // "右揃え"
    ID_REFLOW = 33380,  // "設定行長で整形"
    ID_SHIFT_LEFT = 33147,  // "左シフト"
    ID_SHIFT_RIGHT = 33148,  // "右シフト"
    ID_SORT_ASCENDING = 33221,  // "昇順ソート"
    ID_SORT_DESCENDING = 33222,  // "降順ソート"
    ID_REVERSE_LINES = 33282,  // "行順序反転"
    ID_MULTI_LEVEL_REDO = 33211,  // "マルチレベル redo"
    ID_WORD_EDIT_PREDICTION = 33655,  // "字句（単語）編集予測"
    // 8. 検索系
    ID_FIND = 32797,  // "検索..."
    ID_FIND_NEXT = 32803,  // "前方再検索"
    ID_FIND_PREV = 32804,  // "後方再検索"
    ID_FIND_WORD = 32801,  // "カーソル位置単語検索"
    ID_FIND_WORD_PREV = 32802,  // "カーソル位置単語後方検索"
    ID_FIND_WORD_AT_CURSOR = 32799,  // the word at the caret, forward
    ID_FIND_SELECTED_TEXT = 32800,  // the selected text, forward
    ID_HIGHLIGHT_WORD = 33317,  // "カーソル位置単語強調"
    ID_INCREMENTAL_SEARCH = 33236,  // "インクリメンタルサーチ"
    ID_ROMAJI_SEARCH = 33640,  // "ローマ字検索"
    ID_CLEAR_MATCH_HIGHLIGHT = 33064,  // "マッチ背景色描画解除"
    ID_REPLACE = 1005,  // "置換..."
    ID_GREP = 32860,  // "grep..."
    ID_GREP_FAVORITE_DIRECTORY_REMOVE = 33349,  // "お気に入りのgrepディレクトリから削除"
    ID_GREP_FAVORITE_DIRECTORY_ADD_CURRENT = 33347,  // "カレントディレクトリを追加"
    ID_GREP_FAVORITE_DIRECTORY_ADD = 33348,  // "ディレクトリを選択して追加"
    ID_GREP_FAVORITE_DIRECTORY_FIRST = 33336,  // "grep Favorite directory"
    ID_GREP_MRU_DIRECTORY_FIRST = 33325,  // "grep MRU directory"
    ID_COMPARE = 32868,  // "文書比較"
    ID_COMPARE_TOGGLE = 33324,  // "文書比較・解除"
    ID_COMPARE_PREV_DIFF = 32882,  // "前の一致・不一致行へ"
    ID_COMPARE_NEXT_DIFF = 32881,  // "次の一致・不一致行へ"
    ID_COMPARE_CLEAR = 32872,  // "比較結果をクリア"
    ID_COMPARE_MERGE_FROM_OTHER = 32874,  // "現文書を相手文書に合わせる"
    ID_COMPARE_MERGE_TO_OTHER = 32875,  // "相手文書を現文書に合わせる"
    ID_COMPARE_JUMP_TO_OTHER = 33240,  // "相手文書の対応行にジャンプ"
    ID_COMPARE_CLIPBOARD_LINES = 32878,  // "クリップボードと選択部分を行単位比較"
    ID_COMPARE_CLIPBOARD_CHARS = 32885,  // "クリップボードと選択部分を文字単位比較"
    ID_COMPARE_CHARS = 32873,  // "文字単位比較"
    ID_COMPARE_DROPPED_FILE = 32883,  // "文書比較(&diff)" of a dropped file
    // 9. 表示系
    ID_VIEW_TOOLBAR = 59392,  // "ツールバー"
    ID_VIEW_STATUS_BAR = 59393,  // "ステータスバー"
    ID_VIEW_OUTLINE_BAR = 32811,  // "アウトラインバー"
    ID_VIEW_OUTPUT = 33145,  // "アウトプット表示"
    ID_VIEW_OVERVIEW = 33362,  // "全体イメージ"
    ID_VIEW_CSV_MODE = 33646,  // "CSV表示モード"
    ID_CSV_FIT_CELL_WIDTHS = 33656,  // "セル幅を要素に合わせる"
    ID_CSV_SEPARATOR_COMMA = 33650,  // "半角カンマ（CSV）"
    ID_CSV_SEPARATOR_TAB = 33651,  // "タブ（TSV）"
    ID_CSV_SEPARATOR_USER = 33652,  // "ユーザ定義（DSV）"
    ID_PRESENTATION_MODE = 33682,  // "プレゼンテーションモード"
    ID_WRAP_NONE = 33360,  // "非折り返し"
    ID_WRAP_AT_COLUMN = 33361,  // "設定文字数で折り返し"
    ID_WRAP_AT_WINDOW = 32783,  // "画面右端で折り返し"
    ID_VIEW_LINE_NUMBERS = 33209,  // "行番号"
    ID_VIEW_FONT = 32805,  // "フォント..."
    ID_FONT_LARGER = 33174,  // "フォントを大きく"
    ID_FONT_SMALLER = 33175,  // "フォントを小さく"
    ID_FOLD = 32817,  // "折り畳み"
    ID_FOLD_LEVEL_1 = 33265,  // "折り畳みレベル1"
    ID_FOLD_LEVEL_2 = 33266,  // "折り畳みレベル2"
    ID_FOLD_LEVEL_3 = 33267,  // "折り畳みレベル3"
    ID_FOLD_INDENT_1 = 33369,  // "折り畳みインデント1"
    ID_FOLD_INDENT_2 = 33370,  // "折り畳みインデント2"
    ID_FOLD_INDENT_3 = 33371,  // "折り畳みインデント3"
    ID_UNFOLD = 32818,  // "折り畳み解除"
    ID_UNFOLD_ALL = 33264,  // "折り畳み全解除"
    ID_NEXT_SECTION = 32833,  // Ctrl+PageDown: next heading or difference block
    ID_PREV_SECTION = 32834,  // Ctrl+PageUp: previous heading or difference block
    ID_ALWAYS_ON_TOP = 33312,  // "常に手前に表示"
    ID_HSCROLL_FIT_LONGEST_LINE = 33636,  // "水平スクロールバーを最大行長にあわせる"
    ID_BINARY_SHOW_HEX = 33671,  // "16進数表示"
    ID_BINARY_SHOW_BINARY = 33696,  // "2進数表示"
    ID_BINARY_TEXT_ASCII = 33672,  // "ASCII"
    ID_BINARY_TEXT_SJIS = 33673,  // "SJIS"
    ID_BINARY_TEXT_EUC = 33674,  // "EUC"
    ID_BINARY_TEXT_UTF16LE = 33675,  // "UTF16LE"
    ID_BINARY_TEXT_UTF16BE = 33676,  // "UTF16BE"
    ID_BINARY_TEXT_UTF8 = 33677,  // "UTF8"
    ID_DEFINE_REGISTER = 33649,  // "define登録"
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
    // 12. HTML関係
    ID_VIEW_IN_BROWSER = 32897,  // "HTML文書をブラウザで表示"
    // 13. マクロ・スクリプト
    ID_MACRO_RECORD = 32894,  // "キーボードマクロ記録開始・終了"
    ID_MACRO_PLAY = 32895,  // "キーボードマクロ実行"
    ID_DYNAMIC_MACRO = 33065,  // "ダイナミックマクロ実行"
    ID_MACRO_TO_SCRIPT = 33319,  // "キーボードマクロ→スクリプト変換"
    ID_COMMAND_HISTORY = 33318,  // "コマンド履歴..."
    ID_SCRIPT_RUN_DOCUMENT = 33172,  // "現文書をスクリプトとして実行"
    ID_SCRIPT_RUN_FILE = 33180,  // "スクリプトファイルを指定して実行"
    ID_SCRIPT_PAUSE = 33176,  // "一旦停止"
    ID_SCRIPT_STOP = 33419,  // "実行終了"
    ID_SCRIPT_STEP = 33178,  // "ステップ実行"
    ID_SCRIPT_STEP_IN = 33179,  // "ステップイン実行"
    ID_SCRIPT_STEP_OUT = 33181,  // "関数からリターンするまで実行"
    ID_SCRIPT_RUN_TO_CURSOR = 33182,  // "カーソル行直前まで実行"
    ID_SCRIPT_EVALUATE = 33183,  // "ZunoScript の式として評価"
    ID_SCRIPT_REGISTER = 33185,  // "スクリプト登録"
    ID_SCRIPT_REGISTER_TYPE = 33186,  // "タイプ別スクリプト登録"
    ID_SCRIPT_1 = 33187,  // "スクリプト１"
    ID_SCRIPT_2 = 33188,  // "スクリプト２"
    ID_SCRIPT_3 = 33189,  // "スクリプト３"
    ID_SCRIPT_4 = 33190,  // "スクリプト４"
    ID_SCRIPT_5 = 33191,  // "スクリプト５"
    ID_SCRIPT_6 = 33192,  // "スクリプト６"
    ID_SCRIPT_7 = 33193,  // "スクリプト７"
    ID_SCRIPT_8 = 33194,  // "スクリプト８"
    ID_SCRIPT_9 = 33195,  // "スクリプト９"
    ID_SCRIPT_10 = 33196,  // "スクリプト１０"
    ID_TYPE_SCRIPT_1 = 33197,  // "タイプ別スクリプト１"
    ID_TYPE_SCRIPT_2 = 33198,  // "タイプ別スクリプト２"
    ID_TYPE_SCRIPT_3 = 33199,  // "タイプ別スクリプト３"
    ID_TYPE_SCRIPT_4 = 33200,  // "タイプ別スクリプト４"
    ID_TYPE_SCRIPT_5 = 33201,  // "タイプ別スクリプト５"
    ID_TYPE_SCRIPT_6 = 33202,  // "タイプ別スクリプト６"
    ID_TYPE_SCRIPT_7 = 33203,  // "タイプ別スクリプト７"
    ID_TYPE_SCRIPT_8 = 33204,  // "タイプ別スクリプト８"
    ID_TYPE_SCRIPT_9 = 33205,  // "タイプ別スクリプト９"
    ID_TYPE_SCRIPT_10 = 33206,  // "タイプ別スクリプト１０"
    // 14. exモード関係
    ID_EX_CURSOR_START = 33162,  // "カーソル先頭移動"
    ID_EX_CURSOR_END = 33163,  // "カーソル末尾移動"
    ID_EX_CURSOR_LEFT = 33160,  // "カーソル左移動"
    ID_EX_CURSOR_RIGHT = 33161,  // "カーソル右移動"
    ID_EX_NEXT_WORD = 33228,  // "カーソル次単語移動"
    ID_EX_PREV_WORD = 33229,  // "カーソル前単語移動"
    ID_EX_HISTORY_PREV = 33164,  // "前のコマンド履歴"
    ID_EX_HISTORY_NEXT = 33165,  // "次のコマンド履歴"
    ID_EX_PASTE = 33168,  // "ペースト"
    ID_EX_BACKSPACE = 33166,  // "BackSpace"
    ID_EX_DELETE = 33167,  // "Delete"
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
    // 19. その他
    ID_CUSTOMIZE_KEYS = 33151,  // "キーカスタマイズ..."
    ID_CUSTOMIZE_MENUS = 33246,  // "メニューカスタマイズ..."
    ID_COLOR_SETTINGS = 33047,  // "カラー設定..."
    ID_SETTINGS_DIALOG = 33052,  // "設定ダイアログ..."
    ID_OUTLINE_HEADING_SETTINGS = 33213,  // "アウトライン見出し設定..."
    ID_TYPE_SETTINGS_MANAGER = 33243,  // "タイプ設定管理..."
    ID_EXTENSION_TYPE_SETTINGS = 33123,  // "拡張子 → タイプ 設定..."
    ID_VI_ENABLE = 32815,  // "vi コマンド有効"
    ID_HELP = 33308,  // "ヘルプ"
    ID_DYNAMIC_HELP = 33387,  // "動的ヘルプ"
    ID_APP_ABOUT = 57664,  // "Zunoのバージョン番号..."
    ID_DOCUMENT_INFO = 33678,  // "ドキュメント情報..."
    ID_TAGS_GENERATE = 32849,  // "tags ファイル生成"
    ID_OPEN_IN_DEVSTUDIO = 32857,  // "DevStudio で開く"
    ID_SETTINGS_LOAD = 33072,  // "設定読込..."
    ID_SETTINGS_SAVE = 33071,  // "設定保存..."
    ID_EDIT_RC_FILE = 33390,  // ".zunorc を編集"
    ID_OVERVIEW_SETTINGS = 33314,  // "全体イメージ設定"
    ID_BINARY_VIEW_SETTINGS = 33683,  // "バイナリビュー設定"
    ID_DEVSTUDIO_HELP = 32862,  // "DevStudio Help"
    ID_OUTPUT_BAR_ENABLE = 33217,  // "アウトプットバー"
    ID_OUTPUT_VIEW_ENABLE = 33218,  // "アウトプットビュー"
    ID_OUTPUT_COLOR_SETTINGS = 33255,  // "アウトプットカラー設定"
    ID_OUTPUT_SETTINGS = 33251,  // "アウトプット設定"
    ID_OUTPUT_CLEAR = 33050,  // "アウトプット消去"
    ID_OUTPUT_COPY_TO_NEW_DOCUMENT = 33069,  // "新規文書にコピー"
    ID_VIEW_OUTPUT_BAR = 32812,  // "アウトプットバー"
    ID_REPORT_PROBLEM_PAGE = 33242,  // "Zuno4.x 問題報告ページ"
    ID_BULLETIN_BOARD = 33127,  // "1行掲示板"
    ID_VOTE = 33128,  // "vote"
    ID_ONE_POINT_TIPS = 33220,  // "OnePointTips"
    ID_OPEN_PERCA_PAGE = 33368,  // "ペルカ ページを開く"
    ID_CHECK_NEW_BUILD = 33372,  // "新しいビルドリリース確認"
    ID_AUTO_UPDATE_BUILD = 33386,  // "指定ビルドに自動更新"
};
// clang-format on

// Commands that no catalogue row names: keys of the program's own key table,
// tray-menu and tab-menu items, the framework's direct print and the dropped
// file association.
enum : int {
    ID_CTRL_RIGHT = 32786,
    ID_CTRL_LEFT = 32787,
    ID_CTRL_UP = 32820,
    ID_CTRL_DOWN = 32821,
    ID_CTRL_SHIFT_LEFT = 33032,
    ID_CTRL_SHIFT_RIGHT = 33033,
    ID_HIDE_TABS = 32892,
    ID_TRAY_EXIT = 33087,
    ID_TRAY_NEW_DOCUMENT = 33224,
    ID_TRAY_REOPEN_LAST_SESSION = 33225,
    ID_FILE_PRINT_DIRECT = 57608,
    ID_ASSOCIATE_FILE = 33099,
    ID_INSERT_DROPPED_FILES = 33079,
    // The file-drop menu after a right-button drop on a text view.
    ID_DROPPED_OPEN = 33080,
    ID_DROPPED_OPEN_AS_TEXT = 33257,
    ID_DROPPED_OPEN_BINARY = 33693,
    ID_INSERT_DROPPED_NAMES = 33085,
    ID_INSERT_DROPPED_PATHS = 33086,
    // The text view's drawing benchmark (1000 and 10000 paints, two ids
    // each), a command without an action, and the unindent of the selected
    // lines that Shift+Tab records so that a macro replays it.
    ID_DRAW_BENCHMARK_1000 = 33100,
    ID_DRAW_BENCHMARK_10000 = 33101,
    ID_DRAW_BENCHMARK_10000_B = 33106,
    ID_DRAW_BENCHMARK_1000_B = 33107,
    ID_NO_ACTION = 33241,
    ID_UNINDENT_SELECTION = 33367,
    // The conversions between Japanese byte codes of the fallback context
    // menu (conversion kinds 18-23).
    ID_CONVERT_SJIS_TO_JIS = 33017,
    ID_CONVERT_JIS_TO_SJIS = 33018,
    ID_CONVERT_SJIS_TO_EUC = 33019,
    ID_CONVERT_EUC_TO_SJIS = 33020,
    ID_CONVERT_SJIS_TO_UTF8 = 33021,
    ID_CONVERT_UTF8_TO_SJIS = 33022,
    // Rows of the main frame that only its own key table names: the count
    // entry, closing the main window and a second pair of next and previous
    // window ids.
    ID_COUNT_ENTRY = 33132,
    ID_CLOSE_MAIN_WINDOW = 33252,
    ID_NEXT_WINDOW_ALT = 32807,
    ID_PREV_WINDOW_ALT = 32806,
};

inline constexpr int kCommandIdsOutsideCatalogue[] = {
    ID_CTRL_RIGHT,
    ID_CTRL_LEFT,
    ID_CTRL_UP,
    ID_CTRL_DOWN,
    ID_CTRL_SHIFT_LEFT,
    ID_CTRL_SHIFT_RIGHT,
    ID_HIDE_TABS,
    ID_TRAY_EXIT,
    ID_TRAY_NEW_DOCUMENT,
    ID_TRAY_REOPEN_LAST_SESSION,
    ID_FILE_PRINT_DIRECT,
    ID_ASSOCIATE_FILE,
    ID_COMPARE_DROPPED_FILE,
    ID_INSERT_DROPPED_FILES,
    ID_FIND_WORD_AT_CURSOR,
    ID_FIND_SELECTED_TEXT,
    ID_NEXT_SECTION,
    ID_PREV_SECTION,
    ID_PRINT_TYPE_MAPPINGS,
    ID_DROPPED_OPEN,
    ID_DROPPED_OPEN_AS_TEXT,
    ID_DROPPED_OPEN_BINARY,
    ID_INSERT_DROPPED_NAMES,
    ID_INSERT_DROPPED_PATHS,
    ID_DRAW_BENCHMARK_1000,
    ID_DRAW_BENCHMARK_10000,
    ID_DRAW_BENCHMARK_10000_B,
    ID_DRAW_BENCHMARK_1000_B,
    ID_NO_ACTION,
    ID_UNINDENT_SELECTION,
    ID_CONVERT_SJIS_TO_JIS,
    ID_CONVERT_JIS_TO_SJIS,
    ID_CONVERT_SJIS_TO_EUC,
    ID_CONVERT_EUC_TO_SJIS,
    ID_CONVERT_SJIS_TO_UTF8,
    ID_CONVERT_UTF8_TO_SJIS,
    ID_COUNT_ENTRY,
    ID_CLOSE_MAIN_WINDOW,
    ID_NEXT_WINDOW_ALT,
    ID_PREV_WINDOW_ALT,
};

// Dynamic menus: each list of recent or favourite entries owns a block of
// ids that begins at its catalogue row (the first entry) and holds one id
// per entry.
enum : int {
    ID_FILE_MRU_LAST = ID_FILE_MRU_FIRST + 99,
    ID_FAVORITE_FILE_LAST = ID_FAVORITE_FILE_FIRST + 35,
    ID_FAVORITE_INSERT_FILE_LAST = ID_FAVORITE_INSERT_FILE_FIRST + 35,
    ID_DIRECTORY_MRU_LAST = ID_DIRECTORY_MRU_FIRST + 9,
    ID_DIRECTORY_MRU_OPEN_LAST = ID_DIRECTORY_MRU_OPEN_FIRST + 9,
    ID_FAVORITE_DIRECTORY_FIRST = 33391,
    ID_FAVORITE_DIRECTORY_LAST = ID_FAVORITE_DIRECTORY_FIRST + 9,
    ID_FAVORITE_DIRECTORY_OPEN_LAST = ID_FAVORITE_DIRECTORY_OPEN_FIRST + 35,
    ID_PROJECT_MRU_LAST = ID_PROJECT_MRU_FIRST + 9,
    ID_SESSION_MRU_LAST = ID_SESSION_MRU_FIRST + 9,
    ID_GREP_MRU_DIRECTORY_LAST = ID_GREP_MRU_DIRECTORY_FIRST + 9,
    ID_GREP_FAVORITE_DIRECTORY_LAST = ID_GREP_FAVORITE_DIRECTORY_FIRST + 9,
};

struct SCommandIdRange {
    int first, last;
};
inline constexpr SCommandIdRange kDynamicMenuIdRanges[] = {
    {ID_FILE_MRU_FIRST, ID_FILE_MRU_LAST},
    {ID_FAVORITE_FILE_FIRST, ID_FAVORITE_FILE_LAST},
    {ID_FAVORITE_INSERT_FILE_FIRST, ID_FAVORITE_INSERT_FILE_LAST},
    {ID_DIRECTORY_MRU_FIRST, ID_DIRECTORY_MRU_LAST},
    {ID_DIRECTORY_MRU_OPEN_FIRST, ID_DIRECTORY_MRU_OPEN_LAST},
    {ID_FAVORITE_DIRECTORY_FIRST, ID_FAVORITE_DIRECTORY_LAST},
    {ID_FAVORITE_DIRECTORY_OPEN_FIRST, ID_FAVORITE_DIRECTORY_OPEN_LAST},
    {ID_PROJECT_MRU_FIRST, ID_PROJECT_MRU_LAST},
    {ID_SESSION_MRU_FIRST, ID_SESSION_MRU_LAST},
    {ID_GREP_MRU_DIRECTORY_FIRST, ID_GREP_MRU_DIRECTORY_LAST},
    {ID_GREP_FAVORITE_DIRECTORY_FIRST, ID_GREP_FAVORITE_DIRECTORY_LAST},
};
