/*
 * Turns one flat table into the fallback context menu of a text view, in a single pass from top to
 * bottom. Sub-menus are written inline as bracketed runs of rows, so the table's order is the
 * order on screen. No command runs from here: an action only carries its id, and whoever shows the
 * menu has to read the id and dispatch it.
 */
#include "edit/ui/viewcontextmenu.h"

#include "settings/cmdids_convert.h"
#include "settings/cmdids_edit.h"
#include "settings/cmdids_help.h"
#include "settings/cmdids_script.h"
#include "settings/cmdids_search.h"
#include "settings/cmdids_select.h"
#include "settings/cmdids_settings.h"
#include "settings/cmdids_tools.h"

#include <QMenu>

namespace {

// The built-in context menu: command ids with their texts; 0 is a
// separator, -1 opens a sub-menu, -2 closes it.
struct SMenuRow {
    // A command id must differ from 0, -1 and -2, because the fill loop tests for these before it
    // takes a row as a command.
    int id;
    // Null for separators and closing rows, whose text is not read; the other rows need one. A
    // single & marks the mnemonic and && shows one ampersand, so "&&lt;" appears as "&lt;".
    const char16_t *text;
};
// Each -1 row needs its -2 before the next -1, as the fill loop keeps no stack of open sub-menus.
const SMenuRow kViewMenu[] = {
    {ID_EDIT_UNDO, u"&undo\tCtrl+Z"},
    {ID_EDIT_REDO, u"&redo\tCtrl+R"},
    {0, nullptr},
    {ID_EDIT_CUT, u"切り取り(&T)\tCtrl+X"},
    {ID_EDIT_COPY, u"ｺﾋﾟｰ(&C)\tCtrl+C"},
    {ID_EDIT_PASTE, u"貼り付け(&P)\tCtrl+V"},
    {ID_SELECT_ALL, u"すべて選択(&A)\tCtrl+A"},
    {0, nullptr},
    {ID_CHAR_CODE_DUMP, u"文字ｺｰﾄﾞﾀﾞﾝﾌﾟ(&O)"},
    {ID_SCRIPT_EVALUATE, u"&ZunoScript の式として評価"},
    {ID_SHOW_SELECTION_INFO, u"選択文字列情報表示(&I)"},
    {-1, u"文字変換(&X)"},
    {ID_CONVERT_TAB_TO_SPACE, u"Tab → 半角空白(&S)"},
    {ID_CONVERT_SPACE_TO_TAB, u"半角空白 → &Tab"},
    {ID_CONVERT_WIDE_SPACE_TO_SPACE, u"全角空白 → 半角空白(&A)"},
    {ID_CONVERT_SPACE_TO_WIDE_SPACE, u"半角空白 → 全角空白(&E)"},
    {0, nullptr},
    {ID_CONVERT_HALF_KANA_TO_WIDE, u"半角ｶﾀｶﾅ → 全角ｶﾀｶﾅ(&B)"},
    {ID_CONVERT_WIDE_KANA_TO_HALF, u"全角ｶﾀｶﾅ → 半角ｶﾀｶﾅ(&C)"},
    {ID_CONVERT_ALNUM_TO_WIDE, u"半角英数字 → 全角英数字(&5)"},
    {ID_CONVERT_ALNUM_TO_HALF, u"全角英数字 → 半角英数字(&6)"},
    {ID_CONVERT_DIGITS_TO_WIDE, u"半角数字 → 全角数字(&7)"},
    {ID_CONVERT_DIGITS_TO_HALF, u"全角数字 → 半角数字(&8)"},
    {ID_CONVERT_HALF_TO_WIDE, u"半角文字 → 全角文字(&Z)"},
    {ID_CONVERT_WIDE_TO_HALF, u"全角文字 → 半角文字(&H)"},
    {ID_CONVERT_TO_UPPER, u"小文字 → 大文字(&U)"},
    {ID_CONVERT_TO_LOWER, u"大文字 → 小文字(&L)"},
    {ID_CONVERT_KATAKANA_TO_HIRAGANA, u"カタカナ → ひらがな(&R)"},
    {ID_CONVERT_HIRAGANA_TO_KATAKANA, u"ひらがな → カタカナ(&K)"},
    {0, nullptr},
    {ID_CONVERT_SJIS_TO_JIS, u"SJIS → JIS(&1)"},
    {ID_CONVERT_JIS_TO_SJIS, u"JIS → SJIS(&2)"},
    {ID_CONVERT_SJIS_TO_EUC, u"SJIS → EUC(&3)"},
    {ID_CONVERT_EUC_TO_SJIS, u"EUC → SJIS(&4)"},
    {0, nullptr},
    {ID_CONVERT_HTML_ESCAPE, u"< > && → &&lt; &&gt; &&amp;(&M)"},
    {ID_CONVERT_HTML_UNESCAPE, u"&&lt; &&gt; &&amp; → < > &&(&N)"},
    {-2, nullptr},
    {-1, u"計算(&@)"},
    {ID_CALC_SUM, u"合計(&S)"},
    {ID_CALC_AVERAGE, u"平均(&A)"},
    {-2, nullptr},
    {ID_SHIFT_ELEMENT_RIGHT, u"引数を右シフト(&>)"},
    {ID_SHIFT_ELEMENT_LEFT, u"引数を左シフト(&<)"},
    {0, nullptr},
    {ID_COMPARE_CHARS, u"文字単位比較(&D)"},
    {ID_COMPARE_CLIPBOARD_LINES, u"ｸﾘｯﾌﾟﾎﾞｰﾄﾞと選択部分を行単位比較(&L)"},
    {ID_COMPARE_CLIPBOARD_CHARS, u"ｸﾘｯﾌﾟﾎﾞｰﾄﾞと選択部分を文字単位比較(&B)"},
    {0, nullptr},
    {ID_COMPARE_MERGE_FROM_OTHER, u"現文書を相手文書に合わせる(&>)"},
    {ID_COMPARE_MERGE_TO_OTHER, u"相手文書を現文書に合わせる(&<)"},
    {0, nullptr},
    {ID_SETTINGS_DIALOG, u"設定(&S)"},
    {ID_COLOR_SETTINGS, u"ｶﾗｰ設定(&C)"},
    {ID_COPY_FULL_PATH, u"ﾌﾙﾊﾟｽをｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰ(&F)"},
    {ID_COPY_TITLE, u"ﾀｲﾄﾙをｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰ(&T)"},
    {ID_DOCUMENT_INFO, u"ﾄﾞｷｭﾒﾝﾄﾌﾟﾛﾊﾟﾃｨ(&D)"},
};

}  // namespace

// Appends to whatever the menu already holds, as nothing is cleared first. The menu must not be
// null.
void fillBuiltinViewContextMenu(QMenu *menu)
{
    QMenu *current = menu;
    for (const SMenuRow &row : kViewMenu) {
        if (row.id == 0) {
            current->addSeparator();
        } else if (row.id == -1) {
            // Added to the top menu, not to current, so sub-menus are one level deep.
            current = menu->addMenu(QString::fromUtf16(row.text));
        } else if (row.id == -2) {
            current = menu;
        } else {
            // The part after the tab is only displayed; it binds no key.
            current->addAction(QString::fromUtf16(row.text))->setData(row.id);
        }
    }
}
