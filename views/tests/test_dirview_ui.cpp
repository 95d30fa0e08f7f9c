// The directory view's window: keys typed into a pane reach the pane's
// commands, the file operations it runs, renaming, the clipboard formats
// file managers read, and drops that report what was really done.

#include "views/dirdoc.h"
#include "views/ui/diraliasdlg.h"
#include "views/ui/dirframe.h"
#include "settings/vimode.h"
#include "views/ui/dirview.h"

#include "outline/ui/completiondlg.h"
#include "outline/ui/outlinebar.h"
#include "settings/cmdids_views.h"
#include "settings/globalsettings.h"
#include "settings/menu.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QDateTime>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

int argc = 1;
char arg0[] = "views_test_dirview_ui";
char *argv[] = {arg0, nullptr};

QApplication *app()
{
    static QApplication *a = qApp ? static_cast<QApplication *>(qApp) : new QApplication(argc, argv);
    return a;
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// What the panes asked of the application.
struct SEnvLog {
    QString recorded;
    int outputs = 0;
    bool userMenu = false;
    std::vector<std::pair<int, QPoint>> popups;
    std::vector<int> settingsPages, appCommands;
    QStringList viKeys, opened;
    std::vector<std::pair<QString, QString>> compared;
    std::vector<QWidget *> activated;
    QStringList ownViews, status;
    int viMode = 0;
};

struct SFakeEnv : IDirViewEnv {
    SEnvLog *log;
    explicit SFakeEnv(SEnvLog *l) : log(l) {}
    void recordKey(char16_t ch) override { log->recorded += QChar(ch); }
    void setStatusText(const QString &text) override { log->status << text; }
    void showOutput() override { ++log->outputs; }
    bool trackUserPopup(int index, const QPoint &pos) override
    {
        log->popups.emplace_back(index, pos);
        return log->userMenu;
    }
    void openSettings(int page) override { log->settingsPages.push_back(page); }
    void runAppCommand(int id) override { log->appCommands.push_back(id); }
    bool openFile(const QString &path, int) override
    {
        log->opened << path;
        return true;
    }
    bool compareDocuments(const QString &a, const QString &b) override
    {
        log->compared.emplace_back(a, b);
        return true;
    }
    void activateFrame(QWidget *frame) override { log->activated.push_back(frame); }
    bool openDirectoryView(const QString &path) override
    {
        log->ownViews << path;
        return true;
    }
};

// The vi engine's side of the fake.
struct SFakeLink : IViewViLink {
    SEnvLog *log;
    explicit SFakeLink(SEnvLog *l) : log(l) {}
    bool commandLineOpen() const override { return EViMode(log->viMode) == EViMode::CommandLine; }
    void start(const QString &keys) override { log->viKeys << keys; }
};

// Panes whose application is the fake above.
struct SFakeEnvScope {
    SEnvLog log;
    SFakeEnvScope()
    {
        CDirView::makeEnv = [this](CDirView *) { return std::make_unique<SFakeEnv>(&log); };
        setViewViLinkMaker([this](ISecondaryView *) { return std::make_unique<SFakeLink>(&log); });
    }
    ~SFakeEnvScope()
    {
        CDirView::makeEnv = nullptr;
        setViewViLinkMaker(nullptr);
    }
};

struct SFixture {
    QTemporaryDir tmp;
    QString left, right;
    CDirDoc doc;
    std::unique_ptr<CDirFrame> frame;
    QStringList messages;
    SFixture()
    {
        app();
        left = tmp.path() + QStringLiteral("/left");
        right = tmp.path() + QStringLiteral("/right");
        QDir().mkpath(left);
        QDir().mkpath(right);
        write(left + QStringLiteral("/a.txt"), "a");
        write(left + QStringLiteral("/b.txt"), "b");
        doc.setPaneDir(0, left);
        doc.setPaneDir(1, right);
        doc.readPane(0);
        doc.readPane(1);
        frame = std::make_unique<CDirFrame>(&doc);
        frame->resize(900, 500);
        frame->initialUpdate();
        frame->show();
        CDirView::messageHook = [this](const QString &t) { messages << t; };
        CDirView::questionHook = [](const QString &) { return int(QMessageBox::Yes); };
        CDirView::conflictHook = [](const QString &) { return EConflictAnswer::Overwrite; };
    }
    ~SFixture()
    {
        CDirView::messageHook = nullptr;
        CDirView::questionHook = nullptr;
        CDirView::conflictHook = nullptr;
    }
    CDirView *view(int c) { return frame->view(c); }
    void type(int c, const QString &keys)
    {
        for (QChar ch : keys)
            QTest::keyClick(view(c)->list(), ch.toLatin1());
    }
};

}  // namespace

