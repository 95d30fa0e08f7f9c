// The frame's and the application's window commands in the running editor:
// stepping through the recently active views, two frames arranged with the
// alternate file, the output key, the command-line paste, the exclusive
// ruled-line and box modes, the header/source switch and the switches of
// vi and the output target.
#include "edit/viengine.h"
#include "engine/ui/clipboard.h"
#include "settings/cmdids_cursor.h"
#include "settings/cmdids_edit.h"
#include "settings/cmdids_ex.h"
#include "settings/cmdids_file.h"
#include "settings/cmdids_output.h"
#include "settings/cmdids_search.h"
#include "settings/cmdids_select.h"
#include "settings/cmdids_settings.h"
#include "settings/cmdids_tools.h"
#include "settings/cmdids_view.h"
#include "settings/cmdids_window.h"
#include "settings/globalsettings.h"
#include "textwin/cmdlinehost.h"
#include "outline/ui/popupwnd.h"
#include "search/tags.h"
#include "textwin/ui/childframe.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "frame/ui/zstatusbar.h"
#include "shell/ui/znapp.h"
#include "document/zndoc.h"
#include "view/ui/znview.h"
#include "view/viewcore.h"
#include "engine/editengine.h"

#include "apptestutil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

#include <algorithm>

namespace {

CZnApp *app()
{
    return testAppAlone("shell_test_windowcmds_app", 900, 600);
}

class WindowCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        globalSettingsInstance()->bools[GB::outputViewOrBar] = false;
    }
    void TearDown() override
    {
        if (CViEngine *vi = app()->viEngine())
            vi->reset();
        CDocManager::instance()->closeAll(false);
        app()->previousDocument = {};
        app()->currentDocument = {};
        app()->boxSelectMode = false;
        app()->ruledLineMode = false;
    }
    CDocManager &mgr() { return *CDocManager::instance(); }
    CMainFrame *frame() { return app()->mainFrame(); }
    bool run(int id) { return frame()->dispatcher().dispatch(id); }
    CZnDoc *open(const QString &name, const QByteArray &text = "x\n")
    {
        return mgr().openPath(writeTestAppFile(name, text));
    }
    CZnDoc *activeDoc()
    {
        CZnView *v = activeTextViewOf(frame()->getActiveView());
        return v && v->document() ? dynamic_cast<CZnDoc *>(v->document()) : nullptr;
    }
    int childCount() { return int(frame()->mdiArea()->subWindowList().size()); }
};

TEST_F(WindowCommandsTest, NewerAndOlderViewsStopAtTheEnds)
{
    CZnDoc *a = open("ra.txt");
    CZnDoc *b = open("rb.txt");
    CZnDoc *c = open("rc.txt");
    ASSERT_TRUE(a && b && c);
    // Newest first: c, b, a.
    for (CZnDoc *d : {a, b, c})
        app()->moveViewToFront(mgr().firstTextView(d));
    mgr().activate(c);
    struct SStep {
        int id;
        CZnDoc *expected;
    };
    const SStep steps[] = {
        {ID_NEWER_FREQUENT_WINDOW, c},  // the newest view: nothing newer
        {ID_OLDER_FREQUENT_WINDOW, b},
        {ID_OLDER_FREQUENT_WINDOW, a},
        {ID_OLDER_FREQUENT_WINDOW, a},  // the oldest: nothing older
        {ID_NEWER_FREQUENT_WINDOW, b},
        {ID_NEWER_FREQUENT_WINDOW, c},
    };
    int n = 0;
    for (const SStep &s : steps) {
        EXPECT_TRUE(run(s.id));
        QCoreApplication::processEvents();
        EXPECT_EQ(activeDoc(), s.expected) << "step " << n;
        ++n;
    }
}

