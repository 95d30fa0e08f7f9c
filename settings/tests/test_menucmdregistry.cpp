// Menu commands registered from a feature's folder: the catalogue lists each
// row after its group's built-in rows, the lookups by id and by name find
// it, the default menu holds it right after the command it follows (within
// its top-level popup when one is named), and a row whose id or name clashes
// with a built-in command or another registration is refused.
#include "settings/cmdcatalog.h"
#include "settings/cmdids.h"
#include "settings/cmdids_file.h"
#include "settings/menu.h"
#include "settings/menucmdregistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// The trial commands' ids, free numbers at the top of the menu-command
// range, away from the numbers the features take.
enum : int {
    // Only the first value is given and the others count up from it, so ID_TRIAL_SPARE is 0xdff4.
    // No accepted row takes the spare id, which lets the tests use it in rows that must fail and
    // then check that it leads nowhere.
    ID_TRIAL_CLOSE_NEAR = 0xdff0,
    ID_TRIAL_BINARY,
    ID_TRIAL_CHAINED,
    ID_TRIAL_CATALOGUE_ONLY,
    ID_TRIAL_SPARE,
};
// Keep this in ascending order: the first test compares it element by element with the registry's
// entries. The spare id is left out because no accepted row has it.
const int kTrialIds[] = {ID_TRIAL_CLOSE_NEAR, ID_TRIAL_BINARY, ID_TRIAL_CHAINED, ID_TRIAL_CATALOGUE_ONLY};

// Registered in the reverse of their id order: the catalogue lists them by id.
const CMenuCommandRegistration kCatalogueOnly("trial", {ID_TRIAL_CATALOGUE_ONLY, ECmdGroup::Other, u"試験・目録のみ"});
// Follows a command that is itself registered, and one that is registered later, since objects in
// one source file are built from top to bottom. The menu must therefore resolve the chain
// independently of the order of registration.
const CMenuCommandRegistration kChained("trial", {ID_TRIAL_CHAINED, ECmdGroup::File, u"試験・続き"},
                                        {ID_TRIAL_CLOSE_NEAR, u'R'});
// Naming a top-level popup confines the row to it. The save command also stands in the text and
// project views, where this row must not appear.
const CMenuCommandRegistration kBinary("trial", {ID_TRIAL_BINARY, ECmdGroup::View, u"試験・バイナリ"},
                                       {ID_FILE_SAVE, u'B', MenuBinaryView});
// Has to stay above kClashes: two rows there reuse this id or this name, and they are refused only
// because this registration is already in.
const CMenuCommandRegistration kCloseNear("trial", {ID_TRIAL_CLOSE_NEAR, ECmdGroup::File, u"試験・閉じる隣"},
                                          {ID_FILE_CLOSE, u'Q'});

// Rows that clash, each with the reason it is refused.
const struct {
    // Printed through SCOPED_TRACE, so a failure names the row it came from.
    const char *what;
    // Built together with the array, so each attempt to register has been made before the first
    // test runs.
    CMenuCommandRegistration registration;
    // A row should break one rule only, or the expected reason would hang on the order of the
    // checks. The 16-bit row shows the range is tested on the whole value: 0x10000 | 0xdff4 is
    // 0x1dff4, whose low half alone would be a free id.
    EMenuCommandRefusal refusal;
} kClashes[] = {
    {"a catalogue row's id",
     {"trial", {ID_FILE_RELOAD, ECmdGroup::File, u"試験・再読込"}},
     EMenuCommandRefusal::BuiltinId},
    {"a framework command's id, outside the range",
     {"trial", {ID_FILE_NEW, ECmdGroup::File, u"試験・新規"}},
     EMenuCommandRefusal::IdOutOfRange},
    {"an id the catalogue leaves out",
     {"trial", {ID_TRAY_EXIT, ECmdGroup::Other, u"試験・トレイ"}},
     EMenuCommandRefusal::BuiltinId},
    {"an id inside a dynamic menu's block",
     {"trial", {ID_FILE_MRU_FIRST + 5, ECmdGroup::File, u"試験・履歴"}},
     EMenuCommandRefusal::BuiltinId},
    {"another registration's id",
     {"other", {ID_TRIAL_CLOSE_NEAR, ECmdGroup::Edit, u"試験・重複"}},
     EMenuCommandRefusal::RegisteredId},
    {"a catalogue row's name", {"trial", {ID_TRIAL_SPARE, ECmdGroup::File, u"新規作成"}}, EMenuCommandRefusal::Name},
    {"another registration's name",
     {"other", {ID_TRIAL_SPARE, ECmdGroup::File, u"試験・閉じる隣"}},
     EMenuCommandRefusal::Name},
    {"no name", {"trial", {ID_TRIAL_SPARE, ECmdGroup::File, nullptr}}, EMenuCommandRefusal::Name},
    {"below the range", {"trial", {0x7fff, ECmdGroup::File, u"試験・下"}}, EMenuCommandRefusal::IdOutOfRange},
    {"above the range", {"trial", {0xe000, ECmdGroup::File, u"試験・上"}}, EMenuCommandRefusal::IdOutOfRange},
    {"beyond 16 bits",
     {"trial", {0x10000 | ID_TRIAL_SPARE, ECmdGroup::File, u"試験・桁"}},
     EMenuCommandRefusal::IdOutOfRange},
    {"no group", {"trial", {ID_TRIAL_SPARE, ECmdGroup::Count, u"試験・群"}}, EMenuCommandRefusal::Group},
};

