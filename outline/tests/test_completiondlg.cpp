// The candidate picker offscreen: narrowing by the typed beginning with the
// rest completed inline, the keys, the switches and the colour mode.

#include "outline/ui/completiondlg.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// The statics make the first call build the one QApplication that every later call returns. It
// holds on to argc and argv, so both are static too and live as long as it does. Widgets need it
// to exist first, so a test calls this before it builds a dialog.
QApplication *app()
{
    static int argc = 1;
    static char arg0[] = "outline_test_completiondlg";
    static char *argv[] = {arg0, nullptr};
    static QApplication *a = new QApplication(argc, argv);
    return a;
}

// Reads column 1, since column 0 holds the marker of the current row. The rows come back in the
// order shown, so a comparison checks the order as well.
QStringList shownTexts(const CCompletionDlg &dlg)
{
    QStringList out;
    for (int i = 0; i < dlg.list()->topLevelItemCount(); ++i)
        out << dlg.list()->topLevelItem(i)->text(1);
    return out;
}

QString selectedText(const CCompletionDlg &dlg)
{
    return dlg.edit()->selectedText();
}

// The steps share one dialog, and each starts from the filter and row the step before left behind,
// so they can't be reordered.
TEST(CompletionDlg, TypingNarrowsAndCompletesBackspaceWidens)
{
    app();
    CCompletionDlg dlg;
    dlg.texts = {QStringLiteral("set"), QStringLiteral("setlocal"), QStringLiteral("sort"), QStringLiteral("wq")};
    dlg.descriptions = {QStringLiteral("オプション"), QString(), QStringLiteral("並べ替え"), QStringLiteral("保存")};
    dlg.refill();
    EXPECT_EQ(shownTexts(dlg).size(), 4);
    // With only descriptions, the text column takes the format column's room.
    EXPECT_EQ(dlg.textColumnWidth(), 260);

    // The keys arrive one at a time. After "s" the edit shows "set" with "et" selected, so the "e"
    // replaces that selection and the filter grows to "se".
    QTest::keyClicks(dlg.edit(), QStringLiteral("se"));
    EXPECT_EQ(shownTexts(dlg), (QStringList{QStringLiteral("set"), QStringLiteral("setlocal")}));
    EXPECT_EQ(dlg.edit()->text(), QStringLiteral("set"));
    EXPECT_EQ(selectedText(dlg), QStringLiteral("t"));  // typing over it narrows on
    EXPECT_EQ(dlg.filter, QStringLiteral("se"));

    // Moving to another row leaves the filter at "se". The selection starts after those two
    // characters, which leaves "tlocal" of "setlocal".
    QTest::keyClick(dlg.edit(), Qt::Key_Down);
    EXPECT_EQ(dlg.edit()->text(), QStringLiteral("setlocal"));
    EXPECT_EQ(selectedText(dlg), QStringLiteral("tlocal"));
    QTest::keyClick(dlg.edit(), Qt::Key_N, Qt::ControlModifier);  // wraps to the first
    EXPECT_EQ(dlg.edit()->text(), QStringLiteral("set"));
    QTest::keyClick(dlg.edit(), Qt::Key_P, Qt::ControlModifier);  // wraps to the last
    EXPECT_EQ(dlg.edit()->text(), QStringLiteral("setlocal"));
    EXPECT_EQ(dlg.list()->topLevelItem(1)->text(0), QStringLiteral("*"));
    EXPECT_TRUE(dlg.list()->topLevelItem(0)->text(0).isEmpty());

    // Deleting just the selected "tlocal" would leave "se" and the same two rows. The filter loses
    // a character as well, so "sort" comes back and the first row is completed again.
    QTest::keyClick(dlg.edit(), Qt::Key_Backspace);
    EXPECT_EQ(dlg.filter, QStringLiteral("s"));
    EXPECT_EQ(shownTexts(dlg).size(), 3);
    EXPECT_EQ(dlg.edit()->text(), QStringLiteral("set"));

    // Enter takes the completed text.
    QTest::keyClick(dlg.edit(), Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.resultText, QStringLiteral("set"));
}