TEST_F(WindowCommandsTest, ArrangeWithAlternate)
{
    CZnDoc *a = open("alt_a.txt");
    ASSERT_TRUE(a);
    QMdiSubWindow *subA = frame()->mdiArea()->activeSubWindow();
    ASSERT_TRUE(subA);
    const QRect before = subA->geometry();
    // One document and no alternate file: nothing happens.
    app()->previousDocument = {};
    EXPECT_TRUE(run(ID_TILE_TWO_SIDE_BY_SIDE));
    EXPECT_EQ(childCount(), 1);
    EXPECT_EQ(subA->geometry(), before);

    // With an alternate file it is opened and the two share the client.
    const QString other = writeTestAppFile("alt_b.txt", "y\n");
    app()->previousDocument = {"alt_b.txt", other, nullptr};
    EXPECT_TRUE(run(ID_TILE_TWO_SIDE_BY_SIDE));
    ASSERT_EQ(childCount(), 2);
    const QSize client = frame()->mdiArea()->viewport()->size();
    EXPECT_EQ(activeDoc(), a);
    EXPECT_EQ(subA->geometry(), QRect(0, 0, client.width() / 2, client.height()));
    QMdiSubWindow *subB = nullptr;
    for (QMdiSubWindow *s : frame()->mdiArea()->subWindowList())
        if (s != subA)
            subB = s;
    ASSERT_TRUE(subB);
    EXPECT_EQ(subB->geometry(), QRect(client.width() / 2, 0, client.width() - client.width() / 2, client.height()));

    // Two children: one above the other, without opening anything.
    EXPECT_TRUE(run(ID_TILE_TWO_STACKED));
    EXPECT_EQ(childCount(), 2);
    EXPECT_EQ(subA->geometry(), QRect(0, 0, client.width(), client.height() / 2));
    EXPECT_EQ(subB->geometry().top(), client.height() / 2);
}

TEST_F(WindowCommandsTest, CascadeTileAndArrangeIcons)
{
    for (const char *name : {"ar_a.txt", "ar_b.txt", "ar_c.txt"})
        ASSERT_TRUE(open(QString::fromLatin1(name)));
    const QList<QMdiSubWindow *> subs = frame()->mdiArea()->subWindowList();
    ASSERT_EQ(subs.size(), 3);
    for (QMdiSubWindow *s : subs)
        s->setGeometry(10, 10, 200, 150);
    const QSize client = frame()->mdiArea()->viewport()->size();

    // Tiled: the children no longer overlap and share the client.
    EXPECT_TRUE(run(ID_WINDOW_TILE));
    int area = 0;
    for (QMdiSubWindow *a : subs) {
        area += a->width() * a->height();
        for (QMdiSubWindow *b : subs) {
            if (a != b) {
                EXPECT_FALSE(a->geometry().intersects(b->geometry()));
            }
        }
    }
    EXPECT_GT(area, client.width() * client.height() / 2);

    // Cascaded: each one further down and right than the one before.
    EXPECT_TRUE(run(ID_WINDOW_CASCADE));
    std::vector<QPoint> corners;
    for (QMdiSubWindow *s : subs)
        corners.push_back(s->pos());
    std::sort(corners.begin(), corners.end(), [](QPoint a, QPoint b) { return a.y() < b.y(); });
    EXPECT_LT(corners[0].x(), corners[1].x());
    EXPECT_LT(corners[1].y(), corners[2].y());

    // Arranged icons: the minimised children side by side on the bottom edge.
    subs[0]->showMinimized();
    subs[2]->showMinimized();
    subs[0]->move(300, 20);
    subs[2]->move(100, 60);
    QCoreApplication::processEvents();
    EXPECT_TRUE(run(ID_WINDOW_ARRANGE_ICONS));
    EXPECT_EQ(subs[0]->geometry().bottom(), client.height() - 1);
    EXPECT_EQ(subs[2]->geometry().bottom(), client.height() - 1);
    EXPECT_EQ(subs[0]->x(), 0);
    EXPECT_EQ(subs[2]->x(), subs[0]->width());
}