// A refused row's handler is not registered: it would take over the
// built-in command's id.
struct STrialContext {};
// Needed only for its address, which gives kRefusedWithHandler a handler to bring along.
void runTrial(STrialContext *) {}
const CMenuCommandRegistration kRefusedWithHandler("trial", {ID_FILE_RELOAD, ECmdGroup::File, u"試験・保存"}, {},
                                                   ECmdScope::Application, 0, &runTrial);

// Compares the whole value without masking, so an id with bits above the low 16 does not count as
// a trial one.
bool isTrial(quint32 id)
{
    return std::find(std::begin(kTrialIds), std::end(kTrialIds), int(id)) != std::end(kTrialIds);
}

// The ids of a group's registered rows (the trial ones and any the
// product's features bring), in ascending id.
std::vector<int> registeredIds(ECmdGroup group)
{
    std::vector<int> ids;
    // Nothing is sorted here: the ascending order is the one in which entries() hands out the
    // rows.
    for (const CMenuCommandRegistry::SEntry &e : CMenuCommandRegistry::instance().entries())
        if (e.row.group == group)
            ids.push_back(e.row.id);
    return ids;
}
// True for the product's own registered commands too, unlike isTrial(), so that stripRegistered()
// can get back to the built-in menu whatever features are linked in.
bool isRegistered(quint32 id)
{
    for (const CMenuCommandRegistry::SEntry &e : CMenuCommandRegistry::instance().entries())
        if (quint32(e.row.id) == id)
            return true;
    return false;
}

// The levels of a table, each the list of its entries without the closing
// one, deepest first.
void collectLevels(const SDefaultMenuEntry *table, std::vector<std::vector<SDefaultMenuEntry>> &out)
{
    std::vector<SDefaultMenuEntry> level;
    // The closing entry is the one with all four fields zero or null. An entry with id 0 that
    // still has a kind, children or a text belongs to the level and does not end the walk.
    for (const SDefaultMenuEntry *e = table; e->kind != 0 || e->id != 0 || e->children || e->text; ++e) {
        level.push_back(*e);
        // The recursion adds the levels below before this level is appended after the loop, which
        // gives the deepest-first order.
        if (e->children)
            collectLevels(e->children, out);
    }
    out.push_back(level);
}
// The levels under one top-level popup of a definition, or under all of
// them for -1.
std::vector<std::vector<SDefaultMenuEntry>> levelsOf(const SDefaultMenuEntry *top, int topLevel)
{
    std::vector<std::vector<SDefaultMenuEntry>> out;
    // The first entry without children ends the top level, so every popup before it needs a child
    // table. The index doubles as the popup's number, which is how MenuBinaryView and the like
    // select one.
    for (int i = 0; top[i].children; ++i)
        if (topLevel < 0 || topLevel == i)
            collectLevels(top[i].children, out);
    return out;
}
int countOf(const std::vector<std::vector<SDefaultMenuEntry>> &levels, int id)
{
    int n = 0;
    // Adds 1 for each match, at any depth. Entries of another kind are passed over even if their
    // id is the same.
    for (const auto &level : levels)
        for (const SDefaultMenuEntry &e : level)
            n += e.kind == MenuItemCommand && int(e.id) == id;
    return n;
}

