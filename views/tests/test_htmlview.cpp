// The HTML view offscreen against the fake web host: path and title rules,
// paging, following the hovered link with Enter, history and the keys that
// go to the vi command line.

#include "tools/znfakehost/cataloguehost.h"
#include "settings/cmdids_cursor.h"
#include "settings/cmdids_window.h"
#include "views/htmldoc.h"
#include "settings/vimode.h"
#include "views/ui/htmlview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Drives a CZHtmlView inside a CZHtmlFrame with real key and mouse events, and checks what the
// document, the view and a recording environment hold afterwards. The fixture installs two factory
// hooks before it builds the frame, so the view's calls end up in strings and counters that the
// tests read. Pages come over HTTP from servers on the local machine, so after each navigation a
// test waits for the fetch to end before it looks at the result. The last tests bring their own
// small servers, one that answers too slowly and one that only redirects.
int argc = 1;
char arg0[] = "views_test_htmlview";
char *argv[] = {arg0, nullptr};

QApplication *app()
{
    // QApplication keeps references to argc and argv, so both live at namespace scope. An
    // application that already exists is reused, because a process may have only one.
    static QApplication *a = qApp ? static_cast<QApplication *>(qApp) : new QApplication(argc, argv);
    return a;
}

struct SRecordingEnv : IHtmlViewEnv {
    // Cast to EViMode by the link. The tests switch it by hand, since nothing here changes it when
    // a command line is started.
    int mode = 1;
    QString viKeys;    // characters given to the command line
    QString sentKeys;  // keys that start the command line
    int navigations = 0;
    void navigated(CZHtmlView *) override { ++navigations; }
};

// The vi engine's side of the recording environment.
struct SRecordingLink : IViewViLink {
    // Not owned: the fixture hands in the environment it got from the makeEnv hook.
    SRecordingEnv *env;
    explicit SRecordingLink(SRecordingEnv *e) : env(e) {}
    bool commandLineOpen() const override { return EViMode(env->mode) == EViMode::CommandLine; }
    void type(char16_t ch, int) override { env->viKeys += QChar(ch); }
    void start(const QString &keys) override { env->sentKeys += keys; }
};

TEST(HtmlDoc, PathAndTitleRules)
{
    // clang-format off
    const struct { const char *address; const char *path; const char *title; const char *afterLoad; } cases[] = {
        {"http://host",             "http://host/",          "/",           "host"},
        {"http://host/b/c.html",    "http://host/b/c.html",  "/c.html",     "host/b/c.html"},
        {"http://host/b.cgi?x=1/2", "http://host/b.cgi?x=1/2", "/2",        "host/b.cgi"},
        {"http://host/?q",          "http://host/?q",        "/?q",         "host/"},
        {"https://host/a.html",     "",                      "",            "https://host/a.html"},
        {"file:///tmp/a.html",      "",                      "",            "file:///tmp/a.html"},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        CZHtmlDoc doc;
        QStringList recent;
        doc.addToRecentFileList = [&](const QString &p) { recent << p; };
        // With false as second argument the recent list stays untouched; only navigateComplete()
        // below adds to it.
        doc.setPathName(QString::fromLatin1(c.address), false);
        EXPECT_EQ(doc.pathName(), QLatin1String(c.path));
        EXPECT_EQ(doc.title(), QLatin1String(c.title));
        EXPECT_TRUE(recent.isEmpty());
        doc.navigateComplete(QString::fromLatin1(c.address));
        EXPECT_EQ(doc.title(), QLatin1String(c.afterLoad));
        EXPECT_EQ(doc.pathName(), QLatin1String(c.path));
        // An address that yields an empty path, such as the https one, never enters the recent
        // list.
        EXPECT_EQ(recent.size(), *c.path ? 1 : 0);
    }
    EXPECT_EQ(htmlTitleOfLocation(QStringLiteral("http://?x")), QStringLiteral("?x"));  // "?" first stays
    // Short windows page by their full height, while 600 pixels page by 550, so 50 pixels of the
    // old page stay in sight.
    EXPECT_EQ(htmlPageStep(40), 40);
    EXPECT_EQ(htmlPageStep(50), 50);
    EXPECT_EQ(htmlPageStep(600), 550);
}