TEST_F(WindowCommandsTest, NextAndPreviousPaneWrapRound)
{
    CZnDoc *doc = open("panes.txt", "a\nb\n");
    ASSERT_TRUE(doc);
    CChildFrame *f = mgr().framesOf(doc).front();
    ASSERT_TRUE(f->splitRow());
    ASSERT_TRUE(f->splitColumn());
    ASSERT_EQ(f->rowCount() * f->columnCount(), 4);
    f->viewAt(0, 0)->textView()->setFocus();
    QCoreApplication::processEvents();
    // Along the row, then down, then back to the start; backwards likewise.
    const struct {
        int id, row, column;
    } steps[] = {
        {ID_NEXT_PANE, 0, 1},
        {ID_NEXT_PANE, 1, 0},
        {ID_NEXT_PANE, 1, 1},
        {ID_NEXT_PANE, 0, 0},
        {ID_PREV_PANE, 1, 1},
        {ID_PREV_PANE, 1, 0},
    };
    for (const auto &s : steps) {
        EXPECT_TRUE(run(s.id));
        QCoreApplication::processEvents();
        EXPECT_EQ(f->activeView(), f->viewAt(s.row, s.column)) << s.id << " to " << s.row << "," << s.column;
    }
}

TEST_F(WindowCommandsTest, TrayMenuOffersTheRecentListsAndLeavingTheTray)
{
    const QString recent = writeTestAppFile("tray_recent.txt", "r\n");
    ASSERT_TRUE(mgr().openPath(recent));
    QMenu menu;
    frame()->buildTrayMenu(&menu);
    QStringList items;
    QMenu *files = nullptr;
    for (QAction *a : menu.actions()) {
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
        if (a->menu() && a->text().startsWith(QStringLiteral("最近使ったファイル")))
            files = a->menu();
    }
    EXPECT_EQ(items.join(u'|'),
              QStringLiteral("新規文書作成(&N)|前回終了時ファイルを開く(&H)|-|最近使ったファイル(&F)|"
                             "お気に入りのディレクトリ(&D)|-|Zuno をトレイから削除(&X)"));
    EXPECT_EQ(menu.defaultAction(), menu.actions().value(0));
    ASSERT_TRUE(files);
    Q_EMIT files->aboutToShow();
    ASSERT_FALSE(files->actions().isEmpty());
    EXPECT_TRUE(files->actions().first()->text().contains(QStringLiteral("tray_recent.txt")));
    EXPECT_TRUE(files->actions().first()->isEnabled());
    // Choosing the recent file opens it.
    mgr().closeAll(false);
    files->actions().first()->trigger();
    QCoreApplication::processEvents();
    ASSERT_TRUE(activeDoc());
    EXPECT_EQ(QFileInfo(activeDoc()->pathName()).fileName(), QStringLiteral("tray_recent.txt"));
}

TEST_F(WindowCommandsTest, NewViewsFollowTheScrollBarAndCommandModeSwitches)
{
    CGlobalSettings *gs = globalSettingsInstance();
    const struct {
        bool hScrollBar, vi, cmdModeAtOpen;
        Qt::ScrollBarPolicy policy;
        EViMode mode;  // after the file opened from insert mode
    } rows[] = {
        {true, true, true, Qt::ScrollBarAlwaysOn, EViMode::Command},
        {false, true, false, Qt::ScrollBarAlwaysOff, EViMode::Insert},
        {true, false, true, Qt::ScrollBarAlwaysOn, EViMode::Insert},
    };
    int n = 0;
    for (const auto &r : rows) {
        gs->bools[GB::hScrollBar] = r.hScrollBar;
        gs->bools[GB::vi] = r.vi;
        gs->bools[GB::cmdModeAtOPen] = r.cmdModeAtOpen;
        app()->commandLineHost()->setMode(EViMode::Insert);
        CZnDoc *doc = open(QStringLiteral("switch%1.txt").arg(++n));
        ASSERT_TRUE(doc);
        CZnView *view = mgr().firstTextView(doc);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->horizontalScrollBarPolicy(), r.policy) << n;
        EXPECT_EQ(app()->viEngine()->mode, r.mode) << n;
        mgr().closeAll(false);
    }
    gs->bools[GB::hScrollBar] = 1;
    gs->bools[GB::cmdModeAtOPen] = 0;
}

