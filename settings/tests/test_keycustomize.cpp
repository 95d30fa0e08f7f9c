// Key customisation: the shown map and the target flags, assignment and
// removal across maps, and the dialog driven through its widgets.

#include "settings/cmdcatalog.h"
#include "settings/cmdids_file.h"
#include "settings/cmdids_help.h"
#include "settings/keycustomize.h"
#include "settings/ui/keycustomizedlg.h"
#include "settings/ui/settingsmsg.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Widgets need a QApplication, and one process may hold only one. A second call finds qApp set and
// does nothing, so any test can call this first.
void app()
{
    // QApplication keeps referring to argc and argv for its whole life, so they are static and
    // outlive this call.
    static int argc = 1;
    static char arg0[] = "settings_test_keycustomize";
    static char *argv[] = {arg0, nullptr};
    if (!qApp)
        new QApplication(argc, argv);
}

// Takes the row from the key-name table, so the tests compare with the table's own key code and
// write no number for it.
const SKeyName &keyQ()
{
    const SKeyName *k = findKeyByName(QStringLiteral("Q"));
    EXPECT_TRUE(k);
    return *k;
}

// Gives a mask in which bit i is set when map i binds the stroke to cmd. All five maps give 0x1F,
// and all but "Ex" (map 4) give 0x0F.
int mapsBinding(const CKeyCustomizeModel &m, quint8 flags, quint16 key, quint16 cmd)
{
    int n = 0;
    for (int i = 0; i < KeyMapCount; ++i)
        n += m.maps[i].commandOfKey(flags, key) == cmd ? 1 << i : 0;
    return n;
}

}  // namespace

// The display moves to the lowest-numbered map whose flag is still on, not to the nearest one. In
// the first row map 0 goes off while 2 and 4 stay on, so map 2 is shown.
TEST(KeyCustomize, SwitchingOffTheShownTargetMovesTheDisplay)
{
    struct Case {
        int shown;          // map shown before
        bool targets[5];    // flags before switching the shown one off
        int expectedShown;  // map shown after
    } cases[] = {
        {0, {true, false, true, false, true}, 2},
        {0, {true, true, true, true, true}, 1},
        {1, {false, true, false, false, true}, 4},
        {3, {false, false, true, true, false}, 2},
        {4, {true, false, true, false, true}, 0},
        {2, {false, true, true, false, false}, 1},
    };
    for (const Case &c : cases) {
        CKeyCustomizeModel m;
        // A map number is mode * 2, plus 1 for the ruled-line variant: 3 is mode 1 with ruled
        // lines, and 4 is mode 2 without them.
        m.setDisplay(c.shown / 2, c.shown == 1 || c.shown == 3);
        // The flags come after setDisplay because a display change turns on the flag of the map it
        // shows and would spoil the row.
        for (int i = 0; i < KeyMapCount; ++i)
            m.setTarget(i, c.targets[i]);
        // Setting the other flags must not have moved the display, or the step below would switch
        // off the wrong map.
        ASSERT_EQ(m.shownMap(), c.shown);
        EXPECT_TRUE(m.setTarget(c.shown, false));
        EXPECT_EQ(m.shownMap(), c.expectedShown) << c.shown;
        EXPECT_FALSE(m.target(c.shown));
        EXPECT_TRUE(m.target(m.shownMap()));
    }
    // The last flag stays on.
    CKeyCustomizeModel m;
    // A fresh model shows map 0, so this loop leaves the flag of the shown map as the last one on.
    for (int i = 1; i < KeyMapCount; ++i)
        m.setTarget(i, false);
    QString message;
    EXPECT_FALSE(m.setTarget(0, false, &message));
    EXPECT_EQ(message, QStringLiteral("全てのチェックをOFFにすることはできません。"));
    EXPECT_TRUE(m.target(0));
    // Ex mode has no ruled-line variant; a display change turns its flag on.
    m.setDisplay(2, true);
    // The request for ruled lines is dropped here, not refused, so the model lands on map 4 and no
    // map 5 is ever asked for.
    EXPECT_FALSE(m.ruledLine());
    EXPECT_EQ(m.shownMap(), 4);
    EXPECT_TRUE(m.target(4));
}

