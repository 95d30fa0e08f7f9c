// The binary editor inside the application: its context menus from the user
// menu, the settings command, and what a binary pane's activation tells the
// rest of the application.
#include "outline/ui/outlinebar.h"
#include "outline/ui/outlinetreectrl.h"
#include "settings/cmdids_edit.h"
#include "settings/cmdids_file.h"
#include "settings/cmdids_select.h"
#include "settings/cmdids_settings.h"
#include "settings/globalsettings.h"
#include "settings/ui/menu_builder.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/znapp.h"
#include "textwin/cmdlinehost.h"
#include "views/ui/binframe.h"
#include "views/ui/binoutline.h"
#include "views/ui/binview.h"

#include "apptestutil.h"
#include "dochooksspy.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QTimer>

namespace {

CZnApp *app()
{
    return testApp("shell_test_binaryapp", 900, 600);
}

QString writeFile(const QString &name, const QByteArray &bytes)
{
    return writeTestAppFile(name, bytes);
}

struct SSeenItem {
    int id;
    bool enabled;
};

// Opens the context menu of a widget, records its command items and
// triggers the one with chooseId (0: none).
std::vector<SSeenItem> contextMenuOf(QWidget *w, int chooseId = 0)
{
    std::vector<SSeenItem> seen;
    QTimer::singleShot(50, [&seen, chooseId] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction *choose = nullptr;
        for (QAction *a : menu->actions())
            if (!a->isSeparator()) {
                seen.push_back({int(menuActionCommand(a)), a->isEnabled()});
                if (chooseId && int(menuActionCommand(a)) == chooseId)
                    choose = a;
            }
        if (choose)
            choose->trigger();
        menu->close();
    });
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(120, 40), w->mapToGlobal(QPoint(120, 40)));
    QApplication::sendEvent(w, &e);
    QApplication::processEvents();
    return seen;
}

class BinaryAppTest : public ::testing::Test {
protected:
    void SetUp() override { app(); }
    void TearDown() override { CDocManager::instance()->closeAll(false); }
    CDocManager &mgr() { return *CDocManager::instance(); }
};

}  // namespace

// The pane's menu is the user menu's "バイナリビュー右ボタン" with states from
// the routing chain; its settings item opens the settings dialog at the
// binary view's page. The overview column's menu is "全体イメージ右ボタン",
// its only item disabled.
TEST_F(BinaryAppTest, ContextMenusComeFromTheUserMenu)
{
    CBinDoc *doc = mgr().openBinaryDocument(writeFile("menu.bin", QByteArray("\x10\x20\x30", 3)));
    ASSERT_TRUE(doc);
    CBinChildFrame *frame = mgr().binaryFramesOf(doc).front();
    CBinView *view = frame->activeView();
    view->setFocus();
    QApplication::processEvents();
    int page = -1;
    app()->mainFrame()->globalSettingsDialog = [&page](int p) { page = p; };
    const std::vector<SSeenItem> items = contextMenuOf(view->viewport(), ID_BINARY_VIEW_SETTINGS);
    ASSERT_EQ(items.size(), 7u);
    const int ids[] = {
        ID_EDIT_UNDO, ID_EDIT_REDO, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_SELECT_ALL, ID_BINARY_VIEW_SETTINGS};
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i].id, ids[i]) << i;
    EXPECT_FALSE(items[0].enabled);  // nothing to undo
    EXPECT_FALSE(items[3].enabled);  // nothing selected
    EXPECT_TRUE(items[4].enabled);
    EXPECT_EQ(page, 16);
    app()->mainFrame()->globalSettingsDialog = nullptr;

    const std::vector<SSeenItem> overview = contextMenuOf(frame->outlinePane());
    ASSERT_EQ(overview.size(), 1u);
    EXPECT_EQ(overview[0].id, ID_OVERVIEW_SETTINGS);
    EXPECT_FALSE(overview[0].enabled);
}

