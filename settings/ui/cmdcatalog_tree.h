// The command tree of the customisation dialogs.
#pragma once

#include <QTreeWidget>

class QMimeData;
struct SCommandEntry;

// Drag data of a command leaf: its id in decimal.
extern const char *const kCommandIdMime;

// Fills the tree with a root "コマンド", one item per category and under it
// one leaf per command (carrying its catalogue entry), and expands the root.
void buildCommandTree(QTreeWidget *tree);

// The catalogue entry of a leaf built above; null for other items.
const SCommandEntry *commandEntryOfItem(const QTreeWidgetItem *item);

// A command tree whose command leaves can be dragged (as kCommandIdMime).
class CCommandDragTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override;
};
