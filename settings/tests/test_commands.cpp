// Command catalogue and key-name table.
#include "settings/cmdcatalog.h"
#include "settings/cmdids.h"
#include "settings/ui/cmdcatalog_tree.h"

#include <QApplication>
#include <QFile>
#include <QSet>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Built on the first call and kept until the process ends. The arguments are static because
// QApplication refers to them for as long as it lives.
QApplication *app()
{
    static int argc = 1;
    static char name[] = "test_commands";
    static char *argv[] = {name, nullptr};
    static QApplication *a = new QApplication(argc, argv);
    return a;
}

}  // namespace

// Pins the order and size of the categories. Code elsewhere in these tests addresses commands by
// category and index, so a category inserted or moved shifts those numbers too.
TEST(CommandCatalogue, CategoriesInOrderWithTheirSizes)
{
    const struct {
        const char16_t *name;
        int count;
    } expected[] = {
        {u"ファイル系", 49},
        {u"カーソル移動系", 41},
        {u"選択・クリップボード系", 35},
        {u"挿入系", 30},
        {u"削除系", 8},
        {u"変換系", 32},
        {u"その他の編集", 27},
        {u"検索系", 27},
        {u"表示系", 38},
        {u"ツール", 31},
        {u"ウィンドウ", 22},
        {u"HTML関係", 1},
        {u"マクロ・スクリプト", 36},
        {u"exモード関係", 11},
        {u"プロジェクトビュー", 24},
        {u"ディレクトリビュー", 11},
        {u"アウトラインバー", 10},
        {u"MDI Tabs", 18},
        {u"その他", 35},
    };
    const auto cats = builtinCommandCatalogue();
    // The loop indexes the expected table by the catalogue's size, so a longer catalogue must stop
    // here before it reads past the end.
    ASSERT_EQ(cats.size(), std::size(expected));
    int total = 0;
    for (size_t i = 0; i < cats.size(); ++i) {
        EXPECT_EQ(cats[i].nameText(), QString::fromUtf16(expected[i].name)) << i;
        EXPECT_EQ(cats[i].count, expected[i].count) << i;
        // The raw table ends at an entry with id 0 right after the last command.
        EXPECT_EQ(cats[i].entries[cats[i].count].id, 0u);
        // The range covers exactly the counted commands, so an id of 0 inside it would mean that
        // the end marker came too early.
        for (const SCommandEntry &e : cats[i].commands()) {
            EXPECT_NE(e.id, 0u);
            EXPECT_FALSE(e.nameText().isEmpty());
        }
        total += cats[i].count;
    }
    // The sum of the sizes above. The command tree test expects the same number of leaves, so both
    // change together when a command is added.
    EXPECT_EQ(total, 486);
}

// Index 48 is the last of the 49 commands in the first category, and 34 the last of the 35 in
// category 18. Names with "&" and "&amp;" must come through literally, neither decoded nor treated
// as a menu shortcut.
TEST(CommandCatalogue, SpotChecksOfEntries)
{
    const auto cats = builtinCommandCatalogue();
    // First, last and awkward names of a few categories.
    EXPECT_EQ(cats[0].entries[0].id, 57600u);
    EXPECT_EQ(cats[0].entries[0].nameText(), u"新規作成");
    EXPECT_EQ(cats[0].entries[48].id, 33351u);
    EXPECT_EQ(cats[3].entries[10].nameText(), u"& 記号 \"&amp;\"");
    EXPECT_EQ(cats[3].entries[13].id, 32919u);
    EXPECT_EQ(cats[3].entries[13].nameText(), u"ダブルクォート \"&quot;\"");
    EXPECT_EQ(cats[5].entries[14].nameText(), u"< > ＆ → ＆lt; ＆gt; ＆amp;");
    EXPECT_EQ(cats[6].entries[0].nameText(), u"Undo -  元に戻す");
    EXPECT_EQ(cats[18].entries[34].id, 33386u);
    EXPECT_EQ(cats[18].entries[34].nameText(), u"指定ビルドに自動更新");
}

