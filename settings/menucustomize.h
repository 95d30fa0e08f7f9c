#pragma once
// Rules of the menu customisation dialog, without widgets: the nodes of the
// menu tree (the root, the items of the definition, and the end marker
// after every popup's items, where additions to that popup go), which
// buttons apply to the selected node, inserting, deleting, moving by button
// and by dragging, item properties, the reset, and the change state.
//
// The definition is the caller's CUserMenu, changed in place.

#include "settings/menu.h"

#include <QString>

class CUserMenu;

// A node of the menu tree.
struct SMenuNode {
    enum Kind { None, Root, Item, EndMarker };
    Kind kind = None;
    // Item: the item; EndMarker: the popup whose marker it is.
    CMenuItem *item = nullptr;

    static SMenuNode root() { return {Root, nullptr}; }
    static SMenuNode of(CMenuItem *i) { return {i ? Item : None, i}; }
    static SMenuNode endOf(CMenuItem *popup) { return {popup ? EndMarker : None, popup}; }
    bool operator==(const SMenuNode &o) const { return kind == o.kind && item == o.item; }
};

// Node images: 0 root and top-level popups, 4 command, 5 end marker,
// 6 separator, 7 popup below the top level, 9 menu-bar break.
int menuNodeImage(const CUserMenu &menu, const SMenuNode &node);
// Node texts.
extern const char16_t *const kMenuRootText;       // "メニュー"
extern const char16_t *const kMenuEndMarkerText;  // "φ"
extern const char16_t *const kMenuSeparatorText;  // "----------------"
extern const char16_t *const kMenuBarBreakText;   // "━━━━━━━━"
extern const char16_t *const kNewPopupText;       // "new popup"
// The text of a node when the tree is built: an item's own text when it has
// one, else its display text.
QString menuNodeText(const SMenuNode &node);
// The display text of an item: a command's catalogue name, a popup's own
// text ("new popup" when empty), with "(" mnemonic ")" added, before a final
// "..." when the text is at least four characters long and ends with it.
QString menuItemDisplayText(const CMenuItem &item);

// Whether an access-key field may stay: empty, or one printable ASCII
// character (the key is stored in one byte).
bool isValidAccessKey(const QString &text);
extern const char16_t *const kBadAccessKeyMessage;  // "アクセスキーが不正です。"

// Questions of the dialog.
extern const char16_t *const kMenuResetQuestion;
extern const char16_t *const kMenuDiscardQuestion;

class CMenuCustomizeModel {
public:
    enum ChangeState { Unchanged, Changed, Reset };

    explicit CMenuCustomizeModel(CUserMenu &menu);

    CUserMenu &menu() const { return m_menu; }
    ChangeState changeState() const { return m_state; }
    void markChanged() { m_state = Changed; }

    bool isTopLevel(const CMenuItem *item) const;
    // The popup that owns a list (null for the top level).
    CMenuItem *ownerOf(const CMenuItemList *list) const;
    // Whether `node` lies inside `item`'s subtree (the item itself included).
    bool isInside(const SMenuNode &node, const CMenuItem *item) const;

    // Button states for the selected node.
    bool canInsert(const SMenuNode &s) const;  // "ｾﾊﾟﾚｰﾀ", "ﾎﾟｯﾌﾟｱｯﾌﾟ"; "追加" with a command
    bool canEdit(const SMenuNode &s) const;  // "削除", "ﾌﾟﾛﾊﾟﾃｨ"
    bool canMoveUp(const SMenuNode &s) const;
    bool canMoveDown(const SMenuNode &s) const;

    // Inserts at the selection: appended to the popup of an end marker, else
    // before the selected item. Null (nothing changes) where not allowed.
    CMenuItem *insertAt(const SMenuNode &s, std::unique_ptr<CMenuItem> item);
    CMenuItem *addCommand(const SMenuNode &s, quint32 id);
    CMenuItem *addSeparator(const SMenuNode &s);
    CMenuItem *addPopup(const SMenuNode &s);
    // Deletes the item and its children; returns the node selected next (the
    // next item of the same list, or the end marker of its popup).
    SMenuNode remove(const SMenuNode &s);
    bool moveUp(const SMenuNode &s);
    bool moveDown(const SMenuNode &s);

    // Dragging inside the tree: whether a drag may start on the node, and
    // whether it may end on the target.
    bool canDrag(const SMenuNode &s) const { return canEdit(s); }
    bool canDropOn(const SMenuNode &dragged, const SMenuNode &target) const;
    // Moves the dragged item as a release on the target does: into an open
    // popup as its first item, nowhere when it already lies just before the
    // target, else before the target item (appended at an end marker).
    // Returns the moved item, or null when nothing moved.
    CMenuItem *dropOn(const SMenuNode &dragged, const SMenuNode &target);
    // A command released on a node: inserted there when insertion is allowed.
    CMenuItem *dropCommandOn(const SMenuNode &target, quint32 id);

    // The property dialog's fields for an item, and its result.
    struct SProperties {
        QString text;
        QString accessKey;
        QString commandName;
    };
    SProperties properties(const CMenuItem &item) const;
    void setProperties(CMenuItem &item, const QString &text, const QString &accessKey);

    // The definition becomes the default one; the state becomes reset.
    void reset();
    // A menu file was read into the definition.
    void fileLoaded() { m_state = Changed; }

private:
    CUserMenu &m_menu;
    ChangeState m_state = Unchanged;
};