// ":q" typed into a view closes that view's document while the key is
// still being handled; the engine must not touch the closed view after.
TEST_F(WindowCommandsTest, QuitClosesTheViewTheKeysWorkOn)
{
    CZnDoc *a = open("q_a.txt");
    CZnDoc *b = open("q_b.txt");
    ASSERT_TRUE(a && b);
    mgr().activate(b);
    CZnView *view = mgr().firstTextView(b);
    ASSERT_TRUE(view);
    QApplication::setActiveWindow(frame());
    view->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(view->hasFocus());
    globalSettingsInstance()->bools[GB::vi] = true;
    app()->commandLineHost()->reset();
    app()->commandLineHost()->setMode(EViMode::Command);
    ASSERT_EQ(app()->commandLineHost()->mode(), EViMode::Command);
    QTest::keyClicks(view, QStringLiteral(":q"));
    QTest::keyClick(view, Qt::Key_Return);
    QTest::qWait(50);
    const std::vector<CZnDoc *> docs = mgr().documents();
    EXPECT_EQ(std::count(docs.begin(), docs.end(), b), 0);
    EXPECT_EQ(std::count(docs.begin(), docs.end(), a), 1);
}

TEST_F(WindowCommandsTest, OutputKeyMakesAndStepsThroughOutputViews)
{
    CZnDoc *text = open("out_text.txt");
    ASSERT_TRUE(text);
    std::vector<QWidget *> outputs;
    app()->listOutputFrames(outputs);
    ASSERT_TRUE(outputs.empty());
    // No output view: Shift+Esc makes one.
    EXPECT_TRUE(run(ID_VIEW_OUTPUT));
    app()->listOutputFrames(outputs);
    ASSERT_EQ(outputs.size(), 1u);
    CZnDoc *out = activeDoc();
    ASSERT_TRUE(out && out->isConsole);
    // An output document gets no second window.
    EXPECT_FALSE(frame()->dispatcher().update(ID_WINDOW_NEW).enabled);
    // In the single output view it does nothing.
    EXPECT_TRUE(run(ID_VIEW_OUTPUT));
    outputs.clear();
    app()->listOutputFrames(outputs);
    EXPECT_EQ(outputs.size(), 1u);
    EXPECT_EQ(activeDoc(), out);
    // From another view it goes back to the output view.
    mgr().activate(text);
    EXPECT_TRUE(frame()->dispatcher().update(ID_WINDOW_NEW).enabled);
    EXPECT_TRUE(run(ID_VIEW_OUTPUT));
    EXPECT_EQ(activeDoc(), out);
}

TEST_F(WindowCommandsTest, PasteIntoTheCommandLineIsLiteral)
{
    ASSERT_TRUE(open("paste.txt", "one\ntwo\n"));
    CViEngine *vi = app()->viEngine();
    ICommandLineHost *host = app()->commandLineHost();
    ASSERT_TRUE(vi && host);
    struct SRow {
        const char16_t *clipboard, *line;
    };
    const SRow rows[] = {
        {u"abc\ndef", u":abc"},
        // A leading line break pastes the whole text; nothing runs.
        {u"\nq\n", u":\nq\n"},
        // A key escape stays two characters.
        {u"\u00ff%x", u":\u00ff%x"},
    };
    for (const SRow &r : rows) {
        host->reset();
        host->openExCommandLine();
        ASSERT_EQ(host->mode(), EViMode::CommandLine);
        ASSERT_TRUE(setClipboardText(QString::fromUtf16(r.clipboard)));
        EXPECT_TRUE(run(ID_EX_PASTE));
        EXPECT_EQ(host->mode(), EViMode::CommandLine);
        EXPECT_EQ(vi->commandLine, QString::fromUtf16(r.line));
    }
    // Outside the command line the paste does nothing.
    host->reset();
    const QString before = vi->commandLine;
    EXPECT_TRUE(run(ID_EX_PASTE));
    EXPECT_EQ(vi->commandLine, before);
}

