// The list windows' keyboard helpers over a tree widget of plain rows, and
// the window list dialog: row labels, picking by key, the size limits.

#include "view/ui/winlistdlg.h"
#include "view/ui/itemviewlist.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTreeWidget>

namespace {

QApplication *app()
{
    static int argc = 1;
    static char arg0[] = "shell_test_listkeys";
    static char *argv[] = {arg0, nullptr};
    static QApplication *a = new QApplication(argc, argv);
    return a;
}

struct SList {
    QTreeWidget tree;
    CItemViewList list{&tree};
    explicit SList(int n, bool multi = true)
    {
        tree.setColumnCount(2);
        tree.setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
        for (int i = 0; i < n; ++i) {
            auto *item = new QTreeWidgetItem(&tree);
            item->setText(0, QStringLiteral("item%1").arg(i));
            item->setText(1, i % 3 == 0 ? QStringLiteral("Alpha %1").arg(i) : QStringLiteral("beta %1").arg(i));
        }
        tree.resize(200, 120);
        tree.show();
    }
    QString selected()
    {
        QStringList rows;
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            if (tree.topLevelItem(i)->isSelected())
                rows << QString::number(i);
        return rows.join(u',');
    }
    int focused() { return listCtrlFocusedItem(list); }
};

constexpr int VkUp = 0x26, VkDown = 0x28, VkHome = 0x24, VkEnd = 0x23, VkSpace = 0x20, VkNext = 0x22;

}  // namespace

TEST(ListKeys, MovesAndRangeSelection)
{
    app();
    SList l(5);
    listCtrlFocusAndSelect(l.list, 1);
    // Plain Down moves only the focus; Shift+Down selects the old and the new item.
    EXPECT_TRUE(listCtrlHandleViKey(l.list, VkDown, false, false, true));
    EXPECT_EQ(l.focused(), 2);
    EXPECT_EQ(l.selected(), "1");
    EXPECT_TRUE(listCtrlHandleViKey(l.list, VkDown, true, false, true));
    EXPECT_EQ(l.focused(), 3);
    EXPECT_EQ(l.selected(), "1,2,3");
    // At the last item nothing moves unless asked to wrap.
    listCtrlGoBottom(l.list, false);
    listCtrlMoveDown(l.list, false, true, false);
    EXPECT_EQ(l.focused(), 4);
    listCtrlMoveDown(l.list, false, false, true);
    EXPECT_EQ(l.focused(), 0);
    // Shift+Space: alone, or the range to the nearest selected item above.
    listCtrlClearSelection(l.list);
    EXPECT_TRUE(listCtrlHandleViKey(l.list, VkSpace, true, false, true));
    EXPECT_EQ(l.selected(), "0");
    listCtrlGoToIndex(l.list, 3);
    listCtrlFocusAndSelect(l.list, 1);
    listCtrlGoPageTop(l.list);
    l.tree.selectionModel()->setCurrentIndex(l.tree.model()->index(4, 0), QItemSelectionModel::NoUpdate);
    listCtrlExtendFromFocused(l.list);
    EXPECT_EQ(l.selected(), "1,2,3,4");
    // Shift+Home selects up to the top and leaves the focus on item 0.
    listCtrlDeselectAll(l.list, false);
    l.tree.selectionModel()->setCurrentIndex(l.tree.model()->index(2, 0), QItemSelectionModel::NoUpdate);
    EXPECT_TRUE(listCtrlHandleViKey(l.list, VkHome, true, false, true));
    EXPECT_EQ(l.selected(), "0,1,2");
    EXPECT_EQ(l.focused(), 0);
    EXPECT_TRUE(listCtrlHandleViKey(l.list, VkEnd, false, false, true));
    EXPECT_EQ(l.selected(), "");
    EXPECT_EQ(l.focused(), 4);
    // Keys that are not the dispatcher's are left to the owner.
    EXPECT_FALSE(listCtrlHandleViKey(l.list, 'F', false, false, true));
    EXPECT_FALSE(listCtrlHandleViKey(l.list, VkSpace, false, false, true));
    EXPECT_FALSE(listCtrlHandleViKey(l.list, 0x1B, true, false, true));
    // Single selection: Up and Down move focus and selection together.
    SList s(3, false);
    listCtrlHandleViKey(s.list, VkDown, false, false, false);
    EXPECT_EQ(s.selected(), "0");
    listCtrlHandleViKey(s.list, VkDown, false, false, false);
    EXPECT_EQ(s.selected(), "1");
    listCtrlHandleViKey(s.list, VkUp, false, false, false);
    EXPECT_EQ(s.selected(), "0");
}

TEST(ListKeys, PagingAndEmptyLists)
{
    app();
    SList l(60);
    listCtrlGoTop(l.list);
    EXPECT_TRUE(listCtrlHandleViKey(l.list, VkNext, false, false, true));
    EXPECT_GT(l.focused(), 0);
    EXPECT_EQ(l.focused(), listCtrlPageTopIndex(l.list));
    // At the end Page Down focuses the last item.
    listCtrlGoBottom(l.list, true);
    listCtrlPageDown(l.list);
    EXPECT_EQ(l.focused(), 59);
    EXPECT_EQ(listCtrlPageBottomIndex(l.list), 59);
    SList empty(0);
    listCtrlMoveDown(empty.list, false, false, true);
    listCtrlPageDown(empty.list);
    listCtrlSelectToTop(empty.list);
    EXPECT_EQ(empty.focused(), -1);
    EXPECT_EQ(listCtrlCurrentItem(empty.list, false), 0);
    EXPECT_EQ(listCtrlCurrentItem(empty.list, true), -1);
    EXPECT_FALSE(listCtrlSelectItemByText(empty.list, "x"));
}

