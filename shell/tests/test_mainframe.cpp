// The main frame: menus from the menu definition reaching their handlers,
// keys through the current mode's table, status-bar panes and command-line
// edit, private messages across threads, output drain, placement, locks.
#include "engine/tests/eventually.h"
#include "shell/applayers.h"
#include "engine/lockedstring.h"
#include "engine/profile.h"
#include "settings/cmdids_edit.h"
#include "settings/cmdids_ex.h"
#include "settings/cmdids_file.h"
#include "settings/cmdids_help.h"
#include "settings/cmdids_recent.h"
#include "settings/cmdids_select.h"
#include "settings/cmdids_view.h"
#include "settings/commands_env.h"
#include "settings/globalsettings.h"
#include "settings/menu.h"
#include "textwin/cmdlinehost.h"
#include "online/ui/aboutdlg.h"
#include "handover/ui/instancelock.h"
#include "shell/ui/mainframe.h"
#include "settings/ui/menu_builder.h"
#include "frame/ui/toolicon.h"
#include "frame/ui/zstatusbar.h"
#include "shell/ui/znapp.h"
#include "shell/framecmds.h"
#include "shell/windowplacement.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QRegularExpression>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

namespace {

// Stands in for the vi interpreter. Tests set m, text, controlCode and message as the answers the
// frame will get, and the other fields record what the frame hands over. One instance serves the
// whole run, so SetUp puts the fields back between tests.
struct CFakeHost : ICommandLineHost {
    // Cast to EViMode by mode(). The tests use 0 to 3, and the frame reads it again only when
    // asked, so a change is followed by selectAccelTableForMode() or updateModePanes() where the
    // result matters.
    int m = 0;
    QString text;
    // Single characters and whole strings land in the same text, so one comparison checks the
    // order across both calls.
    QString chars;
    // -1 means that no cursor position has been told yet.
    int cursor = -1;
    QString edited;
    bool controlCode = false;
    bool message = false;
    int exOpened = 0;
    int shown = 0;
    QStringList keys;
    void processKey(char16_t ch, int) override { chars += QChar(ch); }
    void commandLineInputString(const QString &s) override { chars += s; }
    void setCommandLineCursor(int index) override { cursor = index; }
    void commandLineTextChanged(const QString &t, int) override { edited = t; }
    EViMode mode() const override { return EViMode(m); }
    QString commandLineText() const override { return text; }
    void openExCommandLine() override { ++exOpened; }
    void showCommandLine(const QString &, bool) override { ++shown; }
    // Both kinds of key text share one list, told apart by the prefix, so their relative order can
    // be checked as well.
    void sendKeys(const QString &k) override { keys << "keys:" + k; }
    void sendKeysAsViCommand(const QString &k) override { keys << "vi:" + k; }
    bool awaitsControlCode() const override { return controlCode; }
    bool holdsMessage() const override { return message; }
};

// A view in the MDI area that records the commands it handles.
class CTestView : public QWidget, public CCommandMapTarget, public ICaretTickTarget {
public:
    // The log belongs to the caller and must outlive the view. StrongFocus lets the view take the
    // focus by Tab as well as by click.
    explicit CTestView(QStringList *log) : m_log(log) { setFocusPolicy(Qt::StrongFocus); }
    // Until this is called for an id, the view does not answer that command and it passes on down
    // the chain. The id is captured by value, so handle(59393) logs "view:59393" each time the
    // command runs.
    void handle(int id)
    {
        commandMap().on(id, [this, id] { m_log->append("view:" + QString::number(id)); });
    }
    // Adds one character per call, so ten ticks read as a ten-character pattern.
    void onCaretTimer(bool on) override { ticks += on ? '1' : '0'; }
    QStringList *m_log;
    QString ticks;
};

// Created by app() before the application object, since both profile files and the icon theme live
// in it.
QTemporaryDir *g_dir = nullptr;

// The fallback icon theme alone, holding one of the tool bar's icons
// ("document-new"), as the only theme searched.
void useTestIconTheme(const QString &root)
{
    // The subfolder has to match the Directories entry written to index.theme below, or the icon
    // lookup does not find the image.
    const QString folder = root + "/hicolor/24x24/actions";
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile index(root + "/hicolor/index.theme");
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=hicolor\nDirectories=24x24/actions\n\n[24x24/actions]\nSize=24\nType=Fixed\n");
    index.close();
    // One solid colour, so that a single pixel is enough to recognise this icon later.
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(Qt::red);
    // A failed ASSERT leaves only this function, and app() carries on with its own set-up.
    ASSERT_TRUE(image.save(folder + "/document-new.png"));
    // Replaces the search paths instead of adding to them, so themes installed on the machine
    // cannot supply icons.
    QIcon::setThemeSearchPaths({root});
    QIcon::setThemeName("hicolor");
}
CFakeHost *g_host = nullptr;
QStringList *g_messages = nullptr;

// Builds the application at the first call and returns the same one afterwards, so all tests share
// one frame and its state. The order matters: profile files and message handler come before the
// constructor, the icon theme and the command-line host before initHeadless(), and the frame is
// used only after that.
CZnApp *app()
{
    static CZnApp *a = nullptr;
    if (!a) {
        // Qt needs argc and argv to stay valid as long as the application object lives, hence the
        // statics.
        static int argc = 1;
        static char arg0[] = "shell_test_mainframe";
        static char *argv[] = {arg0, nullptr};
        g_dir = new QTemporaryDir;
        // Redirects the settings into the temporary directory, so a run neither reads nor changes
        // the user's own profile.
        CProfileStore::instance().useFiles(g_dir->filePath("profile.ini"), g_dir->filePath("registry.ini"));
        g_messages = new QStringList;
        setSettingsMessageHandler([](const QString &t) { g_messages->append(t); });
        a = new CZnApp(argc, argv);
        useTestIconTheme(g_dir->filePath("icons"));
        g_host = new CFakeHost;
        a->setCommandLineHost(g_host);
        // EXPECT is used here because ASSERT returns without a value, which a function returning a
        // pointer cannot do.
        EXPECT_TRUE(a->initHeadless(true));
        a->mainFrame()->resize(900, 600);
        a->mainFrame()->show();
        // Waits until the window is really on screen; the tool bar test depends on a first paint
        // having happened.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(a->mainFrame()));
    }
    return a;
}

CMainFrame *frame()
{
    return app()->mainFrame();
}

// Every test starts from the same host and application state, and views made by addView() write to
// a log that is new for each test.
class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        g_host->m = 0;
        g_host->text.clear();
        g_host->chars.clear();
        g_host->cursor = -1;
        g_host->controlCode = false;
        g_host->message = false;
        g_host->keys.clear();
        g_host->exOpened = 0;
        g_host->shown = 0;
        app()->ruledLineMode = false;
        app()->boxSelectMode = false;
        app()->macroRecording = false;
        app()->outputSink = nullptr;
        // Comes after the mode and ruledLineMode have been reset, because the table is picked from
        // them.
        frame()->selectAccelTableForMode();
        // A test that toggles the status bar could leave it hidden if it fails halfway.
        frame()->statusBar()->show();
    }
    void TearDown() override
    {
        // The views hold a pointer to m_log, so their windows are closed while the fixture still
        // exists.
        frame()->mdiArea()->closeAllSubWindows();
        QCoreApplication::processEvents();
    }
    // Puts a focused view into a new MDI child. The child window owns the view, so callers must
    // not delete it.
    CTestView *addView()
    {
        auto *v = new CTestView(&m_log);
        QMdiSubWindow *sub = frame()->mdiArea()->addSubWindow(v);
        sub->show();
        frame()->mdiArea()->setActiveSubWindow(sub);
        frame()->activateWindow();
        v->setFocus();
        // Lets activation and focus changes arrive before the caller sends keys.
        QCoreApplication::processEvents();
        return v;
    }
    QStringList m_log;
};

