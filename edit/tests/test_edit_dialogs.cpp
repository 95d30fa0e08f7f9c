// The small edit dialogs and the mark dialogs, offscreen: their rows and the
// keys that move through them.

#include "edit/ui/editdialogs.h"
#include "edit/ui/markdlg.h"
#include "edit/viharness.h"
#include "engine/editengine.h"
#include "engine/marks.h"
#include "settings/globalsettings.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>

namespace {

// QApplication keeps references to argc and argv, so they have static storage and stay valid as
// long as the application does.
int argc = 1;
char arg0[] = "edit_test_edit_dialogs";
char *argv[] = {arg0, nullptr};

// Widgets need a QApplication, and a process may have only one. This takes over an existing one or
// creates it on the first call, so each test calls it before building a dialog.
QApplication *app()
{
    static QApplication *a = qApp ? static_cast<QApplication *>(qApp) : new QApplication(argc, argv);
    return a;
}

// A row that does not exist gives an empty string, so a short list fails an expectation instead of
// crashing.
QString rowText(QTreeWidget *list, int row, int column)
{
    QTreeWidgetItem *item = list->topLevelItem(row);
    return item ? item->text(column) : QString();
}

// Gives -1 when no row is current, which cannot be mistaken for the first row.
int currentRow(QTreeWidget *list)
{
    return list->currentItem() ? list->indexOfTopLevelItem(list->currentItem()) : -1;
}

}  // namespace