TEST(KeyCustomize, AssignAndRemoveFollowTheTargets)
{
    CKeyCustomizeModel m;
    m.maps.resetKeyMapsToDefault(false);
    m.setModifiers(FCONTROL);
    m.selectKey(&keyQ());
    m.selectCommand(ID_FILE_SAVE);
    // A stored stroke carries FVIRTKEY and FNOINVERT besides its modifiers. A lookup with FCONTROL
    // alone would find nothing, since the whole flag byte is compared.
    const quint8 flags = FCONTROL | FVIRTKEY | FNOINVERT;
    EXPECT_EQ(m.strokeFlags(keyQ()), flags);
    ASSERT_TRUE(m.assign());
    // The target flags of a fresh model are all on, so one assignment reaches the five maps.
    EXPECT_EQ(mapsBinding(m, flags, keyQ().code, ID_FILE_SAVE), 0x1F);
    EXPECT_TRUE(m.isModified());
    EXPECT_TRUE(m.keysOfSelectedCommand().contains(QStringLiteral("Ctrl+Q")));
    // Removing with only "ex" on removes it from "Ex" alone.
    m.setDisplay(2, false);
    // The "Ex" map is shown first, so these four can go off without moving the display or meeting
    // the refusal of the last flag.
    for (int i = 0; i < 4; ++i)
        m.setTarget(i, false);
    ASSERT_TRUE(m.remove());
    // 0x1F without bit 4 leaves 0x0F: the other four maps keep the binding.
    EXPECT_EQ(mapsBinding(m, flags, keyQ().code, ID_FILE_SAVE), 0x0F);
    // Under other modifiers the key is not bound.
    m.setDisplay(0, false);
    // commandOfKey reads the shown map under the current modifiers, so the display goes back to
    // map 0, where the binding survived.
    EXPECT_EQ(m.commandOfKey(keyQ()), ID_FILE_SAVE);
    m.setModifiers(FCONTROL | FSHIFT);
    EXPECT_NE(m.commandOfKey(keyQ()), ID_FILE_SAVE);
}

// Runs the dialog with handlers in place of its message and question boxes, which would otherwise
// wait for a user. Tests read the texts from the two lists and set the reply in advance.
struct KeyDialog : ::testing::Test {
    std::unique_ptr<CKeyCustomizeDlg> dlg;
    QStringList messages, questions;
    // The question handler reads this at each question, so a test can change the reply between two
    // steps.
    int answer = QMessageBox::Yes;
    void SetUp() override
    {
        app();
        setSettingsDialogMessageHandler([this](QWidget *, const QString &t) { messages.append(t); });
        setSettingsDialogQuestionHandler([this](QWidget *, const QString &t) {
            questions.append(t);
            return answer;
        });
        dlg = std::make_unique<CKeyCustomizeDlg>();
        dlg->maps().resetKeyMapsToDefault(false);
        // The maps were changed behind the dialog's back, so the key tree has to be brought back
        // in step with them.
        dlg->refreshKeys();
    }
    void TearDown() override
    {
        // The dialog goes before the handlers, which capture this fixture: nothing it does while
        // closing can then reach a real message box.
        dlg.reset();
        setSettingsDialogMessageHandler(nullptr);
        setSettingsDialogQuestionHandler(nullptr);
    }
};