// The command line's editing keys reaching the frame (from a window other
// than a text view): caret moves, Delete, Backspace and Esc; a focused text
// view types them itself.
TEST_F(WindowCommandsTest, CommandLineKeysAtTheFrame)
{
    ASSERT_TRUE(open("keys.txt", "abc\n"));
    CViEngine *vi = app()->viEngine();
    ICommandLineHost *host = app()->commandLineHost();
    ASSERT_TRUE(vi && host);
    host->reset();
    host->openExCommandLine();
    ASSERT_EQ(host->mode(), EViMode::CommandLine);
    vi->commandLineTextChanged(QStringLiteral(":abc"), 4);
    if (QWidget *f = QApplication::focusWidget())
        f->clearFocus();
    struct SStep {
        int id;
        const char *line;
        int caret;
    };
    const SStep steps[] = {
        {ID_EX_CURSOR_START, ":abc", 1},
        {ID_EX_DELETE, ":bc", 1},
        {ID_EX_CURSOR_END, ":bc", 3},
        {ID_EX_CURSOR_LEFT, ":bc", 2},
        {ID_EX_BACKSPACE, ":c", 1},
        {ID_EX_CURSOR_RIGHT, ":c", 2},
    };
    for (const SStep &s : steps) {
        EXPECT_TRUE(frame()->onCommand(s.id)) << s.id;
        EXPECT_EQ(vi->commandLine, QString::fromLatin1(s.line)) << s.id;
        EXPECT_EQ(vi->commandLineCursor, s.caret) << s.id;
    }
    // In a focused text view the frame leaves the key to the view.
    CZnView *view = activeTextViewOf(frame()->getActiveView());
    ASSERT_TRUE(view);
    frame()->activateWindow();
    view->setFocus();
    QCoreApplication::processEvents();
    if (QApplication::focusWidget() == view) {
        EXPECT_FALSE(frame()->onCommand(ID_EX_CURSOR_START));
        EXPECT_FALSE(frame()->onCommand(ID_NEWLINE));
        EXPECT_EQ(vi->commandLineCursor, 2);
        view->clearFocus();
    }
    EXPECT_TRUE(frame()->onCommand(ID_ESCAPE));
    EXPECT_NE(host->mode(), EViMode::CommandLine);
}

TEST_F(WindowCommandsTest, RuledLineAndBoxModesExcludeEachOther)
{
    struct SRow {
        bool withView;
        bool exclusive;
    };
    const SRow rows[] = {{false, true}, {false, false}, {true, true}, {true, false}};
    for (const SRow &r : rows) {
        if (r.withView) {
            ASSERT_TRUE(open("modes.txt"));
        }
        globalSettingsInstance()->bools[GB::exclusiveBoxKeisen] = r.exclusive;
        app()->boxSelectMode = false;
        app()->ruledLineMode = false;
        EXPECT_TRUE(run(ID_RULED_LINE_MODE));
        EXPECT_TRUE(app()->ruledLineMode);
        EXPECT_TRUE(run(ID_BOX_SELECT_MODE));
        EXPECT_TRUE(app()->boxSelectMode);
        EXPECT_EQ(app()->ruledLineMode, !r.exclusive) << (r.withView ? "view" : "no view");
        // Exclusive: the ruled lines come back and end the box mode;
        // otherwise the switch turns them off and the box mode stays.
        EXPECT_TRUE(run(ID_RULED_LINE_MODE));
        EXPECT_EQ(app()->ruledLineMode, r.exclusive) << (r.withView ? "view" : "no view");
        EXPECT_EQ(app()->boxSelectMode, !r.exclusive) << (r.withView ? "view" : "no view");
        EXPECT_EQ(frame()->dispatcher().update(ID_RULED_LINE_MODE).check, r.exclusive ? 1 : 0);
        EXPECT_EQ(frame()->dispatcher().update(ID_BOX_SELECT_MODE).check, r.exclusive ? 0 : 1);
        CDocManager::instance()->closeAll(false);
    }
    globalSettingsInstance()->bools[GB::exclusiveBoxKeisen] = true;
}

