// The file-type manager: registering, aliases, deleting, copying settings
// between types through the clipboard, and the extension-to-type dialog.

#include "settings/typemanager.h"
#include "settings/typesettings.h"
#include "settings/typesettingsmgr.h"
#include "settings/ui/settingsmsg.h"
#include "settings/ui/typemgrdlg.h"
#include "store_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Creates the application object the widgets need, once per process. QApplication keeps references
// to argc and argv for its whole life, so both are static. The object is not deleted, and later
// tests find it through qApp.
void app()
{
    static int argc = 1;
    static char arg0[] = "settings_test_typemgr";
    static char *argv[] = {arg0, nullptr};
    if (!qApp)
        new QApplication(argc, argv);
}

// Gives each test a fresh store, manager and dialog, and records the dialog's messages and
// questions as text. The store is declared before the manager, so it is built first and destroyed
// last.
struct TypeManager : ::testing::Test {
    StoreFixture store;
    CTypeSettingsMgr mgr;
    std::unique_ptr<CTypePropMgrDlg> dlg;
    QStringList messages, questions;
    int answer = QMessageBox::Yes;
    QStringList inUse;
    // Runs while a question is open: after its text is recorded and before the answer is returned.
    // A test uses it to change state between the dialog's checks.
    std::function<void()> duringQuestion;

    // The dialog is built last, so its tree is filled from the finished map and the handlers are
    // already in place.
    void SetUp() override
    {
        app();
        // Drops any entries the manager starts with, so that the lists the tests expect are exact.
        mgr.typeMap.clear();
        mgr.setExtType(QStringLiteral("cpp"), QStringLiteral("CPP"));
        mgr.setExtType(QStringLiteral("h"), QStringLiteral("CPP"));
        mgr.setExtType(QStringLiteral("hpp"), QStringLiteral("TEXT"));
        mgr.setExtType(QStringLiteral("txt"), QStringLiteral("TEXT"));
        setSettingsDialogMessageHandler([this](QWidget *, const QString &t) { messages.append(t); });
        setSettingsDialogQuestionHandler([this](QWidget *, const QString &t) {
            questions.append(t);
            if (duringQuestion)
                duringQuestion();
            return answer;
        });
        dlg = std::make_unique<CTypePropMgrDlg>(mgr);
        dlg->typeInUse = [this](const QString &t) { return inUse.contains(t, Qt::CaseInsensitive); };
    }
    // The dialog goes first, while the manager and handlers still exist. Both handlers capture
    // this fixture and must be unset before it is destroyed.
    void TearDown() override
    {
        dlg.reset();
        setSettingsDialogMessageHandler(nullptr);
        setSettingsDialogQuestionHandler(nullptr);
    }
    // Imitates typing: setText() does not emit textEdited, so the signal is sent by hand.
    void typeExtension(const QString &ext)
    {
        dlg->extensionEdit()->setText(ext);
        Q_EMIT dlg->extensionEdit()->textEdited(ext);
    }
    // Lists the extensions shown under a type. A type without a tree item gives an empty list,
    // because the loop condition tests the pointer first.
    QStringList children(const QString &type)
    {
        QStringList out;
        QTreeWidgetItem *t = dlg->typeItem(type);
        for (int i = 0; t && i < t->childCount(); ++i)
            out.append(t->child(i)->text(0));
        return out;
    }
};

}  // namespace

TEST_F(TypeManager, TreeListsTypesWithTheirAliases)
{
    QStringList roots;
    for (int i = 0; i < dlg->typeTree()->topLevelItemCount(); ++i)
        roots.append(dlg->typeTree()->topLevelItem(i)->text(0));
    // Default and OUTPUT appear although no extension in the map leads to them.
    EXPECT_EQ(roots, (QStringList{"CPP", "Default", "OUTPUT", "TEXT"}));
    EXPECT_EQ(children("CPP"), (QStringList{"cpp", "h"}));
    // With nothing selected or typed yet, no button may be enabled.
    for (int b = 0; b < CTypePropMgrDlg::ButtonCount; ++b)
        EXPECT_FALSE(dlg->button(b)->isEnabled()) << b;
    const QStringList known = knownExtensions();
    EXPECT_TRUE(known.contains(QStringLiteral("txt")));
    // The extensions must come out bare, without dots or wildcard characters.
    for (const QString &e : known)
        EXPECT_FALSE(e.contains(u'.') || e.contains(u'[') || e.contains(u'*')) << e.toStdString();
    // A type map entry naming "DEFAULT" lists the default type once.
    mgr.typeMap[QStringLiteral("zz")] = QStringLiteral("DEFAULT");
    CTypeManagerRules rules(mgr);
    // Still four names: the entry's spelling "DEFAULT" takes the place of "Default" instead of
    // adding a fifth.
    EXPECT_EQ(rules.typeNames(), (QStringList{"CPP", "DEFAULT", "OUTPUT", "TEXT"}));
}

