// The user-customisable menu definition: menu items, the built-in default
// definition, its stored blob ("menu1.2" and the older forms), menu files
// (".mnu") and the "[menuSettings]" section of settings files.
#pragma once

#include "engine/effectgate.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QSettings;
class CMenuItemList;

// Kinds of menu items, as the menu flags they stand for.
enum MenuItemKind : quint16 {
    MenuItemCommand = 0,       // MF_STRING
    MenuItemPopup = 16,        // MF_POPUP
    MenuItemBarBreak = 32,     // MF_MENUBARBREAK
    MenuItemSeparator = 2048,  // MF_SEPARATOR
};

// Top-level popups of the definition, by index.
enum MenuPopupIndex : int {
    MenuTextView = 0,
    MenuTextViewContext = 1,
    MenuTextViewSelectionContext = 2,
    MenuBinaryView = 3,
    MenuBinaryViewContext = 4,
    MenuProjectView = 5,
    MenuProjectViewContext = 6,
    MenuTodoListContext = 7,
    MenuDirectoryView = 8,
    MenuDirectoryViewContext = 9,
    MenuMainFrame = 10,
    MenuOutlineBarContext = 11,
    MenuMdiTabsContext = 12,
    MenuOverviewContext = 13,
    MenuStartPage = 14,
    MenuPopupCount = 15,
};

// One item of the definition.
class CMenuItem {
public:
    CMenuItem() = default;
    CMenuItem(quint16 kind, char16_t mnemonic, quint32 cmdId);
    CMenuItem(const CMenuItem &other);  // deep copy, no parent
    CMenuItem &operator=(const CMenuItem &) = delete;
    ~CMenuItem();

    static std::unique_ptr<CMenuItem> command(quint32 id, char16_t mnemonic = 0);
    static std::unique_ptr<CMenuItem> popup(const QString &text, char16_t mnemonic = 0);
    static std::unique_ptr<CMenuItem> separator();

    quint16 kind = MenuItemCommand;
    char16_t mnemonic = 0;
    quint32 cmdId = 0;
    std::optional<QString> ownText;   // absent: a command shows its catalogue name
    CMenuItemList *parent = nullptr;  // the list that holds the item
    // The judge that was installed when the item was placed (a script's
    // request behind the menu customisation or the settings file; see
    // engine/plantedkeys.h), null when the user placed it: a pick of the
    // item runs its command under it. Copies keep it; sameAs ignores it.
    EffectJudgeRef provenance;

    bool isCommand() const { return kind == MenuItemCommand; }
    bool isPopup() const { return kind == MenuItemPopup; }
    bool isSeparator() const { return kind == MenuItemSeparator; }
    bool isBarBreak() const { return kind == MenuItemBarBreak; }

    // Popups only; null when the popup has no child list.
    CMenuItemList *children() const { return m_children.get(); }
    CMenuItemList &ensureChildren();
    void setChildren(std::unique_ptr<CMenuItemList> list);

    // Own text, or for a command without one its catalogue name (empty when
    // the id has none).
    QString displayText() const;

    // Same kind, mnemonic, id, own text and children.
    bool sameAs(const CMenuItem &other) const;

private:
    std::unique_ptr<CMenuItemList> m_children;
};

// An ordered list that owns its items.
class CMenuItemList {
public:
    CMenuItemList() = default;
    CMenuItemList(const CMenuItemList &other);  // deep copy
    CMenuItemList &operator=(const CMenuItemList &) = delete;

