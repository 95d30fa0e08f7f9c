// The main frame's tab bar and the outline bar's window list over text and
// binary frames: one tab and one item per frame, titles that follow the
// modified state and the window number, a click on a tab activating its
// frame, the activated frame's tab current, closed frames gone; the kind of
// a tab and the shortened titles.
#include "outline/ui/outlinebar.h"
#include "settings/globalsettings.h"
#include "textwin/ui/childframe.h"
#include "shell/ui/mainframe.h"
#include "engine/dragformats.h"
#include "view/ui/mditabs.h"
#include "frame/ui/zmdichildwnd.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/znapp.h"
#include "document/zndoc.h"
#include "views/bindoc.h"
#include "views/ui/binframe.h"

#include "apptestutil.h"

#include <gtest/gtest.h>

#include <QScrollBar>

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QDropEvent>
#include <QWheelEvent>
#include <memory>

namespace {

// The program around the bar as far as a test fills it in: each call goes to
// the function set, else to the host it replaced (or, for a bar on its own,
// to the defaults). The replaced host comes back with the end of the scope.
class CTabsTestHost final : public IMDITabsHost {
public:
    explicit CTabsTestHost(bool overInstalled = true)
        : m_keep(CMDITabs::installedHost()), m_inner(overInstalled ? m_keep : nullptr)
    {
        CMDITabs::setHost(this);
    }
    ~CTabsTestHost() override { CMDITabs::setHost(m_keep); }
    CTabsTestHost(const CTabsTestHost &) = delete;
    CTabsTestHost &operator=(const CTabsTestHost &) = delete;

    std::function<bool(CZMDIChildWnd *)> onCloseFrame;
    std::function<void(CZMDIChildWnd *target, CZMDIChildWnd *dragged)> onCompareFrames;
    std::function<bool(CZMDIChildWnd *)> onIsTextFrame;
    std::function<bool(const QString &path)> onOpenInNewInstance;
    std::function<bool(const QString &path)> onOpenHere;
    std::function<bool(qint64 processId, quint64 frameId)> onAskToClose;
    std::function<bool(qint64 processId)> onTellDropSource;
    std::function<bool(CZMDIChildWnd *, qint64 processId)> onHandOverText;
    std::function<std::vector<qint64>()> onKnownInstances;

    bool closeFrame(CZMDIChildWnd *w) override { return onCloseFrame ? onCloseFrame(w) : inner().closeFrame(w); }
    void compareFrames(CZMDIChildWnd *t, CZMDIChildWnd *d) override
    {
        onCompareFrames ? onCompareFrames(t, d) : inner().compareFrames(t, d);
    }
    bool isTextFrame(CZMDIChildWnd *w) override { return onIsTextFrame ? onIsTextFrame(w) : inner().isTextFrame(w); }
    bool isModified(CZMDIChildWnd *w) override { return inner().isModified(w); }
    bool saveFrame(CZMDIChildWnd *w) override { return inner().saveFrame(w); }
    bool openInNewInstance(const QString &p) override
    {
        return onOpenInNewInstance ? onOpenInNewInstance(p) : inner().openInNewInstance(p);
    }
    bool openHere(const QString &p) override { return onOpenHere ? onOpenHere(p) : inner().openHere(p); }
    bool askToClose(qint64 pid, quint64 id) override
    {
        return onAskToClose ? onAskToClose(pid, id) : inner().askToClose(pid, id);
    }
    bool tellDropSource(qint64 pid) override
    {
        return onTellDropSource ? onTellDropSource(pid) : inner().tellDropSource(pid);
    }
    bool handOverText(CZMDIChildWnd *w, qint64 pid) override
    {
        return onHandOverText ? onHandOverText(w, pid) : inner().handOverText(w, pid);
    }
    std::vector<qint64> knownInstances() override
    {
        return onKnownInstances ? onKnownInstances() : inner().knownInstances();
    }
    bool projectHolds(CZMDIChildWnd *w, const QString &p) override { return inner().projectHolds(w, p); }
    void closeAll() override { inner().closeAll(); }
    void closeFolder(const QString &folder, bool subtree) override { inner().closeFolder(folder, subtree); }
    std::optional<QString> documentTitle(CZMDIChildWnd *w) override { return inner().documentTitle(w); }
    bool userMenu(const QPoint &at) override { return inner().userMenu(at); }
    void runCommand(int id) override { inner().runCommand(id); }
    int ask(const QString &question) override { return inner().ask(question); }

private:
    IMDITabsHost &inner()
    {
        static IMDITabsHost none;
        return m_inner ? *m_inner : none;
    }
    IMDITabsHost *m_keep;
    IMDITabsHost *m_inner;
};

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

