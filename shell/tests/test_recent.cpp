// Recent files, favourites and histories: the menu texts of a list, the
// slots of the recent-file list, where an opened path is recorded, the
// profile form of the lists and of the word-edit history, and the
// application's commands over them.
#include "apptestutil.h"
#include "dochooksspy.h"

#include "shell/applayers.h"
#include "engine/profile.h"
#include "settings/cmdids_file.h"
#include "settings/cmdids_recent.h"
#include "settings/globalsettings.h"
#include "document/recentlist.h"
#include "document/wordedit.h"
#include "textwin/ui/childframe.h"
#include "edit/ui/deletedlg.h"
#include "document/docui.h"

#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

namespace {

CZnApp *app()
{
    return testApp("shell_test_recent", 800, 500);
}

QStringList texts(const std::vector<CZRecentFileList::SMenuItem> &items)
{
    QStringList out;
    for (const auto &i : items)
        out << i.text;
    return out;
}

CZRecentFileList listOf(const QStringList &entries)
{
    CZRecentFileList list("Test", "e%1", 100);
    for (auto it = entries.crbegin(); it != entries.crend(); ++it)
        list.add(*it);
    return list;
}

TEST(RecentList, MenuTexts)
{
    struct {
        const char *entry;
        const char *folder;
        int abbrev;
        const char *text;
    } cases[] = {
        // A file of the current folder by its name alone (trailing slash or not).
        {"/home/u/src/a.txt", "/home/u/src", 40, "&1 a.txt"},
        {"/home/u/src/a.txt", "/home/u/src/", 40, "&1 a.txt"},
        // Another folder, or a folder only equal ignoring case: the path.
        {"/home/u/doc/a.txt", "/home/u/src", 40, "&1 /home/u/doc/a.txt"},
        {"/home/U/src/a.txt", "/home/u/src", 40, "&1 /home/U/src/a.txt"},
        // No current folder (the recent folders): always the path.
        {"/home/u/src/a.txt", "", 40, "&1 /home/u/src/a.txt"},
        // An ampersand shows as itself.
        {"/tmp/R&D/a&b.txt", "/tmp/R&D", 40, "&1 a&&b.txt"},
        {"/tmp/R&D/a&b.txt", "/x", 40, "&1 /tmp/R&&D/a&&b.txt"},
        // Long paths are shortened to the length, root and name kept; 0 keeps them.
        {"/home/user/projects/zuno/source/deep/folder/name.cpp", "/x", 40, "&1 /.../zuno/source/deep/folder/name.cpp"},
        {"/home/user/projects/zuno/source/deep/folder/name.cpp",
         "/x",
         0,
         "&1 /home/user/projects/zuno/source/deep/folder/name.cpp"},
    };
    for (const auto &c : cases) {
        const CZRecentFileList list = listOf({QString::fromUtf8(c.entry)});
        const auto items = list.UpdateMenu(ID_FILE_MRU_FIRST, QString::fromUtf8(c.folder), c.abbrev);
        ASSERT_EQ(items.size(), 1u) << c.entry;
        EXPECT_EQ(items[0].text, QString::fromUtf8(c.text)) << c.entry << " in " << c.folder;
        EXPECT_EQ(items[0].id, ID_FILE_MRU_FIRST);
    }
    // The shortened path is no longer than the setting.
    QString shortened =
        CZRecentFileList::menuDisplayName("/home/user/projects/zuno/source/deep/folder/name.cpp", "/x", 40);
    EXPECT_LE(shortened.size(), 40);
}

TEST(RecentList, MnemonicsAndIds)
{
    QStringList entries;
    for (int i = 0; i < 100; ++i)
        entries << QStringLiteral("/d/f%1").arg(i);
    const CZRecentFileList list = listOf(entries);
    const auto items = list.UpdateMenu(ID_FILE_MRU_FIRST, "/d", 40);
    ASSERT_EQ(items.size(), 100u);
    const QStringList t = texts(items);
    // 1 to 9, then 0, then the letters, then "[" for every further entry.
    EXPECT_EQ(t.mid(0, 11),
              (QStringList{
                  "&1 f0", "&2 f1", "&3 f2", "&4 f3", "&5 f4", "&6 f5", "&7 f6", "&8 f7", "&9 f8", "&0 f9", "&A f10"}));
    EXPECT_EQ(t[35], "&Z f35");
    EXPECT_EQ(t[36], "&[ f36");
    EXPECT_EQ(t[99], "&[ f99");
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i].id, ID_FILE_MRU_FIRST + int(i));
    // Eleven recent files: 1 to 9, 0 and A.
    const QStringList eleven = texts(listOf(entries.mid(0, 11)).UpdateMenu(ID_FILE_MRU_FIRST, "/d", 40));
    EXPECT_EQ(eleven.back(), "&A f10");
    EXPECT_EQ(eleven[9], "&0 f9");
    // An empty list has no items (its placeholder shows disabled).
    EXPECT_TRUE(listOf({}).UpdateMenu(ID_FILE_MRU_FIRST, "/d", 40).empty());
}