// Matches the full text including the access key, such as "表示(&V)". Entries without a submenu are
// skipped, and null is returned when nothing fits.
QMenu *topMenu(const QString &title)
{
    for (QAction *a : frame()->menuBar()->actions())
        if (a->menu() && a->text() == title)
            return a->menu();
    return nullptr;
}

// Looks only at the menu's direct entries, not into submenus. The menu must not be null; the
// result is null if the command is absent.
QAction *findCommand(QMenu *menu, int id)
{
    for (QAction *a : menu->actions())
        if (menuActionCommand(a) == id)
            return a;
    return nullptr;
}

TEST_F(MainFrameTest, MainMenuComesFromTheMenuDefinition)
{
    QStringList titles;
    for (QAction *a : frame()->menuBar()->actions())
        titles << a->text();
    // Compares order and access keys too, so moving or relabelling a menu in the definition shows
    // up here.
    EXPECT_EQ(titles,
              (QStringList{"ファイル(&F)",
                           "検索(&K)",
                           "表示(&V)",
                           "ウィンドウ(&W)",
                           "ツール(&T)",
                           "スクリプト(&X)",
                           "設定(&S)",
                           "その他(&O)"}));
    QMenu *view = topMenu("表示(&V)");
    ASSERT_TRUE(view);
    QAction *statusBar = findCommand(view, ID_VIEW_STATUS_BAR);
    ASSERT_TRUE(statusBar);
    // Only the start is compared, since a key text may follow the label after a tab.
    EXPECT_TRUE(statusBar->text().startsWith("ステータスバー"));
}

// With the fallback theme alone the tool bar starts with its drawn labels
// and takes the theme's icons after the first paint: what the theme has
// replaces its label, the rest keep theirs.
TEST_F(MainFrameTest, ToolBarTakesTheThemesIconsOnceTheWindowIsPainted)
{
    // On a richer theme the cut button could get an icon of its own, and the second half of the
    // test would mean nothing.
    ASSERT_TRUE(iconThemeIsFallbackOnly());
    QAction *themed = frame()->commandAction(ID_FILE_NEW);
    QAction *drawn = frame()->commandAction(ID_EDIT_CUT);
    // An icon taken from a theme carries its theme name, while a drawn one has an empty name. The
    // swap happens after painting, so it is waited for.
    ZN_EXPECT_EQ_EVENTUALLY(themed->icon().name(), QString("document-new"), 5000);
    // Pixel (12, 12) is the middle of the 24 by 24 image, filled red by useTestIconTheme().
    EXPECT_EQ(themed->icon().pixmap(24, 24).toImage().pixelColor(12, 12), QColor(Qt::red));
    EXPECT_FALSE(drawn->icon().isNull());
    EXPECT_TRUE(drawn->icon().name().isEmpty());
}

