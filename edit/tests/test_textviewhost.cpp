// The text view's commands that reach past the window: the application's
// edit modes and the files of the last drop go through the window's host
// (its edit modes and application), and without an application they are
// off and do nothing.

#include "edit/ui/textviewhost.h"
#include "frame/cmdregistry.h"
#include "settings/cmdids_drop.h"
#include "settings/cmdids_select.h"
#include "settings/cmdids_settings.h"
#include "settings/cmdids_tools.h"
#include "settings/cmdids_view.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <initializer_list>
#include <vector>

namespace {

// Setters write straight into the fields, so a test can set a mode without a command and read what
// a command did. The defaults, both modes off and weight 1, are the baseline that the expected
// values in the command table rest on.
struct SModes final : IEditModes {
    bool ruled = false, box = false;
    int weight = 1;
    bool ruledLineMode() const override { return ruled; }
    void setRuledLineMode(bool on) override { ruled = on; }
    bool boxSelectMode() const override { return box; }
    void setBoxSelectMode(bool on) override { box = on; }
    int ruledLineWeight() const override { return weight; }
    void setRuledLineWeight(int w) override { weight = w; }
};

// Only the dropped files have behaviour here: the list is handed out as set, and each opening is
// appended to opened, so a command that opened twice would show as two entries. The rest answers
// empty, false or nothing.
struct SApp final : ITextViewApp {
    QStringList dropped;
    std::vector<int> opened;  // the ways the dropped files were opened
    bool outputPaneFocused() const override { return false; }
    bool clipboardHistoryOn() const override { return false; }
    QStringList clipboardHistory() const override { return {}; }
    QStringList lastDroppedFiles() const override { return dropped; }
    void openDroppedFiles(int how) override { opened.push_back(how); }
    QStringList typeNames() const override { return {}; }
    void openTypeFlagsSheet(CTypeSettings *) override {}
    void openTypeSettingsDialog(CTypeSettings *, CZnDoc *) override {}
    void viewsReapplied() override {}
    void activateWindowOf(CZnView *) override {}
    void moveWindowToFront(CZnView *) override {}
    void runExternalCommand(CZnView *) override {}
    bool outlineHeadingAt(CZnView *, int, QString &) override { return false; }
    void reopenInNewInstance(CZnDoc *) override {}
};

// A window host without a view: only the application's side answers.
struct SHost final : ITextViewHost {
    // Neither pointer is owned; the test keeps the objects alive while the host is in use. Null is
    // a valid state and is passed on unchanged by editModes and viewApp, which is how the last
    // test gets a host without an application.
    SModes *modes = nullptr;
    SApp *app = nullptr;
    CViewCore *viewCore() override { return nullptr; }
    CViewCursor *viCursor() override { return nullptr; }
    bool isEditable() const override { return false; }
    void beginUndoGroup() override {}
    void endUndoGroup() override {}
    bool deleteRange(const SLayoutPos &, const SLayoutPos &) override { return false; }
    void insertText(const QString &) override {}
    void pasteBoxLines(int, int, const QStringList &) override {}
    void blankBoxRegion(int, int, int, int) override {}
    bool viewChar(char16_t, int) override { return false; }
    bool viewCommitText(const QString &) override { return false; }
    CZnView *view() const override { return nullptr; }
    CViEngine *vi() const override { return nullptr; }
    void activate() override {}
    void syncMode() override {}
    std::vector<ITextViewHost *> windowPanes() const override { return {}; }
    IEditModes *editModes() const override { return modes; }
    ITextViewApp *viewApp() const override { return app; }
    ISearchPatterns *searchPatterns() const override { return nullptr; }
};

// QApplication keeps references to argc and argv for its whole life, so both are static. Only one
// instance may exist per process, hence the check; it is left alive until the process ends, as the
// other tests share it.
void ensureApp()
{
    static int argc = 1;
    static char name[] = "edit_test_textviewhost";
    static char *argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

// Asks the map anew on each call, starting from a default state, so the result reflects the modes
// at that moment and not those at binding time.
SCmdUIState stateOf(const CCommandMap &map, int id)
{
    SCmdUIState st;
    map.update(id, st);
    return st;
}

TEST(TextViewHostCommands, ModesAndDroppedFilesGoThroughTheHost)
{
    ensureApp();
    struct SExpect {
        bool ruled, box;
        int weight;
    };
    // Each row gives the full outcome of one command, including what must stay as it was. "thick
    // pen" takes the weight from 1 to 2, with both modes still off and nothing opened; the three
    // open commands differ only in the number passed to openDroppedFiles.
    const struct {
        const char *name;
        int id;
        SExpect expectModes;      // the modes after the command ran once
        std::vector<int> opened;  // the ways the dropped files were opened
    } cases[] = {
        {"ruled-line mode on", ID_RULED_LINE_MODE, {true, false, 1}, {}},
        {"box selection on", ID_BOX_SELECT_MODE, {false, true, 1}, {}},
        {"thick pen", ID_RULED_LINE_THICK, {false, false, 2}, {}},
        {"open as they are", ID_DROPPED_OPEN, {false, false, 1}, {0}},
        {"open as text", ID_DROPPED_OPEN_AS_TEXT, {false, false, 1}, {1}},
        {"open in the binary editor", ID_DROPPED_OPEN_BINARY, {false, false, 1}, {2}},
    };
    for (const auto &c : cases) {
        // New objects for each row: the modes would otherwise add up from row to row, and the
        // expected values count from the defaults.
        SModes modes;
        SApp app;
        // The path is only a name. SApp records the way of opening and never touches the disk, so
        // the file need not exist.
        app.dropped = {QStringLiteral("/tmp/a.txt")};
        SHost host;
        host.modes = &modes;
        host.app = &app;
        CCommandMap map;
        ASSERT_TRUE(
            CCommandRegistry::instance().bind(ECmdScope::TextViewHost, map, static_cast<ITextViewHost *>(&host)))
            << c.name;
        EXPECT_TRUE(stateOf(map, c.id).enabled) << c.name;
        ASSERT_TRUE(map.dispatch(c.id)) << c.name;
        // All fields are compared for every row, so a command that also changes a mode it has no
        // business with fails here.
        EXPECT_EQ(modes.ruled, c.expectModes.ruled) << c.name;
        EXPECT_EQ(modes.box, c.expectModes.box) << c.name;
        EXPECT_EQ(modes.weight, c.expectModes.weight) << c.name;
        EXPECT_EQ(app.opened, c.opened) << c.name;
    }
}

TEST(TextViewHostCommands, ModeChecksFollowTheApplication)
{
    ensureApp();
    SModes modes;
    // Set directly and not by a command, so the checks below can only come from reading the modes
    // through the host. The application pointer stays null: the mode commands get by with the edit
    // modes alone.
    modes.ruled = true;
    modes.weight = 2;
    SHost host;
    host.modes = &modes;
    CCommandMap map;
    ASSERT_TRUE(CCommandRegistry::instance().bind(ECmdScope::TextViewHost, map, static_cast<ITextViewHost *>(&host)));
    EXPECT_EQ(stateOf(map, ID_RULED_LINE_MODE).check, 1);
    EXPECT_EQ(stateOf(map, ID_BOX_SELECT_MODE).check, 0);
    // Thin and thick share one weight, so they exclude each other: with 2 the thick entry is
    // checked and the thin one is not.
    EXPECT_EQ(stateOf(map, ID_RULED_LINE_THIN).check, 0);
    EXPECT_EQ(stateOf(map, ID_RULED_LINE_THICK).check, 1);
    // Toggled twice the mode is back where it was.
    map.dispatch(ID_RULED_LINE_MODE);
    // The mode began switched on, so the first toggle clears the check and the second sets it
    // again.
    EXPECT_EQ(stateOf(map, ID_RULED_LINE_MODE).check, 0);
    map.dispatch(ID_RULED_LINE_MODE);
    EXPECT_EQ(stateOf(map, ID_RULED_LINE_MODE).check, 1);
}

TEST(TextViewHostCommands, WithoutAnApplicationTheyAreOffAndDoNothing)
{
    ensureApp();
    SHost host;  // no edit modes, no application
    CCommandMap map;
    ASSERT_TRUE(CCommandRegistry::instance().bind(ECmdScope::TextViewHost, map, static_cast<ITextViewHost *>(&host)));
    // For the modes only the check mark is looked at: without edit modes they must read as off.
    // The explicit int list fixes the element type, whatever types the ids are declared with.
    for (const int id : std::initializer_list<int>{ID_RULED_LINE_MODE, ID_BOX_SELECT_MODE, ID_RULED_LINE_THICK})
        EXPECT_EQ(stateOf(map, id).check, 0) << id;
    // These need data from the application, dropped files or the clipboard history, so they must
    // be disabled and not merely unchecked.
    for (const int id : std::initializer_list<int>{ID_DROPPED_OPEN,
                                                   ID_DROPPED_OPEN_AS_TEXT,
                                                   ID_DROPPED_OPEN_BINARY,
                                                   ID_INSERT_DROPPED_NAMES,
                                                   ID_CLIPBOARD_HISTORY})
        EXPECT_FALSE(stateOf(map, id).enabled) << id;
    // A dispatch counts as handled even when there is nothing to act on. The host also returns
    // null for its view, core and cursor, so each of these handlers has to test its pointers
    // before use; the CSV mode and the colour settings are in the list for that reason too.
    for (const int id : std::initializer_list<int>{ID_RULED_LINE_MODE,
                                                   ID_BOX_SELECT_MODE,
                                                   ID_RULED_LINE_THICK,
                                                   ID_DROPPED_OPEN,
                                                   ID_INSERT_DROPPED_FILES,
                                                   ID_CLIPBOARD_HISTORY,
                                                   ID_VIEW_CSV_MODE,
                                                   ID_COLOR_SETTINGS})
        EXPECT_TRUE(map.dispatch(id)) << id;
}

}  // namespace