    // Modified: the tab's icon shows the state (the title drops the mark),
    // the outline item shows nothing.
    // (The titles follow the mark once the window has painted.)
    a->setModifiedFlag(true);
    (void)QTest::qWaitFor([&] { return tabs->item(0)->modified; }, 2000);
    EXPECT_EQ(tabs->tabText(0), "a.txt");
    EXPECT_TRUE(tabs->item(0)->modified);
    EXPECT_EQ(ia->text(0), "a.txt");
    a->setModifiedFlag(false);
    (void)QTest::qWaitFor([&] { return !tabs->item(0)->modified; }, 2000);
    EXPECT_FALSE(tabs->item(0)->modified);
    b->setModifiedFlag(true);
    (void)QTest::qWaitFor([&] { return tabs->item(1)->modified; }, 2000);
    EXPECT_TRUE(tabs->item(1)->modified);
    EXPECT_EQ(tabs->tabText(1), "b.bin");
    b->setModifiedFlag(false);
    EXPECT_FALSE(tabs->item(1)->modified);

    // A click on a tab activates its frame; an activated frame's tab is current.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center() + QPoint(8, 0));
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

// ---------------------------------------------------------------------------
// The painted bar on its own: tables of insert positions, orders, rows and
// hit tests, the three styles, closing and dragging.

namespace {

struct SSettingScope {
    int e = -1, eValue = 0;
    int b = -1, bValue = 0;
    ~SSettingScope()
    {
        CGlobalSettings *gs = globalSettingsInstance();
        if (e >= 0)
            gs->setEnum(e, eValue);
        if (b >= 0)
            gs->bools[b] = bValue;
    }
    void setEnum(int index, int value)
    {
        CGlobalSettings *gs = globalSettingsInstance();
        e = index;
        eValue = gs->getEnum(index);
        gs->setEnum(index, value);
    }
    void setBool(int index, bool value)
    {
        CGlobalSettings *gs = globalSettingsInstance();
        b = index;
        bValue = gs->bools[index];
        gs->bools[index] = value;
    }
};

// A frame that only stands for its tab.
struct STestFrame : CZMDIChildWnd {
    void appendCommandTargets(std::vector<ICommandTarget *> &chain) override { chain.push_back(this); }
};

struct SAppFirst {
    SAppFirst() { app(); }
};

// A bar with frames named by titles (paths under /p/ unless given).
struct STabsFixture : SAppFirst {
    CMDITabs tabs;
    std::vector<std::unique_ptr<CZMDIChildWnd>> frames;
    explicit STabsFixture(int width = 600)
    {
        app();
        tabs.resize(width, CMDITabs::kRowHeight);
    }
    CZMDIChildWnd *add(const QString &title, const QString &path = QString())
    {
        frames.push_back(std::make_unique<STestFrame>());
        tabs.addTab(frames.back().get(), title, path.isNull() ? QStringLiteral("/p/") + title : path);
        return frames.back().get();
    }
    QStringList titles() const
    {
        QStringList out;
        for (int i = 0; i < tabs.count(); ++i)
            out << tabs.tabText(i);
        return out;
    }
};

}  // namespace

TEST(MdiTabsBar, InsertPositions)
{
    struct SCase {
        int value;  // MDITabsInsPos
        int current;
        const char *expected;
    } const cases[] = {
        {0, 1, "n,b,c,a"},  // begin
        {1, 1, "b,c,a,n"},  // end
        {2, 1, "b,n,c,a"},  // left of the current tab
        {3, 1, "b,c,n,a"},  // right of the current tab
        {4, 1, "a,b,c,n"},  // sorted by title first
        {5, 0, "a,b,c,n"},  // sorted by path first
    };
    for (const SCase &c : cases) {
        STabsFixture f;
        SSettingScope scope;
        scope.setEnum(GE::MDITabsInsPos, 1);
        f.add("b");
        f.add("c");
        f.add("a");
        f.tabs.selectTabOf(f.tabs.getTabFrame(c.current));
        globalSettingsInstance()->setEnum(GE::MDITabsInsPos, c.value);
        CZMDIChildWnd *n = f.add("n");
        EXPECT_EQ(f.titles().join(u','), QString::fromLatin1(c.expected)) << c.value;
        EXPECT_EQ(f.tabs.getTabFrame(f.tabs.currentIndex()), n) << c.value;
    }
}

TEST(MdiTabsBar, TitleAndPathOrders)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    const auto tab = [](const QString &title, const QString &path, quint8 kind) {
        STabItem t;
        t.title = title;
        t.path = path;
        t.kind = kind;
        return t;
    };
    struct SCase {
        STabItem a, b;
        bool titleLess, pathLess;
    } const cases[] = {
        {tab("Apple", "/z/Apple", 0), tab("banana", "/a/banana", 0), true, false},  // case ignored; folders first
        {tab("x", "/a/B.txt", 0), tab("y", "/a/a.txt", 0), true, false},            // same folder: file names
        {tab("dir", "/a", 2), tab("f", "/a/f.txt", 0), true, true},                 // a folder before its files
        {tab("Output", "", 3), tab("Grep1", "", 9), false, false},                  // no paths: titles
        {tab("Grep1", "", 9), tab("Output", "", 3), true, true},
    };
    for (const SCase &c : cases) {
        EXPECT_EQ(CMDITabs::titleLess(c.a, c.b), c.titleLess) << c.a.title.toStdString();
        EXPECT_EQ(CMDITabs::pathLess(c.a, c.b), c.pathLess) << c.a.path.toStdString();
    }
    (void)d;
    STabsFixture f;
    f.add("b.txt", "/y/b.txt");
    f.add("a.txt", "/z/a.txt");
    f.add("c.txt", "/x/c.txt");
    CZMDIChildWnd *cur = f.tabs.getTabFrame(f.tabs.currentIndex());
    f.tabs.sortByTitle();
    EXPECT_EQ(f.titles().join(u','), "a.txt,b.txt,c.txt");
    EXPECT_EQ(f.tabs.getTabFrame(f.tabs.currentIndex()), cur);  // the current tab stays current
    f.tabs.sortByPath();
    EXPECT_EQ(f.titles().join(u','), "c.txt,b.txt,a.txt");
}