TEST_F(TypeManager, RegisterTwiceIsRefused)
{
    // Mixed case on purpose: the extension is stored as "foo" and the type it creates is named
    // "FOO".
    typeExtension(QStringLiteral("Foo"));
    EXPECT_TRUE(dlg->button(CTypePropMgrDlg::Register)->isEnabled());
    dlg->doRegister();
    EXPECT_EQ(questions, QStringList{QStringLiteral("タイプ foo を登録します。いいですか？")});
    EXPECT_EQ(mgr.typeMap[QStringLiteral("foo")], QStringLiteral("FOO"));
    EXPECT_EQ(children(QStringLiteral("FOO")), QStringList{QStringLiteral("foo")});
    dlg->doRegister();
    EXPECT_EQ(messages, QStringList{QStringLiteral("タイプ foo は既に登録されています。")});
    // A name the settings core refuses gets its message.
    messages.clear();
    typeExtension(QStringLiteral("a/b"));
    dlg->doRegister();
    ASSERT_EQ(messages.size(), 1);
    // Still the one question from the first registration: neither the repeated "foo" nor the
    // refused "a/b" got as far as asking.
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(mgr.typeMap.count(QStringLiteral("a/b")), 0u);
    // No: nothing registered.
    answer = QMessageBox::No;
    typeExtension(QStringLiteral("bar"));
    dlg->doRegister();
    EXPECT_EQ(mgr.typeMap.count(QStringLiteral("bar")), 0u);
}

TEST_F(TypeManager, AliasMovesAnExtensionBetweenTypes)
{
    // The selected tree item is the target of the alias. "hpp" starts under TEXT and has to leave
    // it, since an extension maps to one type.
    dlg->typeTree()->setCurrentItem(dlg->typeItem(QStringLiteral("CPP")));
    typeExtension(QStringLiteral("hpp"));
    ASSERT_TRUE(dlg->button(CTypePropMgrDlg::Alias)->isEnabled());
    dlg->doAlias();
    EXPECT_EQ(mgr.typeMap[QStringLiteral("hpp")], QStringLiteral("CPP"));
    EXPECT_EQ(children(QStringLiteral("CPP")), (QStringList{"cpp", "h", "hpp"}));
    EXPECT_EQ(children(QStringLiteral("TEXT")), QStringList{QStringLiteral("txt")});
    // A type's own name is no alias.
    typeExtension(QStringLiteral("text"));
    dlg->doAlias();
    // Comparing the whole list also shows that the successful move before it gave no message.
    EXPECT_EQ(messages, QStringList{QStringLiteral("指定拡張子はタイプ登録されています．")});
    // Deleting an alias puts its extension into the edit.
    dlg->typeTree()->setCurrentItem(dlg->aliasItem(QStringLiteral("h")));
    dlg->doDelete();
    EXPECT_EQ(mgr.typeMap.count(QStringLiteral("h")), 0u);
    EXPECT_EQ(dlg->extensionEdit()->text(), QStringLiteral("h"));
}

TEST_F(TypeManager, DeletingTypes)
{
    dlg->typeTree()->setCurrentItem(dlg->typeItem(QStringLiteral("Default")));
    dlg->doDelete();
    EXPECT_EQ(messages.last(), QStringLiteral("Default タイプは削除できません。"));
    // In use: refused before the question.
    inUse = {QStringLiteral("TEXT")};
    dlg->typeTree()->setCurrentItem(dlg->typeItem(QStringLiteral("TEXT")));
    dlg->doDelete();
    EXPECT_EQ(messages.last(), QStringLiteral("タイプ TEXT は使用中ですので、削除できません。"));
    EXPECT_TRUE(questions.isEmpty());
    // In use by the time the question is answered: refused after it.
    inUse.clear();
    // The type is free at the first check and becomes used while the question is open. The answer
    // is Yes, so only a second check after it can stop the deletion.
    duringQuestion = [this] { inUse = {QStringLiteral("TEXT")}; };
    dlg->doDelete();
    EXPECT_EQ(questions, QStringList{QStringLiteral("タイプ TEXT の設定情報を削除します。\n後悔しませんか？")});
    // One refusal each for Default, for TEXT in use before the question, and for TEXT in use after
    // it.
    EXPECT_EQ(messages.size(), 3);
    EXPECT_EQ(mgr.typeMap[QStringLiteral("txt")], QStringLiteral("TEXT"));
    // Not in use: the type and its extensions go.
    inUse.clear();
    // Left in place, the callback would mark TEXT as used again during the next question. TEXT is
    // still the current item, as the refused deletions left the tree alone.
    duringQuestion = nullptr;
    dlg->doDelete();
    EXPECT_EQ(mgr.typeMap.count(QStringLiteral("txt")), 0u);
    EXPECT_EQ(dlg->typeItem(QStringLiteral("TEXT")), nullptr);
    EXPECT_EQ(dlg->extensionEdit()->text(), QStringLiteral("TEXT"));
}

