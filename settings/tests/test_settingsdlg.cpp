// The settings dialog driven through its widgets: in-place edits and their
// range checks, Escape, colours, keys, search, scopes, OK and Cancel; the
// display-font size dialog and the export dialog's boxes.

#include "settings/globalsettings.h"
#include "settings/settingscatalog.h"
#include "settings/typesettings.h"
#include "settings/ui/propertylist.h"
#include "settings/ui/settingsdlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Returns the one QApplication. The first call creates it only if qApp is still empty; later calls
// go straight to qApp. Nothing deletes the object, so it lasts for all tests of the process.
QApplication *app()
{
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these are
    // static and not locals.
    static int argc = 1;
    static char arg0[] = "settings_test_settingsdlg";
    static char *argv[] = {arg0, nullptr};
    static QApplication *a = qApp ? nullptr : new QApplication(argc, argv);
    (void)a;
    return qobject_cast<QApplication *>(qApp);
}

// Holds the settings a test starts from and a dialog that points at them. A test brings up a row
// with show(), sends real key or mouse events to the list or its editor, then ends with accept()
// or reject() and compares global and type. Until accept() the edits live in the list's model
// only.
struct DialogFixture : ::testing::Test {
    CGlobalSettings global;
    std::unique_ptr<CTypeSettings> type;
    std::unique_ptr<CSettingsDlg> dlg;
    QStringList messages;

    void SetUp() override
    {
        // Qt allows no widget before the application object exists, so this comes before the
        // dialog is made.
        app();
        global.resetToDefaults();
        type = std::make_unique<CTypeSettings>(QStringLiteral("CPP"), &global);
        type->setBuiltinDefaults();
        // Several tests count on this 4: as the value Escape brings back, in the item path text,
        // and as the value a document copy must leave alone.
        type->ints[TI::tabWidth] = 4;
        // Collects the messages instead of showing a box that would block the test. The lambda
        // captures this, so TearDown must remove it before the fixture goes.
        setSettingsDialogMessageHandler([this](QWidget *, const QString &t) { messages.append(t); });
        // This memory outlives a dialog and decides how the next one opens. Without the reset a
        // test would start from the rows the previous test left.
        settingsDlgMemory() = SSettingsDlgMemory();
        dlg = std::make_unique<CSettingsDlg>();
        dlg->global = &global;
        dlg->type = type.get();
        dlg->hasDocument = true;
    }
    void TearDown() override
    {
        // The dialog holds plain pointers to global and type, so it goes before them.
        dlg.reset();
        setSettingsDialogMessageHandler(nullptr);
        setColorNamePicker(nullptr);
    }
    // A test may call this several times on one dialog and still expect its earlier edits at OK,
    // so prepare() must not reload values on a second call. The row returned is valid only while
    // the listing stays the same, since collapsing or expanding moves rows.
    CPropListCtrl *list() { return dlg->list(); }
    // Shows the dialog (not modal) with every row listed and the record selected; its row.
    int show(int source, const char *name)
    {
        open();
        list()->setDisplayLevel(3, -1, true);
        const int record = catalogueIndexOf(source, QLatin1String(name));
        EXPECT_GE(record, 0) << name;
        list()->selectRecord(record);
        list()->setFocus();
        return list()->listModel().rowOf(record);
    }
    void open()
    {
        dlg->prepare();
        dlg->show();
        dlg->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    }
    // Both settings objects as one text, so a single comparison covers every value they write out.
    QString snapshot()
    {
        QString g, t;
        global.writeSection(g);
        type->toText(t);
        return g + t;
    }
    // In viewport coordinates, so the row has to be scrolled into view before a click there can
    // reach it.
    QPoint cellCentre(int row, int column) { return list()->visualRect(list()->model()->index(row, column)).center(); }
};

}  // namespace

