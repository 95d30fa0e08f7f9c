// The main frame's tab bar and the outline bar's window list over text and
// binary frames: one tab and one item per frame, titles that follow the
// modified state and the window number, a click on a tab activating its
// frame, the activated frame's tab current, closed frames gone; the kind of
// a tab and the shortened titles.
#include "outline/ui/outlinebar.h"
#include "settings/globalsettings.h"
#include "shell/ui/childframe.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/mditabs.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/znapp.h"
#include "shell/zndoc.h"
#include "views/bindoc.h"
#include "views/ui/binframe.h"

#include "apptestutil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QTest>

namespace {

CZnApp *app()
{
    return testApp("shell_test_mditabs", 900, 600);
}

CDocManager &mgr()
{
    return *CDocManager::instance();
}

QWidget *activeFrame()
{
    QMdiSubWindow *sub = app()->mainFrame()->mdiArea()->currentSubWindow();
    return sub ? sub->widget() : nullptr;
}

class MdiTabsTest : public ::testing::Test {
protected:
    void SetUp() override { app(); }
    void TearDown() override
    {
        mgr().closeAll(false);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

}  // namespace

TEST_F(MdiTabsTest, TabsAndOutlineItemsFollowTheFrames)
{
    QDir(testAppDir()->path()).mkpath("one");
    const QString pa = writeTestAppFile("one/a.txt", "alpha\n");
    const QString pb = writeTestAppFile("b.bin", "B");
    CMDITabs *tabs = getMDITabs();
    COutlineBar *bar = getOutlineBar();
    ASSERT_TRUE(tabs && bar);
    ASSERT_EQ(tabs->count(), 0);
    CZnDoc *a = mgr().openPath(pa);
    CBinDoc *b = mgr().openBinaryDocument(pb);
    ASSERT_TRUE(a && b);
    CChildFrame *fa = mgr().framesOf(a).front();
    CBinChildFrame *fb = mgr().binaryFramesOf(b).front();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->getTabFrame(0), fa);
    EXPECT_EQ(tabs->getTabFrame(1), fb);
    EXPECT_EQ(tabs->tabText(0), "a.txt");
    EXPECT_EQ(tabs->getTabPath(0), QFileInfo(pa).absoluteFilePath());
    EXPECT_EQ(tabs->tabText(1), "b.bin");
    EXPECT_EQ(tabs->currentIndex(), 1);
    // The newest frame's outline item is the selected one.
    EXPECT_EQ(bar->currentItem(), bar->findFrameItem(fb));

    // The text frame has its item under its folder in the outline bar.
    QTreeWidgetItem *ia = bar->findFrameItem(fa);
    ASSERT_TRUE(ia);
    EXPECT_EQ(ia->text(0), "a.txt");
    ASSERT_TRUE(ia->parent());
    EXPECT_EQ(ia->parent()->text(0), QFileInfo(pa).absolutePath());
    EXPECT_TRUE(bar->findFrameItem(fb));

    // Modified: the tab shows the mark, the outline item does not.
    a->setModifiedFlag(true);
    QApplication::processEvents();
    EXPECT_EQ(tabs->tabText(0), "a.txt *");
    EXPECT_EQ(ia->text(0), "a.txt");
    a->setModifiedFlag(false);
    QApplication::processEvents();
    EXPECT_EQ(tabs->tabText(0), "a.txt");
    b->setModifiedFlag(true);
    EXPECT_EQ(tabs->tabText(1), "b.bin *");
    b->setModifiedFlag(false);
    EXPECT_EQ(tabs->tabText(1), "b.bin");

    // A click on a tab activates its frame; an activated frame's tab is current.
    auto *tabBar = tabs->findChild<QTabBar *>("mdiTabBar");
    ASSERT_TRUE(tabBar);
    QTest::mouseClick(tabBar, Qt::LeftButton, {}, tabBar->tabRect(0).center());
    QApplication::processEvents();
    EXPECT_EQ(activeFrame(), fa);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(bar->currentItem(), ia);
    app()->mainFrame()->activateChildFrame(fb);
    QApplication::processEvents();
    EXPECT_EQ(tabs->currentIndex(), 1);