class HtmlViewTest : public ::testing::Test {
protected:
    // The application comes before the fixture's host listens.
    static void SetUpTestSuite() { app(); }
    void SetUp() override
    {
        // Must be set before the frame is built. The returned unique_ptr passes ownership on, and
        // env keeps a plain pointer for the tests to read.
        CZHtmlView::makeEnv = [this](CZHtmlView *) {
            auto e = std::make_unique<SRecordingEnv>();
            env = e.get();
            return e;
        };
        // env is read when the maker runs, not when it is installed, so the environment has to
        // exist by then.
        setViewViLinkMaker([this](ISecondaryView *) { return std::make_unique<SRecordingLink>(env); });
        frame = std::make_unique<CZHtmlFrame>(&doc);
        frame->resize(640, 480);
        frame->show();
        view = frame->view();
    }
    void TearDown() override
    {
        // Both hooks capture this fixture, so they are cleared before it is destroyed.
        CZHtmlView::makeEnv = nullptr;
        setViewViLinkMaker(nullptr);
    }
    QString url(const char *path) const { return host.base() + QLatin1String(path); }
    // Pages come in the background: waits until the view's fetch ended.
    void settle()
    {
        // qWaitFor runs the event loop, which the fetch needs in order to progress. A timeout
        // fails the test but returns only from settle().
        ASSERT_TRUE(QTest::qWaitFor([this] { return !view->isFetching(); }, 5000));
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = QString())
    {
        // sendEvent delivers before it returns and needs no keyboard focus, so a test can check
        // the effect on the next line.
        QKeyEvent e(QEvent::KeyPress, k, mods, text);
        QApplication::sendEvent(view, &e);
    }

    // Members are destroyed in reverse order: the frame goes before the document it points to, and
    // the host goes last.
    CCatalogueHost host;
    CZHtmlDoc doc;
    std::unique_ptr<CZHtmlFrame> frame;
    CZHtmlView *view = nullptr;
    SRecordingEnv *env = nullptr;
};

TEST_F(HtmlViewTest, LoadsPagesAndFollowsTheHoveredLinkWithEnter)
{
    doc.onOpenDocument(url("/page.html"));
    view->onInitialUpdate();
    settle();
    EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("HTML ビューのテスト")));
    EXPECT_EQ(doc.title(), url("/page.html").mid(7));
    EXPECT_EQ(doc.pathName(), url("/page.html"));
    EXPECT_EQ(frame->windowText(), doc.title());
    EXPECT_EQ(env->navigations, 1);

    // Hover the first link: its address shows in the status bar text.
    QPoint over;
    // Searches the viewport on a 3 pixel grid for the link, so the test does not depend on font
    // metrics. The null point (0,0) stands for "not found yet".
    for (int y = 0; y < view->viewport()->height() && over.isNull(); y += 3)
        for (int x = 0; x < 300 && over.isNull(); x += 3)
            if (view->anchorAt(QPoint(x, y)) == QLatin1String("/b/c.html"))
                over = QPoint(x, y);
    ASSERT_FALSE(over.isNull());
    // Positions are in viewport coordinates, the same ones anchorAt() takes, so the event goes to
    // the viewport and not to the view.
    QMouseEvent move(
        QEvent::MouseMove, over, view->viewport()->mapToGlobal(over), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    EXPECT_EQ(env->statusText(), url("/b/c.html"));
    key(Qt::Key_Return);
    settle();
    EXPECT_EQ(view->locationUrl(), url("/b/c.html"));
    EXPECT_EQ(doc.title(), url("/b/c.html").mid(7));
    EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("second page")));

    // Back and forward through the commands.
    ASSERT_TRUE(view->onCommand(ID_PREV_EDIT_POSITION));
    settle();
    EXPECT_EQ(view->locationUrl(), url("/page.html"));
    ASSERT_TRUE(view->onCommand(ID_NEXT_EDIT_POSITION));
    settle();
    EXPECT_EQ(view->locationUrl(), url("/b/c.html"));

    // A query is left out of the title; Enter without an address does nothing.
    view->navigate(url("/b.cgi?q=1"));
    settle();
    EXPECT_EQ(doc.title(), url("/b.cgi").mid(7));
    // Enter takes its target from the status text, so clearing that text leaves it nothing to
    // follow.
    env->setStatusText(QString());
    key(Qt::Key_Return);
    EXPECT_EQ(view->locationUrl(), url("/b.cgi?q=1"));
    SCmdUIState split;
    // True means the view answers for this command; the state then reports it as disabled.
    EXPECT_TRUE(view->updateCommandUI(ID_SPLIT_ROWS, split));
    EXPECT_FALSE(split.enabled);
}