TEST_F(KeyDialog, AssignByButtonAndByDrop)
{
    dlg->modifierBox(0)->setChecked(true);  // Ctrl
    QTreeWidgetItem *q = dlg->keyItem(QStringLiteral("Q"));
    ASSERT_TRUE(q);
    dlg->keyTree()->setCurrentItem(q);
    // A key alone is not enough; the button needs a chosen command as well.
    EXPECT_FALSE(dlg->assignButton()->isEnabled());
    dlg->commandTree()->setCurrentItem(dlg->commandItem(ID_APP_EXIT));
    ASSERT_TRUE(dlg->assignButton()->isEnabled());
    dlg->assignButton()->click();
    EXPECT_TRUE(q->data(0, KeyBoundRole).toBool());
    EXPECT_TRUE(dlg->removeButton()->isEnabled());
    // The loop goes through the maps and not the widgets, since the tree shows the state of one
    // map only.
    for (int i = 0; i < KeyMapCount; ++i)
        EXPECT_EQ(dlg->maps()[i].commandOfKey(FCONTROL | FVIRTKEY | FNOINVERT, keyQ().code), ID_APP_EXIT) << i;
    bool listed = false;
    for (int i = 0; i < dlg->keyList()->count(); ++i)
        listed = listed || dlg->keyList()->item(i)->text() == QStringLiteral("Ctrl+Q");
    EXPECT_TRUE(listed);
    // Without Ctrl the same key shows its own (other) state.
    dlg->modifierBox(0)->setChecked(false);
    // The expected state is read from the map, so the check holds whatever the defaults bind to
    // plain Q.
    EXPECT_EQ(q->data(0, KeyBoundRole).toBool(), dlg->maps()[0].commandOfKey(FVIRTKEY | FNOINVERT, keyQ().code) != 0);

    // A drop on a key leaf assigns; on a group folder nothing.
    dlg->modifierBox(2)->setChecked(true);  // Alt
    const SKeyName *f5 = findKeyByName(QStringLiteral("F5"));
    ASSERT_TRUE(f5);
    QTreeWidgetItem *f5Item = dlg->keyItem(QStringLiteral("F5"));
    // The parent of a key leaf is its group folder, which stands for no key. The drop is refused
    // and the maps stay as they were.
    EXPECT_FALSE(dlg->dropCommandOn(f5Item->parent(), ID_APP_EXIT));
    EXPECT_NE(dlg->maps()[0].commandOfKey(FALT | FVIRTKEY | FNOINVERT, f5->code), ID_APP_EXIT);
    EXPECT_TRUE(dlg->dropCommandOn(f5Item, ID_APP_EXIT));
    EXPECT_EQ(dlg->maps()[0].commandOfKey(FALT | FVIRTKEY | FNOINVERT, f5->code), ID_APP_EXIT);
    EXPECT_TRUE(f5Item->data(0, KeyBoundRole).toBool());
    // Remove with only "ex" targeted.
    dlg->modeButton(2)->setChecked(true);
    // The "ex" mode is chosen first, so that its own flag stays on while the other four go off.
    for (int i = 0; i < 4; ++i)
        dlg->targetBox(i)->setChecked(false);
    dlg->keyTree()->setCurrentItem(f5Item);
    ASSERT_TRUE(dlg->removeButton()->isEnabled());
    dlg->removeButton()->click();
    // Command 0 means that the stroke is not bound.
    EXPECT_EQ(dlg->maps()[4].commandOfKey(FALT | FVIRTKEY | FNOINVERT, f5->code), 0);
    EXPECT_EQ(dlg->maps()[0].commandOfKey(FALT | FVIRTKEY | FNOINVERT, f5->code), ID_APP_EXIT);
}

TEST_F(KeyDialog, ChosenCommandShowsItsDescription)
{
    // The first line of a command's own prompt, else its catalogue name;
    // choosing a category clears the field.
    const struct {
        int id;
        const char16_t *description;
    } rows[] = {
        {ID_BULLETIN_BOARD, u"1行掲示板ダイアログを開く"},
        {ID_ONE_POINT_TIPS, u"One Point Tips ダイアログを開く"},
        {ID_CHECK_NEW_BUILD, u"新しいビルドがリリースされていないかどうか確認"},
        {ID_AUTO_UPDATE_BUILD, u"バージョン・ビルド番号を指定して(アップ|ダウン)グレードできます"},
        {ID_REPORT_PROBLEM_PAGE, u"Zuno 3.x SPR（問題報告）ページを開く"},
        {ID_OPEN_PERCA_PAGE, u"ZunoScript などのライブラリ ページを開きます"},
        {ID_APP_EXIT, u"Zunoの終了"},
        {ID_FILE_SAVE, u"上書き保存"},
    };
    for (const auto &r : rows) {
        QTreeWidgetItem *item = dlg->commandItem(r.id);
        ASSERT_TRUE(item) << r.id;
        dlg->commandTree()->setCurrentItem(item);
        EXPECT_EQ(dlg->descriptionEdit()->text(), QString::fromUtf16(r.description)) << r.id;
        // Going to the category between two rows empties the field, so no row can pass on the text
        // left by the one before.
        dlg->commandTree()->setCurrentItem(item->parent());
        EXPECT_TRUE(dlg->descriptionEdit()->text().isEmpty()) << r.id;
    }
    // An id without a prompt gives an empty text and no error.
    EXPECT_TRUE(commandPromptText(1).isEmpty());
}