// tabWidth takes 2 to 100. Typing 101 must leave the editor open with its text, both after Return
// and after a click elsewhere.
TEST_F(DialogFixture, OutOfRangeNumberKeepsTheEditOpen)
{
    const int row = show(SrcType, "tabWidth");
    list()->clickCell(row, 1);
    ASSERT_TRUE(list()->isEditing());
    QLineEdit *edit = list()->editor();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("101"));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(messages, QStringList{QStringLiteral("2 ～ 100 の範囲の数値を入力してください。")});
    EXPECT_TRUE(list()->isEditing());
    EXPECT_EQ(edit->text(), QStringLiteral("101"));
    // A click on another row: the same message, the nearer bound, still editing.
    list()->scrollToItem(list()->item(row + 1, 0));
    // Sent to the viewport because item views receive their mouse events there, not on the list
    // widget itself.
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, cellCentre(row + 1, 0));
    EXPECT_EQ(messages.size(), 2);
    EXPECT_TRUE(list()->isEditing());
    // Leaving the row clamps the stored value from 101 to 100, while the current row does not
    // move.
    EXPECT_EQ(list()->listModel().value(list()->listModel().recordAt(row)).intValue, 100);
    EXPECT_EQ(list()->currentRow(), row);
    // OK takes the clamped value.
    dlg->accept();
    EXPECT_EQ(type->ints[TI::tabWidth], 100);
}

// Typing writes into the model at once, so Escape has to take back three things: the value, the
// change mark and the cell's text.
TEST_F(DialogFixture, EscapeRestoresValueAndChangeMark)
{
    const int row = show(SrcType, "tabWidth");
    const int record = list()->listModel().recordAt(row);
    list()->clickCell(row, 1);
    QLineEdit *edit = list()->editor();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("12"));
    EXPECT_EQ(list()->listModel().value(record).intValue, 12);  // stored as typed
    EXPECT_TRUE(list()->listModel().isChanged(record));
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(list()->isEditing());
    EXPECT_TRUE(dlg->isVisible());  // Escape ended the edit, not the dialog
    EXPECT_EQ(list()->listModel().value(record).intValue, 4);
    EXPECT_FALSE(list()->listModel().isChanged(record));
    EXPECT_EQ(list()->item(row, 1)->text(), QStringLiteral("4"));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(DialogFixture, ColourTypedAndPicked)
{
    int row = show(SrcType, "colorViewVertKeisen");
    list()->clickCell(row, 1);
    QLineEdit *edit = list()->editor();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("#ff0000"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(list()->isEditing());
    EXPECT_EQ(list()->item(row, 1)->text(), QStringLiteral("#ff0000"));
    // The button cell's picker takes a colour name.
    row = show(SrcGlobal, "outlineBgColor");
    // Stands in for the modal picker: the name goes back through the reference, and true reports
    // that one was chosen.
    setColorNamePicker([](QWidget *, QString &name) {
        name = QStringLiteral("navy");
        return true;
    });
    list()->clickCell(row, 2);
    dlg->accept();
    // Colours are stored with red in the lowest byte, so #ff0000 becomes 0x0000FF.
    EXPECT_EQ(uint32_t(type->ints[TI::colorViewVertKeisen]), 0x0000FFu);
    EXPECT_EQ(uint32_t(global.ints[GI::outlineBgColor]), 0x800000u);  // navy: blue 0x80
}

// Leaves an edit open, toggles a boolean and steps an enumeration, so Cancel is tried on three
// kinds of change.
TEST_F(DialogFixture, CancelAfterEditsChangesNothing)
{
    const QString before = snapshot();
    int row = show(SrcType, "tabWidth");
    list()->clickCell(row, 1);
    QTest::keyClicks(list()->editor(), QStringLiteral("9"));
    row = show(SrcGlobal, "ruler");
    QTest::keyClick(list(), Qt::Key_Space);
    row = show(SrcGlobal, "wrapScan2");
    QTest::keyClick(list(), Qt::Key_Backspace);
    dlg->reject();
    EXPECT_EQ(snapshot(), before);
}

TEST_F(DialogFixture, KeysStepValuesAndOkWritesThem)
{
    const bool ruler = global.bools[GB::ruler];
    int row = show(SrcGlobal, "ruler");
    QTest::keyClick(list(), Qt::Key_Space);
    row = show(SrcGlobal, "wrapScan2");
    const int wrap = global.getEnum(GE::wrapScan2);
    QTest::keyClick(list(), Qt::Key_Space);
    // The spin of a ranged integer stops at its bound.
    row = show(SrcGlobal, "nMRUFile");
    // Puts the value at its upper bound directly in the model, so the click on the button cell
    // must leave 100 and not 101.
    list()->listModel().value(list()->currentRecord()).intValue = 100;
    list()->clickCell(row, 2, false);
    // The special case choice.
    show(SrcSpecial, "ignorecase");
    // Two booleans make one choice of 0 to 2. Space moves it on by one, and 2 goes back to 0.
    const int mode = caseModeOf(global.bools[GB::ignorecase], global.bools[GB::iclower]);
    QTest::keyClick(list(), Qt::Key_Space);
    dlg->accept();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(bool(global.bools[GB::ruler]), !ruler);
    EXPECT_EQ(global.getEnum(GE::wrapScan2), (wrap + 1) % 3);
    EXPECT_EQ(global.ints[GI::nMRUFile], 100);
    EXPECT_EQ(caseModeOf(global.bools[GB::ignorecase], global.bools[GB::iclower]), (mode + 1) % 3);
}

TEST_F(DialogFixture, LevelsHeadingsAndViKeys)
{
    open();
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_1);
    // Level 1 lists the two part headings only.
    EXPECT_EQ(list()->rowCount(), 2);
    QTest::keyClick(list(), Qt::Key_2);
    // The two parts plus 18 global and 10 type sections make 30 headings.
    EXPECT_EQ(list()->rowCount(), 30);
    list()->setCurrentCell(1, 0);  // "起動", collapsed
    QTest::keyClick(list(), Qt::Key_L);
    // Opening this section adds its nine settings: 30 + 9 = 39.
    EXPECT_EQ(list()->rowCount(), 39);
    QTest::keyClick(list(), Qt::Key_J);
    EXPECT_EQ(list()->listModel().item(list()->currentRecord()).name, QStringLiteral("systemTray"));
    QTest::keyClick(list(), Qt::Key_H);  // to the parent heading
    EXPECT_EQ(list()->currentRow(), 1);
    QTest::keyClick(list(), Qt::Key_H);  // collapses it
    EXPECT_EQ(list()->rowCount(), 30);
    QTest::keyClick(list(), Qt::Key_3);
    // All records: 30 headings and 398 settings.
    EXPECT_EQ(list()->rowCount(), 428);
    EXPECT_EQ(list()->item(typeSettingsHeadingIndex(), 0)->text().trimmed(), QStringLiteral("⊟Type Settings (CPP)"));
    // "/" goes to the search edit.
    QTest::keyClick(list(), Qt::Key_Slash);
    EXPECT_TRUE(dlg->searchEdit()->hasFocus());
}

