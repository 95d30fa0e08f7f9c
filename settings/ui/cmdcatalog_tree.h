// The command tree of the customisation dialogs.
#pragma once

class QTreeWidget;
class QTreeWidgetItem;
struct SCommandEntry;

// Fills the tree with a root "コマンド", one item per category and under it
// one leaf per command (carrying its catalogue entry), and expands the root.
void buildCommandTree(QTreeWidget *tree);

// The catalogue entry of a leaf built above; null for other items.
const SCommandEntry *commandEntryOfItem(const QTreeWidgetItem *item);