TEST_F(KeyDialog, DisplayAndTargetControls)
{
    dlg->ruledLineBox()->setChecked(true);
    EXPECT_EQ(dlg->model().shownMap(), 1);
    dlg->modeButton(2)->setChecked(true);
    EXPECT_FALSE(dlg->ruledLineBox()->isEnabled());
    // Leaving for "ex" also unticks the box, so coming back to mode 0 shows map 0 and not the
    // ruled-line map 1.
    EXPECT_FALSE(dlg->ruledLineBox()->isChecked());
    EXPECT_EQ(dlg->model().shownMap(), 4);
    dlg->modeButton(0)->setChecked(true);
    EXPECT_TRUE(dlg->ruledLineBox()->isEnabled());
    // Insert shown, targets cmd and ex only besides it: switching off 挿入 shows cmd.
    dlg->targetBox(1)->setChecked(false);
    dlg->targetBox(3)->setChecked(false);
    dlg->targetBox(0)->setChecked(false);
    // Flags 2 and 4 are left, and the lower one is shown. Map 2 belongs to mode 1, so that radio
    // button has to follow.
    EXPECT_EQ(dlg->model().shownMap(), 2);
    EXPECT_TRUE(dlg->modeButton(1)->isChecked());
    // The last one cannot go.
    dlg->targetBox(4)->setChecked(false);
    dlg->targetBox(2)->setChecked(false);
    EXPECT_EQ(messages, QStringList{QStringLiteral("全てのチェックをOFFにすることはできません。")});
    // The click had already unticked the box, so the refusal must tick it again to match the
    // model.
    EXPECT_TRUE(dlg->targetBox(2)->isChecked());
}

TEST_F(KeyDialog, CancelAsksOnlyAfterChanges)
{
    dlg->show();
    // Nothing was changed since the dialog was filled, so it closes without a question.
    dlg->reject();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_FALSE(dlg->isVisible());

    dlg = std::make_unique<CKeyCustomizeDlg>();
    dlg->show();
    answer = QMessageBox::Yes;
    // The reset button is found by its caption, so a changed caption leaves the question list
    // empty and the size check below fails.
    for (QPushButton *b : dlg->findChildren<QPushButton *>()) {
        if (b->text() == QStringLiteral("Zuno標準に ﾘｾｯﾄ(&R)"))
            b->click();
    }
    // The size is asserted before the list is indexed, since reading an element of an empty list
    // would end the test program.
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].startsWith(QStringLiteral("全てのモードの現在のキー設定をすべて破棄し、Zuno")));
    EXPECT_FALSE(dlg->maps()[0].bindings.isEmpty());
    // Confirming the reset counts as a change, so closing now asks. "No" has to keep the dialog
    // open with its edits.
    answer = QMessageBox::No;
    dlg->reject();
    EXPECT_EQ(questions.size(), 2);
    EXPECT_EQ(questions[1], QStringLiteral("カスタマイズした内容が破棄されます。\r\nよろしいですか？"));
    EXPECT_TRUE(dlg->isVisible());
    answer = QMessageBox::Yes;
    dlg->reject();
    EXPECT_FALSE(dlg->isVisible());
}

TEST(CommandIdDialog, ShowsTheChosenId)
{
    app();
    CCommandIDDlg d;
    QTreeWidgetItem *root = d.commandTree()->topLevelItem(0);
    // The tree has three levels: root, category, command. Both child counts are checked before the
    // chain below follows their pointers.
    ASSERT_TRUE(root && root->childCount() > 0 && root->child(0)->childCount() > 0);
    QTreeWidgetItem *leaf = root->child(0)->child(0);
    d.commandTree()->setCurrentItem(leaf);
    // The shown number is the low 16 bits of the stored id, so an id held with higher bits set
    // still shows as 0 to 65535.
    EXPECT_EQ(d.idText(), QString::number(leaf->data(0, Qt::UserRole).toInt() & 0xFFFF));
    d.commandTree()->setCurrentItem(root->child(0));
    EXPECT_TRUE(d.idText().isEmpty());
}
