#pragma once
// Menu commands that a feature brings from its own folder. The feature names
// its ids in a header of its own, <folder>/cmdids_<feature>.h (or
// <folder>/ui/cmdids_<feature>.h), in the form of settings/cmdids_<group>.h:
//
//   enum : int {
//       ID_OUTLINE_SHOW_HEADING = 34001,  // "カーソル行の見出しを表示"
//   };
//
// and registers, at namespace scope in the file that holds its handler, the
// command's catalogue row, optionally its place in the default menu, and the
// handler itself:
//
//   const CMenuCommandRegistration kShowHeading(
//       "outline heading", {ID_OUTLINE_SHOW_HEADING, ECmdGroup::OutlineBar, u"カーソル行の見出しを表示"},
//       {ID_SHOW_CURSOR_INFO, u'Q'}, ECmdScope::TextViewHost, 70, &showHeading, &updateShowHeading);
//
// Features number their commands from 34000 up; the top of the range is
// left to the tests.
//
// The command catalogue (commandCatalogue) shows each row after the
// built-in rows of its group, rows of one group in ascending id; the lookups
// by id and by name find it. The default menu (defaultMenuTable) holds the
// command right after every item of the `after` command, within one
// top-level popup or all of them; commands placed after one command follow
// it in ascending id. A command whose `after` the default menu does not hold
// is left out of it (with a warning).
//
// Key files, menu files and the stored menu refer to a command by its 16-bit
// number (menu files also by its name), so the number is fixed once it is
// released. A row is refused when its id lies outside the menu-command range
// 0x8000..0xDFFF, is a built-in command's (a catalogue row, an id the
// catalogue leaves out, an id of a dynamic menu's block) or another
// registration's, when its name is empty or already a command's, or when it
// comes after the catalogue or the default menu was first built (it would be
// missing from them). The handler of a refused row is not registered.

#include "frame/cmdregistry.h"

#include <mutex>
#include <string>
#include <vector>

// The groups of the command catalogue, in its order.
enum class ECmdGroup : int {
    File,           // ファイル系
    Cursor,         // カーソル移動系
    Select,         // 選択・クリップボード系
    Insert,         // 挿入系
    Delete,         // 削除系
    Convert,        // 変換系
    Edit,           // その他の編集
    Search,         // 検索系
    View,           // 表示系
    Tools,          // ツール
    Window,         // ウィンドウ
    Html,           // HTML関係
    Script,         // マクロ・スクリプト
    Ex,             // exモード関係
    ProjectView,    // プロジェクトビュー
    DirectoryView,  // ディレクトリビュー
    OutlineBar,     // アウトラインバー
    MdiTabs,        // MDI Tabs
    Other,          // その他
    Count,
};

// A command's catalogue row.
struct SMenuCommandRow {
    int id = 0;
    ECmdGroup group = ECmdGroup::Other;
    const char16_t *name = nullptr;  // Japanese display name, a string literal
};

// A command's place in the default menu.
struct SMenuCommandPlace {
    int after = 0;          // the command it follows; 0: not in the default menu
    char16_t mnemonic = 0;  // its menu mnemonic
    int topLevel = -1;      // only under this top-level popup (MenuPopupIndex); -1: under all
};

// Why a row was refused.
enum class EMenuCommandRefusal {
    None,          // accepted
    IdOutOfRange,  // not in 0x8000..0xDFFF
    BuiltinId,     // a built-in command's id
    RegisteredId,  // another registration's id
    Name,          // empty, or a built-in or registered command's name
    Group,         // not a group of the catalogue
    Late,          // the catalogue or the default menu is already built
};

class CMenuCommandRegistry {
public:
    struct SEntry {
        SMenuCommandRow row;
        SMenuCommandPlace place;
        std::string feature;
    };

    // The program's registry.
    static CMenuCommandRegistry &instance();

    // A feature's command; None when the row went in.
    EMenuCommandRefusal add(const char *feature, const SMenuCommandRow &row, const SMenuCommandPlace &place = {});

    // The rows in ascending id. The catalogue and the default menu read them
    // as they are first built; afterwards the registry takes no more.
    std::vector<SEntry> seal();
    // The rows in ascending id, without sealing.
    std::vector<SEntry> entries() const;

private:
    mutable std::mutex m_lock;
    std::vector<SEntry> m_entries;  // in ascending id
    bool m_sealed = false;
};

// Registers a command with the program's registry when the program starts,
// and with it, when given, its handler in a kind of command target (under
// the binder name "<feature>:<id>").
class CMenuCommandRegistration {
public:
    CMenuCommandRegistration(const char *feature, const SMenuCommandRow &row, const SMenuCommandPlace &place = {})
        : m_refusal(CMenuCommandRegistry::instance().add(feature, row, place))
    {
    }
    template <class Context>
    CMenuCommandRegistration(const char *feature, const SMenuCommandRow &row, const SMenuCommandPlace &place,
                             ECmdScope scope, int order, void (*run)(Context *context),
                             void (*update)(Context *context, SCmdUIState &state) = nullptr)
        : CMenuCommandRegistration(feature, row, place)
    {
        if (m_refusal == EMenuCommandRefusal::None)
            m_handled = CCommandRegistry::instance().addCommand(
                scope, order, binderName(feature, row.id).c_str(), row.id, run, update);
    }

    bool added() const { return m_refusal == EMenuCommandRefusal::None; }
    EMenuCommandRefusal refusal() const { return m_refusal; }
    // The handler went into the command registry.
    bool handled() const { return m_handled; }

    static std::string binderName(const char *feature, int id);

private:
    EMenuCommandRefusal m_refusal = EMenuCommandRefusal::None;
    bool m_handled = false;
};