TEST(RecentList, SlotsOfTheRecentFiles)
{
    const struct {
        int value, slots;
    } cases[] = {{10, 10}, {5, 10}, {0, 10}, {-3, 10}, {20, 20}, {100, 100}, {500, 100}};
    for (const auto &c : cases)
        EXPECT_EQ(recentFileSlots(c.value), c.slots) << c.value;
}

TEST(RecentList, WhereAnOpenedPathGoes)
{
    QTemporaryDir dir;
    const struct {
        QString path;
        bool add;
        bool isDir;
        ERecentTarget target;
    } cases[] = {
        {"/home/u/a.txt", true, false, ERecentTarget::File},
        {"/home/u/a.txt", false, false, ERecentTarget::None},
        {"http://example.org/a.html", true, false, ERecentTarget::None},
        {"*My Computer", true, false, ERecentTarget::None},
        {"/home/u", true, true, ERecentTarget::None},
        // The project extension, whatever its case and the flag.
        {"/home/u/w.prj", true, false, ERecentTarget::Project},
        {"/home/u/W.PRJ", false, false, ERecentTarget::Project},
        {"/home/u/prj", true, false, ERecentTarget::File},
        {"", true, false, ERecentTarget::None},
    };
    for (const auto &c : cases)
        EXPECT_EQ(recentTargetOf(c.path, "PRJ", c.add, c.isDir), c.target) << c.path.toStdString();
}

TEST(RecentList, ProfileFormIsCompacted)
{
    app();
    CZRecentFileList list("Recent File List", "File%1", 10);
    writeProfileString("Recent File List", "File2", "/a/two");
    writeProfileString("Recent File List", "File7", "/a/seven");
    list.readList();
    EXPECT_EQ(list.entries(), (QStringList{"/a/two", "/a/seven"}));
    list.add("/a/new");
    list.add("/a/two");  // already there: to the head
    list.writeList();
    EXPECT_EQ(getProfileString("Recent File List", "File1"), "/a/two");
    EXPECT_EQ(getProfileString("Recent File List", "File2"), "/a/new");
    EXPECT_EQ(getProfileString("Recent File List", "File3"), "/a/seven");
    EXPECT_EQ(getProfileString("Recent File List", "File7"), "");
    // A full list drops its last entry.
    CZRecentFileList small("Small", "s%1", 2);
    small.add("/1");
    small.add("/2");
    small.add("/3");
    EXPECT_EQ(small.entries(), (QStringList{"/3", "/2"}));
}

TEST(RecentList, LoadedSizesFromTheProfile)
{
    app();
    for (const auto &[value, slots] : std::vector<std::pair<int, int>>{{5, 10}, {500, 100}, {30, 30}}) {
        writeProfileInt("Settings", "nMRUFile", value);
        loadRecentLists();
        EXPECT_EQ(recentFileList().size(), slots) << value;
    }
    removeProfileEntry("Settings", "nMRUFile");
    loadRecentLists();
    EXPECT_EQ(recentFileList().size(), 10);
}

TEST(WordEditHistory, ProfileRoundTrip)
{
    app();
    CWordEditHistory h;
    for (int i = 1; i <= 12; ++i)
        h.append({STextPos(i, 1), QStringLiteral("b%1").arg(i), QStringLiteral("a%1").arg(i)});
    // A deleted word (empty after-text) among the newest is not written:
    // it would end the reading there.
    h.append({STextPos(13, 1), QStringLiteral("gone"), QString()});
    h.append({STextPos(14, 1), QStringLiteral("b14"), QStringLiteral("a14")});
    writeProfileString("wordEdit", "before11", "stale");
    h.saveToProfile();
    // The ten newest, oldest first; numbers above ten stay.
    EXPECT_EQ(getProfileString("wordEdit", "before1"), "b4");
    EXPECT_EQ(getProfileString("wordEdit", "after9"), "a12");
    EXPECT_EQ(getProfileString("wordEdit", "after10"), "a14");
    EXPECT_EQ(getProfileString("wordEdit", "before11"), "stale");
    CWordEditHistory back;
    back.loadFromProfile();
    ASSERT_EQ(back.entries().size(), 10u);
    EXPECT_EQ(back.entries().front().before, "b4");
    EXPECT_EQ(back.entries().front().start, STextPos(0, 0));
    EXPECT_EQ(back.entries().back().after, "a14");
    // A shorter list leaves no older pairs behind to be read back.
    CWordEditHistory few;
    few.append({STextPos(1, 1), QStringLiteral("x"), QStringLiteral("y")});
    few.saveToProfile();
    CWordEditHistory fewBack;
    fewBack.loadFromProfile();
    ASSERT_EQ(fewBack.entries().size(), 1u);
    EXPECT_EQ(fewBack.entries().front().after, "y");
    h.saveToProfile();
    // Reading stops at the first empty value of either text.
    removeProfileEntry("wordEdit", "after3");
    CWordEditHistory cut;
    cut.loadFromProfile();
    EXPECT_EQ(cut.entries().size(), 2u);
    EXPECT_TRUE(cut.hasBefore("b5"));
}

