// The features' command registrations reach the targets of the running
// application: each registered feature is in its scope, and the target of
// that scope (the application, the main frame, a text window's pane)
// handles a command of the feature, with the feature's update rule where it
// has one.
#include "frame/cmdregistry.h"
#include "settings/cmdids_cursor.h"
#include "settings/cmdids_edit.h"
#include "settings/cmdids_file.h"
#include "settings/cmdids_print.h"
#include "settings/cmdids_search.h"
#include "settings/cmdids_settings.h"
#include "settings/cmdids_tools.h"
#include "settings/cmdids_view.h"

#include "apptestutil.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>

namespace {

// Checks command registration from a table in which each row ties a scope and feature name to a
// live target object and one sample command id. The application comes up first, then a small text
// file is opened, since the pane rows need a real view to ask. The loop then looks up the
// registration and queries the target.
CZnApp *app()
{
    return testApp("shell_test_cmdregistry_app", 800, 500);
}

// Matches the exact name within one scope only, so a feature registered under a different scope
// counts as missing.
bool registered(ECmdScope scope, const std::string &feature)
{
    const auto binders = CCommandRegistry::instance().bindersOf(scope);
    return std::any_of(binders.begin(), binders.end(),
                       [&](const CCommandRegistry::SBinder *b) { return b->feature == feature; });
}

TEST(CommandRegistryApp, EveryFeatureReachesItsTarget)
{
    app();
    const QString path = testAppDir()->filePath(QStringLiteral("registry.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("text\n");
    // Closing flushes the buffered write, so the text is on disk before openPath reads the file.
    f.close();
    CZnDoc *doc = CDocManager::instance()->openPath(path);
    ASSERT_NE(doc, nullptr);
    const std::vector<CChildFrame *> frames = CDocManager::instance()->framesOf(doc);
    ASSERT_FALSE(frames.empty());
    CViewPane *pane = frames.front()->activeView();
    ASSERT_NE(pane, nullptr);

    CCommandMapTarget *application = app();
    CCommandMapTarget *mainFrame = app()->mainFrame();
    const struct {
        ECmdScope scope;
        const char *feature;
        // Rows of the ViewPane, TextViewHost and TextView scopes all ask the same pane.
        CCommandMapTarget *target;
        int id;
        // Compared for equality, so false is checked too: if updateCommandUI returned true for
        // ID_FILE_PRINT_PREVIEW, the "printing" row would fail.
        bool hasUpdateRule;
    } rows[] = {
        {ECmdScope::Application, "application modes", application, ID_VI_ENABLE, true},
        {ECmdScope::MainFrame, "settings", mainFrame, ID_SETTINGS_DIALOG, false},
        {ECmdScope::ViewPane, "printing", pane, ID_FILE_PRINT_PREVIEW, false},
        {ECmdScope::ViewPane, "comparison", pane, ID_COMPARE_CLEAR, true},
        {ECmdScope::ViewPane, "generation backups", pane, ID_BACKUP_MANAGE, true},
        {ECmdScope::TextViewHost, "view tools", pane, ID_RULED_DRAW_LEFT, false},
        {ECmdScope::TextViewHost, "view editing", pane, ID_FILE_INSERT_AT_CURSOR, false},
        {ECmdScope::TextViewHost, "tags", pane, ID_TAGS_JUMP_DEFINITION, false},
        {ECmdScope::TextViewHost, "view display", pane, ID_VIEW_LINE_NUMBERS, true},
        {ECmdScope::TextViewHost, "view search", pane, ID_FIND_WORD, false},
        {ECmdScope::TextViewHost, "word prediction", pane, ID_WORD_EDIT_PREDICTION, false},
        {ECmdScope::TextView, "view remaining", pane, ID_EXPOSE_LINES_AT_TOP, false},
    };
    // EXPECT checks let the remaining rows run after a failure, and the streamed feature and id
    // tell which row failed.
    for (const auto &r : rows) {
        EXPECT_TRUE(registered(r.scope, r.feature)) << r.feature;
        EXPECT_TRUE(r.target->hasCommandHandler(r.id)) << r.feature << " " << r.id;
        // Fresh for each row; only the return value is checked, not what the rule writes here.
        SCmdUIState state;
        EXPECT_EQ(r.target->updateCommandUI(r.id, state), r.hasUpdateRule) << r.feature << " " << r.id;
    }
}

}  // namespace