TEST(DirViewUi, KeysCopyCompareAndRename)
{
    SFixture f;
    // "j" to a.txt, "c" copies it to the right pane.
    f.type(0, QStringLiteral("jc"));
    EXPECT_TRUE(QFile::exists(f.right + QStringLiteral("/a.txt")));
    EXPECT_EQ(f.view(1)->pane().rowCount(), 2);
    // "-" compares: b.txt only on the left.
    f.type(0, QStringLiteral("-"));
    ASSERT_TRUE(f.view(0)->pane().compareMode);
    EXPECT_EQ(f.view(0)->pane().rows()[2].mark, QChar(u'+'));
    f.type(0, QStringLiteral("-"));
    EXPECT_FALSE(f.view(1)->pane().compareMode);

    // Renaming keeps the entry in its folder.
    f.view(0)->pane().selectItemByText(QStringLiteral("b.txt"));
    QString message;
    for (const char *bad : {"../b.txt", "sub/b.txt", ".", ".."}) {
        EXPECT_FALSE(f.view(0)->renameEntry(QString::fromLatin1(bad), message)) << bad;
        EXPECT_FALSE(message.isEmpty());
    }
    EXPECT_TRUE(QFile::exists(f.left + QStringLiteral("/b.txt")));
    EXPECT_FALSE(f.view(0)->renameEntry(QStringLiteral("a.txt"), message));
    EXPECT_EQ(message, f.left + QStringLiteral("/a.txt は既に存在しています。"));
    EXPECT_TRUE(f.view(0)->renameEntry(QStringLiteral("c d.txt"), message)) << message.toStdString();
    EXPECT_TRUE(QFile::exists(f.left + QStringLiteral("/c d.txt")));
    EXPECT_EQ(f.view(0)->pane().rows()[size_t(f.view(0)->pane().focusedRow())].text, QStringLiteral("c d.txt"));

    // Copying onto itself is refused with the message.
    f.type(1, QStringLiteral("="));
    f.type(0, QStringLiteral("c"));
    EXPECT_EQ(f.messages.last(), QStringLiteral("同一ディレクトリ間でコピーすることはできません。"));
    // "P" wants selected rows first.
    f.view(0)->pane().selectOnly(-1);
    f.type(0, QStringLiteral("P"));
    EXPECT_EQ(f.messages.last(), QStringLiteral("プロジェクトに追加するファイルを選択してからp を実行してください。"));
}

TEST(DirViewUi, TrashThenPermanentDelete)
{
    SFixture f;
    const QByteArray keep = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(f.tmp.path() + QStringLiteral("/data")));
    f.view(0)->pane().selectItemByText(QStringLiteral("a.txt"));
    f.type(0, QStringLiteral("x"));
    if (keep.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", keep);
    EXPECT_FALSE(QFile::exists(f.left + QStringLiteral("/a.txt")));
    EXPECT_TRUE(QFile::exists(f.tmp.path() + QStringLiteral("/data/Trash/files/a.txt")));
    // "X" asks and deletes for good; a folder with files stays.
    QDir().mkpath(f.left + QStringLiteral("/full/inner"));
    f.view(0)->pane().refresh();
    f.view(0)->pane().selectItemByText(QStringLiteral("full"));
    QStringList questions;
    CDirView::questionHook = [&](const QString &q) {
        questions << q;
        return int(QMessageBox::Yes);
    };
    f.type(0, QStringLiteral("X"));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].endsWith(QStringLiteral("を削除します。\r\nよろしいですか？")));
    EXPECT_TRUE(QDir(f.left + QStringLiteral("/full")).exists());
    EXPECT_TRUE(f.messages.last().startsWith(QStringLiteral("ディレクトリを削除できませんでした。")));
    f.view(0)->pane().selectItemByText(QStringLiteral("b.txt"));
    f.type(0, QStringLiteral("X"));
    EXPECT_FALSE(QFile::exists(f.left + QStringLiteral("/b.txt")));
}

