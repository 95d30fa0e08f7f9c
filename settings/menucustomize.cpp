// Rules of the menu customisation dialog (see menucustomize.h).

#include "settings/menucustomize.h"

#include "settings/cmdcatalog.h"

// Gives the nodes of a menu tree their texts and images, and applies the user's edits to the menu
// definition behind them. The model holds a reference to the caller's menu, so edits take effect
// at once and the menu must outlive the model. Inserting, removing, moving and dropping first ask
// the matching can...() rule and leave the menu as it is when refused. Successful edits set the
// state to Changed, while reset() sets Reset. Nodes hold plain pointers to items owned by the
// lists, so a node of a removed item must not be used again.
const char16_t *const kMenuRootText = u"メニュー";
const char16_t *const kMenuEndMarkerText = u"φ";
const char16_t *const kMenuSeparatorText = u"----------------";
const char16_t *const kMenuBarBreakText = u"━━━━━━━━";
const char16_t *const kNewPopupText = u"new popup";
const char16_t *const kBadAccessKeyMessage = u"アクセスキーが不正です。";
const char16_t *const kMenuResetQuestion =
    u"現在のメニュー設定をすべて破棄し、デフォルト状態に戻します。\n後悔しませんか？";
const char16_t *const kMenuDiscardQuestion = u"今回カスタマイズした内容が破棄されますが、よろしいですか？";

namespace {

// Text that is set but empty counts as none, so the tree falls back to the command's name or the
// new-popup text.
bool hasOwnText(const CMenuItem &item)
{
    return item.ownText && !item.ownText->isEmpty();
}

}  // namespace

int menuNodeImage(const CUserMenu &menu, const SMenuNode &node)
{
    switch (node.kind) {
    case SMenuNode::Root:
        return 0;
    case SMenuNode::EndMarker:
        return 5;
    case SMenuNode::Item:
        if (node.item->isSeparator())
            return 6;
        if (node.item->isBarBreak())
            return 9;
        // Popups directly in the top list share the root's image; deeper ones get 7.
        if (node.item->isPopup())
            return node.item->parent == menu.items() ? 0 : 7;
        return 4;
    default:
        return -1;
    }
}

QString menuItemDisplayText(const CMenuItem &item)
{
    QString text;
    if (item.isCommand()) {
        text = commandNameFromId(item.cmdId);
    } else if (item.isPopup()) {
        text = hasOwnText(item) ? *item.ownText : QString::fromUtf16(kNewPopupText);
    } else {
        // Separators and bar breaks have fixed texts, which menuNodeText returns before it could
        // call back here. The cast only serves to build the node; the item is just read.
        return menuNodeText(SMenuNode::of(const_cast<CMenuItem *>(&item)));
    }
    if (item.mnemonic) {
        const QString m = QStringLiteral("(") + QChar(item.mnemonic) + u')';
        // With mnemonic O, "Open..." becomes "Open(O)..." and "Open" becomes "Open(O)". A text of
        // just "..." is too short for the first form and becomes "...(O)".
        if (text.size() >= 4 && text.endsWith(QStringLiteral("...")))
            text.insert(text.size() - 3, m);
        else
            text += m;
    }
    return text;
}

QString menuNodeText(const SMenuNode &node)
{
    switch (node.kind) {
    case SMenuNode::Root:
        return QString::fromUtf16(kMenuRootText);
    case SMenuNode::EndMarker:
        return QString::fromUtf16(kMenuEndMarkerText);
    case SMenuNode::Item: {
        const CMenuItem &item = *node.item;
        if (item.isSeparator())
            return QString::fromUtf16(kMenuSeparatorText);
        if (item.isBarBreak())
            return QString::fromUtf16(kMenuBarBreakText);
        // Own text is shown as it stands, without the mnemonic that menuItemDisplayText would add.
        if (hasOwnText(item))
            return *item.ownText;
        return menuItemDisplayText(item);
    }
    default:
        return QString();
    }
}

bool isValidAccessKey(const QString &text)
{
    if (text.isEmpty())
        return true;
    // "A" (65) passes; "é" (233) and "ab" do not.
    return text.size() == 1 && text[0].unicode() >= 32 && text[0].unicode() <= 126;
}

// ---------------------------------------------------------------- the model

CMenuCustomizeModel::CMenuCustomizeModel(CUserMenu &menu) : m_menu(menu)
{
    // The other methods work on the top list, so a menu without one is filled first. The state
    // stays Unchanged, since the user has edited nothing.
    if (!m_menu.hasList())
        m_menu.assign();
}