// A held bar keeps what it shows whatever asks for it to be built; the
// release builds it once, for the popup asked for last.
TEST_F(MainFrameTest, HeldMenuBarIsBuiltOnceAtTheRelease)
{
    // Reads the bar anew at each call, so the results before, during and after the hold can be
    // compared.
    const auto titles = [] {
        QStringList t;
        for (QAction *a : frame()->menuBar()->actions())
            t << a->text();
        return t;
    };
    const QStringList frameOwn = titles();
    // The frame is shared, so this relies on earlier tests leaving the main frame's popup in
    // place; the test puts it back at its end for the same reason.
    ASSERT_EQ(frame()->menuPopup(), int(MenuMainFrame));
    frame()->holdMenuBar();
    frame()->showMenuPopup(MenuTextView);
    // A direct rebuild is held back just like a change of popup.
    frame()->rebuildMainMenu();
    EXPECT_EQ(titles(), frameOwn);
    frame()->releaseMenuBar();
    const QStringList textView = titles();
    EXPECT_NE(textView, frameOwn);
    EXPECT_TRUE(textView.contains("編集(&E)")) << textView.join(u' ').toStdString();
    // Nothing more is built by a second release.
    QAction *first = frame()->menuBar()->actions().value(0);
    frame()->releaseMenuBar();
    // Compares the action itself, not its text: a second build of the same popup would give equal
    // titles and go unnoticed.
    EXPECT_EQ(frame()->menuBar()->actions().value(0), first);
    frame()->showMenuPopup(MenuMainFrame);
    EXPECT_EQ(titles(), frameOwn);
}

TEST_F(MainFrameTest, MenuCommandReachesHandlerThroughTheChain)
{
    // 59393 is the number behind ID_VIEW_STATUS_BAR, as the logged "view:59393" below confirms.
    QAction *statusBar = findCommand(topMenu("表示(&V)"), 59393);
    ASSERT_TRUE(statusBar);
    // No view: the frame answers.
    ASSERT_TRUE(frame()->statusBar()->isVisible());
    statusBar->trigger();
    EXPECT_FALSE(frame()->statusBar()->isVisible());
    statusBar->trigger();
    EXPECT_TRUE(frame()->statusBar()->isVisible());
    // A view that handles the command comes first in the chain.
    CTestView *v = addView();
    v->handle(ID_VIEW_STATUS_BAR);
    statusBar->trigger();
    EXPECT_EQ(m_log, QStringList{"view:59393"});
    // Still visible although the action was triggered: the view took the command, so the frame's
    // own toggle did not run.
    EXPECT_TRUE(frame()->statusBar()->isVisible());
    // The About command is the application's: it is enabled, an unhandled one is not.
    frame()->updateCommandActions(
        {frame()->commandAction(ID_APP_ABOUT), frame()->commandAction(ID_FILE_NEW), statusBar});
    // The check mark follows the bar's visibility, which the view's handling left untouched.
    EXPECT_TRUE(statusBar->isChecked());
    EXPECT_TRUE(frame()->commandAction(ID_APP_ABOUT)->isEnabled());
    EXPECT_FALSE(frame()->commandAction(ID_FILE_NEW)->isEnabled());
    EXPECT_TRUE(statusBar->isEnabled());
}

TEST_F(MainFrameTest, DynamicMenuEntriesShowTheirPath)
{
    // An empty path tells the frame that an id has no entry in its list.
    app()->dynamicMenuPath = [](int id) { return id == 33426 ? QString("/home/u/a.txt") : QString(); };
    frame()->setStatusText("before");
    // A known text in the pane makes it visible that the two calls below change nothing.
    frame()->showDynamicMenuPath(33427);  // beyond the list: nothing
    EXPECT_EQ(frame()->zStatusBar()->paneText(ZnPane::Message), "before");
    frame()->showDynamicMenuPath(57600);  // not a dynamic item
    EXPECT_EQ(frame()->zStatusBar()->paneText(ZnPane::Message), "before");
    frame()->showDynamicMenuPath(33426);
    EXPECT_EQ(frame()->zStatusBar()->paneText(ZnPane::Message), "/home/u/a.txt");
    // The two neighbouring numbers mark the upper edge of one range of dynamic ids: 32847 is the
    // last inside, 32848 the first outside.
    EXPECT_TRUE(isDynamicMenuId(32847));
    EXPECT_FALSE(isDynamicMenuId(32848));
    // The application outlives the test, so a hook left in place would answer in later tests.
    app()->dynamicMenuPath = nullptr;
}