TEST_F(DialogFixture, EnterInTheSearchEditSearchesAndStays)
{
    open();
    // Starts with two rows, so the match is hidden and the search has to open the list to reach
    // it.
    list()->setDisplayLevel(1, -1, true);
    dlg->searchEdit()->setFocus();
    dlg->searchEdit()->setText(QStringLiteral("ﾀﾌﾞ幅"));  // half-width kana finds "タブ幅"
    // Return in a dialog normally presses the default button; here it must search and leave the
    // dialog open.
    QTest::keyClick(dlg->searchEdit(), Qt::Key_Return);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(list()->listModel().item(list()->currentRecord()).name, QStringLiteral("tabWidth"));
    EXPECT_EQ(list()->rowCount(), 428);
    EXPECT_EQ(list()->itemPathText(), QStringLiteral("[Type Settings (CPP)]-[View]-[タブ幅] : 4"));
    EXPECT_EQ(dlg->descriptionEdit()->toPlainText(), QStringLiteral("タブの幅を文字数で指定します。"));
    // "n" finds the next one, Shift+N the previous: the only match again.
    QTest::keyClick(list(), Qt::Key_N);
    EXPECT_EQ(list()->listModel().item(list()->currentRecord()).name, QStringLiteral("tabWidth"));
}

TEST_F(DialogFixture, ScopeBoxFollowsTheDocument)
{
    struct Case {
        bool hasDocument, ownSettings;
        int entries, current;
        bool enabled;
    } cases[] = {
        {true, false, 4, 0, true},
        {false, false, 3, 0, true},
        {true, true, 4, 1, false},
    };
    // The flags are set before prepare(), which fills the box from them. A document with its own
    // settings fixes the choice on entry 1 and disables the box.
    for (const Case &c : cases) {
        CSettingsDlg d;
        d.global = &global;
        d.type = type.get();
        d.hasDocument = c.hasDocument;
        d.docHasOwnSettings = c.ownSettings;
        d.prepare();
        EXPECT_EQ(d.scopeBox()->count(), c.entries);
        EXPECT_EQ(d.scopeBox()->currentIndex(), c.current);
        EXPECT_EQ(d.scopeBox()->isEnabled(), c.enabled);
    }
    // Without a document, the last entry still means "every type".
    CSettingsDlg d;
    d.global = &global;
    d.type = type.get();
    d.prepare();
    // With one entry fewer, the last one sits at position 2, so scope() has to translate the
    // position instead of returning it.
    d.scopeBox()->setCurrentIndex(2);
    EXPECT_EQ(d.scope(), int(ScopeAllTypes));
}