    qsizetype size() const { return qsizetype(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    CMenuItem *at(qsizetype i) const { return m_items[size_t(i)].get(); }
    qsizetype indexOf(const CMenuItem *item) const;

    CMenuItem *append(std::unique_ptr<CMenuItem> item);
    // Inserts before `before` (appends when null or not in this list).
    CMenuItem *insertBefore(const CMenuItem *before, std::unique_ptr<CMenuItem> item);
    CMenuItem *insertAt(qsizetype index, std::unique_ptr<CMenuItem> item);
    // Removes and deletes the item; returns the item that followed it, or null.
    CMenuItem *remove(CMenuItem *item);
    // Takes the item out without deleting it.
    std::unique_ptr<CMenuItem> take(CMenuItem *item);
    bool moveUp(CMenuItem *item);
    bool moveDown(CMenuItem *item);
    bool isFirst(const CMenuItem *item) const;
    bool isLast(const CMenuItem *item) const;
    void clear() { m_items.clear(); }

    bool sameAs(const CMenuItemList &other) const;

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<std::unique_ptr<CMenuItem>> m_items;
};

// One entry of the built-in definition; a level ends at kind 0 with id 0
// and no children.
struct SDefaultMenuEntry {
    quint16 kind;
    char16_t mnemonic;
    quint32 id;
    const SDefaultMenuEntry *children;
    const char16_t *text;
};

// The default definition's top level (15 popups): the built-in one with
// the commands that features place in it (settings/menucmdregistry.h).
const SDefaultMenuEntry *defaultMenuTable();
// The built-in definition alone.
const SDefaultMenuEntry *builtinDefaultMenuTable();

// Limit of a text in the stored blob (its length byte).
constexpr int kMenuBlobTextMax = 255;
// Popups nest no deeper than this in a menu file or the stored blob (the
// readers, writers and copies recurse once per level).
constexpr int kMaxMenuDepth = 64;

// Gives each item of `now` its provenance as the definition replaces
// `before` (null: a definition without provenance): an item that `before`
// already held in the same place (the same kind, mnemonic, id and own text,
// in the popup of the same text) keeps that item's, every other item (new,
// changed or moved elsewhere) takes `judge`, the judge of the change, joined
// with any it brings (an item read from the store's marks).
void adoptMenuProvenance(CMenuItemList &now, const CMenuItemList *before, const EffectJudgeRef &judge);

// The holder of one definition.
class CUserMenu {
public:
    CUserMenu() = default;
    CUserMenu(const CUserMenu &other);
    CUserMenu &operator=(const CUserMenu &) = delete;
    ~CUserMenu();

    // Top-level items; null until loaded or assigned.
    CMenuItemList *items() const { return m_items.get(); }
    bool hasList() const { return m_items != nullptr; }
    void setItems(std::unique_ptr<CMenuItemList> list) { m_items = std::move(list); }
    // Top-level popup `index`; null when it is absent or not a popup.
    const CMenuItem *topLevelPopup(int index) const;

    // The list becomes a fresh copy of a built-in table (the default one
    // when none is given).
    void assign(const SDefaultMenuEntry *table = nullptr);
    // Loads from the store or, when that has no usable definition, assigns
    // the default. Returns true when the store's definition was used.
    bool loadOrDefault();

    // The stored form, in the settings key. loadFromRegistry returns false
    // when there is no usable definition (the caller then assigns the
    // default). The saving marks the items that have a judge ("menu1.2script")
    // and the loading gives the marked ones savedScriptJudge()
    // (engine/plantedkeys.h). A definition of another version is read only when the user
    // answers Yes; otherwise it is left in place and not used.
    bool loadFromRegistry();
    bool loadFromRegistry(QSettings &key);
    bool saveToRegistry() const;
    bool saveToRegistry(QSettings &key) const;
    static bool deleteMenuRegistryValue();
    static bool deleteMenuRegistryValue(QSettings &key);

    // Blob of the top-level items ("menu1.2" form). Fails (empty, false)
    // when a text is longer than kMenuBlobTextMax code units; *tooLong gets
    // the first such text.
    bool toBlob(QByteArray *blob, QString *tooLong = nullptr) const;
    // Parses a blob; withCommandTexts is false for the "menu1.1" and "menu"
    // forms. Null when nothing could be read.
    static std::unique_ptr<CMenuItemList> parseBlob(const QByteArray &blob, bool withCommandTexts);

    // Appends the items of top-level popup `index` to a Qt menu with the
    // default build hooks (setDefaultMenuBuildHooks); false when there is no
    // list, the index is out of range or the item is not a popup with
    // children. Defined in the settings UI library (settings/ui/menu_builder).
    bool appendPopupItems(int index, QMenu *menu, bool noKeys = false) const;

    // Menu files and settings sections.
    bool writeMenuFile(const QString &path) const;
    bool readMenuFile(const QString &path);
    bool appendToFile(const QString &settingsPath) const;
    bool readFromFile(const QString &settingsPath);
    QString menuFileText() const;  // the whole file text
    QString bodyText() const;      // "(" items ")" lines
    bool readMenuFileText(const QString &text);
    bool readSettingsSectionText(const QString &text);

private:
    std::unique_ptr<CMenuItemList> m_items;
};

// Builds a list from a built-in table.
std::unique_ptr<CMenuItemList> menuListFromTable(const SDefaultMenuEntry *table);

// The menu text of an item: the text with "&" doubled and the mnemonic
// applied (before its first occurrence, else "(&M)" appended, keeping a
// trailing "..." at the end).
QString applyMenuMnemonic(const QString &text, char16_t mnemonic);
QString menuItemLabel(const CMenuItem &item);

// Texts of the menu code.
extern const char16_t *const kMenuFileHeaderPrefix;  // "# Zuno メニュー定義ファイル Ver "
extern const char16_t *const kMenuVersionQuestion;