TEST_F(HtmlViewTest, PagingByTheClientHeight)
{
    doc.onOpenDocument(url("/long.html"));
    view->onInitialUpdate();
    settle();
    for (const auto &[height, step] : {std::pair{40, 40}, std::pair{600, 550}}) {
        SCOPED_TRACE(height);
        frame->resize(640, 480);
        // The view is taller than its viewport by frame and scroll bar, so that difference is
        // added to give the viewport exactly the wanted height.
        view->resize(640, height + (view->height() - view->viewport()->height()));
        QApplication::processEvents();
        ASSERT_EQ(view->viewport()->height(), height);
        // The scroll position carries over from the previous height, so each pass starts at the
        // top. At 600 the keys then give 550, 1100 and 550, which needs a page with at least 1100
        // pixels to scroll.
        key(Qt::Key_Home);
        EXPECT_EQ(view->scrollY(), 0);
        key(Qt::Key_PageDown);
        EXPECT_EQ(view->scrollY(), step);
        key(Qt::Key_PageDown);
        EXPECT_EQ(view->scrollY(), 2 * step);
        key(Qt::Key_PageUp);
        EXPECT_EQ(view->scrollY(), step);
        key(Qt::Key_Down);  // Down alone does not scroll
        EXPECT_EQ(view->scrollY(), step);
    }
}

TEST_F(HtmlViewTest, ColonOpensTheCommandLineWhichTakesTheKeys)
{
    doc.onOpenDocument(url("/long.html"));
    view->onInitialUpdate();
    settle();
    key(Qt::Key_Colon, Qt::ShiftModifier, QStringLiteral(":"));
    EXPECT_EQ(env->sentKeys, QStringLiteral(":"));
    // From here the link reports an open command line, so keys go to type() instead of start().
    env->mode = 3;
    key(Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"));
    key(Qt::Key_PageDown);
    key(Qt::Key_Return);
    // Return arrives as a line feed, and PageDown adds no character.
    EXPECT_EQ(env->viKeys, QStringLiteral("q\n"));
    EXPECT_EQ(view->scrollY(), 0);  // the page saw none of them
}

TEST_F(HtmlViewTest, UnreachablePageSaysWhy)
{
    // Read before close(), because a server that no longer listens reports port 0.
    const quint16 port = host.serverPort();
    host.close();
    view->navigate(QStringLiteral("http://127.0.0.1:%1/gone.html").arg(port));
    settle();
    EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("ページを表示できません")));
}

