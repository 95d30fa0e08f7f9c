// The small shared controls: the hyperlink static, the read-only text that
// passes the focus on, and a scroll bar driven by the position model.
#include "view/scrollpos.h"
#include "online/ui/aboutdlg.h"
#include "online/ui/hotstatic.h"
#include "frame/ui/nofocusedit.h"
#include "view/ui/scrollbarlink.h"

#include "apptestutil.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QScrollBar>
#include <QSignalSpy>
#include <QUrl>
#include <QVBoxLayout>

#include <functional>

namespace {

// Checks shared controls by what leaves them: an opened address, a moved focus, a signal or a
// paint. Tests that make a widget call app() first, directly or through the HotStaticTest fixture.
// The link tests send QDesktopServices to a recorder in the fixture, so a click ends in a list and
// not in a browser. The scroll bar tests change a CScrollPos, which passes its range and position
// through CScrollBarLink to a QScrollBar, and then read that bar.
void app()
{
    testApp("shell_test_smallctrls", 640, 480);
}

// Records the addresses the desktop would have opened.
class CUrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    // Found by its name, the string "open" given to setUrlHandler, so it has to stay a slot of
    // this name with a QUrl argument.
    void open(const QUrl &url) { opened << url; }
};

// Counts the paint events of a widget.
class CPaintCounter : public QObject {
public:
    explicit CPaintCounter(QWidget *w) { w->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++count;
        // False passes the event on, so the watched widget still paints; true would swallow the
        // paint that is being counted.
        return false;
    }
};

class HotStaticTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        // The last three schemes must not be opened, yet they are caught as well: an address let
        // through by mistake then shows up in m_recorder and does not reach the desktop.
        for (const char *scheme : {"http", "https", "mailto", "file", "ftp", "javascript"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_recorder, "open");
    }
    void TearDown() override
    {
        // Handlers are registered for the whole process while m_recorder lives only as long as one
        // test, so each scheme set in SetUp has to be in this list too.
        for (const char *scheme : {"http", "https", "mailto", "file", "ftp", "javascript"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    CUrlRecorder m_recorder;
};

TEST(HotStaticUrl, OnlyWebAndMailAddressesAreOpened)
{
    struct SRow {
        const char *url;
        bool openable;
    };
    const SRow rows[] = {
        {"https://www.kelto.example/zuno/", true},
        {"http://example.org", true},
        {"HTTPS://EXAMPLE.ORG/a?b=c", true},
        {"mailto:someone@example.org", true},
        {"  https://example.org  ", true},
        {"http://", false},
        {"mailto:", false},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"xterm", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org/", false},
        {"", false},
    };
    for (const SRow &r : rows)
        EXPECT_EQ(CHotStatic::isOpenableUrl(QString::fromLatin1(r.url)), r.openable) << r.url;
}

TEST_F(HotStaticTest, ClickWithoutUrlOpensTheTextAndMarksItVisited)
{
    QWidget host;
    auto *link = new CHotStatic(QStringLiteral("https://zuno.example/page"), &host);
    link->resize(200, 20);
    EXPECT_EQ(link->textColor(), QColor(0, 0, 255));
    EXPECT_TRUE(link->font().underline());
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(10, 10));
    // The click may leave the control in its hover state, whose colour hides the visited one, so a
    // leave event comes before the purple is checked.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(link, &leave);
    ASSERT_EQ(m_recorder.opened.size(), 1);
    EXPECT_EQ(m_recorder.opened[0], QUrl("https://zuno.example/page"));
    EXPECT_EQ(link->url(), "https://zuno.example/page");
    EXPECT_TRUE(link->isVisited());
    EXPECT_EQ(link->textColor(), QColor(128, 0, 128));

    // Hover wins over visited while the pointer is over the control.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(link, &enter);
    EXPECT_TRUE(link->isHovering());
    EXPECT_EQ(link->textColor(), QColor(255, 0, 0));
    QApplication::sendEvent(link, &leave);
    EXPECT_FALSE(link->isHovering());
    EXPECT_EQ(link->textColor(), QColor(128, 0, 128));

    // A right click opens nothing.
    QTest::mouseClick(link, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(m_recorder.opened.size(), 1);
}

TEST_F(HotStaticTest, OtherAddressesAreNotHandedOnAndStayUnvisited)
{
    for (const char *url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.org/", "/usr/bin/xterm"}) {
        CHotStatic link(QStringLiteral("text"));
        link.setUrl(QString::fromLatin1(url));
        EXPECT_FALSE(link.onClicked()) << url;
        EXPECT_FALSE(link.isVisited()) << url;
        EXPECT_EQ(link.textColor(), QColor(0, 0, 255)) << url;
    }
    EXPECT_TRUE(m_recorder.opened.isEmpty());

    CHotStatic link(QStringLiteral("shown text"));
    link.setUrl(QStringLiteral("mailto:someone@example.org"));
    EXPECT_TRUE(link.onClicked());
    ASSERT_EQ(m_recorder.opened.size(), 1);
    EXPECT_EQ(m_recorder.opened[0], QUrl("mailto:someone@example.org")) << "the URL wins over the text";
}

TEST_F(HotStaticTest, AboutBoxLinkOpensTheProductPage)
{
    CAboutDlg dlg;
    auto *link = dlg.findChild<CHotStatic *>(QStringLiteral("productLink"));
    ASSERT_TRUE(link);
    EXPECT_TRUE(CHotStatic::isOpenableUrl(link->url()));
    EXPECT_TRUE(link->onClicked());
    ASSERT_EQ(m_recorder.opened.size(), 1);
    EXPECT_EQ(m_recorder.opened[0].toString(), link->url());
}

TEST(NoFocusEdit, FocusGoesOnToTheParent)
{
    app();
    // A focus policy limits clicks and the Tab key, not setFocus(), so even a page with
    // Qt::NoFocus has to end up with the focus.
    for (Qt::FocusPolicy parentPolicy : {Qt::StrongFocus, Qt::NoFocus}) {
        QWidget top;
        auto *layout = new QVBoxLayout(&top);
        auto *page = new QWidget(&top);
        page->setFocusPolicy(parentPolicy);
        auto *pageLayout = new QVBoxLayout(page);
        auto *edit = new NoFocusEdit(page);
        edit->setPlainText(QStringLiteral("一行目\n二行目"));
        pageLayout->addWidget(edit);
        layout->addWidget(page);
        top.show();
        top.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&top));

        edit->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), page) << int(parentPolicy);
        EXPECT_TRUE(edit->isReadOnly());
        EXPECT_EQ(edit->toPlainText(), QStringLiteral("一行目\n二行目"));
    }
}

