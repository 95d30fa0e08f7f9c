// The search history is not written to the profile per search: a typed
// search leaves the profile file as it was for a moment, reaches it shortly
// after, and the last search before a normal exit is in the file the next
// instance reads.
//
// The first instance is this program run again as a child (the test
// SearchHistoryApp.FirstInstance, which runs only when the parent asks for
// it): a whole application with a document in a view, searches typed as
// keys, then a normal exit. The parent then reads the profile as the next
// instance does at start-up.

#include "engine/tests/eventually.h"
#include "edit/viengine.h"
#include "engine/historylist.h"
#include "engine/profile.h"
#include "settings/globalsettings.h"
#include "textwin/cmdlinehost.h"
#include "textwin/ui/childframe.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/znapp.h"
#include "document/zndoc.h"
#include "document/docui.h"
#include "view/ui/textviewhandle.h"
#include "view/ui/znview.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const char *const kChildDir = "ZN_SEARCH_HISTORY_CHILD_DIR";

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Answers the document's questions without a window.
class CQuietUi : public IDocUi {
public:
    EDocAnswer ask(const QString &) override { return EDocAnswer::No; }
    void message(const QString &) override {}
    SSaveDialogResult saveDialog(const SSaveDialogRequest &) override { return {}; }
};

void typeSearch(CZnView *view, const QString &pattern)
{
    QTest::keyClicks(view, QStringLiteral("/") + pattern);
    QTest::keyClick(view, Qt::Key_Return);
}

// The settings of the program live in the folder.
void useProfileFolder(const QString &dir)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir);
    CProfileStore::instance().useFiles(dir + QStringLiteral("/profile.ini"), dir + QStringLiteral("/registry.ini"));
}

// A whole application with its main frame shown and vi on; the document's
// questions are answered without a window.
struct SQuietApp {
    int argc = 1;
    char arg0[32] = "test_searchhistory_app";
    char *argv[2] = {arg0, nullptr};
    CZnApp app{argc, argv};
    CQuietUi ui;
    bool ready = false;
    SQuietApp()
    {
        ready = app.initHeadless(true);
        installDocumentLayer(&app, app.mainFrame());
        app.mainFrame()->resize(800, 600);
        app.mainFrame()->show();
        setDocUi(&ui);
        globalSettingsInstance()->bools[GB::vi] = 1;
    }
    ~SQuietApp() { setDocUi(nullptr); }
    // The file opened in vi command mode; its view has the focus.
    CZnView *openInCommandMode(const QString &path, CZnDoc *&doc)
    {
        doc = CDocManager::instance()->openPath(path);
        if (!doc)
            return nullptr;
        CZnView *view = CDocManager::instance()->framesOf(doc).front()->activeView()->textView();
        view->setFocus();
        app.commandLineHost()->setMode(CViEngine::ModeCommand);
        return view;
    }
};

}  // namespace

TEST(SearchHistoryApp, FirstInstance)
{
    const QByteArray dirName = qgetenv(kChildDir);
    if (dirName.isEmpty())
        GTEST_SKIP() << "run by SearchHistoryApp.LastSearchesReachTheNextInstance";
    const QString dir = QString::fromLocal8Bit(dirName);
    const QString profile = dir + QStringLiteral("/profile.ini");
    useProfileFolder(dir);
    const QString path = dir + QStringLiteral("/text.txt");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int i = 0; i < 200; ++i)
            f.write("line alpha needle second text\n");
    }
    SQuietApp quiet;
    ASSERT_TRUE(quiet.ready);
    CZnApp &app = quiet.app;
    CDocManager *mgr = CDocManager::instance();
    CZnDoc *doc = nullptr;
    CZnView *view = quiet.openInCommandMode(path, doc);
    ASSERT_NE(view, nullptr);

    typeSearch(view, QStringLiteral("needle"));
    ASSERT_EQ(app.findHistory.getAt(0), QStringLiteral("needle"));
    // The window goes on (the event loop turns): the file is not rewritten
    // for this one search yet ...
    QTest::qWait(100);
    EXPECT_FALSE(fileBytes(profile).contains("needle"));
    // ... but soon after.
    ZN_EXPECT_EVENTUALLY(fileBytes(profile).contains("needle"), 10000);

    // The last search right before the exit.
    typeSearch(view, QStringLiteral("second"));
    EXPECT_FALSE(fileBytes(profile).contains("second"));
    doc->setModifiedFlag(false);
    mgr->closeAll(false);
}

TEST(SearchHistoryApp, LastSearchesReachTheNextInstance)
{
    if (qEnvironmentVariableIsSet(kChildDir))
        GTEST_SKIP() << "the child runs the first instance only";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    ASSERT_GT(n, 0);
    const std::string command = std::string(kChildDir) + "='" + dir.path().toStdString()
                                + "' QT_QPA_PLATFORM=offscreen '" + std::string(self, size_t(n))
                                + "' --gtest_filter=SearchHistoryApp.FirstInstance > '"
                                + dir.filePath(QStringLiteral("child.log")).toStdString() + "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_EQ(status, 0) << fileBytes(dir.filePath(QStringLiteral("child.log"))).toStdString();

    // The next instance reads the history from the profile file.
    CProfileStore::instance().useFiles(dir.filePath(QStringLiteral("profile.ini")),
                                       dir.filePath(QStringLiteral("registry.ini")));
    CHistoryList next(20);
    next.setSection(QStringLiteral("RecentFindStr"));
    next.loadFromProfile();
    EXPECT_EQ(next.entries(), (QStringList{QStringLiteral("second"), QStringLiteral("needle")}));
}

// The next instance starts with the newest search of the history as the
// pattern n repeats, read as a regular expression; its matches are
// highlighted only with "-empmatch".
TEST(SearchHistoryApp, NextInstanceRepeatsTheLastSearch)
{
    if (qEnvironmentVariableIsSet(kChildDir))
        GTEST_SKIP() << "the child runs the first instance only";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    useProfileFolder(dir.path());
    {
        CHistoryList previous(20);
        previous.setSection(QStringLiteral("RecentFindStr"));
        previous.add(QStringLiteral("older"));
        previous.add(QStringLiteral("ne+dle[0-9]"));
        previous.saveToProfile();
    }
    const QString path = dir.filePath(QStringLiteral("text.txt"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("older\nneedle\nneeedle7\nolder\n");
    }
    SQuietApp quiet;
    ASSERT_TRUE(quiet.ready);
    CZnApp &app = quiet.app;
    app.findHistory.loadFromProfile();

    app.restoreLastSearch(false);
    EXPECT_EQ(app.lastSearchText, QStringLiteral("ne+dle[0-9]"));
    EXPECT_FALSE(app.searchHighlight);
    CZnDoc *doc = nullptr;
    CZnView *view = quiet.openInCommandMode(path, doc);
    ASSERT_NE(view, nullptr);
    QTest::keyClick(view, Qt::Key_N);
    EXPECT_EQ(CTextViewHandle(view).cursor()->line, 3);
    // The history is not rewritten by the start.
    EXPECT_EQ(app.findHistory.entries(), (QStringList{QStringLiteral("ne+dle[0-9]"), QStringLiteral("older")}));

    app.restoreLastSearch(true);
    EXPECT_TRUE(app.searchHighlight);
    doc->setModifiedFlag(false);
    CDocManager::instance()->closeAll(false);
}
