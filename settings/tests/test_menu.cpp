// Menu model: default definition, stored blob and its older forms, menu
// files, settings sections, labels and the Qt menus built from it.
#include "engine/plantedkeys.h"
#include "settings/cmdcatalog.h"
#include "settings/commands_env.h"
#include "settings/keymap.h"
#include "settings/menu.h"
#include "settings/ui/keymap_filedialogs.h"
#include "settings/ui/menu_builder.h"
#include "settings_key_fixture.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Creates the application on the first call and returns the same one later, since Qt widgets need
// a QApplication before they are built. argc and argv are static because QApplication keeps
// referring to them for its whole life.
QApplication *app()
{
    static int argc = 1;
    static char name[] = "test_menu";
    static char *argv[] = {name, nullptr};
    static QApplication *a = new QApplication(argc, argv);
    return a;
}

// Encodes a text the way the blob stores it: one byte with the number of UTF-16 units, then the
// units in little-endian order. "abc" becomes 03 61 00 62 00 63 00. One byte can count no more
// than 255 units, so callers must stay within that.
QByteArray blobText(const QString &s)
{
    return QByteArray(1, char(s.size())) + encodeUtf16le(s);
}
// Builds a command item: kind 3, the mnemonic, then the id with its high byte first, unlike the
// texts. 57600 is 0xe100 and gives the bytes e1 00. A null text leaves out the length byte as
// well, which is the older form, while a pointer to an empty string writes a length of 0.
QByteArray blobCommand(quint16 id, char mnemonic, const QString *text = nullptr)
{
    QByteArray b;
    b.append(char(3));
    b.append(mnemonic);
    b.append(char(id >> 8));
    b.append(char(id & 0xff));
    if (text)
        b += blobText(*text);
    return b;
}
// Builds a popup: kind 1, mnemonic, text, the children one after another, and a closing 2. No
// child count is stored, so the closing byte alone ends the popup and nested popups each need
// their own.
QByteArray blobPopup(const QString &text, char mnemonic, const QByteArray &children)
{
    return QByteArray(1, char(1)) + QByteArray(1, mnemonic) + blobText(text) + children + QByteArray(1, char(2));
}

// The default definition as it comes back from a blob or a menu file:
// every command carries its catalogue name as its own text.
void giveCommandsTheirNames(CMenuItemList &list)
{
    for (const auto &p : list) {
        // Popups and separators are left alone. A command that already has its own text keeps it,
        // because displayText() then returns that same text.
        if (p->isCommand())
            p->ownText = p->displayText();
        if (p->children())
            giveCommandsTheirNames(*p->children());
    }
}

// Returns the menu by value, so every call gives an independent default. In an expression such as
// *defaultMenu().items() the list belongs to a temporary and may be used only within that
// statement.
CUserMenu defaultMenu()
{
    CUserMenu m;
    m.assign();
    return m;
}

// Counts a popup as one item and adds everything below it, so the total covers all levels.
int countItems(const CMenuItemList &list)
{
    int n = 0;
    for (const auto &p : list)
        n += 1 + (p->children() ? countItems(*p->children()) : 0);
    return n;
}

// Also answers the settings questions with `answer` and records them.
class MenuFixture : public SettingsKeyFixture {
protected:
    void SetUp() override
    {
        SettingsKeyFixture::SetUp();
        // The handler captures this and reads answer when a question arrives, so a test can change
        // the reply between two reads.
        setSettingsQuestionHandler([this](const QString &q) {
            questions << q;
            return answer;
        });
    }
    void TearDown() override
    {
        // The handler is removed before the base class cleans up, because it points into this
        // fixture object and must not outlive it.
        setSettingsQuestionHandler(nullptr);
        SettingsKeyFixture::TearDown();
    }
    // Reads the ini file directly, past CUserMenu, so a test sees what was really stored. A
    // missing key comes back as an invalid QVariant, which the tests use to show that a value was
    // deleted.
    QVariant raw(const QString &name)
    {
        QSettings s(iniPath, QSettings::IniFormat);
        return s.value(QStringLiteral("Settings/") + name);
    }
    // The QSettings object is destroyed on return, which writes the change out before the code
    // under test opens the store.
    void setRaw(const QString &name, const QVariant &v)
    {
        QSettings s(iniPath, QSettings::IniFormat);
        s.setValue(QStringLiteral("Settings/") + name, v);
    }
    QStringList questions;
    SettingsAnswer answer = SettingsAnswer::Yes;
};

// Holds the header only. A test must append a body starting with "(", and the header on its own
// counts as invalid content.
const QString kHeader11 = QStringLiteral("# Zuno メニュー定義ファイル Ver 1.1\r\n# Created: 20/01/02 03:04:05\r\n\r\n");

}  // namespace

TEST(MenuDefault, TopLevelPopupsAndSize)
{
    const CUserMenu m = defaultMenu();
    const char16_t *names[] = {
        u"通常ビュー",
        u"通常ビュー右ボタン",
        u"通常ビュー選択状態右ボタン",
        u"バイナリビュー",
        u"バイナリビュー右ボタン",
        u"プロジェクトビュー",
        u"プロジェクトビュー右ボタン",
        u"ToDoリストビュー右ボタン",
        u"ディレクトリビュー",
        u"ディレクトリビュー右ボタン",
        u"メインフレーム",
        u"アウトラインバー右ボタン",
        u"MDITabs右ボタン",
        u"全体イメージ右ボタン",
        u"スタートページ",
    };
    // The size is asserted first because the loop uses the same count to index both the menu and
    // names.
    ASSERT_EQ(m.items()->size(), MenuPopupCount);
    for (int i = 0; i < MenuPopupCount; ++i) {
        const CMenuItem *p = m.topLevelPopup(i);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->displayText(), QString::fromUtf16(names[i]));
        EXPECT_EQ(p->mnemonic, 0);
        ASSERT_NE(p->children(), nullptr);
    }
    // Valid positions run from 0 to 14, so 15 is the first one past the end and yields null.
    EXPECT_EQ(m.topLevelPopup(15), nullptr);
    // The six "その他" menus carry the questionnaires and the tips board
    // beside the message board.
    EXPECT_EQ(countItems(*m.items()), 1155 + 6 * 2);
    // A few items deep inside.
    const CMenuItem *file = m.topLevelPopup(0)->children()->at(0);
    EXPECT_EQ(file->displayText(), u"ファイル");
    EXPECT_EQ(file->mnemonic, u'F');
    EXPECT_EQ(file->children()->at(0)->cmdId, 57600u);
    // The command has no text of its own; its name comes from the catalogue when displayed. The
    // blob and file tests depend on this difference.
    EXPECT_FALSE(file->children()->at(0)->ownText.has_value());
    EXPECT_EQ(m.topLevelPopup(13)->children()->size(), 1);
    EXPECT_EQ(m.topLevelPopup(13)->children()->at(0)->cmdId, 33314u);
    const CMenuItem *edit = m.topLevelPopup(0)->children()->at(1);
    EXPECT_EQ(edit->children()->at(edit->children()->size() - 6)->mnemonic, u'\\');  // 33659 '\'
    // Copies are deep and independent.
    CUserMenu copy(m);
    // Changing a command three levels down in the copy must not show in the original, which a copy
    // sharing its child lists would fail.
    copy.topLevelPopup(0)->children()->at(0)->children()->at(0)->cmdId = 1;
    EXPECT_EQ(file->children()->at(0)->cmdId, 57600u);
    EXPECT_FALSE(copy.items()->sameAs(*m.items()));
}