// The application's rules and commands.
class RecentAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        for (CZRecentFileList *l : {&recentFileList(), &favoriteFileList(), &recentProjectList()}) {
            l->clear();
            l->writeList();
        }
        app()->addToRecentFiles = true;
        // A file that is gone: not made anew.
        mgrEnv.emplace(*CDocManager::instance());
        mgrEnv->onQuestion = [](const QString &) { return EDocAnswer::No; };
    }
    void TearDown() override
    {
        CDocManager::instance()->closeAll(false);
        app()->setDialogs(nullptr);
        mgrEnv.reset();
    }
    std::optional<CDocManagerTestEnv> mgrEnv;
};

TEST_F(RecentAppTest, OpenedFilesAndProjectsAreRecorded)
{
    const QString a = writeTestAppFile("ra.txt", "a\n");
    const QString prj = writeTestAppFile("w.prj", "x\n");
    ASSERT_TRUE(CDocManager::instance()->openDocumentFile(a));
    EXPECT_EQ(recentFileList().getAt(0), a);
    EXPECT_EQ(getProfileString("Recent File List", "File1"), a);
    app()->AddToRecentFileList(prj);
    EXPECT_EQ(recentProjectList().getAt(0), prj);
    EXPECT_EQ(getProfileString("MRUProject", "prj1"), prj);
    EXPECT_EQ(recentFileList().count(), 1);
    // Folders, addresses and files while recording is off are not.
    app()->AddToRecentFileList(testAppDir()->path());
    app()->AddToRecentFileList("http://example.org/");
    app()->addToRecentFiles = false;
    app()->AddToRecentFileList(writeTestAppFile("rb.txt", "b\n"));
    EXPECT_EQ(recentFileList().entries(), QStringList{a});
    // Another instance wrote the profile: re-reading shows its entry.
    writeProfileString("Recent File List", "File1", "/elsewhere/x.txt");
    app()->reloadRecentFiles();
    EXPECT_EQ(recentFileList().getAt(0), "/elsewhere/x.txt");
}

TEST_F(RecentAppTest, EntriesThatDoNotOpenAreDropped)
{
    const QString ok = writeTestAppFile("fav.txt", "f\n");
    const QString gone = testAppDir()->filePath("gone.txt");
    favoriteFileList().add(ok);
    favoriteFileList().add(gone);
    favoriteFileList().writeList();
    // A failing favourite leaves the list and the profile at once.
    app()->mainFrame()->runCommand(ID_FAVORITE_FILE_FIRST);
    EXPECT_EQ(favoriteFileList().entries(), QStringList{ok});
    EXPECT_EQ(getProfileString("FavorateFiles", "file1"), ok);
    EXPECT_EQ(getProfileString("FavorateFiles", "file2"), "");
    // A recent file that fails goes from the list, the profile follows with the next write.
    recentFileList().add(gone);
    recentFileList().add(ok);
    recentFileList().writeList();
    app()->mainFrame()->runCommand(ID_FILE_MRU_FIRST + 1);
    EXPECT_EQ(recentFileList().entries(), QStringList{ok});
    EXPECT_EQ(getProfileString("Recent File List", "File2"), gone);
    app()->mainFrame()->runCommand(ID_FILE_MRU_FIRST);
    EXPECT_TRUE(CDocManager::instance()->findOpenDocument(ok));
}