// A binary pane taking the focus selects its frame's item in the outline bar
// (items under their folders, titles without the modified mark), makes its
// folder the current one, heads the recently active views and becomes the
// current file of the alternate-file record; an activation from the outline
// bar adds the file to the recent files. A closed frame's item goes.
TEST_F(BinaryAppTest, FocusTellsTheApplication)
{
    QDir(testAppDir()->path()).mkpath("one");
    QDir(testAppDir()->path()).mkpath("two");
    const QString pa = writeFile("one/a.bin", "A");
    const QString pb = writeFile("two/b.bin", "B");
    CBinDoc *a = mgr().openBinaryDocument(pa);
    CBinDoc *b = mgr().openBinaryDocument(pb);
    ASSERT_TRUE(a && b);
    COutlineBar *bar = getOutlineBar();
    ASSERT_TRUE(bar);
    CBinChildFrame *fa = mgr().binaryFramesOf(a).front();
    CBinChildFrame *fb = mgr().binaryFramesOf(b).front();
    QTreeWidgetItem *ia = bar->findFrameItem(fa);
    QTreeWidgetItem *ib = bar->findFrameItem(fb);
    ASSERT_TRUE(ia && ib);
    EXPECT_EQ(ia->text(0), "a.bin");
    ASSERT_TRUE(ia->parent());
    EXPECT_EQ(ia->parent()->text(0), QFileInfo(pa).absolutePath());
    EXPECT_NE(ia->parent(), ib->parent());
    a->setModifiedFlag(true);
    EXPECT_EQ(ia->text(0), "a.bin");

    struct SRecent final : CDocAppHooksSpy {
        QStringList files;
        void addRecentFile(const QString &p) override { files << p; }
    };
    auto spy = std::make_unique<SRecent>();
    const QStringList &recent = spy->files;
    app()->mainFrame()->activateChildFrame(fb);
    fb->activeView()->setFocus();
    QApplication::processEvents();
    app()->mainFrame()->activateChildFrame(fa);
    fa->activeView()->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(bar->currentItem(), ia);
    EXPECT_EQ(QDir::currentPath(), QFileInfo(pa).absolutePath());
    ASSERT_FALSE(app()->recentViews().empty());
    EXPECT_EQ(app()->recentViews().front(), fa->activeView());
    EXPECT_EQ(app()->currentDocument.path, pa);
    EXPECT_EQ(app()->previousDocument.path, pb);
    EXPECT_TRUE(recent.isEmpty());
    // Chosen in the outline bar.
    Q_EMIT bar->tree()->itemActivated(ib, 0);
    QApplication::processEvents();
    EXPECT_EQ(recent, QStringList{pb});
    EXPECT_EQ(bar->currentItem(), ib);
    EXPECT_FALSE(app()->activatedFromOutlineBar);
    spy.reset();

    mgr().closeBinaryDocument(b, false);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(bar->findFrameItem(fb), nullptr);
    EXPECT_EQ(bar->topLevelItemCount(), 1);
}

// A count before '/' in a binary pane finds that many matches on.
TEST_F(BinaryAppTest, CountBeforeSearch)
{
    CBinDoc *doc = mgr().openBinaryDocument(writeFile("count.bin", QByteArray("\xab\x00\xab\x00\xab\x00\xab\x00", 8)));
    ASSERT_TRUE(doc);
    CBinView *view = mgr().binaryFramesOf(doc).front()->activeView();
    view->setFocus();
    QApplication::processEvents();
    CGlobalSettings *gs = globalSettingsInstance();
    const int keepVi = gs->bools[GB::vi];
    gs->bools[GB::vi] = 1;
    view->env()->setViMode(EViMode::Command);
    QTest::keyClicks(QApplication::focusWidget(), "3/ab");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(view->getCaretOffset(), 6u);
    EXPECT_EQ(view->core().count, 0);
    // Without a count: the next one (wrapping to the start).
    view->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), "/ab");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(view->getCaretOffset(), 0u);
    EXPECT_FALSE(doc->isModified());
    gs->bools[GB::vi] = keepVi;
}

// A user without vi commands types bytes: a click on a byte and "ab"
// overwrite it, Esc keeps the view typing, the Insert key switches to
// inserting; no key reaches vi command mode. With vi commands the binary
// view starts in vi command mode as before.
TEST_F(BinaryAppTest, WithoutViCommandsTheViewTypesBytes)
{
    CGlobalSettings *gs = globalSettingsInstance();
    const int keepVi = gs->bools[GB::vi];
    QByteArray bytes(256, 0);
    for (int i = 0; i < 256; ++i)
        bytes[i] = char(i);
    const auto openView = [&](const char *name) -> CBinView * {
        CBinDoc *doc = mgr().openBinaryDocument(writeFile(QString::fromLatin1(name), bytes));
        if (!doc)
            return nullptr;
        CBinView *view = mgr().binaryFramesOf(doc).front()->activeView();
        view->setFocus();
        QApplication::processEvents();
        return view;
    };
    const auto data = [](CBinView *view) {
        const CBinBuffer &b = view->core().buffer();
        return b.bytes(0, b.size());
    };
    gs->bools[GB::vi] = 0;
    app()->commandLineHost()->reset();
    CBinView *view = openView("modeless.bin");
    ASSERT_TRUE(view);
    EXPECT_EQ(view->env()->viMode(), EViMode::Overwrite);
    // The byte at offset 0x10: the second data row, the first column.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(100, 45));
    EXPECT_EQ(view->getCaretOffset(), 0x10u);
    QTest::keyClicks(QApplication::focusWidget(), "ab");
    std::vector<quint8> expect(bytes.begin(), bytes.end());
    expect[0x10] = 0xab;
    EXPECT_EQ(data(view), expect);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(view->env()->viMode(), EViMode::Overwrite);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
    EXPECT_EQ(view->env()->viMode(), EViMode::Insert);
    QTest::keyClicks(QApplication::focusWidget(), "cd");
    EXPECT_EQ(data(view).size(), 257u);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(view->env()->viMode(), EViMode::Insert);
    CDocManager::instance()->closeAll(false);

    gs->bools[GB::vi] = 1;
    app()->commandLineHost()->reset();
    view = openView("vi.bin");
    ASSERT_TRUE(view);
    EXPECT_EQ(view->env()->viMode(), EViMode::Command);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
    EXPECT_EQ(view->env()->viMode(), EViMode::Insert);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(view->env()->viMode(), EViMode::Command);
    gs->bools[GB::vi] = keepVi;
    app()->commandLineHost()->reset();
}