// Walks each top-level popup, the menus in it and their items, and checks what follows every
// message board command.
TEST(MenuDefault, WebDialogsFollowTheMessageBoard)
{
    const CUserMenu m = defaultMenu();
    int menus = 0;
    for (int i = 0; i < MenuPopupCount; ++i) {
        const CMenuItemList *bar = m.topLevelPopup(i)->children();
        for (qsizetype j = 0; j < bar->size(); ++j) {
            const CMenuItemList *popup = bar->at(j)->children();
            // A menu entry that is no popup has null children, and the condition skips it.
            for (qsizetype k = 0; popup && k < popup->size(); ++k) {
                if (popup->at(k)->cmdId != 33127u)  // 1行掲示板
                    continue;
                ++menus;
                // Both following positions must exist before they are read, so this has to be an
                // assertion that ends the test.
                ASSERT_LT(k + 2, popup->size());
                EXPECT_EQ(popup->at(k + 1)->cmdId, 33128u);  // v&ote
                EXPECT_EQ(popup->at(k + 1)->mnemonic, u'O');
                EXPECT_EQ(popup->at(k + 2)->cmdId, 33220u);  // OnePointT&ips
                EXPECT_EQ(popup->at(k + 2)->mnemonic, u'I');
            }
        }
    }
    // Without this count the test would also pass if the loops found no message board at all. The
    // six menus with two added commands each are the 6 * 2 in the size check of the default menu.
    EXPECT_EQ(menus, 6);
}