TEST_F(RecentAppTest, DeleteDialogOverAList)
{
    CZRecentFileList &fav = favoriteFileList();
    fav.add("/c");
    fav.add("/b");
    fav.add("/a");
    fav.writeList();
    // Nothing deleted and OK: the list is not written.
    writeProfileString("FavorateFiles", "file1", "/changed");
    // The delete dialog answers what the test says: the entries kept.
    struct SDelete final : IAppDialogs {
        std::function<std::optional<QStringList>(const QStringList &)> answer;
        std::optional<QStringList> deleteDialog(const QStringList &entries, QWidget *) override
        {
            return answer(entries);
        }
    } boxes;
    app()->setDialogs(&boxes);
    boxes.answer = [](const QStringList &e) { return std::optional<QStringList>(e); };
    app()->editListDialog(fav);
    EXPECT_EQ(getProfileString("FavorateFiles", "file1"), "/changed");
    // Cancel: unchanged.
    boxes.answer = [](const QStringList &) { return std::optional<QStringList>(); };
    app()->editListDialog(fav);
    EXPECT_EQ(fav.entries(), (QStringList{"/a", "/b", "/c"}));
    // One deleted: the rest keep their order and the list is written.
    boxes.answer = [](const QStringList &) { return std::optional<QStringList>(QStringList{"/a", "/c"}); };
    app()->editListDialog(fav);
    EXPECT_EQ(fav.entries(), (QStringList{"/a", "/c"}));
    EXPECT_EQ(getProfileString("FavorateFiles", "file1"), "/a");
    EXPECT_EQ(getProfileString("FavorateFiles", "file2"), "/c");
    EXPECT_EQ(getProfileString("FavorateFiles", "file3"), "");
    app()->setDialogs(nullptr);
}

TEST(DeleteDlg, DeletesTheSelectedEntry)
{
    app();
    CDeleteDlg dlg;
    dlg.list = {"/a", "/b"};
    withDialog<CDeleteDlg>([&] { dlg.exec(); },
                           [](CDeleteDlg &d) {
                               EXPECT_FALSE(d.deleteButton()->isEnabled());
                               ASSERT_EQ(d.tree()->topLevelItemCount(), 2);
                               d.tree()->topLevelItem(1)->setSelected(true);
                               EXPECT_TRUE(d.deleteButton()->isEnabled());
                               d.deleteButton()->click();
                               EXPECT_EQ(d.list, QStringList{"/a"});
                               d.tree()->clearSelection();
                               d.tree()->topLevelItem(0)->setSelected(true);
                               d.deleteButton()->click();
                               // The last item gone: the button is disabled.
                               EXPECT_TRUE(d.list.isEmpty());
                               EXPECT_FALSE(d.deleteButton()->isEnabled());
                               d.accept();
                           });
}

TEST_F(RecentAppTest, RecentFilesMenuShowsTheList)
{
    const QString a = writeTestAppFile("m1.txt", "1\n");
    const QString b = writeTestAppFile("m&2.txt", "2\n");
    recentFileList().add(a);
    recentFileList().add(b);
    QDir::setCurrent(testAppDir()->path());
    QMenu menu;
    auto *placeholder = new QAction(QStringLiteral("最新のファイル"), &menu);
    placeholder->setData(int(ID_FILE_MRU_FIRST));
    menu.addAction(placeholder);
    app()->mainFrame()->expandDynamicMenuItems(&menu);
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_EQ(menu.actions()[0]->text(), "&1 m&&2.txt");
    EXPECT_EQ(menu.actions()[1]->text(), "&2 m1.txt");
    EXPECT_EQ(menu.actions()[1]->data().toInt(), ID_FILE_MRU_FIRST + 1);
    recentFileList().clear();
    app()->mainFrame()->expandDynamicMenuItems(&menu);
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_FALSE(menu.actions()[0]->isEnabled());
    EXPECT_EQ(menu.actions()[0]->text(), "最新のファイル");
}

TEST_F(RecentAppTest, PreviousFile)
{
    const QString a = writeTestAppFile("p1.txt", "1\n");
    const QString b = writeTestAppFile("p2.txt", "2\n");
    CDocManager *mgr = CDocManager::instance();
    CZnDoc *da = mgr->openDocumentFile(a);
    CZnDoc *db = mgr->openDocumentFile(b);
    ASSERT_TRUE(da && db);
    app()->previousDocument = {};
    app()->currentDocument = {};
    app()->updateAlternateFile("p1.txt", a, mgr->framesOf(da).front());
    app()->updateAlternateFile("p2.txt", b, mgr->framesOf(db).front());
    EXPECT_EQ(app()->previousDocumentPath(), a);
    app()->mainFrame()->runCommand(ID_FILE_PREVIOUS);
    EXPECT_EQ(mgr->activeDocument(), da);
    // The previous frame is gone: its path opens again.
    mgr->closeDocument(da, false);
    app()->OnPreviousFile();
    ASSERT_TRUE(mgr->findOpenDocument(a));
}

}  // namespace
