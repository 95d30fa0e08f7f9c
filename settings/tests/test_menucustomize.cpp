// Menu customisation: the tree's rules (insertion points, button states,
// deleting, moving by button and by dragging, properties, reset and the
// change state) and the dialogs driven through their widgets, with what the
// caller keeps in the settings key after OK and after Cancel.

#include "settings/cmdcatalog.h"
#include "settings/cmdids_settings.h"
#include "settings/menu.h"
#include "settings/menucustomize.h"
#include "settings/ui/menucustomizedlg.h"
#include "settings/ui/settingsmsg.h"
#include "store_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Creates the one QApplication a process may have, on first need, and leaves it alive for the
// tests that follow.
void app()
{
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these must
    // be static and not locals that end with the call.
    static int argc = 1;
    static char arg0[] = "settings_test_menucustomize";
    static char *argv[] = {arg0, nullptr};
    if (!qApp)
        new QApplication(argc, argv);
}

constexpr quint32 kOpen = 57601;   // "開く..."
constexpr quint32 kSave = 57603;   // "上書き保存"
constexpr quint32 kClose = 57602;  // "閉じる"

// Runs the rules on a default menu without any widget. The model edits the fixture's own menu, so
// the tests act through the model and read the result through the item pointers.
struct MenuRules : ::testing::Test {
    CUserMenu menu;
    // Declared after the menu so that it is destroyed before the menu it works on.
    std::unique_ptr<CMenuCustomizeModel> model;
    CMenuItem *view = nullptr;  // top-level popup 0
    CMenuItem *file = nullptr;  // its "ファイル" popup

    void SetUp() override
    {
        // The default items must be in place before the model is built on them and before the
        // pointers below are taken.
        menu.assign();
        model = std::make_unique<CMenuCustomizeModel>(menu);
        view = menu.items()->at(0);
        file = view->children()->at(0);
        ASSERT_TRUE(file->isPopup());
    }
    // Separators and popups are listed as 0, so the positions in the result match those in the
    // popup.
    QList<quint32> ids(const CMenuItem *popup) const
    {
        QList<quint32> out;
        for (const auto &p : *popup->children())
            out.append(p->isCommand() ? p->cmdId : 0);
        return out;
    }
};

}  // namespace

TEST_F(MenuRules, ThreeAdditionsAtAnEndMarkerComeOutInOrder)
{
    // Remembering the old size lets the test look at the added tail alone, whatever the default
    // popup holds.
    const qsizetype n = file->children()->size();
    // An end marker names the popup's end and not a fixed position. The same node therefore serves
    // for all three additions, and each lands behind the one before.
    const SMenuNode end = SMenuNode::endOf(file);
    for (quint32 id : {kSave, kOpen, kClose})
        ASSERT_TRUE(model->addCommand(end, id));
    const QList<quint32> got = ids(file);
    EXPECT_EQ(got.mid(n), (QList<quint32>{kSave, kOpen, kClose}));
    EXPECT_EQ(model->changeState(), CMenuCustomizeModel::Changed);
    // Before an item: inserted just before it, in order as well.
    CMenuItem *first = file->children()->at(0);
    // Both insertions name the same item, so the second goes between the separator and that item:
    // separator, popup, first.
    model->addSeparator(SMenuNode::of(first));
    CMenuItem *popup = model->addPopup(SMenuNode::of(first));
    ASSERT_TRUE(popup);
    EXPECT_TRUE(file->children()->at(0)->isSeparator());
    EXPECT_EQ(file->children()->at(1), popup);
    EXPECT_EQ(file->children()->at(2), first);
    EXPECT_EQ(menuNodeText(SMenuNode::of(popup)), QStringLiteral("new popup"));
    EXPECT_EQ(menuNodeImage(menu, SMenuNode::of(popup)), 7);
    // A new popup takes additions through its own end marker.
    ASSERT_TRUE(model->addCommand(SMenuNode::endOf(popup), kOpen));
    EXPECT_EQ(ids(popup), QList<quint32>{kOpen});
}

