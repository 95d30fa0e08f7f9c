// The directory, binary and HTML views inside the application reach the vi
// engine through one link: ":" typed in each opens the command line, the
// engine's host for the view tells the ex commands the view's kind, the
// keys of the open line are the line's, and the view's own ex commands
// find the view they were typed for.
#include "edit/exapp.h"
#include "edit/viengine.h"
#include "settings/globalsettings.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/znapp.h"
#include "views/dirdoc.h"
#include "views/ui/binframe.h"
#include "views/ui/binview.h"
#include "views/ui/dirframe.h"
#include "views/ui/dirview.h"
#include "views/ui/htmlview.h"

#include "apptestutil.h"
#include "dochooksspy.h"
#include "document/docui.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTableView>
#include <QTest>
#include <QUrl>

#include <functional>

namespace {

CZnApp *app()
{
    return testAppAlone("shell_test_viewbridge_app", 900, 600);
}

CDocManager &mgr()
{
    return *CDocManager::instance();
}

// The widget that takes a view's keys.
QWidget *keysOf(QWidget *view)
{
    if (auto *d = qobject_cast<CDirView *>(view))
        return d->list();
    return view;
}

struct SCase {
    const char *name;
    std::function<QWidget *()> open;  // the view, shown in its frame
    EExViewKind kind;
    QString line;  // typed after ":", then Enter
    std::function<bool()> done;
};

}  // namespace

TEST(ViewBridgeApp, EverySecondaryViewTypesIntoTheOneCommandLine)
{
    app();
    CViEngine *vi = app()->viEngine();
    ASSERT_TRUE(vi && vi->exApp);
    globalSettingsInstance()->bools[GB::vi] = true;
    QDir(testAppDir()->path()).mkpath(QStringLiteral("bridge/sub"));
    const QString dir = testAppDir()->filePath(QStringLiteral("bridge"));
    const QString bin = writeTestAppFile(QStringLiteral("bridge/bytes.bin"), QByteArray("0123456789"));
    const QString text = writeTestAppFile(QStringLiteral("bridge/a.txt"), "text\n");
    const QString page = writeTestAppFile(QStringLiteral("bridge/page.html"), "<html><body><p>line</p></body></html>");

    CDirView *dirView = nullptr;
    CBinDoc *binDoc = nullptr;
    CZHtmlDoc *htmlDoc = nullptr;
    const SCase cases[] = {
        {"directory view",
         [&]() -> QWidget * {
             CDirDoc *d = mgr().openDirectoryView(dir);
             dirView = d ? mgr().directoryFramesOf(d).front()->view(0) : nullptr;
             return dirView;
         },
         EExViewKind::Directory,
         QStringLiteral("cd sub"),
         [&] { return dirView->pane().dir().endsWith(QLatin1String("/sub")); }},
        {"binary view",
         [&]() -> QWidget * {
             binDoc = mgr().openBinaryDocument(bin);
             return binDoc ? mgr().binaryFramesOf(binDoc).front()->activeView() : nullptr;
         },
         EExViewKind::Binary,
         QStringLiteral("resize 4"),
         [&] { return binDoc->buffer.size() == 4; }},
        {"HTML view",
         [&]() -> QWidget * {
             htmlDoc = mgr().openHtmlView(QUrl::fromLocalFile(page).toString());
             return htmlDoc ? mgr().htmlFramesOf(htmlDoc).front()->view() : nullptr;
         },
         EExViewKind::Other,
         QStringLiteral("e ") + text,
         [&] { return mgr().findOpenDocument(text) != nullptr; }},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget *view = c.open();
        ASSERT_TRUE(view);
        QApplication::setActiveWindow(app()->mainFrame());
        keysOf(view)->setFocus();
        QCoreApplication::processEvents();
        vi->reset();
        vi->mode = EViMode::Command;

        QTest::keyClick(keysOf(view), Qt::Key_Colon, Qt::NoModifier);
        EXPECT_EQ(vi->mode, EViMode::CommandLine);
        ASSERT_TRUE(vi->activeView);
        EXPECT_EQ(vi->exApp->viewKind(vi->activeView), c.kind);
        QTest::keyClicks(keysOf(view), c.line);
        EXPECT_EQ(vi->commandLine, QLatin1Char(':') + c.line);
        QTest::keyClick(keysOf(view), Qt::Key_Return);
        QTest::qWait(20);
        EXPECT_NE(vi->mode, EViMode::CommandLine);
        EXPECT_TRUE(c.done());
    }
    // ":q" closes the binary view it was typed in (no question: the resize
    // is taken back first).
    CDocManagerTestEnv noQuestions(mgr());
    int questions = 0;
    noQuestions.onQuestion = [&questions](const QString &) {
        ++questions;
        return EDocAnswer::No;
    };
    binDoc->setModifiedFlag(false);
    QWidget *binView = mgr().binaryFramesOf(binDoc).front()->activeView();
    binView->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClicks(binView, QStringLiteral(":q"));
    QTest::keyClick(binView, Qt::Key_Return);
    QTest::qWait(50);
    EXPECT_TRUE(mgr().binaryDocuments().empty());
    EXPECT_EQ(questions, 0);
    mgr().closeAll(false);
}
