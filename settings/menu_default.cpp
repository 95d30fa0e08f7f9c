// The built-in menu definition.
#include "settings/cmdids_convert.h"
#include "settings/cmdids_cursor.h"
#include "settings/cmdids_edit.h"
#include "settings/cmdids_file.h"
#include "settings/cmdids_help.h"
#include "settings/cmdids_outline.h"
#include "settings/cmdids_output.h"
#include "settings/cmdids_print.h"
#include "settings/cmdids_recent.h"
#include "settings/cmdids_script.h"
#include "settings/cmdids_search.h"
#include "settings/cmdids_select.h"
#include "settings/cmdids_settings.h"
#include "settings/cmdids_tools.h"
#include "settings/cmdids_view.h"
#include "settings/cmdids_views.h"
#include "settings/cmdids_window.h"
#include "settings/menu.h"
#include "settings/menucmdregistry.h"

#include <QtGlobal>

#include <algorithm>
#include <deque>
#include <vector>

namespace {
// clang-format off

const SDefaultMenuEntry kMenu3[] = {  // 再ロード
    {MenuItemCommand, u'R', ID_FILE_RELOAD, nullptr, nullptr},
    {MenuItemCommand, u'A', ID_FILE_RELOAD_AUTO, nullptr, nullptr},
    {MenuItemCommand, u'S', ID_FILE_RELOAD_SJIS, nullptr, nullptr},
    {MenuItemCommand, u'E', ID_FILE_RELOAD_EUC, nullptr, nullptr},
    {MenuItemCommand, u'J', ID_FILE_RELOAD_JIS, nullptr, nullptr},
    {MenuItemCommand, u'U', ID_FILE_RELOAD_UTF16LE, nullptr, nullptr},
    {MenuItemCommand, u'6', ID_FILE_RELOAD_UTF16BE, nullptr, nullptr},
    {MenuItemCommand, u'8', ID_FILE_RELOAD_UTF8, nullptr, nullptr},
    {MenuItemCommand, u'B', ID_FILE_RELOAD_BINARY, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The single ID_FILE_MRU_FIRST row marks where the recent files go, and it has no mnemonic of its
// own. ID_HIGHLIGHT_STRINGS_SETTINGS is also a direct row of kMenu2, and both tables lie in
// top-level popup 0, so a registered command placed after that id is added in both places.
const SDefaultMenuEntry kMenu4[] = {  // 最近のファイル
    {MenuItemCommand, 0, ID_FILE_MRU_FIRST, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'/', ID_HIGHLIGHT_STRINGS_SETTINGS, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The add and remove commands stand before the separator and the list row after it. A registered
// command that follows ID_FAVORITE_FILE_REMOVE therefore lands above the separator, with the
// editing commands. The copies of this menu for the other views hold just the '+' command of the
// three.
const SDefaultMenuEntry kMenu5[] = {  // お気に入りのファイル
    {MenuItemCommand, u'@', ID_FAVORITE_FILE_ADD_CURRENT, nullptr, nullptr},
    {MenuItemCommand, u'+', ID_FAVORITE_FILE_ADD, nullptr, nullptr},
    {MenuItemCommand, u'-', ID_FAVORITE_FILE_REMOVE, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, ID_FAVORITE_FILE_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// These ids occur in no other table, so a registered command that follows one of them appears once
// in the whole definition, whether it asks for popup 0 or for any popup.
const SDefaultMenuEntry kMenu6[] = {  // お気に入りの挿入ファイル
    {MenuItemCommand, u'@', ID_INSERT_FILE_ADD_CURRENT, nullptr, nullptr},
    {MenuItemCommand, u'+', ID_FAVORITE_INSERT_FILE_ADD, nullptr, nullptr},
    {MenuItemCommand, u'-', ID_FAVORITE_INSERT_FILE_REMOVE, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, ID_FAVORITE_INSERT_FILE_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// MenuItemCommand is 0, the same kind as the closing row, so it is the nonzero id alone that keeps
// this row from being read as the end of the level. A command row must never be given id 0.
const SDefaultMenuEntry kMenu7[] = {  // 最近のディレクトリ
    {MenuItemCommand, 0, ID_DIRECTORY_MRU_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The list row here has another id than the one in kMenu7, although both stand for recent
// directories. A registered command that follows ID_DIRECTORY_MRU_FIRST is thus not added here; it
// would have to follow ID_DIRECTORY_MRU_OPEN_FIRST.
const SDefaultMenuEntry kMenu8[] = {  // 最近のディレクトリからオープン
    {MenuItemCommand, 0, ID_DIRECTORY_MRU_OPEN_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Shares its three editing commands with kMenu10 and differs from it in the id of the list row.
// Both lie in popup 0, so a command registered after ID_FAVORITE_DIRECTORY_REMOVE for popup 0
// shows up in both menus.
const SDefaultMenuEntry kMenu9[] = {  // お気に入りのディレクトリ
    {MenuItemCommand, u'@', ID_FAVORITE_DIRECTORY_ADD_CURRENT, nullptr, nullptr},
    {MenuItemCommand, u'+', ID_FAVORITE_DIRECTORY_ADD, nullptr, nullptr},
    {MenuItemCommand, u'-', ID_FAVORITE_DIRECTORY_REMOVE, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, ID_FAVORITE_DIRECTORY_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The last row decides which command the entries of the list carry:
// ID_FAVORITE_DIRECTORY_OPEN_FIRST here, ID_FAVORITE_DIRECTORY_FIRST in kMenu9. Keep the two apart
// when copying rows between the tables.
const SDefaultMenuEntry kMenu10[] = {  // お気に入りのディレクトリからオープン
    {MenuItemCommand, u'@', ID_FAVORITE_DIRECTORY_ADD_CURRENT, nullptr, nullptr},
    {MenuItemCommand, u'+', ID_FAVORITE_DIRECTORY_ADD, nullptr, nullptr},
    {MenuItemCommand, u'-', ID_FAVORITE_DIRECTORY_REMOVE, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, ID_FAVORITE_DIRECTORY_OPEN_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// A level may hold one row, but it still needs the closing row, because the readers get a bare
// pointer and no length.
const SDefaultMenuEntry kMenu11[] = {  // 最近使ったプロジェクト
    {MenuItemCommand, 0, ID_PROJECT_MRU_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Has the same shape as kMenu11. The text the user sees for this popup is not here but in the row
// of kMenu2 that points to it, since a table does not know its own name.
const SDefaultMenuEntry kMenu12[] = {  // 最近のセッション
    {MenuItemCommand, 0, ID_SESSION_MRU_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The ten child tables, kMenu3 to kMenu12, have to be defined above this one, because a row can
// only name an array that is already declared. The numbers run from parent to child while the
// definitions run from child to parent. A popup row has id 0 and carries its text, as a popup has
// no catalogue name to fall back on. The label joins text and mnemonic: "再ロード" with 'R' has no R
// in it and becomes "再ロード(&R)".
const SDefaultMenuEntry kMenu2[] = {  // ファイル
    {MenuItemCommand, u'N', ID_FILE_NEW, nullptr, nullptr},
    {MenuItemCommand, u'O', ID_FILE_OPEN, nullptr, nullptr},
    {MenuItemCommand, u'C', ID_FILE_CLOSE, nullptr, nullptr},
    {MenuItemCommand, u'S', ID_FILE_SAVE, nullptr, nullptr},
    {MenuItemCommand, u'A', ID_FILE_SAVE_AS, nullptr, nullptr},
    {MenuItemCommand, u'L', ID_FILE_SAVE_ALL, nullptr, nullptr},
    {MenuItemCommand, u'Z', ID_FILE_SAVE_ALL_EXIT, nullptr, nullptr},
    {MenuItemCommand, u'I', ID_FILE_INSERT_AT_CURSOR, nullptr, nullptr},
    {MenuItemCommand, u'^', ID_FILE_PREVIOUS, nullptr, nullptr},
    {MenuItemCommand, u'H', ID_FILE_OPEN_LAST_SESSION_FILES, nullptr, nullptr},
    {MenuItemPopup, u'R', 0, kMenu3, u"再ロード"},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'/', ID_HIGHLIGHT_STRINGS_SETTINGS, nullptr, nullptr},
    {MenuItemPopup, u'1', 0, kMenu4, u"最近のファイル"},
    {MenuItemPopup, u'F', 0, kMenu5, u"お気に入りのファイル"},
    {MenuItemPopup, u'K', 0, kMenu6, u"お気に入りの挿入ファイル"},
    {MenuItemPopup, u'W', 0, kMenu7, u"最近のディレクトリ"},
    {MenuItemPopup, u'D', 0, kMenu8, u"最近のディレクトリからオープン"},
    {MenuItemPopup, u'E', 0, kMenu9, u"お気に入りのディレクトリ"},
    {MenuItemPopup, u'M', 0, kMenu10, u"お気に入りのディレクトリからオープン"},
    {MenuItemCommand, u'J', ID_PROJECT_NEW, nullptr, nullptr},
    {MenuItemPopup, u'U', 0, kMenu11, u"最近使ったプロジェクト"},
    {MenuItemCommand, u'8', ID_SESSION_SAVE, nullptr, nullptr},
    {MenuItemCommand, u'9', ID_SESSION_OPEN, nullptr, nullptr},
    {MenuItemPopup, u'0', 0, kMenu12, u"最近のセッション"},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'P', ID_FILE_PRINT, nullptr, nullptr},
    {MenuItemCommand, u'V', ID_FILE_PRINT_PREVIEW, nullptr, nullptr},
    {MenuItemCommand, u'T', ID_FILE_PRINT_SETTINGS, nullptr, nullptr},
    {MenuItemCommand, u'Q', ID_FILE_PRINT_SETUP, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'Y', ID_APP_NEW_INSTANCE, nullptr, nullptr},
    {MenuItemCommand, u'X', ID_APP_EXIT, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Reached through the 'E' row of kMenu13, two levels below the top-level popup. The depth does not
// matter to a registered command: whatever lies under popup 0 counts as popup 0.
const SDefaultMenuEntry kMenu14[] = {  // 特殊ペースト
    {MenuItemCommand, u'E', ID_PASTE_REGEX_ESCAPED, nullptr, nullptr},
    {MenuItemCommand, u'M', ID_PASTE_REGEX_PREFIX_MATCH, nullptr, nullptr},
    {MenuItemCommand, u'N', ID_PASTE_REGEX_PREFIX_NO_MATCH, nullptr, nullptr},
    {MenuItemCommand, u'-', ID_PASTE_REGEX_SUFFIX_MATCH, nullptr, nullptr},
    {MenuItemCommand, u'1', ID_PASTE_REGEX_SUFFIX_NO_MATCH, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// A mnemonic is stored as the exact character given, so the lower-case 'l', 'g', 'q' and 'a' of
// the entity rows are kept as written. The separators split the menu into general input, tags and
// entities, and the one command that works on line ends.
const SDefaultMenuEntry kMenu15[] = {  // 入力
    {MenuItemCommand, u'E', ID_COPY_CHAR_FROM_LINE_ABOVE, nullptr, nullptr},
    {MenuItemCommand, u'I', ID_COPY_FIELD_FROM_LINE_ABOVE, nullptr, nullptr},
    {MenuItemCommand, u'N', ID_NEXT_LINE_BULLET, nullptr, nullptr},
    {MenuItemCommand, u'P', ID_INSERT_FORM_FEED, nullptr, nullptr},
    {MenuItemCommand, u'1', ID_INSERT_DATE_FORMAT1, nullptr, nullptr},
    {MenuItemCommand, u'2', ID_INSERT_DATE_FORMAT2, nullptr, nullptr},
    {MenuItemCommand, u'3', ID_INSERT_DATE_FORMAT3, nullptr, nullptr},
    {MenuItemCommand, u'D', ID_INSERT_DATE, nullptr, nullptr},
    {MenuItemCommand, u'T', ID_INSERT_TIME, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'l', ID_INSERT_ENTITY_LT, nullptr, nullptr},
    {MenuItemCommand, u'g', ID_INSERT_ENTITY_GT, nullptr, nullptr},
    {MenuItemCommand, u'q', ID_INSERT_ENTITY_QUOT, nullptr, nullptr},
    {MenuItemCommand, u'a', ID_INSERT_ENTITY_AMP, nullptr, nullptr},
    {MenuItemCommand, u'K', ID_INSERT_CLOSING_TAG, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'B', ID_INSERT_AT_LINE_ENDS, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The digits follow the numbers of the texts up to 9; the tenth text takes '0', as a mnemonic is a
// single character. Each text has an id and a row of its own, so their order here is the order in
// the menu.
const SDefaultMenuEntry kMenu16[] = {  // 短文入力
    {MenuItemCommand, u'1', ID_SHORT_TEXT_1, nullptr, nullptr},
    {MenuItemCommand, u'2', ID_SHORT_TEXT_2, nullptr, nullptr},
    {MenuItemCommand, u'3', ID_SHORT_TEXT_3, nullptr, nullptr},
    {MenuItemCommand, u'4', ID_SHORT_TEXT_4, nullptr, nullptr},
    {MenuItemCommand, u'5', ID_SHORT_TEXT_5, nullptr, nullptr},
    {MenuItemCommand, u'6', ID_SHORT_TEXT_6, nullptr, nullptr},
    {MenuItemCommand, u'7', ID_SHORT_TEXT_7, nullptr, nullptr},
    {MenuItemCommand, u'8', ID_SHORT_TEXT_8, nullptr, nullptr},
    {MenuItemCommand, u'9', ID_SHORT_TEXT_9, nullptr, nullptr},
    {MenuItemCommand, u'0', ID_SHORT_TEXT_10, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Four separators make five groups. In the group with digits the odd keys convert from UTF-16LE
// and the even ones back to it: '3' goes to JIS and '4' comes from JIS; '9' goes to UTF-16BE and
// '0' comes back. The same rows are repeated in kMenu37 and kMenu39 for the context menus, so a
// change meant for all three has to be made in each of them.
const SDefaultMenuEntry kMenu17[] = {  // 文字変換
    {MenuItemCommand, u'S', ID_CONVERT_TAB_TO_SPACE, nullptr, nullptr},
    {MenuItemCommand, u'T', ID_CONVERT_SPACE_TO_TAB, nullptr, nullptr},
    {MenuItemCommand, u'A', ID_CONVERT_WIDE_SPACE_TO_SPACE, nullptr, nullptr},
    {MenuItemCommand, u'E', ID_CONVERT_SPACE_TO_WIDE_SPACE, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'B', ID_CONVERT_HALF_KANA_TO_WIDE, nullptr, nullptr},
    {MenuItemCommand, u'C', ID_CONVERT_WIDE_KANA_TO_HALF, nullptr, nullptr},
    {MenuItemCommand, u'D', ID_CONVERT_ALNUM_TO_WIDE, nullptr, nullptr},
    {MenuItemCommand, u'F', ID_CONVERT_ALNUM_TO_HALF, nullptr, nullptr},
    {MenuItemCommand, u'Q', ID_CONVERT_DIGITS_TO_WIDE, nullptr, nullptr},
    {MenuItemCommand, u'W', ID_CONVERT_DIGITS_TO_HALF, nullptr, nullptr},
    {MenuItemCommand, u'Z', ID_CONVERT_HALF_TO_WIDE, nullptr, nullptr},
    {MenuItemCommand, u'H', ID_CONVERT_WIDE_TO_HALF, nullptr, nullptr},
    {MenuItemCommand, u'U', ID_CONVERT_TO_UPPER, nullptr, nullptr},
    {MenuItemCommand, u'L', ID_CONVERT_TO_LOWER, nullptr, nullptr},
    {MenuItemCommand, u'R', ID_CONVERT_KATAKANA_TO_HIRAGANA, nullptr, nullptr},
    {MenuItemCommand, u'K', ID_CONVERT_HIRAGANA_TO_KATAKANA, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u';', ID_CONVERT_ROMAJI_TO_KATAKANA, nullptr, nullptr},
    {MenuItemCommand, u':', ID_CONVERT_ROMAJI_TO_HIRAGANA, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'1', ID_CONVERT_UTF16LE_TO_SJIS, nullptr, nullptr},
    {MenuItemCommand, u'2', ID_CONVERT_SJIS_TO_UTF16LE, nullptr, nullptr},
    {MenuItemCommand, u'3', ID_CONVERT_UTF16LE_TO_JIS, nullptr, nullptr},
    {MenuItemCommand, u'4', ID_CONVERT_JIS_TO_UTF16LE, nullptr, nullptr},
    {MenuItemCommand, u'5', ID_CONVERT_UTF16LE_TO_EUC, nullptr, nullptr},
    {MenuItemCommand, u'6', ID_CONVERT_EUC_TO_UTF16LE, nullptr, nullptr},
    {MenuItemCommand, u'7', ID_CONVERT_UTF16LE_TO_UTF8, nullptr, nullptr},
    {MenuItemCommand, u'8', ID_CONVERT_UTF8_TO_UTF16LE, nullptr, nullptr},
    {MenuItemCommand, u'9', ID_CONVERT_UTF16LE_TO_UTF16BE, nullptr, nullptr},
    {MenuItemCommand, u'0', ID_CONVERT_UTF16BE_TO_UTF16LE, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'M', ID_CONVERT_HTML_ESCAPE, nullptr, nullptr},
    {MenuItemCommand, u'N', ID_CONVERT_HTML_UNESCAPE, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// These commands are in this table alone; the context menus for text offer conversion and
// calculation but not the ordering of lines.
const SDefaultMenuEntry kMenu18[] = {  // 行順序
    {MenuItemCommand, u'S', ID_SORT_ASCENDING, nullptr, nullptr},
    {MenuItemCommand, u'D', ID_SORT_DESCENDING, nullptr, nullptr},
    {MenuItemCommand, u'R', ID_REVERSE_LINES, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The mnemonics need to be unique only within one level. 'R' is used here for right alignment
// while the neighbouring kMenu18 uses it for reversing lines.
const SDefaultMenuEntry kMenu19[] = {  // 文章整形
    {MenuItemCommand, u'L', ID_ALIGN_LEFT, nullptr, nullptr},
    {MenuItemCommand, u'C', ID_ALIGN_CENTER, nullptr, nullptr},
    {MenuItemCommand, u'R', ID_ALIGN_RIGHT, nullptr, nullptr},
    {MenuItemCommand, u'A', ID_REFLOW, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// A popup of one command, which leaves a place for registered ones: a command that follows
// ID_DELETE_EMPTY_LINES joins it in this popup instead of lengthening the edit menu itself.
const SDefaultMenuEntry kMenu20[] = {  // 空行
    {MenuItemCommand, u'D', ID_DELETE_EMPTY_LINES, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// kMenu40 repeats these rows for the selection context menu. A command registered after
// ID_CALC_SUM for popup 0 is added here and not there; with a negative popup index it is added to
// both.
const SDefaultMenuEntry kMenu21[] = {  // 計算
    {MenuItemCommand, u'S', ID_CALC_SUM, nullptr, nullptr},
    {MenuItemCommand, u'A', ID_CALC_AVERAGE, nullptr, nullptr},
    {MenuItemCommand, u'D', ID_CALC_STDDEV, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Popups stand among the commands at the place where they are shown, as the order of the rows is
// the order of the menu. A mnemonic belongs to the row and not to the command:
// ID_CELL_ERASE_BOTTOM_BORDER has a backslash here and 'B' in kMenu38, while ID_CELL_QUOTE has '2'
// in both. The character u'\\' is one backslash.
const SDefaultMenuEntry kMenu13[] = {  // 編集
    {MenuItemCommand, u'U', ID_EDIT_UNDO, nullptr, nullptr},
    {MenuItemCommand, u'R', ID_EDIT_REDO, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'T', ID_EDIT_CUT, nullptr, nullptr},
    {MenuItemCommand, u'C', ID_EDIT_COPY, nullptr, nullptr},
    {MenuItemCommand, u'K', ID_EDIT_CUT_APPEND, nullptr, nullptr},
    {MenuItemCommand, u'Y', ID_EDIT_COPY_APPEND, nullptr, nullptr},
    {MenuItemCommand, u'P', ID_EDIT_PASTE, nullptr, nullptr},
    {MenuItemCommand, u'Q', ID_EDIT_PASTE_QUOTED, nullptr, nullptr},
    {MenuItemPopup, u'E', 0, kMenu14, u"特殊ペースト"},
    {MenuItemCommand, u'H', ID_CLIPBOARD_HISTORY, nullptr, nullptr},
    {MenuItemCommand, u'A', ID_SELECT_ALL, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemPopup, u'I', 0, kMenu15, u"入力"},
    {MenuItemPopup, u'S', 0, kMenu16, u"短文入力"},
    {MenuItemPopup, u'X', 0, kMenu17, u"文字変換"},
    {MenuItemPopup, u'O', 0, kMenu18, u"行順序"},
    {MenuItemPopup, u'F', 0, kMenu19, u"文章整形"},
    {MenuItemPopup, u'N', 0, kMenu20, u"空行"},
    {MenuItemPopup, u'@', 0, kMenu21, u"計算"},
    {MenuItemCommand, u'G', ID_CHANGE_LINE_END_CODE, nullptr, nullptr},
    {MenuItemCommand, u'L', ID_CONVERT_LAYOUT_BREAKS, nullptr, nullptr},
    {MenuItemCommand, u'3', ID_INCREMENT, nullptr, nullptr},
    {MenuItemCommand, u'M', ID_RENUMBER, nullptr, nullptr},
    {MenuItemCommand, u'Z', ID_ZEN_CODING, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'D', ID_CELL_SPLIT, nullptr, nullptr},
    {MenuItemCommand, u'\\', ID_CELL_ERASE_BOTTOM_BORDER, nullptr, nullptr},
    {MenuItemCommand, u'^', ID_CELL_DRAW_BOTTOM_BORDER, nullptr, nullptr},
    {MenuItemCommand, u'2', ID_CELL_QUOTE, nullptr, nullptr},
    {MenuItemCommand, u'1', ID_CELL_UNQUOTE, nullptr, nullptr},
    {MenuItemCommand, u'<', ID_SHIFT_ELEMENT_LEFT, nullptr, nullptr},
    {MenuItemCommand, u'>', ID_SHIFT_ELEMENT_RIGHT, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// This list row has an id of its own, apart from ID_DIRECTORY_MRU_FIRST of kMenu7, so commands
// registered for one list of directories do not turn up in the other.
const SDefaultMenuEntry kMenu23[] = {  // 最近のgrepディレクトリからgrep
    {MenuItemCommand, 0, ID_GREP_MRU_DIRECTORY_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Laid out as kMenu9 is, but with ids that belong to grep throughout, the add and remove commands
// included. Nothing registered after the plain favourite-directory commands reaches this menu.
const SDefaultMenuEntry kMenu24[] = {  // お気に入りのgrepディレクトリからgrep
    {MenuItemCommand, u'@', ID_GREP_FAVORITE_DIRECTORY_ADD_CURRENT, nullptr, nullptr},
    {MenuItemCommand, u'+', ID_GREP_FAVORITE_DIRECTORY_ADD, nullptr, nullptr},
    {MenuItemCommand, u'-', ID_GREP_FAVORITE_DIRECTORY_REMOVE, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, ID_GREP_FAVORITE_DIRECTORY_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// ID_GREP is a frequent anchor: it is also in kMenu38, kMenu71, kMenu90, kMenu108 and kMenu115. A
// command registered after it without a popup index is therefore placed six times, and one
// registered for popup 0 is placed here alone.
const SDefaultMenuEntry kMenu22[] = {  // 検索
    {MenuItemCommand, u'F', ID_FIND, nullptr, nullptr},
    {MenuItemCommand, u'P', ID_FIND_NEXT, nullptr, nullptr},
    {MenuItemCommand, u'B', ID_FIND_PREV, nullptr, nullptr},
    {MenuItemCommand, u'W', ID_FIND_WORD, nullptr, nullptr},
    {MenuItemCommand, u'H', ID_HIGHLIGHT_WORD, nullptr, nullptr},
    {MenuItemCommand, u'/', ID_INCREMENTAL_SEARCH, nullptr, nullptr},
    {MenuItemCommand, u'J', ID_ROMAJI_SEARCH, nullptr, nullptr},
    {MenuItemCommand, u'T', ID_CLEAR_MATCH_HIGHLIGHT, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'R', ID_REPLACE, nullptr, nullptr},
    {MenuItemCommand, u'e', ID_GREP, nullptr, nullptr},
    {MenuItemPopup, u'K', 0, kMenu23, u"最近のgrepディレクトリからgrep"},
    {MenuItemPopup, u'O', 0, kMenu24, u"お気に入りのgrepディレクトリからgrep"},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'G', ID_GOTO_LINE, nullptr, nullptr},
    {MenuItemCommand, u'M', ID_TAG_JUMP, nullptr, nullptr},
    {MenuItemCommand, u']', ID_TAGS_JUMP_DEFINITION, nullptr, nullptr},
    {MenuItemCommand, u'\\', ID_TAGS_JUMP_DEFINITION_ALL_TYPES, nullptr, nullptr},
    {MenuItemCommand, u'D', ID_TAGS_JUMP_DECLARATION, nullptr, nullptr},
    {MenuItemCommand, u'^', ID_PREV_DEFINITION, nullptr, nullptr},
    {MenuItemCommand, u'\\', ID_NEXT_DEFINITION, nullptr, nullptr},
    {MenuItemCommand, u'[', ID_TAG_JUMP_BACK, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'A', ID_MARK_POSITION, nullptr, nullptr},
    {MenuItemCommand, u'U', ID_JUMP_TO_MARK, nullptr, nullptr},
    {MenuItemCommand, u'V', ID_JUMP_TO_MARKED_LINE, nullptr, nullptr},
    {MenuItemCommand, u'Z', ID_CLEAR_ALL_MARKS, nullptr, nullptr},
    {MenuItemCommand, u'1', ID_PREV_EDIT_POSITION, nullptr, nullptr},
    {MenuItemCommand, u'2', ID_NEXT_EDIT_POSITION, nullptr, nullptr},
    {MenuItemCommand, u'0', ID_MARK_EDIT_LINE, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The two merge commands recur in both text context menus with the same keys, '<' and '>'. The
// clipboard comparison by characters has 'I' here but 'H' in kMenu38, where 'I' is taken by the
// selection information.
const SDefaultMenuEntry kMenu25[] = {  // 文書比較
    {MenuItemCommand, u'd', ID_COMPARE, nullptr, nullptr},
    {MenuItemCommand, u'L', ID_COMPARE_CLIPBOARD_LINES, nullptr, nullptr},
    {MenuItemCommand, u'I', ID_COMPARE_CLIPBOARD_CHARS, nullptr, nullptr},
    {MenuItemCommand, u'K', ID_COMPARE_PREV_DIFF, nullptr, nullptr},
    {MenuItemCommand, u'J', ID_COMPARE_NEXT_DIFF, nullptr, nullptr},
    {MenuItemCommand, u'>', ID_COMPARE_MERGE_FROM_OTHER, nullptr, nullptr},
    {MenuItemCommand, u'<', ID_COMPARE_MERGE_TO_OTHER, nullptr, nullptr},
    {MenuItemCommand, u'C', ID_COMPARE_JUMP_TO_OTHER, nullptr, nullptr},
    {MenuItemCommand, u'X', ID_COMPARE_CLEAR, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Joins the sorting and the position of the tabs in one popup. The context menu of the tabs
// spreads the same four commands over two levels: sorting directly in kMenu116, position in
// kMenu117.
const SDefaultMenuEntry kMenu27[] = {  // MDI Tabs
    {MenuItemCommand, u'A', ID_TABS_SORT_BY_PATH, nullptr, nullptr},
    {MenuItemCommand, u'S', ID_TABS_SORT_BY_TITLE, nullptr, nullptr},
    {MenuItemCommand, u't', ID_TABS_TOP, nullptr, nullptr},
    {MenuItemCommand, u'b', ID_TABS_BOTTOM, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The '@' in the name of this popup is also its mnemonic. As the character occurs in the text, the
// label gets the mark in place, "セル区切り文字&@CSVモード", and nothing is appended.
const SDefaultMenuEntry kMenu28[] = {  // セル区切り文字@CSVモード
    {MenuItemCommand, u'C', ID_CSV_SEPARATOR_COMMA, nullptr, nullptr},
    {MenuItemCommand, u'T', ID_CSV_SEPARATOR_TAB, nullptr, nullptr},
    {MenuItemCommand, u'D', ID_CSV_SEPARATOR_USER, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Three alternatives with an id each. The table holds no state; nothing in it tells which mode is
// in force.
const SDefaultMenuEntry kMenu29[] = {  // 折り返しモード
    {MenuItemCommand, u'N', ID_WRAP_NONE, nullptr, nullptr},
    {MenuItemCommand, u'C', ID_WRAP_AT_COLUMN, nullptr, nullptr},
    {MenuItemCommand, u'W', ID_WRAP_AT_WINDOW, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The ids differ from ID_FOLD_LEVEL_1 to ID_FOLD_LEVEL_3 in the parent menu, although both sets
// use the keys '1' to '3'. The keys do not clash, as the two sets are on different levels.
const SDefaultMenuEntry kMenu30[] = {  // インデントで折り畳み
    {MenuItemCommand, u'1', ID_FOLD_INDENT_1, nullptr, nullptr},
    {MenuItemCommand, u'2', ID_FOLD_INDENT_2, nullptr, nullptr},
    {MenuItemCommand, u'3', ID_FOLD_INDENT_3, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The popup "MDI Tabs" with 'D' shows the other way to mark a mnemonic: D occurs in the text, so
// the label is "M&DI Tabs" and not "MDI Tabs(&D)". ID_ALWAYS_ON_TOP has 0, which is the default of
// an item without a mnemonic. The popup for folding by indent stands among the folding commands,
// between two separators, so commands that follow ID_FOLD_LEVEL_3 come before it.
const SDefaultMenuEntry kMenu26[] = {  // 表示
    {MenuItemCommand, u'T', ID_VIEW_TOOLBAR, nullptr, nullptr},
    {MenuItemCommand, u'S', ID_VIEW_STATUS_BAR, nullptr, nullptr},
    {MenuItemCommand, u'O', ID_VIEW_OUTLINE_BAR, nullptr, nullptr},
    {MenuItemCommand, u'P', ID_VIEW_OUTPUT_BAR, nullptr, nullptr},
    {MenuItemCommand, u'M', ID_VIEW_MDI_TABS, nullptr, nullptr},
    {MenuItemPopup, u'D', 0, kMenu27, u"MDI Tabs"},
    {MenuItemCommand, u'I', ID_VIEW_OVERVIEW, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'V', ID_VIEW_CSV_MODE, nullptr, nullptr},
    {MenuItemCommand, u'R', ID_CSV_FIT_CELL_WIDTHS, nullptr, nullptr},
    {MenuItemPopup, u'@', 0, kMenu28, u"セル区切り文字@CSVモード"},
    {MenuItemPopup, u'W', 0, kMenu29, u"折り返しモード"},
    {MenuItemCommand, u'H', ID_HSCROLL_FIT_LONGEST_LINE, nullptr, nullptr},
    {MenuItemCommand, u'N', ID_VIEW_LINE_NUMBERS, nullptr, nullptr},
    {MenuItemCommand, 0, ID_ALWAYS_ON_TOP, nullptr, nullptr},
    {MenuItemCommand, u'G', ID_DEFINE_REGISTER, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'C', ID_FOLD, nullptr, nullptr},
    {MenuItemCommand, u'1', ID_FOLD_LEVEL_1, nullptr, nullptr},
    {MenuItemCommand, u'2', ID_FOLD_LEVEL_2, nullptr, nullptr},
    {MenuItemCommand, u'3', ID_FOLD_LEVEL_3, nullptr, nullptr},
    {MenuItemPopup, u'A', 0, kMenu30, u"インデントで折り畳み"},
    {MenuItemCommand, u'E', ID_UNFOLD, nullptr, nullptr},
    {MenuItemCommand, u'0', ID_UNFOLD_ALL, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'F', ID_VIEW_FONT, nullptr, nullptr},
    {MenuItemCommand, u'B', ID_FONT_LARGER, nullptr, nullptr},
    {MenuItemCommand, u'Z', ID_FONT_SMALLER, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Longer than the window menus of the other views: it adds new windows, splitting, the output and
// closing the single window. It has no ID_FILE_PREVIOUS, which for this view is in the file menu,
// while kMenu56, kMenu73, kMenu92 and kMenu129 carry that command themselves.
const SDefaultMenuEntry kMenu31[] = {  // ウィンドウ
    {MenuItemCommand, u'N', ID_WINDOW_NEW, nullptr, nullptr},
    {MenuItemCommand, u'A', ID_FILE_OPEN_IN_NEW_INSTANCE, nullptr, nullptr},
    {MenuItemCommand, u'C', ID_WINDOW_CASCADE, nullptr, nullptr},
    {MenuItemCommand, u'T', ID_WINDOW_TILE, nullptr, nullptr},
    {MenuItemCommand, u'Z', ID_TILE_TWO_SIDE_BY_SIDE, nullptr, nullptr},
    {MenuItemCommand, u'H', ID_TILE_TWO_STACKED, nullptr, nullptr},
    {MenuItemCommand, u'S', ID_WINDOW_ARRANGE_ICONS, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'D', ID_WINDOW_MAXIMIZE_VERTICAL, nullptr, nullptr},
    {MenuItemCommand, u'V', ID_SPLIT_ROWS, nullptr, nullptr},
    {MenuItemCommand, u'Z', ID_SPLIT_COLUMNS, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'W', ID_FREQUENT_WINDOW_LIST, nullptr, nullptr},
    {MenuItemCommand, u'F', ID_NEWER_FREQUENT_WINDOW, nullptr, nullptr},
    {MenuItemCommand, u'B', ID_OLDER_FREQUENT_WINDOW, nullptr, nullptr},
    {MenuItemCommand, u'O', ID_VIEW_OUTPUT, nullptr, nullptr},
    {MenuItemCommand, u'U', ID_NEW_OUTPUT_VIEW, nullptr, nullptr},
    {MenuItemCommand, u'0', ID_START_PAGE, nullptr, nullptr},
    {MenuItemCommand, u'X', ID_WINDOW_CLOSE, nullptr, nullptr},
    {MenuItemCommand, u'L', ID_WINDOW_CLOSE_ALL, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Three rows here are the only commands in the built-in tables with a text of their own; it is
// shown in place of the catalogue name. For "暗号化..." with '[' the mark goes before the dots:
// "暗号化(&[)...". A change of the catalogue name does not reach these rows.
const SDefaultMenuEntry kMenu32[] = {  // ツール
    {MenuItemCommand, u'a', ID_COMPLETE_STATIC, nullptr, nullptr},
    {MenuItemCommand, u'd', ID_COMPLETE_BACKWARD, nullptr, nullptr},
    {MenuItemCommand, u'@', ID_COMPLETE_UNTYPED, nullptr, nullptr},
    {MenuItemCommand, u'v', ID_ABBREV, nullptr, nullptr},
    {MenuItemCommand, u'W', ID_ABBREV_EDIT_FILE, nullptr, nullptr},
    {MenuItemCommand, 0, ID_READING_INPUT_BEFORE, nullptr, nullptr},
    {MenuItemCommand, 0, ID_READING_INPUT_AFTER, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'B', ID_BOX_SELECT_MODE, nullptr, nullptr},
    {MenuItemCommand, u'X', ID_BOX_DRAW_RULED_LINES, nullptr, nullptr},
    {MenuItemCommand, u'K', ID_RULED_LINE_MODE, nullptr, nullptr},
    {MenuItemCommand, u'T', ID_RULED_LINE_THIN, nullptr, nullptr},
    {MenuItemCommand, u'F', ID_RULED_LINE_THICK, nullptr, nullptr},
    {MenuItemCommand, 0, ID_RULED_LINE_PROTECT, nullptr, nullptr},
    {MenuItemCommand, u'U', ID_RULED_INSERT_NEXT, nullptr, u"ﾚｺｰﾄﾞ追加"},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'G', ID_BACKUP_MEMBER_FILES, nullptr, nullptr},
    {MenuItemCommand, u'L', ID_BACKUP_MANAGE, nullptr, nullptr},
    {MenuItemCommand, u'N', ID_SHOW_LINE_HISTORY, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'E', ID_RUN_EXTERNAL_COMMAND, nullptr, nullptr},
    {MenuItemCommand, u'O', ID_CHAR_CODE_DUMP, nullptr, nullptr},
    {MenuItemCommand, u'I', ID_SHOW_SELECTION_INFO, nullptr, nullptr},
    {MenuItemCommand, u'C', ID_SHOW_CURSOR_INFO, nullptr, nullptr},
    {MenuItemCommand, u'#', ID_DEFINE_DIALOG, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'[', ID_ENCRYPT, nullptr, u"暗号化..."},
    {MenuItemCommand, u']', ID_DECRYPT, nullptr, u"復号化..."},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'R', ID_MACRO_RECORD, nullptr, nullptr},
    {MenuItemCommand, u'P', ID_MACRO_PLAY, nullptr, nullptr},
    {MenuItemCommand, u'S', ID_MACRO_TO_SCRIPT, nullptr, nullptr},
    {MenuItemCommand, u'M', ID_DYNAMIC_MACRO, nullptr, nullptr},
    {MenuItemCommand, u'H', ID_COMMAND_HISTORY, nullptr, nullptr},
    {MenuItemCommand, u'J', ID_WORD_EDIT_PREDICTION, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Each script slot is a row with its own id, unlike the recent lists, where one row stands for the
// list. The slots have no mnemonic. The second group, ID_TYPE_SCRIPT_1 to ID_TYPE_SCRIPT_10, is in
// no other table, so a command registered after one of those ids for another popup is never
// placed.
const SDefaultMenuEntry kMenu33[] = {  // スクリプト
    {MenuItemCommand, u'X', ID_SCRIPT_RUN_DOCUMENT, nullptr, nullptr},
    {MenuItemCommand, u'F', ID_SCRIPT_RUN_FILE, nullptr, nullptr},
    {MenuItemCommand, u'B', ID_SCRIPT_PAUSE, nullptr, nullptr},
    {MenuItemCommand, u'Z', ID_SCRIPT_STOP, nullptr, nullptr},
    {MenuItemCommand, u'I', ID_SCRIPT_STEP_IN, nullptr, nullptr},
    {MenuItemCommand, u'O', ID_SCRIPT_STEP, nullptr, nullptr},
    {MenuItemCommand, u'R', ID_SCRIPT_STEP_OUT, nullptr, nullptr},
    {MenuItemCommand, u'C', ID_SCRIPT_RUN_TO_CURSOR, nullptr, nullptr},
    {MenuItemCommand, u'V', ID_SCRIPT_EVALUATE, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'G', ID_SCRIPT_REGISTER, nullptr, nullptr},
    {MenuItemCommand, u'T', ID_SCRIPT_REGISTER_TYPE, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, ID_SCRIPT_1, nullptr, nullptr},
    {MenuItemCommand, 0, ID_SCRIPT_2, nullptr, nullptr},
    {MenuItemCommand, 0, ID_SCRIPT_3, nullptr, nullptr},
    {MenuItemCommand, 0, ID_SCRIPT_4, nullptr, nullptr},
    {MenuItemCommand, 0, ID_SCRIPT_5, nullptr, nullptr},
    {MenuItemCommand, 0, ID_SCRIPT_6, nullptr, nullptr},
    {MenuItemCommand, 0, ID_SCRIPT_7, nullptr, nullptr},
    {MenuItemCommand, 0, ID_SCRIPT_8, nullptr, nullptr},
    {MenuItemCommand, 0, ID_SCRIPT_9, nullptr, nullptr},
    {MenuItemCommand, 0, ID_SCRIPT_10, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, ID_TYPE_SCRIPT_1, nullptr, nullptr},
    {MenuItemCommand, 0, ID_TYPE_SCRIPT_2, nullptr, nullptr},
    {MenuItemCommand, 0, ID_TYPE_SCRIPT_3, nullptr, nullptr},
    {MenuItemCommand, 0, ID_TYPE_SCRIPT_4, nullptr, nullptr},
    {MenuItemCommand, 0, ID_TYPE_SCRIPT_5, nullptr, nullptr},
    {MenuItemCommand, 0, ID_TYPE_SCRIPT_6, nullptr, nullptr},
    {MenuItemCommand, 0, ID_TYPE_SCRIPT_7, nullptr, nullptr},
    {MenuItemCommand, 0, ID_TYPE_SCRIPT_8, nullptr, nullptr},
    {MenuItemCommand, 0, ID_TYPE_SCRIPT_9, nullptr, nullptr},
    {MenuItemCommand, 0, ID_TYPE_SCRIPT_10, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The full settings menu. Compared with the copies for the other views it adds the colours, the
// outline headings and the settings by extension. The first two are in the first group, so a
// command registered after ID_CUSTOMIZE_MENUS comes before the outline headings here, but right
// before the separator in the others.
const SDefaultMenuEntry kMenu34[] = {  // 設定
    {MenuItemCommand, u'S', ID_SETTINGS_DIALOG, nullptr, nullptr},
    {MenuItemCommand, u'C', ID_COLOR_SETTINGS, nullptr, nullptr},
    {MenuItemCommand, u'K', ID_CUSTOMIZE_KEYS, nullptr, nullptr},
    {MenuItemCommand, u'M', ID_CUSTOMIZE_MENUS, nullptr, nullptr},
    {MenuItemCommand, u'H', ID_OUTLINE_HEADING_SETTINGS, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'Y', ID_TYPE_SETTINGS_MANAGER, nullptr, nullptr},
    {MenuItemCommand, u'T', ID_EXTENSION_TYPE_SETTINGS, nullptr, nullptr},
    {MenuItemCommand, u'R', ID_SETTINGS_LOAD, nullptr, nullptr},
    {MenuItemCommand, u'B', ID_SETTINGS_SAVE, nullptr, nullptr},
    {MenuItemCommand, u'.', ID_EDIT_RC_FILE, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'1', ID_OUTPUT_VIEW_ENABLE, nullptr, nullptr},
    {MenuItemCommand, u'2', ID_OUTPUT_BAR_ENABLE, nullptr, nullptr},
    {MenuItemCommand, u'9', ID_OUTPUT_COLOR_SETTINGS, nullptr, nullptr},
    {MenuItemCommand, u'0', ID_OUTPUT_SETTINGS, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'i', ID_VI_ENABLE, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Adds document information, the browser and ID_OPEN_PERCA_PAGE to the nine rows that kMenu58,
// kMenu77, kMenu96, kMenu114 and kMenu131 share. New help commands meant for every view have to go
// into all six tables, or be registered without a popup index.
const SDefaultMenuEntry kMenu35[] = {  // その他
    {MenuItemCommand, u'P', ID_DOCUMENT_INFO, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'X', ID_VIEW_IN_BROWSER, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'H', ID_HELP, nullptr, nullptr},
    {MenuItemCommand, u'B', ID_BULLETIN_BOARD, nullptr, nullptr},
    {MenuItemCommand, u'O', ID_VOTE, nullptr, nullptr},
    {MenuItemCommand, u'I', ID_ONE_POINT_TIPS, nullptr, nullptr},
    {MenuItemCommand, u'A', ID_APP_ABOUT, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'3', ID_REPORT_PROBLEM_PAGE, nullptr, nullptr},
    {MenuItemCommand, u'N', ID_OPEN_PERCA_PAGE, nullptr, nullptr},
    {MenuItemCommand, u'U', ID_AUTO_UPDATE_BUILD, nullptr, nullptr},
    {MenuItemCommand, u'C', ID_CHECK_NEW_BUILD, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Index 0 of the definition, MenuTextView. The rows are the menus of the menu bar, all of them
// popups, so no registered command can be added at this level: only commands serve as anchors. The
// tables below it reach the greatest depth of the definition, four levels counting kMenuTop, far
// from the limit of 64.
const SDefaultMenuEntry kMenu1[] = {  // 通常ビュー
    {MenuItemPopup, u'F', 0, kMenu2, u"ファイル"},
    {MenuItemPopup, u'E', 0, kMenu13, u"編集"},
    {MenuItemPopup, u'K', 0, kMenu22, u"検索"},
    {MenuItemPopup, u'D', 0, kMenu25, u"文書比較"},
    {MenuItemPopup, u'V', 0, kMenu26, u"表示"},
    {MenuItemPopup, u'W', 0, kMenu31, u"ウィンドウ"},
    {MenuItemPopup, u'T', 0, kMenu32, u"ツール"},
    {MenuItemPopup, u'X', 0, kMenu33, u"スクリプト"},
    {MenuItemPopup, u'S', 0, kMenu34, u"設定"},
    {MenuItemPopup, u'O', 0, kMenu35, u"その他"},
    {0, 0, 0, nullptr, nullptr},
};

// The copy for popup 1, with the rows of kMenu17. It is a table of its own, though the merge would
// also cope with a shared one, since it copies a level anew for each row that points to it.
const SDefaultMenuEntry kMenu37[] = {  // 文字変換
    {MenuItemCommand, u'S', ID_CONVERT_TAB_TO_SPACE, nullptr, nullptr},
    {MenuItemCommand, u'T', ID_CONVERT_SPACE_TO_TAB, nullptr, nullptr},
    {MenuItemCommand, u'A', ID_CONVERT_WIDE_SPACE_TO_SPACE, nullptr, nullptr},
    {MenuItemCommand, u'E', ID_CONVERT_SPACE_TO_WIDE_SPACE, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'B', ID_CONVERT_HALF_KANA_TO_WIDE, nullptr, nullptr},
    {MenuItemCommand, u'C', ID_CONVERT_WIDE_KANA_TO_HALF, nullptr, nullptr},
    {MenuItemCommand, u'D', ID_CONVERT_ALNUM_TO_WIDE, nullptr, nullptr},
    {MenuItemCommand, u'F', ID_CONVERT_ALNUM_TO_HALF, nullptr, nullptr},
    {MenuItemCommand, u'Q', ID_CONVERT_DIGITS_TO_WIDE, nullptr, nullptr},
    {MenuItemCommand, u'W', ID_CONVERT_DIGITS_TO_HALF, nullptr, nullptr},
    {MenuItemCommand, u'Z', ID_CONVERT_HALF_TO_WIDE, nullptr, nullptr},
    {MenuItemCommand, u'H', ID_CONVERT_WIDE_TO_HALF, nullptr, nullptr},
    {MenuItemCommand, u'U', ID_CONVERT_TO_UPPER, nullptr, nullptr},
    {MenuItemCommand, u'L', ID_CONVERT_TO_LOWER, nullptr, nullptr},
    {MenuItemCommand, u'R', ID_CONVERT_KATAKANA_TO_HIRAGANA, nullptr, nullptr},
    {MenuItemCommand, u'K', ID_CONVERT_HIRAGANA_TO_KATAKANA, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u';', ID_CONVERT_ROMAJI_TO_KATAKANA, nullptr, nullptr},
    {MenuItemCommand, u':', ID_CONVERT_ROMAJI_TO_HIRAGANA, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'1', ID_CONVERT_UTF16LE_TO_SJIS, nullptr, nullptr},
    {MenuItemCommand, u'2', ID_CONVERT_SJIS_TO_UTF16LE, nullptr, nullptr},
    {MenuItemCommand, u'3', ID_CONVERT_UTF16LE_TO_JIS, nullptr, nullptr},
    {MenuItemCommand, u'4', ID_CONVERT_JIS_TO_UTF16LE, nullptr, nullptr},
    {MenuItemCommand, u'5', ID_CONVERT_UTF16LE_TO_EUC, nullptr, nullptr},
    {MenuItemCommand, u'6', ID_CONVERT_EUC_TO_UTF16LE, nullptr, nullptr},
    {MenuItemCommand, u'7', ID_CONVERT_UTF16LE_TO_UTF8, nullptr, nullptr},
    {MenuItemCommand, u'8', ID_CONVERT_UTF8_TO_UTF16LE, nullptr, nullptr},
    {MenuItemCommand, u'9', ID_CONVERT_UTF16LE_TO_UTF16BE, nullptr, nullptr},
    {MenuItemCommand, u'0', ID_CONVERT_UTF16BE_TO_UTF16LE, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'M', ID_CONVERT_HTML_ESCAPE, nullptr, nullptr},
    {MenuItemCommand, u'N', ID_CONVERT_HTML_UNESCAPE, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Index 1, MenuTextViewContext. It has no cut or copy; those are in kMenu38, the menu for a
// selection. A command registered after ID_EDIT_COPY for popup 1 thus finds no place and is
// reported by the constructor of CMergedMenu.
const SDefaultMenuEntry kMenu36[] = {  // 通常ビュー右ボタン
    {MenuItemCommand, u'u', ID_EDIT_UNDO, nullptr, nullptr},
    {MenuItemCommand, u'r', ID_EDIT_REDO, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'P', ID_EDIT_PASTE, nullptr, nullptr},
    {MenuItemCommand, u'A', ID_SELECT_ALL, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemPopup, u'X', 0, kMenu37, u"文字変換"},
    {MenuItemCommand, u'1', ID_SHIFT_ELEMENT_LEFT, nullptr, nullptr},
    {MenuItemCommand, u'2', ID_SHIFT_ELEMENT_RIGHT, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'D', ID_COMPARE_CHARS, nullptr, nullptr},
    {MenuItemCommand, u'>', ID_COMPARE_MERGE_FROM_OTHER, nullptr, nullptr},
    {MenuItemCommand, u'<', ID_COMPARE_MERGE_TO_OTHER, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'S', ID_SETTINGS_DIALOG, nullptr, nullptr},
    {MenuItemCommand, u'C', ID_COLOR_SETTINGS, nullptr, nullptr},
    {MenuItemCommand, u'F', ID_COPY_FULL_PATH, nullptr, nullptr},
    {MenuItemCommand, u'T', ID_COPY_TITLE, nullptr, nullptr},
    {MenuItemCommand, u'D', ID_DOCUMENT_INFO, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The copy for popup 2. A command registered after ID_CONVERT_TO_UPPER with popup index 2 is added
// here alone; with a negative index it is added here, in kMenu17 and in kMenu37.
const SDefaultMenuEntry kMenu39[] = {  // 文字変換
    {MenuItemCommand, u'S', ID_CONVERT_TAB_TO_SPACE, nullptr, nullptr},
    {MenuItemCommand, u'T', ID_CONVERT_SPACE_TO_TAB, nullptr, nullptr},
    {MenuItemCommand, u'A', ID_CONVERT_WIDE_SPACE_TO_SPACE, nullptr, nullptr},
    {MenuItemCommand, u'E', ID_CONVERT_SPACE_TO_WIDE_SPACE, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'B', ID_CONVERT_HALF_KANA_TO_WIDE, nullptr, nullptr},
    {MenuItemCommand, u'C', ID_CONVERT_WIDE_KANA_TO_HALF, nullptr, nullptr},
    {MenuItemCommand, u'D', ID_CONVERT_ALNUM_TO_WIDE, nullptr, nullptr},
    {MenuItemCommand, u'F', ID_CONVERT_ALNUM_TO_HALF, nullptr, nullptr},
    {MenuItemCommand, u'Q', ID_CONVERT_DIGITS_TO_WIDE, nullptr, nullptr},
    {MenuItemCommand, u'W', ID_CONVERT_DIGITS_TO_HALF, nullptr, nullptr},
    {MenuItemCommand, u'Z', ID_CONVERT_HALF_TO_WIDE, nullptr, nullptr},
    {MenuItemCommand, u'H', ID_CONVERT_WIDE_TO_HALF, nullptr, nullptr},
    {MenuItemCommand, u'U', ID_CONVERT_TO_UPPER, nullptr, nullptr},
    {MenuItemCommand, u'L', ID_CONVERT_TO_LOWER, nullptr, nullptr},
    {MenuItemCommand, u'R', ID_CONVERT_KATAKANA_TO_HIRAGANA, nullptr, nullptr},
    {MenuItemCommand, u'K', ID_CONVERT_HIRAGANA_TO_KATAKANA, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u';', ID_CONVERT_ROMAJI_TO_KATAKANA, nullptr, nullptr},
    {MenuItemCommand, u':', ID_CONVERT_ROMAJI_TO_HIRAGANA, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'1', ID_CONVERT_UTF16LE_TO_SJIS, nullptr, nullptr},
    {MenuItemCommand, u'2', ID_CONVERT_SJIS_TO_UTF16LE, nullptr, nullptr},
    {MenuItemCommand, u'3', ID_CONVERT_UTF16LE_TO_JIS, nullptr, nullptr},
    {MenuItemCommand, u'4', ID_CONVERT_JIS_TO_UTF16LE, nullptr, nullptr},
    {MenuItemCommand, u'5', ID_CONVERT_UTF16LE_TO_EUC, nullptr, nullptr},
    {MenuItemCommand, u'6', ID_CONVERT_EUC_TO_UTF16LE, nullptr, nullptr},
    {MenuItemCommand, u'7', ID_CONVERT_UTF16LE_TO_UTF8, nullptr, nullptr},
    {MenuItemCommand, u'8', ID_CONVERT_UTF8_TO_UTF16LE, nullptr, nullptr},
    {MenuItemCommand, u'9', ID_CONVERT_UTF16LE_TO_UTF16BE, nullptr, nullptr},
    {MenuItemCommand, u'0', ID_CONVERT_UTF16BE_TO_UTF16LE, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'M', ID_CONVERT_HTML_ESCAPE, nullptr, nullptr},
    {MenuItemCommand, u'N', ID_CONVERT_HTML_UNESCAPE, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The same rows as kMenu21. Popup 1 has no such menu, so a command registered after ID_CALC_SUM
// for that popup is not placed.
const SDefaultMenuEntry kMenu40[] = {  // 計算
    {MenuItemCommand, u'S', ID_CALC_SUM, nullptr, nullptr},
    {MenuItemCommand, u'A', ID_CALC_AVERAGE, nullptr, nullptr},
    {MenuItemCommand, u'D', ID_CALC_STDDEV, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Index 2, MenuTextViewSelectionContext. It gathers commands from several menus of the menu bar,
// some with other keys: ID_BOX_DRAW_RULED_LINES is 'X' in kMenu32 but 'R' here, where 'X' belongs
// to the conversion popup. Check a key against this table and not against the menu the command
// comes from.
const SDefaultMenuEntry kMenu38[] = {  // 通常ビュー選択状態右ボタン
    {MenuItemCommand, u'T', ID_EDIT_CUT, nullptr, nullptr},
    {MenuItemCommand, u'C', ID_EDIT_COPY, nullptr, nullptr},
    {MenuItemCommand, u'P', ID_EDIT_PASTE, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u']', ID_TAGS_JUMP_DEFINITION, nullptr, nullptr},
    {MenuItemCommand, u'\\', ID_TAGS_JUMP_DEFINITION_ALL_TYPES, nullptr, nullptr},
    {MenuItemCommand, u'e', ID_GREP, nullptr, nullptr},
    {MenuItemCommand, u'O', ID_CHAR_CODE_DUMP, nullptr, nullptr},
    {MenuItemCommand, u'V', ID_SCRIPT_EVALUATE, nullptr, nullptr},
    {MenuItemCommand, u'I', ID_SHOW_SELECTION_INFO, nullptr, nullptr},
    {MenuItemCommand, u'R', ID_BOX_DRAW_RULED_LINES, nullptr, nullptr},
    {MenuItemPopup, u'X', 0, kMenu39, u"文字変換"},
    {MenuItemPopup, u'@', 0, kMenu40, u"計算"},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'B', ID_CELL_ERASE_BOTTOM_BORDER, nullptr, nullptr},
    {MenuItemCommand, u'A', ID_CELL_DRAW_BOTTOM_BORDER, nullptr, nullptr},
    {MenuItemCommand, u'2', ID_CELL_QUOTE, nullptr, nullptr},
    {MenuItemCommand, u'1', ID_CELL_UNQUOTE, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'>', ID_COMPARE_MERGE_FROM_OTHER, nullptr, nullptr},
    {MenuItemCommand, u'<', ID_COMPARE_MERGE_TO_OTHER, nullptr, nullptr},
    {MenuItemCommand, u'L', ID_COMPARE_CLIPBOARD_LINES, nullptr, nullptr},
    {MenuItemCommand, u'H', ID_COMPARE_CLIPBOARD_CHARS, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The rows of kMenu3 again, for popup 3. An encoding added to one of the two tables does not
// appear in the other by itself.
const SDefaultMenuEntry kMenu43[] = {  // 再ロード
    {MenuItemCommand, u'R', ID_FILE_RELOAD, nullptr, nullptr},
    {MenuItemCommand, u'A', ID_FILE_RELOAD_AUTO, nullptr, nullptr},
    {MenuItemCommand, u'S', ID_FILE_RELOAD_SJIS, nullptr, nullptr},
    {MenuItemCommand, u'E', ID_FILE_RELOAD_EUC, nullptr, nullptr},
    {MenuItemCommand, u'J', ID_FILE_RELOAD_JIS, nullptr, nullptr},
    {MenuItemCommand, u'U', ID_FILE_RELOAD_UTF16LE, nullptr, nullptr},
    {MenuItemCommand, u'6', ID_FILE_RELOAD_UTF16BE, nullptr, nullptr},
    {MenuItemCommand, u'8', ID_FILE_RELOAD_UTF8, nullptr, nullptr},
    {MenuItemCommand, u'B', ID_FILE_RELOAD_BINARY, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// For popup 3 too, ID_HIGHLIGHT_STRINGS_SETTINGS is both here and in the file menu that holds this
// one, so a command registered after it for popup 3 is added twice, once per level.
const SDefaultMenuEntry kMenu44[] = {  // 最近のファイル
    {MenuItemCommand, 0, ID_FILE_MRU_FIRST, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'/', ID_HIGHLIGHT_STRINGS_SETTINGS, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Has just '+' of the three editing commands in kMenu5. A command that asks to follow
// ID_FAVORITE_FILE_ADD_CURRENT in popup 3 has no item to follow and is left out with a warning.
const SDefaultMenuEntry kMenu45[] = {  // お気に入りのファイル
    {MenuItemCommand, u'+', ID_FAVORITE_FILE_ADD, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, ID_FAVORITE_FILE_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The tables for popup 3 use the same list ids as those for popup 0. What keeps registered
// commands apart is the popup index handed down during the copy, not the id.
const SDefaultMenuEntry kMenu46[] = {  // 最近のディレクトリ
    {MenuItemCommand, 0, ID_DIRECTORY_MRU_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Pairs with kMenu46 as kMenu8 does with kMenu7: one id for the plain list, another for the list
// used to open.
const SDefaultMenuEntry kMenu47[] = {  // 最近のディレクトリからオープン
    {MenuItemCommand, 0, ID_DIRECTORY_MRU_OPEN_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// All three editing commands are kept here, unlike in kMenu45 for the files. A command that
// follows one of them in popup 3 is also added in kMenu49.
const SDefaultMenuEntry kMenu48[] = {  // お気に入りのディレクトリ
    {MenuItemCommand, u'@', ID_FAVORITE_DIRECTORY_ADD_CURRENT, nullptr, nullptr},
    {MenuItemCommand, u'+', ID_FAVORITE_DIRECTORY_ADD, nullptr, nullptr},
    {MenuItemCommand, u'-', ID_FAVORITE_DIRECTORY_REMOVE, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, ID_FAVORITE_DIRECTORY_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The '-' row is the last command before the separator, so followers of
// ID_FAVORITE_DIRECTORY_REMOVE stay in the upper group.
const SDefaultMenuEntry kMenu49[] = {  // お気に入りのディレクトリからオープン
    {MenuItemCommand, u'@', ID_FAVORITE_DIRECTORY_ADD_CURRENT, nullptr, nullptr},
    {MenuItemCommand, u'+', ID_FAVORITE_DIRECTORY_ADD, nullptr, nullptr},
    {MenuItemCommand, u'-', ID_FAVORITE_DIRECTORY_REMOVE, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, ID_FAVORITE_DIRECTORY_OPEN_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// A follower of ID_PROJECT_MRU_FIRST is placed after the list row, at the end of this popup. It
// does not go beside ID_PROJECT_NEW, which is one level up in kMenu42.
const SDefaultMenuEntry kMenu50[] = {  // 最近使ったプロジェクト
    {MenuItemCommand, 0, ID_PROJECT_MRU_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Saving and opening a session are rows of kMenu42; this popup holds the list alone.
const SDefaultMenuEntry kMenu51[] = {  // 最近のセッション
    {MenuItemCommand, 0, ID_SESSION_MRU_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Shorter than kMenu2. It lacks inserting at the cursor, the previous file, the files of the last
// session, the insert-file favourites and all of printing but ID_FILE_PRINT_SETUP. Commands
// registered after one of the absent ids for popup 3 are not placed.
const SDefaultMenuEntry kMenu42[] = {  // ファイル
    {MenuItemCommand, u'N', ID_FILE_NEW, nullptr, nullptr},
    {MenuItemCommand, u'O', ID_FILE_OPEN, nullptr, nullptr},
    {MenuItemCommand, u'C', ID_FILE_CLOSE, nullptr, nullptr},
    {MenuItemCommand, u'S', ID_FILE_SAVE, nullptr, nullptr},
    {MenuItemCommand, u'A', ID_FILE_SAVE_AS, nullptr, nullptr},
    {MenuItemCommand, u'L', ID_FILE_SAVE_ALL, nullptr, nullptr},
    {MenuItemCommand, u'Z', ID_FILE_SAVE_ALL_EXIT, nullptr, nullptr},
    {MenuItemPopup, u'R', 0, kMenu43, u"再ロード"},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'/', ID_HIGHLIGHT_STRINGS_SETTINGS, nullptr, nullptr},
    {MenuItemPopup, u'1', 0, kMenu44, u"最近のファイル"},
    {MenuItemPopup, u'F', 0, kMenu45, u"お気に入りのファイル"},
    {MenuItemPopup, u'W', 0, kMenu46, u"最近のディレクトリ"},
    {MenuItemPopup, u'D', 0, kMenu47, u"最近のディレクトリからオープン"},
    {MenuItemPopup, u'E', 0, kMenu48, u"お気に入りのディレクトリ"},
    {MenuItemPopup, u'M', 0, kMenu49, u"お気に入りのディレクトリからオープン"},
    {MenuItemCommand, u'J', ID_PROJECT_NEW, nullptr, nullptr},
    {MenuItemPopup, u'U', 0, kMenu50, u"最近使ったプロジェクト"},
    {MenuItemCommand, u'8', ID_SESSION_SAVE, nullptr, nullptr},
    {MenuItemCommand, u'9', ID_SESSION_OPEN, nullptr, nullptr},
    {MenuItemPopup, u'0', 0, kMenu51, u"最近のセッション"},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'Q', ID_FILE_PRINT_SETUP, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'Y', ID_APP_NEW_INSTANCE, nullptr, nullptr},
    {MenuItemCommand, u'X', ID_APP_EXIT, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// 'A' is ID_BINARY_COPY_DUMP here, not ID_SELECT_ALL as in kMenu13. Selecting all is offered for
// the binary view in its context menu, kMenu59, so a follower of ID_SELECT_ALL belongs to popup 4
// and not to popup 3.
const SDefaultMenuEntry kMenu52[] = {  // 編集
    {MenuItemCommand, u'U', ID_EDIT_UNDO, nullptr, nullptr},
    {MenuItemCommand, u'R', ID_EDIT_REDO, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'T', ID_EDIT_CUT, nullptr, nullptr},
    {MenuItemCommand, u'C', ID_EDIT_COPY, nullptr, nullptr},
    {MenuItemCommand, u'P', ID_EDIT_PASTE, nullptr, nullptr},
    {MenuItemCommand, u'6', ID_BINARY_COPY_HEX, nullptr, nullptr},
    {MenuItemCommand, u'A', ID_BINARY_COPY_DUMP, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The first four commands are shared with the text view, with the same keys. The jumps to an
// address come in two byte orders, 'L' for little endian and 'E' for big endian, each with its own
// id.
const SDefaultMenuEntry kMenu53[] = {  // 検索
    {MenuItemCommand, u'F', ID_FIND, nullptr, nullptr},
    {MenuItemCommand, u'P', ID_FIND_NEXT, nullptr, nullptr},
    {MenuItemCommand, u'B', ID_FIND_PREV, nullptr, nullptr},
    {MenuItemCommand, u'G', ID_GOTO_LINE, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'L', ID_BINARY_JUMP_LE_ADDRESS, nullptr, nullptr},
    {MenuItemCommand, u'E', ID_BINARY_JUMP_BE_ADDRESS, nullptr, nullptr},
    {MenuItemCommand, u'R', ID_BINARY_JUMP_BACK, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// These ids are separate from the reload commands in kMenu43, though both menus name encodings.
// The keys differ as well: UTF-16BE is '1' here and '6' there.
const SDefaultMenuEntry kMenu55[] = {  // テキスト表示文字コード
    {MenuItemCommand, u'A', ID_BINARY_TEXT_ASCII, nullptr, nullptr},
    {MenuItemCommand, u'S', ID_BINARY_TEXT_SJIS, nullptr, nullptr},
    {MenuItemCommand, u'E', ID_BINARY_TEXT_EUC, nullptr, nullptr},
    {MenuItemCommand, u'U', ID_BINARY_TEXT_UTF16LE, nullptr, nullptr},
    {MenuItemCommand, u'1', ID_BINARY_TEXT_UTF16BE, nullptr, nullptr},
    {MenuItemCommand, u'8', ID_BINARY_TEXT_UTF8, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The rows of kMenu72 with the popup for encodings set between separators. The popup has id 0 and
// cannot be followed; a registered command meant to stand near it must follow ID_VIEW_MDI_TABS, or
// an encoding inside the popup.
const SDefaultMenuEntry kMenu54[] = {  // 表示
    {MenuItemCommand, u'T', ID_VIEW_TOOLBAR, nullptr, nullptr},
    {MenuItemCommand, u'S', ID_VIEW_STATUS_BAR, nullptr, nullptr},
    {MenuItemCommand, u'O', ID_VIEW_OUTLINE_BAR, nullptr, nullptr},
    {MenuItemCommand, u'P', ID_VIEW_OUTPUT_BAR, nullptr, nullptr},
    {MenuItemCommand, u'M', ID_VIEW_MDI_TABS, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemPopup, u'C', 0, kMenu55, u"テキスト表示文字コード"},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, ID_ALWAYS_ON_TOP, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The window menu that the binary, project, directory and start page views have in common;
// kMenu73, kMenu92 and kMenu129 hold the same rows with the same keys. Arranging the icons is 'A'
// in these and 'S' in kMenu31.
const SDefaultMenuEntry kMenu56[] = {  // ウィンドウ
    {MenuItemCommand, u'C', ID_WINDOW_CASCADE, nullptr, nullptr},
    {MenuItemCommand, u'T', ID_WINDOW_TILE, nullptr, nullptr},
    {MenuItemCommand, u'Z', ID_TILE_TWO_SIDE_BY_SIDE, nullptr, nullptr},
    {MenuItemCommand, u'H', ID_TILE_TWO_STACKED, nullptr, nullptr},
    {MenuItemCommand, u'A', ID_WINDOW_ARRANGE_ICONS, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'D', ID_WINDOW_MAXIMIZE_VERTICAL, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'^', ID_FILE_PREVIOUS, nullptr, nullptr},
    {MenuItemCommand, u'W', ID_FREQUENT_WINDOW_LIST, nullptr, nullptr},
    {MenuItemCommand, u'F', ID_NEWER_FREQUENT_WINDOW, nullptr, nullptr},
    {MenuItemCommand, u'B', ID_OLDER_FREQUENT_WINDOW, nullptr, nullptr},
    {MenuItemCommand, u'L', ID_WINDOW_CLOSE_ALL, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Shared row for row by kMenu76, kMenu95 and kMenu130. The 'i' of ID_VI_ENABLE is lower case in
// every settings menu.
const SDefaultMenuEntry kMenu57[] = {  // 設定
    {MenuItemCommand, u'S', ID_SETTINGS_DIALOG, nullptr, nullptr},
    {MenuItemCommand, u'K', ID_CUSTOMIZE_KEYS, nullptr, nullptr},
    {MenuItemCommand, u'M', ID_CUSTOMIZE_MENUS, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'Y', ID_TYPE_SETTINGS_MANAGER, nullptr, nullptr},
    {MenuItemCommand, u'R', ID_SETTINGS_LOAD, nullptr, nullptr},
    {MenuItemCommand, u'B', ID_SETTINGS_SAVE, nullptr, nullptr},
    {MenuItemCommand, u'.', ID_EDIT_RC_FILE, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'1', ID_OUTPUT_VIEW_ENABLE, nullptr, nullptr},
    {MenuItemCommand, u'2', ID_OUTPUT_BAR_ENABLE, nullptr, nullptr},
    {MenuItemCommand, u'9', ID_OUTPUT_COLOR_SETTINGS, nullptr, nullptr},
    {MenuItemCommand, u'0', ID_OUTPUT_SETTINGS, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'i', ID_VI_ENABLE, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Nine rows that recur unchanged in kMenu77, kMenu96, kMenu114 and kMenu131. A command registered
// after ID_APP_ABOUT without a popup index goes before the separator in each of them and in
// kMenu35.
const SDefaultMenuEntry kMenu58[] = {  // その他
    {MenuItemCommand, u'H', ID_HELP, nullptr, nullptr},
    {MenuItemCommand, u'B', ID_BULLETIN_BOARD, nullptr, nullptr},
    {MenuItemCommand, u'O', ID_VOTE, nullptr, nullptr},
    {MenuItemCommand, u'I', ID_ONE_POINT_TIPS, nullptr, nullptr},
    {MenuItemCommand, u'A', ID_APP_ABOUT, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'3', ID_REPORT_PROBLEM_PAGE, nullptr, nullptr},
    {MenuItemCommand, u'U', ID_AUTO_UPDATE_BUILD, nullptr, nullptr},
    {MenuItemCommand, u'C', ID_CHECK_NEW_BUILD, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Index 3, MenuBinaryView. Seven menus; comparison, tools and scripts are absent. A registered
// command whose anchor is found only in such a menu cannot appear in the binary view.
const SDefaultMenuEntry kMenu41[] = {  // バイナリビュー
    {MenuItemPopup, u'F', 0, kMenu42, u"ファイル"},
    {MenuItemPopup, u'E', 0, kMenu52, u"編集"},
    {MenuItemPopup, u'K', 0, kMenu53, u"検索"},
    {MenuItemPopup, u'V', 0, kMenu54, u"表示"},
    {MenuItemPopup, u'W', 0, kMenu56, u"ウィンドウ"},
    {MenuItemPopup, u'S', 0, kMenu57, u"設定"},
    {MenuItemPopup, u'O', 0, kMenu58, u"その他"},
    {0, 0, 0, nullptr, nullptr},
};

// Index 4, MenuBinaryViewContext. The entries are direct commands and separators without popups,
// so the copy of this branch ends one level below kMenuTop.
const SDefaultMenuEntry kMenu59[] = {  // バイナリビュー右ボタン
    {MenuItemCommand, u'u', ID_EDIT_UNDO, nullptr, nullptr},
    {MenuItemCommand, u'r', ID_EDIT_REDO, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'T', ID_EDIT_CUT, nullptr, nullptr},
    {MenuItemCommand, u'C', ID_EDIT_COPY, nullptr, nullptr},
    {MenuItemCommand, u'P', ID_EDIT_PASTE, nullptr, nullptr},
    {MenuItemCommand, u'A', ID_SELECT_ALL, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'S', ID_BINARY_VIEW_SETTINGS, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The copy for the project view, popup 5. Its '/' command is also in kMenu61, so a follower of it
// for popup 5 is added to both levels.
const SDefaultMenuEntry kMenu62[] = {  // 最近のファイル
    {MenuItemCommand, 0, ID_FILE_MRU_FIRST, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'/', ID_HIGHLIGHT_STRINGS_SETTINGS, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The same rows as kMenu45. When a command for the current file is wanted here, note that the
// project view's table has never an ID_FAVORITE_FILE_ADD_CURRENT row to follow.
const SDefaultMenuEntry kMenu63[] = {  // お気に入りのファイル
    {MenuItemCommand, u'+', ID_FAVORITE_FILE_ADD, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, ID_FAVORITE_FILE_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The list row has no mnemonic, which leaves every key of this level free for commands that are
// registered to follow it.
const SDefaultMenuEntry kMenu64[] = {  // 最近のディレクトリ
    {MenuItemCommand, 0, ID_DIRECTORY_MRU_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// With ID_DIRECTORY_MRU_OPEN_FIRST as its id, this row is told apart from the one in kMenu64
// without regard to the popup text, which only the parent table holds.
const SDefaultMenuEntry kMenu65[] = {  // 最近のディレクトリからオープン
    {MenuItemCommand, 0, ID_DIRECTORY_MRU_OPEN_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Ends with ID_FAVORITE_DIRECTORY_FIRST, as kMenu9 and kMenu48 do. Followers of that id come after
// the list and below the separator.
const SDefaultMenuEntry kMenu66[] = {  // お気に入りのディレクトリ
    {MenuItemCommand, u'@', ID_FAVORITE_DIRECTORY_ADD_CURRENT, nullptr, nullptr},
    {MenuItemCommand, u'+', ID_FAVORITE_DIRECTORY_ADD, nullptr, nullptr},
    {MenuItemCommand, u'-', ID_FAVORITE_DIRECTORY_REMOVE, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, ID_FAVORITE_DIRECTORY_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Repeats the editing commands of kMenu66 within the same top-level popup, so any command that
// follows one of them in popup 5 is placed twice.
const SDefaultMenuEntry kMenu67[] = {  // お気に入りのディレクトリからオープン
    {MenuItemCommand, u'@', ID_FAVORITE_DIRECTORY_ADD_CURRENT, nullptr, nullptr},
    {MenuItemCommand, u'+', ID_FAVORITE_DIRECTORY_ADD, nullptr, nullptr},
    {MenuItemCommand, u'-', ID_FAVORITE_DIRECTORY_REMOVE, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, ID_FAVORITE_DIRECTORY_OPEN_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Holds the recent projects only. The commands for the open project are in kMenu70, another menu
// of the same view.
const SDefaultMenuEntry kMenu68[] = {  // 最近使ったプロジェクト
    {MenuItemCommand, 0, ID_PROJECT_MRU_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The last child table of the file menu kMenu61. Like the others it must stay above its parent in
// the file.
const SDefaultMenuEntry kMenu69[] = {  // 最近のセッション
    {MenuItemCommand, 0, ID_SESSION_MRU_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Differs from the file menus of the text and binary views. Saving all comes before saving, 'T' is
// ID_REOPEN_AS_TEXT, which is in no other table, and there is no ID_FILE_CLOSE; the project is
// closed by ID_PROJECT_CLOSE in kMenu70. A follower of ID_FILE_SAVE_ALL therefore stands before
// ID_FILE_SAVE here and after ID_FILE_SAVE_AS in the others.
const SDefaultMenuEntry kMenu61[] = {  // ファイル
    {MenuItemCommand, u'N', ID_FILE_NEW, nullptr, nullptr},
    {MenuItemCommand, u'O', ID_FILE_OPEN, nullptr, nullptr},
    {MenuItemCommand, u'L', ID_FILE_SAVE_ALL, nullptr, nullptr},
    {MenuItemCommand, u'S', ID_FILE_SAVE, nullptr, nullptr},
    {MenuItemCommand, u'A', ID_FILE_SAVE_AS, nullptr, nullptr},
    {MenuItemCommand, u'T', ID_REOPEN_AS_TEXT, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'/', ID_HIGHLIGHT_STRINGS_SETTINGS, nullptr, nullptr},
    {MenuItemPopup, u'1', 0, kMenu62, u"最近のファイル"},
    {MenuItemPopup, u'F', 0, kMenu63, u"お気に入りのファイル"},
    {MenuItemPopup, u'W', 0, kMenu64, u"最近のディレクトリ"},
    {MenuItemPopup, u'D', 0, kMenu65, u"最近のディレクトリからオープン"},
    {MenuItemPopup, u'E', 0, kMenu66, u"お気に入りのディレクトリ"},
    {MenuItemPopup, u'M', 0, kMenu67, u"お気に入りのディレクトリからオープン"},
    {MenuItemCommand, u'J', ID_PROJECT_NEW, nullptr, nullptr},
    {MenuItemPopup, u'U', 0, kMenu68, u"最近使ったプロジェクト"},
    {MenuItemCommand, u'8', ID_SESSION_SAVE, nullptr, nullptr},
    {MenuItemCommand, u'9', ID_SESSION_OPEN, nullptr, nullptr},
    {MenuItemPopup, u'0', 0, kMenu69, u"最近のセッション"},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'Q', ID_FILE_PRINT_SETUP, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'Y', ID_APP_NEW_INSTANCE, nullptr, nullptr},
    {MenuItemCommand, u'X', ID_APP_EXIT, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Two commands have keys that differ from others by case or position alone: 'S' scans everything
// for to-dos and 'o' makes the narrower scan. The context menu kMenu78 uses the same two keys for
// the same ids.
const SDefaultMenuEntry kMenu70[] = {  // プロジェクト
    {MenuItemCommand, u'P', ID_PROJECT_PROPERTIES, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'A', ID_PROJECT_ADD_MEMBER_FILE, nullptr, nullptr},
    {MenuItemCommand, u'D', ID_PROJECT_ADD_MEMBER_DIRECTORY, nullptr, nullptr},
    {MenuItemCommand, u'R', ID_PROJECT_REFRESH, nullptr, nullptr},
    {MenuItemCommand, u'S', ID_PROJECT_TODO_SCAN_ALL, nullptr, nullptr},
    {MenuItemCommand, u'o', ID_PROJECT_TODO_SCAN, nullptr, nullptr},
    {MenuItemCommand, u't', ID_TAGS_GENERATE, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'C', ID_PROJECT_CLOSE, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Search in the project view is grep alone. ID_GREP is also the only anchor in this menu, so a
// command registered for search in popup 5 has to follow it.
const SDefaultMenuEntry kMenu71[] = {  // 検索
    {MenuItemCommand, u'e', ID_GREP, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The view menu without any popup, held in the same form by kMenu91 and kMenu109. ID_ALWAYS_ON_TOP
// stands alone after the separator, and its followers join it there.
const SDefaultMenuEntry kMenu72[] = {  // 表示
    {MenuItemCommand, u'T', ID_VIEW_TOOLBAR, nullptr, nullptr},
    {MenuItemCommand, u'S', ID_VIEW_STATUS_BAR, nullptr, nullptr},
    {MenuItemCommand, u'O', ID_VIEW_OUTLINE_BAR, nullptr, nullptr},
    {MenuItemCommand, u'P', ID_VIEW_OUTPUT_BAR, nullptr, nullptr},
    {MenuItemCommand, u'M', ID_VIEW_MDI_TABS, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, ID_ALWAYS_ON_TOP, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The rows of kMenu56. A command registered after ID_WINDOW_CLOSE_ALL without a popup index ends
// up last in this menu as well as in kMenu31, kMenu56, kMenu92 and kMenu129.
const SDefaultMenuEntry kMenu73[] = {  // ウィンドウ
    {MenuItemCommand, u'C', ID_WINDOW_CASCADE, nullptr, nullptr},
    {MenuItemCommand, u'T', ID_WINDOW_TILE, nullptr, nullptr},
    {MenuItemCommand, u'Z', ID_TILE_TWO_SIDE_BY_SIDE, nullptr, nullptr},
    {MenuItemCommand, u'H', ID_TILE_TWO_STACKED, nullptr, nullptr},
    {MenuItemCommand, u'A', ID_WINDOW_ARRANGE_ICONS, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'D', ID_WINDOW_MAXIMIZE_VERTICAL, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'^', ID_FILE_PREVIOUS, nullptr, nullptr},
    {MenuItemCommand, u'W', ID_FREQUENT_WINDOW_LIST, nullptr, nullptr},
    {MenuItemCommand, u'F', ID_NEWER_FREQUENT_WINDOW, nullptr, nullptr},
    {MenuItemCommand, u'B', ID_OLDER_FREQUENT_WINDOW, nullptr, nullptr},
    {MenuItemCommand, u'L', ID_WINDOW_CLOSE_ALL, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// ID_BACKUP_MEMBER_FILES has 'B' here and 'G' in kMenu32, where 'B' is the box selection. The
// commands for tagging, history and restoring are in this table only, so their followers appear in
// the project view alone.
const SDefaultMenuEntry kMenu74[] = {  // ツール
    {MenuItemCommand, u'B', ID_BACKUP_MEMBER_FILES, nullptr, nullptr},
    {MenuItemCommand, u'T', ID_PROJECT_BACKUP_TAG, nullptr, nullptr},
    {MenuItemCommand, u'H', ID_BACKUP_HISTORY, nullptr, nullptr},
    {MenuItemCommand, u'R', ID_PROJECT_RESTORE_MEMBER, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'E', ID_RUN_EXTERNAL_COMMAND, nullptr, nullptr},
    {MenuItemCommand, u'#', ID_DEFINE_DIALOG, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Without the text view's commands for running the document, evaluating, and registering scripts
// by type, and without the type script slots. kMenu94 and kMenu112 hold the same rows.
const SDefaultMenuEntry kMenu75[] = {  // スクリプト
    {MenuItemCommand, u'F', ID_SCRIPT_RUN_FILE, nullptr, nullptr},
    {MenuItemCommand, u'B', ID_SCRIPT_PAUSE, nullptr, nullptr},
    {MenuItemCommand, u'Z', ID_SCRIPT_STOP, nullptr, nullptr},
    {MenuItemCommand, u'I', ID_SCRIPT_STEP_IN, nullptr, nullptr},
    {MenuItemCommand, u'O', ID_SCRIPT_STEP, nullptr, nullptr},
    {MenuItemCommand, u'R', ID_SCRIPT_STEP_OUT, nullptr, nullptr},
    {MenuItemCommand, u'C', ID_SCRIPT_RUN_TO_CURSOR, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'G', ID_SCRIPT_REGISTER, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, ID_SCRIPT_1, nullptr, nullptr},
    {MenuItemCommand, 0, ID_SCRIPT_2, nullptr, nullptr},
    {MenuItemCommand, 0, ID_SCRIPT_3, nullptr, nullptr},
    {MenuItemCommand, 0, ID_SCRIPT_4, nullptr, nullptr},
    {MenuItemCommand, 0, ID_SCRIPT_5, nullptr, nullptr},
    {MenuItemCommand, 0, ID_SCRIPT_6, nullptr, nullptr},
    {MenuItemCommand, 0, ID_SCRIPT_7, nullptr, nullptr},
    {MenuItemCommand, 0, ID_SCRIPT_8, nullptr, nullptr},
    {MenuItemCommand, 0, ID_SCRIPT_9, nullptr, nullptr},
    {MenuItemCommand, 0, ID_SCRIPT_10, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The rows of kMenu57 for popup 5. A registered setting that follows ID_CUSTOMIZE_MENUS with index
// 5 is placed in this table and no other.
const SDefaultMenuEntry kMenu76[] = {  // 設定
    {MenuItemCommand, u'S', ID_SETTINGS_DIALOG, nullptr, nullptr},
    {MenuItemCommand, u'K', ID_CUSTOMIZE_KEYS, nullptr, nullptr},
    {MenuItemCommand, u'M', ID_CUSTOMIZE_MENUS, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'Y', ID_TYPE_SETTINGS_MANAGER, nullptr, nullptr},
    {MenuItemCommand, u'R', ID_SETTINGS_LOAD, nullptr, nullptr},
    {MenuItemCommand, u'B', ID_SETTINGS_SAVE, nullptr, nullptr},
    {MenuItemCommand, u'.', ID_EDIT_RC_FILE, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'1', ID_OUTPUT_VIEW_ENABLE, nullptr, nullptr},
    {MenuItemCommand, u'2', ID_OUTPUT_BAR_ENABLE, nullptr, nullptr},
    {MenuItemCommand, u'9', ID_OUTPUT_COLOR_SETTINGS, nullptr, nullptr},
    {MenuItemCommand, u'0', ID_OUTPUT_SETTINGS, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'i', ID_VI_ENABLE, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The rows of kMenu58 for popup 5. There is no document information here; for a project it is
// ID_PROJECT_PROPERTIES in kMenu70.
const SDefaultMenuEntry kMenu77[] = {  // その他
    {MenuItemCommand, u'H', ID_HELP, nullptr, nullptr},
    {MenuItemCommand, u'B', ID_BULLETIN_BOARD, nullptr, nullptr},
    {MenuItemCommand, u'O', ID_VOTE, nullptr, nullptr},
    {MenuItemCommand, u'I', ID_ONE_POINT_TIPS, nullptr, nullptr},
    {MenuItemCommand, u'A', ID_APP_ABOUT, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'3', ID_REPORT_PROBLEM_PAGE, nullptr, nullptr},
    {MenuItemCommand, u'U', ID_AUTO_UPDATE_BUILD, nullptr, nullptr},
    {MenuItemCommand, u'C', ID_CHECK_NEW_BUILD, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Index 5, MenuProjectView. Nine menus, with kMenu70 in the place where the text view has the edit
// menu. With no edit menu, a command registered after ID_EDIT_PASTE for popup 5 is not placed.
const SDefaultMenuEntry kMenu60[] = {  // プロジェクトビュー
    {MenuItemPopup, u'F', 0, kMenu61, u"ファイル"},
    {MenuItemPopup, u'P', 0, kMenu70, u"プロジェクト"},
    {MenuItemPopup, u'K', 0, kMenu71, u"検索"},
    {MenuItemPopup, u'V', 0, kMenu72, u"表示"},
    {MenuItemPopup, u'W', 0, kMenu73, u"ウィンドウ"},
    {MenuItemPopup, u'T', 0, kMenu74, u"ツール"},
    {MenuItemPopup, u'X', 0, kMenu75, u"スクリプト"},
    {MenuItemPopup, u'S', 0, kMenu76, u"設定"},
    {MenuItemPopup, u'O', 0, kMenu77, u"その他"},
    {0, 0, 0, nullptr, nullptr},
};

// Index 6, MenuProjectViewContext. Nine commands with no separator, so registered commands simply
// extend the run after the command they follow. ID_PROJECT_REFRESH, the two scans and the
// properties are also in kMenu70, under popup 5.
const SDefaultMenuEntry kMenu78[] = {  // プロジェクトビュー右ボタン
    {MenuItemCommand, u'O', ID_PROJECT_OPEN_FILE, nullptr, nullptr},
    {MenuItemCommand, u'X', ID_PROJECT_REMOVE_MEMBER, nullptr, nullptr},
    {MenuItemCommand, u'R', ID_PROJECT_REFRESH, nullptr, nullptr},
    {MenuItemCommand, u'S', ID_PROJECT_TODO_SCAN_ALL, nullptr, nullptr},
    {MenuItemCommand, u'o', ID_PROJECT_TODO_SCAN, nullptr, nullptr},
    {MenuItemCommand, u'P', ID_PROJECT_PROPERTIES, nullptr, nullptr},
    {MenuItemCommand, u'I', ID_PROJECT_ADD_INCLUDED, nullptr, nullptr},
    {MenuItemCommand, u'D', ID_PROJECT_ADD_INCLUDERS, nullptr, nullptr},
    {MenuItemCommand, u'C', ID_PROJECT_CLEAR_SELECTION, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Index 7, MenuTodoListContext. ID_DOCUMENT_INFO is here as it is in kMenu35, kMenu36 and
// kMenu115; without a popup index a follower of it goes into all four, which lie in popups 0, 1, 7
// and 11.
const SDefaultMenuEntry kMenu79[] = {  // ToDoリストビュー右ボタン
    {MenuItemCommand, u'S', ID_PROJECT_SCAN_ALL_MEMBERS, nullptr, nullptr},
    {MenuItemCommand, u'C', ID_EDIT_COPY, nullptr, nullptr},
    {MenuItemCommand, u'A', ID_PROJECT_COPY_TODO_LISTS, nullptr, nullptr},
    {MenuItemCommand, u'P', ID_DOCUMENT_INFO, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The copy for the directory view, popup 8. As in the other views, a follower of the list row
// comes directly after it and before the separator.
const SDefaultMenuEntry kMenu82[] = {  // 最近のファイル
    {MenuItemCommand, 0, ID_FILE_MRU_FIRST, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'/', ID_HIGHLIGHT_STRINGS_SETTINGS, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// One of five copies with '+' as the only editing command; the others are kMenu45, kMenu63,
// kMenu101 and kMenu122.
const SDefaultMenuEntry kMenu83[] = {  // お気に入りのファイル
    {MenuItemCommand, u'+', ID_FAVORITE_FILE_ADD, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, ID_FAVORITE_FILE_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Under popup 8 this is a list inside the file menu. The context menu of the directory view is
// popup 9 and shares no id with this table.
const SDefaultMenuEntry kMenu84[] = {  // 最近のディレクトリ
    {MenuItemCommand, 0, ID_DIRECTORY_MRU_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// A follower of this row reaches the same menu in the other views too unless it names popup 8.
const SDefaultMenuEntry kMenu85[] = {  // 最近のディレクトリからオープン
    {MenuItemCommand, 0, ID_DIRECTORY_MRU_OPEN_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const SDefaultMenuEntry kMenu86[] = {  // お気に入りのディレクトリ
    {MenuItemCommand, u'@', ID_FAVORITE_DIRECTORY_ADD_CURRENT, nullptr, nullptr},
    {MenuItemCommand, u'+', ID_FAVORITE_DIRECTORY_ADD, nullptr, nullptr},
    {MenuItemCommand, u'-', ID_FAVORITE_DIRECTORY_REMOVE, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, ID_FAVORITE_DIRECTORY_OPEN_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Holds the favourites for opening in popup 8. The '@', '+' and '-' keys are the same in all
// tables of favourite directories, so registered commands with those keys would clash in each of
// them.
const SDefaultMenuEntry kMenu87[] = {  // お気に入りのディレクトリからオープン
    {MenuItemCommand, u'@', ID_FAVORITE_DIRECTORY_ADD_CURRENT, nullptr, nullptr},
    {MenuItemCommand, u'+', ID_FAVORITE_DIRECTORY_ADD, nullptr, nullptr},
    {MenuItemCommand, u'-', ID_FAVORITE_DIRECTORY_REMOVE, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, ID_FAVORITE_DIRECTORY_OPEN_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Together with kMenu89 it completes the lists that the file menu of every view with a menu bar
// contains.
const SDefaultMenuEntry kMenu88[] = {  // 最近使ったプロジェクト
    {MenuItemCommand, 0, ID_PROJECT_MRU_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The session list for popup 8; ID_SESSION_SAVE and ID_SESSION_OPEN are next to its popup row in
// the parent.
const SDefaultMenuEntry kMenu89[] = {  // 最近のセッション
    {MenuItemCommand, 0, ID_SESSION_MRU_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// No closing, saving or reloading here, as kMenu99 for the main frame has none either; the two
// tables have the same commands in the same order but point to their own child tables. Anchors
// such as ID_FILE_SAVE are missing, so a file command for popup 8 should follow ID_FILE_NEW or
// ID_FILE_OPEN.
const SDefaultMenuEntry kMenu81[] = {  // ファイル
    {MenuItemCommand, u'N', ID_FILE_NEW, nullptr, nullptr},
    {MenuItemCommand, u'O', ID_FILE_OPEN, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'/', ID_HIGHLIGHT_STRINGS_SETTINGS, nullptr, nullptr},
    {MenuItemPopup, u'1', 0, kMenu82, u"最近のファイル"},
    {MenuItemPopup, u'F', 0, kMenu83, u"お気に入りのファイル"},
    {MenuItemPopup, u'W', 0, kMenu84, u"最近のディレクトリ"},
    {MenuItemPopup, u'D', 0, kMenu85, u"最近のディレクトリからオープン"},
    {MenuItemPopup, u'E', 0, kMenu86, u"お気に入りのディレクトリ"},
    {MenuItemPopup, u'M', 0, kMenu87, u"お気に入りのディレクトリからオープン"},
    {MenuItemCommand, u'J', ID_PROJECT_NEW, nullptr, nullptr},
    {MenuItemPopup, u'U', 0, kMenu88, u"最近使ったプロジェクト"},
    {MenuItemCommand, u'8', ID_SESSION_SAVE, nullptr, nullptr},
    {MenuItemCommand, u'9', ID_SESSION_OPEN, nullptr, nullptr},
    {MenuItemPopup, u'0', 0, kMenu89, u"最近のセッション"},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'Q', ID_FILE_PRINT_SETUP, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'Y', ID_APP_NEW_INSTANCE, nullptr, nullptr},
    {MenuItemCommand, u'X', ID_APP_EXIT, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The lower-case 'e' of ID_GREP is the same in all six tables that hold the command.
const SDefaultMenuEntry kMenu90[] = {  // 検索
    {MenuItemCommand, u'e', ID_GREP, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Five switches and ID_ALWAYS_ON_TOP. A bar added by a feature can follow ID_VIEW_MDI_TABS without
// a popup index and then comes after the switches in every view menu.
const SDefaultMenuEntry kMenu91[] = {  // 表示
    {MenuItemCommand, u'T', ID_VIEW_TOOLBAR, nullptr, nullptr},
    {MenuItemCommand, u'S', ID_VIEW_STATUS_BAR, nullptr, nullptr},
    {MenuItemCommand, u'O', ID_VIEW_OUTLINE_BAR, nullptr, nullptr},
    {MenuItemCommand, u'P', ID_VIEW_OUTPUT_BAR, nullptr, nullptr},
    {MenuItemCommand, u'M', ID_VIEW_MDI_TABS, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, ID_ALWAYS_ON_TOP, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The copy of kMenu56 for popup 8. ID_FILE_PREVIOUS is here because the file menu of this view,
// kMenu81, does not have it.
const SDefaultMenuEntry kMenu92[] = {  // ウィンドウ
    {MenuItemCommand, u'C', ID_WINDOW_CASCADE, nullptr, nullptr},
    {MenuItemCommand, u'T', ID_WINDOW_TILE, nullptr, nullptr},
    {MenuItemCommand, u'Z', ID_TILE_TWO_SIDE_BY_SIDE, nullptr, nullptr},
    {MenuItemCommand, u'H', ID_TILE_TWO_STACKED, nullptr, nullptr},
    {MenuItemCommand, u'A', ID_WINDOW_ARRANGE_ICONS, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'D', ID_WINDOW_MAXIMIZE_VERTICAL, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'^', ID_FILE_PREVIOUS, nullptr, nullptr},
    {MenuItemCommand, u'W', ID_FREQUENT_WINDOW_LIST, nullptr, nullptr},
    {MenuItemCommand, u'F', ID_NEWER_FREQUENT_WINDOW, nullptr, nullptr},
    {MenuItemCommand, u'B', ID_OLDER_FREQUENT_WINDOW, nullptr, nullptr},
    {MenuItemCommand, u'L', ID_WINDOW_CLOSE_ALL, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// ID_COMPARE_DIRECTORIES is in this table only. The other two commands have the same keys, 'E' and
// '#', in each of the tool menus.
const SDefaultMenuEntry kMenu93[] = {  // ツール
    {MenuItemCommand, u'-', ID_COMPARE_DIRECTORIES, nullptr, nullptr},
    {MenuItemCommand, u'E', ID_RUN_EXTERNAL_COMMAND, nullptr, nullptr},
    {MenuItemCommand, u'#', ID_DEFINE_DIALOG, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The ten slots are the same ids as in the text view, so a slot shows up in popups 0, 5, 8 and 10
// alike. A registered command that follows ID_SCRIPT_10 is last in this menu, while in kMenu33 the
// type scripts still come after it.
const SDefaultMenuEntry kMenu94[] = {  // スクリプト
    {MenuItemCommand, u'F', ID_SCRIPT_RUN_FILE, nullptr, nullptr},
    {MenuItemCommand, u'B', ID_SCRIPT_PAUSE, nullptr, nullptr},
    {MenuItemCommand, u'Z', ID_SCRIPT_STOP, nullptr, nullptr},
    {MenuItemCommand, u'I', ID_SCRIPT_STEP_IN, nullptr, nullptr},
    {MenuItemCommand, u'O', ID_SCRIPT_STEP, nullptr, nullptr},
    {MenuItemCommand, u'R', ID_SCRIPT_STEP_OUT, nullptr, nullptr},
    {MenuItemCommand, u'C', ID_SCRIPT_RUN_TO_CURSOR, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'G', ID_SCRIPT_REGISTER, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, ID_SCRIPT_1, nullptr, nullptr},
    {MenuItemCommand, 0, ID_SCRIPT_2, nullptr, nullptr},
    {MenuItemCommand, 0, ID_SCRIPT_3, nullptr, nullptr},
    {MenuItemCommand, 0, ID_SCRIPT_4, nullptr, nullptr},
    {MenuItemCommand, 0, ID_SCRIPT_5, nullptr, nullptr},
    {MenuItemCommand, 0, ID_SCRIPT_6, nullptr, nullptr},
    {MenuItemCommand, 0, ID_SCRIPT_7, nullptr, nullptr},
    {MenuItemCommand, 0, ID_SCRIPT_8, nullptr, nullptr},
    {MenuItemCommand, 0, ID_SCRIPT_9, nullptr, nullptr},
    {MenuItemCommand, 0, ID_SCRIPT_10, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The rows of kMenu57 for popup 8. The settings of the directory view itself are not here but in
// its context menu, kMenu97.
const SDefaultMenuEntry kMenu95[] = {  // 設定
    {MenuItemCommand, u'S', ID_SETTINGS_DIALOG, nullptr, nullptr},
    {MenuItemCommand, u'K', ID_CUSTOMIZE_KEYS, nullptr, nullptr},
    {MenuItemCommand, u'M', ID_CUSTOMIZE_MENUS, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'Y', ID_TYPE_SETTINGS_MANAGER, nullptr, nullptr},
    {MenuItemCommand, u'R', ID_SETTINGS_LOAD, nullptr, nullptr},
    {MenuItemCommand, u'B', ID_SETTINGS_SAVE, nullptr, nullptr},
    {MenuItemCommand, u'.', ID_EDIT_RC_FILE, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'1', ID_OUTPUT_VIEW_ENABLE, nullptr, nullptr},
    {MenuItemCommand, u'2', ID_OUTPUT_BAR_ENABLE, nullptr, nullptr},
    {MenuItemCommand, u'9', ID_OUTPUT_COLOR_SETTINGS, nullptr, nullptr},
    {MenuItemCommand, u'0', ID_OUTPUT_SETTINGS, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'i', ID_VI_ENABLE, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The rows of kMenu58 for popup 8. The three rows after the separator, from the problem page on,
// keep their keys '3', 'U' and 'C' in all six help menus.
const SDefaultMenuEntry kMenu96[] = {  // その他
    {MenuItemCommand, u'H', ID_HELP, nullptr, nullptr},
    {MenuItemCommand, u'B', ID_BULLETIN_BOARD, nullptr, nullptr},
    {MenuItemCommand, u'O', ID_VOTE, nullptr, nullptr},
    {MenuItemCommand, u'I', ID_ONE_POINT_TIPS, nullptr, nullptr},
    {MenuItemCommand, u'A', ID_APP_ABOUT, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'3', ID_REPORT_PROBLEM_PAGE, nullptr, nullptr},
    {MenuItemCommand, u'U', ID_AUTO_UPDATE_BUILD, nullptr, nullptr},
    {MenuItemCommand, u'C', ID_CHECK_NEW_BUILD, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Index 8, MenuDirectoryView. Eight menus; there is no edit menu, so followers of the editing
// commands have no place in this popup.
const SDefaultMenuEntry kMenu80[] = {  // ディレクトリビュー
    {MenuItemPopup, u'F', 0, kMenu81, u"ファイル"},
    {MenuItemPopup, u'K', 0, kMenu90, u"検索"},
    {MenuItemPopup, u'V', 0, kMenu91, u"表示"},
    {MenuItemPopup, u'W', 0, kMenu92, u"ウィンドウ"},
    {MenuItemPopup, u'T', 0, kMenu93, u"ツール"},
    {MenuItemPopup, u'X', 0, kMenu94, u"スクリプト"},
    {MenuItemPopup, u'S', 0, kMenu95, u"設定"},
    {MenuItemPopup, u'O', 0, kMenu96, u"その他"},
    {0, 0, 0, nullptr, nullptr},
};

// Index 9, MenuDirectoryViewContext. The ids are those of the directory view itself: copying a
// full path is ID_DIRVIEW_COPY_FULL_PATH here, ID_COPY_FULL_PATH in kMenu36 and kMenu115, and
// ID_TAB_COPY_FULL_PATH in kMenu116. A command meant to follow the copying in all these menus
// needs one registration per id.
const SDefaultMenuEntry kMenu97[] = {  // ディレクトリビュー右ボタン
    {MenuItemCommand, u'V', ID_DIRVIEW_OPEN, nullptr, nullptr},
    {MenuItemCommand, u'O', ID_DIRVIEW_OPEN_AS_TEXT, nullptr, nullptr},
    {MenuItemCommand, u'B', ID_DIRVIEW_OPEN_BINARY, nullptr, nullptr},
    {MenuItemCommand, u'E', ID_DIRVIEW_RUN_ASSOCIATED, nullptr, nullptr},
    {MenuItemCommand, u'P', ID_PROJECT_ADD, nullptr, nullptr},
    {MenuItemCommand, u'T', ID_DIRVIEW_COPY_FULL_PATH, nullptr, nullptr},
    {MenuItemCommand, u'F', ID_DIRVIEW_COPY_NAME, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'C', ID_DIRVIEW_COPY_TO_OTHER, nullptr, nullptr},
    {MenuItemCommand, u'M', ID_DIRVIEW_MOVE_TO_OTHER, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'V', ID_DIRVIEW_OPEN_VIEW, nullptr, nullptr},
    {MenuItemCommand, u'R', ID_DIRVIEW_REFRESH, nullptr, nullptr},
    {MenuItemCommand, u'S', ID_DIRVIEW_SETTINGS, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The copy for the main frame, popup 10. Its ID_HIGHLIGHT_STRINGS_SETTINGS has a twin in kMenu99,
// one level up.
const SDefaultMenuEntry kMenu100[] = {  // 最近のファイル
    {MenuItemCommand, 0, ID_FILE_MRU_FIRST, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'/', ID_HIGHLIGHT_STRINGS_SETTINGS, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Adding a favourite is possible here, but not adding the current file, so the popup for the main
// frame has one command and the list.
const SDefaultMenuEntry kMenu101[] = {  // お気に入りのファイル
    {MenuItemCommand, u'+', ID_FAVORITE_FILE_ADD, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, ID_FAVORITE_FILE_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Followers registered for popup 10 go here; those for popup 0 go to kMenu7, though the row they
// follow is the same.
const SDefaultMenuEntry kMenu102[] = {  // 最近のディレクトリ
    {MenuItemCommand, 0, ID_DIRECTORY_MRU_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The level of the list row and not its wording decides where a follower goes: it stays within
// this popup, after the row.
const SDefaultMenuEntry kMenu103[] = {  // 最近のディレクトリからオープン
    {MenuItemCommand, 0, ID_DIRECTORY_MRU_OPEN_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Uses ID_FAVORITE_DIRECTORY_FIRST for its list; kMenu105 beside it uses the id for opening.
const SDefaultMenuEntry kMenu104[] = {  // お気に入りのディレクトリ
    {MenuItemCommand, u'@', ID_FAVORITE_DIRECTORY_ADD_CURRENT, nullptr, nullptr},
    {MenuItemCommand, u'+', ID_FAVORITE_DIRECTORY_ADD, nullptr, nullptr},
    {MenuItemCommand, u'-', ID_FAVORITE_DIRECTORY_REMOVE, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, ID_FAVORITE_DIRECTORY_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// When a key or command of the favourite directories changes, this table and kMenu104 both need
// it, and so do their counterparts for the other views with a file menu.
const SDefaultMenuEntry kMenu105[] = {  // お気に入りのディレクトリからオープン
    {MenuItemCommand, u'@', ID_FAVORITE_DIRECTORY_ADD_CURRENT, nullptr, nullptr},
    {MenuItemCommand, u'+', ID_FAVORITE_DIRECTORY_ADD, nullptr, nullptr},
    {MenuItemCommand, u'-', ID_FAVORITE_DIRECTORY_REMOVE, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, ID_FAVORITE_DIRECTORY_OPEN_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The popup row for this table follows ID_PROJECT_NEW in kMenu99. A follower of ID_PROJECT_NEW is
// therefore shown between that command and this popup.
const SDefaultMenuEntry kMenu106[] = {  // 最近使ったプロジェクト
    {MenuItemCommand, 0, ID_PROJECT_MRU_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// A follower of ID_SESSION_OPEN comes in the parent, before this popup; a follower of
// ID_SESSION_MRU_FIRST comes in here.
const SDefaultMenuEntry kMenu107[] = {  // 最近のセッション
    {MenuItemCommand, 0, ID_SESSION_MRU_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The same commands as kMenu81. Printing is reduced to ID_FILE_PRINT_SETUP, which stands alone
// between two separators; a follower of it forms a group with it.
const SDefaultMenuEntry kMenu99[] = {  // ファイル
    {MenuItemCommand, u'N', ID_FILE_NEW, nullptr, nullptr},
    {MenuItemCommand, u'O', ID_FILE_OPEN, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'/', ID_HIGHLIGHT_STRINGS_SETTINGS, nullptr, nullptr},
    {MenuItemPopup, u'1', 0, kMenu100, u"最近のファイル"},
    {MenuItemPopup, u'F', 0, kMenu101, u"お気に入りのファイル"},
    {MenuItemPopup, u'W', 0, kMenu102, u"最近のディレクトリ"},
    {MenuItemPopup, u'D', 0, kMenu103, u"最近のディレクトリからオープン"},
    {MenuItemPopup, u'E', 0, kMenu104, u"お気に入りのディレクトリ"},
    {MenuItemPopup, u'M', 0, kMenu105, u"お気に入りのディレクトリからオープン"},
    {MenuItemCommand, u'J', ID_PROJECT_NEW, nullptr, nullptr},
    {MenuItemPopup, u'U', 0, kMenu106, u"最近使ったプロジェクト"},
    {MenuItemCommand, u'8', ID_SESSION_SAVE, nullptr, nullptr},
    {MenuItemCommand, u'9', ID_SESSION_OPEN, nullptr, nullptr},
    {MenuItemPopup, u'0', 0, kMenu107, u"最近のセッション"},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'Q', ID_FILE_PRINT_SETUP, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'Y', ID_APP_NEW_INSTANCE, nullptr, nullptr},
    {MenuItemCommand, u'X', ID_APP_EXIT, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Grep as the one way to search, as in the project and directory views.
const SDefaultMenuEntry kMenu108[] = {  // 検索
    {MenuItemCommand, u'e', ID_GREP, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The rows of kMenu72 for popup 10. No row of this menu depends on a document, unlike kMenu26 with
// its wrapping and folding.
const SDefaultMenuEntry kMenu109[] = {  // 表示
    {MenuItemCommand, u'T', ID_VIEW_TOOLBAR, nullptr, nullptr},
    {MenuItemCommand, u'S', ID_VIEW_STATUS_BAR, nullptr, nullptr},
    {MenuItemCommand, u'O', ID_VIEW_OUTLINE_BAR, nullptr, nullptr},
    {MenuItemCommand, u'P', ID_VIEW_OUTPUT_BAR, nullptr, nullptr},
    {MenuItemCommand, u'M', ID_VIEW_MDI_TABS, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, ID_ALWAYS_ON_TOP, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Just two rows, where the other views have the shared window menu of kMenu56. ID_START_PAGE is
// also in kMenu31 with the same key, '0'. Followers of the tiling and closing commands find no
// place in popup 10.
const SDefaultMenuEntry kMenu110[] = {  // ウィンドウ
    {MenuItemCommand, u'D', ID_WINDOW_MAXIMIZE_VERTICAL, nullptr, nullptr},
    {MenuItemCommand, u'0', ID_START_PAGE, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The smallest of the tool menus, with the two commands that the other three have as well. A tool
// wanted in every tool menu can follow ID_RUN_EXTERNAL_COMMAND without a popup index.
const SDefaultMenuEntry kMenu111[] = {  // ツール
    {MenuItemCommand, u'E', ID_RUN_EXTERNAL_COMMAND, nullptr, nullptr},
    {MenuItemCommand, u'#', ID_DEFINE_DIALOG, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The rows of kMenu75 for popup 10. Script commands registered after ID_SCRIPT_REGISTER stand
// between it and the separator, before the ten slots.
const SDefaultMenuEntry kMenu112[] = {  // スクリプト
    {MenuItemCommand, u'F', ID_SCRIPT_RUN_FILE, nullptr, nullptr},
    {MenuItemCommand, u'B', ID_SCRIPT_PAUSE, nullptr, nullptr},
    {MenuItemCommand, u'Z', ID_SCRIPT_STOP, nullptr, nullptr},
    {MenuItemCommand, u'I', ID_SCRIPT_STEP_IN, nullptr, nullptr},
    {MenuItemCommand, u'O', ID_SCRIPT_STEP, nullptr, nullptr},
    {MenuItemCommand, u'R', ID_SCRIPT_STEP_OUT, nullptr, nullptr},
    {MenuItemCommand, u'C', ID_SCRIPT_RUN_TO_CURSOR, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'G', ID_SCRIPT_REGISTER, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, ID_SCRIPT_1, nullptr, nullptr},
    {MenuItemCommand, 0, ID_SCRIPT_2, nullptr, nullptr},
    {MenuItemCommand, 0, ID_SCRIPT_3, nullptr, nullptr},
    {MenuItemCommand, 0, ID_SCRIPT_4, nullptr, nullptr},
    {MenuItemCommand, 0, ID_SCRIPT_5, nullptr, nullptr},
    {MenuItemCommand, 0, ID_SCRIPT_6, nullptr, nullptr},
    {MenuItemCommand, 0, ID_SCRIPT_7, nullptr, nullptr},
    {MenuItemCommand, 0, ID_SCRIPT_8, nullptr, nullptr},
    {MenuItemCommand, 0, ID_SCRIPT_9, nullptr, nullptr},
    {MenuItemCommand, 0, ID_SCRIPT_10, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Not an exact copy of kMenu57: ID_SETTINGS_LOAD has 'L' where the others have 'R', and
// ID_OUTPUT_BAR_ENABLE stands before ID_OUTPUT_VIEW_ENABLE. Do not replace this table by one of
// the others, and look at its keys separately when a row is added to all settings menus.
const SDefaultMenuEntry kMenu113[] = {  // 設定
    {MenuItemCommand, u'S', ID_SETTINGS_DIALOG, nullptr, nullptr},
    {MenuItemCommand, u'K', ID_CUSTOMIZE_KEYS, nullptr, nullptr},
    {MenuItemCommand, u'M', ID_CUSTOMIZE_MENUS, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'Y', ID_TYPE_SETTINGS_MANAGER, nullptr, nullptr},
    {MenuItemCommand, u'L', ID_SETTINGS_LOAD, nullptr, nullptr},
    {MenuItemCommand, u'B', ID_SETTINGS_SAVE, nullptr, nullptr},
    {MenuItemCommand, u'.', ID_EDIT_RC_FILE, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'0', ID_OUTPUT_BAR_ENABLE, nullptr, nullptr},
    {MenuItemCommand, u'1', ID_OUTPUT_VIEW_ENABLE, nullptr, nullptr},
    {MenuItemCommand, u'9', ID_OUTPUT_COLOR_SETTINGS, nullptr, nullptr},
    {MenuItemCommand, u'0', ID_OUTPUT_SETTINGS, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'i', ID_VI_ENABLE, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The rows of kMenu58 for popup 10. Neither ID_DOCUMENT_INFO nor ID_VIEW_IN_BROWSER of kMenu35 is
// offered.
const SDefaultMenuEntry kMenu114[] = {  // その他
    {MenuItemCommand, u'H', ID_HELP, nullptr, nullptr},
    {MenuItemCommand, u'B', ID_BULLETIN_BOARD, nullptr, nullptr},
    {MenuItemCommand, u'O', ID_VOTE, nullptr, nullptr},
    {MenuItemCommand, u'I', ID_ONE_POINT_TIPS, nullptr, nullptr},
    {MenuItemCommand, u'A', ID_APP_ABOUT, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'3', ID_REPORT_PROBLEM_PAGE, nullptr, nullptr},
    {MenuItemCommand, u'U', ID_AUTO_UPDATE_BUILD, nullptr, nullptr},
    {MenuItemCommand, u'C', ID_CHECK_NEW_BUILD, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Index 10, MenuMainFrame. The same eight menus in the same order as in kMenu80, each with its own
// table, so the two can be changed independently.
const SDefaultMenuEntry kMenu98[] = {  // メインフレーム
    {MenuItemPopup, u'F', 0, kMenu99, u"ファイル"},
    {MenuItemPopup, u'K', 0, kMenu108, u"検索"},
    {MenuItemPopup, u'V', 0, kMenu109, u"表示"},
    {MenuItemPopup, u'W', 0, kMenu110, u"ウィンドウ"},
    {MenuItemPopup, u'T', 0, kMenu111, u"ツール"},
    {MenuItemPopup, u'X', 0, kMenu112, u"スクリプト"},
    {MenuItemPopup, u'S', 0, kMenu113, u"設定"},
    {MenuItemPopup, u'O', 0, kMenu114, u"その他"},
    {0, 0, 0, nullptr, nullptr},
};

// Index 11, MenuOutlineBarContext. Keys differ by case as well as by letter here: 'e' for grep,
// 'l' for the explorer and 'o' for the to-do scan are lower case. ID_COPY_FULL_PATH and
// ID_COPY_TITLE are the ids of the text context menu, so their followers without a popup index
// appear in both.
const SDefaultMenuEntry kMenu115[] = {  // アウトラインバー右ボタン
    {MenuItemCommand, u'P', ID_DOCUMENT_INFO, nullptr, nullptr},
    {MenuItemCommand, u'e', ID_GREP, nullptr, nullptr},
    {MenuItemCommand, u'l', ID_OUTLINE_EXPLORER, nullptr, nullptr},
    {MenuItemCommand, u'A', ID_OUTLINE_ANALYSE, nullptr, nullptr},
    {MenuItemCommand, u'U', ID_OUTLINE_CLEAR, nullptr, nullptr},
    {MenuItemCommand, u'Y', ID_OUTLINE_COPY, nullptr, nullptr},
    {MenuItemCommand, u'N', ID_OUTLINE_EXPAND_ALL, nullptr, nullptr},
    {MenuItemCommand, u'C', ID_OUTLINE_FOLD_NODE, nullptr, nullptr},
    {MenuItemCommand, u'B', ID_OUTLINE_FOLD_BELOW_FILES, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'F', ID_COPY_FULL_PATH, nullptr, nullptr},
    {MenuItemCommand, u'T', ID_COPY_TITLE, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'R', ID_OUTLINE_REFRESH, nullptr, nullptr},
    {MenuItemCommand, u'K', ID_PROJECT_ADD_CHILDREN, nullptr, nullptr},
    {MenuItemCommand, u'S', ID_PROJECT_ADD_ITEM, nullptr, nullptr},
    {MenuItemCommand, u'D', ID_PROJECT_REMOVE, nullptr, nullptr},
    {MenuItemCommand, u'o', ID_PROJECT_TODO_SCAN_ITEM, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'Z', ID_OUTLINE_CLOSE_NODE, nullptr, nullptr},
    {MenuItemCommand, u'X', ID_OUTLINE_CLOSE, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The rows of the lower half of kMenu27. The mnemonics 't' and 'b' are lower case in both tables.
const SDefaultMenuEntry kMenu117[] = {  // MDI Tabs 位置
    {MenuItemCommand, u't', ID_TABS_TOP, nullptr, nullptr},
    {MenuItemCommand, u'b', ID_TABS_BOTTOM, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Index 12, MenuMdiTabsContext. The popup "MDI Tabs 位置" has 'P', which does not occur in its text,
// so the label becomes "MDI Tabs 位置(&P)". The closing commands use ids of the tabs, such as
// ID_TAB_CLOSE, and not ID_WINDOW_CLOSE, so a follower of the window commands is not added here.
const SDefaultMenuEntry kMenu116[] = {  // MDITabs右ボタン
    {MenuItemCommand, u'C', ID_TAB_CLOSE, nullptr, nullptr},
    {MenuItemCommand, u'D', ID_TAB_CLOSE_SAME_DIRECTORY, nullptr, nullptr},
    {MenuItemCommand, u'U', ID_TAB_CLOSE_UNDER_DIRECTORY, nullptr, nullptr},
    {MenuItemCommand, u'Z', ID_TAB_CLOSE_OTHERS, nullptr, nullptr},
    {MenuItemCommand, u'X', ID_TAB_CLOSE_ALL, nullptr, nullptr},
    {MenuItemCommand, u'O', ID_TAB_OPEN_IN_NEW_INSTANCE, nullptr, nullptr},
    {MenuItemCommand, u'G', ID_TAB_CLOSE_GREP_VIEWS, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'B', ID_TAB_MOVE_FIRST, nullptr, nullptr},
    {MenuItemCommand, u'E', ID_TAB_MOVE_LAST, nullptr, nullptr},
    {MenuItemCommand, u'A', ID_TABS_SORT_BY_PATH, nullptr, nullptr},
    {MenuItemCommand, u'S', ID_TABS_SORT_BY_TITLE, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'F', ID_TAB_COPY_FULL_PATH, nullptr, nullptr},
    {MenuItemCommand, u'T', ID_TAB_COPY_TITLE, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemPopup, u'P', 0, kMenu117, u"MDI Tabs 位置"},
    {MenuItemCommand, u'H', ID_TABS_HIDE, nullptr, nullptr},
    {MenuItemCommand, u'Y', ID_TAB_SETTINGS, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Index 13, MenuOverviewContext. Even with a single command the menu needs its own top-level
// popup, because the popups are found by their index.
const SDefaultMenuEntry kMenu118[] = {  // 全体イメージ右ボタン
    {MenuItemCommand, u'Y', ID_OVERVIEW_SETTINGS, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The copy for the start page, popup 14, the last of the six with these rows.
const SDefaultMenuEntry kMenu121[] = {  // 最近のファイル
    {MenuItemCommand, 0, ID_FILE_MRU_FIRST, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'/', ID_HIGHLIGHT_STRINGS_SETTINGS, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// A command that should be in the favourite-file menus of all views has to follow
// ID_FAVORITE_FILE_ADD or the list row, the two ids that all of them contain.
const SDefaultMenuEntry kMenu122[] = {  // お気に入りのファイル
    {MenuItemCommand, u'+', ID_FAVORITE_FILE_ADD, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, ID_FAVORITE_FILE_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The start page has this list in its file menu like the other views, so a follower without a
// popup index is added six times in the whole definition.
const SDefaultMenuEntry kMenu123[] = {  // 最近のディレクトリ
    {MenuItemCommand, 0, ID_DIRECTORY_MRU_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The counterpart of kMenu123 with the id for opening; a follower without a popup index is
// likewise added six times.
const SDefaultMenuEntry kMenu124[] = {  // 最近のディレクトリからオープン
    {MenuItemCommand, 0, ID_DIRECTORY_MRU_OPEN_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Has the three editing commands, which the file favourites of the same view in kMenu122 do not
// have in full.
const SDefaultMenuEntry kMenu125[] = {  // お気に入りのディレクトリ
    {MenuItemCommand, u'@', ID_FAVORITE_DIRECTORY_ADD_CURRENT, nullptr, nullptr},
    {MenuItemCommand, u'+', ID_FAVORITE_DIRECTORY_ADD, nullptr, nullptr},
    {MenuItemCommand, u'-', ID_FAVORITE_DIRECTORY_REMOVE, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, ID_FAVORITE_DIRECTORY_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Shares its first four rows with kMenu125; the list row is what distinguishes them.
const SDefaultMenuEntry kMenu126[] = {  // お気に入りのディレクトリからオープン
    {MenuItemCommand, u'@', ID_FAVORITE_DIRECTORY_ADD_CURRENT, nullptr, nullptr},
    {MenuItemCommand, u'+', ID_FAVORITE_DIRECTORY_ADD, nullptr, nullptr},
    {MenuItemCommand, u'-', ID_FAVORITE_DIRECTORY_REMOVE, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, 0, ID_FAVORITE_DIRECTORY_OPEN_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Recent projects for popup 14; the row that opens this popup has 'U', as in every file menu.
const SDefaultMenuEntry kMenu127[] = {  // 最近使ったプロジェクト
    {MenuItemCommand, 0, ID_PROJECT_MRU_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Recent sessions can be opened from the start page although kMenu120 has no command to save one.
const SDefaultMenuEntry kMenu128[] = {  // 最近のセッション
    {MenuItemCommand, 0, ID_SESSION_MRU_FIRST, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Has ID_FILE_CLOSE but neither ID_SESSION_SAVE nor ID_FILE_PRINT_SETUP, in contrast to kMenu99.
// Commands that follow one of these two ids appear in the other file menus and not on the start
// page.
const SDefaultMenuEntry kMenu120[] = {  // ファイル
    {MenuItemCommand, u'N', ID_FILE_NEW, nullptr, nullptr},
    {MenuItemCommand, u'O', ID_FILE_OPEN, nullptr, nullptr},
    {MenuItemCommand, u'C', ID_FILE_CLOSE, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'/', ID_HIGHLIGHT_STRINGS_SETTINGS, nullptr, nullptr},
    {MenuItemPopup, u'1', 0, kMenu121, u"最近のファイル"},
    {MenuItemPopup, u'F', 0, kMenu122, u"お気に入りのファイル"},
    {MenuItemPopup, u'W', 0, kMenu123, u"最近のディレクトリ"},
    {MenuItemPopup, u'D', 0, kMenu124, u"最近のディレクトリからオープン"},
    {MenuItemPopup, u'E', 0, kMenu125, u"お気に入りのディレクトリ"},
    {MenuItemPopup, u'M', 0, kMenu126, u"お気に入りのディレクトリからオープン"},
    {MenuItemCommand, u'J', ID_PROJECT_NEW, nullptr, nullptr},
    {MenuItemPopup, u'U', 0, kMenu127, u"最近使ったプロジェクト"},
    {MenuItemCommand, u'9', ID_SESSION_OPEN, nullptr, nullptr},
    {MenuItemPopup, u'0', 0, kMenu128, u"最近のセッション"},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'Y', ID_APP_NEW_INSTANCE, nullptr, nullptr},
    {MenuItemCommand, u'X', ID_APP_EXIT, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The rows of kMenu56 for popup 14. ID_START_PAGE is not among them; it is in the window menus of
// the text view and the main frame.
const SDefaultMenuEntry kMenu129[] = {  // ウィンドウ
    {MenuItemCommand, u'C', ID_WINDOW_CASCADE, nullptr, nullptr},
    {MenuItemCommand, u'T', ID_WINDOW_TILE, nullptr, nullptr},
    {MenuItemCommand, u'Z', ID_TILE_TWO_SIDE_BY_SIDE, nullptr, nullptr},
    {MenuItemCommand, u'H', ID_TILE_TWO_STACKED, nullptr, nullptr},
    {MenuItemCommand, u'A', ID_WINDOW_ARRANGE_ICONS, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'D', ID_WINDOW_MAXIMIZE_VERTICAL, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'^', ID_FILE_PREVIOUS, nullptr, nullptr},
    {MenuItemCommand, u'W', ID_FREQUENT_WINDOW_LIST, nullptr, nullptr},
    {MenuItemCommand, u'F', ID_NEWER_FREQUENT_WINDOW, nullptr, nullptr},
    {MenuItemCommand, u'B', ID_OLDER_FREQUENT_WINDOW, nullptr, nullptr},
    {MenuItemCommand, u'L', ID_WINDOW_CLOSE_ALL, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The rows of kMenu57 for popup 14, without the differences that kMenu113 has.
const SDefaultMenuEntry kMenu130[] = {  // 設定
    {MenuItemCommand, u'S', ID_SETTINGS_DIALOG, nullptr, nullptr},
    {MenuItemCommand, u'K', ID_CUSTOMIZE_KEYS, nullptr, nullptr},
    {MenuItemCommand, u'M', ID_CUSTOMIZE_MENUS, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'Y', ID_TYPE_SETTINGS_MANAGER, nullptr, nullptr},
    {MenuItemCommand, u'R', ID_SETTINGS_LOAD, nullptr, nullptr},
    {MenuItemCommand, u'B', ID_SETTINGS_SAVE, nullptr, nullptr},
    {MenuItemCommand, u'.', ID_EDIT_RC_FILE, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'1', ID_OUTPUT_VIEW_ENABLE, nullptr, nullptr},
    {MenuItemCommand, u'2', ID_OUTPUT_BAR_ENABLE, nullptr, nullptr},
    {MenuItemCommand, u'9', ID_OUTPUT_COLOR_SETTINGS, nullptr, nullptr},
    {MenuItemCommand, u'0', ID_OUTPUT_SETTINGS, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'i', ID_VI_ENABLE, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The rows of kMenu58 for popup 14, the last of the copies to change when the help commands
// change.
const SDefaultMenuEntry kMenu131[] = {  // その他
    {MenuItemCommand, u'H', ID_HELP, nullptr, nullptr},
    {MenuItemCommand, u'B', ID_BULLETIN_BOARD, nullptr, nullptr},
    {MenuItemCommand, u'O', ID_VOTE, nullptr, nullptr},
    {MenuItemCommand, u'I', ID_ONE_POINT_TIPS, nullptr, nullptr},
    {MenuItemCommand, u'A', ID_APP_ABOUT, nullptr, nullptr},
    {MenuItemSeparator, 0, 0, nullptr, nullptr},
    {MenuItemCommand, u'3', ID_REPORT_PROBLEM_PAGE, nullptr, nullptr},
    {MenuItemCommand, u'U', ID_AUTO_UPDATE_BUILD, nullptr, nullptr},
    {MenuItemCommand, u'C', ID_CHECK_NEW_BUILD, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Index 14, MenuStartPage. Four menus: file, window, settings and others. Registered commands for
// search, tools or scripts have no anchor in this popup.
const SDefaultMenuEntry kMenu119[] = {  // スタートページ
    {MenuItemPopup, u'F', 0, kMenu120, u"ファイル"},
    {MenuItemPopup, u'W', 0, kMenu129, u"ウィンドウ"},
    {MenuItemPopup, u'S', 0, kMenu130, u"設定"},
    {MenuItemPopup, u'O', 0, kMenu131, u"その他"},
    {0, 0, 0, nullptr, nullptr},
};

// The order is fixed by MenuPopupIndex: kMenu1 is row 0 (MenuTextView), kMenu41 row 3
// (MenuBinaryView) and kMenu119 row 14 (MenuStartPage), 15 rows in all as MenuPopupCount says.
// Popups are looked up by position and the registered commands name the same positions, so a row
// put in the middle would shift every later menu. The mnemonics are 0. The table comes last
// because it names tables from the whole namespace above.
const SDefaultMenuEntry kMenuTop[] = {
    {MenuItemPopup, 0, 0, kMenu1, u"通常ビュー"},
    {MenuItemPopup, 0, 0, kMenu36, u"通常ビュー右ボタン"},
    {MenuItemPopup, 0, 0, kMenu38, u"通常ビュー選択状態右ボタン"},
    {MenuItemPopup, 0, 0, kMenu41, u"バイナリビュー"},
    {MenuItemPopup, 0, 0, kMenu59, u"バイナリビュー右ボタン"},
    {MenuItemPopup, 0, 0, kMenu60, u"プロジェクトビュー"},
    {MenuItemPopup, 0, 0, kMenu78, u"プロジェクトビュー右ボタン"},
    {MenuItemPopup, 0, 0, kMenu79, u"ToDoリストビュー右ボタン"},
    {MenuItemPopup, 0, 0, kMenu80, u"ディレクトリビュー"},
    {MenuItemPopup, 0, 0, kMenu97, u"ディレクトリビュー右ボタン"},
    {MenuItemPopup, 0, 0, kMenu98, u"メインフレーム"},
    {MenuItemPopup, 0, 0, kMenu115, u"アウトラインバー右ボタン"},
    {MenuItemPopup, 0, 0, kMenu116, u"MDITabs右ボタン"},
    {MenuItemPopup, 0, 0, kMenu118, u"全体イメージ右ボタン"},
    {MenuItemPopup, 0, 0, kMenu119, u"スタートページ"},
    {0, 0, 0, nullptr, nullptr},
};

// clang-format on
}  // namespace

// Hands out the tables themselves, so the pointers are valid for the whole run and nothing is
// copied or built. Registered commands are not in it; a caller that wants them takes
// defaultMenuTable(). This call does not touch the registry and may therefore be made at any time.
const SDefaultMenuEntry *builtinDefaultMenuTable()
{
    return kMenuTop;
}

namespace {

// The default definition with the registered commands: a copy of the
// built-in tables with each placed command after the items it follows.
class CMergedMenu {
public:
    // The entries are taken from the registry once, into a vector of this object, before the body
    // runs. What the registry may receive after that has no effect on the merge. All the work is
    // done here; afterwards the object only keeps the arrays alive that top() leads to. It must
    // not be copied: m_top and the child pointers of the copy would still point into the levels of
    // the first object.
    CMergedMenu() : m_entries(CMenuCommandRegistry::instance().seal())
    {
        // One call copies the whole tree, as copyLevel calls itself for each popup. The -1 says
        // that no top-level popup has been entered yet. The call also fills m_placed, so the check
        // below has to come after it.
        m_top = copyLevel(kMenuTop, -1);
        // Reports entries that wanted a place and got none. An entry with after 0 asks for no
        // place and is passed over. The cause may be an anchor missing from the tables, an anchor
        // that exists but in another top-level popup than the one asked for, or an anchor that is
        // itself a registered command left unplaced. An entry placed at least once is not
        // reported. The merge goes on without it; the warning is all that happens.
        for (const CMenuCommandRegistry::SEntry &e : m_entries)
            if (e.place.after != 0 && std::find(m_placed.begin(), m_placed.end(), e.row.id) == m_placed.end())
                qWarning("menu commands: the default menu has no item %d for %d of \"%s\" to follow",
                         e.place.after,
                         e.row.id,
                         e.feature.c_str());
    }
    // The first row of the merged top level. It belongs to this object and must not be used after
    // it is destroyed.
    const SDefaultMenuEntry *top() const { return m_top; }

private:
    // A copy of one level; topLevel is the index of the top-level popup it
    // lies in (-1 for the top level itself).
    const SDefaultMenuEntry *copyLevel(const SDefaultMenuEntry *table, int topLevel)
    {
        // The level grows in a local vector, where reallocation does no harm, because nobody holds
        // a pointer to its rows until it is complete and stored.
        std::vector<SDefaultMenuEntry> level;
        // Stops at the row where kind, id, children and text are all empty; the mnemonic is not
        // tested. One field alone would not do: a command has kind 0, a separator has id 0 with
        // neither children nor text, and a popup has id 0. A table without a closing row would be
        // read past its end.
        for (int i = 0; table[i].kind != 0 || table[i].id != 0 || table[i].children || table[i].text; ++i) {
            // Works on a copy of the row, since the built-in tables are constant and the child
            // pointer is about to be changed.
            SDefaultMenuEntry e = table[i];
            // Points the copied row to the merged child level in place of the built-in one. At the
            // top level the row number becomes the popup index, and deeper down the index is
            // passed on unchanged: kMenuTop row 3 enters kMenu41 with 3, and kMenu54 and kMenu55
            // below it are still copied with 3.
            if (e.children)
                e.children = copyLevel(e.children, topLevel < 0 ? i : topLevel);
            // The row goes in before its followers, which are appended to the end of the same
            // vector. That is what puts them directly after it and before the next built-in row.
            level.push_back(e);
            // Only commands are anchors. Separators and popups have id 0, and 0 in an entry means
            // that it has no place, so looking for followers of 0 would pull in all entries that
            // did not ask for one.
            if (e.kind == MenuItemCommand && e.id != 0)
                appendFollowers(level, int(e.id), topLevel);
        }
        // The copy needs a closing row of its own, as the loop above stops before it reaches the
        // one in the source table.
        level.push_back({0, 0, 0, nullptr, nullptr});
        // The finished vector is moved into m_levels and the address of its rows is returned for
        // the parent to keep. Moving a vector hands over its buffer, and a deque does not move its
        // elements when others are appended, so the address stays good while later levels are
        // added. The children are stored before their parent, and the top level last. No stored
        // level may be changed in size afterwards.
        return m_levels.emplace_back(std::move(level)).data();
    }
    // The commands placed after `id`, each followed by its own followers.
    void appendFollowers(std::vector<SDefaultMenuEntry> &level, int id, int topLevel)
    {
        // Goes through all entries for each command, in the order the registry gave them, so two
        // commands that follow the same item keep that order. Suppose A and B follow 100 and C
        // follows A: the result is 100, A, C, B, because A brings its own followers before B has
        // its turn.
        for (const CMenuCommandRegistry::SEntry &e : m_entries) {
            // Skips an entry that follows another id or is bound to another top-level popup. A
            // negative topLevel fits everywhere: an entry after ID_GREP with -1 is added in all
            // six tables that hold it, and with 8 only in kMenu90, the search menu of the
            // directory view.
            if (e.place.after != id || (e.place.topLevel >= 0 && e.place.topLevel != topLevel))
                continue;
            // The row has no text, so the item shows its catalogue name, and no children. The
            // conversion of the id is written out because a braced list does not accept a
            // narrowing from a signed variable to quint32.
            level.push_back({MenuItemCommand, e.place.mnemonic, quint32(e.row.id), nullptr, nullptr});
            // An id can be recorded several times, when its anchor occurs in several tables. The
            // constructor only asks whether it is there at all, so the repetition does no harm.
            m_placed.push_back(e.row.id);
            // A follower can be an anchor in turn. Its followers go to the same level, and the
            // popup index is tested again for each, so an entry bound to popup 5 is left out here
            // when A stands in popup 0, even if it follows A. The recursion ends at an id that
            // nothing follows, so the entries must not follow one another in a circle.
            appendFollowers(level, e.row.id, topLevel);
        }
    }

    // The object's own list of entries, read by the copy and again by the final check. It is set
    // in the initialiser and not changed later.
    std::vector<CMenuCommandRegistry::SEntry> m_entries;
    // Owns every array of the merged definition, one vector per level. The rows point from one
    // vector into another, so all of them have to live as long as the object does. A popup's table
    // is copied each time a row leads to it, which lets the same built-in table receive different
    // followers under different popups.
    std::deque<std::vector<SDefaultMenuEntry>> m_levels;
    std::vector<int> m_placed;  // the ids placed, once per item
    // The address of the rows in the last vector of m_levels, set by the constructor body; null
    // only until then.
    const SDefaultMenuEntry *m_top = nullptr;
};

}  // namespace

// Returns the merged definition, the same pointer at each call. CUserMenu::assign uses the default
// table when it is given none, and copies the rows into items of its own, so the user's changes do
// not reach this table.
const SDefaultMenuEntry *defaultMenuTable()
{
    // Built at the first call and kept until the program ends; the language makes this safe when
    // several threads call at once. The first call fixes the content: commands that features
    // register later are not added, so the registration has to be finished before anything asks
    // for the default menu.
    static const CMergedMenu merged;
    return merged.top();
}