TEST(ListKeys, SearchesWrapAndTheCommandLine)
{
    app();
    SList l(7);
    listCtrlGoToIndex(l.list, 5);
    // Backward from 5: 3 first ("Alpha 3"), then 0, then round from the end to 6 and finally 5 itself.
    EXPECT_TRUE(listCtrlFindItem(l.list, false, "Alpha", true, 1));
    EXPECT_EQ(l.focused(), 3);
    listCtrlGoToIndex(l.list, 6);
    EXPECT_TRUE(listCtrlFindItem(l.list, false, "Alpha 6", true, 1));
    EXPECT_EQ(l.focused(), 6);                                   // the start item tested last
    EXPECT_FALSE(listCtrlFindItem(l.list, true, "(", true, 1));  // does not compile
    EXPECT_TRUE(listCtrlSelectItemByText(l.list, "item4"));
    EXPECT_EQ(l.focused(), 4);
    EXPECT_FALSE(listCtrlSelectItemByText(l.list, "item"));

    SListViHooks &h = listViHooks();
    const SListViHooks keep = h;
    QString line = QStringLiteral("/"), program;
    bool forward = false;
    h.commandLineText = [&line] { return line; };
    h.programPattern = [&program] { return program; };
    h.setProgramPattern = [&program](const QString &p) { program = p; };
    h.setSearchDirection = [&forward](bool f) { forward = f; };
    // "/" alone without an earlier pattern: nothing.
    EXPECT_FALSE(listCtrlSearchFromCommandLine(l.list, true, 1));
    EXPECT_EQ(l.focused(), 4);
    line = QStringLiteral("/beta [12]");
    listCtrlGoTop(l.list);
    EXPECT_TRUE(listCtrlSearchFromCommandLine(l.list, true, 1));
    EXPECT_EQ(l.focused(), 1);
    EXPECT_TRUE(forward);
    EXPECT_EQ(program, "beta [12]");
    line = QStringLiteral("/");
    EXPECT_TRUE(listCtrlSearchFromCommandLine(l.list, true, 1));  // repeats the pattern
    EXPECT_EQ(l.focused(), 2);
    // With the command line open Up and Down browse its history.
    std::vector<int> keys;
    h.commandLineOpen = [] { return true; };
    h.commandLineKey = [&keys](int vk) { keys.push_back(vk); };
    listCtrlHandleViKey(l.list, VkDown, false, false, true);
    listCtrlHandleViKey(l.list, VkUp, false, false, true);
    EXPECT_EQ(keys, (std::vector<int>{VkDown, VkUp}));
    EXPECT_EQ(l.focused(), 2);
    h = keep;
}

TEST(WindowList, RowsKeysAndSize)
{
    app();
    std::vector<std::unique_ptr<QWidget>> views;
    std::vector<CWinListDlg::SEntry> entries;
    for (int i = 0; i < 40; ++i) {
        views.push_back(std::make_unique<QWidget>());
        entries.push_back(
            {views.back().get(), QStringLiteral("/w/file%1.txt").arg(i), QStringLiteral("/w/file%1.txt").arg(i)});
    }
    {
        std::vector<CWinListDlg::SEntry> twelve(entries.begin(), entries.begin() + 12);
        CWinListDlg dlg(twelve);
        ASSERT_EQ(dlg.list()->topLevelItemCount(), 12);
        QStringList labels;
        for (int i = 0; i < 12; ++i)
            labels << dlg.list()->topLevelItem(i)->text(0).section(u':', 0, 0);
        EXPECT_EQ(labels.join(u','), "1,2,3,4,5,6,7,8,9,0,a,b");
        EXPECT_EQ(dlg.list()->topLevelItem(0)->text(0), "1: file0.txt");
        EXPECT_EQ(dlg.list()->topLevelItem(0)->text(1), "/w/file0.txt");
        dlg.show();
        QTest::keyClick(dlg.list(), Qt::Key_B);
        EXPECT_EQ(dlg.chosenView(), views[11].get());
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        // The dialog cannot be made smaller than 360 × 170.
        EXPECT_EQ(dlg.minimumSize(), QSize(360, 170));
    }
    {
        CWinListDlg dlg(entries);
        EXPECT_EQ(dlg.list()->topLevelItemCount(), 36);  // the 36 most recent
        dlg.show();
        QTest::keyClick(dlg.list(), Qt::Key_N, Qt::ControlModifier);
        EXPECT_EQ(CItemViewList(dlg.list()).focusedItem(), 1);
        QTest::keyClick(dlg.list(), Qt::Key_K, Qt::ControlModifier);
        QTest::keyClick(dlg.list(), Qt::Key_K, Qt::ControlModifier);  // wraps to the last row
        EXPECT_EQ(CItemViewList(dlg.list()).focusedItem(), 35);
        QTest::keyClick(dlg.list(), Qt::Key_Z);
        EXPECT_EQ(dlg.chosenView(), views[35].get());
    }
    {
        // Closing: the row goes once its view is gone; a key for a missing row does nothing.
        std::vector<CWinListDlg::SEntry> two(entries.begin(), entries.begin() + 2);
        CWinListDlg dlg(two);
        dlg.closeView = [&views](QWidget *v) {
            for (auto &p : views)
                if (p.get() == v)
                    p.reset();
            return true;
        };
        dlg.list()->setCurrentItem(dlg.list()->topLevelItem(0));
        dlg.closeSelected();
        EXPECT_EQ(dlg.list()->topLevelItemCount(), 1);
        EXPECT_FALSE(dlg.chooseRow(5));
        EXPECT_EQ(dlg.chosenView(), nullptr);
    }
}