bool CMenuCustomizeModel::isTopLevel(const CMenuItem *item) const
{
    return item && item->parent == m_menu.items();
}

namespace {

// Depth-first search for the popup whose child list is the very object `list`, compared by
// address. The depth limit bounds the recursion.
CMenuItem *findOwner(const CMenuItemList *in, const CMenuItemList *list, int depth)
{
    if (!in || depth > kMaxMenuDepth)
        return nullptr;
    for (const auto &owned : *in) {
        CMenuItem *item = owned.get();
        if (!item->children())
            continue;
        if (item->children() == list)
            return item;
        if (CMenuItem *found = findOwner(item->children(), list, depth + 1))
            return found;
    }
    return nullptr;
}

}  // namespace

// Null also comes back for a list that the search does not reach, so null alone does not prove
// that the list is the top one.
CMenuItem *CMenuCustomizeModel::ownerOf(const CMenuItemList *list) const
{
    if (!list || list == m_menu.items())
        return nullptr;
    return findOwner(m_menu.items(), list, 0);
}

bool CMenuCustomizeModel::isInside(const SMenuNode &node, const CMenuItem *item) const
{
    if (!item || node.kind == SMenuNode::Root || node.kind == SMenuNode::None)
        return false;
    const CMenuItem *p = node.item;
    if (node.kind == SMenuNode::EndMarker && p == item)
        return true;
    // Climbs from the node through its owning popups. For item c in popup B in popup A it visits
    // c, B and A, then stops, because the top list has no owner. An end marker starts at its own
    // popup and so lies inside it.
    for (int depth = 0; p && depth <= kMaxMenuDepth + 1; ++depth) {
        if (p == item)
            return true;
        p = ownerOf(p->parent);
    }
    return false;
}

// Nothing may be inserted before a top-level item, but the end marker of a top-level popup does
// accept additions.
bool CMenuCustomizeModel::canInsert(const SMenuNode &s) const
{
    return s.kind == SMenuNode::EndMarker || (s.kind == SMenuNode::Item && !isTopLevel(s.item));
}

bool CMenuCustomizeModel::canEdit(const SMenuNode &s) const
{
    return s.kind == SMenuNode::Item && !isTopLevel(s.item);
}

bool CMenuCustomizeModel::canMoveUp(const SMenuNode &s) const
{
    // canEdit comes first because it guarantees an Item node, whose item and parent list are then
    // read.
    return canEdit(s) && !s.item->parent->isFirst(s.item);
}

bool CMenuCustomizeModel::canMoveDown(const SMenuNode &s) const
{
    return canEdit(s) && !s.item->parent->isLast(s.item);
}

CMenuItem *CMenuCustomizeModel::insertAt(const SMenuNode &s, std::unique_ptr<CMenuItem> item)
{
    // On refusal the passed item is destroyed with its unique_ptr; otherwise the list takes
    // ownership and the result is a plain pointer to it.
    if (!item || !canInsert(s))
        return nullptr;
    CMenuItem *added = nullptr;
    // A popup may not have a child list yet, so one is ensured before appending.
    if (s.kind == SMenuNode::EndMarker)
        added = s.item->ensureChildren().append(std::move(item));
    else
        added = s.item->parent->insertBefore(s.item, std::move(item));
    m_state = Changed;
    return added;
}

CMenuItem *CMenuCustomizeModel::addCommand(const SMenuNode &s, quint32 id)
{
    return insertAt(s, CMenuItem::command(id));
}

CMenuItem *CMenuCustomizeModel::addSeparator(const SMenuNode &s)
{
    return insertAt(s, CMenuItem::separator());
}

CMenuItem *CMenuCustomizeModel::addPopup(const SMenuNode &s)
{
    return insertAt(s, CMenuItem::popup(QString()));
}

SMenuNode CMenuCustomizeModel::remove(const SMenuNode &s)
{
    if (!canEdit(s))
        return s;
    // The list must be read before the removal, which destroys the item. In a popup holding a and
    // b, removing a selects b, and removing b selects the popup's end marker.
    CMenuItemList *list = s.item->parent;
    CMenuItem *owner = ownerOf(list);
    CMenuItem *next = list->remove(s.item);
    m_state = Changed;
    if (next)
        return SMenuNode::of(next);
    return owner ? SMenuNode::endOf(owner) : SMenuNode::root();
}

