// The HTML view offscreen against the fake web host: path and title rules,
// paging, following the hovered link with Enter, history and the keys that
// go to the vi command line.

#include "online/tests/cataloguehost.h"
#include "settings/cmdids.h"
#include "views/htmldoc.h"
#include "views/ui/htmlview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

namespace {

int argc = 1;
char arg0[] = "views_test_htmlview";
char *argv[] = {arg0, nullptr};

QApplication *app()
{
    static QApplication *a = qApp ? static_cast<QApplication *>(qApp) : new QApplication(argc, argv);
    return a;
}

struct SRecordingEnv : IHtmlViewEnv {
    int mode = 1;
    QString viKeys;    // characters given to the command line
    QString sentKeys;  // sendViKeys
    int navigations = 0;
    int viMode() const override { return mode; }
    void passToViEngine(char16_t ch) override { viKeys += QChar(ch); }
    void sendViKeys(const QString &keys) override { sentKeys += keys; }
    void navigated(CZHtmlView *) override { ++navigations; }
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
        doc.setPathName(QString::fromLatin1(c.address), false);
        EXPECT_EQ(doc.pathName(), QLatin1String(c.path));
        EXPECT_EQ(doc.title(), QLatin1String(c.title));
        EXPECT_TRUE(recent.isEmpty());
        doc.navigateComplete(QString::fromLatin1(c.address));
        EXPECT_EQ(doc.title(), QLatin1String(c.afterLoad));
        EXPECT_EQ(doc.pathName(), QLatin1String(c.path));
        EXPECT_EQ(recent.size(), *c.path ? 1 : 0);
    }
    EXPECT_EQ(htmlTitleOfLocation(QStringLiteral("http://?x")), QStringLiteral("?x"));  // "?" first stays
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
        CZHtmlView::makeEnv = [this](CZHtmlView *) {
            auto e = std::make_unique<SRecordingEnv>();
            env = e.get();
            return e;
        };
        frame = std::make_unique<CZHtmlFrame>(&doc);
        frame->resize(640, 480);
        frame->show();
        view = frame->view();
    }
    void TearDown() override { CZHtmlView::makeEnv = nullptr; }
    QString url(const char *path) const { return host.base() + QLatin1String(path); }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = QString())
    {
        QKeyEvent e(QEvent::KeyPress, k, mods, text);
        QApplication::sendEvent(view, &e);
    }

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
    EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("HTML ビューのテスト")));
    EXPECT_EQ(doc.title(), url("/page.html").mid(7));
    EXPECT_EQ(doc.pathName(), url("/page.html"));
    EXPECT_EQ(frame->windowText(), doc.title());
    EXPECT_EQ(env->navigations, 1);

    // Hover the first link: its address shows in the status bar text.
    QPoint over;
    for (int y = 0; y < view->viewport()->height() && over.isNull(); y += 3)
        for (int x = 0; x < 300 && over.isNull(); x += 3)
            if (view->anchorAt(QPoint(x, y)) == QLatin1String("/b/c.html"))
                over = QPoint(x, y);
    ASSERT_FALSE(over.isNull());
    QMouseEvent move(
        QEvent::MouseMove, over, view->viewport()->mapToGlobal(over), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    EXPECT_EQ(env->statusText(), url("/b/c.html"));
    key(Qt::Key_Return);
    EXPECT_EQ(view->locationUrl(), url("/b/c.html"));
    EXPECT_EQ(doc.title(), url("/b/c.html").mid(7));
    EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("second page")));

    // Back and forward through the commands.
    ASSERT_TRUE(view->onCommand(ID_PREV_EDIT_POSITION));
    EXPECT_EQ(view->locationUrl(), url("/page.html"));
    ASSERT_TRUE(view->onCommand(ID_NEXT_EDIT_POSITION));
    EXPECT_EQ(view->locationUrl(), url("/b/c.html"));

    // A query is left out of the title; Enter without an address does nothing.
    view->navigate(url("/b.cgi?q=1"));
    EXPECT_EQ(doc.title(), url("/b.cgi").mid(7));
    env->setStatusText(QString());
    key(Qt::Key_Return);
    EXPECT_EQ(view->locationUrl(), url("/b.cgi?q=1"));
    SCmdUIState split;
    EXPECT_TRUE(view->updateCommandUI(ID_SPLIT_ROWS, split));
    EXPECT_FALSE(split.enabled);
}

TEST_F(HtmlViewTest, PagingByTheClientHeight)
{
    doc.onOpenDocument(url("/long.html"));
    view->onInitialUpdate();
    for (const auto &[height, step] : {std::pair{40, 40}, std::pair{600, 550}}) {
        SCOPED_TRACE(height);
        frame->resize(640, 480);
        view->resize(640, height + (view->height() - view->viewport()->height()));
        QApplication::processEvents();
        ASSERT_EQ(view->viewport()->height(), height);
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
    key(Qt::Key_Colon, Qt::ShiftModifier, QStringLiteral(":"));
    EXPECT_EQ(env->sentKeys, QStringLiteral(":"));
    env->mode = 3;
    key(Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"));
    key(Qt::Key_PageDown);
    key(Qt::Key_Return);
    EXPECT_EQ(env->viKeys, QStringLiteral("q\n"));
    EXPECT_EQ(view->scrollY(), 0);  // the page saw none of them
}

TEST_F(HtmlViewTest, UnreachablePageSaysWhy)
{
    const quint16 port = host.serverPort();
    host.close();
    view->navigate(QStringLiteral("http://127.0.0.1:%1/gone.html").arg(port));
    EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("ページを表示できません")));
}

// A server whose every answer is a redirect to the Location its handler
// gives for the request's path.
class CRedirectingHost : public QTcpServer {
public:
    explicit CRedirectingHost(std::function<QByteArray(const QByteArray &path)> location)
        : m_location(std::move(location))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    m_buffers[s] += s->readAll();
                    if (!m_buffers[s].contains("\r\n\r\n"))
                        return;
                    const QByteArray path = m_buffers[s].split(' ').value(1);
                    s->write("HTTP/1.1 302 Found\r\nLocation: " + m_location(path)
                             + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    s->disconnectFromHost();
                });
        });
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
    CRedirectingHost redirecting([](const QByteArray &path) -> QByteArray {
        return path == "/to-file" ? QByteArray("file:///etc/passwd") : path;
    });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        QString error;
        EXPECT_TRUE(fetchWebResource(QUrl(redirecting.base() + QLatin1String(c.path)), error).isEmpty());
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.reason))) << error.toStdString();
        view->navigate(redirecting.base() + QLatin1String(c.path));
        const QString shown = view->toPlainText();
        EXPECT_TRUE(shown.contains(QStringLiteral("ページを表示できません"))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.reason))) << shown.toStdString();
    }
}

}  // namespace