TEST(EditDialogs, ClipboardHistoryListsEveryEntryAndMovesWithCtrlKeys)
{
    app();
    // The explicit length of 3 keeps the NUL and the b after it; without it the string would end
    // at the a.
    const QStringList history{QStringLiteral("newest"), QString::fromUtf16(u"a\0b", 3), QStringLiteral("oldest")};
    CCbHistDlg dlg(history);
    QListWidget *list = dlg.list();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("a\1b"));  // the NUL does not cut the entry
    EXPECT_EQ(list->currentRow(), 0);
    QTest::keyClick(list, Qt::Key_K, Qt::ControlModifier);  // at the top nothing moves
    EXPECT_EQ(list->currentRow(), 0);
    QTest::keyClick(list, Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(list, Qt::Key_J, Qt::ControlModifier);
    // N and J both move down: 0 to 1, then 2, and this third step stays on the last row.
    QTest::keyClick(list, Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(list->currentRow(), 2);
    QTest::keyClick(list, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(list->currentRow(), 1);
    dlg.updateClipboard();
    EXPECT_FALSE(dlg.insertAtCursor);
    EXPECT_EQ(dlg.chosenIndex, 1);
    // The answer is the original entry with its NUL, not the list's text, where the NUL is shown
    // as \1.
    EXPECT_EQ(dlg.chosenText, history[1]);
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
}

TEST(EditDialogs, YankBufferRowsKeysAndPut)
{
    app();
    CViHarness h("|x");
    h.vi().setRegister(u'q', QStringLiteral("a\tb\n"), 1);
    h.vi().setRegister(u'3', QStringLiteral("three"), 0);
    CYankBufDlg dlg(&h.vi(), QString());
    QTreeWidget *list = dlg.list();
    // One unnamed row, ten digits and 26 letters make 37. Digit 3 is therefore row 1 + 3 = 4, and
    // q, the letter at index 16, is row 11 + 16 = 27.
    ASSERT_EQ(list->topLevelItemCount(), 37);
    EXPECT_EQ(rowText(list, 0, 0), QString());
    EXPECT_EQ(rowText(list, 4, 0), QStringLiteral("3"));
    EXPECT_EQ(rowText(list, 4, 2), QStringLiteral("\"three\""));
    EXPECT_EQ(rowText(list, 27, 0), QStringLiteral("q"));
    EXPECT_EQ(rowText(list, 27, 1), QStringLiteral("l"));
    EXPECT_EQ(rowText(list, 27, 2), QStringLiteral("\"a^Ib^J\""));
    EXPECT_EQ(currentRow(list), 0);
    QTest::keyClick(list, Qt::Key_Q, Qt::ShiftModifier);  // Q: register q
    EXPECT_EQ(currentRow(list), 27);
    QTest::keyClick(list, Qt::Key_Down);  // any other key: the first row
    EXPECT_EQ(currentRow(list), 0);
    QTest::keyClick(list, Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(currentRow(list), 1);
    QTest::keyClick(list, Qt::Key_3);
    EXPECT_EQ(currentRow(list), 4);
    // "直後 past&e" puts the focused register after the cursor.
    dlg.put(true);
    EXPECT_EQ(h.text(), QStringLiteral("xthree"));
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));

    // With commonCbYb the first row is the clipboard's text.
    h.settings().bools[GB::commonCbYb] = 1;
    CYankBufDlg shared(&h.vi(), QStringLiteral("clip\n"));
    EXPECT_EQ(rowText(shared.list(), 0, 1), QStringLiteral("l"));
    EXPECT_EQ(rowText(shared.list(), 0, 2), QStringLiteral("\"clip^J\""));
}

TEST(EditDialogs, MarkDialogs)
{
    app();
    // Both tables are shared by the whole process, so marks left by other code would add rows.
    // They are emptied here and again once the list has been checked.
    CGlobalMarkTable::instance().clearAll();
    CPositionHistory::instance().clearAll();
    {
        // Nothing set anywhere: an empty list and an empty answer.
        CMarkDlg2 dlg;
        dlg.fillList();
        EXPECT_EQ(dlg.list()->topLevelItemCount(), 0);
        dlg.accept();
        EXPECT_TRUE(dlg.markText.isEmpty());
    }
    CEditEngine engine;
    // Mark numbers count from zero, so 1 is b. For the program-wide mark below, 28 places after A
    // is the character ].
    engine.setLocalMark(1, STextPos(3, 4));
    setGlobalMark(28, STextPos(7, 1), QStringLiteral("/tmp/g.txt"), nullptr);
    pushPositionHistory(STextPos(2, 0), QStringLiteral("/tmp/h.txt"), nullptr);
    CMarkDlg2 dlg;
    dlg.view = &engine;
    dlg.viewFileText = QStringLiteral("/tmp/doc.txt");
    dlg.fillList();
    QTreeWidget *list = dlg.list();
    // The rows come in a fixed order: the view's own marks, the program-wide ones, then the
    // position history.
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(rowText(list, 0, 0), QStringLiteral("b"));
    EXPECT_EQ(rowText(list, 0, 1), QStringLiteral("3"));
    EXPECT_EQ(rowText(list, 0, 2), QStringLiteral("4"));
    EXPECT_EQ(rowText(list, 0, 3), QStringLiteral("/tmp/doc.txt"));
    EXPECT_EQ(rowText(list, 1, 0), QStringLiteral("]"));  // the 29th program-wide mark
    EXPECT_EQ(rowText(list, 2, 0), QStringLiteral("1"));  // the position history counts from one
    // A double click on a row ends the dialog with its mark.
    QTreeWidgetItem *row = list->topLevelItem(1);
    // Emitting the signal by hand does not move the current row as a real double click would, so
    // it is set first.
    list->setCurrentItem(row);
    Q_EMIT list->itemDoubleClicked(row, 0);
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_EQ(dlg.markText, QStringLiteral("]"));
    CGlobalMarkTable::instance().clearAll();
    CPositionHistory::instance().clearAll();

    CMarkDlg letter;
    EXPECT_EQ(letter.combo()->count(), 26);
    // Index 5 counted from a is f.
    letter.combo()->setCurrentIndex(5);
    letter.accept();
    EXPECT_EQ(letter.markText, QStringLiteral("f"));
}

TEST(EditDialogs, BeginEndTexts)
{
    app();
    CInputBegEndDlg dlg;
    EXPECT_TRUE(dlg.beginText().isEmpty());
    EXPECT_TRUE(dlg.endText().isEmpty());
    // The trailing space has to come back too, since the text is returned untrimmed.
    dlg.beginEdit()->setText(QStringLiteral("// "));
    EXPECT_EQ(dlg.beginText(), QStringLiteral("// "));
}