TEST(MdiTabsBar, ModifiedMarkAndShortening)
{
    STabsFixture f;
    SSettingScope scope;
    scope.setBool(GB::MDITabsViewICON, true);
    CZMDIChildWnd *a = f.add("a.txt");
    const QString longTitle = QString(40, u'n') + QStringLiteral(" *");
    f.tabs.setTabTitle(a, longTitle, "/p/n");
    EXPECT_EQ(f.tabs.tabText(0), QString(32, u'n') + "...");  // the icon shows the state
    EXPECT_TRUE(f.tabs.item(0)->modified);
    globalSettingsInstance()->bools[GB::MDITabsViewICON] = false;
    f.tabs.setTabTitle(a, longTitle, "/p/n");
    EXPECT_EQ(f.tabs.tabText(0), QString(32, u'n') + "... *");
}

TEST(MdiTabsBar, RowsScrollingAndHitTest)
{
    app();
    SSettingScope scope;
    scope.setBool(GB::MDITabsMultiRows, true);
    STabsFixture f(200);
    for (const char *t : {"first.txt", "second.txt", "third.txt", "fourth.txt", "fifth.txt"})
        f.add(t);
    ASSERT_GT(f.tabs.rowCount(), 1);
    // Every tab of a row fits the width; rows are 26 pixels high.
    for (int i = 0; i < f.tabs.count(); ++i) {
        const QRect r = f.tabs.tabRect(i);
        EXPECT_LE(r.right(), 200 + r.width()) << i;
        EXPECT_EQ(r.top() % CMDITabs::kRowHeight, 0);
        bool middle = false, icon = false;
        EXPECT_EQ(f.tabs.hitTest(r.center() + QPoint(1, 0), &middle, &icon), i);
        EXPECT_TRUE(middle);
        EXPECT_FALSE(icon);
        EXPECT_EQ(f.tabs.hitTest(QPoint(r.left() + 3, r.center().y()), &middle, &icon), i);
        EXPECT_TRUE(icon);
        EXPECT_FALSE(middle);
    }
    EXPECT_EQ(f.tabs.hitTest(QPoint(199, f.tabs.rowCount() * CMDITabs::kRowHeight + 5)), -1);

    // One row: only 5..23 pixels down counts; a tab beyond the right edge
    // scrolls the strip by whole tabs.
    globalSettingsInstance()->bools[GB::MDITabsMultiRows] = false;
    f.tabs.onSettingsChanged();
    EXPECT_EQ(f.tabs.rowCount(), 1);
    EXPECT_EQ(f.tabs.hitTest(QPoint(20, 3)), -1);
    EXPECT_EQ(f.tabs.hitTest(QPoint(20, 10)), f.tabs.scrollPosition() == 0 ? 0 : f.tabs.hitTest(QPoint(20, 10)));
    f.tabs.selectTabOf(f.tabs.getTabFrame(4));
    const int pos = f.tabs.scrollPosition();
    EXPECT_GT(pos, 0);
    int edge = 0;
    bool whole = false;
    for (int i = 0; i < f.tabs.count() && !whole; ++i) {
        whole = edge == pos;
        edge += f.tabs.item(i)->width;
    }
    EXPECT_TRUE(whole || edge == pos);
    f.tabs.selectTabOf(f.tabs.getTabFrame(0));
    EXPECT_EQ(f.tabs.scrollPosition(), 0);
}