TEST_F(MainFrameTest, QtsOwnTextsAreJapanese)
{
    ASSERT_TRUE(installQtJapaneseTranslations());
    // translate() returns the source text when it finds nothing, so a missing translation would
    // show up here as "Cancel".
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("キャンセル"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Save"), QStringLiteral("保存"));
    // The file dialog's kinds of entries.
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Folder"), QStringLiteral("フォルダー"));
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "%1 File"), QStringLiteral("%1 ファイル"));
}

TEST_F(MainFrameTest, RecentFolderMenuListsTheFolders)
{
    QStringList folders;
    // Captures the list by reference, so changing folders below changes what the next expansion
    // sees. value() gives an empty string past the end, which is where the list stops.
    app()->dynamicMenuPath = [&](int id) { return folders.value(id - ID_DIRECTORY_MRU_FIRST); };
    QMenu menu;
    auto *placeholder = new QAction(QStringLiteral("MRU directory"), &menu);
    // The entry's data holds the first id of the range; that is how the expansion recognises it
    // and knows where to count from.
    placeholder->setData(int(ID_DIRECTORY_MRU_FIRST));
    menu.addAction(placeholder);
    frame()->expandDynamicMenuItems(&menu);
    ASSERT_EQ(menu.actions().size(), 1);
    // With no folders the placeholder stays, greyed out, so a later expansion still has an entry
    // to start from.
    EXPECT_FALSE(menu.actions()[0]->isEnabled());
    folders = {QStringLiteral("/home/u/src"), QStringLiteral("/tmp/a&b")};
    frame()->expandDynamicMenuItems(&menu);
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("&1 /home/u/src"));
    // The ampersand in the path is doubled, otherwise the menu would take the "b" after it as an
    // access key.
    EXPECT_EQ(menu.actions()[1]->text(), QStringLiteral("&2 /tmp/a&&b"));
    // Ids run on from the first one, so the second entry leads back to folders[1].
    EXPECT_EQ(menu.actions()[1]->data().toInt(), ID_DIRECTORY_MRU_FIRST + 1);
    EXPECT_TRUE(menu.actions()[1]->isEnabled());
    // The list shrinks again: the extra items go.
    folders = {QStringLiteral("/x")};
    frame()->expandDynamicMenuItems(&menu);
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("&1 /x"));
    app()->dynamicMenuPath = nullptr;
}

TEST_F(MainFrameTest, MenuItemsShowTheKeyOfTheCurrentMode)
{
    QMenu *file = topMenu("ファイル(&F)");
    ASSERT_TRUE(file);
    // The key is looked up in the current mode's table, which SetUp has chosen for mode 0, and is
    // put after a tab in the entry's text.
    frame()->applyMenuKeyTexts(file);
    QAction *newFile = findCommand(file, ID_FILE_NEW);
    ASSERT_TRUE(newFile);
    EXPECT_TRUE(newFile->text().endsWith("\tCtrl+N")) << newFile->text().toStdString();
    // Applied twice, the key text is not repeated.
    frame()->applyMenuKeyTexts(file);
    EXPECT_EQ(newFile->text().count('\t'), 1);
}

TEST_F(MainFrameTest, KeyMapsThroughTheCurrentModesTable)
{
    CTestView *v = addView();
    // The view answers every command the cases expect, so the log shows which one the key was
    // mapped to.
    for (int id : {32773, 33160, 33152, 32781, 57600})
        v->handle(id);
    struct Case {
        int mode;
        bool ruled;
        int key;
        Qt::KeyboardModifiers mods;
        int keyMode;
        const char *logged;
    } cases[] = {
        {0, false, Qt::Key_Left, Qt::NoModifier, ZnKeyMode::Insert, "view:32773"},
        {3, false, Qt::Key_Left, Qt::NoModifier, ZnKeyMode::Ex, "view:33160"},
        {2, true, Qt::Key_Left, Qt::ControlModifier, ZnKeyMode::InsertKeisen, "view:33152"},
        {1, false, Qt::Key_B, Qt::ControlModifier, ZnKeyMode::Vicmd, "view:32781"},
        {0, false, Qt::Key_N, Qt::ControlModifier, ZnKeyMode::Insert, "view:57600"},
    };
    for (const Case &c : cases) {
        m_log.clear();
        g_host->m = c.mode;
        app()->ruledLineMode = c.ruled;
        // Changing the mode or the flag does not switch tables by itself; this call picks the one
        // for the new state.
        frame()->selectAccelTableForMode();
        EXPECT_EQ(frame()->keyModeIndex(), c.keyMode) << c.logged;
        QTest::keyClick(v, Qt::Key(c.key), c.mods);
        EXPECT_EQ(m_log, QStringList{QString::fromLatin1(c.logged)});
    }
    // Ctrl+B in insert mode is not the vi page-up.
    m_log.clear();
    g_host->m = 0;
    app()->ruledLineMode = false;
    frame()->selectAccelTableForMode();
    QTest::keyClick(v, Qt::Key_B, Qt::ControlModifier);
    // Only the absence of the page-up is checked, since the insert table may give the key another
    // command.
    EXPECT_FALSE(m_log.contains("view:32781"));
}