TEST(DirViewUi, ClipboardAndDrops)
{
    SFixture f;
    f.view(0)->pane().selectItemByText(QStringLiteral("a.txt"));
    f.type(0, QStringLiteral("y"));
    const QMimeData *clip = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(clip);
    const QString url = QUrl::fromLocalFile(f.left + QStringLiteral("/a.txt")).toString();
    EXPECT_EQ(clip->data(QStringLiteral("x-special/gnome-copied-files")), ("copy\n" + url).toUtf8());
    EXPECT_EQ(clip->urls().value(0).toLocalFile(), f.left + QStringLiteral("/a.txt"));
    // "p" in the other pane copies the file there.
    f.type(1, QStringLiteral("p"));
    EXPECT_TRUE(QFile::exists(f.right + QStringLiteral("/a.txt")));
    EXPECT_TRUE(QFile::exists(f.left + QStringLiteral("/a.txt")));

    // A drop moves and says so; a failed one says nothing was done.
    auto drop = [&](const QStringList &paths) {
        QMimeData *data = fileListMimeData(paths, false);
        const Qt::DropAction done = f.view(1)->dropFiles(data, QPoint(100, 300), Qt::NoModifier);
        delete data;
        return done;
    };
    EXPECT_EQ(drop({f.left + QStringLiteral("/b.txt")}), Qt::MoveAction);
    EXPECT_TRUE(QFile::exists(f.right + QStringLiteral("/b.txt")));
    EXPECT_FALSE(QFile::exists(f.left + QStringLiteral("/b.txt")));
    EXPECT_EQ(drop({f.left + QStringLiteral("/missing.txt")}), Qt::IgnoreAction);
    // Only local files count.
    auto *web = new QMimeData;
    web->setUrls({QUrl(QStringLiteral("https://example.com/x"))});
    EXPECT_TRUE(localFilesOf(web).isEmpty());
    delete web;
}

