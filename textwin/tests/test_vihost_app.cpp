// A text window's vi host over the application's side alone (no view, no
// engine): ZZ saves everything and exits only when no document stays
// modified, the main window takes the commands it knows first, and a session
// that is ending stops long operations and lets the close go on.
#include "settings/cmdids_file.h"
#include "settings/cmdids_window.h"
#include "textwin/ui/textwinhost.h"
#include "textwin/ui/viewvihost.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace {

// The main window: records the commands it is given and takes those listed.
struct SFrame final : ITextWinFrame {
    // Holds refused commands too, in the order they were tried, because runCommand records an id
    // before looking it up in takes.
    std::vector<int> ran;
    std::vector<int> takes;
    // A fixed answer for anyDocumentModified: running a save command does not change it, so each
    // case sets the outcome of the save beforehand.
    bool modifiedAfterSave = false;
    QString status;
    void setStatusText(const QString &text) override { status = text; }
    CZStatusBar *statusBar() override { return nullptr; }
    void showViMode() override {}
    bool runCommand(int id) override
    {
        ran.push_back(id);
        return std::find(takes.begin(), takes.end(), id) != takes.end();
    }
    // Both entry points end in the same record, so the expected lists do not depend on which one
    // the host uses.
    bool runKeyCommand(int id) override { return runCommand(id); }
    bool trackUserPopup(int, const QPoint &) override { return false; }
    void setLineColumnPane(int, int) override {}
    void updateEditProtectPane() override {}
    bool anyDocumentModified() override { return modifiedAfterSave; }
    void activateChildWindow(QWidget *) override {}
    void activateNextChildWindow() override {}
    void addClipboardTextToHistory(const QString &) override {}
    void focusOutlineBar() override {}
};

// The application's side with nearly everything absent. Accessors that return a pointer answer
// null. Those that return a reference have no such answer and abort, so a test that strays into
// them stops at once.
struct SApp final : ITextWinApp {
    SFrame *mainWindow = nullptr;
    bool ending = false;
    ITextWinFrame *frame() override { return mainWindow; }
    ITextWinDocs *documents() override { return nullptr; }
    ITextWinWindows &windows() override { std::abort(); }
    ITextWinRuns &runs() override { std::abort(); }
    ITextWinTools &tools() override { std::abort(); }
    IEditModes *editModes() override { return nullptr; }
    ITextViewApp *viewApp() override { return nullptr; }
    ISearchPatterns *searchPatterns() override { return nullptr; }
    IViewCompletionApp *completionApp() override { return nullptr; }
    CViEngine *viEngine() override { return nullptr; }
    CKeyMapSet *keyMaps() override { return nullptr; }
    void recordHistory(quint32) override {}
    void recordTypedString(const QString &) override {}
    void countExecutedCommand() override {}
    void setSearchPattern(const QString &, bool) override {}
    const CHistoryList *findHistory() override { return nullptr; }
    bool boxSelectMode() override { return false; }
    void setBoxSelectFlag(bool) override {}
    ClipFormat clipboardFormat(int) override { return 0; }
    CTypeSettingsMgr *typeSettingsMgr() override { return nullptr; }
    bool terminationPending() override { return ending; }
};

void ensureApp()
{
    // QApplication keeps references to argc and argv, so they are static and outlive this
    // function. The application object is created once and shared by the tests.
    static int argc = 1;
    static char name[] = "textwin_test_vihost_app";
    static char *argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

class ViHostApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApp();
        // Installs the address of a fixture member, so TearDown has to take it out again before
        // the fixture is destroyed.
        installTextWinApp(&app);
    }
    void TearDown() override { installTextWinApp(nullptr); }
    SApp app;
    SFrame frame;
};

}  // namespace

// The frame is offered the combined command first. If it refuses, the save runs, and the exit
// follows only when no document is still modified.
TEST_F(ViHostApp, SaveAllAndExitLeavesTheProgramOnlyWhenEverythingWasSaved)
{
    struct SCase {
        const char *name;
        std::vector<int> frameTakes;
        bool modifiedAfterSave;
        std::vector<int> expected;
    };
    // In the first two cases the frame takes nothing, yet its list fills up, since refused
    // commands are recorded as well. In the third it takes the combined command, and neither the
    // save nor the exit may follow.
    const SCase cases[] = {
        {"all saved", {}, false, {ID_FILE_SAVE_ALL_EXIT, ID_FILE_SAVE_ALL, ID_TRAY_EXIT}},
        {"a save refused", {}, true, {ID_FILE_SAVE_ALL_EXIT, ID_FILE_SAVE_ALL}},
        {"the frame knows the command", {ID_FILE_SAVE_ALL_EXIT}, false, {ID_FILE_SAVE_ALL_EXIT}},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The frame is shared by the cases. Without a fresh one, commands recorded by the previous
        // case would still be in ran.
        frame = SFrame();
        frame.takes = c.frameTakes;
        frame.modifiedAfterSave = c.modifiedAfterSave;
        app.mainWindow = &frame;
        CViewViHost host(nullptr, nullptr);
        host.runCommand(ID_FILE_SAVE_ALL_EXIT);
        // Compares the whole list, so an extra command or a changed order fails as well as a
        // missing one.
        EXPECT_EQ(frame.ran, c.expected);
    }
    // Without a main window nothing runs and nothing breaks.
    app.mainWindow = nullptr;
    CViewViHost host(nullptr, nullptr);
    // These two calls have no expectation of their own: the check is that they return with a null
    // frame.
    host.runCommand(ID_FILE_SAVE_ALL_EXIT);
    host.showStatus(QStringLiteral("x"));
}

TEST_F(ViHostApp, AnEndingSessionStopsLongOperationsAndLetsTheCloseGoOn)
{
    CViewViHost host(nullptr, nullptr);
    // Shows that the answers below come from the flag and not from a host without view and engine.
    EXPECT_FALSE(host.closeRequested());
    app.ending = true;
    // The host was built before the flag was set, so it has to ask the application at each call.
    EXPECT_TRUE(host.closeRequested());
    EXPECT_TRUE(host.escapePending());
    // Without the application's side the host cannot tell.
    installTextWinApp(nullptr);
    // The flag is still set here, so the answer changes only because the application was taken
    // out.
    EXPECT_FALSE(host.closeRequested());
}