// The list without the registered commands, at every depth.
void stripRegistered(CMenuItemList &list)
{
    // The index moves on only when an item stays. After a removal the next item has slid into
    // place i, and stepping on would skip it when two registered commands stand side by side, as
    // the trial pair after the close command does.
    for (qsizetype i = 0; i < list.size();) {
        CMenuItem *item = list.at(i);
        if (item->isCommand() && isRegistered(item->cmdId)) {
            list.remove(item);
            continue;
        }
        // A popup is kept even if stripping empties it; only commands are removed.
        if (item->children())
            stripRegistered(*item->children());
        ++i;
    }
}

}  // namespace

TEST(MenuCommands, RegistrationsAreAcceptedOrRefusedForTheirClash)
{
    // These objects registered themselves during static initialisation, so the test only reads the
    // outcome they stored.
    EXPECT_TRUE(kCloseNear.added());
    EXPECT_TRUE(kBinary.added());
    EXPECT_TRUE(kChained.added());
    EXPECT_TRUE(kCatalogueOnly.added());
    for (const auto &c : kClashes) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.registration.added());
        EXPECT_EQ(c.registration.refusal(), c.refusal);
    }
    EXPECT_EQ(kRefusedWithHandler.refusal(), EMenuCommandRefusal::BuiltinId);
    EXPECT_FALSE(kRefusedWithHandler.handled());
    // A binder left behind under the refused row's name would show up here, in the scope the
    // registration asked for.
    for (const CCommandRegistry::SBinder *b : CCommandRegistry::instance().bindersOf(ECmdScope::Application))
        EXPECT_NE(b->feature, CMenuCommandRegistration::binderName("trial", ID_FILE_RELOAD));

    // Only the accepted rows are in the registry, in ascending id.
    std::vector<int> ids;
    // Filtering by feature keeps the product's own commands out of the comparison. "other" is
    // included because both of its rows were refused and must be absent.
    for (const CMenuCommandRegistry::SEntry &e : CMenuCommandRegistry::instance().entries())
        if (e.feature == "trial" || e.feature == "other")
            ids.push_back(e.row.id);
    EXPECT_EQ(ids, std::vector<int>(std::begin(kTrialIds), std::end(kTrialIds)));
}

TEST(MenuCommands, TheCatalogueListsTheRowsAfterTheirGroupsBuiltInRows)
{
    const auto builtin = builtinCommandCatalogue();
    const auto cats = commandCatalogue();
    // The groups are used as indexes into both lists below, so a difference in size has to stop
    // the test here.
    ASSERT_EQ(cats.size(), builtin.size());
    // The trial rows expected in each group. Edit is listed with none because a refused row asked
    // for that group.
    const struct {
        ECmdGroup group;
        std::vector<int> trials;
    } cases[] = {
        {ECmdGroup::File, {ID_TRIAL_CLOSE_NEAR, ID_TRIAL_CHAINED}},
        {ECmdGroup::View, {ID_TRIAL_BINARY}},
        {ECmdGroup::Other, {ID_TRIAL_CATALOGUE_ONLY}},
        {ECmdGroup::Edit, {}},
        {ECmdGroup::MdiTabs, {}},
    };
    for (const auto &c : cases) {
        const size_t g = size_t(c.group);
        SCOPED_TRACE(g);
        EXPECT_EQ(cats[g].nameText(), builtin[g].nameText());
        for (int i = 0; i < builtin[g].count; ++i) {
            EXPECT_EQ(cats[g].entries[i].id, builtin[g].entries[i].id);
            EXPECT_EQ(cats[g].entries[i].nameText(), builtin[g].entries[i].nameText());
        }
        // After the built-in rows: the group's registered rows, the trial
        // ones among them.
        std::vector<int> after, trials;
        // The rows from the built-in count up to the merged count are the registered ones. For the
        // File group the trial ids among them are 0xdff0 and then 0xdff2.
        for (int i = builtin[g].count; i < cats[g].count; ++i) {
            after.push_back(int(cats[g].entries[i].id));
            if (isTrial(cats[g].entries[i].id))
                trials.push_back(int(cats[g].entries[i].id));
        }
        EXPECT_EQ(after, registeredIds(c.group));
        EXPECT_EQ(trials, c.trials);
        // Reads one entry past the counted rows on purpose: code that walks a group until id 0
        // depends on that entry surviving the merge.
        EXPECT_EQ(cats[g].entries[cats[g].count].id, 0u);  // the closing entry
    }
}