bool CMenuCustomizeModel::moveUp(const SMenuNode &s)
{
    // The state changes only if the list really moved the item.
    if (!canMoveUp(s) || !s.item->parent->moveUp(s.item))
        return false;
    m_state = Changed;
    return true;
}

bool CMenuCustomizeModel::moveDown(const SMenuNode &s)
{
    if (!canMoveDown(s) || !s.item->parent->moveDown(s.item))
        return false;
    m_state = Changed;
    return true;
}

bool CMenuCustomizeModel::canDropOn(const SMenuNode &dragged, const SMenuNode &target) const
{
    if (!canDrag(dragged))
        return false;
    // The root and empty nodes name no list to drop into. A popup dropped into its own subtree
    // would take the target out of the menu along with itself.
    if (target.kind != SMenuNode::Item && target.kind != SMenuNode::EndMarker)
        return false;
    // Not on itself nor anywhere inside its own subtree.
    return !isInside(target, dragged.item);
}

CMenuItem *CMenuCustomizeModel::dropOn(const SMenuNode &dragged, const SMenuNode &target)
{
    if (!canDropOn(dragged, target))
        return nullptr;
    CMenuItem *item = dragged.item;
    if (target.kind == SMenuNode::Item && target.item->isPopup()) {
        // An open popup (every popup has at least its end marker): its first item.
        auto taken = item->parent->take(item);
        CMenuItem *moved = target.item->ensureChildren().insertAt(0, std::move(taken));
        m_state = Changed;
        return moved;
    }
    // From here the item goes in front of the target or, at an end marker, to the end of that
    // popup's list.
    CMenuItemList *targetList =
        target.kind == SMenuNode::EndMarker ? &target.item->ensureChildren() : target.item->parent;
    // Already just before the target: nothing changes.
    if (item->parent == targetList) {
        const qsizetype at = targetList->indexOf(item);
        const qsizetype targetAt =
            target.kind == SMenuNode::EndMarker ? targetList->size() : targetList->indexOf(target.item);
        // In a list a, b, c, dropping a on b gives 0 + 1 == 1, and dropping c on the end marker
        // gives 2 + 1 == 3, so neither moves. Dropping a on c gives 1 against 2 and yields b, a,
        // c.
        if (at + 1 == targetAt)
            return nullptr;
    }
    // Taking the item out shifts the positions behind it, so the insertion goes by the target's
    // pointer and not by the indexes found above. Ownership travels with the unique_ptr, so a
    // popup keeps its children.
    auto taken = item->parent->take(item);
    CMenuItem *moved = target.kind == SMenuNode::EndMarker ? targetList->append(std::move(taken))
                                                           : targetList->insertBefore(target.item, std::move(taken));
    m_state = Changed;
    return moved;
}

// Unlike dropOn, a release on a popup inserts before that popup and not into it, and a release on
// a top-level item is refused.
CMenuItem *CMenuCustomizeModel::dropCommandOn(const SMenuNode &target, quint32 id)
{
    return addCommand(target, id);
}

CMenuCustomizeModel::SProperties CMenuCustomizeModel::properties(const CMenuItem &item) const
{
    SProperties p;
    if (item.isCommand()) {
        p.commandName = commandNameFromId(item.cmdId);
        // Separators and bar breaks match neither branch and leave the text empty.
        p.text = item.ownText ? *item.ownText : p.commandName;
    } else if (item.isPopup()) {
        p.text = item.ownText.value_or(QString());
    }
    if (item.mnemonic)
        p.accessKey = QString(QChar(item.mnemonic));
    return p;
}

// The text is stored even when empty, which the tree then treats as no own text. An access key of
// "F" stores 70; an empty or invalid one stores 0 and so clears the previous key. The emptiness
// test is needed besides isValidAccessKey, which accepts an empty string that has no first
// character to read.
void CMenuCustomizeModel::setProperties(CMenuItem &item, const QString &text, const QString &accessKey)
{
    // The key is stored in one byte: anything but one printable ASCII
    // character is no key.
    item.mnemonic = isValidAccessKey(accessKey) && !accessKey.isEmpty() ? accessKey[0].unicode() : 0;
    item.ownText = text;
    m_state = Changed;
}

void CMenuCustomizeModel::reset()
{
    m_menu.assign();
    // Kept apart from Changed so that the caller can tell a plain reset from edits; any later edit
    // turns it into Changed.
    m_state = Reset;
}