    // A second window on the text document: both tabs carry the numbers.
    CChildFrame *fa2 = mgr().createFrame(a);
    QApplication::processEvents();
    ASSERT_TRUE(fa2);
    ASSERT_EQ(tabs->count(), 3);
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    texts.sort();
    EXPECT_EQ(texts, (QStringList{"a.txt:1", "a.txt:2", "b.bin"}));
    EXPECT_TRUE(bar->findFrameItem(fa2));

    // Closed frames lose their tabs and items.
    mgr().closeBinaryDocument(b, false);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(bar->findFrameItem(fb), nullptr);
    for (int i = 0; i < tabs->count(); ++i)
        EXPECT_NE(tabs->getTabFrame(i), fb);
    EXPECT_EQ(tabs->getTabFrame(5), nullptr);
    EXPECT_EQ(tabs->getTabPath(-1), QString());
}

TEST_F(MdiTabsTest, NewTabsGoWhereTheSettingSays)
{
    CGlobalSettings *gs = globalSettingsInstance();
    const int keep = gs->getEnum(GE::MDITabsInsPos);
    CMDITabs *tabs = getMDITabs();
    ASSERT_TRUE(tabs);
    const QString p1 = writeTestAppFile("m.txt", "1\n");
    const QString p2 = writeTestAppFile("k.txt", "2\n");
    const QString p3 = writeTestAppFile("z.txt", "3\n");
    gs->setEnum(GE::MDITabsInsPos, 0);  // begin
    mgr().openPath(p1);
    mgr().openPath(p2);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "k.txt");
    EXPECT_EQ(tabs->tabText(1), "m.txt");
    gs->setEnum(GE::MDITabsInsPos, 3);  // right of the current one
    app()->mainFrame()->activateChildFrame(tabs->getTabFrame(0));
    QApplication::processEvents();
    mgr().openPath(p3);
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(1), "z.txt");
    EXPECT_EQ(tabs->currentIndex(), 1);
    gs->setEnum(GE::MDITabsInsPos, keep);
}

TEST(MdiTabs, KindOfATab)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    struct SCase {
        QString title, path;
        quint8 kind;
    } const cases[] = {
        {"Output", "", CMDITabs::KindOutput},
        {"Output2", "", CMDITabs::KindOutput},
        {"Grep1", "", CMDITabs::KindGrep},
        {"Output", "/tmp/Output", CMDITabs::KindFile},  // a file that happens to be called so
        {"x", "http://example.org/", CMDITabs::KindHttp},
        {"x", "http:", CMDITabs::KindFile},  // too short for an address
        {"d", folder, CMDITabs::KindDirectory},
        {"p.prj", "/work/p.prj", CMDITabs::KindProject},
        {"p.PRJ", "/work/p.PRJ", CMDITabs::KindProject},
        {"p.prj2", "/work/p.prj2", CMDITabs::KindFile},
        {"Zuno1", "", CMDITabs::KindFile},
    };
    for (const SCase &c : cases)
        EXPECT_EQ(CMDITabs::tabKind(c.title, c.path, "PRJ"), c.kind)
            << c.title.toStdString() << " " << c.path.toStdString();
}

TEST(MdiTabs, TitlesAreShortened)
{
    const QString longName = QString(40, QLatin1Char('n')) + ".txt";
    EXPECT_EQ(CMDITabs::shortenTitle("a.txt *", 32), "a.txt *");
    EXPECT_EQ(CMDITabs::shortenTitle(longName, 32), QString(32, QLatin1Char('n')) + "...");
    // The modified mark stays after the cut.
    EXPECT_EQ(CMDITabs::shortenTitle(longName + " *", 32), QString(32, QLatin1Char('n')) + "... *");
}