// A server that sends its answer one byte at a time and never ends: the
// window takes keys all the while, and the fetch ends at its deadline or at
// Esc, showing why.
TEST_F(HtmlViewTest, DrippingServerNeitherBlocksInputNorHoldsTheViewForever)
{
    QTcpServer drip;
    ASSERT_TRUE(drip.listen(QHostAddress::LocalHost));
    QTimer tick;
    // QPointer turns null when a socket is deleted, which the timer's loop checks before writing.
    QList<QPointer<QTcpSocket>> clients;
    QObject::connect(&drip, &QTcpServer::newConnection, [&] {
        QTcpSocket *s = drip.nextPendingConnection();
        // At one byte every 50 ms the promised 100000 bytes would take 5000 seconds, so the body
        // cannot complete during the test.
        s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100000\r\n\r\n");
        clients.append(s);
    });
    QObject::connect(&tick, &QTimer::timeout, [&] {
        for (QTcpSocket *s : clients)
            if (s)
                s->write("x");
    });
    tick.start(50);
    // The deadline is static and shared by all views, so the old value is put back at the end.
    const int keepDeadline = CZHtmlView::fetchDeadlineMs;
    CZHtmlView::fetchDeadlineMs = 1500;
    const QString address = QStringLiteral("http://127.0.0.1:%1/slow.html").arg(drip.serverPort());

    QElapsedTimer clock;
    clock.start();
    view->navigate(address);
    EXPECT_LT(clock.elapsed(), 500);  // navigate returns at once
    ASSERT_TRUE(view->isFetching());
    QTest::qWait(300);
    // Input reaches the view while the bytes drip.
    key(Qt::Key_Colon, Qt::ShiftModifier, QStringLiteral(":"));
    EXPECT_EQ(env->sentKeys, QStringLiteral(":"));
    EXPECT_TRUE(view->isFetching());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !view->isFetching(); }, 5000));
    // The lower bound sits 100 ms under the 1500 ms deadline to allow for timer tolerance. A
    // timeout restarted by each byte would never fire here, and the upper bound would catch that.
    EXPECT_GE(clock.elapsed(), 1400);
    EXPECT_LT(clock.elapsed(), 4000);  // the deadline holds however the bytes come
    EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("時間内に読み込めませんでした。")));

    // Esc ends the next one at once.
    view->navigate(address + QStringLiteral("?again"));
    ASSERT_TRUE(view->isFetching());
    // 200 ms is far below the deadline, so only Esc can have ended this fetch. The check follows
    // without a wait: the key handler itself must end it.
    QTest::qWait(200);
    key(Qt::Key_Escape);
    EXPECT_FALSE(view->isFetching());
    EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("中止しました。")));
    CZHtmlView::fetchDeadlineMs = keepDeadline;
}

// A server whose every answer is a redirect to the Location its handler
// gives for the request's path.
class CRedirectingHost : public QTcpServer {
public:
    explicit CRedirectingHost(std::function<QByteArray(const QByteArray &path)> location)
        : m_location(std::move(location))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the loop takes them all.
            while (QTcpSocket *s = nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // A request may arrive in pieces; they are collected per socket until the
                    // blank line that ends the headers.
                    m_buffers[s] += s->readAll();
                    if (!m_buffers[s].contains("\r\n\r\n"))
                        return;
                    // The second word of the request line: "GET /loop HTTP/1.1" gives "/loop".
                    const QByteArray path = m_buffers[s].split(' ').value(1);
                    s->write("HTTP/1.1 302 Found\r\nLocation: " + m_location(path)
                             + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    // Closes only after the pending answer has been written.
                    s->disconnectFromHost();
                });
        });
        // No port is given, so the system picks a free one, which base() reads back.
        listen(QHostAddress::LocalHost);
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }

private:
    std::function<QByteArray(const QByteArray &)> m_location;
    QMap<QTcpSocket *, QByteArray> m_buffers;
};

// A refused redirect (to a local file, or one that never ends) shows the
// failure page with its reason, not an empty page.
TEST_F(HtmlViewTest, RefusedRedirectShowsTheFailurePageWithTheReason)
{
    const struct {
        const char *path;
        const char *reason;
    } cases[] = {
        {"/to-file", "http または https 以外への転送（リダイレクト）を拒否しました"},
        {"/loop", "転送（リダイレクト）が多すぎるか、循環しています。"},
    };
    // Any path but "/to-file" is sent back to itself, so "/loop" never reaches a page.
    CRedirectingHost redirecting([](const QByteArray &path) -> QByteArray {
        return path == "/to-file" ? QByteArray("file:///etc/passwd") : path;
    });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        QString error;
        bool done = false;
        // The fetch is first run on its own to check the bare reason, then through the view to
        // check that the page shows it. The callback writes to locals by reference, so the wait
        // below must see done before they go out of scope.
        startWebFetch(QUrl(redirecting.base() + QLatin1String(c.path)),
                      5000,
                      view,
                      [&](const QByteArray &body, const QString &why) {
                          EXPECT_TRUE(body.isEmpty());
                          error = why;
                          done = true;
                      });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
        // Only the start is compared, so the message may carry further detail after the reason.
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.reason))) << error.toStdString();
        view->navigate(redirecting.base() + QLatin1String(c.path));
        ASSERT_TRUE(QTest::qWaitFor([this] { return !view->isFetching(); }, 5000));
        const QString shown = view->toPlainText();
        EXPECT_TRUE(shown.contains(QStringLiteral("ページを表示できません"))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.reason))) << shown.toStdString();
    }
}

}  // namespace