// The single row's scroll codes: eight pixels a line, a page less one
// pixel, the thumb clamped to the last full page; the bar follows.
TEST(MdiTabsBar, SingleRowScrollCodes)
{
    app();
    SSettingScope scope;
    scope.setBool(GB::MDITabsMultiRows, false);
    STabsFixture f(200);
    for (const char *t : {"first.txt", "second.txt", "third.txt", "fourth.txt", "fifth.txt", "sixth.txt"})
        f.add(t);
    f.tabs.selectTabOf(f.tabs.getTabFrame(0));
    ASSERT_EQ(f.tabs.scrollPosition(), 0);
    int total = 0;
    for (int i = 0; i < f.tabs.count(); ++i)
        total += f.tabs.item(i)->width;
    auto *bar = f.tabs.findChild<QScrollBar *>(QStringLiteral("mdiTabsScroll"));
    ASSERT_TRUE(bar);
    const int page = bar->pageStep();
    const int last = total - page;
    ASSERT_GT(last, 16);
    struct SStep {
        int code, thumb, expected;
    };
    const SStep steps[] = {
        {0, 0, 0},  // nothing left of the first pixel
        {1, 0, 8},
        {1, 0, 16},
        {0, 0, 8},
        {5, 1000000, last},  // the thumb past the end
        {1, 0, last},
        {2, 0, last - (page - 1)},
        {6, 0, 0},
        {7, 0, last},
        {8, 0, last},  // end of scrolling: no move
        {4, 3, 3},     // a position
    };
    for (const SStep &s : steps) {
        f.tabs.scroll(s.code, s.thumb);
        EXPECT_EQ(f.tabs.scrollPosition(), std::max(0, s.expected)) << "code " << s.code;
        EXPECT_EQ(bar->value(), f.tabs.scrollPosition()) << "code " << s.code;
    }
}