TEST_F(DialogFixture, DocumentScopeWritesACopy)
{
    const int row = show(SrcType, "tabWidth");
    list()->clickCell(row, 1);
    // Without the selection the 6 would be added to the 4 already in the editor.
    list()->editor()->selectAll();
    QTest::keyClicks(list()->editor(), QStringLiteral("6"));
    dlg->scopeBox()->setCurrentIndex(ScopeDocument);
    dlg->accept();
    // Hands the copy over to the caller. The edited 6 is in it under the document's type name, and
    // the shared type keeps its 4.
    std::unique_ptr<CTypeSettings> copy = dlg->takeDocumentCopy();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name, currentDocTypeName);
    EXPECT_EQ(copy->ints[TI::tabWidth], 6);
    EXPECT_EQ(type->ints[TI::tabWidth], 4);
}

TEST_F(DialogFixture, SectionOpensWithItsRows)
{
    // Sections count from 1 within the global part; the binary view is the sixteenth.
    dlg->section = 16;  // the binary view
    dlg->prepare();
    const int record = list()->currentRecord();
    ASSERT_GE(record, 0);
    EXPECT_EQ(list()->listModel().item(record).label, QStringLiteral("バイナリビュー"));
    EXPECT_EQ(list()->listModel().item(list()->listModel().recordAt(list()->currentRow() + 1)).name,
              QStringLiteral("binExt"));
    // The next opening without a section comes back as it was left.
    dlg->reject();
    // The first dialog is rejected but still alive, so its list can serve as the expected state.
    // Cancel too must keep how the list was left.
    CSettingsDlg again;
    again.global = &global;
    again.type = type.get();
    again.prepare();
    EXPECT_EQ(again.list()->rowCount(), list()->rowCount());
    EXPECT_EQ(again.list()->currentRecord(), record);
}

TEST(FontSizeDialog, AcceptsOneToNinetyNine)
{
    app();
    struct Case {
        int start, typed, expected;
    } cases[] = {{12, 99, 99}, {12, 100, 10}, {150, 0, 99}, {0, 1, 1}};
    // Typing 100 over 12 gives 10, because the third digit would pass 99 and is refused. A typed
    // value of 0 means no typing: that row checks that a start of 150 is cut to 99.
    for (const Case &c : cases) {
        CFontDlg d(c.start);
        EXPECT_EQ(d.spin()->minimum(), 1);
        EXPECT_EQ(d.spin()->maximum(), 99);
        if (c.typed) {
            d.spin()->findChild<QLineEdit *>()->selectAll();
            QTest::keyClicks(d.spin(), QString::number(c.typed));
            // Makes the spin box read the typed text now instead of waiting for Return or a loss
            // of focus.
            d.spin()->interpretText();
        }
        EXPECT_EQ(d.fontSize(), c.expected) << c.start << " " << c.typed;
    }
}

TEST(SettingsSaveDialog, BoxesAndChoice)
{
    app();
    // The second argument is the type choice selected at the start.
    CSettingsSaveDlg d(nullptr, 3);
    EXPECT_TRUE(d.saveGlobal());
    EXPECT_FALSE(d.saveTypeMap());
    EXPECT_FALSE(d.saveKeys());
    EXPECT_FALSE(d.saveMenus());
    EXPECT_EQ(d.typeChoice(), 3);
    d.choiceButton(1)->setChecked(true);
    d.keysBox()->setChecked(true);
    EXPECT_EQ(d.typeChoice(), 1);
    EXPECT_TRUE(d.saveKeys());
    // The extra boxes can only appear in Qt's own file dialog, not in the platform's.
    EXPECT_TRUE(d.testOption(QFileDialog::DontUseNativeDialog));
}