// Every row of the built-in catalogue against the table as it is written
// down (golden/command_catalogue.tsv), and the names of the commands outside
// it: the name the command history shows for each.
TEST(CommandCatalogue, EveryRowAndEveryNameOutsideIt)
{
    QFile f(QStringLiteral(ZN_SOURCE_DIR "/settings/tests/golden/command_catalogue.tsv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Rows that start with "-" and a tab name commands outside the catalogue; the remaining rows
    // are the catalogue itself, in its order.
    QStringList catalogue, outside;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(u'\n')) {
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        (line.startsWith(QStringLiteral("-\t")) ? outside : catalogue) << line;
    }
    QStringList built;
    for (const SCommandCategory &cat : builtinCommandCatalogue())
        for (const SCommandEntry &e : cat.commands())
            built << QStringLiteral("%1\t%2\t%3").arg(cat.nameText()).arg(e.id).arg(e.nameText());
    // Comparing the joined texts checks the order and the number of rows as well as each row, and
    // a failure prints the text that differs.
    EXPECT_EQ(built.join(u'\n').toStdString(), catalogue.join(u'\n').toStdString());

    // Without this a golden file that lost its "-" rows would let the loop below pass with nothing
    // checked.
    ASSERT_FALSE(outside.isEmpty());
    for (const QString &line : outside) {
        const QStringList cols = line.split(u'\t');
        // The columns are read by index right after, so a malformed row has to end the test first.
        ASSERT_EQ(cols.size(), 3) << line.toStdString();
        const quint32 id = cols[1].toUInt();
        SCOPED_TRACE(line.toStdString());
        // Outside the catalogue: no dialog lists it, no file names it by it.
        EXPECT_EQ(findCommandById(id), nullptr);
        EXPECT_TRUE(commandNameFromId(id).isNull());
        EXPECT_NE(std::find(std::begin(kCommandIdsOutsideCatalogue), std::end(kCommandIdsOutsideCatalogue), int(id)),
                  std::end(kCommandIdsOutsideCatalogue));
        EXPECT_EQ(commandDisplayName(id), cols[2]);
        // The bits above the low 16 are ignored, so an id with 0x10000 set gets the same name.
        EXPECT_EQ(commandDisplayName(0x10000 | id), cols[2]);
    }
    // The loop proves that each golden row has its name in the program. Equal sizes add the other
    // direction, so a name put in the program without a golden row fails.
    EXPECT_EQ(int(commandNamesOutsideCatalogue().size()), int(outside.size()));
    // A catalogue command by its catalogue name; a dynamic menu's entries
    // by the name of the block's first; an unknown id by none.
    EXPECT_EQ(commandDisplayName(33365), QStringLiteral("選択範囲をインデント"));
    // This id occurs twice in the catalogue under different names, and the first one is shown.
    EXPECT_EQ(commandDisplayName(33058), QStringLiteral("再ロード（UTF-16 LE）"));
    EXPECT_EQ(commandDisplayName(33410), QStringLiteral("最近のセッション"));
    EXPECT_EQ(commandDisplayName(33045), QStringLiteral("MRU directory"));
    EXPECT_EQ(commandDisplayName(33120), QStringLiteral("Open from MRU directory"));
    EXPECT_EQ(commandDisplayName(33633), QStringLiteral("お気に入りのディレクトリ"));
    EXPECT_EQ(commandDisplayName(33427), QStringLiteral("最新のファイル"));
    EXPECT_TRUE(commandDisplayName(33395).isNull());  // its block's first has no row either
    EXPECT_TRUE(commandDisplayName(33079).isNull());
    EXPECT_TRUE(commandDisplayName(1).isNull());
}

// An id can stand in several categories. The lookup returns the first in catalogue order and
// reports that category's index, so reordering the categories can change the name a command is
// given.
TEST(CommandCatalogue, LookupsTakeTheFirstOccurrence)
{
    struct Case {
        quint32 id;
        const char16_t *name;
        int category;
    };
    const Case cases[] = {
        {33058, u"再ロード（UTF-16 LE）", 0},  // also "再ロード（Unicode）" later
        {33059, u"再ロード（UTF-8）", 0},
        {33063, u"BOX選択モード", 2},  // also in "ツール"
        {1005, u"置換...", 7},
        {33134, u"BackSpace", 4},
        {0x10000 | 57600, u"新規作成", 0},  // only the low 16 bits count
    };
    for (const Case &c : cases) {
        // Neither a hit nor a miss yields -2, so a lookup that forgets to set the category is
        // noticed.
        int cat = -2;
        const SCommandEntry *e = findCommandById(c.id, &cat);
        ASSERT_NE(e, nullptr) << c.id;
        EXPECT_EQ(e->nameText(), QString::fromUtf16(c.name)) << c.id;
        EXPECT_EQ(cat, c.category) << c.id;
        EXPECT_EQ(commandNameFromId(c.id), QString::fromUtf16(c.name));
    }
    // Starts at a valid index to show that a miss overwrites it with -1 rather than leaving the
    // old value.
    int cat = 5;
    EXPECT_EQ(findCommandById(4242, &cat), nullptr);
    EXPECT_EQ(cat, -1);
    EXPECT_TRUE(commandNameFromId(4242).isNull());
    // 0 is the id of the entry that ends each category's table, so the lookup must not take that
    // entry for a command.
    EXPECT_TRUE(commandNameFromId(0).isNull());
}

// Some names belong to two commands, and a name then stands for the earlier one. Whoever stores
// commands by name therefore gets the first command back, not the second.
TEST(CommandCatalogue, NameLookupIsExactAndFirstWins)
{
    struct Case {
        const char16_t *name;
        quint32 id;
    };
    const Case found[] = {
        {u"閉じる", 57602},            // not 33073 of "アウトラインバー"
        {u"BackSpace", 33134},         // not 33166 of "exモード関係"
        {u"アウトプットバー", 33217},  // not 32812
        {u"上書き保存", 57603},
        {u"& 記号 \"&amp;\"", 32920},
    };
    for (const Case &c : found) {
        const SCommandEntry *e = findCommandByName(QString::fromUtf16(c.name));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->id, c.id);
    }
    // Case, blanks before or after and a mere prefix must all fail to match, and so must the empty
    // text.
    for (const char16_t *miss : {u"backspace", u"BackSpace ", u" 閉じる", u"", u"閉じ"})
        EXPECT_EQ(findCommandByName(QString::fromUtf16(miss)), nullptr) << QString::fromUtf16(miss).toStdString();
}