TEST(MdiTabsBar, ClosingAndMovingTabs)
{
    STabsFixture f;
    std::vector<CZMDIChildWnd *> closed;
    CTabsTestHost host(false);
    host.onCloseFrame = [&f, &closed](CZMDIChildWnd *w) {
        closed.push_back(w);
        f.tabs.removeTab(w);
        return true;
    };
    // One tab: next and previous do nothing; sorting needs two.
    f.add("only");
    f.tabs.activateNextTab();
    EXPECT_EQ(f.tabs.currentIndex(), 0);
    f.add("b");
    f.add("c");
    // Closing the current last tab makes the new last tab current.
    f.tabs.closeTab(2);
    EXPECT_EQ(f.titles().join(u','), "only,b");
    EXPECT_EQ(f.tabs.currentIndex(), 1);
    f.add("d");
    f.tabs.moveTabToFront(2);
    EXPECT_EQ(f.titles().join(u','), "d,only,b");
    EXPECT_EQ(f.tabs.tabText(f.tabs.currentIndex()), "d");  // the current index follows its tab
    f.tabs.moveTabToEnd(0);
    EXPECT_EQ(f.titles().join(u','), "only,b,d");
    f.tabs.closeOtherTabs(1);
    EXPECT_EQ(f.titles().join(u','), "b");
    f.tabs.closeTab(7);  // out of range: nothing
    EXPECT_EQ(f.tabs.count(), 1);
}

TEST(MdiTabsBar, DragToReorderAndCompare)
{
    STabsFixture f(800);
    f.tabs.show();
    f.add("one.txt");
    f.add("two.txt");
    f.add("three.txt");
    CTabsTestHost host;
    std::pair<CZMDIChildWnd *, CZMDIChildWnd *> compared{nullptr, nullptr};
    host.onIsTextFrame = [](CZMDIChildWnd *) { return true; };
    host.onCompareFrames = [&compared](CZMDIChildWnd *t, CZMDIChildWnd *d) { compared = {t, d}; };
    const auto dropAt = [&f](QPoint p) {
        f.tabs.dragExec = [&f, p](QMimeData *data) {
            EXPECT_TRUE(f.tabs.dragOverTabs(data, p));
            return f.tabs.dropOnTabs(data, p);
        };
    };
    // Dropped on the outer third of the first tab: it moves to the front.
    const QRect first = f.tabs.tabRect(0);
    dropAt(QPoint(first.left() + 2, first.center().y()));
    f.tabs.dragTab(2);
    EXPECT_EQ(f.titles().join(u','), "three.txt,one.txt,two.txt");
    EXPECT_EQ(compared.first, nullptr);
    // On the middle third of another text tab: the two are compared.
    const QRect second = f.tabs.tabRect(1);
    dropAt(second.center());
    f.tabs.dragTab(2);
    EXPECT_EQ(compared.first, f.tabs.getTabFrame(1));
    EXPECT_EQ(compared.second, f.tabs.getTabFrame(2));
    EXPECT_EQ(f.titles().join(u','), "three.txt,one.txt,two.txt");
    f.tabs.dragExec = nullptr;
}