TEST(ScrollBarLink, BarFollowsTheModelWithoutSignals)
{
    app();
    QScrollBar bar(Qt::Vertical);
    CScrollBarLink link(&bar);
    CScrollPos pos(&link);
    QSignalSpy moved(&bar, &QScrollBar::valueChanged);

    pos.setRange(100000, 50);
    EXPECT_EQ(bar.minimum(), 0);
    // The model's 100000 lines are scaled to 32000 for the bar: the page is 50 * 32000 / 100000 =
    // 16, and the last position 99950 becomes 31984, which is 32000 - 16.
    EXPECT_EQ(bar.maximum(), 31984);
    EXPECT_EQ(bar.pageStep(), 16);
    pos.onScroll(CScrollPos::SB_BOTTOM);
    EXPECT_EQ(bar.value(), 31984);
    // The thumb at the bar's end gives the model's last position back.
    pos.onScroll(CScrollPos::SB_TOP);
    pos.onScroll(CScrollPos::SB_THUMBTRACK, bar.maximum());
    EXPECT_EQ(pos.pos(), 99950);

    // The shorter range pulls the position back from 99950 to 30 - 10 = 20, and numbers this small
    // reach the bar unscaled.
    pos.setRange(30, 10);
    EXPECT_EQ(bar.maximum(), 20);
    EXPECT_EQ(pos.pos(), 20);
    EXPECT_EQ(bar.value(), 20);
    // Five lines fit a page of ten, so the maximum stops at 0 and does not become -5.
    pos.setRange(5, 10);
    EXPECT_EQ(bar.maximum(), 0);
    // The bar's value went to 31984, back and later to 20, and still no valueChanged came: the
    // link moves the bar silently.
    EXPECT_EQ(moved.count(), 0);
}

// The caret moves at every key and the view tells the bar its range and
// position each time: the bar paints again only when what it shows changed
// (a moment after the window's next paint, so each step waits that moment).
TEST(ScrollBarLink, BarPaintsOnlyWhenItsRangeOrPositionChanged)
{
    app();
    // Beside the text in a window, as the view's bars are.
    QWidget window;
    window.resize(40, 220);
    QScrollBar bar(Qt::Vertical, &window);
    bar.setGeometry(0, 0, 16, 200);
    window.show();
    CScrollBarLink link(&bar);
    CScrollPos pos(&link);
    pos.setRange(1000, 50);
    QApplication::processEvents();
    CPaintCounter paints(&bar);
    // The paints of the window's first showing are over (on a busy machine
    // they may come a while after it is shown).
    (void)QTest::qWaitFor([&] { return paints.count > 0; }, 200);
    QTest::qWait(50);
    // The cases build on each other and must keep their order: "that position again" is a repeat
    // only because the step before it set 500.
    struct {
        const char *step;
        std::function<void()> tell;
        bool paints;
    } cases[] = {
        {"the same range", [&] { pos.setRange(1000, 50); }, false},
        {"the same position", [&] { pos.setPos(pos.pos()); }, false},
        {"more lines", [&] { pos.setRange(2000, 50); }, true},
        {"a taller page", [&] { pos.setRange(2000, 60); }, true},
        {"a new position", [&] { pos.setPos(500); }, true},
        {"that position again", [&] { pos.setPos(500); }, false},
    };
    for (const auto &c : cases) {
        QApplication::processEvents();
        paints.count = 0;
        // A case that expects a paint waits up to 1000 ms and ends at the first one; the others
        // have nothing to wait for and give an unwanted paint 20 ms to appear.
        c.tell();
        (void)QTest::qWaitFor([&] { return paints.count > 0; }, c.paints ? 1000 : 20);
        EXPECT_EQ(paints.count > 0, c.paints) << c.step;
    }
}

}  // namespace

#include "test_smallctrls.moc"