// Checks the four button states for each kind of node, then that the operations themselves refuse
// the nodes whose buttons are off.
TEST_F(MenuRules, ButtonStatesByNode)
{
    CMenuItem *firstCmd = file->children()->at(0);
    CMenuItem *lastCmd = file->children()->at(file->children()->size() - 1);
    struct Case {
        const char *what;
        SMenuNode node;
        // The popup below the top is the first child of its view, so it can only move down. An end
        // marker allows inserting but nothing else, as there is no item behind it.
        bool insert, edit, up, down;
    } cases[] = {
        {"root", SMenuNode::root(), false, false, false, false},
        {"top-level popup", SMenuNode::of(view), false, false, false, false},
        {"end marker of a top-level popup", SMenuNode::endOf(view), true, false, false, false},
        {"popup below the top", SMenuNode::of(file), true, true, false, true},
        {"first item", SMenuNode::of(firstCmd), true, true, false, true},
        {"last item", SMenuNode::of(lastCmd), true, true, true, false},
        {"nothing", SMenuNode(), false, false, false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(model->canInsert(c.node), c.insert) << c.what;
        EXPECT_EQ(model->canEdit(c.node), c.edit) << c.what;
        EXPECT_EQ(model->canMoveUp(c.node), c.up) << c.what;
        EXPECT_EQ(model->canMoveDown(c.node), c.down) << c.what;
    }
    // A top-level popup is no insertion point: nothing is dropped on it.
    const qsizetype before = menu.items()->size();
    // This refusal is for commands coming from the command list. An item already in the tree may
    // be dropped on a top-level popup and becomes its first item.
    EXPECT_FALSE(model->dropCommandOn(SMenuNode::of(view), kOpen));
    EXPECT_FALSE(model->dropCommandOn(SMenuNode::root(), kOpen));
    EXPECT_EQ(menu.items()->size(), before);
    EXPECT_EQ(model->changeState(), CMenuCustomizeModel::Unchanged);
    // Getting the same node back means that nothing was removed and the selection stays where it
    // was.
    EXPECT_EQ(model->remove(SMenuNode::of(view)), SMenuNode::of(view));
    EXPECT_FALSE(model->moveDown(SMenuNode::of(view)));
}

TEST_F(MenuRules, DeletingMovesTheSelectionOn)
{
    CMenuItem *popup = model->addPopup(SMenuNode::endOf(file));
    CMenuItem *a = model->addCommand(SMenuNode::endOf(popup), kOpen);
    CMenuItem *b = model->addCommand(SMenuNode::endOf(popup), kSave);
    // The returned node is the one to select next: the following sibling if there is one, so that
    // repeated deleting runs down the list.
    EXPECT_EQ(model->remove(SMenuNode::of(a)), SMenuNode::of(b));
    // The last item: the popup's end marker.
    EXPECT_EQ(model->remove(SMenuNode::of(b)), SMenuNode::endOf(popup));
    EXPECT_TRUE(popup->children()->isEmpty());
    // A popup goes with its children.
    model->addCommand(SMenuNode::endOf(popup), kOpen);
    EXPECT_EQ(model->remove(SMenuNode::of(popup)), SMenuNode::endOf(file));
    // Index 1 is the first place with an item above it to change places with.
    EXPECT_TRUE(model->moveUp(SMenuNode::of(file->children()->at(1))));
}

// The tree used here is file > popup > inner > leaf, with the popup last in the file popup. The
// steps build on each other, so each starts from the order the one before it left.
TEST_F(MenuRules, DraggingInsideTheTree)
{
    CMenuItem *popup = model->addPopup(SMenuNode::endOf(file));
    CMenuItem *inner = model->addPopup(SMenuNode::endOf(popup));
    CMenuItem *leaf = model->addCommand(SMenuNode::endOf(inner), kOpen);
    CMenuItem *first = file->children()->at(0);
    CMenuItem *second = file->children()->at(1);
    // Refused: onto itself, anything of its own subtree, the root; top-level
    // items and end markers do not start a drag.
    EXPECT_FALSE(model->canDropOn(SMenuNode::of(popup), SMenuNode::of(popup)));
    EXPECT_FALSE(model->canDropOn(SMenuNode::of(popup), SMenuNode::of(inner)));
    EXPECT_FALSE(model->canDropOn(SMenuNode::of(popup), SMenuNode::of(leaf)));
    EXPECT_FALSE(model->canDropOn(SMenuNode::of(popup), SMenuNode::endOf(inner)));
    EXPECT_FALSE(model->canDropOn(SMenuNode::of(popup), SMenuNode::endOf(popup)));
    EXPECT_FALSE(model->canDropOn(SMenuNode::of(popup), SMenuNode::root()));
    EXPECT_FALSE(model->canDropOn(SMenuNode::of(view), SMenuNode::of(first)));
    EXPECT_FALSE(model->canDropOn(SMenuNode::endOf(file), SMenuNode::of(first)));
    // A refused drop returns null, and so does a drop that would change nothing, so null does not
    // tell the two apart.
    EXPECT_EQ(model->dropOn(SMenuNode::of(popup), SMenuNode::of(leaf)), nullptr);
    // Onto a command: before it.
    EXPECT_EQ(model->dropOn(SMenuNode::of(leaf), SMenuNode::of(second)), leaf);
    // The order is now first, leaf, second. The returned pointer is the same item, which was moved
    // and not copied.
    EXPECT_EQ(file->children()->at(1), leaf);
    EXPECT_TRUE(inner->children()->isEmpty());
    // Already just before the target: nothing changes.
    EXPECT_EQ(model->dropOn(SMenuNode::of(leaf), SMenuNode::of(second)), nullptr);
    // The popup is the last item, so it already stands right before the end marker.
    EXPECT_EQ(model->dropOn(SMenuNode::of(popup), SMenuNode::endOf(file)), nullptr);
    // Onto a popup: its first item; onto an end marker: its last.
    EXPECT_EQ(model->dropOn(SMenuNode::of(first), SMenuNode::of(inner)), first);
    EXPECT_EQ(inner->children()->at(0), first);
    // Dropping on the inner popup itself would have put the leaf ahead of the item placed there a
    // moment ago; the end marker puts it behind.
    EXPECT_EQ(model->dropOn(SMenuNode::of(leaf), SMenuNode::endOf(inner)), leaf);
    EXPECT_EQ(inner->children()->at(1), leaf);
    // Into a top-level popup as its first item.
    EXPECT_EQ(model->dropOn(SMenuNode::of(leaf), SMenuNode::of(view)), leaf);
    EXPECT_EQ(view->children()->at(0), leaf);
}

TEST_F(MenuRules, TextsPropertiesAccessKeysAndReset)
{
    const QString openName = commandNameFromId(kOpen);
    // The first expected text below cuts three characters off this name, which is right only if
    // they are the dots.
    ASSERT_TRUE(openName.endsWith(QStringLiteral("...")));
    CMenuItem *cmd = model->addCommand(SMenuNode::endOf(file), kOpen);
    // The access key goes in front of a closing "...", so the open command with O reads
    // "開く(O)...". With four dots only the last three count as the ending, which leaves one dot
    // before "(V)".
    struct TextCase {
        const char *text;
        char16_t mnemonic;
        bool popup;
        QString expected;
    } texts[] = {
        {nullptr, u'O', false, openName.chopped(3) + QStringLiteral("(O)...")},
        {nullptr, 0, false, openName},
        {"", 0, true, QStringLiteral("new popup")},
        {"", u'N', true, QStringLiteral("new popup(N)")},
        {"...", u'X', true, QStringLiteral("...(X)")},  // too short to keep "..." last
        {"表示....", u'V', true, QStringLiteral("表示.(V)...")},
    };
    for (const TextCase &c : texts) {
        // The text field is used for popups only; a command without its own text takes its name
        // from the catalogue.
        auto item =
            c.popup ? CMenuItem::popup(QString::fromUtf8(c.text), c.mnemonic) : CMenuItem::command(kOpen, c.mnemonic);
        EXPECT_EQ(menuItemDisplayText(*item), c.expected) << c.expected.toStdString();
    }
    // Properties: a command shows its catalogue name until it has its own text.
    CMenuCustomizeModel::SProperties p = model->properties(*cmd);
    EXPECT_EQ(p.text, openName);
    EXPECT_EQ(p.commandName, openName);
    EXPECT_TRUE(p.accessKey.isEmpty());
    // The key arrives as a string and is stored as a single character in the item.
    model->setProperties(*cmd, QStringLiteral("ファイルを開く"), QStringLiteral("K"));
    EXPECT_EQ(cmd->mnemonic, u'K');
    EXPECT_EQ(cmd->ownText, QStringLiteral("ファイルを開く"));
    EXPECT_EQ(menuNodeText(SMenuNode::of(cmd)), QStringLiteral("ファイルを開く"));
    // The key is stored in one byte: only one printable ASCII character.
    struct KeyCase {
        const char16_t *text;
        bool ok;
    } keys[] = {{u"", true},
                {u"a", true},
                {u"~", true},
                {u" ", true},
                {u"ab", false},
                {u"あ", false},
                {u"\t", false},
                {u"\x7f", false},
                {u"é", false}};
    for (const KeyCase &k : keys)
        EXPECT_EQ(isValidAccessKey(QString::fromUtf16(k.text)), k.ok) << QString::fromUtf16(k.text).toStdString();
    // A key that fails the check is stored as no key, and an empty text takes away the item's own
    // text, so the catalogue name applies again.
    model->setProperties(*cmd, QString(), QStringLiteral("あ"));
    EXPECT_EQ(cmd->mnemonic, 0);
    EXPECT_EQ(cmd->ownText, QString());
    // Reset, then a change: changed.
    model->reset();
    EXPECT_EQ(model->changeState(), CMenuCustomizeModel::Reset);
    CUserMenu def;
    def.assign();
    EXPECT_TRUE(menu.items()->sameAs(*def.items()));
    // One edit after a reset turns the state from Reset into Changed. The caller then saves the
    // menu instead of deleting the stored one.
    model->addSeparator(SMenuNode::endOf(menu.items()->at(0)));
    EXPECT_EQ(model->changeState(), CMenuCustomizeModel::Changed);
}

// ---------------------------------------------------------------- the dialogs

namespace {

// Drives the real dialog with its message boxes replaced by handlers that record the texts, so no
// test waits for a user.
struct MenuDialog : ::testing::Test {
    std::unique_ptr<StoreFixture> store;
    CUserMenu menu;
    std::unique_ptr<CMenuCustomizeDlg> dlg;
    // What the handlers received: questions that want an answer, and plain messages.
    QStringList questions, shown;
    // The reply given to each question. The handler reads it at the moment of asking, so a test
    // sets it before the action that asks.
    int answer = QMessageBox::Yes;

    void SetUp() override
    {
        // The store comes first because loading the menu reads the settings. The application
        // object has to exist before the dialog, as Qt allows no widget without it.
        store = std::make_unique<StoreFixture>();
        app();
        setSettingsDialogQuestionHandler([this](QWidget *, const QString &t) {
            questions.append(t);
            return answer;
        });
        setSettingsDialogMessageHandler([this](QWidget *, const QString &t) { shown.append(t); });
        menu.loadOrDefault();
        dlg = std::make_unique<CMenuCustomizeDlg>(menu, true);
    }
    void TearDown() override
    {
        // The dialog goes first, while the handlers and the store it may use are still there. The
        // handlers capture this fixture and have to be cleared before it is destroyed.
        dlg.reset();
        setSettingsDialogQuestionHandler(nullptr);
        setSettingsDialogMessageHandler(nullptr);
        store.reset();
    }
    // Looked up anew at each call, so no item pointer is carried over a reset.
    CMenuItem *filePopup() const { return menu.items()->at(0)->children()->at(0); }
    // The settings files as they are on disk.
    QByteArray iniBytes() const
    {
        // Writes still held in memory must reach the files first, or the comparison would miss
        // them.
        CProfileStore::instance().sync();
        QByteArray out;
        for (const char *name : {"registry.ini", "zuno.ini"}) {
            QFile f(store->path(QString::fromLatin1(name)));
            // A file that cannot be opened is entered as "-", which tells a missing file from an
            // empty one.
            out += name + (f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("-"));
        }
        return out;
    }
    // What the main frame does after OK.
    void keep()
    {
        // The dialog only reports its state and the storing is done here, so a test calls this
        // after accept(). An unchanged menu falls through both branches and the store is left
        // alone.
        if (dlg->changeState() == CMenuCustomizeModel::Reset)
            CUserMenu::deleteMenuRegistryValue();
        else if (dlg->changeState() == CMenuCustomizeModel::Changed)
            menu.saveToRegistry();
    }
};

}  // namespace

TEST_F(MenuDialog, OpensOnTheRootAndAddsWithTheButton)
{
    EXPECT_EQ(dlg->selectedNode(), SMenuNode::root());
    // The extra child is the end marker, which exists in the tree but not in the menu's list.
    EXPECT_EQ(dlg->topLevelItem(0)->childCount(), menu.items()->at(0)->children()->size() + 1);
    EXPECT_TRUE(dlg->hanKanaBox()->isChecked());
    EXPECT_FALSE(dlg->button(CMenuCustomizeDlg::Add)->isEnabled());
    dlg->selectNode(SMenuNode::endOf(filePopup()));
    // Adding needs both an insertion point and a chosen command; here only the first is given.
    EXPECT_FALSE(dlg->button(CMenuCustomizeDlg::Add)->isEnabled());  // no command yet
    ASSERT_TRUE(dlg->selectCommand(ID_CUSTOMIZE_MENUS));
    ASSERT_TRUE(dlg->button(CMenuCustomizeDlg::Add)->isEnabled());
    dlg->button(CMenuCustomizeDlg::Add)->click();
    dlg->button(CMenuCustomizeDlg::Separator)->click();
    // The selection stays on the end marker after each addition, so the separator lands behind the
    // command.
    EXPECT_EQ(dlg->selectedNode(), SMenuNode::endOf(filePopup()));
    const CMenuItemList *items = filePopup()->children();
    EXPECT_EQ(items->at(items->size() - 2)->cmdId, quint32(ID_CUSTOMIZE_MENUS));
    EXPECT_TRUE(items->at(items->size() - 1)->isSeparator());
    // The tree shows them before the end marker.
    QTreeWidgetItem *fileNode = dlg->nodeItem(SMenuNode::of(filePopup()));
    ASSERT_TRUE(fileNode);
    // This count includes the end marker at n - 1, so the separator is at n - 2 and the command at
    // n - 3.
    const int n = fileNode->childCount();
    EXPECT_EQ(fileNode->child(n - 3)->text(0), commandNameFromId(ID_CUSTOMIZE_MENUS));
    EXPECT_EQ(fileNode->child(n - 2)->text(0), QStringLiteral("----------------"));
    EXPECT_EQ(fileNode->child(n - 1)->text(0), QStringLiteral("φ"));
    // A command dropped on a top-level popup inserts nothing.
    EXPECT_FALSE(dlg->dropCommandOn(dlg->topLevelItem(0), ID_CUSTOMIZE_MENUS));
    // A drop on an item inserts before it, so dropping on the first child makes the command the
    // new first item.
    EXPECT_TRUE(dlg->dropCommandOn(fileNode->child(0), ID_CUSTOMIZE_KEYS));
    EXPECT_EQ(filePopup()->children()->at(0)->cmdId, quint32(ID_CUSTOMIZE_KEYS));
}

TEST_F(MenuDialog, CancelAsksOnlyAfterChangesAndKeepsTheStoreAsItWas)
{
    // Saving first gives the store a known menu, so the comparison at the end has something that
    // could have been altered.
    ASSERT_TRUE(menu.saveToRegistry());
    const QByteArray before = iniBytes();
    dlg->reject();  // unchanged: closes at once
    EXPECT_TRUE(questions.isEmpty());
    dlg = std::make_unique<CMenuCustomizeDlg>(menu, false);
    dlg->selectNode(SMenuNode::endOf(filePopup()));
    dlg->button(CMenuCustomizeDlg::Separator)->click();
    // The dialog must be visible here, or isVisible() could not tell a refused Cancel from a
    // completed one.
    dlg->show();
    // Answering No to the discard question keeps the dialog open with its edits.
    answer = QMessageBox::No;
    dlg->reject();
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(questions.last(), QString::fromUtf16(kMenuDiscardQuestion));
    EXPECT_TRUE(dlg->isVisible());
    answer = QMessageBox::Yes;
    dlg->reject();
    EXPECT_FALSE(dlg->isVisible());
    // The separator was added to the menu in memory only; without keep() nothing of it may reach
    // the files.
    EXPECT_EQ(iniBytes(), before);
    // After a reset Cancel asks nothing.
    questions.clear();
    dlg = std::make_unique<CMenuCustomizeDlg>(menu, false);
    dlg->button(CMenuCustomizeDlg::Reset)->click();
    // The one question recorded is the reset's own. The count has to stay at one after Cancel,
    // which shows that the Reset state does not ask about discarding.
    EXPECT_EQ(questions, QStringList{QString::fromUtf16(kMenuResetQuestion)});
    dlg->reject();
    EXPECT_EQ(questions.size(), 1);
}

TEST_F(MenuDialog, OkKeepsAnAddedItemAndResetDeletesTheStoredMenu)
{
    dlg->selectNode(SMenuNode::endOf(filePopup()));
    dlg->selectCommand(ID_CUSTOMIZE_KEYS);
    dlg->doAdd();
    dlg->accept();
    keep();
    // Reads into a new object, so the check sees what was stored and not what the edited menu
    // still has in memory.
    CUserMenu fresh;
    ASSERT_TRUE(fresh.loadFromRegistry());
    const CMenuItemList *items = fresh.items()->at(0)->children()->at(0)->children();
    EXPECT_EQ(items->at(items->size() - 1)->cmdId, quint32(ID_CUSTOMIZE_KEYS));

    // Reset and OK: the stored definition goes.
    dlg = std::make_unique<CMenuCustomizeDlg>(menu, false);
    dlg->doReset();
    dlg->accept();
    // The state is Reset here, so the stored value is deleted and a later load finds nothing.
    keep();
    CUserMenu none;
    EXPECT_FALSE(none.loadFromRegistry());
    // Reset, a change, OK: saved.
    dlg = std::make_unique<CMenuCustomizeDlg>(menu, false);
    dlg->doReset();
    dlg->selectNode(SMenuNode::endOf(filePopup()));
    // This edit after the reset makes the state Changed, so keep() saves the menu, although a
    // plain reset would have deleted it.
    dlg->doSeparator();
    dlg->accept();
    keep();
    CUserMenu saved;
    EXPECT_TRUE(saved.loadFromRegistry());
}

TEST_F(MenuDialog, PropertiesRefuseABadAccessKey)
{
    dlg->selectNode(SMenuNode::of(filePopup()->children()->at(0)));
    CMenuItem *item = filePopup()->children()->at(0);
    // Stands in for running the dialog modally: the function works on the widgets directly and
    // returns the result code. The cast relies on the Properties button opening a CMenuPropDlg.
    dlg->runDialog = [&](QDialog &d) {
        auto &prop = static_cast<CMenuPropDlg &>(d);
        EXPECT_EQ(prop.commandEdit()->text(), commandNameFromId(item->cmdId));
        // The first item needs an access key for this to hold: a zero mnemonic would make a string
        // of one null character, not an empty one.
        EXPECT_EQ(prop.accessKeyEdit()->text(), QString(QChar(item->mnemonic)));
        prop.accessKeyEdit()->clear();
        // The keys arrive one at a time: "a" is accepted, then "b" makes the text "ab", which
        // brings the message and empties the field.
        QTest::keyClicks(prop.accessKeyEdit(), QStringLiteral("ab"));
        EXPECT_EQ(shown, QStringList{QString::fromUtf16(kBadAccessKeyMessage)});
        EXPECT_TRUE(prop.accessKeyEdit()->text().isEmpty());
        // Setting the text from code goes through the same check as typing.
        prop.accessKeyEdit()->setText(QStringLiteral("あ"));
        EXPECT_TRUE(prop.accessKeyEdit()->text().isEmpty());
        QTest::keyClicks(prop.accessKeyEdit(), QStringLiteral("Z"));
        prop.textEdit()->setText(QStringLiteral("Zの項目"));
        // Accepted makes the caller take over the values; the checks after the click depend on it.
        return int(QDialog::Accepted);
    };
    dlg->button(CMenuCustomizeDlg::Properties)->click();
    // One message for "ab" and one for "あ". Clearing the field and typing "Z" brought none.
    EXPECT_EQ(shown.size(), 2);
    EXPECT_EQ(item->mnemonic, u'Z');
    EXPECT_EQ(item->ownText, QStringLiteral("Zの項目"));
    // The node shows the display text.
    EXPECT_EQ(dlg->nodeItem(SMenuNode::of(item))->text(0), menuItemDisplayText(*item));
    EXPECT_EQ(dlg->changeState(), CMenuCustomizeModel::Changed);
}

// The starting text is not part of the history: the list keeps its two entries, and the text
// changes only when one of them is picked.
TEST_F(MenuDialog, EmphasisStringDialogListsTheHistory)
{
    CEmpMenuStrDlg d(QStringLiteral("now"), {QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(d.text(), QStringLiteral("now"));
    ASSERT_EQ(d.comboBox()->count(), 2);
    EXPECT_EQ(d.comboBox()->itemText(1), QStringLiteral("b"));
    d.comboBox()->setCurrentIndex(1);
    EXPECT_EQ(d.text(), QStringLiteral("b"));
}