TEST(KeyNameTable, GroupsAndRows)
{
    const auto groups = keyNameTable();
    ASSERT_EQ(groups.size(), 6u);
    const int sizes[] = {12, 15, 26, 10, 32, 15};
    int total = 0;
    // Collects the names of all groups in one set. A duplicate would make it smaller than the
    // total of 110, and then a lookup by name could not tell the two keys apart.
    QSet<QString> names;
    for (size_t i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(groups[i].count, sizes[i]);
        // Each group's rows end with a code of 0 just after the counted ones.
        EXPECT_EQ(groups[i].rows[groups[i].count].code, 0);
        for (const SKeyName &k : groups[i].keys())
            names.insert(k.nameText());
        total += groups[i].count;
    }
    EXPECT_EQ(total, 110);
    EXPECT_EQ(names.size(), 110);  // every name is unique
    EXPECT_EQ(groups[4].nameText(), u"記号");
}

// A code has a meaning only together with the virtual flag: 123 is F12 as a virtual key and "{" as
// a character, and 96 is TK_0 or "`". Each case goes from the name to the key and back to the same
// name.
TEST(KeyNameTable, Lookups)
{
    struct Case {
        const char16_t *name;
        bool isVirtual;
        quint16 code;
    };
    const Case cases[] = {
        {u"F1", true, 112}, {u"F12", true, 123}, {u"BackSpace", true, 8}, {u"Right", true, 39}, {u"A", true, 65},
        {u"0", true, 48},   {u"!", false, 33},   {u"\"", false, 34},      {u"{", false, 123},   {u"~", false, 126},
        {u"`", false, 96},  {u":", true, 186},   {u";", true, 187},       {u"@", true, 192},    {u"\\", true, 220},
        {u"^", true, 222},  {u"＼", true, 226},  {u"TK_0", true, 96},     {u"TK_/", true, 111}, {u"TK_-", true, 109},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromUtf16(c.name);
        const SKeyName *k = findKeyByName(name);
        ASSERT_NE(k, nullptr) << name.toStdString();
        EXPECT_EQ(k->isVirtual(), c.isVirtual) << name.toStdString();
        EXPECT_EQ(k->code, c.code) << name.toStdString();
        EXPECT_EQ(keyNameOf(c.isVirtual, c.code), name);
    }
    // Key names are case-sensitive, so "up" is unknown while "Up" is found.
    EXPECT_EQ(findKeyByName(QStringLiteral("up")), nullptr);
    EXPECT_NE(findKeyByName(QStringLiteral("Up")), nullptr);
    // Letters are virtual keys: character 65 has no name; "{" as a virtual
    // key (219 is "[") is not the character.
    EXPECT_TRUE(keyNameOf(false, 65).isNull());
    EXPECT_EQ(keyNameOf(true, 123), u"F12");
    EXPECT_EQ(findKeyName(false, 123)->nameText(), u"{");
    EXPECT_EQ(findKeyName(true, 0xF3), nullptr);
}

TEST(CommandTree, BuildsRootCategoriesAndLeaves)
{
    // Qt needs the application object before any widget is made, and this is the one test of the
    // file that makes one.
    app();
    QTreeWidget tree;
    buildCommandTree(&tree);
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem *root = tree.topLevelItem(0);
    EXPECT_EQ(root->text(0), u"コマンド");
    EXPECT_TRUE(root->isExpanded());
    ASSERT_EQ(root->childCount(), 19);
    EXPECT_EQ(root->child(0)->text(0), u"ファイル系");
    // A category item carries no command, so callers have to expect null for it.
    EXPECT_EQ(commandEntryOfItem(root->child(0)), nullptr);
    int leaves = 0;
    for (int i = 0; i < root->childCount(); ++i)
        leaves += root->child(i)->childCount();
    EXPECT_EQ(leaves, 486);
    // The tree keeps the catalogue's order, so child 10 of category 3 is the same command as
    // entries[10] of that category. Its text must still show the "&" of the name.
    QTreeWidgetItem *leaf = root->child(3)->child(10);
    const SCommandEntry *e = commandEntryOfItem(leaf);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->id, 32920u);
    EXPECT_EQ(leaf->text(0), e->nameText());
    // The second "再ロード（UTF-8）" leaf carries its own entry.
    EXPECT_EQ(root->child(0)->child(35)->text(0), u"再ロード（UTF-8）");
    EXPECT_EQ(commandEntryOfItem(root->child(0)->child(35))->id, 33059u);
}