// A binary frame activated in the MDI area (the window list, Ctrl+Tab) gives
// its pane the focus, and with it the pane's activation steps.
TEST_F(BinaryAppTest, ActivatedFrameFocusesItsPane)
{
    app()->mainFrame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app()->mainFrame()));
    CBinDoc *a = mgr().openBinaryDocument(writeFile("act-a.bin", "A"));
    CBinDoc *b = mgr().openBinaryDocument(writeFile("act-b.bin", "B"));
    ASSERT_TRUE(a && b);
    CBinChildFrame *fa = mgr().binaryFramesOf(a).front();
    QMdiArea *area = app()->mainFrame()->mdiArea();
    auto *sub = qobject_cast<QMdiSubWindow *>(fa->parentWidget());
    ASSERT_TRUE(area && sub);
    EXPECT_EQ(app()->currentDocument.path, b->pathName());
    area->setActiveSubWindow(sub);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), fa->activeView());
    EXPECT_EQ(app()->currentDocument.path, a->pathName());
}

// Reloading a text document in binary mode closes its text window and opens
// the file in the binary editor: the open waits for the close, which would
// otherwise leave the text document still open, so that nothing opened. The
// binary window is the active one afterwards; the close is a reload's, so
// that the last text document leaves no new empty document in front of it
// ("newdocAllclosed"), while a later close of the last one still does.
TEST_F(BinaryAppTest, TextReloadInBinaryModeOpensTheBinaryEditor)
{
    CGlobalSettings *gs = globalSettingsInstance();
    const int keepNewDoc = gs->bools[GB::newdocAllclosed];
    const auto settle = [] {
        for (int i = 0; i < 4; ++i) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };
    app()->mainFrame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app()->mainFrame()));
    QMdiArea *area = app()->mainFrame()->mdiArea();
    for (const bool beside : {false, true}) {
        SCOPED_TRACE(beside ? "beside another text document" : "the only document");
        gs->bools[GB::newdocAllclosed] = 0;
        mgr().closeAll(false);
        settle();
        ASSERT_TRUE(mgr().documents().empty());
        gs->bools[GB::newdocAllclosed] = 1;
        CZnDoc *other = beside ? mgr().openPath(writeFile("reload-beside.txt", "cd\n")) : nullptr;
        const QString path = writeFile("reload-binary.txt", "ab\n");
        CZnDoc *doc = mgr().openPath(path);
        ASSERT_TRUE(doc);
        ASSERT_TRUE(doc->onCommand(ID_FILE_RELOAD_BINARY));
        settle();
        EXPECT_EQ(mgr().findOpenDocument(path), nullptr);
        CBinDoc *bin = mgr().findOpenBinary(path);
        ASSERT_TRUE(bin);
        ASSERT_EQ(mgr().binaryFramesOf(bin).size(), 1u);
        EXPECT_EQ(mgr().documents(), beside ? std::vector<CZnDoc *>{other} : std::vector<CZnDoc *>{});
        ASSERT_TRUE(area->activeSubWindow());
        EXPECT_EQ(area->activeSubWindow()->widget(), mgr().binaryFramesOf(bin).front());
        EXPECT_EQ(app()->currentDocument.path, path);

        // An ordinary close of the last text document afterwards leaves
        // the new empty one.
        CZnDoc *last = beside ? other : mgr().openPath(writeFile("reload-after.txt", "ef\n"));
        ASSERT_TRUE(last);
        mgr().closeDocument(last, false);
        settle();
        ASSERT_EQ(mgr().documents().size(), 1u);
        EXPECT_TRUE(mgr().documents().front()->isEmpty());
        EXPECT_TRUE(mgr().documents().front()->pathName().isEmpty());
    }
    gs->bools[GB::newdocAllclosed] = 0;
    mgr().closeAll(false);
    settle();
    gs->bools[GB::newdocAllclosed] = keepNewDoc;
}
