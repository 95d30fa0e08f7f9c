// Screenshot of the main window with a document split into two panes for a
// person to look at: run with ZN_SCREENSHOT_DIR set, under a real display
// server, e.g.
//   ZN_SCREENSHOT_DIR=docs QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" build/shell/shell_test_split_shot
// The split goes through the main frame's command dispatcher as the menu's
// "上下に分割" does. Without the variable the test does nothing.
#include "engine/profile.h"
#include "settings/cmdids_window.h"
#include "settings/globalsettings.h"
#include "textwin/ui/childframe.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/znapp.h"
#include "view/ui/znview.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

TEST(SplitShot, MainWindowWithTwoPanes)
{
    if (qEnvironmentVariableIsEmpty("ZN_SCREENSHOT_DIR"))
        GTEST_SKIP() << "ZN_SCREENSHOT_DIR not set";
    static int argc = 1;
    static char arg0[] = "zuno";
    static char *argv[] = {arg0, nullptr};
    QTemporaryDir dir;
    CProfileStore::instance().useFiles(dir.filePath("profile.ini"), dir.filePath("registry.ini"));
    auto *app = new CZnApp(argc, argv);
    ASSERT_TRUE(app->initHeadless(true));
    installDocumentLayer(app, app->mainFrame());
    CMainFrame *frame = app->mainFrame();
    frame->resize(1000, 640);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));

    const QString path = dir.filePath(QStringLiteral("greet.cpp"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#include <stdio.h>\n"
            "\n"
            "/* \xe6\x8c\xa8\xe6\x8b\xb6\xe3\x82\x92\xe8\xa1\xa8\xe7\xa4\xba\xe3\x81\x99\xe3\x82\x8b */\n"
            "static int greet(const char *name, int count)\n"
            "{\n"
            "\tfor (int i = 0; i < count; ++i)\n"
            "\t\tprintf(\"\xe3\x81\x93\xe3\x82\x93\xe3\x81\xab\xe3\x81\xa1\xe3\x81\xaf %s\\n\", name);\n"
            "#if defined(VERBOSE)\n"
            "\tputs(\"done\");\n"
            "#endif\n"
            "\treturn count * 2 + 0x10;\n"
            "}\n"
            "\n"
            "int main(void)\n"
            "{\n"
            "\treturn greet(\"\xe4\xb8\x96\xe7\x95\x8c\", 3);\n"
            "}\n");
    f.close();
    CZnDoc *doc = CDocManager::instance()->openPath(path);
    ASSERT_NE(doc, nullptr);
    CChildFrame *child = CDocManager::instance()->framesOf(doc).front();
    child->activeView()->textView()->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(frame->dispatcher().dispatch(ID_SPLIT_ROWS));  // 上下に分割
    ASSERT_EQ(child->rowCount(), 2);
    QApplication::processEvents();

    // The upper pane at the top; the lower pane, which has the focus, with
    // the caret on the '{' of main: its '}' is boxed.
    CZnView *up = child->viewAt(0, 0)->textView();
    CZnView *down = child->viewAt(1, 0)->textView();
    up->setTopLine(0);
    up->viewCore().setCursorPos(SLayoutPos(4, 16));
    down->setTopLine(6);
    down->viewCore().setCursorPos(SLayoutPos(15, 0));
    frame->activateWindow();
    QApplication::setActiveWindow(frame);
    down->setFocus();
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    EXPECT_EQ(down->bracketPartnerPos(), SLayoutPos(17, 0));
    const QPixmap pix = frame->grab();
    ASSERT_TRUE(pix.save(QDir(qEnvironmentVariable("ZN_SCREENSHOT_DIR")).filePath("view-split.png")));
}