TEST_F(WindowCommandsTest, HeaderSourceSwitch)
{
    struct SRow {
        const char *from;
        std::vector<const char *> present;
        const char *opened;  // null: nothing opens
        bool message;
    };
    const SRow rows[] = {
        {"hs1/Main.H", {"hs1/Main.cpp"}, "hs1/Main.cpp", false},
        {"hs2/w.cxx", {"hs2/w.h"}, "hs2/w.h", false},
        {"hs3/k.h", {"hs3/k.c"}, "hs3/k.c", false},
        {"hs4/k.h", {"hs4/k.cxx", "hs4/k.c"}, "hs4/k.c", false},
        {"hs5/t.hpp", {"hs5/t.cpp"}, nullptr, false},
        {"hs6/n.c", {}, nullptr, true},
    };
    QDir dir(testAppDir()->path());
    for (const SRow &r : rows) {
        dir.mkpath(QFileInfo(QString::fromLatin1(r.from)).path());
        for (const char *p : r.present)
            writeTestAppFile(QString::fromLatin1(p), "x\n");
        CZnDoc *doc = open(QString::fromLatin1(r.from));
        ASSERT_TRUE(doc) << r.from;
        frame()->zStatusBar()->setProgramText(QString());
        EXPECT_TRUE(run(ID_FILE_SWITCH_HEADER_SOURCE));
        if (r.opened) {
            ASSERT_TRUE(activeDoc()) << r.from;
            EXPECT_EQ(activeDoc()->pathName(), testAppDir()->filePath(QString::fromLatin1(r.opened))) << r.from;
        } else {
            EXPECT_EQ(activeDoc(), doc) << r.from;
        }
        EXPECT_EQ(frame()->zStatusBar()->paneText(0) == QStringLiteral("ファイルが存在しません。"), r.message)
            << r.from;
        CDocManager::instance()->closeAll(false);
    }
}

TEST_F(WindowCommandsTest, SwitchesOfViAndOutputTarget)
{
    CGlobalSettings *g = globalSettingsInstance();
    ASSERT_TRUE(open("sw.txt"));
    g->bools[GB::vi] = true;
    app()->commandLineHost()->setMode(EViMode::Command);
    EXPECT_EQ(frame()->dispatcher().update(ID_VI_ENABLE).check, 1);
    EXPECT_TRUE(run(ID_VI_ENABLE));
    EXPECT_FALSE(g->bools[GB::vi]);
    EXPECT_EQ(app()->commandLineHost()->mode(), EViMode::Insert);
    EXPECT_EQ(frame()->dispatcher().update(ID_VI_ENABLE).check, 0);
    EXPECT_TRUE(run(ID_VI_ENABLE));
    EXPECT_TRUE(g->bools[GB::vi]);

    EXPECT_TRUE(run(ID_OUTPUT_BAR_ENABLE));
    EXPECT_TRUE(g->bools[GB::outputViewOrBar]);
    EXPECT_EQ(frame()->dispatcher().update(ID_OUTPUT_BAR_ENABLE).check, 1);
    EXPECT_EQ(frame()->dispatcher().update(ID_OUTPUT_VIEW_ENABLE).check, 0);
    EXPECT_FALSE(frame()->dispatcher().update(ID_NEW_OUTPUT_VIEW).enabled);
    EXPECT_TRUE(run(ID_OUTPUT_VIEW_ENABLE));
    EXPECT_FALSE(g->bools[GB::outputViewOrBar]);
    EXPECT_FALSE(frame()->outputBar()->isVisible());
    EXPECT_TRUE(frame()->dispatcher().update(ID_NEW_OUTPUT_VIEW).enabled);

    const bool keep = g->bools[GB::keisenProtect];
    EXPECT_TRUE(run(ID_RULED_LINE_PROTECT));
    EXPECT_EQ(g->bools[GB::keisenProtect], !keep);
    EXPECT_TRUE(run(ID_RULED_LINE_PROTECT));
    EXPECT_EQ(g->bools[GB::keisenProtect], keep);
}

