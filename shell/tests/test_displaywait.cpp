// The wait for the display taken as a window's update ends leaves the
// screen as the windows paint it: after scrolls that move pixels on the
// server, partial repaints and idle turns, the X server's pixels of the
// window equal the window drawn anew. Runs on an X server of its own
// (Xvfb), in a child process of this test on the xcb platform.

#include "shell/tests/privatebus.h"
#include "shell/tests/privatedisplay.h"
#include "shell/ui/displaywait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

constexpr int kRow = 10;

// Rows of colours that follow the row's place in a long list: scrolled by a
// row, the list shows its next row at the bottom.
class CStripes : public QWidget {
public:
    explicit CStripes(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }
    int first = 0;

    static QColor colourOf(int row) { return QColor::fromHsv((row * 37) % 360, 200, 100 + (row * 53) % 150); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        for (int r = 0; r * kRow < height(); ++r)
            p.fillRect(0, r * kRow, width(), kRow, colourOf(first + r));
        // A mark that moves across the rows, like a caret.
        p.fillRect(markRect(), Qt::black);
    }

public:
    QRect markRect() const { return QRect((first * 7) % (width() - 4), (first * 3) % (height() - kRow), 2, kRow); }
};

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QImage rgb(const QImage &image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

TEST(DisplayWait, OnTheDisplay)
{
    if (!qEnvironmentVariableIsSet("ZN_DISPLAY_WAIT_CHILD"))
        GTEST_SKIP() << "runs in the child on an X server";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    CDisplayWait::install();
    QWidget top;
    top.setGeometry(40, 40, 320, 240);
    auto *stripes = new CStripes(&top);
    stripes->setGeometry(10, 10, 300, 200);
    top.show();
    QElapsedTimer shown;
    shown.start();
    while (!(top.windowHandle() && top.windowHandle()->isExposed()) && shown.elapsed() < 5000)
        spin(10);
    ASSERT_TRUE(top.windowHandle()->isExposed());
    spin(50);
    const int before = CDisplayWait::waitsAsked();
    for (int i = 0; i < 40; ++i) {
        // The rows move up on the server; the row that comes in is painted.
        const QRect oldMark = stripes->markRect().translated(0, -kRow);
        ++stripes->first;
        stripes->scroll(0, -kRow);
        // The moving mark's old and new places are painted over the moved rows.
        stripes->update(oldMark);
        stripes->update(stripes->markRect());
        if (i % 4 == 0)
            stripes->update(QRect(0, 50, 300, kRow));
        spin(i % 3 == 0 ? 0 : 8);
    }
    spin(100);
    EXPECT_GT(CDisplayWait::waitsAsked(), before);
    const QImage onScreen = rgb(top.screen()->grabWindow(top.winId()).toImage());
    const QImage drawn = rgb(top.grab().toImage());
    ASSERT_EQ(onScreen.size(), drawn.size());
    int differing = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            differing += onScreen.pixel(x, y) != drawn.pixel(x, y);
    EXPECT_EQ(differing, 0);
}

TEST(DisplayWait, TheScreenShowsWhatTheWindowsPaint)
{
    if (qEnvironmentVariableIsSet("ZN_DISPLAY_WAIT_CHILD"))
        GTEST_SKIP();
    SPrivateDisplay x;
    if (!x.start())
        GTEST_SKIP() << "no Xvfb";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The platform looks for a session bus: without one the bus library
    // keeps what its failed connection took.
    SPrivateBus bus;
    if (bus.start())
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), x.display);
    env.insert(QStringLiteral("ZN_DISPLAY_WAIT_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=DisplayWait.OnTheDisplay")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
}

// Places the scope around each event as the editor's application does.
class CWatchedApp : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *e) override
    {
        const CDisplayWait::Scope displayWait(receiver, e);
        return QApplication::notify(receiver, e);
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    CWatchedApp app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