TEST(MenuLabels, MnemonicsAndAmpersands)
{
    struct Case {
        const char16_t *text;
        char16_t mnemonic;
        const char16_t *label;
    };
    // The mnemonic goes before its first exact match, with case respected: 'A' gives "Save &As"
    // but 'a' gives "S&ave As". If the letter does not occur, "(&X)" is added at the end, before a
    // trailing "..." unless the dots are the whole text. Ampersands of the text itself are doubled
    // so that Qt shows them, hence "&Tab" with 'T' becomes "&&&Tab".
    const Case cases[] = {
        {u"開く...", u'O', u"開く(&O)..."},
        {u"&Tab", u'T', u"&&&Tab"},
        {u"ファイル", u'F', u"ファイル(&F)"},
        {u"Save As", u'A', u"Save &As"},
        {u"Save As", u'a', u"S&ave As"},
        {u"...", u'X', u"...(&X)"},
        {u"a...", u'X', u"a(&X)..."},
        {u"A&B", 0, u"A&&B"},
        {u"", u'Z', u"(&Z)"},
        {u"Undo -  元に戻す", u'u', u"Undo -  元に戻す(&u)"},
        {u"Undo -  元に戻す", u'U', u"&Undo -  元に戻す"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(applyMenuMnemonic(QString::fromUtf16(c.text), c.mnemonic), QString::fromUtf16(c.label))
            << QString::fromUtf16(c.text).toStdString();
}

TEST(MenuList, Operations)
{
    CMenuItemList list;
    CMenuItem *a = list.append(CMenuItem::command(1));
    CMenuItem *c = list.append(CMenuItem::command(3));
    // Inserting before c gives the commands 1, 2, 3; a null position in the next call means the
    // end, which puts the separator last.
    CMenuItem *b = list.insertBefore(c, CMenuItem::command(2));
    CMenuItem *d = list.insertBefore(nullptr, CMenuItem::separator());
    EXPECT_EQ(b->parent, &list);
    EXPECT_TRUE(list.isFirst(a));
    EXPECT_TRUE(list.isLast(d));
    // Moves past either end are refused and report false. After a moves down, the order is b, a,
    // c, d.
    EXPECT_FALSE(list.moveUp(a));
    EXPECT_TRUE(list.moveDown(a));
    EXPECT_EQ(list.at(1), a);
    EXPECT_FALSE(list.moveDown(d));
    // remove() returns the item that followed the removed one, so a caller can move its selection
    // there, and null when the last item went. Only b and c remain.
    EXPECT_EQ(list.remove(a), c);
    EXPECT_EQ(list.remove(d), nullptr);
    EXPECT_EQ(list.size(), 2);
    // take() hands the item to the caller and clears its parent, so it no longer refers to the
    // list it left.
    auto taken = list.take(b);
    EXPECT_EQ(taken->parent, nullptr);
    EXPECT_EQ(list.size(), 1);
}

TEST(MenuBlob, DefaultRoundTripsIdentically)
{
    const CUserMenu m = defaultMenu();
    QByteArray blob;
    ASSERT_TRUE(m.toBlob(&blob));
    // The first bytes: popup "通常ビュー", popup "ファイル" 'F', command 57600 'N' "新規作成".
    const QByteArray start = blobPopup(QStringLiteral("通常ビュー"), 0, QByteArray()).left(2 + 1 + 10)
                             + QByteArray("\x01"
                                          "F",
                                          2)
                             + blobText(QStringLiteral("ファイル"));
    // The expected start is cut after 2 + 1 + 10 bytes: kind and mnemonic, the length byte, and
    // five units of two bytes. This drops the closing byte that blobPopup adds, since children
    // follow at this place in the real blob.
    EXPECT_TRUE(blob.startsWith(start));
    const QString name = QStringLiteral("新規作成");
    // The command takes 13 bytes: four for kind, mnemonic and id, one for the length, and eight
    // for the four units of the name.
    EXPECT_EQ(blob.mid(start.size(), 4 + 1 + 8), blobCommand(57600, 'N', &name));

    auto back = CUserMenu::parseBlob(blob, true);
    ASSERT_NE(back, nullptr);
    // The comparison uses a copy, so m keeps its commands without own texts. The blob stores the
    // displayed name of each command, and reading turns that name into an own text.
    auto expected = std::make_unique<CMenuItemList>(*m.items());
    giveCommandsTheirNames(*expected);
    EXPECT_TRUE(back->sameAs(*expected));

    CUserMenu again;
    again.setItems(std::move(back));
    QByteArray blob2;
    ASSERT_TRUE(again.toBlob(&blob2));
    // Although the commands now carry own texts, saving again yields the same bytes, so repeated
    // loading and saving does not change the stored menu.
    EXPECT_EQ(blob2, blob);
}

TEST(MenuBlob, ReadingOddBlobs)
{
    const QString empty;
    // A popup whose text length is 0 gets an empty own text; a command id
    // that the catalogue lacks keeps an empty text.
    const QByteArray blob =
        blobPopup(empty, 'P', blobCommand(4242, 0, &empty) + QByteArray(1, char(5))) + QByteArray(1, char(4));
    auto list = CUserMenu::parseBlob(blob, true);
    ASSERT_NE(list, nullptr);
    // The byte 2 written by blobPopup closes the popup, so the separator after it belongs to the
    // top level and makes the second item.
    ASSERT_EQ(list->size(), 2);
    EXPECT_EQ(list->at(0)->ownText, QString());
    // Comparing with an empty string is not enough here: an own text that is present but empty
    // differs from having none, which would fall back to another name.
    EXPECT_TRUE(list->at(0)->ownText.has_value());
    ASSERT_EQ(list->at(0)->children()->size(), 2);
    EXPECT_EQ(list->at(0)->children()->at(0)->cmdId, 4242u);
    EXPECT_TRUE(list->at(0)->children()->at(1)->isBarBreak());
    EXPECT_TRUE(list->at(1)->isSeparator());

    // Reading stops at an unknown byte and at a truncated item.
    auto stopped = CUserMenu::parseBlob(QByteArray(1, char(4)) + QByteArray(1, char(9)) + QByteArray(1, char(4)), true);
    // The bytes are 4, 9, 4. The separator before the unknown 9 is kept, and the valid separator
    // behind it is not reached.
    ASSERT_NE(stopped, nullptr);
    EXPECT_EQ(stopped->size(), 1);
    const QString text = QStringLiteral("abc");
    // The text announces three units but only five of its six bytes are left. The whole command is
    // dropped instead of being kept with a shortened text, and the separator before it stays.
    auto truncated = CUserMenu::parseBlob(QByteArray(1, char(4)) + blobCommand(57600, 'N', &text).chopped(1), true);
    ASSERT_NE(truncated, nullptr);
    EXPECT_EQ(truncated->size(), 1);
    // A blob that yields no item gives null, not an empty list. This covers an empty blob and one
    // that begins with a closing byte without a popup.
    EXPECT_EQ(CUserMenu::parseBlob(QByteArray(), true), nullptr);
    EXPECT_EQ(CUserMenu::parseBlob(QByteArray(1, char(2)), true), nullptr);
}

TEST_F(MenuFixture, RegistryRoundTrip)
{
    CUserMenu m = defaultMenu();
    // This text differs from the catalogue name, so it can come back only from the stored blob.
    m.topLevelPopup(0)->children()->at(0)->children()->at(0)->ownText = QStringLiteral("新しく");
    ASSERT_TRUE(m.saveToRegistry());
    EXPECT_EQ(raw(QStringLiteral("menuVersion")).toString(), u"4");
    QByteArray blob;
    ASSERT_TRUE(m.toBlob(&blob));
    EXPECT_EQ(raw(QStringLiteral("menu1.2")).toByteArray(), blob);

    CUserMenu back;
    // The blobs are compared, not the lists, because commands read back have own texts where most
    // of m's commands have none. The stored version is "4", so no question is asked on the way.
    ASSERT_TRUE(back.loadFromRegistry());
    QByteArray blob2;
    ASSERT_TRUE(back.toBlob(&blob2));
    EXPECT_EQ(blob2, blob);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(messages.isEmpty());

    ASSERT_TRUE(CUserMenu::deleteMenuRegistryValue());
    EXPECT_FALSE(raw(QStringLiteral("menu1.2")).isValid());
    CUserMenu none;
    EXPECT_FALSE(none.loadFromRegistry());
    // Both calls report false when nothing is stored, but loadOrDefault() also fills in the
    // default menu, so its result says where the menu came from.
    EXPECT_FALSE(none.loadOrDefault());
    EXPECT_TRUE(none.items()->sameAs(*defaultMenu().items()));
    CUserMenu empty;
    // A menu that has no list yet cannot be saved.
    EXPECT_FALSE(empty.saveToRegistry());
}

// The store marks the items that had a judge (a script's request placed
// them): read again, those take a judge of their own, which refuses while no
// script layer answers for it; the other items and a store without the
// marks read as the user's.
TEST_F(MenuFixture, JudgedItemsStayMarkedInTheStore)
{
    // This judge allows everything. If a judge read back from the store refuses, it must therefore
    // be a different one, not this object.
    struct SAllow : IEffectJudge {
        bool allowEffect(EEffect, const QString &) override { return true; }
    };
    CUserMenu m = defaultMenu();
    // Placed items: a command deep in the first popup, a popup of the main
    // frame's menu with a command in it.
    CMenuItemList *first = m.topLevelPopup(0)->children()->at(0)->children();
    // The returned pointer still belongs to the list; the test only keeps it to set the judge and
    // to share that judge with the other placed items.
    CMenuItem *deep = first->append(CMenuItem::command(57600));
    deep->provenance = std::make_shared<SAllow>();
    CMenuItem *popup = m.items()->at(MenuMainFrame)->children()->append(CMenuItem::popup(QStringLiteral("planted")));
    popup->provenance = deep->provenance;
    // A new popup has no child list until ensureChildren() creates it.
    popup->ensureChildren().append(CMenuItem::command(57603))->provenance = deep->provenance;
    ASSERT_TRUE(m.saveToRegistry());
    // The marks are kept in a value of their own beside the blob, so the format of "menu1.2" is
    // the same with and without them.
    EXPECT_TRUE(raw(QStringLiteral("menu1.2script")).isValid());

    // Collects the texts of all items with a judge, parents before their children, and checks for
    // each that its judge refuses. The walker is a std::function because it has to call itself by
    // name.
    const auto judgedTexts = [](const CUserMenu &menu) {
        QStringList out;
        const std::function<void(const CMenuItemList &)> walk = [&](const CMenuItemList &list) {
            for (const auto &item : list) {
                if (item->provenance) {
                    out << item->displayText();
                    EXPECT_FALSE(item->provenance->allowEffect(EEffect::Network, QString()));
                }
                if (item->children())
                    walk(*item->children());
            }
        };
        walk(*menu.items());
        return out.join(u'|');
    };
    CUserMenu back;
    ASSERT_TRUE(back.loadFromRegistry());
    QByteArray saved, read;
    ASSERT_TRUE(m.toBlob(&saved));
    ASSERT_TRUE(back.toBlob(&read));
    // The judge leaves no trace in the blob itself, so both menus give equal bytes although their
    // judges differ.
    EXPECT_EQ(read, saved);
    // The order follows the walk: the command in the first top-level popup, then the popup in the
    // main frame's menu, then the command 57603 inside it. None of the unmarked default items may
    // appear.
    EXPECT_EQ(judgedTexts(back), QStringLiteral("新規作成|planted|上書き保存"));

    // Saved again without a judge anywhere, the marks go.
    CUserMenu plain = defaultMenu();
    ASSERT_TRUE(plain.saveToRegistry());
    // Saving has to remove the old marks actively. Left in place, they would describe items of a
    // menu that is no longer stored.
    EXPECT_FALSE(raw(QStringLiteral("menu1.2script")).isValid());

    // A store of an older program has no marks.
    ASSERT_TRUE(m.saveToRegistry());
    // The temporary QSettings ends with this statement, so the removal is written before the menu
    // is read.
    QSettings(iniPath, QSettings::IniFormat).remove(QStringLiteral("Settings/menu1.2script"));
    CUserMenu older;
    ASSERT_TRUE(older.loadFromRegistry());
    EXPECT_EQ(judgedTexts(older), QString());

    ASSERT_TRUE(m.saveToRegistry());
    ASSERT_TRUE(CUserMenu::deleteMenuRegistryValue());
    // Deleting the menu must take the marks along, or they would apply to whatever is stored next.
    EXPECT_FALSE(raw(QStringLiteral("menu1.2script")).isValid());
}

TEST_F(MenuFixture, LegacyBlobsStillRead)
{
    // "menu1.1": commands without texts.
    const QByteArray v11 = blobPopup(QStringLiteral("A"), 0, blobCommand(57600, 'N') + QByteArray(1, char(4)))
                           + blobPopup(QStringLiteral("B"), 0, blobCommand(57603, 'S'));
    // No version value is set beside this blob, yet the final check of the test shows that the
    // older forms are read without a question.
    setRaw(QStringLiteral("menu1.1"), v11);
    CUserMenu m;
    ASSERT_TRUE(m.loadFromRegistry());
    ASSERT_EQ(m.items()->size(), 2);
    const CMenuItem *cmd = m.items()->at(0)->children()->at(0);
    EXPECT_EQ(cmd->cmdId, 57600u);
    EXPECT_EQ(cmd->mnemonic, u'N');
    // This form has no text for a command, so none is made up on reading; the displayed name comes
    // from the catalogue.
    EXPECT_FALSE(cmd->ownText.has_value());
    EXPECT_EQ(cmd->displayText(), u"新規作成");

    // Saved again it becomes "menu1.2", which reads back the same.
    ASSERT_TRUE(m.saveToRegistry());
    CUserMenu again;
    ASSERT_TRUE(again.loadFromRegistry());
    QByteArray b1, b2;
    ASSERT_TRUE(m.toBlob(&b1));
    ASSERT_TRUE(again.toBlob(&b2));
    EXPECT_EQ(b1, b2);

    // "menu": the oldest form also lacks the text view's context popup.
    QSettings(iniPath, QSettings::IniFormat).clear();
    setRaw(QStringLiteral("menu"), v11);
    CUserMenu oldest;
    ASSERT_TRUE(oldest.loadFromRegistry());
    // Two popups are stored and three come back. The default popup for the context menu is put in
    // at position 1, which moves "B" to position 2, so the fixed positions keep their meaning.
    ASSERT_EQ(oldest.items()->size(), 3);
    EXPECT_EQ(oldest.items()->at(0)->displayText(), u"A");
    EXPECT_TRUE(oldest.items()->at(1)->sameAs(*defaultMenu().topLevelPopup(1)));
    EXPECT_EQ(oldest.items()->at(2)->displayText(), u"B");
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(MenuFixture, DecliningTheVersionQuestionKeepsTheStoredMenu)
{
    const QString name = QStringLiteral("新規作成");
    const QByteArray stored = blobPopup(QStringLiteral("X"), 0, blobCommand(57600, 'N', &name));
    setRaw(QStringLiteral("menu1.2"), stored);
    // The current version is "4", as the round trip test shows, so "3" brings up the question.
    setRaw(QStringLiteral("menuVersion"), QStringLiteral("3"));

    for (SettingsAnswer a : {SettingsAnswer::No, SettingsAnswer::Cancel}) {
        // Each declined definition is a different one, so each is asked about.
        const QByteArray blob = stored + QByteArray(int(a) + 1, char(4));
        // The number of separators at the end depends on the answer being tried. The two blobs
        // therefore differ, and the memory of the first refusal does not silence the second
        // question.
        setRaw(QStringLiteral("menu1.2"), blob);
        questions.clear();
        answer = a;
        CUserMenu m;
        EXPECT_FALSE(m.loadFromRegistry());
        // A declined read leaves the object without any list; it does not fill in the default by
        // itself.
        EXPECT_FALSE(m.hasList());
        ASSERT_EQ(questions.size(), 1);
        EXPECT_TRUE(
            questions[0].startsWith(QStringLiteral("異なるバージョンのメニュー設定を読み込もうとしています。")));
        EXPECT_EQ(raw(QStringLiteral("menu1.2")).toByteArray(), blob);
        EXPECT_EQ(raw(QStringLiteral("menuVersion")).toString(), u"3");
        // Not asked again in this run about the same definition.
        CUserMenu again;
        // loadOrDefault() goes through the same stored definition, finds it already declined and
        // uses the default menu. The question count stays at 1.
        EXPECT_FALSE(again.loadOrDefault());
        EXPECT_EQ(questions.size(), 1);
        EXPECT_TRUE(again.items()->sameAs(*defaultMenu().items()));
    }

    // Yes reads it; a missing version asks too.
    setRaw(QStringLiteral("menu1.2"), stored);
    // The blob without added separators has not been declined before, so it can be asked about,
    // and the missing version is what causes the question.
    QSettings(iniPath, QSettings::IniFormat).remove(QStringLiteral("Settings/menuVersion"));
    questions.clear();
    answer = SettingsAnswer::Yes;
    CUserMenu m;
    ASSERT_TRUE(m.loadFromRegistry());
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(m.items()->at(0)->displayText(), u"X");
}

TEST_F(MenuFixture, OverlongTextsAreRefusedWithoutTouchingTheStore)
{
    CUserMenu m = defaultMenu();
    ASSERT_TRUE(m.saveToRegistry());
    const QByteArray before = raw(QStringLiteral("menu1.2")).toByteArray();

    CMenuItem *item = m.topLevelPopup(0)->children()->at(0)->children()->at(0);
    // The limit follows from the single length byte in the blob. One unit more would need the
    // count 256, which that byte cannot hold.
    item->ownText = QString(kMenuBlobTextMax, u'あ');
    ASSERT_TRUE(m.saveToRegistry());  // 255 units still fit
    CUserMenu back;
    ASSERT_TRUE(back.loadFromRegistry());
    EXPECT_EQ(back.topLevelPopup(0)->children()->at(0)->children()->at(0)->ownText, item->ownText);
    const QByteArray fits = raw(QStringLiteral("menu1.2")).toByteArray();

    item->ownText = QString(kMenuBlobTextMax + 1, u'あ');
    QByteArray blob;
    QString tooLong;
    // On failure the output blob stays empty and the second argument receives the text that did
    // not fit, which saveToRegistry() then quotes in its message.
    EXPECT_FALSE(m.toBlob(&blob, &tooLong));
    EXPECT_TRUE(blob.isEmpty());
    EXPECT_EQ(tooLong, *item->ownText);
    EXPECT_FALSE(m.saveToRegistry());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(*item->ownText));
    // The check happens before anything is written, so the store still has the last menu that
    // fitted.
    EXPECT_EQ(raw(QStringLiteral("menu1.2")).toByteArray(), fits);
    // Shows that the save with 255 units really changed the store; otherwise the comparison above
    // could hold without any write.
    EXPECT_NE(fits, before);

    // A long popup text is refused the same way.
    messages.clear();
    // The command gets its catalogue name back, so the popup text of 300 units is the only one
    // that is too long.
    item->ownText.reset();
    m.items()->at(3)->ownText = QString(300, u'x');
    EXPECT_FALSE(m.saveToRegistry());
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(raw(QStringLiteral("menu1.2")).toByteArray(), fits);
}

TEST_F(MenuFixture, MenuFileRoundTrip)
{
    const CUserMenu m = defaultMenu();
    const QString file = path("a.mnu");
    ASSERT_TRUE(m.writeMenuFile(file));
    const QByteArray bytes = readBytes(file);
    // FF FE is the byte order mark of UTF-16LE.
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    const QString text = decodeTextAutoCode(bytes);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines[0], u"# Zuno メニュー定義ファイル Ver 1.1");
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("# Created: ")));
    EXPECT_EQ(lines[2], u"");
    EXPECT_EQ(lines[3], u"(");
    // Each level is indented by four spaces. A mnemonic of 0 is written as 0x00 and a printable
    // one in single quotes, while command ids are hexadecimal: 57600 appears as 0xe100.
    EXPECT_EQ(lines[4], u"    (POPUP 0x00 \"通常ビュー\"");
    EXPECT_EQ(lines[5], u"        (POPUP 'F' \"ファイル\"");
    EXPECT_EQ(lines[6], u"            (STRING 'N' 0xe100 \"新規作成\")");
    EXPECT_TRUE(lines.contains(QStringLiteral("            (SEPARATOR)")));
    EXPECT_TRUE(lines.contains(QStringLiteral("            (STRING '\\' 0x837b \"セル下境界線消去\")")))
        << lines.filter(QStringLiteral("0x837b")).join(u'|').toStdString();
    // The file ends with a line break, so the split leaves an empty last element and the closing
    // parenthesis is the one before it.
    EXPECT_EQ(lines[lines.size() - 2], u")");

    CUserMenu back;
    ASSERT_TRUE(back.readMenuFile(file));
    auto expected = std::make_unique<CMenuItemList>(*m.items());
    giveCommandsTheirNames(*expected);
    EXPECT_TRUE(back.items()->sameAs(*expected));
    EXPECT_TRUE(messages.isEmpty());

    // Commands now have their own texts, so built menus show no keys for them.
    app();
    CKeyMapSet keys = CKeyMapSet::withStandardNames();
    keys.resetKeyMapsToDefault(false);
    SMenuBuildHooks hooks;
    hooks.keyTextForCommand = keyTextsFromMap(keys.map(KeyMapInsert));
    QMenu before, after;
    // The fourth argument is false, so key texts are wanted for the popup's own items as well;
    // with true they are left out at this level.
    ASSERT_TRUE(appendPopupItems(m, MenuTextViewContext, &before, false, hooks));
    ASSERT_TRUE(appendPopupItems(back, MenuTextViewContext, &after, false, hooks));
    EXPECT_EQ(before.actions()[3]->text(), u"ペースト(&P)\tCtrl+V");
    EXPECT_EQ(after.actions()[3]->text(), u"ペースト(&P)");

    const QString file2 = path("b.mnu");
    ASSERT_TRUE(back.writeMenuFile(file2));
    // The first two lines are skipped because the second holds the creation time, which may differ
    // between the two files.
    EXPECT_EQ(decodeTextAutoCode(readBytes(file2)).split(QStringLiteral("\r\n")).mid(2), lines.mid(2));
}