// The ":tagsjump" completion shows its hits in the popup above the status
// bar; letters typed there narrow them and Enter jumps to the selected one,
// recording the command line and ending it.
TEST_F(WindowCommandsTest, SymbolCandidatesAboveTheStatusBar)
{
    CGlobalSettings *g = globalSettingsInstance();
    const QString source = writeTestAppFile("shapes.h", "// shapes\nclass Foo {\n};\nstruct Food {\n};\n");
    const QString tags = writeTestAppFile("tags",
                                          "Foo\tshapes.h\t/^class Foo {$/;\"\tc\n"
                                          "Food\tshapes.h\t/^struct Food {$/;\"\ts\n"
                                          "Fork\tshapes.h\t/^struct Fork {$/;\"\ts\n");
    const QString keepTags = g->strings[GS::tags];
    g->strings[GS::tags] = tags;
    ASSERT_TRUE(open("caller.txt", "call\n"));
    CViEngine *vi = app()->viEngine();
    ICommandLineHost *host = app()->commandLineHost();
    ASSERT_TRUE(vi && host);
    host->reset();
    host->openExCommandLine();
    vi->commandLineTextChanged(QStringLiteral(":ta Fo"), 6);
    EXPECT_TRUE(run(ID_COMPLETE_BACKWARD));
    CPopupWnd *popup = CPopupWnd::instance();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->owner(), frame());
    EXPECT_TRUE(popup->isShown());
    EXPECT_EQ(popup->model().count(), 3);
    // A row is name, file and address, tab-separated.
    EXPECT_EQ(popup->getSelectedText().section(u'\t', 0, 1), QStringLiteral("Foo\t") + source);
    EXPECT_TRUE(popup->getSelectedText().section(u'\t', 2).startsWith(QStringLiteral("/^class Foo {$/")));
    // 64 pixels in from the status bar's left, its bottom on the bar's top.
    const QPoint bar = frame()->zStatusBar()->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(popup->x(), bar.x() + 64);
    EXPECT_EQ(popup->y() + popup->height(), bar.y());
    EXPECT_LE(popup->width(), 480);

    // Letters narrow: "o" keeps Foo and Food, "d" leaves Food.
    for (Qt::Key k : {Qt::Key_O, Qt::Key_D}) {
        QTest::keyClick(CPopupWnd::instance(), k);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(vi->commandLine, QStringLiteral(":ta Food"));
    ASSERT_TRUE(CPopupWnd::instance()->isShown());
    EXPECT_EQ(CPopupWnd::instance()->model().count(), 1);

    QTest::keyClick(CPopupWnd::instance(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(CPopupWnd::instance()->isShown());
    EXPECT_NE(host->mode(), EViMode::CommandLine);
    EXPECT_EQ(vi->exHistory.getAt(0), QStringLiteral("ta Food"));
    CZnDoc *doc = activeDoc();
    ASSERT_TRUE(doc);
    EXPECT_EQ(QFileInfo(doc->pathName()).fileName(), QStringLiteral("shapes.h"));
    CZnView *view = activeTextViewOf(frame()->getActiveView());
    ASSERT_TRUE(view && view->lineMgr());
    EXPECT_EQ(view->lineMgr()->toLogical(view->viewCore().getCursorPos()).line, 4);
    g->strings[GS::tags] = keepTags;
    CTagsDatabase::instance().clear();
}

}  // namespace

// "すべて保存・終了" (ZZ, :x) saves every changed document and then leaves
// through the application's exit.
TEST_F(WindowCommandsTest, SaveAllAndExitSavesThenExits)
{
    const QString path = writeTestAppFile(QStringLiteral("zz.txt"), "old\n");
    CZnDoc *doc = mgr().openPath(path);
    ASSERT_TRUE(doc);
    STextPos at(1, 0);
    doc->engine()->insertText(at, QStringLiteral("new "));
    doc->setModifiedFlag(true);
    int exits = 0;
    app()->commandMap().on(ID_APP_EXIT, [&exits] { ++exits; });
    EXPECT_TRUE(run(ID_FILE_SAVE_ALL_EXIT));
    app()->commandMap().on(ID_APP_EXIT, [] {
        if (CMainFrame *f = app()->mainFrame())
            f->close();
    });
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(doc->isModified());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("new old\n"));
}