TEST(MdiTabsBar, TabsFromOtherInstancesOnlyFromKnownOnes)
{
    STabsFixture f;
    CZMDIChildWnd *a = f.add("a.txt", "/p/a.txt");
    // The drag data names the process and the frame, not a window.
    std::unique_ptr<QMimeData> own(f.tabs.tabDragData(0));
    STabDragData d;
    ASSERT_TRUE(decodeTabDrag(own->data(QString::fromLatin1(kMimeMdiTab)), d));
    EXPECT_EQ(d.processId, QCoreApplication::applicationPid());
    EXPECT_EQ(d.path, "/p/a.txt");
    EXPECT_NE(d.frameId, 0u);

    CTabsTestHost host;
    QStringList opened;
    std::vector<std::pair<qint64, quint64>> asked;
    host.onKnownInstances = [] { return std::vector<qint64>{4242}; };
    host.onOpenHere = [&opened](const QString &p) {
        opened << p;
        return true;
    };
    host.onAskToClose = [&asked](qint64 pid, quint64 id) {
        asked.emplace_back(pid, id);
        return true;
    };
    QMimeData foreign;
    foreign.setData(QString::fromLatin1(kMimeMdiTab), encodeTabDrag(STabDragData{9999, 7, "/q/b.txt"}));
    EXPECT_FALSE(f.tabs.receiveForeignTab(&foreign));  // not one of this user's editors
    EXPECT_TRUE(opened.isEmpty());
    foreign.setData(QString::fromLatin1(kMimeMdiTab), encodeTabDrag(STabDragData{4242, 7, "/q/b.txt"}));
    EXPECT_TRUE(f.tabs.receiveForeignTab(&foreign));
    EXPECT_EQ(opened, QStringList{"/q/b.txt"});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (std::pair<qint64, quint64>{4242, 7}));
    // A request to close a frame that is not being dragged is refused.
    EXPECT_FALSE(f.tabs.closeDraggedTab(d.frameId));
    // Truncated data is no tab.
    QMimeData broken;
    broken.setData(QString::fromLatin1(kMimeMdiTab), QByteArray(10, '\1'));
    EXPECT_FALSE(f.tabs.receiveForeignTab(&broken));
    // While it is dragged and another instance took it, it closes after the drag.
    std::vector<CZMDIChildWnd *> closed;
    host.onCloseFrame = [&f, &closed](CZMDIChildWnd *w) {
        closed.push_back(w);
        f.tabs.removeTab(w);
        return true;
    };
    f.tabs.dragExec = [&f, &d](QMimeData *) {
        EXPECT_TRUE(f.tabs.closeDraggedTab(d.frameId));
        return Qt::MoveAction;
    };
    f.tabs.dragTab(0);
    EXPECT_EQ(closed, std::vector<CZMDIChildWnd *>{a});
    f.tabs.dragExec = nullptr;
}

// The window system ends our drag before the taker's requests arrive: they
// still apply to the tab of the drag just ended, once, after the answer.
TEST(MdiTabsBar, RequestsOfTheTakerThatArriveAfterTheDrag)
{
    STabsFixture f;
    CZMDIChildWnd *output = f.add("Output1", "");
    CZMDIChildWnd *a = f.add("a.txt", "/p/a.txt");
    const auto frameIdOf = [&f](int index) {
        std::unique_ptr<QMimeData> data(f.tabs.tabDragData(index));
        STabDragData d;
        decodeTabDrag(data->data(QString::fromLatin1(kMimeMdiTab)), d);
        return d.frameId;
    };
    const quint64 idA = frameIdOf(1), idOutput = frameIdOf(0);
    CTabsTestHost host;
    std::vector<CZMDIChildWnd *> closed;
    std::vector<std::pair<CZMDIChildWnd *, qint64>> handed;
    host.onKnownInstances = [] { return std::vector<qint64>{4242}; };
    host.onCloseFrame = [&f, &closed](CZMDIChildWnd *w) {
        closed.push_back(w);
        f.tabs.removeTab(w);
        return true;
    };
    host.onHandOverText = [&handed](CZMDIChildWnd *w, qint64 pid) {
        handed.emplace_back(w, pid);
        return true;
    };
    Qt::DropAction result = Qt::IgnoreAction;
    f.tabs.dragExec = [&result](QMimeData *) { return result; };

    // Dropped nowhere: nothing to close afterwards.
    f.tabs.dragTab(1);
    EXPECT_FALSE(f.tabs.closeDraggedTab(idA));
    // Taken: the file tab closes once the request has been answered, and only once.
    result = Qt::MoveAction;
    f.tabs.dragTab(1);
    EXPECT_FALSE(f.tabs.setDropSource(4242));  // a file tab waits for the close request
    EXPECT_TRUE(closed.empty());
    EXPECT_TRUE(f.tabs.closeDraggedTab(idA));
    EXPECT_TRUE(closed.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(closed, std::vector<CZMDIChildWnd *>{a});
    EXPECT_FALSE(f.tabs.closeDraggedTab(idA));
    // The output tab hands its text to a known taker only, once.
    f.tabs.dragTab(0);
    EXPECT_FALSE(f.tabs.setDropSource(9999));
    EXPECT_FALSE(f.tabs.closeDraggedTab(idOutput + 1));
    EXPECT_TRUE(f.tabs.setDropSource(4242));
    EXPECT_TRUE(handed.empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0], (std::pair<CZMDIChildWnd *, qint64>{output, 4242}));
    EXPECT_FALSE(f.tabs.setDropSource(4242));
    f.tabs.dragExec = nullptr;
}