TEST_F(MainFrameTest, PreTranslationForTheKeyInterpreter)
{
    CTestView *v = addView();
    // Both commands have a handler in the view, so a key that wrongly reached the key table would
    // show in the log.
    v->handle(ID_BACKSPACE);
    v->handle(ID_EX_CURSOR_LEFT);
    // Waiting for a control character: Ctrl+letters become codes, Esc and Enter pass as they are.
    g_host->controlCode = true;
    QTest::keyClick(v, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(v, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(v, Qt::Key_Space, Qt::ControlModifier);
    QTest::keyClick(v, Qt::Key_Escape);
    // The letters become their place in the alphabet: A is 1 and Z is 26. Ctrl+Space gives 0 and
    // Esc its own code 0x1b. The zero counts as a character in the comparison.
    EXPECT_EQ(g_host->chars, QString(QChar(1)) + QChar(26) + QChar(0) + QChar(0x1b));
    QTest::keyClick(v, Qt::Key_Backspace);  // any other key skips the key table
    EXPECT_TRUE(m_log.isEmpty());
    g_host->controlCode = false;
    g_host->chars.clear();
    // Ctrl+Enter on the command line is a line feed; Ctrl+':' opens the ex line elsewhere.
    g_host->m = 3;
    QTest::keyClick(v, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(g_host->chars, "\n");
    g_host->m = 1;
    QTest::keyClick(v, Qt::Key_Colon, Qt::ControlModifier);
    EXPECT_EQ(g_host->exOpened, 1);
    // After a key command on an open command line with a message, the line is shown again,
    // except that an incremental search line lets only its own commands through.
    g_host->m = 3;
    g_host->message = true;
    // The key table must be the ex one, or the Left key below would not become ID_EX_CURSOR_LEFT.
    frame()->selectAccelTableForMode();
    g_host->text = ":set";
    QTest::keyClick(v, Qt::Key_Left);
    // The line is shown again from the event loop and not within the key press, so the count is
    // waited for.
    ZN_EXPECT_EQ_EVENTUALLY(g_host->shown, 1, 5000);
    g_host->text = "/abc";
    // Run directly with false as the second argument, neither command brings the line back: the
    // count stays at 1. The same cursor command coming from a key raises it to 2 below.
    frame()->runCommand(ID_EX_CURSOR_LEFT, false);
    frame()->runCommand(ID_APP_ABOUT + 1000, false);
    // Gives any queued redisplay its chance to run, so that an unchanged count means something.
    QCoreApplication::processEvents();
    EXPECT_EQ(g_host->shown, 1);
    QTest::keyClick(v, Qt::Key_Left);
    ZN_EXPECT_EQ_EVENTUALLY(g_host->shown, 2, 5000);
}

TEST_F(MainFrameTest, ShiftF4WithoutDocumentsOpensGrep)
{
    QStringList grep;
    // Records the argument too; both ways of opening the dialog pass an empty one.
    app()->openGrepDialog = [&](const QString &p) { grep << "grep:" + p; };
    frame()->mdiArea()->setFocus();
    QTest::keyClick(frame()->mdiArea(), Qt::Key_F4, Qt::ShiftModifier);
    EXPECT_EQ(grep, QStringList{"grep:"});
    // With a document open, Shift+F4 goes on to the key table, whose grep
    // command opens the same dialog.
    CTestView *v = addView();
    QTest::keyClick(v, Qt::Key_F4, Qt::ShiftModifier);
    EXPECT_EQ(grep, (QStringList{"grep:", "grep:"}));
    // The hook refers to the local list and must not stay behind when the test returns.
    app()->openGrepDialog = nullptr;
}

TEST_F(MainFrameTest, WithoutAViewKeysGoToTheInterpreterAsCharacters)
{
    QWidget *target = frame()->mdiArea();
    target->setFocus();
    QTest::keyClicks(target, "a:");
    QTest::keyClick(target, Qt::Key_Escape);
    // Esc counts as a character (0x1b) and reaches the interpreter in the order typed.
    EXPECT_EQ(g_host->chars, QString("a:\x1b"));
    // A key without a character runs no command either.
    m_log.clear();
    QTest::keyClick(target, Qt::Key_Left);
    EXPECT_TRUE(m_log.isEmpty());
}

TEST_F(MainFrameTest, StatusPanes)
{
    CZStatusBar *sb = frame()->zStatusBar();
    frame()->setStatusText("保存しました");
    sb->setFrameworkText("Ready");
    // "Ready" does not displace a message of the frame's own, whereas any real help text, as in
    // the next step, does.
    EXPECT_EQ(sb->paneText(ZnPane::Message), "保存しました");
    sb->setFrameworkText("ヘルプ");
    EXPECT_EQ(sb->paneText(ZnPane::Message), "ヘルプ");
    frame()->setLineColumnPane(12, 5);
    // The line is padded to eight places and the column to four, so 12 and 5 become "      12" and
    // "   5".
    EXPECT_EQ(sb->paneText(ZnPane::LineColumn), "      12,    5");
    // Covers numbers wider than their field, such as nine digits in eight places, the largest int,
    // and negative values; the text must widen and not be cut.
    for (const auto &[line, column] : {std::pair{0, 0}, {123456789, 123456}, {2147483647, 10000}, {-1, -20}}) {
        frame()->setLineColumnPane(line, column);
        EXPECT_EQ(sb->paneText(ZnPane::LineColumn), QString::asprintf("%8d, %4d", line, column)) << line;
    }
    frame()->setBinaryOffsetPane(0x1234, 0x41);
    // The offset is written as eight hexadecimal digits, followed by the byte in hexadecimal and
    // in decimal: 0x41 is 65.
    EXPECT_EQ(sb->paneText(ZnPane::LineColumn), "00001234:41(65)");
    // The line and column told last before the binary offset come back.
    frame()->setLineColumnPane(-1, -20);
    EXPECT_EQ(sb->paneText(ZnPane::LineColumn), "      -1,  -20");

    struct {
        int mode;
        const char *line;
        bool box, ruled, rec;
        const char *pane;
    } cases[] = {
        {0, "", false, false, false, "挿入"},
        {2, "", false, false, false, "上書"},
        {1, "", false, false, false, " vi "},
        {3, ":set", false, false, false, " ex "},
        {3, "/abc", false, false, false, " vi "},
        {0, "", true, true, false, "BOX "},
        {1, "", false, true, true, "罫線"},
    };
    // The cases also fix the precedence: box selection wins over ruled lines, and ruled lines win
    // over the vi mode. In mode 3 the text decides, with ":" showing ex and "/" showing vi.
    for (const auto &c : cases) {
        g_host->m = c.mode;
        g_host->text = QString::fromLatin1(c.line);
        app()->boxSelectMode = c.box;
        app()->ruledLineMode = c.ruled;
        app()->macroRecording = c.rec;
        frame()->updateModePanes();
        EXPECT_EQ(sb->paneText(ZnPane::Mode), QString::fromUtf8(c.pane)) << c.pane;
        // Without a recording the pane holds three blanks, as many as "REC" has letters.
        EXPECT_EQ(sb->paneText(ZnPane::MacroRec), c.rec ? "REC" : "   ");
    }
}

TEST_F(MainFrameTest, CommandLineEditHandsEverythingToTheInterpreter)
{
    CZStatusBar *sb = frame()->zStatusBar();
    g_host->m = 3;
    sb->showEdit(true);
    EXPECT_TRUE(sb->edit()->isVisible());
    // Whether the edit is shown is told by its position; once it is closed, its top lies above the
    // bar, at a negative value.
    EXPECT_GE(sb->edit()->geometry().top(), 0);
    // The control character is one character of the text but is drawn as the two characters "^A".
    // The -1 places the caret at the end.
    sb->setEditText(QString(":a") + QChar(1) + "b", -1);
    QApplication::processEvents();
    EXPECT_EQ(sb->edit()->text(), ":a^Ab");
    // The caret counts characters of the real text: ":a", the control character and "b" make 4,
    // although the edit displays 5.
    EXPECT_EQ(sb->getCaretPos(), 4);
    EXPECT_EQ(sb->getEditText(), QString(":a") + QChar(1) + "b");
    // Typed characters go to the interpreter; the edit itself does not change.
    sb->focusEdit();
    QTest::keyClicks(sb->edit(), "xy");
    // Tab would normally move the focus on; here it has to arrive as a character.
    QTest::keyClick(sb->edit(), Qt::Key_Tab);
    EXPECT_EQ(g_host->chars, "xy\t");
    EXPECT_EQ(sb->edit()->text(), ":a^Ab");
    // A click at the very start puts the cursor after the leading ':'.
    QTest::mouseClick(sb->edit(), Qt::LeftButton, Qt::NoModifier, QPoint(1, sb->edit()->height() / 2));
    // The click falls before the colon, at index 0, and is moved to 1 so that the cursor stays out
    // of the prompt character.
    EXPECT_EQ(g_host->cursor, 1);
    sb->showEdit(false);
    EXPECT_LT(sb->edit()->geometry().top(), 0);
}

TEST_F(MainFrameTest, PrivateMessagesFromAWorkerThread)
{
    CGlobalSettings *gs = app()->getGlobalSettings();
    ASSERT_TRUE(gs);
    gs->setIntByName("fillColumn", 72);
    // Starts at a value no setting here has, so a message that was not answered cannot pass for a
    // result.
    std::atomic<qint64> got{-1};
    std::atomic<bool> done{false};
    QString enumName;
    QThread *worker = QThread::create([&] {
        SFrameMessage get{EFrameMsg::GetIntSetting};
        get.text = "fillColumn";
        got = frame()->sendMessage(get);
        SFrameMessage set{EFrameMsg::SetBoolSetting};
        set.text = "ignorecase";
        set.lParam = 1;
        frame()->sendMessage(set);
        SFrameMessage en{EFrameMsg::GetEnumSetting};
        en.text = "startWinPos";
        // The frame writes the name through this pointer, so the string must live until the call
        // has returned.
        en.outText = &enumName;
        frame()->sendMessage(en);
        SFrameMessage unknown{EFrameMsg::GetIntSetting};
        unknown.text = "noSuchSetting";
        if (frame()->sendMessage(unknown) != 0)
            got = -2;
        done = true;
    });
    worker->start();
    // The flag is awaited before wait(), so this thread is not blocked in the join while the
    // worker still needs the frame's answers.
    ZN_EXPECT_EVENTUALLY(done.load(), 5000);
    // After the join the plain QString and the settings can be read without a race.
    worker->wait();
    delete worker;
    EXPECT_EQ(got.load(), 72);
    EXPECT_TRUE(gs->getBoolByName("ignorecase"));
    EXPECT_EQ(enumName, "default");
}

TEST_F(MainFrameTest, OutputTextMessagesAreMergedAndQueuesDrainInOrder)
{
    QStringList writes;
    app()->outputSink = [&](const QString &t, bool, bool grep) { writes << (grep ? "grep:" : "out:") + t; };
    for (const char *t : {"a", "b", "c"}) {
        SFrameMessage m{EFrameMsg::OutputText};
        m.text = t;
        // Posting returns before the text is handled, which lets the three messages gather and
        // reach the sink as one "abc".
        frame()->postMessage(m);
    }
    ZN_EXPECT_EQ_EVENTUALLY(writes, QStringList{"out:abc"}, 5000);

    writes.clear();
    // Filled in the reverse of the expected order, so the result shows that draining follows its
    // own sequence of tool, grep, script and not the order of arrival.
    scriptOutputQueue.appendString("s");
    grepOutputQueue.appendString("g");
    toolOutputQueue.appendString("t");
    frame()->drainOutputQueues();
    EXPECT_EQ(writes, (QStringList{"out:t", "grep:g", "out:s"}));
    writes.clear();
    // Draining empties the queues, so a second pass must write nothing.
    frame()->drainOutputQueues();
    EXPECT_TRUE(writes.isEmpty());
}

TEST_F(MainFrameTest, ScriptMessages)
{
    // The grep title is a copy into the caller's text, made by the frame.
    QString title1, title2;
    app()->grepCounter = 3;
    SFrameMessage g{EFrameMsg::GetGrepTitle};
    g.outText = &title1;
    frame()->sendMessage(g);
    app()->grepCounter = 4;
    g.outText = &title2;
    frame()->sendMessage(g);
    // Both titles are compared after the second call: the first would have changed too if it still
    // referred to the frame's text.
    EXPECT_EQ(title1, "Grep3");
    EXPECT_EQ(title2, "Grep4");

    // Keys queued by a script are taken whole.
    keyCommandQueue.appendString("dd");
    // The two pieces are joined and taken in one go, giving a single "ddx".
    keyCommandQueue.appendString("x");
    frame()->sendMessage({EFrameMsg::ViCommandKeys});
    keyCommandQueue.appendString("abc");
    frame()->sendMessage({EFrameMsg::SendKeys});
    EXPECT_EQ(g_host->keys, (QStringList{"vi:ddx", "keys:abc"}));
    EXPECT_TRUE(keyCommandQueue.isEmpty());

    // A finished run leaves the running-script stack and the pane is refreshed.
    struct SPane final : IAppScriptLayer {
        int refreshed = 0;
        void updateScriptStatusPane() override { ++refreshed; }
    } pane;
    const int &refreshed = pane.refreshed;
    // The pane object is local, so the installed layer is kept and put back before the test ends.
    IAppScriptLayer *const scripts = app()->installedScriptLayer();
    app()->setScriptLayer(&pane);
    // The pointer serves only as an identity to register and remove. It does not point to an
    // object, so nothing on this path may read through it.
    auto *run = reinterpret_cast<CScriptRun *>(quintptr(0x1000));
    app()->registerScriptRun(run);
    SFrameMessage done{EFrameMsg::ScriptFinished};
    done.object = run;
    frame()->sendMessage(done);
    EXPECT_TRUE(app()->runningScripts.empty());
    EXPECT_EQ(refreshed, 1);
    app()->setScriptLayer(scripts);
}

TEST_F(MainFrameTest, AutoSaveCountsDownOnlyWhileSomethingIsModified)
{
    CGlobalSettings *gs = app()->getGlobalSettings();
    gs->setIntByName("autoSaveInterval", 3);
    bool modified = false;
    int saves = 0;
    // Both hooks refer to local variables and are cleared at the end.
    frame()->anyDocumentModified = [&] { return modified; };
    app()->autoSaveHook = [&] { ++saves; };
    frame()->restartAutoSaveTimer();
    EXPECT_EQ(frame()->autoSaveCountdown(), 3);
    // Calls the tick directly so that no real minutes pass, then runs the events so that anything
    // the tick queued is done before the counts are read.
    auto tick = [&] {
        frame()->onAutoSaveTick();
        QCoreApplication::processEvents();
    };
    tick();
    tick();  // nothing modified: no countdown
    EXPECT_EQ(frame()->autoSaveCountdown(), 3);
    modified = true;
    tick();
    tick();
    EXPECT_EQ(saves, 0);
    // With an interval of 3 the countdown goes 3, 2, 1, then saves and starts again at 3; the idle
    // ticks before did not use any of it up.
    tick();  // the third minute with a modified document
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(frame()->autoSaveCountdown(), 3);
    tick();
    tick();
    tick();
    EXPECT_EQ(saves, 2);
    frame()->anyDocumentModified = nullptr;
    app()->autoSaveHook = nullptr;
    // Puts back 0 and restarts the timer, so the interval of 3 does not carry over into later
    // tests.
    gs->setIntByName("autoSaveInterval", 0);
    frame()->restartAutoSaveTimer();
}

TEST_F(MainFrameTest, CommandHistoryLeavesOutCommandLineEditing)
{
    QList<quint32> history;
    app()->recordCommandHistory = [&](quint32 e) { history << e; };
    g_host->m = 3;
    for (int id : {33146, 33144, 33166, 33134, 33160})
        frame()->runCommand(id);
    g_host->m = 0;
    frame()->runCommand(ID_NEWLINE);
    // Of the five commands run in mode 3 only 33160 is kept. The 33146 entry comes after it, so it
    // stems from ID_NEWLINE in mode 0 and not from the first pass of the loop.
    EXPECT_EQ(history, (QList<quint32>{0x20000000u + 33160, 0x20000000u + 33146}));
    history.clear();
    // An MDI area receives mouse events on its viewport, so the click is sent there.
    QTest::mouseClick(frame()->mdiArea()->viewport(), Qt::LeftButton);
    // One click leaves two entries, whose top digit is 3 where commands have 2.
    EXPECT_EQ(history, (QList<quint32>{0x30000201u, 0x30000202u}));
    app()->recordCommandHistory = nullptr;
}

TEST_F(MainFrameTest, CaretBlinksOnlyInTheFocusedView)
{
    CTestView *v = addView();
    v->setFocus();
    QCoreApplication::processEvents();
    if (!v->hasFocus())
        GTEST_SKIP() << "the platform gives no focus";
    // The frame's own 100 ms timer may have ticked while events ran.
    v->ticks.clear();
    // A fixed starting point makes the pattern repeatable wherever the frame's own timer had got
    // to.
    frame()->setBlinkCounter(0);
    for (int i = 0; i < 10; ++i)
        frame()->onCaretTick();
    // From 0 the caret is on for four ticks and off for five, and the tenth turns it on again.
    EXPECT_EQ(v->ticks, "1111000001");
    v->ticks.clear();
    frame()->zStatusBar()->focusEdit();
    QCoreApplication::processEvents();
    // With the focus in the command-line edit, the view is not told about the tick at all.
    frame()->onCaretTick();
    EXPECT_TRUE(v->ticks.isEmpty());
}

TEST_F(MainFrameTest, WindowPlacementIsStoredAsARecord)
{
    frame()->setGeometry(QRect(60, 70, 640, 480));
    QCoreApplication::processEvents();
    // The record goes to the registry store, which app() has pointed at a file in the temporary
    // directory.
    frame()->saveWindowPlacement("SavedWindowPosSize");
    const auto wp = readWindowPlacement(CProfileStore::instance().registry(), "SavedWindowPosSize");
    ASSERT_TRUE(wp);
    // Only the size is compared, since a window manager may place the window elsewhere than asked.
    EXPECT_EQ(wp->normalRect().size(), QSize(640, 480));
    EXPECT_EQ(wp->showCmd, quint32(SW_NORMAL_CMD));
}

TEST_F(MainFrameTest, AboutBoxShowsVersionCountsAndProgram)
{
    // Written before the dialog is built, so both numbers can be found again in its title.
    writeProfileInt("misc", "execCount", 7);
    writeProfileInt("misc", "openCount", 42);
    CAboutDlg dlg(frame());
    EXPECT_EQ(dlg.windowTitle(), "Zuno (起動回数：7, オープン回数：42)");
    // The date differs from build to build, so only its form is checked.
    EXPECT_TRUE(
        QRegularExpression("^Zuno version 4\\.02\\.001 Dev \\d{4}/\\d\\d/\\d\\d$").match(dlg.versionLine()).hasMatch())
        << dlg.versionLine().toStdString();
    // Expects an absolute path followed by eight lower-case hexadecimal digits in brackets.
    EXPECT_TRUE(QRegularExpression("^/.+ \\([0-9a-f]{8}\\)$").match(dlg.programLine()).hasMatch())
        << dlg.programLine().toStdString();
}

TEST(InstanceLock, SecondHolderIsRefusedAndFindsTheServer)
{
    // This test has no fixture, so it makes sure itself that the application object exists.
    app();
    // The process id keeps test runs going on at the same time from meeting under one name.
    const QString name = QStringLiteral("ZunoTest%1").arg(QCoreApplication::applicationPid());
    CInstanceLock first(name, true), second(name, true);
    // Constructing the two objects takes nothing yet; the name counts as running only after
    // acquire().
    EXPECT_FALSE(CInstanceLock::isRunning(name, 100));
    ASSERT_TRUE(first.acquire());
    EXPECT_FALSE(second.acquire());
    EXPECT_TRUE(CInstanceLock::isRunning(name, 1000));
    first.release();
    // The refused holder can try again on the same object once the first has let go.
    EXPECT_TRUE(second.acquire());
    second.release();
}

}  // namespace