TEST(CompletionDlg, PresetFilterWithoutRowsReturnsTheFilterAsTyped)
{
    app();
    CCompletionDlg dlg;
    dlg.texts = {QStringLiteral("alpha"), QStringLiteral("beta")};
    dlg.filter = QStringLiteral("zz");
    // The return value is the number of rows that pass the filter.
    EXPECT_EQ(dlg.refill(), 0);
    EXPECT_EQ(dlg.edit()->text(), QStringLiteral("zz"));
    EXPECT_EQ(dlg.edit()->cursorPosition(), 2);
    dlg.selectNext();  // nothing happens without rows
    EXPECT_EQ(dlg.edit()->text(), QStringLiteral("zz"));
    QTest::keyClick(dlg.edit(), Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.resultText, QStringLiteral("zz"));
    // Only texts: the text column is 660 pixels wide.
    EXPECT_EQ(dlg.textColumnWidth(), 660);
}

// Each case starts from a new dialog with "number" as its current row and sends it a single key.
TEST(CompletionDlg, SpaceAndEqualsTakeTheRowWithASuffix)
{
    app();
    struct Case {
        const char *name;
        bool acceptEquals;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool accepted;
        // Compared just for accepted cases; the others leave it empty.
        const char *result;
    };
    const Case cases[] = {
        {"space appends a blank", false, Qt::Key_Space, Qt::NoModifier, true, "number "},
        {"shift minus appends =", true, Qt::Key_Equal, Qt::ShiftModifier, true, "number="},
        {"shift minus without the switch types on", false, Qt::Key_Equal, Qt::ShiftModifier, false, ""},
        {"ctrl [ cancels", false, Qt::Key_BracketLeft, Qt::ControlModifier, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CCompletionDlg dlg;
        dlg.texts = {QStringLiteral("nolist"), QStringLiteral("number")};
        dlg.acceptEquals = c.acceptEquals;
        dlg.filter = QStringLiteral("nu");
        dlg.refill();
        ASSERT_EQ(dlg.edit()->text(), QStringLiteral("number"));
        // -1 is neither Accepted nor Rejected, so Accepted afterwards can come only from the key.
        dlg.setResult(-1);
        QTest::keyClick(dlg.edit(), c.key, c.mods);
        if (c.accepted) {
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            EXPECT_EQ(dlg.resultText, QString::fromUtf8(c.result));
        } else {
            // Holds both for a key that types on and for one that cancels, so the two cases share
            // this check.
            EXPECT_NE(dlg.result(), QDialog::Accepted);
        }
    }
}

TEST(CompletionDlg, IgnoreCaseAndFormatsColumn)
{
    app();
    CCompletionDlg dlg;
    dlg.texts = {QStringLiteral("ignorecase"), QStringLiteral("Iclower"), QStringLiteral("list")};
    // Formats pair with texts by index, and the list may be shorter: "list" has no format here.
    dlg.formats = {QStringLiteral("ic"), QStringLiteral("iclower")};
    dlg.ignoreCase = true;
    dlg.filter = QStringLiteral("I");
    EXPECT_EQ(dlg.refill(), 2);
    EXPECT_EQ(dlg.list()->topLevelItem(0)->text(2), QStringLiteral("ic"));
    EXPECT_EQ(dlg.list()->columnCount(), 3);  // marker, text, format
    EXPECT_EQ(dlg.textColumnWidth(), 500);

    CCompletionDlg exact;
    exact.texts = dlg.texts;
    exact.filter = QStringLiteral("I");
    // With case respected, "I" matches "Iclower" but not "ignorecase".
    EXPECT_EQ(exact.refill(), 1);
}

TEST(CompletionDlg, ColourModeSelectsTheCurrentColour)
{
    app();
    CCompletionDlg dlg;
    dlg.colourMode = true;
    dlg.texts = {QStringLiteral("black"), QStringLiteral("red"), QStringLiteral("white")};
    dlg.colourValue = 0x0000FF;  // red as 0x00BBGGRR
    EXPECT_EQ(dlg.refill(), 3);
    // The row comes from colourValue, not from a filter: all three rows stay, and the second is
    // current instead of the first.
    EXPECT_EQ(dlg.edit()->text(), QStringLiteral("red"));
    EXPECT_EQ(dlg.list()->topLevelItem(1)->text(0), QStringLiteral("*"));
    // In this mode column 2 shows the colour itself as its background. The low byte of colourValue
    // is red, so 0x0000FF becomes QColor(255, 0, 0).
    EXPECT_EQ(dlg.list()->topLevelItem(1)->background(2).color(), QColor(255, 0, 0));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("色選択"));
    EXPECT_EQ(dlg.textColumnWidth(), 100);
}

}  // namespace