TEST_F(TypeManager, CopyAndPasteSettingsBetweenTypes)
{
    CTypeSettings *cpp = mgr.typeSettings(QStringLiteral("CPP"));
    // Marker values that are looked for in TEXT after the paste.
    cpp->ints[TI::tabWidth] = 3;
    cpp->bools[TB::softTab] = 1;
    // Pasting onto an alias, and without type settings on the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("plain"));
    dlg->typeTree()->setCurrentItem(dlg->typeItem(QStringLiteral("TEXT")));
    dlg->doPaste();
    EXPECT_EQ(messages.last(), QStringLiteral("タイプ設定がクリップボードにありません。"));
    // The clipboard still holds plain text here, yet the alias message is expected: the target is
    // judged before the clipboard contents.
    dlg->typeTree()->setCurrentItem(dlg->aliasItem(QStringLiteral("txt")));
    dlg->doPaste();
    EXPECT_EQ(messages.last(), QStringLiteral("エイリアスにはコピーできません．"));

    dlg->typeTree()->setCurrentItem(dlg->aliasItem(QStringLiteral("cpp")));  // copies its type
    dlg->doCopy();
    dlg->typeTree()->setCurrentItem(dlg->typeItem(QStringLiteral("TEXT")));
    // The copy carries values that start programs: refused, nothing changes.
    setPrivilegedConfirm([](const QString &, const QStringList &) { return false; });
    dlg->doPaste();
    // Refusing the privileged values rejects the whole paste, including harmless ones such as the
    // tab width.
    EXPECT_NE(mgr.typeSettings(QStringLiteral("TEXT"))->ints[TI::tabWidth], 3);
    EXPECT_NE(messages.last(), QStringLiteral("タイプ TEXT の設定を変更しました。"));
    setPrivilegedConfirm([](const QString &, const QStringList &) { return true; });
    dlg->doPaste();
    setPrivilegedConfirm(nullptr);
    EXPECT_EQ(questions.last(), QStringLiteral("タイプ TEXT の設定を変更します。後悔しませんか？"));
    EXPECT_EQ(messages.last(), QStringLiteral("タイプ TEXT の設定を変更しました。"));
    CTypeSettings *text = mgr.typeSettings(QStringLiteral("TEXT"));
    QString a, b;
    cpp->toText(a);
    text->toText(b);
    // Every value the copy carries is taken (an empty one keeps the
    // target's built-in value, as when reading any settings section).
    const QStringList la = a.split(u'\n'), lb = b.split(u'\n');
    // The text form has its settings in a fixed order, so equal line counts let the two be
    // compared line by line.
    ASSERT_EQ(la.size(), lb.size());
    for (qsizetype i = 0; i < la.size(); ++i) {
        if (!la[i].endsWith(QStringLiteral(" = "))) {
            EXPECT_EQ(la[i].toStdString(), lb[i].toStdString());
        }
    }
    // Pasting takes the values but not the name of the source type.
    EXPECT_EQ(text->name, QStringLiteral("TEXT"));
    // Saved: a fresh reading has it.
    CTypeSettings fresh(QStringLiteral("TEXT"), mgr.globalSettings());
    fresh.load();
    EXPECT_EQ(fresh.ints[TI::tabWidth], 3);
}

TEST(TypeMapDialog, OffersMappedTypesAndTheExtension)
{
    app();
    StoreFixture store;
    CTypeSettingsMgr mgr;
    mgr.typeMap.clear();
    mgr.setExtType(QStringLiteral("c"), QStringLiteral("CPP"));
    mgr.setExtType(QStringLiteral("txt"), QStringLiteral("TEXT"));
    // Without an extension the dialog uses "." both as the extension and as the type name.
    CTypeMapDlg none(mgr, QString());
    EXPECT_EQ(none.extension(), QStringLiteral("."));
    EXPECT_EQ(none.typeName(), QStringLiteral("."));
    EXPECT_EQ(none.findChild<QLineEdit *>()->text(),
              QStringLiteral("拡張子 '.' の設定ﾀｲﾌﾟ名を選択・入力してください。"));
    CTypeMapDlg d(mgr, QStringLiteral("md"));
    QStringList items;
    for (int i = 0; i < d.typeBox()->count(); ++i)
        items.append(d.typeBox()->itemText(i));
    // Only types found in the map are offered, so Default and OUTPUT are absent here.
    EXPECT_EQ(items, (QStringList{"CPP", "TEXT"}));
    d.typeBox()->setEditText(QStringLiteral("TEXT"));
    EXPECT_EQ(d.typeName(), QStringLiteral("TEXT"));
}
