// The command-id tables that span the groups of ids: the ids that no row of
// the command catalogue names, and the blocks of ids of the dynamic menus.
// The ids themselves are named in one header per group of the catalogue
// (settings/cmdids_file.h, settings/cmdids_edit.h …): a feature includes the
// groups it handles, the menu and key tables the groups they show. A
// feature's own commands are named in its folder's cmdids_<feature>.h and
// registered with their catalogue rows (settings/menucmdregistry.h).
#pragma once

#include "settings/cmdids_convert.h"
#include "settings/cmdids_cursor.h"
#include "settings/cmdids_drop.h"
#include "settings/cmdids_edit.h"
#include "settings/cmdids_print.h"
#include "settings/cmdids_recent.h"
#include "settings/cmdids_search.h"
#include "settings/cmdids_tools.h"
#include "settings/cmdids_view.h"
#include "settings/cmdids_views.h"
#include "settings/cmdids_window.h"

// Commands that no catalogue row names: keys of the program's own key table,
// tray-menu and tab-menu items, the framework's direct print, the dropped
// file association and the rest that each group lists with its rows.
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