// The cursor commands of the key table reach the text view through the
// frame as they do from their keys: the logical line's ends, and a page
// down or up that extends the selection.
TEST_F(WindowCommandsTest, LogicalLineEndsAndPageSelectionFromTheFrame)
{
    QByteArray text = "abcdef\n";
    for (int i = 0; i < 200; ++i)
        text += "line\n";
    ASSERT_TRUE(open("cursor.txt", text));
    CZnView *v = activeTextViewOf(frame()->getActiveView());
    ASSERT_TRUE(v);
    CViewCore &core = v->viewCore();
    core.jumpToPos(1, true, 3);
    EXPECT_TRUE(run(ID_LOGICAL_LINE_END));
    EXPECT_EQ(core.getCursorPos().offset, 6);
    EXPECT_TRUE(run(ID_LOGICAL_LINE_START));
    EXPECT_EQ(core.getCursorPos().offset, 0);
    EXPECT_TRUE(run(ID_PAGE_DOWN_EXTEND));
    const int down = core.getCursorPos().line;
    EXPECT_GT(down, 2);
    EXPECT_NE(core.selectionKind, SelectionNone);
    EXPECT_EQ(core.getSelStart().line, 1);
    EXPECT_TRUE(run(ID_PAGE_UP_EXTEND));
    EXPECT_LT(core.getCursorPos().line, down);
}

// "インクリメンタルサーチ" opens the vi engine's search line from insert or
// command mode, and closing the line returns to the mode it came from.
TEST_F(WindowCommandsTest, IncrementalSearchOpensTheSearchLineAndReturns)
{
    ASSERT_TRUE(open("inc.txt", "abc\n"));
    CViEngine *vi = app()->viEngine();
    ASSERT_TRUE(vi);
    CGlobalSettings *g = globalSettingsInstance();
    const int viWas = g->bools[GB::vi];
    g->bools[GB::vi] = true;
    for (EViMode from : {EViMode::Insert, EViMode::Command}) {
        vi->reset();
        vi->setMode(from);
        EXPECT_TRUE(run(ID_INCREMENTAL_SEARCH));
        EXPECT_EQ(vi->mode, EViMode::CommandLine) << int(from);
        EXPECT_EQ(vi->commandLine, QStringLiteral("/")) << int(from);
        // The mode to return to, and the mark of a search from a command.
        EXPECT_EQ(vi->prevMode, from) << int(from);
        EXPECT_TRUE(vi->incSearchCommand) << int(from);
        vi->processKey(u'\x1b', 1);
        EXPECT_EQ(vi->mode, from) << int(from);
    }
    g->bools[GB::vi] = viWas;
}
