// The vi engine's requests to a text view in the running application: Esc
// in command mode closes the argument-list window, and h at a line start
// folds the region the margin shows for that line.
#include "edit/viengine.h"
#include "settings/globalsettings.h"
#include "shell/cmdlinehost.h"
#include "shell/ui/childframe.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/znapp.h"
#include "shell/zndoc.h"
#include "view/ui/znview.h"

#include "apptestutil.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMdiArea>
#include <QTest>

namespace {

CZnApp *app()
{
    return testApp("shell_test_vi_viewhost", 900, 600);
}

class ViViewHostTest : public ::testing::Test {
protected:
    void open(const QByteArray &text)
    {
        app();
        globalSettingsInstance()->bools[GB::vi] = 1;
        const QString path = testAppDir()->filePath(QStringLiteral("v%1.c").arg(++serial));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        doc = CDocManager::instance()->openPath(path);
        ASSERT_NE(doc, nullptr);
        const std::vector<CChildFrame *> frames = CDocManager::instance()->framesOf(doc);
        ASSERT_FALSE(frames.empty());
        view = frames.front()->activeView()->textView();
        ASSERT_NE(view, nullptr);
        view->setFocus();
        QApplication::processEvents();
        app()->commandLineHost()->setMode(CViEngine::ModeCommand);
    }
    void TearDown() override
    {
        if (doc)
            doc->setModifiedFlag(false);
        app()->mainFrame()->mdiArea()->closeAllSubWindows();
        QApplication::processEvents();
    }
    static inline int serial = 0;
    CZnDoc *doc = nullptr;
    CZnView *view = nullptr;
};

}  // namespace

TEST_F(ViViewHostTest, EscInCommandModeClosesTheArgumentList)
{
    open("int f(int a);\nf(\n");
    view->showArgListWindow(SLayoutPos(2, 2), QStringLiteral("int f(int a)\n"));
    ASSERT_TRUE(view->argListShown());
    app()->viEngine()->sendKeys(QString(QChar(0x1B)));
    EXPECT_FALSE(view->argListShown());
    EXPECT_EQ(app()->viEngine()->mode, CViEngine::ModeCommand);
}

TEST_F(ViViewHostTest, HFoldsTheBlockStartingAtTheLine)
{
    open("int f()\n{\n    a();\n    b();\n}\nint x;\n");
    app()->viEngine()->sendKeys(QStringLiteral("jh"));
    CViewLineMgr *m = view->lineMgr();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->isFoldedAt(2));
    app()->viEngine()->sendKeys(QStringLiteral("j"));
    int line = 0, column = 0;
    view->cursorLineColumn(line, column);
    EXPECT_EQ(line, 6);
}