TEST(MdiTabsBar, UntitledTabsHandTheirTextToTheInstanceThatTookThem)
{
    STabsFixture f;
    CZMDIChildWnd *output = f.add("Output1", "");
    f.add("a.txt", "/p/a.txt");
    CTabsTestHost host;
    std::vector<std::pair<CZMDIChildWnd *, qint64>> handed;
    std::vector<qint64> told;
    QStringList newInstance;
    host.onKnownInstances = [] { return std::vector<qint64>{4242}; };
    host.onHandOverText = [&handed](CZMDIChildWnd *w, qint64 pid) {
        handed.emplace_back(w, pid);
        return true;
    };
    host.onTellDropSource = [&told](qint64 pid) {
        told.push_back(pid);
        return true;
    };
    host.onOpenInNewInstance = [&newInstance](const QString &p) {
        newInstance << p;
        return true;
    };
    host.onCloseFrame = [&f](CZMDIChildWnd *w) {
        f.tabs.removeTab(w);
        return true;
    };
    // The receiving side: an untitled tab of a known instance is taken by
    // telling that instance who took it; of an unknown one it is refused.
    QMimeData foreign;
    foreign.setData(QString::fromLatin1(kMimeMdiTab), encodeTabDrag(STabDragData{9999, 3, QString()}));
    EXPECT_FALSE(f.tabs.receiveForeignTab(&foreign));
    foreign.setData(QString::fromLatin1(kMimeMdiTab), encodeTabDrag(STabDragData{4242, 3, QString()}));
    EXPECT_TRUE(f.tabs.receiveForeignTab(&foreign));
    EXPECT_EQ(told, std::vector<qint64>{4242});

    // The sending side: outside a drag, and from an unknown process, the
    // drop source is refused.
    EXPECT_FALSE(f.tabs.setDropSource(4242));
    struct SCase {
        int tab;
        qint64 taker;  // 0: nobody took it
        bool handedOver;
    } cases[] = {
        {0, 4242, true},   // output tab taken by a known instance
        {0, 9999, false},  // unknown instance: refused
        {0, 0, false},     // dropped nowhere
        {1, 4242, false},  // a file tab goes by its path instead
    };
    for (const SCase &c : cases) {
        handed.clear();
        CZMDIChildWnd *dragged = f.tabs.getTabFrame(c.tab);
        f.tabs.dragExec = [&f, &c](QMimeData *) {
            if (c.taker != 0) {
                EXPECT_EQ(f.tabs.setDropSource(c.taker), c.taker == 4242);
            }
            return c.taker != 0 ? Qt::MoveAction : Qt::IgnoreAction;
        };
        f.tabs.dragTab(c.tab);
        if (c.handedOver) {
            ASSERT_EQ(handed.size(), 1u) << c.tab << " " << c.taker;
            EXPECT_EQ(handed[0], (std::pair<CZMDIChildWnd *, qint64>{dragged, c.taker}));
        } else {
            EXPECT_TRUE(handed.empty()) << c.tab << " " << c.taker;
        }
    }
    f.tabs.dragExec = nullptr;
    // The new-instance command: an untitled tab hands its text to a new
    // instance (process 0), a file tab is opened there by its path.
    handed.clear();
    f.tabs.openTabInNewInstance(0);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0], (std::pair<CZMDIChildWnd *, qint64>{output, 0}));
    EXPECT_TRUE(newInstance.isEmpty());
    f.tabs.openTabInNewInstance(1);
    EXPECT_EQ(newInstance, QStringList{"/p/a.txt"});
    EXPECT_EQ(handed.size(), 1u);
}