TEST(MenuCommands, LookupsFindTheRows)
{
    const struct {
        quint32 id;
        const char16_t *name;
        ECmdGroup group;
    } cases[] = {
        {ID_TRIAL_CLOSE_NEAR, u"試験・閉じる隣", ECmdGroup::File},
        {ID_TRIAL_BINARY, u"試験・バイナリ", ECmdGroup::View},
        {ID_TRIAL_CHAINED, u"試験・続き", ECmdGroup::File},
        {0x10000 | ID_TRIAL_CATALOGUE_ONLY, u"試験・目録のみ", ECmdGroup::Other},
    };
    // The last case carries a bit above the low 16: 0x1dff3 must lead to the row 0xdff3, which is
    // why the row's id is compared with the masked value.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        const QString name = QString::fromUtf16(c.name);
        // A value that is no group, so a lookup that leaves the category unset fails the
        // comparison.
        int category = -2;
        const SCommandEntry *byId = findCommandById(c.id, &category);
        ASSERT_NE(byId, nullptr);
        EXPECT_EQ(byId->nameText(), name);
        EXPECT_EQ(category, int(c.group));
        const SCommandEntry *byName = findCommandByName(name);
        ASSERT_NE(byName, nullptr);
        EXPECT_EQ(byName->id, c.id & 0xffff);
        EXPECT_EQ(commandNameFromId(c.id), name);
        EXPECT_EQ(commandPromptText(c.id), name);
    }
    // The refused rows' names and the spare id are nowhere; the built-in
    // rows keep their names.
    EXPECT_EQ(findCommandById(ID_TRIAL_SPARE), nullptr);
    EXPECT_EQ(findCommandByName(QStringLiteral("試験・重複")), nullptr);
    EXPECT_EQ(findCommandByName(QStringLiteral("試験・保存")), nullptr);
    // Two refused rows tried to give this id another name.
    EXPECT_EQ(commandNameFromId(ID_FILE_RELOAD), QStringLiteral("再ロード"));
    EXPECT_EQ(findCommandByName(QStringLiteral("新規作成"))->id, quint32(ID_FILE_NEW));
}

