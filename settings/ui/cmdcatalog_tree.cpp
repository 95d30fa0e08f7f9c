/*
 * Builds the command tree and turns a dragged leaf into MIME data. Each leaf stores the address of
 * its catalogue entry, and the drag code reads that address back through commandEntryOfItem, so
 * the entries must stay where they are for as long as the tree is used.
 */
#include "settings/ui/cmdcatalog_tree.h"

#include "settings/cmdcatalog.h"

#include <QMimeData>
#include <QStyle>
#include <QTreeWidget>

namespace {
constexpr int kEntryRole = Qt::UserRole + 1;
}

void buildCommandTree(QTreeWidget *tree)
{
    const QIcon folder = tree->style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon leaf = tree->style()->standardIcon(QStyle::SP_FileIcon);
    auto *root = new QTreeWidgetItem(tree, QStringList(QStringLiteral("コマンド")));
    root->setIcon(0, folder);
    for (const SCommandCategory &cat : commandCatalogue()) {
        auto *catItem = new QTreeWidgetItem(root, QStringList(cat.nameText()));
        catItem->setIcon(0, folder);
        for (const SCommandEntry &e : cat.commands()) {
            auto *item = new QTreeWidgetItem(catItem, QStringList(e.nameText()));
            item->setIcon(0, leaf);
            item->setData(0, Qt::UserRole, int(e.id));
            item->setData(0, kEntryRole, QVariant::fromValue(quintptr(&e)));
        }
    }
    root->setExpanded(true);
}

const SCommandEntry *commandEntryOfItem(const QTreeWidgetItem *item)
{
    if (!item)
        return nullptr;
    // The root and the categories are never given this role, so their variant is invalid and they
    // yield null, which also makes them undraggable in mimeData.
    const QVariant v = item->data(0, kEntryRole);
    return v.isValid() ? reinterpret_cast<const SCommandEntry *>(v.value<quintptr>()) : nullptr;
}

const char *const kCommandIdMime = "application/x-zuno-command-id";

QStringList CCommandDragTree::mimeTypes() const
{
    return {QLatin1String(kCommandIdMime)};
}

QMimeData *CCommandDragTree::mimeData(const QList<QTreeWidgetItem *> &items) const
{
    const SCommandEntry *e = items.isEmpty() ? nullptr : commandEntryOfItem(items.first());
    if (!e)
        return nullptr;
    auto *data = new QMimeData;
    // Only the low 16 bits of the id travel: 0x10005 would be sent as "5".
    data->setData(QLatin1String(kCommandIdMime), QByteArray::number(e->id & 0xFFFF));
    return data;
}