TEST_F(MenuFixture, MenuFileTextsAndSpecialItems)
{
    CUserMenu m;
    auto list = std::make_unique<CMenuItemList>();
    CMenuItem *p = list->append(CMenuItem::popup(QStringLiteral("a\\b \"q\" &c"), u'q'));
    // In the file a quote, a backslash and a tab inside a text each get a backslash in front,
    // while an ampersand stays as it is. The mnemonic 0x7f is not printable and is therefore
    // written as a number.
    p->ensureChildren().append(CMenuItem::command(57603, 0x7f))->ownText = QStringLiteral("tab\there \\\"");
    p->ensureChildren().append(std::make_unique<CMenuItem>(MenuItemBarBreak, 0, 0));
    // An apostrophe as mnemonic is written without an escape, as three apostrophes in a row, and
    // must be read back that way.
    p->ensureChildren().append(CMenuItem::command(57600, u'\''));
    list->append(CMenuItem::popup(QString()));  // a popup without children
    m.setItems(std::move(list));
    const QString text = m.menuFileText();
    EXPECT_TRUE(text.contains(QStringLiteral("    (POPUP 'q' \"a\\\\b \\\"q\\\" &c\"\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("        (STRING 0x7f 0xe103 \"tab\\\there \\\\\\\"\")\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("        (MENUBARBREAK)\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("        (STRING ''' 0xe100 \"新規作成\")\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("    (POPUP 0x00 \"\"\r\n    )\r\n")));

    CUserMenu back;
    ASSERT_TRUE(back.readMenuFileText(text));
    giveCommandsTheirNames(*m.items());
    QByteArray saved, read;
    ASSERT_TRUE(m.toBlob(&saved));
    ASSERT_TRUE(back.toBlob(&read));
    EXPECT_EQ(read, saved);
    // With a creation line like the one in kHeader11 the header takes 27 + 30 + 2 = 59 units, so
    // position 60 is just behind the first "(". This keeps the creation time out of the
    // comparison.
    EXPECT_EQ(back.menuFileText().mid(60), m.menuFileText().mid(60));
}

TEST_F(MenuFixture, MenuFileSyntax)
{
    // A null ownText means that the command must have no text of its own; an empty string means
    // that it must have an empty one. A command given by name takes the first form, one given by
    // number the second, even when its text equals the catalogue name.
    struct Case {
        const char16_t *body;
        const char16_t *first;
        quint32 id;
        const char16_t *ownText;
    };
    // Each body holds one popup whose first child is checked.
    const Case cases[] = {
        {u"(\n(POPUP 'a' P\n(STRING 'S' 上書き保存)\n)\n)\n", u"上書き保存", 57603, nullptr},
        {u"(\n(POPUP 'a' P\n(STRING 'S' \"上書き保存\")\n)\n)\n", u"上書き保存", 57603, nullptr},
        {u"(\n(POPUP 'a' P\n(STRING 'S' 0x8203)\n)\n)\n", u"", 33283, u""},
        {u"(\n(POPUP 'a' P\n(STRING 'S' 0X8203 foo bar  baz)\n)\n)\n", u"foo bar baz", 33283, u"foo bar baz"},
        {u"(\n(POPUP 'a' P\n(STRING 'S' 0xe103 \"上書き保存\")\n)\n)\n", u"上書き保存", 57603, u"上書き保存"},
        {u"# comment\n; comment\n/ comment\n\n(\n  (POPUP 0x41 \"P Q\"  // trailing\n"
         u"    (STRING 0x00 0xe100 \"http://x\")\n  )\n)\n",
         u"http://x",
         57600,
         u"http://x"},
        {u"(\n(POPUP 'a' P\n(STRING 'S' 0x1 \"x\")))\n", u"x", 1, u"x"},
    };
    // The cases also show that unquoted words are joined with single spaces, so "foo bar  baz"
    // loses one. After a quoted text, ")))" on the same line closes the command, the popup and the
    // whole definition.
    for (const Case &c : cases) {
        const QString body = QString::fromUtf16(c.body);
        messages.clear();
        CUserMenu m;
        ASSERT_TRUE(m.readMenuFileText(kHeader11 + body)) << body.toStdString() << messages.join(u'|').toStdString();
        ASSERT_EQ(m.items()->size(), 1) << body.toStdString();
        const CMenuItem *item = m.items()->at(0)->children()->at(0);
        EXPECT_EQ(item->displayText(), QString::fromUtf16(c.first)) << body.toStdString();
        EXPECT_EQ(item->cmdId, c.id) << body.toStdString();
        // The product is 'S' for all cases but the one with id 57600, whose mnemonic is written as
        // 0x00 and must read as 0.
        EXPECT_EQ(item->mnemonic, u'S' * (c.id != 57600 ? 1 : 0)) << body.toStdString();
        if (c.ownText)
            EXPECT_EQ(item->ownText, QString::fromUtf16(c.ownText)) << body.toStdString();
        else
            EXPECT_FALSE(item->ownText.has_value()) << body.toStdString();
        EXPECT_TRUE(messages.isEmpty());
    }
}

TEST_F(MenuFixture, MenuFileErrorsLeaveTheDefinition)
{
    const QString bad = QStringLiteral("ファイルの内容が不正です。");
    struct Case {
        QString text;
        QString message;
    };
    // Several rows differ from a valid text by one detail. A space between the closing quote and
    // ")" is refused, and so is a missing last parenthesis. An unquoted word swallows the
    // parentheses that follow it, so "x)))" closes only the command and leaves the word "x))".
    const Case cases[] = {
        {QStringLiteral("# Zuno menu file Ver 1.1\r\n(\r\n)\r\n"),
         QStringLiteral("Zunoのメニュー定義ファイルではありません。")},
        {QStringLiteral("# Zuno メニュー定義ファイル Ver 1.2\r\n(\r\n)\r\n"),
         QStringLiteral("バージョン番号が不正です。")},
        {kHeader11 + QStringLiteral("(\n(POPUP 'a' P\n(STRING 'S' 存在しない)\n)\n)\n"),
         QStringLiteral("'存在しない' は不正なコマンド文字列です。")},
        {kHeader11 + QStringLiteral("(\n(POPUP 'a' P\n(STRING 'S')\n)\n)\n"),
         QStringLiteral("'' は不正なコマンド文字列です。")},
        {kHeader11 + QStringLiteral("(\n(POPUP 'a' P\n(STRING 'S' 0x1 \"x\" )\n)\n)\n"), bad},
        {kHeader11 + QStringLiteral("(\n(POPUP 'a' P\n(STRING 'S' 0x1 \"x\")\n)\n"), bad},
        {kHeader11 + QStringLiteral("(\n(POPUP 'a' )\n)\n"), bad},
        {kHeader11 + QStringLiteral("(\n(FOO)\n)\n"), bad},
        {kHeader11 + QStringLiteral("(\n(POPUP 'a' P\n(STRING 'S' 0x1 x)))\n"), bad},     // the word is "x))"
        {kHeader11 + QStringLiteral("(\n(POPUP 'a' P (STRING 'S' 0x1 \"x\")))\n"), bad},  // "(" is no word
        {kHeader11 + QStringLiteral("(\n(SEPARATOR x)\n)\n"), bad},
        {kHeader11 + QStringLiteral("(STRING 'S' 0x1 x)\n"), bad},
        {kHeader11, bad},
    };
    for (const Case &c : cases) {
        messages.clear();
        // Each case starts from a full default menu, so a reader that replaced the list before it
        // met the error would be noticed.
        CUserMenu m = defaultMenu();
        EXPECT_FALSE(m.readMenuFileText(c.text)) << c.text.toStdString();
        // The whole list is compared, so exactly one message may appear for each failure.
        EXPECT_EQ(messages, QStringList(c.message)) << c.text.toStdString();
        EXPECT_TRUE(m.items()->sameAs(*defaultMenu().items()));
    }
    // A text too long for the stored form is refused when read.
    messages.clear();
    CUserMenu m = defaultMenu();
    // 256 units are one more than the blob can store. Refusing them here keeps a menu from being
    // read that could not be saved later.
    EXPECT_FALSE(m.readMenuFileText(
        kHeader11 + QStringLiteral("(\n(POPUP 'a' P\n(STRING 'S' 0x1 \"%1\")\n)\n)\n").arg(QString(256, u'x'))));
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(m.items()->sameAs(*defaultMenu().items()));
    messages.clear();
    EXPECT_FALSE(m.readMenuFile(path("missing.mnu")));
    EXPECT_EQ(messages, QStringList(QStringLiteral("can't open '%1'").arg(path("missing.mnu"))));
}

TEST_F(MenuFixture, Version10FileGainsTheContextPopup)
{
    CUserMenu m;
    ASSERT_TRUE(m.readMenuFileText(QStringLiteral("# Zuno メニュー定義ファイル Ver 1.0\r\n(\r\n"
                                                  "(POPUP 0x00 \"A\"\r\n)\r\n(POPUP 0x00 \"B\"\r\n)\r\n)\r\n")));
    // The file defines only "A" and "B". As with the oldest stored form, the default context popup
    // is inserted between them so that later positions match.
    ASSERT_EQ(m.items()->size(), 3);
    EXPECT_EQ(m.items()->at(1)->displayText(), u"通常ビュー右ボタン");
    EXPECT_TRUE(m.items()->at(1)->sameAs(*defaultMenu().topLevelPopup(1)));
    EXPECT_EQ(m.items()->at(2)->displayText(), u"B");
}

TEST_F(MenuFixture, SettingsSection)
{
    const QString stg = path("zuno.stg");
    const QString before = QStringLiteral("[GlobalSettings]\r\nfoo=1\r\n");
    writeBytes(stg, QByteArray("\xFF\xFE") + encodeUtf16le(before));
    CUserMenu m = defaultMenu();
    // The section is added at the end of an existing file; the check below shows that the earlier
    // bytes, with their single byte order mark, are unchanged.
    ASSERT_TRUE(m.appendToFile(stg));
    // Something else may follow the section.
    QByteArray bytes = readBytes(stg);
    ASSERT_TRUE(bytes.startsWith(QByteArray("\xFF\xFE") + encodeUtf16le(before)));
    // The reader must stop where the menu definition closes and not take the next section for a
    // part of it.
    bytes += encodeUtf16le(QStringLiteral("\r\n[keySettings Insert]\r\nCtrl+A = 32798\r\n"));
    writeBytes(stg, bytes);
    // In a settings file the section name and a bare version line stand in place of the header
    // comments. The definition after them looks as it does in a menu file.
    EXPECT_TRUE(decodeTextAutoCode(bytes).contains(
        QStringLiteral("\r\n[menuSettings]\r\n1.1\r\n(\r\n    (POPUP 0x00 \"通常ビュー\"")));

    CUserMenu back;
    ASSERT_TRUE(back.readFromFile(stg));
    auto expected = std::make_unique<CMenuItemList>(*m.items());
    giveCommandsTheirNames(*expected);
    EXPECT_TRUE(back.items()->sameAs(*expected));
    EXPECT_TRUE(messages.isEmpty());

    const QString other = path("other.stg");
    writeBytes(other, QByteArray("\xFF\xFE") + encodeUtf16le(before));
    // A file without the section makes the read fail but gives no message, since a settings file
    // need not contain a menu.
    EXPECT_FALSE(back.readFromFile(other));
    EXPECT_TRUE(messages.isEmpty());

    writeBytes(other, QByteArray("\xFF\xFE") + encodeUtf16le(QStringLiteral("[menuSettings]\r\n2.0\r\n(\r\n)\r\n")));
    EXPECT_FALSE(back.readFromFile(other));
    // A section with an unknown version is reported, unlike a missing one, and the menu read
    // earlier stays in place.
    EXPECT_EQ(messages, QStringList(QStringLiteral("メニューカスタマイズファイル：バージョン番号が不正です。")));
    EXPECT_TRUE(back.items()->sameAs(*expected));
}

TEST(MenuBuild, DefaultMenuBarWithMnemonicsAndKeys)
{
    app();
    const CUserMenu m = defaultMenu();
    CKeyMapSet keys = CKeyMapSet::withStandardNames();
    keys.resetKeyMapsToDefault(false);
    QList<quint16> triggered;
    int created = 0;
    SMenuBuildHooks hooks;
    // The hooks decide what an action shows and does: the first gives the key text for a command,
    // dispatch runs when an action is triggered, and actionCreated reports new actions. The
    // lambdas refer to local variables, so those must live as long as the actions can be
    // triggered.
    hooks.keyTextForCommand = keyTextsFromMap(keys.map(KeyMapInsert));
    hooks.dispatch = [&](quint16 cmd) { triggered << cmd; };
    hooks.actionCreated = [&](QAction *, quint16) { ++created; };

    QMenuBar bar;
    ASSERT_TRUE(appendPopupItems(m, MenuTextView, &bar, false, hooks));
    const QList<QAction *> tops = bar.actions();
    QStringList titles;
    for (QAction *a : tops)
        titles << a->text();
    EXPECT_EQ(titles.join(u' '),
              u"ファイル(&F) 編集(&E) 検索(&K) 文書比較(&D) 表示(&V) ウィンドウ(&W) ツール(&T) "
              u"スクリプト(&X) 設定(&S) その他(&O)");

    QMenu *file = tops[0]->menu();
    ASSERT_NE(file, nullptr);
    const QList<QAction *> fa = file->actions();
    // The key text follows a tab, which Qt menus show in the shortcut column. The mnemonic stands
    // before the dots, as in the label tests.
    EXPECT_EQ(fa[0]->text(), u"新規作成(&N)\tCtrl+N");
    EXPECT_EQ(fa[1]->text(), u"開く(&O)...\tCtrl+O");
    EXPECT_EQ(fa[2]->text(), u"閉じる(&C)\tCtrl+W");
    EXPECT_EQ(fa[4]->text(), u"名前を付けて保存(&A)...\tShift+Ctrl+S");
    EXPECT_EQ(fa[6]->text(), u"すべて保存・終了(&Z)");
    EXPECT_EQ(fa[10]->text(), u"再ロード(&R)");
    // A submenu is an action whose menu() is set; its own text carries no key.
    ASSERT_NE(fa[10]->menu(), nullptr);
    EXPECT_EQ(fa[10]->menu()->actions().size(), 9);
    EXPECT_TRUE(fa[11]->isSeparator());
    // The command id can be read back from the action, which is how toolsItem finds an entry below
    // without knowing its position.
    EXPECT_EQ(menuActionCommand(fa[1]), 57601);

    QMenu *edit = tops[1]->menu();
    EXPECT_EQ(edit->actions()[0]->text(), u"&Undo -  元に戻す\tCtrl+Z");
    EXPECT_EQ(tops[2]->menu()->actions()[9]->text(), u"置換(&R)...\tF4");
    EXPECT_EQ(tops[6]->menu()->actions()[5]->text(), u"直前読み文字入力\tAlt+F12");
    EXPECT_EQ(tops[8]->menu()->actions()[1]->text(), u"カラー設定(&C)...\tF8");
    // Items whose menu text is not the command's catalogue name.
    auto toolsItem = [&](quint16 cmd) {
        // The part after the tab is cut off, so the comparison does not depend on the assigned
        // keys. A command that is not found gives an empty string and fails the check.
        for (QAction *a : tops[6]->menu()->actions())
            if (menuActionCommand(a) == cmd)
                return a->text().section(u'\t', 0, 0);
        return QString();
    };
    EXPECT_EQ(toolsItem(32830), u"ﾚｺｰﾄﾞ追加(&U)");
    EXPECT_EQ(toolsItem(33244), u"暗号化(&[)...");
    EXPECT_EQ(toolsItem(33245), u"復号化(&])...");

    fa[1]->trigger();
    edit->actions()[0]->trigger();
    // Triggering must pass the command ids to dispatch in the order of the clicks, and for the
    // chosen commands only.
    EXPECT_EQ(triggered, QList<quint16>({57601, 57643}));
    // The bar itself has ten entries, so a count above 300 shows that the hook also runs for items
    // inside the menus.
    EXPECT_GT(created, 300);
}

TEST(MenuBuild, ContextMenusOwnTextsAndFailures)
{
    app();
    CUserMenu m = defaultMenu();
    CKeyMapSet keys = CKeyMapSet::withStandardNames();
    keys.resetKeyMapsToDefault(false);
    SMenuBuildHooks hooks;
    hooks.keyTextForCommand = keyTextsFromMap(keys.map(KeyMapInsert));

    QMenu context;
    ASSERT_TRUE(appendPopupItems(m, MenuTextViewContext, &context, true, hooks));
    const QList<QAction *> ca = context.actions();
    EXPECT_EQ(ca[0]->text(), u"Undo -  元に戻す(&u)");  // no keys asked for
    ASSERT_NE(ca[6]->menu(), nullptr);                  // "文字変換", keys shown inside
    EXPECT_EQ(ca[6]->text(), u"文字変換(&X)");
    EXPECT_EQ(ca[6]->menu()->actions()[0]->text(), u"タブ → 半角スペース(&S)");

    QMenu withKeys;
    ASSERT_TRUE(appendPopupItems(m, MenuTextViewContext, &withKeys, false, hooks));
    EXPECT_EQ(withKeys.actions()[3]->text(), u"ペースト(&P)\tCtrl+V");

    // An item with its own text never shows a key, even one equal to its name.
    m.topLevelPopup(MenuTextViewContext)->children()->at(3)->ownText = QStringLiteral("ペースト");
    QMenu own;
    ASSERT_TRUE(appendPopupItems(m, MenuTextViewContext, &own, false, hooks));
    EXPECT_EQ(own.actions()[3]->text(), u"ペースト(&P)");

    // Menu-bar breaks become separators; a popup without children is an empty submenu.
    CUserMenu small;
    auto list = std::make_unique<CMenuItemList>();
    CMenuItem *top = list->append(CMenuItem::popup(QStringLiteral("top")));
    top->ensureChildren().append(std::make_unique<CMenuItem>(MenuItemBarBreak, 0, 0));
    top->ensureChildren().append(CMenuItem::popup(QStringLiteral("最近のファイル"), u'1'));
    // The catalogue has no name for 4242, so the label consists of the mnemonic alone, "(&Q)".
    top->ensureChildren().append(CMenuItem::command(4242, u'Q'));
    list->append(CMenuItem::popup(QStringLiteral("empty")));
    list->append(CMenuItem::command(57600));
    small.setItems(std::move(list));
    QMenu menu;
    ASSERT_TRUE(appendPopupItems(small, 0, &menu, false, hooks));
    ASSERT_EQ(menu.actions().size(), 3);
    EXPECT_TRUE(menu.actions()[0]->isSeparator());
    EXPECT_EQ(menu.actions()[1]->text(), u"最近のファイル(&1)");
    ASSERT_NE(menu.actions()[1]->menu(), nullptr);
    EXPECT_TRUE(menu.actions()[1]->menu()->actions().isEmpty());
    EXPECT_EQ(menu.actions()[2]->text(), u"(&Q)");

    QMenu none;
    EXPECT_FALSE(appendPopupItems(small, 1, &none, false, hooks));  // popup without children
    EXPECT_FALSE(appendPopupItems(small, 2, &none, false, hooks));  // not a popup
    EXPECT_FALSE(appendPopupItems(small, 3, &none, false, hooks));  // out of range
    // A menu without any list is handled like a position that does not exist. After all four
    // failures the target must still be empty, so nothing is added before the popup is known to be
    // usable.
    EXPECT_FALSE(appendPopupItems(CUserMenu(), 0, &none, false, hooks));
    EXPECT_TRUE(none.actions().isEmpty());
}

TEST_F(MenuFixture, FileButtonsChooseThenWriteOrRead)
{
    QString answerPath = path("menu");
    // The chooser captures answerPath by reference, so the test can change the answer later
    // without installing a new one. Its save flag tells which of the two dialogs is asking.
    setFileChooser([&](QWidget *, const QString &title, const QString &, const QString &, bool save) {
        EXPECT_EQ(title, save ? u"メニュー定義をファイルに保存" : u"メニュー定義をファイルから読み込み");
        return answerPath;
    });
    const CUserMenu m = defaultMenu();
    ASSERT_TRUE(saveMenuFileDialog(nullptr, m));
    // The chosen name was "menu"; the extension is added when saving. Loading gets the same bare
    // name and must find "menu.mnu" too.
    EXPECT_TRUE(QFile::exists(path("menu.mnu")));
    CUserMenu back;
    ASSERT_TRUE(loadMenuFileDialog(nullptr, back));
    EXPECT_EQ(back.items()->size(), MenuPopupCount);
    // An empty path stands for a cancelled dialog, and loading then reports false.
    answerPath.clear();
    EXPECT_FALSE(loadMenuFileDialog(nullptr, back));
    // The chooser refers to variables of this test, so it must be removed before they go out of
    // scope.
    setFileChooser(nullptr);
}

TEST(MenuBuild, MemberAppendUsesTheDefaultHooks)
{
    app();
    CKeyMapSet keys = CKeyMapSet::withStandardNames();
    keys.resetKeyMapsToDefault(false);
    quint16 last = 0;
    SMenuBuildHooks hooks;
    hooks.keyTextForCommand = keyTextsFromMap(keys.map(KeyMapVicmd));
    hooks.dispatch = [&](quint16 cmd) { last = cmd; };
    // The member function takes no hooks and uses these shared ones. They refer to last, so they
    // are reset at the end of the test.
    setDefaultMenuBuildHooks(hooks);
    const CUserMenu m = defaultMenu();
    QMenu menu;
    ASSERT_TRUE(m.appendPopupItems(MenuBinaryView, &menu));
    QMenu *search = menu.actions()[2]->menu();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->actions()[0]->text(), u"検索(&F)...");  // no key in "Vicmd": Ctrl+F pages there
    search->actions()[0]->trigger();
    EXPECT_EQ(last, 32797);
    // 99 is no valid position, and the member function reports that in the same way as the free
    // one.
    EXPECT_FALSE(m.appendPopupItems(99, &menu));
    setDefaultMenuBuildHooks({});
}

TEST_F(MenuFixture, DamagedInputNeverBreaksTheReaders)
{
    // Blobs and menu files with flipped, dropped and cut bytes either read or
    // fail cleanly; a failed file read leaves the definition as it was.
    const CUserMenu m = defaultMenu();
    QByteArray blob;
    ASSERT_TRUE(m.toBlob(&blob));
    const QString text = m.menuFileText();
    // The seed is fixed, so every run tries the same damaged inputs and a failure can be repeated.
    quint32 seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The low eight bits are dropped because in this kind of generator they repeat after short
        // cycles; the lowest one merely alternates. The 24 bits left are enough to reach positions
        // throughout the blob and the text.
        return (seed >> 8) & 0xffffff;
    };
    for (int round = 0; round < 300; ++round) {
        // The + 1 lets the cut keep anything from nothing to the whole blob.
        QByteArray b = blob.left(qsizetype(next() % (blob.size() + 1)));
        // The test for an empty array also keeps the modulo below from dividing by zero.
        for (int i = 0; i < 4 && !b.isEmpty(); ++i)
            b[qsizetype(next() % b.size())] = char(next() & 0xff);
        // Even rounds read the bytes with true and odd rounds with false, so both ways of reading
        // get damaged input.
        auto list = CUserMenu::parseBlob(b, round % 2 == 0);
        // Writing the list out again walks every item, which would reveal a half-built one. The
        // result is not checked, because any outcome is acceptable as long as the call returns.
        if (list) {
            CUserMenu holder;
            holder.setItems(std::move(list));
            QByteArray again;
            holder.toBlob(&again);
        }

        QString t = text.left(qsizetype(next() % (text.size() + 1)));
        for (int i = 0; i < 4 && !t.isEmpty(); ++i) {
            // The characters are those that matter to the syntax, so a change is likely to disturb
            // parentheses, quotes, escapes or numbers and not just a letter in a text.
            const char16_t pick[] = {u'(', u')', u'"', u'\\', u'\'', u' ', u'\n', u'x', u'0'};
            t[qsizetype(next() % t.size())] = QChar(pick[next() % std::size(pick)]);
        }
        CUserMenu target = defaultMenu();
        if (!target.readMenuFileText(t)) {
            // A read that succeeds may give any menu, so only the failed ones are compared with
            // the default.
            EXPECT_TRUE(target.items()->sameAs(*m.items()));
        }
    }
}