TEST(MenuCommands, TheDefaultMenuHoldsEachCommandAfterTheOneItFollows)
{
    const SDefaultMenuEntry *merged = defaultMenuTable();
    const SDefaultMenuEntry *builtin = builtinDefaultMenuTable();
    // With one and the same table on both sides, the counts below would compare it with itself and
    // prove nothing.
    ASSERT_NE(merged, builtin);
    // In the first case R comes right after Q because kChained follows the command that kCloseNear
    // places. The last two cases expect nothing after the save command outside the binary view.
    const struct {
        const char *what;
        int topLevel;
        int after;
        std::vector<std::pair<int, char16_t>> follows;  // the items right after each `after`
    } cases[] = {
        {"every popup", -1, ID_FILE_CLOSE, {{ID_TRIAL_CLOSE_NEAR, u'Q'}, {ID_TRIAL_CHAINED, u'R'}}},
        {"the binary view", MenuBinaryView, ID_FILE_SAVE, {{ID_TRIAL_BINARY, u'B'}}},
        {"not the text view", MenuTextView, ID_FILE_SAVE, {}},
        {"not the project view", MenuProjectView, ID_FILE_SAVE, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto levels = levelsOf(merged, c.topLevel);
        const int occurrences = countOf(levelsOf(builtin, c.topLevel), c.after);
        // Without an occurrence the loop below would check nothing and still pass.
        ASSERT_GT(occurrences, 0);
        EXPECT_EQ(countOf(levels, c.after), occurrences);
        int seen = 0;
        for (const auto &level : levels) {
            for (size_t i = 0; i < level.size(); ++i) {
                if (level[i].kind != MenuItemCommand || int(level[i].id) != c.after)
                    continue;
                ++seen;
                // Keeps the reads below inside the level. With the anchor at index 2 and two
                // followers, a level of five entries passes (4 <= 4) and entries 3 and 4 are read.
                ASSERT_LE(i + c.follows.size(), level.size() - 1);
                for (size_t k = 0; k < c.follows.size(); ++k) {
                    const SDefaultMenuEntry &e = level[i + 1 + k];
                    EXPECT_EQ(e.kind, MenuItemCommand);
                    EXPECT_EQ(int(e.id), c.follows[k].first);
                    EXPECT_EQ(e.mnemonic, c.follows[k].second);
                    EXPECT_EQ(e.children, nullptr);
                }
                // The entry behind the expected followers must not be a trial one, which catches a
                // row inserted twice. Where no follower is expected, this is the entry right after
                // the anchor.
                if (i + 1 + c.follows.size() < level.size()) {
                    EXPECT_FALSE(isTrial(level[i + 1 + c.follows.size()].id));
                }
            }
        }
        EXPECT_EQ(seen, occurrences);
    }
    // Each command is where its place puts it and nowhere else.
    EXPECT_EQ(countOf(levelsOf(merged, -1), ID_TRIAL_CLOSE_NEAR), countOf(levelsOf(builtin, -1), ID_FILE_CLOSE));
    // The left side counts over all popups and the right side over the binary view alone, so a
    // stray copy in another view breaks the equality.
    EXPECT_EQ(countOf(levelsOf(merged, -1), ID_TRIAL_BINARY), countOf(levelsOf(builtin, MenuBinaryView), ID_FILE_SAVE));
    // This row was registered without a place, so it is in the catalogue but not in the menu.
    EXPECT_EQ(countOf(levelsOf(merged, -1), ID_TRIAL_CATALOGUE_ONLY), 0);
}

TEST(MenuCommands, WithoutTheCommandsTheDefaultMenuIsTheBuiltInOne)
{
    CUserMenu menu;
    menu.assign();
    ASSERT_TRUE(menu.hasList());
    EXPECT_EQ(menu.items()->size(), MenuPopupCount);
    // Works on a copy, because the full list is needed again for the comparison below.
    CMenuItemList stripped(*menu.items());
    stripRegistered(stripped);
    // Shows that something was stripped; otherwise the next comparison could pass on a menu that
    // never held the commands.
    EXPECT_FALSE(stripped.sameAs(*menu.items()));
    EXPECT_TRUE(stripped.sameAs(*menuListFromTable(builtinDefaultMenuTable())));
}

TEST(MenuCommands, MenuFilesNameTheCommandsByNumberAndByName)
{
    CUserMenu menu;
    menu.assign();
    const QString text = menu.menuFileText();
    // The number is written in hexadecimal, padded to four digits: 0xdff0 for this command.
    const QString line =
        QStringLiteral("(STRING 'Q' 0x%1 \"試験・閉じる隣\")").arg(ID_TRIAL_CLOSE_NEAR, 4, 16, QChar(u'0'));
    ASSERT_TRUE(text.contains(line)) << text.toStdString();

    // By number (the written form) and by name (a hand-written file).
    const QString byName = QString(text).replace(line, QStringLiteral("(STRING 'Q' \"試験・閉じる隣\")"));
    // Both spellings have to read back to the same id, the named one by way of the catalogue.
    for (const QString &file : {text, byName}) {
        CUserMenu read;
        ASSERT_TRUE(read.readMenuFileText(file));
        const CMenuItem *textView = read.topLevelPopup(MenuTextView);
        ASSERT_NE(textView, nullptr);
        const CMenuItemList *fileMenu = textView->children()->at(0)->children();
        ASSERT_NE(fileMenu, nullptr);
        bool found = false;
        // Stops one short of the end so that at(i + 1) exists. A close command in last place is
        // therefore not found and fails the test.
        for (qsizetype i = 0; i + 1 < fileMenu->size(); ++i)
            if (fileMenu->at(i)->cmdId == quint32(ID_FILE_CLOSE)) {
                found = true;
                EXPECT_EQ(fileMenu->at(i + 1)->cmdId, quint32(ID_TRIAL_CLOSE_NEAR));
                EXPECT_EQ(fileMenu->at(i + 1)->displayText(), QStringLiteral("試験・閉じる隣"));
            }
        EXPECT_TRUE(found);
    }
}

TEST(MenuCommands, ALateRegistrationIsRefused)
{
    // Both tables are fetched first so that the registration below comes after their use, even
    // when this test is run alone.
    ASSERT_FALSE(commandCatalogue().empty());
    ASSERT_NE(defaultMenuTable(), nullptr);
    // The id, the group and the name are all free and valid, which leaves the late moment as the
    // only ground for refusal.
    const EMenuCommandRefusal late =
        CMenuCommandRegistry::instance().add("late", {ID_TRIAL_SPARE, ECmdGroup::File, u"試験・遅れ"});
    EXPECT_EQ(late, EMenuCommandRefusal::Late);
    EXPECT_EQ(findCommandById(ID_TRIAL_SPARE), nullptr);
    EXPECT_EQ(findCommandByName(QStringLiteral("試験・遅れ")), nullptr);
}