TEST(DirViewUi, AliasDialogKeys)
{
    app();
    CGlobalSettings gs;
    gs.setDirAlias(QStringLiteral("a1"), QStringLiteral("/one"));
    gs.setDirAlias(QStringLiteral("a2"), QStringLiteral("/two"));
    CDirAliasDlg dlg(gs, std::nullopt);
    ASSERT_EQ(dlg.list()->topLevelItemCount(), 3);
    QTest::keyClick(dlg.list(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(dlg.list()->currentItem()->text(0), QStringLiteral("~(HOME)"));
    QTest::keyClick(dlg.list(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(dlg.list()->currentItem()->text(0), QStringLiteral("a1"));
    QTest::keyClick(dlg.list(), Qt::Key_J, Qt::ControlModifier);
    dlg.accept();
    EXPECT_EQ(dlg.selectedDir, QStringLiteral("/two"));
}

// Characters typed into the list go to the command history, all but ":";
// Shift+Esc shows the output wherever the pane's focus is.
TEST(DirViewUi, TypedKeysAreRecordedAndShiftEscShowsTheOutput)
{
    SFakeEnvScope env;
    SFixture f;
    f.type(0, QStringLiteral("jk:j"));
    QTest::keyClick(f.view(0)->list(), Qt::Key_Return);
    EXPECT_EQ(env.log.recorded, QStringLiteral("jkj\r"));
    EXPECT_EQ(env.log.viKeys, QStringList{QStringLiteral(":")});
    EXPECT_EQ(env.log.opened, QStringList{f.left + QStringLiteral("/a.txt")});
    QTest::keyClick(f.view(0)->list(), Qt::Key_Escape, Qt::ShiftModifier);
    QTest::keyClick(f.view(1)->filterBox(), Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_EQ(env.log.outputs, 2);
    // Shift+Esc records nothing and leaves the filter alone.
    EXPECT_EQ(env.log.recorded, QStringLiteral("jkj\r"));
    EXPECT_TRUE(f.view(1)->filterBox()->text().isEmpty());
    // While the vi command line is open ("r" opened it) the status bar is
    // its own: the row names a command would show stay out.
    env.log.status.clear();
    f.view(0)->pane().handleKeyChar(u'j');
    EXPECT_FALSE(env.log.status.isEmpty());
    env.log.status.clear();
    env.log.viMode = 3;
    f.view(0)->pane().handleKeyChar(u'k');
    EXPECT_TRUE(env.log.status.isEmpty());
}

// The context menu is the user menu's directory view popup at the mouse, or
// at (5, 5) of the pane from the keyboard; without one it is the built-in
// menu, whose states follow the pane.
TEST(DirViewUi, ContextMenuFromTheUserMenuOrBuiltIn)
{
    SFakeEnvScope env;
    SFixture f;
    CDirView *v = f.view(0);
    std::vector<std::vector<std::pair<int, bool>>> shown;
    int choose = 0;
    CDirView::builtinMenuHook = [&](const std::vector<std::pair<int, bool>> &items) {
        shown.push_back(items);
        return choose;
    };
    env.log.userMenu = true;
    QContextMenuEvent mouse(
        QContextMenuEvent::Mouse, QPoint(30, 60), v->list()->viewport()->mapToGlobal(QPoint(30, 60)));
    QApplication::sendEvent(v->list()->viewport(), &mouse);
    QContextMenuEvent keyboard(QContextMenuEvent::Keyboard, QPoint(0, 0), v->mapToGlobal(QPoint(0, 0)));
    QApplication::sendEvent(v->list(), &keyboard);
    ASSERT_EQ(env.log.popups.size(), 2u);
    EXPECT_EQ(env.log.popups[0], std::make_pair(int(MenuDirectoryViewContext), mouse.globalPos()));
    EXPECT_EQ(env.log.popups[1], std::make_pair(int(MenuDirectoryViewContext), v->mapToGlobal(QPoint(5, 5))));
    // The menu key of the keyboard.
    QTest::keyClick(v->list(), Qt::Key_Menu);
    ASSERT_EQ(env.log.popups.size(), 3u);
    EXPECT_EQ(env.log.popups[2].second, v->mapToGlobal(QPoint(5, 5)));
    env.log.popups.pop_back();
    EXPECT_TRUE(shown.empty());

    env.log.userMenu = false;
    v->pane().selectOnly(-1);
    const std::vector<int> ids = {ID_DIRVIEW_OPEN,
                                  ID_DIRVIEW_OPEN_AS_TEXT,
                                  ID_DIRVIEW_OPEN_BINARY,
                                  ID_DIRVIEW_RUN_ASSOCIATED,
                                  ID_PROJECT_ADD,
                                  ID_DIRVIEW_COPY_FULL_PATH,
                                  ID_DIRVIEW_COPY_NAME,
                                  0,
                                  ID_DIRVIEW_COPY_TO_OTHER,
                                  ID_DIRVIEW_MOVE_TO_OTHER,
                                  0,
                                  ID_DIRVIEW_OPEN_VIEW,
                                  ID_DIRVIEW_REFRESH,
                                  ID_DIRVIEW_SETTINGS};
    auto idsOf = [](const std::vector<std::pair<int, bool>> &items) {
        std::vector<int> out;
        for (const auto &i : items)
            out.push_back(i.first);
        return out;
    };
    auto enabled = [](const std::vector<std::pair<int, bool>> &items, int id) {
        for (const auto &i : items)
            if (i.first == id)
                return i.second;
        return false;
    };
    choose = ID_DIRVIEW_SETTINGS;
    QApplication::sendEvent(v->list()->viewport(), &mouse);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(idsOf(shown[0]), ids);
    // Nothing selected: the row commands are off; the panes differ.
    for (int id : {ID_DIRVIEW_OPEN, ID_DIRVIEW_OPEN_AS_TEXT, ID_DIRVIEW_COPY_NAME, ID_PROJECT_ADD})
        EXPECT_FALSE(enabled(shown[0], id)) << id;
    for (int id : {ID_DIRVIEW_COPY_TO_OTHER, ID_DIRVIEW_REFRESH, ID_DIRVIEW_RUN_ASSOCIATED})
        EXPECT_TRUE(enabled(shown[0], id)) << id;
    EXPECT_EQ(env.log.settingsPages, std::vector<int>{14});

    // A selected row turns them on; same folders turn copying off.
    v->pane().selectItemByText(QStringLiteral("a.txt"));  // focuses the row
    v->pane().setSelected(v->pane().focusedRow(), true);
    f.type(0, QStringLiteral("="));
    choose = ID_DIRVIEW_OPEN_VIEW;
    QApplication::sendEvent(v->list()->viewport(), &mouse);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(enabled(shown[1], ID_DIRVIEW_OPEN_AS_TEXT));
    EXPECT_FALSE(enabled(shown[1], ID_DIRVIEW_COPY_TO_OTHER));
    // The application's own command goes to the application.
    EXPECT_EQ(env.log.appCommands, std::vector<int>{ID_DIRVIEW_OPEN_VIEW});
    CDirView::builtinMenuHook = nullptr;
}

// Ctrl+L lists the pane's commands in the candidate picker; the row taken
// is typed into the pane key by key, a ":" row opens the command line with
// its text, and rows of keys that are only key presses do nothing.
TEST(DirViewUi, CommandListFeedsTheChosenRow)
{
    SFakeEnvScope env;
    SFixture f;
    CDirView *v = f.view(0);
    QString answer;
    int rowsSeen = 0;
    CDirView::commandListHook = [&](CCompletionDlg &dlg) {
        rowsSeen = int(dlg.texts.size());
        EXPECT_EQ(dlg.formats.size(), dlg.texts.size());
        EXPECT_EQ(dlg.descriptions.size(), dlg.texts.size());
        dlg.resultText = answer;
        return !answer.isNull();
    };
    struct {
        const char16_t *answer;
        int focus;
        int selected;
        const char16_t *viKeys;
    } cases[] = {
        {u"G", 2, 0, nullptr},
        {u"0", 0, 0, nullptr},
        {u"j", 1, 0, nullptr},
        {u"  ", 2, 1, nullptr},  // the Space row taken with Space
        {u"\t", 2, 1, nullptr},  // Tab does nothing from here
        {u":mkdir ", 2, 1, u":mkdir "},
        {u"zz", 2, 1, nullptr},  // no such row
    };
    for (const auto &c : cases) {
        answer = QString::fromUtf16(c.answer);
        env.log.viKeys.clear();
        QTest::keyClick(v->list(), Qt::Key_L, Qt::ControlModifier);
        EXPECT_EQ(rowsSeen, 56);
        EXPECT_EQ(v->pane().focusedRow(), c.focus) << answer.toStdString();
        EXPECT_EQ(v->pane().selectedCount(), c.selected) << answer.toStdString();
        EXPECT_EQ(env.log.viKeys, c.viKeys ? QStringList{QString::fromUtf16(c.viKeys)} : QStringList())
            << answer.toStdString();
    }
    // Cancelled: nothing.
    answer = QString();
    QTest::keyClick(v->list(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(v->pane().focusedRow(), 2);
    CDirView::commandListHook = nullptr;

    // The picker itself narrows the key strings by their beginning.
    CCompletionDlg dlg;
    for (const SDirCommandRow &r : dirCommandList()) {
        dlg.texts << r.keys;
        dlg.formats << r.shown;
        dlg.descriptions << r.description;
    }
    dlg.filter = QStringLiteral("s");
    EXPECT_EQ(dlg.refill(), 3);  // sd, sf, ss
}

// Comparing, opening a file that differs in time opens the partner too and
// compares the two; an equal or one-sided file opens alone.
TEST(DirViewUi, OpeningAComparedPairComparesThem)
{
    SFakeEnvScope env;
    SFixture f;
    write(f.right + QStringLiteral("/a.txt"), "A");
    write(f.right + QStringLiteral("/b.txt"), "B");
    {
        QFile older(f.right + QStringLiteral("/a.txt"));
        ASSERT_TRUE(older.open(QIODevice::ReadWrite));
        ASSERT_TRUE(older.setFileTime(QDateTime::currentDateTime().addSecs(-100), QFileDevice::FileModificationTime));
        QFile same(f.right + QStringLiteral("/b.txt"));
        ASSERT_TRUE(same.open(QIODevice::ReadWrite));
        ASSERT_TRUE(same.setFileTime(QFileInfo(f.left + QStringLiteral("/b.txt")).lastModified(),
                                     QFileDevice::FileModificationTime));
    }
    f.type(0, QStringLiteral("-"));
    ASSERT_TRUE(f.view(0)->pane().compareMode);
    ASSERT_EQ(f.view(0)->pane().rows()[1].mark, QChar(u'*'));
    ASSERT_EQ(f.view(0)->pane().rows()[2].mark, QChar(u'='));
    f.type(0, QStringLiteral("jo"));
    EXPECT_EQ(env.log.opened, (QStringList{f.left + QStringLiteral("/a.txt"), f.right + QStringLiteral("/a.txt")}));
    ASSERT_EQ(env.log.compared.size(), 1u);
    EXPECT_EQ(env.log.compared[0],
              std::make_pair(f.left + QStringLiteral("/a.txt"), f.right + QStringLiteral("/a.txt")));
    env.log.opened.clear();
    f.type(0, QStringLiteral("jo"));
    EXPECT_EQ(env.log.opened, QStringList{f.left + QStringLiteral("/b.txt")});
    EXPECT_EQ(env.log.compared.size(), 1u);
}

// The outline bar: a directory view's frame is the directory item of the
// folder its left pane shows. A move takes the item along while no file
// lies under it; otherwise the item stays as a closed directory holding its
// files and the view gets the new folder's item. With closeDupDirview a
// folder another view shows is not shown twice: that view is brought up
// instead; with autoOpenDirView a move away from an item with files opens
// a view of its own.
TEST(DirViewUi, OutlineBarDirectoryItems)
{
    SFakeEnvScope env;
    app();
    CGlobalSettings gs;
    COutlineBar bar;
    SFixture f;
    const QString third = f.tmp.path() + QStringLiteral("/third");
    QDir().mkpath(third);
    f.frame->updateFrameTitle();
    QTreeWidgetItem *item = bar.findFrameItem(f.frame.get());
    ASSERT_TRUE(item);
    EXPECT_EQ(bar.getItemKind(item), int(COutlineBar::ItemOpenDirectory));
    EXPECT_EQ(bar.directoryOf(item), f.left);
    EXPECT_EQ(bar.findDirectoryItem(f.left, false), item);

    CDirPane &left = f.view(0)->pane();
    ASSERT_TRUE(left.setDirectory(f.right, false, true));
    item = bar.findFrameItem(f.frame.get());
    ASSERT_TRUE(item);
    EXPECT_EQ(bar.directoryOf(item), f.right);
    EXPECT_EQ(bar.topLevelItemCount(), 1);

    // A file of the folder lies under the view's item.
    QWidget fileFrame;
    QTreeWidgetItem *file = bar.updateFrameItem(
        COutlineBar::KindText, &fileFrame, nullptr, QStringLiteral("a.txt *"), f.right + QStringLiteral("/a.txt"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->parent(), item);
    EXPECT_EQ(file->text(0), QStringLiteral("a.txt"));
    EXPECT_EQ(bar.getItemKind(file), int(COutlineBar::ItemOpenFile));

    ASSERT_TRUE(left.setDirectory(f.left, false, true));
    EXPECT_EQ(left.dir(), f.left);
    EXPECT_EQ(bar.getItemKind(item), int(COutlineBar::ItemClosedDirectory));
    EXPECT_EQ(item->text(0), f.right);
    EXPECT_EQ(file->parent(), item);
    QTreeWidgetItem *now = bar.findFrameItem(f.frame.get());
    ASSERT_TRUE(now && now != item);
    EXPECT_EQ(bar.directoryOf(now), f.left);
    EXPECT_EQ(bar.topLevelItemCount(), 2);
    // Back to the folder with the file: the view takes that item again.
    ASSERT_TRUE(left.setDirectory(f.right, false, true));
    EXPECT_EQ(bar.findFrameItem(f.frame.get()), item);
    EXPECT_EQ(bar.getItemKind(item), int(COutlineBar::ItemOpenDirectory));
    EXPECT_EQ(bar.topLevelItemCount(), 1);

    // Another view on the third folder: with closeDupDirview it is brought
    // up and this pane stays.
    CDirDoc otherDoc;
    otherDoc.setPaneDir(0, third);
    otherDoc.setPaneDir(1, third);
    CDirFrame other(&otherDoc);
    other.updateFrameTitle();
    ASSERT_EQ(bar.getItemKind(bar.findDirectoryItem(third, false)), int(COutlineBar::ItemOpenDirectory));
    gs.bools[GB::closeDupDirview] = 1;
    EXPECT_TRUE(left.setDirectory(third, false, true));  // item with a file: brought up, done
    EXPECT_EQ(left.dir(), f.right);
    EXPECT_EQ(env.log.activated, std::vector<QWidget *>{&other});
    bar.removeFrameItem(&fileFrame);
    EXPECT_EQ(bar.getItemKind(item), int(COutlineBar::ItemOpenDirectory));
    EXPECT_FALSE(left.setDirectory(third, false, true));  // no files: refused
    EXPECT_EQ(left.dir(), f.right);
    EXPECT_EQ(env.log.activated.size(), 2u);
    gs.bools[GB::closeDupDirview] = 0;

    // autoOpenDirView: away from an item holding a file, a view of its own.
    bar.updateFrameItem(
        COutlineBar::KindText, &fileFrame, nullptr, QStringLiteral("a.txt"), f.right + QStringLiteral("/a.txt"));
    gs.bools[GB::autoOpenDirView] = 1;
    EXPECT_TRUE(left.setDirectory(f.left, false, true));
    EXPECT_EQ(env.log.ownViews, QStringList{f.left});
    EXPECT_EQ(left.dir(), f.right);
    gs.bools[GB::autoOpenDirView] = 0;
    // Several opened together: each in a view of its own.
    EXPECT_TRUE(left.setDirectory(third, true, true));
    EXPECT_EQ(env.log.ownViews, (QStringList{f.left, third}));
    bar.removeFrameItem(&fileFrame);
    bar.removeFrameItem(f.frame.get());
    EXPECT_EQ(bar.findDirectoryItem(f.right, false), nullptr);
}

// The labels before the path and filter boxes show their whole text (the
// filter's was cut to "フィルタ(T" in a wider font).
TEST(DirViewUi, LabelsKeepTheirWholeText)
{
    SFakeEnvScope env;
    SFixture f;
    for (int c = 0; c < 2; ++c)
        for (const QLabel *label : f.view(c)->findChildren<QLabel *>()) {
            if (!label->isVisible())
                continue;
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        }
}