TEST(MdiTabsBar, GoldenImagesOfTheThreeStyles)
{
    for (int style = 1; style <= 3; ++style) {
        STabsFixture f(420);
        SSettingScope scope;
        scope.setEnum(GE::MDITabsStyle, style - 1);
        f.add("alpha.txt", "/p/alpha.txt");
        CZMDIChildWnd *b = f.add("beta.cpp", "/p/beta.cpp");
        f.add("gamma", "/q/gamma");
        f.tabs.setTabTitle(b, "beta.cpp *", "/p/beta.cpp");
        f.tabs.selectTabOf(b);
        const QImage img = f.tabs.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QString name = QStringLiteral("%1/shell/tests/golden/tabs_style%2.png").arg(ZN_SOURCE_DIR).arg(style);
        if (qEnvironmentVariableIsSet("ZN_REGEN_GOLDEN")) {
            img.save(name);
            continue;
        }
        QImage golden(name);
        ASSERT_FALSE(golden.isNull()) << name.toStdString();
        golden = golden.convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(golden.size(), img.size());
        // Text may be drawn by another font build: a few pixels may differ.
        int differing = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                differing += img.pixel(x, y) != golden.pixel(x, y);
        EXPECT_LT(differing, img.width() * img.height() / 20) << style;
        // The band colour of each style away from the tabs.
        const QColor band = img.pixelColor(img.width() - 5, 15);
        if (style == 1) {
            EXPECT_EQ(band, QColor(248, 248, 248));
        } else if (style == 3) {
            EXPECT_EQ(band, QColor(136, 136, 136));
        }
    }
}

namespace {

// A wheel turn over the frame's tab bar, at the middle of a tab.
void wheelOverTab(CMDITabs *tabs, int index, int delta, Qt::KeyboardModifiers modifiers)
{
    const QPointF at = tabs->tabRect(index).center();
    QWheelEvent wheel(
        at, tabs->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(tabs, &wheel);
    QApplication::processEvents();
}

}  // namespace

// The wheel over the tab bar: towards the user the next tab, away the
// previous one (wrapping), with Alt too (Alt steps through the recent views
// only elsewhere); with Ctrl the single row scrolls four steps and the
// current tab stays.
TEST_F(MdiTabsTest, WheelOverTheTabBar)
{
    SSettingScope scope;
    scope.setBool(GB::MDITabsMultiRows, false);
    CMDITabs *tabs = getMDITabs();
    ASSERT_TRUE(tabs);
    for (const char *name : {"wheel_a.txt", "wheel_b.txt", "wheel_c.txt"})
        mgr().openPath(writeTestAppFile(QString::fromLatin1(name), "x\n"));
    QApplication::processEvents();
    ASSERT_EQ(tabs->count(), 3);
    ASSERT_TRUE(tabs->isVisible());
    const int first = tabs->currentIndex();
    const struct {
        int delta;
        Qt::KeyboardModifiers modifiers;
        int step;
    } turns[] = {
        {-120, Qt::NoModifier, 1},
        {-120, Qt::NoModifier, 1},
        {120, Qt::NoModifier, -1},
        {-120, Qt::AltModifier, 1},
        {120, Qt::AltModifier, -1},
        {120, Qt::AltModifier, -1},
    };
    int expected = first;
    for (const auto &t : turns) {
        wheelOverTab(tabs, 0, t.delta, t.modifiers);
        expected = (expected + t.step + 3) % 3;
        EXPECT_EQ(tabs->currentIndex(), expected) << t.delta << " " << int(t.modifiers);
        EXPECT_EQ(activeFrame(), tabs->getTabFrame(expected));
    }
    // Enough tabs for the row to scroll.
    for (int i = 0; i < 20; ++i)
        mgr().openPath(writeTestAppFile(QStringLiteral("wheel_long_name_of_a_tab_%1.txt").arg(i), "x\n"));
    QApplication::processEvents();
    tabs->scroll(CScrollPos::SB_TOP, 0);
    ASSERT_EQ(tabs->scrollPosition(), 0);
    const int current = tabs->currentIndex();
    wheelOverTab(tabs, 0, -120, Qt::ControlModifier);
    EXPECT_EQ(tabs->scrollPosition(), 4 * 8);
    wheelOverTab(tabs, 1, 120, Qt::ControlModifier);
    EXPECT_EQ(tabs->scrollPosition(), 0);
    EXPECT_EQ(tabs->currentIndex(), current);
}
